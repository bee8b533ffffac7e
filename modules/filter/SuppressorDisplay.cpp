/*
 * Draws and edits the suppressor's card: a band meter, a toggle button and a curve editor beneath
 * them. A timer copies band depths from the module into a local snapshot, which the meter paints.
 * Edits go the other way: mouse strokes store straight into the module's curve and a click sets
 * its parameter, after which optional callbacks let the surrounding controls refresh. Both
 * components hold the module weakly and look it up again for each use, so they keep working as
 * empty panels once it is gone.
 */
#include "modules/filter/ResonanceSuppressorModule.h"

#include <cmath>

namespace brimvale
{
namespace
{
ResonanceSuppressorModule* suppressorOf (const juce::WeakReference<SynthModule>& module)
{
    // dynamic_cast of a null pointer yields null, so one null check in the caller covers both a
    // deleted module and one of another type.
    return dynamic_cast<ResonanceSuppressorModule*> (module.get());
}

juce::String shortFrequencyLabel (float f)
{
    // Precision drops as the number grows: 440 gives "440", 1234 gives "1.2k" and 12345 gives
    // "12k".
    if (f >= 10000.0f)
        return juce::String (juce::roundToInt (f / 1000.0f)) + "k";
    if (f >= 1000.0f)
        return juce::String (f / 1000.0f, 1) + "k";
    return juce::String (juce::roundToInt (f));
}

juce::Colour whiteAlpha (int alpha) { return juce::Colour ((juce::uint8) 255, 255, 255, (juce::uint8) alpha); }

// Draws the reactance curve and edits it with the mouse; a double click flattens it.
class ReactanceEditor : public juce::Component
{
public:
    explicit ReactanceEditor (SynthModule& owner) : module (&owner) {}

    // Called after the curve values are stored, so a listener reads the new curve. It may be empty
    // and is tested before each call.
    std::function<void()> onChange;

    // Leaves 22 pixels on each side. The result can be zero in a narrow component, so xToIndex
    // must test it before dividing.
    float plotWidth() const noexcept { return (float) juce::jmax (0, getWidth() - 44); }
    // Never below 10, which lets yToValue divide by it. A height of 112 gives 84 + 10 = 94, so the
    // plot spans y 14 to 108.
    float plotHeight() const noexcept { return (float) juce::jmax (0, getHeight() - 28) + 10.0f; }
    float frequencyToX (float f) const noexcept
    {
        // Logarithmic axis over three decades: 20 Hz lands on 22, 200 Hz a third of the way along
        // and 20 kHz at the right edge. The clamp keeps the logarithm away from zero and negative
        // input.
        return 22.0f + plotWidth() * std::log (juce::jlimit (20.0f, 20000.0f, f) / 20.0f) / std::log (1000.0f);
    }
    // Value 0 sits on the bottom edge and 2 on the top. With a plot height of 94, value 1 gives 14
    // + 94 - 47 = 61.
    float valueToY (float v) const noexcept { return 14.0f + plotHeight() - plotHeight() * v * 0.5f; }
    int xToIndex (float x) const noexcept
    {
        const float w = plotWidth();
        // Snaps to the nearest of 64 points; with a width of 252, x = 106 gives 84 / 252 * 63 =
        // 21. Positions outside the plot clamp to the end points, so a drag may leave the
        // component.
        return w > 0.0f ? juce::jlimit (0, 63, juce::roundToInt ((x - 22.0f) / w * 63.0f)) : 0;
    }
    float yToValue (float y) const noexcept
    {
        const float h = plotHeight();
        // Inverse of valueToY, clamped because the mouse can go past the plot: y = 61 at height 94
        // gives 47 / 94 * 2 = 1.
        return juce::jlimit (0.0f, 2.0f, (h + 14.0f - y) / h * 2.0f);
    }

    void mouseDown (const juce::MouseEvent& e) override
    {
        // Forgets the previous stroke, so editAt sets a single point instead of drawing a line
        // from where the last stroke ended.
        lastIndex = -1;
        editAt (e.position);
    }
    void mouseDrag (const juce::MouseEvent& e) override { editAt (e.position); }
    void mouseUp (const juce::MouseEvent&) override { lastIndex = -1; }
    void mouseDoubleClick (const juce::MouseEvent&) override
    {
        auto* s = suppressorOf (module);
        if (s == nullptr)
            return;
        // The presses of the double click have already moved a point through mouseDown; storing 1
        // everywhere overwrites that as well.
        for (auto& c : s->reactanceCurve)
            c.store (1.0f);
        repaint();
        if (onChange)
            onChange();
    }

