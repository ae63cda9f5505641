#include "plugin/OrvalunePlugin.h"

#include "gui/OrvaluneAudioProcessorEditor.h"

namespace
{
juce::AudioProcessorEditor* createWindow (OrvaluneAudioProcessor& processor)
{
    return new OrvaluneAudioProcessorEditor (processor);
}
} // namespace

OrvalunePlugin::OrvalunePlugin() : OrvalunePlugin (orvalune::HostPolicy::detect()) {}

OrvalunePlugin::OrvalunePlugin (Host hostToAssume) : OrvaluneAudioProcessor (hostToAssume, &createWindow) {}
