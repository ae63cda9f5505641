#pragma once

#include "dsp/Partitioning.h"
#include "processor/OrvaluneAudioProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The area of the options panel that takes a SOFA file, or a headphone correction (.txt, .wav),
// dragged from the desktop, and shows what the processor holds: nothing, the file being read,
// the loaded file with its rate and filter length, or a warning with the reader's reason; then
// the same for the headphone correction last asked for. The text follows the processor, never
// the drop.
class DragAndDrop : public juce::Component, public juce::FileDragAndDropTarget
{
public:
    // Responses longer than this are cut by the filter-bank builder.
    static constexpr int longestFilter = orvalune::partition::maxTaps;

    explicit DragAndDrop (OrvaluneAudioProcessor* processor);

    void paint (juce::Graphics& g) override;

    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void fileDragEnter (const juce::StringArray& files, int x, int y) override;
    void fileDragExit (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;

    void updateText();

    const juce::String& getDisplayText() const noexcept { return displayText; }
    bool isHighlighted() const noexcept { return isDraggingOver; }

    // What the zone says for a processor in these settings.
    static juce::String textFor (const orvalune::ProcessorSettings& settings, const orvalune::HeadphoneEq::Status& headphoneEq = {});

private:
    OrvaluneAudioProcessor* processor;
    juce::String displayText;
    bool isDraggingOver = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DragAndDrop)
};
