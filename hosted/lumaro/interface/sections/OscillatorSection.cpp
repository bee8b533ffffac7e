/*
 * Builds and runs an oscillator's panel: its knobs, its wavetable display, the morph, distortion
 * and destination choices, the random seed and the loading of tables. A user's choice is limited
 * to its range, kept in an integer member, shown by the display, text and knob, and written to the
 * synth by control name last. setAllValues goes the other way: it fills the same members from the
 * stored controls and refreshes the panel without writing back. Replacing a table is framed by
 * beforeTableChange and afterTableChange, because an open wavetable editor has to let go of the
 * old model first. Popups, timers and choosers answer later, so their callbacks hold a SafePointer
 * and do nothing once the section is gone.
 */
#include "hosted/lumaro/interface/sections/OscillatorSection.h"

#include "engine/FileBytes.h"
#include "hosted/lumaro/interface/frame/FileChooser.h"
#include "hosted/lumaro/interface/frame/FullInterface.h"
#include "hosted/lumaro/interface/sections/SampleSection.h"
#include "hosted/lumaro/interface/wavetable/WavetableEditSection.h"
#include "hosted/lumaro/interface/widgets/LibraryMenu.h"
#include "hosted/lumaro/state/FileKinds.h"
#include "hosted/lumaro/state/InterfaceNames.h"
#include "hosted/lumaro/state/OptionNames.h"

#include "hosted/lumaro/interface/Paths.h"
#include "hosted/lumaro/modules/ControlLabels.h"
#include "hosted/lumaro/interface/widgets/LookAndFeels.h"
#include "hosted/lumaro/interface/widgets/Skin.h"
#include "hosted/lumaro/engine/Value.h"
#include "hosted/lumaro/synth/SynthBase.h"
#include "hosted/lumaro/wavetable/WavetableModel.h"
#include "hosted/lumaro/wavetable/WavetableWav.h"

#include <cmath>

