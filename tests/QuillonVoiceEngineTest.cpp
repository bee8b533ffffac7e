// Quillon's voice: where the frame positions land (keytrack, snap, scan
// styles), how the two reads of an oscillator make its stereo image, ring
// modulation, the slot fall-back of a Sound without waves, and the LFO shapes
// and synced rates every voice reads.

#include "SignalTestSupport.h"
#include "hosted/quillon/engine/QuillonProcessor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

namespace
{
using brvl_quillon::QuillonAudioProcessor;

constexpr double rate = 48000.0;

// One frame of `cycles` sine cycles.
brvl_quillon::WaveFrames sineFrame (int cycles = 1, int size = 2048)
{
    brvl_quillon::WaveFrames frames (1, std::vector<float> ((size_t) size));
    for (int i = 0; i < size; ++i)
        frames[0][(size_t) i] = (float) std::sin (juce::MathConstants<double>::twoPi * cycles * i / size);
    return frames;
}

void setParam (QuillonAudioProcessor& q, const juce::String& id, float value)
{
    auto* p = q.getTree().getParameter (id);
    ASSERT_NE (p, nullptr) << id;
    p->setValueNotifyingHost (q.getTree().getParameterRange (id).convertTo0to1 (value));
}

std::unique_ptr<QuillonAudioProcessor> prepared()
{
    auto q = std::make_unique<QuillonAudioProcessor>();
    q->prepareToPlay (rate, 32);
    return q;
}

// The controls of voice 0 after `samples` samples of a note started fresh
// on Sound 0.
brvl_quillon::QuillonVoiceControls controlsAfter (QuillonAudioProcessor& q, int note, int samples)
{
    q.prepareVoiceBlock (32);
    q.startVoice (0, 0, note, 1.0f);
    brvl_quillon::QuillonVoiceControls controls;
    for (int done = 0; done < samples;)
    {
        q.prepareVoiceBlock (32);
        for (int i = 0; i < 32 && done < samples; ++i, ++done)
            controls = q.computeVoiceControls (0);
    }
    return controls;
}

// Oscillator 1's final frame position of voice 0 after `samples` samples.
float framePositionAfter (QuillonAudioProcessor& q, int note, int samples)
{
    return controlsAfter (q, note, samples).framePosition[0];
}

// The voices of Sound `sound` playing `note`, summed over the dry and insert
// buses (the sound before any effect): left and right.
std::pair<std::vector<float>, std::vector<float>> voiceSound (QuillonAudioProcessor& q, int note, int samples,
                                                              int sound = 0)
{
    std::vector<std::vector<float>> buses (6, std::vector<float> ((size_t) samples));
    float* pointers[6];
    for (int b = 0; b < 6; ++b)
        pointers[b] = buses[(size_t) b].data();
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 127), 0);
    q.renderSounds (1 << sound, midi, samples, pointers);
    std::pair<std::vector<float>, std::vector<float>> out;
    for (int i = 0; i < samples; ++i)
    {
        out.first.push_back (buses[0][(size_t) i] + buses[2][(size_t) i]);
        out.second.push_back (buses[1][(size_t) i] + buses[3][(size_t) i]);
    }
    return out;
}

std::vector<float> withoutMean (std::vector<float> x)
{
    double mean = 0.0;
    for (float v : x)
        mean += v;
    mean /= (double) x.size();
    for (auto& v : x)
        v -= (float) mean;
    return x;
}

// Sound 0 playing `note` at full velocity for `held` samples, then released,
// rendered in blocks of 32 up to `samples`: oscillator outputs before any
// effect (dry plus insert bus), left only.
std::vector<float> playNote (QuillonAudioProcessor& q, int note, int held, int samples)
{
    std::vector<std::vector<float>> buses (6, std::vector<float> (32));
    float* pointers[6];
    for (int b = 0; b < 6; ++b)
        pointers[b] = buses[(size_t) b].data();
    std::vector<float> out;
    for (int start = 0; start < samples; start += 32)
    {
        juce::MidiBuffer midi;
        if (start == 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 127), 0);
        if (held >= start && held < start + 32)
            midi.addEvent (juce::MidiMessage::noteOff (1, note), held - start);
        for (auto& bus : buses)
            std::fill (bus.begin(), bus.end(), 0.0f);
        q.renderSounds (1, midi, 32, pointers);
        for (int i = 0; i < 32; ++i)
            out.push_back (buses[0][(size_t) i] + buses[2][(size_t) i]);
    }
    return out;
}

// The amplitude of a steady tone at `seconds`: the largest magnitude
// within one period of 440 Hz either side.
float levelAt (const std::vector<float>& x, double seconds)
{
    const auto centre = (size_t) (seconds * rate);
    const auto half = (size_t) (rate / 440.0);
    return brimvale::test::peakOf (x, centre - half, centre + half);
}
} // namespace

