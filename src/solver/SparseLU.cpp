// The sparse factorisation through KLU: its fill-reducing ordering suits the
// matrices of circuits, whose rows couple each net to a few neighbours. KLU searches
// the pivots; factors of one block are then stored in plain arrays (LUFactors.h), which
// refactor and solve in KLU's operations at a fraction of its time.

#include "solver/SparseLU.h"

#include "solver/Calc.h"
#include "solver/LeastUsed.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <suitesparse/amd.h>
#include <suitesparse/klu.h>

#if defined(__GNUC__) && defined(__x86_64__)
#include <immintrin.h>
#endif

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

void CSparseLU::FreeSlot(SFactors& slot) {
    slot.own = false;
    if (!slot.numeric) return;
    auto* numeric = static_cast<klu_numeric*>(slot.numeric);
    klu_free_numeric(&numeric, &klu_->common);
    slot.numeric = nullptr;
}

void CSparseLU::FreeFactors() {
    factored_ = false;
    current_ = -1;
    for (SFactors& slot : slots_)
        FreeSlot(slot);
    slots_.clear();
    ClearCaches();
}

void CSparseLU::ClearCaches() {
    std::vector<SDead>().swap(dead_);
    std::vector<SCachedOrder>().swap(order_cache_);
    order_cache_bytes_ = 0;
    std::vector<SWhole>().swap(whole_cache_);
    std::vector<std::uint64_t>().swap(whole_hashes_);
    std::vector<std::uint64_t>().swap(whole_ids_);
    whole_cache_bytes_ = 0;
    std::vector<SFailed>().swap(failed_cache_);
    failed_cache_bytes_ = 0;
    std::vector<SCachedNumeric>().swap(numeric_cache_);
    std::vector<std::uint64_t>().swap(numeric_hashes_);
    std::vector<long long>().swap(numeric_pivots_);
    std::vector<std::uint64_t>().swap(numeric_ids_);
    numeric_order_.Clear();
    numeric_by_id_.Clear();
    numeric_by_hash_.Clear();
    numeric_bytes_ = 0;
}

void CSparseLU::FreeAnalysis() {
    analysis_++;
    placed_ = false;
    if (klu_->symbolic) klu_free_symbolic(&klu_->symbolic, &klu_->common);
    std::vector<int>().swap(analysed_starts_);
    std::vector<int>().swap(analysed_rows_);
    std::vector<char>().swap(weak_);
    switching_ = false;
    outgrown_ = 0;
    expected_entries_ = 0;
    std::vector<double>().swap(scale_);
    std::vector<double>().swap(sx_);
    std::vector<SShrunk>().swap(shrunk_);
    scaled_ = false;
    ForgetPlaces();
}

void CSparseLU::ForgetPlaces() {
    std::vector<int>().swap(placed_starts_);
    std::vector<int>().swap(placed_rows_);
    std::vector<int>().swap(placed_at_);
}

void CSparseLU::Release() {
    FreeFactors();
    extracted_ = SExtracted{};
    std::vector<SFactors>().swap(slots_);
    std::vector<double>().swap(full_values_);
    FreeAnalysis();
}

std::size_t CSparseLU::Bytes() const {
    std::size_t slot_values = 0;
    std::size_t own = 0;
    for (const SFactors& slot : slots_) {
        slot_values += slot.values.capacity();
        own += slot.factors.Bytes();
    }
    return klu_->common.memusage + own + sizeof(SFactors) * slots_.capacity() + numeric_bytes_ +
           whole_cache_bytes_ + sizeof(SWhole) * whole_cache_.capacity() + failed_cache_bytes_ +
           sizeof(SFailed) * failed_cache_.capacity() +
           sizeof(SCachedNumeric) * numeric_cache_.capacity() + order_cache_bytes_ +
           sizeof(SCachedOrder) * order_cache_.capacity() + sizeof(SDead) * dead_.capacity() +
           extracted_.Bytes() + numeric_order_.Bytes() +
           sizeof(std::uint64_t) * (whole_hashes_.capacity() + whole_ids_.capacity()) +
           (2 * sizeof(std::uint64_t) + sizeof(long long)) * numeric_hashes_.capacity() +
           sizeof(int) * (starts_.capacity() + rows_.capacity() + analysed_starts_.capacity() +
                          analysed_rows_.capacity() + placed_starts_.capacity() +
                          placed_rows_.capacity() + placed_at_.capacity()) +
           sizeof(double) * (values_.capacity() + full_values_.capacity() + slot_values +
                             scale_.capacity() + sx_.capacity()) +
           sizeof(SShrunk) * shrunk_.capacity();
}

void CSparseLU::Clear(int n) {
    // The analysis and the factors' storage stay for the next matrix, which mostly has
    // the same pattern.
    factored_ = false;
    placed_ = false;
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

// A switching circuit has this many factor slots: its searches and step
// halvings come back to a matrix factored two or three factorisations before.
constexpr std::size_t kSwitchingSlots = 3;

} // namespace

bool CSparseLU::Accept(SFactors& slot, double min_ratio) {
    // The ratio of the smallest to the largest pivot magnitude.
    if (slot.own) {
        slot.rcond = slot.factors.Rcond();
    } else {
        klu_common& common = klu_->common;
        auto* numeric = static_cast<klu_numeric*>(slot.numeric);
        if (!klu_rcond(klu_->symbolic, numeric, &common)) return false;
        slot.rcond = common.rcond;
    }
    return slot.rcond > min_ratio;
}

// The fresh factors of one block (scaled by the rows' largest magnitudes) go over into plain
// arrays, whose refactorisations and solves skip KLU's packed storage and checks of the input
// and measure the pivots on the way; KLU's copy is freed.
bool CSparseLU::TakeFactors(SFactors& slot) {
    klu_common& common = klu_->common;
    const klu_symbolic* symbolic = klu_->symbolic;
    auto* numeric = static_cast<klu_numeric*>(slot.numeric);
    if (symbolic->nblocks != 1 || common.scale != 2 || numeric->nzoff != 0) return false;
    const int n = n_;
    // Arrays reused from one factorisation to the next: of hundreds of kilobytes, each made anew
    // would be pages the system clears again.
    SExtracted& e = extracted_;
    e.lp.resize(n + 1);
    e.li.resize(numeric->lnz);
    e.up.resize(n + 1);
    e.ui.resize(numeric->unz);
    e.p.resize(n);
    e.q.resize(n);
    e.lx.resize(numeric->lnz);
    e.ux.resize(numeric->unz);
    e.rs.resize(n);
    auto& [lp, li, up, ui, p, q, lx, ux, rs] = e;
    if (!klu_extract(numeric, klu_->symbolic, lp.data(), li.data(), lx.data(), up.data(), ui.data(),
                     ux.data(), nullptr, nullptr, nullptr, p.data(), q.data(), rs.data(), nullptr,
                     &common) ||
        !slot.factors.Take(n, analysed_starts_.data(), analysed_rows_.data(), fx_, lp.data(),
                           li.data(), lx.data(), up.data(), ui.data(), ux.data(), p.data(),
                           q.data(), rs.data(), reuse_ && switching_ ? symbolic->P : nullptr,
                           common.tol))
        return false;
    klu_free_numeric(&numeric, &common);
    slot.numeric = nullptr;
    slot.own = true;
    return true;
}

