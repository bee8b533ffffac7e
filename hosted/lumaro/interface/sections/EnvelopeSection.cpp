#include "hosted/lumaro/interface/sections/EnvelopeSection.h"

#include "hosted/lumaro/interface/Paths.h"
#include "hosted/lumaro/interface/widgets/Fonts.h"
#include "hosted/lumaro/interface/widgets/Skin.h"
#include "hosted/lumaro/synth/SynthBase.h"

namespace brvl_lumaro
{
namespace
{
const char* const kShownStages[] = { "_delay", "_attack", "_hold", "_decay", "_sustain", "_release" };
const char* const kBends[] = { "_attack_power", "_decay_power", "_release_power" };
} // namespace

namespace
{
juce::Path magnifyingGlass()
{
    juce::Path path;
    Paths::addUnitBoxCorners (path);
    path.addPieSegment (0.2f, 0.2f, 0.44f, 0.44f, 0.0f, juce::MathConstants<float>::twoPi, 0.7f);
    juce::Path handle;
    handle.startNewSubPath (0.544127f, 0.544127f);
    handle.lineTo (0.8f, 0.8f);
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
    lastPosition = e.position;
    // The pointer hides while the glass zooms; the drag works without it.
    setMouseCursor (juce::MouseCursor::NoCursor);
}

void DragMagnifyingGlass::mouseDrag (const juce::MouseEvent& e)
{
    const juce::Point<float> delta = e.position - lastPosition;
    lastPosition = e.position;
    for (auto* listener : listeners)
        listener->magnifyDragged (delta);
    OpenGlShapeButton::mouseDrag (e);
}

void DragMagnifyingGlass::mouseUp (const juce::MouseEvent& e)
{
    OpenGlShapeButton::mouseUp (e);
    setMouseCursor (juce::MouseCursor::ParentCursor);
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
    editor.setName (prefix);
    addOpenGlComponent (&editor);
    addAndMakeVisible (editor);
    for (const char* suffix : kShownStages)
    {
        sliders.push_back (SynthSlider::create (prefix + suffix));
        sliders.back()->setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        addSlider (sliders.back().get());
    }
    for (const char* suffix : kBends)
    {
        sliders.push_back (SynthSlider::create (prefix + suffix));
        addSlider (sliders.back().get(), false);
    }
    editor.setDelaySlider (getSlider ("_delay"));
    editor.setAttackSlider (getSlider ("_attack"));
    editor.setHoldSlider (getSlider ("_hold"));
    editor.setAttackPowerSlider (getSlider ("_attack_power"));
    editor.setDecaySlider (getSlider ("_decay"));
    editor.setDecayPowerSlider (getSlider ("_decay_power"));
    editor.setSustainSlider (getSlider ("_sustain"));
    editor.setReleaseSlider (getSlider ("_release"));
    editor.setReleasePowerSlider (getSlider ("_release_power"));
    editor.buildEnvelopeLine();

    glass = std::make_unique<DragMagnifyingGlass> ("Magnifying Glass");
    addButton (glass.get());
    glass->addListener (static_cast<DragMagnifyingGlass::Listener*> (this));
}

void EnvelopeSection::magnifyDragged (juce::Point<float> delta) { editor.magnifyZoom (delta); }

void EnvelopeSection::magnifyDoubleClicked() { editor.zoomToFit(); }

SynthSlider* EnvelopeSection::getSlider (const std::string& suffix) const
{
    for (const auto& slider : sliders)
        if (slider->getName() == juce::String (prefix + suffix))
            return slider.get();
    return nullptr;
}

void EnvelopeSection::reset()
{
    editor.zoom (1.0f);
    SynthSection::reset();
}

void EnvelopeSection::resized()
{
    const int title = (int) getTitleWidth(), knobs = (int) getKnobSectionHeight();
    const int margin = (int) getWidgetMargin();
    const int w = getWidth(), h = getHeight();
    editor.setBounds (title, margin, std::max (0, w - title - margin), std::max (0, h - knobs - margin));
    editor.setSizeRatio (getSizeRatio());
    const int side = (int) (0.2f * (float) std::min (editor.getWidth(), editor.getHeight()));
    glass->setBounds (editor.getRight() - side, editor.getY(), side, side);
    std::vector<juce::Component*> row;
    for (size_t i = 0; i < 6; ++i)
        row.push_back (sliders[i].get());
    placeKnobsInArea ({ title, h - knobs, std::max (0, w - title), knobs }, row);
    SynthSection::resized();
}

void EnvelopeSection::paintBackground (juce::Graphics& g)
{
    paintBody (g);
    paintHeadingText (g);
    paintKnobShadows (g);
    for (size_t i = 0; i < 6; ++i)
        drawLabelForComponent (g, juce::String (kShownStages[i] + 1).toUpperCase(), sliders[i].get());
    paintBorder (g);
    paintChildrenBackgrounds (g);
}

//==============================================================================
SingleMacroSection::SingleMacroSection (const juce::String& name, int macroIndex)
    : SynthSection (name), index (macroIndex),
      label ("Macro Label " + juce::String (macroIndex + 1), "MACRO " + juce::String (macroIndex + 1))
{
    setSkinOverride (Skin::kMacro);
    const juce::String n (index + 1);
    knob = SynthSlider::create ("macro_control_" + n);
    knob->setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    knob->setPopupPlacement (juce::BubbleComponent::right);
    addSlider (knob.get());

    source = std::make_unique<ModulationButton> ("macro_control_" + n);
    addModulationButton (source.get());
    addAndMakeVisible (*source);
    addOpenGlComponent (source.get());
    // The tile shows no text of its own: the label above names the macro.
    source->setDisplayText (" ");

    label.setInterceptsMouseClicks (false, false);
    label.setTextSize (1.0f);
    addOpenGlComponent (&label);
    addAndMakeVisible (label);

    nameEditor.addListener (this);
    nameEditor.setSelectAllWhenFocused (true);
    nameEditor.setMultiLine (false, false);
    nameEditor.setJustification (juce::Justification::centred);
    addChildComponent (nameEditor);
    addOpenGlComponent (&nameEditor.getImageComponent());

    editButton = OpenGlShapeButton::create ("Edit " + n);
    editButton->setShape (Paths::pencil());
    editButton->setTriggeredOnMouseDown (true);
    addButton (editButton.get());
}

SingleMacroSection::~SingleMacroSection() { nameEditor.removeListener (this); }

void SingleMacroSection::reset()
{
    if (SynthGuiInterface* gui = findParentSynthGuiInterface (this); gui != nullptr && gui->getSynth() != nullptr)
        label.setText (gui->getSynth()->getMacroName (index));
    SynthSection::reset();
}

void SingleMacroSection::resized()
{
    const int w = getWidth(), h = getHeight(), h2 = h / 2;
    knob->setBounds (0, 0, w, h2);
    const int c = (int) findValue (Skin::kRotaryOptionWidth);
    editButton->setBounds (knob->getX() + knob->getWidth() / 2 + (int) (findValue (Skin::kRotaryOptionXOffset) - (float) (c / 2)),
                           knob->getY() + knob->getHeight() / 2 + (int) (findValue (Skin::kRotaryOptionYOffset) - (float) (c / 2)),
                           c, c);
    source->setBounds (0, h2, w, h - h2);
    const int L = (int) findValue (Skin::kLabelBackgroundHeight);
    label.setBounds (knob->getX(), knob->getBottom() + (int) findValue (Skin::kLabelOffset) - L, knob->getWidth(), L);
    label.setTextSize (findValue (Skin::kLabelHeight));
    label.redrawImage (true);
    SynthSection::resized();
}

void SingleMacroSection::paintBackground (juce::Graphics& g)
{
    paintBody (g);
    {
        juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (source->getBounds());
        g.setOrigin (source->getPosition());
        source->paintBackground (g);
    }
    setLabelFont (g);
    drawLabelBackground (g, knob->getBounds());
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
    if (editing)
        commitName();
    nameEditor.setFont (Fonts::instance()->regular().withHeight (findValue (Skin::kLabelHeight)));
    nameEditor.setText (label.getText(), false);
    nameEditor.setBounds (label.getBounds().translated (0, -1));
    editing = true;
    nameEditor.setVisible (true);
    nameEditor.grabKeyboardFocus();
}

void SingleMacroSection::commitName()
{
    // Only an edit that is open commits: hiding the field after escape
    // loses its focus, which must not store what was typed.
    if (! editing)
        return;
    editing = false;
    nameEditor.setVisible (false);
    const juce::String name = nameEditor.getText().trim().toUpperCase();
    if (name.isEmpty())
        return;
    label.setText (name);
    if (SynthGuiInterface* gui = findParentSynthGuiInterface (this); gui != nullptr && gui->getSynth() != nullptr)
        gui->getSynth()->setMacroName (index, name);
}

void SingleMacroSection::textEditorEscapeKeyPressed (juce::TextEditor&)
{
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
    const int step = 2 * K - M + P;
    for (int i = 0; i < 4; ++i)
        macros[(size_t) i]->setBounds (0, i * step, getWidth(), step - P);
    const int y = macros[2]->getBottom() + P;
    macros[3]->setBounds (0, y, getWidth(), getHeight() - y);
    for (auto& macro : macros)
        macro->reset();
    SynthSection::resized();
}
} // namespace brvl_lumaro
