// Lumaro's sample store (levels, JSON, hostile files) and its playback
// source (rate, level choice, loop, bounce, position value).

#include "hosted/lumaro/engine/LightConstruction.h"
#include "hosted/lumaro/engine/Sample.h"
#include "hosted/lumaro/engine/SampleSource.h"
#include "hosted/lumaro/engine/Value.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

using namespace brvl_lumaro::rozoz;

namespace
{
std::vector<float> sine (int n, double cycles = 0.01, float level = 0.8f)
{
    std::vector<float> x ((size_t) n);
    for (int i = 0; i < n; ++i)
        x[(size_t) i] = level * (float) std::sin (2.0 * M_PI * cycles * i);
    return x;
}

std::string base64Of (const std::vector<int16_t>& pcm)
{
    return juce::Base64::toBase64 (pcm.data(), pcm.size() * 2).toStdString();
}

struct SourceRig
{
    SourceRig()
    {
        source.plug (&resetSource, SampleSource::kReset);
        for (int i = 1; i < SampleSource::kNumInputs; ++i)
            source.plug (controls[i].output(), i);
        controls[SampleSource::kNote].set (60.0f);
        controls[SampleSource::kLevel].set (1.0f);
        source.setSampleRate (44100);
    }
    // Runs blocks; the first starts both voices. Returns lane 0 of output 0.
    std::vector<float> run (int samples, int block = 128)
    {
        std::vector<float> out;
        for (int done = 0; done < samples; done += block)
        {
            resetSource.triggerValue = done == 0 ? 2.0f : 0.0f;
            source.process (block);
            for (int i = 0; i < block; ++i)
                out.push_back (source.outputBuffer (SampleSource::kRaw)[i][0]);
        }
        return out;
    }
    SampleSource source;
    Output resetSource { 1 };
    Value controls[SampleSource::kNumInputs];
};
} // namespace

TEST (LumaroSample, ANewSampleIsASecondOfNoiseUnlessConstructedLight)
{
    Sample a, b;
    EXPECT_EQ (a.getName(), "White Noise");
    EXPECT_EQ (a.getLength(), 44100);
    EXPECT_FALSE (a.isStereo());
    bool differs = false;
    for (int i = 0; i < a.getLength(); ++i)
    {
        ASSERT_LE (std::abs (a.getChannel (0)[i]), 0.9f);
        differs = differs || a.getChannel (0)[i] != b.getChannel (0)[i];
    }
    EXPECT_TRUE (differs);
    ScopedLightConstruction light;
    Sample quiet;
    EXPECT_EQ (quiet.getLength(), 16);
    EXPECT_EQ (quiet.getSampleRate(), 44100);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ (quiet.getChannel (0)[i], 0.0f);
}

TEST (LumaroSample, LevelsHalveDownToThreeSamplesWithGuards)
{
    Sample s;
    const float three[] = { 0.1f, 0.2f, 0.3f };
    ASSERT_TRUE (s.loadMono (three, 3, 44100));
    const auto& d3 = s.getData();
    ASSERT_EQ (d3.numLevels(), 2);
    EXPECT_EQ (d3.left_levels[0].size(), 6u + 8u);
    EXPECT_EQ (d3.left_levels[1].size(), 3u + 8u);
    // Looping guards wrap round a recording shorter than the guard.
    EXPECT_FLOAT_EQ (d3.left_loop_levels[1][3], 0.3f);
    EXPECT_FLOAT_EQ (d3.left_loop_levels[1][7], 0.1f);
    EXPECT_EQ (d3.left_levels[1][3], 0.0f);

    const float four[] = { 0.1f, 0.2f, 0.3f, 0.4f };
    ASSERT_TRUE (s.loadMono (four, 4, 44100));
    ASSERT_EQ (s.getData().numLevels(), 3);
    EXPECT_EQ (s.getData().left_levels[2].size(), 2u + 8u);
    EXPECT_FALSE (s.loadMono (four, 0, 44100));
    EXPECT_EQ (s.getLength(), 4);
}

