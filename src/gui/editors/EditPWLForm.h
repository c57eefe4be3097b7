#pragma once
// The modal "PWL Editor": a piecewise-linear table parameter (kind 18) of a component edited as
// a table of intervals, each with its value, in a grid; the commands that split, remove, add and
// remove intervals, switch the symmetry and read and write data files, and the approximation of a
// function typed on its page. The table and its check live in PwlTable, the approximation in
// PwlFunction; the form shows them and runs the check after every change.
//
// The caller (the parameter list's editor button of a kind-18 row) makes one call:
//
//     CPWL& pwl = *static_cast<CPWL*>(param.value);
//     AnsiString text = pwl.m_text;
//     if (EditPWLTable(cmp->name + "." + param.name, text, pwl, guiDoc)) /* take text */;
//
// It passes the caption (the component's name, "." and the parameter's name), the table's text,
// the component's CPWL (its unit, value name, function and integral names and the inverse flag
// label the grid and the check; its editor function and mode are written on OK) and the GUI
// document, whose document gives the names that cell formulas may use. On true the text is the
// edited table, checked; after Cancel nothing of the caller's has changed.

#include "gui/common/EntryCheck.h"
#include "gui/editors/PwlApprox.h"
#include "gui/editors/PwlTable.h"
#include "platform/Text.h"

#include <QDialog>
#include <QImage>
#include <QString>
#include <QTableWidget>
#include <functional>

class CDoc;
class CGuiDoc;
class CPWL;
class QAction;
class QActionGroup;
class QCheckBox;
class QComboBox;
class QFileDialog;
class QLineEdit;
class QMenu;
class QPushButton;
class QSplitter;
class QTabWidget;
class QWidget;
struct TRect;
namespace kx9 {
class CCanvas;
}

// The grid of the table: Enter (also the Enter that ends editing a cell) asks for the check, and
// the cell being edited can be committed from outside.
class TPwlGrid : public QTableWidget {
    Q_OBJECT
public:
    using QTableWidget::QTableWidget;
    // Writes the text of an open cell editor into its cell and closes it.
    void CommitEdit();

signals:
    void enterPressed();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;
};

class TEditPWLForm : public QDialog {
    Q_OBJECT
public:
    explicit TEditPWLForm(QWidget* owner = nullptr);

    // The caller's fields, set before the dialog is shown.
    AnsiString Text;           // in: the parameter's text; out after OK: the edited table
    CPWL* PWL = nullptr;       // the component's table: labels read, Func and FuncIndex written
    CGuiDoc* GuiDoc = nullptr; // its document's names serve the cell formulas

    // Shows the dialog modally for one table; true after OK with text the edited table.
    bool Edit(const AnsiString& caption, AnsiString& text, CPWL& pwl, CGuiDoc* guiDoc);

    // Runs the dialogs of the data files; a test puts its own in place. Without one the
    // dialog runs modally.
    std::function<QString(QFileDialog&)> RunFileDialog;

    // The controls.
    QWidget* ToolBar = nullptr; // the row of tool buttons
    QAction* OpenPWLBtn = nullptr;
    QAction* SavePWLBtn = nullptr;
    QAction* PlusBtn = nullptr;
    QAction* MinusBtn = nullptr;
    QAction* ClearBtn = nullptr;
    QActionGroup* SymmGroup = nullptr;
    QAction* SymmBtn = nullptr;
    QAction* NonSymmBtn = nullptr;
    QAction* UpdateBtn = nullptr;
    QSplitter* Splitter = nullptr;
    // The plot of the table, its function and the approximation error (DrawPWL); a right
    // click opens the page menu.
    QWidget* PaintBox = nullptr;
    QMenu* PageMenu = nullptr;
    QTabWidget* PageControl = nullptr;
    QWidget* TableTabSheet = nullptr;
    TPwlGrid* PWLStringGrid = nullptr;
    QWidget* AddRemoveTabSheet = nullptr;
    QPushButton* AddBtn = nullptr;
    QPushButton* RemoveBtn = nullptr;
    QLineEdit* FromEdit = nullptr;
    QLineEdit* ToEdit = nullptr;
    QLineEdit* StepEdit = nullptr;
    QWidget* ApproxTabSheet = nullptr;
    QComboBox* FunctionComboBox = nullptr; // which function the expression gives
    QLineEdit* FunctionEdit = nullptr;
    QPushButton* ApproximateBtn = nullptr;
    QCheckBox* AutoCheckBox = nullptr;
    QPushButton* ApprIntervalBtn = nullptr;
    QLineEdit* ApprFromEdit = nullptr;
    QLineEdit* ApprToEdit = nullptr;
    QComboBox* ApprIntervalsComboBox = nullptr;
    QWidget* SettingsTabSheet = nullptr; // what the plot shows
    QCheckBox* GraphsCheckBox = nullptr;
    QCheckBox* DataPointsCheckBox = nullptr;
    QCheckBox* GridlinesCheckBox = nullptr;
    QCheckBox* NumbersCheckBox = nullptr;
    QCheckBox* FunctionCheckBox = nullptr;
    QCheckBox* ErrorCheckBox = nullptr;
    QLineEdit* ErrScaleEdit = nullptr;
    QPushButton* OkBtn = nullptr;
    QPushButton* CancelBtn = nullptr;

