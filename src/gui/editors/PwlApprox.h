#pragma once
// The function approximation of the PWL editor: an expression in x gives the table function f
// (as "C(V)") or its integral F (as "Q(V)"); it is sampled at the 1001 points of the table's
// range, the other function of the pair is derived, and the table's values are set from F,
// either over the breakpoints the table has (each interval gets the mean slope of F over it) or
// over new breakpoints placed so that every interval of a range approximates F with the same
// largest error.

#include "gui/editors/PwlTable.h"
#include "platform/Text.h"

#include <vector>

class CDoc;

class PwlFunction {
public:
    AnsiString expression; // the expression in x
    int funcIndex = 0;     // 0: it gives f, 1: it gives F
    bool inverse = false;  // F integrates 1 / f
    CDoc* doc = nullptr;   // names the expression may use
    bool symmetric = true; // the table's symmetry and the sample range (the table's, or the one
    PwlRange range;        // the range approximation sets up)
    double rangeFrom = 0.0, rangeTo = 1.0; // the limits of the range approximation

    // f and F at x_i = (i - zeroIndex) h, h = (xMax - xMin) / 1000; F is 0 at x = 0.
    std::vector<double> functionSamples = std::vector<double>(kPwlSamples, 0.0);
    std::vector<double> integralSamples = std::vector<double>(kPwlSamples, 0.0);

    // Takes the table's symmetry and range.
    void SetTable(const PwlTable& table);
    double Step() const { return (range.xMax - range.xMin) / 1000.0; }

    // Samples the expression into both arrays; an empty expression gives zeros. False when it
    // cannot be evaluated at a sample (both arrays zero, the message in m_global_errstr).
    bool CreateFunction();
    // F at x, interpolated between the samples.
    double get_function(double x) const;
    // The largest distance of the sampled F from its chord over [a, b].
    double GetMaxError(double a, double b) const;
    // From p[0] and p[1] places p[2] to p[n] away from 0 so that each segment's largest error
    // is target: 1 when they reach the end of the range (target too large), -1 when they fall
    // short (too small), 0 when p[n] ends on it.
    int GetAllSteps(bool up, int n, double* p, double target, double eps) const;
    // Places p[1] to p[n] on one side of 0 (up: towards rangeTo) with equal largest errors and
    // returns that error.
    double GetAppr(bool up, int n, double* p, double eps) const;
    // The value of the interval [a, b] whose slope is F's chord over it.
    double ChordValue(double a, double b) const;
};

// Sets every interval's value from F over the table's own breakpoints (the table checked, its
// range set). A failed evaluation shows its message; an infinite F, or a zero slope of an
// inverse table, stops at that interval.
void ApproximateFunction(PwlTable& table, PwlFunction& function, const PwlPrompts& prompts);

// The largest count of intervals of the approximation in a range, and the message that refuses
// more.
constexpr int kMaxPwlIntervals = 100000;
constexpr const char* kTooManyIntervalsMessage = "Number of intervals > 100000 not allowed";

// Builds a new table of the count of intervals given (at least 4) between From and To with equal
// largest errors, balancing the count between the two sides of a non-symmetric table. False when
// it was refused (an empty expression, a faulty or empty range, more than kMaxPwlIntervals, No to
// the question for more than 100 intervals, points placed so close that their range cannot be
// sampled, memory that cannot be had: the table as it was); true when the caller should check
// the table again.
bool ApproximateInRange(PwlTable& table, PwlFunction& function, const AnsiString& fromText,
                        const AnsiString& toText, const AnsiString& intervalsText,
                        const PwlPrompts& prompts);