TEST (QuillonVoiceEngine, FramePositionsFollowKeytrackSnapAndWaveStart)
{
    struct Case
    {
        const char* what;
        float keytrack, frameSnap, waveStart;
        int note;
        float expected;
    };
    // The default curve starts at 0 and a 4 s scan moves it by about 1e-4 in
    // the 20 samples played.
    const Case cases[] = {
        { "keytrack 1, note 120: half up", 1.0f, 0.0f, 0.0f, 120, 0.5f },
        { "keytrack 1, note 0: half down, held at the start", 1.0f, 0.0f, 0.3f, 0, 0.0f },
        { "keytrack 1, note 90", 1.0f, 0.0f, 0.0f, 90, 0.25f },
        { "keytrack 0.5, note 120", 0.5f, 0.0f, 0.0f, 120, 0.25f },
        { "wave start alone", 0.0f, 0.0f, 0.3f, 60, 0.3f },
        { "snap 1 rounds 0.3 to 0.5", 0.0f, 1.0f, 0.3f, 60, 0.5f },
        { "snap 1 rounds 0.2 to 0", 0.0f, 1.0f, 0.2f, 60, 0.0f },
        { "snap 1 rounds 0.8 to 1, which wraps to 0", 0.0f, 1.0f, 0.8f, 60, 0.0f },
        { "snap 0.5: 16 steps", 0.0f, 0.5f, 0.3f, 60, 5.0f / 16.0f },
    };
    for (const auto& c : cases)
    {
        auto q = prepared();
        setParam (*q, "keytrack", c.keytrack);
        setParam (*q, "frameSnap", c.frameSnap);
        setParam (*q, "waveStartA", c.waveStart);
        EXPECT_NEAR (framePositionAfter (*q, c.note, 20), c.expected, 2.0e-3f) << c.what;
    }
}

TEST (QuillonVoiceEngine, ScanStylesRunStayOrReturn)
{
    // A 0.1 s scan over the default ramp curve (point i at i / 31).
    struct Case
    {
        const char* style;
        int index;
        double seconds;
        float expected;
    };
    const Case cases[] = {
        { "Forward, three quarters on", 0, 0.075, 0.75f },
        { "Forward, wrapped and halfway again", 0, 0.15, 0.5f },
        { "Fwd Stay, on its way", 1, 0.05, 0.5f },
        { "Back & Forth, on the way out", 2, 0.075, 0.75f },
        { "Back & Forth, on the way back", 2, 0.175, 0.25f },
        { "Back & Forth, back at the start", 2, 0.2005, 0.005f },
        { "Bwd Stay, at once at its end", 3, 0.01, 0.0f },
        { "Backward, wrapped to the top", 4, 0.025, 0.75f },
    };
    const auto positionAt = [] (int style, double seconds) {
        auto q = prepared();
        setParam (*q, "evoTime", 0.1f);
        setParam (*q, "scanStyle", (float) style);
        return framePositionAfter (*q, 60, (int) std::lround (seconds * rate));
    };
    for (const auto& c : cases)
        EXPECT_NEAR (positionAt (c.index, c.seconds), c.expected, 0.01f) << c.style;
    // Once at its end a staying scan holds where it stopped.
    EXPECT_EQ (positionAt (1, 0.15), positionAt (1, 0.35)) << "Fwd Stay";
    EXPECT_EQ (positionAt (3, 0.15), positionAt (3, 0.35)) << "Bwd Stay";
}

TEST (QuillonVoiceEngine, StereoWidthAndPhaseShapeEachOscillator)
{
    struct Case
    {
        const char* what;
        float width, phase;
        bool sidesEqual;
    };
    const Case cases[] = {
        { "width 0 is mono", 0.0f, 0.25f, true },
        { "phase 0 reads one sample twice", 1.0f, 0.0f, true },
        { "width 1 with a quarter-cycle phase is wide", 1.0f, 0.25f, false },
    };
    for (const auto& c : cases)
    {
        auto q = prepared();
        q->setSlotFrames (0, sineFrame(), "Sine");
        setParam (*q, "stereoWidth", c.width);
        setParam (*q, "stereoPhase", c.phase);
        const auto [left, right] = voiceSound (*q, 69, 4800);
        ASSERT_GT (brimvale::test::peakOf (left), 0.05f) << c.what;
        float worst = 0.0f;
        for (size_t i = 0; i < left.size(); ++i)
            worst = std::max (worst, std::abs (left[i] - right[i]));
        if (c.sidesEqual) // but for the last bit of the two pan gains
            EXPECT_LT (worst, 1.0e-5f) << c.what;
        else
            EXPECT_GT (worst, 0.05f) << c.what;
    }
}

