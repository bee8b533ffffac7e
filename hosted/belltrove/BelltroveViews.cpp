/*
 * Draws the bells as lines on a frequency axis and as rows of bars, and turns mouse input on the
 * bars into new multipliers. Painting reads the processor afresh each time, so an edit travels
 * from the mouse to the processor and comes back to the screen with the next repaint. barTop and
 * setValueFromMouse are inverses: a scale changed in one alone makes bars jump away from the
 * pointer. While the frequency editor is in select mode, the mouse changes only the selection,
 * which is kept in the editor and not in the processor.
 */
#include "hosted/belltrove/BelltroveViews.h"

#include <cmath>

namespace brvl_belltrove
{
void fillBellPanelBackground (juce::Graphics& g, juce::Rectangle<float> r)
{
    // The opaque base goes first because the gradient laid over it starts slightly transparent at
    // the top (alpha 0xe6).
    g.setColour (juce::Colour (0xff0a1a1c));
    g.fillRect (r);
    juce::ColourGradient vertical (juce::Colour (0xe6153f3c), r.getCentreX(), r.getY(), juce::Colour (0xff050f0e),
                                   r.getCentreX(), r.getBottom(), false);
    vertical.addColour (0.45, juce::Colour (0xff0d2a28));
    g.setGradientFill (vertical);
    g.fillRect (r);
    // The radius runs from the centre to the top left corner, so all four corners reach half black
    // while the middle stays clear.
    g.setGradientFill (juce::ColourGradient (juce::Colour (0x00000000), r.getCentreX(), r.getCentreY(),
                                             juce::Colour (0x80000000), r.getX(), r.getY(), true));
    g.fillRect (r);
}

//==============================================================================
BellVisualizer::BellVisualizer (BelltroveAudioProcessor& p) : processor (p) { startTimer (33); }

void BellVisualizer::paint (juce::Graphics& g)
{
    const float w = (float) getWidth(), h = (float) getHeight();
    fillBellPanelBackground (g, { 0.0f, 0.0f, w, h });
    // Maps 20 Hz to 0 and 20 kHz to w on a log scale: 1000 Hz gives (3 - 1.301) / 3, or 0.566 of
    // the width. Clamping before the logarithm puts a frequency of 0 at the left edge instead of
    // at minus infinity.
    const auto xOf = [w] (float f) {
        const float lo = std::log10 (20.0f), hi = std::log10 (20000.0f);
        return (std::log10 (juce::jlimit (20.0f, 20000.0f, f)) - lo) / (hi - lo) * w;
    };
    g.setColour (juce::Colour (0x292fffb0));
    if (w > 0.0f)
        for (int i = 1; i <= 3; ++i)
            g.fillRect (0.0f, (float) (int) ((float) i * h * 0.25f), w, 1.0f);
    g.setFont (juce::Font (10.0f));
    const std::pair<float, const char*> marks[] = { { 100.0f, "100" }, { 1000.0f, "1k" }, { 10000.0f, "10k" } };
    for (const auto& [f, label] : marks)
    {
        const float x = xOf (f);
        g.setColour (juce::Colour (0x472fffb0));
        if (h > 0.0f)
            g.fillRect ((float) (int) x, 0.0f, 1.0f, h);
        g.setColour (juce::Colour (0x8c2fffb0));
        g.drawText (label, juce::Rectangle<float> (x + 3.0f, 1.0f, 30.0f, 11.0f), juce::Justification::centredLeft,
                    false);
    }
    g.setColour (juce::Colour (0xd900e5ff));
    const int n = juce::jlimit (0, maxBells, processor.getDisplayBellCount());
    for (int i = 0; i < n; ++i)
    {
        const float d = processor.getDisplayGainDb (i);
        // Written as a negated comparison so that a gain that is not a number is skipped too.
        if (! (d > -37.0f))
            continue;
        // -36 dB gives no height and +48 dB the full height, so 0 dB stands at 36 / 84, about
        // 0.43.
        const float a = juce::jlimit (0.0f, 1.0f, (d + 36.0f) / 84.0f);
        const float x = xOf (processor.getDisplayFrequency (i));
        g.drawLine (x, h, x, h - h * a, 1.5f);
    }
}

//==============================================================================
BellBarEditor::BellBarEditor (BelltroveAudioProcessor& p, int m) : mode (m), processor (p) { startTimer (33); }

// At least one bar is reported even with no bells, because callers divide the width by this count.
int BellBarEditor::numBars() const noexcept { return juce::jlimit (1, maxBells, processor.getDisplayBellCount()); }

int BellBarEditor::indexAt (float x) const noexcept
{
    const int n = numBars();
    const float bw = (float) getWidth() / (float) n;
    if (bw <= 0.0f)
        return -1;
    const int k = (int) (x / bw);
    // Clamping lets a drag that leaves the editor sideways go on editing the first or last bar; -1
    // is returned only when the editor has no width.
    return juce::jlimit (0, n - 1, k);
}

float BellBarEditor::barTop (int i) const noexcept
{
    float v;
    if (mode == 0)
        v = processor.getBellVolumeMultiplier (i) / 2.0f;
    else
        v = (std::log2 (processor.getBellFrequencyMultiplier (i)) + 1.0f) / 2.0f;
    // A frequency multiplier of 0, which an empty entry in a saved list produces, has a logarithm
    // of minus infinity; its bar is drawn at half height, like a multiplier of 1.
    if (! std::isfinite (v))
        v = 0.5f;
    return (1.0f - juce::jlimit (0.0f, 1.0f, v)) * (float) getHeight();
}

void BellBarEditor::paint (juce::Graphics& g)
{
    const float w = (float) getWidth(), h = (float) getHeight();
    fillBellPanelBackground (g, { 0.0f, 0.0f, w, h });
    g.setColour (juce::Colour (0x1fffffff));
    if (w > 0.0f)
        g.fillRect (0.0f, (float) (int) (h * 0.5f), w, 1.0f);
    const int n = numBars();
    const float bw = w / (float) n;
    for (int i = 0; i < n; ++i)
    {
        const float f = processor.getDisplayFrequency (i);
        const bool muted = processor.isBellMuted (i) || f < 10.0f || f > 20000.0f;
        // Selection wins over muting for the colour, but a muted bar still gets no glow.
        const bool selected = mode == 1 && selectMode && selection.count (i) > 0;
        const auto colour = selected ? juce::Colour (0xff4aa3ff)
                                     : (muted ? juce::Colour (0x59808080) : juce::Colour (0xff39ff6a));
        const float top = barTop (i);
        const juce::Rectangle<float> bar ((float) i * bw + 1.0f, top, std::max (bw - 2.0f, 1.0f), h - top);
        if (! muted)
            for (int k = 3; k >= 1; --k)
            {
                // The widest and faintest layer is drawn first, and the layers add up towards the
                // bar.
                g.setColour (colour.withAlpha (0.1f / (float) k));
                g.fillRect (bar.expanded ((float) k));
            }
        g.setColour (colour);
        g.fillRect (bar);
    }
}

void BellBarEditor::setValueFromMouse (juce::Point<float> position)
{
    const int i = indexAt (position.x);
    if (i < 0)
        return;
    // c runs from 2 at the top to 0 at the bottom. A quarter of the way down it is 1.5, which
    // stores a volume of 1.5 or a frequency ratio of 2^0.5, about 1.41; barTop puts either back at
    // that same height.
    const float c = juce::jlimit (0.0f, 1.0f, 1.0f - position.y / std::max ((float) getHeight(), 1.0f)) * 2.0f;
    if (mode == 0)
        processor.setBellVolumeMultiplier (i, c);
    else
        processor.setBellFrequencyMultiplier (i, std::exp2 (c - 1.0f));
    repaint();
}

void BellBarEditor::toggleSelection (int i)
{
    // A drag sends many events within one bar, and only the first of them may act.
    if (i == lastToggledIndex)
        return;
    lastToggledIndex = i;
    if (addingToSelection)
        selection.insert (i);
    else
        selection.erase (i);
    repaint();
}

void BellBarEditor::mouseDown (const juce::MouseEvent& e)
{
    if (! selecting())
    {
        setValueFromMouse (e.position);
        return;
    }
    const int i = indexAt (e.position.x);
    if (i < 0)
        return;
    // The first bar pressed decides whether the whole drag adds or removes. Resetting the last
    // index makes sure this press counts, even on the bar where the previous drag ended.
    addingToSelection = selection.count (i) == 0;
    lastToggledIndex = -1;
    toggleSelection (i);
}

void BellBarEditor::mouseDrag (const juce::MouseEvent& e)
{
    if (! selecting())
    {
        setValueFromMouse (e.position);
        return;
    }
    const int i = indexAt (e.position.x);
    if (i >= 0)
        toggleSelection (i);
}

void BellBarEditor::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (selecting())
        return;
    const int i = indexAt (e.position.x);
    if (i < 0)
        return;
    // A multiplier of 1 is neutral in both modes and puts the bar's top on the middle line.
    if (mode == 0)
        processor.setBellVolumeMultiplier (i, 1.0f);
    else
        processor.setBellFrequencyMultiplier (i, 1.0f);
    repaint();
}

