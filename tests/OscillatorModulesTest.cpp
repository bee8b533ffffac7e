// Signal tests of the oscillator modules, driven directly through the module
// API: pitch, level, band limit, finite output under extremes, reset.

#include "EnvUtilTestRig.h"
#include "SignalTestSupport.h"
#include "engine/ModuleRegistry.h"
#include "modules/osc/Acid303Module.h"

#include <juce_dsp/juce_dsp.h>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <vector>

namespace
{
constexpr double rate = 48000.0;

struct Settings
{
    std::map<juce::String, float> params;
    std::function<void (brimvale::SynthModule&)> setup = {}; // e.g. loads a wave
};

// Four 2048-sample frames of one sine cycle each, as a loaded file.
void loadSineFrames (brimvale::SynthModule& m)
{
    auto wave = std::make_shared<juce::AudioBuffer<float>> (1, 4 * 2048);
    for (int i = 0; i < wave->getNumSamples(); ++i)
        wave->setSample (0, i, (float) std::sin (juce::MathConstants<double>::twoPi * (i % 2048) / 2048.0));
    m.setEmbeddedSample (std::move (wave), 48000.0);
}

std::unique_ptr<brimvale::SynthModule> make (const juce::String& id, const Settings& s = {}, double sr = rate)
{
    auto m = createModule (getModuleRegistry(), id);
    if (m == nullptr)
        return m;
    for (auto& [pid, v] : s.params)
        m->setParameter (pid, v);
    if (s.setup)
        s.setup (*m);
    m->prepare (sr);
    return m;
}

bool isPerVoice (brimvale::SynthModule& m) { return m.getVoiceMode() != 0; }

void startNote (brimvale::SynthModule& m, int voice, int note, float velocity = 1.0f)
{
    if (isPerVoice (m))
    {
        m.noteOn (voice, note, false);
        m.setVelocity (voice, velocity);
    }
    else
    {
        m.handleMidi (juce::MidiMessage::noteOn (1, note, (juce::uint8) juce::jlimit (1, 127, (int) (velocity * 127.0f))));
    }
}

// Renders `count` samples of voice 0 (or the global output), calling
// beginBlock every 64 samples. `input` fills the input frames per sample.
std::vector<float> render (brimvale::SynthModule& m, int count,
                           const std::function<void (int, StereoFrame*)>& input = {}, std::vector<float>* right = nullptr,
                           int voice = 0)
{
    const int numIn = m.getNumInputFrames(), numOut = m.getNumOutputFrames();
    std::vector<StereoFrame> in ((size_t) numIn), out ((size_t) numOut);
    std::vector<float> left;
    left.reserve ((size_t) count);
    for (int i = 0; i < count; ++i)
    {
        if (i % 64 == 0)
            m.beginBlock();
        for (auto& f : in)
            f = {};
        if (input)
            input (i, in.data());
        for (auto& f : out)
            f = {};
        if (isPerVoice (m))
            m.processVoice (voice, in.data(), out.data());
        else
            m.process (in.data(), out.data());
        left.push_back (out[0].left);
        if (right != nullptr)
            right->push_back (out[0].right);
    }
    return left;
}

double peakOf (const std::vector<float>& x, size_t from = 0)
{
    double p = 0.0;
    for (size_t i = from; i < x.size(); ++i)
        p = std::max (p, (double) std::abs (x[i]));
    return p;
}

bool allFinite (const std::vector<float>& x)
{
    for (auto v : x)
        if (! std::isfinite (v))
            return false;
    return true;
}

// Period by normalised autocorrelation: the first lag whose correlation comes
// within 10 % of the best one, refined by a parabola. Frequency in Hz.
double measureFrequency (const std::vector<float>& x, size_t from, double sr = rate)
{
    const size_t n = x.size() - from;
    const int minLag = (int) (sr / 4000.0), maxLag = (int) (sr / 25.0);
    const int window = (int) n - maxLag - 2;
    if (window <= 0)
        return 0.0;

    std::vector<double> r ((size_t) maxLag + 2, 0.0);
    for (int lag = minLag; lag <= maxLag + 1; ++lag)
    {
        double sxy = 0.0, sxx = 0.0, syy = 0.0;
        for (int i = 0; i < window; ++i)
        {
            const double a = x[from + (size_t) i], b = x[from + (size_t) (i + lag)];
            sxy += a * b;
            sxx += a * a;
            syy += b * b;
        }
        r[(size_t) lag] = sxx > 0.0 && syy > 0.0 ? sxy / std::sqrt (sxx * syy) : 0.0;
    }

    double best = 0.0;
    for (int lag = minLag; lag <= maxLag; ++lag)
        best = std::max (best, r[(size_t) lag]);
    for (int lag = minLag + 1; lag <= maxLag; ++lag)
    {
        if (r[(size_t) lag] >= 0.9 * best && r[(size_t) lag] >= r[(size_t) lag - 1] && r[(size_t) lag] >= r[(size_t) lag + 1])
        {
            const double a = r[(size_t) lag - 1], b = r[(size_t) lag], c = r[(size_t) lag + 1];
            const double denom = a - 2.0 * b + c;
            const double shift = denom != 0.0 ? 0.5 * (a - c) / denom : 0.0;
            return sr / (lag + shift);
        }
    }
    return 0.0;
}

// Share of the signal's energy that lies away from the harmonics of f0.
double inharmonicShare (const std::vector<float>& x, size_t from, double f0, double sr = rate)
{
    constexpr int order = 15, n = 1 << order;
    std::vector<float> data ((size_t) n * 2, 0.0f);
    for (int i = 0; i < n && from + (size_t) i < x.size(); ++i)
    {
        // Blackman-Harris: side lobes far below what the test asks for.
        const double t = juce::MathConstants<double>::twoPi * i / (n - 1);
        const double w = 0.35875 - 0.48829 * std::cos (t) + 0.14128 * std::cos (2 * t) - 0.01168 * std::cos (3 * t);
        data[(size_t) i] = (float) (x[from + (size_t) i] * w);
    }
    juce::dsp::FFT fft (order);
    fft.performFrequencyOnlyForwardTransform (data.data());

    double harmonic = 0.0, other = 0.0;
    const double binHz = sr / n;
    for (int b = 1; b < n / 2; ++b)
    {
        const double f = b * binHz;
        const double k = std::round (f / f0);
        const bool nearHarmonic = k >= 1.0 && std::abs (f - k * f0) <= 6.0 * binHz;
        const double e = (double) data[(size_t) b] * data[(size_t) b];
        (nearHarmonic ? harmonic : other) += e;
    }
    return other / std::max (harmonic + other, 1e-30);
}

double noteHz (double note) { return 440.0 * std::pow (2.0, (note - 69.0) / 12.0); }

//==============================================================================
enum class ResetCheck { silent, repeats, none };

struct OscCase
{
    const char* id;
    Settings settings;        // for the pitch and level check
    int note;                 // played note
    double minPeak, maxPeak;  // level range at full velocity
    Settings highSettings;    // for the band-limit check (empty id list: skipped)
    double maxInharmonic;     // allowed non-harmonic energy share at a high note
    ResetCheck reset;
};

const std::vector<OscCase>& oscCases()
{
    static const std::vector<OscCase> cases = {
        { "osc.warp", { { { "shape", 50.0f }, { "unison", 1.0f } } }, 57, 0.3, 1.0,
          { { { "shape", 50.0f } } }, 1e-7, ResetCheck::silent },
        { "osc.chordwavetable", { { { "chord", 9.0f }, { "keys", 1.0f }, { "morphType", 0.0f } } }, 57, 0.2, 1.5,
          { { { "chord", 9.0f }, { "keys", 1.0f }, { "morphType", 0.0f } } }, 2e-4, ResetCheck::silent },
        { "osc.pd", { { { "dcw", 30.0f } } }, 57, 0.5, 0.85, {}, -1.0, ResetCheck::silent },
        { "osc.dualvcoanalog", { { { "wave1", 1.0f }, { "cutoff", 20000.0f }, { "mode", 1.0f } } }, 57, 0.1, 2.0, {},
          -1.0, ResetCheck::silent },
        { "osc.dualvcoanalog", { { { "engine", 1.0f }, { "oAnalog", 0.0f }, { "oWave1", 0.0f } } }, 57, 0.5, 1.3, {},
          -1.0, ResetCheck::repeats },
        { "osc.unison", { { { "unison", 1.0f } } }, 57, 0.5, 0.75, {}, -1.0, ResetCheck::silent },
        { "osc.acid303", { { { "resonance", 0.0f }, { "cutoff", 100.0f }, { "envMod", 0.0f } } }, 45, 0.05, 4.0,
          { { { "resonance", 0.0f }, { "cutoff", 100.0f }, { "envMod", 0.0f } } }, 1e-4, ResetCheck::silent },
        { "osc.pwmosc", { { { "analog", 0.0f } } }, 57, 0.8, 1.2, {}, -1.0, ResetCheck::repeats },
        { "osc.dualvco", { { { "analog", 0.0f }, { "wave1", 0.0f } } }, 57, 0.8, 1.1, {}, -1.0, ResetCheck::repeats },
        { "osc.complex", { { { "timbre", 0.0f } } }, 57, 0.6, 0.75, {}, -1.0, ResetCheck::silent },
        { "osc.additive", {}, 57, 0.3, 0.9, { { { "partials", 2.0f } } }, 1e-7, ResetCheck::silent },
        { "osc.dxop", {}, 57, 0.45, 0.55, {}, 1e-6, ResetCheck::silent },
        { "osc.drift", { { { "unison", 1.0f }, { "drift", 0.0f }, { "phaseDrift", 0.0f }, { "waveform", 0.0f } } }, 57,
          0.5, 0.6, { { { "unison", 1.0f }, { "drift", 0.0f }, { "waveform", 0.0f } } }, 1e-6, ResetCheck::silent },
        { "osc.wavetable", { {}, loadSineFrames }, 57, 0.75, 0.85, { {}, loadSineFrames }, 1e-6, ResetCheck::silent },
        // The transwave's last level folds the highest notes (its own test below).
        { "osc.transwave", { { { "scanMode", 0.0f } } }, 57, 0.2, 0.8, {}, -1.0, ResetCheck::silent },
        { "osc.formant", { { { "breath", 0.0f } } }, 57, 0.1, 0.7, {}, -1.0, ResetCheck::silent },
    };
    return cases;
}

juce::String caseName (const OscCase& c) { return juce::String (c.id) + (c.settings.params.count ("engine") ? " engine 1" : ""); }
} // namespace

