// Harmonara's processor: the harmonic model, its saved state (bit-exact
// round trips, damaged and hostile states that change nothing or load
// bounded and finite), the parameter push, the gain ramp, long blocks and a
// voice taken for a note past the sixteenth.

#include <gtest/gtest.h>

#include "HarmonaraTestRig.h"

#include <cmath>
#include <limits>
#include <set>

using namespace HarmonaraTest;
using namespace brvl_harmonara;

namespace
{
juce::XmlElement* sourceOf (juce::XmlElement& state, int index)
{
    if (auto* harmonics = state.getChildByName ("Harmonics"))
        for (auto* s : harmonics->getChildIterator())
            if (s->getIntAttribute ("index") == index)
                return s;
    return nullptr;
}

bool allParametersFinite (HarmonaraProcessor& p)
{
    for (auto* parameter : p.getParameters())
        if (! std::isfinite (parameter->getValue()))
            return false;
    for (int s = 0; s < 2; ++s)
        for (int i = 0; i < 63; ++i)
            if (! std::isfinite (p.getLevel (s, i)))
                return false;
    return true;
}
} // namespace

TEST (HarmonaraModel, SetHarmonicClampsAndIgnoresOutsideIndices)
{
    HarmonaraProcessor p;
    auto xml = stateXmlOf (p);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "PARAMS");
    EXPECT_EQ (xml->getStringAttribute ("soundName"), "Init");
    EXPECT_EQ (xml->getChildElement (xml->getNumChildElements() - 1)->getTagName(), "Harmonics");
    EXPECT_TRUE (sourceOf (*xml, 1)->getStringAttribute ("levels").startsWith ("1.0000,0.5000,0.3333,0.2500"));
    EXPECT_TRUE (sourceOf (*xml, 2)->getStringAttribute ("groups").startsWith ("0,1,2,3,0,1"));

    p.prepareToPlay (48000.0, 32);
    juce::AudioBuffer<float> buffer (2, 32);
    juce::MidiBuffer midi;
    p.processBlock (buffer, midi);
    ASSERT_FALSE (p.isParameterPushPending());

    p.setHarmonic (0, 5, 1.7f, 9);
    EXPECT_EQ (p.getLevel (0, 5), 1.0f);
    EXPECT_EQ (p.getBus (0, 5), 3);
    EXPECT_TRUE (p.isParameterPushPending());
    p.processBlock (buffer, midi);

    struct Case
    {
        int source, index;
    };
    for (auto c : { Case { 2, 0 }, Case { -1, 0 }, Case { 0, 63 }, Case { 1, -1 } })
    {
        p.setHarmonic (c.source, c.index, 0.3f, 1);
        EXPECT_FALSE (p.isParameterPushPending()) << c.source << " " << c.index;
    }
    // A level that is no number takes the harmonic's default.
    p.setHarmonic (1, 3, std::numeric_limits<float>::quiet_NaN(), -4);
    EXPECT_EQ (p.getLevel (1, 3), 0.25f);
    EXPECT_EQ (p.getBus (1, 3), 0);

    p.resetSource (0);
    EXPECT_EQ (p.getLevel (0, 5), 1.0f / 6.0f);
    EXPECT_EQ (p.getBus (0, 5), 1);
}

TEST (HarmonaraState, RoundTripsBitExactAndRestoresLevelsToFourPlaces)
{
    HarmonaraProcessor a;
    set (a, "s1_cutoff", 1234.5f);
    set (a, "lfoShape", 2.0f);
    set (a, "dftBand7_gain", 0.37f);
    a.setHarmonic (1, 10, 0.123456f, 2);
    a.setSoundName ("Sheet");
    const auto first = stateOf (a);

    HarmonaraProcessor b;
    b.setStateInformation (first.getData(), (int) first.getSize());
    EXPECT_EQ (b.getSoundName(), "Sheet");
    EXPECT_NEAR (b.getPlainValue ("s1_cutoff"), 1234.5f, 0.01f);
    EXPECT_EQ (b.getPlainValue ("lfoShape"), 2.0f);
    EXPECT_EQ (b.getLevel (1, 10), 0.1235f);
    EXPECT_EQ (b.getBus (1, 10), 2);
    const auto second = stateOf (b);
    HarmonaraProcessor c;
    c.setStateInformation (second.getData(), (int) second.getSize());
    EXPECT_EQ (stateOf (c), second);

    // Twice saved, the same bytes: nothing drifts.
    juce::MemoryBlock again;
    b.getStateInformation (again);
    EXPECT_EQ (again, second);
}

