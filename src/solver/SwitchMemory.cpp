/*
 * Learns from settled searches and proposes states to later ones, from three separate stores. The
 * Note methods take a finished search's vectors, while FindTransition and GuessCascade answer only
 * when a search holds exactly three: before it, after its first pass and after its second.
 * GuessCascade leaves the steps it took in guess_steps_, and ForgetWrongSteps then checks them
 * against the states reached, so it has to run before the next guess clears them. Two clocks order
 * the uses of transitions and of chain ends.
 */
#include "solver/SwitchMemory.h"

#include "solver/LeastUsed.h"

#include <algorithm>
#include <new>

namespace {

// A transition by the hashes of the states before a search and after its first pass.
std::uint64_t TransitionKey(std::uint64_t from, std::uint64_t first) {
    // Multiplying one hash keeps the pair ordered: a plain XOR would give a pair and its reverse
    // the same key, and 0 for two equal hashes. Different pairs can still collide, so a match of
    // keys alone proves nothing.
    return from * 0x9E3779B97F4A7C15ull ^ first;
}

bool SameKey(const CSwitchMemory::SChainKey& a, const CSwitchMemory::SChainKey& b) {
    return a.stride == b.stride && a.model == b.model && a.from == b.from && a.to == b.to;
}

} // namespace

void CSwitchMemory::Clear() {
    transitions_.clear();
    cascade_steps_.clear();
    guess_steps_.clear();
    chain_ends_.clear();
}

const std::vector<int>* CSwitchMemory::FindTransition(const StateList& states,
                                                      const std::vector<std::uint64_t>& hashes) {
    if (transitions_.empty() || states.size() != 3) return nullptr;
    const std::uint64_t key = TransitionKey(hashes[0], hashes[1]);
    for (STransition& known : transitions_) {
        if (known.key != key || known.from != states[0] || known.first != states[1]) continue;
        // A jump to a vector this search has already been at would gain nothing. Such an entry is
        // left without a new use mark, so it ages towards replacement.
        if (known.to.size() != states[0].size() || known.to == known.from ||
            known.to == known.first || known.to == states[2])
            return nullptr;
        known.used = ++transition_clock_;
        return &known.to;
    }
    return nullptr;
}

void CSwitchMemory::NoteTransition(const StateList& states,
                                   const std::vector<std::uint64_t>& hashes,
                                   const std::vector<int>& settled) {
    // A search that settled in its second pass has nothing to jump over.
    if (states.size() < 3) return;
    const std::uint64_t key = TransitionKey(hashes[0], hashes[1]);
    try {
        STransition* slot = nullptr;
        for (STransition& known : transitions_)
            if (known.key == key && known.from == states[0] && known.first == states[1]) {
                slot = &known;
                break;
            }
        if (!slot) {
            slot = &NewOrLeastUsed(transitions_, transitions_.size() < kTransitions);
            // The slot may be a replaced entry, so key and both vectors are written together. If a
            // copy fails halfway they may disagree, which is why the handler drops the whole list.
            slot->key = key;
            slot->from = states[0];
            slot->first = states[1];
        }
        slot->to = settled;
        slot->used = ++transition_clock_;
    } catch (const std::bad_alloc&) {
        // Only a shortcut: without room the searches go their own way.
        transitions_.clear();
    }
}

void CSwitchMemory::NoteCascadeSteps(const StateList& states,
                                     const std::function<bool(std::size_t)>& guessed) {
    if (states.size() < 3) return;
    const std::size_t n = states[0].size();
    std::vector<int> a, b;
    // Lists the components that differ between vectors j - 1 and j. False when none does, or at
    // the third one with kCascadeWidth at 2, where it is no longer clear which turn led to which.
    const auto changes = [&](std::size_t j, std::vector<int>& list) {
        list.clear();
        for (std::size_t i = 0; i < n; i++) {
            if (states[j - 1][i] == states[j][i]) continue;
            if (list.size() == kCascadeWidth) return false;
            list.push_back(static_cast<int>(i));
        }
        return !list.empty();
    };
    try {
        // Steps are filed by component index, so a run list of another length makes the old ones
        // meaningless.
        if (cascade_steps_.size() != n) cascade_steps_.assign(n, {});
        // A step needs the vectors j - 1, j and j + 1: three vectors give one round, with j = 1.
        for (std::size_t j = 1; j + 1 < states.size(); j++) {
            // A jump's or a guess's vector is no pass's change.
            if (guessed(j) || guessed(j + 1)) continue;
            if (!changes(j, a) || !changes(j + 1, b)) continue;
            // Which turn caused which is unknown, so each pair is noted: if 3 turns to state 1 and
            // then 4 and 7 turn to 2, component 3 gets the steps (1, 4, 2) and (1, 7, 2). Chance
            // pairs are left behind by their low counts.
            for (const int u : a) {
                std::vector<SCascadeStep>& steps = cascade_steps_[u];
                for (const int v : b) {
                    const SCascadeStep step{
                        .state = states[j][u], .next = v, .next_state = states[j + 1][v]};
                    const auto same = [&](const SCascadeStep& s) {
                        return s.state == step.state && s.next == step.next &&
                               s.next_state == step.next_state;
                    };
                    const auto known = std::find_if(steps.begin(), steps.end(), same);
                    if (known != steps.end()) {
                        // A step starts at 1, so its second sighting reaches kCascadeGuessed. It
                        // keeps its place in the list, so age there counts from when it was first
                        // learned.
                        known->seen = std::min(known->seen + 1, kCascadeSeen);
                        continue;
                    }
                    // The newest first; the oldest goes when there are too many.
                    if (steps.size() == kCascadeSteps) steps.pop_back();
                    steps.insert(steps.begin(), step);
                }
            }
        }
    } catch (const std::bad_alloc&) {
        cascade_steps_.clear();
    }
}

