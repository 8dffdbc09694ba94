// brewlinger-lv2host: a minimal LV2 host for the integration tests. It loads one plug-in bundle
// through lilv and drives it the way a host does: block by block with no transport
// information unless asked, parameters through patch messages, presets and saved state through lilv.
//
//   brewlinger-lv2host BUNDLE_DIR SAMPLE_RATE BLOCK_SIZE IN.f32 OUT.f32
//       plays a stereo file through the plug-in and writes what comes out.
//   brewlinger-lv2host process BUNDLE_DIR SAMPLE_RATE BLOCK_SIZE IN.f32 OUT.f32 [SETTING]...
//       the same, with settings made before the first block, then prints the host's view of
//       every parameter.
//   brewlinger-lv2host describe BUNDLE_DIR
//       prints the plug-in's class, licence and maker, the ports, the parameters and the presets
//       as lilv reads them from the bundle, and every statement of a bundle file whose value is
//       that file itself (what an empty URI `<>` becomes).
//   brewlinger-lv2host presets BUNDLE_DIR
//       applies every preset in turn to one instance and prints the parameters after each.
//   brewlinger-lv2host state-roundtrip BUNDLE_DIR [SETTING]...
//       saves the state of one instance through lilv, as Turtle text, restores it into a fresh
//       instance and prints that instance's parameters and whether its saved state is the same.
//   brewlinger-lv2host state-string BUNDLE_DIR TEXT
//       opens a session as a host would whose saved state string someone replaced by TEXT:
//       restores it through lilv into a fresh instance, then prints its parameters and the most
//       memory the host held (peak-memory-kb).
//
// SETTING is `--set NAME VALUE` (a patch:Set in plain units), `--get NAME` (a patch:Get) or
// `--preset LABEL`; `--transport BPM` rolls the host's transport from the top of the song,
// reported once, with the first block, as Ardour and jalv report it; `--freewheel` runs the
// plug-in non-realtime, as a host's export does; `--real-time RATE` plays no faster than the
// samples last at that rate. Reports are tab-separated lines. The host's view of a parameter starts at
// the default in the bundle and follows the host's own patch:Set messages and every patch:Set
// the plug-in sends back, which is all a real host knows of it.
//
// Audio files are raw interleaved stereo 32-bit floats, so the host needs no audio library and
// stays independent of the JUCE build inside the plug-in.
//
// Like a host that loads the whole LV2 path, it knows the plug-in classes of the LV2 core
// bundle (BREWLINGER_LV2_CORE_BUNDLE), and nothing else installed on the machine.

#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/atom/forge.h>
#include <lv2/atom/util.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/time/time.h>
#include <lv2/core/lv2.h>
#include <lv2/options/options.h>
#include <lv2/patch/patch.h>
#include <lv2/presets/presets.h>
#include <lv2/urid/urid.h>
#include <serd/serd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <sys/resource.h>

namespace
{
constexpr int numChannels = 2;
// Room for every parameter message the plug-in may send back in one block.
constexpr std::size_t atomOutputCapacity = 1 << 16;
// Rate, block and length of the silence played after a setting, so the plug-in applies it
// and reports what it changed.
constexpr double settleRate = 48000.0;
constexpr int settleBlockSize = 512;
constexpr int settleBlocks = 4;
constexpr const char* rdfsLabel = "http://www.w3.org/2000/01/rdf-schema#label";
constexpr const char* rdfValue = "http://www.w3.org/1999/02/22-rdf-syntax-ns#value";
constexpr const char* doapLicense = "http://usefulinc.com/ns/doap#license";
constexpr const char* savedStateUri = "urn:brewlinger:lv2host:saved-state";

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

// The URIDs of the messages the host writes and reads.
struct MessageUrids
{
    explicit MessageUrids (UridMap& urids)
        : sequence (urids.map (LV2_ATOM__Sequence)), chunk (urids.map (LV2_ATOM__Chunk)),
          object (urids.map (LV2_ATOM__Object)), urid (urids.map (LV2_ATOM__URID)), floatType (urids.map (LV2_ATOM__Float)),
          patchSet (urids.map (LV2_PATCH__Set)), patchGet (urids.map (LV2_PATCH__Get)),
          patchProperty (urids.map (LV2_PATCH__property)), patchValue (urids.map (LV2_PATCH__value)),
          longType (urids.map (LV2_ATOM__Long)), doubleType (urids.map (LV2_ATOM__Double)), timePosition (urids.map (LV2_TIME__Position)),
          timeFrame (urids.map (LV2_TIME__frame)), timeSpeed (urids.map (LV2_TIME__speed)), timeBeat (urids.map (LV2_TIME__beat)),
          timeBeatsPerMinute (urids.map (LV2_TIME__beatsPerMinute)), timeBeatsPerBar (urids.map (LV2_TIME__beatsPerBar)),
          timeBeatUnit (urids.map (LV2_TIME__beatUnit)), intType (urids.map (LV2_ATOM__Int))
    {
    }

