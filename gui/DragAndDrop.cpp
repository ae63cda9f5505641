#include "gui/DragAndDrop.h"

using orvalune::MeasuredSetState;

namespace
{
const juce::Colour highlightColour (0xf65ec5da);
const juce::Colour textColour (0xfff5f5f5);
// Room for the warning, the path wrapped over two lines, the reader's reason and a line on the
// headphone correction.
constexpr int maximumLines = 10;

bool isHeadphoneCorrection (const juce::String& path)
{
    return path.endsWithIgnoreCase (".txt") || path.endsWithIgnoreCase (".wav");
}

juce::String headphoneEqText (const orvalune::HeadphoneEq::Status& eq)
{
    using Request = orvalune::HeadphoneEq::Status::Request;
    switch (eq.request)
    {
        case Request::none: return {};
        case Request::loading: return "Loading " + eq.requestedName;
        case Request::loaded: return "Headphone EQ: " + eq.description;
        case Request::refused: return "Warning ! Could not load " + eq.requestedName + ": " + eq.refusal;
    }
    return {};
}

juce::String sofaText (const orvalune::ProcessorSettings& settings)
{
    const auto& path = settings.sofaPath;
    if (path.isEmpty())
        return "SOFA DRAG-AND-DROP ZONE\n\n" + juce::String ("\n\n") + "Drag-and-drop SOFA file here";

    const auto& set = settings.measuredSet;
    const auto fileName = juce::File (path).getFileName();
    switch (set.status)
    {
        case MeasuredSetState::Status::loading:
            return "Loading " + fileName;
        case MeasuredSetState::Status::loaded:
        {
            juce::String text = "SOFA: " + fileName + "\n\n";
            text << "Sampling freq: " << set.sampleRate << " Hz\n\n";
            text << "Filter size: " << set.filterLength << " samples";
            if (set.filterLength > DragAndDrop::longestFilter)
                text << " (cut to " << DragAndDrop::longestFilter << ")";
            return text + "\n\n";
        }
        case MeasuredSetState::Status::none:
        case MeasuredSetState::Status::refused:
            break;
    }
    // Users cannot mend a file without knowing what the reader found wrong with it.
    juce::String warning = "Warning ! \n\n Could not load " + path + "\n\n";
    if (set.refusalReason.isNotEmpty())
        warning << set.refusalReason;
    return warning;
}
} // namespace

DragAndDrop::DragAndDrop (OrvaluneAudioProcessor* processorToShow) : processor (processorToShow)
{
    updateText();
}

juce::String DragAndDrop::textFor (const orvalune::ProcessorSettings& settings, const orvalune::HeadphoneEq::Status& headphoneEq)
{
    const juce::String eqText = headphoneEqText (headphoneEq);
    return eqText.isEmpty() ? sofaText (settings) : sofaText (settings).trimEnd() + "\n\n" + eqText;
}

void DragAndDrop::updateText()
{
    if (processor == nullptr)
        return;
    displayText = textFor (processor->getSettings(), processor->getHeadphoneEq().getStatus());
    repaint();
}

void DragAndDrop::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black.withAlpha (0.5f));

    if (isDraggingOver)
        g.setColour (highlightColour);
    else
        g.setColour (juce::Colours::white.withAlpha (0.2f));
    g.drawRect (getLocalBounds().toFloat(), isDraggingOver ? 2.0f : 1.0f);

    g.setColour (textColour);
    g.setFont (15.0f);
    const auto textArea = getLocalBounds().reduced (20, 0).withTrimmedBottom (12);
    g.drawFittedText (displayText, textArea, juce::Justification::centred, maximumLines, 0.0f);
}

bool DragAndDrop::isInterestedInFileDrag (const juce::StringArray& files)
{
    return files[0].endsWith (".sofa") || isHeadphoneCorrection (files[0]);
}

void DragAndDrop::fileDragEnter (const juce::StringArray&, int, int)
{
    isDraggingOver = true;
    repaint();
}

void DragAndDrop::fileDragExit (const juce::StringArray&)
{
    isDraggingOver = false;
    repaint();
}

// The path is taken exactly as the desktop gives it: folder names may hold any character. The
// file is read and built off the message thread, so a large set never freezes the window; the
// text says it is loading until the processor has it.
void DragAndDrop::filesDropped (const juce::StringArray& files, int, int)
{
    if (processor == nullptr)
        return;
    if (isHeadphoneCorrection (files[0]))
        processor->getHeadphoneEq().loadInBackground (files[0]);
    else
        processor->loadSofaFileInBackground (files[0]);
    isDraggingOver = false;
    updateText();
}
