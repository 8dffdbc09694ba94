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
#include <cmath>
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

// 2^(j/32) for j = 0..31.
constexpr std::array<double, 32> powersOfTwoIn32nds {
    0x1.0000000000000p+0, 0x1.059b0d3158574p+0, 0x1.0b5586cf9890fp+0, 0x1.11301d0125b51p+0,
    0x1.172b83c7d517bp+0, 0x1.1d4873168b9aap+0, 0x1.2387a6e756238p+0, 0x1.29e9df51fdee1p+0,
    0x1.306fe0a31b715p+0, 0x1.371a7373aa9cbp+0, 0x1.3dea64c123422p+0, 0x1.44e086061892dp+0,
    0x1.4bfdad5362a27p+0, 0x1.5342b569d4f82p+0, 0x1.5ab07dd485429p+0, 0x1.6247eb03a5585p+0,
    0x1.6a09e667f3bcdp+0, 0x1.71f75e8ec5f74p+0, 0x1.7a11473eb0187p+0, 0x1.82589994cce13p+0,
    0x1.8ace5422aa0dbp+0, 0x1.93737b0cdc5e5p+0, 0x1.9c49182a3f090p+0, 0x1.a5503b23e255dp+0,
    0x1.ae89f995ad3adp+0, 0x1.b7f76f2fb5e47p+0, 0x1.c199bdd85529cp+0, 0x1.cb720dcef9069p+0,
    0x1.d5818dcfba487p+0, 0x1.dfc97337b9b5fp+0, 0x1.ea4afa2a490dap+0, 0x1.f50765b6e4540p+0
};

constexpr double stepsPerLn2 = 0x1.71547652b82fep+5; // 32 / ln 2
// ln 2 / 32 in two parts; the first has 38 significant bits, so its product with any step
// count used here (below 2^13) is exact.
constexpr double ln2StepHigh = 0x1.62e42fefa0000p-6;
constexpr double ln2StepLow = 0x1.cf79abc9e3b3ap-45;

#if defined(__GNUC__) || defined(__clang__)
 #define BREWLINGER_MATH_PAIRS 1
// Two doubles side by side in one vector register (SSE2 or NEON): each lane takes exactly the
// operations of the scalar code, so a pair gives the same bits as two scalar calls.
// The integer lanes are the type a comparison of the doubles yields: GCC spells its 64-bit lanes
// long and clang long long, and only the compiler's own type meets its masks and the lane
// tables below.
using Double2 = double __attribute__ ((vector_size (16)));
using Int2 = decltype (Double2 {} < Double2 {});

// Four: one AVX register, or two SSE2 registers where the processor has no AVX.
using Double4 = double __attribute__ ((vector_size (32)));
using Int4 = decltype (Double4 {} < Double4 {});

template <typename Real>
using IntsFor = decltype (Real {} < Real {}); // lane masks have the width of the lanes

template <typename Real>
inline IntsFor<Real> lowBitsOf (Real shifted) noexcept
{
    IntsFor<Real> bits;
    std::memcpy (&bits, &shifted, sizeof bits);
    return bits - INT64_C (0x4338000000000000);
}
#else
 #define BREWLINGER_MATH_PAIRS 0
#endif

inline std::uint64_t powerOfTwoIn32ndsBits (std::int64_t k) noexcept
{
    std::uint64_t bits;
    std::memcpy (&bits, &powersOfTwoIn32nds[(std::size_t) (k & 31)], sizeof bits);
    return bits;
}

// 2^(k >> 5) x 2^((k & 31) / 32). The power of two only adds (k >> 5) to the exponent field
// of the table entry, which is the exact product: the scale never leaves the normal range for
// the arguments these functions let through.
template <typename Bits> // std::uint64_t, or a vector of them
inline Bits exponentFieldOfStep (Bits k) noexcept
{
    return (k & ~std::uint64_t { 31 }) << 47;
}

inline double scaleForStep (std::int64_t k) noexcept
{
    const std::uint64_t bits = powerOfTwoIn32ndsBits (k) + exponentFieldOfStep (static_cast<std::uint64_t> (k));
    double value;
    std::memcpy (&value, &bits, sizeof value);
    return value;
}

#if BREWLINGER_MATH_PAIRS
template <typename Ints>
struct LanesOf;

template <>
struct LanesOf<Int2>
{
    using Real = Double2;
    using Bits = std::uint64_t __attribute__ ((vector_size (16)));
};

