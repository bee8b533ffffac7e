#pragma once

// A set of axis-aligned rectangles (quads) drawn in one style: fills,
// circles, rings, rounded boxes, knob arcs, slider tracks, modulation arcs
// and bars. Each quad carries four vertices of ten floats (position in the
// target's normalised coordinates, -1..1 with y upwards; its pixel size;
// a texture coordinate; four shader values that the style reads). Knobs,
// buttons, overlays, meters and every widget's corner mask are quad sets.

#include "hosted/lumaro/interface/widgets/OpenGlComponent.h"

#include <vector>

namespace brvl_lumaro
{
namespace Shaders
{
// The drawing styles of a quad set; every other value draws like kColor.
enum QuadShader
{
    kColor = 4,
    kFadeColor = 5,
    kCircle = 6,
    kRing = 7,
    kDiamond = 8,
    kRoundedCorner = 9,
    kRoundedRectangle = 10,
    kRoundedRectangleBorder = 11,
    kRotarySlider = 12,
    kRotaryModulation = 13,
    kHorizontalSlider = 14,
    kVerticalSlider = 15,
    kLinearModulation = 16,
    kModulationKnob = 17
};
} // namespace Shaders

class OpenGlMultiQuad : public OpenGlComponent
{
public:
    static constexpr int kNumVertices = 4;
    static constexpr int kNumFloatsPerVertex = 10;
    static constexpr int kNumFloatsPerQuad = kNumVertices * kNumFloatsPerVertex;

    OpenGlMultiQuad (int maxQuads, int shaderType, const juce::String& name = {});

    void init (OpenGlWrapper&) override {}
    void render (OpenGlWrapper& wrapper, bool animate) override;
    void destroy (OpenGlWrapper&) override {}
    void resized() override;

    void setQuad (int i, float x, float y, float w, float h);
    // Writes one of the four shader values on all four vertices of a quad.
    void setShaderValue (int i, float value, int valueIndex = 0);
    void setTexturePosition (int i, float x, float y, float w, float h);
    void setVertexTexture (int quad, int vertex, float u, float v);
    float getQuadX (int i) const { return data[(size_t) (i * kNumFloatsPerQuad)]; }
    float getQuadY (int i) const { return data[(size_t) (i * kNumFloatsPerQuad + 1)]; }
    float getQuadWidth (int i) const;
    float getQuadHeight (int i) const;
    float getShaderValue (int i, int valueIndex = 0) const;

    void setShaderType (int type) { shaderType = type; }
    int getShaderType() const { return shaderType; }
    void setNumQuads (int n) { numQuads = juce::jlimit (0, maxQuads, n); }
    int getNumQuads() const { return numQuads; }
    int getMaxQuads() const { return maxQuads; }
    void setColor (juce::Colour c) { color = c; }
    juce::Colour getColor() const { return color; }
    void setAltColor (juce::Colour c) { altColor = c; }
    void setModColor (juce::Colour c) { modColor = c; }
    void setThumbColor (juce::Colour c) { thumbColor = c; }
    void setMaxArc (float arc) { maxArc = arc; }
    float getMaxArc() const { return maxArc; }
    void setThumbAmount (float amount) { thumbAmount = amount; }
    void setStartPos (float pos) { startPos = pos; }
    void setThickness (float thickness, bool reset = false);
    float getCurrentThickness() const { return thickness; }
    void setAlpha (float a, bool reset = false);
    float getCurrentAlpha() const { return alpha; }
    void setRounding (float r);
    float getRounding() const { return rounding; }
    void setTargetComponent (juce::Component* c) { targetComponent = c; }
    juce::Component* getTargetComponent() const { return targetComponent; }
    void setScissorComponent (juce::Component* c) { scissorComponent = c; }
    void setDrawWhenNotVisible (bool draw) { drawWhenNotVisible = draw; }
    void setActive (bool a) { active = a; }
    bool isActive() const { return active; }
    void markDirty() { dirty = true; }

    // Draws one quad of the given pixel rectangle in the set's style at
    // the current alpha (used by the render pass, and by owners that draw a
    // quad of their own at a place of their choosing).
    void drawQuad (juce::Graphics& g, int quad, juce::Rectangle<float> pixels) const;

private:
    juce::Component* targetComponent = nullptr;
    juce::Component* scissorComponent = nullptr;
    int shaderType;
    int maxQuads;
    int numQuads;
    bool drawWhenNotVisible = false;
    bool active = true;
    bool dirty = true;
    juce::Colour color, altColor, modColor, thumbColor;
    float maxArc = 2.0f;
    float thumbAmount = 0.5f;
    float startPos = 0.0f;
    float alpha = 1.0f, targetAlpha = 1.0f;
    float thickness = 1.0f, targetThickness = 1.0f;
    float rounding = 5.0f;
    std::vector<float> data;
};

// One quad over the whole target.
class OpenGlQuad : public OpenGlMultiQuad
{
public:
    explicit OpenGlQuad (int shaderType, const juce::String& name = {}) : OpenGlMultiQuad (1, shaderType, name)
    {
        setQuad (0, -1.0f, -1.0f, 2.0f, 2.0f);
    }
};

// The four corner masks of a widget: each fills its square except a quarter
// disc whose centre is the square's inner corner.
class OpenGlCorners : public OpenGlMultiQuad
{
public:
    OpenGlCorners();
    // Places the four squares for a rounding of r pixels on a w x h widget;
    // with only the bottom ones, the top two have no area.
    void setCorners (juce::Rectangle<int> bounds, float rounding, bool onlyBottom);
};
} // namespace brvl_lumaro
