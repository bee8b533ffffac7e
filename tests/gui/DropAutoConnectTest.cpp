// Dropping a dragged card onto another card, a knob, a cable or a link.

#include "CanvasTestSupport.h"

using namespace brimvale::test;

namespace
{
// GoogleTest builds a new fixture for each test, so every case starts with its own rig.
struct Drop : ::testing::Test
{
    CanvasRig rig;

    // Drags the card by its title area so that the pointer ends at `to`
    // (canvas pixels), then releases.
    void dropCard (int id, juce::Point<float> to)
    {
        auto& c = rig.card (id);
        // The grip is halfway across the card and 30 pixels below its top, in patch pixels, and is
        // then converted to canvas pixels for the pointer.
        const auto grip = rig.onCanvas (c.getPosition() + juce::Point<int> (c.getWidth() / 2, 30));
        rig.pointer.dragFromTo (grip, to, 6);
    }

    // Centred across the card only: vertically it is the same 30 pixels below the top that
    // dropCard grips, not the middle of the card.
    juce::Point<float> cardCentre (int id)
    {
        auto& c = rig.card (id);
        return rig.onCanvas (c.getPosition() + juce::Point<int> (c.getWidth() / 2, 30));
    }
};
} // namespace

TEST_F (Drop, OscillatorOntoTheAudioOutputConnectsItsAudioOut)
{
    const int out = rig.add ("io.audioOut", 600, 60);
    const int osc = rig.add ("osc.basic", 40, 300);
    // The order is the same throughout: put modules and any cables into the patch, rebuild the
    // cards, then look cards up and drag them.
    rig.canvas.rebuildCards();

    dropCard (osc, cardCentre (out));
    // An exact count, so that an extra cable would fail as well as a missing one.
    ASSERT_EQ (rig.processor.cables.size(), 1u);
    EXPECT_TRUE (rig.hasCable (osc, "audioOut", out, "audioIn"));
    EXPECT_FALSE (rig.canvas.dropPlan.hasWork()); // the plan is used up by the release
}

// The kinds of the two modules decide the direction of the cable, not which one is dragged: the
// expected cable still runs from the oscillator to the output.
TEST_F (Drop, AudioOutputOntoAModuleConnectsTheOtherWay)
{
    const int osc = rig.add ("osc.basic", 600, 60);
    const int out = rig.add ("io.audioOut", 40, 400);
    rig.canvas.rebuildCards();

    dropCard (out, cardCentre (osc));
    EXPECT_TRUE (rig.hasCable (osc, "audioOut", out, "audioIn"));
}

TEST_F (Drop, EffectOntoAnOscillatorFollowsIt)
{
    const int osc = rig.add ("osc.basic", 600, 60);
    const int fx = rig.add ("fx.stereowidth", 40, 400);
    rig.canvas.rebuildCards();

    dropCard (fx, cardCentre (osc));
    // The effect has an output too, yet one cable is all that may appear: the oscillator feeds the
    // effect and nothing runs back.
    ASSERT_EQ (rig.processor.cables.size(), 1u);
    EXPECT_TRUE (rig.hasCable (osc, "audioOut", fx, "audioIn"));
}

TEST_F (Drop, OscillatorOntoAnEffectFeedsItsFirstFreeInput)
{
    const int fx = rig.add ("util.testcanvas.three", 600, 60);
    const int osc = rig.add ("osc.basic", 40, 400);
    const int other = rig.add ("osc.basic", 40, 700);
    // Takes inA before the drop, so the first free input is inB. The count of 2 at the end shows
    // that this cable was neither replaced nor doubled.
    ASSERT_TRUE (rig.processor.addCable (other, "audioOut", fx, "inA"));
    rig.canvas.rebuildCards();

    dropCard (osc, cardCentre (fx));
    EXPECT_TRUE (rig.hasCable (osc, "audioOut", fx, "inB"));
    EXPECT_EQ (rig.processor.cables.size(), 2u);
}

