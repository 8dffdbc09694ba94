/*
 * Drives saving, loading and WAV export through their buttons, with a scripted chooser in place of
 * real file dialogs. A click makes the editor launch a request, the test inspects it and answers
 * with a file or a cancel, and the outcome is read from the status label and the disk. The answer
 * runs the editor's callback at once, so results can be checked on the next line. Export also
 * needs a preview, which startPreviewing must have produced, and has a guard against a second
 * dialog that several tests follow.
 */
#include "EditorTestSupport.h"

#include <gtest/gtest.h>

using Access = EditorTestAccess;
using Start = PreparedEditor::Start;

namespace
{
// Requests are compared with the whole flag set, so an extra flag, such as an overwrite warning,
// fails the tests too.
constexpr int saveFlags = juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles;
constexpr int openFlags = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles;

juce::String statusOf (BrewlingerAudioProcessorEditor& e) { return Access::statusLabel (e).getText(); }

float mix (BrewlingerAudioProcessor& p) { return p.getParameterTree().getRawParameterValue ("mix")->load(); }

// The name picked in a dialog and the file that ends up written.
struct ChosenName
{
    const char* chosen;
    const char* written;
};
} // namespace

TEST (EditorFileDialogs, SavingAddsTheExtensionOnlyWhenMissing)
{
    // A foreign extension is replaced, not kept in front: other.xml becomes other.brewlinger.
    const ChosenName cases[] = {
        { "plain", "plain.brewlinger" },
        { "kept.brewlinger", "kept.brewlinger" },
        { "other.xml", "other.brewlinger" },
    };

    OpenEditor open;
    // The editor owns the chooser, so this reference is good only while the editor is open and
    // keeps this launcher.
    auto& chooser = Access::useChooserLauncher<ScriptedFileChooser> (open.editor);
    ScratchFolder scratch;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.chosen);
        Access::saveButton (open.editor).onClick();
        // back() on an empty list is undefined, so the test must stop here if the click launched
        // nothing.
        ASSERT_FALSE (chooser.requests.empty());
        const auto& request = chooser.requests.back();
        EXPECT_EQ (request.title, "Save Brewlinger preset");
        EXPECT_EQ (request.pattern, "*.brewlinger");
        EXPECT_EQ (request.flags, saveFlags);
        EXPECT_EQ (request.initialLocation.getFileName(), "Brewlinger Preset.brewlinger");

        chooser.answer (scratch / c.chosen);
        EXPECT_EQ (statusOf (open.editor), "PRESET SAVED");
        EXPECT_TRUE ((scratch / c.written).existsAsFile());
    }
    // The file must exist under its completed name only, not under the bare one as well.
    EXPECT_FALSE ((scratch / "plain").exists());
}

TEST (EditorFileDialogs, SaveFailureAndCancelAreReported)
{
    OpenEditor open;
    auto& chooser = Access::useChooserLauncher<ScriptedFileChooser> (open.editor);
    ScratchFolder scratch;
    (scratch / "a-file").replaceWithText ("not a folder");

    Access::saveButton (open.editor).onClick();
    // The parent is an ordinary file, so the save fails whatever permissions the user running the
    // tests has.
    chooser.answer ((scratch / "a-file").getChildFile ("preset"));
    EXPECT_EQ (statusOf (open.editor), "SAVE FAILED - FOLDER DOES NOT EXIST");

    // Clears the earlier failure, so that the empty label below shows that the cancel itself
    // reported nothing.
    Access::statusLabel (open.editor).setText ("", juce::dontSendNotification);
    Access::saveButton (open.editor).onClick();
    chooser.answer (juce::File());
    EXPECT_TRUE (statusOf (open.editor).isEmpty());
}

