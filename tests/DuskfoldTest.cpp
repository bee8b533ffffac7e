// Duskfold: the processor (defaults, the parameters' mapping onto the units,
// bus layouts, a bad input sample), its state (round trip, hostile states),
// its stage modules (walked from the registry) and the split into them, and
// the card and the chain sounding the same.

#include "CardRenderSupport.h"
#include "TestSupport.h"
#include "engine/BrimvaleZuzaderAudioProcessor.h"
#include "engine/ModuleRegistry.h"
#include "hosted/duskfold/DuskfoldProcessor.h"
#include "hosted/duskfold/DuskfoldStages.h"
#include "hosted/opaltone/OpaltoneProcessor.h"
#include "hosting/HostedPluginModule.h"

#include <gtest/gtest.h>

#include <cmath>

using brvl_duskfold::DuskfoldAudioProcessor;

namespace
{
// The value is in the parameter's own units (ms, %, an index) and is turned into the 0..1 form
// that the host-facing setter takes. ASSERT_NE needs a void function and, for an unknown id, ends
// this helper alone: the calling test goes on with the parameter unset.
void setPlain (DuskfoldAudioProcessor& p, const juce::String& id, float value)
{
    auto* parameter = p.apvts.getParameter (id);
    ASSERT_NE (parameter, nullptr) << id;
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

// Reads the value in the parameter's own units, as setPlain takes it. The lookup gives null for an
// id the tree does not know and the result is dereferenced at once, so the id must exist.
float plain (DuskfoldAudioProcessor& p, const juce::String& id) { return p.apvts.getRawParameterValue (id)->load(); }

// Two blocks compare by their bytes, so the state tests use this to show that a save came back
// identical or that a refused state changed nothing.
juce::MemoryBlock stateOf (juce::AudioProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

// Wraps XML text in the binary form that setStateInformation is given, so a test can write a state
// by hand. Text that does not parse yields an empty block, which would pass for the "empty" case,
// so the cases must be well-formed XML.
juce::MemoryBlock binaryOf (const juce::String& xmlText)
{
    juce::MemoryBlock block;
    if (auto xml = juce::parseXML (xmlText))
        juce::AudioProcessor::copyXmlToBinary (*xml, block);
    return block;
}

// A reproducible stereo test signal: two sines and a click every 0.1 s.
float signalAt (int channel, int i)
{
    // The sample depends on nothing but its channel and index, so two processors, or a card and a
    // chain, can be fed the same signal in blocks of different lengths. The sides carry different
    // tones, which makes swapped or summed channels show. At each click both tones have made whole
    // cycles (33 and 55 in 0.1 s), so its peak is about 0.5.
    const float t = (float) i / 48000.0f;
    return 0.3f * std::sin (6.2831853f * (channel == 0 ? 330.0f : 550.0f) * t) + (i % 4800 == 0 ? 0.5f : 0.0f);
}

// `blocks` blocks of `size` through the processor, the output appended.
std::vector<float> run (DuskfoldAudioProcessor& p, int blocks, int size = 32, int channel = 0, int start = 0)
{
    // The processor must have been prepared by the caller. Both channels are fed, but the output
    // of `channel` alone is kept.
    std::vector<float> out;
    juce::AudioBuffer<float> buffer (2, size);
    juce::MidiBuffer midi;
    for (int b = 0; b < blocks; ++b)
    {
        // processBlock works in place, so the buffer holds the last output and is refilled before
        // each call. The index runs on across blocks: with start 3200, b = 2, size = 32 and i = 5,
        // it is sample 3269.
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < size; ++i)
                buffer.setSample (c, i, signalAt (c, start + b * size + i));
        p.processBlock (buffer, midi);
        for (int i = 0; i < size; ++i)
            out.push_back (buffer.getSample (channel, i));
    }
    return out;
}

// The range is half open, and `from` must not exceed `to`. Samples past the end of x count as
// silence, since the divisor stays to - from. An empty range gives 0, because the divisor is held
// to at least 1.
double rms (const std::vector<float>& x, size_t from, size_t to)
{
    double sum = 0.0;
    for (size_t i = from; i < to && i < x.size(); ++i)
        sum += (double) x[i] * x[i];
    return std::sqrt (sum / (double) juce::jmax<size_t> (1, to - from));
}
} // namespace

TEST (DuskfoldProcessor, ANewProcessorHasThreeUnitsOnAndTheTableDefaults)
{
    DuskfoldAudioProcessor p;
    // The same count as the id table in the host order test below; a parameter added or removed
    // changes both.
    EXPECT_EQ (p.getParameters().size(), 29);
    // chorusVoices is a count of voices, but phaserStages is an index into the choices: 1 here
    // means 4 stages, not one.
    const std::pair<const char*, float> defaults[] = {
        { "chorusOn", 1.0f },      { "chorusRate", 0.5f },   { "chorusVoices", 1.0f },     { "delayOn", 1.0f },
        { "delayTimeL", 250.0f },  { "delayTimeR", 375.0f }, { "delayFeedback", 0.3f },    { "delayMix", 35.0f },
        { "delaySelfFeedback", 0.0f }, { "phaserOn", 0.0f },  { "phaserCentre", 800.0f },   { "phaserStages", 1.0f },
        { "reverbOn", 1.0f },      { "reverbSize", 1.0f },   { "reverbFeedback", 0.7f },   { "reverbFreeze", 0.0f },
        { "reverbMix", 35.0f },
    };
    for (const auto& [id, value] : defaults)
        EXPECT_FLOAT_EQ (plain (p, id), value) << id;
    // The text for one voice is singular.
    EXPECT_EQ (p.apvts.getParameter ("chorusVoices")->getCurrentValueAsText(), "1 voice");
    // The id and the shown name are separate: states and lookups use "phaserCentre", so the label
    // can be spelled differently without touching saved songs.
    EXPECT_EQ (p.apvts.getParameter ("phaserCentre")->getName (64), "Phaser Center");
    // The skewed ranges put the given value at mid-travel.
    EXPECT_NEAR (p.apvts.getParameter ("delayTimeL")->convertFrom0to1 (0.5f), 200.0f, 0.01f);
    EXPECT_NEAR (p.apvts.getParameter ("chorusRate")->convertFrom0to1 (0.5f), 1.0f, 0.001f);
}

// The host sees the parameters in the table's order (a song's automation
// names them by this index): "Phaser Stages" at 19 ahead of "Phaser Mix".
// Opaltone's own effect parameters keep the mix ahead of the stages.
TEST (DuskfoldProcessor, TheHostOrderIsTheTableOrder)
{
    const char* const order[] = { "chorusOn",      "chorusRate",     "chorusDepth",     "chorusDelay",   "chorusSpread",
                                  "chorusMix",     "chorusVoices",   "delayOn",         "delayTimeL",    "delayTimeR",
                                  "delayFeedback", "delayHighPass",  "delayMix",        "delaySelfFeedback", "phaserOn",
                                  "phaserRate",    "phaserDepth",    "phaserCentre",    "phaserFeedback", "phaserStages",
                                  "phaserMix",     "reverbOn",       "reverbSize",      "reverbFeedback", "reverbDamping",
                                  "reverbModRate", "reverbModDepth", "reverbFreeze",    "reverbMix" };
    DuskfoldAudioProcessor p;
    const auto& params = p.getParameters();
    // Fatal on purpose: the loop below indexes `order` by the processor's own count, which would
    // run past the table if the sizes differed.
    ASSERT_EQ (params.size(), (int) std::size (order));
    for (int i = 0; i < params.size(); ++i)
        EXPECT_EQ (dynamic_cast<juce::AudioProcessorParameterWithID*> (params[i])->getParameterID(), order[i]) << i;
    // Here the argument is today's index and the result is the id that held that place before.
    // Places 19 and 20 answer with each other's id, while 18, which did not move, answers with an
    // empty text.
    EXPECT_EQ (p.formerParameterId (19), "phaserMix");
    EXPECT_EQ (p.formerParameterId (20), "phaserStages");
    EXPECT_EQ (p.formerParameterId (18), "");

    brvl_opaltone::OPLTAudioProcessor opaltone;
    auto indexOf = [&opaltone] (const char* id) {
        const auto& list = opaltone.getParameters();
        for (int i = 0; i < list.size(); ++i)
            if (dynamic_cast<juce::AudioProcessorParameterWithID*> (list[i])->getParameterID() == id)
                return i;
        return -1;
    };
    // indexOf gives -1 for a missing id, and -1 + 1 is 0, which a stages parameter at index 0
    // would match. The mix therefore has to be found before the two places are compared.
    ASSERT_GE (indexOf ("fxPhaserMix"), 0);
    EXPECT_EQ (indexOf ("fxPhaserStages"), indexOf ("fxPhaserMix") + 1);
}

// A state names each parameter by its id: one written while the mix came
// ahead of the stages, children in that order, restores both.
TEST (DuskfoldState, AStateWrittenInTheFormerOrderRestoresById)
{
    DuskfoldAudioProcessor a;
    // 77 lies outside the stages' index range, and the two values differ, so a restore that went
    // by position instead of by id could not pass.
    setPlain (a, "phaserMix", 77.0f);
    setPlain (a, "phaserStages", 4.0f);
    auto xml = a.apvts.copyState().createXml();
    ASSERT_NE (xml, nullptr);
    juce::XmlElement* mix = nullptr;
    // stagesAt is the stages' position among the children, the place at which the mix's element is
    // put back.
    int stagesAt = -1, at = 0;
    for (auto* child : xml->getChildIterator())
    {
        if (child->getStringAttribute ("id") == "phaserMix")
            mix = child;
        if (child->getStringAttribute ("id") == "phaserStages")
            stagesAt = at;
        ++at;
    }
    ASSERT_TRUE (mix != nullptr && stagesAt >= 0);
    // The mix's element moved ahead of the stages'.
    auto* moved = new juce::XmlElement (*mix);
    // The copy is taken before this line because removing with `true` deletes the element that
    // `mix` points to. insertChildElement then owns the copy, so it is not deleted here.
    xml->removeChildElement (mix, true);
    xml->insertChildElement (moved, stagesAt);
    juce::MemoryBlock former;
    juce::AudioProcessor::copyXmlToBinary (*xml, former);

    DuskfoldAudioProcessor b;
    b.setStateInformation (former.getData(), (int) former.getSize());
    EXPECT_FLOAT_EQ (plain (b, "phaserMix"), 77.0f);
    EXPECT_FLOAT_EQ (plain (b, "phaserStages"), 4.0f);
    // Ties the restored value to the host's view as well: index 20 must be the same parameter that
    // the tree finds under "phaserMix". Both sides are in the 0..1 form.
    EXPECT_EQ (b.getParameters()[20]->getValue(), b.apvts.getParameter ("phaserMix")->getValue());
}

TEST (DuskfoldProcessor, ParametersReachTheUnitsAsTheRackMapsThem)
{
    // `set` holds values in the parameters' own units and `read` fetches what arrived in the unit,
    // so `expected` is in the unit's terms: 25 % becomes 0.25, and stages index 5 becomes 12.
    struct Case
    {
        const char* name;
        std::vector<std::pair<const char*, float>> set;
        std::function<float (const DuskfoldAudioProcessor&)> read;
        float expected;
    };
    // Phaser feedback is scaled as well as divided: 100 % arrives as 0.9, which keeps the loop
    // below unity. The damping case sets nothing and so checks that the default of 40 % is carried
    // over.
    const std::vector<Case> cases {
        { "feedback above 1 without self-feedback", { { "delayFeedback", 1.2f } },
          [] (auto& p) { return p.rack.delay.feedback; }, 1.0f },
        { "feedback above 1 with self-feedback", { { "delayFeedback", 1.2f }, { "delaySelfFeedback", 1.0f } },
          [] (auto& p) { return p.rack.delay.feedback; }, 1.2f },
        { "phaser feedback 100 %", { { "phaserFeedback", 100.0f } }, [] (auto& p) { return p.rack.phaser.feedback; }, 0.9f },
        { "phaser stages index 5", { { "phaserStages", 5.0f } }, [] (auto& p) { return (float) p.rack.phaser.stages; }, 12.0f },
        { "phaser stages index 0", { { "phaserStages", 0.0f } }, [] (auto& p) { return (float) p.rack.phaser.stages; }, 2.0f },
        { "chorus depth 25 %", { { "chorusDepth", 25.0f } }, [] (auto& p) { return p.rack.chorus.depth; }, 0.25f },
        { "reverb damping 40 %", {}, [] (auto& p) { return p.rack.reverb.damping; }, 0.4f },
        { "chorus unison 6", { { "chorusVoices", 6.0f } }, [] (auto& p) { return (float) p.rack.chorus.voices; }, 6.0f },
    };
    for (const auto& c : cases)
    {
        // A new processor for each case, so that a switch set by one, such as self-feedback,
        // cannot alter the next.
        DuskfoldAudioProcessor p;
        p.prepareToPlay (48000.0, 32);
        for (const auto& [id, value] : c.set)
            setPlain (p, id, value);
        // A block has to run before the read, so that the values just set have passed from the
        // parameters into the units.
        run (p, 1);
        EXPECT_NEAR (c.read (p), c.expected, 1e-6f) << c.name;
    }
}

TEST (DuskfoldProcessor, BusLayoutsAndTheMonoPath)
{
    DuskfoldAudioProcessor p;
    using Set = juce::AudioChannelSet;
    const auto layout = [] (Set in, Set out) {
        juce::AudioProcessor::BusesLayout l;
        l.inputBuses.add (in);
        l.outputBuses.add (out);
        return l;
    };
    EXPECT_TRUE (p.checkBusesLayoutSupported (layout (Set::stereo(), Set::stereo())));
    EXPECT_TRUE (p.checkBusesLayoutSupported (layout (Set::mono(), Set::mono())));
    // Both sides must have the same width: stereo into mono is refused, and so is an output
    // without an input.
    EXPECT_FALSE (p.checkBusesLayoutSupported (layout (Set::stereo(), Set::mono())));
    EXPECT_FALSE (p.checkBusesLayoutSupported (layout (Set::disabled(), Set::stereo())));

    // One channel: the rack runs on the input twice over and the mean of its
    // sides comes out, also for a block longer than the one prepared.
    DuskfoldAudioProcessor mono, stereo;
    mono.prepareToPlay (48000.0, 32);
    stereo.prepareToPlay (48000.0, 32);
    // 100 samples against the 32 prepared makes the mono path split the block by itself, which is
    // what the comparison below relies on.
    juce::AudioBuffer<float> one (1, 100), two (2, 100);
    juce::MidiBuffer midi;
    for (int block = 0; block < 20; ++block)
    {
        for (int i = 0; i < 100; ++i)
        {
            const float x = signalAt (0, block * 100 + i);
            one.setSample (0, i, x);
            two.setSample (0, i, x);
            two.setSample (1, i, x);
        }
        mono.processBlock (one, midi);
        // Does by hand the split expected of the mono path: pieces of 32, 32, 32 and 4 samples.
        // runRack works in place on the two pointers, so `two` ends up holding the stereo output.
        for (int start = 0; start < 100; start += 32)
        {
            const int n = juce::jmin (32, 100 - start);
            stereo.runRack (two.getWritePointer (0) + start, two.getWritePointer (1) + start, n);
        }
        for (int i = 0; i < 100; ++i)
            ASSERT_FLOAT_EQ (one.getSample (0, i), 0.5f * (two.getSample (0, i) + two.getSample (1, i)))
                << block << ":" << i;
    }

    // An effect: the notes that came in with a block do not go out with it.
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, 0.8f), 0);
    // The audio in `two` does not matter here; the MIDI buffer is what is looked at.
    stereo.processBlock (two, midi);
    EXPECT_TRUE (midi.isEmpty());
}