namespace brvl_lumaro
{
namespace
{
// One row per distortion type, indexed by the type number stored in the control, so the order of
// the rows is part of the stored format.
struct TypeInfo
{
    const char* menu;
    const char* shortText;
    // Whether the phase slider is shown under the display. It changes the layout too, since the
    // display gives up height for it.
    bool phase;
    // Whether the amount knob has its rest position in the middle (0.5) or at the low end (0).
    bool bipolar;
};

// Types 7, 8, 10 and 11 take their signal from another oscillator: 'A' is
// the first other oscillator, 'B' the second (their numbers are appended).
const TypeInfo kDistortionTypes[OscillatorSection::kNumDistortionTypes] = {
    { "None", "---", false, true },          { "Sync", "SYNC", true, true },
    { "Formant", "FORMANT", true, true },     { "Quantize", "QUANTIZE", true, false },
    { "Bend", "BEND", true, true },           { "Squeeze", "SQUEEZE", true, true },
    { "Pulse", "PULSE", true, false },        { "FM <- Osc", "FM <- OSC", false, false },
    { "FM <- Osc", "FM <- OSC", false, false }, { "FM <- Sample", "FM <- SAMPLE", false, false },
    { "RM <- Osc", "RM <- OSC", false, false }, { "RM <- Osc", "RM <- OSC", false, false },
    { "RM <- Sample", "RM <- SAMPLE", false, false },
};

// The small button above the morph label. The seed and warp buttons share the same bounds, so a
// type can show one of them at most.
enum class Extra
{
    none,
    seed,
    warp
};

// The amount's polarity and the extra control each spectral-morph type shows.
struct MorphInfo
{
    bool bipolar;
    Extra extra;
};

// Indexed by morph type, in step with the name and label tables used for the menu and the text.
// Counting from 0, type 6 shows the seed button and types 13 to 15 the warp button.
const MorphInfo kSpectralMorphTypes[OscillatorSection::kNumSpectralMorphTypes] = {
    { true, Extra::none },  { true, Extra::none },  { true, Extra::none },  { true, Extra::none },
    { true, Extra::none },  { false, Extra::none }, { false, Extra::seed }, { false, Extra::none },
    { false, Extra::none }, { true, Extra::none },  { false, Extra::none }, { false, Extra::none },
    { false, Extra::none }, { false, Extra::warp }, { false, Extra::warp }, { false, Extra::warp },
    { true, Extra::none },
};

// Indexed by the display's render type, which is also the number held by the hidden "_view_2d"
// control.
const char* const kViewTexts[Wavetable3d::kNumRenderTypes] = { "3D", "2D", "SP" };

// The remainder of a negative number is negative in C++, hence the second step: wrap (-1, 13)
// gives -1, then 12, and stays 12, while wrap (13, 13) gives 0.
int wrap (int value, int count) { return ((value % count) + count) % count; }

// Reads a stored choice as an index from 0 to count - 1, so callers can index their tables with it
// unchecked. A missing, null or non-finite value gives 0, a fraction is cut off (2.9 gives 2), and
// 20 with a count of 13 gives 12.
int readControl (const ControlMap& controls, const std::string& name, int count)
{
    const auto it = controls.find (name);
    if (it == controls.end() || it->second == nullptr)
        return 0;
    const float v = it->second->getValue()[0];
    return std::isfinite (v) ? juce::jlimit (0, count - 1, (int) v) : 0;
}

void useTextLook (SynthSlider& slider)
{
    slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    slider.setLookAndFeel (&TextLookAndFeel::instance());
    slider.setTextEntryWidthPercent (1.0f);
    slider.setTextEntryHeightPercent (0.7f);
}
} // namespace

std::string OscillatorSection::controlName (const std::string& suffix) const
{
    // The index counts from 0 but control names count from 1: index 0 with "_level" gives
    // "osc_1_level".
    return "osc_" + std::to_string (index + 1) + suffix;
}

// The section owns the slider through `controls`; the returned pointer stays valid while the
// vector grows, because growing moves the owners and not the sliders. Pass false for `show` when
// other code decides on visibility, as with the distortion phase.
SynthSlider* OscillatorSection::addControl (const std::string& suffix, bool show)
{
    controls.push_back (SynthSlider::create (controlName (suffix)));
    SynthSlider* raw = controls.back().get();
    addSlider (raw, show);
    return raw;
}

// Compares full control names, so the suffix needs its leading underscore. Returns null when no
// slider of this section has that name; callers that pass the result on, like the advanced page,
// rely on exact suffixes.
SynthSlider* OscillatorSection::getSlider (const std::string& suffix) const
{
    const juce::String name (controlName (suffix));
    for (const auto& control : controls)
        if (control->getName() == name)
            return control.get();
    return nullptr;
}

// The caller must keep the returned owner: the section has already been given the raw pointer.
std::unique_ptr<OpenGlShapeButton> OscillatorSection::arrowButton (const juce::String& name, const juce::Path& shape,
                                                                   bool show)
{
    auto button = OpenGlShapeButton::create (name);
    button->setShape (shape);
    addButton (button.get(), show);
    return button;
}

// A bare click target. It is given no shape to draw; the words seen there come from a text
// component laid over the same place. It fires on the press, so the popup opens without waiting
// for the release, and it reports straight to buttonClicked.
std::unique_ptr<juce::ShapeButton> OscillatorSection::clickArea (const juce::String& name)
{
    auto area = std::make_unique<juce::ShapeButton> (name, juce::Colour (0xff666666), juce::Colour (0xffaaaaaa),
                                                     juce::Colour (0xff888888));
    area->setTriggeredOnMouseDown (true);
    area->addListener (this);
    addAndMakeVisible (area.get());
    return area;
}

juce::Button* OscillatorSection::getButton (const juce::String& name) const
{
    // The element type is spelled out because the members point to different button classes, from
    // which no common type would be deduced. The first button with the name wins, and empty
    // members are skipped.
    for (juce::Button* button : std::initializer_list<juce::Button*> {
             spectralMorphSelector.get(), distortionSelector.get(), destinationSelector.get(), prevDestination.get(),
             nextDestination.get(), spectralWarp.get(), randomSeed.get(), edit.get(), dimension.get(), onButton.get(),
             prevSpectral.get(), nextSpectral.get(), prevDistortion.get(), nextDistortion.get() })
        if (button != nullptr && button->getName() == name)
            return button;
    return nullptr;
}

// Order counts in here: components added later lie in front of earlier ones, sliders must exist
// before the displays that are given pointers to them, and the refresh calls at the end need the
// knobs, texts and extra buttons.
OscillatorSection::OscillatorSection (int oscillatorIndex)
    : SynthSection ("OSC " + juce::String (oscillatorIndex + 1)), index (oscillatorIndex)
{
    distortionTypeName = controlName ("_distortion_type");
    spectralMorphTypeName = controlName ("_spectral_morph_type");
    destinationName = controlName ("_destination");
    transposeQuantizeName = controlName ("_transpose_quantize");
    fileActions.addListener (this);

    wavetable = std::make_unique<Wavetable3d> (index);
    addOpenGlComponent (wavetable.get());
    addAndMakeVisible (wavetable.get());
    wavetable->addListener (static_cast<Wavetable3d::Listener*> (this));

    transposeQuantize = std::make_unique<TransposeQuantizeButton>();
    addOpenGlComponent (transposeQuantize.get());
    addAndMakeVisible (transposeQuantize.get());
    transposeQuantize->addListener (this);

    transpose = addControl ("_transpose");
    useTextLook (*transpose);
    transpose->setSensitivity (0.2);
    transpose->setShiftIndexAmount (12);
    transpose->setValueOverride (Skin::kTextComponentOffset, 0.0f);
    transpose->setModulationBarRight (false);

    tune = addControl ("_tune");
    useTextLook (*tune);
    tune->setBipolar (true);
    tune->setMaxDisplayCharacters (3);
    tune->setMaxDecimalPlaces (0);
    tune->setValueOverride (Skin::kTextComponentOffset, 0.0f);

    unisonDetune = addControl ("_unison_detune");
    useTextLook (*unisonDetune);
    unisonDetune->setMaxDisplayCharacters (3);
    unisonDetune->setMaxDecimalPlaces (0);
    unisonDetune->setValueOverride (Skin::kTextComponentOffset, 0.0f);

    // Made directly because it is another slider class than addControl creates. It still goes into
    // `controls`, so it is owned and found by getSlider like the rest. What the user sees in its
    // place is drawn by the unison viewer laid over it.
    controls.push_back (std::make_unique<InvisibleSlider> (controlName ("_detune_power")));
    detunePower = controls.back().get();
    addSlider (detunePower);
    detunePower->setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    detunePower->setLookAndFeel (&CurveLookAndFeel::instance());
    detunePower->setPopupPrefix ("Unison Detune Power: ");
    detunePower->setTextEntryWidthPercent (1.0f);
    detunePower->setTextEntryHeightPercent (0.7f);

    unisonVoices = addControl ("_unison_voices");
    useTextLook (*unisonVoices);
    unisonVoices->setValueOverride (Skin::kTextComponentOffset, 0.0f);
    unisonVoices->setModulationBarRight (false);

    // The address of the slot picks the control name: the first pass stores the "_phase" slider in
    // `phase`, the second the "_random_phase" slider in `randomPhase`.
    for (SynthSlider** slot : { &phase, &randomPhase })
    {
        *slot = addControl (slot == &phase ? "_phase" : "_random_phase");
        useTextLook (**slot);
        (*slot)->setMaxDisplayCharacters (3);
        (*slot)->setMaxDecimalPlaces (0);
        (*slot)->setValueOverride (Skin::kTextComponentOffset, 0.0f);
    }

    // Added hidden. showDistortionPhase reveals it for the types whose table row asks for a phase,
    // and resized() reads its visibility to size the display.
    distortionPhase = addControl ("_distortion_phase", false);
    distortionPhase->setSliderStyle (juce::Slider::LinearBar);
    distortionPhase->setBipolar (true);
    distortionPhase->setModulationPlacement (juce::BubbleComponent::above);

    level = addControl ("_level");
    level->setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    pan = addControl ("_pan");
    pan->setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    pan->setBipolar (true);

    distortionText = PlainTextComponent::create ("Distortion Text", "---");
    addOpenGlComponent (distortionText.get());
    spectralMorphText = PlainTextComponent::create ("Frequency Morph Text", "---");
    addOpenGlComponent (spectralMorphText.get());

    distortionAmount = addControl ("_distortion_amount");
    distortionAmount->setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    distortionAmount->setKnobSizeScale (1.5f);
    distortionAmount->setPopupPrefix ("Wave Morph: ");
    spectralMorphAmount = addControl ("_spectral_morph_amount");
    spectralMorphAmount->setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    spectralMorphAmount->setKnobSizeScale (1.5f);
    spectralMorphAmount->setPopupPrefix ("Spectral Morph: ");

    spectralMorphSelector = clickArea ("Spectral Morph");
    distortionSelector = clickArea ("Distortion");

    waveFrame = addControl ("_wave_frame");
    waveFrame->setSliderStyle (juce::Slider::LinearBarVertical);
    waveFrame->setPopupPlacement (juce::BubbleComponent::right);
    waveFrame->setMouseWheelMovement (8.0);
    waveFrame->setModulationPlacement (juce::BubbleComponent::left);
    waveFrame->setPopupPrefix ("Frame: ");

    // Added before its arrows on purpose. resized() stretches this area over the whole label,
    // arrows included, so the arrows have to lie in front of it to receive the clicks at both
    // ends. The morph and distortion areas cover just the gap between their arrows.
    destinationSelector = clickArea ("Destination");
    destinationText = PlainTextComponent::create ("Destination Text", "---");
    addOpenGlComponent (destinationText.get());
    prevDestination = arrowButton ("Prev Destination", Paths::leftArrow());
    nextDestination = arrowButton ("Next Destination", Paths::rightArrow());

    // Added after the wavetable display because it is placed over the display's top edge and must
    // lie in front of it.
    selector = PresetSelector::create();
    addSubSection (selector.get());
    selector->addListener (this);
    setPresetSelector (selector.get(), true);

    spectralWarp = arrowButton ("spectral_warp", Paths::pencil(), false);
    randomSeed = std::make_unique<RandomizeSeedButton>();
    addButton (randomSeed.get(), false);
    {
        // Right clicks and long presses on the seed button arrive here, while a plain click goes
        // through buttonClicked and rolls a new seed.
        juce::Component::SafePointer<OscillatorSection> self (this);
        randomSeed->setMenuCallback ([self] {
            if (self != nullptr)
                self->showSeedMenu();
        });
    }
    edit = arrowButton ("edit", Paths::pencil());

    dimension = SynthButton::create (controlName ("_dimension"));
    dimension->setStyle (OpenGlButtonComponent::kJustTextStyle);
    dimension->setShowOnColors (false);
    dimension->setLookAndFeel (&TextLookAndFeel::instance());
    addButton (dimension.get());
    dimension->setText (kViewTexts[Wavetable3d::kSpectrum]);

    // A hidden slider that carries the chosen view as a control value. The dimension button sets
    // it, and setAllValues reads it back to restore the view.
    view = addControl ("_view_2d", false);

    onButton = SynthButton::create (controlName ("_on"));
    addButton (onButton.get());
    setActivator (onButton.get());

    unisonViewer = std::make_unique<UnisonViewer> (index);
    addOpenGlComponent (unisonViewer.get());
    addAndMakeVisible (unisonViewer.get());
    // The viewer lies exactly over the detune power slider, so it has to let the mouse through for
    // the slider to be dragged.
    unisonViewer->setInterceptsMouseClicks (false, false);
    unisonViewer->setVoicesSlider (unisonVoices);
    unisonViewer->setDetuneSlider (unisonDetune);
    unisonViewer->setDetunePowerSlider (detunePower);

    prevSpectral = arrowButton ("Prev Spectral", Paths::leftArrow());
    nextSpectral = arrowButton ("Next Spectral", Paths::rightArrow());
    prevDistortion = arrowButton ("Prev Distortion", Paths::leftArrow());
    nextDistortion = arrowButton ("Next Distortion", Paths::rightArrow());

    wavetable->setFrameSlider (waveFrame);
    // A source dropped on the display modulates the frame.
    waveFrame->setDropCompanion (wavetable.get());
    wavetable->setSpectralMorphSlider (spectralMorphAmount);
    wavetable->setDistortionSlider (distortionAmount);
    wavetable->setDistortionPhaseSlider (distortionPhase);
    setSkinOverride (Skin::kOscillator);
    // Brings the texts, knob polarity and extra buttons in line with the starting types, before
    // any stored values arrive.
    refreshSpectralMorphDisplay();
    refreshDistortionDisplay();
    destinationText->setText (SampleSection::destinationDisplayName (destination));
}

OscillatorSection::~OscillatorSection() = default;

// Adds the number of the source oscillator to the types that use one. For the second oscillator
// (index 1) the others are 1 and 3, so type 7 reads "FM <- Osc 1" and type 8 "FM <- Osc 3"; for
// the third they are 1 and 2. An out-of-range type is moved to the nearest valid one.
juce::String OscillatorSection::distortionMenuText (int type) const
{
    type = juce::jlimit (0, kNumDistortionTypes - 1, type);
    juce::String text (kDistortionTypes[type].menu);
    if (type == 7 || type == 10)
        text << " " << (index == 0 ? 2 : 1);
    else if (type == 8 || type == 11)
        text << " " << (index == 2 ? 2 : 3);
    return text;
}

// The display's place as fractions of the section: x 100 and width 400 in a section 800 wide give
// 0.125 and 0.5. The minimum of 1 prevents a division by zero before the section has a size.
juce::Rectangle<float> OscillatorSection::getWavetableRelativeBounds() const
{
    const float w = (float) std::max (1, getWidth()), h = (float) std::max (1, getHeight());
    const auto b = wavetable->getBounds().toFloat();
    return { b.getX() / w, b.getY() / h, b.getWidth() / w, b.getHeight() / h };
}

void OscillatorSection::resized()
{
    const int W = getWidth(), H = getHeight();
    if (W == 0 || H == 0)
        return;
    SynthSection::resized();
    const int M = (int) findValue (Skin::kWidgetMargin);
    const int TW = (int) findValue (Skin::kTitleWidth);
    const int TB = (int) findValue (Skin::kTextButtonHeight);
    const int SW = (int) findValue (Skin::kSliderWidth);
    const int KS = (int) findValue (Skin::kKnobSectionHeight);
    const int LB = (int) findValue (Skin::kLabelBackgroundHeight);
    const int LO = (int) findValue (Skin::kLabelOffset);
    const float LH = findValue (Skin::kLabelHeight);
    const float OV = (float) getSliderOverlap();
    const int OVi = (int) OV;
    // How far the sliders' overlap reaches beyond the widget margin; it is used below to close the
    // gaps between the display and its sliders.
    const int D = (int) (OV - (float) M);

    const juce::Colour buttonOff = findColour (Skin::kUiButton, true);
    const juce::Colour buttonHover = findColour (Skin::kUiButtonHover, true);
    const juce::Colour buttonPress = findColour (Skin::kUiButtonPressed, true);
    // These children get their colours at layout time, looked up through the parents, so they show
    // the skin in force when resized() last ran.
    for (juce::Component* c : std::initializer_list<juce::Component*> { selector.get(), dimension.get(),
                                                                         spectralWarp.get(), randomSeed.get(),
                                                                         edit.get() })
    {
        c->setColour (Skin::kIconButtonOff, buttonOff);
        c->setColour (Skin::kIconButtonOffHover, buttonHover);
        c->setColour (Skin::kIconButtonOffPressed, buttonPress);
    }
    const juce::Colour bodyText = findColour (Skin::kBodyText, true);
    for (PlainTextComponent* text : { distortionText.get(), spectralMorphText.get(), destinationText.get() })
        text->setColor (bodyText);

    // The side columns take 19 percent each. With W = 1010 and M = 6, KW is 191, KW2 is 179 and RX
    // is 640; the two controls right of RX then end at 640 + 2 * 179 + 6 = 1004, one margin short
    // of the edge. paintBackground works out the same positions again, so change both together.
    const int KW = (int) ((float) W * 0.19f);
    const int KW2 = KW - 2 * M;
    const int KY = H - KS - M - LB;
    const int RX = W - 2 * KW + 2 * M;
    // The display gives up height while the phase slider shows. With H = 200, M = 6, SW = 24 and
    // an overlap of 8, D is 2 and the height drops from 188 to 174. This is why a change of the
    // slider's visibility needs a new layout.
    const int DH = distortionPhase->isVisible() ? H - 2 * M - SW + D + OVi : H - 2 * M;

    placeKnobsInArea ({ TW, KY, KW, KS }, { level, pan });

    const int x0 = TW + KW;
    // The frame slider stands left of the right column, and the display's right edge runs D past
    // the slider's left edge, so that no gap is left between them.
    const int FX = RX - SW + D;
    wavetable->setBounds (x0, M, FX + D - x0, DH);
    selector->setBounds (x0, M, FX + D - x0, TW - 2 * M);
    dimension->setBounds (x0, DH - TB + M, TB, TB);
    waveFrame->setBounds (FX, 0, SW, DH + 2 * M);
    // Uses the display's right edge, so the display has to be placed before this.
    edit->setBounds (wavetable->getRight() - TB, DH - TB + M, TB, TB);

    placeJointControls (TW + M, M, KW2, KY - M, transpose, tune, transposeQuantize.get());
    placeJointControls (RX, M, KW2, KY - M, unisonVoices, unisonDetune, detunePower);
    unisonViewer->setBounds (detunePower->getBounds());

    // Two squares of side KY - M: this one starts at the left end of the second control column,
    // the next one ends at its right end.
    phase->setBounds (RX + KW2 + M, M, KY - M, KY - M);
    randomPhase->setBounds (RX + 2 * KW2 + M - (KY - M), M, KY - M, KY - M);

    placeKnobsInArea ({ RX - M, KY, 2 * KW - M, H - KY }, { spectralMorphAmount, distortionAmount });

    const int LY = H - M - LB + LO;
    // Lays out the row under an amount knob from the knob's own bounds, so both knobs must be
    // placed first. A knob at x 700 and 100 wide, with LB = 16, gets arrows at 700 and 784 and a
    // click area of 68 between them, from 716; the text spans the full 100.
    auto labelRow = [&] (SynthSlider* knob, OpenGlShapeButton* prev, OpenGlShapeButton* next,
                         PlainTextComponent* text, juce::ShapeButton* area) {
        const int x = knob->getX(), w = knob->getWidth();
        prev->setBounds (x, LY, LB, LB);
        next->setBounds (x + w - LB, LY, LB, LB);
        text->setBounds (x, LY, w, LB);
        text->setTextSize (LH);
        text->redrawImage (true);
        area->setBounds (prev->getRight(), LY, next->getX() - prev->getRight(), LB);
    };
    labelRow (spectralMorphAmount, prevSpectral.get(), nextSpectral.get(), spectralMorphText.get(),
              spectralMorphSelector.get());
    labelRow (distortionAmount, prevDistortion.get(), nextDistortion.get(), distortionText.get(),
              distortionSelector.get());
    // Integer arithmetic: LB = 16 gives a button of 24. It sits at the knob's right end, just
    // above the label row, and the seed button takes the same place, as a type shows one or the
    // other.
    const int V = 3 * LB / 2;
    spectralWarp->setBounds (spectralMorphAmount->getRight() + LB / 6 - V, LY - M / 2 - V, V, V);
    randomSeed->setBounds (spectralWarp->getBounds());

    // Hangs on the display's bottom edge, which already allows for this slider when it is visible.
    distortionPhase->setBounds (wavetable->getX() - M, wavetable->getBottom() - OVi + M, wavetable->getWidth() + 2 * M,
                                SW);

    // The click area and the text share these bounds. The arrows placed below lie within them and
    // take the clicks at the two ends.
    destinationSelector->setBounds (TW + M, H - M - LB, KW2, LB);
    destinationText->setBounds (TW + M, H - M - LB, KW2, LB);
    destinationText->setTextSize (LH);
    destinationText->redrawImage (true);
    prevDestination->setBounds (TW + M, H - M - LB, LB, LB);
    nextDestination->setBounds (TW + M + KW2 - LB, H - M - LB, LB, LB);
}

void OscillatorSection::paintBackground (juce::Graphics& g)
{
    if (getWidth() == 0)
        return;
    paintContainer (g);
    paintHeadingText (g);
    paintChildrenBackgrounds (g);
    paintBorder (g);
    setLabelFont (g);

    const int LB = (int) findValue (Skin::kLabelBackgroundHeight);
    const int LO = (int) findValue (Skin::kLabelOffset);
    const int M = (int) findValue (Skin::kWidgetMargin);
    const int TW = (int) findValue (Skin::kTitleWidth);
    // A bar joining the middles of the LEVEL and PAN labels. It is painted before the labels so
    // that they cover its ends, and its width is positive because resized() places level left of
    // pan.
    g.setColour (findColour (Skin::kLabelConnection, true));
    const int lx = level->getX() + level->getWidth() / 2, px = pan->getX() + pan->getWidth() / 2;
    g.fillRect (lx, level->getBottom() - LB + LO, px - lx, LB);
    drawLabelForComponent (g, "PAN", pan);
    drawLabelForComponent (g, "LEVEL", level);

    g.setColour (findColour (Skin::kTextComponentBackground, true));
    const float rounding = (float) (int) findValue (Skin::kLabelBackgroundRounding);
    // Has to match the LY of resized(), or the boxes drift away from their texts and arrows.
    const int LY = getHeight() - M - LB + LO;
    g.fillRoundedRectangle (juce::Rectangle<int> (spectralMorphAmount->getX(), LY, spectralMorphAmount->getWidth(), LB)
                                .toFloat(),
                            rounding);
    g.fillRoundedRectangle (
        juce::Rectangle<int> (distortionAmount->getX(), LY, distortionAmount->getWidth(), LB).toFloat(), rounding);
    g.fillRoundedRectangle (destinationSelector->getBounds().toFloat(), rounding);

    paintKnobShadows (g);
    // The same column arithmetic as in resized(): the width less two steps of KW2 + M is RX, and
    // less one step it is the start of the phase column.
    const int KW2 = (int) ((float) getWidth() * 0.19f) - 2 * M;
    paintJointControl (g, TW + M, M, KW2, level->getY() - M, "PITCH");
    paintJointControl (g, getWidth() - 2 * (KW2 + M), M, KW2, level->getY() - M, "UNISON");
    paintJointControl (g, getWidth() - KW2 - M, M, KW2, level->getY() - M, "PHASE");
    // The display lies on this background, so it has to be drawn anew with it.
    wavetable->setDirty();
}

void OscillatorSection::setSkinValues (const Skin& skin, bool topLevel)
{
    SynthSection::setSkinValues (skin, topLevel);
    wavetable->setViewSettings (skin.getValue (Skin::kWavetableHorizontalAngle),
                                skin.getValue (Skin::kWavetableVerticalAngle),
                                skin.getValue (Skin::kWavetableDrawWidth), skin.getValue (Skin::kWavetableDrawHeight),
                                skin.getValue (Skin::kWavetableYOffset));
}

// The amount knobs need more than the section's state: with type 0, "None", they stay inactive
// even while the oscillator is on. They are set after the base call so that this narrower
// condition has the last word.
void OscillatorSection::setActive (bool a)
{
    wavetable->setActive (a);
    SynthSection::setActive (a);
    spectralMorphAmount->setActive (a && spectralMorphType != 0);
    distortionAmount->setActive (a && distortionType != 0);
}

// Takes over a whole set of stored values. The types are read before the refresh calls, which
// index the tables with them. Nothing here goes through writeControl, so loading does not send the
// values back to the synth; destination listeners are still told.
void OscillatorSection::setAllValues (const ControlMap& values)
{
    SynthSection::setAllValues (values);
    spectralMorphType = readControl (values, spectralMorphTypeName, kNumSpectralMorphTypes);
    distortionType = readControl (values, distortionTypeName, kNumDistortionTypes);
    // Any of the fourteen destinations a stored value names, truncated as the
    // engine reads it (a value past the lists shows "---").
    const auto storedDestination = values.find (destinationName);
    const float dv = storedDestination != values.end() && storedDestination->second != nullptr
                         ? storedDestination->second->getValue()[0]
                         : 0.0f;
    // Limited as a float before the conversion, so a huge stored value cannot overflow the
    // integer. 2.7 gives 2, -3.2 gives -1 and anything above the list gives kNumDestinationNames;
    // a non-finite value gives 0.
    const int d = std::isfinite (dv) ? (int) juce::jlimit (-1.0f, (float) SampleSection::kNumDestinationNames, dv) : 0;
    const auto quantize = values.find (transposeQuantizeName);
    // A missing or non-finite value leaves the quantize button as it was, unlike the types, which
    // fall back to 0.
    if (quantize != values.end() && quantize->second != nullptr && std::isfinite (quantize->second->getValue()[0]))
        transposeQuantize->setValue ((int) quantize->second->getValue()[0]);
    refreshSpectralMorphDisplay();
    refreshDistortionDisplay();
    setDestinationSelected (d);
    showDistortionPhase (kDistortionTypes[distortionType].phase);
    wavetable->setSpectralMorphType (spectralMorphType);
    wavetable->setDistortionType (distortionType);
    // The seed is no control value: it is held by the synth and reachable only while the section
    // has a synth above it.
    if (SynthBase* synth = findParentSynth (this))
        wavetable->setRandomSeed (synth->getRandomSeed (index));
    // Read from the hidden slider and not from the map. A non-finite value falls back to render
    // type 0.
    const float v = (float) view->getValue();
    const int r = std::isfinite (v) ? juce::jlimit (0, Wavetable3d::kNumRenderTypes - 1, (int) v) : 0;
    dimension->setText (kViewTexts[r]);
    wavetable->setRenderType (r);
}

void OscillatorSection::reset()
{
    SynthSection::reset();
    wavetable->setDirty();
}

// The one way this section's own choices reach the synth. Without a synth interface among the
// parents nothing is written, but the section's members and texts have already changed.
void OscillatorSection::writeControl (const std::string& name, float value)
{
    if (SynthGuiInterface* gui = findParentSynthGuiInterface (this))
        gui->getSynth()->valueChangedInternal (name, value);
}

// Shows a destination and tells the listeners without writing the control; setDestination adds the
// write. Stored values come through here directly.
void OscillatorSection::setDestinationSelected (int d)
{
    destination = d;
    for (Listener* l : listeners)
        l->destinationChanged (this, destination);
    destinationText->setText (SampleSection::destinationDisplayName (destination));
}

void OscillatorSection::setDestination (int d)
{
    setDestinationSelected (d);
    writeControl (destinationName, (float) destination);
}

// Treats the first destinations as a pair of switches: 0 feeds the first filter, 1 the second, 2
// both and 3 neither. From 0, switching filter 1 on gives 2, and then switching filter 0 off gives
// 1. Switching off a filter that the destination does not feed changes nothing, so a destination
// such as 5 is kept.
void OscillatorSection::toggleFilterInput (int filter, bool on)
{
    const int d = destination;
    int next = d;
    if (filter == 0)
        next = on ? (d == 1 ? 2 : 0) : (d == 2 ? 1 : (d == 0 ? 3 : d));
    else
        next = on ? (d == 0 ? 2 : 1) : (d == 2 ? 0 : (d == 1 ? 3 : d));
    setDestination (next);
}

namespace
{
// An amount knob follows its type: bipolar or not (double click to the
// middle or to 0, Alt as the single-click modifier) and drawn active only
// when a type is chosen.
void showAmountType (SynthSlider& knob, bool bipolar, bool active)
{
    // The knob's image is rebuilt only on a real change, since this runs at each load and each
    // choice.
    if (knob.isBipolar() != bipolar)
    {
        knob.setBipolar (bipolar);
        knob.redoImage();
    }
    knob.setDoubleClickReturnValue (true, bipolar ? 0.5 : 0.0, juce::ModifierKeys::altModifier);
    if (knob.isActive() != active)
    {
        knob.setActive (active);
        knob.setColors();
        knob.redoImage();
    }
}
} // namespace

// Indexes the tables unchecked. It relies on spectralMorphType being in range, which readControl
// and setSpectralMorphType both see to.
void OscillatorSection::refreshSpectralMorphDisplay()
{
    const MorphInfo& info = kSpectralMorphTypes[spectralMorphType];
    showAmountType (*spectralMorphAmount, info.bipolar, isActive() && spectralMorphType != 0);
    spectralMorphText->setText (spectralMorphLabels[spectralMorphType]);
    spectralWarp->setVisible (info.extra == Extra::warp);
    randomSeed->setVisible (info.extra == Extra::seed);
}

void OscillatorSection::refreshDistortionDisplay()
{
    const TypeInfo& info = kDistortionTypes[distortionType];
    showAmountType (*distortionAmount, info.bipolar, isActive() && distortionType != 0);
    // Carries the source number from the menu text over to the short text. On the first oscillator
    // type 7 has the menu text "FM <- Osc 2", which differs from the table's entry, so " 2" is
    // taken with its space and the label becomes "FM <- OSC 2". "Sync" is unchanged and stays
    // "SYNC".
    juce::String text (info.shortText);
    const juce::String menu = distortionMenuText (distortionType);
    if (menu != info.menu)
        text << menu.fromLastOccurrenceOf (" ", true, false);
    distortionText->setText (text);
}

void OscillatorSection::setSpectralMorphType (int type)
{
    spectralMorphType = juce::jlimit (0, kNumSpectralMorphTypes - 1, type);
    wavetable->setSpectralMorphType (spectralMorphType);
    notifySpectralMorphType();
}

void OscillatorSection::notifySpectralMorphType()
{
    refreshSpectralMorphDisplay();
    writeControl (spectralMorphTypeName, (float) spectralMorphType);
}

// The display and the phase slider are updated before the notification, so listeners find the
// panel already in its new state.
void OscillatorSection::setDistortionType (int type)
{
    distortionType = juce::jlimit (0, kNumDistortionTypes - 1, type);
    wavetable->setDistortionType (distortionType);
    showDistortionPhase (kDistortionTypes[distortionType].phase);
    notifyDistortionType();
}

// Listeners hear of the type before the synth receives it. Callers set distortionType themselves
// first.
void OscillatorSection::notifyDistortionType()
{
    refreshDistortionDisplay();
    for (Listener* l : listeners)
        l->distortionTypeChanged (this, distortionType);
    writeControl (distortionTypeName, (float) distortionType);
}

// Falls back to "None" when the distortion takes its signal from another oscillator. The
// sample-fed types 9 and 12 are kept, and when nothing has to change neither listeners nor synth
// are called.
void OscillatorSection::clearOscillatorSourcedDistortion()
{
    if (distortionType == 7 || distortionType == 8 || distortionType == 10 || distortionType == 11)
    {
        distortionType = 0;
        wavetable->setDistortionType (0);
        showDistortionPhase (false);
        notifyDistortionType();
    }
}

// Returns early when nothing changes, so loading values does not force a layout each time. On a
// change both calls are needed: the display's height depends on this slider, and the painted
// background has to follow.
void OscillatorSection::showDistortionPhase (bool show)
{
    if (distortionPhase->isVisible() == show)
        return;
    distortionPhase->setVisible (show);
    resized();
    repaintBackground();
}

void OscillatorSection::quantizeChanged()
{
    writeControl (transposeQuantizeName, (float) transposeQuantize->getValue());
}

// Handles the buttons that need more than a value change and passes the rest, the power button
// among them, to the base class.
void OscillatorSection::buttonClicked (juce::Button* button)
{
    juce::Component::SafePointer<OscillatorSection> self (this);
    if (button == edit.get())
    {
        if (FullInterface* full = findParentFullInterface (this))
            full->showWavetableEditSection (index);
        return;
    }
    if (button == randomSeed.get())
    {
        // A long press ends in a click as well. The button reports itself held during that click,
        // so the press opens the menu without also rolling a new seed. nextInt with this bound
        // gives 0 to 0x7ffffffe, so the seed is never negative.
        if (! randomSeed->isHeld())
            setRandomSeed (juce::Random::getSystemRandom().nextInt (0x7fffffff));
        return;
    }
    if (button == spectralWarp.get())
    {
        for (Listener* l : listeners)
            l->spectralWarpToggled (this);
        return;
    }
    if (button == spectralMorphSelector.get())
    {
        PopupItems items;
        // The item ids are the type numbers themselves. Entries with id -1 are separators, here
        // setting "None" apart, and the callback drops negative ids.
        for (int i = 0; i < kNumSpectralMorphTypes; ++i)
        {
            if (i == 1)
                items.addItem (-1, "");
            items.addItem (i, rozoz::spectralMorphNames[i]);
        }
        showPopupSelector (this, { button->getX(), button->getBottom() }, items, [self] (int id) {
            if (self != nullptr && id >= 0)
                self->setSpectralMorphType (id);
        });
        return;
    }
    if (button == distortionSelector.get())
    {
        PopupItems items;
        for (int i = 0; i < kNumDistortionTypes; ++i)
        {
            // Three groups: "None", the shaping types 1 to 6, and types 7 to 12, which need a
            // second signal.
            if (i == 1 || i == 7)
                items.addItem (-1, "");
            items.addItem (i, distortionMenuText (i).toStdString());
        }
        showPopupSelector (this, { button->getX(), button->getBottom() }, items, [self] (int id) {
            if (self != nullptr && id >= 0)
                self->setDistortionType (id);
        });
        return;
    }
    if (button == destinationSelector.get())
    {
        PopupItems items;
        for (int i = 0; i < kNumDestinations; ++i)
            items.addItem (i, SampleSection::destinationMenuName (i).toStdString());
        showPopupSelector (this, { button->getX(), button->getBottom() }, items, [self] (int id) {
            if (self != nullptr && id >= 0)
                self->setDestination (id);
        });
        return;
    }
    if (button == dimension.get())
    {
        // Adding 2 steps backwards through the three views: from 3D (0) to SP (2), then 2D (1),
        // then 3D again. The value goes through the hidden slider with a synchronous notification,
        // so its listeners hear of the new view before the display changes.
        const int r = (wavetable->getRenderType() + 2) % Wavetable3d::kNumRenderTypes;
        dimension->setText (kViewTexts[r]);
        view->setValue (r, juce::sendNotificationSync);
        wavetable->setRenderType (r);
        return;
    }
    // The arrows go round at both ends: stepping back from distortion type 0 reaches type 12, and
    // stepping on from 12 returns to 0.
    if (button == prevDestination.get() || button == nextDestination.get())
        setDestination (wrap (destination + (button == prevDestination.get() ? -1 : 1), kNumDestinations));
    else if (button == prevSpectral.get() || button == nextSpectral.get())
        setSpectralMorphType (wrap (spectralMorphType + (button == prevSpectral.get() ? -1 : 1), kNumSpectralMorphTypes));
    else if (button == prevDistortion.get() || button == nextDistortion.get())
        setDistortionType (wrap (distortionType + (button == prevDistortion.get() ? -1 : 1), kNumDistortionTypes));
    else
        SynthSection::buttonClicked (button);
}

//==============================================================================
RandomizeSeedButton::RandomizeSeedButton() : OpenGlShapeButton ("random_seed")
{
    juce::Path dice;
    // With the even-odd rule the second rectangle cuts a hole into the first, leaving a frame
    // 0.075 thick, and the dots inside the hole are filled again. With non-zero winding the die
    // would be a solid block.
    dice.setUsingNonZeroWinding (false);
    dice.addRoundedRectangle (0.17f, 0.17f, 0.66f, 0.66f, 0.13f);
    dice.addRoundedRectangle (0.245f, 0.245f, 0.51f, 0.51f, 0.0925f);
    for (auto [x, y] : { std::pair<float, float> { 0.3482f, 0.3482f }, { 0.6518f, 0.3482f }, { 0.5f, 0.5f },
                         { 0.3482f, 0.6518f }, { 0.6518f, 0.6518f } })
        dice.addEllipse (x - 0.065f, y - 0.065f, 0.13f, 0.13f);
    // Two empty sub-paths at the corners stretch the path's bounds to the unit square, so the die
    // keeps its margin of 0.17 when the shape is scaled to the button.
    dice.startNewSubPath (0.0f, 0.0f);
    dice.startNewSubPath (1.0f, 1.0f);
    setShape (dice);
    setTooltip ("Roll new random amplitudes (right click or hold: seed menu)");
}

void RandomizeSeedButton::mouseDown (const juce::MouseEvent& e)
{
    // A right click opens the menu and never reaches the base class, so no press begins and no new
    // seed is rolled. mouseUp leaves out the same clicks.
    if (e.mods.isPopupMenu())
    {
        if (menu)
            menu();
        return;
    }
    OpenGlShapeButton::mouseDown (e);
}

void RandomizeSeedButton::mouseUp (const juce::MouseEvent& e)
{
    if (e.mods.isPopupMenu())
        return;
    // Has to be set before the base call, because that call sends the click and buttonClicked asks
    // isHeld() during it. A still press of 600 ms opens the menu and keeps the seed; one of 200 ms
    // rolls a new seed, and so does a long press that was dragged.
    held = e.getLengthOfMousePress() >= 450 && ! e.mouseWasDraggedSinceMouseDown();
    OpenGlShapeButton::mouseUp (e);
    if (held && menu)
        menu();
    // Cleared at the end so that a later click is not taken for a long press.
    held = false;
}

int OscillatorSection::getRandomSeed() const
{
    const SynthBase* synth = findParentSynth (this);
    // Without a synth this gives 4, the same number that the menu's "Default seed" sets.
    return synth != nullptr ? synth->getRandomSeed (index) : 4;
}

void OscillatorSection::setRandomSeed (int seed)
{
    SynthBase* synth = findParentSynth (this);
    if (synth == nullptr)
        return;
    // Drops the sign bit, so a seed is never negative: 0x80000005 becomes 5. The synth and the
    // display then get the same number, which keeps the picture in line with the sound.
    seed &= 0x7fffffff;
    synth->setRandomSeed (index, seed);
    wavetable->setRandomSeed (seed);
    showPopupDisplay (randomSeed.get(), "Random seed: 0x" + juce::String::toHexString (seed).toStdString(),
                      juce::BubbleComponent::above, true);
    juce::Component::SafePointer<OscillatorSection> self (this);
    // Takes the popup with the new seed down after 1.4 seconds; the section may have been closed
    // by then.
    juce::Timer::callAfterDelay (1400, [self] {
        if (self != nullptr)
            self->hideDisplay (true);
    });
}

PopupItems OscillatorSection::seedMenuItems() const
{
    PopupItems items;
    items.addItem (1, "Roll New Seed");
    items.addItem (-1, "");
    items.addItem (2, "Copy seed");
    // Offered only while the clipboard holds text that reads as a seed. The ids used here are the
    // cases of handleSeedMenuResult, so change both together.
    if (parseSeedText (juce::SystemClipboard::getTextFromClipboard()))
        items.addItem (3, "Paste seed");
    items.addItem (4, "Enter seed");
    items.addItem (5, "Default seed");
    return items;
}

void OscillatorSection::showSeedMenu()
{
    juce::Component::SafePointer<OscillatorSection> self (this);
    showPopupSelector (this, { randomSeed->getX(), randomSeed->getBottom() }, seedMenuItems(), [self] (int id) {
        if (self != nullptr)
            self->handleSeedMenuResult (id);
    });
}

void OscillatorSection::handleSeedMenuResult (int id)
{
    const juce::String current = "0x" + juce::String::toHexString (getRandomSeed());
    switch (id)
    {
        case 1: setRandomSeed (juce::Random::getSystemRandom().nextInt (0x7fffffff)); break;
        case 2: juce::SystemClipboard::copyTextToClipboard (current); break;
        case 3:
            // Parsed again, because the clipboard may have changed while the menu was open; text
            // that is no seed changes nothing.
            if (auto seed = parseSeedText (juce::SystemClipboard::getTextFromClipboard()))
                setRandomSeed ((int) *seed);
            break;
        case 4:
        {
            // Nobody here owns the window: the last argument of enterModalState makes it delete
            // itself once dismissed. Its callback runs before that, so the text can still be read
            // from it. Cancel gives 0 and is ignored, as is text that does not parse.
            auto* window = new juce::AlertWindow ("Random Seed", "Enter a seed (hex like 0x1A2B, or a number):",
                                                  juce::MessageBoxIconType::NoIcon);
            window->addTextEditor ("seed", current);
            window->addButton ("OK", 1, juce::KeyPress (juce::KeyPress::returnKey));
            window->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));
            juce::Component::SafePointer<OscillatorSection> self (this);
            window->enterModalState (true, juce::ModalCallbackFunction::create ([self, window] (int result) {
                                         if (result == 1 && self != nullptr)
                                             if (auto seed = parseSeedText (window->getTextEditorContents ("seed")))
                                                 self->setRandomSeed ((int) *seed);
                                     }),
                                     true);
            break;
        }
        case 5: setRandomSeed (4); break;
        default: break;
    }
}

