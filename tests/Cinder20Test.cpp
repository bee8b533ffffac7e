// Cinder20: parameter texts and conversions, the patch panel, the voice
// engine, programs, the processor's state against hostile input, and the card.

#include <gtest/gtest.h>

#include "CardRenderSupport.h"
#include "engine/ModuleRegistry.h"
#include "engine/PatchFiles.h"
#include "hosted/cinder20/Cinder20Processor.h"
#include "hosted/cinder20/Cinder20Registration.h"
#include "hosting/HostedPluginModule.h"
#include "hosting/RandomPresetRegistry.h"

#include <complex>
#include <map>
#include <optional>
#include <set>

using namespace brimvale::test;
using namespace brvl_cinder20;
using JackPair = brvl_cinder20::Cable;

namespace
{
// Returns what the processor would hand its host to save. Two such blocks can be compared byte for
// byte, which the tests use both to prove a round trip and to prove that a rejected state changed
// nothing.
juce::MemoryBlock stateOf (juce::AudioProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

// Runs the processor in blocks of 32 samples and returns the left channel only, so 60 blocks give
// 1,920 samples. The note starts at sample 0 of the first block and no note off is sent, so a
// later call continues with it still held. A negative note sends nothing and just lets time pass;
// the default, 69, is the A at 440 Hz.
std::vector<float> play (Cinder20Processor& p, int blocks, int note = 69)
{
    std::vector<float> out;
    juce::AudioBuffer<float> buffer (2, 32);
    for (int b = 0; b < blocks; ++b)
    {
        juce::MidiBuffer midi;
        if (b == 0 && note >= 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), 0);
        // The buffer is reused between blocks, so it is cleared to keep the last block's output
        // from reaching the processor as input.
        buffer.clear();
        p.processBlock (buffer, midi);
        out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + 32);
    }
    return out;
}

// An empty vector passes, since there is nothing in it to fail; a caller that also needs sound has
// to check the level as well.
bool allFinite (const std::vector<float>& x)
{
    return std::all_of (x.begin(), x.end(), [] (float v) { return std::isfinite (v); });
}

// Wraps an element tree in JUCE's own binary form, the one that setStateInformation is given in
// these tests. It suits small documents; the large ones go through binaryOfText.
juce::MemoryBlock binaryOf (const juce::XmlElement& e)
{
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (e, block);
    return block;
}

// A saved state around XML written as text, the way the host's copy holds it.
// Large hostile documents are written so: appending child elements one by one
// walks the list of those already there, which for 100,000 takes minutes.
juce::MemoryBlock binaryOfText (const juce::MemoryOutputStream& text)
{
    // The layout is a header integer, a length, the text and a closing zero byte. JUCE streams
    // write integers with the low byte first, so the header comes out as the characters VC2!, the
    // same four that open the damaged block in the hostile state test.
    juce::MemoryBlock bytes;
    juce::MemoryOutputStream out (bytes, false);
    out.writeInt (0x21324356);
    // The length counts the text and the zero byte after it, hence the one added.
    out.writeInt ((int) text.getDataSize() + 1);
    out.write (text.getData(), text.getDataSize());
    out.writeByte (0);
    // A memory stream grows its block in larger steps than it fills. The flush cuts the block back
    // to the bytes written, and it has to happen before the return, because the stream's
    // destructor would do it only after the result has been formed.
    out.flush();
    return bytes;
}

// Takes the parameter's index in the table and a value on the host's 0 to 1 scale, not in the unit
// its text shows: 0.1 for the pan means well to the left, not 0.1 of a step.
void setParam (Cinder20Processor& p, int index, float v)
{
    p.parameters.getParameter (getParameterId (index))->setValueNotifyingHost (v);
}
} // namespace

