// Swayband: its tables and seeded steps, the band's travel (Strength, Note
// Lock, Midi lock), the tempo echo, NaN at the input, its state, the card in
// the registry and the example played through the render command.

#include "CardRenderSupport.h"
#include "SignalTestSupport.h"
#include "TestSupport.h"
#include "engine/BrimvaleZuzaderAudioProcessor.h"
#include "engine/ModuleRegistry.h"
#include "hosted/swayband/SwaybandEditor.h"
#include "hosted/swayband/SwaybandProcessor.h"
#include "hosting/HostedPluginModule.h"
#include "hosting/StoredPlayHead.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

using namespace brvl_swayband;
using brimvale::test::toneAmplitude;

namespace
{
void setParam (SwaybandAudioProcessor& p, const juce::String& id, float plain)
{
    auto* parameter = p.parameters.getParameter (id);
    ASSERT_NE (parameter, nullptr) << id;
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (plain));
}

float plainOf (SwaybandAudioProcessor& p, const juce::String& id)
{
    return p.parameters.getRawParameterValue (id)->load();
}

// A mono signal through the processor in blocks of `block`, both channels
// fed the same; the left channel back.
std::vector<float> run (SwaybandAudioProcessor& p, const std::vector<float>& in, int block = 32,
                        std::vector<float>* right = nullptr)
{
    std::vector<float> out (in.size());
    if (right != nullptr)
        right->assign (in.size(), 0.0f);
    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    for (size_t start = 0; start < in.size(); start += (size_t) block)
    {
        const int n = (int) std::min ((size_t) block, in.size() - start);
        buffer.setSize (2, n, false, false, true);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < n; ++i)
                buffer.setSample (c, i, in[start + (size_t) i]);
        p.processBlock (buffer, midi);
        for (int i = 0; i < n; ++i)
        {
            out[start + (size_t) i] = buffer.getSample (0, i);
            if (right != nullptr)
                (*right)[start + (size_t) i] = buffer.getSample (1, i);
        }
    }
    return out;
}

std::vector<float> noise (int n, float level, int seed = 3)
{
    juce::Random random (seed);
    std::vector<float> x ((size_t) n);
    for (auto& v : x)
        v = level * (2.0f * random.nextFloat() - 1.0f);
    return x;
}

// The band's target at the end of every 32-sample block over `seconds`.
std::vector<float> targetsOver (SwaybandAudioProcessor& p, double seconds)
{
    std::vector<float> targets;
    juce::AudioBuffer<float> buffer (2, 32);
    juce::MidiBuffer midi;
    for (int b = 0; b < (int) (seconds * 48000.0 / 32.0); ++b)
    {
        buffer.clear();
        p.processBlock (buffer, midi);
        targets.push_back (p.lastTargetHz());
    }
    return targets;
}
} // namespace

TEST (SwaybandProcessor, TempoTablesStepHashAndLockList)
{
    EXPECT_EQ (cycleBeatsForSpeed (-3), 16.0);
    EXPECT_EQ (cycleBeatsForSpeed (7), 0.5);
    EXPECT_EQ (cycleBeatsForSpeed (99), 0.125);
    EXPECT_EQ (delayBeatsForSpeed (5), 0.75);
    EXPECT_EQ (delayBeatsForSpeed (10), 4.0);
    for (int s = -2000; s < 2000; ++s)
    {
        const float h = stepHash (s + 1.0);
        ASSERT_TRUE (h >= 0.0f && h < 1.0f) << s;
    }
    EXPECT_NE (stepHash (1.0), stepHash (102.0)); // Seed 0 and Seed 1 begin apart

    std::vector<float> list;
    collectLockFrequencies (200.0f, 4000.0f, (1 << 0) | (1 << 7), list);
    ASSERT_EQ (list.size(), 8u);
    EXPECT_NEAR (list.front(), 261.63f, 0.01f);
    EXPECT_NEAR (list.back(), 3136.0f, 0.05f);
    EXPECT_TRUE (std::is_sorted (list.begin(), list.end()));
    collectLockFrequencies (300.0f, 310.0f, 1, list); // no C in the range
    EXPECT_TRUE (list.empty());
}

// Strength 0 holds every shape at the geometric middle of the range,
// sqrt (200 x 4000); the limits may come in either order.
TEST (SwaybandProcessor, StrengthZeroHoldsTheMiddleOfTheRange)
{
    for (int shape = 0; shape < 8; ++shape)
        for (const bool swapped : { false, true })
        {
            SwaybandAudioProcessor p;
            setParam (p, "strength", 0.0f);
            setParam (p, "modType", (float) shape);
            if (swapped)
            {
                setParam (p, "lowLimit", 4000.0f);
                setParam (p, "highLimit", 200.0f);
            }
            p.prepareToPlay (48000.0, 32);
            targetsOver (p, 0.5);
            EXPECT_NEAR (p.currentCentreHz.load(), 894.43f, 0.05f) << shape << swapped;
        }
}