bool CSparseLU::Refactor(SFactors& slot, double min_ratio, std::uint64_t nonzeros) {
    if (slot.own) {
        if (nonzeros != 0 && KnownDead(slot, nonzeros)) {
            dead_skipped_++;
            return false;
        }
        if (!slot.factors.Refactor(fx_)) {
            if (nonzeros != 0 && slot.factors.FailsForZerosOf(fx_)) NoteDead(slot, nonzeros);
            return false;
        }
        if (!Accept(slot, min_ratio) ||
            !(slot.factors.Rgrowth() > kGrowthShare * slot.fresh_growth))
            return false;
        refactors_++;
        return true;
    }
    klu_common& common = klu_->common;
    auto* numeric = static_cast<klu_numeric*>(slot.numeric);
    int* const ap = analysed_starts_.data();
    int* const ai = analysed_rows_.data();
    double* const ax = const_cast<double*>(fx_);
    if (!klu_refactor(ap, ai, ax, klu_->symbolic, numeric, &common) || common.status != KLU_OK ||
        !Accept(slot, min_ratio))
        return false;
    if (!klu_rgrowth(ap, ai, ax, klu_->symbolic, numeric, &common) ||
        !(common.rgrowth > kGrowthShare * slot.fresh_growth))
        return false;
    refactors_++;
    return true;
}

namespace {

// The places of the pivot orders known to fail a set of non-zeros, each holding the last one
// noted there.
constexpr std::size_t kDeadPlaces = 4096;

} // namespace

std::size_t CSparseLU::DeadPlace(const CLUFactors::SPivots* pivots, std::uint64_t nonzeros) const {
    const std::uint64_t key =
        (nonzeros ^ reinterpret_cast<std::uintptr_t>(pivots)) * 0x9e3779b97f4a7c15ull;
    return static_cast<std::size_t>(key >> 40) % kDeadPlaces;
}

bool CSparseLU::KnownDead(const SFactors& slot, std::uint64_t nonzeros) const {
    const auto pivots = slot.factors.Pivots();
    if (dead_.empty() || !pivots) return false;
    const SDead& dead = dead_[DeadPlace(pivots.get(), nonzeros)];
    return dead.nonzeros == nonzeros && dead.pivots.lock() == pivots;
}

void CSparseLU::NoteDead(const SFactors& slot, std::uint64_t nonzeros) {
    const auto pivots = slot.factors.Pivots();
    if (!pivots) return;
    dead_.resize(kDeadPlaces);
    SDead& dead = dead_[DeadPlace(pivots.get(), nonzeros)];
    dead.pivots = pivots;
    dead.nonzeros = nonzeros;
}

// The same bits as the matrix the slot's factors were made from (of the analysed pattern):
// a refactorisation would make the same factors again.
bool CSparseLU::SameAsFactored(const SFactors& slot) const {
    return slot.Made() && slot.values.size() == analysed_rows_.size() &&
           std::memcmp(slot.values.data(), ax_, analysed_rows_.size() * sizeof(double)) == 0;
}

namespace {

// The numeric cache's bound in bytes. Where it would hold fewer than kNumericFewest matrices
// of the size cached, their returns are too rare to pay for the memory each refactorisation
// then writes afresh out of cache: it holds kNumericSmallBytes, which stays warm.
constexpr std::size_t kNumericCacheBytes = std::size_t(16) << 20;
constexpr std::size_t kNumericFewest = 64;
constexpr std::size_t kNumericSmallBytes = std::size_t(1) << 20;

// A hash of the values' bits, in independent lanes that vectorise; equal hashes are
// confirmed by comparing the values.
std::uint64_t HashValues(const double* values, std::size_t count) {
    constexpr int kLanes = 4;
    std::uint64_t lane[kLanes] = {0, 0, 0, 0};
    std::uint64_t salt = 0;
    std::size_t i = 0;
    for (; i + kLanes <= count; i += kLanes)
        for (int k = 0; k < kLanes; k++) {
            std::uint64_t w;
            std::memcpy(&w, values + i + k, sizeof w);
            salt += 0x9e3779b97f4a7c15ull;
            lane[k] += (w ^ (w >> 29)) ^ salt;
        }
    std::uint64_t h = count;
    for (; i < count; i++) {
        std::uint64_t w;
        std::memcpy(&w, values + i, sizeof w);
        h = (h ^ w) * 0xff51afd7ed558ccdull;
    }
    for (const std::uint64_t l : lane)
        h = (h ^ l ^ (h >> 32)) * 0xc4ceb9fe1a85ec53ull;
    return h ^ (h >> 33);
}

// Bit k set where values[k] is not zero, of count <= 64 values.
std::uint64_t NonZeroBits(const double* values, std::size_t count) {
    std::uint64_t bits = 0;
    for (std::size_t k = 0; k < count; k++)
        bits |= std::uint64_t(values[k] != 0) << k;
    return bits;
}

#if defined(__GNUC__) && defined(__x86_64__)
// The same four at a time: one by one, each bit waits for the one before.
__attribute__((target("avx2"))) std::uint64_t NonZeroBits4(const double* values,
                                                           std::size_t count) {
    std::uint64_t bits = 0;
    std::size_t k = 0;
    for (; k + 4 <= count; k += 4) {
        const __m256d v = _mm256_loadu_pd(values + k);
        const int m = _mm256_movemask_pd(_mm256_cmp_pd(v, _mm256_setzero_pd(), _CMP_NEQ_UQ));
        bits |= std::uint64_t(static_cast<unsigned>(m)) << k;
    }
    // A shift by the whole width is undefined: 64 values leave no rest.
    return k < count ? bits | NonZeroBits(values + k, count - k) << k : bits;
}
#endif

// A hash of which values are not zero: the matrices of one combination of switching states.
std::uint64_t HashNonZeros(const double* values, std::size_t count) {
#if defined(__GNUC__) && defined(__x86_64__)
    const bool wide = CCalc::WidestVector() >= 4;
#else
    const bool wide = false;
#endif
    std::uint64_t h = count * 0x9e3779b97f4a7c15ull;
    for (std::size_t i = 0; i < count; i += 64) {
        const std::size_t end = std::min(count, i + 64);
#if defined(__GNUC__) && defined(__x86_64__)
        const std::uint64_t bits =
            wide ? NonZeroBits4(values + i, end - i) : NonZeroBits(values + i, end - i);
#else
        const std::uint64_t bits = NonZeroBits(values + i, end - i);
#endif
        h = (h ^ bits ^ (h >> 31)) * 0xff51afd7ed558ccdull;
    }
    return h ^ (h >> 33);
}

} // namespace

