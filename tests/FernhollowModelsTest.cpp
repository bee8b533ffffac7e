// Fernhollow's sound models, each heard through one call of one individual:
// the pitch, spectrum band, event rate, swell, pass-by or strike time that
// the model's knobs set, and the modes a struck object rings with.
#include "SignalTestSupport.h"

#include "hosted/fernhollow/engine/FernhollowModels.h"

#include <juce_dsp/juce_dsp.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace brvl_fernhollow;
using namespace brimvale::test;

namespace
{
constexpr double rate = 48000.0;

int modelIndex (int phony, const char* name)
{
    int count = 0;
    const auto* table = modelTable (phony, &count);
    for (int i = 0; i < count; ++i)
        if (std::strcmp (table[i].name, name) == 0)
            return i;
    ADD_FAILURE() << "no model " << name;
    return 0;
}

// One individual at the centre (pitch, Q and rate factors 1) of a slot whose
// envelope is flat from the first to the last sample of the call.
struct OneCall
{
    juce::Random rng { 20240611 };
    std::array<float, 8> k {};
    ModelContext context;
    Individual ind;

    OneCall (int phony, const char* name)
    {
        context.sampleRate = rate;
        context.rng = &rng;
        context.k = k.data();
        context.phony = phony;
        context.model = modelIndex (phony, name);
        context.attack = context.decay = 0.0f;
        context.jitter = 0.0f;
        context.weather = 0.0f;
        ind.reflectionLine.assign (4096, 0.0f);
        sizeThunderBuffers (ind, rate);
    }

    // The call's first `seconds` (the whole call when it is shorter); the
    // call lasts `seconds` unless the model sounds continuously. `before`
    // runs ahead of each sample with its index (to turn a knob in the call
    // or to watch the individual).
    template <typename Before>
    std::vector<float> play (float seconds, Before&& before)
    {
        context.duration = seconds;
        startEvent (context, ind);
        const int n = std::min (ind.length, (int) (seconds * rate));
        std::vector<float> out ((size_t) n);
        for (int i = 0; i < n; ++i)
        {
            before (i);
            ind.side = 0.0f;
            out[(size_t) i] = renderEventSample (context, ind, (float) ind.count / (float) ind.length);
            ++ind.count;
        }
        return out;
    }
    std::vector<float> play (float seconds)
    {
        return play (seconds, [] (int) {});
    }
};

// Power spectrum averaged over 4096-sample Hann windows, half overlapping.
struct AveragedSpectrum
{
    static constexpr int order = 12, size = 1 << order;
    std::vector<double> power = std::vector<double> (size / 2 + 1, 0.0);

    explicit AveragedSpectrum (const std::vector<float>& x)
    {
        juce::dsp::FFT fft (order);
        std::vector<float> frame (2 * size);
        int frames = 0;
        for (size_t start = 0; start + size <= x.size(); start += size / 2, ++frames)
        {
            std::fill (frame.begin(), frame.end(), 0.0f);
            for (int i = 0; i < size; ++i)
                frame[(size_t) i] = x[start + (size_t) i]
                                    * (float) (0.5 - 0.5 * std::cos (juce::MathConstants<double>::twoPi * i / (size - 1)));
            fft.performFrequencyOnlyForwardTransform (frame.data());
            for (int b = 0; b <= size / 2; ++b)
                power[(size_t) b] += (double) frame[(size_t) b] * frame[(size_t) b];
        }
        for (auto& p : power)
            p /= std::max (frames, 1);
    }

    static double binHz() { return rate / size; }

    double band (double lo, double hi) const
    {
        double sum = 0.0;
        for (int b = (int) std::ceil (lo / binHz()); b <= std::min ((int) (hi / binHz()), size / 2); ++b)
            sum += power[(size_t) b];
        return sum;
    }

    // The lowest local maximum within `db` of the strongest bin of the band.
    double firstPeak (double lo, double hi, double db) const
    {
        const int first = (int) std::ceil (lo / binHz()), last = std::min ((int) (hi / binHz()), size / 2 - 1);
        const double floor = power[(size_t) (strongest (lo, hi) / binHz())] * std::pow (10.0, -db / 10.0);
        for (int b = first + 1; b < last; ++b)
            if (power[(size_t) b] > floor && power[(size_t) b] >= power[(size_t) b - 1] && power[(size_t) b] >= power[(size_t) b + 1])
                return b * binHz();
        return 0.0;
    }

    // The frequency below which half of the band's power lies.
    double median (double lo, double hi) const
    {
        const double half = 0.5 * band (lo, hi);
        double sum = 0.0;
        for (int b = (int) std::ceil (lo / binHz()); b <= std::min ((int) (hi / binHz()), size / 2); ++b)
            if ((sum += power[(size_t) b]) >= half)
                return b * binHz();
        return hi;
    }

    double strongest (double lo, double hi) const
    {
        int best = (int) std::ceil (lo / binHz());
        for (int b = best; b <= std::min ((int) (hi / binHz()), size / 2); ++b)
            if (power[(size_t) b] > power[(size_t) best])
                best = b;
        return best * binHz();
    }
};

double windowRms (const std::vector<float>& x, double fromSeconds, double toSeconds)
{
    return rmsOf (x, (size_t) (fromSeconds * rate), (size_t) (toSeconds * rate));
}

bool allFinite (const std::vector<float>& x)
{
    return std::all_of (x.begin(), x.end(), [] (float v) { return std::isfinite (v); });
}

// The peak of each burst of a pulsed call: a burst is a run of samples above
// 2 % of the call's peak with no gap longer than `gapSeconds`.
std::vector<float> pulsePeaks (const std::vector<float>& x, double gapSeconds)
{
    const float loudest = peakOf (x);
    std::vector<float> pulses;
    size_t last = 0;
    for (size_t i = 0; i < x.size(); ++i)
    {
        if (std::abs (x[i]) < 0.02f * loudest)
            continue;
        if (pulses.empty() || i - last > (size_t) (gapSeconds * rate))
            pulses.push_back (0.0f);
        pulses.back() = std::max (pulses.back(), std::abs (x[i]));
        last = i;
    }
    return pulses;
}
} // namespace

