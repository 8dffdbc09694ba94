// Checks the built LV2 bundle the way LV2 hosts see it: lilv's own lv2info, and the small lilv
// host loading the binary, sending patch messages, applying presets and saving and restoring
// state. Nothing here goes through the project's classes except the recipe table the presets
// must reproduce.

#include "Brewing/FactoryRecipes.h"
#include "cli/CliTestSupport.h"
#include "Parameters/Parameters.h"

#include <cstdlib>
#include <map>

using namespace brewlinger;
using namespace brewlinger::testing;

namespace
{
constexpr const char* pluginUri = "https://thornvale.audio/plugins/brewlinger";
constexpr int numOwnParameters = 42;
constexpr float outputLimit = 0.98f;
constexpr double drumTempo = 120.0;
// Long enough for several steps of the pattern to fire at every rate, short enough to keep
// each run well under a second.
constexpr double runSeconds = 0.5;
constexpr float valueTolerance = 1.0e-4f;

using ParameterValues = std::map<juce::String, float>;

struct ExpectedParameter
{
    juce::String name, label;
    float minimum, maximum, defaultValue;
};

// Names, labels, ranges and defaults in plain units, as an LV2 host reads them.
std::vector<ExpectedParameter> expectedParameters()
{
    std::vector<ExpectedParameter> expected {
        { "percolate", "Percolate", 0, 1, 0.55f }, { "groove", "Groove", 0, 1, 0.45f }, { "space", "Space", 0, 1, 0.35f },
        { "echo", "Echo", 0, 1, 0.45f },           { "motion", "Motion", 0, 1, 0.3f },  { "chaos", "Chaos", 0, 1, 0.1f },
        { "swing", "Swing", 0, 1, 0.12f },         { "sensitivity", "Sensitivity", 0, 1, 0.5f },
        { "mix", "Mix", 0, 1, 0.5f },              { "output", "Output", -18, 6, 0.0f },
    };
    const int defaultPattern[] = { 0, 8, 0, 9, 0, 8, 0, 9, 0, 8, 0, 9, 0, 8, 5, 0 };
    for (int step = 0; step < 16; ++step)
    {
        const auto number = juce::String (step + 1);
        expected.push_back ({ "step" + number, "Step " + number, 0, 9, (float) defaultPattern[step] });
        expected.push_back ({ "amount" + number, "Step " + number + " Depth and Chance", 0, 1, 1.0f });
    }
    return expected;
}

const char* const recipeMacroNames[] = { "percolate", "groove", "space", "echo", "motion", "chaos", "swing", "sensitivity", "mix" };

// What a recipe sets, in plain units; `output` is the one parameter a recipe leaves alone.
ParameterValues recipeValues (const FactoryRecipe& recipe, float output)
{
    ParameterValues values { { "output", output } };
    for (size_t i = 0; i < recipe.macros.size(); ++i)
        values[recipeMacroNames[i]] = recipe.macros[i];
    for (int step = 0; step < numSteps; ++step)
    {
        values["step" + juce::String (step + 1)] = (float) recipe.steps[(size_t) step];
        values["amount" + juce::String (step + 1)] = 1.0f;
    }
    return values;
}

const FactoryRecipe* recipeNamed (const juce::String& name)
{
    for (const auto& recipe : factoryRecipes())
        if (name == recipe.name)
            return &recipe;
    return nullptr;
}

CommandResult runHost (const juce::StringArray& arguments)
{
    return runProgram (BREWLINGER_LV2HOST_PATH, arguments);
}

// The host's reports are tab-separated lines whose first field says what they describe.
std::vector<juce::StringArray> reportLines (const juce::String& output, const juce::String& kind)
{
    std::vector<juce::StringArray> lines;
    for (const auto& line : juce::StringArray::fromLines (output))
    {
        auto fields = juce::StringArray::fromTokens (line, "\t", {});
        if (fields.size() > 1 && fields[0] == kind)
            lines.push_back (fields);
    }
    return lines;
}

ParameterValues parameterValuesIn (const juce::String& output)
{
    ParameterValues values;
    for (const auto& fields : reportLines (output, "parameter"))
        values[fields[1]] = fields[2].getFloatValue();
    return values;
}

void expectValues (const ParameterValues& actual, const ParameterValues& expected)
{
    EXPECT_EQ (actual.size(), expected.size());
    for (const auto& [name, value] : expected)
    {
        const auto found = actual.find (name);
        ASSERT_NE (found, actual.end()) << name;
        EXPECT_NEAR (found->second, value, valueTolerance) << name;
    }
}

// lv2info finds plug-ins on LV2_PATH only; pointing it at the build keeps installed copies out.
struct ScopedLv2Path
{
    ScopedLv2Path() { setenv ("LV2_PATH", juce::File (BREWLINGER_LV2_BUNDLE).getParentDirectory().getFullPathName().toRawUTF8(), 1); }
    ~ScopedLv2Path() { unsetenv ("LV2_PATH"); }
};

// The sections of lv2info's output that start with "Port N:".
juce::StringArray portSections (const juce::String& info)
{
    juce::StringArray sections;
    for (const auto& line : juce::StringArray::fromLines (info))
    {
        if (line.trim().startsWith ("Port "))
            sections.add ({});
        else if (! sections.isEmpty())
            sections.getReference (sections.size() - 1) << line << "\n";
    }
    return sections;
}

// The preset labels lv2info prints, one a line, between "Presets:" and the first port.
juce::StringArray presetSection (const juce::String& info)
{
    const auto section = info.fromFirstOccurrenceOf ("Presets:", false, false).upToFirstOccurrenceOf ("Port 0:", false, false);
    auto lines = juce::StringArray::fromLines (section.trim());
    lines.removeEmptyStrings();
    return lines;
}

int countPorts (const juce::StringArray& sections, const char* direction, const char* type)
{
    int count = 0;
    for (const auto& section : sections)
        if (section.contains (direction) && section.contains (type))
            ++count;
    return count;
}

// Drum bars at the plug-in's rate, cut to one short run, in the host's file format.
juce::File writeDrums (const ScratchFolder& scratch, double rate)
{
    auto drums = toBuffer (makeDrumBars (rate, drumTempo, 1));
    drums.setSize (2, (int) (rate * runSeconds), true);
    const auto file = scratch.file ("drums-" + juce::String ((int) rate) + ".f32");
    EXPECT_TRUE (writeInterleaved (file, drums));
    return file;
}

juce::String faultIn (const juce::AudioBuffer<float>& audio)
{
    for (int channel = 0; channel < audio.getNumChannels(); ++channel)
        for (int i = 0; i < audio.getNumSamples(); ++i)
            if (const float s = audio.getSample (channel, i); ! std::isfinite (s) || std::abs (s) > outputLimit)
                return "sample " + juce::String (s) + " at " + juce::String (i) + " on channel " + juce::String (channel);
    return {};
}

float rmsOf (const juce::AudioBuffer<float>& audio)
{
    return std::hypot (audio.getRMSLevel (0, 0, audio.getNumSamples()), audio.getRMSLevel (1, 0, audio.getNumSamples())) / std::sqrt (2.0f);
}

struct ProcessedRun
{
    CommandResult result;
    juce::AudioBuffer<float> audio;
    ParameterValues parameters;
};

ProcessedRun processThroughHost (const ScratchFolder& scratch, const juce::File& input, double rate, int blockSize,
                                 const juce::StringArray& settings = {})
{
    const auto output = scratch.file ("out.f32");
    output.deleteFile();
    juce::StringArray arguments { "process", BREWLINGER_LV2_BUNDLE, juce::String (rate), juce::String (blockSize),
                                  input.getFullPathName(), output.getFullPathName() };
    arguments.addArray (settings);
    ProcessedRun run { runHost (arguments), {}, {} };
    run.audio = readInterleaved (output);
    run.parameters = parameterValuesIn (run.result.output);
    return run;
}
} // namespace

