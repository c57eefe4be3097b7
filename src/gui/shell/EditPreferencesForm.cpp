// The preferences dialog: its pages and controls, the filling from the preferences, Apply
// with its range check, broadcast and save, the font and colour editing, and the reset and
// colour-scheme buttons.

#include "gui/shell/EditPreferencesForm.h"

#include "gui/common/GuiFuncs.h"
#include "gui/common/Preferences.h"
#include "gui/document/GuiWindows.h"
#include "gui/shell/MainForm.h"
#include "gui/shell/PageTree.h"
#include "gui/shell/Prefs.h"
#include "platform/gui/Canvas.h"
#include "platform/gui/Color.h"
#include "platform/gui/Layout.h"
#include "platform/gui/QtText.h"
#include "values/NumText.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

// Shows the global Preferences on a stack of pages and writes them back. UpdateAllPref fills all
// pages together, and Apply checks the typed entries of all pages before it stores any, then lets
// the main window adopt the result and save it. Until then edits live in the controls, in
// DialogFont for three fonts and in LibPaths for the library list. m_updating marks a fill, whose
// signals must not count as edits. The colour lists are read back by row number, so Apply and
// UpdateAllPref must keep the same order. The reset and scheme buttons change Preferences at once,
// without Apply.
TEditPreferencesForm* EditPreferencesForm = nullptr;

namespace {

constexpr int kColorRole = Qt::UserRole;

// Draws a colour list's items as the program's other colour lists do: the swatch, then the
// name.
class CColorItemDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        // The item is drawn into an image of its own because outcolor works on a CCanvas and not
        // on a QPainter. An item with an empty rectangle gives a null image, and there is nothing
        // to draw.
        QImage image(option.rect.size(), QImage::Format_RGB32);
        if (image.isNull()) return;
        const bool selected = option.state & QStyle::State_Selected;
        const QPalette& pal = option.palette;
        {
            // The canvas lives in its own block, so it has been destroyed before the finished
            // image is copied to the painter.
            kx9::CCanvas canvas(image);
            canvas.SetBrushColor(kx9::FromQColor(pal.color(QPalette::Base)));
            const TColor text =
                kx9::FromQColor(pal.color(selected ? QPalette::HighlightedText : QPalette::Text));
            const QFont& f = option.font;
            canvas.SetFont(kx9::CFont{kx9::StdText(f.family()), f.pointSize(), text, false, false},
                           QFontMetrics(f).height());
            // The rectangle starts at 0, 0 because the image covers just this item; drawImage
            // below puts it at the item's place in the list. The colour comes from the item's
            // kColorRole data, the same value that Apply reads.
            outcolor(&canvas, TRect{0, 0, image.width(), image.height()},
                     kx9::StdText(index.data(Qt::DisplayRole).toString()),
                     TColor(index.data(kColorRole).toUInt()), selected,
                     kx9::FromQColor(pal.color(QPalette::Highlight)));
        }
        painter->drawImage(option.rect.topLeft(), image);
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize s = QStyledItemDelegate::sizeHint(option, index);
        // A row is at least the font's height plus 4 pixels: a font 16 pixels high gives 20,
        // unless the style already asks for more. The width grows by 34 because the standard hint
        // counts the text without the swatch.
        s.setHeight(std::max(s.height(), QFontMetrics(option.font).height() + 4));
        s.setWidth(s.width() + 34);
        return s;
    }
};

QComboBox* MakeList(QWidget* parent, const char* name, const QStringList& items, bool editable) {
    auto* box = new QComboBox(parent);
    box->setObjectName(name);
    box->addItems(items);
    box->setEditable(editable);
    return box;
}

QStringList Numbers(std::initializer_list<int> values) {
    QStringList list;
    for (const int v : values)
        list << QString::number(v);
    return list;
}

QCheckBox* MakeCheck(QWidget* parent, const char* name, const char* text) {
    auto* box = new QCheckBox(text, parent);
    box->setObjectName(name);
    return box;
}

QToolButton* MakeLink(QWidget* parent, const char* name, const char* text) {
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setText(text);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

QListWidget* MakeColorList(QWidget* parent, const char* name) {
    auto* list = new QListWidget(parent);
    list->setObjectName(name);
    // A view does not take ownership of its delegate, so the list is also made its parent and
    // deletes it.
    list->setItemDelegate(new CColorItemDelegate(list));
    list->setToolTip("Double click to change the color");
    return list;
}

// A colour list refilled with its names and colours, the current item kept.
void FillColors(QListWidget* list, const std::vector<std::pair<const char*, TColor>>& items) {
    // clear() drops the current item, so the row number is saved first. It is restored when the
    // new list still has such a row; a list with nothing selected stays that way.
    const int row = list->currentRow();
    list->clear();
    for (const auto& [name, colour] : items) {
        auto* item = new QListWidgetItem(name, list);
        // The colour is kept in the item as a plain unsigned number, which ColorAt and the
        // delegate turn back into a TColor.
        item->setData(kColorRole, uint(colour));
    }
    if (row >= 0 && row < list->count()) list->setCurrentRow(row);
}

TColor ColorAt(const QListWidget* list, int row) {
    const QListWidgetItem* item = list->item(row);
    // A row that does not exist gives 0, which cannot be told from a stored colour of 0. Callers
    // compare the row with the list's count first.
    return item ? TColor(item->data(kColorRole).toUInt()) : 0;
}

// The page's own layout under its caption.
QVBoxLayout* PageLayout(QWidget* page) {
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(8, 8, 8, 8);
    return layout;
}

QWidget* Labelled(QWidget* parent, const char* text, QWidget* control) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    // A null or empty text gives a row without a label.
    if (text && *text) layout->addWidget(new QLabel(text, row));
    layout->addWidget(control);
    layout->addStretch();
    return row;
}

void SetIndex(QComboBox* box, int index) {
    // A value outside the list clears the selection instead of leaving the previous item, which
    // would look like the stored value. In a list of eight widths, index 8 shows nothing.
    box->setCurrentIndex(index >= 0 && index < box->count() ? index : -1);
}

void SetNumber(QComboBox* box, int value) {
    // The edit text is set, not the index, so a value that is missing from the drop-down, such as
    // a font size of 13, can be shown. Qt ignores setEditText on a box that is not editable, so
    // this is for the editable lists.
    box->setEditText(QString::number(value));
}

int WholeNumber(const QComboBox* box, int def) {
    // Text that does not read as a whole number gives def. No range is tested here; that is the
    // work of CheckEntries.
    return kx9::ReadWholeNumber(kx9::StdText(box->currentText())).value_or(def);
}

QFont ToDialogFont(const kx9::CFont& f) {
    QFont font(kx9::QText(f.name));
    // QFont takes point sizes above 0, so a stored size of 0 or less opens the font dialog at 8.
    font.setPointSize(f.size > 0 ? f.size : 8);
    font.setBold(f.bold);
    font.setItalic(f.italic);
    return font;
}

kx9::CFont FromDialogFont(const QFont& f, TColor colour) {
    // QFont has no colour, so the caller passes in the one to keep; the font dialog would
    // otherwise lose it.
    return kx9::CFont{kx9::StdText(f.family()), f.pointSize(), colour, f.bold(), f.italic()};
}

