// Gullwind through its processor: pitch, timing, zones and layers, voices
// and pedals, the output stage, tempo from a play head and offline renders.

#include "GullwindTestSupport.h"
#include "SignalTestSupport.h"
#include "hosted/gullwind/engine/WaveCatalogue.h"

#include <gtest/gtest.h>

using namespace brvl_gullwind;
using namespace gullwind_test;
using brimvale::test::peakOf;
using brimvale::test::rmsOf;
using brimvale::test::toneAmplitude;
using brimvale::test::zeroCrossingFrequency;

namespace
{
constexpr double rate = 48000.0;

juce::MidiMessage on (int note, int velocity = 100) { return juce::MidiMessage::noteOn (1, note, (juce::uint8) velocity); }
juce::MidiMessage off (int note) { return juce::MidiMessage::noteOff (1, note); }

// Init Preset with `wave` on layer 1's zones, its waves built.
void initWith (GullwindAudioProcessor& p, const char* wave = "Sine")
{
    p.loadFactoryProgram (38);
    setParameter (p, "o1_hiWave", (float) gwnd::findWaveIndex (wave));
    setParameter (p, "o1_loWave", (float) gwnd::findWaveIndex (wave));
    ASSERT_TRUE (waitForWaves (p));
}

// The strongest frequency between lo and hi, in steps of 0.05 Hz.
double strongestFrequency (const std::vector<float>& x, double lo, double hi)
{
    double best = lo, bestAmplitude = -1.0;
    for (double f = lo; f <= hi; f += 0.05)
        if (const double a = toneAmplitude (x, f, rate); a > bestAmplitude)
        {
            bestAmplitude = a;
            best = f;
        }
    return best;
}

std::vector<float> slice (const std::vector<float>& x, size_t from, size_t to)
{
    return std::vector<float> (x.begin() + (std::ptrdiff_t) from, x.begin() + (std::ptrdiff_t) std::min (to, x.size()));
}

struct TempoHead : juce::AudioPlayHead
{
    double bpm = 120.0;
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (bpm);
        info.setIsPlaying (true);
        return info;
    }
};
} // namespace

TEST (GullwindSound, AnA4PlaysAt440Hz)
{
    for (const char* wave : { "Sine", "Saw" })
    {
        GullwindAudioProcessor p;
        initWith (p, wave);
        Player player { p };
        player.prepare();
        player.run (24000, { { 0, on (69) } });
        // Before the first loop seam (the loops hold no whole number of cycles).
        const auto held = slice (player.left, 2400, 16800);
        for (float s : player.left)
            ASSERT_TRUE (std::isfinite (s));
        EXPECT_GT (peakOf (held), 0.05f) << wave;
        EXPECT_NEAR (strongestFrequency (held, 430.0, 450.0), 440.0, 0.3) << wave;
        EXPECT_NEAR (strongestFrequency (slice (player.left, 2400, 24000), 430.0, 450.0), 440.0, 1.0) << wave;
        if (juce::String (wave) == "Sine")
            EXPECT_NEAR (zeroCrossingFrequency (held, rate), 440.0, 0.3);
        EXPECT_EQ (player.left, player.right) << "a centred layer";
    }
}

TEST (GullwindSound, EventsTakeEffectAtTheirOwnSample)
{
    GullwindAudioProcessor p;
    initWith (p);
    Player player { p };
    player.prepare();
    player.run (256, { { 100, on (69) } });
    EXPECT_EQ (peakOf (player.left, 0, 100), 0.0f);
    EXPECT_GT (peakOf (player.left, 100, 116), 0.0f);

    // Pitch bend fully up with a range of 2 raises by 2 - 2/8192 semitones.
    GullwindAudioProcessor bent;
    initWith (bent);
    Player b { bent };
    b.prepare();
    b.run (24000, { { 0, on (69) }, { 0, juce::MidiMessage::pitchWheel (1, 16383) } });
    const double expected = 440.0 * std::pow (2.0, (2.0 - 2.0 / 8192.0) / 12.0);
    EXPECT_NEAR (zeroCrossingFrequency (slice (b.left, 2400, 14400), rate), expected, 0.3);
}

