/*
 * Shows a component's parameters as painted rows of name, unit and value, and lets one row at a
 * time be edited in place. InitParamList copies the rows, Repaint works out which of them fit, and
 * ShowParam lays a shared edit box or choice list over the row at Index. A change travels from
 * HideParam or a loss of focus through Accept and CheckParam to the OnParamChanged hook;
 * AcceptParam writes it to the value behind the row. Code that moves Index or StartIndex calls
 * HideParam first, while both still name the edited row, then Repaint and ShowParam.
 */
#include "gui/shell/ParamListFrame.h"

#include "document/Cmp.h"
#include "document/Doc.h"
#include "gui/common/Preferences.h"
#include "gui/document/GuiDoc.h"
#include "gui/editors/EditCodeForm.h"
#include "gui/editors/EditPWLForm.h"
#include "gui/editors/EditPWLStringsForm.h"
#include "gui/editors/EditRootsForm.h"
#include "gui/editors/EditStringsForm.h"
#include "gui/schematic/RenameForm.h"
#include "platform/gui/FileDialog.h"
#include "platform/gui/QtText.h"
#include "solver/PWL.h"
#include "values/ErrStr.h"
#include "values/Eval.h"
#include "values/Formula.h"
#include "values/NameValue.h"
#include "values/NumText.h"

#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QEvent>
#include <QFileDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QToolButton>
#include <algorithm>
#include <cstdlib>
#include <filesystem>

using kx9::QText;

namespace {

constexpr int kFrameRuns = 0xFFFF;

// The red part is in the lowest byte: 0xFF8040 gives red 0x40, green 0x80 and blue 0xFF.
QColor FromTColor(unsigned c) {
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

const QColor kGrey(0x80, 0x80, 0x80);

// The kinds are tested as ranges here and in much of the frame, so the order of the CParam
// constants matters: a kind put between two bounds joins that group everywhere.
bool IsChoice(int kind) {
    return kind >= CParam::kChoice && kind <= CParam::kHighLow;
}
bool IsFile(int kind) {
    return kind >= CParam::kSubcircuitFile && kind <= CParam::kCFile;
}
bool HasEditor(int kind) {
    return (kind >= CParam::kTextList && kind <= CParam::kTable2) ||
           (kind >= CParam::kPWL && kind <= CParam::kRoots);
}
// The kinds whose value is only changed through the editor button.
bool EditorOnly(int kind) {
    return kind == CParam::kTextList || kind == CParam::kTable || kind == CParam::kTable2 ||
           kind == CParam::kCode || kind == CParam::kRoots;
}

// The items of a choice row's list.
QStringList ChoiceItems(const CParam& row) {
    switch (row.kind) {
    case CParam::kChoice: {
        QStringList items;
        // A row without a choice or without texts gives an empty list rather than a failure.
        const SText* choice = row.Choice();
        for (int i = 0; choice && choice->texts && i < choice->Count(); ++i)
            items << QText(choice->texts[i]);
        return items;
    }
    case CParam::kOnOff:
        // The position in the list is the stored value: 0 for the first word, 1 for the second, as
        // ChoiceIndex reads it and AcceptParam writes it.
        return {"Off", "On"};
    case CParam::kYesNo:
        return {"No", "Yes"};
    default:
        return {"Low", "High"};
    }
}

// A row without a value gives -1, which a combo box takes as no current item. For the two-way
// kinds every value but 0 counts as 1, so a stored 5 shows "On".
int ChoiceIndex(const CParam& row) {
    if (!row.value) return -1;
    return row.kind == CParam::kChoice ? row.Choice()->index : (*row.Switch() != 0 ? 1 : 0);
}

// The row glyphs: 0 the choice rows' arrow, 2 the file rows' folder, 3 the editor rows' dots.
void DrawGlyph(QPainter& p, int image, int x, int y) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x40, 0x40, 0x40), 1));
    if (image == 0) {
        p.setBrush(QColor(0x40, 0x40, 0x40));
        p.drawPolygon(QPolygon{{x + 4, y + 6}, {x + 12, y + 6}, {x + 8, y + 11}});
    } else if (image == 2) {
        p.setBrush(QColor(0xF0, 0xC8, 0x50));
        QPainterPath folder;
        folder.moveTo(x + 1, y + 4);
        folder.lineTo(x + 6, y + 4);
        folder.lineTo(x + 7, y + 5);
        folder.lineTo(x + 14, y + 5);
        folder.lineTo(x + 14, y + 13);
        folder.lineTo(x + 1, y + 13);
        folder.closeSubpath();
        p.drawPath(folder);
    } else {
        p.setBrush(QColor(0x40, 0x40, 0x40));
        for (int k = 0; k < 3; ++k)
            p.drawEllipse(QPoint(x + 4 + 4 * k, y + 10), 1, 1);
    }
    p.restore();
}

