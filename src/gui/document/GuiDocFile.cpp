// Reading and writing a document file: the framing around the document body, the GUI state in
// it, the backup copy, and the write back into a component's attachment.
#include "document/Cmp.h"
#include "document/Cmps.h"
#include "document/Convert.h"
#include "document/Doc.h"
#include "document/Traces.h"
#include "document/Tran.h"
#include "gui/document/GuiDoc.h"
#include "gui/common/GuiFuncs.h"
#include "gui/common/Preferences.h"
#include "gui/common/Version.h"
#include "gui/schematic/Pcts.h"
#include "gui/schematic/Sheet.h"
#include "platform/ErrnoText.h"
#include "platform/FileExists.h"
#include "platform/FileIdentity.h"
#include "platform/gui/MessageBox.h"
#include "values/XMLNode.h"

#include <array>
#include <filesystem>
#include <new>
#include <optional>

namespace {

constexpr int kDocFormatVersion = 3;

constexpr const char* kChangedElsewhere =
    " has been changed by another program or window since it was opened or saved here.\n\n"
    "Overwrite it and lose those changes?";

constexpr std::array<const char*, 4> kCaution = {
    "======================================",
    " CAUTION: DO NOT MODIFY THIS FILE !!! ",
    "     ...if you don't know how...      ",
    "======================================",
};

// The name after the last folder separator.
AnsiString FilePart(const AnsiString& fileName) {
    const std::size_t slash = fileName.find_last_of('/');
    return slash == AnsiString::npos ? fileName : fileName.substr(slash + 1);
}

bool HasExtension(const AnsiString& fileName) {
    return FilePart(fileName).find('.') != AnsiString::npos;
}

// The file name without its folder and extension: the document's name.
AnsiString DocNameOf(const AnsiString& fileName) {
    AnsiString name = FilePart(fileName);
    const std::size_t dot = name.find_last_of('.');
    if (dot != AnsiString::npos) name.erase(dot);
    return name;
}

AnsiString ExpandFileName(const AnsiString& fileName) {
    std::error_code ec;
    const std::filesystem::path full = std::filesystem::absolute(fileName, ec);
    return ec ? fileName : full.lexically_normal().string();
}

// Older readers show this text on a sheet of its own instead of failing silently.
void AddNoticeSheet(CXMLNode* doc) {
    CXMLNode* sheet = doc->CreateNode("Sheet");
    CXMLNode* pcts = sheet ? sheet->CreateNode("Pcts") : nullptr;
    CXMLNode* pct = pcts ? pcts->CreateNode("Pct") : nullptr;
    if (!pct) return;
    pct->CreateAttribute("type", "pict");
    pct->CreateAttribute("pict", "3");
    pct->CreateAttribute("txt", "New KX9 file format not supported");
    if (CXMLNode* font = pct->CreateNode("Font")) font->CreateAttribute("Color", "0,255,255");
}

} // namespace

bool CGuiDoc::OpenGuiDoc(const AnsiString& fileName) {
    if (!m_doc) return false;
    ClearUndo();
    const AnsiString oldName = m_doc->doc_name;
    std::unique_ptr<CXMLNode> root;
    try {
        root = std::make_unique<CXMLNode>("KX9");
    } catch (const std::bad_alloc&) {
        Err("Open", "No enough memory");
        return false;
    }
    // Taken before the read: a change made meanwhile makes the next save ask, never pass.
    const std::optional<kx9::SFileIdentity> identity = kx9::FileIdentityOf(fileName);
    bool ok = false;
    const bool read = root->ReadFromFile(fileName);
    if (read) {
        bool converted = false;
        if (!ConvertToVer3(root.get(), converted)) {
            Err("Open", ConvertToVer3_str);
        } else {
            m_doc->file_name = ExpandFileName(fileName);
            m_doc->doc_name = DocNameOf(fileName);
            if (OpenDocNode(root.get(), fileName)) {
                UpdateAllTraces();
                m_doc->cmps->CalculateFormulas();
                m_fileIdentity = identity;
                ok = true;
            } else {
                m_doc->file_name.clear();
                m_doc->doc_name = oldName;
            }
        }
    }
    AnsiString errors = root->GetNodeError();
    // The reader's "Cannot open file" names neither the file nor the reason.
    if (!read && !errors.empty() && errors.find(fileName) == AnsiString::npos) {
        errors += ":\n" + fileName;
        const std::string reason = kx9::UnreadableReason(fileName);
        if (!reason.empty()) errors += "\n" + reason;
    }
    if (!errors.empty()) SetGuiDocError(errors);
    return ok;
}

