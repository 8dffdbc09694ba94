/*
 * Turns a captured loop into a preview: the capture is copied or rebuilt into the spare source
 * bar, levelled and published, then played through the effects into a temporary WAV file.
 * renderRecycledLoop drives this from the Captured state and moves to Previewing once the file is
 * written. Writing goes through renderEffectedLoop, which reads the active source bar, so a new
 * bar has to be published first. Refresh and export render that bar again with the current
 * parameters, and both require Previewing.
 */
#include "PluginProcessor.h"

#include "BeatRebuild.h"
#include "Engine/OfflineRender.h"
#include "JuceCompat.h"
#include "LoopLevelling.h"

namespace
{
constexpr int minimumRenderLength = 16;
constexpr int wavBitsPerSample = 24;
// At 24 bits and two channels a sample frame takes 6 bytes, so the buffer gathers about 5461
// frames before the stream has to write to disk.
constexpr int wavWriteBufferBytes = 32768;
constexpr const char* previewFilePrefix = "Brewlinger-ReCycle";
constexpr const char* softwareTag = "Thornvale Audio Brewlinger ReCycle";

juce::StringPairArray recycledWavMetadata()
{
    juce::StringPairArray metadata;
    metadata.set ("Software", softwareTag);
    // JUCE's WAV writer only stores known chunk keys; the RIFF INFO software entry is the one
    // that carries this pair into the file where other programs can read it.
    metadata.set (juce::WavAudioFormat::riffInfoSoftware, softwareTag);
    return metadata;
}

bool writeWav (const juce::File& file, const juce::AudioBuffer<float>& audio, int numSamples, double sampleRate)
{
    auto stream = std::make_unique<juce::FileOutputStream> (file, wavWriteBufferBytes);
    if (stream->failedToOpen() || stream->getStatus().failed())
        return false;

    // JUCE opens an existing file for appending, so the stream is rewound and cut to zero length;
    // otherwise the new WAV would follow the old bytes.
    stream->setPosition (0);
    stream->truncate();

    // The writer takes over the stream, so it must not be touched after this call.
    auto writer = brewlinger::compat::createWavWriter (std::move (stream), sampleRate, 2, wavBitsPerSample, recycledWavMetadata());
    if (writer == nullptr)
        return false;

    const float* channels[] = { audio.getReadPointer (0), audio.getReadPointer (1) };
    const bool written = writer->writeFromFloatArrays (channels, 2, numSamples);
    writer.reset(); // finishes the header and closes the file
    return written;
}
} // namespace

//==============================================================================
void BrewlingerAudioProcessor::normaliseLoop (juce::AudioBuffer<float>& buffer, int count) noexcept
{
    brewlinger::normaliseLoop (buffer.getArrayOfWritePointers(), buffer.getNumChannels(),
                               juce::jmin (buffer.getNumSamples(), count));
}

// Calling this again while previewing renders nothing and only reports whether the preview file
// still exists. From any state but Captured or Previewing it fails.
bool BrewlingerAudioProcessor::renderRecycledLoop()
{
    const auto state = getCaptureState();
    if (state == CaptureState::Previewing)
        return previewFile != juce::File() && previewFile.existsAsFile();
    if (state != CaptureState::Captured)
        return false;

    // The captured length is capped at the buffer size: a length of 100000 over a buffer of 96000
    // samples gives 96000.
    const int n = juce::jmin (captureBuffer.getNumSamples(), capturedLength.load (std::memory_order_acquire));
    if (n < minimumRenderLength)
        return false;

    // The same floating-point mode as the audio callback, for the rebuild and the levelling too.
    juce::ScopedNoDenormals noDenormals;

    // In Captured the audio thread neither writes the capture nor plays a source bar.
    auto& bar = spareSourceBar();
    // Clears the whole spare bar, so nothing from an earlier, longer loop remains past sample n.
    bar.clear();
    if (reseqRequest.mode)
        brewlinger::rebuildBar (captureBuffer.getReadPointer (0), captureBuffer.getReadPointer (1), n, sampleRate,
                                reseqRequest.style, reseqRequest.seed, bar.getWritePointer (0), bar.getWritePointer (1));
    else
        for (int channel = 0; channel < 2; ++channel)
            bar.copyFrom (channel, 0, captureBuffer, channel, 0, n);

    normaliseLoop (bar, n);
    // Must come before writeRecycledWav, which renders from the active source bar rather than from
    // this reference.
    publishSpareSourceBar (n);

    previewFile = juce::File::getSpecialLocation (juce::File::tempDirectory)
                      .getNonexistentChildFile (previewFilePrefix, ".wav", true);

    // On failure the state stays Captured, so a later call can try again from the untouched
    // capture.
    if (! writeRecycledWav (previewFile))
    {
        previewFile = juce::File();
        return false;
    }

    requestEngineReset();
    // Stored last, after the bar, the file and the reset request are in place for whoever reacts
    // to Previewing.
    captureState.store ((int) CaptureState::Previewing, std::memory_order_seq_cst);
    return true;
}

bool BrewlingerAudioProcessor::renderEffectedLoop (juce::AudioBuffer<float>& buffer)
{
    const auto& bar = activeSourceBar();
    const int n = juce::jmin (bar.getNumSamples(), capturedLength.load (std::memory_order_acquire));
    if (n <= 0)
        return false;

    // Resizes only on a mismatch, so a caller that passes the same buffer again avoids the work.
    if (buffer.getNumChannels() != 2 || buffer.getNumSamples() != n)
        buffer.setSize (2, n);
    for (int channel = 0; channel < 2; ++channel)
        buffer.copyFrom (channel, 0, bar, channel, 0, n);

    juce::ScopedNoDenormals noDenormals;
    auto snapshot = readParameterSnapshot();
    // The snapshot gets the current tempo and is forced to playing, so the render does not depend
    // on the transport running.
    snapshot.tempo = tempo.load (std::memory_order_relaxed);
    snapshot.playing = true;
    brewlinger::renderBarFromStepOne (snapshot, sampleRate, buffer.getWritePointer (0), buffer.getWritePointer (1), n);

    // The source bar was levelled before the effects; they can change the level, so the result is
    // levelled again.
    normaliseLoop (buffer, n);
    return true;
}

bool BrewlingerAudioProcessor::refreshPreviewFile()
{
    if (getCaptureState() != CaptureState::Previewing || previewFile == juce::File())
        return false;
    return writeRecycledWav (previewFile);
}

// Writes beside the target and moves into place only when complete: a failed write never
// leaves a half-written file, nor damages a file that was already there.
bool BrewlingerAudioProcessor::writeRecycledWav (const juce::File& file)
{
    const int n = juce::jmin (activeSourceBar().getNumSamples(), capturedLength.load (std::memory_order_acquire));
    if (n <= 0 || file == juce::File() || file.isDirectory())
        return false;

    juce::AudioBuffer<float> rendered;
    if (! renderEffectedLoop (rendered))
        return false;

    juce::TemporaryFile temporary (file);
    return writeWav (temporary.getFile(), rendered, n, sampleRate) && temporary.overwriteTargetFileWithTemporary();
}

bool BrewlingerAudioProcessor::exportRecycledWav (const juce::File& file)
{
    return getCaptureState() == CaptureState::Previewing && writeRecycledWav (file);
}
