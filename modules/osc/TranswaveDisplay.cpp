/*
 * Draws the card of a transwave oscillator once a table stands: archetype, frame count and seed in
 * the caption, one frame's cycle below it, and a bar for the position. The base class repaints on
 * its timer and hands in the pending table, so the picture follows the position between rebuilds
 * too. Only the position is asked of the module at paint time.
 */
#include "modules/osc/TranswaveModule.h"
#include "modules/osc/TableCardDisplay.h"

namespace
{
class TranswaveDisplay : public brimvale::TableCardDisplay<TranswaveModule>
{
public:
    explicit TranswaveDisplay (TranswaveModule& m)
        : TableCardDisplay (m, juce::Colour (0xff141414), (juce::uint8) 0xB2, 4.0f)
    {
    }

private:
    void paintTable (juce::Graphics& g, TranswaveModule& m, const Table& table, const Layout& l) override
    {
        const auto& names = TranswaveModule::getArchetypeNames();
        // Entry 0 of the list is skipped: archetype indices start at 0, their names at 1.
        g.drawText (names[juce::jlimit (0, 11, table.archetypeIndex) + 1] + "  " + juce::String (table.frameCount)
                        + " frames",
                    l.textBox, juce::Justification::centredLeft, false);
        g.drawText ("seed " + juce::String::toHexString ((juce::int64) table.seed).toUpperCase(), l.textBox,
                    juce::Justification::centredRight, false);

        // A non-finite position from a damaged patch must not become an index.
        float position = m.getDisplayedPosition();
        if (! std::isfinite (position))
            position = 0.0f;
        position = juce::jlimit (0.0f, 1.0f, position);

        const int frames = juce::jmin (table.frameCount, (int) table.frameData.size());
        if (frames > 0)
        {
            // Halves go to the even frame (the default rounding mode).
            const int f = juce::jlimit (0, frames - 1, (int) std::nearbyint (position * (float) (table.frameCount - 1)));
            const auto& level0 = table.frameData[(size_t) f].levels[0];
            const int X = (int) level0.size();
            if (X > 0)
            {
                const int D = juce::jmax (1, l.tw);
                const auto wave = traceWave (l.tw, l, 0.48f, [&] (int i) {
                    // The product is taken in 64 bits. With 2048 samples over 200 pixels, pixel
                    // 100 reads sample 1024 and the closing pixel 200 is held at 2047.
                    return level0[(size_t) juce::jlimit (0, X - 1, (int) ((juce::int64) i * X / D))];
                });
                g.setColour (juce::Colour (0xff8db3e7));
                g.strokePath (wave, juce::PathStrokeType (1.3f));
            }
        }

        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x1F));
        g.fillRoundedRectangle (6.0f, l.by, (float) l.tw, (float) l.bh, 2.0f);
        g.setColour (juce::Colour (0xff00ffff));
        // At least 3 pixels stay lit, so position 0 still shows.
        g.fillRoundedRectangle (6.0f, l.by, juce::jmax ((float) l.tw * position, 3.0f), (float) l.bh, 2.0f);
    }
};
} // namespace

std::unique_ptr<juce::Component> createTranswaveDisplay (TranswaveModule& module)
{
    return std::make_unique<TranswaveDisplay> (module);
}
