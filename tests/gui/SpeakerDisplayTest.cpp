#include "support/EditorScenes.h"
#include "support/PointerClicks.h"

#include <gtest/gtest.h>

using namespace orvalune::test;

namespace
{
struct Display
{
    std::unique_ptr<OrvalunePlugin> plugin = makePlugin();
    std::unique_ptr<OrvaluneAudioProcessorEditor> editor = std::make_unique<OrvaluneAudioProcessorEditor> (*plugin);

    Display() { editor->setVisible (true); }

    LoudspeakerWidget& icon (int channel) const
    {
        for (auto* child : editor->getChildren())
            if (auto* widget = dynamic_cast<LoudspeakerWidget*> (child); widget != nullptr && widget->getChannelIndex() == channel)
                return *widget;
        throw std::logic_error ("no icon");
    }

    void show (int layout) const
    {
        plugin->setInputConfiguration (layout);
        editor->timerCallback();
    }

    std::vector<orvalune::SpeakerState> states (int count) const
    {
        std::vector<orvalune::SpeakerState> result;
        for (int channel = 0; channel < count; ++channel)
            result.push_back (icon (channel).getSpeakerState());
        return result;
    }

    void clickIcon (int channel, juce::ModifierKeys modifiers = {}) const
    {
        auto* reached = clickAt (*editor, icon (channel).getBounds().getCentre(), modifiers);
        ASSERT_EQ (reached, &icon (channel));
        editor->timerCallback();
    }

    std::vector<bool> solos (int count) const
    {
        const auto settings = plugin->getSettings();
        return std::vector<bool> (settings.channelSolo.begin(), settings.channelSolo.begin() + count);
    }
};

constexpr int mono = 0, stereo = 1, surround51 = 4, surround71 = 8, surround80 = 12, height512 = 17,
              height516 = 23, twentyTwo = 27;
constexpr auto muted = orvalune::SpeakerState::muted, idle = orvalune::SpeakerState::idle, active = orvalune::SpeakerState::active;
} // namespace

TEST (SpeakerDisplay, IconsSitOnTheirLayersAtTheirAzimuth)
{
    struct Row
    {
        const char* what;
        int layout, channel;
        juce::Rectangle<int> bounds;
    };
    const Row rows[] = {
        { "stereo left", stereo, 0, { 187, 176, 17, 26 } },
        { "stereo right", stereo, 1, { 361, 176, 17, 26 } },
        { "centre", mono, 0, { 274, 172, 16, 24 } },
        { "rear centre", surround80, 5, { 270, 230, 24, 36 } },
        { "side left", surround71, 6, { 97, 201, 20, 30 } },
        { "side right", surround71, 7, { 447, 201, 20, 30 } },
        { "rear left", surround71, 4, { 148, 222, 22, 33 } },
        { "upper left", height512, 6, { 187, 54, 17, 26 } },
        { "bottom centre", twentyTwo, 21, { 274, 292, 16, 24 } },
        { "top, one LFE", height516, 6, { 272, 77, 20, 30 } },
        { "top, two LFE", twentyTwo, 15, { 272, 76, 20, 30 } },
        { "the one LFE", surround51, 3, { 263, 302, 38, 41 } },
        { "first of two LFE", twentyTwo, 3, { 211, 302, 38, 41 } },
        { "second of two LFE", twentyTwo, 9, { 311, 302, 38, 41 } },
    };
    const Display display;
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        display.show (row.layout);
        EXPECT_EQ (display.icon (row.channel).getBounds(), row.bounds);
        EXPECT_TRUE (display.icon (row.channel).isVisible());
    }
}

TEST (SpeakerDisplay, OnlyTheLayoutsChannelsAreShown)
{
    const Display display;
    display.show (twentyTwo);
    display.show (mono);
    for (int channel = 0; channel < 24; ++channel)
        EXPECT_EQ (display.icon (channel).isVisible(), channel == 0) << channel;
}