TEST (DuskfoldProcessor, OneBadInputBlockDoesNotMuteTheCardAndResetLeavesTheTail)
{
    DuskfoldAudioProcessor p;
    p.prepareToPlay (48000.0, 32);
    // 100 blocks of 32 are 3200 samples, which is why the run after the bad block starts at 3200:
    // the signal goes on where it left off.
    run (p, 100);
    juce::AudioBuffer<float> bad (2, 32);
    // Both kinds of bad value are present on both channels: sample 0 is not a number, 1 and 2 are
    // infinite, 3 is not a number again.
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 32; ++i)
            bad.setSample (c, i, i % 3 == 0 ? std::numeric_limits<float>::quiet_NaN()
                                            : std::numeric_limits<float>::infinity());
    juce::MidiBuffer midi;
    p.processBlock (bad, midi);
    const auto after = run (p, 1500, 32, 0, 3200);
    for (const float x : after)
        ASSERT_TRUE (std::isfinite (x));
    // Finite output could still be silence. The last 4800 samples, 0.1 s after nearly a second of
    // good input, must carry real signal, which shows that the bad block left no unit stuck.
    EXPECT_GT (rms (after, after.size() - 4800, after.size()), 0.05);

    // The processor's reset is the base's, which does nothing: the echoes and
    // the reverb tail ring on into silence.
    p.reset();
    juce::AudioBuffer<float> silence (2, 32);
    double energy = 0.0;
    // 100 blocks are about 67 ms. The buffer is cleared each time because it holds the last
    // output, which would otherwise be fed back in. `energy` is a sum of block peaks, so sound in
    // the tail anywhere in that time counts.
    for (int b = 0; b < 100; ++b)
    {
        silence.clear();
        p.processBlock (silence, midi);
        energy += silence.getMagnitude (0, 32);
    }
    EXPECT_GT (energy, 0.01);
}

