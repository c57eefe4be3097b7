// A file opened as a document by the program, saved, opened again and saved again: the
// second open takes the first save (without a complaint when the first open had none), and
// both saves are the same bytes.

#include "FuzzGui.h"
#include "FuzzSupport.h"
#include "gui/document/GuiDoc.h"

#include <QApplication>
#include <QDialog>
#include <QTimer>

namespace {

// The application, and a closer of the message box that a refused open shows.
void StartApplication() {
    kx9fuzz::StartGuiApplication("fuzz_DocRoundTrip");
    // An open that fails says why in a message box: it is closed as soon as it shows.
    static QTimer closer;
    static const bool closing = [] {
        closer.setInterval(1);
        QObject::connect(&closer, &QTimer::timeout, [] {
            if (auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
                box->reject();
        });
        closer.start();
        return true;
    }();
    static_cast<void>(closing);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > kx9fuzz::kMaxInput) return 0;
    StartApplication();
    const std::string input = kx9fuzz::TempPath("input.kx9");
    kx9fuzz::WriteFile(input, kx9fuzz::Input(data, size));
    CGuiDoc doc;
    if (!doc.OpenGuiDoc(input)) return 0;
    // What the reader reports and keeps (a repeated component id) it reports again.
    const bool clean = doc.m_error.empty();

    const std::string file = kx9fuzz::TempPath("saved.kx9");
    kx9fuzz::Check(doc.SaveGuiDoc(file), "an opened document saves", {}, doc.m_error);
    const AnsiString saved = kx9fuzz::ReadFile(file);

    CGuiDoc back;
    kx9fuzz::Check(back.OpenGuiDoc(file) && (back.m_error.empty() || !clean),
                   "a saved document opens, without a complaint when the first open had none",
                   saved, back.m_error);
    kx9fuzz::Check(back.SaveGuiDoc(file), "a document opened from a save saves", saved,
                   back.m_error);
    const AnsiString again = kx9fuzz::ReadFile(file);
    kx9fuzz::Check(again == saved, "opening and saving keep a saved document", saved, again);
    return 0;
}
