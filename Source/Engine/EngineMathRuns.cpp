#include "EngineMath.h"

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

template <typename Lane>
BREWLINGER_RUN_BODY Double4 gather (const float* values, Lane&& lane) noexcept
{
    return Double4 { lane (values[0]), lane (values[1]), lane (values[2]), lane (values[3]) };
}

BREWLINGER_RUN_BODY void scatter (float* values, Double4 results) noexcept
{
    for (std::size_t i = 0; i < lanes; ++i)
        values[i] = static_cast<float> (results[i]);
}

BREWLINGER_RUN_BODY void tanhRunBody (float* values, std::size_t count) noexcept
{
    std::size_t i = 0;
    for (; i + lanes <= count; i += lanes)
    {
        float* four = values + i;
        const auto magnitudes = detail::tanhOfExponent (gather (four, detail::tanhExponent));
        for (std::size_t k = 0; k < lanes; ++k)
            four[k] = detail::withSignOf (static_cast<float> (magnitudes[k]), four[k]);
    }
    for (; i < count; ++i)
        values[i] = tanh (values[i]);
}

BREWLINGER_RUN_BODY void expRunBody (float* values, std::size_t count) noexcept
{
    std::size_t i = 0;
    for (; i + lanes <= count; i += lanes)
        scatter (values + i, detail::expOf (gather (values + i, [] (float x) { return static_cast<double> (detail::clampExpArgument (x)); })));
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
        const auto reduced = detail::reduceSin (gather (values + i, [] (float x) { return static_cast<double> (x); }));
        const Double4 value = (reduced.quadrant & 1) != 0 ? detail::cosPolynomial (reduced.r) : detail::sinPolynomial (reduced.r);
        scatter (values + i, (reduced.quadrant & 2) != 0 ? -value : value);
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
