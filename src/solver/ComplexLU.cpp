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
    packed_ = EPacked::Unchecked;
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

// The factors as copied out by klu_z_extract.
struct CComplexLU::SOwnView {
    const SFactors& f;
    int Q(int k) const { return f.q[k]; }
    int P(int k) const { return f.p[k]; }
    double Rs(int k) const { return f.rs[k]; }
    int Blocks() const { return static_cast<int>(f.blocks.size()) - 1; }
    int Block(int block) const { return f.blocks[block]; }
    template <class T>
    void F(int k, T&& term) const {
        for (int e = f.fp[k]; e < f.fp[k + 1]; e++)
            term(f.fx[e], f.fz[e], f.fi[e]);
    }
    template <class T>
    void U(int, int, int k, T&& term) const {
        const int diag = f.up[k + 1] - 1;
        for (int e = f.up[k]; e < diag; e++)
            term(f.ux[e], f.uz[e], f.ui[e]);
    }
    void Diag(int k, double& dr, double& di) const {
        const int diag = f.up[k + 1] - 1;
        dr = f.ux[diag];
        di = f.uz[diag];
    }
    template <class T>
    void L(int, int, int k, T&& term) const {
        for (int e = f.lp[k] + 1; e < f.lp[k + 1]; e++)
            term(f.lx[e], f.lz[e], f.li[e]);
    }
};

// The factors where KLU keeps them: each block's columns of L and U (U without its diagonal)
// packed as the rows within the block, in whole complex units, then the values.
struct CComplexLU::SPackedView {
    const klu_numeric& num;
    const klu_symbolic& sym;
    static constexpr std::size_t kUnit = 2 * sizeof(double);
    int Q(int k) const { return sym.Q[k]; }
    int P(int k) const { return num.Pnum[k]; }
    double Rs(int k) const { return num.Rs ? num.Rs[k] : 1.0; }
    int Blocks() const { return sym.nblocks; }
    int Block(int block) const { return sym.R[block]; }
    template <class T>
    void F(int k, T&& term) const {
        const double* const x = static_cast<const double*>(num.Offx);
        for (int e = num.Offp[k]; e < num.Offp[k + 1]; e++)
            term(x[2 * e], x[2 * e + 1], num.Offi[e]);
    }
    template <class T>
    static void Column(const void* lu, int at, int len, int k1, T&& term) {
        if (len <= 0) return;
        const char* const base = static_cast<const char*>(lu) + std::size_t(at) * kUnit;
        const int* const rows = reinterpret_cast<const int*>(base);
        const std::size_t units = (std::size_t(len) * sizeof(int) + kUnit - 1) / kUnit;
        const double* const x = reinterpret_cast<const double*>(base + units * kUnit);
        for (int e = 0; e < len; e++)
            term(x[2 * e], x[2 * e + 1], rows[e] + k1);
    }
    template <class T>
    void U(int block, int k1, int k, T&& term) const {
        // A block of one holds its pivot alone, and no columns.
        if (sym.R[block + 1] - k1 > 1) Column(num.LUbx[block], num.Uip[k], num.Ulen[k], k1, term);
    }
    void Diag(int k, double& dr, double& di) const {
        const double* const d = static_cast<const double*>(num.Udiag);
        dr = d[2 * k];
        di = d[2 * k + 1];
    }
    template <class T>
    void L(int block, int k1, int k, T&& term) const {
        if (sym.R[block + 1] - k1 > 1) Column(num.LUbx[block], num.Lip[k], num.Llen[k], k1, term);
    }
};

bool CComplexLU::CheckPacked() {
    if (!Extract()) return false;
    const SOwnView own{own_};
    const SPackedView packed{*klu_->numeric, *klu_->symbolic};
    if (own.Blocks() != packed.Blocks()) return false;
    for (int block = 0; block <= own.Blocks(); block++)
        if (own.Block(block) != packed.Block(block)) return false;
    struct SEntry {
        double re, im;
        int i;
        bool operator==(const SEntry&) const = default;
    };
    std::vector<SEntry> a, b;
    const auto into = [](std::vector<SEntry>& v) {
        return [&v](double re, double im, int i) { v.push_back({re, im, i}); };
    };
    for (int block = 0; block < own.Blocks(); block++) {
        const int k1 = own.Block(block);
        for (int k = k1; k < own.Block(block + 1); k++) {
            a.clear();
            b.clear();
            own.F(k, into(a));
            own.U(block, k1, k, into(a));
            own.L(block, k1, k, into(a));
            packed.F(k, into(b));
            packed.U(block, k1, k, into(b));
            packed.L(block, k1, k, into(b));
            double ar, ai, br, bi;
            own.Diag(k, ar, ai);
            packed.Diag(k, br, bi);
            if (a != b || ar != br || ai != bi || own.P(k) != packed.P(k) ||
                own.Q(k) != packed.Q(k) || own.Rs(k) != packed.Rs(k))
                return false;
        }
    }
    return true;
}

// (L U + F)^T z = Q^T b block by block in pivot order, each block's U^T forward and its L^T
// backward, the entries of F taking the earlier blocks' finished values; then b := P^T R^-1 z.
// Each part of a value within zero of the largest part of the terms that made it is only what
// a cancellation left, and is 0.
template <class View>
void CComplexLU::SolveByRule(const View& f, double* b, double zero) {
    own_.work.resize(2 * std::size_t(n_));
    double* const x = own_.work.data();
    const int n = n_;
    for (int k = 0; k < n; k++) {
        x[2 * k] = b[2 * f.Q(k)];
        x[2 * k + 1] = b[2 * f.Q(k) + 1];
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
    const int blocks = f.Blocks();
    for (int block = 0; block < blocks; block++) {
        const int k1 = f.Block(block);
        const int k2 = f.Block(block + 1);
        for (int k = k1; k < k2; k++) {
            start(k);
            f.F(k, term);
            f.U(block, k1, k, term);
            re = settle(re, most_re);
            im = settle(im, most_im);
            // (re + i im) / (dr + i di), scaled by the larger part of the pivot.
            double dr, di;
            f.Diag(k, dr, di);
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
            f.L(block, k1, k, term);
            x[2 * k] = settle(re, most_re);
            x[2 * k + 1] = settle(im, most_im);
        }
    }
    for (int k = 0; k < n; k++) {
        b[2 * f.P(k)] = x[2 * k] / f.Rs(k);
        b[2 * f.P(k) + 1] = x[2 * k + 1] / f.Rs(k);
    }
}

void CComplexLU::SolveTransposed(double* b, double zero) {
    if (!factored_) return;
    if (zero > 0) {
        // The factors are read where KLU keeps them once a copy has shown that they read
        // there as KLU's own copy gives them.
        if (packed_ == EPacked::Unchecked) {
            packed_ = CheckPacked() ? EPacked::Read : EPacked::Copied;
            // The copy served its check.
            if (packed_ == EPacked::Read) own_ = SFactors{};
        }
        if (packed_ == EPacked::Read) {
            SolveByRule(SPackedView{*klu_->numeric, *klu_->symbolic}, b, zero);
            return;
        }
        if (own_.made || Extract()) {
            SolveByRule(SOwnView{own_}, b, zero);
            return;
        }
    }
    klu_z_tsolve(klu_->symbolic, klu_->numeric, n_, 1, b, 0, &klu_->common);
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
