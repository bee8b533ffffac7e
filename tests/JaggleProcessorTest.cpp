// Jaggle's processor: it plays, glides, keeps its state and its one sample,
// and refuses damaged states and hostile sound files while keeping what it had.

#include "JaggleTestRig.h"
#include "SignalTestSupport.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>

using namespace brvl_jaggle;
using namespace brvl_jaggle::test;
using brimvale::test::peakOf;
using brimvale::test::zeroCrossingFrequency;

namespace
{
juce::MemoryBlock stateOf (JaggleAudioProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

juce::MemoryBlock binaryOf (const juce::String& xmlText)
{
    juce::MemoryBlock block;
    if (auto xml = juce::parseXML (xmlText))
        juce::AudioProcessor::copyXmlToBinary (*xml, block);
    return block;
}

void putLe (juce::MemoryOutputStream& out, juce::uint32 v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.writeByte ((char) ((v >> (8 * i)) & 0xff));
}

// An 8-bit mono WAV header with the given rate and data size, followed by
// `actual` bytes.
juce::MemoryBlock wavBytes (juce::uint32 rate, juce::uint32 claimedDataBytes, int actual)
{
    juce::MemoryOutputStream out;
    out.write ("RIFF", 4);
    putLe (out, 36 + claimedDataBytes, 4);
    out.write ("WAVEfmt ", 8);
    putLe (out, 16, 4);
    putLe (out, 1, 2);
    putLe (out, 1, 2);
    putLe (out, rate, 4);
    putLe (out, rate, 4);
    putLe (out, 1, 2);
    putLe (out, 8, 2);
    out.write ("data", 4);
    putLe (out, claimedDataBytes, 4);
    for (int i = 0; i < actual; ++i)
        out.writeByte ((char) (i * 7));
    return out.getMemoryBlock();
}

// An AIFF whose 80-bit rate is NaN.
juce::MemoryBlock aiffWithNaNRate()
{
    juce::MemoryOutputStream out;
    auto be = [&out] (juce::uint32 v, int bytes) {
        for (int i = bytes - 1; i >= 0; --i)
            out.writeByte ((char) ((v >> (8 * i)) & 0xff));
    };
    out.write ("FORM", 4);
    be (4 + 26 + 16 + 200, 4);
    out.write ("AIFFCOMM", 8);
    be (18, 4);
    be (1, 2);
    be (100, 4);
    be (16, 2);
    be (0x7fff, 2); // exponent all ones, mantissa not zero: NaN
    be (0xc0000000, 4);
    be (0, 4);
    out.write ("SSND", 4);
    be (8 + 200, 4);
    be (0, 4);
    be (0, 4);
    for (int i = 0; i < 200; ++i)
        out.writeByte ((char) i);
    return out.getMemoryBlock();
}
} // namespace

TEST (JaggleProcessor, PlaysA4At440HzOnEveryChannelAndRingsOut)
{
    JaggleAudioProcessor p;
    p.prepareToPlay (48000.0, 32);
    std::vector<float> right;
    const int held = 24000;
    auto left = play (
        p, 72000,
        [] (int start, juce::MidiBuffer& midi) {
            if (start == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, 69, (juce::uint8) 127), 0);
            if (start == held)
                midi.addEvent (juce::MidiMessage::noteOff (1, 69), 0);
        },
        &right);
    for (float s : left)
        ASSERT_TRUE (std::isfinite (s));
    EXPECT_EQ (left, right);
    const std::vector<float> sustain (left.begin() + 12000, left.begin() + held);
    EXPECT_NEAR (zeroCrossingFrequency (sustain, 48000.0), 440.0, 0.05);
    // Volume 0.3 x sustain 0.8 of a full-scale sine.
    EXPECT_NEAR (peakOf (sustain), 0.24f, 0.005f);
    // The release of 0.4 s has ended.
    EXPECT_EQ (peakOf (left, (size_t) held + 24000), 0.0f);

