// Numbering of the unknowns and the queued net merges.

#include "document/Cmp.h"
#include "solver/Calc.h"

#include <algorithm>
#include <new>

// Gives the nets found on the components' pins consecutive matrix indices and carries out queued
// net merges. CreateMatr drops the old matrix, lets CreateNodes number everything, then allocates
// by the totals found. In between, net_table holds one record per net, sorted by net so that
// binary search works; GetNodeType reads a net's combined pin flags from it and gives 0 once the
// table is emptied.
int CCalc::GetNodeType(int net) const {
    const auto it = std::lower_bound(net_table.begin(), net_table.end(), net,
                                     [](const SNetRecord& r, int n) { return r.net < n; });
    return it != net_table.end() && it->net == net ? it->flags : 0;
}

// Overwrites the pins' net numbers with indices, ordinary nets first, then extra unknowns, then
// function nets. In a transient run with nets 5 and 9 carrying flag 1, net 8 without it and one
// extra unknown, 5 becomes 1, 9 becomes 2, the extra is 3 and 8 becomes 4; numbered_unknowns is 4
// (index 0 included) and numbered_total 5.
void CCalc::CreateNodes() {
    net_count = 0;
    extra_total = 0;
    function_count = 0;
    numbered_unknowns = 1;
    numbered_total = 1;
    numbering_failed = false;
    net_table.clear();
    try {
        for (CCmp* cmp : run_cmps) {
            for (int p = 0; p < cmp->node_count; p++) {
                const int net = cmp->nodes[p];
                if (net == 0) continue;
                const int flags = cmp->GetCmpPinType(p);
                auto it = std::lower_bound(net_table.begin(), net_table.end(), net,
                                           [](const SNetRecord& r, int n) { return r.net < n; });
                if (it != net_table.end() && it->net == net)
                    it->flags |= flags;
                else
                    net_table.insert(it, SNetRecord{net, 0, flags});
            }
        }
    } catch (const std::bad_alloc&) {
        // No pin may go on unnumbered: CreateMatr reports the shortage.
        numbering_failed = true;
        net_table.clear();
        return;
    }
    for (const SNetRecord& r : net_table) {
        if (transient && (r.flags & 1) == 0)
            function_count++;
        else
            net_count++;
    }
    // The running index is kept in 64 bits; numbering stops once the unknowns could no
    // longer be indexed, and CreateMatr reports it too big.
    std::int64_t first = std::int64_t(net_count) + 1;
    std::int64_t extra = 0;
    for (CCmp* cmp : run_cmps) {
        // Tested before the cast to int below. first stays equal to net_count + 1 + extra, so
        // stopping here makes the same test after the loop fail too.
        if (!UnknownsAllowed(first)) break;
        const int n = cmp->CreateExtraNodes(this, static_cast<int>(first));
        first += n;
        extra += n;
    }
    numbered_unknowns = std::int64_t(net_count) + 1 + extra;
    numbered_total = numbered_unknowns + function_count;
    if (!UnknownsAllowed(numbered_unknowns)) {
        net_table.clear();
        return;
    }
    extra_total = static_cast<int>(extra);
    const int n_count = static_cast<int>(numbered_unknowns);
    int next_net = 1;
    int next_function = n_count;
    for (SNetRecord& r : net_table)
        r.index = (transient && (r.flags & 1) == 0) ? next_function++ : next_net++;
    for (CCmp* cmp : run_cmps) {
        for (int p = 0; p < cmp->node_count; p++) {
            int& node = cmp->nodes[p];
            if (node == 0) continue;
            const auto it = std::lower_bound(net_table.begin(), net_table.end(), node,
                                             [](const SNetRecord& r, int n) { return r.net < n; });
            // No check for a missing net: the first pass entered every non-zero node, so the nodes
            // must not change in between.
            node = it->index;
        }
    }
    std::vector<SNetRecord>().swap(net_table);
}

bool CCalc::CreateMatr() {
    DeleteMatr();
    CreateNodes();
    // Must come before AllocMatr: after a failed numbering the totals still hold their initial 1.
    if (numbering_failed) {
        error_text = "No enough memory";
        return false;
    }
    if (!AllocMatr(numbered_unknowns, numbered_total)) return false;
    return true;
}

// The lower net of each pair survives, so a merge with net 0 grounds the other. Later pairs are
// renamed as well: (3,7), (7,2) turns 7 into 3, the second pair into (3,2), and all three end as
// 2.
void CCalc::NodeChange() {
    for (std::size_t q = 0; q < node_changes.size(); q++) {
        const auto [a, b] = node_changes[q];
        if (a == b) continue;
        const int lo = std::min(a, b);
        const int hi = std::max(a, b);
        for (std::size_t later = q + 1; later < node_changes.size(); later++) {
            if (node_changes[later].first == hi) node_changes[later].first = lo;
            if (node_changes[later].second == hi) node_changes[later].second = lo;
        }
        for (CCmp* cmp : run_cmps)
            for (int p = 0; p < cmp->node_count; p++)
                if (cmp->nodes[p] == hi) cmp->nodes[p] = lo;
    }
    ClearNodeChangeList();
}