TEST (QuillonVoiceEngine, FullRingModulationLeavesOnlyTheProduct)
{
    // Oscillator 2 has no wave, so the ring multiplies oscillator 1's sine by
    // a sine of its own: sin^2 at twice the note's frequency, never below 0.
    for (const float ring : { 0.0f, 1.0f })
    {
        auto q = prepared();
        q->setSlotFrames (0, sineFrame(), "Sine");
        setParam (*q, "ringMod", ring);
        setParam (*q, "stereoPhase", 0.0f);
        const auto left = voiceSound (*q, 69, 24000).first;
        const std::vector<float> held (left.begin() + 9600, left.end());
        ASSERT_GT (brimvale::test::peakOf (held), 0.05f) << ring;
        const float lowest = *std::min_element (held.begin(), held.end());
        const double hz = brimvale::test::zeroCrossingFrequency (withoutMean (held), rate);
        if (ring > 0.0f)
        {
            EXPECT_GT (lowest, -1.0e-3f) << "no dry sine is left";
            EXPECT_NEAR (hz, 880.0, 1.0);
        }
        else
        {
            EXPECT_LT (lowest, -0.05f);
            EXPECT_NEAR (hz, 440.0, 1.0);
        }
    }
}

TEST (QuillonVoiceEngine, ASoundWithoutWavesPlaysTheFirstSoundsSlots)
{
    // Sound 2 alone; the first Sound's slots hold one cycle a frame, its own
    // (when loaded) two.
    for (const bool ownWaves : { false, true })
    {
        auto q = prepared();
        setParam (*q, "soundOn1", 1.0f);
        q->setSlotFrames (0, sineFrame(), "One cycle");
        q->setSlotFrames (1, sineFrame(), "One cycle");
        if (ownWaves)
        {
            q->setSlotFrames (2, sineFrame (2), "Two cycles");
            q->setSlotFrames (3, sineFrame (2), "Two cycles");
        }
        const auto left = voiceSound (*q, 69, 9600, 1).first;
        ASSERT_GT (brimvale::test::peakOf (left), 0.05f) << ownWaves;
        EXPECT_NEAR (brimvale::test::zeroCrossingFrequency (left, rate, 2400), ownWaves ? 880.0 : 440.0, 0.5)
            << (ownWaves ? "its own slots" : "borrowed slots");
    }
}

TEST (QuillonVoiceEngine, GritOfOneReadsSixPositionsACycle)
{
    // A saw, whose six readings a cycle are six different levels.
    brvl_quillon::WaveFrames saw (1, std::vector<float> (2048));
    for (int i = 0; i < 2048; ++i)
        saw[0][(size_t) i] = 2.0f * (float) i / 2048.0f - 1.0f;
    for (const float grit : { 0.0f, 1.0f })
    {
        auto q = prepared();
        q->setSlotFrames (0, saw, "Saw");
        setParam (*q, "grit", grit);
        setParam (*q, "stereoPhase", 0.0f);
        setParam (*q, "frameInterp", 0.0f);
        setParam (*q, "oscBOn", 0.0f);
        setParam (*q, "oscMix", 0.0f); // oscillator 1 alone, whole
        setParam (*q, "filterFreq", 20000.0f);
        // A low note: a cycle spans about 1,500 samples.
        const auto left = voiceSound (*q, 24, 48000).first;
        const std::vector<float> held (left.begin() + 24000, left.end());
        // Count the jumps: runs of samples that move by more than the slope of
        // the saw itself, the filter's few samples of a step counted once.
        int jumps = 0, still = 100;
        for (size_t i = 1; i < held.size(); ++i)
        {
            const bool moving = std::abs (held[i] - held[i - 1]) > 0.01f;
            if (moving && still > 4)
                ++jumps;
            still = moving ? 0 : still + 1;
        }
        const double cycles = (double) held.size() * 32.7032 / rate;
        ASSERT_GT (brimvale::test::peakOf (held), 0.05f) << grit;
        EXPECT_NEAR (jumps / cycles, grit > 0.0f ? 6.0 : 1.0, 0.3) << grit;
    }
}