TEST (HarmonaraState, PartialStatesFillInTheirDefaults)
{
    HarmonaraProcessor source;
    set (source, "s2_level", 0.25f);
    source.setHarmonic (0, 0, 0.5f, 2);
    source.setSoundName ("Named");
    auto xml = stateXmlOf (source);

    // No "Harmonics" and no "soundName": default spectrum, name "Init", the
    // parameters kept.
    auto bare = std::make_unique<juce::XmlElement> (*xml);
    bare->removeChildElement (bare->getChildByName ("Harmonics"), true);
    bare->removeAttribute ("soundName");
    HarmonaraProcessor p;
    p.setHarmonic (0, 0, 0.1f, 3);
    restore (p, *bare);
    EXPECT_EQ (p.getLevel (0, 0), 1.0f);
    EXPECT_EQ (p.getBus (0, 0), 0);
    EXPECT_EQ (p.getSoundName(), "Init");
    EXPECT_NEAR (p.getPlainValue ("s2_level"), 0.25f, 1e-6f);

    // A source of index 3 or none is ignored; ten levels set harmonics 1 to
    // 10 and leave the rest at 1/n; a piece that is no number reads as 0.
    auto edited = std::make_unique<juce::XmlElement> (*xml);
    auto* harmonics = edited->getChildByName ("Harmonics");
    sourceOf (*edited, 2)->setAttribute ("index", 3);
    auto* indexless = harmonics->createNewChildElement ("Source");
    indexless->setAttribute ("levels", "0,0,0");
    auto* s1 = sourceOf (*edited, 1);
    s1->setAttribute ("levels", "0.1,0.2,0.3,0.4,0.5,0.6,0.7,0.8,x,1.0");
    s1->removeAttribute ("groups");
    restore (p, *edited);
    EXPECT_EQ (p.getLevel (0, 0), 0.1f);
    EXPECT_EQ (p.getLevel (0, 8), 0.0f);
    EXPECT_EQ (p.getLevel (0, 9), 1.0f);
    EXPECT_EQ (p.getLevel (0, 10), 1.0f / 11.0f);
    EXPECT_EQ (p.getBus (0, 9), 1);
    EXPECT_EQ (p.getLevel (1, 0), 1.0f); // source 2 kept the defaults
    EXPECT_EQ (p.getSoundName(), "Named");
}

// Damaged and hostile states: each leaves the sound that was there, or
// loads bounded with only finite values.
TEST (HarmonaraState, HostileStatesChangeNothingOrLoadFinite)
{
    HarmonaraProcessor reference;
    set (reference, "s1_cutoff", 777.0f);
    reference.setHarmonic (0, 2, 0.9f, 1);
    reference.setSoundName ("Kept");
    const auto good = stateOf (reference);
    const auto goodXml = stateXmlOf (reference);

    const auto binaryOf = [] (const juce::String& text) {
        juce::MemoryBlock block;
        block.append ("VC2!", 4);
        const auto utf8 = text.toUTF8();
        const auto length = (juce::uint32) utf8.sizeInBytes();
        block.append (&length, 4);
        block.append (utf8.getAddress(), utf8.sizeInBytes());
        return block;
    };

    std::string deepText;
    for (int i = 0; i < 100000; ++i)
        deepText += "<PARAMS>";
    const juce::String deep (deepText);
    juce::MemoryBlock huge (good);
    huge.setSize ((size_t) 50 << 20, true);

    struct Refused
    {
        const char* name;
        juce::MemoryBlock bytes;
    };
    juce::MemoryBlock truncated (good.getData(), good.getSize() / 2);
    std::vector<Refused> refused {
        { "truncated", truncated },
        { "100,000 deep", binaryOf (deep) },
        { "50 MB", huge },
        { "another root", binaryOf ("<Other soundName=\"x\"/>") },
        { "not XML", juce::MemoryBlock ("garbage", 7) },
    };
    for (auto& r : refused)
    {
        HarmonaraProcessor p;
        p.setStateInformation (good.getData(), (int) good.getSize());
        p.setStateInformation (r.bytes.getData(), (int) r.bytes.getSize());
        EXPECT_EQ (stateOf (p), good) << r.name;
        EXPECT_TRUE (p.isParameterPushPending()) << r.name;
    }

    // "nan" values keep the parameter's current value; "nan" levels take
    // their defaults; a million "levels" entries cost no more than 63.
    auto poisoned = std::make_unique<juce::XmlElement> (*goodXml);
    for (auto* param : poisoned->getChildWithTagNameIterator ("PARAM"))
        if (param->getStringAttribute ("id") == "s1_cutoff" || param->getStringAttribute ("id") == "masterGain")
            param->setAttribute ("value", "nan");
    sourceOf (*poisoned, 1)->setAttribute ("levels", "nan,inf,-nan,0.5");
    std::string many;
    for (int i = 0; i < 1000000; ++i)
        many += "1,";
    sourceOf (*poisoned, 2)->setAttribute ("levels", juce::String (many));
    poisoned->setTagName ("params");

    HarmonaraProcessor p;
    p.setStateInformation (good.getData(), (int) good.getSize());
    restore (p, *poisoned);
    EXPECT_TRUE (allParametersFinite (p));
    EXPECT_NEAR (p.getPlainValue ("s1_cutoff"), 777.0f, 0.01f);
    EXPECT_NEAR (p.getPlainValue ("masterGain"), 0.7f, 1e-6f);
    EXPECT_EQ (p.getLevel (0, 0), 1.0f);
    EXPECT_EQ (p.getLevel (0, 1), 0.5f);
    EXPECT_EQ (p.getLevel (0, 3), 0.5f);
    EXPECT_EQ (p.getLevel (1, 62), 1.0f);
    // The tree keeps its own spelling, so the next save reads back to itself.
    auto saved = stateXmlOf (p);
    EXPECT_EQ (saved->getTagName(), "PARAMS");
    const auto next = stateOf (p);
    HarmonaraProcessor q;
    q.setStateInformation (next.getData(), (int) next.getSize());
    EXPECT_EQ (stateOf (q), next);

    const auto left = renderNote (p, 48000.0, 60, 0.1);
    EXPECT_TRUE (std::all_of (left.begin(), left.end(), [] (float x) { return std::isfinite (x); }));
}

