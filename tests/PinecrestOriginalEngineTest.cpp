// The modelled engine as a whole: its patch binding both ways, voice choice,
// stealing, mono glides, volume, and the faults it must survive (a filter
// that runs away at full resonance, eleven routes onto the LFO speed).

#include "hosted/pinecrest/engine/PinecrestOriginalEngine.h"
#include "PinecrestTestRig.h"
#include "SignalTestSupport.h"

using namespace brvl_pinecrest;
using PinecrestTest::plain;
using PinecrestTest::set;

namespace
{
// An engine prepared at 44.1 kHz playing `patch`; chorus off unless asked.
struct Engine
{
    explicit Engine (OriginalPatch p = {}, double rate = 44100.0)
    {
        p.chorusWet = p.chorusWet == 0.6 ? 0.0 : p.chorusWet;
        engine.prepare (rate, p);
    }
    std::vector<float> render (int n)
    {
        std::vector<float> left ((size_t) n), right ((size_t) n);
        for (int start = 0; start < n; start += 512)
        {
            const int count = juce::jmin (512, n - start);
            engine.renderBlock (left.data() + start, right.data() + start, count);
        }
        return left;
    }
    PinecrestOriginalEngine engine;
};

OriginalPatch sinePatch()
{
    OriginalPatch p;
    p.osc1WaveA = p.osc1WaveB = p.osc2WaveA = p.osc2WaveB = 0;
    p.ampEnvelope.release = 0.05;
    return p;
}
} // namespace

TEST (PinecrestOriginalPatch, ParametersTurnIntoThePatchAndBack)
{
    PinecrestAudioProcessor p;
    const auto patchOf = [&p] { return p.originalRefs.toPatch (120.0); };
    for (auto [index, voices] : { std::pair { 0, 1 }, { 11, 12 }, { 12, 0 } })
    {
        set (p, ids::a3_voices, index);
        EXPECT_EQ (patchOf().voices, voices) << index;
    }
    set (p, originalRangeId (0, false), 0);
    set (p, originalRangeId (1, true), 4);
    set (p, originalMatrixAmtId (0), -100.0);
    set (p, originalMatrixAmtId (1), 37.5);
    const auto patch = patchOf();
    EXPECT_EQ (patch.osc1RangeA, -2);
    EXPECT_EQ (patch.osc2RangeB, 2);
    EXPECT_DOUBLE_EQ (patch.matrix[0].amount, -1.0);
    EXPECT_DOUBLE_EQ (patch.matrix[1].amount, 0.375);
    EXPECT_EQ (p.originalRefs.toPatch (0.0).tempo, 120.0);
    EXPECT_EQ (p.originalRefs.toPatch (-3.0).tempo, 120.0);

    // Written and read back: the same values, limited to the ranges.
    OriginalPatch in;
    in.osc1WaveA = 17;
    in.osc2RangeB = -1;
    in.filterType = 2;
    in.cutoff = 0.42;
    in.envDepth = -0.3;
    in.ampEnvelope = { 0.25, 1.5, 0.4, -3.5, 2.0 };
    in.filterEnvelope = { 20.0, 0.0005, 1.7, 15.0, 0.3 };
    in.lfoWave = 5;
    in.lfoRate = 7.5;
    in.lfoSync = 23;
    in.lfoAttack = 1.25;
    in.matrix[4] = { 9, 19, -0.5 };
    in.velocity = 0.9;
    in.glideMode = 3;
    in.glideTime = 0.2;
    in.glideBend = -7;
    in.spread = 12.0;
    in.detune = 30.0;
    in.voices = 1;
    in.chorusTime = 3.0;
    in.chorusRate = 1.1;
    applyOriginalPatch (p.state, in);
    const auto out = patchOf();
    EXPECT_EQ (out.osc1WaveA, 17);
    EXPECT_EQ (out.osc2RangeB, -1);
    EXPECT_EQ (out.filterType, 2);
    EXPECT_EQ (out.voices, 1);
    EXPECT_EQ (out.lfoSync, 23);
    EXPECT_EQ (out.glideMode, 3);
    EXPECT_EQ (out.matrix[4].source, 9);
    EXPECT_EQ (out.matrix[4].destination, 19);
    for (auto [a, b] : { std::pair { out.cutoff, 0.42 },
                         { out.envDepth, -0.3 },
                         { out.ampEnvelope.attack, 0.25 },
                         { out.ampEnvelope.decay, 1.5 },
                         { out.ampEnvelope.sustain, 0.4 },
                         { out.ampEnvelope.fade, -3.5 },
                         { out.ampEnvelope.release, 2.0 },
                         { out.filterEnvelope.attack, 10.0 },
                         { out.filterEnvelope.decay, 0.001 },
                         { out.filterEnvelope.sustain, 1.0 },
                         { out.filterEnvelope.fade, 10.0 },
                         { out.lfoRate, 7.5 },
                         { out.lfoAttack, 1.25 },
                         { out.matrix[4].amount, -0.5 },
                         { out.velocity, 0.9 },
                         { out.glideTime, 0.2 },
                         { out.glideBend, -7.0 },
                         { out.spread, 12.0 },
                         { out.detune, 30.0 },
                         { out.chorusTime, 3.0 },
                         { out.chorusRate, 1.1 } })
        EXPECT_NEAR (a, b, 1e-5 * juce::jmax (1.0, std::abs (b)));

    // Values outside a law's domain end at the range, never as NaN.
    OriginalPatch odd;
    odd.ampEnvelope.sustain = -5.0;
    odd.velocity = 3.0;
    odd.cutoff = std::nan ("");
    odd.voices = -4;
    applyOriginalPatch (p.state, odd);
    EXPECT_EQ (plain (p, originalEnvelopeId (false, "sus")), 0.0f);
    EXPECT_EQ (plain (p, ids::a3_velocity), 1.0f);
    EXPECT_EQ (plain (p, ids::a3_f_cut), 1.0f) << "a value that is not a number writes the default";
    EXPECT_EQ (plain (p, ids::a3_voices), 0.0f);
    odd.voices = 0;
    applyOriginalPatch (p.state, odd);
    EXPECT_EQ (plain (p, ids::a3_voices), 12.0f);
}

