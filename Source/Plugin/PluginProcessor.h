#pragma once

#include "Capture/LoopRecorder.h"
#include "Capture/RecycleRenderer.h"
#include "Engine/EffectEngine.h"
#include "Engine/StepLights.h"
#include "Parameters/Parameters.h"
#include "Parameters/ParameterStore.h"
#include "Parameters/PresetFiles.h"
#include "Plugin/HostPositionMemory.h"
#include "Plugin/OutputLevelMatcher.h"
#include "Session/BrewSession.h"
#include "Session/PatternBrewer.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

// The host-facing shell: lifecycle, the audio callback as a short list of steps, and the host's
// questions. It owns the real-time chain (engine, loop recorder, level matcher, host position)
// and the parameters; the message-thread workflow (recipes, pattern operations, capture
// commands, the ReCycle render and its scheduler, presets) belongs to the session, which works
// the same with or without a window. The operations the editor and the command-line renderer
// know by name stay callable here as short delegations to it.
//
// Thread contract: processBlock on the audio thread; prepareToPlay and the state calls on
// whichever thread the host uses (never during a block); the session's operations on the
// message thread; the getters of the current step, tempo, program and capture state from any
// thread. The session's one lock orders prepare, state and commands; the audio callback never
// takes it, except to render a finished capture in place in a non-realtime run.
class BrewlingerAudioProcessor : public juce::AudioProcessor,
                                  public brewlinger::LiveChain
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
    // The window is built a layer above: the plug-in's entry point hands its factory over
    // before the first processor exists, so the processor and all below it build and run with
    // no editor code (the command-line renderer, the benchmarks, the sanitizer builds). Without
    // a factory the processor has no editor.
    using EditorFactory = juce::AudioProcessorEditor* (*) (BrewlingerAudioProcessor&);
    static void setEditorFactory (EditorFactory factory) noexcept;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

    const juce::String getName() const override { return "Brewlinger"; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    bool isMidiEffect() const override { return false; }
    double getTailLengthSeconds() const override { return 8.0; }

    //==============================================================================
    int getNumPrograms() override;
    int getCurrentProgram() override { return session.getCurrentProgram(); }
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
    // The session: the message-thread workflow, with or without a window.
    brewlinger::BrewSession& getSession() noexcept { return session; }
    const brewlinger::BrewSession& getSession() const noexcept { return session; }

    // Factory recipes and pattern brewing (message thread), passed on to the session.
    void armReseqRecipe (int reseqRecipe) { session.armReseqRecipe (reseqRecipe); }
    void rollMusicalPattern() { session.rollMusicalPattern(); }
    bool shufflePattern() { return session.shufflePattern(); }
    bool flipPattern() { return session.flipPattern(); }
    bool restorePreviousVariation() { return session.restorePreviousVariation(); }
    bool recyclePattern() { return session.recyclePattern(); }
    void setPatternRandom (juce::Random* generator) noexcept { session.setPatternRandom (generator); }

    // Loop capture and export (message thread).
    void armCapture() { session.armCapture(); }
    bool renderRecycledLoop() { return session.renderRecycledLoop(); }
    using RenderProgress = brewlinger::BrewSession::RenderProgress;
    bool startRecycleRender() { return session.startRecycleRender(); }
    RenderProgress followRecycleRender() { return session.followRecycleRender(); }
    void waitForRecycleRender (int timeoutMs) const { session.waitForRecycleRender (timeoutMs); }
    bool renderEffectedLoop (juce::AudioBuffer<float>& buffer) { return session.renderEffectedLoop (buffer); }
    static void normaliseLoop (juce::AudioBuffer<float>& buffer, int count) noexcept;
    bool refreshPreviewFile() { return session.refreshPreviewFile(); }
    bool writeRecycledWav (const juce::File& file, brewlinger::FileSync sync) { return session.writeRecycledWav (file, sync); }
    juce::Result exportRecycledWav (const juce::File& file) { return session.exportRecycledWav (file); }
    juce::File getPreviewFile() const { return session.getPreviewFile(); }
    bool loadCapturedBar (const juce::AudioBuffer<float>& bar, int numSamples) { return session.loadCapturedBar (bar, numSamples); }

    // Preset files (message thread).
    bool savePresetFile (const juce::File& file) { return session.savePresetFile (file).wasOk(); }
    bool loadPresetFile (const juce::File& file) { return session.loadPresetFile (file).wasOk(); }
    // As loadPresetFile, saying why a refused file was refused (a few lower-case words).
    juce::Result loadPreset (const juce::File& file) { return session.loadPresetFile (file); }
    // Why the last host state or preset was refused; empty after one was restored.
    juce::String getLastRefusal() const { return session.getLastRefusal(); }

    int getCurrentStep() const noexcept { return currentStep.load (std::memory_order_relaxed); }
    // Which steps fired their effect, for a view to light them (any thread).
    const brewlinger::StepLights& getStepLights() const noexcept { return stepLights; }
    float getTempo() const noexcept override { return tempo.load (std::memory_order_relaxed); }
    double getSampleRateInUse() const noexcept override { return sampleRate.load (std::memory_order_relaxed); }
    CaptureState getCaptureState() const noexcept { return recorder.getState(); }

    const brewlinger::EffectEngine& getEngine() const noexcept { return engine; }
    const brewlinger::OutputLevelMatcher& getOutputLevelMatcher() const noexcept { return levelMatcher; }
    const brewlinger::LoopRecorder& getLoopRecorder() const noexcept { return recorder; }
    int getPreviewIndex() const noexcept { return recorder.getPreviewIndex(); }
    int getCaptureTarget() const noexcept { return recorder.getTarget(); }
    int getCapturedLength() const noexcept { return recorder.getCapturedLength(); }
    const juce::AudioBuffer<float>& getCaptureBuffer() const noexcept { return recorder.getCaptureBuffer(); }
    const juce::AudioBuffer<float>& getSourceBar() const noexcept { return recorder.getSourceBar(); }
    const juce::AudioBuffer<float>& getPreviousSourceBar() const noexcept { return recorder.getPreviousSourceBar(); }
    const brewlinger::PreviousVariation& getPreviousVariation() const noexcept { return session.getPreviousVariation(); }
    const brewlinger::FlipMemory& getFlipMemory() const noexcept { return session.getFlipMemory(); }
    const brewlinger::ReseqRequest& getReseqRequest() const noexcept { return session.getReseqRequest(); }
    // Chooses how the next render prepares the captured bar (the command-line renderer's choice).
    void setReseqRequest (const brewlinger::ReseqRequest& request) { session.setReseqRequest (request); }

    // Mixed into every ReSeq recipe's seed with the millisecond counter.
    static constexpr std::uint32_t reseqSeedTag = brewlinger::PatternBrewer::reseqSeedTag;

    // Requests from the message thread, consumed by the next block.
    void requestEngineReset() noexcept override { patternChanged.store (true, std::memory_order_release); }
    void requestFastLevelMatch() noexcept override { recipeLoaded.store (true, std::memory_order_release); }
    void tellHostProgramChanged() override;

private:
    //==============================================================================
    brewlinger::EngineParameters readParameters (const juce::Optional<juce::AudioPlayHead::PositionInfo>& position) const noexcept;
    void followTransport (bool isPlaying) noexcept;
    void followSongPosition (const juce::Optional<juce::AudioPlayHead::PositionInfo>& position, bool isPlaying, int numSamples) noexcept;
    void processSamples (juce::AudioBuffer<float>& buffer, int start, int numSamples, bool isPlaying) noexcept;
    void applyOutputLevel (juce::AudioBuffer<float>& buffer, int start, int numSamples) noexcept;

    void processLiveBlock (juce::AudioBuffer<float>& buffer) noexcept;
    void renderCaptureInPlaceWhenNonRealtime();

    //==============================================================================
    juce::AudioProcessorValueTreeState parameters;
    brewlinger::ParameterStore parameterStore { parameters };
    brewlinger::LoopRecorder recorder;
    brewlinger::EffectEngine engine;
    brewlinger::OutputLevelMatcher levelMatcher;

    std::atomic<int> currentStep { 0 };
    brewlinger::StepLights stepLights;
    std::atomic<float> tempo { brewlinger::ParameterStore::defaultTempo };
    std::atomic<double> sampleRate { 44100.0 };
    std::atomic<bool> rateSupported { true };
    bool wasPlaying = false;
    float clockSwing = -1.0f; // the swing the clock last counted with
    brewlinger::HostPositionMemory hostPosition;

    std::atomic<bool> patternChanged { false };
    std::atomic<bool> recipeLoaded { false };

    // Last: it works on everything above, and a render still running ends before anything goes.
    brewlinger::BrewSession session { *this, parameterStore, parameters, recorder };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BrewlingerAudioProcessor)
};
