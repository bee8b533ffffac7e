// The Mutator strip: its controls, what it moves and leaves alone, its undo
// and its A/B breeding.

#include "CanvasTestSupport.h"
#include "editor/MutatorPanel.h"

using namespace brimvale::test;

namespace
{
// A patch of one oscillator, one LFO and one output with the panel on top. Members are initialised
// in the order they are declared, so the panel is built before these three modules are added.
struct MutatorRig : CanvasRig
{
    MutatorPanel panel { processor, canvas };
    int osc = add ("osc.basic", 0, 0);
    int lfo = add ("util.lfo", 300, 0);
    int out = add ("io.audioOut", 600, 0);

    // The id must belong to a module still in the patch, since the result of the lookup is used
    // without a check.
    float value (int id, const juce::String& param) { return processor.findModule (id)->module->getKnobValue (param); }
};
} // namespace

// The slider ends at 60 + 150 = 210 and the first button follows 8 px later at 218. Buttons are 93
// px wide with 4 px between them, which makes the step of 97; the last one runs from 800 to 893,
// inside the width of 900.
TEST (MutatorPanel, SevenButtonsAndTheAmountLaidOut)
{
    MutatorRig rig;
    const juce::StringArray names { "Mutate", "Undo", "Store A", "Store B", "Recall A", "Recall B", "Breed AxB" };
    auto buttons = rig.panel.getButtons();
    ASSERT_EQ (buttons.size(), 7);
    rig.panel.setSize (900, 40);
    EXPECT_EQ (rig.panel.getAmountSlider().getBounds(), juce::Rectangle<int> (60, 4, 150, 32));
    for (int i = 0; i < 7; ++i)
    {
        EXPECT_EQ (buttons[i]->getButtonText(), names[i]);
        EXPECT_EQ (buttons[i]->getBounds(), juce::Rectangle<int> (218 + 97 * i, 4, 93, 32)) << i;
    }
    // The amount lives in the processor.
    rig.panel.getAmountSlider().setValue (40.0, juce::sendNotificationSync);
    // The slider counts in percent and the processor stores a fraction, so 40 becomes 0.4.
    EXPECT_FLOAT_EQ (rig.processor.mutationAmount, 0.4f);
}

// Mutates 70 times at full amount, more often than the undo list can hold, then compares the
// protected values and walks the whole list back.
TEST (MutatorPanel, ExcludedParametersNeverMoveAndUndoKeeps64Steps)
{
    MutatorRig rig;
    rig.processor.findModule (rig.osc)->module->setParameter ("voices", 24.0f);
    const float voices = rig.value (rig.osc, "voices"), ratio = rig.value (rig.osc, "fmRatio");
    const float level = rig.value (rig.out, "level");
    const float rate = rig.value (rig.lfo, "rate");
    // The list is built from what the module types declare, so a parameter newly marked as
    // excluded is covered without touching the test. Every parameter of a category 0 card is added
    // too, whether marked or not.
    std::vector<std::tuple<int, juce::String, float>> excluded;
    for (auto& m : rig.processor.modules)
        for (auto& p : m->info->params)
            if (m->info->isMutationExcluded (p) || m->info->category == 0)
                excluded.emplace_back (m->id, p.id, m->module->getKnobValue (p.id));
    rig.panel.getAmountSlider().setValue (100.0, juce::sendNotificationSync);
    // The LFO rate is the counterpart: if the button did nothing, all the checks for unmoved
    // values would still pass. One move in 70 is enough, since a single mutation may leave it
    // where it was.
    bool rateMoved = false;
    for (int i = 0; i < 70; ++i)
    {
        rig.panel.getButtons()[0]->onClick();
        rateMoved = rateMoved || rig.value (rig.lfo, "rate") != rate;
    }
    EXPECT_TRUE (rateMoved);
    // Compared exactly, because a value that was left alone has not been recalculated.
    EXPECT_EQ (rig.value (rig.osc, "voices"), voices);
    EXPECT_EQ (rig.value (rig.osc, "fmRatio"), ratio);
    EXPECT_EQ (rig.value (rig.out, "level"), level); // input/output cards are left alone
    for (auto& [id, param, before] : excluded)
        EXPECT_EQ (rig.value (id, param), before) << param;

    // Each mutation stores one step and the oldest are dropped beyond 64, so 70 mutations lose the
    // first six.
    EXPECT_EQ (rig.panel.getNumUndoSnapshots(), 64);
    for (int i = 0; i < 64; ++i)
        rig.panel.undo();
    EXPECT_EQ (rig.panel.getNumUndoSnapshots(), 0);
    rig.panel.undo(); // the 65th does nothing
    // 64 steps back from 70 mutations: the value after the 6th mutation, not the start.
    EXPECT_EQ (rig.value (rig.osc, "voices"), voices);
}

