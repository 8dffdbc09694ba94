// The engine's own exp, tanh and sin: accurate over every input the engine gives them, the same
// bits on every machine, and close enough to the C library's that the engine sounds as it did.

#include "EngineTestSupport.h"
#include "ReferenceEffectEngine.h"

#include "Engine/EffectEngine.h"
#include "Engine/EngineMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>

namespace brewlinger::testing
{
namespace
{

// Floats ordered as integers, so that the distance between two is their difference in units in
// the last place.
std::int64_t orderedBits (float value)
{
    std::int32_t bits;
    std::memcpy (&bits, &value, sizeof bits);
    return bits < 0 ? (std::int64_t) INT32_MIN - bits : (std::int64_t) bits;
}

float fromOrderedBits (std::int64_t ordered)
{
    const auto bits = (std::int32_t) (ordered < 0 ? (std::int64_t) INT32_MIN - ordered : ordered);
    float value;
    std::memcpy (&value, &bits, sizeof value);
    return value;
}

// The spacing of floats around the true value.
double unitInLastPlace (double exact)
{
    int exponent = 0;
    std::frexp (std::abs ((double) (float) exact), &exponent);
    return std::max (std::ldexp (1.0, exponent - 24), (double) std::numeric_limits<float>::denorm_min());
}

struct FunctionUnderTest
{
    const char* name;
    float (*own) (float);
    double (*exact) (double); // the C library in double precision
    float (*library) (float); // the C library in float, what the engine used before
    float low, high;          // every argument the engine can pass lies in here
};

// Filter coefficients reach -2 pi x 12980 / 8000; decays, the detector and the swing smoothing
// stay above -3.4. The soft clip and the crush shaping see any value; the modulation angle
// stays in [0, 2 pi].
const FunctionUnderTest functions[] = {
    { "exp", [] (float x) { return math::exp (x); }, [] (double x) { return std::exp (x); }, [] (float x) { return std::exp (x); }, -10.5f, 0.0f },
    { "tanh", [] (float x) { return math::tanh (x); }, [] (double x) { return std::tanh (x); }, [] (float x) { return std::tanh (x); }, -12.0f, 12.0f },
    { "sin", [] (float x) { return math::sin (x); }, [] (double x) { return std::sin (x); }, [] (float x) { return std::sin (x); }, 0.0f, 6.2831855f },
};

class OwnFunction : public ::testing::TestWithParam<FunctionUnderTest> {};

TEST_P (OwnFunction, StaysWithinHalfAUnitOfTheTrueValueAndTwoOfTheCLibrary)
{
    const auto& f = GetParam();
    constexpr std::int64_t stride = 97; // about twenty million arguments in all; the full scan agrees

    double worstError = 0.0;
    float worstArgument = 0.0f;
    std::int64_t worstLibraryDistance = 0;
    for (auto ordered = orderedBits (f.low); ordered <= orderedBits (f.high); ordered += stride)
    {
        const float x = fromOrderedBits (ordered);
        const float own = f.own (x);
        const double exact = f.exact ((double) x);

        const double error = std::abs ((double) own - exact) / unitInLastPlace (exact);
        if (error > worstError)
        {
            worstError = error;
            worstArgument = x;
        }
        worstLibraryDistance = std::max (worstLibraryDistance, std::abs (orderedBits (own) - orderedBits (f.library (x))));
    }

    std::printf ("%s on [%g, %g]: largest error %.4f ulp (at %a), largest distance from the C library's float function %lld ulp\n",
                 f.name, (double) f.low, (double) f.high, worstError, (double) worstArgument, (long long) worstLibraryDistance);
    EXPECT_LT (worstError, 0.51) << "at " << worstArgument;
    EXPECT_LE (worstLibraryDistance, 2);
}

INSTANTIATE_TEST_SUITE_P (EngineRanges, OwnFunction, ::testing::ValuesIn (functions),
                          [] (const auto& info) { return std::string (info.param.name); });

TEST (OwnFunctions, DecibelsBecomeGainsWithinHalfAUnit)
{
    double worstError = 0.0;
    for (float decibels = -40.0f; decibels <= 24.0f; decibels += 0.01f)
    {
        const double exact = std::pow (10.0, (double) decibels / 20.0);
        worstError = std::max (worstError, std::abs ((double) math::decibelsToGain (decibels) - exact) / unitInLastPlace (exact));
    }
    EXPECT_LT (worstError, 0.51);
    EXPECT_EQ (math::decibelsToGain (0.0f), 1.0f);
}

TEST (OwnFunctions, EdgesOfTheFloatRange)
{
    constexpr float infinity = std::numeric_limits<float>::infinity();
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();

    EXPECT_EQ (math::exp (0.0f), 1.0f);
    EXPECT_EQ (math::exp (-infinity), 0.0f);
    EXPECT_EQ (math::exp (-200.0f), 0.0f);
    EXPECT_EQ (math::exp (100.0f), infinity);
    EXPECT_EQ (math::exp (infinity), infinity);
    EXPECT_TRUE (std::isnan (math::exp (nan)));

    EXPECT_EQ (math::tanh (9.02f), 1.0f);
    EXPECT_EQ (math::tanh (-1.0e30f), -1.0f);
    EXPECT_EQ (math::tanh (infinity), 1.0f);
    EXPECT_EQ (math::tanh (-infinity), -1.0f);
    EXPECT_TRUE (std::signbit (math::tanh (-0.0f)));
    EXPECT_EQ (math::tanh (1.0e-30f), 1.0e-30f);
    EXPECT_TRUE (std::isnan (math::tanh (nan)));

    EXPECT_EQ (math::sin (0.0f), 0.0f);
}

// The engine takes both channels' soft clip, and two filter coefficients, at once.
TEST (OwnFunctions, PairsGiveTheBitsOfSingleCalls)
{
    TestNoise noise;
    for (int i = 0; i < 100000; ++i)
    {
        const float a = noise.next() * 12.0f, b = noise.next() * noise.next() * 12.0f;
        float tanhA = a, tanhB = b, expA = 0.0f, expB = 0.0f;
        math::tanhPair (tanhA, tanhB);
        math::expPair (a - 6.0f, b, expA, expB);
        ASSERT_TRUE (sameBits (tanhA, math::tanh (a)) && sameBits (tanhB, math::tanh (b))) << a << ", " << b;
        ASSERT_TRUE (sameBits (expA, math::exp (a - 6.0f)) && sameBits (expB, math::exp (b))) << a << ", " << b;
    }
}

// The engine takes runs of sines, exponentials and soft clips four at a time, with AVX2 where the
// processor has it: every variant this machine can run gives the bits of single calls, tails
// and awkward values included.
TEST (OwnFunctions, RunsGiveTheBitsOfSingleCalls)
{
    std::vector<const math::RunFunctions*> variants { &math::portableRunFunctions() };
    if (const auto* wide = math::wideRunFunctions())
        variants.push_back (wide);
    std::printf ("run variants on this machine: %zu\n", variants.size());

    constexpr float infinity = std::numeric_limits<float>::infinity();
    std::vector<float> values { 0.0f, -0.0f, infinity, -infinity, std::numeric_limits<float>::quiet_NaN(), 1.0e-30f,
                                -1.0e30f, 9.02f, -200.0f, 100.0f, 0.78539819f, 1.5707964f, 3.1415927f, 4.712389f };
    TestNoise noise;
    while (values.size() < 40000)
        values.push_back (noise.next() * (values.size() % 3 == 0 ? 12.0f : 3.2f) + (values.size() % 2 == 0 ? 3.1f : 0.0f));

    struct Pairing
    {
        const char* name;
        void (*const math::RunFunctions::*run) (float*, std::size_t) noexcept;
        float (*single) (float);
    };
    const Pairing pairings[] = {
        { "tanh", &math::RunFunctions::tanh, [] (float x) { return math::tanh (x); } },
        { "exp", &math::RunFunctions::exp, [] (float x) { return math::exp (x); } },
        { "sin", &math::RunFunctions::sin, [] (float x) { return math::sin (x); } },
    };

    for (const auto* variant : variants)
        for (const auto& pairing : pairings)
        {
            auto results = values;
            for (std::size_t start = 0, length = 1; start < results.size(); start += length, length = length % 69 + 1)
                (variant->*pairing.run) (results.data() + start, std::min (length, results.size() - start));

            for (std::size_t i = 0; i < values.size(); ++i)
                ASSERT_TRUE (sameBits (results[i], pairing.single (values[i]))) << pairing.name << " (" << values[i] << ")";
        }
}

// The same bits on every machine: a digest of each function over its range, recorded once. A
// compiler that fused a multiply-add or a C library call that slipped in would change it.
TEST (OwnFunctions, GiveTheRecordedBitsOnEveryMachine)
{
    StereoBuffer samples;
    for (const auto& f : functions)
        for (int i = 0; i <= 4096; ++i)
        {
            const float x = f.low + (f.high - f.low) * (float) i / 4096.0f;
            samples.left.push_back (f.own (x));
            samples.right.push_back (math::decibelsToGain ((float) i * 0.01f - 20.0f));
        }
    EXPECT_EQ (fnv1a (samples), 0xcbfc64c8e9c9e799ull) << std::hex << fnv1a (samples);
}

} // namespace
} // namespace brewlinger::testing
