#include "dsp/FilterBankBuilder.h"

#include "dsp/Resampler.h"
#include "hrir/BuiltinHrirTables.h"
#include "hrir/HrirSet.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace orvalune
{
namespace
{
constexpr float gridDistance = 1.0f;
constexpr float initialBestCost = 1000.0f;

static_assert (builtin::tapsPerRow == partition::length, "a built-in row is one partition");

// The reader fills the arrays consistently; a set made any other way is checked here, so that
// nothing reads past them.
bool holdsMeasurements (const HrirSet& set) noexcept
{
    if (! set.isLoaded() || set.irLength <= 0)
        return false;

    const auto count = (size_t) set.measurementCount;
    return set.delays.size() >= ear::count * count && set.azimuths.size() >= count && set.elevations.size() >= count
        && set.distances.size() >= count && set.ir.size() >= ear::count * count * (size_t) set.irLength;
}

// A response cut at partition::maxTaps would end in a step; sample partition::maxTaps - 1 - k keeps k tenths of its value.
void fadeOutCutEnd (float* row) noexcept
{
    for (int k = 0; k < FilterBankBuilder::fadeLength; ++k)
        row[partition::maxTaps - 1 - k] *= (float) k / (float) FilterBankBuilder::fadeLength;
}

// The output length of a rate change: float (length) / speed truncated, at most partition::maxTaps.
// A speed that yields no positive count (a host rate of 0 or below) yields no samples.
int resampledLength (int length, float speed) noexcept
{
    const float scaled = (float) length / speed;
    if (scaled >= (float) partition::maxTaps)
        return partition::maxTaps;
    return scaled > 0.0f ? (int) scaled : 0;
}

// The louder ear's first tap of largest magnitude; the left ear only when strictly louder.
int onsetOf (const float* left, const float* right, int length) noexcept
{
    struct Peak
    {
        float magnitude = 0.0f;
        int index = 0;
    };

    const auto peakOf = [length] (const float* row)
    {
        Peak peak;
        for (int i = 0; i < length; ++i)
            if (std::abs (row[i]) > peak.magnitude)
                peak = { std::abs (row[i]), i };
        return peak;
    };

    const Peak l = peakOf (left);
    const Peak r = peakOf (right);
    return l.magnitude > r.magnitude ? l.index : r.index;
}

// The nearest measurement of every grid direction, at the host rate, with the onset of each
// direction.
struct GridResponses
{
    int length = 0; // taps per response
    std::vector<float> rows; // [ear][direction][length]
    std::array<int, grid::numDirections> onsets {};

    size_t rowStart (int e, int g) const noexcept { return ((size_t) e * grid::numDirections + (size_t) g) * (size_t) length; }
    float* row (int e, int g) noexcept { return rows.data() + rowStart (e, g); }
    const float* row (int e, int g) const noexcept { return rows.data() + rowStart (e, g); }
};

GridResponses gridResponsesOf (const HrirSet& set, int hostSampleRate)
{
    // Only the first `length` taps of each direction count from here on: what a delay or the
    // resampler pushes further out is dropped.
    const int setLength = std::min (set.irLength, partition::maxTaps);
    int length = setLength;
    const bool resample = set.sampleRate != hostSampleRate;
    // Input samples per output sample. A set rate of 0 keeps the length and silences the set.
    const float speed = (float) set.sampleRate / (float) hostSampleRate;
    if (resample)
        length = resampledLength (length, speed == 0.0f ? 1.0f : speed);
    std::unique_ptr<Resampler> resampler;
    if (resample && set.sampleRate > 0 && length > 0)
        resampler = std::make_unique<Resampler> (set.sampleRate, hostSampleRate);

    GridResponses responses;
    responses.length = length;
    std::vector<float> fetched ((size_t) ear::count * partition::maxTaps);
    const FilterBankBuilder::ResponsePair pair { fetched.data(), fetched.data() + partition::maxTaps };
    responses.rows.resize ((size_t) ear::count * grid::numDirections * (size_t) length);

    // A set at another rate is gathered whole and resampled in one pass: one filter design for
    // all its responses.
    std::vector<float> gathered (resampler != nullptr ? (size_t) ear::count * grid::numDirections * (size_t) setLength : 0);
    std::vector<const float*> inputs;
    std::vector<float*> outputs;

    for (int g = 0; g < grid::numDirections; ++g)
    {
        FilterBankBuilder::fetchNearestHrir (set, pair, grid::azimuthOf (g), grid::elevationOf (g), gridDistance);

        for (int e = 0; e < ear::count; ++e)
        {
            float* const row = responses.row (e, g);
            if (! resample)
                std::copy (pair[(size_t) e], pair[(size_t) e] + length, row);
            else if (resampler != nullptr)
            {
                float* const input = gathered.data() + ((size_t) g * ear::count + (size_t) e) * (size_t) setLength;
                std::copy (pair[(size_t) e], pair[(size_t) e] + setLength, input);
                inputs.push_back (input);
                outputs.push_back (row);
            }
            else
                std::fill (row, row + length, 0.0f);
        }
    }

    if (resampler != nullptr)
        resampler->process (inputs.data(), (int) inputs.size(), setLength, outputs.data(), length);

    for (int g = 0; g < grid::numDirections; ++g)
        responses.onsets[(size_t) g] = onsetOf (responses.row (ear::left, g), responses.row (ear::right, g), length);
    return responses;
}
} // namespace

FilterBankBuilder::FilterBankBuilder (Fft::Library transformLibrary)
    : library (transformLibrary),
      fft (Fft::create (partition::fftSize, transformLibrary)),
      scratch ((size_t) partition::fftSize, 0.0f),
      workingTable ((size_t) builtin::tableSize, 0.0f)
{
    if (const float* table = builtin::defaultTable())
        setWorkingTable (table);
}

FilterBankBuilder::~FilterBankBuilder() = default;

void FilterBankBuilder::setWorkingTable (const float* table)
{
    std::copy (table, table + builtin::tableSize, workingTable.begin());
}

std::unique_ptr<FilterSet> FilterBankBuilder::buildBuiltin()
{
    auto filters = std::make_unique<FilterSet> (1, library);

    for (int e = 0; e < ear::count; ++e)
        for (int d = 0; d < grid::numDirections; ++d)
            transformPartition (workingTable.data() + builtin::rowOffset (e, d), filters->filter (e, d, 0));

    return filters;
}

std::unique_ptr<FilterSet> FilterBankBuilder::buildCustom (const HrirSet& set, int hostSampleRate)
{
    if (! holdsMeasurements (set))
        return std::make_unique<FilterSet> (1);

    const GridResponses responses = gridResponsesOf (set, hostSampleRate);
    const int length = responses.length;
    const auto& onsets = responses.onsets;
    const int latestOnset = *std::max_element (onsets.begin(), onsets.end());
    const int maxShift = latestOnset - *std::min_element (onsets.begin(), onsets.end());
    const int alignedLength = std::min (length + maxShift, partition::maxTaps);
    const int numPartitions = std::clamp ((alignedLength + partition::length - 1) / partition::length, 1, partition::maxCount);

    auto filters = std::make_unique<FilterSet> (numPartitions, library);
    const PartitionLayout& layout = filters->getLayout();
    LongPartitionStage* const longStage = filters->getLongStage();
    std::vector<float> aligned ((size_t) numPartitions * partition::length);

    // Both ears of a direction move by the same shift, which keeps the interaural delay.
    for (int g = 0; g < grid::numDirections; ++g)
    {
        const int shift = latestOnset - onsets[(size_t) g];
        const int kept = std::min (length, partition::maxTaps - shift);

        for (int e = 0; e < ear::count; ++e)
        {
            std::fill (aligned.begin(), aligned.end(), 0.0f);
            std::copy (responses.row (e, g), responses.row (e, g) + kept, aligned.begin() + shift);

            // Only possible when length + maxShift exceeds partition::maxTaps, so `aligned` holds all of them.
            if (kept < length)
                fadeOutCutEnd (aligned.data());

            for (int p = 0; p < layout.headCount; ++p)
                transformPartition (aligned.data() + (size_t) p * partition::length, filters->filter (e, g, p));
            if (longStage != nullptr)
                longStage->setResponse (e, g, aligned.data() + layout.firstLongTap());
        }
    }

    return filters;
}

int FilterBankBuilder::findNearestMeasurement (const HrirSet& set, int azimuth, int elevation, float distance) noexcept
{
    if (! holdsMeasurements (set))
        return -1;

    const float a = (float) azimuth;
    const float e = (float) elevation;
    float bestCost = initialBestCost;
    int best = 0;

    for (int m = 0; m < set.measurementCount; ++m)
    {
        const float cost = std::abs (set.elevations[(size_t) m] - e) + std::abs (set.azimuths[(size_t) m] - a)
                         + std::abs (set.distances[(size_t) m] - distance);
        if (bestCost >= cost)
        {
            bestCost = cost;
            best = m;
        }
    }

    return best;
}

void FilterBankBuilder::fetchNearestHrir (const HrirSet& set, ResponsePair pair, int azimuth, int elevation, float distance) noexcept
{
    for (float* buffer : pair)
        std::fill (buffer, buffer + partition::maxTaps, 0.0f);

    const int m = findNearestMeasurement (set, azimuth, elevation, distance);
    if (m < 0)
        return;

    int latestDelay = 0;
    for (int e = 0; e < ear::count; ++e)
    {
        // The reader stores negative delays as 0; a set made another way is held to the same.
        const int delay = std::max (0, set.delays[(size_t) (ear::count * m + e)]);
        latestDelay = std::max (latestDelay, delay);
        if (delay >= partition::maxTaps)
            continue;

        const float* response = set.response (m, e);
        std::copy (response, response + std::min (set.irLength, partition::maxTaps - delay), pair[(size_t) e] + delay);
    }

    if (set.irLength > partition::maxTaps - latestDelay)
        for (float* buffer : pair)
            fadeOutCutEnd (buffer);
}

void FilterBankBuilder::transformPartition (const float* taps, SplitSpectrum out) noexcept
{
    std::copy (taps, taps + partition::length, scratch.begin());
    fft->forward (scratch.data(), out);
}
} // namespace orvalune
