#pragma once
// A run's stop returns at once and the worker's end comes through the event loop: tests that
// go on with the stopped run wait for that end.

#include "gui/document/GuiDoc.h"

#include <QTest>

namespace kx9test {

// Tells the run to stop and waits, the event loop running, until its worker has ended; false
// when the stop was refused or the worker did not end. The bound only ends a test that would
// hang.
inline bool StopTranAndWait(CGuiDoc& doc, bool noRedraw = false) {
    if (!doc.StopTran(noRedraw)) return false;
    return QTest::qWaitFor([&doc] { return doc.m_tranThread == nullptr; }, 60000);
}

// The same for the AC sweep.
inline bool StopFreqAndWait(CGuiDoc& doc) {
    if (!doc.ACStop(true)) return false;
    return QTest::qWaitFor([&doc] { return doc.m_freqThread == nullptr; }, 60000);
}

} // namespace kx9test
