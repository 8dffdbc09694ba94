#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

namespace brewlinger
{

// Two equally long circular float buffers that share one write position.
struct StereoRing
{
    std::vector<float> left, right;
    std::size_t write = 0;

    void allocate (std::size_t length)
    {
        left.assign (length, 0.0f);
        right.assign (length, 0.0f);
        write = 0;
    }

    void clear() noexcept
    {
        std::fill (left.begin(), left.end(), 0.0f);
        std::fill (right.begin(), right.end(), 0.0f);
        write = 0;
    }

    std::size_t size() const noexcept { return left.size(); }
    bool empty() const noexcept { return left.empty(); }

    void push (float l, float r) noexcept
    {
        left[write] = l;
        right[write] = r;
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