bool CSwitchMemory::GuessCascade(const StateList& states, const std::function<bool(int)>& shell,
                                 std::vector<int>& guess) {
    guess_steps_.clear();
    if (states.size() != 3) return false;
    const std::size_t n = states[0].size();
    if (cascade_steps_.size() != n) return false;
    try {
        // From the changes of the second pass.
        guess = states[2];
        std::vector<int> frontier;
        for (std::size_t i = 0; i < n; i++)
            if (states[1][i] != states[2][i]) frontier.push_back(static_cast<int>(i));
        std::size_t turns = 0;
        // Each component turns once at most: a chain ends where no step goes on, or where it
        // comes back to a component it turned.
        std::vector<char> turned(n, 0);
        for (const int i : frontier)
            turned[i] = 1;
        // The frontier holds turned components whose followers are still to be looked up. With
        // steps 3 to 4, 4 to 5 and 5 to 6 known well enough, a change of 3 turns 4, 5 and 6 in the
        // guess.
        while (!frontier.empty()) {
            const int u = frontier.back();
            frontier.pop_back();
            for (const SCascadeStep& step : cascade_steps_[u]) {
                if (step.seen < kCascadeGuessed || step.state != guess[u] || turned[step.next])
                    continue;
                // A component already in the state the step leads to is not a turn, and the chain
                // does not go on through it.
                if (shell(step.next) || guess[step.next] == step.next_state) continue;
                guess[step.next] = step.next_state;
                turned[step.next] = 1;
                frontier.push_back(step.next);
                guess_steps_.push_back({u, step});
                turns++;
            }
        }
        // Three turns are enough, two are not. On false, guess may already hold some turned
        // states, so the caller must not use it.
        if (turns >= kCascadeTurns) return true;
        guess_steps_.clear();
        return false;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

void CSwitchMemory::ForgetWrongSteps(const std::vector<int>& now) {
    if (cascade_steps_.size() != now.size()) {
        guess_steps_.clear();
        return;
    }
    for (const auto& [u, step] : guess_steps_) {
        if (now[step.next] == step.next_state) continue;
        std::vector<SCascadeStep>& steps = cascade_steps_[u];
        // The guess kept copies, and the list may have been reordered since, so the step is found
        // by its fields. The count is left out because it may have grown.
        std::erase_if(steps, [&](const SCascadeStep& s) {
            return s.state == step.state && s.next == step.next && s.next_state == step.next_state;
        });
    }
    guess_steps_.clear();
}

CSwitchMemory::SChainEnd* CSwitchMemory::FindChain(const SChainKey& key) {
    for (SChainEnd& known : chain_ends_)
        if (SameKey(known.key, key)) return &known;
    return nullptr;
}

int CSwitchMemory::ChainEnd(const SChainKey& key) const {
    // A lookup leaves the use mark alone; UseChainEnd sets it, so that only chains that served a
    // guess are kept longer.
    for (const SChainEnd& known : chain_ends_)
        if (SameKey(known.key, key)) return known.end;
    return -1;
}

void CSwitchMemory::UseChainEnd(const SChainKey& key) {
    if (SChainEnd* known = FindChain(key)) known->used = ++chain_clock_;
}

void CSwitchMemory::NoteChainEnd(const SChainKey& key, int end) {
    try {
        SChainEnd* slot = FindChain(key);
        if (!slot) {
            slot = &NewOrLeastUsed(chain_ends_, chain_ends_.size() < kChainEnds);
            slot->key = key;
        }
        // A known chain takes the newer end in place, so there is one entry a key.
        slot->end = end;
        slot->used = ++chain_clock_;
    } catch (const std::bad_alloc&) {
        chain_ends_.clear();
    }
}
