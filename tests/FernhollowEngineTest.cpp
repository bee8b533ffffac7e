// Fernhollow's engine: its parameter and model tables, the habitat, the MIDI
// gate, the scenes and morph, its state and files, and its card playing
// through the render command.
#include "CardRenderSupport.h"
#include "SignalTestSupport.h"
#include "TestSupport.h"

#include "engine/ModuleRegistry.h"
#include "hosted/fernhollow/engine/FernhollowPresets.h"
#include "hosted/fernhollow/engine/FernhollowProcessor.h"
#include "hosted/fernhollow/engine/FernhollowScenes.h"
#include "hosting/HostedPluginModule.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <sys/stat.h>

using namespace brvl_fernhollow;
using namespace brimvale::test;

namespace
{
bool allFinite (const std::vector<float>& x)
{
    return std::all_of (x.begin(), x.end(), [] (float v) { return std::isfinite (v); });
}

void setPlain (FernhollowAudioProcessor& p, const juce::String& id, float value)
{
    auto* parameter = p.getValueTreeState().getParameter (id);
    ASSERT_NE (parameter, nullptr) << id;
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

// One slot sounding alone, everything else off, no habitat.
void soloSlot (FernhollowAudioProcessor& p, int slot, int phony, int model)
{
    for (int s = 0; s < 3; ++s)
        setPlain (p, slotParamId (s, "_on"), s == slot ? 1.0f : 0.0f);
    setPlain (p, slotParamId (slot, "_phony"), (float) phony);
    setPlain (p, slotParamId (slot, "_model"), (float) model);
    setPlain (p, ids::habMix, 0.0f);
    setPlain (p, ids::weather, 0.0f);
}

std::vector<float> renderLeft (FernhollowAudioProcessor& p, int blocks, juce::MidiBuffer midi = {}, int size = 512)
{
    std::vector<float> out;
    juce::AudioBuffer<float> buffer (2, size);
    for (int b = 0; b < blocks; ++b)
    {
        juce::MidiBuffer events;
        if (b == 0)
            events = midi;
        p.processBlock (buffer, events);
        out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + size);
    }
    return out;
}

juce::MemoryBlock stateOf (FernhollowAudioProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

juce::MemoryBlock binaryOf (const juce::String& xmlText)
{
    juce::MemoryBlock block;
    auto xml = juce::parseXML (xmlText);
    if (xml != nullptr)
        juce::AudioProcessor::copyXmlToBinary (*xml, block);
    return block;
}

// An instance whose user folder is a fresh empty folder of the test's.
struct Rig
{
    TemporaryFolder temp;
    FernhollowAudioProcessor p;
    Rig() { p.getPresetStore().setUserPresetFolder (temp.folder); }
};
} // namespace

//==============================================================================
TEST (FernhollowTables, ParametersModelsAndHabitatDelays)
{
    FernhollowAudioProcessor p;
    const auto& params = p.getParameters();
    ASSERT_EQ (params.size(), 106);
    auto idAt = [&] (int i) { return dynamic_cast<juce::RangedAudioParameter*> (params[i])->paramID; };
    EXPECT_EQ (idAt (0), "s0_phony");
    EXPECT_EQ (idAt (30), "s1_phony");
    EXPECT_EQ (idAt (105), "width");
    EXPECT_EQ (params[6]->getName (40), "Slot 1 P3");
    auto& defaults = *dynamic_cast<juce::RangedAudioParameter*> (p.getValueTreeState().getParameter ("midimode"));
    EXPECT_EQ ((int) defaults.convertFrom0to1 (defaults.getDefaultValue()), 1);

    struct Case { int phony, index; const char* name; };
    for (const auto& c : { Case { 0, 12, "Anuran" }, Case { 0, -1, "Cricket" }, Case { 2, 9, "Machinery" },
                           Case { 1, 9, "Thunder" }, Case { 7, 0, "Distant Road" } })
        EXPECT_STREQ (modelAt (c.phony, c.index).name, c.name) << c.phony << " " << c.index;
    int count = 0;
    modelTable (1, &count);
    EXPECT_EQ (count, 10);

    // Niche: equal centres are both pushed up by three quarters of an octave;
    // a slot two octaves away keeps its pitch; niche 0 moves nothing.
    const auto pushed = nicheFactors (1.0f, { 0.3f, 0.3f, 0.0f }, { true, true, false });
    EXPECT_NEAR (pushed[0], 1.6818f, 1e-4f);
    EXPECT_NEAR (pushed[1], 1.6818f, 1e-4f);
    const float low = 0.05f, high = ((200.0f + 6000.0f * low) * 4.0f - 200.0f) / 6000.0f;
    const auto apart = nicheFactors (1.0f, { low, high, high }, { true, true, true });
    EXPECT_FLOAT_EQ (apart[0], 1.0f);
    EXPECT_EQ (nicheFactors (0.0f, { 0.3f, 0.3f, 0.3f }, { true, true, true }), (std::array<float, 3> { 1, 1, 1 }));

    HabitatReverb habitat;
    habitat.prepare (44100.0, 512);
    struct Size { float size; int shortest, longest; float feedback; };
    for (const auto& s : { Size { 0.0f, 189, 647, 0.35f }, Size { 1.0f, 757, 2590, 0.9f } })
    {
        habitat.setParameters (s.size, 0.5f, 0.2f);
        EXPECT_EQ (habitat.delayLength (0), s.shortest);
        EXPECT_EQ (habitat.delayLength (7), s.longest);
        EXPECT_FLOAT_EQ (habitat.getFeedback(), s.feedback);
    }
    habitat.prepare (96000.0, 512);
    habitat.setParameters (1.0f, 0.5f, 0.2f);
    EXPECT_EQ (habitat.lineSize (0), 2748);
    EXPECT_EQ (habitat.lineSize (7), 9396);
    EXPECT_EQ (habitat.delayLength (7), 5638);
}

// What a fresh layout holds before any scene is loaded: each slot's class
// follows its number, and the scene's gate, root and climate start where a
// user expects them.
TEST (FernhollowTables, LayoutDefaultsAndModelKnobNames)
{
    FernhollowAudioProcessor p;
    auto& tree = p.getValueTreeState();
    struct Case { const char* id; float plain; const char* text; };
    for (const auto& c : { Case { "s0_phony", 0.0f, "Biophony" }, Case { "s1_phony", 1.0f, "Geophony" },
                           Case { "s2_phony", 2.0f, "Anthrophony" }, Case { "midimode", 1.0f, "Gated" },
                           Case { "midiroot", 60.0f, "60" }, Case { "temperature", 22.0f, nullptr },
                           Case { "s1_pop", 10.0f, "10" }, Case { "s2_on", 1.0f, nullptr }, Case { "s0_drawp", 0.0f, nullptr },
                           Case { "timeofday", 0.75f, nullptr }, Case { "width", 1.0f, nullptr } })
    {
        auto* parameter = tree.getParameter (c.id);
        ASSERT_NE (parameter, nullptr) << c.id;
        EXPECT_FLOAT_EQ (parameter->convertFrom0to1 (parameter->getDefaultValue()), c.plain) << c.id;
        if (c.text != nullptr)
            EXPECT_EQ (parameter->getText (parameter->getDefaultValue(), 40), c.text) << c.id;
    }
    // The knob's host name stays generic whatever model the slot plays.
    auto* third = tree.getParameter ("s0_k2");
    ASSERT_NE (third, nullptr);
    for (const float phony : { 0.0f, 1.0f, 2.0f })
    {
        auto* cls = tree.getParameter ("s0_phony");
        cls->setValueNotifyingHost (cls->convertTo0to1 (phony));
        EXPECT_EQ (third->getName (40), "Slot 1 P3");
    }
}

// Mix 0 passes the scene through untouched, mix 1 leaves only the reflected
// field; a one-channel buffer gets the right-hand wet side over its input.
TEST (FernhollowTables, HabitatMixRunsFromDryToWet)
{
    const int n = 4800;
    std::vector<float> impulse ((size_t) n, 0.0f);
    impulse[0] = 1.0f;
    impulse[100] = -0.5f;
    struct Case { float mix; bool stereo; };
    for (const auto& c : { Case { 0.0f, true }, Case { 0.0f, false }, Case { 1.0f, true }, Case { 1.0f, false } })
    {
        HabitatReverb habitat;
        habitat.prepare (48000.0, 512);
        habitat.reset();
        habitat.setParameters (0.5f, 0.5f, c.mix);
        std::vector<float> settle ((size_t) n, 0.0f);
        habitat.process (settle.data(), nullptr, n); // past the 50 ms mix ramp
        auto left = impulse, right = impulse;
        habitat.process (left.data(), c.stereo ? right.data() : nullptr, n);
        if (c.mix == 0.0f)
        {
            EXPECT_EQ (left, impulse) << "stereo " << c.stereo;
            if (c.stereo)
                EXPECT_EQ (right, impulse);
            continue;
        }
        EXPECT_NEAR (left[0], 0.0f, 1e-6f) << "no direct sound, stereo " << c.stereo;
        EXPECT_NEAR (left[100], 0.0f, 1e-6f);
        EXPECT_GT (rmsOf (left, 0, left.size()), 1e-3) << "the reflected field, stereo " << c.stereo;
        EXPECT_TRUE (allFinite (left));
        if (c.stereo)
            EXPECT_NE (left, right) << "the two sides take different lines";
    }
}

TEST (FernhollowTables, ModeBankLimitsAndBarModes)
{
    ModeBank bank;
    for (int i = 0; i < 96; ++i)
        ASSERT_TRUE (bank.add (100.0f + 10.0f * (float) i, 20.0f, 1.0f, 48000.0, true));
    EXPECT_FALSE (bank.add (500.0f, 20.0f, 1.0f, 48000.0, true)); // the 97th
    EXPECT_EQ (bank.count, 96);
    ModeBank low;
    EXPECT_FALSE (low.add (11000.0f, 20.0f, 1.0f, 22050.0, true)); // above 0.47 sr
    EXPECT_EQ (low.count, 0);

    // A struck bar at the top of its pitch: the fifth mode stays, the sixth ends the set.
    juce::Random rng (7);
    std::array<float, 8> k {};
    k[0] = 1.0f;
    ModelContext c;
    c.sampleRate = 48000.0;
    c.rng = &rng;
    c.phony = 2;
    c.model = 3;
    c.k = k.data();
    Individual ind;
    startEvent (c, ind);
    ASSERT_EQ (ind.modes.count, 5);
    EXPECT_NEAR (ind.modes.freq[4], 13077.0f, 13077.0f * 0.001f);
    for (int i = 0; i < 5; ++i)
        EXPECT_LT (ind.modes.freq[(size_t) i], 17000.0f);
}

//==============================================================================
TEST (FernhollowGate, FreeRunSoundsAtOnceAndGatedWaitsForANote)
{
    Rig rig;
    auto& p = rig.p;
    soloSlot (p, 0, 0, 0);
    setPlain (p, slotParamId (0, "_pop"), 16.0f);
    setPlain (p, slotParamId (0, "_rate"), 24.0f);
    setPlain (p, slotParamId (0, "_dist"), 0.0f);
    setPlain (p, slotParamId (0, "_spread"), 0.0f);
    setPlain (p, ids::midiMode, 0.0f);
    // A block long enough for the nearest calls to cross their few metres.
    p.prepareToPlay (48000.0, 2048);
    auto freeRun = renderLeft (p, 1, {}, 2048);
    EXPECT_TRUE (allFinite (freeRun));
    EXPECT_GT (peakOf (freeRun), 1e-4f) << "free run sounds from its first block";

    setPlain (p, ids::midiMode, 1.0f);
    setPlain (p, ids::habMix, 0.5f);
    setPlain (p, ids::midiRelease, 0.01f);
    // The envelope falls over the release; the scene then stops and only
    // the habitat's tail is left, falling.
    const auto gated = renderLeft (p, 50, {}, 2048);
    EXPECT_TRUE (allFinite (gated));
    EXPECT_LT (rmsOf (gated, gated.size() - 4800, gated.size()), rmsOf (gated, 0, 4800));
    EXPECT_EQ (p.getGateEnvelope(), 0.0f);

    Rig quiet;
    soloSlot (quiet.p, 0, 0, 0);
    quiet.p.prepareToPlay (48000.0, 512);
    const auto silent = renderLeft (quiet.p, 20);
    EXPECT_EQ (peakOf (silent), 0.0f) << "gated without a note is silent";
}

TEST (FernhollowGate, PitchFollowsTheNoteAndASoftReleaseNeverSwells)
{
    Rig rig;
    auto& p = rig.p;
    soloSlot (p, 0, 0, 0);
    setPlain (p, ids::midiMode, 2.0f);
    setPlain (p, ids::midiRoot, 60.0f);
    setPlain (p, ids::midiPitchAmount, 1.0f);
    setPlain (p, ids::midiVelocity, 0.4f);
    setPlain (p, slotParamId (0, "_div"), 0.0f);
    p.prepareToPlay (48000.0, 32);
    struct Note { int note; float ratio; };
    for (const auto& n : { Note { 72, 2.0f }, Note { 48, 0.5f }, Note { 60, 1.0f } })
    {
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (1, n.note, (juce::uint8) 100), 0);
        renderLeft (p, 1, midi, 32);
        EXPECT_FLOAT_EQ (p.getPitchRatio(), n.ratio) << n.note;
        // The carrier of a call started now follows the ratio: a cricket's
        // first mode sits at (6000 k0 + 2000) Hz times it.
        Individual ind;
        startEvent (p.getSlotContext (0), ind);
        EXPECT_NEAR (ind.modes.freq[0], 5000.0f * n.ratio, 1.0f);
        juce::MidiBuffer off;
        off.addEvent (juce::MidiMessage::noteOff (1, n.note), 0);
        renderLeft (p, 1, off, 32);
    }

