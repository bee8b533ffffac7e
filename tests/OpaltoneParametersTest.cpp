// Opaltone's host parameters: the voice, effect and function parameters as
// a processor's tree holds them (ids, names, ranges, defaults, value texts
// and the typed master volume), the function value table and the function
// settings read from it.

#include "OpaltoneTestSupport.h"
#include "SignalTestSupport.h"
#include "hosted/opaltone/voice/OpaltoneSysEx.h"

#include <gtest/gtest.h>

using namespace brvl_opaltone;

using TreeHolder = opaltone_test::ParameterHolder;

// Pins what a host sees: parameters are addressed by position as well as by id, so the three
// groups must stay in the order voice, effects, functions. Inserting or moving one shifts the
// positions checked here.
TEST (OpaltoneParameters, TheProcessorsLayoutInItsOrderWithNamesRangesAndDefaults)
{
    // The processor's own tree, as a host sees it.
    OPLTAudioProcessor processor;
    auto& tree = processor.getParameterTree();
    EXPECT_EQ (tree.state.getType().toString(), "OPLT");
    const auto param = [&] (const juce::String& id) -> juce::RangedAudioParameter& {
        auto* p = tree.getParameter (id);
        EXPECT_NE (p, nullptr) << id;
        return *p;
    };
    const auto& all = processor.getParameters();
    // 145 voice, 37 effect and 27 function parameters make 209, so the last valid index is 208.
    // The ASSERT stops the test before the lookups below could index past the end.
    ASSERT_EQ (all.size(), 145 + 37 + 27);
    const auto idAt = [&] (int i) {
        // The processor hands out plain parameter pointers, and the id exists on the WithID
        // subclass, hence the cast.
        return dynamic_cast<juce::AudioProcessorParameterWithID*> (all[i])->getParameterID();
    };
    EXPECT_EQ (idAt (0), "p0");
    EXPECT_EQ (idAt (144), "p144");
    EXPECT_EQ (idAt (145), "fxChorusOn");
    EXPECT_EQ (idAt (145 + 36), "fxChordSustain");
    // 145 + 37 = 182, so the effects fill 145 to 181 and the function group starts right after
    // them.
    EXPECT_EQ (idAt (182), "fnMasterTune");
    EXPECT_EQ (idAt (208), "fnPortaGliss");
    EXPECT_EQ (tree.getParameter ("p145"), nullptr) << "the name bytes are no parameters";

    const auto first = oplt::voiceFromBank (oplt::starterBank(), 0);
    // Walks the voice table rather than a list written out here, so the tree is held to the same
    // maximum the table gives. The defaults are compared with voice 0 of the starter bank,
    // converted from the bank's own form first.
    for (const auto& row : oplt::voiceParamTable())
    {
        auto* p = dynamic_cast<juce::AudioParameterInt*> (tree.getParameter (makeIndexedParamId (row.index)));
        ASSERT_NE (p, nullptr) << row.index;
        EXPECT_EQ (p->getRange().getEnd(), row.maximum);
        EXPECT_EQ (p->get(), first[(size_t) row.index]) << "defaults are the starter voice";
        EXPECT_EQ (p->getVersionHint(), 1);
    }
    // The operators are laid out backwards, operator 6 first, with 21 parameters for each one.
    // Operator 1 therefore starts at 5 * 21 = 105, its detune at offset 20 is p125, and the pitch
    // envelope starts at 6 * 21 = 126.
    const std::pair<const char*, const char*> names[] = {
        { "p0", "OP6 EG R1" },
        { "p20", "OP6 Detune" },
        { "p105", "OP1 EG R1" },
        { "p125", "OP1 Detune" },
        { "p126", "Pitch R1" },
        { "p144", "Transpose" },
        { "fxPhaserCentre", "Phaser Center" },
        { "fxChorusVoices", "Chorus Unison" },
        { "fnBcEgBias", "Breath Controller EG Bias" },
        { "fnPortaGliss", "Glissando" },
    };
    for (const auto& [id, name] : names)
        EXPECT_EQ (param (id).getName (64), name) << id;
    // A parameter's default is stored normalised, so it is converted back before comparing. The
    // value counts algorithms from 0: 4 here means algorithm 5.
    EXPECT_EQ (
        tree.getParameter ("p134")->convertFrom0to1 (tree.getParameter ("p134")->getDefaultValue()),
        4.0f);
    // Detune is held as 0 to 14 with 7 as the centre, not as a signed -7 to +7.
    EXPECT_EQ (tree.getParameter ("p20")->getNormalisableRange().end, 14.0f);

    auto* channel = dynamic_cast<juce::AudioParameterChoice*> (tree.getParameter ("fnMidiChannel"));
    ASSERT_NE (channel, nullptr);
    // Omni takes index 0, which makes the index of the other choices equal to the MIDI channel
    // number, up to 16 at index 16.
    ASSERT_EQ (channel->choices.size(), 17);
    EXPECT_EQ (channel->choices[0], "Omni");
    EXPECT_EQ (channel->choices[16], "16");

    // Only the wheel's pitch route starts on; every controller range starts at 99.
    for (const char* stem : { "fnMw", "fnFc", "fnBc", "fnAt" })
    {
        EXPECT_EQ (tree.getRawParameterValue (juce::String (stem) + "Range")->load(), 99.0f) << stem;
        for (const char* part : { "Pitch", "Amp", "EgBias" })
        {
            const auto id = juce::String (stem) + part;
            EXPECT_EQ (tree.getRawParameterValue (id)->load(), id == "fnMwPitch" ? 1.0f : 0.0f) << id;
        }
    }

    // Skewed effect ranges put their centre at the geometric mean of the ends.
    for (const auto& [id, centre] : { std::pair { "fxChorusRate", 1.0f },
                                      { "fxDelayTimeL", 200.0f },
                                      { "fxPhaserCentre", 1000.0f },
                                      { "fxReverbModRate", std::sqrt (0.08f) } })
        EXPECT_NEAR (param (id).convertFrom0to1 (0.5f), centre, centre * 1.0e-4f) << id;
    // These are plain values in the parameter's own units, except that a choice gives its index: 1
    // for the phaser stages is the second entry, "4".
    const std::pair<const char*, float> fxDefaults[] = {
        { "fxChorusRate", 0.5f }, { "fxDelayTimeR", 375.0f }, { "fxDelayFeedback", 0.3f }, { "fxPhaserStages", 1.0f },
        { "fxReverbSize", 1.0f }, { "fxReverbMix", 35.0f },   { "fxChordNote2", 3.0f },    { "fxChordNote6", 12.0f },
    };
    // The tolerance has a relative and a fixed part: large values such as 375 ms may be off by
    // float rounding from the normalised form, and the fixed part keeps the tolerance above zero
    // for small ones.
    for (const auto& [id, value] : fxDefaults)
        EXPECT_NEAR (tree.getRawParameterValue (id)->load(), value, value * 1.0e-6f + 1.0e-6f) << id;
}

