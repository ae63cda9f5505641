#pragma once

#include "dsp/HeadphoneCorrection.h"
#include "dsp/ParametricEq.h"

#include <juce_core/juce_core.h>

#include <array>
#include <memory>
#include <optional>
#include <vector>

namespace orvalune
{
// A headphone correction as a file gives it, before it is made for a session's rate: a
// parametric EQ read from text, or the impulse responses of a WAV file (one for both ears, or
// left and right).
class HeadphoneEqSource
{
public:
    enum class Kind
    {
        parametric,
        impulse
    };

    // Reads a .wav file as impulse responses and anything else as parametric-EQ text. Nothing,
    // with the reason in `refusal`, when the file is refused.
    static std::optional<HeadphoneEqSource> read (const juce::File& file, juce::String& refusal);
    // A parametric EQ saved with a session: the text of ParametricEq::toText under its file's name.
    static std::optional<HeadphoneEqSource> fromText (const juce::String& fileName, const juce::String& text,
                                                      juce::String& refusal);

    Kind getKind() const noexcept { return kind; }
    const juce::String& getFileName() const noexcept { return fileName; }
    const juce::String& getPath() const noexcept { return path; }
    const ParametricEq& getEq() const noexcept { return eq; }
    int getNumChannels() const noexcept { return numChannels; }
    int getNumTaps() const noexcept { return (int) responses[0].size(); }
    double getSampleRate() const noexcept { return sampleRate; }
    const juce::StringArray& getNotes() const noexcept { return notes; }

    // "HD 650 ParametricEQ.txt — 10 filters, preamp −6.1 dB"
    juce::String describe() const;

    // The correction at a session's rate, or nothing with the reason in `refusal`.
    std::unique_ptr<HeadphoneCorrection> makeCorrection (double sessionRate, juce::String& refusal) const;

    // The response of ear 0 or 1 at `hz` for a session at `sessionRate`, in dB.
    double responseDb (int ear, double hz, double sessionRate) const;

private:
    HeadphoneEqSource() = default;
    static std::optional<HeadphoneEqSource> readWav (const juce::File& file, juce::String& refusal);

    Kind kind = Kind::parametric;
    juce::String fileName;
    juce::String path;
    ParametricEq eq;
    int numChannels = 0;
    double sampleRate = 0.0;
    std::array<std::vector<float>, 2> responses; // both the same for a mono file
    juce::StringArray notes;
};
} // namespace orvalune