// The paint box: its painting and mouse go to the frame.
class CParamPaintBox : public QWidget {
public:
    CParamPaintBox(TParamListFrame* frame, QWidget* parent) : QWidget(parent), frame_(frame) {
        setObjectName("ParamPaintBox");
        // Moves must arrive without a pressed button too, since the pointer changes its shape over
        // the splitter.
        setMouseTracking(true);
        setAutoFillBackground(false);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        frame_->ParamPaintBoxPaint(p);
    }
    void mousePressEvent(QMouseEvent* e) override { frame_->ParamPaintBoxMouseDown(e->pos()); }
    void mouseMoveEvent(QMouseEvent* e) override { frame_->ParamPaintBoxMouseMove(e->pos()); }
    void mouseReleaseEvent(QMouseEvent* e) override { frame_->ParamPaintBoxMouseUp(e->pos()); }
    void resizeEvent(QResizeEvent*) override {
        // The panel's resize: the editor follows the row's new width.
        frame_->Repaint();
        frame_->ShowParam(true);
    }

private:
    TParamListFrame* frame_;
};

// ---- the editors of the editor button, one per kind

bool EditTextList(SParamEdit& edit) {
    return EditStringsCommaList(edit.caption, edit.text);
}

bool EditPwlTable(SParamEdit& edit) {
    // Without a PWL behind the row there is nothing to edit, which counts as a cancelled dialog.
    CPWL* pwl = PWLOf(edit.row);
    return pwl && EditPWLTable(edit.caption, edit.text, *pwl, edit.doc, &edit.frame);
}

// A changed code is stored through the document at once, which keeps the code it replaced for
// the undo step that the host records next; an unchanged one counts as no edit.
bool EditCode(SParamEdit& edit) {
    AnsiString code = edit.text;
    if (!TEditCodeForm::Execute(&edit.frame, edit.caption, code)) return false;
    edit.stored = edit.doc && edit.doc->StoreEditedCode(edit.cmp, edit.row, code);
    return edit.stored;
}

bool EditRoots(SParamEdit& edit) {
    return TEditRootsForm::Execute(&edit.frame, edit.caption, edit.text);
}

// A data list or table; a two-dimensional one also shows the component's X and Y lists.
bool EditDataText(SParamEdit& edit) {
    // Both stay empty for a one-dimensional kind, without a component, or when the component lacks
    // the parameter.
    AnsiString xText, yText;
    if (edit.row.kind == CParam::kTable2 && edit.cmp) {
        if (const std::optional<CParam> x = edit.cmp->GetParameter("X")) xText = x->GetText();
        if (const std::optional<CParam> y = edit.cmp->GetParameter("Y")) yText = y->GetText();
    }
    return EditPWLDataText(edit.caption, edit.row.kind, edit.text, xText, yText);
}

} // namespace

// HasEditor decides which rows get the button, this function which dialog it opens. A new kind
// with an editor must be added to both: known to HasEditor alone, it would show a button that
// EditBtnClick answers by doing nothing.
ParamEditorFunc ParamEditorOfKind(int kind) {
    switch (kind) {
    case CParam::kTextList:
        return EditTextList;
    case CParam::kSourceList:
    case CParam::kLogicList:
    case CParam::kSwitchList:
    case CParam::kTable:
    case CParam::kTable2:
        return EditDataText;
    case CParam::kPWL:
        return EditPwlTable;
    case CParam::kCode:
        return EditCode;
    case CParam::kRoots:
        return EditRoots;
    default:
        return nullptr;
    }
}

TParamListFrame::TParamListFrame(QWidget* parent) : QWidget(parent) {
    setObjectName("ParamFrame");
    Panel = new QFrame(this);
    Panel->setObjectName("Panel");
    Panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Panel->setAutoFillBackground(true);
    QPalette white = Panel->palette();
    white.setColor(QPalette::Window, Qt::white);
    Panel->setPalette(white);
    ParamPaintBox = new CParamPaintBox(this, Panel);
    ParamScrollBar = new QScrollBar(Qt::Vertical, Panel);
    ParamScrollBar->setObjectName("ParamScrollBar");
    ParamScrollBar->setFixedWidth(16);
    ParamScrollBar->setFocusPolicy(Qt::NoFocus);
    ParamScrollBar->hide();
    auto* inner = new QHBoxLayout(Panel);
    inner->setContentsMargins(Panel->frameWidth(), Panel->frameWidth(), Panel->frameWidth(),
                              Panel->frameWidth());
    inner->setSpacing(0);
    inner->addWidget(ParamPaintBox, 1);
    inner->addWidget(ParamScrollBar);
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(Panel);

    const QColor current = FromTColor(kCurrentColor);
    ParamEdit = new QLineEdit(ParamPaintBox);
    ParamEdit->setObjectName("ParamEdit");
    ParamEdit->setFrame(false);
    ParamComboBox = new QComboBox(ParamPaintBox);
    ParamComboBox->setObjectName("ParamComboBox");
    ParamComboBox->setEditable(false);
    ParamComboBox->setMaxVisibleItems(12);
    // The filter on both editors brings their keys, focus changes and clicks to eventFilter before
    // the controls handle them.
    for (QWidget* w : {static_cast<QWidget*>(ParamEdit), static_cast<QWidget*>(ParamComboBox)}) {
        QPalette palette = w->palette();
        palette.setColor(QPalette::Base, current);
        palette.setColor(QPalette::Button, current);
        w->setPalette(palette);
        w->hide();
        w->installEventFilter(this);
    }
    OpenBtn = new QToolButton(ParamPaintBox);
    OpenBtn->setObjectName("OpenBtn");
    OpenBtn->setToolTip("Select file name");
    OpenBtn->setText("...");
    EditBtn = new QToolButton(ParamPaintBox);
    EditBtn->setObjectName("EditBtn");
    EditBtn->setToolTip("Edit in table");
    EditBtn->setText("...");
    for (QToolButton* b : {OpenBtn, EditBtn}) {
        // Without focus of their own, the buttons do not take it from the edit box on a press. The
        // pending text is therefore accepted by the pressed handlers, not by a focus change.
        b->setFocusPolicy(Qt::NoFocus);
        b->setAutoRaise(true);
        b->resize(20, 20);
        b->hide();
    }
    connect(OpenBtn, &QToolButton::pressed, this, &TParamListFrame::OpenBtnMouseDown);
    connect(EditBtn, &QToolButton::pressed, this, &TParamListFrame::EditBtnMouseDown);
    connect(OpenBtn, &QToolButton::clicked, this, &TParamListFrame::OpenBtnClick);
    connect(EditBtn, &QToolButton::clicked, this, &TParamListFrame::EditBtnClick);
    // activated comes only from the user's choice, so the refilling of the list in ShowParam does
    // not arrive here.
    connect(ParamComboBox, &QComboBox::activated, this, [this] { ParamComboBoxChange(); });
    connect(ParamScrollBar, &QScrollBar::valueChanged, this, [this](int value) {
        // Repaint sets the range and value of the bar itself; without this test it would be
        // entered again from its own change.
        if (filling_) return;
        HideParam();
        StartIndex = value;
        Repaint();
        // The editor keeps to its row even when that row is scrolled away: with Index 0,
        // StartIndex 3 and rows of 22 pixels it lies at -66, outside the paint box and so out of
        // sight.
        ShowParam(true);
    });
    // Comes last, as SetFont reaches the edit box and the list and, through Repaint, the paint box
    // and the scroll bar.
    SetFont(Preferences.CirElemFont);
}