//==============================================================================
// "Impact" tunes the click's one mode: 5000 k3 + 1200 Hz, from 1200 to 6200.
// The drops and their draws do not depend on it, so what a call with clicks
// adds to one without is the ringing of that mode alone.
TEST (FernhollowWaterModels, RainImpactRingsItsModeAtTheKnobsFrequency)
{
    const auto rain = [] (float impact) {
        OneCall call (1, "Rain");
        call.k = { 1.0f, 0.0f, 0.0f, impact, 0.0f, 0.3f, 0.0f, 0.0f }; // big drops near 680 Hz, no bed
        return call.play (4.0f);
    };
    const auto dry = rain (0.0f);
    ASSERT_TRUE (allFinite (dry));
    for (const float impact : { 1.0f, 0.4f })
    {
        auto clicks = rain (impact);
        ASSERT_TRUE (allFinite (clicks));
        for (size_t i = 0; i < clicks.size(); ++i)
            clicks[i] -= dry[i];
        ASSERT_GT (rmsOf (clicks, 0, clicks.size()), 1.0e-4) << "Impact " << impact;
        const AveragedSpectrum spectrum (clicks);
        const double mode = 5000.0 * impact + 1200.0;
        EXPECT_NEAR (spectrum.strongest (200.0, 15000.0), mode, 0.12 * mode) << "Impact " << impact;
    }
}

// "Swell Depth" at 1 lets the bubbles and the roar die away at the start of
// each swell and come back at its crest; at 0 the surf is steady.
TEST (FernhollowWaterModels, SurfBreathesWithItsSwell)
{
    struct Case { float depth; double lowest, highest; };
    for (const auto& c : { Case { 1.0f, 0.0, 0.1 }, Case { 0.0f, 0.6, 1.7 } })
    {
        OneCall call (1, "Surf");
        call.k = { 0.5f, 0.5f, 1.0f, c.depth, 0.5f, 0.3f, 0.0f, 0.3f }; // swell 0.38 Hz: crest at 1.32 s
        const auto out = call.play (2.6f);
        ASSERT_TRUE (allFinite (out));
        const double trough = windowRms (out, 0.0, 0.1), crest = windowRms (out, 1.22, 1.42);
        ASSERT_GT (crest, 0.0);
        EXPECT_GE (trough / crest, c.lowest) << "Swell Depth " << c.depth;
        EXPECT_LE (trough / crest, c.highest) << "Swell Depth " << c.depth;
    }
}

// "Flow" multiplies the stream's bubble rate by 1.8 k2 + 0.4: from 0.4 to 2.2
// times, so the bubbling is sqrt(5.5) = 2.35 times as loud.
TEST (FernhollowWaterModels, StreamFlowSetsHowManyBubblesRise)
{
    auto level = [] (float flow) {
        OneCall call (1, "Stream");
        call.k = { 0.5f, 0.5f, flow, 0.0f, 0.0f, 0.1f, 0.0f, 0.3f }; // no roar bed
        const auto out = call.play (6.0f);
        EXPECT_TRUE (allFinite (out));
        return windowRms (out, 0.5, 6.0);
    };
    EXPECT_NEAR (level (1.0f) / level (0.0f), std::sqrt (2.2 / 0.4), 0.4);
}

// "Rainfall" sounds for as long as it is left on, and "Canopy" closes its
// low-pass from 16 kHz to 5 kHz: small bright drops lose most of their top.
TEST (FernhollowWaterModels, RainfallIsContinuousAndItsCanopyDarkensIt)
{
    auto highShare = [] (float canopy) {
        OneCall call (1, "Rainfall");
        call.k = { 0.0f, 0.0f, 0.5f, 0.0f, canopy, 0.6f, 0.0f, 0.0f }; // drops near 9 kHz, no bed
        const auto out = call.play (0.5f);
        EXPECT_GT (call.ind.length, 100 * (int) rate) << "a continuous layer";
        EXPECT_EQ (out.size(), (size_t) (0.5 * rate)) << "the call outlasts a half-second duration";
        EXPECT_GT (windowRms (out, 0.45, 0.5), 0.0) << "still sounding";
        const AveragedSpectrum spectrum (out);
        return spectrum.band (8000.0, 20000.0) / spectrum.band (50.0, 3000.0);
    };
    // A one-pole at 5 kHz against one at 16 kHz: the top loses three times
    // (or more) as much as the bottom.
    const double open = highShare (0.0f), closed = highShare (1.0f);
    EXPECT_GT (open, 1.0) << "the drops are bright";
    EXPECT_LT (closed, open / 3.0);
}

// "Swell Depth" makes the ocean's level follow the two slow swells; at 0 the
// roar and bubbles hold one level.
TEST (FernhollowWaterModels, OceanSurfLevelFollowsItsSwellDepth)
{
    auto swing = [] (float depth) {
        OneCall call (1, "Ocean Surf");
        call.k = { 0.5f, 0.5f, 1.0f, depth, 0.5f, 0.5f, 0.5f, 0.3f }; // swells of 3.7 s and 6.1 s
        const auto out = call.play (8.0f);
        EXPECT_TRUE (allFinite (out));
        double lowest = 1e9, highest = 0.0;
        for (double t = 0.0; t + 0.25 <= 8.0; t += 0.25)
        {
            const double r = windowRms (out, t, t + 0.25);
            lowest = std::min (lowest, r);
            highest = std::max (highest, r);
        }
        return highest / std::max (lowest, 1e-9);
    };
    EXPECT_GT (swing (1.0f), 5.0);
    EXPECT_LT (swing (0.0f), 1.6);
}

