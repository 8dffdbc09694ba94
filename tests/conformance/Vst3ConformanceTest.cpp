// Loads the built VST3 bundle through JUCE's VST3 hosting, as a host would, and checks what
// hosts rely on: identity, parameters, programs, bus layouts, audio at every common rate and
// block size, state blobs, and changes arriving from other threads while audio runs.

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_audio_utils/juce_audio_utils.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

namespace
{
constexpr int numOwnParameters = 42;
constexpr int numRecipes = 40;
constexpr float outputLimit = 0.98f;

struct ExpectedParameter
{
    juce::String name;
    float defaultNormalised;
};

// Names and defaults as a host sees them (normalised 0..1).
std::vector<ExpectedParameter> expectedParameters()
{
    std::vector<ExpectedParameter> expected {
        { "Percolate", 0.55f }, { "Groove", 0.45f }, { "Space", 0.35f }, { "Echo", 0.45f }, { "Motion", 0.3f },
        { "Chaos", 0.1f }, { "Swing", 0.12f }, { "Sensitivity", 0.5f }, { "Mix", 0.5f }, { "Output", 18.0f / 24.0f },
    };
    const int defaultPattern[] = { 0, 8, 0, 9, 0, 8, 0, 9, 0, 8, 0, 9, 0, 8, 5, 0 };
    for (int step = 0; step < 16; ++step)
    {
        const auto number = juce::String (step + 1);
        expected.push_back ({ "Step " + number, (float) defaultPattern[step] / 9.0f });
        expected.push_back ({ "Step " + number + " Depth and Chance", 1.0f });
    }
    return expected;
}

// The bundle folder around the built binary (Brewlinger.vst3/Contents/<arch>/Brewlinger.so).
juce::String vst3Bundle()
{
    return juce::File (BREWLINGER_VST3_BINARY).getParentDirectory().getParentDirectory().getParentDirectory().getFullPathName();
}

std::unique_ptr<juce::AudioPluginInstance> loadPlugin (double sampleRate, int blockSize)
{
    juce::AudioPluginFormatManager formats;
    formats.addFormat (new juce::VST3PluginFormat());

    juce::OwnedArray<juce::PluginDescription> descriptions;
    juce::VST3PluginFormat vst3;
    vst3.findAllTypesForFile (descriptions, vst3Bundle());
    if (descriptions.isEmpty())
        return {};

    juce::String error;
    auto instance = formats.createPluginInstance (*descriptions[0], sampleRate, blockSize, error);
    EXPECT_TRUE (error.isEmpty()) << error;
    return instance;
}

// A host transport that plays from the top of the song and moves on block by block.
class HostTransport : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (bpm);
        info.setIsPlaying (true);
        info.setTimeInSamples (samples.load());
        info.setPpqPosition ((double) samples.load() / rate * bpm / 60.0);
        return info;
    }

    void advance (int numSamples) { samples += numSamples; }

    double rate = 48000.0;
    double bpm = 123.0;
    std::atomic<juce::int64> samples { 0 };
};

// Drum-like hits: a decaying noise burst every sixteenth note at 123 BPM.
void fillWithHits (juce::AudioBuffer<float>& buffer, juce::int64 start, double rate, juce::Random& random)
{
    const auto period = juce::jmax (1, (int) (rate * 60.0 / 123.0 / 4.0));
    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        const auto since = (float) ((start + i) % period);
        const float sample = 0.9f * std::exp (-since / (float) (rate * 0.02)) * (random.nextFloat() * 2.0f - 1.0f);
        for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
            buffer.setSample (channel, i, sample);
    }
}

// Checks every sample a block produced; returns a description of the first fault, if any.
juce::String faultIn (const juce::AudioBuffer<float>& buffer)
{
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            const float s = buffer.getSample (channel, i);
            if (! std::isfinite (s) || std::abs (s) > outputLimit)
                return "sample " + juce::String (s) + " at " + juce::String (i) + " on channel " + juce::String (channel);
        }
    return {};
}