TParamListFrame::~TParamListFrame() {
    // Nothing pending is accepted while the frame goes.
    OnParamChanged = nullptr;
    // The two controls are deleted by the base class, after this class's own members are gone, so
    // their last events must not come to eventFilter.
    for (QWidget* w : {static_cast<QWidget*>(ParamEdit), static_cast<QWidget*>(ParamComboBox)})
        w->removeEventFilter(this);
}

bool TParamListFrame::Running() const {
    return GuiDoc && GuiDoc->IsSimRunning(kFrameRuns);
}

bool TParamListFrame::HasAttachment() const {
    return Cmp && !Cmp->attachment.empty();
}

void TParamListFrame::InitParamList(CGuiDoc* doc, const CParam* params, CCmp* cmp) {
    GuiDoc = doc;
    Cmp = cmp;
    // Accepts a pending edit while the old rows are still in Params.
    HideParam();
    CmpName = cmp ? cmp->name : AnsiString();
    ParamCount = 0;
    StartIndex = 0;
    Index = -1;
    Params.clear();
    CodeEdited.clear();
    // The array ends with a row of kind kEnd, which is counted up to but not copied. A null or
    // empty array leaves no rows and Index at -1.
    if (params) {
        int count = 0;
        while (params[count].kind != CParam::kEnd)
            ++count;
        if (count > 0) {
            Params.assign(params, params + count);
            // One flag for each row, in step with Params: EditBtnClick sets it for a stored code
            // and CheckParam takes it back.
            CodeEdited.assign(std::size_t(count), 0);
            ParamCount = count;
            Index = 0;
        }
    }
    Repaint();
    ShowParam(false);
}

void TParamListFrame::ClearParamList() {
    DropParams();
}

void TParamListFrame::DropParams() {
    // Hidden without accepting (no rows, no acceptance): the values behind the rows may be
    // gone already.
    ParamCount = 0;
    // Hiding an edit box that has the focus sends it a focus-out event, for which eventFilter
    // would call Accept. The row count and the active editor are therefore cleared before the
    // controls are hidden.
    ActiveEditor = nullptr;
    for (QWidget* w : {static_cast<QWidget*>(ParamEdit), static_cast<QWidget*>(ParamComboBox),
                       static_cast<QWidget*>(OpenBtn), static_cast<QWidget*>(EditBtn)})
        w->hide();
    Params.clear();
    CodeEdited.clear();
    Cmp = nullptr;
    CmpName.clear();
    StartIndex = 0;
    Index = -1;
    Repaint();
}

void TParamListFrame::SetFont(const kx9::CFont& font) {
    const int s = font.size;
    // The row grows a little faster than the font: size 8 gives 8 + 0 + 11 = 19 pixels, size 10
    // gives 10 + 1 + 11 = 22, size 12 gives 12 + 2 + 11 = 25.
    RowHeight = s + (s - 8) / 2 + 11;
    font_ = QFont(QText(font.name));
    font_.setPointSize(std::max(1, s));
    font_.setBold(font.bold);
    font_.setItalic(font.italic);
    QWidget::setFont(font_);
    ParamComboBox->setFont(font_);
    ParamEdit->setFont(font_);
    ParamComboBox->setFixedHeight(std::max(1, RowHeight - 1));
    Repaint();
}

void TParamListFrame::UpdateParams() {
    Repaint();
}

