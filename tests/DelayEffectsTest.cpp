// The delays and echoes: where their repeats land, how their loops stay
// bounded, and the facts shared with the reverbs and phasers (exact dry path,
// reported latency, finite output at the most extreme settings).

#include "EffectTestRig.h"

using namespace brimvale;
using namespace brimvale::effecttest;
using brimvale::filtertest::TestNoise;

double toDb (double gain) { return 20.0 * std::log10 (std::max (gain, 1e-12)); }

namespace
{
using Settings = std::vector<std::pair<const char*, float>>;

void apply (ModuleRig& rig, const Settings& settings)
{
    for (auto& [id, value] : settings)
        rig.set (id, value);
}

//==============================================================================
struct RepeatCase
{
    const char* type;
    double tempo;
    Settings settings;
    int left, right; // sample of the first repeat on each side (-1: none checked)
    int settle;      // silent samples first, for types whose times glide in
};

TEST (DelayEffects, FirstRepeatsLandWhereTheTimesSay)
{
    const std::vector<RepeatCase> cases = {
        // Tempo-locked delay: at 120 BPM a beat is 24000 samples.
        { "fx.delay",
          120.0,
          { { "timeL", 2 }, { "timeR", 0 }, { "feedback", 0 }, { "dryWet", 100 } },
          24000,
          6000,
          90000 },
        { "fx.delay",
          60.0,
          { { "timeL", 4 }, { "timeR", 1 }, { "feedback", 0 }, { "dryWet", 100 } },
          192000,
          24000,
          120000 },
        { "fx.delay",
          0.0,
          { { "timeL", 2 }, { "timeR", 3 }, { "feedback", 0 }, { "dryWet", 100 } },
          24000,
          48000,
          90000 },
        { "fx.delay",
          1.0,
          { { "timeL", 2 }, { "timeR", 2 }, { "feedback", 0 }, { "dryWet", 100 } },
          24000,
          24000,
          90000 },
        // The echo: 1/8. at 120 BPM is 0.375 s; 1/1 at 60 BPM is held at 3.95 s;
        // a tempo below 20 counts as 20; Offset spreads the times in Stereo, the
        // right one past the 4-second mark.
        { "fx.echo", 120.0, { { "feedback", 0 }, { "mix", 100 }, { "style", 0 } }, 18000, 18000, 0 },
        { "fx.echo",
          60.0,
          { { "division", 13 }, { "feedback", 0 }, { "mix", 100 }, { "style", 0 } },
          189600,
          189600,
          0 },
        { "fx.echo", 10.0, { { "division", 0 }, { "feedback", 0 }, { "mix", 100 }, { "style", 0 } }, 18000, 18000, 0 },
        { "fx.echo",
          120.0,
          { { "sync", 0 }, { "time", 1000 }, { "offset", 100 }, { "feedback", 0 }, { "mix", 100 }, { "style", 0 } },
          24000,
          72000,
          0 },
        { "fx.echo",
          120.0,
          { { "sync", 0 }, { "time", 3000 }, { "offset", 100 }, { "feedback", 0 }, { "mix", 100 }, { "style", 0 } },
          72000,
          216000,
          0 },
        // Free and cross delays.
        { "fx.freedelay", 120.0, { { "time", 250 }, { "mix", 100 }, { "glide", 0 } }, 12000, 12000, 0 },
        { "fx.freedelay",
          120.0,
          { { "time", 250 }, { "spread", 50 }, { "mix", 100 }, { "glide", 0 } },
          12000,
          18000,
          0 },
        { "fx.freedelay",
          120.0,
          { { "time", 250 }, { "spread", -50 }, { "mix", 100 }, { "glide", 0 } },
          12000,
          6000,
          0 },
        { "fx.freedelay", 120.0, { { "time", 10000 }, { "mix", 100 }, { "glide", 0 } }, 480000, 480000, 0 },
        { "fx.crossdelay", 120.0, { { "feedbackL", 0 }, { "feedbackR", 0 }, { "dryWet", 100 } }, 18000, 24000, 0 },
        // ADSR delay: the first cycle after a reset jumps from 100 samples to a
        // time more than ten times longer.
        { "fx.adelaysr", 120.0, { { "tapVolume", 0 }, { "dryWet", 100 } }, 24000, 24000, 0 },
    };

    for (auto& c : cases)
    {
        ModuleRig rig (c.type);
        rig->setTempo (c.tempo);
        apply (rig, c.settings);
        runSilence (rig, c.settle);
        const int n = std::max (c.left, c.right) + 100;
        const auto y = impulseResponse (rig, n);
        const auto message = ::testing::Message()
                             << c.type << " at " << c.tempo << " BPM, " << c.left << "/" << c.right;
        EXPECT_EQ (peakIndex (y.left), c.left) << message;
        EXPECT_EQ (peakIndex (y.right), c.right) << message;
        EXPECT_GT (std::abs (y.left[(size_t) c.left]), 0.9f) << message;
        // Nothing before the repeat.
        EXPECT_LT (peakBetween (y.left, 1, c.left - 2), 1e-6f) << message;
    }
}

// Feedback past unity (Delay at 1.2, ADSR Delay at 120 %) makes the loop grow
// until the clamp of what is written back (+-4) holds it.
TEST (DelayEffects, LoopsSetPastUnityGrowUntilTheWriteClampHoldsThem)
{
    const std::vector<std::pair<const char*, Settings>> cases = {
        { "fx.delay", { { "feedback", 1.2f }, { "highPass", 20 }, { "timeL", 0 }, { "timeR", 1 }, { "dryWet", 100 } } },
        { "fx.adelaysr", { { "tapVolume", 120 }, { "time", 30 }, { "mode", 1 }, { "dryWet", 100 } } },
        { "fx.adelaysr", { { "tapVolume", 120 }, { "time", 30 }, { "mode", 0 }, { "dryWet", 100 } } },
    };
    for (auto& [type, settings] : cases)
    {
        ModuleRig rig (type);
        apply (rig, settings);
        TestNoise noise;
        for (int s = 0; s < 48000 * 3; ++s)
            rig.step (0.5f * noise.next(), 0.5f * noise.next());
        runSilence (rig, 48000); // the repeats of the noise itself pass
        float peak = 0.0f;
        for (int s = 0; s < 48000 * 2; ++s)
        {
            const auto o = rig.step (0.0f, 0.0f);
            peak = std::max ({ peak, std::abs (o.left), std::abs (o.right) });
        }
        EXPECT_LE (peak, 4.0f) << type;
        EXPECT_GT (peak, 3.5f) << type << ": the loop grows up to the clamp";
    }
}

// Feedback 100 % with High-Pass at its floor: each repeat of a loud click comes
// back at nearly the click's own level (only the 20 Hz high-pass takes a little).
TEST (DelayEffects, FullFeedbackRepeatsALoudClickAtItsOwnLevel)
{
    ModuleRig rig ("fx.delay");
    apply (rig, { { "feedback", 1.0f }, { "highPass", 20 }, { "timeL", 0 }, { "timeR", 0 }, { "dryWet", 100 } });
    runSilence (rig, 48000 * 2); // the glide from half a second settles on 1/16 at 120 BPM
    rig.step (0.95f, 0.95f);
    float peak = 0.0f;
    for (int s = 1; s < 6000 * 3 + 10; ++s)
    {
        const auto o = rig.step (0.0f, 0.0f);
        if (s > 6000 * 2 + 5)
            peak = std::max (peak, std::abs (o.left));
    }
    EXPECT_GT (peak, 0.93f) << "the third repeat of a 0.95 click";
}

TEST (ADSRDelay, EnvelopeShapesEveryCycle)
{
    // With no feedback and a steady input the tap carries the input, so the
    // output is the envelope at each point of the cycle.
    struct Case
    {
        float attack, release;
        std::vector<std::pair<double, float>> points; // cycle position, level
    };
    const std::vector<Case> cases = {
        { 0, 0, { { 0.1, 1.0f }, { 0.5, 1.0f }, { 0.9, 1.0f } } },
        { 50, 50, { { 0.25, 0.5f }, { 0.5, 1.0f }, { 0.75, 0.5f }, { 0.95, 0.1f } } },
        { 20, 0, { { 0.1, 0.5f }, { 0.3, 1.0f }, { 0.9, 1.0f } } },
    };
    for (auto& c : cases)
    {
        ModuleRig rig ("fx.adelaysr");
        rig.set ("time", 100)
            .set ("tapVolume", 0)
            .set ("attack", c.attack)
            .set ("release", c.release)
            .set ("dryWet", 100);
        std::vector<float> y;
        for (int s = 0; s < 4800 * 3; ++s)
            y.push_back (rig.step (0.5f, 0.5f).left);
        for (auto [position, level] : c.points)
            EXPECT_NEAR (y[(size_t) (4800 * 2 + position * 4800)] / 0.5f, level, 0.002)
                << c.attack << "/" << c.release << " at " << position;
    }
}

TEST (ADSRDelay, HardPingPongAlternatesTheSidesEveryCycle)
{
    ModuleRig rig ("fx.adelaysr");
    rig.set ("time", 100).set ("tapVolume", 100).set ("mode", 3).set ("dryWet", 100);
    runSilence (rig, 2400); // the burst goes in mid-cycle, away from the cycle boundaries
    const auto y = impulseResponse (rig, 4800 * 5, 0.5f);
    for (int k = 1; k <= 4; ++k)
    {
        const float left = peakBetween (y.left, 4800 * k - 50, 4800 * k + 50);
        const float right = peakBetween (y.right, 4800 * k - 50, 4800 * k + 50);
        const bool onLeft = k % 2 == 0;
        EXPECT_NEAR (onLeft ? left : right, 0.5f, 0.005f) << "repeat " << k;
        EXPECT_EQ (onLeft ? right : left, 0.0f) << "repeat " << k;
    }
}

TEST (DubEcho, RepeatsLandAtBothHeadsAndStayOnTheTape)
{
    struct Case
    {
        Settings settings;
        std::vector<int> left, right; // expected repeat positions (the tone filters add a few samples)
    };
    const Settings clean = { { "wow", 0 },    { "flutter", 0 },  { "noise", 0 }, { "echoNoise", 0 },   { "tone", 100 },
                             { "drive", 10 }, { "feedback", 0 }, { "mix", 100 }, { "head2Level", 100 } };
    const std::vector<Case> cases = {
        { { { "time", 352 }, { "width", 0 } }, { 16896 }, { 16896 } },
        // Head 2 at x2 with Time 2000 ms: the time is held at 1.56 s so that
        // the second head (3.12 s) stays on the tape; Width 100 % stretches the
        // right side by 3.1 %, its second head past 3.2 s.
        { { { "time", 2000 }, { "head2", 9 }, { "width", 0 } }, { 74880, 149760 }, { 74880, 149760 } },
        { { { "time", 2000 }, { "head2", 9 }, { "width", 100 } }, { 74880, 149760 }, { 77201, 154403 } },
        // Tempo: 1/2 at 20 BPM asks for 6 s and gets 3.12 s.
        { { { "sync", 1 }, { "division", 9 }, { "width", 0 } }, { 149760 }, { 149760 } },
    };
    for (auto& c : cases)
    {
        ModuleRig rig ("fx.dubecho");
        rig->setTempo (20.0);
        apply (rig, clean);
        apply (rig, c.settings);
        const auto y = impulseResponse (rig, 160000, 0.05f);
        for (auto [expected, signal] : { std::pair { &c.left, &y.left }, std::pair { &c.right, &y.right } })
        {
            int previous = 0;
            for (int at : *expected)
            {
                const int found = peakIndex (*signal, previous + 100, at + 200);
                EXPECT_GE (found, at) << c.settings.front().first;
                EXPECT_LE (found, at + 8) << c.settings.front().first;
                EXPECT_LT (peakBetween (*signal, previous + 100, at - 50), 0.02f * std::abs ((*signal)[(size_t) found]))
                    << "nothing between the heads, before " << at;
                previous = at;
            }
        }
    }
}

// Feedback above 100 % with nothing coming in: the tape only ever holds the
// saturated record signal minus its DC, so noise recorded onto it builds up
// and stays bounded (playback within 2 / 1.15, output half of it); without a
// noise source the tape stays empty.
TEST (DubEcho, FeedbackAboveUnityBuildsUpNoiseAndStaysBounded)
{
    for (const float echoNoise : { 100.0f, 0.0f })
    {
        SCOPED_TRACE (echoNoise);
        ModuleRig rig ("fx.dubecho");
        apply (rig, { { "feedback", 120 }, { "drive", 0 }, { "noise", 0 }, { "echoNoise", echoNoise }, { "mix", 100 },
                      { "time", 100 }, { "tone", 100 } });
        rig->reset();
        std::vector<float> y;
        for (int s = 0; s < 48000 * 6; ++s)
        {
            const auto o = rig.step (0.0f, 0.0f);
            ASSERT_TRUE (std::isfinite (o.left) && std::isfinite (o.right)) << s;
            y.push_back (o.left);
        }
        EXPECT_LT (peakBetween (y, 0, (int) y.size()), 0.5f * 2.0f / 1.15f);
        const auto rms = [&y] (int from, int to) {
            double sum = 0.0;
            for (int i = from; i < to; ++i)
                sum += (double) y[(size_t) i] * y[(size_t) i];
            return std::sqrt (sum / (to - from));
        };
        const double early = rms (4800, 9600), late = rms (48000 * 5, 48000 * 6); // first repeat, last second
        if (echoNoise > 0.0f)
            EXPECT_GT (late, 5.0 * early) << "the loop gain above 1 builds the recorded noise up";
        else
            EXPECT_EQ (late, 0.0);
    }
}

// Turning Time moves the delay as a tape does: d += (target - d) x (1 - e^(-1 / (0.22 s x rate)))
// every sample, so a click recorded during the glide comes back where the
// read head, travelling at its changing speed, reaches it; after a reset the
// delay is the set time from the first sample.
TEST (DubEcho, TimeGlidesWithItsTimeConstantAndJumpsAfterAReset)
{
    constexpr double sr = 48000.0;
    const Settings clean = { { "wow", 0 },    { "flutter", 0 },  { "noise", 0 }, { "echoNoise", 0 }, { "tone", 100 },
                             { "drive", 10 }, { "feedback", 0 }, { "mix", 100 }, { "width", 0 },     { "time", 100 } };
    ModuleRig rig ("fx.dubecho");
    apply (rig, clean);
    for (int s = 0; s < 24000; ++s)
        rig.step (0.0f, 0.0f);

    // Where a click recorded k samples after the turn from 100 to 1000 ms is read.
    const double g = 1.0 - std::exp (-1.0 / (0.22 * sr));
    const auto readAt = [g] (int k) {
        double d = 0.1 * sr;
        for (int n = 0;; ++n)
        {
            d += (sr - d) * g;
            if (n - d >= k)
                return n;
        }
    };
    const int clicks[] = { 2400, 12000 };
    rig.set ("time", 1000);
    std::vector<float> y;
    for (int n = 0; n < 64000; ++n)
    {
        const float x = n == clicks[0] || n == clicks[1] ? 0.05f : 0.0f;
        y.push_back (rig.step (x, x).left);
    }
    for (const int k : clicks)
    {
        const int expected = readAt (k);
        SCOPED_TRACE (k);
        EXPECT_GT (std::abs (k + 48000 - expected), 60) << "the glide is still under way";
        const int found = peakIndex (y, expected - 200, expected + 200);
        EXPECT_GE (found, expected);
        EXPECT_LE (found, expected + 12);
    }

    rig->reset();
    const auto jumped = impulseResponse (rig, 50000, 0.05f);
    const int found = peakIndex (jumped.left, 100);
    EXPECT_GE (found, 48000);
    EXPECT_LE (found, 48000 + 8);
}

// The first repeat is the full-range tap; the second has passed the feedback
// band-pass once: Tone 1800 Hz and Width 4 octaves put its Butterworth
// corners at 450 Hz and 7200 Hz.
TEST (Echo, EveryFurtherRepeatPassesTheBandPassOnceMore)
{
    ModuleRig rig ("fx.echo");
    rig.set ("feedback", 50).set ("mix", 100).set ("style", 0);
    const auto y = impulseResponse (rig, 18000 * 3, 0.5f);
    const int length = 8192;
    auto gainAt = [&] (double f) { return componentAt (y.left, f, 48000.0, 36000, length) / (0.5 * 0.5); };
    EXPECT_NEAR (componentAt (y.left, 3000.0, 48000.0, 18000, length) / 0.5, 1.0, 1e-4);
    EXPECT_NEAR (toDb (gainAt (1800.0)), 0.0, 0.3);
    EXPECT_NEAR (toDb (gainAt (450.0)), -3.0, 0.4);
    EXPECT_NEAR (toDb (gainAt (7200.0)), -3.0, 0.4);
    EXPECT_LT (toDb (gainAt (60.0)), -30.0);
    EXPECT_LT (toDb (gainAt (20000.0)), -15.0);
}

// A new sample rate gives the loop's band-pass of that rate: an echo that
// ran at 44.1 kHz first answers as one made at 96 kHz does, sample for sample.
TEST (Echo, ANewRateGivesTheBandPassOfThatRate)
{
    ModuleRig moved ("fx.echo", 44100.0), fresh ("fx.echo", 96000.0);
    for (auto* rig : { &moved, &fresh })
        rig->set ("feedback", 50).set ("mix", 100).set ("style", 0).set ("sync", 0).set ("time", 100);
    impulseResponse (moved, 64 * 100, 0.5f);
    moved->prepare (96000.0);
    const auto a = impulseResponse (moved, 96000, 0.5f), b = impulseResponse (fresh, 96000, 0.5f);
    EXPECT_EQ (a.left, b.left);
    EXPECT_EQ (a.right, b.right);
}

// Read through a slow ramp (no feedback, Mix 100 %: the output is the input
// of d samples ago, so d = n - out / slope), the Echo's delay jumps to the
// set time at the start and glides to a new one with a 120 ms time constant;
// Wobble moves the left delay up and the right one down by
// (wobble / 100) × 0.0025 × rate × (0.5 sin 3.7θ + sin θ), θ turning at 0.31 Hz.
TEST (Echo, TimeChangesGlideLikeTapeAndWobbleBendsBothSides)
{
    constexpr double slope = 4.0e-6, sr = 48000.0;
    ModuleRig rig ("fx.echo");
    rig.set ("sync", 0).set ("time", 100).set ("feedback", 0).set ("mix", 100).set ("style", 0).set ("wobble", 0);
    int n = 0;
    const auto stepDelays = [&] {
        const float x = (float) (n * slope);
        const auto o = rig.step (x, x);
        const auto delay = [&] (float out) { return (double) n - out / slope; };
        const std::pair<double, double> delays { delay (o.left), delay (o.right) };
        ++n;
        return delays;
    };
    for (int i = 0; i < 9600; ++i)
        stepDelays();
    EXPECT_NEAR (stepDelays().first, 4800.0, 0.05) << "the first sample took the set time";

    rig.set ("time", 200);
    for (const int ms : { 0, 60, 120, 240, 480 })
    {
        while (n < 9601 + ms * 48)
            stepDelays();
        const auto [left, right] = stepDelays();
        const double expected = 9600.0 - 4800.0 * std::exp (-(ms * 48 + 1) / (0.12 * sr));
        EXPECT_NEAR (left, expected, 2.0) << ms << " ms after the change";
        EXPECT_NEAR (right, left, 0.05);
    }

    // Wobble at 100 %, with the time long settled.
    while (n < 9600 + 96000)
        stepDelays();
    rig.set ("wobble", 100);
    double widest = 0.0;
    for (int i = 0; i < 48000; ++i)
    {
        const int at = n;
        const auto [left, right] = stepDelays();
        const double theta = juce::MathConstants<double>::twoPi * std::fmod ((at + 1) * 0.31 / sr, 1.0);
        const double mod = 0.0025 * sr * (0.5 * std::sin (3.7 * theta) + std::sin (theta));
        ASSERT_NEAR (left - right, 2.0 * mod, 0.5) << at;
        ASSERT_NEAR (left + right, 2.0 * 9600.0, 0.5) << at;
        widest = std::max (widest, std::abs (left - right));
    }
    EXPECT_GT (widest, 100.0);
}

TEST (Echo, PingPongStartsOnTheLeftAndThenAlternates)
{
    ModuleRig rig ("fx.echo");
    rig.set ("style", 1).set ("feedback", 100).set ("width", 10).set ("mix", 100);
    const int T = 18000;
    const auto y = impulseResponse (rig, T * 4 + 500, 0.5f);
    auto near = [&] (const std::vector<float>& x, int at) { return peakBetween (x, at - 100, at + 400); };
    EXPECT_NEAR (near (y.left, T), 0.5f, 1e-6f);
    EXPECT_LT (near (y.right, T), 1e-6f);
    EXPECT_GT (near (y.right, 2 * T), 0.2f);
    EXPECT_LT (near (y.left, 2 * T), 1e-6f);
    EXPECT_GT (near (y.left, 3 * T), 0.1f);
    EXPECT_LT (near (y.right, 3 * T), 1e-6f);
}

TEST (CrossDelay, CrossModeSendsEachRepeatToTheOtherSide)
{
    ModuleRig rig ("fx.crossdelay");
    rig.set ("timeL", 100).set ("timeR", 100).set ("feedbackL", 100).set ("feedbackR", 0).set ("mode", 1);
    rig.set ("highDamp", 20000).set ("dryWet", 100);
    std::vector<float> left, right;
    for (int s = 0; s < 4800 * 3 + 100; ++s)
    {
        const auto o = rig.step (s == 0 ? 0.5f : 0.0f, 0.0f);
        left.push_back (o.left);
        right.push_back (o.right);
    }
    EXPECT_NEAR (left[4800], 0.5f, 1e-6f);
    EXPECT_GT (peakBetween (right, 9500, 9700), 0.3f);           // the left repeat, fed back into the right line
    EXPECT_LT (peakBetween (left, 4900, 4800 * 3 + 100), 1e-3f); // and nothing returns to the left
}

TEST (FreeDelay, TimeAndDampTextBothWays)
{
    const auto* entry = findModuleType (getModuleRegistry(), "fx.freedelay");
    ASSERT_NE (entry, nullptr);
    const auto* info = &entry->info;
    const auto& time = *info->findParam ("time");
    for (auto [value, text] : std::vector<std::pair<double, const char*>> {
             { 1500.0, "1.500 s" }, { 250.0, "250 ms" }, { 3.16, "3.16 ms" }, { 0.5, "500 us" }, { 0.05, "50.0 us" } })
        EXPECT_EQ (time.valueToText (value), juce::String (text));
    for (auto [text, value] : std::vector<std::pair<const char*, double>> { { "0.5 s", 500.0 },
                                                                            { "250us", 0.25 },
                                                                            { "3", 3.0 },
                                                                            { "12 ms", 12.0 },
                                                                            { "2S", 2000.0 },
                                                                            { "7 US", 0.007 } })
        EXPECT_NEAR (time.textToValue (text), value, 1e-9) << text;
    const auto& damp = *info->findParam ("damp");
    EXPECT_EQ (damp.valueToText (8000.0), "8.0k");
    EXPECT_EQ (damp.valueToText (500.0), "500 Hz");
}

TEST (FreeDelay, TimesBelowOneSampleBlendWithThePreviousSample)
{
    ModuleRig rig ("fx.freedelay");
    rig.set ("time", 0.001f).set ("glide", 0).set ("mix", 100).set ("feedback", 0);
    rig->reset();
    const float t = 0.001f * 0.001f * 48000.0f;
    TestNoise noise;
    float previous = 0.0f;
    for (int s = 0; s < 500; ++s)
    {
        const float x = noise.next();
        const float y = rig.step (x, x).left;
        EXPECT_NEAR (y, x + (previous - x) * t, 1e-6f);
        previous = x;
    }
}

// An impulse through the free delay at 10 ms: Spread sets the right side's
// time apart, the feedback goes through the rational tanh with its sign, and
// Damp darkens only what is fed back, never the first repeat.
TEST (FreeDelay, RepeatsFollowSpreadFeedbackAndDamp)
{
    const auto tanhR = [] (double x) {
        const double x2 = x * x;
        return x * (x2 * x2 * x2 + 378 * x2 * x2 + 17325 * x2 + 135135) / (28 * x2 * x2 * x2 + 3150 * x2 * x2 + 62370 * x2 + 135135);
    };
    struct Case
    {
        float feedback, spread, damp;
        int rightAt;          // first repeat on the right
        double secondRepeat;  // left, at 960 samples
    };
    const Case cases[] = {
        { -50, 0, 20000, 480, tanhR (-0.25) },
        { 50, 50, 20000, 720, tanhR (0.25) },
        { 99, -50, 20000, 240, tanhR (0.495) },
        { 50, 0, 200, 480, 0.0 }, // damped: checked below as well under 0.05
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.feedback) + " % feedback, spread " + juce::String (c.spread) + ", damp "
                      + juce::String (c.damp));
        ModuleRig rig ("fx.freedelay");
        rig.set ("time", 10).set ("glide", 0).set ("mix", 100).set ("feedback", c.feedback).set ("spread", c.spread);
        rig.set ("damp", c.damp);
        rig->reset();
        std::vector<float> left, right;
        for (int s = 0; s < 1500; ++s)
        {
            const auto o = rig.step (s == 0 ? 0.5f : 0.0f, s == 0 ? 0.5f : 0.0f);
            left.push_back (o.left);
            right.push_back (o.right);
        }
        EXPECT_NEAR (left[480], 0.5f, 1e-6f);
        EXPECT_LT (peakBetween (left, 0, 479), 1e-6f);
        EXPECT_NEAR (right[(size_t) c.rightAt], 0.5f, 1e-6f);
        EXPECT_LT (peakBetween (right, 0, c.rightAt - 1), 1e-6f);
        if (c.damp < 19990)
            EXPECT_LT (peakBetween (left, 900, 1100), 0.05f); // one pole at 200 Hz spreads the repeat out
        else
            EXPECT_NEAR (left[960], c.secondRepeat, 1e-5);
    }
}

