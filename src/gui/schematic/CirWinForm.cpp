/*
 * Drives the schematic window: it turns Qt events into calls on the document's current sheet and
 * repaints the result. Mouse, wheel and key events first bring the remembered Ctrl and Shift state
 * up to date, then reach the sheet with a canvas on the screen image. The sheet draws its small
 * changes there itself and mostly answers whether a full repaint is due. A full repaint goes
 * through a second image, which is copied to the screen image before the cursor is drawn on top.
 * Commands with a doIt argument serve both the action states (false, a query) and the execution
 * (true). Closing the window also ends its document.
 */
#include "gui/schematic/CirWinForm.h"

#include "document/Cmp.h"
#include "document/Doc.h"
#include "document/ElemSet.h"
#include "document/ElemType.h"
#include "gui/schematic/CmpPicker.h"
#include "gui/schematic/Curs.h"
#include "gui/document/DocActions.h"
#include "gui/schematic/Element.h"
#include "gui/document/GuiDoc.h"
#include "gui/common/GuiFuncs.h"
#include "gui/common/Pixel.h"
#include "gui/schematic/LabelNameForm.h"
#include "gui/schematic/Pct.h"
#include "gui/schematic/Pcts.h"
#include "gui/common/Preferences.h"
#include "gui/schematic/Sheet.h"
#include "gui/common/VC.h"
#include "gui/analysis/WinSettings.h"
#include "platform/Clock.h"
#include "platform/gui/ActionUpdate.h"
#include "platform/gui/Color.h"
#include "platform/gui/DrawSurface.h"
#include "platform/gui/MessageBox.h"
#include "platform/gui/WindowArea.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSplitter>
#include <QTabBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <cmath>
#include <cstring>
#include <tuple>

namespace {

// The desktop's virtual key codes, which the sheet's key commands are written against.
enum : unsigned short {
    VK_BACK = 8,
    VK_TAB = 9,
    VK_RETURN = 13,
    VK_SHIFT = 16,
    VK_CONTROL = 17,
    VK_ESCAPE = 27,
    VK_SPACE = 32,
    VK_PRIOR = 33,
    VK_NEXT = 34,
    VK_END = 35,
    VK_HOME = 36,
    VK_INSERT = 45,
    VK_DELETE = 46,
    VK_ADD = 107,
    VK_SUBTRACT = 109,
    VK_DECIMAL = 110,
    VK_F1 = 112,
    VK_OEM_PLUS = 187,
    VK_OEM_MINUS = 189,
    VK_OEM_PERIOD = 190,
};

// The virtual key of a key event; 0 for keys the sheet has no use for.
unsigned short VirtualKey(int key, Qt::KeyboardModifiers m) {
    // Tells the keypad's plus, minus and point from those of the main block, which have other
    // virtual key codes.
    const bool pad = m.testFlag(Qt::KeypadModifier);
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return static_cast<unsigned short>('A' + key - Qt::Key_A);
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return static_cast<unsigned short>('0' + key - Qt::Key_0);
    // The function keys are consecutive in both numberings, so the offset carries over: F5 gives
    // 112 + 4 = 116.
    if (key >= Qt::Key_F1 && key <= Qt::Key_F12)
        return static_cast<unsigned short>(VK_F1 + key - Qt::Key_F1);
    switch (key) {
    case Qt::Key_Backspace:
        return VK_BACK;
    case Qt::Key_Tab:
        return VK_TAB;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return VK_RETURN;
    case Qt::Key_Shift:
        return VK_SHIFT;
    case Qt::Key_Control:
        return VK_CONTROL;
    case Qt::Key_Escape:
        return VK_ESCAPE;
    case Qt::Key_Space:
        return VK_SPACE;
    case Qt::Key_PageUp:
        return VK_PRIOR;
    case Qt::Key_PageDown:
        return VK_NEXT;
    case Qt::Key_End:
        return VK_END;
    case Qt::Key_Home:
        return VK_HOME;
    case Qt::Key_Insert:
        return VK_INSERT;
    case Qt::Key_Delete:
        return VK_DELETE;
    case Qt::Key_Plus:
        return pad ? VK_ADD : VK_OEM_PLUS;
    // Qt reports the character a key produces, a virtual key stands for the key itself. So the
    // plain and the shifted character, = and + or - and _, end in the same code.
    case Qt::Key_Equal:
        return VK_OEM_PLUS;
    case Qt::Key_Minus:
        return pad ? VK_SUBTRACT : VK_OEM_MINUS;
    case Qt::Key_Underscore:
        return VK_OEM_MINUS;
    case Qt::Key_Period:
        return pad ? VK_DECIMAL : VK_OEM_PERIOD;
    // The arrow keys land here too; FormKeyDown handles them by their Qt code before it looks at a
    // 0.
    default:
        return 0;
    }
}

TPoint ToPoint(QPoint p) {
    return {p.x(), p.y()};
}

} // namespace

// The schematic's paint box: its persistent screen image and the events the window handles.
class TCirPaintBox : public kx9::CDrawSurface {
public:
    // Mouse tracking delivers moves while no button is held, which the sheet needs to follow the
    // pointer. Strong focus lets both a click and the Tab key give the box the keyboard.
    TCirPaintBox(TCirWinForm* form, QWidget* parent) : kx9::CDrawSurface(parent), m_form(form) {
        setMouseTracking(true);
        setFocusPolicy(Qt::StrongFocus);
        setObjectName("PaintBox");
    }

protected:
    void mousePressEvent(QMouseEvent* e) override {
        m_form->PaintBoxMouseDown(e->button(), ToPoint(e->position().toPoint()), e->modifiers());
    }
    void mouseMoveEvent(QMouseEvent* e) override {
        m_form->PaintBoxMouseMove(ToPoint(e->position().toPoint()), e->modifiers());
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        m_form->PaintBoxMouseUp(e->button(), ToPoint(e->position().toPoint()), e->modifiers());
    }
    void mouseDoubleClickEvent(QMouseEvent* e) override {
        // Other buttons are dropped here. PaintBoxDblClick sets the flag and the press sent below
        // clears it at once, so the pair must stay together: a flag left standing would swallow
        // the next real click.
        if (e->button() != Qt::LeftButton) return;
        m_form->PaintBoxDblClick(ToPoint(e->position().toPoint()));
        // The desktop follows a double click with a press, which the flag swallows.
        m_form->PaintBoxMouseDown(e->button(), ToPoint(e->position().toPoint()), e->modifiers());
    }
    void wheelEvent(QWheelEvent* e) override {
        // A wheel event that the window refuses, because the pointer is outside the box, stays
        // unaccepted and Qt offers it to the parent widget.
        e->setAccepted(m_form->PaintBoxWheel(e->angleDelta().y(), ToPoint(e->position().toPoint()),
                                             e->modifiers()));
    }
    void resizeEvent(QResizeEvent* e) override {
        // The base class handles the new size first, because DrawCir compares the screen image's
        // size with its own bitmap.
        kx9::CDrawSurface::resizeEvent(e);
        m_form->DrawCir();
    }

private:
    TCirWinForm* m_form;
};

