#pragma once
// The sheets of a document: an ordered list in the order of the sheet tabs, with an active
// index, and its "Sheets" element.

#include "gui/schematic/Sheet.h"
#include "platform/Text.h"

#include <memory>
#include <vector>

class CGuiDoc;
class CXMLNode;

class CSheets {
public:
    // An empty list, active -1.
    explicit CSheets(CGuiDoc* doc) : m_doc(doc) {}
    CSheets(const CSheets&) = delete;
    CSheets& operator=(const CSheets&) = delete;
    // Deletes the sheets from the last to the first.
    virtual ~CSheets();

    // Appends a new sheet named "Sheet1" and makes it active; null when it cannot be made.
    CSheet* NewSheet();
    // The same with the given name; nothing when the sheet cannot be made.
    void AddSheet(const AnsiString& name);
    // Deletes the active sheet; the one before it becomes active (the first, when it was the
    // first).
    void DeleteSheet();
    // Exchanges the active sheet with the one before (up) or after it; the active index moves
    // with the sheet. Nothing when there is no such neighbour.
    void MoveSheet(bool up);

    int GetSheetCount() const { return int(m_sheets.size()); }
    // i < 0: the active sheet; null outside the list.
    CSheet* GetSheet(int i) const;
    int GetActiveSheetIndex() const { return m_active; }
    // Indexes outside the list are ignored.
    void SetActiveSheetIndex(int i);
    // The first "Sheet%d" (d = 1, 2, ...) that no sheet is named, compared exactly.
    AnsiString GetNewSheetName() const;

    // Writes or reads "Sheets" by the node's direction. Reading replaces the active sheet (the
    // default sheet of a document being opened) by the sheets read; a list left empty gets a
    // sheet "Sheet1", and a stored active index outside the list is put back inside it.
    // False for a null node.
    bool SerializeSheets(CXMLNode* node);

private:
    CSheet* Append(std::unique_ptr<CSheet> sheet);

    CGuiDoc* m_doc;
    std::vector<std::unique_ptr<CSheet>> m_sheets;
    std::int32_t m_active = -1;
};