template <>
struct LanesOf<Int4>
{
    using Real = Double4;
    using Bits = std::uint64_t __attribute__ ((vector_size (32)));
};

template <typename Ints>
inline typename LanesOf<Ints>::Real scaleForStep (Ints k) noexcept
{
    using Bits = typename LanesOf<Ints>::Bits;

    Bits bits;
    for (std::size_t lane = 0; lane < sizeof (Ints) / sizeof (std::int64_t); ++lane)
        bits[lane] = powerOfTwoIn32ndsBits (k[lane]);
    bits += exponentFieldOfStep (__builtin_convertvector (k, Bits));

    typename LanesOf<Ints>::Real value;
    std::memcpy (&value, &bits, sizeof value);
    return value;
}
#endif

// exp (y) = scale x (1 + expm1Reduced), with |reduced argument r| <= ln 2 / 64. The polynomial
// is Taylor's to degree 5 (remainder below 3e-15 relative), evaluated in two halves that run
// side by side rather than one long Horner chain.
template <typename Real>
struct ReducedExp
{
    Real scale;        // 2^m x 2^(j/32), exact
    Real expm1Reduced; // e^r - 1, accurate relative to itself even for tiny r
};

template <typename Real>
inline ReducedExp<Real> reduceExp (Real y) noexcept
{
    const Real shifted = y * stepsPerLn2 + roundingShifter;
    const auto k = lowBitsOf (shifted);
    const Real kd = shifted - roundingShifter;
    const Real r = (y - kd * ln2StepHigh) - kd * ln2StepLow;

    const Real r2 = r * r;
    const Real low = 0x1p-1 + r * 0x1.5555555555555p-3;              // 1/2 + r/6
    const Real high = 0x1.5555555555555p-5 + r * 0x1.1111111111111p-7; // 1/24 + r/120
    const Real p = r + (r2 * low + (r2 * r2) * high);
    return { scaleForStep (k), p };
}

// Keeps the binary exponent of the scale inside the double range; beyond these bounds the
// float result is 0 or infinity anyway. NaN passes through both comparisons unchanged.
inline float clampExpArgument (float x) noexcept
{
    const float low = x < -160.0f ? -160.0f : x;
    return low > 160.0f ? 160.0f : low;
}

template <typename Real>
inline Real expOf (Real y) noexcept
{
    const auto reduced = reduceExp (y);
    return reduced.scale + reduced.scale * reduced.expm1Reduced;
}

// e^y - 1 for 0 <= y <= 20, accurate relative to itself down to the smallest y.
template <typename Real>
inline Real expm1Of (Real y) noexcept
{
    const auto reduced = reduceExp (y);
    return (reduced.scale - 1.0) + reduced.scale * reduced.expm1Reduced;
}

constexpr float tanhSaturation = 10.0f; // tanh is 1 in float from about 9.01 on

// 2 |x|, limited to 2 x tanhSaturation; NaN stays NaN. The magnitude clears the sign bit rather
// than asking whether x is negative: audio changes sign at random, and a branch on it would be
// mispredicted half the time. (The sign of a zero makes no difference to the result.)
inline double tanhExponent (float x) noexcept
{
    const float magnitude = std::fabs (x);
    return 2.0 * static_cast<double> (magnitude > tanhSaturation ? tanhSaturation : magnitude);
}

template <typename Real>
inline Real tanhOfExponent (Real y) noexcept
{
    const Real em1 = expm1Of (y);
    return em1 / (em1 + 2.0);
}

constexpr double twoOverPi = 0x1.45f306dc9c883p-1;
// pi / 2 in two parts; the first has 33 significant bits.
constexpr double halfPiHigh = 0x1.921fb54400000p+0;
constexpr double halfPiLow = 0x1.0b4611a626331p-34;

// Taylor to degree 11 and 12 on |r| <= pi / 4 (remainders below 1e-11 and 1e-12), in powers
// of r^4 so that the terms run side by side.
template <typename Real>
inline Real sinPolynomial (Real r) noexcept
{
    const Real s = r * r;
    const Real s2 = s * s;
    const Real low = -0x1.5555555555555p-3 + s * 0x1.1111111111111p-7;    // -1/3! + s/5!
    const Real middle = -0x1.a01a01a01a01ap-13 + s * 0x1.71de3a556c734p-19; // -1/7! + s/9!
    const double high = -0x1.ae64567f544e4p-26;                           // -1/11!
    return r + (r * s) * (low + s2 * (middle + s2 * high));
}

