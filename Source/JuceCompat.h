#pragma once

// The few places where JUCE 7 and JUCE 8 differ for this project, kept in one spot so the rest
// of the code reads the same on both.

#include <juce_gui_basics/juce_gui_basics.h>

namespace brewlinger::compat
{

// JUCE 8 builds fonts from FontOptions and deprecates the height constructor.
inline juce::Font makeFont (float height, int styleFlags = juce::Font::plain)
{
#if JUCE_MAJOR_VERSION >= 8
    return juce::Font (juce::FontOptions (height, styleFlags));
#else
    return juce::Font (height, styleFlags);
#endif
}

} // namespace brewlinger::compat
