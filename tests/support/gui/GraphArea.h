#pragma once
// A window area, shown, into which every document of a test opens its graph windows, as the
// main window's area takes them; the document's window hook is let go with the area.

#include "gui/analysis/GraphWinBase.h"
#include "gui/document/GuiWindows.h"

#include <QMdiArea>

namespace kx9test {

class GraphArea : public QMdiArea {
public:
    GraphArea(int width, int height) {
        resize(width, height);
        show();
        GuiShell.make_graph_window = [this](CGuiDoc* d, bool transient) {
            return MakeGraphWindow(this, d, transient);
        };
    }
    ~GraphArea() override { GuiShell.make_graph_window = nullptr; }
};

} // namespace kx9test
