/*
 * Renders a captured bar into a levelled source bar and a WAV file, either through free functions
 * or as a job on a worker thread. renderRecycleJob chains the steps: prepare the bar, play it
 * through the effects, write the file. The renderer handles one job at a time: start launches the
 * worker, which stores its result and clears the running flag under the lock, and takeResult hands
 * that result out. Until it is taken, start refuses further jobs.
 */
#include "RecycleRenderer.h"

#include "BeatRebuild.h"
#include "Engine/OfflineRender.h"
#include "LoopLevelling.h"
#include "WavFile.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cstdio>

namespace brewlinger
{

namespace
{
constexpr int wavBitsPerSample = 24;
constexpr int wavWriteBufferBytes = 32768;
constexpr const char* previewFilePrefix = "Brewlinger-ReCycle";
// Bounds the search for a free name, so a folder that cannot be written to ends in an empty File
// instead of an endless loop.
constexpr int maxPreviewNameAttempts = 100;
constexpr const char* softwareTag = "Thornvale Audio Brewlinger ReCycle";

// The one metadata pair the files promise: which program made them, as the RIFF INFO software
// entry that other programs read.
std::vector<WavInfoEntry> recycledWavInfo()
{
    return { { juce::WavAudioFormat::riffInfoSoftware, softwareTag } };
}

bool writeWav (const juce::File& file, const juce::AudioBuffer<float>& audio, int numSamples, double sampleRate)
{
    juce::FileOutputStream stream (file, wavWriteBufferBytes);
    if (stream.failedToOpen() || stream.getStatus().failed())
        return false;

    // An existing file, such as a reserved preview name, is opened for appending, so writing has
    // to restart from an empty file.
    stream.setPosition (0);
    stream.truncate();

    const float* channels[] = { audio.getReadPointer (0), audio.getReadPointer (1) };
    const bool written = writePcmWav (stream, channels, 2, numSamples, sampleRate, wavBitsPerSample, recycledWavInfo());
    // Flushing before the status check brings out errors, such as a full disk, that buffered data
    // would hide until the stream closes.
    stream.flush();
    return written && stream.getStatus().wasOk();
}

void levelBar (juce::AudioBuffer<float>& bar, int numSamples) noexcept
{
    normaliseLoop (bar.getArrayOfWritePointers(), bar.getNumChannels(), juce::jmin (bar.getNumSamples(), numSamples));
}
} // namespace

//==============================================================================
void prepareRecycledBar (const juce::AudioBuffer<float>& captured, int n, double sampleRate,
                         ReseqRequest& request, juce::AudioBuffer<float>& bar)
{
    // The same floating-point mode as the audio callback, for the rebuild and the levelling too.
    juce::ScopedNoDenormals noDenormals;

    bar.clear();
    // The request is taken by reference because the rebuild changes its seed; a plain copy leaves
    // it as it was.
    if (request.mode)
        rebuildBar (captured.getReadPointer (0), captured.getReadPointer (1), n, sampleRate, request.style,
                    request.seed, bar.getWritePointer (0), bar.getWritePointer (1));
    else
        for (int channel = 0; channel < 2; ++channel)
            bar.copyFrom (channel, 0, captured, channel, 0, n);

    levelBar (bar, n);
}

bool renderEffectedBar (const juce::AudioBuffer<float>& bar, int n, const EngineParameters& sound, double sampleRate,
                        juce::AudioBuffer<float>& out)
{
    n = juce::jmin (n, bar.getNumSamples());
    if (n <= 0)
        return false;

    if (out.getNumChannels() != 2 || out.getNumSamples() != n)
        out.setSize (2, n);
    // The effects run in place on this copy, so the prepared bar stays dry and can be rendered
    // again with another sound.
    for (int channel = 0; channel < 2; ++channel)
        out.copyFrom (channel, 0, bar, channel, 0, n);

    juce::ScopedNoDenormals noDenormals;
    renderBarFromStepOne (sound, sampleRate, out.getWritePointer (0), out.getWritePointer (1), n);

    levelBar (out, n);
    return true;
}

bool writeRecycledWav (const juce::File& file, const juce::AudioBuffer<float>& bar, int n, const EngineParameters& sound,
                       double sampleRate)
{
    n = juce::jmin (n, bar.getNumSamples());
    // An empty File, as createPreviewFile returns when it finds no name, is refused here before
    // any rendering.
    if (n <= 0 || file == juce::File() || file.isDirectory())
        return false;

    juce::AudioBuffer<float> rendered;
    if (! renderEffectedBar (bar, n, sound, sampleRate, rendered))
        return false;

    // The target is replaced only if writeWav succeeded, and by then its stream is closed. The
    // temporary file is deleted when this object goes out of scope.
    juce::TemporaryFile temporary (file);
    return writeWav (temporary.getFile(), rendered, n, sampleRate) && temporary.overwriteTargetFileWithTemporary();
}

juce::File createPreviewFile()
{
    // The name is reserved by creating the file exclusively: two instances, or two hosts,
    // rendering at the same moment would otherwise both pick the first free name and write
    // into each other's preview.
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory);
    for (int attempt = 0; attempt < maxPreviewNameAttempts; ++attempt)
    {
        // JUCE numbers taken names in brackets: if Brewlinger-ReCycle.wav exists, the next
        // candidate is Brewlinger-ReCycle (2).wav.
        const auto file = folder.getNonexistentChildFile (previewFilePrefix, ".wav", true);
        // Mode x makes the open fail if the file already exists, so losing a race just leads to
        // another attempt. The empty file left behind belongs to the caller, who must fill or
        // delete it.
        if (auto* reserved = std::fopen (file.getFullPathName().toRawUTF8(), "wx"))
        {
            std::fclose (reserved);
            return file;
        }
    }
    return {};
}