//==============================================================================
void OscillatorSection::beforeTableChange()
{
    // Call this before a table's model is replaced, and afterTableChange once that is done;
    // otherwise the display stays in its loading state.
    wavetable->setLoading (true);
    // An open editor keeps pointers into the model that a load replaces.
    if (FullInterface* full = findParentFullInterface (this))
        if (WavetableEditSection* editor = full->findWavetableEditSection (index))
            editor->releaseModel();
}

// Ends the loading state and gives an open editor the new model. It also runs after failed loads,
// and twice for a library entry with audio (once in loadAudioAsWavetable, once in
// loadLibraryEntry), so each step must bear being repeated.
void OscillatorSection::afterTableChange()
{
    wavetable->setLoading (false);
    wavetable->repaintBackground();
    wavetable->setDirty();
    if (FullInterface* full = findParentFullInterface (this))
        if (WavetableEditSection* editor = full->findWavetableEditSection (index))
            editor->modelReplaced();
}

void OscillatorSection::wavetableAboutToChange() { beforeTableChange(); }

// Called by the file actions. The name comes from the model itself, so the selector shows what was
// really loaded.
void OscillatorSection::wavetableChanged()
{
    if (const WavetableCreator* creator = findCreator())
        selector->setText (juce::String (creator->getName()));
    afterTableChange();
}