// A numeric cache hit: the cached plain factors of the slot's pivot order for a matrix equal
// to the one to factor, traded for the slot's: a refactorisation would make them again, and they
// meet the same limits.
bool CSparseLU::NumericFromCache(SFactors& slot, std::uint64_t hash, double min_ratio) {
    const std::size_t nz = analysed_rows_.size();
    const int at = numeric_by_hash_.Find(hash);
    if (at >= 0) {
        const std::size_t k = static_cast<std::size_t>(at);
        SCachedNumeric& cached = numeric_cache_[k];
        if (numeric_hashes_[k] != hash || numeric_pivots_[k] != slot.pivots ||
            cached.values.size() != nz ||
            std::memcmp(cached.values.data(), ax_, nz * sizeof(double)) != 0)
            return false;
        return TradeCachedNumeric(slot, k, min_ratio);
    }
    return false;
}

bool CSparseLU::TradeCachedNumeric(SFactors& slot, std::size_t k, double min_ratio) {
    SCachedNumeric& cached = numeric_cache_[k];
    if (!cached.numeric || !(cached.numeric->rcond > min_ratio) ||
        !(cached.numeric->rgrowth > kGrowthShare * slot.fresh_growth))
        return false;
    numeric_bytes_ -= cached.Bytes();
    UnindexNumeric(k);
    slot.factors.Trade(cached.numeric);
    slot.values.swap(cached.values);
    std::swap(slot.hash, numeric_hashes_[k]);
    std::swap(slot.id, cached.id);
    numeric_ids_[k] = cached.id;
    IndexNumeric(k);
    cached.used = ++use_clock_;
    numeric_order_.Use(k);
    numeric_bytes_ += cached.Bytes();
    slot.rcond = slot.factors.Rcond();
    return true;
}

CSparseLU::EById CSparseLU::FactorById(std::uint64_t id, double min_ratio, bool as_placed) {
    if (id == 0 || !reuse_ || !klu_->symbolic) return EById::kMissed;
    if (!as_placed && FactorsOfId(id, min_ratio)) return EById::kServed;
    return FactorAsPlaced(id, min_ratio);
}

bool CSparseLU::FactorsOfId(std::uint64_t id, double min_ratio) {
    for (std::size_t k = 0; k < slots_.size(); k++) {
        if (slots_[k].id != id || !slots_[k].Made()) continue;
        if (!(slots_[k].rcond > min_ratio)) return false;
        equal_hits_++;
        Serve(static_cast<int>(k), false);
        return true;
    }
    // Traded into the slot FactorPlaced would refactor, as it does.
    if (slots_.empty() || (switching_ && slots_.size() < kSwitchingSlots)) return false;
    const int target = static_cast<int>(LeastUsed(slots_));
    SFactors& slot = slots_[target];
    if (!slot.own) return false;
    const int at = numeric_by_id_.Find(id);
    if (at < 0) return false;
    const std::size_t k = static_cast<std::size_t>(at);
    if (numeric_pivots_[k] != slot.pivots || !TradeCachedNumeric(slot, k, min_ratio)) return false;
    equal_hits_++;
    restored_++;
    Serve(target, false);
    return true;
}

// The values of the matrix of that number, kept with its factors in a slot or the numeric
// cache or with the whole factors last restored for it, are factored as FactorPlaced would
// factor them placed, from their hash, kept with them too.
CSparseLU::EById CSparseLU::FactorAsPlaced(std::uint64_t id, double min_ratio) {
    const std::size_t nz = analysed_rows_.size();
    if (!placed_ || ax_ != full_values_.data() || full_values_.size() != nz + 1)
        return EById::kMissed;
    const std::vector<double>* values = nullptr;
    std::uint64_t hash = 0;
    for (const SFactors& slot : slots_)
        if (slot.id == id) {
            values = &slot.values;
            hash = slot.hash;
            break;
        }
    const int at = values ? -1 : numeric_by_id_.Find(id);
    if (at >= 0 && numeric_ids_[static_cast<std::size_t>(at)] == id) {
        values = &numeric_cache_[static_cast<std::size_t>(at)].values;
        hash = numeric_hashes_[static_cast<std::size_t>(at)];
    }
    for (std::size_t k = 0; !values && k < whole_ids_.size(); k++)
        if (whole_ids_[k] == id) {
            values = &whole_cache_[k].values;
            hash = whole_cache_[k].hash;
        }
    if (!values || values->size() != nz) return EById::kMissed;
    // Copied first: the factorisation may trade or evict where they are kept.
    by_id_values_.assign(values->begin(), values->end());
    factored_ = false;
    if (!analysed_now_) outgrown_ = 0;
    analysed_now_ = false;
    ax_ = by_id_values_.data();
    const bool made = FactorValues(hash, min_ratio);
    ax_ = full_values_.data();
    return made ? EById::kPlaced : EById::kFailed;
}

void CSparseLU::UnindexNumeric(std::size_t k) {
    numeric_by_id_.Erase(numeric_ids_[k], static_cast<int>(k));
    numeric_by_hash_.Erase(numeric_hashes_[k], static_cast<int>(k));
}

void CSparseLU::IndexNumeric(std::size_t k) {
    if (numeric_ids_[k] != 0) numeric_by_id_.Set(numeric_ids_[k], static_cast<int>(k));
    numeric_by_hash_.Set(numeric_hashes_[k], static_cast<int>(k));
}

