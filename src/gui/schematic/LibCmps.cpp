/*
 * Reads library component files and keeps one bar entry for each file that could be read.
 * LoadFolders clears the list, resolves each folder line, sorts its files and hands them to
 * LoadFile, which either appends an item or adds a line to the error text. Items are held by
 * pointer because their records are identified by address and point into the item's own strings.
 */
#include "gui/schematic/LibCmps.h"

#include "document/ElemSet.h"
#include "values/TextFile.h"
#include "values/XMLNode.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// The registered type of the fragment's first component picture.
const SElemType* FragmentSymbol(CXMLNode* fragment, const CElemSet& elemSet) {
    // Follows the first "cmp" picture that has a matching component by id and looks up that
    // component's type. A picture whose id matches nothing is passed over, but an unregistered
    // type ends the search with whatever the lookup returns.
    CXMLNode* pcts = fragment->GetNode("Pcts", 0);
    CXMLNode* cmps = fragment->GetNode("Cmps", 0);
    if (!pcts || !cmps) return nullptr;
    for (int i = 0; i < pcts->ChildCount(); ++i) {
        CXMLNode* pct = pcts->GetNode(i);
        if (!pct || pct->GetAttribute("type", "") != "cmp") continue;
        const int id = pct->GetAttributeInt("id", 0);
        for (int k = 0; k < cmps->ChildCount(); ++k) {
            CXMLNode* cmp = cmps->GetNode(k);
            if (cmp && cmp->GetAttributeInt("id", 0) == id)
                return elemSet.GetElemType(cmp->GetAttribute("type", ""));
        }
    }
    return nullptr;
}

bool IsLibraryFile(const fs::directory_entry& entry) {
    std::error_code ec;
    if (!entry.is_regular_file(ec)) return false;
    return kx9::SameText(entry.path().extension().string(), ".kxc");
}

} // namespace

CLibCmps::CLibCmps(const CElemSet& elemSet) : m_elemSet(elemSet) {}

// Frees the records too, so pointers to them, and to the code and display name inside them, must
// not be used after a reload.
void CLibCmps::Clear() {
    m_items.clear();
    m_errors.clear();
}

void CLibCmps::AddError(const AnsiString& line) {
    if (!m_errors.empty()) m_errors += "\n";
    m_errors += line;
}

const SLibCmp* CLibCmps::Find(const SElemType* record) const {
    // Compares addresses, not contents: a copy of a record is not found.
    for (const auto& item : m_items)
        if (&item->record == record) return item.get();
    return nullptr;
}

bool CLibCmps::LoadFile(const AnsiString& fileName) {
    CXMLNode node(kRootName);
    if (!node.ReadFromFile(fileName)) {
        AnsiString reason = node.error.empty() ? AnsiString("Cannot read file") : node.error;
        // The reader names the file in its format message but not in its open message.
        if (reason.rfind(fileName, 0) != 0) reason = fileName + " : " + reason;
        AddError(reason);
        return false;
    }
    CXMLNode* fragment = node.GetNode(kFragmentName, 0);
    if (!fragment) {
        AddError(fileName + " : wrong file format (no \"Cmp\" element)");
        return false;
    }
    auto item = std::make_unique<SLibCmp>();
    item->file = fileName;
    item->name = fs::path(fileName).stem().string();
    item->symbol = FragmentSymbol(fragment, m_elemSet);
    item->code = kCodePrefix + fileName;
    SElemType& r = item->record;
    // The copy must come before the lines below, which replace the look's own code and display
    // name. Those pointers stay valid because the strings live in the heap item, which does not
    // move when the list grows; file name and code must not be changed afterwards.
    if (const SElemType* look = item->symbol ? item->symbol : m_fallback) r = *look;
    r.code = item->code.c_str();
    r.createcmp = nullptr;
    r.display_name = item->name.c_str();
    m_items.push_back(std::move(item));
    return true;
}

bool CLibCmps::LoadFolders(const AnsiString& folders, const AnsiString& docFolder) {
    Clear();
    TStringList lines;
    SetStringListText(&lines, folders);
    bool ok = true;
    for (const AnsiString& line : lines) {
        const AnsiString folder = kx9::Trim(line);
        if (folder.empty()) continue;
        std::error_code ec;
        fs::path dir(folder);
        // A relative folder is tried against the working directory first and beside the document
        // only if that fails.
        if (!fs::is_directory(dir, ec) && dir.is_relative() && !docFolder.empty())
            dir = fs::path(docFolder) / folder;
        if (!fs::is_directory(dir, ec)) continue;
        std::vector<fs::path> files;
        // An error while listing ends the loop but keeps the files gathered so far, and does not
        // make the result false.
        for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
            if (IsLibraryFile(*it)) files.push_back(it->path());
        std::sort(files.begin(), files.end(), [](const fs::path& a, const fs::path& b) {
            return kx9::CompareText(a.filename().string(), b.filename().string()) < 0;
        });
        for (const fs::path& file : files)
            ok = LoadFile(file.string()) && ok;
    }
    return ok;
}
