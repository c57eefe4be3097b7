/*
 * Holds a piecewise-linear table as rows of cell text and turns it into numeric intervals with
 * their running integral. Loading, splitting, adding and removing work on the text rows and may
 * leave them unsorted or unevaluated. Check is the step that makes them consistent: it evaluates
 * the cells, sorts and merges breakpoints, puts 0 into a non-symmetric table, sets the sample
 * range and then builds the intervals. Those intervals also serve as the backup that Restore turns
 * into rows again when a later check fails. Messages and questions go through PwlPrompts, whose
 * callbacks may be unset.
 */
#include "gui/editors/PwlTable.h"

#include "platform/FileReplace.h"
#include "platform/StringList.h"
#include "solver/PWL.h"
#include "values/Compare.h"
#include "values/ErrStr.h"
#include "values/Eval.h"
#include "values/NumText.h"
#include "values/TextFile.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace {

// A cell's number; a cell that does not read counts as not there.
bool ReadCell(const AnsiString& text, double& v) {
    return indig(text, v);
}

// A value or breakpoint cell evaluated as the check does; false with its message.
bool EvaluateCell(const AnsiString& text, CDoc* doc, double& v, AnsiString& message) {
    if (kx9::Trim(text).empty()) {
        message = "Empty cell";
        return false;
    }
    // Cells may hold expressions here, with names looked up through doc, while ReadCell takes
    // plain numbers; Check therefore writes the result back into the cell before the sort reads
    // it.
    if (!formula(text, v, doc)) {
        message = text + "\n" + m_global_errstr;
        return false;
    }
    // A NaN would be written as an empty cell and reach the parameter as a missing item.
    if (std::isnan(v)) {
        message = text + "\nNot a number";
        return false;
    }
    return true;
}

} // namespace

PwlLabels PwlLabelsOf(const CPWL& pwl) {
    return {pwl.m_arg_label, pwl.m_slope_label, pwl.m_table_title, pwl.m_function_title,
            pwl.m_inverse};
}

void PwlPrompts::Error(const AnsiString& caption, const AnsiString& text) const {
    // Without a callback the message is dropped, and the caller learns of the failure from the
    // return value alone.
    if (error) error(caption, text);
}

bool PwlPrompts::Ask(const AnsiString& caption, const AnsiString& text) const {
    // An unset callback counts as Yes, so code running without a user goes ahead.
    return ask ? ask(caption, text) : true;
}

bool PwlPrompts::AskBeforeLoss(const AnsiString& caption, const AnsiString& text) const {
    // Falls back to the ordinary question, and through it to Yes when neither callback is set.
    return askBeforeLoss ? askBeforeLoss(caption, text) : Ask(caption, text);
}

bool CanSamplePwlRange(double xMin, double xMax, bool symmetric) {
    if (symmetric) xMin = -xMax;
    // Written as a negated test so that a NaN limit is refused too, since each comparison with NaN
    // is false.
    if (!(xMin <= 0.0 && 0.0 <= xMax)) return false;
    // The sample step and every quotient by it must be finite normal numbers, so that the
    // samples are distinct and the index of 0 is a small integer.
    const double width = xMax - xMin;
    // This is the same step AlignPwlRange uses. A width of 0 fails isnormal, so an empty range is
    // refused before anything is divided by s.
    const double s = width / 999.0;
    return std::isfinite(width) && std::isnormal(s) && std::isnormal(width / 1000.0) &&
           std::isfinite(xMax / s);
}

PwlRange AlignPwlRange(double xMin, double xMax, bool symmetric) {
    PwlRange r;
    // A refused range returns the default PwlRange, so callers that must tell the difference test
    // CanSamplePwlRange first, as UpdateRange does.
    if (!CanSamplePwlRange(xMin, xMax, symmetric)) return r;
    if (symmetric) xMin = -xMax;
    // Dividing by 999 instead of 1000 leaves one spare step, used to shift the grid until 0 falls
    // exactly on a sample while both limits stay covered.
    const double s = (xMax - xMin) / 999.0;
    // xMax / s lies in [0, 999] but for rounding.
    const int k = static_cast<int>(std::clamp(xMax / s + 1.0, 1.0, 1000.0));
    r.xMax = k * s;
    if (symmetric) {
        r.xMin = -r.xMax;
        r.zeroIndex = 500;
    } else {
        r.zeroIndex = 1000 - k;
        r.xMin = (k - 1000) * s;
    }
    return r;
}

