#pragma once
// The piecewise-linear table as the PWL editor holds it, and everything done to it that needs no
// widget: the parameter text into rows and back, the check that evaluates, sorts, merges and
// completes the rows and computes the integrals and the sample range, the interval commands and
// the data files. The form (EditPWLForm) shows the rows in its grid and calls these.
//
// A table is a list of intervals, each with a constant value; the breakpoints between them
// ascend. With a breakpoint at 0 it covers the whole axis (non-symmetric); without one it covers
// [0, inf) and is mirrored to negative x (symmetric).
//
// Messages and questions go through the prompts the caller gives: the form shows them in its
// boxes, tests answer them.

#include "platform/Text.h"

#include <functional>
#include <vector>

class CDoc;
class CPWL;

// What the component's table says about itself (its CPWL's labels).
struct PwlLabels {
    AnsiString unit;      // of the variable x ("V", "A"), appended to the From and To headers
    AnsiString valueName; // header of the value column ("C, F"); "Value" when empty
    AnsiString funcName;  // the table function ("C(V)")
    AnsiString intName;   // its integral ("Q(V)"), empty when the component has none
    bool inverse = false; // the integral is taken over 1 / value
};
PwlLabels PwlLabelsOf(const CPWL& pwl);

// The editor's message and question boxes; an unset error shows nothing, an unset question is
// answered Yes, and an unset question before a loss is put as the plain one.
struct PwlPrompts {
    std::function<void(const AnsiString& caption, const AnsiString& text)> error;
    std::function<bool(const AnsiString& caption, const AnsiString& text)> ask;
    std::function<bool(const AnsiString& caption, const AnsiString& text)> askBeforeLoss;
    void Error(const AnsiString& caption, const AnsiString& text) const;
    bool Ask(const AnsiString& caption, const AnsiString& text) const;
    bool AskBeforeLoss(const AnsiString& caption, const AnsiString& text) const;
};

// One grid row: the cells From (not edited), value and To, as texts.
struct PwlRow {
    AnsiString from, value, to;
    bool operator==(const PwlRow&) const = default;
};

// One interval of the last table that passed the check: its value, its upper breakpoint (the
// range's XMax for the last one) and the integral of the table function from 0 to there.
struct PwlInterval {
    double value = 0.0, to = 0.0, integral = 0.0;
};

// The range of the 1001 function samples: XMin + i (XMax - XMin) / 1000 for i = 0 to 1000, with
// x = 0 at i = zeroIndex.
inline constexpr int kPwlSamples = 1001;
struct PwlRange {
    double xMin = -1.0, xMax = 1.0;
    int zeroIndex = 500;
};
// Widens [xMin, xMax] (which holds 0; a symmetric range is taken as [-xMax, xMax]) so that a
// sample falls on x = 0. A range that cannot be sampled gives the default range [-1, 1].
PwlRange AlignPwlRange(double xMin, double xMax, bool symmetric);
// Whether [xMin, xMax] (as AlignPwlRange takes it) holds 0 and has 1001 distinct finite samples.
bool CanSamplePwlRange(double xMin, double xMax, bool symmetric);
// The message of a table or an approximation whose range cannot be sampled.
inline constexpr const char* kPwlRangeMessage = "The range of the breakpoints cannot be sampled";

// A number as a cell shows it: 12 significant digits.
AnsiString PwlCellText(double v);

// Reads a finite number typed into an edit of the editor's pages; false after the message
// "Invalid value" with the reader's, or name followed by " = infinite".
bool ReadPwlNumber(const AnsiString& text, const char* name, double& v, const PwlPrompts& prompts);

// 0 when a and b differ by at most eps, else the sign of a - b.
int CompareValue(double a, double b, double eps);

// The header texts of the From, value and To columns.
AnsiString PwlFromHeader(const PwlLabels& labels);
AnsiString PwlValueHeader(const PwlLabels& labels);
AnsiString PwlToHeader(const PwlLabels& labels);

