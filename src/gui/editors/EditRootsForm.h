#pragma once
// The editor of a roots parameter: the zeros and poles of a transfer function or impedance in
// root form, in two small tables that keep complex roots as conjugate pairs (two rows), at most
// five entries each, and drawn in the complex s-plane (zeros as circles, poles as crosses).
//
// The roots text, read and written here: the zero count, then two items (real, imaginary) per
// zero entry, the pole count and two items per pole entry; a complex root takes two entries,
// the root and its conjugate. Items are comma texts; numbers may carry scale letters.
//
// The parameter list's editor button for a roots row (kind 20):
//
//     AnsiString roots = *row.Text();
//     if (TEditRootsForm::Execute(this, caption, roots)) AcceptText(roots);
//
// where AcceptText is the list's acceptance of a new row text.

#include "gui/common/EntryCheck.h"
#include "gui/editors/RootsText.h"
#include "platform/Text.h"
#include "platform/Types.h"

#include <QDialog>
#include <QImage>

class QAction;
class QPushButton;
class QTabWidget;
class QTableWidget;
class QWidget;

class TEditRootsForm : public QDialog {
    Q_OBJECT
public:
    // The plot's colours (blue-green-red as the program's colours are kept).
    static constexpr TColor kBackColor = 0xEEEEEE;
    static constexpr TColor kAxisColor = 0x808080;
    static constexpr TColor kZeroColor = 0x0000FF;
    static constexpr TColor kPoleColor = 0xFF0000;

    explicit TEditRootsForm(QWidget* parent = nullptr);

    // Shows the form modally with caption and the roots text. True after OK, the text then
    // written afresh from the tables; false after Cancel, the text unchanged. An entry that
    // cannot be accepted keeps the form open with it, after its message.
    static bool Execute(QWidget* parent, const AnsiString& caption, AnsiString& rootsText);
    bool Edit(const AnsiString& caption, AnsiString& rootsText);

    AnsiString RootsText; // in before the showing, out after OK
    SRootList Zeros, Poles;

    QWidget* PaintBox = nullptr;
    QTabWidget* PageControl = nullptr;
    QTableWidget* ZeroStringGrid = nullptr;
    QTableWidget* PoleStringGrid = nullptr;
    QAction* ZeroMinus = nullptr;
    QAction* ZeroDelete = nullptr;
    QAction* ZeroUpdate = nullptr;
    QAction* PoleMinus = nullptr;
    QAction* PoleDelete = nullptr;
    QAction* PoleUpdate = nullptr;
    QPushButton* OkBtn = nullptr;
    QPushButton* CancelBtn = nullptr;

    void FormShow();
    // RootsText into the two lists; false after "Wrong roots data", both lists then empty.
    bool CreateRoots();
    // One list into its table, with the "-->" arrow on the selected entry.
    void UpdateList(bool poles);
    // One table read back into its list; false after the cell's message, the list unchanged.
    bool AcceptList(bool poles);
    // The plot drawn afresh and shown.
    void DrawRoots();
    // The plot's last drawing, the size of PaintBox.
    const QImage& PlotImage() const { return m_plot; }
    // The roots text of two lists: counts with "%i", numbers with 8 significant digits.
    static AnsiString RootsToText(const SRootList& zeros, const SRootList& poles);

    // The tables' commands: Enter and Update, Remove, Delete all, and a cell chosen.
    void UpdateRoots(bool poles);
    void RemoveRoot(bool poles);
    void DeleteRoots(bool poles);
    void SelectRow(bool poles, int row);
    void OkBtnClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    SRootList& List(bool poles) { return poles ? Poles : Zeros; }
    QTableWidget* Grid(bool poles) const { return poles ? PoleStringGrid : ZeroStringGrid; }
    void PlaceArrow(bool poles);
    void UpdateActions();
    void RenderRoots();

    QImage m_plot;
    bool m_filling = false; // the tables are being filled: their cell changes are no choice
    // The box of a refused table: while it is open, what its focus change ends reads nothing.
    kx9::CEntryCheck m_entries;
};
