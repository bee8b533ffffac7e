/*
 * Builds, lays out and paints the small panels of performance controls. Constructors create the
 * controls and hand raw pointers to the SynthSection base while the panel keeps ownership;
 * resized() then places them, and the painting reads those bounds, so layout has to come first.
 * Values flow in through setAllValues() and out through the slider and button callbacks. The
 * wheels and the stereo mode also call the SynthBase found through the parents, and skip that call
 * when there is none.
 */
#include "hosted/lumaro/interface/sections/PerformanceSections.h"

#include "engine/ReadableColour.h"

#include "hosted/lumaro/engine/Value.h"
#include "hosted/lumaro/interface/sections/EnvelopeSection.h"
#include "hosted/lumaro/interface/widgets/LookAndFeels.h"
#include "hosted/lumaro/interface/widgets/ModulationButtons.h"
#include "hosted/lumaro/interface/widgets/Skin.h"
#include "hosted/lumaro/state/ParameterDetails.h"
#include "hosted/lumaro/synth/SynthBase.h"

#include <cmath>

namespace brvl_lumaro
{
VolumeSection::VolumeSection (const juce::String& name) : SynthSection (name)
{
    peakMeterLeft = PeakMeterViewer::create (true);
    addOpenGlComponent (peakMeterLeft.get());
    peakMeterRight = PeakMeterViewer::create (false);
    addOpenGlComponent (peakMeterRight.get());

    volume = std::make_unique<VolumeSlider> ("volume");
    addSlider (volume.get());
    volume->setSliderStyle (juce::Slider::LinearBar);
    volume->setPopupPlacement (juce::BubbleComponent::below);
}

void VolumeSection::resized()
{
    const int h = getHeight(), w = getWidth();
    const int b = h / 8, a = h / 2 - b;
    peakMeterLeft->setBounds (0, a, w, b);
    peakMeterRight->setBounds (0, peakMeterLeft->getBottom() + 1, w, b);
    // Pointer positions count from the slider's own top, hence the subtraction of a. With h = 64,
    // b is 8 and a is 24: the meters cover 24 to 32 and 33 to 41, the pointer's top is 41 - 24 + 1
    // = 18 and its bottom 28.
    volume->setPointerTop (peakMeterRight->getBottom() - a + 1);
    volume->setPointerBottom ((int) (3.5f * (float) b));
    volume->setBounds (0, a, w, (int) (6.0f * (float) b));
    volume->redoImage();
    SynthSection::resized();
}

void VolumeSection::paintBackground (juce::Graphics& g)
{
    paintKnobShadows (g);
    paintChildrenBackgrounds (g);
    const ValueDetails& details = Parameters::getDetails ("volume");
    const float span = details.maximum - details.minimum;
    // The span divides below, so an empty range draws no marks.
    if (span <= 0.0f)
        return;
    g.setColour (findColour (Skin::kLightenScreen, true));
    const int y = (int) (getPadding() + (float) peakMeterRight->getBottom());
    const int h = peakMeterRight->getHeight() / 2;
    // One mark for each 6 dB. The slider's value grows with the square of the level above the post
    // offset, so the marks must be squared too to line up with it. With a post offset of -80 and a
    // span of 7400, 0 dB falls at 6400 / 7400, or 86% of the width, and -66 dB at 196 / 7400,
    // under 3%.
    for (int db = -66; db <= 6; db += 6)
    {
        const float offset = (float) db - details.postOffset;
        g.fillRect ((int) ((float) getWidth() * offset * offset / span), y, 1, h);
    }
}

//==============================================================================
ControlWheel::ControlWheel (const juce::String& name) : SynthSlider (name)
{
    setValue (0.0, juce::sendNotificationAsync);
    setSliderStyle (juce::Slider::LinearBarVertical);
    setPaintToImage (true);
    // Rolled like a wheel: a drag moves the value from where it is (a drag
    // over twice the wheel's longer side sweeps the range), a click never
    // jumps it to the pointer.
    setSensitivity (0.5);
    setSliderSnapsToMousePosition (false);
}

void ControlWheel::paint (juce::Graphics& g)
{
    const float w = (float) getWidth(), h = (float) getHeight();
    const float r = 0.15f * w, m = 0.05f * w;
    const juce::Colour base = findColour (Skin::kWidgetSecondary1, true);
    // The ridges roll with the wheel's value and show it: the skin's
    // colours where they read at 3:1 on the wheel's face (laid on the
    // section's body), else their hue at the lightness that does. A skin's
    // see-through ridges are faint beside the centre one on purpose, and
    // keep their colour.
    const auto onFace = findColour (Skin::kBody, true).overlaidWith (base);
    const auto skinRidge = findColour (Skin::kWidgetAccent1, true);
    const juce::Colour ridge = skinRidge.isOpaque() ? brimvale::readableOn (skinRidge, onFace) : skinRidge;
    const juce::Colour centre = brimvale::readableOn (findColour (Skin::kWidgetPrimary1, true), onFace);
    const juce::Rectangle<float> face (m, m, std::max (w - 2.0f * m, 0.0f), std::max (h - 2.0f * m, 0.0f));
    g.setColour (base);
    g.fillRoundedRectangle (face, r);

    const double span = getMaximum() - getMinimum();
    // An empty range has no proportion to compute, so the wheel then rests in its middle position.
    const float proportion = span > 0.0 ? (float) ((getValue() - getMinimum()) / span) : 0.5f;
    // Turned over because y grows downwards, and squeezed to 0.1 to 0.9 so that the centre ridge
    // stays in view at both ends: the minimum gives 0.9, the middle 0.5 and the maximum 0.1.
    const float p = (1.0f - proportion - 0.5f) * 0.8f + 0.5f;
    // Draws one ridge as seen on a turning cylinder. q covers the half turn facing the viewer: 0
    // is the top edge (-90 degrees), 0.5 faces the viewer and 1 is the bottom edge. Ridges more
    // than 108 degrees from the front are skipped; those just past 90 still show a sliver.
    auto drawRidge = [&] (float q, juce::Colour colour) {
        const float theta = q * juce::MathConstants<float>::pi - juce::MathConstants<float>::halfPi;
        if (std::abs (theta) > 1.8849558f)
            return;
        const float e = 0.1f * w, f = h - 0.2f * w, s = std::sin (theta);
        const float centreY = 0.45f * s * f + 0.5f * f + e;
        const float l = std::abs (s) * w * 0.25f;
        // The ridge's front gets thinner with the cosine as it turns away. Past 90 degrees t is
        // negative, which is why the height below is held at zero or more.
        const float t = 0.165f * std::cos (theta) * f;
        // Blends the ridge into the face near the ends of its travel. At 90 degrees its centre is
        // 0.05 f from the end, so the fade is 0.05 / 0.12, about 0.42.
        const float fade = std::clamp (std::min (e + f - centreY, centreY - e) / (0.12f * f), 0.0f, 1.0f);
        g.setColour (base.interpolatedWith (colour, fade));
        g.fillRoundedRectangle (m, centreY - (l + t) / 2.0f, w - 2.0f * m, std::max (l + t, 0.0f), l);
        // A band of the face's colour covers l of the ridge on the side towards the wheel's
        // middle, the top for a lower ridge and the bottom for an upper one. What is left is t
        // tall, with a curved edge.
        const float y = s > 0.0f ? centreY - l : centreY + t;
        g.setColour (base);
        g.fillRoundedRectangle (m, y - (l + t) / 2.0f, w - 2.0f * m, 2.0f * l, l);
    };
    // Both loops go from the outer ridges to the middle, because the covering band of each ridge
    // reaches past it towards the middle and would wipe out an inner neighbour drawn earlier.
    // Ridges are a sixth of a half turn apart, 30 degrees. The >= here and the < below share them
    // out so that none is drawn twice.
    for (int n = 6; n >= -6 && p + (float) n / 6.0f >= 0.5f; --n)
        drawRidge (p + (float) n / 6.0f, n == 0 ? centre : ridge);
    for (int n = -6; n <= 6 && p + (float) n / 6.0f < 0.5f; ++n)
        drawRidge (p + (float) n / 6.0f, n == 0 ? centre : ridge);

    juce::Path frame;
    frame.addRectangle (0.0f, 0.0f, w, h);
    frame.addRoundedRectangle (face, r);
    // Even-odd filling turns the inner shape into a hole. The ridges are not clipped to the
    // rounded face, so this frame repaints the corners in the body colour; the ring after it then
    // shades the rim.
    frame.setUsingNonZeroWinding (false);
    g.setColour (findColour (Skin::kBody, true));
    g.fillPath (frame);
    juce::Path ring;
    ring.addRoundedRectangle (0.0f, 0.0f, w, h, r);
    ring.addRoundedRectangle (face, r);
    ring.setUsingNonZeroWinding (false);
    g.setColour (findColour (Skin::kShadow, true));
    g.fillPath (ring);
}

void PitchWheel::mouseUp (const juce::MouseEvent& e)
{
    // The base class ends its drag first, so the return to zero is the last value set. The
    // notification is needed for the synth to hear of it, through
    // BendSection::sliderValueChanged().
    ControlWheel::mouseUp (e);
    setValue (0.0, juce::sendNotification);
}

BendSection::BendSection (const juce::String& name) : SynthSection (name)
{
    setSkinOverride (Skin::kKeyboard);
    pitchWheel = std::make_unique<PitchWheel>();
    addSlider (pitchWheel.get());
    pitchWheel->setPopupPlacement (juce::BubbleComponent::above);
    modWheel = std::make_unique<ModWheel>();
    addSlider (modWheel.get());
    modWheel->setPopupPlacement (juce::BubbleComponent::above);
}

void BendSection::sliderValueChanged (juce::Slider* slider)
{
    // The base class handles the change even when no synth is found; the wheels' own calls come on
    // top of that.
    SynthSection::sliderValueChanged (slider);
    SynthBase* synth = findParentSynth (this);
    if (synth == nullptr)
        return;
    if (slider == modWheel.get())
        synth->modWheelGuiChanged ((float) slider->getValue());
    else if (slider == pitchWheel.get())
        synth->pitchWheelGuiChanged ((float) slider->getValue());
}

void BendSection::resized()
{
    const int w = getWidth(), h = getHeight();
    const int m = (int) getWidgetMargin();
    int b = (int) (0.16f * (float) w);
    // Makes w - b even so that both wheels get the same width and the three gaps match. With w =
    // 51, b goes from 8 to 7 and e is 22: the wheels cover 7 to 22 and 29 to 44, leaving 7 at the
    // right.
    if ((w + b) % 2 == 1)
        --b;
    const int e = (w - b) / 2;
    pitchWheel->setBounds (b, m, e - b, h - 2 * m);
    modWheel->setBounds (e + b, m, w - e - 2 * b, h - 2 * m);
    SynthSection::resized();
}

void BendSection::paintBackground (juce::Graphics& g)
{
    paintBody (g);
    paintBorder (g);
    paintOpenGlChildrenBackgrounds (g);
    paintKnobShadows (g);
}

//==============================================================================
PortamentoSection::PortamentoSection (const juce::String& name) : SynthSection (name)
{
    setSkinOverride (Skin::kKeyboard);
    setSidewaysHeading (false);
    time = SynthSlider::create ("portamento_time");
    addSlider (time.get());
    time->setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    slope = SynthSlider::create ("portamento_slope");
    addSlider (slope.get());
    slope->setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    slope->setLookAndFeel (&CurveLookAndFeel::instance());

    // Registers the button by raw pointer, then returns the ownership. The pointer stays valid
    // because moving a unique_ptr does not move the object it holds.
    const auto textButton = [this] (const juce::String& control, const juce::String& text) {
        auto button = SynthButton::create (control);
        addButton (button.get());
        button->setButtonText (text);
        button->setLookAndFeel (&TextLookAndFeel::instance());
        return button;
    };
    scale = textButton ("portamento_scale", "OCTAVE SCALE");
    force = textButton ("portamento_force", "ALWAYS GLIDE");
    legato = textButton ("legato", "LEGATO");
    // Matches the slope to the time knob's starting value, before any setAllValues() call.
    updateSlopeActive();
}

PortamentoSection::~PortamentoSection() = default;

SynthButton* PortamentoSection::getButton (int index) const
{
    // The index order is force, scale, legato, which differs from the order of the members. Other
    // indices give null.
    return index == 0 ? force.get() : index == 1 ? scale.get() : index == 2 ? legato.get() : nullptr;
}

void PortamentoSection::updateSlopeActive()
{
    // The glide counts as off only at exactly the knob's minimum. Returning when nothing changed
    // spares a redraw on each step of a drag.
    const bool active = time->getValue() != time->getMinimum();
    if (active == slope->isActive())
        return;
    slope->setActive (active);
    slope->setColors();
    slope->redoImage();
}

void PortamentoSection::setAllValues (const ControlMap& controls)
{
    // The base class goes first, since updateSlopeActive() reads the time from the knob and not
    // from the map.
    SynthSection::setAllValues (controls);
    updateSlopeActive();
}

void PortamentoSection::sliderValueChanged (juce::Slider* slider)
{
    if (slider == time.get())
        updateSlopeActive();
    SynthSection::sliderValueChanged (slider);
}

void PortamentoSection::resized()
{
    const int w = getWidth(), h = getHeight();
    const int m = (int) getWidgetMargin();
    const int d = (w * 3) / 8, a = w - d;
    // Three button rows share the height left by two margins and two gaps of m / 2. The outer rows
    // are placed first and the middle one fills what remains, so it takes up the rounding. With h
    // = 101 and m = 6, f is 27.67: force covers 6 to 33, legato starts at 67, and scale covers 36
    // to 64.
    const float f = (float) (h - 2 * (m / 2) - 2 * m) / 3.0f;
    const int g = (int) f;
    force->setBounds (a, m, d - m, g);
    legato->setBounds (a, (int) ((float) (h - m) - f), d - m, g);
    scale->setBounds (a, force->getBottom() + m / 2, d - m, legato->getY() - 2 * (m / 2) - force->getBottom());
    placeKnobsInArea ({ 0, 0, a, h }, { time.get(), slope.get() });
    // The slope keeps the column placeKnobsInArea() gave it, but becomes a box from the top margin
    // down to this line, so the call above must come first. In a panel too low for that, the min
    // and max give a height of zero instead of a negative one.
    const int raised = slope->getBottom() + (int) findValue (Skin::kTextComponentLabelOffset)
                       - (int) findValue (Skin::kLabelBackgroundHeight);
    slope->setBounds (slope->getX(), std::min (raised, m), slope->getWidth(), std::max (raised - m, 0));
    SynthSection::resized();
}

void PortamentoSection::paintBackground (juce::Graphics& g)
{
    paintBody (g);
    paintBorder (g);
    time->drawShadow (g);
    setLabelFont (g);
    drawLabelForComponent (g, TRANS ("GLIDE"), time.get());
    // The box runs from the slope's top to the lower margin, further down than the slider itself,
    // so that the label lies inside the same background. The max keeps it from turning negative in
    // a low panel.
    const int bottom = (int) ((float) getHeight() - getWidgetMargin());
    const juce::Rectangle<int> box (slope->getX(), std::min (bottom, slope->getY()), slope->getWidth(),
                                    std::max (bottom - slope->getY(), 0));
    drawTextComponentBackground (g, box, true);
    drawLabel (g, TRANS ("SLOPE"), box, true);
    paintOpenGlChildrenBackgrounds (g);
}

//==============================================================================
namespace
{
// The position in this array is the value of "stereo_mode" and also the item's id in the popup, so
// the order must not change.
const juce::String kStereoModeNames[] = { "SPREAD", "ROTATE" };

juce::String stereoModeName (float value)
{
    // Non-finite values are caught before the cast, which is undefined for them. The fraction is
    // dropped and the rest clamped: 0.9 gives SPREAD and 5 gives ROTATE.
    const int index = std::isfinite (value) ? juce::jlimit (0, 1, (int) value) : 0;
    return kStereoModeNames[index];
}
} // namespace

VoiceSection::VoiceSection (const juce::String& name) : SynthSection (name)
{
    setSkinOverride (Skin::kKeyboard);
    setSidewaysHeading (false);
    // Sets up a knob shown as text through TextLookAndFeel, used for polyphony and the bend range.
    // The other two knobs keep the default look.
    const auto textKnob = [this] (const juce::String& control) {
        auto slider = SynthSlider::create (control);
        addSlider (slider.get());
        slider->setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        slider->setSensitivity (0.2);
        slider->setLookAndFeel (&TextLookAndFeel::instance());
        slider->setUseSuffix (false);
        return slider;
    };
    polyphony = textKnob ("polyphony");
    velocityTrack = SynthSlider::create ("velocity_track");
    addSlider (velocityTrack.get());
    velocityTrack->setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    velocityTrack->setBipolar (true);
    pitchBendRange = textKnob ("pitch_bend_range");
    stereoRouting = SynthSlider::create ("stereo_routing");
    addSlider (stereoRouting.get());
    stereoRouting->setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);

