#include "Engine/EngineMath.h"

// The run functions: four values per step through the same lane-wise operations as the scalar
// functions. The bodies are templates forced inline into two entry points, one compiled for any
// x86-64 (or other) processor and, on x86-64, one for processors with AVX2; the choice is made
// once, from what the processor reports. Neither ever contracts a multiply-add.

#if defined(__GNUC__) && ! defined(__clang__) && (defined(__x86_64__) || defined(__i386__))
 #define BREWLINGER_WIDE_RUNS 1
#else
 #define BREWLINGER_WIDE_RUNS 0
#endif

namespace brewlinger::math
{

namespace
{
#if BREWLINGER_MATH_PAIRS
 #define BREWLINGER_RUN_BODY [[gnu::always_inline]] inline

constexpr std::size_t lanes = 4;
using detail::Double4;
using Float4 = float __attribute__ ((vector_size (16)));
using Bits4 = std::uint32_t __attribute__ ((vector_size (16)));

// Four floats in and out, their conversions to double and back, and their sign bits all go lane
// by lane in vector registers, as the scalar functions do them one at a time.
BREWLINGER_RUN_BODY Float4 load (const float* values) noexcept
{
    Float4 four;
    std::memcpy (&four, values, sizeof four);
    return four;
}

BREWLINGER_RUN_BODY void store (float* values, Float4 four) noexcept { std::memcpy (values, &four, sizeof four); }

BREWLINGER_RUN_BODY Bits4 bitsOf (Float4 four) noexcept
{
    Bits4 bits;
    std::memcpy (&bits, &four, sizeof bits);
    return bits;
}

BREWLINGER_RUN_BODY Float4 floatsOf (Bits4 bits) noexcept
{
    Float4 four;
    std::memcpy (&four, &bits, sizeof four);
    return four;
}

BREWLINGER_RUN_BODY Double4 widen (Float4 four) noexcept { return __builtin_convertvector (four, Double4); }
BREWLINGER_RUN_BODY Float4 narrow (Double4 four) noexcept { return __builtin_convertvector (four, Float4); }

BREWLINGER_RUN_BODY void tanhRunBody (float* values, std::size_t count) noexcept
{
    constexpr std::uint32_t signBit = 0x80000000u;
    std::size_t i = 0;
    for (; i + lanes <= count; i += lanes)
    {
        const Bits4 bits = bitsOf (load (values + i));
        const Float4 magnitude = floatsOf (bits & ~signBit);
        const Float4 limited = magnitude > detail::tanhSaturation ? Float4 {} + detail::tanhSaturation : magnitude;
        const Double4 tanhOfMagnitude = detail::tanhOfExponent (2.0 * widen (limited));
        store (values + i, floatsOf (bitsOf (narrow (tanhOfMagnitude)) | (bits & signBit)));
    }
    for (; i < count; ++i)
        values[i] = tanh (values[i]);
}

BREWLINGER_RUN_BODY void expRunBody (float* values, std::size_t count) noexcept
{
    std::size_t i = 0;
    for (; i + lanes <= count; i += lanes)
    {
        const Float4 x = load (values + i);
        const Float4 low = x < -160.0f ? Float4 {} - 160.0f : x; // as clampExpArgument
        const Float4 limited = low > 160.0f ? Float4 {} + 160.0f : low;
        store (values + i, narrow (detail::expOf (widen (limited))));
    }
    for (; i < count; ++i)
        values[i] = exp (values[i]);
}

// Both polynomials for every lane, then each lane takes the one its quadrant wants: cheaper
// than a branch per value, and each lane's operations are those of the scalar sin.
BREWLINGER_RUN_BODY void sinRunBody (float* values, std::size_t count) noexcept
{
    std::size_t i = 0;
    for (; i + lanes <= count; i += lanes)
    {
        const auto reduced = detail::reduceSin (widen (load (values + i)));
        const Double4 value = (reduced.quadrant & 1) != 0 ? detail::cosPolynomial (reduced.r) : detail::sinPolynomial (reduced.r);
        store (values + i, narrow ((reduced.quadrant & 2) != 0 ? -value : value));
    }
    for (; i < count; ++i)
        values[i] = sin (values[i]);
}

void tanhRun (float* values, std::size_t count) noexcept { tanhRunBody (values, count); }
void expRun (float* values, std::size_t count) noexcept { expRunBody (values, count); }
void sinRun (float* values, std::size_t count) noexcept { sinRunBody (values, count); }

 #if BREWLINGER_WIDE_RUNS
  #define BREWLINGER_WIDE [[gnu::target ("avx2")]]
BREWLINGER_WIDE void tanhRunWide (float* values, std::size_t count) noexcept { tanhRunBody (values, count); }
BREWLINGER_WIDE void expRunWide (float* values, std::size_t count) noexcept { expRunBody (values, count); }
BREWLINGER_WIDE void sinRunWide (float* values, std::size_t count) noexcept { sinRunBody (values, count); }
 #endif
#else
void tanhRun (float* values, std::size_t count) noexcept
{
    for (std::size_t i = 0; i < count; ++i)
        values[i] = tanh (values[i]);
}

void expRun (float* values, std::size_t count) noexcept
{
    for (std::size_t i = 0; i < count; ++i)
        values[i] = exp (values[i]);
}

void sinRun (float* values, std::size_t count) noexcept
{
    for (std::size_t i = 0; i < count; ++i)
        values[i] = sin (values[i]);
}
#endif

constexpr RunFunctions portable { tanhRun, expRun, sinRun };
#if BREWLINGER_WIDE_RUNS
constexpr RunFunctions wide { tanhRunWide, expRunWide, sinRunWide };
#endif
} // namespace

const RunFunctions& portableRunFunctions() noexcept { return portable; }

const RunFunctions* wideRunFunctions() noexcept
{
#if BREWLINGER_WIDE_RUNS
    __builtin_cpu_init(); // an engine built while statics are constructed may come before libgcc's own call
    return __builtin_cpu_supports ("avx2") ? &wide : nullptr;
#else
    return nullptr;
#endif
}

const RunFunctions& fastestRunFunctions() noexcept
{
    static const RunFunctions& fastest = wideRunFunctions() != nullptr ? *wideRunFunctions() : portable;
    return fastest;
}

} // namespace brewlinger::math