TEST (OpaltoneParameters, ValueTextsAndTheTypedMasterVolume)
{
    TreeHolder holder;
    // The master tune texts fit raw * 75 / 256 cents: 255 gives 74.707, shown as +74.7, and 1
    // gives 0.293, shown as +0.3. Zero carries no sign. Zero also reads differently by parameter:
    // "Off" for the bend step and the DC block, but "0 st" for the bend range.
    const struct
    {
        const char* id;
        float raw;
        const char* text;
    } texts[] = {
        { "fnMasterTune", 255, "+74.7 ct" }, { "fnMasterTune", -256, "-75.0 ct" },
        { "fnMasterTune", 1, "+0.3 ct" },    { "fnMasterTune", -1, "-0.3 ct" },
        { "fnMasterTune", 0, "0.0 ct" },     { "fnPbRange", 2, "2 st" },
        { "fnPbRange", 0, "0 st" },          { "fnPbStep", 0, "Off" },
        { "fnPbStep", 1, "1 st" },           { "fnDcBlock", 0, "Off" },
        { "fnDcBlock", 0.5f, "0.50 Hz" },    { "fnMasterVolume", 3.5f, "+3.5" },
        { "fnMasterVolume", -12, "-12.0" },  { "fnMasterVolume", 0, "0.0" },
        { "fxChorusVoices", 1, "1 voice" },  { "fxChorusVoices", 4, "4 voices" },
    };
    for (const auto& t : texts)
        EXPECT_EQ (holder.textAt (t.id, t.raw), t.text) << t.id << " " << t.raw;

    auto& volume = holder.param ("fnMasterVolume");
    EXPECT_EQ (volume.getLabel(), "dB");
    // Text is trimmed and held to the range of -12 to 12 dB, so "+20" ends at 12. Text that is no
    // number gives 0 dB, and so does "nan", since a NaN would slip through an ordinary range
    // comparison. The infinities are ordered, so "-inf" lands on the lower end.
    const std::pair<const char*, float> typed[] = {
        { "+20", 12.0f }, { "  -3.5  ", -3.5f }, { "loud", 0.0f }, { "nan", 0.0f },
        // A number too large for a double is still a number: held to the range's end.
        { "1e999", 12.0f }, { "-inf", -12.0f }
    };
    // getValueForText returns a normalised value, so it is turned back into dB before the
    // comparison.
    for (const auto& [text, value] : typed)
        EXPECT_NEAR (volume.convertFrom0to1 (volume.getValueForText (text)), value, 1.0e-4f) << text;
}

