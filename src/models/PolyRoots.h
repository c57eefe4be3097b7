#pragma once
// The polynomial forms that transfer functions and impedances share: a ratio of two
// polynomials of order 1 to 5 given by coefficient formulas, or by a gain and lists of zeros
// and poles that are multiplied out; the checks of the coefficients and the value of a
// polynomial at a complex point.

#include "models/ElemBase.h"
#include "platform/Text.h"
#include "values/Formula.h"

#include <complex>

namespace elem {

// The highest order of the polynomial models.
inline constexpr int kMaxPolyOrder = 5;

// The roots text that cannot be multiplied out.
inline constexpr const char* kRootsError = "Error converting roots to polynomials";

// Numerator B and denominator A by ascending powers, and the order that the stamps use.
struct SRationalPoly {
    int n = 0;
    double B[kMaxPolyOrder + 1] = {1, 0, 0, 0, 0, 0};
    double A[kMaxPolyOrder + 1] = {1, 0, 0, 0, 0, 0};
};

// The working polynomials of a Poly model of the given order from its coefficient formulas.
void PolyFromCoefs(SRationalPoly& p, const CFormula* b, const CFormula* a, int order);

// Multiplies out a roots text: the count of zeros, each zero as its real and imaginary part,
// then the count of poles and the poles likewise; a root with an imaginary part is taken with
// its conjugate, which follows it in the list. B is multiplied by k. A text of fewer than three
// items is the constant 1. False for a missing item, an item that is not a number, a count
// below 0 or above 5, or a pair where only one root of its group is left.
bool RootsToPoly(const AnsiString& roots, double k, SRationalPoly& p);

// The checks of a Poly model's coefficients: b0, b1, a0, a1, then b2, a2 and on up to the
// order, each " : formula error" or " = infinite"; then "zero denominator" when a0 up to the order
// are all exactly 0.
void CheckPolyCoefs(CParamChecks& check, const CFormula* b, const CFormula* a, int order);

// p[0] + p[1] v + ... + p[n] v^n by Horner's rule.
std::complex<double> Horner(const double* p, int n, std::complex<double> v);

} // namespace elem