    // A mono output is accepted, and the pitch wheel has no effect.
    juce::AudioProcessor::BusesLayout mono;
    mono.outputBuses.add (juce::AudioChannelSet::mono());
    EXPECT_TRUE (p.checkBusesLayoutSupported (mono));
    juce::AudioProcessor::BusesLayout quad;
    quad.outputBuses.add (juce::AudioChannelSet::quadraphonic());
    EXPECT_FALSE (p.checkBusesLayoutSupported (quad));
    JaggleAudioProcessor bent;
    bent.prepareToPlay (48000.0, 32);
    const auto wheeled = play (bent, 24000, [] (int start, juce::MidiBuffer& midi) {
        if (start == 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, 69, (juce::uint8) 127), 0);
        midi.addEvent (juce::MidiMessage::pitchWheel (1, 16383), 3);
        midi.addEvent (juce::MidiMessage::controllerEvent (1, 1, 127), 5);
    });
    EXPECT_TRUE (std::equal (wheeled.begin(), wheeled.end(), left.begin()));
}

TEST (JaggleProcessor, TransposeGlidesLinearlyInOctavesOverTheNoteStartsGlide)
{
    JaggleAudioProcessor p;
    p.prepareToPlay (48000.0, 32);
    setPlain (p, "glideTime", 100.0f);
    holdNote (p, 69, 4800);
    auto* voice = dynamic_cast<JaggleVoice*> (p.getSynth().getVoice (0));
    ASSERT_NE (voice, nullptr);
    EXPECT_EQ (voice->getGlideSteps(), 4800);

    // Glide changed during the note does not change that note.
    setPlain (p, "glideTime", 10000.0f);
    setPlain (p, "transpose", 1.0f);
    auto rising = play (p, 14400, [] (int, juce::MidiBuffer&) {});
    EXPECT_NEAR (zeroCrossingFrequency (std::vector<float> (rising.begin() + 2300, rising.begin() + 2500), 48000.0),
                 440.0 * std::sqrt (2.0), 12.0);
    EXPECT_NEAR (zeroCrossingFrequency (std::vector<float> (rising.begin() + 4800, rising.end()), 48000.0), 880.0, 0.1);

    // A new note starts at the current transpose without gliding in.
    JaggleAudioProcessor alone;
    alone.prepareToPlay (48000.0, 32);
    setPlain (alone, "transpose", 1.0f);
    const auto fresh = holdNote (alone, 57, 4800);
    EXPECT_NEAR (zeroCrossingFrequency (std::vector<float> (fresh.begin() + 480, fresh.end()), 48000.0), 440.0, 0.2);
}

TEST (JaggleProcessor, StateRoundTripsAndRefusesWhatItCannotRead)
{
    JaggleAudioProcessor p;
    const std::pair<const char*, float> settings[] = {
        { "attack", 0.5f },   { "decay", 1.25f },    { "sustain", 0.3f },     { "release", 2.0f },
        { "fmAmount", 3.0f }, { "fmRatio", 0.5f },   { "masterVol", 0.7f },   { "transpose", -2.0f },
        { "glideTime", 250.0f }, { "mode", 1.0f },   { "fold", 1.0f },        { "srMode", 1.0f },
        { "nyquistLimit", 1000.0f }, { "bitDepth", 8.0f },
    };
    for (const auto& [id, value] : settings)
        setPlain (p, id, value);
    const auto saved = stateOf (p);

    JaggleAudioProcessor q;
    q.setStateInformation (saved.getData(), (int) saved.getSize());
    EXPECT_EQ (stateOf (q), saved);
    for (const auto& [id, value] : settings)
        EXPECT_NEAR (plainOf (q, id), value, 1.0e-3f) << id;

    // The root's letter case does not matter; another tag is ignored.
    struct Case
    {
        const char* xml;
        float attackAfter;
    };
    const Case cases[] = {
        { "<PARAMETERS><PARAM id=\"attack\" value=\"1.5\"/></PARAMETERS>", 1.5f },
        { "<PARAMS><PARAM id=\"attack\" value=\"2.5\"/></PARAMS>", 1.5f },
        // "nan" keeps the value it would have replaced; the rest is taken.
        { "<Parameters><PARAM id=\"attack\" value=\"nan\"/><PARAM id=\"decay\" value=\"4\"/></Parameters>", 1.5f },
    };
    JaggleAudioProcessor r;
    for (const auto& c : cases)
    {
        const auto block = binaryOf (c.xml);
        r.setStateInformation (block.getData(), (int) block.getSize());
        EXPECT_FLOAT_EQ (plainOf (r, "attack"), c.attackAfter) << c.xml;
    }
    EXPECT_FLOAT_EQ (plainOf (r, "decay"), 4.0f);
    // The tree keeps the tag the state gave it, in its letter case, and what
    // it saves then reads back to itself.
    const auto rootOf = [] (const juce::MemoryBlock& state) {
        auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
        return xml != nullptr ? xml->getTagName() : juce::String();
    };
    EXPECT_EQ (rootOf (stateOf (r)), "Parameters");
    JaggleAudioProcessor upper;
    const auto shouted = binaryOf ("<PARAMETERS><PARAM id=\"attack\" value=\"1.5\"/></PARAMETERS>");
    upper.setStateInformation (shouted.getData(), (int) shouted.getSize());
    const auto resaved = stateOf (upper);
    EXPECT_EQ (rootOf (resaved), "PARAMETERS");
    JaggleAudioProcessor again;
    again.setStateInformation (resaved.getData(), (int) resaved.getSize());
    EXPECT_EQ (stateOf (again), resaved);
    EXPECT_FLOAT_EQ (plainOf (again, "attack"), 1.5f);

    // Bytes that do not decode, or are cut short, change nothing.
    const auto before = stateOf (r);
    const char junk[] = "VC2!\xff\xff\xff\x7f<Parameters>";
    r.setStateInformation (junk, (int) sizeof (junk));
    r.setStateInformation (saved.getData(), (int) saved.getSize() / 2);
    EXPECT_EQ (stateOf (r), before);

    // The sound after a "nan" state is finite.
    r.prepareToPlay (48000.0, 32);
    for (float s : holdNote (r, 69, 4800))
        ASSERT_TRUE (std::isfinite (s));
}