AnsiString PwlCellText(double v) {
    return sprintf3(v, 12);
}

bool ReadPwlNumber(const AnsiString& text, const char* name, double& v, const PwlPrompts& prompts) {
    if (!indig(text, v)) {
        prompts.Error("", "Invalid value\n" + m_global_errstr);
        return false;
    }
    if (std::isinf(v)) {
        prompts.Error("", AnsiString(name) + " = infinite");
        return false;
    }
    return true;
}

int CompareValue(double a, double b, double eps) {
    // A difference of exactly eps still counts as equal. With a NaN both tests fail and the result
    // is -1.
    if (std::fabs(a - b) <= eps) return 0;
    return a > b ? 1 : -1;
}

AnsiString PwlFromHeader(const PwlLabels& labels) {
    return labels.unit.empty() ? AnsiString("From") : "From, " + labels.unit;
}

AnsiString PwlValueHeader(const PwlLabels& labels) {
    return labels.valueName.empty() ? AnsiString("Value") : labels.valueName;
}

AnsiString PwlToHeader(const PwlLabels& labels) {
    return labels.unit.empty() ? AnsiString("To") : "To, " + labels.unit;
}

void PwlTable::SetText(const AnsiString& text, const PwlPrompts& prompts) {
    // The table starts as one interval of 1.0, which is what remains when the count of items is
    // wrong.
    rows = {{"0", "1.0", "inf"}};
    selRow = 0;
    zeroRow = 0;
    symmetric = true;
    kx9::StringList items;
    items.SetCommaText(text);
    const int k = items.Count();
    if (k % 2 == 0) {
        prompts.Error("", "Wrong number of PWL parameters");
        return;
    }
    // Values and breakpoints alternate and the last value has no breakpoint, so n intervals need
    // 2n - 1 items: "1,2,3" gives the value 1 up to 2 and the value 3 beyond it.
    const int n = (k + 1) / 2;
    rows.assign(n, PwlRow{});
    rows[0].from = "0";
    for (int i = 0; i < n; ++i) {
        rows[i].value = items[2 * i];
        if (i == n - 1) break;
        const AnsiString& x = items[2 * i + 1];
        double v = 0.0;
        // A breakpoint at 0 marks a table that covers both sides, because a symmetric one starts
        // at 0 and has no need of it. A breakpoint that is not a plain number also makes the table
        // non-symmetric.
        if (symmetric && (!ReadCell(x, v) || v == 0.0)) symmetric = false;
        rows[i].to = x;
        rows[i + 1].from = x;
    }
    rows[n - 1].to = "inf";
}

AnsiString PwlTable::Text() const {
    AnsiString text;
    for (int i = 0; i < Count(); ++i) {
        if (i > 0) text += ",";
        text += rows[i].value;
        // The last row's "inf" is left out, which gives the odd count of items SetText expects.
        if (i < Count() - 1) text += "," + rows[i].to;
    }
    return text;
}