// Opens the editor on the current row, or on the first when none is current. Without rows
// ShowParam returns at once.
void TParamListFrame::Edit() {
    if (Index < 0) Index = 0;
    ShowParam(true);
}

// An index past the end goes to the last row and a negative one is ignored. The old row's edit is
// accepted before Index changes.
void TParamListFrame::SetIndex(int i) {
    if (i < 0) return;
    HideParam();
    Index = std::max(0, std::min(i, ParamCount - 1));
    CheckVisible();
    Repaint();
    ShowParam(true);
}

// Scrolls by the least that brings the current row into view: a row below becomes the last visible
// one, a row above the first. With 5 visible rows from 0 on, Index 7 gives StartIndex 7 + 1 - 5 =
// 3, which shows rows 3 to 7.
void TParamListFrame::CheckVisible() {
    if (Index < 0) return;
    if (Index >= StartIndex && VisibleCount != 0 && Index < StartIndex + VisibleCount) return;
    if (VisibleCount != 0 && Index >= StartIndex + VisibleCount)
        StartIndex = Index + 1 - VisibleCount;
    else
        StartIndex = Index;
}

// Works out the visible range before it asks for painting. With a height of 110 and rows of 22
// pixels 5 rows fit; of 8 rows StartIndex can then be 3 at most, and the scroll bar runs from 0 to
// 3. After a resize this pulls StartIndex back so that no space is left below the last row while
// others are hidden above.
void TParamListFrame::Repaint() {
    const int h = ParamPaintBox->height();
    const int fit = RowHeight > 0 ? h / RowHeight : 0;
    VisibleCount = std::min(fit, ParamCount);
    if (StartIndex + VisibleCount > ParamCount) StartIndex = ParamCount - VisibleCount;
    if (StartIndex < 0) StartIndex = 0;
    filling_ = true;
    ParamScrollBar->setVisible(ParamCount > 0 && ParamCount > fit);
    if (ParamCount > VisibleCount) {
        ParamScrollBar->setRange(0, ParamCount - VisibleCount);
        ParamScrollBar->setPageStep(std::max(1, VisibleCount));
        ParamScrollBar->setValue(StartIndex);
    }
    filling_ = false;
    ParamPaintBox->update();
}

void TParamListFrame::ParamPaintBoxPaint(QPainter& p) {
    if (PaintLocked) return;
    const int w = ParamPaintBox->width();
    const int h = ParamPaintBox->height();
    p.setFont(font_);
    const QColor face = palette().color(QPalette::Button);
    p.fillRect(0, 0, w, h, Qt::white);
    // The y just below the last row's line. From there down the box takes the button colour, so
    // that the end of the list can be seen.
    const int below = (ParamCount - StartIndex) * RowHeight + 1;
    p.fillRect(0, below, w, h - below, face);
    if (ParamCount > 0) {
        p.setPen(kGrey);
        const int top = StartIndex * RowHeight;
        p.drawLine(0, top, w, top);
        const QColor current = FromTColor(kCurrentColor);
        const QFontMetrics metrics(font_);
        for (int i = StartIndex; i < ParamCount; ++i) {
            const int r = (i - StartIndex) * RowHeight;
            // A row cut off by the lower edge is still drawn, though VisibleCount leaves it out.
            if (r > h) break;
            const CParam& row = Params[std::size_t(i)];
            const QColor background = i == Index ? current : QColor(Qt::white);
            p.fillRect(QRect(QPoint(1, r + 1), QPoint(w - 2, r + RowHeight - 1)), background);
            p.setPen(Qt::black);
            const QRect line(0, r + 3, w, RowHeight - 3);
            p.drawText(line.adjusted(2, 0, 0, 0), Qt::AlignLeft | Qt::AlignTop,
                       QText(row.name ? row.name : ""));
            // The setting has three cases: 0 shows no units, 1 shows them in grey, and more than 1
            // in black.
            if (Preferences.CirElemUnits > 0 && row.unit && *row.unit) {
                const QString unit = QText(row.unit);
                p.setPen(Preferences.CirElemUnits == 1 ? kGrey : QColor(Qt::black));
                // The unit ends 6 pixels left of the splitter: with ParamWidth 100 and a text 20
                // pixels wide it starts at 74 and ends at 94.
                const int x = ParamWidth - 6 - metrics.horizontalAdvance(unit);
                p.drawText(QRect(x, r + 3, w, RowHeight - 3), Qt::AlignLeft | Qt::AlignTop, unit);
            }
            // Grey marks the values that cannot be typed over, the same cases in which ShowParam
            // makes the edit box read-only.
            const bool grey = EditorOnly(row.kind) || (IsFile(row.kind) && HasAttachment());
            p.setPen(grey ? kGrey : QColor(Qt::black));
            p.drawText(QRect(ParamWidth + 3, r + 3, w, RowHeight - 3), Qt::AlignLeft | Qt::AlignTop,
                       QText(row.GetText()));
            p.setPen(kGrey);
            p.drawLine(0, r + RowHeight, w, r + RowHeight);
            if ((row.kind >= CParam::kTextList && row.kind <= CParam::kCFile) ||
                (row.kind >= CParam::kChoice && row.kind <= CParam::kRoots)) {
                // The value is drawn without regard to the glyph, so the strip at the right is
                // filled again to cut off a long text under it.
                p.fillRect(QRect(QPoint(w - 20, r + 1), QPoint(w - 1, r + RowHeight - 2)),
                           background);
                // Centres a glyph of 16 pixels in the row: a row of 22 pixels starts it 3 pixels
                // down.
                const int g = r + (RowHeight - 16) / 2;
                if (HasEditor(row.kind))
                    DrawGlyph(p, 3, w - 19, g);
                else if (IsFile(row.kind))
                    DrawGlyph(p, 2, w - 19, g);
                else
                    DrawGlyph(p, 0, w - 16, g);
            }
        }
        p.setPen(kGrey);
        p.drawLine(ParamWidth, 0, ParamWidth, (ParamCount - StartIndex) * RowHeight);
    }
    if (DragMode == 7 && splitterX_ >= 0) {
        // The band under the dragged splitter, inverted.
        p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        // The band reaches 3 pixels to each side of the splitter, as wide as the zone in which a
        // press grabs it.
        p.fillRect(splitterX_ - 3, 0, 7, h, Qt::white);
    }
}

