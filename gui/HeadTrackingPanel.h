#pragma once

#include "processor/OrvaluneAudioProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

// The head-tracking settings, over the whole window like the options panel that opens it: OSC
// on or off with its port and interfaces, MIDI on or off, an invert switch per axis, Recentre,
// and a live status (a port refused in the field and why, listening with messages per second
// and of which kind, the port in use, malformed packets ignored, and the head's angles). Like every panel it keeps no settings of its own and reads them back on a timer.
class HeadTrackingPanel : public juce::Component, private juce::Timer
{
public:
    static constexpr int refreshPeriodMs = 250;

    explicit HeadTrackingPanel (OrvaluneAudioProcessor& processor);
    ~HeadTrackingPanel() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent& event) override;
    void visibilityChanged() override;

    // The status as the window shows it, e.g. "UDP 9000 is in use — trying again every 3 s; or
    // choose another port".
    juce::String getStatusText() const { return status->getText(); }

private:
    void timerCallback() override;
    void refresh();
    void applyOsc();

    OrvaluneAudioProcessor& processor;
    std::unique_ptr<juce::Label> title;
    std::unique_ptr<juce::ToggleButton> oscEnabled;
    std::unique_ptr<juce::Label> portLabel;
    std::unique_ptr<juce::TextEditor> port;
    std::unique_ptr<juce::ToggleButton> allInterfaces;
    std::unique_ptr<juce::ToggleButton> midiEnabled;
    std::array<std::unique_ptr<juce::ToggleButton>, orvalune::HeadTracker::numAxes> inverts;
    std::unique_ptr<juce::TextButton> recentre;
    std::unique_ptr<juce::Label> status;

    juce::String refusedPort; // why the port last typed was not taken, until one is
    std::uint32_t lastMessageCount = 0;
    double lastCountTime = 0.0;
    double messagesPerSecond = 0.0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HeadTrackingPanel)
};
