/*
 * Drives the processor's patch edits, from adding, cabling, removing and duplicating cards to
 * generated patches, batches and card placement, and checks what is stored as well as what is
 * published. Most tests start from a fresh processor, fill it with small test modules and read the
 * stored lists directly. The generation of the current graph serves as the counter: a read before
 * an edit and one after show whether it published nothing, once or too often. Access reaches the
 * processor state the tests cannot read directly, such as the pending reset, the retired modules
 * and the flag for a running audio block.
 */
#include "EditTestModules.h"
#include "engine/CardMetrics.h"
#include "engine/NestedInstances.h"

#include <gtest/gtest.h>

#include <climits>

using brimvale::test::EditProbe;
using brimvale::test::TestRoll;
using brimvale::test::makeEditProbeInfo;
using brimvale::test::makeTestRollInfo;

// The tests create these modules through addModule by their type id, so both types have to be
// registered before the first test runs.
BRIMVALE_REGISTER_MODULE (EditProbe, makeEditProbeInfo)
BRIMVALE_REGISTER_MODULE (TestRoll, makeTestRollInfo)

namespace
{
using Access = ProcessorTestAccess;
using P = BrimvaleZuzaderAudioProcessor;

// Returned by value, so a number taken before an edit stays as it was. A rise of exactly one means
// the edit was published in a single step.
juce::uint64 generationOf (const P& p) { return p.getCurrentGraph()->generation; }

// The id has to name an EditProbe that is in the patch, since neither the lookup nor the cast is
// checked for null. The reference lasts only as long as that module.
EditProbe& probe (P& p, int id) { return *dynamic_cast<EditProbe*> (p.findModule (id)->module.get()); }

// Searches the published graph and not p.modules, and compares addresses. A module that is already
// in the patch but not yet compiled into the graph therefore gives false.
bool graphHolds (const P& p, const brimvale::SynthModule* module)
{
    for (auto& node : p.getCurrentGraph()->nodes)
        if (node->module.get() == module)
            return true;
    return false;
}

// Processes one stereo block of 64 samples on the calling thread, with no MIDI events. The block
// is over when this returns, so a test can rely on the processor having seen the newest graph.
void runBlock (P& p)
{
    juce::AudioBuffer<float> buffer (2, 64);
    juce::MidiBuffer midi;
    p.processBlock (buffer, midi);
}
} // namespace

TEST (PatchEdit, IdsAreNeverGivenTwice)
{
    P p;
    EXPECT_EQ (p.addModule ("util.testedit", 0, 0), 1);
    EXPECT_EQ (p.addModule ("util.testedit", 0, 0), 2);
    EXPECT_EQ (p.addModule ("util.testedit", 0, 0), 3);
    // Leaves a gap at 2. The next card still gets 4 from the counter, so anything that remembers
    // id 2 cannot end up naming a different card.
    p.removeModule (2);
    EXPECT_EQ (p.addModule ("util.testedit", 0, 0), 4);
    EXPECT_EQ (p.getModuleIds(), (std::vector<int> { 1, 3, 4 }));

    // A refused add returns -1 and uses up no id: the last card got 4 and the counter is still at
    // 5.
    EXPECT_EQ (p.addModule ("osc.doesnotexist", 0, 0), -1);
    EXPECT_EQ (p.nextModuleId, 5);

    EXPECT_EQ (p.findModule (2), nullptr);
    p.setModulePosition (2, 10, 10); // nothing to move
    p.setModulePosition (3, 30, 40);
    EXPECT_EQ (p.findModule (3)->x, 30);
    EXPECT_EQ (p.findModule (3)->y, 40);
}

TEST (PatchEdit, IdsStayUniqueAtTheEndOfTheRange)
{
    P p;
    // A counter that is corrupt, taken, or at the top of the range never
    // yields a duplicate id and never overflows.
    p.nextModuleId = -7;
    EXPECT_EQ (p.addModule ("util.testedit", 0, 0), 1);

    p.nextModuleId = 1; // as after a bad read: 1 is taken
    EXPECT_EQ (p.addModule ("util.testedit", 0, 0), 2);

    // INT_MAX - 1 is free, so it is given as it stands and the counter moves up to INT_MAX, where
    // it has to stop.
    p.nextModuleId = INT_MAX - 1;
    EXPECT_EQ (p.addModule ("util.testedit", 0, 0), INT_MAX - 1);
    EXPECT_EQ (p.nextModuleId, INT_MAX);
    // The counter cannot go higher, so the id comes from the gaps instead. 1, 2 and INT_MAX - 1
    // are taken, which makes 3 the lowest free one.
    const int reused = p.addModule ("util.testedit", 0, 0);
    EXPECT_EQ (reused, 3); // the lowest free id
    EXPECT_EQ (p.nextModuleId, INT_MAX);

    // adjacent_find compares neighbours only, so the ids are sorted first. Getting end() back
    // means no two are equal.
    auto ids = p.getModuleIds();
    std::sort (ids.begin(), ids.end());
    EXPECT_EQ (std::adjacent_find (ids.begin(), ids.end()), ids.end());
}

