/*
 * Builds the page's sections, lays them out in rows, and sits between them as their listener so
 * that a change in one section reaches the others it affects. Routing runs both ways: a filter's
 * input toggle becomes a new destination on the source, and a source's changed destination is
 * mirrored on both filters' toggles. Both directions share one destination code: 0 is the first
 * filter, 1 the second, 2 both, and another value such as 3 neither. Warp editors exist only when
 * curves were passed to the constructor, so code that uses them checks for null.
 */
#include "hosted/lumaro/interface/sections/SynthesisInterface.h"

#include "hosted/lumaro/interface/frame/FullInterface.h"
#include "hosted/lumaro/interface/widgets/Skin.h"
#include "hosted/lumaro/synth/SynthBase.h"
#include "hosted/lumaro/wavetable/WavetableModel.h"

namespace brvl_lumaro
{
SynthesisInterface::SynthesisInterface (const OutputMap& monoModulations, const OutputMap& polyModulations,
                                        LineGenerator* const* curves)
    : SynthSection ("synthesis")
{
    filter2 = std::make_unique<FilterSection> (2, monoModulations, polyModulations);
    addSubSection (filter2.get());
    filter2->addListener (this);
    filter1 = std::make_unique<FilterSection> (1, monoModulations, polyModulations);
    addSubSection (filter1.get());
    filter1->addListener (this);
    // The oscillators must exist before the warp editor loop below, which reaches into each one's
    // wavetable display.
    for (int i = 0; i < 3; ++i)
    {
        oscillators[(size_t) i] = std::make_unique<OscillatorSection> (i);
        addSubSection (oscillators[(size_t) i].get());
        oscillators[(size_t) i]->addListener (this);
    }
    sample = std::make_unique<SampleSection> ("SMP");
    addSubSection (sample.get());
    sample->addListener (this);
    for (int i = 0; i < 3 && curves != nullptr; ++i)
    {
        warpEditors[(size_t) i] = std::make_unique<SpectralWarpEditor> (i, curves[i]);
        SpectralWarpEditor* editor = warpEditors[(size_t) i].get();
        addSubSection (editor, false);
        // Unlike addAndMakeVisible, this leaves the editor hidden; spectralWarpToggled shows it
        // later.
        addChildComponent (editor);
        editor->addListener (this);
        oscillators[(size_t) i]->getWavetable3d()->setSpectralWarp (curves[i], editor->phaseSlider());
    }
    setOpaque (false);
}

void SynthesisInterface::setAllValues (const ControlMap& controls)
{
    SynthSection::setAllValues (controls);
    // Outside a synth's interface there is no parent synth, and the curves given at construction
    // stay in use.
    SynthBase* synth = findParentSynth (this);
    for (int i = 0; i < 3 && synth != nullptr; ++i)
        if (SpectralWarpEditor* editor = warpEditors[(size_t) i].get())
        {
            LineGenerator* curve = synth->getCustomWarp (i);
            if (editor->getLineEditor().getModel() != curve)
                editor->getLineEditor().setModel (curve);
            // The display takes the curve and is marked dirty even if the pointer is the same as
            // before, because comparing pointers cannot tell whether the curve's contents changed.
            oscillators[(size_t) i]->getWavetable3d()->setSpectralWarp (curve, editor->phaseSlider());
            oscillators[(size_t) i]->getWavetable3d()->setDirty();
        }
}

void SynthesisInterface::spectralWarpToggled (OscillatorSection* section)
{
    // One pass both opens and closes: the matching editor is shown only if it was hidden, and
    // every other editor is hidden. With editor 0 open, toggling oscillator 2 hides 0 and shows 2;
    // toggling oscillator 2 again hides it and leaves none open.
    for (int k = 0; k < 3; ++k)
    {
        SpectralWarpEditor* editor = warpEditors[(size_t) k].get();
        if (editor == nullptr)
            continue;
        if (section == oscillators[(size_t) k].get() && ! editor->isVisible())
        {
            editor->setVisible (true);
            editor->toFront (false);
        }
        else
            editor->setVisible (false);
    }
    updateOscillatorVisibility();
}

// Hides the oscillator whose row an open editor covers. The pairs must match those in resized:
// editors 0 and 2 lie over row 1, editor 1 over row 2. Row 0 is not covered by an editor, so it
// stays visible.
void SynthesisInterface::updateOscillatorVisibility()
{
    auto open = [this] (int k) { return warpEditors[(size_t) k] != nullptr && warpEditors[(size_t) k]->isVisible(); };
    oscillators[0]->setVisible (true);
    oscillators[1]->setVisible (! open (0) && ! open (2));
    oscillators[2]->setVisible (! open (1));
    repaintBackground();
}

SynthesisInterface::~SynthesisInterface() = default;

OscillatorSection* SynthesisInterface::getOscillatorSection (int i) const
{
    return i >= 0 && i < 3 ? oscillators[(size_t) i].get() : nullptr;
}

void SynthesisInterface::resized()
{
    const int p = (int) getPadding();
    const float largePadding = findValue (Skin::kLargePadding);
    const int w = getWidth(), h = getHeight();
    const int half = (w - 2 * p) / 2;
    // Two knob sections stacked with one widget margin shared between them: a section height of 70
    // and a margin of 6 give a row of 134.
    const int row = 2 * (int) oscillators[0]->getKnobSectionHeight() - (int) oscillators[0]->getWidgetMargin();
    // The oscillators are placed first because the editors below read their positions, including
    // that of the display inside the row.
    for (int i = 0; i < 3; ++i)
        oscillators[(size_t) i]->setBounds (0, (row + p) * i, w, row);
    // Each editor covers a neighbouring row from its oscillator's display
    // to the row's right edge.
    for (const auto& [editor, over] : { std::pair { 0, 1 }, std::pair { 1, 2 }, std::pair { 2, 1 } })
        if (warpEditors[(size_t) editor] != nullptr)
        {
            const OscillatorSection& target = *oscillators[(size_t) over];
            const int x = target.getX() + target.getWavetable3d()->getX();
            warpEditors[(size_t) editor]->setBounds (x, target.getY(), target.getRight() - x, target.getHeight());
        }
    const int sampleY = p + oscillators[2]->getBottom();
    const int sampleHeight = (int) sample->getKnobSectionHeight();
    sample->setBounds (0, sampleY, w, sampleHeight);
    // The filters take whatever height is left below the sampler. The second one's width is
    // computed from the far edge, so rounding leaves no gap there: for w = 500 and p = 8, half is
    // 242, the first filter spans 0 to 242 and the second 250 to 500.
    const int filterY = (int) (largePadding + (float) sampleHeight + (float) sampleY);
    filter1->setBounds (0, filterY, half, h - filterY);
    filter2->setBounds (half + p, filterY, w - p - half, h - filterY);
    SynthSection::resized();
}

void SynthesisInterface::paintBackground (juce::Graphics& g) { paintChildrenBackgrounds (g); }

void SynthesisInterface::visibilityChanged()
{
    SynthSection::visibilityChanged();
    // Becoming visible inside a hidden parent does not count as showing, so the preset names are
    // refreshed only when the page is really on screen.
    if (! isShowing())
        return;
    FullInterface* full = findParentFullInterface (this);
    if (full == nullptr)
        return;
    for (int i = 0; i < 3; ++i)
    {
        WavetableCreator* creator = full->getWavetableCreator (i);
        oscillators[(size_t) i]->getPresetSelector()->setText (creator != nullptr ? juce::String (creator->getName())
                                                                                    : juce::String());
    }
}

// Adds or removes one filter while keeping the source's route to the other. For filter 0,
// switching on turns 1 into 2 and 3 into 0; switching off turns 2 into 1 and 0 into 3. A
// destination that did not include the filter is returned unchanged when it is switched off.
int SynthesisInterface::routeForToggle (int filter, bool on, int d)
{
    if (filter == 0)
        return on ? (d == 1 ? 2 : 0) : (d == 2 ? 1 : (d == 0 ? 3 : d));
    return on ? (d == 0 ? 2 : 1) : (d == 2 ? 0 : (d == 1 ? 3 : d));
}

// Types 7 and 10 pick the lower-numbered of the other two oscillators, types 8 and 11 the higher
// one. For oscillator 1 that is 0 and 2, for oscillator 2 it is 0 and 1. The result is never the
// oscillator's own index, which distortionTypeChanged relies on.
int SynthesisInterface::modulatingOscillator (int index, int type)
{
    if (type == 7 || type == 10)
        return index == 0 ? 1 : 0;
    if (type == 8 || type == 11)
        return index == 2 ? 1 : 2;
    return -1;
}

void SynthesisInterface::destinationChanged (OscillatorSection* section, int d)
{
    for (int k = 0; k < 3; ++k)
        if (section == oscillators[(size_t) k].get())
        {
            filter1->setOscillatorInputShown (k, d == 0 || d == 2);
            filter2->setOscillatorInputShown (k, d == 1 || d == 2);
        }
}

void SynthesisInterface::onOscillatorFeedToggled (FilterSection* filter, int index, bool on)
{
    if (index < 0 || index > 2)
        return;
    OscillatorSection* oscillator = oscillators[(size_t) index].get();
    oscillator->setDestination (routeForToggle (filter == filter1.get() ? 0 : 1, on, oscillator->getDestination()));
}

void SynthesisInterface::onSampleFeedToggled (FilterSection* filter, bool on)
{
    sample->setDestination (routeForToggle (filter == filter1.get() ? 0 : 1, on, sample->getDestination()));
}

void SynthesisInterface::onSampleDestinationChanged (SampleSection*, int d)
{
    filter1->setSampleInputShown (d == 0 || d == 2);
    filter2->setSampleInputShown (d == 1 || d == 2);
}

void SynthesisInterface::onFilterFeedChosen (FilterSection* filter)
{
    FilterSection* other = filter == filter1.get() ? filter2.get() : filter1.get();
    // The synchronous notification lets the other button's listeners handle the switch-off before
    // this method returns.
    if (other->getFilterFeedButton()->getToggleState())
        other->getFilterFeedButton()->setToggleState (false, juce::sendNotificationSync);
}

// Follows the chain of modulation sources from the changed oscillator. Each has at most one
// source, so the walk either ends at an unmodulated oscillator or meets a visited one within three
// steps. If 0 takes from 1, 1 from 2 and 2 from 0, a change on 0 visits 0, 1, 2 and clears 2.
void SynthesisInterface::distortionTypeChanged (OscillatorSection* section, int)
{
    int current = -1;
    for (int k = 0; k < 3; ++k)
        if (section == oscillators[(size_t) k].get())
            current = k;
    if (current < 0)
        return;
    std::array<bool, 3> visited {};
    while (true)
    {
        visited[(size_t) current] = true;
        const int source = modulatingOscillator (current, oscillators[(size_t) current]->getDistortionType());
        if (source < 0)
            return;
        if (! visited[(size_t) source])
        {
            current = source;
            continue;
        }
        // The oscillator reached last closes the loop and loses its
        // modulation; the one the user just changed keeps its choice.
        oscillators[(size_t) current]->clearOscillatorSourcedDistortion();
        return;
    }
}
} // namespace brvl_lumaro
