// Loomtine: the partial series, the voices, the processor's parameters and
// state, and its card played from a patch.

#include "CardRenderSupport.h"
#include "ParameterStateText.h"
#include "SignalTestSupport.h"
#include "TestSupport.h"
#include "TineTestSupport.h"
#include "engine/ModuleRegistry.h"
#include "hosted/loomtine/LoomtinePartials.h"
#include "hosted/loomtine/LoomtineProcessor.h"
#include "hosted/loomtine/LoomtineRegistration.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace brvl_loomtine;
using namespace brimvale::test;

namespace
{
void setParam (LoomtineAudioProcessor& p, const juce::String& id, float plain)
{
    auto* param = p.parameters.getParameter (id);
    ASSERT_NE (param, nullptr) << id;
    param->setValueNotifyingHost (param->convertTo0to1 (plain));
}

// `n` samples of the processor's left output with the given MIDI.
std::vector<float> run (LoomtineAudioProcessor& p, int n, juce::MidiBuffer midi = {})
{
    juce::AudioBuffer<float> buffer (2, n);
    p.processBlock (buffer, midi);
    return { buffer.getReadPointer (0), buffer.getReadPointer (0) + n };
}

juce::MidiBuffer noteOn (int key, int at = 0, int velocity = 127)
{
    juce::MidiBuffer m;
    m.addEvent (juce::MidiMessage::noteOn (1, key, (juce::uint8) velocity), at);
    return m;
}

juce::MidiBuffer noteOff (int key, int at = 0)
{
    juce::MidiBuffer m;
    m.addEvent (juce::MidiMessage::noteOff (1, key), at);
    return m;
}

} // namespace

TEST (LoomtinePartials, SeriesTable)
{
    constexpr float top48 = 22800.0f;
    struct Case
    {
        const char* what;
        OscSettings s;
        int expectedCount;
        std::vector<float> firstFrequencies;
        float firstAmplitude;
    };
    auto with = [] (auto change) {
        OscSettings s;
        change (s);
        return s;
    };
    const Case cases[] = {
        { "defaults", {}, 8, { 440, 550, 660, 770, 880, 990, 1100, 1210 }, 1.0f },
        { "evens only, no harmonics", with ([] (OscSettings& s) { s.harmonicFilter = keepEvens; s.harmonics = 0; }), 0,
          {}, 0.0f },
        { "odds only, one step", with ([] (OscSettings& s) { s.harmonicFilter = keepOdds; s.harmonics = 1; }), 1,
          { 440 }, 1.0f },
        { "rolloff 1, evens only: the step's exponent",
          with ([] (OscSettings& s) { s.harmonicFilter = keepEvens; s.rolloff = 1.0f; }), 4, { 550, 770, 990, 1210 },
          0.05f },
        { "harmonics both ways: overtones, then undertones",
          with ([] (OscSettings& s) { s.spreadMode = spreadHarmonics; s.harmonics = 2; s.bidirectional = true; }), 5,
          { 440, 880, 1320, 220, 146.666672f }, 1.0f },
        { "regular drops what leaves the band",
          with ([] (OscSettings& s) { s.spread = 11000.0f; s.harmonics = 3; s.bidirectional = true; }), 3,
          { 440, 11440, 22440 }, 1.0f },
        { "mirror folds the linear series back from below 0 Hz",
          with ([] (OscSettings& s) { s.spread = 540.0f; s.harmonics = 1; s.bidirectional = true; s.freqMode = freqMirror; }),
          3, { 440, 980, 140 }, 1.0f },
    };
    for (const auto& c : cases)
    {
        float f[partialCapacity], a[partialCapacity];
        const int count = generatePartials (c.s, 440.0f, top48, f, a);
        EXPECT_EQ (count, c.expectedCount) << c.what;
        for (size_t k = 0; k < c.firstFrequencies.size() && (int) k < count; ++k)
            EXPECT_NEAR (f[k], c.firstFrequencies[k], 0.01f) << c.what << " entry " << k;
        if (count > 0)
            EXPECT_NEAR (a[0], c.firstAmplitude, 1e-6f) << c.what;
    }
}

