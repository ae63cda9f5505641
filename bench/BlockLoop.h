#pragma once

#include "PreparedProcessor.h"

#include <benchmark/benchmark.h>

// The timed loop of the processBlock benchmarks: each iteration renders a fresh copy of
// `source`, after `beforeEachBlock` (timed with it) has had its turn.
template <typename BeforeEachBlock>
void processCopiesOf (benchmark::State& state, OrvaluneAudioProcessor& processor, const juce::AudioBuffer<float>& source,
                      BeforeEachBlock beforeEachBlock)
{
    juce::AudioBuffer<float> block (source.getNumChannels(), source.getNumSamples());
    juce::MidiBuffer midi;
    for (auto _ : state)
    {
        beforeEachBlock();
        block.makeCopyOf (source, true);
        processor.processBlock (block, midi);
        benchmark::DoNotOptimize (block.getReadPointer (0));
    }
}

inline void processCopiesOf (benchmark::State& state, OrvaluneAudioProcessor& processor, const juce::AudioBuffer<float>& source)
{
    processCopiesOf (state, processor, source, [] {});
}
