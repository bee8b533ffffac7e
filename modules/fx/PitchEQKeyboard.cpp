/*
 * Draws a one-octave keyboard and maps points on it to the note-class parameters nc0 to nc11. Hit
 * testing, cable positions and painting use the same fractions of the component's size, so a
 * change to the geometry has to be made in all three. Clicks go to the module through
 * setParameter(), and the timer's repaints show what the running filter bank has applied since.
 */
#include "modules/fx/PitchEQModule.h"

namespace brimvale
{
namespace
{
constexpr int whiteClasses[7] = { 0, 2, 4, 5, 7, 9, 11 };
constexpr int blackClasses[5] = { 1, 3, 6, 8, 10 };
// The white column to the left of each black key. Column 2 is left out because no black key lies
// between classes 4 and 5.
constexpr int blackAfterColumn[5] = { 0, 1, 3, 4, 5 };
const juce::Colour selectedColour (0xffd970b0);

juce::String keyId (int pitchClass) { return "nc" + juce::String (pitchClass); }
} // namespace

// Repaints about 12 times a second, so key changes made by modulation show up without a message to
// this component.
PitchEQKeyboard::PitchEQKeyboard (SynthModule& m) : module (&m) { startTimer (83); }

int PitchEQKeyboard::noteClassAt (juce::Point<float> p) const noexcept
{
    const float kw = (float) getWidth() / 7.0f, h = (float) getHeight();
    for (int i = 0; i < 5; ++i)
    {
        // Black keys are tested first because they lie over the white ones. Each is 0.62 of a
        // white key wide and centred on a column edge: in a component 70 wide, class 1 spans 6.9
        // to 13.1.
        const float left = (float) (blackAfterColumn[i] + 1) * kw - 0.31f * kw;
        if (p.x >= left && p.y >= 0.0f && p.x < left + 0.62f * kw && p.y < 0.6f * h)
            return blackClasses[i];
    }
    const int column = kw > 0.0f ? juce::jlimit (0, 6, (int) (p.x / kw)) : 0;
    return whiteClasses[column];
}

juce::String PitchEQKeyboard::paramAt (juce::Point<int> p)
{
    if (module.get() == nullptr || p.x < 0 || p.y < 0 || p.x >= getWidth() || p.y >= getHeight())
        return {};
    return keyId (noteClassAt (p.toFloat()));
}

juce::Point<int> PitchEQKeyboard::positionOf (const juce::String& paramId)
{
    if (module.get() == nullptr || ! paramId.startsWith ("nc"))
        return { -1, -1 };
    const int k = paramId.substring (2).getIntValue();
    const float kw = (float) getWidth() / 7.0f, h = (float) getHeight();
    // The returned points lie where noteClassAt() finds the same class again: 0.8 of the height is
    // below the black keys, 0.3 is on them.
    for (int c = 0; c < 7; ++c)
        if (whiteClasses[c] == k)
            return { (int) (kw * ((float) c + 0.5f)), (int) (0.8f * h) };
    for (int i = 0; i < 5; ++i)
        if (blackClasses[i] == k)
            return { (int) ((float) (blackAfterColumn[i] + 1) * kw), (int) (0.3f * h) };
    return { -1, -1 };
}

void PitchEQKeyboard::paint (juce::Graphics& g)
{
    auto* m = dynamic_cast<PitchEQModule*> (module.get());
    if (m == nullptr)
        return;

    const float kw = (float) getWidth() / 7.0f, h = (float) getHeight();
    const int applied = m->getAppliedMask();
    auto isSelected = [m] (int k) { return m->getKnobValue (keyId (k)) > 0.5f; };
    auto marker = [&] (int k, float x, float y) {
        // A dot appears only where the knob and the mask the bank was built with disagree, for
        // example while a cable switches the key.
        if (isSelected (k) == (((applied >> k) & 1) != 0))
            return;
        const juce::Rectangle<float> dot (x - 2.5f, y - 2.5f, 5.0f, 5.0f);
        g.setColour (selectedColour);
        g.fillEllipse (dot);
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0xe6));
        g.drawEllipse (dot, 1.0f);
    };

    for (int c = 0; c < 7; ++c)
    {
        const int k = whiteClasses[c];
        g.setColour (isSelected (k) ? selectedColour : juce::Colours::white.withAlpha ((juce::uint8) 0xd9));
        g.fillRect ((float) c * kw + 0.5f, 0.5f, std::max (kw - 1.0f, 0.0f), std::max (h - 1.0f, 0.0f));
        g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x99));
        g.drawRect ((float) c * kw, 0.0f, kw, h, 1.0f);
        marker (k, (float) c * kw + kw / 2.0f, 0.82f * h);
    }
    for (int i = 0; i < 5; ++i)
    {
        const int k = blackClasses[i];
        const float left = (float) (blackAfterColumn[i] + 1) * kw - 0.31f * kw;
        g.setColour (isSelected (k) ? selectedColour : juce::Colour (0xff1a1a1a));
        g.fillRect (left, 0.0f, 0.62f * kw, 0.6f * h);
        g.setColour (juce::Colours::black);
        g.drawRect (left, 0.0f, 0.62f * kw, 0.6f * h, 1.0f);
        marker (k, left + 0.31f * kw, 0.3f * h);
    }
}

void PitchEQKeyboard::mouseDown (const juce::MouseEvent& e)
{
    auto* m = module.get();
    if (m == nullptr || e.mods.isRightButtonDown())
        return;
    const auto id = keyId (noteClassAt (e.position));
    const bool on = m->findParamIndex (id) >= 0 && m->getKnobValue (id) > 0.5f;
    m->setParameter (id, on ? 0.0f : 1.0f);
    repaint();
}
} // namespace brimvale
