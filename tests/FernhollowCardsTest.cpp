// Fernhollow's slot and field cards: their descriptors, the lag of one block,
// the "Slot" knob moving the card between slots without new tables, knob
// changes heard in the next block, the field's trigger, gate and pitch
// inputs, and hostile card state; the gate, climate, habitat and output
// cards; and the split of a hosted generator into them.

#include "CardRenderSupport.h"
#include "ConditionWait.h"
#include "engine/BrimvaleZuzaderAudioProcessor.h"
#include "engine/HostedPlugins.h"
#include "engine/ModuleRegistry.h"
#include "hosted/fernhollow/engine/FernhollowParameters.h"
#include "hosted/fernhollow/engine/FernhollowPresets.h"
#include "hosted/fernhollow/engine/FernhollowProcessor.h"
#include "hosted/fernhollow/modules/FernhollowSceneModules.h"
#include "hosted/fernhollow/modules/FernhollowSplit.h"
#include "hosted/fernhollow/modules/FernhollowStageModules.h"
#include "hosting/HostedPluginModule.h"
#include "tools/render/DemoPatches.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace brvl_fernhollow;

namespace
{
// The registry returns a base-class owner. The raw pointer is released only after the cast
// succeeds, so an unknown id or a module of another type yields nullptr and `made` still destroys
// whatever was created. The typed pointer and the new unique_ptr then share one object with a
// single owner.
std::unique_ptr<FernhollowSlotModule> makeCard (const char* typeId)
{
    auto made = createModule (getModuleRegistry(), typeId);
    auto* typed = dynamic_cast<FernhollowSlotModule*> (made.get());
    if (typed == nullptr)
        return nullptr;
    made.release();
    return std::unique_ptr<FernhollowSlotModule> (typed);
}

// Looks the knob up by id and writes the value as given, without clamping, which lets a test send
// out-of-range values. A failed ASSERT returns from this helper only: the write through a negative
// index is skipped, the failure is recorded, and the calling test goes on.
void setKnob (brimvale::SynthModule& m, const juce::String& id, float value)
{
    const int i = m.findParamIndex (id);
    ASSERT_GE (i, 0) << id;
    m.knobs[(size_t) i] = value;
}

// One stereo frame per port, passed to process() as flat arrays indexed by port. Input frames keep
// their values between calls, so a test writes an input once and it holds until it is changed.
struct Frames
{
    // At least one frame is kept on each side, so data() and index 0 stay valid for a card that
    // has no inputs or no outputs.
    explicit Frames (const ModuleInfo& info)
        : in ((size_t) std::max (1, info.getNumInputs())), out ((size_t) std::max (1, info.getNumOutputs()))
    {
    }
    std::vector<StereoFrame> in, out;
};

// A slot card in Free Run with one loud, dense chorus.
void makeItSound (FernhollowSlotModule& card)
{
    // The field card has no "midimode" knob, and setKnob would report a failure for a missing id,
    // so the knob is looked up first. This lets one helper serve both card types.
    if (card.findParamIndex ("midimode") >= 0)
        setKnob (card, "midimode", 0.0f);
    setKnob (card, "on", 1.0f);
    setKnob (card, "rate", 12.0f);
    setKnob (card, "pop", 12.0f);
    setKnob (card, "level", 1.2f);
    setKnob (card, "dist", 0.0f);
}

float plain (FernhollowAudioProcessor& p, const juce::String& id) { return p.parameterValue (id); }
} // namespace

