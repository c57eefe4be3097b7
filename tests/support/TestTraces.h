#pragma once
// Traces for the tests of the trace list, the analyses and the document.

class CTrace;
class CTraces;

namespace kx9test {

// A new trace of the list, appended as it is (not arranged).
CTrace* AddTrace(CTraces& list, int kind, int cmpId, const char* expr, int mode = 0);

// Every stored setting of the trace away from its default, varied by n; kind, component id
// and expression stay.
void ChangeTraceSettings(CTrace& t, int n);

} // namespace kx9test
