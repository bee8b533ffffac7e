#include "EnvUtilTestRig.h"
#include "modules/midi/DiscardMidiModule.h"
#include "modules/midi/GraphicMidiAddModule.h"
#include "modules/midi/MidiLearnModule.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

using brimvale::test::ModuleRig;

namespace
{
constexpr double rate = 48000.0;

struct Note
{
    int note;
    bool on;
    bool operator== (const Note& o) const { return note == o.note && on == o.on; }
};

std::ostream& operator<< (std::ostream& s, const Note& n) { return s << (n.on ? "+" : "-") << n.note; }

std::vector<Note> transform (brimvale::SynthModule& m, int note, bool on, int capacity = 16)
{
    MidiNoteEvent out[16];
    const int k = m.transformMidi ({ note, on ? 0.7f : 0.0f, on }, out, capacity);
    std::vector<Note> notes;
    for (int i = 0; i < k; ++i)
    {
        if (out[i].on)
            EXPECT_FLOAT_EQ (out[i].velocity, 0.7f) << "the incoming velocity";
        notes.push_back ({ out[i].note, out[i].on });
    }
    return notes;
}

std::vector<Note> ons (std::initializer_list<int> notes)
{
    std::vector<Note> v;
    for (int n : notes)
        v.push_back ({ n, true });
    return v;
}

std::vector<Note> offs (std::initializer_list<int> notes)
{
    std::vector<Note> v;
    for (int n : notes)
        v.push_back ({ n, false });
    return v;
}
} // namespace

TEST (ChordTransformers, ChordsAndTheirRelease)
{
    struct Case
    {
        const char* type;
        std::vector<std::pair<const char*, float>> knobs;
        int root;
        std::vector<Note> chord;
    };
    const Case cases[] = {
        { "util.midiadd", {}, 60, ons ({ 60, 64, 67, 72, 48 }) },
        { "util.midiadd", { { "note1", 12.0f }, { "note3", 12.0f } }, 60, ons ({ 60, 72, 67, 48 }) },
        { "util.midiadd", {}, 120, ons ({ 120, 124, 127, 108 }) },
        { "util.midiadd", { { "note1", 0.0f } }, 60, ons ({ 60, 67, 72, 48 }) },
        { "util.graphicmidiadd", {}, 60, ons ({ 60, 64, 59, 55, 45, 33 }) },
        { "util.graphicmidiadd", { { "chord", 4.0f } }, 60, ons ({ 60, 64, 67, 71 }) },
        { "util.graphicmidiadd",
          { { "note1", 24.0f }, { "note2", 30.0f }, { "note3", 0.0f }, { "note4", 0.0f }, { "note5", 0.0f } },
          100,
          ons ({ 100, 124 }) },
        { "util.graphicmidiadd",
          { { "note1", 12.0f }, { "note2", 12.0f }, { "note3", 0.0f }, { "note4", 0.0f }, { "note5", 0.0f } },
          60,
          ons ({ 60, 72 }) },
    };
    for (auto& c : cases)
    {
        ModuleRig rig (c.type, rate);
        for (auto& [id, value] : c.knobs)
            rig.set (id, value);
        auto& m = *rig.module;
        EXPECT_EQ (transform (m, c.root, true), c.chord) << c.type << " " << c.root;

        // Knobs moved while the chord sounds do not change what its note-off releases.
        m.setParameter ("note1", -3.0f);
        std::vector<Note> released;
        for (auto& n : c.chord)
            released.push_back ({ n.note, false });
        EXPECT_EQ (transform (m, c.root, false), released) << c.type;
        EXPECT_TRUE (transform (m, c.root, false).empty());
    }

    // A second note-on of the same key first releases its chord.
    ModuleRig again ("util.midiadd", rate);
    transform (*again.module, 60, true);
    const auto second = transform (*again.module, 60, true);
    ASSERT_EQ (second.size(), 10u);
    EXPECT_EQ (std::vector<Note> (second.begin(), second.begin() + 5), offs ({ 60, 64, 67, 72, 48 }));

    // A modulation link on an offset revoices the next chord.
    ModuleRig modulated ("util.midiadd", rate);
    modulated.module->modulation[0] = 1.0f; // note1: 4 + 1
    EXPECT_EQ (transform (*modulated.module, 60, true)[1], (Note { 65, true }));

    // No room: nothing is written beyond it.
    ModuleRig tight ("util.graphicmidiadd", rate);
    EXPECT_EQ (transform (*tight.module, 60, true, 2).size(), 2u);
}