//==============================================================================
// Every type here: with the mix at dry the output is the input, delayed by
// exactly the latency the type reports.
TEST (EffectTypes, DryPathIsTheInputDelayedByTheReportedLatency)
{
    struct Case
    {
        const char* type;
        const char* mixParam;
        double sampleRate;
        int latency;
    };
    const std::vector<Case> cases = {
        { "fx.delay", "dryWet", 48000, 0 },
        { "fx.adelaysr", "dryWet", 48000, 0 },
        { "fx.crossdelay", "dryWet", 48000, 0 },
        { "fx.freedelay", "mix", 48000, 0 },
        { "fx.echo", "mix", 48000, 0 },
        { "fx.dubecho", "mix", 48000, 0 },
        { "fx.brimton", "dryWet", 48000, 0 },
        { "fx.coilhall", "dryWet", 48000, 0 },
        { "fx.reverb", "dryWet", 48000, 0 },
        { "fx.smoothhall", "dryWet", 48000, 0 },
        { "fx.phaser", "dryWet", 48000, 0 },
        { "fx.stereophaser", "dryWet", 48000, 0 },
        { "fx.tapewobble", "dryWet", 48000, 0 },
        { "fx.tapewobble", "dryWet", 44100, 0 },
    };
    for (auto& c : cases)
    {
        ModuleRig rig (c.type, c.sampleRate);
        rig.set (c.mixParam, 0);
        EXPECT_EQ (rig->getLatencySamples(), c.latency) << c.type;
        runSilence (rig, 4800); // lets the classic reverb's gain ramps land
        TestNoise noise;
        std::vector<StereoFrame> input;
        for (int s = 0; s < 3000; ++s)
        {
            input.push_back ({ noise.next(), noise.next() });
            const auto o = rig.step (input.back().left, input.back().right);
            const auto expected = s >= c.latency ? input[(size_t) (s - c.latency)] : StereoFrame {};
            ASSERT_EQ (o.left, expected.left) << c.type << " sample " << s;
            ASSERT_EQ (o.right, expected.right) << c.type << " sample " << s;
        }
    }
}

