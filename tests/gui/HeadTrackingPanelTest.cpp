#include "gui/WindowPictures.h"
#include "support/EditorScenes.h"

#include <gtest/gtest.h>

using namespace orvalune;
using namespace orvalune::test;

namespace
{
HeadTrackingPanel* headTrackingPanelOf (OptionGUI& options)
{
    return panelOf<HeadTrackingPanel> (options);
}

int freePort()
{
    juce::DatagramSocket probe (false);
    probe.bindToPort (0, "127.0.0.1");
    return probe.getBoundPort();
}
} // namespace

// The options panel opens the head-tracking panel, whose switches set the processor's tracking
// and whose status says plainly when the chosen port is taken.
TEST (HeadTrackingPanel, SwitchesSetTheTrackingAndAPortInUseIsNamed)
{
    auto plugin = makePlugin();
    OrvaluneAudioProcessorEditor editor (*plugin);
    auto* options = panelOf<OptionGUI> (editor);
    ASSERT_NE (options, nullptr);
    auto* open = dynamic_cast<juce::Button*> (findChild (*options, "headTrackingButton"));
    ASSERT_NE (open, nullptr);
    auto* panel = headTrackingPanelOf (*options);
    ASSERT_NE (panel, nullptr);
    EXPECT_FALSE (panel->isVisible());
    open->onClick();
    EXPECT_TRUE (panel->isVisible());

    // Another instance already listens on the port.
    const int port = freePort();
    HeadTracking other;
    ASSERT_EQ (other.setOsc (true, port, true), OscHeadTrackingReceiver::Status::listening);

    dynamic_cast<juce::TextEditor*> (findChild (*panel, "headTrackingPort"))->setText (juce::String (port), false);
    dynamic_cast<juce::Button*> (findChild (*panel, "headTrackingOsc"))->setToggleState (true, juce::sendNotificationSync);
    EXPECT_TRUE (plugin->getHeadTracking().getSettings().oscEnabled);
    EXPECT_EQ (plugin->getHeadTracking().getSettings().oscPort, port);
    EXPECT_TRUE (panel->getStatusText().startsWith (juce::String ("UDP ") + juce::String (port)
                                                    + juce::String (juce::CharPointer_UTF8 (" is in use \xe2\x80\x94 trying again every 3 s"))))
        << panel->getStatusText();

    // Freed, the same port is taken at the next try.
    other.setOsc (false, port, true);
    dynamic_cast<juce::Button*> (findChild (*panel, "headTrackingOsc"))->setToggleState (false, juce::sendNotificationSync);
    dynamic_cast<juce::Button*> (findChild (*panel, "headTrackingOsc"))->setToggleState (true, juce::sendNotificationSync);
    EXPECT_TRUE (panel->getStatusText().startsWith ("Listening on UDP " + juce::String (port))) << panel->getStatusText();

    dynamic_cast<juce::Button*> (findChild (*panel, "headTrackingMidi"))->setToggleState (true, juce::sendNotificationSync);
    dynamic_cast<juce::Button*> (findChild (*panel, "headTrackingInvert1"))->setToggleState (true, juce::sendNotificationSync);
    const auto settings = plugin->getHeadTracking().getSettings();
    EXPECT_TRUE (settings.midiEnabled);
    EXPECT_EQ (settings.inverted, (std::array<bool, 3> { false, true, false }));

    plugin->getHeadTracking().getTracker().setOrientation ({ 20.0f, 0.0f, 0.0f });
    dynamic_cast<juce::Button*> (findChild (*panel, "headTrackingRecentre"))->onClick();
    EXPECT_TRUE (plugin->getHeadTracking().getTracker().getHeard().isStraightAhead());
    EXPECT_EQ (plugin->getHeadTracking().getSettings().reference.yaw, 20.0f);
    plugin->getHeadTracking().setOsc (false, port, true);
}

