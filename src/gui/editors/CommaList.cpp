#include "gui/editors/CommaList.h"

#include "values/NameValue.h"

std::vector<AnsiString> CommaListItems(const AnsiString& text) {
    std::vector<AnsiString> items;
    const int count = get_csv_count(text);
    items.reserve(count);
    for (int i = 0; i < count; ++i)
        items.push_back(get_csv(text, i));
    return items;
}

AnsiString JoinCommaList(const std::vector<AnsiString>& lines) {
    AnsiString joined;
    std::vector<AnsiString> kept;
    for (const AnsiString& line : lines) {
        AnsiString item = kx9::Trim(line);
        if (item.empty()) continue;
        kept.push_back(item);
        if (joined.empty()) {
            joined = item;
            continue;
        }
        // A comma inside an open round bracket does not separate, a tab does.
        AnsiString candidate = joined + "," + item;
        if (CommaListItems(candidate) != kept) {
            AnsiString tabbed = joined + "\t" + item;
            if (CommaListItems(tabbed) == kept) candidate = std::move(tabbed);
        }
        joined = std::move(candidate);
    }
    return joined;
}