TEST (QuillonVoiceEngine, LfoShapesAndSyncedRates)
{
    struct Shape
    {
        int shape;
        double phase;
        float expected;
    };
    const float tanh16 = (float) std::tanh (1.6);
    const Shape shapes[] = {
        { 0, 0.0, -1.0f },  { 0, 0.25, 0.0f },
        { 0, 0.5, 1.0f },   { 0, 0.75, 0.0f },                              // Triangle
        { 1, 0.5, 1.0f },   { 1, 0.375, (float) std::tanh (0.8) / tanh16 }, // Sine+Triangle
        { 2, 0.25, 1.0f },  { 2, 0.75, -1.0f },                             // Sine
        { 3, 0.25, 0.5f },  { 3, 0.75, 0.5f },
        { 3, 0.5, 1.0f },                        // Rising Triangle
        { 4, 0.5, 1.0f },   { 4, 0.0, 0.0f },    // Rising Sine
        { 5, 0.0, 1.0f },   { 5, 0.75, -0.5f },  // Sawtooth
        { 6, 0.25, 1.0f },  { 6, 0.75, 0.0f },   // Square
        { 7, 0.25, 0.75f },                      // Positive Ramp
        { 8, 0.3, 0.123f }, { 42, 0.3, -0.5f },  // Noise: the draw it is given
        { 2, 1.25, 1.0f },  { 5, -0.25, -0.5f }, // phases wrap
    };
    for (const auto& s : shapes)
        EXPECT_NEAR (brvl_quillon::lfoShapeValue (s.phase, s.shape, s.shape >= 8 ? s.expected : 0.0f), s.expected,
                     1.0e-5f)
            << s.shape << " at " << s.phase;

    struct Rate
    {
        int division;
        double free, bpm, hz;
    };
    const Rate rates[] = {
        { 0, 3.5, 120.0, 3.5 },      // Free
        { 1, 3.5, 120.0, 0.5 },      // 4 beats
        { 5, 3.5, 120.0, 2.0 },      // 1 beat
        { 12, 3.5, 120.0, 24.0 },    // 1/12 beat
        { 99, 3.5, 120.0, 24.0 },    // past the table: its last entry
        { 5, 3.5, 0.0, 1.0 / 60.0 }, // no tempo reads as 1 bpm
    };
    for (const auto& r : rates)
        EXPECT_NEAR (brvl_quillon::syncedRate (r.division, r.free, r.bpm), r.hz, 1.0e-9) << r.division;
}

// The fixed offset in [-1, 1) a note number gives the unison detune.
double unisonShare (int note)
{
    const auto x = ((std::uint32_t) note * 1664525u + 1013904223u) & 0x7FFFFFFFu;
    return x / 2147483648.0 * 2.0 - 1.0;
}

// Each oscillator's tuning knobs move its pitch by their intervals: a sine in
// each slot, one oscillator heard at a time, A4 played.
TEST (QuillonVoiceEngine, TuningKnobsMoveEachOscillatorByTheirIntervals)
{
    struct Case
    {
        int osc; // 0: oscillator 1, 1: oscillator 2
        const char* param;
        float value;
        double semitones;
    };
    const Case cases[] = {
        { 0, "octaveA", 1.0f, 12.0 },
        { 0, "octaveA", -2.0f, -24.0 },
        { 0, "tuneA", 7.0f, 7.0 },
        { 0, "fineA", 50.0f, 0.5 },
        { 1, "octaveB", 2.0f, 24.0 },
        { 1, "tuneB", -5.0f, -5.0 },
        { 1, "fineB", -100.0f, -1.0 },
        { 0, "detune", 100.0f, 1.0 },
        { 1, "detune", -50.0f, -0.5 },
        // Spread takes oscillator 1 down and oscillator 2 up by half of it.
        { 0, "spread", 50.0f, -0.25 },
        { 1, "spread", 50.0f, 0.25 },
        { 0, "tuneA", 0.0f, 0.0 },
        // Unison detune moves both by the note's own fixed share of it.
        { 0, "uniDetune", 50.0f, unisonShare (69) * 50.0 / 100.0 },
        { 1, "uniDetune", 40.0f, unisonShare (69) * 40.0 / 100.0 },
    };
    for (const auto& c : cases)
    {
        auto q = prepared();
        q->setSlotFrames (0, sineFrame(), "Sine");
        q->setSlotFrames (1, sineFrame(), "Sine");
        setParam (*q, c.osc == 0 ? "oscBOn" : "oscAOn", 0.0f);
        setParam (*q, c.param, c.value);
        const auto left = voiceSound (*q, 69, (int) (0.6 * rate)).first;
        const double expected = 440.0 * std::pow (2.0, c.semitones / 12.0);
        EXPECT_NEAR (brimvale::test::centsBetween (
                         brimvale::test::zeroCrossingFrequency (left, rate, (size_t) (0.1 * rate)), expected),
                     0.0, 0.5)
            << c.param << " " << c.value << " on oscillator " << c.osc + 1;
    }
}

