#pragma once

#include "Engine/EffectEngine.h"
#include "HostPositionMemory.h"
#include "LoopRecorder.h"
#include "OutputLevelMatcher.h"
#include "ParameterStore.h"
#include "Parameters.h"
#include "PatternBrewer.h"
#include "RecycleRenderer.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <mutex>

// The host-facing shell: lifecycle, the audio callback as a short list of steps, and the host's
// questions. The state lives in the classes that own it (the parameter store, the loop recorder,
// the pattern brewer, the recycle render, the state and preset files); the operations the editor
// and the command-line renderer call are short delegations to them.
//
// Thread contract: processBlock on the audio thread; prepareToPlay and the state calls on
// whichever thread the host uses (never during a block); every other operation on the message
// thread; the getters of the current step, tempo, program and capture state from any thread.
// prepareToPlay, the state calls and the message-thread operations exclude each other through
// one lock, so a host preparing from another thread never resizes or resets a bar that an
// operation is reading. The audio thread never takes it: it meets the others only through the
// loop recorder's hand-over and atomics. The ReCycle render runs on a worker with copies.
class BrewlingerAudioProcessor : public juce::AudioProcessor
{
public:
    BrewlingerAudioProcessor();
    ~BrewlingerAudioProcessor() override;

    //==============================================================================
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override {}
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    using AudioProcessor::processBlock;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;

    //==============================================================================
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }

    const juce::String getName() const override { return "Brewlinger"; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    bool isMidiEffect() const override { return false; }
    double getTailLengthSeconds() const override { return 8.0; }

    //==============================================================================
    int getNumPrograms() override;
    int getCurrentProgram() override { return brewer.getCurrentProgram(); }
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int, const juce::String&) override {}

    //==============================================================================
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    //==============================================================================
    // Message-thread write of one parameter in plain units, as one host-visible change gesture.
    void setParameterValue (const juce::String& parameterId, float plainValue) { parameterStore.setValue (parameterId, plainValue); }

    juce::AudioProcessorValueTreeState& getParameterTree() noexcept { return parameters; }

    //==============================================================================
    // Factory recipes (message thread).
    void applyFactoryRecipe (int index);
    void storePreviousVariation();
    void armReseqRecipe (int reseqRecipe);

    // Pattern brewing (message thread). Each returns false when it did not start.
    void rollMusicalPattern();
    bool shufflePattern();
    bool flipPattern();
    bool restorePreviousVariation();
    bool recyclePattern();
    bool refreshAfterPatternEdit();

    // The generator behind ROLL, SHUFFLE and RECYCLE: the message thread's own unless a caller
    // (a test) supplies one. The processor does not own it.
    void setPatternRandom (juce::Random* generator) noexcept { brewer.setRandom (generator); }

    // Loop capture and export (message thread).
    void armCapture();
    // Renders the captured bar and waits for it (the command-line renderer's way).
    bool renderRecycledLoop();

    // The editor's way: starts the render on the worker and collects it on a later tick. A start
    // is refused while a render runs; a render whose capture was replaced meanwhile is dropped.
    enum class RenderProgress { none, running, previewing, failed };
    bool startRecycleRender();
    RenderProgress followRecycleRender();
    bool isRecycleRenderRunning() const { return recycleRenderer.isBusy(); }
    void waitForRecycleRender (int timeoutMs) const { recycleRenderer.waitUntilFinished (timeoutMs); }

    bool renderEffectedLoop (juce::AudioBuffer<float>& buffer);
    static void normaliseLoop (juce::AudioBuffer<float>& buffer, int count) noexcept;
    bool refreshPreviewFile();
    bool writeRecycledWav (const juce::File& file, brewlinger::FileSync sync);
    bool exportRecycledWav (const juce::File& file);
    juce::File getPreviewFile() const;

    // Takes a bar recorded elsewhere (the command-line renderer) as if it had just been captured.
    bool loadCapturedBar (const juce::AudioBuffer<float>& bar, int numSamples);

    // Preset files (message thread).
    bool savePresetFile (const juce::File& file);
    bool loadPresetFile (const juce::File& file);

    int getCurrentStep() const noexcept { return currentStep.load (std::memory_order_relaxed); }
    float getTempo() const noexcept { return tempo.load (std::memory_order_relaxed); }
    double getSampleRateInUse() const noexcept { return sampleRate.load (std::memory_order_relaxed); }
    CaptureState getCaptureState() const noexcept { return recorder.getState(); }

    const brewlinger::EffectEngine& getEngine() const noexcept { return engine; }
    const brewlinger::OutputLevelMatcher& getOutputLevelMatcher() const noexcept { return levelMatcher; }
    const brewlinger::LoopRecorder& getLoopRecorder() const noexcept { return recorder; }
    const brewlinger::PatternBrewer& getPatternBrewer() const noexcept { return brewer; }
    int getPreviewIndex() const noexcept { return recorder.getPreviewIndex(); }
    int getCaptureTarget() const noexcept { return recorder.getTarget(); }
    int getCapturedLength() const noexcept { return recorder.getCapturedLength(); }
    const juce::AudioBuffer<float>& getCaptureBuffer() const noexcept { return recorder.getCaptureBuffer(); }
    const juce::AudioBuffer<float>& getSourceBar() const noexcept { return recorder.getSourceBar(); }
    const juce::AudioBuffer<float>& getPreviousSourceBar() const noexcept { return recorder.getPreviousSourceBar(); }
    const brewlinger::PreviousVariation& getPreviousVariation() const noexcept { return brewer.getPreviousVariation(); }
    const brewlinger::FlipMemory& getFlipMemory() const noexcept { return brewer.getFlipMemory(); }
    const brewlinger::ReseqRequest& getReseqRequest() const noexcept { return brewer.getReseqRequest(); }
    // Chooses how the next render prepares the captured bar (the command-line renderer's choice).
    void setReseqRequest (const brewlinger::ReseqRequest& request);

    // Mixed into every ReSeq recipe's seed with the millisecond counter.
    static constexpr std::uint32_t reseqSeedTag = brewlinger::PatternBrewer::reseqSeedTag;

    // Requests from the message thread, consumed by the next block.
    void requestEngineReset() noexcept { patternChanged.store (true, std::memory_order_release); }
    void requestFastLevelMatch() noexcept { recipeLoaded.store (true, std::memory_order_release); }

