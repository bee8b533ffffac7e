#include "SignalTestSupport.h"

#include <limits>

using brimvale::test::ModuleDriver;
using namespace brimvale::test;

namespace
{
constexpr double rate = 48000.0;

// A prepared oscillator playing `note` on voice 0 at full velocity.
ModuleDriver playing (int note, int waveform, int voice = 0)
{
    ModuleDriver osc ("osc.basic", rate);
    osc.set ("waveform", (float) waveform);
    osc->noteOn (voice, note, false);
    osc->setVelocity (voice, 1.0f);
    return osc;
}

struct WaveShape
{
    int waveform;
    const char* name;
    // Expected amplitude of harmonics 1..6 relative to the peak value 1.
    double harmonics[6];
};

constexpr double pi = juce::MathConstants<double>::pi;
} // namespace

TEST (OscBasic, EveryWaveformPlaysA4AtItsHarmonicShape)
{
    const WaveShape shapes[] = {
        { 0, "sine", { 1.0, 0, 0, 0, 0, 0 } },
        { 1, "triangle", { 8 / (pi * pi), 0, 8 / (9 * pi * pi), 0, 8 / (25 * pi * pi), 0 } },
        { 2, "saw", { 2 / pi, 2 / (2 * pi), 2 / (3 * pi), 2 / (4 * pi), 2 / (5 * pi), 2 / (6 * pi) } },
        { 3, "square", { 4 / pi, 0, 4 / (3 * pi), 0, 4 / (5 * pi), 0 } },
    };

    for (auto& shape : shapes)
    {
        SCOPED_TRACE (shape.name);
        auto osc = playing (69, shape.waveform);
        auto y = osc.runVoice (0, (int) rate + 480);
        y.erase (y.begin(), y.begin() + 480); // past the 3 ms gate ramp

        // Volume 0.8 at velocity 1 and an open gate.
        for (auto& s : y)
            s /= 0.8f;

        EXPECT_NEAR (zeroCrossingFrequency (y, rate), 440.0, 0.5);
        for (int h = 1; h <= 6; ++h)
            EXPECT_NEAR (toneAmplitude (y, 440.0 * h, rate), shape.harmonics[h - 1], 0.01) << "harmonic " << h;
    }
}

TEST (OscBasic, MiddleCAndGlideFreeNotesLandOnEqualTemperament)
{
    auto osc = playing (60, 0);
    const auto y = osc.runVoice (0, (int) rate);
    EXPECT_NEAR (zeroCrossingFrequency (y, rate, 480), 261.626, 0.05);
}

TEST (OscBasic, GateRampsOverThreeMillisecondsAndReleaseFollows)
{
    auto osc = playing (69, 3); // square: |value| is 1, so the output is the envelope
    const auto up = osc.runVoice (0, 200);
    const float perSample = (float) (1.0 / (0.003 * rate));
    for (int i = 0; i < 200; ++i)
        EXPECT_NEAR (std::abs (up[(size_t) i]), 0.8f * juce::jmin (1.0f, (i + 1) * perSample), 1e-5f) << i;

    osc->noteOff (0);
    const auto down = osc.runVoice (0, 200);
    EXPECT_NEAR (std::abs (down[0]), 0.8f * (1.0f - perSample), 1e-5f);
    EXPECT_EQ (down[145], 0.0f);
}

TEST (OscBasic, VoiceLimitMutesTheOldestWithAFourMillisecondFade)
{
    ModuleDriver osc ("osc.basic", rate);
    osc.set ("voices", 3.0f);
    osc.set ("waveform", 3.0f);
    for (int v = 0; v < 3; ++v)
    {
        osc->noteOn (v, 60 + v, false);
        osc->setVelocity (v, 1.0f);
    }
    for (int i = 0; i < 400; ++i)
        for (int v = 0; v < 3; ++v)
            osc.voice (v);

    osc->noteOn (3, 70, false); // the fourth note takes the oldest held voice's place
    osc->setVelocity (3, 1.0f);

    const int fadeSamples = (int) (0.004 * rate);
    std::vector<float> oldest, newest;
    for (int i = 0; i < fadeSamples + 50; ++i)
    {
        oldest.push_back (osc.voice (0).left);
        newest.push_back (osc.voice (3).left);
        osc.voice (1);
        osc.voice (2);
    }
    EXPECT_GT (std::abs (oldest[(size_t) fadeSamples / 2]), 0.3f);
    EXPECT_NEAR (std::abs (oldest[(size_t) fadeSamples / 2]), 0.8f * 0.5f, 0.01f);
    for (size_t i = (size_t) fadeSamples; i < oldest.size(); ++i)
        EXPECT_EQ (oldest[i], 0.0f);
    EXPECT_NEAR (std::abs (newest.back()), 0.8f, 1e-5f);

    // A reset brings the muted voice's fade gain back to 1: its next note,
    // shaped by Env In alone, starts at full level without a fade-in.
    osc->resetVoice (0);
    osc->noteOn (0, 72, false);
    osc->setVelocity (0, 1.0f);
    osc.connect (1);
    osc.inputs[1].left = 1.0f;
    EXPECT_NEAR (std::abs (osc.voice (0).left), 0.8f, 1e-6f);
}

