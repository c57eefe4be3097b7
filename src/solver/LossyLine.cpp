/*
 * Models a lossy two-way delay as a row of cells, each holding a forward and a backward wave, with
 * the losses lumped at the boundaries between cells. CreateLine sizes the row from the delay and
 * the time step and works out the boundary coefficients, so it has to succeed before the rest does
 * anything useful. WriteLineDelay then feeds the waves entering both ends and moves the row on by
 * as many steps as time has passed, and GetLine reads what arrives at the ends. The bytes held are
 * counted in the attached analysis.
 */
#include "solver/LossyLine.h"

#include "document/Tran.h"
#include "solver/Calc.h"

#include <cmath>
#include <new>

namespace {

constexpr double kPi = 3.14159265358;
constexpr double kSqrt10 = 3.1622776601683795;

bool PositiveFinite(double v) {
    return v > 0.0 && std::isfinite(v);
}

} // namespace

CLossyLine::~CLossyLine() {
    ClearLine();
}

// The bytes counted move along with the line, so the old analysis gives back exactly what the new
// one takes on.
void CLossyLine::SetAnalysis(CTran* tran) {
    if (tran == m_analysis) return;
    if (m_analysis) m_analysis->SubMemory(m_bytes);
    m_analysis = tran;
    if (m_analysis) m_analysis->AddMemory(m_bytes);
}

void CLossyLine::ClearLine() {
    m_cell = {};
    for (SSection& section : m_sections)
        section.h = {};
    m_section_count = 0;
    m_p = {};
    m_s = {};
    m_dielectric = false;
    m_cells = 0;
    if (m_analysis) m_analysis->SubMemory(m_bytes);
    m_bytes = 0;
}

bool CLossyLine::CreateLine(CCalc* calc) {
    ClearLine();
    // Written as a negated comparison so that a NaN delay is refused too; the step is tested
    // likewise.
    if (!(delay > 0.0)) return calc->SetCmpError(component, "t <= 0.0");
    const double step = calc->tran_step;
    if (!(step > 0.0)) return calc->SetCmpError(component, "step <= 0.0");
    m_step = step;
    bool ok = false;
    try {
        ok = Allocate(step);
    } catch (const std::bad_alloc&) {
        ok = false;
    }
    if (!ok) {
        // Nothing was counted yet: the bytes only leave the line.
        m_bytes = 0;
        ClearLine();
        return calc->SetCmpError(component, "No enough memory");
    }
    if (m_analysis) m_analysis->AddMemory(m_bytes);
    return true;
}

// Everything of CreateLine after the checks; false for a size beyond an int, and
// std::bad_alloc when an array cannot be had.
bool CLossyLine::Allocate(double step) {
    const double cells = std::ceil(delay / step);
    // Also a quotient that is infinite or no number.
    if (!(cells <= double(kMaxCells))) return false;
    // Two cells at least, so that there is a boundary and n - 1 below is no zero divisor. A delay
    // of 1 ns at a step of 0.3 ns gives 4 cells and 3 boundaries.
    const int n = cells <= 1.0 ? 2 : int(cells);
    const std::size_t boundaries = std::size_t(n) - 1;
    m_next_shift = 0.0;
    m_cell.assign(std::size_t(n), SCell{});
    m_cells = n;
    m_bytes += 16 * std::uint64_t(n);
    const double ns = delay * 1e9 / double(n - 1);
    m_r1 = r * ns;
    m_g1 = G * ns;
    m_rs = m_r1;
    const bool with_fg = m_g1 > 0.0 && PositiveFinite(fG);
    const double q = with_fg ? 2.0 * step * kPi * fG * 1e6 / m_g1 : 0.0;
    if (m_r1 > 0.0) {
        if (PositiveFinite(fr)) {
            double R = m_r1 * (kSqrt10 - 1.0);
            double L = m_r1 / 10.0 / (fr * 1e6);
            // Each section's L/R is a tenth of the one before, and the first that is no longer
            // than the step ends the ladder. With fr = 1 and a step of 1 ns they are about 46, 4.6
            // and 0.46 ns: three sections.
            while (m_section_count < 4) {
                SSection& section = m_sections[std::size_t(m_section_count++)];
                section.R = R;
                section.L = L;
                const double xl = L / step;
                // R in parallel with L, the latter taken as the resistance L/step of an implicit
                // Euler step; b is the share of the gap to the total current that the inductor
                // current closes in a step.
                section.a = R * xl / (xl + R);
                section.b = R / (xl + R);
                m_rs += section.a;
                section.h.assign(boundaries, 0.0);
                m_bytes += 8 * std::uint64_t(boundaries);
                if (!(L / R > step)) break;
                R *= kSqrt10;
                L /= kSqrt10;
            }
        }
        m_A = -1.0 - m_rs / z0 - 0.5 * m_rs * m_g1;
        m_B = 1.0 - m_rs / z0 + 0.5 * m_rs * m_g1;
        m_dielectric = with_fg;
        if (m_dielectric) {
            m_p.assign(boundaries, 0.0);
            m_s.assign(boundaries, 0.0);
            m_bytes += 16 * std::uint64_t(boundaries);
            m_A -= 0.5 * m_rs / q;
            m_B += 0.5 * m_rs / q;
            m_D = 0.5 * m_rs / z0 / q;
        }
        // Taken last, from the final A: it is the reciprocal determinant of the two equations
        // Shift solves at each boundary.
        m_C = 1.0 / (m_A * m_A - 1.0);
    } else if (m_g1 > 0.0) {
        m_A = 1.0 + z0 * m_g1;
        m_B = 1.0 - z0 * m_g1;
        m_dielectric = with_fg;
        if (m_dielectric) {
            m_p.assign(boundaries, 0.0);
            m_bytes += 8 * std::uint64_t(boundaries);
            m_A += z0 / q;
            m_B -= z0 / q;
            m_D = 1.0 / q;
        }
        m_C = 1.0 / (m_A * m_A - 1.0);
    }
    return true;
}

