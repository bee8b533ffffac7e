/*
 * Draws the strip that holds an overlay's controls and keeps the link between an overlay and the
 * wavetable component it edits. The strip stores divider positions and column titles as plain
 * lists, and recompute() turns both into quads and texts. Setting a component stores the pointer
 * and hands it to the concrete overlay through bindEditedComponent(); clearing runs the same hook
 * with null. Edits travel the other way, from the overlay through announceEdit() to its listeners.
 */
#include "hosted/lumaro/interface/wavetable/WavetableComponentOverlay.h"

#include "hosted/lumaro/interface/widgets/LookAndFeels.h"
#include "hosted/lumaro/interface/widgets/Skin.h"
#include "hosted/lumaro/interface/widgets/ValueSelectors.h"
#include "hosted/lumaro/wavetable/WavetableModel.h"

#include <algorithm>
#include <cmath>

namespace brvl_lumaro
{
// Quads and texts are created up front for the largest strip, so recompute() later changes counts,
// places and active flags but creates nothing.
WavetableComponentOverlay::ControlsBackground::ControlsBackground()
    : SynthSection ("background"), background (Shaders::kRoundedRectangle), border (Shaders::kRoundedRectangleBorder),
      lines (kMaxLines, Shaders::kColor), titleBackgrounds (kMaxTitles, Shaders::kColor)
{
    addOpenGlComponent (&background);
    addOpenGlComponent (&border);
    addOpenGlComponent (&lines);
    addOpenGlComponent (&titleBackgrounds);
    lines.setNumQuads (0);
    titleBackgrounds.setNumQuads (0);
    for (auto& text : titleTexts)
    {
        text = std::make_unique<PlainTextComponent> ("text", "");
        addOpenGlComponent (text.get());
        text->setActive (false);
        text->setFontType (PlainTextComponent::kLight);
    }
}

// Counts active texts, not stored titles: an empty title within the columns still counts, one past
// the last column does not.
int WavetableComponentOverlay::ControlsBackground::getNumShownTitles() const
{
    int shown = 0;
    for (const auto& text : titleTexts)
        shown += text->isActive();
    return shown;
}

void WavetableComponentOverlay::ControlsBackground::clearTitles()
{
    titles.clear();
    recompute();
}

// Redraws at once, unlike addLine() and clearLines(), which just change the list; after those,
// something must still call recompute() before the dividers show.
void WavetableComponentOverlay::ControlsBackground::addTitle (const juce::String& title)
{
    titles.push_back (title);
    recompute();
}

void WavetableComponentOverlay::ControlsBackground::resized()
{
    SynthSection::resized();
    background.setBounds (getLocalBounds());
    border.setBounds (getLocalBounds());
    lines.setBounds (getLocalBounds());
    titleBackgrounds.setBounds (getLocalBounds());
    recompute();
}

void WavetableComponentOverlay::ControlsBackground::recompute()
{
    // Without a synth interface above it the strip draws nothing, but the stored lines and titles
    // stay for the next call.
    if (findParentSynthGuiInterface (this) == nullptr)
        return;
    // At least 1, so that the divisions below hold before the first layout.
    const float width = (float) std::max (1, getWidth()), height = (float) std::max (1, getHeight());
    background.setColor (findColour (Skin::kBody, true));
    border.setColor (findColour (Skin::kWidgetPrimary1, true));
    border.setThickness (1.0f, true);
    const juce::Colour lighten = findColour (Skin::kLightenScreen, true);
    lines.setColor (lighten);
    titleBackgrounds.setColor (lighten);
    const juce::Colour textColour = findColour (Skin::kBodyText, true);

    const int numLines = std::min ((int) linePositions.size(), kMaxLines);
    lines.setNumQuads (numLines);
    // Quads use -1..1 coordinates. In a strip 400 wide, a divider at 100 starts at 2 * 100 / 400 -
    // 1 = -0.5 and is 2 / 400 wide, which is one pixel.
    for (int i = 0; i < numLines; ++i)
        lines.setQuad (i, 2.0f * (float) linePositions[(size_t) i] / width - 1.0f, -1.0f, 2.0f / width, 2.0f);

    // Column j runs from divider j - 1 (or the left edge) to divider j (or
    // the right edge); its title sits in a band at the top. Titles past the
    // last column keep no cell.
    const int band = (int) (height * 0.4f);
    const int numTitles = std::min ((int) titles.size(), kMaxTitles);
    // Three dividers make four columns, so of six titles four are placed; the other two still have
    // a quad each, because the quad count follows numTitles.
    const int numPlaced = std::min (numTitles, (int) linePositions.size() + 1);
    titleBackgrounds.setNumQuads (numTitles);
    for (int j = 0; j < kMaxTitles; ++j)
    {
        PlainTextComponent& text = *titleTexts[(size_t) j];
        if (j >= numPlaced)
        {
            // The spare quad is parked outside the -1..1 range with no size, otherwise it would
            // keep its earlier place.
            if (j < numTitles)
                titleBackgrounds.setQuad (j, -2.0f, -2.0f, 0.0f, 0.0f);
            text.setActive (false);
            continue;
        }
        // Dividers at 100 and 250 in a strip 400 wide give the columns 0..100, 100..250 and
        // 250..400.
        const int left = j == 0 ? 0 : linePositions[(size_t) (j - 1)];
        const int right = j < (int) linePositions.size() ? linePositions[(size_t) j] : getWidth();
        // An unnamed column keeps its cell but shows no title band.
        if (titles[(size_t) j].isEmpty())
            titleBackgrounds.setQuad (j, -2.0f, -2.0f, 0.0f, 0.0f);
        else
            titleBackgrounds.setQuad (j, 2.0f * (float) left / width - 1.0f, 1.0f - 2.0f * (float) band / height,
                                      2.0f * (float) (right - left) / width, 2.0f * (float) band / height);
        text.setColor (textColour);
        text.setTextSize ((float) band * 0.6f);
        text.setActive (true);
        // The width is held at 0 or more in case the dividers are not in ascending order or lie
        // past the right edge.
        text.setBounds (left, 0, std::max (0, right - left), band);
        text.setText (titles[(size_t) j]);
        text.redrawImage (true);
    }
    lines.markDirty();
    titleBackgrounds.markDirty();
}

//==============================================================================
WavetableComponentOverlay::WavetableComponentOverlay (const juce::String& name) : SynthSection (name)
{
    // Clicks on the overlay's empty area pass through to the displays beneath it, while its child
    // controls still receive theirs.
    setInterceptsMouseClicks (false, true);
    addSubSection (&controlsBackground);
    controlsBackground.setAlwaysOnTop (true);
}

// Reads controlsWidth, so the width must be set before this call: bounds 800 wide from x = 0 with
// a strip of 500 put the strip at x = 150.
void WavetableComponentOverlay::setEditBounds (juce::Rectangle<int> bounds)
{
    editBounds = bounds;
    controlsBackground.setBounds (bounds.getX() + (bounds.getWidth() - controlsWidth) / 2, bounds.getY(), controlsWidth,
                                  bounds.getHeight());
    controlsBackground.repaintBackground();
    repaintBackground();
}

void WavetableComponentOverlay::initOpenGlComponents (OpenGlWrapper& wrapper)
{
    SynthSection::initOpenGlComponents (wrapper);
    initialized = true;
}

void WavetableComponentOverlay::paintBackground (juce::Graphics& g)
{
    // The child sections' and the widgets' backgrounds; no body of its own.
    paintChildrenBackgrounds (g);
}

// Removes each entry equal to the listener, so one that was added twice is gone after a single
// call.
void WavetableComponentOverlay::removeListener (Listener* listener)
{
    listeners.erase (std::remove (listeners.begin(), listeners.end(), listener), listeners.end());
}

void WavetableComponentOverlay::announceEdit (bool finished)
{
    for (auto* listener : listeners)
    {
        if (finished)
            listener->editFinished();
        else
            listener->editInProgress();
    }
}

// Passing null here unbinds nothing, since attachComponent() returns early when both pointers are
// null; clearEditedComponent() is the way to let go.
void WavetableComponentOverlay::setEditedComponent (WavetableComponent* component)
{
    current = component;
    attachComponent (component);
}

void WavetableComponentOverlay::clearEditedComponent()
{
    current = nullptr;
    // The concrete overlay lets go of its typed pointer and keyframe too, so
    // nothing is left pointing into a model that may be going away.
    bindEditedComponent (nullptr);
    // The stored pointer is already null, so the fallback to it finds nothing and the old
    // component is not bound again.
    attachComponent (nullptr);
}

void WavetableComponentOverlay::attachComponent (WavetableComponent* component)
{
    if (component == nullptr)
        component = current;
    if (component == nullptr)
        return;
    bindEditedComponent (component);
}

// Reads focused->owner, so the keyframe must still exist. The index check covers a keyframe that
// names this owner but is no longer in its list.
WavetableKeyframe* WavetableComponentOverlay::keyframeOf (const WavetableComponent* owner, WavetableKeyframe* focused)
{
    if (focused == nullptr || owner == nullptr || focused->owner != owner)
        return nullptr;
    const int index = focused->indexInOwner();
    return index >= 0 ? owner->keyframe (index) : nullptr;
}

void WavetableComponentOverlay::addStripKnob (SynthSlider& knob, double lo, double hi, double doubleClickValue)
{
    knob.setRange (lo, hi);
    knob.setDoubleClickReturnValue (true, doubleClickValue, juce::ModifierKeys::altModifier);
    knob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    knob.setLookAndFeel (&TextLookAndFeel::instance());
    addSlider (&knob);
}

// The array must hold at least `count` names; four names give the range 0..3, the indices of the
// array.
void WavetableComponentOverlay::addStripSelector (TextSelector& selector, const std::string* names, int count)
{
    selector.setRange (0.0, (double) (count - 1));
    selector.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    selector.setLookAndFeel (&TextLookAndFeel::instance());
    selector.setStringLookup (names, count);
    selector.setLongStringLookup (names, count);
    selector.setTextHeightPercentage (0.4f);
    addSlider (&selector);
}

bool WavetableComponentOverlay::keyframeValueFrom (double value, float lo, float hi, float& out)
{
    // Tested before clamping, because a NaN would pass through jlimit unchanged. Clamping in
    // double before the cast brings a huge value such as 1e300 to `hi` instead of overflowing the
    // float.
    if (! std::isfinite (value))
        return false;
    out = (float) juce::jlimit ((double) lo, (double) hi, value);
    return true;
}
} // namespace brvl_lumaro