// Pins what saved patches and the user interface rely on: ids, knob count and order, port names,
// and the mapping from card knobs to processor parameters. A knob that is added, moved or renamed
// must be changed here as well.
TEST (FernhollowCards, DescriptorsPortsAndProcessorIds)
{
    const auto slot = fernhollowSlotModuleInfo();
    const auto fieldInfo = fernhollowFieldModuleInfo();
    EXPECT_EQ (slot.id, "plugin.fernhollow.slot");
    EXPECT_EQ (fieldInfo.id, "plugin.fernhollow.field");
    EXPECT_EQ (slot.params.size(), 42u);
    // The six missing knobs are the last six of the slot card, from MIDI to Pitch Amt: 42 - 6 =
    // 36. That is why the field's list ends at "weather".
    EXPECT_EQ (fieldInfo.params.size(), 36u) << "the field has no MIDI knobs";
    EXPECT_EQ (fieldInfo.params.back().id, "weather");
    EXPECT_EQ (slot.sortOrder, 400);
    EXPECT_EQ (fieldInfo.sortOrder, 400);
    EXPECT_EQ (slot.name, "Fernhollow - Slot");
    EXPECT_EQ (fieldInfo.name, "Fernhollow - Field");
    for (const auto* info : { &slot, &fieldInfo })
    {
        EXPECT_EQ (info->colour, 0xff6abf69u) << info->id;
        EXPECT_EQ (info->category, 1) << info->id;
    }
    // The knobs a user reads on the card, in order.
    juce::StringArray names;
    for (const auto& param : slot.params)
        names.add (param.name);
    // Comparing one joined string checks the count, the wording and the order together. Display
    // names are not unique, since "Attack" occurs once for the voice and once for MIDI, so lookups
    // go by id and not by name.
    EXPECT_EQ (names.joinIntoString (","),
               "Slot,Class,Model,On,Level,P1,P2,P3,P4,P5,P6,P7,P8,Rate,Phrase,Rhythm,Jitter,Hold,Attack,Decay,Duration,"
               "Population,Spread,Distance,Diversity,Synchrony,Elevation,Parallax,Draw Pitch,Draw Amp,Draw Depth,Temp,"
               "Humidity,Time of Day,Niche,Weather,MIDI,Attack,Release,Velocity,Root,Pitch Amt");
    EXPECT_FALSE (slot.params[0].modulatable);
    EXPECT_GE (slot.getInputIndex ("midiIn"), 0);
    for (auto* port : { "gateIn", "trigIn", "pitchIn" })
        EXPECT_GE (fieldInfo.getInputIndex (port), 0) << port;

    struct Case
    {
        const char* card;
        int slotIndex;
        const char* processor;
    };
    // Per-slot knobs gain the prefix "s", the zero-based slot and an underscore, so "swing" in
    // slot 2 becomes "s2_swing". Scene-wide knobs such as "temperature" and "midiroot" keep their
    // id whatever slot is passed.
    for (const auto& c : { Case { "swing", 2, "s2_swing" }, Case { "k7", 0, "s0_k7" }, Case { "temperature", 1, "temperature" },
                           Case { "midiroot", 2, "midiroot" }, Case { "drawd", 1, "s1_drawd" } })
        EXPECT_EQ (processorParamId (c.card, c.slotIndex), c.processor) << c.card;

    // Every card parameter but "Slot" reaches a parameter of the processor.
    FernhollowAudioProcessor p;
    // "Slot" is left out because it selects which of the processor's slots receives the other
    // knobs. For the rest, an id without a counterpart would make getParameter return nullptr.
    for (const auto& param : slot.params)
        if (param.id != "slot")
            EXPECT_NE (p.getValueTreeState().getParameter (processorParamId (param.id, 1)), nullptr) << param.id;
}

// Drives the card one frame at a time, as a patch does, while the card works in blocks of 32
// samples behind that interface.
TEST (FernhollowCards, OutputLagsOneBlockAndKnobsAreHeardInTheNextBlock)
{
    auto card = makeCard ("plugin.fernhollow.slot");
    ASSERT_NE (card, nullptr);
    ASSERT_NE (card->getFernhollow(), nullptr);
    makeItSound (*card);
    card->prepare (48000.0);
    Frames f (*card->info);
    const int out = card->info->getOutputIndex ("audioOut");

    float firstBlockPeak = 0.0f, laterPeak = 0.0f;
    bool finite = true;
    // One second at 48 kHz, which is exactly 1500 blocks of 32. The loop therefore ends on a block
    // boundary, and the 32 calls after the knob change below make up one whole block.
    for (int n = 0; n < 48000; ++n)
    {
        card->process (f.in.data(), f.out.data());
        const float v = std::abs (f.out[(size_t) out].left) + std::abs (f.out[(size_t) out].right);
        finite = finite && std::isfinite (v);
        (n < 32 ? firstBlockPeak : laterPeak) = std::max (n < 32 ? firstBlockPeak : laterPeak, v);
    }
    // The comparison is with exact zero because nothing has been rendered yet when these samples
    // are read. The peak of the later samples then shows that the silence comes from the lag and
    // not from a card that makes no sound.
    EXPECT_EQ (firstBlockPeak, 0.0f) << "the first 32 samples are the empty block";
    EXPECT_GT (laterPeak, 1.0e-4f);
    EXPECT_TRUE (finite);

    // A knob change reaches the processor at the next block, without a message loop.
    setKnob (*card, "rate", 3.0f);
    setKnob (*card, "temperature", 30.0f);
    for (int n = 0; n < 32; ++n)
        card->process (f.in.data(), f.out.data());
    // The card's "Slot" knob was left alone, so "rate" lands in slot 0 as "s0_rate", while
    // "temperature" is shared by all slots and has no prefix.
    EXPECT_NEAR (plain (*card->getFernhollow(), "s0_rate"), 3.0f, 1.0e-3f);
    EXPECT_NEAR (plain (*card->getFernhollow(), "temperature"), 30.0f, 1.0e-3f);
}