// Checks that a 0 to 1 value turns into the text a player reads. The cases sit on the edges of the
// choices, where rounding or a wrong comparison would show first.
TEST (Cinder20Params, TextsFollowTheirRules)
{
    // One value to display: which parameter, where it stands on the 0 to 1 scale, and the exact
    // text expected.
    struct Case
    {
        int index;
        float value;
        const char* text;
    };
    // A wave's lower edge belongs to the wave above it: 0.2499 is still Triangle while 0.25 is
    // Saw. The pan reads ten times the distance from the middle, so 0.25 gives L2.5, and 0.4951 is
    // only 0.049 away and rounds to C. The MG count runs downwards, from 16 at 0 to 1 at 1. A
    // source takes steps of 1/28, which puts Velocity one step above None.
    const Case cases[] = {
        { pVco1Wave, 0.2499f, "Triangle" }, { pVco1Wave, 0.25f, "Saw" }, { pVco1Wave, 0.549f, "Saw" },
        { pVco1Wave, 0.55f, "Pulse" }, { pVco1Wave, 0.8f, "Noise" }, { pPan, 0.4951f, "C" }, { pPan, 0.25f, "L2.5" },
        { pPan, 1.0f, "R5.0" }, { pMgTimes, 0.0f, "16" }, { pMgTimes, 1.0f, "1" }, { pPolyVoices, 1.0f, "32" },
        { pTranspose, 0.0f, "-24" }, { pTranspose, 1.0f, "+24" }, { pExtSrc1, 1.0f, "Env 2 Inv" },
        { pExtSrc1, 0.0f, "None" }, { pExtSrc1, 1.0f / 28.0f, "Velocity" }, { pVco2Pitch, 0.5f, "+0.00 st" },
        { pFineTune, 0.5f, "+0 ct" }, { pBendRange, 1.0f / 6.0f, "2.0 st" }, { pVolume, 1.0f, "10.00" },
        { pSrc1Amp, 0.5f, "+0.00" }, { pMgBaseNote, 0.0f, "1/1" }, { pVco2Scale, 1.0f / 3.0f, "8'" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (getParameterText (c.index, c.value), juce::String (c.text)) << getParameterId (c.index) << " " << c.value;

    // Every parameter's default shows its table text through the layout.
    Cinder20Processor p;
    // Goes through the parameter object instead of the free function, so it also proves that the
    // layout was built with the same text conversion.
    auto* wave = p.parameters.getParameter ("vco1Wave");
    EXPECT_EQ (wave->getText (wave->getDefaultValue(), 0), "Saw");
    // The processor must publish exactly as many parameters as the table has, since these tests
    // use table indices for values and ids alike.
    EXPECT_EQ ((int) p.getParameters().size(), numParameters);
    // A value the layout never sees in practice still gives a text.
    EXPECT_NO_THROW (getParameterText (pMgBaseNote, std::numeric_limits<float>::quiet_NaN()));
}

TEST (Cinder20Params, ConversionsMatchTheirTables)
{
    // Below 0.1 the delay is a straight line of 0.39 s per unit: 0.05 gives 0.0195 s and 0.1 gives
    // 0.039 s. The timing test further down counts on that 0.0195 s.
    EXPECT_NEAR (eg1DelayTime (0.05), 0.0195, 1e-9);
    EXPECT_NEAR (eg1DelayTime (0.1), 0.039, 1e-9);
    EXPECT_NEAR (eg1DelayTime (0.0999999), 0.039, 1e-6); // no jump where the table takes over
    EXPECT_NEAR (exponentialTable (Table::cutoff, 0.0), 12.76, 1e-9);
    // The middle value is a table point of its own. A pure exponential between the two ends would
    // pass through the square root of 12.76 x 21094, about 518.8, so replacing the table by a
    // formula over its ends would fail here.
    EXPECT_NEAR (exponentialTable (Table::cutoff, 0.5), 514.87, 1e-9);
    EXPECT_NEAR (exponentialTable (Table::cutoff, 1.0), 21094.0, 1e-9);
    // Non-finite values from a file read as 0, never as an index.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_NEAR (exponentialTable (Table::cutoff, nan), 12.76, 1e-9);
    EXPECT_NEAR (linearTable (Table::level, std::numeric_limits<double>::infinity()), 0.0, 1e-9);

    // "Vaporizing Pad": 2 x 1/16 per cycle at 120 BPM.
    const auto& pad = getWholeFactoryPrograms().front();
    ASSERT_EQ (pad.name, "Vaporizing Pad");
    const double rate = 96000.0;
    // The increment is in cycles per sample, so multiplying by the rate gives Hz. A 1/16 lasts
    // 0.125 s at 120 BPM, two of them 0.25 s, and that is 4 cycles a second. The count of two is
    // stored as 0.933333, which is 16 - 15 x 0.933333.
    const double inc = mgIncrement (pad.values[pMgFreq], pad.values[pMgTempoSync] >= 0.5f, pad.values[pMgBaseNote],
                                    pad.values[pMgTimes], 120.0, rate);
    EXPECT_NEAR (inc * rate, 4.0, 1e-6);
}

TEST (Cinder20Panel, AddCableOrdersAndRefuses)
{
    Cinder20Processor p;
    // A new processor already holds the three cables of its starting program; without this the
    // counts below would be off by three.
    p.clearCables();
    juce::String message;
    EXPECT_TRUE (p.addCable (25, 31, message));
    ASSERT_EQ (p.getCables().size(), (size_t) 1);
    // The jacks were given input first, yet the stored pair has the output first. Keeping one
    // order is what lets the reversed pair on the next line be recognised as the same cable.
    EXPECT_EQ (p.getCables()[0], JackPair (31, 25));
    EXPECT_FALSE (p.addCable (31, 25, message));
    EXPECT_EQ (message, "Those two jacks are joined already.");
    // These refusals cover two outputs, two inputs, a jack joined to itself and an index below
    // zero. All give the same message, so a caller cannot tell a bad index from a wrong direction.
    for (auto pair : { JackPair (1, 6), JackPair (0, 5), JackPair (7, 7), JackPair (-1, 0), JackPair (35, 0) })
    {
        // Cleared for each pair, so that a refusal which forgot to set its message could not pass
        // on the text left by the one before.
        message = {};
        EXPECT_FALSE (p.addCable (pair.first, pair.second, message));
        EXPECT_EQ (message, "A cable joins an output (OUT) to an input (IN).");
    }
    // Sixteen more distinct pairs fill the panel.
    int added = 1;
    // The count starts at 1 for the cable already in place. A pair the panel refuses, such as that
    // same cable met again, is not counted, so the loop ends with 17 distinct cables whichever
    // jacks it meets.
    for (int out = 0; out < numJacks && added < maxCables; ++out)
        for (int in = 0; in < numJacks && added < maxCables; ++in)
            if (! isInputJack (out) && isInputJack (in) && p.addCable (out, in, message))
                ++added;
    ASSERT_EQ (p.getCables().size(), (size_t) 17);
    // This pair is not on the panel yet, so the refusal comes from the full panel and not from the
    // duplicate check. The same pair is accepted once a cable has been taken away, which shows
    // that the refusal left nothing behind.
    EXPECT_FALSE (p.addCable (34, 26, message));
    EXPECT_EQ (message, "The patch panel holds 17 cables.");
    p.removeCable (3);
    EXPECT_TRUE (p.addCable (34, 26, message));
}

// Every cable edit made on the message thread, the editor's among them,
// has called the editor's handler by the time it returns.
TEST (Cinder20Panel, CableChangesOnTheMessageThreadCallTheHandlerAtOnce)
{
    // A precondition of the whole test: the immediate call is promised for edits made on this
    // thread, so running elsewhere would make the counts below meaningless.
    ASSERT_TRUE (juce::MessageManager::getInstance()->isThisTheMessageThread());
    Cinder20Processor p;
    int calls = 0;
    // Counts calls rather than setting a flag, so a handler called twice for one edit would fail
    // as surely as one not called.
    p.onCablesChanged = [&calls] { ++calls; };
    juce::String message;
    ASSERT_TRUE (p.addCable (31, 25, message));
    EXPECT_EQ (calls, 1);
    p.removeCable (0);
    EXPECT_EQ (calls, 2);
    p.clearCables();
    EXPECT_EQ (calls, 3);
    // Loading a program replaces the whole cable set, here with three cables, and still counts as
    // one change: the handler runs once, not once per cable.
    p.setCurrentProgram (1);
    EXPECT_EQ (calls, 4);
    // The handler refers to the local counter, which is destroyed before the processor because it
    // was declared after it. Taking the handler off keeps any later call from writing to a
    // variable that is gone.
    p.onCablesChanged = nullptr;
}

TEST (Cinder20Engine, TwoCablesIntoOneInputAdd)
{
    Cinder20Engine engine;
    engine.prepare (48000.0);
    // The WHEEL jack carries 2 x wheel - 1, so a full wheel gives exactly +1, a value easy to find
    // again in the sum. It is set before updateControls so that the voice started below sees it.
    engine.modWheel = 1.0f;
    engine.updateControls();
    const JackPair cables[] = { { jWhite, jShIn }, { jWheel, jShIn } };
    // The lists are built from the cable array and its count, then handed to the engine, which is
    // the same path the other engine tests use to patch without a processor.
    JackLists lists;
    lists.build (cables, 2);
    engine.setJackLists (lists);
    engine.noteOn (60, 100);
    float l = 0.0f, r = 0.0f;
    engine.renderSample (l, r);
    engine.renderSample (l, r);
    // The note is the first in a new engine with one voice per note, so it lands in slot 0. WHITE
    // changes from sample to sample; the comparison below therefore holds only if the sample and
    // hold reads the noise of the same sample.
    const auto& v = engine.voices[0];
    ASSERT_TRUE (v.active);
    // S&H unclocked follows its input: the sum of both outputs, WHEEL at +1.
    EXPECT_FLOAT_EQ (v.jacks[jShOut], v.jacks[jWhite] + 1.0f);
    EXPECT_NE (v.jacks[jWhite], 0.0f);
}

TEST (Cinder20Engine, SixteenUnisonVoicesHoldFourNotes)
{
    Cinder20Engine engine;
    // On the 0 to 1 scale a full unison setting is 16 voices per note and a full polyphony setting
    // is 32 notes. The engine's 64 voices run out first: 64 / 16 leaves room for four notes.
    engine.params[pUnisonVoices] = 1.0f;
    engine.params[pPolyVoices] = 1.0f;
    engine.prepare (48000.0);
    for (int n = 0; n < 5; ++n)
        engine.noteOn (60 + n, 100);
    // A set folds the sixteen voices of each note into one entry, so it shows which notes survive.
    // The voice count next to it shows that the fifth note took over a whole group and not just
    // part of one.
    std::set<int> notes;
    for (const auto& v : engine.voices)
        if (v.active)
            notes.insert (v.note);
    EXPECT_EQ (engine.activeVoiceCount(), 64);
    EXPECT_EQ (notes, (std::set<int> { 61, 62, 63, 64 })); // the oldest held group was stolen
}

TEST (Cinder20Engine, OversamplesOnlyBelow88200)
{
    // A host rate, the quality switch, and the internal rate that must follow from both.
    struct Case
    {
        double host;
        bool hq;
        double rate;
    };
    // 44,100 is doubled to 88,200. At 96,000 the switch changes nothing, as the host is already
    // above the limit, and with the switch off 48,000 stays as it is.
    for (const auto& c : { Case { 44100.0, true, 88200.0 }, Case { 96000.0, true, 96000.0 }, Case { 48000.0, false, 48000.0 } })
    {
        Cinder20Engine engine;
        engine.highQuality = c.hq;
        engine.prepare (c.host);
        EXPECT_EQ (engine.rate, c.rate) << c.host;
    }
    // A separate engine that has had no valid preparation: the refused rate of 0 must leave the
    // rate it was constructed with.
    Cinder20Engine engine;
    engine.prepare (0.0); // ignored: dt would be infinite
    EXPECT_EQ (engine.rate, 96000.0);
}

TEST (Cinder20Engine, HalfbandHasItsCentreTapAndHalfGainAtTheHostNyquist)
{
    // The checks describe a half-band low-pass at the doubled rate, used to come back down to the
    // host's rate. Its centre is tap 23, and the taps an even distance from the centre, which are
    // the other odd indices, are zero. That lets them be skipped in the filter sum.
    const auto taps = designHalfbandFir();
    EXPECT_NEAR (taps[23], 0.5f, 1e-4f);
    double sum = 0.0;
    std::complex<double> atNyquist = 0.0, at03 = 0.0;
    for (int i = 0; i < halfbandTaps; ++i)
    {
        sum += taps[(size_t) i];
        if (i % 2 == 1 && i != 23)
            EXPECT_NEAR (taps[(size_t) i], 0.0f, 1e-9f) << i;
        // One quarter of the doubled rate is the host's Nyquist frequency, hence a turn of half pi
        // per tap. A half-band filter passes half the amplitude there, which is -6.02 dB.
        atNyquist += (double) taps[(size_t) i] * std::polar (1.0, -juce::MathConstants<double>::pi * 0.5 * i);
        // Measured at 0.3 of the doubled rate: with a 48 kHz host that is 28.8 kHz, which would
        // fold back to an audible 19.2 kHz. The 50 dB asked for below keeps that image down.
        at03 += (double) taps[(size_t) i] * std::polar (1.0, -juce::MathConstants<double>::twoPi * 0.3 * i);
    }
    // The taps' sum is the gain at 0 Hz, so a sum of 1 means the filter does not change the level
    // of low tones.
    EXPECT_NEAR (sum, 1.0, 1e-6);
    EXPECT_NEAR (20.0 * std::log10 (std::abs (atNyquist)), -6.02, 0.01);
    EXPECT_LT (20.0 * std::log10 (std::abs (at03)), -50.0);
}

TEST (Cinder20Engine, ASelfFeedingMvcaThatOverflowsSoundsAgainWithinABlock)
{
    Cinder20Processor p;
    // Starts from the Init program and an empty panel, so the cables below are the only ones in
    // play.
    p.setCurrentProgram (0);
    p.clearCables();
    juce::String message;
    // The amplifier feeds itself, WHITE gives it something to amplify, and three sources together
    // push its gain up, so the loop grows until the numbers overflow. The last cable brings that
    // signal to TOTAL, where it can reach the rest of the voice.
    for (auto c : { JackPair (jMvcaOut, jMvcaIn), JackPair (jWhite, jMvcaIn), JackPair (jEg1Out, jMvcaControl),
                    JackPair (jEg1RevOut, jMvcaControl), JackPair (jWheel, jMvcaControl), JackPair (jMvcaOut, jTotal) })
        ASSERT_TRUE (p.addCable (c.first, c.second, message)) << message;
    // Set on the processor, not the engine, because the wheel is taken over at the start of a
    // block. Full turn puts WHEEL at +1; at rest it would be -1 and pull the gain down.
    p.screenWheel = 1.0f;
    p.prepareToPlay (48000.0, 32);
    // 64 blocks are 2,048 samples, enough for the loop to run away. The output has to stay finite
    // throughout, not only once the voice has been dropped.
    const auto first = play (p, 64);
    EXPECT_TRUE (allFinite (first));
    // The overflowing voice was freed; the next key sounds at once.
    p.clearCables();
    // A single block with a new key must already be audible, so the recovery may not leave a
    // non-finite value in any state the next voice uses. The level is taken from sample 8 on, past
    // the very start of the note.
    const auto again = play (p, 1, 64);
    EXPECT_TRUE (allFinite (again));
    EXPECT_GT (rmsOf (again, 8, 32), 1e-4);
}

namespace
{
// A prepared engine at the Init values with `changes` applied.
void initEngine (Cinder20Engine& engine, std::initializer_list<std::pair<int, float>> changes = {})
{
    // Sets all parameters first and the changes after them, so a test names only what differs from
    // Init and does not depend on what a bare engine holds.
    for (int i = 0; i < numParameters; ++i)
        engine.params[(size_t) i] = getParameterDefault (i);
    for (const auto& [index, value] : changes)
        engine.params[(size_t) index] = value;
    // Preparation comes last, when the parameters have their final values. With high quality on,
    // 48,000 makes the internal rate 96,000, so renderSample advances 1/96,000 s while
    // renderHostSample advances 1/48,000 s. Tests that count samples have to know which of the two
    // they call.
    engine.prepare (48000.0);
}

// Passes raw bytes straight to the engine, so the status byte, channel and velocity 0 are tested
// as they arrive, without a MIDI class tidying them up first.
void midi (Cinder20Engine& engine, std::initializer_list<std::uint8_t> bytes)
{
    const std::vector<std::uint8_t> data (bytes);
    engine.handleMidi (data.data(), (int) data.size());
}

// The engine's left output for `seconds`, with the control update every 16 samples.
std::vector<float> render (Cinder20Engine& engine, double seconds)
{
    // Sample counts are at the host's rate: 0.2 s gives 9,600 samples. Successive calls continue
    // the same sound, since the engine keeps its state between them.
    std::vector<float> out ((size_t) (seconds * 48000.0));
    for (size_t n = 0; n < out.size(); ++n)
    {
        // Parameter changes are taken up here, not on each sample. Sixteen host samples are 32
        // internal ones at the doubled rate, which is why loops that call renderSample directly
        // update on multiples of 32.
        if (n % 16 == 0)
            engine.updateControls();
        float l = 0.0f, r = 0.0f;
        engine.renderHostSample (l, r);
        out[n] = l;
    }
    return out;
}

// Lists the notes whose gate is open. A voice in its release is still active but is left out, so
// comparing this with activeVoiceCount tells released from silent.
std::vector<int> heldNotes (const Cinder20Engine& engine)
{
    std::vector<int> notes;
    for (const auto& v : engine.voices)
        if (v.active && v.gate)
            notes.push_back (v.note);
    // Sorted so that a test does not depend on which voice slot a note landed in. Duplicates stay,
    // as two voices on one note are a result some tests look for.
    std::sort (notes.begin(), notes.end());
    return notes;
}
} // namespace

TEST (Cinder20Voices, MidiStartsAndEndsVoicesByItsRules)
{
    {
        SCOPED_TRACE ("a note on with velocity 0 ends the note");
        Cinder20Engine engine;
        initEngine (engine);
        midi (engine, { 0x90, 60, 100 });
        EXPECT_EQ (heldNotes (engine), (std::vector<int> { 60 }));
        // The status byte differs from the one that started the note: 0x93 is a note on for
        // channel 4, 0x90 for channel 1. The note ends all the same, so channels are not kept
        // apart.
        midi (engine, { 0x93, 60, 0 }); // any channel
        EXPECT_TRUE (heldNotes (engine).empty());
    }
    {
        SCOPED_TRACE ("transpose +24 plays 120 as 127, and its note off closes it");
        Cinder20Engine engine;
        // Full scale is +24 semitones, so key 120 would be 144 and is held at the top of the MIDI
        // range, 127.
        initEngine (engine, { { pTranspose, 1.0f } });
        midi (engine, { 0x90, 120, 100 });
        EXPECT_EQ (heldNotes (engine), (std::vector<int> { 127 }));
        // The note off names the key, 120, not the 127 that sounds. It has to go through the same
        // shift and limit as the note on, or the voice would hang.
        midi (engine, { 0x80, 120, 0 });
        EXPECT_TRUE (heldNotes (engine).empty());
    }
    {
        SCOPED_TRACE ("poly: a key pressed again starts a further group; its note off closes both");
        Cinder20Engine engine;
        initEngine (engine);
        engine.noteOn (60, 100);
        engine.noteOn (60, 100);
        EXPECT_EQ (heldNotes (engine), (std::vector<int> { 60, 60 }));
        // One note off for two note ons: in this mode the release looks for the note and closes
        // all groups that play it, so no count of presses is kept.
        engine.noteOff (60);
        EXPECT_TRUE (heldNotes (engine).empty());
        EXPECT_EQ (engine.activeVoiceCount(), 2) << "both release";
    }
    {
        SCOPED_TRACE ("mono: legato keeps the envelopes, the newest key wins, releasing it returns");
        Cinder20Engine engine;
        // An assign value of 0 is the mono mode; Init's default leaves the engine in poly, as the
        // cases before this one show.
        initEngine (engine, { { pAssign, 0.0f } });
        engine.noteOn (60, 100);
        render (engine, 0.2);
        // The stage is remembered after 0.2 s, when the attack, stage 1, is over. If the second
        // key restarted the envelope it would be back at 1, so the comparison below would catch
        // it.
        const int stage = engine.voices[0].eg2Stage;
        ASSERT_GT (stage, 1) << "past the attack";
        engine.noteOn (64, 100);
        EXPECT_EQ (engine.voices[0].note, 64);
        // The voice takes the new note and aims its pitch there, and the target is checked rather
        // than the current pitch, so the check holds with or without a glide.
        EXPECT_EQ (engine.voices[0].targetPitch, 64.0f);
        EXPECT_EQ (engine.voices[0].eg2Stage, stage) << "single trigger: no restart";
        EXPECT_EQ (engine.activeVoiceCount(), 1);
        // The first key is still down, so releasing the newer one hands the voice back to it with
        // the gate open. Only when the last key goes does the gate close.
        engine.noteOff (64);
        EXPECT_EQ (engine.voices[0].note, 60);
        EXPECT_TRUE (engine.voices[0].gate);
        engine.noteOff (60);
        EXPECT_FALSE (engine.voices[0].gate);
    }
    {
        SCOPED_TRACE ("mono: a new preparation silences the voices; a key still held stays in the list");
        Cinder20Engine engine;
        initEngine (engine, { { pAssign, 0.0f } });
        engine.noteOn (60, 100);
        // Preparing clears the voices but not the list of held keys, which follows the player's
        // fingers and not the sound. The next two lines prove it: after 64 comes and goes, the
        // voice returns to 60, pressed before the preparation.
        engine.prepare (48000.0);
        EXPECT_EQ (engine.activeVoiceCount(), 0);
        engine.noteOn (64, 100);
        engine.noteOff (64);
        EXPECT_EQ (engine.voices[0].note, 60);
        EXPECT_TRUE (engine.voices[0].gate);
    }
    {
        SCOPED_TRACE ("controller 123 releases, controller 120 silences at once");
        Cinder20Engine engine;
        initEngine (engine);
        engine.noteOn (60, 100);
        engine.noteOn (67, 100);
        render (engine, 0.05);
        // In the MIDI standard 123 means all notes off and 120 all sound off. After the first,
        // both voices are still active and in stage 4, the release; after the second they are gone
        // without one.
        midi (engine, { 0xB0, 123, 0 });
        EXPECT_TRUE (heldNotes (engine).empty());
        EXPECT_EQ (engine.activeVoiceCount(), 2);
        for (const auto& v : engine.voices)
            if (v.active)
                EXPECT_EQ (v.eg2Stage, 4);
        midi (engine, { 0xB0, 120, 0 });
        EXPECT_EQ (engine.activeVoiceCount(), 0);
    }
    {
        SCOPED_TRACE ("a change of the assign mode stops every voice");
        Cinder20Engine engine;
        initEngine (engine);
        engine.noteOn (60, 100);
        engine.params[pAssign] = 0.0f;
        // Writing the parameter alone stops nothing. The engine notices the changed mode in its
        // control update, so the voices end here.
        engine.updateControls();
        EXPECT_EQ (engine.activeVoiceCount(), 0);
    }
}

TEST (Cinder20Voices, TheEnvelopeAndTheInitialGainDecideHowLongANoteSounds)
{
    {
        SCOPED_TRACE ("sustain 0: silent after the decay although the key is held");
        Cinder20Engine engine;
        // With no sustain the level runs out by itself. The two windows are 50 to 150 ms and 2.25
        // to 2.5 s into the note, and the later one must be at least 60 dB down.
        initEngine (engine, { { pEg2Sustain, 0.0f } });
        engine.noteOn (60, 100);
        const auto out = render (engine, 2.5);
        const double early = rmsOf (out, 2400, 7200), late = rmsOf (out, 108000, 120000);
        EXPECT_GT (early, 1e-2);
        EXPECT_LT (late, early * 1e-3);
        // The voice is silent but still active with an open gate: while the key is held, an empty
        // envelope does not free the voice.
        EXPECT_EQ (heldNotes (engine), (std::vector<int> { 60 }));
    }
    {
        SCOPED_TRACE ("sustain 1 holds the level of the attack's peak");
        Cinder20Engine engine;
        initEngine (engine, { { pEg2Sustain, 1.0f } });
        engine.noteOn (60, 100);
        const auto out = render (engine, 1.5);
        // The attack peaks at 1.1, not 1, and sustain is measured against that peak, so full
        // sustain leaves the envelope at 1.1 with no decay to hear. The two level windows, 0.5 to
        // 0.7 s and 1.3 to 1.5 s, then agree within 2 %.
        EXPECT_NEAR (engine.voices[0].eg2Level, 1.1f, 1e-6f);
        EXPECT_NEAR (rmsOf (out, 62400, 72000), rmsOf (out, 24000, 33600), rmsOf (out, 24000, 33600) * 0.02);
    }
    {
        SCOPED_TRACE ("with INITIAL GAIN patched a released voice keeps sounding");
        Cinder20Engine engine;
        initEngine (engine);
        // KBD CV OUT is (note - 40) / 20, which is exactly 1 for the key 60 used here. That gain
        // opens the amplifier without the envelope, so the end of the release may not be taken as
        // the end of the voice.
        const JackPair cable { jKbdCvOut, jInitialGain };
        JackLists lists;
        lists.build (&cable, 1);
        engine.setJackLists (lists);
        engine.noteOn (60, 100);
        render (engine, 0.1);
        engine.noteOff (60);
        const auto out = render (engine, 1.0);
        EXPECT_EQ (engine.activeVoiceCount(), 1);
        EXPECT_GT (rmsOf (out, 38400, 48000), 1e-2);
        // Unpatched, the same release ends the voice.
        lists.build (nullptr, 0);
        // Building from no cables gives empty lists, and handing them over unplugs the patch while
        // the voice is in its release. With nothing left to hold it open, the voice must be freed
        // within the next half second.
        engine.setJackLists (lists);
        render (engine, 0.5);
        EXPECT_EQ (engine.activeVoiceCount(), 0);
    }
}

TEST (Cinder20Esp, TheAmplifierScalesByFourTimesTheLevelCurve)
{
    // WHEEL (2 x mod wheel - 1) into ESP SIGNAL IN: AMP OUT = softClip (level curve x 4 x input).
    struct Case
    {
        float espLevel, modWheel, ampOut;
    };
    // The expected outputs fit the curve x (27 + x²) / (27 + 9 x²). An input of 1 gives 28 / 36 =
    // 0.7778, and an input of 4 gives 172 / 171 = 1.0058, just above 1. A replacement clipper with
    // a similar shape would miss the narrow tolerance.
    const Case cases[] = {
        { 1.0f, 0.625f, 0.7777778f }, // 4 x 0.25 = 1
        { 0.5f, 1.0f, 0.7635841f },   // 4 x 0.2422 = 0.9688
        { 0.25f, 0.0f, -0.3746721f }, // 4 x 0.0979 x -1
        { 1.0f, 1.0f, 1.0058480f },   // 4: the curve's shoulder above 1
        { 0.0f, 1.0f, 0.0f },
    };
    for (const auto& c : cases)
    {
        Cinder20Engine engine;
        initEngine (engine, { { pEspLevel, c.espLevel } });
        engine.modWheel = c.modWheel;
        // The wheel was changed after the preparation, so a control update is needed before the
        // note starts for WHEEL to carry the new value.
        engine.updateControls();
        const JackPair cable { jWheel, jEspSignalIn };
        JackLists lists;
        lists.build (&cable, 1);
        engine.setJackLists (lists);
        engine.noteOn (60, 100);
        float l = 0.0f, r = 0.0f;
        // One sample is enough: the jack is read directly, and the amplifier follows its input
        // within the sample, with no smoothing to wait for.
        engine.renderSample (l, r);
        EXPECT_NEAR (engine.voices[0].jacks[jEspAmpOut], c.ampOut, 1e-5f) << c.espLevel << " " << c.modWheel;
    }
}

TEST (Cinder20Esp, EnvelopeTriggerAndPitchFollowAnA440)
{
    // SIGNAL OUT of a held A4 into ESP SIGNAL IN, band-passed between 300 and 600 Hz.
    const float band = (float) (std::log (6.0) / std::log (50.0));
    for (const float cvAdjust : { 0.5f, 0.25f, 1.0f })
    {
        SCOPED_TRACE (cvAdjust);
        Cinder20Engine engine;
        initEngine (engine, { { pAnalog, 0.0f }, { pEspLevel, 1.0f }, { pEspLowCut, band }, { pEspHighCut, band },
                              { pEspCvAdjust, cvAdjust }, { pEspThreshold, 0.5f } });
        const JackPair cable { jSignalOut, jEspSignalIn };
        JackLists lists;
        lists.build (&cable, 1);
        engine.setJackLists (lists);
        engine.noteOn (69, 100);
        ASSERT_EQ (engine.rate, 96000.0);
        // The trigger's threshold, worked out from the threshold setting of 0.5: 0.8 x 0.5 + 0.02
        // = 0.42. It switches on above this value and off only below 0.7 of it, 0.294.
        const float h = 0.8f * 0.5f + 0.02f;
        const auto& v = engine.voices[0];
        bool on = false;
        int ons = 0, offs = 0;
        float loudest = 0.0f;
        // Half a second of internal samples. The loop runs two such halves: a held tone that must
        // raise the trigger, then a closed amplifier that must let it fall.
        const int internal = (int) (0.5 * engine.rate);
        for (int n = 0; n < 2 * internal; ++n)
        {
            if (n % 32 == 0)
                engine.updateControls();
            if (n == internal)
                engine.params[pEspLevel] = 0.0f; // the amplifier closes: the envelope falls
            // The old envelope is kept because each new value is one step from it towards the
            // rectified signal. Read after the render, it would already be the value under test.
            const float env = v.esp.env;
            float l = 0.0f, r = 0.0f;
            engine.renderSample (l, r);
            // r = 2 |bpf|; rise at 0.02, fall at 0.0008 per sample at 96 kHz.
            const float rect = 2.0f * std::abs (v.jacks[jEspBpfOut]);
            ASSERT_NEAR (v.esp.env, env + (rect - env) * (rect > env ? 0.02f : 0.0008f), 1e-6f) << n;
            ASSERT_EQ (v.jacks[jEspEnvOut], std::min (v.esp.env, 1.0f)) << n;
            const bool was = on;
            // A second model of the trigger, stepped along with the engine's. Between 0.294 and
            // 0.42 it keeps its last state, which is what stops a rippling envelope from
            // triggering several times per note.
            on = on ? ! (v.esp.env < 0.7f * h) : v.esp.env > h;
            ons += (on && ! was) ? 1 : 0;
            offs += (was && ! on) ? 1 : 0;
            ASSERT_EQ (v.jacks[jEspTrigOut], on ? 1.0f : 0.0f) << n;
            loudest = std::max (loudest, v.esp.env);
            // The pitch is read on the last sample of the loud half, when the follower has had the
            // longest time to settle and the input has not been closed yet.
            if (n == internal - 1)
            {
                // log2 (440 / 261.63) / 5 = 0.15 octaves per fifth, times 2 v.
                EXPECT_NEAR (v.jacks[jEspFvOut], 0.15f * 2.0f * cvAdjust, 0.003f);
            }
        }
        // Proves that the limit checked on each sample was really in use. Had the envelope stayed
        // below 1, the comparison with the smaller of the two would have shown nothing about
        // clipping.
        EXPECT_GT (loudest, 1.0f) << "the envelope output clips at 1";
        EXPECT_EQ (ons, 1);
        EXPECT_EQ (offs, 1) << "a silent input lets the trigger fall";
        EXPECT_LT (v.esp.env, 0.01f);
    }
}

TEST (Cinder20Processor, TurningHighQualityOffSilencesEveryVoiceAtTheNextBlock)
{
    Cinder20Processor p;
    p.prepareToPlay (48000.0, 32);
    EXPECT_EQ (p.getEngine().rate, 96000.0);
    // 60 blocks are 1,920 samples, and the level is taken from the last 640. This shows there is a
    // sounding voice to silence, without which the count of 0 below would prove nothing.
    const auto before = play (p, 60);
    EXPECT_GT (rmsOf (before, 1280, 1920), 1e-4);
    EXPECT_GT (p.getEngine().activeVoiceCount(), 0);
    p.highQuality = false;
    // The switch itself does no work on the engine; the next block sees the change and prepares
    // the engine again at the new rate. No note is sent, so a voice found afterwards could only be
    // an old one.
    play (p, 1, -1);
    EXPECT_EQ (p.getEngine().activeVoiceCount(), 0);
    EXPECT_EQ (p.getEngine().rate, 48000.0);
}

// Guards the shape of the bank: its length, the place of some names that other tests and saved
// program numbers count on, and rules that apply to each program.
TEST (Cinder20Programs, TheFactoryBankAndInit)
{
    const auto bank = makeFactoryPrograms();
    ASSERT_EQ (bank.size(), (size_t) 34);
    EXPECT_EQ (bank.front().name, "Init");
    EXPECT_EQ (bank[1].name, "Vaporizing Pad");
    EXPECT_EQ (bank.back().name, "Feedback Growl");
    EXPECT_TRUE (bank.front().cables.empty());
    EXPECT_EQ (bank.front().effects.getSize(), (size_t) 0);
    // Compared exactly: Init is meant to be the parameter defaults themselves, not values close to
    // them.
    for (int i = 0; i < numParameters; ++i)
        EXPECT_EQ (bank.front().values[(size_t) i], getParameterDefault (i)) << getParameterId (i);
    std::set<juce::String> names;
    for (const auto& program : bank)
    {
        names.insert (program.name);
        EXPECT_LE (program.cables.size(), (size_t) 5) << program.name;
        for (const auto& c : program.cables)
        {
            JackPair o;
            // Each pair must join an output to an input. Loading a program with a pair that fails
            // this would not give the patch the table describes.
            EXPECT_TRUE (orderCable (c.first, c.second, o)) << program.name;
        }
    }
    // The set drops repeated names, so a count of 34 means that all programs can be told apart by
    // name.
    EXPECT_EQ (names.size(), (size_t) 34);
    EXPECT_EQ (bank[2].name, "Vapor Haze");
    EXPECT_EQ (bank[17].name, "Minimal Tone");
}

// The factory bank entry by entry: the cables of every program in slot
// order, the values of "Vaporizing Pad", and each program made from the Init
// program by its own values, with no kept effects.
TEST (Cinder20Programs, TheFactoryProgramsHoldTheirCablesAndValues)
{
    // The number counts from one, as a player would, so 2 is index 1 of the bank. Values name only
    // what differs from Init. The empty value lists up to 18 are not claims: for those programs
    // the loop checks the name, cables and effects and stops there.
    const struct
    {
        int number;
        const char* name;
        std::vector<std::pair<const char*, float>> values;
        std::vector<std::pair<int, int>> cables;
    } factoryCases[] = {
        { 2, "Vaporizing Pad", {}, { { 19, 2 }, { 6, 4 }, { 7, 13 } } },
        { 3, "Vapor Haze", {}, { { 19, 2 }, { 6, 4 }, { 7, 13 } } },
        { 4, "Deep Sea Pad", {}, { { 23, 3 }, { 8, 9 } } },
        { 5, "Poly Twenty", {}, { { 22, 17 }, { 1, 12 }, { 16, 0 }, { 27, 14 } } },
        { 6, "Unison Stabber", {}, {} },
        { 7, "Stuttering Synth", {}, { { 6, 0 }, { 10, 21 } } },
        { 8, "Fresh Lead", {}, {} },
        { 9, "Drill Lead", {}, { { 30, 3 }, { 20, 0 }, { 15, 9 } } },
        { 10, "Gliding Lead", {}, { { 11, 5 } } },
        { 11, "Hard Edge", {}, { { 10, 21 } } },
        { 12, "Slide One", {}, { { 19, 2 }, { 6, 4 }, { 7, 0 }, { 10, 21 } } },
        { 13, "Slide Two", {}, { { 6, 4 }, { 23, 2 }, { 7, 0 }, { 1, 12 }, { 16, 13 } } },
        { 14, "Acidic Bass", {}, { { 27, 0 } } },
        { 15, "Punchy Bass", {}, { { 10, 21 }, { 29, 9 }, { 16, 5 }, { 11, 12 }, { 22, 14 } } },
        { 16, "Reversed Bass", {}, { { 10, 17 } } },
        { 17, "VC Ten", {}, { { 6, 18 }, { 11, 17 } } },
        { 18, "Minimal Tone", {}, { { 27, 0 }, { 23, 12 }, { 16, 9 }, { 11, 14 } } },
        { 19, "Fat Mono Bass", {
              { "assign", 0.0f }, { "vco1Wave", 0.333333f }, { "vco1Scale", 0.333333f }, { "vco2Wave", 0.333333f },
              { "vco2Scale", 0.0f }, { "vco2Pitch", 0.503333f }, { "vco1Level", 0.95f }, { "vco2Level", 0.8f },
              { "hpfCutoff", 0.12f }, { "lpfCutoff", 0.33f }, { "lpfPeak", 0.5f }, { "lpfEg2", 0.72f },
              { "eg2Attack", 0.0f }, { "eg2Decay", 0.38f }, { "eg2Sustain", 0.3f }, { "eg2Release", 0.15f },
              { "portamento", 0.0f } },
          {} },
        { 20, "Acid Squelch", {
              { "assign", 0.0f }, { "vco1Wave", 0.333333f }, { "vco1Scale", 0.333333f }, { "vco1Level", 1.0f },
              { "lpfCutoff", 0.28f }, { "lpfPeak", 0.74f }, { "lpfEg2", 0.82f }, { "hpfCutoff", 0.1f },
              { "eg2Decay", 0.32f }, { "eg2Sustain", 0.0f }, { "eg2Release", 0.12f }, { "portamento", 0.45f },
              { "extSrc1", 0.0714286f }, { "src1Lpf", 0.58f } },
          {} },
        { 21, "Screaming Lead", {
              { "assign", 0.0f }, { "vco1Wave", 0.333333f }, { "vco1Scale", 0.666667f }, { "vco2Wave", 0.333333f },
              { "vco2Scale", 0.333333f }, { "vco2Pitch", 0.505f }, { "vco1Level", 0.9f }, { "vco2Level", 0.75f },
              { "hpfCutoff", 0.32f }, { "hpfPeak", 0.68f }, { "lpfCutoff", 0.56f }, { "lpfPeak", 0.66f },
              { "lpfEg2", 0.45f }, { "eg2Attack", 0.05f }, { "eg2Decay", 0.5f }, { "eg2Sustain", 0.7f },
              { "eg2Release", 0.25f }, { "portamento", 0.32f }, { "pitchMg", 0.25f }, { "mgFreq", 0.28f },
              { "mgWave", 0.5f } },
          { { 1, 12 }, { 27, 14 }, { 16, 0 } } },
        { 22, "Ring Bell", {
              { "vco1Level", 0.0f }, { "vco1Wave", 0.666667f }, { "vco2Wave", 1.0f }, { "vco2Pitch", 0.725f },
              { "vco2Level", 0.9f }, { "hpfCutoff", 0.25f }, { "lpfCutoff", 0.78f }, { "lpfPeak", 0.2f },
              { "eg2Attack", 0.0f }, { "eg2Decay", 0.62f }, { "eg2Sustain", 0.0f }, { "eg2Release", 0.58f } },
          {} },
        { 23, "Analog Strings", {
              { "polyVoices", 0.225806f }, { "unisonVoices", 0.0666667f }, { "unisonDetune", 0.22f }, { "unisonSpread", 0.7f },
              { "vco1Wave", 0.333333f }, { "vco2Wave", 0.0f }, { "vco2Scale", 0.333333f }, { "vco2Pitch", 0.504167f },
              { "vco1Level", 0.8f }, { "vco2Level", 0.8f }, { "hpfCutoff", 0.3f }, { "lpfCutoff", 0.56f },
              { "lpfPeak", 0.12f }, { "lpfEg2", 0.2f }, { "eg2Attack", 0.45f }, { "eg2Decay", 0.5f },
              { "eg2Sustain", 0.85f }, { "eg2Release", 0.56f }, { "pitchMg", 0.04f }, { "mgFreq", 0.27f },
              { "analog", 0.3f } },
          {} },
        { 24, "Slow Sweep Pad", {
              { "polyVoices", 0.225806f }, { "vco1Wave", 0.666667f }, { "vco1Pw", 0.35f }, { "vco2Wave", 0.0f },
              { "vco2Scale", 0.333333f }, { "vco2Pitch", 0.496667f }, { "vco1Level", 0.85f }, { "vco2Level", 0.7f },
              { "lpfCutoff", 0.46f }, { "lpfPeak", 0.58f }, { "lpfMg", 0.38f }, { "mgFreq", 0.012f },
              { "mgWave", 0.5f }, { "eg2Attack", 0.58f }, { "eg2Decay", 0.6f }, { "eg2Sustain", 0.9f },
              { "eg2Release", 0.62f } },
          {} },
        { 25, "S&H Bleeps", {
              { "assign", 0.0f }, { "vco1Level", 0.0f }, { "lpfCutoff", 0.46f }, { "lpfPeak", 0.84f },
              { "lpfEg2", 0.55f }, { "mgFreq", 0.3f }, { "mgWave", 0.5f }, { "eg2Sustain", 1.0f },
              { "eg2Release", 0.35f } },
          { { 19, 2 }, { 6, 4 }, { 7, 17 } } },
        { 26, "Noise Snare", {
              { "vco1Wave", 1.0f }, { "vco1Level", 1.0f }, { "vco2Wave", 0.333333f }, { "vco2Scale", 0.666667f },
              { "vco2Level", 0.35f }, { "hpfCutoff", 0.42f }, { "hpfPeak", 0.35f }, { "lpfCutoff", 0.74f },
              { "eg2Decay", 0.3f }, { "eg2Sustain", 0.0f }, { "eg2Release", 0.3f } },
          {} },
        { 27, "Wobble Bass", {
              { "assign", 0.0f }, { "vco1Wave", 0.333333f }, { "vco1Scale", 0.333333f }, { "vco2Wave", 0.333333f },
              { "vco2Scale", 0.0f }, { "vco1Level", 0.9f }, { "vco2Level", 0.9f }, { "lpfCutoff", 0.3f },
              { "lpfPeak", 0.62f }, { "lpfMg", 0.55f }, { "mgWave", 0.5f }, { "mgTempoSync", 1.0f },
              { "mgBaseNote", 0.555556f }, { "mgTimes", 1.0f }, { "mgKeySync", 1.0f }, { "eg2Sustain", 1.0f },
              { "eg2Release", 0.1f } },
          {} },
        { 28, "Laser Zap", {
              { "assign", 0.0f }, { "vco1Wave", 0.666667f }, { "vco1Pw", 0.2f }, { "vco1Level", 1.0f },
              { "pitchEg1", 0.6f }, { "eg1Attack", 0.33f }, { "lpfCutoff", 0.7f }, { "lpfPeak", 0.4f },
              { "eg2Decay", 0.45f }, { "eg2Sustain", 0.0f }, { "eg2Release", 0.4f } },
          { { 11, 5 } } },
        { 29, "Brass Section", {
              { "polyVoices", 0.225806f }, { "vco1Wave", 0.333333f }, { "vco2Wave", 0.0f }, { "vco2Scale", 0.333333f },
              { "vco2Pitch", 0.502917f }, { "vco1Level", 0.85f }, { "vco2Level", 0.8f }, { "hpfCutoff", 0.22f },
              { "lpfCutoff", 0.4f }, { "lpfPeak", 0.3f }, { "lpfEg2", 0.52f }, { "eg2Attack", 0.22f },
              { "eg2Decay", 0.45f }, { "eg2Sustain", 0.62f }, { "eg2Release", 0.33f }, { "extSrc1", 0.0714286f },
              { "src1Lpf", 0.56f }, { "src1Amp", 0.65f } },
          {} },
        { 30, "Combo Organ", {
              { "polyVoices", 0.225806f }, { "vco1Wave", 0.666667f }, { "vco1Pw", 0.0f }, { "vco2Wave", 0.333333f },
              { "vco2Scale", 0.666667f }, { "vco1Level", 0.8f }, { "vco2Level", 0.55f }, { "lpfCutoff", 0.72f },
              { "lpfPeak", 0.1f }, { "hpfCutoff", 0.2f }, { "eg2Attack", 0.02f }, { "eg2Decay", 0.5f },
              { "eg2Sustain", 1.0f }, { "eg2Release", 0.12f } },
          { { 1, 12 }, { 27, 14 }, { 16, 0 } } },
        { 31, "Analog Kick", {
              { "assign", 0.0f }, { "vco1Wave", 0.0f }, { "vco1Scale", 0.333333f }, { "vco1Level", 1.0f },
              { "pitchEg1", 0.62f }, { "eg1Attack", 0.25f }, { "lpfCutoff", 0.55f }, { "eg2Decay", 0.42f },
              { "eg2Sustain", 0.0f }, { "eg2Release", 0.38f } },
          { { 11, 5 } } },
        { 32, "Resonant Pluck", {
              { "polyVoices", 0.225806f }, { "vco1Wave", 0.333333f }, { "vco2Wave", 0.666667f }, { "vco2Scale", 0.333333f },
              { "vco1Level", 0.85f }, { "vco2Level", 0.6f }, { "hpfCutoff", 0.42f }, { "hpfPeak", 0.72f },
              { "hpfEg2", 0.55f }, { "lpfCutoff", 0.62f }, { "lpfPeak", 0.35f }, { "eg2Decay", 0.42f },
              { "eg2Sustain", 0.0f }, { "eg2Release", 0.4f } },
          {} },
        { 33, "Hollow Tones", {
              { "polyVoices", 0.16129f }, { "vco1Wave", 0.0f }, { "vco2Wave", 0.666667f }, { "vco2Scale", 0.666667f },
              { "vco2Pitch", 0.791667f }, { "vco1Level", 0.9f }, { "vco2Level", 0.45f }, { "lpfCutoff", 0.6f },
              { "lpfPeak", 0.55f }, { "lpfEg2", 0.4f }, { "eg2Attack", 0.1f }, { "eg2Decay", 0.55f },
              { "eg2Sustain", 0.5f }, { "eg2Release", 0.5f }, { "pitchMg", 0.05f }, { "mgFreq", 0.3f } },
          {} },
        { 34, "Feedback Growl", {
              { "assign", 0.0f }, { "vco1Wave", 0.333333f }, { "vco1Scale", 0.333333f }, { "vco1Level", 0.8f },
              { "lpfCutoff", 0.42f }, { "lpfPeak", 0.45f }, { "lpfEg2", 0.5f }, { "espLevel", 0.45f },
              { "espLowCut", 0.15f }, { "espHighCut", 0.55f }, { "eg2Decay", 0.5f }, { "eg2Sustain", 0.6f },
              { "eg2Release", 0.2f } },
          { { 29, 3 }, { 15, 9 } } },
    };
    // Holds all parameters in table order, not just the changed ones, because the loop at the end
    // compares position i with the id of parameter i. A parameter inserted in the middle of the
    // table shifts the rest and fails here by name. Values are 0 to 1 settings: 0.225806 is 7 /
    // 31, which means 8 voices on a scale of 1 to 32.
    const std::vector<std::pair<const char*, float>> vaporizingPad {
              { "vco1Wave", 0.333333f }, { "vco1Pw", 0.0f }, { "vco1Scale", 0.666667f }, { "portamento", 0.0f },
              { "vco2Wave", 0.0f }, { "vco2Pitch", 0.791667f }, { "vco2Scale", 0.333333f }, { "fineTune", 0.5f },
              { "vco1Level", 0.265f }, { "vco2Level", 0.255f }, { "pitchMg", 0.0f }, { "pitchEg1", 0.0f },
              { "hpfCutoff", 0.648438f }, { "hpfPeak", 0.61f }, { "hpfMg", 0.0f }, { "hpfEg2", 0.82f },
              { "lpfCutoff", 0.492188f }, { "lpfPeak", 0.465f }, { "lpfMg", 0.345f }, { "lpfEg2", 0.0f },
              { "mgWave", 1.0f }, { "mgFreq", 0.41f }, { "eg1Delay", 0.0f }, { "eg1Attack", 0.36f },
              { "eg1Release", 0.525f }, { "eg2Hold", 0.0f }, { "eg2Attack", 0.28f }, { "eg2Decay", 0.5f },
              { "eg2Sustain", 1.0f }, { "eg2Release", 0.525f }, { "espLevel", 0.0f }, { "espLowCut", 0.0f },
              { "espHighCut", 1.0f }, { "espCvAdjust", 0.0f }, { "espThreshold", 0.0f }, { "volume", 1.0f },
              { "assign", 1.0f }, { "trigger", 0.0f }, { "polyVoices", 0.225806f }, { "unisonVoices", 0.0666667f },
              { "unisonDetune", 0.3f }, { "unisonSpread", 0.5f }, { "transpose", 0.5f }, { "bendRange", 0.166667f },
              { "analog", 0.05f }, { "pan", 0.5f }, { "mgTempoSync", 1.0f }, { "mgKeySync", 0.0f },
              { "mgBaseNote", 0.777778f }, { "mgTimes", 0.933333f }, { "extSrc1", 0.142857f }, { "extSrc2", 0.357143f },
              { "src1Pw", 0.5f }, { "src1Vco2", 0.5f }, { "src1Hpf", 0.75f }, { "src1Lpf", 0.75f },
              { "src1Amp", 0.4f }, { "src2Pw", 0.5f }, { "src2Vco2", 0.5f }, { "src2Hpf", 0.5f },
              { "src2Lpf", 0.55f }, { "src2Amp", 0.5f } };
    // Turns an id into its index, so the tables above can be written with ids and do not break
    // when an index changes.
    std::map<juce::String, int> indexOf;
    for (int i = 0; i < numParameters; ++i)
        indexOf[getParameterId (i)] = i;
    const auto bank = makeFactoryPrograms();
    ASSERT_EQ (bank.size(), (size_t) 34);
    Cinder20Program init;
    makeInitProgram (init);
    for (const auto& c : factoryCases)
    {
        SCOPED_TRACE (c.name);
        const auto& program = bank[(size_t) c.number - 1];
        EXPECT_EQ (program.name, c.name);
        // Order counts in this comparison, so the same cables in other slots would fail. Slots
        // matter because removeCable names a cable by its position.
        EXPECT_EQ (program.cables, (std::vector<JackPair> (c.cables.begin(), c.cables.end())));
        EXPECT_EQ (program.effects.getSize(), (size_t) 0);
        // Programs before the nineteenth have no values listed above, and comparing them with
        // plain Init would fail. "Vaporizing Pad" has its full check after the loop.
        if (c.number < 19)
            continue;
        // A copy of Init with the listed values laid over it. All parameters are then compared, so
        // a program that changes something not listed is caught too.
        auto expected = init.values;
        for (const auto& [id, value] : c.values)
        {
            // Checked before the lookup, because reading a missing key from the map would add it
            // with index 0. A misspelt id would then change the first parameter without a word.
            ASSERT_EQ (indexOf.count (id), 1u) << id;
            expected[(size_t) indexOf[id]] = value;
        }
        for (int i = 0; i < numParameters; ++i)
            EXPECT_EQ (program.values[(size_t) i], expected[(size_t) i]) << getParameterId (i);
    }
    // Must hold before the loop below, which reads the list by parameter index.
    ASSERT_EQ (vaporizingPad.size(), (size_t) numParameters);
    for (int i = 0; i < numParameters; ++i)
    {
        // Compares the characters, not the two pointers, which need not be equal for equal text.
        EXPECT_STREQ (vaporizingPad[(size_t) i].first, getParameterId (i)) << i;
        EXPECT_EQ (bank[1].values[(size_t) i], vaporizingPad[(size_t) i].second) << getParameterId (i);
    }
}

TEST (Cinder20Programs, EveryFactoryProgramSoundsFinite)
{
    Cinder20Processor p;
    p.prepareToPlay (48000.0, 32);
    // One processor goes through the whole bank while prepared, so the test covers switching
    // programs on a running engine as well as each sound by itself.
    for (int i = 0; i < p.getNumPrograms(); ++i)
    {
        p.setCurrentProgram (i);
        // 150 blocks are 4,800 samples, a tenth of a second. A program with a slow attack must
        // already be above the floor within that time.
        const auto out = play (p, 150, 48);
        EXPECT_TRUE (allFinite (out)) << p.getProgramName (i);
        EXPECT_GT (rmsOf (out, 0, out.size()), 1e-4) << p.getProgramName (i);
        juce::MidiBuffer off;
        // Controller 120 cuts the voices at once. Without it the last program's note would still
        // sound under the next one and could hide a silent program.
        off.addEvent (juce::MidiMessage::controllerEvent (1, 120, 0), 0);
        juce::AudioBuffer<float> buffer (2, 32);
        p.processBlock (buffer, off);
    }
}

// A one-channel buffer gets both sides written to its channel, the right one
// last: with the voice panned well to the left, the channel holds the quiet
// right side of the same note played in stereo, sample for sample.
// Each block start takes the host's tempo when it is above 1 BPM, and the
// on-screen wheel once it has been touched: from then on it sets the mod
// wheel at every block start (also after the editor lets go of it), so a
// mod-wheel controller lasts only until the next block.
TEST (Cinder20Processor, TheBlockStartTakesTheHostTempoAndTheScreenWheel)
{
    // Stands in for the host's transport. With bpm at 0 it reports a position without any tempo,
    // which is a different case from a tempo that is too low.
    struct TempoHead : juce::AudioPlayHead
    {
        juce::Optional<PositionInfo> getPosition() const override
        {
            PositionInfo info;
            if (bpm > 0.0)
                info.setBpm (bpm);
            return info;
        }
        double bpm = 0.0;
    } head;
    Cinder20Processor p;
    p.setPlayHead (&head);
    p.prepareToPlay (48000.0, 32);
    // Runs one block, with a mod-wheel controller at its first sample if a value is given. Events
    // are handled after the block's own start, which is what decides who wins when the controller
    // and the screen wheel both speak.
    auto block = [&p] (std::optional<int> wheelController = std::nullopt) {
        juce::AudioBuffer<float> buffer (2, 32);
        juce::MidiBuffer midi;
        if (wheelController)
            midi.addEvent (juce::MidiMessage::controllerEvent (1, 1, *wheelController), 0);
        p.processBlock (buffer, midi);
    };
    // The order matters: 140 is taken, then 1 BPM, which is not above the limit, and a missing
    // tempo must both leave the 140 in place. The final 60.5 shows that the engine still listens
    // and keeps fractions.
    for (const auto& [bpm, expected] : { std::pair { 140.0, 140.0 }, std::pair { 1.0, 140.0 }, std::pair { 0.0, 140.0 },
                                         std::pair { 60.5, 60.5 } })
    {
        head.bpm = bpm;
        block();
        EXPECT_EQ (p.getEngine().tempo, expected) << bpm;
    }

    Cinder20Engine& engine = p.getEngine();
    block (127);
    EXPECT_FLOAT_EQ (engine.modWheel, 1.0f);
    block();
    EXPECT_FLOAT_EQ (engine.modWheel, 1.0f) << "untouched, the screen wheel leaves the controller's value";
    p.screenWheel = 0.25f;
    // Both sources are active in this block. The screen's 0.25 is set first and the controller's
    // 127 after it, so the block ends at 1; the block after has only the screen wheel and goes
    // back to 0.25.
    block (127);
    EXPECT_FLOAT_EQ (engine.modWheel, 1.0f) << "the controller comes after the block start";
    block();
    EXPECT_FLOAT_EQ (engine.modWheel, 0.25f);
    // A negative value marks a wheel that has been let go. It is not a wheel position, so the last
    // real one, 0.25, must go on overriding the controller's 0.
    p.screenWheel = -1.0f;
    block (0);
    block();
    EXPECT_FLOAT_EQ (engine.modWheel, 0.25f) << "the last touched value holds";
    p.setPlayHead (nullptr);
}

TEST (Cinder20Processor, OneChannelHoldsTheRightSide)
{
    // Plays the same second of sound into one or two channels and returns channel 0. The right
    // side is collected only when asked for, since a one-channel buffer has no channel 1 to read.
    const auto render = [] (int channels, std::vector<float>* right) {
        Cinder20Processor p;
        p.prepareToPlay (48000.0, 32);
        // A pan of 0.1 makes p = -0.8, so the left side carries the square root of 1.8, about
        // 1.34, and the right the square root of 0.2, about 0.45. That factor of 3 makes it plain
        // which side a mono buffer holds.
        setParam (p, pPan, 0.1f);
        std::vector<float> left;
        juce::AudioBuffer<float> buffer (channels, 32);
        for (int b = 0; b < 1500; ++b)
        {
            juce::MidiBuffer midi;
            if (b == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, 57, (juce::uint8) 100), 0);
            buffer.clear();
            p.processBlock (buffer, midi);
            left.insert (left.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + 32);
            if (right != nullptr)
                right->insert (right->end(), buffer.getReadPointer (1), buffer.getReadPointer (1) + 32);
        }
        return left;
    };
    std::vector<float> stereoRight;
    const auto stereoLeft = render (2, &stereoRight);
    const auto mono = render (1, nullptr);
    // Levels are compared over the second half only, when the smoothed pan has reached its place.
    const auto to = mono.size();
    ASSERT_GT (rmsOf (stereoLeft, to / 2, to), 2.0 * rmsOf (stereoRight, to / 2, to)) << "panned to the left";
    ASSERT_GT (rmsOf (stereoRight, to / 2, to), 1e-4);
    // Exact equality between two separate processors: they must also start from the same state,
    // noise and voice variation included. A mix of both sides, or the left side, would differ from
    // the first audible samples on.
    EXPECT_EQ (mono, stereoRight);
}

// The starting program is index 1, not Init at 0. Number, name, cables and a value are checked
// together, because a number set without loading the program would still look right by itself.
TEST (Cinder20Processor, AFreshOnePlaysVaporizingPad)
{
    Cinder20Processor p;
    EXPECT_EQ (p.getCurrentProgram(), 1);
    EXPECT_EQ (p.getProgramName (1), "Vaporizing Pad");
    EXPECT_EQ (p.programName, "Vaporizing Pad");
    EXPECT_EQ (p.getCables().size(), (size_t) 3);
    EXPECT_NEAR (p.parameters.getParameter ("vco2Pitch")->getValue(), 0.791667f, 1e-6f);
}

TEST (Cinder20Processor, StateRoundTripsBitExactly)
{
    Cinder20Processor a;
    // Changes one thing of each kind a state has to carry: the current program, a name in a slot
    // that is not current, the window scale, the quality switch and a single edited parameter.
    a.setCurrentProgram (12);
    a.changeProgramName (3, "Renamed");
    a.uiScale = 1.25;
    a.highQuality = false;
    setParam (a, pLpfCutoff, 0.3f);
    const auto state = stateOf (a);
    Cinder20Processor b;
    b.setStateInformation (state.getData(), (int) state.getSize());
    // Saving the loaded state again must give the same bytes, so nothing is lost, reordered or
    // rounded on the way through text.
    EXPECT_EQ (stateOf (b), state);
    EXPECT_EQ (b.getProgramName (3), "Renamed");
    EXPECT_EQ (b.uiScale, 1.25);
    EXPECT_FALSE (b.highQuality.load());
    a.prepareToPlay (48000.0, 32);
    b.prepareToPlay (48000.0, 32);
    // The sound is compared too, sample for sample. A value that is saved properly but not applied
    // to the engine would pass the byte comparison and fail here.
    EXPECT_EQ (play (a, 40), play (b, 40));
}

TEST (Cinder20Processor, SettingsAndCablesReadBackSafely)
{
    Cinder20Processor reference;
    // Both temporary blocks live until the end of this statement, and the parsed tree holds its
    // own copy of the text, so using it afterwards is sound.
    auto xml = parseBinaryXmlSafely (stateOf (reference).getData(), stateOf (reference).getSize());
    ASSERT_NE (xml, nullptr);
    struct Case
    {
        const char* attribute;
        const char* value;
        double uiScale;
        int current;
    };
    // The scale is held between 0.5 and 2, so 5 gives 2 and 0.1 gives 0.5, while nan gives 1. A
    // program number past the end becomes the last one, 33 in a bank of 34.
    for (const auto& c : { Case { "uiScale", "5", 2.0, 1 }, Case { "uiScale", "0.1", 0.5, 1 },
                           Case { "uiScale", "nan", 1.0, 1 }, Case { "current", "99", 1.0, 33 } })
    {
        // Each case starts from a fresh copy of the good state with one attribute changed, so a
        // wrong result can only come from that attribute.
        juce::XmlElement copy (*xml);
        copy.setAttribute (c.attribute, c.value);
        Cinder20Processor p;
        const auto bytes = binaryOf (copy);
        p.setStateInformation (bytes.getData(), (int) bytes.getSize());
        EXPECT_EQ (p.uiScale, c.uiScale) << c.value;
        EXPECT_EQ (p.getCurrentProgram(), c.current) << c.value;
    }

    // A cable given only by names; a parameter id that differs in case is skipped.
    juce::XmlElement preset ("cinder20preset");
    auto* cable = preset.createNewChildElement ("Cable");
    cable->setAttribute ("out", "MG TRI OUT");
    cable->setAttribute ("in", "TOTAL");
    auto* param = preset.createNewChildElement ("Param");
    param->setAttribute ("id", "LPFCUTOFF");
    param->setAttribute ("value", "0.1");
    Cinder20Program program;
    makeInitProgram (program);
    ASSERT_TRUE (readProgramXml (preset, program, true));
    ASSERT_EQ (program.cables.size(), (size_t) 1);
    // The names lead to jack 1 for MG TRI OUT and jack 0 for TOTAL, in the stored order of output
    // first.
    EXPECT_EQ (program.cables[0], JackPair (1, 0));
    // The cutoff still has its Init value of 1 and not the 0.1 of the file: an id must match
    // exactly, and one that does not is passed over without making the reading fail.
    EXPECT_EQ (program.values[pLpfCutoff], 1.0f);
    // The preset carries no name, so it gets this one and does not keep the name the program had
    // before the reading.
    EXPECT_EQ (program.name, "Untitled");
}

// A Param's value is read as a number, 0 when missing, and clamped to 0..1;
// only a value that is no number at all keeps the parameter's default.
TEST (Cinder20Programs, ParamValuesReadAsNumbersClampedToTheUnit)
{
    struct Case
    {
        const char* text; // nullptr: no "value" attribute
        float value;
    };
    // Two cases reach 1 by different roads: inf is cut to the top of the range, while nan leaves
    // the Init value, which for this parameter happens to be 1. Text that is not a number, such as
    // abc, reads as 0 and so counts as a number.
    for (const auto& c : { Case { "0.25", 0.25f }, Case { "1e-1", 0.1f }, Case { " 0.5", 0.5f }, Case { "2", 1.0f },
                           Case { "-3", 0.0f }, Case { "inf", 1.0f }, Case { "-inf", 0.0f }, Case { "abc", 0.0f },
                           Case { nullptr, 0.0f }, Case { "nan", 1.0f } })
    {
        juce::XmlElement preset ("Cinder20Preset");
        auto* param = preset.createNewChildElement ("Param");
        param->setAttribute ("id", "lpfCutoff");
        if (c.text != nullptr)
            param->setAttribute ("value", c.text);
        Cinder20Program program;
        // Starting from Init makes the kept default known; otherwise the nan case would show
        // whatever the program held.
        makeInitProgram (program);
        ASSERT_TRUE (readProgramXml (preset, program, false));
        EXPECT_FLOAT_EQ (program.values[pLpfCutoff], c.value) << (c.text != nullptr ? c.text : "missing");
    }
}

TEST (Cinder20Processor, HostileStatesLoadFiniteAndKeepTheSound)
{
    // Each parameter gets a non-finite value, by turns nan and minus infinity. Built as elements
    // because the tree is small.
    const auto nanPreset = [] {
        juce::XmlElement state ("Cinder20State");
        auto* preset = state.createNewChildElement ("Cinder20Preset");
        for (int i = 0; i < numParameters; ++i)
        {
            auto* param = preset->createNewChildElement ("Param");
            param->setAttribute ("id", getParameterId (i));
            param->setAttribute ("value", i % 2 == 0 ? "nan" : "-inf");
        }
        return binaryOf (state);
    }();
    // The cables take turns between the amplifier's own output and WHITE, all into the amplifier's
    // input. That is both a huge list and a feedback loop, so it strains the loading and the
    // voices.
    const auto manyCables = [] {
        juce::MemoryOutputStream text;
        text << "<Cinder20State><Cinder20Preset>";
        for (int i = 0; i < 100000; ++i)
            text << "<Cable outJack=\"" << (i % 2 == 0 ? (int) jMvcaOut : (int) jWhite) << "\" inJack=\""
                 << (int) jMvcaIn << "\"/>";
        text << "</Cinder20Preset></Cinder20State>";
        return binaryOfText (text);
    }();
    // Written as text: building such a tree as elements would itself overflow the stack.
    const auto deep = [] {
        juce::MemoryOutputStream text;
        text << "<Cinder20State>";
        for (int i = 0; i < 100000; ++i)
            text << "<Cinder20Preset>";
        text << "</Cinder20State>";
        return binaryOfText (text);
    }();
    // The right four opening characters, then a length of 2,147,483,647 with only four bytes
    // behind it. A reader that believed the length would run far past the end of the 12 bytes.
    juce::MemoryBlock garbage ("VC2!\xff\xff\xff\x7fjunk", 12);

    // Some states are strange but readable and replace the program; others must be refused whole.
    // The flag says which, and so whether the saved state has to be unchanged afterwards.
    struct Case
    {
        const char* what;
        juce::MemoryBlock bytes;
        bool replacesProgram;
    };
    const Case cases[] = { { "nan values", nanPreset, true }, { "100,000 cables", manyCables, true },
                           { "100,000-deep XML", deep, false }, { "damaged bytes", garbage, false } };
    for (const auto& c : cases)
    {
        Cinder20Processor p;
        // Taken before the load, so a refused state can be shown to have altered nothing at all,
        // not merely to have kept a few values.
        const auto before = stateOf (p);
        p.setStateInformation (c.bytes.getData(), (int) c.bytes.getSize());
        if (juce::String (c.what) == "100,000 cables")
            EXPECT_EQ (p.getCables().size(), (size_t) 100000); // a program's cables are not cut to the panel's 17
        for (auto* parameter : p.getParameters())
            EXPECT_TRUE (std::isfinite (parameter->getValue())) << c.what;
        if (! c.replacesProgram)
            EXPECT_EQ (stateOf (p), before) << c.what;
        // A state can load without trouble and still do harm when voices run on it, so each case
        // is also played for 16 blocks.
        p.prepareToPlay (48000.0, 32);
        EXPECT_TRUE (allFinite (play (p, 16))) << c.what;
    }
    // Non-finite values take the Init defaults.
    Cinder20Processor p;
    // Both parameters checked have even indices, 0 for vco1Wave and 16 for lpfCutoff, so the value
    // they were given was nan. Their Init values are 1/3 and 1.
    p.setStateInformation (nanPreset.getData(), (int) nanPreset.getSize());
    EXPECT_EQ (p.parameters.getParameter ("lpfCutoff")->getValue(), 1.0f);
    EXPECT_NEAR (p.parameters.getParameter ("vco1Wave")->getValue(), 1.0f / 3.0f, 1e-6f);
}

// The panel's 17 bound what it adds, not a program: all its cables go in,
// and the voices play the 18th. Here 17 feed S&H IN, which nothing reads,
// and the 18th the wheel's -1 into VCO1+2 CV IN: note 40 + 20 x (-1) = 20,
// 440 x 2^((20 - 69) / 12) = 25.96 Hz instead of the key's 440.
TEST (Cinder20Processor, AProgramBringsAllItsCablesAndTheVoicesPlayThem)
{
    Cinder20Processor p;
    Cinder20Program program;
    makeInitProgram (program);
    // Seventeen times the same pair: a program may repeat a cable, which addCable on the panel
    // would refuse.
    for (int i = 0; i < 17; ++i)
        program.cables.push_back ({ jKbdTrigOut, jShIn });
    // Written input first on purpose. The check of slot 17 below shows that applying a program
    // puts the pair in the usual order and keeps its place in the list.
    program.cables.push_back ({ jVco12CvIn, jWheel });
    p.applyProgram (program);
    ASSERT_EQ (p.getCables().size(), (size_t) 18);
    EXPECT_EQ (p.getCables()[17], JackPair (jWheel, jVco12CvIn));
    p.prepareToPlay (48000.0, 32);
    // Two seconds, of which the first half second is dropped, so the pitch is measured on a
    // settled tone. At about 26 Hz the rest still holds some 39 cycles to count.
    const auto out = play (p, 2 * 48000 / 32, 69);
    const std::vector<float> held (out.begin() + 24000, out.end());
    EXPECT_NEAR (zeroCrossingFrequency (held, 48000.0), 440.0 * std::pow (2.0, (20.0 - 69.0) / 12.0), 0.5);
}

// The audio thread takes a changed cable set over with one try of the cable
// lock per block: while the lock is held the voices keep the cables they
// had, block after block, and once it is free they play the new set. The wheel's -1 into VCO1+2 CV IN takes note 69 down 49
// semitones, to 25.96 Hz.
TEST (Cinder20Processor, ACableChangeWaitsOutABusyLockAndArrivesAtTheNextFreeBlock)
{
    Cinder20Processor p;
    Cinder20Program program;
    makeInitProgram (program);
    p.applyProgram (program);
    p.prepareToPlay (48000.0, 32);
    // The reference: the same held note without the cable, at its own 440 Hz. Later calls pass -1
    // and so continue this very note.
    const auto plain = play (p, 48000 / 32, 69);
    EXPECT_NEAR (zeroCrossingFrequency (std::vector<float> (plain.begin() + 24000, plain.end()), 48000.0), 440.0, 0.5);

    juce::String message;
    std::vector<float> whileBusy;
    // The edit is finished before the lock is taken below, so the new set is already waiting while
    // the audio side is kept from it.
    ASSERT_TRUE (p.addCable (jWheel, jVco12CvIn, message));
    {
        // The lock is held by the thread that also runs the blocks. A JUCE spin lock cannot be
        // taken twice by one thread, so a block that waited for it, instead of trying once, would
        // hang the test here.
        const juce::SpinLock::ScopedLockType busy (p.getCableLockForTests());
        whileBusy = play (p, 48000 / 32, -1);
    }
    // The first 0.1 s is dropped, and the pitch must still be 440: a failed try may neither drop
    // the old cables nor leave the voices with half of the new ones.
    EXPECT_NEAR (zeroCrossingFrequency (std::vector<float> (whileBusy.begin() + 4800, whileBusy.end()), 48000.0), 440.0, 0.5)
        << "the cables the voices had";

    // The lock was released at the end of the scope above. No further edit is made, so the arrival
    // of the cable shows that a failed try is remembered and repeated.
    const auto freed = play (p, 2 * 48000 / 32, -1);
    const double lowered = 440.0 * std::pow (2.0, (20.0 - 69.0) / 12.0);
    EXPECT_NEAR (zeroCrossingFrequency (std::vector<float> (freed.begin() + 24000, freed.end()), 48000.0), lowered, 0.5);
}

TEST (Cinder20Card, RegistersOneCardWithMidiInAndAudioOut)
{
    // Counts the entries instead of only finding one, because a second registration under the same
    // id would stay hidden behind the first.
    int found = 0;
    for (const auto& entry : getModuleRegistry())
        found += entry.info.id == "plugin.cinder20" ? 1 : 0;
    EXPECT_EQ (found, 1);
    const auto* entry = findModuleType (getModuleRegistry(), "plugin.cinder20");
    ASSERT_NE (entry, nullptr);
    juce::StringArray ports;
    for (const auto& port : entry->info.ports)
        ports.add (port.id);
    // Joined into one text, so the number of ports, their ids and their order are checked at once.
    EXPECT_EQ (ports.joinIntoString (", "), "midiIn, audioOut");
    EXPECT_EQ (entry->info.name, "Cinder-20");
    EXPECT_EQ (entry->info.category, 1);
    const auto& info = cinder20PluginInfo();
    EXPECT_EQ (info.width, 1100);
    EXPECT_EQ (info.height, 720);
    EXPECT_EQ (info.colour, 0xffff8a3du);
    // Created twice to show that the factory gives each caller a processor of its own, not a
    // shared one.
    auto a = brimvale::plugins::createHostedProcessor ("cinder20", 48000.0);
    auto b = brimvale::plugins::createHostedProcessor ("cinder20", 48000.0);
    ASSERT_NE (dynamic_cast<Cinder20Processor*> (a.get()), nullptr);
    EXPECT_NE (a.get(), b.get());
    EXPECT_EQ (a->getName(), "Cinder-20");
    EXPECT_EQ (a->getTailLengthSeconds(), 8.0);
    EXPECT_TRUE (a->acceptsMidi() && ! a->producesMidi());

    // The card is all there is: no importer or split, no random presets, no sample exchange.
    EXPECT_EQ (brimvale::plugins::getHostedImporterMap().count ("cinder20"), 0u);
    EXPECT_EQ (brimvale::plugins::randompreset::findPresetGenerator ("cinder20"), nullptr);
    EXPECT_EQ (brimvale::plugins::findSampleExchange ("cinder20"), nullptr);
}

// Follows the whole path a user takes: a saved patch file is loaded, rendered and measured, so a
// break between the card, the file format and the engine shows here even if each part passes by
// itself.
TEST (Cinder20Card, TheExamplePlaysAnA4At440HzStrictly)
{
    const auto example = juce::File (BRIMVALE_TEST_SOURCE_DIR).getChildFile ("examples/cinder20-card.brim");
    ASSERT_TRUE (example.existsAsFile());
    const auto rendered = renderHalfSecondOfA4 (example, true);
    // Compared with an empty text so that a failure prints the reason the renderer gave. The
    // measurements below would otherwise only report missing sound.
    ASSERT_EQ (rendered.error, juce::String());
    ASSERT_GT (rendered.left.size(), (size_t) 24000);
    EXPECT_TRUE (allFinite (rendered.left) && allFinite (rendered.right));
    // Measures from 0.1 to 0.45 s of the half second, which leaves out the attack and the end of
    // the note.
    const size_t from = (size_t) (0.1 * rendered.sampleRate), to = (size_t) (0.45 * rendered.sampleRate);
    const std::vector<float> held (rendered.left.begin() + (long) from, rendered.left.begin() + (long) to);
    EXPECT_GT (rmsOf (held, 0, held.size()), 0.005);
    EXPECT_NEAR (zeroCrossingFrequency (held, rendered.sampleRate), 440.0, 1.0);
    // 415.3 Hz is the semitone below. The wanted tone has to stand four times above it, so noise
    // or a detuned note that happens to cross zero often enough does not pass.
    EXPECT_GT (toneAmplitude (held, 440.0, rendered.sampleRate), 4.0 * toneAmplitude (held, 415.3, rendered.sampleRate));
}

// The oscillators' shapes by their harmonics, each alone through open
// filters at a level the filters pass linearly: a saw falls as 1 / n, a
// square and VCO 1's pulse at width 0 hold odd harmonics only, the 10 %
// pulse loses every tenth, and VCO 1's pulse at width 1 is silent.
TEST (Cinder20Engine, WaveShapesHoldTheirHarmonics)
{
    // One oscillator setting and the harmonics it should have. Levels are relative to the first
    // harmonic, so the loudness of the voice does not enter into it.
    struct Case
    {
        const char* what;
        int vco;
        float wave, width;
        std::vector<std::pair<int, double>> ratios; // harmonic, level against the first
        bool silent;
    };
    const double pulse10 = std::sin (juce::MathConstants<double>::pi * 0.1);
    // Harmonic n of a pulse of width d is in proportion to sin (pi d n) / n. At 10 % this gives
    // 0.95 for the second and 0.65 for the fifth against the first, and 0 for the tenth, where the
    // sine passes through zero.
    const auto tenPercent = [pulse10] (int n) { return std::abs (std::sin (juce::MathConstants<double>::pi * 0.1 * n)) / n / pulse10; };
    const std::vector<Case> cases {
        { "VCO 2 saw", 2, 0.1f, 0.0f, { { 2, 0.5 }, { 3, 1.0 / 3.0 }, { 5, 0.2 } }, false },
        { "VCO 2 square", 2, 0.4f, 0.0f, { { 2, 0.0 }, { 3, 1.0 / 3.0 }, { 4, 0.0 }, { 5, 0.2 } }, false },
        { "VCO 2 pulse 10 %", 2, 0.7f, 0.0f, { { 2, tenPercent (2) }, { 5, tenPercent (5) }, { 10, 0.0 } }, false },
        { "VCO 1 saw", 1, 0.4f, 0.0f, { { 2, 0.5 }, { 3, 1.0 / 3.0 } }, false },
        { "VCO 1 pulse at width 0", 1, 0.7f, 0.0f, { { 2, 0.0 }, { 3, 1.0 / 3.0 } }, false },
        { "VCO 1 pulse at width 1", 1, 0.7f, 1.0f, {}, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Cinder20Engine engine;
        // The oscillator that is not under test has its level at 0, the filters are wide open
        // without peak, and all modulation is off. What remains in the output is one bare wave;
        // the scale settings put key 45 at 110 Hz.
        initEngine (engine, { { pAnalog, 0.0f }, { pVco1Level, c.vco == 1 ? 0.4f : 0.0f }, { pVco2Level, c.vco == 2 ? 0.4f : 0.0f },
                              { c.vco == 1 ? pVco1Wave : pVco2Wave, c.wave }, { pVco1Pw, c.width }, { pVco1Scale, 0.7f },
                              { pVco2Scale, 0.4f }, { pVco2Pitch, 0.5f }, { pLpfCutoff, 1.0f }, { pLpfPeak, 0.0f },
                              { pHpfCutoff, 0.0f }, { pHpfPeak, 0.0f }, { pEg2Sustain, 1.0f }, { pLpfEg2, 0.0f },
                              { pHpfEg2, 0.0f }, { pLpfMg, 0.0f }, { pHpfMg, 0.0f }, { pPitchMg, 0.0f }, { pPitchEg1, 0.0f } });
        engine.noteOn (45, 100);
        const auto out = render (engine, 1.0);
        // A whole number of cycles matters here: the harmonics then do not leak into each other's
        // measurement, and an absent one really reads near 0.
        const std::vector<float> tail (out.begin() + 24000, out.end()); // 55 cycles of 110 Hz
        const double first = toneAmplitude (tail, 110.0, 48000.0);
        // The silent case leaves before the ratios, which would divide by a first harmonic of
        // nearly nothing.
        if (c.silent)
        {
            EXPECT_LT (first, 1e-4);
            continue;
        }
        ASSERT_GT (first, 0.005);
        EXPECT_NEAR (strongestFrequencyNear (tail, 48000.0, 110.0, 0.05), 110.0, 0.2);
        for (const auto& [n, ratio] : c.ratios)
            EXPECT_NEAR (toneAmplitude (tail, 110.0 * n, 48000.0) / first, ratio, 0.03) << "harmonic " << n;
    }
}

// A cable from MG RECT OUT into TRIG IN: the input is active while the
// rectangle is below 0.5, each rising activity restarts both envelopes (EG1
// follows TRIG IN when its own input is free) and EG2's gate closes with it.
TEST (Cinder20Engine, ATriggerInputIsActiveBelowHalfAndRestartsTheEnvelopes)
{
    Cinder20Engine engine;
    // EG2 has its shortest attack and decay, so it gets through to its sustain while the rectangle
    // is still low. Without that, the count of sustained samples at the end could not be reached.
    initEngine (engine, { { pAnalog, 0.0f }, { pMgWave, 0.5f }, { pMgFreq, 0.6f }, { pMgTempoSync, 0.0f },
                          { pEg2Attack, 0.0f }, { pEg2Decay, 0.0f }, { pEg2Sustain, 0.5f } });
    const JackPair cable { jMgRectOut, jTrigIn };
    JackLists lists;
    lists.build (&cable, 1);
    engine.setJackLists (lists);
    engine.noteOn (60, 100);
    const auto& v = engine.voices[0];
    int restarts = 0, checked = 0, sustained = 0;
    float rectBefore = v.jacks[jMgRectOut];
    for (int n = 0; n < 96000; ++n)
    {
        if (n % 32 == 0)
            engine.updateControls();
        float l = 0.0f, r = 0.0f;
        // The stage before the sample is needed because a closing gate moves only an envelope that
        // is running, in stages 1 to 3. One already in its release, stage 4, has nothing to
        // change.
        const int eg2Before = v.eg2Stage;
        engine.renderSample (l, r);
        const bool wasActive = rectBefore < 0.5f, active = v.jacks[jMgRectOut] < 0.5f;
        // The trigger reads the rectangle as the voice's MG wrote it this sample.
        if (active && ! wasActive)
        {
            ++restarts;
            EXPECT_EQ (v.eg2Stage, 1) << n;
            EXPECT_EQ (v.eg1Stage == 1 || v.eg1Stage == 2, true) << n;
        }
        // Looks at the sample on which the input stops being active. The key is still held, so the
        // move to stage 4 comes from the patched input and not from the keyboard.
        if (! active && wasActive && eg2Before >= 1 && eg2Before <= 3)
        {
            ++checked;
            EXPECT_EQ (v.eg2Stage, 4) << "the gate closes with the input " << n;
        }
        // Only a rising activity restarts: held active, EG2 reaches its sustain.
        sustained += active && v.eg2Stage == 3 ? 1 : 0;
        rectBefore = v.jacks[jMgRectOut];
        if (! v.active)
            break;
    }
    // These counts keep the test from passing empty: the comparisons inside the loop run only on
    // edges, and a rectangle that stood still would give none.
    EXPECT_GE (restarts, 3);
    EXPECT_GE (checked, 3);
    EXPECT_GT (sustained, 1000);
}

// A tempo-synced MG keeps the host's beat, shared or restarted per voice:
// "1/1" once per cycle at 120 BPM is 2 s, 192,000 internal samples at 48 kHz,
// and every cycle lasts exactly that (each wrap of the phase drops MG RECT OUT
// to 0). The symmetry splits the cycle: at 0.25 the rectangle is high for
// three quarters of it, and the triangle peaks at +0.5 where it rises.
TEST (Cinder20Engine, ATempoSyncedMgKeepsTheBeatAndItsSymmetry)
{
    for (const float keySync : { 0.0f, 1.0f })
    {
        SCOPED_TRACE (keySync != 0.0f ? "key sync" : "shared");
        Cinder20Engine engine;
        // The tempo is set before the preparation, so the first cycle already runs at it.
        engine.tempo = 120.0;
        initEngine (engine, { { pAnalog, 0.0f }, { pMgWave, 0.25f }, { pMgTempoSync, 1.0f }, { pMgBaseNote, 0.0f },
                              { pMgTimes, 1.0f }, { pMgKeySync, keySync }, { pEg2Sustain, 1.0f } });
        ASSERT_EQ (engine.oversampling, 2);
        engine.noteOn (60, 100);
        const auto& v = engine.voices[0];
        // Sample numbers at which the phase started again. The first wrap only marks the start of
        // a full cycle, as the note need not begin at phase 0; the two cycles after it are
        // measured.
        std::vector<int> wraps;
        int high = 0;
        float triAtRise = 0.0f, rectBefore = v.jacks[jMgRectOut];
        // Gives up after the time of four cycles, so an MG that stands still ends in a failure
        // message and not in an endless loop.
        for (int n = 0; n < 4 * 192000 && wraps.size() < 3 && v.active; ++n)
        {
            if (n % 32 == 0)
                engine.updateControls();
            float l = 0.0f, r = 0.0f;
            engine.renderSample (l, r);
            const float rect = v.jacks[jMgRectOut];
            if (rect < 0.5f && rectBefore > 0.5f)
                wraps.push_back (n);
            // The triangle is read on the very sample on which the rectangle rises, the point
            // where the rising and falling parts of the cycle meet.
            if (rect > 0.5f && rectBefore < 0.5f)
                triAtRise = v.jacks[jMgTriOut];
            // Counts only between the first and second wrap, which is one complete cycle: 0.75 x
            // 192,000 = 144,000 samples high.
            if (wraps.size() == 1 && rect > 0.5f)
                ++high;
            rectBefore = rect;
        }
        if (wraps.size() < 3)
        {
            ADD_FAILURE() << "the MG wrapped " << wraps.size() << " times in four cycles' time";
            continue;
        }
        // One sample of play is allowed, because a cycle's end can fall between two samples. A
        // drift would show as a larger error.
        for (size_t i = 1; i < wraps.size(); ++i)
            EXPECT_NEAR (wraps[i] - wraps[i - 1], 192000, 1) << "cycle " << i;
        EXPECT_NEAR (high, 0.75 * 192000, 2);
        EXPECT_NEAR (triAtRise, 0.5f, 1e-4f);
    }
}

// With its clock patched (MG RECT OUT), the sample and hold takes its input
// (WHITE) only on the sample where the clock turns active, below 0.5, and
// holds it in between.
TEST (Cinder20Engine, AClockedSampleAndHoldTakesItsInputWhenTheClockTurnsActive)
{
    Cinder20Engine engine;
    initEngine (engine, { { pAnalog, 0.0f }, { pMgWave, 0.5f }, { pMgFreq, 0.6f }, { pMgTempoSync, 0.0f },
                          { pEg2Sustain, 1.0f } });
    // The clock and the signal are patched to separate inputs. With the clock input in use, the
    // unit must stop following its input, as it does in the test with two cables into S&H IN.
    const JackPair cables[] = { { jMgRectOut, jShClock }, { jWhite, jShIn } };
    JackLists lists;
    lists.build (cables, 2);
    engine.setJackLists (lists);
    engine.noteOn (60, 100);
    const auto& v = engine.voices[0];
    int takes = 0;
    // A voice starts with its clock seen inactive, so a clock active at once
    // takes the first value.
    float rectBefore = 1.0f, held = v.jacks[jShOut];
    for (int n = 0; n < 96000 && v.active; ++n)
    {
        if (n % 32 == 0)
            engine.updateControls();
        float l = 0.0f, r = 0.0f;
        engine.renderSample (l, r);
        // The comparison mirrors the engine's: exactly 0.5 counts as inactive, and only a change
        // from inactive to active takes a value.
        const bool turnsActive = v.jacks[jMgRectOut] < 0.5f && rectBefore >= 0.5f;
        if (turnsActive)
        {
            ++takes;
            // WHITE has a new value on each sample, so equality shows that the unit took the noise
            // of this sample and not of the one before.
            EXPECT_EQ (v.jacks[jShOut], v.jacks[jWhite]) << n;
            held = v.jacks[jShOut];
        }
        else
            ASSERT_EQ (v.jacks[jShOut], held) << "held between clocks " << n;
        rectBefore = v.jacks[jMgRectOut];
    }
    EXPECT_GE (takes, 5);
}

// The voice's timing: EG1's delay at 0.05 is 0.0195 s, 1,872 internal
// samples at 48 kHz before EG1 rises; with portamento a new voice glides
// from the last note (KBD CV OUT rising steadily), without it it starts on
// its own note.
TEST (Cinder20Engine, EgOneWaitsItsDelayAndPortamentoGlidesFromTheLastNote)
{
    {
        Cinder20Engine engine;
        initEngine (engine, { { pAnalog, 0.0f }, { pEg1Delay, 0.05f }, { pEg1Attack, 0.2f } });
        engine.noteOn (60, 100);
        int firstRise = -1;
        // Counts calls of renderSample, which run at the internal 96,000 per second: 0.0195 x
        // 96,000 = 1,872. The limit of 4,000 ends the loop if the envelope does not start, and the
        // -1 then fails the check.
        for (int n = 0; n < 4000 && firstRise < 0; ++n)
        {
            float l = 0.0f, r = 0.0f;
            engine.renderSample (l, r);
            if (engine.voices[0].jacks[jEg1Out] > 0.0f)
                firstRise = n;
        }
        EXPECT_NEAR (firstRise, 1872, 2);
    }
    for (const float portamento : { 0.0f, 0.4f })
    {
        SCOPED_TRACE (portamento);
        Cinder20Engine engine;
        initEngine (engine, { { pAnalog, 0.0f }, { pPortamento, portamento }, { pAssign, 1.0f }, { pUnisonVoices, 0.0f } });
        // The first note exists only to leave a last pitch of 40 behind. With one voice per note
        // the second lands in slot 1, whose glide is the one observed.
        engine.noteOn (40, 100);
        engine.noteOn (60, 100);
        const auto& v = engine.voices[1];
        ASSERT_TRUE (v.active);
        float l = 0.0f, r = 0.0f;
        engine.renderSample (l, r);
        const float first = v.jacks[jKbdCvOut]; // (pitch - 40) / 20: 0 at note 40, 1 at 60
        if (portamento == 0.0f)
        {
            // Without portamento the first sample is already at the note's full value, so no
            // smoothing may hide in that path.
            EXPECT_FLOAT_EQ (first, 1.0f);
            continue;
        }
        EXPECT_GT (first, 0.0f);
        EXPECT_LT (first, 0.1f);
        float before = first;
        // 9,600 internal samples are 0.1 s. In that time the value may only rise or stand still,
        // and it must still be below 1, so the glide neither overshoots nor arrives at once.
        for (int n = 0; n < 9600; ++n)
        {
            engine.renderSample (l, r);
            ASSERT_GE (v.jacks[jKbdCvOut], before) << n;
            before = v.jacks[jKbdCvOut];
        }
        EXPECT_GT (before, first);
        EXPECT_LT (before, 1.0f);
    }
}

// The low-pass rings by itself at full peak: with both oscillators shut, the
// faint white noise at its input grows into a steady tone whose pitch follows
// the cutoff; without peak the output stays at the noise floor.
TEST (Cinder20Engine, TheLowPassSelfOscillatesAtFullPeak)
{
    // Both oscillators are shut and the filter's modulation is off, so cutoff and peak alone
    // decide what is heard. The first second is thrown away to give the ringing time to grow from
    // the noise.
    const auto ring = [] (float cutoff, float peak) {
        Cinder20Engine engine;
        initEngine (engine, { { pAnalog, 0.0f }, { pVco1Level, 0.0f }, { pVco2Level, 0.0f }, { pLpfCutoff, cutoff },
                              { pLpfPeak, peak }, { pHpfCutoff, 0.0f }, { pHpfPeak, 0.0f }, { pEg2Sustain, 1.0f },
                              { pLpfEg2, 0.0f }, { pHpfEg2, 0.0f }, { pLpfMg, 0.0f }, { pHpfMg, 0.0f } });
        engine.noteOn (60, 100);
        const auto out = render (engine, 1.5);
        return std::vector<float> (out.begin() + 48000, out.end());
    };
    const auto quiet = ring (0.5f, 0.0f), low = ring (0.45f, 1.0f), high = ring (0.6f, 1.0f);
    // A factor of 100 is 40 dB over the same voice without peak. The second check adds an absolute
    // floor, so a ratio between two tiny numbers is not enough.
    EXPECT_GT (rmsOf (low, 0, low.size()), 100.0 * rmsOf (quiet, 0, quiet.size()));
    EXPECT_GT (rmsOf (low, 0, low.size()), 0.01);
    const double fLow = zeroCrossingFrequency (low, 48000.0), fHigh = zeroCrossingFrequency (high, 48000.0);
    EXPECT_GT (fLow, 20.0);
    EXPECT_GT (fHigh, 1.5 * fLow) << "the ringing follows the cutoff";
    // A steady tone: its level holds from one half second to the next.
    EXPECT_NEAR (rmsOf (low, 0, 12000) / rmsOf (low, 12000, 24000), 1.0, 0.1);
}

// The output pan is an equal-power law over p = 2 (pan - 0.5): against the
// centre the left side carries sqrt(1 - p) and the right sqrt(1 + p).
TEST (Cinder20Engine, PanSharesTheVoiceByEqualPower)
{
    // Returns the left and right levels over the second half second, after the smoothed pan has
    // settled. A new engine for each pan means that no glide from an earlier position is left
    // over.
    const auto levels = [] (float pan) {
        Cinder20Engine engine;
        initEngine (engine, { { pAnalog, 0.0f }, { pPan, pan }, { pEg2Sustain, 1.0f } });
        engine.noteOn (57, 100);
        std::vector<float> left (48000), right (48000);
        for (size_t n = 0; n < left.size(); ++n)
        {
            if (n % 16 == 0)
                engine.updateControls();
            engine.renderHostSample (left[n], right[n]);
        }
        return std::pair { rmsOf (left, 24000, 48000), rmsOf (right, 24000, 48000) };
    };
    const auto [centreLeft, centreRight] = levels (0.5f);
    ASSERT_GT (centreLeft, 0.005);
    // In the middle both sides must agree, since the later checks divide each side by its own
    // centre level.
    EXPECT_NEAR (centreRight / centreLeft, 1.0, 1e-3);
    for (float pan : { 0.0f, 0.25f, 0.8f, 1.0f })
    {
        const auto [l, r] = levels (pan);
        // At a pan of 0.25 p is -0.5, so the left side carries 1.225 and the right 0.707 of the
        // centre. The squares add up to 1.5 + 0.5 = 2 there and at the other positions, which is
        // what keeps the power equal.
        const double p = 2.0 * (pan - 0.5);
        // The float smoothing of the pan stalls a few ulps short of 1, which
        // leaves a hard right pan some 45 dB of left.
        EXPECT_NEAR (l / centreLeft, std::sqrt (1.0 - p), pan == 1.0f ? 1e-2 : 2e-3) << "pan " << pan;
        EXPECT_NEAR (r / centreRight, std::sqrt (1.0 + p), 2e-3) << "pan " << pan;
    }
}

// The external modulation sources through their routing amounts: Velocity
// on "Src 1 > Amp" at +1 scales a voice by max(0, 1 + (2 v² − 1)) = 2 v²,
// so velocity 127 is (127 / 64)² louder than 64 (and equal with the amount
// at 0); the mod wheel on "Src 2 > VCO2 Pitch" at +1 raises VCO 2 by 24
// semitones at full turn.
TEST (Cinder20Engine, ExternalSourcesScaleTheAmpAndBendVco2)
{
    // Plays 300 blocks of the A at 440 Hz from Init with the given values and returns the left
    // side without its first 0.1 s, so the attack does not enter the levels or the pitch.
    const auto render = [] (std::initializer_list<std::pair<int, float>> values, int velocity, int wheel) {
        Cinder20Processor p;
        Cinder20Program program;
        makeInitProgram (program);
        for (const auto& [index, value] : values)
            program.values[(size_t) index] = value;
        p.applyProgram (program);
        p.prepareToPlay (48000.0, 32);
        std::vector<float> out;
        juce::AudioBuffer<float> buffer (2, 32);
        for (int b = 0; b < 300; ++b)
        {
            juce::MidiBuffer midi;
            if (b == 0)
            {
                // The controller comes one sample before the note, so the voice starts with the
                // wheel already in place and its pitch does not slide within the measured part.
                midi.addEvent (juce::MidiMessage::controllerEvent (1, 1, wheel), 0);
                midi.addEvent (juce::MidiMessage::noteOn (1, 69, (juce::uint8) velocity), 1);
            }
            buffer.clear();
            p.processBlock (buffer, midi);
            out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + 32);
        }
        return std::vector<float> (out.begin() + 4800, out.end());
    };
    const double expected = std::pow (127.0 / 64.0, 2.0);
    // Velocity counts as v = velocity / 127. At 127 the gain is 2, at 64 it is 2 x (64 / 127)² =
    // 0.508, and the ratio is the 3.94 computed above.
    const auto loud = render ({ { pSrc1Amp, 1.0f } }, 127, 0), soft = render ({ { pSrc1Amp, 1.0f } }, 64, 0);
    EXPECT_NEAR (rmsOf (loud, 0, loud.size()) / rmsOf (soft, 0, soft.size()), expected, 0.02 * expected);
    // The control: with the amount left at its default, the same two velocities sound equally
    // loud. The difference above therefore comes from the routing and not from a velocity response
    // built into the voice.
    const auto plainLoud = render ({}, 127, 0), plainSoft = render ({}, 64, 0);
    EXPECT_NEAR (rmsOf (plainLoud, 0, plainLoud.size()) / rmsOf (plainSoft, 0, plainSoft.size()), 1.0, 0.01);

    // VCO 1 is shut so that the zero crossings belong to VCO 2 alone. The source itself is not set
    // here: Init's second source is already the mod wheel.
    const auto vco2 = [&] (int wheel) {
        return zeroCrossingFrequency (
            render ({ { pVco1Level, 0.0f }, { pVco2Level, 1.0f }, { pSrc2Vco2, 1.0f }, { pAnalog, 0.0f } }, 100, wheel),
            48000.0);
    };
    // A wheel at rest leaves the pitch alone, although the raw wheel reaches the WHEEL jack as -1.
    // This route uses 0 to 1, and full turn adds 24 semitones, two octaves: 440 x 4 = 1,760 Hz.
    EXPECT_NEAR (vco2 (0), 440.0, 2.0);
    EXPECT_NEAR (vco2 (127), 1760.0, 8.0);
}