TEST_F (Drop, LfoOntoAFilterAwayFromItsKnobsFeedsItsModInput)
{
    const int filter = rig.add ("filter.lowpass", 600, 60);
    const int lfo = rig.add ("util.lfo", 40, 400);
    rig.canvas.rebuildCards();

    // The port area holds no knob.
    dropCard (lfo, rig.onCanvas (rig.card (filter).getPosition() + juce::Point<int> (125, 40)));
    EXPECT_TRUE (rig.hasCable (lfo, "modOut", filter, "modIn"));
    // The same pair of modules makes a link when dropped on a knob, so the absence of one is
    // checked here as well.
    EXPECT_TRUE (rig.processor.paramCables.empty());
}

TEST_F (Drop, LfoOntoAFilterKnobMakesALinkInstead)
{
    const int filter = rig.add ("filter.lowpass", 600, 60);
    const int lfo = rig.add ("util.lfo", 40, 400);
    rig.canvas.rebuildCards();

    const auto knob = rig.controlCentreOnCanvas (filter, "cutoff");
    // While the card is over the knob the plan already shows the link.
    auto& card = rig.card (lfo);
    // The drag is done step by step and not through dropCard, because the plan has to be read
    // before the release uses it up.
    const auto grip = rig.onCanvas (card.getPosition() + juce::Point<int> (card.getWidth() / 2, 30));
    rig.pointer.down (grip);
    // A stop halfway, so that the pointer is already dragging when it reaches the knob.
    rig.pointer.drag ((grip + knob) * 0.5f);
    rig.pointer.drag (knob);
    EXPECT_EQ (rig.canvas.dropPlan.targetParam, "cutoff");
    EXPECT_EQ (rig.canvas.dropPlan.targetModule, filter);
    rig.pointer.up (knob);

    EXPECT_TRUE (rig.processor.cables.empty());
    auto* link = rig.findLink (lfo, "modOut", filter, "cutoff");
    ASSERT_NE (link, nullptr);
    // A link made by a drop starts at a depth of 0.25.
    EXPECT_FLOAT_EQ (link->depth, 0.25f);
}

TEST_F (Drop, EnvelopeOntoAnOscillatorWithoutEnvelopeInputsMakesNothing)
{
    // The filter's modIn counts only on filters; the three-input type has none of the envelope inputs.
    const int target = rig.add ("util.testcanvas.conditional", 600, 60);
    const int env = rig.add ("util.adsr", 40, 400);
    rig.canvas.rebuildCards();

    // Asks for the plan directly, without a pointer. The position is in patch coordinates, so the
    // card's own position plus an offset is enough.
    const auto plan =
        rig.canvas.computeDropPlan (env, rig.card (target).getPosition().toFloat() + juce::Point<float> (125, 30));
    EXPECT_FALSE (plan.hasWork());
    // A plan without work still names the module being dragged.
    EXPECT_EQ (plan.draggedModule, env);
}

TEST_F (Drop, ProposalWhoseOnlyCableExistsIsEmpty)
{
    const int out = rig.add ("io.audioOut", 600, 60);
    const int osc = rig.add ("osc.basic", 40, 400);
    // The one cable this pair could propose is made beforehand, which leaves the plan nothing to
    // add.
    ASSERT_TRUE (rig.processor.addCable (osc, "audioOut", out, "audioIn"));
    rig.canvas.rebuildCards();

    const auto plan =
        rig.canvas.computeDropPlan (osc, rig.card (out).getPosition().toFloat() + juce::Point<float> (20, 30));
    EXPECT_FALSE (plan.hasWork());
    // -1 stands for no target: a card that would gain nothing is not offered as one.
    EXPECT_EQ (plan.targetModule, -1);
}

