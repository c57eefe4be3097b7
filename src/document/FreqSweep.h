#pragma once
// The stages of an AC sweep that every runner of it shares, the AC run worker and the
// document runner of the tests and the command-line program: the settings checked, the
// circuit set up with its traces bound, the operating point and linearisation, the
// frequencies, the components freed at the end and the error text a user sees.

#include "platform/Text.h"

#include <functional>

class CDoc;
class CCalc;
struct SAcSettings;

namespace kx9::freq {

// Why the solver's AC settings cannot be swept ("To < From", "From <= 0", "To < = 0", or a
// type other than the sweep); empty when they can.
AnsiString CheckSweepSettings(const SAcSettings& s);

// The frequency of point i of the sweep: From for a single point, else evenly spaced from
// From to To, on a logarithmic scale when the settings' scale is 0.
double SweepFrequency(const SAcSettings& s, int i);

// The run's components, nodes and matrices; the AC traces bound and ordered under the analysis
// lock; the AC source checked when the traces need it. node is the excitation unknown (0 for
// none). False with the solver's error text set.
bool PrepareSweep(CDoc& doc, int& node);

// The DC operating point when the settings ask for it, then every component linearised about
// the solver's present solution. False with the solver's error text set (or the terminate flag
// seen during the operating-point search).
bool LinearizeSweep(CCalc& calc);

// Every component cleared and freed, the solver cleared; its error text stays.
void EndSweep(CDoc& doc);

// The message of a failed sweep: "AC error:\nf = <f>\n<text>" for a failure at a frequency
// (failedAt >= 0), else "AC error:\n<text>".
AnsiString SweepErrorText(const AnsiString& text, double failedAt);

// What the runner of a sweep made of one point: go on, stopped (the run was told to end), or
// failed (the point could not be stored, which ends the sweep).
enum class PointResult { Next, Stop, Fail };

// The sweep's frequencies in order, the time-out restarted before each: the circuit solved at
// the point's frequency, then point(i, f, solved) for the runner to store it. A point that
// cannot be solved (a pole at its frequency) is handed over unsolved, to be left out of the
// traces, and the sweep goes on. False when a point failed: failedAt is the first failing
// frequency and the solver's error text that point's, followed by the count of points that
// failed after it. A stopped sweep is true.
bool SweepPoints(CCalc& calc, int node, double& failedAt,
                 const std::function<PointResult(int i, double f, bool solved)>& point);

} // namespace kx9::freq