TEST (HarmonaraProcessor, PushesAfterConstructionPrepareAndRestoreAndRebuildsFormantsOnlyForBands)
{
    HarmonaraProcessor p;
    EXPECT_TRUE (p.isParameterPushPending());
    p.prepareToPlay (48000.0, 64);
    juce::AudioBuffer<float> buffer (2, 64);
    juce::MidiBuffer midi;
    p.processBlock (buffer, midi);
    EXPECT_FALSE (p.isParameterPushPending());
    const int rebuilds = p.getFormantRebuildCount();

    set (p, "s1_cutoff", 900.0f);
    p.processBlock (buffer, midi);
    EXPECT_EQ (p.getFormantRebuildCount(), rebuilds);
    EXPECT_EQ (p.getHarmonaraVoice (15)->engines[0].cutoff, p.getPlainValue ("s1_cutoff"));

    set (p, "dftBand4_gain", 0.5f);
    p.processBlock (buffer, midi);
    EXPECT_EQ (p.getFormantRebuildCount(), rebuilds + 1);
    EXPECT_GT (*std::max_element (p.getFormantTable().curve.begin(), p.getFormantTable().curve.end()), 1.5f);

    for (auto step : { 0, 1 })
    {
        if (step == 0)
            p.prepareToPlay (44100.0, 64);
        else
        {
            const auto state = stateOf (p);
            p.setStateInformation (state.getData(), (int) state.getSize());
        }
        EXPECT_TRUE (p.isParameterPushPending()) << step;
        p.processBlock (buffer, midi);
        EXPECT_FALSE (p.isParameterPushPending()) << step;
    }

    juce::AudioProcessor::BusesLayout mono, stereo;
    mono.outputBuses.add (juce::AudioChannelSet::mono());
    stereo.outputBuses.add (juce::AudioChannelSet::stereo());
    stereo.inputBuses.add (juce::AudioChannelSet::mono());
    EXPECT_FALSE (p.isBusesLayoutSupported (mono));
    EXPECT_TRUE (p.isBusesLayoutSupported (stereo));
}