// Binding looks the parameters up by id and keeps pointers to their live values; reading then
// turns those values into settings. The two steps are checked apart, because a wrong slot in the
// table would silently feed one control's value to another.
TEST (OpaltoneParameters, FunctionValuesAreBoundInOrderAndReadAsSettings)
{
    TreeHolder holder;
    // Bound once for the whole test. The pointers refer to the tree's live values, so the second
    // read further down sees the later changes without binding again.
    const auto values = bindFunctionParameters (holder.tree);
    EXPECT_EQ (values[fnMasterVolume], holder.tree.getRawParameterValue ("fnMasterVolume"));
    EXPECT_EQ (values[fnDcBlock], holder.tree.getRawParameterValue ("fnDcBlock"));
    // From fnControllers on come four ranges, in the order Mw, Fc, Bc, At, then the switches
    // grouped by destination and not by controller: four Pitch, four Amp, four EgBias. A switch
    // sits at 4 + 4 * destination + controller, so fnFcAmp is 4 + 4 * 1 + 1 = 9 and fnAtEgBias is
    // 4 + 4 * 2 + 3 = 15.
    EXPECT_EQ (values[fnControllers + 0], holder.tree.getRawParameterValue ("fnMwRange"));
    EXPECT_EQ (values[fnControllers + 3], holder.tree.getRawParameterValue ("fnAtRange"));
    EXPECT_EQ (values[fnControllers + 4], holder.tree.getRawParameterValue ("fnMwPitch"));
    EXPECT_EQ (values[fnControllers + 9], holder.tree.getRawParameterValue ("fnFcAmp"));
    EXPECT_EQ (values[fnControllers + 15], holder.tree.getRawParameterValue ("fnAtEgBias"));

    const auto fresh = readFunctionSettings (values);
    EXPECT_EQ (fresh.pitchBendRange, 2);
    // The three switches of a controller are folded into one number in which pitch counts 1. The
    // wheel starts with its pitch route alone, hence 1.
    EXPECT_EQ (fresh.controllers[0].assignment, 1);
    EXPECT_EQ (fresh.controllers[2].range, 99);

    // The changes touch different controllers on purpose: breath gains two routes, the wheel loses
    // its one and aftertouch gets a new range, so a mix-up between controllers or between switches
    // and ranges shows.
    holder.set ("fnMasterTune", -100);
    holder.set ("fnPolyMono", 1);
    holder.set ("fnPortaTime", 45);
    holder.set ("fnBcAmp", 1);
    holder.set ("fnBcEgBias", 1);
    holder.set ("fnMwPitch", 0);
    holder.set ("fnAtRange", 12);
    holder.set ("fnMemProtect", 1);
    const auto s = readFunctionSettings (values);
    EXPECT_EQ (s.masterTune, -100);
    EXPECT_TRUE (s.mono);
    EXPECT_EQ (s.portamentoTime, 45);
    EXPECT_EQ (s.controllers[0].assignment, 0);
    // Amp and EG bias together make 6; the pitch bit, worth 1, stays clear. The 6 also shows that
    // the routes add up instead of the last one replacing the others.
    EXPECT_EQ (s.controllers[2].assignment, 6);
    EXPECT_EQ (s.controllers[3].range, 12);
    EXPECT_TRUE (s.memoryProtect);

    // A tree without the function parameters leaves every entry null, and the
    // settings at their defaults.
    TreeHolder voiceOnly (true, true, false);
    // Binding must accept a tree where the ids are absent. Reading such a table then has to check
    // for null before loading, and falls back to the same values a fresh tree gives, such as a
    // bend range of 2.
    const auto none = bindFunctionParameters (voiceOnly.tree);
    EXPECT_TRUE (std::all_of (none.begin(), none.end(), [] (auto* p) { return p == nullptr; }));
    const auto defaults = readFunctionSettings (none);
    EXPECT_EQ (defaults.pitchBendRange, 2);
    EXPECT_EQ (defaults.controllers[0].assignment, 1);
    EXPECT_FALSE (defaults.mono);
}