TEST (GullwindSound, ANoteFarAboveItsRootPlaysAtItsOwnPitch)
{
    // A 20 Hz sample recorded at note 0 and played at notes 72 and 96: six and
    // eight octaves up, 1280 and 5120 Hz (the wave is read 64 and 256 samples a step).
    for (const auto& [note, expected] : { std::pair { 72, 1280.0 }, std::pair { 96, 5120.0 } })
    {
        GullwindAudioProcessor p;
        initWith (p);
        auto sample = std::make_shared<gwnd::SampleData>();
        sample->sampleRate = rate;
        sample->samples = sine (20.0, rate, 96000);
        sample->contentId = "deep-sine";
        const int index = p.waveBank.setSampleSlot (sample, { 0, 1, 0.5f, 80.0f }, "deep", 0);
        setParameter (p, "o1_hiWave", (float) index);
        setParameter (p, "o1_loWave", (float) index);
        ASSERT_TRUE (waitForWaves (p));
        Player player { p };
        player.prepare();
        player.run (24000, { { 0, on (note) } });
        const auto held = slice (player.left, 4800, 24000);
        EXPECT_GT (peakOf (held), 0.05f) << note;
        EXPECT_NEAR (zeroCrossingFrequency (held, rate), expected, expected * 0.002) << note;
    }
}

TEST (GullwindSound, ANoteFarBelowItsRootPlaysAtItsOwnPitch)
{
    // A 6400 Hz sample recorded at note 0, with the key follow at +2.0 and the
    // octave at 32': note 0 is pitch -84, seven octaves down (50 Hz); note 6
    // is -72 (100 Hz) and note 12 is -60 (200 Hz).
    struct Case
    {
        int note;
        double expected;
    };
    for (const auto& c : { Case { 0, 50.0 }, Case { 6, 100.0 }, Case { 12, 200.0 } })
    {
        GullwindAudioProcessor p;
        initWith (p);
        auto sample = std::make_shared<gwnd::SampleData>();
        sample->sampleRate = rate;
        sample->samples = sine (6400.0, rate, 96000);
        sample->contentId = "high-sine";
        const int index = p.waveBank.setSampleSlot (sample, { 0, 1, 0.5f, 80.0f }, "high", 0);
        setParameter (p, "o1_hiWave", (float) index);
        setParameter (p, "o1_loWave", (float) index);
        setParameter (p, "o1_pSlope", 20.0f);
        setParameter (p, "o1_octave", 0.0f);
        ASSERT_TRUE (waitForWaves (p));
        Player player { p };
        player.prepare();
        player.run (24000, { { 0, on (c.note) } });
        const auto held = slice (player.left, 4800, 24000);
        EXPECT_GT (peakOf (held), 0.05f) << c.note;
        EXPECT_NEAR (zeroCrossingFrequency (held, rate), c.expected, c.expected * 0.005) << c.note;
    }
}

TEST (GullwindSound, VelocityChoosesTheZoneAndTheSecondLayerNeedsTwoLayers)
{
    auto thirdHarmonicShare = [] (int velocity) {
        GullwindAudioProcessor p;
        initWith (p);
        setParameter (p, "o1_velSw", 64.0f);
        setParameter (p, "o1_hiWave", (float) gwnd::findWaveIndex ("Square"));
        EXPECT_TRUE (waitForWaves (p));
        Player player { p };
        player.prepare();
        player.run (12000, { { 0, on (57, velocity) } });
        const auto x = slice (player.left, 2400, 12000);
        return toneAmplitude (x, 660.0, rate) / toneAmplitude (x, 220.0, rate);
    };
    EXPECT_LT (thirdHarmonicShare (63), 0.01) << "the low zone's sine";
    EXPECT_GT (thirdHarmonicShare (64), 0.2) << "the high zone's square";

    // With one layer, layer B's parameters change nothing.
    auto render = [] (bool loudSecondLayer) {
        GullwindAudioProcessor p;
        initWith (p);
        if (loudSecondLayer)
        {
            setParameter (p, "o2_aLvl", 127.0f);
            setParameter (p, "o2_transpose", 7.0f);
        }
        Player player { p };
        player.prepare();
        player.run (4800, { { 0, on (60) } });
        return player.left;
    };
    EXPECT_EQ (render (false), render (true));
}