    void paint (juce::Graphics& g) override
    {
        g.setColour (juce::Colour (0xff141414u));
        g.fillRoundedRectangle (getLocalBounds().toFloat(), 3.0f);
        auto* s = suppressorOf (module);
        if (s == nullptr)
            return;

        const float w = plotWidth(), h = plotHeight();
        const int n = s->knobs[(size_t) ResonanceSuppressorModule::pBands] >= 0.5f ? 64 : 32;
        const float low = s->knobs[(size_t) ResonanceSuppressorModule::pLow];
        const float high = s->knobs[(size_t) ResonanceSuppressorModule::pHigh];
        // Shades the span the bands cover, from the centre of the first band to the centre of the
        // last, hence n - 1.
        const float x0 = frequencyToX (ResonanceSuppressorModule::bandCentre (low, high, 0, n));
        const float x1 = frequencyToX (ResonanceSuppressorModule::bandCentre (low, high, n - 1, n));
        g.setColour (juce::Colour (0x146fd9c4u));
        g.fillRect (x0, 14.0f, x1 - x0, h);

        g.setFont (juce::Font (9.0f));
        for (int v = 0; v <= 2; ++v)
        {
            const float y = valueToY ((float) v);
            if (w > 0.0f)
            {
                // The neutral x1 line is drawn brighter than the x0 and x2 lines.
                g.setColour (whiteAlpha (v == 1 ? 76 : 26));
                g.fillRect (22.0f, std::floor (y), w, 1.0f);
            }
            g.setColour (whiteAlpha (115));
            g.drawText ("x" + juce::String (v), juce::Rectangle<float> (2.0f, y - 6.0f, 18.0f, 12.0f),
                        juce::Justification::centredLeft, false);
        }
        const std::pair<float, const char*> marks[] = { { 100.0f, "100" }, { 1000.0f, "1k" }, { 10000.0f, "10k" } };
        for (const auto& [f, label] : marks)
        {
            const float x = frequencyToX (f);
            if (h > 0.0f)
            {
                g.setColour (whiteAlpha (26));
                g.fillRect (std::floor (x), 14.0f, 1.0f, h);
            }
            g.setColour (whiteAlpha (115));
            g.drawText (label, juce::Rectangle<float> (x + 2.0f, h + 3.0f, 30.0f, 11.0f), juce::Justification::centredLeft,
                        false);
        }

        juce::Path path;
        for (int i = 0; i < ResonanceSuppressorModule::curvePoints; ++i)
        {
            // Even spacing matches xToIndex, so a drawn point appears under the mouse. On the
            // logarithmic axis point 21 stands at 21 / 63, a third of the way, which is 200 Hz.
            const juce::Point<float> p (22.0f + w * (float) i / 63.0f, valueToY (s->reactanceCurve[(size_t) i].load()));
            if (i == 0)
                path.startNewSubPath (p);
            else
                path.lineTo (p);
        }
        g.setColour (juce::Colour (0xffffb86bu));
        g.strokePath (path, juce::PathStrokeType (2.0f));

        g.setColour (whiteAlpha (128));
        g.drawText (hintText,
                    juce::Rectangle<float> (24.0f, 2.0f, (float) juce::jmax (0, getWidth() - 48),
                                            (float) juce::jmin (juce::jmax (0, getHeight() - 4), 12)),
                    juce::Justification::centredLeft, true);
    }

    static constexpr const char* hintText =
        "Reactance: how hard each frequency is suppressed (drag to draw, double-tap: flat)";

private:
    // Stores the value under the mouse and fills the points skipped since the previous event,
    // because a fast drag can jump over several indices.
    void editAt (juce::Point<float> position)
    {
        auto* s = suppressorOf (module);
        if (s == nullptr)
            return;
        const int i = xToIndex (position.x);
        const float v = yToValue (position.y);
        if (lastIndex < 0)
            s->reactanceCurve[(size_t) i].store (v);
        else
        {
            const int step = i >= lastIndex ? 1 : -1;
            // Runs in either direction and tests for the end after storing, so point i is always
            // written. Going from index 10 at 1.0 to index 14 at 2.0 stores 1.0, 1.25, 1.5, 1.75
            // and 2.0.
            for (int j = lastIndex;; j += step)
            {
                // When the mouse stays on one index the fraction would be 0 / 0; using 1 stores
                // the new value directly.
                const float t = i == lastIndex ? 1.0f : (float) (j - lastIndex) / (float) (i - lastIndex);
                s->reactanceCurve[(size_t) j].store (juce::jlimit (0.0f, 2.0f, lastValue + (v - lastValue) * t));
                if (j == i)
                    break;
            }
        }
        lastIndex = i;
        lastValue = v;
        repaint();
        if (onChange)
            onChange();
    }