TEST (Lv2Bundle, Lv2InfoListsStereoPortsFeaturesAndEveryPreset)
{
    const ScopedLv2Path lv2Path;
    const auto info = runProgram ("lv2info", { pluginUri });
    ASSERT_EQ (info.exitCode, 0) << info.output;
    ASSERT_FALSE (info.output.contains ("Plugin not found")) << info.output;

    EXPECT_TRUE (info.output.contains ("Name:              Brewlinger")) << info.output;
    EXPECT_TRUE (info.output.contains ("Author:            Thornvale Audio")) << info.output;

    const auto ports = portSections (info.output);
    EXPECT_EQ (countPorts (ports, "lv2core#InputPort", "lv2core#AudioPort"), 2);
    EXPECT_EQ (countPorts (ports, "lv2core#OutputPort", "lv2core#AudioPort"), 2);
    // Parameters travel as patch messages on one atom port each way, not as control ports.
    EXPECT_EQ (countPorts (ports, "lv2core#InputPort", "atom#AtomPort"), 1);
    EXPECT_EQ (countPorts (ports, "lv2core#OutputPort", "atom#AtomPort"), 1);

    // A host refuses a plug-in that requires a feature it lacks: only the common three.
    const auto features = info.output.fromFirstOccurrenceOf ("Required Features:", false, false)
                              .upToFirstOccurrenceOf ("Optional Features:", false, false);
    for (const char* feature : { "urid#map", "options#options", "buf-size#boundedBlockLength" })
        EXPECT_TRUE (features.contains (feature)) << feature;
    EXPECT_EQ (juce::StringArray::fromLines (features.trim()).size(), 3) << features;

    juce::StringArray presets;
    for (const auto& line : presetSection (info.output))
        presets.add (line.trim());
    EXPECT_EQ (presets.size(), numFactoryRecipes);
    for (const auto& recipe : factoryRecipes())
        EXPECT_TRUE (presets.contains (recipe.name)) << recipe.name;
}

