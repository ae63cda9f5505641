#pragma once

#include "grid/VirtualSpeakerGrid.h"
#include "hrir/HrirSet.h"

#include <array>
#include <vector>

namespace orvalune::test
{
// One measurement of a hand-made set: where it was taken, the onset delay of each ear and what
// each ear received (zero-padded to the set's response length).
struct Measurement
{
    float azimuth = 0.0f;
    float elevation = 0.0f;
    float distance = 1.0f;
    std::array<int, ear::count> delays {};
    std::array<std::vector<float>, ear::count> responses;
};

inline Measurement measurementAtGridDirection (int direction)
{
    Measurement m;
    m.azimuth = (float) grid::azimuthOf (direction);
    m.elevation = (float) grid::elevationOf (direction);
    return m;
}

// A loaded set laid out as the SOFA reader leaves it.
inline HrirSet makeSet (int sampleRate, int irLength, const std::vector<Measurement>& measurements)
{
    HrirSet set;
    set.irLength = irLength;
    set.sampleRate = sampleRate;
    set.measurementCount = (int) measurements.size();

    for (const Measurement& m : measurements)
    {
        set.azimuths.push_back (m.azimuth);
        set.elevations.push_back (m.elevation);
        set.distances.push_back (m.distance);
        for (int e = 0; e < ear::count; ++e)
        {
            set.delays.push_back (m.delays[(size_t) e]);
            std::vector<float> response = m.responses[(size_t) e];
            response.resize ((size_t) irLength, 0.0f);
            set.ir.insert (set.ir.end(), response.begin(), response.end());
        }
    }
    return set;
}
} // namespace orvalune::test
