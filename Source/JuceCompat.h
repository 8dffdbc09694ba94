#pragma once

// The few places where JUCE 7 and JUCE 8 differ for this project, kept in one spot so the rest
// of the code reads the same on both.

#include <juce_audio_formats/juce_audio_formats.h>
#if JUCE_MODULE_AVAILABLE_juce_gui_basics
 #include <juce_gui_basics/juce_gui_basics.h>
#endif

#include <memory>

namespace brewlinger::compat
{

// JUCE's LV2 wrapper keeps the host state under the plug-in's URI followed by this.
inline constexpr const char* lv2StateKeySuffix = ":StateString";

// The fonts only where the GUI is built: the fuzz harnesses link the audio modules alone.
#if JUCE_MODULE_AVAILABLE_juce_gui_basics

// JUCE 8 builds fonts from FontOptions and deprecates the height constructor.
inline juce::Font makeFont (float height, int styleFlags = juce::Font::plain)
{
#if JUCE_MAJOR_VERSION >= 8
    return juce::Font (juce::FontOptions (height, styleFlags));
#else
    return juce::Font (height, styleFlags);
#endif
}

inline juce::Font makeFont (const juce::String& typefaceName, float height, int styleFlags)
{
#if JUCE_MAJOR_VERSION >= 8
    return juce::Font (juce::FontOptions (typefaceName, height, styleFlags));
#else
    return juce::Font (typefaceName, height, styleFlags);
#endif
}

// JUCE 8 measures text through a glyph arrangement and deprecates the font's own measure.
inline float textWidth (const juce::Font& font, const juce::String& text)
{
#if JUCE_MAJOR_VERSION >= 8
    return juce::GlyphArrangement::getStringWidth (font, text);
#else
    return font.getStringWidthFloat (text);
#endif
}

#endif

// The writer's creation call is the one JUCE 8 reshapes (options and an owning stream); the
// raw-stream form used here exists in both. The writer deletes the stream only when it was
// created, so ownership is sorted out here, once.
inline std::unique_ptr<juce::AudioFormatWriter> createWriter (juce::AudioFormat& format, std::unique_ptr<juce::OutputStream> stream,
                                                              double sampleRate, int numChannels, int bitsPerSample,
                                                              const juce::StringPairArray& metadata)
{
    std::unique_ptr<juce::AudioFormatWriter> writer (
        format.createWriterFor (stream.get(), sampleRate, (unsigned int) numChannels, bitsPerSample, metadata, 0));
    if (writer != nullptr)
        stream.release();
    return writer;
}

inline std::unique_ptr<juce::AudioFormatWriter> createWavWriter (std::unique_ptr<juce::OutputStream> stream, double sampleRate,
                                                                 int numChannels, int bitsPerSample,
                                                                 const juce::StringPairArray& metadata)
{
    juce::WavAudioFormat format;
    return createWriter (format, std::move (stream), sampleRate, numChannels, bitsPerSample, metadata);
}

} // namespace brewlinger::compat