bool PwlTable::Check(const PwlLabels& labels, CDoc* doc, const PwlPrompts& prompts) {
    bool passed = true;
    // A failed attempt shows its message, restores an earlier table and checks that one in turn.
    // The rows are therefore consistent at the end even when the result is false.
    for (int attempt = 0;; ++attempt) {
        if (rows.empty()) rows = {{"0", "1.0", "inf"}};
        const int n0 = Count();
        if (selRow >= n0) selRow = n0 - 1;
        if (selRow < 0) selRow = 0;
        // A last row whose end was overwritten with a breakpoint becomes an ordinary interval, and
        // a new last row with the same value continues it to infinity.
        if (rows.back().to != "inf") rows.push_back({"", rows.back().value, "inf"});
        rows.back().to = "inf";
        rows.front().from = symmetric ? "0" : "-inf";

        AnsiString message;
        const int n = Count();
        for (int r = 0; r < n && message.empty(); ++r) {
            PwlRow& row = rows[r];
            double v = 0.0;
            if (!EvaluateCell(row.value, doc, v, message)) break;
            // The limits on the value apply when the labels name an integral: the inverse form
            // divides by the value, so 0 is refused, and the other form multiplies by it, so
            // infinity is.
            if (!labels.intName.empty()) {
                if (labels.inverse && v == 0.0) message = "Zero value not allowed";
                if (!labels.inverse && std::isinf(v)) message = "Infinite value not allowed";
                if (!message.empty()) break;
            }
            row.value = PwlCellText(v);
            if (r == n - 1) break;
            if (!EvaluateCell(row.to, doc, v, message)) break;
            if (std::isinf(v))
                message = "Infinite value not allowed";
            else if (symmetric && v <= 0.0)
                message = "To <= 0";
            else
                row.to = PwlCellText(v);
        }
        if (message.empty()) {
            // The order matters: InsertZero stops at the first breakpoint not below 0 and so needs
            // sorted rows, and the From cells are filled last because both steps move rows without
            // keeping them right.
            SortAndMerge();
            InsertZero();
            for (int r = 1; r < Count(); ++r)
                rows[r].from = rows[r - 1].to;
            if (UpdateRange()) break;
            message = kPwlRangeMessage;
        }
        prompts.Error("", message);
        passed = false;
        // The last table that passed comes back with its symmetry (its breakpoints mean another
        // table without it); should even that fail, the one interval of 1.0 does, so the check
        // always ends.
        if (attempt > 0) intervals.clear();
        Restore();
    }
    return BuildIntervals(labels, prompts) && passed;
}

void PwlTable::Restore() {
    if (intervals.empty()) {
        rows = {{"0", "1.0", "inf"}};
    } else {
        const int n = static_cast<int>(intervals.size());
        symmetric = passedSymmetric;
        rows.resize(n);
        for (int i = 0; i < n; ++i) {
            rows[i].value = PwlCellText(intervals[i].value);
            // The last interval's numeric end is the limit of the sample range, not a breakpoint,
            // so the cell gets "inf" instead. The From cells are left for Check to fill.
            rows[i].to = i < n - 1 ? PwlCellText(intervals[i].to) : AnsiString("inf");
        }
    }
    if (selRow > Count() - 1) selRow = Count() - 1;
}

void PwlTable::SortAndMerge() {
    // Rows are compared pairwise from the top; an exchange steps back one pair, so each row
    // sinks to its place.
    int i = 1;
    // The last row stays out of the comparison, since its "inf" must remain at the bottom.
    while (i < Count() - 1) {
        double a = 0.0, b = 0.0;
        ReadCell(rows[i - 1].to, a);
        ReadCell(rows[i].to, b);
        const int c = CompareValues(a, b);
        if (c < 0) {
            ++i;
        } else if (c > 0) {
            std::swap(rows[i - 1].value, rows[i].value);
            std::swap(rows[i - 1].to, rows[i].to);
            if (selRow == i - 1)
                selRow = i;
            else if (selRow == i)
                selRow = i - 1;
            // Breakpoints 3, 1, 2 become 1, 3, 2 with i back at 1, then 1, 2, 3. Stepping back
            // lets a small breakpoint climb past several rows, and the max keeps i at 1 or more.
            i = std::max(i - 2, 0) + 1;
        } else {
            // Of two equal breakpoints the lower row keeps its value.
            rows.erase(rows.begin() + i);
            if (selRow >= i) --selRow;
        }
    }
}

void PwlTable::InsertZero() {
    if (symmetric) {
        zeroRow = -1;
        return;
    }
    const int n = Count();
    for (int r = 0; r < n; ++r) {
        double t = 1.0; // the last interval runs to inf
        if (r < n - 1) ReadCell(rows[r].to, t);
        if (t < 0.0) continue;
        if (t > 0.0) {
            // The interval that contains 0 is split into two rows of equal value, so the function
            // does not change: breakpoints -2, 3 become -2, 0, 3 and zeroRow is 1, the row that
            // ends at 0.
            rows.insert(rows.begin() + r + 1, rows[r]);
            rows[r].to = "0";
        }
        zeroRow = r;
        return;
    }
}

