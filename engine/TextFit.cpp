#include "engine/TextFit.h"

namespace brimvale
{
namespace textfit
{
juce::Font fontToFit (juce::Font font, const juce::String& text, float width, float minimumScale)
{
    if (minimumScale <= 0.0f)
        minimumScale = juce::Font::getDefaultMinimumHorizontalScaleFactor();
    const auto trimmed = text.trim();
    // JUCE draws a line whole while its width, squeezed, stays below the room.
    while (font.getHeight() > smallestFont && font.getStringWidthFloat (trimmed) * minimumScale >= width)
        font = font.withHeight (juce::jmax (smallestFont, font.getHeight() - 0.5f));
    return font;
}
} // namespace textfit
} // namespace brimvale