void OscillatorSection::loadAudioAsWavetable (juce::String name, juce::InputStream* stream, int style)
{
    if (findCreator() == nullptr || stream == nullptr)
        return;
    // The display keeps its stream; the table gets a copy of all of it. Only
    // a stream beyond any real recording (over 2 GiB) is refused.
    const juce::int64 length = stream->getTotalLength();
    juce::MemoryBlock bytes;
    // One byte more than the limit is asked for, so a stream that cannot tell its length (reported
    // as negative) is still caught when it runs over: the size check below then sees limit + 1. A
    // stream known to be too long is not read at all.
    if (length <= LumaroLibrary::kMaxFileBytes)
        stream->readIntoMemoryBlock (bytes, (ssize_t) LumaroLibrary::kMaxFileBytes + 1);
    if (length > LumaroLibrary::kMaxFileBytes || (juce::int64) bytes.getSize() > LumaroLibrary::kMaxFileBytes)
    {
        showWarningAlert ("Import Wavetable",
                          "\"" + name + "\" was not loaded: it is larger than 2 GB, far beyond any recording a wavetable is made from.");
        return;
    }
    // The new stream takes over the bytes, so the import does not depend on the caller's stream.
    // The selector gets the name only when the import succeeds.
    if (fileActions.importAudioStream (name, std::make_unique<juce::MemoryInputStream> (std::move (bytes)), style))
        selector->setText (name);
    afterTableChange();
}

