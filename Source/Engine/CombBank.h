#pragma once

#include "Engine/EngineTables.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <limits>
#include <vector>

namespace brewlinger
{

// Four parallel feedback combs averaged: the body of the small reverberator. The four lines
// lie one after another in one array, so a sample's work touches one allocation.
//
// A run of frames no longer than the shortest line reads only samples written before the run,
// so the bank works a run in two passes: read every frame's delayed samples, then, once the
// run's inputs are known, write them back with their feedback. Each pass streams through the
// lines and vectorises; each frame still takes exactly the operations of one comb step.
class CombBank
{
public:
    void allocate (const std::array<double, combsPerBank>& seconds, double sampleRate)
    {
        std::size_t total = 0;
        for (std::size_t i = 0; i < combsPerBank; ++i)
        {
            starts[i] = total;
            lengths[i] = static_cast<std::size_t> (seconds[i] * sampleRate);
            positions[i] = 0;
            total += lengths[i];
        }
        samples.assign (total, 0.0f);
    }

    void clear() noexcept
    {
        std::fill (samples.begin(), samples.end(), 0.0f);
        positions = {};
    }

    // The longest run the two passes may take at once.
    std::size_t longestRun() const noexcept
    {
        std::size_t shortest = std::numeric_limits<std::size_t>::max();
        for (const auto length : lengths)
            if (length > 0)
                shortest = std::min (shortest, length);
        return shortest;
    }

    // The bank's output for each of the next `numFrames` frames: the average of the four delayed
    // samples, summed line by line in order.
    void readOutputs (float* outputs, std::size_t numFrames) const noexcept
    {
        std::fill (outputs, outputs + numFrames, 0.0f);

        for (std::size_t i = 0; i < combsPerBank; ++i)
            forEachSegment (i, numFrames, [&] (std::size_t lineIndex, std::size_t frame, std::size_t count)
            {
                const float* line = samples.data() + lineIndex;
                for (std::size_t k = 0; k < count; ++k)
                    outputs[frame + k] += line[k];
            });

        for (std::size_t k = 0; k < numFrames; ++k)
            outputs[k] *= 0.25f;
    }

    // Feeds the run's inputs in behind the samples readOutputs gave, and moves on by the run.
    void writeInputs (const float* inputs, float feedback, std::size_t numFrames) noexcept
    {
        for (std::size_t i = 0; i < combsPerBank; ++i)
        {
            forEachSegment (i, numFrames, [&] (std::size_t lineIndex, std::size_t frame, std::size_t count)
            {
                float* line = samples.data() + lineIndex;
                for (std::size_t k = 0; k < count; ++k)
                    line[k] = line[k] * feedback + inputs[frame + k];
            });

            if (lengths[i] > 0)
            {
                positions[i] += numFrames;
                if (positions[i] >= lengths[i])
                    positions[i] -= lengths[i];
            }
        }
    }

    std::size_t lineLength (std::size_t comb) const noexcept { return lengths[comb]; }

private:
    // Calls visit (index into samples, first frame, frame count) for the contiguous stretches of
    // comb i's line that the next numFrames frames cover.
    template <typename Visit>
    void forEachSegment (std::size_t i, std::size_t numFrames, Visit&& visit) const noexcept
    {
        if (lengths[i] == 0)
            return;

        const std::size_t first = std::min (numFrames, lengths[i] - positions[i]);
        visit (starts[i] + positions[i], 0, first);
        if (first < numFrames)
            visit (starts[i], first, numFrames - first);
    }

    std::vector<float> samples;
    std::array<std::size_t, combsPerBank> starts {}, lengths {}, positions {};
};

} // namespace brewlinger
