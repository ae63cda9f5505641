#include "processor/SofaLoader.h"

namespace orvalune
{
namespace
{
MeasuredSetState stateOf (const juce::String& path, const HrirSet& set, const HrirSet::Verdict& verdict)
{
    MeasuredSetState state;
    state.path = path;
    if (path.isEmpty())
        state.status = MeasuredSetState::Status::none;
    else if (verdict.accepted)
    {
        state.status = MeasuredSetState::Status::loaded;
        state.sampleRate = set.sampleRate;
        state.filterLength = set.irLength;
        state.measurementCount = set.measurementCount;
    }
    else
    {
        state.status = MeasuredSetState::Status::refused;
        state.refusalReason = verdict.refusalReason;
    }
    return state;
}
} // namespace

SofaLoader::SofaLoader (SettingsExchange& settingsToUse, FilterSetExchange& filterSets)
    : settings (settingsToUse), filterBank (filterSets)
{
}

SofaLoader::~SofaLoader()
{
    {
        const std::lock_guard<std::mutex> guard (queueMutex);
        stopping = true;
    }
    wake.notify_one();
    if (thread.joinable())
        thread.join();
}

void SofaLoader::updateFilterBank()
{
    const std::lock_guard<std::mutex> hrirLock (hrirMutex);
    updateFilterBankLocked();
}

void SofaLoader::updateFilterBankLocked()
{
    const auto s = settings.get();
    FilterBankUpdater::Selection selection;
    selection.sampleRate = s.sampleRate;
    selection.variant = s.builtinVariant;
    selection.source = s.hrirSource == HrirSource::sofa ? HrirSource::sofa : HrirSource::builtin;
    filterBank.update (selection);
}

HrirSet::Verdict SofaLoader::load (const juce::String& path)
{
    return loadMeasuredSet (path, ++requests, false);
}

void SofaLoader::loadInBackground (const juce::String& path)
{
    const juce::uint64 ticket = ++requests;
    MeasuredSetState loading;
    loading.status = path.isEmpty() ? MeasuredSetState::Status::none : MeasuredSetState::Status::loading;
    loading.path = path;
    settings.setMeasuredSet (loading);

    {
        const std::lock_guard<std::mutex> guard (queueMutex);
        pending = true;
        pendingPath = path;
        pendingTicket = ticket;
        if (! thread.joinable())
            thread = std::thread ([this] { run(); });
    }
    wake.notify_one();
}

HrirSet::Verdict SofaLoader::loadMeasuredSet (const juce::String& path, juce::uint64 ticket, bool build)
{
    HrirSet set;
    const HrirSet::Verdict verdict = set.readSofa (path);
    const MeasuredSetState state = stateOf (path, set, verdict);

    const std::lock_guard<std::mutex> hrirLock (hrirMutex);
    if (ticket != requests.load())
        return verdict;

    filterBank.setMeasuredSet (std::move (set));
    if (build)
        updateFilterBankLocked();
    settings.setMeasuredSet (state);
    return verdict;
}

void SofaLoader::run()
{
    std::unique_lock<std::mutex> guard (queueMutex);
    for (;;)
    {
        wake.wait (guard, [this] { return pending || stopping; });
        if (stopping)
            return;

        const juce::String path = pendingPath;
        const juce::uint64 ticket = pendingTicket;
        pending = false;
        guard.unlock();
        loadMeasuredSet (path, ticket, true);
        guard.lock();
    }
}
} // namespace orvalune
