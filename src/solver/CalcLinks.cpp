// Links between unknowns: the node relations of shorts, closed switches,
// conducting diodes and driven outputs, made exact after every solve.

#include "solver/Calc.h"

#include <algorithm>
#include <cmath>

namespace {

// Whether v[0 .. n) are all finite: v - v is 0 for a number and NaN for an infinity or a NaN,
// and a NaN stays in a sum. Four sums apart, the loop needs no branch and takes vector
// registers.
bool AllFinite(const double* v, int n) {
    double sums[4] = {0.0, 0.0, 0.0, 0.0};
    int i = 0;
    for (; i + 4 <= n; i += 4)
        for (int k = 0; k < 4; k++)
            sums[k] += v[i + k] - v[i + k];
    for (; i < n; i++)
        sums[0] += v[i] - v[i];
    return !std::isnan(sums[0] + sums[1] + sums[2] + sums[3]);
}

} // namespace

void CCalc::SetYzShort(int a, int b) {
    _setYz(1, a, b, 0, 0.0);
}

void CCalc::SetYzConst(int a, int b, double v) {
    _setYz(2, a, b, 0, v);
}

void CCalc::SetYzSignal(int a, int b, int s) {
    _setYz(3, a, b, s, 0.0);
}

int CCalc::LinkGroup(int n) {
    // Halving the path on the way keeps the walks short.
    while (links[n].group != 0) {
        const int up = links[n].group - 1;
        if (links[up].group != 0) links[n].group = links[up].group;
        n = links[n].group - 1;
    }
    return n;
}

bool CCalc::_checkYzLoop(int a, int b) {
    // Whether the chain from a reaches b. The chain from a ends at the root of a's set: a root
    // b is reached when it is of that set, which the sets answer without the walk.
    if (links[b].kind == 0) return a == b || LinkGroup(a) == LinkGroup(b);
    int n = a;
    for (int steps = 0; steps <= total_count; steps++) {
        if (n == b) return true;
        if (n == 0 || links[n].kind == 0) return false;
        n = links[n].target;
    }
    return true;
}

void CCalc::MakeLink(int n, int m, int kind, int s, double v, bool reversed) {
    if (_checkYzLoop(m, n)) return;
    // The sets of the two ends join under the lower representative: the reference's stays its own.
    const int gn = LinkGroup(n);
    const int gm = LinkGroup(m);
    if (gn != gm) links[std::max(gn, gm)].group = std::min(gn, gm) + 1;
    SLink& l = links[n];
    l.kind = kind;
    l.target = m;
    l.value = v;
    l.signal = s;
    l.reversed = reversed;
}

bool CCalc::_reverseYzPath(int n) {
    // The chain ends at the reference when n is of the reference's set.
    if (LinkGroup(n) == LinkGroup(0)) return false;
    // Walk to the end, noting each node's predecessor, then turn every link round.
    int cur = n;
    links[cur].back = 0;
    while (links[cur].kind != 0) {
        const int next = links[cur].target;
        links[next].back = cur;
        cur = next;
    }
    while (cur != n) {
        const int prev = links[cur].back;
        SLink& to = links[cur];
        const SLink& from = links[prev];
        to.kind = from.kind;
        to.value = from.value;
        to.signal = from.signal;
        to.reversed = !from.reversed;
        to.target = prev;
        cur = prev;
    }
    SLink& first = links[n];
    first.kind = 0;
    first.target = 0;
    first.value = 0;
    first.signal = 0;
    first.reversed = false;
    return true;
}

void CCalc::_setYz(int kind, int a, int b, int s, double v) {
    if (a == 0 && b == 0) return;
    if (b != 0 && links[b].kind == 0) {
        MakeLink(b, a, kind, s, v, false);
        return;
    }
    if (a != 0 && links[a].kind == 0) {
        MakeLink(a, b, kind, s, v, true);
        return;
    }
    if (b != 0 && _reverseYzPath(b)) {
        MakeLink(b, a, kind, s, v, false);
        return;
    }
    if (a == 0) return;
    if (_reverseYzPath(a)) MakeLink(a, b, kind, s, v, true);
}

void CCalc::_setYzFloatingSection(int from, int to) {
    for (int k = 0; k <= net_count; k++)
        if (links[k].section == from) links[k].section = to;
}

bool CCalc::CreateYz() {
    const int n = unknown_count;
    // The linked unknowns in ascending order: the walks and the counts below read only theirs.
    linked_.clear();
    for (int i = 1; i < n; i++) {
        if (links[i].kind == 0) continue;
        links[i].level = 0;
        linked_.push_back(i);
    }
    int highest = 0;
    for (const int i : linked_) {
        if (links[i].level != 0) continue;
        int level = 1;
        int node = i;
        links[node].level = level;
        highest = std::max(highest, level);
        for (int steps = 0; steps < n; steps++) {
            const int next = links[node].target;
            if (next == 0 || links[next].kind == 0 || links[next].level > level) break;
            level++;
            links[next].level = level;
            highest = std::max(highest, level);
            node = next;
        }
    }
    // Highest level first, in index order within a level: a counting sort, since a long
    // chain of conducting devices makes as many levels as it has links.
    level_starts_.assign(static_cast<std::size_t>(highest) + 2, 0);
    for (const int i : linked_)
        level_starts_[highest - links[i].level + 1]++;
    for (int k = 1; k <= highest; k++)
        level_starts_[k] += level_starts_[k - 1];
    link_order.resize(linked_.size());
    for (const int i : linked_)
        link_order[level_starts_[highest - links[i].level]++] = i;
    // A long chain of conducting devices is followed once here, not at every solve.
    for (const int i : link_order) {
        SLink& l = links[i];
        const SLink& t = links[l.target];
        const bool chained = l.kind == 1 && l.target != 0 && t.kind == 1;
        l.root = chained ? t.root : l.target;
        l.plus = !l.reversed || (chained && t.plus);
    }
    link_steps_.clear();
    for (const int i : link_order) {
        const SLink& l = links[i];
        link_steps_.push_back({.unknown = i,
                               .from = l.kind == 1 ? l.root : l.target,
                               .signal = l.signal,
                               .kind = static_cast<char>(l.kind),
                               .reversed = static_cast<char>(l.reversed),
                               .plus = static_cast<char>(l.plus),
                               .value = l.value});
    }
    return true;
}

bool CCalc::AdjustX() {
    for (const SLinkStep& l : link_steps_) {
        if (l.kind == 1) {
            x[l.unknown] = l.plus ? x[l.from] + 0.0 : x[l.from];
            continue;
        }
        double offset = 0;
        if (l.kind == 2) offset = l.value;
        if (l.kind == 3) offset = -y[l.signal];
        x[l.unknown] = l.reversed ? x[l.from] - offset : x[l.from] + offset;
    }
    if (!AllFinite(x.data(), unknown_count)) {
        error_text = "Infinite or invalid solution";
        return false;
    }
    return true;
}