TEST_F (Drop, EffectDroppedOnAnAudioCableRunsBesideIt)
{
    const int osc = rig.add ("osc.basic", 40, 60);
    const int out = rig.add ("io.audioOut", 900, 60);
    const int fx = rig.add ("fx.stereowidth", 400, 500);
    ASSERT_TRUE (rig.processor.addCable (osc, "audioOut", out, "audioIn"));
    rig.canvas.rebuildCards();

    // A point on the cable's curve, over empty canvas.
    juce::Point<float> from, to;
    ASSERT_TRUE (rig.canvas.cableEndpoints (rig.processor.cables[0], from, to));
    const auto path = PatchCanvas::makeCablePath (from, to);
    const auto onCable = path.getPointAlongPath (path.getLength() * 0.5f);
    // Checks the set-up: the point must hit the cable with index 0, or the drop below would test
    // something else.
    ASSERT_EQ (rig.canvas.cableAt (onCable, 14.0f), 0);

    // The curve is in patch coordinates while the pointer works in canvas pixels, hence the
    // conversion.
    dropCard (fx, rig.canvas.patchToView (onCable));
    // The effect is added in parallel: the direct cable stays and two new ones lead through the
    // effect, three in all.
    EXPECT_TRUE (rig.hasCable (osc, "audioOut", out, "audioIn"));
    EXPECT_TRUE (rig.hasCable (osc, "audioOut", fx, "audioIn"));
    EXPECT_TRUE (rig.hasCable (fx, "audioOut", out, "audioIn"));
    EXPECT_EQ (rig.processor.cables.size(), 3u);
}

namespace
{
// A control cable from an LFO to a filter's modIn, and the point halfway along it.
struct ControlCableDrop : Drop
{
    // Module ids, given by SetUp; dc is the card that the tests drag.
    int lfo = 0, filter = 0, dc = 0;
    // In patch coordinates, so it goes through patchToView before the pointer uses it.
    juce::Point<float> onCable;

    // A failed ASSERT in here keeps GoogleTest from running the test body, so the tests can rely
    // on cable 0 and on onCable.
    void SetUp() override
    {
        lfo = rig.add ("util.lfo", 40, 60);
        filter = rig.add ("filter.lowpass", 900, 60);
        dc = rig.add ("util.dcoffset", 400, 520);
        ASSERT_TRUE (rig.processor.addCable (lfo, "modOut", filter, "modIn"));
        rig.canvas.rebuildCards();
        juce::Point<float> from, to;
        ASSERT_TRUE (rig.canvas.cableEndpoints (rig.processor.cables[0], from, to));
        const auto path = PatchCanvas::makeCablePath (from, to);
        onCable = path.getPointAlongPath (path.getLength() * 0.5f);
    }
};
} // namespace

TEST_F (ControlCableDrop, ProcessorReplacesTheCableInOneCompile)
{
    // Read just before the drop, so that building the patch does not count.
    const auto before = rig.graphGeneration();
    dropCard (dc, rig.canvas.patchToView (onCable));

    EXPECT_FALSE (rig.hasCable (lfo, "modOut", filter, "modIn"));
    EXPECT_TRUE (rig.hasCable (lfo, "modOut", dc, "modIn"));
    EXPECT_TRUE (rig.hasCable (dc, "modOut", filter, "modIn"));
    EXPECT_EQ (rig.processor.cables.size(), 2u);
    // One removal and two additions must reach the audio graph as a single change; handling them
    // one by one would raise the number by more than 1.
    EXPECT_EQ (rig.graphGeneration(), before + 1);
}

