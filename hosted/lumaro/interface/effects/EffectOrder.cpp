/*
 * Draws the effect chain as a column of rows and turns drags in it into a new effect order. Rows
 * are stored by effect index and stay put in memory; a separate permutation maps each position to
 * an effect, so reordering changes numbers and bounds but no ownership. Mouse events reach the
 * column, which shifts the permutation, encodes it into one control value and tells its listeners.
 * Changes from elsewhere take the opposite path: the value is decoded, the rows are placed again
 * and the listeners hear of it. While a row is held, outside changes of the order by single value
 * or by syncing are put off.
 */
#include "hosted/lumaro/interface/effects/EffectOrder.h"

#include "hosted/lumaro/engine/EffectChain.h"
#include "hosted/lumaro/engine/SampleCodes.h"
#include "hosted/lumaro/engine/Value.h"
#include "hosted/lumaro/interface/widgets/Fonts.h"
#include "hosted/lumaro/interface/widgets/Skin.h"
#include "hosted/lumaro/synth/SynthBase.h"

#include <cmath>

namespace brvl_lumaro
{
namespace
{
// Pictograms on a unit square, one per effect, drawn in the row's colour.
juce::Path iconFor (const juce::String& kind)
{
    // A kind with no branch here gives an empty path, which paint tests for before it fills. The
    // coordinates matter only relative to each other, since paint scales the finished shape to fit
    // its square.
    juce::Path p;
    constexpr float pi = juce::MathConstants<float>::pi;
    // Icons are filled, not stroked, so a line has to be turned into the outline of its stroke
    // before it joins the path. The 33 points run from x = 0 to x = 1 inclusive.
    auto wave = [&p] (float y, float amplitude, float cycles, float thickness) {
        juce::Path line;
        for (int i = 0; i <= 32; ++i)
        {
            const float x = (float) i / 32.0f;
            const float v = y + amplitude * std::sin (x * cycles * 2.0f * pi);
            i == 0 ? line.startNewSubPath (x, v) : line.lineTo (x, v);
        }
        juce::PathStrokeType (thickness).createStrokedPath (line, line);
        p.addPath (line);
    };
    if (kind == "chorus")
    {
        wave (0.35f, 0.12f, 1.5f, 0.06f);
        wave (0.65f, 0.12f, 1.5f, 0.06f);
    }
    else if (kind == "compressor")
    {
        p.addRectangle (0.1f, 0.1f, 0.8f, 0.1f);
        p.addRectangle (0.1f, 0.8f, 0.8f, 0.1f);
        p.addTriangle (0.5f, 0.3f, 0.35f, 0.45f, 0.65f, 0.45f);
        p.addTriangle (0.5f, 0.7f, 0.35f, 0.55f, 0.65f, 0.55f);
    }
    else if (kind == "delay")
        for (int i = 0; i < 4; ++i)
        {
            // The heights fall 0.8, 0.62, 0.44, 0.26, and the top is 0.9 - h, so the four bars
            // share the baseline 0.9.
            const float h = 0.8f - 0.18f * (float) i;
            p.addRectangle (0.08f + 0.24f * (float) i, 0.9f - h, 0.12f, h);
        }
    else if (kind == "distortion")
    {
        juce::Path line;
        line.startNewSubPath (0.0f, 0.8f);
        line.lineTo (0.3f, 0.8f);
        line.lineTo (0.4f, 0.2f);
        line.lineTo (0.6f, 0.8f);
        line.lineTo (0.7f, 0.2f);
        line.lineTo (1.0f, 0.2f);
        juce::PathStrokeType (0.08f).createStrokedPath (line, line);
        p.addPath (line);
    }
    else if (kind == "eq")
        for (int i = 0; i < 3; ++i)
        {
            p.addRectangle (0.17f + 0.3f * (float) i, 0.05f, 0.06f, 0.9f);
            // (i * 2) % 3 gives 0, 2, 1, which sets the three slider caps at 0.25, 0.65 and 0.45.
            // Each cap is centred on its track: 0.08 + 0.12 equals 0.17 + 0.03.
            p.addEllipse (0.08f + 0.3f * (float) i, 0.25f + 0.2f * (float) ((i * 2) % 3), 0.24f, 0.24f);
        }
    else if (kind == "filter")
    {
        juce::Path line;
        line.startNewSubPath (0.0f, 0.4f);
        line.lineTo (0.45f, 0.4f);
        line.quadraticTo (0.6f, 0.1f, 0.7f, 0.5f);
        line.lineTo (0.85f, 0.95f);
        juce::PathStrokeType (0.08f).createStrokedPath (line, line);
        p.addPath (line);
    }
    else if (kind == "flanger")
    {
        wave (0.5f, 0.3f, 3.0f, 0.06f);
        p.addRectangle (0.0f, 0.48f, 1.0f, 0.04f);
    }
    else if (kind == "phaser")
        for (int i = 0; i < 3; ++i)
            p.addPieSegment (0.1f + 0.28f * (float) i, 0.2f, 0.5f, 0.6f, 0.0f, pi, 0.7f);
    else if (kind == "reverb")
        for (int i = 0; i < 3; ++i)
        {
            // The radii are 0.15, 0.3 and 0.45. Each ring is hollow up to three quarters of its
            // radius, so the second begins at 0.225 and leaves a gap after the first.
            const float r = 0.15f + 0.15f * (float) i;
            p.addPieSegment (0.5f - r, 0.5f - r, 2.0f * r, 2.0f * r, pi * 0.25f, pi * 0.75f, 0.75f);
        }
    // Even-odd filling would leave holes where shapes overlap, such as the caps on their tracks or
    // the three phaser arcs.
    p.setUsingNonZeroWinding (true);
    return p;
}
} // namespace

//==============================================================================
DraggableEffect::DraggableEffect (const juce::String& name, int index)
    : SynthSection (name), icon (iconFor (name.upToFirstOccurrenceOf ("_", false, false))), effectIndex (index)
{
    // Presses fall through to the column, which drags; the power button
    // still takes its own.
    setInterceptsMouseClicks (false, true);
    // The row's whole look is painted into this image, so whatever changes the look must also call
    // redrawImage, as setHover, showEnabled and buttonClicked do.
    background = std::make_unique<OpenGlImageComponent> (this, "background");
    background->paintEntireComponent (true);
    addOpenGlComponent (background.get());
    addAndMakeVisible (background.get());
    // The image covers the row, and the row lets its children take clicks; without this the image
    // would take the presses meant for the column.
    background->setInterceptsMouseClicks (false, false);

    power = SynthButton::create (name + "_on");
    power->setStyle (OpenGlButtonComponent::kPowerStyle);
    power->setButtonText ("");
    power->getGlComponent()->setAlwaysOnTop (true);
    addButton (power.get());
}

void DraggableEffect::resized()
{
    const int t = (int) findValue (Skin::kTitleWidth);
    power->setBounds (0, 0, t, t);
    background->setBounds (getLocalBounds());
    background->redrawImage (true);
    SynthSection::resized();
}

// Runs when the background image is redrawn, not on each frame. The colour of the border, title
// and icon comes from the power button's state at that moment.
void DraggableEffect::paint (juce::Graphics& g)
{
    const float corner = (float) (int) findValue (Skin::kBodyRounding);
    const float w = (float) getWidth(), h = (float) getHeight();
    // The fill is the parent's body colour where there is a parent, so a body colour set on the
    // row itself is not used.
    g.setColour (getParentComponent() != nullptr ? getParentComponent()->findColour (Skin::kBody, true)
                                                 : findColour (Skin::kBody, true));
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, corner);

