// A document opened as the document runner opens it, run for a few hundred transient solver
// steps and two AC points, then saved: the saved document holds no NaN (unless the input
// wrote one itself), and it opens and saves again to the same text. The runs use the least
// time-out there is; the document keeps its own.

#include "FuzzSupport.h"
#include "document/Doc.h"
#include "support/DocRunner.h"
#include "values/XMLNode.h"

#include <algorithm>
#include <cctype>
#include <memory>
#include <string>

namespace {

constexpr int kTransientSteps = 300;
constexpr std::int32_t kACPoints = 2;

// The document as a file holds it, written to that file.
AnsiString Save(CDoc& doc, const std::string& file) {
    CXMLNode root("KX9");
    if (CXMLNode* version = root.CreateNode("Version")) version->CreateAttributeInt("ver", 3);
    if (CXMLNode* body = root.CreateNode("Doc")) doc.SerializeDoc(body, false, false);
    AnsiString text;
    root.WriteToString(text);
    kx9fuzz::WriteFile(file, text);
    return text;
}

AnsiString Lower(AnsiString text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

bool IsNamePart(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// Whether the text holds "nan" as a word of its own, as a number written from a NaN reads.
bool HoldsNaN(const AnsiString& text) {
    const AnsiString lower = Lower(text);
    for (std::size_t at = lower.find("nan"); at != AnsiString::npos; at = lower.find("nan", at + 1))
        if ((at == 0 || !IsNamePart(lower[at - 1])) &&
            (at + 3 >= lower.size() || !IsNamePart(lower[at + 3])))
            return true;
    return false;
}

void Run(CDoc& doc) {
    const std::int32_t timeout = doc.timeout;
    const std::int32_t points = doc.ac_points;
    doc.timeout = 1;
    kx9test::RunOptions transient;
    transient.steps = kTransientSteps;
    kx9test::RunDoc(doc, transient);
    doc.ac_points = std::min(points, kACPoints);
    kx9test::RunOptions ac;
    ac.ac = true;
    kx9test::RunDoc(doc, ac);
    doc.ac_points = points;
    doc.timeout = timeout;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // A larger document makes matrices too large for many runs a second.
    if (size > (1 << 14)) return 0;
    const AnsiString text = kx9fuzz::Input(data, size);
    // Left out: the writer ends a text at its zero byte, as older versions did.
    if (text.find('\0') != AnsiString::npos) return 0;
    const std::string input = kx9fuzz::TempPath("input.kx9");
    kx9fuzz::WriteFile(input, text);
    std::string error;
    const std::unique_ptr<CDoc> doc = kx9test::LoadDocument(input, error);
    if (!doc) return 0;

    Run(*doc);
    const std::string file = kx9fuzz::TempPath("saved.kx9");
    const AnsiString saved = Save(*doc, file);
    if (!HoldsNaN(text)) kx9fuzz::Check(!HoldsNaN(saved), "a saved document holds no NaN", saved);

    const std::unique_ptr<CDoc> back = kx9test::LoadDocument(file, error);
    kx9fuzz::Check(back != nullptr, "a saved document opens", saved, error);
    const AnsiString again = Save(*back, kx9fuzz::TempPath("again.kx9"));
    kx9fuzz::Check(again == saved, "opening and saving keep a saved document", saved, again);
    return 0;
}
