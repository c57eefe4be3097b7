#include "gui/common/EntryCheck.h"

#include "gui/common/GuiFuncs.h"

namespace kx9 {

std::optional<int> ReadWholeNumber(std::string_view text) {
    const std::string_view t = TrimView(text);
    // The two fallbacks differ, so a text that is no number gives two different results.
    const int a = ToIntDef(t, 0);
    if (a != ToIntDef(t, 1)) return std::nullopt;
    return a;
}

bool CEntryCheck::Refuse(const AnsiString& message, const std::function<void()>& restore) {
    if (showing_) return false;
    showing_ = true;
    Err("", message);
    showing_ = false;
    if (restore) restore();
    return false;
}

} // namespace kx9