    // A velocity-1 note, then its release: the gain holds, never rises.
    p.prepareToPlay (48000.0, 32);
    juce::MidiBuffer on;
    on.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 1), 0);
    renderLeft (p, 4, on, 32);
    const float held = p.getVelocityGain();
    EXPECT_NEAR (held, 0.6f + 0.4f / 127.0f, 1e-5f);
    juce::MidiBuffer off;
    off.addEvent (juce::MidiMessage::noteOff (1, 60), 0);
    renderLeft (p, 1, off, 32);
    for (int b = 0; b < 50; ++b)
    {
        renderLeft (p, 1, {}, 32);
        ASSERT_LE (p.getVelocityGain(), held) << "block " << b;
    }
    // A velocity is stored as trunc (velocity x (1/127) x 127) in single
    // precision: 104 comes back as 103, 100 and 127 as they are.
    setPlain (p, ids::midiVelocity, 1.0f);
    for (auto [velocity, stored] : { std::pair { 104, 103 }, { 9, 8 }, { 100, 100 }, { 127, 127 } })
    {
        juce::MidiBuffer loud;
        loud.addEvent (juce::MidiMessage::noteOn (1, 64, (juce::uint8) velocity), 0);
        renderLeft (p, 1, loud, 32);
        EXPECT_FLOAT_EQ (p.getVelocityGain(), (float) stored / 127.0f) << velocity;
    }
}

// Gated: two overlapping notes keep the gate open until the last is
// released; a note-on of a note still held changes no count; controller 123
// sets the target to 0 at once however many notes are held. The envelope
// then falls by 1 / (release x rate) a sample.
TEST (FernhollowGate, OverlappingNotesHoldTheGateAndAllNotesOffClosesIt)
{
    for (const bool allOff : { false, true })
    {
        SCOPED_TRACE (allOff ? "controller 123" : "the second note-off");
        Rig rig;
        auto& p = rig.p;
        soloSlot (p, 0, 0, 0);
        setPlain (p, ids::midiMode, 1.0f);
        setPlain (p, ids::midiAttack, 0.005f);
        setPlain (p, ids::midiRelease, 0.1f);
        p.prepareToPlay (48000.0, 512);
        const auto block = [&p] (std::initializer_list<juce::MidiMessage> messages) {
            juce::MidiBuffer midi;
            for (const auto& m : messages)
                midi.addEvent (m, 0);
            juce::AudioBuffer<float> buffer (2, 512);
            p.processBlock (buffer, midi);
        };
        const float down = 1.0f / (0.1f * 48000.0f);
        block ({ juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), juce::MidiMessage::noteOn (2, 64, (juce::uint8) 90) });
        EXPECT_EQ (p.getHeldCount(), 2);
        EXPECT_NEAR (p.getGateEnvelope(), 1.0f, 1.5f * down) << "open after its 5 ms";
        block ({ juce::MidiMessage::noteOff (1, 60) });
        EXPECT_EQ (p.getHeldCount(), 1);
        EXPECT_NEAR (p.getGateEnvelope(), 1.0f, 1.5f * down) << "the other note holds it";
        block ({ juce::MidiMessage::noteOn (2, 64, (juce::uint8) 60) });
        EXPECT_EQ (p.getHeldCount(), 1) << "that note was held already";
        if (allOff)
            block ({ juce::MidiMessage::noteOn (1, 67, (juce::uint8) 100), juce::MidiMessage::allNotesOff (5) });
        else
            block ({ juce::MidiMessage::noteOff (2, 64) });
        EXPECT_EQ (p.getHeldCount(), 0);
        EXPECT_NEAR (p.getGateEnvelope(), 1.0f - 512.0f * down, 1.5f * down) << "falling over the release";
        block ({});
        EXPECT_NEAR (p.getGateEnvelope(), 1.0f - 1024.0f * down, 1.5f * down);
    }
}

// The output stage: mid = (L + R) / 2 and side = (L - R) / 2 x Width, then
// L = tanh((mid + side) x 4.2 x Output) and R = tanh((mid - side) x 4.2 x
// Output). A twin drawing the same numbers gives the dry scene to compare.
TEST (FernhollowOutput, WidthScalesTheSideBeforeTheSoftLimit)
{
    for (const float width : { 0.0f, 0.5f, 1.0f, 2.0f })
    {
        SCOPED_TRACE ("width " + juce::String (width));
        const auto make = [width] {
            auto p = std::make_unique<FernhollowAudioProcessor>();
            setPlain (*p, ids::habMix, 0.0f);
            setPlain (*p, ids::weather, 0.0f);
            setPlain (*p, ids::midiMode, 0.0f);
            setPlain (*p, ids::output, 0.3f);
            setPlain (*p, ids::width, width);
            setPlain (*p, slotParamId (0, "_on"), 1.0f);
            setPlain (*p, slotParamId (0, "_phony"), 0.0f);
            setPlain (*p, slotParamId (0, "_model"), 0.0f);
            setPlain (*p, slotParamId (0, "_rate"), 24.0f);
            setPlain (*p, slotParamId (0, "_spread"), 1.0f);
            for (int s : { 1, 2 })
                setPlain (*p, slotParamId (s, "_on"), 0.0f);
            p->prepareToPlay (48000.0, 512);
            juce::AudioBuffer<float> one (2, 1);
            juce::MidiBuffer none;
            p->renderSlots (one, none, 7u);
            p->getSlotContext (0).rng->setSeed (4321);
            setPlain (*p, slotParamId (0, "_pop"), 12.0f);
            p->renderSlots (one, none, 7u);
            return p;
        };
        auto scene = make(), heard = make();
        const float g = 0.3f * 4.2f;
        juce::AudioBuffer<float> a (2, 512), b (2, 512);
        double loudest = 0.0, worst = 0.0;
        for (int k = 0; k < 40; ++k)
        {
            juce::MidiBuffer none;
            scene->renderSlots (a, none, 7u);
            heard->processBlock (b, none);
            if (k < 3) // the first blocks ramp the gains in from 0
                continue;
            for (int j = 0; j < 512; ++j)
            {
                const float l = a.getSample (0, j), r = a.getSample (1, j);
                const float mid = (l + r) * 0.5f, side = (l - r) * 0.5f * width;
                worst = std::max ({ worst, (double) std::abs (b.getSample (0, j) - std::tanh ((mid + side) * g)),
                                    (double) std::abs (b.getSample (1, j) - std::tanh ((mid - side) * g)) });
                loudest = std::max (loudest, (double) std::abs (l - r));
                if (width == 0.0f)
                    ASSERT_EQ (b.getSample (0, j), b.getSample (1, j)) << j;
            }
        }
        EXPECT_GT (loudest, 1.0e-3) << "the scene has a side to scale";
        EXPECT_LT (worst, 1.0e-5);
    }
}

//==============================================================================
//==============================================================================
// The population: where its members sit, how their clocks pull together and
// what the two slot meters show.
TEST (FernhollowSlots, PlacementChorusAndMeters)
{
    Rig rig;
    auto& p = rig.p;
    soloSlot (p, 0, 0, 0);
    setPlain (p, ids::midiMode, 0.0f);
    p.prepareToPlay (48000.0, 512);

    // Spread 0 and distance 0 keep everyone within a few metres; the widest
    // field reaches at most 133.2 m, never nearer than its front row.
    struct Place { float spread, distance, nearest, farthest; };
    for (const auto& c : { Place { 0.0f, 0.0f, 1.2f, 5.2f }, Place { 1.0f, 1.0f, 19.2f, 133.2f } })
    {
        setPlain (p, slotParamId (0, "_spread"), c.spread);
        setPlain (p, slotParamId (0, "_dist"), c.distance);
        setPlain (p, slotParamId (0, "_pop"), 48.0f);
        renderLeft (p, 1);
        for (int i = 0; i < 48; ++i)
        {
            const float d = p.getPopulation (0)[(size_t) i].distance;
            EXPECT_GE (d, c.nearest - 1e-4f) << "individual " << i;
            EXPECT_LE (d, c.farthest + 1e-3f) << "individual " << i;
        }
    }

    // One individual is always in phase with itself.
    setPlain (p, slotParamId (0, "_pop"), 1.0f);
    renderLeft (p, 2);
    EXPECT_NEAR (p.slotSynchrony (0), 1.0f, 1e-5f);

    // Equal clocks (diversity 0): without coupling the spread of phases never
    // changes; with full synchrony the chorus pulls into unison.
    setPlain (p, slotParamId (0, "_div"), 0.0f);
    setPlain (p, slotParamId (0, "_rate"), 2.0f);
    struct Chorus { float synchrony; };
    for (const auto& c : { Chorus { 0.0f }, Chorus { 1.0f } })
    {
        setPlain (p, slotParamId (0, "_sync"), c.synchrony);
        setPlain (p, slotParamId (0, "_pop"), 12.0f);
        renderLeft (p, 1); // reseeds: twelve fresh random phases
        const float start = p.slotSynchrony (0);
        renderLeft (p, 1875); // twenty seconds
        if (c.synchrony == 0.0f)
            EXPECT_NEAR (p.slotSynchrony (0), start, 2e-3f);
        else
            EXPECT_GT (p.slotSynchrony (0), 0.99f) << "from " << start;
        setPlain (p, slotParamId (0, "_pop"), 1.0f); // the next case reseeds again
        renderLeft (p, 1);
    }

    // A slot switched off is silent and its peak reads 0; its synchrony keeps
    // what it last showed.
    setPlain (p, slotParamId (0, "_pop"), 12.0f);
    setPlain (p, slotParamId (0, "_rate"), 24.0f);
    setPlain (p, slotParamId (0, "_dur"), 0.5f);
    renderLeft (p, 40);
    EXPECT_GT (p.slotPeak (0), 0.0f);
    const float lastSynchrony = p.slotSynchrony (0);
    setPlain (p, slotParamId (0, "_on"), 0.0f);
    setPlain (p, ids::habMix, 0.0f);
    EXPECT_EQ (peakOf (renderLeft (p, 1)), 0.0f);
    EXPECT_EQ (p.slotPeak (0), 0.0f);
    EXPECT_EQ (p.slotSynchrony (0), lastSynchrony);
}

