/*
 * Draws the module's current table as a card: a caption, one cycle of the waveform and two level
 * bars. The base class supplies the table and the layout, while the position and morph come from
 * atomics that the module's audio code writes. The drawing therefore follows the sound without
 * taking a lock.
 */
#include "modules/osc/ChordWavetableModule.h"
#include "modules/osc/TableCardDisplay.h"

namespace
{
class ChordWavetableDisplay : public brimvale::TableCardDisplay<ChordWavetableModule>
{
public:
    explicit ChordWavetableDisplay (ChordWavetableModule& m)
        : TableCardDisplay (m, juce::Colour (0xff141218), (juce::uint8) 0xBF, 4.0f)
    {
    }

private:
    void paintTable (juce::Graphics& g, ChordWavetableModule& m, const Table& table, const Layout& l) override
    {
        const auto& names = ChordWavetableModule::getChordNames();
        g.drawText (names[table.chordRow + 1] + "  " + juce::String (table.partialCount) + " partials  "
                        + juce::String (table.keyCount) + "k",
                    l.textBox, juce::Justification::centredLeft, false);
        g.drawText (juce::String::toHexString ((juce::int64) table.seed).toUpperCase(), l.textBox,
                    juce::Justification::centredRight, false);

        const float position = m.getDisplayedPosition(), morph = m.getDisplayedMorph();
        const int frame = juce::jlimit (0, table.frameCount - 1, (int) std::round (position * (float) (table.frameCount - 1)));
        const int step = juce::jlimit (0, table.stepCount - 1, (int) std::round (morph * (float) (table.stepCount - 1)));
        // Rounds to the nearest frame and step instead of blending. The block pointer starts at
        // level 0, whose 2048 samples are the ones traced below; with 400 points, i = 100 reads
        // sample 512.
        const float* level0 = table.block (frame, step);

        const int points = juce::jmax (2, l.tw);
        const auto wave = traceWave (points, l, 0.46f, [&] (int i) {
            return juce::jlimit (-1.0f, 1.0f, level0[juce::jlimit (0, 2047, i * 2048 / points)]);
        });
        g.setColour (juce::Colour (0xffb98cff));
        g.strokePath (wave, juce::PathStrokeType (1.3f));

        const float tw = (float) l.tw, by = l.by, bh = (float) l.bh;
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x1F));
        g.fillRoundedRectangle (6.0f, by, tw, bh, 2.0f);
        g.setColour (juce::Colour (0xff00e5ff));
        // The two bars share the track. With tw = 200, position fills at most 98 pixels from x =
        // 6, and morph at most 98 from x = 108. A zero value still shows 3 pixels.
        g.fillRect (6.0f, by, juce::jmax (position * juce::jmax (tw / 2.0f - 2.0f, 0.0f), 3.0f), bh);
        const float mx = tw / 2.0f + 8.0f;
        g.setColour (juce::Colour (0xffff7ad9));
        g.fillRect (mx, by, juce::jmax (morph * juce::jmax (tw + 6.0f - mx, 0.0f), 3.0f), bh);
    }
};
} // namespace

std::unique_ptr<juce::Component> createChordWavetableDisplay (ChordWavetableModule& module)
{
    return std::make_unique<ChordWavetableDisplay> (module);
}