//==============================================================================
TEST (OscillatorModules, EveryCaseIsRegisteredWithASoundDescriptor)
{
    for (auto& c : oscCases())
    {
        auto* entry = findModuleType (getModuleRegistry(), c.id);
        ASSERT_NE (entry, nullptr) << c.id;
        EXPECT_EQ (validateModuleInfo (entry->info), juce::String()) << c.id;
        EXPECT_NE (createModule (getModuleRegistry(), c.id), nullptr) << c.id;
    }
    for (auto* id : { "osc.noise", "util.vector", "fx.anyfm" })
    {
        auto* entry = findModuleType (getModuleRegistry(), id);
        ASSERT_NE (entry, nullptr) << id;
        EXPECT_EQ (validateModuleInfo (entry->info), juce::String()) << id;
    }
}

TEST (OscillatorModules, PitchAtAKnownNoteAndLevelInRange)
{
    for (auto& c : oscCases())
    {
        SCOPED_TRACE (caseName (c).toStdString());
        auto m = make (c.id, c.settings);
        ASSERT_NE (m, nullptr);
        startNote (*m, 0, c.note);
        const auto out = render (*m, 24000);
        ASSERT_TRUE (allFinite (out));

        const double expected = noteHz (c.note);
        const double measured = measureFrequency (out, 12000);
        EXPECT_NEAR (measured / expected, 1.0, 0.01) << "measured " << measured << " Hz, expected " << expected;

        const double peak = peakOf (out, 4800);
        EXPECT_GE (peak, c.minPeak);
        EXPECT_LE (peak, c.maxPeak);
    }
}

TEST (OscillatorModules, HighNotesStayBelowTheBandLimit)
{
    for (auto& c : oscCases())
    {
        if (c.maxInharmonic < 0.0)
            continue;
        SCOPED_TRACE (caseName (c).toStdString());
        for (const int note : { 96, 108, 115 })
        {
            auto m = make (c.id, c.highSettings);
            startNote (*m, 0, note);
            const auto out = render (*m, 40000);
            const double share = inharmonicShare (out, 4000, noteHz (note));
            EXPECT_LE (share, c.maxInharmonic) << "note " << note;
        }
    }
}

// The transwave keeps every harmonic below 0.45 of the rate while a level
// allows it; above that it reads level 5, 31 harmonics, whose top ones pass
// the Nyquist frequency (at 48 kHz above about 774 Hz) and fold back.
TEST (OscillatorModules, TranswaveFoldsOnlyPastItsLastLevel)
{
    struct Case
    {
        int note;
        bool folds;
    };
    for (const auto c : { Case { 48, false }, Case { 60, false }, Case { 96, true }, Case { 108, true } })
    {
        auto m = make ("osc.transwave", { { { "scanMode", 0.0f } } });
        startNote (*m, 0, c.note);
        const double share = inharmonicShare (render (*m, 40000), 4000, noteHz (c.note));
        // Below the fold only the table reading's own small error is left.
        if (c.folds)
            EXPECT_GT (share, 0.2) << "note " << c.note;
        else
            EXPECT_LT (share, 0.02) << "note " << c.note;
    }
}