TEST (GullwindSound, VoicesStealHoldAndSustain)
{
    GullwindAudioProcessor p;
    initWith (p);
    Player player { p };
    player.prepare();
    std::vector<std::pair<int, juce::MidiMessage>> chord;
    for (int i = 0; i < 33; ++i)
        chord.push_back ({ 0, on (40 + i) });
    player.run (512, chord);
    EXPECT_EQ (p.getNumActiveVoices(), 32);

    // A delayed layer released before its delay runs out never sounds.
    GullwindAudioProcessor delayed;
    initWith (delayed);
    setParameter (delayed, "o1_delay", 500.0f);
    Player d { delayed };
    d.prepare();
    d.run (48000, { { 0, on (60) }, { 4800, off (60) } });
    EXPECT_EQ (peakOf (d.left), 0.0f);

    // The pedal holds a released key until it goes up.
    GullwindAudioProcessor pedal;
    initWith (pedal);
    Player s { pedal };
    s.prepare();
    s.run (48000, { { 0, juce::MidiMessage::controllerEvent (1, 64, 127) }, { 0, on (60) }, { 2400, off (60) },
                    { 36000, juce::MidiMessage::controllerEvent (1, 64, 0) } });
    EXPECT_GT (peakOf (s.left, 30000, 36000), 0.05f);
    EXPECT_LT (peakOf (s.left, 46000, 48000), 0.01f);
}

TEST (GullwindSound, HoldKeepsReleasedNotesAndTheArpeggiatorLetsGoWhenSwitchedOff)
{
    GullwindAudioProcessor held;
    initWith (held);
    setParameter (held, "hold", 1.0f);
    Player h { held };
    h.prepare();
    h.run (48000, { { 0, on (60) }, { 2400, off (60) } });
    EXPECT_GT (peakOf (h.left, 40000, 48000), 0.05f) << "the envelopes run on as if the key were held";

    GullwindAudioProcessor arp;
    initWith (arp);
    setParameter (arp, "arpOn", 1.0f);
    setParameter (arp, "arpGate", 100.0f);
    Player a { arp };
    a.prepare();
    a.run (24000, { { 0, on (60) } });
    EXPECT_GT (peakOf (a.left, 12000, 24000), 0.05f);
    setParameter (arp, "arpOn", 0.0f);
    a.run (24000);
    EXPECT_LT (peakOf (a.left, 24000 + 12000, 48000), 0.001f) << "its notes were released";
}

// The arpeggiator reads the keys of a block with that block's latch: a key
// let go in the block that switches the latch on stays latched.
TEST (GullwindSound, AKeyLetGoAsTheLatchComesOnStaysInTheArpeggio)
{
    GullwindAudioProcessor p;
    initWith (p);
    setParameter (p, "arpOn", 1.0f);
    setParameter (p, "arpGate", 100.0f);
    Player player { p };
    player.prepare();
    player.run (4800, { { 0, on (60) } });
    setParameter (p, "arpLatch", 1.0f);
    player.run (24000, { { 100, off (60) } });
    EXPECT_GT (peakOf (player.left, 4800 + 12000, 4800 + 24000), 0.05f) << "the arpeggio plays on";
}

