#include "dsp/BiquadCascade.h"

#include "dsp/ProcessorCopies.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

namespace orvalune
{
namespace
{
using Lanes = BiquadCascade::Lanes;
using LaneMask = long long __attribute__ ((vector_size (sizeof (Lanes))));
using EarPair = double __attribute__ ((vector_size (2 * sizeof (double))));
using FloatEarPair = float __attribute__ ((vector_size (2 * sizeof (float))));
constexpr int lanesPerVector = 2 * BiquadCascade::sectionsPerVector;

// Lane by lane, `state` becomes `next` where `weight` is 1 and stays where it is 0, exactly:
// arithmetic keeps this in vector instructions, where comparisons and selects on these vectors
// do not.
inline void blend (Lanes& state, const Lanes& next, const Lanes& weight) noexcept
{
    state = weight * next + (1.0 - weight) * state;
}

inline void load (Lanes& lanes, const double* values) noexcept
{
    std::memcpy (&lanes, values, sizeof lanes);
}

inline void store (double* values, const Lanes& lanes) noexcept
{
    std::memcpy (values, &lanes, sizeof lanes);
}

// A group's coefficients and state, held in registers while it runs over a block.
template <int numVectors>
struct Wavefront
{
    Lanes b0[numVectors], b1[numVectors], b2[numVectors], a1[numVectors], a2[numVectors];
    Lanes x1[numVectors], x2[numVectors], y1[numVectors], y2[numVectors];
    Lanes previous[numVectors]; // the outputs of the step before

    // `underWay` (partial steps only) is 1 in the lanes of sections that filter a sample in this
    // step and 0 in those that keep their state.
    template <bool partial>
    __attribute__ ((always_inline)) inline void step (double left, double right, const Lanes* underWay = nullptr) noexcept
    {
        // Section s takes what section s - 1 gave in the step before; the first takes the sample.
        Lanes x[numVectors];
        x[0] = __builtin_shuffle (Lanes { left, right }, previous[0], LaneMask { 0, 1, 8, 9, 10, 11, 12, 13 });
        for (int v = 1; v < numVectors; ++v)
            x[v] = __builtin_shuffle (previous[v - 1], previous[v], LaneMask { 6, 7, 8, 9, 10, 11, 12, 13 });

        for (int v = 0; v < numVectors; ++v)
        {
            // The terms of earlier samples first, those two steps back innermost: the fewer
            // operations wait on the step before, the sooner the next step can start.
            const Lanes earlier = b1[v] * x1[v] + (b2[v] * x2[v] - a2[v] * y2[v]);
            const Lanes y = (earlier - a1[v] * y1[v]) + b0[v] * x[v];
            if constexpr (partial)
            {
                blend (x2[v], x1[v], underWay[v]);
                blend (x1[v], x[v], underWay[v]);
                blend (y2[v], y1[v], underWay[v]);
                blend (y1[v], y, underWay[v]);
            }
            else
            {
                x2[v] = x1[v], x1[v] = x[v];
                y2[v] = y1[v], y1[v] = y;
            }
            previous[v] = y;
        }
    }

