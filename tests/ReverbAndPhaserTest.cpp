// The reverbs (smooth hall, feedback-delay network, classic, spring tank and
// coils) and the phasers: decay times, freezing, pre-delay, stereo placement
// and notch positions.

#include "EffectTestRig.h"

#include <complex>

using namespace brimvale;
using namespace brimvale::effecttest;
using brimvale::filtertest::TestNoise;

namespace
{
constexpr double rate = 48000.0;
constexpr double fxPi = 3.141592653589793;

std::vector<float> sumOf (const StereoSignal& y)
{
    std::vector<float> sum (y.left.size());
    for (size_t i = 0; i < sum.size(); ++i)
        sum[i] = y.left[i] + y.right[i];
    return sum;
}

double rms (const std::vector<float>& x, int start, int end)
{
    double sum = 0.0;
    for (int i = start; i < end; ++i)
        sum += (double) x[(size_t) i] * x[(size_t) i];
    return std::sqrt (sum / (end - start));
}

//==============================================================================
TEST (SmoothHall, DecaysToMinusSixtyDecibelsInTheReverbTime)
{
    // The line gains are set for 1.06 x the Reverb Time, which makes up for
    // what the diffusion and the damping take; the measured decay lands on the
    // Reverb Time itself.
    for (float time : { 0.5f, 2.5f, 6.0f })
    {
        ModuleRig rig ("fx.smoothhall");
        rig.set ("time", time).set ("highDamp", 20000).set ("preDelay", 0).set ("dryWet", 100);
        const auto y = impulseResponse (rig, (int) (rate * time * 1.6));
        EXPECT_NEAR (reverbTime (sumOf (y), rate), time, 0.1 * time) << time;
    }
}

TEST (SmoothHall, DryWetEndsAndAMonoInputComesOutOnTwoDifferentSides)
{
    // Dry/Wet 0 is the input to the bit, whatever the shelves and the tail
    // do; at 100 a mono input leaves as two different sides, since the two
    // outputs tap the lines differently.
    ModuleRig dry ("fx.smoothhall");
    dry.set ("dryWet", 0).set ("lowGain", 6).set ("highGain", -6);
    TestNoise noise;
    for (int i = 0; i < 20000; ++i)
    {
        const float l = 0.5f * noise.next(), r = 0.5f * noise.next();
        const auto o = dry.step (l, r);
        ASSERT_EQ (o.left, l) << i;
        ASSERT_EQ (o.right, r) << i;
    }

    ModuleRig wet ("fx.smoothhall");
    wet.set ("dryWet", 100);
    const auto y = impulseResponse (wet, 48000);
    std::vector<float> difference (y.left.size());
    for (size_t i = 0; i < difference.size(); ++i)
        difference[i] = y.left[i] - y.right[i];
    EXPECT_GT (rms (y.left, 0, 48000), 1e-4);
    EXPECT_GT (rms (difference, 0, 48000), 0.5 * rms (y.left, 0, 48000));
}

TEST (SmoothHall, HighDampShortensTheTailAndPreDelayHoldsItBack)
{
    ModuleRig bright ("fx.smoothhall"), dark ("fx.smoothhall");
    bright.set ("highDamp", 20000).set ("dryWet", 100).set ("preDelay", 0);
    dark.set ("highDamp", 1000).set ("dryWet", 100).set ("preDelay", 0);
    EXPECT_LT (reverbTime (sumOf (impulseResponse (dark, 48000 * 4)), rate),
               0.8 * reverbTime (sumOf (impulseResponse (bright, 48000 * 4)), rate));

    // The wet signal begins after the pre-delay: 0 ms is clamped to one sample
    // (the moving line lengths may shift the first audible sample by one).
    std::vector<int> onsets;
    for (float ms : { 0.0f, 100.0f })
    {
        ModuleRig rig ("fx.smoothhall");
        rig.set ("preDelay", ms).set ("dryWet", 100);
        onsets.push_back (firstAbove (impulseResponse (rig, 20000).left, 1e-7f));
    }
    EXPECT_NEAR (onsets[1] - onsets[0], 4800 - 1, 1);
}

//==============================================================================
TEST (BrimReverb, FreezeHoldsTheTankAndIgnoresNewInput)
{
    ModuleRig a ("fx.brimton"), b ("fx.brimton");
    for (auto* rig : { &a, &b })
        rig->set ("dryWet", 100);
    TestNoise noise;
    for (int s = 0; s < 24000; ++s)
    {
        const float x = 0.3f * noise.next();
        a.step (x, 0.0f);
        b.step (x, 0.0f);
    }
    a.set ("freeze", 1);
    b.set ("freeze", 1);
    std::vector<float> ya, yb, yRight;
    for (int s = 0; s < 48000 * 5; ++s)
    {
        const float x = 0.3f * noise.next();
        const auto oa = a.step (x, x); // a keeps getting input, b gets silence
        ya.push_back (oa.left);
        yRight.push_back (oa.right);
        yb.push_back (b.step (0.0f, 0.0f).left);
    }
    for (size_t i = 0; i < ya.size(); ++i)
        ASSERT_EQ (ya[i], yb[i]) << i;
    // Level after 4 s about as after 1 s: only the fractional line reads
    // soften the highest partials a little on every pass.
    const double early = rms (ya, 48000, 96000), late = rms (ya, 48000 * 4, 48000 * 5);
    EXPECT_GT (early, 0.01);
    EXPECT_NEAR (20.0 * std::log10 (late / early), 0.0, 3.0);
    // Left came in only; the right output (from the lines the left feeds) is
    // its own signal.
    EXPECT_GT (rms (yRight, 48000, 96000), 0.01);
    EXPECT_NE (yRight[50000], ya[50000]);
}

TEST (BrimReverb, MoreFeedbackRingsLonger)
{
    double previous = 0.0;
    for (float feedback : { 0.4f, 0.8f, 1.2f })
    {
        ModuleRig rig ("fx.brimton");
        rig.set ("feedback", feedback).set ("dryWet", 100).set ("damping", 0);
        const double t = reverbTime (sumOf (impulseResponse (rig, 48000 * 8)), rate);
        EXPECT_GT (t, previous * 1.5) << feedback;
        previous = t;
    }
}

//==============================================================================
// The classic reverb's core gets its room size from Decay and Room Size; it
// must sound exactly like a core set to that room size by hand.
TEST (ClassicReverb, RoomSizeFollowsDecayAndRoomKnob)
{
    struct Case
    {
        float decay, room, expectedRoomSize;
    };
    for (auto c : { Case { 2.0f, 50.0f, 0.5312f }, Case { 20.0f, 100.0f, 0.98f }, Case { 0.1f, 0.0f, 0.0f } })
    {
        ModuleRig rig ("fx.reverb");
        rig.set ("decay", c.decay).set ("roomSize", c.room).set ("preDelay", 0).set ("dryWet", 100).set ("damping", 30);
        juce::Reverb reference;
        juce::Reverb::Parameters p;
        p.roomSize = c.expectedRoomSize;
        p.damping = 0.3f;
        p.wetLevel = 1.0f;
        p.dryLevel = 0.0f;
        p.width = 1.0f;
        reference.setParameters (p);
        reference.setSampleRate (rate);
        TestNoise noise;
        double error = 0.0, level = 0.0;
        for (int s = 0; s < 20000; ++s)
        {
            float l = 0.3f * noise.next(), r = 0.3f * noise.next();
            const auto o = rig.step (l, r);
            reference.processStereo (&l, &r, 1);
            error = std::max (error, (double) std::abs (o.left - l) + std::abs (o.right - r));
            level = std::max (level, (double) std::abs (l));
        }
        EXPECT_GT (level, 0.01);
        EXPECT_LT (error, 1e-3 * level) << c.decay << " s, " << c.room << " %";
    }
}

TEST (ClassicReverb, PreDelayHoldsTheReverbBackByExactlyItsLength)
{
    std::vector<int> onsets;
    for (float ms : { 0.0f, 20.0f, 200.0f })
    {
        ModuleRig rig ("fx.reverb");
        rig.set ("preDelay", ms).set ("dryWet", 100);
        onsets.push_back (firstAbove (impulseResponse (rig, 20000).left, 1e-9f));
    }
    EXPECT_GT (onsets[0], 0);
    EXPECT_EQ (onsets[1] - onsets[0], 960);
    EXPECT_EQ (onsets[2] - onsets[0], 9600);
}

//==============================================================================
TEST (SpringReverb, TankDecaysInItsResonanceTime)
{
    // T60 = 7 x Resonance^2 + 0.4 s, the same for the highs with Damping 0.
    for (float resonance : { 0.3f, 0.7f })
    {
        ModuleRig rig ("fx.coilhall");
        rig.set ("resonance", resonance).set ("damping", 0).set ("drip", 0).set ("chaos", 0).set ("dryWet", 100);
        const double t60 = 7.0 * resonance * resonance + 0.4;
        const auto y = impulseResponse (rig, (int) (rate * t60 * 1.5));
        EXPECT_NEAR (reverbTime (sumOf (y), rate), t60, 0.15 * t60) << resonance;
    }
}

// Each pass down a spring is a chirp: the cascade of stretched allpasses
// delays the highs more than the lows, by n L (1 - F^2) / (1 + 2 F cos(w L) + F^2)
// samples at w, with stretch L = sr / (2 Chirp Tone) and F the chirp
// coefficient.
TEST (SpringReverb, TankPassesArriveAsRisingChirps)
{
    ModuleRig rig ("fx.coilhall");
    rig.set ("coils", 1).set ("drip", 0).set ("chaos", 0).set ("resonance", 0).set ("dryWet", 100);
    const auto y = impulseResponse (rig, 6000);
    const double L = rate / (2.0 * 4700.0), F = 0.45 + 0.35 * 0.5;
    auto groupDelay = [&] (double f) {
        return 140.0 * L * (1.0 - F * F) / (1.0 + 2.0 * F * std::cos (2.0 * fxPi * f / rate * L) + F * F);
    };
    const int low = arrivalOf (y.left, 500.0, rate), high = arrivalOf (y.left, 3500.0, rate);
    const double expected = groupDelay (3500.0) - groupDelay (500.0);
    EXPECT_NEAR (high - low, expected, 0.2 * expected);
    // The low end of the first pass comes after half the round trip (18 ms) and
    // the cascade's low-frequency delay.
    EXPECT_NEAR (low, 0.018 * rate + groupDelay (500.0), 60);
}

// Drip at 0 freezes the drip chains rather than running them: after the
// springs have rung out in silence, raising Drip again plays what the drip
// lines held when it went to 0. (Run on through the pause, they would have
// decayed with the drip loop's gain, far below hearing.)
TEST (SpringReverb, DripAtZeroFreezesItsChainsUntilItIsRaisedAgain)
{
    ModuleRig rig ("fx.coilhall");
    rig.set ("resonance", 0).set ("chaos", 0).set ("drip", 100).set ("dryWet", 100);
    TestNoise noise;
    for (int s = 0; s < (int) (0.5 * rate); ++s)
        rig.step (0.3f * noise.next(), 0.3f * noise.next());
    rig.set ("drip", 0);
    std::vector<float> quiet;
    for (int s = 0; s < (int) (3.0 * rate); ++s)
        quiet.push_back (rig.step (0.0f, 0.0f).left);
    // The springs (T60 0.4 s) have rung out and the frozen drip adds nothing.
    EXPECT_LT (rms (quiet, (int) quiet.size() - 2400, (int) quiet.size()), 1.0e-7);

    rig.set ("drip", 100);
    std::vector<float> resumed;
    for (int s = 0; s < 960; ++s)
        resumed.push_back (rig.step (0.0f, 0.0f).left);
    EXPECT_GT (rms (resumed, 0, 960), 1.0e-3) << "the drip lines play on from where they stopped";
}

TEST (SpringReverb, OneSpringOrCoilFeedsBothSidesAlike)
{
    for (float model : { 0.0f, 1.0f })
    {
        ModuleRig rig ("fx.coilhall");
        rig.set ("model", model).set ("coils", 1).set ("dryWet", 100);
        TestNoise noise;
        bool same = true;
        double level = 0.0;
        for (int s = 0; s < 20000; ++s)
        {
            const auto o = rig.step (0.3f * noise.next(), 0.3f * noise.next());
            same = same && o.left == o.right;
            level = std::max (level, (double) std::abs (o.left));
        }
        EXPECT_TRUE (same) << model;
        EXPECT_GT (level, 0.001) << model;

        rig.set ("coils", 3);
        float difference = 0.0f;
        for (int s = 0; s < 20000; ++s)
        {
            const auto o = rig.step (0.3f * noise.next(), 0.3f * noise.next());
            difference = std::max (difference, std::abs (o.left - o.right));
        }
        EXPECT_GT (difference, 0.001f) << model;
    }
}

TEST (SpringReverb, CoilsFirstSoundAfterTheCoilDelay)
{
    // One coil: the line is read trunc(Size x sr) samples behind its writes.
    for (auto [sizeMs, delay] : { std::pair { 36.0f, 1728 }, std::pair { 2.0f, 96 }, std::pair { 100.0f, 4800 } })
    {
        ModuleRig rig ("fx.coilhall");
        rig.set ("model", 1).set ("coils", 1).set ("sizeMs", sizeMs).set ("dryWet", 100);
        const auto y = impulseResponse (rig, delay + 200);
        EXPECT_EQ (firstAbove (y.left, 0.0f), delay) << sizeMs;
    }
}

TEST (SpringReverb, NewCardsUseTheTankAndOldPatchesTheCoils)
{
    const auto* entry = findModuleType (getModuleRegistry(), "fx.coilhall");
    ASSERT_NE (entry, nullptr);
    const auto& model = *entry->info.findParam ("model");
    EXPECT_EQ (model.defaultValue, 0.0f);
    EXPECT_TRUE (model.hasMissingValue);
    EXPECT_EQ (model.missingValue, 1.0f);
    EXPECT_FALSE (model.modulatable);
}

//==============================================================================
// With Depth 0 the n stages sit at the centre frequency f0, each turning 90
// degrees there; half the input plus half the chain cancels where the chain
// has turned an odd multiple of 180 degrees: tan(pi f / sr) =
// tan(pi f0 / sr) x tan((2k + 1) pi / 2n), and adds up where it has turned a
// whole number of turns.
TEST (Phasers, NotchesSitWhereTheStageCountPutsThem)
{
    struct Case
    {
        const char* type;
        const char* centreParam;
        const char* feedbackParam;
        int stageIndex, stages;
    };
    const std::vector<Case> cases = {
        { "fx.phaser", "centre", "feedback", 0, 2 },        { "fx.phaser", "centre", "feedback", 1, 4 },
        { "fx.phaser", "centre", "feedback", 2, 6 },        { "fx.phaser", "centre", "feedback", 3, 8 },
        { "fx.phaser", "centre", "feedback", 4, 10 },       { "fx.phaser", "centre", "feedback", 5, 12 },
        { "fx.stereophaser", "manual", "resonance", 0, 4 }, { "fx.stereophaser", "manual", "resonance", 1, 6 },
        { "fx.stereophaser", "manual", "resonance", 2, 8 }, { "fx.stereophaser", "manual", "resonance", 3, 12 },
    };
    const double f0 = 1000.0, t0 = std::tan (fxPi * f0 / rate);
    for (auto& c : cases)
    {
        ModuleRig rig (c.type);
        rig.set (c.centreParam, (float) f0).set ("depth", 0).set (c.feedbackParam, 0).set ("dryWet", 100);
        rig.set ("stages", (float) c.stageIndex);
        auto frequencyAt = [&] (double turns) {
            return rate / fxPi * std::atan (t0 * std::tan (turns * fxPi / c.stages));
        };
        for (int k = 0; k < c.stages / 2; ++k)
        {
            const double notch = frequencyAt (k + 0.5);
            EXPECT_LT (rig.measureGainDb (notch), -30.0) << c.type << " " << c.stages << " stages, notch " << notch;
            if (k > 0)
            {
                const double peak = frequencyAt (k);
                EXPECT_NEAR (rig.measureGainDb (peak), 0.0, 0.2)
                    << c.type << " " << c.stages << " stages, peak " << peak;
            }
        }
    }
}

TEST (StereoPhaser, LeftRightPhaseMovesTheRightSweepAgainstTheLeft)
{
    for (auto [degrees, alike] : { std::pair { 0.0f, true }, std::pair { 180.0f, false } })
    {
        ModuleRig rig ("fx.stereophaser");
        rig.set ("lrPhase", degrees).set ("depth", 100).set ("rate", 2).set ("dryWet", 100);
        TestNoise noise;
        float difference = 0.0f;
        for (int s = 0; s < 24000; ++s)
        {
            const float x = 0.3f * noise.next();
            const auto o = rig.step (x, x);
            difference = std::max (difference, std::abs (o.left - o.right));
        }
        if (alike)
            EXPECT_EQ (difference, 0.0f);
        else
            EXPECT_GT (difference, 0.05f);
    }
}

// The stereo phaser's corner: Manual x 2^(lfo x Depth x 3), held to
// 20 .. 0.45 x rate, with the right side's LFO L-R Phase / 360 of a cycle
// ahead; the triangle starts at -1, the sine at 0. Four stages put the
// first notch where tan(pi f / sr) = tan(pi fc / sr) x tan(pi / 8).
TEST (StereoPhaser, TheSweepAndTheRightSidesPhaseSetEachSidesNotch)
{
    struct Case
    {
        const char* what;
        float lrPhase, depth, manual;
        int shape;
        double rate, start; // LFO Freq, and seconds run before the measurement
    };
    const Case cases[] = {
        { "in phase", 0, 100, 1000, 0, 0.02, 0.0 },
        { "a quarter cycle ahead", 90, 100, 1000, 0, 0.02, 0.0 },
        { "opposite", 180, 100, 1000, 0, 0.02, 0.0 },
        { "half depth, opposite", 180, 50, 1000, 0, 0.02, 0.0 },
        { "sine, a quarter ahead", 90, 100, 1000, 1, 0.02, 0.0 },
        { "the top held at 0.45 x rate", 180, 100, 19000, 0, 0.02, 0.0 },
        { "a quarter cycle later", 90, 100, 1000, 0, 0.05, 5.0 },
    };
    const double settle = 0.05, window = 0.1, amplitude = 0.001;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto lfoAt = [&] (double p) {
            p -= std::floor (p);
            if (c.shape == 1)
                return std::sin (2.0 * fxPi * p);
            return p < 0.5 ? 4.0 * p - 1.0 : 3.0 - 4.0 * p;
        };
        const double middle = c.start + settle + 0.5 * window;
        const auto notchOf = [&] (double offset) {
            const double fc = juce::jlimit (20.0, 0.45 * rate, c.manual * std::exp2 (lfoAt (middle * c.rate + offset) * c.depth * 0.01 * 3.0));
            return rate / fxPi * std::atan (std::tan (fxPi * fc / rate) * std::tan (fxPi / 8.0));
        };
        const double notches[2] = { notchOf (0.0), notchOf (c.lrPhase / 360.0) };
        for (int side = 0; side < 2; ++side)
        {
            ModuleRig rig ("fx.stereophaser");
            rig.set ("rate", (float) c.rate).set ("lrPhase", c.lrPhase).set ("manual", c.manual).set ("depth", c.depth)
                .set ("resonance", 0).set ("dryWet", 100).set ("stages", 0).set ("shape", (float) c.shape);
            const double w = 2.0 * fxPi * notches[side] / rate;
            const int begin = (int) ((c.start + settle) * rate), end = begin + (int) (window * rate);
            std::complex<double> onSide, through;
            for (int i = 0; i < end; ++i)
            {
                const float x = (float) (amplitude * std::sin (w * i));
                const auto o = rig.step (x, x);
                if (i >= begin)
                    onSide += (double) (side == 0 ? o.left : o.right) * std::polar (1.0, -w * i);
            }
            const double gainDb = 20.0 * std::log10 (2.0 * std::abs (onSide) / (end - begin) / amplitude + 1e-12);
            EXPECT_LT (gainDb, -20.0) << (side == 0 ? "left" : "right") << " notch at " << notches[side] << " Hz";
        }
    }
}