TEST (TapeWobble, WithEveryWearAtZeroItIsTheInputDelayedThroughTheTapeLowPass)
{
    ModuleRig rig ("fx.tapewobble");
    for (auto* id : { "wow", "flutter", "drive", "dropouts", "hiss" })
        rig.set (id, 0);
    // The tape is 4 + 960 samples long at 48 kHz; the signal runs half of it behind.
    const auto y = impulseResponse (rig, 2000);
    EXPECT_EQ (firstAbove (y.left, 1e-9f), 482);
    EXPECT_EQ (peakIndex (y.left), 482);
    const double c = std::exp (-2.0 * 3.141592653589793 * 18000.0 / 48000.0);
    EXPECT_NEAR (y.left[482], 1.0 - c, 1e-5);
    EXPECT_NEAR (y.left[483], (1.0 - c) * c, 1e-5);
}

TEST (TapeWobble, FullDriveKeepsAFullScaleInputAtAboutSevenTenths)
{
    ModuleRig rig ("fx.tapewobble");
    for (auto* id : { "wow", "flutter", "dropouts", "hiss" })
        rig.set (id, 0);
    rig.set ("drive", 100);
    float y = 0.0f;
    for (int s = 0; s < 2000; ++s)
        y = rig.step (1.0f, 1.0f).left;
    EXPECT_NEAR (y, 0.7f * std::tanh (7.0f) / std::tanh (4.9f), 1e-4f);
}