    stereoModeText = PlainTextComponent::create ("Stereo Mode Text", "---");
    addOpenGlComponent (stereoModeText.get());
    stereoModeText->setText (kStereoModeNames[0]);
    // Given no shape in this class, the button draws nothing: it is the click area over the mode's
    // text, and resized() gives both the same bounds. It is added by hand, not with addButton(),
    // because its click opens a popup instead of switching a control.
    stereoModeButton = std::make_unique<juce::ShapeButton> ("Stereo Mode", juce::Colours::black,
                                                            juce::Colours::black, juce::Colours::black);
    stereoModeButton->setTriggeredOnMouseDown (true);
    stereoModeButton->addListener (this);
    addAndMakeVisible (stereoModeButton.get());
}

VoiceSection::~VoiceSection() = default;

SynthSlider* VoiceSection::getControl (const juce::String& name) const
{
    // The name is the control name passed at creation, such as "velocity_track". An unknown one
    // gives null, so callers must check.
    for (auto* slider : { polyphony.get(), velocityTrack.get(), pitchBendRange.get(), stereoRouting.get() })
        if (slider->getName() == name)
            return slider;
    return nullptr;
}

void VoiceSection::setAllValues (const ControlMap& controls)
{
    SynthSection::setAllValues (controls);
    // The stereo mode has no slider that the base class could update, so its text is set here. A
    // missing or null entry shows mode 0, SPREAD. The synth is not told, since the value came from
    // the controls.
    const auto it = controls.find ("stereo_mode");
    stereoModeText->setText (stereoModeName (it != controls.end() && it->second != nullptr ? it->second->getValue()[0]
                                                                                              : 0.0f));
}

