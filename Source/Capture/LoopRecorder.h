#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <array>
#include <atomic>
#include <cstdint>

// The capture state machine shared by the audio and message threads.
enum class CaptureState : int
{
    Idle = 0,
    WaitingForStep1 = 1,
    Capturing = 2,
    Captured = 3,
    Previewing = 4
};

namespace brewlinger
{

// Records one bar of the input from the turn to step 1, and plays the prepared bar in place of
// the input while previewing. It owns the three bar buffers (the capture, the double-buffered
// source bar and the bar of the previous variation), the capture state, the preview position
// and the preview file that goes with the prepared bar.
//
// A bar starts where the host's song position crosses a multiple of four beats, when the host
// gives one; otherwise at the engine's turn to step 1. A bar prepared from a capture starts
// playing on the second bar line after the capture began (the first after the one that ended
// it), however soon its render finished: live and in an offline export alike; a bar rendered
// again later starts on the first bar line after it is ready. The swung step clock reaches step 1 early
// by an amount that depends on where blocks fall, so only the song position lets the capture and
// its replay start on the same sample.
//
// Thread contract:
// - Audio thread: BlockScope around every block, then followBarLine() once, then per sample
//   sampleState(), replaceWithPreview() and followStep(); transportStopped().
// - Message thread: everything else (prepare included, as hosts call it between blocks).
// - Hand-over: the audio thread writes the capture buffer only while Capturing and reads the
//   active source bar only while Previewing, and only ever moves the state forwards with
//   compare-and-swap. The message thread first moves the state elsewhere, then waits (bounded)
//   for the block in flight to finish before it clears or replaces a buffer, so no block
//   captures into or plays a torn bar. The spare source bar and the previous bar are the message
//   thread's alone. previewIndex and lastStep belong to the audio thread; the message thread asks
//   for their reset through flags consumed at the next block start.
class LoopRecorder
{
public:
    // What prepare did with a bar that was captured, rendered or waiting for its render.
    enum class KeptBar
    {
        none,      // there was none, or the capture was unfinished: everything starts afresh
        asItWas,   // same rate: the state, the bars and the preview file stand as they were
        resampled  // another rate: the capture, carried to it, waits in Captured to be rendered again
    };

    // Sizes every bar for ten seconds at the rate and drops any unfinished capture and the stored
    // bar. A captured bar is the user's work and outlives a device restart, a re-patch or a new
    // block size: at the same rate it plays on from the next bar line, at another it is
    // resampled and rendered again.
    KeptBar prepare (double sampleRate);

    //==============================================================================
    // Audio thread.

    // Marks one block in flight (for the hand-over), consumes the message thread's requests and
    // takes the bar this block plays.
    class BlockScope
    {
    public:
        explicit BlockScope (LoopRecorder& recorder) noexcept;
        ~BlockScope();

    private:
        LoopRecorder& recorder;
        JUCE_DECLARE_NON_COPYABLE (BlockScope)
    };

    // With a song position, this block's bar line: the index of the sample on which a bar
    // starts, or -1 when none starts in this block. Without one (-2), bars follow the step clock.
    // A capture that began running free, before the host said where the song is (some hosts
    // give no position in an export's first cycle), starts again on the next bar line.
    void followBarLine (int barLineSample) noexcept;

    // The tempo this block plays at: a capture that starts in it takes one bar at this tempo, so
    // a capture armed before the host first reported its tempo still takes the right length.
    void followTempo (float tempo) noexcept { blockTempo = tempo; }
    static constexpr int noSongPosition = -2;

    // Where in a block of numSamples, starting at song position ppq (in beats) and advancing at
    // bpm, a bar of four beats starts: the first sample at or after the bar line, or -1. A bar
    // line less than half a sample before the block start still counts as its first sample, so
    // positions rounded by the host neither lose nor repeat a bar.
    static int findBarLine (double ppq, double bpm, double sampleRate, int numSamples) noexcept;