bool PwlTable::UpdateRange() {
    const int n = Count();
    std::vector<double> x(n > 1 ? n - 1 : 0, 0.0);
    for (int j = 0; j + 1 < n; ++j)
        ReadCell(rows[j].to, x[j]);
    double xMin = -1.0, xMax = 1.0;
    if (symmetric) {
        if (n >= 2) {
            const double a = x[n - 2];
            const double b = n >= 3 ? x[n - 3] : 0.0;
            // The range reaches half an interval past the last breakpoint: breakpoints 1 and 3
            // give 3 + 0.5 * 2 = 4. A single breakpoint is measured from 0, so 2 gives 3.
            xMax = a + 0.5 * (a - b);
        }
        xMin = -xMax;
    } else if (n > 2) {
        // Both ends are widened by half of their outermost finite interval: -2, 0, 3 gives -3 to
        // 4.5. With 0 as the sole breakpoint there is no such interval, and -1 to 1 stands.
        xMax = x[n - 2] + 0.5 * (x[n - 2] - x[n - 3]);
        xMin = x[0] - 0.5 * (x[1] - x[0]);
    }
    // Tested before range is assigned, so a refused table leaves the previous range in place.
    if (!CanSamplePwlRange(xMin, xMax, symmetric)) return false;
    range = AlignPwlRange(xMin, xMax, symmetric);
    return true;
}

bool PwlTable::BuildIntervals(const PwlLabels& labels, const PwlPrompts& prompts) {
    const int n = Count();
    try {
        intervals.assign(n, PwlInterval{});
    } catch (const std::bad_alloc&) {
        intervals.clear();
        prompts.Error("", "No enough memory");
        return false;
    }
    // Stored beside the intervals because Restore needs both: the same breakpoints describe
    // another function under the other symmetry.
    passedSymmetric = symmetric;
    for (int i = 0; i < n; ++i) {
        ReadCell(rows[i].value, intervals[i].value);
        if (i < n - 1)
            ReadCell(rows[i].to, intervals[i].to);
        else
            intervals[i].to = range.xMax;
    }
    const auto g = [&](double v) {
        if (!labels.inverse) return v;
        // A zero slope can get this far when the labels name no integral, as Check then lets it
        // pass; it adds nothing to the sum instead of dividing by 0.
        return v == 0.0 ? 0.0 : 1.0 / v;
    };
    if (symmetric) {
        integralX0 = 0.0;
        integral0 = 0.0;
        double sum = 0.0, below = 0.0;
        for (PwlInterval& iv : intervals) {
            // Each record holds the integral from 0 up to its own upper end: the value 2 up to 1
            // and then 5 up to 3 give 2 and 12.
            sum += (iv.to - below) * g(iv.value);
            iv.integral = sum;
            below = iv.to;
        }
        return true;
    }
    const int z = zeroRow;
    // Interval z ends at 0, where the integral is 0 by definition; both loops start from this
    // record.
    intervals[z].integral = 0.0;
    for (int i = z + 1; i < n; ++i)
        intervals[i].integral = intervals[i - 1].integral +
                                (intervals[i].to - intervals[i - 1].to) * g(intervals[i].value);
    // Going down from 0: the integral at an interval's lower end belongs to the record below.
    double upper = 0.0;
    for (int i = z; i >= 0; --i) {
        const double lowerX = i > 0 ? intervals[i - 1].to : range.xMin;
        const double upperX = intervals[i].to;
        // With breakpoints -2, 0, 3, the value 5 below 0 gives (-2 - 0) * 5 = -10 at x = -2,
        // stored in record 0. The lowest interval has no record below it, so its lower end goes to
        // integralX0 and integral0.
        const double lower = upper + (lowerX - upperX) * g(intervals[i].value);
        if (i > 0) {
            intervals[i - 1].integral = lower;
        } else {
            integralX0 = range.xMin;
            integral0 = lower;
        }
        upper = lower;
    }
    return true;
}

void PwlTable::EraseRow(int i) {
    const AnsiString from = rows[i].from;
    rows.erase(rows.begin() + i);
    // The next row takes over the erased row's span, so its From becomes the end of the row above,
    // or the erased row's own From at the top. At least two rows are needed, as rows.back() must
    // exist afterwards.
    if (i < Count()) rows[i].from = i > 0 ? rows[i - 1].to : from;
    rows.back().to = "inf";
}

