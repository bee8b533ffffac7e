/*
 * Draws the learn strip and polls the module every 50 ms, since the module changes its state
 * outside this component and publishes it through atomics. A click toggles learning, and paint
 * then picks one of three looks: learning first, then a bound control, then the hint. The module
 * is held weakly, so the timer, the mouse handler and paint check the reference before using it.
 */
#include "modules/midi/MidiLearnModule.h"

#include <cmath>

namespace
{
// withAlpha takes either a float or a byte; the cast picks the 0..255 form, so 0.5 becomes 128.
juce::Colour accentAlpha (float alpha) { return juce::Colour (0xff3ce4ff).withAlpha ((juce::uint8) std::round (alpha * 255.0f)); }
} // namespace

// Starting from the current count keeps a learn that finished before the card opened from counting
// as news.
MidiLearnDisplay::MidiLearnDisplay (MidiLearnModule& m) : module (&m), seenLearnCount (m.learnCount.load())
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    startTimer (50);
}

void MidiLearnDisplay::timerCallback()
{
    if (auto* m = dynamic_cast<MidiLearnModule*> (module.get()))
    {
        // A changed count means a binding has finished, which rewrote knobs without going through
        // the controls, so those are refreshed once.
        const int count = m->learnCount.load();
        if (count != seenLearnCount)
        {
            seenLearnCount = count;
            if (refreshControlsExceptHeld)
                refreshControlsExceptHeld();
            if (auto* parent = getParentComponent())
                parent->repaint();
        }
    }
    // Runs on each tick, as the pulse and the value move without any change of the count.
    repaint();
}

void MidiLearnDisplay::mouseUp (const juce::MouseEvent& e)
{
    auto* m = dynamic_cast<MidiLearnModule*> (module.get());
    if (m == nullptr || e.mouseWasDraggedSinceMouseDown())
        return;
    m->toggleLearn();
    repaint();
}

void MidiLearnDisplay::paint (juce::Graphics& g)
{
    auto* m = dynamic_cast<MidiLearnModule*> (module.get());
    if (m == nullptr)
        return;

    const float W1 = juce::jmax ((float) getWidth() - 1.0f, 0.0f), H1 = juce::jmax ((float) getHeight() - 1.0f, 0.0f);
    const float w = juce::jmax (W1 - 16.0f, 0.0f), gh = juce::jmax (H1 - 8.0f, 0.0f);
    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x73));
    g.fillRoundedRectangle (0.5f, 0.5f, W1, H1, 5.0f);

    const int source = (int) std::round (m->getKnobValue ("source"));
    if (m->learnState.load() != MidiLearnModule::idle)
    {
        // p swings between 0.1 and 1.0 about every 785 ms (2 pi / 0.008), so the frame and the
        // text fade but do not vanish.
        const float p = (float) std::sin (juce::Time::getMillisecondCounter() * 0.008) * 0.45f + 0.55f;
        g.setColour (accentAlpha (0.25f * p + 0.25f));
        g.drawRoundedRectangle (1.5f, 1.5f, juce::jmax (W1 - 2.0f, 0.0f), juce::jmax (H1 - 2.0f, 0.0f), 5.0f, 2.0f);
        g.setFont (juce::Font (13.0f, juce::Font::bold));
        g.setColour (accentAlpha (0.4f * p + 0.6f));
        g.drawFittedText ("Move a knob, fader, wheel or pedal...",
                          juce::Rectangle<float> (8.0f, 4.0f, w, gh).toNearestInt(), juce::Justification::centred, 1,
                          0.8f);
        return;
    }

    if (source > 0)
    {
        // The name gets 42% of the width, the number up to 38 pixels at the right edge, and the
        // bar what lies between, less an 8 pixel gap.
        const float n = 0.42f * w;
        g.setFont (juce::Font (13.0f, juce::Font::bold));
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0xf2));
        g.drawFittedText (MidiLearnModule::controlSourceName (source, false),
                          juce::Rectangle<float> (8.0f, 4.0f, n, gh).toNearestInt(),
                          juce::Justification::centredLeft, 1, 0.75f);

        const bool active = m->shownActive.load();
        const float value = m->shownValue.load();
        const float q = juce::jmin (w - n, 38.0f);
        const float qx = n + 8.5f + (w - n) - q;
        g.setFont (juce::Font (12.0f));
        g.setColour (active ? juce::Colour (0xff3ce4ff) : juce::Colours::white.withAlpha ((juce::uint8) 0x73));
        // Scaled back to controller steps: 0.5 shows as 64.
        g.drawText (active ? juce::String ((int) std::round (value * 127.0f)) : juce::String ("-"),
                    juce::Rectangle<float> (qx, 4.5f, q, gh).toNearestInt(), juce::Justification::centredRight);

        const float r = w - n - q - 8.0f;
        const float x0 = n + 12.5f, y0 = (gh - 8.0f) * 0.5f + 4.5f;
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x24));
        g.fillRoundedRectangle (x0, y0, juce::jmax (r, 0.0f), 8.0f, 4.0f);
        if (active)
        {
            g.setGradientFill (juce::ColourGradient (juce::Colour (0xff0a7cff), x0, 0.0f, juce::Colour (0xff3ce4ff),
                                                     x0 + r, 0.0f, false));
            // At least 8 wide, twice the corner radius, so a value near 0 still shows a round
            // stub.
            g.fillRoundedRectangle (x0, y0, juce::jmax (r * value, 8.0f), 8.0f, 4.0f);
        }
        else
        {
            g.setFont (juce::Font (10.5f));
            g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x73));
            g.drawFittedText ("waiting for it to move",
                              juce::Rectangle<float> (x0, y0 - 6.0f, juce::jmax (r, 0.0f), 20.0f).toNearestInt(),
                              juce::Justification::centred, 1, 0.8f);
        }
        return;
    }

    g.setFont (juce::Font (12.5f));
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0xb2));
    g.drawFittedText ("Tap Learn, then move a control", juce::Rectangle<float> (8.0f, 4.0f, w, gh).toNearestInt(),
                      juce::Justification::centred, 1, 0.8f);
}
