// The XML reader: any text it accepts as a tree, written and read again, gives the same tree,
// both for a one-line text (attachments, clipboard) and for a file whose root is its first
// element. Texts with a zero byte are left out: the writer ends a text at its zero byte, as
// older versions did, and what it cut off is not read back.

#include "FuzzSupport.h"
#include "values/XMLNode.h"

namespace {

void CheckRoundTrip(const CXMLNode& tree) {
    const AnsiString written = kx9fuzz::OneLine(tree);
    CXMLNode back;
    const int end = back.ExecuteNode(written, 0);
    kx9fuzz::Check(end == int(written.size()), "a written tree reads back whole", written);
    kx9fuzz::Check(kx9fuzz::OneLine(back) == written, "a written tree reads back the same", written,
                   kx9fuzz::OneLine(back));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > kx9fuzz::kMaxInput) return 0;
    const AnsiString text = kx9fuzz::Input(data, size);
    if (text.find('\0') != AnsiString::npos) return 0;

    CXMLNode line;
    if (line.ExecuteNode(text, 0) >= 0) CheckRoundTrip(line);

    const int at = CXMLNode::FindRoot(text, "KX9");
    CXMLNode file("KX9");
    if (at >= 0 && file.ExecuteNode(text, at) >= 0) {
        kx9fuzz::Check(file.name == "KX9", "the root found is the element asked for");
        CheckRoundTrip(file);
    }
    return 0;
}
