#pragma once

#include "EngineTables.h"

#include <array>
#include <cstddef>
#include <vector>

namespace brewlinger
{

// Four parallel feedback combs averaged: the body of the small reverberator. The four lines
// lie one after another in one array, so a sample's work touches one allocation.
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

    float process (float input, float feedback) noexcept
    {
        float sum = 0.0f;

        for (std::size_t i = 0; i < combsPerBank; ++i)
        {
            if (lengths[i] == 0)
                continue;

            auto& position = positions[i];
            float& stored = samples[starts[i] + position];
            const float delayed = stored;
            stored = delayed * feedback + input;
            position = position + 1 == lengths[i] ? 0 : position + 1;
            sum += delayed;
        }

        return sum * 0.25f;
    }

    std::size_t lineLength (std::size_t comb) const noexcept { return lengths[comb]; }

private:
    std::vector<float> samples;
    std::array<std::size_t, combsPerBank> starts {}, lengths {}, positions {};
};

} // namespace brewlinger
