#pragma once

// How many frames an audio file really holds. A file cut short (a copy or a download that
// stopped) still announces its full length in its header, and JUCE's readers give silence for
// the part that is missing, so the header alone would pass the silence off as audio.

#include <juce_audio_formats/juce_audio_formats.h>

namespace brewlinger::cli
{

struct FramesPresent
{
    juce::int64 frames = 0; // from the start, at most the reader's length
    // A frame that cannot be decoded with more audio after it: the file is damaged, not cut short.
    bool damaged = false;
};

// The frames from the start of `file` that are really there. `format` is the one whose reader
// this is. Uncompressed formats (WAV, AIFF) are measured from where their sample data begins to
// the end of the file, without reading the samples; FLAC is decoded, up to the first frame that
// is cut off or damaged; any other format is taken at its header's word.
FramesPresent countFramesPresent (const juce::File& file, juce::AudioFormat& format, const juce::AudioFormatReader& reader);

} // namespace brewlinger::cli
