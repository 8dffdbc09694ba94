// The built brewlinger-render, run as a user runs it.
//
// BM_CliFixedCost is what every file pays before its audio: `process` of a 0.1 s file, nearly
// all of it starting the program and preparing the processor. BM_CliStartOnly is the part
// before any work (`--version`: loading the program and its libraries). Both report the child's
// CPU time (cpu_ms) beside the wall time, since the machine may be shared.
// BM_CliFolderCostPerFile is the same 0.1 s file's share of one folder run of 20 copies on one
// worker: what each file pays once the program has started.
//
// BM_CliFolderOf200Loops renders 200 one-bar loops once as 200 single runs, one after the
// other, and once as one folder run with two workers, checks that the outputs are the same
// bytes, and reports both wall times (single_runs_s, folder_s) and both CPU times
// (single_runs_cpu_s, folder_cpu_s), which do not depend on what else the machine is doing.
//
// BREWLINGER_RENDER in the environment names another build of the renderer to measure (an
// older one, for a before and after).

#include "BenchSupport.h"

#include "cli/CliTestSupport.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <vector>

extern char** environ;

namespace
{
using namespace brewlinger;

constexpr int numFolderLoops = 200;
constexpr int folderJobs = 2;

struct ChildRun
{
    bool succeeded = false;
    double cpuSeconds = 0.0;
};

double secondsOf (const timeval& time)
{
    return (double) time.tv_sec + (double) time.tv_usec * 1.0e-6;
}

std::string rendererPath()
{
    const auto* chosen = std::getenv ("BREWLINGER_RENDER");
    return chosen != nullptr && *chosen != '\0' ? chosen : BREWLINGER_RENDER_PATH;
}

// Runs the renderer with its output thrown away, and measures the CPU time of that one child.
ChildRun runRenderer (const juce::StringArray& arguments)
{
    brewlinger::testing::ExecArguments argv (rendererPath(), arguments);

    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init (&quiet);
    posix_spawn_file_actions_addopen (&quiet, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen (&quiet, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    const bool started = posix_spawn (&child, argv.get()[0], &quiet, nullptr, argv.get(), environ) == 0;
    posix_spawn_file_actions_destroy (&quiet);

    ChildRun run;
    int status = 0;
    rusage usage {};
    if (started && wait4 (child, &status, 0, &usage) == child)
    {
        run.succeeded = WIFEXITED (status) && WEXITSTATUS (status) == 0;
        run.cpuSeconds = secondsOf (usage.ru_utime) + secondsOf (usage.ru_stime);
    }
    return run;
}

struct Totals
{
    double wallSeconds = 0.0, cpuSeconds = 0.0;
    bool succeeded = true;
};

// Runs the command lines one after the other, as a shell script would.
Totals runOneAfterTheOther (const std::vector<juce::StringArray>& commandLines)
{
    Totals totals;
    const auto start = std::chrono::steady_clock::now();
    for (const auto& arguments : commandLines)
    {
        const auto run = runRenderer (arguments);
        totals.cpuSeconds += run.cpuSeconds;
        totals.succeeded = totals.succeeded && run.succeeded;
    }
    totals.wallSeconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
    return totals;
}

// cpu_ms and wall_ms are per file of a run.
void timeRuns (benchmark::State& state, const juce::StringArray& arguments, int filesPerRun = 1)
{
    Totals sum;
    for (auto _ : state)
    {
        const auto run = runOneAfterTheOther ({ arguments });
        if (! run.succeeded)
            state.SkipWithError ("brewlinger-render failed");
        sum.cpuSeconds += run.cpuSeconds;
        sum.wallSeconds += run.wallSeconds;
    }
    const double files = (double) state.iterations() * filesPerRun;
    state.counters["cpu_ms"] = sum.cpuSeconds * 1.0e3 / files;
    state.counters["wall_ms"] = sum.wallSeconds * 1.0e3 / files;
}

// The first tenth of a second of a drum bar, as a 16-bit WAV.
bool writeTenthOfASecond (const juce::File& file)
{
    auto bar = brewlinger::testing::toBuffer (brewlinger::testing::makeDrumBars (bench::sampleRate, bench::tempo, 1));
    const juce::AudioBuffer<float> tenth (bar.getArrayOfWritePointers(), 2, (int) (bench::sampleRate / 10));
    return brewlinger::testing::writeWav (file, tenth, bench::sampleRate, 16);
}

void BM_CliFixedCost (benchmark::State& state)
{
    brewlinger::testing::ScratchFolder scratch;
    if (! writeTenthOfASecond (scratch.file ("tenth.wav")))
        state.SkipWithError ("cannot write the input");

    timeRuns (state, { "process", scratch.path ("tenth.wav"), scratch.path ("out.wav"), "--quiet" });
}
BENCHMARK (BM_CliFixedCost)->Unit (benchmark::kMillisecond)->UseRealTime();

void BM_CliFolderCostPerFile (benchmark::State& state)
{
    constexpr int numFiles = 20;
    brewlinger::testing::ScratchFolder scratch;
    const auto tenths = scratch.file ("tenths");
    tenths.createDirectory();
    for (int file = 0; file < numFiles; ++file)
        if (! writeTenthOfASecond (tenths.getChildFile ("tenth" + juce::String (file) + ".wav")))
            state.SkipWithError ("cannot write the input");

    timeRuns (state, { "process", tenths.getFullPathName(), "-o", scratch.path ("out"), "-j", "1", "--quiet" }, numFiles);
}
BENCHMARK (BM_CliFolderCostPerFile)->Unit (benchmark::kMillisecond)->UseRealTime();

void BM_CliStartOnly (benchmark::State& state)
{
    timeRuns (state, { "--version" });
}
BENCHMARK (BM_CliStartOnly)->Unit (benchmark::kMillisecond)->UseRealTime();

// One bar each, at tempos from 100 to 159 BPM: 1.5 to 2.4 s of 16-bit stereo at 48 kHz.
juce::StringArray writeLoops (const juce::File& folder)
{
    folder.createDirectory();
    juce::StringArray names;
    for (int loop = 0; loop < numFolderLoops; ++loop)
    {
        const auto name = "loop" + juce::String (loop).paddedLeft ('0', 3);
        const auto audio = brewlinger::testing::toBuffer (brewlinger::testing::makeDrumBars (bench::sampleRate, 100.0 + loop % 60, 1));
        if (brewlinger::testing::writeWav (folder.getChildFile (name + ".wav"), audio, bench::sampleRate, 16))
            names.add (name);
    }
    return names;
}

void BM_CliFolderOf200Loops (benchmark::State& state)
{
    brewlinger::testing::ScratchFolder scratch;
    const auto loops = scratch.file ("loops"), singles = scratch.file ("singles"), folder = scratch.file ("folder");
    const auto names = writeLoops (loops);
    singles.createDirectory();
    const juce::StringArray sound { "--recipe", "Dub Chamber", "--tempo", "124", "--quiet" };

    std::vector<juce::StringArray> singleRuns;
    for (const auto& name : names)
    {
        singleRuns.push_back ({ "process", loops.getChildFile (name + ".wav").getFullPathName(), singles.getChildFile (name + ".wav").getFullPathName() });
        singleRuns.back().addArray (sound);
    }
    juce::StringArray folderRun { "process", loops.getFullPathName(), "-o", folder.getFullPathName(), "-j", juce::String (folderJobs) };
    folderRun.addArray (sound);

    Totals single, together;
    int identical = 0;
    for (auto _ : state)
    {
        single = runOneAfterTheOther (singleRuns);
        together = runOneAfterTheOther ({ folderRun });

        identical = 0;
        for (const auto& name : names)
        {
            const auto file = singles.getChildFile (name + ".wav");
            identical += file.getSize() > 0 && file.hasIdenticalContentTo (folder.getChildFile (name + ".wav")) ? 1 : 0;
        }
    }

    if (names.size() != numFolderLoops || ! single.succeeded || ! together.succeeded)
        state.SkipWithError ("a render failed");
    else if (identical != numFolderLoops)
        state.SkipWithError ("the folder run's outputs differ from the single runs'");
    state.counters["single_runs_s"] = single.wallSeconds;
    state.counters["folder_s"] = together.wallSeconds;
    state.counters["speedup"] = single.wallSeconds / together.wallSeconds;
    // CPU time does not depend on what else the machine runs meanwhile.
    state.counters["single_runs_cpu_s"] = single.cpuSeconds;
    state.counters["folder_cpu_s"] = together.cpuSeconds;
    state.counters["identical_files"] = identical;
}
// Half a minute a pass: once is enough, whatever repetitions the rest of the suite asks for.
BENCHMARK (BM_CliFolderOf200Loops)->Unit (benchmark::kSecond)->UseRealTime()->Iterations (1)->Repetitions (1);

} // namespace
