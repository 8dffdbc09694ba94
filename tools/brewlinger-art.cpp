// brewlinger-art: draws the maker's logo and writes it as the embedded JPEG of Resources/.
//
//   brewlinger-art [output folder] [preview folder]
//
// The output folder defaults to ./Resources. When a preview folder is given, PNG copies of the
// logo and of the editor's face at its smallest, opening and largest sizes are written there for
// a look by eye. The face is the editor's own drawing (FaceArt), which the editor paints at run
// time; nothing of it is stored.
//
//   brewlinger-art --icon SIZE FILE
//
// draws the standalone application's icon as a SIZE x SIZE PNG (the build makes the packaged
// icon this way).

#include "Editor/FaceArt.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <iostream>

namespace
{
constexpr std::pair<int, int> previewSizes[] { { 800, 600 }, { 1000, 750 }, { 1400, 1050 } };

bool writeImage (juce::ImageFileFormat& format, const juce::Image& image, const juce::File& file)
{
    file.deleteFile();
    juce::FileOutputStream stream (file);
    return stream.openedOk() && format.writeImageToStream (image, stream);
}

int writeIcon (const juce::String& sizeText, const juce::String& path)
{
    constexpr int minSize = 16, maxSize = 1024;
    const auto size = sizeText.getIntValue();
    if (! sizeText.containsOnly ("0123456789") || size < minSize || size > maxSize || path.isEmpty())
    {
        std::cerr << "usage: brewlinger-art --icon SIZE FILE (SIZE " << minSize << " to " << maxSize << ")\n";
        return 2;
    }

    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (path);
    file.getParentDirectory().createDirectory();
    juce::PNGImageFormat png;
    if (! writeImage (png, brewlinger::FaceArt::renderIcon (size), file))
    {
        std::cerr << "brewlinger-art: could not write " << file.getFullPathName() << "\n";
        return 1;
    }
    return 0;
}
} // namespace

int main (int argc, char* argv[])
{
    juce::ScopedJuceInitialiser_GUI gui;
    if (argc > 1 && juce::String (argv[1]) == "--icon")
        return writeIcon (argc > 2 ? argv[2] : "", argc > 3 ? argv[3] : "");

    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile (argc > 1 ? argv[1] : "Resources");
    folder.createDirectory();

    const auto logoFile = folder.getChildFile ("thornvale-black-logo.jpg");
    const auto logo = brewlinger::FaceArt::renderLogo();
    juce::JPEGImageFormat jpeg;
    jpeg.setQuality (0.93f);
    if (! writeImage (jpeg, logo, logoFile))
    {
        std::cerr << "brewlinger-art: could not write into " << folder.getFullPathName() << "\n";
        return 1;
    }
    std::cout << logoFile.getFullPathName() << " (" << logoFile.getSize() << " bytes)\n";

    if (argc > 2)
    {
        const auto previews = juce::File::getCurrentWorkingDirectory().getChildFile (argv[2]);
        previews.createDirectory();
        juce::PNGImageFormat png;
        bool written = writeImage (png, logo, previews.getChildFile ("thornvale-black-logo.png"));
        for (const auto [w, h] : previewSizes)
            written = writeImage (png, brewlinger::FaceArt::renderFace (w, h, 1.0f),
                                  previews.getChildFile ("brewlinger-face-" + juce::String (w) + "x" + juce::String (h) + ".png"))
                      && written;
        if (! written)
        {
            std::cerr << "brewlinger-art: could not write the previews into " << previews.getFullPathName() << "\n";
            return 1;
        }
    }
    return 0;
}
