#pragma once

#include "Capture/LoopRecorder.h"
#include "Capture/RecycleRenderer.h"
#include "Parameters/ParameterStore.h"
#include "Parameters/PresetFiles.h"
#include "Session/HostProgramChange.h"
#include "Session/PatternBrewer.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace brewlinger
{

// What the session asks of the real-time chain it works beside; the processor answers.
class LiveChain
{
public:
    virtual ~LiveChain() = default;

    // Requests consumed by the next audio block.
    virtual void requestEngineReset() noexcept = 0;
    virtual void requestFastLevelMatch() noexcept = 0;

    // What the audio callback published last.
    virtual float getTempo() const noexcept = 0;
    virtual double getSampleRateInUse() const noexcept = 0;

    // Hosts swallow the parameter notifications made inside their own program change; this tells
    // them to read every value again.
    virtual void tellHostProgramChanged() = 0;
};

// Where the render of a captured bar stands, for whoever shows it.
enum class RenderPhase : int
{
    none,     // nothing rendered in this stretch of Captured yet
    creating, // started, the preview follows
    failed    // the last attempt failed; a new command tries again
};

// The message-thread workflow of the plug-in, with or without a window: the recipes and pattern
// operations (through the brewer), the capture commands, the ReCycle render and its scheduler,
// the preview and its exports, the host state and preset files. The editor is a view of it and
// the command-line renderer drives it; the processor keeps the host duties and the real-time
// chain and passes its operations on.
//
// The scheduler watches a capture from the moment one is armed: once the bar is Captured it
// starts the render on the worker and collects it, so a preview follows whether or not a window
// is open. In a non-realtime run (a host's offline export, the command-line renderer) nobody
// listens live: the audio callback renders the bar in place the moment the capture ends, so the
// result never depends on how fast the worker was. Either way the rebuilt bar starts playing on
// the second bar line after the capture began (the loop recorder keeps that rule), which in real
// time leaves at least one bar (0.8 s at the fastest tempo) for a render of tens of milliseconds.
//
// Thread contract:
// - Every operation takes the session's one lock (a plain mutex, never held while waiting for
//   anything but the worker or the loop recorder's bounded hand-over), so the message thread, a
//   host's state thread, prepare and the non-realtime render in place exclude one another.
// - Message thread: the pattern, capture, render, preview and preset operations; tick() (the
//   scheduler's timer, also called by hand where no message loop runs); listeners.
// - Any host thread: prepare(), the host state, requestProgram() (a program change from another
//   thread is carried over to the message thread, brewed a moment later, and cancelled by a state
//   restored meanwhile; parameters set meanwhile keep their values over the recipe's).
// - Audio thread, non-realtime runs only: renderInPlace().
// - Any thread: getRenderPhase(), getCurrentProgram() (atomics).
// The real-time path never takes the lock.
class BrewSession : public juce::ChangeBroadcaster,
                    private juce::Timer,
                    private juce::AsyncUpdater
{
public:
    BrewSession (LiveChain& chain, ParameterStore& store, juce::AudioProcessorValueTreeState& tree, LoopRecorder& recorder);
    ~BrewSession() override;

    //==============================================================================
    // Host duties (any host thread).
    // Keeps a captured or rendered bar through a device restart or a re-patch: at the same rate
    // it plays on; at another it is resampled and rendered again (the scheduler starts it).
    void prepare (double sampleRate);
    void writeHostState (juce::MemoryBlock& destination);
    // False, changing nothing, for a blob that is not a state of this plug-in.
    bool restoreHostState (const void* data, int sizeInBytes);
    // A program change; brewed now on the message thread, carried over to it from elsewhere.
    void requestProgram (int index, bool brewOnTheMessageThread);
    int getCurrentProgram() const noexcept { return brewer.getCurrentProgram(); }

    //==============================================================================
    // Recipes and pattern brewing (message thread). Each bool returns false when it did not start.
    void applyFactoryRecipe (int index);
    void storePreviousVariation();
    void armReseqRecipe (int reseqRecipe);
    void rollMusicalPattern();
    bool shufflePattern();
    bool flipPattern();
    bool restorePreviousVariation();
    bool recyclePattern();
    bool refreshAfterPatternEdit();

    // The generator behind ROLL, SHUFFLE and RECYCLE (a test's), or the message thread's own.
    void setPatternRandom (juce::Random* generator) noexcept;

    //==============================================================================
    // Capture, render and preview (message thread).
    void armCapture();
    bool loadCapturedBar (const juce::AudioBuffer<float>& bar, int numSamples);
    void setReseqRequest (const ReseqRequest& request);

    // Renders the captured bar and waits for it.
    bool renderRecycledLoop();

    enum class RenderProgress { none, running, previewing, failed };
    bool startRecycleRender();
    RenderProgress followRecycleRender();
    bool isRecycleRenderRunning() const { return renderer.isBusy(); }
    void waitForRecycleRender (int timeoutMs) const { renderer.waitUntilFinished (timeoutMs); }

    bool renderEffectedLoop (juce::AudioBuffer<float>& buffer);
    bool refreshPreviewFile();
    bool writeRecycledWav (const juce::File& file, FileSync sync);
    // Fails saying why: no rebuilt bar, a folder that does not exist or cannot be written, a file
    // that cannot be written.
    juce::Result exportRecycledWav (const juce::File& file);
    juce::File getPreviewFile() const;

    // The scheduler's step: collects a finished render and starts one for a bar that waits.
    void tick();

    // Non-realtime runs: renders a bar that has just been captured, on the calling audio thread.
    void renderInPlace();

    RenderPhase getRenderPhase() const noexcept { return renderPhase.load (std::memory_order_acquire); }

    //==============================================================================
    // Preset files (message thread). A failed save or load names its cause (a few lower-case words).
    juce::Result savePresetFile (const juce::File& file);
    juce::Result loadPresetFile (const juce::File& file);
    // Why the last host state or preset was refused; empty after one was restored.
    juce::String getLastRefusal() const;

    //==============================================================================
    // Read access for the views and tests (message thread).
    const PatternBrewer& getPatternBrewer() const noexcept { return brewer; }
    const PreviousVariation& getPreviousVariation() const noexcept { return brewer.getPreviousVariation(); }
    const FlipMemory& getFlipMemory() const noexcept { return brewer.getFlipMemory(); }
    const ReseqRequest& getReseqRequest() const noexcept { return brewer.getReseqRequest(); }

    // Far beyond the longest render (8 s bar, a few tens of milliseconds).
    static constexpr int renderTimeoutMs = 10000;
    // How often the scheduler looks at a capture while one is armed.
    static constexpr int schedulerPeriodMs = 20;

private:
    using Guard = std::unique_lock<std::mutex>;
    Guard lockSession() const { return Guard (lock); }

    // Everything below expects the lock held.
    void applyRecipeLocked (int index);
    void armReseqLocked (int reseqRecipe);
    void storePreviousLocked();
    void forgetPreviousBar();
    bool editPatternLocked (void (PatternBrewer::*edit)());
    bool refreshAfterEditLocked();
    void armCaptureLocked();
    void requestRenderOfCapturedBar();
    bool restoreStateLocked (const StateReading& reading);
    void announceNewSound() noexcept;
    bool startRenderLocked();
    RenderProgress followRenderLocked();
    bool publishRenderedBar (RecycleResult& result);
    bool writeWavLocked (const juce::File& file, FileSync sync);
    EngineParameters currentSound() const noexcept;
    void setRenderPhase (RenderPhase phase);
    void watchCapture();
    bool needsWatching() const;
    void timerCallback() override;
    void handleAsyncUpdate() override;

    LiveChain& chain;
    ParameterStore& parameterStore;
    juce::AudioProcessorValueTreeState& parameters;
    LoopRecorder& recorder;
    PatternBrewer brewer { parameterStore };

    mutable std::mutex lock;
    bool renderAttempted = false;
    juce::String lastRefusal;
    std::atomic<RenderPhase> renderPhase { RenderPhase::none };
    HostProgramChange hostProgramChange { parameters.processor, lock, [this] (int index) { applyRecipeLocked (index); } };
    // Last, so a render still running ends before anything else goes.
    RecycleRenderer renderer;

    friend struct SessionTestAccess;
    JUCE_DECLARE_NON_COPYABLE (BrewSession)
};

} // namespace brewlinger
