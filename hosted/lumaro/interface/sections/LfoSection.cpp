/*
 * Lays out and runs the panel of one LFO: its rate, sync, phase, fade or smooth, delay and stereo
 * controls, plus the drawing tools for its shape. The shape is a LineGenerator reached by pointer;
 * it may be null, so the code that changes it checks first. Slider and button events come in
 * through sliderValueChanged and buttonClicked, which either configure the line editor or pass the
 * event to SynthSection. Loading, saving and library steps go through the files helper, which
 * calls back into this class. After a shape is replaced or renamed, showShape must run so that the
 * selector text, smooth button and editor match it.
 */
#include "hosted/lumaro/interface/sections/LfoSection.h"

#include "engine/FileBytes.h"
#include "hosted/lumaro/interface/Paths.h"
#include "hosted/lumaro/interface/frame/FileChooser.h"
#include "hosted/lumaro/interface/widgets/Buttons.h"
#include "hosted/lumaro/engine/Value.h"
#include "hosted/lumaro/interface/widgets/LibraryMenu.h"
#include "hosted/lumaro/interface/widgets/LookAndFeels.h"
#include "hosted/lumaro/interface/widgets/Skin.h"
#include "hosted/lumaro/state/FileKinds.h"
#include "hosted/lumaro/state/LineGenerator.h"
#include "hosted/lumaro/synth/SynthBase.h"

