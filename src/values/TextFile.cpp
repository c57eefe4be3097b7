#include "values/TextFile.h"

#include "platform/Utf8.h"
#include "values/ErrStr.h"

#include <cstdio>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <vector>

namespace {

constexpr std::size_t kReadChunk = 32768;
constexpr std::size_t kDllErrorBytes = 2047;

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

// A line ends at a line feed, and a carriage return right before it belongs to
// the line end.
void AddLine(TStringList& list, AnsiString& line) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    list.Add(std::move(line));
    line.clear();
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
    if (!fileName || !*fileName) {
        m_global_errstr = "No file name";
        return false;
    }
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(fileName, "rb"));
    struct stat info {};
    // A folder opens here but is no file.
    if (!file || fstat(fileno(file.get()), &info) != 0 || S_ISDIR(info.st_mode)) {
        m_global_errstr = "Cannot open file";
        return false;
    }
    if (!list) return true;
    std::vector<char> chunk(kReadChunk);
    AnsiString line;
    for (;;) {
        const std::size_t got = std::fread(chunk.data(), 1, chunk.size(), file.get());
        // A read error ends the file like its end does.
        if (got == 0) break;
        std::size_t start = 0;
        for (std::size_t k = 0; k < got; ++k) {
            if (chunk[k] != '\n') continue;
            line.append(chunk.data() + start, k - start);
            AddLine(*list, line);
            start = k + 1;
        }
        line.append(chunk.data() + start, got - start);
    }
    // The last line need not end with a line end.
    if (!line.empty()) list->Add(std::move(line));
    return true;
}

bool LoadFromFile(TStringList* list, const AnsiString& fileName) {
    return LoadFromFile(list, fileName.c_str());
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