// Note Lock on C and G over 200 Hz - 4 kHz: every step lands on one of the
// eight C and G frequencies, Random and the shapes alike.
TEST (SwaybandProcessor, NoteLockVisitsOnlyTheLockedNotes)
{
    std::vector<float> lock;
    collectLockFrequencies (200.0f, 4000.0f, (1 << 0) | (1 << 7), lock);
    for (const int shape : { 0, 1, 2, 6 })
    {
        SwaybandAudioProcessor p;
        setParam (p, "noteLock", 1.0f);
        setParam (p, "speed", 11.0f); // 1/32: a step every 1/16 s at 120 BPM
        setParam (p, "modType", (float) shape);
        p.prepareToPlay (48000.0, 32);
        std::set<float> visited;
        for (float t : targetsOver (p, 4.0))
        {
            ASSERT_NE (std::find (lock.begin(), lock.end(), t), lock.end()) << shape << " " << t;
            visited.insert (t);
        }
        EXPECT_GE (visited.size(), 5u) << shape;
        EXPECT_EQ (p.lockFrequencyList(), lock);
    }
}

// Lock to Midi In: free until a note is held, then on its pitch class in
// every octave within the limits, and free again after all-notes-off.
TEST (SwaybandProcessor, MidiLockFollowsHeldNotesUntilAllNotesOff)
{
    SwaybandAudioProcessor p;
    setParam (p, "midiLock", 1.0f);
    setParam (p, "speed", 11.0f);
    p.prepareToPlay (48000.0, 32);
    juce::AudioBuffer<float> buffer (2, 32);
    auto block = [&] (juce::MidiBuffer midi) {
        buffer.clear();
        p.processBlock (buffer, midi);
        return p.lastTargetHz();
    };
    std::vector<float> e;
    collectLockFrequencies (200.0f, 4000.0f, 1 << 4, e);
    ASSERT_EQ (e.size(), 4u);

    int offE = 0;
    for (int b = 0; b < 400; ++b)
        offE += std::find (e.begin(), e.end(), block ({})) == e.end() ? 1 : 0;
    EXPECT_GT (offE, 350);

    juce::MidiBuffer on;
    on.addEvent (juce::MidiMessage::noteOn (1, 64, (juce::uint8) 100), 0);
    block (on);
    EXPECT_EQ (p.heldPitchClasses.load(), 1 << 4);
    for (int b = 0; b < 400; ++b)
        ASSERT_NE (std::find (e.begin(), e.end(), block ({})), e.end()) << b;

    juce::MidiBuffer off;
    off.addEvent (juce::MidiMessage::allNotesOff (1), 0);
    block (off);
    EXPECT_EQ (p.heldPitchClasses.load(), 0);
    offE = 0;
    for (int b = 0; b < 400; ++b)
        offE += std::find (e.begin(), e.end(), block ({})) == e.end() ? 1 : 0;
    EXPECT_GT (offE, 350);
}

// The held notes the editor outlines, event by event: channels are not told
// apart, a note-on of velocity 0 releases, all-sound-off clears like
// all-notes-off, and other messages (a long system message among them)
// change nothing.
TEST (SwaybandProcessor, HeldPitchClassesFollowEveryKindOfNoteEvent)
{
    SwaybandAudioProcessor p;
    p.prepareToPlay (48000.0, 32);
    juce::AudioBuffer<float> buffer (2, 32);
    const juce::uint8 longMessage[24] {};
    const struct
    {
        const char* what;
        juce::MidiMessage message;
        int held; // pitch classes after the event
    } steps[] = {
        { "C4 on channel 1", juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 1 << 0 },
        { "E5 on channel 16", juce::MidiMessage::noteOn (16, 76, (juce::uint8) 1), (1 << 0) | (1 << 4) },
        { "system message", juce::MidiMessage::createSysExMessage (longMessage, (int) sizeof (longMessage)),
          (1 << 0) | (1 << 4) },
        { "pitch bend", juce::MidiMessage::pitchWheel (1, 9000), (1 << 0) | (1 << 4) },
        { "C4 off on channel 9", juce::MidiMessage::noteOff (9, 60), 1 << 4 },
        { "E5 on at velocity 0", juce::MidiMessage::noteOn (3, 76, (juce::uint8) 0), 0 },
        { "G2 on", juce::MidiMessage::noteOn (2, 43, (juce::uint8) 90), 1 << 7 },
        { "all sound off", juce::MidiMessage::allSoundOff (5), 0 },
        { "A1 on", juce::MidiMessage::noteOn (1, 33, (juce::uint8) 90), 1 << 9 },
        { "all notes off", juce::MidiMessage::allNotesOff (1), 0 },
    };
    for (const auto& step : steps)
    {
        juce::MidiBuffer midi;
        midi.addEvent (step.message, 0);
        buffer.clear();
        p.processBlock (buffer, midi);
        EXPECT_EQ (p.heldPitchClasses.load(), step.held) << step.what;
    }
}