TEST (JaggleProcessor, LoadsTheFirstChannelOfAtMostSixtySecondsAtItsOwnRate)
{
    brimvale::test::TemporaryFolder temp;
    struct Case
    {
        double rate;
        int channels, frames, kept;
    };
    const Case cases[] = {
        { 44100.0, 1, 90 * 44100, 2646000 }, // 90 s: the first 60
        { 8000.0, 1, 180 * 8000, 480000 },   // three minutes: the first 60 s
        { 96000.0, 2, 9600, 9600 },          // stereo: the left channel only, rate kept
    };
    for (const auto& c : cases)
    {
        const auto file = temp.folder.getChildFile ("sound.wav");
        ASSERT_TRUE (writeWav (file, c.rate, c.channels, c.frames));
        JaggleAudioProcessor p;
        EXPECT_EQ (p.loadSample (file), juce::String());
        double rate = 0.0;
        auto sample = p.getSample (rate);
        ASSERT_NE (sample, nullptr);
        EXPECT_EQ (sample->getNumChannels(), 1);
        EXPECT_EQ (sample->getNumSamples(), c.kept);
        EXPECT_EQ (rate, c.rate);
        EXPECT_GT (sample->getSample (0, 50), 0.0f) << "the first channel, not the second";
    }

    // Rates far from the usual ones load at the rate the file gives.
    for (const juce::uint32 fileRate : { 500u, 1000000u })
    {
        const auto file = temp.folder.getChildFile ("odd.wav");
        const auto bytes = wavBytes (fileRate, 2000, 2000);
        ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));
        JaggleAudioProcessor p;
        EXPECT_EQ (p.loadSample (file), juce::String()) << fileRate;
        double rate = 0.0;
        const auto sample = p.getSample (rate);
        ASSERT_NE (sample, nullptr) << fileRate;
        EXPECT_EQ (sample->getNumSamples(), 2000) << fileRate;
        EXPECT_EQ (rate, (double) fileRate);
    }
}

