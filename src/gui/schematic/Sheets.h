#pragma once
// The sheets of a document: an ordered list with an active index. Each sheet has its name and
// its view converter; its object list and cursor join it as they are built.

#include "gui/schematic/VC.h"
#include "platform/Text.h"

#include <memory>
#include <vector>

class CGuiDoc;

class CSheet {
public:
    CSheet(CGuiDoc* doc, AnsiString name) : m_doc(doc), m_name(std::move(name)) {}
    virtual ~CSheet() = default;

    CGuiDoc* Doc() const { return m_doc; }
    const AnsiString& Name() const { return m_name; }
    void SetName(AnsiString name) { m_name = std::move(name); }
    CVC* VC() { return &m_vc; }

private:
    CGuiDoc* m_doc;
    AnsiString m_name;
    CVC m_vc;
};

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
