#pragma once

// Small drivers that put an EffectEngine into a known state for the behaviour tests.

#include "Engine/EffectEngine.h"

#include <cmath>
#include <cstdint>

namespace brewlinger::testing
{

inline void feedConstant (EffectEngine& engine, float value, int frames)
{
    for (int i = 0; i < frames; ++i)
    {
        float l = value, r = value;
        engine.processSample (l, r);
    }
}

// A sharp attack decaying smoothly to silence: exactly one onset at a sensible sensitivity.
// Returns how many onsets fired while it played.
inline int playHit (EffectEngine& engine, int frames = 6000, float peak = 0.8f)
{
    int onsets = 0;
    for (int i = 0; i < frames; ++i)
    {
        const int before = engine.getHoldoff();
        float l = peak * std::exp (-static_cast<float> (i) / 200.0f), r = l;
        engine.processSample (l, r);
        onsets += engine.getHoldoff() > before ? 1 : 0;
    }
    return onsets;
}

// Holds the input at `level` until an onset fires (a jump from quiet); false if none came.
inline bool driveUntilOnset (EffectEngine& engine, float level = 0.8f)
{
    for (int frame = 0; frame < 200 && engine.getHoldoff() == 0; ++frame)
        feedConstant (engine, level, 1);
    return engine.getHoldoff() > 0;
}

// The same xorshift as the engine, to predict its draws.
inline float nextDraw (std::uint32_t& state)
{
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return static_cast<float> (state) * 0x1p-32f;
}

// An engine at 48 kHz whose clock stands on `step` (transport stopped) with `effect` there.
inline EngineParameters standingOn (int step, StepEffect effect, float amount = 1.0f)
{
    EngineParameters p;
    p.playing = false;
    p.steps.fill (0);
    p.steps[(std::size_t) step] = static_cast<int> (effect);
    p.amounts[(std::size_t) step] = amount;
    return p;
}

inline void prepareStanding (EffectEngine& engine, const EngineParameters& p, int step, double sampleRate = 48000.0)
{
    engine.prepare (sampleRate);
    engine.setParameters (p);
    engine.setClock (step, 0.0);
}

} // namespace brewlinger::testing
