#include "gui/OptionGUI.h"

#include "gui/Palette.h"
#include "gui/WindowGeometry.h"
#include "gui/WindowPictures.h"
#include "layouts/SpeakerLayout.h"

using orvalune::BuiltinVariant;
using orvalune::HrirSource;
using orvalune::LfeLowpassMode;
using orvalune::SpeakerLayout;
namespace geometry = orvalune::geometry;
namespace palette = orvalune::palette;

namespace
{
constexpr int allEdges = juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight
                         | juce::Button::ConnectedOnTop | juce::Button::ConnectedOnBottom;

constexpr int builtinItem = 1;
constexpr int sofaItem = 2;

std::unique_ptr<juce::ComboBox> makeList (juce::ComboBox::Listener* listener)
{
    auto list = std::make_unique<juce::ComboBox> ("presetList");
    list->setEditableText (false);
    list->setJustificationType (juce::Justification::centredLeft);
    list->setTextWhenNothingSelected ({});
    list->setTextWhenNoChoicesAvailable (TRANS ("(no choices)"));
    list->addListener (listener);
    return list;
}

std::unique_ptr<juce::Label> makeLabel (const juce::String& name, const juce::String& text)
{
    auto label = std::make_unique<juce::Label> (name, TRANS (text));
    label->setFont (juce::Font (15.0f, juce::Font::plain));
    label->setJustificationType (juce::Justification::centredLeft);
    label->setEditable (false, false, false);
    label->setColour (juce::Label::textColourId, juce::Colour (palette::panelText));
    label->setColour (juce::TextEditor::textColourId, juce::Colour (0xff000000));
    label->setColour (juce::TextEditor::backgroundColourId, juce::Colour (0x00000000));
    return label;
}

int lfeIndex (LfeLowpassMode mode)
{
    return mode == LfeLowpassMode::on ? 1 : 0;
}
} // namespace

