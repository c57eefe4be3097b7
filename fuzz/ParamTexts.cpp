// Parameter texts, number texts and name=value texts. The first byte picks the reader, the
// rest is the text:
//   0  a number text: one that reads prints in engineering form and keeps that text once
//      read back and printed again (zero aside: -0.0 prints as -0, which reads as the
//      integer 0);
//   1  a formula parameter: an accepted plain value shows a text that gives the same value;
//   2  a choice and the three switch kinds: the value stays in its range;
//   3  a name=value text: every field with a valid name, written back as a list value, reads
//      back as its value.

#include "FuzzSupport.h"
#include "values/Formula.h"
#include "values/NameValue.h"
#include "values/NumText.h"
#include "values/Param.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace {

void NumberText(const AnsiString& text) {
    double v = 0.0;
    if (!indig(text, v) || !std::isfinite(v) || v == 0.0) return;
    for (int digits : {12, 6}) {
        const AnsiString printed = sprintf3(v, digits);
        const std::size_t e = printed.find('e');
        const double mantissa = std::fabs(std::strtod(printed.substr(0, e).c_str(), nullptr));
        kx9fuzz::Check(mantissa >= 1.0 && mantissa < 1000.0,
                       "a printed mantissa lies from 1 to below 1000", text, printed);
        double back = 0.0;
        kx9fuzz::Check(indig(printed, back), "a printed number reads", printed);
        kx9fuzz::Check(sprintf3(back, digits) == printed, "a number read back prints the same",
                       printed, sprintf3(back, digits));
    }
}

void FormulaText(const AnsiString& text) {
    CFormula f;
    CParam row(CParam::kFormula, "R", "Ohm");
    row.value = &f;
    bool ok = false;
    row.SetText(text, nullptr, ok);
    if (!ok || !f.text.empty() || f.invalid || !std::isfinite(f.value)) return;
    const AnsiString shown = row.GetText();
    CFormula g;
    CParam again(CParam::kFormula, "R", "Ohm");
    again.value = &g;
    again.SetText(shown, nullptr, ok);
    kx9fuzz::Check(ok && g.value == f.value, "a shown value gives the same value", text, shown);
}

void ChoiceText(const AnsiString& text) {
    static const char* const texts[] = {"Linear", "Log", "Exp", nullptr};
    SText choice{2, texts};
    CParam row(CParam::kChoice, "Slope", nullptr);
    row.value = &choice;
    bool ok = false;
    row.SetText(text, nullptr, ok);
    kx9fuzz::Check(choice.index >= 0 && choice.index < 3, "a choice stays in its table", text);
    for (std::int32_t kind : {CParam::kOnOff, CParam::kYesNo, CParam::kHighLow}) {
        std::int32_t on = 7;
        CParam flag(kind, "Active", nullptr);
        flag.value = &on;
        flag.SetText(text, nullptr, ok);
        kx9fuzz::Check(!ok || on == 0 || on == 1, "a switch is 0 or 1", text);
    }
}

void NameValueText(const AnsiString& text) {
    std::vector<AnsiString> names;
    std::vector<AnsiString> values;
    AnsiString written;
    const int count = get_csv_count(text);
    for (int i = 0; i < count; ++i) {
        AnsiString name;
        AnsiString value;
        parse_name_value(get_csv(text, i), name, value);
        if (is_valid_name(name) != 0 || value.find_first_of("{}") != AnsiString::npos) continue;
        bool seen = false;
        for (const AnsiString& n : names)
            seen = seen || n == name;
        if (seen) continue;
        names.push_back(name);
        values.push_back(value);
        add_csv_list(written, name, value);
    }
    for (std::size_t i = 0; i < names.size(); ++i)
        kx9fuzz::Check(get_csv_list(written, names[i], "none") == values[i],
                       "a written list value reads back", written, values[i]);
    std::vector<AnsiString> items;
    parse_params(text, items);
    AnsiString left;
    AnsiString right;
    AnsiString index;
    find_equal_sign(text, left, right, index);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1 || size > 4096) return 0;
    const AnsiString text = kx9fuzz::Input(data + 1, size - 1);
    switch (data[0] % 4) {
    case 0:
        NumberText(text);
        break;
    case 1:
        FormulaText(text);
        break;
    case 2:
        ChoiceText(text);
        break;
    default:
        NameValueText(text);
        break;
    }
    return 0;
}
