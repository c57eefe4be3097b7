/*
 * Keeps a list of texts and converts it to and from two flat forms, one item per line or items
 * separated by commas. Both setters replace the whole list and report no malformed input, whereas
 * Insert and Delete throw on a bad index before they change anything. SetCommaText reads back what
 * CommaText wrote, item for item. The line form has no quoting, so an item that holds a line end
 * comes back as several.
 */
#include "platform/StringList.h"

#include "platform/Text.h"

#include <stdexcept>

namespace kx9 {
namespace {

// Blanks and control characters, as unsigned bytes: UTF-8 bytes are text.
bool IsBlankOrControl(char c) {
    return static_cast<unsigned char>(c) <= ' ';
}

bool NeedsQuotes(std::string_view item) {
    for (const char c : item) {
        if (IsBlankOrControl(c) || c == ',' || c == '"') return true;
    }
    return false;
}

} // namespace

void StringList::Insert(int index, std::string s) {
    // An index equal to Count() is allowed and appends.
    if (index < 0 || index > Count()) throw std::out_of_range("StringList::Insert");
    items_.insert(items_.begin() + index, std::move(s));
}

void StringList::Delete(int index) {
    if (index < 0 || index >= Count()) throw std::out_of_range("StringList::Delete");
    items_.erase(items_.begin() + index);
}

int StringList::IndexOf(std::string_view s) const {
    for (int k = 0; k < Count(); ++k) {
        if (SameText(items_[Index(k)], s)) return k;
    }
    return -1;
}

std::string StringList::Text() const {
    std::size_t total = 0;
    for (const std::string& item : items_)
        total += item.size() + 2;
    std::string text;
    text.reserve(total);
    for (const std::string& item : items_) {
        text += item;
        text += "\r\n";
    }
    return text;
}

void StringList::SetText(std::string_view text) {
    // The old items go first, so text must not be a view of one of them; the same holds for
    // SetCommaText.
    items_.clear();
    std::size_t p = 0;
    while (p < text.size()) {
        const std::size_t end = text.find_first_of("\r\n", p);
        if (end == std::string_view::npos) {
            items_.emplace_back(text.substr(p));
            break;
        }
        items_.emplace_back(text.substr(p, end - p));
        p = end + 1;
        // CR LF is one line end, but LF CR is two. The bytes a, CR, LF, LF, b give a, an empty
        // item and b.
        if (text[end] == '\r' && p < text.size() && text[p] == '\n') ++p;
    }
}

std::string StringList::CommaText() const {
    // Without the quotes the result would be empty text, which SetCommaText reads as no items at
    // all.
    if (items_.size() == 1 && items_[0].empty()) return "\"\"";
    std::string text;
    for (std::size_t k = 0; k < items_.size(); ++k) {
        if (k > 0) text += ',';
        const std::string& item = items_[k];
        if (!NeedsQuotes(item)) {
            text += item;
            continue;
        }
        text += '"';
        for (const char c : item) {
            if (c == '"') text += '"';
            text += c;
        }
        text += '"';
    }
    return text;
}

void StringList::SetCommaText(std::string_view text) {
    items_.clear();
    const std::size_t n = text.size();
    std::size_t p = 0;
    auto skip_blanks = [&] {
        while (p < n && IsBlankOrControl(text[p]))
            ++p;
    };
    skip_blanks();
    while (p < n) {
        std::string item;
        if (text[p] == '"') {
            // A quoted item ends at a single quote; a doubled one is a quote.
            ++p;
            // A quote that is never closed takes the rest of the text as its item.
            while (p < n) {
                if (text[p] == '"') {
                    if (p + 1 < n && text[p + 1] == '"') {
                        item += '"';
                        p += 2;
                        continue;
                    }
                    ++p;
                    break;
                }
                item += text[p++];
            }
        } else {
            // No blank stands at p here, so an empty item arises only at a comma, which is
            // consumed below; thus each pass moves forward. In a,,b the second comma yields the
            // empty middle item. A quote inside an unquoted item is an ordinary character.
            const std::size_t start = p;
            while (p < n && !IsBlankOrControl(text[p]) && text[p] != ',')
                ++p;
            item.assign(text.substr(start, p - start));
        }
        items_.push_back(std::move(item));
        skip_blanks();
        if (p < n && text[p] == ',') {
            ++p;
            // The loop stops at n and would lose the empty item after a final comma. A last comma
            // followed by blanks adds none.
            if (p == n) items_.emplace_back();
            skip_blanks();
        }
    }
}

} // namespace kx9
