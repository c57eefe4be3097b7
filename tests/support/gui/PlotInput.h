#pragma once
// Mouse and wheel events sent straight to a widget (a graph window's plot), with the buttons
// and keys the test gives, as the desktop would deliver them.

#include "gui/analysis/GraphWinBase.h"
#include "gui/document/GuiWindows.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QWidget>
#include <gtest/gtest.h>
#include <utility>
#include <vector>

namespace kx9test {

// A press or release of the left button, or a move with the buttons held.
inline void SendMouse(QWidget* w, QEvent::Type type, QPoint p, Qt::MouseButtons buttons,
                      Qt::KeyboardModifiers mods = Qt::NoModifier) {
    const Qt::MouseButton b = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent e(type, QPointF(p), w->mapToGlobal(QPointF(p)), b, buttons, mods);
    QApplication::sendEvent(w, &e);
}

// A wheel turn of delta eighths of a degree, negative toward the user.
inline void SendWheel(QWidget* w, QPoint p, int delta,
                      Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QWheelEvent e(QPointF(p), w->mapToGlobal(QPointF(p)), QPoint(), QPoint(0, delta), Qt::NoButton,
                  mods, Qt::NoScrollPhase, false);
    QApplication::sendEvent(w, &e);
}

// The hint and pointer over a plot by the keys held and the cursor mode, the same in both
// graph windows.
struct SPlotHint {
    Qt::KeyboardModifiers mods;
    int mode;
    const char* text;
    int cursor;
};
inline const std::vector<SPlotHint>& PlotHints() {
    static const std::vector<SPlotHint> hints = {
        {Qt::NoModifier, 0, " Double-click to center the screen to mouse pointer",
         GRAPH_CURSOR_ARROW},
        {Qt::ShiftModifier, 0, " Click and drag to scroll graph", GRAPH_CURSOR_HAND},
        {Qt::ControlModifier, 0, " Click and drag to select zooming range",
         GRAPH_CURSOR_ARROWSELECT},
        {Qt::ControlModifier | Qt::ShiftModifier, 2, " Click and drag to scroll graph",
         GRAPH_CURSOR_HAND},
        {Qt::NoModifier, 1, " Click and drag to select zooming range", GRAPH_CURSOR_ARROWSELECT},
        {Qt::NoModifier, 2, " Click and drag to scroll graph", GRAPH_CURSOR_HAND},
    };
    return hints;
}

// Wheel turns in a row and the zoom factor they give in all: two to the whole notches,
// parts of a notch added up, so that a part never zooms the wrong way; the last row leaves
// half a notch over.
struct SWheelTurns {
    std::vector<int> deltas;
    double factor;
};
inline const std::vector<SWheelTurns>& WheelTurns() {
    static const std::vector<SWheelTurns> turns = {
        {{240}, 4}, {{120}, 2}, {{-120}, 0.5}, {{30, 30, 60}, 2}, {{-30, -90}, 0.5}, {{60}, 1},
    };
    return turns;
}

// Clicks a legend row of the window's plot, without and then with Ctrl; answers the traces
// the settings window was asked to select, with whether Ctrl inverted the selection. No click
// starts a drag.
inline std::vector<std::pair<int, bool>> ClickLegendRow(const TGraphWinBase* win, QWidget* plot,
                                                        QPoint row) {
    const auto keep = GuiShell.settings_select_one_trace;
    std::vector<std::pair<int, bool>> picked;
    GuiShell.settings_select_one_trace = [&picked](int index, bool toggle) {
        picked.emplace_back(index, toggle);
    };
    for (const Qt::KeyboardModifiers mods :
         {Qt::KeyboardModifiers(Qt::NoModifier), Qt::KeyboardModifiers(Qt::ControlModifier)}) {
        SendMouse(plot, QEvent::MouseButtonPress, row, Qt::LeftButton, mods);
        EXPECT_EQ(win->MouseState(), MOUSE_NONE);
        SendMouse(plot, QEvent::MouseButtonRelease, row, Qt::NoButton, mods);
    }
    GuiShell.settings_select_one_trace = keep;
    return picked;
}

} // namespace kx9test
