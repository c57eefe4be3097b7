#pragma once
// A plain value that the main thread writes and worker threads read while they run: an atomic
// with relaxed order (no other data is published through it), yet copyable and used like the
// value itself, so that the records holding such values stay plain structs.

#include <atomic>

namespace kx9 {

template <class T>
class CSharedValue {
public:
    CSharedValue() = default;
    CSharedValue(T value) : value_(value) {}
    CSharedValue(const CSharedValue& other) : value_(other.load()) {}
    CSharedValue& operator=(const CSharedValue& other) {
        store(other.load());
        return *this;
    }
    CSharedValue& operator=(T value) {
        store(value);
        return *this;
    }
    operator T() const { return load(); }

    T load() const { return value_.load(std::memory_order_relaxed); }
    void store(T value) { value_.store(value, std::memory_order_relaxed); }

private:
    static_assert(std::atomic<T>::is_always_lock_free);
    std::atomic<T> value_{};
};

} // namespace kx9
