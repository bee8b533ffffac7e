// Wavelorn's voice renders, read at the voice itself (before its part's
// effects and the output stage, whose state would remember earlier samples).

#include "WavelornTestRig.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <functional>
#include <limits>
#include <vector>

using namespace WavelornTest;

namespace
{
// The engine's own render, with each voice sample of voice 0 kept.
template <typename Base>
struct VoiceTap : Base
{
    std::vector<float> left, right;

    VoiceTap()
    {
        left.reserve (1 << 16);
        right.reserve (1 << 16);
    }

    void renderVoice (int v, const LayerParams& p, float& l, float& r, float* scratch) noexcept override
    {
        Base::renderVoice (v, p, l, r, scratch);
        if (v == 0 && left.size() < left.capacity())
        {
            left.push_back (l);
            right.push_back (r);
        }
    }
};

// The level in dB at which a shaper type passes a sine of half scale at one
// frequency, settled over the second half of a second at 48 kHz.
template <typename Saturate>
double shaperLevelDb (Saturate saturate, int type, float drive, float noteHz, double hz)
{
    const double rate = 48000.0;
    EngineVoice voice;
    double peak = 0.0;
    const int n = (int) rate;
    for (int i = 0; i < n; ++i)
    {
        const float x = 0.5f * (float) std::sin (2.0 * M_PI * hz * i / rate);
        const float y = saturate (type, x, 0, drive, noteHz, rate, voice);
        if (i > n / 2)
            peak = std::max (peak, (double) std::abs (y));
    }
    return 20.0 * std::log10 (peak / 0.5);
}
} // namespace

// The modelled engine's saturation between the filters: a curve chosen while
// a note sounds drives that note at once with the new curve's drive and
// level, exactly as a note started with it. Parallel routing with the balance
// at filter 1 keeps filter 2 out of the voice, and filter 1 runs ahead of the
// saturation, so the two voices differ only by what the curve does.
TEST (WavelornVoiceRender, ASaturationCurveChosenUnderAHeldNoteDrivesItWithThatCurve)
{
    Rig<VoiceTap<OriginalEngine>> changed, fromStart;
    for (auto* rig : { &changed, &fromStart })
    {
        rig->live.set ("FilterRouting", 2.0f);
        rig->live.set ("FilterBalance", 0.0f);
        rig->live.set ("Cutoff", 90.0f);
        rig->live.set ("OscMainvolume", 100.0f);
        rig->live.set ("AmpEnvSustain", 127.0f);
    }
    changed.live.set ("SaturationCurve", 1.0f);   // "Light"
    fromStart.live.set ("SaturationCurve", 4.0f); // "Hard"
    for (auto* rig : { &changed, &fromStart })
    {
        rig->note (48, 127);
        for (int b = 0; b < 8; ++b)
            rig->render (64);
    }
    ASSERT_EQ (changed.engine.left.size(), fromStart.engine.left.size());
    EXPECT_NE (changed.engine.left.back(), fromStart.engine.left.back()) << "the two curves sound apart";

    changed.live.set ("SaturationCurve", 4.0f);
    for (auto* rig : { &changed, &fromStart })
    {
        rig->engine.left.clear();
        for (int b = 0; b < 8; ++b)
            rig->render (64);
    }
    ASSERT_EQ (changed.engine.left.size(), 8u * 64u);
    float peak = 0.0f;
    for (size_t i = 0; i < changed.engine.left.size(); ++i)
    {
        ASSERT_EQ (changed.engine.left[i], fromStart.engine.left[i]) << "sample " << i;
        peak = std::max (peak, std::abs (changed.engine.left[i]));
    }
    EXPECT_GT (peak, 0.01f) << "the note sounds";
}

// The noise colour's low-pass and high-pass keep their own states per channel:
// a colour crossing the middle leaves the other filter's state where it was,
// so neither starts from what the other one last held.
template <typename EngineType>
void noiseColourFiltersKeepTheirOwnStates (const char* what)
{
    Rig<EngineType> rig;
    rig.live.set ("NoiseVolume", 127.0f);
    rig.live.set ("NoiseColor", 0.0f); // fully dark: the low-pass
    rig.note (60, 127);
    rig.render (256);
    const int v = rig.voiceOf (60);
    ASSERT_GE (v, 0) << what;
    const auto& voice = rig.engine.voices[v];
    const float low[2] = { voice.noiseLowState[0], voice.noiseLowState[1] };
    EXPECT_NE (low[0], 0.0f) << what;
    EXPECT_NE (low[1], 0.0f) << what;
    EXPECT_EQ (voice.noiseHighState[0], 0.0f) << what;

    rig.live.set ("NoiseColor", 127.0f); // bright: the high-pass
    rig.render (64);
    EXPECT_EQ (voice.noiseLowState[0], low[0]) << what;
    EXPECT_EQ (voice.noiseLowState[1], low[1]) << what;
    const float high[2] = { voice.noiseHighState[0], voice.noiseHighState[1] };
    EXPECT_NE (high[0], 0.0f) << what;
    EXPECT_NE (high[1], 0.0f) << what;

    rig.live.set ("NoiseColor", 0.0f);
    rig.render (64);
    EXPECT_EQ (voice.noiseHighState[0], high[0]) << what;
    EXPECT_EQ (voice.noiseHighState[1], high[1]) << what;
    EXPECT_NE (voice.noiseLowState[0], low[0]) << what << ": the low-pass runs on from its own state";
}

TEST (WavelornVoiceRender, NoiseColourLowAndHighPassKeepTheirOwnStates)
{
    noiseColourFiltersKeepTheirOwnStates<NativeEngine> ("native");
    noiseColourFiltersKeepTheirOwnStates<OriginalEngine> ("modelled");
}

// The modelled engine with filter 2 linked to the cutoff: filter 2 follows
// LFO 2 by its own amount ("LFO 2 > Cutoff 2"), never by filter 1's.
TEST (WavelornVoiceRender, ALinkedFilter2FollowsItsOwnLfo2Amount)
{
    struct Case
    {
        float toCutoff1, toCutoff2;
    };
    const Case cases[] = { { 127.0f, 64.0f }, { 0.0f, 64.0f }, { 127.0f, 127.0f } };
    std::vector<float> track[3][2];
    for (int c = 0; c < 3; ++c)
    {
        Rig<OriginalEngine> rig;
        rig.live.set ("Filter2CutoffLink", 1.0f);
        rig.live.set ("Lfo2Rate", 110.0f);
        rig.live.set ("Cutoff1Lfo2Amount", cases[c].toCutoff1);
        rig.live.set ("Cutoff2Lfo2Amount", cases[c].toCutoff2);
        rig.note (60, 100);
        rig.render (16);
        const int v = rig.voiceOf (60);
        ASSERT_GE (v, 0);
        for (int b = 0; b < 200; ++b)
        {
            rig.render (16);
            for (int f = 0; f < 2; ++f)
                track[c][f].push_back (rig.engine.voices[v].filterCoefficients[f].cutoff);
        }
    }
    EXPECT_NE (track[0][0], track[1][0]) << "LFO 2 moves filter 1 by its amount";
    EXPECT_EQ (track[0][1], track[1][1]) << "filter 1's amount does not reach filter 2";
    EXPECT_NE (track[0][1], track[2][1]) << "filter 2's own amount moves it";
}