    // The state one sample works with, read once so both hooks agree.
    CaptureState sampleState() const noexcept { return (CaptureState) captureState.load (std::memory_order_acquire); }

    // Whether a block that starts in `state` needs the per-sample hooks: only while a capture
    // waits or runs, or the prepared bar plays. A capture armed during a block that went
    // without them starts watching with the next block, as if it had been armed a moment later.
    static bool needsSampleHooks (CaptureState state) noexcept
    {
        return state == CaptureState::WaitingForStep1 || state == CaptureState::Capturing || state == CaptureState::Previewing;
    }

    // Whether this block needs the hooks: as above, and while the bar lines up to a fresh
    // preview's first are still being counted.
    bool blockNeedsSampleHooks() const noexcept { return needsSampleHooks (sampleState()) || barLinesBeforePreview > 0; }

    // What the hooks would have left behind over a block of at least one sample that did not
    // need them, whose last sample the engine played as `lastStepPlayed`.
    void skipSampleHooks (int lastStepPlayed) noexcept
    {
        previewIndex = -1;
        lastStep = lastStepPlayed;
    }

    // While previewing and playing, replaces input sample `index` of the block with the prepared
    // bar's. With a song position the bar plays from every bar line. True on the first sample a
    // newly prepared bar plays: the engine starts it clean, on that very sample, so where the
    // render finished (live, or in place offline) changes nothing that is heard.
    bool replaceWithPreview (CaptureState state, bool isPlaying, int index, float& left, float& right) noexcept;

    // After the engine has played sample `index` as `step`: starts the preview at the turn to
    // step 1 (without a song position) and records the unprocessed input from the bar start.
    void followStep (CaptureState state, bool isPlaying, int index, int step, float inL, float inR) noexcept;

    void transportStopped() noexcept { previewIndex = -1; }

    // Whether the host says its transport stands in this block. A capture never begins then:
    // the music it is meant to take has not started (a host about to export runs the plug-in
    // stopped for a while first, some without a song position, so the step clock runs free).
    // One that began running free before the host said anything (an LV2 host reports its
    // transport only when it changes) starts again: what it took was the silence before the song.
    void followHostStopped (bool stopped) noexcept
    {
        blockHostStopped = stopped;
        if (stopped)
            restartFreeCapture();
    }

    // The host's transport starts: a capture that began without a song position starts again
    // from here, so it takes the music the host now plays.
    void transportStarted() noexcept
    {
        lastStep = -1; // the engine starts clean on step 1: that is a turn to it
        restartFreeCapture();
    }

    //==============================================================================
    // Message thread: the state and what was captured.
    CaptureState getState() const noexcept { return sampleState(); }
    int getTarget() const noexcept { return captureTarget.load (std::memory_order_acquire); }
    int getCapturedLength() const noexcept { return capturedLength.load (std::memory_order_acquire); }
    int getCapacity() const noexcept { return captureBuffer.getNumSamples(); }
    bool isPrepared() const noexcept { return getCapacity() > 0; }
    int getPreviewIndex() const noexcept { return previewIndex; }

    // One bar of four beats at the tempo, within the engine's tempo limits and the capacity.
    int barLength (float tempo) const noexcept;

    // A bar long enough to rebuild and as long as the capture asked for.
    bool hasCompleteCapture() const noexcept;

    // The captured samples a render or a copy may read (never beyond the buffer).
    int getReadableLength() const noexcept { return juce::jmin (getCapacity(), getCapturedLength()); }

    const juce::AudioBuffer<float>& getCaptureBuffer() const noexcept { return captureBuffer; }
    const juce::AudioBuffer<float>& getSourceBar() const noexcept;
    const juce::AudioBuffer<float>& getPreviousSourceBar() const noexcept { return previousSourceBar; }
    const juce::File& getPreviewFile() const noexcept { return previewFile; }

    //==============================================================================
    // Message thread: capture.

    // Stops capture and preview; returns once no block can still be using the old state.
    void stop();