// The slot's factors go into the numeric cache before it is refactored, in a new place while
// the bound allows, else evicting the least recently used.
void CSparseLU::CacheNumeric(SFactors& slot, bool before_refactor) {
    const std::size_t bytes = sizeof(double) * slot.values.capacity() + slot.factors.NumericBytes();
    std::size_t k = numeric_cache_.size();
    const std::size_t bound =
        bytes * kNumericFewest > kNumericCacheBytes ? kNumericSmallBytes : kNumericCacheBytes;
    if (numeric_bytes_ + bytes > bound) {
        if (numeric_cache_.empty()) return;
        k = static_cast<std::size_t>(numeric_order_.Oldest());
        numeric_bytes_ -= numeric_cache_[k].Bytes();
        UnindexNumeric(k);
    } else {
        numeric_cache_.emplace_back();
        numeric_hashes_.push_back(0);
        numeric_pivots_.push_back(-1);
        numeric_ids_.push_back(0);
    }
    SCachedNumeric& cached = numeric_cache_[k];
    if (before_refactor)
        slot.factors.TradeBeforeRefactor(cached.numeric);
    else
        slot.factors.Trade(cached.numeric);
    slot.values.swap(cached.values);
    cached.id = slot.id;
    numeric_ids_[k] = cached.id;
    slot.id = 0;
    numeric_hashes_[k] = slot.hash;
    numeric_pivots_[k] = slot.pivots;
    IndexNumeric(k);
    cached.used = ++use_clock_;
    numeric_order_.Use(k);
    numeric_bytes_ += cached.Bytes();
}

namespace {

// The whole-factor cache's bound in bytes.
constexpr std::size_t kWholeCacheBytes = std::size_t(16) << 20;

} // namespace

CSparseLU::SWhole* CSparseLU::WholeFromCache(SFactors& slot, std::uint64_t hash, double min_ratio) {
    const std::size_t nz = analysed_rows_.size();
    for (std::size_t k = 0; k < whole_hashes_.size(); k++) {
        if (whole_hashes_[k] != hash) continue;
        SWhole& whole = whole_cache_[k];
        if (whole.values.size() != nz ||
            std::memcmp(whole.values.data(), ax_, nz * sizeof(double)) != 0)
            continue;
        // The same limits as the fresh factors would meet.
        if (!(whole.factors.Rcond() > min_ratio)) return nullptr;
        FreeSlot(slot);
        slot.factors = whole.factors;
        slot.own = true;
        slot.rcond = slot.factors.Rcond();
        slot.fresh_growth = slot.factors.Rgrowth();
        slot.pivots = whole.pivots;
        whole.used = ++use_clock_;
        return &whole;
    }
    return nullptr;
}

// Fresh plain factors go into the whole-factor cache, in a new place while the bound allows,
// else evicting the least recently used.
void CSparseLU::CacheWhole(const SFactors& slot) {
    const auto pivots = slot.factors.Pivots();
    std::size_t bytes =
        sizeof(double) * analysed_rows_.size() + slot.factors.NumericBytes() + sizeof(SWhole);
    if (pivots && std::none_of(order_cache_.begin(), order_cache_.end(),
                               [&](const SCachedOrder& s) { return s.pivots == pivots; }))
        bytes += CLUFactors::Bytes(*pivots);
    if (bytes > kWholeCacheBytes / 4) return;
    // The last one to make room takes the new factors into its arrays, of the same sizes
    // mostly: no pages to be cleared again.
    std::size_t k = whole_cache_.size();
    while (!whole_cache_.empty() && whole_cache_bytes_ + bytes > kWholeCacheBytes) {
        k = LeastUsed(whole_cache_);
        whole_cache_bytes_ -= whole_cache_[k].Bytes();
        if (whole_cache_bytes_ + bytes <= kWholeCacheBytes) break;
        whole_cache_[k] = std::move(whole_cache_.back());
        whole_cache_.pop_back();
        whole_hashes_[k] = whole_hashes_.back();
        whole_hashes_.pop_back();
        whole_ids_[k] = whole_ids_.back();
        whole_ids_.pop_back();
        k = whole_cache_.size();
    }
    if (k == whole_cache_.size()) {
        whole_cache_.emplace_back();
        whole_hashes_.push_back(0);
        whole_ids_.push_back(0);
    }
    SWhole& whole = whole_cache_[k];
    whole_hashes_[k] = slot.hash;
    whole_ids_[k] = slot.id;
    whole.factors = slot.factors;
    whole.values.assign(ax_, ax_ + analysed_rows_.size());
    whole.hash = slot.hash;
    whole.pivots = slot.pivots;
    whole.used = ++use_clock_;
    whole.bytes = bytes;
    whole_cache_bytes_ += bytes;
}

namespace {

// The pivot order cache's bound in bytes.
constexpr std::size_t kOrderCacheBytes = std::size_t(16) << 20;

} // namespace

// The factors the pivot search would make of the matrix, refactored in the pivot order the
// search made last for a matrix of the same non-zeros, where it would choose those pivots again.
bool CSparseLU::OrderFromCache(SFactors& slot, std::uint64_t nonzeros) {
    for (SCachedOrder& searched : order_cache_) {
        if (searched.nonzeros != nonzeros) continue;
        searched.used = ++use_clock_;
        if (!slot.factors.RefactorAsSearch(searched.pivots, fx_, klu_->symbolic->P,
                                           klu_->common.tol))
            return false;
        slot.own = true;
        return true;
    }
    return false;
}

void CSparseLU::CacheOrder(std::uint64_t nonzeros, const SFactors& slot) {
    auto pivots = slot.factors.Pivots();
    if (!pivots || !pivots->searched) return;
    const std::size_t bytes = CLUFactors::Bytes(*pivots);
    for (SCachedOrder& searched : order_cache_)
        if (searched.nonzeros == nonzeros) {
            order_cache_bytes_ -= searched.bytes;
            searched.pivots = std::move(pivots);
            searched.bytes = bytes;
            searched.used = ++use_clock_;
            order_cache_bytes_ += bytes;
            return;
        }
    if (bytes > kOrderCacheBytes / 4) return;
    MakeRoom(order_cache_, order_cache_bytes_, bytes, kOrderCacheBytes);
    order_cache_.push_back({nonzeros, std::move(pivots), bytes, ++use_clock_});
    order_cache_bytes_ += bytes;
}

