// The framework's copied oscillators, filters, envelopes and effects, each
// checked on what it does to a signal: where a filter cuts, where a notch
// sits, how long a tail or a stage lasts, which band a tone comes out of.

#include "hosted/wavelorn/model/ModuleFactory.h"
#include "hosted/wavelorn/modules/BellEQModule.h"
#include "hosted/wavelorn/modules/OscillatorModule.h"

#include "SignalTestSupport.h"
#include "engine/ModuleRegistry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

namespace
{
namespace wlb = ::brvl_wavelorn::brimvale;
using Frame = wlb::StereoFrame;
// Owned, so a table of cases keeps its settings alive for as long as it lives.
using Settings = std::vector<std::pair<const char*, float>>;
using ::brimvale::test::sineTone;
using ::brimvale::test::toDb;
using ::brimvale::test::toneAmplitude;

std::unique_ptr<wlb::SynthModule> makeModule (const char* id, double rate, Settings settings = {})
{
    auto m = brvl_wavelorn::ModuleFactory::instance().createInstance (id);
    if (m == nullptr)
        return nullptr;
    for (const auto& [param, value] : settings)
        EXPECT_GE (m->getParameterIndex (param), 0) << id << " " << param;
    for (const auto& [param, value] : settings)
        m->setParameter (param, value);
    m->prepare (rate);
    m->beginBlock();
    return m;
}

struct Stereo
{
    std::vector<float> left, right;
};

// Runs `n` samples through `process` (or `processVoice` of voice 0), taking
// a new block every 32 samples as the engines do. `feed` fills the input
// frames of sample i.
Stereo run (wlb::SynthModule& m, int n, const std::function<void (int, Frame*)>& feed, bool perVoice = false)
{
    Stereo out;
    Frame in[8], o[8];
    for (int i = 0; i < n; ++i)
    {
        if (i % 32 == 0)
            m.beginBlock();
        for (auto& f : in)
            f = {};
        feed (i, in);
        if (perVoice)
            m.processVoice (0, in, o);
        else
            m.process (in, o);
        out.left.push_back (o[0].left);
        out.right.push_back (o[0].right);
    }
    return out;
}

// The same signal on both channels of input 0.
std::function<void (int, Frame*)> onInput0 (const std::vector<float>& x)
{
    return [&x] (int i, Frame* in) { in[0] = { x[(size_t) i], x[(size_t) i] }; };
}

// A steady tone through a module: its gain in dB over the second half.
double gainDb (wlb::SynthModule& m, double frequency, double rate, float amplitude, bool perVoice = false)
{
    const int n = (int) (rate * 0.4);
    const auto x = sineTone (frequency, rate, n, amplitude);
    const auto out = run (m, n, onInput0 (x), perVoice);
    return toDb (toneAmplitude (out.left, frequency, rate, (size_t) n / 2) / amplitude);
}

int firstNonZero (const std::vector<float>& x, float above = 0.0f)
{
    for (size_t i = 0; i < x.size(); ++i)
        if (std::abs (x[i]) > above)
            return (int) i;
    return -1;
}

int peakIndex (const std::vector<float>& x, size_t from = 0)
{
    size_t best = from;
    for (size_t i = from; i < x.size(); ++i)
        if (std::abs (x[i]) > std::abs (x[best]))
            best = i;
    return (int) best;
}

std::vector<float> impulse (int n, int at = 0)
{
    std::vector<float> x ((size_t) n, 0.0f);
    x[(size_t) at] = 1.0f;
    return x;
}
} // namespace

//==============================================================================
// Wavetable oscillator

namespace
{
// A stack of `frames` frames of 256 samples, frame k holding the constant
// (k + 1) / 10, so the output level names the frame (or the blend) read.
std::shared_ptr<juce::AudioBuffer<float>> levelFrames (int frames, int size = 256)
{
    auto b = std::make_shared<juce::AudioBuffer<float>> (1, frames * size);
    for (int k = 0; k < frames; ++k)
        for (int i = 0; i < size; ++i)
            b->setSample (0, k * size + i, (float) (k + 1) / 10.0f);
    return b;
}

// One voice of "osc.wavetable" holding `note`, with its envelope input fed
// `env` (unconnected when env < 0) and its position input fed `posIn`.
Stereo playWavetable (std::shared_ptr<juce::AudioBuffer<float>> table, Settings settings, int n, float posIn = 0.0f,
                      float env = 1.0f, int note = 69, float fm = 0.0f)
{
    auto m = makeModule ("osc.wavetable", 48000.0, settings);
    if (table != nullptr)
        m->storeSample (std::move (table), 48000.0);
    m->inputConnected[1] = true;
    m->inputConnected[2] = env >= 0.0f;
    m->noteOn (0, note, false);
    m->setVelocity (0, 1.0f);
    return run (
        *m, n,
        [&] (int, Frame* in) {
            in[0] = { fm, fm };
            in[1] = { posIn, posIn };
            in[2] = { env, env };
        },
        true);
}
} // namespace

