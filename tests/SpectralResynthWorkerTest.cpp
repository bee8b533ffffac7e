// The resynthesis worker: analysis and Model building happen on its own
// thread, new edits give a new Model, and it shuts down mid-analysis.

#include "ConditionWait.h"
#include "modules/spectral/ResynthWorker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

using namespace brimvale::spectral;

namespace
{
constexpr double rate = 48000.0;

std::shared_ptr<const juce::AudioBuffer<float>> tone (int samples)
{
    auto b = std::make_shared<juce::AudioBuffer<float>> (1, samples);
    for (int i = 0; i < samples; ++i)
    {
        double v = 0.0;
        for (int h = 1; h <= 5; ++h)
            v += 0.3 / h * std::sin (2.0 * juce::MathConstants<double>::pi * 220.0 * h * i / rate);
        b->setSample (0, i, (float) v);
    }
    return b;
}

// The first Model newer than `newerThan` the worker publishes; null only
// when the worker has stopped for good.
std::shared_ptr<const ResynthModel> waitForModel (const ResynthWorker& w, uint32_t newerThan)
{
    std::shared_ptr<const ResynthModel> m;
    const bool published = brimvale::test::waitUntil ([&] {
        m = w.acquireModel();
        return m != nullptr && m->id > newerThan;
    });
    return published ? m : nullptr;
}
} // namespace

TEST (SpectralResynthWorker, AnalysesOffTheCallingThreadAndRebuildsForEdits)
{
    std::atomic<int> engine { 1 };
    std::atomic<std::thread::id> settingsThread {};
    std::atomic<int> rootNote { -1 };
    ResynthWorker worker (
        [&] {
            settingsThread = std::this_thread::get_id();
            AnalysisSettings s;
            s.engine = engine.load();
            s.log2FftSize = 12;
            s.hopDivisor = 8;
            s.sampleRate = engine.load() == 0 ? rate : 0.0;
            return s;
        },
        [&] (int note, float) { rootNote = note; });
    worker.start();
    worker.setSound (tone (48000), rate, true);

    auto first = waitForModel (worker, 0);
    ASSERT_NE (first, nullptr);
    EXPECT_NE (settingsThread.load(), std::this_thread::get_id());
    EXPECT_FALSE (first->isBins);
    EXPECT_NE (first->partials, nullptr);
    EXPECT_EQ (first->bins, nullptr);
    EXPECT_NEAR (first->durationSeconds, 1.0, 1e-9);
    EXPECT_NEAR (first->rootHz, 220.0f, 2.0f);
    EXPECT_EQ (rootNote.load(), 57); // A3

    EditStep quieter;
    quieter.kind = EditKind::gain;
    quieter.amount = -6.0f;
    quieter.regions.push_back ({ 0.0f, 10.0f, 0.0f, 20000.0f, {} });
    worker.setEdits ({ quieter });
    auto edited = waitForModel (worker, first->id);
    ASSERT_NE (edited, nullptr);
    EXPECT_EQ (edited->editCount, 1);

    engine = 0;
    worker.settingsChanged();
    auto bins = waitForModel (worker, edited->id);
    ASSERT_NE (bins, nullptr);
    EXPECT_TRUE (bins->isBins);
    EXPECT_EQ (bins->partials, nullptr);
    EXPECT_NE (bins->bins, nullptr);
}

// Building a Model from an analysis, for a new sound or new edits, counts
// as analysing (the card says "applying edits / analysing"); the empty Model
// of no sound does not.
TEST (SpectralResynthWorker, BuildingFromAnAnalysisIsBusy)
{
    ResynthWorker worker ([] {
        AnalysisSettings s;
        s.engine = 0;
        s.log2FftSize = 11;
        s.sampleRate = rate;
        return s;
    });
    std::atomic<int> builds { 0 }, busyBuilds { 0 };
    worker.whileBuilding = [&] {
        ++builds;
        if (worker.isBusy())
            ++busyBuilds;
    };
    // The sound is there before the worker's first pass, which would
    // otherwise publish an empty Model of no sound first.
    worker.setSound (tone (24000), rate);
    worker.start();
    auto first = waitForModel (worker, 0);
    ASSERT_NE (first, nullptr);
    EditStep quieter;
    quieter.kind = EditKind::gain;
    quieter.amount = -6.0f;
    quieter.regions.push_back ({ 0.0f, 10.0f, 0.0f, 20000.0f, {} });
    worker.setEdits ({ quieter });
    auto edited = waitForModel (worker, first->id);
    ASSERT_NE (edited, nullptr);
    EXPECT_EQ (edited->editCount, 1);
    EXPECT_EQ (builds.load(), busyBuilds.load());
    EXPECT_GE (builds.load(), 2);
    EXPECT_FALSE (worker.isBusy());

    worker.setSound (nullptr, rate);
    ASSERT_TRUE (brimvale::test::waitUntil ([&] { return worker.acquireModel() == nullptr; }));
    EXPECT_EQ (busyBuilds.load(), builds.load() - 1);
}