bool CGuiDoc::OpenDocNode(CXMLNode* root, const AnsiString& fileName) {
    CXMLNode* doc = root ? root->GetNode("Doc", 0) : nullptr;
    if (!doc) {
        // Refused with a reason, not with an empty error box.
        if (root) root->AddError(fileName + " : wrong file format");
        return false;
    }
    doc->write = false;
    if (doc->AttributeExists("Encr1")) {
        SetGuiDocError("Encrypted document not supported");
        return false;
    }
    if (!m_doc->SerializeDoc(doc, false, false)) return false;
    // The GUI state fails only for a missing schematic or sheet list.
    if (!SerializeGuiDoc(doc)) {
        doc->AddError(fileName + " : wrong file format");
        return false;
    }
    // The sheets in the normal form that every save writes (junction dots where three or
    // more connections meet, and only there), so that what opens is what a save keeps; none
    // of it is a step to undo.
    for (int i = 0; i < GetSheetCount(); ++i) {
        CSheet* sheet = GetSheet(i);
        if (CPcts* pcts = GetSheetPcts(sheet)) {
            pcts->VerifyDots();
            sheet->UnselectAll(nullptr);
        }
    }
    ClearUndo();
    return true;
}

bool CGuiDoc::SerializeGuiDoc(CXMLNode* doc) {
    if (!doc || !m_doc) return false;
    const bool write = doc->write;
    AnsiString* const properties[] = {&m_title,        &m_revision, &m_author,  &m_project,
                                      &m_organization, &m_comments, &m_created, &m_modifiedDate};
    static constexpr const char* kPropertyNames[] = {"title",   "revision",     "author",
                                                     "project", "organization", "comments",
                                                     "created", "modified"};
    if (!write)
        for (AnsiString* p : properties)
            p->clear();
    if (CXMLNode* node = doc->Node("Properties"))
        for (std::size_t i = 0; i < std::size(properties); ++i)
            *properties[i] = node->AttributeSafe(kPropertyNames[i], *properties[i]);

    CXMLNode* cir = doc->GetNode("Cir", 0);
    if (!cir) return false;
    m_displayMode = cir->AttributeInt("mode", m_displayMode);
    if (!m_sheets->SerializeSheets(cir->Node("Sheets"))) return false;

    if (write) {
        if (m_cirWin) m_cirSettings->GetWinSettings(m_cirWin->Form());
    } else {
        m_cirSettings->SerializeWinSettings(cir);
        if (!m_cirWin && GuiShell.make_cir_window) {
            try {
                m_cirWin = GuiShell.make_cir_window(this);
            } catch (...) {
                m_cirWin = nullptr;
            }
        }
    }
    if (m_cirWin) {
        if (write) m_cirSettings->SerializeWinSettings(cir);
        bool visible = m_cirWin->ComponentsBarVisible();
        int size = m_cirWin->ComponentsBarHeight();
        if (CXMLNode* bar = cir->Node("ComponentsBar")) {
            visible = bar->AttributeBool("visible", visible);
            size = bar->AttributeInt("size", size);
        }
        m_cirWin->SetComponentsBarHeight(size);
        if (!write) {
            m_cirWin->InitSelectCmpList();
            m_cirWin->ShowComponentsBar(visible);
        }
    }

    if (CXMLNode* tran = doc->GetNode("Tran", 0)) SerializeGraphWindow(tran, true);
    if (CXMLNode* freq = doc->GetNode("Freq", 0)) SerializeGraphWindow(freq, false);
    return true;
}

void CGuiDoc::SerializeGraphWindow(CXMLNode* element, bool transient) {
    CWinSettings* settings = transient ? m_tranSettings.get() : m_freqSettings.get();
    CGraphWin* win = transient ? m_tranWin.get() : m_freqWin.get();
    if (element->write) {
        settings->GetWinSettings(win ? win->Form() : nullptr);
        settings->visible = win != nullptr;
    }
    CTran* analysis = transient ? m_doc->tran.get() : m_doc->freq.get();
    settings->SerializeWinSettings(element->Node("Window"),
                                   analysis ? analysis->traces.get() : nullptr);
    if (transient && !element->write && element->GetNode("AnalogWindows", 0)) {
        m_aws.clear();
        m_aws.push_back(std::make_unique<CAW>());
    }
    if (!transient) {
        m_phase = element->AttributeInt("phase", m_phase);
        m_phaseRatio = element->AttributeDouble("phase_ratio", m_phaseRatio);
    }
    if (!element->write && settings->visible) OpenGraph(transient, true);
}

