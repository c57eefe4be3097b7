// The selection and whole-sheet transfer of CSheet through the clipboard's plain text.

#include "document/Cmps.h"
#include "gui/document/GuiDoc.h"
#include "gui/document/GuiWindows.h"
#include "gui/schematic/Pct.h"
#include "gui/schematic/Pcts.h"
#include "gui/schematic/Sheet.h"
#include "gui/common/VC.h"
#include "values/XMLNode.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMimeData>
#include <QString>
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <memory>

namespace {

// Both paste commands show this one text, whether the clipboard text did not parse whole or
// PasteBody refused its content.
inline constexpr const char* kBadClipboardText =
    "Clipboard text is not a readable schematic fragment; nothing pasted";

// Gives null when there is no application object or it is a plain QCoreApplication, as in a run
// without a GUI. Both callers test for null, so copying then does nothing and reading gives an
// empty text.
QClipboard* Clipboard() {
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return nullptr;
    return QGuiApplication::clipboard();
}

// The clipboard's text, or an empty text when it holds none.
QString ClipboardText() {
    const QClipboard* clipboard = Clipboard();
    const QMimeData* data = clipboard ? clipboard->mimeData() : nullptr;
    if (!data || !data->hasText()) return {};
    return data->text();
}

void PutOnClipboard(const CXMLNode& node) {
    QClipboard* clipboard = Clipboard();
    if (!clipboard) return;
    AnsiString text;
    node.WriteToString(text);
    clipboard->clear();
    clipboard->setText(QString::fromUtf8(text.data(), qsizetype(text.size())));
}

// True when the text, from its second character on, begins with the root name.
bool HoldsRoot(const QString& text, const char* root) {
    const QLatin1String name(root);
    // This is a cheap look at the head of the text, so a command can be offered without parsing.
    // For "KX9_selection" the 13 characters from index 1 are compared, and index 0, where the "<"
    // stands, is skipped. Leading white space therefore fails the test. ParseWhole later checks
    // the exact name.
    return text.left(30).mid(1, name.size()) == name;
}

// The text as one element named root; null when the text does not parse whole (a syntax
// error, another root, or anything but white space after the element), so that a damaged
// text is never pasted in part.
std::unique_ptr<CXMLNode> ParseWhole(const AnsiString& text, const char* root) {
    auto node = std::make_unique<CXMLNode>();
    // A negative result means failure; otherwise it is the index just past the element, where the
    // search for trailing text starts.
    const int end = node->ExecuteNode(text, 0);
    if (end < 0 || node->name != root || !node->GetNodeError().empty()) return nullptr;
    for (std::size_t i = std::size_t(end); i < text.size(); ++i)
        if (!std::isspace(static_cast<unsigned char>(text[i]))) return nullptr;
    // CopySheet and PasteSheet call the same SerializeVC and SerializeCurs, so this flag has to
    // mark the node as one to read from before they get it.
    node->write = false;
    return node;
}

AnsiString ClipboardBytes() {
    const QByteArray bytes = ClipboardText().toUtf8();
    return AnsiString(bytes.constData(), std::size_t(bytes.size()));
}

// A sheet coordinate moved by d, held within the sheet.
std::int32_t ClampToSheet(std::int64_t v) {
    // The sum arrives in 64 bits and is narrowed after clamping, so a large offset cannot wrap
    // around into a valid-looking coordinate.
    return std::int32_t(std::clamp<std::int64_t>(v, -kSheetLimit, kSheetLimit));
}

} // namespace

// With doIt false this just answers whether copying is possible now: select mode, no element
// carried by the cursor, no drag under way and at least one picture selected.
bool CSheet::CopySelection(bool doIt) {
    if (m_curs->m_mode != CCurs::kSelectMode || m_curs->m_elem || m_dragNode) return false;
    if (m_pcts->GetSelectedCount() < 1) return false;
    if (!doIt) return true;
    CXMLNode node("KX9_selection");
    // The cursor position is the reference point of the fragment; PasteSelectionNode subtracts it
    // from the cursor position at paste time.
    node.CreateAttributePoint("p", m_curs->m_pos);
    node.CreateAttributeBool("sel", m_curs->m_rectSelection);
    if (m_curs->m_rectSelection) {
        const TRect& r = m_curs->m_selRect;
        node.CreateAttributeInt("left", r.left);
        node.CreateAttributeInt("top", r.top);
        node.CreateAttributeInt("right", r.right);
        node.CreateAttributeInt("bottom", r.bottom);
    }
    SerializeSelection(true, &node, {}, false, {}, false, false);
    PutOnClipboard(node);
    return true;
}

