#include "FolderRender.h"

#include "Interruption.h"
#include "Plugin/PluginProcessor.h"
#include "RenderReport.h"
#include "SoundSettings.h"

#include <atomic>
#include <set>
#include <sys/stat.h>
#if defined(__GLIBC__)
 #include <malloc.h>
#endif
#include <cstdio>
#include <exception>
#include <limits>
#include <map>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

namespace brewlinger::cli
{
namespace
{
constexpr const char* audioFileExtensions = "wav;aif;aiff;flac";

// One input and where it goes, or why it will not be rendered.
struct FolderJob
{
    juce::File input, output;
    juce::String refusal;
};

// The audio files of a folder in name order, so a run lists them as a directory listing does;
// hidden files (a copy's resource forks, an editor's backups) are left out.
juce::Array<juce::File> audioFilesIn (const juce::File& folder)
{
    juce::Array<juce::File> found;
    for (const auto& file : folder.findChildFiles (juce::File::findFiles | juce::File::ignoreHiddenFiles, false, "*"))
        if (file.hasFileExtension (audioFileExtensions))
            found.add (file);
    found.sort();
    return found;
}

// A file by what it is on its disk, whatever path names it (links, "..", another spelling).
using FileIdentity = std::pair<dev_t, ino_t>;

std::optional<FileIdentity> identityOf (const juce::File& file)
{
    struct stat status;
    if (stat (file.getFullPathName().toRawUTF8(), &status) != 0)
        return std::nullopt;
    return FileIdentity { status.st_dev, status.st_ino };
}

// Every input of the run in the order given; a folder stands for the audio files in it.
struct PlannedInput
{
    juce::File file;
    juce::String refusal; // a folder with nothing to render
};

std::vector<PlannedInput> inputsOf (const RenderOptions& options)
{
    std::vector<PlannedInput> inputs;
    for (const auto& input : options.inputs)
    {
        if (! input.isDirectory())
        {
            inputs.push_back ({ input, {} }); // a missing or unreadable file is reported when its turn comes
            continue;
        }
        const auto files = audioFilesIn (input);
        if (files.isEmpty())
            inputs.push_back ({ input, "folder " + input.getFullPathName() + " holds no WAV, AIFF or FLAC file" });
        for (const auto& file : files)
            inputs.push_back ({ file, {} });
    }
    return inputs;
}

// Each input becomes a job, its output named after it. Every clash is decided here, before any
// file is written: the first input to claim an output name keeps it (a later one would overwrite
// that output), and no output may land on a file the run reads, its own input included (single
// runs refuse that with their own message).
std::vector<FolderJob> planJobs (const RenderOptions& options)
{
    const auto inputs = inputsOf (options);
    std::set<FileIdentity> read;
    for (const auto& input : inputs)
        if (const auto identity = identityOf (input.file))
            read.insert (*identity);

    std::vector<FolderJob> jobs;
    std::map<juce::String, juce::File> claimed;
    for (const auto& [input, refusal] : inputs)
    {
        if (refusal.isNotEmpty())
        {
            jobs.push_back ({ input, {}, refusal });
            continue;
        }
        FolderJob job { input, options.outputFolder->getChildFile (input.getFileNameWithoutExtension() + ".wav"), {} };
        const auto outputIdentity = identityOf (job.output);
        const bool outputIsRead = outputIdentity && read.count (*outputIdentity) > 0;
        if (outputIsRead && outputIdentity != identityOf (input))
        {
            job.refusal = "input " + input.getFullPathName() + " would be written to " + job.output.getFullPathName()
                          + ", which is an input of this run";
        }
        else if (const auto [owner, isNew] = claimed.emplace (job.output.getFullPathName(), input); ! isNew)
        {
            job.refusal = owner->second == input
                              ? "input " + input.getFullPathName() + " is given more than once"
                              : "input " + input.getFullPathName() + " would be written to " + job.output.getFullPathName()
                                    + ", which is the output of " + owner->second.getFullPathName();
        }
        jobs.push_back (job);
    }
    return jobs;
}

juce::Result prepareOutputFolder (const juce::File& folder)
{
    if (folder.existsAsFile())
        return juce::Result::fail ("output folder " + folder.getFullPathName() + " is a file");
    if (! folder.isDirectory() && folder.createDirectory().failed())
        return juce::Result::fail ("cannot create the output folder " + folder.getFullPathName());
    // Said once rather than for every file.
    if (! folder.hasWriteAccess())
        return juce::Result::fail ("cannot write to the output folder " + folder.getFullPathName());
    return juce::Result::ok();
}

// The sound is the same for every file: a recipe, preset or value that cannot be had is said
// once, before any file is touched.
juce::Result checkSound (const RenderOptions& options)
{
    BrewlingerAudioProcessor processor;
    return applySound (processor, options);
}

// Every failure names its input, so a line of the report can be traced to its file.
juce::String namingInput (const juce::String& message, const juce::File& input)
{
    const auto path = input.getFullPathName();
    return message.contains (path) ? message : path + ": " + message;
}

class FolderRun
{
public:
    FolderRun (const RenderOptions& o, RenderMode m) : options (o), mode (m), jobs (planJobs (o)) {}

