#include "gui/schematic/Sheets.h"

#include "values/XMLNode.h"

#include <algorithm>
#include <string>

CSheets::~CSheets() {
    // A sheet's destructor deletes the components of its pictures; the last goes first.
    while (!m_sheets.empty())
        m_sheets.pop_back();
}

CSheet* CSheets::Append(std::unique_ptr<CSheet> sheet) {
    if (!sheet) return nullptr;
    m_sheets.push_back(std::move(sheet));
    m_active = int(m_sheets.size()) - 1;
    return m_sheets.back().get();
}

CSheet* CSheets::NewSheet() {
    CSheet* sheet = Append(CreateSheet(m_doc));
    if (sheet) sheet->SetName("Sheet1");
    return sheet;
}

void CSheets::AddSheet(const AnsiString& name) {
    if (CSheet* sheet = Append(CreateSheet(m_doc))) sheet->SetName(name);
}

void CSheets::DeleteSheet() {
    if (m_active < 0 || m_active >= int(m_sheets.size())) return;
    m_sheets.erase(m_sheets.begin() + m_active);
    m_active = std::max(m_active - 1, 0);
    if (m_sheets.empty()) m_active = -1;
}

void CSheets::MoveSheet(bool up) {
    const int other = up ? m_active - 1 : m_active + 1;
    if (m_active < 0 || other < 0 || other >= int(m_sheets.size())) return;
    std::swap(m_sheets[m_active], m_sheets[other]);
    m_active = other;
}

CSheet* CSheets::GetSheet(int i) const {
    if (i < 0) i = m_active;
    if (i < 0 || i >= int(m_sheets.size())) return nullptr;
    return m_sheets[i].get();
}

void CSheets::SetActiveSheetIndex(int i) {
    if (i >= 0 && i < int(m_sheets.size())) m_active = i;
}

AnsiString CSheets::GetNewSheetName() const {
    for (int n = 1;; ++n) {
        const AnsiString name = "Sheet" + std::to_string(n);
        if (std::none_of(m_sheets.begin(), m_sheets.end(),
                         [&](const auto& s) { return s->Name() == name; }))
            return name;
    }
}

bool CSheets::SerializeSheets(CXMLNode* node) {
    if (!node) return false;
    if (node->write) {
        node->CreateAttributeInt("activeSheet", m_active);
        for (const auto& sheet : m_sheets)
            sheet->SerializeSheet(node->CreateNode("Sheet"));
        return true;
    }
    DeleteSheet();
    for (CXMLNode* child = node->GetNode("Sheet", 0); child; child = node->GetNextNode()) {
        child->write = false;
        if (CSheet* sheet = NewSheet()) sheet->SerializeSheet(child);
    }
    // A document must keep a sheet to show and edit.
    if (m_sheets.empty()) NewSheet();
    const int active = node->GetAttributeInt("activeSheet", 0);
    m_active = m_sheets.empty() ? -1 : std::clamp(active, 0, int(m_sheets.size()) - 1);
    return true;
}
