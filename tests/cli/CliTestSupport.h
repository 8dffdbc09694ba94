#pragma once

// Running the built brewlinger-render and the small lilv host from tests, and the audio files
// they exchange.

#include "JuceCompat.h"
#include "engine/EngineTestSupport.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace brewlinger::testing
{

struct CommandResult
{
    int exitCode = -1;
    juce::String output; // stdout and stderr together
};

// Arguments go to the program as they are: no shell sees them.
inline CommandResult runProgram (const juce::String& program, const juce::StringArray& arguments)
{
    juce::StringArray commandLine (program);
    commandLine.addArray (arguments);
    juce::ChildProcess child;
    CommandResult result;
    if (! child.start (commandLine))
        return result;
    result.output = child.readAllProcessOutput();
    child.waitForProcessToFinish (60000);
    result.exitCode = (int) child.getExitCode();
    return result;
}

// A command line as exec takes it: the words, and pointers to them ending in nullptr.
class ExecArguments
{
public:
    ExecArguments (const std::string& program, const juce::StringArray& arguments) : words { program }
    {
        for (const auto& argument : arguments)
            words.push_back (argument.toStdString());
        for (auto& word : words)
            pointers.push_back (word.data());
        pointers.push_back (nullptr);
    }

    char* const* get() noexcept { return pointers.data(); }

private:
    std::vector<std::string> words;
    std::vector<char*> pointers;
};

inline CommandResult runRender (const juce::StringArray& arguments)
{
    return runProgram (BREWLINGER_RENDER_PATH, arguments);
}

// A fresh folder for one test's files, removed with everything in it afterwards.
struct ScratchFolder
{
    ScratchFolder()
        : folder (juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("brewlinger-cli-test", "", false))
    {
        folder.createDirectory();
    }
    ~ScratchFolder() { folder.deleteRecursively(); }

    juce::File file (const juce::String& name) const { return folder.getChildFile (name); }
    juce::String path (const juce::String& name) const { return file (name).getFullPathName(); }

    juce::File folder;
};

inline juce::AudioBuffer<float> toBuffer (const StereoBuffer& stereo)
{
    juce::AudioBuffer<float> buffer (2, (int) stereo.size());
    buffer.copyFrom (0, 0, stereo.left.data(), (int) stereo.size());
    buffer.copyFrom (1, 0, stereo.right.data(), (int) stereo.size());
    return buffer;
}

// 32-bit float WAV keeps every sample exactly, so a program reading it sees what the test holds.
inline bool writeWav (const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate, int bitsPerSample = 32)
{
    file.deleteFile();
    auto writer = compat::createWavWriter (std::make_unique<juce::FileOutputStream> (file), sampleRate,
                                           audio.getNumChannels(), bitsPerSample, {});
    return writer != nullptr && writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
}

struct AudioFileContents
{
    juce::AudioBuffer<float> audio;
    double sampleRate = 0.0;
    unsigned int bitsPerSample = 0;
};

inline AudioFileContents readAudioFile (const juce::File& file)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    AudioFileContents contents;
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    if (reader == nullptr)
        return contents;
    contents.audio.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&contents.audio, 0, (int) reader->lengthInSamples, 0, true, true);
    contents.sampleRate = reader->sampleRate;
    contents.bitsPerSample = reader->bitsPerSample;
    return contents;
}

// The small lilv host exchanges raw interleaved stereo 32-bit floats. The frames are laid out in
// one block sized up front: growing it frame by frame copies it again and again.
inline bool writeInterleaved (const juce::File& file, const juce::AudioBuffer<float>& audio)
{
    std::vector<float> frames ((size_t) audio.getNumSamples() * 2);
    for (int i = 0; i < audio.getNumSamples(); ++i)
        for (int channel = 0; channel < 2; ++channel)
            frames[(size_t) (2 * i + channel)] = audio.getSample (channel, i);
    return file.replaceWithData (frames.data(), frames.size() * sizeof (float));
}

inline juce::AudioBuffer<float> readInterleaved (const juce::File& file)
{
    juce::MemoryBlock data;
    file.loadFileAsData (data);
    const auto* samples = static_cast<const float*> (data.getData());
    const int frames = (int) (data.getSize() / (2 * sizeof (float)));
    juce::AudioBuffer<float> audio (2, frames);
    for (int i = 0; i < frames; ++i)
        for (int channel = 0; channel < 2; ++channel)
            audio.setSample (channel, i, samples[2 * i + channel]);
    return audio;
}

// The first frame at which two stereo buffers differ by more than `tolerance`, or -1.
inline int firstDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, float tolerance = 0.0f)
{
    if (a.getNumSamples() != b.getNumSamples() || a.getNumChannels() != b.getNumChannels())
        return 0;
    for (int i = 0; i < a.getNumSamples(); ++i)
        for (int channel = 0; channel < a.getNumChannels(); ++channel)
            if (std::abs (a.getSample (channel, i) - b.getSample (channel, i)) > tolerance)
                return i;
    return -1;
}

} // namespace brewlinger::testing
