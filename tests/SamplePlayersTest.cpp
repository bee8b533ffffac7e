// The sampler and the multi-sample player: playback rate against the root
// C4, the section and cycling, hand-over and retirement of replaced buffers,
// and the multi-sample state's round trip.

#include "SignalTestSupport.h"

#include "modules/physical/MultiSampleModule.h"
#include "modules/spectral/SampleFileLoading.h"
#include "modules/physical/SamplerModule.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

using namespace brimvale;
using brimvale::physical::MultiSampleModule;
using brimvale::physical::SamplerModule;
using brimvale::test::ModuleDriver;

namespace
{
// A ramp whose value is its own frame index: the output reads the position.
std::shared_ptr<juce::AudioBuffer<float>> ramp (int n, int channels = 1, float scale = 1.0f)
{
    auto b = std::make_shared<juce::AudioBuffer<float>> (channels, n);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < n; ++i)
            b->setSample (c, i, (float) i * scale * (c == 0 ? 1.0f : -1.0f));
    return b;
}

// Left outputs of voice 0 after a note, with Volume 1 and the declick done.
std::vector<float> playNote (ModuleDriver& d, int note, int samples)
{
    d.set ("volume", 1.0f);
    d->beginBlock();
    d->noteOn (0, note, false);
    d->setVelocity (0, 1.0f);
    return d.runVoice (0, samples);
}
} // namespace

TEST (Sampler, RootC4PlaysTheSampleAtItsOwnRate)
{
    struct Case { double fileRate; int note; double framesPerSample; };
    const Case cases[] = { { 48000.0, 60, 1.0 }, { 44100.0, 60, 44100.0 / 48000.0 }, { 96000.0, 60, 2.0 },
                           { 48000.0, 72, 2.0 }, { 48000.0, 48, 0.5 } };
    for (const auto& c : cases)
    {
        ModuleDriver d ("osc.sampler", 48000.0);
        d->setEmbeddedSample (ramp (100000), c.fileRate);
        const auto y = playNote (d, c.note, 2000);
        // Past the 3 ms declick the output is the read position itself.
        EXPECT_NEAR (y[1000] - y[999], c.framesPerSample, 1e-3) << c.fileRate << " " << c.note;
        EXPECT_NEAR (y[1000], 1000.0 * c.framesPerSample, 0.05) << c.fileRate << " " << c.note;
    }
}

TEST (Sampler, SectionOneShotAndCycle)
{
    ModuleDriver d ("osc.sampler", 48000.0);
    d->setEmbeddedSample (ramp (1001), 48000.0);
    d.set ("start", 0.9f); // above End: the two swap
    d.set ("end", 0.5f);
    auto y = playNote (d, 60, 600);
    EXPECT_NEAR (y[200], 700.0f, 1e-3f);
    EXPECT_EQ (y[450], 0.0f); // a one-shot falls silent at the section's end, key still held

    int s, e;
    SamplerModule::sectionBounds (0.9f, 0.5f, 1001, s, e);
    d.set ("cycle", 1.0f);
    y = playNote (d, 60, 1000);
    EXPECT_NEAR (y[(size_t) (200 + e - s)], 700.0f, 1e-3f); // wrapped back by the section's length
    d->noteOff (0);
    const auto after = d.runVoice (0, 600);
    EXPECT_EQ (after.back(), 0.0f);

    // Start = End still plays one sample interval.
    SamplerModule::sectionBounds (0.3f, 0.3f, 1001, s, e);
    EXPECT_EQ (e, s + 1);
}

TEST (Sampler, SilentWithoutASampleAndFmFreezes)
{
    ModuleDriver d ("osc.sampler", 48000.0);
    EXPECT_EQ (test::peakOf (playNote (d, 60, 500)), 0.0f);

    d->setEmbeddedSample (ramp (48000, 2), 48000.0);
    d.inputs[0].left = -1.0f; // FM -1: the read position stands still
    auto y = playNote (d, 60, 400);
    EXPECT_EQ (y[399], y[300]);
    // A stereo file keeps its two channels.
    d.inputs[0].left = 0.0f;
    d.runVoice (0, 10);
    EXPECT_FLOAT_EQ (d.outputs[0].right, -d.outputs[0].left);
}