// Runs audio blocks through the plug-in, the way a host does, for `seconds` of audio.
juce::String processFor (juce::AudioPluginInstance& plugin, HostTransport& transport, double rate,
                         const std::function<int (int)>& blockSizeForBlock, double seconds)
{
    juce::AudioBuffer<float> buffer (2, 8192);
    juce::MidiBuffer midi;
    juce::Random random (42);
    const auto total = (juce::int64) (rate * seconds);

    for (juce::int64 done = 0, block = 0; done < total; ++block)
    {
        const int n = blockSizeForBlock ((int) block);
        buffer.setSize (2, n, false, false, true);
        fillWithHits (buffer, done, rate, random);
        plugin.processBlock (buffer, midi);
        transport.advance (n);
        done += n;
        if (auto fault = faultIn (buffer); fault.isNotEmpty())
            return fault + " (rate " + juce::String (rate) + ", block " + juce::String (n) + ")";
    }
    return {};
}

// Audio keeps running on its own thread while the test's thread plays the host's other roles.
class AudioThread
{
public:
    AudioThread (juce::AudioPluginInstance& p, HostTransport& t, int blockSize)
        : plugin (p), transport (t), thread ([this, blockSize] { run (blockSize); })
    {
    }

    ~AudioThread()
    {
        running = false;
        thread.join();
    }

    juce::String firstFault() const
    {
        const juce::SpinLock::ScopedLockType lock (faultLock);
        return fault;
    }

    int blocksProcessed() const { return blocks.load(); }

private:
    void run (int blockSize)
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        juce::Random random (7);
        juce::int64 position = 0;
        while (running)
        {
            fillWithHits (buffer, position, transport.rate, random);
            plugin.processBlock (buffer, midi);
            transport.advance (blockSize);
            position += blockSize;
            ++blocks;
            if (auto problem = faultIn (buffer); problem.isNotEmpty())
            {
                const juce::SpinLock::ScopedLockType lock (faultLock);
                if (fault.isEmpty())
                    fault = problem;
            }
            std::this_thread::yield();
        }
    }

    juce::AudioPluginInstance& plugin;
    HostTransport& transport;
    std::atomic<bool> running { true };
    std::atomic<int> blocks { 0 };
    juce::SpinLock faultLock;
    juce::String fault;
    std::thread thread;
};

struct LoadedPlugin : public ::testing::Test
{
    void SetUp() override
    {
        plugin = loadPlugin (48000.0, 512);
        ASSERT_NE (plugin, nullptr) << "could not load " << vst3Bundle();
        plugin->setPlayHead (&transport);
    }

    void TearDown() override
    {
        if (plugin != nullptr)
            plugin->releaseResources();
    }

    void prepare (double rate, int blockSize)
    {
        transport.rate = rate;
        plugin->prepareToPlay (rate, blockSize);
    }

    // The plug-in reports parameter changes it makes itself (a program change, brewed a moment
    // after the host asks from a thread other than the plug-in's message thread) through the
    // host's handler and the next blocks; a host sees them after some audio and messages.
    void settle()
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (150);
        processFor (*plugin, transport, transport.rate, [] (int) { return 512; }, 0.05);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    }

    std::vector<float> parameterValues() const
    {
        std::vector<float> values;
        for (auto* parameter : plugin->getParameters())
            values.push_back (parameter->getValue());
        return values;
    }

    juce::MemoryBlock state() const
    {
        juce::MemoryBlock block;
        plugin->getStateInformation (block);
        return block;
    }

    HostTransport transport;
    std::unique_ptr<juce::AudioPluginInstance> plugin;
};

using Vst3Host = LoadedPlugin;
} // namespace