    LV2_URID sequence, chunk, object, urid, floatType, patchSet, patchGet, patchProperty, patchValue;
    LV2_URID longType, doubleType, timePosition, timeFrame, timeSpeed, timeBeat, timeBeatsPerMinute, timeBeatsPerBar, timeBeatUnit,
        intType;
};

// Storage for one atom port: a sequence of messages going in, a sized chunk for what comes out.
struct AtomBuffer
{
    std::vector<uint64_t> storage = std::vector<uint64_t> (atomOutputCapacity / sizeof (uint64_t));
    LV2_Atom* atom() { return reinterpret_cast<LV2_Atom*> (storage.data()); }

    void resetAsOutputSpace (LV2_URID chunkType)
    {
        atom()->size = (uint32_t) (atomOutputCapacity - sizeof (LV2_Atom));
        atom()->type = chunkType;
    }
};

struct Port
{
    enum class Kind { audioIn, audioOut, control, atomIn, atomOut, other } kind = Kind::other;
    std::string symbol;
    float control = 0.0f;
    std::vector<float> audio;
    AtomBuffer atom;
};

// A patch message waiting for the next block: a Set carries a value, a Get none.
struct PendingMessage
{
    LV2_URID type, property;
    float value;
};

struct ParameterInfo
{
    std::string name, uri, label;
    float minimum, maximum, defaultValue;
    bool writable, readable;
};

struct PresetInfo
{
    std::string uri, label;
};

template <typename T, void (*release) (T*)>
struct Releaser
{
    void operator() (T* p) const { release (p); }
};
using WorldPtr = std::unique_ptr<LilvWorld, Releaser<LilvWorld, lilv_world_free>>;
using NodePtr = std::unique_ptr<LilvNode, Releaser<LilvNode, lilv_node_free>>;
using NodesPtr = std::unique_ptr<LilvNodes, Releaser<LilvNodes, lilv_nodes_free>>;
using InstancePtr = std::unique_ptr<LilvInstance, Releaser<LilvInstance, lilv_instance_free>>;
using StatePtr = std::unique_ptr<LilvState, Releaser<LilvState, lilv_state_free>>;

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

int fail (const std::string& message)
{
    std::fprintf (stderr, "brewlinger-lv2host: %s\n", message.c_str());
    return 1;
}

std::string asString (const LilvNode* node)
{
    return node != nullptr ? lilv_node_as_string (node) : "";
}

// The URI's part after the plug-in's own URI and separator: what JUCE calls the parameter id.
std::string shortNameOf (const std::string& uri)
{
    const auto colon = uri.rfind (':');
    return colon == std::string::npos ? uri : uri.substr (colon + 1);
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

// One loaded bundle: the lilv world, the plug-in, and what the bundle says about it.
struct LoadedBundle
{
    explicit LoadedBundle (const std::string& bundleDir)
    {
        NodePtr coreSpecification (bundleUri (BREWLINGER_LV2_CORE_BUNDLE));
        lilv_world_load_bundle (world.get(), coreSpecification.get());
        lilv_world_load_specifications (world.get());
        lilv_world_load_plugin_classes (world.get());

        NodePtr bundle (bundleUri (bundleDir));
        lilv_world_load_bundle (world.get(), bundle.get());
        plugin = findPluginInBundle (world.get(), bundle.get());
    }

    NodePtr bundleUri (std::string dir) const
    {
        if (dir.empty() || dir.back() != '/')
            dir += '/';
        return NodePtr (lilv_new_file_uri (world.get(), nullptr, dir.c_str()));
    }

    NodePtr uri (const char* text) const { return NodePtr (lilv_new_uri (world.get(), text)); }

    float number (const LilvNode* subject, const char* predicate) const
    {
        NodePtr value (lilv_world_get (world.get(), subject, uri (predicate).get(), nullptr));
        return value != nullptr ? lilv_node_as_float (value.get()) : NAN;
    }

    std::string label (const LilvNode* subject) const
    {
        NodePtr value (lilv_world_get (world.get(), subject, uri (rdfsLabel).get(), nullptr));
        return asString (value.get());
    }

    // The parameters a host can write through patch:Set, as lilv reads them from the bundle.
    std::vector<ParameterInfo> parameters() const
    {
        const auto* pluginUri = lilv_plugin_get_uri (plugin);
        const auto readable = uri (LV2_PATCH__readable);
        NodesPtr writable (lilv_world_find_nodes (world.get(), pluginUri, uri (LV2_PATCH__writable).get(), nullptr));
        std::vector<ParameterInfo> result;
        LILV_FOREACH (nodes, i, writable.get())
        {
            const auto* node = lilv_nodes_get (writable.get(), i);
            const std::string text = asString (node);
            result.push_back ({ shortNameOf (text), text, label (node), number (node, LV2_CORE__minimum),
                                number (node, LV2_CORE__maximum), number (node, LV2_CORE__default), true,
                                lilv_world_ask (world.get(), pluginUri, readable.get(), node) });
        }
        return result;
    }

    // The labelled values a host may offer for a parameter, as (label, value) in the bundle's order.
    std::vector<std::pair<std::string, float>> scalePoints (const std::string& parameterUri) const
    {
        NodePtr parameter (lilv_new_uri (world.get(), parameterUri.c_str()));
        NodesPtr points (lilv_world_find_nodes (world.get(), parameter.get(), uri (LV2_CORE__scalePoint).get(), nullptr));
        std::vector<std::pair<std::string, float>> result;
        LILV_FOREACH (nodes, i, points.get())
        {
            const auto* point = lilv_nodes_get (points.get(), i);
            result.emplace_back (label (point), number (point, rdfValue));
        }
        return result;
    }

    // The most specific class the bundle gives the plug-in, as hosts file it.
    std::string pluginClass() const
    {
        return asString (lilv_plugin_class_get_uri (lilv_plugin_get_class (plugin)));
    }

    std::vector<std::string> values (const char* predicate) const
    {
        NodesPtr nodes (lilv_plugin_get_value (plugin, uri (predicate).get()));
        std::vector<std::string> result;
        LILV_FOREACH (nodes, i, nodes.get())
            result.push_back (asString (lilv_nodes_get (nodes.get(), i)));
        return result;
    }

    std::vector<PresetInfo> presets() const
    {
        NodesPtr related (lilv_plugin_get_related (plugin, uri (LV2_PRESETS__Preset).get()));
        std::vector<PresetInfo> result;
        LILV_FOREACH (nodes, i, related.get())
        {
            const auto* node = lilv_nodes_get (related.get(), i);
            lilv_world_load_resource (world.get(), node);
            result.push_back ({ asString (node), label (node) });
        }
        return result;
    }

    WorldPtr world { lilv_world_new() };
    const LilvPlugin* plugin = nullptr;
};

Port::Kind kindOf (const LoadedBundle& bundle, const LilvPort* port)
{
    auto is = [&] (const char* uri) { return lilv_port_is_a (bundle.plugin, port, bundle.uri (uri).get()); };
    const bool input = is (LV2_CORE__InputPort);
    if (is (LV2_CORE__AudioPort))
        return input ? Port::Kind::audioIn : Port::Kind::audioOut;
    if (is (LV2_CORE__ControlPort))
        return Port::Kind::control;
    if (is (LV2_ATOM__AtomPort))
        return input ? Port::Kind::atomIn : Port::Kind::atomOut;
    return Port::Kind::other;
}

const char* kindName (Port::Kind kind)
{
    switch (kind)
    {
        case Port::Kind::audioIn: return "audio-in";
        case Port::Kind::audioOut: return "audio-out";
        case Port::Kind::control: return "control";
        case Port::Kind::atomIn: return "atom-in";
        case Port::Kind::atomOut: return "atom-out";
        case Port::Kind::other: break;
    }
    return "other";
}

std::vector<Port> describePorts (const LoadedBundle& bundle, int blockSize)
{
    const auto numPorts = lilv_plugin_get_num_ports (bundle.plugin);
    std::vector<float> defaults (numPorts, NAN);
    lilv_plugin_get_port_ranges_float (bundle.plugin, nullptr, nullptr, defaults.data());

    std::vector<Port> ports (numPorts);
    for (uint32_t index = 0; index < numPorts; ++index)
    {
        auto& port = ports[index];
        const auto* lilvPort = lilv_plugin_get_port_by_index (bundle.plugin, index);
        port.kind = kindOf (bundle, lilvPort);
        port.symbol = asString (lilv_port_get_symbol (bundle.plugin, lilvPort));
        port.control = std::isnan (defaults[index]) ? 0.0f : defaults[index];
        if (port.kind == Port::Kind::audioIn || port.kind == Port::Kind::audioOut)
            port.audio.assign ((std::size_t) blockSize, 0.0f);
    }
    return ports;
}

// One running instance of the plug-in, with its ports and the host's view of its parameters.
class HostedInstance
{
public:
    HostedInstance (const LoadedBundle& b, UridMap& u, double sampleRate, int blockSize)
        : bundle (b), urids (u), messages (u), features (u, blockSize), ports (describePorts (b, blockSize)),
          instance (lilv_plugin_instantiate (b.plugin, sampleRate, features.featureList.data()))
    {
        for (const auto& parameter : b.parameters())
        {
            const auto urid = urids.map (parameter.uri.c_str());
            names[parameter.name] = urid;
            known[urid] = parameter.defaultValue;
        }
        if (instance == nullptr)
            return;
        connectPorts();
        lilv_instance_activate (instance.get());
    }

    ~HostedInstance()
    {
        if (instance != nullptr)
            lilv_instance_deactivate (instance.get());
    }

    bool isValid() const { return instance != nullptr; }
    bool hasParameter (const std::string& name) const { return names.count (name) != 0; }

    void queueSet (const std::string& name, float value)
    {
        pending.push_back ({ messages.patchSet, names.at (name), value });
        known[names.at (name)] = value;
    }

    void queueGet (const std::string& name) { pending.push_back ({ messages.patchGet, names.at (name), 0.0f }); }

    // The transport rolls from the top of the song at this tempo. Like Ardour and jalv, the host
    // tells the plug-in only when the transport changes: here once, with the first block.
    void startTransport (float beatsPerMinute) { transportBpm = beatsPerMinute; }

    // Restoring calls into the plug-in outside run(), which LV2 allows while no block runs.
    bool restore (const LilvState* state)
    {
        if (state == nullptr)
            return false;
        lilv_state_restore (state, instance.get(), &HostedInstance::setPortValue, this, 0, features.featureList.data());
        return true;
    }

    StatePtr save()
    {
        return StatePtr (lilv_state_new_from_instance (bundle.plugin, instance.get(), &urids.mapFeatureData, nullptr, nullptr, nullptr,
                                                       nullptr, &HostedInstance::portValue, this, 0, features.featureList.data()));
    }

    // Tells the plug-in that nobody listens live (an offline export), through its free-wheeling port.
    void freeWheel()
    {
        for (auto& port : ports)
            if (port.kind == Port::Kind::control && port.symbol == "freeWheeling")
                port.control = 1.0f;
    }

    // Plays no faster than the samples last, as a sound card would ask for them.
    void playInRealTime (double rate) { realTimeRate = rate; }

    // Plays interleaved stereo through the plug-in block by block; the queued messages go with
    // the first block.
    std::vector<float> process (const std::vector<float>& input, int blockSize)
    {
        const std::size_t frames = input.size() / numChannels;
        std::vector<float> output (frames * numChannels, 0.0f);
        const auto started = std::chrono::steady_clock::now();

        for (std::size_t start = 0; start < frames; start += (std::size_t) blockSize)
        {
            if (realTimeRate > 0.0)
                std::this_thread::sleep_until (started + std::chrono::duration<double> ((double) start / realTimeRate));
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
                    writePendingMessages (port.atom);
                if (port.kind == Port::Kind::atomOut)
                    port.atom.resetAsOutputSpace (messages.chunk);
            }

            lilv_instance_run (instance.get(), (uint32_t) n);

            for (auto& port : ports)
            {
                if (port.kind == Port::Kind::audioOut && audioOut < numChannels)
                {
                    for (std::size_t i = 0; i < n; ++i)
                        output[(start + i) * numChannels + (std::size_t) audioOut] = port.audio[i];
                    ++audioOut;
                }
                if (port.kind == Port::Kind::atomOut)
                    readReportedValues (port.atom);
            }
        }
        return output;
    }

    // Silence long enough for the plug-in to apply what it was sent and report back.
    void settle()
    {
        process (std::vector<float> ((std::size_t) (settleBlocks * settleBlockSize * numChannels), 0.0f), settleBlockSize);
    }

    void printParameters() const
    {
        for (const auto& [name, urid] : names)
            std::printf ("parameter\t%s\t%.6g\n", name.c_str(), (double) known.at (urid));
    }

    int unexpectedReports = 0;

private:
    void connectPorts()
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
            lilv_instance_connect_port (instance.get(), index, data);
        }
    }

    void writePendingMessages (AtomBuffer& buffer)
    {
        LV2_Atom_Forge forge;
        lv2_atom_forge_init (&forge, &urids.mapFeatureData);
        lv2_atom_forge_set_buffer (&forge, reinterpret_cast<uint8_t*> (buffer.atom()), atomOutputCapacity);
        LV2_Atom_Forge_Frame sequence;
        lv2_atom_forge_sequence_head (&forge, &sequence, 0);
        if (transportBpm > 0.0f)
            writeTransportStart (forge);
        for (const auto& message : pending)
        {
            LV2_Atom_Forge_Frame object;
            lv2_atom_forge_frame_time (&forge, 0);
            lv2_atom_forge_object (&forge, &object, 0, message.type);
            lv2_atom_forge_key (&forge, messages.patchProperty);
            lv2_atom_forge_urid (&forge, message.property);
            if (message.type == messages.patchSet)
            {
                lv2_atom_forge_key (&forge, messages.patchValue);
                lv2_atom_forge_float (&forge, message.value);
            }
            lv2_atom_forge_pop (&forge, &object);
        }
        lv2_atom_forge_pop (&forge, &sequence);
        pending.clear();
    }

    void writeTransportStart (LV2_Atom_Forge& forge)
    {
        LV2_Atom_Forge_Frame object;
        lv2_atom_forge_frame_time (&forge, 0);
        lv2_atom_forge_object (&forge, &object, 0, messages.timePosition);
        lv2_atom_forge_key (&forge, messages.timeFrame);
        lv2_atom_forge_long (&forge, 0);
        lv2_atom_forge_key (&forge, messages.timeSpeed);
        lv2_atom_forge_float (&forge, 1.0f);
        lv2_atom_forge_key (&forge, messages.timeBeat);
        lv2_atom_forge_double (&forge, 0.0);
        lv2_atom_forge_key (&forge, messages.timeBeatsPerMinute);
        lv2_atom_forge_float (&forge, transportBpm);
        lv2_atom_forge_key (&forge, messages.timeBeatsPerBar);
        lv2_atom_forge_float (&forge, 4.0f);
        lv2_atom_forge_key (&forge, messages.timeBeatUnit);
        lv2_atom_forge_int (&forge, 4);
        lv2_atom_forge_pop (&forge, &object);
        transportBpm = 0.0f;
    }

    // A parameter the plug-in changed itself comes back as a patch:Set; anything else it sends
    // about a parameter the bundle does not declare is a fault worth counting.
    void readReportedValues (AtomBuffer& buffer)
    {
        auto* sequence = reinterpret_cast<LV2_Atom_Sequence*> (buffer.atom());
        if (sequence->atom.type != messages.sequence)
            return;
        LV2_ATOM_SEQUENCE_FOREACH (sequence, event)
        {
            if (event->body.type != messages.object)
                continue;
            const auto* object = reinterpret_cast<const LV2_Atom_Object*> (&event->body);
            if (object->body.otype != messages.patchSet)
                continue;
            const LV2_Atom* property = nullptr;
            const LV2_Atom* value = nullptr;
            lv2_atom_object_get (object, messages.patchProperty, &property, messages.patchValue, &value, 0);
            const bool wellFormed = property != nullptr && property->type == messages.urid && value != nullptr
                                    && value->type == messages.floatType;
            const auto urid = wellFormed ? reinterpret_cast<const LV2_Atom_URID*> (property)->body : 0;
            if (! wellFormed || known.count (urid) == 0)
            {
                ++unexpectedReports;
                continue;
            }
            known[urid] = reinterpret_cast<const LV2_Atom_Float*> (value)->body;
        }
    }

    Port* portNamed (const char* symbol)
    {
        for (auto& port : ports)
            if (port.symbol == symbol && port.kind == Port::Kind::control)
                return &port;
        return nullptr;
    }

    static const void* portValue (const char* symbol, void* self, uint32_t* size, uint32_t* type)
    {
        auto& host = *static_cast<HostedInstance*> (self);
        auto* port = host.portNamed (symbol);
        *size = port != nullptr ? sizeof (float) : 0;
        *type = port != nullptr ? host.messages.floatType : 0;
        return port != nullptr ? &port->control : nullptr;
    }

    static void setPortValue (const char* symbol, void* self, const void* value, uint32_t size, uint32_t type)
    {
        auto& host = *static_cast<HostedInstance*> (self);
        if (auto* port = host.portNamed (symbol); port != nullptr && size == sizeof (float) && type == host.messages.floatType)
            std::memcpy (&port->control, value, sizeof (float));
    }

    const LoadedBundle& bundle;
    UridMap& urids;
    MessageUrids messages;
    HostFeatures features;
    std::vector<Port> ports;
    InstancePtr instance;
    std::map<std::string, LV2_URID> names;
    std::map<LV2_URID, float> known;
    std::vector<PendingMessage> pending;
    float transportBpm = 0.0f;
    double realTimeRate = 0.0;
};