TEST (OscBasic, ANoteOffForAVoiceThatIsNotHeldTakesNoPlaceInTheVoiceLimit)
{
    // Env In holds every voice at full level, so a voice sounds until it is muted.
    const auto heldSquares = [] (float voices) {
        ModuleDriver osc ("osc.basic", rate);
        osc.set ("voices", voices);
        osc.set ("waveform", 3.0f);
        osc.connect (1);
        osc.inputs[1].left = 1.0f;
        return osc;
    };
    // Voice 0's level after 400 samples of voices 0 and 1.
    const auto releasedLevel = [] (ModuleDriver& osc) {
        float level = 0.0f;
        for (int i = 0; i < 400; ++i)
        {
            level = osc.voice (0).left;
            osc.voice (1);
        }
        return std::abs (level);
    };

    auto osc = heldSquares (2.0f);
    osc->noteOn (0, 60, false);
    osc->noteOn (5, 62, false);
    osc->noteOff (5);
    osc->resetVoice (5); // voice 5 is free again
    osc->noteOff (0);    // voice 0 sounds on in its release
    osc->noteOff (5);    // a note-off for the free voice changes nothing
    osc->noteOn (1, 64, false);
    // Two voices sound within the limit of two: the released one is not muted.
    EXPECT_NEAR (releasedLevel (osc), 0.8f, 1e-6f);

    // A note counts its voices against the Voices value it finds: raised from
    // 1 to 3, a second note leaves the released first one sounding.
    auto raised = heldSquares (1.0f);
    raised->noteOn (0, 60, false);
    raised->noteOff (0);
    raised.set ("voices", 3.0f);
    raised->noteOn (1, 64, false);
    EXPECT_NEAR (releasedLevel (raised), 0.8f, 1e-6f);
}

TEST (OscBasic, FmInputWrapsAndNonFiniteValuesAreIgnored)
{
    const float fmValues[] = { 1.0f, -3.0f, 1.0e30f, std::numeric_limits<float>::infinity(),
                               std::numeric_limits<float>::quiet_NaN() };
    for (int waveform : { 0, 4 })
    {
        auto reference = playing (69, waveform);
        const auto expected = reference.runVoice (0, 500);
        for (float fm : fmValues)
        {
            SCOPED_TRACE (fm);
            auto osc = playing (69, waveform);
            osc.connect (0);
            if (waveform == 4)
            {
                auto cycle = std::make_shared<juce::AudioBuffer<float>> (1, 2048);
                for (int i = 0; i < 2048; ++i)
                    cycle->setSample (0, i, std::sin (2.0f * juce::MathConstants<float>::pi * i / 2048.0f));
                osc->setEmbeddedSample (cycle, rate);
                osc->beginBlock();
                const auto y = osc.runVoice (0, 500, [&] (int) { osc.inputs[0].left = fm; });
                for (auto s : y)
                    ASSERT_TRUE (std::isfinite (s));
                continue;
            }
            const auto y = osc.runVoice (0, 500, [&] (int) { osc.inputs[0].left = fm; });
            for (size_t i = 0; i < y.size(); ++i)
            {
                ASSERT_TRUE (std::isfinite (y[i]));
                if (std::abs (fm) < 1.0e6f || ! std::isfinite (fm))
                    EXPECT_NEAR (y[i], expected[i], 2e-5f) << i; // whole cycles of FM change nothing
            }
        }
    }
}

TEST (OscBasic, SampleWaveformReadsOneCycleOfTheEmbeddedSample)
{
    auto osc = playing (69, 4);
    EXPECT_EQ (peakOf (osc.runVoice (0, 1000)), 0.0f); // nothing loaded: silence

    auto cycle = std::make_shared<juce::AudioBuffer<float>> (1, 2048);
    for (int i = 0; i < 2048; ++i)
        cycle->setSample (0, i, std::sin (2.0f * juce::MathConstants<float>::pi * i / 2048.0f));
    osc->setEmbeddedSample (cycle, 44100.0);
    osc->beginBlock();

    const auto y = osc.runVoice (0, (int) rate);
    EXPECT_NEAR (zeroCrossingFrequency (y, rate, 480), 440.0, 0.5);
    EXPECT_NEAR (peakOf (y, 480), 0.8f, 0.002f);
}