// The wavetable oscillator over one sine frame: Warp squeezes the first half
// of each cycle into the span before its knee, max(0.02, (1 - w) / 2), so the
// positive half-wave takes that share of the period; FM In adds its value to
// the read phase, one unit a whole cycle.
TEST (OscillatorModules, WavetableWarpAndFmInMoveTheReadPhase)
{
    struct WarpCase
    {
        float warp;
        double positiveShare;
    };
    for (const auto c : { WarpCase { 0.0f, 0.5 }, WarpCase { 50.0f, 0.25 }, WarpCase { 80.0f, 0.1 },
                          WarpCase { 100.0f, 0.02 } })
    {
        auto m = make ("osc.wavetable", { { { "warp", c.warp } }, loadSineFrames });
        startNote (*m, 0, 57);
        const auto out = render (*m, 48000);
        const auto positive = std::count_if (out.begin() + 4800, out.end(), [] (float v) { return v > 0.0f; });
        EXPECT_NEAR ((double) positive / (double) (out.size() - 4800), c.positiveShare, 0.006) << "warp " << c.warp;
    }

    auto playWithFm = [] (float fm) {
        auto m = make ("osc.wavetable", { {}, loadSineFrames });
        m->inputConnected[0] = true;
        startNote (*m, 0, 57);
        return render (*m, 9600, [fm] (int, StereoFrame* in) { in[0] = { fm, fm }; });
    };
    const auto plain = playWithFm (0.0f);
    struct FmCase
    {
        float fm, sign; // the same wave, or the wave half a cycle on
    };
    for (const auto c : { FmCase { 1.0f, 1.0f }, FmCase { -2.0f, 1.0f }, FmCase { 0.5f, -1.0f }, FmCase { -0.5f, -1.0f } })
    {
        const auto moved = playWithFm (c.fm);
        float largest = 0.0f;
        for (size_t i = 0; i < plain.size(); ++i)
            largest = std::max (largest, std::abs (moved[i] - c.sign * plain[i]));
        EXPECT_LT (largest, 1e-3f) << "FM In " << c.fm;
    }
    EXPECT_GT (peakOf (plain, 4800), 0.5f);
}

TEST (OscillatorModules, ExtremeParametersAndModulationStayFinite)
{
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    const float hugeModulation[] = { 1.0e30f, -1.0e30f, nan, inf, -inf };
    const float wildControl[] = { 1.0e30f, -1.0e30f, nan, inf, -inf, -0.3f, 7.5f };

    juce::StringArray ids { "osc.noise", "util.vector", "fx.anyfm" };
    for (auto& c : oscCases())
        ids.addIfNotAlreadyThere (c.id);

    for (auto& id : ids)
    {
        auto* found = findModuleType (getModuleRegistry(), id);
        ASSERT_NE (found, nullptr) << id;
        const auto& entry = *found;
        SCOPED_TRACE (id.toStdString());

        const auto inputs = entry.info.getInputs();
        // Variants: parameters at their minimum, at their maximum, random with
        // huge or non-finite modulation; the last one also feeds wild values
        // (and non-finite ones on control inputs) and only asks for finite output.
        for (int variant = 0; variant < 4; ++variant)
        {
            auto m = make (id);
            ASSERT_NE (m, nullptr);
            juce::Random rng (1234 + variant);
            for (size_t i = 0; i < entry.info.params.size(); ++i)
            {
                const auto& p = entry.info.params[i];
                if (p.type == ParamInfo::button)
                    continue;
                const float v = variant == 0 ? p.min : variant == 1 ? p.max : p.min + rng.nextFloat() * (p.max - p.min);
                m->setParameter (p.id, v);
                if (variant >= 2)
                    m->modulation[i] = hugeModulation[(i + (size_t) variant) % 5];
            }
            for (int c = 0; c < maxConnectedInputs; ++c)
                m->inputConnected[c] = true;

            for (int v = 0; v < 3; ++v)
                startNote (*m, v, 24 + 40 * v, 1.0f);
            auto out = render (*m, 6000, [&] (int i, StereoFrame* in) {
                for (size_t k = 0; k < inputs.size() && k < 8; ++k)
                {
                    float x = (i + (int) k) % 2 == 0 ? 1.0f : -1.0f;
                    if (variant == 3)
                    {
                        x = wildControl[(size_t) (i + (int) k) % 7];
                        if (inputs[k]->kind != PortInfo::control && ! std::isfinite (x))
                            x = 1.0e30f;
                    }
                    in[k] = { x, -x };
                }
            });
            EXPECT_TRUE (allFinite (out)) << "variant " << variant;
            if (variant < 3)
                EXPECT_LT (peakOf (out), 100.0) << "variant " << variant;
        }
    }
}

TEST (OscillatorModules, ResetSilencesOrRestartsVoices)
{
    for (auto& c : oscCases())
    {
        if (c.reset == ResetCheck::none)
            continue;
        SCOPED_TRACE (caseName (c).toStdString());
        auto m = make (c.id, c.settings);
        startNote (*m, 0, c.note);
        render (*m, 3000);
        m->reset();

        if (c.reset == ResetCheck::silent)
        {
            const auto out = render (*m, 2000);
            EXPECT_EQ (peakOf (out), 0.0);
        }
        else
        {
            const auto first = render (*m, 2000);
            m->reset();
            const auto second = render (*m, 2000);
            EXPECT_EQ (first, second);
            EXPECT_GT (peakOf (first), 0.1);
        }
    }
}

TEST (OscillatorModules, FreshVoicesOfTheModulesThatFadeStartSilentAndFadeIn)
{
    // Without an Env In cable every faded voice rises over 3 ms from 0.
    for (auto* id : { "osc.warp", "osc.pd", "osc.unison", "osc.complex", "osc.additive", "osc.chordwavetable",
                      "osc.drift", "osc.transwave", "osc.formant" })
    {
        SCOPED_TRACE (id);
        auto m = make (id);
        startNote (*m, 0, 60);
        const auto out = render (*m, 400);
        EXPECT_LT (std::abs (out[0]), 0.02f);
        EXPECT_GT (peakOf (out, 144), 0.05);
    }
}

// A note struck again on the voice that still sounds it runs on without a
// break in its cycle: its output is sample for sample that of a twin that
// was never struck again. A note that is no re-strike starts its phases
// from 0, which a mid-cycle voice plainly shows.
TEST (OscillatorModules, ARestruckNoteKeepsItsPhaseAndAFreshOneRestartsIt)
{
    const std::pair<const char*, Settings> cases[] = {
        { "osc.complex", { { { "timbre", 0.0f } } } },
        { "osc.formant", { { { "breath", 0.0f } } } },
        { "osc.wavetable", { {}, loadSineFrames } },
        { "osc.additive", {} },
        { "osc.warp", { { { "unison", 1.0f } } } },
        { "osc.chordwavetable", { { { "chord", 9.0f }, { "keys", 1.0f }, { "morphType", 0.0f } } } },
    };
    for (const auto& [id, settings] : cases)
    {
        SCOPED_TRACE (id);
        auto restruck = make (id, settings), twin = make (id, settings), fresh = make (id, settings);
        for (auto* m : { restruck.get(), twin.get(), fresh.get() })
        {
            startNote (*m, 0, 57);
            render (*m, 1001);
        }
        restruck->noteOn (0, 57, true);
        fresh->noteOn (0, 57, false);
        const auto kept = render (*restruck, 600), expected = render (*twin, 600), restarted = render (*fresh, 600);
        EXPECT_GT (peakOf (expected), 0.05);
        EXPECT_EQ (kept, expected);
        double largest = 0.0;
        for (size_t i = 0; i < expected.size(); ++i)
            largest = std::max (largest, (double) std::abs (restarted[i] - expected[i]));
        EXPECT_GT (largest, 0.05);
    }
}

