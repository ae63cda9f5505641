#include "gui/HeadTrackingPanel.h"

#include "gui/Palette.h"
#include "gui/WindowGeometry.h"
#include "gui/WindowPictures.h"

using orvalune::HeadTracker;
using orvalune::HeadTrackingSettings;
using OscReceiver = orvalune::OscHeadTrackingReceiver;
using Status = OscReceiver::Status;
using Format = OscReceiver::Format;

namespace
{
const juce::Colour textColour (0xfffcfcfc);

std::unique_ptr<juce::Label> makeLabel (const juce::String& name, const juce::String& text)
{
    auto label = std::make_unique<juce::Label> (name, TRANS (text));
    label->setFont (juce::Font (15.0f, juce::Font::plain));
    label->setJustificationType (juce::Justification::centredLeft);
    label->setColour (juce::Label::textColourId, textColour);
    return label;
}

std::unique_ptr<juce::ToggleButton> makeSwitch (const juce::String& name, const juce::String& text)
{
    auto toggle = std::make_unique<juce::ToggleButton> (TRANS (text));
    toggle->setName (name);
    toggle->setColour (juce::ToggleButton::textColourId, textColour);
    toggle->setColour (juce::ToggleButton::tickColourId, textColour);
    toggle->setColour (juce::ToggleButton::tickDisabledColourId, textColour.withAlpha (0.6f));
    return toggle;
}

juce::String describe (Format format)
{
    switch (format)
    {
        case Format::yawPitchRoll: return "yaw/pitch/roll";
        case Format::singleAngle: return "single angles";
        case Format::quaternion: return "quaternions";
        case Format::sceneRotator: return "SceneRotator";
        case Format::recentre: return "recentre";
        case Format::none: break;
    }
    return {};
}
} // namespace

HeadTrackingPanel::HeadTrackingPanel (OrvaluneAudioProcessor& processorToEdit) : processor (processorToEdit)
{
    title = makeLabel ("headTrackingTitle", "Head tracking");
    title->setFont (juce::Font (17.0f, juce::Font::bold));
    addAndMakeVisible (*title);

    oscEnabled = makeSwitch ("headTrackingOsc", "OSC");
    oscEnabled->onClick = [this] { applyOsc(); };
    addAndMakeVisible (*oscEnabled);

    portLabel = makeLabel ("headTrackingPortLabel", "UDP port");
    addAndMakeVisible (*portLabel);
    port = std::make_unique<juce::TextEditor> ("headTrackingPort");
    port->setInputRestrictions (5, "0123456789");
    port->setJustification (juce::Justification::centredLeft);
    port->onReturnKey = [this] { applyOsc(); };
    port->onFocusLost = [this] { applyOsc(); };
    addAndMakeVisible (*port);

    allInterfaces = makeSwitch ("headTrackingAllInterfaces", "All interfaces");
    allInterfaces->setTooltip (TRANS ("Off: only programs on this computer can send (127.0.0.1)"));
    allInterfaces->onClick = [this] { applyOsc(); };
    addAndMakeVisible (*allInterfaces);

    midiEnabled = makeSwitch ("headTrackingMidi", "MIDI (CC 16/48, 17/49, 18/50)");
    midiEnabled->onClick = [this]
    {
        auto settings = processor.getHeadTracking().getSettings();
        settings.midiEnabled = midiEnabled->getToggleState();
        processor.setHeadTracking (settings);
    };
    addAndMakeVisible (*midiEnabled);

    const char* axisNames[] = { "Invert yaw", "Invert pitch", "Invert roll" };
    for (int axis = 0; axis < HeadTracker::numAxes; ++axis)
    {
        auto& toggle = inverts[(size_t) axis];
        toggle = makeSwitch ("headTrackingInvert" + juce::String (axis), axisNames[axis]);
        toggle->onClick = [this, axis]
        {
            auto settings = processor.getHeadTracking().getSettings();
            settings.inverted[(size_t) axis] = inverts[(size_t) axis]->getToggleState();
            processor.setHeadTracking (settings);
        };
        addAndMakeVisible (*toggle);
    }

    recentre = std::make_unique<juce::TextButton> ("headTrackingRecentre");
    recentre->setButtonText (TRANS ("Recentre"));
    recentre->setColour (juce::TextButton::buttonColourId, juce::Colour (0x5d000000));
    recentre->setColour (juce::TextButton::textColourOffId, textColour);
    recentre->onClick = [this] { processor.recentreHead(); };
    addAndMakeVisible (*recentre);

    status = makeLabel ("headTrackingStatus", {});
    addAndMakeVisible (*status);

    setSize (575, 400);
    refresh();
    startTimer (refreshPeriodMs);
}

HeadTrackingPanel::~HeadTrackingPanel() = default;

void HeadTrackingPanel::paint (juce::Graphics& g)
{
    // Over the options panel, whose lists and drop zone must not show through its texts.
    const auto area = getLocalBounds().withTrimmedTop (orvalune::geometry::headerHeight);
    WindowPictures::paintRoom (g, area);
    g.setColour (juce::Colour (orvalune::palette::optionsBand));
    g.fillRect (area);
}