// Wow and Flutter move the tape's delay around half its length: a sine that
// starts at phase 0 (0.5 Hz at 0.7 for wow, 7 Hz at 0.6 for flutter) plus a
// random walk (0.3 and 0.4 of the shape), scaled by 0.004·sr at full Wow
// and by a further 0.12 for Flutter. The delay is read off a ramp, which
// the tape passes on shifted by its delay (less the low-pass lag c/(1 − c)).
TEST (TapeWobble, WowAndFlutterSwingTheDelayBySineAndWalk)
{
    struct Case
    {
        const char* param;
        double scale, sine, hz, walk;
    };
    constexpr double sr = 48000.0, slope = 2.0e-5;
    constexpr int n = 4 + 960, period = 24000, seconds = 60;
    const double c = std::exp (-2.0 * 3.141592653589793 * 18000.0 / sr), lag = c / (1.0 - c);
    for (const auto& k : { Case { "wow", 0.004 * sr, 0.7, 0.5, 0.3 }, Case { "flutter", 0.004 * sr * 0.12, 0.6, 7.0, 0.4 } })
    {
        SCOPED_TRACE (k.param);
        ModuleRig rig ("fx.tapewobble", sr);
        for (auto* id : { "wow", "flutter", "drive", "dropouts", "hiss" })
            rig.set (id, 0);
        rig.set (k.param, 100);
        double largest = 0.0, projection = 0.0;
        int counted = 0, outside = 0;
        for (int s = 0; s < seconds * (int) sr; ++s)
        {
            const float x = (float) ((s % period) * slope);
            const double y = rig.step (x, x).left;
            if (s % period < n + 10 || s < 2 * period)
                continue; // the ramp's wrap is still on the tape
            const double delay = (s % period) - y / slope - lag;
            const double sine = std::sin (2.0 * 3.141592653589793 * k.hz * (s + 1) / sr);
            const double shape = (delay - n / 2.0) / k.scale;
            const double rest = shape - k.sine * sine;
            if (std::abs (rest) > k.walk + 0.01 && outside++ == 0)
                ADD_FAILURE() << "sample " << s << ": " << rest << " beside the sine, more than the walk can give";
            largest = std::max (largest, std::abs (rest));
            projection += rest * sine;
            ++counted;
        }
        EXPECT_EQ (outside, 0);
        EXPECT_GT (largest, 0.3 * k.walk) << "no random walk";
        if (k.hz > 1.0) // the walk lies well below 7 Hz; at 0.5 Hz it need not
            EXPECT_NEAR (2.0 * projection / counted, 0.0, 0.03);
    }
}