TEST (OscillatorModules, NonFiniteVelocityOfAFadedVoiceGivesSilenceNotNaN)
{
    for (auto* id : { "osc.pd", "osc.unison", "osc.complex", "osc.additive", "osc.formant", "osc.wavetable" })
        for (float velocity : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity() })
        {
            SCOPED_TRACE (juce::String (id) + " " + juce::String (velocity));
            auto m = make (id);
            startNote (*m, 0, 60, velocity);
            const auto out = render (*m, 2400);
            for (float x : out)
                ASSERT_TRUE (std::isfinite (x));
            EXPECT_EQ (peakOf (out), 0.0f);
        }
}

TEST (OscillatorModules, EnvInCableAtZeroSilencesAHeldNote)
{
    for (auto* id : { "osc.warp", "osc.pd", "osc.unison", "osc.complex", "osc.additive", "osc.chordwavetable",
                      "osc.drift", "osc.transwave", "osc.formant", "osc.wavetable" })
    {
        SCOPED_TRACE (id);
        Settings s;
        if (juce::String (id) == "osc.wavetable")
            s.setup = loadSineFrames;
        auto m = make (id, s);
        const int envIndex = m->info->getInputIndex ("envIn");
        ASSERT_GE (envIndex, 0);
        m->inputConnected[envIndex] = true;
        startNote (*m, 0, 60);
        const auto out = render (*m, 2000);
        EXPECT_EQ (peakOf (out), 0.0);
    }
}

// A voice's white noise is its own 32-bit generator, x = 1664525 x + 1013904223,
// started by a voice reset at (v + 1) x 2654435769 and read as a signed
// fraction; Pink runs it through the three one-poles and scales by 0.35.
TEST (OscillatorModules, NoiseVoicesPlayTheirSeededStreamAndPinkFiltersIt)
{
    for (const int voice : { 0, 3 })
    {
        for (const bool pink : { false, true })
        {
            SCOPED_TRACE (juce::String (voice) + (pink ? " pink" : " white"));
            auto m = make ("osc.noise", { { { "type", pink ? 1.0f : 0.0f }, { "level", 0.5f } } });
            m->resetVoice (voice);
            m->noteOn (voice, 60, false);
            const auto out = render (*m, 200, {}, nullptr, voice);

            std::uint32_t x = (std::uint32_t) (voice + 1) * 2654435769u;
            double b0 = 0.0, b1 = 0.0, b2 = 0.0;
            for (size_t i = 0; i < out.size(); ++i)
            {
                x = x * 1664525u + 1013904223u;
                double w = (double) (std::int32_t) x / 2147483648.0;
                if (pink)
                {
                    b0 = 0.99765 * b0 + 0.099046 * w;
                    b1 = 0.963 * b1 + 0.2965164 * w;
                    b2 = 0.57 * b2 + 1.0526913 * w;
                    w = (b0 + b1 + b2 + 0.1848 * w) * 0.35;
                }
                ASSERT_NEAR (out[i], 0.5 * w, 1e-5) << "sample " << i;
            }
        }
    }
}

TEST (OscillatorModules, NoiseVoicesAreIndependentFromTheFirstNote)
{
    // prepare does not reset the noise source, so the streams must already be
    // seeded per voice when the module is built.
    auto m = make ("osc.noise");
    m->noteOn (0, 60, false);
    m->noteOn (1, 64, false);
    const auto a = render (*m, 4000, {}, nullptr, 0);
    const auto b = render (*m, 4000, {}, nullptr, 1);
    double ab = 0.0, aa = 0.0, bb = 0.0;
    for (size_t i = 0; i < a.size(); ++i)
    {
        ab += a[i] * b[i];
        aa += a[i] * a[i];
        bb += b[i] * b[i];
    }
    EXPECT_LT (std::abs (ab / std::sqrt (aa * bb)), 0.1);
    EXPECT_GT (peakOf (a), 0.5);
}

TEST (OscillatorModules, PwmSubOscillatorSwitchesOncePerMainCycle)
{
    // The sub square alone is the difference of two renders with the sub on and off.
    Settings base { { { "analog", 0.0f }, { "wave", 0.0f }, { "subLevel", 1.0f } } };
    auto with = make ("osc.pwmosc", base);
    auto without = make ("osc.pwmosc", base);
    with->setParameter ("sub", 1.0f);
    with->noteOn (0, 57, true);
    without->noteOn (0, 57, true);
    const auto a = render (*with, 4800);
    const auto b = render (*without, 4800);

    int flips = 0;
    float previous = a[100] - b[100];
    for (size_t i = 101; i < a.size(); ++i)
    {
        const float sub = a[i] - b[i];
        if ((sub > 0.5f) != (previous > 0.5f))
            ++flips;
        previous = sub;
    }
    // 220 Hz main cycles over 0.098 s: one sub edge per main cycle.
    const double mainCycles = 220.0 * (a.size() - 101) / rate;
    EXPECT_NEAR (flips, mainCycles, 2.0);

    // Each sub edge falls where the main saw drops, never a sample before:
    // the sub's phase pairs the main phase of this sample with the cycle
    // count that phase belongs to, so it never reads a whole cycle ahead.
    int edges = 0;
    for (size_t i = 101; i < a.size(); ++i)
    {
        const bool flipped = ((a[i] - b[i]) > 0.0f) != ((a[i - 1] - b[i - 1]) > 0.0f);
        const bool mainWrapped = b[i] - b[i - 1] < -1.0f;
        if (flipped)
        {
            ++edges;
            EXPECT_TRUE (mainWrapped) << "sub edge at sample " << i << " without a main cycle start";
        }
    }
    EXPECT_NEAR (edges, mainCycles, 2.0);
}

namespace
{
// The pulse's share of each main cycle spent high, read cycle by cycle from
// the signal: a cycle begins where the output crosses zero going up.
std::vector<double> pulseDuties (const std::vector<float>& x, size_t from)
{
    std::vector<double> duties;
    size_t start = 0;
    for (size_t i = from + 1; i < x.size(); ++i)
        if (x[i - 1] < 0.0f && x[i] >= 0.0f)
        {
            if (start != 0)
            {
                int high = 0;
                for (size_t k = start; k < i; ++k)
                    high += x[k] > 0.0f ? 1 : 0;
                duties.push_back ((double) high / (double) (i - start));
            }
            start = i;
        }
    return duties;
}
} // namespace

