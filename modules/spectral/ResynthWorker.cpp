#include "modules/spectral/ResynthWorker.h"
#include "modules/spectral/BinEdits.h"
#include "modules/spectral/PartialTracking.h"

#include <new>
#include <thread>

namespace brimvale::spectral
{
ResynthWorker::ResynthWorker (SettingsSource source, RootListener listener)
    : juce::Thread ("Spectral Resynthesis"), settingsSource (std::move (source)), rootListener (std::move (listener))
{
}

ResynthWorker::~ResynthWorker() { stop(); }

void ResynthWorker::start()
{
    if (! isThreadRunning())
        startThread (juce::Thread::Priority::low);
}

// The analyses test the exit flag every few thousand samples, so this returns
// quickly; it never kills the thread.
void ResynthWorker::stop()
{
    signalThreadShouldExit();
    notify();
    stopThread (-1);
}

void ResynthWorker::setSound (std::shared_ptr<const juce::AudioBuffer<float>> newSound, double rate, bool detectRoot)
{
    {
        const juce::SpinLock::ScopedLockType lock (soundLock);
        std::swap (sound, newSound);
        soundRate = rate;
        const int version = ++soundVersion;
        if (detectRoot)
            rootForSoundVersion = version;
    }
    notify();
    // `newSound` (the old one) is released here, off the audio thread.
}

void ResynthWorker::setEdits (EditList newEdits)
{
    {
        const juce::ScopedLock lock (editLock);
        std::swap (edits, newEdits);
        ++editVersion;
    }
    notify();
}

EditList ResynthWorker::copyEditList() const
{
    const juce::ScopedLock lock (editLock);
    return edits;
}

std::shared_ptr<const ResynthModel> ResynthWorker::acquireModel() const noexcept
{
    for (int attempt = 0;; ++attempt)
    {
        if (modelLock.tryEnter())
        {
            auto model = published;
            modelLock.exit();
            return model;
        }
        if (attempt >= 18)
        {
            std::this_thread::yield();
            attempt = 0;
        }
    }
}

bool ResynthWorker::tryAcquireModel (std::shared_ptr<const ResynthModel>& into) const noexcept
{
    if (! modelLock.tryEnter())
        return false;
    into = published;
    modelLock.exit();
    return true;
}

void ResynthWorker::post (std::function<void()> job)
{
    {
        const juce::ScopedLock lock (jobLock);
        std::swap (pendingJob, job);
    }
    notify();
    // A replaced job (`job` now) is dropped here, unrun.
}

bool ResynthWorker::hasPendingJob() const
{
    const juce::ScopedLock lock (jobLock);
    return pendingJob != nullptr || jobRunning.load();
}

void ResynthWorker::rootNoteFor (float hz, int& note, float& cents) noexcept
{
    const double n = 69.0 + 12.0 * std::log2 (std::max ((double) hz, 1e-6) / 440.0);
    note = juce::jlimit (0, 127, (int) std::lround (n));
    cents = (float) ((n - note) * 100.0);
}

AnalysisSettings ResynthWorker::currentSettings() const
{
    auto s = settingsSource ? settingsSource() : AnalysisSettings {};
    s.soundVersion = soundVersion.load();
    return s;
}

void ResynthWorker::run()
{
    while (! threadShouldExit())
    {
        bool worked = false;
        std::function<void()> job;
        {
            const juce::ScopedLock lock (jobLock);
            std::swap (job, pendingJob);
            if (job != nullptr)
                jobRunning = true;
        }
        if (job != nullptr)
        {
            job();
            job = nullptr;
            jobRunning = false;
            continue;
        }
        const auto settings = currentSettings();
        if (! haveSettings || settings != lastSettings)
        {
            analyse (settings);
            worked = true;
        }
        if (threadShouldExit())
            break;
        if (modelOutOfDate || editVersion.load() != builtEditVersion)
        {
            buildModel();
            worked = true;
        }
        collectRetired();
        if (! worked)
        {
            ++idlePasses;
            idle = true;
            wait (60);
            idle = false;
        }
    }
}

void ResynthWorker::analyse (const AnalysisSettings& settings)
{
    std::shared_ptr<const juce::AudioBuffer<float>> current;
    double rate;
    {
        const juce::SpinLock::ScopedLockType lock (soundLock);
        current = sound;
        rate = soundRate;
    }
    std::shared_ptr<BinModel> bins;
    std::shared_ptr<PeakBase> peaks;
    float root = 0.0f, confidence = 0.0f;
    if (current != nullptr && current->getNumSamples() >= 17 && rate > 0.0)
    {
        AnalysisControl control;
        control.progress = &progress;
        control.shouldAbandon = [this, &settings] { return threadShouldExit() || currentSettings() != settings; };
        busy = true;
        progress = 0.0f;
        if (settings.engine == 0)
            bins = analyseBins (settings, *current, rate, root, confidence, control);
        else
        {
            peaks = analysePartials (settings, *current, rate, control);
            if (peaks != nullptr)
            {
                root = peaks->rootHz;
                confidence = peaks->rootConfidence;
            }
        }
        busy = false;
        if (threadShouldExit() || currentSettings() != settings)
            return; // abandoned or out of date: the next pass starts again
        progress = 1.0f;
    }

    // No sound, or an analysis that gave nothing (out of memory): the results
    // are empty and the next build publishes an empty Model, which plays
    // silence. The settings are kept all the same, so it is not retried.
    haveSettings = true;
    lastSettings = settings;
    if (binResult != nullptr)
        retired.push_back (binResult);
    binResult = std::move (bins);
    peakResult = std::move (peaks);
    resultRate = rate;
    resultSoundVersion = settings.soundVersion;
    rootHz = root;
    rootConfidence = confidence;
    modelOutOfDate = true;
}

void ResynthWorker::buildModel()
{
    const int version = editVersion.load();
    const auto steps = copyEditList();
    auto model = std::make_shared<ResynthModel>();
    model->id = nextModelId++;
    model->sourceRate = resultRate;
    model->rootHz = rootHz.load();
    model->rootConfidence = rootConfidence.load();
    model->editCount = (int) steps.size();
    // Applying the edits to an analysis is shown as analysing too.
    busy = binResult != nullptr || peakResult != nullptr;
    if (whileBuilding)
        whileBuilding();
    try
    {
        if (binResult != nullptr)
        {
            model->isBins = true;
            model->bins = applyBinEdits (*binResult, steps);
            model->durationSeconds = model->bins->lengthSeconds();
        }
        else if (peakResult != nullptr)
        {
            model->partials = buildPartialModel (*peakResult, steps);
            model->durationSeconds = peakResult->durationSeconds;
        }
        else
            model = nullptr;
    }
    catch (const std::bad_alloc&)
    {
        // Out of memory: the Model playing now stays; not retried in a loop.
        busy = false;
        builtEditVersion = version;
        modelOutOfDate = false;
        return;
    }

    busy = false;
    // Settings changed while it was made: it is dropped, and the next pass
    // analyses again with the new ones.
    if (threadShouldExit() || currentSettings() != lastSettings)
        return;
    builtEditVersion = version;
    modelOutOfDate = false;

    // A sound that asked for its root uses the request up with its first
    // Model, pitched or not, and with the empty one of a sound too short to
    // analyse or an analysis that gave nothing; an older sound's Model never
    // answers it.
    int wanted = rootForSoundVersion.load();
    if (wanted >= 0 && wanted == resultSoundVersion && rootForSoundVersion.compare_exchange_strong (wanted, -1)
        && model != nullptr && model->rootHz > 0.0f && model->rootConfidence >= 0.35f)
    {
        int note;
        float cents;
        rootNoteFor (model->rootHz, note, cents);
        if (rootListener)
            rootListener (note, cents);
    }

    std::shared_ptr<const ResynthModel> replaced = std::move (model);
    {
        const juce::SpinLock::ScopedLockType lock (modelLock);
        std::swap (published, replaced);
    }
    if (replaced != nullptr)
        retired.push_back (std::move (replaced));
}

void ResynthWorker::collectRetired()
{
    retired.erase (std::remove_if (retired.begin(), retired.end(), [] (const auto& p) { return p.use_count() <= 1; }),
                   retired.end());
}
} // namespace brimvale::spectral
