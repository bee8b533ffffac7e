#pragma once

// The card display of an oscillator whose table is built off the audio
// thread: it says so until the first table stands, and leaves the caption,
// wave and bar to the type.

#include "engine/SynthModule.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace brimvale
{
template <typename ModuleType>
class TableCardDisplay : public juce::Component, private juce::Timer
{
public:
    using Table = typename ModuleType::Table;

    // A corner size of 0 fills the whole area, corners included.
    TableCardDisplay (ModuleType& m, juce::Colour backgroundColour, juce::uint8 captionAlpha, float backgroundCorner)
        : module (&m), background (backgroundColour), captionColour (juce::Colours::white.withAlpha (captionAlpha)),
          corner (backgroundCorner)
    {
        startTimer (50);
    }

    ~TableCardDisplay() override { stopTimer(); }

    void paint (juce::Graphics& g) override
    {
        g.setColour (background);
        if (corner > 0.0f)
            g.fillRoundedRectangle (0.0f, 0.0f, (float) getWidth(), (float) getHeight(), corner);
        else
            g.fillAll();

        auto* m = dynamic_cast<ModuleType*> (module.get());
        if (m == nullptr)
            return;

        const auto table = m->getPendingTable();
        Layout l;
        l.tw = juce::jmax (getWidth() - 12, 0);
        l.th = juce::jmin (juce::jmax (getHeight() - 8, 0), 13);
        l.r = juce::jmax (getHeight() - 8, 0) - l.th;
        l.textBox = { 6, 4, l.tw, l.th };
        l.bh = juce::jmin (l.r, 6);
        l.y0 = (float) (l.th + 4);
        l.wh = (float) (l.r - l.bh);
        l.by = l.y0 + (float) l.r - (float) l.bh;

        g.setFont (juce::Font (11.0f));
        g.setColour (captionColour);
        if (table == nullptr)
        {
            g.drawText ("building...", l.textBox, juce::Justification::centredLeft, false);
            return;
        }
        paintTable (g, *m, *table, l);
    }

protected:
    // tw: inner width; th: caption height; r: what is left under it, wave
    // (wh high from y0) above a bar (bh high at by).
    struct Layout
    {
        int tw = 0, th = 0, r = 0, bh = 0;
        juce::Rectangle<int> textBox;
        float y0 = 0.0f, wh = 0.0f, by = 0.0f;
    };

    virtual void paintTable (juce::Graphics& g, ModuleType& m, const Table& table, const Layout& l) = 0;

    // The wave through pixels 0..points from x = 6, sampleAt (i) at pixel i,
    // `scale` of the wave height either side of the middle.
    template <typename SampleAt>
    static juce::Path traceWave (int points, const Layout& l, float scale, SampleAt sampleAt)
    {
        juce::Path wave;
        for (int i = 0; i <= points; ++i)
        {
            const float px = 6.0f + (float) i;
            const float py = l.y0 + l.wh / 2.0f - sampleAt (i) * l.wh * scale;
            if (i == 0)
                wave.startNewSubPath (px, py);
            else
                wave.lineTo (px, py);
        }
        return wave;
    }

private:
    void timerCallback() override { repaint(); }

    juce::WeakReference<SynthModule> module;
    juce::Colour background, captionColour;
    float corner;
};
} // namespace brimvale