// Dropouts at 100 %: one every 0.28 to 1.12 s (0.7 s on average), each a dip
// of 0.35 to 0.85 that fades over 80 ms, with the treble falling towards
// 1.8 kHz at its start. A constant on the left shows the dip alone; a 12 kHz
// tone on the right shows the dulling.
TEST (TapeWobble, DropoutsDipTheLevelAndTheTrebleAndFadeOver80Ms)
{
    constexpr double sr = 48000.0;
    ModuleRig rig ("fx.tapewobble", sr);
    for (auto* id : { "wow", "flutter", "drive", "hiss" })
        rig.set (id, 0);
    rig.set ("dropouts", 100);
    std::vector<float> dip, treble;
    for (int s = 0; s < 90 * (int) sr; ++s)
    {
        const auto o = rig.step (0.5f, 0.5f * (float) std::sin (3.141592653589793 * 0.5 * s + 0.785));
        dip.push_back (o.left / 0.5f);
        treble.push_back (o.right);
    }
    std::vector<int> starts;
    for (int s = 4000; s < (int) dip.size(); ++s)
        if (dip[(size_t) s] < dip[(size_t) s - 1] - 0.05f)
            starts.push_back (s);
    ASSERT_GT (starts.size(), 80u);

    const double decay = std::exp (-1.0 / (0.08 * sr));
    const auto toneLevel = [&] (int from) { // amplitude over 48 samples, the dip taken out
        double sum = 0.0;
        for (int i = from; i < from + 48; ++i)
            sum += std::pow (treble[(size_t) i] / dip[(size_t) i], 2.0);
        return std::sqrt (2.0 * sum / 48.0) / 0.5;
    };
    double meanGap = 0.0, shallowest = 1.0, deepest = 0.0;
    for (size_t i = 0; i + 1 < starts.size(); ++i)
    {
        const int s = starts[i], gap = starts[i + 1] - s;
        EXPECT_GE (gap, (int) (0.7 * sr * 0.4));
        EXPECT_LE (gap, (int) (0.7 * sr * 1.6) + 1);
        meanGap += gap / sr / (double) (starts.size() - 1);

        const double depth = (1.0 - dip[(size_t) s]) / decay;
        EXPECT_GE (depth, 0.35 - 1.0e-4);
        EXPECT_LT (depth, 0.85 + 1.0e-4);
        shallowest = std::min (shallowest, depth);
        deepest = std::max (deepest, depth);

        const int tau = (int) (0.08 * sr);
        EXPECT_NEAR ((1.0 - dip[(size_t) (s + tau)]) / (1.0 - dip[(size_t) s]), std::exp (-1.0), 2.0e-3);

        const double dull = toneLevel (s + 16), clear = toneLevel (starts[i + 1] - 56);
        EXPECT_GT (dull, 0.1);
        EXPECT_LT (dull, 0.3); // a one-pole at about 2 kHz passes 12 kHz at 0.17
        EXPECT_GT (clear, 0.8);
    }
    EXPECT_NEAR (meanGap, 0.7, 0.08);
    EXPECT_LT (shallowest, 0.45);
    EXPECT_GT (deepest, 0.75);
}

