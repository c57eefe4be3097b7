/*
 * Holds the defaults, colour schemes, range checks and file format of the program-wide Preferences
 * object, which its functions change in place. One chain of Serialize functions serves both
 * directions: each field is passed to an XML node and assigned what comes back, and the root's
 * write flag tells saving from loading. Loading ends with CheckPreferences, so bad values from a
 * file are replaced before the caller sees them. SavePreferencesFile and LoadPreferencesFile wrap
 * that chain with the version stamp and the optional window placement and tool windows.
 */
#include "gui/shell/Prefs.h"

#include "gui/common/GuiFuncs.h"
#include "gui/common/Preferences.h"
#include "platform/FileExists.h"
#include "values/XMLNode.h"

#include <QDir>
#include <QStandardPaths>
#include <array>
#include <cmath>
#include <cstdio>
#include <unistd.h>

namespace {

// Leaves font.color alone: the colours of the schematic and graph fonts come from
// ApplyColorScheme, so resetting the values does not disturb the current scheme.
void SetFontDefault(kx9::CFont& font, const char* name, int size) {
    font.name = name;
    font.size = size;
    font.bold = false;
    font.italic = false;
}

// Sets no colours, and fields missing here, such as AppShowRegistry, AppServerHost and
// CustomColors, keep what they had. A new preference needs its line here, in its Serialize
// function and, if it has a range, in CheckPreferences.
void SetDefaultValues(SPreferences& p) {
    SetFontDefault(p.CodeFont, "Courier New", 10);
    p.AppBeep = true;
    p.AppNewUpdate = true;
    p.AppLastUpdate = 0;
    p.AppLib.clear();
    p.DocAuthor = "Unknown";
    p.DocOrganization = "Unknown";
    p.DocBackup = true;
    p.DocAutoSaveOnStart = false;
    p.DocClearUndo = true;
    p.DocClearScaleUndo = true;
    p.DocShowFullPath = false;
    SetFontDefault(p.CirFont, "Tahoma", 10);
    p.CirWireWidth = 1;
    p.CirCursWidth = 2;
    p.CirShowGrid = true;
    SetFontDefault(p.CirElemFont, "MS Sans Serif", 8);
    p.CirElemUnits = 1;
    p.CirElemR = 1000.0;
    p.CirElemC = 1e-9;
    p.CirElemL = 1e-6;
    p.CirElemVd = 0.0;
    p.CirWarnings = true;
    p.CirWarning[0] = true;
    p.CirWarning[1] = true;
    p.CirWarning[2] = false;
    p.CirWarning[3] = true;
    p.CirWheel = 1;
    p.CirWheelCtrl = 2;
    p.CirWheelShift = 3;
    p.CirWheelCtrlShift = 0;
    p.CirWheelInvertZoom = false;
    SetFontDefault(p.TranFont, "Tahoma", 8);
    p.TranLineWidth = 1;
    p.TranPhaseWidth = 1;
    p.TranDataPointSize = 1;
    p.TranVertSize = 150;
    p.TranHorSize = 100;
    p.TranLeftRight = 0;
    p.LegendFontSize = 8;
    p.LegendFrameWidth = 2;
    p.LegendColorText = true;
    // ApplyColorScheme picks the legend colours by this flag, so a full reset has to set the
    // values before it applies a scheme.
    p.LegendColorBox = false;
    p.TranWheel = 1;
    p.TranWheelCtrl = 2;
    p.TranWheelShift = 4;
    p.TranWheelCtrlShift = 5;
    p.TranWheelInvertZoom = false;
    p.TranUpdateStatusTimer = 500;
}

// One colour scheme, a column of the scheme table.
struct SColorScheme {
    // The tables below fill these members by position, and nearly all share one type, so
    // reordering or inserting one shifts colours without a compile error.
    TColor cirBck, cirWire, cirGround, cirElem, cirText, cirCurs, cirGrid, cirSel, cirDisabled;
    TColor tranBck, tranBckSelected, tranGrid, tranText, tranSel;
    TColor trace[8];
    // Legend colours without and with the colour box.
    TColor legendText[2], legendBck[2], legendTextSelected, legendBckSelected[2], legendFrame;
};

// Indexed from 0, while callers of SetDefaultPreferences number the schemes from 1: scheme 2 is
// kColorSchemes[1].
constexpr SColorScheme kColorSchemes[3] = {
    {0x000000,
     0x008000,
     0x008000,
     0xFFFF00,
     0x00FFFF,
     0x0000FF,
     0xFF0000,
     0xFFFFFF,
     0x808080,
     0x000000,
     0xFF0000,
     0x808080,
     0xC0C0C0,
     0x0000FF,
     {0x00FF00, 0xFFFF00, 0x00FFFF, 0xFF00FF, 0x0000FF, 0xFFFFFF, 0xF0CAA6, 0x008000},
     {0xC0C0C0, 0x000000},
     {0x000000, 0xFFFFFF},
     0xFFFFFF,
     {0xFF0000, 0x800000},
     0x808080},
    {0xFFFFFF,
     0x008000,
     0x008000,
     0xFF0000,
     0x000000,
     0x0000FF,
     0xFFFF00,
     0xFFFF00,
     0xC0C0C0,
     0xFFFFFF,
     0xFFEEEE,
     0x000000,
     0x000000,
     0x808080,
     {0xFF0000, 0x008000, 0x0000FF, 0x800080, 0x00FF00, 0x008080, 0x000080, 0x808080},
     {0x000000, 0x000000},
     {0xFFFFFF, 0xFFFFFF},
     0xFFFFFF,
     {0xFFEEEE, 0x800000},
     0x808080},
    {0xFFFFFF,
     0x000000,
     0x000000,
     0x000000,
     0x808080,
     0x808080,
     0xC0C0C0,
     0x808080,
     0xDDDDDD,
     0xFFFFFF,
     0xF8F8F8,
     0x000000,
     0x808080,
     0x808080,
     {0x000000, 0x222222, 0x444444, 0x666666, 0x888888, 0xAAAAAA, 0xCCCCCC, 0xDDDDDD},
     {0x808080, 0x808080},
     {0xFFFFFF, 0xFFFFFF},
     0xFFFFFF,
     {0x808080, 0x808080},
     0x808080},
};

// Overwrites every colour the scheme holds, including ones the user chose. The text colours go
// into the fonts themselves, so they travel with CirFont and TranFont and not with the other
// colours.
void ApplyColorScheme(SPreferences& p, const SColorScheme& s) {
    p.CirBckColor = s.cirBck;
    p.CirWireColor = s.cirWire;
    p.CirGroundColor = s.cirGround;
    p.CirElemColor = s.cirElem;
    p.CirFont.color = s.cirText;
    p.CirCursColor = s.cirCurs;
    p.CirGridColor = s.cirGrid;
    p.CirSelColor = s.cirSel;
    p.CirDisabledColor = s.cirDisabled;
    p.TranBckColor = s.tranBck;
    p.TranBckSelectedColor = s.tranBckSelected;
    p.TranGridColor = s.tranGrid;
    p.TranFont.color = s.tranText;
    p.TranSelColor = s.tranSel;
    for (int i = 0; i < 8; ++i)
        p.TranTraceColor[i] = s.trace[i];
    // Chooses the legend column once, at the time of the call: in the first scheme, text 0xC0C0C0
    // on 0x000000 without the box, 0x000000 on 0xFFFFFF with it. Changing LegendColorBox later
    // does not change the colours until a scheme is applied again.
    const int box = p.LegendColorBox ? 1 : 0;
    p.LegendTextColor = s.legendText[box];
    p.LegendBckColor = s.legendBck[box];
    p.LegendTextSelectedColor = s.legendTextSelected;
    p.LegendBckSelectedColor = s.legendBckSelected[box];
    p.LegendFrameColor = s.legendFrame;
}

// A value outside lo .. hi, where a negative value counts as too large.
bool OutsideUnsigned(int value, unsigned lo, unsigned hi) {
    // The cast makes one upper test catch negatives too: with the range 0 .. 3, -1 becomes
    // 4294967295 and is above hi. Both bounds belong to the range.
    return unsigned(value) < lo || unsigned(value) > hi;
}

// Each failed check stores its fixed value and clears ok.
void CheckUnsigned(int& value, unsigned lo, unsigned hi, int fixed, bool& ok) {
    if (OutsideUnsigned(value, lo, hi)) {
        value = fixed;
        ok = false;
    }
}
// The wrapped value cannot bind to the int reference of the overload above, so a copy is checked
// and then assigned back, even when nothing changed.
void CheckUnsigned(kx9::CSharedValue<int>& value, unsigned lo, unsigned hi, int fixed, bool& ok) {
    int v = value;
    CheckUnsigned(v, lo, hi, fixed, ok);
    value = v;
}
// A size of 0 or less fails as well as one above hi, so only positive sizes pass.
void CheckFontSize(kx9::CFont& font, int hi, int fixed, bool& ok) {
    if (font.size <= 0 || font.size > hi) {
        font.size = fixed;
        ok = false;
    }
}
// Below lo gives lo; above hi gives fixed.
void CheckSpacing(kx9::CSharedValue<int>& value, int lo, int hi, int fixed, bool& ok) {
    // The two ends are treated differently: with 20, 10000 and 150, a spacing of 15 becomes 20,
    // but 20000 drops to 150 and not to 10000.
    if (value < lo) {
        value = lo;
        ok = false;
    } else if (value > hi) {
        value = fixed;
        ok = false;
    }
}
// A value given to every new component: a finite number above lo (or from lo on, when lo may
// be taken), else fixed.
void CheckComponentValue(double& value, double lo, bool loTaken, double fixed, bool& ok) {
    // The finite test has to be there because every comparison with NaN is false, so NaN would
    // pass the other two. With lo 0, a resistance of 0 is replaced, while a Vd of 0 stays because
    // loTaken is true. There is no upper limit.
    if (!std::isfinite(value) || value < lo || (value == lo && !loTaken)) {
        value = fixed;
        ok = false;
    }
}

// A template so that the same call takes plain fields and shared-value ones such as TranVertSize.
// The current value goes in and the result is assigned back, which lets one line both save and
// load. The name is the attribute in the file: renaming it loses the setting from files already
// saved.
template <class T>
void Int(CXMLNode* node, const char* name, T& value) {
    value = node->AttributeInt(name, value);
}
template <class T>
void Bool(CXMLNode* node, const char* name, T& value) {
    value = node->AttributeBool(name, value);
}
template <class T>
void Color(CXMLNode* node, const char* name, T& value) {
    value = node->AttributeColor(name, value);
}
void Text(CXMLNode* node, const char* name, AnsiString& value) {
    value = node->AttributeSafe(name, value);
}
void Double(CXMLNode* node, const char* name, double& value) {
    value = node->AttributeDouble(name, value);
}

// Shared by the schematic and the graphs, whose Mouse elements use the same attribute names under
// different parents. Without the element the five fields keep their values.
void SerializeWheel(CXMLNode* mouse, int& plain, int& ctrl, int& shift, int& ctrlShift,
                    bool& invert) {
    if (!mouse) return;
    Int(mouse, "Wheel", plain);
    Int(mouse, "WheelCtrl", ctrl);
    Int(mouse, "WheelShift", shift);
    Int(mouse, "WheelCtrlShift", ctrlShift);
    Bool(mouse, "WheelInvZoom", invert);
}

// Each group is guarded on its own, so a missing element leaves just that group's fields as they
// were.
void SerializeSchematic(CXMLNode* outer, SPreferences& p) {
    if (CXMLNode* n = outer->Node("Schematic")) {
        SerializeFont(n->Node("Font"), &p.CirFont);
        Int(n, "LineWidth", p.CirWireWidth);
        Int(n, "CursWidth", p.CirCursWidth);
        Bool(n, "Grid", p.CirShowGrid);
        // The text colour has no entry here: it is part of CirFont, which is handed to
        // SerializeFont as a whole.
        if (CXMLNode* c = n->Node("Colors")) {
            Color(c, "Bck", p.CirBckColor);
            Color(c, "Wire", p.CirWireColor);
            Color(c, "Ground", p.CirGroundColor);
            Color(c, "Elem", p.CirElemColor);
            Color(c, "Curs", p.CirCursColor);
            Color(c, "Grid", p.CirGridColor);
            Color(c, "Sel", p.CirSelColor);
            Color(c, "Disabled", p.CirDisabledColor);
        }
    }
    if (CXMLNode* n = outer->Node("Components")) {
        SerializeFont(n->Node("Font"), &p.CirElemFont);
        Int(n, "Units", p.CirElemUnits);
        Double(n, "R", p.CirElemR);
        Double(n, "C", p.CirElemC);
        Double(n, "L", p.CirElemL);
        Double(n, "Vd", p.CirElemVd);
    }
    if (CXMLNode* n = outer->Node("Warnings")) {
        Bool(n, "Wall", p.CirWarnings);
        Bool(n, "W0", p.CirWarning[0]);
        Bool(n, "W1", p.CirWarning[1]);
        Bool(n, "W2", p.CirWarning[2]);
        Bool(n, "W3", p.CirWarning[3]);
    }
    SerializeWheel(outer->Node("Mouse"), p.CirWheel, p.CirWheelCtrl, p.CirWheelShift,
                   p.CirWheelCtrlShift, p.CirWheelInvertZoom);
}

// The outer element is itself called Graphs, so the line and spacing settings lie in a Graphs
// inside a Graphs, with Colors, Legend and Mouse as siblings of the inner one.
void SerializeGraphs(CXMLNode* outer, SPreferences& p) {
    // The graph colours sit beside the inner element and are read only with it.
    if (CXMLNode* n = outer->Node("Graphs")) {
        SerializeFont(n->Node("Font"), &p.TranFont);
        Int(n, "LineWidth", p.TranLineWidth);
        Int(n, "PhaseWidth", p.TranPhaseWidth);
        Int(n, "DataPointSize", p.TranDataPointSize);
        Int(n, "VertSize", p.TranVertSize);
        Int(n, "HorSize", p.TranHorSize);
        Int(n, "LeftRight", p.TranLeftRight);
        if (CXMLNode* c = outer->Node("Colors")) {
            Color(c, "Bck", p.TranBckColor);
            Color(c, "BckSelected", p.TranBckSelectedColor);
            Color(c, "Grid", p.TranGridColor);
            Color(c, "Sel", p.TranSelColor);
            for (int i = 0; i < 8; ++i) {
                // Gives Trace0 to Trace7, numbered from 0 like the array.
                const std::string name = "Trace" + std::to_string(i);
                Color(c, name.c_str(), p.TranTraceColor[i]);
            }
        }
    }
    if (CXMLNode* n = outer->Node("Legend")) {
        Int(n, "FontSize", p.LegendFontSize);
        Int(n, "FrameWidth", p.LegendFrameWidth);
        Bool(n, "ColorText", p.LegendColorText);
        Bool(n, "ColorBox", p.LegendColorBox);
        // The legend colours are stored as they stand, not worked out again from ColorBox, so a
        // user's own colours survive a reload.
        Color(n, "Text", p.LegendTextColor);
        Color(n, "Bck", p.LegendBckColor);
        Color(n, "TextSelected", p.LegendTextSelectedColor);
        Color(n, "BckSelected", p.LegendBckSelectedColor);
        Color(n, "Frame", p.LegendFrameColor);
    }
    SerializeWheel(outer->Node("Mouse"), p.TranWheel, p.TranWheelCtrl, p.TranWheelShift,
                   p.TranWheelCtrlShift, p.TranWheelInvertZoom);
}

// When loading, s is the target: the caller's placement is overwritten field by field. The numbers
// are not checked here; PlaceOnMonitor fits a stored position to a monitor.
void SerializePlacement(CXMLNode* win, SMainPlacement& s) {
    if (!win) return;
    Int(win, "state", s.state);
    Int(win, "left", s.left);
    Int(win, "top", s.top);
    Int(win, "width", s.width);
    Int(win, "height", s.height);
}

// The tool windows' elements in file order, with their serialisers.
std::array<std::pair<const char*, const std::function<void(CXMLNode*)>*>, 4>
ToolWindows(const SPrefsWindows& w) {
    // The array holds pointers into w, so w must outlive it. The pointers themselves are never
    // null; the functions they point to may be empty. The names are element names in the file.
    return {{{"Components", &w.components},
             {"Variables", &w.variables},
             {"Messages", &w.messages},
             {"Settings", &w.settings}}};
}

AnsiString VersionText(int ver, int rev, int core, int gui) {
    char text[64];
    std::snprintf(text, sizeof text, "%i.%i.%i.%i", ver, rev, core, gui);
    return text;
}

} // namespace