TEST_F (ControlCableDrop, ReplacementThatCannotBeCompletedKeepsTheOldCable)
{
    // Plan computed, then the patch changes under it: the processor's own
    // output is removed, so the cable out of it can no longer be added.
    auto& card = rig.card (dc);
    const auto grip = rig.onCanvas (card.getPosition() + juce::Point<int> (card.getWidth() / 2, 30));
    const auto target = rig.canvas.patchToView (onCable);
    rig.pointer.down (grip);
    rig.pointer.drag (target);
    ASSERT_EQ (rig.canvas.dropPlan.removeCable, 0);
    ASSERT_EQ (rig.canvas.dropPlan.cablesToAdd.size(), 2u);
    // It is the plan that is altered here, between the last move and the release. The first
    // planned cable could still be made, but the second names a socket that does not exist.
    rig.canvas.dropPlan.cablesToAdd[1].fromSocket = "noSuchOutput";
    rig.pointer.up (target);

    // All or nothing: the half that could have been added is gone again and the old cable is back
    // in place, so the count is 1.
    ASSERT_EQ (rig.processor.cables.size(), 1u);
    EXPECT_TRUE (rig.hasCable (lfo, "modOut", filter, "modIn"));
}

TEST_F (ControlCableDrop, ProcessorDroppedOnALinkCarriesItsDepthAndPolarity)
{
    // Removes the cable made by SetUp, so that the link is the only connection between the two
    // modules.
    rig.processor.removeCable (0);
    // A negative depth other than the 0.25 of a newly dropped link, so the check at the end can
    // tell a carried value from a fresh one.
    ASSERT_TRUE (rig.processor.addParamCable (lfo, "modOut", filter, "cutoff", -0.4f));
    rig.processor.setParamCableBipolar (0, false);
    rig.canvas.rebuildCards();

    juce::Point<float> from, to;
    ASSERT_TRUE (rig.canvas.linkEndpoints (rig.processor.paramCables[0], from, to));
    const auto path = PatchCanvas::makeCablePath (from, to);
    // Half way along is over the filter card; a third of the way is over empty canvas.
    juce::Point<float> onLink;
    // Tries points from a fifth of the way onwards, in steps of a twentieth, and stops at the
    // first one that is over no card, near no cable and on link 0. Cards and cables would
    // otherwise take the drop.
    for (float f = 0.2f; f < 0.8f; f += 0.05f)
    {
        onLink = path.getPointAlongPath (path.getLength() * f);
        bool overCard = false;
        for (auto& c : rig.canvas.cards)
            overCard = overCard || c->getBounds().toFloat().contains (onLink);
        if (! overCard && rig.canvas.cableAt (onLink, 14.0f) < 0 && rig.canvas.linkAt (onLink, 12.0f) == 0)
            break;
    }
    // The loop can also run out without a break, so the hit on the link is checked again.
    ASSERT_EQ (rig.canvas.linkAt (onLink, 12.0f), 0);

    dropCard (dc, rig.canvas.patchToView (onLink));
    // The link is split in two: a cable takes the LFO into the dropped module, and a new link
    // leads from there to the knob with the old depth and polarity.
    EXPECT_EQ (rig.findLink (lfo, "modOut", filter, "cutoff"), nullptr);
    EXPECT_TRUE (rig.hasCable (lfo, "modOut", dc, "modIn"));
    auto* link = rig.findLink (dc, "modOut", filter, "cutoff");
    ASSERT_NE (link, nullptr);
    EXPECT_FLOAT_EQ (link->depth, -0.4f);
    EXPECT_FALSE (link->bipolar);
}

TEST_F (Drop, CardOverACableWinsOverTheCable)
{
    const int osc = rig.add ("osc.basic", 40, 60);
    const int out = rig.add ("io.audioOut", 900, 60);
    const int fx = rig.add ("fx.stereowidth", 400, 600);
    ASSERT_TRUE (rig.processor.addCable (osc, "audioOut", out, "audioIn"));
    rig.canvas.rebuildCards();

    // The pointer over the output card: card rules, the existing cable stays alone.
    const auto plan =
        rig.canvas.computeDropPlan (fx, rig.card (out).getPosition().toFloat() + juce::Point<float> (20, 30));
    ASSERT_TRUE (plan.hasWork());
    // -1 means that no cable is highlighted: the card under the pointer has settled the plan.
    EXPECT_EQ (plan.highlightCable, -1);
    EXPECT_EQ (plan.targetModule, out);
    ASSERT_EQ (plan.cablesToAdd.size(), 1u);
    // Just the dragged effect's own cable to the output. Running beside the existing cable would
    // have needed a second one from the oscillator.
    EXPECT_EQ (plan.cablesToAdd[0], (Cable { fx, "audioOut", out, "audioIn" }));
}