// Two voices are kept side by side: the current voice as it was selected and the edited voice that
// follows the parameters. The test changes the edited one alone, then checks that saving and
// restoring keep both the difference and the parameter values.
TEST (OpaltoneParameters, VoiceParametersFollowTheVoiceAndRoundTripThroughTheState)
{
    OPLTAudioProcessor p;
    auto& tree = p.getParameterTree();
    const auto raw = [] (juce::AudioProcessorValueTreeState& t, int index) {
        return t.getRawParameterValue (makeIndexedParamId (index))->load();
    };
    const auto voice = oplt::voiceFromBank (oplt::starterBank(), 5);
    p.setCurrentVoice (voice);
    for (int i = 0; i < oplt::voiceParameterCount; ++i)
        ASSERT_EQ (raw (tree, i), (float) voice[(size_t) i]) << "selecting a voice sets p" << i;

    // A host moves operator 6's detune: the edited voice holds it, the voice does not.
    auto* detune = tree.getParameter ("p20");
    // A host speaks in normalised values, so the detune of 3 goes in as its 0 to 1 equivalent on
    // the 0 to 14 range.
    detune->setValueNotifyingHost (detune->convertTo0to1 (3.0f));
    EXPECT_EQ (p.getEditedVced()[20], 3);
    EXPECT_EQ (p.getCurrentVoice()[20], voice[20]);
    const auto saved = opaltone_test::stateOf (p);

    OPLTAudioProcessor restored;
    restored.setStateInformation (saved.getData(), (int) saved.getSize());
    EXPECT_EQ (raw (restored.getParameterTree(), 20), 3.0f);
    EXPECT_EQ (restored.getEditedVced(), p.getEditedVced());
    // Saving the restored processor again and comparing the bytes also covers what the checks
    // above don't look at, including the order in which the state is written.
    EXPECT_EQ (opaltone_test::stateOf (restored), saved) << "bit-exact round trip";

    // A state written before the voice had parameters: the voice and its
    // edits as text, the bank, no "p" values.
    auto old = voice;
    old[134] = 20; // algorithm 21
    old[144] = 30;
    // A group size of 0 makes toHexString leave out the spaces between bytes, so a voice is one
    // unbroken run of two digits per byte.
    const auto hex = [] (const Vced& v) { return juce::String::toHexString (v.data(), (int) v.size(), 0); };
    juce::XmlElement root ("Opaltone");
    root.setAttribute ("version", 1);
    root.setAttribute ("bankName", "");
    root.setAttribute ("slot", 0);
    root.createNewChildElement ("Voice")->addTextElement (hex (voice));
    root.createNewChildElement ("Edited")->addTextElement (hex (old));
    auto* bank = root.createNewChildElement ("Bank");
    // The bank gets init voices, which differ in purpose from the two voices above: the current
    // and edited voices have to come from their own elements, not from a bank slot.
    for (int v = 0; v < 32; ++v)
        bank->createNewChildElement ("Voice")->addTextElement (hex (makeInitVoice()));
    root.createNewChildElement ("Params")->setAttribute ("fnPbRange", 7.0);
    juce::MemoryBlock oldState;
    // Wraps the XML in JUCE's binary form, so that the old state goes in through
    // setStateInformation the way a host would deliver it.
    juce::AudioProcessor::copyXmlToBinary (root, oldState);

    OPLTAudioProcessor fromOld;
    fromOld.setStateInformation (oldState.getData(), (int) oldState.getSize());
    // With no "p" values to go by, the parameters must be filled from the "Edited" text. Filling
    // them from "Voice" would lose the two edits, 20 and 30, while the current voice must still
    // come back without them.
    EXPECT_EQ (fromOld.getEditedVced(), old);
    EXPECT_EQ (fromOld.getCurrentVoice(), voice);
    EXPECT_EQ (raw (fromOld.getParameterTree(), 134), 20.0f);
    EXPECT_EQ (raw (fromOld.getParameterTree(), 144), 30.0f);
    EXPECT_EQ (fromOld.getParameterTree().getRawParameterValue ("fnPbRange")->load(), 7.0f);
}