// "Surface Pitch" sets the panel's lowest mode, 1500 k2 + 90 Hz: the first
// peak of the spectrum (the higher modes ring longer and are louder).
TEST (FernhollowWaterModels, RainSurfaceRingsThePanelAtItsSurfacePitch)
{
    for (const float pitch : { 0.2f, 0.6f })
    {
        OneCall call (1, "Rain Surface");
        call.k = { 0.0f, 0.0f, pitch, 0.5f, 0.5f, 0.3f, 0.0f, 0.0f }; // drop bubbles near 10.9 kHz, no bed
        const auto out = call.play (4.0f);
        ASSERT_TRUE (allFinite (out));
        const AveragedSpectrum spectrum (out);
        const double lowest = 1500.0 * pitch + 90.0;
        EXPECT_NEAR (spectrum.firstPeak (100.0, 9000.0, 20.0), lowest, juce::jmax (0.04 * lowest, 2.0 * AveragedSpectrum::binHz()))
            << "Surface Pitch " << pitch;
    }
}

// "Crackle Rate" sets 3 + 260 k2 crackles a second: the crackling's energy
// grows with the count, 16 to 133 crackles a second is sqrt(133/16) = 2.9 times.
TEST (FernhollowWaterModels, FireCrackleRateSetsHowOftenItPops)
{
    auto level = [] (float crackleRate) {
        OneCall call (1, "Fire");
        call.k = { 0.3f, 0.3f, crackleRate, 0.5f, 0.0f, 0.5f, 0.0f, 0.0f }; // no rumble, hiss or spit
        const auto out = call.play (20.0f);
        EXPECT_TRUE (allFinite (out));
        return windowRms (out, 0.0, 20.0);
    };
    EXPECT_NEAR (level (0.5f) / level (0.05f), std::sqrt (133.0 / 16.0), 0.6);
}

//==============================================================================
// The Aeolian tones of the obstacles are shed at 0.2 V / D, four sizes half
// an octave apart around the nominal D0: twice the wind speed, twice the pitch.
TEST (FernhollowWindModels, WindsAeolianToneFollowsTheSpeed)
{
    std::vector<double> centres;
    for (const float speed : { 0.25f, 0.5f })
    {
        OneCall call (1, "Wind");
        call.k = { speed, 0.0f, 0.05f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f }; // steady, narrowest spread, Q 17
        const auto out = call.play (3.0f);
        ASSERT_TRUE (allFinite (out));
        const AveragedSpectrum spectrum (out);
        const double tone = 0.2 * (0.5 + 24.0 * speed) / (0.09 * 0.05 + 0.0012);
        double sum = 0.0, weighted = 0.0;
        for (int b = (int) (0.6 * tone / AveragedSpectrum::binHz()); b <= (int) (1.6 * tone / AveragedSpectrum::binHz()); ++b)
        {
            sum += spectrum.power[(size_t) b];
            weighted += spectrum.power[(size_t) b] * b * AveragedSpectrum::binHz();
        }
        centres.push_back (weighted / sum);
        EXPECT_NEAR (centres.back(), tone, 0.1 * tone) << "Speed " << speed;
        EXPECT_GT (spectrum.band (0.8 * tone, 1.25 * tone), 10.0 * spectrum.band (3.0 * tone, 3.45 * tone))
            << "the tone stands above the turbulence";
    }
    EXPECT_NEAR (centres[1] / centres[0], 12.5 / 6.5, 0.06);
}

// A vehicle passes: loudest at the middle of the call, where it is closest
// (H = G gives half the gain, 1/(1 + 4.9) at a tenth of the way, and the
// ground comb takes less away close by), the same on the way in and out.
TEST (FernhollowWindModels, DistantRoadIsLoudestAsItPassesClosest)
{
    OneCall call (2, "Distant Road");
    call.k = { 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.0f, 0.5f, 0.5f }; // no engine tone
    const auto out = call.play (10.0f);
    ASSERT_TRUE (allFinite (out));
    double loudest = 0.0, at = 0.0;
    for (double t = 0.0; t + 0.25 <= 10.0; t += 0.25)
        if (const double r = windowRms (out, t, t + 0.25); r > loudest)
        {
            loudest = r;
            at = t + 0.125;
        }
    EXPECT_NEAR (at, 5.0, 0.75) << "closest at the middle of the call";
    const double early = windowRms (out, 0.5, 1.5), middle = windowRms (out, 4.5, 5.5), late = windowRms (out, 8.5, 9.5);
    ASSERT_GT (early, 0.0);
    EXPECT_GT (middle / early, 2.5) << "the distance alone gives 2.95 at a tenth of the way";
    EXPECT_NEAR (early / late, 1.0, 0.15);
}

// "Strike Position" puts the strike at 0.62 k0 + 0.08 of the call: 8 % at
// 0 and 70 % at 1; before it only the quiet approach rumbles.
TEST (FernhollowWindModels, ThunderAndRumbleStrikeWhereTheKnobPutsIt)
{
    struct Case { const char* model; float position; };
    for (const auto& c : { Case { "Thunder", 0.0f }, Case { "Thunder", 1.0f }, Case { "Rumble", 0.0f },
                           Case { "Rumble", 1.0f } })
    {
        OneCall call (1, c.model);
        call.k = { c.position, 0.5f, 0.5f, 1.0f, 0.5f, 0.5f, 0.5f, 0.0f }; // full punch
        const float seconds = 2.0f;
        const auto out = call.play (seconds);
        ASSERT_TRUE (allFinite (out)) << c.model;
        const float peak = peakOf (out);
        ASSERT_GT (peak, 0.0f) << c.model;
        size_t first = 0;
        while (first < out.size() && std::abs (out[first]) < 0.3f * peak)
            ++first;
        const double strike = (0.62 * c.position + 0.08) * seconds;
        EXPECT_NEAR (first / rate, strike, 0.02) << c.model << " Strike Position " << c.position;
        EXPECT_LT (peakOf (out, 0, (size_t) ((strike - 0.01) * rate)), 0.3f * peak) << c.model;
    }
}

