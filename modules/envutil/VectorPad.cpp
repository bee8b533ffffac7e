/*
 * Draws the vector mixer's pad and turns mouse positions into its X and Y parameters. A press or
 * drag is converted from pixels to -1..1 and sent to the module as knob values; the dot is not
 * moved directly but follows as the module glides. A timer compares the module's published
 * position and its knobs with those last seen and repaints on a difference. The module is held
 * weakly, so each path checks that it still exists.
 */
#include "modules/envutil/VectorPad.h"

#include <cmath>

VectorPad::VectorPad (VectorModule& m) : module (&m) { startTimer (33); }

VectorPad::~VectorPad()
{
    stopTimer();
    refreshAllControls = nullptr;
    refreshControlsExceptHeld = nullptr;
}

void VectorPad::paint (juce::Graphics& g)
{
    const float w = (float) getWidth(), h = (float) getHeight();
    const float side = sideFor (w, h), half = side / 2.0f;
    const juce::Point<float> mid (w / 2.0f, h / 2.0f);
    const juce::Point<float> a (mid.x - half, mid.y), b (mid.x, mid.y - half), c (mid.x + half, mid.y),
        d (mid.x, mid.y + half);
    // Pixel y grows downwards while the pad's y grows upwards, hence the minus sign; setFrom does
    // the inverse.
    const auto toPad = [&] (float x, float y) { return juce::Point<float> (mid.x + half * x, mid.y - half * y); };

    g.setColour (juce::Colour (0x8c000000));
    g.fillRoundedRectangle (juce::Rectangle<float> (side + 12.0f, side + 12.0f).withCentre (mid), 6.0f);

    g.setColour (juce::Colour (0x1fffffff));
    g.drawRect (juce::Rectangle<float> (side, side).withCentre (mid), 1.0f);
    g.drawLine (a.x, a.y, c.x, c.y, 0.6f);
    g.drawLine (b.x, b.y, d.x, d.y, 0.6f);

    juce::Path diamond;
    diamond.startNewSubPath (a);
    diamond.lineTo (b);
    diamond.lineTo (c);
    diamond.lineTo (d);
    diamond.closeSubPath();
    g.setColour (juce::Colour (0x1f4fc3f7));
    g.fillPath (diamond);
    g.setColour (juce::Colour (0xcc4fc3f7));
    g.strokePath (diamond, juce::PathStrokeType (1.6f));

    auto* m = getModule();
    // Without a module the empty frame is still drawn, but there are no values to add.
    if (m == nullptr)
        return;

    // The shares are worked out again from the published position with the function the audio path
    // uses, so the percentages match the mix at that position.
    const float x = m->getDisplayedX(), y = m->getDisplayedY();
    const auto shares = mixWeights (x, y);
    const float values[] = { shares.a, shares.b, shares.c, shares.d };
    const juce::Point<float> corners[] = { a, b, c, d };
    const juce::Point<float> labelOffsets[] = {
        { -52.0f, -7.0f }, { -28.0f, -24.0f }, { -4.0f, -7.0f }, { -28.0f, 10.0f }
    };
    const char* const letters[] = { "A", "B", "C", "D" };
    g.setFont (juce::Font (11.0f, juce::Font::bold));
    for (int i = 0; i < 4; ++i)
    {
        const float v = juce::jlimit (0.0f, 1.0f, values[i]);
        // The square root makes the part of the radius above 4 grow quickly for small shares: 0.25
        // already gives 4 + 10 * 0.5 = 9 of at most 14.
        const float radius = 4.0f + 10.0f * std::sqrt (v);
        g.setColour (juce::Colour ((juce::uint8) 0x8d, (juce::uint8) 0xff, (juce::uint8) 0xb0,
                                   (juce::uint8) juce::roundToInt ((0.25f + 0.6f * v) * 255.0f)));
        g.fillEllipse (juce::Rectangle<float> (2.0f * radius, 2.0f * radius).withCentre (corners[i]));
        g.setColour (juce::Colours::white);
        g.drawText (
            juce::String (letters[i]) + " " + juce::String (juce::roundToInt (v * 100.0f)) + "%",
            juce::Rectangle<float> (corners[i].x + labelOffsets[i].x, corners[i].y + labelOffsets[i].y, 56.0f, 14.0f),
            juce::Justification::centred, true);
    }

    // The hollow ring marks the knob setting and the filled dot below the actual position, so
    // modulation or glide shows as a gap between them.
    g.setColour (juce::Colour (0x59ffffff));
    g.drawEllipse (
        juce::Rectangle<float> (14.0f, 14.0f).withCentre (toPad (m->getKnobValue ("x"), m->getKnobValue ("y"))), 1.2f);

    const auto dot = toPad (x, y);
    g.setColour (juce::Colour (0x598dffb0));
    g.fillEllipse (juce::Rectangle<float> (18.0f, 18.0f).withCentre (dot));
    g.setColour (juce::Colours::white);
    g.fillEllipse (juce::Rectangle<float> (10.0f, 10.0f).withCentre (dot));
}

void VectorPad::setFrom (juce::Point<float> p)
{
    const float half = sideFor ((float) getWidth(), (float) getHeight()) / 2.0f;
    // sideFor goes to zero or below when the component is no more than 44 high or 90 wide, and the
    // division below needs a positive half.
    if (! (half > 0.0f))
        return;
    // On a 300 x 214 pad the side is 170 and half is 85, so a press at (235, 107) gives x = 1, y =
    // 0.
    setPosition ((p.x - (float) getWidth() / 2.0f) / half, ((float) getHeight() / 2.0f - p.y) / half);
}

void VectorPad::setPosition (float x, float y)
{
    auto* m = getModule();
    if (m == nullptr || ! std::isfinite (x) || ! std::isfinite (y))
        return;
    // Clamping lets a drag continue outside the square with the dot held at its edge.
    m->setParameter ("x", juce::jlimit (-1.0f, 1.0f, x));
    m->setParameter ("y", juce::jlimit (-1.0f, 1.0f, y));
    if (refreshControlsExceptHeld)
        refreshControlsExceptHeld();
    repaint();
}

void VectorPad::timerCallback()
{
    auto* m = getModule();
    if (m == nullptr)
        return;
    const juce::Point<float> actual (m->getDisplayedX(), m->getDisplayedY());
    const juce::Point<float> knob (m->getKnobValue ("x"), m->getKnobValue ("y"));
    if (actual != shownActual || knob != shownKnob)
    {
        shownActual = actual;
        shownKnob = knob;
        repaint();
    }
}

// Defined here rather than beside the other VectorModule methods because it needs the full
// VectorPad type, which VectorModule.cpp does not include.
std::unique_ptr<juce::Component> VectorModule::createExtraContentComponent()
{
    return std::make_unique<VectorPad> (*this);
}
