#pragma once

// A file a person names (an input, a preset, a file in a folder run) is looked at before anything
// opens it: opening a FIFO with no writer blocks for ever, and a device never ends. A file written
// for a person goes through a temporary file beside it, named so that nobody takes it for theirs.
// Any thread; nothing is kept.

#include <juce_core/juce_core.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include <signal.h>
#include <unistd.h>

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

// Why a file cannot be written at that path ("folder does not exist", ...), or nothing, as far as
// the path tells before anything is written.
inline juce::String whyNotWritable (const juce::File& file)
{
    const auto folder = file.getParentDirectory();
    if (file == juce::File() || ! folder.isDirectory())
        return "folder does not exist";
    if (file.isDirectory())
        return "a folder has that name";
    if (! folder.hasWriteAccess() || (file.existsAsFile() && ! file.hasWriteAccess()))
        return "folder cannot be written";
    return {};
}

namespace detail
{
inline juce::String temporaryPrefixFor (const juce::File& target)
{
    return "." + target.getFileName() + ".brewlinger-";
}
constexpr const char* temporarySuffix = ".part";
} // namespace detail

// Where a file is written before it is moved onto `target`: beside it, so the move stays on one
// disk; hidden and not named as audio, so a folder run over that folder never takes it for an
// input; and naming the process writing it, so that a later run can tell what a killed process
// left from what another one is still writing.
inline juce::File temporaryFileFor (const juce::File& target)
{
    return target.getSiblingFile (detail::temporaryPrefixFor (target) + juce::String ((int) ::getpid()) + detail::temporarySuffix);
}

// Removes the temporary files of `target` whose process no longer runs (killed outright, it could
// not clean up after itself).
inline void removeLeftoverTemporaryFiles (const juce::File& target)
{
    const auto prefix = detail::temporaryPrefixFor (target);
    for (const auto& file : target.getParentDirectory().findChildFiles (juce::File::findFiles, false, juce::String ("*") + detail::temporarySuffix))
    {
        const auto name = file.getFileName();
        const auto pidText = name.substring (prefix.length()).dropLastCharacters ((int) std::strlen (detail::temporarySuffix));
        const bool isPid = name.startsWith (prefix) && pidText.isNotEmpty() && pidText.length() <= 10 && pidText.containsOnly ("0123456789");
        if (isPid && ::kill ((pid_t) pidText.getLargeIntValue(), 0) != 0 && errno == ESRCH)
            file.deleteFile();
    }
}

} // namespace brewlinger