TEST (LoomtinePartials, FoldsSnapsAndTheBandTop)
{
    using P = LoomtineAudioProcessor;
    EXPECT_FLOAT_EQ (partialTopHz (48000.0), 22800.0f);
    EXPECT_FLOAT_EQ (partialTopHz (44100.0), 20947.5f);
    EXPECT_NEAR (P::wrapIntoRange (23000.0f, 20.0f, 22800.0f), 220.0f, 0.01f);
    EXPECT_NEAR (P::wrapIntoRange (-500.0f, 20.0f, 22800.0f), 22280.0f, 0.01f);
    EXPECT_NEAR (P::mirrorIntoRange (23000.0f, 20.0f, 22800.0f), 22600.0f, 0.01f);
    EXPECT_NEAR (P::mirrorIntoRange (-100.0f, 20.0f, 22800.0f), 140.0f, 0.01f);
    EXPECT_NEAR (P::snapToSemitone (450.0f), 440.0f, 0.01f);
    EXPECT_NEAR (P::snapToSemitone (460.0f), 466.1638f, 0.01f);
    // Values without a nearest key come out as the arithmetic gives them,
    // for the caller to drop.
    EXPECT_TRUE (std::isnan (P::snapToSemitone (std::numeric_limits<float>::quiet_NaN())));
    EXPECT_TRUE (std::isinf (P::snapToSemitone (std::numeric_limits<float>::infinity())));
    EXPECT_TRUE (std::isnan (P::snapToSemitone (-5.0f)));
    EXPECT_EQ (P::snapToSemitone (0.0f), 0.0f);

    // A detuned note with note lock still lands every partial on a key.
    OscSettings s;
    s.noteLock = true;
    s.tuneCents = 37.0f;
    float f[partialCapacity], a[partialCapacity];
    const int count = generatePartials (s, 440.0f, 22800.0f, f, a);
    ASSERT_EQ (count, 8);
    for (int k = 0; k < count; ++k)
    {
        const double key = 12.0 * std::log2 (f[k] / 440.0) + 69.0;
        EXPECT_NEAR (key, std::round (key), 1e-3) << f[k];
    }
}

// The widest series overflows (4^128 x 440 is infinite), and Wrap turns that
// into NaN before note lock snaps it: the entries stay finite and in band.
TEST (LoomtinePartials, OverflowingSeriesStaysFiniteAndBounded)
{
    for (const int mode : { freqRegular, freqWrap, freqMirror })
    {
        OscSettings s;
        s.spreadMode = spreadExponential;
        s.spread = 4.0f;
        s.harmonics = 128;
        s.bidirectional = true;
        s.noteLock = true;
        s.freqMode = mode;
        float f[partialCapacity], a[partialCapacity];
        const int count = generatePartials (s, 440.0f, 22800.0f, f, a);
        EXPECT_GT (count, 0);
        EXPECT_LE (count, partialCapacity);
        for (int k = 0; k < count; ++k)
        {
            EXPECT_TRUE (std::isfinite (f[k]) && f[k] >= 20.0f && f[k] <= 22800.0f) << "mode " << mode << ": " << f[k];
            EXPECT_TRUE (std::isfinite (a[k]));
        }
    }
    OscSettings widest;
    widest.harmonics = 128;
    widest.bidirectional = true;
    widest.spread = 1.0f;
    widest.freqMode = freqWrap;
    float f[partialCapacity], a[partialCapacity];
    EXPECT_EQ (generatePartials (widest, 440.0f, 22800.0f, f, a), 257);
}

TEST (LoomtineVoices, DefaultsNormaliseAndDetuneTheSecondBank)
{
    LoomtineAudioProcessor p;
    p.prepareToPlay (48000.0, 32);
    run (p, 32, noteOn (69));
    const auto& one = p.voice (0, 0);
    const auto& two = p.voice (1, 0);
    ASSERT_EQ (one.partialCount, 8);
    ASSERT_EQ (two.partialCount, 8);
    for (int k = 0; k < 8; ++k)
        EXPECT_NEAR (one.amplitude[(size_t) k], 0.35355f, 1e-5f);
    EXPECT_NEAR (one.increment[0], 37.5467, 1e-4);
    EXPECT_NEAR (two.increment[0] / 4096.0 * 48000.0, 442.549, 1e-3);
    EXPECT_FLOAT_EQ (p.lastNoteHz.load(), 440.0f);
}

