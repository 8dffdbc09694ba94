// The LV2 entry point, standing in front of JUCE's (renamed at build time, see CMakeLists.txt): a
// host's session file is outside input, and JUCE's wrapper sizes a block from the size written at
// the front of the state string before anything checks it. Restoring a state hands JUCE a
// retrieve function that gives it the state string only when checkEncodedState takes it; a
// refused string leaves the plug-in as it was, and the restore reports the failure to the host.
// Everything else is JUCE's descriptor, unchanged.
//
// Thread contract: LV2's. Instantiation, clean-up and restore run on the host's threads for them,
// never on the audio thread; the table of each instance's keys is guarded by a mutex for hosts
// that instantiate on several threads.

#include "JuceCompat.h"
#include "Parameters/EncodedState.h"

#include <lv2/atom/atom.h>
#include <lv2/core/lv2.h> // declares JUCE's entry point under its new name
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <cstring>
#include <map>
#include <mutex>

#undef lv2_descriptor

namespace
{
// The keys of one instance's host map that restoring needs; the restore call brings no map.
struct StateKeys
{
    LV2_URID stateString = 0;
    LV2_URID atomString = 0;
};

std::mutex keysLock;
std::map<LV2_Handle, StateKeys> keysOfInstances;

const LV2_Descriptor& juceDescriptor()
{
    return *juceLv2Descriptor (0);
}

const LV2_State_Interface& juceStateInterface()
{
    return *static_cast<const LV2_State_Interface*> (juceDescriptor().extension_data (LV2_STATE__interface));
}

const LV2_URID_Map* findMap (const LV2_Feature* const* features)
{
    for (auto* const* feature = features; feature != nullptr && *feature != nullptr; ++feature)
        if (std::strcmp ((*feature)->URI, LV2_URID__map) == 0)
            return static_cast<const LV2_URID_Map*> ((*feature)->data);
    return nullptr;
}

LV2_Handle instantiate (const LV2_Descriptor*, double sampleRate, const char* bundlePath, const LV2_Feature* const* features)
{
    auto* instance = juceDescriptor().instantiate (&juceDescriptor(), sampleRate, bundlePath, features);
    const auto* map = findMap (features);
    if (instance != nullptr && map != nullptr)
    {
        const auto stateKey = juce::String (JucePlugin_LV2URI) + brewlinger::compat::lv2StateKeySuffix;
        const StateKeys keys { map->map (map->handle, stateKey.toRawUTF8()), map->map (map->handle, LV2_ATOM__String) };
        const std::lock_guard<std::mutex> lock (keysLock);
        keysOfInstances[instance] = keys;
    }
    return instance;
}

void cleanup (LV2_Handle instance)
{
    {
        const std::lock_guard<std::mutex> lock (keysLock);
        keysOfInstances.erase (instance);
    }
    juceDescriptor().cleanup (instance);
}

// What JUCE's restore retrieves through: the host's own function, with the state string checked.
struct CheckedRetrieve
{
    LV2_State_Retrieve_Function retrieve;
    LV2_State_Handle handle;
    StateKeys keys;
    bool refused = false;
};

const void* retrieveChecked (LV2_State_Handle handle, uint32_t key, size_t* size, uint32_t* type, uint32_t* flags)
{
    auto& checked = *static_cast<CheckedRetrieve*> (handle);
    const void* value = checked.retrieve (checked.handle, key, size, type, flags);
    if (value == nullptr || key != checked.keys.stateString || type == nullptr || *type != checked.keys.atomString)
        return value;
    if (size != nullptr && brewlinger::checkEncodedState (static_cast<const char*> (value), *size).isEmpty())
        return value;
    checked.refused = true;
    return nullptr;
}

LV2_State_Status restore (LV2_Handle instance, LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle, uint32_t flags,
                          const LV2_Feature* const* features)
{
    CheckedRetrieve checked { retrieve, handle, {} };
    {
        const std::lock_guard<std::mutex> lock (keysLock);
        const auto found = keysOfInstances.find (instance);
        if (found == keysOfInstances.end())
            return LV2_STATE_ERR_UNKNOWN; // no keys, no check: nothing is restored unchecked
        checked.keys = found->second;
    }
    const auto status = juceStateInterface().restore (instance, retrieveChecked, &checked, flags, features);
    return checked.refused ? LV2_STATE_ERR_UNKNOWN : status;
}

const void* extensionData (const char* uri)
{
    if (std::strcmp (uri, LV2_STATE__interface) == 0)
    {
        static const LV2_State_Interface checkedState { juceStateInterface().save, restore };
        return &checkedState;
    }
    return juceDescriptor().extension_data (uri);
}

LV2_Descriptor checkedDescriptor()
{
    auto descriptor = juceDescriptor();
    descriptor.instantiate = instantiate;
    descriptor.cleanup = cleanup;
    descriptor.extension_data = extensionData;
    return descriptor;
}
} // namespace

LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor (uint32_t index)
{
    if (index != 0)
        return nullptr;
    static const LV2_Descriptor descriptor = checkedDescriptor();
    return &descriptor;
}
