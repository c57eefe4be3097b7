/*
 * Drives CParam rows through a cycle: bind the value pointer, write with SetText, then read back
 * with GetText and GetDoubleValue. The kind of a row decides what type its value pointer must
 * refer to, such as AnsiString, CFormula, CPWL, SText or a 32-bit integer. Further tests cover
 * CParamBinding, which a thread holds while it points the rows of a shared table at its own values
 * and uses them. The last group follows formula references by dotted name, directly through
 * check_circular_ref and then through SetText, where a circle leaves its reason in
 * m_global_errstr.
 */
#include "values/Param.h"

#include "solver/PWL.h"
#include "values/ErrStr.h"
#include "values/Eval.h"
#include "values/Formula.h"
#include "values/NameValue.h"
#include "values/Number.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <thread>

namespace param_test {

namespace {

// Sets text through a row bound to value; returns the answer and the ok flag.
struct SetResult {
    std::string answer;
    bool ok;
};

// Checks on top of the caller's own expectations that the answer is empty exactly when ok is true.
// It passes no variables and no lookup, so tests that need either call SetText directly.
SetResult Set(CParam& row, const std::string& text) {
    bool ok = false;
    std::string answer = row.SetText(text, nullptr, ok, nullptr);
    EXPECT_EQ(answer.empty(), ok) << text;
    return {answer, ok};
}

TEST(Param, RowsOfATable) {
    const CParam end;
    EXPECT_EQ(end.kind, CParam::kEnd);
    EXPECT_EQ(end.name, nullptr);
    EXPECT_EQ(end.unit, nullptr);
    EXPECT_EQ(end.value, nullptr);
    EXPECT_FALSE(end.show_formula);

    const CParam r(CParam::kFormula, "R", "Ohm");
    // The bare number pins the value of kFormula, so renumbering the kinds fails here.
    EXPECT_EQ(r.kind, 13);
    EXPECT_STREQ(r.name, "R");
    EXPECT_STREQ(r.unit, "Ohm");
    EXPECT_EQ(r.value, nullptr);
    EXPECT_FALSE(r.show_formula);
}

TEST(Param, EveryTextKindStoresTheTrimmedText) {
    // These kinds keep plain text, so value must point at an AnsiString. The numbers left out, 13
    // to 19, include the formula, choice and switch kinds, which expect other types behind the
    // pointer.
    for (std::int32_t kind : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 20, 21}) {
        AnsiString value = "old";
        CParam row(kind, "P", nullptr);
        row.value = &value;
        // Only the outer blanks and line ends go. The blank after the inner comma stays, and
        // nothing is evaluated although the text holds an expression, so the number read back is
        // 0.
        const SetResult r = Set(row, " \t sin(2*pi*50*t), {1,2}\r\n ");
        EXPECT_TRUE(r.ok) << kind;
        EXPECT_EQ(value, "sin(2*pi*50*t), {1,2}") << kind;
        EXPECT_EQ(row.GetText(), "sin(2*pi*50*t), {1,2}") << kind;
        EXPECT_EQ(row.GetDoubleValue(), 0.0) << kind;
    }
}

TEST(Param, CodeIsStoredWholeAndShownAsAOneLinePreview) {
    AnsiString code;
    CParam row(CParam::kCode, "Code", nullptr);
    row.value = &code;
    EXPECT_EQ(row.GetText(), "<no code>");

    // Trimming applies to the ends only: the CRLF between the two statements is stored, while the
    // last line feed and the blanks around it are dropped.
    ASSERT_TRUE(Set(row, "  x = 1;\r\ny = 2;\n  ").ok);
    EXPECT_EQ(code, "x = 1;\r\ny = 2;");
    // Line breaks are left out; the last character is not shown.
    EXPECT_EQ(row.GetText(), "x = 1;y = 2");

    // The preview cuts at 33 characters. With 40 or 34 characters the first 33 are shown, followed
    // by dots; with exactly 33 there are no dots, but the last character is left out as in any
    // short code, so 32 remain.
    const std::string forty = "abcdefghijklmnopqrstuvwxyz0123456789ABCD";
    code = forty;
    EXPECT_EQ(row.GetText(), forty.substr(0, 33) + "...");
    code = forty.substr(0, 34);
    EXPECT_EQ(row.GetText(), forty.substr(0, 33) + "...");
    code = forty.substr(0, 33);
    EXPECT_EQ(row.GetText(), forty.substr(0, 32));
    // Codes 30, 31 and 127 count as printable, 29 and bytes of the upper half do not.
    code = std::string("a\x1d\x1e\x1f\x7f\xc3\xa9") + "bz";
    // The final z is missing because it is the last character. The literal is split because b is a
    // hex digit and would otherwise be read as part of the escape before it.
    EXPECT_EQ(row.GetText(), "a\x1e\x1f\x7f"
                             "b");
}

TEST(Param, PWLKindReadsAndWritesTheTableText) {
    CPWL pwl;
    CParam row(CParam::kPWL, "pwl", nullptr);
    row.value = &pwl;
    // A table that was never given a text reads as 1.0, not as an empty string.
    EXPECT_EQ(row.GetText(), "1.0");
    ASSERT_TRUE(Set(row, "  1m, 0.7, 100  ").ok);
    EXPECT_EQ(pwl.m_text, "1m, 0.7, 100");
    EXPECT_EQ(row.GetText(), "1m, 0.7, 100");
    EXPECT_EQ(row.GetDoubleValue(), 0.0);
}

// Binds one formula row to f before each test, so a test can prepare f directly and then watch
// what SetText does to it through the row.
class FormulaParam : public ::testing::Test {
protected:
    CFormula f;
    CParam row{CParam::kFormula, "R", "Ohm"};
    void SetUp() override { row.value = &f; }
};

TEST_F(FormulaParam, NumberTextGivesAPlainValue) {
    // Starts from a stale formula text and a set flag to show that a plain number clears both. The
    // suffix k multiplies by 1000, so 10k becomes 10000 and is shown with an exponent that is a
    // multiple of three.
    f.text = "=old";
    f.invalid = true;
    ASSERT_TRUE(Set(row, " 10k ").ok);
    EXPECT_EQ(f.value, 10000.0);
    EXPECT_EQ(f.text, "");
    EXPECT_FALSE(f.invalid);
    EXPECT_EQ(row.GetText(), "10e+3");
    EXPECT_EQ(row.GetDoubleValue(), 10000.0);
}

TEST_F(FormulaParam, OneTimeExpressionIsRoundedToTwelveDigits) {
    // Without a leading equals sign the expression is evaluated once and its text is not kept. The
    // stored number is the rounded one, so later reads see 0.333333333333 and not the full double.
    ASSERT_TRUE(Set(row, "1/3").ok);
    EXPECT_EQ(f.value, 0.333333333333);
    EXPECT_EQ(f.text, "");
    EXPECT_EQ(row.GetText(), "333.333333333e-3");
}

TEST_F(FormulaParam, LiveFormulaKeepsItsText) {
    // The leading equals sign makes the formula live: its text is stored beside the result.
    // show_formula then only selects which of the two GetText returns.
    ASSERT_TRUE(Set(row, "=2*5").ok);
    EXPECT_EQ(f.text, "=2*5");
    EXPECT_EQ(f.value, 10.0);
    EXPECT_EQ(row.GetText(), "10");
    row.show_formula = true;
    EXPECT_EQ(row.GetText(), "=2*5");
}

TEST_F(FormulaParam, FailingLiveFormulaIsRefusedAndKeepsTheValue) {
    ASSERT_TRUE(Set(row, "47").ok);
    // A live formula that fails to evaluate still replaces the text, while the number stays at 47
    // and the invalid flag stays clear. This differs from a circular formula, which sets the flag.
    const SetResult r = Set(row, "=1/0");
    EXPECT_FALSE(r.ok);
    // Searching backwards from position 0 can match only at the start, so this tests the prefix.
    // The prefix is 8 characters long, hence a longer answer must carry a reason.
    EXPECT_EQ(r.answer.rfind("Error : ", 0), 0u) << r.answer;
    EXPECT_GT(r.answer.size(), 8u);
    EXPECT_EQ(r.answer, "Error : " + m_global_errstr);
    EXPECT_EQ(f.value, 47.0);
    EXPECT_EQ(f.text, "=1/0");
    EXPECT_FALSE(f.invalid);
}

TEST_F(FormulaParam, FailingNumberTextIsRefusedWithAnEmptyText) {
    ASSERT_TRUE(Set(row, "=3*4").ok);
    // The earlier live text is dropped even though the new expression fails, so the row is left as
    // the plain number 12 with no formula behind it.
    const SetResult r = Set(row, "3*(4");
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.answer, "Error : " + m_global_errstr);
    EXPECT_EQ(f.value, 12.0);
    EXPECT_EQ(f.text, "");
}