// The native shaper's fourteen curves, with g = 2^(5 drive − 1).
TEST (WavelornVoiceRender, TheNativeShapersCurvesFollowTheirFormulas)
{
    auto g = [] (float drive) { return std::pow (2.0f, drive * 5.0f - 1.0f); };
    const struct
    {
        int type;
        float drive;
        std::function<float (float, float)> curve; // (x, g)
    } cases[] = {
        { 0, 0.7f, [] (float x, float) { return x; } },
        { 15, 0.7f, [] (float x, float) { return x; } },
        { 1, 0.4f, [] (float x, float k) { return std::tanh (0.35f * k * x) / std::tanh (0.35f * k + 0.2f); } },
        { 2, 0.4f, [] (float x, float k) { return std::tanh (0.7f * k * x) / std::tanh (0.7f * k); } },
        { 3, 0.5f,
          [] (float x, float k) {
              const float r = std::clamp (0.7f * k * x, -1.5f, 1.5f);
              return (r - r * r * r / 6.75f) * 0.9f;
          } },
        { 4, 0.3f, [] (float x, float k) { return std::clamp (k * x, -1.0f, 1.0f); } },
        { 5, 0.2f,
          [] (float x, float k) { return std::nearbyint (std::clamp (2.0f * k * x, -1.0f, 1.0f) * 8.0f) * 0.125f; } },
        { 6, 0.6f, [] (float x, float k) { return std::sin (std::clamp (k * x, -6.0f, 6.0f) * 1.2f); } },
        { 7, 0.5f, [] (float x, float k) { return std::abs (std::tanh (0.8f * k * x)) * 1.6f - 0.5f; } },
        { 8, 0.75f,
          [] (float x, float) {
              const float h = std::pow (2.0f, 0.25f * 11.0f + 1.0f);
              return std::nearbyint (h * x) / h;
          } },
    };
    for (const auto& c : cases)
        for (float x : { -1.3f, -0.61f, -0.17f, 0.0f, 0.093f, 0.45f, 0.8f, 2.2f })
        {
            EngineVoice voice;
            const float expected = c.curve (x, g (c.drive));
            EXPECT_NEAR (NativeEngine::saturate (c.type, x, 0, c.drive, 220.0f, 48000.0, voice), expected,
                         1e-4f * std::max (1.0f, std::abs (expected)))
                << "type " << c.type << ", x " << x;
        }
}

// The rate reducers hold for their periods: 1 + trunc(40 drive²) samples,
// and trunc(rate / note × (0.3 drive + 0.02)) following the note. The filter
// types sit 3 dB down at 190^drive × 100 Hz, times note / 261.6 when they
// follow it.
TEST (WavelornVoiceRender, TheNativeShapersReducersAndFiltersKeepTheirPeriodsAndCutoffs)
{
    const double rate = 48000.0;
    const struct
    {
        int type;
        float drive, noteHz;
        int period;
    } holds[] = { { 9, 0.0f, 220.0f, 1 },
                  { 9, 0.5f, 220.0f, 11 },
                  { 9, 1.0f, 220.0f, 41 },
                  { 10, 0.5f, 440.0f, 18 },
                  { 10, 0.0f, 100.0f, 9 } };
    for (const auto& h : holds)
    {
        SCOPED_TRACE (testing::Message() << "type " << h.type << ", drive " << h.drive);
        EngineVoice voice;
        // A ramp: every held run repeats one value, and a new run begins
        // with the sample that arrives as the counter wraps.
        std::vector<float> out;
        for (int i = 0; i < 400; ++i)
            out.push_back (
                NativeEngine::saturate (h.type, 0.001f * (float) (i + 1), 0, h.drive, h.noteHz, rate, voice));
        std::vector<int> runs;
        int length = 1;
        for (size_t i = 1; i < out.size(); ++i)
            if (out[i] == out[i - 1])
                ++length;
            else
            {
                runs.push_back (length);
                length = 1;
            }
        ASSERT_GE (runs.size(), 3u);
        for (size_t r = 1; r < runs.size(); ++r)
            EXPECT_EQ (runs[r], h.period) << r;
    }

    const struct
    {
        int type;
        float drive, noteHz;
        double cutoffHz;
        bool highPass;
    } filters[] = { { 11, 0.5f, 220.0f, 100.0 * std::sqrt (190.0), false },
                    { 12, 0.5f, 523.2f, 200.0 * std::sqrt (190.0), false },
                    { 13, 0.0f, 220.0f, 100.0, true },
                    { 14, 0.25f, 130.8f, 0.5 * 100.0 * std::pow (190.0, 0.25), true } };
    for (const auto& f : filters)
    {
        SCOPED_TRACE (testing::Message() << "type " << f.type);
        auto levelAt = [&] (double hz) {
            return shaperLevelDb (NativeEngine::saturate, f.type, f.drive, f.noteHz, hz);
        };
        EXPECT_NEAR (levelAt (f.cutoffHz), -3.01, 0.1);
        EXPECT_NEAR (levelAt (f.highPass ? f.cutoffHz * 20.0 : f.cutoffHz / 20.0), 0.0, 0.1);
    }
}

