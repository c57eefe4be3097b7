// The cache of stamping passes: its entries' sizes, the swaps of the rows and the store.

#include "solver/StampCache.h"

int CStampCache::SEntry::Modes() const {
    return integration + 4 * int(diode_leak) + 8 * int(float_fix);
}

std::size_t CStampCache::SEntry::Bytes() const {
    return std::size_t(b.Bytes() + c.Bytes() + HeldBytes(states) + HeldBytes(u) + HeldBytes(y) +
                       HeldBytes(excluded) + HeldBytes(signal_row) + HeldBytes(drivers) +
                       HeldBytes(links) + HeldBytes(link_order) + HeldBytes(link_steps) +
                       HeldBytes(linked) + HeldBytes(level_starts) + step_places.Bytes());
}

CStampCache::SEntry CStampCache::TakeStored(std::size_t k) {
    SEntry taken = std::move(stored_[k]);
    stored_bytes_ -= taken.Bytes();
    // The last entry takes its place: entries are found by their states, in no order.
    if (k + 1 < stored_.size()) stored_[k] = std::move(stored_.back());
    stored_.pop_back();
    return taken;
}

void CStampCache::MakeCurrent(SEntry& entry) {
    std::swap(current_, entry);
    current_.used = ++clock_;
    b_unchanged_ = c_unchanged_ = false;
}

void CStampCache::SwapIn(CSparseRows& b, CSparseRows& c) {
    // Most hits only read the rows: a swap now, a copy only at a write.
    if (!b_unchanged_) {
        std::swap(b, current_.b);
        b_swapped_ = true;
    }
    if (!c_unchanged_) {
        std::swap(c, current_.c);
        c_swapped_ = true;
    }
    b_unchanged_ = c_unchanged_ = true;
}

void CStampCache::Detach(CSparseRows& rows, bool b) {
    bool& swapped = b ? b_swapped_ : c_swapped_;
    if (swapped) {
        (b ? current_.b : current_.c) = rows;
        swapped = false;
    }
    (b ? b_unchanged_ : c_unchanged_) = false;
}

void CStampCache::DetachSwapped(CSparseRows& b, CSparseRows& c) {
    if (b_swapped_) Detach(b, true);
    if (c_swapped_) Detach(c, false);
}

void CStampCache::SwapBack(CSparseRows& b, CSparseRows& c) {
    if (b_swapped_) {
        std::swap(b, current_.b);
        b_unchanged_ = b_swapped_ = false;
    }
    if (c_swapped_) {
        std::swap(c, current_.c);
        c_unchanged_ = c_swapped_ = false;
    }
}

void CStampCache::Clear() {
    // Rows swapped in stay the working ones.
    b_swapped_ = c_swapped_ = false;
    current_.valid = false;
    std::vector<SEntry>().swap(stored_);
    stored_bytes_ = 0;
}

void CStampCache::Release() {
    Clear();
    current_ = SEntry();
    ForgetRows();
}