TEST (PatchEdit, CableKindRulesAndDuplicates)
{
    P p;
    const int a = p.addModule ("util.testedit", 0, 0);
    const int b = p.addModule ("util.testedit", 0, 0);

    // One attempt to connect a socket of card a to a socket of card b, with the answer addCable
    // has to give.
    struct Case
    {
        const char* from;
        const char* to;
        bool accepted;
    };
    // All rows run on the same patch, so the accepted ones add up to the four cables counted
    // below. Their order matters too: audioOut to audioIn is stored first and audioOut to cvIn
    // second, which the removal at the end relies on.
    const Case cases[] = {
        { "audioOut", "midiIn", false }, // audio never feeds MIDI
        { "midiOut", "audioIn", false },
        { "midiOut", "cvIn", false },
        { "audioOut", "audioIn", true },
        { "audioOut", "cvIn", true },    // audio may drive a control input
        { "cvOut", "audioIn", true },    // and the other way round
        { "midiOut", "midiIn", true },
        { "nothere", "audioIn", false }, // unknown ports
        { "audioOut", "nothere", false },
        { "audioIn", "audioIn", false }, // an input is no source
        { "audioOut", "audioOut", false },
    };
    for (auto& c : cases)
        EXPECT_EQ (p.addCable (a, c.from, b, c.to), c.accepted) << c.from << " -> " << c.to;
    EXPECT_EQ (p.cables.size(), 4u);

    // Taken after the four accepted cables, so the refusals that follow have to leave it as it is.
    const auto generation = generationOf (p);
    EXPECT_FALSE (p.addCable (a, "audioOut", b, "audioIn")); // the same cable twice
    EXPECT_EQ (p.cables.size(), 4u);
    EXPECT_EQ (generationOf (p), generation); // a refusal publishes nothing

    EXPECT_FALSE (p.addCable (a, "audioOut", 99, "audioIn"));
    EXPECT_FALSE (p.addCable (99, "audioOut", b, "audioIn"));

    // With four cables the valid indices are 0 to 3. These two lie just outside on either side and
    // must change and publish nothing.
    p.removeCable (-1);
    p.removeCable (4);
    EXPECT_EQ (generationOf (p), generation);
    p.removeCable (0);
    EXPECT_EQ (p.cables.size(), 3u);
    EXPECT_EQ (p.cables[0].toSocket, "cvIn"); // the rest keeps its order
    EXPECT_EQ (generationOf (p), generation + 1);
}

TEST (PatchEdit, LinksClampUpdateAndTakePolarityFromTheSource)
{
    P p;
    const int a = p.addModule ("util.testedit", 0, 0);
    const int b = p.addModule ("util.testedit", 0, 0);

    // The depth of 3 is limited to 1 and the link is still accepted. Polarity is not passed in: it
    // follows from the output, and cvOut is bipolar.
    EXPECT_TRUE (p.addParamCable (a, "cvOut", b, "level", 3.0f));
    ASSERT_EQ (p.paramCables.size(), 1u);
    EXPECT_FLOAT_EQ (p.paramCables[0].depth, 1.0f);
    EXPECT_TRUE (p.paramCables[0].bipolar);

    // A link is identified by its source socket and target parameter. Adding it again returns true
    // but changes the depth in place, so the list stays at one entry.
    EXPECT_TRUE (p.addParamCable (a, "cvOut", b, "level", -0.5f)); // same link: new depth
    ASSERT_EQ (p.paramCables.size(), 1u);
    EXPECT_FLOAT_EQ (p.paramCables[0].depth, -0.5f);

    // A different output into the same parameter is a link of its own, stored behind the first.
    EXPECT_TRUE (p.addParamCable (a, "uniOut", b, "level", 0.5f));
    ASSERT_EQ (p.paramCables.size(), 2u);
    EXPECT_FALSE (p.paramCables[1].bipolar);
    EXPECT_TRUE (p.isUnipolarOutput (a, "uniOut"));
    EXPECT_FALSE (p.isUnipolarOutput (a, "cvOut"));
    EXPECT_FALSE (p.isUnipolarOutput (a, "nothere"));
    EXPECT_FALSE (p.isUnipolarOutput (99, "uniOut"));

    // Depths that are no numbers never reach the compile.
    EXPECT_TRUE (p.addParamCable (a, "audioOut", b, "steps", std::numeric_limits<float>::quiet_NaN()));
    // NaN cannot be clamped, so a new link falls back to a depth of 0.25.
    EXPECT_FLOAT_EQ (p.paramCables[2].depth, 0.25f);
    // Infinity still has a sign and is clamped to the end of the range on that side, here -1.
    p.setParamCableDepth (2, -std::numeric_limits<float>::infinity());
    EXPECT_FLOAT_EQ (p.paramCables[2].depth, -1.0f);
    // An existing link keeps the depth it has when given NaN. It does not go back to the 0.25 of a
    // new link.
    p.setParamCableDepth (2, std::numeric_limits<float>::quiet_NaN());
    EXPECT_FLOAT_EQ (p.paramCables[2].depth, -1.0f);
    p.setParamCableDepth (2, 7.0f);
    EXPECT_FLOAT_EQ (p.paramCables[2].depth, 1.0f);

    // Parameters a link may not reach.
    for (auto* param : { "mode", "push", "secret", "fixed", "outTrim", "nothere" })
        EXPECT_FALSE (p.addParamCable (a, "cvOut", b, param, 0.5f)) << param;
    EXPECT_FALSE (p.addParamCable (a, "cvIn", b, "level", 0.5f)); // not an output
    EXPECT_FALSE (p.addParamCable (a, "cvOut", 99, "level", 0.5f));
    EXPECT_EQ (p.paramCables.size(), 3u);

    // Three links are stored, so index 3 is one past the last. Neither a bad index nor setting the
    // polarity a link already has may cost a compile.
    const auto generation = generationOf (p);
    p.setParamCableBipolar (0, true); // already bipolar
    p.setParamCableDepth (3, 0.1f);
    p.removeParamCable (3);
    EXPECT_EQ (generationOf (p), generation);
    p.setParamCableBipolar (0, false);
    EXPECT_FALSE (p.paramCables[0].bipolar);
    EXPECT_EQ (generationOf (p), generation + 1);
    // The list closes up, so the link from uniOut moves from index 1 to 0. An index held across a
    // removal names another link.
    p.removeParamCable (0);
    ASSERT_EQ (p.paramCables.size(), 2u);
    EXPECT_EQ (p.paramCables[0].fromSocket, "uniOut");
}

