/*
 * Writes PNG pictures of the editor in several states at three window sizes, and skips itself when
 * no folder is set. Each state gets a freshly opened editor in its own scope, so nothing carries
 * over from one picture to the next. The editor is sized first, then brought into its state by
 * clicks and hand-run ticks, and only then drawn.
 */
#include "EditorTestSupport.h"
#include "ScreenshotFolder.h"
#include "WindowOnScreen.h"

#include <gtest/gtest.h>

using Access = EditorTestAccess;
using Start = PreparedEditor::Start;

namespace
{
// The smallest, the opening and the largest window size.
constexpr std::pair<int, int> sizes[] { { 800, 600 }, { 1000, 750 }, { 1400, 1050 } };

// The scale is fixed at 1, so an 800 x 600 editor gives an 800 x 600 picture.
juce::Image snapshotOf (juce::Component& c)
{
    return c.createComponentSnapshot (c.getLocalBounds(), true, 1.0f);
}

// The recipe menu opens in a window of its own, which a headless run cannot show; it is drawn
// here item by item with the look-and-feel's own menu drawing, under the selector.
juce::Image withRecipeMenuOpen (BrewlingerAudioProcessorEditor& e)
{
    auto& box = Access::recipeBox (e);
    auto& lnf = box.getLookAndFeel();
    auto picture = snapshotOf (e);
    juce::Graphics g (picture);

    // Starting from the selector's width keeps the menu at least as wide as the selector.
    int menuWidth = box.getWidth();
    // The rows point at items inside the box's own menu, so that menu must not change until they
    // are drawn. All are measured first, because the background needs the final width and height.
    std::vector<std::pair<const juce::PopupMenu::Item*, int>> rows;
    for (juce::PopupMenu::MenuItemIterator it (*box.getRootMenu()); it.next();)
    {
        int width = 0, height = 0;
        const auto& item = it.getItem();
        lnf.getIdealPopupMenuItemSize (item.text, item.isSeparator, -1, width, height);
        rows.emplace_back (&item, height);
        menuWidth = juce::jmax (menuWidth, width + 24);
    }
    // Moves the menu left when it would cross the right edge: in an 800 wide editor a 300 wide
    // menu starts at 496 at most.
    const int left = juce::jmin (box.getX(), e.getWidth() - menuWidth - 4);
    const int top = box.getBottom() + 2;
    int total = 0;
    for (const auto& row : rows)
        total += row.second;
    // A long menu is cut 4 pixels above the editor's bottom edge.
    total = juce::jmin (total, e.getHeight() - top - 4);

    {
        juce::Graphics::ScopedSaveState state (g);
        g.setOrigin (left, top);
        g.reduceClipRegion (0, 0, menuWidth, total);
        lnf.drawPopupMenuBackground (g, menuWidth, total);
        int rowY = 0;
        for (const auto& [item, height] : rows)
        {
            // Only whole rows are drawn; the first that does not fit ends the list.
            if (rowY + height > total)
                break;
            const juce::Rectangle<int> area (0, rowY, menuWidth, height);
            // The selected recipe is drawn ticked and the one after it highlighted, so one picture
            // shows both styles.
            if (item->isSectionHeader)
                lnf.drawPopupMenuSectionHeader (g, area, item->text);
            else
                lnf.drawPopupMenuItem (g, area, item->isSeparator, item->isEnabled, item->itemID == box.getSelectedId() + 1,
                                       item->itemID == box.getSelectedId(), false, item->text, {}, nullptr, nullptr);
            rowY += height;
        }
    }
    return picture;
}
} // namespace

// Pictures of the editor for a look by eye, written only when BREWLINGER_SHOTS names a folder.
TEST (EditorScreenshots, MainViewsAtThreeSizes)
{
    const auto shots = screenshotFolder();
    if (! shots.has_value())
        GTEST_SKIP() << "set BREWLINGER_SHOTS to a folder to write the screenshots";
    const auto& folder = *shots;

    for (const auto [w, h] : sizes)
    {
        // Gives names such as idle-800x600.png.
        const auto name = [&] (const char* view) { return folder.getChildFile (juce::String (view) + "-" + juce::String (w) + "x" + juce::String (h) + ".png"); };
        {
            PreparedEditor open (Start::idle);
            open.editor.setSize (w, h);
            Access::randomiseButton (open.editor).onClick();
            open.tick();
            writePng (snapshotOf (open.editor), name ("idle"));
            writePng (withRecipeMenuOpen (open.editor), name ("recipe-menu"));
        }
        {
            PreparedEditor open;
            open.editor.setSize (w, h);
            open.startPreviewing();
            writePng (snapshotOf (open.editor), name ("previewing"));
            Access::xyLiveButton (open.editor).onClick();
            // Stops here instead of saving a picture without the call-out.
            ASSERT_NE (Access::xyLiveBox (open.editor), nullptr);
            writePng (snapshotOf (open.editor), name ("xy-live"));
        }
        {
            // A hit has just fired step 1 (lit), and the keyboard focus is on FLIP (ringed).
            PreparedEditor open (Start::idle);
            open.editor.setSize (w, h);
            // JUCE gives keyboard focus only to a component that is showing, so this view needs a
            // real window. Declared after open, it is destroyed before the editor it holds.
            HostWindow host (open.editor);
            auto* step = open.processor.getParameterTree().getParameter ("step1");
            // The host-side setter takes a normalised value, so the step's real value 1 is
            // converted first.
            step->setValueNotifyingHost (step->convertTo0to1 (1.0f));
            brewlinger::testing::playBlocks (open.processor, nullptr, 1, 512);
            open.tick();
            Access::flipButton (open.editor).grabKeyboardFocus();
            writePng (snapshotOf (open.editor), name ("lit-and-focused"));
        }
        {
            OpenEditor open;
            open.editor.setSize (w, h);
            Access::useFallbackFace (open.editor);
            writePng (snapshotOf (open.editor), name ("fallback"));
        }
    }
}