// A Model whose analysis settings changed while it was being built is not
// published: the next Model, built after the new analysis, replaces the one
// from before the change directly.
TEST (SpectralResynthWorker, AModelOfSettingsChangedDuringItsBuildIsDropped)
{
    std::atomic<int> engine { 0 };
    ResynthWorker worker ([&] {
        AnalysisSettings s;
        s.engine = engine.load();
        s.log2FftSize = 11;
        s.hopDivisor = 4;
        s.sampleRate = engine.load() == 0 ? rate : 0.0;
        return s;
    });
    std::atomic<int> editedBuilds { 0 };
    std::atomic<uint32_t> publishedDuringRebuild { 0 };
    worker.whileBuilding = [&] {
        if (worker.copyEditList().empty())
            return;
        if (++editedBuilds == 1)
            engine = 1; // the knob turns while the edits are applied
        else if (editedBuilds == 2)
            if (auto m = worker.acquireModel())
                publishedDuringRebuild = m->id;
    };
    worker.setSound (tone (24000), rate);
    worker.start();
    auto first = waitForModel (worker, 0);
    ASSERT_NE (first, nullptr);
    ASSERT_TRUE (first->isBins);

    EditStep quieter;
    quieter.kind = EditKind::gain;
    quieter.amount = -6.0f;
    quieter.regions.push_back ({ 0.0f, 10.0f, 0.0f, 20000.0f, {} });
    worker.setEdits ({ quieter });
    std::shared_ptr<const ResynthModel> last;
    ASSERT_TRUE (brimvale::test::waitUntil ([&] {
        last = worker.acquireModel();
        return last != nullptr && ! last->isBins && last->editCount == 1;
    }));
    EXPECT_EQ (editedBuilds.load(), 2);
    EXPECT_EQ (publishedDuringRebuild.load(), first->id);
}

TEST (SpectralResynthWorker, StopsPromptlyDuringALongAnalysis)
{
    ResynthWorker worker ([] {
        AnalysisSettings s;
        s.engine = 1;
        s.log2FftSize = 14;
        s.hopDivisor = 16;
        return s;
    });
    worker.start();
    worker.setSound (tone (48000 * 120), rate);
    ASSERT_TRUE (brimvale::test::waitUntil ([&worker] { return worker.isBusy(); }));
    worker.stop(); // waits for the analysis to give up (a hang fails by the test timeout)
    EXPECT_FALSE (worker.isBusy());
    EXPECT_EQ (worker.acquireModel(), nullptr);
}

// An analysis that gives nothing (here: memory runs out in the middle of it)
// leaves no analysis and an empty Model, so the keys play silence rather than
// the sound from before; the settings count as analysed, so it is not retried.
TEST (SpectralResynthWorker, AnAnalysisThatGivesNothingPublishesAnEmptyModel)
{
    for (const int engine : { 0, 1 })
    {
        std::atomic<bool> failNextAnalysis { false };
        std::atomic<int> failures { 0 };
        std::unique_ptr<ResynthWorker> worker;
        worker = std::make_unique<ResynthWorker> ([&] {
            // Asked while an analysis runs (its abandon test): that is where
            // the failure is thrown, inside the analysis.
            if (worker->isBusy() && failNextAnalysis.exchange (false))
            {
                ++failures;
                throw std::bad_alloc();
            }
            AnalysisSettings s;
            s.engine = engine;
            s.log2FftSize = 11;
            s.hopDivisor = engine == 1 ? 4 : 0;
            s.sampleRate = engine == 0 ? rate : 0.0;
            return s;
        });
        worker->setSound (tone (24000), rate);
        worker->start();
        const auto first = waitForModel (*worker, 0);
        ASSERT_NE (first, nullptr) << engine;

        failNextAnalysis = true;
        worker->setSound (tone (12000), rate);
        ASSERT_TRUE (brimvale::test::waitUntil ([&] { return failures.load() == 1; })) << engine;
        const int seen = worker->getIdlePasses();
        ASSERT_TRUE (brimvale::test::waitUntil ([&] { return worker->getIdlePasses() >= seen + 2; })) << engine;
        EXPECT_EQ (worker->acquireModel(), nullptr) << engine;
        EXPECT_EQ (failures.load(), 1) << engine;
        worker->stop();
    }
}

// A sound that asks for its root and gives no analysis uses the request up
// with its empty Model: a later Model of the same sound (here after a change
// of the FFT size) leaves Root where it was.
TEST (SpectralResynthWorker, ARootRequestIsUsedUpByTheEmptyModelOfAFailedAnalysis)
{
    std::atomic<bool> failNextAnalysis { true };
    std::atomic<int> failures { 0 }, fftOrder { 11 }, rootCalls { 0 };
    std::unique_ptr<ResynthWorker> worker;
    worker = std::make_unique<ResynthWorker> (
        [&] {
            if (worker->isBusy() && failNextAnalysis.exchange (false))
            {
                ++failures;
                throw std::bad_alloc();
            }
            AnalysisSettings s;
            s.engine = 1;
            s.log2FftSize = fftOrder.load();
            s.hopDivisor = 8;
            return s;
        },
        [&] (int, float) { ++rootCalls; });
    worker->setSound (tone (48000), rate, true);
    worker->start();
    ASSERT_TRUE (brimvale::test::waitUntil ([&] { return failures.load() == 1; }));
    const int seen = worker->getIdlePasses();
    ASSERT_TRUE (brimvale::test::waitUntil ([&] { return worker->getIdlePasses() >= seen + 2; }));
    EXPECT_EQ (worker->acquireModel(), nullptr);

    fftOrder = 12;
    worker->settingsChanged();
    const auto model = waitForModel (*worker, 0);
    ASSERT_NE (model, nullptr);
    EXPECT_NEAR (model->rootHz, 220.0f, 2.0f) << "a pitch the request would have taken";
    EXPECT_GE (model->rootConfidence, 0.35f);
    EXPECT_EQ (rootCalls.load(), 0);
    worker->stop();
}
