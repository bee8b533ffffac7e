#pragma once

// A polyline of a fixed number of points (in the widget's pixels) with an
// optional gradient fill to a baseline, and per-point "boosts" that thicken
// the line and brighten the fill where a playing position has just passed.
// Curves with more points than pixel columns are drawn as one min-max band
// per column. Coordinates that are not finite never reach a path, nor do
// any beyond a million pixels.

#include "hosted/lumaro/interface/widgets/OpenGlComponent.h"

#include <vector>

namespace brvl_lumaro
{
class OpenGlLineRenderer : public OpenGlComponent
{
public:
    OpenGlLineRenderer (int numPoints, bool loop = false);

    void init (OpenGlWrapper& wrapper) override { OpenGlComponent::init (wrapper); }
    void render (OpenGlWrapper& wrapper, bool animate) override { drawLines (wrapper, true); }
    void destroy (OpenGlWrapper& wrapper) override { OpenGlComponent::destroy (wrapper); }

    void drawLines (OpenGlWrapper& wrapper, bool left);

    int getNumPoints() const { return numPoints; }
    void setXAt (int i, float x);
    void setYAt (int i, float y);
    float getXAt (int i) const { return x[(size_t) i]; }
    float getYAt (int i) const { return y[(size_t) i]; }
    void setBoostLeft (int i, float b);
    void setBoostRight (int i, float b);
    float getBoostLeft (int i) const { return boostLeft[(size_t) i]; }
    float getBoostRight (int i) const { return boostRight[(size_t) i]; }

    void setColor (juce::Colour c) { lineColor = c; }
    void setFillColors (juce::Colour atBaseline, juce::Colour atExtremes)
    {
        fillColorFrom = atBaseline;
        fillColorTo = atExtremes;
    }
    juce::Colour getFillColorAtBaseline() const { return fillColorFrom; }
    juce::Colour getFillColorAtExtremes() const { return fillColorTo; }
    void setLineWidth (float w) { lineWidth = w; }
    float getLineWidth() const { return lineWidth; }
    void setFill (bool f) { fill = f; }
    void setFillCenter (float c) { fillCenter = c; }
    void setFit (bool f) { fit = f; }
    void setBoostAmount (float amount) { lineBoostAmount = amount; }
    void setFillBoostAmount (float amount) { fillBoostAmount = amount; }
    void enableBackwardBoost (bool enable) { backwardBoost = enable; }
    void markChanged() { dirty = true; }

    void boostLeftRange (float start, float end, int bufferPoints, float minimum);
    void boostRightRange (float start, float end, int bufferPoints, float minimum);
    void boostRange (const float starts[2], const float ends[2], int bufferPoints, const float minimums[2]);
    void decayBoosts (float leftMultiplier, float rightMultiplier);

    // The point as drawn (after the fit), and the baseline of the fill.
    juce::Point<float> mapped (int i) const;
    float baseline() const;
    int getReservedEndPoints() const { return loop ? 2 : 1; }

private:
    void boostArray (std::vector<float>& boosts, float start, float end, int bufferPoints, float minimum);
    void fitFactors (float& gx, float& gy) const;
    void drawColumns (juce::Graphics& g, const std::vector<float>& boosts, bool boosting, float scale);
    void drawPaths (juce::Graphics& g, const std::vector<float>& boosts, bool boosting, bool left);
    juce::ColourGradient fillGradient() const;

    juce::Colour lineColor, fillColorFrom, fillColorTo;
    int numPoints;
    float lineWidth = 7.0f;
    bool fill = false;
    float fillCenter = 0.0f;
    bool fit = false;
    float lineBoostAmount = 0.0f, fillBoostAmount = 0.0f;
    bool backwardBoost = true;
    bool dirty = true;
    bool lastLeft = true;
    bool lastNegative = false;
    bool loop;
    bool anyBoost = false;
    std::vector<float> x, y, boostLeft, boostRight;
    juce::Path linePath, fillPath;
};

// A fill colour as the skin's "Widget Fill Fade" leaves it: the alpha times
// (1 - fade), rounded and at most 255, so a fade below 0 brightens the fill;
// a fade past 1 leaves no alpha rather than one wrapped round to opaque.
juce::Colour fadedFillColour (juce::Colour fill, float fade);

// A row of thin bars of one colour; each bar is four corner points in
// normalised coordinates that its owner writes.
class BarRenderer : public OpenGlComponent
{
public:
    BarRenderer (int numPoints, bool vertical = true);

    void init (OpenGlWrapper& wrapper) override { OpenGlComponent::init (wrapper); }
    void render (OpenGlWrapper& wrapper, bool animate) override;
    void destroy (OpenGlWrapper& wrapper) override { OpenGlComponent::destroy (wrapper); }

    int getNumPoints() const { return numPoints; }
    void setColor (juce::Colour c) { colour = c; }
    void setScale (float s) { scale = s; }
    float getScale() const { return scale; }
    void setOffset (float o) { offset = o; }
    void setBarWidth (float w) { barWidth = w; }
    void setDisplayScale (float s) { displayScale = s; }
    void setX (int bar, int corner, float value);
    void setY (int bar, int corner, float value);
    float getX (int bar, int corner) const { return data[(size_t) (bar * 12 + corner * 3)]; }
    float getY (int bar, int corner) const { return data[(size_t) (bar * 12 + corner * 3 + 1)]; }
    // Sets a bar's shown top from a value in 0..1 through the scalings.
    void setValue (int bar, float value);
    void setSquareScale();
    void setPowerScale (bool on);
    // The rectangles the last render filled, in the widget's pixels.
    const juce::RectangleList<float>& getDrawnBars() const { return drawnBars; }

private:
    float shownFraction (int bar, float d) const;

    juce::Colour colour;
    bool vertical;
    float scale = 1.0f, offset = 0.0f, barWidth = 1.0f, displayScale = 1.0f;
    bool powerScale = false, squareScale = false, dirty = true;
    int numPoints;
    std::vector<float> data;
    juce::RectangleList<float> drawnBars;
};
} // namespace brvl_lumaro
