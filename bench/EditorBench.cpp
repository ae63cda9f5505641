// The window's cost on the message thread: one timer tick when nothing changed, and one full
// repaint with the software renderer, on the 22.2 layout with signal on a dozen channels.

#include "support/EditorScenes.h"

#include <benchmark/benchmark.h>

namespace
{
struct Window
{
    juce::ScopedJuceInitialiser_GUI juce;
    std::unique_ptr<OrvalunePlugin> plugin = orvalune::test::makePlugin();
    std::unique_ptr<OrvaluneAudioProcessorEditor> editor = orvalune::test::showScene (*plugin, orvalune::test::scenes[1]);
};

Window& window()
{
    static Window shared;
    return shared;
}

void timerTickWithNothingChanged (benchmark::State& state)
{
    auto& editor = *window().editor;
    editor.timerCallback();
    for (auto _ : state)
        editor.timerCallback();
}
BENCHMARK (timerTickWithNothingChanged)->Unit (benchmark::kMicrosecond);

void fullRepaint (benchmark::State& state)
{
    auto& editor = *window().editor;
    juce::Image image (juce::Image::ARGB, editor.getWidth(), editor.getHeight(), true, juce::SoftwareImageType());
    for (auto _ : state)
    {
        juce::Graphics g (image);
        editor.paintEntireComponent (g, false);
        benchmark::DoNotOptimize (image.getPixelAt (0, 0));
    }
}
BENCHMARK (fullRepaint)->Unit (benchmark::kMillisecond);
} // namespace
