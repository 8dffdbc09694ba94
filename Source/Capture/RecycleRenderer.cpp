#include "Capture/RecycleRenderer.h"

#include "Brewing/BeatRebuild.h"
#include "Brewing/LoopLevelling.h"
#include "Capture/WavFile.h"
#include "Engine/OfflineRender.h"
#include "Parameters/NamedFiles.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cstdio>

namespace brewlinger
{

namespace
{
constexpr int wavBitsPerSample = 24;
constexpr std::size_t unbuffered = 0;
constexpr const char* previewFilePrefix = "Brewlinger-ReCycle";
constexpr int maxPreviewNameAttempts = 100;
constexpr const char* softwareTag = "Thornvale Audio Brewlinger ReCycle";

// The one metadata pair the files promise: which program made them, as the RIFF INFO software
// entry that other programs read.
std::vector<WavInfoEntry> recycledWavInfo()
{
    return { { juce::WavAudioFormat::riffInfoSoftware, softwareTag } };
}

// Unbuffered, so the one write hands every byte to the system and its result is the file's,
// whether or not the disk is waited for after it.
bool writeFile (const juce::File& file, const std::vector<char>& bytes, FileSync sync)
{
    juce::FileOutputStream stream (file, unbuffered);
    if (stream.failedToOpen() || stream.getStatus().failed())
        return false;

    // Cutting a leftover file back waits for the disk too: only when there is one.
    if (stream.getPosition() > 0 && (! stream.setPosition (0) || stream.truncate().failed()))
        return false;

    if (! stream.write (bytes.data(), bytes.size()))
        return false;
    if (sync == FileSync::toDisk)
        stream.flush();
    return stream.getStatus().wasOk();
}

bool writeWav (const juce::File& file, const juce::AudioBuffer<float>& audio, int numSamples, double sampleRate,
               FileSync sync, std::vector<char>& bytes)
{
    const float* channels[] = { audio.getReadPointer (0), audio.getReadPointer (1) };
    return encodePcmWav (bytes, channels, 2, numSamples, sampleRate, wavBitsPerSample, recycledWavInfo())
           && writeFile (file, bytes, sync);
}

void levelBar (juce::AudioBuffer<float>& bar, int numSamples) noexcept
{
    normaliseLoop (bar.getArrayOfWritePointers(), bar.getNumChannels(), juce::jmin (bar.getNumSamples(), numSamples));
}

// Sizes a kept buffer for this render without giving back a larger allocation: the next longer
// bar then finds its pages already there.
void sizeKeepingAllocation (juce::AudioBuffer<float>& buffer, int numSamples)
{
    buffer.setSize (2, numSamples, false, false, true);
}

void clearFrom (juce::AudioBuffer<float>& buffer, int start)
{
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        buffer.clear (channel, start, juce::jmax (0, buffer.getNumSamples() - start));
}
} // namespace

//==============================================================================
void prepareRecycledBar (const juce::AudioBuffer<float>& captured, int n, double sampleRate,
                         ReseqRequest& request, juce::AudioBuffer<float>& bar)
{
    // The same floating-point mode as the audio callback, for the rebuild and the levelling too.
    juce::ScopedNoDenormals noDenormals;

    // The rebuild and the copy write every sample but of a bar too short to slice.
    clearFrom (bar, request.mode && n < numSlices ? 0 : n);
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

    sizeKeepingAllocation (out, n);
    for (int channel = 0; channel < 2; ++channel)
        out.copyFrom (channel, 0, bar, channel, 0, n);

    juce::ScopedNoDenormals noDenormals;
    renderBarFromStepOne (sound, sampleRate, out.getWritePointer (0), out.getWritePointer (1), n);

    levelBar (out, n);
    return true;
}

bool writeRecycledWav (const juce::File& file, const juce::AudioBuffer<float>& bar, int n, const EngineParameters& sound,
                       double sampleRate, FileSync sync)
{
    RecycleBuffers buffers;
    return writeRecycledWav (file, bar, n, sound, sampleRate, sync, buffers);
}

bool writeRecycledWav (const juce::File& file, const juce::AudioBuffer<float>& bar, int n, const EngineParameters& sound,
                       double sampleRate, FileSync sync, RecycleBuffers& buffers)
{
    n = juce::jmin (n, bar.getNumSamples());
    if (n <= 0 || file == juce::File() || file.isDirectory())
        return false;

    if (! renderEffectedBar (bar, n, sound, sampleRate, buffers.effected))
        return false;

    juce::TemporaryFile temporary (file, temporaryFileFor (file));
    return writeWav (temporary.getFile(), buffers.effected, n, sampleRate, sync, buffers.wavFile)
           && temporary.overwriteTargetFileWithTemporary();
}

juce::File previewFolder()
{
    // A relative XDG_CACHE_HOME is to be ignored, as the XDG base directory rules say.
    const auto xdgCache = juce::SystemStats::getEnvironmentVariable ("XDG_CACHE_HOME", {});
    const auto cache = juce::File::isAbsolutePath (xdgCache) ? juce::File (xdgCache)
                                                             : juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".cache");
    const auto folder = cache.getChildFile ("brewlinger").getChildFile ("previews");
    if (folder.isDirectory() || folder.createDirectory().wasOk())
        return folder;
    return juce::File::getSpecialLocation (juce::File::tempDirectory);
}