TEST (LoomtineVoices, EnvelopeStepsAndReleases)
{
    LoomtineAudioProcessor p;
    setParam (p, "attack", 1.0f);
    setParam (p, "attack2", 1.0f);
    p.prepareToPlay (48000.0, 64);
    run (p, 47, noteOn (60));
    EXPECT_NEAR (p.voice (0, 0).level, 47.0 / 48.0, 1e-9);
    run (p, 1);
    EXPECT_NEAR (p.voice (0, 0).level, 1.0, 1e-12);

    // A note-on of velocity 0 releases like a note-off; a key nobody holds
    // changes nothing.
    run (p, 8, noteOff (61));
    EXPECT_FALSE (p.voice (0, 0).releasing);
    run (p, 8, noteOn (60, 0, 0));
    EXPECT_TRUE (p.voice (0, 0).releasing);
    EXPECT_TRUE (p.voice (1, 0).releasing);
    run (p, 48000);
    EXPECT_FALSE (p.voice (0, 0).active);
    EXPECT_EQ (p.voice (0, 0).note, -1);
}

TEST (LoomtineVoices, StealingAndOneNoteOffForAllVoicesOfAKey)
{
    LoomtineAudioProcessor p;
    p.prepareToPlay (48000.0, 32);
    for (int key : { 60, 62, 64, 65, 67 })
        run (p, 8, noteOn (key));
    run (p, 8, noteOn (72)); // the sixth takes the oldest slot
    EXPECT_EQ (p.voice (0, 0).note, 72);
    EXPECT_EQ (p.voice (1, 0).note, 72);
    EXPECT_LT (p.voice (0, 0).level, 0.02) << "a stolen voice restarts from silence";

    LoomtineAudioProcessor twice;
    twice.prepareToPlay (48000.0, 32);
    run (twice, 8, noteOn (60));
    run (twice, 8, noteOn (60));
    EXPECT_TRUE (twice.voice (0, 0).active && twice.voice (0, 1).active);
    run (twice, 8, noteOff (60));
    EXPECT_TRUE (twice.voice (0, 0).releasing && twice.voice (0, 1).releasing);
}

// The slot of a note is chosen by bank 1 alone, so a bank 2 tail still
// releasing in a slot bank 1 has freed is cut by the next note; a release
// runs at the release time set when the key goes up.
TEST (LoomtineVoices, SlotsFollowBankOneAndTheReleaseTimeIsReadAtTheNoteOff)
{
    LoomtineAudioProcessor p;
    setParam (p, "release", 1.0f);
    setParam (p, "release2", 2000.0f);
    p.prepareToPlay (48000.0, 32);
    run (p, 32, noteOn (60));
    run (p, 32, noteOff (60));
    run (p, 96);
    ASSERT_FALSE (p.voice (0, 0).active);
    ASSERT_TRUE (p.voice (1, 0).active && p.voice (1, 0).releasing);
    run (p, 32, noteOn (64));
    EXPECT_EQ (p.voice (0, 0).note, 64);
    EXPECT_EQ (p.voice (1, 0).note, 64);
    EXPECT_FALSE (p.voice (1, 0).releasing) << "the tail of 60 is cut";
    EXPECT_FALSE (p.voice (1, 1).active);

    // 300 ms at the note-on, 100 ms at the note-off: 4800 samples to fall.
    setParam (p, "release", 100.0f);
    setParam (p, "release2", 100.0f);
    run (p, 32, noteOff (64));
    EXPECT_DOUBLE_EQ (p.voice (0, 0).releaseStep, 1.0 / 4800.0);
    EXPECT_DOUBLE_EQ (p.voice (1, 0).releaseStep, 1.0 / 4800.0);
}

// A high-pass cutoff moved by half a hertz or less keeps the filter; one
// moved further takes the new cutoff at the next block.
TEST (LoomtineVoices, TheHighPassMovesOnlyBeyondHalfAHertz)
{
    struct Case
    {
        float move;
        bool changes;
    };
    for (const auto c : { Case { 0.4f, false }, Case { -0.4f, false }, Case { 0.6f, true }, Case { -0.6f, true } })
    {
        LoomtineAudioProcessor moved, kept;
        std::vector<float> outs[2];
        for (auto* p : { &moved, &kept })
        {
            setParam (*p, "hpFreq", 1000.0f);
            setParam (*p, "amount", 0.0f);
            setParam (*p, "volume2", -60.0f);
            p->prepareToPlay (48000.0, 256);
            run (*p, 256, noteOn (69));
            if (p == &moved)
                setParam (*p, "hpFreq", 1000.0f + c.move);
            outs[p == &moved ? 0 : 1] = run (*p, 256);
        }
        bool same = true;
        for (size_t i = 0; i < outs[0].size(); ++i)
            same = same && outs[0][i] == outs[1][i];
        EXPECT_EQ (same, ! c.changes) << c.move;
    }
}

