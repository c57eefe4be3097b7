// Messages that name components: model errors, output drivers and infinite
// values.

#include "document/Cmp.h"
#include "solver/Calc.h"

namespace {

// "pin of X1.R2", or the full name alone when the pin has no name.
AnsiString PinPlace(const CCmp* cmp, int pin) {
    const AnsiString pin_name = cmp->GetPinName(pin);
    return pin_name.empty() ? cmp->GetFullName() : pin_name + " of " + cmp->GetFullName();
}

} // namespace

// With a message, appends a line naming the component; with null, puts the component's name in
// front of the text already in error_text. The result is false in both cases, so a caller can
// return it directly as its own failure.
bool CCalc::SetCmpError(CCmp* cmp, const char* msg) {
    if (msg)
        error_text += cmp->GetFullName() + " : " + msg + "\n";
    else
        error_text = cmp->GetFullName() + " : " + error_text;
    error_kind = 0;
    return false;
}

// Lets one output drive net n. The first caller is recorded in drivers, which calc_infinity_error
// later uses for names; any further call for that net fails, even for the same pin. The short
// circuit text replaces error_text, while the grounded output text is appended to it.
bool CCalc::CheckOut(int n, CCmp* cmp, int pin) {
    if (n == 0) {
        const AnsiString text = "grounded output " + cmp->GetPinName(pin);
        return SetCmpError(cmp, text.c_str());
    }
    SDriver& d = drivers[n];
    if (d.cmp == nullptr) {
        d = SDriver{cmp, pin};
        return true;
    }
    error_text = "Short circuit: " + PinPlace(d.cmp, d.pin) + ", " + PinPlace(cmp, pin);
    return false;
}

void CCalc::calc_infinity_error() {
    for (int i = 1; i < unknown_count; i++) {
        if (singular[i] != -1) continue;
        AnsiString kind = "Infinite voltage";
        AnsiString place = " : ";
        if (drivers[i].cmp) {
            place += PinPlace(drivers[i].cmp, drivers[i].pin);
        } else {
            bool found = false;
            for (const CCmp* cmp : run_cmps) {
                bool on_node = false;
                for (int p = 0; p < cmp->node_count && !on_node; p++)
                    on_node = cmp->nodes[p] == i;
                if (!on_node) continue;
                if (found) place += ", ";
                place += cmp->GetFullName();
                found = true;
            }
            // No pin lies on this unknown, so it is looked up among the components' extra nodes
            // and reported as a current of the first owner. Without an owner it stays a signal
            // with no name.
            if (!found) {
                kind = "Infinite signal";
                for (const CCmp* cmp : run_cmps) {
                    bool owns = false;
                    for (int e = 0; e < cmp->extra_count && !owns; e++)
                        owns = cmp->GetExtraNode(e) == i;
                    if (!owns) continue;
                    kind = "Infinite current";
                    place += cmp->GetFullName();
                    break;
                }
            }
        }
        const AnsiString message = kind + place;
        if (error_text.empty()) {
            error_text = message;
            continue;
        }
        // A message already in the text ends the report.
        std::size_t start = 0;
        // Compares whole lines, so "Infinite voltage : R1" is not taken as present because of a
        // line "Infinite voltage : R1, R2". A match returns from the method, not just from this
        // loop, leaving the remaining unknowns unreported.
        for (;;) {
            const std::size_t end = error_text.find('\n', start);
            const std::size_t len = (end == AnsiString::npos ? error_text.size() : end) - start;
            if (error_text.compare(start, len, message) == 0) return;
            if (end == AnsiString::npos) break;
            start = end + 1;
        }
        AddError(message.c_str());
    }
}