TEST (DuskfoldState, RoundTripsBitExactAndPlaysTheSame)
{
    DuskfoldAudioProcessor a;
    // Values away from the defaults, some of them not round, so that a parameter lost or rounded
    // on the way through the state shows up.
    setPlain (a, "phaserOn", 1.0f);
    setPlain (a, "chorusRate", 3.217f);
    setPlain (a, "delayTimeL", 123.456f);
    setPlain (a, "delayFeedback", 1.1f);
    setPlain (a, "delaySelfFeedback", 1.0f);
    setPlain (a, "phaserStages", 4.0f);
    setPlain (a, "reverbFreeze", 1.0f);
    // A property of the state tree and not a parameter: it must be saved and restored along with
    // them.
    a.apvts.state.setProperty ("showVisualizers", true, nullptr);
    const auto saved = stateOf (a);

    DuskfoldAudioProcessor b;
    b.setStateInformation (saved.getData(), (int) saved.getSize());
    EXPECT_EQ (stateOf (b), saved);
    EXPECT_TRUE ((bool) b.apvts.state.getProperty ("showVisualizers"));

    // Both are prepared after the state is in place and have played nothing yet, so they start
    // from the same empty delay lines and the outputs can be compared exactly.
    a.prepareToPlay (48000.0, 32);
    b.prepareToPlay (48000.0, 32);
    // 600 blocks are 19200 samples, or 0.4 s. The left echo at 123.456 ms comes back about three
    // times in that span, so the delay and its feedback are part of the comparison.
    EXPECT_EQ (run (a, 600), run (b, 600));
}