TEST (EditorFileDialogs, LoadingAttemptsAnyExtensionAndReportsTheResult)
{
    OpenEditor open;
    auto& e = open.editor;
    auto& chooser = Access::useChooserLauncher<ScriptedFileChooser> (e);
    ScratchFolder scratch;

    // The file stores 0.25 and the live value then moves to 0.75, so reading 0.25 later proves
    // that the load changed it.
    open.processor.setParameterValue ("mix", 0.25f);
    ASSERT_TRUE (open.processor.savePresetFile (scratch / "renamed.txt"));
    open.processor.setParameterValue ("mix", 0.75f);

    Access::loadButton (e).onClick();
    // This refers into the chooser's list, which may move its elements on the next launch, so it
    // is used only before the next click.
    const auto& request = chooser.requests.back();
    EXPECT_EQ (request.title, "Load Brewlinger preset");
    EXPECT_EQ (request.pattern, "*.brewlinger");
    EXPECT_EQ (request.flags, openFlags);
    EXPECT_TRUE (request.initialLocation.isDirectory());

    chooser.answer (scratch / "renamed.txt");
    EXPECT_EQ (statusOf (e), "PRESET LOADED");
    EXPECT_NEAR (mix (open.processor), 0.25f, 1e-4f);
    EXPECT_EQ (Access::recipeBox (e).getText(), "renamed"); // not the recipe shown before

    (scratch / "broken.brewlinger").replaceWithText ("<not xml");
    Access::loadButton (e).onClick();
    chooser.answer (scratch / "broken.brewlinger");
    EXPECT_EQ (statusOf (e), "LOAD FAILED - IS CUT SHORT"); // the reason follows the failure

    Access::loadButton (e).onClick();
    chooser.answer (scratch / "missing.brewlinger");
    EXPECT_EQ (statusOf (e), "LOAD FAILED - DOES NOT EXIST");
}

TEST (EditorFileDialogs, ExportOpensOnlyWhilePreviewingAndOnlyOnce)
{
    PreparedEditor open;
    auto& e = open.editor;
    auto& chooser = Access::useChooserLauncher<ScriptedFileChooser> (e);
    auto& pad = Access::dragPad (e);

    // Captured, with the pad still visible from an earlier preview: the click does nothing.
    pad.setVisible (true);
    pad.onClick();
    EXPECT_TRUE (chooser.requests.empty());

    open.startPreviewing();
    pad.onClick();
    // The first dialog is still unanswered, so this click must not launch another.
    pad.onClick();
    ASSERT_EQ (chooser.requests.size(), 1u);
    const auto& request = chooser.requests.back();
    EXPECT_EQ (request.title, "Export recycled pattern as WAV");
    EXPECT_EQ (request.pattern, "*.wav");
    EXPECT_EQ (request.flags, saveFlags);
    EXPECT_EQ (request.initialLocation.getFileName(), "Brewlinger ReCycle.wav");
    EXPECT_TRUE (Access::exportChooserOpen (e));

    // A cancel must release the guard too, and leave the preview's own status text in place.
    chooser.answer (juce::File());
    EXPECT_FALSE (Access::exportChooserOpen (e));
    EXPECT_EQ (statusOf (e), "PREVIEWING - DRAG OR SAVE");
}

TEST (EditorFileDialogs, ExportWritesAWavNamedWithItsExtension)
{
    const ChosenName cases[] = {
        { "loop", "loop.wav" },
        { "loop.aiff", "loop.wav" },
        { "kept.wav", "kept.wav" },
    };

    // One preview serves all three exports, so exporting must not use it up.
    PreparedEditor open;
    open.startPreviewing();
    auto& e = open.editor;
    auto& chooser = Access::useChooserLauncher<ScriptedFileChooser> (e);
    ScratchFolder scratch;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.chosen);
        Access::dragPad (e).onClick();
        chooser.answer (scratch / c.chosen);
        EXPECT_EQ (statusOf (e), "RECYCLED WAV EXPORTED");
        // A plain PCM WAV header takes 44 bytes, so a larger file holds audio as well. A missing
        // file has size 0 and fails here.
        EXPECT_GT ((scratch / c.written).getSize(), 44);
        EXPECT_FALSE (Access::exportChooserOpen (e));
    }
    // Neither chosen name without .wav may be left beside the finished file.
    EXPECT_FALSE ((scratch / "loop").exists());
    EXPECT_FALSE ((scratch / "loop.aiff").exists());
}