TEST (SpeakerDisplay, IconsLightWithSignalAndGoIdleAfterTheHoldOrWhenBypassed)
{
    const Display display;
    display.show (surround51);
    playBlock (*display.plugin, { 0, 2 });
    display.editor->timerCallback();
    EXPECT_EQ (display.states (6), (std::vector<orvalune::SpeakerState> { active, idle, active, idle, idle, idle }));

    // The processor holds activity for 10240 samples: 20 blocks of 512.
    for (int block = 0; block < 20; ++block)
        playBlock (*display.plugin, {});
    display.editor->timerCallback();
    EXPECT_EQ (display.states (6), std::vector<orvalune::SpeakerState> (6, idle));

    playBlock (*display.plugin, { 1 });
    display.editor->timerCallback();
    EXPECT_EQ (display.icon (1).getSpeakerState(), active);
    juce::AudioBuffer<float> buffer (24, 512);
    juce::MidiBuffer midi;
    // Still sounding, but bypassed: the first block fades over to the dry signal, then the hold
    // runs out.
    for (int block = 0; block < 21; ++block)
    {
        buffer.clear();
        buffer.setSample (1, 0, 0.5f);
        display.plugin->processBlockBypassed (buffer, midi);
    }
    display.editor->timerCallback();
    EXPECT_EQ (display.icon (1).getSpeakerState(), idle);
}

TEST (SpeakerDisplay, ASoloMutesTheOtherIcons)
{
    const Display display;
    display.show (surround51);
    display.plugin->setChannelSolo (2, true, true);
    playBlock (*display.plugin, { 0, 2 });
    display.editor->timerCallback();
    EXPECT_EQ (display.states (6), (std::vector<orvalune::SpeakerState> { muted, muted, active, muted, muted, muted }));

    display.plugin->setChannelSolo (4, true, false);
    display.editor->timerCallback();
    EXPECT_EQ (display.states (6), (std::vector<orvalune::SpeakerState> { muted, muted, active, muted, idle, muted }));
}

TEST (SpeakerDisplay, ClicksAndShiftClicksBuildAndEndTheSolo)
{
    struct Step
    {
        int channel;
        bool shift;
        std::vector<bool> solos;
    };
    const std::vector<Step> steps = {
        { 2, false, { false, false, true, false, false, false } }, // solo alone
        { 2, false, { false, false, false, false, false, false } }, // again: solo ends
        { 2, false, { false, false, true, false, false, false } },
        { 4, true, { false, false, true, false, true, false } },   // Shift adds
        { 2, false, { false, false, true, false, false, false } }, // plain click: only this one
        { 4, true, { false, false, true, false, true, false } },
        { 4, true, { false, false, true, false, false, false } },  // Shift takes away
        { 2, true, { false, false, false, false, false, false } }, // the last one: unity again
        { 0, false, { true, false, false, false, false, false } },
        { 1, false, { false, true, false, false, false, false } }, // another plain click moves it
    };
    const Display display;
    display.show (surround51);
    for (size_t i = 0; i < steps.size(); ++i)
    {
        SCOPED_TRACE (i);
        display.clickIcon (steps[i].channel, steps[i].shift ? juce::ModifierKeys::shiftModifier : juce::ModifierKeys());
        EXPECT_EQ (display.solos (6), steps[i].solos);
        const bool anySolo = std::find (steps[i].solos.begin(), steps[i].solos.end(), true) != steps[i].solos.end();
        EXPECT_EQ (display.plugin->getSettings().soloActive, anySolo);
    }
}

TEST (SpeakerDisplay, SoloSurvivesClosingAndReopeningTheWindow)
{
    auto plugin = makePlugin();
    plugin->setInputConfiguration (surround51);
    plugin->setChannelSolo (3, true, true);
    {
        OrvaluneAudioProcessorEditor first (*plugin);
    }
    OrvaluneAudioProcessorEditor second (*plugin);
    second.timerCallback();
    for (auto* child : second.getChildren())
        if (auto* widget = dynamic_cast<LoudspeakerWidget*> (child); widget != nullptr && widget->isVisible())
            EXPECT_EQ (widget->getSpeakerState(), widget->getChannelIndex() == 3 ? idle : muted);
}

