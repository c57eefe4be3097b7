#include "gui/schematic/Sheets.h"

#include "platform/Text.h"

#include <string>

CSheet* CSheets::NewSheet() {
    for (int n = 1;; ++n) {
        const AnsiString name = "Sheet" + std::to_string(n);
        bool taken = false;
        for (const auto& s : m_sheets)
            taken = taken || kx9::SameText(s->Name(), name);
        if (taken) continue;
        m_sheets.push_back(std::make_unique<CSheet>(m_doc, name));
        m_active = int(m_sheets.size()) - 1;
        return m_sheets.back().get();
    }
}

CSheet* CSheets::GetSheet(int i) const {
    if (i < 0) i = m_active;
    if (i < 0 || i >= int(m_sheets.size())) return nullptr;
    return m_sheets[i].get();
}

void CSheets::SetActiveSheetIndex(int i) {
    if (i >= 0 && i < int(m_sheets.size())) m_active = i;
}