TEST (ChordTransformers, PresetsFollowTheNoteKnobs)
{
    ModuleRig rig ("util.graphicmidiadd", rate);
    auto& m = *rig.module;
    m.setParameter ("chord", 2.0f); // Minor 9th
    const float minor9[] = { 3, 7, 10, 14, 0, 0, 0 };
    for (int k = 0; k < 7; ++k)
        EXPECT_FLOAT_EQ (m.getKnobValue ("note" + juce::String (k + 1)), minor9[k]) << k;
    m.setParameter ("note4", 0.0f);
    EXPECT_FLOAT_EQ (m.getKnobValue ("chord"), 1.0f); // Minor 7th
    m.setParameter ("note4", 13.0f);
    EXPECT_FLOAT_EQ (m.getKnobValue ("chord"), 5.0f); // Custom
    m.setParameter ("chord", 5.0f);
    EXPECT_FLOAT_EQ (m.getKnobValue ("note4"), 13.0f); // Custom changes nothing
}

TEST (ChordTransformers, VisualNoteText)
{
    struct Case
    {
        const char* text;
        double note;
    };
    const Case cases[] = { { "c#4", 61 }, { "60", 60 }, { "H", 60 }, { "", 0 },    { "Bb3", 58 },
                           { "C-1", 0 },  { " g9 ", 127 }, { "G10", 127 }, { "C", 12 }, { "#4", 60 } };
    for (auto& c : cases)
        EXPECT_DOUBLE_EQ (GraphicMidiAddModule::textToNote (c.text), c.note) << c.text;

    EXPECT_EQ (GraphicMidiAddModule::noteToText (60.0), "C4");
    EXPECT_EQ (GraphicMidiAddModule::noteToText (0.4), "C-1");
    EXPECT_EQ (GraphicMidiAddModule::noteToText (127.0), "G9");
    EXPECT_EQ (GraphicMidiAddModule::noteToText (60.5), "C#4"); // halves away from zero

    ModuleRig rig ("util.graphicmidiadd", rate);
    auto& m = dynamic_cast<GraphicMidiAddModule&> (*rig.module);
    ChordKeyboard keyboard (m);
    EXPECT_EQ (keyboard.getNoteLine(), "A1  A2  G3  B3  C4  E4");
    EXPECT_EQ (keyboard.getOffsetLine(), "-27 -15 -5 -1 +4 st");
    m.setParameter ("chord", 5.0f);
    for (int k = 1; k <= 7; ++k)
        m.setParameter ("note" + juce::String (k), 0.0f);
    m.setParameter ("visual", 100.0f);
    m.setParameter ("note1", 24.0f);
    m.setParameter ("note2", 30.0f);
    EXPECT_TRUE (keyboard.refresh());
    EXPECT_EQ (keyboard.getOffsetLine(), "+24 +30 st   (1 off the keyboard)");
    m.setParameter ("note1", 0.0f);
    m.setParameter ("note2", 0.0f);
    keyboard.refresh();
    EXPECT_EQ (keyboard.getOffsetLine(), "every Note off");
}

// The keyboard lights the reference note in the accent and the rest of the
// chord in the lighter chord colour; other keys stay plain.
TEST (ChordTransformers, KeyboardLightsTheChordOnTheReferenceNote)
{
    ModuleRig rig ("util.graphicmidiadd", rate);
    auto& m = dynamic_cast<GraphicMidiAddModule&> (*rig.module);
    ChordKeyboard keyboard (m); // C4 with the DnB chord: A1 A2 G3 B3 C4 E4
    keyboard.setSize (240, 96);  // keys C1..B4: 28 white keys 230 / 28 wide from x = 5; keys from y = 20, 58 high
    juce::Image image (juce::Image::ARGB, 240, 96, true);
    {
        juce::Graphics g (image);
        keyboard.paintEntireComponent (g, false);
    }
    const float w = 230.0f / 28.0f;
    const auto white = [&] (int index) { return image.getPixelAt ((int) (5.0f + (index + 0.5f) * w), 60); };
    const juce::Colour accent (0xffffc35a), chord (0xffffe3b4), plain (0xffd8d8d8);
    struct Case
    {
        int index;
        juce::Colour colour;
    };
    // White keys counted from C1: A1 5, A2 12, G3 18, B3 20, C4 21, D4 22, E4 23.
    for (auto c : { Case { 21, accent }, Case { 5, chord }, Case { 12, chord }, Case { 18, chord }, Case { 20, chord },
                    Case { 23, chord }, Case { 22, plain }, Case { 0, plain }, Case { 27, plain } })
        EXPECT_EQ (white (c.index), c.colour) << c.index;
    // C#4, a black key outside the chord, over C4 and D4.
    EXPECT_EQ (image.getPixelAt ((int) (5.0f + 22.0f * w), 25), juce::Colour (0xff222222));
}