TEST (FernhollowCards, SlotKnobMovesTheCardToAnotherSlot)
{
    auto card = makeCard ("plugin.fernhollow.slot");
    ASSERT_NE (card, nullptr);
    card->prepare (48000.0);
    Frames f (*card->info);
    struct Case
    {
        float knob;
        int slot;
    };
    // The knob is rounded to the nearest slot and limited to 0..2: 2.4 gives 2, 0.6 gives 1, -3 is
    // held at 0 and 7 is held at 2.
    for (const auto& c : { Case { 2.4f, 2 }, Case { 0.6f, 1 }, Case { -3.0f, 0 }, Case { 7.0f, 2 } })
    {
        setKnob (*card, "slot", c.knob);
        // Each slot gets a level of its own, 0.25, 0.5 or 0.75 for slots 0, 1 and 2, so a level
        // that went to the wrong slot would not match the check below.
        setKnob (*card, "level", 0.25f + 0.25f * (float) c.slot);
        // Knobs are read once a block, so a full block must pass before the new slot index and its
        // parameters can be checked.
        for (int n = 0; n < 32; ++n)
            card->process (f.in.data(), f.out.data());
        EXPECT_EQ (card->getSlotIndex(), c.slot) << c.knob;
        EXPECT_NEAR (plain (*card->getFernhollow(), slotParamId (c.slot, "_level")), 0.25f + 0.25f * (float) c.slot,
                     1.0e-4f)
            << "every knob is sent again to the new slot";
    }
}

// Covers the three control inputs one after another on the same card. The order matters: the gate
// is cabled last, because a shut gate silences every block after it.
TEST (FernhollowCards, FieldTriggerGateAndPitchInputs)
{
    auto card = makeCard ("plugin.fernhollow.field");
    ASSERT_NE (card, nullptr);
    EXPECT_FALSE (card->acceptsMidi());
    makeItSound (*card);
    const int gate = card->info->getInputIndex ("gateIn"), trig = card->info->getInputIndex ("trigIn"),
              pitch = card->info->getInputIndex ("pitchIn");
    // No patch connects this card, so the test sets the flags that tell it which inputs have a
    // cable.
    card->inputConnected[trig] = true;
    card->inputConnected[pitch] = true;
    card->prepare (48000.0);
    auto& p = *card->getFernhollow();
    Frames f (*card->info);

    // Pitch In 12 at the block's first sample: a ratio of 2 for the block; later samples are ignored.
    f.in[(size_t) pitch].left = 12.0f;
    card->process (f.in.data(), f.out.data());
    // Had the card read this later value, the ratio would be 2^(-24/12) = 0.25 and not 2^(12/12) =
    // 2.
    f.in[(size_t) pitch].left = -24.0f;
    for (int n = 1; n < 32; ++n)
        card->process (f.in.data(), f.out.data());
    EXPECT_FLOAT_EQ (p.externalTranspose.load(), 2.0f);
    // The field exposes no MIDI knob, so the card itself has to put its processor into mode 0. No
    // caller can do it through the knobs.
    EXPECT_FLOAT_EQ (plain (p, "midimode"), 0.0f) << "the field runs free";

    // Trig In 0 -> 1 -> 1 restarts once; 0.5 is not above the threshold.
    const auto restartsAfter = [&] (std::initializer_list<float> values) {
        // Two blocks of zero come first. They bring the input back to low after an earlier call
        // that ended high, and they let any restart already under way be counted before the
        // starting count is read.
        f.in[(size_t) trig].left = 0.0f;
        for (int n = 0; n < 64; ++n)
            card->process (f.in.data(), f.out.data());
        // The card's restart count runs on over its whole life, so each call measures a difference
        // and not an absolute number.
        const int before = card->getRestartCount();
        for (float v : values)
            for (int n = 0; n < 32; ++n) // one value a block, so the restarts are counted block by block
            {
                f.in[(size_t) trig].left = v;
                card->process (f.in.data(), f.out.data());
            }
        return card->getRestartCount() - before;
    };
    // Only the step from 0 to 1 counts as an edge. The second 1 is held high across a block
    // boundary and must not restart again.
    EXPECT_EQ (restartsAfter ({ 0.0f, 1.0f, 1.0f }), 1);
    EXPECT_EQ (restartsAfter ({ 0.0f, 0.5f, 0.5f }), 0);

    // Gate In cabled and 0: silent blocks; one sample above 1e-4 renders that block.
    card->inputConnected[gate] = true;
    // The trigger is put back to zero so that only the gate decides whether the following blocks
    // sound.
    f.in[(size_t) trig].left = 0.0f;
    f.in[(size_t) gate].left = 0.0f;
    float shutPeak = 0.0f;
    for (int n = 0; n < 64 * 32; ++n)
    {
        card->process (f.in.data(), f.out.data());
        // The first 32 samples are skipped because, with the lag of one block, they still carry
        // audio rendered before the gate was cabled.
        if (n >= 32)
            shutPeak = std::max (shutPeak, std::abs (f.out[(size_t) card->info->getOutputIndex ("audioOut")].left));
    }
    // A shut gate must give exact zeros, not merely a quiet tail, even though the card was
    // sounding just before.
    EXPECT_EQ (shutPeak, 0.0f);
}