juce::File createPreviewFile()
{
    // The name is reserved by creating the file exclusively: two instances, or two hosts,
    // rendering at the same moment would otherwise both pick the first free name and write
    // into each other's preview.
    const auto folder = previewFolder();
    for (int attempt = 0; attempt < maxPreviewNameAttempts; ++attempt)
    {
        const auto file = folder.getNonexistentChildFile (previewFilePrefix, ".wav", true);
        if (auto* reserved = std::fopen (file.getFullPathName().toRawUTF8(), "wx"))
        {
            std::fclose (reserved);
            return file;
        }
    }
    return {};
}

int removePreviewsOlderThan (juce::RelativeTime age)
{
    const auto before = juce::Time::getCurrentTime() - age;
    int removed = 0;
    for (const auto& file : previewFolder().findChildFiles (juce::File::findFiles, false, juce::String (previewFilePrefix) + "*.wav"))
        if (! file.isSymbolicLink() && file.getLastModificationTime() < before && file.deleteFile())
            ++removed;
    return removed;
}

//==============================================================================
RecycleResult renderRecycleJob (const RecycleJob& job, RecycleBuffers& buffers)
{
    RecycleResult result;
    const int n = buffers.captured.getNumSamples();
    sizeKeepingAllocation (buffers.bar, n);
    result.bar = &buffers.bar;
    result.request = job.request;
    result.file = job.file;
    result.capture = job.capture;

    prepareRecycledBar (buffers.captured, n, job.sampleRate, result.request, buffers.bar);
    result.written = writeRecycledWav (job.file, buffers.bar, n, job.sound, job.sampleRate, FileSync::leftToTheSystem,
                                       buffers);
    return result;
}

RecycleRenderer::~RecycleRenderer()
{
    joinWorker();
}

bool RecycleRenderer::start (const juce::AudioBuffer<float>& captured, int n, RecycleJob job)
{
    {
        const std::lock_guard<std::mutex> guard (lock);
        if (running || result.has_value())
            return false;
        running = true;
    }

    // The previous worker has handed its result over and is ending or gone: the buffers are ours.
    joinWorker();
    sizeKeepingAllocation (buffers.captured, n);
    for (int channel = 0; channel < 2; ++channel)
        buffers.captured.copyFrom (channel, 0, captured, channel, 0, n);

    worker = std::thread ([this, job = std::move (job)] {
        auto rendered = renderRecycleJob (job, buffers);
        const std::lock_guard<std::mutex> guard (lock);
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
    return finished.wait_for (guard, std::chrono::milliseconds (timeoutMs), [this] { return ! running; });
}

std::optional<RecycleResult> RecycleRenderer::takeResult()
{
    const std::lock_guard<std::mutex> guard (lock);
    auto taken = std::move (result);
    result.reset();
    return taken;
}

void RecycleRenderer::joinWorker()
{
    if (worker.joinable())
        worker.join();
}

} // namespace brewlinger
