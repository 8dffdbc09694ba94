#pragma once

// A plain RIFF WAV file of integer PCM: the format chunk, one LIST chunk of INFO entries and the
// samples, nothing else. JUCE's WAV writer adds a sampler chunk (root note 60, as if the bar
// were a pitched instrument sample) and a padding chunk to every file given metadata; samplers
// and hosts read those as claims about the file, so the ReCycle files are written here instead.

#include <juce_core/juce_core.h>

#include <vector>

namespace brewlinger
{

// One RIFF INFO entry: a four-character id ("ISFT" for the software) and its text.
struct WavInfoEntry
{
    const char* id;
    juce::String text;
};

// Writes numSamples frames of the channels to `out` as 16- or 24-bit integer PCM, each float
// rounded and clipped exactly as JUCE's WAV writer does, with the INFO entries given. False
// for another width, a file too large for RIFF, or when the stream fails.
bool writePcmWav (juce::OutputStream& out, const float* const* channels, int numChannels, int numSamples, double sampleRate,
                  int bitsPerSample, const std::vector<WavInfoEntry>& info);

// The same file built whole in `bytes`, resized to it: a caller writing file after file into the
// same vector converts each sample once, allocates once and writes once.
bool encodePcmWav (std::vector<char>& bytes, const float* const* channels, int numChannels, int numSamples,
                   double sampleRate, int bitsPerSample, const std::vector<WavInfoEntry>& info);

} // namespace brewlinger