TEST (DuskfoldState, HostileStatesChangeNothingOrFallBackToTheParametersRules)
{
    const juce::String head = "<Duskfold>";
    const auto param = [] (const char* id, const char* value) {
        return juce::String ("<PARAM id=\"") + id + "\" value=\"" + value + "\"/>";
    };
    struct Case
    {
        const char* name;
        juce::MemoryBlock state;
        // False means that the block must be refused as a whole and the saved state stay identical
        // byte for byte; `expected` is then not looked at.
        bool changes;
        std::vector<std::pair<const char*, float>> expected;
    };
    juce::MemoryBlock garbage ("not a state at all", 18);
    const auto good = binaryOf (head + param ("delayMix", "80") + "</Duskfold>");
    // The front half of a valid block: it begins like a real state but ends before its contents
    // do.
    juce::MemoryBlock cut (good.getData(), good.getSize() / 2);
    // Two outcomes are told apart. A block that cannot be read, or whose root is not exactly
    // "Duskfold", is refused whole. One with the right root is applied, and each bad entry is
    // replaced alone: "1e999" overflows to infinity and gives the default of 35, while reverbSize
    // beside it keeps its 2. For self-feedback, having the entry is what counts: it turns on when
    // feedback is above 1 and no entry exists, but an entry without a value leaves it off.
    const std::vector<Case> cases {
        { "garbage", garbage, false, {} },
        { "half a state", cut, false, {} },
        { "empty", {}, false, {} },
        { "a wrong root", binaryOf ("<Opaltone>" + param ("delayMix", "80") + "</Opaltone>"), false, {} },
        { "a root of another case", binaryOf ("<duskfold>" + param ("delayMix", "80") + "</duskfold>"), false, {} },
        { "not-a-number values take their defaults",
          binaryOf (head + param ("chorusRate", "nan") + param ("delayTimeL", "inf") + param ("delayMix", "1e999")
                    + param ("reverbSize", "2") + "</Duskfold>"),
          true, { { "chorusRate", 0.5f }, { "delayTimeL", 250.0f }, { "delayMix", 35.0f }, { "reverbSize", 2.0f } } },
        { "feedback 1.1 without its switch turns self-feedback on",
          binaryOf (head + param ("delayFeedback", "1.1") + "</Duskfold>"), true,
          { { "delayFeedback", 1.1f }, { "delaySelfFeedback", 1.0f } } },
        { "feedback 1.1 with its switch off keeps it off",
          binaryOf (head + param ("delayFeedback", "1.1") + param ("delaySelfFeedback", "0") + "</Duskfold>"), true,
          { { "delayFeedback", 1.1f }, { "delaySelfFeedback", 0.0f } } },
        { "feedback 1.1 with its switch named but given no value keeps it off",
          binaryOf (head + param ("delayFeedback", "1.1") + "<PARAM id=\"delaySelfFeedback\"/></Duskfold>"), true,
          { { "delayFeedback", 1.1f }, { "delaySelfFeedback", 0.0f } } },
        { "feedback 1.0 without the switch leaves it off", binaryOf (head + param ("delayFeedback", "1.0") + "</Duskfold>"),
          true, { { "delayFeedback", 1.0f }, { "delaySelfFeedback", 0.0f } } },
        { "parameters the state leaves out or names without a value take their defaults",
          binaryOf (head + param ("delayMix", "80") + "<PARAM id=\"delayTimeL\"/></Duskfold>"), true,
          { { "delayMix", 80.0f }, { "chorusRate", 0.5f }, { "delayTimeL", 250.0f } } },
        { "out-of-range values are held to the range",
          binaryOf (head + param ("delayTimeR", "99999") + param ("chorusVoices", "-4") + "</Duskfold>"), true,
          { { "delayTimeR", 2000.0f }, { "chorusVoices", 1.0f } } },
    };
    for (const auto& c : cases)
    {
        DuskfoldAudioProcessor p;
        // Neither value is a default, so "left as it was" (2 and 500) and "took its default" (0.5
        // and 250) cannot be confused.
        setPlain (p, "chorusRate", 2.0f); // what was there before
        setPlain (p, "delayTimeL", 500.0f);
        const auto before = stateOf (p);
        p.setStateInformation (c.state.getData(), (int) c.state.getSize());
        if (! c.changes)
        {
            EXPECT_EQ (stateOf (p), before) << c.name;
            continue;
        }
        for (const auto& [id, value] : c.expected)
            EXPECT_NEAR (plain (p, id), value, 1e-4f) << c.name << ": " << id;
        // Goes over the whole parameter list, not just the ids a case names, so that a bad number
        // cannot slip into a neighbour unseen.
        for (auto* parameter : p.getParameters())
            EXPECT_TRUE (std::isfinite (parameter->getValue())) << c.name;
    }
}