TEST_F (Vst3Host, ReportsItsNameParametersAndPrograms)
{
    EXPECT_EQ (plugin->getName(), "Brewlinger");
    EXPECT_EQ (plugin->getPluginDescription().manufacturerName, "Thornvale Audio");
    EXPECT_EQ (plugin->getPluginDescription().version, "0.7.4");
    EXPECT_FALSE (plugin->getPluginDescription().isInstrument);
    EXPECT_FALSE (plugin->acceptsMidi());

    const auto& parameters = plugin->getParameters();
    const auto expected = expectedParameters();
    ASSERT_GE (parameters.size(), numOwnParameters);
    for (int i = 0; i < numOwnParameters; ++i)
    {
        SCOPED_TRACE (expected[(size_t) i].name);
        EXPECT_EQ (parameters[i]->getName (100), expected[(size_t) i].name);
        EXPECT_NEAR (parameters[i]->getDefaultValue(), expected[(size_t) i].defaultNormalised, 1.0e-4f);
        EXPECT_NEAR (parameters[i]->getValue(), expected[(size_t) i].defaultNormalised, 1.0e-4f);
    }
    // Anything past our own parameters is the wrapper's (bypass, program), never ours.
    for (int i = numOwnParameters; i < parameters.size(); ++i)
        EXPECT_TRUE (parameters[i]->getName (100).containsIgnoreCase ("bypass") || parameters[i]->getName (100).containsIgnoreCase ("program"))
            << parameters[i]->getName (100);

    EXPECT_NEAR (parameters[0]->getText (parameters[0]->getValue(), 100).getFloatValue(), 0.55f, 1.0e-6f);
    EXPECT_NEAR (parameters[9]->getText (parameters[9]->getValue(), 100).getFloatValue(), 0.0f, 1.0e-6f);
    EXPECT_EQ (parameters[10 + 2 * 14]->getText (parameters[10 + 2 * 14]->getValue(), 100), "REVERSE");
    EXPECT_EQ (parameters[10]->getText (1.0f, 100), "GATE");

    ASSERT_EQ (plugin->getNumPrograms(), numRecipes);
    EXPECT_EQ (plugin->getProgramName (0), "First Brew");
    EXPECT_EQ (plugin->getProgramName (22), "Final Pour");
    EXPECT_EQ (plugin->getProgramName (39), "ReSeq: Alternate Universe");
    for (int i = 0; i < numRecipes; ++i)
        EXPECT_TRUE (plugin->getProgramName (i).isNotEmpty()) << i;
}

TEST_F (Vst3Host, AcceptsStereoOnly)
{
    const auto stereo = juce::AudioChannelSet::stereo();
    struct Case
    {
        juce::AudioChannelSet in, out;
        bool accepted;
    };
    const Case cases[] = {
        { stereo, stereo, true },
        { juce::AudioChannelSet::mono(), juce::AudioChannelSet::mono(), false },
        { juce::AudioChannelSet::mono(), stereo, false },
        { juce::AudioChannelSet::create5point1(), juce::AudioChannelSet::create5point1(), false },
    };
    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.in);
        layout.outputBuses.add (c.out);
        EXPECT_EQ (plugin->checkBusesLayoutSupported (layout), c.accepted) << c.in.getDescription() << " -> " << c.out.getDescription();
    }
    EXPECT_EQ (plugin->getMainBusNumInputChannels(), 2);
    EXPECT_EQ (plugin->getMainBusNumOutputChannels(), 2);
}

TEST_F (Vst3Host, ProcessesEveryRateAndBlockSizeWithinLimits)
{
    plugin->setCurrentProgram (22); // the busiest recipe
    for (double rate : { 22050.0, 44100.0, 48000.0, 88200.0, 96000.0, 192000.0 })
        for (int blockSize : { 1, 7, 64, 512, 4096 })
        {
            prepare (rate, blockSize);
            const auto fault = processFor (*plugin, transport, rate, [=] (int) { return blockSize; }, 0.4);
            EXPECT_TRUE (fault.isEmpty()) << fault;
        }

    // Hosts change the block size from one call to the next, and re-prepare mid-stream.
    prepare (44100.0, 1024);
    juce::Random random (3);
    auto varying = [&random] (int) { return 1 + random.nextInt (1024); };
    EXPECT_TRUE (processFor (*plugin, transport, 44100.0, varying, 1.0).isEmpty());
    prepare (96000.0, 256);
    EXPECT_TRUE (processFor (*plugin, transport, 96000.0, [] (int) { return 256; }, 0.5).isEmpty());
}

