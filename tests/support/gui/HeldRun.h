#pragma once
// A run whose worker a test holds where it wants, whatever the worker is told: a DLL block of
// the hold plug-in (or the AC sweep's point hook) reads a FIFO of the test's own, whose writing
// end the test opens and never writes. The worker stays in that read until Release removes the
// FIFO and closes the end. A watchdog releases it in the end, so that a test of code that waits
// for the held worker fails instead of hanging; TimedOut tells.

#include "blocks/ElemDll.h"
#include "document/Cmps.h"
#include "document/Doc.h"
#include "gui/document/GuiDoc.h"
#include "gui/schematic/Element.h"
#include "gui/schematic/Pcts.h"
#include "gui/schematic/Sheet.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace kx9test {

class CHeldRun {
public:
    // The FIFO is made in folder, which the caller removes.
    explicit CHeldRun(const std::string& folder) : m_fifo(folder + "/hold.fifo") {
        ::mkfifo(m_fifo.c_str(), 0600);
        ::setenv("KX9_TEST_HOLD", m_fifo.c_str(), 1);
        m_watchdog = std::thread([this] {
            std::unique_lock lock(m_mutex);
            if (!m_done.wait_for(lock, std::chrono::seconds(60), [this] { return m_released; })) {
                m_timedOut = true;
                lock.unlock();
                Release();
            }
        });
    }
    ~CHeldRun() {
        Release();
        m_watchdog.join();
    }
    CHeldRun(const CHeldRun&) = delete;
    CHeldRun& operator=(const CHeldRun&) = delete;

    // Places the hold block on the document's first sheet, its library agreed to.
    static CElemDll* AddBlock(CGuiDoc& doc, TPoint p) {
        auto* block = static_cast<CElemDll*>(doc.m_doc->cmps->AddCmp("X_DLL"));
        block->m_dll = KX9_TEST_HOLD_PLUGIN;
        block->m_main = "Hold";
        auto e = std::make_unique<CElement>();
        e->m_pos = p;
        e->m_dir = 0;
        e->SetCmp(block);
        doc.GetSheet(0)->Pcts()->AddPct(std::move(e));
        doc.GetSheet(0)->Pcts()->ArrangePcts();
        doc.m_doc->agreed_libraries.push_back(CElemDll::LibraryKey(doc.m_doc.get(), *block));
        return block;
    }

    // A call that holds its caller in the same read as the block's, for a worker that calls no
    // block (the AC sweep's point hook).
    std::function<void()> Hook() const {
        return [fifo = m_fifo] {
            const int fd = ::open(fifo.c_str(), O_RDONLY);
            if (fd < 0) return;
            char byte = 0;
            while (::read(fd, &byte, 1) > 0) {
            }
            ::close(fd);
        };
    }

    // The worker has reached the read: the writing end opens only while a reader is there.
    bool Held() {
        std::lock_guard lock(m_mutex);
        if (m_writer < 0 && !m_released) m_writer = ::open(m_fifo.c_str(), O_WRONLY | O_NONBLOCK);
        return m_writer >= 0;
    }
    // Lets the worker go for good: a reader still in its open finds a writer that goes at
    // once, and no later call finds the FIFO.
    void Release() {
        std::lock_guard lock(m_mutex);
        if (m_released) return;
        m_released = true;
        const int any = ::open(m_fifo.c_str(), O_RDWR | O_NONBLOCK);
        ::unlink(m_fifo.c_str());
        if (any >= 0) ::close(any);
        if (m_writer >= 0) ::close(m_writer);
        m_writer = -1;
        m_done.notify_all();
    }
    bool TimedOut() const { return m_timedOut; }

private:
    std::string m_fifo;
    std::mutex m_mutex;
    std::condition_variable m_done;
    bool m_released = false;
    int m_writer = -1;
    std::atomic<bool> m_timedOut{false};
    std::thread m_watchdog;
};

} // namespace kx9test
