// Several inputs rendered into one folder by the built program: each output is the file a
// single run writes, byte for byte, and a file that fails is reported while the rest are written.

#include "cli/CliTestSupport.h"

#include <sys/stat.h>

using namespace brewlinger;
using namespace brewlinger::testing;

namespace
{
constexpr double rate = 48000.0;

// Loops of different tempos, lengths and rates, so that workers sharing anything would show it.
void writeLoops (const juce::File& folder)
{
    ASSERT_TRUE (folder.createDirectory().wasOk());
    ASSERT_TRUE (writeWav (folder.getChildFile ("a.wav"), toBuffer (makeDrumBars (rate, 120.0, 1)), rate));
    ASSERT_TRUE (writeWav (folder.getChildFile ("b.wav"), toBuffer (makeDrumBars (44100.0, 100.0, 1)), 44100.0, 24));
    ASSERT_TRUE (writeWav (folder.getChildFile ("c.wav"), toBuffer (makeDrumBars (rate, 140.0, 2)), rate, 16));
}

juce::StringArray withArguments (juce::StringArray arguments, const juce::StringArray& more)
{
    arguments.addArray (more);
    return arguments;
}

int countOf (const juce::String& text, const juce::String& fragment)
{
    int count = 0;
    for (int at = text.indexOf (fragment); at >= 0; at = text.indexOf (at + 1, fragment))
        ++count;
    return count;
}
} // namespace

TEST (CliFolder, WritesWhatSingleRunsWriteByteForByte)
{
    struct FolderCase
    {
        const char* name;
        juce::StringArray arguments;
    };

    // The ReSeq recipe in process captures a bar while it plays and rebuilds it in place.
    const FolderCase cases[] = {
        { "process with a recipe and a tail", { "process", "--recipe", "Dub Chamber", "--set", "mix=0.9", "--tail", "0.2" } },
        { "process with a recipe that rebuilds", { "process", "--recipe", "30", "--tempo", "110" } },
        { "recycle with a drawn style", { "recycle", "--reseq", "3", "--seed", "7" } },
    };

    ScratchFolder scratch;
    const auto loops = scratch.file ("loops");
    writeLoops (loops);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto single = scratch.file (juce::String (c.name) + " single");
        const auto folder = scratch.file (juce::String (c.name) + " folder");
        ASSERT_TRUE (single.createDirectory().wasOk());

        for (const auto* name : { "a", "b", "c" })
        {
            const auto input = loops.getChildFile (juce::String (name) + ".wav").getFullPathName();
            const auto output = single.getChildFile (juce::String (name) + ".wav").getFullPathName();
            juce::StringArray arguments { c.arguments[0], input, output };
            arguments.addArray (c.arguments, 1);
            const auto result = runRender (arguments);
            ASSERT_EQ (result.exitCode, 0) << result.output;
        }

        const auto result = runRender (withArguments (c.arguments, { loops.getFullPathName(), "-o", folder.getFullPathName(), "-j", "2" }));
        ASSERT_EQ (result.exitCode, 0) << result.output;
        EXPECT_EQ (countOf (result.output, "wrote "), 3) << result.output;
        EXPECT_TRUE (result.output.contains ("rendered 3 of 3 files")) << result.output;

        EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 3);
        for (const auto* name : { "a.wav", "b.wav", "c.wav" })
        {
            SCOPED_TRACE (name);
            ASSERT_TRUE (folder.getChildFile (name).existsAsFile());
            EXPECT_TRUE (folder.getChildFile (name).hasIdenticalContentTo (single.getChildFile (name)));
        }
    }
}

// An unreadable file, a missing one, one whose output name is taken and one given twice: each is
// reported on a line naming it, every other file is written, and the exit status says that some failed.
TEST (CliFolder, ReportsTheFilesThatFailAndRendersTheRest)
{
    ScratchFolder scratch;
    const auto loops = scratch.file ("loops");
    writeLoops (loops);
    ASSERT_TRUE (loops.getChildFile ("not audio.wav").replaceWithText ("not audio at all"));
    const auto other = scratch.file ("other");
    ASSERT_TRUE (other.createDirectory().wasOk());
    ASSERT_TRUE (writeWav (other.getChildFile ("b.wav"), toBuffer (makeDrumBars (rate, 120.0, 1)), rate));

    const auto out = scratch.file ("out");
    const auto result = runRender ({ "process", loops.getFullPathName(), scratch.path ("missing.wav"), other.getChildFile ("b.wav").getFullPathName(),
                                     loops.getChildFile ("c.wav").getFullPathName(), "-o", out.getFullPathName(), "-j", "3", "--quiet" });

    EXPECT_EQ (result.exitCode, 1) << result.output;
    const auto lines = juce::StringArray::fromLines (result.output.trim());
    const struct
    {
        juce::String file, message;
    } failures[] = {
        { loops.getChildFile ("not audio.wav").getFullPathName(), "cannot read" },
        { scratch.path ("missing.wav"), "does not exist" },
        { other.getChildFile ("b.wav").getFullPathName(), "which is the output of " + loops.getChildFile ("b.wav").getFullPathName() },
        { loops.getChildFile ("c.wav").getFullPathName(), "is given more than once" },
    };
    for (const auto& failure : failures)
    {
        SCOPED_TRACE (failure.message);
        const auto line = std::find_if (lines.begin(), lines.end(), [&] (const auto& l) { return l.contains (failure.message); });
        ASSERT_NE (line, lines.end()) << result.output;
        EXPECT_TRUE (line->contains (failure.file)) << *line;
    }
    EXPECT_TRUE (result.output.contains ("4 of 7 files failed")) << result.output;
    EXPECT_TRUE (result.output.contains ("rendered 3 of 7 files")) << result.output;

    // The good files are written in full, and nothing else is left: no output, no temporary file.
    juce::StringArray written;
    for (const auto& file : out.findChildFiles (juce::File::findFilesAndDirectories, false, "*"))
        written.add (file.getFileName());
    written.sort (false);
    EXPECT_EQ (written.joinIntoString (" "), "a.wav b.wav c.wav");
    EXPECT_EQ ((std::size_t) readAudioFile (out.getChildFile ("c.wav")).audio.getNumSamples(), makeDrumBars (rate, 140.0, 2).size());
}