namespace {

// The failure cache's bound in bytes.
constexpr std::size_t kFailedCacheBytes = std::size_t(4) << 20;

} // namespace

bool CSparseLU::FailsInCache(std::uint64_t hash, double min_ratio) {
    const std::size_t nz = analysed_rows_.size();
    for (SFailed& failed : failed_cache_) {
        if (failed.hash != hash || failed.values.size() != nz ||
            std::memcmp(failed.values.data(), ax_, nz * sizeof(double)) != 0)
            continue;
        // A ratio that was too small may pass a smaller limit.
        if (failed.rcond > min_ratio) return false;
        failed.used = ++use_clock_;
        return true;
    }
    return false;
}

void CSparseLU::CacheFailed(std::uint64_t hash, double rcond) {
    const std::size_t bytes = sizeof(double) * analysed_rows_.size();
    if (bytes > kFailedCacheBytes / 4) return;
    MakeRoom(failed_cache_, failed_cache_bytes_, bytes, kFailedCacheBytes);
    SFailed& failed = failed_cache_.emplace_back();
    failed.values.assign(ax_, ax_ + analysed_rows_.size());
    failed.hash = hash;
    failed.rcond = rcond;
    failed.used = ++use_clock_;
    failed_cache_bytes_ += failed.Bytes();
}

// Fresh plain factors share the number of a slot's of the same pivot order, else take
// a new one.
void CSparseLU::NamePivots(SFactors& slot) {
    slot.pivots = -1;
    if (!slot.own) return;
    for (const SFactors& other : slots_)
        if (&other != &slot && other.own && other.factors.SamePivots(slot.factors)) {
            slot.pivots = other.pivots;
            return;
        }
    slot.pivots = ++pivot_orders_;
}

namespace {

// A pattern that has at most this share of its entries outside the analysed one is merged into
// it: a few switching devices' entries come and go, while another circuit differs widely.
constexpr int kNearShare = 4;

// The analyses of a grown switching pattern made in a row, one at each factorisation, before
// the switching devices' entries in either state are taken in: a few devices that close for
// the first time keep the order made for what was seen, a chain closing one by one does not.
constexpr int kOutgrownBeforeExpected = 3;

} // namespace

CSparseLU::EFit CSparseLU::Place() {
    ax_ = values_.data();
    if (!klu_->symbolic || analysed_starts_.size() != starts_.size()) return EFit::kOther;
    if (starts_ == analysed_starts_ && rows_ == analysed_rows_) return EFit::kWithin;
    full_values_.assign(analysed_rows_.size(), 0.0);
    // The pattern placed last time (the devices' states mostly stay from one factorisation
    // to the next): its entries' places are known.
    if (rows_ == placed_rows_ && starts_ == placed_starts_) {
        for (std::size_t p = 0; p < rows_.size(); p++)
            full_values_[placed_at_[p]] = values_[p];
        ax_ = full_values_.data();
        return EFit::kWithin;
    }
    // Both in row order in each column: the entries are matched by one walk, which marks
    // the weak columns too.
    weak_.resize(n_, 0);
    placed_starts_.clear();
    placed_rows_.clear();
    placed_at_.resize(rows_.size());
    std::size_t outside = 0;
    for (int c = 0; c < n_; c++) {
        int q = analysed_starts_[c];
        const int q_end = analysed_starts_[c + 1];
        int last = -1;
        bool diagonal = false;
        for (int p = starts_[c]; p < starts_[c + 1]; p++) {
            const int row = rows_[p];
            if (row <= last) return EFit::kOther;
            last = row;
            if (row == c && values_[p] != 0) diagonal = true;
            while (q < q_end && analysed_rows_[q] < row)
                q++;
            if (q < q_end && analysed_rows_[q] == row) {
                placed_at_[p] = q;
                full_values_[q++] = values_[p];
            } else {
                outside++;
            }
        }
        if (!diagonal) weak_[c] = 1;
    }
    if (outside == 0) {
        placed_starts_ = starts_;
        placed_rows_ = rows_;
        ax_ = full_values_.data();
        return EFit::kWithin;
    }
    // Every analysed entry is still there: the pattern has only grown.
    if (rows_.size() - outside == analysed_rows_.size()) return EFit::kGrown;
    return outside * kNearShare <= rows_.size() &&
                   analysed_rows_.size() <= 2 * rows_.size() + expected_entries_
               ? EFit::kNear
               : EFit::kOther;
}

// Columns whose diagonal is missing (or zero) in the matrix handed in join weak_.
void CSparseLU::MarkWeak() {
    weak_.resize(n_, 0);
    for (int c = 0; c < n_; c++) {
        bool diagonal = false;
        for (int p = starts_[c]; p < starts_[c + 1]; p++)
            if (rows_[p] == c && values_[p] != 0) diagonal = true;
        if (!diagonal) weak_[c] = 1;
    }
}