private:
    //==============================================================================
    brewlinger::EngineParameters readParameters (const juce::Optional<juce::AudioPlayHead::PositionInfo>& position) const noexcept;
    void followTransport (bool isPlaying) noexcept;
    void followSongPosition (const juce::Optional<juce::AudioPlayHead::PositionInfo>& position, bool isPlaying, int numSamples) noexcept;
    void processSamples (juce::AudioBuffer<float>& buffer, int start, int numSamples, bool isPlaying) noexcept;
    void applyOutputLevel (juce::AudioBuffer<float>& buffer, int start, int numSamples) noexcept;

    // The current sound as an offline render plays it: at the last tempo, playing.
    brewlinger::EngineParameters currentSound() const noexcept;
    void requestRenderOfCapturedBar();
    bool editPattern (void (brewlinger::PatternBrewer::*edit)());
    std::unique_lock<std::recursive_mutex> lockState() const { return std::unique_lock<std::recursive_mutex> (stateLock); }
    bool publishRenderedBar (brewlinger::RecycleResult& result);
    bool restoreState (juce::XmlElement& xml);
    void announceNewSound() noexcept;

    // A program change a host makes from a thread other than JUCE's message thread, carried
    // over to it: only there does JUCE's VST3 wrapper give the recipe's new values to the host
    // (and to what the host reads back), instead of leaving the host with the old ones. It is
    // brewed a moment later (long enough for a host restoring a session to send its state after
    // the program, far shorter than anyone choosing a recipe and then turning a knob), so that
    // the state cancels it rather than races it.
    class HostProgramChange : private juce::AsyncUpdater, private juce::Timer
    {
    public:
        explicit HostProgramChange (BrewlingerAudioProcessor& p) : processor (p) {}
        ~HostProgramChange() override
        {
            cancelPendingUpdate();
            stopTimer();
        }
        void request (int index);
        // A state restored after the request names its own program: the request is outdated.
        void cancel();

    private:
        void handleAsyncUpdate() override { startTimer (settleMs); }
        void timerCallback() override;
        static constexpr int settleMs = 40;
        BrewlingerAudioProcessor& processor;
        std::atomic<int> pending { -1 };
    };

    //==============================================================================
    juce::AudioProcessorValueTreeState parameters;
    brewlinger::ParameterStore parameterStore { parameters };
    brewlinger::PatternBrewer brewer { parameterStore };
    brewlinger::LoopRecorder recorder;
    brewlinger::EffectEngine engine;
    brewlinger::OutputLevelMatcher levelMatcher;

    std::atomic<int> currentStep { 0 };
    std::atomic<float> tempo { brewlinger::ParameterStore::defaultTempo };
    std::atomic<double> sampleRate { 44100.0 };
    bool wasPlaying = false;
    brewlinger::HostPositionMemory hostPosition;

    std::atomic<bool> patternChanged { false };
    std::atomic<bool> recipeLoaded { false };

    mutable std::recursive_mutex stateLock;
    HostProgramChange hostProgramChange { *this };
    // Last, so a render still running ends before anything else goes.
    brewlinger::RecycleRenderer recycleRenderer;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BrewlingerAudioProcessor)
};