// Scheme 0 resets the values and leaves the colours; 1 to 3 set the colours only; any other number
// does nothing. A full reset takes two calls, 0 first, because the legend colours depend on a flag
// that 0 sets.
void SetDefaultPreferences(int scheme) {
    if (scheme == 0)
        SetDefaultValues(Preferences);
    else if (scheme >= 1 && scheme <= 3)
        ApplyColorScheme(Preferences, kColorSchemes[scheme - 1]);
}

// Repairs Preferences in place and returns false if anything had to be replaced. Every check runs
// even after one has failed, since ok is only ever cleared. Colours, texts and flags are not
// checked.
bool CheckPreferences() {
    SPreferences& p = Preferences;
    bool ok = true;
    // The replacements are given here separately from SetDefaultValues and need not equal the
    // defaults: a code font of size 0 becomes 12, while a reset gives 10.
    CheckFontSize(p.CodeFont, 200, 12, ok);
    CheckFontSize(p.CirFont, 100, 10, ok);
    CheckUnsigned(p.CirWireWidth, 1, 10, 1, ok);
    CheckUnsigned(p.CirCursWidth, 1, 10, 2, ok);
    CheckFontSize(p.CirElemFont, 100, 8, ok);
    CheckUnsigned(p.CirElemUnits, 0, 2, 2, ok);
    CheckComponentValue(p.CirElemR, 0.0, false, 1000.0, ok);
    CheckComponentValue(p.CirElemC, 0.0, false, 1e-9, ok);
    CheckComponentValue(p.CirElemL, 0.0, false, 1e-6, ok);
    CheckComponentValue(p.CirElemVd, 0.0, true, 0.0, ok);
    // The schematic accepts wheel codes 0 to 3, the graphs 0 to 5. A new code needs its upper
    // bound raised here, or the next load puts the old choice back.
    CheckUnsigned(p.CirWheel, 0, 3, 1, ok);
    CheckUnsigned(p.CirWheelCtrl, 0, 3, 2, ok);
    CheckUnsigned(p.CirWheelShift, 0, 3, 3, ok);
    CheckUnsigned(p.CirWheelCtrlShift, 0, 3, 0, ok);
    CheckFontSize(p.TranFont, 100, 10, ok);
    CheckUnsigned(p.TranLineWidth, 1, 30, 1, ok);
    CheckUnsigned(p.TranDataPointSize, 1, 8, 1, ok);
    CheckUnsigned(p.TranPhaseWidth, 1, 30, 1, ok);
    CheckSpacing(p.TranVertSize, 20, 10000, 150, ok);
    CheckSpacing(p.TranHorSize, 25, 10000, 100, ok);
    CheckUnsigned(p.TranLeftRight, 0, 1, 0, ok);
    CheckUnsigned(p.LegendFontSize, 1, 100, 8, ok);
    CheckUnsigned(p.LegendFrameWidth, 1, 10, 2, ok);
    CheckUnsigned(p.TranWheel, 0, 5, 1, ok);
    CheckUnsigned(p.TranWheelCtrl, 0, 5, 4, ok);
    CheckUnsigned(p.TranWheelShift, 0, 5, 2, ok);
    CheckUnsigned(p.TranWheelCtrlShift, 0, 5, 5, ok);
    // Both 100 and 1000 are accepted; 99 or 1001 gives 500.
    if (p.TranUpdateStatusTimer < 100 || p.TranUpdateStatusTimer > 1000) {
        p.TranUpdateStatusTimer = 500;
        ok = false;
    }
    return ok;
}