// The icons show where each speaker is from the nose: turned 30 degrees to the left, the left
// speaker of a stereo pair is straight ahead and the right one 60 degrees to the right. Straight
// ahead again, the display is exactly what it was.
TEST (SpeakerDisplay, IconsTurnAgainstTheHeadAndShowItsOrientation)
{
    const Display display;
    display.show (stereo);
    auto* readout = findChild (*display.editor, "labelHead");
    ASSERT_NE (readout, nullptr);
    EXPECT_FALSE (readout->isVisible());

    auto& tracker = display.plugin->getHeadTracking().getTracker();
    tracker.setAngle (orvalune::HeadTracker::Axis::yaw, 30.0f);
    display.editor->timerCallback();
    EXPECT_EQ (display.icon (0).getBounds(), (juce::Rectangle<int> { 274, 172, 16, 24 }));
    EXPECT_EQ (display.icon (1).getBounds().getCentreX(), 282 + (int) (175.0f * std::sin (60.0f / 180.0f * 3.1415927f)));
    EXPECT_TRUE (readout->isVisible());
    EXPECT_EQ (dynamic_cast<juce::Label*> (readout)->getText(), "yaw +30  pitch 0  roll 0");

    tracker.setAngle (orvalune::HeadTracker::Axis::yaw, 0.0f);
    display.editor->timerCallback();
    EXPECT_EQ (display.icon (0).getBounds(), (juce::Rectangle<int> { 187, 176, 17, 26 }));
    EXPECT_EQ (display.icon (1).getBounds(), (juce::Rectangle<int> { 361, 176, 17, 26 }));
    EXPECT_FALSE (readout->isVisible());
}

// Pitch and roll move the icons too: nose up, the speakers ahead are seen lower; tilted towards
// the right shoulder, the left speaker of a pair is seen below the right one. A readout just
// below zero reads 0, never -0.
TEST (SpeakerDisplay, IconsFollowPitchAndRoll)
{
    const Display display;
    display.show (stereo);
    const auto level = display.icon (0).getBounds();
    auto& tracker = display.plugin->getHeadTracking().getTracker();

    tracker.setOrientation ({ 0.0f, 40.0f, -0.3f });
    display.editor->timerCallback();
    EXPECT_GT (display.icon (0).getY(), level.getY() + 50);
    EXPECT_GT (display.icon (1).getY(), level.getY() + 50);
    EXPECT_EQ (dynamic_cast<juce::Label*> (findChild (*display.editor, "labelHead"))->getText(), "yaw 0  pitch +40  roll 0");

    tracker.setOrientation ({ 0.0f, 0.0f, 30.0f });
    display.editor->timerCallback();
    EXPECT_GT (display.icon (0).getY(), display.icon (1).getY() + 20);

    tracker.setOrientation ({});
    display.editor->timerCallback();
    EXPECT_EQ (display.icon (0).getBounds(), level);
}

TEST (SpeakerDisplay, HoveringAnIconNamesItsChannel)
{
    struct Row
    {
        int layout, channel;
        const char* name;
    };
    const Row rows[] = {
        { surround71, 5, "6 \xc2\xb7 Rs \xc2\xb7 135\xc2\xb0" },
        { surround71, 0, "1 \xc2\xb7 L \xc2\xb7 -30\xc2\xb0" },
        { surround51, 3, "4 \xc2\xb7 Lfe" },
        { height512, 6, "7 \xc2\xb7 Tl \xc2\xb7 -30\xc2\xb0, up 45\xc2\xb0" },
        { twentyTwo, 21, "22 \xc2\xb7 Bc \xc2\xb7 0\xc2\xb0, down 25\xc2\xb0" },
        { stereo, 1, "2 \xc2\xb7 30\xc2\xb0" }, // named by its format alone
    };
    const Display display;
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        display.show (row.layout);
        EXPECT_EQ (display.icon (row.channel).getTooltip(), juce::String (juce::CharPointer_UTF8 (row.name)));
    }
}
