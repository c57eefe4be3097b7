#pragma once
// Modal message boxes of the application, the beep and the wait cursor.

#include "platform/Text.h"

#include <string_view>

namespace kx9 {

enum class MessageKind {
    Question,          // Yes and No, question icon
    QuestionNoDefault, // the same with No as the default: Yes gives something up
    Warning,           // OK, exclamation icon
    Plain,             // OK, no icon
};

// Limits of a box's texts in bytes; a cut never splits a UTF-8 sequence.
inline constexpr std::size_t kMessageCaptionLimit = 255;
inline constexpr std::size_t kMessageTextLimit = 1023;
std::string_view CutCaption(std::string_view caption);
std::string_view CutMessageText(std::string_view text);

// Shows the box over the active window as plain text; true when Yes (or OK) was chosen.
bool ShowMessageBox(MessageKind kind, std::string_view caption, std::string_view text);

// The desktop's beep; its pitch and length cannot be chosen.
void Beep();

// Shows the wait cursor for its lifetime; the cursor shown before comes back afterwards.
class CWaitCursor {
public:
    CWaitCursor();
    CWaitCursor(const CWaitCursor&) = delete;
    CWaitCursor& operator=(const CWaitCursor&) = delete;
    ~CWaitCursor();
};

} // namespace kx9