TEST (PatchEdit, CablesIntoRetiredInputsBecomeLinks)
{
    brimvale::test::StandInTypes standIns;
    // The type has the parameter "position" but no port "posIn". A cable into "posIn" therefore
    // has no input to end at and has to become a link to the parameter.
    standIns.add ("osc.chordwavetable", { PortInfo::audioOut ("audioOut", "Audio Out") },
                  { ParamInfo ("position", "Position", 0.0f, 1.0f, 0.0f), ParamInfo ("morph", "Morph", 0.0f, 1.0f, 0.0f) });
    standIns.add ("util.panning", { PortInfo::audioIn ("audioIn", "Audio In"), PortInfo::audioOut ("audioOut", "Audio Out") },
                  { ParamInfo ("pan", "Pan", -1.0f, 1.0f, 0.0f) });
    // A type whose "posIn" is a real input keeps the cable.
    standIns.add ("osc.wavetable", { PortInfo::controlIn ("posIn", "Position In"), PortInfo::audioOut ("audioOut", "Audio Out") },
                  { ParamInfo ("position", "Position", 0.0f, 1.0f, 0.0f) });
    {
        P p;
        const int lfo = p.addModule ("util.testedit", 0, 0);
        const int plain = p.addModule ("osc.chordwavetable", 0, 0);
        const int kept = p.addModule ("osc.chordwavetable", 0, 0);
        const int pan = p.addModule ("util.panning", 0, 0);
        const int table = p.addModule ("osc.wavetable", 0, 0);
        ASSERT_GT (table, 0);

        // A depth value the patch kept for the old socket.
        p.findModule (kept)->module->setParameter ("posDepth", 50.0f);

        // addCable returns true for these although most end up in paramCables: the caller learns
        // that the connection was taken, not in which form.
        EXPECT_TRUE (p.addCable (lfo, "cvOut", plain, "posIn"));
        EXPECT_TRUE (p.addCable (lfo, "cvOut", kept, "posIn"));
        EXPECT_TRUE (p.addCable (lfo, "uniOut", pan, "panMod"));
        EXPECT_TRUE (p.addCable (lfo, "cvOut", table, "posIn"));
        EXPECT_FALSE (p.addCable (lfo, "cvOut", plain, "unknownIn")); // no row: refused

        // Asked of the registered type instead of assumed. If "posIn" is a real input, there are
        // three links and one cable; if not, the fourth connection becomes a link as well and no
        // cable is left.
        const bool tableHasInput = p.findModule (table)->info->hasInput ("posIn");
        ASSERT_EQ (p.paramCables.size(), tableHasInput ? 3u : 4u);
        EXPECT_EQ (p.paramCables[0].toModule, plain);
        EXPECT_EQ (p.paramCables[0].param, "position");
        EXPECT_FLOAT_EQ (p.paramCables[0].depth, 1.0f); // default 100 x 0.01
        // The stored posDepth of 50 times 0.01 gives 0.5, where the untouched card above got the
        // full 1.0.
        EXPECT_FLOAT_EQ (p.paramCables[1].depth, 0.5f);
        EXPECT_EQ (p.paramCables[2].param, "pan");
        // Nothing was stored on the panning card, so this 0.5 is the default that goes with
        // panMod. Defaults differ from one retired input to the next.
        EXPECT_FLOAT_EQ (p.paramCables[2].depth, 0.5f);
        EXPECT_FALSE (p.paramCables[2].bipolar); // from a unipolar output

        EXPECT_EQ (p.cables.size(), tableHasInput ? 1u : 0u);
        if (! tableHasInput)
        {
            EXPECT_EQ (p.paramCables[3].toModule, table);
            EXPECT_EQ (p.paramCables[3].param, "position");
        }
    }
}

