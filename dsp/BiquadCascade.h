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
// after group. The vectors are the widest the processor has: 512 bits (four sections each),
// 256 bits with AVX2 and FMA (two), else 128 bits (one). Made off the audio thread; process
// never allocates.
class BiquadCascade
{
public:
    static constexpr int maxLanes = 8; // doubles per vector, at most
    static constexpr int vectorsPerGroup = 3;
    static constexpr int maxSectionsPerGroup = vectorsPerGroup * maxLanes / 2;

    // The step in which section s of a group of numVectors vectors filters a block's first
    // sample (see Group).
    static constexpr int startStep (int section, int numVectors) noexcept { return section + section / numVectors; }
    static constexpr int lastStart (int numVectors, int lanes) noexcept { return startStep (numVectors * lanes / 2 - 1, numVectors); }
    // Steps from a group's input to its output, at most: lastStart (vectorsPerGroup, maxLanes).
    static constexpr int maxLag = maxSectionsPerGroup - 1 + (maxSectionsPerGroup - 1) / vectorsPerGroup;
    // Longer blocks run in pieces of this length: the wavefront fills and drains once per piece,
    // and a piece goes from group to group in `pairs`.
    static constexpr int pieceLength = 1024;

    // The widest vectors this processor runs, in doubles (8, 4 or 2).
    static int widestLanes() noexcept;

    // `lanes` (at most widestLanes()) is for tests: each width runs the same sections.
    BiquadCascade (const std::vector<ParametricEq::Coefficients>& sections, double gain, int lanes = widestLanes());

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
    // Coefficients, then the state, each as [vector][lane], the first `lanes` of each row in use.
    // The state is the last two outputs of each section, newest first, and the last two inputs
    // of the first vector's sections: the other sections' inputs are the outputs of the sections
    // before them.
    struct Group
    {
        using Lane = double[maxLanes];
        using Values = Lane[vectorsPerGroup];

        int numVectors = 0;
        Values b0 {}, b1 {}, b2 {}, a1 {}, a2 {};
        Values y[2] {};
        Lane x[2] {};
        long long start[vectorsPerGroup][maxLanes] {}; // each lane's startStep
    };

private:
    using Run = void (*) (std::vector<Group>& groups, float* left, float* right, double* pairs, int n);

    double gain = 1.0;
    std::vector<Group> groups;
    Run run = nullptr; // compiled for the vectors' width
    // Both ears sample by sample, {left, right}, in double precision between groups: a piece,
    // then maxLag + 1 zero pairs that a draining wavefront takes in. Reading a sample reads the
    // maxLanes / 2 - 1 pairs before it too, so that many lie ahead of the piece.
    std::vector<double> pairs;
};
} // namespace orvalune
