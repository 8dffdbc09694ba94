/*
 * Tests how the processor saves and restores its sound, as a binary blob for the host and as a
 * preset file. Helpers build blobs by hand, some with false lengths or broken XML, and
 * BusyProcessor supplies a processor whose values, pattern memory and engine position differ from
 * a new one's. Accepted input is checked by comparing snapshots of the parameters; refused input
 * must leave values, pattern memory and engine as they were. The host program tests need a message
 * loop, since a program change from another thread is applied there later. Fuzzed and timed tests
 * cover damaged and very large input.
 */
#include "processor/HostileStates.h"
#include "processor/ProcessorTestSupport.h"
#include "TimeLimits.h"

#include <gtest/gtest.h>

#include <chrono>
#include <limits>
#include <memory>
#include <thread>
#include <vector>

using namespace brewlinger;

namespace
{
// Normalised values in host order, so two snapshots can be compared as whole vectors. The
// comparison is exact, and a NaN in either one makes them unequal.
std::vector<float> snapshotOf (BrewlingerAudioProcessor& processor)
{
    std::vector<float> values;
    for (auto* parameter : processor.getParameters())
        values.push_back (parameter->getValue());
    return values;
}

// The plain value in the parameter's own range, unlike the normalised ones in a snapshot: step4 at
// its last choice reads 9 here and 1 there.
float valueOf (BrewlingerAudioProcessor& processor, const juce::String& id)
{
    return processor.getParameterTree().getRawParameterValue (id)->load();
}

juce::MemoryBlock stateOf (BrewlingerAudioProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}

// Lays out a blob as the wrapper does: a four-byte magic number, a four-byte length, the UTF-8
// text and a closing zero byte. The length is passed in separately so that a test can store one
// that does not match the text.
juce::MemoryBlock blobFromText (const juce::String& xmlText, juce::uint32 storedLength)
{
    juce::MemoryOutputStream out;
    out.writeInt (0x21324356);
    out.writeInt ((int) storedLength);
    out.write (xmlText.toRawUTF8(), xmlText.getNumBytesAsUTF8());
    out.writeByte (0);
    return out.getMemoryBlock();
}

juce::MemoryBlock blobFromText (const juce::String& xmlText)
{
    return blobFromText (xmlText, (juce::uint32) xmlText.getNumBytesAsUTF8());
}

// A processor with a sound of its own, pattern memory to lose, and an engine in mid-bar.
struct BusyProcessor
{
    // The order matters. Two program changes are needed before there is a previous variation, and
    // the two edits come after them so that no recipe overwrites them. The playing comes last and
    // moves the engine on by 14 * 512 = 7168 samples, about 0.15 seconds at 48 kHz.
    BusyProcessor()
    {
        processor.prepareToPlay (48000.0, 512);
        processor.setCurrentProgram (12);
        processor.setCurrentProgram (3); // stores a previous variation
        processor.setParameterValue ("amount5", 0.375f);
        processor.setParameterValue ("output", -2.5f);
        brewlinger::testing::playBlocks (processor, nullptr, 14, 512);
    }

    // The snapshot must be taken after construction and before the call under test. The previous
    // variation is checked too, because an accepted restore clears it even where the values happen
    // to match.
    bool untouchedSince (const std::vector<float>& before)
    {
        return snapshotOf (processor) == before && processor.getPreviousVariation().exists;
    }

    BrewlingerAudioProcessor processor;
};

// Checks the normalised values and then the plain ones, which are read through the parameter tree.
// The finite test is needed beside the range test, since NaN is neither below 0 nor above 1 and
// would pass.
bool allParametersInRange (BrewlingerAudioProcessor& processor)
{
    for (auto* parameter : processor.getParameters())
    {
        const auto value = parameter->getValue();
        if (! std::isfinite (value) || value < 0.0f || value > 1.0f)
            return false;
    }
    for (const auto& id : allParameterIds())
        if (! std::isfinite (valueOf (processor, id)))
            return false;
    return true;
}

// Picks a name not yet in use, so leftovers from an earlier run cannot affect a test. The caller
// deletes the folder at its end.
juce::File freshTempFolder()
{
    auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("brewlinger-state-test", "", false);
    folder.createDirectory();
    return folder;
}
} // namespace