OptionGUI::OptionGUI (OrvaluneAudioProcessor* processorToEdit)
{
    closeButton = std::make_unique<juce::TextButton> ("closeButton");
    addAndMakeVisible (*closeButton);
    closeButton->setButtonText ({});
    closeButton->setConnectedEdges (allEdges);
    closeButton->setColour (juce::TextButton::buttonColourId, juce::Colour (0x00ffffff));
    closeButton->setColour (juce::TextButton::buttonOnColourId, juce::Colour (0x00ffffff));
    closeButton->setColour (juce::TextButton::textColourOnId, juce::Colour (0x00000000));
    closeButton->setColour (juce::TextButton::textColourOffId, juce::Colour (0x00000000));
    closeButton->addListener (this);

    comboBox_InputConfig = makeList (this);
    addAndMakeVisible (*comboBox_InputConfig);
    comboBox_BassBoost = makeList (this);
    addAndMakeVisible (*comboBox_BassBoost);
    comboBox_FilterType = makeList (this);
    addAndMakeVisible (*comboBox_FilterType);

    label_FilterType = makeLabel ("label_FilterType", "HRTF");
    addAndMakeVisible (*label_FilterType);

    dragAndDrop = std::make_unique<DragAndDrop> (processorToEdit);
    dragAndDrop->setName ("dragAndDrop");
    addAndMakeVisible (*dragAndDrop);

    textButtonClear = std::make_unique<juce::TextButton> ("textButtonClear");
    addAndMakeVisible (*textButtonClear);
    textButtonClear->setButtonText (TRANS ("Clear"));
    textButtonClear->setConnectedEdges (allEdges);
    textButtonClear->setColour (juce::TextButton::buttonColourId, juce::Colour (0x5d000000));
    textButtonClear->setColour (juce::TextButton::buttonOnColourId, juce::Colour (0x5d000000));
    textButtonClear->setColour (juce::TextButton::textColourOnId, juce::Colour (palette::panelText));
    textButtonClear->setColour (juce::TextButton::textColourOffId, juce::Colour (palette::panelText));
    textButtonClear->addListener (this);

    label_InputConfig = makeLabel ("label_InputConfig", "Input");
    addAndMakeVisible (*label_InputConfig);
    label_BassBoost = makeLabel ("label_BassBoost", "LFE Lowpass");
    addAndMakeVisible (*label_BassBoost);
    headphoneEqRow = std::make_unique<HeadphoneEqRow> (processorToEdit);
    headphoneEqRow->setName ("headphoneEqRow");
    addAndMakeVisible (*headphoneEqRow);

    setSize (geometry::windowWidth, geometry::windowHeight);
    closeButton->setLookAndFeel (&transparentButtonLookAndFeel);
    processor = processorToEdit;

    for (int id = 0; id < SpeakerLayout::count; ++id)
    {
        comboBox_InputConfig->addItem (TRANS (SpeakerLayout::get (id).name), id + 1);
        if (SpeakerLayout::formatChangesAfter (id))
            comboBox_InputConfig->addSeparator();
    }
    refreshInputConfigList();

    comboBox_BassBoost->addItem (TRANS ("Off"), 1);
    comboBox_BassBoost->addItem (TRANS ("On"), 2);
    comboBox_FilterType->addItem (TRANS ("Neumann KU 100"), builtinItem);
    comboBox_FilterType->addSeparator();
    comboBox_FilterType->addItem (TRANS ("Custom SOFA"), sofaItem);
    if (processor != nullptr)
    {
        const auto settings = processor->getSettings();
        comboBox_BassBoost->setSelectedItemIndex (lfeIndex (settings.lfeLowpass), juce::dontSendNotification);
        selectHrirSource (settings);
    }

    if (processor != nullptr)
    {
        headTrackingButton = std::make_unique<juce::TextButton> ("headTrackingButton");
        headTrackingButton->setButtonText (TRANS ("Head tracking"));
        headTrackingButton->setConnectedEdges (allEdges);
        headTrackingButton->setColour (juce::TextButton::buttonColourId, juce::Colour (0x5d000000));
        headTrackingButton->setColour (juce::TextButton::textColourOffId, juce::Colour (0xfffcfcfc));
        headTrackingButton->onClick = [this] { headTrackingPanel->setVisible (true); };
        addAndMakeVisible (*headTrackingButton);
        headTrackingPanel = std::make_unique<HeadTrackingPanel> (*processor);
        addChildComponent (*headTrackingPanel);
        resized();
    }

    startTimer (refreshPeriodMs);
}

// The children go first, in the order they were made; the look-and-feel the close button uses
// outlives it as the first member.
OptionGUI::~OptionGUI()
{
    closeButton.reset();
    comboBox_InputConfig.reset();
    comboBox_BassBoost.reset();
    comboBox_FilterType.reset();
    label_FilterType.reset();
    dragAndDrop.reset();
    textButtonClear.reset();
    label_InputConfig.reset();
    label_BassBoost.reset();
    headTrackingButton.reset();
    headTrackingPanel.reset();
    headphoneEqRow.reset();
}

// The band that holds the lists is darkened and the drop zone darkens itself. Beneath both lies
// the bare room, so that neither the listener nor a speaker crosses their texts.
void OptionGUI::paint (juce::Graphics& g)
{
    WindowPictures::paintRoom (g, getLocalBounds().withTrimmedTop (geometry::headerHeight));
    g.setColour (juce::Colour (palette::optionsBand));
    g.fillRect (geometry::optionsBand);
}

