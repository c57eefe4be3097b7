// The clipboard text pasted into a new document: a copied selection into its sheet, a copied
// sheet as a sheet of its own. Whatever a paste takes in saves, the saved file opens without
// a complaint, and saving the opened document writes the same file again.

#include "FuzzGui.h"
#include "FuzzSupport.h"
#include "gui/document/GuiDoc.h"
#include "gui/schematic/Sheet.h"

#include <QClipboard>
#include <QString>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > kx9fuzz::kMaxInput) return 0;
    kx9fuzz::StartGuiApplication("fuzz_Clipboard");
    const AnsiString text = kx9fuzz::Input(data, size);
    // Left out: the writer ends a text at its zero byte, as older versions did.
    if (text.find('\0') != AnsiString::npos) return 0;
    QGuiApplication::clipboard()->setText(QString::fromUtf8(text.data(), qsizetype(text.size())));

    CGuiDoc doc;
    const bool pasted =
        doc.GuiPasteSheet(false) ? doc.GuiPasteSheet(true) : doc.GetSheet(-1)->PasteSelection(true);
    if (!pasted) return 0;

    const std::string file = kx9fuzz::TempPath("pasted.kx9");
    kx9fuzz::Check(doc.SaveGuiDoc(file), "a pasted document saves", text, doc.m_error);
    const AnsiString saved = kx9fuzz::ReadFile(file);

    CGuiDoc back;
    kx9fuzz::Check(back.OpenGuiDoc(file) && back.m_error.empty(),
                   "a saved document opens without a complaint", saved, back.m_error);
    kx9fuzz::Check(back.SaveGuiDoc(file), "an opened document saves", saved, back.m_error);
    const AnsiString again = kx9fuzz::ReadFile(file);
    kx9fuzz::Check(again == saved, "opening and saving keep a saved document", saved, again);
    return 0;
}