// 0.7 -> 1.5 ramps linearly over 20 ms (882 samples at 44.1 kHz); before
// the first prepare there is no ramp and the gain applies at once.
TEST (HarmonaraProcessor, MasterGainRampsLinearlyOverTwentyMilliseconds)
{
    HarmonaraProcessor p;
    EXPECT_EQ (p.getGainRampLength(), 0);
    p.prepareToPlay (44100.0, 1024);
    EXPECT_EQ (p.getGainRampLength(), 882);

    // A held note in one processor, its twin at gain 1.5 from the start: the
    // ratio of the two is the ramp.
    HarmonaraProcessor twin;
    set (twin, "masterGain", 1.5f);
    juce::AudioBuffer<float> a (2, 1024), b (2, 1024);
    for (auto* q : { &p, &twin })
    {
        q->prepareToPlay (44100.0, 1024);
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (1, 48, 1.0f), 0);
        juce::AudioBuffer<float> warm (2, 1024);
        for (int i = 0; i < 8; ++i)
        {
            q->processBlock (warm, midi);
            midi.clear();
        }
    }
    set (p, "masterGain", 1.5f);
    juce::MidiBuffer none;
    p.processBlock (a, none);
    twin.processBlock (b, none);
    for (int i : { 0, 100, 441, 881 })
    {
        ASSERT_GT (std::abs (b.getSample (0, i)), 1e-4f) << i;
        const float expected = (0.7f + 0.8f * (float) (i + 1) / 882.0f) / 1.5f;
        EXPECT_NEAR (a.getSample (0, i) / b.getSample (0, i), expected, 2e-3f) << i;
    }
    for (int i : { 882, 900, 1023 })
        EXPECT_NEAR (a.getSample (0, i), b.getSample (0, i), 1e-6f) << i;

    HarmonaraProcessor unprepared;
    set (unprepared, "masterGain", 1.5f);
    juce::AudioBuffer<float> c (2, 16);
    unprepared.processBlock (c, none);
    EXPECT_EQ (unprepared.getGainRampLength(), 0);
}

// A block of 8192 samples renders as its pieces would, without growing the
// voices' scratch buffers.
TEST (HarmonaraProcessor, LongBlocksRenderLikeShortOnes)
{
    std::vector<float> halves[2];
    for (int run = 0; run < 2; ++run)
    {
        HarmonaraProcessor p;
        const int block = run == 0 ? 8192 : 512;
        p.prepareToPlay (48000.0, block);
        juce::AudioBuffer<float> buffer (2, block);
        for (int done = 0; done < 16384; done += block)
        {
            juce::MidiBuffer midi;
            if (done == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, 60, 0.9f), 0);
            buffer.clear();
            p.processBlock (buffer, midi);
            halves[run].insert (halves[run].end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + block);
        }
    }
    ASSERT_EQ (halves[0].size(), halves[1].size());
    EXPECT_GT (*std::max_element (halves[0].begin(), halves[0].end()), 0.01f);
    EXPECT_EQ (halves[0], halves[1]);
}

// Sixteen held notes take every voice; a seventeenth takes over the oldest
// voice that holds neither the lowest nor the highest note, stopped without
// a tail: its new note starts from silence, and the others play on.
TEST (HarmonaraProcessor, ASeventeenthNoteTakesAVoiceThatStartsFromSilence)
{
    HarmonaraProcessor p;
    for (const auto* id : { "s1_ampA", "s2_ampA" })
        set (p, id, 1.0f); // a second's attack: one sample of it from silence stays near 0
    constexpr int block = 512;
    p.prepareToPlay (48000.0, block);
    juce::AudioBuffer<float> buffer (2, block);
    const auto run = [&] (juce::MidiBuffer midi) {
        buffer.clear();
        p.processBlock (buffer, midi);
    };
    juce::MidiBuffer chord;
    for (int note = 40; note < 56; ++note)
        chord.addEvent (juce::MidiMessage::noteOn (1, note, 0.8f), 0);
    run (chord);
    for (int b = 0; b < 140; ++b) // 1.5 s: every voice past its attack
        run ({});

    const auto voiceOf = [&p] (int note) -> HarmonaraVoice* {
        for (int i = 0; i < numVoices; ++i)
            if (auto* v = p.getHarmonaraVoice (i); v != nullptr && v->getCurrentlyPlayingNote() == note)
                return v;
        return nullptr;
    };
    auto* taken = voiceOf (41);
    ASSERT_NE (taken, nullptr);
    for (const auto& e : taken->engines)
        ASSERT_GT (e.ampEnvelope.value, 0.5f) << "held at its sustain";

    // The new key at the block's last sample: one sample of the new note.
    juce::MidiBuffer key;
    key.addEvent (juce::MidiMessage::noteOn (1, 84, 0.8f), block - 1);
    run (key);
    EXPECT_EQ (voiceOf (84), taken);
    std::multiset<int> notes;
    for (int i = 0; i < numVoices; ++i)
        notes.insert (p.getHarmonaraVoice (i)->getCurrentlyPlayingNote());
    std::multiset<int> expected { 40, 84 };
    for (int note = 42; note < 56; ++note)
        expected.insert (note);
    EXPECT_EQ (notes, expected);
    for (const auto& e : taken->engines)
    {
        EXPECT_LT (e.ampEnvelope.value, 0.001f) << "the new note starts from amplitude 0";
        EXPECT_NEAR (e.noteFrequency, 1046.5f, 0.1f);
    }
}
