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

// At the window's own size and resized to 150 % and 200 %, where the pictures are drawn for
// that scale (once, before the timing starts).
void fullRepaint (benchmark::State& state)
{
    auto& editor = *window().editor;
    const auto percent = (int) state.range (0);
    editor.setSize (575 * percent / 100, 400 * percent / 100);
    juce::Image image (juce::Image::ARGB, editor.getWidth(), editor.getHeight(), true, juce::SoftwareImageType());
    {
        juce::Graphics g (image);
        editor.paintEntireComponent (g, false);
    }
    for (auto _ : state)
    {
        juce::Graphics g (image);
        editor.paintEntireComponent (g, false);
        benchmark::DoNotOptimize (image.getPixelAt (0, 0));
    }
    editor.setSize (575, 400);
}
BENCHMARK (fullRepaint)->Arg (100)->Arg (150)->Arg (200)->Unit (benchmark::kMillisecond);
} // namespace