TEST (PluginState, BlobIsTheParameterTreeInTheBinaryWrapper)
{
    BrewlingerAudioProcessor processor;
    const auto blob = stateOf (processor);
    const auto* bytes = static_cast<const juce::uint8*> (blob.getData());

    // The header and the closing zero take 9 bytes. Asserted first, because the reads below go as
    // far as byte 7 and the last byte.
    ASSERT_GT (blob.getSize(), 9u);
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes), 0x21324356u);
    const auto textLength = juce::ByteOrder::littleEndianInt (bytes + 4);
    EXPECT_EQ ((size_t) textLength + 9, blob.getSize());
    EXPECT_EQ (bytes[blob.getSize() - 1], 0);

    const auto text = juce::String::fromUTF8 (reinterpret_cast<const char*> (bytes + 8), (int) textLength);
    EXPECT_TRUE (text.startsWith ("<?xml"));
    // The host state is written on one line, while a preset file has line breaks.
    EXPECT_FALSE (text.containsChar ('\n'));
    auto xml = juce::parseXML (text);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "BREWLINGER_STATE");
    EXPECT_EQ (xml->getNumChildElements(), 42);
    for (auto* child : xml->getChildIterator())
    {
        EXPECT_EQ (child->getTagName(), "PARAM");
        EXPECT_EQ (child->getNumAttributes(), 2);
    }
    // Choices are stored as their plain index: step 15 defaults to REVERSE, so the text holds 5
    // and not the normalised 5 / 9.
    EXPECT_EQ (xml->getChildByAttribute ("id", "step15")->getDoubleAttribute ("value"), 5.0);
}

TEST (PluginState, RoundTripReproducesEveryValueAndClearsPatternMemory)
{
    BusyProcessor source;
    BusyProcessor target;
    // Moves the target to another recipe, so that equal snapshots afterwards can only come from
    // the restore.
    target.processor.setCurrentProgram (30);

    // Both temporary blocks live until the end of the statement, so the pointer stays valid
    // throughout the call. Nothing changes between the two saves, so the size belongs to the same
    // bytes.
    target.processor.setStateInformation (stateOf (source.processor).getData(), (int) stateOf (source.processor).getSize());
    EXPECT_EQ (snapshotOf (target.processor), snapshotOf (source.processor));
    EXPECT_FALSE (target.processor.getPreviousVariation().exists);
    EXPECT_FALSE (target.processor.getFlipMemory().valid);

    // Saving after a restore gives the same bytes: hosts compare blobs to detect changes.
    EXPECT_EQ (stateOf (target.processor), stateOf (source.processor));

    // The engine restarts and the level matcher adapts quickly from the next block on (a block
    // that ends the matcher's window, which it measures as it ends).
    brewlinger::testing::playBlocks (target.processor, nullptr, 1, target.processor.getOutputLevelMatcher().samplesLeftInWindow());
    EXPECT_EQ (target.processor.getEngine().getStep(), 0);
    // The count of fast samples begins again at 72000, which is 1.5 seconds at 48 kHz, and the one
    // block just played completes a window and takes its length off.
    EXPECT_EQ (target.processor.getOutputLevelMatcher().getFastMatchSamples(), 72000 - brewlinger::OutputLevelMatcher::windowLength);
}

TEST (PluginState, BlobsThatAreNotOursChangeNothing)
{
    BrewlingerAudioProcessor reference;
    const auto goodText = stateOf (reference).toString().substring (8);
    // Skips the 8 header bytes. The zero byte that closes the blob ends the text, so no length is
    // needed.
    const auto validXml = juce::String::fromUTF8 (static_cast<const char*> (stateOf (reference).getData()) + 8);

    // The first three hold no text: nothing at all, the magic number alone, and a full header that
    // promises 5 bytes with none behind it. The others have text but fail on length, root element,
    // syntax or magic number.
    const juce::MemoryBlock cases[] = {
        {},
        juce::MemoryBlock ("VC2!", 4),
        juce::MemoryBlock ("VC2!\x05\0\0\0", 8),
        blobFromText (validXml, 0),                                   // zero length
        blobFromText (validXml.replace ("BREWLINGER_STATE", "OTHER_PLUGIN_STATE")),
        blobFromText ("this is not xml at all"),
        blobFromText ("<BREWLINGER_STATE><PARAM id=\"mix\" value=\"0.9\"/>"), // unterminated
        [&] { auto b = blobFromText (validXml); static_cast<char*> (b.getData())[0] = 'X'; return b; }(), // wrong magic
    };

    for (size_t i = 0; i < std::size (cases); ++i)
    {
        BusyProcessor busy;
        const auto before = snapshotOf (busy.processor);
        const int stepBefore = busy.processor.getEngine().getStep();
        const int fastBefore = busy.processor.getOutputLevelMatcher().getFastMatchSamples();
        // A reset sends the engine to step 0, so starting there would hide one.
        ASSERT_NE (stepBefore, 0);
        busy.processor.setStateInformation (cases[i].getData(), (int) cases[i].getSize());
        EXPECT_TRUE (busy.untouchedSince (before)) << "case " << i;

        // The matcher counts down only when a window ends, so the block is sized to end exactly
        // one. An untouched matcher then stands one window below its earlier count, while a
        // restarted one would stand one window below 72000.
        brewlinger::testing::playBlocks (busy.processor, nullptr, 1, busy.processor.getOutputLevelMatcher().samplesLeftInWindow());
        EXPECT_EQ (busy.processor.getEngine().getStep(), stepBefore) << "engine was reset by case " << i;
        EXPECT_EQ (busy.processor.getOutputLevelMatcher().getFastMatchSamples(), fastBefore - brewlinger::OutputLevelMatcher::windowLength)
            << "case " << i;
    }

    BrewlingerAudioProcessor processor;
    // No data behind the claimed size: the call has to return without reading, and the values stay
    // in range.
    processor.setStateInformation (nullptr, 100);
    EXPECT_TRUE (allParametersInRange (processor));
}