// PW holds its width at 0.5 - 0.45 x PW/PWM / 10; PWM sweeps it with a
// triangle between 0.5 and that width, at PWM Speed.
TEST (OscillatorModules, PwmPulseWidthsAndTheirSweep)
{
    struct Case
    {
        float wave, pw, speed;
        double narrowest, widest;
        int sweeps; // upward crossings of the middle width in three seconds
    };
    const Case cases[] = {
        { 1, 0, 1, 0.5, 0.5, 0 },    { 1, 5, 1, 0.275, 0.275, 0 }, { 1, 10, 1, 0.05, 0.05, 0 },
        { 2, 0, 1, 0.5, 0.5, 0 },    { 2, 10, 1, 0.05, 0.5, 3 },   { 2, 10, 2, 0.05, 0.5, 6 },
        { 2, 5, 2, 0.275, 0.5, 6 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE ("wave " + std::to_string (c.wave) + ", PW/PWM " + std::to_string (c.pw) + ", "
                      + std::to_string (c.speed) + " Hz");
        auto m = make ("osc.pwmosc", { { { "analog", 0.0f }, { "wave", c.wave }, { "pw", c.pw }, { "pwmSpeed", c.speed } } });
        startNote (*m, 0, 45); // 110 Hz: 436 samples a cycle
        const auto duties = pulseDuties (render (*m, (int) (3.0 * rate)), 0);
        ASSERT_GT (duties.size(), 300u);
        const auto [lo, hi] = std::minmax_element (duties.begin(), duties.end());
        EXPECT_NEAR (*lo, c.narrowest, 0.006);
        EXPECT_NEAR (*hi, c.widest, 0.006);
        if (c.narrowest < c.widest)
        {
            const double middle = 0.5 * (c.narrowest + c.widest);
            int crossings = 0;
            for (size_t i = 1; i < duties.size(); ++i)
                crossings += duties[i - 1] < middle && duties[i] >= middle ? 1 : 0;
            EXPECT_NEAR (crossings, c.sweeps, 1);
        }
    }
}

namespace
{
// The voices' 32-bit xorshift step.
std::uint32_t seedXorshift (std::uint32_t x)
{
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    return x;
}

// The first sample of a band-limited saw at phase p with phase step d.
double firstBlepSawSample (double p, double d)
{
    double blep = 0.0;
    if (p < d)
        blep = 2.0 * (p / d) - (p / d) * (p / d) - 1.0;
    else if (p > 1.0 - d)
        blep = ((p - 1.0) / d) * ((p - 1.0) / d) + 2.0 * (p - 1.0) / d + 1.0;
    return 2.0 * p - 1.0 - blep;
}
} // namespace

// Every fresh note seeds the voice's phases from v - (k + 1) x 2048144777
// (k notes before it), a voice reset from v + 1: the first saw sample is
// 2p - 1 of the main phase p that seed gives (32-bit arithmetic throughout).
// A re-struck note keeps its phases.
TEST (OscillatorModules, PwmSeedsEachFreshNoteAndEachReset)
{
    const auto firstSample = [&] (std::uint32_t s) {
        std::uint32_t x = 17u - s * 1640531535u;
        x = seedXorshift (x == 0 ? 2654435769u : x);
        return firstBlepSawSample ((double) (x >> 8) / 16777216.0, noteHz (57) / rate);
    };
    auto m = make ("osc.pwmosc", { { { "analog", 0.0f }, { "wave", 0.0f } } });
    struct Step
    {
        const char* what;
        std::function<void()> act;
        int voice;
        std::uint32_t seed;
    };
    const Step steps[] = {
        { "first note on voice 0", [&] { m->noteOn (0, 57, false); }, 0, 0u - 2048144777u },
        { "second note on voice 0", [&] { m->noteOn (0, 57, false); }, 0, 0u - 2u * 2048144777u },
        { "third note, on voice 3", [&] { m->noteOn (3, 57, false); }, 3, 3u - 3u * 2048144777u },
        { "voice 3 reset", [&] { m->resetVoice (3); m->noteOn (3, 57, true); }, 3, 4u },
    };
    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.what);
        step.act();
        const auto y = render (*m, 1, {}, nullptr, step.voice);
        EXPECT_NEAR (y[0], firstSample (step.seed), 2.0e-6);
    }
    // Re-struck, the voice plays on from where it was.
    render (*m, 100, {}, nullptr, 3);
    auto twin = make ("osc.pwmosc", { { { "analog", 0.0f }, { "wave", 0.0f } } });
    twin->resetVoice (3);
    twin->noteOn (3, 57, true);
    render (*twin, 101, {}, nullptr, 3);
    m->noteOn (3, 57, true);
    const auto struck = render (*m, 50, {}, nullptr, 3);
    const auto unbroken = render (*twin, 50, {}, nullptr, 3);
    for (size_t i = 0; i < struck.size(); ++i)
        ASSERT_EQ (struck[i], unbroken[i]) << i;
}

// The two-oscillator voice of the dual VCO and of the dual analog VCO's
// Oscillators engine: every fresh note seeds it from v + (k + 1) x 2654435761
// (k fresh notes before it), a voice reset from v + 1, and VCO 1's phase is
// then u(xorshift(seed x 7919 + 1)); the first saw sample is that phase's
// band-limited saw (32-bit arithmetic throughout).
TEST (OscillatorModules, DualVcoVoicesSeedEachFreshNoteAndEachReset)
{
    const auto firstSaw = [&] (std::uint32_t a) {
        std::uint32_t b = a * 7919u + 1u;
        b = seedXorshift (b == 0 ? 2654435769u : b);
        return firstBlepSawSample ((double) (b >> 8) / 16777216.0, noteHz (57) / rate);
    };
    const struct
    {
        const char* id;
        Settings settings;
        double gain; // VCO 1 at level 10; the analog card's engine at Level -6 dB, plus its 1 dB
    } modules[] = {
        { "osc.dualvco", { { { "wave1", 1.0f }, { "analog", 0.0f } } }, 1.0 },
        { "osc.dualvcoanalog", { { { "engine", 1.0f }, { "oWave1", 1.0f }, { "oAnalog", 0.0f } } }, std::pow (10.0, -5.0 / 20.0) },
    };
    constexpr std::uint32_t k = 2654435761u;
    for (const auto& module : modules)
    {
        SCOPED_TRACE (module.id);
        auto m = make (module.id, module.settings);
        ASSERT_NE (m, nullptr);
        const struct
        {
            const char* what;
            std::function<void()> act;
            int voice;
            std::uint32_t seed;
        } steps[] = {
            { "first note on voice 0", [&] { m->noteOn (0, 57, false); }, 0, k },
            { "second note on voice 0", [&] { m->noteOn (0, 57, false); }, 0, 2u * k },
            { "third note, on voice 3", [&] { m->noteOn (3, 57, false); }, 3, 3u + 3u * k },
            { "voice 3 reset, then struck again", [&] { m->resetVoice (3); m->noteOn (3, 57, true); }, 3, 4u },
        };
        for (const auto& step : steps)
        {
            SCOPED_TRACE (step.what);
            step.act();
            const auto y = render (*m, 1, {}, nullptr, step.voice);
            EXPECT_NEAR (y[0], module.gain * firstSaw (step.seed), 2.0e-6);
        }
    }
}

