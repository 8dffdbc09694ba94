#pragma once

#include <juce_graphics/juce_graphics.h>

// The seven fixed colours shared by the editor, its widgets, the look-and-feel and the art
// generator (ARGB). Shades are made with juce::Colour::brighter and juce::Colour::darker.
namespace brewlinger::Palette
{
constexpr juce::uint32 inkArgb = 0xFF10384B;
constexpr juce::uint32 caramelArgb = 0xFFBD8332;
constexpr juce::uint32 tealArgb = 0xFF073E54;
constexpr juce::uint32 aquaArgb = 0xFF42BCB6;
constexpr juce::uint32 nightArgb = 0xFF042A3A;
constexpr juce::uint32 creamArgb = 0xFFFAF6EB;
constexpr juce::uint32 transparentArgb = 0x00000000;

inline const juce::Colour ink { inkArgb };
inline const juce::Colour caramel { caramelArgb };
inline const juce::Colour teal { tealArgb };
inline const juce::Colour aqua { aquaArgb };
inline const juce::Colour night { nightArgb };
inline const juce::Colour cream { creamArgb };
inline const juce::Colour transparent { transparentArgb };

// A palette colour with its alpha byte replaced.
inline juce::Colour withAlphaByte (juce::Colour colour, juce::uint8 alpha)
{
    return colour.withAlpha (alpha);
}
} // namespace brewlinger::Palette
