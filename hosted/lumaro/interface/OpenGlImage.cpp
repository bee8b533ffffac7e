#include "hosted/lumaro/interface/OpenGlImage.h"

#include <cmath>

namespace brvl_lumaro
{
void OpenGlImage::setOwnImage (const juce::Image& image)
{
    const std::lock_guard<std::mutex> lock (imageMutex);
    // A real copy of the pixels: JUCE images share their data when copied.
    ownedImage = image.isValid() ? image.createCopy() : juce::Image();
    pendingImage = &ownedImage;
    imageWidth = image.isValid() ? image.getWidth() : 0;
    imageHeight = image.isValid() ? image.getHeight() : 0;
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
            if (pendingImage->getPixelData() != drawnImage.getPixelData())
                drawnImage = *pendingImage;
            pendingImage = nullptr;
        }
    }
    if (drawnImage.isValid())
        g.drawImage (drawnImage, area);
}

void OpenGlImageComponent::redrawImage (bool force)
{
    if (! active || component == nullptr)
        return;
    float scale = 1.0f;
    if (auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (component->getScreenBounds()))
        scale = (float) display->scale;
    const int width = (int) std::ceil ((float) component->getWidth() * scale);
    const int height = (int) std::ceil ((float) component->getHeight() * scale);
    if (width <= 0 || height <= 0)
        return;
    const bool resized = ! rendered.isValid() || rendered.getWidth() != width || rendered.getHeight() != height;
    if (! resized && ! (force && ! staticImage))
        return;
    if (resized)
        rendered = juce::Image (juce::Image::ARGB, width, height, true);
    else
        rendered.clear (rendered.getBounds());
    {
        juce::Graphics g (rendered);
        g.addTransform (juce::AffineTransform::scale (scale));
        component->paintEntireComponent (g, false);
    }
    image.setOwnImage (rendered);
    ++redraws;
}
} // namespace brvl_lumaro