// The 1/8. echo at 120 BPM is 0.375 s, 18000 samples at 48 kHz: an impulse's
// band ringing comes back that far later at Delay Vol times its level.
TEST (SwaybandProcessor, TheDottedEighthEchoIsEighteenThousandSamples)
{
    SwaybandAudioProcessor p;
    setParam (p, "strength", 0.0f);
    setParam (p, "autopan", 0.0f);
    setParam (p, "delayVol", 0.5f);
    p.prepareToPlay (48000.0, 32);
    run (p, std::vector<float> (96000, 0.0f)); // the echo time glides there first
    EXPECT_NEAR (p.echoTimeSamples(), 18000.0, 1e-6);

    std::vector<float> in (40000, 0.0f);
    in[0] = 1.0f;
    const auto out = run (p, in);
    size_t direct = 0, echo = 18000;
    for (size_t i = 0; i < 18000; ++i)
        if (std::abs (out[i]) > std::abs (out[direct]))
            direct = i;
    for (size_t i = 18000; i < 36000; ++i)
        if (std::abs (out[i]) > std::abs (out[echo]))
            echo = i;
    EXPECT_EQ (echo - direct, 18000u);
    EXPECT_GT (std::abs (out[direct]), 0.01f);
    for (size_t i = 0; i < 18000; ++i)
        ASSERT_NEAR (out[18000 + i], 0.5f * out[i], 1e-4f) << i;
}

// The longest echo, a bar at 120 BPM, is 96000 samples: the echo time glides
// all the way there, so the echo comes back on the beat. A glide in single
// precision moves by less than half a step of its float once it is some
// fifteen samples short and stays there, off the beat for good.
TEST (SwaybandProcessor, TheLongestEchoGlidesAllTheWayToTheBar)
{
    constexpr double rate = 48000.0, bar = 96000.0;
    const float c = 1.0f - std::exp (-1.0f / ((float) rate * 0.08f));
    float single = 0.0f;
    for (int i = 0; i < 400000; ++i)
        single += c * ((float) bar - single);
    ASSERT_GT (bar - single, 8.0) << "a float glide stalls short of a long echo time";

    SwaybandAudioProcessor p;
    setParam (p, "strength", 0.0f);
    setParam (p, "autopan", 0.0f);
    setParam (p, "delayVol", 0.5f);
    setParam (p, "delaySpeed", 9.0f); // "1 bar"
    p.prepareToPlay (rate, 32);
    run (p, std::vector<float> (192000, 0.0f));
    EXPECT_NEAR (p.echoTimeSamples(), bar, 1e-6);

    std::vector<float> in (200000, 0.0f);
    in[0] = 1.0f;
    const auto out = run (p, in);
    size_t direct = 0, echo = 96000 - 1000;
    for (size_t i = 0; i < 96000 - 1000; ++i)
        if (std::abs (out[i]) > std::abs (out[direct]))
            direct = i;
    for (size_t i = echo; i < 96000 + 1000; ++i)
        if (std::abs (out[i]) > std::abs (out[echo]))
            echo = i;
    ASSERT_GT (std::abs (out[direct]), 0.01f);
    EXPECT_EQ (echo - direct, 96000u);
    EXPECT_NEAR (out[echo], 0.5f * out[direct], 1e-4f);
}

// One NaN at the input, then a sine: the filter and the echo line keep
// nothing of it, so the block after it is finite and the band sounds.
TEST (SwaybandProcessor, ANaNSampleLatchesNeitherFilterNorEcho)
{
    SwaybandAudioProcessor p;
    setParam (p, "strength", 0.0f);
    setParam (p, "delayVol", 0.7f);
    setParam (p, "dist", 0.5f);
    p.prepareToPlay (48000.0, 32);
    auto in = brimvale::test::sineTone (894.43, 48000.0, 48000, 0.3f);
    in[100] = std::numeric_limits<float>::quiet_NaN();
    in[101] = std::numeric_limits<float>::infinity();
    const auto out = run (p, in);
    for (size_t i = 128; i < out.size(); ++i)
        ASSERT_TRUE (std::isfinite (out[i])) << i;
    EXPECT_GT (brimvale::test::rmsOf (out, 128, 4800), 0.05);
    EXPECT_TRUE (std::isfinite (p.currentCentreHz.load()));
}