//==============================================================================
namespace
{
// The dot that ends the prefix leaves out the card itself, whose id is "plugin.duskfold". The
// pointers lead into the live registry and hold good only until it is changed. The order is the
// registry's, which need not be the order in the chain.
std::vector<const ModuleTypeEntry*> duskfoldStages()
{
    std::vector<const ModuleTypeEntry*> found;
    for (const auto& entry : getModuleRegistry())
        if (entry.info.id.startsWith ("plugin.duskfold."))
            found.push_back (&entry);
    return found;
}
} // namespace

TEST (DuskfoldStages, EveryStageIsAnEffectWhoseParametersAreTheProcessorsOwn)
{
    const auto stages = duskfoldStages();
    ASSERT_EQ (stages.size(), 4u);
    DuskfoldAudioProcessor p;
    for (const auto* entry : stages)
    {
        const auto& info = entry->info;
        EXPECT_EQ (info.category, 3) << info.id;
        EXPECT_EQ (info.colour, 0xff7fd1c9u) << info.id;
        EXPECT_TRUE (info.name.startsWith ("Duskfold - ")) << info.name;
        ASSERT_EQ (info.ports.size(), 2u);
        EXPECT_EQ (info.ports[0].id, "audioIn");
        EXPECT_EQ (info.ports[1].id, "audioOut");
        for (const auto& param : info.params)
        {
            // Looked up by the stage's own id, so a stage parameter that the processor lacks fails
            // here before its default and range are compared.
            auto* hosted = dynamic_cast<juce::RangedAudioParameter*> (p.apvts.getParameter (param.id));
            ASSERT_NE (hosted, nullptr) << param.id;
            const float hostedDefault = hosted->convertFrom0to1 (hosted->getDefaultValue());
            // The hosted default has been through the 0..1 form, so the tolerance grows with it:
            // 375 ms allows 0.000375, while values up to 1 allow 0.000001.
            EXPECT_NEAR (param.defaultValue, hostedDefault, 1e-6f * juce::jmax (1.0f, hostedDefault)) << param.id;
            EXPECT_NEAR (param.min, hosted->getNormalisableRange().start, 1e-6f) << param.id;
            EXPECT_NEAR (param.max, hosted->getNormalisableRange().end, 1e-6f) << param.id;
        }
    }
}

