#pragma once
// What the switching-state searches of a run's steps remember of each other, so that a search
// may go on from where an earlier one settled instead of turning a long chain of components
// one a pass. Each is a shortcut only: whatever it proposes, a pass of the search must find
// consistent, and a lookup that misses (or a store without room) leaves the search its own way.
//
// Transitions
//   Holds: the consistent states a search settled on.
//   Key: the states before the search and after its first pass: their hashes (TransitionKey),
//     then both vectors compared.
//   Bound: kTransitions entries; a new one takes the place of the least used.
//   Hit: a search that starts the same way jumps to the settled states after its second pass.
// Cascade steps
//   Holds: for a component (its index in the run list) and the state it turned to, the
//     component that turned in the next pass of the same search and its state, with how often
//     that was seen (up to kCascadeSeen); only from passes that turn at most kCascadeWidth
//     components.
//   Key: the component's index and state.
//   Bound: kCascadeSteps steps a component, the oldest dropped.
//   Hit: where no transition is remembered, a chain of steps seen at least kCascadeGuessed
//     times (kCascadeTurns turns or more) guesses the rest of the chain after a second pass; a
//     guessed step the search did not follow is forgotten.
// Chain ends
//   Holds: the index of the last component of a chain that a search guessed ahead, in the
//     states it settled on.
//   Key: the chain's stride along the run list, its components' model, and the states they
//     turned from and to.
//   Bound: kChainEnds chains; a new one takes the place of the least used.
//   Hit: the next search guessing such a chain ahead guesses it to just before that end at once.
// Emptied: Clear (run set-up: the run list may have changed), and a store whose allocation
// fails. The caller uses none of it unless every component's state follows its solution.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

class CSwitchMemory {
public:
    // A converter's period comes back to a few dozen edges.
    static constexpr std::size_t kTransitions = 64;
    // A chain turns one or two components a pass.
    static constexpr std::size_t kCascadeSteps = 4;
    static constexpr std::size_t kCascadeWidth = 2;
    // A wrong guess costs a pass: a step is guessed once seen twice, a short chain not at all.
    static constexpr int kCascadeSeen = 8;
    static constexpr int kCascadeGuessed = 2;
    static constexpr std::size_t kCascadeTurns = 3;
    static constexpr std::size_t kChainEnds = 8;

    using StateList = std::vector<std::vector<int>>;

    void Clear();

    // The settled states of the search that started as states[0] and states[1] (hashes: theirs),
    // when states holds the three vectors of a search's first two passes; null when none is
    // remembered or it would lead nowhere new.
    const std::vector<int>* FindTransition(const StateList& states,
                                           const std::vector<std::uint64_t>& hashes);
    // A search of states (its passes' vectors) settled on settled.
    void NoteTransition(const StateList& states, const std::vector<std::uint64_t>& hashes,
                        const std::vector<int>& settled);

    // The steps of a settled search's passes; guessed(j): states[j] is a jump's or a guess's
    // vector, no pass's.
    void NoteCascadeSteps(const StateList& states, const std::function<bool(std::size_t)>& guessed);
    // The states of the second pass (states[2]) with the chains that its changes started
    // before turned too; false for a chain of too few turns. shell(i): component i has no state.
    bool GuessCascade(const StateList& states, const std::function<bool(int)>& shell,
                      std::vector<int>& guess);
    // Forgets the steps of the last guess that the search, now at states now, did not follow.
    void ForgetWrongSteps(const std::vector<int>& now);

    struct SChainKey {
        int stride = 0;
        int model = 0;
        int from = 0;
        int to = 0;
    };
    // The index of the last component of the chain of this kind, -1: none.
    int ChainEnd(const SChainKey& key) const;
    // The chain end of this kind served a guess.
    void UseChainEnd(const SChainKey& key);
    void NoteChainEnd(const SChainKey& key, int end);

    // For the tests.
    std::size_t TransitionCount() const { return transitions_.size(); }
    std::size_t ChainEndCount() const { return chain_ends_.size(); }

private:
    struct STransition {
        std::uint64_t key = 0;  // of from and first
        std::vector<int> from;  // the states before the search
        std::vector<int> first; // after its first pass
        std::vector<int> to;    // the consistent states it settled on
        long long used = 0;
    };
    std::vector<STransition> transitions_;
    long long transition_clock_ = 0;

    struct SCascadeStep {
        int state = 0; // the state the component turned to
        int next = 0;  // the index of the component that turned next
        int next_state = 0;
        int seen = 1; // times seen, up to a bound; a step guessed wrong is forgotten
    };
    std::vector<std::vector<SCascadeStep>> cascade_steps_;
    // The steps of the chain guessed last, by the index of the component they follow.
    std::vector<std::pair<int, SCascadeStep>> guess_steps_;

    struct SChainEnd {
        SChainKey key;
        int end = 0;
        long long used = 0;
    };
    std::vector<SChainEnd> chain_ends_;
    long long chain_clock_ = 0;
    SChainEnd* FindChain(const SChainKey& key);
};