    juce::WeakReference<SynthModule> module;
    // Negative means no stroke is under way; lastValue counts only while this is zero or more.
    int lastIndex = -1;
    float lastValue = 1.0f;
};

// The card content: a meter of each band's cut, the "Reactance curve" toggle
// and, while it is on, the curve editor.
class SuppressorDisplay : public juce::Component, public ExtraContentParamListener, private juce::Timer
{
public:
    explicit SuppressorDisplay (ResonanceSuppressorModule& owner) : module (&owner), editor (owner)
    {
        const bool on = owner.knobs[(size_t) ResonanceSuppressorModule::pReactance] >= 0.5f;
        reactanceButton.setClickingTogglesState (true);
        // Set without notification, before onClick is assigned, so building the card does not
        // write the parameter back.
        reactanceButton.setToggleState (on, juce::dontSendNotification);
        reactanceButton.onClick = [this] {
            auto* s = suppressorOf (module);
            if (s == nullptr)
                return;
            // The button flips its own state before onClick runs, so getToggleState already holds
            // the new setting.
            s->setParameter ("reactance", reactanceButton.getToggleState() ? 1.0f : 0.0f);
            // Recorded here so that the next timer tick finds the parameter and the display in
            // agreement and does not refresh the controls a second time.
            showingEditor = reactanceButton.getToggleState();
            editor.setVisible (showingEditor);
            if (refreshAllControls)
                refreshAllControls();
        };
        addAndMakeVisible (reactanceButton);
        addChildComponent (editor);
        editor.setVisible (on);
        showingEditor = on;
        editor.onChange = [this] {
            if (refreshControlsExceptHeld)
                refreshControlsExceptHeld();
        };
        startTimer (50);
    }

    void resized() override
    {
        const int w = getWidth(), h = getHeight();
        // Rows are taken from the top, each limited to what is left, so none gets a negative
        // height. A height of 216 gives 20 + 78 + 6 + 112; a height of 60 leaves 40 for the meter
        // and nothing for the editor.
        const int bw = juce::jmin (w, 150), bh = juce::jmin (h, 20);
        reactanceButton.setBounds (w - bw + 1, 1, juce::jmax (0, bw - 2), juce::jmax (0, bh - 2));
        const int mh = juce::jmin (h - bh, 78);
        meterArea = { 0, bh, w, mh };
        const int rest = h - bh - mh, gap = juce::jmin (rest, 6);
        editor.setBounds (0, bh + mh + gap, w, juce::jmin (rest - gap, 112));
    }

