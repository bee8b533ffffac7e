#include "modules/osc/ChordWavetableModule.h"

namespace
{
class ChordWavetableDisplay : public juce::Component, private juce::Timer
{
public:
    explicit ChordWavetableDisplay (ChordWavetableModule& m) : module (&m) { startTimer (50); }
    ~ChordWavetableDisplay() override { stopTimer(); }

    void paint (juce::Graphics& g) override
    {
        const float W = (float) getWidth(), H = (float) getHeight();
        g.setColour (juce::Colour (0xff141218));
        g.fillRoundedRectangle (0.0f, 0.0f, W, H, 4.0f);

        auto* m = dynamic_cast<ChordWavetableModule*> (module.get());
        if (m == nullptr)
            return;

        const auto table = m->getPendingTable();
        const int tw = juce::jmax (getWidth() - 12, 0);
        const int th = juce::jmin (juce::jmax (getHeight() - 8, 0), 13);
        const int r = juce::jmax (getHeight() - 8, 0) - th;
        const juce::Rectangle<int> textBox (6, 4, tw, th);

        g.setFont (juce::Font (11.0f));
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0xBF));
        if (table == nullptr)
        {
            g.drawText ("building...", textBox, juce::Justification::centredLeft, false);
            return;
        }

        const auto& names = ChordWavetableModule::getChordNames();
        g.drawText (names[table->chordRow + 1] + "  " + juce::String (table->partialCount) + " partials  "
                        + juce::String (table->keyCount) + "k",
                    textBox, juce::Justification::centredLeft, false);
        g.drawText (juce::String::toHexString ((juce::int64) table->seed).toUpperCase(), textBox,
                    juce::Justification::centredRight, false);

        const int bh = juce::jmin (r, 6);
        const float y0 = (float) (th + 4);
        const float wh = (float) (r - bh);
        const float by = y0 + (float) r - (float) bh;

        const float position = m->getDisplayedPosition(), morph = m->getDisplayedMorph();
        const int frame = juce::jlimit (0, table->frameCount - 1, (int) std::round (position * (float) (table->frameCount - 1)));
        const int step = juce::jlimit (0, table->stepCount - 1, (int) std::round (morph * (float) (table->stepCount - 1)));
        const float* level0 = table->block (frame, step);

        const int points = juce::jmax (2, tw);
        juce::Path wave;
        for (int i = 0; i <= points; ++i)
        {
            const float s = level0[juce::jlimit (0, 2047, i * 2048 / points)];
            const float px = 6.0f + (float) i;
            const float py = y0 + wh / 2.0f - juce::jlimit (-1.0f, 1.0f, s) * wh * 0.46f;
            if (i == 0)
                wave.startNewSubPath (px, py);
            else
                wave.lineTo (px, py);
        }
        g.setColour (juce::Colour (0xffb98cff));
        g.strokePath (wave, juce::PathStrokeType (1.3f));

        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x1F));
        g.fillRoundedRectangle (6.0f, by, (float) tw, (float) bh, 2.0f);
        g.setColour (juce::Colour (0xff00e5ff));
        g.fillRect (6.0f, by, juce::jmax (position * juce::jmax ((float) tw / 2.0f - 2.0f, 0.0f), 3.0f), (float) bh);
        const float mx = (float) tw / 2.0f + 8.0f;
        g.setColour (juce::Colour (0xffff7ad9));
        g.fillRect (mx, by, juce::jmax (morph * juce::jmax ((float) tw + 6.0f - mx, 0.0f), 3.0f), (float) bh);
    }

private:
    void timerCallback() override
    {
        if (auto* m = dynamic_cast<ChordWavetableModule*> (module.get()))
            if (m->takeRebuildRequest())
                m->rebuildTable();
        repaint();
    }

    juce::WeakReference<brimvale::SynthModule> module;
};
} // namespace

std::unique_ptr<juce::Component> createChordWavetableDisplay (ChordWavetableModule& module)
{
    return std::make_unique<ChordWavetableDisplay> (module);
}