TEST (WavelornModuleSignals, WavetablePositionPicksAndBlendsFrames)
{
    // Eight frames of 256 (Frame "256" is choice 0); the volume is 0.8.
    const struct
    {
        const char* what;
        float position, posMod, posIn, expectedFrameLevel;
    } cases[] = {
        { "position 0 reads frame 0", 0.0f, 0.0f, 0.0f, 0.1f },
        { "position 100 reads frame 7 only", 100.0f, 0.0f, 0.0f, 0.8f },
        { "position 50 blends frames 3 and 4 halfway", 50.0f, 0.0f, 0.0f, 0.45f },
        { "Pos Mod scales Pos In onto the position", 0.0f, 100.0f, 0.25f, 0.275f },
        { "Pos Mod -100 with Pos In 1 clamps at frame 0", 50.0f, -100.0f, 1.0f, 0.1f },
        { "the sum clamps at the last frame", 80.0f, 100.0f, 1.0f, 0.8f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto out = playWavetable (levelFrames (8),
                                        { { "frameSize", 0.0f }, { "position", c.position }, { "posMod", c.posMod } },
                                        64, c.posIn);
        EXPECT_NEAR (out.left[40], 0.8f * c.expectedFrameLevel, 1e-5f);
        EXPECT_EQ (out.left[40], out.right[40]);
    }

    // FM In and Warp are not read by this type.
    const auto plain = playWavetable (levelFrames (8), { { "frameSize", 0.0f }, { "position", 50.0f } }, 64);
    const auto bent = playWavetable (levelFrames (8), { { "frameSize", 0.0f }, { "position", 50.0f }, { "warp", 80.0f } },
                                     64, 0.0f, 1.0f, 69, 0.5f);
    EXPECT_EQ (plain.left, bent.left);
}

TEST (WavelornModuleSignals, WavetablePlaysItsFrameAtTheNotePitchAndIsSilentWithoutOne)
{
    constexpr double rate = 48000.0;
    // One sine cycle per 2048-sample frame (the default Frame "2048").
    auto cycle = std::make_shared<juce::AudioBuffer<float>> (1, 2048);
    for (int i = 0; i < 2048; ++i)
        cycle->setSample (0, i, (float) std::sin (juce::MathConstants<double>::twoPi * i / 2048.0));
    for (const auto& [note, hz] : { std::pair { 69, 440.0 }, std::pair { 57, 220.0 }, std::pair { 81, 880.0 } })
    {
        SCOPED_TRACE (note);
        // The envelope input unconnected: the gate ramp opens in 3 ms.
        const auto out = playWavetable (cycle, {}, 9600, 0.0f, -1.0f, note);
        EXPECT_NEAR (::brimvale::test::strongestFrequencyNear (out.left, rate, hz, 0.05, 480), hz, hz * 0.002);
        EXPECT_NEAR (toneAmplitude (out.left, hz, rate, 480), 0.8, 0.02);
    }

    // No file: silence. A connected envelope input at 0: silence whatever the gate.
    EXPECT_EQ (::brimvale::test::peakOf (playWavetable (nullptr, {}, 2000, 0.0f, -1.0f).left), 0.0f);
    EXPECT_EQ (::brimvale::test::peakOf (playWavetable (cycle, {}, 2000, 0.0f, 0.0f).left), 0.0f);

    // A file shorter than one frame is one frame that reads 0 past its data:
    // 100 samples of 0.5 in a 256-sample frame sound for 100/256 of a cycle.
    auto shortFile = std::make_shared<juce::AudioBuffer<float>> (1, 100);
    for (int i = 0; i < 100; ++i)
        shortFile->setSample (0, i, 0.5f);
    const auto out = playWavetable (shortFile, { { "frameSize", 0.0f } }, 48000);
    int sounding = 0;
    for (size_t i = 480; i < out.left.size(); ++i)
        sounding += out.left[i] > 0.2f ? 1 : 0;
    EXPECT_NEAR ((double) sounding / (double) (out.left.size() - 480), 100.0 / 256.0, 0.01);
    EXPECT_NEAR (::brimvale::test::peakOf (out.left), 0.4f, 1e-5f);
}

//==============================================================================
// Filters

TEST (WavelornModuleSignals, SvfAndBrimFilterCutWhereTheirModeSays)
{
    constexpr double rate = 48000.0;
    const struct
    {
        const char* what;
        const char* type;
        Settings settings;
        double toneHz, minDb, maxDb;
        float cutoffIn = 0.0f;
    } cases[] = {
        // SVF at 1 kHz, no resonance (q = 1): a two-pole response.
        { "svf lowpass passes the lows", "filter.svf", { { "resonance", 0.0f } }, 100.0, -1.0, 0.5 },
        { "svf lowpass: -12 dB an octave", "filter.svf", { { "resonance", 0.0f } }, 8000.0, -40.0, -30.0 },
        { "svf bandpass peaks at the cutoff", "filter.svf", { { "resonance", 0.0f }, { "mode", 1.0f } }, 1000.0, -1.0,
          1.0 },
        { "svf bandpass falls away below", "filter.svf", { { "resonance", 0.0f }, { "mode", 1.0f } }, 100.0, -24.0,
          -16.0 },
        { "svf highpass stops the lows", "filter.svf", { { "resonance", 0.0f }, { "mode", 2.0f } }, 100.0, -44.0,
          -36.0 },
        { "svf highpass passes the highs", "filter.svf", { { "resonance", 0.0f }, { "mode", 2.0f } }, 8000.0, -1.5,
          1.5 },
        { "svf mode 1.9 truncates to bandpass", "filter.svf", { { "resonance", 0.0f }, { "mode", 1.9f } }, 100.0,
          -24.0, -16.0 },
        { "svf resonance lifts the cutoff", "filter.svf", { { "resonance", 0.8f } }, 1000.0, 10.0, 20.0 },
        { "svf cutoff input moves it up an octave", "filter.svf", { { "resonance", 0.0f }, { "modDepth", 100.0f } },
          2000.0, -1.5, 1.5, 0.2f },
        // BrimFilter at 1 kHz, no resonance, no drive, a small input.
        { "LP24 passes the lows", "filter.brimfilter", { { "cutoff", 1000.0f }, { "resonance", 0.0f } }, 100.0, -1.0,
          0.5 },
        { "LP24: about -24 dB an octave", "filter.brimfilter", { { "cutoff", 1000.0f }, { "resonance", 0.0f } },
          4000.0, -54.0, -40.0 },
        { "LP12: about -12 dB an octave", "filter.brimfilter",
          { { "cutoff", 1000.0f }, { "resonance", 0.0f }, { "type", 0.0f } }, 4000.0, -30.0, -18.0 },
        { "HP stops the lows", "filter.brimfilter", { { "cutoff", 1000.0f }, { "resonance", 0.0f }, { "type", 4.0f } },
          100.0, -46.0, -34.0 },
        { "HP passes the highs", "filter.brimfilter",
          { { "cutoff", 1000.0f }, { "resonance", 0.0f }, { "type", 4.0f } }, 8000.0, -1.5, 1.5 },
        { "BP peaks at the cutoff", "filter.brimfilter",
          { { "cutoff", 1000.0f }, { "resonance", 0.0f }, { "type", 3.0f } }, 1000.0, -7.0, -5.0 },
        { "Notch takes out the cutoff", "filter.brimfilter",
          { { "cutoff", 1000.0f }, { "resonance", 0.0f }, { "type", 6.0f } }, 1000.0, -200.0, -30.0 },
        { "Notch passes an octave away", "filter.brimfilter",
          { { "cutoff", 1000.0f }, { "resonance", 0.0f }, { "type", 6.0f } }, 250.0, -2.0, 0.5 },
        { "cutoff input at 100 % moves LP24 up five octaves", "filter.brimfilter",
          { { "cutoff", 250.0f }, { "resonance", 0.0f }, { "modDepth", 100.0f } }, 2000.0, -3.0, 0.5, 1.0f },
        { "the same without the cutoff input", "filter.brimfilter",
          { { "cutoff", 250.0f }, { "resonance", 0.0f }, { "modDepth", 100.0f } }, 2000.0, -200.0, -50.0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        for (const bool perVoice : { false, true })
        {
            auto m = makeModule (c.type, rate, c.settings);
            const int n = (int) (rate * 0.4);
            const auto x = sineTone (c.toneHz, rate, n, 0.05f);
            const float mod = c.cutoffIn;
            const auto out = run (
                *m, n,
                [&] (int i, Frame* in) {
                    in[0] = { x[(size_t) i], x[(size_t) i] };
                    in[1] = { mod, mod };
                },
                perVoice);
            const double db = toDb (toneAmplitude (out.left, c.toneHz, rate, (size_t) n / 2) / 0.05);
            EXPECT_GE (db, c.minDb) << (perVoice ? "voice" : "global");
            EXPECT_LE (db, c.maxDb) << (perVoice ? "voice" : "global");
            EXPECT_EQ (out.left, out.right);
        }
    }
}

TEST (WavelornModuleSignals, FormantFilterPeaksOnTheVowelsFormants)
{
    constexpr double rate = 48000.0;
    // Level 1, a small input so the output tanh stays linear.
    const struct
    {
        const char* what;
        Settings settings;
        double peakL, dipL, peakR, dipR;
    } cases[] = {
        { "A: first formant at 730 Hz", { { "vowel", 0.0f } }, 730.0, 450.0, 730.0, 450.0 },
        { "I: first formant at 270 Hz", { { "vowel", 50.0f } }, 270.0, 730.0, 270.0, 730.0 },
        { "Size +12 st doubles the formants", { { "vowel", 0.0f }, { "size", 12.0f } }, 1460.0, 730.0, 1460.0, 730.0 },
        { "Shape L 1 / Shape R -1 move each side half an octave", { { "vowel", 0.0f }, { "shapeL", 1.0f },
                                                                    { "shapeR", -1.0f } },
          730.0 * std::sqrt (2.0), 730.0 / std::sqrt (2.0), 730.0 / std::sqrt (2.0), 365.0 / std::sqrt (2.0) },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto level = [&] (double hz, bool right) {
            auto m = makeModule ("filter.formant", rate, c.settings);
            m->setParameter ("level", 1.0f);
            const int n = (int) (rate * 0.3);
            const auto x = sineTone (hz, rate, n, 0.002f);
            const auto out = run (*m, n, onInput0 (x));
            return toneAmplitude (right ? out.right : out.left, hz, rate, (size_t) n / 2);
        };
        EXPECT_GT (level (c.peakL, false), 4.0 * level (c.dipL, false));
        EXPECT_GT (level (c.peakR, true), 4.0 * level (c.dipR, true));
    }

    // More poles make the band narrower: an octave off the first formant of
    // A, four poles let through far less than one.
    auto offPeak = [&] (float poles) {
        auto m = makeModule ("filter.formant", rate, { { "poles", poles }, { "level", 1.0f } });
        const int n = (int) (rate * 0.3);
        const auto x = sineTone (365.0, rate, n, 0.002f);
        return toneAmplitude (run (*m, n, onInput0 (x)).left, 365.0, rate, (size_t) n / 2);
    };
    EXPECT_LT (offPeak (4.0f), 0.25 * offPeak (1.0f));
}

TEST (WavelornModuleSignals, CombFilterRingsAtItsPitch)
{
    constexpr double rate = 48000.0;
    // Positive feedback reinforces every harmonic of the pitch; negative
    // cancels the even ones, so the comb peaks at odd multiples of half of it.
    const struct
    {
        float freq, feedback;
        double peakHz, dipHz;
    } cases[] = {
        { 220.0f, 80.0f, 220.0, 330.0 },
        { 220.0f, 80.0f, 440.0, 550.0 },
        { 440.0f, 80.0f, 440.0, 660.0 },
        { 220.0f, -80.0f, 330.0, 220.0 },
        { 220.0f, -80.0f, 110.0, 440.0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.freq) + " Hz, feedback " + juce::String (c.feedback));
        auto level = [&] (double hz) {
            auto m = makeModule ("filter.combfilter", rate, { { "freq", c.freq }, { "feedback", c.feedback } });
            return gainDb (*m, hz, rate, 0.02f);
        };
        EXPECT_GT (level (c.peakHz), level (c.dipHz) + 12.0);
    }

    // A feedback stored past its range (setParameter does not clamp) rings
    // as the 0.995 limit does, and dies away.
    auto ring = [&] (float feedback) {
        auto m = makeModule ("filter.combfilter", rate, { { "feedback", feedback } });
        return run (*m, 96000, onInput0 (impulse (96000))).left;
    };
    const auto limited = ring (150.0f);
    EXPECT_EQ (limited, ring (400.0f));
    EXPECT_LT (::brimvale::test::peakOf (limited, 90000), 0.5f * ::brimvale::test::peakOf (limited, 1000, 5000));

    // The pitch input moves the comb only while its port is marked connected:
    // +12 semitones (0.2 at 100 % depth) moves the 220 Hz peak to 440 Hz.
    for (const bool connected : { false, true })
    {
        SCOPED_TRACE (connected ? "pitch input connected" : "pitch input not connected");
        auto level = [&] (double hz) {
            auto m = makeModule ("filter.combfilter", rate, { { "freq", 220.0f } });
            m->inputConnected[1] = connected;
            const int n = (int) (rate * 0.4);
            const auto x = sineTone (hz, rate, n, 0.02f);
            const auto out = run (*m, n, [&] (int i, Frame* in) {
                in[0] = { x[(size_t) i], x[(size_t) i] };
                in[1] = { 0.2f, 0.2f };
            });
            return toDb (toneAmplitude (out.left, hz, rate, (size_t) n / 2));
        };
        // 660 Hz is a peak of 220 Hz and a trough of 440 Hz.
        if (connected)
            EXPECT_LT (level (660.0), level (440.0) - 12.0);
        else
            EXPECT_GT (level (660.0), level (550.0) + 12.0);
    }
}

//==============================================================================
// Waveshaper, ring modulator, stereo width, tape wobble

TEST (WavelornModuleSignals, WaveshaperCurvesAndRingModSidebands)
{
    const struct
    {
        const char* what;
        Settings settings;
        float in, expected;
    } shapes[] = {
        { "Tanh", { { "drive", 2.0f } }, 0.5f, 0.8f * std::tanh (1.0f) },
        { "Sine Fold", { { "drive", 2.0f }, { "shape", 1.0f } }, 0.75f, 0.8f * std::sin (1.5f * 1.5707964f) },
        { "Hard Clip", { { "drive", 2.0f }, { "shape", 2.0f } }, 0.8f, 0.8f },
        { "Hard Clip below the knee", { { "drive", 2.0f }, { "shape", 2.0f } }, -0.3f, -0.48f },
        { "Rectify maps silence to the bottom", { { "drive", 1.0f }, { "shape", 3.0f } }, 0.0f, -0.8f },
        { "Dry/Wet 50 % halves the curve", { { "drive", 2.0f }, { "shape", 2.0f }, { "dryWet", 50.0f } }, 0.8f,
          0.8f * (0.4f + 0.5f) },
        { "Out 2 doubles", { { "drive", 2.0f }, { "shape", 2.0f }, { "out", 2.0f } }, 0.8f, 2.0f },
    };
    for (const auto& c : shapes)
    {
        SCOPED_TRACE (c.what);
        auto m = makeModule ("fx.waveshaper", 48000.0, c.settings);
        const auto out = run (*m, 1, [&] (int, Frame* in) { in[0] = { c.in, -c.in }; });
        EXPECT_NEAR (out.left[0], c.expected, 1e-5f);
    }

    // Ring Mod: 1 kHz times 300 Hz gives 700 and 1300 Hz; Depth blends the
    // carrier back in; In B unconnected passes In A times Level.
    constexpr double rate = 48000.0;
    const int n = 48000;
    const auto a = sineTone (1000.0, rate, n, 0.5f), b = sineTone (300.0, rate, n, 1.0f);
    const struct
    {
        float depth;
        bool bConnected;
        double carrier, sideband;
    } rings[] = {
        { 100.0f, true, 0.0, 0.25 },
        { 50.0f, true, 0.25, 0.125 },
        { 100.0f, false, 0.75, 0.0 },
    };
    for (const auto& c : rings)
    {
        SCOPED_TRACE (juce::String (c.depth) + (c.bConnected ? " B connected" : " B not connected"));
        auto m = makeModule ("util.ringmod", rate, { { "depth", c.depth }, { "level", c.bConnected ? 1.0f : 1.5f } });
        m->inputConnected[1] = c.bConnected;
        const auto out = run (*m, n, [&] (int i, Frame* in) {
            in[0] = { a[(size_t) i], a[(size_t) i] };
            in[1] = { b[(size_t) i], b[(size_t) i] };
        });
        EXPECT_NEAR (toneAmplitude (out.left, 1000.0, rate), c.carrier, 0.005);
        EXPECT_NEAR (toneAmplitude (out.left, 700.0, rate), c.sideband, 0.005);
        EXPECT_NEAR (toneAmplitude (out.right, 1300.0, rate), c.sideband, 0.005);
    }
}

TEST (WavelornModuleSignals, StereoWidthScalesTheSideAndHaasDelaysTheRight)
{
    constexpr double rate = 48000.0;
    // A tone on the left only: mid and side are each half of it.
    const int n = 4800;
    const auto x = sineTone (500.0, rate, n, 1.0f);
    const struct
    {
        const char* what;
        float width, widthMod;
        bool modConnected;
        double left, right; // gains of the tone on each output, signed
    } cases[] = {
        { "width 100 leaves it as it is", 100.0f, 0.0f, false, 1.0, 0.0 },
        { "width 0 is mono", 0.0f, 0.0f, false, 0.5, 0.5 },
        { "width 200 doubles the side", 200.0f, 0.0f, false, 1.5, -0.5 },
        { "Width Mod -1 at width 100 collapses to mono", 100.0f, -1.0f, true, 0.5, 0.5 },
        { "Width Mod is ignored while not connected", 100.0f, -1.0f, false, 1.0, 0.0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto m = makeModule ("fx.stereowidth", rate, { { "width", c.width } });
        m->inputConnected[1] = c.modConnected;
        const auto out = run (*m, n, [&] (int i, Frame* in) {
            in[0] = { x[(size_t) i], 0.0f };
            in[1] = { c.widthMod, c.widthMod };
        });
        for (int i = 0; i < n; i += 37)
        {
            ASSERT_NEAR (out.left[(size_t) i], c.left * x[(size_t) i], 1e-5) << i;
            ASSERT_NEAR (out.right[(size_t) i], c.right * x[(size_t) i], 1e-5) << i;
        }
    }

    // Bass Mono 300 Hz takes the side out below it: a 50 Hz tone on the left
    // comes out on both sides, a 5 kHz one stays left.
    const struct
    {
        double hz, least, most; // the right output's share of the left's level
    } bands[] = { { 50.0, 0.85, 1.0 }, { 5000.0, 0.0, 0.05 } };
    for (const auto& [hz, least, most] : bands)
    {
        SCOPED_TRACE (hz);
        auto bass = makeModule ("fx.stereowidth", rate, { { "bassMono", 300.0f } });
        const auto tone = sineTone (hz, rate, 48000, 0.5f);
        const auto o = run (*bass, 48000, [&] (int i, Frame* in) { in[0] = { tone[(size_t) i], 0.0f }; });
        const double l = toneAmplitude (o.left, hz, rate, 24000), r = toneAmplitude (o.right, hz, rate, 24000);
        EXPECT_GE (r / l, least);
        EXPECT_LE (r / l, most);
    }

    // Haas 10 ms, once its smoothing has settled: an impulse reaches the
    // right output 480 samples after the left.
    auto m = makeModule ("fx.stereowidth", rate, { { "width", 0.0f }, { "haas", 10.0f } });
    const auto click = impulse (96000, 72000);
    const auto out = run (*m, 96000, onInput0 (click));
    EXPECT_EQ (peakIndex (out.left, 48000), 72000);
    EXPECT_NEAR (peakIndex (out.right, 48000), 72480, 1);
}

TEST (WavelornModuleSignals, TapeWobbleSitsHalfItsLineBackAndDriveIsGainCompensated)
{
    constexpr double rate = 44100.0;
    // Without wow and flutter the delay is half the 886-sample line.
    auto still = makeModule ("fx.tapewobble", rate,
                             { { "wow", 0.0f }, { "flutter", 0.0f }, { "drive", 0.0f }, { "hiss", 0.0f } });
    const auto click = impulse (4000, 100);
    const auto clicked = run (*still, 4000, onInput0 (click));
    EXPECT_EQ (peakIndex (clicked.left), 100 + 443);
    EXPECT_EQ (firstNonZero (clicked.left), 100 + 443);
    EXPECT_EQ (peakIndex (clicked.right), 100 + 443);

    // Drive 100 %: small signals rise by 0.7 G / tanh (0.7 G) with G = 7,
    // while 0.7 stays 0.7 at the peak.
    const struct
    {
        float amplitude;
        double gain;
    } drives[] = { { 0.001f, 4.9 / std::tanh (4.9) }, { 0.7f, 1.0 } };
    for (const auto& c : drives)
    {
        SCOPED_TRACE (c.amplitude);
        auto m = makeModule ("fx.tapewobble", rate,
                             { { "wow", 0.0f }, { "flutter", 0.0f }, { "drive", 100.0f }, { "hiss", 0.0f } });
        std::vector<float> dc (8000, c.amplitude);
        const auto o = run (*m, 8000, onInput0 (dc));
        EXPECT_NEAR (o.left.back() / c.amplitude, c.gain, 0.01);
    }

    // Wow at 100 % sways the delay by up to 0.004 s around its middle.
    auto wobbly = makeModule ("fx.tapewobble", rate,
                              { { "wow", 100.0f }, { "flutter", 0.0f }, { "drive", 0.0f }, { "hiss", 0.0f } });
    const int n = (int) rate * 2;
    const auto ramp = [&] {
        std::vector<float> r ((size_t) n);
        for (int i = 0; i < n; ++i)
            r[(size_t) i] = (float) i / (float) n;
        return r;
    }();
    const auto swayed = run (*wobbly, n, onInput0 (ramp));
    double least = 1e9, most = 0;
    for (int i = 2000; i < n; ++i)
    {
        const double lag = i - swayed.left[(size_t) i] * n; // a ramp read back names its delay
        least = std::min (least, lag);
        most = std::max (most, lag);
    }
    EXPECT_LT (least, 443.0 - 60.0);
    EXPECT_GT (most, 443.0 + 60.0);
    EXPECT_GE (least, 443.0 - 0.004 * rate * 1.0 - 2.0);
    EXPECT_LE (most, 443.0 + 0.004 * rate * 1.0 + 2.0);
}

TEST (WavelornModuleSignals, TapeWobbleRestartsItsGeneratorFromOneSeedAtEveryReset)
{
    // On silence with only hiss, each output sample is the hiss draw itself:
    // (2u - 1) * 0.02, u the generator's next float. After a reset the
    // generator starts from seed 31390; the first sample draws, in order,
    // the wow walk (target, period), the flutter walk (target, period), the
    // dropout period (no depth with dropouts at 0), then the left and the
    // right hiss. The walks' and the dropout's periods are long, so the next
    // samples draw only their two hiss values.
    constexpr double rate = 44100.0;
    const Settings hissOnly { { "wow", 0.0f },      { "flutter", 0.0f }, { "drive", 0.0f },
                              { "dropouts", 0.0f }, { "hiss", 100.0f },  { "dryWet", 100.0f } };
    constexpr int n = 4000;
    const std::vector<float> silence (n, 0.0f);

    juce::Random replica (31390);
    auto unit = [&replica] { return std::min (replica.nextFloat(), 0.9999999f); };
    auto hiss = [] (float u) { return (2.0f * u - 1.0f) * 1.0f * 0.02f / 1.0f; };
    Stereo expected;
    for (int i = 0; i < n; ++i)
    {
        if (i == 0)
        {
            unit();
            replica.nextDouble();
            unit();
            replica.nextDouble();
            replica.nextDouble();
        }
        expected.left.push_back (hiss (unit()));
        expected.right.push_back (hiss (unit()));
    }

    auto a = makeModule ("fx.tapewobble", rate, hissOnly);
    auto b = makeModule ("fx.tapewobble", rate, hissOnly);
    const auto first = run (*a, n, onInput0 (silence));
    EXPECT_EQ (first.left, expected.left);
    EXPECT_EQ (first.right, expected.right);
    EXPECT_EQ (run (*b, n, onInput0 (silence)).left, first.left) << "every module starts from the same seed";
    a->reset();
    EXPECT_EQ (run (*a, n, onInput0 (silence)).left, first.left) << "a reset replays the same wobble";

    // With dropouts at 0 a steady level passes unlowered through the tone
    // filter at 18 kHz: a tone of 1 kHz keeps its amplitude.
    auto clean = makeModule ("fx.tapewobble", rate,
                             { { "wow", 0.0f }, { "flutter", 0.0f }, { "drive", 0.0f }, { "hiss", 0.0f } });
    const auto tone = sineTone (1000.0, rate, 44100, 0.5f);
    const auto through = run (*clean, 44100, onInput0 (tone));
    EXPECT_NEAR (toneAmplitude (through.left, 1000.0, rate, 22050), 0.5, 0.01);
}

//==============================================================================
// Phaser, reverb, granulation, vocoder, chorus

TEST (WavelornModuleSignals, PhaserNotchSitsAtTheCentreAndMovesWithTheRate)
{
    constexpr double rate = 48000.0;
    // Two stages, no sweep, no feedback, fully wet: the two allpasses turn
    // the centre frequency by half a cycle, so the sum cancels it there.
    for (const float centre : { 800.0f, 2000.0f })
    {
        SCOPED_TRACE (centre);
        auto level = [&] (double hz) {
            auto m = makeModule ("fx.phaser", rate,
                                 { { "depth", 0.0f }, { "feedback", 0.0f }, { "dryWet", 100.0f }, { "stages", 0.0f },
                                   { "centre", centre } });
            return gainDb (*m, hz, rate, 0.5f);
        };
        EXPECT_LT (level (centre), -40.0);
        EXPECT_GT (level (centre / 8.0), -1.0);
        EXPECT_GT (level (centre * 8.0), -1.0);
    }

    // Depth 100 %: the notch sweeps centre x 2^(2 sin (2 pi rate t)), so an
    // 800 Hz tone is cancelled when the sweep crosses the centre (t = 0.5 / rate)
    // and passes a quarter cycle earlier, when the notch is two octaves up.
    for (const float lfoRate : { 1.0f, 2.0f })
    {
        SCOPED_TRACE (lfoRate);
        auto m = makeModule ("fx.phaser", rate,
                             { { "rate", lfoRate }, { "depth", 100.0f }, { "feedback", 0.0f }, { "dryWet", 100.0f },
                               { "stages", 0.0f }, { "centre", 800.0f }, { "spread", 100.0f } });
        const int n = (int) rate;
        const auto x = sineTone (800.0, rate, n, 0.5f);
        const auto out = run (*m, n, onInput0 (x));
        auto around = [&] (const std::vector<float>& y, double seconds) {
            const auto from = (size_t) (seconds * rate) - 120;
            return toneAmplitude (std::vector<float> (y.begin() + (long) from, y.begin() + (long) from + 240), 800.0,
                                  rate);
        };
        const double notchAt = 0.5 / lfoRate, passAt = 0.25 / lfoRate;
        EXPECT_LT (around (out.left, notchAt), 0.25 * around (out.left, passAt));
        // Spread 100 %: the right sweep runs half a cycle behind; at a quarter
        // cycle its notch is two octaves down, so 800 Hz passes there too.
        EXPECT_LT (around (out.right, notchAt), 0.25 * around (out.right, passAt));
        EXPECT_GT (around (out.right, passAt), 0.5 * around (out.left, passAt));
    }
}

TEST (WavelornModuleSignals, PhaserStageChoiceTruncatesAndStopsAtTwelve)
{
    constexpr double rate = 48000.0;
    const auto x = sineTone (1234.0, rate, 4800, 0.5f);
    auto through = [&] (float stages) {
        auto m = makeModule ("fx.phaser", rate, { { "stages", stages }, { "dryWet", 100.0f } });
        return run (*m, 4800, onInput0 (x)).left;
    };
    const auto twelve = through (5.0f);
    EXPECT_EQ (through (7.0f), twelve);  // a stored value past the list: still 12
    EXPECT_EQ (through (5.9f), twelve);  // truncated, not rounded
    EXPECT_NE (through (4.0f), twelve);  // 10 stages
    EXPECT_EQ (through (-3.0f), through (0.0f));
}

TEST (WavelornModuleSignals, ReverbWaitsOutItsPreDelayAndDecayLengthensTheTail)
{
    constexpr double rate = 48000.0;
    const int n = (int) (rate * 2.0);
    const auto click = impulse (n);
    const struct
    {
        float preDelayMs;
        int silentFor;
    } delays[] = { { 0.0f, 0 }, { 100.0f, 4800 }, { 200.0f, 9600 } };
    for (const auto& c : delays)
    {
        SCOPED_TRACE (c.preDelayMs);
        auto m = makeModule ("fx.reverb", rate, { { "preDelay", c.preDelayMs }, { "dryWet", 100.0f } });
        const auto out = run (*m, n, onInput0 (click));
        EXPECT_GE (firstNonZero (out.left), c.silentFor);
        EXPECT_LT (firstNonZero (out.left), c.silentFor + 4800); // the core's own early delays
    }

    // The tail 1.5 .. 2 s after a click: far louder at a 20 s decay than at
    // 0.5 s, and a 0 % mix leaves the dry signal alone.
    auto tail = [&] (float decay) {
        auto m = makeModule ("fx.reverb", rate, { { "decay", decay }, { "preDelay", 0.0f }, { "dryWet", 100.0f } });
        const auto out = run (*m, n, onInput0 (click));
        return ::brimvale::test::rmsOf (out.left, (size_t) (rate * 1.5), (size_t) n);
    };
    EXPECT_GT (tail (20.0f), 30.0 * tail (0.5f));
    EXPECT_GT (tail (0.5f), 0.0);

    auto dry = makeModule ("fx.reverb", rate, { { "dryWet", 0.0f } });
    const auto x = sineTone (300.0, rate, 4800);
    EXPECT_EQ (run (*dry, 4800, onInput0 (x)).left, x);
}

TEST (WavelornModuleSignals, ReverbFeedbackLengthensTheRoomAndColourTiltsTheWetSignal)
{
    // Feedback adds a quarter of itself to the core's room size, which stops
    // at 0.98: each copy sounds as the catalogue's reverb set to the room
    // size that gives its core the same value.
    constexpr double rate = 48000.0;
    constexpr int n = 24000;
    juce::Random noise (5);
    std::vector<float> x (n), y (n);
    for (int i = 0; i < n / 2; ++i)
    {
        x[(size_t) i] = noise.nextFloat() - 0.5f;
        y[(size_t) i] = noise.nextFloat() - 0.5f;
    }
    const auto stereoInput = [&] (int i, Frame* in) { in[0] = { x[(size_t) i], y[(size_t) i] }; };
    const struct
    {
        const char* name;
        Settings copy, generic;
    } rooms[] = {
        { "feedback 40 %", { { "roomSize", 20.0f }, { "feedback", 40.0f }, { "dryWet", 60.0f } },
          { { "roomSize", 20.0f + 0.25f * 40.0f / 0.35f }, { "dryWet", 60.0f } } },
        { "feedback 100 % on an empty room", { { "roomSize", 0.0f }, { "feedback", 100.0f }, { "decay", 0.5f } },
          { { "roomSize", 25.0f / 0.35f }, { "decay", 0.5f } } },
        { "stops at 0.98", { { "roomSize", 100.0f }, { "feedback", 100.0f }, { "decay", 20.0f } },
          { { "roomSize", 100.0f }, { "decay", 20.0f } } }, // 0.35 + 0.63
    };
    for (const auto& c : rooms)
    {
        SCOPED_TRACE (c.name);
        auto copy = makeModule ("fx.reverb", rate, c.copy);
        auto generic = ::createModule (::getModuleRegistry(), "fx.reverb");
        ASSERT_NE (generic, nullptr);
        for (const auto& [param, value] : c.generic)
            generic->setParameter (param, value);
        generic->prepare (rate);
        std::vector<::StereoFrame> gin ((size_t) generic->getNumInputFrames()),
            gout ((size_t) generic->getNumOutputFrames());
        const auto out = run (*copy, n, stereoInput);
        double level = 0.0;
        for (int i = 0; i < n; ++i)
        {
            if (i % 32 == 0)
                generic->beginBlock();
            gin[0] = { x[(size_t) i], y[(size_t) i] };
            generic->process (gin.data(), gout.data());
            ASSERT_NEAR (out.left[(size_t) i], gout[0].left, 1e-5f) << i;
            ASSERT_NEAR (out.right[(size_t) i], gout[0].right, 1e-5f) << i;
            level = std::max (level, (double) std::abs (out.left[(size_t) i]));
        }
        EXPECT_GT (level, 0.01);
    }
    // And feedback is heard: 200 ms after the noise stops the tail is louder.
    const auto tailOf = [&] (float feedback) {
        auto m = makeModule ("fx.reverb", rate, { { "feedback", feedback }, { "dryWet", 100.0f }, { "decay", 0.5f } });
        return ::brimvale::test::rmsOf (run (*m, n, stereoInput).left, n / 2 + 9600, n);
    };
    EXPECT_GT (tailOf (100.0f), 1.5 * tailOf (0.0f));

    // Colour tilts the wet signal sample by sample around a one-pole
    // low-pass (coefficient 0.15) of its own: the wet signal at colour 0,
    // tilted so, is the wet signal at colour c.
    const float dryWet = 40.0f, dry = 1.0f - dryWet * 0.01f;
    auto plain = makeModule ("fx.reverb", rate, { { "dryWet", dryWet } });
    const auto flat = run (*plain, n, stereoInput);
    const auto wetOf = [&] (const Stereo& s, int ch, int i) {
        return (double) (ch == 0 ? s.left : s.right)[(size_t) i] - dry * (ch == 0 ? x : y)[(size_t) i];
    };
    for (const float colour : { 1.0f, -1.0f, 0.5f, -0.25f })
    {
        SCOPED_TRACE (colour);
        auto m = makeModule ("fx.reverb", rate, { { "dryWet", dryWet }, { "colour", colour } });
        const auto tilted = run (*m, n, stereoInput);
        for (int ch = 0; ch < 2; ++ch)
        {
            double state = 0.0;
            for (int i = 0; i < n; ++i)
            {
                const double wet = wetOf (flat, ch, i);
                state += 0.15 * (wet - state);
                const double expected = (wet - state) * (colour + 1.0) + state * (1.0 - colour);
                ASSERT_NEAR (wetOf (tilted, ch, i), expected, 2e-5) << "channel " << ch << " at " << i;
            }
        }
    }
    // Heard: +1 keeps the highs of the wet noise and drops its lows, -1 the reverse.
    const auto lowShare = [&] (float colour) {
        auto m = makeModule ("fx.reverb", rate, { { "dryWet", 100.0f }, { "colour", colour } });
        const auto out = run (*m, n, stereoInput);
        double low = 0.0, all = 0.0, smooth = 0.0;
        for (int i = n / 4; i < n / 2; ++i)
        {
            smooth += 0.01 * (out.left[(size_t) i] - smooth);
            low += smooth * smooth;
            all += (double) out.left[(size_t) i] * out.left[(size_t) i];
        }
        return low / all;
    };
    EXPECT_LT (lowShare (1.0f), 0.25 * lowShare (0.0f));
    EXPECT_GT (lowShare (-1.0f), 2.0 * lowShare (0.0f));
}

TEST (WavelornModuleSignals, GranulationShiftsThePitchOfItsGrains)
{
    constexpr double rate = 48000.0;
    const int n = (int) (rate * 1.5);
    // Grains start every 480 samples (80 ms over 8 grains), a whole number
    // of cycles of 400 Hz, so they add up in phase.
    const auto x = sineTone (400.0, rate, n, 0.5f);
    const struct
    {
        float pitch;
        double expectedHz, otherHz;
    } cases[] = { { 0.0f, 400.0, 800.0 }, { 12.0f, 800.0, 400.0 }, { -12.0f, 200.0, 400.0 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.pitch);
        auto m = makeModule ("fx.granulation", rate,
                             { { "pitch", c.pitch }, { "position", 50.0f }, { "spray", 0.0f }, { "stereo", 0.0f },
                               { "dryWet", 100.0f } });
        const auto out = run (*m, n, onInput0 (x));
        const auto from = (size_t) rate;
        EXPECT_GT (toneAmplitude (out.left, c.expectedHz, rate, from),
                   5.0 * toneAmplitude (out.left, c.otherHz, rate, from));
        EXPECT_EQ (out.left, out.right);
    }

    // Right after a reset only the dry part sounds, until more than a grain
    // (80 ms = 3840 samples) plus two has been recorded; and a second run
    // after a reset repeats the first exactly.
    auto m = makeModule ("fx.granulation", rate);
    m->reset();
    const auto first = run (*m, 9600, onInput0 (x));
    for (int i = 0; i <= 3842; ++i)
        ASSERT_EQ (first.left[(size_t) i], 0.5f * x[(size_t) i]) << i;
    EXPECT_NE (first.left[9000], 0.5f * x[9000]);
    m->reset();
    EXPECT_EQ (run (*m, 9600, onInput0 (x)).left, first.left);
    auto other = makeModule ("fx.granulation", rate);
    other->reset();
    EXPECT_EQ (run (*other, 9600, onInput0 (x)).left, first.left) << "every module restarts from one seed";

    // More than 24 grains play as 24; Stereo spreads the grains apart.
    auto cloud = [&] (Settings settings) {
        auto g = makeModule ("fx.granulation", rate, settings);
        g->reset();
        return run (*g, 24000, onInput0 (x));
    };
    EXPECT_EQ (cloud ({ { "grains", 32.0f }, { "size", 200.0f } }).left,
               cloud ({ { "grains", 24.0f }, { "size", 200.0f } }).left);
    EXPECT_NE (cloud ({ { "grains", 23.0f }, { "size", 200.0f } }).left,
               cloud ({ { "grains", 24.0f }, { "size", 200.0f } }).left);
    const auto spread = cloud ({ { "stereo", 100.0f } });
    EXPECT_NE (spread.left, spread.right);
    const auto centred = cloud ({ { "stereo", 0.0f } });
    EXPECT_EQ (centred.left, centred.right);

    // Frozen from the start nothing is recorded: dry only.
    auto frozen = makeModule ("fx.granulation", rate, { { "freeze", 1.0f } });
    const auto f = run (*frozen, 9600, onInput0 (x));
    for (int i = 0; i < 9600; ++i)
        ASSERT_EQ (f.left[(size_t) i], 0.5f * x[(size_t) i]) << i;
}

TEST (WavelornModuleSignals, ChorusDelaysByItsBaseTimeAndSumsItsTaps)
{
    constexpr double rate = 48000.0;
    // Depth 0 stops the sweep: every tap sits at the base delay, and t taps
    // sum to t times the input over sqrt (t).
    const struct
    {
        float voices, baseDelayMs;
        int lag;
        float peak;
    } cases[] = {
        { 1.0f, 5.0f, 240, 1.0f },
        { 4.0f, 10.0f, 480, 2.0f },
        { 3.0f, 20.0f, 960, std::sqrt (3.0f) },
        { 0.0f, 7.0f, 336, 1.0f }, // no taps means one
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.voices);
        auto m = makeModule ("fx.chorus", rate,
                             { { "depth", 0.0f }, { "dryWet", 100.0f }, { "voices", c.voices },
                               { "baseDelay", c.baseDelayMs } });
        const auto out = run (*m, 2000, onInput0 (impulse (2000, 10)));
        EXPECT_EQ (peakIndex (out.left), 10 + c.lag);
        EXPECT_NEAR (out.left[(size_t) (10 + c.lag)], c.peak, 1e-3f);
        EXPECT_EQ (firstNonZero (out.left, 0.5f), 10 + c.lag);
    }

    // A square LFO at 50 % depth jumps the tap between 1.45 and 0.55 times
    // the base delay: 10 ms gives 696 and 264 samples.
    auto square = makeModule ("fx.chorus", rate,
                              { { "depth", 50.0f }, { "dryWet", 100.0f }, { "voices", 1.0f }, { "baseDelay", 10.0f },
                                { "lfoShape", 3.0f }, { "rate", 0.1f }, { "spread", 100.0f } });
    const auto out = run (*square, 2000, onInput0 (impulse (2000, 10)));
    EXPECT_EQ (firstNonZero (out.left, 0.5f), 10 + 696);
    EXPECT_EQ (firstNonZero (out.right, 0.5f), 10 + 264); // the right LFO half a cycle on

    auto dry = makeModule ("fx.chorus", rate, { { "dryWet", 0.0f } });
    const auto x = sineTone (300.0, rate, 4800);
    EXPECT_EQ (run (*dry, 4800, onInput0 (x)).left, x);
}

//==============================================================================
// Drift oscillator, ADSR, ADSR delay

TEST (WavelornModuleSignals, DriftOscillatorPitchAndPan)
{
    constexpr double rate = 48000.0;
    const struct
    {
        int note;
        float fmRatio;
        double hz;
    } cases[] = { { 69, 1.0f, 440.0 }, { 81, 1.0f, 880.0 }, { 57, 1.0f, 220.0 }, { 69, 2.0f, 880.0 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.note) + " x" + juce::String (c.fmRatio));
        auto m = makeModule ("osc.drift", rate,
                             { { "waveform", 0.0f }, { "drift", 0.0f }, { "phaseDrift", 0.0f }, { "detune", 0.0f },
                               { "unison", 1.0f }, { "fmRatio", c.fmRatio } });
        m->noteOn (0, c.note, false);
        m->setVelocity (0, 1.0f);
        const auto out = run (*m, 9600, [] (int, Frame*) {}, true);
        EXPECT_NEAR (::brimvale::test::strongestFrequencyNear (out.left, rate, c.hz, 0.05, 480), c.hz, c.hz * 0.002);
        // One partial sits in the middle: cos (pi / 4) on each side, not reduced.
        EXPECT_NEAR (toneAmplitude (out.left, c.hz, rate, 480), 0.8 * std::cos (juce::MathConstants<double>::pi / 4),
                     0.01);
        EXPECT_EQ (out.left, out.right);
    }

    // Unison 3 at spread 1: the outer partials go hard left and hard right,
    // each detuned by the full Detune; the centre one stays at pitch.
    auto m = makeModule ("osc.drift", rate,
                         { { "waveform", 0.0f }, { "drift", 0.0f }, { "phaseDrift", 0.0f }, { "detune", 100.0f },
                           { "unison", 3.0f }, { "spread", 1.0f } });
    m->noteOn (0, 69, false);
    m->setVelocity (0, 1.0f);
    const auto out = run (*m, 48000, [] (int, Frame*) {}, true);
    const double down = 440.0 * std::exp2 (-100.0 / 1200.0), up = 440.0 * std::exp2 (100.0 / 1200.0);
    const double l = toneAmplitude (out.left, down, rate, 480), r = toneAmplitude (out.right, down, rate, 480);
    EXPECT_GT (l, 20.0 * r);
    EXPECT_GT (toneAmplitude (out.right, up, rate, 480), 20.0 * toneAmplitude (out.left, up, rate, 480));
    EXPECT_NEAR (l, 0.8 / std::sqrt (3.0), 0.02);
}