    void paint (juce::Graphics& g) override
    {
        g.setColour (juce::Colour (0xff141414u));
        g.fillRoundedRectangle (meterArea.toFloat(), 3.0f);
        auto* s = suppressorOf (module);
        if (s == nullptr)
            return;

        const float left = (float) meterArea.getX() + 4.0f, top = (float) meterArea.getY() + 4.0f;
        const float iw = (float) juce::jmax (0, meterArea.getWidth() - 8);
        // The last 12 pixels are kept for the frequency labels: a meter 78 high leaves 70 inside
        // the margins and 58 for the bars.
        const float ih = (float) juce::jmax (0, juce::jmax (0, meterArea.getHeight() - 8) - 12);
        if (iw > 0.0f)
        {
            g.setColour (whiteAlpha (18));
            for (const int d : { 6, 12, 18 })
                g.fillRect (left, std::floor (top + (float) d * ih / 24.0f), iw, 1.0f);
        }

        const int n = bandsShown (*s);
        const float bw = iw / (float) n, gap = n == 64 ? 0.5f : 1.0f;
        for (int i = 0; i < n; ++i)
        {
            const float r = shownReduction[i];
            const float x = left + (float) i * bw + gap;
            // Bars hang down from the top and reach full height at a reduction of 24, so 12 fills
            // half.
            const float height = juce::jlimit (0.0f, 1.0f, r / 24.0f) * ih;
            // Opacity rises from a quarter at no reduction to full at 6; a reduction of 3 gives
            // 0.5 * 0.75 + 0.25 = 0.625, or alpha 159.
            const auto alpha = (juce::uint8) juce::roundToInt (255.0f * (juce::jlimit (0.0f, 1.0f, r / 6.0f) * 0.75f + 0.25f));
            g.setColour (juce::Colour ((juce::uint8) 0x6f, 0xd9, 0xc4, alpha));
            g.fillRect (x, top, bw - 2.0f * gap, height);
            g.setColour (whiteAlpha (31));
            // A faint one-pixel cap keeps each band's slot visible even when its bar has no
            // height.
            g.fillRect (x, top, bw - 2.0f * gap, 1.0f);
        }

        const float low = s->knobs[(size_t) ResonanceSuppressorModule::pLow];
        const float high = s->knobs[(size_t) ResonanceSuppressorModule::pHigh];
        const float labelHeight = (float) juce::jmin (meterArea.getHeight(), 13);
        const juce::Rectangle<float> strip (left, (float) meterArea.getBottom() - labelHeight, iw, labelHeight);
        g.setColour (whiteAlpha (115));
        g.setFont (juce::Font (9.0f));
        // All three labels share one strip and are kept apart by justification alone.
        const std::pair<int, juce::Justification> labels[] = { { 0, juce::Justification::centredLeft },
                                                                { n / 2, juce::Justification::centred },
                                                                { n - 1, juce::Justification::centredRight } };
        for (const auto& [band, justification] : labels)
            g.drawText (shortFrequencyLabel (ResonanceSuppressorModule::bandCentre (low, high, band, n)), strip,
                        justification, false);
    }

    void timerCallback() override
    {
        auto* s = suppressorOf (module);
        if (s == nullptr)
            return;
        const bool on = s->knobs[(size_t) ResonanceSuppressorModule::pReactance] >= 0.5f;
        // The parameter was changed by something other than the button. The toggle follows without
        // notification, otherwise onClick would set the parameter again.
        if (on != showingEditor)
        {
            showingEditor = on;
            reactanceButton.setToggleState (on, juce::dontSendNotification);
            editor.setVisible (on);
            if (refreshAllControls)
                refreshAllControls();
        }
        // Repainted on each tick while shown, since its curve and band span are read from the
        // module and nothing here tracks their changes.
        if (showingEditor)
            editor.repaint();

        const int n = bandsShown (*s);
        // shownBands starts at 0, so the first tick always repaints the meter.
        bool changed = n != shownBands;
        shownBands = n;
        for (int i = 0; i < n; ++i)
        {
            // Relaxed order is enough: each depth is used for display alone and no other data
            // depends on when it arrives.
            const float r = s->shownDepth[(size_t) juce::jmin (i, 63)].load (std::memory_order_relaxed);
            // Compares with the value last shown, not the last one read, so a slow drift still
            // gets through: from 3.00, a reading of 3.04 is skipped and 3.06 is taken. A NaN fails
            // the comparison and is never stored.
            if (std::abs (r - shownReduction[i]) > 0.05f)
            {
                shownReduction[i] = r;
                changed = true;
            }
        }
        if (changed)
            repaint (meterArea);
    }

private:
    static int bandsShown (const ResonanceSuppressorModule& s)
    {
        return s.knobs[(size_t) ResonanceSuppressorModule::pBands] >= 0.5f ? 64 : 32;
    }

    juce::WeakReference<SynthModule> module;
    juce::TextButton reactanceButton { "Reactance curve" };
    ReactanceEditor editor;
    juce::Rectangle<int> meterArea;
    // Snapshot written by timerCallback and read by paint, sized for the larger band count.
    float shownReduction[64] = {};
    int shownBands = 0;
    bool showingEditor = false;
};
} // namespace

std::unique_ptr<juce::Component> ResonanceSuppressorModule::createExtraContentComponent()
{
    // The caller owns the component, which may outlive this module because it keeps only a weak
    // reference.
    return std::make_unique<SuppressorDisplay> (*this);
}
} // namespace brimvale
