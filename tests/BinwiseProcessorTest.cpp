// Binwise's audio path on the signal: the pass-through one FFT length late,
// the main curve, morph and delta against the side input, the monitor and
// its ramp, gate and enhancer, the published spectra and reassigned points,
// and the deferred size change.

#include "hosted/binwise/BinwiseProcessor.h"
#include "BinwiseTestRig.h"

#include <gtest/gtest.h>

#include <random>

using namespace BinwiseTest;
using brvl_binwise::BinwiseAudioProcessor;

namespace
{
constexpr double rate = 48000.0;

std::unique_ptr<BinwiseAudioProcessor> makeBinwise (bool sideInput)
{
    auto p = std::make_unique<BinwiseAudioProcessor>();
    if (sideInput)
        EXPECT_TRUE (p->getBus (true, 1)->enable (true));
    p->prepareToPlay (rate, 32);
    return p;
}

// Left a sine, right seeded noise: the channels must stay apart.
Signal stereoProgramme()
{
    auto noise = std::make_shared<std::vector<float>>();
    std::mt19937 random (99);
    std::uniform_real_distribution<float> u (-0.4f, 0.4f);
    for (int i = 0; i < 40000; ++i)
        noise->push_back (u (random));
    return [noise] (int t, int c) { return c == 0 ? sine (441.0, rate, t) : (*noise)[(size_t) t % noise->size()]; };
}

Signal steadyTones()
{
    return [] (int t, int) { return sine (1000.0, rate, t, 0.3f) + sine (3100.0, rate, t, 0.2f); };
}
} // namespace

// From a reset the frames start empty: silence for N samples, then the
// input, rising to full level over the first 3N/4 samples as the four
// overlapping frames begin, and exact from there on.
TEST (BinwiseAudio, NothingEngagedPassesBothChannelsOneFftLengthLateAtAnyBlockSize)
{
    const auto input = stereoProgramme();
    for (int block : { 1, 32, 100, 512 })
    {
        auto p = makeBinwise (false);
        EXPECT_EQ (p->getLatencySamples(), 2048);
        const int N = 2048;
        const auto out = play (*p, 4 * N, input, {}, block);
        float worst = 0.0f, before = 0.0f;
        for (int t = 0; t < 4 * N; ++t)
        {
            if (t < N)
                before = std::max ({ before, std::abs (out.left[(size_t) t]), std::abs (out.right[(size_t) t]) });
            else
            {
                const auto share = (float) startShare (t - N, N);
                worst = std::max ({ worst, std::abs (out.left[(size_t) t] - share * input (t - N, 0)),
                                    std::abs (out.right[(size_t) t] - share * input (t - N, 1)) });
            }
        }
        EXPECT_LT (before, 1.0e-6f) << block;
        EXPECT_LT (worst, 2.0e-5f) << block;
    }
}

TEST (BinwiseAudio, TheMainCurveScalesTheDelayedInput)
{
    for (auto [dB, gain] : { std::pair { -6.0f, 0.50119f }, { -12.0f, 0.25119f }, { 6.0f, 1.99526f } })
    {
        auto p = makeBinwise (false);
        p->setMainCurveRange (0, 100000, dB, dB);
        EXPECT_FALSE (p->isMainCurveFlat());
        const auto input = stereoProgramme();
        const auto out = play (*p, 6 * 2048, input);
        float worst = 0.0f;
        for (int t = 3 * 2048; t < 6 * 2048; ++t)
            worst = std::max (worst, std::abs (out.left[(size_t) t] - gain * input (t - 2048, 0)));
        EXPECT_LT (worst, 1.0e-4f) << dB;
    }
}

