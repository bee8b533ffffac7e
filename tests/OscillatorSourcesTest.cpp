// Domain facts of the DX operator, the wavetable, analog drift and formant
// oscillators: ratio, level and sidebands of the operator, frame reading of
// the wavetable and the hand-off of its file, stereo spread of the drift stack.

#include "SignalTestSupport.h"
#include "modules/osc/AnalogDriftModule.h"

#include <juce_dsp/juce_dsp.h>

#include <gtest/gtest.h>

#include <cmath>
#include <map>

using namespace brimvale;
using brimvale::test::ModuleDriver;

namespace
{
// A power of two, so one second of signal puts every whole-hertz tone in its own bin.
constexpr double fftRate = 32768.0;
constexpr int fftOrder = 15;
constexpr int fftSize = 1 << fftOrder;

// Amplitude spectrum (a sine of amplitude a reads a in its bin) of fftSize
// samples taken after `skip`.
std::vector<double> amplitudeSpectrum (const std::vector<float>& x, size_t skip)
{
    std::vector<float> data ((size_t) fftSize * 2, 0.0f);
    for (int i = 0; i < fftSize; ++i)
        data[(size_t) i] = x[skip + (size_t) i];
    juce::dsp::FFT (fftOrder).performFrequencyOnlyForwardTransform (data.data());
    std::vector<double> a ((size_t) fftSize / 2);
    for (size_t k = 0; k < a.size(); ++k)
        a[k] = 2.0 * data[k] / fftSize;
    return a;
}

size_t peakBin (const std::vector<double>& a)
{
    return (size_t) std::distance (a.begin(), std::max_element (a.begin() + 1, a.end()));
}

// Hann-windowed single-frequency amplitude, for tones closer together than
// the plain transform separates.
double windowedAmplitude (const std::vector<float>& x, size_t from, double hz, double sampleRate)
{
    const size_t n = x.size() - from;
    std::complex<double> sum;
    double weight = 0.0;
    for (size_t i = 0; i < n; ++i)
    {
        const double w = 0.5 - 0.5 * std::cos (juce::MathConstants<double>::twoPi * (double) i / (double) (n - 1));
        sum += w * x[from + i] * std::polar (1.0, -juce::MathConstants<double>::twoPi * hz * (double) i / sampleRate);
        weight += w;
    }
    return 2.0 * std::abs (sum) / weight;
}

struct OperatorCase
{
    const char* name;
    std::map<juce::String, float> params;
    int note;
    float velocity;
    float am, pitch; // held values on AM In and Pitch In
    double hz, amplitude;
};

std::vector<float> playOperator (ModuleDriver& op, int note, float velocity, int samples)
{
    op->noteOn (0, note, false);
    op->setVelocity (0, velocity);
    return op.runVoice (0, samples);
}
} // namespace