// A remainder by zero gives NaN, which once was stored as 0.
TEST_F(FormulaParam, NaNResultIsRefusedInsteadOfStoredAsZero) {
    ASSERT_TRUE(Set(row, "5").ok);
    SetResult r = Set(row, "7%0");
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.answer, "Error : Value is not a number");
    EXPECT_EQ(f.value, 5.0);

    // The live form gets the same refusal and leaves the number at 5, but its text is kept, as
    // with other live formulas that fail.
    r = Set(row, "=7%0");
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.answer, "Error : Value is not a number");
    EXPECT_EQ(f.value, 5.0);
    EXPECT_EQ(f.text, "=7%0");
}

TEST_F(FormulaParam, EmptyTextEmptiesAParameterThatMayBeEmpty) {
    // Calling SetEmpty first is what makes this a parameter that may be empty, and that property
    // survives storing 2.2u. The two blanks entered later are trimmed to nothing and so empty it
    // again.
    f.SetEmpty();
    ASSERT_TRUE(Set(row, "2.2u").ok);
    EXPECT_FALSE(f.IsEmpty());
    EXPECT_EQ(row.GetText(), "2.2e-6");
    ASSERT_TRUE(Set(row, "  ").ok);
    EXPECT_TRUE(f.IsEmpty());
    EXPECT_EQ(f.text, "");
    EXPECT_EQ(row.GetText(), "");
}

