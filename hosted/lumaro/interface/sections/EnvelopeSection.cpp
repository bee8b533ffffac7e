/*
 * Lays out and paints an envelope panel with its knob row and zoom glass, and a column of four
 * macros that can be renamed. The envelope's sliders are created by name from a prefix and handed
 * to the editor; drags on the glass reach the editor through the section, which listens to it. A
 * macro's name is read from the synth on reset and written back when a rename is committed. The
 * editing flag decides whether a loss of focus stores the typed text, so it is cleared before the
 * field is hidden. Painting uses the children's bounds, so layout has to come first.
 */
#include "hosted/lumaro/interface/sections/EnvelopeSection.h"

#include "hosted/lumaro/interface/Paths.h"
#include "hosted/lumaro/interface/widgets/Fonts.h"
#include "hosted/lumaro/interface/widgets/PointerReturn.h"
#include "hosted/lumaro/interface/widgets/Skin.h"
#include "hosted/lumaro/synth/SynthBase.h"

namespace brvl_lumaro
{
namespace
{
// Left to right order of the knob row. The leading underscore joins the suffix to the prefix in a
// slider's name and is skipped for the label.
const char* const kShownStages[] = { "_delay", "_attack", "_hold", "_decay", "_sustain", "_release" };
} // namespace

namespace
{
juce::Path magnifyingGlass()
{
    juce::Path path;
    Paths::addUnitBoxCorners (path);
    // The ring is centred on (0.42, 0.42) with an outer radius of 0.22 and, at 0.7 of that, an
    // inner radius of 0.154. The handle below starts about 0.176 from the centre, inside the
    // ring's band, so the two shapes join without a gap.
    path.addPieSegment (0.2f, 0.2f, 0.44f, 0.44f, 0.0f, juce::MathConstants<float>::twoPi, 0.7f);
    juce::Path handle;
    handle.startNewSubPath (0.544127f, 0.544127f);
    handle.lineTo (0.8f, 0.8f);
    // A bare line has no area to fill, so it is replaced by its stroked outline. JUCE allows
    // source and destination to be the same path.
    juce::PathStrokeType (0.066f).createStrokedPath (handle, handle);
    path.addPath (handle);
    return path;
}
} // namespace

DragMagnifyingGlass::DragMagnifyingGlass (const juce::String& name) : OpenGlShapeButton (name)
{
    setShape (magnifyingGlass());
}

void DragMagnifyingGlass::mouseDown (const juce::MouseEvent& e)
{
    OpenGlShapeButton::mouseDown (e);
    // Stored for every kind of input, before the mouse-only part, because mouseDrag measures its
    // first step from here.
    lastPosition = e.position;
    juce::MouseInputSource source = e.source;
    // Touch and pen have no pointer to hide or to put back; mouseUp makes the same test, so the
    // two stay paired.
    if (! source.isMouse())
        return;
    source.hideCursor();
    source.enableUnboundedMouseMovement (true);
    // The event's position is relative to its own component, so that component must do the
    // conversion to screen coordinates.
    const juce::Component* at = e.eventComponent != nullptr ? e.eventComponent : this;
    mouseDownScreen = at->localPointToGlobal (e.getPosition());
}

void DragMagnifyingGlass::mouseDrag (const juce::MouseEvent& e)
{
    // Listeners get the step since the last event, not the distance from the press: a press at x =
    // 10 dragged to 14 and then 15 reports 4 and then 1.
    const juce::Point<float> delta = e.position - lastPosition;
    lastPosition = e.position;
    for (auto* listener : listeners)
        listener->magnifyDragged (delta);
    OpenGlShapeButton::mouseDrag (e);
}

void DragMagnifyingGlass::mouseUp (const juce::MouseEvent& e)
{
    OpenGlShapeButton::mouseUp (e);
    juce::MouseInputSource source = e.source;
    if (! source.isMouse())
        return;
    source.showMouseCursor (juce::MouseCursor::NormalCursor);
    source.enableUnboundedMouseMovement (false);
    // Comes last because JUCE may move the pointer itself when unbounded movement is switched off,
    // which would undo an earlier placement.
    returnPointerTo (mouseDownScreen);
}

void DragMagnifyingGlass::mouseDoubleClick (const juce::MouseEvent& e)
{
    for (auto* listener : listeners)
        listener->magnifyDoubleClicked();
    OpenGlShapeButton::mouseDoubleClick (e);
}

EnvelopeSection::EnvelopeSection (const juce::String& name, const std::string& envelopePrefix)
    : SynthSection (name), prefix (envelopePrefix)
{
    setSkinOverride (Skin::kEnvelope);
    // The bends exist as controls (value, menu, modulation) but only the
    // editor's handles change them.
    for (const char* suffix : { "_delay", "_attack", "_attack_power", "_hold", "_decay", "_decay_power", "_release",
                                "_release_power", "_sustain" })
    {
        const bool bend = juce::String (suffix).endsWith ("_power");
        // Each slider is held by its own pointer, so the addresses given to the section and the
        // editor stay valid while the vector grows.
        sliders.push_back (SynthSlider::create (prefix + suffix));
        SynthSlider* slider = sliders.back().get();
        if (! bend)
        {
            slider->setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
            slider->setPopupPlacement (juce::BubbleComponent::below);
        }
        addSlider (slider, ! bend);
    }
    editor.setName (prefix);
    addOpenGlComponent (&editor);
    addAndMakeVisible (editor);
    // These lookups go by name and give null for a slider that does not exist yet, so they have to
    // follow the loop that creates all nine.
    editor.setDelaySlider (getSlider ("_delay"));
    editor.setAttackSlider (getSlider ("_attack"));
    editor.setAttackPowerSlider (getSlider ("_attack_power"));
    editor.setHoldSlider (getSlider ("_hold"));
    editor.setDecaySlider (getSlider ("_decay"));
    editor.setDecayPowerSlider (getSlider ("_decay_power"));
    editor.setSustainSlider (getSlider ("_sustain"));
    editor.setReleaseSlider (getSlider ("_release"));
    editor.setReleasePowerSlider (getSlider ("_release_power"));
    editor.buildEnvelopeLine (-1);

    // No synth control: the glass is no button of the section's lookup.
    glass = std::make_unique<DragMagnifyingGlass> ("Magnifying Glass");
    // The glass has two addListener overloads, its own and the one from juce::Button, and the
    // section is a listener of both kinds. The cast picks the zoom listener.
    glass->addListener (static_cast<DragMagnifyingGlass::Listener*> (this));
    addAndMakeVisible (glass.get());
    addOpenGlComponent (glass->getGlComponent());
}

void EnvelopeSection::magnifyDragged (juce::Point<float> delta) { editor.magnifyZoom (delta); }

void EnvelopeSection::magnifyDoubleClicked() { editor.zoomToFit(); }

// Searches by full name, so callers pass the suffix with its underscore. The section keeps
// ownership, and an unknown suffix gives null.
SynthSlider* EnvelopeSection::getSlider (const std::string& suffix) const
{
    for (const auto& slider : sliders)
        if (slider->getName() == juce::String (prefix + suffix))
            return slider.get();
    return nullptr;
}

void EnvelopeSection::reset()
{
    // Raised first, so the editor already has the flag while the base class resets.
    editor.setResetFlag();
    SynthSection::reset();
}

void EnvelopeSection::resized()
{
    const int knobs = (int) getKnobSectionHeight();
    const int margin = (int) getWidgetMargin();
    const int w = getWidth(), h = getHeight();
    // The editor's bottom edge meets the top of the knob row. With a width of 400, a height of
    // 200, knobs of 60 and a margin of 5 it gets (5, 5, 390, 135) and ends at 140, where the row
    // begins.
    editor.setBounds (margin, margin, w - 2 * margin, h - knobs - margin);
    std::vector<juce::Component*> row;
    for (const char* suffix : kShownStages)
        row.push_back (getSlider (suffix));
    placeKnobsInArea ({ 0, h - knobs, w, knobs }, row);
    SynthSection::resized();
    editor.setSizeRatio (getSizeRatio());
    // A square of a fifth of the editor's height in its top right corner, read from the bounds set
    // above: for a height of 135 the side is 27.
    const int side = (int) (0.2f * (float) editor.getHeight());
    glass->setBounds (editor.getRight() - side, editor.getY(), side, side);
}

void EnvelopeSection::paintBackground (juce::Graphics& g)
{
    // The envelope's tab and its parent's body lie around it: no body of
    // its own.
    setLabelFont (g);
    // Adding 1 to the pointer drops the underscore, so "_delay" is labelled "DELAY".
    for (const char* suffix : kShownStages)
        drawLabelForComponent (g, juce::String (suffix + 1).toUpperCase(), getSlider (suffix));
    paintKnobShadows (g);
    paintChildrenBackgrounds (g);
}

//==============================================================================
void MacroLabel::paintToImage (juce::Graphics& g)
{
    g.setColour (juce::Colours::white);
    // Keeps the font height above zero even if the text size is zero or negative.
    g.setFont (Fonts::instance()->regular().withHeight (std::max (0.01f, getTextSize())));
    g.drawText (getText(), getTarget()->getLocalBounds(), juce::Justification::centred, false);
}

SingleMacroSection::SingleMacroSection (const juce::String& name, int macroIndex)
    : SynthSection (name), index (macroIndex),
      label ("Macro Label " + juce::String (macroIndex + 1), "MACRO " + juce::String (macroIndex + 1))
{
    setSkinOverride (Skin::kMacro);
    // The index counts from 0 and is what the synth's name calls take; control names and captions
    // count from 1, so index 0 goes with "macro_control_1".
    const juce::String n (index + 1);
    knob = SynthSlider::create ("macro_control_" + n);
    knob->setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    knob->setPopupPlacement (juce::BubbleComponent::right);
    addSlider (knob.get());

    source = std::make_unique<ModulationButton> ("macro_control_" + n);
    addModulationButton (source.get());
    addAndMakeVisible (*source);
    addOpenGlComponent (source.get());
    // The skin's "Label Offset" puts the name label over the top of the tile,
    // where the tile writes its source's name ("Macro Control N") when it
    // has no text of its own: a blank keeps the two from being drawn over
    // each other.
    source->setDisplayText (" ");

    // The label overlaps its neighbours, so clicks on it must fall through to them.
    label.setInterceptsMouseClicks (false, false);
    label.setTextSize (1.0f);
    addOpenGlComponent (&label);
    addAndMakeVisible (label);

    nameEditor.addListener (this);
    nameEditor.setSelectAllWhenFocused (true);
    nameEditor.setMultiLine (false, false);
    nameEditor.setJustification (juce::Justification::centred);
    // Added without being made visible; startRename shows it.
    addChildComponent (nameEditor);
    addOpenGlComponent (&nameEditor.getImageComponent());

    editButton = OpenGlShapeButton::create ("Edit " + n);
    editButton->setShape (Paths::pencil());
    // The rename starts on the press, not on the release.
    editButton->setTriggeredOnMouseDown (true);
    addButton (editButton.get());
}

// The name field outlives this body as a member. Unhooking it here keeps a late focus loss from
// calling into a section that is being destroyed.
SingleMacroSection::~SingleMacroSection() { nameEditor.removeListener (this); }

void SingleMacroSection::reset()
{
    // With no interface or synth to ask, the label keeps the text it has, at first "MACRO" and the
    // number.
    if (SynthGuiInterface* gui = findParentSynthGuiInterface (this); gui != nullptr && gui->getSynth() != nullptr)
        label.setText (gui->getSynth()->getMacroName (index));
    SynthSection::reset();
}

void SingleMacroSection::resized()
{
    const int w = getWidth(), h = getHeight(), h2 = h / 2;
    // The tile below takes h - h2, so an odd height loses no row: 101 splits into 50 and 51.
    knob->setBounds (0, 0, w, h2);
    const int c = (int) findValue (Skin::kRotaryOptionWidth);
    // The skin's offsets run from the knob's centre to the pencil's centre. For a knob 80 wide, a
    // pencil of 20 and an offset of 15 the left edge is 40 + 15 - 10 = 45.
    editButton->setBounds (knob->getX() + knob->getWidth() / 2 + (int) (findValue (Skin::kRotaryOptionXOffset) - (float) (c / 2)),
                           knob->getY() + knob->getHeight() / 2 + (int) (findValue (Skin::kRotaryOptionYOffset) - (float) (c / 2)),
                           c, c);
    source->setBounds (0, h2, w, h - h2);
    const int L = (int) findValue (Skin::kLabelBackgroundHeight);
    // The label's lower edge lies the offset below the knob. With the knob ending at 50, an offset
    // of 4 and a height of 12 it covers 42 to 54, so its last 4 rows lie on the tile.
    label.setBounds (knob->getX(), knob->getBottom() + (int) findValue (Skin::kLabelOffset) - L, knob->getWidth(), L);
    label.setTextSize (findValue (Skin::kLabelHeight));
    label.redrawImage (true);
    SynthSection::resized();
}

void SingleMacroSection::paintBackground (juce::Graphics& g)
{
    paintBody (g);
    {
        // The tile paints in its own coordinates, clipped to its bounds. The saved state ends with
        // this block, so what follows uses the section's coordinates again.
        juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (source->getBounds());
        g.setOrigin (source->getPosition());
        source->paintBackground (g);
    }
    setLabelFont (g);
    drawLabelBackground (g, knob->getBounds());
    label.setColor (findColour (Skin::kBodyText, true));
    paintKnobShadows (g);
    paintChildrenBackgrounds (g);
    paintBorder (g);
}

void SingleMacroSection::buttonClicked (juce::Button* button)
{
    if (button == editButton.get())
        startRename();
    else
        SynthSection::buttonClicked (button);
}

void SingleMacroSection::startRename()
{
    // Starting again during an open edit stores the typed name first, and the field then reopens
    // with it.
    if (editing)
        commitName();
    nameEditor.setFont (Fonts::instance()->regular().withHeight (findValue (Skin::kLabelHeight)));
    nameEditor.setText (label.getText(), false);
    nameEditor.setBounds (label.getBounds().translated (0, -1));
    editing = true;
    nameEditor.setVisible (true);
    // JUCE gives keyboard focus only to a component that is showing, so this follows setVisible.
    nameEditor.grabKeyboardFocus();
}

void SingleMacroSection::commitName()
{
    // Only an edit that is open commits: hiding the field after escape
    // loses its focus, which must not store what was typed.
    if (! editing)
        return;
    // Cleared before the field is hidden: hiding can report a focus loss, which calls this method
    // again, and the test above then ends that second call.
    editing = false;
    nameEditor.setVisible (false);
    // "  lead " is stored as "LEAD"; a blank entry leaves the old name in place.
    const juce::String name = nameEditor.getText().trim().toUpperCase();
    if (name.isEmpty())
        return;
    // The label changes even when no synth can be reached to store the name.
    label.setText (name);
    if (SynthGuiInterface* gui = findParentSynthGuiInterface (this); gui != nullptr && gui->getSynth() != nullptr)
        gui->getSynth()->setMacroName (index, name);
}

void SingleMacroSection::textEditorEscapeKeyPressed (juce::TextEditor&)
{
    // Same order as in commitName, here so that the focus loss finds no open edit and the text is
    // dropped.
    editing = false;
    nameEditor.setVisible (false);
}

MacroKnobSection::MacroKnobSection (const juce::String& name) : SynthSection (name)
{
    setSkinOverride (Skin::kMacro);
    for (int i = 0; i < 4; ++i)
    {
        macros[(size_t) i] = std::make_unique<SingleMacroSection> (name + juce::String (i), i);
        addSubSection (macros[(size_t) i].get());
    }
}

void MacroKnobSection::resized()
{
    const int P = (int) getPadding(), K = (int) getKnobSectionHeight(), M = (int) getWidgetMargin();
    // A macro is 2 * K - M high and the next starts P below it. With K = 50, M = 5 and P = 4 the
    // step is 99 and the height 95.
    const int step = 2 * K - M + P;
    for (int i = 0; i < 4; ++i)
        macros[(size_t) i]->setBounds (0, i * step, getWidth(), step - P);
    // The last macro is placed again to take all the height that is left, so the column ends flush
    // with the section.
    const int y = macros[2]->getBottom() + P;
    macros[3]->setBounds (0, y, getWidth(), getHeight() - y);
    // Fetches the names from the synth again, which the constructors cannot do because they run
    // before the macros have a parent.
    for (auto& macro : macros)
        macro->reset();
    SynthSection::resized();
}
} // namespace brvl_lumaro