//==============================================================================
TEST (DXOperator, RatioFixedFrequencyAndLevel)
{
    const double halfFull = 0.5;
    const OperatorCase cases[] = {
        { "ratio 1 at A4", {}, 69, 1.0f, 0, 0, 440.0, halfFull },
        { "ratio 2", { { "coarse", 2.0f } }, 69, 1.0f, 0, 0, 880.0, halfFull },
        { "coarse 0 is half", { { "coarse", 0.0f } }, 69, 1.0f, 0, 0, 220.0, halfFull },
        { "fine 50", { { "fine", 50.0f } }, 69, 1.0f, 0, 0, 660.0, halfFull },
        { "fixed 100 Hz", { { "mode", 1.0f }, { "coarse", 2.0f } }, 30, 1.0f, 0, 0, 100.0, halfFull },
        { "fixed uses coarse mod 4", { { "mode", 1.0f }, { "coarse", 6.0f } }, 90, 1.0f, 0, 0, 100.0, halfFull },
        { "detune +7 steps", { { "detune", 14.0f } }, 69, 1.0f, 0, 0, 440.0 * std::exp2 (7 * 1.7 / 1200.0), halfFull },
        { "level 79 is -15 dB",
          { { "level", 79.0f } },
          69,
          1.0f,
          0,
          0,
          440.0,
          halfFull * std::pow (10.0, -15.0 / 20.0) },
        { "level 10",
          { { "level", 10.0f } },
          69,
          1.0f,
          0,
          0,
          440.0,
          halfFull * std::pow (10.0, (31 - 127) * 0.75 / 20.0) },
        { "out / 3", { { "com", 2.0f } }, 69, 1.0f, 0, 0, 440.0, halfFull / 3.0 },
        { "velocity 4 at sens 7",
          { { "velSens", 7.0f } },
          69,
          4.0f / 127.0f,
          0,
          0,
          440.0,
          halfFull * std::pow (10.0, -51.9 * 0.75 / 20.0) },
        { "AM 1 at AMS 3", { { "ams", 3.0f } }, 69, 1.0f, 1.0f, 0, 440.0, halfFull * std::pow (10.0, -44.0 / 20.0) },
        { "pitch in +12", {}, 69, 1.0f, 0, 0.2f, 880.0, halfFull },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ModuleDriver op ("osc.dxop", fftRate);
        for (auto& [id, v] : c.params)
            op.set (id, v);
        op.inputs[2] = { c.am, c.am };
        op.inputs[3] = { c.pitch, c.pitch };
        const auto out = playOperator (op, c.note, c.velocity, 4096 + fftSize);

        EXPECT_NEAR (test::zeroCrossingFrequency (out, fftRate, 4096) / c.hz, 1.0, 2e-4);
        EXPECT_NEAR (test::peakOf (out, 4096) / c.amplitude, 1.0, 0.02);
        if (c.hz == std::round (c.hz))
            EXPECT_EQ (peakBin (amplitudeSpectrum (out, 4096)), (size_t) c.hz);
    }
}

TEST (DXOperator, AModulatorRaisesTheBesselSidebands)
{
    // Carrier at ratio 1 on A4, modulator at ratio 1.5 (660 Hz) and level 70.
    ModuleDriver carrier ("osc.dxop", fftRate), modulator ("osc.dxop", fftRate);
    modulator.set ("fine", 50.0f);
    modulator.set ("level", 70.0f);
    carrier->noteOn (0, 69, false);
    carrier->setVelocity (0, 1.0f);
    modulator->noteOn (0, 69, false);
    modulator->setVelocity (0, 1.0f);

    const auto out = carrier.runVoice (0, 4096 + fftSize, [&] (int) { carrier.inputs[0] = modulator.voice (0); });
    const auto a = amplitudeSpectrum (out, 4096);

    // Peak phase deviation: 4.14 x the modulator's mean channel (half its value), in cycles.
    const double modulatorLevel = std::pow (10.0, ((70 + 28) - 127) * 0.75 / 20.0);
    const double beta = juce::MathConstants<double>::twoPi * 2.07 * modulatorLevel;
    struct Line
    {
        double hz;
        int order;
    };
    for (const auto line : { Line { 440, 0 }, Line { 1100, 1 }, Line { 220, 1 }, Line { 1760, 2 }, Line { 880, 2 } })
    {
        const double expected = 0.5 * std::abs (std::cyl_bessel_j ((double) line.order, beta));
        EXPECT_NEAR (a[(size_t) line.hz], expected, 0.03 * expected + 1e-4) << line.hz << " Hz";
    }

    // Without the modulator there is nothing but the carrier.
    ModuleDriver alone ("osc.dxop", fftRate);
    const auto plain = amplitudeSpectrum (playOperator (alone, 69, 1.0f, 4096 + fftSize), 4096);
    EXPECT_NEAR (plain[440], 0.5, 0.01);
    for (const int hz : { 220, 660, 880, 1100, 1760 })
        EXPECT_LT (plain[(size_t) hz], 1e-4) << hz;
}