// The font dialog with an Apply button beside OK and Cancel.
bool FontDialogWithApply(QWidget* parent, kx9::CFont& font,
                         const std::function<void(const kx9::CFont&)>& apply) {
    QFontDialog dialog(parent);
    // Qt's own dialog is required: a native one would not offer the button box that is looked up
    // below to receive the Apply button.
    dialog.setOption(QFontDialog::DontUseNativeDialog);
    dialog.setCurrentFont(ToDialogFont(font));
    if (auto* buttons = dialog.findChild<QDialogButtonBox*>()) {
        QPushButton* button = buttons->addButton(QDialogButtonBox::Apply);
        // Capturing by reference holds because dialog, font and apply all outlive exec, and the
        // connection ends with the dialog. Apply hands over the font on show but leaves font
        // unchanged, so a Cancel afterwards still returns false with the caller's font as it was.
        QObject::connect(button, &QPushButton::clicked, &dialog, [&] {
            if (apply) apply(FromDialogFont(dialog.currentFont(), font.color));
        });
    }
    if (dialog.exec() != QDialog::Accepted) return false;
    font = FromDialogFont(dialog.selectedFont(), font.color);
    return true;
}

} // namespace

TEditPreferencesForm::TEditPreferencesForm(QWidget* owner) : QDialog(owner) {
    setObjectName("EditPreferencesForm");
    setWindowTitle("Preferences");
    // The colour, font and library editors are held as replaceable functions. The methods that use
    // them return quietly when one is empty.
    EditColor = [](TColor& c) { return editcolor(c); };
    RunFontDialog = [this](kx9::CFont& font, const std::function<void(const kx9::CFont&)>& apply) {
        return FontDialogWithApply(this, font, apply);
    };
    EditLibraries = EditLibraryList;

    TreeView = MakePageTree(this, 150);
    CategoryPanel = new QLabel(this);
    CategoryPanel->setObjectName("CategoryPanel");
    QFont bold = CategoryPanel->font();
    bold.setBold(true);
    CategoryPanel->setFont(bold);
    CategoryPanel->setFrameShape(QFrame::StyledPanel);
    CategoryPanel->setMargin(4);
    PageControl = new QStackedWidget(this);
    PageControl->setObjectName("PageControl");
    // All controls have to exist before the connections below and before WatchEdits, which finds
    // them by searching the dialog's children.
    BuildPages();

    auto* right = new QVBoxLayout;
    right->addWidget(CategoryPanel);
    right->addWidget(PageControl, 1);
    auto* body = new QHBoxLayout;
    body->addWidget(TreeView);
    body->addLayout(right, 1);
    auto* form = new QVBoxLayout;
    form->addLayout(body, 1);
    form->addLayout(MakeOkCancelApply(this, &OkBtn, &CancelBtn, &ApplyBtn));
    kx9::LayoutAtLeast(this, {597, 377})->addLayout(form, 0, 0);

    connect(TreeView, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* node) { ShowNode(node); });
    // Apply returns false both for a refused entry and for a failed save, so OK calls CheckEntries
    // itself to tell the two apart. Apply then runs the same check again.
    connect(OkBtn, &QPushButton::clicked, this, [this] {
        // A refused entry keeps the dialog open; a failed save does not.
        if (!CheckEntries()) return;
        Apply();
        accept();
    });
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(ApplyBtn, &QPushButton::clicked, this, [this] { Apply(); });
    connect(ResetBtn, &QToolButton::clicked, this, [this] { ResetBtnClick(); });
    connect(ResetBlacktBtn, &QToolButton::clicked, this, [this] { SchemeBtnClick(1); });
    connect(ResetWhiteBtn, &QToolButton::clicked, this, [this] { SchemeBtnClick(2); });
    connect(ResetBWBtn, &QToolButton::clicked, this, [this] { SchemeBtnClick(3); });
    connect(EditLibBtn, &QToolButton::clicked, this, [this] { EditLibBtnClick(); });
    // The numbers 0, 1 and 2 stand for the schematic, Components window and graph fonts.
    // FontSizeBox, DialogFont and UpdateAllPref use the same numbering.
    connect(CirFontBtn, &QToolButton::clicked, this, [this] { FontBtnClick(0); });
    connect(CirElemFontBtn, &QToolButton::clicked, this, [this] { FontBtnClick(1); });
    connect(TranFontBtn, &QToolButton::clicked, this, [this] { FontBtnClick(2); });
    for (QListWidget* list : {CirColorsListBox, TranColorsListBox, LegendColorsListBox})
        connect(list, &QListWidget::itemDoubleClicked, this, [this, list] { EditListColor(list); });
    for (int which = 0; which < 3; ++which)
        connect(FontSizeBox(which), &QComboBox::editTextChanged, this, [this, which] {
            // Typing a size keeps DialogFont in step with the box. During a fill UpdateAllPref has
            // just set DialogFont from the preferences, so the box has nothing to add.
            if (m_updating) return;
            DialogFont[which].size = TypedFontSize(which);
        });
    // Connected before the first fill, whose signals m_updating holds back.
    WatchEdits();
    BuildTree();
    UpdateAllPref();
}

TEditPreferencesForm::~TEditPreferencesForm() {
    // The hooks hold this pointer and would be left dangling after the dialog is gone. An instance
    // that did not set them does not clear them.
    if (m_hooked) {
        GuiShell.edit_preferences = nullptr;
        GuiShell.edit_preferences_at = nullptr;
    }
    if (EditPreferencesForm == this) EditPreferencesForm = nullptr;
}

void TEditPreferencesForm::SetShellHooks() {
    m_hooked = true;
    // The plain hook opens on the schematic page. The second takes a page's object name; a null or
    // unknown name gives no start page, so the dialog opens at the root of the tree.
    GuiShell.edit_preferences = [this] { EditPreferences(CirViewTabSheet); };
    GuiShell.edit_preferences_at = [this](const char* page) {
        EditPreferences(page ? PageNamed(page) : nullptr);
    };
}