StatePtr presetState (const LoadedBundle& bundle, UridMap& urids, const std::string& label)
{
    for (const auto& preset : bundle.presets())
        if (preset.label == label)
            return StatePtr (lilv_state_new_from_world (bundle.world.get(), &urids.mapFeatureData, bundle.uri (preset.uri.c_str()).get()));
    return {};
}

// Applies `--set NAME VALUE`, `--get NAME` and `--preset LABEL` in order; the patch messages
// go with the next block. Returns an error message, or nothing.
std::string applySettings (const LoadedBundle& bundle, UridMap& urids, HostedInstance& host, int argc, char* argv[], int first)
{
    for (int i = first; i < argc; ++i)
    {
        const std::string option = argv[i];
        const bool hasValue = i + 1 < argc;
        if (option == "--set" && i + 2 < argc && host.hasParameter (argv[i + 1]))
        {
            host.queueSet (argv[i + 1], (float) std::atof (argv[i + 2]));
            i += 2;
        }
        else if (option == "--get" && hasValue && host.hasParameter (argv[i + 1]))
            host.queueGet (argv[++i]);
        else if (option == "--transport" && hasValue && std::atof (argv[i + 1]) > 0.0)
            host.startTransport ((float) std::atof (argv[++i]));
        else if (option == "--freewheel")
            host.freeWheel();
        else if (option == "--real-time" && hasValue && std::atof (argv[i + 1]) > 0.0)
            host.playInRealTime (std::atof (argv[++i]));
        else if (option == "--preset" && hasValue)
        {
            if (! host.restore (presetState (bundle, urids, argv[++i]).get()))
                return std::string ("no preset labelled ") + argv[i];
        }
        else
            return "cannot use the setting " + option + (hasValue ? std::string (" ") + argv[i + 1] : std::string());
    }
    return {};
}