TEST (DXOperator, StartPhasesReleaseTimeAndSubtitle)
{
    // Key Sync starts every new voice at phase 0; Free Run at a random one.
    for (const float sync : { 1.0f, 0.0f })
    {
        ModuleDriver op ("osc.dxop");
        op.set ("keySync", sync);
        op.set ("r1", 0.0f); // the level stays low: only the phase shows
        std::vector<float> firsts;
        for (int v = 0; v < 4; ++v)
        {
            op->noteOn (v, 60, false);
            op->setVelocity (v, 1.0f);
            op.runVoice (v, 64);
            firsts.push_back (op.voice (v).left);
        }
        const bool allSame = std::all_of (firsts.begin(), firsts.end(), [&] (float x) { return x == firsts[0]; });
        EXPECT_EQ (allSame, sync > 0.5f) << "key sync " << sync;
    }

    ModuleDriver op ("osc.dxop");
    op.set ("r4", 99.0f);
    EXPECT_NEAR (op->getReleaseSeconds(), 96.0 / 16600.0 + 0.05, 1e-4);
    op.set ("r4", 0.0f);
    EXPECT_EQ (op->getReleaseSeconds(), 30.0);
    EXPECT_EQ (op->getSubtitle(), "");
    op.set ("opNum", 3.0f);
    EXPECT_EQ (op->getSubtitle(), " 3");
    EXPECT_EQ (op->getExtraContentHeight(), 86);
    EXPECT_NE (op->createExtraContentComponent(), nullptr);

    // A released note falls to silence; a voice reset is silent at once.
    op.set ("r4", 99.0f);
    playOperator (op, 60, 1.0f, 2000);
    op->noteOff (0);
    const auto tail = op.runVoice (0, 4800);
    EXPECT_LT (test::peakOf (tail, 4000), 1e-6f);
    op->resetVoice (0);
    EXPECT_EQ (test::peakOf (op.runVoice (0, 100)), 0.0f);
}

// The card tells what the operator is in its own words, and belongs to the
// Opaltone family.
TEST (DXOperator, DescriptorNamesItsFamilyAndTellsWhatItIs)
{
    auto* entry = findModuleType (getModuleRegistry(), "osc.dxop");
    ASSERT_NE (entry, nullptr);
    const auto& info = entry->info;
    EXPECT_EQ (info.name, "Opaltone - Operator");
    EXPECT_EQ (info.ownerId, "opaltone");
    EXPECT_EQ (info.family, 2);
    EXPECT_EQ (info.sortOrder, 20);
    EXPECT_EQ (info.description,
               "One operator of a FM engine closely modelled of a real Opaltone, with all 21 of an Opaltone "
               "operator's controls and the engine's own level, scaling and envelope behaviour. Patch one's Audio "
               "Out into another's FM In to make it the modulator - stacking them builds any DX algorithm (the FM "
               "row of Preset Generation wires them for you). Its envelope is built in (no ADSR needed). AM In and "
               "Pitch In take a DX LFO and a DX Pitch EG; Fb In takes another operator for the cross-operator "
               "feedback of algorithms 4 and 6. Out / divides a carrier by the algorithm's carrier count, as the "
               "Opaltone does.");
}

//==============================================================================
namespace
{
// 4096 x 3 + 100 samples: frame k of 2048 holds the constant (k + 1) / 10,
// the 100 trailing samples 9 (never to be read).
std::shared_ptr<juce::AudioBuffer<float>> steppedFrames()
{
    auto wave = std::make_shared<juce::AudioBuffer<float>> (1, 4096 * 3 + 100);
    for (int i = 0; i < wave->getNumSamples(); ++i)
        wave->setSample (0, i, i >= 4096 * 3 ? 9.0f : (float) (i / 2048 + 1) * 0.1f);
    return wave;
}
} // namespace

