#include "gui/OrvaluneAudioProcessorEditor.h"

#include "gui/GearButton.h"
#include "gui/Palette.h"
#include "gui/WindowGeometry.h"
#include "gui/WindowPictures.h"
#include "layouts/SpeakerLayout.h"

#include <cmath>

using orvalune::GainParameter;
using orvalune::SpeakerLayer;
using orvalune::SpeakerState;
namespace geometry = orvalune::geometry;

namespace
{
// In the order of speakerEllipses.
constexpr int ringCentreY[] = { geometry::earLevelRingY, geometry::upperRingY, geometry::bottomRingY };

// Clockwise azimuth of a speaker as seen from a head turned by `yaw` (positive to the left),
// in (-180, 180]; unchanged when the head looks straight ahead.
float azimuthSeenFrom (float azimuth, float yaw)
{
    if (yaw == 0.0f)
        return azimuth;
    float seen = std::fmod (azimuth + yaw, 360.0f);
    if (seen > 180.0f)
        seen -= 360.0f;
    else if (seen <= -180.0f)
        seen += 360.0f;
    return seen;
}

// Where a speaker at clockwise `azimuth` and `elevation` in the room is seen from `head`:
// clockwise azimuth, and how far its elevation moved. A head turned in yaw only keeps the
// yaw-only arithmetic, so that those pictures stay exactly as they were.
std::pair<float, float> seenFrom (float azimuth, float elevation, const orvalune::HeadOrientation& head)
{
    if (head.pitch == 0.0f && head.roll == 0.0f)
        return { azimuthSeenFrom (azimuth, head.yaw), 0.0f };
    const auto heard = head.heardDirection ({ -azimuth, elevation });
    return { azimuthSeenFrom (-heard.azimuth, 0.0f), heard.elevation - elevation };
}

// The display's vertical scale: the 45 degrees between the ear-level and upper layers span
// the distance between their rings.
constexpr float pixelsPerDegree = (float) (geometry::earLevelRingY - geometry::upperRingY) / 45.0f;

// Whole degrees with their sign, and 0 without one.
juce::String signedDegrees (float degrees)
{
    const int whole = juce::roundToInt (degrees);
    return (whole > 0 ? "+" : "") + juce::String (whole);
}

// Rounds halves away from zero.
int roundAway (float x)
{
    return x >= 0.0f ? (int) std::floor (x + 0.5f) : (int) std::ceil (x - 0.5f);
}

// "6 · Rs · 135°": the channel's number, its name in the configuration's list name and its
// direction; LFE channels have no direction.
juce::String speakerName (int configuration, int channel, float azimuth, float elevation)
{
    const juce::String dot = juce::CharPointer_UTF8 (" \xc2\xb7 ");
    const juce::String degree = juce::CharPointer_UTF8 ("\xc2\xb0");
    juce::String text (channel + 1);
    const auto label = orvalune::SpeakerLayout::get (configuration).speakerLabel (channel);
    if (! label.empty())
        text << dot << juce::String (std::string (label));
    if ((int) elevation == -15)
        return text;
    text << dot << (int) azimuth << degree;
    if ((int) elevation != 0)
        text << ", " << (elevation > 0 ? "up " : "down ") << std::abs ((int) elevation) << degree;
    return text;
}
} // namespace