TEST (DuskfoldStages, AChainOfStagesIsTheRackSampleForSample)
{
    DuskfoldAudioProcessor card;
    setPlain (card, "phaserOn", 1.0f);
    setPlain (card, "chorusVoices", 3.0f);
    setPlain (card, "delayFeedback", 0.6f);
    setPlain (card, "reverbSize", 2.5f);
    card.prepareToPlay (48000.0, 32);

    std::vector<std::unique_ptr<brimvale::SynthModule>> chain;
    for (const auto* entry : duskfoldStages())
    {
        auto module = createModule (getModuleRegistry(), entry->info.id);
        ASSERT_NE (module, nullptr);
        module->prepare (48000.0);
        for (int i = 0; i < module->getNumParams(); ++i)
        {
            // Knob i of the module belongs to entry i of its type's params, and the id there finds
            // the card's parameter. The value is taken back from the 0..1 form that the card also
            // holds, so both sides work from the same number, without which the exact comparison
            // below could fail.
            auto* hosted = dynamic_cast<juce::RangedAudioParameter*> (card.apvts.getParameter (entry->info.params[(size_t) i].id));
            module->knobs[(size_t) i] = hosted->convertFrom0to1 (hosted->getValue());
        }
        chain.push_back (std::move (module));
    }
    // The order matters to the sound, so the stages are put in their sortOrder and do not depend
    // on how the registry lists them.
    std::sort (chain.begin(), chain.end(), [] (auto& a, auto& b) { return a->info == nullptr || b->info == nullptr ? false : a->info->sortOrder < b->info->sortOrder; });

    juce::AudioBuffer<float> buffer (2, 32);
    juce::MidiBuffer midi;
    for (int block = 0; block < 300; ++block)
    {
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 32; ++i)
                buffer.setSample (c, i, signalAt (c, block * 32 + i));
        // The card takes a block of 32 at once and replaces the buffer with its output, so the
        // chain below gets its input from signalAt again, one frame at a time.
        card.processBlock (buffer, midi);
        for (int i = 0; i < 32; ++i)
        {
            StereoFrame frame { signalAt (0, block * 32 + i), signalAt (1, block * 32 + i) };
            for (auto& stage : chain)
            {
                // Each stage writes to a frame of its own, which then becomes the next stage's
                // input, so no stage overwrites what it is still reading.
                StereoFrame out;
                stage->process (&frame, &out);
                frame = out;
            }
            // Exact equality, not a tolerance: the stages must do the same arithmetic in the same
            // order as the rack.
            ASSERT_EQ (frame.left, buffer.getSample (0, i)) << block << ":" << i;
            ASSERT_EQ (frame.right, buffer.getSample (1, i)) << block << ":" << i;
        }
    }
}

namespace
{
// A null from createModule is handed on unprepared, so a caller can test for it.
std::unique_ptr<brimvale::SynthModule> preparedStage (const char* typeId)
{
    auto module = createModule (getModuleRegistry(), typeId);
    if (module != nullptr)
        module->prepare (48000.0);
    return module;
}

// Runs one frame. The module also takes up its knobs and modulation here, which is why tests step
// with silence after a change and before they read the unit.
StereoFrame step (brimvale::SynthModule& module, float left, float right)
{
    StereoFrame in { left, right }, out;
    module.process (&in, &out);
    return out;
}

// Both casts are to references, so a module that is not a Duskfold stage, or a unit of another
// type, throws std::bad_cast instead of giving a null. The result belongs to the module and must
// not outlive it.
template <typename Unit>
Unit& unitOf (brimvale::SynthModule& module)
{
    auto& stage = dynamic_cast<brimvale::plugins::duskfold::StageModuleBase&> (module);
    return dynamic_cast<Unit&> (stage.getUnit());
}
} // namespace

TEST (DuskfoldStages, ModulationIsClampedAndRoundedAndSelfFeedbackGatesTheCap)
{
    auto delay = preparedStage ("plugin.duskfold.delay");
    ASSERT_NE (delay, nullptr);
    const int feedback = delay->findParamIndex ("delayFeedback");
    const int self = delay->findParamIndex ("delaySelfFeedback");
    // The knob keeps 1.1 throughout and the cap acts on the way to the unit: 1.0 while
    // self-feedback is off, and the full 1.1 as soon as it is on, without the knob being touched
    // again.
    delay->knobs[(size_t) feedback] = 1.1f;
    step (*delay, 0.0f, 0.0f);
    EXPECT_FLOAT_EQ (unitOf<brvl_duskfold::dsk83::Delay> (*delay).feedback, 1.0f);
    delay->knobs[(size_t) self] = 1.0f;
    step (*delay, 0.0f, 0.0f);
    EXPECT_FLOAT_EQ (unitOf<brvl_duskfold::dsk83::Delay> (*delay).feedback, 1.1f);

    auto chorus = preparedStage ("plugin.duskfold.chorus");
    // Far beyond the top of the range, so the unit must be given the limit of 10 Hz and not the
    // sum.
    chorus->modulation[(size_t) chorus->findParamIndex ("chorusRate")] = 50.0f;
    step (*chorus, 0.0f, 0.0f);
    EXPECT_FLOAT_EQ (unitOf<brvl_duskfold::dsk83::Chorus> (*chorus).rateHz, 10.0f);

    auto phaser = preparedStage ("plugin.duskfold.phaser");
    const int stages = phaser->findParamIndex ("phaserStages");
    // The knob is at index 1 ("4"); 1.4 rounds to 1, 1.6 to 2, and the ends hold.
    const std::pair<float, int> modulated[] = { { 0.4f, 4 }, { 0.6f, 6 }, { -9.0f, 2 }, { 30.0f, 12 } };
    for (const auto& [m, expected] : modulated)
    {
        phaser->modulation[(size_t) stages] = m;
        step (*phaser, 0.0f, 0.0f);
        EXPECT_EQ (unitOf<brvl_duskfold::dsk83::Phaser> (*phaser).stages, expected) << m;
    }
}

