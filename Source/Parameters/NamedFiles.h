#pragma once

// A file a person names (an input, a preset, a file in a folder run) is looked at before anything
// opens it: opening a FIFO with no writer blocks for ever, and a device never ends.
// Any thread; nothing is kept.

#include <juce_core/juce_core.h>

#include <filesystem>
#include <system_error>

namespace brewlinger
{

// Why the path cannot be read as a file ("does not exist", "is a folder", ...), or nothing when
// it names a regular file, links followed.
inline juce::String whyNotARegularFile (const juce::File& file)
{
    std::error_code error;
    using Type = std::filesystem::file_type;
    switch (std::filesystem::status (file.getFullPathName().toStdString(), error).type())
    {
        case Type::regular: return {};
        case Type::not_found: return "does not exist";
        case Type::directory: return "is a folder";
        case Type::none: return "cannot be read";
        case Type::symlink: // status() follows links
        case Type::block:
        case Type::character:
        case Type::fifo:
        case Type::socket:
        case Type::unknown: break;
    }
    return "is not a regular file (a pipe, device or socket)";
}

} // namespace brewlinger