TEST_F (Vst3Host, StateRestoresIntoAFreshInstanceAndSavesIdentically)
{
    prepare (48000.0, 512);
    plugin->setCurrentProgram (17);
    settle();
    plugin->getParameters()[9]->setValueNotifyingHost (0.3f);   // output
    plugin->getParameters()[13]->setValueNotifyingHost (0.25f); // amount 2
    settle();
    const auto saved = state();
    EXPECT_EQ (state(), saved); // saving twice gives the same bytes

    auto fresh = loadPlugin (48000.0, 512);
    ASSERT_NE (fresh, nullptr);
    fresh->setStateInformation (saved.getData(), (int) saved.getSize());
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    for (int i = 0; i < numOwnParameters; ++i)
        EXPECT_NEAR (fresh->getParameters()[i]->getValue(), plugin->getParameters()[i]->getValue(), 1.0e-6f) << i;

    juce::MemoryBlock restoredState;
    fresh->getStateInformation (restoredState);
    EXPECT_EQ (restoredState, saved);
}

// Hosts restore a session's program and its state in either order (Ardour sends the program
// after the state); edits made on top of the recipe must come back either way.
TEST_F (Vst3Host, SessionEditsOnTopOfARecipeSurviveEitherRestoreOrder)
{
    constexpr int recipe = 17, mix = 8, step1 = 10;
    prepare (48000.0, 512);
    plugin->setCurrentProgram (recipe);
    settle();
    plugin->getParameters()[mix]->setValueNotifyingHost (0.9f);
    plugin->getParameters()[step1]->setValueNotifyingHost (6.0f / 9.0f);
    settle();
    const auto saved = state();
    const auto edited = parameterValues();

    for (const bool programFirst : { false, true })
    {
        auto reopened = loadPlugin (48000.0, 512);
        ASSERT_NE (reopened, nullptr);
        if (programFirst)
            reopened->setCurrentProgram (recipe);
        reopened->setStateInformation (saved.getData(), (int) saved.getSize());
        if (! programFirst)
            reopened->setCurrentProgram (recipe);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);

        EXPECT_EQ (reopened->getCurrentProgram(), recipe) << programFirst;
        for (int i = 0; i < numOwnParameters; ++i)
            EXPECT_NEAR (reopened->getParameters()[i]->getValue(), edited[(size_t) i], 1.0e-6f) << i << " " << programFirst;
    }
}