void CLossyLine::WriteLineDelay(double t, double va, double vb) {
    if (!(delay > 0.0) || m_cells == 0) return;
    if (t <= 0.0) {
        for (SCell& cell : m_cell)
            cell = {va, vb};
        // The steady state stands for the shift at 0, so that a wave takes N steps.
        m_next_shift = m_step;
        return;
    }
    // A call that skips several steps shifts once for each, with the same end values: after a
    // shift at 1 with a step of 1, t = 3.5 shifts for 2 and 3.
    while (t >= m_next_shift) {
        Shift(va, vb);
        const double next = m_next_shift + m_step;
        // A step below the time's resolution would never get past t.
        if (!(next > m_next_shift)) break;
        m_next_shift = next;
    }
}

void CLossyLine::Shift(double va, double vb) {
    const bool lossless = m_rs <= 0.0 && m_g1 <= 0.0;
    const bool series = m_rs > 0.0;
    double carry = va;
    const std::size_t last = std::size_t(m_cells) - 1;
    // Works in place: x and y are the old waves meeting at boundary i, read before they are
    // overwritten, and carry is the new forward wave for cell i + 1. Without losses, forward 5, 6,
    // 7 with va = 4 becomes 4, 5, 6.
    for (std::size_t i = 0; i < last; ++i) {
        const double x = m_cell[i].forward;
        const double y = m_cell[i + 1].backward;
        m_cell[i].forward = carry;
        if (lossless) {
            m_cell[i].backward = y;
            carry = x;
        } else if (!series) {
            double s1 = m_B * x + y;
            double s2 = m_B * y + x;
            if (m_dielectric) {
                s1 += m_D * m_p[i];
                s2 += m_D * m_p[i];
            }
            m_cell[i].backward = (m_A * s1 - s2) * m_C;
            carry = (m_A * s2 - s1) * m_C;
            // One memory is enough here: without a series resistance x + back equals y + carry, so
            // both sides of the boundary share this value.
            if (m_dielectric) m_p[i] = (y + carry) * z0;
        } else {
            double H = 0.0;
            for (int k = 0; k < m_section_count; ++k)
                H += m_sections[std::size_t(k)].a * m_sections[std::size_t(k)].h[i];
            double u = m_B * x - y - H / z0;
            double w = m_B * y - x + H / z0;
            if (m_dielectric) {
                u -= m_D * m_p[i];
                w -= m_D * m_s[i];
            }
            const double back = (m_A * u - w) * m_C;
            m_cell[i].backward = back;
            carry = (m_A * w - u) * m_C;
            const double P = (x + back) * z0;
            const double S = (y + carry) * z0;
            if (m_dielectric) {
                m_p[i] = P;
                m_s[i] = S;
            }
            if (m_section_count > 0) {
                // The current through the series branch, from the drop P - S across it and the
                // sections' old currents in H; h must therefore not be updated before this.
                const double I = (H + S - P) / m_rs;
                for (int k = 0; k < m_section_count; ++k) {
                    SSection& section = m_sections[std::size_t(k)];
                    section.h[i] += (I - section.h[i]) * section.b;
                }
            }
        }
    }
    m_cell[last].forward = carry;
    m_cell[last].backward = vb;
}

void CLossyLine::GetLine(double* far, double* near) const {
    if (m_cells == 0) {
        *far = 0.0;
        *near = 0.0;
        return;
    }
    *far = m_cell[std::size_t(m_cells) - 1].forward;
    *near = m_cell[0].backward;
}