// Statements of one Turtle file whose value, resolved as lilv resolves it, is the file itself.
struct SelfReferenceScan
{
    SerdEnv* env;
    std::string document;
    std::vector<std::string> predicates;
};

SerdStatus noteSelfReference (void* handle, SerdStatementFlags, const SerdNode*, const SerdNode*, const SerdNode* predicate,
                              const SerdNode* object, const SerdNode*, const SerdNode*)
{
    auto& scan = *static_cast<SelfReferenceScan*> (handle);
    if (object->type != SERD_URI)
        return SERD_SUCCESS;
    SerdNode resolved = serd_env_expand_node (scan.env, object);
    if (resolved.buf != nullptr && scan.document == reinterpret_cast<const char*> (resolved.buf))
        scan.predicates.emplace_back (reinterpret_cast<const char*> (predicate->buf));
    serd_node_free (&resolved);
    return SERD_SUCCESS;
}

SerdStatus followBase (void* handle, const SerdNode* base)
{
    return serd_env_set_base_uri (static_cast<SelfReferenceScan*> (handle)->env, base);
}

std::vector<std::string> selfReferences (const std::filesystem::path& file)
{
    SerdNode document = serd_node_new_file_uri (reinterpret_cast<const uint8_t*> (file.c_str()), nullptr, nullptr, true);
    SelfReferenceScan scan { serd_env_new (&document), reinterpret_cast<const char*> (document.buf), {} };
    SerdReader* reader = serd_reader_new (SERD_TURTLE, &scan, nullptr, followBase, nullptr, noteSelfReference, nullptr);
    serd_reader_read_file (reader, document.buf);
    serd_reader_free (reader);
    serd_env_free (scan.env);
    serd_node_free (&document);
    return scan.predicates;
}