TEST_F(FormulaParam, EmptyTextOfAParameterThatMayNotBeEmptyIsEvaluated) {
    f.SetVal(3);
    double expected = 3;
    // Asks the evaluator itself what an empty text gives instead of assuming an answer. The row
    // must then agree with it: the same number if it evaluates to one, otherwise a refusal that
    // leaves 3 in place.
    const bool evaluates = formula("", expected);
    const SetResult r = Set(row, "");
    EXPECT_EQ(r.ok, evaluates && !std::isnan(expected));
    if (r.ok)
        EXPECT_EQ(f.value, expected);
    else
        EXPECT_EQ(f.value, 3.0);
    EXPECT_FALSE(f.IsEmpty());
}

TEST_F(FormulaParam, NumberTextReadsTheVariablesItIsGiven) {
    CVarList vars;
    SVar* x = vars.AddVar("x", NUM_DOUBLE, 0);
    ASSERT_NE(x, nullptr);
    // x is 1.5, so x*4 must give 6. Only the call that passes the list can resolve the name.
    SetDoubleNumber(&x->elements[0], 1.5);
    bool ok = false;
    EXPECT_EQ(row.SetText("x*4", nullptr, ok, &vars), "");
    EXPECT_TRUE(ok);
    EXPECT_EQ(f.value, 6.0);
}

TEST_F(FormulaParam, ShownInItsOutputFormat) {
    f.format = CFormula::fmtHex;
    // 0.255k is 255, which is FF in hex and eight ones in binary. The format is applied on
    // reading, so changing it needs no new SetText.
    ASSERT_TRUE(Set(row, "0.255k").ok);
    EXPECT_EQ(row.GetText(), "0xFF");
    f.format = CFormula::fmtBin;
    EXPECT_EQ(row.GetText(), "0b11111111");
}

TEST_F(FormulaParam, InvalidValueShowsVALAndCountsAsZero) {
    ASSERT_TRUE(Set(row, "=2*5").ok);
    // The text and the number 10 are still in f; the flag alone makes both getters ignore them.
    f.invalid = true;
    EXPECT_EQ(row.GetText(), "#VAL");
    EXPECT_EQ(row.GetDoubleValue(), 0.0);
    // Entering a text clears the flag.
    ASSERT_TRUE(Set(row, "=3*5").ok);
    EXPECT_FALSE(f.invalid);
    EXPECT_EQ(row.GetDoubleValue(), 15.0);
}

// The null pointer ends the list of choices, and an index counts from 0 in this order.
const char* const kSlopes[] = {"Linear", "Log", nullptr};

