#pragma once

#include "layouts/SpeakerLayout.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace orvalune
{
// A short 7.1.4 test mix: each loudspeaker in turn plays a burst of its own
// signal, a tone at a pitch of its own over soft noise, so the listener can follow the sound
// around the head and up to the height layer. The LFE plays a low tone.
struct DemoMix
{
    static constexpr int layoutId = SpeakerLayout::surround714;
    static constexpr int numChannels = 12;
    static constexpr double burstSeconds = 0.8;

    static juce::AudioBuffer<float> make (double sampleRate);
};
} // namespace orvalune