// The piano roll, the spectrogram and the spectrum compare are left whole:
// their knobs are views and song settings, not sound.
TEST (MutatorPanel, ThePianoRollAndTheAnalysersAreLeftWhole)
{
    MutatorRig rig;
    std::vector<int> untouched;
    for (const char* type : { "util.pianoroll", "util.spectrogram", "util.spectrumcompare" })
        untouched.push_back (rig.add (type, 0, 400));
    // Copies of the complete knob lists, taken before the first mutation, so that a change to any
    // knob of these modules shows.
    std::vector<std::vector<float>> before;
    for (int id : untouched)
    {
        ASSERT_NE (rig.processor.findModule (id), nullptr);
        before.push_back (rig.processor.findModule (id)->module->knobs);
    }
    const float rate = rig.value (rig.lfo, "rate");
    rig.panel.getAmountSlider().setValue (100.0, juce::sendNotificationSync);
    bool rateMoved = false;
    for (int i = 0; i < 20; ++i)
    {
        rig.panel.getButtons()[0]->onClick();
        rateMoved = rateMoved || rig.value (rig.lfo, "rate") != rate;
    }
    EXPECT_TRUE (rateMoved) << "the other modules are mutated";
    for (size_t k = 0; k < untouched.size(); ++k)
        EXPECT_EQ (rig.processor.findModule (untouched[k])->module->knobs, before[k])
            << rig.processor.findModule (untouched[k])->info->id;
}

// Stores the LFO rate as 1 in A and 8 in B, then checks that a bred rate lies near one of them and
// not in between.
TEST (MutatorPanel, BreedTakesEachValueFromAParent)
{
    MutatorRig rig;
    auto* lfo = rig.processor.findModule (rig.lfo)->module.get();
    lfo->setParameter ("rate", 1.0f);
    rig.panel.breed(); // nothing stored: nothing happens
    // A breed that has no parents must not leave an undo step that would take back nothing.
    EXPECT_EQ (rig.panel.getNumUndoSnapshots(), 0);
    rig.panel.storeA();
    lfo->setParameter ("rate", 8.0f);
    rig.panel.storeB();
    // The smallest mutation keeps a bred rate close to its parent, so the two can be told apart:
    // 0.8 to 1.2 counts as A and 7 to 9 as B.
    rig.panel.getAmountSlider().setValue (1.0, juce::sendNotificationSync);
    for (int i = 0; i < 20; ++i)
    {
        // Set back to 4 before each breed, which is in neither range, so a breed that left the
        // rate alone would fail.
        lfo->setParameter ("rate", 4.0f);
        rig.panel.breed();
        const float r = lfo->getKnobValue ("rate");
        EXPECT_TRUE (std::abs (r - 1.0f) < 0.2f || std::abs (r - 8.0f) < 1.0f) << r;
    }
    // Unlike a breed, a recall brings the stored value back exactly.
    rig.panel.recallA();
    EXPECT_EQ (lfo->getKnobValue ("rate"), 1.0f);

    // Recall after removing a module: the others get A's values.
    rig.processor.removeModule (rig.osc);
    lfo->setParameter ("rate", 3.0f);
    rig.panel.recallA();
    EXPECT_EQ (lfo->getKnobValue ("rate"), 1.0f);
    // The snapshot still holds values for the removed oscillator; recalling it skips them and does
    // not bring the module back.
    EXPECT_EQ (rig.processor.findModule (rig.osc), nullptr);
}

// Breeding takes "voices" from the drawn parent as it is, unmutated, and
// leaves "delay" at its current value whatever the parents hold.
TEST (MutatorPanel, BreedCopiesVoicesFromAParentAndLeavesDelayAlone)
{
    MutatorRig rig;
    const int env = rig.add ("util.curveenv", 300, 300);
    auto* osc = rig.processor.findModule (rig.osc)->module.get();
    auto* envelope = rig.processor.findModule (env)->module.get();
    // Both names are checked first, because the rest of the test means nothing if a module has no
    // such parameter.
    ASSERT_GE (osc->findParamIndex ("voices"), 0);
    ASSERT_GE (envelope->findParamIndex ("delay"), 0);
    osc->setParameter ("voices", 4.0f);
    envelope->setParameter ("delay", 100.0f);
    rig.panel.storeA();
    osc->setParameter ("voices", 12.0f);
    envelope->setParameter ("delay", 2000.0f);
    rig.panel.storeB();

    // At 100 % the breed mutates by 30 %: enough to move a voice count
    // nearly every time, were it mutated.
    rig.panel.getAmountSlider().setValue (100.0, juce::sendNotificationSync);
    bool fromA = false, fromB = false;
    for (int i = 0; i < 40; ++i)
    {
        // 20 voices and a delay of 777 belong to neither parent. A result of 20 would mean that
        // the voices were not bred, and anything but 777 that the delay was.
        osc->setParameter ("voices", 20.0f);
        envelope->setParameter ("delay", 777.0f);
        rig.panel.breed();
        const float voices = rig.value (rig.osc, "voices");
        ASSERT_TRUE (voices == 4.0f || voices == 12.0f) << voices;
        fromA = fromA || voices == 4.0f;
        fromB = fromB || voices == 12.0f;
        ASSERT_EQ (rig.value (env, "delay"), 777.0f);
    }
    // If the draw is even, the chance that 40 breeds all take the same parent is 2 x 0.5^40, about
    // 2 in 10^12, so a failure here is hardly bad luck.
    EXPECT_TRUE (fromA && fromB) << "each parent is drawn";
}

