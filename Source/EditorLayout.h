#pragma once

#include "Engine/EngineParameters.h"

#include <juce_graphics/juce_graphics.h>

#include <array>

namespace brewlinger
{

// Every rectangle of the editor's layout as a pure function of the window size. The
// editor's resized() and the interface-art generator both read it, so the live components and
// the controls drawn in the picture can never drift apart.
struct EditorLayout
{
    using Rect = juce::Rectangle<int>;

    Rect recipeLabel, previousRecipeButton, recipeBox, nextRecipeButton;
    Rect dragPad, saveButton, loadButton, previousButton, xyLiveButton;
    std::array<Rect, numSteps> stepButtons, amountControls;
    Rect randomiseButton, shuffleButton, flipButton, recycleButton;
    Rect statusLabel;
    std::array<Rect, 10> knobCaptions, knobs; // knob k in the order of macroParameterIds

    // The derived layout values that the art generator also wants.
    int rowH = 0, arrowW = 0, act = 0, prevH = 0;
    float colW = 0.0f, disc = 0.0f, knobW = 0.0f;

    static EditorLayout compute (int width, int height);

    // The interface picture is drawn from the layout at the opening size and stored at its own
    // size; the editor stretches it back over the whole window.
    static constexpr int artReferenceWidth = 1000, artReferenceHeight = 750;
    static constexpr int pictureWidth = 520, pictureHeight = 405;
    static constexpr int logoWidth = 280, logoHeight = 73;
};

} // namespace brewlinger