// Builds the widgets from top to bottom, then the actions, tool bars and menus, then the frame in
// the window area, and last fills in caption, status and tabs. Without an area the form is a
// window of its own and m_sub stays unset. Without a document there are no stored settings either.
TCirWinForm::TCirWinForm(QMdiArea* area, CGuiDoc* doc)
    : QWidget(nullptr), m_doc(doc), m_winSettings(doc ? doc->m_cirSettings.get() : nullptr) {
    setObjectName("CirWinForm");
    setAttribute(Qt::WA_DeleteOnClose);
    setMinimumSize(530, 200);
    setProperty("helpContext", kHelpContext);
    // The document points back to its window; the destructor clears this link again before the
    // document goes.
    if (m_doc) m_doc->m_cirWin = this;

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    TopPanel = new QWidget(this);
    TopPanel->setObjectName("TopPanel");
    TopPanel->setFixedHeight(kTopPanelHeight);
    layout->addWidget(TopPanel);

    CirSelectCmpSplitter = new QSplitter(Qt::Vertical, this);
    CirSelectCmpSplitter->setObjectName("CirSelectCmpSplitter");
    CirSelectCmpSplitter->setHandleWidth(kSplitterHeight);
    // Keeps the user from dragging the component bar or the drawing down to nothing; hiding the
    // bar is left to ShowComponentsBar.
    CirSelectCmpSplitter->setChildrenCollapsible(false);
    layout->addWidget(CirSelectCmpSplitter, 1);

    SelectCmpPanel = new TCmpPicker(CirSelectCmpSplitter);
    SelectCmpPanel->setObjectName("SelectCmpPanel");
    SelectCmpPanel->setMinimumHeight(kBarMinHeight);
    SelectCmpPanel->SetDoc(m_doc);
    CirSelectCmpSplitter->addWidget(SelectCmpPanel);

    auto* centre = new QWidget(CirSelectCmpSplitter);
    auto* grid = new QVBoxLayout(centre);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    auto* row = new QHBoxLayout;
    row->setSpacing(0);
    PaintBox = new TCirPaintBox(this, centre);
    PaintBox->setMinimumHeight(kPaintBoxMinHeight);
    row->addWidget(PaintBox, 1);
    VertScrollBar = new QScrollBar(Qt::Vertical, centre);
    VertScrollBar->setObjectName("VertScrollBar");
    // The bars don't count pixels or grid units. Their position is a share of kScrollRange, which
    // SetCirScrollBars and ScrollBarAction convert to and from the view.
    VertScrollBar->setRange(0, kScrollRange);
    // Scroll bars and sheet tabs take no focus, so a click on them leaves the keyboard with the
    // drawing.
    VertScrollBar->setFocusPolicy(Qt::NoFocus);
    row->addWidget(VertScrollBar);
    CirToolBar = new QToolBar(centre);
    CirToolBar->setObjectName("CirToolBar");
    CirToolBar->setOrientation(Qt::Vertical);
    row->addWidget(CirToolBar);
    grid->addLayout(row, 1);
    auto* horPanel = new QWidget(centre);
    horPanel->setObjectName("HorPanel");
    auto* horRow = new QHBoxLayout(horPanel);
    horRow->setContentsMargins(0, 0, 0, 0);
    horRow->setSpacing(0);
    HorScrollBar = new QScrollBar(Qt::Horizontal, horPanel);
    HorScrollBar->setObjectName("HorScrollBar");
    HorScrollBar->setRange(0, kScrollRange);
    HorScrollBar->setFocusPolicy(Qt::NoFocus);
    horRow->addWidget(HorScrollBar, 1);
    horRow->addSpacing(46);
    grid->addWidget(horPanel);
    CirSelectCmpSplitter->addWidget(centre);
    // With stretch 0 for the bar and 1 for the centre, a change of the window's height goes to the
    // drawing and the bar keeps its height.
    CirSelectCmpSplitter->setStretchFactor(0, 0);
    CirSelectCmpSplitter->setStretchFactor(1, 1);
    CirSelectCmpSplitter->setSizes({kBarHeight, 400});
    SelectCmpPanel->FollowSplitter(CirSelectCmpSplitter);

    StatusSplitter = new QSplitter(Qt::Horizontal, this);
    StatusSplitter->setObjectName("PanelStatus");
    SheetTabControl = new QTabBar(StatusSplitter);
    SheetTabControl->setObjectName("SheetTabControl");
    SheetTabControl->setShape(QTabBar::RoundedSouth);
    SheetTabControl->setFocusPolicy(Qt::NoFocus);
    SheetTabControl->setExpanding(false);
    // The filter catches the right button on a tab, see eventFilter.
    SheetTabControl->installEventFilter(this);
    CirStatusPanel = new QLabel(StatusSplitter);
    CirStatusPanel->setObjectName("CirStatusPanel");
    CirStatusPanel->setAutoFillBackground(true);
    StatusSplitter->addWidget(SheetTabControl);
    StatusSplitter->addWidget(CirStatusPanel);
    StatusSplitter->setStretchFactor(1, 1);
    layout->addWidget(StatusSplitter);

    m_actionTable = std::make_unique<CActionTable>(this);
    CreateActions();
    CreateToolBars(TopPanel);
    CreateMenus();
    WirePicker();

    // actionTriggered comes from scroll actions, not from setValue, so the positions that
    // SetCirScrollBars writes don't come back as commands. It also arrives before the bar takes
    // over its new value, which lets ScrollBarAction correct it.
    connect(HorScrollBar, &QScrollBar::actionTriggered, this,
            [this](int a) { ScrollBarAction(true, a); });
    connect(VertScrollBar, &QScrollBar::actionTriggered, this,
            [this](int a) { ScrollBarAction(false, a); });
    // This signal also fires when code changes the tabs; m_buildingTabs marks those cases.
    connect(SheetTabControl, &QTabBar::currentChanged, this, &TCirWinForm::SheetTabChange);
    kx9::AddActionUpdate(this, [this] { UpdateActions(); });

    // At least the minimum size, and as high as the drawing area's minimum needs.
    setMinimumHeight(std::max(minimumHeight(), layout->totalMinimumSize().height()));
    if (area) {
        m_sub = kx9::AddDocumentWindow(area, this);
        m_sub->setAttribute(Qt::WA_DeleteOnClose);
        m_sub->installEventFilter(this);
        connect(m_sub, &QMdiSubWindow::windowStateChanged, this,
                [this](Qt::WindowStates before, Qt::WindowStates now) {
                    // The signal reports other changes of state as well, such as maximising.
                    // Comparing the active flag before and after leaves just the real changes of
                    // activation.
                    const bool was = before.testFlag(Qt::WindowActive);
                    const bool is = now.testFlag(Qt::WindowActive);
                    if (is && !was) FormActivate();
                    if (was && !is) FormDeactivate();
                });
    }
    // The stored placement is read before the window is made; given before the window is
    // first shown, it becomes the normal bounds even of a window that opens maximised.
    if (m_winSettings) m_winSettings->SetWinSettings(Form());

    // FormCreate
    m_bitmap = QImage(1, 1, QImage::Format_RGB32);
    // The caption, the component list and the tabs all read the document, so they are filled once
    // the widgets exist. UpdateSheetTab also makes the first drawing.
    SetCaption();
    SetStatus("", false);
    SelectCmpPanel->InitSelectCmpList();
    UpdateSheetTab();
    UpdateActions();
    if (GuiShell.new_doc) GuiShell.new_doc();
}