// The name bytes have no parameter: the edited voice holds them as they were
// set, printable or not.
TEST (OpaltoneParameters, TheEditedVoiceKeepsItsNameBytesAsSet)
{
    OPLTAudioProcessor p;
    // The indices include both ends of the name, 145 and 154. The values include 0, 5 and 127,
    // which a text conversion of the name would be likely to drop or replace.
    const struct
    {
        int index, value;
    } cases[] = { { 150, 5 }, { 145, 0 }, { 154, 127 }, { 147, 'q' } };
    for (const auto& c : cases)
    {
        p.setVoiceParameter (c.index, c.value);
        EXPECT_EQ (p.getEditedVced()[(size_t) c.index], c.value) << c.index;
    }
    // Checked again once all the edits are in: no parameter holds these bytes, so an edit that
    // rebuilt the edited voice from the parameters would wipe the ones set earlier.
    for (const auto& c : cases)
        EXPECT_EQ (p.getEditedVced()[(size_t) c.index], c.value) << c.index << ", after the later edits";
}

TEST (OpaltoneParameters, AVoiceParameterMovedByTheHostReachesTheNativeEngineWithinOneBlock)
{
    // Operator 1 alone, a sine: its detune (p125) moves the note's pitch.
    const auto voice = [] {
        Vced v;
        oplt::fillInitVoice (v);
        return v;
    }();
    // Two processors get identical input, and later one of them has its detune moved. The second
    // is the reference that shows what the sound would have been without the move.
    OPLTAudioProcessor moved, still;
    for (auto* p : { &moved, &still })
    {
        p->prepareToPlay (48000.0, 32);
        p->setCurrentVoice (voice);
    }
    juce::AudioBuffer<float> a (2, 32), b (2, 32);
    juce::MidiBuffer midi;
    // Renders one block of 32 samples. The MIDI buffer is shared between calls and must be emptied
    // each time, or the note-on would be sent again. The note, 69, is the A at 440 Hz.
    const auto block = [&] (OPLTAudioProcessor& p, juce::AudioBuffer<float>& buffer, bool first) {
        midi.clear();
        if (first)
            midi.addEvent (juce::MidiMessage::noteOn (1, 69, (juce::uint8) 100), 0);
        buffer.clear();
        p.processBlock (buffer, midi);
    };
    // Taken after the voice is selected, so the checks below count from here and don't depend on
    // what the setup sent.
    const int editsAtStart = moved.getVoiceEditsSent();
    std::vector<float> before, after;
    for (int n = 0; n < 300; ++n)
    {
        block (moved, a, n == 0);
        block (still, b, n == 0);
        // The twins must match sample for sample before the move; otherwise a difference
        // afterwards would prove nothing about the detune.
        ASSERT_TRUE (std::equal (a.getReadPointer (0), a.getReadPointer (0) + 32, b.getReadPointer (0))) << n;
        // Keeps the second half of the run, 150 * 32 = 4800 samples or 0.1 s, so the start of the
        // note stays out of the frequency measurement.
        if (n >= 150)
            before.insert (before.end(), a.getReadPointer (0), a.getReadPointer (0) + 32);
    }
    EXPECT_EQ (moved.getVoiceEditsSent(), editsAtStart) << "selecting the voice and moving nothing send no edits";

    auto* detune = moved.getParameterTree().getParameter ("p125");
    ASSERT_EQ (detune->getName (32), "OP1 Detune");
    detune->setValueNotifyingHost (detune->convertTo0to1 (14.0f));
    // Exactly one block on each side after the move: running more here would let a late update
    // pass unnoticed.
    block (moved, a, false);
    block (still, b, false);
    bool differs = false;
    for (int i = 0; i < 32; ++i)
        differs = differs || a.getSample (0, i) != b.getSample (0, i);
    EXPECT_TRUE (differs) << "the block right after the move already plays it";
    EXPECT_EQ (moved.getVoiceEditsSent(), editsAtStart + 1) << "one parameter moved, one edit";
    for (int n = 0; n < 300; ++n)
    {
        block (moved, a, false);
        after.insert (after.end(), a.getReadPointer (0), a.getReadPointer (0) + 32);
    }
    EXPECT_EQ (moved.getVoiceEditsSent(), editsAtStart + 1) << "nothing moved since, nothing sent";
    EXPECT_NEAR (brimvale::test::zeroCrossingFrequency (before, 48000.0), 440.0, 0.5);
    // Detune 14 is 7 above the centre, at 1.7 cents a step: 11.9 cents, or about 443.0 Hz. That is
    // 3 Hz above the first measurement, so the 0.5 Hz tolerance clearly tells the two apart.
    EXPECT_NEAR (brimvale::test::zeroCrossingFrequency (after, 48000.0), 440.0 * std::exp2 (7 * 1.7 / 1200.0), 0.5)
        << "detune 14: 7 steps up";
    EXPECT_EQ (moved.getEditedVced()[125], 14);
    EXPECT_EQ (moved.getCurrentVoice()[125], voice[125]);

    // Selecting another voice moves many parameters at once and sends them
    // whole, never as edits.
    moved.selectBankVoice (0, 7);
    // The block gives the processor the chance to send edits, so that the unchanged count below
    // means something.
    block (moved, a, false);
    EXPECT_EQ (moved.getVoiceEditsSent(), editsAtStart + 1);
}

