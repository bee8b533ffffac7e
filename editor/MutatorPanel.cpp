/*
 * Randomises, stores, recalls and crosses the knob values of the processor's modules. A snapshot
 * maps module id to parameter id to value, and the same form serves undo and the two parents A and
 * B. Operations that change values first push an undo snapshot, then write through setParameter
 * and refresh the cards; mutate leaves the push and the refresh to its caller. Snapshots hold
 * values only, so undo does not bring back deleted modules.
 */
#include "editor/MutatorPanel.h"

#include "canvas/PatchCanvas.h"
#include "engine/Theme.h"

namespace
{
constexpr size_t maxUndoSnapshots = 64;
}

MutatorPanel::MutatorPanel (BrimvaleZuzaderAudioProcessor& p, PatchCanvas& c) : processor (p), canvas (c)
{
    amount.setSliderStyle (juce::Slider::LinearHorizontal);
    amount.setTextBoxStyle (juce::Slider::TextBoxRight, false, 40, 18);
    amount.setRange (1.0, 100.0, 1.0);
    amount.setTextValueSuffix (" %");
    // The processor keeps a fraction and the slider shows percent: 0.25 becomes 25. Setting it
    // silently, before the callback exists, leaves the stored amount untouched even when the
    // slider has to limit it.
    amount.setValue (juce::jlimit (1.0, 100.0, (double) processor.mutationAmount * 100.0), juce::dontSendNotification);
    amount.onValueChange = [this] { processor.mutationAmount = (float) amount.getValue() * 0.01f; };
    addAndMakeVisible (amount);

    mutateButton.onClick = [this] {
        pushUndoSnapshot();
        mutate ((float) amount.getValue() * 0.01f);
        refreshCards();
    };
    undoButton.onClick = [this] { undo(); };
    storeAButton.onClick = [this] { storeA(); };
    storeBButton.onClick = [this] { storeB(); };
    recallAButton.onClick = [this] { recallA(); };
    recallBButton.onClick = [this] { recallB(); };
    breedButton.onClick = [this] { breed(); };
    for (auto* b : getButtons())
        addAndMakeVisible (b);
}

MutatorPanel::~MutatorPanel() = default;

// The order here is the order on screen, and resized divides its space by this count of seven.
juce::Array<juce::Button*> MutatorPanel::getButtons()
{
    return { &mutateButton, &undoButton, &storeAButton, &storeBButton, &recallAButton, &recallBButton, &breedButton };
}

bool MutatorPanel::isEligible (const ModuleInstance& m) const
{
    // Callers rely on this check before they use info and module without testing them again.
    if (m.info == nullptr || m.module == nullptr || m.info->category == 0)
        return false;
    const auto& type = m.info->id;
    return type != "util.pianoroll" && type != "util.spectrogram" && type != "util.spectrumcompare";
}

void MutatorPanel::refreshCards() { canvas.refreshAllCards(); }

void MutatorPanel::mutate (float amountToMove)
{
    for (auto& m : processor.modules)
    {
        if (m == nullptr || ! isEligible (*m))
            continue;
        for (auto& param : m->info->params)
        {
            if (m->info->isMutationExcluded (param))
                continue;
            const int index = m->module->findParamIndex (param.id);
            // A parameter without a knob is mutated from 0.
            const float v = index >= 0 ? m->module->knobs[(size_t) index] : 0.0f;
            m->module->setParameter (param.id, param.mutate (v, amountToMove, random));
        }
    }
}

void MutatorPanel::mutateThreeTimes (float amountToMove)
{
    // One snapshot covers all three rounds, so a single undo takes them back together. Each round
    // starts from the values the previous one left.
    pushUndoSnapshot();
    for (int i = 0; i < 3; ++i)
        mutate (amountToMove);
    refreshCards();
}