TCirWinForm::~TCirWinForm() {
    // The bar must not reach the document while it goes.
    if (SelectCmpPanel) SelectCmpPanel->SetDoc(nullptr);
    // The member is cleared before the document is deleted, so anything that calls into this
    // window meanwhile finds no document, and GetSheet gives null. The local copy is what gets
    // deleted, by the shell when it has a handler, else by the document itself.
    CGuiDoc* doc = m_doc;
    m_doc = nullptr;
    if (!doc) return;
    doc->m_cirWin = nullptr;
    if (GuiShell.delete_gui_doc_main)
        GuiShell.delete_gui_doc_main(doc);
    else
        doc->DeleteWhenStopped();
}

QSize TCirWinForm::sizeHint() const {
    return QWidget::sizeHint().expandedTo({minimumWidth(), kDefaultHeight});
}

// ---- what the document asks

void TCirWinForm::SetCaption() {
    if (!m_doc || !m_doc->m_doc) return;
    const CDoc& d = *m_doc->m_doc;
    AnsiString caption = " ";
    // The path is shown when the preference asks for it and the document has a file name;
    // otherwise the document's own name stands in. A changed document named amp reads " amp -
    // Schematic (modified)".
    caption += Preferences.DocShowFullPath && !d.file_name.empty() ? d.file_name : d.doc_name;
    caption += " - Schematic";
    if (m_doc->m_modified) caption += " (modified)";
    setWindowTitle(QString::fromStdString(caption));
}

void TCirWinForm::NewPrefs() {
    // The caption depends on the path preference, and the drawing reads its colours and grid
    // setting afresh at each repaint, so nothing has to be passed on here.
    SetCaption();
    SelectCmpPanel->InitSelectCmpList();
    DrawCir();
}

void TCirWinForm::SetStatus(const AnsiString& text, bool warn) {
    CirStatusPanel->setText(QString::fromStdString(text));
    QPalette p = CirStatusPanel->palette();
    // Without a warning the colour is taken from the application's palette, not from the label's,
    // which may still hold the yellow of an earlier warning.
    p.setColor(QPalette::Window,
               warn ? QColor(Qt::yellow) : QApplication::palette().button().color());
    CirStatusPanel->setPalette(p);
}

void TCirWinForm::SetMouseCursor(int id) {
    // The numbers are the application's pointer table; the shell maps them onto shapes.
    static const std::map<int, Qt::CursorShape> shapes = {
        {crDRAW, Qt::CrossCursor},         {crARROW, Qt::ArrowCursor},
        {crARROWPLUS, Qt::DragCopyCursor}, {crSHOW, Qt::PointingHandCursor},
        {crHAND, Qt::OpenHandCursor},      {crGRAB, Qt::ClosedHandCursor},
        {crPOINT, Qt::CrossCursor},        {crPOINTPLUS, Qt::CrossCursor},
    };
    // The table is searched first, then the range from crSHOWPLUS to crGRABRECTRBPLUS, where the
    // remainder by 3 picks the shape: 1 the pointing hand, 2 the open hand, 0 the closed hand.
    // Numbers outside both get the arrow.
    auto it = shapes.find(id);
    Qt::CursorShape shape = Qt::ArrowCursor;
    if (it != shapes.end())
        shape = it->second;
    else if (id >= crSHOWPLUS && id <= crGRABRECTRBPLUS)
        shape = (id % 3 == 1)   ? Qt::PointingHandCursor
                : (id % 3 == 2) ? Qt::OpenHandCursor
                                : Qt::ClosedHandCursor;
    PaintBox->setCursor(shape);
    // Several numbers share one shape, so the number itself is kept as a property for whoever
    // needs to tell them apart.
    PaintBox->setProperty("kx9Pointer", id);
}

void TCirWinForm::SelectCmpNew(const AnsiString& code) {
    // An empty code hands the picker a null type without a lookup.
    SelectCmpPanel->SelectCmpNew(code.empty() ? nullptr : ElemSet.GetElemType(code));
}