void TEditPreferencesForm::BuildPages() {
    // ---- Preferences
    PrefTabSheet = new QWidget;
    // The object names of the pages are more than labels: PageNamed compares them with the name
    // given to the edit_preferences_at hook, so renaming a page breaks callers that open it by
    // name.
    PrefTabSheet->setObjectName("PrefTabSheet");
    {
        auto* layout = PageLayout(PrefTabSheet);
        auto* prefs = new QGroupBox(" Preferences ", PrefTabSheet);
        auto* prefsLayout = new QVBoxLayout(prefs);
        ResetBtn = MakeLink(prefs, "ResetBtn", "Reset preferences to default...");
        prefsLayout->addWidget(ResetBtn);
        auto* schemes = new QGroupBox(" Color Scheme ", PrefTabSheet);
        auto* schemesLayout = new QVBoxLayout(schemes);
        ResetBlacktBtn = MakeLink(schemes, "ResetBlacktBtn", "Color with black background...");
        ResetWhiteBtn = MakeLink(schemes, "ResetWhiteBtn", "Color with white background...");
        ResetBWBtn = MakeLink(schemes, "ResetBWBtn", "Grayscale");
        for (QToolButton* b : {ResetBlacktBtn, ResetWhiteBtn, ResetBWBtn})
            schemesLayout->addWidget(b);
        layout->addWidget(prefs);
        layout->addWidget(schemes);
        layout->addStretch();
    }
    // ---- Application
    AppTabSheet = new QWidget;
    AppTabSheet->setObjectName("AppTabSheet");
    {
        auto* layout = PageLayout(AppTabSheet);
        AppBeepCheckBox = MakeCheck(AppTabSheet, "AppBeepCheckBox", "Beep on errors and messages");
        AppNewUpdateCheckBox =
            MakeCheck(AppTabSheet, "AppNewUpdateCheckBox", "Notify about new KX9 builds");
        layout->addWidget(AppBeepCheckBox);
        layout->addWidget(AppNewUpdateCheckBox);
        layout->addStretch();
    }
    // ---- Library
    LibTabSheet = new QWidget;
    LibTabSheet->setObjectName("LibTabSheet");
    {
        // Fills in AppLibMemo and EditLibBtn through the pointers passed, so both are set once
        // this call returns.
        MakeLibraryPage(LibTabSheet, "Library paths (subcircuits, DLLs, and other files)",
                        &AppLibMemo, "AppLibMemo", &EditLibBtn)
            ->setContentsMargins(8, 8, 8, 8);
    }
    // ---- Document
    DocTabSheet = new QWidget;
    DocTabSheet->setObjectName("DocTabSheet");
    {
        auto* layout = PageLayout(DocTabSheet);
        auto* save = new QGroupBox(" Autosave and backup ", DocTabSheet);
        auto* saveLayout = new QVBoxLayout(save);
        CirAutoSaveOnStartCheckBox = MakeCheck(save, "CirAutoSaveOnStartCheckBox",
                                               "Save automatically when analysis starts");
        CirBackupCheckBox =
            MakeCheck(save, "CirBackupCheckBox", "Create backup when saving first time");
        saveLayout->addWidget(CirAutoSaveOnStartCheckBox);
        saveLayout->addWidget(CirBackupCheckBox);
        auto* props = new QGroupBox(" Properties ", DocTabSheet);
        auto* propsLayout = new QFormLayout(props);
        DocAuthorEdit = new QLineEdit(props);
        DocAuthorEdit->setObjectName("DocAuthorEdit");
        DocOrganizationEdit = new QLineEdit(props);
        DocOrganizationEdit->setObjectName("DocOrganizationEdit");
        propsLayout->addRow("Author:", DocAuthorEdit);
        propsLayout->addRow("Organization:", DocOrganizationEdit);
        auto* undo = new QGroupBox(" Undo ", DocTabSheet);
        auto* undoLayout = new QVBoxLayout(undo);
        CirClearUndoCheckBox = MakeCheck(undo, "CirClearUndoCheckBox",
                                         "Clear schematic Undo buffer on schematic save");
        CirClearScaleUndoCheckBox = MakeCheck(undo, "CirClearScaleUndoCheckBox",
                                              "Clear Transient/AC Undo buffer on simulation start");
        undoLayout->addWidget(CirClearUndoCheckBox);
        undoLayout->addWidget(CirClearScaleUndoCheckBox);
        DocShowFullPathCheckBox =
            MakeCheck(DocTabSheet, "DocShowFullPathCheckBox", "Show full path in the title bar");
        layout->addWidget(save);
        layout->addWidget(props);
        layout->addWidget(undo);
        layout->addWidget(DocShowFullPathCheckBox);
        layout->addStretch();
    }
    // The place in this list carries meaning where the box is not editable: item 0 is width 1 and
    // item 7 is width 8. The fill subtracts 1 from the stored width and Apply adds it again, so
    // the list must stay unbroken and start at 1.
    const QStringList oneToEight = Numbers({1, 2, 3, 4, 5, 6, 7, 8});
    // ---- Schematic
    CirViewTabSheet = new QWidget;
    CirViewTabSheet->setObjectName("CirViewTabSheet");
    {
        auto* layout = PageLayout(CirViewTabSheet);
        auto* grid = new QGridLayout;
        // Editable, so sizes between or beyond those listed can be typed; CheckEntries takes 1 to
        // 100.
        CirFontSizeComboBox = MakeList(CirViewTabSheet, "CirFontSizeComboBox",
                                       Numbers({8, 10, 12, 14, 16, 18, 20, 22, 24}), true);
        CirFontBtn = MakeLink(CirViewTabSheet, "CirFontBtn", "Font");
        CirLineWidthComboBox = MakeList(CirViewTabSheet, "CirLineWidthComboBox", oneToEight, false);
        CirCursWidthComboBox = MakeList(CirViewTabSheet, "CirCursWidthComboBox", oneToEight, false);
        CirGridCheckBox = MakeCheck(CirViewTabSheet, "CirGridCheckBox", "Show grid points");
        grid->addWidget(new QLabel("Font size", CirViewTabSheet), 0, 0);
        grid->addWidget(CirFontSizeComboBox, 0, 1);
        grid->addWidget(CirFontBtn, 0, 2);
        grid->addWidget(new QLabel("Line width", CirViewTabSheet), 1, 0);
        grid->addWidget(CirLineWidthComboBox, 1, 1);
        grid->addWidget(new QLabel("Cursor width", CirViewTabSheet), 2, 0);
        grid->addWidget(CirCursWidthComboBox, 2, 1);
        grid->addWidget(CirGridCheckBox, 3, 0, 1, 3);
        grid->setRowStretch(4, 1);
        auto* colors = new QVBoxLayout;
        colors->addWidget(new QLabel("Double click to change the color", CirViewTabSheet));
        CirColorsListBox = MakeColorList(CirViewTabSheet, "CirColorsListBox");
        colors->addWidget(CirColorsListBox, 1);
        auto* row = new QHBoxLayout;
        row->addLayout(grid);
        row->addLayout(colors, 1);
        layout->addLayout(row, 1);
    }
    // ---- Components
    CirElemTabSheet = new QWidget;
    CirElemTabSheet->setObjectName("CirElemTabSheet");
    {
        auto* layout = PageLayout(CirElemTabSheet);
        auto* window = new QGroupBox(" Components and Variables window ", CirElemTabSheet);
        auto* windowLayout = new QGridLayout(window);
        CirElemFontSizeComboBox = MakeList(window, "CirElemFontSizeComboBox",
                                           Numbers({8, 10, 12, 16, 20, 24, 32, 40, 48, 64}), true);
        CirElemFontBtn = MakeLink(window, "CirElemFontBtn", "Font");
        // The index of the chosen item is what gets stored, so reordering these texts would change
        // the meaning of saved preferences.
        CirElemUnitsComboBox =
            MakeList(window, "CirElemUnitsComboBox", {"None", "Grey", "Black"}, false);
        windowLayout->addWidget(new QLabel("Font size", window), 0, 0);
        windowLayout->addWidget(CirElemFontSizeComboBox, 0, 1);
        windowLayout->addWidget(CirElemFontBtn, 0, 2);
        windowLayout->addWidget(new QLabel("Show units in", window), 1, 0);
        windowLayout->addWidget(CirElemUnitsComboBox, 1, 1);
        windowLayout->addWidget(new QLabel("color", window), 1, 2);
        windowLayout->setColumnStretch(3, 1);
        auto* values = new QGroupBox(" Default parameters of a new component ", CirElemTabSheet);
        auto* valuesLayout = new QFormLayout(values);
        // The object name is the only thing that differs between these edits; the range rules for
        // them are in CheckEntries.
        auto edit = [values](const char* name) {
            auto* e = new QLineEdit(values);
            e->setObjectName(name);
            return e;
        };
        CirElemREdit = edit("CirElemREdit");
        CirElemCEdit = edit("CirElemCEdit");
        CirElemLEdit = edit("CirElemLEdit");
        CirElemVdEdit = edit("CirElemVdEdit");
        valuesLayout->addRow("R, Ohm", CirElemREdit);
        valuesLayout->addRow("C, F", CirElemCEdit);
        valuesLayout->addRow("L, H", CirElemLEdit);
        valuesLayout->addRow("Vd (Diode), V", CirElemVdEdit);
        layout->addWidget(window);
        layout->addWidget(values);
        layout->addStretch();
    }
    // ---- Warnings
    WarningsTabSheet = new QWidget;
    WarningsTabSheet->setObjectName("WarningsTabSheet");
    {
        auto* layout = PageLayout(WarningsTabSheet);
        CirWarningsCheckBox = MakeCheck(WarningsTabSheet, "CirWarningsCheckBox", "Warnings");
        auto* group = new QGroupBox(WarningsTabSheet);
        auto* groupLayout = new QVBoxLayout(group);
        groupLayout->addWidget(CirWarningsCheckBox);
        static const char* const kNames[4] = {"CirWarning0CheckBox", "CirWarning1CheckBox",
                                              "CirWarning2CheckBox", "CirWarning3CheckBox"};
        static const char* const kTexts[4] = {"Non-connected components",
                                              "Overlapping components and wires", "Floating pins",
                                              "Possibly floating schematic"};
        // The box at index i belongs to CirWarning[i] in the preferences, so names, texts and
        // stored flags must stay in one order. The indent shows that they depend on the Warnings
        // box above, which enables and disables them in WarningsChanged.
        for (int i = 0; i < 4; ++i) {
            CirWarningCheckBox[i] = MakeCheck(group, kNames[i], kTexts[i]);
            auto* indented = new QHBoxLayout;
            indented->addSpacing(16);
            indented->addWidget(CirWarningCheckBox[i]);
            groupLayout->addLayout(indented);
        }
        layout->addWidget(group);
        layout->addStretch();
    }
    // ---- the two Mouse pages
    auto mousePage = [](const char* pageName, const QStringList& actions,
                        const char* const names[4], QComboBox** boxes[4], const char* invertName,
                        QCheckBox** invert) {
        // One builder makes both mouse pages. boxes holds the addresses of four member pointers
        // and invert the address of a fifth, so the caller's members are filled in as the controls
        // are made.
        auto* page = new QWidget;
        page->setObjectName(pageName);
        auto* layout = PageLayout(page);
        auto* group = new QGroupBox(" Mouse wheel action ", page);
        auto* grid = new QGridLayout(group);
        static const char* const kKeys[4] = {"", "Ctrl :", "Shift :", "Ctrl+Shift :"};
        for (int i = 0; i < 4; ++i) {
            *boxes[i] = MakeList(group, names[i], actions, false);
            // The first row is the wheel without a modifier key; its key text is empty and it gets
            // no label.
            if (*kKeys[i]) grid->addWidget(new QLabel(kKeys[i], group), i, 0);
            grid->addWidget(*boxes[i], i, 1);
        }
        grid->setColumnStretch(2, 1);
        *invert = MakeCheck(group, invertName, "Invert Zoom");
        grid->addWidget(*invert, 4, 0, 1, 2);
        layout->addWidget(group);
        layout->addStretch();
        return page;
    };
    {
        static const char* const kNames[4] = {"CirWheelComboBox", "CirWheelCtrlComboBox",
                                              "CirWheelShiftComboBox", "CirWheelCtrlShiftComboBox"};
        // The order follows the rows of the page: no key, Ctrl, Shift, Ctrl+Shift. A swap here
        // would put a box beside the wrong key label.
        QComboBox** boxes[4] = {&CirWheelComboBox, &CirWheelCtrlComboBox, &CirWheelShiftComboBox,
                                &CirWheelCtrlShiftComboBox};
        CirMouseTabSheet =
            mousePage("CirMouseTabSheet", {"None", "Zoom", "Hor scroll", "Vert scroll"}, kNames,
                      boxes, "CirWheelInvertZoomCheckBox", &CirWheelInvertZoomCheckBox);
    }
    // ---- Graphs
    TranViewTabSheet = new QWidget;
    TranViewTabSheet->setObjectName("TranViewTabSheet");
    {
        auto* layout = PageLayout(TranViewTabSheet);
        auto* grid = new QGridLayout;
        TranFontSizeComboBox = MakeList(TranViewTabSheet, "TranFontSizeComboBox",
                                        Numbers({8, 10, 12, 14, 16, 18, 20, 22, 24}), true);
        TranFontBtn = MakeLink(TranViewTabSheet, "TranFontBtn", "Font");
        TranLineWidthComboBox =
            MakeList(TranViewTabSheet, "TranLineWidthComboBox", oneToEight, false);
        TranPhaseWidthComboBox =
            MakeList(TranViewTabSheet, "TranPhaseWidthComboBox", oneToEight, false);
        TranDataPointSizeComboBox =
            MakeList(TranViewTabSheet, "TranDataPointSizeComboBox", oneToEight, false);
        const QStringList intervals = Numbers({50, 75, 100, 125, 150, 200, 250, 300, 350, 400});
        TranVertSizeComboBox = MakeList(TranViewTabSheet, "TranVertSizeComboBox", intervals, true);
        TranHorSizeComboBox = MakeList(TranViewTabSheet, "TranHorSizeComboBox", intervals, true);
        TranLeftRightComboBox =
            MakeList(TranViewTabSheet, "TranLeftRightComboBox", {"Left", "Right"}, false);
        // r is the running grid row and is advanced by the last widget placed in each row. After
        // rows 0 to 7 it stands at 8, and that empty row takes the spare height, which keeps the
        // controls together at the top.
        int r = 0;
        grid->addWidget(new QLabel("Font size", TranViewTabSheet), r, 0);
        grid->addWidget(TranFontSizeComboBox, r, 1);
        grid->addWidget(TranFontBtn, r++, 2);
        grid->addWidget(new QLabel("Default trace width", TranViewTabSheet), r, 0);
        grid->addWidget(TranLineWidthComboBox, r++, 1);
        grid->addWidget(new QLabel("Default phase width", TranViewTabSheet), r, 0);
        grid->addWidget(TranPhaseWidthComboBox, r++, 1);
        grid->addWidget(new QLabel("Data point size", TranViewTabSheet), r, 0);
        grid->addWidget(TranDataPointSizeComboBox, r++, 1);
        grid->addWidget(new QLabel("Gridlines interval (pixels)", TranViewTabSheet), r++, 0, 1, 3);
        grid->addWidget(new QLabel("Vertical", TranViewTabSheet), r, 0);
        grid->addWidget(TranVertSizeComboBox, r++, 1);
        grid->addWidget(new QLabel("Horizontal", TranViewTabSheet), r, 0);
        grid->addWidget(TranHorSizeComboBox, r++, 1);
        grid->addWidget(new QLabel("Numbers alignment", TranViewTabSheet), r, 0);
        grid->addWidget(TranLeftRightComboBox, r++, 1);
        grid->setRowStretch(r, 1);
        auto* colors = new QVBoxLayout;
        colors->addWidget(new QLabel("Double click to change the color", TranViewTabSheet));
        TranColorsListBox = MakeColorList(TranViewTabSheet, "TranColorsListBox");
        colors->addWidget(TranColorsListBox, 1);
        auto* row = new QHBoxLayout;
        row->addLayout(grid);
        row->addLayout(colors, 1);
        layout->addLayout(row, 1);
    }
    // ---- Legend
    LegendTabSheet = new QWidget;
    LegendTabSheet->setObjectName("LegendTabSheet");
    {
        auto* layout = PageLayout(LegendTabSheet);
        auto* grid = new QGridLayout;
        LegendFontSizeComboBox = MakeList(LegendTabSheet, "LegendFontSizeComboBox",
                                          Numbers({8, 10, 12, 14, 16, 18, 20, 24, 32, 48}), true);
        // Editable, unlike the other width lists, and handled as a number and not as an index.
        // CheckEntries takes 1 to 10, so 9 and 10 can be typed although the list ends at 8.
        LegendFrameWidthComboBox =
            MakeList(LegendTabSheet, "LegendFrameWidthComboBox", oneToEight, true);
        LegendColorTextCheckBox =
            MakeCheck(LegendTabSheet, "LegendColorTextCheckBox", "Use trace color for text");
        LegendColorBoxCheckBox =
            MakeCheck(LegendTabSheet, "LegendColorBoxCheckBox", "Show color box");
        grid->addWidget(new QLabel("Font size", LegendTabSheet), 0, 0);
        grid->addWidget(LegendFontSizeComboBox, 0, 1);
        grid->addWidget(new QLabel("Frame width", LegendTabSheet), 1, 0);
        grid->addWidget(LegendFrameWidthComboBox, 1, 1);
        grid->addWidget(LegendColorTextCheckBox, 2, 0, 1, 2);
        grid->addWidget(LegendColorBoxCheckBox, 3, 0, 1, 2);
        grid->setRowStretch(4, 1);
        auto* colors = new QVBoxLayout;
        colors->addWidget(new QLabel("Double click to change the color", LegendTabSheet));
        LegendColorsListBox = MakeColorList(LegendTabSheet, "LegendColorsListBox");
        colors->addWidget(LegendColorsListBox, 1);
        auto* row = new QHBoxLayout;
        row->addLayout(grid);
        row->addLayout(colors, 1);
        layout->addLayout(row, 1);
    }
    {
        static const char* const kNames[4] = {"TranWheelComboBox", "TranWheelCtrlComboBox",
                                              "TranWheelShiftComboBox",
                                              "TranWheelCtrlShiftComboBox"};
        QComboBox** boxes[4] = {&TranWheelComboBox, &TranWheelCtrlComboBox, &TranWheelShiftComboBox,
                                &TranWheelCtrlShiftComboBox};
        // This page has six actions where the schematic page has four, so the same index means
        // different things: 3 is "Zoom" here and "Vert scroll" there.
        TranMouseTabSheet =
            mousePage("TranMouseTabSheet",
                      {"None", "Hor zoom", "Vert zoom", "Zoom", "Hor scroll", "Vert scroll"},
                      kNames, boxes, "TranWheelInvertZoomCheckBox", &TranWheelInvertZoomCheckBox);
    }
    // ---- Transient
    TranTabSheet = new QWidget;
    TranTabSheet->setObjectName("TranTabSheet");
    {
        auto* layout = PageLayout(TranTabSheet);
        TranStatusUpdateComboBox =
            MakeList(TranTabSheet, "TranStatusUpdateComboBox",
                     Numbers({100, 200, 300, 400, 500, 600, 700, 800, 900, 1000}), true);
        layout->addWidget(
            Labelled(TranTabSheet, "Status update interval, ms", TranStatusUpdateComboBox));
        layout->addStretch();
    }
    // Adding a page to the stack makes the stack its owner. PageNamed searches the stack, and
    // CheckEntries uses it to find the page of a refused field, so a page left out could not be
    // reached by either.
    for (QWidget* page : {PrefTabSheet, AppTabSheet, LibTabSheet, DocTabSheet, CirViewTabSheet,
                          CirElemTabSheet, WarningsTabSheet, CirMouseTabSheet, TranViewTabSheet,
                          LegendTabSheet, TranMouseTabSheet, TranTabSheet})
        PageControl->addWidget(page);
}