// Restoring text that holds no usable state must change nothing, so a damaged patch leaves the
// card playing what it played before.
TEST (FernhollowCards, HostileCardStateLeavesThePrivateProcessorAsItWas)
{
    auto card = makeCard ("plugin.fernhollow.slot");
    ASSERT_NE (card, nullptr);
    card->prepare (48000.0);
    auto& p = *card->getFernhollow();
    setKnob (*card, "rate", 5.0f);
    Frames f (*card->info);
    // One block is run before the snapshot, so the comparison starts from a processor already in
    // use and not from a fresh one.
    for (int n = 0; n < 32; ++n)
        card->process (f.in.data(), f.out.data());
    juce::MemoryBlock before;
    p.getStateInformation (before);

    for (const auto* text : { "2000000000.", "!!!not base64!!!", "", "AAAA", "////////////////" })
    {
        card->restoreExtraState (text);
        juce::MemoryBlock after;
        p.getStateInformation (after);
        // The whole saved state is compared byte for byte, so a change to any saved parameter
        // shows. The snapshot is not taken again between texts, so a change left by one text would
        // also fail the ones after it.
        EXPECT_EQ (after, before) << text;
    }

    // A saved card state reloads bit-exact into a new card.
    const auto saved = card->saveExtraState();
    auto again = makeCard ("plugin.fernhollow.slot");
    ASSERT_NE (again, nullptr);
    again->prepare (48000.0);
    again->restoreExtraState (saved);
    // Saving again must give the same text, which shows that nothing is lost or rewritten on the
    // way through the restore.
    EXPECT_EQ (again->saveExtraState(), saved);
}

// What a card sends its private processor from the audio thread reaches that
// processor's listeners on the message thread, so the card's saved state
// holds the values it plays: its slot's knobs, and the field's forced Free Run.
TEST (FernhollowCards, SavedCardStateHoldsTheValuesTheCardPlays)
{
    struct Case
    {
        const char* type;
        int slot;
        float midimode; // what the saved processor runs
    };
    // The slot card plays with its own MIDI knob, here still at its initial 1, while the field
    // must save 0. Slots 2 and 1 are used so that values wrongly stored under slot 0 would be
    // noticed.
    for (const auto& c : { Case { "plugin.fernhollow.slot", 2, 1.0f }, Case { "plugin.fernhollow.field", 1, 0.0f } })
    {
        SCOPED_TRACE (c.type);
        auto card = makeCard (c.type);
        ASSERT_NE (card, nullptr);
        setKnob (*card, "slot", (float) c.slot);
        setKnob (*card, "rate", 3.0f);
        setKnob (*card, "pop", 17.0f);
        setKnob (*card, "humidity", 0.9f);
        card->prepare (48000.0);
        auto& p = *card->getFernhollow();
        // The field's processor is first moved to the middle of the mode range. Without this, the
        // check for 0 could pass simply because the processor had been there from the start.
        if (c.midimode == 0.0f)
            p.getValueTreeState().getParameter ("midimode")->setValueNotifyingHost (0.5f);
        Frames f (*card->info);
        for (int n = 0; n < 32; ++n)
            card->process (f.in.data(), f.out.data());

        auto& tree = p.getValueTreeState();
        const auto rate = slotParamId (c.slot, "_rate"), pop = slotParamId (c.slot, "_pop");
        // Messages have to run before the state is taken, since the tree's raw values follow the
        // audio thread only through them. The whole numbers for population and mode must match
        // exactly; rate and humidity are allowed a small tolerance.
        EXPECT_TRUE (brimvale::test::runMessagesUntil ([&] {
            return std::abs (tree.getRawParameterValue (rate)->load() - 3.0f) < 1.0e-3f
                   && tree.getRawParameterValue (pop)->load() == 17.0f
                   && std::abs (tree.getRawParameterValue ("humidity")->load() - 0.9f) < 1.0e-4f
                   && tree.getRawParameterValue ("midimode")->load() == c.midimode;
        }));

        juce::MemoryBlock state;
        p.getStateInformation (state);
        // Loading into a fresh processor shows that the values are in the saved bytes and not only
        // in the live object.
        FernhollowAudioProcessor reloaded;
        reloaded.setStateInformation (state.getData(), (int) state.getSize());
        EXPECT_NEAR (plain (reloaded, rate), 3.0f, 1.0e-3f);
        EXPECT_EQ (plain (reloaded, pop), 17.0f);
        EXPECT_NEAR (plain (reloaded, "humidity"), 0.9f, 1.0e-4f);
        EXPECT_EQ (plain (reloaded, "midimode"), c.midimode);
    }
}