void TCirWinForm::UpdateSheetTab() {
    // Removing, adding and selecting tabs makes the tab bar report a new current tab. Without the
    // flag SheetTabChange would make those passing tabs the active sheet, and the index read below
    // would no longer be the document's choice.
    m_buildingTabs = true;
    while (SheetTabControl->count() > 0)
        SheetTabControl->removeTab(0);
    const int n = m_doc ? m_doc->GetSheetCount() : 0;
    for (int i = 0; i < n; ++i)
        SheetTabControl->addTab(QString::fromStdString(m_doc->GetSheet(i)->Name()));
    if (m_doc) SheetTabControl->setCurrentIndex(m_doc->GetActiveSheetIndex());
    m_buildingTabs = false;
    DrawCir();
}

QWidget* TCirWinForm::Form() {
    // Placement and geometry belong to the frame when the window lives in an area, else to the
    // form itself.
    return m_sub ? static_cast<QWidget*>(m_sub) : this;
}

bool TCirWinForm::ComponentsBarVisible() const {
    // isHidden tells whether the bar itself was hidden. isVisible would also be false while the
    // whole window is not shown.
    return !SelectCmpPanel->isHidden();
}

int TCirWinForm::ComponentsBarHeight() const {
    // A hidden bar has no useful height of its own, so the default is reported for it.
    return SelectCmpPanel->isHidden() ? kBarHeight
                                      : std::max(SelectCmpPanel->height(), kBarMinHeight);
}

void TCirWinForm::SetComponentsBarHeight(int height) {
    // The height is limited first, then the rest of the splitter goes to the drawing, at least 1
    // pixel. With sizes 100 and 400 and a limited height of 120 the result is 120 and 380.
    const int h = TCmpPicker::ClampBarHeight(height);
    QList<int> sizes = CirSelectCmpSplitter->sizes();
    if (sizes.size() != 2) return;
    const int total = sizes[0] + sizes[1];
    sizes[0] = h;
    sizes[1] = std::max(1, total - h);
    CirSelectCmpSplitter->setSizes(sizes);
}

void TCirWinForm::ShowComponentsBar(bool show) {
    SelectCmpPanel->setVisible(show);
    // Keeps the menu's check mark in step when the bar is shown or hidden from code.
    if (QAction* a = Action("ViewComponentsBarAction")) a->setChecked(show);
}

void TCirWinForm::InitSelectCmpList() {
    SelectCmpPanel->InitSelectCmpList();
}

CSheet* TCirWinForm::GetSheet() const {
    // Null without a document, which is why the commands below test the sheet before they do
    // anything.
    return m_doc ? m_doc->GetSheet(-1) : nullptr;
}

TPoint TCirWinForm::GetMousePos() const {
    // In the paint box's coordinates, and possibly outside the box. Key and menu commands use it
    // because they carry no position of their own.
    return ToPoint(PaintBox->mapFromGlobal(QCursor::pos()));
}

// ---- drawing

void TCirWinForm::WithCanvas(const std::function<void(kx9::CCanvas*)>& f) {
    // Calls can nest, for example when a sheet handler leads back into a command of this window.
    // The inner call then draws on the canvas already open instead of opening a second one on the
    // same image.
    if (m_canvas) {
        f(m_canvas);
        return;
    }
    {
        // The inner block ends the canvas before the update is asked for, and m_canvas is unset by
        // then, so it never points to a canvas that is gone.
        kx9::CCanvas canvas(PaintBox->ScreenImage());
        m_canvas = &canvas;
        f(&canvas);
        m_canvas = nullptr;
    }
    PaintBox->update();
}

void TCirWinForm::DrawCir() {
    CSheet* sheet = GetSheet();
    // A box not yet laid out can be 0 pixels wide or high, which would give a null image; at least
    // one pixel is kept.
    const int w = std::max(1, PaintBox->width()), h = std::max(1, PaintBox->height());
    if (m_bitmap.width() != w || m_bitmap.height() != h)
        m_bitmap = QImage(w, h, QImage::Format_RGB32);
    PaintBox->SetBackground(Preferences.CirBckColor);
    {
        // The sheet is drawn off screen, so a half finished picture is not shown. The canvas ends
        // with this block, before the bitmap is read.
        kx9::CCanvas canvas(m_bitmap);
        DrawCirPlot(&canvas, {0, 0, w, h});
    }
    QImage& screen = PaintBox->ScreenImage();
    {
        std::lock_guard guard(PaintBox->ImageLock());
        if (screen.size() == m_bitmap.size() && screen.format() == m_bitmap.format()) {
            // Copied row by row: a handler's canvas may be painting on the screen image.
            const auto bytes = std::size_t(m_bitmap.bytesPerLine());
            for (int y = 0; y < h; ++y)
                std::memcpy(screen.scanLine(y), m_bitmap.constScanLine(y), bytes);
        } else if (!m_canvas) {
            // The sizes differ and no handler is painting, so the image can be replaced as a
            // whole. With a canvas open it is left alone, since replacing it would take the image
            // away from under that canvas.
            screen = m_bitmap.copy();
        }
    }
    if (sheet) {
        // The cursor goes on the screen image alone, so m_bitmap holds the picture without it. An
        // open canvas is used again, for the reason given in WithCanvas.
        if (m_canvas) {
            sheet->Curs()->DrawCurs(m_canvas, sheet->VC(), true);
        } else {
            kx9::CCanvas canvas(screen);
            sheet->Curs()->DrawCurs(&canvas, sheet->VC(), true);
        }
    }
    PaintBox->update();
}

void TCirWinForm::DrawCirPlot(kx9::CCanvas* canvas, TRect rect) {
    // The background is filled before the sheet is asked for, so a window without a sheet still
    // shows a plain area.
    canvas->SetBrushColor(Preferences.CirBckColor);
    canvas->FillRect(rect);
    CSheet* sheet = GetSheet();
    if (!sheet) return;
    CVC* vc = sheet->VC();
    // The view must take on the rectangle before the grid and the sheet are drawn, because both
    // are placed by it.
    vc->UpdateVC(rect);
    // m_size is the number of pixels per grid unit; below kGridMinScale the grid is left out.
    if (Preferences.CirShowGrid && vc->m_size >= kGridMinScale)
        DrawGrid(canvas, rect.right - rect.left, rect.bottom - rect.top);
    sheet->DrawSheet(canvas, -1, true);
    if (sheet->Pcts()->m_linePointCount > 0) sheet->Pcts()->DrawLinePoints(canvas, vc, true);
}

