#include "gui/schematic/WinSettings.h"

#include "values/XMLNode.h"

#include <QWidget>

namespace {

void SerializePlacement(CXMLNode* node, std::int32_t& state, TRect& r) {
    state = node->AttributeInt("state", state);
    const int left = node->AttributeInt("left", r.left);
    const int top = node->AttributeInt("top", r.top);
    const int width = node->AttributeInt("width", r.right - r.left);
    const int height = node->AttributeInt("height", r.bottom - r.top);
    r = TRect{left, top, left + width, top + height};
}

} // namespace

bool CWinSettings::SerializeWinSettings(CXMLNode* node) {
    if (!node) return false;
    if (CXMLNode* win = node->Node("Win")) {
        open = win->AttributeBool("visible", open);
        // Older files keep the placement on "Win" itself.
        if (!win->write && win->AttributeExists("left"))
            SerializePlacement(win, state, placement);
        else if (CXMLNode* normal = win->Node("Normal"))
            SerializePlacement(normal, state, placement);
    }
    if (m_kind == 1 || m_kind == 9) {
        if (CXMLNode* a = node->Node("Attributes")) {
            numbers = a->AttributeBool("numbers", numbers);
            names = a->AttributeBool("names", names);
            vert_grid = a->AttributeBool("vert_grid", vert_grid);
            hor_grid = a->AttributeBool("hor_grid", hor_grid);
        }
    }
    return true;
}

void CWinSettings::GetWinSettings(QWidget* form) {
    open = form != nullptr;
    if (!form) return;
    const Qt::WindowStates s = form->windowState();
    state = s.testFlag(Qt::WindowMinimized) ? 1 : s.testFlag(Qt::WindowMaximized) ? 2 : 0;
    // A maximised or minimised window keeps its restored size.
    const QRect r = form->normalGeometry().isValid() ? form->normalGeometry() : form->geometry();
    placement = TRect{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}