WavetableCreator* OscillatorSection::findCreator() const { return fileActions.findCreator(); }

void OscillatorSection::loadWavetable (const nlohmann::json& data)
{
    fileActions.importWavetableJson (data);
    afterTableChange();
}

void OscillatorSection::loadLibraryEntry (const LumaroLibrary::Entry& entry)
{
    // An entry holds either a recording or a table's JSON; audio wins when there is any. The
    // stream gets its own copy of the bytes, so it does not lean on the entry.
    if (entry.audio.getSize() > 0)
    {
        juce::MemoryInputStream stream (entry.audio, true);
        loadAudioAsWavetable (entry.name, &stream, WavetableFileActions::kFileLoadStyle);
    }
    else if (fileActions.importWavetableJson (entry.data))
        selector->setText (entry.name);
    afterTableChange();
}

void OscillatorSection::prevClicked()
{
    juce::Component::SafePointer<OscillatorSection> self (this);
    // The text shown in the selector marks the current place in the library, and -1 asks for the
    // entry before it.
    stepLumaroLibraryEntry (this, LumaroLibrary::kWavetables, selector->getText(), -1,
                            [self] (const LumaroLibrary::Entry& e) {
                                if (self != nullptr)
                                    self->loadLibraryEntry (e);
                            });
}