TEST(Param, ChoiceByTextOrByNumber) {
    SText choice{0, kSlopes};
    CParam row(CParam::kChoice, "Slope", nullptr);
    row.value = &choice;
    EXPECT_EQ(row.GetText(), "Linear");

    struct Row {
        const char* text;
        std::int32_t index;
        bool ok;
    };
    // Words match without regard to case or outer blanks. Numbers lose their fraction, so 1.9
    // selects 1 and -0.5 selects 0, and an index outside the list, such as 5, -1 or 1e300, falls
    // back to 0. A text that fails to evaluate is refused but also leaves index 0, unlike the
    // switch kinds, which keep their value.
    const Row rows[] = {
        {"log", 1, true},   {"LINEAR", 0, true}, {" Log ", 1, true}, {"1", 1, true},
        {"1.9", 1, true},   {"5", 0, true},      {"-0.5", 0, true},  {"-1", 0, true},
        {"1e300", 0, true}, {"2*(", 0, false},   {"7%0", 0, false},
    };
    for (const Row& r : rows) {
        // Starting at 1 makes a resulting 0 proof that the call wrote the index.
        choice.index = 1;
        EXPECT_EQ(Set(row, r.text).ok, r.ok) << r.text;
        EXPECT_EQ(choice.index, r.index) << r.text;
        EXPECT_EQ(row.GetDoubleValue(), r.index) << r.text;
        EXPECT_EQ(row.GetText(), kSlopes[r.index]) << r.text;
    }
}

TEST(Param, SwitchKindsByWordOrByNumber) {
    struct Row {
        std::int32_t kind;
        const char* text;
        std::int32_t value;
        bool ok;
    };
    // A number of at least 1 switches on and a smaller one off: 3/2 is 1.5 and gives 1, while 0.9
    // and -3 give 0. Huge values such as 1e300 must not overflow on the way.
    const Row rows[] = {
        {CParam::kOnOff, "on", 1, true},     {CParam::kOnOff, "OFF", 0, true},
        {CParam::kOnOff, "2", 1, true},      {CParam::kOnOff, "0.9", 0, true},
        {CParam::kOnOff, "1", 1, true},      {CParam::kOnOff, "-3", 0, true},
        {CParam::kOnOff, "1e300", 1, true},  {CParam::kOnOff, "7%0", 7, false},
        {CParam::kOnOff, "2*(", 7, false},   {CParam::kYesNo, "yes", 1, true},
        {CParam::kYesNo, " No ", 0, true},   {CParam::kYesNo, "3/2", 1, true},
        {CParam::kHighLow, "HIGH", 1, true}, {CParam::kHighLow, "low", 0, true},
        {CParam::kHighLow, "0", 0, true},
    };
    for (const Row& r : rows) {
        // 7 is neither switch state, so finding it afterwards shows that a refused text left the
        // value alone.
        std::int32_t v = 7;
        CParam row(r.kind, "IC", nullptr);
        row.value = &v;
        EXPECT_EQ(Set(row, r.text).ok, r.ok) << r.text;
        EXPECT_EQ(v, r.value) << r.text;
    }
}

TEST(Param, SwitchKindsAsText) {
    struct Row {
        std::int32_t kind;
        const char* on;
        const char* off;
    };
    // The kinds are written as numbers to pin their values, as for kFormula above.
    const Row rows[] = {{15, "On", "Off"}, {16, "Yes", "No"}, {17, "High", "Low"}};
    for (const Row& r : rows) {
        // Any nonzero integer is meant to read as on; 5 therefore shows the word for on and counts
        // as 1.0, not 5.0.
        std::int32_t v = 5;
        CParam row(r.kind, "IC", nullptr);
        row.value = &v;
        EXPECT_EQ(row.GetText(), r.on);
        EXPECT_EQ(row.GetDoubleValue(), 1.0);
        v = 0;
        EXPECT_EQ(row.GetText(), r.off);
        EXPECT_EQ(row.GetDoubleValue(), 0.0);
        // Round trip through its own text.
        ASSERT_TRUE(Set(row, r.on).ok);
        EXPECT_EQ(v, 1);
        ASSERT_TRUE(Set(row, row.GetText()).ok);
        EXPECT_EQ(v, 1);
    }
}