TEST (PinecrestOriginalVoices, MonoGlidesBetweenHeldKeysAndRestartsFromSilenceOtherwise)
{
    auto patch = sinePatch();
    patch.voices = 1;
    patch.glideMode = 1; // held
    patch.glideTime = 0.1;
    Engine e (patch);
    auto& voice = e.engine.voices[0];
    e.engine.noteOn (60, 100);
    e.render (4410);
    const double level = voice.ampEnvelope.level;
    e.engine.noteOn (64, 100);
    EXPECT_EQ (voice.targetPitch, 64.0);
    EXPECT_GT (voice.glideRate, 0.0);
    EXPECT_EQ (voice.ampEnvelope.level, level) << "no new attack";
    e.render (4410 * 2);
    EXPECT_NEAR (voice.pitch, 64.0, 1e-9);
    e.engine.noteOff (64);
    EXPECT_EQ (voice.targetPitch, 60.0);
    EXPECT_GT (voice.glideRate, 0.0);
    e.engine.noteOff (60);
    EXPECT_EQ (voice.ampEnvelope.stage, 4);

    // A key alone restarts even a releasing voice from silence.
    e.render (100);
    ASSERT_GT (voice.ampEnvelope.level, 0.0);
    e.engine.noteOn (67, 100);
    EXPECT_EQ (voice.ampEnvelope.stage, 1);
    EXPECT_EQ (voice.ampEnvelope.startLevel, 0.0);
    EXPECT_EQ (voice.pitch, 67.0);
}

TEST (PinecrestOriginalVoices, StealingTakesTheOldestKeyUpVoiceElseTheOldest)
{
    Engine e (sinePatch());
    auto& voices = e.engine.voices;
    for (int n = 0; n < 32; ++n)
        e.engine.noteOn (30 + n, 100);
    EXPECT_EQ (e.engine.getNumSoundingVoices(), 32);
    e.engine.noteOff (35); // voice 5 releases
    e.engine.noteOff (33); // voice 3 releases
    e.engine.noteOn (90, 100);
    EXPECT_EQ (voices[3].note, 90) << "the oldest voice whose key is up";
    EXPECT_EQ (voices[3].ampEnvelope.startLevel, 0.0) << "from silence";
    e.engine.noteOn (91, 100);
    EXPECT_EQ (voices[5].note, 91);
    e.engine.noteOn (92, 100);
    EXPECT_EQ (voices[0].note, 92) << "every key down: the oldest voice";

    // A note a voice already plays restarts that voice in place.
    e.render (2000);
    e.engine.noteOff (92);
    e.render (100);
    const double level = voices[0].ampEnvelope.level;
    e.engine.noteOn (92, 100);
    EXPECT_EQ (voices[0].ampEnvelope.startLevel, level);
    EXPECT_EQ (e.engine.getNumSoundingVoices(), 32);
}

