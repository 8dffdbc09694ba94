#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

namespace brewlinger
{

// A circular buffer of stereo frames with one write position. Left and right sit side by side,
// so a voice reading both sides touches one cache line instead of two.
struct StereoRing
{
    struct Frame
    {
        float left = 0.0f;
        float right = 0.0f;
    };

    std::vector<Frame> frames;
    std::size_t write = 0;

    void allocate (std::size_t length)
    {
        frames.assign (length, Frame {});
        write = 0;
    }

    void clear() noexcept
    {
        std::fill (frames.begin(), frames.end(), Frame {});
        write = 0;
    }

    std::size_t size() const noexcept { return frames.size(); }
    bool empty() const noexcept { return frames.empty(); }

    const Frame& at (std::size_t index) const noexcept { return frames[index]; }

    void push (float l, float r) noexcept
    {
        frames[write] = { l, r };
        write = wrapForward (write);
    }

    std::size_t wrapForward (std::size_t index) const noexcept { return index + 1 == size() ? 0 : index + 1; }
    std::size_t wrapBackward (std::size_t index) const noexcept { return index == 0 ? size() - 1 : index - 1; }

    // The position `delay` samples behind the write position (0 < delay < size()).
    std::size_t behindWrite (std::size_t delay) const noexcept
    {
        return write >= delay ? write - delay : write + size() - delay;
    }
};

} // namespace brewlinger