// While the host plays, the band at a song position depends only on that
// position, the settings and Seed: two instances started at the same bar
// give the same output sample for sample; another Seed another one.
TEST (SwaybandProcessor, TheSameSongPositionMovesTheSameWay)
{
    auto render = [] (int seed, double startPpq) {
        SwaybandAudioProcessor p;
        setParam (p, "seed", (float) seed);
        setParam (p, "skewAmt", 0.4f);
        p.prepareToPlay (48000.0, 32);
        brimvale::plugins::StoredPlayHead head;
        p.setPlayHead (&head);
        const auto in = noise (48000, 0.4f);
        std::vector<float> out (in.size());
        juce::AudioBuffer<float> buffer (2, 480);
        juce::MidiBuffer midi;
        for (size_t start = 0; start < in.size(); start += 480)
        {
            head.position = brimvale::plugins::makeCountedPosition ((juce::int64) start, 48000.0, 100.0, true);
            head.position.setPpqPosition (startPpq + 100.0 / 60.0 * (double) start / 48000.0);
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < 480; ++i)
                    buffer.setSample (c, i, in[start + (size_t) i]);
            p.processBlock (buffer, midi);
            for (int i = 0; i < 480; ++i)
                out[start + (size_t) i] = buffer.getSample (0, i);
        }
        p.setPlayHead (nullptr);
        return out;
    };
    const auto a = render (5, 32.0), b = render (5, 32.0);
    EXPECT_EQ (a, b);
    EXPECT_NE (a, render (6, 32.0));
    EXPECT_NE (a, render (5, 36.5));
}

// A state is taken as the value-tree state takes a tree: children and
// attributes it does not know stay and are saved again, and of two children
// naming one parameter the last one sets it (a "nan" among them is guarded
// and keeps what the parameter held, wherever it stands).
TEST (SwaybandProcessor, AStateIsTakenWholeAndItsLastWordCounts)
{
    SwaybandAudioProcessor a;
    setParam (a, "fine", 12.0f);
    juce::MemoryBlock saved;
    a.getStateInformation (saved);
    auto xml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize());
    ASSERT_NE (xml, nullptr);
    xml->setAttribute ("uiZoom", "1.5");
    xml->createNewChildElement ("Notes")->setAttribute ("text", "kept");
    for (auto [id, value] : { std::pair { "lowLimit", "300" }, { "lowLimit", "500" }, { "seed", "7" }, { "seed", "nan" },
                              { "fine", "nan" }, { "fine", "-30" } })
    {
        auto* param = xml->createNewChildElement ("PARAM");
        param->setAttribute ("id", id);
        param->setAttribute ("value", value);
    }
    juce::MemoryBlock edited;
    juce::AudioProcessor::copyXmlToBinary (*xml, edited);

    SwaybandAudioProcessor b;
    setParam (b, "seed", 41.0f);
    b.setStateInformation (edited.getData(), (int) edited.getSize());
    EXPECT_FLOAT_EQ (plainOf (b, "lowLimit"), 500.0f);
    EXPECT_EQ (plainOf (b, "seed"), 41.0f);
    EXPECT_EQ (plainOf (b, "fine"), -30.0f);

    juce::MemoryBlock again;
    b.getStateInformation (again);
    auto back = juce::AudioProcessor::getXmlFromBinary (again.getData(), (int) again.getSize());
    ASSERT_NE (back, nullptr);
    EXPECT_EQ (back->getStringAttribute ("uiZoom"), "1.5");
    ASSERT_NE (back->getChildByName ("Notes"), nullptr);
    EXPECT_EQ (back->getChildByName ("Notes")->getStringAttribute ("text"), "kept");
    for (auto* param : back->getChildIterator())
        EXPECT_TRUE (std::isfinite (param->getDoubleAttribute ("value"))) << param->getStringAttribute ("id");

    // What it saves reads back to the same in another instance.
    SwaybandAudioProcessor c;
    c.setStateInformation (again.getData(), (int) again.getSize());
    juce::MemoryBlock third;
    c.getStateInformation (third);
    EXPECT_EQ (third, again);
    EXPECT_FLOAT_EQ (plainOf (c, "lowLimit"), 500.0f);
    EXPECT_EQ (plainOf (c, "seed"), 41.0f);
}

// Values typed into a knob are read as JUCE reads them (the leading number,
// 0 for none), in the unit shown; only text that reads as no finite number
// keeps the value.
TEST (SwaybandProcessor, ValueTextsAndTypedValues)
{
    SwaybandAudioProcessor p;
    struct Case
    {
        const char* id;
        float value;
        const char* text;
    };
    const Case cases[] = {
        { "volWet", 0.35f, "35 %" },   { "lowLimit", 440.0f, "440 Hz" }, { "highLimit", 4000.0f, "4.00 kHz" },
        { "fine", -12.0f, "-12 ct" }, { "bandwidth", 0.35f, "0.35 oct" }, { "skewSpeed", 0.25f, "0.25 Hz" },
    };
    for (const auto& c : cases)
    {
        auto* parameter = p.parameters.getParameter (c.id);
        EXPECT_EQ (parameter->getText (parameter->convertTo0to1 (c.value), 32), c.text) << c.id;
        EXPECT_NEAR (parameter->convertFrom0to1 (parameter->getValueForText (c.text)), c.value, 0.002f) << c.id;
    }
    setParam (p, "volDry", 0.5f);
    setParam (p, "lowLimit", 300.0f);
    const Case typed[] = {
        { "volDry", 0.5f, "nan" }, { "volDry", 1.5f, "1e39" },    { "lowLimit", 20000.0f, "inf kHz" },
        { "volDry", 0.0f, "-inf" },
        { "volDry", 0.0f, "loud" }, { "volDry", 0.0f, "" },       { "lowLimit", 20.0f, "low" },
        { "volDry", 0.75f, " 75 % wet" }, { "lowLimit", 2500.0f, "2.5k" },
    };
    for (const auto& c : typed)
    {
        auto* parameter = p.parameters.getParameter (c.id);
        EXPECT_NEAR (parameter->convertFrom0to1 (parameter->getValueForText (c.text)), c.value, 0.002f)
            << c.id << " '" << c.text << "'";
    }
    EXPECT_EQ (p.parameters.getParameter ("note7")->getName (32), "Note G");
    EXPECT_EQ (p.getParameters().size(), SwaybandAudioProcessor::numParameters);
}