TEST (CliFolder, RefusesWhatNoFileCouldBeRenderedWith)
{
    struct RefusalCase
    {
        const char* name;
        juce::StringArray arguments; // "@" stands for the scratch folder
        int exitCode;
        const char* expectedMessage;
    };

    const RefusalCase cases[] = {
        { "no input", { "process", "-o", "@/out" }, 2, "needs at least one input" },
        { "-j without -o", { "process", "@/loops/a.wav", "@/out.wav", "-j", "2" }, 2, "-j applies to a render into a folder" },
        { "-j of no worker", { "recycle", "@/loops", "-o", "@/out", "-j", "0" }, 2, "-j takes a whole number" },
        { "-o without its folder", { "process", "@/loops", "-o" }, 2, "-o needs a value" },
        { "unknown recipe", { "process", "@/loops", "-o", "@/out", "--recipe", "No Such Brew" }, 1, "unknown recipe" },
        { "output folder that is a file", { "process", "@/loops", "-o", "@/loops/a.wav" }, 1, "is a file" },
    };

    ScratchFolder scratch;
    writeLoops (scratch.file ("loops"));

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::StringArray arguments;
        for (const auto& argument : c.arguments)
            arguments.add (argument.replace ("@", scratch.folder.getFullPathName()));

        const auto result = runRender (arguments);
        EXPECT_EQ (result.exitCode, c.exitCode) << result.output;
        EXPECT_TRUE (result.output.contains (c.expectedMessage)) << result.output;
        EXPECT_EQ (result.output.trim().indexOfChar ('\n'), -1) << "one line: " << result.output;
        EXPECT_FALSE (scratch.file ("out").exists());
    }
}

// Every clash is decided before anything is written: an output that is an input of the same run
// (x.flac rendered onto x.wav in the folder that holds both) is refused and the input kept, and
// a pipe named like audio is refused rather than waited on.
TEST (CliFolder, NoOutputLandsOnAFileTheRunReads)
{
    ScratchFolder scratch;
    const auto loops = scratch.file ("loops");
    writeLoops (loops);
    ASSERT_TRUE (writeWav (loops.getChildFile ("x.flac"), toBuffer (makeDrumBars (rate, 120.0, 1)), rate)); // read as WAV
    ASSERT_TRUE (writeWav (loops.getChildFile ("x.wav"), toBuffer (makeDrumBars (rate, 90.0, 1)), rate));
    ASSERT_EQ (mkfifo (loops.getChildFile ("y.wav").getFullPathName().toRawUTF8(), 0600), 0);
    juce::MemoryBlock before;
    ASSERT_TRUE (loops.getChildFile ("x.wav").loadFileAsData (before));

    const auto result = runRender ({ "process", loops.getFullPathName(), "-o", loops.getFullPathName(), "--quiet" });

    EXPECT_EQ (result.exitCode, 1) << result.output;
    const auto path = [&] (const char* name) { return loops.getChildFile (name).getFullPathName(); };
    EXPECT_TRUE (result.output.contains (path ("x.flac") + " would be written to " + path ("x.wav") + ", which is an input of this run"))
        << result.output;
    EXPECT_TRUE (result.output.contains (path ("x.wav") + " is the input file")) << result.output;
    EXPECT_TRUE (result.output.contains (path ("y.wav") + " is not a regular file")) << result.output;
    EXPECT_TRUE (result.output.contains ("6 of 6 files failed")) << result.output;

    juce::MemoryBlock after;
    ASSERT_TRUE (loops.getChildFile ("x.wav").loadFileAsData (after));
    EXPECT_TRUE (after == before) << "x.wav was overwritten";
    juce::StringArray names;
    for (const auto& file : loops.findChildFiles (juce::File::findFilesAndDirectories, false, "*"))
        names.add (file.getFileName());
    names.sort (false);
    EXPECT_EQ (names.joinIntoString (" "), "a.wav b.wav c.wav x.flac x.wav y.wav");
}