// One call heard through the whole chain between an individual and the
// stereo sum: the place its index and the slot's field settings give it, the
// inverted ground reflection through its 4.5 kHz low-pass, air absorption,
// 1/d^0.85 attenuation, the travel delay at 343 m/s, equal-power panning
// narrowed with distance, and the undelayed side path. The call itself is
// replayed from the same random draws, so the field must match the chain
// built from the placement rules sample for sample.
TEST (FernhollowSlots, TheSpatialChainDelaysFiltersAndPansACallWhereItIsPlaced)
{
    // A cricket call is mono; rainfall adds a side signal.
    struct Field { double sr; int phony, model, population, caller; float spread, distance, elevation, humidity, parallax; };
    for (const auto& f : { Field { 48000.0, 0, 0, 2, 1, 0.5f, 0.2f, 3.0f, 0.3f, 0.5f },
                           Field { 44100.0, 0, 0, 2, 1, 1.0f, 1.0f, 0.02f, 1.0f, 0.05f },
                           Field { 96000.0, 0, 0, 1, 0, 0.0f, 0.0f, 1.6f, 0.0f, 1.0f },
                           Field { 48000.0, 0, 0, 9, 5, 0.3f, 0.0f, 12.0f, 0.6f, 1.0f },
                           Field { 48000.0, 1, 5, 7, 3, 0.1f, 0.1f, 0.5f, 0.8f, 0.2f } })
    {
        SCOPED_TRACE (testing::Message() << "sr " << f.sr << ", model " << f.phony << "/" << f.model << ", individual " << f.caller
                                         << " of " << f.population);
        Rig rig;
        auto& p = rig.p;
        soloSlot (p, 0, f.phony, f.model);
        setPlain (p, ids::midiMode, 0.0f);
        setPlain (p, ids::niche, 0.0f);
        setPlain (p, ids::humidity, f.humidity);
        for (const auto& [suffix, value] : std::initializer_list<std::pair<const char*, float>> {
                 { "_pop", (float) f.population }, { "_div", 0.0f }, { "_sync", 0.0f }, { "_rate", 0.02f },
                 { "_dur", 0.05f }, { "_level", 1.0f }, { "_drawp", 0.0f }, { "_drawa", 0.0f },
                 { "_spread", f.spread }, { "_dist", f.distance }, { "_elev", f.elevation }, { "_para", f.parallax } })
            setPlain (p, slotParamId (0, suffix), value);
        p.prepareToPlay (f.sr, 512);

        // One sample reseeds the population (and plays the restart of the
        // scene's load); then, from quiet lines, only the chosen individual
        // is due to call, on the first sample of the next render (the others
        // are fifty seconds from their next call).
        juce::AudioBuffer<float> one (2, 1);
        juce::MidiBuffer midi;
        p.renderSlots (one, midi, 1u);
        auto& population = p.getPopulation (0);
        for (int i = 0; i < f.population; ++i)
        {
            auto& ind = population[(size_t) i];
            ind.phase = i == f.caller ? juce::MathConstants<float>::twoPi : 0.0f;
            ind.sounding = false;
            std::fill (ind.travelLine.begin(), ind.travelLine.end(), 0.0f);
            std::fill (ind.reflectionLine.begin(), ind.reflectionLine.end(), 0.0f);
            ind.airState = ind.reflectionState = 0.0f;
        }
        Individual replay = population[(size_t) f.caller];
        juce::Random rng (987654321);
        ModelContext context = p.getSlotContext (0);
        context.rng = &rng;
        p.getSlotContext (0).rng->setSeed (987654321);

        const float e = p.parameterValue (slotParamId (0, "_elev"));
        const double sr = f.sr, h = p.parameterValue (ids::humidity);
        const double dist = p.parameterValue (slotParamId (0, "_dist")), spread = p.parameterValue (slotParamId (0, "_spread"));
        const double para = p.parameterValue (slotParamId (0, "_para"));

        // Where the individual sits.
        const int i = f.caller, n = f.population;
        const float hash = std::fmod (std::sin (12.9898f * (float) i) * 43758.547f, 1.0f);
        const double t = n < 2 ? 0.5 : (double) i / (n - 1);
        const double v = std::pow (std::clamp ((std::abs ((double) hash) + t) * 0.5, 0.0, 1.0), 1.7);
        const double d = std::max (0.6, 1.2 + 18.0 * dist + v * (4.0 + 110.0 * spread));
        const double azimuth = std::clamp (0.95 * std::sin (7.7 * i), -1.0, 1.0);
        const double height = std::clamp ((double) e, 0.02, 40.0); // diversity 0
        const double distanceGain = 1.0 / std::pow (d, 0.85);
        const auto onePole = [sr] (double hz) { return std::exp (-2.0 * juce::MathConstants<double>::pi * std::clamp (hz, 1.0, 0.49 * sr) / sr); };
        const double air = onePole (std::max (700.0, (1.0 + 0.9 * std::min (height / 10.0, 1.0)) * 18000.0
                                                         / (std::pow (d / 6.0, 0.9 + 0.5 * h) + 1.0)));
        const int travelLength = std::max (8, (int) (sr * 0.40816327929496765 + 4.0));
        const int travel = std::clamp ((int) (d * sr / 343.0), 0, travelLength - 2);
        const double hs = std::max (height, 0.02), dv = (hs - 1.6) * (hs - 1.6);
        const double gh = std::max (std::sqrt (std::max (d * d - dv, 0.0)), 0.5);
        const double direct = std::sqrt (dv + gh * gh), reflected = std::sqrt ((hs + 1.6) * (hs + 1.6) + gh * gh);
        const int reflectionLength = std::max (16, (int) (0.035 * sr));
        double reflectionDelay = (reflected - direct) / 343.0 * sr;
        reflectionDelay = reflectionDelay < 1.0 ? 1.0 : std::min (reflectionDelay, reflectionLength - 3.0);
        const double reflectionGain = 0.55 / (1.0 + 0.15 * reflected / std::max (gh, 1.0));
        const double reflectionLowpass = onePole (std::min (0.49 * sr, 4500.0));
        const double pan = azimuth / (1.0 + d / (14.0 * std::max (para, 0.05)));
        const double angle = (std::clamp (pan, -1.0, 1.0) + 1.0) * juce::MathConstants<double>::pi / 4.0;
        const double g = 1.0 / std::sqrt ((double) n); // level 1, no weather

        const int total = travel + (int) (0.05 * sr) + 4096;
        juce::AudioBuffer<float> out (2, total);
        out.clear();
        p.renderSlots (out, midi, 1u);

        // The same call through the chain as placed.
        startEvent (context, replay);
        std::vector<double> y ((size_t) total), u ((size_t) total);
        std::vector<double> left ((size_t) total), right ((size_t) total);
        double reflectionState = 0.0, airState = 0.0;
        const int whole = (int) std::floor (reflectionDelay);
        const double frac = reflectionDelay - whole;
        const auto past = [&y] (int k) { return k >= 0 ? y[(size_t) k] : 0.0; };
        for (int j = 0; j < total; ++j)
        {
            replay.side = 0.0f;
            double x = 0.0;
            if (replay.sounding)
            {
                x = renderEventSample (context, replay, (float) replay.count / (float) replay.length);
                if (++replay.count >= replay.length)
                    replay.sounding = false;
            }
            y[(size_t) j] = g * x;
            // The line is read one place past the sample just written.
            const double r = (1.0 - frac) * past (j + 1 - whole) + frac * past (j - whole);
            reflectionState = reflectionLowpass * reflectionState + (1.0 - reflectionLowpass) * r;
            airState = air * airState + (1.0 - air) * (y[(size_t) j] - reflectionState * reflectionGain);
            u[(size_t) j] = airState * distanceGain;
            const double z = j >= travel ? u[(size_t) (j - travel)] : 0.0;
            const double q = g * replay.side * distanceGain / (1.0 + d / 90.0);
            left[(size_t) j] = z * std::cos (angle) + q;
            right[(size_t) j] = z * std::sin (angle) - q;
        }

        double loudest = 0.0;
        for (int j = 0; j < total; ++j)
            loudest = std::max ({ loudest, std::abs (left[(size_t) j]), std::abs (right[(size_t) j]) });
        ASSERT_GT (loudest, 1e-4);
        double worst = 0.0;
        int worstAt = 0;
        for (int j = 0; j < total; ++j)
        {
            const double err = std::max (std::abs (out.getSample (0, j) - left[(size_t) j]),
                                         std::abs (out.getSample (1, j) - right[(size_t) j]));
            if (err > worst)
                worst = err, worstAt = j;
        }
        EXPECT_LT (worst, 1e-3 * loudest) << "at sample " << worstAt << " of " << total << ", travel " << travel
                                          << " samples, " << d << " m";
        // Only the side path arrives before the sound has travelled.
        for (int j = 0; j < travel; ++j)
            ASSERT_EQ (out.getSample (0, j) + out.getSample (1, j), 0.0f) << j;
    }
}

