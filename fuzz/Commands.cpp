// Component commands ("path op value", as a subcircuit's Cmd or a script gives them) on a
// fixed document: a command changes only the component its path starts with.

#include "FuzzSupport.h"
#include "document/Cmp.h"
#include "document/Cmps.h"
#include "document/Doc.h"
#include "platform/Text.h"
#include "values/NameValue.h"
#include "values/XMLNode.h"

#include <vector>

namespace {

// One text per component, in list order, so that an index means the same component in two
// snapshots and in doc.cmps->list.
std::vector<AnsiString> Components(CDoc& doc) {
    std::vector<AnsiString> texts;
    for (const auto& c : doc.cmps->list) {
        CXMLNode node("Cmp");
        c->SerializeCmp(&node, false, true);
        texts.push_back(kx9fuzz::OneLine(node));
    }
    return texts;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 4096) return 0;
    const AnsiString text = kx9fuzz::Input(data, size);
    // Built anew for each input, since a command may edit it and the next input must not start
    // from those edits.
    CDoc doc;
    if (!kx9fuzz::ReadBody(doc, kx9fuzz::FixedDocument())) return 0;
    const std::vector<AnsiString> before = Components(doc);

    AnsiString path;
    AnsiString value;
    AnsiString index;
    const int op = find_equal_sign(text, path, value, index);
    AnsiString result;
    bool ok = true;
    double number = 0.0;
    // Neither ok nor result is looked at below, so a refused command has to pass the same checks.
    const CCmp* named = doc.cmps->ExecuteCommandCmps(op, path, kx9::ToIntDef(index, 0), value,
                                                     result, ok, nullptr, &number);

    const std::vector<AnsiString> after = Components(doc);
    // Comes before the loop, which uses one index for both snapshots and the list.
    kx9fuzz::Check(after.size() == before.size(), "a command adds or removes no component", text);
    for (std::size_t i = 0; i < after.size(); ++i) {
        // Matched by address: when R2 is returned, R1, P1, C1 and X1 must keep their texts; on
        // null, every component must.
        if (doc.cmps->list[i].get() == named) continue;
        kx9fuzz::Check(after[i] == before[i], "a command changes only the component it names",
                       text + "\n" + before[i], after[i]);
    }
    return 0;
}
