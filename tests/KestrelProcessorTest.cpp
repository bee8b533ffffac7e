// The Kestrel processor: value texts, latency and pitch behind the
// resampler, its program list, its saved state, and its preset and bank
// files, hostile ones included.

#include "KestrelTestRig.h"
#include "TestSupport.h"
#include "engine/PatchFiles.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace KestrelTest;

namespace
{
// Feeds one note-on at sample 0 (none if note is negative) and no note-off, then collects the left
// channel. It renders in whole 512-sample blocks, so the result can be longer than asked: 9600
// samples take 19 blocks and give 9728. It calls prepareToPlay itself, so parameters or a state
// set before the call are what is heard.
std::vector<float> renderProcessor (KestrelProcessor& p, double rate, int numSamples, int note = 69)
{
    p.prepareToPlay (rate, 512);
    std::vector<float> out;
    juce::AudioBuffer<float> buffer (2, 512);
    for (int done = 0; done < numSamples; done += 512)
    {
        juce::MidiBuffer midi;
        if (done == 0 && note >= 0) midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), 0);
        buffer.clear();
        p.processBlock (buffer, midi);
        // processBlock must use up the MIDI buffer and pass nothing on. This is EXPECT and not
        // ASSERT because ASSERT returns without a value, which doesn't compile in a function that
        // returns a vector.
        EXPECT_TRUE (midi.isEmpty());
        out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + 512);
    }
    return out;
}

// Takes the host's normalised 0 to 1 value and goes through the parameter tree, as a host's
// automation would. The ids are "p0" to "p101"; another index finds no parameter and the pointer
// is used unchecked.
void setParam (KestrelProcessor& p, int index, float value)
{
    p.getParameterTree().getParameter ("p" + juce::String (index))->setValueNotifyingHost (value);
}

// Reads the value the tree holds for the audio side. The tests compare it directly with what
// setParam was given or with a value from a file, so the two scales have to stay the same.
float getParam (KestrelProcessor& p, int index)
{
    return p.getParameterTree().getRawParameterValue ("p" + juce::String (index))->load();
}

// A file that can't be read gives an empty block, and two empty blocks compare equal. The callers
// therefore assert that the write succeeded before they compare bytes.
juce::MemoryBlock bytesOf (const juce::File& f)
{
    juce::MemoryBlock b;
    f.loadFileAsData (b);
    return b;
}

// Stores the most significant byte first, the order of the numbers in FXP and FXB headers: 1540
// becomes 00 00 06 04. Nothing checks the range, so at + 4 must not pass the end of the block.
void putBigEndian (juce::MemoryBlock& b, size_t at, juce::uint32 v)
{
    auto* d = static_cast<juce::uint8*> (b.getData());
    d[at] = (juce::uint8) (v >> 24); d[at + 1] = (juce::uint8) (v >> 16); d[at + 2] = (juce::uint8) (v >> 8); d[at + 3] = (juce::uint8) v;
}

// Gives a zero-filled file with the marker at byte 0 and the kind at byte 8, so size must be at
// least 12. The size field at bytes 4 to 7 stays zero; the successful loads built on this helper
// show that the reader accepts that.
juce::MemoryBlock header (const char* kind, size_t size)
{
    juce::MemoryBlock b (size, true);
    std::memcpy (b.getData(), "CcnK", 4);
    std::memcpy (static_cast<char*> (b.getData()) + 8, kind, 4);
    return b;
}
} // namespace

