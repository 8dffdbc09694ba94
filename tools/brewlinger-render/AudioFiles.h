#pragma once

// Reading the input and writing the output of brewlinger-render. The output is written into a
// temporary file beside its target (see temporaryFileFor) and moved into place only when
// complete, so a failed run never leaves a partial file, nor damages a file that was already
// there; what a killed run left for the same target is removed when the next one starts.

#include "Parameters/NamedFiles.h"
#include "RenderOptions.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

namespace brewlinger::cli
{

// Any input is read as stereo: a mono file is played on both channels, a file with more
// channels gives its first two.
class InputAudio
{
public:
    // nullptr, with `error` set, when the file is missing or is not audio that Brewlinger reads:
    // WAV, AIFF or FLAC. Ogg Vorbis is refused before any decoder sees it, by its first bytes
    // whatever its name: the system's decoder divides by zero on a damaged setup header, which
    // would take a whole folder run down with it.
    static std::unique_ptr<InputAudio> open (const juce::File& file, juce::String& error);

    double getSampleRate() const noexcept { return reader->sampleRate; }
    // The frames really in the file, which is all either mode plays.
    juce::int64 getLength() const noexcept { return framesPresent; }
    // The frames the file's header announces: more than are present when the file was cut short.
    juce::int64 getAnnouncedLength() const noexcept { return reader->lengthInSamples; }
    bool isCutShort() const noexcept { return framesPresent < reader->lengthInSamples; }
    // Part of the audio cannot be decoded and more follows it: only the frames before are used.
    bool isDamaged() const noexcept { return damaged; }

    // Fills the first `numSamples` frames of a stereo buffer from `position`; past the frames
    // present the frames are silent.
    bool read (juce::AudioBuffer<float>& buffer, int numSamples, juce::int64 position);

private:
    InputAudio (std::unique_ptr<juce::AudioFormatReader> source, juce::int64 present, bool isDamaged)
        : reader (std::move (source)), framesPresent (present), damaged (isDamaged)
    {
    }

    std::unique_ptr<juce::AudioFormatReader> reader;
    juce::int64 framesPresent;
    bool damaged;
};

// Refuses an output that would overwrite the input, lies in a missing folder, cannot be written
// or is not named as the WAV file it will be.
juce::Result checkOutputFile (const juce::File& output, const juce::File& input);

class WavOutput
{
public:
    static std::unique_ptr<WavOutput> open (const juce::File& target, double sampleRate, OutputBits bits, juce::String& error);

    bool write (const juce::AudioBuffer<float>& buffer, int numSamples);

    // Finishes the file and moves it onto the target. Without a commit the target is untouched.
    juce::Result commit();

    // Why the file is not whole, or nothing. JUCE's file stream reports a failed write in its
    // status and nowhere else (the flush before the header is written ignores it).
    juce::String problem() const;

private:
    explicit WavOutput (const juce::File& target) : temporary (target, temporaryFileFor (target)) {}

    juce::TemporaryFile temporary;                  // declared first: the writer closes before it deletes
    std::unique_ptr<juce::AudioFormatWriter> writer;
    juce::FileOutputStream* stream = nullptr;       // the writer's
};

} // namespace brewlinger::cli
