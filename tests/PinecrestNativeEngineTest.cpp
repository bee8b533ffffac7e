// The native engine: oscillator shapes and wavetable reading, the built-in
// tables, and voices played through the processor (pitch, glide, mono and
// legato keys, matrix routes, envelope fades) or straight through the synth.

#include "PinecrestTestRig.h"
#include "SignalTestSupport.h"
#include "hosted/pinecrest/engine/PinecrestWaves.h"

#include <complex>

using namespace brvl_pinecrest;
using namespace PinecrestTest;
using brimvale::test::toneAmplitude;
using brimvale::test::zeroCrossingFrequency;

namespace
{
std::vector<float> sawFrames (int frames, int samples = -1)
{
    std::vector<float> s (samples < 0 ? (size_t) frames * Wavetable::frameSize : (size_t) samples);
    for (size_t i = 0; i < s.size(); ++i)
        s[i] =
            (float) ((i % Wavetable::frameSize) / (double) Wavetable::frameSize) * (1.0f + (float) (i / 2048)) - 0.5f;
    return s;
}

// 32 voices outside a processor, settings written by hand.
struct Synth
{
    Synth()
    {
        for (int i = 0; i < 32; ++i)
        {
            auto* v = new PineVoice (i);
            v->modState = &mod;
            synth.addVoice (v);
        }
        synth.addSound (new PineSound());
        synth.modState = &mod;
        synth.setCurrentPlaybackSampleRate (48000.0);
        for (int i = 0; i < 32; ++i)
            voice (i).setSampleRateOfParts (48000.0f);
    }
    PineVoice& voice (int i) { return *dynamic_cast<PineVoice*> (synth.getVoice (i)); }
    void settings (const std::function<void (PineVoiceSettings&)>& edit)
    {
        for (int i = 0; i < 32; ++i)
            edit (voice (i).settings);
    }
    juce::AudioBuffer<float> render (int n, const juce::MidiBuffer& midi = {})
    {
        juce::AudioBuffer<float> b (2, n);
        b.clear();
        synth.renderNextBlock (b, midi, 0, n);
        return b;
    }
    PineModState mod;
    PineSynth synth;
};
} // namespace

TEST (PinecrestNativeOscillator, ShapesSymmetryAndTheSilentTop)
{
    PineOscillator o;
    o.phase = 0.3f;
    EXPECT_EQ (o.next (24000.0f, 48000.0f, 0.0f, 0.5f, nullptr, 0.0f), 0.0f);
    EXPECT_EQ (o.next (30000.0f, 48000.0f, 0.0f, 0.5f, nullptr, 0.0f), 0.0f);
    EXPECT_EQ (o.phase, 0.3f) << "a silent oscillator keeps its phase";

    // An offset of -0.25 reads the sine a quarter cycle earlier: the cosine.
    PineOscillator a, b;
    for (int i = 0; i < 200; ++i)
    {
        const float early = a.next (480.0f, 48000.0f, -0.25f, 0.5f, nullptr, 0.0f);
        const float later = b.next (480.0f, 48000.0f, 0.75f + 3.0f, 0.5f, nullptr, 0.0f);
        ASSERT_NEAR (early, later, 1e-5f);
        ASSERT_NEAR (early, -std::cos (juce::MathConstants<float>::twoPi * a.phase), 1e-4f);
    }

    // Symmetry 0.05: a pulse of 5 % width; the triangle never leaves -1..1.
    PineOscillator pulse, tri;
    pulse.wave = 3;
    tri.wave = 1;
    int high = 0;
    for (int i = 0; i < 48000; ++i)
    {
        high += pulse.next (100.0f, 48000.0f, 0.0f, 0.05f, nullptr, 0.0f) > 0.0f ? 1 : 0;
        const float t = tri.next (3000.0f, 48000.0f, 0.0f, 0.2f, nullptr, 0.0f);
        ASSERT_TRUE (t >= -1.0f && t <= 1.0f);
    }
    EXPECT_NEAR (high / 48000.0, 0.05, 0.002);
}