TEST (OscillatorModules, DualAnalogVcoLegatoNeverGlidesWithoutAHeldKey)
{
    Settings s { { { "glide", 2000.0f }, { "glideMode", 1.0f }, { "mode", 1.0f }, { "wave1", 1.0f }, { "cutoff", 20000.0f } } };
    auto m = make ("osc.dualvcoanalog", s);

    // A voice freed without a note-off (stolen) holds no key afterwards.
    m->noteOn (0, 48, false);
    m->setVelocity (0, 1.0f);
    render (*m, 500, {}, nullptr, 0);
    m->resetVoice (0);
    m->noteOn (1, 72, false);
    m->setVelocity (1, 1.0f);
    const auto out = render (*m, 9600, {}, nullptr, 1);
    EXPECT_NEAR (measureFrequency (out, 2400) / noteHz (72), 1.0, 0.01);

    // With a key still held the new note swoops from the last one.
    auto held = make ("osc.dualvcoanalog", s);
    held->noteOn (0, 48, false);
    held->noteOn (1, 72, false);
    held->setVelocity (1, 1.0f);
    const auto swoop = render (*held, 9600, {}, nullptr, 1);
    EXPECT_LT (measureFrequency (swoop, 2400), noteHz (72) * 0.9);
}

// Preparing at another rate leaves the envelope times in seconds as they
// were: a 200 ms attack takes 200 ms at 96 kHz, whether or not the module
// played at 48 kHz before.
TEST (OscillatorModules, DualAnalogVcoEnvelopeTimesFollowARateChange)
{
    const Settings s { { { "mode", 1.0f }, { "wave1", 1.0f }, { "cutoff", 20000.0f }, { "att", 200.0f }, { "sus", 100.0f } } };
    // Seconds until the output's peak in 10 ms windows first reaches half its final peak.
    auto halfRise = [] (brimvale::SynthModule& m, double sr) {
        m.noteOn (0, 57, false);
        m.setVelocity (0, 1.0f);
        const auto y = render (m, (int) (0.6 * sr));
        const size_t window = (size_t) (sr / 100.0);
        std::vector<double> peaks;
        for (size_t start = 0; start + window <= y.size(); start += window)
            peaks.push_back (peakOf (std::vector<float> (y.begin() + (long) start, y.begin() + (long) (start + window))));
        for (size_t k = 0; k < peaks.size(); ++k)
            if (peaks[k] >= 0.5 * peaks.back())
                return 0.01 * (double) k;
        return 1.0;
    };
    auto fresh = make ("osc.dualvcoanalog", s, 96000.0);
    const double expected = halfRise (*fresh, 96000.0);
    EXPECT_GT (expected, 0.05);

    auto moved = make ("osc.dualvcoanalog", s, 48000.0);
    EXPECT_NEAR (halfRise (*moved, 48000.0), expected, 0.015);
    moved->prepare (96000.0);
    EXPECT_NEAR (halfRise (*moved, 96000.0), expected, 0.015);
}

TEST (OscillatorModules, DualAnalogVcoPresetsWrapAndReportInTheSubtitle)
{
    auto m = make ("osc.dualvcoanalog");
    m->buttonPressed ("prev");
    EXPECT_EQ (m->getKnobValue ("preset"), 19.0f);
    EXPECT_EQ (m->getSubtitle(), " - Sine Duo");
    m->buttonPressed ("next");
    EXPECT_EQ (m->getKnobValue ("preset"), 0.0f);
    EXPECT_EQ (m->getSubtitle(), " - Init");
    m->buttonPressed ("next");
    EXPECT_EQ (m->getKnobValue ("level"), 0.0f);
    EXPECT_EQ (m->getKnobValue ("octave"), 3.0f);
    m->setParameter ("preset", -1.0f);
    m->buttonPressed ("prev");
    EXPECT_EQ (m->getKnobValue ("preset"), 18.0f);
    EXPECT_EQ (m->getKnobValue ("voices"), 1.0f);
    m->setParameter ("engine", 1.0f);
    EXPECT_EQ (m->getSubtitle(), " - Oscillators");
    EXPECT_EQ (m->getReleaseSeconds(), 0.0);

    // The subtitle reads the Engine knob; a cable that moves the engine
    // leaves the title alone.
    const auto engine = (size_t) m->findParamIndex ("engine");
    m->modulation[engine] = -1.0f;
    EXPECT_EQ (m->getSubtitle(), " - Oscillators");
    m->setParameter ("engine", 0.0f);
    m->modulation[engine] = 1.0f;
    EXPECT_EQ (m->getSubtitle(), " - Mono Lead");
}

TEST (OscillatorModules, AnalogFilterStaysBoundedWithHotInputAtAnyCutoff)
{
    // Two opposed saws plus full noise drive the filter near +-3.
    for (const float reso : { 0.0f, 100.0f })
    {
        for (const float cutoff : { 200.0f, 2000.0f, 25000.0f })
        {
            Settings s { { { "reso", reso }, { "cutoff", cutoff }, { "envAmt", 8.0f }, { "oscMix", 100.0f },
                           { "noise", 100.0f }, { "mode", 1.0f } } };
            auto m = make ("osc.dualvcoanalog", s);
            startNote (*m, 0, 100);
            const auto out = render (*m, 24000);
            EXPECT_TRUE (allFinite (out)) << reso << " " << cutoff;
            EXPECT_LT (peakOf (out), 20.0) << reso << " " << cutoff;
            EXPECT_GT (peakOf (out), 0.01) << reso << " " << cutoff;
        }
    }
}

