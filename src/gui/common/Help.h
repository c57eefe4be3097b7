#pragma once
// The help: HTML pages in the folder "help" beside the program, the map from the help contexts
// that windows, element types and words of the code editor carry to those pages, and the help
// window that shows them (back, forward, contents and a search over every page).

#include "platform/Text.h"

#include <QWidget>
#include <span>
#include <string_view>
#include <vector>

class QLineEdit;
class QTextBrowser;
struct SElemType;

// The help contexts of the program's own windows that have one of their own.
inline constexpr int kHelpGeneral = 1; // the contents
inline constexpr int kHelpCodeEditor = 250;
inline constexpr int kHelpSchematic = 300;
inline constexpr int kHelpTransient = 400;
inline constexpr int kHelpAC = 500;
inline constexpr int kHelpComponents = 10000;
// The code editor's "return" opens the topic of the code block's return value.
inline constexpr int kHelpCodeReturn = 2581;

// A hand-written page: its file in the help folder and its title.
struct SHelpPage {
    const char* file;
    const char* title;
};

// A window whose help is a page (and anchor) of its own: by its form's object name, with the
// help context it carries when it has its own.
struct SWindowHelp {
    const char* window;
    int context; // 0: the window carries the general context
    const char* page;
};

// One element family: the types whose codes begin with the letter share one page.
struct SElemFamily {
    char letter;
    const char* file;
    const char* title;
};

std::span<const SHelpPage> HelpPages();
std::span<const SWindowHelp> WindowHelp();
std::span<const SElemFamily> ElemFamilies();

// The family of a type's code ("R_R", "_R_R45" -> 'R'); null when none.
const SElemFamily* ElemFamilyOf(std::string_view code);
// The element types that the help describes: every registered type and the net label, in
// palette order.
std::vector<const SElemType*> HelpElemTypes();

// The page of a help context, as a file of the help folder with an optional anchor
// ("elements-r.html#R_R"); empty when no page belongs to the context.
AnsiString HelpPageOfContext(int context);
// The page of a window by its object name; empty when it has none of its own.
AnsiString HelpPageOfWindow(std::string_view objectName);
// The page for a widget: the innermost window around it that answers a context with a page
// (a help source's present one, else its "helpContext" property), or has a page of its own;
// the contents when none does.
AnsiString HelpPageFor(QWidget* widget);

// A window whose help context follows from what it shows (the carried component, the word
// at the caret); the help asks it at the moment of F1.
class CHelpSource {
public:
    virtual ~CHelpSource() = default;
    virtual int HelpContextNow() = 0;
};

// The help window: one for the program, made on first use.
class THelpWindow : public QWidget {
    Q_OBJECT
public:
    explicit THelpWindow(const QString& folder);

    // Shows page (a file of the folder with an optional anchor); the contents when empty.
    void Open(const AnsiString& page);
    // The file and anchor shown, as Open takes them.
    AnsiString Page() const;
    // The shown page's title.
    QString Title() const;
    // Lists the pages holding every word of the text, as a page of links.
    void Search(const QString& text);
    QTextBrowser* Browser() const { return m_browser; }

private:
    QString m_folder;
    QTextBrowser* m_browser = nullptr;
    QLineEdit* m_search = nullptr;
};

// The folder of the help pages, from the help file's path; empty when it lacks its contents.
QString HelpFolder();
// Opens the help window at the page of the context (the contents when it has none); a missing
// help folder is reported once per run, as HelpFileCheck does, and nothing opens.
void ShowHelp(int context);
// Opens the help window at the page for the widget (HelpPageFor).
void ShowHelpFor(QWidget* widget);
// The help window when one was made; null before the first help.
THelpWindow* HelpWindow();
// F1 that no window's own help command took opens the help of the focused window.
void InstallHelpKey();