TEST (Wavetable, PositionCrossfadesWholeFramesOnly)
{
    struct Case
    {
        float position;
        float frameValue;
    };
    const Case cases[] = { { 0.0f, 0.1f }, { 100.0f, 0.6f }, { 50.0f, 0.35f }, { 20.0f, 0.2f }, { 30.0f, 0.25f } };
    for (const auto& c : cases)
    {
        ModuleDriver table ("osc.wavetable");
        table->setEmbeddedSample (steppedFrames(), 48000.0);
        table->beginBlock();
        table.set ("position", c.position);
        table->noteOn (0, 60, false);
        table->setVelocity (0, 1.0f);
        const auto out = table.runVoice (0, 2000);
        const auto range = std::minmax_element (out.begin() + 1000, out.end());
        EXPECT_NEAR (*range.first, 0.8f * c.frameValue, 1e-5f) << c.position;
        EXPECT_NEAR (*range.second, 0.8f * c.frameValue, 1e-5f) << c.position;
    }

    // Without a file the voice is silent.
    ModuleDriver empty ("osc.wavetable");
    empty->noteOn (0, 60, false);
    EXPECT_EQ (test::peakOf (empty.runVoice (0, 1000)), 0.0f);
}

TEST (Wavetable, ANewFileArrivesAtTheNextBlockAndTheOldOneIsFreedOffTheAudioThread)
{
    ModuleDriver table ("osc.wavetable");
    auto first = steppedFrames();
    std::weak_ptr<juce::AudioBuffer<float>> watchFirst = first;
    table->setEmbeddedSample (std::move (first), 48000.0);
    table->beginBlock();
    table->noteOn (0, 60, false);
    table->setVelocity (0, 1.0f);
    EXPECT_NEAR (table.runVoice (0, 1000).back(), 0.08f, 1e-5f);

    auto second = std::make_shared<juce::AudioBuffer<float>> (1, 2048);
    second->clear();
    table->setEmbeddedSample (std::move (second), 48000.0);
    EXPECT_NEAR (table.runVoice (0, 10).back(), 0.08f, 1e-5f); // this block keeps its snapshot
    EXPECT_FALSE (watchFirst.expired());

    {
        // While the message thread holds the lock, the block start does not wait.
        const juce::SpinLock::ScopedLockType hold (table->sampleLock);
        table->beginBlock();
    }
    EXPECT_NEAR (table.runVoice (0, 10).back(), 0.08f, 1e-5f);

    table->beginBlock();
    EXPECT_EQ (table.runVoice (0, 10).back(), 0.0f);
    EXPECT_FALSE (watchFirst.expired()); // parked by the audio side, not freed there

    table->setEmbeddedSample (nullptr, 48000.0); // the message thread collects it
    EXPECT_TRUE (watchFirst.expired());
}

