// The document loader: a file read as a document (older versions converted first), saved,
// loaded again and saved again gives the same text both times.

#include "FuzzSupport.h"
#include "document/Convert.h"
#include "document/Doc.h"
#include "values/XMLNode.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > kx9fuzz::kMaxInput) return 0;
    const AnsiString text = kx9fuzz::Input(data, size);
    const int at = CXMLNode::FindRoot(text, "KX9");
    if (at < 0) return 0;
    CXMLNode root("KX9");
    if (root.ExecuteNode(text, at) < 0) return 0;
    root.write = false;
    bool converted = false;
    if (!ConvertToVer3(&root, converted)) return 0;
    CXMLNode* body = root.GetNode("Doc", 0);
    if (!body) return 0;

    CDoc first;
    if (!first.SerializeDoc(body, false, false)) return 0;
    const AnsiString saved = kx9fuzz::WriteBody(first);

    CDoc second;
    kx9fuzz::Check(kx9fuzz::ReadBody(second, saved), "a saved document loads", saved);
    const AnsiString again = kx9fuzz::WriteBody(second);
    kx9fuzz::Check(again == saved, "load and save keep a saved document", saved, again);
    return 0;
}
