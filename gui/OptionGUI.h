#pragma once

#include "gui/AltLookAndFeel_transparentButton.h"
#include "gui/DragAndDrop.h"
#include "gui/HeadphoneEqRow.h"
#include "processor/OrvaluneAudioProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The settings overlay that the gear shows over the whole window: input configuration, LFE
// low-pass, HRIR source, the headphone correction, the drop zone and its Clear button. It keeps no settings of its
// own; a 500 ms timer reads them back from the processor while the panel is visible, leaving a
// list alone while its pop-up is open. A click on a free part of the panel hides it.
class OptionGUI : public juce::Component,
                  public juce::Timer,
                  public juce::Button::Listener,
                  public juce::ComboBox::Listener
{
public:
    static constexpr int refreshPeriodMs = 500;

    explicit OptionGUI (OrvaluneAudioProcessor* processor);
    ~OptionGUI() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    void timerCallback() override;
    void buttonClicked (juce::Button* button) override;
    void comboBoxChanged (juce::ComboBox* comboBox) override;

    // Enables the configurations the host's input channels can carry and selects the current one.
    void refreshInputConfigList();

private:
    void selectHrirSource (const orvalune::ProcessorSettings& settings);

    AltLookAndFeel_transparentButton transparentButtonLookAndFeel;
    std::unique_ptr<juce::TextButton> closeButton;
    std::unique_ptr<juce::ComboBox> comboBox_InputConfig;
    std::unique_ptr<juce::ComboBox> comboBox_BassBoost;
    std::unique_ptr<juce::ComboBox> comboBox_FilterType;
    std::unique_ptr<juce::Label> label_FilterType;
    std::unique_ptr<DragAndDrop> dragAndDrop;
    std::unique_ptr<juce::TextButton> textButtonClear;
    std::unique_ptr<juce::Label> label_InputConfig;
    std::unique_ptr<juce::Label> label_BassBoost;
    std::unique_ptr<HeadphoneEqRow> headphoneEqRow;
    OrvaluneAudioProcessor* processor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OptionGUI)
};
