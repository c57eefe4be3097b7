// The complex sparse factors of the AC point (see ComplexLU.h).

#include "solver/ComplexLU.h"

#include <suitesparse/klu.h>

struct CComplexLU::SKlu {
    klu_common common;
    klu_symbolic* symbolic = nullptr;
    klu_numeric* numeric = nullptr;
};

CComplexLU::CComplexLU() : klu_(std::make_unique<SKlu>()) {
    klu_defaults(&klu_->common);
}

CComplexLU::~CComplexLU() {
    Release();
}

void CComplexLU::FreeNumeric() {
    factored_ = false;
    if (klu_->numeric) klu_z_free_numeric(&klu_->numeric, &klu_->common);
    klu_->numeric = nullptr;
}

void CComplexLU::Release() {
    FreeNumeric();
    if (klu_->symbolic) klu_free_symbolic(&klu_->symbolic, &klu_->common);
    klu_->symbolic = nullptr;
    analysed_starts_.clear();
    analysed_rows_.clear();
    analysed_starts_.shrink_to_fit();
    analysed_rows_.shrink_to_fit();
}

void CComplexLU::Clear(int n) {
    n_ = n;
    starts_.assign(1, 0);
    rows_.clear();
    values_.clear();
}

bool CComplexLU::Analyse() {
    Release();
    klu_->symbolic = klu_analyze(n_, starts_.data(), rows_.data(), &klu_->common);
    if (!klu_->symbolic) return false;
    ++analyses_;
    analysed_starts_ = starts_;
    analysed_rows_ = rows_;
    return true;
}

bool CComplexLU::Good(double min_ratio) {
    // rcond is the smallest pivot magnitude over the largest.
    if (!klu_z_rcond(klu_->symbolic, klu_->numeric, &klu_->common)) return false;
    return klu_->common.rcond >= min_ratio;
}

bool CComplexLU::Factor(double min_ratio) {
    if (n_ < 1 || static_cast<int>(starts_.size()) != n_ + 1) return false;
    const bool same = klu_->symbolic && analysed_starts_ == starts_ && analysed_rows_ == rows_;
    if (!same && !Analyse()) return false;
    if (klu_->numeric) {
        if (klu_z_refactor(starts_.data(), rows_.data(), values_.data(), klu_->symbolic,
                           klu_->numeric, &klu_->common) &&
            Good(min_ratio)) {
            ++refactors_;
            factored_ = true;
            return true;
        }
        FreeNumeric();
    }
    klu_->numeric =
        klu_z_factor(starts_.data(), rows_.data(), values_.data(), klu_->symbolic, &klu_->common);
    if (!klu_->numeric) return false;
    if (!Good(min_ratio)) {
        FreeNumeric();
        return false;
    }
    factored_ = true;
    return true;
}

void CComplexLU::SolveTransposed(double* b) {
    if (!factored_) return;
    klu_z_tsolve(klu_->symbolic, klu_->numeric, n_, 1, b, 0, &klu_->common);
}

std::size_t CComplexLU::Bytes() const {
    const auto held = [](const auto& v) { return v.capacity() * sizeof(v[0]); };
    return held(starts_) + held(rows_) + held(values_) + held(analysed_starts_) +
           held(analysed_rows_) + static_cast<std::size_t>(klu_->common.memusage);
}
