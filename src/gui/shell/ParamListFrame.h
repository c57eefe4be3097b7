#pragma once
// The parameter list: owner-drawn rows of name, unit and value with a draggable splitter, one
// current row whose value is edited in place (an edit box or a drop-down list laid over the
// row), and a file or editor button at the right end of rows that have one. The Components and
// Variables windows each embed one.
//
// The frame never stores a value on its own initiative: when the in-place editor's content
// differs from the row's value it fires OnParamChanged; the host records the undo step, then
// calls AcceptParam, which converts the text by the row's kind and writes it into the value.

#include "platform/Text.h"
#include "platform/gui/Font.h"
#include "values/Param.h"

#include <QWidget>
#include <functional>
#include <vector>

class CCmp;
class CGuiDoc;
class QComboBox;
class QFileDialog;
class QFrame;
class QLineEdit;
class QPainter;
class QScrollBar;
class QToolButton;
class TParamListFrame;

// What the editor button hands to the editor of a row's kind.
struct SParamEdit {
    TParamListFrame& frame;
    CParam& row;
    CCmp* cmp;          // the rows' component; null for the variables
    CGuiDoc* doc;       // the rows' document
    AnsiString caption; // the component's name, a full stop and the row's name ("R1.R")
    AnsiString text;    // the row's value text in; the edited text out
    // Set by an editor that stored the value itself (the code editor): the frame then reports
    // the change without storing.
    bool stored = false;
};
// An editor of one kind: true when it closed with OK, with its result in the context.
using ParamEditorFunc = bool (*)(SParamEdit& edit);
// The editor of a row kind behind the editor button; null for a kind without one.
ParamEditorFunc ParamEditorOfKind(int kind);

class TParamListFrame : public QWidget {
    Q_OBJECT
public:
    explicit TParamListFrame(QWidget* parent = nullptr);
    ~TParamListFrame() override;

    QFrame* Panel = nullptr;
    QWidget* ParamPaintBox = nullptr;
    QScrollBar* ParamScrollBar = nullptr;
    QLineEdit* ParamEdit = nullptr;
    QComboBox* ParamComboBox = nullptr;
    QToolButton* OpenBtn = nullptr;
    QToolButton* EditBtn = nullptr;

    std::vector<CParam> Params; // the rows: copies bound into the component
    int ParamCount = 0;
    CGuiDoc* GuiDoc = nullptr; // not owned
    CCmp* Cmp = nullptr;       // not owned; null for the variables
    AnsiString CmpName;
    int StartIndex = 0;
    int Index = -1;
    int VisibleCount = 0;
    int RowHeight = 11;
    int ParamWidth = 50;
    QWidget* ActiveEditor = nullptr;
    bool SkipAccept = false;
    bool PaintLocked = false;
    int DragMode = 0;
    bool AcceptGuard = false;
    std::function<void(CParam* row, QWidget* control)> OnParamChanged;
    std::function<void()> OnParamEnter;
    // The code editor stored a changed code for the row of that index.
    std::vector<char> CodeEdited;

    // Binds the rows of params (closed by a row of kind 0; null: none) after accepting what
    // was pending in the previous rows.
    void InitParamList(CGuiDoc* doc, const CParam* params, CCmp* cmp);
    void ClearParamList();
    // Lets go of the rows without accepting anything pending: their component is going.
    void DropParams();
    // The rows' font and, from its size s in points, the row height s + (s - 8) / 2 + 11.
    void SetFont(const kx9::CFont& font);
    void UpdateParams();
    void Edit();
    void SetIndex(int i);
    void Accept();
    bool CheckParam(CParam* row, QWidget* control);
    void AcceptParam(CParam* row, QWidget* control, CGuiDoc* doc);
    void SetRunningParams(bool running);

    void ShowParam(bool focus);
    void HideParam();
    void CheckVisible();
    // Works out the visible rows and the scroll bar, then repaints.
    void Repaint();

    // The file dialog of the file button: the chosen path, empty when cancelled. Tests set it
    // to answer in place of the user; unset, the dialog runs modally.
    std::function<AnsiString(QFileDialog&)> RunFileDialog;
    void OpenBtnMouseDown();
    void EditBtnMouseDown();
    void OpenBtnClick();
    void EditBtnClick();

    // The paint box's handlers, positions in its pixels.
    void ParamPaintBoxPaint(QPainter& painter);
    void ParamPaintBoxMouseDown(QPoint at);
    void ParamPaintBoxMouseMove(QPoint at);
    void ParamPaintBoxMouseUp(QPoint at);
    // The keys of the edit box and the list; true when the key was consumed.
    bool ParamEditKeyDown(int key);

    // The current row's colour, also that of the edit box and the list.
    static constexpr unsigned kCurrentColor = 0xFFEEDD; // blue FF, green EE, red DD

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool Running() const;
    bool HasAttachment() const;
    void MoveTo(int index);
    void ParamComboBoxChange();
    void AcceptNewText(const AnsiString& text);
    AnsiString EditorCaption(const CParam& row) const;
    AnsiString ControlText(QWidget* control) const;
    void AcceptFormula(CParam* row, AnsiString text);
    QFont font_;
    bool accepting_ = false;
    bool filling_ = false;
    // The value in the edit box is as shown, neither typed into nor clicked into since: a
    // click selects it whole, so that typing replaces it.
    bool freshValue_ = false;
    int splitterX_ = -1; // the band drawn while the splitter is dragged
};
