#pragma once
// Grid points gathered by where they lie: one group per distinct point, the groups in the order
// their points first came, each holding the places in the given sequence at which its point
// came, in order. Made with one sort and found again by point through bisection, so that a
// sheet's passes ask what lies at a point without a search of the list and without a
// container per point.

#include "platform/Types.h"

#include <algorithm>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

// A grid point as one key of the lists' hash tables and sorted indexes.
inline std::uint64_t PointKey(TPoint p) {
    return (std::uint64_t(std::uint32_t(p.x)) << 32) | std::uint32_t(p.y);
}

class CPointGroups {
public:
    static constexpr std::size_t npos = std::size_t(-1);

    explicit CPointGroups(const std::vector<TPoint>& points) {
        std::vector<std::pair<std::uint64_t, std::uint32_t>> sorted(points.size());
        for (std::size_t i = 0; i < points.size(); ++i)
            sorted[i] = {PointKey(points[i]), std::uint32_t(i)};
        std::sort(sorted.begin(), sorted.end());
        // The groups by key first, then numbered in the order of their first places.
        std::vector<std::uint32_t> byKey(points.size());
        std::vector<std::pair<std::uint32_t, std::uint32_t>> spans; // in m_places, by key
        m_places.resize(sorted.size());
        for (std::size_t i = 0; i < sorted.size(); ++i) {
            if (i == 0 || sorted[i].first != sorted[i - 1].first)
                spans.emplace_back(std::uint32_t(i), std::uint32_t(i));
            ++spans.back().second;
            m_places[i] = sorted[i].second;
            byKey[sorted[i].second] = std::uint32_t(spans.size() - 1);
        }
        std::vector<std::uint32_t> id(spans.size());
        m_groups.resize(spans.size());
        std::uint32_t next = 0;
        for (std::size_t i = 0; i < points.size(); ++i) {
            const std::uint32_t g = byKey[i];
            if (m_places[spans[g].first] != i) continue; // not the first place of its point
            id[g] = next;
            m_groups[next++] = {points[i], spans[g].first, spans[g].second};
        }
        m_keys.resize(spans.size());
        for (std::size_t g = 0; g < spans.size(); ++g)
            m_keys[g] = {sorted[spans[g].first].first, id[g]};
    }

    std::size_t Count() const { return m_groups.size(); }
    TPoint Point(std::size_t g) const { return m_groups[g].pt; }
    // The places of group g's point in the sequence, in order.
    std::span<const std::uint32_t> Places(std::size_t g) const {
        return {m_places.data() + m_groups[g].from, m_places.data() + m_groups[g].to};
    }
    // The group of p; npos when p never came.
    std::size_t Find(TPoint p) const {
        const std::uint64_t k = PointKey(p);
        const auto it =
            std::lower_bound(m_keys.begin(), m_keys.end(), k,
                             [](const auto& e, std::uint64_t v) { return e.first < v; });
        return it != m_keys.end() && it->first == k ? it->second : npos;
    }

private:
    struct SGroup {
        TPoint pt;
        std::uint32_t from, to;
    };
    std::vector<SGroup> m_groups;                                // in the order of first places
    std::vector<std::uint32_t> m_places;                         // the groups' places, by key
    std::vector<std::pair<std::uint64_t, std::uint32_t>> m_keys; // sorted: key, group
};
