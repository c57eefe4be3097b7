#pragma once
// What the fuzz targets share: the input as text, a property check that stops the run with
// both sides printed (so the fuzzer keeps the input that broke it), files in a folder of the
// process's own for the targets that go through files, and the small fixed document that the
// evaluator and command targets work on.

#include "document/Doc.h"
#include "values/XMLNode.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <unistd.h>

namespace kx9fuzz {

// Inputs longer than this are skipped: they only slow the search down.
constexpr std::size_t kMaxInput = 1 << 16;

// The replay pass of the tests runs the seeds without the engine; verdicts that read the
// clock allow it far more time, so that a slow machine never fails it.
#ifdef KX9_FUZZ_REPLAY_PASS
inline constexpr bool kReplayPass = true;
#else
inline constexpr bool kReplayPass = false;
#endif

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

// The path of a file named name in a folder of this process's own, which goes when the
// process ends normally. The folder lies in memory where the system has such a place: every
// save flushes its file to the disk, which would slow the search down a hundredfold.
inline std::string TempPath(const std::string& name) {
    struct Folder {
        std::filesystem::path path =
            (std::filesystem::is_directory("/dev/shm") ? std::filesystem::path("/dev/shm")
                                                       : std::filesystem::temp_directory_path()) /
            ("kx9_fuzz_" + std::to_string(::getpid()));
        Folder() { std::filesystem::create_directories(path); }
        ~Folder() {
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }
    };
    static const Folder folder;
    return (folder.path / name).string();
}

inline void WriteFile(const std::string& path, const AnsiString& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// The file's bytes; empty when it cannot be read.
inline AnsiString ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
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