//==============================================================================
BellBankView::BellBankView (BelltroveAudioProcessor& p) : visualizer (p), volumeEditor (p, 0), frequencyEditor (p, 1)
{
    addAndMakeVisible (visualizer);
    addAndMakeVisible (volumeEditor);
    addAndMakeVisible (frequencyEditor);
}

void BellBankView::resized()
{
    const int w = getWidth(), h = getHeight();
    // The visualizer takes the top two fifths. At 300 x 200, t is 80, the captions take 16 pixels
    // below it, and the editors start at 98 with a height of 100, each 146 wide with 8 pixels
    // between them.
    const int t = std::min (2 * h / 5, h);
    visualizer.setBounds (0, 2, std::max (w, 0), std::max (t - 4, 0));
    const int half = w / 2;
    const int c = std::min (h - t, 16);
    levelCaptionArea = { 4, t, std::max (half - 4, 0), c };
    tuningCaptionArea = { half + 8, t, std::max (w - half - 8, 0), c };
    const int r = std::max (h - t - c - 4, 0);
    volumeEditor.setBounds (0, t + c + 2, std::max (half - 4, 0), r);
    frequencyEditor.setBounds (half + 4, t + c + 2, std::max (w - half - 4, 0), r);
}

void BellBankView::paint (juce::Graphics& g)
{
    g.setColour (juce::Colour (0xb2ffffff));
    g.setFont (juce::Font (12.0f));
    g.drawText ("Bell Level", levelCaptionArea, juce::Justification::centredLeft, true);
    g.drawText ("Bell Tuning", tuningCaptionArea, juce::Justification::centredLeft, true);
}
} // namespace brvl_belltrove