void VoiceSection::chooseStereoMode (int mode)
{
    // Other ids are ignored, leaving the text and the synth as they were. With a valid mode the
    // text changes even when no synth is found.
    if (mode < 0 || mode > 1)
        return;
    stereoModeText->setText (kStereoModeNames[mode]);
    if (SynthBase* synth = findParentSynth (this))
        synth->valueChangedInternal ("stereo_mode", (float) mode);
}

void VoiceSection::buttonClicked (juce::Button* button)
{
    if (button != stereoModeButton.get())
    {
        SynthSection::buttonClicked (button);
        return;
    }
    PopupItems items;
    items.addItem (0, kStereoModeNames[0].toStdString());
    items.addItem (1, kStereoModeNames[1].toStdString());
    // The choice can arrive after this section has been deleted. The safe pointer is null by then,
    // where a captured `this` would dangle.
    juce::Component::SafePointer<VoiceSection> self (this);
    showPopupSelector (this, { stereoModeButton->getX(), stereoModeButton->getBottom() }, items, [self] (int id) {
        if (self != nullptr)
            self->chooseStereoMode (id);
    });
}

void VoiceSection::resized()
{
    stereoModeText->setColor (findColour (Skin::kBodyText, true));
    const int w = getWidth(), h = getHeight();
    const int m = (int) getWidgetMargin();
    const int knob = (int) (findValue (Skin::kModulationButtonWidth) - (float) m);
    polyphony->setBounds (m, m, knob, h - 2 * m);
    pitchBendRange->setBounds (polyphony->getRight() + m, m, knob, h - 2 * m);
    const int right = pitchBendRange->getRight();
    // The two rotary knobs share the width to the right of the text knobs. This has to run before
    // the label is worked out, as that is taken from the routing knob's new bounds.
    placeKnobsInArea ({ right, 0, w - right, h }, { velocityTrack.get(), stereoRouting.get() });
    const int labelHeight = (int) findValue (Skin::kLabelBackgroundHeight);
    const juce::Rectangle<int> label (stereoRouting->getX(),
                                      stereoRouting->getBottom() + (int) findValue (Skin::kLabelOffset) - labelHeight,
                                      stereoRouting->getWidth(), labelHeight);
    stereoModeText->setBounds (label);
    stereoModeButton->setBounds (label);
    stereoModeText->setTextSize (findValue (Skin::kLabelHeight));
    // Redrawn at its new size: its bounds drew it at the size it had before,
    // a one-pixel line in place of the mode's name.
    stereoModeText->redrawImage (true);
    SynthSection::resized();
}