namespace
{
// Like makeCard, but for any module type, and the module is already prepared when it is returned.
// Knobs set afterwards come after prepare, so a test that needs them in force from the first
// sample prepares again.
template <typename Module>
std::unique_ptr<Module> makeScene (const char* typeId, double rate = 48000.0)
{
    auto made = createModule (getModuleRegistry(), typeId);
    auto* typed = dynamic_cast<Module*> (made.get());
    if (typed == nullptr)
        return nullptr;
    made.release();
    std::unique_ptr<Module> module (typed);
    module->prepare (rate);
    return module;
}
} // namespace

// Follows one gate card through its states: attack, overlapping notes, the controller that closes
// it, velocity scaling and Free Run. Each part starts from the state the one before it left,
// except where reset is called.
TEST (FernhollowSceneCards, GateOpensWithAOneSamplePulseAndPitchFromRoot)
{
    auto gate = makeScene<FernhollowGateModule> ("plugin.fernhollow.gate");
    ASSERT_NE (gate, nullptr);
    const auto& info = *gate->info;
    Frames f (info);
    const int audioIn = info.getInputIndex ("audioIn"), audioOut = info.getOutputIndex ("audioOut"),
              gateOut = info.getOutputIndex ("gateOut"), trigOut = info.getOutputIndex ("trigOut"),
              pitchOut = info.getOutputIndex ("pitchOut");
    setKnob (*gate, "midimode", 2.0f);
    // 0.01 s at 48 kHz is 480 samples, the length of the attack loop below.
    setKnob (*gate, "midiattack", 0.01f);
    setKnob (*gate, "midiroot", 60.0f);
    setKnob (*gate, "midipitchamt", 1.0f);
    // With a constant input of 0.5, the audio output shows the gain directly: 0.5 means fully
    // open.
    f.in[(size_t) audioIn] = { 0.5f, 0.5f };

    gate->handleMidi (juce::MidiMessage::noteOn (1, 67, (juce::uint8) 127));
    int pulses = 0;
    float lastOut = 0.0f;
    bool rising = true;
    for (int n = 0; n < 480; ++n) // the 10 ms attack
    {
        gate->process (f.in.data(), f.out.data());
        // The pulse is counted over the whole attack, so both a missing pulse and one held for
        // several samples would fail the check for exactly 1.
        pulses += f.out[(size_t) trigOut].left == 1.0f ? 1 : 0;
        EXPECT_EQ (f.out[(size_t) gateOut].left, 1.0f);
        // Pitch Out is the note's distance from Root in semitones times Pitch Amt: (67 - 60) * 1 =
        // 7.
        EXPECT_FLOAT_EQ (f.out[(size_t) pitchOut].left, 7.0f);
        rising = rising && f.out[(size_t) audioOut].left >= lastOut;
        lastOut = f.out[(size_t) audioOut].left;
    }
    EXPECT_EQ (pulses, 1);
    EXPECT_TRUE (rising);
    EXPECT_NEAR (lastOut, 0.5f, 1.0e-3f) << "open after the attack, velocity 127";

    // A second note keeps it open; controller 120 on channel 10 closes it like 123.
    gate->handleMidi (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100));
    // The first note is released while note 60 is still held, so the gate has to follow the held
    // notes and not just the latest note-off.
    gate->handleMidi (juce::MidiMessage::noteOff (1, 67));
    // Held open, the envelope steps down by 1/Release and back up by 1/Attack.
    const float releaseStep = 1.0f / (1.6f * 48000.0f);
    for (int n = 0; n < 8; ++n)
    {
        const float before = gate->getEnvelope();
        gate->process (f.in.data(), f.out.data());
        // From exactly 1 the envelope drops by one release step. From just below 1 it climbs by
        // 1/480, far more than the gap, and is held at 1. It therefore alternates between the two
        // values while a note is held.
        EXPECT_FLOAT_EQ (gate->getEnvelope(), before < 1.0f ? 1.0f : 1.0f - releaseStep) << n;
    }
    // The notes came in on channel 1 and this controller on channel 10, so closing the gate does
    // not depend on the channel.
    gate->handleMidi (juce::MidiMessage::controllerEvent (10, 120, 0));
    const float held = gate->getEnvelope();
    gate->process (f.in.data(), f.out.data());
    EXPECT_LT (gate->getEnvelope(), held);

    // The note's velocity byte is kept as it came: with Velocity 1 the gate
    // opens to byte / 127.
    setKnob (*gate, "midivel", 1.0f);
    for (const int byte : { 9, 13, 52, 104, 127 })
    {
        // Clears the envelope and the held note of the previous byte, so each velocity is measured
        // from a closed gate.
        gate->reset();
        gate->handleMidi (juce::MidiMessage::noteOn (1, 60, (juce::uint8) byte));
        // 600 samples exceed the 480 of the attack, so the envelope has reached the top when the
        // output is read.
        for (int n = 0; n < 600; ++n)
            gate->process (f.in.data(), f.out.data());
        // Byte 52 gives 0.5 * 52 / 127, about 0.2047. Neighbouring bytes differ by about 0.0039 at
        // the output, so the tolerance of 0.0001 would catch a byte that is off by one.
        EXPECT_NEAR (f.out[(size_t) audioOut].left, 0.5f * (float) byte / 127.0f, 1.0e-4f) << "velocity " << byte;
    }

    // Free Run passes the audio and holds the gate open.
    setKnob (*gate, "midimode", 0.0f);
    gate->process (f.in.data(), f.out.data());
    // Exact equality: in Free Run neither the envelope nor the Velocity setting of 1 from the loop
    // above scales the audio.
    EXPECT_EQ (f.out[(size_t) audioOut].left, 0.5f);
    EXPECT_EQ (f.out[(size_t) gateOut].left, 1.0f);
}

