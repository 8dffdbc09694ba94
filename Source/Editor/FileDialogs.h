#pragma once

#include "Session/BrewSession.h"
#include "Editor/FileChooserLauncher.h"
#include "Capture/LoopRecorder.h"
#include "Editor/RecipeBar.h"
#include "Editor/Tube.h"

#include <memory>

namespace brewlinger
{

// The window's file dialogs: a click on the tube exports the recycled WAV, SAVE and LOAD write
// and read preset files; each answers on the status line. One dialog is open at a time: a new
// launch drops the old one, whose callback then never runs.
//
// Message thread only.
class FileDialogs
{
public:
    FileDialogs (BrewSession&, const LoopRecorder&, Tube&, RecipeBar&);
    ~FileDialogs();

    // Replaces how dialogs are shown (the platform's own by default).
    void setLauncher (std::unique_ptr<FileChooserLauncher> launcher) { chooserLauncher = std::move (launcher); }
    bool isExportChooserOpen() const noexcept { return exportChooserOpen; }

    // SAVE's and LOAD's dialogs, also for the app's Options menu: one way to keep a sound.
    void launchSavePreset();
    void launchLoadPreset();

private:
    void launchChooser (const FileChooserRequest&, FileChooserLauncher::ResultCallback, bool isExport);
    void launchExport();
    void exportChosen (juce::File result);
    void savePresetChosen (juce::File result);
    void loadPresetChosen (const juce::File& result);
    void showFileResult (const juce::Result& result, const char* done, const char* failed);

    BrewSession& session;
    const LoopRecorder& recorder;
    Tube& tube;
    RecipeBar& recipes;

    std::unique_ptr<FileChooserLauncher> chooserLauncher;
    std::unique_ptr<juce::FileChooser> fileChooser;
    bool exportChooserOpen = false;

    JUCE_DECLARE_NON_COPYABLE (FileDialogs)
};

} // namespace brewlinger
