/*
 * Gives the evaluator's tests a way to state a result together with its type. Short builder
 * functions make a Value, the case tables store it beside the expression text, and Matches checks
 * the evaluator's SNumber against it. Doubles must agree exactly, without a tolerance.
 */
#pragma once
// Expected typed values of the evaluator's tests and their exact comparison.

#include "values/Number.h"

#include <cmath>
#include <gtest/gtest.h>

namespace eval_test {

// An expected typed value.
struct Value {
    // Selects the fields that count: re for a double, re and im for a complex number, i for both
    // integer types and for bool.
    int type;
    double re = 0.0;
    double im = 0.0;
    long long i = 0;
};

inline Value D(double v) {
    return {NUM_DOUBLE, v, 0.0, 0};
}
inline Value C(double re, double im) {
    return {NUM_COMPLEX, re, im, 0};
}
inline Value L(long long v) {
    return {NUM_INT64, 0.0, 0.0, v};
}
inline Value I(long long v) {
    return {NUM_INT, 0.0, 0.0, v};
}
inline Value B(bool v) {
    return {NUM_BOOL, 0.0, 0.0, v ? 1 : 0};
}

// Doubles compare exactly (NaN equal to NaN, the sign of zero included).
inline ::testing::AssertionResult SameDouble(double got, double want) {
    // NaN must be handled first, because it fails every == comparison.
    if (std::isnan(want) && std::isnan(got)) return ::testing::AssertionSuccess();
    // The sign is checked separately since 0.0 == -0.0 is true.
    if (got == want && std::signbit(got) == std::signbit(want))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got " << got << ", want " << want;
}

inline ::testing::AssertionResult Matches(const SNumber& got, const Value& want) {
    // The type is compared before any value, so an int 2 does not match a double 2.0.
    if (got.type != want.type)
        return ::testing::AssertionFailure() << "type " << got.type << ", want " << want.type;
    switch (want.type) {
    case NUM_COMPLEX: {
        auto re = SameDouble(got.d, want.re);
        if (!re) return re << " (real part)";
        auto im = SameDouble(got.im, want.im);
        if (!im) return im << " (imaginary part)";
        return ::testing::AssertionSuccess();
    }
    case NUM_DOUBLE:
        return SameDouble(got.d, want.re);
    case NUM_INT64:
        if (got.i64 == want.i) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "got " << got.i64 << ", want " << want.i;
    case NUM_INT:
        if (got.i == want.i) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "got " << got.i << ", want " << want.i;
    // Bool lands here, with its expected value held as 0 or 1 in i.
    default:
        if (got.b == (want.i != 0)) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "got " << got.b << ", want " << want.i;
    }
}

// A row of a value table and of a message table.
struct ValueCase {
    const char* text;
    Value want;
};

struct ErrorCase {
    const char* text;
    const char* message;
};

} // namespace eval_test
