#pragma once
// What the transient and AC graph windows share: a document window of the main window's window
// area with its plot image, the paint box that shows it, the drawing bounds of pixel
// coordinates, and closing either by the user (the window goes and tells the document) or by
// the document (which deletes it).

#include "gui/schematic/GuiWindows.h"
#include "platform/Types.h"

#include <QImage>
#include <QWidget>
#include <functional>
#include <memory>

class CGuiDoc;
class CWinSettings;
class QMdiArea;
class QMdiSubWindow;

namespace kx9 {
class CCanvas;
}

// The pixel bounds every computed coordinate is limited to before it reaches the canvas: ten
// screens around the desktop.
TRect GraphDrawingLimits();

// The canvas set up as both graph windows draw: background filled, solid grid pen, the graph
// font at twice its point size. Answers the line height (font height + 2).
int SetupGraphCanvas(kx9::CCanvas* canvas, TRect rect);

// Shows the plot image and passes its paint and size events to the window.
class TGraphPaintBox : public QWidget {
public:
    explicit TGraphPaintBox(QWidget* parent);
    std::function<void()> on_paint;
    const QImage* image = nullptr;

protected:
    void paintEvent(QPaintEvent*) override;
};

class TGraphWinBase : public QWidget, public CGraphWin {
public:
    TGraphWinBase(QMdiArea* area, CGuiDoc* doc, CWinSettings* settings);
    ~TGraphWinBase() override;

    // CGraphWin
    void ShowNormal() override;
    void CloseWindow() override;
    QWidget* Form() override;
    void SetMemoryText(const AnsiString&) override {}
    void DisplayStatus() override {}

    CGuiDoc* Doc() const { return m_doc; }
    // The plot of the last full drawing.
    const QImage& PlotImage() const { return m_bitmap; }

protected:
    void closeEvent(QCloseEvent* event) override;
    // Places the sub-window (or the window) in the area; call at the end of the constructor.
    void Embed(QMdiArea* area);

    CGuiDoc* m_doc;
    CWinSettings* m_winSettings;
    QImage m_bitmap;
    QMdiSubWindow* m_sub = nullptr;
    bool m_closedByDoc = false;
};

// The shell's maker of a document's graph window in the window area: transient or AC.
std::unique_ptr<CGraphWin> MakeGraphWindow(QMdiArea* area, CGuiDoc* doc, bool transient);
