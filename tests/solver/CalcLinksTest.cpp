#include "document/Doc.h"
#include "solver/Calc.h"

#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <limits>
#include <vector>

namespace calc_links_test {

namespace {

class CalcLinks : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(calc.AllocMatr(8, 8)); }

    CDoc doc;
    CCalc calc{&doc};
};

// The links as the rules make them by walking the chains: a link hangs on a free end, else a
// chain not ending at the reference is turned round first, and a link that would close a loop
// is left out.
class CWalkedLinks {
public:
    explicit CWalkedLinks(int n) : kind_(n, 0), target_(n, 0), reversed_(n, 0) {}
    void Set(int a, int b) {
        if (a == 0 && b == 0) return;
        if (b != 0 && kind_[b] == 0) return Make(b, a, false);
        if (a != 0 && kind_[a] == 0) return Make(a, b, true);
        if (b != 0 && Reverse(b)) return Make(b, a, false);
        if (a != 0 && Reverse(a)) Make(a, b, true);
    }
    std::vector<int> kind_, target_, reversed_;

private:
    int End(int n) const {
        while (kind_[n] != 0 && n != 0)
            n = target_[n];
        return n;
    }
    void Make(int n, int m, bool reversed) {
        for (int k = m;; k = target_[k]) {
            if (k == n) return;
            if (k == 0 || kind_[k] == 0) break;
        }
        kind_[n] = 1;
        target_[n] = m;
        reversed_[n] = reversed;
    }
    bool Reverse(int n) {
        if (End(n) == 0) return false;
        std::vector<int> path{n};
        while (kind_[path.back()] != 0)
            path.push_back(target_[path.back()]);
        for (std::size_t k = path.size() - 1; k > 0; k--) {
            kind_[path[k]] = kind_[path[k - 1]];
            reversed_[path[k]] = !reversed_[path[k - 1]];
            target_[path[k]] = path[k - 1];
        }
        kind_[n] = 0;
        target_[n] = 0;
        reversed_[n] = 0;
        return true;
    }
};

// Many shorts between random unknowns, the reference among them, in two stampings: the links
// are those the walks make, every loop left out, and the second stamping starts from no link.
TEST(CalcLinksMany, LinksOfRandomShortsAreThoseTheWalksMake) {
    constexpr int kUnknowns = 60;
    CDoc doc;
    CCalc calc{&doc};
    ASSERT_TRUE(calc.AllocMatr(kUnknowns, kUnknowns));
    std::uint32_t seed = 99;
    const auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<int>((seed >> 8) % kUnknowns);
    };
    for (int round = 0; round < 2; round++) {
        SCOPED_TRACE(testing::Message() << "round " << round);
        calc.ZeroMatr();
        CWalkedLinks walked(kUnknowns);
        for (int k = 0; k < 120; k++) {
            // Fewer links to the reference, so that chains grow long first.
            int a = next();
            int b = next();
            if (a == 0 && k % 4 != 0) a = 1 + k % (kUnknowns - 1);
            calc.SetYzShort(a, b);
            walked.Set(a, b);
        }
        for (int i = 0; i < kUnknowns; i++) {
            EXPECT_EQ(calc.links[i].kind, walked.kind_[i]) << "unknown " << i;
            EXPECT_EQ(calc.links[i].target, walked.target_[i]) << "unknown " << i;
            EXPECT_EQ(calc.links[i].reversed, walked.reversed_[i] != 0) << "unknown " << i;
        }
    }
}

TEST_F(CalcLinks, ShortLinksTheSecondToTheFirst) {
    calc.SetYzShort(1, 2);
    EXPECT_EQ(calc.links[2].kind, 1);
    EXPECT_EQ(calc.links[2].target, 1);
    EXPECT_FALSE(calc.links[2].reversed);
    EXPECT_EQ(calc.links[1].kind, 0);
}

TEST_F(CalcLinks, TakenSecondLinksTheFirstReversed) {
    calc.SetYzShort(1, 2);
    calc.SetYzConst(3, 2, 1.5);
    EXPECT_EQ(calc.links[3].kind, 2);
    EXPECT_EQ(calc.links[3].target, 2);
    EXPECT_TRUE(calc.links[3].reversed);
    calc.CreateYz();
    calc.x[1] = 4.0;
    ASSERT_TRUE(calc.AdjustX());
    // x2 = x3 + 1.5, stated on 3 as x3 = x2 - 1.5.
    EXPECT_EQ(calc.x[2], 4.0);
    EXPECT_EQ(calc.x[3], 2.5);
}

