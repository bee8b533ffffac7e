/*
 * Paints one scroll button: fills the ground, turns a unit triangle to suit the keyboard's
 * orientation and scroll direction, then fills it in a colour chosen by mouse state.
 */
#include "engine/KeyboardArrows.h"

#include "engine/ReadableColour.h"

namespace brimvale
{
void drawReadableUpDownButton (const juce::MidiKeyboardComponent& keyboard, juce::Graphics& g, int w, int h,
                               bool isMouseOver, bool isButtonPressed, bool movesOctavesUp)
{
    using K = juce::MidiKeyboardComponent;
    const auto background = keyboard.findColour (K::upDownButtonBackgroundColourId);
    g.fillAll (background);
    float angle = 0.0f;
    switch (keyboard.getOrientation())
    {
        case K::horizontalKeyboard: angle = movesOctavesUp ? 0.0f : 0.5f; break;
        case K::verticalKeyboardFacingLeft: angle = movesOctavesUp ? 0.25f : 0.75f; break;
        case K::verticalKeyboardFacingRight: angle = movesOctavesUp ? 0.75f : 0.25f; break;
        default: break;
    }
    juce::Path path;
    path.addTriangle (0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 0.5f);
    // Angles are fractions of a full turn. With y growing downwards, the right-pointing triangle
    // points down at 0.25, left at 0.5 and up at 0.75.
    path.applyTransform (juce::AffineTransform::rotation (juce::MathConstants<float>::twoPi * angle, 0.5f, 0.5f));
    const auto arrow = keyboard.findColour (K::upDownButtonArrowColourId);
    const auto atRest = readableOn (arrow.withAlpha (0.4f), background);
    g.setColour (isButtonPressed ? arrow.withAlpha (1.0f) : isMouseOver ? arrow.withAlpha (0.6f) : atRest);
    // Proportions are kept, and a pixel stays free at each edge.
    g.fillPath (path, path.getTransformToScaleToFit (1.0f, 1.0f, (float) w - 2.0f, (float) h - 2.0f, true));
}
} // namespace brimvale