// Hiss is uniform noise of peak 0.02 × Hiss in silence, added after the
// dropouts' dip, and ducks under loud input to 1/(8 × level + 1).
TEST (TapeWobble, HissPeaksAtTwoPercentInSilenceAndDucksUnderLoudInput)
{
    struct Case
    {
        float input, dropouts;
        double peak;
    };
    for (auto c : { Case { 0.0f, 0.0f, 0.02 }, Case { 0.0f, 100.0f, 0.02 }, Case { 1.0f, 0.0f, 0.02 / 9.0 } })
    {
        SCOPED_TRACE ("input " + std::to_string (c.input) + ", dropouts " + std::to_string (c.dropouts));
        ModuleRig rig ("fx.tapewobble");
        for (auto* id : { "wow", "flutter", "drive" })
            rig.set (id, 0);
        rig.set ("hiss", 100).set ("dropouts", c.dropouts);
        for (int s = 0; s < 40000; ++s)
            rig.step (c.input, c.input);
        double largest = 0.0, sum = 0.0, squares = 0.0, cross = 0.0;
        const int count = 480000;
        for (int s = 0; s < count; ++s)
        {
            const auto o = rig.step (c.input, c.input);
            const double l = o.left - c.input, r = o.right - c.input;
            largest = std::max ({ largest, std::abs (l), std::abs (r) });
            sum += l;
            squares += l * l;
            cross += l * r;
        }
        EXPECT_LE (largest, c.peak * 1.001);
        EXPECT_GT (largest, c.peak * 0.99);
        EXPECT_NEAR (std::sqrt (squares / count), c.peak / std::sqrt (3.0), c.peak * 0.01);
        EXPECT_NEAR (sum / count, 0.0, c.peak * 0.01);
        EXPECT_NEAR (cross / squares, 0.0, 0.01) << "each channel draws its own noise";
    }
}