TEST (GullwindSound, ASwitchedOffInsertPassesTheSignalAndTheClipperBendsAbove08)
{
    auto render = [] (int type, bool switchedOn) {
        GullwindAudioProcessor p;
        initWith (p);
        setParameter (p, "ifx1_type", (float) type);
        setParameter (p, "ifx1_on", switchedOn ? 1.0f : 0.0f);
        Player player { p };
        player.prepare();
        player.run (9600, { { 0, on (64) } });
        return player.left;
    };
    const auto dry = render (0, true);
    EXPECT_EQ (render (13, false), dry);
    EXPECT_NE (render (13, true), dry);

    EXPECT_FLOAT_EQ (GullwindAudioProcessor::softClip (0.8f), 0.8f);
    EXPECT_FLOAT_EQ (GullwindAudioProcessor::softClip (-0.5f), -0.5f);
    EXPECT_NEAR (GullwindAudioProcessor::softClip (1.0f), 0.8f + 0.2f * std::tanh (1.0f), 1e-6f);
    EXPECT_NEAR (GullwindAudioProcessor::softClip (1.0f), 0.952f, 0.001f);
    EXPECT_LT (GullwindAudioProcessor::softClip (50.0f), 1.0f + 1e-6f);
    EXPECT_NEAR (GullwindAudioProcessor::softClip (-50.0f), -1.0f, 1e-6f);
}

TEST (GullwindSound, KeysHeldAcrossASwitchToMonoStillEnd)
{
    GullwindAudioProcessor p;
    initWith (p);
    Player player { p };
    player.prepare();
    player.run (4800, { { 0, on (48) }, { 0, on (55) } });
    setParameter (p, "voiceMode", 1.0f);
    player.run (24000, { { 0, off (48) }, { 0, off (55) } });
    EXPECT_LT (peakOf (player.left, 4800 + 19200, 4800 + 24000), 0.001f);
    EXPECT_EQ (p.getNumActiveVoices(), 0);

    // Nor does a key held while the arpeggiator comes on hang.
    GullwindAudioProcessor arp;
    initWith (arp);
    Player a { arp };
    a.prepare();
    a.run (4800, { { 0, on (60) } });
    setParameter (arp, "arpOn", 1.0f);
    a.run (24000, { { 100, off (60) } });
    EXPECT_LT (peakOf (a.left, 4800 + 19200, 4800 + 24000), 0.001f);
}

TEST (GullwindSound, MonoLegatoGlidesWithoutRestarting)
{
    auto render = [] (bool legato) {
        GullwindAudioProcessor p;
        initWith (p);
        setParameter (p, "voiceMode", 1.0f);
        setParameter (p, "legato", legato ? 1.0f : 0.0f);
        setParameter (p, "o1_aegAttackT", 62.0f); // about 0.65 s
        Player player { p };
        player.prepare();
        player.run (24000, { { 0, on (57) }, { 12000, on (69) } });
        return player.left;
    };
    const auto legato = render (true), retriggered = render (false);
    EXPECT_GT (rmsOf (legato, 12000, 12480), rmsOf (legato, 11520, 12000)) << "the attack carries on";
    EXPECT_LT (rmsOf (retriggered, 12000, 12480), 0.5 * rmsOf (retriggered, 11520, 12000)) << "the attack restarts";
    EXPECT_NEAR (zeroCrossingFrequency (slice (legato, 14400, 24000), rate), 440.0, 0.5);
}

// A host that prepares the processor again stops its voices but not the keys
// that are still down: a mono line goes back to the key still held.
TEST (GullwindSound, AMonoLineGoesBackToAKeyHeldAcrossAPrepare)
{
    GullwindAudioProcessor p;
    initWith (p);
    setParameter (p, "voiceMode", 1.0f);
    Player player { p };
    player.prepare();
    player.run (4800, { { 0, on (57) } });
    player.prepare();
    player.run (24000, { { 0, on (69) }, { 4800, off (69) } });
    const auto after = slice (player.left, 4800 + 9600, 4800 + 24000);
    EXPECT_GT (peakOf (after, 0, after.size()), 0.05f) << "the held key sounds again";
    EXPECT_NEAR (zeroCrossingFrequency (after, rate), 220.0, 0.5);
}

