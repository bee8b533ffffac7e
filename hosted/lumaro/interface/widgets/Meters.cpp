/*
 * Draws three live displays: a peak bar, an oscilloscope and a spectrum. The peak meter finds its
 * engine outputs by name, while the other two read samples from `source` and still draw their line
 * without one. Both of these load one line buffer per channel and draw it before the next channel
 * overwrites it. The clip light and the spectrum's smoothing carry over from frame to frame and
 * move on by a step per render call, so their speed follows the frame rate.
 */
#include "hosted/lumaro/interface/widgets/Meters.h"

#include "hosted/lumaro/engine/SynthModule.h"
#include "hosted/lumaro/interface/widgets/Skin.h"
#include "hosted/lumaro/synth/SynthBase.h"

#include <cmath>

namespace brvl_lumaro
{
namespace
{
// Where a peak of 1.0 lands as a share of the width: (80 / 86) squared, matching position() and
// drawBar. It must change along with the scale in position().
constexpr float kZeroDbPosition = 0.86533266f;

} // namespace

PeakMeterViewer::PeakMeterViewer (bool isLeft) : OpenGlComponent (""), left (isLeft)
{
    addRoundedCorners();
    setInterceptsMouseClicks (false, false);
}

// Maps a peak to the -1 to 1 range that drawBar takes, over a scale from -80 dB to +6 dB. Squaring
// gives the loud end more room: a peak of 1 lands at about 0.73, 0.1 at about -0.03, and anything
// at or below -80 dB at -1. Louder peaks run past 1, up to the cap of 4.
float PeakMeterViewer::position (float peak)
{
    if (! std::isfinite (peak) || peak <= 0.0f)
        return -1.0f;
    const float t = std::max ((20.0f * std::log10 (peak) + 80.0f) / 86.0f, 0.0f);
    return std::min (2.0f * t * t - 1.0f, 4.0f);
}

void PeakMeterViewer::paintBackground (juce::Graphics& g)
{
    const float x0 = (float) getWidth() * kZeroDbPosition;
    const juce::Colour background = findColour (Skin::kWidgetBackground, true);
    g.setColour (background.interpolatedWith (findColour (Skin::kBackground, true), 0.5f));
    g.fillRect (x0, 0.0f, (float) getWidth() - x0, (float) getHeight());
    g.setColour (background);
    g.fillRect (0.0f, 0.0f, x0, (float) getHeight());
    g.setColour (findColour (Skin::kLightenScreen, true));
    g.fillRect ((int) x0, 0, 1, getHeight());
}

void PeakMeterViewer::drawBar (juce::Graphics& g, float from, float to)
{
    const float w = (float) getWidth();
    const float l = (std::min (from, to) + 1.0f) * 0.5f * w, r = (std::max (from, to) + 1.0f) * 0.5f * w;
    if (l >= r)
        return;
    // The gradient spans the whole widget rather than the bar, so a given spot has the same colour
    // however long the bar is. render sets both colours before it calls this.
    g.setGradientFill (juce::ColourGradient (barFrom, 0.0f, 0.0f, barTo, w, 0.0f, false));
    g.fillRect (l, 0.0f, r - l, (float) getHeight());
}

void PeakMeterViewer::render (OpenGlWrapper& wrapper, bool animate)
{
    // Looked up by name every frame: the widget keeps no engine pointer.
    const rozoz::StatusProbe* peak = findStatusOutput ("peak_meter");
    if (! animate || peak == nullptr || ! setViewPort (wrapper))
        return;
    const rozoz::StatusProbe* hold = findStatusOutput ("peak_meter_memory");
    // Read before this frame's peaks are tested, so a new clip changes the colours from the next
    // frame on.
    const bool clipped = clipAmount > 0.0f;
    barFrom = findColour (clipped ? Skin::kWidgetAccent1 : Skin::kWidgetSecondary1, true);
    barTo = findColour (clipped ? Skin::kWidgetAccent2 : Skin::kWidgetSecondary2, true);
    const int lane = left ? 0 : 1;
    const float v = peak->value()[lane];
    if (v > 1.0f)
        clipAmount = 1.0f;
    drawBar (wrapper.context, -1.0f, position (v));
    if (hold != nullptr)
    {
        const float h = hold->value()[lane];
        if (h > 1.0f)
            clipAmount = 1.0f;
        const float x = position (h);
        // The range of 2 covers the full width, so 2 / width is 1 pixel: the held peak shows as a
        // thin line. A held value of 0 puts it just beyond the left edge.
        drawBar (wrapper.context, x - 2.0f / (float) std::max (1, getWidth()), x);
    }
    // A clip keeps its colours for about 71 frames, since 1 / 0.014 is 71.4.
    clipAmount = std::max (clipAmount - 0.014f, 0.0f);
    const SynthSection* section = getParentSection();
    // Half the skin's rounding, but at most a third of the height: a skin value of 10 on a meter
    // 12 pixels high gives 4, not 5.
    const float rounding = std::min (0.5f * (section != nullptr ? findValue (Skin::kWidgetRoundedCorner) : 0.0f),
                                     (float) getHeight() / 3.0f);
    renderCorners (wrapper, animate, findColour (Skin::kBackground, true), rounding);
}

//==============================================================================
Oscilloscope::Oscilloscope() : OpenGlLineRenderer (kResolution, false)
{
    setFill (true);
    addRoundedCorners();
}

void Oscilloscope::render (OpenGlWrapper& wrapper, bool animate)
{
    setLineWidth (findValue (Skin::kWidgetLineWidth));
    setFillCenter (findValue (Skin::kWidgetFillCenter));
    setColor (findColour (Skin::kWidgetPrimary1, true));
    const juce::Colour fill = findColour (Skin::kWidgetPrimary2, true);
    setFillColors (fadedFillColour (fill, findValue (Skin::kWidgetFillFade)), fill);
    const float w = (float) getWidth(), h = (float) getHeight();
    for (int lane = 0; lane < 2; ++lane)
    {
        if (source != nullptr)
            for (int i = 0; i < kResolution; ++i)
            {
                setXAt (i, (float) i / (float) (kResolution - 1) * w);
                // A sample of 1 lies at the top edge, 0 in the middle and -1 at the bottom.
                setYAt (i, (1.0f - source->getOscilloscopeSample (i, lane)) * h * 0.5f);
            }
        drawLines (wrapper, true);
    }
    renderCorners (wrapper, animate);
}

//==============================================================================
Spectrogram::Spectrogram() : OpenGlLineRenderer (kResolution, false), transform ((size_t) (2 * kFftSize), 0.0f)
{
    // The floor of 0.000001 (-120 dB) keeps the logarithms finite from the first frame.
    for (auto& channel : amplitudes)
        channel.assign ((size_t) kFftSize, 0.000001f);
    setFill (true);
    setLineWidth (2.0f);
    addRoundedCorners();
}

void Spectrogram::paintBackground (juce::Graphics& g)
{
    if (isVisible())
        g.fillAll (findColour (Skin::kWidgetBackground, true));
    if (! backgroundLines || minFrequency <= 0.0f || maxFrequency <= minFrequency)
        return;
    const float octaves = std::log2 (maxFrequency / minFrequency);
    const juce::Colour lighten = findColour (Skin::kLightenScreen, true);
    g.setColour (
        lighten.withAlpha ((juce::uint8) std::min (255, (int) std::lround ((float) lighten.getAlpha() * 0.5f))));
    float f = 0.0f, step = 1.0f;
    while (f < maxFrequency)
    {
        int x = 0;
        for (int i = 0; i < 10; ++i)
        {
            f += step;
            // Each octave gets the same width. Frequencies below minFrequency come out at a
            // negative x, outside the widget.
            x = (int) std::lround (std::log2 (f / minFrequency) / octaves * (float) getWidth());
            g.fillRect (x, 0, 1, getHeight());
        }
        // The tenth line of each group is filled a second time, and as the colour is translucent
        // it stands out brighter.
        g.fillRect (x, 0, 1, getHeight());
        step *= 10.0f;
    }
}

void Spectrogram::analyse (int channel)
{
    const float bin = (float) sampleRate / (float) kFftSize;
    // Positions are kept as log2 of a bin number. With bins 10 Hz apart and no oversampling, a
    // minimum of 20 Hz is bin 2, so start is 1.
    const float start = std::log2 (minFrequency / (float) oversample / bin);
    const float end = std::log2 (maxFrequency / (float) oversample / bin);
    const float range = std::min (end, 15.0f - start) - start;
    const int newest = SynthBase::kAudioMemorySize;
    for (int k = 0; k < kFftSize; ++k)
    {
        // The weight climbs from 0 at the oldest sample to 1 at the newest.
        const float window =
            0.5f * (1.0f - std::cos ((float) k * juce::MathConstants<float>::pi / (float) (kFftSize - 1)));
        const int index = newest - kFftSize + k;
        transform[(size_t) k] = (readsEqualizer ? source->getEqualizerMemorySample (channel, index)
                                                : source->getAudioMemorySample (channel, index))
                                * window;
    }
    // The last call left its spectrum in this buffer, so the half beyond the samples is cleared.
    std::fill (transform.begin() + kFftSize, transform.end(), 0.0f);
    // The result replaces the samples as pairs of real and imaginary parts. `true` asks only for
    // the bins up to half the FFT size, which is why magnitude clamps to that range.
    fft.performRealOnlyForwardTransform (transform.data(), true);
    auto magnitude = [this] (int k) {
        k = std::clamp (k, 0, kFftSize / 2);
        return std::hypot (transform[(size_t) (2 * k)], transform[(size_t) (2 * k + 1)]);
    };
    float p = std::exp2 (start);
    auto& stored = amplitudes[(size_t) channel];
    for (int j = 0; j < kResolution; ++j)
    {
        const float v = (float) j / (float) (kResolution - 1) * range + start;
        const float e = std::exp2 (v);
        const int k0 = (int) p;
        // Low down, several points share a bin, so the value is blended between neighbouring bins.
        // Higher up, a point spans several bins and takes the loudest, so a narrow peak isn't
        // skipped: from p = 100.3 to e = 103.8, bins 101, 102 and 103 are compared.
        float amplitude = magnitude (k0) + (magnitude (k0 + 1) - magnitude (k0)) * (p - (float) k0);
        if (e - p > 1.0f)
            for (int k = (int) (p + 1.0f); (float) k < e && k <= kFftSize / 2; ++k)
                amplitude = std::max (amplitude, magnitude (k));
        p = e;
        const float target = std::max (2.0f * amplitude / (float) kFftSize, 0.000001f);
        const float previous = stored[(size_t) j];
        // Loud and high points move faster. With the larger amplitude at 0.1 and v = 5, (40 + 15)
        // * 0.008 closes 0.44 of the gap in this frame. The lower limit keeps quiet points moving,
        // and the upper one prevents overshoot.
        const float speed =
            std::clamp ((20.0f * std::log10 (std::max (previous, target) / 0.001f) + 3.0f * v) * 0.008f, 0.06f, 1.0f);
        float next = previous + (target - previous) * speed;
        // Each value feeds the next frame, so one that isn't finite would stay for good; it
        // restarts from the floor instead.
        stored[(size_t) j] = std::isfinite (next) ? std::max (next, 0.000001f) : 0.000001f;
    }
}

void Spectrogram::drawCurve (OpenGlWrapper& wrapper, int channel)
{
    const float w = (float) getWidth(), h = (float) getHeight();
    const float octaves = std::log2 (maxFrequency / minFrequency);
    for (int i = 0; i < kResolution; ++i)
    {
        const float t = (float) i / (float) (kResolution - 1);
        // Lifts the curve by 3 dB per octave above minFrequency, so a spectrum that falls at that
        // rate is drawn level.
        const float db = 20.0f * std::log10 (amplitudes[(size_t) channel][(size_t) i]) + 3.0f * t * octaves;
        setXAt (i, t * w);
        // minDb lies on the bottom edge and maxDb on the top.
        setYAt (i, h - (db - minDb) / (maxDb - minDb) * h);
    }
    markChanged();
    drawLines (wrapper, true);
}

void Spectrogram::render (OpenGlWrapper& wrapper, bool animate)
{
    SynthBase* synth = findParentSynth (this);
    // analyse and drawCurve take logarithms of the frequencies and divide by the dB range without
    // checks of their own, so empty or reversed ranges stop here.
    if (synth == nullptr || minFrequency <= 0.0f || maxFrequency <= minFrequency || maxDb <= minDb)
        return;
    // Before a rate is known (no block has run) there is no frequency scale.
    sampleRate = synth->getSampleRate();
    if (sampleRate <= 0)
        return;
    setFillCenter (-1.0f);
    // Every pass moves the smoothing on, whether or not it shows the curve.
    if (source != nullptr)
    {
        analyse (0);
        analyse (1);
    }
    setColor (findColour (Skin::kWidgetPrimary1, true));
    const juce::Colour fill = findColour (Skin::kWidgetPrimary2, true);
    setFillColors (fadedFillColour (fill, findValue (Skin::kWidgetFillFade)), fill);
    drawCurve (wrapper, 0);
    drawCurve (wrapper, 1);
    renderCorners (wrapper, animate);
}
} // namespace brvl_lumaro