TEST (DiscardMidi, BoxesDropNoteOnsOnly)
{
    ModuleRig rig ("util.discardmidi", rate);
    auto& m = *rig.module;
    rig.set ("nc4", 1.0f); // E
    for (int e : { 4, 28, 64, 124 })
    {
        EXPECT_TRUE (transform (m, e, true).empty()) << e;
        EXPECT_EQ (transform (m, e, false), offs ({ e })) << "an E still gets its note-off";
    }
    EXPECT_EQ (transform (m, 60, true), ons ({ 60 }));

    m.modulation[0] = 0.7f; // a link opens box C although its knob is off
    EXPECT_TRUE (transform (m, 48, true).empty());
    m.modulation[0] = 0.0f;

    rig.set ("all", 1.0f);
    EXPECT_TRUE (transform (m, 61, true).empty());
    EXPECT_EQ (transform (m, 61, false), offs ({ 61 }));
    EXPECT_TRUE (transform (m, 61, false, 0).empty());

    DiscardMidiGrid grid (dynamic_cast<DiscardMidiModule&> (m));
    grid.setSize (200, 100);
    EXPECT_EQ (grid.paramAt ({ 10, 10 }), "nc0");
    EXPECT_EQ (grid.paramAt ({ 160, 60 }), "nc11");
    EXPECT_EQ (grid.paramAt ({ 100, 90 }), "all");
    EXPECT_EQ (grid.positionOf ("nc5"), juce::Point<int> (75, 37));
    EXPECT_EQ (grid.positionOf ("gain"), juce::Point<int> (-1, -1));
}

TEST (MidiLearn, LearnsAControlAndDrivesItsOutput)
{
    MidiControllerState controllers;
    ModuleRig rig ("io.midilearn", rate);
    auto& m = dynamic_cast<MidiLearnModule&> (*rig.module);
    m.controllers = &controllers;
    rig.set ("smooth", 0.0f);

    rig.step();
    EXPECT_FALSE (m.hasAbsoluteValue()) << "nothing drives a knob before the control moves";
    m.buttonPressed ("learn");
    rig.step();
    EXPECT_EQ (m.learnState.load(), MidiLearnModule::waiting);

    // A message that is no controller leaves it waiting.
    ++controllers.changeCount;
    controllers.lastTouched = -1;
    rig.step();
    EXPECT_EQ (m.learnState.load(), MidiLearnModule::waiting);

    controllers.cc[1] = 100.0f / 127.0f; // the mod wheel moves
    ++controllers.changeCount;
    controllers.lastTouched = 1;
    EXPECT_NEAR (rig.step().left, 100.0f / 127.0f, 1.0e-6f);
    EXPECT_EQ (m.learnState.load(), MidiLearnModule::idle);
    EXPECT_EQ (m.learnCount.load(), 1);
    EXPECT_FLOAT_EQ (m.getKnobValue ("source"), 2.0f);
    EXPECT_FLOAT_EQ (m.getKnobValue ("active"), 1.0f);
    EXPECT_TRUE (m.hasAbsoluteValue());
    EXPECT_EQ (m.getSubtitle(), " CC 1");

    // Low 80 %, High 20 % turns the sweep round.
    rig.set ("low", 80.0f).set ("high", 20.0f);
    controllers.cc[1] = 1.0f;
    EXPECT_NEAR (rig.step().left, 0.2f, 1.0e-6f);
    controllers.cc[1] = 0.0f;
    EXPECT_NEAR (rig.step().left, 0.8f, 1.0e-6f);

    // A second press cancels learning.
    m.buttonPressed ("learn");
    m.buttonPressed ("learn");
    EXPECT_EQ (m.learnState.load(), MidiLearnModule::idle);
}