TEST (WavelornModuleSignals, AdsrStagesRunInTheirTimes)
{
    constexpr double rate = 48000.0;
    const struct
    {
        float attackMs, decayMs, sustain, releaseMs;
        int releaseAt; // sample of the note-off
    } cases[] = {
        { 10.0f, 100.0f, 0.7f, 300.0f, 20000 },
        { 1.0f, 50.0f, 0.2f, 20.0f, 6000 },
        { 100.0f, 100.0f, 0.5f, 100.0f, 2400 }, // released halfway up the attack
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.attackMs);
        auto m = makeModule ("util.adsr", rate,
                             { { "attack", c.attackMs }, { "decay", c.decayMs }, { "sustain", c.sustain },
                               { "release", c.releaseMs } });
        m->noteOn (0, 60, false);
        std::vector<float> env;
        for (int i = 0; i < c.releaseAt + 48000; ++i)
        {
            if (i == c.releaseAt)
                m->noteOff (0);
            Frame in[1], out[1];
            m->processVoice (0, in, out);
            env.push_back (out[0].left);
        }
        const int attack = (int) std::lround (c.attackMs * 0.001 * rate);
        const int decay = (int) std::lround (c.decayMs * 0.001 * rate);
        const int release = (int) std::lround (c.releaseMs * 0.001 * rate);
        auto firstAtOrBelow = [&] (float level, int from) {
            for (int i = from; i < (int) env.size(); ++i)
                if (env[(size_t) i] <= level)
                    return i;
            return -1;
        };
        if (c.releaseAt > attack + decay)
        {
            EXPECT_NEAR (env[(size_t) attack / 2], (float) (attack / 2 + 1) / (float) attack, 1e-3f); // linear
            EXPECT_NEAR (firstNonZero (env, 0.9999f), attack - 1, 1);
            EXPECT_NEAR (firstAtOrBelow (c.sustain + 1e-5f, attack), attack + decay, 4);
            EXPECT_NEAR (env[(size_t) (c.releaseAt - 1)], c.sustain, 1e-4f);
            // Release falls linearly from the sustain to 0 in its time.
            EXPECT_NEAR (env[(size_t) (c.releaseAt + release / 2)], c.sustain * 0.5f, 0.01f);
            EXPECT_NEAR (firstAtOrBelow (0.0f, c.releaseAt), c.releaseAt + release, 2);
        }
        else
        {
            // A note-off during the attack releases from the level reached.
            const float reached = env[(size_t) c.releaseAt - 1];
            EXPECT_NEAR (reached, (float) c.releaseAt / (float) attack, 0.01f);
            EXPECT_LT (env[(size_t) c.releaseAt], reached);
            EXPECT_NEAR (firstAtOrBelow (0.0f, c.releaseAt), c.releaseAt + release, 2);
        }
        EXPECT_EQ (env.back(), 0.0f);
    }

    // A note-off on an idle voice changes nothing.
    auto idle = makeModule ("util.adsr", rate);
    idle->noteOff (0);
    Frame in[1], out[1];
    idle->processVoice (0, in, out);
    EXPECT_EQ (out[0].left, 0.0f);

    // The release time a voice keeps sounding is the knob's, before any note
    // has played as after.
    auto fresh = makeModule ("util.adsr", rate, { { "release", 1200.0f } });
    EXPECT_DOUBLE_EQ (fresh->releaseSeconds(), 1.2);

    // The sustain is the stored value as it stands, as the envelope's own
    // step reads it: one set above the knob's range holds there.
    auto high = makeModule ("util.adsr", rate, { { "attack", 1.0f }, { "decay", 1.0f } });
    high->setParameter ("sustain", 1.5f);
    high->noteOn (0, 60, false);
    for (int i = 0; i < 480; ++i)
        high->processVoice (0, in, out);
    EXPECT_FLOAT_EQ (out[0].left, 1.5f);
}

