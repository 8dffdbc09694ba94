#include "Editor/PluginEditor.h"

#include "Brewing/FactoryRecipes.h"
#include "Editor/EditorLayout.h"
#include "Editor/Palette.h"
#include "JuceCompat.h"

#include <optional>

#if BREWLINGER_HAS_RESOURCES
 #include <BinaryData.h>
#endif

namespace
{
using namespace brewlinger;

constexpr std::array<const char*, 10> knobCaptions {
    "PERCOLATE", "GROOVE", "SPACE", "ECHO", "MOTION", "CHAOS", "SWING", "SENSITIVITY", "MIX", "OUTPUT"
};
constexpr int outputKnob = 9;
const juce::Colour percolateCaptionColour { 0xFFA52F32 };

#if BREWLINGER_HAS_RESOURCES
juce::Image loadEmbeddedImage (const char* data, int size)
{
    if (data == nullptr || size <= 0)
        return {};
    return juce::ImageCache::getFromMemory (data, size);
}
#endif

// The logo file is an opaque black-on-white JPEG; in the fallback drawing it is shown in ink,
// carrying each pixel's own alpha.
void recolourToInk (juce::Image& image)
{
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readWrite);
    for (int y = 0; y < pixels.height; ++y)
        for (int x = 0; x < pixels.width; ++x)
            pixels.setPixelColour (x, y, Palette::ink.withAlpha (pixels.getPixelColour (x, y).getAlpha()));
}

void setTextButtonColours (juce::TextButton& button, juce::Colour face, juce::Colour on, juce::Colour textOff,
                           std::optional<juce::Colour> textOn = std::nullopt)
{
    button.setColour (juce::TextButton::buttonColourId, face);
    button.setColour (juce::TextButton::buttonOnColourId, on);
    button.setColour (juce::TextButton::textColourOffId, textOff);
    if (textOn.has_value())
        button.setColour (juce::TextButton::textColourOnId, *textOn);
}
} // namespace

BrewlingerAudioProcessorEditor::BrewlingerAudioProcessorEditor (BrewlingerAudioProcessor& p)
    : AudioProcessorEditor (p), processor (p), chooserLauncher (std::make_unique<NativeFileChooserLauncher>())
{
#if BREWLINGER_HAS_RESOURCES
    logoImage = loadEmbeddedImage (BinaryData::thornvaleblacklogo_jpg, BinaryData::thornvaleblacklogo_jpgSize);
#endif
    if (logoImage.isValid())
        recolourToInk (logoImage);

    setLookAndFeel (&lookAndFeel);

    auto& tree = processor.getParameterTree();

    for (int k = 0; k < (int) knobs.size(); ++k)
    {
        setUpKnob (k);
        auto& knob = knobs[(size_t) k];
        const juce::String parameterId = macroParameterIds[(size_t) k];
        knob.setComponentID (parameterId);
        if (k == 0)
            knobLabels[0].setColour (juce::Label::textColourId, percolateCaptionColour);

        if (tree.getParameter (parameterId) != nullptr)
            knobAttachments[(size_t) k] = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (tree, parameterId, knob);

        if (k == outputKnob)
        {
            knob.setTextValueSuffix (" dB");
        }
        else
        {
            knob.textFromValueFunction = [] (double value) { return BrewlingerLookAndFeel::percentTextFromValue (value); };
            knob.valueFromTextFunction = [] (const juce::String& text) { return BrewlingerLookAndFeel::percentValueFromText (text); };
            knob.updateText();
        }
    }

    for (int i = 0; i < numSteps; ++i)
    {
        auto& button = stepButtons[(size_t) i];
        button = std::make_unique<StepButton> (tree.getParameter (stepParameterId (i)), i + 1, false);
        button->onClick = [b = button.get()] { b->advanceEffect(); };
        addAndMakeVisible (*button);

        auto& amount = amountControls[(size_t) i];
        amount = std::make_unique<StepAmountControl> (tree.getParameter (amountParameterId (i)));
        amount->setMouseCursor (juce::MouseCursor::UpDownResizeCursor);
        addAndMakeVisible (*amount);
    }

    randomiseButton = std::make_unique<RandomiseButton>();
    shuffleButton = std::make_unique<ShuffleButton>();
    flipButton = std::make_unique<FlipButton>();
    recycleButton = std::make_unique<RecycleButton>();
    for (juce::Button* action : { (juce::Button*) randomiseButton.get(), (juce::Button*) shuffleButton.get(),
                                  (juce::Button*) flipButton.get(), (juce::Button*) recycleButton.get() })
    {
        addAndMakeVisible (*action);
        action->setAlpha (hitAreaAlpha);
    }

    dragPad = std::make_unique<RecycleDragPad> (processor);
    dragPad->setMouseCursor (juce::MouseCursor::DraggingHandCursor);
    addAndMakeVisible (*dragPad);
    dragPad->setAlpha (hitAreaAlpha);
    dragPad->setVisible (false);

    for (auto* fileButton : { &saveButton, &loadButton })
    {
        setTextButtonColours (*fileButton, Palette::cream, Palette::teal, Palette::ink);
        addAndMakeVisible (*fileButton);
    }

    setTextButtonColours (previousButton, Palette::teal, Palette::caramel, Palette::cream);
    addAndMakeVisible (previousButton);
    previousButton.setAlpha (hitAreaAlpha);

    statusLabel.setColour (juce::Label::textColourId, Palette::ink);
    statusLabel.setColour (juce::Label::backgroundColourId, Palette::transparent);
    statusLabel.setJustificationType (juce::Justification::centred);
    statusLabel.setFont (compat::makeFont (9.0f, juce::Font::bold));
    addAndMakeVisible (statusLabel);

    // Captions and the status line only show text: a click on them reaches what lies beneath.
    for (auto* passive : { &statusLabel, &recipeLabel })
        passive->setInterceptsMouseClicks (false, false);
    for (auto& caption : knobLabels)
        caption.setInterceptsMouseClicks (false, false);

    const auto& recipes = factoryRecipes();
    recipeBox.addSectionHeading (EditorTexts::brewsHeading);
    for (int j = 1; j <= numFactoryRecipes; ++j)
    {
        if (j - 1 == firstReseqRecipe)
            recipeBox.addSectionHeading (EditorTexts::reseqHeading);
        recipeBox.addItem (recipes[(size_t) (j - 1)].name, j);
    }
    recipeBox.setSelectedItemIndex (processor.getCurrentProgram(), juce::dontSendNotification);
    recipeBox.setColour (juce::ComboBox::backgroundColourId, Palette::teal);
    recipeBox.setColour (juce::ComboBox::textColourId, Palette::cream);
    recipeBox.setColour (juce::ComboBox::outlineColourId, Palette::night);
    recipeBox.setColour (juce::ComboBox::arrowColourId, Palette::cream);
    addAndMakeVisible (recipeBox);

    for (auto* arrow : { &previousRecipeButton, &nextRecipeButton })
    {
        setTextButtonColours (*arrow, Palette::night, Palette::teal.brighter (0.14f), Palette::cream, Palette::cream);
        addAndMakeVisible (*arrow);
    }

    setTextButtonColours (xyLiveButton, Palette::teal, Palette::aqua.darker (0.18f), Palette::cream, Palette::cream);
    addAndMakeVisible (xyLiveButton);

    recipeLabel.setText ("FACTORY RECIPE", juce::dontSendNotification);
    recipeLabel.setColour (juce::Label::textColourId, Palette::ink.withAlpha ((juce::uint8) 0xB8));
    recipeLabel.setJustificationType (juce::Justification::centredRight);
    addAndMakeVisible (recipeLabel);
    recipeLabel.setAlpha (hitAreaAlpha);

    saveButton.setAlpha (hitAreaAlpha);
    loadButton.setAlpha (hitAreaAlpha);

    wireCommands();
    wireFileDialogs();

    setResizable (true, true);
    setResizeLimits (minWidth, minHeight, maxWidth, maxHeight);
    if (auto* aspectConstrainer = getConstrainer())
        aspectConstrainer->setFixedAspectRatio (4.0 / 3.0);
    setSize (defaultWidth, defaultHeight);

    processor.getSession().addChangeListener (this);
    startTimer (timerPeriodMs);
}

