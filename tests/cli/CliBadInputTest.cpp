/*
 * Runs the command-line renderer with faulty arguments or files and checks that each run fails
 * with one line naming the problem and adds nothing to the scratch folder. A table holds the
 * cases; resolve turns their marked names into real paths, and runRender returns the exit code and
 * output. The cases share one set of fixture files, so each depends on the earlier ones having
 * left the folder as it was. A second test covers the commands that need no files.
 */
#include "cli/CliTestSupport.h"

#include "Brewing/FactoryRecipes.h"

#include <sys/stat.h>

using namespace brewlinger;
using namespace brewlinger::testing;

namespace
{
constexpr double rate = 48000.0;

// One command line and a fragment its output must contain. The fragment leaves out the scratch
// folder's path, which is only known at run time.
struct BadInputCase
{
    const char* name;
    juce::StringArray arguments; // IN, OUT, ... as names inside the scratch folder where marked with @
    const char* expectedMessage;
};

// "@name" stands for a file of the scratch folder.
juce::StringArray resolve (const juce::StringArray& arguments, const ScratchFolder& scratch)
{
    // Only a leading "@" is a mark: "@out.wav" becomes a path in the scratch folder, while
    // "--set", "mix=lots" and the /proc path pass unchanged.
    juce::StringArray resolved;
    for (const auto& argument : arguments)
        resolved.add (argument.startsWith ("@") ? scratch.path (argument.substring (1)) : argument);
    return resolved;
}

// Returns void because the ASSERT macros leave a function with a plain return.
void writeFixtureFiles (const ScratchFolder& scratch)
{
    // One bar at 120 BPM lasts 2 s. The recycle case with --tempo 60 needs a bar of 4 s, so this
    // same file is too short for it.
    ASSERT_TRUE (writeWav (scratch.file ("drums.wav"), toBuffer (makeDrumBars (rate, 120.0, 1)), rate));
    // 10 frames, below the 16 that the "too short" case is about, in a file that is otherwise a
    // valid WAV.
    juce::AudioBuffer<float> tiny (2, 10);
    tiny.clear();
    ASSERT_TRUE (writeWav (scratch.file ("tiny.wav"), tiny, rate));
    ASSERT_TRUE (scratch.file ("text.wav").replaceWithText ("not audio at all"));
    // Well-formed XML with a foreign root element, so it is the content and not the syntax that
    // must be refused.
    ASSERT_TRUE (scratch.file ("broken.brewlinger").replaceWithText ("<NOT_A_PRESET/>"));
    ASSERT_TRUE (scratch.file ("folder.brewlinger").createDirectory().wasOk());
    // Pipes with no writer: opening one would wait for ever.
    ASSERT_EQ (mkfifo (scratch.path ("pipe.wav").toRawUTF8(), 0600), 0);
    ASSERT_EQ (mkfifo (scratch.path ("pipe.brewlinger").toRawUTF8(), 0600), 0);
}
} // namespace