void TEditPreferencesForm::BuildTree() {
    TreeView->clear();
    // Nodes are tied to their page widgets and not to their texts, which lets two nodes both be
    // called "Mouse".
    auto node = [this](QTreeWidgetItem* parent, const char* text, QWidget* page) {
        return AddPageNode(TreeView, parent, text, page);
    };
    QTreeWidgetItem* root = node(nullptr, "Preferences", PrefTabSheet);
    QTreeWidgetItem* app = node(root, "Application", AppTabSheet);
    node(app, "Library", LibTabSheet);
    QTreeWidgetItem* doc = node(root, "Document", DocTabSheet);
    QTreeWidgetItem* cir = node(doc, "Schematic", CirViewTabSheet);
    node(cir, "Components", CirElemTabSheet);
    node(cir, "Warnings", WarningsTabSheet);
    node(cir, "Mouse", CirMouseTabSheet);
    QTreeWidgetItem* tran = node(doc, "Graphs", TranViewTabSheet);
    node(tran, "Legend", LegendTabSheet);
    node(tran, "Mouse", TranMouseTabSheet);
    node(doc, "Transient", TranTabSheet);
    TreeView->expandAll();
    TreeView->setCurrentItem(root);
    // Called directly so that the page and the caption are right whether or not setCurrentItem
    // reports a change of the current item.
    ShowNode(root);
}