// A mono load keeps 1,764,000 samples; a stereo load keeps all it is
// given. Both keep the rate they are given.
TEST (LumaroSample, MonoLoadsAreCutStereoLoadsKeepTheirLengthAndRatesAreKept)
{
    Sample s;
    const auto x = sine (2000000);
    ASSERT_TRUE (s.loadMono (x.data(), (int) x.size(), 44100));
    EXPECT_EQ (s.getLength(), 1764000);
    ASSERT_TRUE (s.loadStereo (x.data(), x.data(), (int) x.size(), 48000));
    EXPECT_EQ (s.getLength(), 2000000);
    EXPECT_TRUE (s.isStereo());
    EXPECT_EQ (s.getChannel (1)[1999999], x[1999999]);
    EXPECT_EQ (s.stateToJson()["length"], 2000000);

    for (int rate : { 500, 999, 768001, 2000000 })
    {
        ASSERT_TRUE (s.loadMono (x.data(), 100, rate));
        EXPECT_EQ (s.getSampleRate(), rate);
        ASSERT_TRUE (s.loadStereo (x.data(), x.data(), 100, rate));
        EXPECT_EQ (s.getSampleRate(), rate);
    }
}

TEST (LumaroSample, JsonRoundTripsTo16Bits)
{
    Sample s;
    const auto left = sine (5000, 0.013), right = sine (5000, 0.007, 0.5f);
    ASSERT_TRUE (s.loadStereo (left.data(), right.data(), 5000, 48000));
    s.setName ("Two Tones");
    const auto state = s.stateToJson();
    EXPECT_TRUE (state.contains ("samples_stereo"));
    Sample t;
    std::string error;
    ASSERT_TRUE (t.jsonToState (state, &error)) << error;
    EXPECT_EQ (t.getName(), "Two Tones");
    EXPECT_EQ (t.getLength(), 5000);
    EXPECT_EQ (t.getSampleRate(), 48000);
    ASSERT_TRUE (t.isStereo());
    for (int i = 0; i < 5000; ++i)
    {
        ASSERT_NEAR (t.getChannel (0)[i], left[(size_t) i], 1.0f / 32767.0f);
        ASSERT_NEAR (t.getChannel (1)[i], right[(size_t) i], 1.0f / 32767.0f);
    }
    // A mono sample has no right channel text, and saves the same again.
    const auto mono = sine (300);
    ASSERT_TRUE (s.loadMono (mono.data(), 300, 44100));
    EXPECT_FALSE (s.stateToJson().contains ("samples_stereo"));
    ASSERT_TRUE (t.jsonToState (s.stateToJson()));
    EXPECT_EQ (t.stateToJson(), s.stateToJson());
}

TEST (LumaroSample, HostileJsonIsRefusedAndTheOldSampleKept)
{
    const std::vector<int16_t> many (2000, 1000);
    const std::string data = base64Of (many);
    const nlohmann::json cases[] = {
        { { "name", "NaN-ish rate" }, { "length", 2000 }, { "sample_rate", "fast" }, { "samples", data } },
        { { "name", "rate past an int" }, { "length", 2000 }, { "sample_rate", 1.0e12 }, { "samples", data } },
        { { "name", "zero" }, { "length", 0 }, { "sample_rate", 44100 }, { "samples", "" } },
        { { "name", "far too long" }, { "length", 1.0e12 }, { "sample_rate", 44100 }, { "samples", data } },
        { { "name", "longest int" }, { "length", 2147483647 }, { "sample_rate", 44100 }, { "samples", data } },
        { { "name", "far too long, stereo" }, { "length", Sample::kMaxStoredLength + 1 }, { "sample_rate", 44100 },
          { "samples", data }, { "samples_stereo", data } },
        { { "name", "negative" }, { "length", -5 }, { "sample_rate", 44100 }, { "samples", data } },
        { { "name", "no data" }, { "length", 2000 }, { "sample_rate", 44100 } },
        { { "name", "mistyped data" }, { "length", 2000 }, { "sample_rate", 44100 }, { "samples", 12 } },
        { { "name", 5 }, { "length", 2000 }, { "sample_rate", 44100 }, { "samples", data } },
        nlohmann::json::array(),
    };
    Sample s;
    const auto kept = sine (1234);
    ASSERT_TRUE (s.loadMono (kept.data(), 1234, 22050));
    s.setName ("Kept");
    const auto before = s.stateToJson();
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.dump().substr (0, 80));
        std::string error;
        EXPECT_FALSE (s.jsonToState (c, &error));
        EXPECT_FALSE (error.empty());
        EXPECT_EQ (s.stateToJson(), before);
    }
    // A stored length shorter than the data loads that many; the data is
    // never read past what was decoded.
    const nlohmann::json shorter = { { "length", 10 }, { "sample_rate", 44100 }, { "samples", data } };
    ASSERT_TRUE (s.jsonToState (shorter));
    EXPECT_EQ (s.getLength(), 10);
    EXPECT_EQ (s.getName(), "");
}