// The first amplitude envelope: a straight rise over the attack, a decay that
// covers all but e^-5 of its way to the sustain in the decay time, a release
// that does the same to silence; the second oscillator follows its own.
TEST (QuillonVoiceEngine, AmplitudeEnvelopesRiseDecayAndReleaseInTheirTimes)
{
    for (int osc : { 0, 1 })
    {
        auto q = prepared();
        q->setSlotFrames (osc, sineFrame(), "Sine");
        const juce::String suffix = osc == 0 ? "" : "2";
        setParam (*q, osc == 0 ? "oscBOn" : "oscAOn", 0.0f);
        setParam (*q, "attack" + suffix, 0.1f);
        setParam (*q, "decay" + suffix, 0.2f);
        setParam (*q, "sustain" + suffix, 0.5f);
        setParam (*q, "release" + suffix, 0.3f);
        // The other oscillator's envelope ends first, so that it never keeps
        // the voice.
        setParam (*q, osc == 0 ? "release2" : "release", 0.001f);
        const auto x = playNote (*q, 69, (int) (1.0 * rate), (int) (1.6 * rate));
        const float top = levelAt (x, 0.1);
        ASSERT_GT (top, 0.05f) << osc;
        EXPECT_NEAR (levelAt (x, 0.05) / top, 0.5, 0.03) << osc;
        EXPECT_NEAR (levelAt (x, 0.3) / top, 0.5 + 0.5 * std::exp (-5.0), 0.01) << osc;
        EXPECT_NEAR (levelAt (x, 0.9) / top, 0.5, 0.005) << osc;
        // Released at 1 s from 0.5: after 0.3 s, e^-5 of it is left.
        EXPECT_NEAR (levelAt (x, 1.15) / top, 0.5 * std::exp (-2.5), 0.01) << osc;
        EXPECT_NEAR (levelAt (x, 1.3) / top, 0.5 * std::exp (-5.0), 0.002) << osc;
        // It ends at 0.0001: 0.3 / 5 x ln (0.5 / 0.0001) = 0.51 s after the
        // note-off, and is silent from then on.
        EXPECT_GT (brimvale::test::peakOf (x, (size_t) (1.49 * rate), (size_t) (1.5 * rate)), 0.0f) << osc;
        EXPECT_EQ (brimvale::test::peakOf (x, (size_t) (1.52 * rate)), 0.0f) << osc;
    }
}

// The filter of each oscillator at its cutoff: the four-pole low pass keeps
// a tone two octaves below and takes one two octaves above down by more than
// 40 dB, the high pass the other way; the keyboard follow and the filter
// envelope move the cutoff by their octaves.
TEST (QuillonVoiceEngine, TheFilterCutsAtItsCutoffAsTheKeyAndTheEnvelopeMoveIt)
{
    struct Case
    {
        const char* what;
        int type;
        float keytrack, envAmt;
        int note;
        double lowestDb, highestDb;
    };
    // Cutoff 1760 Hz; note 57 is 220 Hz, note 105 3520 Hz.
    const Case cases[] = {
        { "low pass, 3 octaves below", 0, 0.0f, 0.0f, 57, -1.0, 1.0 },
        { "low pass, 1 octave above", 0, 0.0f, 0.0f, 105, -120.0, -20.0 },
        { "high pass, 3 octaves below", 2, 0.0f, 0.0f, 57, -120.0, -60.0 },
        { "high pass, 1 octave above", 2, 0.0f, 0.0f, 105, -3.0, 1.0 },
        // Keytrack 1 takes the cutoff up an octave per octave above C4:
        // note 105 sees 1760 x 2^3.75, far above it.
        { "low pass, keytracked", 0, 1.0f, 0.0f, 105, -1.0, 1.0 },
        // A full negative envelope at its sustain 1 takes it 6 octaves down:
        // 27.5 Hz, far below the 220 Hz tone.
        { "low pass, envelope down", 0, 0.0f, -1.0f, 57, -120.0, -60.0 },
    };
    for (const auto& c : cases)
    {
        auto q = prepared();
        q->setSlotFrames (0, sineFrame(), "Sine");
        setParam (*q, "oscBOn", 0.0f);
        setParam (*q, "ampVelAmt", 0.0f);
        auto open = voiceSound (*q, c.note, (int) (0.4 * rate)).first;
        q = prepared();
        q->setSlotFrames (0, sineFrame(), "Sine");
        setParam (*q, "oscBOn", 0.0f);
        setParam (*q, "ampVelAmt", 0.0f);
        setParam (*q, "filterFreq", 1760.0f);
        setParam (*q, "filterType", (float) c.type);
        setParam (*q, "filterKeytrack", c.keytrack);
        setParam (*q, "filterEnvAmt", c.envAmt);
        setParam (*q, "filterSus", 1.0f);
        const auto filtered = voiceSound (*q, c.note, (int) (0.4 * rate)).first;
        const auto from = (size_t) (0.2 * rate), to = (size_t) (0.4 * rate);
        const double db =
            brimvale::test::toDb (brimvale::test::rmsOf (filtered, from, to) / brimvale::test::rmsOf (open, from, to));
        EXPECT_GE (db, c.lowestDb) << c.what;
        EXPECT_LE (db, c.highestDb) << c.what;
    }
}