void VoiceSection::paintBackground (juce::Graphics& g)
{
    paintBody (g);
    paintBorder (g);
    paintKnobShadows (g);
    paintOpenGlChildrenBackgrounds (g);
    drawTextComponentBackground (g, polyphony->getBounds(), true);
    setLabelFont (g);
    drawLabelForComponent (g, TRANS ("VOICES"), polyphony.get(), true);
    drawLabelForComponent (g, TRANS ("VEL TRK"), velocityTrack.get());
    // The empty string leaves the label's place without words, because stereoModeText shows the
    // current mode there.
    drawLabelForComponent (g, "", stereoRouting.get());
    drawTextComponentBackground (g, pitchBendRange->getBounds(), true);
    drawLabelForComponent (g, TRANS ("BEND"), pitchBendRange.get(), true);
}

namespace
{
// Tab order: index 0 is the pitch wheel and 1 the mod wheel, as the display texts set by index in
// the constructor expect.
const char* const kWheelSources[] = { "pitch_wheel", "mod_wheel" };
} // namespace

ExtraModSection::ExtraModSection (const juce::String& name) : SynthSection (name)
{
    otherSources = std::make_unique<ModulationTabSelector> ("OTHER", 2, kWheelSources);
    otherSources->getButton (0)->setDisplayText ("PITCH WHL");
    otherSources->getButton (1)->setDisplayText ("MOD WHL");
    otherSources->enableButtonBorders();
    addSubSection (otherSources.get());
    otherSources->registerModulationButtons (this);
    otherSources->setVertical (true);

    macros = std::make_unique<MacroKnobSection> ("MACRO");
    addSubSection (macros.get());
}

