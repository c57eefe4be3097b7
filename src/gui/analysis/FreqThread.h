#pragma once
// The AC run worker of a document: it sweeps the frequency from From to To in N points on a
// thread of its own, storing every point in the AC traces and having the AC window refreshed
// at a paced rate. Everything that touches a window or the document's structure (the AC
// source's model, the schematic check, drawing, status, errors, the hand-over at the end) runs
// on the main thread through synchronous calls.

#include "platform/Thread.h"

#include <cstdint>
#include <functional>

class CCalc;
class CDoc;
class CGuiDoc;
class CGuiTran;
class CTran;

class CFreqThread : public kx9::CThread {
public:
    // Created suspended; the document resumes it.
    explicit CFreqThread(CGuiDoc* doc);
    ~CFreqThread() override = default;

protected:
    void Execute() override;

private:
    // The sweep up to its last point, points that cannot be solved left out; false on a
    // failure, with the solver's error text and the first failing frequency (-1 before any).
    bool Sweep(double& failedAt);
    // A synchronous call that a stopped worker no longer makes, tested again when it runs.
    void Sync(const std::function<void()>& fn);
    void SyncDrawFreq();
    void SyncEndFreq();
    void SyncShowErr();
    // The worker's last call: the thread frees itself once it returns, and the document
    // forgets it, finishing a stop it was told.
    void SyncEnded();
    // Main thread: the AC source switched to its AC model, or given its own back.
    void SwitchSource();
    void RestoreSource();

    CGuiDoc* m_guiDoc;
    CDoc* m_doc;
    CCalc* m_calc;
    CGuiTran* m_guiTran;
    CTran* m_tran;
    int m_sourceId = 0; // the switched source, 0 for none
    std::int32_t m_savedModel = 0;
    std::function<void()> m_pointHook; // the document's, for the tests
};