// A port outside 1024..65535 is refused in the field with the reason, and the port in use stays;
// the status then counts the malformed packets, and rounds the angles so that none reads "-0".
TEST (HeadTrackingPanel, RefusesPortsOutsideTheUsersRangeAndCountsMalformedPackets)
{
    auto plugin = makePlugin();
    OrvaluneAudioProcessorEditor editor (*plugin);
    auto* panel = headTrackingPanelOf (*panelOf<OptionGUI> (editor));
    ASSERT_NE (panel, nullptr);
    const int port = freePort();
    auto* field = dynamic_cast<juce::TextEditor*> (findChild (*panel, "headTrackingPort"));
    field->setText (juce::String (port), false);
    dynamic_cast<juce::Button*> (findChild (*panel, "headTrackingOsc"))->setToggleState (true, juce::sendNotificationSync);
    ASSERT_EQ (plugin->getHeadTracking().getOscStatus(), OscHeadTrackingReceiver::Status::listening);

    for (const char* typed : { "0", "1023", "70000" })
    {
        field->setText (typed, false);
        field->onReturnKey();
        EXPECT_EQ (plugin->getHeadTracking().getSettings().oscPort, port) << typed;
        EXPECT_EQ (field->getText(), juce::String (port));
        EXPECT_TRUE (panel->getStatusText().startsWith (juce::String ("UDP ") + typed + " refused: choose a port from 1024 to 65535\nListening on UDP "
                                                        + juce::String (port)))
            << panel->getStatusText();
    }

    juce::DatagramSocket raw (false);
    for (int i = 0; i < 3; ++i)
        raw.write ("127.0.0.1", port, "/\xff\0\0", 4);
    plugin->getHeadTracking().getTracker().setOrientation ({ 0.3f, -0.4f, 0.0f });
    const auto deadline = juce::Time::getMillisecondCounter() + 5000;
    while (plugin->getHeadTracking().getOscReceiver().getMalformedCount() < 3 && juce::Time::getMillisecondCounter() < deadline)
        juce::Thread::sleep (5);
    panel->setVisible (false);
    panel->setVisible (true);
    EXPECT_TRUE (panel->getStatusText().contains ("; 3 malformed packets ignored\nYaw 0, pitch 0, roll 0")) << panel->getStatusText();
    plugin->getHeadTracking().setOsc (false, port, true);
}

// The panel stands over the options panel: below the header it is the bare room under the dark
// band everywhere, so none of the options' lists or the drop zone shows through its texts.
TEST (HeadTrackingPanel, HidesTheOptionsPanelBelowTheHeader)
{
    auto plugin = makePlugin();
    OrvaluneAudioProcessorEditor editor (*plugin);
    auto* options = panelOf<OptionGUI> (editor);
    ASSERT_NE (options, nullptr);
    auto* panel = headTrackingPanelOf (*options);
    ASSERT_NE (panel, nullptr);

    juce::Image picture (juce::Image::ARGB, 575, 400, true);
    {
        juce::Graphics g (picture);
        panel->paint (g);
    }
    const auto room = WindowPictures::room (1.0f);
    EXPECT_EQ (picture.getPixelAt (10, 10).getAlpha(), 0); // the header strip stays clear
    // Where the HRTF list, the LFE list, the drop zone's title and its Clear button lie.
    for (auto point : { juce::Point<int> (450, 85), juce::Point<int> (500, 115), juce::Point<int> (282, 280), juce::Point<int> (282, 383) })
    {
        const auto expected = room.getPixelAt (point.x, point.y).overlaidWith (juce::Colour (0xba000000));
        const auto actual = picture.getPixelAt (point.x, point.y);
        EXPECT_LE (std::abs (actual.getRed() - expected.getRed()) + std::abs (actual.getGreen() - expected.getGreen())
                       + std::abs (actual.getBlue() - expected.getBlue()),
                   3)
            << point.toString();
        EXPECT_EQ (actual.getAlpha(), 255) << point.toString();
    }
}
