#pragma once

#include "gui/HeadTrackingPanel.h"
#include "gui/OrvaluneAudioProcessorEditor.h"
#include "gui/WelcomeGUI.h"
#include "plugin/OrvalunePlugin.h"

#include <memory>

namespace orvalune::test
{
// The plug-in's processor set up as a host would, with `inputs` input channels.
inline std::unique_ptr<OrvalunePlugin> makePlugin (int inputs = 24)
{
    auto plugin = std::make_unique<OrvalunePlugin> (OrvaluneAudioProcessor::Host::other);
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (juce::AudioChannelSet::discreteChannels (inputs));
    layout.outputBuses.add (juce::AudioChannelSet::discreteChannels (2));
    plugin->setBusesLayout (layout);
    plugin->setRateAndBufferSizeDetails (48000.0, 512);
    plugin->prepareToPlay (48000.0, 512);
    return plugin;
}

// One block with a steady tone on the given channels and silence on the others.
inline void playBlock (OrvaluneAudioProcessor& processor, std::initializer_list<int> soundingChannels)
{
    juce::AudioBuffer<float> buffer (juce::jmax (processor.getTotalNumInputChannels(), 2), 512);
    buffer.clear();
    for (int channel : soundingChannels)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (channel, i, 0.25f * std::sin (0.05f * (float) i));
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);
}

inline juce::Component* findChild (juce::Component& parent, const juce::String& name)
{
    for (auto* child : parent.getChildren())
        if (child->getName() == name)
            return child;
    return nullptr;
}

template <typename Panel>
Panel* panelOf (juce::Component& editor)
{
    for (auto* child : editor.getChildren())
        if (auto* panel = dynamic_cast<Panel*> (child))
            return panel;
    return nullptr;
}

inline WelcomeGUI* aboutPanelOf (juce::Component& editor)
{
    return panelOf<WelcomeGUI> (editor);
}

// The states of the window that the reference pictures show, on the 22.2 layout, which has
// speakers on every layer, the top one and two LFE channels.
struct Scene
{
    const char* name;
    std::initializer_list<int> soundingChannels;
    int soloChannel; // -1 for none
    bool aboutShown;
    bool optionsShown;
    bool headTrackingShown = false;
    HeadOrientation head {};
};

inline constexpr int sceneLayout = 27; // 22.2 - L R C Lfe Ls Rs Lc Rc Cs Lfe2 Sl Sr Tl ...

inline const Scene scenes[] = {
    { "idle", {}, -1, false, false },
    { "signal", { 0, 1, 2, 3, 4, 5, 10, 11, 12, 13, 21, 22 }, -1, false, false },
    { "solo", { 0, 1, 2, 3, 4, 5, 10, 11, 12, 13, 21, 22 }, 2, false, false },
    { "about", {}, -1, true, false },
    { "options", {}, -1, false, true },
    { "head-tracking", {}, -1, false, true, true },
    { "turned", { 0, 1, 2, 3, 4, 5, 10, 11, 12, 13, 21, 22 }, -1, false, false, false, { 30.0f, 20.0f, -15.0f } },
};

// Sets the processor and a fresh editor up as the scene says and lets the editor catch up.
inline std::unique_ptr<OrvaluneAudioProcessorEditor> showScene (OrvalunePlugin& plugin, const Scene& scene)
{
    plugin.setInputConfiguration (sceneLayout);
    plugin.clearSolo();
    plugin.getHeadTracking().getTracker().setReference ({});
    plugin.getHeadTracking().getTracker().setOrientation (scene.head);
    auto tracking = plugin.getHeadTracking().getSettings();
    tracking.midiEnabled = scene.headTrackingShown;
    tracking.inverted = { false, scene.headTrackingShown, false };
    plugin.setHeadTracking (tracking);
    if (scene.soloChannel >= 0)
        plugin.setChannelSolo (scene.soloChannel, true, true);
    for (int block = 0; block < 4; ++block)
        playBlock (plugin, scene.soundingChannels);

    auto editor = std::make_unique<OrvaluneAudioProcessorEditor> (plugin);
    editor->timerCallback();
    if (auto* about = aboutPanelOf (*editor))
        about->setVisible (scene.aboutShown);
    if (auto* options = panelOf<OptionGUI> (*editor))
    {
        options->setVisible (scene.optionsShown);
        options->timerCallback();
        if (auto* headTracking = panelOf<HeadTrackingPanel> (*options))
            headTracking->setVisible (scene.headTrackingShown);
    }
    return editor;
}

inline juce::Image snapshot (juce::Component& component, float scale)
{
    return component.createComponentSnapshot (component.getLocalBounds(), true, scale);
}
} // namespace orvalune::test