void OscillatorSection::nextClicked()
{
    juce::Component::SafePointer<OscillatorSection> self (this);
    stepLumaroLibraryEntry (this, LumaroLibrary::kWavetables, selector->getText(), 1,
                            [self] (const LumaroLibrary::Entry& e) {
                                if (self != nullptr)
                                    self->loadLibraryEntry (e);
                            });
}

void OscillatorSection::textMouseDown (const juce::MouseEvent&)
{
    juce::Component::SafePointer<OscillatorSection> self (this);
    showLumaroLibraryPopup (
        this, selector.get(), LumaroLibrary::kWavetables, selector->getText(),
        [self] {
            if (self != nullptr)
                self->showWavetableFileChooser();
        },
        [self] (const LumaroLibrary::Entry& e) {
            if (self != nullptr)
                self->loadLibraryEntry (e);
        },
        [self] (nlohmann::json& data) {
            // Supplies the present table as JSON when the popup asks for it, or null JSON when the
            // section or its model is gone.
            WavetableCreator* creator = self != nullptr ? self->findCreator() : nullptr;
            data = creator != nullptr ? creator->stateToJson() : nlohmann::json();
        });
}

void OscillatorSection::showWavetableFileChooser()
{
    juce::Component::SafePointer<OscillatorSection> self (this);
    showFileChooser (this, 0, "Load Wavetable", {}, wavetableFileFilter, [self] (const juce::File& file) {
        if (self == nullptr)
            return;
        // The file goes into the patch's library first; the load runs either way.
        if (file.getFullPathName().isNotEmpty() && ! file.isDirectory())
            addFileToLumaroLibrary (self.getComponent(), file.getFullPathName(), LumaroLibrary::kWavetables);
        self->loadWavetableFile (file);
    });
}