// A note-off stamped past the block's end still arrives (in the block's last
// sample) instead of hanging the note, and all notes off releases them all.
TEST (LoomtineVoices, LateEventsAndAllNotesOffReleaseNotes)
{
    LoomtineAudioProcessor p;
    p.prepareToPlay (48000.0, 32);
    run (p, 32, noteOn (60));
    run (p, 32, noteOff (60, 500));
    EXPECT_TRUE (p.voice (0, 0).releasing);

    // All notes off (what the card sends when the patch is rebuilt) releases
    // every held voice.
    run (p, 32, noteOn (64));
    run (p, 32, noteOn (67));
    juce::MidiBuffer panic;
    panic.addEvent (juce::MidiMessage::allNotesOff (1), 0);
    run (p, 32, panic);
    for (int slot = 0; slot < 3; ++slot)
        EXPECT_TRUE (! p.voice (0, slot).active || p.voice (0, slot).releasing) << slot;
}

TEST (LoomtineVoices, PartialsAreLaidOutAgainOnlyWhenASettingChanges)
{
    LoomtineAudioProcessor p;
    p.prepareToPlay (48000.0, 32);
    run (p, 32, noteOn (57));
    const int afterStart = p.partialRecomputations();
    for (int b = 0; b < 20; ++b)
        run (p, 32);
    EXPECT_EQ (p.partialRecomputations(), afterStart);

    const auto before = p.voice (0, 0).increment[1];
    setParam (p, "spreadHz", 220.0f);
    run (p, 32);
    EXPECT_EQ (p.partialRecomputations(), afterStart + 1);
    EXPECT_NEAR (p.voice (0, 0).increment[1] - before, 110.0 / 48000.0 * 4096.0, 1e-3)
        << "the held note follows the new spread";
}

// Bank 1 alone is neither limited nor joined by bank 2; both banks together
// are held to +-1.
TEST (LoomtineVoices, SingleOscillatorSkipsTheSecondBankAndTheLimit)
{
    auto peakWith = [] (bool single) {
        LoomtineAudioProcessor p;
        p.singleOscillator = single;
        setParam (p, "volume", 12.0f);
        setParam (p, "amount", 0.0f);
        setParam (p, "attack", 1.0f);
        setParam (p, "volume2", single ? 12.0f : -60.0f);
        p.prepareToPlay (48000.0, 512);
        auto out = run (p, 4800, noteOn (69));
        return peakOf (out, 2400);
    };
    EXPECT_GT (peakWith (true), 3.5f);
    EXPECT_LE (peakWith (false), 1.0f);

    // A note-on lays out both banks; in the blocks after it the second bank
    // is no longer laid out again.
    LoomtineAudioProcessor p;
    p.singleOscillator = true;
    p.prepareToPlay (48000.0, 32);
    run (p, 32, noteOn (69));
    EXPECT_EQ (p.voice (1, 0).partialCount, 8);
    setParam (p, "amount2", 3.0f);
    setParam (p, "amount", 3.0f);
    run (p, 32);
    EXPECT_EQ (p.voice (0, 0).partialCount, 4);
    EXPECT_EQ (p.voice (1, 0).partialCount, 8);
}

