#include "processor/MidiHeadTrackingDecoder.h"

namespace orvalune
{
float MidiHeadTrackingDecoder::degreesFor (int fourteenBitValue) noexcept
{
    return (float) juce::jlimit (0, 16383, fourteenBitValue) / 16383.0f * 360.0f - 180.0f;
}

void MidiHeadTrackingDecoder::read (const juce::MidiBuffer& midi, HeadTracker& tracker) noexcept
{
    for (const auto metadata : midi)
    {
        const auto message = metadata.getMessage();
        if (! message.isController())
            continue;

        const int controller = message.getControllerNumber();
        const int value = message.getControllerValue();
        int axis = controller - firstCoarseController;
        if (axis >= 0 && axis < HeadTracker::numAxes)
        {
            coarse[(size_t) axis] = value;
            fine[(size_t) axis] = 0;
        }
        else
        {
            axis = controller - firstFineController;
            if (axis < 0 || axis >= HeadTracker::numAxes)
                continue;
            fine[(size_t) axis] = value;
        }
        tracker.setAngle (static_cast<HeadTracker::Axis> (axis), degreesFor (coarse[(size_t) axis] * 128 + fine[(size_t) axis]));
    }
}
} // namespace orvalune