TEST (WavelornModuleSignals, AdsrDelayTapsAndRoutings)
{
    constexpr double rate = 48000.0;
    // Time 100 ms (4800 samples): the smoothed delays jump there at once from
    // their 100-sample start, since the ratio is above 10.
    const struct
    {
        const char* what;
        float mode, ratio, tapVolume;
        bool clickRightToo;
        int leftEcho, rightEcho, secondRightEcho; // -1: none
    } cases[] = {
        { "Stereo, ratio 0.5: the right tap is 1.5 times the left", 1.0f, 0.5f, 0.0f, true, 4800, 7200, -1 },
        { "Stereo, ratio -0.5: half the left", 1.0f, -0.5f, 0.0f, true, 4800, 2400, -1 },
        { "Ping Pong sends the left echo to the right", 2.0f, 0.0f, 100.0f, false, 4800, 9600, -1 },
        { "Stereo keeps each side to itself", 1.0f, 0.0f, 100.0f, false, 4800, -1, -1 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto m = makeModule ("fx.adelaysr", rate,
                             { { "time", 100.0f }, { "mode", c.mode }, { "ratio", c.ratio }, { "tapVolume", c.tapVolume },
                               { "dryWet", 100.0f } });
        const auto out = run (*m, 12000, [&] (int i, Frame* in) {
            in[0] = { i == 10 ? 1.0f : 0.0f, i == 10 && c.clickRightToo ? 1.0f : 0.0f };
        });
        EXPECT_EQ (peakIndex (out.left), 10 + c.leftEcho);
        EXPECT_NEAR (out.left[(size_t) (10 + c.leftEcho)], 1.0f, 1e-4f);
        if (c.rightEcho < 0)
            EXPECT_EQ (::brimvale::test::peakOf (out.right), 0.0f);
        else
        {
            EXPECT_EQ (firstNonZero (out.right, 1e-6f), 10 + c.rightEcho);
            EXPECT_NEAR (out.right[(size_t) (10 + c.rightEcho)], 1.0f, 1e-4f);
        }
    }

    // Hard PP: a mono tap whose wet signal flips sides at every completed
    // cycle of the left delay (50 ms, 2400 samples).
    auto pp = makeModule ("fx.adelaysr", rate,
                          { { "time", 50.0f }, { "mode", 3.0f }, { "tapVolume", 100.0f }, { "dryWet", 100.0f } });
    const int cycle = 2400;
    const auto out = run (*pp, 10 * cycle, [] (int, Frame* in) { in[0] = { 0.5f, 0.5f }; });
    for (int k = 2; k < 9; ++k)
    {
        const size_t mid = (size_t) (k * cycle + cycle / 2);
        const bool leftSide = (k % 2) == 0;
        SCOPED_TRACE (k);
        EXPECT_EQ (leftSide ? out.right[mid] : out.left[mid], 0.0f);
        EXPECT_GT (leftSide ? out.left[mid] : out.right[mid], 0.1f);
    }

    // Attack 50 %: each cycle's envelope ramps over its first half.
    auto shaped = makeModule ("fx.adelaysr", rate,
                              { { "time", 50.0f }, { "mode", 1.0f }, { "tapVolume", 0.0f }, { "dryWet", 100.0f },
                                { "attack", 50.0f } });
    const auto ramped = run (*shaped, 6 * cycle, [] (int, Frame* in) { in[0] = { 0.5f, 0.5f }; });
    const size_t start = (size_t) (4 * cycle);
    EXPECT_NEAR (ramped.left[start + cycle / 4], 0.25f, 0.01f);
    EXPECT_NEAR (ramped.left[start + cycle * 3 / 4], 0.5f, 0.01f);
}

//==============================================================================
// LFO and envelope follower

TEST (WavelornModuleSignals, LfoShapesAndEnvelopeFollowerTimes)
{
    constexpr double rate = 48000.0;
    // One cycle of "util.lfo" at 1 Hz after a note-on, read at a few phases.
    const struct
    {
        const char* what;
        Settings settings;
        double phase;
        float expected;
    } shapes[] = {
        { "Saw Up starts at -1", { { "waveform", 2.0f } }, 0.0, -1.0f },
        { "Saw Up halfway", { { "waveform", 2.0f } }, 0.5, 0.0f },
        { "Saw Up just below +1 at the end", { { "waveform", 2.0f } }, 0.9999, 0.9998f },
        { "Saw Down halfway through its fall", { { "waveform", 3.0f } }, 0.25, 0.5f },
        { "Sine at a quarter", { { "waveform", 0.0f } }, 0.25, 1.0f },
        { "Triangle at a quarter", { { "waveform", 1.0f } }, 0.25, 0.0f },
        { "Square in its second half", { { "waveform", 4.0f } }, 0.75, -1.0f },
        { "Level scales", { { "waveform", 0.0f }, { "level", 0.5f } }, 0.25, 0.5f },
        { "Offset 0.5 clips the top at +1", { { "waveform", 0.0f }, { "offset", 0.5f } }, 0.25, 1.0f },
        { "Offset 0.5 lifts the bottom", { { "waveform", 0.0f }, { "offset", 0.5f } }, 0.75, -0.5f },
    };
    for (const auto& c : shapes)
    {
        SCOPED_TRACE (c.what);
        auto m = makeModule ("util.lfo", rate, c.settings);
        m->noteOn (0, 60, false);
        const int at = (int) std::lround (c.phase * rate);
        const auto out = run (*m, at + 1, [] (int, Frame*) {}, true);
        // The first sample already steps the phase by one sample's worth.
        EXPECT_NEAR (out.left[(size_t) std::max (at - 1, 0)], c.expected, 2e-3f);
    }
    // It restarts at the note-on.
    auto lfo = makeModule ("util.lfo", rate, { { "waveform", 2.0f } });
    lfo->noteOn (0, 60, false);
    run (*lfo, 20000, [] (int, Frame*) {}, true);
    lfo->noteOn (0, 62, false);
    EXPECT_NEAR (run (*lfo, 1, [] (int, Frame*) {}, true).left[0], -1.0f, 1e-3f);

    // "util.envfollow" on a constant 0.5: it rises towards 0.5 with its
    // attack time constant (63 % after one attack time) and Gain 8
    // saturates at 1.
    const struct
    {
        float attackMs, gain;
        int after;
        float expected;
    } follows[] = {
        { 5.0f, 1.0f, 240, 0.5f * (1.0f - std::exp (-1.0f)) },
        { 20.0f, 1.0f, 960, 0.5f * (1.0f - std::exp (-1.0f)) },
        { 5.0f, 1.0f, 4800, 0.5f },
        { 5.0f, 8.0f, 4800, 1.0f },
        { 0.01f, 1.0f, 5, 0.5f * (1.0f - std::exp (-5.0f / 4.8f)) }, // below 0.1 ms: as 0.1 ms (4.8 samples)
    };
    for (const auto& c : follows)
    {
        SCOPED_TRACE (juce::String (c.attackMs) + " ms, gain " + juce::String (c.gain));
        auto m = makeModule ("util.envfollow", rate, { { "attack", c.attackMs }, { "gain", c.gain } });
        const auto out = run (*m, c.after, [] (int, Frame* in) { in[0] = { 0.5f, -0.5f }; });
        EXPECT_NEAR (out.left.back(), c.expected, 2e-3f);
    }
}

//==============================================================================
// Arpeggiator

TEST (WavelornModuleSignals, ArpeggiatorOrdersTimesAndGatesItsSteps)
{
    constexpr double rate = 48000.0;
    struct Event
    {
        int at, note;
    };
    struct Played
    {
        std::vector<Event> ons, offs;
    };
    // 120 BPM, "1/16": a step every 6000 samples.
    auto play = [] (Settings settings, const std::vector<int>& held, int samples) {
        auto arp = makeModule ("util.arp", rate, settings);
        arp->setTempo (120.0);
        for (int n : held)
            arp->addHeldNote (n);
        Played p;
        for (int i = 0; i < samples; ++i)
        {
            int on = -1, off = -1;
            arp->getNotes (rate, off, on);
            if (on >= 0)
                p.ons.push_back ({ i, on });
            if (off >= 0)
                p.offs.push_back ({ i, off });
        }
        return p;
    };
    auto notesOf = [] (const std::vector<Event>& events) {
        std::vector<int> notes;
        for (const auto& e : events)
            notes.push_back (e.note);
        return notes;
    };

    const struct
    {
        const char* what;
        Settings settings;
        std::vector<int> held;
        std::vector<int> expected;
    } orders[] = {
        { "Up starts at the second sorted note", { { "mode", 0.0f } }, { 64, 60, 67 }, { 64, 67, 60, 64, 67, 60 } },
        { "Down", { { "mode", 1.0f } }, { 64, 60, 67 }, { 67, 64, 60, 67, 64, 60 } },
        { "Up/Down turns at the ends", { { "mode", 2.0f } }, { 64, 60, 67 }, { 64, 67, 64, 60, 64, 67 } },
        { "As Played keeps the order they came in", { { "mode", 4.0f } }, { 64, 60, 67 }, { 60, 67, 64, 60, 67, 64 } },
        { "two octaves", { { "mode", 0.0f }, { "octaves", 2.0f } }, { 60, 64 }, { 64, 72, 76, 60, 64, 72 } },
        { "octaves never pass note 127", { { "mode", 0.0f }, { "octaves", 2.0f } }, { 120 }, { 120, 120, 120 } },
    };
    for (const auto& c : orders)
    {
        SCOPED_TRACE (c.what);
        const auto p = play (c.settings, c.held, 6000 * (int) c.expected.size() + 10);
        auto got = notesOf (p.ons);
        got.resize (c.expected.size());
        EXPECT_EQ (got, c.expected);
    }

    // Step times, the gate and the swing.
    const struct
    {
        const char* what;
        Settings settings;
        std::vector<int> gaps; // samples between successive note-ons
        int offAfterOn;        // samples from a note-on to its note-off
    } timings[] = {
        { "1/16 at 120 BPM", {}, { 6000, 6000, 6000 }, 3000 },
        // The wait for the first note is the first, long step, so the first
        // note sits in a short one.
        { "swing 50 % alternates long and short", { { "swing", 50.0f } }, { 4500, 7500, 4500 }, 2250 },
        { "1/8", { { "division", 5.0f } }, { 12000, 12000, 12000 }, 6000 },
        { "gate 100 % holds to the next step", { { "gate", 100.0f } }, { 6000, 6000, 6000 }, 6000 },
        { "gate 5 %", { { "gate", 5.0f } }, { 6000, 6000, 6000 }, 300 },
    };
    for (const auto& c : timings)
    {
        SCOPED_TRACE (c.what);
        const auto p = play (c.settings, { 60, 64 }, 72000);
        ASSERT_GT (p.ons.size(), c.gaps.size());
        for (size_t i = 0; i < c.gaps.size(); ++i)
            EXPECT_NEAR (p.ons[i + 1].at - p.ons[i].at, c.gaps[i], 1) << i;
        ASSERT_FALSE (p.offs.empty());
        EXPECT_EQ (p.offs[0].note, p.ons[0].note);
        EXPECT_NEAR (p.offs[0].at - p.ons[0].at, c.offAfterOn, 1);
    }

    // Letting go of every note stops the sounding one on the next sample,
    // and the next chord starts the pattern again.
    auto arp = makeModule ("util.arp", rate);
    arp->setTempo (120.0);
    for (int n : { 60, 64, 67 })
        arp->addHeldNote (n);
    int on = -1, off = -1, sounding = -1;
    for (int i = 0; i < 14000; ++i)
    {
        arp->getNotes (rate, off, on);
        sounding = on >= 0 ? on : sounding;
    }
    arp->setParameter ("gate", 100.0f);
    for (int n : { 60, 64, 67 })
        arp->removeHeldNote (n);
    arp->getNotes (rate, off, on);
    EXPECT_EQ (off, sounding);
    EXPECT_EQ (on, -1);
    arp->addHeldNote (62);
    arp->addHeldNote (65);
    std::vector<int> again;
    for (int i = 0; i < 13000; ++i)
    {
        arp->getNotes (rate, off, on);
        if (on >= 0)
            again.push_back (on);
    }
    EXPECT_EQ (again, std::vector<int> ({ 65, 62 }));
}

//==============================================================================
// Three-bell EQ

TEST (WavelornModuleSignals, BellEqRaisesAndCutsAtItsBands)
{
    const struct
    {
        const char* what;
        double rate;
        Settings settings;
        double toneHz, expectedDb, tolerance;
    } cases[] = {
        { "all gains 0 dB pass unchanged", 48000.0, {}, 1000.0, 0.0, 0.01 },
        { "+12 dB at the bell's frequency", 48000.0, { { "freq0", 1000.0f }, { "gain0", 12.0f } }, 1000.0, 12.0,
          0.2 },
        { "far from the bell, no change", 48000.0, { { "freq0", 1000.0f }, { "gain0", 12.0f } }, 40.0, 0.0, 0.5 },
        { "a cut on the middle band", 48000.0, { { "freq1", 3000.0f }, { "gain1", -18.0f } }, 3000.0, -18.0, 0.2 },
        { "two bells on one frequency add up", 48000.0,
          { { "freq0", 500.0f }, { "gain0", 6.0f }, { "freq2", 500.0f }, { "gain2", 6.0f } }, 500.0, 12.0, 0.2 },
        { "a frequency past the limit works at 0.45 x the rate", 44100.0, { { "freq0", 30000.0f }, { "gain0", 12.0f } },
          19845.0, 12.0, 0.3 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto m = makeModule ("filter.belleq", c.rate, c.settings);
        EXPECT_NEAR (gainDb (*m, c.toneHz, c.rate, 0.25f), c.expectedDb, c.tolerance);
        EXPECT_EQ (m->extraContentHeight(), 104);
    }
}

//==============================================================================
// Lornwave distortion curves

TEST (WavelornModuleSignals, DistortionCurvesOnOneSample)
{
    // Drive 1, Level 1, High Cut 1, fully wet, tone 0.5 unless set: the first
    // output sample for an input of 0.3 (left) and -0.3 (right).
    const auto tanhN = [] (float n, float x) { return std::tanh (n * x) / std::tanh (n); };
    const struct
    {
        const char* what;
        float curve, tone;
        float expected;
    } cases[] = {
        { "Light", 1, 0.5f, tanhN (1.5f, 0.3f) },
        { "Hard", 4, 0.5f, tanhN (14.0f, 0.3f) },
        { "Digital", 5, 0.5f, 0.6f },
        { "Wave Shaper", 6, 0.5f, 1.5f * 0.3f - 0.5f * 0.027f },
        { "Rectifier", 7, 0.5f, -0.4f },
        { "Bit Reducer Old", 8, 0.5f, 0.25f },
        { "Low Pass, first step", 10, 0.5f, 0.15f },
        { "High Pass, first step", 11, 0.5f, 0.15f },
        { "Wide", 12, 0.5f, (std::tanh (0.55f * 5.0f) - std::tanh (1.25f)) / std::tanh (5.0f) },
        { "Sine Fold", 15, 0.5f, std::sin (1.5f * 3.14159265f * 0.3f) },
        { "Bit Reducer, tone 0: 2 steps a unit", 19, 0.0f, 0.5f },
        { "Bit Reducer, tone 1: 4096 steps a unit", 19, 1.0f, 1229.0f / 4096.0f },
        { "Mint", 20, 0.5f, (std::tanh (2.0f * 0.35f) - std::tanh (0.1f)) / std::tanh (2.0f) },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto m = makeModule ("fx.lornwavedistortion", 48000.0,
                             { { "curve", c.curve }, { "tone", c.tone }, { "level", 1.0f } });
        const auto out = run (*m, 1, [] (int, Frame* in) { in[0] = { 0.3f, 0.3f }; });
        EXPECT_NEAR (out.left[0], c.expected, 1e-5f);
        EXPECT_EQ (out.left[0], out.right[0]);
    }

    // The curves' names as the Curve control lists them.
    auto named = makeModule ("fx.lornwavedistortion", 48000.0);
    ASSERT_NE (named, nullptr);
    const auto& curveNames = named->info->params[(size_t) named->getParameterIndex ("curve")].choices;
    EXPECT_EQ (curveNames, (juce::StringArray { "Off", "Light", "Soft", "Medium", "Hard", "Digital", "Wave Shaper",
                                                "Rectifier", "Bit Reducer Old", "Rate Reducer Old", "Low Pass",
                                                "High Pass", "Wide", "Soft Bounce", "Hard Bounce", "Sine Fold",
                                                "Triangle Fold", "Sawtooth Fold", "Rate Reducer", "Bit Reducer", "Mint",
                                                "Curry", "Saffron", "Onion", "Pepper", "Chili" }));

    // Dry/Wet 0 gives back the input for every curve.
    for (int curve = 0; curve < 26; ++curve)
    {
        auto m = makeModule ("fx.lornwavedistortion", 48000.0,
                             { { "curve", (float) curve }, { "dryWet", 0.0f }, { "drive", 5.0f } });
        const auto x = sineTone (220.0, 48000.0, 512, 0.7f);
        EXPECT_EQ (run (*m, 512, onInput0 (x)).left, x) << curve;
    }
}

TEST (WavelornModuleSignals, BellEqDisplayDragsADotAndAnswersCableDrops)
{
    auto m = makeModule ("filter.belleq", 48000.0, { { "freq1", 1000.0f }, { "gain1", 6.0f } });
    auto content = m->createExtraContentComponent();
    auto* display = dynamic_cast<brvl_wavelorn::BellEQDisplay*> (content.get());
    ASSERT_NE (display, nullptr);
    display->setSize (300, m->extraContentHeight());

    const auto dot = display->bandPosition (1);
    EXPECT_EQ (display->paramAt (dot), "freq1");
    EXPECT_EQ (display->positionOf ("freq2"), display->bandPosition (2));
    EXPECT_EQ (display->positionOf ("gain0"), juce::Point<int> (-1, -1));

    // A drag to the top edge asks for +26 dB and gets the +24 dB limit; to
    // the bottom, -24 dB.
    auto event = [&] (juce::Point<float> at) {
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at,
                                 juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier),
                                 juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                 juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                                 juce::MouseInputSource::defaultTiltY, display, display, now, dot.toFloat(), now, 1,
                                 true);
    };
    display->mouseDown (event (dot.toFloat()));
    EXPECT_EQ (display->getSelectedBand(), 1);
    display->mouseDrag (event ({ (float) dot.x, 0.0f }));
    EXPECT_EQ (m->getValue (m->getParameterIndex ("gain1")), 24.0f);
    display->mouseDrag (event ({ (float) dot.x, 104.0f }));
    EXPECT_EQ (m->getValue (m->getParameterIndex ("gain1")), -24.0f);
    display->mouseUp (event ({ (float) dot.x, 104.0f }));
    EXPECT_EQ (display->getSelectedBand(), -1);
}

