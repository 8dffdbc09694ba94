#include "cli/CliTestSupport.h"
#include "cli/DamagedAudio.h"

#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <thread>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

using namespace brewlinger;
using namespace brewlinger::testing;

namespace
{
constexpr double rate = 48000.0;
// How long a loaded machine may take to reach a point of a render the test waits for.
constexpr double patienceSeconds = 60.0;

bool waitFor (const std::function<bool()>& condition, double seconds = patienceSeconds)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double> (seconds);
    while (! condition())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for (std::chrono::milliseconds (20));
    }
    return true;
}

// The files of a folder, hidden ones included.
juce::StringArray namesIn (const juce::File& folder)
{
    juce::StringArray names;
    for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, "*"))
        names.add (file.getFileName());
    names.sort (false);
    return names;
}

// The same, on one line, as the tests compare them.
juce::String listingOf (const juce::File& folder)
{
    return namesIn (folder).joinIntoString (" ");
}

bool holdsFileLike (const juce::File& folder, const juce::String& pattern)
{
    return ! folder.findChildFiles (juce::File::findFiles, false, pattern).isEmpty();
}

// The renderer as a process of its own, with its temporary folder where the test can watch it.
class RunningRender
{
public:
    RunningRender (const juce::StringArray& arguments, const juce::File& temporaryFolder, const juce::File& log)
    {
        ExecArguments argv (BREWLINGER_RENDER_PATH, arguments);

        // The temporary folder, and the cache that holds the preview bars, are the test's.
        const auto folder = temporaryFolder.getFullPathName().toStdString();
        std::vector<std::string> environment { "TMPDIR=" + folder, "XDG_CACHE_HOME=" + folder };
        for (char** variable = environ; *variable != nullptr; ++variable)
            if (std::strncmp (*variable, "TMPDIR=", 7) != 0 && std::strncmp (*variable, "XDG_CACHE_HOME=", 15) != 0)
                environment.emplace_back (*variable);
        std::vector<char*> envp;
        for (auto& s : environment)
            envp.push_back (s.data());
        envp.push_back (nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init (&actions);
        posix_spawn_file_actions_addopen (&actions, STDOUT_FILENO, log.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2 (&actions, STDOUT_FILENO, STDERR_FILENO);
        // Whoever started the tests may ignore or block these signals (a shell's background job
        // ignores SIGINT, nohup SIGHUP), and the renderer keeps what it inherits: the renderer
        // starts here with their default handling, as from a terminal.
        posix_spawnattr_t attributes;
        posix_spawnattr_init (&attributes);
        sigset_t defaults, none;
        sigemptyset (&defaults);
        sigemptyset (&none);
        for (const int signal : { SIGINT, SIGTERM, SIGHUP })
            sigaddset (&defaults, signal);
        posix_spawnattr_setsigdefault (&attributes, &defaults);
        posix_spawnattr_setsigmask (&attributes, &none);
        posix_spawnattr_setflags (&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
        if (posix_spawn (&pid, argv.get()[0], &actions, &attributes, argv.get(), envp.data()) != 0)
            pid = -1;
        posix_spawnattr_destroy (&attributes);
        posix_spawn_file_actions_destroy (&actions);
    }

    ~RunningRender()
    {
        if (pid > 0 && ! finished)
        {
            ::kill (pid, SIGKILL);
            waitpid (pid, nullptr, 0);
        }
    }

    bool started() const noexcept { return pid > 0; }
    void send (int signal) const { ::kill (pid, signal); }

    int waitForStatus()
    {
        int status = 0;
        waitpid (pid, &status, 0);
        finished = true;
        return status;
    }

private:
    pid_t pid = -1;
    bool finished = false;
};

} // namespace

// A decode error inside a file is damage, not an end: the file is refused, unless the user asks
// for the audio before the damage.
TEST (CliDamagedInput, AFlacDamagedInsideIsRefusedUnlessItsAudioBeforeTheDamageIsAskedFor)
{
    ScratchFolder scratch;
    const auto drums = toBuffer (makeDrumBars (rate, 120.0, 2));
    const auto damaged = flacWithADamagedFrame (drums, rate);
    ASSERT_TRUE (scratch.file ("drums.flac").replaceWithData (damaged.getData(), damaged.getSize()));

    const auto refused = runRender ({ "process", scratch.path ("drums.flac"), scratch.path ("out.wav"), "--quiet" });
    EXPECT_EQ (refused.exitCode, 1);
    EXPECT_TRUE (refused.output.contains ("drums.flac is damaged: its audio cannot be decoded after frame ")) << refused.output;
    EXPECT_FALSE (scratch.file ("out.wav").exists());

    const auto kept = runRender ({ "process", scratch.path ("drums.flac"), scratch.path ("out.wav"), "--quiet", "--keep-damaged" });
    EXPECT_EQ (kept.exitCode, 0) << kept.output;
    EXPECT_TRUE (kept.output.contains ("drums.flac: damaged: only the first ")) << kept.output;
    const auto written = readAudioFile (scratch.file ("out.wav")).audio.getNumSamples();
    EXPECT_GT (written, 0);
    EXPECT_LT (written, drums.getNumSamples());
}

// Ogg Vorbis is refused by its first bytes, whatever the file's name, before any decoder sees it;
// a damaged one in a folder run is one refused file among others that render.
TEST (CliDamagedInput, OggVorbisIsRefusedAndADamagedOneCannotStopAFolderRun)
{
    ScratchFolder scratch;
    const auto drums = toBuffer (makeDrumBars (rate, 120.0, 1));
    const auto ogg = oggWithADamagedSetupHeader (drums, rate);
    const auto in = scratch.file ("in");
    ASSERT_TRUE (in.createDirectory().wasOk());
    ASSERT_TRUE (in.getChildFile ("ogg-named.wav").replaceWithData (ogg.getData(), ogg.getSize()));
    ASSERT_TRUE (scratch.file ("damaged.ogg").replaceWithData (ogg.getData(), ogg.getSize()));
    ASSERT_TRUE (writeWav (in.getChildFile ("drums.wav"), drums, rate));

    const auto single = runRender ({ "process", scratch.path ("damaged.ogg"), scratch.path ("out.wav") });
    EXPECT_EQ (single.exitCode, 1);
    EXPECT_TRUE (single.output.contains ("damaged.ogg is Ogg Vorbis, which Brewlinger does not read: convert it to WAV, AIFF or FLAC"))
        << single.output;

    const auto folder = runRender ({ "process", scratch.path ("damaged.ogg"), in.getFullPathName(), "-o", scratch.path ("out"), "--quiet" });
    EXPECT_EQ (folder.exitCode, 1);
    EXPECT_TRUE (folder.output.contains ("damaged.ogg is Ogg Vorbis")) << folder.output;
    EXPECT_TRUE (folder.output.contains ("ogg-named.wav is Ogg Vorbis")) << folder.output;
    EXPECT_TRUE (folder.output.contains ("rendered 1 of 3 files")) << folder.output;
    EXPECT_EQ (listingOf (scratch.file ("out")), "drums.wav");
}

// Interrupted from the keyboard, by a closed terminal or by a polite kill, a render removes its
// unfinished output and the rebuilt bar's preview, and ends with the signal. Killed outright it
// cannot; what it left is hidden from folder runs and removed by the next run writing there.
TEST (CliInterruptedRender, SignalsLeaveNoFileBehindAndEndTheRunWithTheSignal)
{
    ScratchFolder scratch;
    ASSERT_TRUE (writeWav (scratch.file ("drums.wav"), toBuffer (makeDrumBars (rate, 180.0, 2)), rate));
    const auto temporary = scratch.file ("tmp");
    const auto work = scratch.file ("work");
    ASSERT_TRUE (temporary.createDirectory().wasOk());
    ASSERT_TRUE (work.createDirectory().wasOk());
    ASSERT_TRUE (scratch.file ("drums.wav").copyFileTo (work.getChildFile ("drums.wav")));
    // A ReSeq recipe previews its rebuilt bar from the first bar on; the tail keeps the render
    // going long after.
    const juce::StringArray longRender { "process", work.getChildFile ("drums.wav").getFullPathName(), work.getChildFile ("out.wav").getFullPathName(),
                                         "--recipe", "ReSeq: Ghost Relay", "--tempo", "180", "--tail", "600", "--quiet" };
    const auto previews = temporary.getChildFile ("brewlinger/previews");
    const auto underWay = [&] { return holdsFileLike (work, ".out.wav.brewlinger-*.part") && holdsFileLike (previews, "Brewlinger-ReCycle*"); };

    for (const int signal : { SIGINT, SIGTERM, SIGHUP })
    {
        SCOPED_TRACE (strsignal (signal));
        RunningRender render (longRender, temporary, scratch.file ("log"));
        ASSERT_TRUE (render.started());
        ASSERT_TRUE (waitFor (underWay)) << scratch.file ("log").loadFileAsString();
        render.send (signal);
        const int status = render.waitForStatus();
        EXPECT_TRUE (WIFSIGNALED (status) && WTERMSIG (status) == signal) << "status " << status;
        EXPECT_EQ (listingOf (work), "drums.wav");
        EXPECT_EQ (listingOf (temporary), "");
        EXPECT_EQ (listingOf (previews), "");
        EXPECT_TRUE (scratch.file ("log").loadFileAsString().contains ("interrupted"));
    }

    {
        RunningRender render (longRender, temporary, scratch.file ("log"));
        ASSERT_TRUE (waitFor (underWay));
        render.send (SIGKILL);
        render.waitForStatus();
    }
    const auto leftovers = namesIn (work);
    ASSERT_EQ (leftovers.size(), 2) << leftovers.joinIntoString (" ");
    EXPECT_TRUE (leftovers[0].startsWith (".out.wav.brewlinger-") && leftovers[0].endsWith (".part")) << leftovers[0];

    const auto folderRun = runRender ({ "process", work.getFullPathName(), "-o", scratch.path ("rendered"), "--quiet" });
    EXPECT_EQ (folderRun.exitCode, 0) << folderRun.output;
    EXPECT_TRUE (folderRun.output.contains ("rendered 1 of 1 files")) << folderRun.output;

    const auto again = runRender ({ "process", work.getChildFile ("drums.wav").getFullPathName(), work.getChildFile ("out.wav").getFullPathName(), "--quiet" });
    EXPECT_EQ (again.exitCode, 0) << again.output;
    EXPECT_EQ (listingOf (work), "drums.wav out.wav");
}

// Messages that once misled: a preset with a byte-order mark loads, a huge file of zero bytes is
// too large rather than empty.
TEST (CliPresetText, AByteOrderMarkIsTakenAndAHugePresetIsTooLarge)
{
    ScratchFolder scratch;
    ASSERT_TRUE (writeWav (scratch.file ("drums.wav"), toBuffer (makeDrumBars (rate, 120.0, 1)), rate));
    const std::string withMark = "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<BREWLINGER_STATE><PARAM id=\"mix\" value=\"0.25\"/></BREWLINGER_STATE>\n";
    ASSERT_TRUE (scratch.file ("mark.brewlinger").replaceWithData (withMark.data(), withMark.size()));
    const auto loaded = runRender ({ "process", scratch.path ("drums.wav"), scratch.path ("out.wav"), "--preset", scratch.path ("mark.brewlinger"), "--quiet" });
    EXPECT_EQ (loaded.exitCode, 0) << loaded.output;

    const auto huge = scratch.file ("zeros.brewlinger");
    ASSERT_TRUE (huge.create().wasOk());
    std::filesystem::resize_file (huge.getFullPathName().toStdString(), 2ull << 30); // sparse: no disk used
    const auto refused = runRender ({ "process", scratch.path ("drums.wav"), scratch.path ("out2.wav"), "--preset", huge.getFullPathName() });
    EXPECT_EQ (refused.exitCode, 1);
    EXPECT_TRUE (refused.output.contains ("is larger than 256 KB")) << refused.output;
}
