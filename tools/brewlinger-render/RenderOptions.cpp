/*
 * Parses the command line into RenderOptions and prints the help from the same option table, so an
 * option's name, value and modes are written once. parseCommandLine picks the command, and for
 * process and recycle parseFileCommand walks the remaining words: options go through their table
 * row to an apply function that checks and stores the value, other words are collected as file
 * names. Checks that involve several options wait until every word has been read, which makes the
 * order of options irrelevant to them. An empty string means success throughout, and the first
 * error ends the parsing.
 */
#include "RenderOptions.h"

#include "Brewing/BeatRebuild.h"
#include "Engine/EngineParameters.h"
#include "Parameters/Parameters.h"

#include <array>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace brewlinger::cli
{
namespace
{
constexpr int maxBlockSize = 65536;
// A tail long enough for any echo; the cap only guards against a typo filling the disk.
constexpr double maxTailSeconds = 600.0;
// Far above any core count; the cap only guards against a typo starting thousands of workers.
constexpr int maxJobs = 256;

// Bit flags, so one mask tells which modes take an option: forBoth is 3, and 3 & forRecycle is 2,
// hence accepted, while forProcess & forRecycle is 0, hence refused.
enum Modes : int { forProcess = 1, forRecycle = 2, forBoth = forProcess | forRecycle };

using ApplyOption = juce::String (*) (RenderOptions&, const juce::String& value);

// One row of the option table. The apply function returns an empty string once the value is
// stored, or the complete message for the user, in which case the setting is left as it was. A
// flag's function is handed an empty value and ignores it.
struct OptionSpec
{
    const char* name;
    const char* valueName; // nullptr for a flag
    int modes;
    const char* help;
    ApplyOption apply;
};

// Gives the number only if it is whole and within lo to hi, both included: with 1 to 256, "8"
// passes while "0", "2.5" and "257" give nullopt. Working in double costs no precision here, since
// a double holds every whole number up to 2^53 exactly and the largest bound used is 2^32 - 1. The
// callers can therefore cast the result to their integer type without overflow.
std::optional<double> parseIntegerIn (const juce::String& text, double lo, double hi)
{
    const auto number = parseNumber (text);
    if (! number || *number != std::floor (*number) || *number < lo || *number > hi)
        return std::nullopt;
    return number;
}

// Resolves a relative path against the working directory at parse time and takes an absolute one
// as it is. An empty text would give the working directory itself, which is why the callers refuse
// empty words first.
juce::File fileFromArgument (const juce::String& text)
{
    return juce::File::getCurrentWorkingDirectory().getChildFile (text);
}

juce::String applyTempo (RenderOptions& options, const juce::String& value)
{
    const auto tempo = parseNumber (value);
    if (! tempo || *tempo < minTempo || *tempo > maxTempo)
        return "--tempo takes a number of beats per minute from " + juce::String (minTempo) + " to "
               + juce::String (maxTempo) + ", not '" + value + "'";
    options.tempo = *tempo;
    // Tells a typed --tempo 120 from the default of 120, which checkCombinations needs to refuse
    // the option beside --no-playhead.
    options.tempoGiven = true;
    return {};
}

juce::String applyBlock (RenderOptions& options, const juce::String& value)
{
    const auto size = parseIntegerIn (value, 1, maxBlockSize);
    if (! size)
        return "--block takes a whole number of samples from 1 to " + juce::String (maxBlockSize) + ", not '" + value + "'";
    options.blockSize = (int) *size;
    return {};
}

juce::String applyRecipe (RenderOptions& options, const juce::String& value)
{
    // An empty recipe means "none" in RenderOptions, so a blank value would be dropped without a
    // word if it were let through. Other values are kept untrimmed, because findRecipe compares
    // names exactly.
    if (value.trim().isEmpty())
        return "--recipe needs a recipe index or name";
    options.recipe = value;
    return {};
}

juce::String applyPreset (RenderOptions& options, const juce::String& value)
{
    if (value.isEmpty())
        return "--preset needs a file";
    options.preset = fileFromArgument (value);
    return {};
}

juce::String applySetting (RenderOptions& options, const juce::String& value)
{
    const auto equals = value.indexOfChar ('=');
    // Covers both a missing '=' (-1) and a missing id (0). The split is at the first '=', so
    // "a=b=c" becomes id "a" and value "b=c". Whether the id exists and the value fits is decided
    // by checkSetting, which has a processor to ask.
    if (equals <= 0)
        return "--set takes ID=VALUE, not '" + value + "'";
    // Appended rather than overwritten, unlike the other options, where a repeat replaces the
    // earlier value. The order typed is kept, so applySound lets the last setting of an id win.
    options.settings.push_back ({ value.substring (0, equals).trim(), value.substring (equals + 1).trim() });
    return {};
}

juce::String applyTail (RenderOptions& options, const juce::String& value)
{
    const auto seconds = parseNumber (value);
    if (! seconds || *seconds < 0.0 || *seconds > maxTailSeconds)
        return "--tail takes a number of seconds from 0 to " + juce::String (maxTailSeconds) + ", not '" + value + "'";
    options.tailSeconds = *seconds;
    return {};
}

juce::String applyNoPlayhead (RenderOptions& options, const juce::String&)
{
    options.noPlayhead = true;
    return {};
}

juce::String applyReseq (RenderOptions& options, const juce::String& value)
{
    // Styles count from 0, so the highest one accepted is numReseqStyles - 1. Storing into an
    // optional keeps an explicit style 0 distinct from no --reseq at all.
    const auto style = parseIntegerIn (value, 0, numReseqStyles - 1);
    if (! style)
        return "--reseq takes a style from 0 to " + juce::String (numReseqStyles - 1) + ", not '" + value + "'";
    options.reseqStyle = (int) *style;
    return {};
}

juce::String applySeed (RenderOptions& options, const juce::String& value)
{
    // The upper bound is the full range of the 32-bit seed, so the cast below cannot wrap. The
    // message spells the same number out and has to follow if the type changes.
    const auto seed = parseIntegerIn (value, 0, (double) std::numeric_limits<std::uint32_t>::max());
    if (! seed)
        return "--seed takes a whole number from 0 to 4294967295, not '" + value + "'";
    options.seed = (std::uint32_t) *seed;
    return {};
}

juce::String applyNoReseq (RenderOptions& options, const juce::String&)
{
    options.noReseq = true;
    return {};
}

juce::String applyBits (RenderOptions& options, const juce::String& value)
{
    // Names are matched exactly and case-sensitively: "32f" is accepted, "32" and "32F" are not.
    static const std::array<std::pair<const char*, OutputBits>, 3> formats { {
        { "16", OutputBits::int16 }, { "24", OutputBits::int24 }, { "32f", OutputBits::float32 } } };
    for (const auto& [name, bits] : formats)
        if (value == name)
        {
            options.bits = bits;
            return {};
        }
    return "--bits takes 16, 24 or 32f, not '" + value + "'";
}

juce::String applyQuiet (RenderOptions& options, const juce::String&)
{
    options.quiet = true;
    return {};
}

juce::String applyKeepDamaged (RenderOptions& options, const juce::String&)
{
    options.keepDamaged = true;
    return {};
}

juce::String applyOutputFolder (RenderOptions& options, const juce::String& value)
{
    if (value.isEmpty())
        return "-o needs a folder";
    options.outputFolder = fileFromArgument (value);
    return {};
}

juce::String applyJobs (RenderOptions& options, const juce::String& value)
{
    const auto jobs = parseIntegerIn (value, 1, maxJobs);
    if (! jobs)
        return "-j takes a whole number of files rendered at once from 1 to " + juce::String (maxJobs) + ", not '" + value + "'";
    options.jobs = (int) *jobs;
    return {};
}

// The single list of options, built on the first call and shared by findOption and helpText. The
// array size must follow the number of rows: too many do not compile, while too few leave rows
// whose name is null. Within each group of the help, options appear in the order of the rows.
const std::array<OptionSpec, 15>& optionTable()
{
    static const std::array<OptionSpec, 15> table { {
        { "-o", "DIR", forBoth, "render every input into DIR, named after it (IN may then be several)", applyOutputFolder },
        { "-j", "N", forBoth, "with -o: files rendered at once (default: one per core)", applyJobs },
        { "--tempo", "BPM", forBoth, "host tempo, 30 to 300 (default 120); for recycle also the bar length", applyTempo },
        { "--recipe", "N|NAME", forBoth, "a factory recipe by index or exact name (see 'recipes')", applyRecipe },
        { "--preset", "FILE", forBoth, "a .brewlinger preset, applied after the recipe", applyPreset },
        { "--set", "ID=VALUE", forBoth, "one parameter in plain units, applied last (repeatable)", applySetting },
        { "--quiet", nullptr, forBoth, "no progress report", applyQuiet },
        { "--keep-damaged", nullptr, forBoth, "use an input's audio up to a damaged part instead of refusing it", applyKeepDamaged },
        { "--block", "N", forProcess, "samples per processed block (default 512)", applyBlock },
        { "--tail", "SECONDS", forProcess, "silence appended so echoes ring out (default 0)", applyTail },
        { "--no-playhead", nullptr, forProcess, "report no host position: 120 BPM, running free", applyNoPlayhead },
        { "--bits", "16|24|32f", forProcess, "output sample format (default 24)", applyBits },
        { "--reseq", "STYLE", forRecycle, "rebuild the bar with style 0 to 24 (default: the recipe's, else 0)", applyReseq },
        { "--seed", "N", forRecycle, "seed of the drawn styles 0 to 7 (default 0)", applySeed },
        { "--no-reseq", nullptr, forRecycle, "copy the bar instead of rebuilding it", applyNoReseq },
    } };
    return table;
}

const OptionSpec* findOption (const juce::String& name)
{
    for (const auto& option : optionTable())
        if (name == option.name)
            return &option;
    return nullptr;
}

// Knows only the two file commands and treats whatever is not recycle as process. That holds
// because parseCommandLine calls parseFileCommand for those two alone.
int modeOf (Command command)
{
    return command == Command::recycle ? forRecycle : forProcess;
}

const char* commandName (Command command)
{
    return command == Command::recycle ? "recycle" : "process";
}

std::optional<Command> commandFromWord (const juce::String& word)
{
    static const std::array<std::pair<const char*, Command>, 6> commands { {
        { "process", Command::process }, { "recycle", Command::recycle }, { "recipes", Command::recipes },
        { "--help", Command::help }, { "-h", Command::help }, { "--version", Command::version } } };
    for (const auto& [name, command] : commands)
        if (word == name)
            return command;
    return std::nullopt;
}

// Combinations that would silently drop one of the options are refused instead.
juce::String checkCombinations (const RenderOptions& options)
{
    if (options.noPlayhead && options.tempoGiven)
        return "--tempo has no effect with --no-playhead (the host then reports no tempo)";
    // Tests whether a style was given, not its value, so --reseq 0 counts as a contradiction too.
    // The seed below works the same way.
    if (options.noReseq && options.reseqStyle)
        return "--reseq and --no-reseq contradict each other";
    if (options.noReseq && options.seed)
        return "--seed has no effect with --no-reseq";
    return {};
}

// With -o every word that is not an option is an input.
juce::String takeInputs (const juce::StringArray& positional, RenderOptions& options)
{
    // One empty word among the inputs refuses the whole command, since it would otherwise stand
    // for the working directory and render the audio files found there.
    if (positional.isEmpty() || positional.contains (juce::String()))
        return juce::String (commandName (options.command)) + " -o DIR needs at least one input: brewlinger-render "
               + commandName (options.command) + " IN... -o DIR [options]";
    for (const auto& input : positional)
        options.inputs.push_back (fileFromArgument (input));
    return checkCombinations (options);
}

juce::String parseFileCommand (const juce::StringArray& arguments, RenderOptions& options)
{
    juce::StringArray positional;
    // Starts after the command word at index 0. For "process a.wav b.wav --tail 4" the loop
    // collects two positional words, then takes "--tail" and "4" in one round.
    for (int i = 1; i < arguments.size(); ++i)
    {
        const auto& argument = arguments[i];
        const auto* option = findOption (argument);
        // Only an unknown word with two dashes is an error. One with a single dash, such as
        // "-take1.wav", counts as a file name.
        if (option == nullptr && ! argument.startsWith ("--"))
        {
            positional.add (argument);
            continue;
        }
        if (option == nullptr)
            return "unknown option '" + argument + "' (see --help)";
        if ((option->modes & modeOf (options.command)) == 0)
            return juce::String (option->name) + " does not apply to " + commandName (options.command);

        juce::String value;
        if (option->valueName != nullptr)
        {
            // The next word is taken as the value whatever it looks like, so a negative number
            // reaches the option's own range check. In "--tail --quiet" the word "--quiet" is the
            // value, not a flag.
            if (i + 1 >= arguments.size())
                return juce::String (option->name) + " needs a value (" + option->valueName + ")";
            value = arguments[++i];
        }
        if (auto error = option->apply (options, value); error.isNotEmpty())
            return error;
    }

    // Decided only after the loop, so -o may stand before or after the inputs. This path fills
    // inputs and leaves input and output unset; the path below does the reverse.
    if (options.outputFolder)
        return takeInputs (positional, options);

    if (positional.size() != 2 || positional[0].isEmpty() || positional[1].isEmpty())
        return juce::String (commandName (options.command)) + " needs an input and an output file: brewlinger-render "
               + commandName (options.command) + " IN OUT [options], or IN... -o DIR [options]";
    // Reached only without -o, where there is a single file and nothing to render side by side.
    if (options.jobs)
        return "-j applies to a render into a folder (-o DIR)";

    options.input = fileFromArgument (positional[0]);
    options.output = fileFromArgument (positional[1]);
    return checkCombinations (options);
}
// Builds the id list from the parameter tables, so new macros, steps or effects show up without an
// edit here. Each effect is printed with its index, which is the number --set expects for a step.
juce::String parameterIdHelp()
{
    juce::StringArray macros, effects;
    for (const auto* id : macroParameterIds)
        macros.add (id);
    for (int effect = 0; effect < numStepEffects; ++effect)
        effects.add (juce::String (effect) + " " + stepEffectNames[(size_t) effect]);

    return "Parameter ids for --set (" + juce::String (numParameters) + "):\n"
           "  " + macros.joinIntoString (" ") + " (output in decibels, the others 0 to 1)\n"
           "  step1 .. step" + juce::String (numSteps) + ": " + effects.joinIntoString (", ") + "\n"
           "  amount1 .. amount" + juce::String (numSteps) + ": 0 to 1\n";
}
} // namespace

// On success error is empty and options.command says what to run. An empty argument list is an
// error, not a request for help.
ParsedCommandLine parseCommandLine (const juce::StringArray& arguments)
{
    ParsedCommandLine parsed;
    if (arguments.isEmpty())
    {
        parsed.error = "no command given (see --help)";
        return parsed;
    }
    // Asked before the command word is looked at, so help wins over any mistake elsewhere in the
    // line. The untouched options already hold Command::help, the default.
    if (arguments.contains ("--help") || arguments.contains ("-h"))
        return parsed;

    const auto command = commandFromWord (arguments[0]);
    if (! command)
    {
        parsed.error = "unknown command '" + arguments[0] + "' (see --help)";
        return parsed;
    }

    parsed.options.command = *command;
    if (*command == Command::process || *command == Command::recycle)
        parsed.error = parseFileCommand (arguments, parsed.options);
    else if (arguments.size() > 1)
        parsed.error = "'" + arguments[0] + "' takes no arguments";
    return parsed;
}

// The ranges in these texts and in the table's help are typed by hand, whereas most error messages
// take theirs from the constants. A changed limit therefore has to be changed here as well.
juce::String helpText()
{
    juce::String text;
    text << "brewlinger-render " << BREWLINGER_VERSION_STRING
         << ": Brewlinger's processor on audio files, without a host.\n\n"
            "Usage:\n"
            "  brewlinger-render process IN OUT [options]\n"
            "      Plays IN through the plug-in's processor block by block, as a host playing from the\n"
            "      start of the song would, and writes the result to OUT.\n"
            "  brewlinger-render recycle IN OUT [options]\n"
            "      Takes the first bar of IN (one bar at --tempo, from the first sample) as the captured\n"
            "      bar and writes the WAV the plug-in's ReCycle would (24-bit).\n"
            "  brewlinger-render process|recycle IN... -o DIR [-j N] [options]\n"
            "      Renders every IN into the folder DIR as DIR/NAME.wav, NAME being IN's name without its\n"
            "      extension; an IN that is a folder stands for the WAV, AIFF and FLAC files in it. N files\n"
            "      are rendered at once (default: one per core). A file that fails is reported and the\n"
            "      others are rendered all the same.\n"
            "  brewlinger-render recipes      lists the factory recipes with their index and kind\n"
            "  brewlinger-render --help       this text\n"
            "  brewlinger-render --version    the version\n\n"
            "IN is any WAV, AIFF or FLAC file (mono is played on both channels; processed at its own\n"
            "sample rate). An input cut short is used as far as it goes, with a warning; one damaged\n"
            "inside is refused (--keep-damaged uses it up to the damage). OUT is a .wav file at the\n"
            "input's rate; it appears only when complete.\n\n";

    const std::array<std::pair<int, const char*>, 3> groups { {
        { forBoth, "Options of both modes" }, { forProcess, "Options of process" }, { forRecycle, "Options of recycle" } } };
    for (const auto& [modes, title] : groups)
    {
        text << title << ":\n";
        for (const auto& option : optionTable())
            if (option.modes == modes)
            {
                const auto usage = juce::String (option.name) + (option.valueName != nullptr ? " " + juce::String (option.valueName) : "");
                // Pads the name and value to 22 columns so the descriptions line up: "--tempo BPM"
                // has 11 characters and gets 11 spaces. Longer text is not cut, so a usage of 22
                // or more would run into its description.
                text << "  " << usage.paddedRight (' ', 22) << option.help << "\n";
            }
        text << "\n";
    }

    text << parameterIdHelp() << "\n"
            "Examples:\n"
            "  brewlinger-render process loop.wav out.wav --tempo 96 --recipe \"Dub Chamber\" --tail 4\n"
            "  brewlinger-render recycle loop.wav bar.wav --tempo 96 --reseq 3 --seed 7\n"
            "  brewlinger-render process loops/ -o brewed/ --recipe 10 -j 4\n\n"
            "Exit status: 0 on success, 1 when the work failed (for -o: any of the files), 2 for a wrong\n"
            "command line.\n";
    return text;
}

} // namespace brewlinger::cli