// An oscillator's level, pan, switch and the A/B mix set its loudness on
// each side: out = level x cos / sin of the pan angle x mix share, against
// the same oscillator at its defaults (level 1, centre, mix 0.5).
TEST (QuillonVoiceEngine, LevelPanSwitchAndMixSetEachOscillatorsSides)
{
    struct Case
    {
        int osc;
        std::vector<std::pair<const char*, float>> values;
        double left, right; // gains against the defaults
    };
    const double r2 = std::sqrt (2.0);
    const Case cases[] = {
        { 0, { { "levelA", 0.5f } }, 0.5, 0.5 }, { 0, { { "panA", 1.0f } }, 0.0, r2 },
        { 0, { { "panA", -1.0f } }, r2, 0.0 },   { 0, { { "oscMix", 0.75f } }, 0.5, 0.5 },
        { 0, { { "oscMix", 1.0f } }, 0.0, 0.0 }, { 0, { { "oscMix", 0.25f } }, 1.0, 1.0 },
        { 0, { { "oscAOn", 0.0f } }, 0.0, 0.0 }, { 1, { { "levelB", 0.25f } }, 0.25, 0.25 },
        { 1, { { "panB", 1.0f } }, 0.0, r2 },    { 1, { { "oscMix", 0.25f } }, 0.5, 0.5 },
        { 1, { { "oscMix", 1.0f } }, 1.0, 1.0 }, { 1, { { "oscBOn", 0.0f } }, 0.0, 0.0 },
    };
    auto play = [] (int osc, const std::vector<std::pair<const char*, float>>& values) {
        auto q = prepared();
        q->setSlotFrames (osc, sineFrame(), "Sine");
        for (const auto& [id, value] : values)
            setParam (*q, id, value);
        return voiceSound (*q, 69, (int) (0.3 * rate));
    };
    const auto from = (size_t) (0.1 * rate), to = (size_t) (0.3 * rate);
    for (const auto& c : cases)
    {
        const auto reference = play (c.osc, {});
        const auto played = play (c.osc, c.values);
        const double refLeft = brimvale::test::rmsOf (reference.first, from, to);
        const double refRight = brimvale::test::rmsOf (reference.second, from, to);
        ASSERT_GT (refLeft, 0.01) << c.values.front().first;
        EXPECT_NEAR (brimvale::test::rmsOf (played.first, from, to) / refLeft, c.left, 0.005)
            << c.values.front().first << " " << c.values.front().second << " on oscillator " << c.osc + 1;
        EXPECT_NEAR (brimvale::test::rmsOf (played.second, from, to) / refRight, c.right, 0.005)
            << c.values.front().first << " " << c.values.front().second << " on oscillator " << c.osc + 1;
    }
}

// The pitch envelope starts the note P.Env semitones away and brings it back
// as its level falls by e^-5 in P.Dec: the tone's mean frequency over a
// window is the mean of 440 x 2^(amount x e^(-5 t / decay) / 12) there.
TEST (QuillonVoiceEngine, PitchEnvelopeBendsTheNoteBackInItsDecay)
{
    const float decay = 2.0f;
    for (float amount : { 12.0f, -12.0f, 5.0f })
    {
        auto q = prepared();
        q->setSlotFrames (0, sineFrame(), "Sine");
        setParam (*q, "oscBOn", 0.0f);
        setParam (*q, "pitchEnvAmt", amount);
        setParam (*q, "pitchEnvDec", decay);
        const auto left = voiceSound (*q, 69, (int) (2.5 * rate)).first;
        for (double t0 : { 0.1, 0.5, 2.2 })
        {
            const double t1 = t0 + 0.1;
            double mean = 0.0;
            constexpr int steps = 1000;
            for (int i = 0; i < steps; ++i)
            {
                const double t = t0 + (t1 - t0) * (i + 0.5) / steps;
                mean += 440.0 * std::pow (2.0, amount * std::exp (-5.0 * t / decay) / 12.0) / steps;
            }
            const std::vector<float> window (left.begin() + (long) (t0 * rate), left.begin() + (long) (t1 * rate));
            EXPECT_NEAR (brimvale::test::centsBetween (brimvale::test::zeroCrossingFrequency (window, rate), mean), 0.0,
                         8.0)
                << amount << " at " << t0 << " s";
        }
    }
}