TEST (Lv2Bundle, DeclaresEveryParameterWithLabelRangeAndDefault)
{
    const auto described = runHost ({ "describe", BREWLINGER_LV2_BUNDLE });
    ASSERT_EQ (described.exitCode, 0) << described.output;

    std::map<juce::String, juce::StringArray> declared;
    for (const auto& fields : reportLines (described.output, "parameter"))
        declared[fields[1]] = fields;
    ASSERT_EQ ((int) declared.size(), numOwnParameters);

    for (const auto& expected : expectedParameters())
    {
        SCOPED_TRACE (expected.name);
        ASSERT_EQ (declared.count (expected.name), 1u);
        const auto& fields = declared[expected.name];
        EXPECT_EQ (fields[2], expected.label);
        EXPECT_NEAR (fields[3].getFloatValue(), expected.minimum, valueTolerance);
        EXPECT_NEAR (fields[4].getFloatValue(), expected.maximum, valueTolerance);
        EXPECT_NEAR (fields[5].getFloatValue(), expected.defaultValue, valueTolerance);
        EXPECT_EQ (fields[6], "readable");
    }

    // A host that offers a step's effect names must send the plain value the step expects.
    std::map<juce::String, std::map<juce::String, float>> offered;
    for (const auto& fields : reportLines (described.output, "scalepoint"))
        offered[fields[1]][fields[2]] = fields[3].getFloatValue();
    for (int step = 1; step <= 16; ++step)
    {
        auto& points = offered["step" + juce::String (step)];
        ASSERT_EQ (points.size(), brewlinger::stepEffectNames.size()) << "step" << step;
        for (size_t effect = 0; effect < brewlinger::stepEffectNames.size(); ++effect)
            EXPECT_EQ (points[brewlinger::stepEffectNames[effect]], (float) effect) << "step" << step << " " << brewlinger::stepEffectNames[effect];
    }

    juce::StringArray portKinds;
    for (const auto& fields : reportLines (described.output, "port"))
        portKinds.add (fields[1]);
    EXPECT_EQ (portKinds.joinIntoString (" "), "audio-in audio-in audio-out audio-out atom-in atom-out control control control");
}

// What hosts show about the plug-in: the class they file it under, its licence and its maker,
// with no address that leads back into the bundle's own files.
TEST (Lv2Bundle, DeclaresItsClassLicenceAndMakerWithoutEmptyAddresses)
{
    const auto described = runHost ({ "describe", BREWLINGER_LV2_BUNDLE });
    ASSERT_EQ (described.exitCode, 0) << described.output;
    const auto valuesOf = [&] (const char* kind)
    {
        juce::StringArray values;
        for (const auto& fields : reportLines (described.output, kind))
            values.add (fields[1]);
        return values;
    };

    EXPECT_EQ (valuesOf ("class"), juce::StringArray ("http://lv2plug.in/ns/lv2core#DelayPlugin"));
    EXPECT_EQ (valuesOf ("license"), juce::StringArray ("http://spdx.org/licenses/GPL-3.0-or-later"));
    EXPECT_EQ (valuesOf ("author"), juce::StringArray ("Thornvale Audio"));
    for (const auto* address : { "author-email", "author-homepage" })
        for (const auto& value : valuesOf (address))
            EXPECT_FALSE (value.startsWith ("file:")) << address << " " << value;
    EXPECT_TRUE (reportLines (described.output, "self-reference").empty()) << described.output;
}

TEST (Lv2Audio, EveryRateAndBlockSizeStaysFiniteAndWithinLimits)
{
    ScratchFolder scratch;
    for (double rate : { 22050.0, 44100.0, 48000.0, 96000.0 })
    {
        const auto drums = writeDrums (scratch, rate);
        for (int blockSize : { 1, 64, 512, 4096 })
        {
            SCOPED_TRACE ("rate " + juce::String (rate) + ", block " + juce::String (blockSize));
            // The busiest recipe drives every effect at once.
            const auto run = processThroughHost (scratch, drums, rate, blockSize, { "--preset", "Final Pour" });
            ASSERT_EQ (run.result.exitCode, 0) << run.result.output;
            ASSERT_EQ (run.audio.getNumSamples(), (int) (rate * runSeconds));
            EXPECT_EQ (faultIn (run.audio), "");
            EXPECT_GT (run.audio.getMagnitude (0, run.audio.getNumSamples()), 0.05f);
        }
    }
}

