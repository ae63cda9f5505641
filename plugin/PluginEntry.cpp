#include "plugin/OrvalunePlugin.h"

// The plug-in formats' entry point; compiled into the plug-in only.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new OrvalunePlugin();
}
