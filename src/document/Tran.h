#pragma once
// An analysis of a document: the transient or the AC result set, with its
// trace list, its stored-run records and the lock that serialises every access
// to its traces and their points between the main thread and a run's worker.

#include "platform/Text.h"
#include "platform/Types.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

class CData;
class CDoc;
class CTrace;
class CTraces;
class CXMLNode;

// One stored-run record; its runs in the traces carry its id.
struct SStorage {
    int id = 0;        // 0 is the record of the current run
    AnsiString name;   // the current run's record is named "Run"
    bool shown = true; // a run whose record is not shown is neither drawn nor fitted
    bool in_use = false;
};

class CTran {
public:
    explicit CTran(CDoc* doc = nullptr, bool transient = true);
    ~CTran();
    CTran(const CTran&) = delete;
    CTran& operator=(const CTran&) = delete;

    CDoc* doc;
    bool transient;
    std::unique_ptr<CTraces> traces;
    std::vector<std::unique_ptr<SStorage>> storage;
    // Bytes held for the runs of this analysis: point chunks, the solver's
    // matrices and the delay histories. Atomic because they are counted
    // outside the analysis lock.
    std::atomic<std::uint64_t> memory_in_use{0};
    std::atomic<bool> truncated{false}; // a trace failed to store a transient point

    // Bytes that an owner takes into the memory statistic or gives back; giving back never
    // goes below zero, whatever another owner gave back before.
    void AddMemory(std::uint64_t bytes);
    void SubMemory(std::uint64_t bytes);

    // The analysis lock, recursive.
    void Lock() { lock_.lock(); }
    void Unlock() { lock_.unlock(); }
    // The lock when no other thread holds it; false at once otherwise.
    bool TryLock() { return lock_.try_lock(); }

    bool SerializeTran(CXMLNode* node, bool withData);
    // Completes a trace made by the settings window and adds it to the list.
    void AddTranTrace(std::unique_ptr<CTrace> trace, int kind, int cmpId, const AnsiString& name,
                      TColor color);
    // Gives the solver's present point to every trace, under the lock.
    bool AddTranPoint(bool replace);
    bool AddTranDCPoint(int index);
    // Gives the solver's AC point at f to every trace, under the lock; false when a trace
    // failed to store it (every trace is tried).
    bool AddFreqPoint(double f);

    int GetStorageSize() const { return int(storage.size()); }
    SStorage* GetStorageAt(int i) const;
    SStorage* GetStorage(int id) const;
    int GetNewStorageId() const;
    void AddStorage(std::unique_ptr<SStorage> s);
    void InsertStorage(int i, std::unique_ptr<SStorage> s);
    void ExchangeStorage(int i, int j);
    // Removes the entry at i; the record passes to the caller.
    std::unique_ptr<SStorage> DeleteStorage(int i);
    void DeleteEmptyStorage();
    bool ClearAllStorage(bool clear);

private:
    std::recursive_mutex lock_;
};

// Holds an analysis lock for a scope.
class CTranLock {
public:
    explicit CTranLock(CTran* tran) : tran_(tran) {
        if (tran_) tran_->Lock();
    }
    ~CTranLock() {
        if (tran_) tran_->Unlock();
    }
    CTranLock(const CTranLock&) = delete;
    CTranLock& operator=(const CTranLock&) = delete;

private:
    CTran* tran_;
};