//==============================================================================
TEST (AnalogDrift, OneCopyIsCentredAndTheOuterCopiesSitHardLeftAndRight)
{
    ModuleDriver single ("osc.drift");
    for (auto& [id, v] :
         std::map<juce::String, float> { { "unison", 1 }, { "drift", 0 }, { "phaseDrift", 0 }, { "waveform", 0 } })
        single.set (id, v);
    single->noteOn (0, 69, false);
    single->setVelocity (0, 1.0f);
    float peakLeft = 0.0f;
    for (int i = 0; i < 4800; ++i)
    {
        const auto f = single.voice (0);
        ASSERT_EQ (f.left, f.right);
        peakLeft = std::max (peakLeft, std::abs (f.left));
    }
    EXPECT_NEAR (peakLeft, 0.8f * std::cos (juce::MathConstants<float>::pi / 4.0f), 1e-3f);

    ModuleDriver stack ("osc.drift");
    for (auto& [id, v] : std::map<juce::String, float> { { "unison", 7 },
                                                         { "drift", 0 },
                                                         { "phaseDrift", 0 },
                                                         { "waveform", 0 },
                                                         { "spread", 1 },
                                                         { "detune", 100 } })
        stack.set (id, v);
    stack->noteOn (0, 69, false);
    stack->setVelocity (0, 1.0f);
    std::vector<float> left, right;
    for (int i = 0; i < 48000; ++i)
    {
        const auto f = stack.voice (0);
        left.push_back (f.left);
        right.push_back (f.right);
    }
    const double low = 440.0 * std::exp2 (-100.0 / 1200.0), high = 440.0 * std::exp2 (100.0 / 1200.0);
    const double expected = 0.8 / std::sqrt (7.0);
    EXPECT_NEAR (windowedAmplitude (left, 4800, low, 48000.0), expected, 0.05 * expected);
    EXPECT_NEAR (windowedAmplitude (right, 4800, high, 48000.0), expected, 0.05 * expected);
    EXPECT_LT (windowedAmplitude (left, 4800, high, 48000.0), 0.01 * expected);
    EXPECT_LT (windowedAmplitude (right, 4800, low, 48000.0), 0.01 * expected);
}

TEST (AnalogDrift, WalksMoveThePitchOnlyWhenDriftIsOn)
{
    auto spreadOfPitch = [] (float drift) {
        ModuleDriver m ("osc.drift");
        for (auto& [id, v] : std::map<juce::String, float> {
                 { "unison", 1 }, { "drift", drift }, { "driftRate", 8 }, { "phaseDrift", 0 }, { "waveform", 0 } })
            m.set (id, v);
        m->noteOn (0, 69, false);
        m->setVelocity (0, 1.0f);
        double lo = 1e9, hi = 0.0;
        for (int window = 0; window < 20; ++window)
        {
            m->beginBlock();
            const auto out = m.runVoice (0, 4800);
            const double hz = test::zeroCrossingFrequency (out, 48000.0);
            lo = std::min (lo, hz);
            hi = std::max (hi, hz);
        }
        return 1200.0 * std::log2 (hi / lo); // cents
    };
    // Without drift only the measurement's own error is left (the start
    // phase is random, so it varies a little from run to run).
    EXPECT_LT (spreadOfPitch (0.0f), 0.2);
    EXPECT_GT (spreadOfPitch (50.0f), 5.0);

    // New voices start at random phases, a re-struck one keeps its own.
    ModuleDriver m ("osc.drift");
    m.set ("unison", 1.0f);
    m->noteOn (0, 60, false);
    m->noteOn (1, 60, false);
    m.set ("drift", 0.0f);
    EXPECT_NE (m.runVoice (0, 200).back(), m.runVoice (1, 200).back());
}

// Two stacks from one seed play the same samples; a re-struck key on its own
// voice must not disturb its partials (their phases and walks run on), while
// a fresh start of the voice draws new phases and restarts the gate.
TEST (AnalogDrift, AReStruckKeyKeepsEveryPartialAndAFreshStartDrawsNewPhases)
{
    auto stack = [] {
        auto m = std::make_unique<ModuleDriver> ("osc.drift");
        for (auto& [id, v] : std::map<juce::String, float> {
                 { "unison", 5 }, { "drift", 30 }, { "driftRate", 8 }, { "phaseDrift", 0.8f }, { "waveform", 0 } })
            m->set (id, v);
        EXPECT_TRUE (seedDriftingOscillator (*m->module, 4711));
        (*m)->noteOn (0, 57, false);
        (*m)->setVelocity (0, 1.0f);
        return m;
    };
    auto held = stack(), struck = stack(), fresh = stack();
    for (auto* m : { held.get(), struck.get(), fresh.get() })
        (*m)->beginBlock();
    const auto before = held->runVoice (0, 2400);
    EXPECT_EQ (struck->runVoice (0, 2400), before);
    EXPECT_EQ (fresh->runVoice (0, 2400), before);

    (*struck)->noteOn (0, 57, true);
    (*fresh)->noteOn (0, 57, false);
    const auto after = held->runVoice (0, 4800);
    EXPECT_EQ (struck->runVoice (0, 4800), after);

    // The fresh start: silent at its first sample (the gate ramps from 0), then
    // a stack of other phases.
    const auto restarted = fresh->runVoice (0, 4800);
    EXPECT_LT (std::abs (restarted[0]), 0.01f * test::peakOf (after));
    double difference = 0.0;
    for (size_t i = 480; i < after.size(); ++i)
        difference = std::max (difference, (double) std::abs (restarted[i] - after[i]));
    EXPECT_GT (difference, 0.05);
}

