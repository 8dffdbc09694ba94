#include "Engine/StereoRing.h"

#include <gtest/gtest.h>

#include <array>

using brewlinger::StereoRing;

namespace
{
constexpr std::size_t ringLength = 8;

// A ring filled past its end with frames 1, 2, 3... so every slot holds something old.
StereoRing wrappedRing()
{
    StereoRing ring;
    ring.allocate (ringLength);
    for (int i = 1; i <= 13; ++i)
        ring.push ((float) i, (float) -i);
    return ring;
}
} // namespace

// A clear costs nothing, yet nothing pushed before it is ever heard again: each read is either a
// frame pushed since, or silence, whichever way it reads (one frame, a stretch, or one whole
// ring behind the write position).
TEST (StereoRing, AClearedRingReadsOnlyWhatWasPushedSince)
{
    for (const std::size_t pushedSince : { 0u, 1u, 5u, 7u, 8u, 11u })
    {
        auto ring = wrappedRing();
        ring.clear();
        for (std::size_t i = 1; i <= pushedSince; ++i)
            ring.push (100.0f + (float) i, -100.0f - (float) i);

        for (std::size_t delay = 1; delay <= ringLength; ++delay)
        {
            const auto frame = ring.at (delay == ringLength ? ring.write : ring.behindWrite (delay));
            const bool pushed = delay <= pushedSince;
            const float expected = pushed ? 100.0f + (float) (pushedSince - delay + 1) : 0.0f;
            EXPECT_EQ (frame.left, expected) << pushedSince << " pushed, delay " << delay;
            EXPECT_EQ (frame.right, -expected) << pushedSince << " pushed, delay " << delay;
        }

        std::array<float, ringLength> left {}, right {};
        ring.copyOut (ring.write, left.data(), right.data(), ringLength);
        for (std::size_t k = 0; k < ringLength; ++k)
        {
            const std::size_t delay = ringLength - k;
            const float expected = delay <= pushedSince ? 100.0f + (float) (pushedSince - delay + 1) : 0.0f;
            EXPECT_EQ (left[k], expected) << pushedSince << " pushed, stretch frame " << k;
            EXPECT_EQ (right[k], -expected) << pushedSince << " pushed, stretch frame " << k;
        }
    }
}

TEST (StereoRing, PushAllCountsTheFramesItWrites)
{
    auto ring = wrappedRing();
    ring.clear();
    const std::array<float, 3> left { 1.0f, 2.0f, 3.0f }, right { -1.0f, -2.0f, -3.0f };
    ring.pushAll (left.data(), right.data(), left.size());
    EXPECT_EQ (ring.at (ring.behindWrite (1)).left, 3.0f);
    EXPECT_EQ (ring.at (ring.behindWrite (3)).left, 1.0f);
    EXPECT_EQ (ring.at (ring.behindWrite (4)).left, 0.0f);
}
