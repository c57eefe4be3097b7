// The radix-2 transform against exact bins and a direct sum, and each window against its
// definition.

#include "document/FFT.h"

#include <cmath>
#include <complex>
#include <gtest/gtest.h>
#include <vector>

namespace fft_test {

namespace {

constexpr double kPi = 3.14159265358979323846;

struct Samples {
    explicit Samples(int m) : re(std::size_t(1) << m, 0.0), im(std::size_t(1) << m, 0.0) {}
    std::complex<double> Bin(std::size_t k) const { return {re[k], im[k]}; }
    std::vector<double> re, im;
};

void ExpectBins(const Samples& s, const std::vector<std::complex<double>>& want, double tol) {
    ASSERT_EQ(s.re.size(), want.size());
    for (std::size_t k = 0; k < want.size(); ++k) {
        EXPECT_NEAR(s.re[k], want[k].real(), tol) << k;
        EXPECT_NEAR(s.im[k], want[k].imag(), tol) << k;
    }
}

TEST(FFT, ConstantAndSingleSampleGiveTheirExactBins) {
    Samples ones(3);
    ones.re.assign(8, 1.0);
    kx9::_fft(3, ones.re.data(), ones.im.data());
    std::vector<std::complex<double>> want(8);
    want[0] = 8.0;
    // The transform's pi has 12 digits: cos(pi / 2) is 5e-12.
    ExpectBins(ones, want, 1e-11);

    // The exponent is positive: a unit at sample 1 turns anticlockwise.
    Samples unit(2);
    unit.re[1] = 1.0;
    kx9::_fft(2, unit.re.data(), unit.im.data());
    ExpectBins(unit, {{1, 0}, {0, 1}, {-1, 0}, {0, -1}}, 1e-11);
}

TEST(FFT, SineAndSumOfSinesFallInTheirBins) {
    // sin(2 pi 5 j / 64): (e^{+i} - e^{-i}) / 2i puts i n/2 in bin 5 and -i n/2 in bin 59.
    const int m = 6;
    const std::size_t n = 64;
    Samples sine(m);
    for (std::size_t j = 0; j < n; ++j)
        sine.re[j] = std::sin(2 * kPi * 5.0 * double(j) / double(n));
    kx9::_fft(m, sine.re.data(), sine.im.data());
    std::vector<std::complex<double>> want(n);
    want[5] = {0, 32};
    want[59] = {0, -32};
    ExpectBins(sine, want, 1e-8);

    // 1 + 3 cos(3 theta) + 2 sin(7 theta), theta = 2 pi j / n.
    Samples sum(m);
    for (std::size_t j = 0; j < n; ++j) {
        const double th = 2 * kPi * double(j) / double(n);
        sum.re[j] = 1 + 3 * std::cos(3 * th) + 2 * std::sin(7 * th);
    }
    kx9::_fft(m, sum.re.data(), sum.im.data());
    want.assign(n, {});
    want[0] = 64.0;
    want[3] = want[61] = 96.0;
    want[7] = {0, 64};
    want[57] = {0, -64};
    ExpectBins(sum, want, 1e-8);
}

TEST(FFT, LongComplexTransformMatchesTheDirectSum) {
    const int m = 10;
    const std::size_t n = 1024;
    Samples s(m);
    for (std::size_t j = 0; j < n; ++j) {
        s.re[j] = std::cos(0.37 * double(j)) + 0.001 * double(j % 17);
        s.im[j] = std::sin(0.11 * double(j * j % 101));
    }
    std::vector<std::complex<double>> want(n);
    for (std::size_t k = 0; k < n; ++k)
        for (std::size_t j = 0; j < n; ++j)
            want[k] += std::complex<double>(s.re[j], s.im[j]) *
                       std::polar(1.0, 2 * kPi * double(j * k % n) / double(n));
    kx9::_fft(m, s.re.data(), s.im.data());
    ExpectBins(s, want, 1e-7);
}

TEST(FFT, StageCountsOutsideTheRangeLeaveTheSamples) {
    for (int m : {-1, 0, kx9::kMaxFFTStages + 1, 32}) {
        double re[2] = {1, 2};
        double im[2] = {3, 4};
        kx9::_fft(m, re, im);
        kx9::_fft_window(m, 1, re);
        EXPECT_EQ(re[0], 1) << m;
        EXPECT_EQ(re[1], 2) << m;
        EXPECT_EQ(im[0], 3) << m;
        EXPECT_EQ(im[1], 4) << m;
    }
}

// The factor of each window at sample i of the first half of h, as the window is defined.
double Defined(int type, double i, double h) {
    const double th = kPi * i / h;
    const double c = std::cos(th);
    switch (type) {
    case 1:
        return 1 - c;
    case 2:
        return 1 - 0.46164 / 0.53836 * c;
    case 3:
        return std::exp(-0.5 * std::pow(2.5 * (i - h) / h, 2)) / 0.49486516;
    case 4:
        return 2 * i / h;
    case 5:
        return 1 - (0.48 * (0.5 - i / h) + 0.38 * c) / 0.62;
    case 6:
        return 1 - (0.5 * c - 0.08 * std::cos(2 * th)) / 0.42;
    case 7:
        return 1 + (-0.487396 * c + 0.144232 * std::cos(2 * th) - 0.012604 * std::cos(3 * th)) /
                       0.355768;
    case 8:
        return 1 + (-0.41663158 * c + 0.277263158 * std::cos(2 * th) -
                    0.083578947 * std::cos(3 * th) + 0.006947368 * std::cos(4 * th)) /
                       0.21557895;
    default:
        return 1.5 * (1 - std::pow((i - h) / h, 2));
    }
}

TEST(FFTWindow, EachTypeIsItsDefinitionMirroredWithAMeanNearOne) {
    const int m = 12;
    const std::size_t n = 4096;
    const std::size_t h = n / 2;
    for (int type = 1; type <= 9; ++type) {
        std::vector<double> data(n, 2.0);
        kx9::_fft_window(m, type, data.data());
        double sum = 0;
        for (std::size_t i = 0; i < h; ++i) {
            const double w = Defined(type, double(i), double(h));
            ASSERT_NEAR(data[i], 2 * w, 1e-9) << type << " " << i;
            ASSERT_EQ(data[n - 1 - i], data[i]) << type << " " << i;
            sum += 2 * w;
        }
        // The cosine terms leave a remainder of the order of 1 / h on the sampled array.
        EXPECT_NEAR(sum / double(n), 1.0, 3.0 / double(h)) << type;
        // The middle holds the largest factor or near it, the ends the smallest.
        EXPECT_LT(data[0], data[h]) << type;
    }
}

TEST(FFTWindow, HannOnFourOnesAndTypesWithoutAWindow) {
    double data[4] = {1, 1, 1, 1};
    kx9::_fft_window(2, 1, data);
    EXPECT_NEAR(data[0], 0, 1e-12);
    EXPECT_NEAR(data[1], 1, 1e-11);
    EXPECT_NEAR(data[2], 1, 1e-11);
    EXPECT_NEAR(data[3], 0, 1e-12);
    for (int type : {0, 10, -3}) {
        double same[4] = {1, 2, 3, 4};
        kx9::_fft_window(2, type, same);
        EXPECT_EQ(same[0], 1);
        EXPECT_EQ(same[3], 4);
    }
}

} // namespace

} // namespace fft_test
