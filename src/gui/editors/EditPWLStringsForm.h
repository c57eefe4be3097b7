#pragma once
// The modal data text editor: a parameter whose value is a comma-separated list of numbers
// (the source, logic and switch lists, kinds 4 to 6, and the tables of kinds 7 and 8) edited as
// lines of "x,y" pairs, or for kind 8 as a grid of values over the component's X and Y lists,
// with a plot of the data as the element uses them. It keeps no document state: the caller sets
// the fields, runs it and takes Text back after OK.
//
//     AnsiString text = *row.Text();
//     if (EditPWLDataText(cmp->name + "." + row.name, row.kind, text, xText, yText)) ...
//
// A value the plot cannot read is reported once for the data that hold it, when they are
// drawn after a change; painting only shows the last drawing.

#include "gui/editors/PwlDataText.h"
#include "platform/Text.h"
#include "platform/Types.h"

#include <QDialog>
#include <QImage>
#include <QString>
#include <functional>
#include <vector>

class QAction;
class QActionGroup;
class QCheckBox;
class QFileDialog;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QSplitter;
class QTabWidget;
class QTableWidget;
class QWidget;
struct TRect;
namespace kx9 {
class CCanvas;
}

class TEditPWLStringsForm : public QDialog {
    Q_OBJECT
public:
    explicit TEditPWLStringsForm(QWidget* owner = nullptr);

    // The caller's fields, set before the dialog is shown.
    int Kind = 4;     // the parameter kind, 4 to 8
    AnsiString Text;  // in: the value text; out after OK: the values joined by commas
    AnsiString XText; // kind 8: the column heads, comma-separated
    AnsiString YText; // kind 8: the row heads, comma-separated

    // Runs the dialogs of the data files; a test puts its own in place. Without one the
    // dialog runs modally.
    std::function<QString(QFileDialog&)> RunFileDialog;

    QWidget* ToolBar1 = nullptr;
    QAction* OpenPWLBtn = nullptr;
    QAction* SavePWLBtn = nullptr;
    QAction* ClearBtn = nullptr;
    QAction* SepToolButton = nullptr;
    QAction* UpdateBtn = nullptr;
    QActionGroup* ViewGroup = nullptr;
    QAction* LTXBtn = nullptr; // one curve per row
    QAction* LTYBtn = nullptr; // one curve per column
    QSplitter* Splitter1 = nullptr;
    QWidget* PaintBox = nullptr;
    QTabWidget* PWLPageControl = nullptr;
    QWidget* TableTabSheet = nullptr;
    QPlainTextEdit* EditStringsMemo = nullptr;
    QWidget* LookupTabSheet = nullptr;
    QTableWidget* TableStringGrid = nullptr;
    QWidget* ToolsTabSheet = nullptr;
    QCheckBox* DataPointsCheckBox = nullptr;
    QCheckBox* GridlinesCheckBox = nullptr;
    QCheckBox* NumbersCheckBox = nullptr;
    QMenu* PWLPopupMenu = nullptr;
    QAction* ListMenu = nullptr;
    QAction* TableMenu = nullptr;
    QAction* Settings1 = nullptr;
    QPushButton* OkBtn = nullptr;
    QPushButton* CancelBtn = nullptr;

    // Starts a showing from the fields.
    void FormShow();
    // Draws the plot off-screen and shows it; a value that cannot be read is reported here,
    // once for the same data.
    void DrawPWL();
    // Draws the plot on a canvas; false when a value could not be read (only the frame is
    // drawn then, and message holds the reader's text).
    bool DrawPlotPWL(kx9::CCanvas* canvas, AnsiString* message = nullptr);
    // Sorts the memo's pairs by x (nothing for kind 8); an x that is no number or an odd count
    // of values is reported and the memo stays.
    void Sort();
    void OkBtnClick();
    void OpenPWLBtnClick();
    void SavePWLBtnClick();
    void ClearBtnClick();
    void UpdateBtnClick();
    // The cell chosen in the grid: its curve is drawn in blue.
    void TableStringGridSelectCell(int column, int row);
    // The right button's page menu at a point of the plot.
    void PaintBoxMouseDown(const QPoint& at);
    void ListMenuClick();
    void TableMenuClick();
    void Settings1Click();

    // The memo's text in comma form: values separated by commas, blanks or line breaks,
    // joined by single commas, quoted where they need it; false with message for a value that
    // cannot be stored.
    bool CommaForm(AnsiString& text, AnsiString& message) const;
    // The plot's last drawing, the size of PaintBox.
    const QImage& PlotImage() const { return m_plot; }
    // The column and row (from 0) of the chosen cell.
    int ChosenColumn() const { return m_chosenColumn; }
    int ChosenRow() const { return m_chosenRow; }

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    using SPoint = PwlDataPoint;
    // The items of the data in pairs, and how many curves they make.
    std::vector<AnsiString> DataItems(int& curves) const;
    void DrawGraph(kx9::CCanvas* canvas, TColor colour, const TRect& rect,
                   const std::vector<SPoint>& points) const;
    void Render(bool report);
    int Columns() const; // nx
    int Rows() const;    // ny

    AnsiString m_textAtShow;
    int m_pointCount = 0;
    double m_xMin = 0.0, m_xMax = 1.0, m_yMin = 0.0, m_yMax = 1.0;
    int m_chosenColumn = 0, m_chosenRow = 0;
    QImage m_plot;
    // The data whose unreadable value was reported last; empty when the data were readable.
    AnsiString m_reported;
};

// The one dialog, when the program made it at start-up; null otherwise.
extern TEditPWLStringsForm* EditPWLStringsForm;

// Edits one data text of a kind 4 to 8 in EditPWLStringsForm, or in a dialog made for the call:
// the caption, the text (replaced after OK) and, for kind 8, the X and Y lists. True after OK.
bool EditPWLDataText(const AnsiString& caption, int kind, AnsiString& text, const AnsiString& xText,
                     const AnsiString& yText, QWidget* parent = nullptr);