TEST (JaggleProcessor, HostileFilesAndSamplesLeaveTheSampleThatWasThere)
{
    brimvale::test::TemporaryFolder temp;
    const auto good = temp.folder.getChildFile ("good.wav");
    ASSERT_TRUE (writeWav (good, 44100.0, 1, 4410));
    JaggleAudioProcessor p;
    ASSERT_EQ (p.loadSample (good), juce::String());
    double rate = 0.0;
    const auto original = p.getSample (rate);

    const auto fifo = temp.folder.getChildFile ("fifo.wav");
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);
    const std::pair<const char*, juce::MemoryBlock> files[] = {
        { "zero.wav", wavBytes (0, 2000, 2000) },
        { "nan.aif", aiffWithNaNRate() },
        { "empty.wav", {} },
        { "no-samples.wav", wavBytes (44100, 0, 0) }, // a sound file that opens but holds nothing
        { "text.wav", juce::MemoryBlock ("not a sound at all", 18) },
    };
    for (const auto& [name, bytes] : files)
    {
        const auto file = temp.folder.getChildFile (name);
        ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));
        EXPECT_NE (p.loadSample (file), juce::String()) << name;
    }
    EXPECT_NE (p.loadSample (fifo), juce::String()) << "a FIFO is never opened";
    EXPECT_EQ (p.getSample (rate), original);

    // A header that claims 2^31 frames over 64 bytes of sound: a recording
    // cut short, read for what its bytes hold, never a buffer of the claim.
    const auto huge = temp.folder.getChildFile ("huge.wav");
    const auto hugeBytes = wavBytes (44100, 0x80000000u, 64);
    ASSERT_TRUE (huge.replaceWithData (hugeBytes.getData(), hugeBytes.getSize()));
    EXPECT_EQ (p.loadSample (huge), juce::String());
    const auto cut = p.getSample (rate);
    ASSERT_NE (cut, nullptr);
    EXPECT_GE (cut->getNumSamples(), 64);
    EXPECT_LE (cut->getNumSamples(), (int) hugeBytes.getSize());
    ASSERT_TRUE (p.setSample (original, 44100.0));
    EXPECT_NE (p.loadSample (temp.folder.getChildFile ("missing.wav")), juce::String());
    EXPECT_NE (p.loadSample (temp.folder), juce::String());

    // Samples handed over from a patch without audio.
    EXPECT_FALSE (p.setSample (std::make_shared<juce::AudioBuffer<float>>(), 44100.0));
    EXPECT_FALSE (p.setSample (nullptr, 44100.0));
    EXPECT_EQ (p.getSample (rate), original);
    EXPECT_EQ (rate, 44100.0);

    // Any rate above 0 is taken as given; one that is not is taken as 44.1 kHz.
    const std::pair<double, double> rates[] = {
        { 1.0e12, 1.0e12 }, { 500.0, 500.0 }, { 0.0, 44100.0 }, { -8000.0, 44100.0 }, { std::nan (""), 44100.0 },
    };
    for (const auto& [given, kept] : rates)
    {
        auto tiny = std::make_shared<juce::AudioBuffer<float>> (1, 10);
        EXPECT_TRUE (p.setSample (tiny, given)) << given;
        EXPECT_EQ (p.getSample (rate), tiny) << given;
        EXPECT_EQ (rate, kept) << given;
    }
}

TEST (JaggleProcessor, SampleModesPlayTheSampleOnceAtItsRecordedSpeed)
{
    JaggleAudioProcessor p;
    p.prepareToPlay (48000.0, 32);
    auto ramp = std::make_shared<juce::AudioBuffer<float>> (1, 4000);
    for (int i = 0; i < 4000; ++i)
        ramp->setSample (0, i, (float) (i + 1) / 4000.0f);
    ASSERT_TRUE (p.setSample (ramp, 48000.0));
    setPlain (p, "mode", 4.0f);
    setPlain (p, "attack", 0.0f);
    setPlain (p, "decay", 0.0f);
    setPlain (p, "sustain", 1.0f);
    setPlain (p, "masterVol", 1.0f);
    // Note 72 is one octave over the C5 root: every second sample, then silence.
    const auto y = holdNote (p, 72, 4000);
    for (int i = 0; i < 1990; ++i)
        ASSERT_NEAR (y[(size_t) i], (float) (2 * i + 1) / 4000.0f, 2.0e-3f) << i;
    EXPECT_EQ (peakOf (y, 2010), 0.0f);

    // Without a sample the sample modes are silent.
    JaggleAudioProcessor empty;
    empty.prepareToPlay (48000.0, 32);
    setPlain (empty, "mode", 5.0f);
    EXPECT_EQ (peakOf (holdNote (empty, 69, 4800)), 0.0f);
}

