#pragma once

// The base of every widget of Lumaro's editor that is drawn anew in every
// frame. Nothing reaches a GPU: the editor's paint runs one render pass over
// the section tree (FullInterface::renderFrame), and each widget draws into
// that pass's JUCE Graphics through render(), clipped to its own visible
// area with its origin at its top-left. JUCE never paints these components
// itself (the frame above them has alpha 0); their static look goes into
// the frame's cached background image through paintBackground().
//
// Message thread only, inside the frame's paint and under its lock.

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace brvl_lumaro
{
class FullInterface;
class OpenGlCorners;
class SynthBase;
class SynthGuiInterface;
class SynthSection;
namespace rozoz
{
struct StatusProbe;
}

// The context of one render pass: the graphics being painted and the one
// graphics state that the last widget saved when it clipped to itself.
struct OpenGlWrapper
{
    explicit OpenGlWrapper (juce::Graphics& g, float scale = 1.0f) : context (g), displayScale (scale) {}

    // Restores the state the last setViewPort saved, if any.
    void restoreViewPort();

    juce::Graphics& context;
    float displayScale = 1.0f;
    juce::Rectangle<int> viewport;
    bool stateSaved = false;
};

// The nearest ancestor of that kind, or null.
FullInterface* findParentFullInterface (const juce::Component* component);
SynthGuiInterface* findParentSynthGuiInterface (const juce::Component* component);
SynthSection* findParentSynthSection (const juce::Component* component);
// The synth behind the nearest link, or null.
SynthBase* findParentSynth (const juce::Component* component);

class OpenGlComponent : public juce::Component
{
public:
    explicit OpenGlComponent (const juce::String& name = {});
    ~OpenGlComponent() override;

    virtual void init (OpenGlWrapper& wrapper);
    virtual void render (OpenGlWrapper& wrapper, bool animate) = 0;
    virtual void destroy (OpenGlWrapper& wrapper);
    // The static look under the widget, painted into the frame's background
    // image at the widget's position (the default fills "Widget Background").
    virtual void paintBackground (juce::Graphics& g);

    void resized() override;

    // Prepares the pass's graphics for drawing `component` (or the area
    // `bounds` of it): clipped to what of it is visible inside its ancestors
    // up to the frame, origin at its top-left. False when nothing of it shows.
    static bool setViewPort (const juce::Component* component, juce::Rectangle<int> bounds, OpenGlWrapper& wrapper);
    static bool setViewPort (const juce::Component* component, OpenGlWrapper& wrapper);
    // The part of `bounds` (in the component's coordinates) that shows
    // inside its ancestors, in the frame's coordinates; `origin` receives
    // where the component's own origin lies there.
    static juce::Rectangle<int> getVisibleAreaInInterface (const juce::Component* component,
                                                           juce::Rectangle<int> bounds, juce::Point<int>& origin);
    bool setViewPort (OpenGlWrapper& wrapper) { return setViewPort (this, wrapper); }

    void addRoundedCorners();
    void addBottomRoundedCorners();
    // Masks the widget's corners with the body colour at the section's
    // "Widget Rounded Corner"; the last step of most widgets' render.
    void renderCorners (OpenGlWrapper& wrapper, bool animate);
    void renderCorners (OpenGlWrapper& wrapper, bool animate, juce::Colour colour, float rounding);
    OpenGlCorners* getCorners() const { return corners.get(); }

    // Repaints the widget's part of the frame's background image.
    void repaintBackground();

    // The parent section's skin value (0 without a parent section).
    float findValue (int valueId) const;

    juce::Colour getBackgroundColor() const { return backgroundColor; }
    void setBackgroundColor (juce::Colour c) { backgroundColor = c; }
    juce::Colour getBodyColor() const { return bodyColor; }
    SynthSection* getParentSection() const { return parentSection; }
    void setParentSection (SynthSection* section) { parentSection = section; }
    int getSkinOverride() const { return skinOverride; }
    void setSkinOverride (int section) { skinOverride = section; }
    // An engine status output by name, looked up anew on every call (so a
    // widget never keeps a pointer into an engine), or null without a synth
    // above or without an output of that name.
    const rozoz::StatusProbe* findStatusOutput (const std::string& name) const;

private:
    std::unique_ptr<OpenGlCorners> corners;
    bool onlyBottomCorners = false;
    juce::Colour backgroundColor = juce::Colours::transparentBlack;
    juce::Colour bodyColor;
    SynthSection* parentSection = nullptr;
    int skinOverride = 0;
};
} // namespace brvl_lumaro
