// The user's agreement to the native code a run loads: asked on the main thread before a
// worker starts, kept with the document for its session, and answered from there when the
// worker's DLL blocks load their libraries.
#include "blocks/ElemDll.h"
#include "document/Cmp.h"
#include "document/Cmps.h"
#include "document/Doc.h"
#include "document/SubCir.h"
#include "gui/document/GuiDoc.h"
#include "gui/document/GuiWindows.h"
#include "platform/gui/MessageBox.h"

#include <algorithm>

namespace {

struct SRunLibrary {
    AnsiString key;
    AnsiString line; // what the question names
};

// The libraries of the enabled DLL blocks, also inside subcircuits: the list an earlier run
// loaded, else the attachment or file read for this look alone.
void CollectLibraries(CDoc* doc, const CCmps* cmps, const AnsiString& prefix, int depth,
                      std::vector<SRunLibrary>& out) {
    if (!cmps || depth > CSubCir::kMaxDepth) return;
    for (const auto& owned : cmps->list) {
        CCmp* cmp = owned.get();
        if (!cmp || cmp->IsDisabled()) continue;
        const AnsiString name = prefix + cmp->name;
        if (cmp->model == MODEL_SUBCIR) {
            CSubCir& sub = cmp->subcir;
            if (sub.m_cmps) {
                CollectLibraries(doc, sub.m_cmps.get(), name + ".", depth + 1, out);
            } else {
                // Read as the run will read it (attachment or file, older versions converted),
                // for this look alone.
                AnsiString error;
                if (sub.ReadSubCir(doc, error))
                    CollectLibraries(doc, sub.m_cmps.get(), name + ".", depth + 1, out);
                sub.ClearSubCir();
            }
        }
        AnsiString key = CElemDll::LibraryKey(doc, *cmp);
        if (key.empty()) continue;
        AnsiString line =
            name + ": " + (cmp->attachment.empty() ? key : AnsiString("library attached to it"));
        out.push_back({std::move(key), std::move(line)});
    }
}

bool Contains(const std::vector<AnsiString>& list, const AnsiString& key) {
    return std::find(list.begin(), list.end(), key) != list.end();
}

// The worker's blocks run only what the user agreed to before the start.
void InstallLibraryConsent() {
    SetAttachedDllConsent([](const CDoc* doc, const CCmp& block) {
        if (!doc) return false;
        const AnsiString key = CElemDll::LibraryKey(doc, block);
        return !key.empty() && Contains(doc->agreed_libraries, key);
    });
}

constexpr std::size_t kNamedAtMost = 12;

} // namespace

bool CGuiDoc::AgreeToRunLibraries() {
    if (!m_doc) return false;
    InstallLibraryConsent();
    std::vector<SRunLibrary> libraries;
    CollectLibraries(m_doc.get(), m_doc->cmps.get(), "", 0, libraries);
    std::vector<AnsiString> keys;
    for (const SRunLibrary& l : libraries)
        if (!Contains(keys, l.key)) keys.push_back(l.key);
    std::sort(keys.begin(), keys.end());
    std::vector<AnsiString>& agreed = m_doc->agreed_libraries;
    if (std::all_of(keys.begin(), keys.end(),
                    [&agreed](const AnsiString& k) { return Contains(agreed, k); }))
        return true;
    bool yes = false;
    if (keys != m_refusedLibraries) {
        AnsiString text = "This run loads native code, which can do whatever your user account "
                          "can do:\n";
        for (std::size_t i = 0; i < libraries.size() && i < kNamedAtMost; i++)
            text += libraries[i].line + "\n";
        if (libraries.size() > kNamedAtMost)
            text += "and " + std::to_string(libraries.size() - kNamedAtMost) + " more\n";
        text += "\nRun these libraries?";
        yes = kx9::ShowMessageBox(kx9::MessageKind::Question, "KX9", text);
    }
    if (yes) {
        for (const AnsiString& k : keys)
            if (!Contains(agreed, k)) agreed.push_back(k);
        m_refusedLibraries.clear();
        return true;
    }
    m_refusedLibraries = keys;
    if (m_cirWin) m_cirWin->SetStatus("Not started: running its libraries was refused", true);
    return false;
}
