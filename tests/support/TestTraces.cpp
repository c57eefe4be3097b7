/*
 * Builds traces for tests and gives them settings that a save, load or copy cannot reproduce by
 * falling back on defaults.
 */
#include "support/TestTraces.h"

#include "document/Trace.h"
#include "document/Traces.h"
#include "platform/CLocale.h"

#include <memory>

namespace kx9test {

// The list takes ownership; the raw pointer is taken before the move and holds only while the list
// keeps the trace.
CTrace* AddTrace(CTraces& list, int kind, int cmpId, const char* expr, int mode) {
    auto t = std::make_unique<CTrace>(&list);
    t->kind = kind;
    t->cmp_id = cmpId;
    t->expr = expr;
    t->mode = mode;
    CTrace* made = t.get();
    list.Add(std::move(t));
    return made;
}

void ChangeTraceSettings(CTrace& t, int n) {
    // Quotes, angle brackets and a comma are characters that XML or CSV must escape or quote.
    t.name = kx9::FormatC("my \"trace\", <%i>", n);
    t.selected = true;
    t.color = TColor(0x010203 * (n + 1));
    t.plot = false;
    t.window = n + 1;
    t.table = false;
    t.storage = false;
    t.tools = 3 + n;
    // Even n gives a bus trace and odd n a digital one, replacing the mode passed to AddTrace.
    t.mode = n % 2 ? TRACE_DIGITAL : TRACE_BUS;
    t.ac_out = 1 + n % 2;
    t.dig_threshold = 1.5 + n;
    t.scale = 0.25 * (n + 1);
    t.mid = -n - 0.5;
    t.dig_style = 1 + n;
    t.bus_format = n % 5;
    t.bus_bits = 8 + n;
    t.bus_content = n;
    t.bus_fp = 2;
    t.bus_text = "0,off\r\n1,on";
    t.shift = 1e-3 * (n + 1);
    t.xy = true;
    t.phase_width = 2 + n;
    t.width = 4 + n;
    t.scale_history = "1,2.5";
    t.simple_line = false;
    t.simple_dp = true;
    t.line = 0;
    t.marker = 2;
    t.marker_style = 1;
    t.marker_size = 6;
    t.fft_div = true;
    t.function.func = n % 3;
    t.function.range = 2;
    t.function.left = 0.125;
    t.function.right = 0.5;
    t.function.min_range = true;
    t.function.max_range = true;
}

} // namespace kx9test