// Places the editor that fits the current row's kind and fills it from the row's value, which
// drops a text not yet accepted. Callers that want to keep such a text call HideParam first;
// Escape uses the plain call to give it up.
void TParamListFrame::ShowParam(bool focus) {
    if (!GuiDoc || ParamCount <= 0 || Index < 0 || Index >= ParamCount) return;
    // The edit box serves all the rows, so the grey, read-only state that an earlier row may have
    // left is undone first.
    ParamEdit->setReadOnly(false);
    QPalette palette = ParamEdit->palette();
    palette.setColor(QPalette::Text, Qt::black);
    ParamEdit->setPalette(palette);
    const int w = ParamPaintBox->width();
    const int r = (Index - StartIndex) * RowHeight;
    CParam& row = Params[std::size_t(Index)];
    const int kind = row.kind;
    QWidget* placed = nullptr;
    // right is the x at which the edit box must end. With ParamWidth 100, a paint box 200 wide and
    // a button of 20, it is 178: the box starts at 104 and is 178 - 100 - 4 = 74 wide.
    auto placeEdit = [&](int right) {
        ParamEdit->setGeometry(ParamWidth + 4, r + 4, std::max(1, right - ParamWidth - 4),
                               std::max(1, RowHeight - 4));
        ParamEdit->setText(QText(row.GetText()));
        ParamEdit->setCursorPosition(0);
        // The text is new to the user: the first click on it selects all of it, unless a key was
        // pressed before. eventFilter handles both.
        freshValue_ = true;
        placed = ParamEdit;
    };
    auto greyReadOnly = [&] {
        ParamEdit->deselect();
        ParamEdit->setReadOnly(true);
        QPalette grey = ParamEdit->palette();
        grey.setColor(QPalette::Text, kGrey);
        ParamEdit->setPalette(grey);
    };
    if (kind == CParam::kText || kind == CParam::kExpression || kind == CParam::kFormula) {
        placeEdit(w);
        ParamEdit->selectAll();
    } else if (HasEditor(kind) || IsFile(kind)) {
        QToolButton* button = IsFile(kind) ? OpenBtn : EditBtn;
        button->setGeometry(w - button->width(), r + 2, button->width(), RowHeight - 2);
        button->show();
        placeEdit(w - button->width() - 2);
        if (EditorOnly(kind)) greyReadOnly();
        if (IsFile(kind)) {
            const bool attached = HasAttachment();
            if (attached) greyReadOnly();
            // A component with an attachment takes no file name, so the button is disabled along
            // with the typing.
            OpenBtn->setEnabled(!attached);
        }
    } else if (IsChoice(kind)) {
        ParamComboBox->blockSignals(true);
        ParamComboBox->clear();
        ParamComboBox->addItems(ChoiceItems(row));
        ParamComboBox->setCurrentIndex(ChoiceIndex(row));
        ParamComboBox->blockSignals(false);
        ParamComboBox->setGeometry(ParamWidth + 2, r + 1, std::max(1, w - ParamWidth),
                                   ParamComboBox->height());
        placed = ParamComboBox;
    }
    // Set before the test for a running simulation, so during a run it can name an editor that is
    // not shown; Accept does its own test for that.
    ActiveEditor = placed;
    if (!placed || Running()) return;
    placed->show();
    placed->raise();
    if (focus && placed->isEnabled()) placed->setFocus(Qt::OtherFocusReason);
}

// Closes the editor and accepts what it holds. Moving the focus away may already accept it through
// the focus-out event; the call of Accept below then finds the control equal to the row and does
// nothing more.
void TParamListFrame::HideParam() {
    // The rows keep the focus while the editor goes, which the window would pass on to its
    // next control (the Components window's list, which then took the focus back after Enter).
    if (ParamEdit->hasFocus() || ParamComboBox->hasFocus())
        ParamPaintBox->setFocus(Qt::OtherFocusReason);
    ParamEdit->hide();
    Accept();
    ParamComboBox->hide();
    OpenBtn->hide();
    EditBtn->hide();
    ActiveEditor = nullptr;
}

