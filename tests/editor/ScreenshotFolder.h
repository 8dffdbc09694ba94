#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

// Screenshots for a look by eye go to the folder BREWLINGER_SHOTS names (created if need be);
// without it the screenshot tests skip.
inline std::optional<juce::File> screenshotFolder()
{
    const char* folderName = std::getenv ("BREWLINGER_SHOTS");
    if (folderName == nullptr)
        return std::nullopt;
    const juce::File folder (folderName);
    folder.createDirectory();
    return folder;
}

inline void writePng (const juce::Image& image, const juce::File& file)
{
    file.deleteFile();
    juce::FileOutputStream stream (file);
    ASSERT_TRUE (stream.openedOk()) << file.getFullPathName();
    juce::PNGImageFormat png;
    EXPECT_TRUE (png.writeImageToStream (image, stream));
}
