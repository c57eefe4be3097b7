// The cache of the AC sweep's stamp form: made from two stamps, checked at the first point.

#include "solver/FreqFormCache.h"

#include "solver/LeastUsed.h"

#include <algorithm>
#include <cmath>

// fixed_ holds the raw values at omega 1 until MakeFromTwo splits them.
void CFreqFormCache::SetAtOne(const double* values, std::size_t size) {
    fixed_.assign(values, values + size);
}

void CFreqFormCache::MakeFromTwo(const double* values, const CComplexLayoutCache& layout) {
    const std::size_t size = fixed_.size();
    slope_.resize(size);
    for (std::size_t e = 0; e < size; e++) {
        // An entry of 5 at omega 1 and 7 at omega 2 gives slope 2 and fixed value 3.
        slope_[e] = values[e] - fixed_[e];
        fixed_[e] -= slope_[e];
    }
    layout_ = layout;
    in_layout_ = true;
    state_ = EState::Checking;
}

bool CFreqFormCache::CheckDue(bool regathered, std::size_t size) {
    if (state_ != EState::Checking) return false;
    // Refused in advance: only a Check that runs to its end lifts this to Made, so the form is
    // checked at most once.
    state_ = EState::None;
    return regathered && fixed_.size() == size;
}

void CFreqFormCache::Check(const double* values, double omega) {
    const std::size_t size = fixed_.size();
    for (std::size_t e = 0; e < size; e++) {
        const double v = values[e];
        const double w = fixed_[e] + omega * slope_[e];
        // Written as a negated <= so that a NaN also refuses the form; two zeros agree.
        if (!(std::fabs(v - w) <= 1e-12 * std::max(std::fabs(v), std::fabs(w)))) return;
    }
    state_ = EState::Made;
}

std::int64_t CFreqFormCache::Bytes() const {
    return HeldBytes(fixed_) + HeldBytes(slope_) + layout_.Bytes();
}