// The state-variable filter's band-pass and high-pass outputs follow the
// responses of their analog forms, warped to the cutoff: band-pass
// jw / (1 - w^2 + jkw), high-pass -w^2 / (1 - w^2 + jkw), with
// k = 2 (1 - 0.985 q) and q the resonance curve's value.
TEST (PinecrestNativeFilters, StateVariableBandAndHighPassFollowTheirResponses)
{
    const double rate = 48000.0, cutoff = 1000.0;
    struct Case
    {
        float resonance;
        int curve;
        double q;
    };
    for (const auto c : { Case { 0.0f, 1, 0.0 }, Case { 0.5f, 1, 0.8 * 0.125 + 0.12 * 0.25 + 0.08 * 0.5 },
                          Case { 0.5f, 0, 0.6 * 0.25 + 0.4 * 0.5 } })
        for (const bool highPass : { false, true })
            for (const double hz : { 250.0, 1000.0, 4000.0 })
            {
                PineStateVariable svf;
                svf.sampleRate = (float) rate;
                svf.resCurve = c.curve;
                std::vector<float> out;
                for (int i = 0; i < 48000; ++i)
                    out.push_back (svf.process ((float) std::sin (2.0 * M_PI * hz * i / rate), (float) cutoff, c.resonance, highPass));
                const double k = 2.0 * (1.0 - 0.985 * c.q);
                const double w = std::tan (M_PI * hz / rate) / std::tan (M_PI * cutoff / rate);
                const std::complex<double> den (1.0 - w * w, k * w);
                const double expected = std::abs ((highPass ? std::complex<double> (-w * w, 0.0) : std::complex<double> (0.0, w)) / den);
                const std::vector<float> settled (out.begin() + 24000, out.end());
                EXPECT_NEAR (brimvale::test::toneAmplitude (settled, hz, rate), expected, 0.01 * expected + 1.0e-4)
                    << (highPass ? "HP" : "BP") << " at " << hz << " Hz, resonance " << c.resonance << " curve " << c.curve;
            }
}

TEST (PinecrestWavetables, FramesLevelsAndPositions)
{
    EXPECT_EQ (makeWavetable ("short", std::vector<float> (2047)), nullptr);
    EXPECT_EQ (makeWavetable ("one", sawFrames (1, 3000))->getNumFrames(), 1);
    EXPECT_EQ (makeWavetable ("many", sawFrames (600))->getNumFrames(), 256);

    for (auto [cycles, level] : { std::pair { 3.0f, 2 }, { 1000.0f, 10 }, { 1.0f, 0 }, { 0.5f, 0 }, { 2.0f, 1 } })
        EXPECT_EQ (Wavetable::levelFor (cycles / 2048.0f), level) << cycles;

    // Frame f of this table is a constant f (after the shared gain): the
    // position picks and crossfades frames.
    std::vector<float> steps ((size_t) 4 * Wavetable::frameSize);
    for (size_t i = 0; i < steps.size(); ++i)
        steps[i] = (i % 2048 < 1024 ? 1.0f : -1.0f) * (float) (1 + i / 2048);
    const auto table = makeWavetable ("steps", steps);
    const float f = 1.0f / 2048.0f;
    const float at = 0.25f;
    const float frame3 = table->getLevel (3, 0)[512];
    EXPECT_FLOAT_EQ (table->read (at, f, 1.0f), frame3);
    EXPECT_NEAR (table->read (at, f, 0.5f), 0.5f * (table->getLevel (1, 0)[512] + table->getLevel (2, 0)[512]), 1e-6f);
    EXPECT_NEAR (table->read (at, f, 0.5f) / frame3, 2.5f / 4.0f, 0.02f);

    // Level 10 keeps the first harmonic alone; a silent set stays silent.
    const auto* top = table->getLevel (0, 10);
    float peak = 0.0f;
    for (int i = 0; i < 2048; ++i)
    {
        peak = juce::jmax (peak, std::abs (top[i]));
        ASSERT_NEAR (top[i],
                     top[0] * std::cos (juce::MathConstants<float>::twoPi * i / 2048.0f)
                         + top[512] * std::sin (juce::MathConstants<float>::twoPi * i / 2048.0f),
                     1e-4f);
    }
    EXPECT_GT (peak, 0.1f);
    const auto silent = makeWavetable ("silent", std::vector<float> (4096));
    for (int i = 0; i <= 2048; ++i)
        ASSERT_EQ (silent->getLevel (1, 0)[i], 0.0f);

    // Saved and restored, the mip levels come back identical.
    const auto restored = Wavetable::fromValueTree (table->toValueTree (1));
    ASSERT_NE (restored, nullptr);
    ASSERT_EQ (restored->getNumFrames(), 4);
    EXPECT_EQ (std::vector<float> (restored->getLevel (0, 0), restored->getLevel (3, 10) + 2049),
               std::vector<float> (table->getLevel (0, 0), table->getLevel (3, 10) + 2049));
}

TEST (PinecrestWavetables, BuiltInSet)
{
    const auto& set = getBuiltInWavetables();
    ASSERT_EQ (set.size(), 26u);
    for (size_t k = 0; k < set.size(); ++k)
    {
        EXPECT_EQ (set[k]->getNumFrames(), 1);
        EXPECT_EQ (set[k]->getName(), getWaveNames()[(int) k]);
    }
    EXPECT_EQ (builtInWaveFrame (40), builtInWaveFrame (25));
    EXPECT_EQ (builtInWaveFrame (-3), builtInWaveFrame (18));
    // The pulse of a quarter's width is high for the first and last eighth.
    const auto square2 = builtInWaveFrame (0);
    EXPECT_GT (square2[10], 0.0f);
    EXPECT_GT (square2[2040], 0.0f);
    EXPECT_LT (square2[1024], 0.0f);
}

