/*
 * Builds, lays out and paints a filter panel in two forms: one with input buttons for a numbered
 * filter, and one without them for a filter named by a suffix. Both constructors call build, which
 * creates the controls, then the response display, and ties them together. The pair of model and
 * style decides which controls show, the captions, the blend icons and the selector's text. User
 * choices go from here to the synth through applyModelAndStyle, while stored values come back
 * through showControlledModelStyle, which writes nothing. Layout must precede painting, since the
 * icons are placed from the laid-out bounds.
 */
#include "hosted/lumaro/interface/sections/FilterSection.h"

#include "hosted/lumaro/engine/Value.h"
#include "hosted/lumaro/interface/Paths.h"
#include "hosted/lumaro/interface/effects/FilterResponse.h"
#include "hosted/lumaro/interface/widgets/LookAndFeels.h"
#include "hosted/lumaro/interface/widgets/Skin.h"
#include "hosted/lumaro/synth/SynthBase.h"

#include <cmath>

namespace brvl_lumaro
{
namespace
{
// The position in this list is the value stored in the model control. The code below tests the
// same numbers directly (4 Diode, 5 Formant, 6 Comb, 7 Phaser), so the order cannot change on its
// own.
const char* const kModelNames[FilterSection::kNumModels] = { "Analog",  "Dirty",   "Ladder", "Digital",
                                                             "Diode",   "Formant", "Comb",   "Phaser" };
// Shared by models 0 to 3. Together the models offer 4 * 5 + 2 + 2 + 6 + 2 = 32 choices, which is
// also the number of menu entries.
const std::vector<std::string> kCommonStyles { "12dB", "24dB", "Notch Blend", "Notch Spread", "B/P/N" };
const std::vector<std::string> kDiodeStyles { "Low Shelf", "Low Cut" };
const std::vector<std::string> kFormantStyles { "AOIE", "AIUO" };
const std::vector<std::string> kCombStyles { "Low High Comb",    "Low High Flange+",    "Low High Flange-",
                                             "Band Spread Comb", "Band Spread Flange+", "Band Spread Flange-" };
const std::vector<std::string> kPhaserStyles { "Positive", "Negative" };

// Gives null for a model outside 0 to 7, which can occur because stored values are shown
// unclamped. Callers have to test for it.
const std::vector<std::string>* stylesOf (int model)
{
    switch (model)
    {
        case 0:
        case 1:
        case 2:
        case 3: return &kCommonStyles;
        case 4: return &kDiodeStyles;
        case 5: return &kFormantStyles;
        case 6: return &kCombStyles;
        case 7: return &kPhaserStyles;
        default: return nullptr;
    }
}

// The index is the button's place in inputs: 0 to 2 are oscillators, 3 is the sample.
const char* const kInputNames[4] = { "OSC1", "OSC2", "OSC3", "SMP" };
} // namespace

// Picks the icon for one end of the blend bar. Phaser and formant go by the model alone and are
// tested first; otherwise a stray stored style of 3 would give a phaser the notch icons.
juce::Path FilterSection::blendIcon (int model, int style, bool right)
{
    if (model == 7)
        return right ? Paths::comb() : Paths::bandPeak();
    if (model == 5)
        return right ? Paths::rightArrow() : Paths::leftArrow();
    if (style == 3 || style == 4)
        return right ? Paths::notch() : Paths::midBand();
    if (model == 6)
    {
        if (style == 0)
            return right ? Paths::highPass() : Paths::lowPass (0.1f);
        return right ? Paths::wideBand() : Paths::peak();
    }
    // The remaining cases share the low pass icon on the left; only the diode model has its own
    // icon on the right.
    if (right)
        return model == 4 ? Paths::midBand() : Paths::highPass();
    return Paths::lowPass (0.1f);
}

// Places the icons in the strips the blend bar leaves free at its ends. It reads the bar's
// position and responseArea, so it is right only after resized, and its 30 units of width must
// match those used there.
std::array<juce::Rectangle<int>, 2> FilterSection::blendIconBounds() const
{
    const int M = (int) findValue (Skin::kWidgetMargin), T = (int) findValue (Skin::kTitleWidth);
    const float r = getSizeRatio();
    const int y0 = (int) (4.0f * r), I = (int) (r * 30.0f);
    // In the form with inputs the strip starts below the title, less a margin. Either way a gap of
    // y0 stays above the icon and between it and the response.
    const int y = specifyInput ? y0 - M + T : y0;
    const int height = specifyInput ? responseArea.getY() - T + M - 2 * y0 : responseArea.getY() - 2 * y0;
    // The left icon ends a margin inside the bar's bounds. With a margin of 5, an icon width of 30
    // and the bar at 25 it starts at 25 - 30 + 5 = 0.
    return { juce::Rectangle<int> (blend->getX() - I + M, y, I, height), juce::Rectangle<int> (getWidth() - I, y, I, height) };
}

juce::String FilterSection::modelName (int m) { return m >= 0 && m < kNumModels ? kModelNames[m] : ""; }

// Counts only the styles that can be chosen; an unknown model has none.
int FilterSection::styleCount (int m)
{
    const auto* styles = stylesOf (m);
    return styles != nullptr ? (int) styles->size() : 0;
}

juce::String FilterSection::styleName (int m, int s)
{
    // This style has a name but is in no list, so styleCount leaves it out and neither the menu
    // nor the arrows arrive at it. It shows only when the stored values hold it.
    if (m == 5 && s == 2)
        return "The Mouth";
    const auto* styles = stylesOf (m);
    return styles != nullptr && s >= 0 && s < (int) styles->size() ? juce::String ((*styles)[(size_t) s]) : "";
}

// The controls list owns the slider. The returned pointer stays valid as the list grows, because
// only the owning pointers move.
SynthSlider* FilterSection::addControl (const std::string& suffix, bool show)
{
    controls.push_back (SynthSlider::create (prefix + suffix));
    SynthSlider* raw = controls.back().get();
    addSlider (raw, show);
    return raw;
}

SynthSlider* FilterSection::getSlider (const std::string& suffix) const
{
    const juce::String name (prefix + suffix);
    for (const auto& control : controls)
        if (control->getName() == name)
            return control.get();
    return nullptr;
}

FilterSection::FilterSection (int number, const OutputMap& monoModulations, const OutputMap& polyModulations)
    : SynthSection ("FILTER " + juce::String (number)), specifyInput (true)
{
    build (juce::String (number), std::make_unique<FilterResponse> (number, monoModulations, polyModulations));
    // Like the rest of this body, this runs after build, which creates the controls used below.
    setSidewaysHeading (false);
    // A source dropped onto the response modulates the cutoff.
    cutoff->setDropCompanion (response.get());
    for (int i = 0; i < 4; ++i)
    {
        inputs[(size_t) i] = std::make_unique<OpenGlToggleButton> (kInputNames[i]);
        OpenGlToggleButton* input = inputs[(size_t) i].get();
        input->setButtonText (kInputNames[i]);
        // The toggle flips before the click is reported, so buttonClicked reads the new state.
        input->setClickingTogglesState (true);
        input->setLookAndFeel (&TextLookAndFeel::instance());
        // These four are no synth controls, so they skip addButton, and their clicks go out to the
        // section's listeners instead.
        input->addListener (this);
        addAndMakeVisible (input);
        addOpenGlComponent (input->getGlComponent());
    }
    filterFeed = SynthButton::create (prefix + "_filter_input");
    addButton (filterFeed.get());
    // Names the other filter of the pair: filter 1 shows "FIL2" and filter 2 shows "FIL1".
    filterFeed->setButtonText ("FIL" + juce::String (3 - number));
    filterFeed->setLookAndFeel (&TextLookAndFeel::instance());
}

// Leaves the input buttons and filterFeed empty, which is why each use of them elsewhere is
// guarded by specifyInput.
FilterSection::FilterSection (const juce::String& suffix, const OutputMap& monoModulations)
    : SynthSection ("FILTER"), specifyInput (false)
{
    build (suffix, std::make_unique<FilterResponse> (suffix, monoModulations));
    selector->setTextComponentMode (true);
    // Has to follow build, which sets the plain filter skin and would replace this one.
    setSkinOverride (Skin::kFxFilter);
}

FilterSection::~FilterSection() = default;

void FilterSection::build (const juce::String& suffix, std::unique_ptr<FilterResponse> display)
{
    // Control names are the prefix plus a suffix: for "1" the cutoff is "filter_1_cutoff" and the
    // model is "filter_1_model".
    prefix = "filter_" + suffix.toStdString();
    modelControl = prefix + "_model";
    styleControl = prefix + "_style";

    cutoff = addControl ("_cutoff");
    cutoff->setSliderStyle (juce::Slider::LinearBar);
    cutoff->setPopupPlacement (juce::BubbleComponent::below);
    cutoff->setModulationPlacement (juce::BubbleComponent::above);
    cutoff->setPopupPrefix ("Cutoff: ");
    cutoff->setFrequencyDisplayDetails();
    // Controls that only some models use are added hidden; updateControlVisibility shows them when
    // their model is chosen.
    formantX = addControl ("_formant_x", false);
    formantX->setSliderStyle (juce::Slider::LinearBar);
    formantX->setPopupPlacement (juce::BubbleComponent::below);
    formantX->setModulationPlacement (juce::BubbleComponent::above);
    formantX->setPopupPrefix ("Formant X: ");
    mix = addControl ("_mix");
    mix->setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    blend = addControl ("_blend");
    // Snaps at 1, while the other bipolar sliders here snap at 0.
    blend->snapToValue (true, 1.0f);
    blend->setBipolar (true);
    blend->setSliderStyle (juce::Slider::LinearBar);
    blend->setPopupPlacement (juce::BubbleComponent::above);
    blend->setPopupPrefix ("Blend: ");

    selector = PresetSelector::create();
    addSubSection (selector.get());
    selector->addListener (this);
    setPresetSelector (selector.get());
    updateSelectorText();

    formantTranspose = addControl ("_formant_transpose", false);
    formantTranspose->snapToValue (true, 0.0f);
    formantTranspose->setBipolar (true);
    formantTranspose->setSliderStyle (juce::Slider::LinearBar);
    formantTranspose->setPopupPlacement (juce::BubbleComponent::above);
    formantTranspose->setPopupPrefix ("Formant Transpose: ");
    resonance = addControl ("_resonance");
    resonance->setSliderStyle (juce::Slider::LinearBarVertical);
    resonance->setPopupPlacement (juce::BubbleComponent::right);
    resonance->setModulationPlacement (juce::BubbleComponent::left);
    resonance->setPopupPrefix ("Resonance: ");
    formantY = addControl ("_formant_y", false);
    formantY->setSliderStyle (juce::Slider::LinearBarVertical);
    formantY->setPopupPlacement (juce::BubbleComponent::right);
    formantY->setModulationPlacement (juce::BubbleComponent::left);
    formantY->setPopupPrefix ("Formant Y: ");
    drive = addControl ("_drive");
    drive->setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    formantResonance = addControl ("_formant_resonance", false);
    formantResonance->setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    formantSpread = addControl ("_formant_spread", false);
    formantSpread->setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    formantSpread->snapToValue (true, 0.0f);
    formantSpread->setBipolar (true);
    blendTranspose = addControl ("_blend_transpose", false);
    blendTranspose->setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    keytrack = addControl ("_keytrack");
    keytrack->setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    keytrack->snapToValue (true, 0.0f);
    keytrack->setBipolar (true);

    power = SynthButton::create (prefix + "_on");
    addButton (power.get());
    setActivator (power.get());

    caption1 = PlainTextComponent::create ("label1", "DRIVE");
    addOpenGlComponent (caption1.get());
    caption2 = PlainTextComponent::create ("label2", "KEY TRK");
    addOpenGlComponent (caption2.get());
    response = std::move (display);
    // Pairs each of the display's parameters with its slider. The table needs every slider in it
    // to exist already; drive and keytrack are not passed on.
    const std::pair<int, SynthSlider*> bound[] = {
        { FilterResponse::kCutoff, cutoff },
        { FilterResponse::kResonance, resonance },
        { FilterResponse::kFormantX, formantX },
        { FilterResponse::kFormantY, formantY },
        { FilterResponse::kMix, mix },
        { FilterResponse::kBlend, blend },
        { FilterResponse::kBlendTranspose, blendTranspose },
        { FilterResponse::kFormantTranspose, formantTranspose },
        { FilterResponse::kFormantResonance, formantResonance },
        { FilterResponse::kFormantSpread, formantSpread },
    };
    for (const auto& [id, slider] : bound)
        response->setSlider (id, slider);
    // The power was set before the display existed.
    response->setActive (isActive());
    addAndMakeVisible (response.get());
    addOpenGlComponent (response.get());
    showModelOnResponse();

    setSkinOverride (Skin::kFilter);
    // The response was added after these sliders and overlaps their edges, so it would cover them.
    // The false argument leaves the keyboard focus where it is.
    for (SynthSlider* front : { cutoff, resonance, formantX, formantY })
        front->toFront (false);
}

void FilterSection::showModelOnResponse()
{
    // Lets the method be called before the display has been stored.
    if (response == nullptr)
        return;
    response->setModel (model);
    response->setStyle (style);
}

void FilterSection::resized()
{
    SynthSection::resized();
    const int W = getWidth(), H = getHeight();
    // An empty section keeps its old layout, as the sums below would give negative sizes.
    if (W <= 0 || H <= 0)
        return;
    const int T = (int) findValue (Skin::kTitleWidth);
    const int K = (int) findValue (Skin::kKnobSectionHeight);
    const int S = (int) findValue (Skin::kSliderWidth);
    const int M = (int) findValue (Skin::kWidgetMargin);
    const int O = getSliderOverlap();
    // How far each bar's bounds reach into the response. With an overlap of 8 and a margin of 5 it
    // is 3.
    const int D = O - M;
    const int I = (int) (getSizeRatio() * 30.0f);
    if (specifyInput)
    {
        // Stops short of both sides to leave room for the blend icons.
        blend->setBounds (I - M, T - O, W + 2 * M - 2 * I, S);
        // With W = 300, M = 5, O = 8, D = 3 and S = 20 the response runs from x = 5 to 286. The
        // resonance bar then starts at 283, which is D inside it, and ends at 303, D past the
        // section's edge.
        responseArea = { M, T + S - O - D, W + O + D - S - 2 * M, H - K - T + 2 * (D + O - S) };
        resonance->setBounds (responseArea.getRight() + M - O, responseArea.getY() - M, S,
                              responseArea.getHeight() + 2 * M);
        cutoff->setBounds (0, responseArea.getBottom() + M - O, responseArea.getWidth() + 2 * M, S);
        // The input buttons take the left two fifths of the width, the knobs the rest.
        const int L = (int) ((float) W / 5.0f * 2.0f);
        const int BW = (L - 2 * M - M / 2) / 2;
        // Three rows have to fit in the knob height with a margin at each end and half a margin
        // between them. For K = 70 and M = 6 a row is (70 - 6 - 12) / 3 = 17.33 high. The fraction
        // is kept for placing the lower rows and cut only for the button height.
        const float B = (float) (K - 2 * (M / 2) - 2 * M) / 3.0f;
        const int BH = (int) B;
        const int y2 = (int) (((float) K - B) * 0.5f + (float) (H - K));
        inputs[0]->setBounds (M, H - K + M, BW, BH);
        inputs[1]->setBounds (L - BW - M, H - K + M, BW, BH);
        inputs[2]->setBounds (M, y2, BW, BH);
        inputs[3]->setBounds (L - BW - M, y2, BW, BH);
        // Centred under the two columns, in the third row.
        filterFeed->setBounds ((L - BW) / 2, (int) ((float) H - B - (float) M), BW, BH);
        const int x = (int) ((float) W / 5.0f * 2.0f - (float) M);
        placeKnobsInArea ({ x, H - K, W - x, K }, { drive, mix, keytrack });
    }
    else
    {
        // Splits the width right of the title in two, with margins. For W = 500, T = 20 and M = 6
        // the response starts at 20 + 231 + 12 = 263. The max covers a section narrower than its
        // title.
        const int L = T + (int) std::round ((float) (std::max (0, W - T) - 3 * M) * 0.5f + (float) (2 * M));
        responseArea = { L, S - 2 * D, W - L + 2 * D - S, H + 4 * D - 2 * S };
        blend->setBounds (L - 2 * M + I, -D, W - L + 2 * M - 2 * I, S);
        resonance->setBounds (W - S + D, S - 2 * D - M, S, H + 4 * D - 2 * S + 2 * M);
        cutoff->setBounds (L - M, responseArea.getBottom() - D, responseArea.getWidth() + 2 * M, S);
        placeKnobsInArea ({ T, H - K, L - T, K }, { drive, mix, keytrack });
        selector->setBounds (T + M, M, L - T - 2 * M, K - 2 * M);
    }
    response->setBounds (responseArea);
    // Controls that replace each other share one place, taken from bounds set in either branch
    // above. updateControlVisibility shows exactly one from each such group.
    formantX->setBounds (cutoff->getBounds());
    formantY->setBounds (resonance->getBounds());
    formantTranspose->setBounds (blend->getBounds());
    formantResonance->setBounds (drive->getBounds());
    formantSpread->setBounds (keytrack->getBounds());
    blendTranspose->setBounds (drive->getBounds());

    const float labelHeight = findValue (Skin::kLabelHeight);
    const int LO = (int) findValue (Skin::kLabelOffset), LB = (int) findValue (Skin::kLabelBackgroundHeight);
    const juce::Colour text = findColour (Skin::kBodyText, true);
    // These two captions are components because their words change with the model; "MIX" is fixed
    // and is painted into the background. Both are placed from drive and keytrack even while those
    // are hidden.
    for (auto [caption, knob] : { std::pair<PlainTextComponent*, SynthSlider*> { caption1.get(), drive },
                                  std::pair<PlainTextComponent*, SynthSlider*> { caption2.get(), keytrack } })
    {
        caption->setFontType (PlainTextComponent::kRegular);
        caption->setTextSize (labelHeight);
        caption->setColor (text);
        caption->setBounds (knob->getX(), knob->getBottom() + LO - LB, knob->getWidth(), LB);
        caption->redrawImage (true);
    }
}

void FilterSection::paintBackground (juce::Graphics& g)
{
    paintContainer (g);
    paintHeadingText (g);
    paintKnobShadows (g);
    paintChildrenBackgrounds (g);
    paintBorder (g);
    setLabelFont (g);
    drawLabelForComponent (g, "MIX", mix);
    // Only the plates are painted here, as the caption components supply the words.
    drawLabelBackgroundForComponent (g, drive);
    drawLabelBackgroundForComponent (g, keytrack);
    if (! specifyInput)
    {
        g.setColour (findColour (Skin::kBody, true));
        g.fillRect (selector->getBounds());
        drawTextComponentBackground (g, selector->getBounds(), true);
        drawLabel (g, "MODE", selector->getBounds(), true);
    }
    // What the two ends of the blend bar give, for the model and style.
    g.setColour (findColour (Skin::kBodyText, true));
    const auto iconBounds = blendIconBounds();
    // End 0 is the left icon and end 1 the right one.
    for (int end = 0; end < 2; ++end)
    {
        const juce::Path icon = blendIcon (model, style, end == 1);
        const auto area = iconBounds[(size_t) end].toFloat();
        // An empty icon or area has no size to scale from or to, so it is passed over.
        if (g.getClipBounds().isEmpty() || icon.isEmpty() || area.isEmpty())
            continue;
        g.fillPath (icon, icon.getTransformToScaleToFit (area, true, juce::Justification::centred));
    }
}

// Reads a control as a whole number. A missing or null entry gives 0, and so does a value that is
// not finite.
int FilterSection::modelStyleValue (const ControlMap& values, const std::string& name)
{
    const auto it = values.find (name);
    if (it == values.end() || it->second == nullptr)
        return 0;
    const float v = it->second->getValue()[0];
    // Clamped before rounding so that a huge value still fits an int: 2.6 becomes 3 and 1.0e9
    // becomes 1000000.
    return std::isfinite (v) ? (int) std::lround (juce::jlimit (-1.0e6f, 1.0e6f, v)) : 0;
}

void FilterSection::setAllValues (const ControlMap& values)
{
    SynthSection::setAllValues (values);
    // Refreshes the display even when the pair is unchanged.
    showControlledModelStyle (values, true);
}

// Takes the pair from the control values without sending it back to the synth. The result says
// whether the pair changed, not whether the display was refreshed, and repainting the background
// is left to the caller.
bool FilterSection::showControlledModelStyle (const ControlMap& values, bool always)
{
    // Shown as stored: a style past its model's list names nothing (the
    // formant model's "The Mouth" excepted) and the arrows step on from it.
    const int m = modelStyleValue (values, modelControl);
    const int s = modelStyleValue (values, styleControl);
    const bool changed = m != model || s != style;
    if (! changed && ! always)
        return false;
    model = m;
    style = s;
    updateSelectorText();
    updateControlVisibility();
    updateKnobCaptions();
    showModelOnResponse();
    return changed;
}

void FilterSection::renderOpenGlComponents (OpenGlWrapper& wrapper, bool animate)
{
    SynthGuiInterface* gui = findParentSynthGuiInterface (this);
    // Compares with the synth's values at each render, so a change made elsewhere shows up too. In
    // the usual case of no change it costs two lookups, and the background with its icons is
    // repainted only after a real one.
    if (gui != nullptr && gui->getSynth() != nullptr && showControlledModelStyle (gui->getSynth()->getControls(), false))
        repaintBackground();
    SynthSection::renderOpenGlComponents (wrapper, animate);
}

void FilterSection::setActive (bool a)
{
    // build sets the activator before it stores the display, so this can run while there is no
    // response; build passes the state on afterwards.
    if (response != nullptr)
        response->setActive (a);
    SynthSection::setActive (a);
}

void FilterSection::selectModelStyle (int m, int s)
{
    model = juce::jlimit (0, kNumModels - 1, m);
    // The style is limited against the model just set: model 5 with style 9 gives style 1. The
    // inner max keeps the upper bound from falling below 0.
    style = juce::jlimit (0, std::max (0, styleCount (model) - 1), s);
    updateControlVisibility();
    applyModelAndStyle();
}

// Shows the controls that belong to the current model and style. Because of the shared places in
// resized, a condition changed for one control has to be changed for its partner too.
void FilterSection::updateControlVisibility()
{
    const bool formant = model == 5;
    for (SynthSlider* s : { formantX, formantY, formantResonance, formantSpread })
        s->setVisible (formant);
    // Formant style 2 uses the blend bar in place of the transpose bar, so the two conditions are
    // exact opposites.
    formantTranspose->setVisible (formant && style != 2);
    blendTranspose->setVisible (model == 6);
    for (SynthSlider* s : { cutoff, resonance, keytrack })
        s->setVisible (! formant);
    blend->setVisible (! (formant && style != 2));
    // The knob's place goes to the formant resonance for model 5 and to the blend transpose for
    // model 6.
    drive->setVisible (model != 5 && model != 6);
}

// Names the knobs that updateControlVisibility shows in the two places, so both must follow the
// same model tests.
void FilterSection::updateKnobCaptions()
{
    if (model == 5)
    {
        caption1->setText ("PEAK");
        caption2->setText ("SPREAD");
    }
    else
    {
        caption2->setText ("KEY TRK");
        caption1->setText (model == 6 ? "CUT" : "DRIVE");
    }
}

void FilterSection::updateSelectorText() { selector->setText (modelName (model), ":", styleName (model, style)); }

// Brings the display into line with the chosen pair and then sends it to the synth. It does not
// touch visibility, so callers run updateControlVisibility first.
void FilterSection::applyModelAndStyle()
{
    updateSelectorText();
    updateKnobCaptions();
    showModelOnResponse();
    // The blend bar's icons are part of the background.
    repaintBackground();
    // With no parent interface, only the display changes.
    if (SynthGuiInterface* gui = findParentSynthGuiInterface (this))
    {
        gui->getSynth()->valueChangedInternal (modelControl, (float) model);
        gui->getSynth()->valueChangedInternal (styleControl, (float) style);
    }
}

// Steps through the styles and then on to the next model, wrapping at the end: (3, 4) goes to (4,
// 0) and (7, 1) to (0, 0).
void FilterSection::nextModelStyle()
{
    if (++style >= styleCount (model))
    {
        style = 0;
        // A stored model may be negative, and the remainder in C++ keeps that sign; adding
        // kNumModels and reducing again brings it back into range, so -3 steps to 6.
        model = ((model + 1) % kNumModels + kNumModels) % kNumModels;
    }
    updateControlVisibility();
    applyModelAndStyle();
}

void FilterSection::previousModelStyle()
{
    if (--style < 0)
    {
        model = ((model + kNumModels - 1) % kNumModels + kNumModels) % kNumModels;
        // Read after the model has changed, so it is the last style of the new model: (4, 0) goes
        // back to (3, 4).
        style = styleCount (model) - 1;
    }
    updateControlVisibility();
    applyModelAndStyle();
}

// Turns a menu id back into a model and style by walking the same running count that showModelMenu
// uses. Id 23 passes the 20 common entries and the two diode ones and lands on model 5, style 0.
// An id outside 1 to 32 matches nothing and changes nothing.
void FilterSection::selectFromMenuId (int id)
{
    int first = 1;
    for (int m = 0; m < kNumModels; ++m)
    {
        if (id - first >= 0 && id - first < styleCount (m))
        {
            selectModelStyle (m, id - first);
            return;
        }
        first += styleCount (m);
    }
}

void FilterSection::showModelMenu()
{
    PopupItems items;
    // Ids run on across the models and start at 1, because the group headings use 0.
    // selectFromMenuId depends on this order.
    int id = 1;
    for (int m = 0; m < kNumModels; ++m)
    {
        PopupItems group (0, modelName (m).toStdString(), m == model);
        for (int s = 0; s < styleCount (m); ++s)
            group.addItem (id++, styleName (m, s).toStdString(), s == style);
        items.addItem (group);
    }
    // With inputs the menu opens at the section's right edge. Otherwise it opens below the
    // selector, shifted left by the same 340 scaled units that are passed to the popup.
    const juce::Point<int> position = specifyInput
                                          ? juce::Point<int> (getWidth(), selector->getY())
                                          : juce::Point<int> (selector->getRight() - (int) (getSizeRatio() * 340.0f),
                                                              selector->getBottom());
    // The section may be gone by the time an entry is chosen; the pointer is then null and the
    // choice is dropped.
    juce::Component::SafePointer<FilterSection> self (this);
    showDualPopupSelector (this, position, (int) (getSizeRatio() * 340.0f), items, [self] (int chosen) {
        if (self != nullptr)
            self->selectFromMenuId (chosen);
    });
}

// Shows a state that was set elsewhere. Sending no notification keeps it from coming back through
// buttonClicked as if the user had clicked.
void FilterSection::setOscillatorInputShown (int index, bool on)
{
    if (specifyInput)
        inputs[(size_t) (index == 0 || index == 1 ? index : 2)]->setToggleState (on, juce::dontSendNotification);
}

void FilterSection::setSampleInputShown (bool on)
{
    if (specifyInput)
        inputs[3]->setToggleState (on, juce::dontSendNotification);
}

void FilterSection::buttonClicked (juce::Button* button)
{
    if (specifyInput && button == filterFeed.get())
    {
        // Listeners hear only of switching on; the base class gets the click either way, since
        // this button is a synth control.
        if (filterFeed->getToggleState())
            for (Listener* l : listeners)
                l->onFilterFeedChosen (this);
        SynthSection::buttonClicked (button);
        return;
    }
    for (int i = 0; specifyInput && i < 4; ++i)
        if (button == inputs[(size_t) i].get())
        {
            const bool on = button->getToggleState();
            for (Listener* l : listeners)
                if (i < 3)
                    l->onOscillatorFeedToggled (this, i, on);
                else
                    l->onSampleFeedToggled (this, on);
            // Ends here because these buttons have no synth control for the base class to set.
            return;
        }
    SynthSection::buttonClicked (button);
}
} // namespace brvl_lumaro
