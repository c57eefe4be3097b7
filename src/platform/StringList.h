#pragma once
// A list of 8-bit texts with the desktop toolkit's list text (lines ended by
// CR LF) and comma text (quoted items separated by commas or blanks), which
// documents store.

#include <string>
#include <string_view>
#include <vector>

namespace kx9 {

class StringList {
public:
    int Count() const { return static_cast<int>(items_.size()); }
    bool Empty() const { return items_.empty(); }
    const std::string& operator[](int index) const { return items_.at(Index(index)); }
    std::string& operator[](int index) { return items_.at(Index(index)); }

    void Add(std::string s) { items_.push_back(std::move(s)); }
    void Insert(int index, std::string s);
    void Delete(int index);
    void Clear() { items_.clear(); }
    // The index of the first item equal to s without regard to case, or -1.
    int IndexOf(std::string_view s) const;

    // Every item followed by CR LF.
    std::string Text() const;
    // The list becomes the lines of text, split at CR LF, CR and LF; a line
    // end after the last line makes no empty line.
    void SetText(std::string_view text);

    // The items joined by commas; an item holding a blank, a control
    // character, a comma or a double quote is quoted with inner quotes
    // doubled; a list of one empty item is "".
    std::string CommaText() const;
    // The list becomes the items of text: commas and blanks outside double
    // quotes separate items; a comma at the very end adds an empty item.
    void SetCommaText(std::string_view text);

    const std::vector<std::string>& Items() const { return items_; }
    std::vector<std::string>::const_iterator begin() const { return items_.begin(); }
    std::vector<std::string>::const_iterator end() const { return items_.end(); }

    friend bool operator==(const StringList&, const StringList&) = default;

private:
    static std::size_t Index(int index) { return static_cast<std::size_t>(index); }
    std::vector<std::string> items_;
};

} // namespace kx9

// The desktop toolkit's name for it, as the core's interfaces use it.
using TStringList = kx9::StringList;
