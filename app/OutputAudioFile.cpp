#include "app/OutputAudioFile.h"

#include <utility>

namespace orvalune
{
// Writers own and delete their stream and swallow the errors of their final header write and
// flush. Handing them this stand-in keeps the file stream with us, so that its error status
// can be checked once the writer has finished. It also notes how long the file must be: the
// file stream takes a short write (a full disk, a file-size limit) for success.
class OutputAudioFile::BorrowedStream : public juce::OutputStream
{
public:
    BorrowedStream (juce::OutputStream& destination, juce::int64& expectedSize) : target (destination), end (expectedSize) {}

    void flush() override { target.flush(); }
    bool setPosition (juce::int64 position) override { return target.setPosition (position); }
    juce::int64 getPosition() override { return target.getPosition(); }
    bool write (const void* data, size_t numBytes) override
    {
        end = std::max (end, target.getPosition() + (juce::int64) numBytes);
        return target.write (data, numBytes);
    }

private:
    juce::OutputStream& target;
    juce::int64& end;
};

namespace
{
bool isFlac (const juce::File& file)
{
    return file.hasFileExtension (".flac");
}

int bitsFor (OutputAudioFile::SampleFormat format)
{
    switch (format)
    {
        case OutputAudioFile::SampleFormat::int16: return 16;
        case OutputAudioFile::SampleFormat::int24: return 24;
        case OutputAudioFile::SampleFormat::float32: break;
    }
    return 32; // the WAV writer writes 32-bit samples as IEEE floats
}
} // namespace

bool OutputAudioFile::canWrite (const juce::File& file)
{
    return file.hasFileExtension (".wav") || isFlac (file);
}

bool OutputAudioFile::canHold (const juce::File& file, SampleFormat format)
{
    return ! (isFlac (file) && format == SampleFormat::float32);
}

juce::String OutputAudioFile::describe (SampleFormat format)
{
    return format == SampleFormat::float32 ? "32-bit float" : juce::String (bitsFor (format)) + "-bit";
}

Outcome OutputAudioFile::create (const juce::File& targetFile, double sampleRate, int numChannels, SampleFormat format)
{
    target = targetFile;
    temporary = std::make_unique<juce::TemporaryFile> (target);
    const juce::File file = temporary->getFile();

    stream = std::make_unique<juce::FileOutputStream> (file, streamBufferSize);
    if (stream->failedToOpen())
        return Outcome::fail (ExitCode::unwritableOutput, "cannot create " + file.getFullPathName() + ": "
                                                              + stream->getStatus().getErrorMessage());

    std::unique_ptr<juce::AudioFormat> audioFormat;
    if (isFlac (target))
        audioFormat = std::make_unique<juce::FlacAudioFormat>();
    else
        audioFormat = std::make_unique<juce::WavAudioFormat>();

    expectedSize = 0;
    auto borrowed = std::make_unique<BorrowedStream> (*stream, expectedSize);
    writer.reset (audioFormat->createWriterFor (borrowed.get(), sampleRate, (unsigned int) numChannels, bitsFor (format), {}, 0));
    if (writer == nullptr)
        return Outcome::fail (ExitCode::unwritableOutput, "cannot write " + describe (format) + " " + audioFormat->getFormatName()
                                                              + " at " + juce::String (sampleRate) + " Hz");
    borrowed.release(); // the writer deletes it
    pending.setSize (numChannels, batchLength);
    numPending = 0;
    return Outcome::ok();
}

// The writers set up conversion buffers on every call, so samples go to them in large batches.
bool OutputAudioFile::write (const float* const* channels, int numSamples)
{
    for (int done = 0; done < numSamples;)
    {
        const int count = std::min (numSamples - done, batchLength - numPending);
        for (int c = 0; c < pending.getNumChannels(); ++c)
            pending.copyFrom (c, numPending, channels[c] + done, count);
        numPending += count;
        done += count;

        if (numPending == batchLength && ! writePending())
            return false;
    }
    return true;
}

bool OutputAudioFile::writePending()
{
    const int count = std::exchange (numPending, 0);
    return writer->writeFromAudioSampleBuffer (pending, 0, count) && stream->getStatus().wasOk();
}

Outcome OutputAudioFile::writeFailure() const
{
    const juce::Result status = stream != nullptr ? stream->getStatus() : juce::Result::fail ("the file is not open");
    return Outcome::fail (ExitCode::unwritableOutput, "writing " + target.getFullPathName() + " failed"
                                                          + (status.failed() ? ": " + status.getErrorMessage() : juce::String()));
}

Outcome OutputAudioFile::commit()
{
    const juce::File file = temporary->getFile();
    if (! writePending())
        return writeFailure();
    writer.reset(); // writes the final header
    stream->flush();
    if (stream->getStatus().failed())
        return writeFailure();
    stream.reset();
    if (file.getSize() != expectedSize)
        return Outcome::fail (ExitCode::unwritableOutput, "writing " + target.getFullPathName() + " failed: only "
                                                              + juce::String (file.getSize()) + " of " + juce::String (expectedSize)
                                                              + " bytes reached the disk");

    if (! temporary->overwriteTargetFileWithTemporary())
        return Outcome::fail (ExitCode::unwritableOutput, "cannot move " + file.getFullPathName() + " to " + target.getFullPathName());
    return Outcome::ok();
}
} // namespace orvalune
