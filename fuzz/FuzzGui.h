#pragma once
// The GUI application that the targets going through the GUI layer need (clipboard, wait
// cursor, message boxes), offscreen; it shows nothing. Each save writes over the last one: no
// backup copies.

#include "gui/common/Preferences.h"

#include <QApplication>
#include <cstdlib>
#include <string>

namespace kx9fuzz {

inline void StartGuiApplication(const char* name) {
    static int argc = 1;
    static std::string program = name;
    static char* argv[] = {program.data(), nullptr};
    static const bool offscreen = ::setenv("QT_QPA_PLATFORM", "offscreen", 1) == 0;
    static QApplication app(argc, argv);
    static_cast<void>(offscreen);
    Preferences.DocBackup = false;
    Preferences.AppBeep = false;
}

} // namespace kx9fuzz