BrewlingerAudioProcessorEditor::~BrewlingerAudioProcessorEditor()
{
    processor.getSession().removeChangeListener (this);
    setLookAndFeel (nullptr);

    // An open XY LIVE box belongs to JUCE's modal manager and is deleted only later, maybe after
    // the processor: its pad must stop touching the parameters now.
    if (xyLivePad != nullptr)
        xyLivePad->releaseParameters();
    if (xyLiveBox != nullptr)
        xyLiveBox->exitModalState (0);
}

void BrewlingerAudioProcessorEditor::setUpKnob (int knobIndex)
{
    auto& knob = knobs[(size_t) knobIndex];
    knob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    knob.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 58, 17);
    knob.setColour (juce::Slider::textBoxTextColourId, Palette::ink);
    knob.setColour (juce::Slider::textBoxBackgroundColourId, Palette::transparent);
    knob.setColour (juce::Slider::textBoxOutlineColourId, Palette::transparent);
    addAndMakeVisible (knob);

    auto& caption = knobLabels[(size_t) knobIndex];
    caption.setText (knobCaptions[(size_t) knobIndex], juce::dontSendNotification);
    caption.setColour (juce::Label::textColourId, Palette::ink.withAlpha ((juce::uint8) 0xE0));
    caption.setColour (juce::Label::backgroundColourId, Palette::transparent);
    caption.setJustificationType (juce::Justification::centred);
    caption.setFont (compat::makeFont (10.0f, juce::Font::bold));
    addAndMakeVisible (caption);
}

void BrewlingerAudioProcessorEditor::resized()
{
    const auto layout = EditorLayout::compute (getWidth(), getHeight());

    recipeLabel.setBounds (layout.recipeLabel);
    previousRecipeButton.setBounds (layout.previousRecipeButton);
    recipeBox.setBounds (layout.recipeBox);
    nextRecipeButton.setBounds (layout.nextRecipeButton);
    dragPad->setBounds (layout.dragPad);
    saveButton.setBounds (layout.saveButton);
    loadButton.setBounds (layout.loadButton);
    previousButton.setBounds (layout.previousButton);
    xyLiveButton.setBounds (layout.xyLiveButton);

    for (size_t i = 0; i < (size_t) numSteps; ++i)
    {
        stepButtons[i]->setBounds (layout.stepButtons[i]);
        amountControls[i]->setBounds (layout.amountControls[i]);
    }

    randomiseButton->setBounds (layout.randomiseButton);
    shuffleButton->setBounds (layout.shuffleButton);
    flipButton->setBounds (layout.flipButton);
    recycleButton->setBounds (layout.recycleButton);
    statusLabel.setBounds (layout.statusLabel);
    statusLabel.setFont (compat::makeFont (layout.statusFontHeight, juce::Font::bold));

    for (size_t k = 0; k < knobs.size(); ++k)
    {
        knobLabels[k].setBounds (layout.knobCaptions[k]);
        knobs[k].setBounds (layout.knobs[k]);
    }
}
