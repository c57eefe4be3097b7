#pragma once
// The cache of the AC sweep's stamp form. Where every component stamps its AC entries as a
// fixed value plus omega times a slope (StampsACForm), the stamps at omega 1 and 2 give both
// over the complex factors' entries; once the first point's own stamps agree, each later
// point writes its values from them without stamping (a hit), four at a time where the
// processor has AVX2.
//
// Holds: the fixed values and slopes of the complex factors' entries, the layout they were
//   gathered in, and whether the factors hold that layout now.
// Key: the operating point (Linearize) and the layout; a point stamped in another layout (0 Hz
//   leaves the reactive entries out) gathers the factors afresh and misses.
// Bound: one form.
// Emptied: Reset at a new operating point (Linearize), matrices remade; refused (Refuse) for a
//   sweep with a component that does not stamp in that form or whose first point disagrees.

#include "solver/ComplexLayoutCache.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class CFreqFormCache {
public:
    // A new operating point: the form is tried again at the next point.
    void Reset() { state_ = EState::Untried; }
    bool Untried() const { return state_ == EState::Untried; }
    // No form for this operating point.
    void Refuse() { state_ = EState::None; }
    // Made, checked and in the factors' layout: a point takes its values from the form.
    bool Usable() const { return state_ == EState::Made && in_layout_; }

    // The values of `size` entries at omega 1, then at omega 2 in `layout`: the form is made,
    // to be checked at the first point.
    void SetAtOne(const double* values, std::size_t size);
    void MakeFromTwo(const double* values, const CComplexLayoutCache& layout);
    // Whether the first point's check is due with `size` entries, the form refused otherwise
    // (also where the point's entries were gathered afresh, not regathered).
    bool CheckDue(bool regathered, std::size_t size);
    // The first point's own values at omega: each within rounding of its magnitude makes the
    // form usable.
    void Check(const double* values, double omega);
    // The factors' columns were gathered afresh in `layout`: whether it is the form's.
    void NoteLayout(const CComplexLayoutCache& layout) { in_layout_ = layout.SameLayout(layout_); }

    const double* Fixed() const { return fixed_.data(); }
    const double* Slope() const { return slope_.data(); }
    std::int64_t Bytes() const;

private:
    enum class EState { Untried, Checking, Made, None };
    EState state_ = EState::Untried;
    std::vector<double> fixed_;
    std::vector<double> slope_;
    CComplexLayoutCache layout_;
    bool in_layout_ = false;
};