TEST (LoomtineProcessor, ParametersLayoutsAndRegistration)
{
    LoomtineAudioProcessor p;
    EXPECT_EQ (p.getParameters().size(), 28);
    auto* volume2 = dynamic_cast<juce::RangedAudioParameter*> (p.parameters.getParameter ("volume2"));
    ASSERT_NE (volume2, nullptr);
    EXPECT_EQ (volume2->getName (64), "Volume (dB)2");
    // The continuous ranges show JUCE's own text, seven decimals; a range
    // with an interval as many as the interval has.
    const std::pair<const char*, const char*> texts[] = {
        { "volume", "-18.0000000" }, { "rolloff", "0.0000000" }, { "tune2", "10.0000000" }, { "hpFreq", "20.0" }
    };
    for (const auto& [id, text] : texts)
    {
        auto* param = p.parameters.getParameter (id);
        ASSERT_NE (param, nullptr) << id;
        EXPECT_EQ (param->getText (param->getValue(), 0), text) << id;
    }
    EXPECT_FLOAT_EQ (p.readOscSettings (1).tuneCents, 10.0f);
    EXPECT_NEAR (p.readOscSettings (0).gain, std::pow (10.0f, -0.9f), 1e-7f);
    setParam (p, "spreadMode", 1.0f);
    EXPECT_FLOAT_EQ (p.readOscSettings (0).spread, 2.0f) << "Exponential reads the ratio";

    using Set = juce::AudioChannelSet;
    auto layout = [] (Set in, Set out) {
        juce::AudioProcessor::BusesLayout l;
        if (! in.isDisabled())
            l.inputBuses.add (in);
        l.outputBuses.add (out);
        return l;
    };
    EXPECT_TRUE (p.isBusesLayoutSupported (layout (Set::disabled(), Set::stereo())));
    EXPECT_FALSE (p.isBusesLayoutSupported (layout (Set::disabled(), Set::mono())));
    EXPECT_FALSE (p.isBusesLayoutSupported (layout (Set::stereo(), Set::stereo())));

    const auto* entry = findModuleType (getModuleRegistry(), "plugin.loomtine");
    ASSERT_NE (entry, nullptr);
    EXPECT_EQ (entry->info.name, "Loomtine");
    EXPECT_EQ (entry->info.colour, 0xff00c4aau);
    EXPECT_TRUE (entry->info.description.startsWith ("Two banks of up to 128 sine partials"));
    EXPECT_EQ (loomtineHostedInfo().width, 700);
    EXPECT_EQ (loomtineHostedInfo().height, 787);
    auto made = brimvale::plugins::createHostedProcessor ("loomtine", 48000.0);
    EXPECT_NE (dynamic_cast<LoomtineAudioProcessor*> (made.get()), nullptr);
}

TEST (LoomtineProcessor, StateRoundTripsBitExact)
{
    LoomtineAudioProcessor a;
    setParam (a, "amount2", 33.0f);
    setParam (a, "freqMode", 2.0f);
    setParam (a, "rolloff", 0.37f);
    setParam (a, "noteLock2", 1.0f);
    const auto saved = stateOf (a);
    LoomtineAudioProcessor b;
    b.setStateInformation (saved.getData(), (int) saved.getSize());
    EXPECT_EQ (stateOf (b), saved);
    EXPECT_EQ ((int) b.readOscSettings (1).harmonics, 33);
    EXPECT_TRUE (b.readOscSettings (1).noteLock);
}

TEST (LoomtineProcessor, HostileStatesChangeNothing)
{
    const juce::String nanState = "<Parameters><PARAM id=\"amount\" value=\"nan\"/><PARAM id=\"attack\" value=\"inf\"/>"
                                  "<PARAM id=\"hpFreq\" value=\"-nan\"/></Parameters>";
    struct Case
    {
        const char* what;
        juce::MemoryBlock bytes;
    };
    const Case cases[] = {
        { "100,000-deep XML", deeplyNestedState ("Parameters") },
        { "non-finite values", binaryXml (nanState) },
        { "another root", binaryXml ("<PARAMETERS><PARAM id=\"amount\" value=\"3\"/></PARAMETERS>") },
        { "garbage", juce::MemoryBlock ("not a state at all", 18) },
        { "truncated", [] {
              auto b = binaryXml ("<Parameters><PARAM id=\"amount\" value=\"3\"/></Parameters>");
              b.setSize (b.getSize() / 2);
              return b;
          }() },
    };
    for (const auto& c : cases)
    {
        LoomtineAudioProcessor p;
        setParam (p, "amount", 20.0f);
        p.prepareToPlay (48000.0, 32);
        const auto before = stateOf (p);
        p.setStateInformation (c.bytes.getData(), (int) c.bytes.getSize());
        EXPECT_EQ (brimvale::test::playedState (stateOf (p)), brimvale::test::playedState (before)) << c.what;
        EXPECT_FALSE (stateOf (p).toString().containsIgnoreCase ("nan")) << c.what;
        const auto out = run (p, 4800, noteOn (69));
        for (float x : out)
            ASSERT_TRUE (std::isfinite (x)) << c.what;
        EXPECT_GT (peakOf (out), 0.01f) << c.what << ": still plays";
    }

    // Text typed into a value box reads as its leading number (none reads 0);
    // one that reads as no finite number keeps the value.
    LoomtineAudioProcessor p;
    auto* volume = dynamic_cast<juce::RangedAudioParameter*> (p.parameters.getParameter ("volume2"));
    ASSERT_NE (volume, nullptr);
    setParam (p, "volume2", -6.0f);
    struct Typed
    {
        const char* text;
        float expected;
    };
    for (const auto& t : { Typed { "nan", -6.0f }, Typed { "-inf", -6.0f }, Typed { "1e999", -6.0f },
                           Typed { "loud", 0.0f }, Typed { "", 0.0f }, Typed { "-12 dB", -12.0f },
                           Typed { "-99", -60.0f } })
        EXPECT_NEAR (volume->convertFrom0to1 (volume->getValueForText (t.text)), t.expected, 1e-3f) << t.text;
}