TEST (OscBasic, EmbeddedSampleIsKeptWholeAndSwappedWithoutWaitingOrFreeingOnTheAudioSide)
{
    ModuleDriver osc ("osc.basic", rate);

    // Ten seconds offered: the module keeps the sound as given (the patch
    // saves what was chosen), however little of it a cycle reads.
    auto longSample = std::make_shared<juce::AudioBuffer<float>> (2, 480000);
    longSample->clear();
    longSample->setSample (1, 479999, 0.25f);
    osc->setEmbeddedSample (longSample, rate);
    longSample.reset();
    auto kept = osc->getEmbeddedSample (nullptr);
    ASSERT_NE (kept, nullptr);
    EXPECT_EQ (kept->getNumChannels(), 2);
    ASSERT_EQ (kept->getNumSamples(), 480000);
    EXPECT_EQ (kept->getSample (1, 479999), 0.25f);
    std::weak_ptr<juce::AudioBuffer<float>> first = kept;
    kept.reset();
    osc->beginBlock(); // the audio side now holds the first buffer

    // While the editing side holds the lock, the block start neither waits nor
    // changes its snapshot.
    auto second = std::make_shared<juce::AudioBuffer<float>> (1, 16);
    second->clear();
    osc->setEmbeddedSample (second, rate);
    second.reset();
    {
        const juce::SpinLock::ScopedLockType held (osc->sampleLock);
        osc->beginBlock();
    }
    EXPECT_FALSE (first.expired());

    // The next block takes the new buffer; the old one is still kept alive
    // by the editing side, which lets go of it at its next swap.
    osc->beginBlock();
    EXPECT_FALSE (first.expired());
    osc->setEmbeddedSample (nullptr, rate);
    EXPECT_TRUE (first.expired());
}

TEST (OscBasic, ReStruckNoteKeepsItsPhaseAndANewVoiceStartsAtZero)
{
    auto osc = playing (69, 0);
    osc.runVoice (0, 1000);
    const float before = osc.voice (0).left;
    osc->noteOn (0, 69, true);
    const float after = osc.voice (0).left;
    EXPECT_LT (std::abs (after - before), 0.07f); // one sample's step of a 440 Hz sine at 0.8

    osc->noteOn (1, 69, false);
    osc->setVelocity (1, 1.0f);
    EXPECT_NEAR (osc.voice (1).left,
                 0.8f * std::sin (2.0f * juce::MathConstants<float>::pi * 440.0f / 48000.0f) / 144.0f, 1e-5f);
}

TEST (OscBasic, EnvelopeInputPassesStraightThroughAndVelocityScales)
{
    auto osc = playing (69, 3);
    osc.connect (1);
    const auto y = osc.runVoice (0, 10, [&] (int) { osc.inputs[1].left = -2.0f; });
    EXPECT_FLOAT_EQ (std::abs (y[0]), 1.6f);

    osc->setVelocity (0, 0.0f);
    EXPECT_EQ (peakOf (osc.runVoice (0, 100)), 0.0f);

    osc->resetVoice (0);
    osc->noteOn (0, 69, false);
    const auto z = osc.runVoice (0, 10, [&] (int) { osc.inputs[1].left = 1.0f; });
    EXPECT_FLOAT_EQ (std::abs (z[0]), 0.8f); // velocity gain back to 1 after a reset
}

TEST (OscBasic, MonoGlideStartsAtItsOwnPitchThenGlidesFromTheLast)
{
    ModuleDriver osc ("osc.basic", rate);
    osc.set ("voices", 1.0f);
    osc.set ("glide", 100.0f);
    osc->noteOn (0, 57, false);
    osc->setVelocity (0, 1.0f);
    auto y = osc.runVoice (0, (int) rate / 2);
    EXPECT_NEAR (zeroCrossingFrequency (y, rate, 480), 220.0, 0.5);

    osc->noteOn (0, 69, true);
    y = osc.runVoice (0, (int) (rate * 1.5));
    EXPECT_LT (zeroCrossingFrequency (std::vector<float> (y.begin(), y.begin() + 2400), rate), 330.0);
    EXPECT_NEAR (zeroCrossingFrequency (y, rate, (size_t) rate), 440.0, 0.5);
}

TEST (OscBasic, AVoiceTakenWhileSoundingStartsAsANewVoice)
{
    auto osc = playing (69, 3); // square at full level, volume 0.8
    osc.runVoice (0, 1000);
    ASSERT_NEAR (std::abs (osc.voice (0).left), 0.8f, 1e-5f);

    // Taken over (reset and note-on in one block): the old note leaves
    // nothing behind; the new one starts at phase 0 with the gate at 0 and
    // rises over 3 ms (144 samples at 48 kHz). At 82.4 Hz the square holds
    // +1 for its first 291 samples.
    osc->resetVoice (0);
    osc->noteOn (0, 40, false);
    const auto y = osc.runVoice (0, 400);
    for (int i = 0; i < 144; ++i)
        ASSERT_NEAR (y[(size_t) i], 0.8f * (float) (i + 1) / 144.0f, 1e-4f) << i;
    EXPECT_NEAR (y[200], 0.8f, 1e-6f);
    EXPECT_NEAR (y[399], -0.8f, 1e-6f);

    // Freed, and a note in a later block: the same start.
    osc.runVoice (0, 100);
    osc->resetVoice (0);
    osc->beginBlock();
    osc->noteOn (0, 40, false);
    EXPECT_NEAR (osc.voice (0).left, 0.8f / 144.0f, 1e-5f);
}