TEST_F (Drop, RegionSelectProposesAndAppliesNothing)
{
    const int out = rig.add ("io.audioOut", 600, 60);
    const int osc = rig.add ("osc.basic", 40, 300);
    rig.canvas.rebuildCards();
    // In this mode the same drag that connects the pair in the first test must leave the patch
    // without cables and the canvas without a plan.
    rig.canvas.setRegionSelect (true);

    dropCard (osc, cardCentre (out));
    EXPECT_TRUE (rig.processor.cables.empty());
    EXPECT_FALSE (rig.canvas.dropPlan.hasWork());
}

TEST_F (Drop, DraggedCardMovesWithThePointerAndStoresItsPosition)
{
    const int osc = rig.add ("osc.basic", 100, 100);
    rig.canvas.rebuildCards();
    rig.canvas.setZoom (0.5f, { 0.0f, 0.0f });
    // Taken after the zoom is set, since the conversion to canvas pixels depends on it.
    const auto grip = cardCentre (osc);
    rig.pointer.dragFromTo (grip, grip + juce::Point<float> (40.0f, 20.0f));

    // 40 x 20 canvas pixels at half zoom are 80 x 40 patch pixels.
    EXPECT_EQ (rig.processor.findModule (osc)->x, 180);
    EXPECT_EQ (rig.processor.findModule (osc)->y, 140);
    EXPECT_EQ (rig.card (osc).getPosition(), juce::Point<int> (180, 140));
}

namespace
{
// A planned cable as "D.out>T.in", D the dragged module and T the other one.
juce::StringArray describeCables (const DropPlan& plan, int dragged)
{
    // Keeps the plan's order, so comparing with an expected list also checks the order in which
    // cables are planned.
    juce::StringArray out;
    for (auto& c : plan.cablesToAdd)
        out.add (juce::String (c.fromModule == dragged ? "D" : "T") + "." + c.fromSocket + ">"
                 + (c.toModule == dragged ? "D" : "T") + "." + c.toSocket);
    return out;
}
} // namespace

