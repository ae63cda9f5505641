#pragma once

#include "layouts/SpeakerLayout.h"

namespace orvalune
{
// Input channels a host can give the processor: those of the largest layout.
constexpr int maxInputChannels = SpeakerLayout::maxChannels;

// The two ears, on output channels 0 (left) and 1 (right); further outputs are silent.
constexpr int numBinauralOutputs = 2;

// The input configuration before one is chosen; the first block chooses by channel count.
constexpr int noConfiguration = -1;
} // namespace orvalune
