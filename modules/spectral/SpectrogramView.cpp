#include "modules/spectral/SpectrogramView.h"

#include <cmath>

namespace brimvale::spectral
{
namespace
{
using M = ReassignedSpectrogramModule;
const juce::Colour layerColours[3] = { juce::Colour (0xff30e0ff), juce::Colour (0xffff5cc8), juce::Colour (0xffffe040) };
} // namespace

SpectrogramView::SpectrogramView (ReassignedSpectrogramModule& m) : module (&m)
{
    setOpaque (true);
    startTimer (33);
}

float SpectrogramView::frequencyToY (float hz, float low, float high, bool linear) const noexcept
{
    const float h = (float) picture.getHeight();
    const float t = linear ? (hz - low) / std::max (high - low, 1.0f)
                           : std::log (std::max (hz, 1.0f) / low) / std::log (std::max (high / low, 1.0001f));
    return (1.0f - t) * h;
}

void SpectrogramView::timerCallback()
{
    if (takeFrames() > 0)
        repaint();
}

int SpectrogramView::takeFrames()
{
    auto* m = dynamic_cast<M*> (module.get());
    if (m == nullptr || getWidth() <= 3 || getHeight() <= 3)
        return 0;

    const float low = m->knobs[M::pLow], high = std::max (m->knobs[M::pHigh], low + 1.0f);
    const float linear = m->knobs[M::pScale] > 0.5f ? 1.0f : 0.0f;
    const int generation = m->generation.load();
    if (! picture.isValid() || picture.getWidth() != getWidth() || picture.getHeight() != getHeight()
        || generation != builtGeneration || low != builtLow || high != builtHigh || linear != builtLinear)
    {
        picture = juce::Image (juce::Image::RGB, getWidth(), getHeight(), true);
        juce::Graphics (picture).fillAll (juce::Colour (0xff0b0d10));
        builtGeneration = generation;
        builtLow = low;
        builtHigh = high;
        builtLinear = linear;
    }

    int drawn = 0;
    const juce::ScopedLock sl (m->resultLock);
    while (m->frameCount > 0)
    {
        const auto& frame = m->frames[(size_t) m->frameHead];
        if (frame.generation == builtGeneration)
        {
            drawFrame (frame, *m);
            ++drawn;
        }
        m->frameHead = (m->frameHead + 1) % M::queueSize;
        --m->frameCount;
    }
    return drawn;
}

void SpectrogramView::drawFrame (const ReassignedSpectrogramModule::Frame& frame, ReassignedSpectrogramModule& m)
{
    const int speed = juce::jlimit (1, 8, (int) m.knobs[M::pSpeed]);
    const int w = picture.getWidth(), h = picture.getHeight();
    picture.moveImageSection (0, 0, speed, 0, w - speed, h);
    {
        juce::Graphics clear (picture);
        clear.setColour (juce::Colour (0xff0b0d10));
        clear.fillRect (w - speed, 0, speed, h);
    }

    const float range = std::max (m.knobs[M::pRange], 1.0f), gain = m.knobs[M::pGain];
    const float low = builtLow, high = builtHigh;
    const bool linear = builtLinear > 0.5f, reassign = m.knobs[M::pReassign] > 0.5f;
    auto brightness = [&] (float db) { return juce::jlimit (0.0f, 1.0f, (db + gain + range) / range); };

    for (int layer = 0; layer < M::numChannels; ++layer)
    {
        const auto colour = layerColours[layer];
        if (reassign)
        {
            for (int p = 0; p < frame.pointCount[(size_t) layer]; ++p)
            {
                const auto& point = frame.points[(size_t) layer][(size_t) p];
                const float b = brightness (point.levelDb);
                if (b <= 0.0f || point.frequencyHz < low || point.frequencyHz > high)
                    continue;
                const int y = (int) frequencyToY (point.frequencyHz, low, high, linear);
                for (int x = w - speed; x < w; ++x)
                    picture.setPixelAt (x, juce::jlimit (0, h - 1, y),
                                        picture.getPixelAt (x, juce::jlimit (0, h - 1, y)).interpolatedWith (colour, b));
            }
        }
        else
        {
            juce::Graphics g (picture);
            for (int k = 1; k < frame.binCount[(size_t) layer]; ++k)
            {
                const float hz = (float) (k * frame.binHz);
                if (hz < low || hz > high)
                    continue;
                const float b = brightness (frame.spectrumDb[(size_t) layer][(size_t) k]);
                if (b > 0.0f)
                {
                    g.setColour (colour.withAlpha (b));
                    g.fillRect (juce::Rectangle<float> ((float) (w - speed), frequencyToY (hz, low, high, linear), (float) speed, 1.0f));
                }
            }
        }
    }
}

void SpectrogramView::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff0b0d10));
    if (picture.isValid())
        g.drawImageAt (picture, 0, 0);
}
} // namespace brimvale::spectral
