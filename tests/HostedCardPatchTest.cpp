// Hosted cards inside a running patch: their MIDI output drives the patch,
// edits that only rewire keep their held notes, and the nested instance of
// the whole system nests four levels deep and no further.

#include "HostedTestSupport.h"
#include "engine/NestedInstances.h"
#include "hosted/brimvale/NestedInstanceCard.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>

using namespace brimvale::plugins;
using brimvale::test::ProbeHostedProcessor;

namespace
{
using P = BrimvaleZuzaderAudioProcessor;

// A hosted id with the flags asked for. The tests put a card over the probe
// processor in the place of its real card (ScopedHostedCardType).
juce::String hostedPluginId (bool midiOut, const juce::String& notThis = {})
{
    // Takes the first table row that fits, so the card tested depends on the table's order. Rows
    // with a side input are passed over. An empty result means that no row fits, and the tests
    // assert on it before using the id.
    for (auto& r : getHostedPluginTable())
        if (r.midiIn && r.midiOut == midiOut && ! r.sideIn && juce::String (r.id) != notThis)
            return r.id;
    return {};
}

// The id must belong to a card over the probe, since neither the lookup nor the card pointer is
// checked here. Another kind of processor makes the reference cast throw std::bad_cast.
ProbeHostedProcessor& probeOf (P& p, int id)
{
    auto* card = dynamic_cast<HostedCard*> (p.findModule (id)->module.get());
    return dynamic_cast<ProbeHostedProcessor&> (*card->getHostedProcessor());
}

ProcessorFactory probeFactory()
{
    // The cast makes the lambda return the base class pointer. Each call makes a new probe, so two
    // cards never share one.
    return [] { return (juce::AudioProcessor*) new ProbeHostedProcessor (ProbeHostedProcessor::stereo()); };
}

// The MIDI in first goes into the first block only; later blocks get none. The input is silent and
// the output is dropped, as these tests look at what the probes received.
void runBlocks (P& p, int count, juce::MidiBuffer first = {})
{
    juce::AudioBuffer<float> buffer (2, 256);
    for (int i = 0; i < count; ++i)
    {
        buffer.clear();
        juce::MidiBuffer midi;
        if (i == 0)
            midi = first;
        p.processBlock (buffer, midi);
    }
}

// Gives null for a missing id, for a module that is no hosted card and for a card over another
// processor, so a caller can walk down the levels until it meets null.
P* nestedProcessorOf (P& p, int id)
{
    auto* instance = p.findModule (id);
    if (instance == nullptr)
        return nullptr;
    auto* card = dynamic_cast<HostedCard*> (instance->module.get());
    return card != nullptr ? dynamic_cast<P*> (card->getHostedProcessor().get()) : nullptr;
}

// Covers a single note's end as well as the channel-wide messages, so a count of zero shows that
// nothing ended a held note by either way.
bool isNoteOffOrSilence (const juce::MidiMessage& m)
{
    return m.isNoteOff() || m.isAllNotesOff() || m.isControllerOfType (123) || m.isAllSoundOff();
}
} // namespace

TEST (HostedCardInPatch, MidiOutOfAHostedProcessorReachesThePatch)
{
    const auto sourceId = hostedPluginId (true);
    const auto targetId = hostedPluginId (false, sourceId);
    ASSERT_TRUE (sourceId.isNotEmpty() && targetId.isNotEmpty()) << "no hosted card with MIDI out, or none without";

    // Both types are declared before the patch and so are destroyed after it, which keeps them in
    // place for as long as the patch has cards made from them.
    brimvale::test::ScopedHostedCardType source (sourceId, probeFactory());
    brimvale::test::ScopedHostedCardType target (targetId, probeFactory());
    P p;
    p.clearPatch();
    const int a = p.addModule (source.info.typeId, 0, 0);
    const int b = p.addModule (target.info.typeId, 400, 0);
    ASSERT_TRUE (p.addCable (a, "midiOut", b, "midiIn"));
    p.prepareToPlay (48000.0, 256);

    auto& sender = probeOf (p, a);
    sender.midiToSend = { { 4, juce::MidiMessage::noteOn (3, 67, (juce::uint8) 110) },
                          { 20, juce::MidiMessage::noteOff (3, 67) } };
    // Two blocks are 512 samples, or sixteen of a card's own blocks of 32. That leaves room for
    // the sender's notes, which go out one card block late, and for the receiver to gather them
    // into a block of its own.
    runBlocks (p, 2);

    auto& receiver = probeOf (p, b);
    EXPECT_GT (receiver.countReceived ([] (auto& m) { return m.isNoteOn() && m.getNoteNumber() == 67; }), 0);
    EXPECT_GT (receiver.countReceived ([] (auto& m) { return m.isNoteOff() && m.getNoteNumber() == 67; }), 0);
}