TEST (PinecrestNativeVoices, NoteA4Is440HzAndGlideStartsFromTheLastPitch)
{
    PinecrestAudioProcessor p;
    p.prepareToPlay (48000.0, 480);
    plainNativeSaw (p);
    const auto out = render (p, 24000, { { 0, 69, 127 } }, 480);
    EXPECT_TRUE (allFinite (out.left));
    EXPECT_NEAR (zeroCrossingFrequency (slice (out.left, 4800, 24000), 48000.0), 440.0, 0.5);
    render (p, 48000, { { 0, 69, 0 } }, 480);

    auto& voice = *dynamic_cast<PineVoice*> (p.synth.getVoice (0));
    render (p, 4800, { { 0, 57, 127 }, { 2400, 57, 0 } }, 480);
    render (p, 48000, {}, 480);
    ASSERT_EQ (voice.ampEnv.stage, 0);
    EXPECT_NEAR (voice.currentFreq, 220.0f, 0.01f);
    set (p, ids::glide, 0.5);
    render (p, 1, { { 0, 69, 127 } }, 1);
    EXPECT_NEAR (voice.currentFreq, 220.0f, 0.1f) << "the glide starts where the voice was";
    EXPECT_EQ (voice.targetFreq, 440.0f);
    render (p, 24000 - 1, {}, 480);
    EXPECT_NEAR (voice.currentFreq, 440.0f - 220.0f * std::exp (-1.0f), 0.5f) << "a time constant of 0.5 s";
}

TEST (PinecrestNativeVoices, MonoReturnsToTheHeldKeyAndLegatoStartsAloneWithoutGlide)
{
    PinecrestAudioProcessor p;
    p.prepareToPlay (48000.0, 480);
    plainNativeSaw (p);
    set (p, ids::voice_mode, 1);
    auto& voice = *dynamic_cast<PineVoice*> (p.synth.getVoice (0));
    render (p, 4800, { { 0, 60, 127 } }, 480);
    render (p, 4800, { { 0, 64, 127 } }, 480);
    EXPECT_EQ (voice.targetFreq, 440.0f * std::pow (2.0f, -5.0f / 12.0f));
    render (p, 4800, { { 0, 64, 0 } }, 480);
    EXPECT_NEAR (voice.targetFreq, 440.0f * std::pow (2.0f, -9.0f / 12.0f), 1e-3f) << "back to C";
    EXPECT_EQ (voice.ampEnv.stage, 3) << "without a new attack";
    render (p, 480, { { 0, 60, 0 } }, 480);
    EXPECT_EQ (voice.ampEnv.stage, 4);
    EXPECT_EQ (p.synth.getVoice (1)->getCurrentlyPlayingNote(), -1) << "only voice 0 plays";

    set (p, ids::voice_mode, 2);
    set (p, ids::glide, 1.0);
    render (p, 48000, {}, 480);
    render (p, 1, { { 0, 72, 127 } }, 1);
    EXPECT_NEAR (voice.currentFreq, 440.0f * std::pow (2.0f, 3.0f / 12.0f), 1e-2f);
    render (p, 4800, { { 0, 76, 127 } }, 480);
    EXPECT_LT (voice.currentFreq, voice.targetFreq) << "a second key glides";
}

TEST (PinecrestNativeVoices, MatrixRoutesControllersAndDepth)
{
    struct Case
    {
        const char* what;
        std::vector<std::tuple<int, double, int>> slots; // source, amount %, destination
        int cc16;
        double hz;
    };
    const double a4 = 440.0;
    const std::vector<Case> cases {
        { "CC16 at 64 is +0.0079",
          { { 10, 100.0, 13 } },
          64,
          a4 * std::pow (2.0, 24.0 * (2.0 * 64 / 127.0 - 1.0) / 12.0) },
        { "CC16 at 0 is -1", { { 10, 50.0, 13 } }, 0, a4 / 2.0 },
        { "slot 1 at its full amount", { { 19, 50.0, 13 } }, 0, a4 * 2.0 },
        { "a depth source at 0 silences slot 1", { { 19, 50.0, 13 }, { 6, 100.0, 14 } }, 0, a4 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        PinecrestAudioProcessor p;
        p.prepareToPlay (48000.0, 480);
        plainNativeSaw (p);
        for (size_t k = 0; k < c.slots.size(); ++k)
        {
            const auto [source, amount, destination] = c.slots[k];
            set (p, matrixSrcId ((int) k), source);
            set (p, matrixAmtId ((int) k), amount);
            set (p, matrixDstId ((int) k), destination);
        }
        juce::AudioBuffer<float> buffer (2, 480);
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::controllerEvent (1, 16, c.cc16), 0);
        p.processBlock (buffer, midi);
        const auto out = render (p, 24000, { { 0, 69, 127 } }, 480);
        EXPECT_NEAR (zeroCrossingFrequency (slice (out.left, 4800, 24000), 48000.0), c.hz, 0.01 * c.hz);
    }
}

