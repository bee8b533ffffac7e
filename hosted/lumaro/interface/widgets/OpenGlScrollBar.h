#pragma once

// A scroll bar drawn in the render pass: JUCE keeps the ranges and the
// dragging, a rounded quad shows the thumb (half the bar's width at rest,
// all of it while hovered). The owner adds getQuad() to its section's
// drawing components. Also the translucent screen drawn under overlays.

#include "hosted/lumaro/interface/widgets/OpenGlMultiQuad.h"

namespace brvl_lumaro
{
class OpenGlScrollQuad : public OpenGlQuad
{
public:
    OpenGlScrollQuad() : OpenGlQuad (Shaders::kRoundedRectangle) { setInterceptsMouseClicks (false, false); }

    void render (OpenGlWrapper& wrapper, bool animate) override;
    void paintBackground (juce::Graphics&) override {}

    void setScrollBar (juce::ScrollBar* bar) { scrollBar = bar; }
    void setHovered (bool h) { hovered = h; }
    void setShrinkLeft (bool shrink) { shrinkLeft = shrink; }
    float getHoverAmount() const { return hoverAmount; }
    // Places the thumb for the bar's current ranges and hover amount.
    void updateThumb();

private:
    juce::ScrollBar* scrollBar = nullptr;
    bool hovered = false, shrinkLeft = false;
    float hoverAmount = 0.0f;
};

class OpenGlScrollBar : public juce::ScrollBar
{
public:
    OpenGlScrollBar();
    static std::unique_ptr<OpenGlScrollBar> create() { return std::make_unique<OpenGlScrollBar>(); }

    // JUCE never paints it: the quad is its picture.
    void paint (juce::Graphics&) override {}
    void resized() override;
    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;

    void setColor (juce::Colour c);
    juce::Colour getColor() const { return color; }
    void setShrinkLeft (bool shrink) { bar.setShrinkLeft (shrink); }
    OpenGlScrollQuad* getQuad() { return &bar; }

private:
    juce::Colour color;
    OpenGlScrollQuad bar;
};

class OverlayBackgroundRenderer : public OpenGlComponent
{
public:
    OverlayBackgroundRenderer() { setInterceptsMouseClicks (false, false); }

    void render (OpenGlWrapper& wrapper, bool animate) override;
    void paintBackground (juce::Graphics&) override {}
    void setColor (juce::Colour c) { color = c; }
    juce::Colour getColor() const { return color; }
    void setAdditive (bool a) { additive = a; }

private:
    juce::Colour color = juce::Colours::black;
    bool additive = false;
};
} // namespace brvl_lumaro
