/*
 * Turns the text of a piecewise-linear characteristic into a table of segments and serves slope
 * and offset from it. InitPWL has to succeed first; CheckPWL then compares the segment of an
 * argument with the owner's state and may move that state, and GetKU reads the line of the state,
 * not of an argument. The arrays count segments from 0 at the lowest, the state counts from the
 * origin, and m_base converts between the two.
 */
#include "solver/PWL.h"

#include "document/Cmp.h"
#include "platform/StringList.h"
#include "solver/Calc.h"
#include "values/ErrStr.h"
#include "values/NumText.h"

#include <cmath>
#include <new>

// The owner's state is left alone here; the next build sets it to 0. Clearing m_built_text is what
// makes that build happen instead of the early return.
void CPWL::ClearPWL() {
    m_x = {};
    m_k = {};
    m_u = {};
    m_count = 0;
    m_base = 0;
    m_top = 0;
    m_built_text.clear();
}

// A failed table is built again, and its fault reported again, by the next InitPWL.
bool CPWL::Fail(CCalc* calc, const AnsiString& message) {
    m_built_text.clear();
    if (calc && m_owner) calc->SetCmpError(m_owner, message.c_str());
    return false;
}

bool CPWL::InitPWL(CCalc* calc) {
    if (m_text.empty()) {
        ClearPWL();
        return Fail(calc, "Wrong number of PWL parameters");
    }
    if (m_text == m_built_text) return true;
    ClearPWL();
    m_built_text = m_text;
    if (m_owner) m_owner->state = 0;

    kx9::StringList items;
    items.SetCommaText(m_text);
    const int n_items = items.Count();
    if (n_items % 2 == 0) return Fail(calc, "Wrong number of PWL parameters");
    const auto read = [&](int item, double& v) {
        if (indig(items[item], v)) return true;
        return Fail(calc, "PWL error: " + m_global_errstr);
    };

    const int slopes = (n_items + 1) / 2;
    const int breaks = slopes - 1;
    bool full = false;
    for (int j = 1; j <= breaks && !full; ++j) {
        double x = 0.0;
        if (!read(2 * j - 1, x)) return false;
        full = x == 0.0;
    }
    // A mirrored table stores the entered half from index breaks upward and leaves the lower
    // places for the reflection. For "1,2,3" that is 3 segments: slope 3 below -2, slope 1 up to
    // 2, slope 3 above.
    const int count = full ? slopes : n_items;
    const int offset = full ? 0 : breaks;
    try {
        m_x.assign(count, 0.0);
        m_k.assign(count, 0.0);
        m_u.assign(count, 0.0);
    } catch (const std::bad_alloc&) {
        ClearPWL();
        return Fail(calc, "No enough memory");
    }
    m_count = count;

    const bool with_function = !m_function_title.empty();
    for (int j = 0; j < slopes; ++j) {
        if (j >= 1 && !read(2 * j - 1, m_x[offset + j])) return false;
        double k = 0.0;
        if (!read(2 * j, k)) return false;
        if (with_function) {
            if (m_inverse) {
                if (k == 0.0) return Fail(calc, "Zero value not allowed");
                // An infinite reciprocal is accepted and gives slope 0, while 0 would give an
                // infinite slope and spoil the offsets.
                k = 1.0 / k;
            } else if (std::isinf(k)) {
                return Fail(calc, "Infinite value not allowed");
            }
        }
        m_k[offset + j] = k;
    }
    const int n = m_count;
    if (!full)
        for (int i = 0; i < breaks; ++i) {
            m_k[i] = m_k[n - 1 - i];
            m_x[i + 1] = -m_x[n - 1 - i];
        }

    // The integrated function at the breakpoints, relative to x1.
    if (with_function)
        for (int i = 2; i < n; ++i)
            m_u[i] = m_u[i - 1] + (m_x[i] - m_x[i - 1]) * m_k[i - 1];

    // Finds the first boundary not below 0; the segment under it gets number 0. For "1,2,3" the
    // boundaries are -2 and 2, so a = 2, m_base = -1 and m_top = 1. With a breakpoint at exactly
    // 0, segment 0 ends there and the argument 0 itself falls in segment 1.
    int a = 1;
    while (a < n && m_x[a] < 0.0)
        ++a;
    m_base = 1 - a;
    m_top = n - 1 + m_base;

    if (with_function) {
        // The segment of the origin passes through the origin, then the values at the
        // breakpoints become the offsets of each segment.
        const int r = a < n ? a : a - 1;
        // Moves the whole curve so that the origin's segment has the value k * x at its edge. For
        // "1,2,3" m_u starts as 0, 0, 4, the shift is 2 * 1 - 4 = -2, and the final offsets are 4,
        // 0, -4: at v = 2 both 1 * 2 + 0 and 3 * 2 - 4 give 2.
        const double shift = m_x[r] * m_k[a - 1] - m_u[r];
        for (double& u : m_u)
            u += shift;
        if (n > 1) {
            m_u[0] = m_u[1] - m_x[1] * m_k[0];
            for (int i = 1; i < n; ++i)
                m_u[i] -= m_x[i] * m_k[i];
        }
        // Set outright, so that rounding in the sums above leaves no residue at the origin.
        m_u[a - 1] = 0.0;
    }
    return true;
}

// An unbuilt table gives 0, and a NaN argument fails the first comparison and gives the lowest
// segment.
std::int32_t CPWL::FindSegment(double v) const {
    int i = 1;
    while (i < m_count && v >= m_x[i])
        ++i;
    return m_base + i - 1;
}

bool CPWL::CheckPWL(double v, bool commit) {
    if (!m_owner) return false;
    const std::int32_t s = FindSegment(v);
    std::int32_t& state = m_owner->state;
    const bool changed = s != state;
    // A jump from -1 to 1 stops at 0 and still returns true; a second call with the same v then
    // moves on to 1.
    if (changed && commit) state = (s > 0 && state < 0) || (s < 0 && state > 0) ? 0 : s;
    return changed;
}

void CPWL::GetKU(double* k, double* u) const {
    double slope = 0.0;
    double offset = 0.0;
    if (m_count > 0) {
        // Without an owner the segment of the origin is read.
        std::int32_t i = (m_owner ? m_owner->state : 0) - m_base;
        if (i < 0) i = 0;
        if (i >= m_count) i = m_count - 1;
        slope = m_k[i];
        offset = m_u[i];
    }
    if (k) *k = slope;
    if (u) *u = offset;
}
