// Gullwind's wave bank and its builder thread: requests and publication,
// slot names and rotation, stale jobs, shared builds, withdrawn and retired
// waves, dropped builds nobody wants, and destruction during a build.

#include "ConditionWait.h"
#include "GullwindTestSupport.h"
#include "hosted/gullwind/engine/ArchetypeWaves.h"
#include "hosted/gullwind/engine/SampleWaves.h"
#include "hosted/gullwind/engine/WaveBank.h"

#include <gtest/gtest.h>

#include <chrono>

using namespace brvl_gullwind::gwnd;
using namespace gullwind_test;
using brimvale::test::waitUntil;

namespace
{
const int catalogueSize = (int) getWaveCatalogue().size();

std::vector<bool> usedSet (std::initializer_list<int> indexes)
{
    std::vector<bool> used ((size_t) getWaveCount(), false);
    for (int i : indexes)
        used[(size_t) i] = true;
    return used;
}

SamplePtr makeSample (int seconds, int seed)
{
    auto s = std::make_shared<SampleData>();
    s->sampleRate = 48000.0;
    juce::Random random (seed);
    s->samples.resize ((size_t) (48000 * seconds));
    for (auto& v : s->samples)
        v = random.nextFloat() - 0.5f;
    s->fileData.append (&seed, sizeof (seed));
    s->contentId = "test-" + juce::String (seed);
    s->name = "noise";
    return s;
}

// A seed for which the strings archetype takes its slow six-zone base.
// Until nothing is queued or building; false only when the builder has stopped.
bool buildsDone (const WaveBank& bank)
{
    return waitUntil ([&bank] { return bank.getPendingJobs() == 0; });
}

std::uint32_t slowStringsSeed()
{
    for (std::uint32_t seed = 1000;; ++seed)
        if (makeArchetypeWave (6, seed).zoneSpacing == 12)
            return seed;
}
} // namespace

TEST (GullwindWaveBank, RequestsBuildAndPublishOnce)
{
    WaveBank bank;
    const int saw = findWaveIndex ("Saw");
    EXPECT_EQ (bank.getWave (saw), nullptr);
    bank.requestWave (saw);
    bank.requestWave (saw);
    EXPECT_LE (bank.getPendingJobs(), 1) << "a second request for a queued wave queues nothing";
    ASSERT_TRUE (buildsDone (bank));
    const auto wave = bank.getWave (saw);
    ASSERT_NE (wave, nullptr);
    EXPECT_EQ (bank.findBuiltWave (saw), wave);
    EXPECT_TRUE (bank.wavesChanged.exchange (false));
    EXPECT_EQ (bank.getWave (-1), nullptr);
    EXPECT_EQ (bank.getWave (getWaveCount()), nullptr);

    // Requested again, a built wave is not rebuilt; another bank shares it.
    bank.requestWave (saw);
    EXPECT_EQ (bank.getPendingJobs(), 0);
    WaveBank other;
    other.requestWave (saw);
    ASSERT_TRUE (buildsDone (other));
    EXPECT_EQ (other.getWave (saw), wave);
}

TEST (GullwindWaveBank, SlotsAreNamedAndTakenInRotation)
{
    WaveBank bank;
    EXPECT_EQ (bank.getWaveName (catalogueSize + 3), "User 4 (empty)");
    EXPECT_EQ (bank.getWaveName (catalogueSize + 20), "User 21 (empty)");
    EXPECT_EQ (bank.getWaveName (-4), "Airy Vox");
    EXPECT_EQ (bank.generateUserWave (7, 123456, -1), catalogueSize);
    EXPECT_EQ (bank.getWaveName (catalogueSize), "Super Saw 456");
    EXPECT_EQ (bank.getWaveGroup (catalogueSize), "Rolled");
    EXPECT_EQ (bank.generateUserWave (20, 5, 4), catalogueSize + 4);
    EXPECT_EQ (bank.getSlot (4).archetype, 20) << "stored as given, only the name is limited";
    EXPECT_EQ (bank.getWaveName (catalogueSize + 4), "Whale 5");
    {
        juce::XmlElement saved ("State");
        bank.saveUserWaves (saved, {});
        auto* wave = saved.getChildByName ("UserWaves")->getChildByAttribute ("slot", "4");
        ASSERT_NE (wave, nullptr);
        EXPECT_EQ (wave->getIntAttribute ("archetype"), 20);
    }
    EXPECT_EQ (bank.generateUserWave (1, 0, 5), catalogueSize + 5);
    EXPECT_EQ (bank.getSlot (5).seed % 2, 1u) << "seed 0 becomes a fresh odd one";

    for (int i = 0; i < 16; ++i)
        bank.generateUserWave (0, (std::uint32_t) (100 + i), i);
    EXPECT_EQ (bank.generateUserWave (2, 1, -1), catalogueSize + 0);
    EXPECT_EQ (bank.generateUserWave (2, 2, -1), catalogueSize + 1);
    EXPECT_EQ (bank.generateUserWave (2, 3, -1), catalogueSize + 2);
    EXPECT_EQ (bank.getSlot (99).kind, bank.getSlot (15).kind);
    bank.clearAllSlots();
    EXPECT_EQ (bank.getWaveName (catalogueSize), "User 1 (empty)");
    EXPECT_EQ (bank.getRotation(), 0);
}