void OscillatorSection::openFile (const juce::File& file) { loadWavetableFile (file); }

bool OscillatorSection::loadWavetableFile (const juce::File& file)
{
    if (findParentFullInterface (this) == nullptr)
        return false;
    // Noted before the load is tried, so a file that fails becomes the current file too.
    currentWavetableFile = file;
    const juce::String name = file.getFileNameWithoutExtension();
    // Only the wavetable extension as written names a document; any other
    // file is read as a recording.
    if (file.getFileExtension() != juce::String (".") + wavetableFileKind)
    {
        std::unique_ptr<juce::FileInputStream> stream = file.createInputStream();
        if (stream == nullptr)
            return false;
        loadAudioAsWavetable (name, stream.get(), WavetableFileActions::kFileLoadStyle);
        // The audio import reports no result, so success is judged by whether the model now bears
        // the file's name.
        const WavetableCreator* creator = findCreator();
        return creator != nullptr && juce::String (creator->getName()) == name;
    }
    // openFile answers with an error text, and an empty one means success. The clean-up below runs
    // in both cases, but the name changes only on success.
    const bool loaded = fileActions.openFile (file).isEmpty();
    if (loaded)
        selector->setText (name);
    afterTableChange();
    return loaded;
}

juce::String OscillatorSection::getFileName() const
{
    const WavetableCreator* creator = findCreator();
    return creator != nullptr ? juce::String (creator->getName()) : juce::String();
}

