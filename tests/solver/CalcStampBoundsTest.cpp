#include "blocks/ElemAC.h"
#include "document/FreqSweep.h"
#include "models/ElemLabel.h"
#include "models/ElemTestSupport.h"
#include "models/ElemZ.h"
#include "solver/Calc.h"
#include "support/TestCmps.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace calc_stamp_bounds_test {

namespace {

using namespace kx9test;

// Runs the part of a run; the stray stamp that ended it, empty for none.
template <class F>
std::string StrayOf(F run) {
    try {
        run();
    } catch (const SStrayStamp& stray) {
        return stray.what();
    }
    return {};
}

// The element of the type with the given model on nets 2, 3, ...; net 1 belongs to a source
// and a resistor of their own, so that a stamp meant for an unreserved extra unknown (index 0
// and up) lands on a net that is not the element's.
struct SBystanderDoc : ElemRunDoc {
    SBystanderDoc(const SElemType& type, std::int32_t model) {
        doc.step = 1e-5;
        doc.zparam = "exp(s*1m)";
        Add<CTestV>("V0", 0, 1, 1.0);
        AddR("R0", 1, 0, 1e3);
        std::unique_ptr<CCmp> cmp = type.createcmp(&type);
        if (!cmp) return;
        cmp->name = "X1";
        cmp->model = model;
        // Roots of an order above 0: one pole at -1000 and one complex pair.
        const char* const roots = "0, 3, -1000, 0, -1000, 2000, -1000, -2000";
        if (auto* f = dynamic_cast<CElemAC*>(cmp.get())) f->m_roots = roots;
        if (auto* z = dynamic_cast<CElemZ*>(cmp.get())) z->m_roots = roots;
        for (int p = 0; p < cmp->node_count; p++) {
            cmp->nodes[p] = 2 + p;
            AddR(("R" + std::to_string(2 + p)).c_str(), 2 + p, 0, 1e3);
        }
        element = cmp.get();
        doc.cmps->list.push_back(std::move(cmp));
    }

    // A few steps of a transient run: its static start and its dynamic steps.
    std::string Transient() {
        const std::string stray = StrayOf([this] {
            if (calc.sim_start())
                for (int i = 0; i < 20 && calc.sim_execute(); i++) {
                }
        });
        calc.sim_stop();
        return stray;
    }

    // The AC analysis as the sweep computes it: the operating point, the linearisation and
    // two points.
    std::string AC() {
        const std::string stray = StrayOf([this] {
            calc.InitCalc(false);
            calc.ac_settings.dcop = true;
            if (!calc.InitCmps(doc.cmps.get())) return;
            calc.NodeChange();
            if (calc.CreateMatr() && kx9::freq::LinearizeSweep(calc)) {
                calc.CalcFreq(10.0, 0);
                calc.CalcFreq(1e3, 0);
            }
        });
        kx9::freq::EndSweep(doc);
        return stray;
    }

    CCmp* element = nullptr;
};

// Every model of every element type, in a transient run and in an AC analysis with its
// operating point, writes only the reference, its own nets and the extra unknowns it reserved.
TEST(StampBounds, EveryModelStampsOnlyWhatItOwns) {
    std::string strays;
    int models = 0;
    // The palette's types and the net label, which has no place in it.
    std::vector<const SElemType*> types{&CElemLabel::m_elemtype};
    for (int i = 0; i < int(ElemSet.Count()); i++)
        types.push_back(ElemSet.GetElemType(i));
    for (const SElemType* t : types) {
        const SElemType& type = *t;
        for (const SElemModel* m = type.models; m && m->name; m++) {
            if (m->id == MODEL_SUBCIR) continue;
            const std::string where = std::string(type.code) + " " + m->name;
            for (const bool ac : {false, true}) {
                SBystanderDoc d(type, m->id);
                ASSERT_NE(d.element, nullptr) << where;
                const std::string stray = ac ? d.AC() : d.Transient();
                if (!stray.empty())
                    strays += where + (ac ? " AC: " : " transient: ") + stray + "\n";
            }
            models++;
        }
    }
    EXPECT_GT(models, 100); // the registry is complete
    EXPECT_EQ(strays, "");
}

// A resistor on nets 2 and 0 that also writes the diagonal of net 1, the source's.
class CStrayStamp : public CTestR {
public:
    using CTestR::CTestR;
    bool CalcFunc(CCalc* calc, std::int32_t op, double t) override {
        if (op == CALC_STAMP && calc->stamp_pass == 0) calc->AddB(1, 1, -1.0);
        return CTestR::CalcFunc(calc, op, t);
    }
};

TEST(StampBounds, AStampOnAnotherComponentsNetIsStray) {
    ElemRunDoc d;
    d.Add<CTestV>("V0", 0, 1, 1.0);
    d.Add<CStrayStamp>("S1", 2, 0, 1e3);
    const std::string stray = StrayOf([&d] {
        ASSERT_TRUE(d.calc.sim_start());
        for (int i = 0; i < 2; i++)
            ASSERT_TRUE(d.calc.sim_execute()) << d.calc.GetError();
    });
    d.calc.sim_stop();
    EXPECT_EQ(stray, "S1 row 1 col 1");
}

} // namespace

} // namespace calc_stamp_bounds_test