TEST_F(CalcLinks, ReverseLinkMakesNoLoop) {
    calc.SetYzShort(1, 2);
    calc.SetYzShort(2, 1);
    EXPECT_EQ(calc.links[1].kind, 0);
    EXPECT_EQ(calc.links[2].target, 1);
}

TEST_F(CalcLinks, NothingOnTheReference) {
    calc.SetYzShort(0, 0);
    for (const SLink& l : calc.links)
        EXPECT_EQ(l.kind, 0);
    calc.SetYzConst(0, 3, 2.0);
    EXPECT_EQ(calc.links[3].target, 0);
    // 3 already hangs on the reference: its chain cannot be turned round.
    calc.SetYzConst(0, 3, 5.0);
    EXPECT_EQ(calc.links[3].value, 2.0);
}

TEST_F(CalcLinks, SelfLinkIsRefused) {
    calc.SetYzShort(4, 4);
    EXPECT_EQ(calc.links[4].kind, 0);
}

TEST_F(CalcLinks, ChainIsReversedWhenBothEndsAreTaken) {
    calc.SetYzConst(1, 2, 1.5); // x2 = x1 + 1.5 on 2
    calc.SetYzShort(3, 4);      // x4 = x3 on 4
    calc.SetYzConst(4, 2, 0.5); // x2 = x4 + 0.5: the chain 2 -> 1 turns round
    EXPECT_EQ(calc.links[2].kind, 2);
    EXPECT_EQ(calc.links[2].target, 4);
    EXPECT_EQ(calc.links[2].value, 0.5);
    EXPECT_FALSE(calc.links[2].reversed);
    EXPECT_EQ(calc.links[1].kind, 2);
    EXPECT_EQ(calc.links[1].target, 2);
    EXPECT_TRUE(calc.links[1].reversed);
    calc.CreateYz();
    EXPECT_EQ(calc.link_order, (std::vector<int>{4, 2, 1}));
    calc.x[3] = 10.0;
    ASSERT_TRUE(calc.AdjustX());
    EXPECT_EQ(calc.x[4], 10.0);
    EXPECT_EQ(calc.x[2], 10.5);
    EXPECT_EQ(calc.x[1], 9.0);
}

TEST_F(CalcLinks, FirstChainIsReversedWhenTheSecondEndsAtTheReference) {
    calc.SetYzConst(0, 2, 1.0); // x2 = 1 on 2
    calc.SetYzShort(3, 1);      // x1 = x3 on 1
    calc.SetYzShort(1, 2);      // 2 hangs on the reference, so 1's chain turns round
    EXPECT_EQ(calc.links[3].kind, 1);
    EXPECT_EQ(calc.links[3].target, 1);
    EXPECT_EQ(calc.links[1].target, 2);
    EXPECT_TRUE(calc.links[1].reversed);
    calc.CreateYz();
    ASSERT_TRUE(calc.AdjustX());
    EXPECT_EQ(calc.x[2], 1.0);
    EXPECT_EQ(calc.x[1], 1.0);
    EXPECT_EQ(calc.x[3], 1.0);
}

TEST_F(CalcLinks, SignalLinkAddsTheTrueValueOfItsRow) {
    calc.SetYzSignal(0, 2, 5);
    calc.SetY(5, 1.25);
    calc.SetYzSignal(2, 3, 6);
    calc.SetY(6, -0.25);
    calc.SetYzSignal(4, 3, 6); // 3 taken: x4 = x3 - y6
    calc.CreateYz();
    ASSERT_TRUE(calc.AdjustX());
    EXPECT_EQ(calc.x[2], 1.25);
    EXPECT_EQ(calc.x[3], 1.0);
    EXPECT_EQ(calc.x[4], 1.25);
}

