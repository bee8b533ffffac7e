/*
 * Keeps interface pictures as images, painted once at the display's scale and then drawn each
 * frame. redrawImage() has the component paint itself through paintToImage() and hands the result
 * to an OpenGlImage, whose draw() takes it up on the next pass. A mutex covers only that
 * hand-over, so painting and drawing do not wait for each other. Text and shapes are painted white
 * and get their colour when drawn, so a new colour needs no repaint.
 */
#include "hosted/lumaro/interface/OpenGlImage.h"

#include "hosted/lumaro/interface/frame/FullInterface.h"
#include "hosted/lumaro/interface/widgets/Fonts.h"
#include "hosted/lumaro/interface/widgets/Skin.h"

#include <cmath>
#include <limits>

namespace brvl_lumaro
{
void OpenGlImage::setOwnImage (const juce::Image& image)
{
    const std::lock_guard<std::mutex> lock (imageMutex);
    // Shares the caller's pixel data (JUCE images are reference-counted):
    // no pixels are copied.
    ownedImage = image;
    // Points at the member and not at the argument, so the caller's image object may go away
    // before the next draw. A second call before then replaces the first picture, which is never
    // shown.
    pendingImage = &ownedImage;
    imageWidth = image.isValid() ? image.getWidth() : 0;
    imageHeight = image.isValid() ? image.getHeight() : 0;
}

// Keeps only the pointer, so the image has to exist until draw() has taken it up. Null withdraws a
// waiting picture and leaves the one last drawn on screen, while an invalid image blanks it.
void OpenGlImage::setImage (juce::Image* image)
{
    const std::lock_guard<std::mutex> lock (imageMutex);
    pendingImage = image;
    imageWidth = image != nullptr && image->isValid() ? image->getWidth() : 0;
    imageHeight = image != nullptr && image->isValid() ? image->getHeight() : 0;
}

bool OpenGlImage::hasPendingImage() const
{
    const std::lock_guard<std::mutex> lock (imageMutex);
    return pendingImage != nullptr;
}

void OpenGlImage::draw (juce::Graphics& g, juce::Rectangle<float> area)
{
    {
        const std::lock_guard<std::mutex> lock (imageMutex);
        if (pendingImage != nullptr)
        {
            // Images sharing the same pixel data are the same picture, so the reference already
            // held will do.
            if (pendingImage->getPixelData() != drawnImage.getPixelData())
                drawnImage = *pendingImage;
            pendingImage = nullptr;
        }
    }
    // Checked after the hand-over, so a waiting picture is taken up even when nothing is drawn.
    if (! drawnImage.isValid() || area.isEmpty() || colour.getAlpha() == 0)
        return;
    const auto placement = juce::RectanglePlacement::stretchToFit;
    if (colour.getRed() == 255 && colour.getGreen() == 255 && colour.getBlue() == 255)
    {
        g.setOpacity (colour.getFloatAlpha());
        g.drawImage (drawnImage, area, placement);
        // This path saves no graphics state, so the opacity is set back for whatever draws next.
        g.setOpacity (1.0f);
        return;
    }
    // Any other colour is a flat tint: the picture's alpha filled with it.
    juce::Graphics::ScopedSaveState saved (g);
    g.setColour (colour);
    g.drawImage (drawnImage, area, placement, true);
}

//==============================================================================
OpenGlImageComponent::OpenGlImageComponent (juce::Component* t, const juce::String& name)
    : OpenGlComponent (name), target (t)
{
    // A component without a name lets mouse clicks through, and so do its children.
    if (name.isEmpty())
        setInterceptsMouseClicks (false, false);
}

void OpenGlImageComponent::paintToImage (juce::Graphics& g)
{
    juce::Component* painted = getTarget();
    // The entire paint includes child components, and its true ignores the component's own alpha;
    // the other branch paints the component alone.
    if (paintEntire)
        painted->paintEntireComponent (g, true);
    else
        painted->paint (g);
}

void OpenGlImageComponent::redrawImage (bool force)
{
    if (! active)
        return;
    juce::Component* painted = getTarget();
    const FullInterface* frame = findParentFullInterface (painted);
    const float displayScale = frame != nullptr ? frame->getDisplayScale() : 1.0f;
    // Kept even when nothing is redrawn, so the render pass asks only once
    // per change of scale.
    scale = displayScale;
    // Rounded up so that a partly covered pixel still has a column: 101 wide at scale 1.5 is 151.5
    // and becomes 152.
    const int width = (int) std::ceil ((float) painted->getWidth() * displayScale);
    const int height = (int) std::ceil ((float) painted->getHeight() * displayScale);
    if (width <= 0 || height <= 0)
        return;
    const bool resized = ! rendered.isValid() || rendered.getWidth() != width || rendered.getHeight() != height;
    // A change of size always redraws. At the same size it takes force, and a static image ignores
    // even that.
    if (! resized && ! (force && ! staticImage))
        return;
    // Both branches start from transparent pixels, so nothing of the last painting shows through.
    if (resized)
        rendered = juce::Image (juce::Image::ARGB, width, height, true);
    else
        rendered.clear (rendered.getBounds());
    {
        // The inner scope ends the Graphics before the image is handed over. The transform lets
        // paintToImage() work in unscaled coordinates.
        juce::Graphics g (rendered);
        g.addTransform (juce::AffineTransform::scale (displayScale));
        paintToImage (g);
    }
    image.setOwnImage (rendered);
    ++redraws;
}

void OpenGlImageComponent::render (OpenGlWrapper& wrapper, bool)
{
    if (! active)
        return;
    juce::Component* painted = getTarget();
    if (! painted->isVisible() || ! setViewPort (painted, wrapper))
        return;
    // Redraws before drawing, so the picture at the new scale is taken up by the draw below in the
    // same pass.
    if (wrapper.displayScale != scale)
        redrawImage (true);
    image.draw (wrapper.context, painted->getLocalBounds().toFloat());
}

//==============================================================================
PlainTextComponent::PlainTextComponent (const juce::String& name, const juce::String& t)
    : OpenGlImageComponent (nullptr, name), text (t)
{
    // The base class does this only for components without a name; text lets clicks through either
    // way.
    setInterceptsMouseClicks (false, false);
}

void PlainTextComponent::setText (const juce::String& t)
{
    if (t == text)
        return;
    text = t;
    redrawImage (true);
}

void PlainTextComponent::resized()
{
    OpenGlComponent::resized();
    redrawImage (true);
}

void PlainTextComponent::paintToImage (juce::Graphics& g)
{
    juce::Component* painted = getTarget();
    g.setColour (juce::Colours::white);
    // The lower limit keeps the font height above zero when textSize is 0 or negative.
    g.setFont (Fonts::instance()->forType (fontType).withHeight (std::max (0.01f, textSize)));
    // JUCE reads a minimum scale of 0 as its own default and cuts what that
    // squeeze cannot fit with an ellipsis; the smallest positive scale
    // squeezes any line whole into its width.
    g.drawFittedText (text, buffer, 0, painted->getWidth() - 2 * buffer, painted->getHeight(), justification, 0,
                      std::numeric_limits<float>::min());
}

// Bounds of the glyph outlines in unscaled coordinates, not of the line box. Font, box and squeeze
// repeat those in paintToImage() and have to change together with them. Text without visible
// glyphs gives an empty rectangle.
juce::Rectangle<float> PlainTextComponent::getTextBounds() const
{
    const juce::Component* painted = getTarget();
    const int width = painted->getWidth() - 2 * buffer, height = painted->getHeight();
    if (text.isEmpty() || width <= 0 || height <= 0)
        return {};
    juce::GlyphArrangement glyphs;
    glyphs.addFittedText (Fonts::instance()->forType (fontType).withHeight (std::max (0.01f, textSize)), text,
                          (float) buffer, 0.0f, (float) width, (float) height, justification, 0,
                          std::numeric_limits<float>::min());
    juce::Path ink;
    glyphs.createPath (ink);
    return ink.getBounds();
}

//==============================================================================
PlainShapeComponent::PlainShapeComponent (const juce::String& name) : OpenGlImageComponent (nullptr, name)
{
    setInterceptsMouseClicks (false, false);
}

void PlainShapeComponent::paintToImage (juce::Graphics& g)
{
    if (shape.isEmpty())
        return;
    juce::Component* painted = getTarget();
    // Works on a copy, so each redraw scales from the original shape and not from the last result.
    juce::Path path (shape);
    // The true keeps the proportions: a square shape in a 200 by 100 component becomes 100 by 100,
    // and the justification places it in the space left over.
    path.applyTransform (path.getTransformToScaleToFit (0.0f, 0.0f, (float) painted->getWidth(),
                                                        (float) painted->getHeight(), true, justification));
    g.setColour (juce::Colours::white);
    g.fillPath (path);
}
} // namespace brvl_lumaro
