/*
 * Exercises the function-block element at three depths: single blocks driven by hand, small AC
 * circuits, and a stored document run to its end. The single-block tests build an element, choose
 * its model, set parameters by name, place input voltages straight into the calculator's solution
 * vector, and then call the calculation entry points and read the output or gain members. The
 * model has to be chosen before parameters are set, and initialisation has to come before a table
 * is evaluated. Later tests cover messages, clocked sampling, saved state and serialisation, and
 * the final ones check that the same gains and samples survive inside a complete solver run.
 */
#include "blocks/ElemF.h"

#include "BlockRun.h"
#include "document/CustomElemType.h"
#include "support/DocRunner.h"
#include "values/NameValue.h"
#include "values/XMLNode.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <string>

namespace elem_f_test {

namespace {

using namespace kx9test;

constexpr double kFInf = std::numeric_limits<double>::infinity();
// The solver's pi, that of the expression language.
constexpr double kFPi = 3.14159265358;

// Sets the parameters named in "name=value;name=value" through the component's parameter list.
void FBlockApply(CElemF& f, const char* params, CDoc& doc) {
    // The ASSERT macros leave only this helper, so after a bad item the caller carries on with a
    // test already marked as failed. An empty text sets nothing, while "Table=" sets an empty
    // table.
    const std::string text = params;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find(';', start);
        if (end == std::string::npos) end = text.size();
        const std::string item = text.substr(start, end - start);
        // The first '=' splits the item, so a value may hold further '=' signs but no ';'. In
        // "power=2;K=2" the first pass takes "power=2" and the second "K=2".
        const std::size_t eq = item.find('=');
        ASSERT_NE(eq, std::string::npos) << item;
        // The row is looked up in the list of the block's current model, so a name that belongs to
        // another model fails here.
        std::optional<CParam> row = f.GetParameter(item.substr(0, eq));
        ASSERT_TRUE(row) << item;
        bool ok = true;
        row->SetText(item.substr(eq + 1), &doc, ok);
        ASSERT_TRUE(ok) << item;
        // Steps past the separator. After the last item start becomes size() + 1, which also ends
        // the loop.
        start = end + 1;
    }
}

// A block of the type on nodes 1, 2, ... in pin order, inputs at x and y.
class FBlockCalc : public ElemCalc {
protected:
    // Builds a block ready for direct calls, not yet initialised. Types whose pins come from a
    // custom symbol have no pins at this point, so their tests number the nodes again after
    // UpdateCustom.
    std::unique_ptr<CElemF> Make(const char* code, int model, const char* params) {
        auto f = MakeElem<CElemF>(code, "F1");
        // Has to precede FBlockApply, because the parameter list depends on the model.
        f->model = model;
        // Pin p reads calc.x[p + 1] and entry 0 is left to the reference. An F_1C thus has its
        // input in x[1], its output in x[2] and its clock in x[3].
        for (int p = 0; p < f->node_count; ++p)
            f->nodes[static_cast<std::size_t>(p)] = p + 1;
        FBlockApply(*f, params, doc);
        // Eight entries serve node numbers 0 to 7; a test with more pins has to enlarge the vector
        // itself.
        calc.x.assign(8, 0.0);
        return f;
    }
    // For a one-input block the second entry is the output's node, which is why the rows of such
    // blocks pass y = 0.
    void Inputs(double x, double y) {
        calc.x[1] = x;
        calc.x[2] = y;
    }
};

TEST(ElemF, TypesStandInTheRegistry) {
    struct SRow {
        const char* code;
        int id, pins, help;
    };
    const SRow rows[] = {{"F_1", 22, 2, 10220},      {"F_1C", 23, 3, 10225},
                         {"F_2", 24, 3, 10230},      {"F_2C", 25, 4, 10235},
                         {"F_CUSTOM", 26, 0, 10240}, {"Y_BUS", 105, 0, 10930}};
    for (int i = 0; i < 6; ++i) {
        const SElemType* row = ElemSet.GetElemType(rows[i].code);
        // Compares addresses, not contents: the registry must hand out the static row itself, and
        // the rows must stand in the order listed here.
        ASSERT_EQ(row, &CElemF::m_elemtype[i]) << rows[i].code;
        EXPECT_EQ(row->type_id, rows[i].id);
        EXPECT_EQ(row->pins, rows[i].pins);
        EXPECT_EQ(row->help_id, rows[i].help);
    }
    // Spot checks by index, which catch a row inserted or moved within the static tables.
    EXPECT_STREQ(CElemF::m_elemtype[1].display_name, "Function\nwith clock");
    EXPECT_EQ(CElemF::m_models_1[6].id, MODEL_SUBCIR);
    EXPECT_EQ(CElemF::m_models_2[12].id, MODEL_TABLE);
    EXPECT_EQ(CElemF::m_models_2[13].id, MODEL_SUBCIR);
    EXPECT_EQ(CElemF::m_models_custom[0].flags, 7);
    EXPECT_EQ(CElemF::m_models_bus[0].id, MODEL_BUS);
    EXPECT_TRUE(CElemF::pin_2c[2].first);
    EXPECT_EQ(CElemF::pin_2c[3].position, (TPoint{2, 3}));
    EXPECT_EQ(CElemF::m_elemtype[2].label_points[2].name, (TPoint{64, 88}));

    auto f1 = MakeElem<CElemF>("F_1", "F1");
    EXPECT_EQ(f1->m_table, "0,0");
    EXPECT_EQ(f1->m_func, "x");
    EXPECT_EQ(f1->m_clocked, 0);
    EXPECT_EQ(f1->m_max.value, 10.0);
    EXPECT_EQ(f1->m_min.value, -10.0);
    EXPECT_EQ(f1->GetCmpPinType(1), 2);
    auto f2c = MakeElem<CElemF>("F_2C", "F2");
    EXPECT_EQ(f2c->m_table, "0");
    EXPECT_EQ(f2c->m_clocked, 1);
    // With two inputs the output is pin 2, straight after them, and the clock takes the last pin,
    // 3.
    EXPECT_EQ(f2c->Inputs(), 2);
    EXPECT_EQ(f2c->OutputPin(), 2);
    // The inputs sit where the linearisation reads them.
    EXPECT_EQ(f2c->m_vars.Var(0)->name, "t");
    // The time comes first and the two inputs lie three entries apart, at 4 and 7. The custom
    // symbol test finds its names a and b at the same two indices.
    EXPECT_EQ(f2c->m_vars.Var(4)->name, "x");
    EXPECT_EQ(f2c->m_vars.Var(7)->name, "y");
}

// The names are joined in list order, so a changed order fails as much as a missing name. The same
// type yields different lists because the list is taken after the model is set.
TEST(ElemF, EachModelBindsItsTable) {
    struct SRow {
        const char* code;
        int model;
        const char* names;
    };
    const SRow rows[] = {
        {"F_1", MODEL_FUNCTION, "f,IC"},      {"F_1", MODEL_PWR, "power,K,IC"},
        {"F_1", MODEL_ABS, "K,IC"},           {"F_1", MODEL_INT, "resolution,K,IC"},
        {"F_1", MODEL_LIM, "Max,Min,IC"},     {"F_1", MODEL_TABLE, "Table,IC"},
        {"F_2", MODEL_PWR, "K,IC"},           {"F_2", MODEL_GT, "IC"},
        {"F_2", MODEL_TABLE, "X,Y,Table,IC"}, {"Y_BUS", MODEL_BUS, "Format,IC"}};
    for (const SRow& row : rows) {
        auto f = MakeElem<CElemF>(row.code, "F1");
        f->model = row.model;
        std::string names;
        for (const CParam& p : f->GetParamsList())
            names += std::string(names.empty() ? "" : ",") + p.name;
        EXPECT_EQ(names, row.names) << row.code << " " << row.model;
    }
    auto f = MakeElem<CElemF>("F_2", "F1");
    f->model = MODEL_TABLE;
    // Text() must point at the member itself, so that an edit through the parameter reaches the
    // block without a copy back.
    EXPECT_EQ(f->GetParameter("X")->Text(), &f->m_table_x);
    EXPECT_EQ(f->GetParameter("Table")->kind, CParam::kTable2);
    auto bus = MakeElem<CElemF>("Y_BUS", "B1");
    bus->m_format.index = 1;
    EXPECT_EQ(bus->GetParameter("Format")->GetText(), "Signed");
    auto sub = MakeElem<CElemF>("F_1", "F1");
    sub->model = MODEL_SUBCIR;
    EXPECT_EQ(sub->GetParameter("")->name, std::string("File"));
}

// One evaluation: the inputs x and y and the output wanted in m_out.
struct FValueRow {
    const char* code;
    int model;
    const char* params;
    double x, y, want;
};

class FBlockValue : public FBlockCalc, public testing::WithParamInterface<FValueRow> {};

TEST_P(FBlockValue, OutputFollowsTheModel) {
    const FValueRow& row = GetParam();
    auto f = Make(row.code, row.model, row.params);
    // Initialisation builds the table data from its text, so a table model could not be evaluated
    // without this step.
    ASSERT_TRUE(f->CalcFunc(&calc, CALC_INIT, 0)) << calc.GetError();
    Inputs(row.x, row.y);
    // The time 0.5 is what the row "f=t+x" sees: 0.5 + 1 gives 1.5.
    ASSERT_TRUE(f->CalculateY(&calc, 0.5)) << calc.GetError();
    // The tolerance is relative for large results and stays at 1e-9 near zero, where a purely
    // relative one would vanish.
    EXPECT_NEAR(f->m_out, row.want, 1e-9 * (1 + std::fabs(row.want)))
        << row.code << " " << row.model << " " << row.params << " x=" << row.x << " y=" << row.y;
}

// Int rounds x / resolution to the nearest step and then applies K: 0.74 / 0.5 = 1.48 gives 1
// step, 0.5, while 0.75 / 0.5 = 1.5 gives 2 steps, 1. Resolution 0 passes x through. Of two table
// points with the same x the first wins. A two-input table lists x fastest: 0, 1 belong to y = 0
// and 2, 3 to y = 2. Phase is the angle of atan2(x, y), so (1, -1) gives 135 degrees, scaled
// because the solver's pi is shortened. Division by 0 gives 0, and equal inputs leave Gt and Lt
// low.
INSTANTIATE_TEST_SUITE_P(
    Models, FBlockValue,
    testing::Values(
        FValueRow{"F_1", MODEL_FUNCTION, "f=x*x+1", 3, 0, 10},
        FValueRow{"F_1", MODEL_FUNCTION, "f=t+x", 1, 0, 1.5},
        // The power curve is odd; power 0 gives the sign, 0.5 the signed square root.
        FValueRow{"F_1", MODEL_PWR, "power=2", -3, 0, -9},
        FValueRow{"F_1", MODEL_PWR, "power=2;K=2", 3, 0, 18},
        FValueRow{"F_1", MODEL_PWR, "power=3", -2, 0, -8},
        FValueRow{"F_1", MODEL_PWR, "power=1.5", 4, 0, 8},
        FValueRow{"F_1", MODEL_PWR, "power=0;K=3", -0.2, 0, -3},
        FValueRow{"F_1", MODEL_PWR, "power=0;K=3", 0, 0, 0},
        FValueRow{"F_1", MODEL_PWR, "power=0.5", -4, 0, -2},
        FValueRow{"F_1", MODEL_PWR, "power=1", -2.5, 0, -2.5},
        FValueRow{"F_1", MODEL_ABS, "K=2", -1.5, 0, 3},
        FValueRow{"F_1", MODEL_INT, "resolution=0.5", 0.74, 0, 0.5},
        FValueRow{"F_1", MODEL_INT, "resolution=0.5", 0.75, 0, 1},
        FValueRow{"F_1", MODEL_INT, "resolution=0.5;K=2", -0.8, 0, -2},
        FValueRow{"F_1", MODEL_INT, "resolution=0;K=2", 0.3, 0, 0.6},
        FValueRow{"F_1", MODEL_LIM, "Max=5;Min=-5", 7, 0, 5},
        FValueRow{"F_1", MODEL_LIM, "Max=5;Min=-5", -7, 0, -5},
        FValueRow{"F_1", MODEL_LIM, "Max=5;Min=-5", 3, 0, 3},
        // Between its points a table interpolates; beyond its ends it extends the end segments.
        FValueRow{"F_1", MODEL_TABLE, "Table=0,0,1,10", 0.5, 0, 5},
        FValueRow{"F_1", MODEL_TABLE, "Table=0,0,1,10", 2, 0, 20},
        FValueRow{"F_1", MODEL_TABLE, "Table=0,0,1,10", -1, 0, -10},
        FValueRow{"F_1", MODEL_TABLE, "Table=0,0,1,10,2,0", 0.25, 0, 2.5},
        FValueRow{"F_1", MODEL_TABLE, "Table=0,0,1,10,2,0", 1.5, 0, 5},
        FValueRow{"F_1", MODEL_TABLE, "Table=0,0,1,10,2,0", 3, 0, -10},
        FValueRow{"F_1", MODEL_TABLE, "Table=3,7", -100, 0, 7},
        FValueRow{"F_1", MODEL_TABLE, "Table=1,2,1,5", 3, 0, 2},
        FValueRow{"F_1", MODEL_TABLE, "Table=", 3, 0, 0},
        FValueRow{"F_1C", MODEL_ABS, "K=1", -4, 0, 4},
        FValueRow{"F_2", MODEL_FUNCTION, "f=x-2*y", 5, 1, 3},
        FValueRow{"F_2", MODEL_MUL, "K=1", 2, 3, 6}, FValueRow{"F_2", MODEL_DIV, "K=1", 1, 0, 0},
        FValueRow{"F_2", MODEL_DIV, "K=2", 3, -4, -1.5},
        FValueRow{"F_2", MODEL_SUM, "K=2", 1, 2, 6},
        FValueRow{"F_2", MODEL_SUB, "K=1", 1, 2.5, -1.5},
        FValueRow{"F_2", MODEL_MAX, "K=1", 1, 2, 2}, FValueRow{"F_2", MODEL_MIN, "K=-1", 1, 2, -1},
        FValueRow{"F_2", MODEL_PWR, "K=1", -2, 3, -8},
        FValueRow{"F_2", MODEL_PWR, "K=1", 4, 0.5, 2}, FValueRow{"F_2", MODEL_MAG, "K=2", 3, 4, 10},
        FValueRow{"F_2", MODEL_PHASE, "K=1", 1, 1, 45 * 3.14159265358979323846 / kFPi},
        FValueRow{"F_2", MODEL_PHASE, "K=1", 0, 0, 0},
        FValueRow{"F_2", MODEL_PHASE, "K=1", 1, -1, 135 * 3.14159265358979323846 / kFPi},
        FValueRow{"F_2", MODEL_GT, "IC=0", 2, 1, 5}, FValueRow{"F_2", MODEL_GT, "IC=0", 1, 1, 0},
        FValueRow{"F_2", MODEL_LT, "IC=0", 1, 2, 5}, FValueRow{"F_2", MODEL_LT, "IC=0", 2, 2, 0},
        // f = x + y on the grid (0, 2) x (0, 2), bilinear inside and extended outside.
        FValueRow{"F_2", MODEL_TABLE, "X=0,1;Y=0,2;Table=0,1,2,3", 0.5, 1, 1.5},
        FValueRow{"F_2", MODEL_TABLE, "X=0,1;Y=0,2;Table=0,1,2,3", 2, 4, 6},
        FValueRow{"F_2", MODEL_TABLE, "X=0,1;Y=0,2;Table=0,1,2,3", -1, 1, 0},
        // x y on the grid (0, 2) x (0, 2).
        FValueRow{"F_2", MODEL_TABLE, "X=0,2;Y=0,2;Table=0,0,0,4", 1, 0.5, 0.5},
        // A single x value: a table of y alone, and a single y value one of x.
        FValueRow{"F_2", MODEL_TABLE, "X=5;Y=0,1,2;Table=1,3,4", 9, 0.5, 2},
        FValueRow{"F_2", MODEL_TABLE, "X=5;Y=0,1,2;Table=1,3,4", 9, 3, 5},
        FValueRow{"F_2", MODEL_TABLE, "X=0,1,3;Y=7;Table=0,2,6", 2, 0, 4},
        FValueRow{"F_2", MODEL_TABLE, "X=0;Y=0;Table=7", 1, 1, 7},
        FValueRow{"F_2", MODEL_TABLE, "X=;Y=;Table=", 1, 1, 0}));

// The bus reads its logic inputs as bits, the top input the most significant.
TEST_F(FBlockCalc, BusInUnsignedAndSignedForm) {
    // No pins exist yet, so the numbering in Make does nothing here; CreateCustom supplies the
    // symbol and UpdateCustom derives pins and input names from it.
    auto bus = Make("Y_BUS", MODEL_BUS, "");
    bus->CreateCustom();
    bus->UpdateCustom();
    ASSERT_EQ(bus->node_count, 4);
    EXPECT_EQ(bus->custom->in_names, "2,1,0");
    // Numbers the three inputs and the output, which exist only since UpdateCustom.
    for (int p = 0; p < 4; ++p)
        bus->nodes[static_cast<std::size_t>(p)] = p + 1;
    struct SRow {
        double a, b, c;
        double unsigned_value, signed_value;
    };
    // High, low, high is binary 101: 5 unsigned, and 5 - 8 = -3 as a three-bit two's complement
    // number. The last row fixes the threshold: 2.5 V still reads low and 2.6 V high, so the bits
    // are 010, which is 2 in both forms.
    const SRow rows[] = {{5, 0, 5, 5, -3}, {0, 5, 5, 3, 3},  {5, 5, 5, 7, -1},
                         {0, 0, 0, 0, 0},  {5, 0, 0, 4, -4}, {2.5, 2.6, 0, 2, 2}};
    for (const SRow& row : rows) {
        calc.x[1] = row.a;
        calc.x[2] = row.b;
        calc.x[3] = row.c;
        // The format is switched on the same bus between two evaluations, so it has to be read at
        // each evaluation rather than kept from the set-up.
        bus->m_format.index = 0;
        ASSERT_TRUE(bus->CalculateY(&calc, 0));
        EXPECT_EQ(bus->m_out, row.unsigned_value) << row.a << row.b << row.c;
        bus->m_format.index = 1;
        ASSERT_TRUE(bus->CalculateY(&calc, 0));
        EXPECT_EQ(bus->m_out, row.signed_value) << row.a << row.b << row.c;
    }
    // Four inputs are numbered 3 to 0 from the top; a bottom pin makes a clocked bus.
    bus->custom->h = 4;
    // One mask bit per input on the left side. The change takes effect only through UpdateCustom,
    // which replaces the earlier names "2,1,0" as well.
    bus->custom->left[0] = 0b1111;
    bus->custom->bottom = 1;
    bus->UpdateCustom();
    EXPECT_EQ(bus->custom->in_names, "3,2,1,0");
    EXPECT_EQ(bus->m_clocked, 1);
    // Four inputs, one output and the clock, which comes last in the pin list.
    EXPECT_EQ(bus->node_count, 6);
    EXPECT_EQ(bus->Inputs(), 4);
    EXPECT_EQ(bus->custom->pins.back().direction, 3);
}

// The expected slopes g0 and g1 of the output with respect to x and y at the point (x, y).
struct FGainRow {
    const char* code;
    int model;
    const char* params;
    double x, y, g0, g1;
};

class FBlockGain : public FBlockCalc, public testing::WithParamInterface<FGainRow> {};

TEST_P(FBlockGain, LinearisationIsTheSlopeAtTheOperatingPoint) {
    const FGainRow& row = GetParam();
    auto f = Make(row.code, row.model, row.params);
    ASSERT_TRUE(f->CalcFunc(&calc, CALC_INIT, 0)) << calc.GetError();
    Inputs(row.x, row.y);
    // The operating point is taken from the voltages in calc.x; no CalculateY is called before it.
    ASSERT_TRUE(f->CalcFunc(&calc, CALC_AC_LINEARISE, 0)) << calc.GetError();
    // A one-input block also has at least two gains, and the second has to be 0.
    ASSERT_GE(f->m_gains.size(), 2u);
    const auto tol = [](double g) { return 1e-9 * (1 + std::fabs(g)); };
    EXPECT_NEAR(f->m_gains[0], row.g0, tol(row.g0)) << row.model << " " << row.params;
    EXPECT_NEAR(f->m_gains[1], row.g1, tol(row.g1)) << row.model << " " << row.params;
}

// The slope of the phase at x = y = 1: y / (x*x + y*y) = 1/2 radian per volt, turned into degrees
// with the solver's pi, about 28.65.
constexpr double kFPhaseD = (180 / kFPi) / 2;

// The rows dwell on points where a slope is doubtful. Abs at 0, Lim exactly at its bound, division
// by 0 and the magnitude at the origin all give 0, and equal inputs of Max hand the gain to y.
// Two-input Pwr follows the odd curve -|x|^y for negative x: at (-2, 2) the slope in x is 2 * 2 =
// 4 and in y it is -4 ln 2. One-input Pwr does the same, so power 2 at -3 has the slope +6.
INSTANTIATE_TEST_SUITE_P(
    Models, FBlockGain,
    testing::Values(FGainRow{"F_1", MODEL_PWR, "power=2", -3, 0, 6, 0},
                    FGainRow{"F_1", MODEL_PWR, "power=2;K=2", 3, 0, 12, 0},
                    FGainRow{"F_1", MODEL_PWR, "power=1;K=2", 0, 0, 2, 0},
                    FGainRow{"F_1", MODEL_PWR, "power=3", 0, 0, 0, 0},
                    FGainRow{"F_1", MODEL_PWR, "power=0.5", 4, 0, 0.25, 0},
                    // No finite slope at 0 below power 1: nothing passes.
                    FGainRow{"F_1", MODEL_PWR, "power=0.5", 0, 0, 0, 0},
                    FGainRow{"F_1", MODEL_PWR, "power=0", 2, 0, 0, 0},
                    FGainRow{"F_1", MODEL_ABS, "K=2", -1, 0, -2, 0},
                    FGainRow{"F_1", MODEL_ABS, "K=2", 0, 0, 0, 0},
                    FGainRow{"F_1", MODEL_LIM, "Max=5;Min=-5", 3, 0, 1, 0},
                    FGainRow{"F_1", MODEL_LIM, "Max=5;Min=-5", 5, 0, 0, 0},
                    FGainRow{"F_1", MODEL_LIM, "Max=5;Min=-5", -6, 0, 0, 0},
                    FGainRow{"F_1", MODEL_INT, "resolution=0.5", 0.3, 0, 0, 0},
                    FGainRow{"F_1", MODEL_TABLE, "Table=0,0,1,10", 0.5, 0, 10, 0},
                    FGainRow{"F_1", MODEL_TABLE, "Table=0,0,1,10", 5, 0, 10, 0},
                    FGainRow{"F_1", MODEL_TABLE, "Table=0,0,1,10,2,0", 1.5, 0, -10, 0},
                    FGainRow{"F_1", MODEL_TABLE, "Table=1,2,1,5", 3, 0, 0, 0},
                    FGainRow{"F_1", MODEL_TABLE, "Table=3,7", 3, 0, 0, 0},
                    FGainRow{"F_1", MODEL_FUNCTION, "f=x*x*x", 2, 0, 12, 0},
                    FGainRow{"F_2", MODEL_FUNCTION, "f=x*x*y", 2, 3, 12, 4},
                    FGainRow{"F_2", MODEL_MUL, "K=1", 2, 3, 3, 2},
                    FGainRow{"F_2", MODEL_MUL, "K=2", 2, 3, 6, 4},
                    FGainRow{"F_2", MODEL_DIV, "K=1", 3, 2, 0.5, -0.75},
                    FGainRow{"F_2", MODEL_DIV, "K=1", 3, 0, 0, 0},
                    FGainRow{"F_2", MODEL_SUM, "K=2", 1, 1, 2, 2},
                    FGainRow{"F_2", MODEL_SUB, "K=2", 1, 1, 2, -2},
                    FGainRow{"F_2", MODEL_MAX, "K=3", 1, 2, 0, 3},
                    FGainRow{"F_2", MODEL_MAX, "K=3", 3, 2, 3, 0},
                    FGainRow{"F_2", MODEL_MAX, "K=3", 2, 2, 0, 3},
                    FGainRow{"F_2", MODEL_MIN, "K=3", 1, 2, 3, 0},
                    FGainRow{"F_2", MODEL_MIN, "K=3", 3, 2, 0, 3},
                    FGainRow{"F_2", MODEL_PWR, "K=1", 2, 3, 12, 8 * 0.69314718055994530942},
                    FGainRow{"F_2", MODEL_PWR, "K=1", -2, 2, 4, -4 * 0.69314718055994530942},
                    FGainRow{"F_2", MODEL_PWR, "K=1", 0, 2, 0, 0},
                    FGainRow{"F_2", MODEL_MAG, "K=1", 3, 4, 0.6, 0.8},
                    FGainRow{"F_2", MODEL_MAG, "K=1", 0, 0, 0, 0},
                    FGainRow{"F_2", MODEL_PHASE, "K=1", 1, 1, kFPhaseD, -kFPhaseD},
                    FGainRow{"F_2", MODEL_PHASE, "K=1", 1, 0, 0, 0},
                    FGainRow{"F_2", MODEL_GT, "IC=0", 1, 0, 0, 0},
                    FGainRow{"F_2", MODEL_TABLE, "X=0,1;Y=0,2;Table=0,1,2,3", 0.5, 1, 1, 1},
                    FGainRow{"F_2", MODEL_TABLE, "X=0,2;Y=0,2;Table=0,0,0,4", 1, 0.5, 0.5, 1},
                    FGainRow{"F_2", MODEL_TABLE, "X=5;Y=0,1,2;Table=1,3,4", 9, 0.5, 0, 2},
                    FGainRow{"F_2", MODEL_TABLE, "X=0,1,3;Y=7;Table=0,2,6", 2, 0, 2, 0},
                    FGainRow{"F_2", MODEL_TABLE, "X=0;Y=0;Table=7", 1, 1, 0, 0}));

// A custom function of nine inputs keeps a gain for each of them.
TEST_F(FBlockCalc, CustomFunctionOfNineInputsHasNineGains) {
    // A custom function starts without pins, so both the nodes and the solution vector are set up
    // again below, once the symbol is complete.
    auto f = Make("F_CUSTOM", MODEL_FUNCTION, "");
    f->CreateCustom();
    EXPECT_EQ(f->m_func, "x1");
    EXPECT_EQ(f->custom->out_names, "f");
    f->custom->h = 9;
    // Nine set bits for nine inputs, one for each row of the height set above.
    f->custom->left[0] = 0x1FF;
    f->custom->right[0] = 1;
    // The eighth name is left empty. That input still takes its place, so x9 must keep index 8
    // instead of sliding down.
    f->custom->in_names = "x1,x2,x3,x4,x5,x6,x7,,x9";
    f->UpdateCustom();
    ASSERT_EQ(f->Inputs(), 9);
    // With each input at 1 V this sums 1 + 2 + ... + 7 = 28 and 9, which is 37.
    f->m_func = "x1+2*x2+3*x3+4*x4+5*x5+6*x6+7*x7+9*x9";
    // Nine inputs and an output use nodes 1 to 10, more than the eight entries given by Make.
    calc.x.assign(12, 1.0);
    for (int p = 0; p < f->node_count; ++p)
        f->nodes[static_cast<std::size_t>(p)] = p + 1;
    ASSERT_TRUE(f->CalculateY(&calc, 0)) << calc.GetError();
    EXPECT_DOUBLE_EQ(f->m_out, 37.0);
    ASSERT_TRUE(f->CalcFunc(&calc, CALC_AC_LINEARISE, 0)) << calc.GetError();
    ASSERT_EQ(f->m_gains.size(), 9u);
    // Input i has the weight i + 1; the unnamed one at index 7 cannot occur in the formula and has
    // gain 0.
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(f->m_gains[static_cast<std::size_t>(i)], i == 7 ? 0.0 : i + 1, 1e-9) << i;
}

// A change to a fresh block and the complete text expected from its check. The setter is a plain
// function pointer, so the lambdas in the table must not capture anything.
struct FMessageRow {
    const char* code;
    int model;
    void (*set)(CElemF&);
    const char* error;
};

class FBlockCheck : public ElemCalc, public testing::WithParamInterface<FMessageRow> {};

TEST_P(FBlockCheck, ParameterChecksReportEveryFault) {
    const FMessageRow& row = GetParam();
    auto f = MakeElem<CElemF>(row.code, "F1");
    f->model = row.model;
    row.set(*f);
    // An empty expected text means the check has to pass. Otherwise it must fail and still collect
    // each message, since the whole text is compared, order included.
    EXPECT_EQ(f->CheckParams(&calc), row.error[0] == 0);
    EXPECT_EQ(calc.GetError(), row.error);
}

// Which members are checked depends on the model: Gt checks K although its parameter list shows IC
// alone, and a subcircuit checks neither K nor IC. A resolution of 0 is legal and only a negative
// one is refused. A member flagged invalid is reported as a formula error, an infinite value as
// infinite.
INSTANTIATE_TEST_SUITE_P(
    Models, FBlockCheck,
    testing::Values(
        FMessageRow{"F_1", MODEL_FUNCTION, [](CElemF&) {}, ""},
        FMessageRow{"F_1", MODEL_FUNCTION, [](CElemF& f) { f.m_ic.invalid = true; },
                    "F1 : IC : formula error\n"},
        FMessageRow{"F_1", MODEL_TABLE, [](CElemF& f) { f.m_ic.SetVal(kFInf); },
                    "F1 : IC = infinite\n"},
        FMessageRow{"Y_BUS", MODEL_BUS, [](CElemF& f) { f.m_ic.SetVal(-kFInf); },
                    "F1 : IC = infinite\n"},
        FMessageRow{"F_1", MODEL_PWR,
                    [](CElemF& f) {
                        // Three faults at once show that the check does not stop at the first; the
                        // messages come in the order K, power, IC, not in the order of these
                        // lines.
                        f.m_k.SetVal(kFInf);
                        f.m_pow.invalid = true;
                        f.m_ic.SetVal(kFInf);
                    },
                    "F1 : K = infinite\nF1 : power : formula error\nF1 : IC = infinite\n"},
        FMessageRow{"F_1", MODEL_PWR, [](CElemF& f) { f.m_pow.SetVal(kFInf); },
                    "F1 : power = infinite\n"},
        FMessageRow{"F_2", MODEL_DIV,
                    [](CElemF& f) {
                        f.m_k.invalid = true;
                        f.m_ic.invalid = true;
                    },
                    "F1 : K : formula error\nF1 : IC : formula error\n"},
        FMessageRow{"F_2", MODEL_GT, [](CElemF& f) { f.m_k.SetVal(kFInf); }, "F1 : K = infinite\n"},
        FMessageRow{"F_1", MODEL_INT, [](CElemF& f) { f.m_res.SetVal(-1); },
                    "F1 : Resolution < 0\n"},
        FMessageRow{"F_1", MODEL_INT, [](CElemF& f) { f.m_res.invalid = true; },
                    "F1 : Resolution : formula error\n"},
        FMessageRow{"F_1", MODEL_INT, [](CElemF& f) { f.m_res.SetVal(kFInf); },
                    "F1 : Resolution = infinite\n"},
        FMessageRow{"F_1", MODEL_INT, [](CElemF& f) { f.m_res.SetVal(0); }, ""},
        FMessageRow{"F_1", MODEL_LIM,
                    [](CElemF& f) {
                        f.m_max.SetVal(1);
                        f.m_min.SetVal(2);
                        f.m_ic.SetVal(kFInf); // Lim does not check IC
                    },
                    "F1 : Max < Min\n"},
        FMessageRow{"F_1", MODEL_LIM,
                    [](CElemF& f) {
                        // Max still holds its default 10 and lies below the infinite Min, yet no
                        // "Max < Min" is expected: the limits are not compared once they are
                        // faulty themselves.
                        f.m_max.invalid = true;
                        f.m_min.SetVal(kFInf);
                    },
                    "F1 : Max : formula error\nF1 : Min = infinite\n"},
        FMessageRow{"F_1", MODEL_SUBCIR,
                    [](CElemF& f) {
                        f.m_k.invalid = true;
                        f.m_ic.invalid = true;
                    },
                    ""}));

TEST_F(FBlockCalc, TableTextsThatDoNotFitStopTheRunAtInitialisation) {
    // A one-input table is a list of x, y pairs, so three numbers leave the last x without a
    // value.
    auto f1 = Make("F_1", MODEL_TABLE, "Table=0,0,1");
    EXPECT_FALSE(f1->CalcFunc(&calc, CALC_INIT, 0));
    EXPECT_EQ(calc.GetError(), "F1 : Wrong number of Table parameters\n");
    // Clears the text so that the next comparison sees the message of its own block alone.
    calc.ClearError();
    // The doubled letter belongs to the message as documents and users know it.
    auto f2 = Make("F_2", MODEL_TABLE, "X=0,1;Y=0,1;Table=1,2,3");
    EXPECT_FALSE(f2->CalcFunc(&calc, CALC_INIT, 0));
    EXPECT_EQ(calc.GetError(), "F1 : Wwrong number of Table parameters\n");
    calc.ClearError();
    auto bad = Make("F_1", MODEL_TABLE, "Table=0,abc");
    EXPECT_FALSE(bad->CalcFunc(&calc, CALC_INIT, 0));
    // rfind with position 0 tests that the text begins with the block's name. The size check then
    // demands some message behind this five-character prefix without fixing its wording.
    EXPECT_EQ(calc.GetError().rfind("F1 : ", 0), 0u);
    EXPECT_GT(calc.GetError().size(), 6u);
    // A mended text builds at the next initialisation; op 1 frees it.
    calc.ClearError();
    f2->m_table = "1,2,3,4";
    ASSERT_TRUE(f2->CalcFunc(&calc, CALC_INIT, 0));
    // As many entries as two x values, two y values and the four values of the grid.
    EXPECT_EQ(f2->m_data.size(), 8u);
    ASSERT_TRUE(f2->CalcFunc(&calc, CALC_CLEAR, 0));
    EXPECT_TRUE(f2->m_data.empty());
}

// View 0 samples at the rising edge and view 1 at the falling one; both go through the same
// sequence with the clock levels swapped.
TEST_F(FBlockCalc, ClockedBlockSamplesAtTheActiveEdgeOnly) {
    for (int view : {0, 1}) {
        auto f = Make("F_1C", MODEL_FUNCTION, "f=2*x;IC=-1");
        f->view = view;
        ASSERT_TRUE(f->CalcFunc(&calc, CALC_INIT, 0));
        EXPECT_EQ(f->m_out, -1.0);
        // The level before the active edge: 0 V for the rising edge, 5 V for the falling one.
        const double idle = view == 0 ? 0.0 : 5.0;
        const double active = 5.0 - idle;
        calc.x[1] = 1.0;
        calc.x[3] = idle;
        // From here the idle level counts as the last clock level seen, so the first CheckZone
        // finds no edge.
        ASSERT_TRUE(f->CalcFunc(&calc, CALC_UPDATE_INPUTS, 0));
        // The unclocked operations leave a clocked block alone.
        ASSERT_TRUE(f->CalcFunc(&calc, CALC_OUTPUTS, 0));
        EXPECT_EQ(f->m_out, -1.0);
        bool changed = false;
        ASSERT_TRUE(f->CheckZone(&calc, false, changed));
        EXPECT_FALSE(changed);
        calc.x[3] = active;
        // With false the check only announces the edge: the output stays at -1, and the edge is
        // still there for the next call to find.
        ASSERT_TRUE(f->CheckZone(&calc, false, changed));
        EXPECT_TRUE(changed);
        EXPECT_EQ(f->m_out, -1.0);
        // Reset so that the next result cannot be a leftover of the one before.
        changed = false;
        // With true the edge is carried out: the block samples 2 * 1 V and remembers the new clock
        // level.
        ASSERT_TRUE(f->CheckZone(&calc, true, changed));
        EXPECT_TRUE(changed);
        EXPECT_EQ(f->m_out, 2.0) << view;
        // The output holds while the clock stays and through the inactive edge.
        calc.x[1] = 3.0;
        changed = false;
        ASSERT_TRUE(f->CheckZone(&calc, true, changed));
        EXPECT_FALSE(changed);
        calc.x[3] = idle;
        // The inactive edge is reported as a change too, but the output keeps 2 although the input
        // of 3 V would now give 6.
        ASSERT_TRUE(f->CheckZone(&calc, true, changed));
        EXPECT_TRUE(changed);
        EXPECT_EQ(f->m_out, 2.0);
        calc.x[3] = active;
        // Returning to the active level makes a new edge, and only now the 3 V reach the output as
        // 6.
        ASSERT_TRUE(f->CheckZone(&calc, true, changed));
        EXPECT_EQ(f->m_out, 6.0);
    }
}

TEST_F(FBlockCalc, AFailingFormulaReportsTheEvaluatorsMessage) {
    auto f = Make("F_1", MODEL_FUNCTION, "f=x+nosuchname");
    // Setting the text succeeded in FBlockApply, so an unknown name comes to light only when the
    // formula is evaluated.
    EXPECT_FALSE(f->CalculateY(&calc, 0));
    EXPECT_EQ(calc.GetError().rfind("F1 : ", 0), 0u) << calc.GetError();
    EXPECT_GT(calc.GetError().size(), 6u);
}

TEST_F(FBlockCalc, StateAndInitialCondition) {
    auto f = Make("F_2", MODEL_MUL, "");
    // 0.1 has no exact binary form, so the exact comparisons below show that the state and the
    // saved IC lose no digit.
    f->m_out = 0.1;
    const AnsiString state = f->GetState();
    EXPECT_EQ(get_csv_hex(state, "f", 0), 0.1);
    // With false the call merely names the parameter. With true it returns name and value, and
    // afterwards m_ic holds the output.
    EXPECT_EQ(f->SaveIC(false), "IC");
    AnsiString saved;
    add_csv_double(saved, "IC", 0.1);
    EXPECT_EQ(f->SaveIC(true), saved);
    EXPECT_EQ(f->m_ic.value, 0.1);
    // A new run starts at IC; a run set up again with the same model keeps the output.
    f->m_out = 7;
    ASSERT_TRUE(f->CalcFunc(&calc, CALC_INIT, 0));
    EXPECT_EQ(f->m_out, 0.1);
    // A run model equal to the current model marks the block as already running, and
    // initialisation then leaves m_out at 7 instead of going back to IC.
    f->run_model = MODEL_MUL;
    f->m_out = 7;
    ASSERT_TRUE(f->CalcFunc(&calc, CALC_INIT, 0));
    EXPECT_EQ(f->m_out, 7.0);
    // Each input its own group, the output tied to the reference, the clock after the inputs.
    auto c = Make("F_2C", MODEL_SUM, "");
    ASSERT_TRUE(c->CalcFunc(&calc, CALC_STAMP_FLOATING, 0));
    // The entries behind the four pins hold one group number per pin: 1 and 2 for the inputs, 0
    // for the output and 3 for the clock.
    EXPECT_EQ(std::vector<int>(c->nodes.begin() + 4, c->nodes.end()),
              (std::vector<int>{1, 2, 0, 3}));
    // Seeded with -1 so that a result left unwritten cannot pass for the expected 0.
    std::int32_t minus = -1, plus = -1, extra = -1;
    double r = -1;
    // The trace runs from the reference to node 3, which is the output's node and not the clock's.
    EXPECT_TRUE(c->GetTraceNodes(&calc, 0, minus, plus, extra, r));
    EXPECT_EQ(minus, 0);
    EXPECT_EQ(plus, 3);
    EXPECT_EQ(extra, 0);
}

TEST(ElemF, EveryAttributeIsWrittenAndReadBack) {
    auto f = MakeElem<CElemF>("F_2C", "F1");
    f->model = MODEL_TABLE;
    // Holds the characters that have a meaning of their own in XML and must come back unchanged.
    f->m_func = "x<y & \"q\"";
    f->m_k.SetVal(2.5);
    f->m_res.SetVal(0.25);
    f->m_pow.SetVal(3);
    f->m_min.SetVal(-4);
    f->m_max.SetVal(6);
    f->m_table = "1,2,3,4";
    f->m_table_x = "0,1";
    f->m_table_y = "0,2";
    f->m_ic.SetVal(1.5);
    CXMLNode node("Cmp");
    // The flag on the node decides the direction: the same SerializeCmp call writes here and reads
    // once it is cleared below.
    node.write = true;
    // The last argument asks for the initial conditions; with false, as for the one-input block
    // further down, func_ic is left out.
    ASSERT_TRUE(f->SerializeCmp(&node, false, true));
    for (const char* name :
         {"func", "k", "res", "pow", "min", "max", "table", "table_x", "table_y", "func_ic"})
        EXPECT_TRUE(Has(node, name)) << name;
    // A fresh block, so each value found in it below was read from the node.
    auto back = MakeElem<CElemF>("F_2C", "F2");
    node.write = false;
    ASSERT_TRUE(back->SerializeCmp(&node, false, true));
    EXPECT_EQ(back->model, MODEL_TABLE);
    EXPECT_EQ(back->m_func, f->m_func);
    EXPECT_EQ(back->m_k.value, 2.5);
    EXPECT_EQ(back->m_res.value, 0.25);
    EXPECT_EQ(back->m_pow.value, 3.0);
    EXPECT_EQ(back->m_min.value, -4.0);
    EXPECT_EQ(back->m_max.value, 6.0);
    EXPECT_EQ(back->m_table, "1,2,3,4");
    EXPECT_EQ(back->m_table_x, "0,1");
    EXPECT_EQ(back->m_table_y, "0,2");
    EXPECT_EQ(back->m_ic.value, 1.5);
    // Without initial conditions no IC; a one-input block has no x and y texts.
    CXMLNode plain("Cmp");
    plain.write = true;
    auto one = MakeElem<CElemF>("F_1", "F3");
    ASSERT_TRUE(one->SerializeCmp(&plain, false, false));
    EXPECT_FALSE(Has(plain, "func_ic"));
    EXPECT_FALSE(Has(plain, "table_x"));
    EXPECT_EQ(plain.GetAttributeSafe("table", ""), "0,0");
    // The bus stores its format alone, so that a reopened bus starts from IC 0.
    auto bus = MakeElem<CElemF>("Y_BUS", "B1");
    bus->m_format.index = 1;
    // Set only to show that it is not stored: the block read back must still have IC 0.
    bus->m_ic.SetVal(3);
    CXMLNode bus_node("Cmp");
    bus_node.write = true;
    ASSERT_TRUE(bus->SerializeCmp(&bus_node, false, true));
    EXPECT_EQ(bus_node.GetAttribute("format", ""), "1");
    // None of the function texts or values belongs to a bus, so none may appear in its node.
    for (const char* name : {"func", "k", "table", "func_ic"})
        EXPECT_FALSE(Has(bus_node, name)) << name;
    auto bus_back = MakeElem<CElemF>("Y_BUS", "B2");
    bus_node.write = false;
    ASSERT_TRUE(bus_back->SerializeCmp(&bus_node, false, true));
    EXPECT_EQ(bus_back->m_format.index, 1);
    EXPECT_EQ(bus_back->m_ic.value, 0.0);
}

TEST(ElemF, CustomFunctionSymbolTravelsWithItsNamesAndFormula) {
    CDoc doc;
    auto f = MakeElem<CElemF>("F_CUSTOM", "F1");
    f->CreateCustom();
    f->custom->in_names = "a,b";
    f->custom->left[0] = 0b11;
    f->custom->bottom = 1;
    // Turns the names, the left mask and the bottom pin into two inputs, an output and a clock,
    // four nodes in all.
    f->UpdateCustom();
    f->m_func = "a-b";
    ASSERT_EQ(f->node_count, 4);
    EXPECT_EQ(f->m_clocked, 1);
    EXPECT_EQ(f->m_vars.Var(4)->name, "a");
    EXPECT_EQ(f->m_vars.Var(7)->name, "b");
    // The frame leaves a gap for the clock at (32, 80), and view 1 marks the falling edge.
    const SPicture* p = f->type->picture;
    ASSERT_NE(p, nullptr);
    // Five drawing steps of three entries each, a letter and a point. The bottom line stops at x =
    // 35 and the next step moves on to 29, which leaves the gap around 32.
    const std::vector<SPicture> head(p, p + 15);
    EXPECT_EQ(head, (std::vector<SPicture>{'m', 16, -16, 'l', 80, -16, 'l', 80, 80, 'l', 35, 80,
                                           'm', 29, 80}));
    ASSERT_NE(f->type->views[1].picture, nullptr);
    EXPECT_EQ(f->type->views[1].picture[2], 86);
    CXMLNode node("Cmp");
    node.write = true;
    ASSERT_TRUE(f->SerializeCmp(&node, false, true));
    auto back = MakeElem<CElemF>("F_CUSTOM", "F2");
    node.write = false;
    // The receiving block never had CreateCustom or UpdateCustom called by the test, so reading
    // alone must rebuild its symbol, pins, clock and variable names.
    ASSERT_TRUE(back->SerializeCmp(&node, false, true));
    EXPECT_EQ(back->m_func, "a-b");
    EXPECT_EQ(back->m_clocked, 1);
    EXPECT_EQ(back->node_count, 4);
    EXPECT_EQ(back->m_vars.Var(7)->name, "b");
}

class FBlockRun : public BlockRun {};

// AC: V1 = -3 V is the AC source, V2 = 3 V and V3 = 2 V. F1 = V1 x V2 passes it with the gain
// y = 3, F2 = V3 x V1 with the gain x = 2, F3 squares -3 V with the slope 6, F4 = V1 - 1 with
// 1, and F5 = F4 x V2 takes F4's small signal with the gain 3. The operating point of the
// solver starts each block output at its IC; the gains depend only on inputs that sources set.
TEST_F(FBlockRun, ACGainsOfMulAndPwrAtTheOperatingPoint) {
    CTestV* v1 = Add<CTestV>("V1", 0, 1, -3.0);
    Add<CTestV>("V2", 0, 2, 3.0);
    Add<CTestV>("V3", 0, 3, 2.0);
    // Nets are given in pin order, inputs first and output last. The block is returned so that the
    // caller can still set its parameter before StartAC.
    const auto block = [this](const char* code, const char* name, int model,
                              std::vector<int> nets) {
        CElemF* f = AddElem<CElemF>(code, name, nets);
        f->model = model;
        return f;
    };
    block("F_2", "F1", MODEL_MUL, {1, 2, 4});
    block("F_2", "F2", MODEL_MUL, {3, 1, 5});
    block("F_1", "F3", MODEL_PWR, {1, 6})->m_pow.SetVal(2);
    block("F_1", "F4", MODEL_FUNCTION, {1, 7})->m_func = "x-1";
    block("F_2", "F5", MODEL_MUL, {7, 2, 8});
    // A heavy load on F3: the output's row must carry the current that drives it, else the
    // elimination may keep the load's row and lose the block's equation.
    AddR("RL", 6, 0, 1e-3);
    // RM and RN form an equal divider on F3's output, so node 9 must show half of its gain of 6.
    AddR("RM", 6, 9, 1e-3);
    AddR("RN", 9, 0, 1e-3);
    ASSERT_TRUE(StartAC()) << calc.GetError();
    // Pairs of node and expected gain. Node 1 is the source itself and has gain 1.
    const std::pair<int, double> want[] = {{1, 1}, {4, 3}, {9, 3}, {5, 2}, {6, 6}, {7, 1}, {8, 3}};
    for (const auto& [node, gain] : want) {
        // Blocks, sources and resistors store nothing, so the gain is real and the chosen
        // frequency has no influence on it.
        const std::complex<double> h = ACValue(1e3, v1->first_extra, node);
        EXPECT_NEAR(h.real(), gain, 1e-9) << node;
        EXPECT_NEAR(h.imag(), 0.0, 1e-12) << node;
    }
}

TEST_F(FBlockRun, NineInputsOfACustomFunctionAllReachTheACOutput) {
    CTestV* v1 = Add<CTestV>("V1", 0, 1, 1.0);
    auto f = MakeElem<CElemF>("F_CUSTOM", "F1");
    f->CreateCustom();
    f->custom->h = 9;
    f->custom->left[0] = 0x1FF;
    f->custom->in_names = "a,b,c,d,g,h,i,j,k";
    f->UpdateCustom();
    // The heavier last weight exposes a lost ninth input: 8 + 10 = 18 would shrink to 8.
    f->m_func = "a+b+c+d+g+h+i+j+10*k";
    // All inputs share the source's node, so the AC output is the sum of all nine gains; index 9
    // after the loop is the output.
    for (int p = 0; p < 9; ++p)
        f->nodes[static_cast<std::size_t>(p)] = 1;
    f->nodes[9] = 2;
    // The document owns the block from here and f is empty, so everything set through f has to
    // come before.
    doc.cmps->list.push_back(std::move(f));
    ASSERT_TRUE(StartAC()) << calc.GetError();
    EXPECT_NEAR(ACValue(50, v1->first_extra, 2).real(), 18.0, 1e-9);
}

// The stored document: V1 ramps 1000 t, V2 a clock of 10 kHz rising at 25 us + n 100 us and
// falling 50 us later, V3 5 V. F1 squares the ramp, F2 and F3 sample it at rising and falling
// edges, F4 divides it by 0 V, F5 and F6 read high, low, high as unsigned and signed buses, F7
// is the table (0, 0), (1, 10) and F8 multiplies the ramp by 5 V.
TEST(FunctionBlockDocument, ModelsClockedSamplingAndBuses) {
    const RunResult r = RunDocument(KX9_TEST_DATA_DIR "/FunctionBlocks.kx9");
    ASSERT_TRUE(r.ok) << r.error;
    const int ramp = r.Column("V(V1)");
    const int square = r.Column("V(F1)");
    const int rising = r.Column("V(F2)");
    const int falling = r.Column("V(F3)");
    const int div = r.Column("V(F4)");
    const int bus = r.Column("V(F5)");
    const int sbus = r.Column("V(F6)");
    const int table = r.Column("V(F7)");
    const int mul = r.Column("V(F8)");
    ASSERT_GE(mul, 0) << r.warnings;
    ASSERT_GT(r.rows.size(), 300u);
    EXPECT_GE(r.rows.back()[0], 1e-3);
    // A block takes the solution before its step: a lag of at most a few steps of 1 us. At
    // t = 0 every output is still its IC, 0.
    constexpr double kLag = 3e-6;
    // The time of the last edge at or before t, or -1 if there was none. For t = 240 us and first
    // = 25 us, 215 / 100 rounds down to 2 periods, which gives 225 us.
    const auto edge_before = [](double t, double first) {
        return t < first ? -1.0 : first + 1e-4 * std::floor((t - first) / 1e-4);
    };
    int samples = 0;
    double last_rising = 0;
    for (const std::vector<double>& row : r.rows) {
        const double t = row[0];
        const auto cell = [&row](int column, double want, double tol) {
            // A cell without a value is NaN and is skipped; compared, it would fail against
            // anything.
            if (!std::isnan(row[column])) {
                EXPECT_NEAR(row[column], want, tol) << row[0];
            }
        };
        cell(ramp, 1000 * t, 1e-9);
        // The allowed error is the slope of the square, 2e6 * t, times the lag: 6 mV at 1 ms. The
        // small constant covers rounding near t = 0.
        cell(square, 1e6 * t * t, 2e6 * t * kLag + 1e-9);
        cell(div, 0.0, 0.0);
        // The table multiplies the ramp by 10, so the output rises by 1e4 V per second, and a lag
        // of 3 us amounts to 30 mV.
        cell(table, 1e4 * t, 1e4 * kLag);
        cell(mul, 5e3 * t, 5e3 * kLag);
        if (t > 0) {
            cell(bus, 5.0, 0.0);
            cell(sbus, -3.0, 0.0);
        }
        // A clocked output holds the ramp's value at an active edge (0, its IC, before the
        // first): the last edge, or the one before while the last is being located.
        for (const auto& [column, first] : {std::pair{rising, 25e-6}, std::pair{falling, 75e-6}}) {
            const double held = row[column];
            if (std::isnan(held)) continue;
            const double edge = edge_before(t, first);
            // Going 1 ns back from an edge lands in the period before it, so this yields the
            // preceding edge, or -1 when the edge was the first.
            const double before = edge_before(edge - 1e-9, first);
            // The held value may be off by 3 mV, while the ramp moves 0.1 V between two edges of
            // one kind, so a sample cannot be taken for that of a neighbouring edge.
            const bool at_edge = edge >= 0 && std::fabs(held - 1000 * edge) < 1000 * kLag;
            // For 3 us after an edge the previous sample is still accepted. Before a first sample
            // that is exactly the IC of 0.
            const bool late =
                t < edge + kLag &&
                (before < 0 ? held == 0 : std::fabs(held - 1000 * before) < 1000 * kLag);
            EXPECT_TRUE(at_edge || late || (edge < 0 && held == 0)) << t << " " << held;
            // Counts changes of the held value, not rows, so a sample that stays for many rows
            // counts once.
            if (column == rising && held != last_rising) {
                last_rising = held;
                samples++;
            }
        }
    }
    // Rising edges at 25, 125, ... 925 us make ten within the millisecond, and the first already
    // differs from the starting 0 with its 25 mV.
    EXPECT_EQ(samples, 10);
}

} // namespace

} // namespace elem_f_test