void PwlTable::SplitSelected() {
    if (rows.empty()) return;
    const int s = std::clamp(selRow, 0, Count() - 1);
    // Both halves start as copies, so the lower one keeps the old end and value and the new
    // breakpoint is all that has to be set.
    rows.insert(rows.begin() + s + 1, rows[s]);
    const int n = Count();
    double to = 0.0;
    // Tested first because a single row ends at "inf", from which no midpoint can be computed.
    if (n == 2) {
        rows[0].to = "1.0";
    } else if (s == 0) {
        ReadCell(rows[0].to, to);
        // A symmetric table's first interval starts at 0 and is halved, while a non-symmetric one
        // starts at -inf and has no middle, so the breakpoint goes 1 below its end.
        rows[0].to = PwlCellText(symmetric ? to / 2.0 : to - 1.0);
    } else if (s == n - 2) {
        // The interval [x, inf) gets the breakpoint x + 1.
        double x = 0.0;
        ReadCell(rows[s - 1].to, x);
        rows[s].to = PwlCellText(x + 1.0);
    } else {
        double from = 0.0;
        ReadCell(rows[s - 1].to, from);
        ReadCell(rows[s].to, to);
        rows[s].to = PwlCellText((from + to) / 2.0);
    }
    rows[s + 1].from = rows[s].to;
}

bool PwlTable::RemoveSelected() {
    if (Count() < 2 || selRow < 0 || selRow >= Count()) return false;
    double t = 1.0;
    // Removing the row that ends at 0 would take away the breakpoint that separates the two sides
    // of a non-symmetric table.
    if (!symmetric && selRow < Count() - 1 && ReadCell(rows[selRow].to, t) && t == 0.0)
        return false;
    EraseRow(selRow);
    return true;
}

bool PwlTable::AcceptRange(const AnsiString& fromText, const AnsiString& toText, double& from,
                           double& to, const PwlPrompts& prompts) const {
    if (!ReadPwlNumber(fromText, "From", from, prompts) ||
        !ReadPwlNumber(toText, "To", to, prompts))
        return false;
    if (symmetric) {
        // A symmetric table has no rows below 0, so a negative start is raised to 0 instead of
        // being refused. Equal limits are accepted and stand for a single point.
        if (from < 0.0) from = 0.0;
        if (to <= 0.0) {
            prompts.Error("", "To <= 0");
            return false;
        }
    }
    if (from > to) {
        prompts.Error("", "To < From");
        return false;
    }
    return true;
}

bool PwlTable::AddPointsCommand(const AnsiString& fromText, const AnsiString& toText,
                                const AnsiString& stepText, const PwlPrompts& prompts) {
    double from = 0.0, to = 0.0, step = 0.0;
    if (!AcceptRange(fromText, toText, from, to, prompts)) return false;
    if (!ReadPwlNumber(stepText, "Step", step, prompts)) return false;
    if (!(step > 0.0)) {
        prompts.Error("", "Step <= 0");
        return false;
    }
    // From 0 to 10 with a step of 0.01 the quotient is about 1000, the size at which the question
    // appears; a No leaves the table as it was.
    if ((to - from) / step >= 1000.0 &&
        !prompts.Ask("", "Number of points >= 1000\nAdd points anyway?"))
        return false;
    AddPoints(from, to, step, prompts);
    return true;
}

void PwlTable::AddPoints(double from, double to, double step, const PwlPrompts& prompts) {
    double x = from;
    int counter = 0;
    while (CompareValues(x, to) <= 0) {
        // The counter counts steps, including those skipped because the point is 0 or exists
        // already. Stopping here keeps the points added so far.
        if (counter >= 1000) {
            if (!prompts.Ask("", "1000 points added. Continue?")) break;
            counter = 0;
        }
        // 0 is a breakpoint of every non-symmetric table and the start of a symmetric one.
        if (x != 0.0) {
            int split = Count() - 1;
            bool exists = false;
            // Looks for the first breakpoint at or above x, whose row is the interval holding x;
            // when there is none, the last row is split. Adding 2 to breakpoints 1 and 4 splits
            // the row from 1 to 4 into 1 to 2 and 2 to 4. This relies on the rows being sorted.
            for (int r = 0; r + 1 < Count(); ++r) {
                double t = 0.0;
                if (!ReadCell(rows[r].to, t)) continue;
                const int c = CompareValues(t, x);
                if (c == 0) exists = true;
                if (c >= 0) {
                    split = r;
                    break;
                }
            }
            if (!exists) {
                rows.insert(rows.begin() + split + 1, rows[split]);
                rows[split].to = PwlCellText(x);
                rows[split + 1].from = rows[split].to;
            }
        }
        x += step;
        ++counter;
    }
}

