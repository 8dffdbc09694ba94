#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace brewlinger
{

// What the editor asks of one file dialog.
struct FileChooserRequest
{
    juce::String title;
    juce::File initialLocation;
    juce::String pattern;
    int flags = 0;
};

// The editor's only way to a file dialog. The native launcher opens JUCE's chooser; tests put
// in their own launcher and answer the dialog with a file of their choice, without a window.
class FileChooserLauncher
{
public:
    // Receives the chosen file, or an empty File when the dialog was cancelled.
    using ResultCallback = std::function<void (const juce::File&)>;

    virtual ~FileChooserLauncher() = default;

    // Opens the dialog. The returned chooser (null when the launcher keeps none) is owned by the
    // editor; destroying it closes the dialog without calling back.
    virtual std::unique_ptr<juce::FileChooser> launch (const FileChooserRequest&, ResultCallback) = 0;
};

class NativeFileChooserLauncher : public FileChooserLauncher
{
public:
    std::unique_ptr<juce::FileChooser> launch (const FileChooserRequest& request, ResultCallback onResult) override
    {
        auto chooser = std::make_unique<juce::FileChooser> (request.title, request.initialLocation, request.pattern);
        chooser->launchAsync (request.flags, [onResult = std::move (onResult)] (const juce::FileChooser& finished)
                              { onResult (finished.getResult()); });
        return chooser;
    }
};

} // namespace brewlinger
