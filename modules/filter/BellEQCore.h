#pragma once

// The three-bell EQ itself, shared by the catalogue's "filter.belleq" and the
// hosted instrument that carries the same card: the bell design, the summed
// response, the chain that glides its coefficients per sample, and the
// display's plane and drawing. Header only, so either library compiles it
// with its own settings and links nothing of the other.

#include "modules/filter/FilterMath.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace brimvale::belleq
{
constexpr int numBands = 3;

using Coefficients = filtermath::BiquadCoefficients<float>;

// One peaking bell; the frequency stays in 20 Hz .. 0.45 of the rate.
inline Coefficients designBell (double sampleRate, float frequency, float gainDb, float q) noexcept
{
    const float sr = (float) sampleRate;
    const float a = std::pow (10.0f, gainDb / 40.0f);
    const float f = frequency < 20.0f ? 20.0f : std::min (frequency, 0.45f * sr);
    const float w0 = 2.0f * filtermath::piF * f / sr;
    const float alpha = std::sin (w0) / (2.0f * std::max (q, 0.05f));
    const float d = 1.0f + alpha / a;
    Coefficients c;
    c.b0 = (1.0f + alpha * a) / d;
    c.b1 = -2.0f * std::cos (w0) / d;
    c.b2 = (1.0f - alpha * a) / d;
    c.a1 = c.b1;
    c.a2 = (1.0f - alpha / a) / d;
    return c;
}

// Level in dB of the bells summed at `frequency`; value (i) is the i-th of
// the frequency, gain, Q triples.
template <typename Value>
double responseDb (double sampleRate, double frequency, Value&& value)
{
    const double w = 2.0 * filtermath::pi * frequency / sampleRate;
    const filtermath::Complex z1 = std::polar (1.0, -w), z2 = z1 * z1;
    double sum = 0.0;
    for (int n = 0; n < numBands; ++n)
    {
        const auto c = designBell (sampleRate, value (3 * n), value (3 * n + 1), value (3 * n + 2));
        const double num = std::abs ((double) c.b0 + (double) c.b1 * z1 + (double) c.b2 * z2);
        const double den = std::abs (1.0 + (double) c.a1 * z1 + (double) c.a2 * z2);
        sum += 20.0 * std::log10 (std::max (num / std::max (den, 1e-9), 1e-9));
    }
    return sum;
}

// The bells in series on two channels: targets designed once per block, the
// coefficients glided towards them over about 5 ms.
class Chain
{
public:
    void prepare (double newSampleRate) noexcept
    {
        sampleRate = newSampleRate;
        glide = (float) (1.0 - std::exp (-1.0 / (newSampleRate * 0.005)));
    }

    template <typename Value>
    void design (Value&& value) noexcept
    {
        for (int n = 0; n < numBands; ++n)
            target[n] = designBell (sampleRate, value (3 * n), value (3 * n + 1), value (3 * n + 2));
    }

    // Silent sections at the targets, with no glide.
    void snap() noexcept
    {
        for (auto& band : state)
            for (auto& channel : band)
                channel = {};
        for (int n = 0; n < numBands; ++n)
            current[n] = target[n];
    }

    void process (float& left, float& right) noexcept
    {
        for (int n = 0; n < numBands; ++n)
        {
            auto& c = current[n];
            const auto& t = target[n];
            towards (c.b0, t.b0);
            towards (c.b1, t.b1);
            towards (c.b2, t.b2);
            towards (c.a1, t.a1);
            towards (c.a2, t.a2);
            left = state[n][0].process (c, left);
            right = state[n][1].process (c, right);
        }
        // A non-finite value would stay in the sections: clear that channel.
        guard (left, 0);
        guard (right, 1);
    }

private:
    // In float the glide stalls up to a hundred ulps short of its target,
    // which moves the response near DC by a tenth of a dB: land on it.
    void towards (float& c, float t) const noexcept
    {
        const float next = c + (t - c) * glide;
        c = next == c ? t : next;
    }

    void guard (float& y, int channel) noexcept
    {
        if (std::isfinite (y))
            return;
        for (auto& band : state)
            band[channel] = {};
        y = 0.0f;
    }

    double sampleRate = 48000.0;
    float glide = 0.005f;
    Coefficients current[numBands], target[numBands];
    filtermath::BiquadState<float> state[numBands][2];
};

//==============================================================================
// The display: frequency 20 Hz .. 20 kHz on a log scale across, gain
// +-26 dB up, one dot per bell.
struct Plane
{
    static constexpr double gainSpanDb = 26.0;
    static constexpr int grabRadius = 12;

    int width = 0, height = 0;

    float frequencyToX (double frequency) const noexcept
    {
        const double t = std::log (std::max (frequency, 1.0) / 20.0) / std::log (1000.0);
        return (float) (width * juce::jlimit (0.0, 1.0, t));
    }

    double xToFrequency (float x) const noexcept
    {
        return 20.0 * std::pow (1000.0, juce::jlimit (0.0, 1.0, (double) x / std::max (width, 1)));
    }

    float gainToY (double gainDb) const noexcept
    {
        return (float) (height * (0.5 - juce::jlimit (-1.0, 1.0, gainDb / gainSpanDb) * 0.5));
    }

    // The bell's frequency and gain a drag to `p` sets, in the knobs' ranges.
    std::pair<float, float> dragTarget (juce::Point<float> p) const noexcept
    {
        const double frequency = juce::jlimit (20.0, 20000.0, xToFrequency (p.x));
        const double gain = juce::jlimit (
            -24.0, 24.0, (0.5 - juce::jlimit (0.0, 1.0, (double) p.y / std::max (height, 1))) * 2.0 * gainSpanDb);
        return { (float) frequency, (float) gain };
    }

    // The Q a wheel turn over a bell gives it.
    static float wheelQ (float q, float deltaY) noexcept
    {
        return juce::jlimit (0.2f, 8.0f, (deltaY * 0.6f + 1.0f) * q);
    }

    // The bell whose dot is nearest `position` within the grab radius, or -1.
    template <typename DotOf>
    static int bandAt (juce::Point<int> position, DotOf&& dotOf)
    {
        int limit = grabRadius, candidate = -1;
        for (int n = 0; n < numBands; ++n)
        {
            const int distance = (int) position.getDistanceFrom (dotOf (n));
            if (distance < limit)
            {
                candidate = n;
                limit = distance;
            }
        }
        return candidate;
    }

    // The background, the grid, the summed curve from `response` (dB at a
    // frequency), the dots and the outline.
    template <typename Response, typename DotOf>
    void paint (juce::Graphics& g, Response&& response, DotOf&& dotOf, int selected) const
    {
        static constexpr juce::uint32 bandColours[numBands] = { 0xffd970b0, 0xffd9b070, 0xff70b0d9 };
        const int w = width, h = height;
        g.setColour (juce::Colour (0xff141414));
        g.fillRoundedRectangle (juce::Rectangle<int> (w, h).toFloat(), 3.0f);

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
            const float y = gainToY (response (f));
            if (i == 0)
                curve.startNewSubPath ((float) i, y);
            else
                curve.lineTo ((float) i, y);
        }
        g.setColour (juce::Colour (0xff6fd9c4));
        g.strokePath (curve, juce::PathStrokeType (1.6f));

        for (int n = 0; n < numBands; ++n)
        {
            const auto p = dotOf (n);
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
};
} // namespace brimvale::belleq