// The 37 effect parameters row by row, in the order they are added: kind,
// name, range with its step and skew, default and label. A skewed range has
// no step and puts its centre at the geometric mean of its ends.
TEST (OpaltoneParameters, TheEffectParametersRowByRow)
{
    // The kind decides which JUCE parameter class is expected and whether step and skew are
    // compared.
    enum Kind { onOff, linear, skewed, whole, choice };
    // The step column is compared for the linear and skewed rows; for the other kinds it just
    // completes the row. For the choice row, start, end and default are indices into the list, so
    // 0 to 5 covers its six entries.
    const struct
    {
        const char* id;
        const char* name;
        Kind kind;
        float start, end, step, defaultValue;
        const char* label;
    } rows[] = {
        { "fxChorusOn", "Chorus On", onOff, 0, 1, 0, 0, "" },
        { "fxChorusRate", "Chorus Rate", skewed, 0.1f, 10, 0, 0.5f, "Hz" },
        { "fxChorusDepth", "Chorus Depth", linear, 0, 100, 0.1f, 50, "%" },
        { "fxChorusDelay", "Chorus Delay", linear, 1, 20, 0.1f, 7, "ms" },
        { "fxChorusSpread", "Chorus Spread", linear, 0, 100, 0.1f, 50, "%" },
        { "fxChorusMix", "Chorus Mix", linear, 0, 100, 0.1f, 50, "%" },
        { "fxChorusVoices", "Chorus Unison", whole, 1, 6, 1, 1, "" },
        { "fxDelayOn", "Delay On", onOff, 0, 1, 0, 0, "" },
        { "fxDelayTimeL", "Delay Time L", skewed, 20, 2000, 0, 250, "ms" },
        { "fxDelayTimeR", "Delay Time R", skewed, 20, 2000, 0, 375, "ms" },
        { "fxDelayFeedback", "Delay Feedback", linear, 0, 1.2f, 0.001f, 0.3f, "" },
        { "fxDelayHighPass", "Delay High-Pass", skewed, 20, 2000, 0, 100, "Hz" },
        { "fxDelayMix", "Delay Mix", linear, 0, 100, 0.1f, 35, "%" },
        { "fxDelaySelfFeedback", "Delay Self-Feedback", onOff, 0, 1, 0, 0, "" },
        { "fxPhaserOn", "Phaser On", onOff, 0, 1, 0, 0, "" },
        { "fxPhaserRate", "Phaser Rate", skewed, 0.05f, 10, 0, 0.5f, "Hz" },
        { "fxPhaserDepth", "Phaser Depth", linear, 0, 100, 0.1f, 50, "%" },
        { "fxPhaserCentre", "Phaser Center", skewed, 100, 10000, 0, 800, "Hz" },
        { "fxPhaserFeedback", "Phaser Feedback", linear, 0, 100, 0.1f, 20, "%" },
        { "fxPhaserMix", "Phaser Mix", linear, 0, 100, 0.1f, 50, "%" },
        { "fxPhaserStages", "Phaser Stages", choice, 0, 5, 1, 1, "" },
        { "fxReverbOn", "Reverb On", onOff, 0, 1, 0, 0, "" },
        { "fxReverbSize", "Reverb Size", skewed, 0.1f, 8, 0, 1, "" },
        { "fxReverbFeedback", "Reverb Feedback", linear, 0, 1.2f, 0.001f, 0.7f, "" },
        { "fxReverbDamping", "Reverb Damping", linear, 0, 100, 0.1f, 40, "%" },
        { "fxReverbModRate", "Reverb Mod Rate", skewed, 0.01f, 8, 0, 0.25f, "Hz" },
        { "fxReverbModDepth", "Reverb Mod Depth", linear, 0, 50, 0.1f, 4, "" },
        { "fxReverbFreeze", "Reverb Freeze", onOff, 0, 1, 0, 0, "" },
        { "fxReverbMix", "Reverb Mix", linear, 0, 100, 0.1f, 35, "%" },
        { "fxChordOn", "Chord On", onOff, 0, 1, 0, 0, "" },
        { "fxChordNote1", "Chord Note 1", whole, -36, 36, 1, 0, "st" },
        { "fxChordNote2", "Chord Note 2", whole, -36, 36, 1, 3, "st" },
        { "fxChordNote3", "Chord Note 3", whole, -36, 36, 1, 5, "st" },
        { "fxChordNote4", "Chord Note 4", whole, -36, 36, 1, 8, "st" },
        { "fxChordNote5", "Chord Note 5", whole, -36, 36, 1, 10, "st" },
        { "fxChordNote6", "Chord Note 6", whole, -36, 36, 1, 12, "st" },
        { "fxChordSustain", "Chord Sustain", onOff, 0, 1, 0, 0, "" },
    };
    // The flags pick the groups the tree gets, in the order voice, effects, functions. With
    // effects alone, the parameter index equals the row index.
    TreeHolder holder (false, true, false);
    const auto& all = holder.getParameters();
    // Equal sizes are required before the loop, because rows[i] is read with the parameter's
    // index.
    ASSERT_EQ (all.size(), (int) std::size (rows));
    for (int i = 0; i < all.size(); ++i)
    {
        const auto& row = rows[i];
        // Adds the row's id to a failure message, as the checks in the loop share the same source
        // lines for all 37 rows.
        SCOPED_TRACE (row.id);
        auto* p = dynamic_cast<juce::RangedAudioParameter*> (all[i]);
        ASSERT_NE (p, nullptr);
        EXPECT_EQ (p->getParameterID(), row.id);
        EXPECT_EQ (p->getVersionHint(), 1);
        EXPECT_EQ (p->getName (64), row.name);
        EXPECT_EQ (p->getLabel(), row.label);
        const auto& range = p->getNormalisableRange();
        switch (row.kind)
        {
            case onOff: EXPECT_NE (dynamic_cast<juce::AudioParameterBool*> (p), nullptr); break;
            case whole: EXPECT_NE (dynamic_cast<juce::AudioParameterInt*> (p), nullptr); break;
            case choice:
            {
                auto* c = dynamic_cast<juce::AudioParameterChoice*> (p);
                ASSERT_NE (c, nullptr);
                EXPECT_EQ (c->choices, (juce::StringArray { "2", "4", "6", "8", "10", "12" }));
                break;
            }
            case linear:
            case skewed:
            {
                EXPECT_NE (dynamic_cast<juce::AudioParameterFloat*> (p), nullptr);
                EXPECT_FLOAT_EQ (range.interval, row.step);
                const double s = row.start, e = row.end;
                // The skew that puts the centre c at position 0.5 is log(0.5) / log((c - start) /
                // (end - start)). For the chorus rate, 0.1 to 10, c is 1 and the ratio 0.9 / 9.9,
                // which gives about 0.289. A skewed row needs a start above 0: from 0 the
                // geometric mean would be 0 as well, and the logarithm would have no finite value.
                const double skew = row.kind == linear ? 1.0 : std::log (0.5) / std::log ((std::sqrt (s * e) - s) / (e - s));
                EXPECT_NEAR (range.skew, skew, 1.0e-5);
                break;
            }
        }
        EXPECT_FLOAT_EQ (range.start, row.start);
        EXPECT_FLOAT_EQ (range.end, row.end);
        // The tolerance grows with the default, 0.0008 for 800 Hz, but never falls below 1.0e-6,
        // so defaults of 0 and fractions still get some room for rounding.
        EXPECT_NEAR (p->convertFrom0to1 (p->getDefaultValue()), row.defaultValue,
                     1.0e-6f * std::max (1.0f, row.defaultValue));
    }
}
