// The analysis: its trace list, lock and stored-run records.

#include "document/Tran.h"

#include "document/Trace.h"
#include "document/Traces.h"

#include <algorithm>
#include <utility>

CTran::CTran(CDoc* ownerDoc, bool isTransient)
    : doc(ownerDoc), transient(isTransient), traces(std::make_unique<CTraces>(this)) {}

CTran::~CTran() {
    // The traces and their runs go before the records and the lock.
    traces.reset();
    storage.clear();
}

SStorage* CTran::GetStorageAt(int i) const {
    return i >= 0 && i < GetStorageSize() ? storage[std::size_t(i)].get() : nullptr;
}

SStorage* CTran::GetStorage(int id) const {
    for (const auto& s : storage)
        if (s && s->id == id) return s.get();
    return nullptr;
}

int CTran::GetNewStorageId() const {
    int largest = 0;
    for (const auto& s : storage)
        if (s) largest = std::max(largest, s->id);
    return largest + 1;
}

void CTran::AddStorage(std::unique_ptr<SStorage> s) {
    storage.push_back(std::move(s));
}

void CTran::InsertStorage(int i, std::unique_ptr<SStorage> s) {
    storage.insert(storage.begin() + i, std::move(s));
}

void CTran::ExchangeStorage(int i, int j) {
    std::swap(storage[std::size_t(i)], storage[std::size_t(j)]);
}

std::unique_ptr<SStorage> CTran::DeleteStorage(int i) {
    std::unique_ptr<SStorage> s = std::move(storage[std::size_t(i)]);
    storage.erase(storage.begin() + i);
    return s;
}
