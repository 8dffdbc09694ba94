#pragma once

#include "Engine/EngineParameters.h"

#include <juce_graphics/juce_graphics.h>

#include <array>

namespace brewlinger
{

// Every rectangle of the editor's layout as a pure function of the window size. The
// editor's resized() and the interface-art generator both read it, so the live components and
// the controls drawn in the picture can never drift apart.
//
// The controls that only the face draws (the flasks, the tube, SAVE, LOAD, PREVIOUS and the
// recipe caption) keep their opening-size rectangles scaled with the window, like the face
// itself, so each one is clickable exactly where it is drawn at every size; none of them
// overlaps another control.
struct EditorLayout
{
    using Rect = juce::Rectangle<int>;

    Rect recipeLabel, previousRecipeButton, recipeBox, nextRecipeButton;
    Rect dragPad, saveButton, loadButton, previousButton, xyLiveButton;
    std::array<Rect, numSteps> stepButtons, amountControls;
    Rect randomiseButton, shuffleButton, flipButton, recycleButton;
    Rect statusLabel;
    juce::Rectangle<float> stepPanel; // the dark panel drawn behind the step grid
    Rect fallbackLogo;                // where the fallback face puts the maker's logo
    std::array<Rect, 10> knobCaptions, knobs; // knob k in the order of macroParameterIds

    // The derived layout values that the art generator also wants.
    int rowH = 0, arrowW = 0, act = 0, prevH = 0;
    float statusFontHeight = 0.0f;
    float colW = 0.0f, disc = 0.0f, knobW = 0.0f;

    static EditorLayout compute (int width, int height);

    // A rectangle of the opening-size layout scaled to the given window size; its corners are
    // rounded, so rectangles that only touch at the opening size never overlap when scaled.
    static Rect scaledFromReference (Rect reference, int width, int height);

    // The size whose layout the face's art was designed on; the face and the face-drawn controls
    // scale from it.
    static constexpr int artReferenceWidth = 1000, artReferenceHeight = 750;
    static constexpr int logoWidth = 280, logoHeight = 73;
};

} // namespace brewlinger