TEST (MidiLearn, SourcesSmoothingAndSavedState)
{
    EXPECT_EQ (MidiLearnModule::controlSourceName (2, false), "CC 1 Mod Wheel");
    EXPECT_EQ (MidiLearnModule::controlSourceName (75, false), "CC 74 Slide");
    EXPECT_EQ (MidiLearnModule::controlSourceName (4, false), "CC 3");
    EXPECT_EQ (MidiLearnModule::controlSourceName (129, true), "Bend");
    EXPECT_EQ (MidiLearnModule::controlSourceName (130, false), "Pressure");
    EXPECT_EQ (MidiLearnModule::controlSourceName (0, false), "-");
    EXPECT_EQ (MidiLearnModule::controlSourceName (131, true), "");

    // Pitch bend learned: its value is (bend + 1) / 2, then smoothed at 10 ms.
    MidiControllerState controllers;
    ModuleRig rig ("io.midilearn", rate);
    auto& m = dynamic_cast<MidiLearnModule&> (*rig.module);
    m.controllers = &controllers;
    rig.set ("smooth", 10.0f);
    m.buttonPressed ("learn");
    rig.step();
    controllers.bend = 0.5f;
    ++controllers.changeCount;
    controllers.lastTouched = 128;
    // Until then the output stood at the saved value 0; the learned control
    // is smoothed from there, its first position included.
    const float a = 1.0f - std::exp (-1.0f / (10.0f * 0.001f * 48000.0f));
    EXPECT_NEAR (rig.step().left, 0.75f * a, 1.0e-6f) << "a freshly learned control glides from the saved value";
    EXPECT_FLOAT_EQ (m.getKnobValue ("value"), 0.75f);
    controllers.bend = -1.0f;
    EXPECT_NEAR (rig.step().left, 0.75f * a * (1.0f - a), 1.0e-6f);
    for (int i = 0; i < 48000; ++i)
        rig.step();
    EXPECT_NEAR (rig.output ("modOut").left, 0.0f, 1.0e-4f);

    // Choosing another control by hand: bound but inactive until it moves,
    // standing at the saved value meanwhile; its first move is smoothed too.
    rig.set ("source", 131.0f - 1.0f).set ("value", 0.2f); // pressure
    EXPECT_NEAR (rig.step().left, 0.2f, 1.0e-6f);
    EXPECT_FALSE (m.hasAbsoluteValue());
    controllers.pressure = 0.4f;
    EXPECT_NEAR (rig.step().left, 0.2f + 0.2f * a, 1.0e-6f);
    EXPECT_TRUE (m.hasAbsoluteValue());

    // A saved, active control outputs its saved value from the first sample,
    // also with no MIDI input at all, and never binds then.
    ModuleRig loaded ("io.midilearn", rate);
    loaded.set ("source", 75.0f).set ("value", 0.3f).set ("active", 1.0f).set ("low", 10.0f).set ("high", 90.0f);
    EXPECT_NEAR (loaded.step().left, 0.1f + 0.8f * 0.3f, 1.0e-6f);
    EXPECT_TRUE (loaded.module->hasAbsoluteValue());
    loaded.module->buttonPressed ("learn");
    loaded.step();
    EXPECT_EQ (dynamic_cast<MidiLearnModule&> (*loaded.module).learnState.load(), MidiLearnModule::requested);
}