// Works on the global Preferences in both directions, so loading overwrites the live settings
// group by group. The result is always true and tells nothing about values that were corrected.
bool SerializePreferences(CXMLNode* root) {
    SPreferences& p = Preferences;
    if (CXMLNode* n = root->Node("Globals")) {
        Text(n, "CustomColors", p.CustomColors);
        SerializeFont(n->Node("CodeFont"), &p.CodeFont);
    }
    if (CXMLNode* n = root->Node("Application")) {
        Bool(n, "Beep", p.AppBeep);
        Bool(n, "Update", p.AppNewUpdate);
        Int(n, "LastUpdate", p.AppLastUpdate);
        Bool(n, "ShowRegistry", p.AppShowRegistry);
        Bool(n, "ShowSubscribe", p.AppShowSubscribe);
        Bool(n, "RegisterFileTypes", p.AppRegisterFileTypes);
        Text(n, "ServerHost", p.AppServerHost);
        Text(n, "ServerAgreed", p.AppServerAgreed);
    }
    if (CXMLNode* n = root->Node("Library")) Text(n, "Lib", p.AppLib);
    if (CXMLNode* n = root->Node("Document")) {
        Text(n, "Author", p.DocAuthor);
        Text(n, "Organization", p.DocOrganization);
        Bool(n, "Backup", p.DocBackup);
        Bool(n, "AutoSaveOnStart", p.DocAutoSaveOnStart);
        Bool(n, "ClearUndo", p.DocClearUndo);
        Bool(n, "ClearScaleUndo", p.DocClearScaleUndo);
        Bool(n, "ShowFullPath", p.DocShowFullPath);
    }
    if (CXMLNode* n = root->Node("Schematic")) SerializeSchematic(n, p);
    if (CXMLNode* n = root->Node("Graphs")) SerializeGraphs(n, p);
    if (CXMLNode* n = root->Node("Transient")) Int(n, "UpdateStatusTimer", p.TranUpdateStatusTimer);
    // Only after loading, and only once all groups are in: the file may have been edited by hand
    // or hold values outside today's ranges. Saving writes the values unchecked.
    if (!root->write) CheckPreferences();
    return true;
}