    // The last section's output of the step just made.
    const Lanes& output() const noexcept { return previous[numVectors - 1]; }
};

// Where a group takes its samples from and puts its output: the ears themselves (float) or the
// piece that carries a block from one group to the next (double). Output lags input by a fixed
// number of steps, so the two may be the same.
template <typename In, typename Out>
struct Ends
{
    const In* inLeft;
    const In* inRight;
    Out* outLeft;
    Out* outRight;
};

// One block of both ears through one group. Inlined into each copy of runGroups, so that it is
// compiled for that copy's instructions.
template <int numVectors, typename In, typename Out>
__attribute__ ((always_inline)) inline void runGroup (BiquadCascade::Group& group, const Ends<In, Out>& ends, int n) noexcept
{
    Wavefront<numVectors> w;
    for (int v = 0; v < numVectors; ++v)
    {
        load (w.b0[v], group.b0[v]), load (w.b1[v], group.b1[v]), load (w.b2[v], group.b2[v]);
        load (w.a1[v], group.a1[v]), load (w.a2[v], group.a2[v]);
        load (w.x1[v], group.x1[v]), load (w.x2[v], group.x2[v]), load (w.y1[v], group.y1[v]), load (w.y2[v], group.y2[v]);
        w.previous[v] = w.y1[v];
    }

    // The group's sections sit at the end of its lanes, so that the output is always in the last
    // two lanes, `last` steps after its sample went in; the lanes before them pass it on unchanged.
    constexpr int last = numVectors * BiquadCascade::sectionsPerVector - 1;
    auto left = [&ends] (int index) { return (double) ends.inLeft[index]; };
    auto right = [&ends] (int index) { return (double) ends.inRight[index]; };
    auto emit = [&ends] (int index, const Lanes& output)
    {
        // Both ears converted by one instruction.
        const EarPair ears { output[lanesPerVector - 2], output[lanesPerVector - 1] };
        if constexpr (std::is_same_v<Out, float>)
        {
            const FloatEarPair rounded = __builtin_convertvector (ears, FloatEarPair);
            ends.outLeft[index] = rounded[0], ends.outRight[index] = rounded[1];
        }
        else
        {
            ends.outLeft[index] = ears[0], ends.outRight[index] = ears[1];
        }
    };

    // Section s filters samples 0 .. n - 1 in steps s .. s + n - 1: the wavefront fills, runs
    // whole while every section has a sample, and drains.
    auto underWay = [&group] (int step, int n, Lanes* weights)
    {
        Lanes filling[numVectors], draining[numVectors];
        for (int v = 0; v < numVectors; ++v)
        {
            load (filling[v], group.filling[step < last ? step : last][v]);
            load (draining[v], group.draining[step >= n ? step - n : last][v]);
            weights[v] = filling[v] * draining[v];
        }
    };

    int step = 0;
    for (; step < std::min (last, n); ++step)
    {
        Lanes weights[numVectors];
        underWay (step, n, weights);
        w.template step<true> (left (step), right (step), weights);
    }
    for (; step < n; ++step)
    {
        w.template step<false> (left (step), right (step));
        emit (step - last, w.output());
    }
    for (; step < n + last; ++step)
    {
        Lanes weights[numVectors];
        underWay (step, n, weights);
        w.template step<true> (0.0, 0.0, weights);
        if (step >= last)
            emit (step - last, w.output());
    }

    for (int v = 0; v < numVectors; ++v)
        store (group.x1[v], w.x1[v]), store (group.x2[v], w.x2[v]), store (group.y1[v], w.y1[v]), store (group.y2[v], w.y2[v]);
}

template <typename In, typename Out>
__attribute__ ((always_inline)) inline void runGroup (BiquadCascade::Group& group, const Ends<In, Out>& ends, int n) noexcept
{
    if (group.numVectors == 1)
        runGroup<1> (group, ends, n);
    else if (group.numVectors == 2)
        runGroup<2> (group, ends, n);
    else
        runGroup<3> (group, ends, n);
}

// The ears go through the groups in turn, in place; between groups they stay in double precision.
// Where the processor has AVX-512 or AVX2, a copy with wider vectors runs.
ORVALUNE_COPIES_FOR ("avx512f", "avx2")
void runGroups (std::vector<BiquadCascade::Group>& groups, float* left, float* right, double* pieceLeft,
                double* pieceRight, int n) noexcept
{
    const size_t count = groups.size();
    for (size_t g = 0; g < count; ++g)
    {
        const bool first = g == 0, final = g + 1 == count;
        if (first && final)
            runGroup (groups[g], Ends<float, float> { left, right, left, right }, n);
        else if (first)
            runGroup (groups[g], Ends<float, double> { left, right, pieceLeft, pieceRight }, n);
        else if (final)
            runGroup (groups[g], Ends<double, float> { pieceLeft, pieceRight, left, right }, n);
        else
            runGroup (groups[g], Ends<double, double> { pieceLeft, pieceRight, pieceLeft, pieceRight }, n);
    }
}
} // namespace

BiquadCascade::BiquadCascade (const std::vector<ParametricEq::Coefficients>& sections, double gainToApply)
    : gain (gainToApply)
{
    constexpr int perGroup = maxSectionsPerGroup;
    for (size_t first = 0; first < sections.size(); first += perGroup)
    {
        Group group;
        const int numSections = (int) std::min (sections.size() - first, (size_t) perGroup);
        group.numVectors = (numSections + sectionsPerVector - 1) / sectionsPerVector;
        const int idle = group.numVectors * sectionsPerVector - numSections;
        for (int s = 0; s < group.numVectors * sectionsPerVector; ++s)
        {
            // The first lanes, ahead of the group's sections, pass their input on unchanged. The
            // gain scales the numerator of the first section.
            auto k = s >= idle ? sections[first + (size_t) (s - idle)] : ParametricEq::Coefficients {};
            if (first == 0 && s == idle)
                k.b0 *= gain, k.b1 *= gain, k.b2 *= gain;
            const int v = s / sectionsPerVector;
            for (int lane = 2 * (s % sectionsPerVector); lane < 2 * (s % sectionsPerVector) + 2; ++lane)
            {
                group.b0[v][lane] = k.b0, group.b1[v][lane] = k.b1, group.b2[v][lane] = k.b2;
                group.a1[v][lane] = k.a1, group.a2[v][lane] = k.a2;
            }
        }
        // Lane of section s: under way from step s on while filling, and until step s + n - 1
        // while draining (entry d: step n + d).
        for (int step = 0; step <= maxSectionsPerGroup - 1; ++step)
            for (int v = 0; v < maxVectorsPerGroup; ++v)
                for (int lane = 0; lane < 2 * sectionsPerVector; ++lane)
                {
                    const int section = v * sectionsPerVector + lane / 2;
                    const int last = group.numVectors * sectionsPerVector - 1;
                    group.filling[step][v][lane] = step >= last || section <= step ? 1.0 : 0.0;
                    group.draining[step][v][lane] = step >= last || section > step ? 1.0 : 0.0;
                }
        groups.push_back (group);
    }
}

void BiquadCascade::process (float* left, float* right, int numSamples) noexcept
{
    if (groups.empty())
    {
        for (int i = 0; i < numSamples; ++i)
            left[i] = (float) (gain * (double) left[i]), right[i] = (float) (gain * (double) right[i]);
        return;
    }

    for (int start = 0; start < numSamples; start += pieceLength)
        runGroups (groups, left + start, right + start, piece[0].data(), piece[1].data(),
                   std::min (pieceLength, numSamples - start));
}
} // namespace orvalune
