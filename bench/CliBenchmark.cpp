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
// bytes, and reports both wall times (single_runs_s, folder_s).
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
#include <functional>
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
    std::vector<std::string> words { rendererPath() };
    for (const auto& argument : arguments)
        words.push_back (argument.toStdString());
    std::vector<char*> argv;
    for (auto& word : words)
        argv.push_back (word.data());
    argv.push_back (nullptr);

    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init (&quiet);
    posix_spawn_file_actions_addopen (&quiet, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen (&quiet, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    const bool started = posix_spawn (&child, argv[0], &quiet, nullptr, argv.data(), environ) == 0;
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

// cpu_ms and wall_ms are per file of a run.
void timeRuns (benchmark::State& state, const juce::StringArray& arguments, int filesPerRun = 1)
{
    double cpuSeconds = 0.0, wallSeconds = 0.0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        const auto run = runRenderer (arguments);
        wallSeconds += std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
        if (! run.succeeded)
            state.SkipWithError ("brewlinger-render failed");
        cpuSeconds += run.cpuSeconds;
    }
    const double files = (double) state.iterations() * filesPerRun;
    state.counters["cpu_ms"] = cpuSeconds * 1.0e3 / files;
    state.counters["wall_ms"] = wallSeconds * 1.0e3 / files;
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

double wallSecondsOf (const std::function<bool()>& work, bool& succeeded)
{
    const auto start = std::chrono::steady_clock::now();
    succeeded = work() && succeeded;
    return std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
}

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

    double singleSeconds = 0.0, folderSeconds = 0.0;
    int identical = 0;
    bool succeeded = names.size() == numFolderLoops;
    for (auto _ : state)
    {
        singleSeconds = wallSecondsOf ([&] {
            bool all = true;
            for (const auto& name : names)
            {
                juce::StringArray arguments { "process", loops.getChildFile (name + ".wav").getFullPathName(),
                                              singles.getChildFile (name + ".wav").getFullPathName() };
                arguments.addArray (sound);
                all = runRenderer (arguments).succeeded && all;
            }
            return all;
        }, succeeded);

        juce::StringArray arguments { "process", loops.getFullPathName(), "-o", folder.getFullPathName(), "-j", juce::String (folderJobs) };
        arguments.addArray (sound);
        folderSeconds = wallSecondsOf ([&] { return runRenderer (arguments).succeeded; }, succeeded);

        identical = 0;
        for (const auto& name : names)
        {
            const auto single = singles.getChildFile (name + ".wav");
            identical += single.getSize() > 0 && single.hasIdenticalContentTo (folder.getChildFile (name + ".wav")) ? 1 : 0;
        }
    }

    if (! succeeded)
        state.SkipWithError ("a render failed");
    else if (identical != numFolderLoops)
        state.SkipWithError ("the folder run's outputs differ from the single runs'");
    state.counters["single_runs_s"] = singleSeconds;
    state.counters["folder_s"] = folderSeconds;
    state.counters["speedup"] = singleSeconds / folderSeconds;
    state.counters["identical_files"] = identical;
}
// Half a minute a pass: once is enough, whatever repetitions the rest of the suite asks for.
BENCHMARK (BM_CliFolderOf200Loops)->Unit (benchmark::kSecond)->UseRealTime()->Iterations (1)->Repetitions (1);

} // namespace
