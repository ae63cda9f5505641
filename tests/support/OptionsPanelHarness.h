#pragma once

#include "gui/OptionGUI.h"
#include "plugin/OrvalunePlugin.h"
#include "support/ScratchDirectory.h"

#include <gtest/gtest.h>

#include <memory>

namespace juce
{
// JUCE's own message pump, which its modal loops use; plug-in builds leave those loops out.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace orvalune::test
{
// Delivers the messages and timer callbacks due until `done` or the deadline; false on the
// deadline.
template <typename Condition>
bool runMessagesUntil (Condition done, int timeoutMs = 20000)
{
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    while (! done())
    {
        if (juce::Time::getMillisecondCounter() > deadline)
            return false;
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
    }
    return true;
}

inline void drainMessages()
{
    while (juce::dispatchNextMessageOnSystemQueue (true)) {}
}

// The plug-in with any number of input channels, as a host that offers buses the plug-in does
// not list (or none at all) would leave it.
class AnyBusPlugin : public OrvalunePlugin
{
public:
    explicit AnyBusPlugin (int inputs) : OrvalunePlugin (Host::other)
    {
        BusesLayout layout;
        layout.inputBuses.add (inputs > 0 ? juce::AudioChannelSet::discreteChannels (inputs) : juce::AudioChannelSet::disabled());
        layout.outputBuses.add (juce::AudioChannelSet::stereo());
        setBusesLayout (layout);
        setRateAndBufferSizeDetails (48000.0, 512);
        prepareToPlay (48000.0, 512);
    }

    bool isBusesLayoutSupported (const BusesLayout&) const override { return true; }
};

// The panel's children, in the order the panel makes them.
enum PanelChild
{
    closeButton,
    inputList,
    lfeList,
    hrirList,
    hrirLabel,
    dropZone,
    clearButton,
    inputLabel,
    lfeLabel,
    headphoneEqRow,
    panelChildCount
};

// A visible options panel on a plug-in with `inputs` input channels.
struct OptionsPanel
{
    explicit OptionsPanel (int inputs = 24) : plugin (std::make_unique<AnyBusPlugin> (inputs))
    {
        panel = std::make_unique<OptionGUI> (plugin.get());
        panel->setVisible (true);
    }

    juce::Component& child (PanelChild which) const { return *panel->getChildComponent (which); }
    juce::ComboBox& list (PanelChild which) const { return dynamic_cast<juce::ComboBox&> (child (which)); }
    juce::Button& button (PanelChild which) const { return dynamic_cast<juce::Button&> (child (which)); }
    DragAndDrop& zone() const { return dynamic_cast<DragAndDrop&> (child (dropZone)); }

    // As the user picks an item: the list tells its listeners at once.
    void pick (PanelChild which, int index) const { list (which).setSelectedItemIndex (index, juce::sendNotificationSync); }
    void click (PanelChild which) const
    {
        button (which).triggerClick();
        drainMessages();
    }

    std::unique_ptr<AnyBusPlugin> plugin;
    std::unique_ptr<OptionGUI> panel;
};

// Compiles a SOFA test fixture (netCDF text) into `target` with the netCDF tools.
inline void compileSofaFixture (const char* fixture, const juce::File& target)
{
    const auto source = juce::File (ORVALUNE_TEST_SOURCE_DIR).getChildFile ("tests/hrir/fixtures").getChildFile (fixture);
    ASSERT_TRUE (target.getParentDirectory().createDirectory().wasOk());
    juce::ChildProcess ncgen;
    ASSERT_TRUE (ncgen.start (juce::StringArray { "ncgen", "-k", "nc4", "-o", target.getFullPathName(), source.getFullPathName() },
                              juce::ChildProcess::wantStdErr));
    const auto messages = ncgen.readAllProcessOutput();
    ASSERT_EQ (ncgen.getExitCode(), 0u) << messages;
}
} // namespace orvalune::test