TEST (EditorFileDialogs, ExportFailsWhenTheFileCannotBeWrittenOrThePreviewHasGone)
{
    PreparedEditor open;
    open.startPreviewing();
    auto& e = open.editor;
    auto& chooser = Access::useChooserLauncher<ScriptedFileChooser> (e);
    ScratchFolder scratch;
    (scratch / "a-file").replaceWithText ("not a folder");

    Access::dragPad (e).onClick();
    chooser.answer ((scratch / "a-file").getChildFile ("loop.wav"));
    EXPECT_EQ (statusOf (e), "WAV EXPORT FAILED - FOLDER DOES NOT EXIST");

    (scratch / "taken.wav").createDirectory();
    // This click also relies on the failed export before it having released the guard.
    Access::dragPad (e).onClick();
    chooser.answer (scratch / "taken.wav");
    EXPECT_EQ (statusOf (e), "WAV EXPORT FAILED - A FOLDER HAS THAT NAME");

    // RECYCLE leaves Previewing while the dialog is open.
    Access::dragPad (e).onClick();
    Access::recycleButton (e).onClick();
    chooser.answer (scratch / "late.wav");
    EXPECT_EQ (statusOf (e), "WAV EXPORT FAILED - NO REBUILT BAR TO EXPORT");
    // The bar is looked for when the answer arrives, not when the dialog opens, and without one no
    // file may be created.
    EXPECT_FALSE ((scratch / "late.wav").exists());
    EXPECT_FALSE (Access::exportChooserOpen (e));
}

// The replaced export dialog never calls back; its guard must not block export for good.
TEST (EditorFileDialogs, ASaveOrLoadLaunchThatReplacesTheExportDialogReleasesItsGuard)
{
    // Both buttons launch through the same chooser, so either can replace the export dialog.
    for (const bool viaSave : { true, false })
    {
        PreparedEditor open;
        open.startPreviewing();
        auto& e = open.editor;
        auto& chooser = Access::useChooserLauncher<ScriptedFileChooser> (e);

        Access::dragPad (e).onClick();
        ASSERT_TRUE (Access::exportChooserOpen (e));
        (viaSave ? Access::saveButton (e) : Access::loadButton (e)).onClick();
        // The scripted chooser overwrites the old callback without calling it, so the guard can
        // only have been released by the new launch.
        EXPECT_FALSE (Access::exportChooserOpen (e));

        Access::dragPad (e).onClick();
        // Counts the export, the dialog that replaced it and the second export; a guard still held
        // would leave two.
        EXPECT_EQ (chooser.requests.size(), 3u);
        EXPECT_EQ (chooser.requests.back().title, "Export recycled pattern as WAV");
    }
}

// On a fresh account the desktop's Documents and Music folders may not exist yet: every dialog
// starts in a folder that does (the home folder), so SAVE and the export work from the first
// click.
TEST (EditorFileDialogs, DialogsStartInAFolderThatExistsOnAFreshAccount)
{
    ScratchFolder home;
    // HOME belongs to the whole process, so the old value is kept and put back at the end for the
    // tests that follow.
    const auto previousHome = juce::SystemStats::getEnvironmentVariable ("HOME", {});
    // Set before the editor opens and any dialog is launched, so that JUCE finds the empty folder
    // as the home folder.
    setenv ("HOME", home.folder.getFullPathName().toRawUTF8(), 1);

    PreparedEditor open;
    open.startPreviewing();
    auto& e = open.editor;
    auto& chooser = Access::useChooserLauncher<ScriptedFileChooser> (e);
    Access::saveButton (e).onClick();
    // Accepts the suggested file unchanged, as a user does who only confirms the dialog. Answering
    // adds no request, so back() below is still this one.
    chooser.answer (chooser.requests.back().initialLocation);
    EXPECT_EQ (chooser.requests.back().initialLocation.getParentDirectory(), home.folder);
    EXPECT_EQ (statusOf (e), "PRESET SAVED");

    Access::dragPad (e).onClick();
    chooser.answer (chooser.requests.back().initialLocation);
    EXPECT_EQ (chooser.requests.back().initialLocation.getParentDirectory(), home.folder);
    EXPECT_EQ (statusOf (e), "RECYCLED WAV EXPORTED");

    Access::loadButton (e).onClick();
    // Loading suggests no file name, so the location is the home folder itself and not a file
    // inside it.
    EXPECT_EQ (chooser.requests.back().initialLocation, home.folder);
    setenv ("HOME", previousHome.toRawUTF8(), 1);
}
