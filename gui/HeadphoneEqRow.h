#pragma once

#include "processor/OrvaluneAudioProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The options panel's "Headphone EQ" row: the name of the correction file in force (or
// "None"), a switch between On and Off, and Clear. It keeps nothing of its own: refresh() reads
// the processor, on the panel's timer.
class HeadphoneEqRow : public juce::Component, public juce::Button::Listener
{
public:
    explicit HeadphoneEqRow (OrvaluneAudioProcessor* processor);
    ~HeadphoneEqRow() override;

    void resized() override;
    void buttonClicked (juce::Button* button) override;

    void refresh();

private:
    std::unique_ptr<juce::Label> label_HeadphoneEq;
    std::unique_ptr<juce::Label> label_HeadphoneEqFile;
    std::unique_ptr<juce::TextButton> textButtonHeadphoneEqOn;
    std::unique_ptr<juce::TextButton> textButtonHeadphoneEqClear;
    OrvaluneAudioProcessor* processor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HeadphoneEqRow)
};