// Resonance feeds the chain's output back, saturated and damped, with gain
// Resonance x 0.95: positive adds it to the input, negative subtracts it. At
// DC every all-pass passes its input whole, so a small steady input x leaves
// the chain at x / (1 - g) and the fully wet output at (x + x / (1 - g)) / 2.
TEST (StereoPhaser, ResonanceFeedsBackWithItsSign)
{
    for (float resonance : { -100.0f, -50.0f, 0.0f, 50.0f, 100.0f })
    {
        ModuleRig rig ("fx.stereophaser");
        rig.set ("resonance", resonance).set ("depth", 0).set ("dryWet", 100).set ("highDamp", 20000);
        const float x = 1.0e-4f;
        StereoFrame o {};
        for (int i = 0; i < 48000; ++i) // the loop settles over a few thousand samples at 95 %
            o = rig.step (x, x);
        const double g = resonance * 0.01 * 0.95;
        const double expected = 0.5 * (x + x / (1.0 - g));
        EXPECT_NEAR (o.left, expected, 2.0e-3 * expected) << resonance;
        EXPECT_NEAR (o.right, expected, 2.0e-3 * expected) << resonance;
    }
}

// High Damp low-passes what Resonance feeds back: with the sweep held at
// Manual (Depth 0) the chain is four all-passes A at 1000 Hz, the loop takes
// the last sample's output through the one-pole low-pass L at High Damp, and
// a small tone leaves fully wet at (1 + A / (1 - 0.95 z^-1 L A)) / 2.
TEST (StereoPhaser, HighDampDarkensOnlyWhatIsFedBack)
{
    using C = std::complex<double>;
    const double t = std::tan (fxPi * 1000.0 / rate), c = (t - 1.0) / (t + 1.0);
    for (const float damp : { 1000.0f, 4000.0f, 20000.0f })
    {
        SCOPED_TRACE (damp);
        const double g = std::tan (fxPi * damp / rate);
        for (const double f : { 300.0, 1500.0, 6000.0 })
        {
            ModuleRig rig ("fx.stereophaser");
            rig.set ("depth", 0).set ("manual", 1000).set ("stages", 0).set ("resonance", 100).set ("dryWet", 100);
            rig.set ("highDamp", damp);
            const C zInv = std::polar (1.0, -2.0 * fxPi * f / rate);
            const C stage = (c + zInv) / (1.0 + c * zInv);
            const C chain = stage * stage * stage * stage;
            const C lowPass = g * (1.0 + zInv) / ((1.0 + g) - (1.0 - g) * zInv);
            const C wet = chain / (1.0 - 0.95 * zInv * lowPass * chain);
            const double expected = 20.0 * std::log10 (std::abs ((1.0 + wet) / 2.0));
            EXPECT_NEAR (rig.measureGainDb (f, 0.001), expected, 0.1) << f;
        }
    }
}

TEST (Phaser, FullDepthSweepsTwoOctavesEitherSideOfTheCentre)
{
    // At the top of the sweep (a quarter cycle in) the two-stage notch sits at
    // 4 x the centre; at the bottom at a quarter of it.
    for (auto [phase, scale] : { std::pair { 0.25, 4.0 }, std::pair { 0.75, 0.25 } })
    {
        ModuleRig rig ("fx.phaser");
        rig.set ("rate", 0.05f)
            .set ("depth", 100)
            .set ("centre", 800)
            .set ("feedback", 0)
            .set ("dryWet", 100)
            .set ("stages", 0);
        runSilence (rig, (int) (phase * 20.0 * rate) - 2400);
        const double notch = rate / fxPi * std::atan (std::tan (fxPi * 800.0 * scale / rate) * std::tan (fxPi / 4.0));
        EXPECT_LT (rig.measureGainDb (notch, 0.01, 0.0), -20.0) << phase;
    }
}
} // namespace