TEST (PatchEdit, RemovalTakesCablesLinksAndTheWholeLinkedGroup)
{
    P p;
    const int a = p.addModule ("util.testedit", 0, 0);
    const int b = p.addModule ("util.testedit", 0, 0);
    const int c = p.addModule ("util.testedit", 0, 0);
    const int d = p.addModule ("util.testedit", 0, 0);
    // Cards a, b and d share a group name and c stands alone. The field is set directly on the
    // modules, which publishes nothing.
    for (int id : { a, b, d })
        probe (p, id).group = "pair";
    // Two cables and one link touch the group, and one cable and one link run from c to itself.
    // Only the two that stay within c may survive.
    p.addCable (c, "audioOut", a, "audioIn");
    p.addCable (c, "audioOut", b, "audioIn");
    p.addCable (c, "audioOut", c, "audioIn");
    p.addParamCable (d, "cvOut", c, "level", 0.5f);
    p.addParamCable (c, "cvOut", c, "level", 0.5f);
    p.revertValues[a]["level"] = 0.1f;
    p.revertValues[c]["level"] = 0.2f;

    const auto generation = generationOf (p);
    // Naming b alone also takes a and d, along with their connections and revert values.
    p.removeModule (b);
    EXPECT_EQ (p.getModuleIds(), (std::vector<int> { c }));
    ASSERT_EQ (p.cables.size(), 1u);
    EXPECT_EQ (p.cables[0].fromModule, c);
    ASSERT_EQ (p.paramCables.size(), 1u);
    EXPECT_EQ (p.paramCables[0].fromModule, c);
    EXPECT_EQ (p.revertValues.count (a), 0u);
    EXPECT_EQ (p.revertValues.count (c), 1u);
    EXPECT_EQ (generationOf (p), generation + 1); // the whole group in one compile
    EXPECT_FALSE (Access::resetPending (p));         // nothing else is reset

    // An id that is not in the patch still drops what names it.
    p.cables.push_back ({ 42, "audioOut", c, "audioIn" });
    // The cable from 42 was pushed straight into the list, past the checks in addCable. Removal
    // cleans up by id even when no such module is found, so two cables become one.
    p.removeModule (42);
    EXPECT_EQ (p.cables.size(), 1u);
}

TEST (PatchEdit, RemovedModuleLivesUntilTheAudioThreadHasMovedOn)
{
    P p;
    p.prepareToPlay (48000.0, 64);
    const int a = p.addModule ("util.testedit", 0, 0);
    // Lets the audio side take up the graph that holds the module before that module is removed.
    runBlock (p);

    // A weak pointer watches the module without owning it. A shared one would keep it alive and
    // the last check could not pass.
    std::weak_ptr<ModuleInstance> removed = p.modules.front();
    Access::setAudioInBlock (p, true); // as if a block were running the old graph
    p.removeModule (a);
    p.addModule ("util.testedit", 0, 0); // a later compile with the block still running
    // The patch has dropped the module and a newer graph has been compiled, but the marked block
    // could still be reading the old one, so the module has to be kept.
    EXPECT_FALSE (removed.expired());

    Access::setAudioInBlock (p, false);
    runBlock (p);                       // takes the new graph
    p.addModule ("util.testedit", 0, 0); // the next compile releases what was retired
    EXPECT_TRUE (removed.expired());
}

