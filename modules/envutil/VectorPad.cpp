#include "modules/envutil/VectorPad.h"

VectorPad::VectorPad (VectorModule& m) : module (&m) { startTimer (33); }

VectorPad::~VectorPad() { stopTimer(); }

void VectorPad::paint (juce::Graphics& g)
{
    auto* m = getModule();
    const float c = scale();
    const juce::Point<float> mid ((float) getWidth() / 2.0f, (float) getHeight() / 2.0f);

    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 110));
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 4.0f);
    if (m == nullptr || c <= 0.0f)
        return;

    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 40));
    g.drawRect (juce::Rectangle<float> (mid.x - c, mid.y - c, 2.0f * c, 2.0f * c), 1.0f);

    juce::Path diamond;
    diamond.startNewSubPath (mid.x - c, mid.y);
    diamond.lineTo (mid.x, mid.y - c);
    diamond.lineTo (mid.x + c, mid.y);
    diamond.lineTo (mid.x, mid.y + c);
    diamond.closeSubPath();
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 90));
    g.strokePath (diamond, juce::PathStrokeType (1.2f));

    g.setFont (juce::Font (12.0f));
    const juce::Point<float> corners[] = { { mid.x - c - 14.0f, mid.y }, { mid.x, mid.y - c - 12.0f },
                                           { mid.x + c + 14.0f, mid.y }, { mid.x, mid.y + c + 12.0f } };
    const char* names[] = { "A", "B", "C", "D" };
    for (int i = 0; i < 4; ++i)
        g.drawText (names[i], juce::Rectangle<float> (20.0f, 14.0f).withCentre (corners[i]), juce::Justification::centred,
                    false);

    const float x = m->getDisplayedX(), y = m->getDisplayedY();
    g.setColour (juce::Colour (0xff00e5ff));
    g.fillEllipse (juce::Rectangle<float> (9.0f, 9.0f).withCentre ({ mid.x + x * c, mid.y - y * c }));
    lastX = x;
    lastY = y;
    lastKnobX = m->getKnobValue ("x");
    lastKnobY = m->getKnobValue ("y");
}

void VectorPad::setFrom (juce::Point<float> p)
{
    auto* m = getModule();
    const float c = scale();
    if (m == nullptr || c <= 0.0f)
        return;
    m->setParameter ("x", juce::jlimit (-1.0f, 1.0f, (p.x - (float) getWidth() / 2.0f) / c));
    m->setParameter ("y", juce::jlimit (-1.0f, 1.0f, ((float) getHeight() / 2.0f - p.y) / c));
    changed();
}

void VectorPad::centre()
{
    if (auto* m = getModule())
    {
        m->setParameter ("x", 0.0f);
        m->setParameter ("y", 0.0f);
        changed();
    }
}

void VectorPad::changed()
{
    if (refreshControlsExceptHeld)
        refreshControlsExceptHeld();
    repaint();
}

void VectorPad::timerCallback()
{
    if (auto* m = getModule())
        if (m->getDisplayedX() != lastX || m->getDisplayedY() != lastY || m->getKnobValue ("x") != lastKnobX
            || m->getKnobValue ("y") != lastKnobY)
            repaint();
}

std::unique_ptr<juce::Component> VectorModule::createExtraContentComponent()
{
    return std::make_unique<VectorPad> (*this);
}