    const juce::Colour colour = findColour (power->getToggleState() ? Skin::kPowerButtonOn : Skin::kPowerButtonOff, true);
    g.setColour (colour);
    g.drawRoundedRectangle (0.5f, 0.5f, w - 1.0f, h - 1.0f, corner, 1.0f);

    // The part before the first underscore is shown with a capital, so a name like "filter_x"
    // would read "Filter". The constructor cuts the name the same way to choose the icon.
    juce::String title = getName().upToFirstOccurrenceOf ("_", false, false);
    title = title.substring (0, 1).toUpperCase() + title.substring (1);
    g.setFont (Fonts::instance()->regular().withHeight (12.0f * getSizeRatio()));
    const int x = (int) (0.07f * w);
    g.drawText (title, x, 0, (int) (w - 0.07f * w), (int) h, juce::Justification::centredLeft, true);

    const float d = 0.6f * h;
    // Centres the icon in the right half of the row. With w = 120 and h = 34 the side is 20.4, the
    // left edge 60 + (60 - 20.4) / 2 = 79.8 and the top 6.8.
    const juce::Rectangle<float> square (w / 2.0f + (w / 2.0f - d) / 2.0f, (h - d) / 2.0f, d, d);
    if (! icon.isEmpty() && ! square.isEmpty() && ! g.getClipBounds().isEmpty())
        g.fillPath (icon, icon.getTransformToScaleToFit (square, true));

