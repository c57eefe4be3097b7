// The main window's navigation bar (one group per open document with its window icons and a
// close icon, scrolled by whole groups), the Window menu's list of document windows and the
// More Windows dialog that lists them all.

#include "document/Doc.h"
#include "gui/analysis/WinSettings.h"
#include "gui/document/GuiDoc.h"
#include "gui/common/GuiFuncs.h"
#include "gui/shell/MainForm.h"
#include "gui/shell/MoreWindowsForm.h"
#include "platform/gui/Canvas.h"
#include "platform/gui/Color.h"

#include <QAction>
#include <QApplication>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolBar>
#include <QToolTip>
#include <algorithm>
#include <functional>

namespace {

// The bar's ground colour, used behind the groups and on both scroll buttons.
constexpr TColor kNavBackColor = kx9::Rgb(184, 215, 240); // the main window's colour
constexpr TColor kNavGroupColor = kx9::Rgb(221, 221, 221);
constexpr TColor kNavFrameColor = kx9::Rgb(119, 119, 119);
constexpr TColor kNavActiveColor = kx9::Rgb(255, 255, 255);
constexpr int kNavFontHeight = 13;
constexpr int kCloseImage = 15;
constexpr int kInactiveImage = 16;

// Built at the first call and shared afterwards. Layout measures and drawing writes the names with
// this font at kNavFontHeight, so the two must stay alike or the icons would no longer stand clear
// of the name.
const kx9::CFont& NavFont() {
    static const kx9::CFont font{"Tahoma", 8, 0, false, false};
    return font;
}

// Right and bottom are excluded, so neighbouring rectangles that share an edge never both match:
// with icons at 68..90 and 90..112, x = 90 belongs to the second.
bool Inside(const TRect& r, int x, int y) {
    return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

AnsiString DocName(const CGuiDoc* doc) {
    return doc && doc->m_doc ? doc->m_doc->doc_name : AnsiString();
}

// A paint box of the main panel: shows its image and passes paint and mouse events on.
class TNavPaintBox : public QWidget {
public:
    TNavPaintBox(QWidget* parent, const char* name, int tag) : QWidget(parent) {
        setObjectName(name);
        setProperty("Tag", tag);
        // Qt need not clear the background before a paint, because the image drawn in paintEvent
        // has the size of the box.
        setAttribute(Qt::WA_OpaquePaintEvent);
    }
    // Unset handlers are skipped. on_paint runs before the image is drawn, so it may still resize
    // or redraw the image that this same paint event shows.
    std::function<void()> on_paint;
    std::function<void(QMouseEvent*)> on_press;
    std::function<void(QPoint)> on_move;
    // Not owned. It points at a QImage member of the main form, so the form can replace the
    // picture's contents without setting the pointer again.
    const QImage* image = nullptr;

protected:
    void paintEvent(QPaintEvent*) override {
        if (on_paint) on_paint();
        QPainter p(this);
        if (image && !image->isNull()) p.drawImage(0, 0, *image);
    }
    void mousePressEvent(QMouseEvent* e) override {
        if (on_press) on_press(e);
    }
    void mouseMoveEvent(QMouseEvent* e) override {
        if (on_move) on_move(e->position().toPoint());
    }
    void leaveEvent(QEvent*) override {
        // Above every group: no hint, so the next entry shows its hint again.
        if (on_move) on_move({-1, -1});
    }
};

// The pictures of the bar's icons, 16 by 16, drawn once.
std::vector<QImage> MakeNavImages() {
    // The index is the window kind for the active picture and kind + kInactiveImage for the grey
    // one; the AC kind 9 gives 9 and 25, the last of the 26 entries. Entries without a picture
    // stay null images, which the users of the list check for or skip.
    std::vector<QImage> images(kInactiveImage + 10);
    auto make = [](const std::function<void(QPainter&)>& draw) {
        QImage image(16, 16, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        QPainter p(&image);
        draw(p);
        return image;
    };
    auto schematic = [](QColor c) {
        return [c](QPainter& p) {
            p.setPen(QPen(c, 1));
            p.drawLine(0, 8, 3, 8);
            const QPoint zig[] = {{3, 8}, {4, 4}, {6, 12}, {8, 4}, {10, 12}, {12, 4}, {13, 8}};
            p.drawPolyline(zig, 7);
            p.drawLine(13, 8, 15, 8);
        };
    };
    // A plot: its axes, then the curve drawn by draw.
    auto plot = [](QColor axes, QColor curve, void (*draw)(QPainter&)) {
        return [axes, curve, draw](QPainter& p) {
            p.setPen(QPen(axes, 1));
            p.drawLine(1, 1, 1, 14);
            p.drawLine(1, 14, 15, 14);
            p.setPen(QPen(curve, 1));
            draw(p);
        };
    };
    // This curve and the next capture nothing, which lets them convert to the plain function
    // pointer that plot takes.
    auto wave = [](QPainter& p) {
        QPainterPath path(QPointF(2, 8));
        path.cubicTo(4, 1, 6, 1, 8, 8);
        path.cubicTo(10, 15, 12, 15, 14, 8);
        p.drawPath(path);
    };
    auto bode = [](QPainter& p) {
        const QPoint points[] = {{2, 4}, {8, 4}, {14, 12}};
        p.drawPolyline(points, 3);
    };
    const QColor grey(96, 96, 96);
    images[0] = make(schematic(QColor(0, 0, 160)));
    images[kInactiveImage + 0] = make(schematic(grey));
    images[1] = make(plot(Qt::black, QColor(200, 0, 0), wave));
    images[kInactiveImage + 1] = make(plot(grey, grey, wave));
    images[9] = make(plot(Qt::black, QColor(0, 128, 0), bode));
    images[kInactiveImage + 9] = make(plot(grey, grey, bode));
    images[kCloseImage] = make([](QPainter& p) {
        p.setPen(QPen(QColor(128, 0, 0), 2));
        p.drawLine(4, 4, 11, 11);
        p.drawLine(11, 4, 4, 11);
    });
    return images;
}

// Draws an icon onto the canvas combined with the brush (merge copy: each colour component
// of the picture and-ed with the brush's); transparent pixels leave the canvas as it is.
void DrawImageMerged(kx9::CCanvas* canvas, int x, int y, const QImage& image) {
    if (image.isNull()) return;
    // The brush is therefore an input here: callers set it to the colour lying under the icon
    // before they draw.
    const TColor brush = kx9::ResolveColor(canvas->BrushColor());
    for (int j = 0; j < image.height(); ++j)
        for (int i = 0; i < image.width(); ++i) {
            const QRgb c = image.pixel(i, j);
            // A pixel is either taken whole or skipped; there is no blending at half transparency.
            if (qAlpha(c) < 128) continue;
            // A grey component of 96 and-ed with the group colour's 221 gives 64, while on the
            // white brush it stays 96. Black stays black on both.
            const TColor merged =
                kx9::Rgb(qRed(c) & kx9::RedOf(brush), qGreen(c) & kx9::GreenOf(brush),
                         qBlue(c) & kx9::BlueOf(brush));
            canvas->SetPixel(x + i, y + j, merged);
        }
}

// The outline with the pen and the inside with the brush, right and bottom excluded.
void Rectangle(kx9::CCanvas* canvas, TRect r) {
    // The fill comes first so that the outline lies on top of it. DrawRect gets right - 1 and
    // bottom - 1, so a rectangle 0..10 has its last outline column at 9.
    canvas->FillRect(r);
    DrawRect(canvas, r.left, r.top, r.right - 1, r.bottom - 1);
}

QWidget* SchematicForm(CGuiDoc* doc) {
    return doc && doc->m_cirWin ? doc->m_cirWin->Form() : nullptr;
}

// The document's window of a kind: the schematic (0), the transient (1) or the AC window (9).
QWidget* KindForm(CGuiDoc* doc, int kind) {
    // The kinds 1 and 9 need a document, while kind 0 also takes null. The result is null when the
    // window is not open or the kind is not one of these three.
    switch (kind) {
    case 0:
        return SchematicForm(doc);
    case 1:
        return doc->m_tranWin ? doc->m_tranWin->Form() : nullptr;
    case 9:
        return doc->m_freqWin ? doc->m_freqWin->Form() : nullptr;
    default:
        return nullptr;
    }
}

} // namespace

// Builds the pictures before any box can paint, since drawing indexes the close picture without a
// check. The Tag tells the two scroll buttons apart later: 1 is the right one, 0 the left one.
void TMainForm::CreateNavigationControls() {
    NBImageList = MakeNavImages();
    auto* row = new QHBoxLayout(MainPanel);
    row->setContentsMargins(0, 1, 0, 1);
    row->setSpacing(0);
    row->addWidget(MainToolBar);
    auto* left = new TNavPaintBox(MainPanel, "NavigationLeftPaintBox", 0);
    auto* bar = new TNavPaintBox(MainPanel, "NavigationPaintBox", -1);
    auto* right = new TNavPaintBox(MainPanel, "NavigationRightPaintBox", 1);
    for (TNavPaintBox* button : {left, right}) {
        button->setFixedSize(kNavButtonWidth, kNavHeight);
        button->on_paint = [this, button] { NavigationScrollPaintBoxPaint(button); };
        button->on_press = [this, button](QMouseEvent* e) {
            NavigationScrollPaintBoxMouseDown(button, e->button());
        };
    }
    left->image = &navLeftImage_;
    right->image = &navRightImage_;
    bar->setFixedHeight(kNavHeight);
    bar->setMinimumWidth(0);
    bar->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Without tracking, Qt reports moves only while a button is held, and the hints would not
    // appear on plain hovering.
    bar->setMouseTracking(true);
    bar->image = &navImage_;
    bar->on_paint = [this] { NavigationPaintBoxPaint(); };
    bar->on_move = [this](QPoint p) { NavigationPaintBoxMouseMove(p); };
    bar->on_press = [this](QMouseEvent* e) {
        NavigationPaintBoxMouseDown(e->button(), e->position().toPoint());
    };
    row->addWidget(left);
    // The stretch of 1 gives the bar the width left over beside the tool bar and the two fixed
    // buttons.
    row->addWidget(bar, 1);
    row->addWidget(right);
    NavigationLeftPaintBox = left;
    NavigationPaintBox = bar;
    NavigationRightPaintBox = right;

    // A graph window tells the main window of its activation through the window area.
    // Both are let go before the windows go with the main window.
    navConnections_.push_back(connect(MdiArea, &QMdiArea::subWindowActivated, this,
                                      [this](QMdiSubWindow* sub) { GraphWindowActivated(sub); }));
    navConnections_.push_back(
        connect(qApp, &QApplication::focusChanged, this,
                [this](QWidget*, QWidget* now) { UpdateShortcutOwners(now); }));
}

// Creates the entries once and hidden. CreateWindowList fills and shows them again at each opening
// of the menu, so they need no upkeep when windows come and go.
void TMainForm::CreateWindowMenuEntries(QMenu* window) {
    window->addSeparator();
    for (int i = 0; i < 9; ++i) {
        const std::string name = "Win" + std::to_string(i + 1);
        QAction* a = AddAction(name.c_str(), QString::fromStdString(name), true);
        a->setProperty("Tag", i + 1);
        a->setVisible(false);
        // i is captured by value, so each entry keeps its own number, counted from 1 as
        // ShowWindowList expects.
        connect(a, &QAction::triggered, this, [this, i] { ShowWindowList(i + 1); });
        window->addAction(a);
        WinActions[std::size_t(i)] = a;
    }
    WinMore = AddAction("WinMore", "More Windows...", true);
    WinMore->setProperty("Tag", 10);
    WinMore->setVisible(false);
    connect(WinMore, &QAction::triggered, this, &TMainForm::WinMoreClick);
    window->addAction(WinMore);
    connect(window, &QMenu::aboutToShow, this, &TMainForm::CreateWindowList);
}

// Layout must run before drawing, which reads the rectangles, NavWidth and NavOffset it leaves.
// With showActive the bar scrolls the active document's group into view; without it the user's
// scroll position is kept as far as the width allows.
void TMainForm::NavigationChanged(bool showActive) {
    CreateNavigationBar(showActive);
    DrawNavigationBar();
}

// Lays the groups out in unscrolled coordinates, starting at 0 for the first document; drawing
// subtracts NavOffset and the mouse handlers add it. It also refills the Win slots, on which the
// Window menu and EnumerateWindows depend. Before the paint box exists it works with a width of 0.
void TMainForm::CreateNavigationBar(bool showActive) {
    const int top = 0;
    const int bottom = NavigationPaintBox ? NavigationPaintBox->height() : kNavHeight;
    const int width = NavigationPaintBox ? NavigationPaintBox->width() : 0;
    const QFontMetrics metrics(kx9::ToQFont(NavFont(), kNavFontHeight));
    int x = 0;
    int activeLeft = -1, activeRight = -1;
    for (std::size_t i = 0; i < GuiDocList.size(); ++i) {
        CGuiDoc* doc = GuiDocList[i];
        SNavigationBar& nav = doc->m_navigationBar;
        // The old layout is wiped first, so no slot keeps a pointer to the settings of a window
        // that has closed since.
        nav.CloseRect = {};
        for (CWinSettings*& ws : nav.Win)
            ws = nullptr;
        const int g = i > 0 ? x + 8 : x;
        nav.ItemRect = {g, top + 2, g, bottom - 1};
        const int tw = metrics.horizontalAdvance(QString::fromStdString(DocName(doc)));
        // The schematic icon has its place even while the document has no schematic window.
        int c = g + tw + 40;
        if (CWinSettings* ws = doc->m_cirSettings.get()) {
            nav.Win[ws->Kind()] = ws;
            ws->NavRect = {g + tw + 18, top + 4, c, bottom - 3};
        }
        auto place = [&](CWinSettings* ws) {
            // Win has kNavSlots entries, so a kind outside that range gets no icon instead of
            // writing past the array.
            if (!ws || ws->Kind() < 0 || ws->Kind() >= kNavSlots) return;
            nav.Win[ws->Kind()] = ws;
            ws->NavRect = {c, top + 4, c + 22, bottom - 3};
            c += 22;
        };
        // These icons depend on the open window, not on the settings alone, which can be there
        // without one.
        if (doc->m_tranWin) place(doc->m_tranSettings.get());
        if (doc->m_freqWin) place(doc->m_freqSettings.get());
        nav.CloseRect = {c, top + 4, c + 22, bottom - 3};
        c += 22;
        nav.ItemRect.right = c;
        x = c;
        if (doc == ActiveGuiDoc) {
            activeLeft = g;
            activeRight = c;
        }
    }
    NavWidth = x;
    if (showActive && activeLeft >= 0) {
        // First the right edge is brought in, then the left. If a group is wider than the bar, the
        // second step wins and its start with the name is shown. With a width of 300 and a group
        // at 250..400, the offset goes from 0 to 100.
        if (activeRight - NavOffset > width) NavOffset = activeRight - width;
        if (NavOffset > activeLeft) NavOffset = activeLeft;
    } else if (NavOffset < 0) {
        NavOffset = 0;
    }
    // Leaves no empty room at the right while groups are hidden at the left: 500 pixels of groups
    // in a bar of 300 limit the offset to 200. When all of them fit, the offset drops to 0.
    if (NavWidth <= width)
        NavOffset = 0;
    else if (NavWidth - NavOffset < width)
        NavOffset = NavWidth - width;
}

// Draws the last layout into navImage_, which the paint box then shows, and refreshes both scroll
// buttons. It changes no rectangles, so after a change of documents, windows or size
// CreateNavigationBar has to run first.
void TMainForm::DrawNavigationBar() {
    if (!NavigationPaintBox) return;
    const QSize size = NavigationPaintBox->size().expandedTo(QSize(1, 1));
    if (navImage_.size() != size) navImage_ = QImage(size, QImage::Format_RGB32);
    const int width = NavigationPaintBox->width();
    if (!navImage_.isNull()) {
        kx9::CCanvas canvas(navImage_);
        canvas.SetFont(NavFont(), kNavFontHeight);
        canvas.SetBrushColor(kNavBackColor);
        canvas.SetPenWidth(1);
        canvas.FillRect({0, 0, size.width(), size.height()});
        const int dx = -NavOffset;
        auto shifted = [dx](TRect r) { return TRect{r.left + dx, r.top, r.right + dx, r.bottom}; };
        for (CGuiDoc* doc : GuiDocList) {
            const SNavigationBar& nav = doc->m_navigationBar;
            const bool active = doc == ActiveGuiDoc;
            const TRect item = shifted(nav.ItemRect);
            canvas.SetBrushColor(kNavGroupColor);
            canvas.SetPenColor(active ? kx9::Rgb(0, 0, 0) : kNavFrameColor);
            Rectangle(&canvas, item);
            if (active) {
                // The white part lies behind the name. It runs to the group's end if slot 0 is
                // empty, otherwise to the schematic icon, or 4 pixels short of it while the
                // schematic is the active window: with the icon at 68, to 68 or to 64.
                int right = item.right;
                if (const CWinSettings* ws = nav.Win[0])
                    right = ws->NavRect.left + dx - (ActiveWinKind == 0 ? 4 : 0);
                canvas.SetBrushColor(kNavActiveColor);
                canvas.FillRect({item.left + 1, item.top + 1, right, item.bottom - 1});
            }
            canvas.TextOut(item.left + 8, item.top + 6, DocName(doc));
            // Back to the group colour, because the icons and the close picture are merged with
            // the brush.
            canvas.SetBrushColor(kNavGroupColor);
            for (CWinSettings* ws : nav.Win)
                DrawNavigationItem(&canvas, doc, ws);
            const TRect close = shifted(nav.CloseRect);
            DrawImageMerged(&canvas, close.left + 3, close.top + 4, NBImageList[kCloseImage]);
        }
    }
    // These flags have to be set before the two buttons are painted below, which take their state
    // from them, and they also decide whether a press on a button scrolls.
    NavCanLeft = NavOffset > 0;
    NavCanRight = NavWidth - NavOffset > width;
    NavigationScrollPaintBoxPaint(NavigationRightPaintBox);
    NavigationScrollPaintBoxPaint(NavigationLeftPaintBox);
    // Inside the bar's own paint event the image is shown right after this.
    if (!navPainting_) NavigationPaintBox->update();
    // These two are updated even inside the bar's paint event. Their own painting only redraws
    // their own images and never the bar, so no endless chain of paints arises.
    NavigationLeftPaintBox->update();
    NavigationRightPaintBox->update();
}

// Draws one icon at its scrolled place, in colour on white for the active window of the active
// document and in grey otherwise. Empty slots come in as null and are passed over.
void TMainForm::DrawNavigationItem(kx9::CCanvas* canvas, CGuiDoc* doc, CWinSettings* ws) {
    if (!ws) return;
    const int kind = ws->Kind();
    const bool activeWindow = doc == ActiveGuiDoc && kind == ActiveWinKind;
    // An active transient window uses picture 1, an inactive one picture 17.
    const int index = activeWindow ? kind : kind + kInactiveImage;
    const TRect r{ws->NavRect.left - NavOffset, ws->NavRect.top, ws->NavRect.right - NavOffset,
                  ws->NavRect.bottom};
    // Kept and put back at the end, so the white of the active icon does not tint the icons drawn
    // after it.
    const TColor brush = canvas->BrushColor();
    if (activeWindow) {
        canvas->SetBrushColor(kNavActiveColor);
        canvas->FillRect({r.left, r.top - 1, r.right, r.bottom + 1});
    }
    if (index >= 0 && index < int(NBImageList.size()))
        DrawImageMerged(canvas, r.left + 3, r.top + 4, NBImageList[std::size_t(index)]);
    canvas->SetBrushColor(brush);
}

// The layout is redone at each paint, so a changed bar width takes effect without a resize
// handler. It passes false, because scrolling to the active group here would undo the user's
// scrolling at the next repaint.
void TMainForm::NavigationPaintBoxPaint() {
    // While this is set, DrawNavigationBar does not call update() on the bar. Otherwise each paint
    // would ask for the next one.
    navPainting_ = true;
    CreateNavigationBar(false);
    DrawNavigationBar();
    navPainting_ = false;
}

void TMainForm::NavigationScrollPaintBoxPaint(QWidget* sender) {
    if (!sender) return;
    const bool right = sender->property("Tag").toInt() == 1;
    QImage& image = right ? navRightImage_ : navLeftImage_;
    const QSize size = sender->size().expandedTo(QSize(1, 1));
    if (image.size() != size) image = QImage(size, QImage::Format_RGB32);
    if (image.isNull()) return;
    kx9::CCanvas canvas(image);
    canvas.SetBrushColor(kNavBackColor);
    canvas.FillRect({0, 0, size.width(), size.height()});
    OutScrollBar(&canvas, kNavBackColor, {0, 0, size.width(), size.height()}, right, true,
                 right ? NavCanRight : NavCanLeft, kNavButtonWidth);
}

// Finds the part under the pointer and shows its hint. The close icon and the window icons are
// tested before the group, whose rectangle encloses them and would otherwise match first.
void TMainForm::NavigationPaintBoxMouseMove(QPoint pos) {
    // Stored first, since ShowNavigationHint places the hint at this point.
    navPointer_ = pos;
    const int x = pos.x() + NavOffset;
    const int y = pos.y();
    for (CGuiDoc* doc : GuiDocList) {
        const SNavigationBar& nav = doc->m_navigationBar;
        if (Inside(nav.CloseRect, x, y)) {
            ShowNavigationHint(102, "Close");
            return;
        }
        for (int s = 0; s < kNavSlots; ++s)
            if (const CWinSettings* ws = nav.Win[s]; ws && Inside(ws->NavRect, x, y)) {
                ShowNavigationHint(s, ws->name);
                return;
            }
        if (Inside(nav.ItemRect, x, y)) {
            // Over the rest of the group the hint is the file name, or the document's name if it
            // has no file name yet.
            const AnsiString file = doc->m_doc ? doc->m_doc->file_name : AnsiString();
            ShowNavigationHint(101, file.empty() ? DocName(doc) : file);
            return;
        }
    }
    // Matches no id in use, so the next part entered shows its hint even if it is the one just
    // left.
    NavHintId = -1;
    QToolTip::hideText();
    // No hint text at all (the short and the long hint both empty).
    if (NavigationPaintBox) NavigationPaintBox->setToolTip(QString());
}

void TMainForm::ShowNavigationHint(int id, const AnsiString& text) {
    // The id names the part under the pointer: a slot number, 101 for the group or 102 for the
    // close icon. While it stays the same, further moves do not show the hint again.
    if (id == NavHintId || !NavigationPaintBox) return;
    NavHintId = id;
    const QString hint = QString::fromStdString(text);
    NavigationPaintBox->setToolTip(hint);
    QToolTip::showText(NavigationPaintBox->mapToGlobal(navPointer_), hint, NavigationPaintBox);
}

// Brings a window to the front; null is accepted and does nothing. The navigation bar passes
// restore to bring back a minimized window, the Window menu does not.
void TMainForm::ShowDocWindow(QWidget* form, bool restore) {
    if (!form) return;
    if (restore && form->isMinimized()) form->showNormal();
    form->show();
    // A subwindow is activated through its area, which tracks the active one; a window outside any
    // area is activated as a top-level window.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(form); sub && sub->mdiArea())
        sub->mdiArea()->setActiveSubWindow(sub);
    else
        form->activateWindow();
}

void TMainForm::NavigationPaintBoxMouseDown(Qt::MouseButton button, QPoint pos) {
    const int x = pos.x() + NavOffset;
    const int y = pos.y();
    for (CGuiDoc* doc : GuiDocList) {
        const SNavigationBar& nav = doc->m_navigationBar;
        if (Inside(nav.CloseRect, x, y)) {
            // Other buttons end here too, so that they do not fall through to the group and
            // activate the document.
            if (button != Qt::LeftButton) return;
            QWidget* form = SchematicForm(doc);
            if (!form) return;
            // The clicked document is the one closed, whether or not its activation arrives
            // first.
            if (doc != ActiveGuiDoc) ShowDocWindow(form, true);
            form->show();
            form->close();
            // Leaves at once, because closing may change GuiDocList while the loop still stands on
            // it.
            return;
        }
        for (int s = 0; s < kNavSlots; ++s) {
            const CWinSettings* ws = nav.Win[s];
            if (!ws || !Inside(ws->NavRect, x, y)) continue;
            const int kind = ws->Kind();
            // The slot dates from the last layout, and its window may have gone since; it is then
            // opened again before it is looked up.
            if (kind == 9 && !doc->m_freqWin) doc->OpenFreq(true);
            if (kind == 1 && !doc->m_tranWin) doc->OpenTran(true);
            if (QWidget* form = KindForm(doc, kind)) {
                ShowDocWindow(form, true);
                return;
            }
            // No window came of it. The search of the slots ends and the group's test below, whose
            // rectangle also covers the icon, shows the schematic instead.
            break;
        }
        if (Inside(nav.ItemRect, x, y)) {
            ShowDocWindow(SchematicForm(doc), true);
            NavigationChanged(true);
            return;
        }
    }
}

// Scrolls by whole groups. To the right, the first group cut off at the right edge is moved flush
// with that edge; to the left, the nearest group starting before the visible part is moved to the
// left edge.
void TMainForm::NavigationScrollPaintBoxMouseDown(QWidget* sender, Qt::MouseButton button) {
    if (!sender || button == Qt::RightButton || !NavigationPaintBox) return;
    const int width = NavigationPaintBox->width();
    if (sender->property("Tag").toInt() == 1) {
        if (NavCanRight)
            for (CGuiDoc* doc : GuiDocList)
                if (doc->m_navigationBar.ItemRect.right > NavOffset + width) {
                    // With a width of 300, an offset of 0 and groups ending at 134, 276 and 418,
                    // the third is the first one cut off and the offset becomes 118.
                    NavOffset = doc->m_navigationBar.ItemRect.right - width;
                    break;
                }
    } else if (NavCanLeft) {
        // Backwards, so the nearest hidden start is found first. With an offset of 300 and groups
        // starting at 0, 142 and 284, the offset becomes 284.
        for (auto it = GuiDocList.rbegin(); it != GuiDocList.rend(); ++it)
            if ((*it)->m_navigationBar.ItemRect.left < NavOffset) {
                NavOffset = (*it)->m_navigationBar.ItemRect.left;
                break;
            }
    }
    NavigationChanged(false);
}

// Reads the slots filled by the last CreateNavigationBar, and returns null for an empty slot or a
// window that is not open.
QWidget* TMainForm::GetTileForm(CGuiDoc* doc, int slot) const {
    if (!doc || slot < 0 || slot >= kNavSlots) return nullptr;
    const CWinSettings* ws = doc->m_navigationBar.Win[slot];
    return ws ? KindForm(doc, ws->Kind()) : nullptr;
}

// The order is that of the documents and, within one, of the slots: schematic, transient, AC. The
// Window menu's numbers are positions in this list. If settings is given, it receives one entry
// per returned window, at the same index.
std::vector<QWidget*> TMainForm::EnumerateWindows(std::vector<CWinSettings*>* settings) const {
    std::vector<QWidget*> forms;
    for (CGuiDoc* doc : GuiDocList)
        for (int s = 0; s < kNavSlots; ++s)
            if (QWidget* form = GetTileForm(doc, s)) {
                forms.push_back(form);
                if (settings) settings->push_back(doc->m_navigationBar.Win[s]);
            }
    return forms;
}

QString TMainForm::WindowCaption(const QWidget* form) {
    QString caption = form->windowTitle();
    if (caption.isEmpty())
        if (auto* sub = qobject_cast<const QMdiSubWindow*>(form); sub && sub->widget())
            caption = sub->widget()->windowTitle();
    return caption;
}

void TMainForm::CreateWindowList() {
    for (QAction* a : WinActions)
        if (a) a->setVisible(false);
    if (WinMore) WinMore->setVisible(false);
    // Windows opened since the last layout take their slots first.
    CreateNavigationBar(false);
    std::vector<CWinSettings*> settings;
    const std::vector<QWidget*> forms = EnumerateWindows(&settings);
    for (std::size_t n = 0; n < forms.size(); ++n) {
        // Index 9 is reached only if there is a tenth window. The nine entries are full by then,
        // and More Windows stands for the rest.
        if (n == 9) {
            if (WinMore) WinMore->setVisible(true);
            break;
        }
        QAction* a = WinActions[n];
        if (!a) continue;
        QString caption = WindowCaption(forms[n]);
        // Qt takes a single & in an action's text as the mark of a shortcut letter, so "R&D" has
        // to be passed as "R&&D" to be shown unchanged.
        a->setText(caption.replace('&', "&&"));
        const int kind = settings[n]->Kind();
        a->setProperty("ImageIndex", settings[n]->image_index);
        const std::size_t picture = std::size_t(kind + kInactiveImage);
        a->setIcon(picture < NBImageList.size() && !NBImageList[picture].isNull()
                       ? QIcon(QPixmap::fromImage(NBImageList[picture]))
                       : QIcon());
        a->setVisible(true);
    }
}

bool TMainForm::ShowWindowList(int n) {
    const std::vector<QWidget*> forms = EnumerateWindows(nullptr);
    // A number beyond the open windows is ignored, as an entry's key may be pressed with fewer
    // windows open.
    if (n >= 1 && n <= int(forms.size())) ShowDocWindow(forms[std::size_t(n - 1)], false);
    return true;
}

void TMainForm::WinMoreClick() {
    if (MoreWindowsForm) MoreWindowsForm->exec();
}

void TMainForm::GraphWindowActivated(QWidget* sub) {
    // Qt sends null when no subwindow is active any more; the last active document then stays as
    // it is.
    if (!sub) return;
    for (CGuiDoc* doc : GuiDocList) {
        if (doc->m_tranWin && doc->m_tranWin->Form() == sub)
            return ActivateForm(true, doc, doc->m_tranSettings.get());
        if (doc->m_freqWin && doc->m_freqWin->Form() == sub)
            return ActivateForm(true, doc, doc->m_freqSettings.get());
    }
}

void TMainForm::UpdateShortcutOwners(QWidget* focus) {
    // The keys of a document window act only while the focus is inside it; there they win
    // over the same keys of the main window, which would otherwise make both ambiguous.
    std::vector<QKeySequence> taken;
    // Goes from the focused widget up to, but not including, the main window. A key with the
    // context WidgetShortcut counts only on the focused widget itself, one that includes children
    // also on its parents. With no focus nothing is taken, and all keys return below.
    for (QWidget* w = focus; w && w != this; w = w->parentWidget())
        for (const QAction* a : w->actions())
            if (!a->shortcut().isEmpty() &&
                (a->shortcutContext() == Qt::WidgetWithChildrenShortcut ||
                 (a->shortcutContext() == Qt::WidgetShortcut && w == focus)))
                taken.push_back(a->shortcut());
    for (auto& [name, action] : Actions) {
        // The action's own key is saved at first sight, because its shortcut is emptied while it
        // yields. From then on the saved key is what gets restored, so a later change of the key
        // has to reach this property as well.
        QVariant own = action->property("kx9Shortcut");
        if (!own.isValid()) {
            if (action->shortcut().isEmpty()) continue;
            own = QVariant::fromValue(action->shortcut());
            action->setProperty("kx9Shortcut", own);
        }
        const QKeySequence key = own.value<QKeySequence>();
        const bool yield = std::find(taken.begin(), taken.end(), key) != taken.end();
        action->setShortcut(yield ? QKeySequence() : key);
    }
}
