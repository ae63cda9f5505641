#include "processor/HeadphoneEqSource.h"

#include "dsp/ParametricEqReader.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <complex>

namespace orvalune
{
namespace
{
// The longest file read at all: a response this long fits in maxTaps at no session rate
// that is at least a sixteenth of the file's.
constexpr juce::int64 maxFileTaps = 16 * (juce::int64) HeadphoneCorrection::maxTaps;

juce::String minusSign (const juce::String& number)
{
    return number.replace ("-", juce::String::fromUTF8 ("\xe2\x88\x92"));
}
} // namespace

std::optional<HeadphoneEqSource> HeadphoneEqSource::read (const juce::File& file, juce::String& refusal)
{
    if (! file.existsAsFile())
    {
        refusal = "no such file";
        return std::nullopt;
    }
    if (file.hasFileExtension ("wav"))
        return readWav (file, refusal);

    if (file.getSize() > ParametricEqReader::maxTextBytes)
    {
        refusal = "more than 1 MB of text; a parametric EQ is a few lines";
        return std::nullopt;
    }
    juce::MemoryBlock bytes;
    if (! file.loadFileAsData (bytes))
    {
        refusal = "the file cannot be read";
        return std::nullopt;
    }
    if (! juce::CharPointer_UTF8::isValidString (static_cast<const char*> (bytes.getData()), (int) bytes.getSize()))
    {
        refusal = "not a text file";
        return std::nullopt;
    }
    auto source = fromText (file.getFileName(), bytes.toString(), refusal);
    if (source)
        source->path = file.getFullPathName();
    return source;
}

std::optional<HeadphoneEqSource> HeadphoneEqSource::fromText (const juce::String& name, const juce::String& text,
                                                              juce::String& refusal)
{
    auto result = ParametricEqReader::read (text);
    if (! result.eq)
    {
        refusal = result.refusal;
        return std::nullopt;
    }
    HeadphoneEqSource source;
    source.kind = Kind::parametric;
    source.fileName = name;
    source.eq = std::move (*result.eq);
    source.notes = result.notes;
    return source;
}

std::optional<HeadphoneEqSource> HeadphoneEqSource::readWav (const juce::File& file, juce::String& refusal)
{
    juce::WavAudioFormat format;
    std::unique_ptr<juce::AudioFormatReader> reader (format.createReaderFor (file.createInputStream().release(), true));
    if (reader == nullptr)
    {
        refusal = "not a WAV file that can be read";
        return std::nullopt;
    }
    if (reader->numChannels == 0 || reader->numChannels > 2)
    {
        refusal = juce::String (reader->numChannels) + " channels; a headphone response has 1 (both ears) or 2 (left, right)";
        return std::nullopt;
    }
    if (reader->lengthInSamples <= 0 || reader->lengthInSamples > maxFileTaps)
    {
        refusal = juce::String (reader->lengthInSamples) + " samples; a headphone response has 1 to "
                  + juce::String (HeadphoneCorrection::maxTaps) + " taps";
        return std::nullopt;
    }
    if (! (reader->sampleRate > 0.0))
    {
        refusal = "no sampling rate";
        return std::nullopt;
    }

    const int length = (int) reader->lengthInSamples;
    juce::AudioBuffer<float> samples ((int) reader->numChannels, length);
    if (! reader->read (&samples, 0, length, 0, true, true))
    {
        refusal = "the samples cannot be read";
        return std::nullopt;
    }

    HeadphoneEqSource source;
    source.kind = Kind::impulse;
    source.fileName = file.getFileName();
    source.path = file.getFullPathName();
    source.numChannels = (int) reader->numChannels;
    source.sampleRate = reader->sampleRate;
    for (int ear = 0; ear < 2; ++ear)
    {
        const float* x = samples.getReadPointer (std::min (ear, source.numChannels - 1));
        for (int i = 0; i < length; ++i)
            if (! std::isfinite (x[i]))
            {
                refusal = "sample " + juce::String (i) + " of channel " + juce::String (std::min (ear, source.numChannels - 1) + 1)
                          + " is not a number";
                return std::nullopt;
            }
        // The response's magnitude is at most the sum of the magnitudes of the samples: zero
        // means silence for that ear, and an overflow a response that is not finite.
        const int channel = std::min (ear, source.numChannels - 1) + 1;
        float sum = 0.0f;
        for (int i = 0; i < length; ++i)
            sum += std::abs (x[i]);
        if (sum == 0.0f)
        {
            refusal = "channel " + juce::String (channel) + " is silent: every sample is 0";
            return std::nullopt;
        }
        if (! std::isfinite (sum))
        {
            refusal = "the response of channel " + juce::String (channel) + " is not finite: its samples are far too large";
            return std::nullopt;
        }
        source.responses[(size_t) ear].assign (x, x + length);
    }
    return source;
}

juce::String HeadphoneEqSource::describe() const
{
    const juce::String dash = juce::String::fromUTF8 (" \xe2\x80\x94 ");
    if (kind == Kind::parametric)
        return fileName + dash + juce::String ((int) eq.bands.size()) + (eq.bands.size() == 1 ? " filter" : " filters")
               + ", preamp " + minusSign (juce::String (eq.preampDb, 1)) + " dB";
    return fileName + dash + (numChannels == 1 ? "mono" : "stereo") + " impulse response, " + juce::String (getNumTaps())
           + " taps at " + juce::String (juce::roundToInt (sampleRate)) + " Hz";
}

std::unique_ptr<HeadphoneCorrection> HeadphoneEqSource::makeCorrection (double sessionRate, juce::String& refusal) const
{
    if (kind == Kind::parametric)
    {
        refusal = eq.refusalAt (sessionRate);
        return refusal.isEmpty() ? HeadphoneCorrection::parametric (eq, sessionRate) : nullptr;
    }

    const auto left = HeadphoneCorrection::resample (responses[0], sampleRate, sessionRate);
    if (left.size() > (size_t) HeadphoneCorrection::maxTaps)
    {
        refusal = juce::String ((int) left.size()) + " taps at " + juce::String (juce::roundToInt (sessionRate))
                  + " Hz; at most " + juce::String (HeadphoneCorrection::maxTaps) + " are used";
        return nullptr;
    }
    return HeadphoneCorrection::impulse (left, HeadphoneCorrection::resample (responses[1], sampleRate, sessionRate));
}

double HeadphoneEqSource::responseDb (int ear, double hz, double sessionRate) const
{
    if (kind == Kind::parametric)
        return juce::Decibels::gainToDecibels (std::abs (eq.response (hz, sessionRate)), -300.0);

    // The file's own response, which resampling keeps below both Nyquist frequencies.
    std::complex<double> sum;
    const auto& taps = responses[(size_t) ear];
    const double w = 2.0 * juce::MathConstants<double>::pi * hz / sampleRate;
    for (size_t n = 0; n < taps.size(); ++n)
        sum += (double) taps[n] * std::polar (1.0, -w * (double) n);
    return juce::Decibels::gainToDecibels (std::abs (sum), -300.0);
}
} // namespace orvalune