TEST (Lv2Patch, SetMessagesTakeEffectInTheOutput)
{
    constexpr double rate = 48000.0;
    constexpr int blockSize = 512;
    ScratchFolder scratch;
    const auto drums = writeDrums (scratch, rate);
    // A recipe whose effects fire from the first beats, fully wet, so that the mix is heard.
    const juce::StringArray busyRecipe { "--preset", "Final Pour" };
    const auto reference = processThroughHost (scratch, drums, rate, blockSize, busyRecipe);
    ASSERT_EQ (reference.result.exitCode, 0) << reference.result.output;
    const float referenceRms = rmsOf (reference.audio);

    struct Case
    {
        juce::StringArray settings;
        float minRmsRatio, maxRmsRatio;
    };
    const Case cases[] = {
        // -18 dB is a factor of 0.126; the level matcher and the soft clip may move it a little.
        { { "--set", "output", "-18" }, 0.08f, 0.2f },
        { { "--set", "output", "6" }, 1.0f, 3.0f },
        { { "--set", "mix", "0" }, 0.5f, 2.0f },
        { { "--set", "mix", "0.5" }, 0.5f, 2.0f },
        // Beyond the declared range: the plug-in holds the value at the limit.
        { { "--set", "output", "100" }, 1.0f, 3.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.settings.joinIntoString (" "));
        auto settings = busyRecipe;
        settings.addArray (c.settings);
        const auto run = processThroughHost (scratch, drums, rate, blockSize, settings);
        ASSERT_EQ (run.result.exitCode, 0) << run.result.output;
        EXPECT_EQ (faultIn (run.audio), "");
        EXPECT_NE (firstDifference (run.audio, reference.audio), -1) << "the setting changed nothing";
        const float ratio = rmsOf (run.audio) / referenceRms;
        EXPECT_GE (ratio, c.minRmsRatio);
        EXPECT_LE (ratio, c.maxRmsRatio);
    }

}

TEST (Lv2Patch, GetMessagesChangeNothing)
{
    constexpr double rate = 44100.0;
    ScratchFolder scratch;
    const auto drums = writeDrums (scratch, rate);
    const auto reference = processThroughHost (scratch, drums, rate, 256);
    const auto run = processThroughHost (scratch, drums, rate, 256, { "--get", "output", "--get", "step3" });
    ASSERT_EQ (run.result.exitCode, 0) << run.result.output;
    EXPECT_EQ (firstDifference (run.audio, reference.audio), -1);
    expectValues (run.parameters, reference.parameters);
}

TEST (Lv2Presets, EveryPresetAppliesItsRecipe)
{
    const auto applied = runHost ({ "presets", BREWLINGER_LV2_BUNDLE });
    ASSERT_EQ (applied.exitCode, 0) << applied.output;

    // Each block of the report is a preset line followed by the parameters after applying it.
    std::map<juce::String, ParameterValues> afterPreset;
    juce::String current;
    for (const auto& line : juce::StringArray::fromLines (applied.output))
    {
        const auto fields = juce::StringArray::fromTokens (line, "\t", {});
        if (fields[0] == "preset")
            current = fields[1];
        else if (fields[0] == "parameter" && current.isNotEmpty())
            afterPreset[current][fields[1]] = fields[2].getFloatValue();
    }

    ASSERT_EQ ((int) afterPreset.size(), numFactoryRecipes);
    for (const auto& [label, values] : afterPreset)
    {
        SCOPED_TRACE (label);
        const auto* recipe = recipeNamed (label);
        ASSERT_NE (recipe, nullptr);
        expectValues (values, recipeValues (*recipe, 0.0f));
    }
}

TEST (Lv2State, SavedStateRestoresIntoAFreshInstanceAndSavesTheSame)
{
    const auto roundTrip = runHost ({ "state-roundtrip", BREWLINGER_LV2_BUNDLE, "--preset", "Acid Gasket", "--set", "output", "-6",
                                      "--set", "amount2", "0.25", "--set", "step16", "3" });
    ASSERT_EQ (roundTrip.exitCode, 0) << roundTrip.output;

    auto expected = recipeValues (*recipeNamed ("Acid Gasket"), -6.0f);
    expected["amount2"] = 0.25f;
    expected["step16"] = 3.0f;
    expectValues (parameterValuesIn (roundTrip.output), expected);

    const auto state = reportLines (roundTrip.output, "state");
    ASSERT_EQ (state.size(), 1u);
    EXPECT_EQ (state[0][1], "same");
}