TEST (HostedCardInPatch, ACableEditKeepsHeldNotesAndARequestedResetEndsThem)
{
    const auto id = hostedPluginId (false);
    ASSERT_TRUE (id.isNotEmpty()) << "no hosted card with MIDI in and no MIDI out";

    brimvale::test::ScopedHostedCardType type (id, probeFactory());
    P p;
    p.clearPatch();
    const int card = p.addModule (type.info.typeId, 0, 0);
    const int out = p.addModule ("io.audioOut", 400, 0);
    p.prepareToPlay (48000.0, 256);
    runBlocks (p, 1);

    juce::MidiBuffer noteOn;
    noteOn.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
    runBlocks (p, 2, noteOn);
    auto& probe = probeOf (p, card);
    // Shows that the note did arrive and is held; without this the zero count after the rewiring
    // would prove nothing.
    ASSERT_EQ (probe.countReceived ([] (auto& m) { return m.isNoteOn() && m.getNoteNumber() == 60; }), 1);

    // Rewiring recompiles the graph but asks for no reset.
    probe.received.clear();
    ASSERT_TRUE (p.addCable (card, "audioOut", out, "audioIn"));
    runBlocks (p, 4);
    // The patch was cleared and has had one cable added since, so index 0 is that cable.
    p.removeCable (0);
    runBlocks (p, 4);
    EXPECT_EQ (probe.countReceived (isNoteOffOrSilence), 0);

    // The reset is only requested here and is carried out by the blocks that follow. It sends
    // controller 123 on each of the 16 channels, hence at least 16 messages.
    p.resetRequested.store (true);
    runBlocks (p, 2);
    EXPECT_GE (probe.countReceived ([] (auto& m) { return m.isControllerOfType (123); }), 16);
}

TEST (NestedInstance, RecordAndFactory)
{
    const auto& info = getNestedPluginInfo();
    // Both calls must give the same object, not equal copies, so a reference to the record can be
    // kept.
    EXPECT_EQ (&info, &getNestedPluginInfo());
    EXPECT_EQ (info.typeId, "plugin.brimvale");
    EXPECT_EQ (info.name, "Brimvale Duzozud");
    EXPECT_EQ (info.description,
               "Brimvale Duzozud itself on one card: a whole patch of its own, with its sidebar, keys, Mutator and "
               "Render, saved inside the card. Audio In feeds its Audio In modules and Midi In (or the keys) plays it "
               "- a patch inside the patch. One can hold another, one level deep.");
    EXPECT_EQ (info.colour, 0xff38b6d8u);
    EXPECT_EQ (info.width, 1200);
    EXPECT_EQ (info.height, 760);
    EXPECT_TRUE (info.midiIn && info.audioIn && ! info.midiOut && ! info.sideIn);

    // Made outside an add operation it is one level deep, with the default patch.
    std::unique_ptr<juce::AudioProcessor> made (createNestedProcessor());
    auto* nested = dynamic_cast<P*> (made.get());
    ASSERT_NE (nested, nullptr);
    EXPECT_EQ (nested->nestingLevel, 1);
    EXPECT_EQ (nested->patchName, "Init");
    EXPECT_GE (nested->findModuleOfType ("osc.basic"), 0);
    EXPECT_GE (nested->findModuleOfType ("util.polysum"), 0);
    EXPECT_GE (nested->findModuleOfType ("io.audioOut"), 0);

    auto* entry = findModuleType (getModuleRegistry(), "plugin.brimvale");
    ASSERT_NE (entry, nullptr);
    auto card = createModule (getModuleRegistry(), "plugin.brimvale");
    EXPECT_NE (dynamic_cast<BrimvaleNestedGuiModule*> (card.get()), nullptr);
}

TEST (NestedInstance, FourLevelsNestAndTheFifthIsRefusedWithAPlainSentence)
{
    P top;
    P* level = &top;
    // Each pass adds a card to the processor found in the pass before, so level ends at the
    // innermost instance, where the limit is reached.
    for (int depth = 1; depth <= maxNestingLevel; ++depth)
    {
        const int id = level->addModule ("plugin.brimvale", 0, 0);
        ASSERT_GE (id, 0) << depth;
        level = nestedProcessorOf (*level, id);
        ASSERT_NE (level, nullptr);
        EXPECT_EQ (level->nestingLevel, depth);
    }
    // The limit has to show in three places: the query, the add itself, which gives -1, and the
    // sentence for the user. The sentence is checked for a literal 4, so a change of
    // maxNestingLevel needs a change here too.
    EXPECT_FALSE (level->canAddModuleType ("plugin.brimvale"));
    EXPECT_EQ (level->addModule ("plugin.brimvale", 0, 0), -1);
    const auto why = level->getModuleTypeRefusal ("plugin.brimvale");
    EXPECT_TRUE (why.contains ("4") && why.endsWithChar ('.')) << why;
    // The refusal concerns the nested type alone; the innermost patch still takes ordinary
    // modules.
    EXPECT_TRUE (level->canAddModuleType ("osc.basic"));
}