TEST (PatchEdit, DuplicateIsCompleteBeforeItIsPublished)
{
    P p;
    p.prepareToPlay (44100.0, 64);
    const int a = p.addModule ("util.testedit", 100, 200);
    auto& source = probe (p, a);
    source.setParameter ("level", 0.8f);
    source.setParameter ("mode", 2.0f);
    source.state = "hello";
    auto sample = std::make_shared<juce::AudioBuffer<float>> (1, 16);
    for (int i = 0; i < 16; ++i)
        sample->setSample (0, i, (float) i / 16.0f);
    // The sample rate differs from the 44100 the processor was prepared with, so a copy that took
    // the processor's rate instead of the sample's would show.
    source.setEmbeddedSample (sample, 22050.0);
    auto* instance = p.findModule (a);
    instance->colour = 0xff336699;
    instance->collapsed = true;

    bool publishedBeforeRestore = false;
    // Runs while a module is having its state restored and looks for that module in the published
    // graph. The flag is only ever raised, so one early sighting is enough to fail the test.
    EditProbe::onRestore = [&p, &publishedBeforeRestore] (EditProbe& m) {
        publishedBeforeRestore = publishedBeforeRestore || graphHolds (p, &m);
    };
    const auto generation = generationOf (p);
    const int copyId = p.duplicateModule (a);
    // onRestore is static and its lambda refers to locals of this test, so it is cleared before
    // they go away.
    EditProbe::onRestore = nullptr;

    // Greater than a also rules out the -1 of a refused copy, which makes the lookups below valid.
    ASSERT_GT (copyId, a);
    EXPECT_FALSE (publishedBeforeRestore);
    EXPECT_EQ (generationOf (p), generation + 1);

    auto* copy = p.findModule (copyId);
    // The copy is shifted by 24 in both directions, from 100, 200 to 124, 224. Colour is carried
    // over, the collapsed state is not.
    EXPECT_EQ (copy->x, 124);
    EXPECT_EQ (copy->y, 224);
    EXPECT_EQ (copy->colour, 0xff336699u);
    EXPECT_FALSE (copy->collapsed);
    auto& dup = probe (p, copyId);
    EXPECT_EQ (dup.knobs, source.knobs);
    EXPECT_EQ (dup.state, "hello");

    double rate = 0.0;
    auto copied = dup.getEmbeddedSample (&rate);
    ASSERT_NE (copied, nullptr);
    EXPECT_NE (copied.get(), sample.get()); // a copy of its own
    EXPECT_DOUBLE_EQ (rate, 22050.0);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ (copied->getSample (0, i), sample->getSample (0, i));

    // Members of a linked group and missing modules are not duplicated.
    source.group = "g";
    // The group name set just above is enough to have the same card refused that was copied
    // before.
    EXPECT_EQ (p.duplicateModule (a), -1);
    EXPECT_EQ (p.duplicateModule (999), -1);
    EXPECT_EQ (p.modules.size(), 2u);
}

TEST (PatchEdit, DefaultPatchIsBuiltAndPublishedOnce)
{
    brimvale::test::StandInTypes standIns;
    standIns.addDefaultPatchTypes();
    for (const bool effect : { false, true })
    {
        P p (effect);
        // The patch starts out with a card and a name of its own, so the test also shows that both
        // are replaced.
        p.addModule ("util.testedit", 0, 0);
        p.patchName = "Something";
        const auto generation = generationOf (p);
        p.initialisePatch();

        EXPECT_EQ (p.patchName, "Init");
        EXPECT_EQ (generationOf (p), generation + 1);
        EXPECT_TRUE (Access::resetPending (p));
        auto typeOf = [&p] (int id) { return p.findModule (id)->info->id; };
        // At 60, 260 and 460 (the effect's two at 60 and 460), a card moved
        // right only as far as the one before it needs: its width and a 40 px
        // gap.
        auto rightEdgeOf = [&p] (int id) {
            // The smallest x at which the next card may stand. For a card at 60 that is 180 wide
            // this is 280, so a neighbour meant for 260 is placed at 280.
            auto* m = p.findModule (id);
            return m->x + brimvale::measureCardWidth (*m->info, m->module.get()) + 40;
        };

        if (! effect)
        {
            ASSERT_EQ (p.getModuleIds(), (std::vector<int> { 1, 2, 3 }));
            EXPECT_EQ (typeOf (1), "osc.basic");
            EXPECT_EQ (typeOf (2), "io.audioOut");
            EXPECT_EQ (typeOf (3), "util.polysum");
            EXPECT_EQ (p.findModule (1)->x, 60);
            // Ids do not follow the order on screen: the sum, id 3, stands between the oscillator,
            // id 1, and the output, id 2. Each position is checked against the card on its left.
            EXPECT_EQ (p.findModule (3)->x, std::max (260, rightEdgeOf (1)));
            EXPECT_EQ (p.findModule (2)->x, std::max (460, rightEdgeOf (3)));
            ASSERT_EQ (p.cables.size(), 2u);
            EXPECT_EQ (p.cables[0], (Cable { 1, "audioOut", 3, "audioIn" }));
            EXPECT_EQ (p.cables[1], (Cable { 3, "audioOut", 2, "audioIn" }));
        }
        else
        {
            ASSERT_EQ (p.getModuleIds(), (std::vector<int> { 1, 2 }));
            EXPECT_EQ (typeOf (1), "io.audioIn");
            EXPECT_EQ (typeOf (2), "io.audioOut");
            EXPECT_EQ (p.findModule (2)->x, std::max (460, rightEdgeOf (1)));
            ASSERT_EQ (p.cables.size(), 1u);
            EXPECT_EQ (p.cables[0], (Cable { 1, "audioOut", 2, "audioIn" }));
        }
        EXPECT_EQ (p.getCurrentGraph()->nodes.size(), p.modules.size());
    }
}