    if (hover)
    {
        const juce::Colour lighten = findColour (Skin::kLightenScreen, true);
        // The limit has to come before the cast: an alpha of 200 becomes 300, which would wrap to
        // 44 in eight bits instead of stopping at 255.
        g.setColour (lighten.withAlpha ((juce::uint8) std::min (255, (int) (lighten.getAlpha() * 1.5f))));
        const float s = 0.05f * w, dot = s / 2.0f;
        const float rows[] = { 0.13f * h - s / 4.0f, 0.13f * h + s - s / 4.0f, h - 0.13f * h - s - s / 4.0f,
                               h - 0.13f * h - s / 4.0f };
        // Twelve grip dots in three columns centred on 0.45, 0.5 and 0.55 of the width, with two
        // rows near the top edge and two near the bottom.
        for (int i = 0; i < 3; ++i)
            for (float top : rows)
                g.fillEllipse (0.45f * w + (float) i * s - s / 4.0f, top, dot, dot);
    }
}

void DraggableEffect::setHover (bool h)
{
    if (hover == h)
        return;
    hover = h;
    background->redrawImage (true);
}

void DraggableEffect::showEnabled (bool enabled)
{
    if (power->getToggleState() == enabled)
        return;
    // Without a notification buttonClicked does not run, so a state that came from the synth is
    // not sent back to it. The caller has to tell the listeners itself, as syncWithSynth does.
    power->setToggleState (enabled, juce::dontSendNotification);
    background->redrawImage (true);
}

void DraggableEffect::buttonClicked (juce::Button* button)
{
    for (auto* listener : listeners)
        listener->effectEnabledChanged (this, button->getToggleState());
    background->redrawImage (true);
    SynthSection::buttonClicked (button);
}

//==============================================================================
DragDropEffectOrder::DragDropEffectOrder (const juce::String& name) : SynthSection (name)
{
    for (int i = 0; i < kNumEffects; ++i)
    {
        // The order starts as the identity until a stored code is read. Row i belongs to effect i
        // for good; only order[] changes later.
        order[(size_t) i] = i;
        rows[(size_t) i] = std::make_unique<DraggableEffect> (rozoz::ReorderableEffectChain::effectName (i), i);
        addSubSection (rows[(size_t) i].get());
        rows[(size_t) i]->addListener (this);
        // The skin sections counted from kChorus must run in the same sequence as the engine's
        // effect indices, or rows take each other's colours.
        rows[(size_t) i]->setSkinOverride (Skin::kChorus + i);
    }
}

// One gap is added to the height so that the last row, too, can be followed by one. At height 354
// and gap 6 the step is 360 / 9 = 40, rows are 34 high and the last ends at 354.
int DragDropEffectOrder::positionTop (int i) const
{
    const float g = gap();
    return (int) std::round ((float) (getHeight() + (int) g) * (float) i / (float) kNumEffects);
}

