#pragma once

#include "dsp/Fft.h"
#include "dsp/FilterSet.h"
#include "dsp/Partitioning.h"
#include "grid/VirtualSpeakerGrid.h"

#include <array>
#include <memory>
#include <vector>

namespace orvalune
{
struct HrirSet;

// Turns head-related impulse responses into the partitioned filter sets of the convolver:
// either the working HRIR table (one 512-tap partition per ear and direction) or a measured
// HrirSet, mapped onto the grid by nearest measurement, resampled to the host rate and aligned
// so that every direction's louder-ear peak falls on the same tap.
//
// Not thread-safe: one owner calls it from one thread at a time, never the audio thread.
// Between builds it holds only its FFT plan, its scratch and the working table; the stores a
// measured-set build needs are sized for that build and released when it returns.
class FilterBankBuilder
{
public:
    static constexpr int fadeLength = 10;

    // Two responses (left, right) of partition::maxTaps samples each, owned by the caller.
    using ResponsePair = std::array<float*, ear::count>;

    // Starts with the default built-in table as its working table.
    explicit FilterBankBuilder (Fft::Library library = Fft::defaultLibrary());
    ~FilterBankBuilder();

    FilterBankBuilder (const FilterBankBuilder&) = delete;
    FilterBankBuilder& operator= (const FilterBankBuilder&) = delete;

    // Copies a table laid out [ear][direction][512 taps] into the working table.
    void setWorkingTable (const float* table);
    const float* getWorkingTable() const noexcept { return workingTable.data(); }

    // One partition per ear and direction: the FFT of each working-table row.
    std::unique_ptr<FilterSet> buildBuiltin();

    // Up to 100 partitions from the nearest measurement of every grid direction, at
    // hostSampleRate. A set that holds nothing usable gives silent one-partition filters.
    std::unique_ptr<FilterSet> buildCustom (const HrirSet& set, int hostSampleRate);

    // The measurement chosen for a position: the lowest |delta elevation| + |delta azimuth|
    // + |delta distance|, compared in single precision without wrapping the azimuth. Among equal
    // costs the later measurement wins; when every cost exceeds 1000, measurement 0 is used.
    // Returns -1 when the set holds nothing usable.
    static int findNearestMeasurement (const HrirSet& set, int azimuth, int elevation, float distance) noexcept;

    // Writes the nearest measurement into pair, each ear starting at its delay. A response cut
    // at partition::maxTaps ends with a ten-sample fade to zero; an unusable set gives silence.
    static void fetchNearestHrir (const HrirSet& set, ResponsePair pair, int azimuth, int elevation, float distance) noexcept;

private:
    void transformPartition (const float* taps, SplitSpectrum out) noexcept;

    Fft::Library library;
    std::unique_ptr<Fft> fft;          // partition::fftSize points
    std::vector<float> scratch;        // [partition::fftSize]; the upper half stays zero
    std::vector<float> workingTable;   // [ear][direction][512]
};
} // namespace orvalune
