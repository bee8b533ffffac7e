#pragma once

// A picture drawn into a rectangle by the interface's render pass, and the
// widget that renders a component into such a picture. A section hands a
// new picture over under the mutex; the next draw takes it.
//
// Text labels, icons and the text editors are ordinary JUCE painting done
// once into an offscreen image (when the size in pixels or the content
// changes) and drawn every frame.

#include "hosted/lumaro/interface/widgets/OpenGlComponent.h"

#include <mutex>

namespace brvl_lumaro
{
class OpenGlImage
{
public:
    // Keeps its own reference to the picture (JUCE images share their pixel
    // data, nothing is copied): the caller may drop its image at once, but
    // drawing into it changes what the next draw shows.
    void setOwnImage (const juce::Image& image);
    // Hands over the caller's picture itself; it must outlive the next draw.
    void setImage (juce::Image* image);
    // Takes over a handed-over picture, then draws the held one into the
    // area: with white as it is, at the colour's alpha as opacity; with any
    // other colour as the picture's alpha filled with that colour (its own
    // colours are not shown).
    void draw (juce::Graphics& g, juce::Rectangle<float> area);

    void setColor (juce::Colour c) { colour = c; }
    juce::Colour getColor() const { return colour; }
    int getImageWidth() const { return imageWidth; }
    int getImageHeight() const { return imageHeight; }
    bool hasPendingImage() const;
    const juce::Image& getDrawnImage() const { return drawnImage; }
    void releaseImage() { drawnImage = {}; }

private:
    mutable std::mutex imageMutex;
    juce::Image ownedImage;
    juce::Image* pendingImage = nullptr;
    juce::Image drawnImage;
    int imageWidth = 0, imageHeight = 0;
    juce::Colour colour = juce::Colours::white;
};

class OpenGlImageComponent : public OpenGlComponent
{
public:
    // Paints `target` (or, without one, itself). A widget made with an empty
    // name takes no mouse clicks.
    explicit OpenGlImageComponent (juce::Component* target = nullptr, const juce::String& name = {});

    void init (OpenGlWrapper&) override {}
    void render (OpenGlWrapper& wrapper, bool animate) override;
    void destroy (OpenGlWrapper&) override { image.releaseImage(); }
    // Refreshes the picture when it needs it (the background pass).
    void paintBackground (juce::Graphics&) override { redrawImage (false); }

    // How the target gets into the picture: by default the whole component
    // with its children, ignoring its alpha; otherwise only its paint.
    virtual void paintToImage (juce::Graphics& g);
    // Re-renders the target when its size in pixels at the display scale
    // changed, or on force unless the picture is marked static.
    virtual void redrawImage (bool force);

    void setComponent (juce::Component* c) { target = c; }
    juce::Component* getTarget() const { return target != nullptr ? target : const_cast<OpenGlImageComponent*> (this); }
    void setActive (bool a) { active = a; }
    bool isActive() const { return active; }
    void setStatic (bool s) { staticImage = s; }
    void paintEntireComponent (bool entire) { paintEntire = entire; }
    void setColor (juce::Colour c) { image.setColor (c); }
    juce::Colour getColor() const { return image.getColor(); }

    OpenGlImage& getImage() { return image; }
    int getRedrawCount() const { return redraws; }

private:
    juce::Component* target;
    bool active = true, staticImage = false, paintEntire = true;
    float scale = 0.0f;
    juce::Image rendered;
    OpenGlImage image;
    int redraws = 0;
};

// One line of text, drawn white and tinted by the image colour.
class PlainTextComponent : public OpenGlImageComponent
{
public:
    enum FontType
    {
        kTitle,
        kLight,
        kRegular,
        kMono
    };

    PlainTextComponent (const juce::String& name, const juce::String& text);
    static std::unique_ptr<PlainTextComponent> create (const juce::String& name, const juce::String& text)
    {
        return std::make_unique<PlainTextComponent> (name, text);
    }

    void resized() override;
    void paintToImage (juce::Graphics& g) override;

    // A different text redraws the picture; the same one changes nothing.
    void setText (const juce::String& text);
    // Where its letters lie in the component, as its picture lays them out.
    juce::Rectangle<float> getTextBounds() const;
    const juce::String& getText() const { return text; }
    void setTextSize (float size) { textSize = size; }
    float getTextSize() const { return textSize; }
    void setFontType (int type) { fontType = type; }
    void setJustification (juce::Justification j) { justification = j; }
    void setBuffer (int pixels) { buffer = pixels; }

private:
    juce::String text;
    float textSize = 1.0f;
    int fontType = kRegular;
    juce::Justification justification = juce::Justification::centred;
    int buffer = 0;
};

// One path, scaled to fit with its proportions, drawn white and tinted.
class PlainShapeComponent : public OpenGlImageComponent
{
public:
    explicit PlainShapeComponent (const juce::String& name);

    void paintToImage (juce::Graphics& g) override;
    void setShape (const juce::Path& path) { shape = path; }
    const juce::Path& getShape() const { return shape; }
    void setJustification (juce::Justification j) { justification = j; }

private:
    juce::Path shape;
    juce::Justification justification = juce::Justification::centred;
};
} // namespace brvl_lumaro
