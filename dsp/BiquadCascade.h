#pragma once

#include "dsp/ParametricEq.h"

#include <array>
#include <vector>

namespace orvalune
{
// A chain of second-order sections (direct form I, double precision) run on both ears, with a
// gain before the first. Each section's recursion waits on its own last output, so one section
// after another over a block leaves the processor idle most of the time. Here the sections run
// as a wavefront instead: in step t section s filters sample t - s, which section s - 1 filtered
// in step t - 1, so every step holds one independent recursion per section and ear, side by side
// in wide vectors (four sections by two ears each), up to twelve sections per group; longer chains
// run group after group. Made off the audio thread; process never allocates.
class BiquadCascade
{
public:
    static constexpr int sectionsPerVector = 4;
    static constexpr int maxVectorsPerGroup = 3;
    static constexpr int maxSectionsPerGroup = sectionsPerVector * maxVectorsPerGroup;
    // Longer blocks run in pieces of this length: the wavefront fills and drains once per piece,
    // and a piece goes from group to group in `piece`.
    static constexpr int pieceLength = 1024;

    BiquadCascade (const std::vector<ParametricEq::Coefficients>& sections, double gain);

    // In place; every output sample is final on return (no latency).
    void process (float* left, float* right, int numSamples) noexcept;

    // Lanes: for section s of a vector, left ear at 2s, right ear at 2s + 1.
    using Lanes = double __attribute__ ((vector_size (2 * sectionsPerVector * sizeof (double))));

    // Up to twelve sections. Coefficients, then the state (the last two inputs and outputs of
    // each section), each as [vector][lane]: plain arrays, since a std::vector need not give
    // them the alignment of Lanes.
    struct Group
    {
        using Values = double[maxVectorsPerGroup][2 * sectionsPerVector];

        int numVectors = 0;
        Values b0 {}, b1 {}, b2 {}, a1 {}, a2 {};
        Values x1 {}, x2 {}, y1 {}, y2 {};
        // Per step of a block's first and last few: 1 in the lanes of sections under way, else 0.
        Values filling[maxSectionsPerGroup] {}, draining[maxSectionsPerGroup] {};
    };

private:
    double gain = 1.0;
    std::vector<Group> groups;
    std::array<std::array<double, pieceLength>, 2> piece; // [ear][sample], between groups
};
} // namespace orvalune