bool CGuiDoc::SaveDocNode(CXMLNode* root) {
    if (CXMLNode* version = root->CreateNode("Version")) {
        version->CreateAttributeInt("ver", kDocFormatVersion);
        version->CreateAttributeInt("rev", kVerRev);
        version->CreateAttributeInt("core", kVerCore);
        version->CreateAttributeInt("build", kVerGui);
        version->CreateAttribute("date", kBuildDate);
    }
    CXMLNode* doc = root->CreateNode("Doc");
    if (!doc) return true;
    m_doc->SerializeDoc(doc, false, false);
    SerializeGuiDoc(doc);
    if (doc->write) AddNoticeSheet(doc);
    return true;
}

bool CGuiDoc::SaveGuiDoc(AnsiString fileName) {
    if (!m_doc) return false;
    if (!HasExtension(fileName)) fileName += ".kx9";
    // Another window or program saved the document's file since this one read or wrote it:
    // its work is not written over without the user's word. A file that has gone is written.
    if (m_fileIdentity && ExpandFileName(fileName) == m_doc->file_name) {
        const std::optional<kx9::SFileIdentity> onDisk = kx9::FileIdentityOf(fileName);
        if (onDisk && *onDisk != *m_fileIdentity &&
            !AskBeforeLoss("Save", fileName + kChangedElsewhere))
            return false;
    }
    std::optional<kx9::CWaitCursor> wait(std::in_place);
    SetTranContMode(CalcCommand::kEdited);
    StartUndo(); // a save ends the redo of what was undone
    DoDotsVerifyNodes(0, true);
    CleanUndo();
    if (m_cirWin) m_cirWin->DrawCir();
    if (Preferences.DocClearUndo) ClearUndo();

    // The first save after the document was made or opened keeps the old file, and so does
    // any later one when its backup has gone.
    const AnsiString backupName = fileName + "~";
    const bool backupDue = Preferences.DocBackup && kx9::FileExists(fileName) &&
                           (m_backup || !kx9::FileExists(backupName));

    std::unique_ptr<CXMLNode> root;
    try {
        root = std::make_unique<CXMLNode>("KX9");
        for (const char* line : kCaution)
            if (CXMLNode* c = root->CreateNode("c")) c->CreateData(line);
        SaveDocNode(root.get());
    } catch (const std::bad_alloc&) {
        SetGuiDocError(fileName + " : no enough memory");
        return false;
    }
    std::string why;
    kx9::EReplaced result =
        root->WriteToFile(fileName, backupDue ? backupName : AnsiString(), &why);
    // The old version is not given up without the user's word: without a backup, or written
    // over in place where the folder takes no new name (which every other save needs).
    const auto askAgain = [&](const AnsiString& question, bool inPlace) {
        wait.reset();
        if (!AskBeforeLoss("Save", question + "\n\nSave " + fileName +
                                       (inPlace ? " in place," : "") + " without a backup?"))
            return false;
        wait.emplace();
        why.clear();
        result = inPlace ? root->WriteToFileInPlace(fileName, &why)
                         : root->WriteToFile(fileName, AnsiString(), &why);
        return true;
    };
    if (result == kx9::EReplaced::NoBackup &&
        !askAgain("No backup of the old file can be made:\n" + why, false))
        return false;
    if (result == kx9::EReplaced::InPlaceOnly &&
        !askAgain("The folder cannot be written:\n" + why, true))
        return false;
    if (result == kx9::EReplaced::BackedUp) m_backup = false;
    if (result != kx9::EReplaced::Written && result != kx9::EReplaced::BackedUp) {
        SetGuiDocError(fileName + " : error saving file" + (why.empty() ? "" : "\n" + why));
        return false;
    }
    m_modified = false;
    m_fileIdentity = kx9::FileIdentityOf(fileName);
    m_doc->file_name = ExpandFileName(fileName);
    m_doc->doc_name = DocNameOf(fileName);
    SetCaptions();
    return true;
}

void CGuiDoc::SaveGuiDocToAttachment(CCmp* cmp) {
    if (!m_doc || !cmp) return;
    DoDotsVerifyNodes(0, true);
    if (m_cirWin) m_cirWin->DrawCir();
    if (Preferences.DocClearUndo) ClearUndo();
    try {
        CXMLNode root("KX9");
        SaveDocNode(&root);
        AnsiString text;
        root.WriteToString(text);
        cmp->attachment = std::move(text);
    } catch (const std::bad_alloc&) {
        Err("Save to attachment", "No enough memory");
        return;
    }
    m_modified = false;
}