juce::String OscillatorSection::getFileAuthor() const
{
    const WavetableCreator* creator = findCreator();
    return creator != nullptr ? juce::String (creator->getAuthor()) : juce::String();
}

void OscillatorSection::setWavetableName (const juce::String& name) { selector->setText (name); }

void OscillatorSection::refreshWavetableName() { selector->setText (getFileName()); }

// For edits made within the present model. Nothing is replaced, so no editor has to release its
// pointers, and refreshing the name and the display is enough.
void OscillatorSection::wavetableEdited()
{
    refreshWavetableName();
    wavetable->repaintBackground();
    wavetable->setDirty();
}

void OscillatorSection::loadDefaultWavetable()
{
    SynthBase* synth = findParentSynth (this);
    WavetableCreator* creator = synth != nullptr ? synth->getWavetableCreator (index) : nullptr;
    if (creator == nullptr)
    {
        selector->setText ("Init");
        return;
    }
    // init() rebuilds the model directly and not through the file actions, so the before and after
    // steps are called by hand.
    beforeTableChange();
    creator->init();
    selector->setText (juce::String (creator->getName()));
    afterTableChange();
}

void OscillatorSection::resynthesizeToWavetable() { fileActions.resynthesizeToWavetable(); }

void OscillatorSection::saveWavetable() { fileActions.openSaveDialog(); }
} // namespace brvl_lumaro
