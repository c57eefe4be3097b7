// The sparse factorisation through KLU: its fill-reducing ordering suits the
// matrices of circuits, whose rows couple each net to a few neighbours.

#include "solver/SparseLU.h"

#include <suitesparse/klu.h>

#include <cstring>
#include <limits>

struct CSparseLU::SKlu {
    klu_common common;
    klu_symbolic* symbolic = nullptr;
};

CSparseLU::CSparseLU() : klu_(std::make_unique<SKlu>()) {
    klu_defaults(&klu_->common);
}

CSparseLU::~CSparseLU() {
    Release();
}

void CSparseLU::FreeFactors() {
    factored_ = false;
    factored_values_.clear();
    if (!numeric_) return;
    auto* numeric = static_cast<klu_numeric*>(numeric_);
    klu_free_numeric(&numeric, &klu_->common);
    numeric_ = nullptr;
}

void CSparseLU::FreeAnalysis() {
    if (klu_->symbolic) klu_free_symbolic(&klu_->symbolic, &klu_->common);
    std::vector<int>().swap(analysed_starts_);
    std::vector<int>().swap(analysed_rows_);
}

void CSparseLU::Release() {
    FreeFactors();
    std::vector<double>().swap(factored_values_);
    FreeAnalysis();
}

std::size_t CSparseLU::Bytes() const {
    return klu_->common.memusage +
           sizeof(int) * (starts_.capacity() + rows_.capacity() + analysed_starts_.capacity() +
                          analysed_rows_.capacity()) +
           sizeof(double) * (values_.capacity() + factored_values_.capacity());
}

void CSparseLU::Clear(int n) {
    // The analysis and the factors' storage stay for the next matrix, which mostly has
    // the same pattern.
    factored_ = false;
    n_ = n;
    starts_.clear();
    rows_.clear();
    values_.clear();
    starts_.push_back(0);
}

namespace {

// A refactorisation whose pivot growth is this share of the fresh factors' or less (its
// reciprocal growth this share or less of theirs) is made afresh: the pivot order the
// last matrix chose has become a poor one for this matrix.
constexpr double kGrowthShare = 1e-2;

} // namespace

bool CSparseLU::Accept(double min_ratio) {
    // The ratio of the smallest to the largest pivot magnitude.
    klu_common& common = klu_->common;
    auto* numeric = static_cast<klu_numeric*>(numeric_);
    return klu_rcond(klu_->symbolic, numeric, &common) && common.rcond > min_ratio;
}

bool CSparseLU::Refactor(double min_ratio) {
    klu_common& common = klu_->common;
    auto* numeric = static_cast<klu_numeric*>(numeric_);
    if (!klu_refactor(starts_.data(), rows_.data(), values_.data(), klu_->symbolic, numeric,
                      &common) ||
        common.status != KLU_OK || !Accept(min_ratio))
        return false;
    if (!klu_rgrowth(starts_.data(), rows_.data(), values_.data(), klu_->symbolic, numeric,
                     &common) ||
        !(common.rgrowth > kGrowthShare * fresh_growth_))
        return false;
    refactors_++;
    return true;
}

// The same bits as the factored matrix (of the analysed pattern): a refactorisation would
// make the same factors again.
bool CSparseLU::SameAsFactored() const {
    return numeric_ && factored_values_.size() == values_.size() &&
           std::memcmp(factored_values_.data(), values_.data(),
                       values_.size() * sizeof(double)) == 0;
}

bool CSparseLU::Factor(double min_ratio) {
    factored_ = false;
    if (n_ < 1 || static_cast<int>(starts_.size()) != n_ + 1) {
        FreeFactors();
        return false;
    }
    klu_common& common = klu_->common;
    // The ordering depends on the pattern alone: the same pattern gets the same one.
    if (!klu_->symbolic || starts_ != analysed_starts_ || rows_ != analysed_rows_) {
        FreeFactors();
        FreeAnalysis();
        analyses_++;
        klu_->symbolic = klu_analyze(n_, starts_.data(), rows_.data(), &common);
        if (!klu_->symbolic) return false;
        analysed_starts_ = starts_;
        analysed_rows_ = rows_;
    }
    if (reuse_ && SameAsFactored() && factored_rcond_ > min_ratio) {
        kept_++;
        factored_ = true;
        return true;
    }
    if (reuse_ && numeric_ && Refactor(min_ratio)) {
        Held();
        return true;
    }
    FreeFactors();
    fresh_factors_++;
    klu_numeric* numeric =
        klu_factor(starts_.data(), rows_.data(), values_.data(), klu_->symbolic, &common);
    if (!numeric || common.status != KLU_OK) {
        if (numeric) klu_free_numeric(&numeric, &common);
        // A singular matrix leaves the analysis sound; an error (no memory) does not.
        if (common.status < KLU_OK) FreeAnalysis();
        return false;
    }
    numeric_ = numeric;
    if (!Accept(min_ratio)) {
        FreeFactors();
        return false;
    }
    // The growth a refactorisation is held to; without a measure none is refactored.
    fresh_growth_ = std::numeric_limits<double>::infinity();
    if (reuse_ &&
        klu_rgrowth(starts_.data(), rows_.data(), values_.data(), klu_->symbolic, numeric, &common))
        fresh_growth_ = common.rgrowth;
    Held();
    return true;
}

void CSparseLU::Held() {
    factored_ = true;
    factored_rcond_ = klu_->common.rcond;
    if (reuse_) factored_values_ = values_;
}

void CSparseLU::Solve(double* b) {
    if (!factored_) return;
    klu_solve(klu_->symbolic, static_cast<klu_numeric*>(numeric_), n_, 1, b, &klu_->common);
}

void CSparseLU::SolveTransposed(double* b) {
    if (!factored_) return;
    klu_tsolve(klu_->symbolic, static_cast<klu_numeric*>(numeric_), n_, 1, b, &klu_->common);
}