TEST (KestrelParameters, ValueTextsOfTheirRules)
{
    struct Case { int index; float value; const char* text; };
    // The rows favour ends and edges of a range. For parameter 60 they fit 127 steps around 64:
    // 0.0 reads "L64", 0.5 (63.5 steps) still reads "L1", 0.507874 (64.5 steps) reads "<C>" and
    // 1.0 reads "R63". The last row pins that a NaN still gives a text.
    const Case cases[] = {
        { 0, 0.109375f, "Saw" }, { 0, 1.0f, "Ns" }, { 2, 0.0f, "---" }, { 1, 16.5f / 32.0f, "QVSa" },
        { 55, 0.484375f, "16" }, { 64, 0.4588235f, ".###.#.#.###.#.#" }, { 60, 0.507874f, "<C>" }, { 60, 0.0f, "L64" },
        { 60, 1.0f, "R63" }, { 60, 0.5f, "L1" }, { 9, 1.0f, "Wv2" }, { 9, 0.1923077f, "LP 24" }, { 7, 0.75f, "12.40kHz" },
        { 7, 1.0f, "22.05kHz" }, { 13, 0.3f, "108ms" }, { 11, 1.0f, "4.00s" }, { 10, 0.0f, "0ms" }, { 3, 0.25f, "31" },
        { 42, 0.1153846f, "1/4" }, { 42, 1.0f, "4/1." }, { 43, 1.0f, "95%" }, { 48, 0.1f, "1/16" }, { 49, 0.1190476f, "1/16" },
        { 50, 1.0f, "4 Oct" }, { 52, 0.34f, "0ms" }, { 52, 1.0f, "2s" }, { 53, 0.08333334f, "2 st" }, { 54, 0.25f, "5.75Hz" },
        { 26, 0.35f, "2.57Hz" }, { 17, 0.5f, "0 cent" }, { 25, 0.5f, "0.00" }, { 74, 0.3333333f, "Stereo" }, { 77, 0.1f, "20ms" },
        { 100, 0.0f, "2" }, { 100, 1.0f, "10" }, { 101, 1.0f, "50" }, { 85, 0.705f, "89" }, { 68, 0.5f, "0%" }, { 46, 0.0f, "Free" },
        { 47, 1.0f, "Random" }, { 59, std::numeric_limits<float>::quiet_NaN(), "0" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (formatParameterValue (c.index, c.value), c.text) << c.index << " " << c.value;

    KestrelProcessor p;
    // Fifteen of the 102 parameters must not be offered for automation, which leaves 87. Changing
    // the flag of a parameter changes this count.
    int automatable = 0;
    for (auto* param : p.getParameters()) automatable += param->isAutomatable() ? 1 : 0;
    EXPECT_EQ (automatable, 102 - 15);
    // The lookup of old ids is case-sensitive and gives -1 for one it doesn't know. The state test
    // relies on the same rule when it passes "flt f" and expects no change.
    EXPECT_EQ (legacyIdIndex ("FLT f"), 7);
    EXPECT_EQ (legacyIdIndex ("flt f"), -1);
    // The default of parameter 55 is 31/64 = 0.484375, the value tested as "16" in the table
    // above, so this checks that the parameter object a host sees uses the same text rule.
    EXPECT_EQ (p.getParameters()[55]->getCurrentValueAsText(), "16");
}

TEST (KestrelProcessor, ReportsTheResamplerLatencyAndKeepsThePitch)
{
    struct Case { double rate; int latency; bool resampling; };
    // The last two rows bracket the decision to resample: 44100.4 Hz counts as the engine's own
    // rate and adds no latency, while 44101 Hz already goes through the resampler and reports 18
    // samples.
    for (const auto& c : { Case { 48000.0, 19, true }, Case { 22050.0, 9, true }, Case { 96000.0, 38, true },
                           Case { 44100.4, 0, false }, Case { 44101.0, 18, true } })
    {
        KestrelProcessor p;
        p.prepareToPlay (c.rate, 32);
        EXPECT_EQ (p.getLatencySamples(), c.latency) << c.rate;
        EXPECT_EQ (p.isResampling(), c.resampling) << c.rate;
    }
    KestrelProcessor at22;
    at22.prepareToPlay (22050.0, 32);
    EXPECT_DOUBLE_EQ (at22.getKernelCutoff(), 0.47);

    // The effect card runs without resampling whatever the rate.
    KestrelProcessor effects;
    // The mode is set before prepareToPlay, the call after which the latency is read. At 48000 Hz
    // the default mode would report 19 samples here.
    effects.renderMode = 2;
    effects.prepareToPlay (48000.0, 32);
    EXPECT_EQ (effects.getLatencySamples(), 0);

    for (double rate : { 48000.0, 22050.0 })
    {
        KestrelProcessor p;
        setParam (p, 0, 10.5f / 32.0f);
        setParam (p, 1, 0.0f);
        setParam (p, 3, 0.0f);
        const auto out = renderProcessor (p, rate, (int) rate * 2);
        EXPECT_TRUE (allFinite (out));
        // The check uses half a second of samples as its start argument, out of two seconds
        // rendered. The tolerance is tight enough to expose a wrong ratio: engine samples played
        // unconverted at 48000 Hz would read 219.998 x 48000 / 44100, about 239.5 Hz.
        EXPECT_NEAR (zeroCrossingFrequency (out, rate, (size_t) rate / 2), 219.998, 0.01) << rate;
    }
}

// Behind the resampler a note keeps its place in time: an event at offset p
// of a block that starts at host sample H reaches the engine at engine time
// E = floor((H + p) x 44100 / rate), in the 32-sample chunk that holds E. The
// engine plays it from the start of the 1 ms tick holding E when that tick
// starts in this chunk, else from the next tick; the output shows it the
// resampler's latency later, to within the couple of samples the attack and
// the interpolator take to pass 1e-3.
TEST (KestrelProcessor, ANoteBehindTheResamplerSoundsAtItsBlockOffset)
{
    // The offsets are host samples within the block that follows the silent ones. The rows reach
    // both outcomes of the tick rule: at 22050 Hz the tick holding the event starts in its chunk,
    // and in the other three rows the note waits for the next tick.
    struct Case { double rate; int silentBlocks, offset; };
    for (const auto& c : { Case { 48000.0, 10, 100 }, Case { 48000.0, 3, 477 }, Case { 22050.0, 7, 300 },
                           Case { 96000.0, 5, 300 } })
    {
        SCOPED_TRACE (c.rate);
        SCOPED_TRACE (c.offset);
        KestrelProcessor p;
        p.prepareToPlay (c.rate, 512);
        const double ratio = 44100.0 / c.rate;
        const int latency = p.getLatencySamples();
        std::vector<float> out;
        juce::AudioBuffer<float> buffer (2, 512);
        // The note's own block and three more are rendered after the silence, which leaves room
        // for the event offset, the wait for a tick and the latency before the onset.
        for (int b = 0; b < c.silentBlocks + 4; ++b)
        {
            juce::MidiBuffer midi;
            if (b == c.silentBlocks) midi.addEvent (juce::MidiMessage::noteOn (1, 69, (juce::uint8) 100), c.offset);
            buffer.clear();
            p.processBlock (buffer, midi);
            out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + 512);
        }
        const auto engineTime = (juce::int64) std::floor ((c.silentBlocks * 512.0 + c.offset) * ratio);
        // The float constant is widened on purpose here, because it lies slightly below 44.1 and
        // the floor shows it. In the 96000 Hz row the next tick is number 30, which starts at
        // 1322.99995 and so at sample 1322; with the double 44.1 it would come out as 1323.
        const double tick = (double) 44.1f;
        const auto tickHolding = (juce::int64) ((double) engineTime / tick);
        // Integer division first, then multiplication, rounds down to a multiple of 32: engine
        // time 4795 lies in the chunk that starts at 4768.
        const auto chunkStart = engineTime / 32 * 32;
        auto tickStart = (juce::int64) std::floor ((double) tickHolding * tick);
        // Row one traced: host sample 5120 + 100 = 5220 gives engine time 4795, in tick 108, which
        // starts at 4762. That is before the chunk start of 4768 and already rendered, so the note
        // moves to tick 109 at 4806.
        if (tickStart < chunkStart)
            tickStart = (juce::int64) std::floor ((double) (tickHolding + 1) * tick);
        // Works out to tickStart / ratio + latency, in host samples. For row one that is 4806 /
        // 0.91875 + 19, about 5250. The latency is already a host-sample count, so it must not be
        // scaled on its own.
        const double expected = ((double) tickStart + latency * ratio) / ratio;
        int onset = -1;
        for (size_t i = 0; i < out.size() && onset < 0; ++i)
            if (std::abs (out[i]) > 1.0e-3f) onset = (int) i;
        // An onset still at -1 means nothing passed the threshold. Stopping here keeps a silent
        // render from being reported as a note that came too early.
        ASSERT_GE (onset, 0);
        EXPECT_GE (onset, expected - 2.0);
        EXPECT_LE (onset, expected + 3.0);
    }
}

// The tempo of a block: the host's, unless the cards' override is above 1.
// A "1/4" echo of the effect card's delay comes 60 / tempo seconds after the
// impulse (44.1 kHz).
TEST (KestrelProcessor, TheTempoOverrideReplacesTheHostsTempoAboveOne)
{
    // A play head whose position never advances: it answers each query with the same info, in
    // which the test fills in just the tempo.
    struct HostHead : juce::AudioPlayHead
    {
        juce::Optional<PositionInfo> getPosition() const override { return info; }
        PositionInfo info;
    };
    // override, echo sample
    for (const auto& [overrideBpm, echo] : { std::pair { 0.0, 22050 }, { 1.0, 22050 }, { 90.0, 29400 }, { 150.0, 17640 } })
    {
        // With the host at 120 the echo is due 60 / 120 x 44100 = 22050 samples after the impulse.
        // An override of 90 moves it to 29400 and one of 150 to 17640. The row with exactly 1.0
        // pins that the limit itself still means the host's tempo.
        KestrelProcessor p;
        HostHead head;
        head.info.setBpm (120.0);
        p.setPlayHead (&head);
        p.renderMode = 2;
        p.prepareToPlay (44100.0, 512);
        p.tempoOverride = overrideBpm;
        setParam (p, 73, 1.0f);              // delay on
        setParam (p, 74, 1.0f / 3.0f);       // "Stereo"
        // The divisor of 26 gives 0.1153846, the value that the text table reads as "1/4". Another
        // step of this parameter would change the echo time and break the expected samples.
        setParam (p, 42, 3.0f / 26.0f);      // "1/4"
        setParam (p, 41, 0.5f);
        setParam (p, 43, 0.0f);
        setParam (p, 44, 0.0f);
        setParam (p, 75, 0.0f);              // reverb off
        std::vector<float> left;
        juce::AudioBuffer<float> buffer (2, 512);
        // Sixty-four blocks reach sample 32767, past the latest echo expected, at 29400.
        for (int done = 0; done < 32768; done += 512)
        {
            buffer.clear();
            if (done == 0)
                buffer.setSample (0, 0, 1.0f);
            juce::MidiBuffer midi;
            p.processBlock (buffer, midi);
            left.insert (left.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + 512);
        }
        // The processor holds a bare pointer to head, and head, declared later, is destroyed
        // first. Detaching it here keeps the processor from outliving a play head it still points
        // to.
        p.setPlayHead (nullptr);
        int found = -1;
        // The search starts at 1 to step over the impulse itself at sample 0. It compares with
        // exact zero, so the output between impulse and echo has to be truly silent, not merely
        // quiet; this is why the reverb is switched off.
        for (size_t i = 1; i < left.size() && found < 0; ++i)
            if (left[i] != 0.0f)
                found = (int) i;
        EXPECT_EQ (found, echo) << "override " << overrideBpm;
    }
}

TEST (KestrelProcessor, StateRoundTripsBitExactAndDamagedStatesChangeNothing)
{
    KestrelProcessor p;
    setParam (p, 7, 0.4f);
    setParam (p, 8, 0.6f);
    p.programName = "Warm";
    juce::MemoryBlock saved;
    p.getStateInformation (saved);

    // The comparison is made on the saved bytes, so attribute order and number formatting must be
    // stable as well as the values. The name is checked too, since it is a field set outside the
    // parameters.
    KestrelProcessor q;
    q.setStateInformation (saved.getData(), (int) saved.getSize());
    juce::MemoryBlock again;
    q.getStateInformation (again);
    EXPECT_EQ (again, saved);
    EXPECT_EQ (q.programName, "Warm");
    // This render is the reference for the rest of the test. Its exact comparison with other
    // instances holds only while rendering is deterministic, with nothing random or carried over
    // between processors.
    const auto sound = renderProcessor (q, 48000.0, 9600);
    KestrelProcessor r;
    r.setStateInformation (saved.getData(), (int) saved.getSize());
    EXPECT_EQ (renderProcessor (r, 48000.0, 9600), sound);

    // Wraps the text in JUCE's binary XML form, the form that getXmlFromBinary reads back. The
    // parse result is dereferenced at once, so the text passed in must be well formed.
    auto xmlState = [] (const juce::String& text) {
        juce::MemoryBlock b;
        juce::AudioProcessor::copyXmlToBinary (*juce::parseXML (text), b);
        return b;
    };
    std::vector<juce::MemoryBlock> damaged;
    // In turn: a state cut in half, a well-formed state under an unknown root tag, a header
    // announcing 0x7FFFFFFF bytes of text with 12 behind it, and 10000 nested tags without the
    // binary wrapper.
    damaged.emplace_back (saved.getData(), saved.getSize() / 2);
    damaged.push_back (xmlState ("<OtherState current=\"0\"/>"));
    damaged.emplace_back ("VC2!\xff\xff\xff\x7f<KestrelState>", 20);
    juce::String deep;
    for (int i = 0; i < 10000; ++i) deep << "<a>";
    damaged.emplace_back (deep.toRawUTF8(), deep.getNumBytesAsUTF8());
    for (const auto& d : damaged)
    {
        KestrelProcessor s;
        // The good state goes in first, so that a damaged one which resets the processor, or
        // applies part of itself, shows up against values that differ from the defaults.
        s.setStateInformation (saved.getData(), (int) saved.getSize());
        s.setStateInformation (d.getData(), (int) d.getSize());
        EXPECT_EQ (getParam (s, 7), 0.4f);
        EXPECT_EQ (renderProcessor (s, 48000.0, 9600), sound);
    }

    // Values that are not numbers fall back to their defaults; settings clamp.
    KestrelProcessor t;
    t.setStateInformation (saved.getData(), (int) saved.getSize());
    // This root tag is accepted as well as KestrelState, unlike OtherState above. Index 200 is out
    // of range, so the reader turns to the id: "FLT Q" reaches parameter 8, where 2 is clamped to
    // 1, and "flt f" matches nothing, so parameter 7 keeps the default that its NaN gave it.
    const auto odd = xmlState ("<TarnwickState current=\"99\" uiScale=\"nan\" randomVariation=\"-1\" randomMenu=\"40\">"
                               "<Preset><Param index=\"7\" value=\"nan\"/><Param index=\"200\" id=\"FLT Q\" value=\"2\"/>"
                               "<Param index=\"200\" id=\"flt f\" value=\"0.1\"/></Preset>"
                               "<Bank><Preset name=\"a\"/><Preset name=\"b\"/><Preset name=\"c\"/></Bank></TarnwickState>");
    t.setStateInformation (odd.getData(), (int) odd.getSize());
    EXPECT_EQ (getParam (t, 7), 0.75f);
    EXPECT_EQ (getParam (t, 8), 1.0f);
    // NaN gives the default scale, whereas numbers outside a range go to its nearest end: -1 to 0,
    // 40 to 13, and current 99 to 2, the last of three programs. The name is "Untitled" because
    // the Preset element has none; it isn't taken from the bank entry.
    EXPECT_EQ (t.uiScale, 0.8f);
    EXPECT_EQ (t.randomVariation, 0.0f);
    EXPECT_EQ (t.randomMenu, 13);
    EXPECT_EQ (t.getCurrentProgram(), 2);
    EXPECT_EQ (t.programName, "Untitled");
    EXPECT_EQ (t.getNumPrograms(), 3);
}

// The Init sound, value by value: fractions stored as their nearest floats
// (a float quotient of two exact floats is that), two decimals as written.
TEST (KestrelProcessor, InitValuesAreTheNearestFloatsOfTheirFractions)
{
    struct Value
    {
        float numerator, denominator;
    };
    // The array is sized by numParameters, so a row too many doesn't compile, and a row left off
    // the end is filled with 0 / 0, a NaN that equals nothing and fails the comparisons below.
    const Value table[numParameters] = {
        { 7, 64 }, { 7, 64 }, { 0, 1 }, { 1, 4 }, { 1, 2 }, { 1, 2 }, { 1, 2 }, { 3, 4 }, { 3, 20 }, { 5, 26 },
        { 0, 1 }, { 1, 2 }, { 1, 1 }, { 3, 10 }, { 1, 1 }, { 1, 2 }, { 1, 2 }, { 1, 2 }, { 0, 1 }, { 2, 5 },
        { 0, 1 }, { 3, 10 }, { 1, 2 }, { 1, 2 }, { 1, 2 }, { 1, 2 }, { 7, 20 }, { 1, 2 }, { 1, 2 }, { 1, 2 },
        { 0, 1 }, { 7, 20 }, { 1, 2 }, { 1, 2 }, { 1, 2 }, { 0, 1 }, { 7, 20 }, { 1, 2 }, { 1, 2 }, { 1, 2 },
        { 0, 1 }, { 1, 5 }, { 3, 26 }, { 2, 5 }, { 3, 10 }, { 0, 1 }, { 0, 1 }, { 0, 1 }, { 1, 10 }, { 5, 42 },
        { 0, 1 }, { 0, 1 }, { 1, 10 }, { 1, 12 }, { 1, 4 }, { 31, 64 }, { 0, 1 }, { 0, 1 }, { 0, 1 }, { 7, 10 },
        { 129, 254 }, { 0, 1 }, { 3, 10 }, { 1, 10 }, { 39, 85 }, { 0, 1 }, { 0, 1 }, { 0, 1 }, { 1, 2 }, { 1, 2 },
        { 1, 2 }, { 0, 1 }, { 1, 1 }, { 0, 1 }, { 1, 3 }, { 0, 1 }, { 3, 20 }, { 1, 10 }, { 3, 5 }, { 3, 10 },
        { 4, 5 }, { 0, 1 }, { 4, 5 }, { 4, 5 }, { 4, 5 }, { 0.705f, 1 }, { 1, 1 }, { 1, 1 }, { 0, 1 }, { 0, 1 },
        { 0, 1 }, { 0.22449f, 1 }, { 0, 1 }, { 1, 1 }, { 1, 1 }, { 0, 1 }, { 0, 1 }, { 1, 1 }, { 0, 1 }, { 0, 1 },
        { 0, 1 }, { 0, 1 },
    };
    ParameterValues values;
    values.fill (0.625f); // stale contents never survive
    makeDefaultValues (values);
    KestrelProcessor p;
    for (int i = 0; i < numParameters; ++i)
    {
        const float expected = table[i].numerator / table[i].denominator;
        // The defaults are reachable by three routes: the filled array, the parameter's
        // specification and the object the host sees. They must agree to the bit, or a host's
        // reset and the Init program would differ.
        EXPECT_EQ (values[(size_t) i], expected) << i;
        EXPECT_EQ (parameterSpec (i).defaultValue, expected) << i;
        EXPECT_EQ (p.getParameterTree().getParameter ("p" + juce::String (i))->getDefaultValue(), expected) << i;
    }
    // Parameter 64 holds a 16-step pattern as a fraction of 65535. 0x7575 is 30069, and 30069 /
    // 65535 reduces to the 39 / 85 in the table; its bits, highest first, are the
    // ".###.#.#.###.#.#" of the text test.
    EXPECT_EQ (values[64], 0x7575 / 65535.0f);
}

// What a host sees of the program list: one "Init" program at first, a bank
// restored from a state selected by index, indexes out of range ignored,
// renames that leave the current name alone, the editor scale kept in its
// range, and stereo as the only output layout.
TEST (KestrelProcessor, ProgramListSelectionRenamesAndLayouts)
{
    KestrelProcessor p;
    EXPECT_EQ (p.getName(), "Kestrel");
    EXPECT_EQ (p.getNumPrograms(), 1);
    EXPECT_EQ (p.getProgramName (0), "Init");
    EXPECT_EQ (p.getProgramName (1), "");
    {
        juce::MemoryBlock fresh;
        p.getStateInformation (fresh);
        const auto xml = juce::AudioProcessor::getXmlFromBinary (fresh.getData(), (int) fresh.getSize());
        ASSERT_NE (xml, nullptr);
        // The fallback of -1 tells an attribute that isn't there from a stored 0.
        EXPECT_EQ (xml->getIntAttribute ("current", -1), 0);
        ASSERT_NE (xml->getChildByName ("Bank"), nullptr);
        EXPECT_EQ (xml->getChildByName ("Bank")->getNumChildElements(), 1);
    }

    const struct
    {
        const char* uiScale;
        float expected;
    } scales[] = { { "5", 2.0f }, { "0.1", 0.5f }, { "1.25", 1.25f } };
    for (const auto& s : scales)
    {
        // The same processor takes a three-program state three times over. The count of 3 asserted
        // after the loop therefore shows that a restored bank replaces the old one and isn't
        // appended to it.
        const auto xml = juce::parseXML (juce::String ("<KestrelState uiScale=\"") + s.uiScale
                                         + "\"><Bank><Preset name=\"a\"><Param index=\"7\" value=\"0.1\"/></Preset>"
                                           "<Preset name=\"b\"><Param index=\"7\" value=\"0.2\"/></Preset>"
                                           "<Preset name=\"c\"><Param index=\"7\" value=\"0.3\"/></Preset></Bank>"
                                           "</KestrelState>");
        juce::MemoryBlock state;
        juce::AudioProcessor::copyXmlToBinary (*xml, state);
        p.setStateInformation (state.getData(), (int) state.getSize());
        EXPECT_EQ (p.uiScale, s.expected) << s.uiScale;
    }
    ASSERT_EQ (p.getNumPrograms(), 3);
    EXPECT_EQ (p.getProgramName (2), "c");

    p.setCurrentProgram (1);
    EXPECT_EQ (p.getCurrentProgram(), 1);
    EXPECT_EQ (p.programName, "b");
    EXPECT_FLOAT_EQ (getParam (p, 7), 0.2f);
    // These are the nearest indexes on either side of the valid 0 to 2. The number, the name and
    // the sound must stay those of program 1, since a selection taken halfway would leave them in
    // disagreement.
    for (int outside : { -1, 3 })
    {
        p.setCurrentProgram (outside);
        EXPECT_EQ (p.getCurrentProgram(), 1) << outside;
        EXPECT_EQ (p.programName, "b") << outside;
        EXPECT_FLOAT_EQ (getParam (p, 7), 0.2f) << outside;
    }
    // Index 2 is renamed while 1 is current, so programName has to stay "b". The rename at 3 must
    // neither add a program nor touch an existing one.
    p.changeProgramName (2, "Glass");
    p.changeProgramName (3, "Nowhere");
    EXPECT_EQ (p.getProgramName (2), "Glass");
    EXPECT_EQ (p.programName, "b");
    EXPECT_EQ (p.getNumPrograms(), 3);

    juce::AudioProcessor::BusesLayout layout;
    layout.outputBuses.add (juce::AudioChannelSet::stereo());
    EXPECT_TRUE (p.isBusesLayoutSupported (layout));
    layout.outputBuses.getReference (0) = juce::AudioChannelSet::mono();
    EXPECT_FALSE (p.isBusesLayoutSupported (layout));
}

TEST (KestrelFiles, WrittenFilesHaveTheirLayoutAndReadBackIdentical)
{
    brimvale::test::TemporaryFolder temp;
    KestrelProcessor p;
    const auto fxp = temp.folder.getChildFile ("init.fxp");
    ASSERT_TRUE (p.writeProgramFxp (fxp));
    const auto bytes = bytesOf (fxp);
    // A 56-byte header and 102 floats of 4 bytes make 464. The size field leaves out the first 8
    // bytes of the file, hence 456, the 0x01c8 expected below.
    ASSERT_EQ (bytes.getSize(), 464u);
    const auto* d = static_cast<const juce::uint8*> (bytes.getData());
    // The literal is split after \xc8 because a hex escape runs on through any hex digits that
    // follow, and the F of "FxCk" is one.
    EXPECT_EQ (std::memcmp (d, "CcnK\0\0\x01\xc8" "FxCk", 12), 0);
    EXPECT_EQ (std::memcmp (d + 16, "ZUZI", 4), 0);
    EXPECT_EQ (d[27], 102);
    EXPECT_EQ (std::memcmp (d + 28, "Init\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0", 28), 0);
    // Parameter 7 starts at 56 + 4 x 7 = 84. Its default of 0.75 is 0x3f400000 as a float, stored
    // high byte first.
    EXPECT_EQ (std::memcmp (d + 84, "\x3f\x40\x00\x00", 4), 0);

    p.changeProgramName (0, "Init");
    KestrelProcessor three;
    const auto xmlBank = temp.folder.getChildFile ("three.xml");
    {
        const juce::String text = "<Bank><Preset name=\"a\"/><Preset name=\"b\"/><Preset name=\"c\"/></Bank>";
        xmlBank.replaceWithText (text);
        juce::String error;
        ASSERT_TRUE (three.loadXmlPresetFile (xmlBank, error)) << error;
    }
    const auto fxb = temp.folder.getChildFile ("three.fxb");
    ASSERT_TRUE (three.writeBankFxb (fxb));
    const auto bank = bytesOf (fxb);
    // The bank header takes 156 bytes and each program a full 464-byte FXP record: 156 + 3 x 464 =
    // 1548. As in an FXP, the size field is 8 less, 1540, and its low byte is what is checked
    // next.
    EXPECT_EQ (bank.getSize(), 1548u);
    EXPECT_EQ (static_cast<const juce::uint8*> (bank.getData())[7], 1540 & 0xff);

    // Every writer's file loads into a fresh processor and writes the same bytes.
    setParam (three, 7, 0.3f);
    setParam (three, 2, 0.9f);
    three.programName = std::string ("A name longer than twenty seven bytes");
    // Pointers to member functions let one loop run the four writers. The first letter of the file
    // name and its extension carry meaning below: "p" marks a single program, and "xml" picks the
    // loader.
    struct Writer { const char* file; bool (KestrelProcessor::*write) (const juce::File&); };
    for (const auto& w : { Writer { "p.xml", &KestrelProcessor::writePresetXml }, Writer { "b.xml", &KestrelProcessor::writeBankXml },
                           Writer { "p.fxp", &KestrelProcessor::writeProgramFxp }, Writer { "b.fxb", &KestrelProcessor::writeBankFxb } })
    {
        const auto first = temp.folder.getChildFile (w.file);
        ASSERT_TRUE ((three.*w.write) (first));
        KestrelProcessor fresh;
        juce::String error;
        const bool xml = first.hasFileExtension ("xml");
        ASSERT_TRUE (xml ? fresh.loadXmlPresetFile (first, error) : fresh.loadFxFile (first, error)) << w.file << error;
        // An .fxp hands back a name already cut to 27 bytes. Restoring the full name makes the
        // second write do its own cutting, which must give the same bytes.
        if (juce::String (w.file).startsWith ("p")) fresh.programName = three.programName;
        const auto second = temp.folder.getChildFile (juce::String ("again-") + w.file);
        ASSERT_TRUE ((fresh.*w.write) (second));
        EXPECT_EQ (bytesOf (first), bytesOf (second)) << w.file;
        EXPECT_EQ (getParam (fresh, 7), 0.3f) << w.file;
    }
    // A written program's 102 "Param" children carry "index" and "value", in that order, and nothing else.
    {
        auto doc = juce::parseXML (temp.folder.getChildFile ("p.xml"));
        ASSERT_NE (doc, nullptr);
        ASSERT_EQ (doc->getNumChildElements(), 102);
        int index = 0;
        for (auto* param : doc->getChildIterator())
        {
            ASSERT_EQ (param->getNumAttributes(), 2) << index;
            EXPECT_EQ (param->getAttributeName (0), "index");
            EXPECT_EQ (param->getAttributeName (1), "value");
            EXPECT_EQ (param->getIntAttribute ("index"), index++);
        }
        // Nine significant digits are enough to bring a float back exactly, which the
        // byte-for-byte comparison of rewritten files needs. Fewer digits could shift values a
        // little on each save.
        EXPECT_EQ (doc->getChildElement (7)->getStringAttribute ("value"), "0.300000012");
    }
    // The program name keeps whole characters within 27 bytes.
    KestrelProcessor named;
    juce::String error;
    ASSERT_TRUE (named.loadFxFile (temp.folder.getChildFile ("p.fxp"), error));
    // The 27th byte is the "s" of "seven"; the 28th byte of the field is left for the terminating
    // zero.
    EXPECT_EQ (named.programName, "A name longer than twenty s");
}

TEST (KestrelFiles, EachErrorHasItsFixtureAndChangesNothing)
{
    brimvale::test::TemporaryFolder temp;
    auto write = [&] (const char* name, const juce::MemoryBlock& b) {
        auto f = temp.folder.getChildFile (name);
        f.replaceWithData (b.getData(), b.getSize());
        return f;
    };
    auto text = [&] (const char* name, const juce::String& t) {
        auto f = temp.folder.getChildFile (name);
        f.replaceWithText (t);
        return f;
    };
    // One byte under the 60 at which the other fixtures get past reading and on to errors of their
    // own, so it pins the minimum size.
    juce::MemoryBlock shortFile (59, true);
    std::memcpy (shortFile.getData(), "CcnK", 4);
    // The count promises over two billion programs, but just 4 bytes follow the 156-byte header.
    // The reader has to stop at the end of the data whatever the count says.
    auto badBank = header ("FxBk", 160);
    putBigEndian (badBank, 24, 0x7FFFFFFF);
    std::memcpy (static_cast<char*> (badBank.getData()) + 156, "CcnK", 4);
    auto zeroRecordBank = header ("FxBk", 156 + 56);
    putBigEndian (zeroRecordBank, 24, 0x7FFFFFFF);
    std::memcpy (static_cast<char*> (zeroRecordBank.getData()) + 156, "CcnK", 4);
    std::memcpy (static_cast<char*> (zeroRecordBank.getData()) + 164, "FxCk", 4);
    // A parameter count of -14 makes the record length 56 + 4 x -14 = 0. A reader stepping by that
    // length would stay on the same record for as long as the huge bank count lets it.
    putBigEndian (zeroRecordBank, 156 + 24, (juce::uint32) -14);
    // Announces 102 parameters, which need 464 bytes, in a file of 100.
    auto corruptFxp = header ("FxCk", 100);
    putBigEndian (corruptFxp, 24, 102);
    auto smallChunk = header ("FPCh", 72);
    putBigEndian (smallChunk, 56, 8);
    // Here the chunk length agrees with the file, 60 + 20 = 80, so the refusal comes from the
    // contents not fitting a known layout and not from the size.
    auto oddChunk = header ("FPCh", 80);
    putBigEndian (oddChunk, 56, 20);
    juce::String deep;
    for (int i = 0; i < 10000; ++i) deep << "<Preset>";

    struct Case { juce::File file; const char* error; bool xml; };
    const Case cases[] = {
        { text ("bad.xml", "not xml"), "Not a valid XML file", true },
        { text ("deep.xml", deep), "Not a valid XML file", true },
        { text ("params.xml", "<Bank><Param index=\"1\"/></Bank>"), "Bank contains no presets", true },
        { text ("state.xml", "<KestrelState/>"), "XML is not a Kestrel preset", true },
        { write ("short.fxp", shortFile), "Could not read file", false },
        { temp.folder, "Could not read file", false },
        { write ("other.fxp", header ("XXXX", 60)), "Unknown FX file type", false },
        { text ("plain.fxp", juce::String::repeatedString ("x", 80)), "Not an FXB/FXP file", false },
        { write ("corrupt.fxp", corruptFxp), "Corrupt FXP", false },
        { write ("empty.fxb", badBank), "Bank has no readable programs", false },
        { write ("zero.fxb", zeroRecordBank), "Bank has no readable programs", false },
        { write ("chunk.fxb", header ("FBCh", 60)), "Corrupt chunk file", false },
        { write ("small.fxp", smallChunk), "Chunk too small", false },
        { write ("odd.fxp", oddChunk), "Unrecognised chunk layout", false },
    };
    for (const auto& c : cases)
    {
        KestrelProcessor p;
        // 0.25 differs from the default of 0.75, so a failed load that resets to Init is noticed
        // just as one that applies part of the file is.
        setParam (p, 7, 0.25f);
        juce::String error;
        EXPECT_FALSE (c.xml ? p.loadXmlPresetFile (c.file, error) : p.loadFxFile (c.file, error)) << c.file.getFileName();
        EXPECT_EQ (error, c.error) << c.file.getFileName();
        EXPECT_EQ (getParam (p, 7), 0.25f);
        EXPECT_EQ (p.getNumPrograms(), 1);
        EXPECT_EQ (p.programName, "Init");
    }

    // An 81 MB file is refused before it is read.
    const auto huge = temp.folder.getChildFile ("huge.fxb");
    {
        juce::FileOutputStream out (huge);
        out.write ("CcnK", 4);
        out.setPosition (81ll * 1024 * 1024);
        out.write ("x", 1);
    }
    KestrelProcessor p;
    juce::String error;
    EXPECT_FALSE (p.loadFxFile (huge, error));
    EXPECT_EQ (error, "Could not read file");
}

TEST (KestrelFiles, ReadersMapByIndexAndRepairWhatIsNotANumber)
{
    KestrelProcessor p;
    // An .fxp of another plug-in with eight parameters, one of them NaN.
    auto b = header ("FxCk", 56 + 32);
    std::memcpy (static_cast<char*> (b.getData()) + 16, "ABCD", 4);
    // The eight values go to parameters 0 to 7 by position, although the plug-in id isn't the
    // writer's own "ZUZI". Parameter 8 is beyond them and gets its default of 0.15, the NaN in
    // parameter 7 becomes 0.75, and the name loses its outer spaces.
    putBigEndian (b, 24, 8);
    std::memcpy (static_cast<char*> (b.getData()) + 28, " Pad ", 5);
    for (int i = 0; i < 8; ++i) putBigEndian (b, (size_t) (56 + 4 * i), 0x3e800000); // 0.25
    putBigEndian (b, 56 + 4 * 7, 0x7fc00000);
    juce::String error;
    ASSERT_TRUE (p.loadFxBytes (b, error)) << error;
    EXPECT_EQ (p.programName, "Pad");
    EXPECT_EQ (getParam (p, 0), 0.25f);
    EXPECT_EQ (getParam (p, 7), 0.75f);
    EXPECT_EQ (getParam (p, 8), 0.15f);

    // A bank chunk of three programs: whatever current index it holds,
    // program 0 becomes current, as with every bank read.
    for (int current : { 1, 7, -5 })
    {
        // The chunk is three ints (programs, parameters per program, current index), then 3 x 2
        // floats, then three 32-byte names: 12 + 24 + 96 = 132 bytes. MemoryOutputStream's
        // writeInt and writeFloat are little-endian, unlike the header around the chunk.
        juce::MemoryOutputStream chunk;
        chunk.writeInt (3);
        chunk.writeInt (2);
        chunk.writeInt (current);
        for (int i = 0; i < 6; ++i) chunk.writeFloat (i / 10.0f);
        for (const char* name : { "one", "two", "three" })
        {
            char field[32] {};
            std::strcpy (field, name);
            chunk.write (field, 32);
        }
        // A bank chunk has its length at byte 156 and its data from 160, so the header is built to
        // 160 bytes and the chunk appended.
        auto file = header ("FBCh", 160);
        putBigEndian (file, 156, (juce::uint32) chunk.getDataSize());
        file.append (chunk.getData(), chunk.getDataSize());
        KestrelProcessor q;
        ASSERT_TRUE (q.loadFxBytes (file, error)) << error;
        EXPECT_EQ (q.getNumPrograms(), 3);
        EXPECT_EQ (q.getCurrentProgram(), 0);
        EXPECT_EQ (q.programName, "one");
    }
}

TEST (KestrelFiles, ABigBankKeepsEveryProgram)
{
    // Far more programs than the chunk form holds: the XML and program-record
    // banks and the saved state keep them all, and load without a word.
    constexpr int count = 5000;
    const auto nameOf = [] (int i) { return "Program " + juce::String (i + 1); };

    juce::XmlElement xmlBank ("Bank");
    for (int i = 0; i < count; ++i)
        xmlBank.createNewChildElement ("Preset")->setAttribute ("name", nameOf (i));
    juce::MemoryBlock xmlBytes;
    {
        const auto text = xmlBank.toString();
        xmlBytes.append (text.toRawUTF8(), text.getNumBytesAsUTF8());
    }

    juce::MemoryOutputStream fxb;
    fxb.write ("CcnK", 4);
    // The size field again omits 8 bytes: 156 - 8 = 148, plus 464 for each record. The fields
    // written up to the count take 28 bytes, and the 128 reserved ones complete the 156.
    fxb.writeIntBigEndian (148 + 464 * count);
    fxb.write ("FxBk", 4);
    fxb.writeIntBigEndian (1);
    fxb.write ("ZUZI", 4);
    fxb.writeIntBigEndian (1);
    fxb.writeIntBigEndian (count);
    const char reserved[128] {};
    fxb.write (reserved, sizeof (reserved));
    for (int i = 0; i < count; ++i)
        writeFxpProgram (fxb, nameOf (i), defaultValues());

    juce::XmlElement state ("KestrelState");
    state.setAttribute ("current", count - 1);
    // addChildElement takes ownership of the pointer, so it gets a heap copy; xmlBank itself is a
    // local variable.
    state.addChildElement (new juce::XmlElement (xmlBank));
    juce::MemoryBlock stateBytes;
    juce::AudioProcessor::copyXmlToBinary (state, stateBytes);

    struct Source
    {
        const char* name;
        std::function<bool (KestrelProcessor&, juce::String&)> load;
    };
    const Source sources[] = {
        { "xml bank", [&] (KestrelProcessor& p, juce::String& e) { return p.loadXmlPresetBytes (xmlBytes, e); } },
        { "fxb bank", [&] (KestrelProcessor& p, juce::String& e) { return p.loadFxBytes (fxb.getMemoryBlock(), e); } },
        { "state", [&] (KestrelProcessor& p, juce::String&) {
              p.setStateInformation (stateBytes.getData(), (int) stateBytes.getSize());
              return true;
          } },
    };
    for (const auto& source : sources)
    {
        KestrelProcessor p;
        juce::String error;
        // The scope opens before the load so that it is in place for notes raised while loading,
        // and the processor is built before it.
        StateNoteScope notes;
        ASSERT_TRUE (source.load (p, error)) << source.name << ": " << error;
        EXPECT_EQ (p.getNumPrograms(), count) << source.name;
        EXPECT_EQ (p.getProgramName (count - 1), nameOf (count - 1)) << source.name;
        EXPECT_TRUE (notes.getNotes().isEmpty()) << source.name;
        EXPECT_EQ (error, "") << source.name;
    }
}

// A block crowded with controller traffic (an expressive controller's
// pressure at a long host block) never loses its note-off: the note ends. What
// finds no room at all is counted, and the card's words say so.
TEST (KestrelProcessor, AFloodOfControllerMessagesNeverLeavesANoteHanging)
{
    // With the note-on and note-off, 3000 pressures fit. The flood has 20002 messages, and the
    // expected loss counts the note-on and the pressures against the capacity but not the
    // note-off: with the 16384 named in the clause, 20001 - 16384 = 3617.
    const struct
    {
        int pressures, leftOut;
    } cases[] = { { 3000, 0 }, { 20000, 20000 + 1 - KestrelEngine::eventCapacity } };
    for (const double rate : { 44100.4, 48000.0 }) // the engine's own rate, and behind the resampler
        for (const auto& c : cases)
        {
            KestrelProcessor p;
            p.prepareToPlay (rate, 4096);
            juce::AudioBuffer<float> buffer (2, 4096);
            juce::MidiBuffer midi;
            midi.addEvent (juce::MidiMessage::noteOn (1, 57, (juce::uint8) 100), 0);
            for (int i = 0; i < c.pressures; ++i)
                midi.addEvent (juce::MidiMessage::channelPressureChange (1, i & 127), 1 + i % 4000);
            midi.addEvent (juce::MidiMessage::noteOff (1, 57), 4095);
            buffer.clear();
            p.processBlock (buffer, midi);
            EXPECT_GT (p.getEngine().activeVoiceCount(), 0) << rate << " " << c.pressures;

            std::vector<float> tail;
            // Twenty blocks, about 1.7 seconds at 48000 Hz, give the release time to end; the last
            // four are measured for silence.
            for (int block = 0; block < 24; ++block)
            {
                juce::MidiBuffer none;
                buffer.clear();
                p.processBlock (buffer, none);
                if (block >= 20)
                    tail.insert (tail.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + 4096);
            }
            EXPECT_EQ (p.getEngine().activeVoiceCount(), 0) << rate << " " << c.pressures;
            EXPECT_LT (rmsOf (tail, 0, tail.size()), 1.0e-5) << rate << " " << c.pressures;
            // The count is read after 24 blocks without MIDI, so it has to outlast the block in
            // which the messages were left out.
            EXPECT_EQ (p.getMidiLeftOut(), c.leftOut) << rate << " " << c.pressures;
            EXPECT_EQ (p.midiLeftOutClause(),
                       c.leftOut == 0 ? juce::String()
                                      : juce::String (c.leftOut) + " MIDI messages left out: more than 16384 in one block");
        }
}
