/*
 * Fills an SRationalPoly, either by copying coefficient values or by multiplying out a text of
 * roots. The roots way starts from the constant 1 and multiplies in one factor per real root or
 * conjugate pair, in place, then scales the numerator by the gain. The coefficient checks report
 * through CParamChecks and change no polynomial. Horner evaluates either array at a complex point.
 */
#include "models/PolyRoots.h"

#include "platform/StringList.h"
#include "platform/Text.h"
#include "values/NumText.h"
#include "values/TextFile.h"

#include <algorithm>
#include <cmath>

namespace elem {

namespace {

const char* const kB[] = {"b0", "b1", "b2", "b3", "b4", "b5"};
const char* const kA[] = {"a0", "a1", "a2", "a3", "a4", "a5"};

// The polynomial times (x - r).
void MultiplyReal(double* p, double r) {
    // Runs downwards so that p[k - 1] still holds its old value. Root 2 on the constant 1 gives
    // p[1] = 1, p[0] = -2, that is x - 2.
    for (int k = kMaxPolyOrder; k > 0; --k)
        p[k] = p[k - 1] - r * p[k];
    p[0] = -r * p[0];
}

// The polynomial times (x^2 - 2 r x + r^2 + i^2), the root r + j i with its conjugate.
void MultiplyPair(double* p, double r, double i) {
    const double q = r * r + i * i;
    for (int k = kMaxPolyOrder; k >= 0; --k) {
        const double p1 = k >= 1 ? p[k - 1] : 0.0;
        const double p2 = k >= 2 ? p[k - 2] : 0.0;
        p[k] = p2 - 2 * r * p1 + q * p[k];
    }
}

bool Number(const TStringList& items, int index, double& v) {
    return index < items.Count() && indig(kx9::Trim(items[index]), v);
}

} // namespace

void PolyFromCoefs(SRationalPoly& p, const CFormula* b, const CFormula* a, int order) {
    p.n = std::clamp(order, 0, kMaxPolyOrder);
    // Copies all six values whatever the order, so b and a must each hold six formulas; n alone
    // tells which count.
    for (int k = 0; k <= kMaxPolyOrder; ++k) {
        p.B[k] = b[k].value;
        p.A[k] = a[k].value;
    }
}

bool RootsToPoly(const AnsiString& roots, double k, SRationalPoly& p) {
    // Both products need the constant 1 to start from. After a false return p may be partly
    // multiplied, with n still 0.
    p = SRationalPoly{};
    TStringList items;
    SetStringListCommaText(&items, roots);
    if (items.Count() < 3) return true;
    int pos = 0;
    int counts[2] = {0, 0};
    for (int group = 0; group < 2; ++group) {
        double* poly = group == 0 ? p.B : p.A;
        double declared = 0.0;
        // More roots than the coefficients hold would lose terms or run past them; a count
        // that is not whole would shift every item after it.
        if (!Number(items, pos++, declared) || declared < 0 || declared > kMaxPolyOrder ||
            declared != std::floor(declared))
            return false;
        const int count = static_cast<int>(declared);
        for (int taken = 0; taken < count;) {
            double r = 0.0;
            double i = 0.0;
            if (!Number(items, pos, r) || !Number(items, pos + 1, i)) return false;
            if (i == 0.0) {
                MultiplyReal(poly, r);
                pos += 2;
                taken += 1;
                continue;
            }
            double rc = 0.0;
            double ic = 0.0;
            // A pair takes four items and counts as two roots: 1, 2, 1, -2 gives x^2 - 2x + 5.
            if (taken + 2 > count || !Number(items, pos + 2, rc) || !Number(items, pos + 3, ic))
                return false;
            MultiplyPair(poly, r, i);
            pos += 4;
            taken += 2;
        }
        counts[group] = count;
    }
    // One order serves both polynomials; the shorter has zeros above its own degree.
    p.n = std::max(counts[0], counts[1]);
    for (double& b : p.B)
        b *= k;
    return true;
}

void CheckPolyCoefs(CParamChecks& check, const CFormula* b, const CFormula* a, int order) {
    // At least 1, because b1 and a1 are checked at every order.
    order = std::clamp(order, 1, kMaxPolyOrder);
    const auto one = [&check](const char* name, const CFormula& f) {
        check.Formula(name, f) && check.FiniteEq(name, f);
    };
    one(kB[0], b[0]);
    one(kB[1], b[1]);
    one(kA[0], a[0]);
    one(kA[1], a[1]);
    for (int k = 2; k <= order; ++k) {
        one(kB[k], b[k]);
        one(kA[k], a[k]);
    }
    bool all_zero = true;
    for (int k = 0; k <= order; ++k)
        if (a[k].value != 0.0) all_zero = false; // NaN counts as non-zero
    if (all_zero) check.Fail("zero denominator");
}

std::complex<double> Horner(const double* p, int n, std::complex<double> v) {
    std::complex<double> sum = p[n];
    // For 1, 2, 3 at v = 2 the sum goes 3, 8, 17; with n = 0 it stays p[0].
    for (int k = n - 1; k >= 0; --k)
        sum = sum * v + p[k];
    return sum;
}

} // namespace elem
