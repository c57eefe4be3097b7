/*
 * Tests the variable component, a component without nodes whose single parameter Val holds either
 * a number or a formula with its computed value. The tests follow it from construction and
 * parameter access to tracing, error checking and XML storage. Parameter rows sit in one table
 * shared by all variables and are pointed at an object by GetParams, so the tests that read rows
 * hold a CParamBinding first.
 */
#include "document/Variable.h"

#include "document/Doc.h"
#include "solver/Calc.h"
#include "values/Param.h"
#include "values/XMLNode.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

namespace variable_test {

namespace {

// A new variable has no nodes and starts as a valid zero without formula text. Its model offers
// the variable trace kind and no other.
TEST(VariableTest, Construction) {
    CVariable var;
    EXPECT_STREQ(var.type->code, "var");
    EXPECT_EQ(var.type_id, 4);
    EXPECT_STREQ(var.type->display_name, "Variable");
    EXPECT_EQ(var.node_count, 0);
    EXPECT_FALSE(var.IsDisabled());
    EXPECT_TRUE(var.IsVariable());
    EXPECT_FALSE(var.IsLabel());
    EXPECT_EQ(var.model, MODEL_VAR);
    EXPECT_STREQ(var.GetModel()->name, "Var");
    EXPECT_EQ(var.GetModel()->flags, TRACE_FLAG_VARIABLE);
    EXPECT_EQ(var.val.value, 0.0);
    EXPECT_TRUE(var.val.text.empty());
    EXPECT_FALSE(var.val.invalid);
}

TEST(VariableTest, FactoryOfTheRecord) {
    // The factory is reached through the type record and receives that same record, as code that
    // knows just the type would call it.
    std::unique_ptr<CCmp> cmp = CVariable::m_elemtype.createcmp(&CVariable::m_elemtype);
    ASSERT_TRUE(cmp);
    EXPECT_TRUE(cmp->IsVariable());
}

// Each GetParams call points the shared rows at the object it was called on. The rows of a are
// therefore checked before b asks for its own, because that call changes what the same rows refer
// to.
TEST(VariableTest, GetParamsBindsValToThisVariable) {
    CVariable a, b;
    a.val.SetVal(1.5);
    b.val.SetVal(-2.0);
    CParamBinding binding;
    CParam* rows = a.GetParams();
    ASSERT_NE(rows, nullptr);
    EXPECT_STREQ(rows[0].name, "Val");
    EXPECT_EQ(rows[0].kind, CParam::kFormula);
    EXPECT_EQ(rows[0].unit, nullptr);
    EXPECT_EQ(rows[0].Formula(), &a.val);
    EXPECT_EQ(rows[1].kind, CParam::kEnd);
    EXPECT_EQ(rows[1].name, nullptr);
    EXPECT_EQ(b.GetParams()[0].Formula(), &b.val);
    // Parameter names ignore case, and an empty name gives the first parameter.
    EXPECT_EQ(a.GetParameter("VAL")->Formula(), &a.val);
    EXPECT_EQ(a.GetParameter("")->Formula(), &a.val);
}

// The value goes directly into the result, so no solver is needed and null is accepted here. The
// node arguments must come back untouched, which their distinct starting values show.
TEST(VariableTest, TraceValueIsTheValue) {
    CVariable var;
    var.val.SetVal(2.5);
    std::int32_t a = 11, b = 12, extra = 13;
    double r = 0.0;
    EXPECT_TRUE(var.GetTraceNodes(nullptr, 4, a, b, extra, r));
    EXPECT_EQ(r, 2.5);
    EXPECT_EQ(a, 11);
    EXPECT_EQ(b, 12);
    EXPECT_EQ(extra, 13);
}

// A variable takes no part in the circuit equations, so a bad formula has to be caught by the
// parameter check. The message begins with the component's name.
TEST(VariableTest, InvalidValueStopsTheRun) {
    CDoc doc;
    CCalc calc(&doc);
    CVariable var;
    var.name = "k";
    EXPECT_TRUE(var.CheckParams(&calc));
    EXPECT_EQ(calc.GetError(), "");
    var.val.invalid = true;
    EXPECT_FALSE(var.CheckParams(&calc));
    EXPECT_EQ(calc.GetError(), "k : formula error\n");
}

// Value and formula text are stored side by side, so a reader gets 6 without having to evaluate
// 2*k. The leading equals sign is escaped as %3d in the attribute and restored on reading.
TEST(VariableTest, StoredAndReadBack) {
    CVariable src;
    src.id = 2;
    src.name = "gain";
    src.val.text = "=2*k";
    src.val.value = 6;
    src.val.format = 4;
    src.val.bits = 16;
    CXMLNode node("Cmp");
    ASSERT_TRUE(src.SerializeCmp(&node, false, true));
    EXPECT_EQ(node.GetAttribute("type", ""), "var");
    EXPECT_EQ(node.GetAttribute("model", ""), "Var");
    EXPECT_EQ(node.GetAttribute("val", ""), "6");
    EXPECT_EQ(node.GetAttribute("val_str", ""), "%3d2*k");
    EXPECT_EQ(node.GetAttribute("val_format", ""), "hex");
    EXPECT_EQ(node.GetAttribute("val_bit", ""), "16");

    AnsiString text;
    node.WriteToString(text);
    CXMLNode read;
    // A negative result would mean that the text could not be parsed, and the checks below would
    // then have no attributes to read.
    ASSERT_GE(read.ExecuteNode(text, 0), 0);
    CVariable dst;
    ASSERT_TRUE(dst.SerializeCmp(&read, false, true));
    EXPECT_EQ(dst.id, 2);
    EXPECT_EQ(dst.name, "gain");
    EXPECT_EQ(dst.val.text, "=2*k");
    EXPECT_EQ(dst.val.value, 6.0);
    EXPECT_EQ(dst.val.format, 4);
    EXPECT_EQ(dst.val.bits, 16);
    EXPECT_TRUE(read.GetNodeError().empty());
}

// Formula text, format and bit count are written just when they differ from their defaults, so a
// plain 4 gives a single attribute. A null node is refused.
TEST(VariableTest, PlainValueWritesOnlyItsNumber) {
    CVariable var;
    var.val.SetVal(4);
    CXMLNode node("Cmp");
    ASSERT_TRUE(var.SerializeCmp(&node, true, false));
    EXPECT_EQ(node.GetAttribute("val", ""), "4");
    EXPECT_FALSE(node.AttributeExists("val_str"));
    EXPECT_FALSE(node.AttributeExists("val_format"));
    EXPECT_FALSE(node.AttributeExists("val_bit"));
    EXPECT_FALSE(var.SerializeCmp(nullptr, false, true));
}

// Two threads bind the one shared table to their own variables; holding the binding keeps
// each thread's rows pointing at its own variable for as long as it reads them.
TEST(VariableTest, BindingIsSafeAcrossThreads) {
    constexpr int kRounds = 20000;
    std::atomic<int> wrong{0};
    // The lambda captures the counter by reference, so both threads must be joined before the test
    // returns. The counter is atomic because both may raise it at the same time.
    auto run = [&](double value) {
        CVariable var;
        var.val.SetVal(value);
        for (int i = 0; i < kRounds; ++i) {
            // Made anew in each round and released at its end, so the other thread gets the chance
            // to bind the table between rounds.
            CParamBinding binding;
            CParam* rows = var.GetParams();
            // Yielding between binding and reading invites the other thread to run at the point
            // where an unprotected table would be redirected.
            std::this_thread::yield();
            if (rows[0].Formula() != &var.val || rows[0].Formula()->value != value)
                ++wrong;
        }
    };
    std::thread first(run, 1.0);
    std::thread second(run, 2.0);
    first.join();
    second.join();
    EXPECT_EQ(wrong.load(), 0);
}

} // namespace

} // namespace variable_test
