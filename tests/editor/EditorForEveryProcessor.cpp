#include "Editor/PluginEntry.h"

// The tests build processors themselves, as the plug-in's entry point would: their windows are
// the real editor from the start of the program.
namespace
{
[[maybe_unused]] const bool editorInUse = (brewlinger::useBrewlingerEditor(), true);
}
