#include "modules/osc/TranswaveModule.h"

namespace
{
class TranswaveDisplay : public juce::Component, private juce::Timer
{
public:
    explicit TranswaveDisplay (TranswaveModule& m) : module (&m) { startTimer (50); }
    ~TranswaveDisplay() override { stopTimer(); }

    void paint (juce::Graphics& g) override
    {
        const float W = (float) getWidth(), H = (float) getHeight();
        g.setColour (juce::Colour (0xff141414));
        g.fillRoundedRectangle (0.0f, 0.0f, W, H, 4.0f);

        auto* m = dynamic_cast<TranswaveModule*> (module.get());
        if (m == nullptr)
            return;

        const auto table = m->getPendingTable();
        const int tw = juce::jmax (getWidth() - 12, 0);
        const int th = juce::jmin (juce::jmax (getHeight() - 8, 0), 13);
        const int r = juce::jmax (getHeight() - 8, 0) - th;
        const juce::Rectangle<int> textBox (6, 4, tw, th);

        g.setFont (juce::Font (11.0f));
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0xB2));
        if (table == nullptr)
        {
            g.drawText ("building...", textBox, juce::Justification::centredLeft, false);
            return;
        }

        const auto& names = TranswaveModule::getArchetypeNames();
        g.drawText (names[juce::jlimit (0, 11, table->archetypeIndex) + 1] + "  " + juce::String (table->frameCount)
                        + " frames",
                    textBox, juce::Justification::centredLeft, false);
        g.drawText ("seed " + juce::String::toHexString ((juce::int64) table->seed).toUpperCase(), textBox,
                    juce::Justification::centredRight, false);

        const int bh = juce::jmin (r, 6);
        const float y0 = (float) (th + 4);
        const float wh = (float) (r - bh);
        const float by = y0 + (float) r - (float) bh;

        // A non-finite position from a damaged patch must not become an index.
        float position = m->getDisplayedPosition();
        if (! std::isfinite (position))
            position = 0.0f;
        position = juce::jlimit (0.0f, 1.0f, position);

        const int frames = juce::jmin (table->frameCount, (int) table->frameData.size());
        if (frames > 0)
        {
            const int f = juce::jlimit (0, frames - 1, (int) std::round (position * (float) (table->frameCount - 1)));
            const auto& level0 = table->frameData[(size_t) f].levels[0];
            const int X = (int) level0.size();
            if (X > 0)
            {
                const int D = juce::jmax (1, tw);
                juce::Path wave;
                for (int i = 0; i <= tw; ++i)
                {
                    const float s = level0[(size_t) juce::jlimit (0, X - 1, (int) ((juce::int64) i * X / D))];
                    const float px = 6.0f + (float) i, py = y0 + wh / 2.0f - wh * s * 0.48f;
                    if (i == 0)
                        wave.startNewSubPath (px, py);
                    else
                        wave.lineTo (px, py);
                }
                g.setColour (juce::Colour (0xff8db3e7));
                g.strokePath (wave, juce::PathStrokeType (1.3f));
            }
        }

        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x1F));
        g.fillRoundedRectangle (6.0f, by, (float) tw, (float) bh, 2.0f);
        g.setColour (juce::Colour (0xff00ffff));
        g.fillRoundedRectangle (6.0f, by, juce::jmax ((float) tw * position, 3.0f), (float) bh, 2.0f);
    }

private:
    void timerCallback() override
    {
        if (auto* m = dynamic_cast<TranswaveModule*> (module.get()))
            if (m->takeRebuildRequest())
                m->rebuildTable();
        repaint();
    }

    juce::WeakReference<brimvale::SynthModule> module;
};
} // namespace

std::unique_ptr<juce::Component> createTranswaveDisplay (TranswaveModule& module)
{
    return std::make_unique<TranswaveDisplay> (module);
}