// A state replaces the parameter state as JUCE's replaceState does: what it
// names takes the stored value, what it leaves out its default, whatever the
// processor held.
TEST (LoomtineProcessor, AStateThatLeavesParametersOutGivesThemTheirDefaults)
{
    LoomtineAudioProcessor p;
    setParam (p, "volume2", -6.0f);
    setParam (p, "amount", 40.0f);
    setParam (p, "tune2", -30.0f);
    const auto bytes = binaryXml ("<Parameters><PARAM id=\"amount\" value=\"12\"/></Parameters>");
    p.setStateInformation (bytes.getData(), (int) bytes.getSize());
    EXPECT_EQ (p.readOscSettings (0).harmonics, 12);
    EXPECT_NEAR (p.readOscSettings (1).gain, std::pow (10.0f, -0.9f), 1e-6f) << "volume2 back to -18 dB";
    EXPECT_FLOAT_EQ (p.readOscSettings (1).tuneCents, 10.0f);
    // The next save names every parameter, at the values played.
    LoomtineAudioProcessor q;
    const auto saved = stateOf (p);
    q.setStateInformation (saved.getData(), (int) saved.getSize());
    EXPECT_EQ (stateOf (q), saved);
}

// The example patch, played as the render command plays it: A4 sounds
// 440 Hz and its partials on OSC 1 and the same 10 cents higher on OSC 2.
TEST (LoomtineCard, ExamplePlaysA4WithItsPartials)
{
    const auto patch = juce::File (BRIMVALE_TEST_SOURCE_DIR).getChildFile ("examples/loomtine-card.brim");
    const auto r = renderHalfSecondOfA4 (patch, true);
    ASSERT_EQ (r.error, juce::String());
    ASSERT_GT (r.left.size(), 24000u);
    for (float x : r.left)
        ASSERT_TRUE (std::isfinite (x));
    const std::vector<float> held (r.left.begin() + 2400, r.left.begin() + 24000);
    const double floor = toneAmplitude (held, 495.0, r.sampleRate);
    for (double f : { 440.0, 442.549, 550.0, 552.6 })
        EXPECT_GT (toneAmplitude (held, f, r.sampleRate), 10.0 * floor) << f;
    // OSC 2's line 10 cents above 440 Hz is a line of its own: OSC 1's 440 Hz
    // alone leaks there, 1.15 analysis bins away, at about a tenth of its
    // level, as it does 2.55 Hz below.
    const double a440 = toneAmplitude (held, 440.0, r.sampleRate);
    EXPECT_GT (toneAmplitude (held, 442.549, r.sampleRate), 0.5 * a440);
    EXPECT_LT (toneAmplitude (held, 437.451, r.sampleRate), 0.3 * a440);
}

