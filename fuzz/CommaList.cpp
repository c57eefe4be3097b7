// The text-list editor's comma lists without its widget: the items a value opens as, taken
// back with OK without an edit, are the same items, trimmed and without the empty ones, and
// taking them again changes nothing.

#include "gui/editors/CommaList.h"

#include "FuzzSupport.h"

#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 4096) return 0;
    const AnsiString text = kx9fuzz::Input(data, size);
    const std::vector<AnsiString> items = CommaListItems(text);
    std::vector<AnsiString> kept;
    for (const AnsiString& item : items)
        if (AnsiString t = kx9::Trim(item); !t.empty()) kept.push_back(std::move(t));
    const AnsiString joined = JoinCommaList(items);
    std::string shown;
    for (const AnsiString& item : kept)
        shown += "[" + item + "]";
    kx9fuzz::Check(CommaListItems(joined) == kept, "OK without an edit gives the same items", shown,
                   joined);
    kx9fuzz::Check(JoinCommaList(CommaListItems(joined)) == joined,
                   "taking a list again changes nothing", joined);
    return 0;
}
