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

    // Copies `count` frames from `start` on, wrapping at the end, into separate sides.
    void copyOut (std::size_t start, float* l, float* r, std::size_t count) const noexcept
    {
        forEachSegment (start, count, [&] (std::size_t index, std::size_t offset, std::size_t n)
        {
            for (std::size_t k = 0; k < n; ++k)
            {
                l[offset + k] = frames[index + k].left;
                r[offset + k] = frames[index + k].right;
            }
        });
    }

    // push() for each of `count` frames in turn.
    void pushAll (const float* l, const float* r, std::size_t count) noexcept
    {
        forEachSegment (write, count, [&] (std::size_t index, std::size_t offset, std::size_t n)
        {
            for (std::size_t k = 0; k < n; ++k)
                frames[index + k] = { l[offset + k], r[offset + k] };
        });
        write += count;
        if (write >= size())
            write -= size();
    }

    // The position `delay` samples behind the write position (0 < delay < size()).
    std::size_t behindWrite (std::size_t delay) const noexcept
    {
        return write >= delay ? write - delay : write + size() - delay;
    }

private:
    // Calls visit (first index, offset into the run, length) for the contiguous stretches of a
    // run of `count` <= size() frames from `start` on.
    template <typename Visit>
    void forEachSegment (std::size_t start, std::size_t count, Visit&& visit) const noexcept
    {
        const std::size_t first = std::min (count, size() - start);
        visit (start, 0, first);
        if (first < count)
            visit (std::size_t { 0 }, first, count - first);
    }
};

} // namespace brewlinger