TEST (BinwiseAudio, MorphAndDeltaFollowTheSideInput)
{
    struct Case
    {
        const char* what;
        const char* parameter;
        bool sideEqualsMain;
        float expectedGain; // output level over input level
    };
    const Case cases[] = {
        { "morph 1, side = main", "morph", true, 1.0f },
        { "morph 1, silent side", "morph", false, 0.0f },
        { "delta, side = main", "hearDelta", true, 0.0f },
        { "delta, silent side", "hearDelta", false, 1.0f },
    };
    const auto main = steadyTones();
    for (const auto& c : cases)
    {
        auto p = makeBinwise (true);
        setPlain (*p, c.parameter, 1.0f);
        const Signal side = c.sideEqualsMain ? main : Signal ([] (int, int) { return 0.0f; });
        const auto out = play (*p, 12 * 2048, main, side);
        const size_t from = 8 * 2048, length = 4 * 2048;
        for (double hertz : { 1000.0, 3100.0 })
        {
            const float in = hertz == 1000.0 ? 0.3f : 0.2f;
            const float level = levelAt (out.left, from, length, hertz, rate);
            EXPECT_NEAR (level / in, c.expectedGain, 0.02f) << c.what << " at " << hertz;
        }
        float peak = 0.0f;
        for (size_t t = from; t < from + length; ++t)
            peak = std::max (peak, std::abs (out.left[t]));
        if (c.expectedGain == 0.0f)
            EXPECT_LT (peak, 5.0e-3f) << c.what;
        EXPECT_TRUE (allFinite (out)) << c.what;
    }
}

TEST (BinwiseAudio, TheMonitorAddsTheSideInputAndFadesOutOverTwelveSamplesAt48k)
{
    auto p = makeBinwise (true);
    setPlain (*p, "monitorSide", 1.0f);
    const Signal silence = [] (int, int) { return 0.0f; };
    const Signal side = [] (int t, int c) { return sine (c == 0 ? 700.0 : 1300.0, rate, t, 0.4f); };
    const int on = 4 * 2048;
    const auto first = play (*p, on, silence, side);
    float worst = 0.0f;
    for (int t = 2 * 2048; t < on; ++t)
        worst = std::max ({ worst, std::abs (first.left[(size_t) t] - side (t - 2048, 0)),
                            std::abs (first.right[(size_t) t] - side (t - 2048, 1)) });
    EXPECT_LT (worst, 1.0e-4f);

    setPlain (*p, "monitorSide", 0.0f);
    const auto after = play (*p, 64, silence, side, 32, on);
    for (int j = 0; j < 64; ++j)
    {
        const float gain = std::max (0.0f, 1.0f - (float) (j + 1) / 12.0f);
        EXPECT_NEAR (after.left[(size_t) j], gain * side (on + j - 2048, 0), 1.0e-4f) << j;
        if (j >= 11)
            EXPECT_NEAR (after.left[(size_t) j], 0.0f, 1.0e-6f) << j;
        if (j >= 12)
            EXPECT_EQ (after.left[(size_t) j], 0.0f) << j;
    }
}

TEST (BinwiseAudio, TheGateAt1024Keeps0To426At48kAndAReversedRangeRemovesAll)
{
    const double binHz = 24000.0 / 512.0; // 46.875
    const Signal tones = [=] (int t, int) {
        return sine (424 * binHz, rate, t, 0.25f) + sine (430 * binHz, rate, t, 0.25f);
    };
    for (bool reversed : { false, true })
    {
        auto p = makeBinwise (false);
        p->setFftSize (1024);
        setPlain (*p, "gateEnable", 1.0f);
        if (reversed)
        {
            setPlain (*p, "gateBinStart", 5000.0f);
            setPlain (*p, "gateBinEnd", 1000.0f);
        }
        const auto out = play (*p, 10 * 1024, tones);
        const float kept = levelAt (out.left, 6 * 1024, 4 * 1024, 424 * binHz, rate);
        const float removed = levelAt (out.left, 6 * 1024, 4 * 1024, 430 * binHz, rate);
        EXPECT_LT (removed, 1.0e-3f);
        if (reversed)
            EXPECT_LT (kept, 1.0e-3f);
        else
            EXPECT_NEAR (kept, 0.25f, 0.02f);
    }
}

TEST (BinwiseAudio, TheEnhancerRaisesOnlyWithinFortyDecibelsAndAttenuateNeverRaises)
{
    // Target -30 dB in display units (|bin| x 2/N): a sine of amplitude a reads a/2.
    struct Case
    {
        bool attenuate;
        float amplitude;
        bool changes;
        bool louder;
    };
    const Case cases[] = {
        { false, 2.0f * 0.00316f, true, true },  // 20 dB below: raised
        { false, 2.0f * 0.0001f, false, false }, // 50 dB below: left
        { true, 0.5f, true, false },             // above: brought down
        { true, 2.0f * 0.00316f, false, false }, // below: never raised
    };
    for (const auto& c : cases)
    {
        auto p = makeBinwise (false);
        setPlain (*p, "enhanceEnable", 1.0f);
        setPlain (*p, "enhanceAttenuate", c.attenuate ? 1.0f : 0.0f);
        const Signal tone = [&] (int t, int) { return sine (1500.0, rate, t, c.amplitude); };
        const auto out = play (*p, 8 * 2048, tone);
        const float ratio = levelAt (out.left, 4 * 2048, 4 * 2048, 1500.0, rate) / c.amplitude;
        if (! c.changes)
            EXPECT_NEAR (ratio, 1.0f, 0.01f) << c.attenuate << " " << c.amplitude;
        else if (c.louder)
            EXPECT_GT (ratio, 3.0f) << c.amplitude;
        else
            EXPECT_LT (ratio, 0.5f) << c.amplitude;
    }
}

