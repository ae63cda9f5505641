#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace orvalune
{
// The measurements of a loaded SOFA file: M measurements of two ears (0 = left, 1 = right)
// with N samples each, their source directions and their onset delays. Empty when M is 0.
struct HrirSet
{
    // What the reader made of a file.
    struct Verdict
    {
        bool accepted = false;
        juce::String refusalReason; // when refused: a short sentence naming the first problem found
    };

    int irLength = 0;         // N
    int sampleRate = 0;       // Hz
    int measurementCount = 0; // M
    std::vector<int> delays;  // [M][2] samples, left then right, never negative
    std::vector<float> azimuths;   // [M] degrees, counter-clockwise
    std::vector<float> elevations; // [M] degrees
    std::vector<float> distances;  // [M] metres
    std::vector<float> ir;         // [M][2][N]

    bool isLoaded() const noexcept { return measurementCount > 0; }
    const float* response (int measurement, int ear) const noexcept
    {
        return ir.data() + ((size_t) measurement * 2 + (size_t) ear) * (size_t) irLength;
    }

    // Reads a SOFA file ("SimpleFreeFieldHRIR"). The set is filled when the file is accepted
    // and left empty when it is refused; either way the previous content is gone.
    Verdict readSofa (const juce::String& path);

    // Releases every array and leaves the set empty.
    void clear();
};
} // namespace orvalune