// Hosts such as Ardour restore the state and then send the session's program again; the blob
// names the recipe the values came from, so that program change finds it current and the
// edits made on top of the recipe survive.
TEST (PluginState, TheBlobNamesItsRecipeSoARestoredSessionKeepsItsEdits)
{
    BrewlingerAudioProcessor source;
    // The recipe comes first and the edits second, giving a sound that recipe 17 alone would not
    // reproduce. If the recipe were brewed again after the restore, mix and step1 would lose their
    // edits.
    source.setCurrentProgram (17);
    source.setParameterValue ("mix", 0.9f);
    source.setParameterValue ("step1", 6.0f);
    const auto saved = stateOf (source);

    BrewlingerAudioProcessor restored;
    restored.setStateInformation (saved.getData(), (int) saved.getSize());
    EXPECT_EQ (restored.getCurrentProgram(), 17);
    EXPECT_EQ (snapshotOf (restored), snapshotOf (source));
    EXPECT_EQ (stateOf (restored), saved);
    // The recipe's number is put into the saved blob only. The live parameter tree stays free of
    // it, even straight after a restore that read one.
    EXPECT_FALSE (restored.getParameterTree().copyState().hasProperty ("program"));

    // Blobs from before, or naming no recipe we have, leave the current program alone.
    const juce::String pattern = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><BREWLINGER_STATE%s><PARAM id=\"mix\" value=\"0.25\"/></BREWLINGER_STATE>";
    for (const auto* attribute : { "", " program=\"40\"", " program=\"-1\"", " program=\"five\"" })
    {
        // Goes back to recipe 17 with mix at 0.9 before each attribute. The 0.25 found afterwards
        // then proves that the second blob was accepted, and the 17 that its attribute was
        // ignored.
        restored.setStateInformation (saved.getData(), (int) saved.getSize());
        const auto blob = blobFromText (juce::String (pattern).replace ("%s", attribute));
        restored.setStateInformation (blob.getData(), (int) blob.getSize());
        EXPECT_EQ (restored.getCurrentProgram(), 17) << attribute;
        EXPECT_FLOAT_EQ (valueOf (restored, "mix"), 0.25f) << attribute;
    }
}

// VST3 hosts may change the program from a thread of their own (Ardour's, before an editor
// opens, and 1 ms before the state when it reopens a session); the recipe is then brewed a
// moment later on the message thread, where the plug-in can tell the host its new values (the
// host conformance suite and the Ardour round trip show it arriving). What the host sends after
// the program keeps its order however late the brew lands: a state sent after it wins, and so do
// parameters it sets after it.
struct HostThreadProcessor
{
    // JUCE reads the wrapper type while a processor is being constructed, so it has to be set just
    // before. It is put back at once, or processors made later in the test would count as VST3
    // too.
    HostThreadProcessor()
    {
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_VST3);
        processor = std::make_unique<BrewlingerAudioProcessor>();
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    }

    // Runs the work on a new thread and waits for it, so calls keep a fixed order and the work may
    // capture locals by reference. The waiting test thread is also the message thread, so no
    // message is dispatched while the work runs.
    template <typename Work>
    void onTheHostsThread (Work&& work)
    {
        std::thread (std::forward<Work> (work)).join();
    }

    std::unique_ptr<BrewlingerAudioProcessor> processor;
};

// Before the brew (the state cancels the request) and after it (the state overrides it). The
// test's message loop stands for the message thread; it must exist before the first processor.
constexpr int messageLoopMsBeforeTheHostsNext[] { 0, 200 };