TEST (JaggleProcessor, ANewRateStopsSoundingNotesAndAStolenVoiceAttacksFromItsLevel)
{
    JaggleAudioProcessor p;
    p.prepareToPlay (48000.0, 32);
    holdNote (p, 69, 4800);
    EXPECT_TRUE (p.getSynth().getVoice (0)->isVoiceActive());
    p.prepareToPlay (44100.0, 32);
    for (int v = 0; v < numVoices; ++v)
        EXPECT_FALSE (p.getSynth().getVoice (v)->isVoiceActive());

    // Seventeen notes on sixteen voices: the stolen voice starts at its level.
    JaggleAudioProcessor q;
    q.prepareToPlay (48000.0, 32);
    setPlain (q, "attack", 1.0f);
    play (q, 9600, [] (int start, juce::MidiBuffer& midi) {
        if (start == 0)
            for (int n = 0; n < numVoices; ++n)
                midi.addEvent (juce::MidiMessage::noteOn (1, 40 + n, (juce::uint8) 100), 0);
    });
    float highest = 0.0f;
    for (int v = 0; v < numVoices; ++v)
    {
        juce::ADSR level = dynamic_cast<JaggleVoice*> (q.getSynth().getVoice (v))->getEnvelope();
        highest = std::max (highest, level.getNextSample());
    }
    EXPECT_GT (highest, 0.15f);
    play (q, 32, [] (int start, juce::MidiBuffer& midi) {
        if (start == 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, 90, (juce::uint8) 100), 0);
    });
    int playing90 = -1;
    for (int v = 0; v < numVoices; ++v)
        if (q.getSynth().getVoice (v)->getCurrentlyPlayingNote() == 90)
            playing90 = v;
    ASSERT_GE (playing90, 0);
    auto* stolen = dynamic_cast<JaggleVoice*> (q.getSynth().getVoice (playing90));
    juce::ADSR copy = stolen->getEnvelope();
    EXPECT_GT (copy.getNextSample(), 0.15f) << "not attacking from 0";
}

//==============================================================================
namespace
{
// Bessel function of the first kind, J_n (x), by its series.
double besselJ (int n, double x)
{
    double sum = 0.0, term = std::pow (x / 2.0, n) / std::tgamma (n + 1.0);
    for (int k = 0; k < 40; ++k)
    {
        sum += term;
        term *= -(x * x / 4.0) / ((k + 1.0) * (k + n + 1.0));
    }
    return sum;
}

std::vector<float> sustained (JaggleAudioProcessor& p, int note)
{
    p.prepareToPlay (48000.0, 32);
    const auto out = holdNote (p, note, 48000);
    return { out.begin() + 14400, out.begin() + 26400 }; // 0.25 s at the sustain level
}
} // namespace

// The sine, FM'd by FM Amt at FM Ratio (index FM Amt / FM Ratio: lines at
// f + k f R of J_k), or folded (sin (pi/2 sin): odd lines of 2 J_k (pi/2)),
// at Volume 0.3 x sustain 0.8.
TEST (JaggleSound, FmAndTheWavefolderGiveTheirLines)
{
    struct Case
    {
        float amount, ratio;
        bool fold;
        std::vector<std::pair<double, double>> lines; // Hz, level over 0.24
    };
    const double beta = 0.6 / 0.3;
    const Case cases[] = {
        { 0.6f, 0.3f, false,
          { { 440.0, besselJ (0, beta) }, { 572.0, besselJ (1, beta) }, { 308.0, besselJ (1, beta) },
            { 704.0, besselJ (2, beta) }, { 176.0, besselJ (2, beta) }, { 836.0, besselJ (3, beta) } } },
        { 0.15f, 0.3f, false, { { 440.0, besselJ (0, 0.5) }, { 572.0, besselJ (1, 0.5) }, { 704.0, besselJ (2, 0.5) } } },
        { 0.0f, 2.0f, true,
          { { 440.0, 2.0 * besselJ (1, juce::MathConstants<double>::halfPi) },
            { 1320.0, 2.0 * besselJ (3, juce::MathConstants<double>::halfPi) }, { 880.0, 0.0 } } },
    };
    for (const auto& c : cases)
    {
        JaggleAudioProcessor p;
        setPlain (p, "fmAmount", c.amount);
        setPlain (p, "fmRatio", c.ratio);
        setPlain (p, "fold", c.fold ? 1.0f : 0.0f);
        const auto held = sustained (p, 69);
        for (const auto& [hz, level] : c.lines)
            EXPECT_NEAR (brimvale::test::toneAmplitude (held, hz, 48000.0), 0.24 * std::abs (level), 0.003)
                << "FM " << c.amount << " ratio " << c.ratio << " fold " << c.fold << " at " << hz << " Hz";
    }
}

