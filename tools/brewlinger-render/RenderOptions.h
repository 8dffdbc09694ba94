#pragma once

// The command line of brewlinger-render, parsed into plain settings. Parsing only checks the
// form of each argument; whether a file can be read or a recipe exists is decided later, by the
// code that uses it.

#include "Parameters/StateText.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace brewlinger::cli
{

enum class Command { help, version, recipes, process, recycle };

enum class OutputBits { int16, int24, float32 };

struct ParameterSetting
{
    juce::String id;
    juce::String valueText; // checked against the parameter's range once a processor exists
};

struct RenderOptions
{
    Command command = Command::help;
    juce::File input, output;

    // With -o: every input (a file, or a folder of audio files) is rendered into this folder,
    // under its own name, by `jobs` workers at once (by default one per core).
    std::vector<juce::File> inputs;
    std::optional<juce::File> outputFolder;
    std::optional<int> jobs;

    double tempo = 120.0;
    bool tempoGiven = false;
    int blockSize = 512;
    double tailSeconds = 0.0;
    bool noPlayhead = false;

    juce::String recipe; // an index or an exact name; empty for none
    std::optional<juce::File> preset;
    std::vector<ParameterSetting> settings;

    std::optional<int> reseqStyle;
    bool noReseq = false;
    std::optional<std::uint32_t> seed;

    OutputBits bits = OutputBits::int24;
    bool bitsGiven = false;
    bool quiet = false;
    // An input whose audio cannot all be decoded is refused unless this asks for what can be.
    bool keepDamaged = false;
};

struct ParsedCommandLine
{
    RenderOptions options;
    juce::String error; // empty when the command line is usable
};

ParsedCommandLine parseCommandLine (const juce::StringArray& arguments);

juce::String helpText();

using brewlinger::parseNumber;

} // namespace brewlinger::cli