TEST (FernhollowSceneCards, ClimateHabitatAndOutput)
{
    auto climate = makeScene<FernhollowClimateModule> ("plugin.fernhollow.climate");
    ASSERT_NE (climate, nullptr);
    EXPECT_TRUE (climate->hasAbsoluteOutputs());
    Frames fc (*climate->info);
    // The temperature range of -5 to 42 maps linearly onto 0..1, so 18.5 gives (18.5 + 5) / 47 =
    // 0.5.
    for (auto [temp, expected] : { std::pair { 42.0f, 1.0f }, std::pair { -5.0f, 0.0f }, std::pair { 18.5f, 0.5f } })
    {
        setKnob (*climate, "temperature", temp);
        climate->process (fc.in.data(), fc.out.data());
        EXPECT_FLOAT_EQ (fc.out[(size_t) climate->info->getOutputIndex ("temperature")].left, expected) << temp;
    }

    auto habitat = makeScene<FernhollowHabitatModule> ("plugin.fernhollow.habitat");
    ASSERT_NE (habitat, nullptr);
    Frames fh (*habitat->info);
    std::vector<float> out;
    for (int n = 0; n < 4800; ++n)
    {
        // A single full-scale sample followed by silence, so whatever comes out afterwards is the
        // habitat's response to it.
        fh.in[0] = { n == 0 ? 1.0f : 0.0f, n == 0 ? 1.0f : 0.0f };
        habitat->process (fh.in.data(), fh.out.data());
        out.push_back (fh.out[0].left);
    }
    for (int n = 0; n < 32; ++n)
        EXPECT_EQ (out[(size_t) n], 0.0f) << "the habitat lags one block";
    float tail = 0.0f;
    for (int n = 32; n < 4800; ++n)
        tail = std::max (tail, std::abs (out[(size_t) n]));
    EXPECT_GT (tail, 1.0e-4f);
    EXPECT_TRUE (std::all_of (out.begin(), out.end(), [] (float v) { return std::isfinite (v); }));

    auto output = makeScene<FernhollowOutputModule> ("plugin.fernhollow.output");
    ASSERT_NE (output, nullptr);
    Frames fo (*output->info);
    setKnob (*output, "width", 0.0f);
    // Only one sample is processed before the check, so the card is prepared again to have the new
    // width fully in force on that sample.
    output->prepare (48000.0);
    fo.in[0] = { 0.3f, -0.1f };
    output->process (fo.in.data(), fo.out.data());
    EXPECT_EQ (fo.out[0].left, fo.out[0].right) << "width 0 is mono";
    // At width 0 both sides become the mean, (0.3 - 0.1) / 2 = 0.1. The gain of 4.2 makes it 0.42,
    // and tanh brings that to about 0.397.
    EXPECT_NEAR (fo.out[0].left, std::tanh (0.1f * 4.2f), 1.0e-6f);
    setKnob (*output, "output", 0.0f);
    output->prepare (48000.0);
    output->process (fo.in.data(), fo.out.data());
    EXPECT_EQ (fo.out[0].left, 0.0f);
}