TEST (PluginState, AStateAfterAHostsProgramChangeWinsWheneverItComes)
{
    brewlinger::testing::TestMessageThread messages;
    BrewlingerAudioProcessor source;
    source.setCurrentProgram (17);
    source.setParameterValue ("mix", 0.9f);
    const auto session = stateOf (source);

    for (const int waitMs : messageLoopMsBeforeTheHostsNext)
    {
        HostThreadProcessor host;
        auto& processor = *host.processor;
        host.onTheHostsThread ([&processor] { processor.setCurrentProgram (5); });
        // The request is only pending here. The brew needs the message loop, which has not run
        // since the host's call.
        EXPECT_EQ (processor.getCurrentProgram(), 0) << "not brewed on the host's thread";

        juce::MessageManager::getInstance()->runDispatchLoopUntil (waitMs);
        host.onTheHostsThread ([&] { processor.setStateInformation (session.getData(), (int) session.getSize()); });
        // Gives a brew that is still waiting time to land. Without this a late one would go
        // unnoticed, because the snapshot would be taken before it could replace the restored
        // values.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (200);
        EXPECT_EQ (processor.getCurrentProgram(), 17) << waitMs << " ms";
        EXPECT_EQ (snapshotOf (processor), snapshotOf (source)) << waitMs << " ms";
    }
}

TEST (PluginState, ParametersAHostSetsAfterItsProgramChangeKeepTheirValues)
{
    brewlinger::testing::TestMessageThread messages;
    // The reference takes the same calls directly on the test thread, where the recipe is in place
    // before the two edits are made.
    BrewlingerAudioProcessor expected;
    expected.setCurrentProgram (5);
    expected.setParameterValue ("mix", 0.9f);
    expected.setParameterValue ("step1", 6.0f);

    for (const int waitMs : messageLoopMsBeforeTheHostsNext)
    {
        HostThreadProcessor host;
        auto& processor = *host.processor;
        host.onTheHostsThread ([&processor] { processor.setCurrentProgram (5); });
        juce::MessageManager::getInstance()->runDispatchLoopUntil (waitMs);
        // With no wait these values can arrive before the recipe is brewed. The brew must then
        // fill in the other parameters of recipe 5 and leave these two as the host set them.
        host.onTheHostsThread ([&processor] {
            processor.setParameterValue ("mix", 0.9f);
            processor.setParameterValue ("step1", 6.0f);
        });
        juce::MessageManager::getInstance()->runDispatchLoopUntil (200);
        EXPECT_EQ (processor.getCurrentProgram(), 5) << waitMs << " ms";
        EXPECT_EQ (snapshotOf (processor), snapshotOf (expected)) << waitMs << " ms";
    }
}

TEST (PluginState, StoredLengthBeyondTheDataUsesTheBytesPresent)
{
    BusyProcessor source;
    const auto xmlText = juce::String::fromUTF8 (static_cast<const char*> (stateOf (source.processor).getData()) + 8);
    // Claims 2147483632 bytes of text, far more than the blob holds. The reader has to stop at the
    // real end and still restore the sound.
    const auto blob = blobFromText (xmlText, 0x7FFFFFF0u);

    BrewlingerAudioProcessor target;
    target.setStateInformation (blob.getData(), (int) blob.getSize());
    EXPECT_EQ (snapshotOf (target), snapshotOf (source.processor));
}

TEST (PluginState, StoredValuesAreClampedUnknownIdsIgnoredAndNonNumbersSkipped)
{
    BrewlingerAudioProcessor processor;
    // Both differ from their defaults of 0.1 and 0.45, so a bad entry that reset its parameter
    // would be seen, as well as one that wrote a wrong value.
    processor.setParameterValue ("chaos", 0.25f);
    processor.setParameterValue ("echo", 0.75f);
    // Numbers out of range go to the nearest limit: 5 becomes 1, -99 becomes -18, choice 12
    // becomes 9 and -1 becomes 0. The valid swing entry stands last to show that the bad ones
    // before it do not end the reading.
    const auto blob = blobFromText (
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><BREWLINGER_STATE>"
        "<PARAM id=\"percolate\" value=\"5\"/><PARAM id=\"output\" value=\"-99\"/>"
        "<PARAM id=\"step4\" value=\"12\"/><PARAM id=\"amount2\" value=\"-1\"/>"
        "<PARAM id=\"chaos\" value=\"abc\"/><PARAM id=\"echo\" value=\"nan\"/>"
        "<PARAM id=\"mystery\" value=\"0.5\"/><PARAM id=\"swing\" value=\"0.3\"/>"
        "</BREWLINGER_STATE>");

    processor.setStateInformation (blob.getData(), (int) blob.getSize());
    EXPECT_FLOAT_EQ (valueOf (processor, "percolate"), 1.0f);
    EXPECT_FLOAT_EQ (valueOf (processor, "output"), -18.0f);
    EXPECT_FLOAT_EQ (valueOf (processor, "step4"), 9.0f);
    EXPECT_FLOAT_EQ (valueOf (processor, "amount2"), 0.0f);
    EXPECT_FLOAT_EQ (valueOf (processor, "chaos"), 0.25f);
    EXPECT_FLOAT_EQ (valueOf (processor, "echo"), 0.75f);
    EXPECT_FLOAT_EQ (valueOf (processor, "swing"), 0.3f);
    EXPECT_FLOAT_EQ (valueOf (processor, "groove"), 0.45f); // absent: keeps its value
    EXPECT_TRUE (allParametersInRange (processor));
}