// Moves a stored window so that it can still be reached on the monitor m, without changing its
// size; it may still reach past the edges. At least 100 pixels of monitor remain below its top
// edge, and the top edge never lies above the monitor unless that is under 100 pixels high.
TRect PlaceOnMonitor(const SMainPlacement& stored, TRect m) {
    int left = stored.left;
    int top = stored.top;
    const int width = stored.width;
    if (top < m.top) top = m.top;
    if (top > m.bottom - 100) top = m.bottom - 100;
    // On a monitor starting at 0, a window 800 wide stored at left -750 would show 50 pixels; it
    // moves to -700 and shows 100.
    if (left + width < m.left + 100) left = m.left + 100 - width;
    // Likewise at the right: with the right edge at 1920, a left of 1900 becomes 1820.
    if (left > m.right - 100) left = m.right - 100;
    return TRect{left, top, left + width, top + stored.height};
}

// Both windows and message may be null. The message is written only on failure, and the result is
// then false.
bool SavePreferencesFile(const AnsiString& fileName, const SPrefsWindows* windows,
                         AnsiString* message) {
    CXMLNode root("KX9_preferences");
    // Marks the direction for the whole chain; SerializePreferences reads it to leave out the
    // range checks.
    root.write = true;
    if (CXMLNode* v = root.Node("Version")) {
        v->CreateAttributeSafe("Copyright", kCopyright);
        v->CreateAttribute("Date", kBuildDate);
        v->CreateAttributeInt("Ver", kVerMajor);
        v->CreateAttributeInt("Rev", kVerRev);
        v->CreateAttributeInt("Core", kVerCore);
        v->CreateAttributeInt("GUI", kVerGui);
    }
    if (windows) {
        if (windows->placement) {
            SerializePlacement(root.Node("Win"), *windows->placement);
        }
        for (const auto& [name, serialise] : ToolWindows(*windows)) {
            CXMLNode* n = root.Node(name);
            // Tests the function, not the pointer: calling an empty std::function would throw. A
            // window without a serialiser is skipped.
            if (n && *serialise) (*serialise)(n);
        }
    }
    SerializePreferences(&root);
    root.CreateAttributeInt("Ver", kVerMajor);
    if (root.WriteToFile(fileName)) return true;
    if (message)
        *message = "Cannot save KX9 Preferences:\n" + fileName + "\n\n" + root.GetNodeError();
    return false;
}

