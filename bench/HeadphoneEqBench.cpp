// processBlock for 7.1.4 with the built-in responses at 48 kHz and 512-sample blocks, without
// a headphone correction, with a ten-filter parametric EQ and with a 4096-tap impulse response,
// side by side in one run; and one engine step of each correction alone (impulse responses by
// length).
#include "BlockLoop.h"

#include "dsp/HeadphoneCorrection.h"
#include "dsp/ParametricEqReader.h"

#include <benchmark/benchmark.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>

namespace
{
const char* const tenFilters = "Preamp: -6.1 dB\n"
                               "Filter 1: ON LSC Fc 105 Hz Gain 5.5 dB Q 0.70\n"
                               "Filter 2: ON PK Fc 180 Hz Gain -2.3 dB Q 0.85\n"
                               "Filter 3: ON PK Fc 620 Hz Gain 1.4 dB Q 1.20\n"
                               "Filter 4: ON PK Fc 1450 Hz Gain -1.9 dB Q 2.10\n"
                               "Filter 5: ON PK Fc 2900 Hz Gain 3.6 dB Q 1.70\n"
                               "Filter 6: ON PK Fc 4300 Hz Gain -4.2 dB Q 3.50\n"
                               "Filter 7: ON PK Fc 6100 Hz Gain 2.8 dB Q 4.00\n"
                               "Filter 8: ON PK Fc 8200 Hz Gain -3.1 dB Q 2.50\n"
                               "Filter 9: ON PK Fc 11500 Hz Gain 1.2 dB Q 1.10\n"
                               "Filter 10: ON HSC Fc 10000 Hz Gain -2.5 dB Q 0.70\n";

juce::File writeCorrection (int kind)
{
    const auto directory = juce::File::getSpecialLocation (juce::File::tempDirectory);
    if (kind == 1)
    {
        auto file = directory.getNonexistentChildFile ("bench-eq", ".txt");
        file.replaceWithText (tenFilters);
        return file;
    }

    constexpr int taps = 4096;
    juce::AudioBuffer<float> response (2, taps);
    for (int c = 0; c < 2; ++c)
        for (int k = 0; k < taps; ++k)
            response.setSample (c, k, (float) ((k == 0 ? 0.8 : 0.0) + 0.3 * std::exp (-8.0 * k / taps) * std::sin (0.05 * (c + 1) * k)));
    auto file = directory.getNonexistentChildFile ("bench-eq", ".wav");
    juce::WavAudioFormat format;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        format.createWriterFor (file.createOutputStream().release(), 48000.0, 2, 32, {}, 0));
    writer->writeFromAudioSampleBuffer (response, 0, taps);
    return file;
}

void processBlockWithHeadphoneEq (benchmark::State& state)
{
    const int kind = (int) state.range (0); // 0 none, 1 ten-filter EQ, 2 4096-tap response
    constexpr int channels = 12;
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 512;

    OrvaluneAudioProcessor processor (OrvaluneAudioProcessor::Host::other);
    prepareAsHost (processor, channels, sampleRate, blockSize);
    processor.setInputConfiguration (21);
    if (kind != 0)
    {
        const auto file = writeCorrection (kind);
        if (! processor.getHeadphoneEq().load (file.getFullPathName()))
            state.SkipWithError ("the correction was refused");
        file.deleteFile();
    }

    processCopiesOf (state, processor, noiseBlock (channels, blockSize));
}

// Engine steps through `step` (both ears, in place), each on a fresh copy of the same noise.
template <typename Step>
void timeSteps (benchmark::State& state, Step step)
{
    const auto source = noiseBlock (2, orvalune::partition::length);
    juce::AudioBuffer<float> ears (2, orvalune::partition::length);
    for (auto _ : state)
    {
        ears.makeCopyOf (source, true);
        step (ears.getWritePointer (0), ears.getWritePointer (1));
        benchmark::DoNotOptimize (ears.getReadPointer (0));
    }
}

// One engine step of the ten-filter parametric EQ alone.
void parametricEqStep (benchmark::State& state)
{
    const auto eq = orvalune::ParametricEqReader::read (tenFilters).eq;
    orvalune::BiquadCascade cascade (eq->sections (48000.0), eq->preampGain());
    timeSteps (state, [&cascade] (float* left, float* right) { cascade.process (left, right, orvalune::partition::length); });
}

// Averaged over enough steps that the long stages' rare, large transforms take their share.
void headphoneCorrectionStep (benchmark::State& state)
{
    const int taps = (int) state.range (0);
    std::vector<float> response ((size_t) taps);
    for (int k = 0; k < taps; ++k)
        response[(size_t) k] = (float) ((k == 0 ? 0.8 : 0.0) + 0.3 * std::exp (-8.0 * k / taps) * std::sin (0.05 * k));
    const auto correction = orvalune::HeadphoneCorrection::impulse (response, response);
    timeSteps (state, [&correction] (float* left, float* right) { correction->processStep (left, right); });
}
} // namespace

BENCHMARK (processBlockWithHeadphoneEq)->ArgName ("correction")->Arg (0)->Arg (1)->Arg (2)->Unit (benchmark::kMicrosecond);
BENCHMARK (parametricEqStep)->Unit (benchmark::kMicrosecond);
BENCHMARK (headphoneCorrectionStep)->ArgName ("taps")->Arg (512)->Arg (4096)->Arg (65536)->Unit (benchmark::kMicrosecond);