TEST (OscillatorModules, AcidMonoReturnsToTheKeyStillHeldWhilePolyGivesEachKeyAVoice)
{
    const Settings clean { { { "resonance", 0.0f }, { "cutoff", 100.0f }, { "envMod", 0.0f }, { "decay", 100.0f },
                             { "slide", 30.0f } } };
    auto pitchAfter = [] (brimvale::SynthModule& m, int samples) {
        const auto out = render (m, samples);
        return measureFrequency (out, (size_t) samples - 6000);
    };

    auto m = make ("osc.acid303", clean);
    m->handleMidi (juce::MidiMessage::noteOn (1, 45, (juce::uint8) 80));
    EXPECT_NEAR (pitchAfter (*m, 9600) / noteHz (45), 1.0, 0.01);
    m->handleMidi (juce::MidiMessage::noteOn (1, 57, (juce::uint8) 80));
    EXPECT_NEAR (pitchAfter (*m, 9600) / noteHz (57), 1.0, 0.01);
    m->handleMidi (juce::MidiMessage::noteOff (1, 57));
    EXPECT_NEAR (pitchAfter (*m, 9600) / noteHz (45), 1.0, 0.01); // back to the key still held
    m->handleMidi (juce::MidiMessage::noteOn (1, 57, (juce::uint8) 80));
    m->handleMidi (juce::MidiMessage::noteOff (1, 45)); // not on top: nothing changes
    EXPECT_NEAR (pitchAfter (*m, 9600) / noteHz (57), 1.0, 0.01);

    // Poly: a second key is a voice of its own, and the first keeps its pitch.
    auto poly = make ("osc.acid303", clean);
    poly->setParameter ("voiceMode", 1.0f);
    poly->handleMidi (juce::MidiMessage::noteOn (1, 45, (juce::uint8) 80));
    render (*poly, 4800);
    poly->handleMidi (juce::MidiMessage::noteOn (1, 57, (juce::uint8) 80));
    render (*poly, 100);
    EXPECT_EQ (dynamic_cast<Acid303Module&> (*poly).getActiveVoiceCount(), 2);
    poly->handleMidi (juce::MidiMessage::noteOff (1, 57));
    poly->setParameter ("voiceMode", 0.0f); // a mode change silences every voice
    render (*poly, 9600);
    EXPECT_EQ (dynamic_cast<Acid303Module&> (*poly).getActiveVoiceCount(), 0);
}

// Poly voice choice when all eight voices are taken, read from how many voices
// still sound: a released voice rings out for ln(1e5) release time constants
// (e^-5.115996 s = 6 ms, so 69.1 ms or 3316 samples at 48 kHz) before it goes
// idle, and a voice whose key is still held never does.
TEST (OscillatorModules, AcidPolyTakesTheOldestReleasedVoiceThenTheOldestHeldOne)
{
    auto makePoly = [] {
        auto m = make ("osc.acid303", { { { "voiceMode", 1.0f } } });
        render (*m, 1);
        return m;
    };
    auto press = [] (brimvale::SynthModule& m, int note) { m.handleMidi (juce::MidiMessage::noteOn (1, note, (juce::uint8) 80)); };
    auto lift = [] (brimvale::SynthModule& m, int note) { m.handleMidi (juce::MidiMessage::noteOff (1, note)); };
    auto sounding = [] (brimvale::SynthModule& m) { return dynamic_cast<Acid303Module&> (m).getActiveVoiceCount(); };
    constexpr int n0 = 40; // keys n0 .. n0 + 7 take voices 0 .. 7, oldest first

    // Released voices first, the one started longest ago among them, whatever
    // their voice number or the order of their releases. Voice 0 and 1 are
    // restarted (keys 60, 61), so of the three released below voice 7 holds
    // the oldest start though it is neither the first voice nor the first or
    // last released.
    {
        auto m = makePoly();
        for (int k = 0; k < 8; ++k)
            press (*m, n0 + k);
        render (*m, 10);
        lift (*m, n0);
        press (*m, 60); // the only released voice: voice 0
        lift (*m, n0 + 1);
        press (*m, 61); // voice 1
        render (*m, 10);

        lift (*m, 60); // voice 0 rings out until sample 3316
        render (*m, 1500);
        lift (*m, n0 + 7); // voice 7 until 4816
        render (*m, 1500);
        lift (*m, 61); // voice 1 until 6316
        press (*m, 70); // takes voice 7

        render (*m, 1000); // sample 4000
        EXPECT_EQ (sounding (*m), 7); // five held, key 70, voice 1 ringing
        render (*m, 1600); // sample 5600
        EXPECT_EQ (sounding (*m), 7); // voice 1 still ringing
        render (*m, 1400); // sample 7000
        EXPECT_EQ (sounding (*m), 6);
    }

    // No voice released: the held voice started longest ago is taken, not the
    // lowest one. Voice 0 is restarted, so voice 1 (key n0 + 1) is the oldest.
    {
        auto m = makePoly();
        for (int k = 0; k < 8; ++k)
            press (*m, n0 + k);
        render (*m, 10);
        lift (*m, n0);
        press (*m, 60);
        render (*m, 10);
        press (*m, 70);
        for (int note : { 60, 70, n0 + 2, n0 + 3, n0 + 4, n0 + 5, n0 + 6, n0 + 7 })
            lift (*m, note);
        render (*m, 4000);
        EXPECT_EQ (sounding (*m), 0); // key n0 + 1 lost its voice to key 70
    }
}

// A Grid step plays MIDI note Key + note + 12 x (octave + 3), so the
// pattern's C in octave 0 is note 36; a note step followed by ties holds its
// note through the bar.
TEST (OscillatorModules, AcidGridStepsPlayTheirNoteOctaveAndKey)
{
    struct Case
    {
        int note, octave;
        float key;
        int midiNote;
    };
    for (const auto c :
         { Case { 0, 0, 0.0f, 36 }, Case { 12, -1, 0.0f, 36 }, Case { 7, 1, -5.0f, 50 }, Case { 3, 0, 12.0f, 51 } })
    {
        SCOPED_TRACE (juce::String (c.note) + " " + juce::String (c.octave) + " " + juce::String (c.key));
        auto m = make ("osc.acid303", { { { "resonance", 0.0f },
                                          { "cutoff", 100.0f },
                                          { "envMod", 0.0f },
                                          { "decay", 100.0f },
                                          { "play", 1.0f },
                                          { "transpose", c.key } } });
        brimvale::Acid303Pattern held;
        held.steps[0].note = (std::int8_t) c.note;
        held.steps[0].octave = (std::int8_t) c.octave;
        for (int i = 1; i < brimvale::Acid303Pattern::numSteps; ++i)
            held.steps[(size_t) i].kind = brimvale::Acid303Step::tieStep;
        dynamic_cast<Acid303Module&> (*m).setPattern (held);
        m->setParameter ("running", 1.0f);
        const auto out = render (*m, 24000);
        EXPECT_NEAR (measureFrequency (out, 6000) / noteHz (c.midiNote), 1.0, 0.01);
    }
}

namespace
{
// The voice controls the module gives its voices at its default knobs
// (Cutoff 45 %, Resonance 60 %, Env Mod 55 %, Decay 40 %, Accent 70 %, Accent
// Decay and Sweep 100 %, no key tracking, no drive).
brimvale::AcidVoiceControls acidControlsAtDefaults()
{
    brimvale::AcidVoiceControls c;
    c.cutoff = 45.0f * 0.01;
    c.resonance = 60.0f * 0.01;
    c.envMod = 55.0f * 0.01;
    c.decay = 40.0f * 0.01;
    c.accent = 70.0f * 0.01;
    c.accentDecay = 100.0f * 0.01;
    c.sweep = 100.0f * 0.01;
    c.keyTrack = 0.0;
    c.drive = 0.0;
    return c;
}

// A reference voice as the module prepares its own: saw, 60 ms slide.
void prepareAcidReference (brimvale::AcidVoice& v)
{
    v.prepare (rate);
    v.setWaveform (0);
    v.setSlideTime (60.0 * 0.001 / 3.0);
}
} // namespace