// The modelled engine's own types 8..14, with b = 127 drive: the bit
// reducer's step, the rate reducers' rate 2^((80 − b) 0.0858) × 6500 Hz and
// the filters' cutoffs, 3 dB down there.
TEST (WavelornVoiceRender, TheModelledShapersReducersAndFiltersFollowTheirCurves)
{
    const double rate = 48000.0;
    const struct
    {
        float b, step;
    } steps[] = { { 40.0f, 0.05f }, { 64.0f, 0.05f }, { 96.0f, 0.2f }, { 104.0f, 0.3f }, { 127.0f, 0.92f } };
    for (const auto& s : steps)
        for (float x : { -0.93f, -0.31f, 0.02f, 0.26f, 0.71f })
        {
            EngineVoice voice;
            const float t = s.step * 0.7071f;
            EXPECT_NEAR (OriginalEngine::saturate (8, x, 0, s.b / 127.0f, 220.0f, rate, voice),
                         t * std::nearbyint (x / t), 1e-4f)
                << "b " << s.b << ", x " << x;
        }

    const struct
    {
        int type;
        float b, noteHz;
        double holdHz;
    } reducers[] = { { 9, 80.0f, 220.0f, 6500.0 },
                     { 9, 127.0f, 220.0f, 6500.0 * std::pow (2.0, -47.0 * 0.0858) },
                     { 10, 80.0f, 523.26f, 13000.0 },
                     { 10, 127.0f, 130.815f, 366.0 } };
    for (const auto& r : reducers)
    {
        SCOPED_TRACE (testing::Message() << "type " << r.type << ", b " << r.b);
        EngineVoice voice;
        const int n = 48000;
        int changes = 0;
        float last = std::numeric_limits<float>::quiet_NaN();
        for (int i = 0; i < n; ++i)
        {
            const float y =
                OriginalEngine::saturate (r.type, 1.0e-5f * (float) (i + 1), 0, r.b / 127.0f, r.noteHz, rate, voice);
            changes += y != last ? 1 : 0;
            last = y;
        }
        EXPECT_NEAR (changes, r.holdHz, 2.0);
    }

    const struct
    {
        int type;
        float b, noteHz;
        double cutoffHz;
        bool highPass;
    } filters[] = { { 11, 80.0f, 220.0f, 5594.0, false },
                    { 11, 96.0f, 220.0f, 5594.0 * std::pow (2.0, -16.0 * 0.162), false },
                    { 12, 96.0f, 261.64f, 5594.0 * std::pow (2.0, -16.0 * 0.162) * std::pow (4.0, 0.55) * 0.46, false },
                    { 13, 80.0f, 220.0f, 137.0, true },
                    { 14, 96.0f, 65.41f, 137.0 * std::pow (2.0, 16.0 * 0.159) * 0.46, true } };
    for (const auto& f : filters)
    {
        SCOPED_TRACE (testing::Message() << "type " << f.type << ", b " << f.b);
        auto levelAt = [&] (double hz) {
            return shaperLevelDb (OriginalEngine::saturate, f.type, f.b / 127.0f, f.noteHz, hz);
        };
        EXPECT_NEAR (levelAt (f.cutoffHz), -3.01, 0.1);
        EXPECT_NEAR (levelAt (f.highPass ? std::min (f.cutoffHz * 20.0, 20000.0) : f.cutoffHz / 20.0), 0.0, 0.1);
    }

    // Below b = 64 the low passes let the input through untouched.
    EngineVoice voice;
    for (float x : { -0.4f, 0.9f, 0.1f })
        EXPECT_EQ (OriginalEngine::saturate (11, x, 0, 60.0f / 127.0f, 220.0f, rate, voice), x);
}

namespace
{
// The modelled engine's voice with its own noise at full level (a broadband
// signal the same in every render) through the two filters set up as given.
struct VoiceSides
{
    std::vector<float> left, right;
};

VoiceSides voiceThroughFilters (const std::vector<std::pair<const char*, float>>& settings)
{
    Rig<VoiceTap<OriginalEngine>> rig;
    rig.live.set ("NoiseVolume", 127.0f);
    rig.live.set ("AmpEnvSustain", 127.0f);
    rig.live.set ("Filter2CutoffLink", 0.0f);
    rig.live.set ("FilterSelect", 1.0f); // filter 2 with a resonance of its own
    for (const auto& [id, value] : settings)
        rig.live.set (id, value);
    rig.note (60, 127);
    while (rig.engine.left.size() < rig.engine.left.capacity())
        rig.render (512);
    return { rig.engine.left, rig.engine.right };
}

std::vector<float> noiseThroughFilters (const std::vector<std::pair<const char*, float>>& settings)
{
    return voiceThroughFilters (settings).left;
}

// The cross spectrum of `y` against `x` over a few frequencies around `hz`
// under a Hann window: the response that took x to y there.
std::complex<double> responseAt (const std::vector<float>& x, const std::vector<float>& y, size_t start, double hz,
                                 double rate)
{
    const size_t n = std::min (x.size(), y.size()) - start;
    std::complex<double> cross, power;
    for (double f = hz - 4.5; f <= hz + 4.6; f += 1.5)
    {
        std::complex<double> X, Y;
        const double w = 2.0 * M_PI * f / rate;
        for (size_t i = 0; i < n; ++i)
        {
            const double window = 0.5 - 0.5 * std::cos (2.0 * M_PI * (double) i / (double) (n - 1));
            const auto turn = std::polar (window, -w * (double) i);
            X += (double) x[start + i] * turn;
            Y += (double) y[start + i] * turn;
        }
        cross += Y * std::conj (X);
        power += std::norm (X);
    }
    return cross / power;
}
} // namespace

