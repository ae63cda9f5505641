#include "gui/HeadphoneEqRow.h"

namespace
{
constexpr int allEdges = juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight
                         | juce::Button::ConnectedOnTop | juce::Button::ConnectedOnBottom;

std::unique_ptr<juce::Label> makeLabel (const juce::String& name, const juce::String& text)
{
    auto label = std::make_unique<juce::Label> (name, text);
    label->setFont (juce::Font (15.0f, juce::Font::plain));
    label->setJustificationType (juce::Justification::centredLeft);
    label->setColour (juce::Label::textColourId, juce::Colour (0xfffcfcfc));
    return label;
}

std::unique_ptr<juce::TextButton> makeButton (const juce::String& name, const juce::String& text, juce::Button::Listener* listener)
{
    auto button = std::make_unique<juce::TextButton> (name);
    button->setButtonText (text);
    button->setConnectedEdges (allEdges);
    button->setColour (juce::TextButton::buttonColourId, juce::Colour (0x5d000000));
    button->setColour (juce::TextButton::buttonOnColourId, juce::Colour (0x5d000000));
    button->setColour (juce::TextButton::textColourOnId, juce::Colour (0xfffcfcfc));
    button->setColour (juce::TextButton::textColourOffId, juce::Colour (0xfffcfcfc));
    button->addListener (listener);
    return button;
}
} // namespace

HeadphoneEqRow::HeadphoneEqRow (OrvaluneAudioProcessor* processorToEdit) : processor (processorToEdit)
{
    label_HeadphoneEq = makeLabel ("label_HeadphoneEq", TRANS ("Headphone EQ"));
    addAndMakeVisible (*label_HeadphoneEq);
    label_HeadphoneEqFile = makeLabel ("label_HeadphoneEqFile", TRANS ("None"));
    addAndMakeVisible (*label_HeadphoneEqFile);
    textButtonHeadphoneEqOn = makeButton ("textButtonHeadphoneEqOn", TRANS ("On"), this);
    addAndMakeVisible (*textButtonHeadphoneEqOn);
    textButtonHeadphoneEqClear = makeButton ("textButtonHeadphoneEqClear", TRANS ("Clear"), this);
    addAndMakeVisible (*textButtonHeadphoneEqClear);
    refresh();
}

HeadphoneEqRow::~HeadphoneEqRow()
{
    label_HeadphoneEq.reset();
    label_HeadphoneEqFile.reset();
    textButtonHeadphoneEqOn.reset();
    textButtonHeadphoneEqClear.reset();
}

void HeadphoneEqRow::resized()
{
    label_HeadphoneEq->setBounds (0, 0, 110, 24);
    label_HeadphoneEqFile->setBounds (110, 0, 270, 24);
    textButtonHeadphoneEqOn->setBounds (383, 1, 48, 22);
    textButtonHeadphoneEqClear->setBounds (446, 1, 48, 22);
}

void HeadphoneEqRow::refresh()
{
    if (processor == nullptr)
        return;
    const auto status = processor->getHeadphoneEq().getStatus();
    // Lines of the file that were not understood are named, as a filter may be missing.
    juce::String shown = status.isSet() ? status.fileName : TRANS ("None");
    if (status.isSet() && ! status.notes.isEmpty())
        shown << juce::String::fromUTF8 (" \xe2\x80\x94 ") << status.notes.size()
              << (status.notes.size() == 1 ? " line not understood" : " lines not understood");
    label_HeadphoneEqFile->setText (shown, juce::dontSendNotification);
    label_HeadphoneEqFile->setTooltip (status.notes.joinIntoString ("\n"));
    textButtonHeadphoneEqOn->setButtonText (status.isSet() && ! status.enabled ? TRANS ("Off") : TRANS ("On"));
    textButtonHeadphoneEqOn->setEnabled (status.isSet());
    textButtonHeadphoneEqClear->setEnabled (status.isSet());
}

void HeadphoneEqRow::buttonClicked (juce::Button* button)
{
    if (processor == nullptr)
        return;
    auto& eq = processor->getHeadphoneEq();
    if (button == textButtonHeadphoneEqOn.get())
        eq.setEnabled (! eq.getStatus().enabled);
    else if (button == textButtonHeadphoneEqClear.get())
        eq.clear();
    refresh();
}
