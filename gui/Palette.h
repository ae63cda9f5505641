#pragma once

#include <juce_graphics/juce_graphics.h>

// The window's colours that more than one part of it uses.
namespace orvalune::palette
{
// The accent of the whole window: highlights, the unity mark, the listener's headphones.
constexpr juce::uint32 accent = 0xff64c3d6;
// Text on the panels and their dark band.
constexpr juce::uint32 panelText = 0xfffcfcfc;
constexpr juce::uint32 optionsBand = 0xba000000;
} // namespace orvalune::palette