void TEditPreferencesForm::ShowNode(QTreeWidgetItem* node) {
    // The signal can pass a null node when no item is current; page and caption then stay as they
    // are.
    if (!node) return;
    if (QWidget* page = NodePage(node)) PageControl->setCurrentWidget(page);
    CategoryPanel->setText(node->text(0));
}

QWidget* TEditPreferencesForm::PageNamed(const QString& name) const {
    if (name.isEmpty()) return nullptr;
    // The comparison is exact, including case, and the first match wins.
    for (int i = 0; i < PageControl->count(); ++i)
        if (PageControl->widget(i)->objectName() == name) return PageControl->widget(i);
    return nullptr;
}

int TEditPreferencesForm::EditPreferences(QWidget* page) {
    // Kept in a member because the page can be selected only after showEvent has rebuilt the tree;
    // done clears it again, so the next showing does not inherit it.
    StartPage = page;
    return exec();
}

void TEditPreferencesForm::showEvent(QShowEvent* event) {
    // The order matters. The rebuild resets the tree to its root, so StartPage is selected after
    // it, and LibPaths is loaded before UpdateAllPref because the library memo is filled from
    // LibPaths and not from Preferences. Edits left over from a cancelled showing are overwritten
    // here.
    BuildTree();
    LibPaths = Preferences.AppLib;
    UpdateAllPref();
    if (StartPage) SelectPageNode(TreeView, StartPage);
    QDialog::showEvent(event);
}

void TEditPreferencesForm::done(int result) {
    // OK, Cancel and closing the window all end in done, so this is the one place that has to
    // forget the start page.
    StartPage = nullptr;
    QDialog::done(result);
}

void TEditPreferencesForm::WatchEdits() {
    const auto changed = [this] { Changed(); };
    // The controls are found by type, so a check box, list or edit added in BuildPages is watched
    // without further code. The colour lists and the library memo are not covered; their handlers
    // enable Apply themselves.
    for (QCheckBox* box : findChildren<QCheckBox*>())
        if (box != CirWarningsCheckBox) connect(box, &QCheckBox::toggled, this, changed);
    connect(CirWarningsCheckBox, &QCheckBox::toggled, this, [this] { WarningsChanged(); });
    for (QComboBox* box : findChildren<QComboBox*>()) {
        connect(box, &QComboBox::currentIndexChanged, this, changed);
        // Typed text need not change the index, so an editable box needs this second signal.
        if (box->isEditable()) connect(box, &QComboBox::editTextChanged, this, changed);
    }
    // An editable combo box contains a line edit of its own. It is skipped because editTextChanged
    // above already reports the same typing.
    for (QLineEdit* edit : findChildren<QLineEdit*>())
        if (!qobject_cast<QComboBox*>(edit->parentWidget()))
            connect(edit, &QLineEdit::textChanged, this, changed);
}

void TEditPreferencesForm::Changed() {
    // Apply is enabled by a change made by the user, not by the ones a fill makes.
    if (!m_updating) ApplyBtn->setEnabled(true);
}

void TEditPreferencesForm::WarningsChanged() {
    // The four boxes keep their check marks while disabled, and Apply stores those marks too, so
    // turning warnings off and on again brings back the same choice.
    for (QCheckBox* box : CirWarningCheckBox)
        box->setEnabled(CirWarningsCheckBox->isChecked());
    Changed();
}