TEST (PinecrestOriginalVoices, BendGlideVolumeAndAllNotesOff)
{
    auto patch = sinePatch();
    patch.glideMode = 3;
    patch.glideBend = -12;
    patch.glideTime = 0.5;
    Engine e (patch);
    e.engine.noteOn (69, 127);
    EXPECT_EQ (e.engine.voices[0].pitch, 57.0) << "even the first note glides from its bend";
    e.render (44100);
    EXPECT_EQ (e.engine.voices[0].pitch, 69.0);
    EXPECT_NEAR (brimvale::test::zeroCrossingFrequency (e.render (22050), 44100.0), 440.0, 0.5);

    e.engine.pitchBend = 8191.0 / 8192.0;
    EXPECT_NEAR (brimvale::test::zeroCrossingFrequency (e.render (22050), 44100.0, 2000),
                 440.0 * std::pow (2.0, 2.0 * 8191.0 / 8192.0 / 12.0), 0.5);
    e.engine.pitchBend = -1.0;
    EXPECT_NEAR (brimvale::test::zeroCrossingFrequency (e.render (22050), 44100.0, 2000),
                 440.0 * std::pow (2.0, -2.0 / 12.0), 0.5);
    e.engine.pitchBend = 0.0;

    // Volume 0.5 is unity, 0 silence, 1 +18 dB (quiet enough to stay below
    // the limiter: a route of -90 % onto the main amplitude).
    e.engine.patch.matrix[0] = { 10, 9, -0.9 };
    std::vector<double> levels;
    for (double volume : { 0.5, 0.0, 1.0 })
    {
        e.engine.patch.volume = volume;
        e.engine.patch.velocity = 0.0;
        e.render (4410);
        levels.push_back (brimvale::test::rmsOf (e.render (4410), 0, 4410));
    }
    EXPECT_LT (levels[1], 1e-5) << "what the DC blocker still lets out";
    EXPECT_NEAR (brimvale::test::toDb (levels[2] / levels[0]), 18.0, 0.2);

    e.engine.allNotesOff();
    EXPECT_EQ (e.engine.voices[0].ampEnvelope.stage, 4) << "a release, not a cut";
    EXPECT_EQ (e.engine.numHeldNotes, 0);
}

TEST (PinecrestOriginalVoices, AFloodOfNoteOnsHoldsEachKeyOnce)
{
    Engine e (sinePatch());
    for (int i = 0; i < 5000; ++i)
        e.engine.noteOn (i % 128, 100);
    EXPECT_EQ (e.engine.numHeldNotes, 128);
    for (int n = 0; n < 128; ++n)
        e.engine.noteOff (n);
    EXPECT_EQ (e.engine.numHeldNotes, 0);
}

TEST (PinecrestOriginalVoices, ARunawayFilterAtFullResonanceComesBackAndStaysFinite)
{
    // A hot square (four routes of +100 % onto oscillator 1's level give
    // x16, about +-4.7 at the filter) into LP24+ at full resonance and the
    // highest coefficient.
    OriginalPatch patch;
    patch.osc1WaveA = patch.osc1WaveB = 3;
    patch.balance = 0.0;
    patch.filterType = 2;
    patch.resonance = 1.0;
    patch.cutoff = 1.0;
    patch.ampEnvelope.sustain = 1.0;
    for (int k = 0; k < 4; ++k)
        patch.matrix[(size_t) k] = { 10, 1, 1.0 };
    Engine e (patch);
    e.engine.noteOn (45, 127);
    const auto hot = e.render (88200);
    ASSERT_TRUE (PinecrestTest::allFinite (hot));

    e.engine.patch.resonance = 0.5;
    const auto after = e.render (2205); // 50 ms
    ASSERT_TRUE (PinecrestTest::allFinite (after));
    EXPECT_GT (brimvale::test::rmsOf (after, 1100, 2205), 0.05) << "audible again within 50 ms";
    EXPECT_TRUE (std::isfinite (e.engine.dcOutLeft) && std::isfinite (e.engine.limiter.envelope));
}

TEST (PinecrestOriginalVoices, ElevenRoutesOntoTheLfoSpeedRenderFinite)
{
    auto patch = sinePatch();
    patch.lfoWave = 4;
    for (auto& slot : patch.matrix)
        slot = { 10, 19, 1.0 };
    patch.matrix[10] = { 9, 10, 0.01 }; // the LFO is heard on the pitch
    Engine e (patch);
    for (int n = 0; n < 32; ++n)
        e.engine.noteOn (40 + n, 100);
    const auto out = e.render (44100);
    EXPECT_TRUE (PinecrestTest::allFinite (out));
    EXPECT_GT (brimvale::test::peakOf (out), 0.01f);
    for (const auto& v : e.engine.voices)
        EXPECT_TRUE (v.lfo.phase >= 0.0 && v.lfo.phase < 1.0);
}