TEST (SwaybandProcessor, StateRoundTripsAndHostileStatesChangeNothing)
{
    SwaybandAudioProcessor a;
    setParam (a, "lowLimit", 321.5f);
    setParam (a, "speed", 3.0f);
    setParam (a, "seed", 417.0f);
    setParam (a, "note4", 1.0f);
    juce::MemoryBlock saved;
    a.getStateInformation (saved);

    SwaybandAudioProcessor b;
    b.setStateInformation (saved.getData(), (int) saved.getSize());
    juce::MemoryBlock again;
    b.getStateInformation (again);
    EXPECT_EQ (saved, again);
    EXPECT_EQ (plainOf (b, "seed"), 417.0f);
    EXPECT_EQ (plainOf (b, "lowLimit"), plainOf (a, "lowLimit"));

    auto stateOf = [] (const juce::String& xml) {
        juce::MemoryBlock m;
        if (auto e = juce::parseXML (xml))
            juce::AudioProcessor::copyXmlToBinary (*e, m);
        return m;
    };
    const juce::MemoryBlock hostile[] = {
        juce::MemoryBlock ("garbage", 7),
        stateOf ("<Parameters><PARAM id=\"seed\" value=\"3\"/></Parameters>"),
        [&saved] {
            // The whole state with two values that are no numbers: those two
            // keep what they held.
            auto xml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize());
            for (auto* param : xml->getChildIterator())
                if (param->getStringAttribute ("id") == "lowLimit" || param->getStringAttribute ("id") == "fine")
                    param->setAttribute ("value", param->getStringAttribute ("id") == "fine" ? "inf" : "nan");
            juce::MemoryBlock m;
            juce::AudioProcessor::copyXmlToBinary (*xml, m);
            return m;
        }(),
        juce::MemoryBlock (saved.getData(), saved.getSize() / 2),
        {},
    };
    for (const auto& state : hostile)
    {
        b.setStateInformation (state.getData(), (int) state.getSize());
        juce::MemoryBlock now;
        b.getStateInformation (now);
        EXPECT_EQ (now, saved);
    }
}

TEST (SwaybandEditor, ReadoutNamesTheNoteAndThePan)
{
    EXPECT_EQ (bandReadout (440.0f, -0.35f), "440 Hz  A4   pan 35 L");
    EXPECT_EQ (bandReadout (261.63f, 0.01f), "262 Hz  C4   pan C");
    EXPECT_EQ (bandReadout (19000.0f, 0.5f), "19000 Hz  D10   pan 50 R");
    EXPECT_NEAR (SwaybandAudioProcessorEditor::xForFrequency (20.0f), 40.0f, 1e-4f);
    EXPECT_NEAR (SwaybandAudioProcessorEditor::xForFrequency (20000.0f), 950.0f, 1e-3f);
}

//==============================================================================
namespace
{
std::shared_ptr<juce::AudioProcessor> hostedOf (BrimvaleZuzaderAudioProcessor& patch, int id)
{
    if (auto* instance = patch.findModule (id))
        if (auto* card = dynamic_cast<brimvale::plugins::HostedCard*> (instance->module.get()))
            return card->getHostedProcessor();
    return nullptr;
}

// Noise at 0.25 through a Swayband card (or straight, without one) into the
// output, saved and rendered; the card's parameters as given.
std::vector<float> renderNoise (const juce::File& folder, const juce::String& name, bool withCard,
                                const std::vector<std::pair<const char*, float>>& settings)
{
    BrimvaleZuzaderAudioProcessor patch;
    {
        BrimvaleZuzaderAudioProcessor::EditBatch batch (patch);
        patch.clearPatch();
        const int source = patch.addModule ("osc.noise", 60, 60);
        const int out = patch.addModule ("io.audioOut", 1380, 60);
        patch.setModuleParameter (source, "level", 0.25f);
        if (withCard)
        {
            const int card = patch.addModule ("plugin.swayband", 360, 60);
            patch.addCable (source, "audioOut", card, "audioIn");
            patch.addCable (card, "audioOut", out, "audioIn");
            auto processor = hostedOf (patch, card);
            EXPECT_NE (processor, nullptr);
            if (auto* sway = dynamic_cast<SwaybandAudioProcessor*> (processor.get()))
                for (const auto& [id, value] : settings)
                    setParam (*sway, id, value);
        }
        else
            patch.addCable (source, "audioOut", out, "audioIn");
    }
    const auto file = folder.getChildFile (name + ".brim");
    EXPECT_TRUE (patch.savePatchFile (file));
    const auto r = brimvale::test::renderHalfSecondOfA4 (file, true);
    EXPECT_EQ (r.error, juce::String());
    return r.left;
}
} // namespace