QComboBox* TEditPreferencesForm::FontSizeBox(int which) const {
    // Any number other than 0 and 1 gives the graph box, so callers have to keep to 0, 1 and 2.
    return which == 0   ? CirFontSizeComboBox
           : which == 1 ? CirElemFontSizeComboBox
                        : TranFontSizeComboBox;
}

int TEditPreferencesForm::TypedFontSize(int which) const {
    // An empty or unreadable box counts as 8 for the moment, for example while the user is
    // retyping a size. CheckEntries refuses such text before it could be stored.
    return WholeNumber(FontSizeBox(which), 8);
}

void TEditPreferencesForm::UpdateAllPref() {
    SPreferences& p = Preferences;
    // Every setter below can fire a signal that WatchEdits connected. The flag makes Changed
    // ignore them and must be lowered again before the method ends, or later edits would not
    // enable Apply.
    m_updating = true;
    AppBeepCheckBox->setChecked(p.AppBeep);
    AppNewUpdateCheckBox->setChecked(p.AppNewUpdate);
    // Shows the working copy and not p.AppLib. EditLibBtnClick relies on this: it calls here with
    // a list that is not stored yet, and the list has to survive the refill.
    AppLibMemo->setPlainText(kx9::QText(LibPaths));
    DocAuthorEdit->setText(kx9::QText(p.DocAuthor));
    DocOrganizationEdit->setText(kx9::QText(p.DocOrganization));
    CirAutoSaveOnStartCheckBox->setChecked(p.DocAutoSaveOnStart);
    CirBackupCheckBox->setChecked(p.DocBackup);
    CirClearUndoCheckBox->setChecked(p.DocClearUndo);
    CirClearScaleUndoCheckBox->setChecked(p.DocClearScaleUndo);
    DocShowFullPathCheckBox->setChecked(p.DocShowFullPath);
    CirGridCheckBox->setChecked(p.CirShowGrid);
    CirWarningsCheckBox->setChecked(p.CirWarnings);
    for (int i = 0; i < 4; ++i)
        CirWarningCheckBox[i]->setChecked(p.CirWarning[i]);
    CirWheelInvertZoomCheckBox->setChecked(p.CirWheelInvertZoom);
    LegendColorTextCheckBox->setChecked(p.LegendColorText);
    LegendColorBoxCheckBox->setChecked(p.LegendColorBox);
    TranWheelInvertZoomCheckBox->setChecked(p.TranWheelInvertZoom);

    // Whole fonts are copied, since name, bold and italic have no control on the pages; the boxes
    // show the size alone. DialogFont is set before the boxes so that both hold the same size.
    DialogFont[0] = p.CirFont;
    DialogFont[1] = p.CirElemFont;
    DialogFont[2] = p.TranFont;
    for (int which = 0; which < 3; ++which)
        SetNumber(FontSizeBox(which), DialogFont[which].size);

    // Widths count from 1 and list positions from 0: a stored width of 3 selects position 2, which
    // reads "3". A width that is not in the list leaves the box blank.
    SetIndex(CirLineWidthComboBox, p.CirWireWidth - 1);
    SetIndex(CirCursWidthComboBox, p.CirCursWidth - 1);
    SetIndex(TranLineWidthComboBox, p.TranLineWidth - 1);
    SetIndex(TranPhaseWidthComboBox, p.TranPhaseWidth - 1);
    SetIndex(TranDataPointSizeComboBox, p.TranDataPointSize - 1);
    // These preferences are stored as list positions already, so nothing is subtracted.
    SetIndex(CirElemUnitsComboBox, p.CirElemUnits);
    SetIndex(TranLeftRightComboBox, p.TranLeftRight);
    SetIndex(CirWheelComboBox, p.CirWheel);
    SetIndex(CirWheelCtrlComboBox, p.CirWheelCtrl);
    SetIndex(CirWheelShiftComboBox, p.CirWheelShift);
    SetIndex(CirWheelCtrlShiftComboBox, p.CirWheelCtrlShift);
    SetIndex(TranWheelComboBox, p.TranWheel);
    SetIndex(TranWheelCtrlComboBox, p.TranWheelCtrl);
    SetIndex(TranWheelShiftComboBox, p.TranWheelShift);
    SetIndex(TranWheelCtrlShiftComboBox, p.TranWheelCtrlShift);

    // These boxes are editable and take the number itself, which need not be among the listed
    // ones.
    SetNumber(TranVertSizeComboBox, p.TranVertSize);
    SetNumber(TranHorSizeComboBox, p.TranHorSize);
    SetNumber(LegendFontSizeComboBox, p.LegendFontSize);
    SetNumber(LegendFrameWidthComboBox, p.LegendFrameWidth);
    SetNumber(TranStatusUpdateComboBox, p.TranUpdateStatusTimer);

    CirElemREdit->setText(kx9::QText(sprintf3(p.CirElemR, 6)));
    CirElemCEdit->setText(kx9::QText(sprintf3(p.CirElemC, 6)));
    CirElemLEdit->setText(kx9::QText(sprintf3(p.CirElemL, 6)));
    CirElemVdEdit->setText(kx9::QText(sprintf3(p.CirElemVd, 6)));

    // The row order is a contract with the colours array in Apply. Row 4, "Text", is the colour
    // inside CirFont and not a field of its own, so a row moved here must move there too.
    FillColors(CirColorsListBox, {{"Background", p.CirBckColor},
                                  {"Wire", p.CirWireColor},
                                  {"Ground", p.CirGroundColor},
                                  {"Component", p.CirElemColor},
                                  {"Text", p.CirFont.color},
                                  {"Cursor", p.CirCursColor},
                                  {"Grid", p.CirGridColor},
                                  {"Selected", p.CirSelColor},
                                  {"Disabled", p.CirDisabledColor}});
    std::vector<std::pair<const char*, TColor>> graph = {
        {"Background", p.TranBckColor},
        {"Selected background", p.TranBckSelectedColor},
        {"Grid", p.TranGridColor},
        {"Text", p.TranFont.color},
        {"Selection", p.TranSelColor}};
    static const char* const kTraces[8] = {"New trace 1", "New trace 2", "New trace 3",
                                           "New trace 4", "New trace 5", "New trace 6",
                                           "New trace 7", "New trace 8"};
    // The traces follow the five fixed rows, so trace i is in row 5 + i: "New trace 1" is row 5
    // and "New trace 8" is row 12. That makes the 13 rows Apply expects.
    for (int i = 0; i < 8; ++i)
        graph.emplace_back(kTraces[i], p.TranTraceColor[i]);
    FillColors(TranColorsListBox, graph);
    FillColors(LegendColorsListBox, {{"Text", p.LegendTextColor},
                                     {"Background", p.LegendBckColor},
                                     {"Selected text", p.LegendTextSelectedColor},
                                     {"Selected background", p.LegendBckSelectedColor},
                                     {"Frame", p.LegendFrameColor}});

    // toggled is not sent when the Warnings box already had the right state, so WarningsChanged
    // may not have run; the four boxes are therefore set here in any case.
    for (QCheckBox* box : CirWarningCheckBox)
        box->setEnabled(p.CirWarnings);
    m_updating = false;
    // After a fill the pages show what is stored, so there is nothing to apply. A caller that has
    // a pending change must enable the button after this call.
    ApplyBtn->setEnabled(false);
}

