#pragma once
// A radix-2 discrete Fourier transform in place and the spectral windows for it.

namespace kx9 {

// The most stages (n = 2^m samples) either function takes; beyond it they do nothing.
inline constexpr int kMaxFFTStages = 30;

// X_k = sum over j of x_j e^(+2 pi i j k / n), unscaled, for the n = 2^m samples (re, im).
void _fft(int m, double* re, double* im);

// Multiplies the n = 2^m real samples by the window of the type, 1 to 9 (doubled Hann,
// Hamming, Gaussian over +-2.5, triangle, type 5, Blackman, Nuttall, flat top, Welch), each
// symmetric and scaled to a mean of about 1. Any other type leaves the samples as they are.
void _fft_window(int m, int type, double* data);

} // namespace kx9
