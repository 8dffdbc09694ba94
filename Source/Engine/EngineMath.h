#pragma once

// The engine's own exponential, hyperbolic tangent and sine. C libraries each round these in
// their own way and change them between versions, so an engine built on them sounds a few bits
// different on every machine, and a stored render could not be checked anywhere else. These are
// plain IEEE double arithmetic (a range reduction and a short polynomial, no table lookups that
// depend on the data's sign, no library calls) rounded once to float at the end: the same bits on
// every platform, and within a unit in the last place of the true value.
//
// Every translation unit that includes this header must be compiled without contraction of
// multiply-adds (-ffp-contract=off) and without fast-math: a fused multiply-add rounds once
// where the formulas below round twice. The build sets both for the engine and for everything
// that compares against it.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace brewlinger::math
{

namespace detail
{
// Adding this to a double of magnitude below 2^51 rounds it to an integer (in the current
// rounding mode, always to nearest in this program) held in the low bits of the sum.
constexpr double roundingShifter = 0x1.8p52;

inline std::int64_t lowBitsOf (double shifted) noexcept
{
    std::int64_t bits;
    std::memcpy (&bits, &shifted, sizeof bits);
    return bits - INT64_C (0x4338000000000000); // the bits of roundingShifter itself
}

inline float withSignOf (float magnitude, float signSource) noexcept
{
    std::uint32_t bits, sign;
    std::memcpy (&bits, &magnitude, sizeof bits);
    std::memcpy (&sign, &signSource, sizeof sign);
    bits |= sign & 0x80000000u;
    float result;
    std::memcpy (&result, &bits, sizeof result);
    return result;
}

inline double powerOfTwo (std::int64_t exponent) noexcept
{
    const auto bits = static_cast<std::uint64_t> (exponent + 1023) << 52;
    double value;
    std::memcpy (&value, &bits, sizeof value);
    return value;
}

// 2^(j/8) for j = 0..7.
constexpr std::array<double, 8> eighthPowersOfTwo { 0x1.0000000000000p+0, 0x1.172b83c7d517bp+0,
                                                    0x1.306fe0a31b715p+0, 0x1.4bfdad5362a27p+0,
                                                    0x1.6a09e667f3bcdp+0, 0x1.8ace5422aa0dbp+0,
                                                    0x1.ae89f995ad3adp+0, 0x1.d5818dcfba487p+0 };

constexpr double eighthsPerLn2 = 0x1.71547652b82fep+3; // 8 / ln 2
// ln 2 / 8 in two parts; the first has 32 significant bits, so its product with any k used
// here is exact.
constexpr double ln2EighthHigh = 0x1.62e42ff000000p-4;
constexpr double ln2EighthLow = -0x1.718432a1b0e26p-38;

// exp (y) = scale x (1 + expm1Reduced), with |reduced argument| <= ln 2 / 16. The polynomial
// is Taylor's to degree 6, whose remainder (below 6e-14 relative) is far under a float's
// half unit.
struct ReducedExp
{
    double scale;        // 2^m x 2^(j/8), exact
    double expm1Reduced; // e^r - 1, accurate relative to itself even for tiny r
};

inline ReducedExp reduceExp (double y) noexcept
{
    const double shifted = y * eighthsPerLn2 + roundingShifter;
    const std::int64_t k = lowBitsOf (shifted);
    const double kd = shifted - roundingShifter;
    const double r = (y - kd * ln2EighthHigh) - kd * ln2EighthLow;

    const double p = r * (1.0 + r * (0x1p-1 + r * (0x1.5555555555555p-3 + r * (0x1.5555555555555p-5
                         + r * (0x1.1111111111111p-7 + r * 0x1.6c16c16c16c17p-10)))));
    const double scale = powerOfTwo (k >> 3) * eighthPowersOfTwo[(std::size_t) (k & 7)];
    return { scale, p };
}

// Keeps the binary exponent of the scale inside the double range; beyond these bounds the
// float result is 0 or infinity anyway. NaN passes through both comparisons unchanged.
inline double clampExpArgument (double y) noexcept
{
    const double low = y < -160.0 ? -160.0 : y;
    return low > 160.0 ? 160.0 : low;
}

inline double expOf (double y) noexcept
{
    const auto reduced = reduceExp (clampExpArgument (y));
    return reduced.scale + reduced.scale * reduced.expm1Reduced;
}

// e^y - 1 for 0 <= y <= 20, accurate relative to itself down to the smallest y.
inline double expm1Of (double y) noexcept
{
    const auto reduced = reduceExp (y);
    return (reduced.scale - 1.0) + reduced.scale * reduced.expm1Reduced;
}

constexpr double twoOverPi = 0x1.45f306dc9c883p-1;
// pi / 2 in two parts; the first has 33 significant bits.
constexpr double halfPiHigh = 0x1.921fb54400000p+0;
constexpr double halfPiLow = 0x1.0b4611a626331p-34;

// Taylor to degree 11 and 12 on |r| <= pi / 4: remainders below 1e-11 and 1e-12.
inline double sinPolynomial (double r) noexcept
{
    const double s = r * r;
    return r + r * s * (-0x1.5555555555555p-3 + s * (0x1.1111111111111p-7 + s * (-0x1.a01a01a01a01ap-13
                            + s * (0x1.71de3a556c734p-19 - s * 0x1.ae64567f544e4p-26))));
}

inline double cosPolynomial (double r) noexcept
{
    const double s = r * r;
    return 1.0 + s * (-0x1p-1 + s * (0x1.5555555555555p-5 + s * (-0x1.6c16c16c16c17p-10
                      + s * (0x1.a01a01a01a01ap-16 + s * (-0x1.27e4fb7789f5cp-22 + s * 0x1.1eed8eff8d898p-29)))));
}

constexpr double tanhSaturation = 10.0; // tanh is 1 in float from about 9.01 on
} // namespace detail

// e^x: within one unit in the last place over the whole float range.
inline float exp (float x) noexcept
{
    return static_cast<float> (detail::expOf (static_cast<double> (x)));
}

// 10^(decibels / 20), the exponent formed in double.
inline float decibelsToGain (float decibels) noexcept
{
    return static_cast<float> (detail::expOf (static_cast<double> (decibels) * 0x1.d791c5f888822p-4)); // ln 10 / 20
}

// tanh (x): within one unit in the last place for every float, odd, exactly +-1 from about
// +-9.01 on, NaN for NaN. No branches, so the two channels' calls can run side by side.
inline float tanh (float x) noexcept
{
    const double magnitude = static_cast<double> (x < 0.0f ? -x : x);
    const double y = 2.0 * (magnitude > detail::tanhSaturation ? detail::tanhSaturation : magnitude);
    const double em1 = detail::expm1Of (y);
    return detail::withSignOf (static_cast<float> (em1 / (em1 + 2.0)), x);
}

// sin (x) for |x| <= 2^20 (the engine's angles lie in [0, 2 pi]): within one unit in the last
// place there.
inline float sin (float x) noexcept
{
    const double xd = static_cast<double> (x);
    const double shifted = xd * detail::twoOverPi + detail::roundingShifter;
    const std::int64_t quadrant = detail::lowBitsOf (shifted);
    const double k = shifted - detail::roundingShifter;
    const double r = (xd - k * detail::halfPiHigh) - k * detail::halfPiLow;

    const double value = (quadrant & 1) != 0 ? detail::cosPolynomial (r) : detail::sinPolynomial (r);
    return static_cast<float> ((quadrant & 2) != 0 ? -value : value);
}

} // namespace brewlinger::math
