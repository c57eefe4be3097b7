#pragma once
// The library components of a document's library folders: every ".kxc" file of those folders
// that reads as a "KX9_library_component" with its "Cmp" fragment. The component bar lists
// them as entries of their own; a file that does not read is named in the error text instead.

#include "document/ElemType.h"
#include "platform/Text.h"

#include <memory>
#include <vector>

class CElemSet;

// One library component file.
struct SLibCmp {
    AnsiString file; // full path
    AnsiString name; // the file name without folder and extension: the entry's hint
    // The registered type of the fragment's first component picture; null when the fragment
    // has none (only wires, labels, grounds), and the bar then draws the folder picture.
    const SElemType* symbol = nullptr;
    // The entry's record for the bar: the symbol's body and pictures with the file's name as
    // its display name and a code that no registry type has.
    SElemType record{};
    AnsiString code;

    SLibCmp() = default;
    SLibCmp(const SLibCmp&) = delete;
    SLibCmp& operator=(const SLibCmp&) = delete;
};

class CLibCmps {
public:
    // Root element of a library component file, and the fragment it must hold.
    static constexpr const char* kRootName = "KX9_library_component";
    static constexpr const char* kFragmentName = "Cmp";
    // The code prefix that marks a bar entry as a library component.
    static constexpr const char* kCodePrefix = "kxc:";

    explicit CLibCmps(const CElemSet& elemSet);
    CLibCmps(const CLibCmps&) = delete;
    CLibCmps& operator=(const CLibCmps&) = delete;
    virtual ~CLibCmps() = default;

    // The record whose body and pictures an item without a component symbol takes.
    void SetFallbackSymbol(const SElemType* fallback) { m_fallback = fallback; }
    // Forgets the old list and reads the ".kxc" files (the extension in any case) of the
    // folders, one a line; a relative folder is also looked for beside the document (its
    // folder, may be empty). Folders are taken in order, files of one folder by name without
    // regard to case; a folder that does not exist is skipped. False when a file did not read.
    bool LoadFolders(const AnsiString& folders, const AnsiString& docFolder);
    // Reads one file and appends it; false with the reason as one line of the error text.
    bool LoadFile(const AnsiString& fileName);
    void Clear();

    const std::vector<std::unique_ptr<SLibCmp>>& Items() const { return m_items; }
    // The item of a bar entry's record; null when the record is none of this list's.
    const SLibCmp* Find(const SElemType* record) const;
    // One line per file that did not read: the file name, " : " and the reason.
    const AnsiString& Errors() const { return m_errors; }

private:
    void AddError(const AnsiString& line);

    const CElemSet& m_elemSet;
    const SElemType* m_fallback = nullptr;
    std::vector<std::unique_ptr<SLibCmp>> m_items;
    AnsiString m_errors;
};