TEST (NestedInstance, PlaysItsDefaultPatchAndTravelsInTheOuterPatch)
{
    P top;
    top.clearPatch();
    const int nested = top.addModule ("plugin.brimvale", 0, 0);
    const int out = top.addModule ("io.audioOut", 1400, 0);
    ASSERT_TRUE (top.addCable (nested, "audioOut", out, "audioIn"));
    top.prepareToPlay (48000.0, 256);
    EXPECT_GE (top.patchLatency.load(), 0);

    juce::MidiBuffer noteOn;
    noteOn.addEvent (juce::MidiMessage::noteOn (1, 69, (juce::uint8) 110), 0);
    juce::AudioBuffer<float> buffer (2, 256);
    float peak = 0.0f;
    for (int i = 0; i < 20; ++i)
    {
        // processBlock leaves its output in this buffer, so without the clear that output would be
        // the next block's input.
        buffer.clear();
        juce::MidiBuffer midi;
        if (i == 0)
            midi = noteOn;
        top.processBlock (buffer, midi);
        peak = juce::jmax (peak, buffer.getMagnitude (0, 0, 256));
    }
    EXPECT_GT (peak, 0.01f);

    // The nested patch and the editor size before it come back with the outer patch.
    auto* inner = nestedProcessorOf (top, nested);
    ASSERT_NE (inner, nullptr);
    // The default patch already has a module of this type, so finding one after the restore would
    // not prove that the edit was saved. The module count, taken after this line, does.
    inner->addModule ("util.polysum", 600, 300);
    // The size differs from the 1200 by 760 of the card's record, so a restore that fell back to
    // those numbers would fail below.
    dynamic_cast<HostedPluginModule&> (*top.findModule (nested)->module).setEditorSize (900, 640);
    const auto innerModules = inner->getModuleIds().size();

    juce::MemoryBlock state;
    top.getStateInformation (state);
    P again;
    again.setStateInformation (state.getData(), (int) state.getSize());
    // The card is looked up by type because the restored patch need not give it the same id.
    const int restoredId = again.findModuleOfType ("plugin.brimvale");
    auto* restored = nestedProcessorOf (again, restoredId);
    ASSERT_NE (restored, nullptr);
    EXPECT_EQ (restored->getModuleIds().size(), innerModules);
    EXPECT_GE (restored->findModuleOfType ("util.polysum"), 0);
    EXPECT_EQ (restored->nestingLevel, 1);
    auto& card = dynamic_cast<HostedPluginModule&> (*again.findModule (restoredId)->module);
    EXPECT_EQ (card.getEditorWidth(), 900);
    EXPECT_EQ (card.getEditorHeight(), 640);
}