int describe (const LoadedBundle& bundle, const std::string& bundleDir)
{
    std::printf ("class\t%s\n", bundle.pluginClass().c_str());
    for (const auto& licence : bundle.values (doapLicense))
        std::printf ("license\t%s\n", licence.c_str());
    for (const auto& [kind, node] : { std::pair { "author", lilv_plugin_get_author_name (bundle.plugin) },
                                      std::pair { "author-email", lilv_plugin_get_author_email (bundle.plugin) },
                                      std::pair { "author-homepage", lilv_plugin_get_author_homepage (bundle.plugin) } })
    {
        const NodePtr owned (node);
        if (owned != nullptr)
            std::printf ("%s\t%s\n", kind, asString (owned.get()).c_str());
    }
    for (const auto& entry : std::filesystem::directory_iterator (bundleDir))
        if (entry.path().extension() == ".ttl")
            for (const auto& predicate : selfReferences (entry.path()))
                std::printf ("self-reference\t%s\t%s\n", entry.path().filename().c_str(), predicate.c_str());

    for (const auto& port : describePorts (bundle, 1))
        std::printf ("port\t%s\t%s\n", kindName (port.kind), port.symbol.c_str());
    for (const auto& p : bundle.parameters())
    {
        std::printf ("parameter\t%s\t%s\t%g\t%g\t%g\t%s\n", p.name.c_str(), p.label.c_str(), (double) p.minimum,
                     (double) p.maximum, (double) p.defaultValue, p.readable ? "readable" : "write-only");
        for (const auto& [label, value] : bundle.scalePoints (p.uri))
            std::printf ("scalepoint\t%s\t%s\t%g\n", p.name.c_str(), label.c_str(), (double) value);
    }
    for (const auto& preset : bundle.presets())
        std::printf ("preset\t%s\t%s\n", preset.uri.c_str(), preset.label.c_str());
    return 0;
}