// A clock that has just called and is pulled back across 0 by the chorus
// calls again only once it has run the whole way round to 2 pi.
TEST (FernhollowSlots, AClockPulledBackAcrossZeroDoesNotCallAgain)
{
    Rig rig;
    auto& p = rig.p;
    soloSlot (p, 0, 0, 0);
    setPlain (p, ids::midiMode, 0.0f);
    for (const auto& [suffix, value] : std::initializer_list<std::pair<const char*, float>> {
             { "_pop", 2.0f }, { "_div", 0.0f }, { "_sync", 1.0f }, { "_rate", 0.02f }, { "_dur", 0.05f } })
        setPlain (p, slotParamId (0, suffix), value);
    p.prepareToPlay (48000.0, 512);
    juce::AudioBuffer<float> block (2, 512);
    juce::MidiBuffer midi;
    p.renderSlots (block, midi, 1u);
    auto& population = p.getPopulation (0);
    for (auto& ind : population)
        ind.sounding = false;
    // The mean field sits at -0.117 rad: the first clock is drawn forward
    // through 2 pi and calls; the second, just past its call at 0.05, is
    // drawn back below 0 and then carried along with the first.
    population[0].phase = 6.0f;
    population[1].phase = 0.05f;
    bool firstCalled = false;
    float lowest = population[1].phase;
    for (int b = 0; b < 3 * 48000 / 512; ++b)
    {
        p.renderSlots (block, midi, 1u);
        firstCalled = firstCalled || population[0].sounding;
        lowest = std::min (lowest, population[1].phase);
        ASSERT_FALSE (population[1].sounding) << "block " << b << ", phase " << population[1].phase;
    }
    EXPECT_TRUE (firstCalled);
    EXPECT_LT (lowest, 0.0f);
}

// A note into silence restarts the chorus from the front even when the
// model changed while the gate was shut: the new population is drawn first,
// so the restart is not undone by the redraw.
TEST (FernhollowSlots, ANoteAfterAModelChangeStartsThePopulationFromTheFront)
{
    Rig rig;
    auto& p = rig.p;
    soloSlot (p, 0, 0, 0);
    setPlain (p, ids::midiMode, 1.0f);
    for (const auto& [suffix, value] : std::initializer_list<std::pair<const char*, float>> {
             { "_pop", 12.0f }, { "_div", 0.0f }, { "_sync", 0.0f }, { "_rate", 1.5f } })
        setPlain (p, slotParamId (0, suffix), value);
    p.prepareToPlay (48000.0, 512);
    renderLeft (p, 2); // the gate stays shut
    setPlain (p, slotParamId (0, "_model"), 1.0f);
    juce::MidiBuffer note;
    note.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
    renderLeft (p, 1, note);
    const auto& population = p.getPopulation (0);
    const float twoPi = juce::MathConstants<float>::twoPi;
    const float advance = twoPi * 1.5f * 512.0f / 48000.0f;
    for (int m = 0; m < 12; ++m)
    {
        const float start = m == 0 ? twoPi : twoPi * (1.0f - 0.92f * std::pow ((float) m / 12.0f, 0.65f));
        const float expected = std::fmod (start + advance, twoPi);
        EXPECT_NEAR (population[(size_t) m].phase, expected, 1e-3f) << "individual " << m;
    }
}

TEST (FernhollowScenes, OrderFirstSceneAndNightMorph)
{
    const auto& scenes = factoryScenes();
    ASSERT_EQ (scenes.size(), (size_t) 33);
    EXPECT_EQ (scenes.front().name, "Atlantic Surf");
    EXPECT_EQ (scenes.back().name, "Tungara Whine");
    int withNight = 0;
    for (size_t i = 0; i < scenes.size(); ++i)
    {
        withNight += scenes[i].nightSettings.empty() ? 0 : 1;
        if (i > 0)
            EXPECT_LT (scenes[i - 1].name.compare (scenes[i].name), 0);
    }
    EXPECT_EQ (withNight, 4);

    Rig rig;
    auto& p = rig.p;
    auto& store = p.getPresetStore();
    EXPECT_EQ (store.currentPresetName(), "Atlantic Surf");
    EXPECT_EQ (p.parameterValue ("s1_on"), 1.0f);
    EXPECT_EQ (p.parameterValue ("s1_model"), 6.0f);
    EXPECT_EQ (p.parameterValue ("s0_on"), 0.0f);
    EXPECT_TRUE (store.getMorphIds().isEmpty());
    // Every scene's settings are within their ranges: applying them and
    // reading them back changes nothing beyond each parameter's step.
    for (int i = 0; i < store.factoryPresetCount(); ++i)
    {
        store.loadPreset (i);
        for (const auto& s : scenes[(size_t) i].daySettings)
            EXPECT_NEAR (p.parameterValue (s.id), s.value, 0.011f) << scenes[(size_t) i].name << " " << s.id;
    }

    const int frogPond = store.presetNames().indexOf ("Frog Pond");
    store.loadPreset (frogPond);
    EXPECT_NEAR (p.parameterValue ("s0_rate"), 1.6f, 1e-4f);
    store.applyMorph (0.0f);
    EXPECT_NEAR (p.parameterValue ("s0_sync"), 0.2f, 1e-4f);
    EXPECT_NEAR (p.parameterValue ("s0_rate"), 0.7f, 1e-3f);
    EXPECT_EQ (p.parameterValue ("s0_pop"), 8.0f);
    EXPECT_NEAR (p.parameterValue ("s0_k0"), 0.28f, 1e-4f);
    EXPECT_NEAR (p.parameterValue ("timeofday"), 0.08f, 1e-4f);

    // The audio thread hands the time of day over; the message thread applies it.
    store.loadPreset (frogPond);
    p.prepareToPlay (48000.0, 512);
    renderLeft (p, 1);
    setPlain (p, ids::timeOfDay, 0.0f);
    renderLeft (p, 1);
    p.applyPendingMorph();
    EXPECT_EQ (p.parameterValue ("s0_pop"), 8.0f);
}

TEST (FernhollowState, CurvesToFourDecimalsAndBitExactReload)
{
    Rig rig;
    auto& p = rig.p;
    soloSlot (p, 1, 1, 3);
    setPlain (p, ids::midiMode, 0.0f);
    for (int i = 0; i < 64; ++i)
        p.pitchCurve (2).set (i, (float) i / 63.0f * 0.98765f);
    auto xml = p.createDocument();
    ASSERT_NE (xml, nullptr);
    const auto* curves = xml->getChildByName ("CURVES");
    ASSERT_NE (curves, nullptr);
    juce::String flat;
    for (int i = 0; i < 64; ++i)
        flat << "0.5000 ";
    EXPECT_EQ (curves->getChildByName ("SLOT0")->getStringAttribute ("pitch"), flat);

    const auto saved = stateOf (p);
    Rig other;
    other.p.setStateInformation (saved.getData(), (int) saved.getSize());
    for (int i = 0; i < 64; ++i)
        EXPECT_NEAR (other.p.pitchCurve (2).valueAt (i, false), (float) i / 63.0f * 0.98765f, 0.00005f);
    EXPECT_EQ (stateOf (other.p), saved);
    EXPECT_EQ (other.p.getPresetStore().currentPresetName(), "Atlantic Surf");

    // The same state plays the same field, sample for sample, once the
    // random sources are the same: both instances restart from one seed.
    EXPECT_EQ (other.p.parameterValue ("s1_model"), 3.0f);

    // A value between the parameter's steps is held to them, so what a
    // restored instance saves reads back to itself.
    auto offStep = p.createDocument();
    for (auto* child : offStep->getChildIterator())
        if (child->getStringAttribute ("id") == "s0_spread")
            child->setAttribute ("value", "0.6502");
    other.p.restoreDocument (*offStep);
    const auto resaved = stateOf (other.p);
    Rig third;
    third.p.setStateInformation (resaved.getData(), (int) resaved.getSize());
    EXPECT_EQ (stateOf (third.p), resaved);
    EXPECT_NEAR (third.p.parameterValue ("s0_spread"), 0.65f, 1e-6f);

    // Ten points change ten points.
    auto partial = p.createDocument();
    partial->getChildByName ("CURVES")->getChildByName ("SLOT2")->setAttribute ("pitch", "1 1 1 1 1 1 1 1 1 1");
    other.p.restoreDocument (*partial);
    EXPECT_EQ (other.p.pitchCurve (2).valueAt (9, false), 1.0f);
    EXPECT_NEAR (other.p.pitchCurve (2).valueAt (10, false), 10.0f / 63.0f * 0.98765f, 0.00005f);
}

