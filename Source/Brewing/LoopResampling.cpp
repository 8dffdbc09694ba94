/*
 * Maps each output index to a fractional input position and blends the four input samples around
 * it.
 */
#include "Brewing/LoopResampling.h"

namespace brewlinger
{

void resampleLoop (const float* in, int inLength, float* out, int outLength) noexcept
{
    if (outLength <= 0)
        return;
    if (inLength <= 0)
    {
        for (int i = 0; i < outLength; ++i)
            out[i] = 0.0f;
        return;
    }

    // In C++ -1 % 8 is -1, so inLength is added before the second modulo: index -1 then reads
    // sample 7.
    const auto at = [in, inLength] (long index) { return in[((index % inLength) + inLength) % inLength]; };
    const double step = (double) inLength / (double) outLength;
    for (int i = 0; i < outLength; ++i)
    {
        const double position = (double) i * step;
        const auto whole = (long) position;
        const auto t = (float) (position - (double) whole);
        const float p0 = at (whole - 1), p1 = at (whole), p2 = at (whole + 1), p3 = at (whole + 2);
        // At t = 0 this reduces to p1, so equal lengths copy the input unchanged.
        out[i] = p1 + 0.5f * t * ((p2 - p0) + t * ((2.0f * p0 - 5.0f * p1 + 4.0f * p2 - p3) + t * (3.0f * (p1 - p2) + p3 - p0)));
    }
}

} // namespace brewlinger