// Every type at its most extreme settings, fed 10 s of noise with one NaN
// sample in it: the output stays finite and bounded (the delays' loops by the
// clamp of what they write back).
TEST (EffectTypes, FiniteAndBoundedAtTheirMostExtremeSettings)
{
    struct Case
    {
        const char* type;
        Settings settings;
        float bound;
    };
    const std::vector<Case> cases = {
        { "fx.delay",
          { { "feedback", 1.2f }, { "highPass", 20 }, { "timeL", 0 }, { "timeR", 4 }, { "dryWet", 100 } },
          4.0f },
        { "fx.adelaysr", { { "tapVolume", 120 }, { "time", 0.02f }, { "mode", 2 }, { "dryWet", 100 } }, 4.0f },
        { "fx.adelaysr", { { "tapVolume", 120 }, { "time", 5000 }, { "mode", 3 }, { "dryWet", 100 } }, 4.0f },
        { "fx.crossdelay",
          { { "timeL", 1 },
            { "timeR", 1 },
            { "feedbackL", 100 },
            { "feedbackR", -100 },
            { "mode", 1 },
            { "highDamp", 20000 },
            { "dryWet", 100 } },
          2.0f },
        { "fx.freedelay", { { "time", 0.001f }, { "feedback", 99 }, { "mix", 100 } }, 2.0f },
        { "fx.freedelay", { { "time", 10 }, { "feedback", -99 }, { "mix", 100 } }, 2.0f },
        { "fx.echo", { { "feedback", 110 }, { "width", 0.5f }, { "style", 2 }, { "mix", 100 } }, 2.5f },
        { "fx.echo",
          { { "feedback", 110 }, { "width", 10 }, { "sync", 0 }, { "time", 1 }, { "wobble", 100 }, { "mix", 100 } },
          2.5f },
        { "fx.dubecho",
          { { "feedback", 120 },
            { "drive", 100 },
            { "echoNoise", 100 },
            { "noise", 100 },
            { "head2", 9 },
            { "head2Level", 100 },
            { "wow", 100 },
            { "flutter", 100 },
            { "width", 100 },
            { "time", 40 },
            { "mix", 100 } },
          2.0f },
        { "fx.brimton",
          { { "feedback", 1.2f }, { "damping", 0 }, { "size", 0.1f }, { "modDepth", 50 }, { "dryWet", 100 } },
          6.4f },
        { "fx.coilhall",
          { { "resonance", 1.2f },
            { "damping", 0 },
            { "coils", 4 },
            { "drip", 100 },
            { "chaos", 100 },
            { "dryWet", 100 } },
          8.0f },
        { "fx.coilhall",
          { { "model", 1 },
            { "resonance", 1.2f },
            { "coils", 7 },
            { "stages", 200 },
            { "sizeMs", 2 },
            { "dryWet", 100 } },
          4.0f },
        { "fx.smoothhall",
          { { "time", 10 }, { "highDamp", 20000 }, { "lowGain", 15 }, { "highGain", 15 }, { "dryWet", 100 } },
          8.0f },
        { "fx.reverb", { { "decay", 20 }, { "roomSize", 100 }, { "damping", 0 }, { "dryWet", 100 } }, 8.0f },
        { "fx.phaser",
          { { "feedback", 100 }, { "stages", 5 }, { "depth", 100 }, { "rate", 10 }, { "dryWet", 100 } },
          8.0f },
        { "fx.stereophaser", { { "resonance", 100 }, { "stages", 3 }, { "depth", 100 }, { "dryWet", 100 } }, 4.0f },
        { "fx.stereophaser", { { "resonance", -100 }, { "stages", 0 }, { "manual", 19000 }, { "dryWet", 100 } }, 4.0f },
        { "fx.tapewobble",
          { { "wow", 100 },
            { "flutter", 100 },
            { "drive", 100 },
            { "dropouts", 100 },
            { "hiss", 100 },
            { "dryWet", 100 } },
          2.0f },
    };
    const int nanAt = 1000;
    for (auto& c : cases)
    {
        ModuleRig rig (c.type);
        apply (rig, c.settings);
        TestNoise noise;
        float peak = 0.0f;
        bool finite = true;
        for (int s = 0; s < 48000 * 11; ++s)
        {
            const bool quiet = s >= 48000 * 10;
            const float l = s == nanAt ? std::numeric_limits<float>::quiet_NaN() : (quiet ? 0.0f : 0.5f * noise.next());
            const auto o = rig.step (l, quiet ? 0.0f : 0.5f * noise.next());
            if (s == nanAt)
                continue;
            finite = finite && std::isfinite (o.left) && std::isfinite (o.right);
            peak = std::max ({ peak, std::abs (o.left), std::abs (o.right) });
        }
        EXPECT_TRUE (finite) << c.type << " " << c.settings.front().first;
        EXPECT_LE (peak, c.bound) << c.type << " " << c.settings.front().first;
    }
}
} // namespace