// With a cable on Env In the cable's value is the envelope from the first
// sample on (no 3 ms declick), the level is Volume times the velocity, and a
// released note goes on at that envelope instead of fading in 3 ms.
TEST (Sampler, EnvInReplacesTheDeclickAndVelocitySetsTheLevel)
{
    ModuleDriver d ("osc.sampler", 48000.0);
    d->setEmbeddedSample (ramp (100000), 48000.0);
    d.connect (1);
    d.inputs[1].left = 0.5f;
    d.set ("volume", 1.0f);
    d->beginBlock();
    d->noteOn (0, 60, false);
    d->setVelocity (0, 0.5f);
    const auto held = d.runVoice (0, 400);
    EXPECT_NEAR (held[10], 10.0f * 0.5f * 0.5f, 1e-3f);
    EXPECT_NEAR (held[399], 399.0f * 0.5f * 0.5f, 1e-3f);
    d->noteOff (0);
    const auto released = d.runVoice (0, 400);
    EXPECT_NEAR (released.back(), 799.0f * 0.5f * 0.5f, 1e-3f);
}

TEST (Sampler, ReplacedBufferIsFreedOnTheMessageThread)
{
    ModuleDriver d ("osc.sampler", 48000.0);
    auto* sampler = dynamic_cast<SamplerModule*> (d.module.get());
    ASSERT_NE (sampler, nullptr);
    auto first = ramp (4800);
    std::weak_ptr<juce::AudioBuffer<float>> watch = first;
    d->setEmbeddedSample (std::move (first), 48000.0);
    d->beginBlock(); // the audio side now holds the only other reference

    d->setEmbeddedSample (ramp (4800), 48000.0); // message side lets go
    EXPECT_FALSE (watch.expired());
    d->beginBlock(); // the audio side moves to the new buffer: it must not free the old one
    EXPECT_FALSE (watch.expired());
    sampler->collectRetired();
    EXPECT_TRUE (watch.expired());
}

//==============================================================================
namespace
{
MultiSampleModule& asMulti (ModuleDriver& d) { return *dynamic_cast<MultiSampleModule*> (d.module.get()); }
} // namespace

TEST (MultiSample, StateRoundTripsTracksRatesAndNames)
{
    ModuleDriver d ("osc.multisample", 48000.0);
    auto& m = asMulti (d);
    m.setTrack (1, { ramp (300, 1), 44100.0, juce::String::fromUTF8 ("Gr\xc3\xbcn take") });
    m.setTrack (4, { ramp (500, 2, 0.5f), 96000.0, "stem.wav" });

    double rate = 0.0;
    const auto packed = m.getEmbeddedSample (&rate);
    ASSERT_NE (packed, nullptr);
    EXPECT_EQ (rate, 48000.0);
    EXPECT_EQ (packed->getNumSamples(), 800);
    EXPECT_EQ (packed->getNumChannels(), 2);
    // Snapshots of an unchanged state share one packed buffer.
    EXPECT_EQ (m.getEmbeddedSample (nullptr), packed);

    const auto text = m.saveExtraState();
    EXPECT_TRUE (text.startsWith ("v1|0,48000.000,;300,44100.000,"));

    for (bool textFirst : { true, false })
    {
        ModuleDriver copy ("osc.multisample", 48000.0);
        auto& c = asMulti (copy);
        if (textFirst)
        {
            c.restoreExtraState (text);
            c.setEmbeddedSample (packed, 48000.0);
        }
        else
        {
            c.setEmbeddedSample (packed, 48000.0);
            c.restoreExtraState (text);
        }
        EXPECT_EQ (c.saveExtraState(), text);
        for (int i = 0; i < MultiSampleModule::numTracks; ++i)
            EXPECT_EQ (c.getTrack (i).buffer != nullptr, i == 1 || i == 4) << i;
        EXPECT_EQ (c.getTrack (1).name, juce::String::fromUTF8 ("Gr\xc3\xbcn take"));
        EXPECT_EQ (c.getTrack (4).rate, 96000.0);
        EXPECT_FLOAT_EQ (c.getTrack (4).buffer->getSample (1, 499), -249.5f);
        EXPECT_FLOAT_EQ (c.getTrack (1).buffer->getSample (0, 299), 299.0f);
    }
}