    // Waits for the next turn to step 1 and captures `target` samples from there.
    void arm (int target);

    // As arm, but may begin on the very next sample that lies in step 1 (a recipe that rebuilds).
    void armFromNextSample (int target);

    // Takes a bar recorded elsewhere as if it had just been captured.
    bool loadBar (const juce::AudioBuffer<float>& bar, int numSamples);

    // Goes back to Captured with the bar already captured, so it is rendered again.
    void recaptureForRender();

    // Changes whenever the captured bar may have been replaced or dropped, so a render made from
    // an earlier one can be recognised as stale. Any thread.
    std::uint64_t getCaptureGeneration() const noexcept { return captureGeneration.load (std::memory_order_acquire); }

    // Asks the audio thread to start the preview again from the next turn to step 1.
    void restartPreview() noexcept { restartPreviewRequested.store (true, std::memory_order_release); }

    //==============================================================================
    // Message thread: the prepared bar.

    // In Captured the audio thread plays no source bar, so the spare one can be filled freely.
    juce::AudioBuffer<float>& getSpareSourceBar() noexcept;

    // Publishes the spare bar with its length in one atomic step, so a block always plays one
    // whole bar, and waits until the retired bar may be written again.
    void publishSpareSourceBar (int length);

    // Moves to Previewing with the prepared bar already published and its file written; the
    // audio thread reports the bar's first sample played.
    void startPreviewing (const juce::File& file);

    // Copies the bar playing now into the previous bar; returns its length, 0 when not previewing.
    int keepPlayingBarAsPrevious();

    // PREVIOUS while previewing: plays the stored bar (or, with none stored, the levelled
    // capture) and keeps the bar that was playing as the stored one. Returns that bar's length.
    int exchangeWithPreviousBar (bool storedHasAudio, int storedLength);

private:
    void waitForAudioBlockInFlight() const;
    int sizeBarsFor (double rate);
    void forgetAudioThreadPositions() noexcept;
    void resampleCaptureTo (double newSampleRate);
    void forgetPreviewFile() { previewFile = juce::File(); }
    void consumeRequests() noexcept;
    void takePreviewSnapshot() noexcept;
    void captureSample (bool barStarts, float inL, float inR) noexcept;
    bool passBarLine() noexcept;
    bool followsSongPosition() const noexcept { return blockBarLine != noSongPosition; }
    void restartFreeCapture() noexcept;

    juce::AudioBuffer<float> captureBuffer;
    std::array<juce::AudioBuffer<float>, 2> sourceBars;
    juce::AudioBuffer<float> previousSourceBar;
    juce::File previewFile;
    double sampleRate = 44100.0;

    std::atomic<int> captureState { (int) CaptureState::Idle };
    std::atomic<int> captureTarget { 0 };
    std::atomic<int> capturedLength { 0 };
    std::atomic<juce::uint64> previewSource { 0 }; // active sourceBar index << 32 | loop length
    std::atomic<std::uint64_t> captureGeneration { 0 };

    // The audio thread's own.
    const juce::AudioBuffer<float>* blockPreviewBar = &sourceBars[0];
    int blockPreviewLength = 0;
    int previewIndex = -1;
    int lastStep = -1;
    int blockBarLine = noSongPosition;
    float blockTempo = 0.0f;
    bool captureRunsFree = false; // the capture in progress began without a song position
    bool blockHostStopped = false;
    // Bar lines still to pass before a freshly captured bar's preview may start.
    int barLinesBeforePreview = 0;
    static constexpr int barLinesFromCaptureToPreview = 2;

    std::atomic<bool> restartPreviewRequested { false };
    std::atomic<bool> freshBarRequested { false };
    bool freshBarWaiting = false; // the audio thread's: a newly prepared bar has not played yet
    std::atomic<bool> forgetLastStepRequested { false };
    std::atomic<juce::uint32> audioBlocksStarted { 0 };
    std::atomic<juce::uint32> audioBlocksFinished { 0 };
};

} // namespace brewlinger
