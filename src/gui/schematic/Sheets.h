#pragma once
// The sheets of a document: an ordered list with an active index.

#include "gui/schematic/Sheet.h"
#include "platform/Text.h"

#include <memory>
#include <vector>

class CGuiDoc;

class CSheets {
public:
    explicit CSheets(CGuiDoc* doc) : m_doc(doc) {}
    virtual ~CSheets() = default;

    // Adds a sheet named "Sheet" followed by the first number whose name is free, makes it
    // active and returns it.
    CSheet* NewSheet();
    int GetSheetCount() const { return int(m_sheets.size()); }
    // i < 0: the active sheet; null outside the list.
    CSheet* GetSheet(int i) const;
    int GetActiveSheetIndex() const { return m_active; }
    void SetActiveSheetIndex(int i);

private:
    CGuiDoc* m_doc;
    std::vector<std::unique_ptr<CSheet>> m_sheets;
    int m_active = -1;
};