// Sets up a source with only the middle slot on, splits it into an empty patch, then checks the
// returned ports, the cards, their knobs and the cables.
TEST (FernhollowSplit, OnlySlotOneOnGivesOneFieldAndTheSurroundingCards)
{
    BrimvaleZuzaderAudioProcessor patch;
    FernhollowAudioProcessor source;
    // Takes a value in the parameter's own units and converts it to the 0..1 form the host call
    // expects. The ASSERT leaves only this lambda, which is enough to avoid using a null
    // parameter.
    const auto set = [&] (const juce::String& id, float v) {
        auto* p = source.getValueTreeState().getParameter (id);
        ASSERT_NE (p, nullptr) << id;
        p->setValueNotifyingHost (p->convertTo0to1 (v));
    };
    set ("s0_on", 0.0f);
    set ("s1_on", 1.0f);
    set ("s2_on", 0.0f);
    set ("s1_rate", 7.0f);
    set ("s1_k3", 0.9f);
    set ("temperature", 33.0f);
    set ("habmix", 0.4f);

    const auto ports = buildModulesFromHostedInstance (patch, source, { 100, 200 });
    EXPECT_EQ (ports.name, "Fernhollow");
    // The port lists are indexed below, so a wrong size has to stop the test here and not merely
    // be recorded.
    ASSERT_EQ (ports.midiIns.size(), 1u);
    ASSERT_EQ (ports.audioOuts.size(), 1u);
    EXPECT_TRUE (ports.audioIns.empty() && ports.sideIns.empty() && ports.midiOuts.empty());
    EXPECT_EQ (ports.midiIns[0].portId, "midiIn");
    EXPECT_EQ (ports.audioOuts[0].portId, "audioOut");
    EXPECT_EQ (patch.findModule (ports.midiIns[0].moduleId)->info->id, "plugin.fernhollow.gate");
    EXPECT_EQ (patch.findModule (ports.audioOuts[0].moduleId)->info->id, "plugin.fernhollow.output");

    std::vector<ModuleInstance*> fields;
    int others = 0;
    for (auto& m : patch.modules)
        if (m->info->id == "plugin.fernhollow.field")
            fields.push_back (m.get());
        else if (m->info->id.startsWith ("plugin.fernhollow."))
            ++others;
    // The four are the gate, climate, habitat and output cards. Modules of other plugins in the
    // patch are not counted.
    EXPECT_EQ (others, 4);
    ASSERT_EQ (fields.size(), 1u);
    auto& field = *fields[0];
    EXPECT_EQ (field.x, 100);
    EXPECT_EQ (field.y, 200);
    const auto knob = [&] (const char* id) { return field.module->knobs[(size_t) field.module->findParamIndex (id)]; };
    // The knob is zero-based like the parameter prefix, so 1 stands for the slot whose ids begin
    // with "s1_".
    EXPECT_EQ (knob ("slot"), 1.0f);
    EXPECT_NEAR (knob ("rate"), 7.0f, 1.0e-3f);
    EXPECT_NEAR (knob ("k3"), 0.9f, 1.0e-4f);
    EXPECT_NEAR (knob ("temperature"), 33.0f, 1.0e-3f);
    auto* card = dynamic_cast<FernhollowSlotModule*> (field.module.get());
    ASSERT_NE (card, nullptr);
    // No block has been processed yet, so the split itself must leave the card on its slot with
    // the source's values in its processor.
    EXPECT_EQ (card->getSlotIndex(), 1);
    EXPECT_NEAR (card->getFernhollow()->parameterValue ("s1_rate"), 7.0f, 1.0e-3f) << "the whole state travels";

    int fieldCables = 0;
    // A cable counts once if either end is on the field, so inputs and outputs are added together.
    for (const auto& c : patch.cables)
        fieldCables += (c.fromModule == field.id || c.toModule == field.id) ? 1 : 0;
    EXPECT_EQ (fieldCables, 4);
}

// With every slot off the split leaves the four stage cards and no field; the
// climate card starts on the hosted climate, so nothing jumps when its links act.
// The preset-file loader registered under "fernhollow" loads a saved scene
// into a Fernhollow processor; any other processor, a folder, a missing file
// or a file that holds no scene is refused, and a refusal is never reported
// as a load.
TEST (FernhollowSplit, TheRegisteredPresetLoaderLoadsOnlyAScene)
{
    const auto& importers = brimvale::plugins::getHostedImporterMap();
    const auto it = importers.find ("fernhollow");
    ASSERT_NE (it, importers.end());
    const auto& load = it->second.presetLoader;
    ASSERT_TRUE (load);

    brimvale::test::TemporaryFolder temp;
    FernhollowAudioProcessor source, target;
    // Both preset stores are pointed at the temporary folder, which keeps the test away from the
    // user's own presets.
    source.getPresetStore().setUserPresetFolder (temp.folder);
    target.getPresetStore().setUserPresetFolder (temp.folder);
    auto* rate = source.getValueTreeState().getParameter ("s0_rate");
    ASSERT_NE (rate, nullptr);
    rate->setValueNotifyingHost (rate->convertTo0to1 (7.0f));
    const auto scene = temp.folder.getChildFile ("Scene.xml");
    source.getPresetStore().savePreset ("Scene", scene);
    ASSERT_TRUE (scene.existsAsFile());
    const auto junk = temp.folder.getChildFile ("Junk.xml");
    ASSERT_TRUE (junk.replaceWithText ("not a scene"));

    // Any AudioProcessor of another type will do here; the scene file itself is valid, so only the
    // processor can be the reason for the refusal.
    juce::AudioProcessorGraph other;
    EXPECT_FALSE (load (other, scene));
    for (const auto& refused : { temp.folder, temp.folder.getChildFile ("Missing.xml"), junk })
        EXPECT_FALSE (load (target, refused)) << refused.getFileName();
    auto* loaded = target.getValueTreeState().getParameter ("s0_rate");
    // The refused files must not have altered the target. This also shows that the 7 checked at
    // the end comes from the load that succeeded.
    EXPECT_NE (loaded->convertFrom0to1 (loaded->getValue()), 7.0f);
    EXPECT_TRUE (load (target, scene));
    EXPECT_FLOAT_EQ (loaded->convertFrom0to1 (loaded->getValue()), 7.0f);
}