// Unlike mutate, this also records modules that are not eligible, so undo and recall bring back
// their knobs as well. Buttons are skipped, and a parameter without a knob is stored as 0.
MutatorSnapshot MutatorPanel::takeSnapshot() const
{
    MutatorSnapshot snapshot;
    for (auto& m : processor.modules)
    {
        if (m == nullptr || m->info == nullptr)
            continue;
        auto& values = snapshot[m->id];
        for (auto& param : m->info->params)
        {
            if (param.type == ParamInfo::button)
                continue;
            const int index = m->module != nullptr ? m->module->findParamIndex (param.id) : -1;
            values[param.id] = index >= 0 ? m->module->knobs[(size_t) index] : 0.0f;
        }
    }
    return snapshot;
}

void MutatorPanel::pushUndoSnapshot()
{
    undoSnapshots.push_back (takeSnapshot());
    // The oldest snapshot goes once a 65th is added.
    if (undoSnapshots.size() > maxUndoSnapshots)
        undoSnapshots.erase (undoSnapshots.begin());
}

void MutatorPanel::applySnapshot (const MutatorSnapshot& snapshot)
{
    for (auto& [id, values] : snapshot)
        if (auto* m = processor.findModule (id); m != nullptr && m->module != nullptr)
            for (auto& [param, value] : values)
                m->module->setParameter (param, value);
    // Restored values may include ones the graph is built from, so it is rebuilt after all of them
    // are set.
    processor.rebuildProcessGraph();
}

void MutatorPanel::undo()
{
    if (undoSnapshots.empty())
        return;
    // Moved out before pop_back destroys the element. Nothing is pushed here, so an undo can't
    // itself be undone.
    const auto newest = std::move (undoSnapshots.back());
    undoSnapshots.pop_back();
    applySnapshot (newest);
    refreshCards();
}

void MutatorPanel::storeA()
{
    snapshotA = takeSnapshot();
    storedA = true;
}

void MutatorPanel::storeB()
{
    snapshotB = takeSnapshot();
    storedB = true;
}

void MutatorPanel::recallA()
{
    if (! storedA)
        return;
    // Taken before the recall, so undo returns to the values it replaced.
    pushUndoSnapshot();
    applySnapshot (snapshotA);
    refreshCards();
}

void MutatorPanel::recallB()
{
    if (! storedB)
        return;
    pushUndoSnapshot();
    applySnapshot (snapshotB);
    refreshCards();
}

// Gives each parameter the value of a randomly chosen parent, then a small mutation. It needs both
// A and B; with either missing, nothing changes and no undo step is added.
void MutatorPanel::breed()
{
    if (! storedA || ! storedB)
        return;
    pushUndoSnapshot();
    // Bred values move by 0.3 of the slider's amount: 50 % gives 0.15.
    const float b = (float) amount.getValue() * 0.01f * 0.3f;
    bool graphChanged = false;
    for (auto& m : processor.modules)
    {
        if (m == nullptr || ! isEligible (*m))
            continue;
        const auto a = snapshotA.find (m->id), bb = snapshotB.find (m->id);
        for (auto& param : m->info->params)
        {
            // These parameters keep their current values and are not inherited from either parent.
            if (param.type == ParamInfo::button || param.noMutation || param.id == "delay" || param.id == "delayL"
                || param.id == "delayR")
                continue;
            const int index = m->module->findParamIndex (param.id);
            const float before = index >= 0 ? m->module->knobs[(size_t) index] : 0.0f;
            float t = before;
            // Takes one bit of the random number as a coin toss, made anew for each parameter.
            const bool fromA = (((juce::uint32) random.nextInt()) >> 30 & 1u) != 0;
            const auto& parent = fromA ? a : bb;
            // The end iterator must come from the same map as `parent`, so both follow the same
            // toss.
            const auto& parentEnd = fromA ? snapshotA.end() : snapshotB.end();
            // A module or parameter that the chosen parent lacks starts from its current value.
            if (parent != parentEnd)
                if (auto it = parent->second.find (param.id); it != parent->second.end())
                    t = it->second;
            // The voice count is inherited exactly, without mutation.
            if (param.id != "voices")
                t = param.mutate (t, b, random);
            m->module->setParameter (param.id, t);
            // Compares the knob as stored after the call, so a value that ends up unchanged causes
            // no rebuild.
            if (param.rebuildsGraph && index >= 0 && m->module->knobs[(size_t) index] != before)
                graphChanged = true;
        }
    }
    // A bred value the compile reads (a voice mode, a transform size) would
    // otherwise leave the running graph on the old one until the next edit.
    if (graphChanged)
        processor.rebuildProcessGraph();
    refreshCards();
}

