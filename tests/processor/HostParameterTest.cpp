// The head's and the gain's host parameters as a host sees them. Runs in the binary with a
// message thread, which the parameters' updates for the host need.
#include "support/EditorScenes.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>

#include <vector>

using namespace orvalune;
using namespace orvalune::test;

namespace
{
// What a host hears from the processor: gestures and values, by parameter index.
struct HostRecorder : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override
    {
        events.push_back ({ 'v', index, value });
    }
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override { events.push_back ({ 'b', index, 0.0f }); }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override { events.push_back ({ 'e', index, 0.0f }); }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    struct Event
    {
        char kind;
        int index;
        float value;
    };
    std::vector<Event> events;

    std::vector<char> kindsFor (int index) const
    {
        std::vector<char> kinds;
        for (const auto& e : events)
            if (e.index == index)
                kinds.push_back (e.kind);
        return kinds;
    }
};
} // namespace

// Hosts show and parse the real units, while the normalised law that states and recorded
// automation hold stays: 0.9 is 0 dB, 0.333.. is a yaw of -60.
TEST (HostParameters, ShowDecibelsAndDegreesOverTheirRealRanges)
{
    auto plugin = makePlugin();
    auto& gain = plugin->getGainParameter();
    EXPECT_EQ (gain.getText (0.9f, 100), "0.0");
    EXPECT_EQ (gain.getText (0.25f, 100), "-65.0");
    EXPECT_EQ (gain.getLabel(), "dB");
    EXPECT_FLOAT_EQ (gain.getValueForText ("-6 dB"), 0.84f);
    EXPECT_FLOAT_EQ (gain.getNormalisableRange().start, -90.0f);
    EXPECT_FLOAT_EQ (gain.getNormalisableRange().end, 10.0f);
    EXPECT_FLOAT_EQ (gain.convertFrom0to1 (0.9f), 0.0f);

    auto& yaw = plugin->getHeadAngleParameter (HeadTracker::Axis::yaw);
    EXPECT_FLOAT_EQ (yaw.convertFrom0to1 (1.0f / 3.0f), -60.0f);
    EXPECT_EQ (yaw.getText (1.0f / 3.0f, 100), "-60.0");
    EXPECT_FLOAT_EQ (plugin->getHeadAngleParameter (HeadTracker::Axis::pitch).getNormalisableRange().start, -90.0f);
    EXPECT_FLOAT_EQ (yaw.getValueForText ("20"), yaw.convertTo0to1 (20.0f));
}

// A tracked movement (from OSC or MIDI) reaches the host as one gesture per axis around the
// angles, so that automation in Touch or Write mode records it, and the gesture ends once the
// head has been still for a moment.
TEST (HostParameters, ATrackedMovementIsOneGestureWithTheAnglesInside)
{
    auto plugin = makePlugin();
    HostRecorder host;
    plugin->addListener (&host);
    auto& tracker = plugin->getHeadTracking().getTracker();
    const int yawIndex = plugin->getHeadAngleParameter (HeadTracker::Axis::yaw).getParameterIndex();

    for (const float degrees : { 10.0f, 20.0f, 30.0f })
    {
        tracker.setAngle (HeadTracker::Axis::yaw, degrees);
        runMessageLoop (80);
    }
    EXPECT_EQ (host.kindsFor (yawIndex), (std::vector<char> { 'b', 'v', 'v', 'v' }));
    EXPECT_FLOAT_EQ (plugin->getHeadAngleParameter (HeadTracker::Axis::yaw).getDegrees(), 30.0f);

    runMessageLoop (HeadParameterSync::gestureEndMs + 300);
    EXPECT_EQ (host.kindsFor (yawIndex), (std::vector<char> { 'b', 'v', 'v', 'v', 'e' }));
    // The head's angles stand where the tracker left them: the host's echo changes nothing.
    EXPECT_FLOAT_EQ (tracker.getReceived().yaw, 30.0f);
    plugin->removeListener (&host);
}