TEST (ControllerSources, MidiControlsMpeAndKeyTrack)
{
    MidiControllerState controllers;
    controllers.bend = -0.5f;
    controllers.modWheel = 0.25f;
    controllers.pressure = 0.75f;
    controllers.cc[127] = 0.5f;
    controllers.sustain = true;

    ModuleRig controls ("io.midicontrols", rate);
    controls.module->controllers = &controllers;
    controls.set ("smooth", 0.0f).set ("ccNumber", 127.4f);
    controls.step();
    const float expected[] = { -0.5f, 0.25f, 0.75f, 0.5f, 1.0f };
    for (int i = 0; i < 5; ++i)
        EXPECT_FLOAT_EQ (controls.out[(size_t) i].left, expected[i]) << i;
    EXPECT_FLOAT_EQ (controls.module->getBendRange(), 2.0f);
    controls.set ("bendRange", 12.0f);
    EXPECT_FLOAT_EQ (controls.module->getBendRange(), 12.0f);
    EXPECT_FALSE (controls.module->info->params[0].canBeModulated());

    ModuleRig smoothed ("io.midicontrols", rate);
    smoothed.module->controllers = &controllers;
    smoothed.set ("smooth", 5.0f);
    smoothed.step();
    EXPECT_NEAR (smoothed.out[1].left, 0.25f * (1.0f - std::exp (-1.0f / 240.0f)), 1.0e-6f);

    // MPE: a new note jumps to its finger's values; a retriggered voice glides.
    controllers.voiceTimbre[3] = 0.6f;
    controllers.voicePressure[3] = 0.2f;
    controllers.voiceBend[3] = 24.0f;
    ModuleRig mpe ("util.mpe", rate);
    mpe.module->controllers = &controllers;
    mpe.module->noteOn (3, 60, false);
    mpe.stepVoice (3);
    EXPECT_FLOAT_EQ (mpe.out[0].left, 0.6f);
    EXPECT_FLOAT_EQ (mpe.out[1].left, 0.2f);
    EXPECT_FLOAT_EQ (mpe.out[2].left, 0.5f);
    controllers.voiceTimbre[3] = 0.0f;
    mpe.module->noteOn (3, 62, true);
    mpe.stepVoice (3);
    EXPECT_GT (mpe.out[0].left, 0.5f);

    // A new module's voices hold note 0 until a note or a reset sets them;
    // a reset, and a voice set free, rest at 60.
    ModuleRig keys ("util.keytrack", rate);
    EXPECT_FLOAT_EQ (keys.stepVoice (0).left, -1.0f) << "before any note or reset";
    keys.module->noteOn (0, 72, false);
    EXPECT_FLOAT_EQ (keys.stepVoice (0).left, 0.2f);
    keys.set ("center", 48.0f);
    EXPECT_FLOAT_EQ (keys.stepVoice (0).left, 0.4f);
    keys.module->reset();
    EXPECT_FLOAT_EQ (keys.stepVoice (0).left, 0.2f);
    keys.module->noteOn (5, 84, false);
    keys.module->resetVoice (5);
    EXPECT_FLOAT_EQ (keys.stepVoice (5).left, 0.2f);
}

TEST (Quantize, SnapsToTheScale)
{
    struct Case
    {
        int scale, root;
        float semitones, expected;
    };
    const Case cases[] = {
        { 7, 0, 3, 0 },   // Fifths: down 3 is tried before up 4
        { 7, 0, 5, 7 },   // up 2
        { 1, 0, -1, -1 }, // pitch class 11 is in Major
        { 1, 0, 1, 2 },   // a tie goes up
        { 5, 0, 1.4f, 0 }, // rounded to 1 first, then 0 (down 1) beats 3
        { 5, 2, 0, 0 },   // Minor Pent on D: C is its seventh
        { 5, 2, 1, 2 },   // C# is not: up to D
        { 0, 0, 7.6f, 8 },
        { 6, 9, 13, 14 }, // Blues on A: C# is not in it, D is
        { 0, 0, 180, 180 },   // three octaves up stay three octaves up
        { 1, 0, -157, -157 }, // and far down: pitch class 11 again
        { 5, 0, 145, 144 },   // snapped above two octaves as below
    };
    for (auto& c : cases)
    {
        ModuleRig rig ("util.quantize", rate);
        rig.set ("scale", (float) c.scale).set ("root", (float) c.root);
        rig.input ("modIn").left = c.semitones / 60.0f;
        EXPECT_FLOAT_EQ (rig.step().left * 60.0f, c.expected) << c.scale << " " << c.semitones;
        EXPECT_FLOAT_EQ (rig.stepVoice (5).right * 60.0f, c.expected);
    }

    ModuleRig hostile ("util.quantize", rate);
    hostile.input ("modIn").left = std::numeric_limits<float>::quiet_NaN();
    EXPECT_TRUE (std::isfinite (hostile.step().left));
    hostile.input ("modIn").left = 1.0e30f;
    EXPECT_TRUE (std::isfinite (hostile.step().left));
}