// The rows of the cable rules that the other cases leave out: MIDI chains,
// the DX modulators, key tracking (filters only), velocity, step sequencer,
// clocks and the MIDI controls.
TEST (DropRules, CableRowsForMidiDxSequencersAndControls)
{
    // One drop of a dragged type onto a target type. An empty list means that the pair must make
    // nothing.
    struct Case
    {
        const char* dragged;
        const char* target;
        juce::StringArray cables;
    };
    const Case cases[] = {
        { "io.keyboardmidi", "util.arp", { "D.midiOut>T.midiIn" } },
        { "util.arp", "io.keyboardmidi", { "T.midiOut>D.midiIn" } },
        { "util.dxlfo", "osc.dxop", { "D.pitchOut>T.pitchIn", "D.amOut>T.amIn" } },
        { "util.dxpitcheg", "osc.dxop", { "D.pitchOut>T.pitchIn" } },
        { "util.lfo", "filter.warmladder", { "D.modOut>T.mgIn" } },
        { "util.keytrack", "filter.lowpass", { "D.modOut>T.modIn" } },
        { "util.keytrack", "osc.dxop", {} }, // a pitch input, but not a filter
        { "util.velocity", "osc.chordwavetable", { "D.modOut>T.levelIn" } },
        { "util.stepseq", "osc.pluck", { "D.pitchOut>T.pitchIn", "D.gateOut>T.trigIn" } },
        { "util.stepseq", "osc.dxop", { "D.pitchOut>T.pitchIn" } },
        { "util.clock", "util.euclid", { "D.gateOut>T.clockIn" } },
        { "io.midicontrols", "util.dxlfo", { "D.wheelOut>T.wheelIn", "D.sustainOut>T.holdIn" } },
        { "io.midicontrols", "osc.bowed", { "D.touchOut>T.pressIn" } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.dragged) + " onto " + c.target);
        // A new rig for each row, so that no module or cable of one row can affect the next.
        CanvasRig rig;
        const int target = rig.add (c.target, 600, 60);
        const int dragged = rig.add (c.dragged, 40, 400);
        rig.canvas.rebuildCards();

        // The port area of the target card: no knob lies there.
        auto& card = rig.card (target);
        const auto plan = rig.canvas.computeDropPlan (
            dragged, card.getPosition().toFloat() + juce::Point<float> (card.getWidth() * 0.5f, 30.0f));
        EXPECT_TRUE (plan.linksToAdd.empty());
        EXPECT_EQ (describeCables (plan, dragged), c.cables);
        // The target is named only when there is something to connect, so a row with no cables
        // expects -1.
        EXPECT_EQ (plan.targetModule, c.cables.isEmpty() ? -1 : target);
    }
}

// Over a cable of empty canvas: a MIDI cable takes a MIDI module into its
// path beside it; an audio cable only feeds a tap, which sends nothing on.
TEST (DropRules, MidiCablesTakeAModuleIntoTheirPathAndAudioCablesFeedATap)
{
    // One cable to build, by its two ends, and the module held over it.
    struct Case
    {
        const char* from;
        const char* fromSocket;
        const char* to;
        const char* toSocket;
        const char* dragged;
        juce::StringArray cables; // F the cable's source, T its target, D the dragged module
    };
    const Case cases[] = {
        { "io.keyboardmidi", "midiOut", "osc.basic", "addMidiIn", "util.arp", { "F.midiOut>D.midiIn", "D.midiOut>T.addMidiIn" } },
        { "osc.basic", "audioOut", "io.audioOut", "audioIn", "util.tuner", { "F.audioOut>D.audioIn" } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.dragged) + " onto " + c.from + " > " + c.to);
        CanvasRig rig;
        const int from = rig.add (c.from, 40, 60);
        const int to = rig.add (c.to, 900, 60);
        const int dragged = rig.add (c.dragged, 400, 520);
        ASSERT_TRUE (rig.processor.addCable (from, c.fromSocket, to, c.toSocket));
        rig.canvas.rebuildCards();

        juce::Point<float> a, b;
        ASSERT_TRUE (rig.canvas.cableEndpoints (rig.processor.cables[0], a, b));
        const auto path = PatchCanvas::makeCablePath (a, b);
        const auto onCable = path.getPointAlongPath (path.getLength() * 0.5f);
        ASSERT_EQ (rig.canvas.cableAt (onCable, 14.0f), 0);

        const auto plan = rig.canvas.computeDropPlan (dragged, onCable);
        juce::StringArray got;
        for (auto& cable : plan.cablesToAdd)
        {
            // The dragged module is tested first, then the source; whatever is left is called T.
            auto end = [&] (int id) { return id == dragged ? "D" : id == from ? "F" : "T"; };
            got.add (juce::String (end (cable.fromModule)) + "." + cable.fromSocket + ">" + end (cable.toModule) + "."
                     + cable.toSocket);
        }
        EXPECT_EQ (got, c.cables);
        EXPECT_EQ (plan.removeCable, -1) << "the cable stays";
        EXPECT_EQ (plan.highlightCable, 0);
        // Both ends of the cable are highlighted, source first.
        EXPECT_EQ (plan.highlightModules, (std::vector<int> { from, to }));
    }
}