TEST (PinecrestNativeVoices, SustainFadesAndANegativeFilterDepth)
{
    for (auto [fade, slope] : { std::pair { 0.5f, 0.0f }, { 0.0f, -0.3f }, { 1.0f, 0.3f } })
    {
        SCOPED_TRACE (fade);
        Synth s;
        s.settings ([fade = fade] (PineVoiceSettings& v) { v.ampEnv = { 0.001f, 0.001f, 0.5f, 0.5f, fade }; });
        juce::MidiBuffer on;
        on.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
        s.render (480, on);
        const float before = s.voice (0).ampEnv.level;
        s.render (48000);
        EXPECT_NEAR (s.voice (0).ampEnv.level - before, slope, 1e-3f);
    }

    Synth s;
    s.settings ([] (PineVoiceSettings& v) { v.filterEnvDepth = -0.5f; });
    s.synth.noteOn (1, 60, 0.8f);
    EXPECT_EQ (s.voice (0).filterEnv.stage, 2);
    EXPECT_EQ (s.voice (0).filterEnv.level, 1.0f);
}

// A voice stopped without its tail (what an engine switch, a new sample rate
// or a hard stop does) can get no note-off any more: from its sustain it
// falls to silence in 5 ms of full level, linearly, and is free again; one
// already releasing ends by its own release.
TEST (PinecrestNativeVoices, AVoiceThatLostItsNoteFadesOutInFiveMilliseconds)
{
    const struct
    {
        const char* name;
        bool releasedFirst;
        float sustain;
    } cases[] = { { "held at sustain 0.5", false, 0.5f }, { "held at sustain 1", false, 1.0f },
                  { "already releasing", true, 0.5f } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Synth s;
        s.settings ([&] (PineVoiceSettings& v) {
            v.ampEnv = { 0.001f, 0.001f, c.sustain, 2.0f, 0.5f };
            v.filterEnv = { 0.001f, 0.001f, 0.5f, 2.0f, 0.5f };
        });
        s.synth.noteOn (1, 60, 1.0f);
        s.render (4800);
        auto& voice = s.voice (0);
        ASSERT_EQ (voice.ampEnv.stage, 3);
        if (c.releasedFirst)
            voice.stopNote (0.0f, true);
        voice.stopNote (0.0f, false);
        const auto out = s.render (9600);
        if (c.releasedFirst)
        {
            // 2 s from full level: after 0.2 s a tenth of it is gone.
            EXPECT_NEAR (voice.ampEnv.level, c.sustain - 0.1f, 2e-3f);
            EXPECT_GT (brimvale::test::rmsOf (std::vector<float> (out.getReadPointer (0) + 9000, out.getReadPointer (0) + 9600), 0, 600), 1e-3);
            continue;
        }
        const int fadeSamples = (int) std::ceil (c.sustain * 0.005f * 48000.0f);
        double early = 0.0;
        for (int i = 0; i < fadeSamples / 4; ++i)
            early = std::max (early, (double) std::abs (out.getSample (0, i)));
        EXPECT_GT (early, 0.01) << "it still sounds as the fade begins";
        for (int i = fadeSamples + 1; i < out.getNumSamples(); ++i)
            ASSERT_EQ (out.getSample (0, i), 0.0f) << "silent after " << fadeSamples << " samples, at " << i;
        EXPECT_EQ (voice.ampEnv.stage, 0);
        EXPECT_EQ (voice.getCurrentlyPlayingNote(), -1);
        EXPECT_FALSE (voice.isVoiceActive());
    }

    // Halfway through the fade the level is half the sustain.
    Synth s;
    s.settings ([] (PineVoiceSettings& v) { v.ampEnv = { 0.001f, 0.001f, 0.8f, 2.0f, 0.5f }; });
    s.synth.noteOn (1, 60, 1.0f);
    s.render (4800);
    s.voice (0).stopNote (0.0f, false);
    s.render (96); // 0.8 x 240 / 2
    EXPECT_NEAR (s.voice (0).ampEnv.level, 0.4f, 0.01f);
}

