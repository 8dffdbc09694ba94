// A disk that fills up while the renderer writes its output: the run fails with the reason, and
// the file that was there before is kept as it was, with no temporary file left beside it.

#include "cli/CliTestSupport.h"

#include <unistd.h>

using namespace brewlinger::testing;

namespace
{
constexpr double rate = 48000.0;
constexpr juce::int64 pageBytes = 4096; // what a tmpfs counts in

// A small filesystem of the test's own; mounting one needs root.
struct SmallDisk
{
    SmallDisk (const juce::File& where, juce::int64 bytes) : folder (where)
    {
        folder.createDirectory();
        mounted = geteuid() == 0
                  && runProgram ("/bin/mount", { "-t", "tmpfs", "-o", "size=" + juce::String (bytes / 1024) + "k",
                                                 "brewlinger-test", folder.getFullPathName() }).exitCode == 0;
    }
    ~SmallDisk()
    {
        if (mounted)
            runProgram ("/bin/umount", { folder.getFullPathName() });
    }

    juce::File folder;
    bool mounted = false;
};

juce::int64 pagesFor (juce::int64 bytes)
{
    return (bytes + pageBytes - 1) / pageBytes;
}
} // namespace

TEST (CliFullDisk, AnOutputCutShortByAFullDiskFailsAndKeepsTheFileBefore)
{
    ScratchFolder scratch;
    const auto input = scratch.file ("drums.wav");
    ASSERT_TRUE (writeWav (input, toBuffer (makeDrumBars (rate, 120.0, 1)), rate));
    const auto probe = runRender ({ "process", input.getFullPathName(), scratch.path ("probe.wav"), "--quiet" });
    ASSERT_EQ (probe.exitCode, 0) << probe.output;
    const auto outputBytes = scratch.file ("probe.wav").getSize();

    struct Case
    {
        const char* name;
        bool intoFolder;
    };
    for (const auto& c : { Case { "single file", false }, Case { "into a folder (-o)", true } })
    {
        SCOPED_TRACE (c.name);
        // Room for one whole output and all but two pages of a second: the second run's file
        // runs out of space in its last blocks.
        SmallDisk disk (scratch.file (juce::String ("disk-") + (c.intoFolder ? "folder" : "single")), (2 * pagesFor (outputBytes) - 2) * pageBytes);
        if (! disk.mounted)
            GTEST_SKIP() << "mounting a small tmpfs needs root";

        const auto target = disk.folder.getChildFile ("drums.wav");
        const auto render = [&] (const juce::String& recipe) {
            juce::StringArray arguments { "process", input.getFullPathName() };
            arguments.addArray (c.intoFolder ? juce::StringArray { "-o", disk.folder.getFullPathName() }
                                             : juce::StringArray { target.getFullPathName() });
            arguments.addArray ({ "--recipe", recipe });
            return runRender (arguments);
        };

        const auto first = render ("0");
        ASSERT_EQ (first.exitCode, 0) << first.output;
        juce::MemoryBlock before;
        ASSERT_TRUE (target.loadFileAsData (before));

        const auto second = render ("22");
        EXPECT_EQ (second.exitCode, 1) << second.output;
        EXPECT_TRUE (second.output.contains ("the disk is full") || second.output.contains ("No space left on device")) << second.output;
        EXPECT_FALSE (second.output.contains ("wrote")) << second.output;

        juce::MemoryBlock after;
        ASSERT_TRUE (target.loadFileAsData (after));
        EXPECT_TRUE (after == before) << "the complete file was replaced";
        EXPECT_EQ (disk.folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1) << "a temporary file was left";
    }
}