OrvaluneAudioProcessorEditor::OrvaluneAudioProcessorEditor (OrvaluneAudioProcessor& processorToShow)
    : AudioProcessorEditor (processorToShow), orvaluneProcessor (processorToShow)
{
    sliderGain = std::make_unique<juce::Slider> ("sliderGain");
    addAndMakeVisible (*sliderGain);
    sliderGain->setRange (geometry::faderMinDecibels, geometry::faderMaxDecibels, 1.0);
    sliderGain->setSliderStyle (juce::Slider::RotaryVerticalDrag);
    sliderGain->setTextBoxStyle (juce::Slider::TextBoxBelow, false, 40, 12);
    // One pixel of pointer moves the thumb by one pixel.
    sliderGain->setMouseDragSensitivity (geometry::faderTravel);
    sliderGain->setColour (juce::Slider::backgroundColourId, juce::Colour (0x00000000));
    sliderGain->setColour (juce::Slider::thumbColourId, juce::Colour (0xffeeeeee));
    sliderGain->setColour (juce::Slider::rotarySliderFillColourId, juce::Colour (0x7ffdfdfd));
    sliderGain->setColour (juce::Slider::rotarySliderOutlineColourId, juce::Colour (0xff797979));
    sliderGain->setColour (juce::Slider::textBoxTextColourId, juce::Colour (0xffe3e3e3));
    sliderGain->setColour (juce::Slider::textBoxBackgroundColourId, juce::Colour (0x0092928d));
    sliderGain->setColour (juce::Slider::textBoxHighlightColourId, juce::Colour (0x3affffff));
    sliderGain->setColour (juce::Slider::textBoxOutlineColourId, juce::Colour (0x00b3b1ad));
    sliderGain->addListener (this);

    engrenage = std::make_unique<GearButton>();
    addAndMakeVisible (*engrenage);
    engrenage->setButtonText ("new button");
    engrenage->addListener (this);

    logoButton = std::make_unique<juce::TextButton> ("new button");
    addAndMakeVisible (*logoButton);
    logoButton->setButtonText ({});
    logoButton->setConnectedEdges (juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight
                                   | juce::Button::ConnectedOnTop | juce::Button::ConnectedOnBottom);
    logoButton->addListener (this);
    logoButton->setColour (juce::TextButton::buttonColourId, juce::Colour (0x00bbbbff));
    logoButton->setColour (juce::TextButton::buttonOnColourId, juce::Colour (0x48e8e8e8));

    labelGain = std::make_unique<juce::Label> ("labelGain", "Gain");
    addAndMakeVisible (*labelGain);
    labelGain->setFont (juce::Font (14.0f, juce::Font::plain));
    labelGain->setJustificationType (juce::Justification::centredLeft);
    labelGain->setEditable (false, false, false);
    labelGain->setColour (juce::Label::textColourId, juce::Colour (0xff6f6f6f));
    labelGain->setColour (juce::TextEditor::textColourId, juce::Colours::black);
    labelGain->setColour (juce::TextEditor::backgroundColourId, juce::Colour (0x00000000));

    sliderGain->setTextValueSuffix ("dB");
    sliderGain->setDoubleClickReturnValue (true, 0.0);
    sliderGain->setLookAndFeel (&transparentButtonLookAndFeel);
    logoButton->setLookAndFeel (&transparentButtonLookAndFeel);

    for (size_t i = 0; i < speakerEllipses.size(); ++i)
    {
        auto& ellipse = speakerEllipses[i];
        addChildComponent (ellipse);
        ellipse.setCentrePosition (geometry::ringCentreX, ringCentreY[i]);
        ellipse.setVisible (true);
        ellipse.setInterceptsMouseClicks (false, false);
    }

    for (int i = 0; i < (int) speakerWidgets.size(); ++i)
    {
        auto& widget = speakerWidgets[(size_t) i];
        addChildComponent (widget);
        widget.setProcessor (&orvaluneProcessor);
        widget.setChannelIndex (i);
    }

    // Above the speaker icons, on the panels' dark band: a turned head can bring an icon of the
    // lower ring right under the readout.
    labelHead = std::make_unique<juce::Label> ("labelHead", juce::String());
    addChildComponent (*labelHead);
    labelHead->setFont (juce::Font (12.0f, juce::Font::plain));
    labelHead->setJustificationType (juce::Justification::centredRight);
    labelHead->setColour (juce::Label::textColourId, juce::Colour (0xffb0b0b0));
    labelHead->setColour (juce::Label::backgroundColourId, juce::Colour (orvalune::palette::optionsBand));
    labelHead->setInterceptsMouseClicks (false, false);

    // The Standalone opens no audio device when it finds none: it says so, and where to choose.
    noDeviceNote = std::make_unique<juce::Label> ("noDeviceNote", TRANS ("No audio device is open.\nChoose one under Options, Audio/MIDI Settings, at the top left."));
    addChildComponent (*noDeviceNote);
    noDeviceNote->setJustificationType (juce::Justification::centred);
    noDeviceNote->setFont (juce::Font (13.0f, juce::Font::plain));
    noDeviceNote->setColour (juce::Label::textColourId, juce::Colour (orvalune::palette::panelText));
    noDeviceNote->setColour (juce::Label::backgroundColourId, juce::Colour (orvalune::palette::optionsBand));
    noDeviceNote->setBounds (geometry::noticeBounds);
    noDeviceNote->setVisible (orvaluneProcessor.isWaitingForAudioDevice());

    optionsPanel = std::make_unique<OptionGUI> (&orvaluneProcessor);
    addChildComponent (*optionsPanel);
    aboutPanel = std::make_unique<WelcomeGUI>();
    addChildComponent (*aboutPanel);

    speakerNames = std::make_unique<juce::TooltipWindow> (this, 500);

    // Read first: setting the limits sizes the window, which the processor then remembers.
    const int percent = orvaluneProcessor.getWindowScale();
    const auto& limits = OrvaluneAudioProcessor::windowScaleLimits;
    setResizable (true, true);
    setResizeLimits (geometry::windowWidth * limits.getStart() / 100, geometry::windowHeight * limits.getStart() / 100,
                     geometry::windowWidth * limits.getEnd() / 100, geometry::windowHeight * limits.getEnd() / 100);
    getConstrainer()->setFixedAspectRatio ((double) geometry::windowWidth / geometry::windowHeight);
    setSize (geometry::windowWidth * percent / 100, geometry::windowHeight * percent / 100);

    orvaluneProcessor.consumeDisplayUpdate();
    refreshFromProcessor();
    updateSpeakerStates();
    startTimer (50);
}

