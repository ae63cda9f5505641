#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace orvalune
{
// The measurements of a loaded SOFA file: M measurements of two ears (0 = left, 1 = right)
// with N samples each, their source directions and their onset delays. Empty when `handle`
// is 0.
struct HrirSet
{
    int handle = 0;           // non-zero while a set is held
    int irLength = 0;         // N
    int sampleRate = 0;       // Hz
    int measurementCount = 0; // M
    std::vector<int> delays;  // [M][2] samples, left then right, never negative
    std::vector<float> azimuths;   // [M] degrees, counter-clockwise
    std::vector<float> elevations; // [M] degrees
    std::vector<float> distances;  // [M] metres
    std::vector<float> ir;         // [M][2][N]

    bool isLoaded() const noexcept { return handle != 0; }
    const float* response (int measurement, int ear) const noexcept
    {
        return ir.data() + ((size_t) measurement * 2 + (size_t) ear) * (size_t) irLength;
    }

    // Reads a SOFA file ("SimpleFreeFieldHRIR"). Returns 0 when the file was accepted and the
    // set filled, -1 when it was refused; either way the previous content is gone. When
    // `refusalReason` is given it receives a short sentence naming the first problem found in
    // the file, or is emptied on acceptance.
    int readSofa (const juce::String& path, juce::String* refusalReason = nullptr);

    // Releases every array and leaves the set empty.
    void clear();
};
} // namespace orvalune
