// The switching searches' memory of each other: transitions found by the start they were
// noted with and evicted least used first, cascade steps guessed once seen twice and forgotten
// when not followed, chain ends kept by their kind.

#include "solver/SwitchMemory.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <vector>

namespace switch_memory_test {
namespace {

using StateList = CSwitchMemory::StateList;

// Three vectors of six states, the first telling the searches apart.
StateList Start(int which) {
    return {{which, 0, 0, 0, 0, 0}, {which, 1, 0, 0, 0, 0}, {which, 1, 1, 0, 0, 0}};
}

std::vector<std::uint64_t> Hashes(const StateList& states) {
    std::vector<std::uint64_t> hashes;
    for (const std::vector<int>& v : states) {
        std::uint64_t h = 1469598103934665603ull;
        for (const int s : v)
            h = (h ^ static_cast<std::uint64_t>(s)) * 1099511628211ull;
        hashes.push_back(h);
    }
    return hashes;
}

const std::vector<int> kSettled{9, 1, 1, 1, 1, 1};

TEST(SwitchMemory, ATransitionIsFoundByItsStartAndTheLeastUsedMakesRoom) {
    CSwitchMemory memory;
    for (int which = 0; which < int(CSwitchMemory::kTransitions); which++) {
        const StateList states = Start(which);
        std::vector<int> settled = kSettled;
        settled[0] = which;
        memory.NoteTransition(states, Hashes(states), settled);
    }
    EXPECT_EQ(memory.TransitionCount(), CSwitchMemory::kTransitions);
    // Start 0 is used again, so that start 1 is the least used when one more comes.
    const StateList zero = Start(0);
    const std::vector<int>* to = memory.FindTransition(zero, Hashes(zero));
    ASSERT_NE(to, nullptr);
    EXPECT_EQ((*to)[0], 0);
    EXPECT_EQ((*to)[5], 1);
    const StateList more = Start(1000);
    memory.NoteTransition(more, Hashes(more), kSettled);
    EXPECT_EQ(memory.TransitionCount(), CSwitchMemory::kTransitions);
    const StateList one = Start(1);
    EXPECT_EQ(memory.FindTransition(one, Hashes(one)), nullptr);
    EXPECT_NE(memory.FindTransition(zero, Hashes(zero)), nullptr);
    EXPECT_NE(memory.FindTransition(more, Hashes(more)), nullptr);
    // Not a search's first two passes, or a start never noted: no jump.
    StateList four = Start(0);
    four.push_back(kSettled);
    EXPECT_EQ(memory.FindTransition(four, Hashes(four)), nullptr);
    const StateList other = Start(5000);
    EXPECT_EQ(memory.FindTransition(other, Hashes(other)), nullptr);
    memory.Clear();
    EXPECT_EQ(memory.TransitionCount(), 0u);
    EXPECT_EQ(memory.FindTransition(zero, Hashes(zero)), nullptr);
}

// A search whose passes turn component 1, then 2, 3, 4 and 5 one a pass.
StateList Chain() {
    StateList states{{0, 0, 0, 0, 0, 0}};
    for (int k = 1; k < 6; k++) {
        std::vector<int> next = states.back();
        next[k] = 1;
        states.push_back(next);
    }
    return states;
}

TEST(SwitchMemory, ACascadeSeenTwiceIsGuessedAndAStepNotFollowedIsForgotten) {
    CSwitchMemory memory;
    const auto none = [](std::size_t) { return false; };
    const auto noShell = [](int) { return false; };
    const StateList chain = Chain();
    // The first three vectors of a later search: its second pass turned component 2.
    const StateList later(chain.begin(), chain.begin() + 3);
    std::vector<int> guess;
    memory.NoteCascadeSteps(chain, none);
    EXPECT_FALSE(memory.GuessCascade(later, noShell, guess)) << "seen once only";
    memory.NoteCascadeSteps(chain, none);
    ASSERT_TRUE(memory.GuessCascade(later, noShell, guess));
    EXPECT_EQ(guess, chain.back());
    // A component without a state ends the guessed chain before it: too few turns.
    EXPECT_FALSE(memory.GuessCascade(
        later, [](int i) { return i == 4; }, guess));

    // The search went only as far as component 3: the steps to 4 and 5 are forgotten, so that
    // the chain guessed next turns too few components.
    ASSERT_TRUE(memory.GuessCascade(later, noShell, guess));
    memory.ForgetWrongSteps(chain[3]);
    EXPECT_FALSE(memory.GuessCascade(later, noShell, guess));

    // The vectors of a jump are no pass's: nothing is learnt from them.
    CSwitchMemory jumped;
    const auto all = [](std::size_t) { return true; };
    jumped.NoteCascadeSteps(chain, all);
    jumped.NoteCascadeSteps(chain, all);
    EXPECT_FALSE(jumped.GuessCascade(later, noShell, guess));
}

TEST(SwitchMemory, AChainEndIsKeptByItsKindAndTheLeastUsedMakesRoom) {
    CSwitchMemory memory;
    const auto key = [](int stride) {
        return CSwitchMemory::SChainKey{.stride = stride, .model = 3, .from = 0, .to = 1};
    };
    for (int k = 1; k <= int(CSwitchMemory::kChainEnds); k++)
        memory.NoteChainEnd(key(k), 100 + k);
    EXPECT_EQ(memory.ChainEnd(key(3)), 103);
    EXPECT_EQ(memory.ChainEnd({.stride = 3, .model = 3, .from = 1, .to = 0}), -1);
    // A chain noted again keeps its place with its new end.
    memory.NoteChainEnd(key(2), 250);
    EXPECT_EQ(memory.ChainEnd(key(2)), 250);
    EXPECT_EQ(memory.ChainEndCount(), CSwitchMemory::kChainEnds);
    // Chain 1 served a guess: chain 3 is the least used when one more comes.
    memory.UseChainEnd(key(1));
    memory.NoteChainEnd(key(-2), 7);
    EXPECT_EQ(memory.ChainEndCount(), CSwitchMemory::kChainEnds);
    EXPECT_EQ(memory.ChainEnd(key(3)), -1);
    EXPECT_EQ(memory.ChainEnd(key(1)), 101);
    EXPECT_EQ(memory.ChainEnd(key(-2)), 7);
    memory.Clear();
    EXPECT_EQ(memory.ChainEnd(key(1)), -1);
}

} // namespace
} // namespace switch_memory_test