// The crack rings the first burst through five band pairs whose taps start
// 0, 4, 9, 14 and 20 ms after the strike, each weighted and fading with its
// own time. With the burst made a single unit impulse, what the crack adds
// is the difference from the same call with a silent burst (the crack draws
// no random numbers, so everything else repeats sample for sample).
TEST (FernhollowWindModels, ThunderCrackTapsStartAtTheirDelays)
{
    constexpr double sr = 44100.0;
    constexpr int delays[5] = { 0, 176, 396, 617, 882 }; // trunc (44100 x delay)
    constexpr float weights[5] = { 1.0f, 0.75f, 0.55f, 0.38f, 0.24f };
    const std::array<float, 8> knobs { 0.0f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.0f };
    std::array<BandLimitPair, 5> pairs;
    std::array<float, 5> gains {};
    const auto render = [&] (bool impulse) {
        OneCall call (1, "Thunder");
        call.context.sampleRate = sr;
        sizeThunderBuffers (call.ind, sr);
        call.k = knobs;
        call.context.duration = 0.5f;
        startEvent (call.context, call.ind);
        std::fill (call.ind.burstA.begin(), call.ind.burstA.end(), 0.0f);
        if (impulse)
            call.ind.burstA[0] = 1.0f;
        pairs = call.ind.crackPairs;
        gains = call.ind.crackGains;
        std::vector<float> out ((size_t) call.ind.length);
        for (auto& y : out)
        {
            call.ind.side = 0.0f;
            y = renderEventSample (call.context, call.ind, (float) call.ind.count / (float) call.ind.length);
            ++call.ind.count;
        }
        return out;
    };
    const auto rung = render (true), plain = render (false);

    // The crack alone, from the strike on, as the five taps give it.
    constexpr int span = 1400;
    std::vector<double> expected (span, 0.0);
    const double fade = 0.3 * knobs[5] + 0.03;
    for (int t = 0; t < 5; ++t)
        for (int j = 0; delays[t] + j < span; ++j)
            expected[(size_t) (delays[t] + j)] += pairs[(size_t) t].process (j == 0 ? 1.0f : 0.0f)
                                                  * std::exp (-(j / sr) / (fade * gains[(size_t) t])) * weights[t] * 0.9;

    size_t strike = 0;
    while (strike < rung.size() && rung[strike] == plain[strike])
        ++strike;
    ASSERT_LT (strike + span, rung.size());
    EXPECT_NEAR ((double) strike / (double) rung.size(), 0.08, 0.001) << "the strike at k0 = 0";
    const double scale = (rung[strike] - plain[strike]) / expected[0];
    double largest = 0.0;
    for (double e : expected)
        largest = std::max (largest, std::abs (e * scale));
    for (int i = 0; i < span; ++i)
        ASSERT_NEAR (rung[strike + (size_t) i] - plain[strike + (size_t) i], scale * expected[(size_t) i], 1.0e-4 * largest)
            << "crack sample " << i;
}

// "Rumble" rings its crack through five modes at 98 P x ratio^(1.2 k4 + 0.4)
// weighted as the crack taps, and its three punches at 55, 78 and 44 Hz x
// (0.5 k3 + 0.75) P with gains 1, 0.55 and 0.65 x (2.2 k3 + 0.4), each lifted
// by the tilt rule; P = 2^(2 (k1 - 0.5)) is the "Rumble Band" pitch.
TEST (FernhollowWindModels, RumbleModesSitWhereTheKnobsPutThem)
{
    const float ratios[5] = { 1.0f, 2.16f, 4.0f, 7.03f, 11.13f };
    const float weights[5] = { 1.0f, 0.75f, 0.55f, 0.38f, 0.24f };
    const auto tilt = [] (double f) {
        const double here = std::max (std::sin (juce::MathConstants<double>::twoPi * f / rate), 0.018);
        return juce::jlimit (1.0, 10.0, std::sin (juce::MathConstants<double>::twoPi * 2000.0 / rate) / here);
    };
    struct Case { float k1, k3, k4; };
    for (const auto& c : { Case { 0.5f, 0.0f, 0.0f }, Case { 0.5f, 1.0f, 1.0f }, Case { 1.0f, 0.5f, 0.5f } })
    {
        OneCall call (1, "Rumble");
        call.k = { 0.5f, c.k1, 0.5f, c.k3, c.k4, 0.5f, 0.5f, 0.5f };
        call.context.duration = 1.0f;
        startEvent (call.context, call.ind);
        const auto& bank = call.ind.modes;
        ASSERT_EQ (bank.count, 8);
        const double P = std::exp2 (2.0 * (c.k1 - 0.5)), K = 1.2 * c.k4 + 0.4;
        const double Mp = 0.5 * c.k3 + 0.75, Gp = 2.2 * c.k3 + 0.4;
        const double punchHz[3] = { 55.0, 78.0, 44.0 }, punchGain[3] = { 1.0, 0.55, 0.65 };
        for (int i = 0; i < 8; ++i)
        {
            const double f = i < 5 ? std::min (std::pow (ratios[i], K) * 98.0 * P, 16000.0) : punchHz[i - 5] * Mp * P;
            const double g = (i < 5 ? weights[i] : punchGain[i - 5] * Gp) * tilt (f);
            EXPECT_NEAR (bank.freq[(size_t) i], f, 1.0e-4 * f) << "mode " << i << " k4 " << c.k4;
            EXPECT_NEAR (bank.gain[(size_t) i], g, 1.0e-4 * g) << "mode " << i << " k3 " << c.k3;
        }
    }
}

