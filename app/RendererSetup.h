#pragma once

#include "app/CommandLine.h"
#include "app/OfflineRenderer.h"

#include <functional>
#include <memory>

namespace orvalune
{
// Sets the offline renderer up from the options `render` and `export` share, so that both
// commands hear exactly the same processor for the same options.
class RendererSetup
{
public:
    using Note = std::function<void (const juce::String&)>;

    // The SOFA file the options name, resolved against the working folder; none without --sofa.
    static juce::File sofaFileOf (const RenderOptions& options);

    // The renderer's settings for a layout and rate. A failed outcome names the missing SOFA
    // file; `note` receives remarks for the user.
    static Outcome settingsFor (const RenderOptions& options, int layoutId, double sampleRate, const Note& note,
                                OfflineRenderer::Options& settings);

    // After OfflineRenderer::setUp() of `processor` gave `setUp`: a failed outcome names the
    // SOFA file or headphone correction that was refused; `note` receives the correction's lines
    // that were not understood.
    static Outcome checkSetUp (const RenderOptions& options, const OrvaluneAudioProcessor& processor, bool setUp,
                               const Note& note);

    // Makes and prepares the renderer for a layout and rate. A failed outcome names the missing
    // or refused SOFA file; `note` receives remarks for the user.
    static Outcome prepare (const RenderOptions& options, int layoutId, double sampleRate, const Note& note,
                            std::unique_ptr<OfflineRenderer>& renderer);

    static juce::String describeLayout (int layoutId);
};
} // namespace orvalune