TEST(Param, UnknownKindsAndUnboundRowsChangeNothing) {
    AnsiString s = "keep";
    // These numbers lie outside the kinds that store something. SetText reports success all the
    // same, so ok means that no error occurred, not that a value was stored.
    for (std::int32_t kind : {0, 22, -1}) {
        CParam row(kind, "X", nullptr);
        row.value = &s;
        EXPECT_TRUE(Set(row, "new").ok);
        EXPECT_EQ(s, "keep");
        EXPECT_EQ(row.GetText(), "");
        EXPECT_EQ(row.GetDoubleValue(), 0.0);
    }
    // A row whose value is still null must be readable without touching the pointer; it gives an
    // empty text and 0.
    CParam unbound(CParam::kFormula, "R", "Ohm");
    EXPECT_EQ(unbound.GetText(), "");
    EXPECT_EQ(unbound.GetDoubleValue(), 0.0);
}

// A model's static table, shared by every component of its class.
CParam shared_table[] = {CParam(CParam::kFormula, "R", "Ohm"), CParam()};

TEST(ParamBinding, RecursiveOnOneThreadAndSeenPerThread) {
    EXPECT_FALSE(CParamBinding::HeldByThisThread());
    {
        CParamBinding outer;
        EXPECT_TRUE(CParamBinding::HeldByThisThread());
        {
            CParamBinding inner;
            EXPECT_TRUE(CParamBinding::HeldByThisThread());
        }
        // The end of the inner binding must not release the outer one, so holds are counted per
        // thread and not kept as a simple flag.
        EXPECT_TRUE(CParamBinding::HeldByThisThread());
        // Starts as true so that only the other thread's answer can make the check pass. The join
        // comes before the read, which keeps the plain bool free of a race.
        bool other = true;
        std::thread([&] { other = CParamBinding::HeldByThisThread(); }).join();
        EXPECT_FALSE(other);
    }
    EXPECT_FALSE(CParamBinding::HeldByThisThread());
}

TEST(ParamBinding, ASecondThreadCannotRebindATableInUse) {
    using namespace std::chrono_literals;
    CFormula first, second;
    first.SetVal(1);
    second.SetVal(2);
    std::atomic<bool> first_bound{false};
    std::atomic<bool> second_trying{false};
    std::atomic<bool> second_bound{false};
    std::string first_saw, second_saw;
    // Starts as true, so the test fails unless thread a really took its sample. This bool and the
    // two strings need no atomics because the main thread reads them after the joins.
    bool second_bound_meanwhile = true;

    std::thread a([&] {
        CParamBinding binding;
        shared_table[0].value = &first;
        // Set only once the table points at first and while the binding is held, so the other
        // thread cannot get there before it.
        first_bound = true;
        // Once the other thread is at its binding, give it every chance to bind the table to
        // its component; only a fault could let it through meanwhile.
        while (!second_trying)
            std::this_thread::yield();
        std::this_thread::sleep_for(50ms);
        second_bound_meanwhile = second_bound;
        first_saw = shared_table[0].GetText();
    });
    std::thread b([&] {
        while (!first_bound)
            std::this_thread::yield();
        // Must come before the binding. Thread a waits for this flag while it holds the table, so
        // setting it afterwards would leave both threads waiting for each other.
        second_trying = true;
        CParamBinding binding;
        shared_table[0].value = &second;
        second_bound = true;
        second_saw = shared_table[0].GetText();
    });
    a.join();
    b.join();
    EXPECT_FALSE(second_bound_meanwhile);
    EXPECT_EQ(first_saw, "1");
    EXPECT_EQ(second_saw, "2");
}

TEST(ParamBinding, TwoThreadsBindingInTurnEachReadTheirOwnValues) {
    CFormula values[2];
    values[0].SetVal(10);
    values[1].SetVal(20);
    std::atomic<int> wrong{0};
    auto work = [&](int me) {
        for (int i = 0; i < 5000; ++i) {
            CParamBinding binding;
            // The pointer is set anew in each round because the other thread may have changed it
            // since the last binding ended. A read that gave 20 to the thread owning 10 would
            // count as wrong.
            shared_table[0].value = &values[me];
            // Gives up the processor inside the binding now and then, which invites the other
            // thread to run at the moment when a missing lock would show.
            if (i % 16 == 0) std::this_thread::yield();
            if (shared_table[0].GetDoubleValue() != values[me].value) ++wrong;
        }
    };
    std::thread a(work, 0);
    std::thread b(work, 1);
    a.join();
    b.join();
    EXPECT_EQ(wrong, 0);
}

} // namespace

