/*
 * Builds the panels of the individual effects: each constructor creates the knobs, selectors and
 * displays, resized places them and paintBackground draws the panel with its labels. The shared
 * base owns the knobs in one list with label and flags, and both lookup by name and painting work
 * from that list. The displays hold pointers to the same sliders, so knobs must be added before
 * they are handed over. User changes arrive through sliderValueChanged or buttonClicked, host
 * changes through setValue and loaded presets through setAllValues; sections whose layout or
 * greyed state depends on a value work it out again on these paths.
 */
#include "hosted/lumaro/interface/effects/EffectSections.h"

#include "hosted/lumaro/engine/Value.h"
#include "hosted/lumaro/interface/Paths.h"
#include "hosted/lumaro/interface/widgets/Fonts.h"
#include "hosted/lumaro/interface/widgets/LookAndFeels.h"
#include "hosted/lumaro/interface/widgets/Skin.h"
#include "hosted/lumaro/interface/widgets/SynthSlider.h"
#include "hosted/lumaro/interface/widgets/TabSelector.h"
#include "hosted/lumaro/interface/widgets/ValueSelectors.h"
#include "hosted/lumaro/synth/SynthBase.h"

#include <cmath>

namespace brvl_lumaro
{
namespace
{
// The position of a text in these tables is the control's value, so the order is fixed by the code
// below: placeRates takes delay style 0 as mono, applyFilterActivity takes filter order 0 as no
// filter, and updateBands tests the band values 0 to 2. A short table must run in step with its
// long one.
const std::string kDelayStyleNames[] = { "Mono", "Stereo", "Ping Pong", "Mid Ping Pong" };
const std::string kDistortionTypeNames[] = { "Soft Clip", "Hard Clip", "Linear Fold", "Sine Fold", "Bit Crush", "Down Sample" };
// What the type selector shows on the panel; its popup lists the long names.
const std::string kDistortionTypeShortNames[] = { "Soft Clip", "Hard Clip", "Lin Fold", "Sine Fold", "Bit Crush", "Down Samp" };
const std::string kDistortionFilterNames[] = { "None", "Pre", "Post" };
const std::string kCompressorBandNames[] = { "Multiband", "Low Band", "High Band", "Single Band" };
// The mode selector's own text; its popup lists the long names.
const std::string kCompressorBandShortNames[] = { "Multiband", "Low Band", "High Band", "Single" };

// Does nothing for a missing knob or an unchanged state, which spares the image redraw. The state
// is set first because the colours and then the image are renewed to match it.
void setKnobActive (SynthSlider* knob, bool active)
{
    if (knob == nullptr || knob->isActive() == active)
        return;
    knob->setActive (active);
    knob->setColors();
    knob->redoImage();
}

// The mode buttons' icons: a high-pass shape, the notch and a low-pass
// shape, each with invisible marks 0.3 above and below its outline so the
// three scale alike in their buttons.
juce::Path modeIcon (int band)
{
    juce::Path p = band == 0 ? Paths::highPassOfWidth (0.2f) : band == 1 ? Paths::notch() : Paths::lowPass (0.2f);
    // The bounds are taken once, before the marks are added, or the second mark would be measured
    // from an outline already stretched by the first. An outline from 0.2 to 0.8 gets marks at
    // -0.1 and 1.1, which makes the path 1.2 high instead of 0.6. The marks have no length, so
    // they widen the bounds without filling anything.
    const auto bounds = p.getBounds();
    for (float y : { bounds.getY() - 0.3f, bounds.getBottom() + 0.3f })
        p.addLineSegment ({ bounds.getCentreX(), y, bounds.getCentreX(), y }, 0.2f);
    return p;
}
} // namespace

//==============================================================================
EffectSection::EffectSection (const juce::String& name, const std::string& p, int skin)
    : SynthSection (name), prefix (p)
{
    setSkinOverride (skin);
}

EffectSection::~EffectSection() = default;

// Ties the section's active state to its "_on" button. The constructors call this after creating
// their displays, because the setActive overrides of most sections use those displays without a
// null test.
void EffectSection::addPower()
{
    power = SynthButton::create (prefix + "_on");
    addButton (power.get());
    setActivator (power.get());
}

// Takes ownership and returns a plain pointer that stays valid as the list grows, since growing
// moves the owning pointers and not the sliders. The flags are bits and can be combined, as in
// kBipolar | kSnapZero. The rotary style is set here, so a caller that wants a bar changes it
// afterwards, as the phaser does for its blend.
SynthSlider* EffectSection::addKnob (std::unique_ptr<SynthSlider> slider, const juce::String& label, int flags)
{
    SynthSlider* raw = slider.get();
    raw->setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    if ((flags & kText) != 0)
        raw->setLookAndFeel (&TextLookAndFeel::instance());
    if ((flags & kBipolar) != 0)
        raw->setBipolar (true);
    if ((flags & kHertz) != 0)
        raw->setFrequencyDisplayDetails();
    if ((flags & kSnapZero) != 0)
        raw->snapToValue (true, 0.0f);
    knobs.push_back ({ std::move (slider), label, flags });
    addSlider (raw);
    return raw;
}

SynthSlider* EffectSection::addKnob (const std::string& name, const juce::String& label, int flags)
{
    return addKnob (SynthSlider::create (name), label, flags);
}

// Searches by control name and returns null when no knob has it. Most callers use the result
// directly, so a name asked for in resized or in a handler must have been added in the
// constructor.
SynthSlider* EffectSection::getKnob (const std::string& name) const
{
    for (const auto& k : knobs)
        if (k.slider->getName().toStdString() == name)
            return k.slider.get();
    return nullptr;
}

// Adds the three controls of one rate: for "chorus" these are chorus_frequency, chorus_tempo and
// chorus_sync. They carry no label because paintLabels writes one "FREQUENCY" label for the whole
// group. The Rate entry holds plain pointers, while the knob list owns the sliders.
TempoSelector* EffectSection::addRate (const std::string& ratePrefix, double tempoSensitivity)
{
    Rate r;
    r.frequency = addKnob (ratePrefix + "_frequency", {}, kText);
    r.tempo = addKnob (ratePrefix + "_tempo", {}, kText);
    r.tempo->setSensitivity (tempoSensitivity);
    auto sync = std::make_unique<TempoSelector> (ratePrefix + "_sync");
    r.sync = sync.get();
    // The selector goes into the list directly, without the rotary style and flag handling of
    // addKnob. After the move the local pointer is empty, so the lines below go through r.sync.
    knobs.push_back ({ std::move (sync), {}, kPlain });
    addSlider (r.sync);
    r.sync->setSliderStyle (juce::Slider::LinearBar);
    r.sync->setTempoSlider (r.tempo);
    r.sync->setFreeSlider (r.frequency);
    rates.push_back (r);
    return r.sync;
}

// The frequency and tempo sliders lie on the same spot, one for free running and one for synced
// rates. placeTempoControls has to come first, because the tempo slider copies the bounds and the
// modulation area that the frequency slider receives there. A selector that belongs to no rate
// changes nothing.
void EffectSection::placeRate (TempoSelector* sync, int x, int y, int width, int height)
{
    for (auto& r : rates)
        if (r.sync == sync)
        {
            placeTempoControls (x, y, width, height, r.frequency, r.sync);
            r.tempo->setBounds (r.frequency->getBounds());
            r.tempo->setModulationArea (r.frequency->getModulationArea());
        }
}

// The common layout of the flanger and the phaser: rate and offset in the first quarter, the
// display in the middle, four knobs in the last third. It needs the knobs "_phase_offset",
// "_feedback", "_dry_wet", "_center" and "_mod_depth" under the section's prefix. The returned
// range is the middle column before margins, which the phaser uses to fit its blend bar.
juce::Range<int> EffectSection::placeSweepControls (TempoSelector* sync, juce::Component* display)
{
    const int t = (int) getTitleWidth(), m = margin(), hk = knobHeight();
    const float w = (float) std::max (getWidth() - t, 0);
    // With w = 430, m = 10 and t = 20 the quarter step is 380 / 4 + 10 = 105, so the left controls
    // span 30 to 125. The third step is 390 / 3 + 10 = 140, so x2 = 20 + 290 = 310, the display
    // spans 135 to 300, and the knob area starts at 300 and is 420 - 290 + 20 = 150 wide, ending
    // at the panel's edge 450.
    const float f4 = (w - 5.0f * (float) m) / 4.0f + (float) m;
    const int x0 = t + m, r0 = t + (int) std::round (f4), c0 = std::max (0, r0 - x0);
    const float f3 = (w - 4.0f * (float) m) / 3.0f + (float) m;
    const int x2 = t + (int) std::round (2.0f * f3 + (float) m);
    const int c2 = std::max (0, (int) std::round (3.0f * f3) - (int) std::round (2.0f * f3 + (float) m) + 2 * m);
    placeRate (sync, x0, m, c0, std::max (0, hk - 2 * m));
    getKnob (prefix + "_phase_offset")->setBounds (t + m, hk - m, c0, std::max (0, hk - m));
    display->setBounds (r0 + m, m, std::max (0, (x2 - m) - (r0 + m)), std::max (0, getHeight() - 2 * m));
    placeKnobsInArea ({ x2 - m, 0, c2, hk }, { getKnob (prefix + "_feedback"), getKnob (prefix + "_dry_wet") });
    placeKnobsInArea ({ x2 - m, hk - m, c2, hk }, { getKnob (prefix + "_center"), getKnob (prefix + "_mod_depth") });
    return { r0, x2 };
}

juce::Rectangle<int> EffectSection::column (int index) const
{
    const int t = (int) getTitleWidth();
    return getDividedAreaBuffered ({ t, 0, std::max (0, getWidth() - t), getHeight() }, 3, index, margin());
}

// The rectangles behind the rates, used for both backgrounds and labels so that the two agree. A
// rate whose tempo slider has zero width counts as hidden and gets none.
std::vector<juce::Rectangle<int>> EffectSection::getRateAreas() const
{
    std::vector<juce::Rectangle<int>> areas;
    if (ratesShareOneArea && ! rates.empty())
    {
        // From the first tempo to the farther right edge of the selectors.
        const Rate& first = rates.front();
        // A hidden second selector has empty bounds at the origin, so its right edge is 0 and
        // never wins the maximum.
        int right = first.sync->getRight();
        for (const auto& r : rates)
            right = std::max (right, r.sync->getRight());
        const int m = margin();
        areas.push_back ({ first.tempo->getX(), m, right - first.tempo->getX(), knobHeight() - 2 * m });
        return areas;
    }
    for (const auto& r : rates)
        if (r.tempo->getWidth() > 0)
            areas.push_back ({ r.tempo->getX(), r.tempo->getY(), r.sync->getRight() - r.tempo->getX(), r.tempo->getHeight() });
    return areas;
}

// Text sliders without a label are the halves of a rate; their background is already drawn by the
// rate area, so they are left out of the second loop.
void EffectSection::paintTextBackgrounds (juce::Graphics& g)
{
    for (const auto& area : getRateAreas())
        drawTextComponentBackground (g, area, true);
    for (const auto& k : knobs)
        if ((k.flags & kText) != 0 && k.label.isNotEmpty())
            drawTextComponentBackground (g, k.slider->getBounds(), true);
}

void EffectSection::paintLabels (juce::Graphics& g)
{
    setLabelFont (g);
    for (const auto& area : getRateAreas())
        drawLabel (g, "FREQUENCY", area, true);
    for (const auto& r : rates)
        if (r.tempo->getWidth() > 0)
            drawTempoDivider (g, r.sync);
    // Knobs that are invisible or have no width get no label, so controls that share a place do
    // not write over each other.
    for (const auto& k : knobs)
        if (k.label.isNotEmpty() && k.slider->isVisible() && k.slider->getWidth() > 0)
            drawLabelForComponent (g, k.label, k.slider.get(), (k.flags & kText) != 0);
}

// Draws all of the panel except its texts, the border last so that it lies over the children.
// Returns false for an empty panel, and callers then stop before they measure or draw labels.
// Sections with labels of their own call this in place of EffectSection::paintBackground.
bool EffectSection::paintPanel (juce::Graphics& g)
{
    if (getWidth() <= 0 || getHeight() <= 0)
        return false;
    paintContainer (g);
    paintHeadingText (g);
    paintKnobShadows (g);
    paintChildrenBackgrounds (g);
    paintBorder (g);
    return true;
}

void EffectSection::paintBackground (juce::Graphics& g)
{
    if (! paintPanel (g))
        return;
    paintTextBackgrounds (g);
    paintLabels (g);
}

//==============================================================================
FilterBandSection::FilterBandSection (const juce::String& name, const std::string& p, int skin)
    : EffectSection (name, p, skin)
{
}

// Both knobs must have been added before this call, since they are looked up by name here and a
// missing one stays null.
void FilterBandSection::addFilterBand (const std::string& cutoffName, const std::string& spreadName)
{
    bandCutoff = getKnob (cutoffName);
    bandSpread = getKnob (spreadName);
    filterView = std::make_unique<DelayFilterViewer> (64);
    filterView->setSliders (bandCutoff, bandSpread);
    filterView->addListener (this);
    addAndMakeVisible (filterView.get());
    addOpenGlComponent (filterView.get());
}

// The drag arrives as fractions of the display, so each is multiplied by its slider's full range:
// over a range of 100, a dx of 0.25 adds 25 to the cutoff. Sideways moves the cutoff, up raises
// the spread. The values change at once and just the notification is deferred, so the next drag
// step builds on the new value.
void FilterBandSection::filterViewDragged (float dx, float dy)
{
    const std::pair<SynthSlider*, float> moves[] = { { bandCutoff, dx }, { bandSpread, dy } };
    for (const auto& [slider, amount] : moves)
        if (slider != nullptr)
            slider->setValue (slider->getValue() + amount * (slider->getMaximum() - slider->getMinimum()),
                              juce::sendNotificationAsync);
}

void FilterBandSection::setActive (bool a)
{
    SynthSection::setActive (a);
    // The view does not exist until addFilterBand has run, so a call before that has to pass it
    // by.
    if (filterView != nullptr)
        filterView->setActive (a);
}

//==============================================================================
ChorusSection::ChorusSection (const juce::String& name, const OutputMap&)
    : FilterBandSection (name, "chorus", Skin::kChorus)
{
    addKnob ("chorus_voices", "VOICES", kText)->setSensitivity (0.5);
    addKnob ("chorus_delay_1", "DELAY 1");
    addKnob ("chorus_delay_2", "DELAY 2");
    addKnob ("chorus_mod_depth", "DEPTH");
    sync = addRate ("chorus", 0.5);
    addKnob ("chorus_feedback", "FEEDBACK", kBipolar | kSnapZero);
    addKnob ("chorus_dry_wet", "MIX");
    addKnob ("chorus_cutoff", "CUTOFF", kHertz);
    addKnob ("chorus_spread", "SPREAD");
    voices = std::make_unique<ChorusViewer>();
    // The voices display reads the slider itself, so the knob has to be in the list by now; the
    // same goes for the cutoff and spread before addFilterBand.
    voices->setVoices (getKnob ("chorus_voices"));
    addAndMakeVisible (voices.get());
    addOpenGlComponent (voices.get());
    addFilterBand ("chorus_cutoff", "chorus_spread");
    addPower();
}

void ChorusSection::setActive (bool a)
{
    FilterBandSection::setActive (a);
    voices->setActive (a);
}

// Knobs in the left and right columns, the two displays stacked between them. The bounds found for
// one control are the input for the next, so the order of the calls matters.
void ChorusSection::resized()
{
    const int m = margin(), hk = knobHeight();
    const auto c0 = column (0), c2 = column (2);
    auto* voiceCount = getKnob ("chorus_voices");
    auto* tempo = getKnob ("chorus_tempo");
    placeKnobsInArea ({ c0.getX(), 0, c0.getWidth(), hk }, { voiceCount, tempo });
    // Moves the top edge down to the margin and keeps the bottom edge where placeKnobsInArea put
    // it.
    voiceCount->setBounds (voiceCount->getX(), m, voiceCount->getWidth(), std::max (0, voiceCount->getBottom() - m));
    // The tempo slider was laid out above just to find its slot; placeRate now divides that slot
    // between the slider and the sync selector.
    placeRate (sync, tempo->getX(), m, tempo->getWidth(), hk - 2 * m);
    placeKnobsInArea ({ c0.getX(), hk - m, c0.getWidth(), hk },
                      { getKnob ("chorus_mod_depth"), getKnob ("chorus_delay_1"), getKnob ("chorus_delay_2") });
    const int left = getKnob ("chorus_delay_2")->getRight() + m;
    // Three margins come off: above, between and below. At height 231 and margin 10 the half is
    // 100, and the lower display takes the remaining 101, so the odd pixel goes there and it ends
    // at 221, one margin above the edge.
    const int half = (getHeight() - 3 * m) / 2;
    voices->setBounds (left, m, std::max (0, c2.getX() - left), std::max (0, half));
    filterView->setBounds (left, 2 * m + half, std::max (0, c2.getX() - left), std::max (0, getHeight() - 3 * m - half));
    placeKnobsInArea ({ c2.getX(), 0, c2.getWidth(), hk }, { getKnob ("chorus_feedback"), getKnob ("chorus_dry_wet") });
    placeKnobsInArea ({ c2.getX(), hk - m, c2.getWidth(), hk }, { getKnob ("chorus_cutoff"), getKnob ("chorus_spread") });
    SynthSection::resized();
}

//==============================================================================
DelaySection::DelaySection (const juce::String& name, const OutputMap&)
    : FilterBandSection (name, "delay", Skin::kDelay)
{
    sync = addRate ("delay", 0.3);
    auxSync = addRate ("delay_aux", 0.3);
    // Both rates are painted as one field with one label, since placeRates puts them side by side
    // in a single slot.
    setRatesShareOneArea (true);
    addKnob ("delay_filter_cutoff", "CUTOFF", kHertz);
    addKnob ("delay_filter_spread", "SPREAD");
    addKnob ("delay_feedback", "FEEDBACK", kBipolar);
    addKnob ("delay_dry_wet", "MIX");
    auto style = std::make_unique<TextSelector> ("delay_style");
    style->setLongStringLookup (kDelayStyleNames, (int) std::size (kDelayStyleNames));
    style->setStringLookup (kDelayStyleNames, (int) std::size (kDelayStyleNames));
    mode = addKnob (std::move (style), "MODE", kText);
    taps = std::make_unique<DelayViewer> (50);
    // Joins the taps display's control numbers to the knobs by name. It has to follow the addKnob
    // and addRate calls above, as the display would otherwise be given null for a knob not yet
    // made.
    const std::pair<int, const char*> controls[] = {
        { DelayViewer::kFeedback, "delay_feedback" },   { DelayViewer::kMix, "delay_dry_wet" },
        { DelayViewer::kTempo, "delay_tempo" },         { DelayViewer::kFrequency, "delay_frequency" },
        { DelayViewer::kSync, "delay_sync" },           { DelayViewer::kAuxTempo, "delay_aux_tempo" },
        { DelayViewer::kAuxFrequency, "delay_aux_frequency" }, { DelayViewer::kAuxSync, "delay_aux_sync" },
        { DelayViewer::kStyle, "delay_style" },
    };
    for (const auto& [id, name] : controls)
        taps->setControl (id, getKnob (name));
    addAndMakeVisible (taps.get());
    addOpenGlComponent (taps.get());
    addFilterBand ("delay_filter_cutoff", "delay_filter_spread");
    addPower();
}

void DelaySection::setActive (bool a)
{
    FilterBandSection::setActive (a);
    taps->setActive (a);
}

// Divides the slot at the top of the left column by delay style. It takes its x, width and height
// from the mode selector, so resized has to place that one first.
void DelaySection::placeRates()
{
    const int m = margin(), hk = knobHeight();
    const int x = mode->getX(), w = mode->getWidth(), h = mode->getHeight();
    if ((int) mode->getValue() == 0)
    {
        placeRate (sync, x, m, w, h);
        // Empty bounds are the mark of a hidden second delay: getRateAreas, paintLabels and
        // sliderValueChanged all read the zero width.
        for (const char* n : { "delay_aux_frequency", "delay_aux_tempo", "delay_aux_sync" })
            if (auto* s = getKnob (n))
                s->setBounds (0, 0, 0, 0);
    }
    else
    {
        placeRate (sync, x, m, w / 2, h);
        // Gives the second rate what the integer halving leaves over: a width of 101 splits into
        // 50 and 51, with no gap at the right.
        placeRate (auxSync, x + w / 2, m, w - w / 2, hk - 2 * m);
    }
}

void DelaySection::resized()
{
    const int m = margin(), hk = knobHeight(), h = getHeight();
    const auto c0 = column (0), c2 = column (2);
    mode->setBounds (c0.getX() + m, h - hk + m, std::max (0, c0.getWidth() - 2 * m), std::max (0, hk - 2 * m));
    placeKnobsInArea ({ c2.getX(), 0, c2.getWidth(), hk }, { getKnob ("delay_feedback"), getKnob ("delay_dry_wet") });
    placeKnobsInArea ({ c2.getX(), h - hk, c2.getWidth(), hk },
                      { getKnob ("delay_filter_cutoff"), getKnob ("delay_filter_spread") });
    // The taps take half of the height without its three margins, and the filter view fills what
    // is left below them, including an odd pixel.
    const int top = std::max (0, (h - 3 * m) / 2);
    taps->setBounds (c0.getRight(), m, std::max (0, c2.getX() - c0.getRight()), top);
    filterView->setBounds (c0.getRight(), taps->getBottom() + m, taps->getWidth(), std::max (0, h - (taps->getBottom() + m) - m));
    placeRates();
    SynthSection::resized();
}

// A change of the mode by the user moves the rates and, on the way out of mono, copies the first
// delay's settings to the second. setValue and setAllValues move the rates without copying, so
// second-delay values from a preset or the host are kept.
void DelaySection::sliderValueChanged (juce::Slider* slider)
{
    // Read before placeRates gives the second delay a width, as this is how the handler knows that
    // the style was mono until now. Going from one stereo style to another therefore copies
    // nothing.
    const bool auxHidden = getKnob ("delay_aux_tempo")->getWidth() == 0;
    SynthSection::sliderValueChanged (slider);
    if (slider != mode)
        return;
    // Leaving mono starts the second delay where the first one is.
    if (auxHidden && (int) mode->getValue() != 0)
        for (const char* n : { "tempo", "sync", "frequency" })
            getKnob (std::string ("delay_aux_") + n)->setValue (getKnob (std::string ("delay_") + n)->getValue(),
                                                                 juce::sendNotificationAsync);
    placeRates();
    repaintBackground();
}

void DelaySection::setAllValues (const ControlMap& controls)
{
    SynthSection::setAllValues (controls);
    // The loaded style may differ from the one laid out, and the painted fields and labels have to
    // follow the new bounds.
    placeRates();
    repaintBackground();
}

void DelaySection::setValue (const std::string& name, float value, juce::NotificationType notification)
{
    SynthSection::setValue (name, value, notification);
    if (name != mode->getName().toStdString())
        return;
    placeRates();
    repaintBackground();
}

//==============================================================================
DistortionSection::DistortionSection (const juce::String& name, const OutputMap& monoModulations)
    : EffectSection (name, "distortion", Skin::kDistortion)
{
    // The long names fill the popup and the short ones the panel, both indexed by the same value:
    // 2 reads "Linear Fold" in one and "Lin Fold" in the other.
    auto type = std::make_unique<TextSelector> ("distortion_type");
    type->setLongStringLookup (kDistortionTypeNames, (int) std::size (kDistortionTypeNames));
    type->setStringLookup (kDistortionTypeShortNames, (int) std::size (kDistortionTypeShortNames));
    addKnob (std::move (type), "TYPE", kText);
    auto order = std::make_unique<TextSelector> ("distortion_filter_order");
    order->setLongStringLookup (kDistortionFilterNames, (int) std::size (kDistortionFilterNames));
    order->setStringLookup (kDistortionFilterNames, (int) std::size (kDistortionFilterNames));
    filterOrder = addKnob (std::move (order), "FILTER", kText);
    addKnob ("distortion_filter_cutoff", "CUTOFF", kHertz);
    addKnob ("distortion_filter_resonance", "RESONANCE");
    addKnob ("distortion_filter_blend", "BLEND", kBipolar);
    transfer = std::make_unique<DistortionViewer> (monoModulations);
    addAndMakeVisible (transfer.get());
    addOpenGlComponent (transfer.get());
    // The drive knob is created inside this call, while the type selector has to exist already
    // because it is looked up by name.
    transfer->setSliders (getKnob ("distortion_type"), addKnob ("distortion_drive", "DRIVE"));
    addKnob ("distortion_mix", "MIX");
    filterResponse = std::make_unique<DistortionFilterResponse> (monoModulations);
    filterResponse->setSliders (getKnob ("distortion_filter_cutoff"), getKnob ("distortion_filter_resonance"),
                                getKnob ("distortion_filter_blend"));
    addAndMakeVisible (filterResponse.get());
    addOpenGlComponent (filterResponse.get());
    addPower();
}

DistortionSection::~DistortionSection() = default;

// Switches the response and its three knobs together. Knobs already in the wanted state are
// skipped, so repeated calls from resized or value changes redraw no images.
void DistortionSection::setFilterActive (bool a)
{
    filterResponse->setActive (a);
    for (const char* name : { "distortion_filter_cutoff", "distortion_filter_resonance", "distortion_filter_blend" })
        if (SynthSlider* knob = getKnob (name); knob != nullptr && knob->isActive() != a)
        {
            knob->setActive (a);
            knob->setColors();
            knob->redoImage();
        }
}

// The filter shows as active under two conditions: its order is not 0 ("None") and the section
// itself is on. With "Pre" chosen and the effect switched off it stays grey.
void DistortionSection::applyFilterActivity() { setFilterActive ((int) filterOrder->getValue() != 0 && isActive()); }

void DistortionSection::setActive (bool a)
{
    transfer->setActive (a);
    SynthSection::setActive (a);
    // Has to follow the base call, so that isActive() already gives the new state. It also greys
    // the filter knobs again when the section is switched on with the filter order at "None".
    applyFilterActivity();
}

void DistortionSection::setAllValues (const ControlMap& controls)
{
    SynthSection::setAllValues (controls);
    applyFilterActivity();
}

void DistortionSection::setValue (const std::string& name, float value, juce::NotificationType notification)
{
    SynthSection::setValue (name, value, notification);
    // The host's or a MIDI-learned change of the order comes without a
    // notification; without this the filter would stay greyed while it is
    // in the chain, or lit after it left it.
    if (name == filterOrder->getName().toStdString())
        applyFilterActivity();
}

void DistortionSection::sliderValueChanged (juce::Slider* slider)
{
    if (slider == filterOrder)
        applyFilterActivity();
    SynthSection::sliderValueChanged (slider);
}

void DistortionSection::resized()
{
    const int m = margin(), t = (int) getTitleWidth(), k = knobHeight();
    const int w = getWidth(), h = getHeight();
    // Two columns of knobs at the right half, the two selectors in the first
    // quarter, the displays between them.
    const float wa = (float) std::max (w - t, 0);
    // With wa = 430, m = 10 and t = 20, half is 200 + 10 = 210, so x1 = 240 and the knob area runs
    // from 230 over 220 pixels to the panel's edge at 450. The quarter is 105, so the selectors
    // span 30 to 125 and the displays start at 135.
    const float half = (wa - 3.0f * (float) m) * 0.5f + (float) m;
    const int x1 = (int) (std::round ((float) m + half) + (float) t);
    const int kw = std::max ((int) (std::round (2.0f * half) + (float) t) + 2 * m - x1, 0);
    const int kx = x1 - m;
    const float quarter = (wa - 5.0f * (float) m) * 0.25f + (float) m;
    const int sx = m + t;
    const int sr = (int) (std::round (quarter) + (float) t);
    const int sw = sr - sx;
    getKnob ("distortion_type")->setBounds (sx, m, sw, k - 2 * m);
    filterOrder->setBounds (sx, k, sw, k - 2 * m);
    // The second display gets h - 3m - vh rather than vh, so rounding never leaves a strip at the
    // bottom.
    const int vh = (h - 3 * m) / 2;
    transfer->setBounds (sr + m, m, x1 - sr - m, vh);
    filterResponse->setBounds (sr + m, 2 * m + vh, x1 - sr - m, h - 3 * m - vh);
    placeKnobsInArea ({ kx, 0, kw, k }, { getKnob ("distortion_drive"), getKnob ("distortion_mix") });
    placeKnobsInArea ({ kx, k - m, kw, k },
                      { getKnob ("distortion_filter_cutoff"), getKnob ("distortion_filter_resonance"),
                        getKnob ("distortion_filter_blend") });
    applyFilterActivity();
    SynthSection::resized();
}

//==============================================================================
CompressorSection::CompressorSection (const juce::String& name) : EffectSection (name, "compressor", Skin::kCompressor)
{
    addKnob ("compressor_release", "RELEASE");
    addKnob ("compressor_mix", "MIX");
    addKnob ("compressor_attack", "ATTACK");
    addKnob ("compressor_low_gain", "LOW", kBipolar);
    addKnob ("compressor_band_gain", "BAND", kBipolar);
    addKnob ("compressor_high_gain", "HIGH", kBipolar);
    auto selector = std::make_unique<TextSelector> ("compressor_enabled_bands");
    selector->setLongStringLookup (kCompressorBandNames, (int) std::size (kCompressorBandNames));
    selector->setStringLookup (kCompressorBandShortNames, (int) std::size (kCompressorBandShortNames));
    // Kept as a member because updateBands reads its value and sliderValueChanged compares against
    // it.
    bands = addKnob (std::move (selector), "MODE", kText);
    editor = std::make_unique<CompressorEditor>();
    addAndMakeVisible (editor.get());
    addOpenGlComponent (editor.get());
    addPower();
}

// Gain knobs at the lower left with the mode selector and mix over them, the editor in the middle,
// attack above release at the right.
void CompressorSection::resized()
{
    const int m = margin(), t = (int) getTitleWidth(), hk = knobHeight();
    const float w = (float) std::max (getWidth() - t, 0);
    // With w = 430, m = 10 and t = 20, the third step is 140, so a = 150 and c = 170. The sixth
    // step is 70, so d = 20 + 360 = 380 and e = 440 - 380 = 60. The editor then spans 170 to 370,
    // one margin before the attack knob.
    const float g3 = (w - 4.0f * (float) m) / 3.0f + (float) m;
    const int a = std::max (0, (int) std::round (g3) + m);
    const int c = t + (int) std::round (g3) + m;
    const float g6 = (w - 7.0f * (float) m) / 6.0f + (float) m;
    const int d = t + (int) std::round (5.0f * g6 + (float) m);
    const int e = t + (int) std::round (6.0f * g6) - d;
    auto *low = getKnob ("compressor_low_gain"), *band = getKnob ("compressor_band_gain");
    placeKnobsInArea ({ t, hk - m, a, hk }, { low, band, getKnob ("compressor_high_gain") });
    // Spans the low and band knobs, so those must have been placed first. The space left over the
    // high knob goes to the mix.
    bands->setBounds (t + m, m, std::max (0, band->getRight() - low->getX()), std::max (0, hk - 2 * m));
    placeKnobsInArea ({ bands->getRight(), 0, std::max (0, c - bands->getRight()), hk }, { getKnob ("compressor_mix") });
    getKnob ("compressor_attack")->setBounds (d, 0, std::max (0, e), std::max (0, hk - m));
    getKnob ("compressor_release")->setBounds (d, hk - m, std::max (0, e), std::max (0, hk - m));
    editor->setBounds (c, m, std::max (0, d - c - m), std::max (0, getHeight() - 2 * m));
    SynthSection::resized();
}

void CompressorSection::setActive (bool a)
{
    SynthSection::setActive (a);
    editor->setActive (a);
}

// Maps the mode to the outer bands: 0 turns on both, 1 the low one, 2 the high one and 3 neither.
// The middle band's gain knob is left alone in all four modes. The editor and the knobs are set
// together so that they do not disagree.
void CompressorSection::updateBands()
{
    const int v = (int) bands->getValue();
    const bool lowOn = v < 2, highOn = v == 0 || v == 2;
    editor->setLowBandActive (lowOn);
    editor->setHighBandActive (highOn);
    setKnobActive (getKnob ("compressor_low_gain"), lowOn);
    setKnobActive (getKnob ("compressor_high_gain"), highOn);
}

void CompressorSection::setAllValues (const ControlMap& controls)
{
    SynthSection::setAllValues (controls);
    // The base call comes first, so the selector holds the loaded mode by the time updateBands
    // reads it.
    editor->refreshFromSynth();
    updateBands();
}

void CompressorSection::setValue (const std::string& name, float value, juce::NotificationType notification)
{
    SynthSection::setValue (name, value, notification);
    // The editor is refreshed for a change of any control, while the band states are worked out
    // again just for the mode.
    editor->refreshFromSynth();
    if (name == "compressor_enabled_bands")
        updateBands();
}

void CompressorSection::sliderValueChanged (juce::Slider* slider)
{
    if (slider == bands)
        updateBands();
    SynthSection::sliderValueChanged (slider);
}

//==============================================================================
EqualizerSection::EqualizerSection (const juce::String& name, const OutputMap&) : EffectSection (name, "eq", Skin::kEqualizer)
{
    static const char* bandNames[] = { "low", "band", "high" };
    for (int b = 0; b < 3; ++b)
    {
        // Each band has a toggle named after it, such as eq_low_mode. The index b means the same
        // band in modes, in the response and in the selector: 0 low, 1 middle, 2 high.
        modes[(size_t) b] = OpenGlShapeButton::create (std::string ("eq_") + bandNames[b] + "_mode");
        modes[(size_t) b]->useOnColors (true);
        modes[(size_t) b]->setClickingTogglesState (true);
        addButton (modes[(size_t) b].get());
        modes[(size_t) b]->setShape (modeIcon (b));
    }
    // The labels under the low knobs stand for whichever band shows.
    for (int b = 0; b < 3; ++b)
    {
        const std::string p = std::string ("eq_") + bandNames[b];
        addKnob (p + "_cutoff", {}, kHertz);
        addKnob (p + "_resonance", {});
        addKnob (p + "_gain", {}, kBipolar);
    }
    // The spectrum spans the cutoffs' range, so it lines up with the curve;
    // it lies under the response curve and leaves the mouse to it.
    spectrum = Spectrogram::create();
    const SynthSlider* lowCutoff = getKnob ("eq_low_cutoff");
    // The cutoff is in semitones, so its limits are converted to hertz: the frequency doubles
    // every 12 steps from 8.175799 Hz at 0, which makes 69 come out at 440 Hz. The low knob's
    // range stands in for all three cutoffs.
    spectrum->setMinFrequency (8.175799f * std::pow (2.0f, (float) lowCutoff->getMinimum() / 12.0f));
    spectrum->setMaxFrequency (8.175799f * std::pow (2.0f, (float) lowCutoff->getMaximum() / 12.0f));
    spectrum->setInterceptsMouseClicks (false, false);
    spectrum->setFill (true);
    addAndMakeVisible (spectrum.get());
    addOpenGlComponent (spectrum.get());
    response = std::make_unique<EqualizerResponse>();
    addAndMakeVisible (response.get());
    addOpenGlComponent (response.get());
    response->setLowBandSliders (getKnob ("eq_low_cutoff"), getKnob ("eq_low_resonance"), getKnob ("eq_low_gain"));
    response->setMidBandSliders (getKnob ("eq_band_cutoff"), getKnob ("eq_band_resonance"), getKnob ("eq_band_gain"));
    response->setHighBandSliders (getKnob ("eq_high_cutoff"), getKnob ("eq_high_resonance"), getKnob ("eq_high_gain"));
    response->addListener (this);
    // The band choice is part of the view and not a synth control. The selector is therefore not
    // added through addSlider, and its image, its listener and its scroll wheel setting are
    // handled by hand.
    selector = std::make_unique<TabSelector> ("selected_band");
    selector->setSliderStyle (juce::Slider::LinearBar);
    selector->setRange (0.0, 2.0, 1.0);
    selector->setNames ({ "LOW", "BAND", "HIGH" });
    selector->setFontHeightPercent (0.4f);
    selector->setScrollWheelEnabled (false);
    selector->setValue (0.0, juce::dontSendNotification);
    addAndMakeVisible (selector.get());
    addOpenGlComponent (selector->getImageComponent());
    selector->addListener (this);
    addPower();
    // Comes last because it uses the response, the selector and all nine knobs; it also hides the
    // knobs of the two bands not shown.
    selectBand (0);
}

// The constructor registered the section as a listener itself, so it is taken off here while the
// selector still exists.
EqualizerSection::~EqualizerSection() { selector->removeListener (this); }

// Shows one band's three knobs and hides the other six. The band is clamped, so 5 selects the high
// one. The selector is set without a notification, because sliderValueChanged calls this method
// and would otherwise be triggered again; the repaint is asked for explicitly.
void EqualizerSection::selectBand (int band)
{
    static const char* bandNames[] = { "low", "band", "high" };
    selected = std::clamp (band, 0, 2);
    response->setSelectedBand (selected);
    selector->setValue (selected, juce::dontSendNotification);
    selector->repaint();
    for (int b = 0; b < 3; ++b)
        for (const char* kind : { "_cutoff", "_resonance", "_gain" })
            getKnob (std::string ("eq_") + bandNames[b] + kind)->setVisible (b == selected);
    repaintBackground();
}

// A gain knob is lit when the section is on and its band's mode toggle is off. Both inputs can
// change separately, so clicks, loading and setActive all end up here.
void EqualizerSection::updateGainKnobs()
{
    static const char* bandNames[] = { "low", "band", "high" };
    // A band in its cut or notch mode has no gain.
    for (int b = 0; b < 3; ++b)
        setKnobActive (getKnob (std::string ("eq_") + bandNames[b] + "_gain"),
                       isActive() && ! modes[(size_t) b]->getToggleState());
}

void EqualizerSection::resized()
{
    const int t = (int) getTitleWidth(), m = margin(), hk = knobHeight();
    const int tc = (int) findValue (Skin::kTextComponentHeight), h = getHeight();
    const float w = (float) std::max (getWidth() - t, 0);
    // With w = 430, m = 10 and t = 20, h2 is 210, so the display runs from 240 to 20 + 420 = 440
    // and the knob area from 20 over 220 pixels to 240.
    const float h2 = (w - 3.0f * (float) m) / 2.0f + (float) m;
    // The display in the right half.
    const int x = t + (int) std::round ((float) m + h2);
    response->setBounds (x, m, std::max (0, t + (int) std::round (2.0f * h2) - x), std::max (0, h - 2 * m));
    spectrum->setBounds (response->getBounds());
    // The knobs of the band in a row at the bottom of the left half, each
    // band's in the same places, the mode buttons over them.
    const int left = std::max (0, (int) std::round (h2) + m);
    SynthSlider *gain = getKnob ("eq_low_gain"), *cutoff = getKnob ("eq_low_cutoff"), *resonance = getKnob ("eq_low_resonance");
    placeKnobsInArea ({ t, h - hk, left, hk }, { gain, cutoff, resonance });
    // Only the low band's knobs are laid out; the others copy their bounds, so switching bands
    // changes visibility and moves nothing. The labels, too, can then be anchored to the low
    // knobs.
    for (const char* band : { "eq_band", "eq_high" })
        for (const char* kind : { "_gain", "_cutoff", "_resonance" })
            getKnob (std::string (band) + kind)->setBounds (getKnob (std::string ("eq_low") + kind)->getBounds());
    const SynthSlider* under[] = { gain, cutoff, resonance };
    for (int b = 0; b < 3; ++b)
        modes[(size_t) b]->setBounds (under[b]->getX(), m, under[b]->getWidth(), tc);
    const int y0 = modes[0]->getBottom() + m;
    // Fills the height between the mode buttons and the knobs, reaching one margin into the knob
    // area. With h = 230, hk = 110, m = 10 and y0 = 44 it is 86 high and ends at 130.
    selector->setBounds (t + m, y0, std::max (0, left - 2 * m), std::max (0, h + m - hk - y0));
    SynthSection::resized();
}

// The selector is not one of the sliders added through addSlider, so the setting is passed on to
// it here.
void EqualizerSection::setScrollWheelEnabled (bool enabled)
{
    selector->setScrollWheelEnabled (enabled);
    SynthSection::setScrollWheelEnabled (enabled);
}

// A step of the band selector ends here and is not handed to the base, which deals with the
// synth's controls. The value is rounded before the cast so that a value just below a whole number
// does not select the band before it.
void EqualizerSection::sliderValueChanged (juce::Slider* slider)
{
    if (slider == selector.get())
    {
        selectBand ((int) std::round (selector->getValue()));
        return;
    }
    SynthSection::sliderValueChanged (slider);
}

// Clicking a mode button switches the shape in the response and also brings up that band's knobs.
// Other buttons, such as the power button, pass through the loop without a match and go on to the
// base.
void EqualizerSection::buttonClicked (juce::Button* button)
{
    updateGainKnobs();
    for (int b = 0; b < 3; ++b)
        if (button == modes[(size_t) b].get())
        {
            const bool on = button->getToggleState();
            if (b == 0)
                response->setLowCutMode (on);
            else if (b == 1)
                response->setMidNotchMode (on);
            else
                response->setHighCutMode (on);
            response->repaint();
            // The band's knobs appear once the selector's message arrives.
            selector->setValue (b, juce::sendNotificationAsync);
        }
    SynthSection::buttonClicked (button);
}

// The synth is found through the parents, so it cannot be had in the constructor. This runs again
// whenever the section is attached somewhere else, and does nothing while no synth is above it.
void EqualizerSection::parentHierarchyChanged()
{
    EffectSection::parentHierarchyChanged();
    if (SynthBase* synth = findParentSynth (this))
        spectrum->setAudioMemory (synth, true);
}

void EqualizerSection::paintBackground (juce::Graphics& g)
{
    if (! paintPanel (g))
        return;
    // The screen tint is laid over the widget background and the result made opaque, so the line
    // keeps the same colour whatever is beneath it.
    const juce::Colour line =
        findColour (Skin::kWidgetBackground, true).overlaidWith (findColour (Skin::kLightenScreen, true)).withAlpha (1.0f);
    for (int id : { Skin::kWidgetPrimary1, Skin::kWidgetPrimary2, Skin::kWidgetSecondary1, Skin::kWidgetSecondary2 })
        spectrum->setColour (id, line);
    spectrum->setLineWidth (2.5f);
    setLabelFont (g);
    // These labels are drawn at the low band's knobs even while those are hidden, since the knobs
    // of all bands share the same bounds.
    drawLabelForComponent (g, "GAIN", getKnob ("eq_low_gain"));
    drawLabelForComponent (g, "RESONANCE", getKnob ("eq_low_resonance"));
    drawLabelForComponent (g, "CUTOFF", getKnob ("eq_low_cutoff"));
    g.setColour (findColour (Skin::kTextComponentBackground, true));
    for (const auto& mode : modes)
        g.fillRoundedRectangle (mode->getBounds().toFloat(), findValue (Skin::kLabelBackgroundRounding));
}

void EqualizerSection::renderOpenGlComponents (OpenGlWrapper& wrapper, bool animate)
{
    // Without a synth, or with an amount below one, the spectrum keeps the amount it had.
    if (SynthBase* synth = findParentSynth (this); synth != nullptr && synth->getEngine().getOversamplingAmount() >= 1)
        spectrum->setOversampleAmount (synth->getEngine().getOversamplingAmount());
    spectrum->setColour (Skin::kWidgetPrimary1, findColour (Skin::kLightenScreen, true));
    // The modes can change from the host without a click.
    response->setLowCutMode (modes[0]->getToggleState());
    response->setMidNotchMode (modes[1]->getToggleState());
    response->setHighCutMode (modes[2]->getToggleState());
    SynthSection::renderOpenGlComponents (wrapper, animate);
}

void EqualizerSection::setActive (bool a)
{
    response->setActive (a);
    selector->setActive (a);
    SynthSection::setActive (a);
    // Has to follow the base call, so that isActive() gives the new state and the gain of a band
    // in cut or notch mode ends up grey even when the section is switched on.
    updateGainKnobs();
}

void EqualizerSection::setAllValues (const ControlMap& controls)
{
    SynthSection::setAllValues (controls);
    updateGainKnobs();
}

//==============================================================================
FlangerSection::FlangerSection (const juce::String& name, const OutputMap&) : EffectSection (name, "flanger", Skin::kFlanger)
{
    addKnob ("flanger_phase_offset", "OFFSET");
    addKnob ("flanger_mod_depth", "DEPTH");
    addKnob ("flanger_center", "CENTER", kHertz);
    sync = addRate ("flanger", 0.3);
    addKnob ("flanger_feedback", "FEEDBACK", kBipolar | kSnapZero);
    addKnob ("flanger_dry_wet", "MIX");
    response = std::make_unique<FlangerResponse>();
    // The response takes its three sliders by name, so the knobs have to be added above it.
    response->setSliders (getKnob ("flanger_center"), getKnob ("flanger_feedback"), getKnob ("flanger_dry_wet"));
    addAndMakeVisible (response.get());
    addOpenGlComponent (response.get());
    addPower();
}

void FlangerSection::resized()
{
    // The returned middle column is not needed here, as nothing shares it with the response.
    placeSweepControls (sync, response.get());
    SynthSection::resized();
}

void FlangerSection::setActive (bool a)
{
    response->setActive (a);
    SynthSection::setActive (a);
}

//==============================================================================
PhaserSection::PhaserSection (const juce::String& name, const OutputMap& monoModulations)
    : EffectSection (name, "phaser", Skin::kPhaser)
{
    addKnob ("phaser_phase_offset", "OFFSET");
    addKnob ("phaser_mod_depth", "DEPTH");
    addKnob ("phaser_center", "CENTER", kHertz);
    sync = addRate ("phaser", 0.3);
    addKnob ("phaser_feedback", "FEEDBACK");
    auto* blend = addKnob ("phaser_blend", {}, kBipolar);
    // Replaces the rotary style that addKnob has just set. The knob has no label, so paintLabels
    // leaves it out.
    blend->setSliderStyle (juce::Slider::LinearBar);
    blend->snapToValue (true, 1.0f);
    blend->setPopupPlacement (juce::BubbleComponent::above);
    addKnob ("phaser_dry_wet", "MIX");
    response = std::make_unique<PhaserResponse> (monoModulations);
    response->setSliders (getKnob ("phaser_center"), getKnob ("phaser_feedback"), getKnob ("phaser_dry_wet"), blend);
    addAndMakeVisible (response.get());
    addOpenGlComponent (response.get());
    addPower();
}

void PhaserSection::resized()
{
    // Places everything, the response included; the response is then given new bounds lower down
    // to make room for the blend bar.
    const juce::Range<int> middle = placeSweepControls (sync, response.get());
    const int m = margin(), r0 = middle.getStart(), x2 = middle.getEnd();
    // The blend bar over the top of the middle column, the response under it.
    const float overlap = (float) getSliderOverlap();
    SynthSlider* blend = getKnob ("phaser_blend");
    // The bar is raised by the overlap, and the overlap is taken off again below it, so the
    // response starts one margin under the bar without that rim. With m = 10, an overlap of 4 and
    // a slider width of 24, the bar spans 6 to 30 and the response starts at 36.
    blend->setBounds (r0, (int) ((float) m - overlap), std::max (0, x2 - r0), (int) getSliderWidth());
    const int y = (int) ((float) blend->getBottom() - overlap + (float) m);
    response->setBounds (r0 + m, y, std::max (0, x2 - 2 * m - r0), std::max (0, getHeight() - y - m));
    SynthSection::resized();
}

void PhaserSection::setActive (bool a)
{
    response->setActive (a);
    SynthSection::setActive (a);
}

//==============================================================================
ReverbSection::ReverbSection (const juce::String& name, const OutputMap&) : EffectSection (name, "reverb", Skin::kReverb)
{
    addKnob ("reverb_dry_wet", "MIX");
    addKnob ("reverb_pre_high_cutoff", "PRE HIGH CUT", kHertz);
    addKnob ("reverb_chorus_frequency", "CHORUS FRQ");
    addKnob ("reverb_low_shelf_gain", "GAIN");
    addKnob ("reverb_high_shelf_gain", "GAIN");
    addKnob ("reverb_decay_time", "TIME");
    addKnob ("reverb_pre_low_cutoff", "PRE LOW CUT", kHertz);
    addKnob ("reverb_low_shelf_cutoff", "CUTOFF", kHertz);
    addKnob ("reverb_high_shelf_cutoff", "CUTOFF", kHertz);
    addKnob ("reverb_chorus_amount", "CHORUS AMT");
    addKnob ("reverb_delay", "DELAY");
    addKnob ("reverb_size", "SIZE");
    response = std::make_unique<EqualizerResponse>();
    response->setAxisExtension (0.4f);
    // The shelves have a cutoff and a gain but no resonance, hence the null, and the middle band
    // of the response is not set up at all.
    response->setLowBandSliders (getKnob ("reverb_low_shelf_cutoff"), nullptr, getKnob ("reverb_low_shelf_gain"));
    response->setHighBandSliders (getKnob ("reverb_high_shelf_cutoff"), nullptr, getKnob ("reverb_high_shelf_gain"));
    response->setDrawFrequencyLines (false);
    response->addListener (this);
    addAndMakeVisible (response.get());
    addOpenGlComponent (response.get());
    selector = std::make_unique<TabSelector> ("selected_band");
    selector->setSliderStyle (juce::Slider::LinearBar);
    selector->setRange (0.0, 1.0, 1.0);
    // Two positions here against three in the equalizer: 0 is the low shelf and 1 the high one.
    // selectShelf translates them to the response's own band numbers.
    selector->setNames ({ "LOW", "HIGH" });
    selector->setFontHeightPercent (0.4f);
    selector->setScrollWheelEnabled (false);
    selector->setValue (0.0, juce::dontSendNotification);
    addAndMakeVisible (selector.get());
    addOpenGlComponent (selector->getImageComponent());
    selector->addListener (this);
    addPower();
    selectShelf (false);
}

ReverbSection::~ReverbSection() { selector->removeListener (this); }

// Shows the two knobs of one shelf and hides those of the other. The selector is set without a
// notification, as sliderValueChanged leads back here.
void ReverbSection::selectShelf (bool high)
{
    selector->setValue (high ? 1.0 : 0.0, juce::dontSendNotification);
    selector->repaint();
    // The response counts low, middle and high as 0, 1 and 2, so the high shelf is 2 although the
    // selector calls it 1.
    response->setSelectedBand (high ? 2 : 0);
    getKnob ("reverb_low_shelf_cutoff")->setVisible (! high);
    getKnob ("reverb_low_shelf_gain")->setVisible (! high);
    getKnob ("reverb_high_shelf_cutoff")->setVisible (high);
    getKnob ("reverb_high_shelf_gain")->setVisible (high);
    repaintBackground();
}

// The response is a square as high as the panel without its margins. The width that remains is
// split into five, one part for the pre-filter knobs at its left and four for the knob columns at
// its right.
void ReverbSection::resized()
{
    const int t = (int) getTitleWidth(), m = margin(), hk = knobHeight(), h = getHeight();
    const int d = std::max (0, h - 2 * m);
    // With a width of 750, h = 230, t = 20 and m = 10, f is 500 / 5 + 30 = 130. The square then
    // covers 130 to 340, the pre-filter knobs are 90 wide starting at 30, and the right knobs get
    // 340 to 750.
    const float f = (float) (getWidth() - h - t) / 5.0f + (float) t + (float) m;
    const int r = (int) getWidgetRounding();
    // Lies over the top fifth of the square, inset on both sides by the corner rounding.
    selector->setBounds ((int) ((float) r + f), m, std::max (0, d - 2 * r), (int) (0.2f * (float) d));
    const int preWidth = std::max (0, (int) (f - (float) t - 2.0f * (float) m));
    getKnob ("reverb_pre_low_cutoff")->setBounds (t + m, 0, preWidth, std::max (0, hk - m));
    getKnob ("reverb_pre_high_cutoff")->setBounds (t + m, hk - m, preWidth, std::max (0, hk - m));
    const int a = (int) ((float) d + f);
    response->setBounds ((int) f, m, d, d);
    placeKnobsInArea ({ a, 0, std::max (0, getWidth() - a), hk },
                      { getKnob ("reverb_low_shelf_cutoff"), getKnob ("reverb_chorus_amount"), getKnob ("reverb_delay"),
                        getKnob ("reverb_dry_wet") });
    placeKnobsInArea ({ a, hk - m, std::max (0, getWidth() - a), hk },
                      { getKnob ("reverb_low_shelf_gain"), getKnob ("reverb_chorus_frequency"), getKnob ("reverb_size"),
                        getKnob ("reverb_decay_time") });
    // Copied after the low shelf's knobs have been placed, so both shelves use the same spots and
    // selectShelf merely swaps which pair is visible.
    getKnob ("reverb_high_shelf_cutoff")->setBounds (getKnob ("reverb_low_shelf_cutoff")->getBounds());
    getKnob ("reverb_high_shelf_gain")->setBounds (getKnob ("reverb_low_shelf_gain")->getBounds());
    SynthSection::resized();
}

void ReverbSection::paintBackground (juce::Graphics& g)
{
    if (! paintPanel (g))
        return;
    g.setColour (findColour (Skin::kBodyText, true));
    g.setFont (Fonts::instance()->regular().withHeight (10.0f * getSizeRatio()));
    // The labels come from this table and not from the texts given to addKnob, because
    // paintBackground here does not go through paintLabels. The shelves' "CUTOFF" and "GAIN" hang
    // on the low shelf's knobs, whose bounds also hold for the high ones.
    const std::pair<const char*, const char*> labels[] = {
        { "TIME", "reverb_decay_time" },          { "PRE LOW CUT", "reverb_pre_low_cutoff" },
        { "PRE HIGH CUT", "reverb_pre_high_cutoff" }, { "CUTOFF", "reverb_low_shelf_cutoff" },
        { "GAIN", "reverb_low_shelf_gain" },      { "CHORUS AMT", "reverb_chorus_amount" },
        { "CHORUS FRQ", "reverb_chorus_frequency" }, { "DELAY", "reverb_delay" },
        { "SIZE", "reverb_size" },                { "MIX", "reverb_dry_wet" },
    };
    for (const auto& [text, knob] : labels)
        drawLabelForComponent (g, text, getKnob (knob));
}

void ReverbSection::setActive (bool a)
{
    response->setActive (a);
    selector->setActive (a);
    SynthSection::setActive (a);
}

void ReverbSection::sliderValueChanged (juce::Slider* slider)
{
    // The shelf choice is a matter of the view, so it stops here; changes of the real controls go
    // on to the base.
    if (slider == selector.get())
    {
        selectShelf (selector->getValue() != 0.0);
        return;
    }
    SynthSection::sliderValueChanged (slider);
}
} // namespace brvl_lumaro
