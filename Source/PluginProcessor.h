#pragma once

#include "Engine/EffectEngine.h"
#include "OutputLevelMatcher.h"
#include "Parameters.h"
#include "PatternMemory.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>

// The capture state machine shared by the audio and message threads.
enum class CaptureState : int
{
    Idle = 0,
    WaitingForStep1 = 1,
    Capturing = 2,
    Captured = 3,
    Previewing = 4
};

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
    int getCurrentProgram() override { return currentProgram; }
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int, const juce::String&) override {}

    //==============================================================================
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    //==============================================================================
    // Message-thread write of one parameter in plain units, as one host-visible change gesture.
    void setParameterValue (const juce::String& parameterId, float plainValue);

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
    void setPatternRandom (juce::Random* generator) noexcept { patternRandomOverride = generator; }

    // Loop capture and export (message thread).
    void armCapture();
    bool renderRecycledLoop();
    bool renderEffectedLoop (juce::AudioBuffer<float>& buffer);
    static void normaliseLoop (juce::AudioBuffer<float>& buffer, int count) noexcept;
    bool refreshPreviewFile();
    bool writeRecycledWav (const juce::File& file);
    bool exportRecycledWav (const juce::File& file);
    juce::File getPreviewFile() const { return previewFile; }

    // Takes a bar recorded elsewhere (the command-line renderer) as if it had just been captured.
    bool loadCapturedBar (const juce::AudioBuffer<float>& bar, int numSamples);

    // Preset files (message thread).
    bool savePresetFile (const juce::File& file);
    bool loadPresetFile (const juce::File& file);

    int getCurrentStep() const noexcept { return currentStep.load (std::memory_order_relaxed); }
    float getTempo() const noexcept { return tempo.load (std::memory_order_relaxed); }
    double getSampleRateInUse() const noexcept { return sampleRate; }
    CaptureState getCaptureState() const noexcept { return (CaptureState) captureState.load (std::memory_order_acquire); }

    const brewlinger::EffectEngine& getEngine() const noexcept { return engine; }
    const brewlinger::OutputLevelMatcher& getOutputLevelMatcher() const noexcept { return levelMatcher; }
    int getPreviewIndex() const noexcept { return previewIndex; }
    int getCaptureTarget() const noexcept { return captureTarget.load (std::memory_order_acquire); }
    int getCapturedLength() const noexcept { return capturedLength.load (std::memory_order_acquire); }
    const juce::AudioBuffer<float>& getCaptureBuffer() const noexcept { return captureBuffer; }
    const juce::AudioBuffer<float>& getSourceBar() const noexcept { return activeSourceBar(); }
    const juce::AudioBuffer<float>& getPreviousSourceBar() const noexcept { return previousSourceBar; }
    const brewlinger::PreviousVariation& getPreviousVariation() const noexcept { return previousVariation; }
    const brewlinger::FlipMemory& getFlipMemory() const noexcept { return flipMemory; }
    const brewlinger::ReseqRequest& getReseqRequest() const noexcept { return reseqRequest; }
    // Chooses how the next render prepares the captured bar (the command-line renderer's choice).
    void setReseqRequest (const brewlinger::ReseqRequest& request) noexcept { reseqRequest = request; }

    // Mixed into every ReSeq recipe's seed with the millisecond counter.
    static constexpr std::uint32_t reseqSeedTag = 0x4252574C;

    // Requests from the message thread, consumed by the next block.
    void requestEngineReset() noexcept { patternChanged.store (true, std::memory_order_release); }
    void requestFastLevelMatch() noexcept { recipeLoaded.store (true, std::memory_order_release); }

