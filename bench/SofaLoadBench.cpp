// Time from setSofaFile to the pending filter set being ready: reading the file and building
// from it, as the processor does when a file is dropped. Files: the repository's KU 100 set and,
// when ORVALUNE_LONG_SOFA names one, a long set (bench/orvalune_synthetic_sofa writes one).
#include "PreparedProcessor.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

using namespace orvalune;

namespace
{
void loadAndBuild (benchmark::State& state, const juce::String& path)
{
    OrvaluneAudioProcessor processor (OrvaluneAudioProcessor::Host::other);
    prepareAsHost (processor, 12, 48000.0, 512);
    processor.setHrirSource (HrirSource::sofa);
    if (! juce::File (path).existsAsFile())
    {
        state.SkipWithError ("set ORVALUNE_LONG_SOFA to a SOFA file");
        return;
    }
    for (auto _ : state)
    {
        if (processor.setSofaFile (path) != 0)
        {
            state.SkipWithError ("the file was refused");
            return;
        }
        processor.updateFilterBank();
    }
}

juce::String repositoryFile (const char* relative)
{
    return juce::File (__FILE__).getParentDirectory().getParentDirectory().getChildFile (relative).getFullPathName();
}
} // namespace

BENCHMARK_CAPTURE (loadAndBuild, ku100, repositoryFile ("resources/hrir/HRIR_L2354.sofa"))->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (loadAndBuild, long_set, juce::String (std::getenv ("ORVALUNE_LONG_SOFA") != nullptr ? std::getenv ("ORVALUNE_LONG_SOFA") : ""))
    ->Unit (benchmark::kMillisecond);
