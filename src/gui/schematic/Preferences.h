#pragma once
// The application preferences that the schematic layer reads by name. The shell's preference
// file and dialog write them on the main thread; until they do, each holds its default and
// the colours hold the first colour scheme, as the program applies them at start-up.

#include "platform/Text.h"
#include "platform/Types.h"
#include "platform/gui/Font.h"

struct SPreferences {
    bool AppBeep = true;
    AnsiString AppLib;
    AnsiString CustomColors;
    AnsiString DocAuthor;
    AnsiString DocOrganization;
    bool CirWarnings = true;
    bool CirWarning[4] = {true, true, false, true};

    TColor CirBckColor = 0x000000;
    TColor CirWireColor = 0x008000;
    TColor CirGroundColor = 0x008000;
    TColor CirElemColor = 0xFFFF00;
    TColor CirCursColor = 0x0000FF;
    TColor CirGridColor = 0xFF0000;
    TColor CirSelColor = 0xFFFFFF;
    TColor CirDisabledColor = 0x808080;
    bool CirShowGrid = true;
    int CirWireWidth = 1;
    int CirCursWidth = 2;
    // The schematic font; its colour is the colour of every schematic text.
    kx9::CFont CirFont{"Tahoma", 10, 0x00FFFF, false, false};

    double CirElemR = 1000.0;
    double CirElemC = 1e-9;
    double CirElemL = 1e-6;
    double CirElemVd = 0.0;
    int CirWheel = 1;
    int CirWheelCtrl = 2;
    int CirWheelShift = 3;
    int CirWheelCtrlShift = 0;
    bool CirWheelInvertZoom = false;

    // Full path of the help file, set at start-up.
    AnsiString HelpFileName;
};

// Main thread only.
extern SPreferences Preferences;