// Partials above the Unison count stand still until they are counted again.
// Two undetuned copies of a 440 Hz sine (100 samples a cycle at 44 kHz): one
// stack drops the second copy for 50 samples, half a cycle, so on its return
// it sits opposite where the stack that kept both has it. The half sum and
// half difference of the two outputs are then one copy each, of amplitude
// Volume x cos(pi/4) / sqrt(2) = 0.4.
TEST (AnalogDrift, PartialsAboveTheUnisonCountDoNotAdvance)
{
    auto stack = [] {
        auto m = std::make_unique<ModuleDriver> ("osc.drift", 44000.0);
        for (auto& [id, v] : std::map<juce::String, float> { { "unison", 2 },
                                                             { "detune", 0 },
                                                             { "spread", 0 },
                                                             { "drift", 0 },
                                                             { "phaseDrift", 0 },
                                                             { "waveform", 0 } })
            m->set (id, v);
        EXPECT_TRUE (seedDriftingOscillator (*m->module, 99));
        (*m)->noteOn (0, 69, false);
        (*m)->setVelocity (0, 1.0f);
        (*m)->beginBlock();
        return m;
    };
    auto kept = stack(), dropped = stack();
    EXPECT_EQ (dropped->runVoice (0, 1000), kept->runVoice (0, 1000));
    dropped->set ("unison", 1);
    dropped->runVoice (0, 50);
    kept->runVoice (0, 50);
    dropped->set ("unison", 2);

    const auto a = kept->runVoice (0, 1000), b = dropped->runVoice (0, 1000);
    std::vector<float> halfSum, halfDifference;
    for (size_t i = 0; i < a.size(); ++i)
    {
        halfSum.push_back (0.5f * (a[i] + b[i]));
        halfDifference.push_back (0.5f * (a[i] - b[i]));
    }
    EXPECT_NEAR (test::peakOf (halfSum), 0.4f, 0.01f);
    EXPECT_NEAR (test::peakOf (halfDifference), 0.4f, 0.01f);
}

//==============================================================================
TEST (Formant, TheVowelMovesTheFirstFormant)
{
    // Harmonics of 110 Hz near A's 730 Hz and I's 270 Hz.
    auto ratio = [] (float vowel) {
        ModuleDriver m ("osc.formant");
        m.set ("breath", 0.0f);
        m.set ("vowel", vowel);
        m->noteOn (0, 45, false);
        m->setVelocity (0, 1.0f);
        const auto out = m.runVoice (0, 48000);
        return test::toneAmplitude (out, 770.0, 48000.0, 4800) / test::toneAmplitude (out, 330.0, 48000.0, 4800);
    };
    EXPECT_GT (ratio (0.0f), 4.0 * ratio (50.0f));

    // The saturation keeps even a full-breath pulse below Volume.
    ModuleDriver loud ("osc.formant");
    loud.set ("breath", 100.0f);
    loud.set ("shape", 100.0f);
    loud.set ("size", 12.0f);
    loud->noteOn (0, 30, false);
    loud->setVelocity (0, 1.0f);
    EXPECT_LE (test::peakOf (loud.runVoice (0, 9600)), 0.7f);
}