// The stored length is the length loaded (a mono one up to its cap):
// samples the text does not hold are 0, samples it holds beyond the length
// are ignored. Every rate is kept.
// An invalid character ends the decoding where it stands: every sample the
// characters before it make whole is kept, the rest stay 0; a text without
// its padding keeps all it holds.
TEST (LumaroSample, Base64DecodingEndsAtAnInvalidCharacter)
{
    // 1000, 2000, 3000 as 16-bit little-endian PCM is "6APQB7gL"; "6A" alone
    // makes one whole byte, 0xE8 (232).
    const struct
    {
        const char* text;
        int16_t first, second, third;
    } cases[] = {
        { "6APQB7gL", 1000, 2000, 3000 }, { "6APQB7!gL", 1000, 2000, 0 }, { "6APQBw==", 1000, 2000, 0 },
        { "6APQBw", 1000, 2000, 0 },      { "6AP", 1000, 0, 0 },           { "6A\nPQB7gL", 232, 0, 0 },
    };
    for (const auto& c : cases)
    {
        Sample s;
        std::string error;
        ASSERT_TRUE (s.jsonToState ({ { "length", 3 }, { "sample_rate", 44100 }, { "samples", c.text } }, &error)) << error;
        ASSERT_EQ (s.getLength(), 3);
        EXPECT_NEAR (s.getChannel (0)[0], (float) c.first / 32767.0f, 1e-6f) << c.text;
        EXPECT_NEAR (s.getChannel (0)[1], (float) c.second / 32767.0f, 1e-6f) << c.text;
        EXPECT_NEAR (s.getChannel (0)[2], (float) c.third / 32767.0f, 1e-6f) << c.text;
    }
}