// The card's audio input feeds the nested patch's audio input and the nested
// patch's output leaves the card: a tone through a nested patch that only
// wires its input to its output comes out at its level.
TEST (NestedInstance, TheCardsAudioInputPlaysThroughTheNestedPatch)
{
    P top;
    top.clearPatch();
    const int in = top.addModule ("io.audioIn", 0, 0);
    const int nested = top.addModule ("plugin.brimvale", 300, 0);
    const int out = top.addModule ("io.audioOut", 1600, 0);
    ASSERT_TRUE (top.addCable (in, "audioOut", nested, "audioIn"));
    ASSERT_TRUE (top.addCable (nested, "audioOut", out, "audioIn"));
    auto* inner = nestedProcessorOf (top, nested);
    ASSERT_NE (inner, nullptr);
    inner->clearPatch();
    const int innerIn = inner->addModule ("io.audioIn", 0, 0);
    const int innerOut = inner->addModule ("io.audioOut", 300, 0);
    ASSERT_TRUE (inner->addCable (innerIn, "audioOut", innerOut, "audioIn"));
    top.prepareToPlay (48000.0, 256);

    // At 48000 Hz one period of 750 Hz is exactly 64 samples, so any stretch that is a multiple of
    // 64 holds whole periods.
    constexpr double hz = 750.0;
    std::vector<float> left, right;
    juce::AudioBuffer<float> buffer (2, 256);
    for (int block = 0; block < 40; ++block)
    {
        for (int i = 0; i < 256; ++i)
        {
            // The sample index runs on across blocks, which keeps the tone's phase continuous; a
            // restart in each block could add clicks to the measurement.
            const auto v = (float) (0.5 * std::sin (juce::MathConstants<double>::twoPi * hz * (block * 256 + i) / 48000.0));
            buffer.setSample (0, i, v);
            // The right side gets half the level, so swapped channels or a mono sum would show up
            // in the two amplitudes.
            buffer.setSample (1, i, 0.5f * v);
        }
        juce::MidiBuffer midi;
        top.processBlock (buffer, midi);
        left.insert (left.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + 256);
        right.insert (right.end(), buffer.getReadPointer (1), buffer.getReadPointer (1) + 256);
    }
    // Leaves out the start, where latency and settling would disturb the level. Of 40 * 256 =
    // 10240 samples 6144 remain, which is 96 whole periods.
    const std::vector<float> lateLeft (left.begin() + 4096, left.end()), lateRight (right.begin() + 4096, right.end());
    double amplitudeLeft = 0.0, amplitudeRight = 0.0;
    {
        const double w = juce::MathConstants<double>::twoPi * hz / 48000.0;
        std::complex<double> l, r;
        for (size_t i = 0; i < lateLeft.size(); ++i)
        {
            // Correlates the output with the test frequency. The magnitude taken afterwards does
            // not depend on phase, so the delay through the cards need not be known.
            l += (double) lateLeft[i] * std::polar (1.0, -w * (double) i);
            r += (double) lateRight[i] * std::polar (1.0, -w * (double) i);
        }
        // A sine of amplitude A over N samples sums to a magnitude of A * N / 2. For 0.5 and 6144
        // samples that is 1536, and 2 * 1536 / 6144 gives 0.5 again.
        amplitudeLeft = 2.0 * std::abs (l) / (double) lateLeft.size();
        amplitudeRight = 2.0 * std::abs (r) / (double) lateRight.size();
    }
    EXPECT_NEAR (amplitudeLeft, 0.5, 0.02);
    EXPECT_NEAR (amplitudeRight, 0.25, 0.01);
}

TEST (NestedInstance, APatchThatNestsDeeperIsCutAtTheLimitAndRealCardsCountTowardsTheCap)
{
    // Four levels below the top, saved, then read into an instance that is
    // itself one level deep: the innermost card cannot be made there.
    P top;
    P* level = &top;
    for (int depth = 1; depth <= maxNestingLevel; ++depth)
        level = nestedProcessorOf (*level, level->addModule ("plugin.brimvale", 0, 0));
    juce::MemoryBlock state;
    top.getStateInformation (state);

    std::unique_ptr<juce::AudioProcessor> made (createNestedProcessor());
    auto& nested = dynamic_cast<P&> (*made);
    // The saved patch holds a chain of four cards. Read in at level 1, the first three make levels
    // 2, 3 and 4, and the fourth would be level 5, past the limit.
    nested.setStateInformation (state.getData(), (int) state.getSize());
    P* deepest = &nested;
    for (P* p = &nested; p != nullptr;)
    {
        // Remembers the last instance that exists, because p becomes null once no further card is
        // found.
        deepest = p;
        const int id = p->findModuleOfType ("plugin.brimvale");
        p = id >= 0 ? nestedProcessorOf (*p, id) : nullptr;
    }
    EXPECT_EQ (deepest->nestingLevel, maxNestingLevel);
    EXPECT_FALSE (deepest->getLastLoadReport().isEmpty()) << "the card it could not hold is reported";

    // Real cards hold their patch tree's budget like any other.
    P host;
    std::vector<std::unique_ptr<brimvale::NestedInstanceToken>> tokens;
    // Tokens fill the budget without the cost of building whole processors, and the vector keeps
    // them alive to the end of the test. The loop stops one short of the cap, which leaves a place
    // for exactly one real card.
    while (host.nestedPool->getCount() < maxNestedInstancesTotal - 1)
        tokens.push_back (std::make_unique<brimvale::NestedInstanceToken> (host.nestedPool));
    const int last = host.addModule ("plugin.brimvale", 0, 0);
    EXPECT_GE (last, 0);
    // This instance is at the top level, so depth cannot be the reason for the refusal; the
    // sentence must name the total instead.
    EXPECT_EQ (host.addModule ("plugin.brimvale", 0, 0), -1);
    EXPECT_TRUE (host.getModuleTypeRefusal ("plugin.brimvale").contains (juce::String (maxNestedInstancesTotal)));
    // Removing the card has to give its place back, or the type would stay refused.
    host.removeModule (last);
    EXPECT_TRUE (host.canAddModuleType ("plugin.brimvale"));
}
