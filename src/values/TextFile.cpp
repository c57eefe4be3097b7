#include "values/TextFile.h"

#include "platform/RegularFile.h"
#include "platform/Utf8.h"
#include "values/ErrStr.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr std::size_t kReadChunk = 32768;
constexpr std::size_t kDllErrorBytes = 2047;

// The open file, or null with the message in m_global_errstr: "No file name", "Cannot open file"
// when the open fails or names a folder, else the file's name and why it is refused (not a
// regular file, more than maxBytes). Nothing waits: a FIFO is refused, not opened for reading.
kx9::SOpenedFile OpenTextFile(const char* fileName, std::size_t maxBytes) {
    if (!fileName || !*fileName) {
        m_global_errstr = "No file name";
        return {};
    }
    kx9::SOpenedFile opened = kx9::OpenRegularFile(fileName, maxBytes);
    // A folder is a file that cannot be opened, as the callers that add the reason expect.
    if (opened.refusal == kx9::EOpenRefusal::CannotOpen ||
        opened.refusal == kx9::EOpenRefusal::Folder)
        m_global_errstr = "Cannot open file";
    else if (!opened.file)
        m_global_errstr = kx9::RefusalText(fileName, opened, maxBytes);
    return opened;
}

// Hands every line of the file to on_line. A line ends at a line feed, and a carriage return
// right before it belongs to the line end; the last line need not end with a line end. A read
// error ends the file like its end does. False when the file grows beyond maxBytes while it is
// read.
template <class OnLine>
bool ForEachLine(std::FILE* file, std::size_t maxBytes, OnLine&& on_line) {
    std::vector<char> chunk(kReadChunk);
    AnsiString line; // begun in an earlier chunk
    std::size_t total = 0;
    for (;;) {
        const std::size_t got = std::fread(chunk.data(), 1, chunk.size(), file);
        if (got == 0) break;
        if (got > maxBytes - total) return false;
        total += got;
        const char* const data = chunk.data();
        std::size_t start = 0;
        while (const void* lf = std::memchr(data + start, '\n', got - start)) {
            const std::size_t k = std::size_t(static_cast<const char*>(lf) - data);
            std::string_view piece(data + start, k - start);
            if (!line.empty()) {
                line.append(piece);
                piece = line;
            }
            if (!piece.empty() && piece.back() == '\r') piece.remove_suffix(1);
            on_line(piece);
            line.clear();
            start = k + 1;
        }
        line.append(data + start, got - start);
    }
    if (!line.empty()) on_line(std::string_view(line));
    return true;
}

bool IsSeparator(char c) {
    return c == '\\' || c == '/' || c == ':';
}

std::mutex dll_error_mutex;
AnsiString dll_error_text = "OK";

void SetDllErrorLocked(AnsiString text) {
    dll_error_text = AnsiString(kx9::Utf8Prefix(text, kDllErrorBytes));
}

} // namespace

bool LoadFromFile(TStringList* list, const char* fileName) {
    const auto opened = OpenTextFile(fileName, kMaxListFileBytes);
    if (!opened.file) return false;
    // The lines come to the list only when the whole file could be read.
    std::vector<AnsiString> lines;
    const int before = list ? list->Count() : 0;
    try {
        if (!ForEachLine(opened.file.get(), kMaxListFileBytes,
                         [&lines](std::string_view line) { lines.emplace_back(line); })) {
            m_global_errstr = kx9::TooBigText(fileName, kMaxListFileBytes);
            return false;
        }
        if (list)
            for (AnsiString& line : lines)
                list->Add(std::move(line));
    } catch (const std::bad_alloc&) {
        if (list)
            while (list->Count() > before)
                list->Delete(list->Count() - 1);
        m_global_errstr = kx9::NoMemoryText(fileName);
        return false;
    }
    return true;
}

bool LoadFromFile(TStringList* list, const AnsiString& fileName) {
    return LoadFromFile(list, fileName.c_str());
}

bool LoadTextFromFile(AnsiString& text, const AnsiString& fileName) {
    text.clear();
    // A file beyond the bound would take the memory before it could be read as a document.
    const auto opened = OpenTextFile(fileName.c_str(), kMaxTextFileBytes);
    if (!opened.file) return false;
    try {
        // Room for a CR before every eighth byte's line feed; more lines grow the text.
        text.reserve(opened.bytes + opened.bytes / 8 + 2);
        if (!ForEachLine(opened.file.get(), kMaxTextFileBytes, [&text](std::string_view line) {
                text.append(line);
                text.append("\r\n");
            })) {
            m_global_errstr = kx9::TooBigText(fileName, kMaxTextFileBytes);
            text = AnsiString();
            return false;
        }
    } catch (const std::bad_alloc&) {
        text = AnsiString();
        m_global_errstr = kx9::NoMemoryText(fileName);
        return false;
    }
    return true;
}

void SetStringListText(TStringList* list, const AnsiString& text) {
    if (list) list->SetText(text);
}

AnsiString GetStringListText(const TStringList* list) {
    return list ? list->Text() : AnsiString();
}

void SetStringListCommaText(TStringList* list, const AnsiString& text) {
    if (list) list->SetCommaText(text);
}

AnsiString GetStringListCommaText(const TStringList* list) {
    return list ? list->CommaText() : AnsiString();
}

AnsiString extract_file_path(const AnsiString& name) {
    for (std::size_t k = name.size(); k > 0; --k) {
        if (IsSeparator(name[k - 1])) return name.substr(0, k);
    }
    return AnsiString();
}

AnsiString extract_file_ext(const AnsiString& name) {
    for (std::size_t k = name.size(); k > 0; --k) {
        const char c = name[k - 1];
        if (c == '.') return name.substr(k - 1);
        if (IsSeparator(c)) break;
    }
    return AnsiString();
}

AnsiString change_file_ext(const AnsiString& name, const AnsiString& ext) {
    AnsiString result = name;
    if (result.empty()) return result;
    if (result.back() == '.') {
        result.pop_back();
        result = kx9::Trim(result);
    }
    if (!ext.empty()) {
        if (ext[0] != '.') result += '.';
        result += ext;
    }
    return result;
}

void dll_clear_error() {
    const std::lock_guard<std::mutex> lock(dll_error_mutex);
    dll_error_text = "OK";
}

void dll_set_error(const char* text) {
    const std::lock_guard<std::mutex> lock(dll_error_mutex);
    SetDllErrorLocked(text ? AnsiString(text) : AnsiString());
}

void dll_add_error(const char* text) {
    if (!text) return;
    const std::lock_guard<std::mutex> lock(dll_error_mutex);
    SetDllErrorLocked(dll_error_text + text);
}

AnsiString dll_get_error() {
    const std::lock_guard<std::mutex> lock(dll_error_mutex);
    return dll_error_text;
}