TEST (CliBadInput, ExitsWithItsMessageAndLeavesNoOutput)
{
    // A new case should hold a single fault and be valid otherwise, or another message may come
    // first. The /proc path is used because the kernel lets no one create files there, not even
    // root, so the case does not depend on who runs the tests. An option tested without its value
    // has to come last, or the next argument would be taken as the value.
    const BadInputCase cases[] = {
        { "missing input", { "process", "@absent.wav", "@out.wav" }, "does not exist" },
        { "input that is not audio", { "process", "@text.wav", "@out.wav" }, "cannot read" },
        { "input shorter than 16 samples", { "process", "@tiny.wav", "@out.wav" }, "too short" },
        { "input shorter than a bar", { "recycle", "@drums.wav", "@out.wav", "--tempo", "60" }, "one bar at 60 BPM" },
        { "unknown recipe name", { "process", "@drums.wav", "@out.wav", "--recipe", "No Such Brew" }, "unknown recipe" },
        { "unknown parameter id", { "process", "@drums.wav", "@out.wav", "--set", "wobble=0.5" }, "unknown parameter id 'wobble'" },
        { "value that is not a number", { "process", "@drums.wav", "@out.wav", "--set", "mix=lots" }, "is not a number" },
        { "value out of range", { "process", "@drums.wav", "@out.wav", "--set", "step4=12" }, "step4 takes a whole number" },
        { "output equal to input", { "process", "@drums.wav", "@drums.wav" }, "is the input file" },
        { "output in a missing folder", { "process", "@drums.wav", "@missing/out.wav" }, "does not exist" },
        { "output not writable", { "process", "@drums.wav", "/proc/brewlinger-cli-test.wav" }, "cannot write" },
        { "output not a WAV name", { "recycle", "@drums.wav", "@out.flac" }, "must be a .wav file" },
        { "preset that fails to load", { "recycle", "@drums.wav", "@out.wav", "--preset", "@broken.brewlinger" }, "could not be loaded" },
        { "preset that is a folder", { "process", "@drums.wav", "@out.wav", "--preset", "@folder.brewlinger" }, "folder.brewlinger is a folder" },
        { "preset that is a pipe", { "process", "@drums.wav", "@out.wav", "--preset", "@pipe.brewlinger" }, "is not a regular file" },
        { "input that is a pipe", { "process", "@pipe.wav", "@out.wav" }, "pipe.wav is not a regular file" },
        { "option of the other mode", { "process", "@drums.wav", "@out.wav", "--reseq", "2" }, "does not apply to process" },
        { "option without its value", { "process", "@drums.wav", "@out.wav", "--tempo" }, "needs a value" },
    };

    ScratchFolder scratch;
    writeFixtureFiles (scratch);
    const auto inputBefore = scratch.file ("drums.wav").loadFileAsString();
    // Counted after the fixtures are written and before the first run. The count is not taken
    // again, so a file left by one case also fails the cases after it.
    const int filesBefore = scratch.folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto result = runRender (resolve (c.arguments, scratch));
        EXPECT_NE (result.exitCode, 0);
        EXPECT_TRUE (result.output.contains (c.expectedMessage)) << result.output;
        // trim removes the final line break, so a line break still found means a second line of
        // output.
        EXPECT_EQ (result.output.trim().indexOfChar ('\n'), -1) << "one line: " << result.output;

        // No output, no temporary file beside it, and the input untouched.
        EXPECT_EQ (scratch.folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), filesBefore);
        EXPECT_EQ (scratch.file ("drums.wav").loadFileAsString(), inputBefore);
        // This path lies outside the scratch folder, so the count above would not show it.
        EXPECT_FALSE (juce::File ("/proc/brewlinger-cli-test.wav").exists());
    }
}

TEST (CliCommands, HelpVersionAndRecipesAnswerWithoutFiles)
{
    const auto version = runRender ({ "--version" });
    EXPECT_EQ (version.exitCode, 0);
    // The expected version is written out here and has to change together with the program's.
    EXPECT_EQ (version.output.trim(), "0.7.4");

    const auto help = runRender ({ "--help" });
    EXPECT_EQ (help.exitCode, 0);
    for (const auto* fragment : { "process IN OUT", "recycle IN OUT", "--no-playhead", "--reseq STYLE", "Examples:" })
        EXPECT_TRUE (help.output.contains (fragment)) << fragment;

    const auto recipes = runRender ({ "recipes" });
    EXPECT_EQ (recipes.exitCode, 0);
    auto lines = juce::StringArray::fromLines (recipes.output.trim());
    // Recipes are listed one to a line in index order, so a recipe's index is also its line. The
    // size is asserted before lines are picked by index.
    ASSERT_EQ (lines.size(), numFactoryRecipes);
    EXPECT_TRUE (lines[0].contains ("First Brew") && lines[0].contains ("brew"));
    EXPECT_TRUE (lines[firstReseqRecipe].contains ("ReSeq"));

    // A missing or unknown command exits with 2, apart from the 1 that other tests here expect for
    // a refused input file.
    EXPECT_EQ (runRender ({}).exitCode, 2);
    EXPECT_EQ (runRender ({ "bounce" }).exitCode, 2);
}
