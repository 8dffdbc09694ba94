#pragma once

#include <array>

namespace brewlinger
{

constexpr int numSteps = 16;
constexpr int numStepEffects = 10;

// The order is the stored value of every step parameter: never reorder.
enum class StepEffect : int { Dry, Echo, Space, Both, Scatter, Reverse, Stutter, Crush, Filter, Gate };

constexpr std::array<int, numSteps> defaultStepPattern { 0, 8, 0, 9, 0, 8, 0, 9, 0, 8, 0, 9, 0, 8, 5, 0 };

// One block's worth of settings handed to an EffectEngine; the engine clamps its own copy.
struct EngineParameters
{
    float percolate = 0.55f;
    float groove = 0.45f;
    float space = 0.35f;
    float echo = 0.45f;
    float motion = 0.3f;
    float chaos = 0.1f;
    float swing = 0.12f;
    float sensitivity = 0.5f;
    float mix = 0.5f;
    float output = 0.0f;   // decibels
    float tempo = 120.0f;  // beats per minute
    bool playing = true;
    std::array<int, numSteps> steps = defaultStepPattern;
    std::array<float, numSteps> amounts = { 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f,
                                            1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f };
};

constexpr float minTempo = 30.0f;
constexpr float maxTempo = 300.0f;
constexpr float minOutputDb = -18.0f;
constexpr float maxOutputDb = 6.0f;

// Limits every field the DSP relies on, so out-of-range host writes never reach it. A field that
// is not a finite number (NaN from a host, a test or a damaged file) takes its default.
EngineParameters clampedParameters (const EngineParameters& raw) noexcept;

// A step's plain value as its effect index, 0 to 9; a non-finite value gives `fallback`. A float
// is limited before it becomes an int: converting NaN or a huge value is undefined.
int stepEffectIndex (float plainValue, int fallback) noexcept;

} // namespace brewlinger