TEST (MultiSample, HostileStatesLoadNothingOrWhatFits)
{
    const auto packed = ramp (100, 2);
    struct Case { const char* text; int loadedTrack; };
    const Case cases[] = {
        { "", -1 },
        { "v2|100,48000.000,", -1 },
        { "v1|-5,48000.000,;100,48000,", 1 },                // negative length counts as empty
        { "v1|101,48000.000,", -1 },                         // longer than the packed buffer
        { "v1|9223372036854775807,48000,;100,48000,", 1 },   // a length that does not fit is skipped
        { "v1|100,48000,;9223372036854775807,48000,", 0 },   // no wrap past the offset
        { "v1|100,nan,!!!", 0 },                             // bad rate and name
        { "v1|100,1e400,", 0 },
        { "v1|;;;;;;;;;;;;100,48000,", -1 },
    };
    for (const auto& c : cases)
    {
        ModuleDriver d ("osc.multisample", 48000.0);
        auto& m = asMulti (d);
        m.restoreExtraState (c.text);
        m.setEmbeddedSample (packed, 48000.0);
        for (int i = 0; i < MultiSampleModule::numTracks; ++i)
        {
            const auto t = m.getTrack (i);
            EXPECT_EQ (t.buffer != nullptr, i == c.loadedTrack) << c.text << " track " << i;
            EXPECT_TRUE (std::isfinite (t.rate) && t.rate >= 1000.0) << c.text;
        }
    }
}

// A stored rate is taken as written, only raised to 1 kHz, and a track is
// taken at any length the packed audio holds. A rate far above any real one
// only makes its short track end at once: the read past its end is skipped
// before the integer cast, while the other track plays on.
TEST (MultiSample, StoredRatesAndLengthsAreTakenAsWritten)
{
    struct Case { const char* text; int samples; double rate0, rate1; };
    const Case cases[] = {
        { "v1|100,1e23,;4800,48000,", 4900, 1e23, 48000.0 },
        { "v1|100,800000.000,;4800,500,", 4900, 800000.0, 1000.0 },
        { "v1|100,2000,;700000,1000,", 700100, 2000.0, 1000.0 }, // 700 s at 1 kHz: longer than a loaded file may be
    };
    for (const auto& c : cases)
    {
        ModuleDriver d ("osc.multisample", 48000.0);
        auto& m = asMulti (d);
        m.restoreExtraState (c.text);
        m.setEmbeddedSample (ramp (c.samples, 1, 1.0f / (float) c.samples), 48000.0);
        ASSERT_NE (m.getTrack (0).buffer, nullptr) << c.text;
        ASSERT_NE (m.getTrack (1).buffer, nullptr) << c.text;
        EXPECT_EQ (m.getTrack (0).rate, c.rate0) << c.text;
        EXPECT_EQ (m.getTrack (1).rate, c.rate1) << c.text;
        EXPECT_EQ (m.getTrack (1).buffer->getNumSamples(), c.samples - 100) << c.text;
    }

    ModuleDriver d ("osc.multisample", 48000.0);
    auto& m = asMulti (d);
    m.restoreExtraState ("v1|100,1e23,;4800,48000,");
    m.setEmbeddedSample (ramp (4900, 1, 1.0f / 4900.0f), 48000.0);
    d.set ("playing", 1.0f);
    m.beginBlock();
    std::vector<float> out;
    for (int i = 0; i < 2000; ++i)
        out.push_back (d.global().left);
    // The first sample adds both tracks' first frames (0 and 100 / 4900);
    // from the second on only the 48 kHz track sounds, one frame a sample.
    EXPECT_NEAR (out[0], 100.0f / 4900.0f, 1e-6f);
    for (int i = 1; i < 2000; ++i)
        ASSERT_NEAR (out[(size_t) i], (100.0f + (float) i) / 4900.0f, 1e-5f) << i;
}

