#include "canvas/TapGraphs.h"

#include "engine/Theme.h"

#include <cmath>

TapWaveform::TapWaveform (brimvale::SynthModule* m, std::function<juce::Colour()> colours)
    : module (m), colourSource (std::move (colours))
{
    setInterceptsMouseClicks (false, false);
    startTimer (33);
}

TapWaveform::~TapWaveform() { stopTimer(); }

void TapWaveform::update()
{
    auto* m = module.get();
    if (m == nullptr)
        return;
    input.assign ((size_t) brimvale::ScopeRing::size, 0.0f);
    output.assign ((size_t) brimvale::ScopeRing::size, 0.0f);
    m->readScope (input.data(), output.data(), brimvale::ScopeRing::size);
    float d = 0.0f;
    for (size_t i = input.size() - 4096; i < input.size(); ++i)
        d = juce::jmax (d, std::abs (input[i]), std::abs (output[i]));
    hasSignal = d > 0.0001f;
    repaint();
}

void TapWaveform::paint (juce::Graphics& g)
{
    const bool glass = Theme::get().glass;
    const float w = (float) getWidth(), h = (float) getHeight();
    g.setColour (glass ? juce::Colour (0x38000000) : juce::Colour (0xd1141210));
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 6.0f);
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) (glass ? 51 : 36)));
    g.drawRoundedRectangle (0.5f, 0.5f, juce::jmax (w - 1.0f, 0.0f), juce::jmax (h - 1.0f, 0.0f), 6.0f, 1.0f);

    const float pw = juce::jmax (w - 12.0f, 0.0f);
    const float ph = juce::jmax (juce::jmax (h - 10.0f, 0.0f) - 9.0f, 0.0f);
    const float y0 = 5.0f + ph / 2.0f;
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 36));
    g.fillRect (6.0f, y0, pw, 1.0f);

    if (! hasSignal || output.empty())
    {
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 102));
        g.setFont (juce::Font (10.5f));
        g.drawText ("Play something through it", juce::Rectangle<float> (6.0f, 5.0f, pw, ph),
                    juce::Justification::centred, false);
        return;
    }

    // The newest 20 ms, scaled to the larger peak (or fixed at -1 .. +1).
    const double rate = module != nullptr && module->sampleRate > 0.0 ? module->sampleRate : 48000.0;
    const int count = juce::jlimit (16, (int) output.size(), (int) (rate * 0.02));
    const int start = (int) output.size() - count;
    float peak = 0.0f;
    for (int i = start; i < (int) output.size(); ++i)
        peak = juce::jmax (peak, std::abs (input[(size_t) i]), std::abs (output[(size_t) i]));
    const float scale = fixedScale ? 0.92f : 0.92f / juce::jmax (peak, 1.0e-4f);

    auto trace = [&] (const std::vector<float>& samples) {
        juce::Path p;
        for (int i = 0; i < count; ++i)
        {
            const float x = 6.0f + pw * (float) i / (float) (count - 1);
            const float v = juce::jlimit (-2.0f, 2.0f, samples[(size_t) (start + i)]);
            const float y = y0 - v * scale * ph * 0.5f;
            if (i == 0)
                p.startNewSubPath (x, y);
            else
                p.lineTo (x, y);
        }
        return p;
    };
    juce::Graphics::ScopedSaveState saved (g);
    g.reduceClipRegion (juce::Rectangle<int> (6, 4, juce::roundToInt (pw), juce::roundToInt (ph) + 2));
    if (! fixedScale)
    {
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 89));
        g.strokePath (trace (input), juce::PathStrokeType (1.0f));
    }
    const auto c = colourSource ? colourSource() : juce::Colour (0xff74cc8a);
    auto ch = [] (juce::uint8 v) { return (juce::uint8) (255.0f - (255.0f - v) * 0.6666667f); };
    g.setColour (juce::Colour (ch (c.getRed()), ch (c.getGreen()), ch (c.getBlue()), (juce::uint8) 242));
    g.strokePath (trace (output), juce::PathStrokeType (1.6f));
}

//==============================================================================
TapGraphs::TapGraphs (brimvale::SynthModule* module, std::function<juce::Colour()> colourSource, int storedView,
                      std::function<void (int)> viewChanged)
    : spectrum (module, colourSource), wave (module, colourSource), onViewChanged (std::move (viewChanged))
{
    mode = storedView == 0 ? 0 : 1;
    fixed = storedView == 2;
    wave.fixedScale = fixed;
    addChildComponent (spectrum);
    addChildComponent (wave);
    showMode();
}

void TapGraphs::showMode()
{
    spectrum.setVisible (mode == 0);
    wave.setVisible (mode == 1);
    repaint();
}

void TapGraphs::resized()
{
    spectrum.setBounds (getLocalBounds());
    wave.setBounds (getLocalBounds());
}

bool TapGraphs::hitTest (int x, int y)
{
    const int w = getWidth();
    if (x >= w - 104 && x < w - 6 && y >= 4 && y <= 18)
        return true;
    return mode == 1 && x >= w - 152 && x < w - 108 && y >= 4 && y <= 18;
}

void TapGraphs::mouseUp (const juce::MouseEvent& e)
{
    const int w = getWidth();
    const auto p = e.getPosition();
    if (mode == 1 && p.x >= w - 152 && p.x < w - 108 && p.y > 3 && p.y < 19)
    {
        fixed = ! fixed;
        wave.fixedScale = fixed;
        wave.repaint();
    }
    else if (p.x >= w - 104 && p.x < w - 6 && p.y >= 4 && p.y <= 18)
    {
        mode = p.x >= w - 55 ? 1 : 0;
    }
    else
    {
        return;
    }
    showMode();
    if (onViewChanged)
        onViewChanged (mode == 1 && fixed ? 2 : mode);
}

void TapGraphs::paintOverChildren (juce::Graphics& g)
{
    const float w = (float) getWidth();
    g.setColour (juce::Colour (0x80000000));
    g.fillRoundedRectangle (w - 104.0f, 4.0f, 98.0f, 15.0f, 7.5f);
    g.setColour (juce::Colour (0x38ffffff));
    g.fillRoundedRectangle (mode == 1 ? w - 55.0f : w - 104.0f, 4.0f, 49.0f, 15.0f, 7.5f);
    g.setFont (juce::Font (9.0f, juce::Font::bold));
    auto label = [&g] (const char* text, juce::Rectangle<float> r, bool selected) {
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) (selected ? 242 : 140)));
        g.drawText (text, r, juce::Justification::centred, true);
    };
    label ("Spectrum", { w - 104.0f, 4.0f, 49.0f, 15.0f }, mode == 0);
    label ("Wave", { w - 55.0f, 4.0f, 49.0f, 15.0f }, mode == 1);
    if (mode == 1)
    {
        g.setColour (juce::Colour (fixed ? 0x4cffffff : 0x80000000));
        g.fillRoundedRectangle (w - 152.0f, 4.0f, 44.0f, 15.0f, 7.5f);
        label ("Fixed", { w - 152.0f, 4.0f, 44.0f, 15.0f }, fixed);
    }
}
