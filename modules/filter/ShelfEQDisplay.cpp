/*
 * Polls the thirteen knobs on a timer and redraws the EQ curve when one of them has moved. The
 * timer callback copies the knobs into a local array, and paint designs its own biquads from that
 * copy, so drawing never touches the audio filter's memories. The module is held weakly, and both
 * paths return early once it is gone.
 */
#include "modules/filter/ShelfEQModule.h"

namespace brimvale
{
namespace
{
// Shows the summed response of the three bands; takes no clicks, so they reach the card.
class ShelfEQDisplay : public juce::Component, private juce::Timer
{
public:
    explicit ShelfEQDisplay (SynthModule& m) : module (&m)
    {
        setInterceptsMouseClicks (false, false);
        startTimer (66);
    }

    void paint (juce::Graphics& g) override
    {
        if (module.get() == nullptr)
            return;

        const float w = (float) getWidth(), h = (float) getHeight();
        const float wi = std::max (w - 8.0f, 0.0f), hi = std::max (h - 8.0f, 0.0f);
        const float y0 = hi * 0.5f + 4.0f;

        g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 140));
        g.fillRoundedRectangle (getLocalBounds().toFloat(), 4.0f);

        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x1f));
        g.fillRect (4.0f, y0, wi, 1.0f);
        // Log axis from 20 Hz to 20 kHz: 1 kHz falls at log(50) / log(1000), about 0.57 of the
        // width.
        for (double f : { 100.0, 1000.0, 10000.0 })
            g.fillRect (4.0f + wi * (float) (std::log (f / 20.0) / std::log (1000.0)), 4.0f, 1.0f, hi);

        constexpr double displayRate = 48000.0;
        const auto sections = designShelfEqBands (values, displayRate);
        juce::Path curve;
        for (int i = 0; i < 120; ++i)
        {
            const double f = 20.0 * std::pow (1000.0, i / 119.0);
            const double w = 2.0 * filtermath::pi * f / displayRate;
            double level = values[12];
            // Bands in series multiply, so their dB levels add to the output trim. The 1e-6 floor
            // holds a notch's zero at -120 dB instead of taking the log of 0.
            for (auto& s : sections)
                level += 20.0 * std::log10 (std::max (std::abs (s.response (w)), 1e-6));
            level = juce::jlimit (-24.0, 24.0, level);
            const float x = 4.0f + (float) i * wi / 119.0f, y = y0 - (float) level / 24.0f * hi * 0.5f;
            if (i == 0)
                curve.startNewSubPath (x, y);
            else
                curve.lineTo (x, y);
        }
        g.setColour (juce::Colour (0xffffc46b));
        g.strokePath (curve, juce::PathStrokeType (1.6f));
    }

private:
    void timerCallback() override
    {
        auto* m = module.get();
        if (m == nullptr)
            return;
        bool changed = false;
        for (int i = 0; i < 13; ++i)
        {
            const float v = m->getKnobValue (shelfEqParamIds[i]);
            // The loop runs on after the first difference, because paint needs the whole array
            // fresh.
            changed = changed || v != values[i];
            values[i] = v;
        }
        if (changed)
            repaint();
    }

    juce::WeakReference<SynthModule> module;
    // Zeros until the first tick: shelf and peak modes at 0 dB, which draw as a flat line.
    float values[13] = {};
};
} // namespace

std::unique_ptr<juce::Component> createShelfEQDisplay (SynthModule& module)
{
    return std::make_unique<ShelfEQDisplay> (module);
}
} // namespace brimvale