TEST (PluginState, FuzzedBlobsNeverCrashOrBreakTheParameters)
{
    BusyProcessor source;
    const auto good = stateOf (source.processor);
    // The fixed seed repeats the same edits in each run, so the round number printed on failure is
    // enough to reproduce it.
    juce::Random random (0x5EED);
    BrewlingerAudioProcessor processor;
    processor.prepareToPlay (48000.0, 512);

    for (int round = 0; round < 3000; ++round)
    {
        // Each round damages a clean copy, but the processor is kept, so whatever earlier rounds
        // restored is still in it when the next blob arrives.
        juce::MemoryBlock blob (good);
        const int edits = 1 + random.nextInt (6);
        for (int e = 0; e < edits; ++e)
        {
            // Fetched again for each edit, since resizing or inserting can move the block's
            // memory.
            auto* bytes = static_cast<juce::uint8*> (blob.getData());
            // Flips one bit, cuts the end off, overwrites one byte, or inserts a well-formed
            // element of 29 characters whose value is far out of range. The insert may fall
            // anywhere, including inside the header or another element.
            switch (random.nextInt (4))
            {
                case 0: bytes[random.nextInt ((int) blob.getSize())] ^= (juce::uint8) (1 << random.nextInt (8)); break;
                case 1: blob.setSize ((size_t) random.nextInt ((int) blob.getSize() + 1)); break;
                case 2: bytes[random.nextInt ((int) blob.getSize())] = (juce::uint8) random.nextInt (256); break;
                default: blob.insert ("<PARAM id=\"mix\" value=\"7e9\"/>", 29, (size_t) random.nextInt ((int) blob.getSize() + 1)); break;
            }
            // An emptied block has no byte left to pick, and Random needs a limit above zero. The
            // empty blob is still handed to the processor.
            if (blob.getSize() == 0)
                break;
        }
        processor.setStateInformation (blob.getData(), (int) blob.getSize());
        ASSERT_TRUE (allParametersInRange (processor)) << "round " << round;
    }
    // The engine must still be able to play with whatever values the 3000 rounds left behind.
    brewlinger::testing::playBlocks (processor, nullptr, 4, 512);
}

TEST (PresetFiles, SaveAndLoadRoundTripAsPlainXml)
{
    const auto folder = freshTempFolder();
    const auto file = folder.getChildFile ("Night Shift.brewlinger");
    BusyProcessor source;
    ASSERT_TRUE (source.processor.savePresetFile (file));

    const auto text = file.loadFileAsString();
    EXPECT_TRUE (text.startsWith ("<?xml"));
    EXPECT_TRUE (text.contains ("\r\n"));
    // The root element has no attributes here, so a preset file does not name its recipe as the
    // host state does.
    EXPECT_TRUE (text.contains ("<BREWLINGER_STATE>"));

    BusyProcessor target;
    target.processor.setCurrentProgram (8);
    ASSERT_TRUE (target.processor.loadPresetFile (file));
    EXPECT_EQ (snapshotOf (target.processor), snapshotOf (source.processor));
    EXPECT_FALSE (target.processor.getPreviousVariation().exists);
    EXPECT_FALSE (target.processor.getFlipMemory().valid);

    // Saving over an existing preset replaces it completely.
    BrewlingerAudioProcessor fresh;
    ASSERT_TRUE (fresh.savePresetFile (file));
    BrewlingerAudioProcessor check;
    // Moves mix off the default of 0.5, so the match with the new processor shows that the second
    // save is what was loaded.
    check.setParameterValue ("mix", 0.9f);
    ASSERT_TRUE (check.loadPresetFile (file));
    EXPECT_EQ (snapshotOf (check), snapshotOf (fresh));
    folder.deleteRecursively();
}