bool CSheet::PasteSelection(bool doIt) {
    if (m_curs->m_mode != CCurs::kSelectMode || m_curs->m_elem || m_dragNode) return false;
    // The query looks at the head of the text alone, so it can answer true for a damaged fragment
    // that the real paste then rejects with a message.
    if (!HoldsRoot(ClipboardText(), "KX9_selection")) return false;
    if (!doIt) return true;
    if (!PasteSelectionText(ClipboardBytes())) {
        OutStatus(kBadClipboardText, true);
        return false;
    }
    return true;
}

bool CSheet::PasteSelectionText(const AnsiString& text) {
    const std::unique_ptr<CXMLNode> node = ParseWhole(text, "KX9_selection");
    return node && PasteSelectionNode(node.get());
}

bool CSheet::PasteSelectionNode(CXMLNode* node) {
    if (!node) return false;
    // Set here as well because a caller may hand over a node that did not come from ParseWhole.
    node->write = false;
    TPoint p{};
    node->GetAttributePoint("p", p);
    // The fragment's point and the cursor may lie at opposite ends of the sheet, or beyond.
    const std::int64_t dx = std::int64_t(m_curs->m_pos.x) - p.x;
    // Copied with the cursor at (10,4) and pasted at (13,9), the fragment moves by (3,5).
    const std::int64_t dy = std::int64_t(m_curs->m_pos.y) - p.y;
    // The body goes first, so a refused fragment leaves the cursor's rectangle as it was.
    if (!PasteBody(node, dx, dy, false)) return false;
    m_curs->m_rectSelection = node->GetAttributeBool("sel", false);
    if (m_curs->m_rectSelection)
        m_curs->m_selRect = {ClampToSheet(node->GetAttributeInt("left", 0) + dx),
                             ClampToSheet(node->GetAttributeInt("top", 0) + dy),
                             ClampToSheet(node->GetAttributeInt("right", 0) + dx),
                             ClampToSheet(node->GetAttributeInt("bottom", 0) + dy)};
    m_pcts->InsertElements();
    m_linesChanged = m_dotsDue = true;
    // Without a document the pictures are already in place, and there is nobody left to notify.
    if (!m_doc) return true;
    m_doc->Modified();
    m_doc->SetTranContMode(4);
    if (GuiShell.elem_update) GuiShell.elem_update();
    m_doc->CmpModified();
    SelectSelectedCmp();
    return true;
}

bool CSheet::CopySheet(bool doIt) {
    if (m_curs->m_elem) return false;
    if (!doIt) return true;
    CXMLNode node("KX9_sheet");
    node.CreateAttribute("name", m_name);
    if (CXMLNode* vc = node.CreateNode("VC")) m_vc->SerializeVC(vc);
    if (CXMLNode* curs = node.CreateNode("Curs")) m_curs->SerializeCurs(curs);
    // SerializeSelection writes selected pictures, so the whole sheet is selected for the call and
    // unselected after it. The selection the user had before the copy is not restored.
    m_pcts->Select(nullptr, nullptr, true, -1);
    SerializeSelection(true, &node, {}, false, {}, false, false);
    UnselectAll(nullptr);
    PutOnClipboard(node);
    return true;
}

bool CSheet::PasteSheet() {
    const std::unique_ptr<CXMLNode> node = ParseWhole(ClipboardBytes(), "KX9_sheet");
    // A whole sheet keeps its own coordinates, hence the zero offset. The view and cursor are read
    // after this succeeds, so a failed paste leaves both alone.
    if (!node || !PasteBody(node.get(), 0, 0, true)) {
        OutStatus(kBadClipboardText, true);
        return false;
    }
    if (CXMLNode* vc = node->GetNode("VC", 0)) m_vc->SerializeVC(vc);
    if (CXMLNode* curs = node->GetNode("Curs", 0)) m_curs->SerializeCurs(curs);
    UnselectAll(nullptr);
    if (!m_doc) return true;
    m_doc->Modified();
    m_doc->SetTranContMode(4);
    if (GuiShell.elem_update) GuiShell.elem_update();
    m_doc->CmpModified();
    return true;
}