TEST (LumaroSample, JsonLengthsAreKeptAndWhatTheTextLacksIsSilence)
{
    const std::vector<int16_t> three = { 100, 200, 300 };
    const std::vector<int16_t> many (2000, 1000);
    const std::string data = base64Of (many);
    struct Case { nlohmann::json state; int length, rate, held; bool stereo; };
    const Case cases[] = {
        { { { "length", 3 }, { "sample_rate", 44100 }, { "samples", base64Of (three) } }, 3, 44100, 3, false },
        { { { "length", 1 }, { "sample_rate", 44100 }, { "samples", base64Of (three) } }, 1, 44100, 1, false },
        { { { "length", 1000 }, { "sample_rate", 44100 }, { "samples", base64Of (three) } }, 1000, 44100, 3, false },
        { { { "length", 2000 }, { "sample_rate", 500 }, { "samples", "" } }, 2000, 500, 0, false },
        { { { "length", 2000 }, { "sample_rate", 0 }, { "samples", data } }, 2000, 0, 2000, false },
        { { { "length", 2000 }, { "sample_rate", -1 }, { "samples", data } }, 2000, -1, 2000, false },
        { { { "length", 99999999 }, { "sample_rate", 44100 }, { "samples", data } }, 1764000, 44100, 2000, false },
        { { { "length", 1764001 }, { "sample_rate", 44100 }, { "samples", data }, { "samples_stereo", data } },
          1764001, 44100, 2000, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.state.dump().substr (0, 60));
        Sample s;
        std::string error;
        ASSERT_TRUE (s.jsonToState (c.state, &error)) << error;
        ASSERT_EQ (s.getLength(), c.length);
        EXPECT_EQ (s.getSampleRate(), c.rate);
        EXPECT_EQ (s.isStereo(), c.stereo);
        for (int ch = 0; ch < (c.stereo ? 2 : 1); ++ch)
            for (int i = 0; i < c.length; ++i)
            {
                const float expected = i >= c.held ? 0.0f : (c.held == 2000 ? 1000.0f : (float) three[(size_t) i]) / 32767.0f;
                ASSERT_NEAR (s.getChannel (ch)[i], expected, 1e-6f) << "channel " << ch << " sample " << i;
            }
        EXPECT_EQ (s.stateToJson()["length"], c.length);
    }

    // More data than a mono load keeps: the cap, as for a load of that many samples.
    std::vector<int16_t> longer ((size_t) Sample::kMaxSamples + 10);
    for (size_t i = 0; i < longer.size(); ++i)
        longer[i] = (int16_t) (i % 2000);
    Sample s;
    ASSERT_TRUE (s.jsonToState ({ { "length", (int) longer.size() }, { "sample_rate", 44100 }, { "samples", base64Of (longer) } }));
    EXPECT_EQ (s.getLength(), Sample::kMaxSamples);
    EXPECT_NEAR (s.getChannel (0)[Sample::kMaxSamples - 1], (float) ((Sample::kMaxSamples - 1) % 2000) / 32767.0f, 1e-6f);
}

TEST (LumaroSampleSource, ALongMonoSamplePlaysAtItsOwnRateFromLevelOne)
{
    SourceRig rig;
    const auto x = sine (2000000, 0.003);
    ASSERT_TRUE (rig.source.getSample()->loadMono (x.data(), (int) x.size(), 44100));
    const auto out = rig.run (4096);
    EXPECT_FLOAT_EQ (rig.source.getIncrement()[0], 2.0f);
    EXPECT_EQ (rig.source.getLevelRead (0), 1);
    // Position 0 reads three samples of guard before the recording.
    for (int j = 0; j < 3; ++j)
        ASSERT_EQ (out[(size_t) j], 0.0f);
    for (size_t j = 3; j < out.size(); ++j)
        ASSERT_NEAR (out[j], x[j - 3], 1e-6f) << j;
    // At level 1 and centre pan the level output is the raw one.
    const poly_float raw = rig.source.outputBuffer (SampleSource::kRaw)[100];
    const poly_float levelled = rig.source.outputBuffer (SampleSource::kLevelled)[100];
    EXPECT_NEAR (levelled[0], raw[0], 2e-3f * std::abs (raw[0]) + 1e-6f);
}

TEST (LumaroSampleSource, LevelsFollowTheSpeed)
{
    SourceRig rig;
    rig.controls[SampleSource::kTranspose].set (12.0f);
    rig.run (128);
    EXPECT_FLOAT_EQ (rig.source.getIncrement()[0], 4.0f);
    EXPECT_EQ (rig.source.getLevelRead (0), 2);
    rig.controls[SampleSource::kTranspose].set (-12.0f);
    rig.run (128);
    EXPECT_EQ (rig.source.getLevelRead (0), 0);
    // Only bit 12 of the quantise mask changes nothing.
    rig.controls[SampleSource::kTranspose].set (3.3f);
    rig.controls[SampleSource::kTransposeQuantize].set (4096.0f);
    rig.run (128);
    EXPECT_NEAR (rig.source.getIncrement()[0], 2.0f * std::exp2 (3.3f / 12.0f), 1e-5f);
}