// The modelled engine's own filters, heard at the voice against the same
// voice with both filters open (low-pass at 127: the dry input). Cutoff 64 is
// 797 Hz, where the quality factor's cutoff scale is 0.629: Q is the
// resonance table's 0.629 at 0 and 8.036 at 80. Each state-variable stage is
// H = 1 / (s² + s / Q + 1), s = j tan(π f / rate) / tan(π 797 / rate), in its
// mode's response (low s⁰, high s², band s, notch s² + 1) times the mode's
// resonance gain; Serial 6 adds a second stage of the same mode with 1 / Q =
// 1.4285715; Parallel mixes the two filters by the balance's angle, Serial 4
// with the balance above the middle feeds filter 2 with (1 − e) filter 1 + e
// dry, e = ((balance − 64) / 63)^1.4.
TEST (WavelornVoiceRender, TheModelledFiltersFollowTheirStagesModesAndRouting)
{
    using C = std::complex<double>;
    const double rate = 48000.0, fc = 797.0;
    const auto stage = [&] (int mode, double q, double hz) {
        const C s (0.0, std::tan (M_PI * hz / rate) / std::tan (M_PI * fc / rate));
        const C h = 1.0 / (s * s + s / q + 1.0);
        switch (mode)
        {
            case 1: return s * s * h;
            case 2: return s * h;
            case 3: return (s * s + 1.0) * h;
            default: return h;
        }
    };
    // The quality factor and the resonance gain (dB) at resonance 0 and 80.
    const auto q = [] (float reso) { return reso > 0.0f ? 8.036 : 0.629; };
    const auto gain = [] (int mode, float reso) {
        const double db = mode == 3 ? 0.0 : mode == 2 ? (reso > 0.0f ? 3.1 - 0.058 * 80.0 + 0.8 : 3.1) : (reso > 0.0f ? -5.7 : 0.0);
        return std::pow (10.0, db / 20.0);
    };

    struct Case
    {
        const char* name;
        int routing, mode1, mode2;
        float reso1, reso2, balance;
        bool filter1, filter2; // which filters close to 64
    };
    const Case cases[] = {
        { "low-pass", 2, 0, 0, 0.0f, 0.0f, 0.0f, true, false },
        { "resonant low-pass", 2, 0, 0, 80.0f, 0.0f, 0.0f, true, false },
        { "resonant high-pass", 2, 1, 0, 80.0f, 0.0f, 0.0f, true, false },
        { "band-pass", 2, 2, 0, 0.0f, 0.0f, 0.0f, true, false },
        { "resonant band-pass", 2, 2, 0, 80.0f, 0.0f, 0.0f, true, false },
        { "resonant notch", 2, 3, 0, 80.0f, 0.0f, 0.0f, true, false },
        { "two low-pass stages", 1, 0, 0, 80.0f, 0.0f, 0.0f, true, false },
        { "filter 2 resonant high-pass", 2, 0, 1, 0.0f, 80.0f, 127.0f, false, true },
        { "filter 2 resonant band-pass", 2, 0, 2, 0.0f, 80.0f, 127.0f, false, true },
        { "parallel halves", 2, 0, 1, 0.0f, 80.0f, 64.0f, true, true },
        { "serial, filter 2 fed partly dry", 0, 1, 0, 0.0f, 80.0f, 96.0f, true, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        std::vector<std::pair<const char*, float>> settings {
            { "FilterRouting", (float) c.routing }, { "FilterBalance", c.balance },   { "Filter1Mode", (float) c.mode1 },
            { "Filter2Mode", (float) c.mode2 },     { "Filter1Resonance", c.reso1 }, { "Filter2Resonance", c.reso2 },
        };
        // The reference opens both filters as low-passes: each passes its input.
        auto open = settings;
        open.push_back ({ "Filter1Mode", 0.0f });
        open.push_back ({ "Filter2Mode", 0.0f });
        open.push_back ({ "Filter1Resonance", 0.0f });
        open.push_back ({ "Cutoff", 127.0f });
        open.push_back ({ "Cutoff2", 127.0f });
        settings.push_back ({ "Cutoff", c.filter1 ? 64.0f : 127.0f });
        settings.push_back ({ "Cutoff2", c.filter2 ? 64.0f : 127.0f });
        const auto dry = noiseThroughFilters (open), wet = noiseThroughFilters (settings);
        ASSERT_EQ (dry, noiseThroughFilters (open)) << "the voice plays the same each time";
        ASSERT_GT (*std::max_element (dry.begin(), dry.end()), 0.05f);

        const double bal = c.balance;
        for (double tone : { fc / 3.0, fc / 1.5, fc, fc * 1.5, fc * 3.0 })
        {
            SCOPED_TRACE (testing::Message() << "at " << tone << " Hz");
            const C f1 = c.filter1 ? stage (c.mode1, q (c.reso1), tone) * gain (c.mode1, c.reso1)
                                         * (c.routing == 1 ? stage (c.mode1, 1.0 / 1.4285715, tone) : C (1.0))
                                   : C (1.0);
            const C f2 = c.filter2 ? stage (c.mode2, q (c.reso2), tone) * gain (c.mode2, c.reso2) : C (1.0);
            C expected;
            if (c.routing == 2)
            {
                const double angle = (bal >= 64.0 ? std::min ((bal - 64.0) / 63.0, 1.0) * 0.5 + 0.5 : bal / 64.0 * 0.5)
                                     * M_PI / 2.0;
                expected = (f1 * std::cos (angle) + f2 * std::sin (angle)) / (std::cos (angle) + std::sin (angle));
            }
            else if (bal > 64.0)
            {
                const double e = std::pow (std::min ((bal - 64.0) / 63.0, 1.0), 1.4);
                expected = f2 * ((1.0 - e) * f1 + e);
            }
            else
                expected = f1;
            const double measured = std::abs (responseAt (dry, wet, 24000, tone, rate));
            EXPECT_NEAR (measured, std::abs (expected), 0.03 * std::abs (expected) + 0.01);
        }
    }
}

// The modelled engine's analogue modes: a ladder of one to four TPT one-poles
// at the cutoff times c5 (0.894 at cutoff 64), the loop closed over all four
// at the feedback grid's k (0 at resonance 0, 1.968 at 64 for cutoff 64),
// read at the stage of the pole count. A quiet input keeps the tanh out of
// it; the shape is read against its own level at 100 Hz, which takes the
// calibrated input and output gains out.
TEST (WavelornVoiceRender, TheModelledLadderTakesItsPolesStageCutoffAndFeedback)
{
    using C = std::complex<double>;
    const double rate = 48000.0, stageHz = 797.0 * 0.894, reference = 100.0;
    const std::vector<std::pair<const char*, float>> quiet { { "NoiseVolume", 32.0f }, { "OscMainvolume", 0.0f },
                                                            { "FilterRouting", 2.0f }, { "FilterBalance", 0.0f } };
    auto open = quiet;
    open.push_back ({ "Filter1Mode", 0.0f });
    const auto dry = noiseThroughFilters (open);
    ASSERT_GT (*std::max_element (dry.begin(), dry.end()), 0.005f);
    for (int poles = 1; poles <= 4; ++poles)
        for (const auto& [reso, k] : { std::pair { 0.0f, 0.0 }, std::pair { 64.0f, 1.968 } })
        {
            SCOPED_TRACE (testing::Message() << poles << " poles, resonance " << reso);
            auto closed = quiet;
            closed.push_back ({ "Filter1Mode", (float) (3 + poles) });
            closed.push_back ({ "Cutoff", 64.0f });
            closed.push_back ({ "Filter1Resonance", reso });
            const auto wet = noiseThroughFilters (closed);
            const auto ladder = [&, k = k, poles = poles] (double hz) {
                const C h = 1.0 / C (1.0, std::tan (M_PI * hz / rate) / std::tan (M_PI * stageHz / rate));
                return std::abs (std::pow (h, poles) / (1.0 + k * std::pow (h, 4)));
            };
            const double atReference = std::abs (responseAt (dry, wet, 24000, reference, rate));
            ASSERT_GT (atReference, 0.1);
            for (double hz : { 400.0, 797.0, 1600.0, 3200.0 })
            {
                const double expected = ladder (hz) / ladder (reference);
                const double measured = std::abs (responseAt (dry, wet, 24000, hz, rate)) / atReference;
                EXPECT_NEAR (measured, expected, 0.03 * expected + 0.005) << "at " << hz << " Hz";
            }
        }
}

// Split Mode: filter 1 takes the oscillators' group A to the left, filter 2
// group B (with the noise) to the right, each weighted by its balance curve
// (0.75 and 0.776 at the middle, 1 and 0 at 0, 0 and 1 at 127).
TEST (WavelornVoiceRender, SplitModeSendsEachFilterToItsOwnSideByItsBalanceCurve)
{
    const auto split = [] (float balance, float cutoff1, float cutoff2) {
        return voiceThroughFilters ({ { "FilterRouting", 3.0f }, { "FilterBalance", balance }, { "Filter1Mode", 0.0f },
                                      { "Filter2Mode", 0.0f }, { "Filter2Resonance", 80.0f }, { "Cutoff", cutoff1 },
                                      { "Cutoff2", cutoff2 } });
    };
    // Both low-passes at 127 pass their inputs.
    const auto open = split (64.0f, 127.0f, 127.0f);
    const auto rms = [] (const std::vector<float>& x) {
        double sum = 0.0;
        for (size_t i = 24000; i < x.size(); ++i)
            sum += (double) x[i] * x[i];
        return std::sqrt (sum / (double) (x.size() - 24000));
    };
    ASSERT_GT (rms (open.left), 0.01);
    ASSERT_GT (rms (open.right), 0.01);

    const auto firstClosed = split (64.0f, 64.0f, 127.0f), secondClosed = split (64.0f, 127.0f, 64.0f);
    EXPECT_EQ (firstClosed.right, open.right) << "filter 1 does not reach the right side";
    EXPECT_LT (rms (firstClosed.left), 0.9 * rms (open.left));
    EXPECT_EQ (secondClosed.left, open.left) << "filter 2 does not reach the left side";
    EXPECT_LT (rms (secondClosed.right), 0.9 * rms (open.right));

    const struct
    {
        float balance;
        double left, right; // against the middle
    } balances[] = { { 0.0f, 1.0 / 0.75, 0.0 }, { 127.0f, 0.0, 1.0 / 0.776 } };
    for (const auto& b : balances)
    {
        SCOPED_TRACE (testing::Message() << "balance " << b.balance);
        const auto moved = split (b.balance, 127.0f, 127.0f);
        double worst[2] = {};
        for (size_t i = 0; i < open.left.size(); ++i)
        {
            worst[0] = std::max (worst[0], std::abs (moved.left[i] - b.left * open.left[i]));
            worst[1] = std::max (worst[1], std::abs (moved.right[i] - b.right * open.right[i]));
        }
        EXPECT_LT (worst[0], 1.0e-5);
        EXPECT_LT (worst[1], 1.0e-5);
    }
}

// The modelled engine's rectifier between the filters: with c = (oscillator
// volume − 64) / 63 it turns filter 1's output x into ((1 − c) x − c |x|)(c + 1)
// and blocks the DC with a pole at 0.9993. The same voice without the stage
// is filter 1's output at a fixed gain, so the stage's law can be applied to
// it and compared.
TEST (WavelornVoiceRender, TheModelledRectifierFoldsFilter1ByTheOscillatorVolume)
{
    for (const float volume : { 64.0f, 95.5f, 127.0f })
    {
        SCOPED_TRACE (testing::Message() << "oscillator volume " << volume);
        std::vector<std::pair<const char*, float>> settings { { "FilterRouting", 2.0f }, { "FilterBalance", 0.0f },
                                                             { "Cutoff", 90.0f },        { "OscMainvolume", volume },
                                                             { "AmpEnvAttack", 0.0f } };
        const auto plain = noiseThroughFilters (settings);
        settings.push_back ({ "SaturationCurve", 7.0f });
        const auto folded = noiseThroughFilters (settings);
        const double c = (volume - 64.0) / 63.0;
        double y1 = 0.0, z1 = 0.0, worst = 0.0, peak = 0.0;
        for (size_t i = 0; i < plain.size(); ++i)
        {
            const double y = ((1.0 - c) * plain[i] - std::abs (plain[i]) * c) * (c + 1.0);
            const double z = y - y1 + 0.9993 * z1;
            y1 = y;
            z1 = z;
            // The blocker's memory of the attack has faded by then.
            if (i >= 16000)
            {
                worst = std::max (worst, std::abs (folded[i] - z));
                peak = std::max (peak, std::abs (z));
            }
        }
        EXPECT_GT (peak, 0.05);
        EXPECT_LT (worst, 1.0e-4 * peak + 1.0e-6);
    }
}

// Above cutoff 120 the low-passes fade into their input by (cutoff − 120) / 7:
// filter 1 only without resonance, filter 2 whatever its resonance. Cutoff
// 124 is 16483 × (21970 / 16483)^(4/7) Hz, where the quality factor's cutoff
// scale is 0.562.
TEST (WavelornVoiceRender, TheModelledLowPassesFadeIntoTheirInputAboveCutoff120)
{
    using C = std::complex<double>;
    const double rate = 48000.0, fc = 16483.0 * std::pow (21970.0 / 16483.0, 4.0 / 7.0), fade = 4.0 / 7.0;
    const struct
    {
        const char* name;
        bool second;
        float resonance;
        bool fades;
    } cases[] = { { "filter 1 without resonance", false, 0.0f, true },
                  { "filter 1 with resonance", false, 80.0f, false },
                  { "filter 2 with resonance", true, 80.0f, true } };
    const auto dry = noiseThroughFilters ({ { "FilterRouting", 2.0f }, { "FilterBalance", 0.0f } });
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto wet = noiseThroughFilters ({ { "FilterRouting", 2.0f },
                                                { "FilterBalance", c.second ? 127.0f : 0.0f },
                                                { c.second ? "Cutoff2" : "Cutoff", 124.0f },
                                                { c.second ? "Filter2Resonance" : "Filter1Resonance", c.resonance } });
        const double q = 0.562 * (c.resonance > 0.0f ? 8.036 : 0.629) / 0.629;
        const double gain = std::pow (10.0, (c.resonance > 0.0f ? -5.7 : 0.0) / 20.0);
        for (double hz : { 4000.0, 8000.0, 12000.0, 16000.0, 19000.0 })
        {
            const C s (0.0, std::tan (M_PI * hz / rate) / std::tan (M_PI * fc / rate));
            const C low = gain / (s * s + s / q + 1.0);
            const double expected = std::abs (c.fades ? low + (1.0 - low) * fade : low);
            EXPECT_NEAR (std::abs (responseAt (dry, wet, 24000, hz, rate)), expected, 0.03 * expected + 0.01)
                << "at " << hz << " Hz";
        }
    }
}