TEST (PinecrestNativeVoices, SpreadPansVoicesAndUnisonIsComputedOnlyWhenOn)
{
    Synth s;
    s.settings ([] (PineVoiceSettings& v) {
        v.spread = 1.0f;
        v.filterType = 1;
        v.cutoff = 20000.0f;
        v.resonance = 0.0f;
        v.filterEnvDepth = 0.0f;
    });
    s.synth.noteOn (1, 60, 1.0f);
    s.synth.noteOn (1, 67, 1.0f);
    // Voice 0 alone: even, so sqrt(0.3) left and sqrt(0.7) right.
    juce::AudioBuffer<float> b (2, 4800);
    b.clear();
    s.voice (0).renderNextBlock (b, 0, 4800);
    EXPECT_NEAR (b.getRMSLevel (1, 0, 4800) / b.getRMSLevel (0, 0, 4800), std::sqrt (0.7f / 0.3f), 1e-4f);
    b.clear();
    s.voice (1).renderNextBlock (b, 0, 4800);
    EXPECT_NEAR (b.getRMSLevel (0, 0, 4800) / b.getRMSLevel (1, 0, 4800), std::sqrt (0.7f / 0.3f), 1e-4f);

    const float copyPhase = s.voice (0).oscillators[1].phase;
    s.render (4800);
    EXPECT_EQ (s.voice (0).oscillators[1].phase, copyPhase) << "no unison: one copy per layer";
    s.settings ([] (PineVoiceSettings& v) { v.unison = 1.0f; });
    s.render (4800);
    EXPECT_NE (s.voice (0).oscillators[1].phase, copyPhase);
}

namespace
{
// One voice at note 69 through a transparent path: sine layers, an open
// low-pass (or a high-pass at 20 Hz for noise), no filter envelope, no
// velocity, an instant full-level amplitude envelope, volume 1.
struct OneVoice
{
    explicit OneVoice (const std::function<void (PineVoiceSettings&)>& edit, int filterType = 1)
    {
        s.settings ([&] (PineVoiceSettings& v) {
            v.waves[0] = v.waves[2] = 0;
            v.filterType = filterType;
            v.cutoff = filterType == 4 ? 20.0f : 20000.0f;
            v.resonance = 0.0f;
            v.filterEnvDepth = 0.0f;
            v.velocityAmount = 0.0f;
            v.volume = 1.0f;
            v.ampEnv = { 0.0001f, 0.001f, 1.0f, 0.5f, 0.5f };
            edit (v);
        });
    }
    // Matrix slot k: source, amount (a fraction), destination.
    void slot (int k, int source, float amount, int destination) { s.mod.matrix[k] = { source, amount, destination }; }
    std::vector<float> play (int n)
    {
        s.synth.noteOn (1, 69, 1.0f);
        juce::AudioBuffer<float> b (2, n);
        b.clear();
        s.voice (0).renderNextBlock (b, 0, n);
        return { b.getReadPointer (0), b.getReadPointer (0) + n };
    }
    Synth s;
};

// The 64-bit hash finaliser, (x >> 11) 2^-53 as a float, doubled, less 1.
float bipolarOfKey (std::uint64_t k)
{
    k ^= k >> 33;
    k *= 0xff51afd7ed558ccdULL;
    k ^= k >> 33;
    k *= 0xc4ceb9fe1a85ec53ULL;
    k ^= k >> 33;
    return (float) ((double) (k >> 11) * 0x1.0p-53) * 2.0f - 1.0f;
}
} // namespace