int process (const LoadedBundle& bundle, int argc, char* argv[], int first, bool reportParameters)
{
    const double sampleRate = std::atof (argv[first + 0]);
    const int blockSize = std::atoi (argv[first + 1]);
    if (sampleRate <= 0.0 || blockSize <= 0)
        return fail ("the sample rate and the block size must be positive");

    const auto input = readFloats (argv[first + 2]);
    if (input.empty())
        return fail ("the input holds no audio");

    UridMap urids;
    HostedInstance host (bundle, urids, sampleRate, blockSize);
    if (! host.isValid())
        return fail ("the plug-in refused to instantiate");
    if (const auto error = applySettings (bundle, urids, host, argc, argv, first + 4); ! error.empty())
        return fail (error);

    const auto output = host.process (input, blockSize);
    if (! writeFloats (argv[first + 3], output))
        return fail ("cannot write the output");
    if (reportParameters)
        host.printParameters();
    return host.unexpectedReports == 0 ? 0 : fail ("the plug-in sent malformed or unknown parameter messages");
}

int presets (const LoadedBundle& bundle)
{
    UridMap urids;
    HostedInstance host (bundle, urids, settleRate, settleBlockSize);
    if (! host.isValid())
        return fail ("the plug-in refused to instantiate");
    for (const auto& preset : bundle.presets())
    {
        if (! host.restore (presetState (bundle, urids, preset.label).get()))
            return fail ("cannot load the preset " + preset.label);
        host.settle();
        std::printf ("preset\t%s\n", preset.label.c_str());
        host.printParameters();
    }
    return host.unexpectedReports == 0 ? 0 : fail ("the plug-in sent malformed or unknown parameter messages");
}

