/*
 * Transforms 2^m complex samples in place, held as separate real and imaginary arrays, and weights
 * a real array of the same length with a window. The transform uses the positive exponent and does
 * not divide by the length, so a constant 1 gives n in re[0]. A stage count out of range leaves
 * the data untouched.
 */
#include "document/FFT.h"

#include <cmath>
#include <cstddef>
#include <utility>

namespace kx9 {

namespace {

constexpr double kPi = 3.14159265358;

// The factor of window type at sample i of the first half (h samples).
double WindowFactor(int type, std::size_t i, std::size_t h) {
    const double th = kPi * double(i) / double(h);
    const double c = std::cos(th);
    const double c2 = std::cos(2 * th);
    const double c3 = std::cos(3 * th);
    // The cases are scaled so that the factor averages about 1 over a long window: 1 - c runs from
    // 0 at the edge to nearly 2 in the middle.
    switch (type) {
    case 1:
        return 1 - c;
    case 2:
        return (0.53836 - 0.46164 * c) / 0.53836;
    case 3: {
        const double x = 2.5 * (double(i) - double(h)) / double(h);
        return std::exp(-0.5 * x * x) / 0.49486516;
    }
    case 4:
        return 2 * double(i) / double(h);
    case 5:
        return (0.62 - 0.48 * (0.5 - double(i) / double(h)) - 0.38 * c) / 0.62;
    case 6:
        return (0.42 - 0.5 * c + 0.08 * c2) / 0.42;
    case 7:
        return (0.355768 - 0.487396 * c + 0.144232 * c2 - 0.012604 * c3) / 0.355768;
    case 8:
        return (0.21557895 - 0.41663158 * c + 0.277263158 * c2 - 0.083578947 * c3 +
                0.006947368 * std::cos(4 * th)) /
               0.21557895;
    case 9: {
        const double x = (double(i) - double(h)) / double(h);
        return 1.5 * (1 - x * x);
    }
    default:
        return 1;
    }
}

} // namespace

void _fft(int m, double* re, double* im) {
    if (m < 1 || m > kMaxFFTStages) return;
    const std::size_t n = std::size_t(1) << m;
    // Bit reversal with a running reversed index.
    for (std::size_t i = 0, j = 0; i < n; ++i) {
        // Swapping only when i is below j exchanges each pair once; a second swap would undo it.
        if (i < j) {
            std::swap(re[i], re[j]);
            std::swap(im[i], im[j]);
        }
        std::size_t bit = n >> 1;
        // Adds one to j from the top bit down, carrying towards the low bits: for m = 3, j runs 0,
        // 4, 2, 6, 1, 5, 3, 7.
        while (bit != 0 && (j & bit) != 0) {
            j ^= bit;
            bit >>= 1;
        }
        j |= bit;
    }
    for (int l = 1; l <= m; ++l) {
        const std::size_t span = std::size_t(1) << l;
        const std::size_t half = span >> 1;
        const double sr = std::cos(kPi / double(half));
        const double si = std::sin(kPi / double(half));
        double wr = 1;
        double wi = 0;
        for (std::size_t j = 0; j < half; ++j) {
            for (std::size_t k = j; k < n; k += span) {
                const std::size_t p = k + half;
                const double tr = wr * re[p] - wi * im[p];
                const double ti = wr * im[p] + wi * re[p];
                // The differences are stored first, while re[k] and im[k] still hold their old
                // values.
                re[p] = re[k] - tr;
                im[p] = im[k] - ti;
                re[k] += tr;
                im[k] += ti;
            }
            // Turns the factor by pi / half; next keeps the old wr available for wi.
            const double next = wr * sr - wi * si;
            wi = wr * si + wi * sr;
            wr = next;
        }
    }
}

void _fft_window(int m, int type, double* data) {
    if (m < 1 || m > kMaxFFTStages || type < 1 || type > 9) return;
    const std::size_t n = std::size_t(1) << m;
    const std::size_t h = n >> 1;
    for (std::size_t i = 0; i < h; ++i) {
        // One factor serves both mirrored samples: with m = 3, i = 1 weights data[1] and data[6].
        const double w = WindowFactor(type, i, h);
        data[i] *= w;
        data[n - 1 - i] *= w;
    }
}

} // namespace kx9