TEST (DuskfoldStages, AStageSwitchedOffPassesItsInputOnceItsFadeHasRunAndSurvivesABadSample)
{
    auto reverb = preparedStage ("plugin.duskfold.reverb");
    // 0.1 s of signal first, so that the reverb has a tail which would show in the output if the
    // switched-off stage still let it through.
    for (int i = 0; i < 4800; ++i)
        step (*reverb, signalAt (0, i), signalAt (1, i));
    reverb->knobs[(size_t) reverb->findParamIndex ("reverbOn")] = 0.0f;
    for (int i = 0; i < 960; ++i) // the 20 ms fade
        step (*reverb, 0.0f, 0.0f);
    for (int i = 0; i < 100; ++i)
    {
        // Compared exactly: after the fade the input must come out untouched, not merely scaled by
        // a gain close to 1.
        const auto out = step (*reverb, signalAt (0, i), signalAt (1, i));
        ASSERT_EQ (out.left, signalAt (0, i));
        ASSERT_EQ (out.right, signalAt (1, i));
    }

    auto delay = preparedStage ("plugin.duskfold.delay");
    // One bad frame, with a different kind of bad value on each side, goes in as the delay's very
    // first input.
    step (*delay, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity());
    double energy = 0.0;
    for (int i = 0; i < 24000; ++i)
    {
        const auto out = step (*delay, signalAt (0, i), signalAt (1, i));
        ASSERT_TRUE (std::isfinite (out.left) && std::isfinite (out.right));
        energy += (double) out.left * out.left;
    }
    // Rules out a stage that stays finite by falling silent. The left tone alone has a mean square
    // of 0.045, or about 1080 over these 24000 samples, so 100 leaves ample room for the mix.
    EXPECT_GT (energy, 100.0);
}

//==============================================================================
namespace
{
using P = BrimvaleZuzaderAudioProcessor;

// Block outputs of a patch whose oscillator plays A4 from the first block on.
std::vector<float> playPatch (P& p, int blocks)
{
    // The note goes on in the first block and is never released, so it is held to the end. Blocks
    // of 256 also differ from the 32 the rack runs in, and the left channel alone is returned.
    p.prepareToPlay (48000.0, 256);
    std::vector<float> out;
    juce::AudioBuffer<float> buffer (2, 256);
    for (int b = 0; b < blocks; ++b)
    {
        buffer.clear();
        juce::MidiBuffer midi;
        if (b == 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, 69, (juce::uint8) 100), 0);
        p.processBlock (buffer, midi);
        for (int i = 0; i < 256; ++i)
            out.push_back (buffer.getSample (0, i));
    }
    return out;
}

// An oscillator through a Duskfold card (phaser on, its own right time and
// reverb mix) into the output; the card's id.
int buildCardPatch (P& p)
{
    // The batch lives until the function returns, so the edits below, the card's own settings
    // included, fall within it.
    P::EditBatch batch (p);
    p.clearPatch();
    const int osc = p.addModule ("osc.basic", 60, 60);
    const int card = p.addModule ("plugin.duskfold", 360, 80);
    // The output stands far to the right to leave room for a split: four stages 300 apart,
    // starting at the card's 360, reach 1260.
    const int out = p.addModule ("io.audioOut", 1700, 60);
    p.addCable (osc, "audioOut", card, "audioIn");
    p.addCable (card, "audioOut", out, "audioIn");
    auto* hosted = dynamic_cast<brimvale::plugins::HostedCard*> (p.findModule (card)->module.get());
    auto* duskfold = hosted != nullptr ? dynamic_cast<DuskfoldAudioProcessor*> (hosted->getHostedProcessor().get()) : nullptr;
    // A card that is missing or hosts something else gives -1, which the callers assert against.
    // The ASSERT macros cannot be used here, as they need a void function.
    if (duskfold == nullptr)
        return -1;
    setPlain (*duskfold, "phaserOn", 1.0f);
    setPlain (*duskfold, "delayTimeR", 180.0f);
    setPlain (*duskfold, "reverbMix", 60.0f);
    return card;
}
} // namespace