//==============================================================================
// One note on bank 1 alone: every partial sounds at its own frequency with
// Volume x velocity x its normalised amplitude (r^n over the root of the sum
// of squares, r = 1 - 0.95 Rolloff), through the bank's 0.707 high-pass.
TEST (LoomtineSound, ANoteSoundsEachPartialAtItsLevelThroughTheHighPass)
{
    struct Partial
    {
        double hz;
        int n;
    };
    struct Case
    {
        const char* what;
        std::vector<std::pair<const char*, float>> settings;
        int velocity;
        std::vector<Partial> partials;
    };
    const Case cases[] = {
        { "defaults", {}, 127, { { 440, 0 }, { 550, 1 }, { 660, 2 }, { 770, 3 }, { 880, 4 }, { 990, 5 }, { 1100, 6 }, { 1210, 7 } } },
        { "harmonics rolled off", { { "spreadMode", 2.0f }, { "amount", 3.0f }, { "rolloff", 0.5f }, { "volume", -6.0f } }, 127,
          { { 440, 0 }, { 880, 1 }, { 1320, 2 }, { 1760, 3 } } },
        { "a high-pass at 1 kHz", { { "spreadMode", 2.0f }, { "amount", 3.0f }, { "hpFreq", 1000.0f } }, 127,
          { { 440, 0 }, { 880, 1 }, { 1320, 2 }, { 1760, 3 } } },
        { "half velocity", { { "amount", 2.0f }, { "volume", 0.0f } }, 64, { { 440, 0 }, { 550, 1 }, { 660, 2 } } },
        { "evens only", { { "spreadMode", 2.0f }, { "amount", 4.0f }, { "harmonicFilter", 1.0f }, { "rolloff", 0.3f } }, 127,
          { { 880, 1 }, { 1760, 3 } } },
        { "both ways, linear", { { "amount", 3.0f }, { "bidirectional", 1.0f }, { "rolloff", 0.2f }, { "volume", -3.0f } }, 100,
          { { 440, 0 }, { 550, 1 }, { 660, 2 }, { 770, 3 }, { 330, 1 }, { 220, 2 }, { 110, 3 } } },
    };
    constexpr double rate = 48000.0;
    for (const auto& c : cases)
    {
        LoomtineAudioProcessor p;
        p.singleOscillator = true;
        for (const auto& [id, value] : c.settings)
            setParam (p, id, value);
        p.prepareToPlay (rate, 32);
        std::vector<float> out;
        for (int b = 0; b < 48000 / 32; ++b)
        {
            const auto block = run (p, 32, b == 0 ? noteOn (69, 0, c.velocity) : juce::MidiBuffer());
            out.insert (out.end(), block.begin(), block.end());
        }
        auto* volume = p.parameters.getRawParameterValue ("volume");
        const double gain = std::pow (10.0, volume->load() / 20.0) * c.velocity / 127.0;
        const double r = 1.0 - 0.95 * p.parameters.getRawParameterValue ("rolloff")->load();
        const double hp = p.parameters.getRawParameterValue ("hpFreq")->load();
        double sumSq = 0.0;
        for (const auto& k : c.partials)
            sumSq += std::pow (r, 2.0 * k.n);
        const std::vector<float> held (out.begin() + 9600, out.begin() + 33600); // whole cycles of every partial
        for (const auto& k : c.partials)
        {
            const std::complex<double> s (0.0, std::tan (juce::MathConstants<double>::pi * k.hz / rate)
                                                   / std::tan (juce::MathConstants<double>::pi * hp / rate));
            const double through = std::abs (s * s / (s * s + s / 0.707 + 1.0));
            const double expected = gain * std::pow (r, k.n) / std::sqrt (sumSq) * through;
            EXPECT_NEAR (toneAmplitude (held, k.hz, rate), expected, 2e-3 * gain + 0.01 * expected) << c.what << ", " << k.hz << " Hz";
        }
    }
}

// Both banks: OSC 2 sounds 10 cents above OSC 1 at its own volume, and the
// two add.
TEST (LoomtineSound, TheSecondBankSoundsTenCentsUpAtItsOwnVolume)
{
    LoomtineAudioProcessor p;
    setParam (p, "amount", 0.0f);
    setParam (p, "amount2", 0.0f);
    setParam (p, "volume", -12.0f);
    setParam (p, "volume2", -6.0f);
    p.prepareToPlay (48000.0, 32);
    std::vector<float> out;
    for (int b = 0; b < 2 * 48000 / 32; ++b)
    {
        const auto block = run (p, 32, b == 0 ? noteOn (69) : juce::MidiBuffer());
        out.insert (out.end(), block.begin(), block.end());
    }
    // 1.6 s: 440 Hz and 442.549 Hz are four analysis lines apart.
    const std::vector<float> held (out.begin() + 4800, out.begin() + 4800 + 76800);
    EXPECT_NEAR (toneAmplitude (held, 440.0, 48000.0), std::pow (10.0, -12.0 / 20.0), 0.01);
    EXPECT_NEAR (toneAmplitude (held, 440.0 * std::pow (2.0, 10.0 / 1200.0), 48000.0), std::pow (10.0, -6.0 / 20.0), 0.01);
}
