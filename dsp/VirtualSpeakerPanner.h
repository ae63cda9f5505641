#pragma once

#include "grid/VirtualSpeakerGrid.h"

#include <array>

namespace orvalune
{
class BinauralConvolver;

// Places one input channel on the virtual speaker grid: bilinear weights in azimuth and
// elevation over the two to four directions around the channel's loudspeaker, scaled by the
// channel gain. Weight changes glide one-pole (0.995 / 0.005 per sample, in closed form: see
// glideRemaining) so that layout changes, solo switching and a turning head do not click. Audio thread only, once constructed.
class VirtualSpeakerPanner
{
public:
    VirtualSpeakerPanner();

    void setEngine (BinauralConvolver* engineToMark) noexcept { engine = engineToMark; }

    // Azimuth counter-clockwise (wrapped into [0, 360)), elevation clamped to [-90, 90]. A
    // direction between whole degrees is panned as it is, so that a turning head moves its
    // speakers smoothly.
    void setDirection (float azimuthDegrees, float elevationDegrees) noexcept;
    void setGain (float newGain) noexcept;
    void updateTargetGains() noexcept;

    // Which grid buses hold a feed in the block being panned. The first channel that reaches a
    // direction writes its bus and the others add into it; a bus no channel reaches is neither
    // cleared nor read, so that the idle directions of the grid cost nothing.
    using FedDirections = std::array<bool, grid::numDirections>;

    // Pans count samples of input onto the buses of the directions it reaches, and marks each
    // of them in `fed` and in the engine.
    void render (const float* input, float* const* buses, FedDirections& fed, int count) noexcept;

    float getAzimuth() const noexcept { return azimuth; }
    float getElevation() const noexcept { return elevation; }
    float getGain() const noexcept { return gain; }
    const std::array<float, grid::numDirections>& getTargetWeights() const noexcept { return target; }
    const std::array<float, grid::numDirections>& getCurrentWeights() const noexcept { return current; }

private:
    BinauralConvolver* engine = nullptr;
    float azimuth = 0.0f;
    float elevation = 0.0f;
    float gain = 1.0f;
    std::array<float, grid::numDirections> current {};
    std::array<float, grid::numDirections> target {};
};
} // namespace orvalune
