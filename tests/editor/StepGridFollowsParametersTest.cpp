/*
 * Changes the step pattern by each route in a table and checks that one editor tick brings the
 * widgets level with the parameters. Each case opens its own editor, writes a known pattern, runs
 * its optional preparation, ticks and checks, then makes the change, ticks and checks again. The
 * parameters are the reference throughout, and a snapshot taken before the change proves that the
 * pattern moved.
 */
#include "EditorTestSupport.h"

#include "Parameters/Parameters.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>

using Access = EditorTestAccess;
using Editor = BrewlingerAudioProcessorEditor;
using Start = PreparedEditor::Start;

namespace
{
juce::RangedAudioParameter& stepParameter (PreparedEditor& p, int i)
{
    return *p.processor.getParameterTree().getParameter (brewlinger::stepParameterId (i));
}

juce::RangedAudioParameter& amountParameter (PreparedEditor& p, int i)
{
    return *p.processor.getParameterTree().getParameter (brewlinger::amountParameterId (i));
}

// The parameter stores the effect index scaled to 0 to 1, so scaling back may land a hair off the
// whole number; rounding makes the comparison with the button exact.
int effectOf (juce::RangedAudioParameter& parameter)
{
    return juce::roundToInt (parameter.convertFrom0to1 (parameter.getValue()));
}

// The pattern every case starts from, so each operation has something to change.
void writeStartPattern (PreparedEditor& p)
{
    for (int i = 0; i < brewlinger::numSteps; ++i)
    {
        auto& step = stepParameter (p, i);
        // With ten effects this writes 3, 0, 7, 4, 1 and so on, so neighbouring steps differ and a
        // widget showing the next step's value would be caught.
        step.setValueNotifyingHost (step.convertTo0to1 ((float) ((i * 7 + 3) % brewlinger::numStepEffects)));
        amountParameter (p, i).setValueNotifyingHost (0.3f + 0.02f * (float) i);
    }
}

std::vector<float> patternOf (PreparedEditor& p)
{
    std::vector<float> values;
    for (int i = 0; i < brewlinger::numSteps; ++i)
    {
        values.push_back (stepParameter (p, i).getValue());
        values.push_back (amountParameter (p, i).getValue());
    }
    return values;
}

void expectWidgetsShowTheirParameters (PreparedEditor& p, const char* what)
{
    for (int i = 0; i < brewlinger::numSteps; ++i)
    {
        EXPECT_EQ (Access::stepButton (p.editor, i).getShownEffect(), effectOf (stepParameter (p, i))) << what << ", step " << i + 1;
        EXPECT_EQ (Access::amountControl (p.editor, i).getShownValue(), amountParameter (p, i).getValue()) << what << ", amount " << i + 1;
    }
}

} // namespace

// With the transport stopped nothing else repaints the grid, so whatever changed the pattern,
// the timer must bring every widget to the value it now plays.
TEST (EditorStepGrid, EveryWidgetShowsItsParameterAfterWhateverChangedIt)
{
    struct Case
    {
        const char* name;
        std::function<void (PreparedEditor&)> prepare; // runs before the widgets are brought up to date
        std::function<void (PreparedEditor&)> change;
    };

    ScratchFolder scratch;
    const auto preset = scratch / "grid.brewlinger";

    const Case cases[] = {
        { "recipe arrow", nullptr, [] (PreparedEditor& p) { Access::nextRecipeButton (p.editor).onClick(); } },
        { "recipe menu", nullptr,
          [] (PreparedEditor& p)
          {
              auto& box = Access::recipeBox (p.editor);
              // Selects silently and then calls the handler by hand, so it runs once and before
              // this lambda returns.
              box.setSelectedItemIndex (5, juce::dontSendNotification);
              box.onChange();
          } },
        { "PREVIOUS", [] (PreparedEditor& p) { p.processor.rollMusicalPattern(); },
          [] (PreparedEditor& p) { Access::previousButton (p.editor).onClick(); } },
        { "preset LOAD",
          [preset] (PreparedEditor& p)
          {
              // The saved file holds the start pattern; the roll then replaces it, so loading has
              // something to bring back.
              ASSERT_TRUE (p.processor.savePresetFile (preset));
              p.processor.rollMusicalPattern();
          },
          [preset] (PreparedEditor& p)
          {
              auto& chooser = Access::useChooserLauncher<ScriptedFileChooser> (p.editor);
              Access::loadButton (p.editor).onClick();
              chooser.answer (preset);
              ASSERT_EQ (Access::statusLabel (p.editor).getText(), "PRESET LOADED");
          } },
        { "host automation from another thread", nullptr,
          [] (PreparedEditor& p)
          {
              std::thread host ([&p]
                                {
                                    for (int i = 0; i < brewlinger::numSteps; ++i)
                                    {
                                        auto& step = stepParameter (p, i);
                                        // With ten effects step i goes from (7i + 3) % 10 to 3i %
                                        // 10; 7i + 3 and 3i differ by 4i + 3, which is odd, so
                                        // each step's effect changes.
                                        step.setValueNotifyingHost (step.convertTo0to1 ((float) ((i * 3) % brewlinger::numStepEffects)));
                                        amountParameter (p, i).setValueNotifyingHost (1.0f - 0.05f * (float) i);
                                    }
                                });
              // Joining here keeps p valid for the thread and means its writes are done before the
              // tick that must show them.
              host.join();
          } },
    };

    for (const auto& c : cases)
    {
        PreparedEditor p (Start::idle);
        writeStartPattern (p);
        if (c.prepare != nullptr)
            c.prepare (p);
        p.tick();
        expectWidgetsShowTheirParameters (p, "before");

        const auto before = patternOf (p);
        c.change (p);
        // Without this a change that did nothing would pass, since the widgets already matched.
        ASSERT_NE (patternOf (p), before) << c.name << " left the pattern as it was";

        p.tick();
        expectWidgetsShowTheirParameters (p, c.name);
    }
}
