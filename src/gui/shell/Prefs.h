#pragma once
// The preference values as a whole: their defaults and colour schemes, the limits every stored
// value is put back into, their XML tree, and the preferences file that frames that tree with
// the program's version, the main window's placement and the tool windows' layout.

#include "gui/common/Version.h"
#include "platform/Text.h"
#include "platform/Types.h"

#include <functional>
#include <vector>

class CXMLNode;

inline constexpr const char* kPrefsFileName = "kx9_vora.kxp";

// 0 the default values (fonts by name and size, their colours kept); 1, 2 and 3 the colour
// schemes "Color with black background", "Color with white background" and "Grayscale",
// which change colours only. Any other value does nothing.
void SetDefaultPreferences(int scheme);
// Puts every value outside its range back to its fixed value; true when none had to change.
bool CheckPreferences();
// Reads or writes the preference elements under root, in root's direction; a read ends with
// CheckPreferences. Always true.
bool SerializePreferences(CXMLNode* root);

// The main window's stored placement: state 0 normal, 1 minimised, 2 maximised, and the
// normal bounds.
struct SMainPlacement {
    int state = 0;
    int left = 10;
    int top = 10;
    int width = 700;
    int height = 600;

    friend bool operator==(const SMainPlacement&, const SMainPlacement&) = default;
};

// The window bounds (left, top, right, bottom) of a stored placement, kept within reach of
// the monitor: the top inside it and at least 100 pixels of the window over it.
TRect PlaceOnMonitor(const SMainPlacement& stored, TRect monitor);

// What the preferences file keeps of the windows. The serialisers get their element, in its
// direction, or null when a read file has none.
struct SPrefsWindows {
    SMainPlacement* placement = nullptr;
    std::function<void(CXMLNode*)> components, variables, messages, settings;
};

// Writes the file through a temporary file renamed over the old one; false (old file kept)
// when it cannot be written, with the message text in *message when message is given.
bool SavePreferencesFile(const AnsiString& fileName, const SPrefsWindows* windows,
                         AnsiString* message);
// Reads the file; false, with nothing changed, when it is missing, unreadable or no
// "KX9_preferences" document. A file of another version sets prevVersion to its four numbers
// joined by points; a file of this version leaves it as it was.
bool LoadPreferencesFile(const AnsiString& fileName, const SPrefsWindows* windows,
                         AnsiString& prevVersion);

// Where the preferences live: beside the program when a preferences file is kept there and
// that folder is writable, else in the user's configuration folder (created when missing).
// exeFolder ends with its separator.
AnsiString PreferencesFilePath(const AnsiString& exeFolder);
