#include "support/EditorScenes.h"
#include "support/PointerClicks.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace orvalune::test;
using orvalune::GainParameter;

namespace
{
constexpr int twentyTwoLayout = 27;

// What the host hears of the gain parameter, in order.
class HostRecorder : public juce::AudioProcessorParameter::Listener
{
public:
    explicit HostRecorder (juce::AudioProcessorParameter& p) : parameter (p) { parameter.addListener (this); }
    ~HostRecorder() override { parameter.removeListener (this); }

    void parameterValueChanged (int, float value) override { events.push_back ("value " + juce::String (value, 2)); }
    void parameterGestureChanged (int, bool starting) override { events.push_back (starting ? "begin" : "end"); }

    std::vector<juce::String> events;

private:
    juce::AudioProcessorParameter& parameter;
};

struct Window
{
    std::unique_ptr<OrvalunePlugin> plugin = makePlugin();
    std::unique_ptr<OrvaluneAudioProcessorEditor> editor = std::make_unique<OrvaluneAudioProcessorEditor> (*plugin);

    // As when a host shows it: only a visible component takes clicks.
    Window() { editor->setVisible (true); }

    juce::Component& child (const juce::String& name) const
    {
        auto* found = findChild (*editor, name);
        EXPECT_NE (found, nullptr) << name;
        return *found;
    }
    juce::Slider& fader() const { return dynamic_cast<juce::Slider&> (child ("sliderGain")); }
    juce::Component& optionsPanel() const { return *editor->getChildComponent (editor->getNumChildComponents() - 2); }
    juce::Component& aboutPanel() const { return *aboutPanelOf (*editor); }
};
} // namespace

TEST (Editor, ThePluginMakesItsWindowAtItsFixedSize)
{
    auto plugin = makePlugin();
    ASSERT_TRUE (plugin->hasEditor());
    std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditor());
    ASSERT_NE (dynamic_cast<OrvaluneAudioProcessorEditor*> (editor.get()), nullptr);
    EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (0, 0, 575, 400));
}

TEST (Editor, AClickReachesWhatLiesOnTopAtItsPoint)
{
    const Window window;
    window.plugin->setInputConfiguration (1); // stereo: icons at (187, 176) and (361, 176)
    window.editor->timerCallback();

    struct Row
    {
        const char* what;
        juce::Point<int> point;
        bool aboutShown;
        juce::String reached; // component name, or a class for the unnamed ones
    };
    const Row rows[] = {
        { "gear", { 545, 16 }, false, "engrenage" },
        { "header logo", { 100, 15 }, false, "new button" },
        { "left icon", { 195, 188 }, false, "speaker 0" },
        { "ring, no icon", { 108, 216 }, false, "editor" },
        { "room", { 400, 370 }, false, "editor" },
        { "gear under the about panel", { 545, 16 }, true, "closeButton" },
        { "title on the card", { 280, 120 }, true, "closeButton" },
        { "link on the card", { 280, 300 }, true, "velmora.audio" },
        { "below the about panel", { 400, 390 }, true, "editor" },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        window.aboutPanel().setVisible (row.aboutShown);
        auto* reached = window.editor->getComponentAt (row.point);
        ASSERT_NE (reached, nullptr);
        juce::String name = reached->getName();
        if (reached == window.editor.get())
            name = "editor";
        else if (auto* widget = dynamic_cast<LoudspeakerWidget*> (reached))
            name = "speaker " + juce::String (widget->getChannelIndex());
        EXPECT_EQ (name, row.reached);
    }
}

TEST (Editor, GearAndLogoEachToggleTheirPanel)
{
    const Window window;
    EXPECT_EQ (clickAt (*window.editor, { 545, 16 })->getName(), "engrenage");
    EXPECT_TRUE (window.optionsPanel().isVisible());
    // The panel covers the gear: a click there lands on the panel's free strip, which hides it.
    EXPECT_EQ (clickAt (*window.editor, { 545, 16 })->getName(), "closeButton");
    EXPECT_FALSE (window.optionsPanel().isVisible());

    clickAt (*window.editor, { 100, 15 });
    EXPECT_TRUE (window.aboutPanel().isVisible());
    clickAt (*window.editor, { 5, 5 });
    EXPECT_FALSE (window.aboutPanel().isVisible());

    // The logo button itself toggles.
    auto& logo = dynamic_cast<juce::Button&> (window.child ("new button"));
    window.editor->buttonClicked (&logo);
    window.editor->buttonClicked (&logo);
    EXPECT_FALSE (window.aboutPanel().isVisible());

    clickAt (*window.editor, { 100, 15 });
    clickAt (*window.editor, { 574, 379 }); // the card's panel's bottom-right corner
    EXPECT_FALSE (window.aboutPanel().isVisible());
}