// Each oscillator goes to the dry bus or the insert send by its Bus choice,
// and to the reverb send always.
TEST (QuillonVoiceEngine, EachOscillatorFeedsItsBusAndTheReverbSend)
{
    for (int osc : { 0, 1 })
        for (float dry : { 0.0f, 1.0f })
        {
            auto q = prepared();
            q->setSlotFrames (osc, sineFrame(), "Sine");
            setParam (*q, osc == 0 ? "fxBusA0" : "fxBusB0", dry);
            const int samples = (int) (0.2 * rate);
            std::vector<std::vector<float>> buses (6, std::vector<float> ((size_t) samples));
            float* pointers[6];
            for (int b = 0; b < 6; ++b)
                pointers[b] = buses[(size_t) b].data();
            juce::MidiBuffer midi;
            midi.addEvent (juce::MidiMessage::noteOn (1, 69, (juce::uint8) 127), 0);
            ASSERT_TRUE (q->renderSounds (1, midi, samples, pointers));
            const auto level = [&] (int bus) { return brimvale::test::peakOf (buses[(size_t) bus]); };
            const int fed = dry > 0.5f ? 0 : 2, unfed = dry > 0.5f ? 2 : 0;
            for (int side = 0; side < 2; ++side)
            {
                EXPECT_GT (level (fed + side), 0.05f) << osc << " " << dry;
                EXPECT_EQ (level (unfed + side), 0.0f) << osc << " " << dry;
                EXPECT_EQ (buses[(size_t) (4 + side)], buses[(size_t) (fed + side)]) << osc << " " << dry;
            }
        }
}

// The transwave envelope moves both oscillators' frames by TW Amt (and the
// cutoff by four octaves per unit of it through TW>Filt), a wave modulation
// by half its source times its amount on its own oscillator, and the L
// macro every cutoff by four octaves: read from the voice's controls once
// the envelope holds at its sustain of 1.
TEST (QuillonVoiceEngine, TranswaveEnvelopeAndWaveModulationMoveFramesAndCutoff)
{
    struct Case
    {
        const char* what;
        std::vector<std::pair<const char*, float>> values;
        float frameA, frameB, cutoffOctaves;
    };
    const Case cases[] = {
        { "transwave up", { { "twAmt", 0.5f } }, 0.5f, 0.5f, 0.0f },
        { "transwave down from the start",
          { { "twAmt", -0.5f }, { "waveStartA", 0.8f }, { "waveStartB", 0.6f } },
          0.3f,
          0.1f,
          0.0f },
        { "transwave into the filter", { { "twAmt", 0.5f }, { "twToFilter", 1.0f } }, 0.5f, 0.5f, 2.0f },
        { "transwave out of the filter", { { "twAmt", 0.25f }, { "twToFilter", -1.0f } }, 0.25f, 0.25f, -1.0f },
        { "full wave modulation of oscillator 1", { { "waveModSrcA", 1.0f }, { "waveModA", 0.6f } }, 0.3f, 0.0f, 0.0f },
        { "full wave modulation of oscillator 2, down",
          { { "waveModSrcB", 1.0f }, { "waveModB", -1.0f }, { "waveStartB", 0.7f } },
          0.0f,
          0.2f,
          0.0f },
        { "the L macro", { { "quilL", -0.5f } }, 0.0f, 0.0f, -2.0f },
    };
    for (const auto& c : cases)
    {
        auto q = prepared();
        setParam (*q, "twAtt", 0.001f);
        setParam (*q, "twSus", 1.0f);
        for (const auto& [id, value] : c.values)
            setParam (*q, id, value);
        const auto controls = controlsAfter (*q, 60, 128);
        ASSERT_TRUE (controls.valid) << c.what;
        // The default curves and a 4 s scan stand at about 1e-4 after the
        // 128 samples played.
        EXPECT_NEAR (controls.framePosition[0], c.frameA, 2.0e-3f) << c.what;
        EXPECT_NEAR (controls.framePosition[1], c.frameB, 2.0e-3f) << c.what;
        EXPECT_NEAR (controls.cutoffOctaves[0], c.cutoffOctaves, 1.0e-3f) << c.what;
        EXPECT_NEAR (controls.cutoffOctaves[1], c.cutoffOctaves, 1.0e-3f) << c.what;
    }
}