TEST (WavelornModuleSignals, BellEqDisplayPaintsPlaneCurveDotsAndOutline)
{
    auto m = makeModule ("filter.belleq", 48000.0);
    auto content = m->createExtraContentComponent();
    auto* display = dynamic_cast<brvl_wavelorn::BellEQDisplay*> (content.get());
    ASSERT_NE (display, nullptr);
    display->setSize (300, 104);
    juce::Image image (juce::Image::RGB, 300, 104, true);
    {
        juce::Graphics g (image);
        display->paint (g);
    }
    const auto background = juce::Colour (0xff141414);
    const auto over = [&] (juce::uint32 argb) { return background.overlaidWith (juce::Colour (argb)); };
    // Within a few levels of anti-aliasing; the outline lifts the edge
    // 0x1d levels above the background.
    const auto near = [] (juce::Colour a, juce::Colour b) {
        return std::abs (a.getRed() - b.getRed()) <= 6 && std::abs (a.getGreen() - b.getGreen()) <= 6
               && std::abs (a.getBlue() - b.getBlue()) <= 6;
    };
    const struct
    {
        const char* what;
        int x, y;
        juce::Colour expected;
    } pixels[] = {
        { "plain background", 150, 20, background },
        { "left outline at white 0x1f", 0, 20, over (0x1fffffff) },
        { "right outline", 299, 80, over (0x1fffffff) },
        { "top outline", 150, 0, over (0x1fffffff) },
        { "1 kHz grid line at white 0x14", (int) display->frequencyToX (1000.0), 20, over (0x14ffffff) },
    };
    for (const auto& p : pixels)
        EXPECT_TRUE (near (image.getPixelAt (p.x, p.y), p.expected))
            << p.what << ": " << image.getPixelAt (p.x, p.y).toDisplayString (false) << " vs "
            << p.expected.toDisplayString (false);

    // The flat response runs along the 0 dB line in the curve colour; the
    // middle bell's dot is filled in its own colour.
    const auto curve = image.getPixelAt (60, 52);
    EXPECT_GT (curve.getGreen(), 0x80) << curve.toDisplayString (false);
    EXPECT_GT (curve.getBlue(), 0x80) << curve.toDisplayString (false);
    const auto dot = display->bandPosition (1);
    const auto fill = image.getPixelAt (dot.x - 3, dot.y - 2);
    EXPECT_GT (fill.getRed(), fill.getBlue()) << fill.toDisplayString (false);
    EXPECT_GT (fill.getGreen(), fill.getBlue()) << fill.toDisplayString (false);
}

