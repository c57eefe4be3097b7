#include "values/TextFile.h"

#include "platform/Utf8.h"
#include "values/ErrStr.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <vector>

namespace {

constexpr std::size_t kReadChunk = 32768;
constexpr std::size_t kDllErrorBytes = 2047;

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

// The open file, or null with "No file name" or "Cannot open file" in m_global_errstr; in
// *regular whether it is a regular file (not a device, pipe or socket).
std::unique_ptr<std::FILE, FileCloser> OpenTextFile(const char* fileName, std::size_t* bytes,
                                                    bool* regular = nullptr) {
    if (!fileName || !*fileName) {
        m_global_errstr = "No file name";
        return nullptr;
    }
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(fileName, "rb"));
    struct stat info {};
    // A folder opens here but is no file.
    if (!file || fstat(fileno(file.get()), &info) != 0 || S_ISDIR(info.st_mode)) {
        m_global_errstr = "Cannot open file";
        return nullptr;
    }
    if (bytes) *bytes = info.st_size > 0 ? std::size_t(info.st_size) : 0;
    if (regular) *regular = S_ISREG(info.st_mode);
    return file;
}

// Hands every line of the file to on_line. A line ends at a line feed, and a carriage return
// right before it belongs to the line end; the last line need not end with a line end. A read
// error ends the file like its end does.
template <class OnLine>
void ForEachLine(std::FILE* file, OnLine&& on_line) {
    std::vector<char> chunk(kReadChunk);
    AnsiString line; // begun in an earlier chunk
    for (;;) {
        const std::size_t got = std::fread(chunk.data(), 1, chunk.size(), file);
        if (got == 0) break;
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
    const auto file = OpenTextFile(fileName, nullptr);
    if (!file) return false;
    if (list)
        ForEachLine(file.get(), [list](std::string_view line) { list->Add(AnsiString(line)); });
    return true;
}

bool LoadFromFile(TStringList* list, const AnsiString& fileName) {
    return LoadFromFile(list, fileName.c_str());
}

bool LoadTextFromFile(AnsiString& text, const AnsiString& fileName) {
    text.clear();
    std::size_t bytes = 0;
    bool regular = false;
    const auto file = OpenTextFile(fileName.c_str(), &bytes, &regular);
    if (!file) return false;
    // A device or pipe may never end (/dev/zero), and a file beyond the bound would take the
    // memory before it could be read as a document.
    if (!regular) {
        m_global_errstr = fileName + " : not a regular file";
        return false;
    }
    if (bytes > kMaxTextFileBytes) {
        m_global_errstr = fileName + " : file too large (more than " +
                          std::to_string(kMaxTextFileBytes >> 20) + " MB)";
        return false;
    }
    // Room for a CR before every eighth byte's line feed; more lines grow the text.
    text.reserve(bytes + bytes / 8 + 2);
    ForEachLine(file.get(), [&text](std::string_view line) {
        text.append(line);
        text.append("\r\n");
    });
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
