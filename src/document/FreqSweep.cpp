/*
 * Runs an AC sweep in stages that share the document's solver and report failures through its
 * error text. CheckSweepSettings needs only the settings; PrepareSweep then builds the circuit and
 * yields the excitation node, LinearizeSweep fixes the operating point, and SweepPoints solves
 * each frequency with that node and hands the result to the caller's callback. EndSweep releases
 * what the run set up, and SweepErrorText wraps the error text for display.
 */
#include "document/FreqSweep.h"

#include "document/Cmp.h"
#include "document/Cmps.h"
#include "document/Doc.h"
#include "document/Trace.h"
#include "document/Traces.h"
#include "document/Tran.h"
#include "solver/Calc.h"
#include "values/NumText.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace kx9::freq {

// The first fault found is the one returned. The limits above zero apply to scale 0 only, as it
// takes logarithms; a linear sweep may start at 0.
AnsiString CheckSweepSettings(const SAcSettings& s) {
    if (s.from > s.to) return "To < From";
    if (s.scale == 0 && s.from <= 0) return "From <= 0";
    if (s.scale == 0 && s.to <= 0) return "To < = 0";
    if (s.type != 0) return "Only the AC sweep is computed";
    return {};
}

// From 10 to 1000 with 3 points, point 1 is 100 on the logarithmic scale and 505 on the linear
// one. A count of 1 or less returns early, which also keeps n - 1 from being a zero divisor.
double SweepFrequency(const SAcSettings& s, int i) {
    const int n = s.points;
    if (n <= 1) return s.from;
    if (s.scale != 0) return s.from + i * (s.to - s.from) / (n - 1);
    return std::exp(std::log(s.from) + i * (std::log(s.to) - std::log(s.from)) / (n - 1));
}

bool PrepareSweep(CDoc& doc, int& node) {
    node = 0;
    CCalc& calc = *doc.calc;
    calc.run_cmps.clear();
    if (!calc.InitCmps(doc.cmps.get())) return false;
    calc.NodeChange();
    if (!calc.CreateMatr()) return false;
    bool needsSource = false;
    {
        // The lock covers both the binding and the ordering of the traces and is released at the
        // end of this block, also on the early return.
        CTranLock lock(doc.freq.get());
        needsSource = doc.freq->traces->InitTraces(&calc);
        const AnsiString orderError = doc.freq->traces->CreateRecalcOrder();
        if (!orderError.empty()) {
            calc.SetError(orderError.c_str());
            return false;
        }
    }
    // An id of 0 or less stands for no source. That is an error only if a trace needs one;
    // otherwise the sweep goes on with node 0.
    const int id = calc.ac_settings.id;
    CCmp* source = id > 0 ? doc.cmps->GetCmp(id) : nullptr;
    if (needsSource) {
        if (!source) {
            calc.SetError("No AC source");
            return false;
        }
        if (source->node_count < 1 || source->nodes[0] < 0) {
            calc.SetError("AC source is disabled");
            return false;
        }
    }
    if (source) {
        std::int32_t first = -1;
        std::int32_t second = -1;
        std::int32_t extra = -1;
        double r = 0.0;
        source->GetTraceNodes(&calc, TRACE_V, first, second, extra, r);
        // extra was preset to -1, so a source that reports no extra unknown ends up with node 0.
        node = extra < 0 ? 0 : extra;
    }
    return true;
}

bool LinearizeSweep(CCalc& calc) {
    if (calc.ac_settings.dcop && calc.calc_steady_state() != 0) return false;
    return calc.Linearize();
}

void EndSweep(CDoc& doc) {
    CCalc& calc = *doc.calc;
    if (doc.cmps)
        for (const auto& cmp : doc.cmps->list) {
            // The list can hold empty entries. The solver is cleared after the loop because each
            // component is still handed it for CALC_CLEAR.
            if (!cmp) continue;
            cmp->ClearCmp();
            cmp->CalcFunc(&calc, CALC_CLEAR, 0);
        }
    calc.ClearCalc();
}

AnsiString SweepErrorText(const AnsiString& text, double failedAt) {
    if (failedAt >= 0) return "AC error:\nf = " + sprintf3(failedAt, 6) + "\n" + text;
    return "AC error:\n" + text;
}

// Works through the points in groups as large as the solver offers, or singly. After a failed
// solve it continues, keeping the first error text and counting the later ones.
bool SweepPoints(CCalc& calc, int node, double& failedAt,
                 const std::function<PointResult(int i, double f, bool solved)>& point) {
    const SAcSettings& s = calc.ac_settings;
    bool failed = false;
    AnsiString first; // the first failure's text
    int more = 0;     // the points that failed after it
    // Each failure's text is taken out of the solver, so the next points start without it.
    const auto fail = [&](double f) {
        if (!failed) {
            failed = true;
            failedAt = f;
            first = calc.GetError();
        } else {
            ++more;
        }
        calc.SetError("");
    };
    const auto end = [&] {
        if (!failed) return true;
        // With three failed points the text is the first one's message followed by "2 more points
        // failed" on a line of its own.
        if (more > 0) {
            if (!first.empty() && first.back() != '\n') first += '\n';
            first +=
                std::to_string(more) + (more == 1 ? " more point failed" : " more points failed");
        }
        calc.SetError(first.c_str());
        return false;
    };
    // Points solved together where the solver can are handed over one by one as alone; a
    // stop or a failure leaves the rest of them untaken.
    std::vector<double> frequencies;
    for (int i = 0; i < s.points;) {
        calc.ResetTimeout();
        const int together = std::min(calc.FreqPointsAtOnce(), s.points - i);
        int solved_together = 0;
        if (together > 1) {
            frequencies.resize(std::size_t(together));
            for (int j = 0; j < together; j++)
                frequencies[std::size_t(j)] = SweepFrequency(s, i + j);
            solved_together = calc.CalcFreqPoints(frequencies.data(), together, node);
        }
        // If 8 points were asked for and 3 solved, 3 are taken and the next group starts at the
        // fourth. If none were solved, one point is taken through CalcFreq, so the loop always
        // advances.
        const int taken = std::max(solved_together, 1);
        for (int j = 0; j < taken; ++j, ++i) {
            // The first point of a group is covered by the reset at the top of the outer loop.
            if (j > 0) calc.ResetTimeout();
            const double f = SweepFrequency(s, i);
            const bool solved =
                solved_together > 0 ? calc.TakeFreqPoint(j, f) : calc.CalcFreq(f, node);
            if (!solved) fail(f);
            const PointResult result = point(i, f, solved);
            if (result == PointResult::Stop) return true;
            if (result == PointResult::Fail) {
                fail(f);
                return end();
            }
        }
    }
    return end();
}

} // namespace kx9::freq
