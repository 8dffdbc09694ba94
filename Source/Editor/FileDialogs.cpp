#include "Editor/FileDialogs.h"

#include "Editor/EditorTexts.h"

namespace brewlinger
{

namespace
{
constexpr int saveFlags = juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles;
constexpr int openFlags = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles;

// A named file in one of the user's folders. A fresh account may not have the folder (the
// desktop's choice of Documents or Music), so a dialog never starts in one that does not exist:
// the home folder stands in for it.
juce::File userFolderChild (juce::File::SpecialLocationType folder, const char* fileName)
{
    auto location = juce::File::getSpecialLocation (folder);
    if (! location.isDirectory())
        location = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    return fileName == nullptr ? location : location.getChildFile (fileName);
}

juce::File withExtension (const juce::File& file, const char* extension)
{
    return file.hasFileExtension (extension) ? file : file.withFileExtension (extension);
}
} // namespace

FileDialogs::FileDialogs (BrewSession& s, const LoopRecorder& r, Tube& t, RecipeBar& b)
    : session (s), recorder (r), tube (t), recipes (b), chooserLauncher (std::make_unique<NativeFileChooserLauncher>())
{
    tube.getDragPad().onClick = [this] { launchExport(); };
    recipes.getSaveButton().onClick = [this] { launchSavePreset(); };
    recipes.getLoadButton().onClick = [this] { launchLoadPreset(); };
}

FileDialogs::~FileDialogs()
{
    tube.getDragPad().onClick = nullptr;
    recipes.getSaveButton().onClick = nullptr;
    recipes.getLoadButton().onClick = nullptr;
}

// One chooser is held; a new launch drops the old one, whose callback then never runs.
// An export dialog dropped that way must give up its guard here, or export would stay blocked.
void FileDialogs::launchChooser (const FileChooserRequest& request,
                                                    FileChooserLauncher::ResultCallback onResult, bool isExport)
{
    fileChooser.reset();
    exportChooserOpen = isExport;
    fileChooser = chooserLauncher->launch (request, std::move (onResult));
}

//==============================================================================
void FileDialogs::launchExport()
{
    if (exportChooserOpen || recorder.getState() != CaptureState::Previewing)
        return;

    launchChooser ({ EditorTexts::exportTitle, userFolderChild (juce::File::userMusicDirectory, EditorTexts::exportFileName),
                     EditorTexts::wavPattern, saveFlags },
                   [this] (const juce::File& result) { exportChosen (result); }, true);
}

void FileDialogs::exportChosen (juce::File result)
{
    exportChooserOpen = false;
    if (result.getFullPathName().isEmpty())
        return;

    result = withExtension (result, EditorTexts::wavExtension);
    // The export refuses by itself when the preview has gone while the dialog was open.
    showFileResult (session.exportRecycledWav (result), EditorTexts::wavExported, EditorTexts::wavExportFailed);
}

//==============================================================================
void FileDialogs::launchSavePreset()
{
    launchChooser ({ EditorTexts::savePresetTitle,
                     userFolderChild (juce::File::userDocumentsDirectory, EditorTexts::presetFileName),
                     EditorTexts::presetPattern, saveFlags },
                   [this] (const juce::File& result) { savePresetChosen (result); }, false);
}

void FileDialogs::savePresetChosen (juce::File result)
{
    if (result.getFullPathName().isEmpty())
        return;

    result = withExtension (result, EditorTexts::presetExtension);
    showFileResult (session.savePresetFile (result), EditorTexts::presetSaved, EditorTexts::saveFailed);
}

void FileDialogs::launchLoadPreset()
{
    launchChooser ({ EditorTexts::loadPresetTitle, userFolderChild (juce::File::userDocumentsDirectory, nullptr),
                     EditorTexts::presetPattern, openFlags },
                   [this] (const juce::File& result) { loadPresetChosen (result); }, false);
}

// Any file is attempted, whatever its extension: the load itself decides whether it is a preset.
void FileDialogs::loadPresetChosen (const juce::File& result)
{
    if (result.getFullPathName().isEmpty())
        return;

    const auto loaded = session.loadPresetFile (result);
    showFileResult (loaded, EditorTexts::presetLoaded, EditorTexts::loadFailed);
    // The sound is the preset's now, not the recipe's the selector showed.
    if (loaded.wasOk())
        recipes.showSelectorText (result.getFileNameWithoutExtension());
}

// A failure names its cause after the failure's own text.
void FileDialogs::showFileResult (const juce::Result& result, const char* done, const char* failed)
{
    if (result.wasOk())
        tube.showStatus (done);
    else
        tube.showError (failed + juce::String (EditorTexts::causeSeparator) + result.getErrorMessage().toUpperCase());
}

} // namespace brewlinger
