#include "dsp/BiquadCascade.h"

#include "dsp/ProcessorCopies.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace orvalune
{
namespace
{
static_assert (BiquadCascade::maxLag == BiquadCascade::lastStart (BiquadCascade::vectorsPerGroup));

// Vectors of BiquadCascade::lanes doubles, and of as many masks.
constexpr int lanes = BiquadCascade::lanes;
typedef double Lanes __attribute__ ((vector_size (lanes * sizeof (double))));
typedef long long LaneMask __attribute__ ((vector_size (lanes * sizeof (double))));

// Lane by lane, `state` becomes `next` where `underWay` is set and stays where it is not.
inline void select (Lanes& state, const Lanes& next, const LaneMask& underWay) noexcept
{
    state = underWay ? next : state;
}

template <typename Vector, typename Value>
inline void load (Vector& vector, const Value* values) noexcept
{
    static_assert (sizeof vector == lanes * sizeof (Value));
    std::memcpy (&vector, values, sizeof vector);
}

inline void store (double* values, const Lanes& vector) noexcept
{
    std::memcpy (values, &vector, sizeof vector);
}

// The lowest slot's pair, where the group's last section is.
inline void emit (double* pair, const Lanes& vector) noexcept
{
    std::memcpy (pair, &vector, 2 * sizeof (double));
}

// A group's coefficients and state, held in registers while it runs over a block.
//
// A vector after the first reads its input and the two inputs before it from the last three
// outputs of the vector before; only the first vector, whose input moves by a slot, keeps its
// last inputs. That reading assumes that the section before moved on in each step between, so
// at the end of a block every section takes one step more than it has samples, on whatever
// comes in, and the group's state is kept from before that step (see runGroup).
template <int numVectors>
struct Wavefront
{
    static constexpr std::size_t vectors = numVectors; // as an array bound
    // A section's own recursion reads its last two outputs, the vector after it reads three.
    static constexpr int outputsKept = 3;
    static constexpr int inputsKept = 2;

    Lanes b0[vectors], b1[vectors], b2[vectors], a1[vectors], a2[vectors];
    Lanes y[vectors][outputsKept]; // the last outputs, newest first (at phase 0)
    // The first vector's last inputs, newest first (at phase 0). Whole steps use the first two;
    // the third keeps, through a block's step more, an input that the state kept needs.
    Lanes x[inputsKept + 1];

    // The first vector's input: the last vector's outputs of two steps back one slot down, with
    // the sample at `pair` in the top slot. The sample comes in as the top of a whole vector read
    // from memory (the pairs before it are there too, and not used), which costs no shuffle.
    __attribute__ ((always_inline)) static inline void firstInput (const double* pair, const Lanes& lastOutputs, Lanes& input) noexcept
    {
        Lanes endingWithSample;
        std::memcpy (&endingWithSample, pair + 2 - lanes, sizeof endingWithSample);
        static_assert (lanes == 4);
        input = __builtin_shufflevector (lastOutputs, endingWithSample, 2, 3, 6, 7);
    }

    __attribute__ ((always_inline)) inline void filter (int v, const Lanes& in, const Lanes& inLast, const Lanes& inBefore,
                                                        const Lanes& yLast, const Lanes& yBefore, Lanes& out) const noexcept
    {
        // Oldest terms first, the section's own last output last: waiting on it is the only wait
        // that a step cannot overlap with the step before.
        const Lanes older = b1[v] * inLast + b2[v] * inBefore;
        const Lanes earlier = (older - a2[v] * yBefore) + b0[v] * in;
        out = earlier - a1[v] * yLast;
    }

    // One step, after which the state is newest first again. `underWay` (partial steps only) is
    // set in the lanes of sections that take this step; the others keep their state.
    template <bool partial>
    __attribute__ ((always_inline)) inline void step (const double* pair, const LaneMask* underWay = nullptr) noexcept
    {
        Lanes input, fresh[vectors];
        firstInput (pair, y[numVectors - 1][1], input);
        filter (0, input, x[0], x[1], y[0][0], y[0][1], fresh[0]);
        for (int v = 1; v < numVectors; ++v)
            filter (v, y[v - 1][0], y[v - 1][1], y[v - 1][2], y[v][0], y[v][1], fresh[v]);

        for (int v = 0; v < numVectors; ++v)
        {
            for (int k = outputsKept - 1; k > 0; --k)
            {
                if constexpr (partial)
                    select (y[v][k], y[v][k - 1], underWay[v]);
                else
                    y[v][k] = y[v][k - 1];
            }
            if constexpr (partial)
                select (y[v][0], fresh[v], underWay[v]);
            else
                y[v][0] = fresh[v];
        }
        if constexpr (partial)
        {
            select (x[2], x[1], underWay[0]);
            select (x[1], x[0], underWay[0]);
            select (x[0], input, underWay[0]);
        }
        else
        {
            x[1] = x[0], x[0] = input;
        }
    }

    // A whole step at `phase` of sixSteps, its output to `output`. Instead of moving the state
    // along, each step writes over the oldest values, which the next step reads as the newest:
    // the copies that moving takes would compete with the arithmetic for the same ports.
    template <int phase>
    __attribute__ ((always_inline)) inline void wholeStep (const double* pair, double* output) noexcept
    {
        static_assert (outputsKept == 3 && inputsKept == 2, "the phases turn both round in six steps");
        constexpr int newest = (3 - phase % 3) % 3, second = (newest + 1) % 3, oldest = (newest + 2) % 3;
        constexpr int inNewest = phase % 2, inSecond = 1 - inNewest;

        Lanes input;
        firstInput (pair, y[numVectors - 1][second], input);
        // From the last vector back, so that a vector reads the oldest outputs of the one before
        // before they are written over.
        for (int v = numVectors - 1; v > 0; --v)
            filter (v, y[v - 1][newest], y[v - 1][second], y[v - 1][oldest], y[v][newest], y[v][second], y[v][oldest]);
        filter (0, input, x[inNewest], x[inSecond], y[0][newest], y[0][second], y[0][oldest]);
        x[inSecond] = input;
        emit (output, y[numVectors - 1][oldest]);
    }

    // Six whole steps, after which the state is newest first again.
    __attribute__ ((always_inline)) inline void sixSteps (const double* pair, double* output) noexcept
    {
        wholeStep<0> (pair, output);
        wholeStep<1> (pair + 2, output + 2);
        wholeStep<2> (pair + 4, output + 4);
        wholeStep<3> (pair + 6, output + 6);
        wholeStep<4> (pair + 8, output + 8);
        wholeStep<5> (pair + 10, output + 10);
    }
};

// One block of both ears through one group, in place in `pairs`: the output lags the input by
// a fixed number of steps, so a step never writes a pair that is still to be read. Inlined
// into each copy of runGroups, so that it is compiled for that copy's instructions.
template <int numVectors>
__attribute__ ((always_inline)) inline void runGroup (BiquadCascade::Group& group, double* pairs, int n) noexcept
{
    using Front = Wavefront<numVectors>;
    Front w;
    for (int v = 0; v < numVectors; ++v)
    {
        load (w.b0[v], group.b0[v]), load (w.b1[v], group.b1[v]), load (w.b2[v], group.b2[v]);
        load (w.a1[v], group.a1[v]), load (w.a2[v], group.a2[v]);
        // The oldest output is read only after a step has written over it.
        load (w.y[v][0], group.y[0][v]), load (w.y[v][1], group.y[1][v]);
        w.y[v][2] = w.y[v][1];
    }
    load (w.x[0], group.x[0]), load (w.x[1], group.x[1]);
    w.x[2] = w.x[1];

    // The group's sections are the last of its slots, so that the output always comes from the
    // last one, `last` steps after its sample went in; the slots before pass it on unchanged.
    // Section s filters samples 0 .. n - 1 from its start step on, and takes one step more: the
    // wavefront fills, runs whole while every section has a sample, and drains.
    constexpr int last = BiquadCascade::lastStart (numVectors);
    LaneMask start[Front::vectors];
    for (int v = 0; v < numVectors; ++v)
        load (start[v], group.start[v]);
    auto partialStep = [&w, &start, pairs, n] (int step)
    {
        // start <= step <= start + n, from sign bits: comparisons would not stay in vector
        // instructions here.
        LaneMask underWay[Front::vectors];
        for (int v = 0; v < numVectors; ++v)
            underWay[v] = ((start[v] - step - 1) & (step - start[v] - n - 1)) >> 63;
        w.template step<true> (pairs + 2 * step, underWay);
        if (step >= last && step - last < n)
            emit (pairs + 2 * (step - last), w.y[numVectors - 1][0]);
    };

    int step = 0;
    for (; step < std::min (last, n); ++step)
        partialStep (step);
    for (; step + 6 <= n; step += 6)
        w.sixSteps (pairs + 2 * step, pairs + 2 * (step - last));
    for (; step < n; ++step)
    {
        w.template step<false> (pairs + 2 * step);
        emit (pairs + 2 * (step - last), w.y[numVectors - 1][0]);
    }
    for (; step <= n + last; ++step)
        partialStep (step);

    // The state from before the step more.
    for (int v = 0; v < numVectors; ++v)
        store (group.y[0][v], w.y[v][1]), store (group.y[1][v], w.y[v][2]);
    store (group.x[0], w.x[1]), store (group.x[1], w.x[2]);
}

// The ears go through the groups in turn, as pairs in double precision; the pairs after the
// block's are zero, what a draining wavefront takes in. The baseline copy splits each vector in
// two halves that it keeps in memory, several times slower, and runs only where AVX2 is missing
// or under a sanitizer.
ORVALUNE_COPIES_FOR ("arch=x86-64-v4", "arch=x86-64-v3")
void runGroups (std::vector<BiquadCascade::Group>& groups, float* left, float* right, double* pairs, int n) noexcept
{
    for (int i = 0; i < n; ++i)
        pairs[2 * i] = left[i], pairs[2 * i + 1] = right[i];
    std::fill (pairs + 2 * n, pairs + 2 * (n + BiquadCascade::maxLag + 1), 0.0);

    for (auto& group : groups)
    {
        if (group.numVectors == 1)
            runGroup<1> (group, pairs, n);
        else if (group.numVectors == 2)
            runGroup<2> (group, pairs, n);
        else
            runGroup<3> (group, pairs, n);
    }

    for (int i = 0; i < n; ++i)
        left[i] = (float) pairs[2 * i], right[i] = (float) pairs[2 * i + 1];
}
} // namespace

BiquadCascade::BiquadCascade (const std::vector<ParametricEq::Coefficients>& sections, double gainToApply)
    : gain (gainToApply),
      pairs ((size_t) (2 * (lanes / 2 - 1 + pieceLength + maxLag + 1)), 0.0)
{
    const int slots = lanes / 2, perGroup = vectorsPerGroup * slots;
    for (size_t first = 0; first < sections.size(); first += (size_t) perGroup)
    {
        Group group;
        const int numSections = (int) std::min (sections.size() - first, (size_t) perGroup);
        const int numVectors = (numSections + slots - 1) / slots;
        const int idle = numVectors * slots - numSections;
        group.numVectors = numVectors;
        for (int s = 0; s < numVectors * slots; ++s)
        {
            // The first slots, ahead of the group's sections, pass their input on unchanged. The
            // gain scales the numerator of the first section.
            auto k = s >= idle ? sections[first + (size_t) (s - idle)] : ParametricEq::Coefficients {};
            if (first == 0 && s == idle)
                k.b0 *= gain, k.b1 *= gain, k.b2 *= gain;
            const int v = s % numVectors, slot = slots - 1 - s / numVectors;
            for (int lane = 2 * slot; lane < 2 * slot + 2; ++lane)
            {
                group.b0[v][lane] = k.b0, group.b1[v][lane] = k.b1, group.b2[v][lane] = k.b2;
                group.a1[v][lane] = k.a1, group.a2[v][lane] = k.a2;
            }
        }
        for (int v = 0; v < numVectors; ++v)
            for (int lane = 0; lane < lanes; ++lane)
                group.start[v][lane] = startStep (numVectors * (slots - 1 - lane / 2) + v, numVectors);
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
        runGroups (groups, left + start, right + start, pairs.data() + 2 * (lanes / 2 - 1), std::min (pieceLength, numSamples - start));
}
} // namespace orvalune