TEST (SwaybandCard, RegisteredWithItsLatencyTailAndPorts)
{
    const auto* type = findModuleType (getModuleRegistry(), "plugin.swayband");
    ASSERT_NE (type, nullptr);
    EXPECT_EQ (type->info.name, "Swayband");
    EXPECT_EQ (type->info.category, 3);
    EXPECT_EQ (type->info.colour, 0xff2fd1c0u);
    EXPECT_TRUE (type->info.description.startsWith ("Shiftwell Swayband: a band-pass that jumps"));
    juce::StringArray ports;
    for (const auto& port : type->info.ports)
        ports.add (port.id);
    EXPECT_EQ (ports.joinIntoString (","), "audioIn,midiIn,audioOut");

    auto module = createModule (getModuleRegistry(), "plugin.swayband");
    auto* card = dynamic_cast<brimvale::plugins::HostedPluginModule*> (module.get());
    ASSERT_NE (card, nullptr);
    card->prepare (48000.0);
    EXPECT_EQ (card->getLatencySamples(), 32);
    auto processor = card->getHostedProcessor();
    ASSERT_NE (dynamic_cast<SwaybandAudioProcessor*> (processor.get()), nullptr);
    EXPECT_EQ (processor->getTailLengthSeconds(), 4.0);
    EXPECT_TRUE (processor->acceptsMidi());
    EXPECT_TRUE (processor->hasEditor());

    // One NaN into the card, then a sine: finite and sounding within a block.
    StereoFrame in[2], out[3];
    double energy = 0.0;
    for (int i = 0; i < 9600; ++i)
    {
        const float x = i == 40 ? std::numeric_limits<float>::quiet_NaN()
                                : 0.3f * (float) std::sin (0.117 * (double) i);
        in[0] = { x, x };
        card->process (in, out);
        if (i >= 40 + 64)
        {
            ASSERT_TRUE (std::isfinite (out[0].left) && std::isfinite (out[0].right)) << i;
            energy += (double) out[0].left * out[0].left;
        }
    }
    EXPECT_GT (energy, 1.0);
}

// The example: the A4 through the card as it comes, through the render
// command with --strict. The band moves, the tone stays at 440 Hz.
TEST (SwaybandCard, ExamplePlaysTheA4ThroughTheMovingBand)
{
    const auto patch = juce::File (BRIMVALE_TEST_SOURCE_DIR).getChildFile ("examples/swayband-card.brim");
    const auto r = brimvale::test::renderHalfSecondOfA4 (patch, true);
    ASSERT_EQ (r.error, juce::String());
    ASSERT_GT (r.left.size(), 24000u);
    for (float x : r.left)
        ASSERT_TRUE (std::isfinite (x));
    const std::vector<float> held (r.left.begin() + 2400, r.left.begin() + 24000);
    EXPECT_GT (brimvale::test::rmsOf (held, 0, held.size()), 0.003);
    EXPECT_GT (toneAmplitude (held, 440.0, r.sampleRate), 8.0 * toneAmplitude (held, 610.0, r.sampleRate));

    // The same patch renders the same file again, sample for sample.
    const auto again = brimvale::test::renderHalfSecondOfA4 (patch, true);
    EXPECT_EQ (again.left, r.left);
    EXPECT_EQ (again.right, r.right);
}

// Through the render command: Strength 0 over 200 Hz - 4 kHz passes noise
// at 894.43 Hz at unity and an octave either side well below; the same Seed
// renders identically and another Seed does not.
TEST (SwaybandCard, RenderedBandSitsWhereItsSettingsSay)
{
    brimvale::test::TemporaryFolder temp;
    const auto dry = renderNoise (temp.folder, "dry", false, {});
    const auto held = renderNoise (temp.folder, "held", true, { { "strength", 0.0f }, { "autopan", 0.0f } });
    ASSERT_EQ (dry.size(), held.size());
    ASSERT_GT (dry.size(), 48000u);
    auto gainAt = [&] (double hz) { return toneAmplitude (held, hz, 48000.0) / toneAmplitude (dry, hz, 48000.0); };
    EXPECT_NEAR (gainAt (894.43), 1.0, 0.05);
    EXPECT_LT (gainAt (447.2), 0.45);
    EXPECT_LT (gainAt (1788.9), 0.45);

    const auto a = renderNoise (temp.folder, "a", true, { { "seed", 12.0f } });
    const auto b = renderNoise (temp.folder, "b", true, { { "seed", 12.0f } });
    const auto c = renderNoise (temp.folder, "c", true, { { "seed", 13.0f } });
    EXPECT_EQ (a, b);
    EXPECT_NE (a, c);
}

