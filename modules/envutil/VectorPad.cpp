#include "modules/envutil/VectorModule.h"

namespace
{
// The X/Y pad of the vector mixer: shows the dot and the four corners, and
// sets X and Y when pressed or dragged.
class VectorPad : public juce::Component, public brimvale::ExtraContentParamListener, private juce::Timer
{
public:
    explicit VectorPad (VectorModule& m) : module (&m) { startTimer (33); }
    ~VectorPad() override { stopTimer(); }

    void paint (juce::Graphics& g) override
    {
        auto* m = getModule();
        const float c = scale();
        const auto centre = juce::Point<float> ((float) getWidth() / 2.0f, (float) getHeight() / 2.0f);

        g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 110));
        g.fillRoundedRectangle (getLocalBounds().toFloat(), 4.0f);
        if (m == nullptr || c <= 0.0f)
            return;

        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 40));
        g.drawRect (juce::Rectangle<float> (centre.x - c, centre.y - c, 2.0f * c, 2.0f * c), 1.0f);

        juce::Path diamond;
        diamond.startNewSubPath (centre.x - c, centre.y);
        diamond.lineTo (centre.x, centre.y - c);
        diamond.lineTo (centre.x + c, centre.y);
        diamond.lineTo (centre.x, centre.y + c);
        diamond.closeSubPath();
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 90));
        g.strokePath (diamond, juce::PathStrokeType (1.2f));

        g.setFont (juce::Font (12.0f));
        const juce::Point<float> corners[] = { { centre.x - c - 14.0f, centre.y }, { centre.x, centre.y - c - 12.0f },
                                               { centre.x + c + 14.0f, centre.y }, { centre.x, centre.y + c + 12.0f } };
        const char* names[] = { "A", "B", "C", "D" };
        for (int i = 0; i < 4; ++i)
            g.drawText (names[i], juce::Rectangle<float> (20.0f, 14.0f).withCentre (corners[i]),
                        juce::Justification::centred, false);

        const float x = m->getDisplayedX(), y = m->getDisplayedY();
        g.setColour (juce::Colour (0xff00e5ff));
        g.fillEllipse (juce::Rectangle<float> (9.0f, 9.0f).withCentre ({ centre.x + x * c, centre.y - y * c }));
        lastX = x;
        lastY = y;
        lastKnobX = m->getKnobValue ("x");
        lastKnobY = m->getKnobValue ("y");
    }

    void mouseDown (const juce::MouseEvent& e) override { setFrom (e.position); }
    void mouseDrag (const juce::MouseEvent& e) override { setFrom (e.position); }

    void mouseDoubleClick (const juce::MouseEvent&) override
    {
        if (auto* m = getModule())
        {
            m->setParameter ("x", 0.0f);
            m->setParameter ("y", 0.0f);
            changed();
        }
    }

    // Sets X and Y from a pad position (also used by tests).
    void setFrom (juce::Point<float> p)
    {
        auto* m = getModule();
        const float c = scale();
        if (m == nullptr || c <= 0.0f)
            return;
        m->setParameter ("x", juce::jlimit (-1.0f, 1.0f, (p.x - (float) getWidth() / 2.0f) / c));
        m->setParameter ("y", juce::jlimit (-1.0f, 1.0f, ((float) getHeight() / 2.0f - p.y) / c));
        changed();
    }

private:
    VectorModule* getModule() const { return dynamic_cast<VectorModule*> (module.get()); }

    float scale() const noexcept
    {
        return (float) juce::jmin (getHeight() - 44, getWidth() - 90) / 2.0f;
    }

    void changed()
    {
        if (refreshControlsExceptHeld)
            refreshControlsExceptHeld();
        repaint();
    }

    void timerCallback() override
    {
        if (auto* m = getModule())
            if (m->getDisplayedX() != lastX || m->getDisplayedY() != lastY || m->getKnobValue ("x") != lastKnobX
                || m->getKnobValue ("y") != lastKnobY)
                repaint();
    }

    juce::WeakReference<brimvale::SynthModule> module;
    float lastX = 0.0f, lastY = 0.0f, lastKnobX = 0.0f, lastKnobY = 0.0f;
};
} // namespace

std::unique_ptr<juce::Component> VectorModule::createExtraContentComponent()
{
    return std::make_unique<VectorPad> (*this);
}