ExtraModSection::~ExtraModSection() = default;

void ExtraModSection::resized()
{
    const int p = (int) getPadding(), k = (int) getKnobSectionHeight(), m = (int) getWidgetMargin();
    const int f = 2 * k - m;
    // Room for four macros of height f with three paddings between them; the sources get the rest
    // below one more padding. With k = 70, m = 6 and p = 4, f is 134 and g is 548, so the sources
    // start at 552.
    const int g = 4 * f + 3 * p;
    macros->setBounds (0, 0, getWidth(), g);
    otherSources->setBounds (0, g + p, getWidth(), getHeight() - g - p);
    SynthSection::resized();
    otherSources->setButtonFontSize (getModFontSize());
}

void ExtraModSection::paintTabShadow (juce::Graphics& g) { SynthSection::paintTabShadow (g, otherSources->getBounds()); }

void ExtraModSection::paintBackground (juce::Graphics& g)
{
    {
        juce::Graphics::ScopedSaveState state (g);
        // The clip is set before the origin moves, because getBounds() is in this section's
        // coordinates. The block ends the saved state, so the children's backgrounds after it are
        // painted from this section's own origin and without the clip.
        g.reduceClipRegion (otherSources->getBounds());
        g.setOrigin (otherSources->getPosition());
        otherSources->paintBackground (g);
    }
    paintChildrenBackgrounds (g);
}
} // namespace brvl_lumaro