TEST (GullwindWaveBank, EqualGeneratedWavesShareOneBuild)
{
    WaveBank bank;
    const int a = bank.generateUserWave (7, 4242, 0);
    const int b = bank.generateUserWave (7, 4242, 1);
    ASSERT_TRUE (buildsDone (bank));
    ASSERT_NE (bank.getWave (a), nullptr);
    EXPECT_EQ (bank.getWave (a), bank.getWave (b));
}

TEST (GullwindWaveBank, EqualSamplesShareOneBuildByContentAndSettings)
{
    // The key: "s:" + content id + root + loop + loop start to 5 decimals +
    // crossfade to 2 decimals.
    const auto sample = makeSample (1, 11);
    SampleSettings settings;
    settings.root = 57;
    settings.loop = 1;
    settings.loopStart = 0.4f;
    settings.xfade = 80.0f;
    EXPECT_EQ (makeSampleKey (*sample, settings), "s:test-11:57:1:0.40000:80.00");

    WaveBank bank;
    const int a = bank.setSampleSlot (sample, settings, "A", 0);
    const int b = bank.setSampleSlot (sample, settings, "B", 1);
    auto moved = settings;
    moved.loopStart = 0.40001f;
    const int c = bank.setSampleSlot (sample, moved, "C", 2);
    ASSERT_TRUE (buildsDone (bank));
    ASSERT_NE (bank.getWave (a), nullptr);
    EXPECT_EQ (bank.getWave (a), bank.getWave (b)) << "same content and settings";
    ASSERT_NE (bank.getWave (c), nullptr);
    EXPECT_NE (bank.getWave (a), bank.getWave (c)) << "a loop start differing in the fifth decimal";
}

TEST (GullwindWaveBank, ASettingsChangeDuringABuildPublishesOnlyTheNewest)
{
    // The slow wave is built afresh, whatever an earlier test of this process built.
    WaveCache::getInstance().releaseRecent();
    WaveBank bank;
    const int slot = 3, index = catalogueSize + slot;
    // The builder is kept busy, so the first sample job is still queued when
    // its settings change; later changes land while jobs run.
    bank.requestWave (findWaveIndex ("Dream Strings"));
    const auto sample = makeSample (2, 7);
    SampleSettings first;
    first.loopStart = 0.2f;
    bank.setSampleSlot (sample, first, "noise", slot);
    SampleSettings last = first;
    for (int step = 1; step <= 20; ++step)
    {
        last.loopStart = 0.2f + 0.03f * (float) step;
        bank.setSampleSettings (slot, last);
        // Now and then the builder gets through a job before the next change.
        if (step % 5 == 0)
        {
            const int queued = bank.getPendingJobs();
            if (queued > 0)
                ASSERT_TRUE (waitUntil ([&] { return bank.getPendingJobs() < queued; }));
        }
    }
    ASSERT_TRUE (buildsDone (bank));
    const auto published = bank.getWave (index);
    ASSERT_NE (published, nullptr);
    const auto expected = buildSampleWave (*sample, last);
    EXPECT_EQ (published->zones[0].loopStart, expected->zones[0].loopStart);
    EXPECT_EQ (bank.getPendingJobs(), 0) << "stale jobs count themselves out too";
}