// A parameter the compile reads is bred like any other, and the running
// graph follows it at once: a multi-LFO bred into One Shot runs per voice.
TEST (MutatorPanel, BreedTakesGraphParametersAndTheGraphFollows)
{
    MutatorRig rig;
    const int lfo = rig.add ("util.multilfo", 300, 300);
    auto* module = rig.processor.findModule (lfo)->module.get();
    // Tells whether the running graph has the LFO per voice. The flags share their index with the
    // nodes, and the graph is fetched anew on each call because a breed may have replaced it.
    const auto runsPerVoice = [&] {
        const auto graph = rig.processor.getCurrentGraph();
        for (size_t p = 0; p < graph->nodes.size(); ++p)
            if (graph->nodes[p]->id == lfo)
                return graph->perVoice[p] != 0;
        ADD_FAILURE() << "no node for the LFO";
        return false;
    };
    module->setParameter ("mode", 0.0f); // Retrigger
    rig.panel.storeA();
    module->setParameter ("mode", 1.0f); // One Shot
    rig.panel.storeB();
    rig.panel.getAmountSlider().setValue (1.0, juce::sendNotificationSync);

    bool oneShot = false, retrigger = false;
    for (int i = 0; i < 40; ++i)
    {
        module->setParameter ("mode", 0.0f);
        // Puts the graph back to Retrigger by hand, so that each round starts from a known state.
        // After the breed the test does not rebuild, so a graph that matches the new mode got
        // there through the breed itself.
        rig.processor.rebuildProcessGraph();
        ASSERT_FALSE (runsPerVoice());
        rig.panel.breed();
        const float mode = rig.value (lfo, "mode");
        // Exact values again: even with the mutation on, a bred mode has to be one of the two
        // stored ones.
        ASSERT_TRUE (mode == 0.0f || mode == 1.0f) << mode;
        oneShot = oneShot || mode == 1.0f;
        retrigger = retrigger || mode == 0.0f;
        EXPECT_EQ (runsPerVoice(), mode == 1.0f) << "breed " << i;
    }
    EXPECT_TRUE (oneShot && retrigger) << "the mode comes from either parent";
}

// The first colour passed in goes to the slider's background and the second to its track; the
// thumb is a lighter shade worked out from the second.
TEST (MutatorPanel, ThemedSliderTakesTheButtonColoursAndALighterThumb)
{
    MutatorRig rig;
    auto& slider = rig.panel.getAmountSlider();
    rig.panel.applyColours (true, juce::Colour (0xff303030), juce::Colour (0xff206080));
    EXPECT_EQ (slider.findColour (juce::Slider::trackColourId), juce::Colour (0xff206080));
    EXPECT_EQ (slider.findColour (juce::Slider::backgroundColourId), juce::Colour (0xff303030));
    // 255 - (255 - channel) x 0.7692308, truncated: 0x20 -> 83, 0x60 -> 132, 0x80 -> 157.
    EXPECT_EQ (slider.findColour (juce::Slider::thumbColourId), juce::Colour (0xff53849d));
    EXPECT_EQ (slider.findColour (juce::Slider::textBoxOutlineColourId), juce::Colour (0x00000000));

    // Unthemed, the look-and-feel's colours come back.
    rig.panel.applyColours (false, juce::Colour (0xff303030), juce::Colour (0xff206080));
    // Asks whether the slider still has a colour of its own. Comparing colours would not do, since
    // a copy of the default would look right but no longer follow a change of look-and-feel.
    for (auto id : { juce::Slider::trackColourId, juce::Slider::backgroundColourId, juce::Slider::thumbColourId })
        EXPECT_FALSE (slider.isColourSpecified (id)) << id;
}