// Passes a changed value to the hook, once for each change. It does nothing without an active
// editor or during a run, and CheckParam stops it when the control still equals the row.
void TParamListFrame::Accept() {
    if (ParamCount <= 0 || !ActiveEditor || Index < 0 || Index >= ParamCount) return;
    if (GuiDoc && Running()) return;
    // The dialog of a refused expression is open: the acceptance under way answers for it.
    if (AcceptGuard || accepting_) return;
    // A request to skip holds for one acceptance only and is used up here.
    if (std::exchange(SkipAccept, false)) return;
    CParam* row = &Params[std::size_t(Index)];
    QWidget* control = ActiveEditor;
    if (!CheckParam(row, control)) return;
    // The hook may move the focus and so bring Accept back through eventFilter; the flag turns
    // that inner call away.
    accepting_ = true;
    // The hook may also refill or drop the rows, so row is compared with the current one before it
    // is read again.
    if (OnParamChanged) OnParamChanged(row, control);
    accepting_ = false;
    // The control shows what the row holds now, so that the same text is not taken twice.
    if (Index < 0 || Index >= ParamCount || row != &Params[std::size_t(Index)] || !row->value)
        return;
    if (control == ParamEdit)
        ParamEdit->setText(QText(row->GetText()));
    else if (control == ParamComboBox)
        ParamComboBox->setCurrentIndex(ChoiceIndex(*row));
}

// Spaces around a typed text are trimmed, so they are not stored. A control that is not an edit
// box gives an empty text.
AnsiString TParamListFrame::ControlText(QWidget* control) const {
    if (auto* edit = qobject_cast<QLineEdit*>(control))
        return kx9::Trim(kx9::StdText(edit->text()));
    return {};
}

// Tells whether the control differs from the row, without writing to the row's value. row must
// point into Params, since the code rows work out their index from its address.
bool TParamListFrame::CheckParam(CParam* row, QWidget* control) {
    if (!row || !control || !row->value) return false;
    const int kind = row->kind;
    const AnsiString t = ControlText(control);
    if ((kind >= CParam::kText && kind <= CParam::kCFile) || kind == CParam::kRoots)
        return t != *row->Text();
    if (kind == CParam::kFormula) {
        const CFormula* f = row->Formula();
        // An invalid formula is shown as "#VAL", so only a text other than that counts as an edit.
        if (f->invalid) return t != "#VAL";
        // Where the formula may be empty, clearing the box is a change only if the formula still
        // holds something.
        if (f->empty && t.empty()) return !f->IsEmpty();
        return t != f->OutValue();
    }
    if (IsChoice(kind)) {
        const auto* list = qobject_cast<QComboBox*>(control);
        return list && list->currentIndex() != ChoiceIndex(*row);
    }
    if (kind == CParam::kPWL) return t != PWLOf(*row)->m_text;
    if (kind == CParam::kCode) {
        const std::size_t i = std::size_t(row - Params.data());
        if (i >= CodeEdited.size()) return false;
        // The code is already stored by the time this is asked, so comparing texts would tell
        // nothing. The flag answers instead, and reading it clears it, so one edit is reported
        // once.
        return std::exchange(CodeEdited[i], 0) != 0;
    }
    return false;
}

// Writes the control's content to the value behind row. Accept does not call this directly but
// leaves the writing to the OnParamChanged hook. There is no branch for a code row, whose text
// EditCode has stored through the document.
void TParamListFrame::AcceptParam(CParam* row, QWidget* control, CGuiDoc* doc) {
    if (AcceptGuard) return;
    if (!doc || !control || ParamCount <= 0 || !row || !row->value) return;
    const int kind = row->kind;
    if (kind < CParam::kText || kind > CParam::kRoots) return;
    const AnsiString t = ControlText(control);
    if ((kind >= CParam::kText && kind <= CParam::kCFile) || kind == CParam::kRoots) {
        *row->Text() = t;
    } else if (kind == CParam::kPWL) {
        PWLOf(*row)->m_text = t;
    } else if (IsChoice(kind)) {
        const auto* list = qobject_cast<QComboBox*>(control);
        // A list with no current item has nothing to write, and the stored choice stays.
        if (!list || list->currentIndex() < 0) return;
        if (kind == CParam::kChoice)
            row->Choice()->index = list->currentIndex();
        else
            *row->Switch() = list->currentIndex();
    } else if (kind == CParam::kFormula) {
        AcceptFormula(row, t);
    }
}

// Evaluates t and stores the number. A text that fails is offered again in a dialog until it
// evaluates or the user cancels. The value is written only on success, so a cancel has just the
// kept text and the invalid mark to put back.
void TParamListFrame::AcceptFormula(CParam* row, AnsiString t) {
    CFormula* f = row->Formula();
    const AnsiString keptText = f->text;
    const bool keptInvalid = f->invalid;
    // An empty text clears the formula's text and invalid mark. The value goes too only where
    // f->empty is set; otherwise it stays, and Accept shows it again.
    if (t.empty()) {
        f->text.clear();
        f->invalid = false;
        if (f->empty) f->SetEmpty();
        return;
    }
    CDoc* doc = GuiDoc && GuiDoc->m_doc ? GuiDoc->m_doc.get() : nullptr;
    for (;;) {
        f->text.clear();
        double out = 0.0;
        if (formula(t, out, doc)) {
            double value = 0.0;
            // The result is written as text and read back, so the stored value is the number as
            // that text gives it, not the raw result of the evaluation.
            if (indig(sprintf3(out, 12), value)) {
                f->value = value;
                f->invalid = false;
                return;
            }
        }
        // Evaluated once: only the number stays. A text that does not give one is asked again.
        AcceptGuard = true;
        // The dialog starts with the refused text, so that it can be corrected rather than typed
        // again.
        AnsiString retry = t;
        const bool ok =
            ExecuteRename("Parameter", m_global_errstr, "Enter new expression :", retry);
        AcceptGuard = false;
        if (!ok) {
            f->text = keptText;
            f->invalid = keptInvalid;
            return;
        }
        t = retry;
    }
}