    // The table the grid shows, the function of the approximation page and its samples.
    PwlTable Table;
    PwlFunction Function;
    PwlLabels Labels;
    CDoc* Doc = nullptr;
    bool Showing = false;

    // Starts a showing: the grid from Text, then the refresh sequence.
    void FormShow();
    // The grid from Text, not yet checked.
    void CreateList();
    // Checks and normalises the grid; false when a cell failed and the last good table came
    // back.
    bool UpdateList();
    // The refresh sequence after every change: the check (with "Automatic update" the
    // approximation over the table's breakpoints and the check again), the function's samples,
    // the plot and the buttons.
    void UpdateAllPWL();
    void UpdateBtns();
    // The plot of the table, drawn off-screen and shown in PaintBox.
    void DrawPWL();
    void DrawPlotPWL(kx9::CCanvas* canvas);
    // 1001 samples over the table's range as a curve in the plot rect with the range ymin..ymax.
    void DrawFunction(kx9::CCanvas* canvas, const TRect& rect, double ymin, double ymax,
                      const double* samples);
    // The plot's last drawing, the size of PaintBox.
    const QImage& PlotImage() const { return m_plot; }
    // The settings page: the data points only with the graphs and an integral; then redraw.
    void GraphsCheckBoxClick();
    void UpdateGraphs();
    // Commits the cell being edited and checks the table; closes with OK only when it passed.
    void OkBtnClick();
    // Samples the page's expression over the table's range; false when it cannot be evaluated.
    bool CreateFunction();

    // The commands of the tool bar and the add/remove page.
    void UpdateBtnClick();
    void PlusBtnClick();
    void MinusBtnClick();
    void ClearBtnClick();
    void SymmBtnClick();
    void NonSymmBtnClick();
    void AddBtnClick();
    void RemoveBtnClick();
    void OpenPWLBtnClick();
    void SavePWLBtnClick();
    // The approximation page: over the table's breakpoints, and with new ones in the range.
    void ApproximateBtnClick();
    void ApprIntervalBtnClick();
    // Shows the page of a tag of the plot's menu: 0 table, 1 add/remove, 2 approximation, 3 the
    // plot's settings.
    void ShowPage(int tag);

    // The grid's cells into Table, and Table into the grid.
    void GridToTable();
    void TableToGrid();

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    PwlPrompts Prompts() const;
    // After a command changed Table: the grid and the refresh sequence.
    void TableChanged();
    // The page's expression, its function and the table's range into Function.
    void TakeFunction();
    void SelectCell(int row);
    bool filling_ = false;
    QImage m_plot;
    // The error factor last drawn: the curve keeps it while the edit holds no number.
    double errScale_ = 1.0;
    kx9::CEntryCheck entries_;
};

// The one dialog, when the program made it at start-up; null otherwise.
extern TEditPWLForm* EditPWLForm;

// Edits one table in EditPWLForm, or in a dialog made for the call when there is none: the
// caption, the text (replaced after OK), the component's table and the GUI document. True after
// OK.
bool EditPWLTable(const AnsiString& caption, AnsiString& text, CPWL& pwl, CGuiDoc* guiDoc,
                  QWidget* parent = nullptr);
