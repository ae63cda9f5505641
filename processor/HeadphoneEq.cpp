#include "processor/HeadphoneEq.h"

namespace orvalune
{
HeadphoneEq::HeadphoneEq (HeadphoneEqStage& stageToFeed, std::function<void()> onSessionChange)
    : stage (stageToFeed), sessionChanged (std::move (onSessionChange))
{
}

HeadphoneEq::~HeadphoneEq()
{
    loader.removeAllJobs (true, -1);
}

bool HeadphoneEq::load (const juce::String& path)
{
    loadRequested (path, ++requests, true);
    return getStatus().request == Status::Request::loaded;
}

void HeadphoneEq::loadInBackground (const juce::String& path)
{
    const juce::uint64 ticket = ++requests;
    {
        const std::lock_guard<std::mutex> lock (mutex);
        status.request = Status::Request::loading;
        status.requestedName = juce::File (path).getFileName();
        status.refusal.clear();
    }
    changed (false);
    loader.addJob ([this, path, ticket] { loadRequested (path, ticket, true); });
}

// Reads without the lock, so that nothing waits for the file; a load overtaken by a later
// request while it read is dropped.
void HeadphoneEq::loadRequested (const juce::String& path, juce::uint64 ticket, bool notify)
{
    if (ticket != requests.load())
        return;

    const juce::File file = juce::File::getCurrentWorkingDirectory().getChildFile (path);
    juce::String refusal;
    auto read = HeadphoneEqSource::read (file, refusal);

    bool adopted = false;
    {
        const std::lock_guard<std::mutex> lock (mutex);
        if (ticket != requests.load())
            return;
        adopted = adoptLocked (std::move (read), file.getFileName(), refusal);
    }
    changed (notify && adopted);
}

bool HeadphoneEq::adoptLocked (std::optional<HeadphoneEqSource> candidate, const juce::String& name, const juce::String& readRefusal)
{
    status.requestedName = name;
    juce::String refusal = readRefusal;
    std::unique_ptr<HeadphoneCorrection> correction;
    if (candidate)
        correction = candidate->makeCorrection (sampleRate, refusal);

    if (correction == nullptr)
    {
        status.request = Status::Request::refused;
        status.refusal = refusal;
        return false;
    }

    status.request = Status::Request::loaded;
    status.refusal.clear();
    status.description = candidate->describe();
    status.fileName = candidate->getFileName();
    status.notes = candidate->getNotes();
    status.enabled = true;
    source = std::move (candidate);
    stage.publish (std::move (correction));
    return true;
}

void HeadphoneEq::publishLocked()
{
    juce::String refusal;
    std::unique_ptr<HeadphoneCorrection> correction;
    if (source && status.enabled)
        correction = source->makeCorrection (sampleRate, refusal);
    if (refusal.isNotEmpty())
    {
        status.request = Status::Request::refused;
        status.requestedName = source->getFileName();
        status.refusal = refusal;
    }
    stage.publish (correction != nullptr ? std::move (correction) : HeadphoneCorrection::passThrough());
}

void HeadphoneEq::setEnabled (bool shouldBeOn)
{
    {
        const std::lock_guard<std::mutex> lock (mutex);
        if (status.enabled == shouldBeOn || ! source)
            return;
        status.enabled = shouldBeOn;
        publishLocked();
    }
    changed (true);
}

void HeadphoneEq::clear()
{
    reset (true);
}

void HeadphoneEq::restoreNone()
{
    reset (false);
}

void HeadphoneEq::reset (bool notify)
{
    ++requests;
    {
        const std::lock_guard<std::mutex> lock (mutex);
        if (! source && status.request == Status::Request::none)
            return;
        source.reset();
        status = {};
        publishLocked();
    }
    changed (notify);
}

void HeadphoneEq::setSampleRate (double rate)
{
    {
        const std::lock_guard<std::mutex> lock (mutex);
        if (rate == sampleRate || rate <= 0.0)
            return;
        sampleRate = rate;
        if (! source)
            return;
        publishLocked();
    }
    changed (false);
}

HeadphoneEq::Status HeadphoneEq::getStatus() const
{
    const std::lock_guard<std::mutex> lock (mutex);
    return status;
}

std::optional<HeadphoneEq::Saved> HeadphoneEq::save() const
{
    const std::lock_guard<std::mutex> lock (mutex);
    if (! source)
        return std::nullopt;

    Saved saved;
    saved.enabled = status.enabled;
    saved.fileName = source->getFileName();
    if (source->getKind() == HeadphoneEqSource::Kind::parametric)
        saved.filters = source->getEq().toText();
    else
        saved.path = source->getPath();
    return saved;
}

void HeadphoneEq::restore (const Saved& saved)
{
    const juce::uint64 ticket = ++requests;
    if (saved.path.isNotEmpty())
        loadRequested (saved.path, ticket, false);
    else
    {
        juce::String refusal;
        auto parsed = HeadphoneEqSource::fromText (saved.fileName, saved.filters, refusal);
        const std::lock_guard<std::mutex> lock (mutex);
        adoptLocked (std::move (parsed), saved.fileName, refusal);
    }

    {
        const std::lock_guard<std::mutex> lock (mutex);
        if (source && status.enabled != saved.enabled)
        {
            status.enabled = saved.enabled;
            publishLocked();
        }
    }
    changed (false);
}

void HeadphoneEq::changed (bool notify)
{
    changeCount.fetch_add (1, std::memory_order_acq_rel);
    if (notify && sessionChanged)
        sessionChanged();
}
} // namespace orvalune