// The same recipe on the same audio must sound the same through the VST3 as through the
// command-line renderer (and so as through the LV2, which is checked against the renderer too),
// although a host chooses it after activating and the renderer before preparing. Sample for
// sample: the host's transport is the renderer's, block for block.
TEST_F (Vst3Host, ARecipeSoundsAsTheRendererRendersIt)
{
    constexpr double rate = 48000.0;
    constexpr int blockSize = 512, numBlocks = 375; // 4 s
    const auto folder = juce::File::createTempFile ("brewlinger-formats");
    ASSERT_TRUE (folder.createDirectory());
    const auto input = folder.getChildFile ("drums.wav"), rendered = folder.getChildFile ("rendered.wav");

    juce::AudioBuffer<float> drums (2, blockSize * numBlocks);
    juce::Random random (42);
    fillWithHits (drums, 0, rate, random);
    {
        std::unique_ptr<juce::OutputStream> stream (input.createOutputStream());
        ASSERT_NE (stream, nullptr);
        std::unique_ptr<juce::AudioFormatWriter> writer (juce::WavAudioFormat().createWriterFor (stream.get(), rate, 2, 32, {}, 0));
        ASSERT_NE (writer, nullptr);
        stream.release();
        ASSERT_TRUE (writer->writeFromAudioSampleBuffer (drums, 0, drums.getNumSamples()));
    }

    juce::ChildProcess render;
    ASSERT_TRUE (render.start (juce::StringArray { BREWLINGER_RENDER_PATH, "process", input.getFullPathName(), rendered.getFullPathName(),
                                                   "--recipe", "Final Pour", "--tempo", juce::String (transport.bpm), "--block", juce::String (blockSize),
                                                   "--bits", "32f", "--quiet" }));
    const auto renderOutput = render.readAllProcessOutput();
    ASSERT_EQ (render.getExitCode(), 0u) << renderOutput;

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (rendered));
    ASSERT_NE (reader, nullptr);
    juce::AudioBuffer<float> expected (2, (int) reader->lengthInSamples);
    reader->read (&expected, 0, expected.getNumSamples(), 0, true, true);
    folder.deleteRecursively();

    // As a host does: activated, then the recipe chosen, then the transport plays from the top.
    prepare (rate, blockSize);
    plugin->setCurrentProgram (22);
    // Brewed a moment later on the plug-in's message thread; its Mix of 1 shows it is done.
    const auto deadline = juce::Time::getMillisecondCounter() + 5000;
    while (plugin->getParameters()[8]->getValue() != 1.0f && juce::Time::getMillisecondCounter() < deadline)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    ASSERT_EQ (plugin->getCurrentProgram(), 22);
    ASSERT_EQ (plugin->getParameters()[8]->getValue(), 1.0f);

    juce::AudioBuffer<float> block (2, blockSize);
    juce::MidiBuffer midi;
    ASSERT_EQ (expected.getNumSamples(), drums.getNumSamples());
    for (int b = 0; b < numBlocks; ++b)
    {
        for (int channel = 0; channel < 2; ++channel)
            block.copyFrom (channel, 0, drums, channel, b * blockSize, blockSize);
        plugin->processBlock (block, midi);
        transport.advance (blockSize);
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < blockSize; ++i)
                ASSERT_EQ (block.getSample (channel, i), expected.getSample (channel, b * blockSize + i))
                    << "channel " << channel << ", sample " << b * blockSize + i;
    }
}

namespace
{
// Collects the assertions JUCE's hosting logs while it lives (JUCE_LOG_ASSERTIONS is on).
struct HostAssertions : public juce::Logger
{
    HostAssertions() { juce::Logger::setCurrentLogger (this); }
    ~HostAssertions() override { juce::Logger::setCurrentLogger (nullptr); }
    void logMessage (const juce::String& message) override
    {
        if (message.contains ("Assertion"))
            seen.add (message);
    }
    juce::StringArray seen;
};
} // namespace

// A VST3 plug-in may ask its host to restart (re-read its values) only from the host's UI
// thread; JUCE's hosting asserts otherwise, as Carla's does. Program changes from the host,
// before any editor is open, and state restores must not make the plug-in do it.
TEST_F (Vst3Host, NotifiesTheHostOnlyFromTheHostsThread)
{
    HostAssertions assertions;
    prepare (48000.0, 512);
    for (const int program : { 22, 5, 17 })
    {
        plugin->setCurrentProgram (program);
        settle();
    }
    const auto saved = state();
    plugin->setStateInformation (saved.getData(), (int) saved.getSize());
    settle();
    EXPECT_EQ (plugin->getCurrentProgram(), 17);
    EXPECT_TRUE (assertions.seen.isEmpty()) << assertions.seen.joinIntoString ("\n");
}

TEST_F (Vst3Host, GarbageStateNeverCrashesOrCorrupts)
{
    prepare (48000.0, 512);
    plugin->setCurrentProgram (9);
    settle(); // the recipe reaches the host's parameters asynchronously
    const auto before = parameterValues();
    const auto good = state();
    juce::Random random (0xBAD);

    for (int round = 0; round < 300; ++round)
    {
        juce::MemoryBlock garbage ((size_t) random.nextInt (2048));
        random.fillBitsRandomly (garbage.getData(), garbage.getSize());
        if (round % 3 == 0 && garbage.getSize() > 8)
            garbage.copyFrom (good.getData(), 0, juce::jmin ((size_t) 8, good.getSize())); // plausible header
        plugin->setStateInformation (garbage.getData(), (int) garbage.getSize());
    }

    EXPECT_EQ (parameterValues(), before);
    EXPECT_TRUE (processFor (*plugin, transport, 48000.0, [] (int) { return 512; }, 0.3).isEmpty());
}

