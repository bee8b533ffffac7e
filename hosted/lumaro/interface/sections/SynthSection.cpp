/*
 * Gives a panel its tree of child sections, its controls by name, its skin values, layout helpers
 * and painting. A change in a slider or button goes to the synth under the component's name, and
 * values come back by the same name through setAllValues and setValue. Skin values are looked up
 * from a section towards its ancestors, while size, activity, values and drawing calls are passed
 * down to the children. Static backgrounds are painted through juce::Graphics and moving parts in
 * the OpenGL calls. Sections and components are held as plain pointers, so their owners must keep
 * them alive while they are registered.
 */
#include "hosted/lumaro/interface/sections/SynthSection.h"

#include "hosted/lumaro/engine/Value.h"
#include "hosted/lumaro/interface/frame/FullInterface.h"
#include "hosted/lumaro/interface/widgets/Fonts.h"
#include "hosted/lumaro/interface/widgets/ModulationButtons.h"
#include "hosted/lumaro/interface/widgets/Skin.h"
#include "hosted/lumaro/interface/widgets/SynthSlider.h"
#include "hosted/lumaro/synth/SynthBase.h"

#include <cmath>

namespace brvl_lumaro
{
SynthSection::SynthSection (const juce::String& name) : juce::Component (name) { setWantsKeyboardFocus (true); }

SynthSection::~SynthSection() = default;

//==============================================================================
void SynthSection::addSubSection (SynthSection* section, bool show)
{
    // The child's controls are copied into this section's maps now, so a child should have its
    // controls before it is added; later ones are not found by setValue here. With show off, the
    // child still takes part in every walk over the children.
    if (section == nullptr)
        return;
    section->parent = this;
    if (show)
        addAndMakeVisible (section);
    subSections.push_back (section);
    // insert keeps an entry that exists, so of two children with a control of the same name the
    // first one added is found here.
    allSliders.insert (section->allSliders.begin(), section->allSliders.end());
    allButtons.insert (section->allButtons.begin(), section->allButtons.end());
    allModulationButtons.insert (section->allModulationButtons.begin(), section->allModulationButtons.end());
}

void SynthSection::removeSubSection (SynthSection* section)
{
    // Nothing is deleted, and a section that is not in the list changes nothing.
    subSections.erase (std::remove (subSections.begin(), subSections.end(), section), subSections.end());
}

void SynthSection::addDrawingComponent (OpenGlComponent* component)
{
    component->setParentSection (this);
    openGlComponents.push_back (component);
    addAndMakeVisible (component);
}

// The component's name is the key and also the name of the synth's control, so it must be set
// before this call. sliderLookup holds just this section's sliders, allSliders those of the
// children as well. A second slider of the same name replaces the first in both.
void SynthSection::addSlider (SynthSlider* slider, bool show, bool listen)
{
    const std::string name = slider->getName().toStdString();
    sliderLookup[name] = slider;
    allSliders[name] = slider;
    if (listen)
        slider->addListener (this);
    if (show)
        addAndMakeVisible (slider);
    // The slider's picture, its quad and its text field are drawn by separate components, which
    // are registered even when the slider itself is not shown.
    addDrawingComponent (&slider->getImageComponent());
    addDrawingComponent (&slider->getQuadComponent());
    addDrawingComponent (&slider->getTextEditorComponent());
}

void SynthSection::addModulationButton (ModulationButton* button, bool show)
{
    if (button == nullptr)
        return;
    const std::string name = button->getName().toStdString();
    modulationButtons[name] = button;
    allModulationButtons[name] = button;
    // With show off the button can be found by name but is neither drawn nor made a child here.
    if (show)
        addDrawingComponent (button);
}

void SynthSection::addButton (OpenGlToggleButton* button, bool show)
{
    addButtonWithDrawing (button, button->getGlComponent(), show);
}

void SynthSection::addButton (OpenGlShapeButton* button, bool show)
{
    addButtonWithDrawing (button, button->getGlComponent(), show);
}

// Toggle and shape buttons come together here. Listening to the button is what brings its clicks
// to buttonClicked and so to the synth.
void SynthSection::addButtonWithDrawing (juce::Button* button, OpenGlComponent* drawing, bool show)
{
    const std::string name = button->getName().toStdString();
    buttonLookup[name] = button;
    allButtons[name] = button;
    button->addListener (this);
    if (show)
        addAndMakeVisible (button);
    addDrawingComponent (drawing);
}

// The list order is the drawing order within a pass, so a component put at the beginning lies
// beneath the others of the same pass.
void SynthSection::addOpenGlComponent (OpenGlComponent* component, bool toBeginning)
{
    if (component == nullptr)
        return;
    component->setParentSection (this);
    if (toBeginning)
        openGlComponents.insert (openGlComponents.begin(), component);
    else
        openGlComponents.push_back (component);
    addAndMakeVisible (component);
}

// From here on the component gets no init, render or destroy call from this section.
void SynthSection::removeOpenGlComponent (OpenGlComponent* component)
{
    openGlComponents.erase (std::remove (openGlComponents.begin(), openGlComponents.end(), component),
                            openGlComponents.end());
    removeChildComponent (component);
}

void SynthSection::createOffOverlay()
{
    if (offOverlay != nullptr)
        return;
    offOverlay = std::make_unique<OffOverlay>();
    // Being on top draws the veil over the ordinary children and components, and being first in
    // the list keeps it below other on-top components such as the power button. It starts hidden
    // and lets clicks pass, so controls of a switched-off section can still be used.
    addOpenGlComponent (offOverlay.get(), true);
    offOverlay->setVisible (false);
    offOverlay->setAlwaysOnTop (true);
    offOverlay->setInterceptsMouseClicks (false, false);
}

void SynthSection::setActivator (SynthButton* button)
{
    // The veil must exist before setActive runs, since that is what shows it for a button that
    // starts switched off.
    createOffOverlay();
    activator = button;
    button->setStyle (OpenGlButtonComponent::kPowerStyle);
    // Drawn in the same pass as the veil but after it, so the power button is not dimmed.
    button->getGlComponent()->setAlwaysOnTop (true);
    button->addButtonListener (this);
    setActive (button->getToggleState());
}

//==============================================================================
float SynthSection::findValue (int valueId) const
{
    // The nearest section that has the value wins, and it is scaled by that section's own ratio:
    // 20 found at ratio 1.5 gives 30. A value that no ancestor has comes out as 0, so callers must
    // cope with zero sizes.
    for (const SynthSection* s = this; s != nullptr; s = s->parent)
    {
        const auto it = s->valueMap.find (valueId);
        if (it != s->valueMap.end())
            return Skin::shouldScaleValue (valueId) ? it->second * s->sizeRatio : it->second;
    }
    return 0.0f;
}

float SynthSection::getTitleWidth() const { return findValue (Skin::kTitleWidth); }
float SynthSection::getPadding() const { return findValue (Skin::kPadding); }
float SynthSection::getSliderWidth() const { return findValue (Skin::kSliderWidth); }
float SynthSection::getTextComponentHeight() const { return findValue (Skin::kTextComponentHeight); }
float SynthSection::getKnobArcSize() const { return findValue (Skin::kKnobArcSize); }
float SynthSection::getKnobSectionHeight() const { return findValue (Skin::kKnobSectionHeight); }
float SynthSection::getModFontSize() const { return findValue (Skin::kModulationFontSize); }
float SynthSection::getWidgetMargin() const { return findValue (Skin::kWidgetMargin); }
float SynthSection::getWidgetRounding() const { return findValue (Skin::kWidgetRoundedCorner); }

// The empty space on one side of the slider's track. The track takes on the parity of the width,
// so the halving is exact: a width of 20 has a track of 4, a width of 21 one of 5, and both leave
// 8.
int SynthSection::getSliderOverlap() const
{
    const int w = (int) getSliderWidth();
    const int track = 2 * (int) std::floor ((float) w * 0.26f * 0.5f) + (w % 2);
    return (w - track) / 2;
}

// Negative when the widget margin is larger than the overlap.
int SynthSection::getSliderOverlapWithSpace() const { return getSliderOverlap() - (int) getWidgetMargin(); }

int SynthSection::getTabShadowWidth() const { return (int) std::lround (2.0f * sizeRatio); }

// The section's own values are set before the children follow. Drawing components get colours
// only, under their own override; sizes they need come from findValue on a section.
void SynthSection::setSkinValues (const Skin& skin, bool topLevel)
{
    skin.setComponentColors (this, skinOverride, topLevel);
    skin.setComponentValues (this, skinOverride, topLevel);
    for (auto* sub : subSections)
        sub->setSkinValues (skin, false);
    for (auto* component : openGlComponents)
        skin.setComponentColors (component, component->getSkinOverride(), false);
}

// Only stores the ratio down the tree. findValue depends on it, so it has to be set before
// resized() computes any bounds.
void SynthSection::setSizeRatio (float ratio)
{
    sizeRatio = ratio;
    for (auto* sub : subSections)
        sub->setSizeRatio (ratio);
}

// The root decides for the whole tree; a section without a parent answers 1.
int SynthSection::getPixelMultiple() const { return parent != nullptr ? parent->getPixelMultiple() : 1; }

//==============================================================================
void SynthSection::reset()
{
    for (auto* sub : subSections)
        sub->reset();
}

void SynthSection::setActive (bool a)
{
    // An unchanged state ends the walk here, children included, so a child set differently on its
    // own is not brought back into line by repeating the parent's state.
    if (active == a)
        return;
    if (offOverlay != nullptr)
        offOverlay->setVisible (! a);
    active = a;
    // Only this section's sliders are handled, as the children see to theirs in their own call.
    // Those already in the right state are not redrawn.
    for (auto& [name, slider] : sliderLookup)
        if (slider->isActive() != a)
        {
            slider->setActive (a);
            slider->setColors();
            slider->redoImage();
        }
    for (auto* sub : subSections)
        sub->setActive (a);
    repaintBackground();
}

void SynthSection::animate (bool a)
{
    for (auto* sub : subSections)
        sub->animate (a);
}

void SynthSection::setAllValues (const ControlMap& controls)
{
    // Sliders are set silently, so the loaded value is not sent back to the synth, and
    // valueChanged is then called by hand to refresh what depends on it. A control that is absent
    // or null leaves its slider as it was.
    for (auto& [name, slider] : allSliders)
    {
        const auto it = controls.find (name);
        if (it == controls.end() || it->second == nullptr)
            continue;
        slider->setValue (it->second->getValue()[0], juce::dontSendNotification);
        slider->valueChanged();
    }
    for (auto& [name, button] : allButtons)
    {
        const auto it = controls.find (name);
        if (it == controls.end() || it->second == nullptr)
            continue;
        // Unlike the sliders, a button whose state changes tells its listeners at once, so
        // anything that follows its state is up to date when this returns.
        button->setToggleState (it->second->getValue()[0] != 0.0f, juce::sendNotificationSync);
    }
    // The maps above hold the children's controls from when they were added; the walk also reaches
    // those a child received later.
    for (auto* sub : subSections)
        sub->setAllValues (controls);
}

void SynthSection::setValue (const std::string& name, float value, juce::NotificationType notification)
{
    // Covers the children's controls too, through the combined maps. An unknown name does nothing,
    // and buttons take any value other than 0 as on.
    if (const auto it = allSliders.find (name); it != allSliders.end())
    {
        it->second->setValue (value, notification);
        // A quiet change runs what a notifying one runs in the slider (its
        // picture, the controls a mode selector shows, its GUI listeners),
        // as a load does.
        if (notification == juce::dontSendNotification)
            it->second->valueChanged();
        else
            it->second->notifyGuis();
    }
    if (const auto it = allButtons.find (name); it != allButtons.end())
        it->second->setToggleState (value != 0.0f, notification);
}

void SynthSection::setScrollWheelEnabled (bool enabled)
{
    for (auto& [name, slider] : sliderLookup)
    {
        slider->setScrollEnabled (enabled);
        slider->setScrollWheelEnabled (enabled);
    }
    for (auto* sub : subSections)
        sub->setScrollWheelEnabled (enabled);
}

// The slider's name tells the synth which control to change. Outside an interface with a synth the
// change stays in the slider.
void SynthSection::sliderValueChanged (juce::Slider* slider)
{
    SynthGuiInterface* gui = findParentSynthGuiInterface (this);
    if (gui == nullptr)
        return;
    gui->getSynth()->valueChangedInternal (slider->getName().toStdString(), (float) slider->getValue());
}

// Buttons are controls with the values 0 and 1. A subclass with buttons that are no controls must
// handle those itself before calling this.
void SynthSection::buttonClicked (juce::Button* button)
{
    SynthGuiInterface* gui = findParentSynthGuiInterface (this);
    if (gui == nullptr)
        return;
    gui->getSynth()->valueChangedInternal (button->getName().toStdString(), button->getToggleState() ? 1.0f : 0.0f);
}

// Other buttons reported here leave the section's state alone.
void SynthSection::guiChanged (SynthButton* button)
{
    if (button == activator)
        setActive (button->getToggleState());
}

//==============================================================================
void SynthSection::resized()
{
    // Places just the parts the base class knows; a subclass lays out its own controls and calls
    // this as well. The veil is the background colour at four fifths of its alpha, so an opaque
    // 255 becomes 204.
    if (offOverlay != nullptr)
    {
        offOverlay->setBounds (getLocalBounds());
        const juce::Colour background = findColour (Skin::kBackground, true);
        offOverlay->setColor (background.withAlpha (
            (juce::uint8) std::min (255, (int) std::lround ((float) background.getAlpha() * 0.8f))));
    }
    const int title = (int) getTitleWidth();
    if (activator != nullptr)
        activator->setBounds (0, 0, title, title);
    if (presetSelector != nullptr)
        presetSelector->setBounds (getPresetBrowserBounds());
}

juce::Rectangle<int> SynthSection::getTitleBounds() const
{
    const int title = (int) getTitleWidth();
    // Beside a power button the title starts a little inside the button's square, at 14 for a
    // title width of 20. A preset selector limits it on the right: in a section 300 wide it ends
    // at 120, or at 60 with the half-width selector.
    const int x = activator != nullptr ? (int) ((float) title - 0.29f * (float) title) : 0;
    int right = getWidth();
    if (presetSelector != nullptr)
        right = (int) ((presetSelectorHalfWidth ? 0.2f : 0.4f) * (float) getWidth());
    return { x, 0, right - x, title };
}

juce::Rectangle<int> SynthSection::getPowerButtonBounds() const
{
    const int title = (int) getTitleWidth();
    return { 0, 0, title, title };
}

// Starts where getTitleBounds ends the title, except at half width. With a width of 300 and a
// margin of 6 it covers 120 to 294, or 216 to 294 at half width.
juce::Rectangle<int> SynthSection::getPresetBrowserBounds() const
{
    const int margin = (int) getWidgetMargin();
    const float x = presetSelectorHalfWidth ? getWidgetMargin() + 0.7f * (float) getWidth() : 0.4f * (float) getWidth();
    return { (int) x, margin, getWidth() - (int) x - margin, (int) getTitleWidth() - 2 * margin };
}

// Cell i of n, with b pixels between the cells and at both ends. For a width of 320, n = 3 and b =
// 5 the step is 105, giving 5 to 105, 110 to 210 and 215 to 315. Rounding the two edges, not the
// width, keeps the error from adding up across the row.
juce::Rectangle<int> SynthSection::getDividedAreaUnbuffered (juce::Rectangle<int> area, int n, int i, int b) const
{
    const float s = (float) (area.getWidth() - b * (n + 1)) / (float) std::max (1, n) + (float) b;
    const int start = (int) std::lround (s * (float) i + (float) b);
    const int end = (int) std::lround (s * (float) (i + 1));
    return { area.getX() + start, area.getY(), end - start, area.getHeight() };
}

// The same cells grown by b on both sides, so neighbours overlap by one gap. In a width of 320
// with n = 3 and b = 5 they cover 0 to 110, 105 to 215 and 210 to 320.
juce::Rectangle<int> SynthSection::getDividedAreaBuffered (juce::Rectangle<int> area, int n, int i, int b) const
{
    const float s = (float) (area.getWidth() - b * (n + 1)) / (float) std::max (1, n) + (float) b;
    const int start = (int) std::lround (s * (float) i + (float) b);
    const int end = (int) std::lround (s * (float) (i + 1));
    return { area.getX() + start - b, area.getY(), std::max (0, end + 2 * b - start), std::max (0, area.getHeight()) };
}

void SynthSection::placeKnobsInArea (juce::Rectangle<int> area, std::vector<juce::Component*> knobs)
{
    const int margin = (int) getWidgetMargin();
    const int n = (int) knobs.size();
    if (n == 0)
        return;
    const float w = (float) (area.getWidth() - (n + 1) * margin) / (float) n;
    for (int k = 0; k < n; ++k)
    {
        // A null entry keeps its place, which leaves a gap in the row; the other knobs do not move
        // up.
        if (knobs[(size_t) k] == nullptr)
            continue;
        // Each knob's edges are rounded from its exact position, so fractions do not pile up.
        // Three knobs with a margin of 5 in a width of 320 start at 5, 110 and 215, each 100 wide.
        const float p = (float) (area.getX() + margin) + (float) k * (w + (float) margin);
        const int x = (int) std::lround (p);
        knobs[(size_t) k]->setBounds (x, area.getY(), (int) std::lround (p + w) - x, area.getHeight() - margin);
    }
}

void SynthSection::placeTempoControls (int x, int y, int width, int height, SynthSlider* rate,
                                       juce::Component* sync)
{
    // The sync button is a square that takes at most 35 percent of the width, so the rate stays
    // usable in a narrow space: with a text height of 24 it is 24 in a width of 100 but 17 in a
    // width of 50.
    const int side = (int) std::min (findValue (Skin::kTextComponentHeight), 0.35f * (float) width);
    const int syncY = (int) ((float) (y + (height - side) / 2) + findValue (Skin::kTextComponentOffset));
    sync->setBounds (x + width - side, syncY, side, side);
    rate->setBounds (x, y, std::max (0, width - side), height);
    // The modulation area is relative to the rate slider, hence the y taken off again. It lines up
    // with the sync button beside it.
    rate->setModulationArea ({ 0, syncY - y, rate->getWidth(), side });
}

// The option is a square centred on the knob's middle, moved by the skin's two offsets.
void SynthSection::placeRotaryOption (juce::Component* option, juce::Rectangle<int> knob)
{
    const int side = (int) findValue (Skin::kRotaryOptionWidth);
    const int cx = knob.getCentreX() + (int) findValue (Skin::kRotaryOptionXOffset);
    const int cy = knob.getCentreY() + (int) findValue (Skin::kRotaryOptionYOffset);
    option->setBounds (cx - side / 2, cy - side / 2, side, side);
}

void SynthSection::placeJointControls (int x, int y, int width, int height, juce::Component* left,
                                       juce::Component* right, juce::Component* middle)
{
    // The outer controls are squares as wide as the row is high. In a row of 120 x 30 the middle
    // one covers 30 to 90, starting below the label strip in which paintJointControl writes the
    // name.
    left->setBounds (x, y, height, height);
    right->setBounds (x + width - height, y, height, height);
    if (middle != nullptr)
    {
        const int label = (int) findValue (Skin::kLabelBackgroundHeight);
        middle->setBounds (x + height, y + label, width - 2 * height, height - label);
    }
}

// The label ends the skin's offset below the control's bottom edge and reaches upward from there.
// For a bottom of 100, an offset of 4 and a height of 12 it covers 92 to 104, so it may overlap
// the control.
juce::Rectangle<int> SynthSection::getLabelBackgroundBounds (juce::Rectangle<int> bounds, bool textComponent) const
{
    const int offset = (int) findValue (textComponent ? Skin::kTextComponentLabelOffset : Skin::kLabelOffset);
    const int height = (int) findValue (Skin::kLabelBackgroundHeight);
    return { bounds.getX(), bounds.getBottom() + offset - height, bounds.getWidth(), height };
}

//==============================================================================
void SynthSection::paintBackground (juce::Graphics& g)
{
    // Later steps paint over earlier ones: the knob shadows need the container beneath them, and
    // the border comes last so that no child covers it.
    paintContainer (g);
    paintHeadingText (g);
    paintKnobShadows (g);
    paintChildrenBackgrounds (g);
    paintBorder (g);
}

void SynthSection::paintBody (juce::Graphics& g) { paintBody (g, getLocalBounds()); }

void SynthSection::paintBody (juce::Graphics& g, juce::Rectangle<int> bounds)
{
    g.setColour (findColour (Skin::kBody, true));
    g.fillRoundedRectangle (bounds.toFloat(), findValue (Skin::kBodyRounding));
}

void SynthSection::paintBorder (juce::Graphics& g) { paintBorder (g, getLocalBounds()); }

void SynthSection::paintBorder (juce::Graphics& g, juce::Rectangle<int> b)
{
    g.setColour (findColour (Skin::kBorder, true));
    // Half a pixel in and one pixel smaller, the line runs through pixel centres, which keeps it
    // sharp and inside the bounds.
    g.drawRoundedRectangle ((float) b.getX() + 0.5f, (float) b.getY() + 0.5f, (float) std::max (b.getWidth() - 1, 0),
                            (float) std::max (b.getHeight() - 1, 0), findValue (Skin::kBodyRounding), 1.0f);
}

void SynthSection::paintContainer (juce::Graphics& g)
{
    paintBody (g);
    const int title = (int) getTitleWidth();
    const float rounding = findValue (Skin::kBodyRounding);
    // The heading is a rounded shape larger than its strip, clipped to the strip. Its outer
    // corners follow the body's, while the edge towards the body stays straight. The saved state
    // lifts the clip again on return.
    juce::Graphics::ScopedSaveState state (g);
    g.setColour (findColour (Skin::kBodyHeading, true));
    if (sidewaysHeading)
    {
        g.reduceClipRegion (0, 0, title, getHeight());
        // Twice the strip's width puts the right-hand corners beyond the clip.
        g.fillRoundedRectangle (0.0f, 0.0f, (float) (2 * title), (float) getHeight(), rounding);
    }
    else
    {
        g.reduceClipRegion (0, 0, getWidth(), title);
        g.fillRoundedRectangle (0.0f, 0.0f, (float) getWidth(), (float) getHeight(), rounding);
    }
}

void SynthSection::paintHeadingText (juce::Graphics& g)
{
    if (sidewaysHeading)
    {
        paintSidewaysHeadingText (g);
        return;
    }
    g.setColour (findColour (Skin::kHeadingText, true));
    // The font follows the section's size ratio directly, as it is no skin value that findValue
    // would scale.
    g.setFont (Fonts::instance()->light().withHeight (14.0f * sizeRatio));
    g.drawText (TRANS (getHeadingText()), getTitleBounds(), juce::Justification::centred, false);
}

void SynthSection::paintSidewaysHeadingText (juce::Graphics& g)
{
    const int title = (int) getTitleWidth();
    // The text runs from the bottom upward and stops half a title width short of the top when a
    // power button sits there. With a height of 200 and a title width of 20 it is centred between
    // 10 and 200.
    const int length = activator != nullptr ? getHeight() - title / 2 : getHeight();
    g.setColour (findColour (Skin::kHeadingText, true));
    g.setFont (Fonts::instance()->light().withHeight (14.0f * sizeRatio));
    juce::Graphics::ScopedSaveState state (g);
    // A quarter turn to the left about the origin, then down by the height, so that the text's x =
    // 0 lies at the bottom edge.
    g.addTransform (
        juce::AffineTransform::rotation (-juce::MathConstants<float>::halfPi).translated (0.0f, (float) getHeight()));
    g.drawText (TRANS (getHeadingText()), juce::Rectangle<int> (0, 0, length, title), juce::Justification::centred,
                false);
}

void SynthSection::paintTabShadow (juce::Graphics& g) { paintTabShadow (g, getLocalBounds()); }

void SynthSection::paintTabShadow (juce::Graphics& g, juce::Rectangle<int> bounds)
{
    const float c = (float) (int) findValue (Skin::kBodyRounding);
    const float s = (float) getTabShadowWidth();
    // Leaving early also keeps the corner's division by c + s from meeting two zeros.
    if (s <= 0.0f)
        return;
    const juce::Colour shadow = findColour (Skin::kShadow, true);
    const juce::Colour clear = shadow.withAlpha ((juce::uint8) 0);
    const float x = (float) bounds.getX(), y = (float) bounds.getY();
    const float w = (float) bounds.getWidth(), h = (float) bounds.getHeight();

    auto edge = [&] (juce::Point<float> from, juce::Point<float> to, juce::Rectangle<float> area) {
        g.setGradientFill (juce::ColourGradient (shadow, from, clear, to, false));
        g.fillRect (area);
    };
    // The four strips lie outside the bounds and stop short of the corners by the rounding, where
    // the corner squares take over.
    edge ({ x, 0.0f }, { x - s, 0.0f }, { x - s, y + c, s, h - 2.0f * c });
    edge ({ x + w, 0.0f }, { x + w + s, 0.0f }, { x + w, y + c, s, h - 2.0f * c });
    edge ({ 0.0f, y }, { 0.0f, y - s }, { x + c, y - s, w - 2.0f * c, s });
    edge ({ 0.0f, y + h }, { 0.0f, y + h + s }, { x + c, y + h, w - 2.0f * c, s });

    auto corner = [&] (juce::Point<float> centre, juce::Rectangle<float> area) {
        juce::ColourGradient gradient (shadow, centre, clear, centre.translated (c + s, 0.0f), true);
        // The colour holds up to the rounded edge and fades only beyond it. With a rounding of 6
        // and a shadow of 2 the fade begins at 0.75 of the radius, which matches the strips' full
        // colour at the edge.
        gradient.addColour (c / (c + s), shadow);
        g.setGradientFill (gradient);
        g.fillRect (area);
    };
    const float r = c + s;
    corner ({ x + c, y + c }, { x - s, y - s, r, r });
    corner ({ x + w - c, y + c }, { x + w - c, y - s, r, r });
    corner ({ x + c, y + h - c }, { x - s, y + h - c, r, r });
    corner ({ x + w - c, y + h - c }, { x + w - c, y + h - c, r, r });
}

void SynthSection::paintKnobShadows (juce::Graphics& g)
{
    // Sliders not laid out yet have no size and are skipped. Children draw the shadows of their
    // own sliders in their paintBackground.
    for (auto& [name, slider] : sliderLookup)
        if (slider->isVisible() && slider->getWidth() > 0 && slider->getHeight() > 0)
            slider->drawShadow (g);
}

void SynthSection::paintChildBackground (juce::Graphics& g, SynthSection* child)
{
    juce::Graphics::ScopedSaveState state (g);
    // getLocalArea also works for a child nested deeper in the component tree. The clip is in this
    // section's coordinates, so it comes before the origin moves; after that the child paints from
    // (0, 0) as usual.
    const auto bounds = getLocalArea (child, child->getLocalBounds());
    g.reduceClipRegion (bounds);
    g.setOrigin (bounds.getPosition());
    child->paintBackground (g);
}

void SynthSection::paintChildShadow (juce::Graphics& g, SynthSection* child)
{
    juce::Graphics::ScopedSaveState state (g);
    const auto bounds = getLocalArea (child, child->getLocalBounds());
    // No clip here, unlike for backgrounds, because a shadow falls outside the child's bounds.
    g.setOrigin (bounds.getPosition());
    child->paintShadow (g);
    child->paintChildrenShadows (g);
}

void SynthSection::paintOpenGlBackground (juce::Graphics& g, OpenGlComponent* component)
{
    juce::Graphics::ScopedSaveState state (g);
    const auto bounds = getLocalArea (component, component->getLocalBounds());
    g.reduceClipRegion (bounds);
    g.setOrigin (bounds.getPosition());
    component->paintBackground (g);
}

void SynthSection::paintChildrenBackgrounds (juce::Graphics& g)
{
    // Components are painted over the child sections, and the preset selector over both. The
    // selector is kept as a general component and paints a background only if it is a section.
    for (auto* sub : subSections)
        if (sub->isVisible())
            paintChildBackground (g, sub);
    paintOpenGlChildrenBackgrounds (g);
    if (presetSelector != nullptr)
        if (auto* selector = dynamic_cast<SynthSection*> (presetSelector))
            paintChildBackground (g, selector);
}

void SynthSection::paintOpenGlChildrenBackgrounds (juce::Graphics& g)
{
    for (auto* component : openGlComponents)
        if (component->isVisible())
            paintOpenGlBackground (g, component);
}

void SynthSection::paintChildrenShadows (juce::Graphics& g)
{
    // paintBackground does not come here by itself; a section that wants its children's shadows
    // calls this, before their backgrounds if these are to lie on top.
    for (auto* sub : subSections)
        if (sub->isVisible())
            paintChildShadow (g, sub);
}

void SynthSection::drawLabel (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> bounds,
                              bool textComponent)
{
    // The font is the caller's: this sets a colour but no font, so setLabelFont belongs before a
    // run of labels.
    if (bounds.getWidth() <= 0 || bounds.getHeight() <= 0)
        return;
    drawLabelBackground (g, bounds, textComponent);
    g.setColour (findColour (Skin::kBodyText, true));
    g.drawText (TRANS (text), getLabelBackgroundBounds (bounds, textComponent), juce::Justification::centred, false);
}

void SynthSection::drawLabelForComponent (juce::Graphics& g, const juce::String& text, const juce::Component* component,
                                          bool textComponent)
{
    drawLabel (g, text, component->getBounds(), textComponent);
}

void SynthSection::drawLabelBackground (juce::Graphics& g, juce::Rectangle<int> bounds, bool textComponent)
{
    const auto label = getLabelBackgroundBounds (bounds, textComponent);
    g.setColour (findColour (Skin::kLabelBackground, true));
    g.fillRoundedRectangle (label.toFloat(), (float) (int) findValue (Skin::kLabelBackgroundRounding));
    // Squares off the label's upper corners where it meets a text field above. With a transparent
    // field there is nothing to join, and the label stays rounded.
    if (textComponent && findColour (Skin::kTextComponentBackground, true).getAlpha() != 0)
        g.fillRect (label.withHeight (label.getHeight() / 2));
}

void SynthSection::drawLabelBackgroundForComponent (juce::Graphics& g, const juce::Component* component)
{
    drawLabelBackground (g, component->getBounds());
}

void SynthSection::drawLabelConnectionForComponents (juce::Graphics& g, const juce::Component* left,
                                                     const juce::Component* right)
{
    // Joins two labels with a strip from the middle of one control to the middle of the other. The
    // height comes from the left control alone, so both should stand on one row with left really
    // on the left.
    const int height = (int) findValue (Skin::kLabelBackgroundHeight);
    const int y = left->getBottom() + (int) findValue (Skin::kLabelOffset) - height;
    g.setColour (findColour (Skin::kLabelConnection, true));
    g.fillRect (left->getBounds().getCentreX(), y, right->getBounds().getCentreX() - left->getBounds().getCentreX(),
                height);
}

void SynthSection::setLabelFont (juce::Graphics& g)
{
    g.setColour (findColour (Skin::kBodyText, true));
    g.setFont (getLabelFont());
}

juce::Font SynthSection::getLabelFont() const
{
    // A missing skin value is 0, so the height is kept at 1 or more.
    return Fonts::instance()->regular().withHeight (std::max (1.0f, findValue (Skin::kLabelHeight)));
}

void SynthSection::drawTextComponentBackground (juce::Graphics& g, juce::Rectangle<int> bounds, bool extendToLabel)
{
    if (bounds.getWidth() < 1 || bounds.getHeight() < 1)
        return;
    const int rounding = (int) findValue (Skin::kLabelBackgroundRounding);
    g.setColour (findColour (Skin::kTextComponentBackground, true));
    g.fillRoundedRectangle (bounds.toFloat(), (float) rounding);
    // Squared off at the bottom and run down to the label under it.
    if (extendToLabel)
        g.fillRect (bounds.getX(), bounds.getY() + bounds.getHeight() / 2, bounds.getWidth(),
                    bounds.getHeight() - bounds.getHeight() / 2 + (int) findValue (Skin::kTextComponentLabelOffset)
                        - rounding);
}

void SynthSection::drawTempoDivider (juce::Graphics& g, const juce::Component* sync)
{
    g.setColour (findColour (Skin::kLightenScreen, true));
    // A line one pixel wide at the sync button's left edge, half its height and centred: a button
    // 21 high gets a line of 10, starting 5 down.
    const int height = (int) (0.5f * (float) sync->getHeight());
    g.drawRect (sync->getX(), sync->getY() + (sync->getHeight() - height) / 2, 1, height, 1);
}

void SynthSection::paintJointControlBackground (juce::Graphics& g, int x, int y, int width, int height)
{
    const float r = findValue (Skin::kLabelBackgroundRounding);
    const int b = (int) findValue (Skin::kLabelBackgroundHeight);
    g.setColour (findColour (Skin::kLabelBackground, true));
    // The layers build on each other: a label band first, the field's colour over it from half the
    // label's height down, then the two end squares, and last the label strip between them.
    g.fillRect ((float) x + r, (float) y, (float) width - 2.0f * r, (float) height / 2.0f);
    g.setColour (findColour (Skin::kTextComponentBackground, true));
    g.fillRoundedRectangle ((float) x, (float) y + (float) b / 2.0f, (float) width, (float) height - (float) b / 2.0f,
                            r);
    g.fillRoundedRectangle ((float) x, (float) y, (float) height, (float) height, r);
    g.fillRoundedRectangle ((float) (x + width - height), (float) y, (float) height, (float) height, r);
    juce::Colour label = findColour (Skin::kLabelBackground, true);
    // A transparent label would let the field's colour show through the strip, so the body's
    // colour stands in for it.
    if (label.getAlpha() == 0)
        label = findColour (Skin::kBody, true);
    g.setColour (label);
    // Kept at 0 for a row too narrow for both squares; at 120 x 30 the strip is 60 wide.
    const int middle = std::max (width - 2 * height, 0);
    g.fillRect (x + height, y, middle, b / 2);
    g.fillRoundedRectangle ((float) (x + height), (float) y, (float) middle, (float) b, r);
}

void SynthSection::paintJointControl (juce::Graphics& g, int x, int y, int width, int height, const std::string& name)
{
    paintJointControlBackground (g, x, y, width, height);
    setLabelFont (g);
    g.drawText (TRANS (juce::String (name)), x, y, width, (int) findValue (Skin::kLabelBackgroundHeight),
                juce::Justification::centred, false);
}

//==============================================================================
void SynthSection::initOpenGlComponents (OpenGlWrapper& wrapper)
{
    // Has to run before the first render, and again for components added later, as
    // addOpenGlComponent does not initialise them itself.
    for (auto* component : openGlComponents)
        component->init (wrapper);
    for (auto* sub : subSections)
        sub->initOpenGlComponents (wrapper);
}

void SynthSection::renderOpenGlComponents (OpenGlWrapper& wrapper, bool animate)
{
    // Two passes: ordinary children and components first, then those marked always on top. Within
    // a pass the child sections come before this section's components, so a component covers a
    // child of the same pass. This order puts the veil of a switched-off section over its
    // contents.
    for (bool onTop : { false, true })
    {
        for (auto* sub : subSections)
            if (sub->isVisible() && sub->isAlwaysOnTop() == onTop)
                sub->renderOpenGlComponents (wrapper, animate);
        for (auto* component : openGlComponents)
            if (component->isVisible() && component->isAlwaysOnTop() == onTop)
                component->render (wrapper, animate);
    }
}

void SynthSection::destroyOpenGlComponents (OpenGlWrapper& wrapper)
{
    for (auto* component : openGlComponents)
        component->destroy (wrapper);
    for (auto* sub : subSections)
        sub->destroyOpenGlComponents (wrapper);
}

void SynthSection::repaintBackground()
{
    // A section that is not on screen has nothing to repaint. Otherwise the full interface is
    // asked to repaint the background for this section.
    if (! isShowing())
        return;
    if (auto* frame = findParentFullInterface (this))
        frame->repaintChildBackground (this);
}

//==============================================================================
void SynthSection::showPopupSelector (juce::Component* source, juce::Point<int> position, const PopupItems& options,
                                      std::function<void (int)> callback, std::function<void()> cancel)
{
    // Outside a full interface nothing opens, and neither the callback nor the cancel function is
    // called.
    if (auto* frame = findParentFullInterface (this))
        frame->popupSelector (source, position, options, std::move (callback), std::move (cancel));
}

void SynthSection::showDualPopupSelector (juce::Component* source, juce::Point<int> position, int,
                                          const PopupItems& options, std::function<void (int)> callback)
{
    if (auto* frame = findParentFullInterface (this))
        frame->dualPopupSelector (source, position, options, std::move (callback));
}

void SynthSection::showPopupDisplay (juce::Component* source, const std::string& text, int placement, bool primary)
{
    if (auto* frame = findParentFullInterface (this))
        frame->popupDisplay (source, text, placement, primary);
}

void SynthSection::hideDisplay (bool primary)
{
    if (auto* frame = findParentFullInterface (this))
        frame->hideDisplay (primary);
}
} // namespace brvl_lumaro