bool TEditPreferencesForm::CheckEntries() {
    // While m_entries is still busy with a refused entry, a further check fails at once instead of
    // starting a second refusal.
    if (m_entries.Busy()) return false;
    const SPreferences& p = Preferences;
    // The typed whole numbers with their ranges, as the preferences keep them.
    const struct {
        QComboBox* box;
        const char* name;
        int lo, hi, stored;
    } wholes[] = {
        {CirFontSizeComboBox, "Schematic font size", 1, 100, p.CirFont.size},
        {CirElemFontSizeComboBox, "Components font size", 1, 100, p.CirElemFont.size},
        {TranFontSizeComboBox, "Graphs font size", 1, 100, p.TranFont.size},
        {TranVertSizeComboBox, "Vertical gridlines interval", 20, 10000, p.TranVertSize},
        {TranHorSizeComboBox, "Horizontal gridlines interval", 25, 10000, p.TranHorSize},
        {LegendFontSizeComboBox, "Legend font size", 1, 100, p.LegendFontSize},
        {LegendFrameWidthComboBox, "Legend frame width", 1, 10, p.LegendFrameWidth},
        {TranStatusUpdateComboBox, "Status update interval", 100, 1000, p.TranUpdateStatusTimer},
    };
    // The values of new components: finite, above 0 (Vd from 0 on).
    const struct {
        QLineEdit* edit;
        const char* name;
        bool zeroTaken;
        double stored;
    } values[] = {
        {CirElemREdit, "R", false, p.CirElemR},
        {CirElemCEdit, "C", false, p.CirElemC},
        {CirElemLEdit, "L", false, p.CirElemL},
        {CirElemVdEdit, "Vd", true, p.CirElemVd},
    };
    // Shows the field on its page, says why and puts the stored value back.
    const auto refuse = [this](QWidget* field, const AnsiString& message,
                               const std::function<void()>& restore) {
        // Climbs from the field through its parents until it meets a widget that is a page of the
        // stack. A field inside a group box takes more than one step: CirElemREdit goes through
        // its group to CirElemTabSheet.
        for (QWidget* w = field; w; w = w->parentWidget())
            if (PageControl->indexOf(w) >= 0) {
                SelectPageNode(TreeView, w);
                // Called directly because selecting a node that is already current sends no
                // signal, while the page has to be on show before the message appears.
                ShowNode(TreeView->currentItem());
                break;
            }
        // Restoring sets the text outside a fill, so the usual edit signals run; for a font size
        // box this also brings DialogFont back to the stored size.
        return m_entries.Refuse(message, [&] {
            restore();
            field->setFocus();
        });
    };
    for (const auto& w : wholes) {
        // The first bad entry ends the check, so the user hears of one at a time, in the order of
        // the table. A schematic font size of 0 reads as a number but is outside 1 to 100, which
        // gives "Schematic font size:" and "1 to 100"; text that is no whole number gets the other
        // reason.
        const std::optional<int> v = kx9::ReadWholeNumber(kx9::StdText(w.box->currentText()));
        if (v && *v >= w.lo && *v <= w.hi) continue;
        const AnsiString why = v ? std::to_string(w.lo) + " to " + std::to_string(w.hi)
                                 : AnsiString(kx9::kNotWholeNumber);
        return refuse(w.box, AnsiString(w.name) + ":\n" + why, [&] { SetNumber(w.box, w.stored); });
    }
    for (const auto& e : values) {
        // v starts as NaN, so text from which indig stores no value is still NaN afterwards and
        // can be told from a typed 0.
        double v = std::nan("");
        indig(kx9::StdText(e.edit->text()), v);
        // NaN fails both this test and the next, so it falls through to the message. A 0 passes
        // for Vd alone: 0 in R gives "R <= 0", while -1 in Vd gives "Vd < 0".
        if (v > 0.0 && std::isfinite(v)) continue;
        if (v == 0.0 && e.zeroTaken) continue;
        // NaN and infinity are tested first because the last two reasons are about sign and would
        // be misleading for them.
        const AnsiString why = std::isnan(v)   ? AnsiString(":\nNot a number")
                               : std::isinf(v) ? AnsiString(":\nInfinite value not allowed")
                               : e.zeroTaken   ? AnsiString(" < 0")
                                               : AnsiString(" <= 0");
        return refuse(e.edit, e.name + why,
                      [&] { e.edit->setText(kx9::QText(sprintf3(e.stored, 6))); });
    }
    return true;
}

