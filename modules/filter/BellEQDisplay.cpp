#include "modules/filter/BellEQDisplay.h"
#include "modules/filter/BellEQModule.h"

namespace brimvale
{
namespace
{
const juce::uint32 bandColours[BellEQModule::numBands] = { 0xffd970b0, 0xffd9b070, 0xff70b0d9 };
constexpr double gainSpanDb = 26.0;
} // namespace

BellEQDisplay::BellEQDisplay (SynthModule& m) : module (&m) { startTimer (50); }

BellEQDisplay::~BellEQDisplay() = default;

BellEQModule* BellEQDisplay::getModule() const { return dynamic_cast<BellEQModule*> (module.get()); }

float BellEQDisplay::frequencyToX (double frequency) const noexcept
{
    const double t = std::log (std::max (frequency, 1.0) / 20.0) / std::log (1000.0);
    return (float) (getWidth() * juce::jlimit (0.0, 1.0, t));
}

double BellEQDisplay::xToFrequency (float x) const noexcept
{
    return 20.0 * std::pow (1000.0, juce::jlimit (0.0, 1.0, (double) x / std::max (getWidth(), 1)));
}

float BellEQDisplay::gainToY (double gainDb) const noexcept
{
    return (float) (getHeight() * (0.5 - juce::jlimit (-1.0, 1.0, gainDb / gainSpanDb) * 0.5));
}

juce::Point<int> BellEQDisplay::bandPosition (int band) const
{
    auto* m = getModule();
    if (m == nullptr || band < 0 || band >= BellEQModule::numBands)
        return { -1, -1 };
    return { (int) frequencyToX (m->getKnobValue (freqParamId (band))),
             (int) gainToY (m->getKnobValue (gainParamId (band))) };
}

int BellEQDisplay::bandAt (juce::Point<int> position) const
{
    if (getModule() == nullptr)
        return -1;
    int limit = 12, candidate = -1;
    for (int n = 0; n < BellEQModule::numBands; ++n)
    {
        const int distance = (int) position.getDistanceFrom (bandPosition (n));
        if (distance < limit)
        {
            candidate = n;
            limit = distance;
        }
    }
    return candidate;
}

juce::String BellEQDisplay::paramAt (juce::Point<int> position)
{
    const int band = bandAt (position);
    return band >= 0 ? freqParamId (band) : juce::String();
}

juce::Point<int> BellEQDisplay::positionOf (const juce::String& paramId)
{
    for (int n = 0; n < BellEQModule::numBands; ++n)
        if (freqParamId (n) == paramId)
            return bandPosition (n);
    return { -1, -1 };
}

void BellEQDisplay::paint (juce::Graphics& g)
{
    auto* m = getModule();
    if (m == nullptr)
        return;

    const int w = getWidth(), h = getHeight();
    g.setColour (juce::Colour (0xff141414));
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 3.0f);

    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x2e));
    if (w > 0)
        g.fillRect (0, (int) (h * 0.5), w, 1);
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x14));
    if (h > 0)
        for (double f : { 100.0, 1000.0, 10000.0 })
            g.fillRect ((int) frequencyToX (f), 0, 1, h);

    juce::Path curve;
    const int columns = std::max (w, 1);
    for (int i = 0; i < columns; ++i)
    {
        const double f = 20.0 * std::pow (1000.0, juce::jlimit (0.0, 1.0, (double) i / columns));
        const float y = gainToY (m->responseDb (f));
        if (i == 0)
            curve.startNewSubPath ((float) i, y);
        else
            curve.lineTo ((float) i, y);
    }
    g.setColour (juce::Colour (0xff6fd9c4));
    g.strokePath (curve, juce::PathStrokeType (1.6f));

    for (int n = 0; n < BellEQModule::numBands; ++n)
    {
        const auto p = bandPosition (n);
        const juce::Rectangle<float> dot ((float) p.x - 5.0f, (float) p.y - 5.0f, 10.0f, 10.0f);
        const bool isSelected = n == selected;
        g.setColour (juce::Colour (bandColours[n]).withAlpha ((juce::uint8) (isSelected ? 255 : 217)));
        g.fillEllipse (dot);
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) (isSelected ? 230 : 115)));
        g.drawEllipse (dot, 1.2f);
        g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 204));
        g.setFont (9.0f);
        g.drawText (juce::String (n + 1), dot, juce::Justification::centred, false);
    }

    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x1f));
    g.drawRoundedRectangle (0.5f, 0.5f, (float) std::max (w - 1, 0), (float) std::max (h - 1, 0), 3.0f, 1.0f);
}

void BellEQDisplay::edited()
{
    if (refreshControlsExceptHeld)
        refreshControlsExceptHeld();
    repaint();
}

void BellEQDisplay::mouseDown (const juce::MouseEvent& e)
{
    if (getModule() == nullptr || e.mods.isRightButtonDown())
        return;
    selected = bandAt (e.getPosition());
    repaint();
}

void BellEQDisplay::mouseDrag (const juce::MouseEvent& e)
{
    auto* m = getModule();
    if (m == nullptr || e.mods.isRightButtonDown() || selected < 0)
        return;
    const auto p = e.position;
    const double frequency = juce::jlimit (20.0, 20000.0, xToFrequency (p.x));
    const double gain = juce::jlimit (
        -24.0, 24.0, (0.5 - juce::jlimit (0.0, 1.0, (double) p.y / std::max (getHeight(), 1))) * 2.0 * gainSpanDb);
    m->SynthModule::setParameter (freqParamId (selected), (float) frequency);
    m->SynthModule::setParameter (gainParamId (selected), (float) gain);
    edited();
}

void BellEQDisplay::mouseUp (const juce::MouseEvent&)
{
    if (getModule() == nullptr)
        return;
    selected = -1;
    repaint();
}

void BellEQDisplay::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    auto* m = getModule();
    if (m == nullptr)
        return;
    const int band = bandAt (e.getPosition());
    if (band < 0)
        return;
    const float q = juce::jlimit (0.2f, 8.0f, (wheel.deltaY * 0.6f + 1.0f) * m->getKnobValue (qParamId (band)));
    m->SynthModule::setParameter (qParamId (band), q);
    edited();
}
} // namespace brimvale
