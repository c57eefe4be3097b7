#include "gui/schematic/Sheet.h"

#include "gui/schematic/GuiDoc.h"
#include "values/Compare.h"
#include "values/XMLNode.h"

#include <new>

CSheet::CSheet(CGuiDoc* doc, AnsiString name)
    : m_doc(doc), m_vc(std::make_unique<CVC>()), m_id(GetUniqueID()), m_name(std::move(name)) {}

CSheet::~CSheet() = default;

std::unique_ptr<CSheet> CreateSheet(CGuiDoc* doc) {
    try {
        return std::make_unique<CSheet>(doc);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

bool CSheet::SerializeSheet(CXMLNode* node) {
    if (!node) return false;
    m_name = node->AttributeSafe("name", m_name);
    if (CXMLNode* vc = node->Node("VC")) m_vc->SerializeVC(vc);
    return true;
}

// Editing is built up in steps; until then these leave the sheet as it is.
void CSheet::OnLButtonDown(kx9::CCanvas*, TPoint) {}
bool CSheet::OnMouseMove(kx9::CCanvas*, TPoint) {
    return false;
}
bool CSheet::OnLButtonUp(kx9::CCanvas*, TPoint, bool) {
    return false;
}
void CSheet::OnRButtonDown(kx9::CCanvas*, TPoint) {}
bool CSheet::OnDblClick(kx9::CCanvas*, TPoint) {
    return false;
}
void CSheet::SetCtrlKey(kx9::CCanvas*, TPoint, bool, bool) {}
void CSheet::UpdateMouseStatus(TPoint) {}
bool CSheet::SetSheetCursMode(bool, kx9::CCanvas*, TPoint, int) {
    return false;
}
bool CSheet::Place(kx9::CCanvas*) {
    return false;
}
void CSheet::SetDefaultCmpValues(CCmp*) {}
void CSheet::CursToCenter() {}
void CSheet::Select(kx9::CCanvas*, bool, int) {}
void CSheet::SelectCurs(kx9::CCanvas*) {}
bool CSheet::SelectSheetAll(bool, kx9::CCanvas*) {
    return false;
}
void CSheet::SelectCmp(kx9::CCanvas*, int, bool) {}
void CSheet::UnselectAll(kx9::CCanvas*) {}
void CSheet::SelectSelectedCmp() {}
void CSheet::DeletePct(int) {}
CPct* CSheet::GetPct(int) const {
    return nullptr;
}
void CSheet::DrawSheet(kx9::CCanvas*, int, bool) {}
void CSheet::SheetIsModified(bool) {}
bool CSheet::Key(kx9::CCanvas*, unsigned short) {
    return false;
}
bool CSheet::Label(kx9::CCanvas*) {
    return false;
}
bool CSheet::Connect(kx9::CCanvas*) {
    return false;
}
bool CSheet::Ground(kx9::CCanvas*) {
    return false;
}
bool CSheet::Rotate(bool, kx9::CCanvas*, int) {
    return false;
}
bool CSheet::Mirror(bool, kx9::CCanvas*, int) {
    return false;
}
bool CSheet::RotateText(bool, kx9::CCanvas*) {
    return false;
}
bool CSheet::SheetNextView(bool, kx9::CCanvas*) {
    return false;
}
bool CSheet::Enable(bool, kx9::CCanvas*, bool) {
    return false;
}
bool CSheet::Set45degrees(bool, kx9::CCanvas*, bool* is45) {
    if (is45) *is45 = false;
    return false;
}
bool CSheet::ZoomFitScreen(bool, kx9::CCanvas*, int) {
    return false;
}
void CSheet::DeleteSelected() {}
bool CSheet::SerializeSelection(bool, CXMLNode*, TPoint, bool, TPoint, bool, bool) {
    return false;
}
bool CSheet::CopySelection(bool) {
    return false;
}
bool CSheet::PasteSelection(bool) {
    return false;
}
void CSheet::PasteSelectionNode(CXMLNode*) {}
bool CSheet::CopySheet(bool) {
    return false;
}
void CSheet::PasteSheet() {}