// The fill-reducing order of the analysed pattern, with every weak column moved to just after
// the first of its sound neighbours to be eliminated: a device whose equation has no
// diagonal in one state (a conducting diode's current) then pivots on what the elimination
// of its node left there, in whichever state, and the pivot order serves the states to come.
// Weak columns with no sound neighbour (a source's current and its node) come last, where
// the pivot search pairs them.
bool CSparseLU::AnalyseSwitching() {
    const int n = n_;
    const int* ap = analysed_starts_.data();
    const int* ai = analysed_rows_.data();
    std::vector<int> perm(n);
    double info[AMD_INFO];
    const int status = amd_order(n, ap, ai, perm.data(), nullptr, info);
    if (status != AMD_OK && status != AMD_OK_BUT_JUMBLED) return false;
    // The neighbours of each column in the pattern and its transpose.
    std::vector<int> degree(n + 1, 0);
    for (int c = 0; c < n; c++)
        for (int p = ap[c]; p < ap[c + 1]; p++)
            if (ai[p] != c) {
                degree[c + 1]++;
                degree[ai[p] + 1]++;
            }
    for (int c = 0; c < n; c++)
        degree[c + 1] += degree[c];
    std::vector<int> next(degree.begin(), degree.end() - 1);
    std::vector<int> adjacent(degree[n]);
    for (int c = 0; c < n; c++)
        for (int p = ap[c]; p < ap[c + 1]; p++)
            if (ai[p] != c) {
                adjacent[next[c]++] = ai[p];
                adjacent[next[ai[p]]++] = c;
            }
    // A column is sound when its pivot is on its diagonal in every state: it has a diagonal
    // of its own, or is weak and follows a sound neighbour. A weak column that has a diagonal
    // in some state (an open device's) needs the neighbour only in the states that couple
    // them; one without any (a node joined only by device currents) follows a column that is
    // not weak, whose coupling stays, where it has one or has a neighbour without a diagonal
    // too (a source's current), with which the pivot search pairs it at the end.
    std::vector<char> placed(n, 0);
    std::vector<char> waiting(n, 0);
    std::vector<char> sound(n, 0);
    std::vector<char> has_diagonal(n, 0);
    for (int c = 0; c < n; c++)
        has_diagonal[c] = std::binary_search(ai + ap[c], ai + ap[c + 1], c);
    std::vector<int> order;
    order.reserve(n);
    std::vector<int> stack;
    std::vector<char> waits_for_strong(n, 0);
    for (int c = 0; c < n; c++)
        for (int q = degree[c]; q < degree[c + 1]; q++)
            waits_for_strong[c] |= !weak_[adjacent[q]] || !has_diagonal[adjacent[q]];
    const auto follows = [&](int c, int m) {
        return has_diagonal[c] || !weak_[m] || !waits_for_strong[c];
    };
    const auto place = [&](int c) {
        order.push_back(c);
        placed[c] = 1;
        waiting[c] = 0;
        sound[c] = 1;
        stack.push_back(c);
        while (!stack.empty()) {
            const int m = stack.back();
            stack.pop_back();
            for (int q = degree[m]; q < degree[m + 1]; q++) {
                const int w = adjacent[q];
                if (!waiting[w] || !follows(w, m)) continue;
                order.push_back(w);
                placed[w] = 1;
                waiting[w] = 0;
                sound[w] = 1;
                stack.push_back(w);
            }
        }
    };
    for (const int c : perm) {
        if (placed[c]) continue;
        bool after = !weak_[c];
        for (int q = degree[c]; q < degree[c + 1] && !after; q++)
            after = sound[adjacent[q]] && follows(c, adjacent[q]);
        if (after)
            place(c);
        else
            waiting[c] = 1;
    }
    // The rest pivot where the search finds them.
    for (const int c : perm)
        if (waiting[c]) {
            order.push_back(c);
            waiting[c] = 0;
        }
    klu_common& common = klu_->common;
    // One block in that order: the block form would reorder it.
    const int btf = common.btf;
    common.btf = 0;
    klu_->symbolic = klu_analyze_given(n, analysed_starts_.data(), analysed_rows_.data(),
                                       order.data(), order.data(), &common);
    common.btf = btf;
    return klu_->symbolic != nullptr;
}

// The analysed pattern := its union with the one handed in, column by column.
void CSparseLU::MergePattern() {
    std::vector<int> starts{0};
    std::vector<int> rows;
    starts.reserve(starts_.size());
    rows.reserve(analysed_rows_.size() + rows_.size());
    for (int c = 0; c < n_; c++) {
        int p = starts_[c];
        int q = analysed_starts_[c];
        const int p_end = starts_[c + 1];
        const int q_end = analysed_starts_[c + 1];
        while (p < p_end || q < q_end) {
            const int a = p < p_end ? rows_[p] : n_;
            const int b = q < q_end ? analysed_rows_[q] : n_;
            rows.push_back(std::min(a, b));
            if (a <= b) p++;
            if (b <= a) q++;
        }
        starts.push_back(static_cast<int>(rows.size()));
    }
    analysed_starts_ = std::move(starts);
    analysed_rows_ = std::move(rows);
}

// The analysed pattern := its union with the entries of the switching devices in either state,
// whose current columns are weak from now on.
void CSparseLU::MergeExpected() {
    std::vector<std::pair<int, int>> extra;
    weak_.resize(n_, 0);
    for (std::size_t p = 0; p + 2 < expected_.size(); p += 3) {
        const int k = expected_[p];
        if (k < 0 || k >= n_) continue;
        bool coupled = false;
        const int a = expected_[p + 1];
        const int b = expected_[p + 2];
        for (const int node : {a, b}) {
            if (node < 0 || node >= n_ || node == k) continue;
            extra.push_back({node, k});
            extra.push_back({k, node});
            coupled = true;
        }
        if (coupled) {
            weak_[k] = 1;
            extra.push_back({k, k});
        }
    }
    if (extra.empty()) return;
    std::sort(extra.begin(), extra.end());
    std::vector<int> starts{0};
    std::vector<int> rows;
    starts.reserve(analysed_starts_.size());
    rows.reserve(analysed_rows_.size() + extra.size());
    std::size_t e = 0;
    for (int c = 0; c < n_; c++) {
        int q = analysed_starts_[c];
        const int q_end = analysed_starts_[c + 1];
        while (q < q_end || (e < extra.size() && extra[e].first == c)) {
            const int a = q < q_end ? analysed_rows_[q] : n_;
            const int b = e < extra.size() && extra[e].first == c ? extra[e].second : n_;
            rows.push_back(std::min(a, b));
            if (a <= b) q++;
            if (b <= a)
                while (e < extra.size() && extra[e].first == c && extra[e].second == b)
                    e++;
        }
        starts.push_back(static_cast<int>(rows.size()));
    }
    expected_entries_ += rows.size() - analysed_rows_.size();
    analysed_starts_ = std::move(starts);
    analysed_rows_ = std::move(rows);
}

bool CSparseLU::Factor(double min_ratio) {
    factored_ = false;
    if (n_ < 1 || static_cast<int>(starts_.size()) != n_ + 1) {
        FreeFactors();
        return false;
    }
    klu_common& common = klu_->common;
    // The ordering depends on the pattern alone: a pattern within the analysed one (its other
    // entries zero) keeps it, and so does the elimination.
    const EFit fit = Place();
    if (fit != EFit::kWithin) {
        FreeFactors();
        if (klu_->symbolic) klu_free_symbolic(&klu_->symbolic, &common);
        analyses_++;
        analysis_++;
        scale_.clear();
        shrunk_.clear();
        scaled_ = false;
        // A pattern that has only grown (the static solve's gains the capacitors' entries)
        // is analysed as it stands, unless entries have come and gone before.
        if (fit == EFit::kNear || (fit == EFit::kGrown && switching_)) {
            MergePattern();
            // Once devices switching have outgrown the analysis a few times in a row, every
            // switching device's entries in either state are taken in: a chain of devices
            // closing one by one would otherwise make an ordering for each.
            if (++outgrown_ > kOutgrownBeforeExpected) MergeExpected();
            switching_ = AnalyseSwitching();
        } else {
            if (fit == EFit::kOther) {
                std::vector<char>().swap(weak_);
                outgrown_ = 0;
                expected_entries_ = 0;
            }
            switching_ = false;
            MarkWeak();
            analysed_starts_ = starts_;
            analysed_rows_ = rows_;
            klu_->symbolic =
                klu_analyze(n_, analysed_starts_.data(), analysed_rows_.data(), &common);
        }
        if (!klu_->symbolic) {
            FreeAnalysis();
            return false;
        }
        ForgetPlaces();
        Place();
        analysed_now_ = true;
    }
    placed_ = true;
    return FactorPlaced(min_ratio);
}

