#pragma once

// A picture drawn into a rectangle by the interface's render pass, and the
// widget that renders a component into such a picture. A section hands a
// new picture over under the mutex; the next draw takes it.

#include <juce_gui_basics/juce_gui_basics.h>

#include <mutex>

namespace brvl_lumaro
{
class OpenGlImage
{
public:
    // Keeps a copy of the picture: the caller may draw into its own image
    // again at once without changing what is shown.
    void setOwnImage (const juce::Image& image);
    // Takes over a handed-over picture, then draws the held one.
    void draw (juce::Graphics& g, juce::Rectangle<float> area);

    int getImageWidth() const { return imageWidth; }
    int getImageHeight() const { return imageHeight; }
    bool hasPendingImage() const;
    const juce::Image& getDrawnImage() const { return drawnImage; }

private:
    mutable std::mutex imageMutex;
    juce::Image ownedImage;
    juce::Image* pendingImage = nullptr;
    juce::Image drawnImage;
    int imageWidth = 0, imageHeight = 0;
};

class OpenGlImageComponent
{
public:
    explicit OpenGlImageComponent (juce::Component* component = nullptr) : component (component) {}
    virtual ~OpenGlImageComponent() = default;

    void setComponent (juce::Component* c) { component = c; }
    void setActive (bool a) { active = a; }
    void setStatic (bool s) { staticImage = s; }
    // Re-renders the component when its size changed, or on force unless
    // the picture is marked static.
    virtual void redrawImage (bool force);

    OpenGlImage& getImage() { return image; }
    int getRedrawCount() const { return redraws; }

private:
    juce::Component* component;
    OpenGlImage image;
    juce::Image rendered;
    bool active = true, staticImage = false;
    int redraws = 0;
};
} // namespace brvl_lumaro
