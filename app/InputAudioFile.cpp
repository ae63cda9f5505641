#include "app/InputAudioFile.h"

namespace orvalune
{
InputAudioFile::InputAudioFile()
{
    formats.registerFormat (new juce::WavAudioFormat(), true);
    formats.registerFormat (new juce::AiffAudioFormat(), false);
    formats.registerFormat (new juce::FlacAudioFormat(), false);
}

Outcome InputAudioFile::open (const juce::File& file)
{
    const juce::String name = file.getFullPathName();
    if (file.isDirectory())
        return Outcome::fail (ExitCode::unusableInput, name + " is a directory, not an audio file");
    if (! file.existsAsFile())
        return Outcome::fail (ExitCode::unusableInput, name + ": no such file");

    juce::FileInputStream stream (file);
    if (stream.failedToOpen())
        return Outcome::fail (ExitCode::unusableInput, name + " cannot be read: " + stream.getStatus().getErrorMessage());

    // The readers fetch a few kilobytes per call; a large buffer in between turns that into a
    // system call every quarter megabyte.
    auto openBuffered = [&file]() -> std::unique_ptr<juce::InputStream>
    {
        if (auto stream = file.createInputStream())
            return std::make_unique<juce::BufferedInputStream> (stream.release(), readBufferSize, true);
        return nullptr;
    };

    // By extension first, then by content, so that a WAV file named .tmp still opens.
    if (auto* format = formats.findFormatForFileExtension (file.getFileExtension()))
        if (auto stream = openBuffered())
            reader.reset (format->createReaderFor (stream.release(), true));
    if (reader == nullptr)
        reader.reset (formats.createReaderFor (openBuffered()));
    if (reader != nullptr && reader->numChannels > 0 && reader->sampleRate > 0.0)
        return Outcome::ok();

    reader.reset();
    if (formats.findFormatForFileExtension (file.getFileExtension()) == nullptr)
        return Outcome::fail (ExitCode::unusableInput, name + ": unsupported format; orvalune reads WAV, AIFF and FLAC files");
    return Outcome::fail (ExitCode::unusableInput, name + " is not a readable " + file.getFileExtension().substring (1).toUpperCase()
                                                       + " file (damaged, or an encoding orvalune cannot decode)");
}

bool InputAudioFile::read (float* const* destination, int numChannels, juce::int64 position, int numSamples)
{
    return reader->read (destination, numChannels, position, numSamples);
}
} // namespace orvalune
