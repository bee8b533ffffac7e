/*
 * Animates and draws a gain reduction needle. Each tick empties the shared peak into a decaying
 * hold, and the needle and the printed figure then chase that hold at their own speeds. paint
 * changes none of this state; it fits the dial to the component's size and draws the latest
 * values.
 */
#include "modules/fx/GrMeter.h"

#include <cmath>

namespace brimvale
{
GrMeter::GrMeter (SynthModule& owner, std::atomic<float>& meterValue, juce::uint32 faceColour,
                  const juce::String& captionText)
    : module (&owner), value (&meterValue), face (faceColour), caption (captionText)
{
    setInterceptsMouseClicks (false, false);
    startTimer (33);
}

void GrMeter::tick()
{
    // This check must precede the exchange: OptoCompModule, for one, passes an atomic that is its
    // own member, so the pointer dies with the module.
    if (module.get() == nullptr)
        return;
    const float p = value->exchange (0.0f);
    // A lone 10 dB peak holds 10, then 6, then 3.6. Over the first two ticks the needle reaches
    // 1.8 and about 2.56, the readout 3.0 and 3.9.
    held = juce::jmax (held * 0.6f, p);
    needle += (held - needle) * 0.18f;
    readout += (held - readout) * 0.3f;
    repaint();
}

void GrMeter::paint (juce::Graphics& g)
{
    const float w = (float) getWidth(), h = (float) getHeight();
    const auto ink = [] (int alpha) { return juce::Colour ((juce::uint8) 0, 0, 0, (juce::uint8) alpha); };

    const float a = juce::jmax (h - 8.0f, 0.0f), b = juce::jmax (w - 16.0f, 0.0f);
    // The face is 2.1 times as wide as high unless the width runs out. A 300 by 110 component
    // gives a height of 102, a width of 214.2 and a left edge at 42.9.
    const float fw = juce::jmin (2.1f * a, b), fx = (b - fw) * 0.5f + 8.0f;
    g.setColour (face);
    g.fillRoundedRectangle (fx, 4.0f, fw, a, 6.0f);
    g.setColour (ink (140));
    g.drawRoundedRectangle (fx + 0.5f, 4.5f, juce::jmax (fw - 1.0f, 0.0f), juce::jmax (a - 1.0f, 0.0f), 6.0f, 1.2f);

    const float px = fx + fw * 0.5f, py = 4.0f + a - 8.0f;
    // Zero or negative once the face is 18 pixels high or less; the scale and needle are then left
    // out.
    const float l = juce::jmin (a - 18.0f, 0.46f * fw);
    // Radians from upright, positive to the right: 0 dB rests at 0.78, 10 dB stands upright, and
    // 20 dB or more stops at -0.78.
    const auto angle = [] (float db) { return 0.78f - juce::jlimit (0.0f, 20.0f, db) * 1.56f / 20.0f; };
    const auto point = [&] (float r, float t) { return juce::Point<float> (px + r * std::sin (t), py - r * std::cos (t)); };

    if (l > 0.0f)
    {
        g.setFont (juce::Font (9.0f));
        for (const int tick : { 0, 1, 2, 3, 5, 7, 10, 15, 20 })
        {
            const bool major = tick == 0 || tick == 5 || tick == 10 || tick == 20;
            const float t = angle ((float) tick);
            g.setColour (ink (191));
            g.drawLine ({ point (major ? 0.84f * l : 0.9f * l, t), point (l, t) }, major ? 1.6f : 1.0f);
            if (major)
                g.drawText (tick == 0 ? juce::String ("0") : "-" + juce::String (tick),
                            juce::Rectangle<float> (px + 0.7f * l * std::sin (t) - 13.0f, py - 0.7f * l * std::cos (t) - 5.0f,
                                                    26.0f, 10.0f),
                            juce::Justification::centred, false);
        }
    }

    g.setColour (ink (153));
    g.setFont (juce::Font (9.5f, juce::Font::bold));
    g.drawText (caption, juce::Rectangle<float> (fx, 4.0f + 0.42f * a, fw, 12.0f), juce::Justification::centred, false);

    if (l > 0.0f)
    {
        g.setColour (juce::Colour (0xffb3261eu));
        g.drawLine ({ { px, py }, point (0.98f * l, angle (needle)) }, 1.8f);
    }
    g.setColour (ink (204));
    g.fillEllipse (px - 4.0f, py - 4.0f, 8.0f, 8.0f);

    g.setColour (ink (178));
    g.setFont (juce::Font (9.0f));
    const float boxH = juce::jmin (a, 14.0f);
    g.drawText ("GR " + juce::String (-readout, 1) + " dB",
                juce::Rectangle<float> (fx + 0.58f * fw, 4.0f + a - boxH, juce::jmax (0.42f * fw, 0.0f), boxH),
                juce::Justification::centredLeft, false);
}
} // namespace brimvale