// The inverse of positionTop, with the border in the middle of each gap. At height 354 and gap 6,
// y = 36 gives 39 * 9 / 360 = 0.975, position 0, and y = 37 gives exactly 1. A y outside the
// column is clamped to the first or last position.
int DragDropEffectOrder::positionAt (int y) const
{
    const float g = gap();
    const float h = (float) getHeight() + g;
    if (h <= 0.0f)
        return 0;
    return clampPosition ((int) (((float) y + g / 2.0f) * (float) kNumEffects / h));
}

void DragDropEffectOrder::setEffectPosition (int position)
{
    const int top = positionTop (position), bottom = positionTop (position + 1);
    getEffect (position)->setBounds (0, top, getWidth(), std::max (0, bottom - top - (int) gap()));
}

void DragDropEffectOrder::resized()
{
    for (int i = 0; i < kNumEffects; ++i)
        setEffectPosition (i);
    SynthSection::resized();
}

void DragDropEffectOrder::paintBackground (juce::Graphics& g)
{
    // Painted before the children's backgrounds so that the connecting strip lies beneath them.
    g.setColour (findColour (Skin::kLightenScreen, true));
    const int b = (int) (0.1f * (float) getWidth());
    g.fillRect ((int) (findValue (Skin::kWidgetRoundedCorner) + (float) getWidth() / 2.0f) - b / 2, 0, b, getHeight());
    paintChildrenBackgrounds (g);
}

void DragDropEffectOrder::renderOpenGlComponents (OpenGlWrapper& wrapper, bool animate)
{
    SynthSection::renderOpenGlComponents (wrapper, animate);
    // A second pass for the held row, after the others, puts it on top of the rows it crosses.
    if (dragged != nullptr)
        dragged->renderOpenGlComponents (wrapper, animate);
}

void DragDropEffectOrder::readOrder (float code)
{
    // The engine's decoder: any stored code (NaN, negative, past 9! - 1)
    // gives a permutation, so a damaged preset never indexes past the rows.
    const auto decoded = rozoz::ReorderableEffectChain::decodeOrder (code);
    for (int i = 0; i < kNumEffects; ++i)
        order[(size_t) i] = decoded[(size_t) i];
    for (int i = 0; i < kNumEffects; ++i)
        setEffectPosition (i);
    // Listeners are told even when the decoded order equals the old one.
    for (auto* listener : listeners)
        listener->orderChanged (this);
}

void DragDropEffectOrder::setAllValues (const ControlMap& controls)
{
    SynthSection::setAllValues (controls);
    if (const auto it = controls.find (getName().toStdString()); it != controls.end() && it->second != nullptr)
        readOrder (it->second->getValue()[0]);
}

bool DragDropEffectOrder::syncWithSynth()
{
    SynthBase* synth = findParentSynth (this);
    // Reading the order now would put the held row back in its slot under the mouse. Nothing is
    // lost, because the next call after the release compares again.
    if (synth == nullptr || dragged != nullptr)
        return false;
    const auto& controls = synth->getControls();
    bool changed = false;
    for (auto& row : rows)
    {
        const auto it = controls.find (row->getPowerButton()->getName().toStdString());
        if (it == controls.end() || it->second == nullptr)
            continue;
        const bool on = it->second->getValue()[0] != 0.0f;
        if (on == row->isEnabled())
            continue;
        row->showEnabled (on);
        changed = true;
        for (auto* listener : listeners)
            listener->effectEnabledChanged (row->getEffectIndex(), on);
    }
    if (const auto it = controls.find (getName().toStdString()); it != controls.end() && it->second != nullptr)
        if (rozoz::ReorderableEffectChain::decodeOrder (it->second->getValue()[0]) != order)
        {
            // Decoded orders are compared rather than raw codes, so two codes with the same
            // meaning do not count as a change.
            readOrder (it->second->getValue()[0]);
            changed = true;
        }
    return changed;
}