TEST (AlwaysMidi, StrikesAndRenews)
{
    struct Case
    {
        float renew, fadeMs;
        int offAt, nextOnAt;
    };
    const Case cases[] = {
        { 2.0f, 20.0f, 95040, 96000 },  // off at 1.98 s, on again at 2 s
        { 0.05f, 500.0f, 1200, 2400 }, // the gap is at most half the period: 25 ms
    };
    for (auto& c : cases)
    {
        auto m = createModule (getModuleRegistry(), "util.alwaysmidi");
        m->prepare (rate);
        m->setParameter ("note", 50.0f);
        m->setParameter ("renew", c.renew);
        m->setParameter ("fade", c.fadeMs);
        std::vector<std::pair<int, Note>> events;
        MidiNoteEvent out[4];
        for (int i = 0; i <= c.nextOnAt + 2; ++i)
        {
            const int k = m->generateMidi (rate, out, 4);
            for (int e = 0; e < k; ++e)
                events.push_back ({ i, { out[e].note, out[e].on } });
            if (i == 10)
                m->setParameter ("note", 52.0f); // takes effect at the next strike
        }
        ASSERT_EQ (events.size(), 3u) << c.renew;
        EXPECT_EQ (events[0], (std::pair<int, Note> { 0, { 50, true } })) << "strikes at once";
        EXPECT_EQ (events[1].second, (Note { 50, false }));
        EXPECT_NEAR (events[1].first, c.offAt, 1) << c.renew;
        EXPECT_EQ (events[2].second, (Note { 52, true }));
        EXPECT_NEAR (events[2].first, c.nextOnAt, 1) << c.renew;

        m->reset(); // a new process graph strikes at once
        EXPECT_EQ (m->generateMidi (rate, out, 4), 1);
    }
}

// Randomising a card leaves alone what would unbind a control or change how
// often a sequencer plays: the ids the exclusion names are the descriptors' own.
TEST (SequencerDescriptors, MutationExclusionsNameRealParameters)
{
    struct Case
    {
        const char* type;
        std::vector<const char*> excluded, mutated;
    };
    const Case cases[] = {
        { "io.midilearn", { "learn", "source", "value", "active" }, { "smooth", "low", "high" } },
        { "util.stepseq", { "chance", "ratchet", "hits" }, { "steps", "division", "gateLen", "s3", "g3" } },
        { "util.euclid", { "chance", "ratchet", "hits" }, { "fills", "rotate", "gateLen" } },
        { "util.arp", { "chance", "ratchet", "hits" }, { "division", "mode", "octaves", "gate", "swing" } },
    };
    for (auto& c : cases)
    {
        auto* entry = findModuleType (getModuleRegistry(), c.type);
        ASSERT_NE (entry, nullptr) << c.type;
        for (auto* id : c.excluded)
        {
            auto* p = entry->info.findParam (id);
            ASSERT_NE (p, nullptr) << c.type << " " << id;
            EXPECT_TRUE (entry->info.isMutationExcluded (*p)) << c.type << " " << id;
        }
        for (auto* id : c.mutated)
        {
            auto* p = entry->info.findParam (id);
            ASSERT_NE (p, nullptr) << c.type << " " << id;
            EXPECT_FALSE (entry->info.isMutationExcluded (*p)) << c.type << " " << id;
        }
    }
}