TEST (LumaroSampleSource, OneShotLoopAndBounceEndings)
{
    const auto x = sine (1000, 0.01);
    {
        SCOPED_TRACE ("one shot");
        SourceRig rig;
        rig.source.getSample()->loadMono (x.data(), 1000, 44100);
        rig.controls[SampleSource::kVoiceTag].set (3.0f);
        const auto out = rig.run (2048);
        for (size_t j = 1100; j < out.size(); ++j)
            ASSERT_EQ (out[j], 0.0f);
        EXPECT_FLOAT_EQ (rig.source.getPositionOutput()->buffer[0][0], 3.0f + 1.9f);
    }
    {
        SCOPED_TRACE ("loop");
        SourceRig rig;
        rig.source.getSample()->loadMono (x.data(), 1000, 44100);
        rig.controls[SampleSource::kLoop].set (1.0f);
        const auto out = rig.run (2560);
        for (size_t j = 1003; j < 2500; ++j)
            ASSERT_NEAR (out[j], x[(j - 3) % 1000], 1e-5f) << j;
    }
    {
        SCOPED_TRACE ("bounce without loop");
        SourceRig rig;
        rig.source.getSample()->loadMono (x.data(), 1000, 44100);
        rig.controls[SampleSource::kBounce].set (1.0f);
        const auto out = rig.run (3072);
        double energyBack = 0;
        for (size_t j = 1100; j < 1900; ++j)
            energyBack += std::abs (out[j]);
        EXPECT_GT (energyBack, 100.0);
        for (size_t j = 2100; j < out.size(); ++j)
            ASSERT_EQ (out[j], 0.0f);
    }
}

// Recordings shorter than the four-sample guard (a preset may hold one)
// play in every ending and at every speed without leaving their buffers.
TEST (LumaroSampleSource, RecordingsOfOneToThreeSamplesPlayInEveryEnding)
{
    const float x[] = { 0.5f, -0.25f, 0.75f };
    for (int length = 1; length <= 3; ++length)
        for (auto [loop, bounce] : { std::pair { 0.0f, 0.0f }, { 1.0f, 0.0f }, { 0.0f, 1.0f }, { 1.0f, 1.0f } })
            for (float transpose : { -36.0f, 0.0f, 36.0f })
            {
                SCOPED_TRACE (testing::Message() << length << " samples, loop " << loop << " bounce " << bounce << " at " << transpose);
                SourceRig rig;
                ASSERT_TRUE (rig.source.getSample()->loadMono (x, length, 44100));
                rig.controls[SampleSource::kLoop].set (loop);
                rig.controls[SampleSource::kBounce].set (bounce);
                rig.controls[SampleSource::kTranspose].set (transpose);
                for (float v : rig.run (1024))
                    ASSERT_TRUE (std::isfinite (v) && std::abs (v) < 2.0f) << v;
                const float where = rig.source.getPositionOutput()->buffer[0][0];
                EXPECT_TRUE (where >= 1.0f && where <= 1.9f) << where;
            }
}

TEST (LumaroSampleSource, AVoiceStartingInsideTheBlockIsSilentBeforeIt)
{
    SourceRig rig;
    const auto x = sine (5000, 0.01);
    rig.source.getSample()->loadMono (x.data(), 5000, 44100);
    rig.controls[SampleSource::kLoop].set (1.0f);
    rig.resetSource.triggerValue = 2.0f;
    rig.resetSource.triggerOffset = poly_lane_int (37);
    rig.source.process (128);
    const poly_float* out = rig.source.outputBuffer (SampleSource::kRaw);
    for (int j = 0; j < 37; ++j)
        ASSERT_EQ (out[j][0], 0.0f);
    EXPECT_NE (out[60][0], 0.0f);
}

