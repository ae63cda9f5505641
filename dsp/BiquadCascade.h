#pragma once

#include "dsp/ParametricEq.h"

#include <vector>

namespace orvalune
{
// A chain of second-order sections (direct form I, double precision) run on both ears, with a
// gain before the first. Each section's recursion waits on its own last output, so one section
// after another over a block leaves the processor idle most of the time. Here the sections run
// as a wavefront instead: a section filters a sample a step or two after the section before it
// did, so every step holds one independent recursion per section and ear, side by side in
// vectors (slots of two lanes, one per ear), three vectors per group; longer chains run group
// after group. A vector is 256 bits, two sections, in the compilers' vector extension: the AVX2
// and AVX-512 copies (see runGroups) hold one in a register. Made off the audio thread; process
// never allocates.
class BiquadCascade
{
public:
    static constexpr int lanes = 4; // doubles per vector
    static constexpr int vectorsPerGroup = 3;
    static constexpr int maxSectionsPerGroup = vectorsPerGroup * lanes / 2;

    // The step in which section s of a group of numVectors vectors filters a block's first
    // sample (see Group).
    static constexpr int startStep (int section, int numVectors) noexcept { return section + section / numVectors; }
    static constexpr int lastStart (int numVectors) noexcept { return startStep (numVectors * lanes / 2 - 1, numVectors); }
    // Steps from a group's input to its output, at most: lastStart (vectorsPerGroup).
    static constexpr int maxLag = maxSectionsPerGroup - 1 + (maxSectionsPerGroup - 1) / vectorsPerGroup;
    // Longer blocks run in pieces of this length: the wavefront fills and drains once per piece,
    // and a piece goes from group to group in `pairs`.
    static constexpr int pieceLength = 1024;

    BiquadCascade (const std::vector<ParametricEq::Coefficients>& sections, double gain);

    // In place; every output sample is final on return (no latency).
    void process (float* left, float* right, int numSamples) noexcept;

    // Up to three vectors of `lanes` doubles, each with lanes / 2 slots. Section s sits in vector
    // s % numVectors, slot lanes / 2 - 1 - s / numVectors: each vector takes its input from the
    // same slot of the vector before, as it was one step earlier, and only the first vector's
    // input moves by a slot, from the last vector as it was two steps earlier, taking the newest
    // sample into its top slot. The last section is in the lowest slot of the last vector. The
    // two steps on that one way round the vectors let every step wait on the step before for no
    // more than each section's own recursion.
    //
    // Coefficients, then the state, each as [vector][lane].
    // The state is the last two outputs of each section, newest first, and the last two inputs
    // of the first vector's sections: the other sections' inputs are the outputs of the sections
    // before them.
    struct Group
    {
        using Lane = double[lanes];
        using Values = Lane[vectorsPerGroup];

        int numVectors = 0;
        Values b0 {}, b1 {}, b2 {}, a1 {}, a2 {};
        Values y[2] {};
        Lane x[2] {};
        long long start[vectorsPerGroup][lanes] {}; // each lane's startStep
    };

private:
    double gain = 1.0;
    std::vector<Group> groups;
    // Both ears sample by sample, {left, right}, in double precision between groups: a piece,
    // then maxLag + 1 zero pairs that a draining wavefront takes in. Reading a sample reads the
    // lanes / 2 - 1 pairs before it too, so that many lie ahead of the piece.
    std::vector<double> pairs;
};
} // namespace orvalune