TEST (MultiSample, TracksOfDifferentRatesStayAlignedAndLoopOffStops)
{
    ModuleDriver d ("osc.multisample", 1000.0);
    auto& m = asMulti (d);
    m.setTrack (0, { ramp (441, 1, 1.0f / 441.0f), 44100.0, "a" }); // 10 ms at 44.1 kHz
    m.setTrack (1, { ramp (960, 1, 1.0f / 960.0f), 96000.0, "b" }); // 10 ms at 96 kHz
    d.set ("playing", 1.0f);
    d.set ("loop", 0.0f);
    d.set ("track", 1.0f);
    m.beginBlock();
    std::vector<float> a, b;
    for (int i = 0; i < 9; ++i)
        a.push_back (d.global().left);
    d->knobs[(size_t) MultiSampleModule::pPlaying] = 1.0f;
    m.buttonPressed ("restart");
    d.set ("track", 2.0f);
    for (int i = 0; i < 9; ++i)
        b.push_back (d.global().left);
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR (a[(size_t) i], b[(size_t) i], 1e-3f) << i; // same fraction of the same duration
    d.global();
    EXPECT_EQ (d->getKnobValue ("playing"), 0.0f); // stopped at the end of the longest
    EXPECT_EQ (m.getPublishedPosition(), 0.0);
}

// A track shorter than the position adds nothing; one that loops comes back
// at the start of the longest. Removing the longest track while the position
// lies past the new longest starts again at 0 at the next block, not one
// silent sample later. Rates of 1024 keep every position exact.
TEST (MultiSample, ShortTracksFallSilentAndLosingTheLongestStartsAgain)
{
    ModuleDriver d ("osc.multisample", 1024.0);
    auto& m = asMulti (d);
    const auto constant = [] (int n, float v) {
        auto b = std::make_shared<juce::AudioBuffer<float>> (1, n);
        for (int i = 0; i < n; ++i)
            b->setSample (0, i, v);
        return b;
    };
    m.setTrack (0, { constant (10, 1.0f), 1024.0, "short" });
    m.setTrack (3, { constant (30, 0.5f), 1024.0, "long" });
    d.set ("playing", 1.0f);
    m.beginBlock();
    for (int i = 0; i < 31; ++i)
        EXPECT_FLOAT_EQ (d.global().left, i < 10 || i == 30 ? 1.5f : 0.5f) << i;

    for (int i = 0; i < 19; ++i)
        d.global();
    m.setTrack (3, {});
    m.beginBlock();
    EXPECT_FLOAT_EQ (d.global().left, 1.0f);
    EXPECT_FLOAT_EQ (d.global().left, 1.0f);
}

//==============================================================================
TEST (Granulation, PassesThroughUnpreparedAndDryIsExact)
{
    auto unprepared = createModule (getModuleRegistry(), "fx.granulation");
    ASSERT_NE (unprepared, nullptr);
    StereoFrame in { 0.25f, -0.5f }, out;
    unprepared->process (&in, &out);
    EXPECT_EQ (out.left, 0.25f);
    EXPECT_EQ (out.right, -0.5f);

    ModuleDriver d ("fx.granulation", 48000.0);
    d.set ("dryWet", 0.0f);
    juce::Random noise (3);
    for (int i = 0; i < 10000; ++i)
    {
        d.inputs[0] = { noise.nextFloat() - 0.5f, noise.nextFloat() - 0.5f };
        const auto f = d.global();
        ASSERT_EQ (f.left, d.inputs[0].left);
        ASSERT_EQ (f.right, d.inputs[0].right);
    }
}