//==============================================================================
// Each animal voice sounds where its pitch knob puts it: the wing resonance
// of the crickets, the tymbal, the frog's vocal sac, the dominant band of the
// anuran and the owl's and songbird's voices.
TEST (FernhollowAnimalModels, EachVoiceSoundsAtItsKnobsPitch)
{
    struct Case { const char* model; std::array<float, 8> k; double hz, tolerance; };
    const Case cases[] = {
        { "Cricket", { 0.0f, 0.5f, 0.0f, 0.5f, 0.5f, 0.5f, 0.0f, 0.0f }, 2000.0, 0.04 },  // 6000 k0 + 2000
        { "Cricket", { 0.5f, 0.5f, 0.0f, 0.5f, 0.5f, 0.5f, 0.0f, 0.0f }, 5000.0, 0.04 },
        { "Katydid", { 1.0f, 0.5f, 0.0f, 0.5f, 0.5f, 0.5f, 0.0f, 0.0f }, 8000.0, 0.04 },
        { "Cicada", { 0.2f, 0.5f, 0.5f, 5.0f / 9.0f, 0.5f, 0.9f, 0.0f, 0.5f }, 4000.0, 0.04 }, // 12500 k0 + 1500
        { "Frog", { 0.5f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f }, 285.6, 0.08 },      // sac 0.35 x 1.6 x 510
        { "Anuran", { 0.1f, 0.0f, 0.3f, 0.0f, 0.0f, 0.0f, 0.5f, 0.5f }, 2010.0, 0.05 },   // 6200 k2 + 150
        { "Owl", { 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f }, 220.0, 0.03 },       // 700 k0 + 220
        { "Owl", { 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f }, 920.0, 0.03 },
        { "Songbird", { 0.5f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f }, 2000.0, 0.06 }, // 1800 rising to 2000
    };
    for (const auto& c : cases)
    {
        OneCall call (0, c.model);
        call.k = c.k;
        call.context.attack = call.context.decay = 0.1f;
        const auto out = call.play (1.0f);
        ASSERT_TRUE (allFinite (out)) << c.model;
        ASSERT_GT (rmsOf (out, 0, out.size()), 1.0e-5) << c.model;
        const AveragedSpectrum spectrum (out);
        EXPECT_NEAR (spectrum.strongest (100.0, 16000.0), c.hz, std::max (c.tolerance * c.hz, 15.0))
            << c.model << " k0 " << c.k[0];
    }
}

// A mode at or above 0.47 of the sample rate is never made: a cricket at the
// top of its pitch at 22.05 kHz keeps its 8 kHz wing and the 4080 Hz body but
// not the 16160 Hz overtone. "Ribs" sets how many clicks one tymbal
// buckling gives: 2 at 0, 7 at 1.
TEST (FernhollowAnimalModels, HighModesAreRefusedAndRibsFollowTheirKnob)
{
    OneCall cricket (0, "Cricket");
    cricket.k = { 1.0f, 0.5f, 0.0f, 0.5f, 0.5f, 0.5f, 0.0f, 0.0f };
    cricket.context.sampleRate = 22050.0;
    cricket.context.duration = 0.5f;
    startEvent (cricket.context, cricket.ind);
    ASSERT_EQ (cricket.ind.modes.count, 2);
    EXPECT_NEAR (cricket.ind.modes.freq[0], 8000.0f, 0.01f);
    EXPECT_NEAR (cricket.ind.modes.freq[1], 4080.0f, 0.01f);

    struct Ribs { float knob; int clicks; };
    for (const auto& c : { Ribs { 0.0f, 2 }, Ribs { 0.5f, 4 }, Ribs { 1.0f, 7 } })
    {
        OneCall cicada (0, "Cicada");
        cicada.k = { 0.2f, 0.5f, c.knob, 0.0f, 0.5f, 0.5f, 0.0f, 0.5f }; // 150 buckles a second
        cicada.context.duration = 1.0f;
        startEvent (cicada.context, cicada.ind);
        int clicks = 0;
        for (int i = 0; i < 300; ++i) // most of one 320-sample muscle cycle
        {
            const int before = cicada.ind.ribIndex;
            renderEventSample (cicada.context, cicada.ind, (float) cicada.ind.count / (float) cicada.ind.length);
            ++cicada.ind.count;
            clicks += cicada.ind.ribIndex > before ? 1 : 0;
        }
        EXPECT_EQ (clicks, c.clicks) << "Ribs " << c.knob;
    }
}

// The frog's larynx pulses alternate strong and weak: a weight of 1, then
// 0.55, each scaled by 0.75 .. 1, so every weak pulse rings below both of
// its strong neighbours, whatever the jitter.
TEST (FernhollowAnimalModels, FrogPulsesAlternateStrongAndWeak)
{
    for (const float jitter : { 0.0f, 1.0f })
    {
        OneCall frog (0, "Frog");
        frog.k = { 0.5f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f }; // 12 pulses a second, no rasp
        frog.context.jitter = jitter;
        frog.context.attack = frog.context.decay = 0.0f;
        const auto out = frog.play (1.5f);
        ASSERT_TRUE (allFinite (out));
        ASSERT_GT (peakOf (out), 0.0f);
        // Each pulse rings for a few milliseconds; the next comes 80 ms later.
        const auto pulses = pulsePeaks (out, 0.04);
        ASSERT_GE (pulses.size(), 8u) << "jitter " << jitter;
        for (size_t n = 1; n + 1 < pulses.size(); n += 2)
        {
            EXPECT_LT (pulses[n], 0.8f * pulses[n - 1]) << "pulse " << n << ", jitter " << jitter;
            EXPECT_LT (pulses[n], 0.8f * pulses[n + 1]) << "pulse " << n << ", jitter " << jitter;
        }
    }
}