// The panels and controls go first, the look-and-feel they use after them (members, in reverse).
OrvaluneAudioProcessorEditor::~OrvaluneAudioProcessorEditor()
{
    speakerNames.reset();
    optionsPanel.reset();
    aboutPanel.reset();
    sliderGain.reset();
    engrenage.reset();
    logoButton.reset();
    labelGain.reset();
    labelHead.reset();
    noDeviceNote.reset();
}

float OrvaluneAudioProcessorEditor::getWindowScale() const noexcept
{
    return (float) getWidth() / (float) geometry::windowWidth;
}

void OrvaluneAudioProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black);
    const float scale = getWindowScale();
    if (scale != 1.0f)
        g.addTransform (juce::AffineTransform::scale (scale));

    const float shownAt = WindowPictures::scaleOf (g);
    const auto background = WindowPictures::background (shownAt);
    const auto listenerImage = WindowPictures::listener (shownAt);
    g.setColour (juce::Colours::black);
    g.drawImage (background, 0, 0, geometry::windowWidth, geometry::windowHeight, 0, 0, background.getWidth(),
                 background.getHeight());
    g.setColour (juce::Colours::black);
    const auto& listener = geometry::listenerBounds;
    g.drawImage (listenerImage, listener.getX(), listener.getY(), listener.getWidth(), listener.getHeight(), 0, 0,
                 listenerImage.getWidth(), listenerImage.getHeight());
}

// Children keep their bounds at 100 %; the scale reaches them as a transform. The corner
// handle and the speakers' names keep their own size.
void OrvaluneAudioProcessorEditor::resized()
{
    const float scale = getWindowScale();
    const auto transform = scale != 1.0f ? juce::AffineTransform::scale (scale) : juce::AffineTransform();
    for (auto* child : getChildren())
        if (child != resizableCorner.get() && child != speakerNames.get())
            child->setTransform (transform);
    orvaluneProcessor.setWindowScale (juce::roundToInt (scale * 100.0f));

    sliderGain->setBounds (geometry::faderBounds);
    engrenage->setBounds (geometry::gearBounds);
    logoButton->setBounds (geometry::logoBounds);
    labelGain->setBounds (geometry::gainCaption);
    labelHead->setBounds (geometry::headReadoutBounds);
}

//==============================================================================
void OrvaluneAudioProcessorEditor::refreshFromProcessor()
{
    shownSettings = orvaluneProcessor.getSettings();
    if (shownSettings.inputConfigID != lastInputConfigID)
    {
        placeSpeakerWidgets();
        lastInputConfigID = shownSettings.inputConfigID;
    }
    const float normalised = orvaluneProcessor.getGainParameter().getValue();
    sliderGain->setValue (GainParameter::decibelsFor (normalised), juce::dontSendNotification);
}

// Settings and gain change rarely and raise the processor's display flag; activity is read
// every tick, and an icon repaints only when its state changes.
void OrvaluneAudioProcessorEditor::timerCallback()
{
    if (orvaluneProcessor.consumeDisplayUpdate())
        refreshFromProcessor();
    followHead();
    updateSpeakerStates();
    noDeviceNote->setVisible (orvaluneProcessor.isWaitingForAudioDevice());
}

// The icons turn round their rings against the head, to where each speaker is from the nose.
void OrvaluneAudioProcessorEditor::followHead()
{
    const auto head = orvaluneProcessor.getHeadTracking().getTracker().getHeard();
    if (head == shownHead)
        return;
    auto movedBy = [] (float now, float shown) { return std::abs (now - shown) >= 0.5f || (now == 0.0f) != (shown == 0.0f); };
    const bool moved = movedBy (head.yaw, shownHead.yaw) || movedBy (head.pitch, shownHead.pitch) || movedBy (head.roll, shownHead.roll);
    shownHead = head;
    if (moved)
        placeSpeakerWidgets();

    labelHead->setVisible (! head.isStraightAhead());
    labelHead->setText ("yaw " + signedDegrees (head.yaw) + "  pitch " + signedDegrees (head.pitch) + "  roll "
                            + signedDegrees (head.roll),
                        juce::dontSendNotification);
}

void OrvaluneAudioProcessorEditor::updateSpeakerStates()
{
    const int shown = juce::jmin (shownSettings.numLayoutChannels, (int) speakerWidgets.size());
    for (int channel = 0; channel < shown; ++channel)
    {
        const bool active = orvaluneProcessor.getChannelActivity (channel) > 0;
        auto state = active ? SpeakerState::active : SpeakerState::idle;
        if (shownSettings.soloActive && ! shownSettings.channelSolo[(size_t) channel])
            state = SpeakerState::muted;

        auto& widget = speakerWidgets[(size_t) channel];
        if (widget.getSpeakerState() != state)
            widget.setSpeakerState (state);
    }
}

