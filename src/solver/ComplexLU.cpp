// The complex sparse factors of the AC point (see ComplexLU.h).

#include "solver/ComplexLU.h"

#include <algorithm>
#include <cmath>
#include <suitesparse/klu.h>
#include <utility>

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
    own_.made = false;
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
    own_ = SFactors{};
}

void CComplexLU::Clear(int n) {
    n_ = n;
    refilled_ = false;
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
    own_.made = false;
    // After a refill the pattern is the one of the last Factor, which kept or made the analysis.
    const bool refilled = std::exchange(refilled_, false);
    if (n_ < 1 || static_cast<int>(starts_.size()) != n_ + 1) return false;
    const bool same =
        klu_->symbolic && (refilled || (analysed_starts_ == starts_ && analysed_rows_ == rows_));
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

bool CComplexLU::Extract() {
    klu_numeric* const numeric = klu_->numeric;
    klu_symbolic* const symbolic = klu_->symbolic;
    const std::size_t n = std::size_t(n_);
    SFactors& f = own_;
    f.lp.resize(n + 1);
    f.up.resize(n + 1);
    f.fp.resize(n + 1);
    f.li.resize(std::size_t(numeric->lnz));
    f.lx.resize(std::size_t(numeric->lnz));
    f.lz.resize(std::size_t(numeric->lnz));
    f.ui.resize(std::size_t(numeric->unz));
    f.ux.resize(std::size_t(numeric->unz));
    f.uz.resize(std::size_t(numeric->unz));
    // Never empty, so that KLU takes each part as asked for.
    const std::size_t off = std::max(std::size_t(numeric->nzoff), std::size_t(1));
    f.fi.resize(off);
    f.fx.resize(off);
    f.fz.resize(off);
    f.p.resize(n);
    f.q.resize(n);
    f.rs.resize(n);
    f.blocks.resize(std::size_t(symbolic->nblocks) + 1);
    f.work.resize(2 * n);
    f.made = klu_z_extract(numeric, symbolic, f.lp.data(), f.li.data(), f.lx.data(), f.lz.data(),
                           f.up.data(), f.ui.data(), f.ux.data(), f.uz.data(), f.fp.data(),
                           f.fi.data(), f.fx.data(), f.fz.data(), f.p.data(), f.q.data(),
                           f.rs.data(), f.blocks.data(), &klu_->common);
    return f.made;
}

void CComplexLU::SolveTransposed(double* b, double zero) {
    if (!factored_) return;
    if (zero > 0 && (own_.made || Extract())) {
        SolveTransposedByRule(b, zero);
        return;
    }
    klu_z_tsolve(klu_->symbolic, klu_->numeric, n_, 1, b, 0, &klu_->common);
}

// (L U + F)^T z = Q^T b block by block in pivot order, each block's U^T forward and its L^T
// backward, the entries of F taking the earlier blocks' finished values; then b := P^T R^-1 z.
// Each part of a value within zero of the largest part of the terms that made it is only what
// a cancellation left, and is 0.
void CComplexLU::SolveTransposedByRule(double* b, double zero) {
    const SFactors& f = own_;
    double* const x = own_.work.data();
    const int n = n_;
    for (int k = 0; k < n; k++) {
        x[2 * k] = b[2 * f.q[k]];
        x[2 * k + 1] = b[2 * f.q[k] + 1];
    }
    double re = 0, im = 0, most_re = 0, most_im = 0;
    const auto start = [&](int k) {
        re = x[2 * k];
        im = x[2 * k + 1];
        most_re = std::fabs(re);
        most_im = std::fabs(im);
    };
    // v -= c z for the entry c = cr + i ci and the unknown z at place i.
    const auto term = [&](double cr, double ci, int i) {
        const double zr = x[2 * i];
        const double zi = x[2 * i + 1];
        const double tr = cr * zr - ci * zi;
        const double ti = cr * zi + ci * zr;
        re -= tr;
        im -= ti;
        most_re = std::max(most_re, std::fabs(tr));
        most_im = std::max(most_im, std::fabs(ti));
    };
    const auto settle = [zero](double v, double most) {
        return v != 0 && std::fabs(v) <= most * zero && std::isfinite(v) ? 0.0 : v;
    };
    const int blocks = static_cast<int>(f.blocks.size()) - 1;
    for (int block = 0; block < blocks; block++) {
        const int k1 = f.blocks[block];
        const int k2 = f.blocks[block + 1];
        for (int k = k1; k < k2; k++) {
            start(k);
            for (int e = f.fp[k]; e < f.fp[k + 1]; e++)
                term(f.fx[e], f.fz[e], f.fi[e]);
            const int diag = f.up[k + 1] - 1;
            for (int e = f.up[k]; e < diag; e++)
                term(f.ux[e], f.uz[e], f.ui[e]);
            re = settle(re, most_re);
            im = settle(im, most_im);
            // (re + i im) / (dr + i di), scaled by the larger part of the pivot.
            const double dr = f.ux[diag];
            const double di = f.uz[diag];
            if (std::fabs(dr) >= std::fabs(di)) {
                const double r = di / dr;
                const double d = dr + di * r;
                x[2 * k] = (re + im * r) / d;
                x[2 * k + 1] = (im - re * r) / d;
            } else {
                const double r = dr / di;
                const double d = dr * r + di;
                x[2 * k] = (re * r + im) / d;
                x[2 * k + 1] = (im * r - re) / d;
            }
        }
        for (int k = k2 - 1; k >= k1; k--) {
            start(k);
            for (int e = f.lp[k] + 1; e < f.lp[k + 1]; e++)
                term(f.lx[e], f.lz[e], f.li[e]);
            x[2 * k] = settle(re, most_re);
            x[2 * k + 1] = settle(im, most_im);
        }
    }
    for (int k = 0; k < n; k++) {
        b[2 * f.p[k]] = x[2 * k] / f.rs[k];
        b[2 * f.p[k] + 1] = x[2 * k + 1] / f.rs[k];
    }
}

std::size_t CComplexLU::Bytes() const {
    const auto held = [](const auto& v) { return v.capacity() * sizeof(v[0]); };
    return held(starts_) + held(rows_) + held(values_) + held(analysed_starts_) +
           held(analysed_rows_) + own_.Bytes() + static_cast<std::size_t>(klu_->common.memusage);
}

std::size_t CComplexLU::SFactors::Bytes() const {
    std::size_t bytes = 0;
    for (const auto* v : {&lp, &li, &up, &ui, &fp, &fi, &p, &q, &blocks})
        bytes += v->capacity() * sizeof(int);
    for (const auto* v : {&lx, &lz, &ux, &uz, &fx, &fz, &rs, &work})
        bytes += v->capacity() * sizeof(double);
    return bytes;
}