int CSparseLU::PlaceOf(int column, int row) const {
    if (!klu_->symbolic || column < 0 || column >= n_) return -1;
    const auto begin = analysed_rows_.begin() + analysed_starts_[column];
    const auto end = analysed_rows_.begin() + analysed_starts_[column + 1];
    const auto at = std::lower_bound(begin, end, row);
    return at != end && *at == row ? static_cast<int>(at - analysed_rows_.begin()) : -1;
}

double* CSparseLU::PlacedValues() {
    if (!placed_ || !klu_->symbolic) return nullptr;
    const std::size_t nz = analysed_rows_.size();
    if (ax_ != full_values_.data()) full_values_.assign(ax_, ax_ + nz);
    full_values_.resize(nz + 1, 0.0);
    ax_ = full_values_.data();
    weak_.resize(n_, 0);
    return full_values_.data();
}

bool CSparseLU::FactorPlaced(double min_ratio) {
    factored_ = false;
    // Only analyses in a row count: devices that first switch now and then keep theirs.
    if (!analysed_now_) outgrown_ = 0;
    analysed_now_ = false;
    if (!placed_ || !klu_->symbolic) return false;
    if (!reuse_) FreeFactors();
    return FactorValues(reuse_ ? HashValues(ax_, analysed_rows_.size()) : 0, min_ratio);
}

bool CSparseLU::FactorValues(std::uint64_t hash, double min_ratio) {
    klu_common& common = klu_->common;
    int* const ap = analysed_starts_.data();
    int* const ai = analysed_rows_.data();
    const bool remember = reuse_ && switching_;
    if (remember && FailsInCache(hash, min_ratio)) {
        failed_again_++;
        return false;
    }
    for (std::size_t k = 0; k < slots_.size(); k++) {
        if (slots_[k].hash != hash || !SameAsFactored(slots_[k]) || !(slots_[k].rcond > min_ratio))
            continue;
        equal_hits_++;
        Serve(static_cast<int>(k), false);
        return true;
    }
    // A new slot while a switching circuit has fewer than kSwitchingSlots, else the one used
    // longest ago, refactored in place with its pivot order.
    int target = 0;
    if (slots_.empty() || (switching_ && slots_.size() < kSwitchingSlots)) {
        target = static_cast<int>(slots_.size());
        slots_.emplace_back();
    } else {
        target = static_cast<int>(LeastUsed(slots_));
    }
    SFactors& slot = slots_[target];
    if (switching_ && scale_.empty()) SetScale();
    bool to_cache = false;
    if (slot.own && reuse_) {
        if (NumericFromCache(slot, hash, min_ratio)) {
            equal_hits_++;
            restored_++;
            Serve(target, false);
            return true;
        }
        to_cache = true;
    } else if (!slot.Made() && reuse_ && switching_) {
        // A new slot starts from the pivot order of the factors used last.
        const SFactors* last = nullptr;
        for (const SFactors& other : slots_)
            if (other.own && &other != &slot && (!last || other.used > last->used)) last = &other;
        if (last) {
            slot.factors = last->factors;
            slot.own = true;
            slot.fresh_growth = last->fresh_growth;
            slot.pivots = last->pivots;
        }
    }
    // Only a factorisation reads the scaled values: a pivot order known to fail their non-zeros
    // and whole factors taken back need none.
    fx_ = nullptr;
    const std::uint64_t nonzeros = remember ? ScaledNonZeros() : 0;
    // Factors that will be refactored go into the numeric cache, noted as the source of the
    // columns the refactorisation need not redo. A pivot order known to fail these non-zeros is not
    // refactored.
    const bool dead = nonzeros != 0 && KnownDead(slot, nonzeros);
    if (to_cache) CacheNumeric(slot, slot.Made() && !dead);
    if (slot.Made() && !(slot.own && dead) && !fx_) ScaleValues();
    const bool refactored = slot.Made() && Refactor(slot, min_ratio, nonzeros);
    slot.factors.ForgetSource();
    if (refactored) {
        Serve(target, true);
        slot.hash = hash;
        return true;
    }
    if (SWhole* whole = reuse_ && switching_ ? WholeFromCache(slot, hash, min_ratio) : nullptr) {
        whole_restored_++;
        Serve(target, true);
        slot.hash = hash;
        whole_ids_[static_cast<std::size_t>(whole - whole_cache_.data())] = slot.id;
        return true;
    }
    FreeSlot(slot);
    current_ = -1;
    if (!fx_) ScaleValues();
    double* const ax = const_cast<double*>(fx_);
    // A switching circuit comes back to combinations of states whose pivots the search chose
    // before: refactored in that order, checked to be the search's choices, the matrix gets
    // the search's factors without the search.
    const bool searched = remember && OrderFromCache(slot, nonzeros);
    if (searched) {
        searched_factors_++;
    } else {
        fresh_factors_++;
        klu_numeric* numeric = klu_factor(ap, ai, ax, klu_->symbolic, &common);
        if (!numeric || common.status != KLU_OK) {
            if (numeric) klu_free_numeric(&numeric, &common);
            slots_.erase(slots_.begin() + target);
            // A singular matrix leaves the analysis sound; an error (no memory) does not.
            if (common.status < KLU_OK)
                FreeAnalysis();
            else if (remember)
                CacheFailed(hash, 0);
            return false;
        }
        slot.numeric = numeric;
        TakeFactors(slot);
    }
    if (!Accept(slot, min_ratio)) {
        if (remember) CacheFailed(hash, slot.rcond);
        FreeSlot(slot);
        slots_.erase(slots_.begin() + target);
        return false;
    }
    // The growth a refactorisation must keep to; without a measure none is refactored.
    slot.fresh_growth = std::numeric_limits<double>::infinity();
    if (slot.own)
        slot.fresh_growth = slot.factors.Rgrowth();
    else if (reuse_ && klu_rgrowth(ap, ai, ax, klu_->symbolic,
                                   static_cast<klu_numeric*>(slot.numeric), &common))
        slot.fresh_growth = common.rgrowth;
    NamePivots(slot);
    Serve(target, true);
    slot.hash = hash;
    if (remember && slot.own) {
        if (!searched) CacheOrder(nonzeros, slot);
        CacheWhole(slot);
    }
    return true;
}