// A drawn pitch curve moves the voice by up to six octaves either way at
// full depth: flat at the top it sounds 64 times higher, at the middle it
// leaves the pitch alone. A drawn amplitude curve at 0 silences the call
// at full depth and does nothing at depth 0.
TEST (FernhollowAnimalModels, DrawnCurvesMoveThePitchAndShapeTheLevel)
{
    struct Pitch { float curve, depth; double hz; };
    for (const auto& c : { Pitch { 1.0f, 1.0f, 220.0 * 64.0 }, Pitch { 0.5f, 1.0f, 220.0 }, Pitch { 1.0f, 0.5f, 220.0 * 8.0 },
                           Pitch { 0.0f, 0.5f, 220.0 / 8.0 } })
    {
        brimvale::plugins::DrawnCurve curve (64, 0.0f, 1.0f, c.curve);
        OneCall owl (0, "Owl");
        owl.k = {};
        owl.context.attack = owl.context.decay = 0.1f;
        owl.context.drawPitch = true;
        owl.context.drawDepth = c.depth;
        owl.context.pitchCurve = &curve;
        const auto out = owl.play (1.0f);
        ASSERT_TRUE (allFinite (out));
        const AveragedSpectrum spectrum (out);
        EXPECT_NEAR (spectrum.strongest (10.0, 16000.0), c.hz, std::max (0.02 * c.hz, 15.0))
            << "curve " << c.curve << ", depth " << c.depth;
    }

    struct Level { float curve, depth; bool silent; };
    for (const auto& c : { Level { 0.0f, 1.0f, true }, Level { 0.0f, 0.0f, false }, Level { 1.0f, 1.0f, false } })
    {
        brimvale::plugins::DrawnCurve curve (64, 0.0f, 1.0f, c.curve);
        OneCall owl (0, "Owl");
        owl.k = {};
        owl.context.drawAmp = true;
        owl.context.drawDepth = c.depth;
        owl.context.ampCurve = &curve;
        const auto out = owl.play (0.3f);
        if (c.silent)
            EXPECT_EQ (peakOf (out), 0.0f) << "curve " << c.curve << ", depth " << c.depth;
        else
            EXPECT_GT (peakOf (out), 0.1f) << "curve " << c.curve << ", depth " << c.depth;
    }
}

// The owl's hoot at "2nd Harm" 0: a sine whose second harmonic is 45 dB and
// third 71 dB below the fundamental; the vocal-tract formant on the
// fundamental takes about 5.5 and 7.5 dB more off them.
TEST (FernhollowAnimalModels, OwlHarmonicsSitFarBelowItsHoot)
{
    OneCall owl (0, "Owl");
    owl.k = {}; // 220 Hz, no tremolo, no rise, no breath
    owl.context.attack = owl.context.decay = 0.3f;
    const auto call = owl.play (2.0f);
    ASSERT_TRUE (allFinite (call));
    const std::vector<float> steady (call.begin() + (std::ptrdiff_t) (0.65 * rate), call.begin() + (std::ptrdiff_t) (1.35 * rate));
    const AveragedSpectrum spectrum (steady);
    const double h1 = spectrum.band (195.0, 245.0), h2 = spectrum.band (415.0, 465.0), h3 = spectrum.band (635.0, 685.0);
    ASSERT_GT (h1, 0.0);
    EXPECT_NEAR (10.0 * std::log10 (h2 / h1), -50.5, 3.0);
    EXPECT_NEAR (10.0 * std::log10 (h3 / h1), -78.5, 4.0);
}

//==============================================================================
// The mode sets of the struck and driven objects, as their knobs shape them.
TEST (FernhollowObjectModels, ModeSetsFollowTheirKnobs)
{
    // "Machinery" at a 2000 Hz housing keeps its partials up to the fifth
    // (13000 Hz); the sixth (17184 Hz) ends the set.
    OneCall machine (2, "Machinery");
    machine.k = { 1.0f, 0.0f, 0.5f, 0.0f, 0.5f, 0.2f, 0.0f, 0.0f };
    machine.context.pitchRatio = 2000.0f / 960.0f;
    machine.context.duration = 0.5f;
    startEvent (machine.context, machine.ind);
    ASSERT_EQ (machine.ind.modes.count, 5);
    EXPECT_NEAR (machine.ind.modes.freq[4], 13000.0f, 1.0f);

    // "Beating" adds a partner beside each bar mode, only above 0.02.
    struct Beat { float beating; int modes; };
    for (const auto& c : { Beat { 0.0f, 5 }, Beat { 0.02f, 5 }, Beat { 0.5f, 10 } })
    {
        OneCall bar (2, "Metal Bar");
        bar.k = { 1.0f, 0.5f, 0.0f, c.beating, 0.5f, 0.5f, 0.0f, 0.0f };
        bar.context.duration = 0.5f;
        startEvent (bar.context, bar.ind);
        EXPECT_EQ (bar.ind.modes.count, c.modes) << "Beating " << c.beating;
    }

    // "Aspect" reshapes the plate: from one pitch, the next mode above the
    // lowest sits 2.36 times higher on a near-square plate (k1 0) and 1.23
    // times on a long one (k1 1). Split partners sit within 2 % of theirs.
    struct Aspect { float aspect; double ratio; };
    for (const auto& model : { "Plate Impact", "Bell", "Plate Shear" })
        for (const auto& c : { Aspect { 0.0f, 5.21 / 2.21 }, Aspect { 1.0f, 16.25 / 13.25 } })
        {
            OneCall plate (2, model);
            plate.k = { 0.5f, c.aspect, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f };
            plate.context.duration = 0.5f;
            startEvent (plate.context, plate.ind);
            const auto& modes = plate.ind.modes;
            ASSERT_GT (modes.count, 2) << model;
            const float lowest = *std::min_element (modes.freq.begin(), modes.freq.begin() + modes.count);
            EXPECT_NEAR (lowest, 229.0f, 0.01f) << model << ": 430 k0 + 14";
            float next = 1.0e9f;
            for (int i = 0; i < modes.count; ++i)
                if (modes.freq[(size_t) i] > 1.05f * lowest)
                    next = std::min (next, modes.freq[(size_t) i]);
            EXPECT_NEAR (next / lowest, c.ratio, 0.01) << model << " Aspect " << c.aspect;
        }
}