void HeadTrackingPanel::resized()
{
    title->setBounds (37, 40, 200, 24);
    oscEnabled->setBounds (37, 72, 70, 24);
    portLabel->setBounds (115, 72, 70, 24);
    port->setBounds (190, 74, 60, 20);
    allInterfaces->setBounds (265, 72, 140, 24);
    midiEnabled->setBounds (37, 104, 300, 24);
    for (int axis = 0; axis < HeadTracker::numAxes; ++axis)
        inverts[(size_t) axis]->setBounds (37 + axis * 130, 136, 125, 24);
    recentre->setBounds (37, 172, 90, 24);
    status->setBounds (37, 208, 500, 72);
}

// A click on a free part of the panel closes it, as on the options panel.
void HeadTrackingPanel::mouseDown (const juce::MouseEvent&)
{
    setVisible (false);
}

void HeadTrackingPanel::visibilityChanged()
{
    if (isVisible())
        refresh();
}

void HeadTrackingPanel::applyOsc()
{
    auto settings = processor.getHeadTracking().getSettings();
    settings.oscEnabled = oscEnabled->getToggleState();
    const auto typed = port->getText().trim();
    if (OscReceiver::isUsablePort (typed.getIntValue()))
    {
        settings.oscPort = typed.getIntValue();
        refusedPort.clear();
    }
    else
    {
        if (typed.isNotEmpty())
            refusedPort = "UDP " + typed + " refused: choose a port from " + juce::String (OscReceiver::minPort) + " to "
                          + juce::String (OscReceiver::maxPort);
        port->setText (juce::String (settings.oscPort), false);
    }
    settings.oscLocalhostOnly = ! allInterfaces->getToggleState();
    processor.setHeadTracking (settings);
    // Asking again for a port that was in use retries it.
    processor.getHeadTracking().setOsc (settings.oscEnabled, settings.oscPort, settings.oscLocalhostOnly);
    refresh();
}

void HeadTrackingPanel::timerCallback()
{
    if (isVisible())
        refresh();
}

void HeadTrackingPanel::refresh()
{
    const auto settings = processor.getHeadTracking().getSettings();
    oscEnabled->setToggleState (settings.oscEnabled, juce::dontSendNotification);
    if (! port->hasKeyboardFocus (true))
        port->setText (juce::String (settings.oscPort), false);
    allInterfaces->setToggleState (! settings.oscLocalhostOnly, juce::dontSendNotification);
    midiEnabled->setToggleState (settings.midiEnabled, juce::dontSendNotification);
    for (int axis = 0; axis < HeadTracker::numAxes; ++axis)
        inverts[(size_t) axis]->setToggleState (settings.inverted[(size_t) axis], juce::dontSendNotification);

    const auto& osc = processor.getHeadTracking().getOscReceiver();
    const double now = juce::Time::getMillisecondCounterHiRes() / 1000.0;
    const auto count = osc.getMessageCount();
    if (now - lastCountTime >= 1.0)
    {
        messagesPerSecond = lastCountTime > 0.0 ? (count - lastMessageCount) / (now - lastCountTime) : 0.0;
        lastMessageCount = count;
        lastCountTime = now;
    }

    const juce::String udp = "UDP " + juce::String (settings.oscPort);
    juce::String text;
    if (refusedPort.isNotEmpty())
        text << refusedPort << "\n";
    switch (processor.getHeadTracking().getOscStatus())
    {
        case Status::off: text << "OSC off"; break;
        case Status::portInUse:
            text << udp << juce::String (juce::CharPointer_UTF8 (" is in use \xe2\x80\x94 trying again every "))
                 << OscReceiver::retryPeriodMs / 1000 << " s; or choose another port";
            break;
        case Status::portOutOfRange:
            text << "Choose a UDP port from " << OscReceiver::minPort << " to " << OscReceiver::maxPort;
            break;
        case Status::listening:
            text << "Listening on " << udp << (settings.oscLocalhostOnly ? " (this computer)" : " (all interfaces)");
            if (messagesPerSecond > 0.0)
            {
                const int rate = juce::roundToInt (messagesPerSecond);
                text << ": " << rate << (rate == 1 ? " message/s (" : " messages/s (") << describe (osc.getLastFormat()) << ")";
            }
            break;
    }
    if (const auto malformed = osc.getMalformedCount(); malformed > 0 && processor.getHeadTracking().getOscStatus() != Status::off)
        text << "; " << (int) malformed << (malformed == 1 ? " malformed packet ignored" : " malformed packets ignored");
    const auto heard = processor.getHeadTracking().getTracker().getHeard();
    // Whole degrees, so that a value just below zero reads "0" and not "-0".
    text << "\n" << "Yaw " << juce::roundToInt (heard.yaw) << ", pitch " << juce::roundToInt (heard.pitch) << ", roll "
         << juce::roundToInt (heard.roll);
    status->setText (text, juce::dontSendNotification);
}
