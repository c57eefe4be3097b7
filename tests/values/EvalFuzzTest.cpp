/*
 * Throws random and damaged texts at formula() and checks what must hold for any text, not
 * particular values. The first test builds texts from scanner pieces and raw bytes and checks
 * type, outputs and message; the second edits valid seeds by a few characters. In both, the
 * variables live across all rounds, so increments in one text change what later texts read. The
 * generators have fixed seeds, and each assertion prints the text that broke it.
 */
#include "document/Doc.h"
#include "values/ErrStr.h"
#include "values/Eval.h"
#include "values/Number.h"

#include <gtest/gtest.h>
#include <random>
#include <string>

namespace eval_fuzz_test {

namespace {

// Pieces that the scanner treats specially, so that random texts reach deep
// into it rather than failing at the first character.
const char* const kPieces[] = {
    "(",
    ")",
    "[",
    "]",
    "{",
    "}",
    "+",
    "-",
    "++",
    "--",
    "*",
    "/",
    "%",
    "^",
    "&",
    "&&",
    "|",
    "||",
    "!",
    "!=",
    "~",
    "<",
    "<=",
    "<<",
    ">",
    ">=",
    ">>",
    "==",
    "=",
    "?",
    ":",
    ",",
    ";",
    " ",
    "\t",
    ".",
    "0",
    "1",
    "7",
    "0x",
    "0b",
    "e+",
    "E-",
    "j",
    "k",
    "i64",
    "(000000000000F83F)",
    "x",
    "a",
    "a[",
    "my var",
    "pi",
    "true",
    "NaN",
    "inf",
    "sin(",
    "max(",
    "sum(",
    "log(",
    "pow(",
    "round(",
    "(int)",
    "(bool)",
    "(complex)",
    "V(",
    "rand(",
    "gauss(",
    "islow(",
    "T.(",
    "high",
    "_",
};

// Joins 0 to 24 parts, so the empty text occurs too. About three parts in four come from kPieces
// and the rest are single bytes of any value, including 0 and bytes above 127.
std::string RandomText(std::mt19937& rng) {
    std::uniform_int_distribution<int> length(0, 24);
    std::uniform_int_distribution<int> choice(0, 99);
    std::uniform_int_distribution<int> piece(0, static_cast<int>(std::size(kPieces)) - 1);
    // Drawn as int and cast later, because the standard distribution is not defined for char
    // types.
    std::uniform_int_distribution<int> byte(0, 255);
    std::string text;
    const int n = length(rng);
    for (int k = 0; k < n; ++k) {
        if (choice(rng) < 75)
            text += kPieces[piece(rng)];
        else
            text += static_cast<char>(byte(rng));
    }
    return text;
}

// The low three bits of k switch integer arithmetic, the document and trace expressions, so eight
// rounds cover every combination. Round 5, for example, runs with integer arithmetic and trace
// expressions but without a document.
TEST(EvalFuzz, RandomTextsNeverCrashAndFailCleanly) {
    std::mt19937 rng(20261215);
    CDoc doc;
    CVarList vars;
    SetIntNumber(&vars.AddVar("x", NUM_INT, 0)->elements[0], 3);
    SetDoubleNumber(&vars.AddVar("my var", NUM_DOUBLE, 0)->elements[0], 1.5);
    SVar* a = vars.AddVar("a", NUM_INT, 4);
    for (int k = 0; k < 4; ++k)
        SetIntNumber(&a->elements[k], k);
    int succeeded = 0;
    for (int k = 0; k < 100000; ++k) {
        const std::string text = RandomText(rng);
        const bool intArith = (k & 1) != 0;
        CDoc* d = (k & 2) ? &doc : nullptr;
        // The -7.0 here and the int 42 below are marks: if a failing call leaves them in place, it
        // wrote no output.
        double out = -7.0;
        SNumber result;
        SetIntNumber(&result, 42);
        m_global_errstr.clear();
        const bool traceExpr = (k & 4) != 0;
        if (formula(text, out, d, &vars, nullptr, false, nullptr, &result, false, traceExpr, 0,
                    intArith)) {
            ++succeeded;
            // Relies on NUM_COMPLEX and NUM_BOOL being the lowest and highest of the valid type
            // values.
            ASSERT_GE(result.type, NUM_COMPLEX) << text;
            ASSERT_LE(result.type, NUM_BOOL) << text;
        } else {
            ASSERT_FALSE(m_global_errstr.empty()) << text;
            // out started at -7.0, so a 0.0 after a failure proves that the call wrote it.
            if (traceExpr && out == 0.0) {
                // Only a failed trace reference writes both outputs, as 0.
                ASSERT_EQ(result.type, NUM_DOUBLE) << text;
                ASSERT_EQ(result.d, 0.0) << text;
            } else {
                ASSERT_EQ(out, -7.0) << text;
                ASSERT_EQ(result.type, NUM_INT) << text;
                ASSERT_EQ(result.i, 42) << text;
            }
        }
        // Increments may move the variables anywhere; keep the array intact.
        ASSERT_EQ(a->size, 4);
    }
    // The pieces make a fair share of the texts valid.
    EXPECT_GT(succeeded, 5000);
}

TEST(EvalFuzz, MutatedValidExpressionsNeverCrash) {
    const char* const seeds[] = {
        "2*(1+max(3,4))",
        "1 ? 2 : 0 ? 3 : 4",
        "sqrt(2j)+exp(pi*1j)",
        "(int)(-2.7)<<3",
        "a[x%4]++ + --x",
        "round(7, 5)&&!0||1^3",
        "1.5(000000000000F83F)*0x1e+5",
        "mean(a)/sum(1,2j)",
        "limit(5,0,3)>=db(10)",
        "-(int)2.7 + ~(int)1",
    };
    std::mt19937 rng(4711);
    CVarList vars;
    SetIntNumber(&vars.AddVar("x", NUM_INT, 0)->elements[0], 3);
    SVar* a = vars.AddVar("a", NUM_INT, 4);
    std::uniform_int_distribution<int> byte(0, 255);
    for (int k = 0; k < 30000; ++k) {
        std::string text = seeds[k % std::size(seeds)];
        const int edits = 1 + k % 4;
        for (int e = 0; e < edits; ++e) {
            // Built anew for each edit because the length changes. The upper end is text.size(),
            // one past the last character, so an insertion can append; erasing and replacing must
            // skip that position.
            std::uniform_int_distribution<std::size_t> at(0, text.size());
            const std::size_t p = at(rng);
            switch (byte(rng) % 3) {
            case 0:
                text.insert(text.begin() + static_cast<std::ptrdiff_t>(p),
                            static_cast<char>(byte(rng)));
                break;
            case 1:
                if (p < text.size()) text.erase(p, 1);
                break;
            default:
                if (p < text.size()) text[p] = static_cast<char>(byte(rng));
                break;
            }
        }
        double out = 0.0;
        SNumber result;
        if (!formula(text, out, nullptr, &vars, nullptr, false, nullptr, &result, false, false, 0,
                     (k & 1) != 0)) {
            ASSERT_FALSE(m_global_errstr.empty()) << text;
        }
        // The array must keep its four elements whatever the text did to their values.
        ASSERT_EQ(a->size, 4);
    }
}

} // namespace

} // namespace eval_fuzz_test