TEST (GullwindSound, TheOutputStageAppliesGainAndClipsEveryBlock)
{
    auto rmsAtVolume = [] (int volume) {
        GullwindAudioProcessor p;
        initWith (p);
        setParameter (p, "o1_aLvl", 20.0f);
        setParameter (p, "volume", (float) volume);
        Player player { p };
        player.prepare();
        player.run (9600, { { 0, on (69) } });
        return rmsOf (player.left, 4800, 9600);
    };
    EXPECT_NEAR (rmsAtVolume (105) / rmsAtVolume (127), std::pow (105.0 / 127.0, 2.0), 0.002);

    // A loud chord stays under 1, also in a block longer than announced.
    for (int block : { 256, 4096 })
    {
        GullwindAudioProcessor p;
        initWith (p, "Square");
        setParameter (p, "volume", 127.0f);
        setParameter (p, "mode", 1.0f);
        setParameter (p, "o2_hiWave", (float) gwnd::findWaveIndex ("Square"));
        setParameter (p, "o2_loWave", (float) gwnd::findWaveIndex ("Square"));
        ASSERT_TRUE (waitForWaves (p));
        p.prepareToPlay (rate, 512);
        Player player { p, rate, block };
        std::vector<std::pair<int, juce::MidiMessage>> chord;
        for (int note : { 36, 40, 43, 48, 52, 55, 60, 64, 67, 72 })
            chord.push_back ({ 0, on (note, 127) });
        player.run (8192, chord);
        EXPECT_LE (peakOf (player.left), 1.0f) << block;
        EXPECT_GT (peakOf (player.left), 0.8f) << block;
        const float level = p.outputLevel.load();
        EXPECT_GT (level, 0.8f);
        player.run (block * 4, { { 0, juce::MidiMessage::allNotesOff (1) } });
        player.run (block * 40);
        EXPECT_LT (p.outputLevel.load(), level * 0.5f) << "the meter falls in silence";
    }
}

TEST (GullwindSound, AnUnusableTempoNeverReachesTheSound)
{
    for (double bpm : { 0.0, std::nan (""), std::numeric_limits<double>::infinity(), -60.0 })
    {
        GullwindAudioProcessor p;
        initWith (p, "Saw");
        setParameter (p, "o1_l1Sync", 1.0f);
        setParameter (p, "o1_fL1A", 60.0f);
        setParameter (p, "ifx1_type", 7.0f);
        setParameter (p, "arpOn", 1.0f);
        TempoHead head;
        head.bpm = bpm;
        p.setPlayHead (&head);
        Player player { p };
        player.prepare();
        player.run (24000, { { 0, on (60) }, { 0, on (64) } });
        for (float s : player.left)
            ASSERT_TRUE (std::isfinite (s)) << bpm;
        EXPECT_GT (peakOf (player.left), 0.01f) << bpm;
        EXPECT_EQ (p.currentBpm.load(), 120.0) << "the program's own tempo";
        p.setPlayHead (nullptr);
    }
    // Any positive tempo the host reports wins, however slow or fast.
    for (double bpm : { 93.0, 10.0, 1.5, 1500.0, 1.0e9 })
    {
        GullwindAudioProcessor p;
        initWith (p, "Saw");
        setParameter (p, "o1_l1Sync", 1.0f);
        setParameter (p, "o1_fL1A", 60.0f);
        setParameter (p, "ifx1_type", 7.0f);
        TempoHead head;
        head.bpm = bpm;
        p.setPlayHead (&head);
        Player player { p };
        player.prepare();
        player.run (4800, { { 0, on (60) } });
        EXPECT_EQ (p.currentBpm.load(), bpm);
        for (float s : player.left)
            ASSERT_TRUE (std::isfinite (s)) << bpm;
        EXPECT_GT (peakOf (player.left), 0.01f) << bpm;
        p.setPlayHead (nullptr);
    }
}

TEST (GullwindSound, AnOfflineRenderWaitsForItsWaves)
{
    GullwindAudioProcessor p;
    p.setNonRealtime (true);
    p.prepareToPlay (rate, 256);
    p.loadFactoryProgram (9); // a slow multi-zone wave on layer A
    Player player { p };
    player.run (2048, { { 0, on (60) } });
    EXPECT_GT (peakOf (player.left, 0, 2048), 0.001f) << "the first block already sounds";
}