// Phase modulation of oscillator 1 by oscillator 2 (offset o2 x fm cycles)
// spreads the carrier into Bessel sidebands at 440 + k 660 Hz; the share of
// oscillator 2 in the mix is (1 - fm) x mix. Ring modulation mixes
// r o1 o2 + (1 - r) o2 into oscillator 2's share.
TEST (PinecrestNativeVoices, PhaseAndRingModulationFollowTheirFormulas)
{
    const double rate = 48000.0;
    const float fifth = 12.0f * std::log2 (1.5f); // oscillator 2 at 660 Hz
    const auto at = [&] (const std::vector<float>& x, double f) { return toneAmplitude (x, f, rate, 4800); };

    {
        SCOPED_TRACE ("phase modulation at fm 0.25, mix 0: index pi / 2");
        OneVoice v ([&] (PineVoiceSettings& s) {
            s.fm = 0.25f;
            s.oscMix = 0.0f;
            s.pitch2 = fifth;
        });
        v.slot (0, 19, -0.9f, 1); // oscillator 1 at 0.1, clear of the drive curve
        const auto out = v.play (4800 + 9600);
        const double beta = juce::MathConstants<double>::halfPi, j0 = std::cyl_bessel_j (0.0, beta);
        struct Side
        {
            double hz;
            int k;
        };
        for (const auto [hz, k] : { Side { 1100.0, 1 }, { 220.0, 1 }, { 1760.0, 2 }, { 880.0, 2 }, { 2420.0, 3 } })
            EXPECT_NEAR (at (out, hz) / at (out, 440.0), std::cyl_bessel_j ((double) k, beta) / j0, 0.03)
                << hz << " Hz";
        EXPECT_LT (at (out, 660.0), 1e-2 * at (out, 440.0)) << "with mix 0 oscillator 2 is only the modulator";
    }
    {
        SCOPED_TRACE ("phase modulation at fm 0.25, mix 1: oscillator 2 keeps three quarters");
        OneVoice v ([&] (PineVoiceSettings& s) {
            s.fm = 0.25f;
            s.oscMix = 1.0f;
            s.pitch2 = fifth;
        });
        v.slot (0, 19, -0.9f, 1);
        v.slot (1, 19, -0.9f, 4);
        const auto out = v.play (4800 + 9600);
        const double j0 = std::cyl_bessel_j (0.0, juce::MathConstants<double>::halfPi);
        EXPECT_NEAR (at (out, 660.0) / at (out, 440.0), 0.75 / (0.25 * j0), 0.05);
    }
    for (const float r : { 0.0f, 0.5f, 1.0f })
    {
        SCOPED_TRACE ("ring modulation " + juce::String (r));
        OneVoice v ([&] (PineVoiceSettings& s) {
            s.ringmod = r;
            s.oscMix = 1.0f;
            s.octaves[2] = 1; // oscillator 2 at 880 Hz
        });
        v.slot (0, 19, -0.9f, 4);
        const auto out = v.play (4800 + 9600);
        // Oscillator 2 keeps 1 - r; the product of the two sines lies at the
        // difference and the sum, r / 2 each.
        const double whole = at (out, 880.0) + at (out, 440.0) + at (out, 1320.0);
        EXPECT_NEAR (at (out, 880.0), (1.0 - r) * whole, 0.01 * whole);
        EXPECT_NEAR (at (out, 440.0), 0.5 * r * whole, 0.01 * whole);
        EXPECT_NEAR (at (out, 1320.0), 0.5 * r * whole, 0.01 * whole);
    }
}

// Noise is the 32-bit xorshift (13, 17, 5) from 0x12345678, read as a signed
// integer x 2^-31, through the drive curve t(x) = x (x^2 + 27) / (9 x^2 + 27)
// and out at half level.
TEST (PinecrestNativeVoices, NoiseIsTheXorshiftSequenceThroughTheDriveCurve)
{
    OneVoice v ([] (PineVoiceSettings& s) { s.noise = 1.0f; }, 4);
    const int n = 48000;
    const auto out = v.play (n);
    std::uint32_t state = 305419896u;
    std::vector<double> expected ((size_t) n);
    for (auto& e : expected)
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        const double w = (double) (std::int32_t) state * 0x1.0p-31;
        e = w * (w * w + 27.0) / (9.0 * w * w + 27.0);
    }
    double xy = 0.0, xx = 0.0, yy = 0.0;
    for (size_t i = 0; i < expected.size(); ++i)
    {
        xy += expected[i] * out[i];
        xx += expected[i] * expected[i];
        yy += (double) out[i] * out[i];
    }
    EXPECT_GT (xy / std::sqrt (xx * yy), 0.995) << "the output follows the sequence sample by sample";
    EXPECT_NEAR (xy / xx, 0.5, 0.01) << "at half level";
}