TEST (PatchEdit, GeneratedPatchIsOneStep)
{
    P p;
    p.addModule ("util.testedit", 0, 0);
    const auto generation = generationOf (p);

    std::vector<size_t> publishedNodes;
    // The builder edits the patch through the ordinary calls. They take effect in the module and
    // cable lists at once, while the graph stays the old one until the builder has returned.
    const auto name = p.buildGeneratedPatch ([&publishedNodes] (P& q) {
        const int a = q.addModule ("util.testedit", 0, 0);
        publishedNodes.push_back (q.getCurrentGraph()->nodes.size());
        const int b = q.addModule ("util.testedit", 0, 0);
        q.addCable (a, "audioOut", b, "audioIn");
        publishedNodes.push_back (q.getCurrentGraph()->nodes.size());
        return juce::String();
    });

    EXPECT_EQ (name, "Generated");
    EXPECT_EQ (p.patchName, "Generated");
    EXPECT_EQ (publishedNodes, (std::vector<size_t> { 1, 1 })); // the old patch plays until the end
    EXPECT_EQ (generationOf (p), generation + 1);
    EXPECT_EQ (p.getCurrentGraph()->nodes.size(), 2u);
    // Numbering starts again at 1 although the old patch had used that id, so ids from before a
    // generate may name other cards after it.
    EXPECT_EQ (p.getModuleIds(), (std::vector<int> { 1, 2 }));
    EXPECT_TRUE (p.fitViewPending);
    EXPECT_TRUE (Access::resetPending (p));
    EXPECT_FLOAT_EQ (probe (p, 1).getKnobValue ("outTrim"), 1.0f); // trims opened

    // Setting the flag inside the builder leaves the trims at their own value, which is below 1.
    // It holds for one build and is cleared afterwards.
    const auto kept = p.buildGeneratedPatch ([] (P& q) {
        q.addModule ("util.testedit", 0, 0);
        q.keepTrimsAfterGenerate = true;
        return juce::String ("Mine");
    });
    EXPECT_EQ (kept, "Mine");
    EXPECT_LT (probe (p, 1).getKnobValue ("outTrim"), 1.0f);
    EXPECT_FALSE (p.keepTrimsAfterGenerate);

    // With no builder the old patch is still replaced, leaving no cards and the default name.
    EXPECT_EQ (p.buildGeneratedPatch ({}), "Generated");
    EXPECT_TRUE (p.modules.empty());
}

// Only the output trims open to unity after a build: the other parameters
// randomisation leaves alone (a reroute bus, a host-modulation slot, a
// stage's lanes) keep what the build chose, or a generated patch would route
// every send to one bus and take one host slot.
TEST (PatchEdit, GeneratedPatchOpensTheTrimsAndKeepsWhatTheBuildChose)
{
    P p;
    int send = -1, ret = -1, host = -1, osc = -1;
    p.buildGeneratedPatch ([&] (P& q) {
        send = q.addModule ("util.reroutesend", 0, 0);
        ret = q.addModule ("util.reroutereturn", 300, 0);
        host = q.addModule ("util.dawmod", 0, 300);
        osc = q.addModule ("osc.basic", 300, 300);
        q.setModuleParameter (send, "bus", 3.0f);
        q.setModuleParameter (ret, "bus", 3.0f);
        q.setModuleParameter (host, "slot", 5.0f);
        return juce::String ("Routing");
    });

    // The lookup is not checked for null, so the ids are asserted before the first use.
    auto knob = [&p] (int id, const char* param) { return p.findModule (id)->module->getKnobValue (param); };
    for (int id : { send, ret, host, osc })
        ASSERT_NE (p.findModule (id), nullptr);
    EXPECT_FLOAT_EQ (knob (send, "bus"), 3.0f);
    EXPECT_FLOAT_EQ (knob (ret, "bus"), 3.0f);
    EXPECT_FLOAT_EQ (knob (host, "slot"), 5.0f);
    EXPECT_FLOAT_EQ (knob (osc, "outTrim"), 1.0f);
    // Goes by the trim mark in each type's parameter list and not by name, so trims other than
    // outTrim are covered too.
    for (int id : { send, ret, host, osc })
        for (auto& param : p.findModule (id)->info->params)
            if (param.trim)
                EXPECT_FLOAT_EQ (knob (id, param.id.toRawUTF8()), 1.0f) << param.id;
}

TEST (PatchEdit, ClearPatchRetiresWithoutCompiling)
{
    P p;
    p.addModule ("util.testedit", 0, 0);
    p.addModule ("util.testedit", 0, 0);
    p.addCable (1, "audioOut", 2, "audioIn");
    p.addParamCable (1, "cvOut", 2, "level", 0.5f);
    p.revertValues[1]["level"] = 0.3f;
    const auto generation = generationOf (p);
    const auto retired = Access::retiredCount (p);

    // The published graph is left alone and still refers to both modules. They are moved to the
    // retired list, which grows by two, instead of being destroyed here.
    p.clearPatch();
    EXPECT_TRUE (p.modules.empty());
    EXPECT_TRUE (p.cables.empty());
    EXPECT_TRUE (p.paramCables.empty());
    EXPECT_TRUE (p.revertValues.empty());
    // Clearing starts the numbering over, unlike removing single cards.
    EXPECT_EQ (p.nextModuleId, 1);
    EXPECT_EQ (generationOf (p), generation);
    EXPECT_EQ (Access::retiredCount (p), retired + 2);
}