// "Plate Impact" and "Bell" strike once, at the start of each call: the ring
// dies away within the call, and the next call strikes again.
TEST (FernhollowObjectModels, PlatesAndBellsStrikeOncePerCall)
{
    for (const auto* model : { "Plate Impact", "Bell" })
    {
        OneCall plate (2, model);
        plate.k = { 0.5f, 0.3f, 0.5f, 0.5f, 0.5f, 0.0f, 0.0f, 0.0f }; // short decay, no sub body
        for (int callNumber = 0; callNumber < 2; ++callNumber)
        {
            const auto out = plate.play (1.0f);
            ASSERT_TRUE (allFinite (out)) << model;
            const double strike = windowRms (out, 0.0, 0.05), end = windowRms (out, 0.8, 0.9);
            ASSERT_GT (strike, 1.0e-4) << model << " call " << callNumber;
            EXPECT_LT (end, 0.01 * strike) << model << " call " << callNumber;
        }
    }
}

// "Rate" sets how often the machine's drive thumps: 1 + 60 k5 a second.
TEST (FernhollowObjectModels, MachineryThumpsAtItsRate)
{
    struct Case { float rateKnob; size_t thumps; };
    for (const auto& c : { Case { 0.0f, 1 }, Case { 0.05f, 4 }, Case { 0.15f, 10 } })
    {
        OneCall machine (2, "Machinery");
        machine.k = { 0.3f, 0.0f, 0.5f, 0.0f, 0.0f, c.rateKnob, 0.0f, 0.0f }; // no clatter, no load
        const auto out = machine.play (1.05f);
        ASSERT_TRUE (allFinite (out));
        ASSERT_GT (peakOf (out), 0.0f);
        EXPECT_EQ (pulsePeaks (out, 0.03).size(), c.thumps) << "Rate " << c.rateKnob;
    }
}

// The tails: "Thunder" bands noise through pairs from 35 P to 700 P Hz,
// "Rumble" through resonators at 49 P x 1 .. 10.1 (49 P to 495 P Hz), with
// P = 2^(2 (k1 - 0.5)) the "Rumble Band" pitch. Long after the strike (the
// crack, thumps and punch modes long gone) the tail holds nearly all of the
// sound inside its band, and a band an octave up (k1 from 0.5 to 1) moves
// it by a factor of two.
TEST (FernhollowWindModels, ThunderAndRumbleTailsSitInTheirRumbleBand)
{
    const float seconds = 4.0f; // the strike at 0.32 s (k0 = 0)
    auto tailOf = [seconds] (const char* model, float k1) {
        OneCall call (1, model);
        call.k = { 0.0f, k1, 0.5f, 0.5f, 0.5f, 0.0f, 1.0f, 0.0f }; // slowest tail, fewest re-arrivals
        const auto out = call.play (seconds);
        EXPECT_TRUE (allFinite (out)) << model;
        return std::vector<float> (out.begin() + (std::ptrdiff_t) (1.0 * rate), out.end());
    };
    for (const char* model : { "Thunder", "Rumble" })
    {
        double medians[2] {};
        for (int high = 0; high < 2; ++high)
        {
            const double P = high ? 2.0 : 1.0;
            const auto tail = tailOf (model, high ? 1.0f : 0.5f);
            EXPECT_GT (rmsOf (tail, 0, tail.size()), 0.01) << model << " the tail still sounds";
            const AveragedSpectrum spectrum (tail);
            const double inside = spectrum.band (20.0 * P, 1000.0 * P), all = spectrum.band (0.0, rate / 2);
            EXPECT_GT (inside / all, 0.9) << model << " P " << P;
            medians[high] = spectrum.median (5.0, 8000.0);
            EXPECT_GT (medians[high], 49.0 * P) << model << " P " << P;
            EXPECT_LT (medians[high], 700.0 * P) << model << " P " << P;
        }
        EXPECT_NEAR (medians[1] / medians[0], 2.0, 0.2) << model;
    }
}

// "Rumble Band" turned in the middle of a "Rumble" call moves the tail
// there and then: the resonators follow P at every sample.
TEST (FernhollowWindModels, RumbleBandTurnedDuringACallMovesTheTail)
{
    auto play = [] (float from, float to) {
        OneCall call (1, "Rumble");
        call.k = { 0.0f, from, 0.5f, 0.5f, 0.5f, 0.0f, 1.0f, 0.0f };
        return call.play (4.0f, [&call, to] (int i) {
            if (i == (int) (2.0 * rate))
                call.k[1] = to;
        });
    };
    auto medianOf = [] (const std::vector<float>& x, double from, double to) {
        return AveragedSpectrum (std::vector<float> (x.begin() + (std::ptrdiff_t) (from * rate),
                                                     x.begin() + (std::ptrdiff_t) (to * rate)))
            .median (5.0, 8000.0);
    };
    const auto turned = play (0.5f, 1.0f), low = play (0.5f, 0.5f), high = play (1.0f, 1.0f);
    ASSERT_TRUE (allFinite (turned));
    const double before = medianOf (turned, 1.0, 2.0), after = medianOf (turned, 2.2, 4.0);
    EXPECT_NEAR (before / medianOf (low, 1.0, 2.0), 1.0, 0.1) << "the low band until the turn";
    EXPECT_NEAR (after / medianOf (high, 2.2, 4.0), 1.0, 0.15) << "the high band after it";
    EXPECT_NEAR (after / medianOf (low, 2.2, 4.0), 2.0, 0.25) << "an octave up";
}