// The modelled engine's oscillator 3 and frequency modulation: in "Slave"
// oscillator 3 sounds at its fixed level whatever "Osc3Volume" says, where a
// free mode follows the volume; "Multi Saw" on oscillator 2 turns the FM off
// whatever its amount, where "Classic" hears it; and the modulator's phase
// runs whether the FM is heard or not, so turning it on does not restart it.
TEST (WavelornVoiceRender, TheModelledOsc3SlaveLevelAndMultiSawFmIgnoreTheirControls)
{
    using Settings = std::vector<std::pair<const char*, float>>;
    struct Played
    {
        std::vector<float> left;
        double phase = 0.0;
    };
    const auto play = [] (const Settings& settings) {
        Rig<VoiceTap<OriginalEngine>> rig;
        rig.live.set ("OscBalance", 127.0f); // oscillator 2 (and 3) alone
        rig.live.set ("AmpEnvSustain", 127.0f);
        for (const auto& [id, value] : settings)
            rig.live.set (id, value);
        rig.note (57, 127);
        for (int b = 0; b < 16; ++b)
            rig.render (64);
        Played played;
        played.left = rig.engine.left;
        const int v = rig.voiceOf (57);
        if (v >= 0)
            played.phase = rig.engine.voices[v].phase;
        return played;
    };
    const struct
    {
        const char* what;
        Settings a, b;
        bool same;
    } cases[] = {
        { "Slave ignores Osc3Volume", { { "Osc3Mode", 1.0f }, { "Osc3Volume", 0.0f } },
          { { "Osc3Mode", 1.0f }, { "Osc3Volume", 127.0f } }, true },
        { "a free oscillator 3 follows Osc3Volume", { { "Osc3Mode", 2.0f }, { "Osc3Volume", 0.0f } },
          { { "Osc3Mode", 2.0f }, { "Osc3Volume", 127.0f } }, false },
        { "Multi Saw ignores the FM amount", { { "Osc2Mode", 1.0f }, { "Osc2FmAmount", 0.0f } },
          { { "Osc2Mode", 1.0f }, { "Osc2FmAmount", 127.0f } }, true },
        { "Classic hears the FM amount", { { "Osc2Mode", 0.0f }, { "Osc2FmAmount", 0.0f } },
          { { "Osc2Mode", 0.0f }, { "Osc2FmAmount", 127.0f } }, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto a = play (c.a), b = play (c.b);
        ASSERT_EQ (a.left.size(), 16u * 64u);
        ASSERT_EQ (b.left.size(), a.left.size());
        double peak = 0.0, difference = 0.0;
        for (size_t i = 0; i < a.left.size(); ++i)
        {
            ASSERT_TRUE (std::isfinite (a.left[i]) && std::isfinite (b.left[i])) << "sample " << i;
            peak = std::max (peak, (double) std::abs (b.left[i]));
            difference = std::max (difference, (double) std::abs (a.left[i] - b.left[i]));
        }
        EXPECT_GT (peak, 0.01) << "the note sounds";
        if (c.same)
            EXPECT_EQ (difference, 0.0);
        else
            EXPECT_GT (difference, 0.01 * peak);
        // FM heard or not, the modulator has run the same way.
        EXPECT_NE (a.phase, 0.0);
        EXPECT_EQ (a.phase, b.phase);
    }
}

// The modelled engine's pan, after the filters: linear, left times
// min(1 - pan, 1.513) and right times min(1 + pan, 1.513); in Split Mode the
// two filter sides are panned as a crossed pair, gains min((1 -+ p) 0.47, 0.94)
// with p1 = 2 pan - 1 for the left side and p2 = 2 pan + 1 for the right one,
// times 1.0638298. Each is read against the same voice at the centre.
TEST (WavelornVoiceRender, TheModelledPanIsLinearOrACrossedPairInSplitMode)
{
    const struct
    {
        const char* what;
        float routing, panorama; // raw: 0 is -1, 95.5 is +0.5
        double leftFromLeft, leftFromRight, rightFromLeft, rightFromRight;
    } cases[] = {
        { "linear, hard left", 0.0f, 0.0f, 1.513, 0.0, 0.0, 0.0 },
        { "linear, half right", 0.0f, 95.5f, 0.5, 0.0, 0.0, 1.5 },
        { "split, hard left", 3.0f, 0.0f, 1.0, 1.0, 0.0, 0.0 },
        { "split, half right", 3.0f, 95.5f, 0.5, 0.0, 0.5, 1.0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto centre = voiceThroughFilters ({ { "FilterRouting", c.routing }, { "Panorama", 64.0f } });
        const auto panned = voiceThroughFilters ({ { "FilterRouting", c.routing }, { "Panorama", c.panorama } });
        ASSERT_EQ (panned.left.size(), centre.left.size());
        double peak = 0.0, worst[2] = {};
        for (size_t i = 0; i < centre.left.size(); ++i)
        {
            const double l = centre.left[i], r = centre.right[i];
            peak = std::max ({ peak, std::abs (l), std::abs (r) });
            worst[0] = std::max (worst[0], std::abs (panned.left[i] - (c.leftFromLeft * l + c.leftFromRight * r)));
            worst[1] = std::max (worst[1], std::abs (panned.right[i] - (c.rightFromLeft * l + c.rightFromRight * r)));
        }
        EXPECT_GT (peak, 0.01) << "the voice sounds";
        EXPECT_LT (worst[0], 1.0e-5 * peak) << "left";
        EXPECT_LT (worst[1], 1.0e-5 * peak) << "right";
    }
}

// The modelled mixer's oscillator balance: oscillator 1 at curve 1 (1, 0.989,
// .., 0.75 at the middle, .., 0) and oscillator 2 at curve 2 (0, 0.243, ..,
// 0.776, .., 1). With the sub, noise, ring and oscillator 3 silent and the
// filters open, the voice is linear in the two oscillators, so a balance b
// plays curve1(b) times the voice at balance 0 plus curve2(b) times the
// voice at balance 127.
TEST (WavelornVoiceRender, TheModelledOscillatorBalanceFollowsItsTwoCurves)
{
    const auto play = [] (float balance) {
        Rig<VoiceTap<OriginalEngine>> rig;
        for (const auto& [id, value] : std::initializer_list<std::pair<const char*, float>> {
                 { "SuboscillatorVolume", 0.0f }, { "NoiseVolume", 0.0f }, { "RingmodulatorVolume", 0.0f },
                 { "Osc3Mode", 0.0f }, { "SaturationCurve", 0.0f }, { "Cutoff", 127.0f }, { "Cutoff2", 127.0f },
                 { "Filter1Resonance", 0.0f }, { "Filter1Mode", 0.0f }, { "Filter2Mode", 0.0f },
                 { "AmpEnvSustain", 127.0f }, { "OscBalance", balance } })
            rig.live.set (id, value);
        rig.note (57, 127);
        for (int b = 0; b < 16; ++b)
            rig.render (64);
        return rig.engine.left;
    };
    const auto first = play (0.0f), second = play (127.0f);
    const struct
    {
        float balance;
        double curve1, curve2;
    } rows[] = { { 16.0f, 0.989, 0.243 }, { 64.0f, 0.75, 0.776 }, { 96.0f, 0.442, 0.966 }, { 112.0f, 0.234, 1.0 } };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (testing::Message() << "balance " << row.balance);
        const auto mixed = play (row.balance);
        ASSERT_EQ (mixed.size(), first.size());
        double peak = 0.0, worst = 0.0, apart = 0.0;
        for (size_t i = 0; i < mixed.size(); ++i)
        {
            peak = std::max (peak, (double) std::abs (mixed[i]));
            worst = std::max (worst, std::abs (mixed[i] - (row.curve1 * first[i] + row.curve2 * second[i])));
            apart = std::max (apart, (double) std::abs (first[i] - second[i]));
        }
        EXPECT_GT (peak, 0.01) << "the note sounds";
        EXPECT_GT (apart, 0.1 * peak) << "the two oscillators sound apart";
        EXPECT_LT (worst, 1.0e-4 * peak);
    }
}

// The modelled noise level: the nine-point curve (0, 0), (16, 0.0385), ..,
// (64, 0.219), (96, 0.452), .., (127, 1) of the noise volume. The noise joins
// the voice after the mixer, so with the filters open the voice at a volume v
// is the voice without noise plus curve(v) times the noise heard at 127.
TEST (WavelornVoiceRender, TheModelledNoiseLevelFollowsItsCurve)
{
    const auto play = [] (float volume) {
        Rig<VoiceTap<OriginalEngine>> rig;
        for (const auto& [id, value] : std::initializer_list<std::pair<const char*, float>> {
                 { "SaturationCurve", 0.0f }, { "Cutoff", 127.0f }, { "Cutoff2", 127.0f }, { "Filter1Resonance", 0.0f },
                 { "Filter1Mode", 0.0f }, { "Filter2Mode", 0.0f }, { "AmpEnvSustain", 127.0f },
                 { "NoiseVolume", volume } })
            rig.live.set (id, value);
        rig.note (57, 127);
        for (int b = 0; b < 16; ++b)
            rig.render (64);
        return rig.engine.left;
    };
    const auto silent = play (0.0f), full = play (127.0f);
    double noisePeak = 0.0;
    for (size_t i = 0; i < full.size(); ++i)
        noisePeak = std::max (noisePeak, (double) std::abs (full[i] - silent[i]));
    ASSERT_GT (noisePeak, 0.01) << "the noise is heard";
    for (const auto& [volume, level] : { std::pair { 16.0f, 0.0385 }, { 64.0f, 0.219 }, { 96.0f, 0.452 } })
    {
        SCOPED_TRACE (testing::Message() << "noise volume " << volume);
        const auto mixed = play (volume);
        ASSERT_EQ (mixed.size(), full.size());
        double worst = 0.0;
        for (size_t i = 0; i < mixed.size(); ++i)
            worst = std::max (worst, std::abs (mixed[i] - (silent[i] + level * (full[i] - silent[i]))));
        EXPECT_LT (worst, 1.0e-4 * noisePeak);
    }
}

namespace
{
// The native engine's voice with the filters wide open and the shaper off,
// at the given settings and velocity, over 16 blocks of 64 samples.
VoiceSides nativeVoice (const std::vector<std::pair<const char*, float>>& settings, int velocity = 127)
{
    Rig<VoiceTap<NativeEngine>> rig;
    for (const auto& [id, value] : std::initializer_list<std::pair<const char*, float>> {
             { "SaturationCurve", 0.0f }, { "Cutoff", 127.0f }, { "Cutoff2", 127.0f }, { "Filter1Resonance", 0.0f },
             { "Filter2Resonance", 0.0f }, { "AmpEnvSustain", 127.0f } })
        rig.live.set (id, value);
    for (const auto& [id, value] : settings)
        rig.live.set (id, value);
    rig.note (57, velocity);
    for (int b = 0; b < 16; ++b)
        rig.render (64);
    return { rig.engine.left, rig.engine.right };
}

double peakOf (const std::vector<float>& x)
{
    double peak = 0.0;
    for (float v : x)
        peak = std::max (peak, (double) std::abs (v));
    return peak;
}
} // namespace

// The native mixer: oscillator 1 at min(2 (1 - balance), 1), oscillator 2 at
// min(2 balance, 1); both groups times (t + 1) / 2 with t the oscillator
// volume below the middle (and half of it above, without a shaper); the ring
// modulator in group B, the noise added after at half its level. The filters'
// input stage saturates, so the voice is made quiet (volume 1 or 2 of 127,
// mixGain 1/128 or 1/64) where it is read as a sum of voices.
TEST (WavelornVoiceRender, TheNativeMixerWeighsTheOscillatorsByBalanceAndVolume)
{
    using Settings = std::vector<std::pair<const char*, float>>;
    const Settings quiet { { "OscMainvolume", 1.0f }, { "SuboscillatorVolume", 0.0f }, { "NoiseVolume", 0.0f },
                           { "RingmodulatorVolume", 0.0f }, { "Osc3Mode", 0.0f } };
    const auto with = [&] (Settings extra) {
        auto s = quiet;
        s.insert (s.end(), extra.begin(), extra.end());
        return nativeVoice (s).left;
    };
    const auto maxError = [] (const std::vector<float>& got, const std::function<double (size_t)>& expected) {
        double worst = 0.0;
        for (size_t i = 0; i < got.size(); ++i)
            worst = std::max (worst, std::abs (got[i] - expected (i)));
        return worst;
    };

    const auto first = with ({ { "OscBalance", 0.0f } }), second = with ({ { "OscBalance", 127.0f } });
    const double peak = std::max (peakOf (first), peakOf (second));
    ASSERT_GT (peakOf (first), 1.0e-4);
    ASSERT_GT (peakOf (second), 1.0e-4);
    ASSERT_GT (maxError (first, [&] (size_t i) { return second[i]; }), 0.1 * peak) << "the two oscillators differ";
    // (balance, oscillator 1's gain, oscillator 2's gain)
    const double balances[][3] = { { 32.0, 1.0, 64.0 / 127.0 },
                                   { 64.0, 126.0 / 127.0, 1.0 },
                                   { 96.0, 62.0 / 127.0, 1.0 },
                                   { 112.0, 30.0 / 127.0, 1.0 } };
    for (const auto& [balance, g1, g2] : balances)
    {
        SCOPED_TRACE (testing::Message() << "balance " << balance);
        const auto mixed = with ({ { "OscBalance", (float) balance } });
        EXPECT_LT (maxError (mixed, [&, g1 = g1, g2 = g2] (size_t i) { return g1 * first[i] + g2 * second[i]; }),
                   2.0e-3 * peak);
    }

    // The volume below the middle: mixGain (level + 1) / 2, so 2 of 127 plays
    // twice as loud as 1; 0 is silent.
    const auto middle = with ({ { "OscBalance", 64.0f } });
    const auto louder = with ({ { "OscBalance", 64.0f }, { "OscMainvolume", 2.0f } });
    EXPECT_LT (maxError (louder, [&] (size_t i) { return 2.0 * middle[i]; }), 4.0e-3 * peakOf (louder));
    EXPECT_EQ (peakOf (with ({ { "OscBalance", 64.0f }, { "OscMainvolume", 0.0f } })), 0.0);

    // The ring modulator joins group B linearly in its amount.
    const auto ringFull = with ({ { "OscBalance", 64.0f }, { "RingmodulatorVolume", 127.0f } });
    const auto ringHalf = with ({ { "OscBalance", 64.0f }, { "RingmodulatorVolume", 63.5f } });
    ASSERT_GT (maxError (ringFull, [&] (size_t i) { return middle[i]; }), 0.1 * peak) << "the ring is heard";
    EXPECT_LT (maxError (ringHalf, [&] (size_t i) { return 0.5 * (middle[i] + ringFull[i]); }), 2.0e-3 * peak);

    // The noise is added after the mixer's gain: the same noise at two volumes.
    std::vector<float> noise[2];
    for (int k = 0; k < 2; ++k)
    {
        const float volume = k == 0 ? 1.0f : 2.0f;
        const auto on = with ({ { "OscBalance", 64.0f }, { "OscMainvolume", volume }, { "NoiseVolume", 2.0f } });
        const auto off = with ({ { "OscBalance", 64.0f }, { "OscMainvolume", volume } });
        for (size_t i = 0; i < on.size(); ++i)
            noise[k].push_back (on[i] - off[i]);
    }
    ASSERT_GT (peakOf (noise[0]), 1.0e-4) << "the noise is heard";
    EXPECT_LT (maxError (noise[1], [&] (size_t i) { return noise[0][i]; }), 2.0e-2 * peakOf (noise[0]));
}

// The native amplifier and pan act after the filters, so each is read as a
// per-sample ratio to the same voice without it: the velocity gain
// (u - 1) x AmpVelocity + 1; the punch 1 + 1.25 x intensity x the punch level,
// which starts at 1 and is multiplied by exp(-1 / (0.012 rate)) before each
// sample; the patch volume destination's 1 + 2 d(1); and the constant-power
// pan cos and sin of (pan + 1) pi / 4, times sqrt 2, with the pan Panorama +
// velocity x PanoramaVelocity, held to -1..1.
TEST (WavelornVoiceRender, TheNativeAmplifierAndPanScaleTheFilteredVoice)
{
    using Settings = std::vector<std::pair<const char*, float>>;
    const auto reference = nativeVoice ({}, 64);
    ASSERT_GT (peakOf (reference.left), 0.01);
    const double u = 64.0 / 127.0;
    const double factor = std::exp (-1.0 / (48000.0 * 0.012));
    const double s2 = std::sqrt (2.0);
    const double slot = (63.0 / 64.0) * (64.0 / 127.0); // the native matrix's amount 127
    const auto panGains = [&] (double pan) {
        const double angle = (std::clamp (pan, -1.0, 1.0) + 1.0) * M_PI * 0.25;
        return std::pair { std::cos (angle) * s2, std::sin (angle) * s2 };
    };
    const struct
    {
        const char* what;
        Settings settings;
        std::function<double (size_t)> left, right;
    } cases[] = {
        { "full velocity gain", { { "AmpVelocity", 127.0f } },
          [&] (size_t) { return (u - 1.0) * (63.0 / 64.0) + 1.0; }, [&] (size_t) { return (u - 1.0) * (63.0 / 64.0) + 1.0; } },
        { "inverted velocity gain", { { "AmpVelocity", 0.0f } }, [&] (size_t) { return 2.0 - u; },
          [&] (size_t) { return 2.0 - u; } },
        { "full punch", { { "PunchIntensity", 127.0f } },
          [&] (size_t i) { return 1.0 + 1.25 * std::pow (factor, (double) i + 1.0); },
          [&] (size_t i) { return 1.0 + 1.25 * std::pow (factor, (double) i + 1.0); } },
        { "half punch", { { "PunchIntensity", 63.5f } },
          [&] (size_t i) { return 1.0 + 0.625 * std::pow (factor, (double) i + 1.0); },
          [&] (size_t i) { return 1.0 + 0.625 * std::pow (factor, (double) i + 1.0); } },
        // "10% constant" into "Patch Volume" by a matrix slot: 1 + 2 d(1).
        { "patch volume raised", { { "Assign1Source", 33.0f }, { "Assign1Destination", 1.0f }, { "Assign1Amount", 127.0f } },
          [&] (size_t) { return 1.0 + 0.2 * slot; }, [&] (size_t) { return 1.0 + 0.2 * slot; } },
        { "patch volume lowered", { { "Assign1Source", 33.0f }, { "Assign1Destination", 1.0f }, { "Assign1Amount", 0.0f } },
          [&] (size_t) { return 1.0 - 0.2 * 64.0 / 127.0; }, [&] (size_t) { return 1.0 - 0.2 * 64.0 / 127.0; } },
        { "hard left", { { "Panorama", 0.0f } }, [&] (size_t) { return panGains (-1.0).first; },
          [&] (size_t) { return panGains (-1.0).second; } },
        { "half right", { { "Panorama", 96.0f } }, [&] (size_t) { return panGains (0.5).first; },
          [&] (size_t) { return panGains (0.5).second; } },
        { "velocity to the right", { { "PanoramaVelocity", 127.0f } },
          [&] (size_t) { return panGains (u * 63.0 / 64.0).first; },
          [&] (size_t) { return panGains (u * 63.0 / 64.0).second; } },
        { "beyond hard right", { { "Panorama", 127.0f }, { "PanoramaVelocity", 127.0f } },
          [&] (size_t) { return panGains (1.0).first; }, [&] (size_t) { return panGains (1.0).second; } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto voice = nativeVoice (c.settings, 64);
        ASSERT_EQ (voice.left.size(), reference.left.size());
        double worst[2] = {};
        for (size_t i = 0; i < voice.left.size(); ++i)
        {
            worst[0] = std::max (worst[0], std::abs (voice.left[i] - c.left (i) * reference.left[i]));
            worst[1] = std::max (worst[1], std::abs (voice.right[i] - c.right (i) * reference.right[i]));
        }
        EXPECT_LT (worst[0], 1.0e-5 * peakOf (reference.left)) << "left";
        EXPECT_LT (worst[1], 1.0e-5 * peakOf (reference.right)) << "right";
    }
}
