#pragma once

namespace brewlinger
{

// Levels the first `count` samples of every channel in place: removes each channel's DC, then
// brings the bar towards about -14 dB RMS without letting peaks pass 0.86, with the gain held
// between 0.32 and 1.25 and every sample finally clamped to +-0.92.
void normaliseLoop (float* const* channels, int numChannels, int count) noexcept;

} // namespace brewlinger