// Re-arrivals come only after the strike. "Thunder" reads its second burst
// through each echo voice: with that burst silenced everything else repeats
// sample for sample, so the difference is the re-arrivals alone, each at
// most the burst's 0.35 s long. "Rumble" has one at a time, 0.35 s long,
// a resonator centred at 0.5 (lo + hi) P, between 135 P and 625 P Hz.
TEST (FernhollowWindModels, ReArrivalsFollowTheStrike)
{
    const float seconds = 6.0f;
    const std::array<float, 8> knobs { 0.5f, 1.0f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 1.0f }; // P = 2, 1.1 per second
    const double strike = (0.62 * 0.5 + 0.08) * seconds;
    {
        auto render = [&] (bool silentBurst) {
            OneCall call (1, "Thunder");
            call.k = knobs;
            return call.play (seconds, [&call, silentBurst] (int i) {
                if (i == 0 && silentBurst)
                    std::fill (call.ind.burstB.begin(), call.ind.burstB.end(), 0.0f);
            });
        };
        const auto full = render (false), without = render (true);
        ASSERT_EQ (full.size(), without.size());
        std::vector<float> echoes (full.size());
        for (size_t i = 0; i < full.size(); ++i)
            echoes[i] = full[i] - without[i];
        EXPECT_EQ (peakOf (echoes, 0, (size_t) (strike * rate)), 0.0f) << "nothing before the strike";
        EXPECT_GT (peakOf (echoes, (size_t) (strike * rate), echoes.size()), 0.01f) << "re-arrivals after it";
    }
    {
        OneCall call (1, "Rumble");
        call.k = knobs;
        int starts = 0, activeRun = 0, longest = 0, firstStart = -1;
        bool wasActive = false;
        call.play (seconds, [&] (int i) {
            const auto& echo = call.ind.echoes[0];
            if (echo.active && ! wasActive)
            {
                ++starts;
                if (firstStart < 0)
                    firstStart = i;
                activeRun = 0;
                EXPECT_GE (echo.resonator.designedF, 135.0f * 2.0f - 0.01f);
                EXPECT_LE (echo.resonator.designedF, 625.0f * 2.0f + 0.01f);
            }
            if (echo.active)
                longest = std::max (longest, ++activeRun);
            wasActive = echo.active;
        });
        EXPECT_GE (starts, 2);
        EXPECT_GE (firstStart / rate, strike - 1.0 / rate) << "the first re-arrival follows the strike";
        // Seen between samples: the sample that starts one and the one that
        // ends it are both its own.
        EXPECT_EQ (longest + 1, (int) (0.35 * rate)) << "each sounds for trunc (0.35 sr) samples";
    }
}

// The syllable stage shapes every call: Phrase syllables after the held
// share (Swing), each a tremolo (Rhythm 0) or a struck decay (Rhythm 1) of
// depth 0.3 + 0.68 Rhythm. A wind call (whose sound does not read the
// syllable phase) with the same draws, with and without syllables: their
// ratio is the syllable factor at each sample.
TEST (FernhollowModels, TheSyllableStageShapesACallByPhraseRhythmAndHold)
{
    const struct
    {
        float phrase, rhythm, swing;
    } cases[] = { { 4.0f, 0.0f, 0.0f }, { 6.5f, 1.0f, 0.0f }, { 3.0f, 0.5f, 0.3f },
                  { 8.0f, 0.2f, -0.4f }, { 2.0f, 0.7f, 0.95f }, { 1.004f, 1.0f, 0.0f } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (::testing::Message() << "phrase " << c.phrase << ", rhythm " << c.rhythm << ", swing " << c.swing);
        const auto callWith = [&] (float phrase) {
            OneCall call (1, "Wind");
            call.k = { 0.4f, 0.0f, 0.3f, 0.5f, 0.5f, 0.3f, 0.5f, 0.5f };
            call.context.phrase = phrase;
            call.context.rhythm = c.rhythm;
            call.context.swing = c.swing;
            return call.play (0.5f);
        };
        const auto plain = callWith (1.0f), shaped = callWith (c.phrase);
        ASSERT_EQ (plain.size(), shaped.size());
        const double hold = juce::jlimit (0.0, 0.9, (double) c.swing), C = 0.3 + 0.68 * c.rhythm;
        int compared = 0;
        for (size_t i = 0; i < plain.size(); ++i)
        {
            if (std::abs (plain[i]) < 1e-4f)
                continue;
            const double x = (double) i / (double) plain.size();
            double factor = 1.0;
            if (c.phrase > 1.005f)
            {
                const double t = x > hold ? std::fmod (c.phrase * (x - hold) / std::max (1.0 - hold, 0.01), 1.0) : 0.0;
                if (x > hold && (t < 1e-3 || t > 1.0 - 1e-3))
                    continue; // a struck syllable's edge, where float and double may round apart
                const double E = 0.5 + 0.5 * std::cos (juce::MathConstants<double>::twoPi * t), F = std::exp (-6.0 * t);
                factor = (1.0 - C) + C * (E + c.rhythm * (F - E));
            }
            ++compared;
            ASSERT_NEAR (shaped[i] / plain[i], factor, 2e-3) << "at " << x;
        }
        EXPECT_GT (compared, (int) plain.size() / 2);
    }
}
