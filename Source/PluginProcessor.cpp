#include "PluginProcessor.h"

#include "FactoryRecipes.h"
#include "PluginEditor.h"

using namespace brewlinger;

namespace
{
constexpr const char* stateTreeType = "BREWLINGER_STATE";
constexpr double barBufferSeconds = 10.0;
constexpr float outputLimit = 0.98f;
constexpr float defaultTempo = 120.0f;
} // namespace

BrewlingerAudioProcessor::BrewlingerAudioProcessor()
    : AudioProcessor (BusesProperties()
                          .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                          .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (*this, nullptr, stateTreeType, createParameterLayout())
{
    cacheParameterPointers();
}

BrewlingerAudioProcessor::~BrewlingerAudioProcessor() = default;

void BrewlingerAudioProcessor::cacheParameterPointers()
{
    for (size_t i = 0; i < macroValues.size(); ++i)
        macroValues[i] = parameters.getRawParameterValue (macroParameterIds[i]);

    for (int step = 0; step < numSteps; ++step)
    {
        stepValues[(size_t) step] = parameters.getRawParameterValue (stepParameterId (step));
        amountValues[(size_t) step] = parameters.getRawParameterValue (amountParameterId (step));
    }

    for (auto* group : { macroValues.data(), stepValues.data(), amountValues.data() })
        jassertquiet (group[0] != nullptr);
}

bool BrewlingerAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    return layouts.getMainInputChannelSet() == juce::AudioChannelSet::stereo()
        && layouts.getMainOutputChannelSet() == juce::AudioChannelSet::stereo();
}

//==============================================================================
void BrewlingerAudioProcessor::prepareToPlay (double newSampleRate, int)
{
    engine.prepare (newSampleRate);
    sampleRate = newSampleRate;

    const int barCapacity = juce::roundToInt (sampleRate * barBufferSeconds);
    for (auto* bar : { &captureBuffer, &sourceBars[0], &sourceBars[1], &previousSourceBar })
    {
        if (bar->getNumChannels() != 2 || bar->getNumSamples() != barCapacity)
            bar->setSize (2, barCapacity);
        bar->clear();
    }

    previewFile = juce::File();
    previewSource.store (0, std::memory_order_release);
    captureState.store ((int) CaptureState::Idle, std::memory_order_seq_cst);
    capturedLength.store (0, std::memory_order_release);
    lastStep = -1;
    previewIndex = -1;
    restartPreviewRequested.store (false, std::memory_order_relaxed);
    forgetLastStepRequested.store (false, std::memory_order_relaxed);
    wasPlaying = false;
    previousVariation = {};
    levelMatcher.reset();
    recipeLoaded.store (false, std::memory_order_relaxed);
}

//==============================================================================
EngineParameters BrewlingerAudioProcessor::readParameterSnapshot() const noexcept
{
    EngineParameters snapshot;

    for (size_t i = 0; i < macroValues.size(); ++i)
        snapshot.*engineMacroFields[i] = macroValues[i]->load (std::memory_order_relaxed);

    for (size_t step = 0; step < (size_t) numSteps; ++step)
    {
        snapshot.steps[step] = (int) stepValues[step]->load (std::memory_order_relaxed);
        snapshot.amounts[step] = amountValues[step]->load (std::memory_order_relaxed);
    }

    snapshot.tempo = defaultTempo;
    snapshot.playing = true;
    return snapshot;
}

EngineParameters BrewlingerAudioProcessor::readParameters (const juce::Optional<juce::AudioPlayHead::PositionInfo>& position) const noexcept
{
    auto snapshot = readParameterSnapshot();
    if (position.hasValue())
    {
        if (auto bpm = position->getBpm())
            snapshot.tempo = (float) *bpm;
        snapshot.playing = position->getIsPlaying();
    }

    return snapshot;
}

void BrewlingerAudioProcessor::followTransport (bool isPlaying) noexcept
{
    if (! isPlaying && wasPlaying)
    {
        engine.reset();
        previewIndex = -1;
    }
    wasPlaying = isPlaying;
}

void BrewlingerAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    // Lets the message thread wait for a block that may have seen an old capture state.
    struct BlockInFlight
    {
        explicit BlockInFlight (BrewlingerAudioProcessor& p) : processor (p) { processor.audioBlocksStarted.fetch_add (1, std::memory_order_seq_cst); }
        ~BlockInFlight() { processor.audioBlocksFinished.fetch_add (1, std::memory_order_seq_cst); }
        BrewlingerAudioProcessor& processor;
    } blockInFlight (*this);

    if (buffer.getNumChannels() < 2)
        return;

    consumeAudioThreadRequests();
    takePreviewSnapshot();

    if (patternChanged.exchange (false, std::memory_order_acq_rel))
        engine.reset();

    juce::Optional<juce::AudioPlayHead::PositionInfo> position;
    if (auto* hostPlayHead = getPlayHead())
        position = hostPlayHead->getPosition();

    const auto snapshot = readParameters (position);
    tempo.store (snapshot.tempo, std::memory_order_relaxed);

    followTransport (snapshot.playing);
    engine.setParameters (snapshot);

    if (position.hasValue())
        if (auto ppq = position->getPpqPosition())
            engine.syncToPpq (*ppq);

    double sumIn = 0.0, sumOut = 0.0;
    processSamples (buffer, snapshot.playing, sumIn, sumOut);

    if (recipeLoaded.exchange (false, std::memory_order_acq_rel))
        levelMatcher.openFastWindow (juce::roundToInt (sampleRate * OutputLevelMatcher::fastWindowSeconds));

    applyOutputLevel (buffer, sumIn, sumOut);
    currentStep.store (engine.getReportedStep(), std::memory_order_relaxed);
}

void BrewlingerAudioProcessor::processSamples (juce::AudioBuffer<float>& buffer, bool isPlaying, double& sumIn, double& sumOut) noexcept
{
    auto* left = buffer.getWritePointer (0);
    auto* right = buffer.getWritePointer (1);
    const int numSamples = buffer.getNumSamples();

    for (int i = 0; i < numSamples; ++i)
    {
        const float inL = left[i];
        const float inR = right[i];
        const auto state = (CaptureState) captureState.load (std::memory_order_acquire);

        float l = inL, r = inR;
        replaceWithPreview (state, isPlaying, l, r);
        sumIn += (double) (l * l + r * r) * 0.5;

        engine.processSample (l, r);
        sumOut += (double) (l * l + r * r) * 0.5;

        const int step = engine.getReportedStep();
        startPreviewAtBarStart (state, isPlaying, step);
        captureSample (step, inL, inR);
        lastStep = step;

        left[i] = l;
        right[i] = r;
    }
}

void BrewlingerAudioProcessor::applyOutputLevel (juce::AudioBuffer<float>& buffer, double sumIn, double sumOut) noexcept
{
    const float startGain = levelMatcher.getGain();
    const float endGain = levelMatcher.advance (sumIn, sumOut, buffer.getNumSamples(), sampleRate);

    if (! buffer.hasBeenCleared())
        buffer.applyGainRamp (0, buffer.getNumSamples(), startGain, endGain);

    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        juce::FloatVectorOperations::clip (buffer.getWritePointer (channel), buffer.getReadPointer (channel),
                                           -outputLimit, outputLimit, buffer.getNumSamples());
}

//==============================================================================
void BrewlingerAudioProcessor::setParameterValue (const juce::String& parameterId, float plainValue)
{
    auto* parameter = parameters.getParameter (parameterId);
    if (parameter == nullptr)
        return;

    const auto& range = parameter->getNormalisableRange();
    parameter->beginChangeGesture();
    parameter->setValueNotifyingHost (range.convertTo0to1 (range.snapToLegalValue (plainValue)));
    parameter->endChangeGesture();
}

//==============================================================================
int BrewlingerAudioProcessor::getNumPrograms()
{
    return numFactoryRecipes;
}

const juce::String BrewlingerAudioProcessor::getProgramName (int index)
{
    return isValidRecipeIndex (index) ? juce::String (factoryRecipes()[(size_t) index].name) : juce::String();
}

juce::AudioProcessorEditor* BrewlingerAudioProcessor::createEditor()
{
    return new BrewlingerAudioProcessorEditor (*this);
}

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new BrewlingerAudioProcessor();
}