//==============================================================================
RecycleResult renderRecycleJob (RecycleJob job)
{
    // The result carries the file and capture through even when writing fails, so the receiver can
    // check written, match the capture and delete the file.
    RecycleResult result;
    const int n = job.captured.getNumSamples();
    result.bar.setSize (2, n);
    result.request = job.request;
    result.file = job.file;
    result.capture = job.capture;

    prepareRecycledBar (job.captured, n, job.sampleRate, result.request, result.bar);
    result.written = writeRecycledWav (job.file, result.bar, n, job.sound, job.sampleRate);
    return result;
}

RecycleRenderer::~RecycleRenderer()
{
    // The worker uses this object's members, so destruction blocks until a running render ends.
    joinWorker();
}

bool RecycleRenderer::start (RecycleJob job)
{
    {
        const std::lock_guard<std::mutex> guard (lock);
        // A finished result that nobody has taken also blocks a new job, or the new one would
        // overwrite it.
        if (running || result.has_value())
            return false;
        running = true;
    }

    // The previous worker has handed its result over and is ending or gone.
    joinWorker();
    worker = std::thread ([this, job = std::move (job)]() mutable {
        // Rendering runs without the lock, so isBusy and takeResult do not wait for it.
        auto rendered = renderRecycleJob (std::move (job));
        const std::lock_guard<std::mutex> guard (lock);
        // Result and flag change under one lock, so a caller that sees running turn false also
        // finds the result.
        result = std::move (rendered);
        running = false;
        finished.notify_all();
    });
    return true;
}

bool RecycleRenderer::isBusy() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return running;
}

bool RecycleRenderer::waitUntilFinished (int timeoutMs) const
{
    std::unique_lock<std::mutex> guard (lock);
    // Waiting releases the lock, which the worker needs to finish. False means the timeout passed
    // with the render still running; the result is left for takeResult.
    return finished.wait_for (guard, std::chrono::milliseconds (timeoutMs), [this] { return ! running; });
}

std::optional<RecycleResult> RecycleRenderer::takeResult()
{
    const std::lock_guard<std::mutex> guard (lock);
    auto taken = std::move (result);
    // A moved-from optional still counts as holding a value, so without the reset start would keep
    // refusing and a second take would return an emptied result.
    result.reset();
    return taken;
}

void RecycleRenderer::joinWorker()
{
    if (worker.joinable())
        worker.join();
}

} // namespace brewlinger