// Loads replace the data while another thread plays it: the player always
// reads a whole block (old or new), never a freed one.
TEST (LumaroSampleSource, LoadsWhilePlayingNeverTearTheData)
{
    SourceRig rig;
    rig.controls[SampleSource::kLoop].set (1.0f);
    rig.controls[SampleSource::kTranspose].set (7.0f);
    std::atomic<bool> done { false };
    std::atomic<long> blocks { 0 };
    bool finite = true;
    std::thread player ([&] {
        rig.resetSource.triggerValue = 2.0f;
        while (! done.load() || blocks.load() < 50)
        {
            rig.source.process (128);
            rig.resetSource.triggerValue = 0.0f;
            for (int i = 0; i < 128; ++i)
                finite = finite && ! rig.source.outputBuffer (SampleSource::kRaw)[i].anyNonFinite();
            ++blocks;
        }
    });
    for (int load = 0; load < 40; ++load)
    {
        const auto x = sine (100 + 997 * load, 0.02);
        if (load % 2 == 0)
            rig.source.getSample()->loadMono (x.data(), (int) x.size(), 22050 + 1000 * load);
        else
            rig.source.getSample()->loadStereo (x.data(), x.data(), (int) x.size(), 48000);
    }
    done = true;
    player.join();
    EXPECT_TRUE (finite);
    EXPECT_EQ (rig.source.getSample()->getLength(), 100 + 997 * 39);
}

// The quantise mask picks the nearest allowed semitone of the octave the
// transposition lies in (12 counts when the root is allowed; ties go down);
// bit 12 quantises note and transpose together, the note then adding
// nothing of its own. At the recording's rate the increment is
// 2 × 2^(semitones/12).
TEST (LumaroSampleSource, TheQuantiseMaskSnapsTheTranspositionToItsSemitones)
{
    constexpr int major = 0xAB5; // 0 2 4 5 7 9 11
    struct Case
    {
        float transpose;
        int mask;
        float note; // keytrack on unless 60
        float semitones;
    };
    const Case cases[] = {
        { 3.3f, major, 60.0f, 4.0f },   { 6.0f, major, 60.0f, 5.0f },    { -1.2f, major, 60.0f, -1.0f },
        { 11.7f, 1, 60.0f, 12.0f },     { 25.1f, 0x080, 60.0f, 31.0f },  { 0.4f, 1, 64.0f, 4.0f },
        { 0.4f, 4096 | 1, 64.0f, 0.0f }, { 0.4f, 4096 | 0x010, 64.0f, 4.0f }, { 3.3f, 0, 64.0f, 7.3f },
        // The mask is the input as an integer: -1 has every semitone (below
        // 4096, so the transposition alone); 8193 is bit 0 and 8192 >= 4096.
        { 3.3f, -1, 64.0f, 7.0f },      { 3.3f, 8193, 60.0f, 0.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "transpose " << c.transpose << " mask " << c.mask << " note " << c.note);
        SourceRig rig;
        rig.controls[SampleSource::kKeytrack].set (c.note != 60.0f ? 1.0f : 0.0f);
        rig.controls[SampleSource::kNote].set (c.note);
        rig.controls[SampleSource::kTranspose].set (c.transpose);
        rig.controls[SampleSource::kTransposeQuantize].set ((float) c.mask);
        rig.run (128);
        EXPECT_NEAR (rig.source.getIncrement()[0], 2.0f * std::exp2 (c.semitones / 12.0f), 1e-5f);
    }
}

// A step of the quantised pitch is a jump: the next block plays at the new
// speed from its first sample, where an unquantised change glides across
// the block. The speed is read off a ramp recording (level 1 plays the
// recording itself at half the increment).
TEST (LumaroSampleSource, AQuantisedStepJumpsWhereAFreeOneGlides)
{
    constexpr int length = 100000;
    std::vector<float> ramp ((size_t) length);
    for (int i = 0; i < length; ++i)
        ramp[(size_t) i] = (float) i / length;
    for (const int mask : { 0xFFF, 0 })
    {
        SCOPED_TRACE (mask);
        SourceRig rig;
        ASSERT_TRUE (rig.source.getSample()->loadMono (ramp.data(), length, 44100));
        rig.controls[SampleSource::kTransposeQuantize].set ((float) mask);
        rig.run (128);
        rig.controls[SampleSource::kTranspose].set (7.0f);
        rig.resetSource.triggerValue = 0.0f;
        rig.source.process (128);
        const poly_float* out = rig.source.outputBuffer (SampleSource::kRaw);
        const float fifth = 2.0f * std::exp2 (7.0f / 12.0f);
        const auto speedAt = [&] (int j) { return (out[j + 1][0] - out[j][0]) * length * 2.0f; };
        // Sample j advances by the increment of its own step of the glide.
        const auto expected = [&] (int j) { return mask != 0 ? fifth : 2.0f + (fifth - 2.0f) * (float) (j + 1) / 128.0f; };
        for (int j : { 0, 1, 63, 126 })
            EXPECT_NEAR (speedAt (j), expected (j), 1e-3f) << j;
    }
}