class PwlTable {
public:
    // Rows 1 to N of the grid: rows[i] is interval i + 1.
    std::vector<PwlRow> rows{{"0", "1.0", "inf"}};
    int selRow = 0;        // the selected interval, from 0
    int zeroRow = -1;      // non-symmetric: the interval whose To is 0; symmetric: -1
    bool symmetric = true; // no breakpoint at 0: mirrored to negative x
    // The intervals at or below 0 that the last switch to a symmetric table cut off.
    std::vector<PwlRow> negRows;
    // The last table that passed the check; empty until one passed.
    std::vector<PwlInterval> intervals;
    bool passedSymmetric = true;              // the symmetry of that table
    double integralX0 = 0.0, integral0 = 0.0; // where the integral curve starts, and its value
    PwlRange range;

    int Count() const { return static_cast<int>(rows.size()); }

    // The parameter text v1,x1,v2,...,vn into rows; an even count of items is refused with
    // "Wrong number of PWL parameters" and leaves one interval of 1.0. Not yet checked.
    void SetText(const AnsiString& text, const PwlPrompts& prompts);
    // The rows as the parameter text: each value and To in order, the last "inf" left out.
    AnsiString Text() const;

    // Evaluates every cell in the context of doc, sorts the breakpoints, merges equal ones,
    // puts in the breakpoint 0 of a non-symmetric table and rebuilds the intervals, the
    // integrals and the sample range. A cell that fails, or breakpoints whose range cannot be
    // sampled, show their message, the last table that passed (or one interval of 1.0) comes
    // back and is checked again; false then.
    bool Check(const PwlLabels& labels, CDoc* doc, const PwlPrompts& prompts);

    // The interval commands; each changes the rows only, and the caller checks afterwards.
    // Splits the selected interval in two of the same value.
    void SplitSelected();
    // Removes the selected interval (the next one takes its place), never the breakpoint 0 of
    // a non-symmetric table nor the only interval; false when nothing was removed.
    bool RemoveSelected();
    // Reads and checks the range texts of the add/remove page; false after its message.
    bool AcceptRange(const AnsiString& fromText, const AnsiString& toText, double& from, double& to,
                     const PwlPrompts& prompts) const;
    // Adds the breakpoints from, from + step, ... up to to (not 0), asking whether to go on after
    // each 1000.
    void AddPoints(double from, double to, double step, const PwlPrompts& prompts);
    // The add command of the page: range, step and the question for 1000 points or more; false
    // when it ended before adding.
    bool AddPointsCommand(const AnsiString& fromText, const AnsiString& toText,
                          const AnsiString& stepText, const PwlPrompts& prompts);
    // Removes the breakpoints in [from, to], except the breakpoint 0 of a non-symmetric table.
    void RemovePoints(double from, double to);
    // Cuts the intervals at or below 0 off into negRows and makes the table symmetric.
    void MakeSymmetric();
    // Puts the rows cut off by MakeSymmetric back and makes the table non-symmetric.
    void MakeNonSymmetric();
    // After the question: one interval of 1.0 (two, split at 0, when non-symmetric); false when
    // the answer was No.
    bool ClearAll(const PwlPrompts& prompts);

    // The data file: one line "value,To" per interval, the last one ",inf", CR LF line ends.
    AnsiString DataFileText() const;
    bool WriteDataFile(const AnsiString& fileName, const PwlPrompts& prompts) const;
    // Replaces the rows with the file's; a file that cannot be opened, holds no line, a line
    // with too few fields or a number that cannot be read is refused with its message and the
    // table stays as it was.
    bool ReadDataFile(const AnsiString& fileName, const PwlPrompts& prompts);

private:
    void Restore();
    void SortAndMerge();
    void InsertZero();
    // False, the range unchanged, when the breakpoints' range cannot be sampled.
    bool UpdateRange();
    bool BuildIntervals(const PwlLabels& labels, const PwlPrompts& prompts);
    // Removes row i: the next interval starts where row i started.
    void EraseRow(int i);
};