// Bit Depth B rounds each value to a whole multiple of 1 / 2^(B - 1); SR
// Mode holds each value for round (rate / 2 limit) samples and plays that
// many times lower.
TEST (JaggleSound, BitDepthStepsTheLevelsAndSrModeHoldsAndLowers)
{
    for (float bits : { 2.0f, 3.0f, 1.5f })
    {
        JaggleAudioProcessor p;
        setPlain (p, "bitDepth", bits);
        const auto held = sustained (p, 69);
        const double q = std::pow (2.0, plainOf (p, "bitDepth") - 1.0);
        for (size_t i = 0; i < held.size(); ++i)
        {
            const double steps = held[i] / 0.24 * q;
            ASSERT_NEAR (steps, std::round (steps), 1e-4) << bits << " at " << i;
        }
        EXPECT_NEAR (brimvale::test::peakOf (held), 0.24 * std::round (q) / q, 1e-4) << bits; // the top step
    }
    struct Hold
    {
        float limit;
        int samples;
    };
    for (const auto& h : { Hold { 12000.0f, 2 }, Hold { 8000.0f, 3 }, Hold { 22050.0f, 1 } })
    {
        JaggleAudioProcessor p;
        setPlain (p, "srMode", 1.0f);
        setPlain (p, "nyquistLimit", h.limit);
        const auto held = sustained (p, 81); // 880 Hz
        EXPECT_NEAR (zeroCrossingFrequency (held, 48000.0), 880.0 / h.samples, 0.5) << h.limit;
        int longestRun = 1, run = 1;
        for (size_t i = 1; i < held.size(); ++i)
        {
            run = held[i] == held[i - 1] ? run + 1 : 1;
            longestRun = std::max (longestRun, run);
        }
        EXPECT_EQ (longestRun, h.samples) << h.limit;
    }
}

// Each voice sounds at its note-on's velocity: Volume 0.3 x sustain 0.8 x
// velocity of a full-scale sine.
TEST (JaggleSound, TheNoteOnsVelocityScalesItsVoice)
{
    for (const int velocity : { 127, 64, 1 })
    {
        JaggleAudioProcessor p;
        p.prepareToPlay (48000.0, 32);
        const auto out = play (p, 24000, [velocity] (int start, juce::MidiBuffer& midi) {
            if (start == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, 69, (juce::uint8) velocity), 0);
        });
        EXPECT_NEAR (peakOf (out, 12000), 0.24f * (float) velocity / 127.0f, 0.002f * (float) velocity / 127.0f)
            << velocity;
    }
}

// SR Mode runs the oscillator unfolded: a 1760 Hz sine under a limit of 1000
// (folded it would be 240 Hz) is held for round (48000 / 2000) = 24 samples
// a step, so it sounds at 1760 / 24 Hz.
TEST (JaggleSound, SrModeHoldsTheUnfoldedOscillator)
{
    JaggleAudioProcessor p;
    setPlain (p, "srMode", 1.0f);
    setPlain (p, "nyquistLimit", 1000.0f);
    const auto held = sustained (p, 93);
    EXPECT_NEAR (zeroCrossingFrequency (held, 48000.0), 1760.0 / 24.0, 0.5);
}

// Attack 100 ms up to 1, Decay 100 ms down to Sustain 0.5, Release 200 ms
// from there: each a straight line, on a 1760 Hz sine at Volume 0.3.
TEST (JaggleSound, TheEnvelopeRunsItsStagesInTheirTimes)
{
    JaggleAudioProcessor p;
    setPlain (p, "attack", 0.1f);
    setPlain (p, "decay", 0.1f);
    setPlain (p, "sustain", 0.5f);
    setPlain (p, "release", 0.2f);
    p.prepareToPlay (48000.0, 32);
    const auto out = play (p, 48000, [] (int start, juce::MidiBuffer& midi) {
        if (start == 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, 93, (juce::uint8) 127), 0);
        if (start == 14400)
            midi.addEvent (juce::MidiMessage::noteOff (1, 93), 0);
    });
    const auto envelopeAt = [&] (double seconds) {
        const auto centre = (size_t) (seconds * 48000.0);
        return peakOf (out, centre - 14, centre + 14) / 0.3; // a cycle of 1760 Hz around it
    };
    struct Point
    {
        double seconds, level;
    };
    for (const auto& pt : { Point { 0.05, 0.5 }, Point { 0.09, 0.9 }, Point { 0.15, 0.75 }, Point { 0.25, 0.5 },
                            Point { 0.35, 0.375 }, Point { 0.45, 0.125 } }) // released at 0.3 s from 0.5
        EXPECT_NEAR (envelopeAt (pt.seconds), pt.level, 0.015) << pt.seconds;
    EXPECT_EQ (peakOf (out, 24100), 0.0f);
}
