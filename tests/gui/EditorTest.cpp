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
    juce::Component& optionsPanel() const { return *panelOf<OptionGUI> (*editor); }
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

// The thumb stays under the pointer: a drag from the scale's 0 dB mark to its -20 dB mark ends
// at -20 dB, whatever the window's size.
TEST (Editor, TheFaderThumbFollowsThePointer)
{
    const float percents[] = { 100.0f, 150.0f, 200.0f };
    for (float percent : percents)
    {
        SCOPED_TRACE (percent);
        const Window window;
        window.editor->setSize (juce::roundToInt (575.0f * percent / 100.0f), juce::roundToInt (400.0f * percent / 100.0f));
        auto& fader = window.fader();
        // The scale's marks lie at the thumb's centre for their value, in the slider's pixels.
        auto markFor = [] (double decibels) { return (float) (int) ((10.0 - decibels) / 40.0 * 206.0) + 5.5f; };
        const juce::Point<float> start { 19.0f, markFor (0.0) }, end { 19.0f, markFor (-20.0) };
        const auto press = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
        fader.mouseDown (pointerEvent (fader, start, press, start));
        fader.mouseDrag (pointerEvent (fader, end, press, start));
        fader.mouseUp (pointerEvent (fader, end, {}, start));
        EXPECT_NEAR (fader.getValue(), -20.0, 1.0);
    }
}

TEST (Editor, TheWindowScalesWithItsProportionsAndClicksLandOnTheSameControls)
{
    const Window window;
    window.plugin->setInputConfiguration (1); // stereo
    window.editor->timerCallback();
    ASSERT_TRUE (window.editor->isResizable());
    auto* constrainer = window.editor->getConstrainer();
    EXPECT_EQ (constrainer->getMinimumWidth(), 575);
    EXPECT_EQ (constrainer->getMinimumHeight(), 400);
    EXPECT_EQ (constrainer->getMaximumWidth(), 1150);
    EXPECT_EQ (constrainer->getMaximumHeight(), 800);
    EXPECT_DOUBLE_EQ (constrainer->getFixedAspectRatio(), 575.0 / 400.0);

    const juce::Point<int> points[] = { { 545, 16 }, { 100, 15 }, { 195, 188 }, { 365, 188 }, { 30, 160 }, { 400, 370 }, { 282, 260 } };
    std::vector<juce::Component*> atFullSize;
    for (auto point : points)
        atFullSize.push_back (window.editor->getComponentAt (point));

    for (float scale : { 1.5f, 2.0f })
    {
        SCOPED_TRACE (scale);
        window.editor->setSize (juce::roundToInt (575.0f * scale), juce::roundToInt (400.0f * scale));
        EXPECT_EQ (window.plugin->getWindowScale(), juce::roundToInt (scale * 100.0f));
        for (size_t i = 0; i < std::size (points); ++i)
            EXPECT_EQ (window.editor->getComponentAt ((points[i].toFloat() * scale).toInt()), atFullSize[i]) << points[i].toString();

        clickAt (*window.editor, (juce::Point<float> (545.0f, 16.0f) * scale).toInt());
        EXPECT_TRUE (window.optionsPanel().isVisible());
        clickAt (*window.editor, (juce::Point<float> (545.0f, 16.0f) * scale).toInt());
        EXPECT_FALSE (window.optionsPanel().isVisible());
    }
}

TEST (Editor, TheSessionKeepsTheWindowsSizeOnlyWhenItIsNotTheWindowsOwn)
{
    // The document inside the blob's 8-byte header.
    auto documentOf = [] (const juce::MemoryBlock& state) { return juce::String::fromUTF8 ((const char*) state.getData() + 8, (int) state.getSize() - 9); };
    auto containsSize = [&] (OrvaluneAudioProcessor& processor)
    {
        juce::MemoryBlock state;
        processor.getStateInformation (state);
        return documentOf (state).contains ("<WindowScale>");
    };

    auto plugin = makePlugin();
    {
        OrvaluneAudioProcessorEditor editor (*plugin);
        EXPECT_FALSE (containsSize (*plugin));
        editor.setSize (862, 600);
    }
    juce::MemoryBlock state;
    plugin->getStateInformation (state);
    EXPECT_TRUE (documentOf (state).endsWith ("<WindowScale>150</WindowScale></Root>")) << documentOf (state);

    auto restored = makePlugin();
    restored->setStateInformation (state.getData(), (int) state.getSize());
    {
        const OrvaluneAudioProcessorEditor editor (*restored);
        EXPECT_EQ (editor.getBounds(), juce::Rectangle<int> (0, 0, 862, 600));
    }

    // A session from before, or saved at 100 %, opens the window at its own size.
    juce::MemoryBlock plain;
    makePlugin()->getStateInformation (plain);
    restored->setStateInformation (plain.getData(), (int) plain.getSize());
    EXPECT_EQ (restored->getWindowScale(), 100);
    EXPECT_FALSE (containsSize (*restored));
}

TEST (Editor, TheStandaloneWithoutAnAudioDeviceSaysWhereToChooseOne)
{
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Standalone);
    auto standalone = std::make_unique<OrvalunePlugin> (OrvaluneAudioProcessor::Host::other);
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);

    OrvaluneAudioProcessorEditor editor (*standalone);
    auto* note = dynamic_cast<juce::Label*> (findChild (editor, "noDeviceNote"));
    ASSERT_NE (note, nullptr);
    EXPECT_TRUE (note->isVisible());
    EXPECT_TRUE (note->getText().contains ("Audio/MIDI Settings"));

    standalone->prepareToPlay (48000.0, 512);
    editor.timerCallback();
    EXPECT_FALSE (note->isVisible());
    standalone->releaseResources(); // the device stopped
    editor.timerCallback();
    EXPECT_TRUE (note->isVisible());

    // A plug-in in a host never shows it.
    const Window window;
    EXPECT_FALSE (findChild (*window.editor, "noDeviceNote")->isVisible());
}
