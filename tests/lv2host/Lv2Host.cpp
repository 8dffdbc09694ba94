// brewlinger-lv2host: a minimal LV2 host for the integration tests. It loads one plug-in bundle
// through lilv, plays a stereo file through the plug-in block by block with no transport
// information, and writes what comes out.
//
//   brewlinger-lv2host BUNDLE_DIR SAMPLE_RATE BLOCK_SIZE IN.f32 OUT.f32
//
// Audio files are raw interleaved stereo 32-bit floats, so the host needs no audio library and
// stays independent of the JUCE build inside the plug-in.

#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/options/options.h>
#include <lv2/urid/urid.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr int numChannels = 2;
// Room for every parameter message the plug-in may send back in one block.
constexpr std::size_t atomOutputCapacity = 1 << 16;

// The URID map the plug-in requires: a URI's number is its position in the list, from 1.
class UridMap
{
public:
    UridMap()
    {
        mapFeatureData.handle = this;
        mapFeatureData.map = [] (LV2_URID_Map_Handle handle, const char* uri) { return static_cast<UridMap*> (handle)->map (uri); };
        unmapFeatureData.handle = this;
        unmapFeatureData.unmap = [] (LV2_URID_Unmap_Handle handle, LV2_URID urid) { return static_cast<UridMap*> (handle)->unmap (urid); };
    }

    LV2_URID map (const char* uri)
    {
        for (std::size_t i = 0; i < uris.size(); ++i)
            if (uris[i] == uri)
                return (LV2_URID) (i + 1);
        uris.emplace_back (uri);
        return (LV2_URID) uris.size();
    }

    const char* unmap (LV2_URID urid) const
    {
        return urid >= 1 && urid <= uris.size() ? uris[urid - 1].c_str() : nullptr;
    }

    LV2_URID_Map mapFeatureData {};
    LV2_URID_Unmap unmapFeatureData {};

private:
    std::vector<std::string> uris;
};

// The host features the plug-in asks for: URID map and unmap, bounded block lengths, and the
// options that tell it the block length.
struct HostFeatures
{
    HostFeatures (UridMap& urids, int blockSize) : blockLength (blockSize)
    {
        const auto intType = urids.map (LV2_ATOM__Int);
        for (const char* key : { LV2_BUF_SIZE__maxBlockLength, LV2_BUF_SIZE__minBlockLength, LV2_BUF_SIZE__nominalBlockLength })
            options.push_back ({ LV2_OPTIONS_INSTANCE, 0, urids.map (key), sizeof (int32_t), intType, &blockLength });
        options.push_back ({ LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr });

        features = { { LV2_URID__map, &urids.mapFeatureData },
                     { LV2_URID__unmap, &urids.unmapFeatureData },
                     { LV2_OPTIONS__options, options.data() },
                     { LV2_BUF_SIZE__boundedBlockLength, nullptr } };
        for (auto& feature : features)
            featureList.push_back (&feature);
        featureList.push_back (nullptr);
    }

    int32_t blockLength;
    std::vector<LV2_Options_Option> options;
    std::vector<LV2_Feature> features;
    std::vector<const LV2_Feature*> featureList;
};

// Storage for one atom port: an empty sequence going in, a sized chunk for what comes out.
struct AtomBuffer
{
    std::vector<uint64_t> storage = std::vector<uint64_t> (atomOutputCapacity / sizeof (uint64_t));
    LV2_Atom* atom() { return reinterpret_cast<LV2_Atom*> (storage.data()); }

    void resetAsEmptySequence (LV2_URID sequenceType)
    {
        auto* sequence = reinterpret_cast<LV2_Atom_Sequence*> (storage.data());
        sequence->atom.size = sizeof (LV2_Atom_Sequence_Body);
        sequence->atom.type = sequenceType;
        sequence->body.unit = 0;
        sequence->body.pad = 0;
    }

    void resetAsOutputSpace (LV2_URID chunkType)
    {
        atom()->size = (uint32_t) (atomOutputCapacity - sizeof (LV2_Atom));
        atom()->type = chunkType;
    }
};

struct Port
{
    enum class Kind { audioIn, audioOut, control, atomIn, atomOut, other } kind = Kind::other;
    float control = 0.0f;
    std::vector<float> audio;
    AtomBuffer atom;
};

std::vector<float> readFloats (const char* path)
{
    std::ifstream in (path, std::ios::binary);
    std::vector<float> data;
    float value;
    while (in.read (reinterpret_cast<char*> (&value), sizeof value))
        data.push_back (value);
    return data;
}

bool writeFloats (const char* path, const std::vector<float>& data)
{
    std::ofstream out (path, std::ios::binary);
    out.write (reinterpret_cast<const char*> (data.data()), (std::streamsize) (data.size() * sizeof (float)));
    return (bool) out;
}

int fail (const char* message)
{
    std::fprintf (stderr, "brewlinger-lv2host: %s\n", message);
    return 1;
}

// The first plug-in whose bundle is the one we loaded.
const LilvPlugin* findPluginInBundle (LilvWorld* world, const LilvNode* bundle)
{
    const auto* plugins = lilv_world_get_all_plugins (world);
    LILV_FOREACH (plugins, i, plugins)
    {
        const auto* plugin = lilv_plugins_get (plugins, i);
        if (lilv_node_equals (lilv_plugin_get_bundle_uri (plugin), bundle))
            return plugin;
    }
    return nullptr;
}

