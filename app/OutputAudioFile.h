#pragma once

#include "app/CommandLine.h"

#include <juce_audio_formats/juce_audio_formats.h>

namespace orvalune
{
// A WAV or FLAC file written through a temporary file beside it, which replaces the target
// only once everything has been written: a render that fails half-way leaves whatever was at
// the target untouched and removes the temporary file.
class OutputAudioFile
{
public:
    using SampleFormat = RenderOptions::SampleFormat;

    // True for the extensions orvalune writes: .wav and .flac.
    static bool canWrite (const juce::File& target);
    // True when the target's format can hold samples of that format (FLAC holds integers only).
    static bool canHold (const juce::File& target, SampleFormat format);

    // Creates the temporary file and its writer.
    Outcome create (const juce::File& target, double sampleRate, int numChannels, SampleFormat format);

    // False once anything failed to reach the file; writeFailure() then says why. Samples are
    // passed on in batches, so a failure may be reported by a later call or by commit().
    bool write (const float* const* channels, int numSamples);
    Outcome writeFailure() const;

    // Writes what is still batched, completes the temporary file and moves it over the target.
    Outcome commit();

    static juce::String describe (SampleFormat format);

private:
    class BorrowedStream;

    static constexpr int batchLength = 16384;
    static constexpr int streamBufferSize = 1 << 18;

    bool writePending();

    // Destroyed in reverse order: an uncommitted writer and stream close before the temporary
    // file is deleted.
    juce::File target;
    std::unique_ptr<juce::TemporaryFile> temporary;
    std::unique_ptr<juce::FileOutputStream> stream; // outlives the writer, so its status can be read
    std::unique_ptr<juce::AudioFormatWriter> writer;
    juce::AudioBuffer<float> pending;
    int numPending = 0;
    juce::int64 expectedSize = 0; // the end of the furthest write

};
} // namespace orvalune