TEST (Granulation, FirstGrainWaitsForAGrainOfRecordedInput)
{
    ModuleDriver d ("fx.granulation", 48000.0);
    d.set ("dryWet", 100.0f);
    d.set ("size", 80.0f);
    d.inputs[0] = { 1.0f, 1.0f };
    std::vector<float> y;
    for (int i = 0; i < 48000; ++i)
        y.push_back (d.global().left);
    // 80 ms grains at 48 kHz: the first starts with frame 3843 (its window is 0 there).
    EXPECT_EQ (test::peakOf (y, 0, 3843), 0.0f);
    EXPECT_GT (test::peakOf (y, 3843, 3900), 0.0f);
    EXPECT_TRUE (std::all_of (y.begin(), y.end(), [] (float v) { return std::isfinite (v) && std::abs (v) < 8.0f; }));

    // A reset empties the buffer: the wait starts again.
    d->reset();
    EXPECT_EQ (d.global().left, 0.0f);
}

TEST (Motefield, GrainsStepAtTheNoteRateRelativeToC4)
{
    for (int note : { 60, 72 })
    {
        ModuleDriver d ("osc.motefield", 48000.0);
        d->setEmbeddedSample (ramp (100000, 1, 1.0f / 100000.0f), 48000.0);
        for (auto [id, v] : { std::pair { "grains", 1.0f }, { "size", 20.0f }, { "spray", 0.0f }, { "position", 10.0f },
                              { "grainAttack", 0.0f }, { "grainRelease", 0.0f }, { "volume", 1.0f }, { "stereo", 0.0f } })
            d.set (id, v);
        const auto y = playNote (d, note, 1000);
        const double step = (y[900] - y[899]) * 100000.0;
        EXPECT_NEAR (step, note == 60 ? 1.0 : 2.0, 0.01) << note;
        EXPECT_NEAR (y[500], (0.1 * 99998 + 500 * step) / 100000.0, 1e-3) << note;
    }

    ModuleDriver empty ("osc.motefield", 48000.0);
    EXPECT_EQ (test::peakOf (playNote (empty, 60, 500)), 0.0f);
}

// Every grain fades in over Grain Atk and out over Grain Rel of its length
// (halves of a Hann shape); when the two add up to more than 100 % both are
// scaled down to fill the grain. A sample of ones shows the fade itself.
TEST (Motefield, GrainFadesAreScaledToFillTheGrain)
{
    constexpr double pi = 3.141592653589793;
    struct Case
    {
        float attack, release;
        int attackLength, releaseLength; // of a 20000-sample grain
    };
    const Case cases[] = { { 50, 50, 10000, 10000 }, { 100, 100, 10000, 10000 }, { 30, 90, 5000, 15000 },
                           { 25, 25, 5000, 5000 },   { 0, 0, 1, 1 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.attack) + " % / " + juce::String (c.release) + " %");
        ModuleDriver d ("osc.motefield", 48000.0);
        auto ones = std::make_shared<juce::AudioBuffer<float>> (1, 100000);
        for (int i = 0; i < 100000; ++i)
            ones->setSample (0, i, 1.0f);
        d->setEmbeddedSample (ones, 48000.0);
        for (auto [id, v] : { std::pair { "grains", 1.0f }, { "size", 20.0f }, { "spray", 0.0f }, { "position", 0.0f },
                              { "volume", 1.0f }, { "stereo", 0.0f } })
            d.set (id, v);
        d.set ("grainAttack", c.attack);
        d.set ("grainRelease", c.release);
        d.connect (0); // an envelope at 1: no declick ramp
        d.inputs[0] = { 1.0f, 1.0f };
        d->beginBlock();
        d->noteOn (0, 60, false);
        d->setVelocity (0, 1.0f);
        const auto y = d.runVoice (0, 20000);
        const int length = 20000;
        for (int age : { 1, 2500, 4999, 5000, 7500, 10000, 12000, 15000, 17500, 19999 })
        {
            double e = age < c.attackLength ? 0.5 - 0.5 * std::cos (pi * age / c.attackLength) : 1.0;
            if (length - age < c.releaseLength)
                e *= 0.5 - 0.5 * std::cos (pi * (length - age) / c.releaseLength);
            EXPECT_NEAR (y[(size_t) age], e, 1.0e-4) << "age " << age;
        }
    }
}