template <typename Real>
inline Real cosPolynomial (Real r) noexcept
{
    const Real s = r * r;
    const Real s2 = s * s;
    const Real low = -0x1p-1 + s * 0x1.5555555555555p-5;                   // -1/2! + s/4!
    const Real middle = -0x1.6c16c16c16c17p-10 + s * 0x1.a01a01a01a01ap-16; // -1/6! + s/8!
    const Real high = -0x1.27e4fb7789f5cp-22 + s * 0x1.1eed8eff8d898p-29;  // -1/10! + s/12!
    return 1.0 + s * (low + s2 * (middle + s2 * high));
}

// x = k pi / 2 + r with |r| <= pi / 4; the quadrant is k mod 4.
template <typename Real>
struct ReducedSin
{
    decltype (lowBitsOf (Real {})) quadrant;
    Real r;
};

template <typename Real>
inline ReducedSin<Real> reduceSin (Real x) noexcept
{
    const Real shifted = x * twoOverPi + roundingShifter;
    const auto quadrant = lowBitsOf (shifted);
    const Real k = shifted - roundingShifter;
    return { quadrant, (x - k * halfPiHigh) - k * halfPiLow };
}

} // namespace detail

// e^x: within one unit in the last place over the whole float range.
inline float exp (float x) noexcept
{
    return static_cast<float> (detail::expOf (static_cast<double> (detail::clampExpArgument (x))));
}

// 10^(decibels / 20), the exponent formed in double. Beyond +-1000 dB the gain is 0 or infinity
// in float anyway.
inline float decibelsToGain (float decibels) noexcept
{
    const float low = decibels < -1000.0f ? -1000.0f : decibels;
    const float limited = low > 1000.0f ? 1000.0f : low;
    return static_cast<float> (detail::expOf (static_cast<double> (limited) * 0x1.d791c5f888822p-4)); // ln 10 / 20
}

// tanh (x): within one unit in the last place for every float, odd, exactly +-1 from about
// +-9.01 on, NaN for NaN. No branches, so the two channels' calls can run side by side.
inline float tanh (float x) noexcept
{
    return detail::withSignOf (static_cast<float> (detail::tanhOfExponent (detail::tanhExponent (x))), x);
}

// e^a and e^b at once, each exactly as exp gives it.
inline void expPair (float a, float b, float& expA, float& expB) noexcept
{
#if BREWLINGER_MATH_PAIRS
    const auto both = detail::expOf (detail::Double2 { static_cast<double> (detail::clampExpArgument (a)),
                                                       static_cast<double> (detail::clampExpArgument (b)) });
    expA = static_cast<float> (both[0]);
    expB = static_cast<float> (both[1]);
#else
    expA = exp (a);
    expB = exp (b);
#endif
}

// tanh of the left and the right sample at once, each exactly as tanh gives it.
inline void tanhPair (float& left, float& right) noexcept
{
#if BREWLINGER_MATH_PAIRS
    const auto both = detail::tanhOfExponent (detail::Double2 { detail::tanhExponent (left), detail::tanhExponent (right) });
    left = detail::withSignOf (static_cast<float> (both[0]), left);
    right = detail::withSignOf (static_cast<float> (both[1]), right);
#else
    left = tanh (left);
    right = tanh (right);
#endif
}

// sin (x) for |x| <= 2^20 (the engine's angles lie in [0, 2 pi]): within one unit in the last
// place there.
inline float sin (float x) noexcept
{
    const auto reduced = detail::reduceSin (static_cast<double> (x));
    const double value = (reduced.quadrant & 1) != 0 ? detail::cosPolynomial (reduced.r) : detail::sinPolynomial (reduced.r);
    return static_cast<float> ((reduced.quadrant & 2) != 0 ? -value : value);
}

// Whole runs of values in place, four at a time side by side, each exactly as the function of
// the same name above gives it. Where the processor has AVX2 the four lanes share one register
// (the same IEEE operations, so the same bits); elsewhere they take two SSE2 registers.
struct RunFunctions
{
    void (*tanh) (float* values, std::size_t count) noexcept;
    void (*exp) (float* values, std::size_t count) noexcept;
    void (*sin) (float* values, std::size_t count) noexcept;
};

const RunFunctions& portableRunFunctions() noexcept;
const RunFunctions* wideRunFunctions() noexcept; // nullptr where the processor has no AVX2
const RunFunctions& fastestRunFunctions() noexcept;

} // namespace brewlinger::math
