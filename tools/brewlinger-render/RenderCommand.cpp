/*
 * Turns the words of one command line into an action and a process exit status. parseCommandLine
 * judges the words first, and an error text ends the run with exitUsage before any render starts.
 * Otherwise the command picks either a text on stdout or a render. Both kinds of render share one
 * path, which watches for interruption and maps the juce::Result to 0 or 1.
 */
#include "RenderCommand.h"

#include "Brewing/FactoryRecipes.h"
#include "FolderRender.h"
#include "Interruption.h"
#include "RenderModes.h"
#include "RenderReport.h"

#include <cstdio>

namespace brewlinger::cli
{
namespace
{
// The help text spells these values out, so a change here needs one there.
constexpr int exitSuccess = 0;
constexpr int exitFailure = 1;
constexpr int exitUsage = 2;

void printRecipes()
{
    const auto& recipes = factoryRecipes();
    for (int index = 0; index < numFactoryRecipes; ++index)
        std::printf ("%2d  %-5s  %s\n", index, isReseqRecipe (index) ? "ReSeq" : "brew", recipes[(size_t) index].name);
}

int exitStatusOf (const juce::Result& result)
{
    if (result.wasOk())
        return exitSuccess;
    printMessage (result.getErrorMessage());
    return exitFailure;
}

// IN OUT renders one file; IN... -o DIR renders each input into the folder.
int runFileCommand (const RenderOptions& options, RenderMode mode)
{
    watchForInterruption();
    const auto result = options.outputFolder ? renderIntoFolder (options, mode) : mode (options);
    // Looked at before the result, so an interruption is reported ahead of whatever the render
    // returned.
    if (const int signal = interruptingSignal())
    {
        printMessage (juce::String (interruptedMessage) + ": no unfinished output is left behind");
        endWithSignal (signal);
    }
    return exitStatusOf (result);
}
} // namespace

juce::StringArray argumentsOf (int argc, char* argv[])
{
    juce::StringArray arguments;
    // Skips argv[0], the program's own name, so that element 0 is the command word
    // parseCommandLine expects.
    for (int i = 1; i < argc; ++i)
        arguments.add (juce::String::fromUTF8 (argv[i]));
    return arguments;
}

int runRenderCommand (const juce::StringArray& arguments)
{
    const auto parsed = parseCommandLine (arguments);
    if (parsed.error.isNotEmpty())
    {
        printMessage (parsed.error);
        return exitUsage;
    }

    switch (parsed.options.command)
    {
        case Command::help: std::fputs (helpText().toRawUTF8(), stdout); return exitSuccess;
        case Command::version: std::printf ("%s\n", BREWLINGER_VERSION_STRING); return exitSuccess;
        case Command::recipes: printRecipes(); return exitSuccess;
        case Command::process: return runFileCommand (parsed.options, runProcess);
        case Command::recycle: return runFileCommand (parsed.options, runRecycle);
    }
    return exitUsage;
}

} // namespace brewlinger::cli
