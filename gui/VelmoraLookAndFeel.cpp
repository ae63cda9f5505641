#include "gui/VelmoraLookAndFeel.h"

VelmoraLookAndFeel::VelmoraLookAndFeel()
{
    juce::Desktop::getInstance().setDefaultLookAndFeel (this);
}

// Hands the desktop back to the framework's own default, which tells every component on it.
VelmoraLookAndFeel::~VelmoraLookAndFeel()
{
    juce::Desktop::getInstance().setDefaultLookAndFeel (nullptr);
}
