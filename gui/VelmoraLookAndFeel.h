#pragma once

#include "gui/AltLookAndFeel.h"

// The process-wide default look while it lives, so that every component without a look of its
// own draws in the window's style. Held through a juce::SharedResourcePointer by every plug-in
// processor: the first creates it, the last deletes it.
class VelmoraLookAndFeel : public AltLookAndFeel
{
public:
    VelmoraLookAndFeel();
    ~VelmoraLookAndFeel() override;
};