std::string asTurtle (const LoadedBundle& bundle, UridMap& urids, const LilvState* state)
{
    char* text = lilv_state_to_string (bundle.world.get(), &urids.mapFeatureData, &urids.unmapFeatureData, state, savedStateUri, nullptr);
    std::string result = text != nullptr ? text : "";
    lilv_free (text);
    return result;
}

// Saves one instance's state as a host saves a session, as Turtle text, and restores that text
// into a second instance that has never seen the settings.
int stateRoundTrip (const LoadedBundle& bundle, int argc, char* argv[], int first)
{
    UridMap urids;
    HostedInstance original (bundle, urids, settleRate, settleBlockSize);
    HostedInstance fresh (bundle, urids, settleRate, settleBlockSize);
    if (! original.isValid() || ! fresh.isValid())
        return fail ("the plug-in refused to instantiate");
    if (const auto error = applySettings (bundle, urids, original, argc, argv, first); ! error.empty())
        return fail (error);
    original.settle();

    const auto saved = original.save();
    const auto text = asTurtle (bundle, urids, saved.get());
    if (text.empty())
        return fail ("the state could not be saved");
    const StatePtr reloaded (lilv_state_new_from_string (bundle.world.get(), &urids.mapFeatureData, text.c_str()));
    if (! fresh.restore (reloaded.get()))
        return fail ("the saved state could not be read back");
    fresh.settle();

    const auto savedAgain = fresh.save();
    std::printf ("state\t%s\n", lilv_state_equals (saved.get(), savedAgain.get()) ? "same" : "different");
    fresh.printParameters();
    return original.unexpectedReports + fresh.unexpectedReports == 0 ? 0 : fail ("the plug-in sent malformed or unknown parameter messages");
}

