// How the message thread fares while a dropped SOFA file is read and built in the background:
// a 20 ms timer runs beside the open options panel, and the program prints the worst gap
// between its callbacks during the load, with the load time.
//
//     orvalune_drop_responsiveness FILE.sofa
//
// orvalune_synthetic_sofa writes a 51 200-tap set to try it with.

#include "support/EditorScenes.h"

#include <algorithm>
#include <iostream>

namespace juce
{
// JUCE's own message pump, which its modal loops use; plug-in builds leave those loops out.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace
{
constexpr int tickMs = 20;

class TickRecorder : public juce::Timer
{
public:
    void timerCallback() override
    {
        const double now = juce::Time::getMillisecondCounterHiRes();
        if (last > 0.0)
            worstGap = std::max (worstGap, now - last);
        last = now;
        ++ticks;
    }

    double last = 0.0;
    double worstGap = 0.0;
    int ticks = 0;
};
} // namespace

int main (int argc, char* argv[])
{
    if (argc != 2)
    {
        std::cerr << "usage: orvalune_drop_responsiveness FILE.sofa\n";
        return 2;
    }
    const juce::ScopedJuceInitialiser_GUI juce;
    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);

    auto plugin = orvalune::test::makePlugin();
    OrvaluneAudioProcessorEditor editor (*plugin);
    auto* panel = orvalune::test::panelOf<OptionGUI> (editor);
    auto* zone = panel != nullptr ? orvalune::test::findChild (*panel, "dragAndDrop") : nullptr;
    auto* target = dynamic_cast<juce::FileDragAndDropTarget*> (zone);
    if (target == nullptr)
    {
        std::cerr << "no drop zone in the options panel\n";
        return 1;
    }
    editor.setVisible (true);
    panel->setVisible (true);

    TickRecorder recorder;
    recorder.startTimer (tickMs);
    const double start = juce::Time::getMillisecondCounterHiRes();
    target->filesDropped ({ file.getFullPathName() }, 10, 10);
    const double dropReturned = juce::Time::getMillisecondCounterHiRes();
    while (plugin->getSettings().measuredSet.status == orvalune::MeasuredSetState::Status::loading)
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
    const double loaded = juce::Time::getMillisecondCounterHiRes();
    recorder.stopTimer();

    const auto set = plugin->getSettings().measuredSet;
    std::cout << "file: " << file.getFileName() << ", " << set.filterLength << " taps, " << set.measurementCount
              << " measurements, " << (set.status == orvalune::MeasuredSetState::Status::loaded ? "loaded" : "refused") << "\n"
              << "drop returned after " << juce::String (dropReturned - start, 1) << " ms\n"
              << "load and build: " << juce::roundToInt (loaded - start) << " ms\n"
              << tickMs << " ms timer: " << recorder.ticks << " callbacks, worst gap " << juce::String (recorder.worstGap, 1)
              << " ms (" << juce::String (recorder.worstGap - tickMs, 1) << " ms behind schedule)\n";
    return set.status == orvalune::MeasuredSetState::Status::loaded ? 0 : 1;
}