TEST (PresetFiles, PartialPresetsLoadAndForeignOrBrokenFilesAreRefused)
{
    const auto folder = freshTempFolder();
    struct Case
    {
        const char* name;
        const char* content; // nullptr: no file at all
        bool loads;
    };
    // Only the first has the right root element and is complete, and it loads although it names a
    // single parameter. The last is cut off inside an element, so nothing of it may be applied,
    // not even the mix value already written out.
    const Case cases[] = {
        { "partial.brewlinger", "<BREWLINGER_STATE><PARAM id=\"mix\" value=\"0.25\"/></BREWLINGER_STATE>", true },
        { "missing.brewlinger", nullptr, false },
        { "empty.brewlinger", "", false },
        { "text.brewlinger", "just some words", false },
        { "other.brewlinger", "<OTHER_STATE><PARAM id=\"mix\" value=\"0.25\"/></OTHER_STATE>", false },
        { "broken.brewlinger", "<BREWLINGER_STATE><PARAM id=\"mix\" value=\"0.25\"", false },
    };

    for (const auto& c : cases)
    {
        const auto file = folder.getChildFile (c.name);
        // The missing case skips the write, so the load meets a path that does not exist. An empty
        // string does create a file, which makes that a separate case.
        if (c.content != nullptr)
            file.replaceWithText (c.content);

        BusyProcessor busy;
        const auto before = snapshotOf (busy.processor);
        EXPECT_EQ (busy.processor.loadPresetFile (file), c.loads) << c.name;
        if (c.loads)
        {
            EXPECT_FLOAT_EQ (valueOf (busy.processor, "mix"), 0.25f);
            EXPECT_FLOAT_EQ (valueOf (busy.processor, "amount5"), 0.375f); // not in the file: kept
        }
        else
        {
            EXPECT_TRUE (busy.untouchedSince (before)) << c.name;
        }
    }

    BusyProcessor busy;
    const auto before = snapshotOf (busy.processor);
    EXPECT_FALSE (busy.processor.loadPresetFile (folder));
    // The parent folder does not exist, so the save has to report failure.
    EXPECT_FALSE (busy.processor.savePresetFile (folder.getChildFile ("no-such-folder").getChildFile ("x.brewlinger")));
    EXPECT_FALSE (busy.processor.savePresetFile (folder)); // a directory in place of the file
    // The failed save must not have deleted or replaced the folder standing at the target path.
    EXPECT_TRUE (folder.isDirectory());
    EXPECT_TRUE (busy.untouchedSince (before));
    folder.deleteRecursively();
}

// The app's Options menu once saved the host state's binary form; LOAD takes those files too.
TEST (PresetFiles, AStateFileTheAppSavedBeforeLoadsAsAPreset)
{
    const auto folder = freshTempFolder();
    BusyProcessor source;
    juce::MemoryBlock state;
    source.processor.getStateInformation (state);
    const auto file = folder.getChildFile ("Brewlinger.state");
    // Writes the blob's bytes unchanged, magic number and length included, so loadPresetFile has
    // to recognise the binary form as well as plain XML.
    ASSERT_TRUE (file.replaceWithData (state.getData(), state.getSize()));

    BusyProcessor target;
    ASSERT_TRUE (target.processor.loadPresetFile (file));
    EXPECT_EQ (snapshotOf (target.processor), snapshotOf (source.processor));
    folder.deleteRecursively();
}

TEST (PresetFiles, FuzzedFilesNeverCrashOrBreakTheParameters)
{
    const auto folder = freshTempFolder();
    const auto file = folder.getChildFile ("fuzz.brewlinger");
    BusyProcessor source;
    ASSERT_TRUE (source.processor.savePresetFile (file));
    const auto good = file.loadFileAsString();
    juce::Random random (0xF11E);
    BrewlingerAudioProcessor processor;

    for (int round = 0; round < 1500; ++round)
    {
        auto text = good;
        // The counter is lowered before each test, so a start of 1 to 4 gives that many edits.
        for (int e = 1 + random.nextInt (4); --e >= 0;)
        {
            // Random needs a limit above zero, so an emptied text still draws from 1 and yields
            // position 0.
            const int at = random.nextInt (juce::jmax (1, text.length()));
            // Removes 1 to 20 characters, inserts one printable ASCII character from 32 to 126, or
            // cuts the text off at the chosen position.
            switch (random.nextInt (3))
            {
                case 0: text = text.substring (0, at) + text.substring (at + 1 + random.nextInt (20)); break;
                case 1: text = text.substring (0, at) + juce::String::charToString ((juce::juce_wchar) (32 + random.nextInt (95))) + text.substring (at); break;
                default: text = text.substring (0, at); break;
            }
        }
        file.replaceWithText (text);
        // The result is ignored on purpose: some damaged texts are still valid presets. What
        // counts is that the parameters stay in range either way.
        processor.loadPresetFile (file);
        ASSERT_TRUE (allParametersInRange (processor)) << "round " << round;
    }
    folder.deleteRecursively();
}