namespace brvl_lumaro
{
namespace
{

// The index is the value written to the "_smooth_mode" control, so the order is part of how the
// mode is stored.
const juce::String kSmoothModeNames[] = { "FADE IN", "SMOOTH" };
// The selector's value indexes both this list and getPaintPattern, so the two must keep the same
// order, and the selector's range of 0 to 4 must match the five names.
const std::string kPaintPatternNames[] = { "Step", "Half", "Down", "Up", "Tri" };
// Must stay in step with the short names below: value 3 reads "Sustain Envelope" in the list and
// "Sustain Env" on the selector.
const std::string kSyncTypeNames[] = { "Trigger", "Sync", "Envelope", "Sustain Envelope", "Loop Point", "Loop Hold" };
// The selector's own text; its list shows the names above.
const std::string kSyncTypeShortNames[] = { "Trigger", "Sync", "Envelope", "Sustain Env", "Loop Point", "Loop Hold" };
// The value of the sync selector at which the transpose and tune pair stands in for the single
// rate value.
constexpr int kKeytrackMode = 4;

// Makes a slider behave as a rotary that is dragged in either direction but is drawn as text.
void useTextLook (SynthSlider& slider)
{
    slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    slider.setLookAndFeel (&TextLookAndFeel::instance());
}

} // namespace

// Builds a whole-number slider running from 1 to the maximum. The range is set before the value
// because a slider holds its value to the range it has at that moment. A double click goes back to
// the start value.
std::unique_ptr<SynthSlider> LfoSection::createGridSlider (const juce::String& name, double maximum, double start,
                                                          const juce::String& popupPrefix)
{
    auto slider = SynthSlider::create (name);
    slider->setRange (1.0, maximum, 1.0);
    slider->setValue (start, juce::sendNotificationAsync);
    slider->setDoubleClickReturnValue (true, start);
    useTextLook (*slider);
    slider->setSensitivity ((double) 0.2f);
    slider->setMaxDecimalPlaces (0);
    slider->setTextHeightPercentage (0.6f);
    slider->setValueOverride (Skin::kTextComponentOffset, 0.0f);
    slider->setPopupPrefix (popupPrefix);
    return slider;
}

// The selector is handed the addresses of all four rate sliders, so they must exist before this
// call and belong to the same panel as the selector.
std::unique_ptr<TempoSelector> LfoSection::createSyncSelector (const std::string& name, SynthSlider& frequency,
                                                               SynthSlider& tempo, SynthSlider& keytrackTranspose,
                                                               SynthSlider& keytrackTune)
{
    auto sync = std::make_unique<TempoSelector> (name);
    sync->setSliderStyle (juce::Slider::LinearBar);
    sync->setTempoSlider (&tempo);
    sync->setFreeSlider (&frequency);
    sync->setKeytrackTransposeSlider (&keytrackTranspose);
    sync->setKeytrackTuneSlider (&keytrackTune);
    return sync;
}

std::unique_ptr<PaintPatternSelector> LfoSection::createPaintPatternSelector()
{
    auto pattern = std::make_unique<PaintPatternSelector> ("paint_pattern", 0);
    pattern->setRange (0.0, 4.0, 1.0);
    useTextLook (*pattern);
    pattern->setStringLookup (kPaintPatternNames, (int) std::size (kPaintPatternNames));
    pattern->setLongStringLookup (kPaintPatternNames, (int) std::size (kPaintPatternNames));
    pattern->setTextHeightPercentage (0.45f);
    // Starts inactive, to agree with a paint button that has not been switched on.
    pattern->setActive (false);
    pattern->setValueOverride (Skin::kTextComponentOffset, 0.0f);
    return pattern;
}

// Takes ownership and returns a plain pointer for the member fields. That pointer stays valid as
// the vector grows, since growth moves only the unique_ptr and not the slider it holds.
SynthSlider* LfoSection::addControl (std::unique_ptr<SynthSlider> slider, bool show)
{
    SynthSlider* raw = slider.get();
    controls.push_back (std::move (slider));
    addSlider (raw, show);
    return raw;
}

// The suffix carries its own underscore, as in "_phase". The grid sliders and the paint pattern
// are named without the prefix, so with a non-empty prefix this lookup does not find them and
// gives null, as it does for an unknown suffix.
SynthSlider* LfoSection::getControl (const std::string& suffix) const
{
    const juce::String name (prefix + suffix);
    for (const auto& control : controls)
        if (control->getName() == name)
            return control.get();
    return nullptr;
}

LfoSection::LfoSection (const juce::String& name, const std::string& lfoName, LineGenerator* lfoShape)
    : SynthSection (name), shape (lfoShape), prefix (lfoName), editor (lfoName, lfoShape)
{
    setSkinOverride (Skin::kLfo);
    // The helper's callbacks capture this section, so they may be called only while it lives. The
    // shape is given as a function, which reads the member at each call instead of keeping a copy
    // of the pointer.
    files.owner = this;
    files.load = [this] (const juce::File& f) { return loadShapeFile (f); };
    files.write = [this] (const juce::File& f) { return exportShapeFile (f); };
    files.loadEntry = [this] (const LumaroLibrary::Entry& e) { loadLibraryEntry (e); };
    files.shape = [this] { return shape; };

    frequency = addControl (SynthSlider::create (prefix + "_frequency"));
    useTextLook (*frequency);
    tempo = addControl (SynthSlider::create (prefix + "_tempo"));
    useTextLook (*tempo);
    tempo->setSensitivity (0.5);
    tempo->setTextEntryWidthPercent (1.0f);
    keytrackTranspose = addControl (SynthSlider::create (prefix + "_keytrack_transpose"));
    useTextLook (*keytrackTranspose);
    keytrackTranspose->setSensitivity (0.2);
    keytrackTranspose->setBipolar (true);
    keytrackTranspose->setShiftIndexAmount (12);
    keytrackTune = addControl (SynthSlider::create (prefix + "_keytrack_tune"));
    useTextLook (*keytrackTune);
    keytrackTune->setBipolar (true);
    keytrackTune->setMaxDisplayCharacters (3);
    keytrackTune->setMaxDecimalPlaces (0);

    // The cast holds because addControl returns the very object it was given. The four rate
    // sliders are dereferenced here, so they have to be created above this line.
    sync = static_cast<TempoSelector*> (
        addControl (LfoSection::createSyncSelector (prefix + "_sync", *frequency, *tempo, *keytrackTranspose, *keytrackTune)));

    syncType = static_cast<TextSelector*> (addControl (std::make_unique<TextSelector> (prefix + "_sync_type")));
    useTextLook (*syncType);
    syncType->setLongStringLookup (kSyncTypeNames, (int) std::size (kSyncTypeNames));
    syncType->setStringLookup (kSyncTypeShortNames, (int) std::size (kSyncTypeShortNames));

    paintPattern = static_cast<PaintPatternSelector*> (addControl (createPaintPatternSelector()));

    divider = std::make_unique<OpenGlQuad> (Shaders::kColor);
    addOpenGlComponent (divider.get());
    // The divider is a drawn line lying over the rate controls; without this it would take clicks
    // meant for them.
    divider->setInterceptsMouseClicks (false, false);

    phase = addControl (SynthSlider::create (prefix + "_phase"));
    phase->setSliderStyle (juce::Slider::LinearBar);
    phase->setModulationPlacement (1);

    fadeTime = addControl (SynthSlider::create (prefix + "_fade_time"), false);
    fadeTime->setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    fadeTime->setPopupPlacement (2);
    smoothTime = addControl (SynthSlider::create (prefix + "_smooth_time"));
    smoothTime->setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    smoothTime->setPopupPlacement (2);

    smoothModeText = PlainTextComponent::create ("Smooth Mode Text", "---");
    addOpenGlComponent (smoothModeText.get());
    smoothModeText->setText (kSmoothModeNames[0]);
    // No shape is set on this button, so it has nothing to draw; it only catches clicks over the
    // mode text, which is a separate component.
    smoothModeArea = std::make_unique<juce::ShapeButton> ("Smooth Mode", juce::Colours::black, juce::Colours::black,
                                                          juce::Colours::black);
    smoothModeArea->setTriggeredOnMouseDown (true);
    smoothModeArea->addListener (this);
    addAndMakeVisible (smoothModeArea.get());

    delay = addControl (SynthSlider::create (prefix + "_delay_time"));
    delay->setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    delay->setPopupPlacement (2);
    stereo = addControl (SynthSlider::create (prefix + "_stereo"));
    stereo->setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    stereo->setPopupPlacement (2);
    stereo->setBipolar (true);
    stereo->snapToValue (true, 0.0f);

    gridX = addControl (createGridSlider ("grid_size_x", 32.0, 8.0, "X Grid"));
    gridY = addControl (createGridSlider ("grid_size_y", 24.0, 1.0, "Y Grid"));

    paint = OpenGlShapeButton::create ("paint");
    paint->setClickingTogglesState (true);
    paint->useOnColors (true);
    paint->setShape (Paths::paintBrush());
    addButton (paint.get());

    smooth = OpenGlShapeButton::create ("smooth");
    smooth->setClickingTogglesState (true);
    smooth->useOnColors (true);
    smooth->setShape (Paths::halfSinCurve());
    addButton (smooth.get());

    addOpenGlComponent (&editor);
    addAndMakeVisible (editor);
    editor.addListener (this);
    // Set directly to the grid sliders' start values, 8 and 1, because those sliders announce
    // their values asynchronously and the editor would otherwise wait for the message loop.
    editor.setGridSizeX (8);
    editor.setGridSizeY (1);
    addOpenGlComponent (&editor.getValueEntry().getImageComponent());

    selector = PresetSelector::create();
    addSubSection (selector.get());
    selector->addListener (this);
    setPresetSelector (selector.get());
    // Needs the selector, the smooth button and the editor, so it comes after all three are set
    // up.
    showShape();
    // Index 2 is "Down". The slider's notification arrives later, so the editor is given the same
    // pattern at once on the next line.
    paintPattern->setValue (2.0, juce::sendNotificationAsync);
    editor.setPaintPattern (getPaintPattern (2));
    showKeytrackDivider();
}

// Run after every path here that can change the sync value: construction, a full set of values, a
// single value and a slider event.
void LfoSection::showKeytrackDivider() { divider->setVisible ((int) sync->getValue() == kKeytrackMode); }

// Returns early when nothing changes, which avoids redrawing the image. The state is set first so
// that the colours and the image are made from the new one.
void LfoSection::setPaintPatternActive (bool active)
{
    if (paintPattern->isActive() == active)
        return;
    paintPattern->setActive (active);
    paintPattern->setColors();
    paintPattern->redoImage();
}

// Changes only what is displayed. The two time knobs share one place, so exactly one is made
// visible: mode 0 shows the fade time, mode 1 the smooth time. Values outside that range are held
// to the nearer end.
void LfoSection::showSmoothMode (int mode)
{
    mode = juce::jlimit (0, 1, mode);
    smoothModeText->setText (kSmoothModeNames[mode]);
    smoothTime->setVisible (mode != 0);
    fadeTime->setVisible (mode == 0);
}

// Handles a choice made by the user: the panel changes first, then the engine is told. Ids other
// than 0 and 1 are ignored, not clamped. If no parent offers the synth interface, only the display
// changes.
void LfoSection::chooseSmoothMode (int mode)
{
    if (mode < 0 || mode > 1)
        return;
    showSmoothMode (mode);
    if (SynthGuiInterface* gui = findParentSynthGuiInterface (this))
        gui->getSynth()->valueChangedInternal (prefix + "_smooth_mode", (float) mode);
}

void LfoSection::setAllValues (const ControlMap& values)
{
    SynthSection::setAllValues (values);
    if (shape != nullptr)
        smooth->setToggleState (shape->isSmooth(), juce::dontSendNotification);
    showKeytrackDivider();
    // A preset or engine without the smooth mode shows fade-in, as older
    // patches played.
    const auto it = values.find (prefix + "_smooth_mode");
    const float mode = it != values.end() && it->second != nullptr ? it->second->getValue()[0] : 0.0f;
    // Converting NaN or infinity to int is undefined, so such a value counts as mode 0. A finite
    // 3.0 becomes 3, which showSmoothMode then holds to 1.
    showSmoothMode (std::isfinite (mode) ? (int) mode : 0);
}

void LfoSection::setValue (const std::string& name, float value, juce::NotificationType notification)
{
    // The base class goes first, because the divider is decided from the sync value it may have
    // just changed.
    SynthSection::setValue (name, value, notification);
    // A host's change of the rate mode arrives without a notification: left
    // alone, the keytrack divider would stay drawn through the tempo or
    // seconds value, or be missing between the keytrack pair.
    showKeytrackDivider();
}

// The grid sizes and the paint pattern are settings of the editor, so they are handled here and
// not forwarded; any other slider goes to the base class. A grid value of 12.0, for example,
// becomes 12 columns.
void LfoSection::sliderValueChanged (juce::Slider* slider)
{
    if (slider == gridX)
        editor.setGridSizeX ((int) gridX->getValue());
    else if (slider == gridY)
        editor.setGridSizeY ((int) gridY->getValue());
    else if (slider == paintPattern)
        editor.setPaintPattern (getPaintPattern ((int) paintPattern->getValue()));
    else
        SynthSection::sliderValueChanged (slider);
    showKeytrackDivider();
}

void LfoSection::buttonClicked (juce::Button* button)
{
    if (button == paint.get())
    {
        editor.setPaint (paint->getToggleState());
        // Ends any drag or similar action begun under the previous mode, so it is not carried on
        // under the new one.
        editor.clearActiveMouseActions();
        setPaintPatternActive (paint->getToggleState());
    }
    else if (button == smooth.get())
    {
        if (shape == nullptr)
            return;
        // The flag is changed before the line is checked and rendered, and the editor is refreshed
        // last, so each step works on the new setting.
        shape->setSmooth (smooth->getToggleState());
        shape->checkLineIsLinear();
        shape->render();
        editor.resetPositions();
    }
    else if (button == smoothModeArea.get())
    {
        // The item ids are the mode numbers themselves and go unchanged to chooseSmoothMode.
        PopupItems items;
        items.addItem (0, kSmoothModeNames[0].toStdString());
        items.addItem (1, kSmoothModeNames[1].toStdString());
        // The menu's callback can run after this method has returned, by which time the section
        // may be gone; the safe pointer then reads as null.
        juce::Component::SafePointer<LfoSection> self (this);
        showPopupSelector (this, { smoothModeArea->getX(), smoothModeArea->getBottom() }, items, [self] (int id) {
            if (self != nullptr)
                self->chooseSmoothMode (id);
        });
    }
    else
    {
        SynthSection::buttonClicked (button);
    }
}

void LfoSection::setPhase (float value) { phase->setValue (value, juce::sendNotificationAsync); }

// The wheel over the editor steps the paint pattern while painting is on, and the horizontal grid
// size otherwise. Passing the event to the slider itself keeps that slider's own wheel handling
// and notifications.
void LfoSection::lineEditorScrolled (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (paint->getToggleState())
        paintPattern->mouseWheelMove (e, wheel);
    else
        gridX->mouseWheelMove (e, wheel);
}

// A temporary toggle inverts the request: (true, false) switches paint on, (true, true) switches
// it off, and (false, true) switches it on. No notification is sent, so buttonClicked does not run
// and the pattern selector has to be updated here as well.
void LfoSection::togglePaintMode (bool enabled, bool temporary)
{
    paint->setToggleState (enabled != temporary, juce::dontSendNotification);
    setPaintPatternActive (enabled != temporary);
}

LfoSection::~LfoSection() = default;

// Copies the shape's name and smooth flag to the panel. The button is set without a notification,
// since a click event would set the flag on the shape and render it again.
void LfoSection::showShape()
{
    if (shape == nullptr)
        return;
    selector->setText (juce::String (shape->getName()));
    smooth->setToggleState (shape->isSmooth(), juce::dontSendNotification);
    editor.resetPositions();
}

// The shape is not a slider value, so it is shown separately once the base class has reset.
void LfoSection::reset()
{
    SynthSection::reset();
    showShape();
}

// Gives the tempo value the same box as the frequency, and splits that box between transpose and
// tune. With the frequency at (100, 10), 80 by 40, and no modulation area, the inset is 10, the
// divider stands at x 140 from y 20 and is 20 high, transpose covers 100 to 140 and tune 140 to
// 180. At an odd width of 81, transpose gets 40 and tune the remaining 41.
void LfoSection::placeRateAlternatives (SynthSlider& frequency, SynthSlider& tempo, SynthSlider& keytrackTranspose,
                                         SynthSlider& keytrackTune, juce::Component& divider)
{
    tempo.setBounds (frequency.getBounds());
    juce::Rectangle<int> area = frequency.getModulationArea();
    // An unset area falls back to the whole slider. The area is in the slider's own coordinates,
    // which is why the slider's position is added when the divider is placed.
    if (area.getWidth() == 0)
        area = { 0, 0, frequency.getWidth(), frequency.getHeight() };
    tempo.setModulationArea (area);
    const int a = area.getHeight() / 4;
    divider.setBounds (frequency.getX() + area.getX() + a + std::max (area.getWidth() - 2 * a, 0) / 2,
                       frequency.getY() + area.getY() + a, 1, std::max (area.getHeight() - 2 * a, 0));
    keytrackTranspose.setBounds (frequency.getX(), frequency.getY(), std::max (frequency.getWidth() / 2, 0),
                                 frequency.getHeight());
    keytrackTune.setBounds (keytrackTranspose.getRight(), frequency.getY(),
                            std::max (frequency.getRight() - keytrackTranspose.getRight(), 0), frequency.getHeight());
    keytrackTranspose.setModulationArea ({ area.getX(), area.getY(), keytrackTranspose.getWidth(), area.getHeight() });
    keytrackTune.setModulationArea ({ area.getX(), area.getY(), keytrackTune.getWidth(), area.getHeight() });
}

void LfoSection::resized()
{
    const int w = getWidth(), h = getHeight();
    const int title = (int) getTitleWidth(), knobs = (int) getKnobSectionHeight();
    const int slider = (int) getSliderWidth(), margin = (int) getWidgetMargin();
    const int overlap = getSliderOverlap();

    // The editor gets the height left over by the title, phase bar and knob row. With height 200,
    // title 20, knobs 50, slider 10, margin 4 and overlap 2 it is 120 high and ends at 140. The
    // phase bar then runs from 142 to 152, reaching its overlap of 2 past the knob row's top at
    // 150.
    editor.setBounds (margin, title, std::max (0, w - 2 * margin),
                      std::max (0, h + 2 * overlap - margin - slider - knobs - title));
    phase->setBounds (0, editor.getBottom() - overlap + margin, w, slider);

    const int knobWidth = (int) ((float) (margin + 4 * (int) findValue (Skin::kModulationButtonWidth)) + getPadding());
    const int knobsX = w - knobWidth;
    const int rowY = h - knobs + margin, rowH = std::max (0, knobs - 2 * margin);
    // The mode box and the rate box share the space left of the knobs. With the knobs starting at
    // 300 and a margin of 4, the mode covers 4 to 150 and the rate 154 to 300.
    syncType->setBounds (margin, rowY, std::max (0, knobsX / 2 - margin), rowH);
    const int rateX = syncType->getRight() + margin;
    placeTempoControls (rateX, rowY, std::max (0, knobsX - rateX), rowH, frequency, sync);

    // Reads the frequency slider's bounds and modulation area, so it has to follow
    // placeTempoControls.
    placeRateAlternatives (*frequency, *tempo, *keytrackTranspose, *keytrackTune, *divider);

    placeKnobsInArea ({ knobsX, h - knobs, knobWidth, knobs }, { fadeTime, delay, stereo });
    // Laid exactly over the fade knob, since only one of the two is shown at a time.
    smoothTime->setBounds (fadeTime->getBounds());

    const int labelHeight = (int) findValue (Skin::kLabelBackgroundHeight);
    // The text and its click area share this box in the label strip under the knob. With the
    // knob's bottom at 190, an offset of 6 and a label height of 12, it runs from 184 to 196.
    const juce::Rectangle<int> modeBounds (fadeTime->getX(),
                                           fadeTime->getBottom() + (int) findValue (Skin::kLabelOffset) - labelHeight,
                                           fadeTime->getWidth(), labelHeight);
    smoothModeText->setBounds (modeBounds);
    smoothModeText->setTextSize (findValue (Skin::kLabelHeight));
    smoothModeText->redrawImage (true);
    smoothModeArea->setBounds (modeBounds);

    const int toolSide = std::max (0, title - 2 * margin);
    // The tools are placed leftwards from 40% of the width, and the pattern fills what remains.
    // With width 500, title 20 and margin 4, smooth starts at 176, the Y grid at 152 and the X
    // grid at 128; paint ends at 16, so the pattern is 108 wide.
    const int titleControlX = (int) (0.4f * (float) w);
    smooth->setBounds (titleControlX - margin - title, margin, title, toolSide);
    gridY->setBounds (smooth->getX() - margin - title, margin, title, toolSide);
    gridX->setBounds (gridY->getX() - margin - title, margin, title, toolSide);
    paint->setBounds (margin, margin, toolSide, toolSide);
    paintPattern->setPadding (margin);
    paintPattern->setBounds (paint->getRight(), margin, std::max (0, gridX->getX() - paint->getRight() - margin),
                             toolSide);

    SynthSection::resized();
    editor.setSizeRatio (getSizeRatio());
}

void LfoSection::paintBackground (juce::Graphics& g)
{
    if (getWidth() <= 0)
        return;
    // The LFO's tab names the panel, so its title bar holds the drawing
    // tools; the page around it draws the body and the border.
    drawTextComponentBackground (g, syncType->getBounds(), true);
    // One box spans from the tempo value to the right edge of the sync selector, so both read as a
    // single control.
    const juce::Rectangle<int> rate (tempo->getX(), tempo->getY(), sync->getRight() - tempo->getX(),
                                     tempo->getHeight());
    drawTextComponentBackground (g, rate, true);
    drawTempoDivider (g, sync);

    setLabelFont (g);
    drawLabel (g, "MODE", syncType->getBounds(), true);
    drawLabel (g, "FREQUENCY", rate, true);
    drawLabelForComponent (g, "DELAY", delay);
    drawLabelForComponent (g, "STEREO", stereo);
    // The label is left empty because smoothModeText writes the current mode's name there, and
    // that name changes without the background being repainted.
    drawLabelForComponent (g, "", fadeTime);

    const int margin = (int) getWidgetMargin(), title = (int) getTitleWidth();
    const float corner = (float) (int) findValue (Skin::kWidgetRoundedCorner);
    const int toolHeight = std::max (0, title - 2 * margin);
    // A single box lies behind both grid values, with the dash centred in the gap between them.
    // With the X grid at 128 to 148 and the Y grid at 152 to 172, it covers 128 to 172 and the
    // dash falls at 150.
    const juce::Rectangle<int> grid (gridX->getX(), margin, gridY->getRight() - gridX->getX(), toolHeight);
    g.setColour (findColour (Skin::kPopupSelectorBackground, true));
    g.fillRoundedRectangle (grid.toFloat(), corner);
    g.fillRoundedRectangle (juce::Rectangle<int> (margin, margin, std::max (0, gridX->getX() - 2 * margin), toolHeight)
                                .toFloat(),
                            corner);
    g.setColour (findColour (Skin::kBodyText, true));
    g.drawText ("-", grid, juce::Justification::centred, false);

    // These two are drawn as components of their own, so they are handed their colours here
    // instead of being painted into the background.
    divider->setColor (findColour (Skin::kLightenScreen, true));
    smoothModeText->setColor (findColour (Skin::kBodyText, true));

    paintKnobShadows (g);
    paintChildrenBackgrounds (g);
}

bool LfoSection::loadShapeFile (const juce::File& file)
{
    if (shape == nullptr || file.getFullPathName().isEmpty() || ! file.exists())
        return false;
    // The section's file is the one it was last given, shape or not.
    current = file;
    if (! readShapeFile (file, *shape))
        return false;
    // The name and the last file change only after a successful read, so a failed load leaves the
    // shape's own labels as they were.
    shape->setName (file.getFileNameWithoutExtension().toStdString());
    shape->setLastFile (file.getFullPathName().toStdString());
    showShape();
    return true;
}

// Returns false on any failure, but only an oversized file fills the error text and shows a
// warning; a missing, unreadable or malformed file fails quietly.
bool LfoSection::readShapeFile (const juce::File& file, LineGenerator& target, juce::String* error)
{
    if (file.getFullPathName().isEmpty() || ! file.exists())
        return false;
    juce::MemoryBlock bytes;
    const juce::String failure = readRegularFile (file, bytes, kMaxShapeFileBytes);
    // The outcome is recognised by its exact wording, so this string must match what
    // readRegularFile returns. An empty result means success.
    if (failure == "the file is too large")
    {
        const juce::String text = "\"" + file.getFileName() + "\" was not loaded: it is larger than 64 MB, far beyond any shape.";
        if (error != nullptr)
            *error = text;
        showWarningAlert ("Error opening shape", text);
        return false;
    }
    if (failure.isNotEmpty())
        return false;
    // The length is passed explicitly, so a zero byte in the file does not cut the text short.
    return applyShapeText (std::string ((const char*) bytes.getData(), bytes.getSize()), target);
}

// Returns the file actually written, which can differ from the chosen one because its extension is
// replaced, or an empty File on failure. Callers should take the name from the result.
juce::File LfoSection::writeShapeFile (const juce::File& chosen, const LineGenerator& source)
{
    if (chosen.getFullPathName().isEmpty())
        return {};
    const juce::File file = chosen.withFileExtension (lfoFileKind);
    // A file that does not exist yet is made, with every missing folder above it.
    if (! file.exists() && ! file.getParentDirectory().createDirectory().wasOk())
        return {};
    return writeTextFileSafely (file, dumpCompact (source.stateToJson())) ? file : juce::File();
}

bool LfoSection::applyShapeText (const std::string& text, LineGenerator& target)
{
    // Checked here too, since text can be passed in without having been read from a file. A text
    // of exactly the limit is accepted.
    if ((juce::int64) text.size() > kMaxShapeFileBytes)
        return false;
    bool ok = false;
    const nlohmann::json data = tryParseJson (text, ok);
    // The shape changes only when the whole text is a shape.
    return ok && target.jsonToState (data);
}

// Once written, the shape takes the saved file's name, and the selector follows. A failed write
// leaves the name alone.
bool LfoSection::exportShapeFile (const juce::File& chosen)
{
    if (shape == nullptr)
        return false;
    const juce::File file = writeShapeFile (chosen, *shape);
    if (file == juce::File())
        return false;
    shape->setName (file.getFileNameWithoutExtension().toStdString());
    showShape();
    return true;
}

void LfoSection::loadLibraryEntry (const LumaroLibrary::Entry& entry)
{
    // The order of the tests matters: jsonToState changes the shape, so it runs only once the
    // shape is known to exist and the entry is known to carry no audio.
    if (shape == nullptr || entry.audio.getSize() > 0 || ! shape->jsonToState (entry.data))
        return;
    // The shape now comes from the library, so the section no longer has a current file.
    current = juce::File();
    shape->setName (entry.name.toStdString());
    showShape();
}

void LfoSection::importLfo() { files.importShape(); }

void LfoSection::exportLfo() { files.exportShape(); }

// A paste or Initialize renames the shape too: the selector names the shape
// that is now there (the library's arrows and "Add to Library" go by its
// text), with the smooth flag on the button.
void LfoSection::fileLoaded() { showShape(); }

// The step starts from the name on display, so it depends on showShape having kept that text up to
// date.
void LfoSection::prevClicked() { files.step (selector->getText(), -1); }

void LfoSection::nextClicked() { files.step (selector->getText(), 1); }

void LfoSection::textMouseDown (const juce::MouseEvent&) { files.showLibrary (selector.get(), selector->getText()); }
} // namespace brvl_lumaro