void TCirWinForm::DrawGrid(kx9::CCanvas* canvas, int width, int height) {
    const CVC* vc = GetSheet()->VC();
    const int s = vc->m_size;
    // Finds the grid point next to the middle: the fraction of the centre, in pixels, is taken off
    // half the width. With width 800, 16 pixels per unit and centre 10.25 this gives 400 - 4 =
    // 396.
    const int x0 = width / 2 - kx9::BoundedPixel(std::fmod(vc->m_centerX, 1.0) * s);
    const int y0 = height / 2 - kx9::BoundedPixel(std::fmod(vc->m_centerY, 1.0) * s);
    // Enough steps to pass both edges, the 2 making up for the rounding down. For x0 = 396 and s =
    // 16 there are 24 + 2 = 26 steps, from -20 to 812, and the loops skip what lies outside 0 to
    // 799. The scale must be above 0 here, which the caller's test of kGridMinScale has to ensure.
    const int nx = x0 / s + 2, ny = y0 / s + 2;
    const TColor colour = Preferences.CirGridColor;
    for (int x = x0 - nx * s; x <= x0 + nx * s; x += s) {
        if (x < 0 || x >= width) continue;
        for (int y = y0 - ny * s; y <= y0 + ny * s; y += s)
            if (y >= 0 && y < height) canvas->SetPixel(x, y, colour);
    }
}

void TCirWinForm::SetCirScrollBars() {
    CSheet* sheet = GetSheet();
    if (!sheet || !HorScrollBar || !VertScrollBar) return;
    const CVC* vc = sheet->VC();
    const int s = vc->m_size;
    const int W = vc->m_screenRect.right - vc->m_screenRect.left;
    const int H = vc->m_screenRect.bottom - vc->m_screenRect.top;
    const TRect& e = sheet->Extent();
    // The screen position of the extent's top left corner; the thumb positions follow from how far
    // it lies from the view's far edge.
    const TPoint corner = vc->GridToScreen({e.left, e.top});
    const int EW = (e.right - e.left) * s, EH = (e.bottom - e.top) * s;
    auto place = [](QScrollBar* bar, int value) {
        // A bar whose thumb is being dragged keeps the user's position.
        if (bar->isSliderDown() || value < 0) return;
        const QSignalBlocker block(bar);
        bar->setValue(value);
    };
    // The range runs from the extent just beyond the right edge (0) to just beyond the left one
    // (the full range). With a view of 800 pixels, an extent of 1200 and the corner at 200, it is
    // (800 - 200) / (800 + 1200), or 0.3 of the range.
    place(HorScrollBar, kx9::MulDiv(W - corner.x, kScrollRange, W + EW));
    place(VertScrollBar, kx9::MulDiv(H - corner.y, kScrollRange, H + EH));
}

// Qt has already moved the slider position when this runs, but not yet the value, and it takes the
// position over as the value afterwards. Steps and pages therefore end by setting the position
// back to the bar's value. A dragged thumb returns earlier and keeps its place.
void TCirWinForm::ScrollBarAction(bool horizontal, int action) {
    CSheet* sheet = GetSheet();
    if (!sheet) return;
    CVC* vc = sheet->VC();
    QScrollBar* bar = horizontal ? HorScrollBar : VertScrollBar;
    double& centre = horizontal ? vc->m_centerX : vc->m_centerY;
    const int view = horizontal ? vc->m_screenRect.right - vc->m_screenRect.left
                                : vc->m_screenRect.bottom - vc->m_screenRect.top;
    const int s = vc->m_size;
    switch (action) {
    case QAbstractSlider::SliderSingleStepAdd:
        centre += 1;
        break;
    case QAbstractSlider::SliderSingleStepSub:
        centre -= 1;
        break;
    case QAbstractSlider::SliderPageStepAdd:
        // A page moves by a quarter of the view, turned into grid units: 800 pixels at 16 per unit
        // give 200 / 16 = 12.5.
        centre += double(view / 4) / s;
        break;
    case QAbstractSlider::SliderPageStepSub:
        centre -= double(view / 4) / s;
        break;
    case QAbstractSlider::SliderMove: {
        const TRect& e = sheet->Extent();
        const int extent = horizontal ? (e.right - e.left) * s : (e.bottom - e.top) * s;
        const int origin = horizontal ? e.left : e.top;
        // The reverse of SetCirScrollBars: the share of the range gives the pixels from the
        // extent's corner to the far edge, and half a view less gives those to the centre. With a
        // view of 800, an extent of 1200, 16 pixels per unit and a thumb at 0.3 this is 600 - 800
        // + 400 = 200 pixels, or 12.5 units from the origin.
        const double c = double(kx9::MulDiv(bar->sliderPosition(), extent + view, kScrollRange) -
                                view + view / 2) /
                             s +
                         origin;
        if (c == centre) return;
        centre = c;
        DrawCir();
        return;
    }
    default:
        return;
    }
    DrawCir();
    // The bar shows where the view now is, not where the step would have put the thumb.
    bar->setSliderPosition(bar->value());
}

// ---- sheet tabs

void TCirWinForm::SheetTabChange(int index) {
    // The index is -1 when the last tab has gone. During a rebuild the document's active sheet
    // must stay as it is.
    if (m_buildingTabs || !m_doc || !m_doc->m_sheets || index < 0) return;
    m_doc->m_sheets->SetActiveSheetIndex(index);
    DrawCir();
}

void TCirWinForm::SheetTabRightPress(QPoint at) {
    if (!m_active) BringToFront();
    // A tab bar selects with the left button only, so the tab under a right click is made current
    // here and the menu acts on the sheet that was clicked. Beside the tabs the index is -1; the
    // sheet then stays and the menu still opens.
    const int i = SheetTabControl->tabAt(at);
    if (i >= 0 && m_doc && i != m_doc->GetActiveSheetIndex()) {
        m_doc->m_sheets->SetActiveSheetIndex(i);
        // The document has switched already; the flag keeps the tab change from doing it a second
        // time.
        m_buildingTabs = true;
        SheetTabControl->setCurrentIndex(i);
        m_buildingTabs = false;
        DrawCir();
    }
    ShowPopup(SheetPopupMenu);
}