//==============================================================================
// Oscillator

TEST (WavelornModuleSignals, OscillatorWavesFmAsPhaseAndItsSampleCycle)
{
    constexpr double rate = 48000.0;
    // Note 69 at 48 kHz: 440 / 48000 cycles a sample. The first sample after
    // a fresh note-on sits one step into the cycle; an FM input of 0.25 moves
    // the read a quarter cycle on. Envelope input connected at 1.
    const double step = 440.0 / rate;
    const struct
    {
        const char* what;
        float waveform, fm;
        double expected;
    } waves[] = {
        { "sine", 0, 0.0f, std::sin (2.0 * 3.141592653589793 * step) },
        { "sine a quarter on", 0, 0.25f, std::sin (2.0 * 3.141592653589793 * (step + 0.25)) },
        { "triangle", 1, 0.25f, 1.0 - 4.0 * std::abs (step + 0.25 - 0.5) },
        { "saw", 2, 0.5f, 2.0 * (step + 0.5) - 1.0 },
        { "square, second half", 3, 0.6f, -1.0 },
        { "sample without a file is silent", 4, 0.0f, 0.0 },
    };
    for (const auto& c : waves)
    {
        SCOPED_TRACE (c.what);
        auto m = makeModule ("osc.basic", rate, { { "waveform", c.waveform }, { "volume", 1.0f } });
        m->inputConnected[1] = true;
        m->noteOn (0, 69, false);
        m->setVelocity (0, 1.0f);
        const auto out = run (
            *m, 1, [&] (int, Frame* in) { in[0] = { c.fm, c.fm }, in[1] = { 1.0f, 1.0f }; }, true);
        EXPECT_NEAR (out.left[0], c.expected, 1e-5);
    }

    // A 100-sample cycle read from a 50-sample file: past the file it reads 0.
    auto file = std::make_shared<juce::AudioBuffer<float>> (1, 50);
    for (int i = 0; i < 50; ++i)
        file->setSample (0, i, 0.5f);
    auto m = makeModule ("osc.basic", rate, { { "waveform", 4.0f }, { "cycleLength", 100.0f }, { "volume", 1.0f } });
    m->storeSample (file, rate);
    m->inputConnected[1] = true;
    m->noteOn (0, 69, false);
    m->setVelocity (0, 1.0f);
    const auto out = run (*m, 4800, [] (int, Frame* in) { in[1] = { 1.0f, 1.0f }; }, true);
    int loud = 0, silent = 0;
    for (float s : out.left)
        (s >= 0.5f - 1e-6f ? loud : (s == 0.0f ? silent : loud)) += 1;
    EXPECT_NEAR ((double) silent / (double) out.left.size(), 0.49, 0.03);

    // Without an envelope input a note fades in over 3 ms, or starts at
    // once when the engine asks for an instant attack.
    for (const bool instant : { false, true })
    {
        auto osc = makeModule ("osc.basic", rate, { { "waveform", 3.0f }, { "volume", 1.0f } });
        dynamic_cast<brvl_wavelorn::OscillatorModule&> (*osc).instantAttack = instant;
        osc->noteOn (0, 69, false);
        osc->setVelocity (0, 1.0f);
        const auto o = run (*osc, 200, [] (int, Frame*) {}, true);
        EXPECT_NEAR (o.left[0], instant ? 1.0f : 1.0f / 144.0f, 1e-4f) << instant;
        EXPECT_NEAR (o.left[50], instant ? 1.0f : 51.0f / 144.0f, 1e-3f) << instant; // still the high half
    }
}