// Grains start while the note is held, or whatever the gate when a cable
// feeds Env In (the envelope then shapes the level).
TEST (Motefield, GrainsStartWhileHeldOrWithAnEnvelopeCable)
{
    struct Case
    {
        bool held, cable, starts;
    };
    for (const auto& c : { Case { true, false, true }, Case { false, true, true }, Case { false, false, false },
                           Case { true, true, true } })
    {
        SCOPED_TRACE (juce::String (c.held ? "held" : "released") + (c.cable ? ", Env In cabled" : ", no cable"));
        ModuleDriver d ("osc.motefield", 48000.0);
        d->setEmbeddedSample (ramp (100000, 1, 1.0f / 100000.0f), 48000.0);
        for (auto [id, v] : { std::pair { "grains", 1.0f }, { "size", 1.0f }, { "spray", 0.0f }, { "position", 50.0f },
                              { "volume", 1.0f }, { "stereo", 0.0f } })
            d.set (id, v);
        d.connect (0, c.cable);
        d.inputs[0] = { 1.0f, 1.0f };
        d->beginBlock();
        d->noteOn (0, 60, false);
        d->setVelocity (0, 1.0f);
        if (! c.held)
            d->noteOff (0);
        // 1 % of the sample: grains of 1000 samples, a new one every 1000.
        const auto y = d.runVoice (0, 4000);
        EXPECT_EQ (test::peakOf (y, 1500, 4000) > 0.1f, c.starts);
    }
}

// Granulation: each grain reads the recorded input at 2^(Pitch / 12) frames
// a sample (a tone comes back transposed), and Stereo takes up to its share
// off one side of a grain: with the same input on both sides the louder
// side carries the grain whole, the other at 1 - |s|.
TEST (Granulation, GrainsArePitchedAndPannedByTheirDraws)
{
    for (float pitch : { -12.0f, 0.0f, 7.0f, 12.0f })
    {
        SCOPED_TRACE ("pitch " + juce::String (pitch));
        ModuleDriver d ("fx.granulation", 48000.0);
        for (auto [id, v] : { std::pair { "dryWet", 100.0f }, { "grains", 4.0f }, { "size", 80.0f }, { "spray", 0.0f },
                              { "position", 0.0f }, { "stereo", 0.0f }, { "pitchDisp", 0.0f }, { "window", 1.0f } })
            d.set (id, v);
        d.set ("pitch", pitch);
        std::vector<float> y;
        for (int i = 0; i < 96000; ++i)
        {
            const float x = (float) std::sin (2.0 * 3.141592653589793 * 1000.0 * i / 48000.0);
            d.inputs[0] = { x, x };
            const auto f = d.global();
            y.push_back (f.left);
            ASSERT_EQ (f.left, f.right) << "Stereo 0 leaves both sides alike";
        }
        const std::vector<float> tail (y.begin() + 48000, y.end());
        const double heard = 1000.0 * std::exp2 (pitch / 12.0);
        EXPECT_NEAR (test::strongestFrequencyNear (tail, 48000.0, heard, 0.1), heard, 2.0);
        if (pitch != 0.0f)
        {
            const test::WindowedSpectrum spectrum (tail, 48000.0, 0, 0);
            EXPECT_GT (spectrum.level (heard) - spectrum.level (1000.0), 20.0) << "the input's own pitch is gone";
        }
    }

    for (float stereo : { 50.0f, 100.0f })
    {
        SCOPED_TRACE ("stereo " + juce::String (stereo));
        ModuleDriver d ("fx.granulation", 48000.0);
        for (auto [id, v] : { std::pair { "dryWet", 100.0f }, { "grains", 1.0f }, { "size", 20.0f }, { "spray", 0.0f },
                              { "position", 50.0f }, { "pitchDisp", 0.0f } })
            d.set (id, v);
        d.set ("stereo", stereo);
        d.inputs[0] = { 1.0f, 1.0f };
        double quietest = 1.0;
        int grains = 0;
        for (int i = 0; i < 48000; ++i)
        {
            const auto f = d.global();
            const float loud = std::max (f.left, f.right), soft = std::min (f.left, f.right);
            // The countdown ran below 0 while the first grain waited for its
            // input, so the first two grains start together; then one a grain.
            if (i >= 9600 && loud > 0.5f)
            {
                ++grains;
                quietest = std::min (quietest, (double) soft / loud);
                // One grain at a time with Grains 1: the louder side is the
                // Hann window itself, whose top is 1.
                ASSERT_LE (loud, 1.0f + 1.0e-5f) << i;
            }
        }
        EXPECT_GT (grains, 10000);
        EXPECT_GE (quietest, 1.0 - stereo * 0.01 - 1.0e-4) << "no side falls below 1 - Stereo";
        EXPECT_LT (quietest, 1.0 - 0.5 * stereo * 0.01) << "some grain leans well over";
    }
}