TEST_F(CalcLinks, OrderPutsEveryNodeAfterItsTarget) {
    // Chains 1 -> 5 -> 6 -> 7 and 3 -> 5, made in an order that numbers the
    // far end last.
    calc.SetYzShort(7, 6);
    calc.SetYzShort(6, 5);
    calc.SetYzShort(5, 1);
    calc.SetYzShort(5, 3);
    calc.CreateYz();
    ASSERT_EQ(calc.link_order.size(), 4u);
    // From the highest level of the chains down, in index order within a level: 1, 5 and 6
    // have the levels 1, 2 and 3, and 3 the level 1.
    EXPECT_EQ(calc.link_order, (std::vector<int>{6, 5, 1, 3}));
    std::vector<int> pos(8, -1);
    for (std::size_t i = 0; i < calc.link_order.size(); i++)
        pos[calc.link_order[i]] = int(i);
    for (const int n : calc.link_order) {
        const int target = calc.links[n].target;
        if (calc.links[target].kind != 0) {
            EXPECT_LT(pos[target], pos[n]) << n;
        }
    }
    calc.x[7] = 3.0;
    ASSERT_TRUE(calc.AdjustX());
    for (const int n : {1, 3, 5, 6})
        EXPECT_EQ(calc.x[n], 3.0) << n;
}

// A chain of 30 links, 1 -> 2 -> ... -> 31, and one link 33 -> 32 beside it: thirty levels.
TEST_F(CalcLinks, LongChainOrdersEveryLevel) {
    ASSERT_TRUE(calc.AllocMatr(40, 40));
    for (int k = 1; k <= 30; k++)
        calc.SetYzShort(k + 1, k);
    calc.SetYzShort(32, 33);
    calc.CreateYz();
    std::vector<int> expected;
    for (int k = 30; k >= 1; k--)
        expected.push_back(k);
    expected.push_back(33);
    EXPECT_EQ(calc.link_order, expected);
    calc.x[31] = 2.0;
    calc.x[32] = -1.0;
    ASSERT_TRUE(calc.AdjustX());
    for (int k = 1; k <= 30; k++)
        EXPECT_EQ(calc.x[k], 2.0) << k;
    EXPECT_EQ(calc.x[33], -1.0);
}

TEST_F(CalcLinks, AdjustXRefusesNonFiniteValues) {
    calc.x[3] = std::numeric_limits<double>::infinity();
    EXPECT_FALSE(calc.AdjustX());
    EXPECT_EQ(calc.GetError(), "Infinite or invalid solution");
    calc.error_text.clear();
    calc.x[3] = std::nan("");
    EXPECT_FALSE(calc.AdjustX());
    EXPECT_EQ(calc.GetError(), "Infinite or invalid solution");
    calc.error_text.clear();
    calc.x[3] = 0;
    EXPECT_TRUE(calc.AdjustX());
    EXPECT_EQ(calc.GetError(), "");
}

TEST_F(CalcLinks, AdjustXRefusesANonFiniteValueAtEveryPlace) {
    // Every size from one unknown to a few more than a handful, every place, each kind of
    // value that is no number; the other values finite, large and of both signs.
    const double inf = std::numeric_limits<double>::infinity();
    for (int n = 1; n <= 11; n++) {
        ASSERT_TRUE(calc.AllocMatr(n, n));
        for (int i = 0; i < n; i++) {
            for (const double bad : {inf, -inf, std::nan("")}) {
                for (int k = 0; k < n; k++)
                    calc.x[k] = k % 2 ? -1e300 : 1e300;
                calc.x[i] = bad;
                calc.error_text.clear();
                EXPECT_FALSE(calc.AdjustX()) << n << " unknowns, at " << i << ": " << bad;
                EXPECT_EQ(calc.GetError(), "Infinite or invalid solution");
            }
        }
        for (int k = 0; k < n; k++)
            calc.x[k] = k % 2 ? -1e300 : 1e300;
        calc.error_text.clear();
        EXPECT_TRUE(calc.AdjustX()) << n << " unknowns";
    }
}

TEST_F(CalcLinks, FloatingSectionRelabelling) {
    calc.net_count = 4;
    for (int k = 0; k <= 4; k++)
        calc.links[k].section = k;
    calc._setYzFloatingSection(3, 1);
    calc._setYzFloatingSection(4, 1);
    EXPECT_EQ(calc.links[3].section, 1);
    EXPECT_EQ(calc.links[4].section, 1);
    calc._setYzFloatingSection(1, 0);
    for (const int k : {0, 1, 3, 4})
        EXPECT_EQ(calc.links[k].section, 0);
    EXPECT_EQ(calc.links[2].section, 2);
}

} // namespace

} // namespace calc_links_test
