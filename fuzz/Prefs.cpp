// The preferences file: a file read over the start-up values, written, and the written file
// read over the start-up values again gives the same preferences, which write the same file.
// A file that is refused changes nothing.

#include "gui/shell/Prefs.h"

#include "FuzzSupport.h"
#include "gui/common/Preferences.h"

namespace {

// The values that stand when the program has started, before it reads its file.
void StartValues(SMainPlacement& placement) {
    Preferences = SPreferences{};
    SetDefaultPreferences(0);
    SetDefaultPreferences(1);
    placement = {};
}

// The preferences and placement as the file holds them.
AnsiString Written(SMainPlacement& placement) {
    const std::string file = kx9fuzz::TempPath("written.kxp");
    SPrefsWindows windows;
    windows.placement = &placement;
    AnsiString message;
    kx9fuzz::Check(SavePreferencesFile(file, &windows, &message), "the preferences save", message);
    return kx9fuzz::ReadFile(file);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > kx9fuzz::kMaxInput) return 0;
    const AnsiString text = kx9fuzz::Input(data, size);
    // Left out: the writer ends a text at its zero byte, as older versions did.
    if (text.find('\0') != AnsiString::npos) return 0;
    const std::string input = kx9fuzz::TempPath("input.kxp");
    kx9fuzz::WriteFile(input, text);

    SMainPlacement placement;
    StartValues(placement);
    static const AnsiString start = Written(placement);
    SPrefsWindows windows;
    windows.placement = &placement;
    AnsiString version;
    if (!LoadPreferencesFile(input, &windows, version)) {
        kx9fuzz::Check(version.empty() && Written(placement) == start,
                       "a refused file changes nothing", text);
        return 0;
    }
    const AnsiString first = Written(placement);

    StartValues(placement);
    const std::string file = kx9fuzz::TempPath("written.kxp");
    AnsiString again;
    kx9fuzz::Check(LoadPreferencesFile(file, &windows, again), "a written file reads", first);
    kx9fuzz::Check(again.empty(), "a written file is of this version", first, again);
    const AnsiString second = Written(placement);
    kx9fuzz::Check(second == first, "a written file reads back as it was written", first, second);
    return 0;
}