void PwlTable::RemovePoints(double from, double to) {
    if (Count() < 2) return;
    for (int r = 0; r + 1 < Count(); ++r) {
        double t = 0.0;
        // Both limits are inclusive, and a cell that is not a plain number is left alone.
        if (!ReadCell(rows[r].to, t) || t < from || t > to) continue;
        if (!symmetric && t == 0.0) continue;
        EraseRow(r);
        // The erase moved the following rows up by one, so the scan starts again from the top; the
        // loop's increment turns -1 into 0.
        r = -1;
    }
}

void PwlTable::MakeSymmetric() {
    // The button of the state the table is in changes nothing: a second click must not drop
    // the rows the first one kept.
    if (symmetric) return;
    negRows.clear();
    if (zeroRow >= 0 && zeroRow < Count() - 1) {
        // The rows up to the one that ends at 0 are set aside, so the first row left starts at 0.
        // This uses the zeroRow that InsertZero found in the last check.
        negRows.assign(rows.begin(), rows.begin() + zeroRow + 1);
        rows.erase(rows.begin(), rows.begin() + zeroRow + 1);
    }
    symmetric = true;
}

void PwlTable::MakeNonSymmetric() {
    if (!symmetric) return;
    // Puts the rows set aside back in front, the last of them ending at 0. If none were kept, the
    // next check inserts the breakpoint 0 itself.
    rows.insert(rows.begin(), negRows.begin(), negRows.end());
    symmetric = false;
}

bool PwlTable::ClearAll(const PwlPrompts& prompts) {
    if (!prompts.AskBeforeLoss("", "Do you want to delete all data?")) return false;
    // The rows kept from the negative side go too, or a later switch to non-symmetric would bring
    // back deleted data.
    negRows.clear();
    selRow = 0;
    if (symmetric)
        rows = {{"0", "1.0", "inf"}};
    else
        rows = {{"", "1.0", "0"}, {"0", "1.0", "inf"}};
    return true;
}

AnsiString PwlTable::DataFileText() const {
    AnsiString text;
    for (const PwlRow& row : rows)
        text += row.value + "," + row.to + "\r\n";
    return text;
}

bool PwlTable::WriteDataFile(const AnsiString& fileName, const PwlPrompts& prompts) const {
    if (kx9::WriteFileReplacing(fileName, DataFileText())) return true;
    prompts.Error("Save PWL data", "Error: Cannot write file");
    return false;
}

bool PwlTable::ReadDataFile(const AnsiString& fileName, const PwlPrompts& prompts) {
    const AnsiString caption = "Open PWL data";
    TStringList lines;
    if (!LoadFromFile(&lines, fileName)) {
        prompts.Error(caption, "Error: " + m_global_errstr);
        return false;
    }
    const int n = lines.Count();
    if (n == 0) {
        prompts.Error(caption, "Error: Empty file");
        return false;
    }
    // The whole file is read before the table changes, so a faulty line leaves it as it was.
    std::vector<PwlRow> read(n);
    bool sym = true;
    for (int i = 0; i < n; ++i) {
        const AnsiString line = "Error: Line " + std::to_string(i + 1);
        kx9::StringList fields;
        fields.SetCommaText(lines[i]);
        const bool last = i == n - 1;
        // The last line needs a value alone, since its end is replaced by "inf" below whatever it
        // holds.
        if (fields.Count() < (last ? 1 : 2) || kx9::Trim(fields[0]).empty() ||
            (!last && kx9::Trim(fields[1]).empty())) {
            prompts.Error(caption, line + " has too few fields");
            return false;
        }
        double v = 0.0;
        if (!indig(fields[0], v)) {
            prompts.Error(caption, line + ": " + m_global_errstr);
            return false;
        }
        read[i].value = fields[0];
        if (last) break;
        if (!indig(fields[1], v)) {
            prompts.Error(caption, line + ": " + m_global_errstr);
            return false;
        }
        // The same rule as in SetText: a breakpoint at 0 makes the table non-symmetric. Sorting,
        // merging and the range are left to the next check.
        if (v == 0.0) sym = false;
        read[i].to = fields[1];
        read[i + 1].from = fields[1];
    }
    read[0].from = sym ? "0" : "-inf";
    read[n - 1].to = "inf";
    rows = std::move(read);
    symmetric = sym;
    return true;
}
