#pragma once

#include "gui/AltLookAndFeel_transparentButton.h"
#include "gui/LoudspeakerEllipse.h"
#include "gui/LoudspeakerWidget.h"
#include "gui/OptionGUI.h"
#include "gui/WelcomeGUI.h"
#include "processor/OrvaluneAudioProcessor.h"

#include <array>

// The plug-in window: a room with the listener and the loudspeakers of the current layout, the
// output gain fader, the gear that opens the options and the header logo that opens the about
// panel. It never caches what the processor decides: a 50 ms timer follows the processor's
// settings, gain and channel activity.
//
// The window scales from 100 % to 200 % with its proportions kept: every child keeps its
// bounds at 100 % and is shown through a scaling transform, and every picture is drawn for the
// scale it ends up at on the screen. The processor keeps the size for the session.
class OrvaluneAudioProcessorEditor : public juce::AudioProcessorEditor,
                                     public juce::Timer,
                                     public juce::Slider::Listener,
                                     public juce::Button::Listener
{
public:
    explicit OrvaluneAudioProcessorEditor (OrvaluneAudioProcessor& processor);
    ~OrvaluneAudioProcessorEditor() override;

    void mouseDown (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    void timerCallback() override;

    void sliderValueChanged (juce::Slider* slider) override;
    void sliderDragStarted (juce::Slider* slider) override;
    void sliderDragEnded (juce::Slider* slider) override;

    void buttonClicked (juce::Button* button) override;

private:
    void refreshFromProcessor();
    void placeSpeakerWidgets();
    void updateSpeakerStates();
    void followHead();
    float getWindowScale() const noexcept;

    OrvaluneAudioProcessor& orvaluneProcessor;
    std::array<LoudspeakerWidget, orvalune::maxInputChannels> speakerWidgets;
    int lastInputConfigID = orvalune::noConfiguration;
    orvalune::ProcessorSettings shownSettings; // as of the last display update
    std::array<LoudspeakerEllipse, 3> speakerEllipses;
    std::unique_ptr<OptionGUI> optionsPanel;
    std::unique_ptr<WelcomeGUI> aboutPanel;
    AltLookAndFeel_transparentButton transparentButtonLookAndFeel;
    std::unique_ptr<juce::Slider> sliderGain;
    std::unique_ptr<juce::ImageButton> engrenage;
    std::unique_ptr<juce::TextButton> logoButton;
    std::unique_ptr<juce::Label> labelGain;
    // Where the listener's head points, shown only while it is turned.
    std::unique_ptr<juce::Label> labelHead;
    orvalune::HeadOrientation shownHead;
    std::unique_ptr<juce::Label> noDeviceNote;
    std::unique_ptr<juce::TooltipWindow> speakerNames;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OrvaluneAudioProcessorEditor)
};