//==============================================================================
TEST (Sampler, HostileFilesLeaveTheLoadedSampleInPlace)
{
    juce::TemporaryFile folderFile;
    const auto folder = folderFile.getFile();
    folder.createDirectory();

    // A canonical 44-byte header with the given fields, then `frames` of 16-bit silence.
    auto wavFile = [] (int channels, juce::uint32 rate, int frames, juce::uint32 claimedDataBytes) {
        juce::MemoryBlock out;
        juce::MemoryOutputStream s (out, false);
        const int blockAlign = channels * 2;
        s.write ("RIFF", 4);
        s.writeInt ((int) (36 + claimedDataBytes));
        s.write ("WAVEfmt ", 8);
        s.writeInt (16);
        s.writeShort (1);
        s.writeShort ((short) channels);
        s.writeInt ((int) rate);
        s.writeInt ((int) (rate * (juce::uint32) blockAlign));
        s.writeShort ((short) blockAlign);
        s.writeShort (16);
        s.write ("data", 4);
        s.writeInt ((int) claimedDataBytes);
        for (int i = 0; i < frames * juce::jmax (channels, 1); ++i)
            s.writeShort (0);
        s.flush();
        return out;
    };
    auto bytes = [] (const void* p, size_t n) { return juce::MemoryBlock (p, n); };
    const auto wav = wavFile (1, 48000, 1000, 2000);
    const auto hugeClaim = wavFile (1, 48000, 1000, 0xfffffff0u);
    const auto zeroRate = wavFile (1, 0, 1000, 2000);
    const auto zeroChannels = wavFile (0, 48000, 1000, 2000);

    struct Case { const char* name; juce::MemoryBlock data; };
    const Case cases[] = { { "empty.wav", {} },
                           { "garbage.wav", bytes ("not audio at all, only text", 27) },
                           { "truncated.wav", bytes (wav.getData(), 30) },
                           { "zero-rate.wav", zeroRate },
                           { "zero-channels.wav", zeroChannels },
                           { "riff-only.flac", bytes ("fLaC\0\0\0\0", 8) } };

    ModuleDriver d ("osc.sampler", 48000.0);
    auto original = ramp (100);
    d->setEmbeddedSample (original, 48000.0);
    for (const auto& c : cases)
    {
        const auto file = folder.getChildFile (c.name);
        file.replaceWithData (c.data.getData(), c.data.getSize());
        d->setEmbeddedSample (original, 48000.0);
        const bool loaded = loadSampleFile (*d, file).isEmpty();
        EXPECT_FALSE (loaded) << c.name;
        EXPECT_EQ (d->getEmbeddedSample (nullptr), original) << c.name;
    }
    // A forged length loads at most the frames the bytes can hold.
    const Case forged[] = { { "huge-claim.wav", hugeClaim }, { "header-only.wav", bytes (wav.getData(), 44) } };
    for (const auto& c : forged)
    {
        const auto file = folder.getChildFile (c.name);
        file.replaceWithData (c.data.getData(), c.data.getSize());
        if (loadSampleFile (*d, file).isEmpty())
            EXPECT_LE (d->getEmbeddedSample (nullptr)->getNumSamples(), (int) c.data.getSize() / 2) << c.name;
    }
    folder.deleteRecursively();
}
