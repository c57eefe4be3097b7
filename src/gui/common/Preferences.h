#pragma once
// The application preferences, read by name by every window. They are written on the main
// thread only: by the shell's defaults, colour schemes and checks, its preferences file and
// dialog, and a few single writers. Each member starts with its default and the colours with
// the first colour scheme, as the program applies them at start-up. What a run worker reads
// while it draws (the graph and legend values) is held in shared values.

#include "platform/SharedValue.h"
#include "platform/Text.h"
#include "platform/Types.h"
#include "platform/gui/Font.h"

struct SPreferences {
    template <class T>
    using Shared = kx9::CSharedValue<T>;

    // The custom colours of the colour dialog, as its comma text; not part of the defaults.
    AnsiString CustomColors;
    kx9::CFont CodeFont{"Courier New", 10, 0, false, false};

    bool AppBeep = true;
    bool AppNewUpdate = true;
    // Whole days since 30 December 1899 at which the periodic start-up prompts last ran.
    int AppLastUpdate = 0;
    bool AppShowRegistry = true;
    bool AppShowSubscribe = true;
    // Register the file types with the desktop at start-up.
    bool AppRegisterFileTypes = true;
    // The maker's web server as host or host:port; empty turns the update check and the
    // subscription request off.
    AnsiString AppServerHost;
    // The server the user has allowed the update check to ask; none while empty.
    AnsiString AppServerAgreed;
    // Library folders of a new document, one a line.
    AnsiString AppLib;

    AnsiString DocAuthor = "Unknown";
    AnsiString DocOrganization = "Unknown";
    bool DocBackup = true;
    bool DocAutoSaveOnStart = false;
    bool DocClearUndo = true;
    bool DocClearScaleUndo = true;
    bool DocShowFullPath = false;

    // The schematic font; its colour is the colour of every schematic text.
    kx9::CFont CirFont{"Tahoma", 10, 0x00FFFF, false, false};
    int CirWireWidth = 1;
    int CirCursWidth = 2;
    bool CirShowGrid = true;
    // The font of the Components and Variables windows.
    kx9::CFont CirElemFont{"MS Sans Serif", 8, 0, false, false};
    int CirElemUnits = 1; // 0 hidden, 1 grey, 2 black
    double CirElemR = 1000.0;
    double CirElemC = 1e-9;
    double CirElemL = 1e-6;
    double CirElemVd = 0.0;
    bool CirWarnings = true;
    // Non-connected components, overlaps, floating pins, possibly floating schematic.
    bool CirWarning[4] = {true, true, false, true};
    // Wheel actions: 0 none, 1 zoom, 2 horizontal scroll, 3 vertical scroll.
    int CirWheel = 1;
    int CirWheelCtrl = 2;
    int CirWheelShift = 3;
    int CirWheelCtrlShift = 0;
    bool CirWheelInvertZoom = false;

    TColor CirBckColor = 0x000000;
    TColor CirWireColor = 0x008000;
    TColor CirGroundColor = 0x008000;
    TColor CirElemColor = 0xFFFF00;
    TColor CirCursColor = 0x0000FF;
    TColor CirGridColor = 0xFF0000;
    TColor CirSelColor = 0xFFFFFF;
    TColor CirDisabledColor = 0x808080;

    // The graph font; its colour is the colour of every graph text.
    kx9::CFont TranFont{"Tahoma", 8, 0xC0C0C0, false, false};
    Shared<int> TranLineWidth = 1;
    Shared<int> TranPhaseWidth = 1;
    Shared<int> TranDataPointSize = 1;
    Shared<int> TranVertSize = 150; // pixels between vertical gridlines
    Shared<int> TranHorSize = 100;  // pixels between horizontal gridlines
    Shared<int> TranLeftRight = 0;  // axis numbers 0 left, 1 right
    Shared<int> LegendFontSize = 8;
    Shared<int> LegendFrameWidth = 2;
    Shared<bool> LegendColorText = true;
    Shared<bool> LegendColorBox = false;
    // Wheel actions: 0 none, 1 horizontal zoom, 2 vertical zoom, 3 zoom, 4 horizontal scroll,
    // 5 vertical scroll.
    int TranWheel = 1;
    int TranWheelCtrl = 2;
    int TranWheelShift = 4;
    int TranWheelCtrlShift = 5;
    bool TranWheelInvertZoom = false;
    Shared<int> TranUpdateStatusTimer = 500; // milliseconds

    Shared<TColor> TranBckColor = 0x000000;
    Shared<TColor> TranBckSelectedColor = 0xFF0000;
    Shared<TColor> TranGridColor = 0x808080;
    Shared<TColor> TranSelColor = 0x0000FF;
    Shared<TColor> TranTraceColor[8] = {0x00FF00, 0xFFFF00, 0x00FFFF, 0xFF00FF,
                                        0x0000FF, 0xFFFFFF, 0xF0CAA6, 0x008000};
    Shared<TColor> LegendTextColor = 0xC0C0C0;
    Shared<TColor> LegendBckColor = 0x000000;
    Shared<TColor> LegendTextSelectedColor = 0xFFFFFF;
    Shared<TColor> LegendBckSelectedColor = 0xFF0000;
    Shared<TColor> LegendFrameColor = 0x808080;

    // Full path of the help file, set at start-up.
    AnsiString HelpFileName;
};

extern SPreferences Preferences;
