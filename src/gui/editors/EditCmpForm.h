#pragma once
// The symbol editor: the modal dialog in which the user shapes the custom symbol of one
// multi-pin component (its size, the pins on each side, the names of inputs, outputs and
// variables, the clock or output inversion, a custom gate's function, the windings' dots). The
// caller sets m_doc and m_cmp and shows it modally; everything is edited in a working copy,
// which OK alone writes into the component's custom symbol, after recording an "edit_cmp" undo
// step. The caller then rebuilds the component from its symbol.

#include "gui/editors/CmpSymbol.h"
#include "platform/StringList.h"
#include "platform/Text.h"

#include <QDialog>
#include <QImage>
#include <functional>

class CCmp;
class CGuiDoc;
class QComboBox;
class QLabel;
class QCheckBox;
class QPlainTextEdit;
class QPushButton;
class QScrollBar;
class QTabWidget;
class QWidget;

namespace kx9 {
class CCanvas;
}

class TEditCmpForm : public QDialog {
    Q_OBJECT
public:
    explicit TEditCmpForm(QWidget* parent = nullptr);
    ~TEditCmpForm() override;

    // Set by the caller before showing; not owned.
    CGuiDoc* m_doc = nullptr;
    CCmp* m_cmp = nullptr;
    // OK records its "edit_cmp" step first (the shell hook's flag).
    bool m_recordUndo = true;

    // The text-list editor for the DLL variables: the caption and the lines "name=value"; true
    // when it closed with OK, the edited lines then in lines. The editor shows its hint to
    // change the values and click OK and hides its folder button while it serves this.
    using EditLinesFunc = std::function<bool(const AnsiString& caption, TStringList& lines)>;
    EditLinesFunc EditDllVariables;

    // The shell's hook that opens the dialog for a component; removed with the form.
    void SetShellHooks();

    // ---- the controls
    QWidget* CmpPaintBox = nullptr;
    QScrollBar* HScrollBar = nullptr;
    QScrollBar* VScrollBar = nullptr;
    QComboBox* WComboBox = nullptr;
    QComboBox* HComboBox = nullptr;
    QLabel* WLabel = nullptr;
    QLabel* HLabel = nullptr;
    QComboBox* YFunctionComboBox = nullptr;
    QLabel* YFunctionLabel = nullptr;
    QCheckBox* DefaultCheckBox = nullptr;
    QTabWidget* NamesPageControl = nullptr;
    QWidget* InTabSheet = nullptr;
    QWidget* OutTabSheet = nullptr;
    QWidget* VarTabSheet = nullptr;
    QPlainTextEdit* NamesInMemo = nullptr;
    QPlainTextEdit* NamesOutMemo = nullptr;
    QPlainTextEdit* NamesVarMemo = nullptr;
    QLabel* LWarningLabel = nullptr;
    QPushButton* DLLVarsBtn = nullptr;
    QPushButton* OkBtn = nullptr;
    QPushButton* CancelBtn = nullptr;

    // ---- the working state (filled by FormShow, written back by OK)
    kx9::SSymbolPins m_pins;
    int m_view = 0;
    int m_gate = 0;
    int m_scale = 1;
    int m_x0 = 50;
    int m_y0 = 50;
    bool m_busy = false;

    kx9::ESymbolFamily Family() const;
    int TypeId() const;
    // The current size choices.
    int CurrentWidth() const;
    int CurrentHeight() const;
    // The preview as last drawn; the paint box shows it.
    const QImage& PreviewImage() const;

    void FormShow();
    void UpdateNames();
    // Draws the preview whole from the working copy, normalising it on the way.
    void UpdateImage();
    void Change();
    void HComboBoxChange();
    void NamesChanged();
    void HScrollBarChange();
    void VScrollBarChange();
    // A mouse button released at pixel (x, y) of the preview.
    void CmpPaintBoxMouseUp(int x, int y);
    void CmpPaintBoxMouseMove(int x, int y);
    void OkBtnClick();
    void DLLVarsBtnClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    friend class TCmpPaintBox;
    void Draw(kx9::CCanvas& canvas);
    void SetWarning(const char* text);
    // The memo's lines as the dialog reads them.
    static TStringList MemoLines(const QPlainTextEdit* memo);
    static void SetMemoLines(QPlainTextEdit* memo, const TStringList& lines);
    void PaintPreview();

    QImage m_image;
    bool m_inPaint = false;
};

extern TEditCmpForm* EditCmpForm;