// The summed voices leave at Volume + 9 dB: one Mono voice against the same
// voice model played on its own with the same knob values.
TEST (OscillatorModules, AcidOutputIsTheVoiceRaisedByVolumePlusNineDecibels)
{
    // 10^((Volume + 9) / 20): 2.818 at 0 dB, 10^(-39/20) at -48 dB.
    const struct
    {
        float volume;
        double gain;
    } cases[] = { { 0.0f, 2.8183829 }, { -48.0f, 0.011220185 }, { 12.0f, 11.220185 }, { -20.0f, 0.28183829 } };
    for (const auto& [volume, gain] : cases)
    {
        SCOPED_TRACE (volume);
        auto m = make ("osc.acid303", { { { "volume", volume } } });
        render (*m, 1);
        m->handleMidi (juce::MidiMessage::noteOn (1, 45, (juce::uint8) 80));
        const auto out = render (*m, 4800);

        auto c = acidControlsAtDefaults();
        brimvale::AcidVoice v;
        prepareAcidReference (v);
        v.startNote (noteToFrequency (45.0), false, false, c);

        double loudest = 0.0;
        for (size_t i = 0; i < out.size(); ++i)
        {
            v.setTune (0.0);
            const double expected = (double) v.render (c, 0.0) * gain;
            loudest = std::max (loudest, std::abs (expected));
            ASSERT_NEAR (out[i], expected, 5e-6 * std::abs (expected) + 1e-9) << i;
        }
        EXPECT_GT (loudest, 0.05 * gain);
    }
}

// In Free play a key is accented when its velocity (0..127) is at least
// Acc Vel - 0.5; velocity changes nothing else. Each key is held against the
// voice started with the accent the rule gives it.
TEST (OscillatorModules, AcidFreeKeysAsLoudAsAccVelAreAccented)
{
    const struct
    {
        float accVel;
        int velocity;
        bool accent;
    } cases[] = { { 100.0f, 100, true },  { 100.0f, 99, false }, { 100.0f, 127, true }, { 1.0f, 1, true },
                  { 127.0f, 126, false }, { 127.0f, 127, true }, { 64.0f, 63, false },  { 64.0f, 64, true } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.accVel) + " / " + juce::String (c.velocity));
        auto m = make ("osc.acid303", { { { "accVel", c.accVel } } });
        render (*m, 1);
        m->handleMidi (juce::MidiMessage::noteOn (1, 45, (juce::uint8) c.velocity));
        const auto out = render (*m, 2400);

        auto controls = acidControlsAtDefaults();
        brimvale::AcidVoice accented, plain;
        for (auto* v : { &accented, &plain })
            prepareAcidReference (*v);
        accented.startNote (noteToFrequency (45.0), true, false, controls);
        plain.startNote (noteToFrequency (45.0), false, false, controls);

        // 0 dB Volume: the voice is raised by 9 dB.
        double gapToAccented = 0.0, gapToPlain = 0.0, loudestGap = 0.0;
        for (size_t i = 0; i < out.size(); ++i)
        {
            accented.setTune (0.0);
            plain.setTune (0.0);
            const double a = (double) accented.render (controls, 0.0) * 2.8183829;
            const double p = (double) plain.render (controls, 0.0) * 2.8183829;
            gapToAccented = std::max (gapToAccented, std::abs (out[i] - a));
            gapToPlain = std::max (gapToPlain, std::abs (out[i] - p));
            loudestGap = std::max (loudestGap, std::abs (a - p));
        }
        ASSERT_GT (loudestGap, 0.1); // the two references are told apart
        EXPECT_LT (c.accent ? gapToAccented : gapToPlain, 1e-4);
    }
}

//==============================================================================
// Several unison copies: each copy sits at detune * x * (1 + |x|) / 2 cents
// (x from -1 to +1 across the copies) and is panned to x * spread / 2 + 0.5,
// the centre copy of an odd count at gain 1 - blend / 2 and the others at
// blend. Read per copy from a two-second Hann window of A4 on each channel.
TEST (Unison, CopiesSitAtTheirDetuneAndPanAcrossTheSpread)
{
    struct Copy
    {
        double cents, pan, gain;
    };
    struct Case
    {
        float unison, detune, spread, blend;
        std::vector<Copy> copies;
    };
    const Case cases[] = {
        { 3, 50, 100, 100, { { -50, 0.0, 1.0 }, { 0, 0.5, 0.5 }, { 50, 1.0, 1.0 } } },
        { 5, 40, 50, 100, { { -40, 0.25, 1.0 }, { -15, 0.375, 1.0 }, { 0, 0.5, 0.5 }, { 15, 0.625, 1.0 }, { 40, 0.75, 1.0 } } },
        { 4, 50, 100, 60, { { -50, 0.0, 0.6 }, { -100.0 / 9.0, 1.0 / 3.0, 0.6 }, { 100.0 / 9.0, 2.0 / 3.0, 0.6 }, { 50, 1.0, 0.6 } } },
    };
    constexpr double rate = 48000.0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE ("unison " + juce::String (c.unison));
        brimvale::test::ModuleRig rig ("osc.unison", rate);
        rig.set ("unison", c.unison).set ("detune", c.detune).set ("spread", c.spread).set ("blend", c.blend);
        rig.set ("volume", 1.0f);
        rig.note (0, 69);
        std::vector<float> left, right;
        for (int i = 0; i < 4800 + 96000; ++i)
        {
            const auto& frame = rig.stepVoice (0);
            left.push_back (frame.left);
            right.push_back (frame.right);
        }
        const brimvale::test::WindowedSpectrum l (left, rate, 4800, 0), r (right, rate, 4800, 0);
        const auto f0 = [] (const Copy& copy) { return 440.0 * std::pow (2.0, copy.cents / 1200.0); };
        const auto& first = c.copies.front();
        const double reference = l.level (f0 (first)) - 20.0 * std::log10 (first.gain * std::sqrt (1.0 - first.pan));
        for (const auto& copy : c.copies)
        {
            SCOPED_TRACE (copy.cents);
            const double f = f0 (copy);
            const auto& louder = copy.pan > 0.5 ? r : l;
            EXPECT_NEAR (louder.refined (f), f, 0.1);
            for (const auto& [side, share] : { std::pair (&l, 1.0 - copy.pan), std::pair (&r, copy.pan) })
            {
                if (share < 1.0e-6)
                    EXPECT_LT (side->level (f), reference - 40.0);
                else
                    EXPECT_NEAR (side->level (f) - reference, 20.0 * std::log10 (copy.gain * std::sqrt (share)), 0.5);
            }
        }
        if (c.copies.size() % 2 == 0) // no centre copy: nothing on the note itself
            EXPECT_LT (l.level (440.0), reference - 20.0);
    }
}