TEST (DuskfoldSplit, TheChainStandsWhereTheCardWasAndSoundsLikeIt)
{
    P withCard;
    const int card = buildCardPatch (withCard);
    ASSERT_GE (card, 0);
    const auto* cardInstance = withCard.findModule (card);
    // Copied as numbers from the first patch. The chain is made in a second patch built the same
    // way, so its stages can be measured against this point.
    const juce::Point<int> at (cardInstance->x, cardInstance->y);
    const auto cardOut = playPatch (withCard, 120);

    P withChain;
    {
        const int other = buildCardPatch (withChain);
        ASSERT_GE (other, 0);
        // Two cables before the split, and so five after it.
        const int before = (int) withChain.cables.size();
        EXPECT_EQ (withChain.explodeToPatch (other), "Duskfold");
        EXPECT_EQ (withChain.findModuleOfType ("plugin.duskfold"), -1);
        // Three cables inside the chain, and the card's two moved onto its ends.
        EXPECT_EQ ((int) withChain.cables.size(), before + 3);
    }
    const char* const order[] = { "chorus", "delay", "phaser", "reverb" };
    // With the card at x = 360, the stages belong at 360, 660, 960 and 1260, all at the card's
    // height.
    for (int i = 0; i < 4; ++i)
    {
        const int id = withChain.findModuleOfType (juce::String ("plugin.duskfold.") + order[i]);
        ASSERT_GE (id, 0) << order[i];
        const auto* stage = withChain.findModule (id);
        EXPECT_EQ (stage->x, at.x + 300 * i) << order[i];
        EXPECT_EQ (stage->y, at.y) << order[i];
    }
    const int phaser = withChain.findModuleOfType ("plugin.duskfold.phaser");
    // Settings made on the card must arrive in the stages' knobs: the phaser is off by default,
    // and 180 ms is not the right side's default of 375.
    EXPECT_EQ (withChain.findModule (phaser)->module->getKnobValue ("phaserOn"), 1.0f);
    EXPECT_NEAR (withChain.findModule (withChain.findModuleOfType ("plugin.duskfold.delay"))->module->getKnobValue ("delayTimeR"),
                 180.0f, 1e-3f);

    // The card runs one block of 32 behind the patch; otherwise the same samples.
    const auto chainOut = playPatch (withChain, 120);
    ASSERT_EQ (cardOut.size(), chainOut.size());
    // Two silent outputs would match as well, so the chain has to be heard first.
    EXPECT_GT (rms (chainOut, 0, chainOut.size()), 0.01);
    // Card sample 32 is set against chain sample 0. The card's first 32 samples have no
    // counterpart and are left out, as are the chain's last 32.
    for (size_t i = 32; i < cardOut.size(); ++i)
        ASSERT_EQ (cardOut[i], chainOut[i - 32]) << i;
}

TEST (DuskfoldSplit, AChainThatCannotBeMadeWhollyLeavesNothingBehind)
{
    P p;
    p.clearPatch();
    DuskfoldAudioProcessor hosted;
    // Without the `&` this is a full copy, kept for putting things back, while `live` below is the
    // registry that the program uses.
    const auto registry = getModuleRegistry();
    auto& live = getModuleRegistry();
    // With the phaser's type gone, the third of the four stages cannot be created, so the layout
    // fails partway through the chain. Erasing also moves entries, so pointers into the registry
    // taken earlier would no longer hold.
    live.erase (std::remove_if (live.begin(), live.end(), [] (const auto& e) { return e.info.id == "plugin.duskfold.phaser"; }),
                live.end());
    brimvale::plugins::PatchPlacer placer (p, { 100, 50 });
    const auto ids = brimvale::plugins::duskfold::layOutDuskfoldChain (placer, hosted, 0, 0);
    // Put back before the first check, because the registry is shared with the other tests and
    // must be whole however the checks turn out.
    live = registry;
    // The result is all or nothing: even the stages whose types are still registered report -1,
    // and the patch must hold neither modules nor cables.
    for (const int id : ids)
        EXPECT_EQ (id, -1);
    EXPECT_TRUE (p.getModuleIds().empty());
    EXPECT_TRUE (p.cables.empty());
}

TEST (DuskfoldCard, TheExamplePlaysAnA4ThroughTheRackInTheStrictRender)
{
    const auto example = juce::File (BRIMVALE_TEST_SOURCE_DIR).getChildFile ("examples/duskfold-card.brim");
    ASSERT_TRUE (example.existsAsFile());
    const auto rendered = brimvale::test::renderHalfSecondOfA4 (example, true, 0.8);
    ASSERT_EQ (rendered.error, juce::String());
    // The ranges below reach up to sample 30000, and the iterators built from x are not checked,
    // so a shorter render must stop the test here.
    ASSERT_GT (rendered.left.size(), 30000u);
    const auto& x = rendered.left;
    for (const float v : x)
        ASSERT_TRUE (std::isfinite (v));
    // The held note: 440 Hz well above its neighbours; after the release the
    // delay and the reverb still sound.
    const double a4 = brimvale::test::toneAmplitude (std::vector<float> (x.begin() + 4800, x.begin() + 19200), 440.0, rendered.sampleRate);
    // 523 Hz is a tone that the example does not play. Measured over the same 14400 samples, it
    // shows how much any frequency would read, so the A4 must stand out eightfold and not just
    // exceed a fixed level.
    const double off = brimvale::test::toneAmplitude (std::vector<float> (x.begin() + 4800, x.begin() + 19200), 523.0, rendered.sampleRate);
    EXPECT_GT (a4, 0.02);
    EXPECT_GT (a4, 8.0 * off);
    // Half a second is 24000 samples at 48 kHz, so this range lies after the release, where a dry
    // note would be fading or gone.
    EXPECT_GT (rms (x, 26000, 30000), 1e-4);
}