TEST (BinwiseAudio, InThePlainModeAnOppositeStereoPairIsSilentBecauseDecisionsUseTheMonoSum)
{
    auto p = makeBinwise (false);
    p->setMainCurveRange (0, 4096, 0.0f, 0.0f);
    const Signal opposite = [] (int t, int c) { return (c == 0 ? 1.0f : -1.0f) * sine (800.0, rate, t); };
    const auto out = play (*p, 6 * 2048, opposite);
    float peak = 0.0f;
    for (size_t t = 2048; t < out.left.size(); ++t)
        peak = std::max ({ peak, std::abs (out.left[t]), std::abs (out.right[t]) });
    EXPECT_LT (peak, 1.0e-6f);
}

TEST (BinwiseAudio, TheFftSizeParameterAppliesOnTheMessageThreadAndCurvesKeepTheirBins)
{
    auto p = makeBinwise (false);
    p->setMainCurveRange (10, 4, -6.0f, 0.0f);
    setPlain (*p, "fftSize", 3.0f);
    EXPECT_EQ (p->getLatencySamples(), 2048);
    p->handleUpdateNowIfNeeded();
    EXPECT_EQ (p->getLatencySamples(), 8192);
    EXPECT_EQ (p->numBins, 4097);
    std::vector<float> curve (4097);
    p->copyMainCurve (curve.data(), 4097);
    EXPECT_FLOAT_EQ (curve[4], 0.0f);
    EXPECT_FLOAT_EQ (curve[10], -6.0f);
    // Sizes outside the four are ignored.
    p->setFftSize (3000);
    EXPECT_EQ (p->getFftSize(), 8192);
}

TEST (BinwiseDisplay, CopiesPadBeyondTheBinsAndPointsAreTakenOncePerFrame)
{
    auto p = makeBinwise (true);
    p->setFftSize (1024);
    setPlain (*p, "reassign", 1.0f);
    setPlain (*p, "smoothMain", 0.0f);
    const double f = 10.5 * rate / 1024.0; // halfway between bins 10 and 11
    const Signal tone = [=] (int t, int) { return sine (f, rate, t); };
    play (*p, 6 * 1024, tone, tone);

    std::vector<float> spectrum (4097, -1.0f);
    p->copyMainSpectrum (spectrum.data(), 4097);
    for (int k = 0; k < 513; ++k)
        EXPECT_GE (spectrum[(size_t) k], 0.0f) << k;
    for (int k = 513; k < 4097; ++k)
        ASSERT_EQ (spectrum[(size_t) k], 0.0f) << k;
    EXPECT_GT (spectrum[10], 0.1f);

    std::vector<float> frequencies, magnitudes;
    ASSERT_TRUE (p->takeMainPoints (frequencies, magnitudes));
    EXPECT_FALSE (p->takeMainPoints (frequencies, magnitudes));
    ASSERT_EQ (frequencies.size(), magnitudes.size());
    ASSERT_FALSE (frequencies.empty());
    const float binHz = (float) (rate / 1024.0);
    float loudest = 0.0f, loudestAt = 0.0f;
    for (size_t i = 0; i < frequencies.size(); ++i)
    {
        EXPECT_GE (frequencies[i], 1.0f);
        EXPECT_LE (frequencies[i], (float) rate * 0.5f);
        if (magnitudes[i] > loudest)
            loudest = magnitudes[i], loudestAt = frequencies[i];
        if (magnitudes[i] > 0.05f)
            EXPECT_NEAR (frequencies[i], (float) f, 0.2f * binHz);
    }
    EXPECT_NEAR (loudestAt, (float) f, 0.1f * binHz);
    EXPECT_TRUE (p->takeSidePoints (frequencies, magnitudes));

    // Silence decays the displays and brings no points.
    setPlain (*p, "smoothMain", 0.0f);
    play (
        *p, 8 * 1024, [] (int, int) { return 0.0f; }, [] (int, int) { return 0.0f; });
    p->copyMainSpectrum (spectrum.data(), 4097);
    EXPECT_LT (spectrum[10], 1.0e-6f);
    ASSERT_TRUE (p->takeMainPoints (frequencies, magnitudes));
    EXPECT_TRUE (frequencies.empty());
}

