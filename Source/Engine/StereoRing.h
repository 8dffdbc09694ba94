#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

namespace brewlinger
{

// A circular buffer of stereo frames with one write position. Left and right sit side by side,
// so a voice reading both sides touches one cache line instead of two.
//
// Clearing forgets instead of filling: a frame not written since the last clear reads as silence.
// A reset then costs nothing on the audio thread, where filling the engine's lines (megabytes)
// took longer than a small block lasts.
struct StereoRing
{
    struct Frame
    {
        float left = 0.0f;
        float right = 0.0f;
    };

    std::size_t write = 0;

    void allocate (std::size_t length)
    {
        frames.assign (length, Frame {});
        write = 0;
        written = 0;
    }

    void clear() noexcept
    {
        write = 0;
        written = 0;
    }

    std::size_t size() const noexcept { return frames.size(); }
    bool empty() const noexcept { return frames.empty(); }

    // The frame at `index`: silence unless it was written since the last clear.
    Frame at (std::size_t index) const noexcept { return holds (index) ? frames[index] : Frame {}; }

    void push (float l, float r) noexcept
    {
        frames[write] = { l, r };
        write = wrapForward (write);
        if (written < size())
            ++written;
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
                const auto frame = at (index + k);
                l[offset + k] = frame.left;
                r[offset + k] = frame.right;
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
        written = std::min (size(), written + count);
    }

    // The position `delay` samples behind the write position (0 < delay < size()).
    std::size_t behindWrite (std::size_t delay) const noexcept
    {
        return write >= delay ? write - delay : write + size() - delay;
    }

private:
    // Whether the frame at `index` is one of the last `written` frames pushed (the frame at the
    // write position is the oldest, a whole ring behind).
    bool holds (std::size_t index) const noexcept
    {
        if (written == size())
            return true;
        const std::size_t behind = write > index ? write - index : write + size() - index;
        return behind <= written;
    }

    std::vector<Frame> frames;
    std::size_t written = 0; // frames pushed since the last clear, at most size()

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
