#pragma once

namespace brewlinger
{

// Carries a looped bar to another sample rate: fills `outLength` samples spanning the same time
// as the `inLength` samples of `in`, read through a cubic curve (Catmull-Rom) that wraps around
// the bar's end, so the bar still loops without a click and starts on its first sample.
void resampleLoop (const float* in, int inLength, float* out, int outLength) noexcept;

} // namespace brewlinger