// Returns false when the file cannot be read, before any setting or window has been touched.
// prevVersion is written only when the file's version differs from this program's, so the caller
// should pass it in empty to tell the cases apart.
bool LoadPreferencesFile(const AnsiString& fileName, const SPrefsWindows* windows,
                         AnsiString& prevVersion) {
    CXMLNode root("KX9_preferences");
    if (!root.ReadFromFile(fileName)) return false;
    root.write = false;
    int ver = 0, rev = 0, core = 0, gui = 0;
    if (CXMLNode* v = root.GetNode("Version", 0)) {
        ver = v->GetAttributeInt("Ver", 0);
        rev = v->GetAttributeInt("Rev", 0);
        core = v->GetAttributeInt("Core", 0);
        gui = v->GetAttributeInt("GUI", 0);
    }
    // A difference in any of the four parts counts, older or newer alike. The file is loaded all
    // the same.
    if (ver != kVerMajor || rev != kVerRev || core != kVerCore || gui != kVerGui)
        prevVersion = VersionText(ver, rev, core, gui);
    if (windows) {
        if (windows->placement) {
            SerializePlacement(root.Node("Win"), *windows->placement);
        }
        // Unlike when saving, the node is passed on untested, so a serialiser is also called when
        // its element is missing and has to accept null.
        for (const auto& [name, serialise] : ToolWindows(*windows))
            if (*serialise) (*serialise)(root.GetNode(name, 0));
    }
    SerializePreferences(&root);
    return true;
}

// The folder must end with a separator, as the file name is appended directly. A file beside the
// program wins only if it already exists and the folder can be written to; one in a read-only
// folder is passed over even if it is readable.
AnsiString PreferencesFilePath(const AnsiString& exeFolder) {
    const AnsiString beside = exeFolder + kPrefsFileName;
    if (kx9::FileExists(beside) && ::access(exeFolder.c_str(), W_OK) == 0) return beside;
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    // Creates the folder so that a first save has somewhere to go. The returned file itself may
    // not exist yet, in which case LoadPreferencesFile returns false.
    QDir().mkpath(folder);
    return (folder + '/' + kPrefsFileName).toStdString();
}