//==============================================================================
namespace
{
double hashOf (double x)
{
    const double s = std::sin (12.9898 * x) * 43758.5453;
    return s - std::floor (s);
}
} // namespace

// A band held at the middle of 200 Hz - 4 kHz (Strength 0), Fine moving it:
// a tone's level is the band-pass of that many octaves (k = (p - 1) / sqrt p,
// p = 2^Bandwidth, the analog k s / (s^2 + k s + 1) warped at its centre),
// times drive / tanh (drive) while Dist drives it gently, times Vol Wet, plus
// the dry tone times Vol Dry.
TEST (SwaybandSound, AHeldBandPassesATonePerItsWidthFineDistAndMix)
{
    struct Case
    {
        float bandwidth, fine, dist, volDry, volWet;
        double probeOverCentre;
    };
    const Case cases[] = {
        { 0.35f, 0.0f, 0.0f, 0.0f, 1.0f, 1.0 },    { 0.35f, 0.0f, 0.0f, 0.0f, 1.0f, 1.25 },
        { 0.35f, 0.0f, 0.0f, 0.0f, 1.0f, 0.7 },    { 2.0f, 0.0f, 0.0f, 0.0f, 1.0f, 2.0 },
        { 0.05f, 0.0f, 0.0f, 0.0f, 1.0f, 1.03 },   { 0.35f, 100.0f, 0.0f, 0.0f, 1.0f, 1.0 },
        { 0.35f, -70.0f, 0.0f, 0.0f, 1.0f, 1.0 },  { 0.35f, 0.0f, 1.0f, 0.0f, 1.0f, 1.0 },
        { 0.35f, 0.0f, 0.4f, 0.0f, 0.5f, 1.1 },    { 0.35f, 0.0f, 0.0f, 1.5f, 0.0f, 1.4 },
        { 0.35f, 0.0f, 0.0f, 0.6f, 2.0f, 1.0 },    { 0.2f, 0.0f, 0.0f, 1.0f, 1.0f, 1.15 },
    };
    constexpr double rate = 48000.0, middle = 894.427191;
    for (const auto& c : cases)
    {
        SwaybandAudioProcessor p;
        setParam (p, "strength", 0.0f);
        setParam (p, "autopan", 0.0f);
        setParam (p, "bandwidth", c.bandwidth);
        setParam (p, "fine", c.fine);
        setParam (p, "dist", c.dist);
        setParam (p, "volDry", c.volDry);
        setParam (p, "volWet", c.volWet);
        p.prepareToPlay (rate, 32);
        const double centre = middle * std::pow (2.0, plainOf (p, "fine") / 1200.0);
        const double probe = middle * c.probeOverCentre; // from the middle, so Fine shows
        const double pw = std::pow (2.0, (double) plainOf (p, "bandwidth")), k = (pw - 1.0) / std::sqrt (pw);
        const std::complex<double> s (0.0, std::tan (juce::MathConstants<double>::pi * probe / rate)
                                               / std::tan (juce::MathConstants<double>::pi * centre / rate));
        const std::complex<double> band = k * s / (s * s + k * s + 1.0);
        const double drive = 1.0 + 14.0 * plainOf (p, "dist");
        const double driven = plainOf (p, "dist") > 0.001f ? drive / std::tanh (drive) : 1.0;
        const double expected = std::abs ((double) plainOf (p, "volWet") * driven * band + (double) plainOf (p, "volDry"));
        constexpr float amplitude = 0.001f; // small enough that the drive stays linear
        const auto out = run (p, brimvale::test::sineTone (probe, rate, 48000, amplitude));
        EXPECT_NEAR (toneAmplitude (out, probe, rate, 24000) / amplitude, expected, 0.01 + 0.01 * expected)
            << "bandwidth " << c.bandwidth << " fine " << c.fine << " dist " << c.dist << " dry " << c.volDry << " wet "
            << c.volWet << " at " << c.probeOverCentre;
    }
    // Driven hard, Dist 1 never passes 1 / tanh (15).
    SwaybandAudioProcessor hard;
    setParam (hard, "strength", 0.0f);
    setParam (hard, "dist", 1.0f);
    hard.prepareToPlay (rate, 32);
    const auto loud = run (hard, brimvale::test::sineTone (middle, rate, 24000, 1.0f));
    EXPECT_LE (brimvale::test::peakOf (loud), 1.0f / std::tanh (15.0f) * 1.4142136f + 1e-5f);
    EXPECT_GT (brimvale::test::peakOf (loud, 12000), 0.95f);
}

