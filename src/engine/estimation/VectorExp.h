#pragma once
// exp and ln over an array in loops the compiler vectorises: the library's are a call per element.
//
// exp, for x <= 709: exp(x) = 2^k e^r with k = round(x / ln 2) and |r| <= ln 2 / 2, e^r by its Taylor polynomial of
// degree 12 (remainder below 2e-16 relative), 2^k put into the exponent bits directly. Arguments
// below -708, where exp leaves the normal doubles, give 0: the likelihood only ever takes exp of
// V - max V, where such terms are lost beside the largest one, exp(0) = 1.

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace engine {

inline void exponentialsInPlace(double *x, size_t n)
{
    constexpr double log2e = 1.4426950408889634074;
    constexpr double ln2High = 6.93147180369123816490e-01; // ln 2 in two parts, so that k ln 2 is exact
    constexpr double ln2Low = 1.90821492927058770002e-10;
    constexpr double round = 0x1.8p52; // adding it rounds to an integer held in the low bits
    for (size_t i = 0; i < n; ++i) {
        const double v = x[i] < -708.0 ? -708.0 : x[i];
        const double shifted = v * log2e + round;
        const double k = shifted - round;
        const double r = (v - k * ln2High) - k * ln2Low;
        double p = 1.0 / 479001600.0;
        p = p * r + 1.0 / 39916800.0;
        p = p * r + 1.0 / 3628800.0;
        p = p * r + 1.0 / 362880.0;
        p = p * r + 1.0 / 40320.0;
        p = p * r + 1.0 / 5040.0;
        p = p * r + 1.0 / 720.0;
        p = p * r + 1.0 / 120.0;
        p = p * r + 1.0 / 24.0;
        p = p * r + 1.0 / 6.0;
        p = p * r + 0.5;
        p = p * r + 1.0;
        p = p * r + 1.0;
        std::uint64_t bits;
        std::memcpy(&bits, &shifted, sizeof bits);
        bits = (bits + 1023) << 52;
        double scale;
        std::memcpy(&scale, &bits, sizeof scale);
        x[i] = x[i] < -708.0 ? 0.0 : p * scale;
    }
}

// ln, for normal positive x: x = 2^e m with m in [sqrt(1/2), sqrt(2)), ln x = e ln 2 + 2 atanh(s),
// s = (m - 1) / (m + 1), |s| <= 0.172, atanh by its series to s^23 (remainder below 1e-17).
inline void logarithmsInPlace(double *x, size_t n)
{
    constexpr double ln2 = 0.69314718055994530942;
    constexpr double sqrt2 = 1.41421356237309504880;
    constexpr std::uint64_t mantissa = (std::uint64_t(1) << 52) - 1;
    for (size_t i = 0; i < n; ++i) {
        const double value = x[i];
        std::uint64_t bits;
        std::memcpy(&bits, &value, sizeof bits);
        // m0 in [1, 2) and the exponent, as doubles (2^52 + its bits, less 2^52 and the bias); a
        // mantissa at or above sqrt(2) is halved and the exponent raised, so that m is in [sqrt(1/2), sqrt(2)).
        const std::uint64_t mBits = (bits & mantissa) | (std::uint64_t(1023) << 52);
        const std::uint64_t eBits = (bits >> 52) | 0x4330000000000000ull;
        double m, e;
        std::memcpy(&m, &mBits, sizeof m);
        std::memcpy(&e, &eBits, sizeof e);
        const bool up = m >= sqrt2;
        m = up ? 0.5 * m : m;
        e = e - (0x1p52 + 1023.0) + (up ? 1.0 : 0.0);
        const double s = (m - 1.0) / (m + 1.0);
        const double s2 = s * s;
        double p = 1.0 / 23.0;
        for (int k = 21; k >= 1; k -= 2)
            p = p * s2 + 1.0 / k;
        x[i] = e * ln2 + 2.0 * s * p;
    }
}

} // namespace engine