// Each channel sits on its layer's ring at its azimuth: front at the top of the ring and small,
// rear at the bottom and large, left on the left. The top speaker sits above the upper ring and
// the LFE channels below the bottom one.
void OrvaluneAudioProcessorEditor::placeSpeakerWidgets()
{
    for (auto& widget : speakerWidgets)
        widget.setVisible (false);

    const auto& s = shownSettings;
    const bool twoLfe = s.lfeChannel2 != orvalune::SpeakerLayout::noLfe;
    const int count = juce::jmin (s.numLayoutChannels, (int) speakerWidgets.size());
    for (int i = 0; i < count; ++i)
    {
        auto& widget = speakerWidgets[(size_t) i];
        const int elevation = (int) s.speakerElevation[(size_t) i];
        const auto [azimuth, elevationMoved] = seenFrom ((float) (int) s.speakerAzimuth[(size_t) i], (float) elevation, shownHead);
        const int lift = (int) std::lround (elevationMoved * pixelsPerDegree);

        const float theta = azimuth / 180.0f * 3.1415927f + 1.5707964f;
        const int dx = (int) (-geometry::iconRadiusX * std::cos (theta));
        const int dy = (int) (geometry::iconRadiusY * std::sin (theta));
        const auto scale = (float) (1.0 + std::abs ((double) azimuth) * 0.5 / 180.0);
        const int w = roundAway (16.0f * scale);
        const int h = roundAway (24.0f * scale);
        widget.setSize (w, h);

        auto onRing = [&] (SpeakerLayer layer, int centreY)
        {
            widget.setSpeakerType (layer);
            int y = centreY - dy - h / 2 - lift;
            // A raised or lowered icon stays in the picture, at its edge if need be.
            if (lift != 0)
                y = juce::jlimit (geometry::headerHeight, getHeight() - h, y);
            widget.setBounds (geometry::ringCentreX + dx - w / 2, y, w, h);
        };

        switch (elevation)
        {
            case -25: onRing (SpeakerLayer::bottom, geometry::bottomIconsY); break;
            case 0:   onRing (SpeakerLayer::earLevel, geometry::earLevelRingY); break;
            case 45:  onRing (SpeakerLayer::upper, geometry::upperRingY); break;
            case 90:
                widget.setSpeakerType (SpeakerLayer::top);
                widget.setBounds (geometry::ringCentreX - 10, geometry::topIconY - (twoLfe ? 1 : 0) - 15 - lift, 20, 30);
                break;
            case -15:
            {
                widget.setSpeakerType (SpeakerLayer::lfe);
                const int centreX = ! twoLfe ? geometry::ringCentreX
                                             : geometry::lfePairCentreX[i == s.lfeChannel1 ? 0 : 1];
                widget.setBounds (centreX - 19, geometry::lfeIconY - 20, 38, 41);
                break;
            }
            default: break;
        }
        widget.setTooltip (speakerName (s.inputConfigID, i, s.speakerAzimuth[(size_t) i], s.speakerElevation[(size_t) i]));
        widget.setVisible (true);
    }
}

//==============================================================================
void OrvaluneAudioProcessorEditor::sliderValueChanged (juce::Slider* slider)
{
    if (slider == sliderGain.get())
        orvaluneProcessor.getGainParameter().setValueNotifyingHost (GainParameter::normalisedFor ((float) slider->getValue()));
}

void OrvaluneAudioProcessorEditor::sliderDragStarted (juce::Slider* slider)
{
    if (slider == sliderGain.get())
        orvaluneProcessor.getGainParameter().beginChangeGesture();
}

void OrvaluneAudioProcessorEditor::sliderDragEnded (juce::Slider* slider)
{
    if (slider == sliderGain.get())
        orvaluneProcessor.getGainParameter().endChangeGesture();
}

void OrvaluneAudioProcessorEditor::buttonClicked (juce::Button* button)
{
    if (button == engrenage.get())
    {
        // The host may have changed the input channels while the panel was hidden.
        const bool show = ! optionsPanel->isVisible();
        optionsPanel->setVisible (show);
        if (show)
            optionsPanel->refreshInputConfigList();
    }
    else if (button == logoButton.get())
        aboutPanel->setVisible (! aboutPanel->isVisible());
}

// A plain click on the room ends any solo; Shift keeps it, as Shift-clicks build a solo set.
void OrvaluneAudioProcessorEditor::mouseDown (const juce::MouseEvent& event)
{
    if (! event.mods.isShiftDown() && orvaluneProcessor.getSettings().soloActive)
        orvaluneProcessor.clearSolo();
}