//==============================================================================
namespace
{
// The same layout as blobFromText, but from raw bytes, so text with zero bytes or broken UTF-8 is
// wrapped unchanged and with its true length.
juce::MemoryBlock blobFromBytes (const std::string& bytes)
{
    juce::MemoryOutputStream out;
    out.writeInt (0x21324356);
    out.writeInt ((int) bytes.size());
    out.write (bytes.data(), bytes.size());
    out.writeByte (0);
    return out.getMemoryBlock();
}

// Uses the steady clock, so a change of the system time during the work cannot distort the result.
template <typename Work>
double secondsToRun (Work&& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
}

// The processor's output over the next blocks of drum hits, both channels one after the other.
std::vector<float> nextOutput (BrewlingerAudioProcessor& processor, int numBlocks = 8, int blockSize = 512)
{
    // The hits begin at sample 0 on each call, so two processors get the same input and their
    // outputs can be compared sample for sample. With the default sizes the result holds 8 * 512 *
    // 2 = 8192 values.
    std::vector<float> output;
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    for (int block = 0; block < numBlocks; ++block)
    {
        // Processing writes the output over the input, so the buffer is filled again for each
        // block. The start position makes the hits run on across block borders.
        brewlinger::testing::fillWithHits (buffer, (juce::int64) block * blockSize, 3000);
        processor.processBlock (buffer, midi);
        for (int channel = 0; channel < 2; ++channel)
            output.insert (output.end(), buffer.getReadPointer (channel), buffer.getReadPointer (channel) + blockSize);
    }
    return output;
}

// A refusal takes well under this, even on a loaded machine.
constexpr double refusalSeconds = 0.25 * brewlinger::testing::timeLimitScale;

// Builds a preset text with unknown ids first, then numeric values and last the values that are
// not numbers. Ids repeat once the list is used up, so large counts give many entries for the same
// parameter.
juce::String manyParams (int known, int unknown, int nonNumeric)
{
    juce::String text = "<BREWLINGER_STATE>";
    const auto ids = allParameterIds();
    for (int i = 0; i < unknown; ++i)
        text << "<PARAM id=\"junk" << i << "\" value=\"0.5\"/>";
    for (int i = 0; i < known; ++i)
        text << "<PARAM id=\"" << ids[i % ids.size()] << "\" value=\"0.25\"/>";
    for (int i = 0; i < nonNumeric; ++i)
        text << "<PARAM id=\"" << ids[i % ids.size()] << "\" value=\"x\"/>";
    return text + "</BREWLINGER_STATE>";
}

int childrenOfState (BrewlingerAudioProcessor& processor)
{
    return processor.getParameterTree().copyState().getNumChildren();
}
} // namespace

// Each of these once froze the host, crashed it, poisoned the output or read past a buffer.
// Refused, as a host state and as a preset file: quickly, saying why, and with the sound,
// the pattern memory and the engine exactly as they were.
TEST (HostileState, EveryCaseIsRefusedQuicklyAndLeavesTheSoundAlone)
{
    const auto folder = freshTempFolder();
    const auto file = folder.getChildFile ("shared.brewlinger");

    for (const auto& c : brewlinger::testing::hostileStates())
    {
        SCOPED_TRACE (c.name);
        // The same bytes go into the file and into the blob, so both ways in are tested on
        // identical text.
        ASSERT_TRUE (file.replaceWithData (c.text.data(), c.text.size()));
        const auto blob = blobFromBytes (c.text);

        for (const bool asPreset : { false, true })
        {
            SCOPED_TRACE (asPreset ? "preset" : "host state");
            // The twin gets the same preparation but never sees the refused input. It shows what
            // the busy processor should sound like had nothing happened.
            BusyProcessor untouched, busy;
            const auto before = snapshotOf (busy.processor);

            juce::String refusal;
            const auto seconds = secondsToRun ([&] {
                if (asPreset)
                    refusal = busy.processor.loadPreset (file).getErrorMessage();
                else
                {
                    // This call returns nothing, so the reason is asked for afterwards, while
                    // loadPreset hands it back in its result.
                    busy.processor.setStateInformation (blob.getData(), (int) blob.getSize());
                    refusal = busy.processor.getLastRefusal();
                }
            });

            EXPECT_LT (seconds, refusalSeconds);
            EXPECT_TRUE (refusal.contains (c.refusal)) << refusal;
            EXPECT_TRUE (busy.untouchedSince (before));
            // Compares samples exactly. It catches changes that the parameter snapshot cannot
            // show, such as a restarted engine or level matcher.
            EXPECT_EQ (nextOutput (busy.processor), nextOutput (untouched.processor)) << "the sound changed";
        }
    }
    folder.deleteRecursively();
}