// A key that goes down before its wave is built (a program just chosen asks
// for its waves then) stays silent for that note, held or not, and its voice
// is free again; the next key plays the wave once it is there.
TEST (GullwindSound, AKeyDownBeforeItsWaveIsBuiltStaysSilentForThatNote)
{
    for (const bool letGo : { false, true })
    {
        SCOPED_TRACE (letGo ? "let go first" : "held");
        GullwindAudioProcessor p;
        initWith (p);
        const int slot = 3, index = gwnd::waveIndexOfUserSlot (slot);
        ASSERT_EQ (p.waveBank.findBuiltWave (index), nullptr) << "the slot starts empty";
        setParameter (p, "o1_hiWave", (float) index);
        setParameter (p, "o1_loWave", (float) index);
        Player player { p };
        player.prepare();
        player.run (2560, { { 0, on (69) } });
        if (letGo)
            player.run (256, { { 0, off (69) } });
        EXPECT_LT (peakOf (player.left), 1.0e-6f) << "nothing to play yet";
        EXPECT_EQ (p.getNumActiveVoices(), 0) << "a voice with no live layer is freed";

        ASSERT_EQ (p.waveBank.generateUserWave (4, 99, slot), index);
        p.waveBank.requestWave (index);
        ASSERT_TRUE (waitForWaves (p));
        ASSERT_NE (p.waveBank.findBuiltWave (index), nullptr);
        const size_t from = player.left.size();
        player.run (4800);
        EXPECT_LT (peakOf (player.left, from), 1.0e-6f) << "the note does not start late";
        player.run (2560, { { 0, on (72) } });
        EXPECT_GT (peakOf (player.left, player.left.size() - 1280), 0.01f) << "and a new key plays";
    }
}

TEST (GullwindSound, ASampleSlotWithBadValuesPlaysFinite)
{
    GullwindAudioProcessor p;
    initWith (p);
    auto sample = std::make_shared<gwnd::SampleData>();
    sample->sampleRate = 48000.0;
    sample->samples = sine (440.0, 48000.0, 48000);
    sample->samples[100] = std::nanf ("");
    sample->samples[200] = std::numeric_limits<float>::infinity();
    sample->contentId = "bad-values";
    const int index = p.waveBank.setSampleSlot (sample, { 69, 1, 0.5f, 80.0f }, "bad", 0);
    setParameter (p, "o1_hiWave", (float) index);
    setParameter (p, "o1_loWave", (float) index);
    ASSERT_TRUE (waitForWaves (p));
    Player player { p };
    player.prepare();
    player.run (12000, { { 0, on (69) } });
    for (float s : player.left)
        ASSERT_TRUE (std::isfinite (s));
    EXPECT_GT (peakOf (player.left), 0.01f);
}

namespace
{
// A sine note through the processor at a low volume (so the clipper leaves
// it alone), with some parameters set; the left channel.
std::vector<float> quietSineNote (int note, std::vector<std::pair<const char*, float>> settings, int samples = 24000)
{
    GullwindAudioProcessor p;
    initWith (p);
    setParameter (p, "volume", 40.0f);
    for (const auto& [id, value] : settings)
        setParameter (p, id, value);
    Player player { p };
    player.prepare();
    player.run (samples, { { 0, on (note) } });
    return player.left;
}

double gullwindNoteHz (int note) { return 440.0 * std::pow (2.0, (note - 69) / 12.0); }
} // namespace

