#pragma once

#include "EditorTestAccess.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

// A processor with its editor open, inside an initialised JUCE GUI.
struct OpenEditor
{
    juce::ScopedJuceInitialiser_GUI gui;
    BrewlingerAudioProcessor processor;
    std::unique_ptr<juce::AudioProcessorEditor> base { processor.createEditor() };
    BrewlingerAudioProcessorEditor& editor = EditorTestAccess::editor (*base);
};

// The window's controls in paint order, each section's own controls in place of the section.
inline std::vector<juce::Component*> controlsInZOrder (juce::Component& parent)
{
    std::vector<juce::Component*> controls;
    for (auto* child : parent.getChildren())
    {
        if (auto* section = dynamic_cast<brewlinger::EditorSection*> (child))
        {
            const auto inner = controlsInZOrder (*section);
            controls.insert (controls.end(), inner.begin(), inner.end());
        }
        else
        {
            controls.push_back (child);
        }
    }
    return controls;
}

// The control (a child of the editor or of one of its sections) that c belongs to.
inline juce::Component* controlHolding (juce::Component& editor, juce::Component* c)
{
    while (c != nullptr && c->getParentComponent() != &editor
           && dynamic_cast<brewlinger::EditorSection*> (c->getParentComponent()) == nullptr)
        c = c->getParentComponent();
    return c;
}

// Counts the change gestures of one parameter.
struct GestureCounter : juce::AudioProcessorParameter::Listener
{
    explicit GestureCounter (juce::AudioProcessorParameter& p) : parameter (p) { parameter.addListener (this); }
    ~GestureCounter() override { parameter.removeListener (this); }

    void parameterValueChanged (int, float) override { ++changes; }
    void parameterGestureChanged (int, bool starting) override { ++(starting ? begins : ends); }

    juce::AudioProcessorParameter& parameter;
    int begins = 0, ends = 0, changes = 0;
};

// A synthetic mouse event at (x, y) in the component's own coordinates.
inline juce::MouseEvent mouseEventAt (juce::Component& component, float x, float y, juce::Point<float> downAt, int clicks = 1,
                                      juce::ModifierKeys modifiers = {})
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), { x, y }, modifiers,
                             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                             juce::MouseInputSource::defaultTiltY, &component, &component, now, downAt, now, clicks, false);
}

#include "processor/PreviewFixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <vector>

// A file dialog that never opens a window: it records what the editor asked for and lets the
// test answer with a file (or with none, as a cancel). Like JUCE's chooser, a new launch drops
// the callback of the dialog it replaces.
struct ScriptedFileChooser : brewlinger::FileChooserLauncher
{
    std::unique_ptr<juce::FileChooser> launch (const brewlinger::FileChooserRequest& request, ResultCallback onResult) override
    {
        requests.push_back (request);
        pending = std::move (onResult);
        return nullptr;
    }

    void answer (const juce::File& chosen)
    {
        auto callback = std::exchange (pending, nullptr);
        ASSERT_TRUE (callback != nullptr) << "no dialog is open";
        callback (chosen);
    }

    bool isOpen() const { return pending != nullptr; }

    std::vector<brewlinger::FileChooserRequest> requests;
    ResultCallback pending;
};

// A processor prepared for playing (so the pattern operations may run) with its editor open.
// The editor's timer is ticked by hand; the preview WAVs it renders are removed afterwards.
struct PreparedEditor
{
    enum class Start
    {
        idle,
        captured
    };

    // A captured drum bar waits in Captured; an idle processor holds no capture at all and was
    // prepared again after its first block, as a host starts it.
    explicit PreparedEditor (Start start = Start::captured)
        : bar (48000.0, 120.0, -1, start == Start::idle ? brewlinger::testing::CapturedDrumBar::Holding::nothing : brewlinger::testing::CapturedDrumBar::Holding::drumBar)
    {
        if (start == Start::idle)
            processor.prepareToPlay (processor.getSampleRateInUse(), 512);
    }

    ~PreparedEditor()
    {
        base.reset();
        for (auto& file : previewFiles)
            file.deleteFile();
    }

    void tick()
    {
        EditorTestAccess::tick (editor);
        const auto file = processor.getPreviewFile();
        if (file != juce::File())
            previewFiles.addIfNotAlreadyThere (file);
    }

    // The first tick renders the captured bar, the second shows the preview.
    void startPreviewing()
    {
        tick();
        tick();
    }

    juce::ScopedJuceInitialiser_GUI gui;
    brewlinger::testing::CapturedDrumBar bar;
    BrewlingerAudioProcessor& processor = bar.processor;
    std::unique_ptr<juce::AudioProcessorEditor> base { processor.createEditor() };
    BrewlingerAudioProcessorEditor& editor = EditorTestAccess::editor (*base);
    juce::Array<juce::File> previewFiles;
};

// Points the folders a render writes into (the preview folder in the user's cache, and the
// temporary folder it falls back to) somewhere for the life of the guard.
struct ScopedTemporaryFolder
{
    explicit ScopedTemporaryFolder (const juce::String& path)
        : temporary ("TMPDIR", path.toStdString()), cache ("XDG_CACHE_HOME", path.toStdString())
    {
    }

    brewlinger::testing::ScopedEnvironmentVariable temporary, cache;
};

// A fresh, empty folder for one test's files, removed with everything in it afterwards.
struct ScratchFolder
{
    ScratchFolder() { folder.createDirectory(); }
    ~ScratchFolder() { folder.deleteRecursively(); }

    juce::File operator/ (const char* name) const { return folder.getChildFile (name); }

    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getNonexistentChildFile ("brewlinger-editor-test", "", false);
};