TEST (Editor, FaderShowsTheGainInDecibelsWithoutSendingItBack)
{
    struct Row
    {
        float normalised;
        double shownDecibels;
    };
    for (const auto& row : { Row { 0.9f, 0.0 }, Row { 1.0f, 10.0 }, Row { 0.5f, -30.0 }, Row { 0.84f, -6.0 } })
    {
        SCOPED_TRACE (row.normalised);
        auto plugin = makePlugin();
        plugin->getGainParameter().setValueNotifyingHost (row.normalised);
        HostRecorder host (plugin->getGainParameter());
        OrvaluneAudioProcessorEditor editor (*plugin);
        EXPECT_DOUBLE_EQ (dynamic_cast<juce::Slider*> (findChild (editor, "sliderGain"))->getValue(), row.shownDecibels);
        EXPECT_FLOAT_EQ (plugin->getGainParameter().getValue(), row.normalised);
        EXPECT_TRUE (host.events.empty());
    }
}

TEST (Editor, MovingTheFaderSetsTheParameterAndTellsTheHost)
{
    const Window window;
    HostRecorder host (window.plugin->getGainParameter());
    window.fader().setValue (-6.0, juce::sendNotificationSync);
    EXPECT_NEAR (window.plugin->getGainParameter().getValue(), 0.84f, 1.0e-6f);
    EXPECT_EQ (host.events, std::vector<juce::String> { "value 0.84" });
    EXPECT_EQ (window.fader().getTextFromValue (-6.0), "-6dB");
}

TEST (Editor, ADragAndADoubleClickAreEachOneGesture)
{
    const Window window;
    auto& fader = window.fader();
    HostRecorder host (window.plugin->getGainParameter());

    const juce::Point<float> start { 20.0f, 100.0f };
    const auto press = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
    fader.mouseDown (pointerEvent (fader, start, press, start));
    fader.mouseDrag (pointerEvent (fader, start.translated (0.0f, 40.0f), press, start));
    fader.mouseUp (pointerEvent (fader, start.translated (0.0f, 40.0f), {}, start));
    ASSERT_GE (host.events.size(), 3u);
    EXPECT_EQ (host.events.front(), "begin");
    EXPECT_EQ (host.events.back(), "end");
    EXPECT_LT (fader.getValue(), 0.0);
    EXPECT_EQ (host.events[host.events.size() - 2],
               "value " + juce::String (GainParameter::normalisedFor ((float) fader.getValue()), 2));

    host.events.clear();
    fader.mouseDoubleClick (pointerEvent (fader, start, press, start, 2));
    EXPECT_EQ (host.events, (std::vector<juce::String> { "begin", "value 0.90", "end" }));
    EXPECT_DOUBLE_EQ (fader.getValue(), 0.0);
}

TEST (Editor, EachTickFollowsHostAutomation)
{
    const Window window;
    EXPECT_TRUE (window.editor->isTimerRunning());
    EXPECT_EQ (window.editor->getTimerInterval(), 50);

    window.plugin->getGainParameter().setValueNotifyingHost (0.7f);
    window.editor->timerCallback();
    EXPECT_DOUBLE_EQ (window.fader().getValue(), -20.0);
}

TEST (Editor, APlainClickOnTheRoomEndsTheSoloAndAShiftClickDoesNot)
{
    const Window window;
    window.plugin->setInputConfiguration (1);
    window.plugin->setChannelSolo (0, true, true);

    clickAt (*window.editor, { 400, 370 }, juce::ModifierKeys::shiftModifier);
    EXPECT_TRUE (window.plugin->getSettings().soloActive);
    clickAt (*window.editor, { 400, 370 });
    EXPECT_FALSE (window.plugin->getSettings().soloActive);
    EXPECT_FALSE (window.plugin->getSettings().channelSolo[0]);
}

TEST (Editor, IconsWaitForTheProcessorsFirstChoiceOfLayout)
{
    auto plugin = std::make_unique<OrvalunePlugin> (OrvaluneAudioProcessor::Host::other);
    OrvaluneAudioProcessorEditor editor (*plugin);
    auto visibleIcons = [&editor]
    {
        int count = 0;
        for (auto* child : editor.getChildren())
            count += dynamic_cast<LoudspeakerWidget*> (child) != nullptr && child->isVisible() ? 1 : 0;
        return count;
    };
    EXPECT_EQ (visibleIcons(), 0);
    plugin->setInputConfiguration (4); // 5.1
    editor.timerCallback();
    EXPECT_EQ (visibleIcons(), 6);
    plugin->setInputConfiguration (0);
    editor.timerCallback();
    EXPECT_EQ (visibleIcons(), 1);
}

TEST (Editor, OpensAndClosesWhileAnotherThreadRendersAudio)
{
    auto plugin = makePlugin();
    plugin->setInputConfiguration (twentyTwoLayout);
    std::atomic<bool> running { true };
    std::thread audio ([&]
    {
        while (running.load())
            playBlock (*plugin, { 0, 3, 12 });
    });
    for (int opening = 0; opening < 20; ++opening)
    {
        OrvaluneAudioProcessorEditor editor (*plugin);
        editor.setVisible (true);
        for (int tick = 0; tick < 5; ++tick)
            editor.timerCallback();
        clickAt (editor, { 195, 188 }); // the Lc icon: solo on, then off at the next opening
    }
    running.store (false);
    audio.join();
}
