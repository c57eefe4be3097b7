#pragma once
// The check that every settings page and editable list gives a typed entry: an entry that is
// refused or cannot be read says why once, and its field shows the stored value again; only a
// valid entry is stored, and none is replaced by a default without a word.

#include "platform/Text.h"

#include <functional>
#include <optional>
#include <string_view>

namespace kx9 {

// The reason given for a text that is not a whole number.
inline constexpr const char* kNotWholeNumber = "Not a whole number";

// The whole number a text holds, with blanks around it, as ToIntDef reads it; none when the
// text holds none or one beyond an int.
std::optional<int> ReadWholeNumber(std::string_view text);

// The refusals of one window, one at a time. The box of a refusal takes the focus from the
// field and the activation from the window, and the field or its list may check its entry
// again on that: while the box is open nothing is checked, so it comes once.
class CEntryCheck {
public:
    // True while a refusal's box is open: a check that this causes is to do nothing.
    bool Busy() const { return showing_; }
    // Shows why (the box of Err under an empty title), then restore puts the stored values
    // back into the fields. Nothing while another refusal's box is open: that one restores.
    // Always false, so that a check can return it.
    bool Refuse(const AnsiString& message, const std::function<void()>& restore = {});

private:
    bool showing_ = false;
};

} // namespace kx9