TEST (WavelornModuleSignals, VocoderKeepsItsEnvelopesThroughARetuneButNotABandChange)
{
    constexpr double rate = 48000.0;
    int t = 0;
    const auto feed = [&t] (int, Frame* in) {
        const double s = (double) t++ / rate;
        const float carrier = 0.2f * (float) std::sin (2.0 * 3.141592653589793 * 700.0 * s);
        const float mod = 0.5f * (float) std::sin (2.0 * 3.141592653589793 * 700.0 * s);
        in[0] = { carrier, carrier };
        in[1] = { mod, mod };
    };
    const auto meanAbs = [] (const std::vector<float>& x, size_t from, size_t to) {
        double sum = 0.0;
        for (size_t i = from; i < to; ++i)
            sum += std::abs (x[i]);
        return sum / (double) (to - from);
    };
    const struct
    {
        const char* what;
        const char* param;
        float value;
        bool cleared;
    } cases[] = {
        { "Mod Q retunes and keeps the envelopes", "modQ", 2.0f, false },
        { "Carrier Freq retunes and keeps them", "carrierCentre", 900.0f, false },
        { "a band count change clears them", "bands", 2.0f, true },
        { "the same value again changes nothing", "bands", 1.0f, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        t = 0;
        auto m = makeModule ("fx.voxmire", rate);
        const auto before = run (*m, 9600, feed);
        m->setParameter (c.param, c.value);
        const auto after = run (*m, 128, feed);
        const double was = meanAbs (before.left, 9600 - 110, 9600), now = meanAbs (after.left, 0, 110);
        ASSERT_GT (was, 0.01);
        if (c.cleared)
            EXPECT_LT (now, 0.3 * was);
        else
            EXPECT_GT (now, 0.6 * was);
    }
}

TEST (WavelornModuleSignals, CopiesWithTheirAddedKnobsAtRestSoundAsTheCatalogueTypes)
{
    // The catalogue's own types of the same ids, driven the same way from
    // their first sample: no pre-delay shows the reverb core's first 10 ms.
    const struct
    {
        const char* id;
        Settings settings;
    } cases[] = {
        { "fx.reverb", { { "preDelay", 30.0f }, { "dryWet", 60.0f }, { "decay", 3.0f } } },
        { "fx.reverb", { { "preDelay", 0.0f }, { "dryWet", 100.0f } } },
        { "fx.phaser", { { "rate", 2.0f }, { "depth", 80.0f }, { "stages", 3.0f } } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        auto copy = makeModule (c.id, 48000.0, c.settings);
        auto generic = ::createModule (::getModuleRegistry(), c.id);
        ASSERT_NE (generic, nullptr);
        for (const auto& [param, value] : c.settings)
            generic->setParameter (param, value);
        generic->prepare (48000.0);
        std::vector<::StereoFrame> gin ((size_t) generic->getNumInputFrames()),
            gout ((size_t) generic->getNumOutputFrames());
        juce::Random noise (11);
        Frame in[1], out[1];
        for (int i = 0; i < 24000; ++i)
        {
            if (i % 32 == 0)
            {
                copy->beginBlock();
                generic->beginBlock();
            }
            const float l = i < 12000 ? noise.nextFloat() - 0.5f : 0.0f;
            const float r = i < 12000 ? noise.nextFloat() - 0.5f : 0.0f;
            in[0] = { l, r };
            gin[0] = { l, r };
            copy->process (in, out);
            generic->process (gin.data(), gout.data());
            ASSERT_NEAR (out[0].left, gout[0].left, 1e-5f) << i;
            ASSERT_NEAR (out[0].right, gout[0].right, 1e-5f) << i;
        }
    }
}

TEST (WavelornModuleSignals, DelayEchoesOnTheBeatAndKeepsItsFeedbackBounded)
{
    constexpr double rate = 48000.0;
    const struct
    {
        const char* what;
        double tempo;
        Settings settings;
        int clickAt, echoAfter;
    } cases[] = {
        // The delay starts at half a second, so a quarter at 120 BPM needs no glide.
        { "1/4 at 120 BPM", 120.0, {}, 100, 24000 },
        { "no tempo plays as 120 BPM", 0.0, {}, 100, 24000 },
        { "a stored 2.9 truncates to 1/4", 120.0, { { "timeL", 2.9f }, { "timeR", 2.9f } }, 100, 24000 },
        { "1/4 at 60 BPM once the time has glided there", 60.0, {}, 40000, 48000 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto m = makeModule ("fx.delay", rate, c.settings);
        m->setTempo (c.tempo);
        const int n = c.clickAt + c.echoAfter + 2000;
        const auto out = run (*m, n, onInput0 (impulse (n, c.clickAt)));
        EXPECT_NEAR (peakIndex (out.left, (size_t) c.clickAt + 1), c.clickAt + c.echoAfter, 2);
        EXPECT_NEAR (peakIndex (out.right, (size_t) c.clickAt + 1), c.clickAt + c.echoAfter, 2);
        EXPECT_NEAR (out.left[(size_t) c.clickAt], 0.5f, 1e-6f); // half dry at the default mix
    }

    // Feedback 1.2 on a loud tone: the line holds at most 4, so the echoes
    // stay bounded.
    auto m = makeModule ("fx.delay", rate, { { "feedback", 1.2f }, { "dryWet", 100.0f }, { "timeL", 0.0f },
                                             { "timeR", 0.0f }, { "highPass", 20.0f } });
    const auto x = sineTone (300.0, rate, 96000, 1.0f);
    const auto out = run (*m, 96000, onInput0 (x));
    EXPECT_LE (::brimvale::test::peakOf (out.left), 4.0f);
    EXPECT_GT (::brimvale::test::peakOf (out.left, 48000), 2.0f);
}