TEST_F (Vst3Host, ProgramAndParameterChangesWhileAudioRuns)
{
    prepare (48000.0, 256);
    {
        AudioThread audio (*plugin, transport, 256);

        // Another thread automates parameters, as a host's automation thread would.
        std::thread automation ([this] {
            juce::Random random (11);
            for (int i = 0; i < 4000; ++i)
                plugin->getParameters()[random.nextInt (numOwnParameters)]->setValueNotifyingHost (random.nextFloat());
        });

        for (int program = 0; program < numRecipes; ++program)
        {
            plugin->setCurrentProgram (program);
            juce::Thread::sleep (2);
        }
        automation.join();

        const auto deadline = juce::Time::getMillisecondCounter() + 2000;
        while (audio.blocksProcessed() < 100 && juce::Time::getMillisecondCounter() < deadline)
            juce::Thread::sleep (5);

        EXPECT_GE (audio.blocksProcessed(), 100);
        EXPECT_TRUE (audio.firstFault().isEmpty()) << audio.firstFault();
    }
    EXPECT_EQ (plugin->getCurrentProgram(), numRecipes - 1);
}

// No window is open: a recipe that rebuilds, chosen by the host, still captures a bar and
// renders it, so its preview file appears and the rebuilt bar plays.
TEST_F (Vst3Host, AReseqProgramChosenWithoutAnEditorReachesItsPreview)
{
    // The plug-in keeps its preview bars in the user's cache: here, a folder of the test's.
    const auto previousCache = juce::SystemStats::getEnvironmentVariable ("XDG_CACHE_HOME", {});
    const auto cache = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("brewlinger-vst3-cache", "", false);
    setenv ("XDG_CACHE_HOME", cache.getFullPathName().toRawUTF8(), 1);
    const auto folder = cache.getChildFile ("brewlinger/previews");
    const auto previews = [&folder] { return folder.findChildFiles (juce::File::findFiles, false, "Brewlinger-ReCycle*.wav"); };
    const auto before = previews();

    prepare (48000.0, 512);
    plugin->setCurrentProgram (30);
    juce::Array<juce::File> fresh;
    {
        AudioThread audio (*plugin, transport, 512);
        for (const auto deadline = juce::Time::getMillisecondCounter() + 20000;
             fresh.isEmpty() && juce::Time::getMillisecondCounter() < deadline;)
        {
            juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
            for (const auto& file : previews())
                if (! before.contains (file) && file.getSize() > 0)
                    fresh.add (file);
        }
        EXPECT_TRUE (audio.firstFault().isEmpty()) << audio.firstFault();
    }
    ASSERT_FALSE (fresh.isEmpty()) << "no preview was rendered";
    EXPECT_EQ (plugin->getCurrentProgram(), 30);
    juce::Thread::sleep (200); // a file seen mid-write is complete by now

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (fresh[0]));
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->lengthInSamples, (juce::int64) std::llround (48000.0 * 60.0 / transport.bpm * 4.0));
    reader.reset();
    cache.deleteRecursively();
    if (previousCache.isNotEmpty())
        setenv ("XDG_CACHE_HOME", previousCache.toRawUTF8(), 1);
    else
        unsetenv ("XDG_CACHE_HOME");
}

TEST_F (Vst3Host, EditorOpensResizesAndClosesWhileAudioRuns)
{
    prepare (48000.0, 512);
    AudioThread audio (*plugin, transport, 512);

    for (int round = 0; round < 4; ++round)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);

        // A host shows the editor inside a window of its own.
        juce::DocumentWindow window ("Brewlinger", juce::Colours::black, 0);
        window.setContentNonOwned (editor.get(), true);
        window.setVisible (true);

        for (auto [w, h] : { std::pair { 800, 600 }, { 1400, 1050 }, { 1000, 750 }, { 640, 480 }, { 2000, 1500 } })
        {
            editor->setSize (w, h);
            juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
        }
        window.clearContentComponent();
        window.setVisible (false);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    }

    EXPECT_TRUE (audio.firstFault().isEmpty()) << audio.firstFault();
}