// Free running at 120 BPM with Speed 1/16 (8 steps a second), the band's
// target at the end of a block is exp (ln lo + R (ln hi - ln lo)), R the
// shape at the phase (and Skew) of that block's last sample.
TEST (SwaybandSound, EachShapeMovesTheBandAlongItsCurve)
{
    struct Case
    {
        int shape;
        float skewAmt;
        int block;
    };
    const Case cases[] = {
        { 0, 0.0f, 100 }, { 0, 0.0f, 1234 }, { 1, 0.0f, 100 }, { 1, 0.0f, 777 }, { 2, 0.0f, 60 },  { 2, 0.0f, 950 },
        { 3, 0.0f, 30 },  { 3, 0.0f, 150 },  { 4, 0.0f, 80 },  { 5, 0.0f, 80 },  { 6, 0.0f, 1500 }, { 7, 0.0f, 1500 },
        { 4, 1.0f, 420 }, { 0, 0.6f, 999 },
    };
    constexpr double rate = 48000.0, lnLo = 5.298317366548036, lnHi = 8.294049640102028; // ln 200, ln 4000
    for (const auto& c : cases)
    {
        SwaybandAudioProcessor p;
        setParam (p, "speed", 9.0f); // "1/16"
        setParam (p, "modType", (float) c.shape);
        setParam (p, "skewAmt", c.skewAmt);
        setParam (p, "seed", 4.0f);
        p.prepareToPlay (rate, 32);
        const auto targets = targetsOver (p, (c.block + 1.5) * 32.0 / rate); // blocks 0 .. block
        const double j = c.block * 32.0 + 31.0;
        const double t = j / rate, v = j * 8.0 / rate + std::sin (2.0 * juce::MathConstants<double>::pi * 0.25 * t) * 0.45 * plainOf (p, "skewAmt");
        const double step = std::floor (v), u = v - step, seedOff = 101.0 * 4.0 + 1.0;
        double r = hashOf (step + seedOff);
        switch (c.shape)
        {
            case 1: r = hashOf (step + seedOff) + (3.0 - 2.0 * u) * u * u * (hashOf (step + 1.0 + seedOff) - hashOf (step + seedOff)); break;
            case 2: r = 0.5 + 0.5 * std::sin (2.0 * juce::MathConstants<double>::pi * v); break;
            case 3: r = 1.0 - std::abs (2.0 * u - 1.0); break;
            case 4: r = u; break;
            case 5: r = 1.0 - u; break;
            case 6: r = std::fmod (step, 8.0) / 7.0; break;
            case 7: r = (7.0 - std::fmod (step, 8.0)) / 7.0; break;
            default: break;
        }
        EXPECT_NEAR (targets.back(), std::exp (lnLo + r * (lnHi - lnLo)), 2e-3 * std::exp (lnLo + r * (lnHi - lnLo)))
            << "shape " << c.shape << " skew " << c.skewAmt << " block " << c.block;
    }
}

// Autopan 1: each step's pan is 2 hash (1.618 s + seed offset + 7777) - 1,
// reached within 30 ms, and the band keeps its power, left^2 + right^2 =
// 2 band^2, wherever it stands.
TEST (SwaybandSound, AutopanPutsEachStepAtItsOwnPlaceAtEqualPower)
{
    constexpr double rate = 48000.0;
    const auto render = [&] (float autopan, std::vector<float>& right) {
        SwaybandAudioProcessor p;
        setParam (p, "strength", 0.0f);
        setParam (p, "autopan", autopan);
        p.prepareToPlay (rate, 32);
        return run (p, brimvale::test::sineTone (894.427191, rate, 48000, 0.2f), 32, &right);
    };
    std::vector<float> right, centredRight;
    const auto left = render (1.0f, right);
    const auto centred = render (0.0f, centredRight);
    for (size_t i = 0; i < left.size(); ++i)
        ASSERT_NEAR (left[i] * left[i] + right[i] * right[i], 2.0f * centred[i] * centred[i], 1e-5f) << i;
    // 1/8 at 120 BPM: a step every 0.25 s; the last 0.1 s of each is settled.
    for (int step = 1; step < 4; ++step)
    {
        const double pan = 2.0 * hashOf (1.618 * step + 1.0 + 7777.0) - 1.0;
        const double angle = (pan + 1.0) * juce::MathConstants<double>::pi / 4.0;
        const auto from = (size_t) (step * 12000 + 7000), to = (size_t) (step * 12000 + 11900);
        const double l = brimvale::test::rmsOf (left, from, to), r = brimvale::test::rmsOf (right, from, to);
        const double c = brimvale::test::rmsOf (centred, from, to);
        EXPECT_NEAR (l / c, std::cos (angle) * std::sqrt (2.0), 0.02) << step;
        EXPECT_NEAR (r / c, std::sin (angle) * std::sqrt (2.0), 0.02) << step;
    }
}
