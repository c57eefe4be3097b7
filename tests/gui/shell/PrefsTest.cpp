/*
 * Checks how the global Preferences record is filled with defaults, brought back into range,
 * written to an XML file and read from it. Tests set fields of the record directly, call the
 * function under test and read the fields again, so the fixtures reset the record around each
 * test. The file tests work in a temporary folder of their own and mostly feed the loader literal
 * XML. PlaceOnMonitor stands apart: it works on its arguments alone, so its test uses no fixture.
 */
#include "gui/shell/Prefs.h"

#include "gui/common/Preferences.h"
#include "values/XMLNode.h"

#include <QDir>
#include <QTemporaryDir>
#include <csignal>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/resource.h>

namespace prefs_test {
namespace {

// Every test starts from the values of a fresh start.
class PrefsTest : public ::testing::Test {
protected:
    void SetUp() override { Preferences = SPreferences{}; }
    // Preferences is global, so values left by one test would otherwise reach later tests in the
    // same program, including those without this fixture.
    void TearDown() override { Preferences = SPreferences{}; }
};

// Replaces what the file held. The stream is a temporary that closes at the end of the statement,
// so the text is on disk before a test loads it.
void WritePrefsTestFile(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}
// Binary mode keeps the bytes as stored, which a comparison with the old text needs. A file that
// cannot be opened gives an empty string.
std::string ReadPrefsTestFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST_F(PrefsTest, SchemeNumbersOutsideOneToThreeChangeNothing) {
    Preferences.DocAuthor = "Ann";
    Preferences.CirBckColor = 0x123456;
    Preferences.TranVertSize = 77;
    // Both numbers lie just outside the accepted 0 to 3. Zero is not tried here, because it
    // restores the defaults, as the next test shows.
    for (int scheme : {4, -1}) {
        SetDefaultPreferences(scheme);
        EXPECT_EQ(Preferences.DocAuthor, "Ann");
        EXPECT_EQ(Preferences.CirBckColor, 0x123456);
        EXPECT_EQ(Preferences.TranVertSize, 77);
    }
}

TEST_F(PrefsTest, DefaultsKeepColoursCustomColoursAndStartFlags) {
    SPreferences& p = Preferences;
    p.CustomColors = "1,2";
    p.AppShowRegistry = false;
    p.AppShowSubscribe = false;
    p.CirFont = {"Arial", 30, 0x111111, true, true};
    p.TranFont.color = 0x222222;
    p.CirSelColor = 0x333333;
    p.TranTraceColor[7] = 0x444444;
    p.DocAuthor = "Ann";
    p.TranWheelShift = 0;
    p.CirWarning[2] = true;
    SetDefaultPreferences(0);
    EXPECT_EQ(p.CustomColors, "1,2");
    EXPECT_FALSE(p.AppShowRegistry);
    EXPECT_FALSE(p.AppShowSubscribe);
    // A font is reset only in part: Arial 30 goes back to Tahoma 10 with both style flags off,
    // while its colour 0x111111 stays.
    EXPECT_EQ(p.CirFont, (kx9::CFont{"Tahoma", 10, 0x111111, false, false}));
    EXPECT_EQ(p.TranFont, (kx9::CFont{"Tahoma", 8, 0x222222, false, false}));
    EXPECT_EQ(p.CirSelColor, 0x333333);
    EXPECT_EQ(p.TranTraceColor[7], 0x444444);
    EXPECT_EQ(p.DocAuthor, "Unknown");
    EXPECT_EQ(p.TranWheelShift, 4);
    EXPECT_FALSE(p.CirWarning[2]);
    // The defaults must pass the range check unchanged. TranFont is looked at again because its
    // default of 8 differs from the 10 that replaces a size of 0.
    EXPECT_TRUE(CheckPreferences());
    EXPECT_EQ(p.TranFont.size, 8);
}

// The size, width and author are given values other than the defaults, so a scheme that reset more
// than colours would fail here.
TEST_F(PrefsTest, ColourSchemesChangeColoursOnly) {
    SPreferences& p = Preferences;
    p.CirFont.size = 33;
    p.TranLineWidth = 7;
    p.DocAuthor = "Ann";
    SetDefaultPreferences(2);
    EXPECT_EQ(p.CirBckColor, 0xFFFFFF);
    EXPECT_EQ(p.CirElemColor, 0xFF0000);
    EXPECT_EQ(p.CirFont.color, 0x000000);
    EXPECT_EQ(p.TranBckSelectedColor, 0xFFEEEE);
    EXPECT_EQ(p.TranTraceColor[3], 0x800080);
    EXPECT_EQ(p.LegendBckSelectedColor, 0xFFEEEE);
    EXPECT_EQ(p.CirFont.size, 33);
    EXPECT_EQ(p.CirFont.name, "Tahoma");
    EXPECT_EQ(p.TranLineWidth, 7);
    EXPECT_EQ(p.DocAuthor, "Ann");
    // Applied on top of scheme 2 without a reset between them, so a scheme has to overwrite what
    // the one before it set: LegendBckSelectedColor goes from 0xFFEEEE to 0x808080.
    SetDefaultPreferences(3);
    EXPECT_EQ(p.CirDisabledColor, 0xDDDDDD);
    EXPECT_EQ(p.TranFont.color, 0x808080);
    EXPECT_EQ(p.TranTraceColor[6], 0xCCCCCC);
    EXPECT_EQ(p.LegendBckSelectedColor, 0x808080);
}

// The legend colours are chosen while the scheme is applied, so LegendColorBox has to be set first
// and the scheme applied again after a change. Off gives light text on black, on gives black text
// on white.
TEST_F(PrefsTest, BlackSchemeLegendFollowsTheColourBox) {
    SPreferences& p = Preferences;
    p.LegendColorBox = false;
    SetDefaultPreferences(1);
    EXPECT_EQ(p.LegendTextColor, 0xC0C0C0);
    EXPECT_EQ(p.LegendBckColor, 0x000000);
    EXPECT_EQ(p.LegendBckSelectedColor, 0xFF0000);
    p.LegendColorBox = true;
    SetDefaultPreferences(1);
    EXPECT_EQ(p.LegendTextColor, 0x000000);
    EXPECT_EQ(p.LegendBckColor, 0xFFFFFF);
    EXPECT_EQ(p.LegendBckSelectedColor, 0x800000);
    // The flag counts in scheme 2 as well: with it on the selected background is 0x800000, against
    // 0xFFEEEE in the test above, which leaves the flag at its starting value.
    SetDefaultPreferences(2);
    EXPECT_EQ(p.LegendBckSelectedColor, 0x800000);
}

// A value out of range is not moved to the nearest limit but replaced by a fixed one: timer values
// 99 and 1001 both become 500. The replacement can depend on the side, as VertSize 5 gives 20 and
// 20000 gives 150. It need not be the default either: TranWheelShift 6 becomes 2, though scheme 0
// sets 4.
TEST_F(PrefsTest, CheckPutsValuesBackToTheirFixedValues) {
    SPreferences& p = Preferences;
    // One field under test: set stores the trial value, get reads the same field back, and what
    // names the case in a failure message. Both functions reach the global record through the
    // reference p, so they still work after the loop replaces its contents.
    struct Case {
        const char* what;
        std::function<void()> set;
        std::function<int()> get;
        int expected;
    };
    // Where the expected value equals the one set, the case marks a value that is still accepted:
    // CodeFont 200, and the timer's limits 100 and 1000.
    const Case cases[] = {
        {"TranFont 0", [&] { p.TranFont.size = 0; }, [&] { return p.TranFont.size; }, 10},
        {"CirElemFont 0", [&] { p.CirElemFont.size = 0; }, [&] { return p.CirElemFont.size; }, 8},
        {"CodeFont 250", [&] { p.CodeFont.size = 250; }, [&] { return p.CodeFont.size; }, 12},
        {"CodeFont 200", [&] { p.CodeFont.size = 200; }, [&] { return p.CodeFont.size; }, 200},
        {"CirFont 101", [&] { p.CirFont.size = 101; }, [&] { return p.CirFont.size; }, 10},
        {"VertSize 5", [&] { p.TranVertSize = 5; }, [&] { return int(p.TranVertSize); }, 20},
        {"VertSize 20000", [&] { p.TranVertSize = 20000; }, [&] { return int(p.TranVertSize); },
         150},
        {"VertSize -3", [&] { p.TranVertSize = -3; }, [&] { return int(p.TranVertSize); }, 20},
        {"HorSize 10", [&] { p.TranHorSize = 10; }, [&] { return int(p.TranHorSize); }, 25},
        {"Units -1", [&] { p.CirElemUnits = -1; }, [&] { return p.CirElemUnits; }, 2},
        {"WheelCtrlShift 4", [&] { p.CirWheelCtrlShift = 4; }, [&] { return p.CirWheelCtrlShift; },
         0},
        {"TranWheelCtrl 7", [&] { p.TranWheelCtrl = 7; }, [&] { return p.TranWheelCtrl; }, 4},
        {"TranWheelShift 6", [&] { p.TranWheelShift = 6; }, [&] { return p.TranWheelShift; }, 2},
        {"WireWidth 0", [&] { p.CirWireWidth = 0; }, [&] { return p.CirWireWidth; }, 1},
        {"CursWidth -1", [&] { p.CirCursWidth = -1; }, [&] { return p.CirCursWidth; }, 2},
        {"LineWidth 31", [&] { p.TranLineWidth = 31; }, [&] { return int(p.TranLineWidth); }, 1},
        {"PointSize 9", [&] { p.TranDataPointSize = 9; }, [&] { return int(p.TranDataPointSize); },
         1},
        {"LeftRight 2", [&] { p.TranLeftRight = 2; }, [&] { return int(p.TranLeftRight); }, 0},
        {"LegendFont 0", [&] { p.LegendFontSize = 0; }, [&] { return int(p.LegendFontSize); }, 8},
        {"Frame 11", [&] { p.LegendFrameWidth = 11; }, [&] { return int(p.LegendFrameWidth); }, 2},
        {"Timer 99", [&] { p.TranUpdateStatusTimer = 99; },
         [&] { return int(p.TranUpdateStatusTimer); }, 500},
        {"Timer 1001", [&] { p.TranUpdateStatusTimer = 1001; },
         [&] { return int(p.TranUpdateStatusTimer); }, 500},
        {"Timer 100", [&] { p.TranUpdateStatusTimer = 100; },
         [&] { return int(p.TranUpdateStatusTimer); }, 100},
        {"Timer 1000", [&] { p.TranUpdateStatusTimer = 1000; },
         [&] { return int(p.TranUpdateStatusTimer); }, 1000},
    };
    for (const Case& c : cases) {
        // Starting afresh leaves the case's own field as the only one that can be out of range, so
        // the result of CheckPreferences speaks for that field alone.
        p = SPreferences{};
        c.set();
        const int before = c.get();
        const bool unchanged = CheckPreferences();
        EXPECT_EQ(c.get(), c.expected) << c.what;
        // CheckPreferences returns true when it had nothing to correct. Timer 100 stays 100, so
        // true is expected; timer 99 becomes 500, so false is.
        EXPECT_EQ(unchanged, before == c.expected) << c.what;
    }
}

// The last four numbers of a placement are left, top, width and height. The window keeps its size
// and is shifted until at least 100 pixels of its width, and of its height at the bottom, lie on
// the monitor.
TEST(PrefsPlacement, WindowStaysWithinReachOfTheMonitor) {
    const TRect m{0, 0, 1920, 1080};
    // The right edge would be at -5000 + 700 = -4300. It is brought to 100, which puts the left
    // edge at -600.
    TRect r = PlaceOnMonitor({0, -5000, 100, 700, 600}, m);
    EXPECT_EQ(r.right, m.left + 100);
    EXPECT_EQ(r.right - r.left, 700);
    r = PlaceOnMonitor({0, 10, 100000, 700, 600}, m);
    EXPECT_EQ(r.top, m.bottom - 100);
    // Both directions are corrected in one call: left becomes 1920 - 100 = 1820, and top goes from
    // -20 to 0, since the upper edge may not lie above the monitor.
    r = PlaceOnMonitor({0, 5000, -20, 700, 600}, m);
    EXPECT_EQ(r.left, 1820);
    EXPECT_EQ(r.top, 0);
    r = PlaceOnMonitor({0, 10, 10, 700, 600}, m);
    EXPECT_EQ(r, (TRect{10, 10, 710, 610}));
}

// Adds a temporary folder for each test, removed with the fixture. No file exists at path() until
// a test writes one.
class PrefsFileTest : public PrefsTest {
protected:
    QTemporaryDir dir;
    std::string path() const { return (dir.path() + "/kx9_vora.kxp").toStdString(); }
};

TEST_F(PrefsFileTest, MissingOrForeignFileChangesNothing) {
    AnsiString prev;
    Preferences.AppBeep = false;
    EXPECT_FALSE(LoadPreferencesFile(path(), nullptr, prev));
    // Well-formed, but with another root element. Its Beep is the opposite of the value set above,
    // so reading it in spite of the root would show.
    WritePrefsTestFile(path(), "<?xml version=\"1.0\"?>\n<KX9_document><Application Beep=\"true\" "
                               "/></KX9_document>\n");
    EXPECT_FALSE(LoadPreferencesFile(path(), nullptr, prev));
    EXPECT_FALSE(Preferences.AppBeep);
    EXPECT_TRUE(prev.empty());
}

TEST_F(PrefsFileTest, AbsentElementsKeepTheirValues) {
    WritePrefsTestFile(path(), "<?xml version=\"1.0\"?>\n<KX9_preferences>\n"
                               "  <Application Beep=\"false\" />\n</KX9_preferences>\n");
    Preferences.DocAuthor = "Ann";
    Preferences.CirBckColor = 0x010203;
    AnsiString prev;
    ASSERT_TRUE(LoadPreferencesFile(path(), nullptr, prev));
    EXPECT_FALSE(Preferences.AppBeep);
    EXPECT_EQ(Preferences.DocAuthor, "Ann");
    EXPECT_EQ(Preferences.CirBckColor, 0x010203);
    EXPECT_TRUE(Preferences.AppNewUpdate);
    EXPECT_EQ(prev, "0.0.0.0");
}

TEST_F(PrefsFileTest, VersionOfTheFileSetsThePreviousVersion) {
    const char* form = "<?xml version=\"1.0\"?>\n<KX9_preferences>\n  <Version Ver=\"%s\" "
                       "Rev=\"%s\" Core=\"%s\" GUI=\"%s\" />\n</KX9_preferences>\n";
    char text[512];
    std::snprintf(text, sizeof text, form, "2", "5", "40", "7");
    WritePrefsTestFile(path(), text);
    AnsiString prev;
    ASSERT_TRUE(LoadPreferencesFile(path(), nullptr, prev));
    EXPECT_EQ(prev, "2.5.40.7");
    std::snprintf(text, sizeof text, form, "3", "12", "59", "12");
    WritePrefsTestFile(path(), text);
    prev.clear();
    ASSERT_TRUE(LoadPreferencesFile(path(), nullptr, prev));
    EXPECT_TRUE(prev.empty());
}

// Loading corrects what it reads, so a damaged or hand-edited file cannot bring in values out of
// range. The replacements are the fixed ones of the range check, for example LineWidth 0 gives 1.
TEST_F(PrefsFileTest, OutOfRangeValuesAreReadBackClamped) {
    WritePrefsTestFile(path(),
                       "<?xml version=\"1.0\"?>\n<KX9_preferences>\n"
                       "  <Globals><CodeFont name=\"Mono\" size=\"250\" /></Globals>\n"
                       "  <Schematic>\n"
                       "    <Schematic LineWidth=\"0\" CursWidth=\"11\"><Font name=\"Sans\" "
                       "size=\"0\" color=\"1,2,3\" /></Schematic>\n"
                       "    <Components Units=\"-1\" R=\"2.5\" C=\"-1e-9\" L=\"0\" Vd=\"-0.7\" />\n"
                       "    <Mouse WheelCtrlShift=\"4\" />\n"
                       "  </Schematic>\n"
                       "  <Graphs>\n"
                       "    <Graphs VertSize=\"5\" HorSize=\"20000\" LeftRight=\"3\">"
                       "<Font size=\"0\" /></Graphs>\n"
                       "    <Legend FontSize=\"500\" FrameWidth=\"-2\" />\n"
                       "    <Mouse WheelCtrl=\"7\" WheelShift=\"6\" />\n"
                       "  </Graphs>\n"
                       "  <Transient UpdateStatusTimer=\"99\" />\n"
                       "</KX9_preferences>\n");
    AnsiString prev;
    ASSERT_TRUE(LoadPreferencesFile(path(), nullptr, prev));
    const SPreferences& p = Preferences;
    // Only the bad part of a font is replaced: the name Mono from the file stays while size 250
    // becomes 12.
    EXPECT_EQ(p.CodeFont, (kx9::CFont{"Mono", 12, 0, false, false}));
    EXPECT_EQ(p.CirWireWidth, 1);
    EXPECT_EQ(p.CirCursWidth, 2);
    // A colour is written as three decimal numbers with the first in the lowest byte, so 1,2,3
    // becomes 0x030201.
    EXPECT_EQ(p.CirFont, (kx9::CFont{"Sans", 10, 0x030201, false, false}));
    EXPECT_EQ(p.CirElemUnits, 2);
    // The component values are checked too: 2.5 is kept, while the zero for L and the negative
    // numbers for C and Vd are not.
    EXPECT_EQ(p.CirElemR, 2.5);
    EXPECT_EQ(p.CirElemC, 1e-9);
    EXPECT_EQ(p.CirElemL, 1e-6);
    EXPECT_EQ(p.CirElemVd, 0.0);
    EXPECT_EQ(p.CirWheelCtrlShift, 0);
    EXPECT_EQ(p.TranVertSize, 20);
    EXPECT_EQ(p.TranHorSize, 100);
    EXPECT_EQ(p.TranLeftRight, 0);
    EXPECT_EQ(p.TranFont.size, 10);
    EXPECT_EQ(p.LegendFontSize, 8);
    EXPECT_EQ(p.LegendFrameWidth, 2);
    EXPECT_EQ(p.TranWheelCtrl, 4);
    EXPECT_EQ(p.TranWheelShift, 2);
    EXPECT_EQ(p.TranUpdateStatusTimer, 500);
}

// Colors is read only as a child of the outer Graphs element that also has an inner Graphs child.
// Inside the inner element, or without it, the colour keeps its value, and only the third file
// sets it.
TEST_F(PrefsFileTest, GraphColoursAreReadOnlyBesideTheInnerGraphsElement) {
    WritePrefsTestFile(path(), "<?xml version=\"1.0\"?>\n<KX9_preferences><Graphs>"
                               "<Graphs><Colors Bck=\"1,1,1\" /></Graphs>"
                               "</Graphs></KX9_preferences>\n");
    AnsiString prev;
    ASSERT_TRUE(LoadPreferencesFile(path(), nullptr, prev));
    EXPECT_EQ(Preferences.TranBckColor, 0x000000);
    WritePrefsTestFile(path(), "<?xml version=\"1.0\"?>\n<KX9_preferences><Graphs>"
                               "<Colors Bck=\"1,1,1\" /></Graphs></KX9_preferences>\n");
    ASSERT_TRUE(LoadPreferencesFile(path(), nullptr, prev));
    EXPECT_EQ(Preferences.TranBckColor, 0x000000);
    WritePrefsTestFile(path(), "<?xml version=\"1.0\"?>\n<KX9_preferences><Graphs><Graphs />"
                               "<Colors Bck=\"1,1,1\" /></Graphs></KX9_preferences>\n");
    ASSERT_TRUE(LoadPreferencesFile(path(), nullptr, prev));
    EXPECT_EQ(Preferences.TranBckColor, 0x010101);
}

TEST_F(PrefsFileTest, SavedFileReadBackReproducesEveryValue) {
    SPreferences& p = Preferences;
    // Quotes, angle brackets and a line break in these texts have a special meaning in XML, so
    // they come back intact only if writing and reading treat them alike.
    p.CustomColors = "255,65280, \"x\"";
    p.CodeFont = {"Liberation Mono", 13, 0x0A0B0C, true, false};
    p.AppBeep = false;
    p.AppLastUpdate = 45000;
    p.AppShowSubscribe = false;
    p.AppLib = "/lib/a\n/lib/b";
    p.DocAuthor = "Ann <ann@example.org>";
    p.DocShowFullPath = true;
    p.CirElemR = 1.0 / 3.0;
    p.CirWarning[2] = true;
    p.CirWheelInvertZoom = true;
    p.CirGridColor = 0x0155AA;
    p.TranPhaseWidth = 5;
    p.TranTraceColor[5] = 0x102030;
    p.LegendColorBox = true;
    p.LegendFrameColor = 0x405060;
    p.TranWheelCtrlShift = 3;
    p.TranUpdateStatusTimer = 250;
    p.TranFont.italic = true;
    SMainPlacement placement{2, 30, 40, 800, 500};
    SPrefsWindows windows;
    windows.placement = &placement;
    int toolWindows = 0;
    // The same callback serves saving and loading, and n->write tells which is under way. It runs
    // once for each, hence the count of 2 further down.
    windows.messages = [&](CXMLNode* n) {
        ++toolWindows;
        ASSERT_NE(n, nullptr);
        if (n->write)
            n->CreateAttributeInt("x", 7);
        else
            EXPECT_EQ(n->GetAttributeInt("x", 0), 7);
    };
    ASSERT_TRUE(SavePreferencesFile(path(), &windows, nullptr));
    const SPreferences saved = p;
    // The record and the placement are emptied after saving, so the values compared below can only
    // come from the file.
    p = SPreferences{};
    placement = {};
    AnsiString prev;
    ASSERT_TRUE(LoadPreferencesFile(path(), &windows, prev));
    EXPECT_TRUE(prev.empty());
    EXPECT_EQ(toolWindows, 2);
    EXPECT_EQ(placement, (SMainPlacement{2, 30, 40, 800, 500}));
    EXPECT_EQ(p.CustomColors, saved.CustomColors);
    EXPECT_EQ(p.CodeFont, saved.CodeFont);
    EXPECT_FALSE(p.AppBeep);
    EXPECT_EQ(p.AppLastUpdate, 45000);
    EXPECT_FALSE(p.AppShowSubscribe);
    EXPECT_EQ(p.AppLib, saved.AppLib);
    EXPECT_EQ(p.DocAuthor, saved.DocAuthor);
    EXPECT_TRUE(p.DocShowFullPath);
    // The number passes through text on its way, so a third is compared with a small tolerance and
    // not bit by bit.
    EXPECT_NEAR(p.CirElemR, 1.0 / 3.0, 1e-12);
    EXPECT_TRUE(p.CirWarning[2]);
    EXPECT_TRUE(p.CirWheelInvertZoom);
    EXPECT_EQ(p.CirGridColor, 0x0155AA);
    EXPECT_EQ(p.TranPhaseWidth, 5);
    EXPECT_EQ(p.TranTraceColor[5], 0x102030);
    EXPECT_TRUE(p.LegendColorBox);
    EXPECT_EQ(p.LegendFrameColor, 0x405060);
    EXPECT_EQ(p.TranWheelCtrlShift, 3);
    EXPECT_EQ(p.TranUpdateStatusTimer, 250);
    EXPECT_EQ(p.TranFont, saved.TranFont);
}

TEST_F(PrefsFileTest, FailedWriteKeepsTheOldFileAndSaysWhy) {
    // A folder below a regular file cannot be made, not even by root.
    const std::string blocker = (dir.path() + "/blocker").toStdString();
    WritePrefsTestFile(blocker, "x");
    const std::string target = blocker + "/kx9_vora.kxp";
    AnsiString message;
    EXPECT_FALSE(SavePreferencesFile(target, nullptr, &message));
    // Searching backwards from position 0 tests whether the message starts with this text. The
    // reason that follows comes with the failure and is not compared.
    EXPECT_EQ(message.rfind("Cannot save KX9 Preferences:\n" + target + "\n\n", 0), 0u) << message;

    // A write cut short (the file size limit binds root too) leaves the old file whole.
    const std::string old = "<?xml version=\"1.0\"?>\n<KX9_preferences />\n";
    WritePrefsTestFile(path(), old);
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Going over the limit raises SIGXFSZ, which ends the process by default. With the signal
    // ignored, the write fails with an error that the save can report.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // Only the soft limit is lowered, so it can be raised again without special rights. The old
    // file is far shorter than 200 bytes and fits; the full preferences do not.
    small.rlim_cur = 200;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool written = SavePreferencesFile(path(), nullptr, &message);
    // The limit and the handler belong to the whole process, so both are put back before the
    // checks, which may themselves have to write output.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(written);
    EXPECT_EQ(ReadPrefsTestFile(path()), old);
    // The two files are the blocker and the old preferences. Hidden files are counted as well, so
    // a leftover whose name starts with a dot would show.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2)
        << "no temporary file is left behind";
}

} // namespace
} // namespace prefs_test
