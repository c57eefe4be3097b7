#pragma once
// The transient run of one document on a worker thread. The worker steps the solver screen by
// screen, draws the new points into the transient window itself (under the analysis and
// canvas locks) and hands every other effect on the windows to the main thread through
// synchronous calls; it pauses, waits for Continue and ends on the document's request.

#include "platform/Thread.h"

#include <atomic>

class CCalc;
class CDoc;
class CGuiDoc;
class CGuiTran;
class CScale;
class CTran;

class CTranThread : public kx9::CThread {
public:
    // Created suspended; the document resumes it once it has stored the pointer.
    explicit CTranThread(CGuiDoc* doc);
    ~CTranThread() override = default;

    // The solver's time after the last step, for the status line of the main thread.
    double Time() const { return m_time.load(); }
    // The worker waits for Continue (at a pause or a screen end), every call before it made.
    bool WaitingForContinue() const { return m_waiting.load(); }
    double ScreenStart() const { return m_screenStart; }
    double ScreenWidth() const { return m_screenWidth; }

    // Main thread, through Synchronize.
    void SyncRequestedPauseDone();
    void SyncSetTranNotRunning();
    void SyncUpdateScreen();
    // The transient scale moves on to the screen that holds the solver's time.
    void SyncCreateNextScreen();
    // The run's error: the custom dialog for a switching failure, else the plain box.
    void SyncShowErr();
    void SyncDisplayStatus();
    // The worker's last call: the thread frees itself once it returns, and the document
    // forgets it, finishing a stop it was told.
    void SyncEnded();
    // The worker has cleared the solver itself (its run ended without being told).
    bool Cleared() const { return m_cleared; }

protected:
    void Execute() override;

private:
    // Runs a Sync method on the main thread unless the thread has been told to terminate.
    void Sync(void (CTranThread::*method)());
    // Waits for Continue in slices; false when told to terminate meanwhile.
    bool WaitForContinue();
    // Under the analysis lock: a scale the user changed since the last step drops the traces'
    // column caches; the screen follows the scale.
    void FollowScale(const CScale* scale);

    CGuiDoc* m_guiDoc;
    CDoc* m_doc;
    CCalc* m_calc;
    CGuiTran* m_guiTran;
    CTran* m_tran;
    double m_screenStart = 0;
    double m_screenWidth = 0;
    std::atomic<double> m_time{0};
    std::atomic<bool> m_waiting{false};
    std::atomic<bool> m_cleared{false};
};