// The start of a run closes the editor. Accept refuses while the document counts as running, so a
// pending text is taken only if this is called before that. The end of a run repaints the rows,
// and the editor returns with the next ShowParam.
void TParamListFrame::SetRunningParams(bool running) {
    if (running)
        HideParam();
    else
        Repaint();
}

// The order matters: HideParam accepts the edit for the old Index, CheckVisible scrolls to the new
// one, and ShowParam places the editor by the StartIndex that results. Unlike SetIndex it does not
// limit index, so callers keep it within the rows.
void TParamListFrame::MoveTo(int index) {
    HideParam();
    Index = index;
    CheckVisible();
    Repaint();
    ShowParam(true);
}

// Returns true for the keys it uses, which the editor then does not get. That holds at the first
// and last row as well, where the arrows move nothing; a choice list would otherwise step through
// its items.
bool TParamListFrame::ParamEditKeyDown(int key) {
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Accepts the text and opens the same row again with the value as stored.
        HideParam();
        ShowParam(true);
        if (OnParamEnter) OnParamEnter();
        return true;
    case Qt::Key_Escape:
        // Fills the editor from the row again without accepting, so the typed text is lost.
        ShowParam(true);
        if (OnParamEnter) OnParamEnter();
        return true;
    case Qt::Key_Up:
        if (Index >= 1) MoveTo(Index - 1);
        return true;
    case Qt::Key_Down:
        if (Index < ParamCount - 1) MoveTo(Index + 1);
        return true;
    case Qt::Key_PageUp:
        // A page is one row less than what is visible, so that one row stays as a link: with 5
        // visible rows, Page Up from row 9 goes to row 5 and Page Down from row 0 to row 4.
        if (Index >= 1) MoveTo(std::max(Index - (VisibleCount - 1), 0));
        return true;
    case Qt::Key_PageDown:
        if (Index < ParamCount - 1) MoveTo(std::min(Index + VisibleCount - 1, ParamCount - 1));
        return true;
    default:
        return false;
    }
}