// Unknown elements are dropped, not merged into the tree, so neither the state nor the time a
// restore takes grows with the restores before it.
TEST (HostileState, TheStateStaysFortyTwoParametersAfterRestoresOfJunk)
{
    BrewlingerAudioProcessor processor;
    // One known entry follows 5000 unknown ones, so the percolate value checked at the end shows
    // that the reader got past them all.
    const auto junk = blobFromText (manyParams (1, 5000, 0));
    for (int restore = 0; restore < 6; ++restore)
    {
        const auto seconds = secondsToRun ([&] { processor.setStateInformation (junk.getData(), (int) junk.getSize()); });
        EXPECT_LT (seconds, refusalSeconds) << "restore " << restore;
        EXPECT_EQ (childrenOfState (processor), 42) << "restore " << restore;
    }
    EXPECT_FLOAT_EQ (valueOf (processor, "percolate"), 0.25f);

    // As many bad values as fit the size limit, beside good ones: one pass, not one per bad value.
    const auto mixed = blobFromText (manyParams (3000, 0, 3000));
    // Keeps the text below the size limit, so the time measured is that of reading the entries and
    // not of an early refusal for size.
    ASSERT_LT (mixed.getSize(), 256u * 1024u);
    const auto seconds = secondsToRun ([&] { processor.setStateInformation (mixed.getData(), (int) mixed.getSize()); });
    EXPECT_LT (seconds, refusalSeconds);
    EXPECT_EQ (childrenOfState (processor), 42);
    EXPECT_TRUE (allParametersInRange (processor));

    const auto blob = stateOf (processor);
    auto saved = juce::parseXML (juce::String::fromUTF8 (static_cast<const char*> (blob.getData()) + 8));
    ASSERT_NE (saved, nullptr);
    EXPECT_EQ (saved->getNumChildElements(), 42);
}

// A host can write NaN through a float parameter object, which keeps it; the state written
// afterwards holds the parameter's default instead (JUCE cannot turn NaN into text).
TEST (HostileState, NonFiniteParameterValuesAreSavedAsTheirDefaults)
{
    BrewlingerAudioProcessor processor;
    // Only the float parameters take the NaN; the cast fails for the choices, which keep their
    // defaults.
    for (auto* parameter : processor.getParameters())
        if (dynamic_cast<juce::AudioParameterFloat*> (parameter) != nullptr)
            parameter->setValueNotifyingHost (std::numeric_limits<float>::quiet_NaN());

    BrewlingerAudioProcessor fresh;
    const auto blob = stateOf (processor);
    auto saved = juce::parseXML (juce::String::fromUTF8 (static_cast<const char*> (blob.getData()) + 8));
    ASSERT_NE (saved, nullptr);
    for (auto* child : saved->getChildIterator())
    {
        const auto id = child->getStringAttribute ("id");
        // Covers the choices too, since they were never changed and so must match a new processor
        // as well.
        EXPECT_FLOAT_EQ ((float) child->getDoubleAttribute ("value"), valueOf (fresh, id)) << id;
    }

    BrewlingerAudioProcessor restored;
    // Moves mix off its default first, so a restore that skipped the entry would leave 0.9 and
    // fail the comparison.
    restored.setParameterValue ("mix", 0.9f);
    restored.setStateInformation (blob.getData(), (int) blob.getSize());
    EXPECT_EQ (snapshotOf (restored), snapshotOf (fresh));
}

// The reader takes what editors and other tools write: a byte-order mark, declarations, comments,
// CDATA, XML's own references, either quote, spaces inside tags and nesting up to its limit.
TEST (HostileState, OrdinaryXmlStillLoads)
{
    const std::string param = "<PARAM id=\"mix\" value=\"0.25\"/>";
    // Markup inside comments and CDATA counts as plain text and must not cause a refusal. In the
    // nested case, 18 is the length of the opening BREWLINGER_STATE tag, so the parameter goes in
    // right behind it. The last case repeats mix as nan, which is skipped and leaves the 0.25 read
    // before it.
    const std::string cases[] = {
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<!-- shared by a friend <?x?> <!DOCTYPE -->\r\n<BREWLINGER_STATE>" + param + "</BREWLINGER_STATE>",
        "<BREWLINGER_STATE note=\"drums &amp; bass &lt;3 &#233;&#x263A;\">" + param + "<![CDATA[ <?x?> & ]]></BREWLINGER_STATE>",
        "<BREWLINGER_STATE>\xC3\xA9t\xC3\xA9 \xF0\x9F\x8D\xBA" + param + "</BREWLINGER_STATE>",
        brewlinger::testing::nestedElements (30).insert (18, param),
        "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<BREWLINGER_STATE>" + param + "</BREWLINGER_STATE>",
        "<BREWLINGER_STATE\n><PARAM id = 'mix'\tvalue='0.25' ></PARAM ><PARAM id=\"mix\" value=\"nan\"/></BREWLINGER_STATE >",
    };
    for (const auto& text : cases)
    {
        SCOPED_TRACE (text.substr (0, 60));
        BrewlingerAudioProcessor processor;
        const auto blob = blobFromBytes (text);
        processor.setStateInformation (blob.getData(), (int) blob.getSize());
        // Checked beside the value, so that a failure also prints the reason the reader gave.
        EXPECT_TRUE (processor.getLastRefusal().isEmpty()) << processor.getLastRefusal();
        EXPECT_FLOAT_EQ (valueOf (processor, "mix"), 0.25f);
    }
}