// The velocity reaches the level by Vel: level = Vel x velocity + 1 - Vel,
// the velocity after its curve (the fixed curves give 64 / 127 and 1).
TEST (QuillonVoiceEngine, VelocityAmountScalesTheLevelByTheCurvedVelocity)
{
    struct Case
    {
        float amount;
        int curve; // 4 "Fixed 64", 5 "Fixed 127"
        double level;
    };
    const double v64 = 64.0 / 127.0;
    const Case cases[] = {
        { 1.0f, 4, v64 }, { 0.5f, 4, 0.5 * v64 + 0.5 }, { 1.0f, 5, 1.0 }, { 0.25f, 4, 0.25 * v64 + 0.75 }
    };
    auto level = [] (float amount, int curve) {
        auto q = prepared();
        q->setSlotFrames (0, sineFrame(), "Sine");
        setParam (*q, "oscBOn", 0.0f);
        setParam (*q, "ampVelAmt", amount);
        setParam (*q, "velCurve", (float) curve);
        const auto left = voiceSound (*q, 69, (int) (0.3 * rate)).first;
        return brimvale::test::rmsOf (left, (size_t) (0.1 * rate), left.size());
    };
    const double full = level (0.0f, 4);
    ASSERT_GT (full, 0.01);
    for (const auto& c : cases)
        EXPECT_NEAR (level (c.amount, c.curve) / full, c.level, 1.0e-3) << c.amount << " " << c.curve;
}

// The pitch LFO swings every voice by its depth in semitones, a whole cycle
// taking 2 / rate seconds: 1 st at 1 Hz rises to 440 x 2^(1/12) half a second
// in and falls to 440 x 2^(-1/12) at 1.5 s.
TEST (QuillonVoiceEngine, PitchLfoSwingsTheNoteByItsDepth)
{
    for (float depth : { 1.0f, 3.0f })
    {
        auto q = prepared();
        q->setSlotFrames (0, sineFrame(), "Sine");
        setParam (*q, "oscBOn", 0.0f);
        setParam (*q, "pitchLFO", depth);
        setParam (*q, "pitchLFORate", 1.0f);
        const auto left = voiceSound (*q, 69, (int) (2.1 * rate)).first;
        auto centsAt = [&] (double t) {
            const std::vector<float> window (left.begin() + (long) ((t - 0.02) * rate),
                                             left.begin() + (long) ((t + 0.02) * rate));
            return brimvale::test::centsBetween (brimvale::test::zeroCrossingFrequency (window, rate), 440.0);
        };
        // Near the turns the swing stands still: within a 40 ms window it
        // moves by less than 0.2 % of the depth.
        EXPECT_NEAR (centsAt (0.5), 100.0 * depth, 2.0) << depth;
        EXPECT_NEAR (centsAt (1.5), -100.0 * depth, 2.0) << depth;
        EXPECT_NEAR (centsAt (2.0), 0.0, 100.0 * depth * 0.15) << depth;
    }
}

// The evolution LFO adds half its depth times its wave to both frames, the
// position LFO half its depth to the final position, wrapping round: with
// note 64 both start at phase 0 and the sines peak a quarter cycle in.
// The default ramps and 4 s scans stand at t / 4 by then.
TEST (QuillonVoiceEngine, EvolutionAndPositionLfosSwingTheFrames)
{
    struct Case
    {
        const char* what;
        std::vector<std::pair<const char*, float>> values;
        double seconds;
        float frameA, frameB;
    };
    const Case cases[] = {
        { "evolution LFO at its top",
          { { "evoLFODepth", 0.5f }, { "evoLFORate", 1.0f }, { "waveStartA", 0.3f } },
          0.25,
          0.3f + 0.0625f + 0.25f,
          0.0625f + 0.25f },
        { "evolution LFO at its bottom",
          { { "evoLFODepth", 0.5f }, { "evoLFORate", 1.0f }, { "waveStartA", 0.3f } },
          0.75,
          0.3f + 0.1875f - 0.25f,
          0.0f },
        { "evolution LFO twice as fast, through zero",
          { { "evoLFODepth", 0.5f }, { "evoLFORate", 2.0f } },
          0.25,
          0.0625f,
          0.0625f },
        { "position LFO at its top", { { "posLFODepth", 0.5f }, { "lfoSpeed", 1.0f } }, 0.25, 0.3125f, 0.3125f },
        { "position LFO at its bottom wraps",
          { { "posLFODepth", 0.5f }, { "lfoSpeed", 1.0f } },
          0.75,
          0.9375f,
          0.9375f },
    };
    for (const auto& c : cases)
    {
        auto q = prepared();
        for (const auto& [id, value] : c.values)
            setParam (*q, id, value);
        const auto controls = controlsAfter (*q, 64, (int) (c.seconds * rate));
        EXPECT_NEAR (controls.framePosition[0], c.frameA, 2.0e-3f) << c.what;
        EXPECT_NEAR (controls.framePosition[1], c.frameB, 2.0e-3f) << c.what;
    }
}