    int getNumFiles() const noexcept { return (int) jobs.size(); }
    int getNumFailed() const noexcept { return failed.load(); }

    // The calling thread is one of the workers. Should the system refuse a thread, the files are
    // shared among those that started.
    void run (int numWorkers)
    {
        std::vector<std::thread> helpers;
        for (int worker = 1; worker < juce::jmin (numWorkers, getNumFiles()); ++worker)
        {
            try
            {
                helpers.emplace_back ([this] { work(); });
            }
            catch (const std::system_error&)
            {
                break;
            }
        }
        work();
        for (auto& helper : helpers)
            helper.join();
    }

private:
    void work()
    {
        for (auto index = next.fetch_add (1); index < jobs.size() && interruptingSignal() == 0; index = next.fetch_add (1))
            if (auto result = renderOne (jobs[index]); result.failed() && interruptingSignal() == 0)
            {
                ++failed;
                printMessage (namingInput (result.getErrorMessage(), jobs[index].input));
            }
    }

    juce::Result renderOne (const FolderJob& job) const
    {
        if (job.refusal.isNotEmpty())
            return juce::Result::fail (job.refusal);

        auto single = options;
        single.inputs.clear();
        single.input = job.input;
        single.output = job.output;
        try
        {
            return mode (single);
        }
        catch (const std::exception& error)
        {
            return juce::Result::fail (juce::String ("failed: ") + error.what());
        }
    }

    const RenderOptions& options;
    const RenderMode mode;
    const std::vector<FolderJob> jobs;
    std::atomic<std::size_t> next { 0 };
    std::atomic<int> failed { 0 };
};

// Each file's processor takes some megabytes of buffers and gives them back when the file is
// done. Left to itself the C library returns them to the system, and the next file's processor
// faults every page in again, which costs several times what the file's own audio does. Kept,
// they serve file after file.
void keepFreedMemoryForTheNextFile()
{
#if defined(__GLIBC__)
    constexpr int largestHeapBlock = 32 * 1024 * 1024; // the C library's ceiling; larger blocks are mapped alone
    constexpr int neverTrim = std::numeric_limits<int>::max();
    mallopt (M_MMAP_THRESHOLD, largestHeapBlock);
    mallopt (M_TRIM_THRESHOLD, neverTrim);
#endif
}

int defaultJobs()
{
    return (int) juce::jmax (1u, std::thread::hardware_concurrency());
}
} // namespace

juce::Result renderIntoFolder (const RenderOptions& options, RenderMode mode)
{
    const auto& folder = *options.outputFolder;
    if (auto result = checkSound (options); result.failed())
        return result;
    if (auto result = prepareOutputFolder (folder); result.failed())
        return result;

    keepFreedMemoryForTheNextFile();
    const auto startMs = juce::Time::getMillisecondCounterHiRes();
    FolderRun run (options, mode);
    run.run (options.jobs.value_or (defaultJobs()));

    const int total = run.getNumFiles(), failed = run.getNumFailed();
    std::printf ("rendered %d of %d files into %s in %.3f s\n", total - failed, total, folder.getFullPathName().toRawUTF8(),
                 (juce::Time::getMillisecondCounterHiRes() - startMs) / 1000.0);
    if (failed > 0)
        return juce::Result::fail (juce::String (failed) + " of " + juce::String (total) + " files failed");
    return juce::Result::ok();
}

} // namespace brewlinger::cli