// Each master-EQ stage is a state-variable filter prewarped to its
// frequency: the low stage adds (G - 1) x its low-pass at 150 Hz, the mid
// stage (G - 1) x its band-pass at "eqMidHz" (k 1.25), the high stage
// (G - 1) x its high-pass at 6 kHz, k 1.6666666 at both ends. A sine comes
// out scaled by |1 + (G - 1) H| at its frequency.
TEST (GullwindSound, TheMasterEqStagesLiftTheirBandsByTheirFilters)
{
    struct Case
    {
        const char* gain;
        float db;
        int note;
        double stageHz, k;
        int output; // 0 low, 1 band, 2 high
        float midHz;
    };
    const Case cases[] = {
        { "eqMid", 12.0f, 69, 440.0, 1.25, 1, 440.0f },
        { "eqMid", -12.0f, 81, 600.0, 1.25, 1, 600.0f },
        { "eqLo", 12.0f, 57, 150.0, 1.6666666, 0, 1000.0f },
        { "eqLo", -9.0f, 45, 150.0, 1.6666666, 0, 1000.0f },
        { "eqHi", 12.0f, 105, 6000.0, 1.6666666, 2, 1000.0f },
    };
    for (const auto& c : cases)
    {
        const double f = gullwindNoteHz (c.note);
        const auto flat = quietSineNote (c.note, {});
        const auto lifted = quietSineNote (c.note, { { c.gain, c.db }, { "eqMidHz", c.midHz } });
        const double measured = toneAmplitude (slice (lifted, 4800, 24000), f, rate)
                                / toneAmplitude (slice (flat, 4800, 24000), f, rate);

        const double omega = std::tan (3.14159265358979 * f / rate) / std::tan (3.14159265358979 * c.stageHz / rate);
        const std::complex<double> s (0.0, omega);
        const std::complex<double> denominator = s * s + c.k * s + 1.0;
        const std::complex<double> h = c.output == 0 ? 1.0 / denominator : c.output == 1 ? s / denominator : s * s / denominator;
        const double expected = std::abs (1.0 + (std::pow (10.0, c.db / 20.0) - 1.0) * h);
        EXPECT_NEAR (measured, expected, 0.01 * expected) << c.gain << " " << c.db << " dB at " << f << " Hz";
    }
}

// A send slot hears the post-insert signal times s = send / 127 and returns
// r = return / 127 of what it makes; every type but the delay, the three
// reverbs and the band splitter first takes back half of its scaled input.
// A neutral tilt EQ (which passes its input) therefore lifts the dry sound
// by 1 + r s / 2, while a hall adds nothing until its first reflections.
TEST (GullwindSound, ASendReturnsItsEffectLessHalfItsInputUnlessTheTypeIsWetOnly)
{
    const int note = 69;
    const auto dry = quietSineNote (note, {});
    const double dryLevel = toneAmplitude (slice (dry, 4800, 24000), gullwindNoteHz (note), rate);
    struct Case
    {
        float send, ret;
    };
    for (const auto c : { Case { 127.0f, 127.0f }, Case { 64.0f, 127.0f }, Case { 127.0f, 40.0f } })
    {
        const auto tilted = quietSineNote (note, { { "mfx1_type", 12.0f }, { "mfx1_p4", 0.0f }, { "mfx1_send", c.send },
                                              { "mfx1_ret", c.ret } });
        const double expected = 1.0 + 0.5 * (c.ret / 127.0) * (c.send / 127.0);
        EXPECT_NEAR (toneAmplitude (slice (tilted, 4800, 24000), gullwindNoteHz (note), rate) / dryLevel, expected, 0.005)
            << c.send << " " << c.ret;
    }

    // The hall returns only its own output, which starts after its tank's
    // first delay: until then the sound is the dry one, sample for sample.
    const auto hall = quietSineNote (note, { { "mfx1_type", 13.0f }, { "mfx1_p2", 0.0f }, { "mfx1_send", 127.0f },
                                        { "mfx1_ret", 127.0f } });
    EXPECT_GT (peakOf (dry, 0, 480), 0.001f);
    for (size_t i = 0; i < 480; ++i)
        ASSERT_EQ (hall[i], dry[i]) << i;
    float apart = 0.0f;
    for (size_t i = 12000; i < 24000; ++i)
        apart = std::max (apart, std::abs (hall[i] - dry[i]));
    EXPECT_GT (apart, 1.0e-3f) << "its reflections come later";
}