// A curve text is split at every blank; each of the first 64 tokens is read
// as a number, an empty token or one that is no number as 0, and the points
// beyond the text keep what they held.
TEST (FernhollowState, CurveTokensAndValuesThatAreNoNumberReadAsZero)
{
    struct Case { const char* text; std::vector<float> points; };
    const std::vector<Case> cases {
        { "0.25 0.75", { 0.25f, 0.75f, 0.9f } },
        { "0.25  0.75", { 0.25f, 0.0f, 0.75f, 0.9f } },
        { "0.25 x 0.75 ", { 0.25f, 0.0f, 0.75f, 0.0f, 0.9f } }, // the blank at the end ends an empty token
        { " 0.4", { 0.0f, 0.4f, 0.9f } },
        { "0.1 0.2 0.3 0.4 0.5 0.6 0.7 0.8 0.9 1.0", { 0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f, 0.9f, 1.0f, 0.9f } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        Rig rig;
        auto& p = rig.p;
        for (int i = 0; i < 64; ++i)
            p.ampCurve (0).set (i, 0.9f);
        auto xml = p.createDocument();
        xml->getChildByName ("CURVES")->getChildByName ("SLOT0")->setAttribute ("amp", c.text);
        const auto block = binaryOf (xml->toString());
        p.setStateInformation (block.getData(), (int) block.getSize());
        for (size_t i = 0; i < c.points.size(); ++i)
            EXPECT_FLOAT_EQ (p.ampCurve (0).valueAt ((int) i, false), c.points[i]) << "point " << i;
        EXPECT_FLOAT_EQ (p.ampCurve (0).valueAt (63, false), 0.9f);
    }

    // A parameter value that is no number reads as 0, held to the range.
    Rig rig;
    auto& p = rig.p;
    setPlain (p, slotParamId (0, "_level"), 1.2f);
    setPlain (p, slotParamId (0, "_rate"), 3.0f);
    auto xml = p.createDocument();
    for (auto* child : xml->getChildIterator())
        if (child->getStringAttribute ("id") == "s0_level" || child->getStringAttribute ("id") == "s0_rate")
            child->setAttribute ("value", "none");
    const auto block = binaryOf (xml->toString());
    p.setStateInformation (block.getData(), (int) block.getSize());
    EXPECT_EQ (p.parameterValue (slotParamId (0, "_level")), 0.0f);
    EXPECT_NEAR (p.parameterValue (slotParamId (0, "_rate")), 0.02f, 1e-6f);
}

TEST (FernhollowState, HostileStatesAndPresetsLeaveTheSoundThatWasThere)
{
    Rig rig;
    auto& p = rig.p;
    soloSlot (p, 1, 1, 3);
    setPlain (p, ids::midiMode, 0.0f);
    setPlain (p, slotParamId (1, "_rate"), 2.0f);
    const auto before = stateOf (p);

    auto docWith = [&] (const juce::String& paramValue, const juce::String& curveText, const juce::String& tag) {
        auto xml = p.createDocument();
        xml->setTagName (tag);
        for (auto* child : xml->getChildIterator())
            if (child->getStringAttribute ("id") == "s1_rate")
                child->setAttribute ("value", paramValue);
        xml->getChildByName ("CURVES")->getChildByName ("SLOT1")->setAttribute ("pitch", curveText);
        return xml->toString();
    };
    juce::String junk;
    {
        juce::Random r (3);
        juce::MemoryOutputStream bytes;
        for (int i = 0; i < 20 * 1024 * 1024 / 4; ++i)
            bytes.writeInt (r.nextInt());
        junk = juce::String::createStringFromData (bytes.getData(), (int) bytes.getDataSize());
    }
    struct Case { const char* what; juce::String text; bool binary; };
    const juce::String curveOk = "0.5 0.5";
    const std::vector<Case> cases {
        { "nan value", docWith ("nan", curveOk, "FERNHOLLOW"), true },
        { "inf value", docWith ("inf", curveOk, "FERNHOLLOW"), true },
        { "overflowing value", docWith ("1e999", curveOk, "FERNHOLLOW"), true },
        { "curve point of 10", docWith ("2", "10 nan -inf x", "FERNHOLLOW"), true },
        { "foreign root tag", docWith ("5", curveOk, "SOMETHINGELSE"), true },
        { "20 MB of junk", junk, false },
        { "truncated", docWith ("2", curveOk, "FERNHOLLOW").substring (0, 300), false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        if (c.binary)
        {
            const auto block = binaryOf (c.text);
            p.setStateInformation (block.getData(), (int) block.getSize());
        }
        else
            p.setStateInformation (c.text.toRawUTF8(), (int) c.text.getNumBytesAsUTF8());
        EXPECT_NEAR (p.parameterValue ("s1_rate"), 2.0f, 1e-4f);
        for (int i = 0; i < 64; ++i)
            EXPECT_TRUE (p.pitchCurve (1).valueAt (i, false) >= 0.0f && p.pitchCurve (1).valueAt (i, false) <= 1.0f);

        // The same hostile text as a preset file: loading it changes nothing
        // that matters and the field plays on, finite.
        const auto file = rig.temp.folder.getChildFile ("hostile.xml");
        file.replaceWithText (c.text);
        p.getPresetStore().loadPresetFile (file);
        EXPECT_NEAR (p.parameterValue ("s1_rate"), 2.0f, 1e-4f);
        p.prepareToPlay (48000.0, 256);
        EXPECT_TRUE (allFinite (renderLeft (p, 8, {}, 256)));
        file.deleteFile();
    }
    // The curve point of 10 was held to 1; nothing else moved.
    EXPECT_EQ (p.pitchCurve (1).valueAt (0, false), 1.0f);
    EXPECT_EQ (p.pitchCurve (1).valueAt (1, false), 0.5f);
    juce::ignoreUnused (before);

    // A user preset listed by name whose root tag is foreign changes nothing
    // when loaded by its index either.
    rig.temp.folder.getChildFile ("Foreign.xml").replaceWithText (docWith ("7", curveOk, "OTHER"));
    p.getPresetStore().rescanUserPresets();
    const int index = p.getPresetStore().presetNames().indexOf ("Foreign");
    ASSERT_GE (index, 33);
    p.getPresetStore().loadPreset (index);
    EXPECT_NEAR (p.parameterValue ("s1_rate"), 2.0f, 1e-4f);
    auto after = stateOf (p);
    Rig fresh;
    fresh.p.setStateInformation (after.getData(), (int) after.getSize());
    EXPECT_NEAR (fresh.p.parameterValue ("s1_rate"), 2.0f, 1e-4f) << "the saved state still carries our own tag";
}

TEST (FernhollowPresets, UserFolderSaveStepAndLoopingLinks)
{
    Rig rig;
    auto& p = rig.p;
    auto& store = p.getPresetStore();
    const auto folder = rig.temp.folder;
    folder.getChildFile ("Factory").createDirectory();
    folder.getChildFile ("Nested").createDirectory();
    setPlain (p, slotParamId (0, "_rate"), 3.0f);
    store.savePreset ("Mine");
    store.savePreset ("Hidden", folder.getChildFile ("Factory/Hidden.xml"));
    store.savePreset ("Deep", folder.getChildFile ("Nested/Deep.xml"));
    // However deep a user keeps a preset, it is listed.
    const auto deeper = folder.getChildFile ("a/b/c/d/e/f/g/h/i/j/Deeper.xml");
    deeper.getParentDirectory().createDirectory();
    store.savePreset ("Deeper", deeper);
    store.savePreset ("Frog Pond");
    // A link back to the folder itself ends the walk there; a linked folder
    // that lies elsewhere is a subfolder like any other.
    TemporaryFolder elsewhere;
    ASSERT_TRUE (elsewhere.folder.getChildFile ("Linked.xml").create());
    ASSERT_TRUE (folder.createSymbolicLink (folder.getChildFile ("Nested/loop"), true));
    ASSERT_TRUE (elsewhere.folder.createSymbolicLink (folder.getChildFile ("Nested/bank"), true));
    store.rescanUserPresets();
    EXPECT_EQ (store.getUserNames(), juce::StringArray ({ "Deep", "Deeper", "Frog Pond", "Linked", "Mine" }));
    EXPECT_FALSE (store.userListCut());
    EXPECT_EQ (store.getCurrentIndex(), store.presetNames().indexOf ("Frog Pond"));
    EXPECT_LT (store.getCurrentIndex(), 33) << "a name shared with a scene points at the scene";

    store.loadPreset (0);
    store.stepPreset (-1);
    EXPECT_EQ (store.currentPresetName(), "Mine");
    EXPECT_NEAR (p.parameterValue ("s0_rate"), 3.0f, 1e-4f);

    // A file with a night list of its own morphs by it.
    auto xml = p.createDocument();
    xml->createNewChildElement ("NIGHT")->setAttribute ("s0_rate", 0.5);
    const auto nightFile = folder.getChildFile ("Night.xml");
    xml->writeTo (nightFile);
    ASSERT_TRUE (store.loadPresetFile (nightFile));
    EXPECT_EQ (store.getMorphIds(), juce::StringArray ("s0_rate"));
    store.applyMorph (0.0f);
    EXPECT_NEAR (p.parameterValue ("s0_rate"), 0.5f, 1e-3f);
    EXPECT_EQ (store.currentPresetName(), "Night");

    // Night values blend as written, only the blended value held to the
    // parameter; a value that is no number is a night value of 0.
    setPlain (p, slotParamId (0, "_level"), 0.5f);
    setPlain (p, slotParamId (0, "_k0"), 0.5f);
    xml = p.createDocument();
    auto* night = xml->createNewChildElement ("NIGHT");
    night->setAttribute ("s0_level", "3");
    night->setAttribute ("s0_k0", "none");
    xml->writeTo (nightFile);
    ASSERT_TRUE (store.loadPresetFile (nightFile));
    EXPECT_EQ (store.getMorphIds(), juce::StringArray ({ "s0_level", "s0_k0" }));
    store.applyMorph (0.8f);
    EXPECT_NEAR (p.parameterValue (slotParamId (0, "_level")), 3.0f + (0.5f - 3.0f) * 0.8f, 1e-3f);
    EXPECT_NEAR (p.parameterValue (slotParamId (0, "_k0")), 0.4f, 1e-3f);
    store.applyMorph (0.5f);
    EXPECT_NEAR (p.parameterValue (slotParamId (0, "_level")), 1.5f, 1e-4f);

    // Files of one name in two folders are listed once each.
    store.savePreset ("Twin");
    store.savePreset ("Twin", folder.getChildFile ("Nested/Twin.xml"));
    EXPECT_EQ (store.getUserNames().size(), 8);
    const int twin = store.getUserNames().indexOf ("Twin");
    EXPECT_EQ (store.getUserNames().indexOf ("Twin", false, twin + 1), twin + 1) << store.getUserNames().joinIntoString (", ");

    // A named pipe among the presets is listed but never read: loading it
    // changes nothing and returns.
    const auto pipe = folder.getChildFile ("Pipe.xml");
    ASSERT_EQ (::mkfifo (pipe.getFullPathName().toRawUTF8(), 0600), 0);
    store.rescanUserPresets();
    const int piped = store.presetNames().indexOf ("Pipe");
    ASSERT_GE (piped, 0);
    const float rateBefore = p.parameterValue ("s0_rate");
    store.loadPreset (piped);
    EXPECT_FALSE (store.loadPresetFile (pipe));
    EXPECT_EQ (p.parameterValue ("s0_rate"), rateBefore);
}

// The user folder is the documents folder's "FernhollowVST" before either
// exists, so presets put there later are listed; a file named ".xml" is the
// preset "" and loads by its index.
TEST (FernhollowPresets, TheUserFolderNeedNotExistYetAndADotFileIsTheEmptyName)
{
    TemporaryFolder home;
    const juce::String oldHome = std::getenv ("HOME") != nullptr ? juce::String (std::getenv ("HOME")) : juce::String();
    ::setenv ("HOME", home.folder.getFullPathName().toRawUTF8(), 1);
    auto processor = std::make_unique<FernhollowAudioProcessor>();
    if (oldHome.isNotEmpty())
        ::setenv ("HOME", oldHome.toRawUTF8(), 1);
    else
        ::unsetenv ("HOME");

    auto& store = processor->getPresetStore();
    const auto folder = home.folder.getChildFile ("Documents/FernhollowVST");
    EXPECT_EQ (store.userPresetFolder(), folder);
    ASSERT_TRUE (folder.createDirectory());
    setPlain (*processor, slotParamId (0, "_rate"), 2.5f);
    store.savePreset ("Later");
    auto xml = processor->createDocument();
    setPlain (*processor, slotParamId (0, "_rate"), 1.0f);
    ASSERT_TRUE (xml->writeTo (folder.getChildFile (".xml")));
    store.rescanUserPresets();
    EXPECT_EQ (store.getUserNames(), juce::StringArray ({ "", "Later" }));

    store.loadPreset (store.factoryPresetCount());
    EXPECT_EQ (store.getCurrentIndex(), store.factoryPresetCount());
    EXPECT_NEAR (processor->parameterValue ("s0_rate"), 2.5f, 1e-4f);
    ASSERT_TRUE (store.loadPresetFile (folder.getChildFile ("Later.xml")));
    EXPECT_EQ (store.currentPresetName(), "Later");
}

// A folder of more than 10,000 presets lists every one of them.
TEST (FernhollowPresets, AFolderOfManyPresetsListsThemAll)
{
    Rig rig;
    auto& store = rig.p.getPresetStore();
    for (int i = 0; i < 10050; ++i)
        ASSERT_TRUE (rig.temp.folder.getChildFile ("Bank " + juce::String (i / 1000)).getChildFile ("p" + juce::String (i) + ".xml").create());
    store.rescanUserPresets();
    EXPECT_EQ (store.getUserNames().size(), 10050);
    EXPECT_FALSE (store.userListCut());
}

//==============================================================================
TEST (FernhollowCard, RegistersAndRendersTheExampleAtA4)
{
    const auto* entry = findModuleType (getModuleRegistry(), "plugin.fernhollow");
    ASSERT_NE (entry, nullptr);
    EXPECT_EQ (entry->info.name, "Fernhollow");
    auto processor = brimvale::plugins::createHostedProcessor ("fernhollow", 48000.0);
    ASSERT_NE (dynamic_cast<FernhollowAudioProcessor*> (processor.get()), nullptr);

    const auto example = juce::File (BRIMVALE_TEST_SOURCE_DIR).getChildFile ("examples/fernhollow-card.brim");
    ASSERT_TRUE (example.existsAsFile());
    const auto rendered = renderHalfSecondOfA4 (example, true);
    ASSERT_EQ (rendered.error, juce::String());
    ASSERT_GT (rendered.left.size(), (size_t) 24000);
    EXPECT_TRUE (allFinite (rendered.left));
    const std::vector<float> held (rendered.left.begin() + 4800, rendered.left.begin() + 21600);
    EXPECT_GT (rmsOf (held, 0, held.size()), 0.02);
    EXPECT_NEAR (zeroCrossingFrequency (held, rendered.sampleRate), 440.0, 1.0);
}

TEST (FernhollowGate, RandomizeSlotNudgesOnlyItsSoundAndRestarts)
{
    Rig rig;
    auto& p = rig.p;
    auto& state = p.getValueTreeState();
    std::map<juce::String, float> before;
    for (auto* parameter : p.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            before[ranged->paramID] = ranged->getValue();
    p.randomizeSlot (1, 0.18f);
    int moved = 0;
    for (const auto& [id, value] : before)
    {
        const float now = state.getParameter (id)->getValue();
        const bool mayMove = id.startsWith ("s1_")
                             && ! juce::StringArray ({ "s1_phony", "s1_model", "s1_on", "s1_level", "s1_pop", "s1_drawp",
                                                        "s1_drawa", "s1_drawd" }).contains (id);
        if (! mayMove)
            EXPECT_EQ (now, value) << id;
        else
            EXPECT_LE (std::abs (now - value), 0.2f) << id; // the amount, plus the snap to the parameter's step
        moved += now != value ? 1 : 0;
    }
    EXPECT_GT (moved, 10);
}

// The weather gust as its own generator says: seed 4242, a target u1^1.4
// every 0.8 to 5.3 s, a 1 Hz one-pole towards it.
TEST (FernhollowClimate, TheGustWandersToCalmBiasedTargetsThroughAOneHertzPole)
{
    constexpr double sr = 48000.0;
    WeatherGust gust;
    gust.prepare (sr);
    EXPECT_EQ (gust.value, 0.4f);
    std::uint64_t lcg = 4242;
    const auto next = [&lcg] {
        lcg = (lcg * 0x5DEECE66DULL + 11ULL) & ((1ULL << 48) - 1);
        return std::min (0.9999999, (double) (lcg >> 16) * std::pow (2.0, -32.0));
    };
    const double c = std::exp (-2.0 * juce::MathConstants<double>::pi / sr);
    double state = 0.0, target = 0.4;
    long long countdown = 0;
    int targets = 0;
    double lowest = 1.0, highest = 0.0;
    for (int block = 0; block < 48000 * 60 / 512; ++block)
    {
        countdown -= 512;
        if (countdown <= 0)
        {
            const double u1 = next(), u2 = next();
            target = std::pow (u1, 1.4);
            countdown = (long long) ((u2 * 4.5 + 0.8) * sr);
            ++targets;
        }
        for (int i = 0; i < 512; ++i)
            state = c * state + (1.0 - c) * target;
        gust.advance (512, sr);
        ASSERT_NEAR (gust.value, state, 2e-3) << "block " << block; // a float pole
        ASSERT_NEAR (gust.target, target, 1e-6) << "block " << block;
        lowest = std::min (lowest, state);
        highest = std::max (highest, state);
    }
    EXPECT_GE (targets, 12) << "a new target at least every 5.3 s";
    EXPECT_LE (targets, 76) << "and at most every 0.8 s";
    EXPECT_LT (lowest, 0.25);
    EXPECT_GT (highest, 0.4);
}

// The couplings on a slot's level: a Biophony slot quietened by the weather,
// the rain level and the gust, a Wind slot swelled and calmed by the gust,
// both by exactly 1 at weather 0. Slot 0 is rendered alone, beside a copy at
// weather 0; block by block the level ratio is the factor at the gust of
// that block.
TEST (FernhollowClimate, WeatherRainAndGustScaleTheSlotsTheyCouple)
{
    const struct
    {
        const char* name;
        int phony0, model0;
        float weather;
        bool rainOn;
        int rainClass, rainModel;
        float rainLevel, rainHeard;
    } cases[] = {
        { "animals under rain 0.7", 0, 0, 0.8f, true, 1, 0, 0.7f, 0.7f },
        { "animals under rainfall 1.5, heard as 1", 0, 0, 0.6f, true, 1, 5, 1.5f, 1.0f },
        { "animals, the rain slot off", 0, 0, 0.8f, false, 1, 0, 0.7f, 0.0f },
        { "animals beside wind: no rain", 0, 0, 0.8f, true, 1, 3, 0.7f, 0.0f },
        { "animals beside an Anthrophony slot: no rain", 0, 0, 0.8f, true, 2, 0, 0.7f, 0.0f },
        { "wind", 1, 3, 0.9f, false, 1, 0, 0.7f, 0.0f },
        { "rain is not coupled", 1, 0, 0.9f, true, 1, 0, 0.7f, 0.0f },
    };
    constexpr int block = 512, blocks = 48000 * 8 / block;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto make = [&] (float weather) {
            auto p = std::make_unique<FernhollowAudioProcessor>();
            setPlain (*p, ids::weather, weather);
            setPlain (*p, ids::habMix, 0.0f);
            setPlain (*p, ids::midiMode, 0.0f);
            setPlain (*p, slotParamId (0, "_on"), 1.0f);
            setPlain (*p, slotParamId (0, "_dist"), 0.0f);
            setPlain (*p, slotParamId (0, "_spread"), 0.0f);
            setPlain (*p, slotParamId (0, "_phony"), (float) c.phony0);
            setPlain (*p, slotParamId (0, "_model"), (float) c.model0);
            setPlain (*p, slotParamId (0, "_rate"), 6.0f);
            if (c.phony0 == 1 && c.model0 == 3)
                setPlain (*p, slotParamId (0, "_k1"), 0.0f); // no gustiness of its own
            setPlain (*p, slotParamId (1, "_on"), c.rainOn ? 1.0f : 0.0f);
            setPlain (*p, slotParamId (1, "_phony"), (float) c.rainClass);
            setPlain (*p, slotParamId (1, "_model"), (float) c.rainModel);
            setPlain (*p, slotParamId (1, "_level"), c.rainLevel);
            setPlain (*p, slotParamId (2, "_on"), 0.0f);
            p->prepareToPlay (48000.0, block);
            // Both copies draw the same numbers from here: the population is
            // drawn again from one seed (a new population size reseeds it).
            juce::AudioBuffer<float> one (2, 1);
            juce::MidiBuffer none;
            p->renderSlots (one, none, 1u);
            p->getSlotContext (0).rng->setSeed (1234);
            setPlain (*p, slotParamId (0, "_pop"), 11.0f);
            p->renderSlots (one, none, 1u);
            return p;
        };
        auto calm = make (0.0f), weathered = make (c.weather);
        WeatherGust gust;
        gust.prepare (48000.0);
        gust.advance (1, 48000.0);
        gust.advance (1, 48000.0);
        juce::AudioBuffer<float> a (2, block), b (2, block);
        int compared = 0;
        double worst = 0.0;
        for (int k = 0; k < blocks; ++k)
        {
            juce::MidiBuffer none;
            calm->renderSlots (a, none, 1u);
            weathered->renderSlots (b, none, 1u);
            gust.advance (block, 48000.0);
            const double g = gust.value;
            double factor = 1.0;
            if (c.phony0 == 0)
                factor = 1.0 - 0.55 * c.weather * juce::jlimit (0.0, 1.0, 0.9 * c.rainHeard + 0.75 * g);
            else if (c.model0 == 3)
                factor = std::max (0.15, 1.0 + c.weather * (1.6 * g - 0.5));
            const double la = a.getRMSLevel (0, 0, block), lb = b.getRMSLevel (0, 0, block);
            if (la < 1e-4)
                continue;
            ++compared;
            worst = std::max (worst, std::abs (lb / la - factor));
        }
        EXPECT_GT (compared, blocks / 4) << "the slot sounds";
        EXPECT_LT (worst, 0.04) << "the factor, up to what the lines and filters still hold of the block before";
    }
}

// The habitat network by hand: an impulse into both sides (mix 1, size and
// damping 0.5 at 44.1 kHz) writes 1 into all eight lines; line i returns
// it after its delay, the even lines on the left and the odd ones on the
// right, each at 0.5775. What a line reads is mixed by the normalised
// Walsh-Hadamard matrix, low-passed (c = exp (-2 pi 5200 / rate)) and fed
// back at 0.35 + 0.55 x size: line 0's return comes back once more after
// line 0's delay, and after line 1's, at 0.5775 fb (1 - c) / sqrt 8 (the
// matrix's sign for rows 0 and 1 of column 0 is +), while line 1's own
// return goes back into it with a - sign, so its second return is negative.
TEST (FernhollowTables, TheHabitatNetworkReturnsEachLineAndMixesTheReturnsBack)
{
    constexpr double rate = 44100.0;
    HabitatReverb habitat;
    habitat.prepare (rate, 512);
    habitat.reset();
    habitat.setParameters (0.5f, 0.5f, 1.0f);
    std::vector<float> settle (4410, 0.0f);
    habitat.process (settle.data(), nullptr, (int) settle.size()); // past the mix ramp
    int d[8];
    for (int i = 0; i < 8; ++i)
        d[i] = habitat.delayLength (i);
    // Which returns meet where: the cases below read one line each.
    ASSERT_TRUE (d[0] < d[1] && d[1] < d[2] && d[2] < d[3] && d[3] < 2 * d[0] && 2 * d[0] < d[4] && d[3] < d[5]
                 && 2 * d[1] < d[7] && 2 * d[1] - d[3] < d[0] && 2 * d[1] - d[5] < d[0] && d[0] + d[1] < d[5]);
    std::vector<float> left (3000, 0.0f), right (3000, 0.0f);
    left[0] = right[0] = 1.0f;
    habitat.process (left.data(), right.data(), (int) left.size());

    const double fb = 0.35 + 0.55 * 0.5;
    const double c = std::exp (-2.0 * juce::MathConstants<double>::pi * 5200.0 / rate);
    const double norm = 1.0 / std::sqrt (8.0);
    for (int n = 0; n < d[0]; ++n)
    {
        ASSERT_NEAR (left[(size_t) n], 0.0f, 1.0e-6f) << n;
        ASSERT_NEAR (right[(size_t) n], 0.0f, 1.0e-6f) << n;
    }
    EXPECT_NEAR (left[(size_t) d[0]], 0.5775, 1.0e-6);
    for (int i : { 0, 2 })
        EXPECT_NEAR (right[(size_t) d[i]], 0.0, 1.0e-6) << "even line " << i << " is not on the right";
    for (int i : { 1, 3 })
        EXPECT_NEAR (left[(size_t) d[i]], 0.0, 1.0e-6) << "odd line " << i << " is not on the left";
    EXPECT_NEAR (right[(size_t) d[1]], 0.5775, 1.0e-6);
    EXPECT_NEAR (left[(size_t) d[2]], 0.5775, 1.0e-6);
    EXPECT_NEAR (right[(size_t) d[3]], 0.5775, 1.0e-6);
    EXPECT_NEAR (left[(size_t) (2 * d[0])], 0.5775 * fb * (1.0 - c) * norm, 1.0e-6);
    EXPECT_NEAR (right[(size_t) (d[0] + d[1])], 0.5775 * fb * (1.0 - c) * norm, 1.0e-6) << "line 0's return into line 1, with a +";
    EXPECT_NEAR (right[(size_t) (2 * d[1])], 0.5775 * fb * (1.0 - c) * norm * (std::pow (c, d[1] - d[0]) - 1.0), 1.0e-6);
    EXPECT_LT (right[(size_t) (2 * d[1])], 0.0f);
}

// Every scene against its row of the scene table: the slots that are on
// with their class, model, population, rate and elevation, the climate and
// habitat values (a value a row does not give stays at its default), and
// whether a night list exists; the four scenes with night lists hold
// exactly their day and night lists, in order.
TEST (FernhollowScenes, EverySceneHoldsItsRowOfTheSceneTable)
{
    constexpr float unlisted = -1.0f;
    struct Slot
    {
        int slot, phony;
        const char* model;
        int population;
        float rate, elevation;
    };
    struct Row
    {
        const char* name;
        std::vector<Slot> slots;
        std::vector<std::pair<const char*, float>> climate;
        float habSize, habDamping, habMix;
        bool night;
    };
    const Row rows[] = {
        { "Atlantic Surf", { { 1, 1, "Ocean Surf", 8, 0.3f, 0.3f } }, { { "humidity", 0.9f }, { "weather", 0.15f } }, 0.62f, 0.55f, 0.11f, false },
        { "Biphonation", { { 0, 0, "Songbird", 2, 1.65f, 6.0f } }, { { "timeofday", 0.45f }, { "weather", 0.15f } }, 0.4f, 0.7f, 0.14f, false },
        { "Boreal Chorus Frog", { { 0, 0, "Anuran", 16, 0.7f, 0.08f } }, { { "temperature", 12.0f }, { "humidity", 0.9f }, { "timeofday", 0.12f }, { "weather", 0.15f } }, 0.5f, 0.72f, 0.2f, false },
        { "Campfire", { { 1, 1, "Fire", 4, 0.7f, 0.3f } }, { { "temperature", 8.0f }, { "timeofday", 0.05f }, { "weather", 0.15f } }, 0.35f, 0.75f, 0.11f, false },
        { "Cicada Abura-zemi", { { 0, 0, "Cicada", 20, 0.328f, 4.0f } }, { { "temperature", 33.0f }, { "humidity", 0.8f }, { "timeofday", 0.85f }, { "weather", 0.15f } }, 0.55f, 0.68f, 0.18f, false },
        { "Cicada Higurashi", { { 0, 0, "Cicada", 8, 0.3f, 4.0f } }, { { "temperature", 26.0f }, { "humidity", 0.8f }, { "timeofday", 0.25f }, { "weather", 0.15f } }, 0.6f, 0.7f, 0.22f, false },
        { "Cicada Minmin-zemi", { { 0, 0, "Cicada", 6, 0.28f, 4.0f } }, { { "temperature", 31.0f }, { "humidity", 0.75f }, { "timeofday", 0.8f }, { "weather", 0.15f } }, 0.5f, 0.66f, 0.16f, false },
        { "Cricket Field at Dusk", { { 0, 0, "Cricket", 26, 2.51f, 0.06f }, { 1, 1, "Wind", 3, 0.3f, 10.0f } }, { { "temperature", 24.0f }, { "humidity", 0.62f }, { "timeofday", 0.3f }, { "weather", 0.65f } }, 0.42f, 0.72f, 0.16f, true },
        { "Dawn Chorus", { { 0, 0, "Songbird", 12, 1.1f, 6.0f }, { 1, 1, "Wind", 3, 0.3f, 10.0f }, { 2, 2, "Distant Road", 2, 0.3f, 0.35f } }, { { "temperature", 11.0f }, { "humidity", 0.7f }, { "timeofday", 0.35f }, { "weather", 0.65f }, { "niche", 0.75f } }, 0.6f, 0.66f, 0.2f, true },
        { "Distant Motorway", { { 2, 2, "Distant Road", 5, 0.5f, 0.35f } }, { { "humidity", 0.55f }, { "weather", 0.15f } }, 0.7f, 0.72f, 0.16f, false },
        { "Frog Pond", { { 0, 0, "Frog", 22, 1.6f, 0.08f } }, { { "temperature", 20.0f }, { "humidity", 0.9f }, { "timeofday", 0.08f }, { "weather", 0.15f } }, 0.5f, 0.7f, 0.2f, true },
        { "Full Habitat", { { 0, 0, "Cricket", 22, 2.2f, 0.06f }, { 1, 1, "Wind", 4, 0.3f, 10.0f }, { 2, 2, "Distant Road", 2, 0.3f, 0.35f } }, { { "temperature", 21.0f }, { "humidity", 0.65f }, { "timeofday", 0.55f }, { "weather", 0.65f }, { "niche", 0.6f } }, 0.58f, 0.66f, 0.19f, true },
        { "Great Horned Owl", { { 0, 0, "Owl", 2, 0.9f, 8.0f } }, { { "temperature", 6.0f }, { "humidity", 0.78f }, { "timeofday", 0.04f }, { "weather", 0.15f } }, 0.88f, 0.62f, 0.3f, false },
        { "Hyla microcephala", { { 0, 0, "Anuran", 14, 2.2f, 0.08f } }, { { "temperature", 26.0f }, { "humidity", 0.9f }, { "timeofday", 0.08f }, { "weather", 0.15f } }, 0.5f, 0.72f, 0.2f, false },
        { "Japanese Cicada (field)", { { 0, 0, "Cicada", 14, 0.5f, 4.0f } }, { { "temperature", 30.0f }, { "humidity", 0.8f }, { "timeofday", 0.85f }, { "weather", 0.15f } }, 0.52f, 0.68f, 0.18f, false },
        { "Katydid Rasp", { { 0, 0, "Katydid", 18, 3.2f, 0.5f } }, { { "temperature", 27.0f }, { "timeofday", 0.3f }, { "weather", 0.15f } }, 0.45f, unlisted, 0.14f, false },
        { "Machine Room", { { 2, 2, "Machinery", 3, 0.6f, 1.0f } }, { { "weather", 0.15f } }, 0.72f, 0.35f, 0.26f, false },
        { "Maritime Plate Impact", { { 2, 2, "Plate Impact", 3, 0.35f, 1.5f } }, { { "humidity", 0.75f }, { "weather", 0.15f } }, 0.9f, 0.45f, 0.34f, false },
        { "Maritime Plate Shear", { { 2, 2, "Plate Shear", 4, 0.4f, 1.5f } }, { { "humidity", 0.8f }, { "weather", 0.15f } }, 0.8f, 0.55f, 0.24f, false },
        { "Night Scene", { { 0, 0, "Cricket", 32, 2.2f, 0.06f }, { 1, 1, "Wind", 4, 0.28f, 10.0f } }, { { "temperature", 21.0f }, { "humidity", 0.7f }, { "timeofday", 0.05f }, { "weather", 0.65f } }, 0.55f, 0.7f, 0.2f, false },
        { "Pine Wind", { { 1, 1, "Wind", 5, 0.3f, 10.0f } }, { { "weather", 0.15f } }, 0.55f, 0.7f, 0.15f, false },
        { "Pond Frog (peeps)", { { 0, 0, "Anuran", 12, 1.59f, 0.08f } }, { { "temperature", 17.0f }, { "humidity", 0.9f }, { "timeofday", 0.08f }, { "weather", 0.15f } }, 0.5f, 0.72f, 0.2f, false },
        { "Pond Frog (sustained)", { { 0, 0, "Anuran", 6, 0.85f, 0.08f } }, { { "temperature", 19.0f }, { "humidity", 0.9f }, { "timeofday", 0.08f }, { "weather", 0.15f } }, 0.5f, 0.72f, 0.2f, false },
        { "Pond Frog Chorus", { { 0, 0, "Anuran", 20, 0.62f, 0.08f } }, { { "temperature", 21.0f }, { "humidity", 0.9f }, { "timeofday", 0.08f }, { "weather", 0.15f } }, 0.5f, 0.72f, 0.2f, false },
        { "Rain on Leaves", { { 1, 1, "Rainfall", 8, 0.5f, 6.0f } }, { { "temperature", 13.0f }, { "humidity", 0.95f }, { "weather", 0.15f } }, 0.3f, 0.8f, 0.13f, false },
        { "Rain on a Tent", { { 1, 1, "Rain Surface", 6, 0.5f, 1.8f } }, { { "temperature", 11.0f }, { "humidity", 0.95f }, { "weather", 0.15f } }, 0.22f, 0.82f, 0.12f, false },
        { "Rain on a Tin Roof", { { 1, 1, "Rain Surface", 6, 0.5f, 3.0f } }, { { "temperature", 12.0f }, { "humidity", 0.95f }, { "weather", 0.15f } }, 0.38f, 0.7f, 0.18f, false },
        { "Songbird Gestures", { { 0, 0, "Songbird", 3, 1.6f, 6.0f } }, { { "temperature", 14.0f }, { "timeofday", 0.45f }, { "weather", 0.15f } }, 0.4f, 0.7f, 0.14f, false },
        { "Spring Peeper", { { 0, 0, "Anuran", 18, 1.4f, 0.08f } }, { { "temperature", 14.0f }, { "humidity", 0.9f }, { "timeofday", 0.1f }, { "weather", 0.15f } }, 0.5f, 0.72f, 0.2f, false },
        { "Steel Bars Ambient", { { 2, 2, "Metal Bar", 6, 0.45f, 1.2f } }, { { "humidity", 0.4f }, { "weather", 0.15f } }, 0.95f, 0.4f, 0.42f, false },
        { "Tawny Owl", { { 0, 0, "Owl", 2, 0.182f, 8.0f }, { 1, 1, "Wind", 2, 0.26f, 10.0f } }, { { "temperature", 9.0f }, { "humidity", 0.82f }, { "timeofday", 0.05f }, { "weather", 0.65f } }, 0.9f, 0.6f, 0.3f, false },
        { "Tungara Chuck", { { 0, 0, "Anuran", 6, 0.9f, 0.08f } }, { { "temperature", 27.0f }, { "humidity", 0.9f }, { "timeofday", 0.05f }, { "weather", 0.15f } }, 0.5f, 0.72f, 0.2f, false },
        { "Tungara Whine", { { 0, 0, "Anuran", 9, 0.55f, 0.08f } }, { { "temperature", 27.0f }, { "humidity", 0.9f }, { "timeofday", 0.05f }, { "weather", 0.15f } }, 0.5f, 0.72f, 0.2f, false },
    };
    ASSERT_EQ (std::size (rows), factoryScenes().size());

    FernhollowAudioProcessor p;
    const auto defaultOf = [&] (const char* id) {
        auto* parameter = p.getValueTreeState().getParameter (id);
        EXPECT_NE (parameter, nullptr) << id;
        return parameter != nullptr ? parameter->convertFrom0to1 (parameter->getDefaultValue()) : 0.0f;
    };
    for (size_t i = 0; i < std::size (rows); ++i)
    {
        const auto& row = rows[i];
        const auto& scene = factoryScenes()[i];
        ASSERT_EQ (scene.name, juce::String (row.name)) << i;
        std::map<juce::String, float> day;
        for (const auto& s : scene.daySettings)
            EXPECT_TRUE (day.emplace (s.id, s.value).second) << row.name << ": " << s.id << " twice";
        const auto value = [&] (const juce::String& id) {
            const auto found = day.find (id);
            return found != day.end() ? found->second : defaultOf (id.toRawUTF8());
        };
        for (int s = 0; s < 3; ++s)
        {
            const juce::String prefix = "s" + juce::String (s) + "_";
            EXPECT_EQ (day.count (prefix + "on"), 1u) << row.name << " names " << prefix << "on";
            const auto slot = std::find_if (row.slots.begin(), row.slots.end(), [s] (const Slot& x) { return x.slot == s; });
            EXPECT_EQ (value (prefix + "on"), slot != row.slots.end() ? 1.0f : 0.0f) << row.name << " slot " << s + 1;
            if (slot == row.slots.end())
                continue;
            const int phony = (int) value (prefix + "phony");
            EXPECT_EQ (phony, slot->phony) << row.name << " slot " << s + 1;
            EXPECT_STREQ (modelAt (phony, (int) value (prefix + "model")).name, slot->model) << row.name << " slot " << s + 1;
            EXPECT_FLOAT_EQ (value (prefix + "pop"), (float) slot->population) << row.name << " slot " << s + 1;
            EXPECT_FLOAT_EQ (value (prefix + "rate"), slot->rate) << row.name << " slot " << s + 1;
            EXPECT_FLOAT_EQ (value (prefix + "elev"), slot->elevation) << row.name << " slot " << s + 1;
        }
        for (const char* id : { "temperature", "humidity", "timeofday", "weather", "niche" })
        {
            const auto given = std::find_if (row.climate.begin(), row.climate.end(),
                                             [id] (const auto& c) { return juce::String (c.first) == id; });
            EXPECT_FLOAT_EQ (value (id), given != row.climate.end() ? given->second : defaultOf (id)) << row.name << " " << id;
        }
        for (const auto& [id, expected] : { std::pair { "habsize", row.habSize }, std::pair { "habdamping", row.habDamping },
                                            std::pair { "habmix", row.habMix } })
            EXPECT_FLOAT_EQ (value (id), expected == unlisted ? defaultOf (id) : expected) << row.name << " " << id;
        EXPECT_EQ (! scene.nightSettings.empty(), row.night) << row.name;
    }

    struct Lists
    {
        const char* name;
        std::vector<std::pair<const char*, float>> day, night;
    };
    const Lists full[] = {
        { "Cricket Field at Dusk",
          { { "s0_phony", 0.0f }, { "s0_model", 0.0f }, { "s0_elev", 0.06f }, { "s0_on", 1.0f }, { "s0_k0", 0.433f }, { "s0_k1", 0.5f }, { "s0_k2", 0.05f }, { "s0_k3", 0.65f }, { "s0_k4", 0.5f }, { "s0_k5", 0.333f }, { "s0_rate", 2.51f }, { "s0_dur", 0.145f }, { "s0_phrase", 1.0f }, { "s0_rhythm", 0.0f }, { "s0_jitter", 0.2f }, { "s0_attack", 0.03f }, { "s0_decay", 0.28f }, { "s0_pop", 26.0f }, { "s0_spread", 0.75f }, { "s0_dist", 0.3f }, { "s0_div", 0.4f }, { "s0_sync", 0.32f }, { "s0_para", 0.55f }, { "s0_level", 1.0f }, { "s1_phony", 1.0f }, { "s1_model", 3.0f }, { "s1_elev", 10.0f }, { "s1_on", 1.0f }, { "s1_k0", 0.14f }, { "s1_k1", 0.8f }, { "s1_k2", 0.09f }, { "s1_k5", 0.6f }, { "s1_level", 0.26f }, { "s1_pop", 3.0f }, { "s1_dur", 3.5f }, { "s1_rate", 0.3f }, { "s1_attack", 0.3f }, { "s1_decay", 0.35f }, { "s2_on", 0.0f }, { "temperature", 24.0f }, { "humidity", 0.62f }, { "timeofday", 0.3f }, { "weather", 0.65f }, { "habsize", 0.42f }, { "habdamping", 0.72f }, { "habmix", 0.16f } },
          { { "temperature", 13.0f }, { "s0_rate", 1.2f }, { "s0_pop", 14.0f }, { "s0_sync", 0.45f }, { "s1_level", 0.15f }, { "habmix", 0.24f } } },
        { "Dawn Chorus",
          { { "s0_phony", 0.0f }, { "s0_model", 4.0f }, { "s0_elev", 6.0f }, { "s0_on", 1.0f }, { "s0_k0", 0.45f }, { "s0_k1", 0.55f }, { "s0_k2", 0.62f }, { "s0_k3", 0.3f }, { "s0_k4", 0.3f }, { "s0_k5", 0.5f }, { "s0_k6", 0.35f }, { "s0_k7", 0.2f }, { "s0_rate", 1.1f }, { "s0_dur", 0.32f }, { "s0_jitter", 0.55f }, { "s0_attack", 0.1f }, { "s0_decay", 0.28f }, { "s0_pop", 12.0f }, { "s0_spread", 0.8f }, { "s0_dist", 0.35f }, { "s0_div", 0.6f }, { "s0_sync", 0.1f }, { "s0_level", 1.0f }, { "s1_phony", 1.0f }, { "s1_model", 3.0f }, { "s1_elev", 10.0f }, { "s1_on", 1.0f }, { "s1_k0", 0.12f }, { "s1_k1", 0.7f }, { "s1_k2", 0.25f }, { "s1_k5", 0.6f }, { "s1_level", 0.24f }, { "s1_pop", 3.0f }, { "s1_dur", 3.5f }, { "s1_rate", 0.3f }, { "s1_attack", 0.3f }, { "s1_decay", 0.35f }, { "s2_phony", 2.0f }, { "s2_model", 0.0f }, { "s2_elev", 0.35f }, { "s2_on", 1.0f }, { "s2_k1", 0.2f }, { "s2_k6", 0.85f }, { "s2_level", 0.14f }, { "s2_pop", 2.0f }, { "s2_dur", 2.5f }, { "s2_rate", 0.3f }, { "s2_attack", 0.25f }, { "s2_decay", 0.3f }, { "temperature", 11.0f }, { "humidity", 0.7f }, { "timeofday", 0.35f }, { "niche", 0.75f }, { "weather", 0.65f }, { "habsize", 0.6f }, { "habdamping", 0.66f }, { "habmix", 0.2f } },
          { { "s0_level", 0.12f }, { "s0_rate", 0.3f }, { "s0_pop", 3.0f }, { "s2_level", 0.3f }, { "niche", 0.2f }, { "temperature", 6.0f } } },
        { "Frog Pond",
          { { "s0_phony", 0.0f }, { "s0_model", 3.0f }, { "s0_elev", 0.08f }, { "s0_on", 1.0f }, { "s0_k0", 0.28f }, { "s0_k1", 0.35f }, { "s0_k2", 0.45f }, { "s0_k3", 0.5f }, { "s0_k4", 0.4f }, { "s0_k5", 0.55f }, { "s0_rate", 1.6f }, { "s0_dur", 0.35f }, { "s0_jitter", 0.28f }, { "s0_attack", 0.06f }, { "s0_decay", 0.32f }, { "s0_pop", 22.0f }, { "s0_spread", 0.65f }, { "s0_dist", 0.25f }, { "s0_div", 0.45f }, { "s0_sync", 0.55f }, { "s0_level", 1.0f }, { "s1_on", 0.0f }, { "s2_on", 0.0f }, { "temperature", 20.0f }, { "humidity", 0.9f }, { "timeofday", 0.08f }, { "weather", 0.15f }, { "habsize", 0.5f }, { "habdamping", 0.7f }, { "habmix", 0.2f } },
          { { "s0_sync", 0.2f }, { "s0_rate", 0.7f }, { "s0_pop", 8.0f } } },
        { "Full Habitat",
          { { "s0_phony", 0.0f }, { "s0_model", 0.0f }, { "s0_elev", 0.06f }, { "s0_on", 1.0f }, { "s0_k0", 0.433f }, { "s0_k1", 0.5f }, { "s0_k2", 0.08f }, { "s0_k3", 0.65f }, { "s0_k4", 0.5f }, { "s0_k5", 0.333f }, { "s0_rate", 2.2f }, { "s0_dur", 0.15f }, { "s0_jitter", 0.22f }, { "s0_attack", 0.03f }, { "s0_decay", 0.28f }, { "s0_pop", 22.0f }, { "s0_spread", 0.8f }, { "s0_sync", 0.34f }, { "s0_div", 0.45f }, { "s0_dist", 0.3f }, { "s0_level", 0.85f }, { "s1_phony", 1.0f }, { "s1_model", 3.0f }, { "s1_elev", 10.0f }, { "s1_on", 1.0f }, { "s1_k0", 0.16f }, { "s1_k1", 0.8f }, { "s1_k2", 0.09f }, { "s1_k5", 0.6f }, { "s1_level", 0.26f }, { "s1_pop", 4.0f }, { "s1_dur", 3.5f }, { "s1_rate", 0.3f }, { "s1_attack", 0.3f }, { "s1_decay", 0.35f }, { "s2_phony", 2.0f }, { "s2_model", 0.0f }, { "s2_elev", 0.35f }, { "s2_on", 1.0f }, { "s2_k1", 0.25f }, { "s2_k6", 0.9f }, { "s2_level", 0.12f }, { "s2_pop", 2.0f }, { "s2_dur", 2.6f }, { "s2_rate", 0.3f }, { "s2_attack", 0.25f }, { "s2_decay", 0.3f }, { "temperature", 21.0f }, { "humidity", 0.65f }, { "timeofday", 0.55f }, { "niche", 0.6f }, { "weather", 0.65f }, { "habsize", 0.58f }, { "habdamping", 0.66f }, { "habmix", 0.19f } },
          { { "s0_rate", 1.3f }, { "s0_sync", 0.48f }, { "temperature", 13.0f }, { "s1_level", 0.15f }, { "s2_level", 0.06f }, { "habmix", 0.26f } } },
    };
    for (const auto& lists : full)
    {
        const auto scene = std::find_if (factoryScenes().begin(), factoryScenes().end(),
                                         [&] (const FactoryScene& s) { return s.name == lists.name; });
        ASSERT_NE (scene, factoryScenes().end()) << lists.name;
        for (const auto& [given, held] : { std::pair { &lists.day, &scene->daySettings }, std::pair { &lists.night, &scene->nightSettings } })
        {
            ASSERT_EQ (held->size(), given->size()) << lists.name;
            for (size_t k = 0; k < given->size(); ++k)
            {
                EXPECT_STREQ ((*held)[k].id, (*given)[k].first) << lists.name << " entry " << k;
                EXPECT_FLOAT_EQ ((*held)[k].value, (*given)[k].second) << lists.name << " " << (*given)[k].first;
            }
        }
    }
}