TEST (GullwindWaveBank, WithdrawnWavesRetireUntilNobodyHoldsThem)
{
    // Sample waves: the cache keeps no strong reference to them.
    WaveBank bank;
    const int index = catalogueSize;
    bank.setSampleSlot (makeSample (1, 21), {}, "noise", 0);
    ASSERT_TRUE (buildsDone (bank));
    auto playing = bank.getWave (index); // a voice still plays it
    ASSERT_NE (playing, nullptr);
    bank.setUsedWaves (usedSet ({}));
    EXPECT_EQ (bank.getWave (index), nullptr);
    ASSERT_EQ (bank.getNumRetired(), 1u);
    bank.purgeRetired();
    EXPECT_EQ (bank.getNumRetired(), 1u) << "the voice's wave is not freed under it";
    playing.reset();
    bank.purgeRetired();
    EXPECT_EQ (bank.getNumRetired(), 0u);

    // Many settings steps of one sample slot leave a bounded retired list.
    bank.setSampleSlot (makeSample (1, 22), {}, "noise", 1);
    for (int step = 0; step < 200; ++step)
    {
        SampleSettings s;
        s.loopStart = 0.1f + 0.004f * (float) step;
        bank.setSampleSettings (1, s);
        if (step % 20 == 0)
            buildsDone (bank);
    }
    ASSERT_TRUE (buildsDone (bank));
    bank.purgeRetired();
    EXPECT_LE (bank.getNumRetired(), 2u);
}

TEST (GullwindWaveBank, BuildsOnTheirWayFinishWhenTheirWavesAreNoLongerUsed)
{
    // Waves an earlier test of this process built must not be found ready.
    WaveCache::getInstance().releaseRecent();
    WaveBank bank;
    const int dream = findWaveIndex ("Dream Strings"), ensemble = findWaveIndex ("Ensemble Strings");
    const int saw = findWaveIndex ("Saw");
    // A first program queues two slow waves; the next one uses neither.
    bank.setUsedWaves (usedSet ({ dream, ensemble }));
    ASSERT_TRUE (waitUntil ([&] { return bank.getBuildingIndex() == dream || bank.getBuildingIndex() == ensemble; }));
    bank.setUsedWaves (usedSet ({ saw }));
    ASSERT_TRUE (buildsDone (bank));
    // The running build and the queued one both finish and are stored.
    EXPECT_NE (bank.getWave (saw), nullptr);
    EXPECT_NE (bank.getWave (dream), nullptr);
    EXPECT_NE (bank.getWave (ensemble), nullptr);
    {
        auto sentinel = std::make_shared<const Wave>();
        for (const auto* name : { "f:Dream Strings", "f:Ensemble Strings" })
            EXPECT_NE (WaveCache::getInstance().getOrBuild (name, [&] { return sentinel; }, false), sentinel) << name;
    }
    // The next use set takes them out of the table again.
    bank.setUsedWaves (usedSet ({ saw, findWaveIndex ("Square") }));
    ASSERT_TRUE (buildsDone (bank));
    EXPECT_NE (bank.getWave (findWaveIndex ("Square")), nullptr);
    EXPECT_EQ (bank.getWave (dream), nullptr);
    EXPECT_EQ (bank.getWave (ensemble), nullptr);
}

TEST (GullwindWaveBank, DestroyingTheBankDuringABuildReturnsAtOnce)
{
    const auto seed = slowStringsSeed();
    const auto key = "u:6:" + juce::String (seed);
    {
        auto bank = std::make_unique<WaveBank>();
        bank->generateUserWave (6, seed, 0);
        ASSERT_TRUE (waitUntil ([&] { return bank->getBuildingIndex() == catalogueSize; })); // inside the build
        ASSERT_EQ (bank->getPendingJobs(), 1);
        // The builder stops between zones or frames, and the bank waits for it.
        bank.reset();
    }
    // The unfinished wave was never stored.
    auto sentinel = std::make_shared<const Wave>();
    EXPECT_EQ (WaveCache::getInstance().getOrBuild (key, [&] { return sentinel; }, false), sentinel);
}

TEST (GullwindWaveBank, UserWavesSaveAndRestoreExactly)
{
    WaveBank bank;
    bank.generateUserWave (3, 777, 2);
    bank.setSampleSlot (sampleDataFromBytes (encodeSound (sine (330, 48000, 24000), 48000), "Tone E4"),
                        { 64, 0, 0.25f, 40.0f }, "Tone", 9);
    juce::XmlElement first ("Gullwind");
    bank.saveUserWaves (first);

    WaveBank restored;
    restored.restoreUserWaves (first.getChildByName ("UserWaves"));
    juce::XmlElement second ("Gullwind");
    restored.saveUserWaves (second);
    EXPECT_EQ (first.toString(), second.toString());
    EXPECT_EQ (restored.getSlot (9).settings.root, 64);
    EXPECT_EQ (restored.getSlot (9).sample->name, "Tone E4");

    restored.restoreUserWaves (nullptr);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ (restored.getSlot (i).kind, emptySlot);
}