bool TEditPreferencesForm::Apply() {
    // Comes before the first store, so a refused entry on any page leaves all preferences
    // untouched, including those of the page on show.
    if (!CheckEntries()) return false;
    SPreferences& p = Preferences;
    // 1: the application and the document.
    p.AppBeep = AppBeepCheckBox->isChecked();
    p.AppNewUpdate = AppNewUpdateCheckBox->isChecked();
    // Taken from the working copy; the memo is a display of it and is not read back.
    p.AppLib = LibPaths;
    p.DocAuthor = kx9::StdText(DocAuthorEdit->text());
    p.DocOrganization = kx9::StdText(DocOrganizationEdit->text());
    p.DocBackup = CirBackupCheckBox->isChecked();
    p.DocAutoSaveOnStart = CirAutoSaveOnStartCheckBox->isChecked();
    p.DocClearUndo = CirClearUndoCheckBox->isChecked();
    p.DocClearScaleUndo = CirClearScaleUndoCheckBox->isChecked();
    // 2 to 4: the schematic; its colour list's "Text" is the font's colour.
    auto font = [this](int which) {
        // Name, style and colour come from DialogFont, and the size from the box, which is where
        // the user may have typed last.
        kx9::CFont f = DialogFont[which];
        f.size = TypedFontSize(which);
        return f;
    };
    p.CirFont = font(0);
    // A blank list has index -1 and would store width 0. CheckEntries covers the typed fields and
    // not these lists, so their values are left to CheckPreferences near the end.
    p.CirWireWidth = CirLineWidthComboBox->currentIndex() + 1;
    p.CirCursWidth = CirCursWidthComboBox->currentIndex() + 1;
    p.CirShowGrid = CirGridCheckBox->isChecked();
    p.DocShowFullPath = DocShowFullPathCheckBox->isChecked();
    {
        TColor* const colours[] = {&p.CirBckColor,  &p.CirWireColor,  &p.CirGroundColor,
                                   &p.CirElemColor, &p.CirFont.color, &p.CirCursColor,
                                   &p.CirGridColor, &p.CirSelColor,   &p.CirDisabledColor};
        // Runs after CirFont was assigned as a whole; the other way round, the font's old colour
        // would overwrite the one chosen in the "Text" row. The second bound stops at the end of a
        // shorter list, so missing rows keep their stored colours.
        for (int i = 0; i < int(std::size(colours)) && i < CirColorsListBox->count(); ++i)
            *colours[i] = ColorAt(CirColorsListBox, i);
    }
    // 5 and 6: the Components window and the values of new components, checked above.
    p.CirElemFont = font(1);
    p.CirElemUnits = CirElemUnitsComboBox->currentIndex();
    {
        const std::pair<QLineEdit*, double*> values[] = {{CirElemREdit, &p.CirElemR},
                                                         {CirElemCEdit, &p.CirElemC},
                                                         {CirElemLEdit, &p.CirElemL},
                                                         {CirElemVdEdit, &p.CirElemVd}};
        // CheckEntries has already read the same texts successfully, so indig can write straight
        // into the preferences.
        for (const auto& [edit, value] : values)
            indig(kx9::StdText(edit->text()), *value);
    }
    // 7: warnings and the schematic wheel.
    p.CirWarnings = CirWarningsCheckBox->isChecked();
    for (int i = 0; i < 4; ++i)
        p.CirWarning[i] = CirWarningCheckBox[i]->isChecked();
    // The positions are stored as they are, matching the SetIndex calls for the wheel boxes in
    // UpdateAllPref.
    p.CirWheel = CirWheelComboBox->currentIndex();
    p.CirWheelCtrl = CirWheelCtrlComboBox->currentIndex();
    p.CirWheelShift = CirWheelShiftComboBox->currentIndex();
    p.CirWheelCtrlShift = CirWheelCtrlShiftComboBox->currentIndex();
    p.CirWheelInvertZoom = CirWheelInvertZoomCheckBox->isChecked();
    // 8 and 9: the graphs.
    p.TranFont = font(2);
    p.TranLineWidth = TranLineWidthComboBox->currentIndex() + 1;
    p.TranPhaseWidth = TranPhaseWidthComboBox->currentIndex() + 1;
    p.TranDataPointSize = TranDataPointSizeComboBox->currentIndex() + 1;
    // The fallback 100 is for text that does not read, which CheckEntries has refused before this
    // point; the same goes for the other WholeNumber calls in this method.
    p.TranVertSize = WholeNumber(TranVertSizeComboBox, 100);
    p.TranHorSize = WholeNumber(TranHorSizeComboBox, 100);
    p.TranLeftRight = TranLeftRightComboBox->currentIndex();
    // Five fixed colours and eight traces make 13. A list that has not been filled is skipped as a
    // whole, since ColorAt would give 0 for its missing rows. The text colour is set after
    // TranFont was assigned above, which would otherwise replace it.
    if (TranColorsListBox->count() >= 13) {
        p.TranBckColor = ColorAt(TranColorsListBox, 0);
        p.TranBckSelectedColor = ColorAt(TranColorsListBox, 1);
        p.TranGridColor = ColorAt(TranColorsListBox, 2);
        p.TranFont.color = ColorAt(TranColorsListBox, 3);
        p.TranSelColor = ColorAt(TranColorsListBox, 4);
        for (int i = 0; i < 8; ++i)
            p.TranTraceColor[i] = ColorAt(TranColorsListBox, 5 + i);
    }
    // 10: the legend.
    p.LegendFontSize = WholeNumber(LegendFontSizeComboBox, 8);
    p.LegendFrameWidth = WholeNumber(LegendFrameWidthComboBox, 1);
    p.LegendColorText = LegendColorTextCheckBox->isChecked();
    p.LegendColorBox = LegendColorBoxCheckBox->isChecked();
    // Same guard for the five legend rows, in the order in which UpdateAllPref adds them.
    if (LegendColorsListBox->count() >= 5) {
        p.LegendTextColor = ColorAt(LegendColorsListBox, 0);
        p.LegendBckColor = ColorAt(LegendColorsListBox, 1);
        p.LegendTextSelectedColor = ColorAt(LegendColorsListBox, 2);
        p.LegendBckSelectedColor = ColorAt(LegendColorsListBox, 3);
        p.LegendFrameColor = ColorAt(LegendColorsListBox, 4);
    }
    // 11: the graph wheel and the status interval.
    p.TranWheel = TranWheelComboBox->currentIndex();
    p.TranWheelCtrl = TranWheelCtrlComboBox->currentIndex();
    p.TranWheelShift = TranWheelShiftComboBox->currentIndex();
    p.TranWheelCtrlShift = TranWheelCtrlShiftComboBox->currentIndex();
    p.TranWheelInvertZoom = TranWheelInvertZoomCheckBox->isChecked();
    p.TranUpdateStatusTimer = WholeNumber(TranStatusUpdateComboBox, 500);
    // 12 to 15: what was out of range is shown as stored; the windows follow; the file.
    if (!CheckPreferences()) UpdateAllPref();
    // The windows are told after CheckPreferences has had its turn, so they take the values that
    // will be saved and not the ones as typed.
    if (MainForm) MainForm->NewPrefs(false);
    ApplyBtn->setEnabled(false);
    // False here means that there is no main window or that saving failed. The new preferences are
    // in force in memory either way.
    return MainForm && MainForm->SaveLoadPreferences(true, MainForm->PrefFileName, true, true);
}

void TEditPreferencesForm::ResetBtnClick() {
    // A refusal leaves both the preferences and the entries on the pages alone.
    if (!AskBeforeLoss("Preferences", "Reset all preferences to default?")) return;
    // Writes straight into Preferences, so Cancel does not bring the former values back. The
    // refill that follows also drops entries that had not been applied.
    SetDefaultPreferences(0);
    UpdateAllPref();
    if (MainForm) MainForm->NewPrefs(false);
}

void TEditPreferencesForm::SchemeBtnClick(int scheme) {
    static const char* const kNames[4] = {"", "Color with black background",
                                          "Color with white background", "Grayscale"};
    // Scheme 0 is the full reset that ResetBtnClick asks for, so it is not accepted here, and the
    // bounds keep the index inside kNames. Scheme 3 asks "Set color scheme to Grayscale?".
    if (scheme < 1 || scheme > 3) return;
    if (!AskBeforeLoss("Color scheme", AnsiString("Set color scheme to ") + kNames[scheme] + "?"))
        return;
    // Takes effect in Preferences without Apply, as the full reset does, and the refill puts the
    // new colours into the lists that a later Apply reads.
    SetDefaultPreferences(scheme);
    UpdateAllPref();
    // Every trace of every open document takes the scheme's trace colours.
    if (MainForm) MainForm->NewPrefs(true);
}

void TEditPreferencesForm::EditLibBtnClick() {
    if (!EditLibraries) return;
    AnsiString text = LibPaths;
    if (!EditLibraries(this, "Edit Libraries", text)) return;
    // Compared before LibPaths is overwritten, because afterwards both would be the same and the
    // change would be lost from view.
    const bool changed = text != LibPaths;
    LibPaths = text;
    // The controls show the preferences again: changes not applied on other pages go.
    UpdateAllPref();
    // Has to come after UpdateAllPref, which disables the button. An editor closed with OK but
    // without a change leaves it disabled.
    if (changed) ApplyBtn->setEnabled(true);
}

void TEditPreferencesForm::EditListColor(QListWidget* list) {
    // Works on the current item, which a double click has just selected. An empty list has none,
    // and nothing happens.
    QListWidgetItem* item = list ? list->currentItem() : nullptr;
    if (!item || !EditColor) return;
    TColor colour = TColor(item->data(kColorRole).toUInt());
    if (!EditColor(colour)) return;
    // The new colour is held in the item until Apply reads it by row. The list is not among the
    // controls that WatchEdits connects, so Changed is called by hand.
    item->setData(kColorRole, uint(colour));
    Changed();
}

void TEditPreferencesForm::FontBtnClick(int which) {
    // Other numbers are turned away before they are used as an index into DialogFont.
    if (which < 0 || which > 2 || !RunFontDialog) return;
    kx9::CFont font = DialogFont[which];
    // The font dialog opens at the size in the box, including one that was typed and not yet
    // applied.
    font.size = TypedFontSize(which);
    // The font dialog's own Apply: its font and size, then the whole Apply with its save.
    const auto apply = [this, which](const kx9::CFont& shown) {
        // Both the font and the box must be set before Apply runs, because Apply takes the name
        // and style from DialogFont but the size from the box. With 10 in the box and 14 chosen,
        // leaving out SetNumber would store 10.
        DialogFont[which] = shown;
        SetNumber(FontSizeBox(which), shown.size);
        Apply();
    };
    // Cancel keeps what the font dialog's own Apply has already stored and drops what was chosen
    // after it.
    if (!RunFontDialog(font, apply)) return;
    DialogFont[which] = font;
    SetNumber(FontSizeBox(which), font.size);
    // A change of name or style alone leaves the size box untouched and sends no signal, so the
    // button is enabled here.
    ApplyBtn->setEnabled(true);
}