TEST (NoteRandom, PerKeyValuesGlideDriftAndPolarity)
{
    auto valueOf = [] (ModuleRig& rig, int voice, int note) {
        rig.module->noteOn (voice, note, false);
        return rig.stepVoice (voice).left;
    };

    // Per Key: the same key and seed give the same value in every voice and instance.
    ModuleRig a ("util.noterandom", rate), b ("util.noterandom", rate);
    for (auto* rig : { &a, &b })
        rig->set ("mode", 1.0f).set ("amount", 100.0f);
    const float key60 = valueOf (a, 0, 60);
    EXPECT_FLOAT_EQ (valueOf (a, 7, 60), key60);
    EXPECT_FLOAT_EQ (valueOf (b, 3, 60), key60);
    EXPECT_NE (valueOf (a, 1, 61), key60);
    b.set ("seed", 2.0f);
    EXPECT_NE (valueOf (b, 3, 60), key60);

    // The key's value is fixed by its own 48-bit generator: seeded with
    // note x 7919 + seed x 1000003 + 17, stepped once, then drawn (Even
    // spread: 2u - 1; Centred: three draws summed x 0.6666667, minus 1).
    const auto keyValue = [] (int note, int seed, bool centred) {
        std::uint64_t state = (std::uint64_t) (note * 7919 + seed * 1000003 + 17);
        const auto step = [&state] {
            state = (state * 0x5deece66dULL + 11) & 0xffffffffffffULL;
            return std::min ((float) (std::uint32_t) (state >> 16) / 4294967296.0f, 0.9999999f);
        };
        step();
        if (! centred)
            return 2.0f * step() - 1.0f;
        const float u1 = step(), u2 = step(), u3 = step();
        return (u1 + u2 + u3) * 0.6666667f - 1.0f;
    };
    // Within rounding: a build may fuse the sum and the scale differently.
    EXPECT_NEAR (key60, keyValue (60, 1, true), 1.0e-6f);
    EXPECT_NEAR (valueOf (b, 4, 61), keyValue (61, 2, true), 1.0e-6f);
    b.set ("spread", 0.0f);
    EXPECT_NEAR (valueOf (b, 5, 100), keyValue (100, 2, false), 1.0e-6f);

    // Every Note draws anew; Both stays within -1..1; Even spreads wider than Centred.
    ModuleRig every ("util.noterandom", rate);
    every.set ("amount", 100.0f).set ("spread", 0.0f);
    ModuleRig both ("util.noterandom", rate);
    both.set ("amount", 100.0f).set ("mode", 2.0f).set ("spread", 0.0f);
    float lowest = 1.0f, highest = -1.0f;
    int repeats = 0;
    float previous = 2.0f;
    for (int n = 0; n < 2000; ++n)
    {
        const float v = valueOf (every, n % 24, 60);
        repeats += v == previous ? 1 : 0;
        previous = v;
        lowest = juce::jmin (lowest, v);
        highest = juce::jmax (highest, v);
        const float w = valueOf (both, n % 24, n % 128);
        ASSERT_TRUE (w >= -1.0f && w <= 1.0f) << w;
    }
    EXPECT_EQ (repeats, 0);
    EXPECT_LT (lowest, -0.95f);
    EXPECT_GT (highest, 0.95f);

    // Glide: the voice's first note jumps, later ones ease in.
    ModuleRig glide ("util.noterandom", rate);
    glide.set ("amount", 100.0f).set ("mode", 1.0f).set ("glide", 50.0f);
    const float first = valueOf (glide, 0, 60);
    EXPECT_FLOAT_EQ (first, valueOf (a, 0, 60));
    const float target = valueOf (a, 0, 72);
    const float eased = valueOf (glide, 0, 72);
    EXPECT_GT (std::abs (eased - target), 0.5f * std::abs (first - target));
    for (int i = 0; i < 48000; ++i)
        glide.stepVoice (0);
    EXPECT_NEAR (glide.stepVoice (0).left, target, 1.0e-4f);

    // Drift 100 % at 10 Hz with Amount 100 % stays within -1..1 and moves.
    ModuleRig drift ("util.noterandom", rate);
    drift.set ("amount", 100.0f).set ("drift", 100.0f).set ("driftRate", 10.0f);
    drift.module->noteOn (2, 60, false);
    float driftLow = 1.0f, driftHigh = -1.0f;
    for (int i = 0; i < 48000; ++i)
    {
        const float v = drift.stepVoice (2).left;
        ASSERT_TRUE (v >= -1.0f && v <= 1.0f) << i;
        driftLow = juce::jmin (driftLow, v);
        driftHigh = juce::jmax (driftHigh, v);
    }
    EXPECT_GT (driftHigh - driftLow, 0.3f);

    // Unipolar with Amount 100 % maps -1..1 onto 0..1.
    ModuleRig unipolar ("util.noterandom", rate);
    unipolar.set ("amount", 100.0f).set ("mode", 1.0f).set ("polarity", 1.0f);
    EXPECT_FLOAT_EQ (valueOf (unipolar, 0, 60), (key60 + 1.0f) * 0.5f);
}
