#pragma once

#include "EngineTables.h"

#include <array>
#include <cstddef>
#include <vector>

namespace brewlinger
{

// Four parallel feedback combs averaged: the body of the small reverberator.
class CombBank
{
public:
    void allocate (const std::array<double, combsPerBank>& seconds, double sampleRate)
    {
        for (std::size_t i = 0; i < lines.size(); ++i)
        {
            lines[i].assign (static_cast<std::size_t> (seconds[i] * sampleRate), 0.0f);
            positions[i] = 0;
        }
    }

    void clear() noexcept
    {
        for (std::size_t i = 0; i < lines.size(); ++i)
        {
            std::fill (lines[i].begin(), lines[i].end(), 0.0f);
            positions[i] = 0;
        }
    }

    float process (float input, float feedback) noexcept
    {
        float sum = 0.0f;

        for (std::size_t i = 0; i < lines.size(); ++i)
        {
            auto& line = lines[i];
            if (line.empty())
                continue;

            auto& position = positions[i];
            const float delayed = line[position];
            line[position] = delayed * feedback + input;
            position = position + 1 == line.size() ? 0 : position + 1;
            sum += delayed;
        }

        return sum * 0.25f;
    }

    std::size_t lineLength (std::size_t comb) const noexcept { return lines[comb].size(); }

private:
    std::array<std::vector<float>, combsPerBank> lines;
    std::array<std::size_t, combsPerBank> positions {};
};

} // namespace brewlinger