// With random start each voice begins at its own point, drawn evenly over
// the whole recording; without it both begin at the start. On a ramp from 0
// to 1 the value three samples in (past the guard) is where a voice began.
TEST (LumaroSampleSource, RandomStartSpreadsTheVoicesOverTheRecording)
{
    constexpr int length = 20000;
    std::vector<float> ramp ((size_t) length);
    for (int i = 0; i < length; ++i)
        ramp[(size_t) i] = (float) i / length;
    for (const bool randomStart : { true, false })
    {
        SCOPED_TRACE (randomStart);
        SourceRig rig;
        ASSERT_TRUE (rig.source.getSample()->loadMono (ramp.data(), length, 44100));
        rig.controls[SampleSource::kRandomPhase].set (randomStart ? 1.0f : 0.0f);
        double sum = 0.0, lowest = 1.0, highest = 0.0;
        int same = 0;
        constexpr int starts = 400;
        for (int n = 0; n < starts; ++n)
        {
            rig.resetSource.triggerValue = 2.0f;
            rig.source.process (8);
            const poly_float* out = rig.source.outputBuffer (SampleSource::kRaw);
            for (const int lane : { 0, 2 })
            {
                const double began = out[3][lane];
                ASSERT_GE (began, 0.0);
                ASSERT_LT (began, 1.0);
                sum += began / (2.0 * starts);
                lowest = std::min (lowest, began);
                highest = std::max (highest, began);
            }
            same += out[3][0] == out[3][2] ? 1 : 0;
        }
        if (randomStart)
        {
            EXPECT_NEAR (sum, 0.5, 0.05);
            EXPECT_LT (lowest, 0.02);
            EXPECT_GT (highest, 0.98);
            EXPECT_EQ (same, 0) << "both voices began at one point";
        }
        else
        {
            EXPECT_EQ (highest, 0.0);
        }
    }
}

// Pan is an equal-power pair: both sides 1 at the centre, 0 and √2 at the
// ends; a change glides over the next block and arrives at its last sample.
// Output 1 over output 0 is the pan gain (level 1).
TEST (LumaroSampleSource, PanIsAnEqualPowerPairThatGlidesOverABlock)
{
    const std::vector<float> dc (1000, 0.5f);
    struct Case
    {
        float pan;
        double left, right;
    };
    const double root2 = std::sqrt (2.0);
    for (auto c : { Case { 0.0f, 1.0, 1.0 }, Case { 1.0f, 0.0, root2 }, Case { -1.0f, root2, 0.0 },
                    Case { 0.5f, root2 * std::sin (0.875 * M_PI), root2 * std::sin (0.625 * M_PI) } })
    {
        SCOPED_TRACE (c.pan);
        SourceRig rig;
        ASSERT_TRUE (rig.source.getSample()->loadMono (dc.data(), (int) dc.size(), 44100));
        rig.controls[SampleSource::kLoop].set (1.0f);
        rig.run (128); // starts at the centre
        rig.controls[SampleSource::kPan].set (c.pan);
        rig.resetSource.triggerValue = 0.0f;
        rig.source.process (128);
        const poly_float* raw = rig.source.outputBuffer (SampleSource::kRaw);
        const poly_float* out = rig.source.outputBuffer (SampleSource::kLevelled);
        for (int j : { 0, 63, 127 })
        {
            const double along = (j + 1) / 128.0;
            EXPECT_NEAR (out[j][0] / raw[j][0], 1.0 + (c.left - 1.0) * along, 4e-3) << j;
            EXPECT_NEAR (out[j][1] / raw[j][1], 1.0 + (c.right - 1.0) * along, 4e-3) << j;
        }
    }
}