//==============================================================================
void MutatorPanel::resized()
{
    const int w = juce::jmax (getWidth() - 8, 0), h = juce::jmax (getHeight() - 8, 0);
    const int label = juce::jmin (w, 56);
    const int slider = juce::jmin (w - label, 150);
    amount.setBounds (label + 4, 4, slider, h);
    int rest = w - label - slider;
    const int gap = juce::jmin (rest, 8);
    rest -= gap;
    // 24 is the six gaps of 4 between seven buttons. At a panel width of 608, w is 600, the rest
    // after label, slider and gap is 386, and each button gets 51.
    const int bw = (rest - 24) / 7;
    int x = label + 4 + slider + gap;
    for (auto* b : getButtons())
    {
        // In a narrow panel bw turns negative: with w at 100 the label and slider use it all, so
        // the buttons shrink to zero width.
        const int width = juce::jmax (0, juce::jmin (rest, bw));
        b->setBounds (x, 4, width, h);
        const int step = width + juce::jmin (rest - width, 4);
        rest -= step;
        x += step;
    }
}

juce::Colour MutatorPanel::baseColour() const
{
    const auto& theme = Theme::get();
    const auto colour = theme.activeColour (ThemeColour::sidebar);
    // An opaque black sidebar is replaced unless the theme is glass. paint and applyColours both
    // come here, so text is matched to the background in use.
    if (! theme.glass && colour == juce::Colour (0xff000000))
        return juce::Colour (0xff141210);
    return colour;
}

void MutatorPanel::paint (juce::Graphics& g)
{
    const auto base = baseColour();
    g.fillAll (base.withAlpha ((juce::uint8) 0xdd));
    g.setColour (Theme::get().textColourOn (base, 0.55f).withAlpha ((juce::uint8) 0xb2));
    g.setFont (juce::Font (11.0f));
    g.drawText ("Amount", juce::Rectangle<int> (8, 0, 52, getHeight()), juce::Justification::centredLeft, true);
}

void MutatorPanel::applyColours (bool themed, juce::Colour buttonColour, juce::Colour buttonOnColour)
{
    // Overrides are removed first, so without a theme the slider falls back to its look-and-feel
    // colours.
    for (auto id : { juce::Slider::trackColourId, juce::Slider::backgroundColourId, juce::Slider::thumbColourId,
                     juce::Slider::textBoxTextColourId, juce::Slider::textBoxOutlineColourId })
        amount.removeColour (id);
    if (themed)
    {
        // 255 - (255 - c) x 0.7692308, the whole result truncated.
        const auto lighter = [] (juce::uint8 c) { return (juce::uint8) (255.0f - (float) (255 - c) * 0.7692308f); };
        amount.setColour (juce::Slider::trackColourId, buttonOnColour);
        amount.setColour (juce::Slider::backgroundColourId, buttonColour);
        // Each channel moves towards white: 100 becomes 255 - 119.23, cut to 135, and 255 stays.
        // Alpha is kept.
        amount.setColour (juce::Slider::thumbColourId,
                          juce::Colour (lighter (buttonOnColour.getRed()), lighter (buttonOnColour.getGreen()),
                                        lighter (buttonOnColour.getBlue()), buttonOnColour.getAlpha()));
        amount.setColour (juce::Slider::textBoxTextColourId, Theme::get().textColourOn (baseColour(), 0.55f));
        amount.setColour (juce::Slider::textBoxOutlineColourId, juce::Colour (0x00000000));
    }
    repaint();
}