Port::Kind kindOf (LilvWorld* world, const LilvPlugin* plugin, const LilvPort* port)
{
    auto is = [&] (const char* uri) {
        auto* node = lilv_new_uri (world, uri);
        const bool result = lilv_port_is_a (plugin, port, node);
        lilv_node_free (node);
        return result;
    };
    const bool input = is (LV2_CORE__InputPort);
    if (is (LV2_CORE__AudioPort))
        return input ? Port::Kind::audioIn : Port::Kind::audioOut;
    if (is (LV2_CORE__ControlPort))
        return Port::Kind::control;
    if (is (LV2_ATOM__AtomPort))
        return input ? Port::Kind::atomIn : Port::Kind::atomOut;
    return Port::Kind::other;
}

std::vector<Port> describePorts (LilvWorld* world, const LilvPlugin* plugin, int blockSize)
{
    const auto numPorts = lilv_plugin_get_num_ports (plugin);
    std::vector<float> defaults (numPorts, NAN);
    lilv_plugin_get_port_ranges_float (plugin, nullptr, nullptr, defaults.data());

    std::vector<Port> ports (numPorts);
    for (uint32_t index = 0; index < numPorts; ++index)
    {
        auto& port = ports[index];
        port.kind = kindOf (world, plugin, lilv_plugin_get_port_by_index (plugin, index));
        port.control = std::isnan (defaults[index]) ? 0.0f : defaults[index];
        if (port.kind == Port::Kind::audioIn || port.kind == Port::Kind::audioOut)
            port.audio.assign ((std::size_t) blockSize, 0.0f);
    }
    return ports;
}

void connectPorts (LilvInstance* instance, std::vector<Port>& ports)
{
    for (uint32_t index = 0; index < ports.size(); ++index)
    {
        auto& port = ports[index];
        void* data = nullptr;
        switch (port.kind)
        {
            case Port::Kind::audioIn:
            case Port::Kind::audioOut: data = port.audio.data(); break;
            case Port::Kind::control: data = &port.control; break;
            case Port::Kind::atomIn:
            case Port::Kind::atomOut: data = port.atom.atom(); break;
            case Port::Kind::other: break;
        }
        lilv_instance_connect_port (instance, index, data);
    }
}

std::vector<float> processAll (LilvInstance* instance, std::vector<Port>& ports, UridMap& urids,
                               const std::vector<float>& input, int blockSize)
{
    const auto sequenceType = urids.map (LV2_ATOM__Sequence);
    const auto chunkType = urids.map (LV2_ATOM__Chunk);
    const std::size_t frames = input.size() / numChannels;
    std::vector<float> output (frames * numChannels, 0.0f);

    for (std::size_t start = 0; start < frames; start += (std::size_t) blockSize)
    {
        const auto n = std::min ((std::size_t) blockSize, frames - start);
        int audioIn = 0, audioOut = 0;
        for (auto& port : ports)
        {
            if (port.kind == Port::Kind::audioIn && audioIn < numChannels)
            {
                for (std::size_t i = 0; i < n; ++i)
                    port.audio[i] = input[(start + i) * numChannels + (std::size_t) audioIn];
                ++audioIn;
            }
            if (port.kind == Port::Kind::atomIn)
                port.atom.resetAsEmptySequence (sequenceType);
            if (port.kind == Port::Kind::atomOut)
                port.atom.resetAsOutputSpace (chunkType);
        }

        lilv_instance_run (instance, (uint32_t) n);

        for (auto& port : ports)
            if (port.kind == Port::Kind::audioOut && audioOut < numChannels)
            {
                for (std::size_t i = 0; i < n; ++i)
                    output[(start + i) * numChannels + (std::size_t) audioOut] = port.audio[i];
                ++audioOut;
            }
    }
    return output;
}
} // namespace

int main (int argc, char* argv[])
{
    if (argc != 6)
        return fail ("usage: brewlinger-lv2host BUNDLE_DIR SAMPLE_RATE BLOCK_SIZE IN.f32 OUT.f32");

    const std::string bundlePath = std::string (argv[1]) + (std::string (argv[1]).back() == '/' ? "" : "/");
    const double sampleRate = std::atof (argv[2]);
    const int blockSize = std::atoi (argv[3]);
    if (sampleRate <= 0.0 || blockSize <= 0)
        return fail ("the sample rate and the block size must be positive");

    const auto input = readFloats (argv[4]);
    if (input.empty())
        return fail ("the input holds no audio");

    std::unique_ptr<LilvWorld, decltype (&lilv_world_free)> world (lilv_world_new(), &lilv_world_free);
    std::unique_ptr<LilvNode, decltype (&lilv_node_free)> bundle (lilv_new_file_uri (world.get(), nullptr, bundlePath.c_str()), &lilv_node_free);
    lilv_world_load_bundle (world.get(), bundle.get());

    const auto* plugin = findPluginInBundle (world.get(), bundle.get());
    if (plugin == nullptr)
        return fail ("no plug-in in the bundle");

    UridMap urids;
    HostFeatures features (urids, blockSize);
    auto ports = describePorts (world.get(), plugin, blockSize);

    std::unique_ptr<LilvInstance, decltype (&lilv_instance_free)> instance (
        lilv_plugin_instantiate (plugin, sampleRate, features.featureList.data()), &lilv_instance_free);
    if (instance == nullptr)
        return fail ("the plug-in refused to instantiate");

    connectPorts (instance.get(), ports);
    lilv_instance_activate (instance.get());
    const auto output = processAll (instance.get(), ports, urids, input, blockSize);
    lilv_instance_deactivate (instance.get());

    return writeFloats (argv[5], output) ? 0 : fail ("cannot write the output");
}