// The saved state of a fresh instance, as Turtle text, with its state string replaced.
std::string sessionWithStateString (const LoadedBundle& bundle, UridMap& urids, const std::string& stateString)
{
    HostedInstance source (bundle, urids, settleRate, settleBlockSize);
    if (! source.isValid())
        return {};
    auto text = asTurtle (bundle, urids, source.save().get());
    const auto key = text.find (asString (lilv_plugin_get_uri (bundle.plugin)) + ":StateString>");
    const auto open = key == std::string::npos ? key : text.find ('"', key);
    const auto close = open == std::string::npos ? open : text.find ('"', open + 1);
    if (close == std::string::npos)
        return {};
    return text.replace (open + 1, close - open - 1, stateString);
}

int restoreStateString (const LoadedBundle& bundle, const std::string& stateString)
{
    UridMap urids;
    const auto session = sessionWithStateString (bundle, urids, stateString);
    if (session.empty())
        return fail ("no state string in the saved state");
    HostedInstance target (bundle, urids, settleRate, settleBlockSize);
    const StatePtr state (lilv_state_new_from_string (bundle.world.get(), &urids.mapFeatureData, session.c_str()));
    if (! target.isValid() || ! target.restore (state.get()))
        return fail ("the session could not be read");
    target.settle();
    target.printParameters();

    rusage usage {};
    getrusage (RUSAGE_SELF, &usage);
    std::printf ("peak-memory-kb\t%ld\n", usage.ru_maxrss);
    return target.unexpectedReports == 0 ? 0 : fail ("the plug-in sent malformed or unknown parameter messages");
}

int usage()
{
    return fail ("usage: brewlinger-lv2host BUNDLE_DIR SAMPLE_RATE BLOCK_SIZE IN.f32 OUT.f32\n"
                 "       brewlinger-lv2host process BUNDLE_DIR SAMPLE_RATE BLOCK_SIZE IN.f32 OUT.f32 [SETTING]...\n"
                 "       brewlinger-lv2host describe|presets BUNDLE_DIR\n"
                 "       brewlinger-lv2host state-roundtrip BUNDLE_DIR [SETTING]...\n"
                 "       brewlinger-lv2host state-string BUNDLE_DIR TEXT\n"
                 "SETTING: --set NAME VALUE | --get NAME | --preset LABEL | --transport BPM | --freewheel | --real-time RATE");
}
} // namespace

int main (int argc, char* argv[])
{
    const std::string command = argc > 1 ? argv[1] : "";
    const bool isSubcommand = command == "process" || command == "describe" || command == "presets" || command == "state-roundtrip"
                              || command == "state-string";
    const int bundleArgument = isSubcommand ? 2 : 1;
    if (argc <= bundleArgument)
        return usage();

    const LoadedBundle bundle (argv[bundleArgument]);
    if (bundle.plugin == nullptr)
        return fail ("no plug-in in the bundle");

    if (command == "describe" && argc == 3)
        return describe (bundle, argv[bundleArgument]);
    if (command == "presets" && argc == 3)
        return presets (bundle);
    if (command == "state-roundtrip")
        return stateRoundTrip (bundle, argc, argv, 3);
    if (command == "state-string" && argc == 4)
        return restoreStateString (bundle, argv[3]);
    if (command == "process" && argc >= 7)
        return process (bundle, argc, argv, 3, true);
    if (! isSubcommand && argc == 6)
        return process (bundle, argc, argv, 2, false);
    return usage();
}