TEST (PatchEdit, ParametersKeepFiniteValuesAndRoutingChoicesRecompile)
{
    P p;
    const int a = p.addModule ("util.testedit", 0, 0);
    auto& m = probe (p, a);
    const auto generation = generationOf (p);

    p.setModuleParameter (a, "level", 0.25f);
    EXPECT_FLOAT_EQ (m.getKnobValue ("level"), 0.25f);
    // Values that are not finite are dropped and the last good one, 0.25, stays.
    p.setModuleParameter (a, "level", std::numeric_limits<float>::quiet_NaN());
    p.setModuleParameter (a, "level", std::numeric_limits<float>::infinity());
    EXPECT_FLOAT_EQ (m.getKnobValue ("level"), 0.25f);
    p.setModuleParameter (a, "level", 9.0f);
    EXPECT_FLOAT_EQ (m.getKnobValue ("level"), 9.0f) << "stored as given, beyond the range too";
    p.setModuleParameter (a, "mode", 1.6f);
    EXPECT_FLOAT_EQ (m.getKnobValue ("mode"), 1.6f) << "a fractional step is kept";
    // An unknown id is ignored. The check after it covers the whole run above: ordinary parameters
    // change without a compile.
    p.setModuleParameter (99, "level", 0.5f);
    EXPECT_EQ (generationOf (p), generation);

    // This parameter affects how the graph is built, so a new value publishes once. Setting 2
    // again changes nothing and publishes nothing.
    p.setModuleParameter (a, "routing", 2.0f);
    EXPECT_EQ (generationOf (p), generation + 1);
    p.setModuleParameter (a, "routing", 2.0f); // unchanged
    EXPECT_EQ (generationOf (p), generation + 1);
}

TEST (PatchEdit, PianoRollHooksDriveTheTransport)
{
    P p;
    const int a = p.addModule ("util.testroll", 0, 0);
    const int b = p.addModule ("util.testroll", 0, 0);
    // The test sets no callbacks itself: adding the module has to attach them.
    auto& roll = *dynamic_cast<TestRoll*> (p.findModule (a)->module.get());
    ASSERT_TRUE (roll.playAllCallback != nullptr);
    ASSERT_TRUE (roll.anyPlayingCallback != nullptr);

    EXPECT_FALSE (roll.anyPlayingCallback());
    // The other roll is started, so the answer given to the first one has to cover all rolls in
    // the patch.
    p.setModuleParameter (b, "playing", 1.0f);
    EXPECT_TRUE (roll.anyPlayingCallback());

    const int count = p.transportChangeCount.load();
    // Start and stop each count as one transport change, which gives the two expected at the end.
    roll.playAllCallback (true);
    EXPECT_TRUE (p.transportRunning.load());
    roll.playAllCallback (false);
    EXPECT_FALSE (p.transportRunning.load());
    EXPECT_EQ (p.transportChangeCount.load(), count + 2);
}

TEST (PatchEdit, NestedInstancesAreBoundedInDepthAndNumber)
{
    P p;
    // Level 3 may still hold one more nested instance, level 4 may not. The limit applies to the
    // nested type alone, so other cards can still be added.
    p.nestingLevel = 3;
    EXPECT_TRUE (p.canAddModuleType ("plugin.brimvale"));
    p.nestingLevel = 4;
    EXPECT_FALSE (p.canAddModuleType ("plugin.brimvale"));
    EXPECT_TRUE (p.getModuleTypeRefusal ("plugin.brimvale").endsWithChar ('.'));
    EXPECT_TRUE (p.canAddModuleType ("util.testedit"));

    // Back at the outermost level, so that any refusal from here on comes from the number of
    // instances and not from the depth.
    p.nestingLevel = 0;
    std::vector<std::unique_ptr<brimvale::NestedInstanceToken>> tokens;
    // Each token takes one place in the pool, and the vector keeps them all alive. Counting from
    // the pool's own number works whatever it held before.
    while (p.nestedPool->getCount() < maxNestedInstancesTotal)
        tokens.push_back (std::make_unique<brimvale::NestedInstanceToken> (p.nestedPool));
    EXPECT_FALSE (p.canAddModuleType ("plugin.brimvale"));
    EXPECT_EQ (p.addModule ("plugin.brimvale", 0, 0), -1);
    EXPECT_TRUE (p.getModuleTypeRefusal ("plugin.brimvale").contains ("1024"));
    EXPECT_TRUE (p.canAddModuleType ("util.testedit"));

    // Two releases of the same token lower the count by one, which is just enough for a nested
    // instance to be allowed again.
    tokens.back()->release();
    tokens.back()->release(); // once only
    EXPECT_EQ (p.nestedPool->getCount(), maxNestedInstancesTotal - 1);
    EXPECT_TRUE (p.canAddModuleType ("plugin.brimvale"));
}

