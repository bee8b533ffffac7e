#include "hosted/lumaro/interface/wavetable/WavetableComponentOverlay.h"

#include "hosted/lumaro/interface/widgets/Skin.h"

namespace brvl_lumaro
{
WavetableComponentOverlay::ControlsBackground::ControlsBackground()
    : SynthSection ("background"), background (Shaders::kRoundedRectangle),
      border (Shaders::kRoundedRectangleBorder), lines (kMaxLines, Shaders::kColor),
      titleBackgrounds (kMaxTitles, Shaders::kColor)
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
    if (findParentSynthGuiInterface (this) == nullptr)
        return;
    const float width = (float) std::max (1, getWidth()), height = (float) std::max (1, getHeight());
    background.setColor (findColour (Skin::kBody, true));
    border.setColor (findColour (Skin::kBorder, true));
    border.setThickness (1.0f, true);
    lines.setColor (findColour (Skin::kLightenScreen, true));
    titleBackgrounds.setColor (findColour (Skin::kBodyHeading, true));

    const int numLines = std::min ((int) linePositions.size(), kMaxLines);
    lines.setNumQuads (numLines);
    for (int i = 0; i < numLines; ++i)
        lines.setQuad (i, 2.0f * (float) linePositions[(size_t) i] / width - 1.0f, -1.0f, 2.0f / width, 2.0f);

    // Column i runs from divider i - 1 (or the left edge) to divider i (or
    // the right edge); its title sits in a band at the top.
    const int band = (int) (height * 0.4f);
    const int numTitles = std::min ((int) titles.size(), std::min (numLines + 1, kMaxTitles));
    titleBackgrounds.setNumQuads (numTitles);
    for (int i = 0; i < kMaxTitles; ++i)
    {
        PlainTextComponent& text = *titleTexts[(size_t) i];
        if (i >= numTitles)
        {
            text.setActive (false);
            continue;
        }
        const int left = i == 0 ? 0 : linePositions[(size_t) (i - 1)] + 1;
        const int right = i < numLines ? linePositions[(size_t) i] : getWidth();
        titleBackgrounds.setQuad (i, 2.0f * (float) left / width - 1.0f, 1.0f - 2.0f * (float) band / height,
                                  2.0f * (float) (right - left) / width, 2.0f * (float) band / height);
        text.setBounds (left, 0, std::max (0, right - left), band);
        text.setTextSize ((float) band * 0.6f);
        text.setColor (findColour (Skin::kHeadingText, true));
        text.setActive (true);
        text.setText (titles[(size_t) i]);
        text.redrawImage (true);
    }
    lines.markDirty();
    titleBackgrounds.markDirty();
}

//==============================================================================
WavetableComponentOverlay::WavetableComponentOverlay (const juce::String& name) : SynthSection (name)
{
    setInterceptsMouseClicks (false, true);
    addSubSection (&controlsBackground);
    controlsBackground.setAlwaysOnTop (true);
}

void WavetableComponentOverlay::setEditBounds (juce::Rectangle<int> bounds)
{
    editBounds = bounds;
    controlsBackground.setBounds (bounds.getX() + (bounds.getWidth() - controlsWidth) / 2, bounds.getY(),
                                  controlsWidth, bounds.getHeight());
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
    paintChildrenBackgrounds (g);
    paintOpenGlChildrenBackgrounds (g);
}

void WavetableComponentOverlay::notifyChanged (bool mouseUp)
{
    for (auto* listener : listeners)
    {
        if (mouseUp)
            listener->frameDoneEditing();
        else
            listener->frameChanged();
    }
}
} // namespace brvl_lumaro