void OptionGUI::resized()
{
    closeButton->setBounds (getLocalBounds());
    comboBox_InputConfig->setBounds (90, 45, 441, 19);
    comboBox_BassBoost->setBounds (469, 105, 62, 19);
    comboBox_FilterType->setBounds (398, 75, 133, 19);
    label_FilterType->setBounds (347, 73, 44, 24);
    dragAndDrop->setBounds (geometry::dropZoneBounds);
    textButtonClear->setBounds (258, 372, 48, 22);
    label_InputConfig->setBounds (37, 43, 45, 24);
    label_BassBoost->setBounds (375, 103, 103, 24);
    if (headTrackingButton != nullptr)
    {
        headTrackingButton->setBounds (37, 104, 110, 22);
        headTrackingPanel->setBounds (getLocalBounds());
    }
    headphoneEqRow->setBounds (37, 135, 494, 24);
}

void OptionGUI::refreshInputConfigList()
{
    if (processor == nullptr)
        return;

    const int inputs = processor->getTotalNumInputChannels();
    for (int id = 0; id < SpeakerLayout::count; ++id)
        comboBox_InputConfig->setItemEnabled (id + 1, inputs >= SpeakerLayout::get (id).numChannels);

    // The current configuration shows even when the host's channels cannot carry it, as after a
    // restored 5.1 session on a stereo track.
    const int current = processor->getSettings().inputConfigID;
    const bool known = current >= 0 && current < SpeakerLayout::count;
    comboBox_InputConfig->setSelectedItemIndex (known ? current : 0, juce::dontSendNotification);
}

void OptionGUI::selectHrirSource (const orvalune::ProcessorSettings& settings)
{
    const bool sofaHeard = settings.hrirSource == HrirSource::sofa && settings.isSofaLoaded();
    comboBox_FilterType->setSelectedItemIndex (sofaHeard ? 1 : 0, juce::dontSendNotification);
}

void OptionGUI::timerCallback()
{
    if (! isVisible() || processor == nullptr)
        return;

    if (! comboBox_InputConfig->isPopupActive())
        refreshInputConfigList();

    const auto settings = processor->getSettings();
    if (! comboBox_FilterType->isPopupActive())
        selectHrirSource (settings);
    if (! comboBox_BassBoost->isPopupActive())
        comboBox_BassBoost->setSelectedItemIndex (lfeIndex (settings.lfeLowpass), juce::dontSendNotification);
    comboBox_FilterType->setItemEnabled (sofaItem, settings.isSofaLoaded());

    headphoneEqRow->refresh();
    dragAndDrop->updateText();
}

void OptionGUI::comboBoxChanged (juce::ComboBox* comboBox)
{
    if (processor == nullptr)
        return;

    const int index = comboBox->getSelectedItemIndex();
    if (comboBox == comboBox_InputConfig.get())
    {
        processor->setInputConfiguration (index >= 0 && index < SpeakerLayout::count ? index : 0);
    }
    else if (comboBox == comboBox_BassBoost.get())
    {
        const auto settings = processor->getSettings();
        if (index >= 0 && index <= 1 && index != lfeIndex (settings.lfeLowpass))
            processor->setLfeLowpass (index == 1 ? LfeLowpassMode::on : LfeLowpassMode::off);
    }
    else if (comboBox == comboBox_FilterType.get())
    {
        if (index == 0)
        {
            // Choosing the built-in set by name always means the measured responses.
            processor->setBuiltinVariant (BuiltinVariant::measured);
            processor->setHrirSource (HrirSource::builtin);
            processor->updateFilterBank();
        }
        else if (index == 1)
        {
            // Between the panel's construction and its first visible tick the item can be
            // chosen with no set loaded: the built-in set stands in.
            const bool loaded = processor->getSettings().isSofaLoaded();
            processor->setHrirSource (loaded ? HrirSource::sofa : HrirSource::builtin);
            processor->updateFilterBank();
        }
    }
}

void OptionGUI::buttonClicked (juce::Button* button)
{
    if (button == closeButton.get())
    {
        setVisible (false);
    }
    else if (button == textButtonClear.get() && processor != nullptr)
    {
        processor->setSofaFile ({});
        processor->setHrirSource (HrirSource::builtin);
        processor->updateFilterBank();
        dragAndDrop->updateText();
    }
}