// LFO 1 on "Main Amplitude" at 50 %: the level follows 1 + 0.5 x the shape,
// per voice from phase 0 at the note; the shared random shapes key their
// steps by 0x9E3779B97F4A7C15 x 1000 + the cycle; an attack scales the value
// in over its seconds.
TEST (PinecrestNativeVoices, LfoShapesShapeTheLevelTheyModulate)
{
    const double rate = 48000.0, lfoHz = 2.0;
    using Shape = std::function<double (double phase)>;
    const auto frac = [] (double p) { return p - std::floor (p); };
    const auto smooth = [&] (double p) {
        const auto k = (std::uint64_t) std::floor (p);
        const std::uint64_t key = 0x9E3779B97F4A7C15ULL * 1000ULL + k;
        const double a = bipolarOfKey (key), b = bipolarOfKey (key + 1), x = frac (p);
        return a + (b - a) * (0.5 - 0.5 * std::cos (juce::MathConstants<double>::pi * x));
    };
    struct Case
    {
        const char* what;
        int wave;
        bool perVoice;
        float attack;
        Shape shape;
    };
    const std::vector<Case> cases {
        { "sine", 0, true, 0.0f, [&] (double p) { return std::sin (juce::MathConstants<double>::twoPi * frac (p)); } },
        { "triangle", 1, true, 0.0f,
          [&] (double p) {
              const double x = frac (p);
              return x < 0.25 ? 4.0 * x : x < 0.75 ? 2.0 - 4.0 * x : 4.0 * x - 4.0;
          } },
        { "saw", 2, true, 0.0f, [&] (double p) { return 2.0 * frac (p) - 1.0; } },
        { "square", 3, true, 0.0f, [&] (double p) { return frac (p) < 0.5 ? 1.0 : -1.0; } },
        { "smooth random, shared", 4, false, 0.0f, smooth },
        { "sample and hold, shared", 5, false, 0.0f,
          [&] (double p) { return (double) bipolarOfKey (0x9E3779B97F4A7C15ULL * 1000ULL + (std::uint64_t) std::floor (p)); } },
        { "sine with an attack of 0.5 s", 0, true, 0.5f,
          [&] (double p) {
              return std::sin (juce::MathConstants<double>::twoPi * frac (p)) * juce::jmin (p / lfoHz / 0.5, 1.0);
          } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        OneVoice v ([] (PineVoiceSettings&) {});
        v.slot (0, 19, -0.9f, 1); // a quiet carrier
        v.slot (1, 16, 0.5f, 12);
        v.s.mod.lfo[0] = { c.wave, (float) lfoHz, 0.0, c.attack, c.perVoice };
        v.s.mod.lfoIncrement[0] = lfoHz / rate;
        const int window = 1200; // 11 cycles of the 440 Hz carrier
        const auto out = v.play (window * 80);
        // Window by window: the carrier's level against the shape's.
        std::vector<double> got, want;
        for (int w = 0; w < 80; ++w)
        {
            double level = 0.0, shape = 0.0;
            for (int i = w * window; i < (w + 1) * window; ++i)
            {
                level += (double) out[(size_t) i] * out[(size_t) i];
                const double g = 1.0 + 0.5 * c.shape (lfoHz * i / rate);
                shape += g * g;
            }
            got.push_back (std::sqrt (level / window));
            want.push_back (std::sqrt (shape / window));
        }
        double gw = 0.0, ww = 0.0;
        for (size_t w = 0; w < got.size(); ++w)
        {
            gw += got[w] * want[w];
            ww += want[w] * want[w];
        }
        const double scale = gw / ww;
        for (size_t w = 0; w < got.size(); ++w)
            ASSERT_NEAR (got[w], scale * want[w], 0.03 * scale) << "window " << w;
    }
}

// Three constant routes onto "LFO 1 Speed" raise a per-voice LFO by 2^(4 x 3);
// its phase then moves 16 x 4096 x rate / 48000 cycles per control block,
// here 8.3, past half the sample rate. A square LFO on "Main Amplitude" reads
// phases 0, 0.3, 0.6, 0.9 at the first four blocks: level targets 2, 2, 0, 0,
// so the fourth block of 16 samples is silent.
TEST (PinecrestNativeVoices, APerVoiceLfoRunsAsFastAsTheMatrixDrivesIt)
{
    OneVoice v ([] (PineVoiceSettings&) {});
    for (int k = 0; k < 3; ++k)
        v.slot (k, 19, 1.0f, 17);
    v.slot (3, 16, 1.0f, 12);
    v.s.mod.lfo[0] = { 3, 24900.0f / 4096.0f, 0.0, 0.0f, true };
    const auto out = v.play (96);
    EXPECT_GT (brimvale::test::peakOf (out, 0, 32), 0.5f) << "blocks 1 and 2 at level 2";
    EXPECT_EQ (brimvale::test::peakOf (out, 48, 64), 0.0f) << "block 4 at level 0";
    EXPECT_GT (brimvale::test::peakOf (out, 64, 80), 0.0f) << "block 5 rising again";
}

// Both envelopes are linear: the attack climbs from 0 to 1 in its time, the
// decay falls at 1 per decay time to the sustain, and the release falls at
// 1 per release time from wherever it starts.
TEST (PinecrestNativeVoices, EnvelopeStagesLastTheirTimes)
{
    const double sr = 48000.0;
    const struct
    {
        float attack, decay, sustain, release;
    } cases[] = { { 0.01f, 0.3f, 0.7f, 0.5f }, { 0.05f, 0.1f, 0.25f, 0.2f }, { 0.002f, 0.02f, 0.5f, 0.04f } };
    for (bool amplitude : { true, false })
        for (const auto& c : cases)
        {
            SCOPED_TRACE (testing::Message()
                          << (amplitude ? "amplitude" : "filter") << " attack " << c.attack << ", decay " << c.decay
                          << ", sustain " << c.sustain << ", release " << c.release);
            Synth s;
            s.settings ([&] (PineVoiceSettings& v) {
                const PineEnvelopeSettings env { c.attack, c.decay, c.sustain, c.release, 0.5f };
                (amplitude ? v.ampEnv : v.filterEnv) = env;
                // The other envelope holds longer than the one measured.
                (amplitude ? v.filterEnv : v.ampEnv) = { 0.001f, 0.001f, 1.0f, 5.0f, 0.5f };
                v.filterEnvDepth = 0.5f;
            });
            s.synth.noteOn (1, 60, 1.0f);
            PineVoice& voice = s.voice (0);
            auto& env = amplitude ? voice.ampEnv : voice.filterEnv;
            juce::AudioBuffer<float> b (2, 1);
            // Two samples, and the single-precision steps' drift over long stages.
            auto near = [] (double expected) { return 2.0 + 2.0e-4 * expected; };
            auto samplesUntil = [&] (const std::function<bool()>& done) {
                int n = 0;
                while (! done() && n < (int) sr * 4)
                {
                    voice.renderNextBlock (b, 0, 1);
                    ++n;
                }
                return n;
            };
            EXPECT_NEAR (samplesUntil ([&] { return env.stage == 2; }), c.attack * sr, near (c.attack * sr));
            const double decay = (1.0 - c.sustain) * c.decay * sr;
            EXPECT_NEAR (samplesUntil ([&] { return env.stage == 3; }), decay, near (decay));
            EXPECT_FLOAT_EQ (env.level, c.sustain);
            voice.renderNextBlock (b, 0, 1);
            EXPECT_FLOAT_EQ (env.level, c.sustain) << "the sustain holds";
            s.synth.noteOff (1, 60, 0.0f, true);
            const double release = c.sustain * c.release * sr;
            EXPECT_NEAR (samplesUntil ([&] { return env.stage == 0; }), release, near (release));
        }
}

// The ladder at small levels, where the soft clip is a straight line: each
// stage the one-pole s += (x − s) a, a = 1 − exp(−2π fn (1.873 fn³ +
// 0.4955 fn² − 0.649 fn + 0.9988)), and the last stage (the second for LP12,
// at half the feedback) fed back one sample late at k = 4.2 e c, with e the
// resonance curve and c = 1.8409 fn − 3.9364 fn² + 0.9968.
TEST (PinecrestNativeFilters, TheLadderFollowsItsStagesAndFeedback)
{
    const double rate = 48000.0, cutoff = 1000.0;
    const double fn = cutoff / rate;
    const double a =
        1.0 - std::exp (-2.0 * M_PI * fn * (1.873 * fn * fn * fn + 0.4955 * fn * fn - 0.649 * fn + 0.9988));
    const double c = 1.8409 * fn - 3.9364 * fn * fn + 0.9968;
    struct Case
    {
        int variant, poles;
        float resonance;
        int curve;
        double e;
    };
    for (const auto& t : { Case { 1, 4, 0.0f, 1, 0.0 }, Case { 1, 4, 0.6f, 1, 0.8 * 0.216 + 0.12 * 0.36 + 0.08 * 0.6 },
                           Case { 1, 4, 0.6f, 0, 0.6 * 0.36 + 0.4 * 0.6 }, Case { 0, 2, 0.0f, 1, 0.0 },
                           Case { 0, 2, 0.6f, 1, 0.8 * 0.216 + 0.12 * 0.36 + 0.08 * 0.6 } })
        for (const double hz : { 250.0, 1000.0, 2000.0 })
        {
            SCOPED_TRACE (testing::Message() << t.poles << " poles, resonance " << t.resonance << " curve " << t.curve
                                             << " at " << hz << " Hz");
            brvl_pinecrest::PineLadder ladder;
            ladder.sampleRate = (float) rate;
            ladder.resCurve = t.curve;
            const double amplitude = 0.005;
            std::vector<float> out;
            for (int i = 0; i < 48000; ++i)
                out.push_back (ladder.process ((float) (amplitude * std::sin (2.0 * M_PI * hz * i / rate)),
                                               (float) cutoff, t.resonance, t.variant));
            const std::complex<double> z1 = std::polar (1.0, -2.0 * M_PI * hz / rate);
            const std::complex<double> stage = a / (1.0 - (1.0 - a) * z1);
            const std::complex<double> chain = std::pow (stage, t.poles);
            const double k = 4.2 * t.e * c * (t.poles == 2 ? 0.5 : 1.0);
            const double expected = std::abs (chain / (1.0 + k * z1 * chain));
            const std::vector<float> settled (out.begin() + 24000, out.end());
            EXPECT_NEAR (brimvale::test::toneAmplitude (settled, hz, rate) / amplitude, expected, 0.01 * expected);
        }
}
