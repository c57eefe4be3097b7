// The PWL editor's table without its widget. The first byte picks the labels (none, a C(V)
// with its integral, an R(V) whose integral is over 1 / R) and whether the rest is a data file
// or a parameter text; the lines after the first are interval commands:
//   S split, R remove, Y symmetric, N non-symmetric, C clear, F data file written and read,
//   A from,to,step add points, D from,to remove points, P expr,index approximate over the
//   breakpoints, I expr,index,from,to,count approximate in a range.
// After every check the table holds: ascending finite breakpoints (all above 0 when symmetric,
// one at 0 otherwise), values that read, one record per interval and a sampleable range; a
// table that passed keeps its numbers when its text is read and checked again.

#include "gui/editors/PwlTable.h"

#include "FuzzSupport.h"
#include "gui/editors/PwlApprox.h"
#include "platform/StringList.h"
#include "values/NumText.h"

#include <cmath>
#include <string>
#include <vector>

namespace {

const PwlLabels kLabels[] = {
    {},
    {"V", "C, F", "C(V)", "Q(V)", false},
    {"V", "R, Ohm", "R(V)", "I(V)", true},
};

// No question is answered Yes but the one for more than 100 intervals, so no command runs
// long; no message is shown.
PwlPrompts Prompts() {
    PwlPrompts p;
    p.ask = [](const AnsiString&, const AnsiString& text) {
        return text.rfind("Number of intervals", 0) == 0 ||
               text.rfind("Do you want to delete", 0) == 0;
    };
    return p;
}

void CheckTable(const PwlTable& t, const AnsiString& input) {
    const int n = t.Count();
    kx9fuzz::Check(n >= 1, "a table keeps an interval", input);
    kx9fuzz::Check(t.intervals.size() == static_cast<std::size_t>(n), "one record per interval",
                   input, t.Text());
    kx9fuzz::Check(t.rows.back().to == "inf", "the last interval runs to inf", input, t.Text());
    const PwlRange& r = t.range;
    // Breakpoints far apart leave a side narrower than a sample out of the aligned range.
    kx9fuzz::Check(std::isfinite(r.xMin) && std::isfinite(r.xMax) && r.xMin <= 0.0 &&
                       r.xMax >= 0.0 && r.xMin < r.xMax && r.zeroIndex >= 0 && r.zeroIndex <= 1000,
                   "the range holds 0 and can be sampled", input, t.Text());
    double below = -INFINITY;
    int zeros = 0;
    for (int i = 0; i < n; ++i) {
        double v = 0.0;
        kx9fuzz::Check(indig(t.rows[i].value, v) && !std::isnan(v), "a value reads", input,
                       t.rows[i].value);
        if (i == n - 1) break;
        double x = 0.0;
        kx9fuzz::Check(indig(t.rows[i].to, x) && std::isfinite(x), "a breakpoint reads finite",
                       input, t.rows[i].to);
        kx9fuzz::Check(x > below, "breakpoints ascend", input, t.Text());
        kx9fuzz::Check(!t.symmetric || x > 0.0, "a symmetric table lies above 0", input, t.Text());
        zeros += x == 0.0;
        below = x;
    }
    if (!t.symmetric) {
        kx9fuzz::Check(zeros == 1 && t.zeroRow >= 0 && t.zeroRow < n - 1,
                       "a non-symmetric table has its breakpoint 0", input, t.Text());
        double z = 1.0;
        indig(t.rows[t.zeroRow].to, z);
        kx9fuzz::Check(z == 0.0, "the zero row ends at 0", input, t.Text());
    }
}

// The numbers of the cells, in order.
std::vector<double> Numbers(const PwlTable& t) {
    std::vector<double> v;
    for (const PwlRow& r : t.rows)
        for (const AnsiString* cell : {&r.value, &r.to}) {
            double x = 0.0;
            indig(*cell, x);
            v.push_back(x);
        }
    return v;
}

// Checked again, a table that passed keeps its numbers; its text stays from the second check
// on (a -0 prints as -0, which reads as 0).
void CheckAgain(const PwlTable& t, const PwlLabels& labels, const AnsiString& input) {
    PwlTable again;
    again.SetText(t.Text(), Prompts());
    kx9fuzz::Check(again.Check(labels, nullptr, Prompts()), "a table that passed passes again",
                   input, t.Text());
    kx9fuzz::Check(Numbers(again) == Numbers(t), "a table that passed keeps its numbers", t.Text(),
                   again.Text());
    PwlTable third;
    third.SetText(again.Text(), Prompts());
    third.Check(labels, nullptr, Prompts());
    kx9fuzz::Check(third.Text() == again.Text(), "a table checked twice keeps its text",
                   again.Text(), third.Text());
}

std::vector<AnsiString> Fields(const AnsiString& text) {
    kx9::StringList list;
    list.SetCommaText(text);
    return list.Items();
}

AnsiString Field(const std::vector<AnsiString>& f, std::size_t i, const char* def) {
    return i < f.size() ? f[i] : AnsiString(def);
}

void Command(PwlTable& t, const AnsiString& line, const PwlLabels& labels, bool first) {
    if (line.empty()) return;
    const std::vector<AnsiString> f = Fields(line.substr(1));
    PwlFunction function;
    switch (line[0]) {
    case 'S':
        if (t.Count() < 4000) t.SplitSelected();
        break;
    case 'R':
        t.RemoveSelected();
        break;
    case 'Y':
        t.MakeSymmetric();
        break;
    case 'N':
        t.MakeNonSymmetric();
        break;
    case 'C':
        t.ClearAll(Prompts());
        break;
    case 'A':
        if (t.Count() < 2000)
            t.AddPointsCommand(Field(f, 0, "0"), Field(f, 1, "1"), Field(f, 2, ".1"), Prompts());
        break;
    case 'D': {
        double from = 0.0, to = 0.0;
        if (t.AcceptRange(Field(f, 0, "0"), Field(f, 1, "1"), from, to, Prompts()))
            t.RemovePoints(from, to);
        break;
    }
    case 'P':
    case 'I': {
        function.expression = Field(f, 0, "");
        function.funcIndex = Field(f, 1, "0") == "1" ? 1 : 0;
        function.inverse = labels.inverse;
        function.SetTable(t);
        if (line[0] == 'P') {
            ApproximateFunction(t, function, Prompts());
            break;
        }
        const AnsiString count = Field(f, 4, "10");
        // Thousands of intervals take seconds a command (the balancing of a non-symmetric
        // table moves one interval per pass), by the algorithm, not by a fault: only a first
        // command of a symmetric table may ask for them.
        if (kx9::ToIntDef(kx9::Trim(count), 10) > (first && t.symmetric ? 6000 : 1000)) break;
        ApproximateInRange(t, function, Field(f, 2, "0"), Field(f, 3, "1"), count, Prompts());
        break;
    }
    case 'F': {
        const std::string path = kx9fuzz::TempPath("table.txt");
        if (!t.WriteDataFile(path, Prompts())) break;
        const AnsiString before = t.Text();
        const bool symmetric = t.symmetric;
        kx9fuzz::Check(t.ReadDataFile(path, Prompts()), "a written data file reads", before);
        kx9fuzz::Check(t.Text() == before && t.symmetric == symmetric,
                       "a data file reads back as written", before, t.Text());
        break;
    }
    default:
        break;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1 || size > 4096) return 0;
    const PwlLabels& labels = kLabels[data[0] % 3];
    const bool dataFile = (data[0] / 3) % 2 == 1;
    const AnsiString input = kx9fuzz::Input(data + 1, size - 1);
    kx9::StringList lines;
    std::size_t start = 0;
    while (start <= input.size()) {
        const std::size_t end = std::min(input.find('\n', start), input.size());
        lines.Add(input.substr(start, end - start));
        start = end + 1;
    }

    PwlTable table;
    if (dataFile) {
        // The whole input is the file; its lines are no commands then.
        const std::string path = kx9fuzz::TempPath("input.txt");
        kx9fuzz::WriteFile(path, input);
        if (!table.ReadDataFile(path, Prompts())) return 0;
        lines.Clear();
    } else {
        table.SetText(lines.Count() > 0 ? lines[0] : AnsiString(), Prompts());
    }
    const bool passed = table.Check(labels, nullptr, Prompts());
    CheckTable(table, input);
    if (passed) CheckAgain(table, labels, input);
    for (int i = dataFile ? 0 : 1; i < lines.Count() && i < 24; ++i) {
        Command(table, lines[i], labels, i == (dataFile ? 0 : 1));
        const bool ok = table.Check(labels, nullptr, Prompts());
        CheckTable(table, input);
        if (ok) CheckAgain(table, labels, input);
    }
    return 0;
}