void DragDropEffectOrder::setValue (const std::string& name, float value, juce::NotificationType notification)
{
    SynthSection::setValue (name, value, notification);
    // A host or undo change of the order moves the rows too.
    if (name == getName().toStdString() && dragged == nullptr)
        readOrder (value);
}

// Shifts the effects between the two positions by one. With order 0 1 2 3, moving 1 to 3 gives 0 2
// 3 1. The moved row itself is not placed here, since a drag holds it under the mouse; moveEffect
// and mouseUp place it. With equal positions nothing changes.
void DragDropEffectOrder::reorder (int from, int to)
{
    from = clampPosition (from);
    to = clampPosition (to);
    const int moving = order[(size_t) from];
    const int step = to > from ? 1 : -1;
    for (int p = from; p != to; p += step)
    {
        order[(size_t) p] = order[(size_t) (p + step)];
        setEffectPosition (p);
    }
    order[(size_t) to] = moving;
}

void DragDropEffectOrder::sendOrder()
{
    // Codes reach at most 9! - 1 = 362879, below 2^24, so a float holds each of them exactly.
    const float code = rozoz::encodeOrderToFloat (order.data());
    if (SynthGuiInterface* gui = findParentSynthGuiInterface (this))
    {
        SynthBase* synth = gui->getSynth();
        const std::string name = getName().toStdString();
        if (const auto it = synth->getControls().find (name); it != synth->getControls().end() && it->second != nullptr)
        {
            it->second->set (code);
            synth->setValueNotifyHost (name, code);
        }
    }
    for (auto* listener : listeners)
        listener->orderChanged (this);
}

void DragDropEffectOrder::moveEffect (int from, int to)
{
    reorder (from, to);
    setEffectPosition (clampPosition (to));
    sendOrder();
}

// positionAt clamps, so there is a row for any y. The pointer names a row, not a position, so the
// highlight travels with a row that is reordered.
void DragDropEffectOrder::mouseMove (const juce::MouseEvent& e)
{
    DraggableEffect* row = getEffect (positionAt (e.y));
    if (row == hovered)
        return;
    if (hovered != nullptr)
        hovered->setHover (false);
    row->setHover (true);
    hovered = row;
}

void DragDropEffectOrder::mouseExit (const juce::MouseEvent&)
{
    if (hovered != nullptr)
        hovered->setHover (false);
    hovered = nullptr;
}

void DragDropEffectOrder::mouseDown (const juce::MouseEvent& e)
{
    draggedPosition = positionAt (e.y);
    dragged = getEffect (draggedPosition);
    mouseDownY = e.y;
    dragStartY = dragged->getY();
    dragged->setAlwaysOnTop (true);
}

void DragDropEffectOrder::mouseDrag (const juce::MouseEvent& e)
{
    if (dragged == nullptr)
        return;
    // Keeps the grabbed point under the mouse: a row with its top at 40, pressed at 50 and dragged
    // to 95, moves to 95 + 40 - 50 = 85. The new position follows the mouse, not the row's edge.
    const int y = std::clamp (e.y + dragStartY - mouseDownY, 0, std::max (0, getHeight() - dragged->getHeight()));
    dragged->setTopLeftPosition (dragged->getX(), y);
    const int position = positionAt (e.y);
    if (position == draggedPosition)
        return;
    reorder (draggedPosition, position);
    draggedPosition = position;
    sendOrder();
}

void DragDropEffectOrder::mouseUp (const juce::MouseEvent&)
{
    if (dragged != nullptr)
    {
        dragged->setAlwaysOnTop (false);
        // Cleared before the row snaps into the slot it reached, which also lets outside order
        // changes through again.
        dragged = nullptr;
        setEffectPosition (draggedPosition);
    }
}

void DragDropEffectOrder::effectEnabledChanged (DraggableEffect* effect, bool enabled)
{
    for (auto* listener : listeners)
        listener->effectEnabledChanged (effect->getEffectIndex(), enabled);
}
} // namespace brvl_lumaro
