#pragma once

#include "gui/VelmoraLookAndFeel.h"
#include "processor/OrvaluneAudioProcessor.h"

// The processor as the plug-in ships it: with its window, and holding the shared look-and-feel
// for as long as it lives. Kept apart from the processor so that the command-line renderer and
// the processor's tests never touch the desktop.
class OrvalunePlugin : public OrvaluneAudioProcessor
{
public:
    OrvalunePlugin();
    explicit OrvalunePlugin (Host hostToAssume);

private:
    juce::SharedResourcePointer<VelmoraLookAndFeel> lookAndFeel;
};
