#pragma once
// What the fuzz targets share: the input as text, a property check that stops the run with
// both sides printed (so the fuzzer keeps the input that broke it), and the small fixed
// document that the evaluator and command targets work on.

#include "document/Doc.h"
#include "values/XMLNode.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace kx9fuzz {

// Inputs longer than this are skipped: they only slow the search down.
constexpr std::size_t kMaxInput = 1 << 16;

inline AnsiString Input(const std::uint8_t* data, std::size_t size) {
    return AnsiString(reinterpret_cast<const char*>(data), size);
}

inline void Check(bool holds, const char* property, const std::string& first = {},
                  const std::string& second = {}) {
    if (holds) return;
    std::fprintf(stderr, "property broken: %s\n--- first\n%s\n--- second\n%s\n", property,
                 first.c_str(), second.c_str());
    std::abort();
}

inline AnsiString OneLine(const CXMLNode& node) {
    AnsiString text;
    node.WriteToString(text);
    return text;
}

// R1 = 100, R2 = 300, the potentiometer P1 = 1k at 0.25, the capacitor C1, and the subcircuit
// X1 whose attached document holds its own R1, R2 and the label A.
inline const char* FixedDocument() {
    return R"(<Doc><Cir><Cmps>)"
           R"(<Cmp type="R_R" id="1" name="R1" node0="1" node1="0" model="R" r="100" />)"
           R"(<Cmp type="R_R" id="2" name="R2" node0="1" node1="0" model="R" r="300" />)"
           R"(<Cmp type="R_Pot" id="3" name="P1" node0="1" node1="0" node2="2" )"
           R"(model="Potentiometer" r="1e+3" p="250e-3" />)"
           R"(<Cmp type="C_C" id="5" name="C1" node0="2" node1="0" model="C" c="1e-6" ic="0" />)"
           R"(<Cmp type="R_R" id="4" name="X1" node0="1" node1="0" model="SubCir">)"
           R"(<SubCir file="" label1="A" label2="" /><Attachment>)"
           R"(<KX9><Version ver="3" rev="12" core="59" build="0" date="" ID="0" />)"
           R"(<Doc><Cir><Cmps>)"
           R"(<Cmp type="R_R" id="1" name="R1" node0="1" node1="0" model="R" r="7" />)"
           R"(<Cmp type="R_R" id="2" name="R2" node0="1" node1="0" model="R" r="9" />)"
           R"(<Cmp type="label" id="3" name="A" node0="1" model="Label" />)"
           R"(</Cmps></Cir></Doc></KX9>)"
           R"(</Attachment></Cmp></Cmps></Cir></Doc>)";
}

// Reads a document body text into doc; false when it does not parse.
inline bool ReadBody(CDoc& doc, const AnsiString& text) {
    CXMLNode body;
    if (body.ExecuteNode(text, 0) < 0) return false;
    body.write = false;
    return doc.SerializeDoc(&body, false, false);
}

// The document body as written.
inline AnsiString WriteBody(CDoc& doc) {
    CXMLNode body("Doc");
    doc.SerializeDoc(&body, false, false);
    return OneLine(body);
}

} // namespace kx9fuzz