TEST (FernhollowSplit, AllSlotsOffGivesTheStageCardsOnTheHostedClimate)
{
    BrimvaleZuzaderAudioProcessor patch;
    FernhollowAudioProcessor source;
    // The three slot switches are followed by climate values that the climate card's knobs must
    // show after the split.
    const std::pair<const char*, float> values[] = { { "s0_on", 0.0f },        { "s1_on", 0.0f },     { "s2_on", 0.0f },
                                                     { "temperature", -2.0f }, { "humidity", 0.8f },  { "timeofday", 0.1f },
                                                     { "niche", 0.6f },        { "weather", 0.9f } };
    for (const auto& [id, v] : values)
    {
        auto* p = source.getValueTreeState().getParameter (id);
        ASSERT_NE (p, nullptr) << id;
        p->setValueNotifyingHost (p->convertTo0to1 (v));
    }
    buildModulesFromHostedInstance (patch, source, { 0, 0 });

    std::vector<juce::String> types;
    ModuleInstance* climate = nullptr;
    for (auto& m : patch.modules)
    {
        if (m->info->id.startsWith ("plugin.fernhollow."))
            types.push_back (m->info->id);
        if (m->info->id == "plugin.fernhollow.climate")
            climate = m.get();
    }
    // The order in which the split adds its cards is not part of the expectation, so the ids are
    // sorted before they are compared.
    std::sort (types.begin(), types.end());
    EXPECT_EQ (types, (std::vector<juce::String> { "plugin.fernhollow.climate", "plugin.fernhollow.gate",
                                                     "plugin.fernhollow.habitat", "plugin.fernhollow.output" }));
    ASSERT_NE (climate, nullptr);
    // The "_on" entries belong to the source's slots, and the climate card is checked only for the
    // five climate values.
    for (const auto& [id, v] : values)
        if (! juce::String (id).endsWith ("_on"))
            EXPECT_NEAR (climate->module->knobs[(size_t) climate->module->findParamIndex (id)], v, 1.0e-4f) << id;
}

// Renders the complete hosted plugin from a saved patch file, not the separate cards, so the
// settings have to survive saving and loading before they can be heard.
TEST (FernhollowCards, TheCardInFreeRunRendersStereoFiniteAndBelowFullScale)
{
    BrimvaleZuzaderAudioProcessor patch;
    for (const auto& demo : brimvale::render::getDemoPatches())
        if (juce::String (demo.name) == "fernhollow-card")
            demo.build (patch);
    const int card = patch.findModuleOfType ("plugin.fernhollow");
    // If no demo patch has the expected name, nothing is built, and this check ends the test
    // before the module pointer is used.
    ASSERT_GT (card, 0);
    auto* hosted = dynamic_cast<brimvale::plugins::HostedPluginModule*> (patch.findModule (card)->module.get());
    ASSERT_NE (hosted, nullptr);
    auto* fern = dynamic_cast<FernhollowAudioProcessor*> (hosted->getHostedProcessor().get());
    ASSERT_NE (fern, nullptr);
    // The values are set on the hosted processor before the patch is saved, so they reach the
    // render only through the file.
    for (const auto& [id, value] : { std::pair { "midimode", 0.0f }, std::pair { "s0_rate", 6.0f }, std::pair { "s0_pop", 6.0f } })
    {
        auto* p = fern->getValueTreeState().getParameter (id);
        p->setValueNotifyingHost (p->convertTo0to1 (value));
    }
    brimvale::test::TemporaryFolder temp;
    const auto file = temp.folder.getChildFile ("free-run.brim");
    ASSERT_TRUE (patch.savePatchFile (file));

    const auto rendered = brimvale::test::renderHalfSecondOfA4 (file, true, 2.0);
    ASSERT_EQ (rendered.error, juce::String());
    // The loop below reads the right channel by the left channel's length, so equal sizes are
    // required before it runs.
    ASSERT_EQ (rendered.right.size(), rendered.left.size()) << "stereo";
    float peak = 0.0f;
    bool finite = true;
    for (size_t i = 0; i < rendered.left.size(); ++i)
    {
        finite = finite && std::isfinite (rendered.left[i]) && std::isfinite (rendered.right[i]);
        peak = std::max ({ peak, std::abs (rendered.left[i]), std::abs (rendered.right[i]) });
    }
    EXPECT_TRUE (finite);
    EXPECT_GT (peak, 1.0e-3f) << "Free Run sounds without waiting for the note";
    EXPECT_LT (peak, 1.0f);
}
