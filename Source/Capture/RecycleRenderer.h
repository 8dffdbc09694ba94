#pragma once

#include "Brewing/PatternMemory.h"
#include "Engine/EngineParameters.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace brewlinger
{

// The ReCycle render over plain buffers and target files: the captured bar copied or rebuilt in
// a new order and levelled, then played through the effects from step 1 into a WAV file. None of
// it touches shared state, so any thread may call it on buffers it owns.

// Shorter bars cannot be rebuilt or rendered.
constexpr int minimumRenderLength = 16;

// Copies the first numSamples of the captured bar into `bar` (rebuilt as the request asks),
// then levels it. `bar` must hold numSamples. A rebuild advances the request's seed by what it
// drew, so rebuilding the same bar again gives a new order.
void prepareRecycledBar (const juce::AudioBuffer<float>& captured, int numSamples, double sampleRate,
                         ReseqRequest& request, juce::AudioBuffer<float>& bar);

// The prepared bar as the effects play it from step 1, levelled: what every WAV holds. `out` is
// sized to numSamples, keeping a larger allocation; returns false for an empty bar.
bool renderEffectedBar (const juce::AudioBuffer<float>& bar, int numSamples, const EngineParameters& sound,
                        double sampleRate, juce::AudioBuffer<float>& out);

// What a render works in, kept from one render to the next and grown only for a longer bar: the
// system hands every fresh multi-megabyte buffer over as pages to fault in and zero, which costs
// more than rebuilding and levelling the bar.
struct RecycleBuffers
{
    juce::AudioBuffer<float> captured; // the job's copy of the captured bar
    juce::AudioBuffer<float> bar;      // the prepared bar the preview plays
    juce::AudioBuffer<float> effected; // the bar through the effects: what the file holds
    std::vector<char> wavFile;         // the file's bytes, written in one go
};

// An export waits for the disk before it replaces its target, so a crash just after it cannot
// leave the file empty. A preview is written again on every render and lives in the temporary
// folder: waiting milliseconds for the disk would buy it nothing.
enum class FileSync { toDisk, leftToTheSystem };

// Renders the bar and writes it as a two-channel 24-bit WAV beside `file`, moved into place only
// when complete: a failed write never leaves a half-written file nor damages one already there.
bool writeRecycledWav (const juce::File& file, const juce::AudioBuffer<float>& bar, int numSamples,
                       const EngineParameters& sound, double sampleRate, FileSync sync);

// The same, rendering and encoding in the kept buffers.
bool writeRecycledWav (const juce::File& file, const juce::AudioBuffer<float>& bar, int numSamples,
                       const EngineParameters& sound, double sampleRate, FileSync sync, RecycleBuffers& buffers);

// Where rendered preview bars are kept: the user's cache folder ($XDG_CACHE_HOME, else
// ~/.cache) under brewlinger/previews, made when first needed; the temporary folder when it
// cannot be made (a read-only home).
juce::File previewFolder();

// A new, unused file in the preview folder for the next preview.
juce::File createPreviewFile();

// Removes preview bars last written longer ago than `age` from the preview folder, and nothing
// else; returns how many went.
int removePreviewsOlderThan (juce::RelativeTime age);

// How long a preview bar is kept: long enough to come back to it, short enough not to pile up.
inline const juce::RelativeTime previewLifetime = juce::RelativeTime::days (7.0);

//==============================================================================
// Everything one render needs besides the captured bar, copied, so the worker shares nothing with
// the other threads.
struct RecycleJob
{
    double sampleRate = 44100.0;
    ReseqRequest request;
    EngineParameters sound;
    juce::File file;
    std::uint64_t capture = 0; // which capture it was made from, to recognise a stale result
};

struct RecycleResult
{
    const juce::AudioBuffer<float>* bar = nullptr; // the prepared bar the preview plays, in the renderer's buffers
    ReseqRequest request;                          // with the seed the rebuild advanced
    juce::File file;
    std::uint64_t capture = 0;
    bool written = false;
};

// Prepares the bar held in `buffers.captured` into `buffers.bar` and writes its preview WAV
// file: the whole render, on the calling thread.
RecycleResult renderRecycleJob (const RecycleJob& job, RecycleBuffers& buffers);

// Runs one render at a time on a worker thread, so the window never waits for it.
//
// Thread contract: one owner thread (the message thread) calls everything; the worker touches
// only the job it was given and the renderer's buffers, and hands its result back under the lock.
// The buffers are the worker's from start() until the result is handed over and the owner's
// after that, so the prepared bar a result points to stays readable until the next start().
// Destruction waits for a running render to finish (a few tens of milliseconds at most).
class RecycleRenderer
{
public:
    RecycleRenderer() = default;
    ~RecycleRenderer();

    // Copies the first numSamples of `captured` and starts the job on them; refused (false)
    // while a render runs or its result waits to be taken.
    bool start (const juce::AudioBuffer<float>& captured, int numSamples, RecycleJob job);
    bool isBusy() const;
    // Waits until no render runs; false when the timeout passed first.
    bool waitUntilFinished (int timeoutMs) const;
    // The finished render's result, once.
    std::optional<RecycleResult> takeResult();

private:
    void joinWorker();

    mutable std::mutex lock;
    mutable std::condition_variable finished;
    bool running = false;
    std::optional<RecycleResult> result;
    RecycleBuffers buffers;
    std::thread worker;

    JUCE_DECLARE_NON_COPYABLE (RecycleRenderer)
};

} // namespace brewlinger
