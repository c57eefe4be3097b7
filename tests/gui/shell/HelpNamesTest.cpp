#include "gui/common/GuiFuncs.h"
#include "gui/common/Help.h"
#include "gui/common/HelpPages.h"
#include "gui/common/KeyMaps.h"
#include "gui/common/VC.h"
#include "gui/document/GuiDoc.h"
#include "gui/document/GuiWindows.h"
#include "gui/schematic/CirWinForm.h"
#include "gui/schematic/Curs.h"
#include "gui/schematic/Element.h"
#include "gui/schematic/Pct.h"
#include "gui/schematic/Pcts.h"
#include "gui/schematic/Sheet.h"
#include "gui/shell/MainForm.h"
#include "support/gui/MainFormFixture.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <algorithm>
#include <cstring>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <regex>
#include <set>
#include <sstream>

namespace help_names_test {
namespace {

AnsiString ReadSourcePage(const char* file) {
    std::ifstream in(AnsiString(KX9_HELP_SOURCE_DIR) + "/" + file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The pages as the help's author wrote them: the hand-written ones before the key tables are
// put in (those rows come from the maps), and the generated element pages.
std::vector<std::pair<AnsiString, AnsiString>> AuthoredPages() {
    std::vector<std::pair<AnsiString, AnsiString>> pages;
    for (const SHelpPage& page : HelpPages())
        if (page.file != std::string_view("index.html"))
            pages.emplace_back(page.file, ReadSourcePage(page.file));
    for (const auto& [file, text] : HelpFolderPages(KX9_HELP_SOURCE_DIR))
        if (file.rfind("elements-", 0) == 0) pages.emplace_back(file, text);
    return pages;
}

AnsiString Decoded(AnsiString text) {
    for (const auto& [entity, plain] :
         {std::pair<const char*, const char*>{"&gt;", ">"}, {"&lt;", "<"}, {"&amp;", "&"}})
        for (auto at = text.find(entity); at != AnsiString::npos; at = text.find(entity, at))
            text.replace(at, std::strlen(entity), plain);
    std::replace(text.begin(), text.end(), '\n', ' ');
    return text;
}

// A menu entry as a page names it: without the mnemonic's "&", the trailing "..." and the key
// hint after a wide gap ("Attributes  (Tab)", "Next view    +/-").
AnsiString EntryName(const QString& caption) {
    QString text = QString(caption).remove('&');
    if (const int gap = text.indexOf("  "); gap >= 0) text.truncate(gap);
    if (const int tab = text.indexOf('\t'); tab >= 0) text.truncate(tab);
    text = text.trimmed();
    if (text.endsWith("...")) text.chop(3);
    return text.trimmed().toStdString();
}

void AddPaths(const QMenu* menu, const AnsiString& path, std::set<AnsiString>& paths) {
    for (const QAction* a : menu->actions()) {
        if (a->isSeparator()) continue;
        const AnsiString entry = path + " > " + EntryName(a->text());
        paths.insert(entry);
        if (a->menu()) AddPaths(a->menu(), entry, paths);
    }
}

void AddMenuBar(const QMenuBar* bar, std::set<AnsiString>& paths) {
    for (const QAction* top : bar->actions())
        if (top->menu()) {
            const AnsiString title = EntryName(top->text());
            paths.insert(title);
            AddPaths(top->menu(), title, paths);
        }
}

// Every text of the page inside <tag class=...>...</tag> of the given opening.
std::vector<AnsiString> Marked(const AnsiString& html, const std::string& open,
                               const std::string& close) {
    std::vector<AnsiString> found;
    for (auto at = html.find(open); at != AnsiString::npos; at = html.find(open, at)) {
        at += open.size();
        const auto end = html.find(close, at);
        if (end == AnsiString::npos) break;
        found.push_back(Decoded(html.substr(at, end - at)));
        at = end;
    }
    return found;
}

// The page without what is marked, without code and without tags: its prose.
AnsiString Prose(AnsiString html) {
    for (const auto& [open, close] : {std::pair<std::string, std::string>{"<kbd>", "</kbd>"},
                                      {"<span class=\"menu\">", "</span>"},
                                      {"<code>", "</code>"},
                                      {"<pre>", "</pre>"}})
        for (auto at = html.find(open); at != AnsiString::npos; at = html.find(open, at)) {
            const auto end = html.find(close, at);
            if (end == AnsiString::npos) break;
            html.erase(at, end + close.size() - at);
        }
    return Decoded(std::regex_replace(html, std::regex("<[^>]*>"), " "));
}

// The keys a page may name: those of its window's action map and key handler and the main
// window's, which act in every document window; a page of no window may name any window's.
std::set<AnsiString> KeysFor(const AnsiString& file) {
    std::set<AnsiString> mine, all;
    bool window = false;
    for (const SKeyMap& map : KeyMaps())
        for (const SActionKey& k : map.keys) {
            const AnsiString key = KeyText(k.key).toStdString();
            all.insert(key);
            if (file == AnsiString(map.window) + ".html" || map.window == std::string_view("main"))
                mine.insert(key);
            window = window || file == AnsiString(map.window) + ".html";
        }
    for (const SHandledKeyMap& map : HandledKeyMaps())
        for (const SHandledKey& k : map.keys) {
            all.insert(k.key);
            if (file == AnsiString(map.window) + ".html") mine.insert(k.key);
        }
    return window ? mine : all;
}

bool Names(const std::set<AnsiString>& keys, const AnsiString& key) {
    if (keys.count(key)) return true;
    // "A to Z" stands for every letter.
    return key.size() == 1 && key[0] >= 'A' && key[0] <= 'Z' && keys.count("A to Z");
}

class HelpNames : public kx9test::MainFormFixture {};

// A page names only menu commands that the windows' menus hold and keys that the windows'
// key maps or key handlers have, and it marks them so: a command or key renamed, moved or
// dropped in the program, or one the page makes up, fails here.
TEST_F(HelpNames, EveryMenuCommandAndKeyAPageNamesIsTheProgramsOwn) {
    Start();
    form->Actions["FileNewDocAction"]->trigger();
    Settle();
    CGuiDoc* doc = form->ActiveGuiDoc;
    ASSERT_NE(doc, nullptr);
    doc->OpenTran(true);
    Settle();
    doc->OpenFreq(true);
    Settle();
    ASSERT_NE(doc->m_tranWin, nullptr);
    ASSERT_NE(doc->m_freqWin, nullptr);
    // Each document window brings its menus into the menu bar while it is active.
    std::set<AnsiString> paths;
    for (QWidget* frame : {doc->m_cirWin->Form(), doc->m_tranWin->Form(), doc->m_freqWin->Form()}) {
        form->MdiArea->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(frame));
        Settle();
        AddMenuBar(form->menuBar(), paths);
    }
    ASSERT_TRUE(paths.count("Edit > Selection > Rotate left"));
    ASSERT_TRUE(paths.count("View > Phase separate"));

    const std::regex untaggedKey(
        R"((\b(Ctrl|Shift|Alt)\+\S)|(\bF([1-9]|1[0-2])\b)|(\bPg(Up|Down|Dn)\b))");
    const std::regex untaggedPath(R"(\b(File|Edit|View|Schematic|Transient|AC|Window|Help) > )");
    int named = 0;
    for (const auto& [file, html] : AuthoredPages()) {
        ASSERT_FALSE(html.empty()) << file;
        for (const AnsiString& path : Marked(html, "<span class=\"menu\">", "</span>")) {
            ++named;
            EXPECT_TRUE(paths.count(path)) << file << ": no menu command " << path;
        }
        const std::set<AnsiString> keys = KeysFor(file);
        for (const AnsiString& key : Marked(html, "<kbd>", "</kbd>")) {
            ++named;
            EXPECT_TRUE(Names(keys, key)) << file << ": no key " << key;
        }
        const AnsiString prose = Prose(html);
        std::smatch m;
        // The element pages' prose is made from the tables, whose parameter names (F1) are no
        // keys.
        const bool generated = file.rfind("elements-", 0) == 0;
        if (!generated && std::regex_search(prose, m, untaggedKey))
            ADD_FAILURE() << file << ": a key not marked as one: " << m.str() << " in ..."
                          << prose.substr(std::max<long>(0, m.position() - 40), 80);
        if (std::regex_search(prose, m, untaggedPath))
            ADD_FAILURE() << file << ": a menu command not marked as one: ..."
                          << prose.substr(m.position(), 60);
    }
    EXPECT_GT(named, 100);
}

// Each key the schematic page's table names from the window's key handler acts there: a row
// whose key the handler does not read, or a row without a case here, fails.
TEST_F(HelpNames, EveryKeyOfTheSchematicsHandlerTableActsInTheWindow) {
    Start();
    form->Actions["FileNewDocAction"]->trigger();
    Settle();
    CGuiDoc* doc = form->ActiveGuiDoc;
    ASSERT_NE(doc, nullptr);
    auto* win = static_cast<TCirWinForm*>(doc->m_cirWin);
    CSheet* sheet = win->GetSheet();
    ASSERT_NE(sheet, nullptr);
    CCurs* curs = sheet->Curs();
    auto key = [&](int k, Qt::KeyboardModifiers m = Qt::NoModifier) {
        win->FormKeyDown(k, m);
        win->FormKeyUp(Qt::NoModifier);
        Settle();
    };
    auto count = [&] { return sheet->Pcts()->GetSize(); };
    // Back to an empty sheet in selection mode, nothing carried, the cursor at (5, 5).
    auto reset = [&] {
        key(Qt::Key_Escape);
        while (count() > 0) {
            sheet->SelectSheetAll(true, nullptr);
            doc->DeleteSelected(true);
            Settle();
        }
        curs->m_pos = {5, 5};
        curs->m_dir = 0;
    };
    using Check = std::function<bool()>;
    const std::map<AnsiString, Check> cases = {
        {"Space",
         [&] {
             key(Qt::Key_Space);
             return curs->m_mode == CCurs::kWireMode;
         }},
        {"Arrow keys",
         [&] {
             key(Qt::Key_Right);
             return curs->m_pos == TPoint{6, 5};
         }},
        {"Shift+Arrow keys",
         [&] {
             const double x = sheet->VC()->m_centerX;
             key(Qt::Key_Right, Qt::ShiftModifier);
             return sheet->VC()->m_centerX == x + 1;
         }},
        {"Enter",
         [&] {
             key(Qt::Key_R);
             const int n = count();
             key(Qt::Key_Return);
             return count() == n + 1 && !curs->m_elem;
         }},
        {"Esc",
         [&] {
             key(Qt::Key_R);
             const bool carried = curs->m_elem != nullptr;
             key(Qt::Key_Escape);
             return carried && !curs->m_elem;
         }},
        {"A to Z",
         [&] {
             key(Qt::Key_C);
             return curs->m_elem && curs->m_elemType.rfind("C", 0) == 0;
         }},
        {"G",
         [&] {
             key(Qt::Key_G);
             return count() == 1 && sheet->Pcts()->GetAt(0)->GetPctType() == PCT_GROUND;
         }},
        {"+",
         [&] {
             key(Qt::Key_R);
             const int view = curs->m_elem->m_view, dir = curs->m_elem->m_dir;
             key(Qt::Key_Plus, Qt::ShiftModifier);
             return curs->m_elem->m_view != view || curs->m_elem->m_dir != dir;
         }},
        {"-",
         [&] {
             key(Qt::Key_R);
             const int view = curs->m_elem->m_view, dir = curs->m_elem->m_dir;
             key(Qt::Key_Minus);
             return curs->m_elem->m_view != view || curs->m_elem->m_dir != dir;
         }},
        {".",
         [&] {
             key(Qt::Key_Period);
             return count() == 1 && sheet->Pcts()->GetAt(0)->GetPctType() == PCT_DOT;
         }},
        {"Home",
         [&] {
             sheet->VC()->m_centerX = 40;
             key(Qt::Key_Home);
             return sheet->VC()->m_centerX == 5;
         }},
        {"Ctrl+Home",
         [&] {
             key(Qt::Key_G);
             sheet->VC()->m_centerX = 40;
             key(Qt::Key_Home, Qt::ControlModifier);
             return sheet->VC()->m_centerX < 10;
         }},
        {"Shift+Home",
         [&] {
             key(Qt::Key_G);
             // A rectangle drawn around the ground by the mouse stays shown.
             const auto at = [&](TPoint g) { return sheet->VC()->GridToScreen(g); };
             win->PaintBoxMouseDown(Qt::LeftButton, at({3, 3}), Qt::NoModifier);
             win->PaintBoxMouseMove(at({8, 9}), Qt::NoModifier);
             win->PaintBoxMouseUp(Qt::LeftButton, at({8, 9}), Qt::NoModifier);
             Settle();
             if (!curs->m_rectSelection) return false;
             const int size = sheet->VC()->m_size;
             sheet->VC()->m_centerX = 40;
             key(Qt::Key_Home, Qt::ShiftModifier);
             return sheet->VC()->m_centerX < 10 && sheet->VC()->m_size != size;
         }},
    };
    for (const SHandledKeyMap& map : HandledKeyMaps()) {
        if (map.window != std::string_view("schematic")) continue;
        for (const SHandledKey& k : map.keys) {
            const auto c = cases.find(k.key);
            if (c == cases.end()) {
                ADD_FAILURE() << "no case for " << k.key;
                continue;
            }
            reset();
            EXPECT_TRUE(c->second()) << k.key << " does not act as its row says";
        }
    }
    reset();
}

// The code page teaches the words that mean something in formulas and programs; the words of
// command scripts, which mean nothing here, and the internal topic numbers are not shown,
// while F1 on any word of the editor still finds its place.
TEST(HelpCodePage, ShowsNeitherTopicNumbersNorCommandWords) {
    AnsiString html;
    for (const auto& [file, text] : HelpFolderPages(KX9_HELP_SOURCE_DIR))
        if (file == "code.html") html = text;
    ASSERT_FALSE(html.empty());
    const AnsiString prose = " " + Prose(html) + " ";
    for (const SHelpWord& w : HelpWords()) {
        // As a table cell of its own, or as the text of a topic's anchor.
        const AnsiString number = std::to_string(w.context) + "</td>";
        EXPECT_EQ(html.find("<td>" + number), AnsiString::npos) << number;
        EXPECT_EQ(html.find("</a>" + number), AnsiString::npos) << number;
        if (w.context < 600) continue;
        EXPECT_FALSE(std::regex_search(
            prose, std::regex("[^a-z.]" + std::regex_replace(w.word, std::regex("\\."), "\\.") +
                              "[^a-z.]")))
            << w.word;
    }
    EXPECT_NE(prose.find("sqrt"), AnsiString::npos);
}

// Every parameter row of every element page says what the parameter means, and the two-pin
// parts say which pin their V and I traces count from.
TEST(HelpElementPages, EveryParameterHasItsMeaningAndTwoPinPartsTheirReference) {
    const std::regex row("<tr><td>([^<]*)</td><td>[^<]*</td><td>[^<]*</td><td>[^<]*</td>"
                         "<td>([^<]*)</td></tr>");
    int rows = 0;
    for (const auto& [file, html] : HelpFolderPages(KX9_HELP_SOURCE_DIR)) {
        if (file.rfind("elements-", 0) != 0) continue;
        if (html.find("<th>Parameter</th>") != AnsiString::npos) {
            EXPECT_NE(html.find("<th>Meaning</th>"), AnsiString::npos) << file;
        }
        for (std::sregex_iterator it(html.begin(), html.end(), row), end; it != end; ++it) {
            ++rows;
            EXPECT_FALSE((*it)[2].str().empty()) << file << ": " << (*it)[1];
        }
    }
    EXPECT_GT(rows, 500);
    AnsiString r, v;
    for (const auto& [file, html] : HelpFolderPages(KX9_HELP_SOURCE_DIR)) {
        if (file == "elements-r.html") r = html;
        if (file == "elements-v.html") v = html;
    }
    EXPECT_NE(r.find("Reference: V(X) is the potential of pin 1"), AnsiString::npos);
    EXPECT_NE(r.find("flows into pin 1, through the component and out of pin 0"), AnsiString::npos);
    EXPECT_NE(v.find("flows from pin 0 through the source and out of pin 1"), AnsiString::npos);
    // The sine's two levels, as a new user asks about them.
    EXPECT_NE(v.find("<td>V1</td><td>V</td><td>number or formula</td><td>10</td><td>Amplitude"),
              AnsiString::npos);
    EXPECT_NE(v.find("<td>V0</td><td>V</td><td>number or formula</td><td>0</td><td>Offset"),
              AnsiString::npos);
}

} // namespace
} // namespace help_names_test