TEST (PatchEdit, OuterBatchPublishesOnceAndThenAsksForTheReset)
{
    P p;
    const int a = p.addModule ("util.testedit", 0, 0);
    const int b = p.addModule ("util.testedit", 0, 0);
    const auto generation = generationOf (p);
    {
        // Holds back publishing until the inner block ends, for the calls made inside it as well,
        // including initialisePatch with its own request for a reset.
        P::EditBatch batch (p);
        p.removeModule (a);
        const int c = p.addModule ("util.testedit", 0, 0);
        p.addCable (b, "audioOut", c, "audioIn");
        p.initialisePatch();
        // Nothing is published and no reset is spent on the old graph yet.
        EXPECT_EQ (generationOf (p), generation);
        // These are still a and b, although the patch itself has been replaced by now.
        EXPECT_EQ (p.getCurrentGraph()->nodes.size(), 2u);
        EXPECT_FALSE (Access::resetPending (p));
    }
    EXPECT_EQ (generationOf (p), generation + 1);
    EXPECT_TRUE (Access::resetPending (p));
}

// Cards placed apart keep their order and rows: a card that overlaps one of
// its own row, or one it passes more briefly on the right, moves right just
// clear of it; one that overlaps the card above it goes down with its whole
// row and every row below; cards not given stay, and the ignored one counts
// as no card.
TEST (PatchEdit, CardsPlacedApartMoveJustClearKeepingTheirRows)
{
    P p;
    // Stays open for the whole test, so building the many small patches below compiles nothing in
    // between. Declared after the processor, it also ends before it.
    P::EditBatch batch (p);
    p.clearPatch();
    // A card is added just to measure it, so the table below can be written in terms of the real
    // width and height.
    const int probeId = p.addModule ("util.testedit", 0, 0);
    ASSERT_GT (probeId, 0);
    const auto size = brimvale::measureCardBounds (*p.findModule (probeId));
    p.clearPatch();
    const int w = size.getWidth(), h = size.getHeight();
    ASSERT_GT (h, 60);

    // One layout before and after. The given and ignored entries are indices into cards, because
    // the ids are not known until the cards have been added.
    struct Row
    {
        const char* what;
        std::vector<juce::Point<int>> cards; // in the order they are added
        std::vector<size_t> given;           // indices of the cards to place
        int ignored;                         // index of the ignored card, or -1
        std::vector<juce::Point<int>> expected;
    };
    // Overlap to the right is resolved with a 40 px gap: with w at 200, cards at 0, 20 and 250 end
    // up at 0, 240 and 480. Downwards the gap is 30 px: with h at 100, a row at 80 moves to 130,
    // and the row below moves by the same 50, from 300 to 350. Cards that are already clear stay
    // put, even with only 10 px between them.
    const Row rows[] = {
        { "apart already", { { 0, 0 }, { w + 10, 0 }, { 0, h + 10 } }, { 0, 1, 2 }, -1,
          { { 0, 0 }, { w + 10, 0 }, { 0, h + 10 } } },
        { "a row whose cards overlap", { { 0, 0 }, { 20, 0 }, { w + 50, 0 } }, { 0, 1, 2 }, -1,
          { { 0, 0 }, { w + 40, 0 }, { 2 * w + 80, 0 } } },
        { "a row just under a card above", { { 0, 0 }, { 0, h - 20 }, { 2 * w, h - 20 }, { 0, 3 * h } }, { 0, 1, 2, 3 }, -1,
          { { 0, 0 }, { 0, h + 30 }, { 2 * w, h + 30 }, { 0, 3 * h + 50 } } },
        { "a standing card is passed, not moved", { { 0, 0 }, { w - 20, 0 } }, { 1 }, -1, { { 0, 0 }, { w + 40, 0 } } },
        { "the ignored card is no card", { { 0, 0 }, { 20, 0 } }, { 1 }, 0, { { 0, 0 }, { 20, 0 } } },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        p.clearPatch();
        std::vector<int> ids;
        for (auto at : row.cards)
            ids.push_back (p.addModule ("util.testedit", at.x, at.y));
        std::vector<int> given;
        for (auto i : row.given)
            given.push_back (ids[i]);
        // Without an ignored card -1 is passed, an id no card can have.
        p.placeCardsApart (given, row.ignored >= 0 ? ids[(size_t) row.ignored] : -1);
        // Checks every card and not just the given ones, so a standing card that was moved by
        // mistake fails too.
        for (size_t i = 0; i < ids.size(); ++i)
        {
            auto* m = p.findModule (ids[i]);
            EXPECT_EQ (juce::Point<int> (m->x, m->y), row.expected[i]) << "card " << i;
        }
    }
}