bool TCirWinForm::eventFilter(QObject* watched, QEvent* event) {
    // The window area gives the focus to the frame itself when the window becomes active
    // before it shows (an opened document, F2); its keys belong to the drawing. Handed on
    // once the focus change is through.
    if (watched == m_sub && event->type() == QEvent::FocusIn)
        QTimer::singleShot(0, PaintBox, [this] {
            // Asked again when the timer fires, because the focus may have moved on by then. With
            // PaintBox as the timer's context the call is dropped if the box is destroyed first.
            if (m_sub && m_sub->hasFocus() && PaintBox->isVisible())
                PaintBox->setFocus(Qt::OtherFocusReason);
        });
    if (watched == SheetTabControl && event->type() == QEvent::MouseButtonPress) {
        auto* e = static_cast<QMouseEvent*>(event);
        if (e->button() == Qt::RightButton) {
            SheetTabRightPress(e->position().toPoint());
            // The press ends here and the tab bar does not see it.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TCirWinForm::ShowPopup(QMenu* menu) {
    // The menu shows the actions' states, so they are brought up to date before it opens. A
    // popup_menu handler, when set, takes the place of the blocking exec.
    UpdateActions();
    if (popup_menu)
        popup_menu(menu, QCursor::pos());
    else
        menu->exec(QCursor::pos());
}

void TCirWinForm::BringToFront() {
    if (m_sub && m_sub->mdiArea())
        m_sub->mdiArea()->setActiveSubWindow(m_sub);
    else
        activateWindow();
}

// ---- activation

void TCirWinForm::FormActivate() {
    // Activation can be reported twice; the shell is told once. The shared shortcuts come back
    // from what FormDeactivate saved, and before the first deactivation there is nothing to
    // restore.
    if (m_active) return;
    m_active = true;
    if (GuiShell.activate_form) GuiShell.activate_form(true, m_doc, m_winSettings);
    for (int i = 0; i < 5; ++i)
        if (!m_savedShortCuts[i].isEmpty())
            if (QAction* a = Action(kSharedShortcuts[i])) a->setShortcut(m_savedShortCuts[i]);
}

void TCirWinForm::FormDeactivate() {
    m_active = false;
    if (GuiShell.activate_form) GuiShell.activate_form(false, m_doc, m_winSettings);
    // Ctrl+A, Ctrl+C, Ctrl+X, Ctrl+V and Delete act in whatever window is active. A second
    // deactivation keeps the saved keys rather than saving the cleared ones over them.
    for (int i = 0; i < 5; ++i) {
        QAction* a = Action(kSharedShortcuts[i]);
        if (!a || a->shortcut().isEmpty()) continue;
        m_savedShortCuts[i] = a->shortcut();
        a->setShortcut(QKeySequence());
    }
}

void TCirWinForm::changeEvent(QEvent* event) {
    // For a window of its own only. In a window area the frame's state signal does this, and both
    // together would report each change twice.
    if (event->type() == QEvent::ActivationChange && !m_sub) {
        if (isActiveWindow())
            FormActivate();
        else
            FormDeactivate();
    }
    QWidget::changeEvent(event);
}

void TCirWinForm::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    DrawCir();
}

// ---- closing

void TCirWinForm::closeEvent(QCloseEvent* event) {
    // A refused close keeps the window and its document. The placement is stored after the consent
    // and while the window still exists, since an accepted close deletes it.
    if (m_doc && !m_doc->GuiDocMainCloseQuery()) {
        event->ignore();
        return;
    }
    if (m_winSettings) m_winSettings->GetWinSettings(Form());
    event->accept();
}

// ---- commands

bool TCirWinForm::Running(int mask) const {
    return m_doc && m_doc->IsSimRunning(mask);
}

bool TCirWinForm::SetCirCursMode(bool doIt, int mode, bool* hasMode) {
    CSheet* sheet = GetSheet();
    if (!sheet) return false;
    // Tells whether the mode was on before this call, for the action's check mark. Without a sheet
    // it is left untouched.
    if (hasMode) *hasMode = sheet->Curs()->m_mode == mode;
    bool result = false;
    if (!doIt) {
        result = sheet->SetSheetCursMode(false, nullptr, GetMousePos(), mode);
        // While a simulation runs, the query reports the wire mode as not available.
        if (mode == CCurs::kWireMode && Running()) result = false;
        return result;
    }
    WithCanvas(
        [&](kx9::CCanvas* c) { result = sheet->SetSheetCursMode(true, c, GetMousePos(), mode); });
    return result;
}

bool TCirWinForm::Zoom(bool doIt, int dir) {
    CSheet* sheet = GetSheet();
    if (!sheet) return false;
    CVC* vc = sheet->VC();
    // Direction 1 is open while the scale is below its maximum, the other one down to a scale of
    // 2. The answer is the same for query and command, so an impossible zoom returns false without
    // a change.
    const bool possible = dir == 1 ? vc->m_size < CVC::kMaxSize : vc->m_size >= 2;
    if (!doIt || !possible) return possible;
    if (vc->Zoom(dir)) {
        sheet->CursToCenter();
        DrawCir();
    }
    return true;
}

void TCirWinForm::ZoomCenter() {
    CSheet* sheet = GetSheet();
    // The view is not recentred while the left button is down, which would shift the drawing under
    // a drag.
    if (!sheet || m_leftDown) return;
    sheet->CursToCenter();
    DrawCir();
}

bool TCirWinForm::ZoomFitScreen(bool doIt, int what) {
    CSheet* sheet = GetSheet();
    if (!sheet) return false;
    if (!doIt) return sheet->ZoomFitScreen(false, nullptr, what);
    bool done = false;
    WithCanvas([&](kx9::CCanvas* c) { done = sheet->ZoomFitScreen(true, c, what); });
    DrawCir();
    // The texts keep their size in pixels, so their extent is known only once drawn at the new
    // zoom: fit again until it stands.
    for (int pass = 0; done && what == 0 && pass < 4; ++pass) {
        // A reference, so view() reads the live values after each pass. Scale and centre are
        // compared exactly; four more passes at most end a fit that keeps moving.
        const CVC& vc = *sheet->VC();
        const auto view = [&vc] { return std::tuple(vc.m_size, vc.m_centerX, vc.m_centerY); };
        const auto before = view();
        WithCanvas([&](kx9::CCanvas* c) { sheet->ZoomFitScreen(true, c, what); });
        DrawCir();
        if (view() == before) break;
    }
    return done;
}

bool TCirWinForm::NextView(bool doIt) {
    CSheet* sheet = GetSheet();
    if (!sheet || Running()) return false;
    if (!doIt) return sheet->SheetNextView(false, nullptr);
    bool done = false;
    WithCanvas([&](kx9::CCanvas* c) { done = sheet->SheetNextView(true, c); });
    return done;
}

bool TCirWinForm::SelectNet(bool doIt) {
    CSheet* sheet = GetSheet();
    if (!sheet || sheet->Curs()->m_mode != CCurs::kSelectMode) return false;
    if (!sheet->Pcts()->SelectPctNetCheck()) return false;
    if (!doIt) return true;
    // The other sheets are not on screen, so their selections are cleared without a canvas.
    for (int i = 0; i < m_doc->GetSheetCount(); ++i)
        if (CSheet* other = m_doc->GetSheet(i); other && other != sheet)
            other->UnselectAll(nullptr);
    // The handles are drawn again by the repaint.
    sheet->Pcts()->ClearLinePoints();
    sheet->Pcts()->SelectPctNet();
    sheet->Pcts()->CreateLinePoints();
    DrawCir();
    return true;
}

bool TCirWinForm::EditCopy(bool doIt) {
    CSheet* sheet = GetSheet();
    if (!sheet || Running()) return false;
    return sheet->CopySelection(doIt);
}

bool TCirWinForm::EditCut(bool doIt) {
    CSheet* sheet = GetSheet();
    if (!sheet || Running()) return false;
    if (!doIt) return sheet->CopySelection(false);
    // Nothing is deleted unless the copy succeeded, otherwise the cut parts would be lost.
    if (!sheet->CopySelection(true)) return false;
    sheet->DeleteSelected();
    DrawCir();
    return true;
}

bool TCirWinForm::EditPaste(bool doIt) {
    CSheet* sheet = GetSheet();
    if (!sheet || Running()) return false;
    if (!doIt) return sheet->PasteSelection(false);
    const bool done = sheet->PasteSelection(true);
    DrawCir();
    m_doc->SetTranContMode(4);
    return done;
}

void TCirWinForm::CursStep(int dir) {
    // Directions are 0 right, 1 down, 2 left and 3 up, as FormKeyDown passes them. The step can
    // move the view, so the scroll bars are set again even when no full repaint is asked for.
    CSheet* sheet = GetSheet();
    if (!sheet) return;
    bool repaint = false;
    WithCanvas([&](kx9::CCanvas* c) {
        repaint = sheet->SheetCursStep(c, dir);
        sheet->DrawSheet(c, -2, true);
    });
    SetCirScrollBars();
    if (repaint) DrawCir();
}

void TCirWinForm::PlaceLibCmp() {
    SelectCmpPanel->PlaceLibCmp();
}

int TCirWinForm::FormHelp() {
    HelpFileCheck();
    int context = kHelpContext;
    if (CSheet* sheet = GetSheet()) {
        CCurs* curs = sheet->Curs();
        // A component held by the cursor decides the help topic, then a single selected one. In
        // other cases, or when the type is not found, the window's own topic stays.
        if (curs->m_elem) {
            if (const SElemType* t = ElemSet.GetElemType(curs->m_elemType)) context = t->help_id;
        } else if (sheet->Pcts()->GetSelectedCount() == 1) {
            const CPct* pct = sheet->Pcts()->GetAt(sheet->Pcts()->GetSelectedElemLabel());
            if (pct && pct->m_cmp && pct->m_cmp->type) context = pct->m_cmp->type->help_id;
        }
    }
    setProperty("helpContext", context);
    return context;
}

// ---- mouse, wheel and keys

void TCirWinForm::PassModifiers(Qt::KeyboardModifiers m, TPoint p) {
    CSheet* sheet = GetSheet();
    if (!sheet) return;
    // MouseWheel picks its action by these two flags, and the mouse handlers compare them with
    // their events. Without a sheet they stay as they were, so a later event still sees the
    // difference.
    m_ctrl = m.testFlag(Qt::ControlModifier);
    m_shift = m.testFlag(Qt::ShiftModifier);
    WithCanvas([&](kx9::CCanvas* c) { sheet->SetCtrlKey(c, p, m_ctrl, m_shift); });
}

void TCirWinForm::PaintBoxMouseDown(Qt::MouseButton button, TPoint p, Qt::KeyboardModifiers m) {
    // The press that follows a double click is used up here, before it can change focus, selection
    // or m_leftDown.
    if (m_dblClick) {
        m_dblClick = false;
        return;
    }
    if (!m_active) BringToFront();
    PaintBox->setFocus();
    CSheet* sheet = GetSheet();
    if (!sheet) return;
    // Ctrl or Shift may have changed while another window had the keyboard, so the mouse event's
    // own state corrects the remembered one.
    if (m.testFlag(Qt::ControlModifier) != m_ctrl || m.testFlag(Qt::ShiftModifier) != m_shift)
        PassModifiers(m, p);
    if (button == Qt::LeftButton) {
        // While this is set, zooming, centring, the right button's actions and keys other than
        // Escape are held back.
        m_leftDown = true;
        WithCanvas([&](kx9::CCanvas* c) { sheet->OnLButtonDown(c, p); });
        return;
    }
    if (button != Qt::RightButton) return;
    // An open menu receives the key releases, so Ctrl and Shift are taken as released before it
    // opens; the next mouse event sets them right again if they are still held.
    PassModifiers({}, p);
    if (m_leftDown) return;
    WithCanvas([&](kx9::CCanvas* c) { sheet->OnRButtonDown(c, p); });
    const CCurs* curs = sheet->Curs();
    // Read after OnRButtonDown, which may change the cursor's element and mode. A held component
    // gets its own menu, select mode the general one, and other modes get none.
    if (curs->m_elem)
        ShowPopup(CmpPopupMenu);
    else if (curs->m_mode == CCurs::kSelectMode)
        ShowPopup(CirPopupMenu);
    DrawCir();
}

void TCirWinForm::PaintBoxMouseMove(TPoint p, Qt::KeyboardModifiers m) {
    CSheet* sheet = GetSheet();
    if (!sheet) return;
    if (m.testFlag(Qt::ControlModifier) != m_ctrl || m.testFlag(Qt::ShiftModifier) != m_shift)
        PassModifiers(m, p);
    bool repaint = false;
    WithCanvas([&](kx9::CCanvas* c) { repaint = sheet->OnMouseMove(c, p); });
    if (repaint) DrawCir();
}

void TCirWinForm::PaintBoxMouseUp(Qt::MouseButton button, TPoint p, Qt::KeyboardModifiers m) {
    if (button != Qt::LeftButton) return;
    // Cleared before the sheet is looked for, so a missing sheet cannot leave the window in its
    // dragging state.
    m_leftDown = false;
    CSheet* sheet = GetSheet();
    if (!sheet) return;
    bool repaint = false;
    WithCanvas([&](kx9::CCanvas* c) {
        repaint = sheet->OnLButtonUp(c, p, m.testFlag(Qt::ControlModifier));
    });
    if (repaint) DrawCir();
}

void TCirWinForm::PaintBoxDblClick(TPoint p) {
    // Set even when there is no sheet, because the press that follows clears it in either case.
    m_dblClick = true;
    CSheet* sheet = GetSheet();
    if (!sheet) return;
    bool centre = false;
    WithCanvas([&](kx9::CCanvas* c) { centre = sheet->OnDblClick(c, p); });
    // The sheet answers true when the double click should centre the view; the point under the
    // pointer then becomes the new centre.
    if (!centre || m_leftDown) return;
    CVC* vc = sheet->VC();
    vc->ScreenToDoubleGrid(p, vc->m_centerX, vc->m_centerY);
    DrawCir();
}

bool TCirWinForm::PaintBoxWheel(int angle, TPoint p, Qt::KeyboardModifiers m) {
    if (p.x < 0 || p.y < 0 || p.x > PaintBox->width() || p.y > PaintBox->height()) return false;
    if (m.testFlag(Qt::ControlModifier) != m_ctrl || m.testFlag(Qt::ShiftModifier) != m_shift)
        PassModifiers(m, p);
    // One step a notch; the fine steps of a touchpad add up to notches.
    m_wheelAccum += angle;
    // A notch is 120. Four touchpad events of 30 make one step, a single event of 300 makes two
    // and leaves 60 for the next one. The remainder keeps its sign, so turning back first uses it
    // up.
    while (std::abs(m_wheelAccum) >= 120) {
        const int step = m_wheelAccum > 0 ? 120 : -120;
        m_wheelAccum -= step;
        MouseWheel(step, p);
    }
    return true;
}

bool TCirWinForm::MouseWheel(int delta, TPoint p) {
    if (p.x < 0 || p.y < 0 || p.x > PaintBox->width() || p.y > PaintBox->height()) return false;
    CSheet* sheet = GetSheet();
    if (!sheet) return true;
    // Both keys together are tested first, otherwise Ctrl alone would match. Action 1 zooms at the
    // pointer, 2 moves the view sideways and 3 up or down, both by 2 grid units; other numbers do
    // nothing.
    const int action = m_ctrl && m_shift ? Preferences.CirWheelCtrlShift
                       : m_ctrl          ? Preferences.CirWheelCtrl
                       : m_shift         ? Preferences.CirWheelShift
                                         : Preferences.CirWheel;
    const bool down = delta < 0;
    CVC* vc = sheet->VC();
    switch (action) {
    case 1:
        if (m_leftDown) return true;
        // The preference reverses the direction of the zoom. When the scale does not change there
        // is nothing to repaint.
        if (!vc->ZoomPoint(down != Preferences.CirWheelInvertZoom, p)) return true;
        break;
    case 2:
        vc->m_centerX += down ? -2 : 2;
        break;
    case 3:
        vc->m_centerY += down ? 2 : -2;
        break;
    default:
        return true;
    }
    DrawCir();
    return true;
}

bool TCirWinForm::FormKeyDown(int qtKey, Qt::KeyboardModifiers m) {
    CSheet* sheet = GetSheet();
    if (!sheet) return false;
    // The sheet learns of Ctrl and Shift before the key itself, so the key acts with the right
    // state.
    PassModifiers(m, GetMousePos());
    const unsigned short vk = VirtualKey(qtKey, m);
    bool repaint = false;
    if (m_leftDown) {
        // During a drag Escape alone reaches the sheet. The other keys count as handled, so they
        // do not travel on to the parent either.
        if (vk != VK_ESCAPE) return true;
        WithCanvas([&](kx9::CCanvas* c) { repaint = sheet->Key(c, vk); });
    } else if (vk == VK_SPACE) {
        SetCirCursMode(true, -1);
        return true;
    } else if (qtKey == Qt::Key_Left || qtKey == Qt::Key_Up || qtKey == Qt::Key_Right ||
               qtKey == Qt::Key_Down) {
        CursStep(qtKey == Qt::Key_Left    ? 2
                 : qtKey == Qt::Key_Up    ? 3
                 : qtKey == Qt::Key_Right ? 0
                                          : 1);
        return true;
    } else {
        // A key without a code is reported as not handled, and keyPressEvent gives it to the base
        // class.
        if (vk == 0) return false;
        WithCanvas([&](kx9::CCanvas* c) { repaint = sheet->Key(c, vk); });
    }
    if (repaint) DrawCir();
    return true;
}

void TCirWinForm::FormKeyUp(Qt::KeyboardModifiers m) {
    PassModifiers(m, GetMousePos());
}

void TCirWinForm::keyPressEvent(QKeyEvent* event) {
    if (!FormKeyDown(event->key(), event->modifiers())) QWidget::keyPressEvent(event);
}

void TCirWinForm::keyReleaseEvent(QKeyEvent* event) {
    // Qt gives the modifiers as they stand after the event, so releasing Ctrl arrives here with
    // Ctrl already off.
    FormKeyUp(event->modifiers());
    QWidget::keyReleaseEvent(event);
}