bool TParamListFrame::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ParamEdit || watched == ParamComboBox) {
        if (event->type() == QEvent::KeyPress) {
            freshValue_ = false;
            if (ParamEditKeyDown(static_cast<QKeyEvent*>(event)->key())) return true;
        } else if (event->type() == QEvent::ShortcutOverride) {
            // The row keys are the list's own, not a window's shortcuts.
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape) {
                // Qt then sends the key to the editor as an ordinary key press instead of
                // triggering a shortcut, and ParamEditKeyDown gets it.
                event->accept();
                return true;
            }
        } else if (event->type() == QEvent::FocusOut) {
            // The exit of the edit box or the list; a list's own pop-up takes the focus too.
            const auto reason = static_cast<QFocusEvent*>(event)->reason();
            if (ParamCount > 0 && reason != Qt::PopupFocusReason) Accept();
            if (reason != Qt::PopupFocusReason) freshValue_ = true;
        } else if (watched == ParamEdit && event->type() == QEvent::MouseButtonRelease &&
                   std::exchange(freshValue_, false)) {
            // The click placed the caret, which the release of a press on the selected text
            // does too; a drag over the text keeps what it selected. The window may take the
            // focus only after the click, so the release decides.
            static_cast<QObject*>(ParamEdit)->event(event);
            if (!ParamEdit->isReadOnly() && !ParamEdit->hasSelectedText()) ParamEdit->selectAll();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// A choice is accepted as soon as it is made, by closing the list, and the row is opened again
// with what it holds then.
void TParamListFrame::ParamComboBoxChange() {
    HideParam();
    ShowParam(true);
}

void TParamListFrame::ParamPaintBoxMouseDown(QPoint at) {
    // More than 3 pixels from the splitter the press picks a row; closer it starts a drag.
    if (std::abs(at.x() - ParamWidth) > 3) {
        if (RowHeight <= 0 || at.y() < 0) return;
        // With StartIndex 3 and rows of 22 pixels, a press at y 50 gives 3 + 2 = row 5. A press
        // below the last row changes nothing.
        const int row = StartIndex + at.y() / RowHeight;
        if (row >= ParamCount) return;
        MoveTo(row);
        return;
    }
    DragMode = 7;
    ParamWidth = at.x();
    splitterX_ = ParamWidth;
    ParamPaintBox->update();
}

void TParamListFrame::ParamPaintBoxMouseMove(QPoint at) {
    if (DragMode == 7) {
        // The name column keeps at least 20 pixels, so that the splitter cannot be dragged out at
        // the left.
        ParamWidth = std::max(at.x(), 20);
        splitterX_ = ParamWidth;
        ParamPaintBox->update();
        return;
    }
    const Qt::CursorShape shape =
        std::abs(at.x() - ParamWidth) <= 3 ? Qt::SplitHCursor : Qt::ArrowCursor;
    ParamPaintBox->setCursor(shape);
}

void TParamListFrame::ParamPaintBoxMouseUp(QPoint) {
    if (DragMode != 7) return;
    DragMode = 0;
    splitterX_ = -1;
    Repaint();
    // The editor stays where it was during the drag; this moves it to the new width.
    ShowParam(true);
}

// ---- the file and editor buttons

AnsiString TParamListFrame::EditorCaption(const CParam& row) const {
    return CmpName + "." + (row.name ? row.name : "");
}

// Sends a text from a dialog the way of a typed one: it goes into the edit box, and HideParam
// compares and accepts it. setText also works on a read-only box, which the rows changed only by
// their editor rely on. ParamEdit must be the active editor, so the button handlers call ShowParam
// beforehand.
void TParamListFrame::AcceptNewText(const AnsiString& text) {
    ParamEdit->setText(QText(text));
    HideParam();
    ShowParam(true);
}

void TParamListFrame::OpenBtnMouseDown() {
    if (!GuiDoc || Running()) return;
    ParamEdit->hide();
    Accept();
}

void TParamListFrame::EditBtnMouseDown() {
    OpenBtnMouseDown();
}

void TParamListFrame::OpenBtnClick() {
    if (!GuiDoc || ParamCount <= 0 || Index < 0 || Running()) return;
    // Accepts what is pending and opens the row again, so that the dialog starts from the stored
    // name and the edit box is ready for AcceptNewText.
    HideParam();
    ShowParam(true);
    const CParam& row = Params[std::size_t(Index)];
    if (!IsFile(row.kind) || HasAttachment()) return;
    struct SFilter {
        const char* filter;
        const char* ext;
    };
    static const SFilter filters[] = {
        {"kx9 schematic (*.kx9)|*.kx9|All files (*.*)|*.*", "kx9"},
        {"All text files (*.csv,*.txt)|*.csv;*.txt|Comma Separated Values (*.csv)|*.csv|"
         "Text (*.txt)|*.txt|All files (*.*)|*.*",
         "csv"},
        {"DLL (*.dll)|*.dll|All files (*.*)|*.*", "dll"},
        {"C-code (*.c)|*.c|Text (*.txt)|*.txt|All files (*.*)|*.*", "c"},
    };
    // The entries stand in the order of the file kinds: kSubcircuitFile takes entry 0 and the next
    // kind entry 1. A kind added or moved there needs the same here.
    const SFilter& f = filters[row.kind - CParam::kSubcircuitFile];
    QFileDialog dialog(this, QText(EditorCaption(row)));
    dialog.setObjectName("OpenFileDialog");
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setNameFilters(kx9::NameFilters(f.filter));
    dialog.setDefaultSuffix(f.ext);
    dialog.selectFile(ParamEdit->text());
    // A set RunFileDialog hook takes the place of the real dialog. An empty answer from either
    // leaves the row as it was.
    const AnsiString chosen =
        RunFileDialog ? RunFileDialog(dialog) : kx9::StdText(kx9::ExecFileDialog(dialog));
    if (chosen.empty()) return;
    namespace fs = std::filesystem;
    const fs::path path(chosen);
    const AnsiString docFile = GuiDoc->m_doc ? GuiDoc->m_doc->file_name : AnsiString();
    const AnsiString docFolder =
        docFile.empty() ? AnsiString() : fs::path(docFile).parent_path().string();
    const AnsiString fileFolder = path.parent_path().string();
    // A file beside the document is stored without its folder. With the document in /work,
    // /work/amp.kx9 becomes "amp" for a subcircuit and /work/data.csv becomes "data.csv", while
    // /lib/amp.kx9 keeps its full path. A document without a file name has no folder to compare,
    // so the full path stays.
    const bool same =
        !docFolder.empty() && QText(docFolder).compare(QText(fileFolder), Qt::CaseInsensitive) == 0;
    AnsiString text = chosen;
    if (same)
        text =
            row.kind == CParam::kSubcircuitFile ? path.stem().string() : path.filename().string();
    AcceptNewText(text);
}

void TParamListFrame::EditBtnClick() {
    if (!GuiDoc || ParamCount <= 0 || Index < 0 || Running()) return;
    HideParam();
    ShowParam(true);
    const std::size_t index = std::size_t(Index);
    CParam& row = Params[index];
    const ParamEditorFunc editor = ParamEditorOfKind(row.kind);
    if (!editor) return;
    SParamEdit edit{*this, row, Cmp, GuiDoc, EditorCaption(row), kx9::StdText(ParamEdit->text())};
    // The code comes from the row itself, as the edit box holds a single line and cannot carry the
    // line breaks.
    if (row.kind == CParam::kCode && row.Text()) edit.text = *row.Text();
    if (!editor(edit)) return;
    if (edit.stored) {
        // The code is in the document already, but the hook has not heard of it. The flag makes
        // CheckParam report a change when HideParam accepts, and so OnParamChanged is called for
        // this row.
        if (index < CodeEdited.size()) CodeEdited[index] = 1;
        HideParam();
        ShowParam(true);
        return;
    }
    AcceptNewText(edit.text);
}