namespace {

// Formula parameters of a small circuit, found by their dotted names.
class CircularRefs : public ::testing::Test {
protected:
    CFormula r1, r2, c1, a, b;
    std::map<std::string, CParam> rows;
    // Hands out a copy of the row, but its value pointer still refers to the formula in this
    // fixture, so texts that a test sets later are seen. An unknown name gives no row.
    ParamLookup lookup = [this](const AnsiString& name) -> std::optional<CParam> {
        const auto it = rows.find(name);
        if (it == rows.end()) return std::nullopt;
        return it->second;
    };

    void SetUp() override {
        Add("R1.R", &r1);
        Add("R2.R", &r2);
        Add("C1.C", &c1);
        Add("A.Val", &a);
        Add("B.Val", &b);
        CParam text_row(CParam::kText, "Trace", nullptr);
        text_row.value = &trace_text;
        rows["L1.Trace"] = text_row;
    }
    void Add(const char* name, CFormula* f) {
        CParam row(CParam::kFormula, "X", nullptr);
        row.value = f;
        rows[name] = row;
    }
    // Looks like a reference to R1.R, so following this text as if it were a formula would report
    // a false circle.
    AnsiString trace_text = "R1.R";
};

TEST_F(CircularRefs, DirectAndIndirectReferencesToTheTarget) {
    m_global_errstr.clear();
    EXPECT_FALSE(check_circular_ref(&r1, "=R1.R+1", lookup));
    EXPECT_EQ(m_global_errstr, "Circular reference");

    // Builds the chain R1.R to R2.R to C1.C and back to R1.R. The walk must go through two stored
    // texts to find it, and the second check also needs names inside function arguments to be
    // found.
    r2.text = "=2*C1.C";
    c1.text = "=sqrt(R1.R)";
    EXPECT_FALSE(check_circular_ref(&r1, "=R2.R/3", lookup));
    EXPECT_FALSE(check_circular_ref(&r1, "=1+max(5,R2.R)", lookup));
}

TEST_F(CircularRefs, OtherReferencesAreAccepted) {
    r2.text = "=2*C1.C";
    c1.text = "";
    EXPECT_TRUE(check_circular_ref(&r1, "=R2.R+C1.C*1k", lookup));
    // A text parameter is no formula to follow.
    EXPECT_TRUE(check_circular_ref(&r1, "=L1.Trace", lookup));
    // Names without a row are passed over here, and an empty text refers to nothing. With an empty
    // lookup no name can be resolved, so even a reference to itself is accepted.
    EXPECT_TRUE(check_circular_ref(&r1, "=unknown+3", lookup));
    EXPECT_TRUE(check_circular_ref(&r1, "", lookup));
    EXPECT_TRUE(check_circular_ref(&r1, "=R1.R", ParamLookup{}));
}

TEST_F(CircularRefs, ALoopElsewhereEnds) {
    // A and B refer to each other but never reach r1. The walk has to stop by itself on the
    // repeated names and accept the formula, since only a way back to the target counts.
    a.text = "=B.Val+1";
    b.text = "=A.Val+1";
    EXPECT_TRUE(check_circular_ref(&r1, "=A.Val", lookup));
}

TEST_F(CircularRefs, SetTextRefusesACircularFormulaAndMarksItInvalid) {
    r2.text = "=R1.R*2";
    r2.value = 4;
    CParamBinding binding;
    CParam& row = rows["R1.R"];
    ASSERT_TRUE(Set(row, "3").ok);
    bool ok = true;
    // R2.R already depends on R1.R, so this closes a circle. The new text is stored and the flag
    // set, while the number 3 remains underneath, hidden from both getters until a good text is
    // entered.
    const std::string answer = row.SetText("=R2.R+1", nullptr, ok, nullptr, lookup);
    EXPECT_FALSE(ok);
    EXPECT_EQ(answer, "Error : Circular reference");
    EXPECT_TRUE(r1.invalid);
    EXPECT_EQ(r1.text, "=R2.R+1");
    EXPECT_EQ(r1.value, 3.0);
    EXPECT_EQ(row.GetText(), "#VAL");
    EXPECT_EQ(row.GetDoubleValue(), 0.0);

    // A live formula without circular references is evaluated.
    EXPECT_EQ(row.SetText("=4*5", nullptr, ok, nullptr, lookup), "");
    EXPECT_TRUE(ok);
    EXPECT_FALSE(r1.invalid);
    EXPECT_EQ(r1.value, 20.0);
}

} // namespace

} // namespace param_test