private:
    //==============================================================================
    brewlinger::EngineParameters readParameterSnapshot() const noexcept;
    brewlinger::EngineParameters readParameters (const juce::Optional<juce::AudioPlayHead::PositionInfo>& position) const noexcept;
    void cacheParameterPointers();
    void followTransport (bool isPlaying) noexcept;
    void processSamples (juce::AudioBuffer<float>& buffer, bool isPlaying, double& sumIn, double& sumOut) noexcept;
    void applyOutputLevel (juce::AudioBuffer<float>& buffer, double sumIn, double sumOut) noexcept;

    // Hand-over with the audio thread: requests it consumes at its next block, and a wait
    // until a block that may have seen the old capture state has finished.
    void consumeAudioThreadRequests() noexcept;
    void waitForAudioBlockInFlight() const;
    void stopCaptureAndPreview();
    int barLengthForCurrentTempo() const noexcept;
    void forgetRecipeMemory() noexcept;
    bool replaceStateFromXml (juce::XmlElement& xml);
    void announceNewSound() noexcept;

    // sourceBar is double-buffered: the message thread prepares the spare one and publishes it
    // with its length in one atomic step, so a block always plays one whole bar.
    const juce::AudioBuffer<float>& activeSourceBar() const noexcept;
    juce::AudioBuffer<float>& spareSourceBar() noexcept;
    void publishSpareSourceBar (int length);
    void takePreviewSnapshot() noexcept;

    juce::Random& patternRandom() noexcept;
    brewlinger::PreviousVariation readCurrentSound() const;
    std::array<int, brewlinger::numSteps> readStepValues() const;
    std::array<float, brewlinger::numSteps> readAmountValues() const;
    void writeSteps (const std::array<int, brewlinger::numSteps>& steps);
    void writeAmounts (const std::array<float, brewlinger::numSteps>& amounts);
    bool hasCompleteCapture() const noexcept;
    void requestRenderOfCapturedBar();
    int chooseRecycleStyle();
    void exchangeWithPreviousVariation();

    // Per-sample hooks of the capture state machine.
    void replaceWithPreview (CaptureState state, bool isPlaying, float& left, float& right) noexcept;
    void startPreviewAtBarStart (CaptureState state, bool isPlaying, int step) noexcept;
    void captureSample (int step, float inL, float inR) noexcept;

    //==============================================================================
    juce::AudioProcessorValueTreeState parameters;
    brewlinger::EffectEngine engine;
    std::atomic<int> currentStep { 0 };

    juce::AudioBuffer<float> captureBuffer;
    std::array<juce::AudioBuffer<float>, 2> sourceBars;
    std::atomic<juce::uint64> previewSource { 0 }; // active sourceBar index << 32 | loop length
    const juce::AudioBuffer<float>* blockPreviewBar = nullptr;
    int blockPreviewLength = 0;
    juce::AudioBuffer<float> previousSourceBar;
    std::atomic<int> captureState { (int) CaptureState::Idle };
    std::atomic<int> captureTarget { 0 };
    std::atomic<int> capturedLength { 0 };

    std::atomic<float> tempo { 120.0f };
    double sampleRate = 44100.0;
    int lastStep = -1;

    std::atomic<bool> patternChanged { false };
    std::atomic<bool> recipeLoaded { false };
    brewlinger::OutputLevelMatcher levelMatcher;
    int previewIndex = -1;
    bool wasPlaying = false;
    juce::File previewFile;
    int currentProgram = 0;

    brewlinger::PreviousVariation previousVariation;
    brewlinger::FlipMemory flipMemory;
    brewlinger::ReseqRequest reseqRequest;

    // previewIndex and lastStep belong to the audio thread; the message thread asks for them
    // to be reset through these flags.
    std::atomic<bool> restartPreviewRequested { false };
    std::atomic<bool> forgetLastStepRequested { false };
    std::atomic<juce::uint32> audioBlocksStarted { 0 };
    std::atomic<juce::uint32> audioBlocksFinished { 0 };
    juce::Random* patternRandomOverride = nullptr;

    // Raw values looked up once, so the audio callback never composes an id or searches the tree.
    std::array<std::atomic<float>*, brewlinger::numMacros> macroValues {};
    std::array<std::atomic<float>*, brewlinger::numSteps> stepValues {};
    std::array<std::atomic<float>*, brewlinger::numSteps> amountValues {};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BrewlingerAudioProcessor)
};
