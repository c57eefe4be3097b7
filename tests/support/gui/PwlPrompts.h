#pragma once
// The PWL editor's rows in failure output, and a recorder of its messages and questions for the
// tests of its logic.

#include "gui/editors/PwlTable.h"

#include <ostream>
#include <string>
#include <vector>

inline void PrintTo(const PwlRow& r, std::ostream* os) {
    *os << "[" << r.from << " | " << r.value << " | " << r.to << "]";
}

namespace kx9test {

// Every message and question the table shows ("caption|text", or the text for an empty
// caption), with the answers queued (Yes when none is left).
struct PwlPromptLog {
    std::vector<std::string> errors, questions;
    std::vector<bool> answers;
    PwlPrompts Get() {
        PwlPrompts p;
        p.error = [this](const AnsiString& caption, const AnsiString& text) {
            errors.push_back(caption.empty() ? text : caption + "|" + text);
        };
        p.ask = [this](const AnsiString&, const AnsiString& text) {
            questions.push_back(text);
            if (answers.empty()) return true;
            const bool a = answers.front();
            answers.erase(answers.begin());
            return a;
        };
        return p;
    }
};

} // namespace kx9test
