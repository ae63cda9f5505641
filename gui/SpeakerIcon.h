#pragma once

// A loudspeaker icon of the speaker display: its layer chooses the picture, its state how the
// picture looks.
namespace orvalune
{
enum class SpeakerLayer
{
    bottom,
    earLevel,
    upper,
    top,
    lfe
};

enum class SpeakerState
{
    muted,  // another channel is soloed
    idle,   // no recent signal
    active  // the channel carries signal
};
} // namespace orvalune