void CSparseLU::Serve(int slot, bool made) {
    factored_ = true;
    current_ = slot;
    SFactors& served = slots_[slot];
    served.used = ++use_clock_;
    if (!made) return;
    served.id = ++ids_;
    if (reuse_)
        served.values.assign(ax_, ax_ + analysed_rows_.size());
    else
        served.values.clear();
}

// (A S)^-1 = S^-1 A^-1: A^-1 b = S (A S)^-1 b and A^-T b = (A S)^-T S b.
void CSparseLU::Unscale(double* b) const {
    const double* s = scale_.data();
    for (int i = 0; i < n_; i++)
        b[i] *= s[i];
}

void CSparseLU::Solve(double* b) {
    if (!factored_) return;
    SFactors& slot = slots_[current_];
    if (slot.own)
        slot.factors.Solve(b);
    else
        klu_solve(klu_->symbolic, static_cast<klu_numeric*>(slot.numeric), n_, 1, b, &klu_->common);
    if (scaled_) Unscale(b);
}

void CSparseLU::SolveTransposed(double* b, double zero) {
    if (!factored_) return;
    SFactors& slot = slots_[current_];
    if (scaled_) Unscale(b);
    if (slot.own)
        slot.factors.SolveTransposed(b, zero);
    else
        klu_tsolve(klu_->symbolic, static_cast<klu_numeric*>(slot.numeric), n_, 1, b,
                   &klu_->common);
}

// The conductance of each column's node as its elimination meets it: its diagonal and what
// eliminating a neighbour with a diagonal of its own (an inductor's current) leaves there.
// A weak column (a device's equation that has no diagonal in some state) takes the power of
// two at or below its nodes' largest, and a column with a diagonal above 1 beside a weak one
// the power of two at or below its diagonal's reciprocal: a node of small conductance and
// the device current beside it then pivot alike, on their diagonals, in either state of the
// device, where the rows' scaling would leave the node's pivot at the square of the other's.
// Only the columns count: the rows' scaling undoes any scaling of the rows.
void CSparseLU::SetScale() {
    scale_.assign(n_, 1.0);
    shrunk_.clear();
    scaled_ = false;
    if (static_cast<int>(weak_.size()) != n_) return;
    std::vector<double> diagonal(n_, 0.0);
    for (int c = 0; c < n_; c++) {
        const int d = PlaceOf(c, c);
        if (d >= 0) diagonal[c] = std::fabs(ax_[d]);
    }
    // g[r] over the entries A[r][m] A[m][r] / A[m][m] of the columns m of row r: by columns,
    // entry (r, m) of column m meets (m, r), found in column r.
    std::vector<double> g(diagonal);
    for (int m = 0; m < n_; m++) {
        if (weak_[m] || !(diagonal[m] > 0)) continue;
        for (int p = analysed_starts_[m]; p < analysed_starts_[m + 1]; p++) {
            const int r = analysed_rows_[p];
            if (r == m || ax_[p] == 0) continue;
            const int q = PlaceOf(r, m);
            if (q >= 0) g[r] += std::fabs(ax_[p] * ax_[q]) / diagonal[m];
        }
    }
    const auto power = [](double v) { return std::ldexp(1.0, std::ilogb(v)); };
    for (int c = 0; c < n_; c++) {
        double most = 0;
        bool beside_weak = false;
        for (int p = analysed_starts_[c]; p < analysed_starts_[c + 1]; p++) {
            const int r = analysed_rows_[p];
            if (r == c) continue;
            most = std::max(most, g[r]);
            beside_weak |= weak_[r] != 0;
        }
        double v = 1;
        // A node whose equation holds only device currents has no diagonal at all.
        if (weak_[c] && most > 0 && std::isfinite(most) && (most < 1 || PlaceOf(c, c) < 0))
            v = power(most);
        else if (!weak_[c] && beside_weak && diagonal[c] > 1 && std::isfinite(diagonal[c]))
            v = power(1 / diagonal[c]);
        scale_[c] = v;
        scaled_ |= v != 1;
    }
    for (int c = 0; c < n_; c++)
        if (scale_[c] < 1)
            shrunk_.push_back(
                {.column = c, .least = std::numeric_limits<double>::denorm_min() / scale_[c]});
}

// The hash of the non-zeros of A S: those of A itself, unless a factor below 1 takes a value of
// its column under the smallest subnormal, when they are A S's own.
std::uint64_t CSparseLU::ScaledNonZeros() {
    const std::size_t nz = analysed_rows_.size();
    if (scaled_) {
        for (const auto& [c, least] : shrunk_)
            for (int p = analysed_starts_[c]; p < analysed_starts_[c + 1]; p++)
                if (ax_[p] != 0 && std::fabs(ax_[p]) < least) {
                    ScaleValues();
                    return HashNonZeros(fx_, nz);
                }
    }
    return HashNonZeros(ax_, nz);
}

// fx_ := the values of A S, or ax_ when S is the identity.
void CSparseLU::ScaleValues() {
    fx_ = ax_;
    if (!scaled_) return;
    // Copied and scaled in one pass.
    const std::size_t nz = analysed_rows_.size();
    sx_.resize(nz);
    double* const to = sx_.data();
    const double* s = scale_.data();
    for (int c = 0; c < n_; c++) {
        const int begin = analysed_starts_[c];
        const int end = analysed_starts_[c + 1];
        if (s[c] == 1) {
            std::copy(ax_ + begin, ax_ + end, to + begin);
            continue;
        }
        for (int p = begin; p < end; p++)
            to[p] = ax_[p] * s[c];
    }
    std::copy(ax_ + analysed_starts_[n_], ax_ + nz, to + analysed_starts_[n_]);
    fx_ = to;
}