TEST (BinwiseProcessor, ReportsItselfAndAcceptsOnlyMatchingLayouts)
{
    BinwiseAudioProcessor p;
    EXPECT_EQ (p.getName(), "Binwise");
    EXPECT_EQ (p.getNumPrograms(), 1);
    EXPECT_FALSE (p.acceptsMidi() || p.producesMidi() || p.isMidiEffect());
    EXPECT_EQ (p.getTailLengthSeconds(), 0.0);
    EXPECT_EQ (p.getParameters().size(), 30);

    using Set = juce::AudioChannelSet;
    struct Case
    {
        Set in, side, out;
        bool accepted;
    };
    const Case cases[] = {
        { Set::stereo(), Set::disabled(), Set::stereo(), true },
        { Set::stereo(), Set::mono(), Set::stereo(), true },
        { Set::stereo(), Set::stereo(), Set::stereo(), true },
        { Set::mono(), Set::disabled(), Set::mono(), true },
        { Set::mono(), Set::disabled(), Set::stereo(), false },
        { Set::stereo(), Set::create5point1(), Set::stereo(), false },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (acceptsLayout (p, c.in, c.side, c.out), c.accepted)
            << c.in.getDescription() << " / " << c.side.getDescription() << " / " << c.out.getDescription();
    }
}

TEST (BinwiseAudio, AMonoMainBusWritesChannelZeroOnly)
{
    BinwiseAudioProcessor p;
    juce::AudioProcessor::BusesLayout mono;
    mono.inputBuses.add (juce::AudioChannelSet::mono());
    mono.inputBuses.add (juce::AudioChannelSet::disabled());
    mono.outputBuses.add (juce::AudioChannelSet::mono());
    ASSERT_TRUE (p.setBusesLayout (mono));
    p.prepareToPlay (rate, 32);
    juce::AudioBuffer<float> buffer (2, 32);
    juce::MidiBuffer midi;
    float worst = 0.0f;
    for (int b = 0; b < 4 * 2048 / 32; ++b)
    {
        for (int i = 0; i < 32; ++i)
        {
            buffer.setSample (0, i, sine (600.0, rate, b * 32 + i));
            buffer.setSample (1, i, 0.25f);
        }
        p.processBlock (buffer, midi);
        for (int i = 0; i < 32; ++i)
        {
            ASSERT_EQ (buffer.getSample (1, i), 0.25f);
            if (const int t = b * 32 + i; t >= 2048)
                worst = std::max (worst, std::abs (buffer.getSample (0, i)
                                                   - (float) startShare (t - 2048, 2048) * sine (600.0, rate, t - 2048)));
        }
    }
    EXPECT_LT (worst, 2.0e-5f);
}

// Audio smoothing starts from zero, so every bin of the first frame takes
// (1 - c) of its magnitude; the first hop after the latency is carried by
// that frame alone. The smoothed delta scales the sound itself (side silent,
// so the delta is the whole main spectrum). The smoothed main spectrum is
// what the later decisions see: a gate at -30 dB removes the first frames of
// a tone at about -16 dB, which the unsmoothed gate lets through. Both then
// settle on the unsmoothed sound.
TEST (BinwiseAudio, AudioSmoothingStartsTheFirstFrameAtOneMinusItsSpeedAndThenSettles)
{
    struct Case
    {
        const char* what;
        const char *modeId, *switchId, *speedId;
        double firstHop;
    };
    for (const auto& c : { Case { "main, gated", "gateEnable", "smoothMainAudio", "smoothMain", 0.0 },
                           Case { "delta", "hearDelta", "smoothDeltaAudio", "smoothDelta", 0.1 } })
    {
        const int N = 2048, H = 512;
        const Signal tone = [] (int t, int) { return sine (1000.0, rate, t, 0.3f); };
        auto run = [&] (bool smoothed) {
            auto p = makeBinwise (false);
            p->setGateCurveRange (0, 100000, -30.0f, -30.0f);
            setPlain (*p, c.modeId, 1.0f);
            setPlain (*p, c.speedId, 0.9f);
            setPlain (*p, c.switchId, smoothed ? 1.0f : 0.0f);
            return play (*p, N + 70 * H, tone);
        };
        const auto reference = run (false), smoothed = run (true);
        auto ratio = [&] (int from, int to) {
            double cross = 0.0, power = 0.0;
            for (int t = from; t < to; ++t)
            {
                cross += (double) smoothed.left[(size_t) t] * reference.left[(size_t) t];
                power += (double) reference.left[(size_t) t] * reference.left[(size_t) t];
            }
            return cross / power;
        };
        EXPECT_NEAR (ratio (N + 64, N + H), c.firstHop, 2.0e-3) << c.what;
        EXPECT_NEAR (ratio (N + 66 * H, N + 70 * H), 1.0, 2.0e-3) << c.what;
    }
}

// A display speed s moves each published bin (1 - s) of the way per frame:
// from zero, n frames of a steady tone reach (1 - s^n) of its level.
TEST (BinwiseDisplay, EachLayerMovesOneMinusItsSpeedOfTheWayPerFrame)
{
    struct Case
    {
        const char* speedId;
        void (BinwiseAudioProcessor::*copy) (float*, int);
    };
    const int N = 2048, H = 512, frames = 10, bin = 43; // 1000 Hz at 48 kHz lies by bin 43
    const Signal tone = [] (int t, int) { return sine (1000.0, rate, t, 0.3f); };
    for (const auto& c : { Case { "smoothMain", &BinwiseAudioProcessor::copyMainSpectrum },
                           Case { "smoothSidechain", &BinwiseAudioProcessor::copySideSpectrum } })
    {
        float level[2] {};
        for (int i = 0; i < 2; ++i)
        {
            auto p = makeBinwise (true);
            setPlain (*p, c.speedId, i == 0 ? 0.0f : 0.99f);
            play (*p, N + (frames - 1) * H, tone, tone);
            std::vector<float> spectrum (4097);
            ((*p).*c.copy) (spectrum.data(), 4097);
            level[i] = spectrum[bin];
        }
        ASSERT_GT (level[0], 0.05f) << c.speedId;
        EXPECT_NEAR (level[1] / level[0], 1.0 - std::pow (0.99, frames), 1.0e-4) << c.speedId;
    }
}

// The side input's audio smoothing ("Smooth Side Audio" on its magnitudes,
// "Smooth Morph Audio" on its envelope) starts from zero too: the first side
// frame lends the morph (1 - c) of its envelope. With the side input equal
// to the main input the unsmoothed morph changes nothing, and the second
// main frame, which meets the first side frame (the first meets none and is
// muted), plays at (1 - c) of it. Later frames settle on the unsmoothed sound.
TEST (BinwiseAudio, SideSmoothingLendsTheMorphOneMinusItsSpeedAtFirst)
{
    struct Case
    {
        const char *switchId, *speedId;
    };
    for (const auto& c : { Case { "smoothSideAudio", "smoothSidechain" }, Case { "smoothMorphAudio", "smoothMorph" } })
    {
        const int N = 2048, H = 512;
        const Signal tone = [] (int t, int) { return sine (1000.0, rate, t, 0.3f); };
        auto run = [&] (bool smoothed) {
            auto p = makeBinwise (true);
            setPlain (*p, "morph", 1.0f);
            setPlain (*p, "smoothMorphAudio", 0.0f);
            setPlain (*p, c.speedId, 0.9f);
            setPlain (*p, c.switchId, smoothed ? 1.0f : 0.0f);
            return play (*p, N + 70 * H, tone, tone);
        };
        const auto reference = run (false), smoothed = run (true);
        auto ratio = [&] (int from, int to) {
            double cross = 0.0, power = 0.0;
            for (int t = from; t < to; ++t)
            {
                cross += (double) smoothed.left[(size_t) t] * reference.left[(size_t) t];
                power += (double) reference.left[(size_t) t] * reference.left[(size_t) t];
            }
            return cross / power;
        };
        EXPECT_NEAR (ratio (N + H + 64, N + 2 * H), 0.1, 5.0e-3) << c.switchId;
        EXPECT_NEAR (ratio (N + 66 * H, N + 70 * H), 1.0, 5.0e-3) << c.switchId;
    }
}
