/*
 * Turns a recorded period of a repeating chirp into a transfer function and draws it as magnitude,
 * phase or impulse response. The timer-driven tick fetches new samples from the module and hands
 * them to InspectorAnalysis::run, which leaves a curve, an impulse and a latency behind. It then
 * writes that latency back to the module and asks for a repaint. paint does no measuring of its
 * own: it draws the last successful analysis, or a hint when the module is set to generate or has
 * no active generator to listen to.
 */
#include "modules/envutil/InspectorModule.h"

#include <cmath>

namespace brimvale::envutil
{
// Divides the spectrum of the response by the spectrum of the chirp, which gives the transfer
// function of whatever sat between them. Since both cover one whole period, the division is a
// circular deconvolution and needs no window. Input that fails the first check returns false
// before a member is touched, so the previous curve and impulse stay on show.
bool InspectorAnalysis::run (const std::vector<float>& response, double sampleRate, int latencyKnob, int smoothKnob)
{
    const int n = (int) response.size();
    if (n < 4 || ! juce::isPowerOfTwo (n) || n > InspectorModule::maxPeriod || ! (sampleRate > 0.0))
        return false;

    // The chirp spectrum and the FFT depend on the length alone, so they are rebuilt only when it
    // changes. The order is the base-two logarithm: 8192 samples give 13.
    if (n != fftLength)
    {
        fftLength = n;
        chirpSpectrum = InspectorModule::makeChirpSpectrum (n);
        fft = std::make_unique<juce::dsp::FFT> (juce::roundToInt (std::log2 ((double) n)));
    }

    std::vector<std::complex<float>> x ((size_t) n), y ((size_t) n), h ((size_t) n), transfer ((size_t) n);
    // A single NaN or infinity would spread through the FFT into the whole spectrum, so such
    // samples count as silence.
    for (int i = 0; i < n; ++i)
        x[(size_t) i] = { std::isfinite (response[(size_t) i]) ? response[(size_t) i] : 0.0f, 0.0f };
    fft->perform (x.data(), y.data(), false); // not in place: the transform needs separate buffers

    // Bins 0 and n/2 stay zero, so the impulse carries no DC or Nyquist part. The curve below
    // reads bins 1 to n/2 - 1 only and does not see the gap.
    for (int i = 1; i < n; ++i)
        if (i != n / 2)
            transfer[(size_t) i] = y[(size_t) i] / chirpSpectrum[(size_t) i];
    fft->perform (transfer.data(), h.data(), true);

    int peakIndex = 0;
    float peak = -1.0f;
    // The strongest sample of either polarity marks the latency. The response is circular, so the
    // search stops at half a period, and with n = 8192 the longest delay it can report is 4095
    // samples. The strict comparison keeps the earliest of equal peaks, and an all-zero response
    // gives 0.
    for (int i = 0; i < n / 2; ++i)
        if (std::abs (h[(size_t) i].real()) > peak)
        {
            peak = std::abs (h[(size_t) i].real());
            peakIndex = i;
        }
    measuredLatency = peakIndex;

    // Rotates the response so that the sample at the compensated latency comes first. With n =
    // 8192 and w = 100, impulse[0] is h[100] and impulse[8191] is h[99].
    const int w = std::max (latencyKnob, 0);
    impulse.resize ((size_t) n);
    for (int k = 0; k < n; ++k)
        impulse[(size_t) k] = h[(size_t) (((w + k) % n + n) % n)].real() / (float) n;

    const double nyquist = sampleRate / 2.0;
    const double octaves = smoothKnob == 0   ? 0.0
                           : smoothKnob == 1 ? 1.0 / 24.0
                           : smoothKnob == 2 ? 1.0 / 12.0
                                             : 1.0 / 3.0;
    // Half the smoothing width as a frequency ratio, so that f / d to f * d spans the full width.
    // For a third of an octave d is about 1.122, and 1000 Hz averages roughly 891 to 1122 Hz.
    const double d = std::pow (2.0, octaves / 2.0);
    curve.clear();
    curve.reserve (320);
    for (int p = 0; p < 320; ++p)
    {
        // 320 points at equal ratios from 10 Hz to 98 % of Nyquist, which is 23520 Hz at 48 kHz.
        // Equal ratios become equal steps on the logarithmic axis in paint.
        const double f = 10.0 * std::pow (0.98 * nyquist / 10.0, p / 319.0);
        // At 48 kHz with n = 8192, 1000 Hz lies at bin 170.67. Without smoothing this reads bins
        // 170 and 171, with a third of an octave bins 152 to 192. Limiting hi from below by lo
        // keeps at least one bin in the range, so the average never divides by zero.
        const int lo = juce::jlimit (1, n / 2 - 1, (int) std::floor (n * (f / d) / sampleRate));
        const int hi = juce::jlimit (lo, n / 2 - 1, (int) std::ceil (n * f * d / sampleRate));
        double power = 0.0;
        std::complex<double> c;
        for (int j = lo; j <= hi; ++j)
        {
            const std::complex<double> v (transfer[(size_t) j].real(), transfer[(size_t) j].imag());
            power += std::norm (v);
            // A delay of w samples turns bin j by -2 pi j w / n. Turning it back by the same angle
            // removes the compensated latency from the phase. Magnitude averages power instead, so
            // bins with opposing phases do not cancel there.
            c += v * std::polar (1.0, juce::MathConstants<double>::twoPi * j * (double) w / n);
        }
        // The floor of 1e-20 keeps the logarithm finite and puts silence at -200 dB.
        const auto magnitude = (float) (10.0 * std::log10 (std::max (power / (hi - lo + 1), 1e-20)));
        const auto phase = (float) (std::atan2 (c.imag(), c.real()) * 57.29577951308232);
        curve.push_back ({ f, magnitude, phase });
    }
    return true;
}
} // namespace brimvale::envutil

//==============================================================================
InspectorView::InspectorView (InspectorModule& m) : module (&m) { startTimer (125); }

InspectorView::~InspectorView() { stopTimer(); }

void InspectorView::tick()
{
    auto* m = getModule();
    if (m == nullptr)
        return;
    int length = 0;
    // seenGeneration carries over from tick to tick, so a result already taken does not count as
    // fresh again.
    const bool fresh = m->fetchResult (response, length, seenGeneration);

    const float latencyKnob = m->knobs[InspectorModule::latency], smoothKnob = m->knobs[InspectorModule::smooth];
    // The analysis depends on the samples and on these two knobs, so turning one of them reworks
    // the response already held without waiting for a new measurement.
    if (fresh || latencyKnob != lastLatencyKnob || smoothKnob != lastSmoothKnob)
    {
        if (! response.empty()
            && analysis.run (response, m->sampleRate, (int) std::round (latencyKnob), (int) std::round (smoothKnob)))
            m->measuredLatency = analysis.measuredLatency;
        // Remembered even when the analysis was refused, so the same rejected input is not tried
        // again on each tick.
        lastLatencyKnob = latencyKnob;
        lastSmoothKnob = smoothKnob;
    }
    // Repaints even without new data, because paint also reads the mode, link, size and view knobs
    // and whether a generator is active.
    repaint();
}

void InspectorView::paint (juce::Graphics& g)
{
    g.setColour (juce::Colour (0xff101418));
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 4.0f);
    auto* m = getModule();
    if (m == nullptr)
        return;

    const auto white = [] (int alpha) { return juce::Colours::white.withAlpha ((juce::uint8) alpha); };
    const int W = getWidth(), H = getHeight();
    const juce::Rectangle<int> textBox (14, 14, std::max (W - 28, 0), std::max (H - 28, 0));
    const juce::String linkName =
        juce::String ("Link ") + "ABCD"[juce::jlimit (0, 3, (int) std::round (m->knobs[InspectorModule::link]))];
    g.setFont (12.0f);

    if (m->knobs[InspectorModule::mode] < 0.5f)
    {
        // The four sizes are 8192, 16384, 32768 and 65536 samples.
        const int n = 8192 << juce::jlimit (0, 3, (int) std::round (m->knobs[InspectorModule::size]));
        g.setColour (white (204));
        g.drawFittedText ("Generator on " + linkName + ": a flat-spectrum chirp repeating every " + juce::String (n)
                              + " samples.\n\nPatch it into the module you want to measure, and that module into an "
                                "Inspector set to Analyzer on the same Link.",
                          textBox, juce::Justification::centred, 6);
        return;
    }

    const auto& curve = analysis.curve;
    // A curve from an earlier run may still exist when the generator goes away. It is hidden
    // rather than shown as if it were current.
    if (curve.empty() || ! m->isGeneratorActive())
    {
        g.setColour (white (191));
        g.drawFittedText (m->isGeneratorActive()
                              ? juce::String ("Measuring...")
                              : "Analyzer on " + linkName + ": waiting for a Generator on the same Link.",
                          textBox, juce::Justification::centred, 4);
        return;
    }

    const float PW = (float) std::max (W - 68, 0), PH = (float) std::max (std::max (H - 24, 0) - 14, 0);
    const float B = PH + 12.0f, R = PW + 34.0f;
    const double nyquist = m->sampleRate / 2.0;
    const int viewMode = (int) std::round (m->knobs[InspectorModule::view]);

    if (viewMode == 3)
    {
        const auto& impulse = analysis.impulse;
        // Shows the first eighth of the period, 1024 samples for 8192. The minimum of 64 keeps
        // count - 1 above zero in the x scale, but it can exceed a short impulse, which is why the
        // loops also test the size.
        const int count = std::max ((int) impulse.size() / 8, 64);
        // The trace is scaled to its own peak, and starting above zero avoids dividing by zero
        // when the impulse is silent.
        float peak = 0.000000001f;
        for (int j = 0; j < count && j < (int) impulse.size(); ++j)
            peak = std::max (peak, std::abs (impulse[(size_t) j]));
        const float y0 = PH * 0.5f + 12.0f;
        if (PW > 0.0f)
        {
            g.setColour (white (38));
            g.fillRect (34.0f, y0, PW, 1.0f);
        }
        juce::Path path;
        for (int j = 0; j < count && j < (int) impulse.size(); ++j)
        {
            const float x = 34.0f + (float) j * PW / (float) (count - 1);
            const float y = y0 - impulse[(size_t) j] / peak * PH * 0.48f;
            if (j == 0)
                path.startNewSubPath (x, y);
            else
                path.lineTo (x, y);
        }
        g.setColour (juce::Colour (0xff9dffb0));
        g.strokePath (path, juce::PathStrokeType (1.2f));
        g.setColour (white (128));
        g.drawText ("impulse response, first " + juce::String (count) + " samples",
                    juce::Rectangle<float> (34.0f, B - std::min (PH, 14.0f), PW, std::min (PH, 14.0f)),
                    juce::Justification::centredRight);
    }
    else
    {
        // Maps 10 Hz to the left edge and Nyquist to the right on a logarithmic scale. At 48 kHz,
        // 1000 Hz lands about 59 % of the way across.
        const auto xOf = [&] (double f) {
            return (float) (std::log (f / 10.0) / std::log (nyquist / 10.0)) * PW + 34.0f;
        };
        for (double f : { 20.0, 50.0, 100.0, 200.0, 500.0, 1000.0, 2000.0, 5000.0, 10000.0, 20000.0 })
        {
            if (f >= nyquist)
                continue;
            if (PH > 0.0f)
            {
                g.setColour (white (26));
                g.fillRect (xOf (f), 12.0f, 1.0f, PH);
            }
            g.setColour (white (115));
            g.drawText (f < 1000.0 ? juce::String ((int) f) : juce::String ((int) (f / 1000.0)) + "k",
                        juce::Rectangle<float> (xOf (f) - 15.0f, B + 1.0f, 30.0f, 12.0f), juce::Justification::centred);
        }

        float mx = curve.front().magnitudeDb, mn = mx;
        for (const auto& p : curve)
        {
            mx = std::max (mx, p.magnitudeDb);
            mn = std::min (mn, p.magnitudeDb);
        }
        // Widens the range by 15 %, to 12 dB at least, rounds it up to a multiple of 6 and centres
        // it, with the top rounded up to a multiple of 3. A curve from -20 to 2 dB gives a span of
        // 30, a top of 6 and a bottom of -24, with grid lines every 6 dB.
        const double span = std::ceil (std::max ((mx - mn) * 1.15, 12.0) / 6.0) * 6.0;
        const double top = std::ceil ((span / 2.0 + (mx + mn) / 2.0) / 3.0) * 3.0;
        const double bottom = top - span;
        const double step = span <= 24.0 ? 3.0 : span <= 48.0 ? 6.0 : 12.0;
        const auto yOf = [&] (double db) { return (float) (B - (db - bottom) * PH / span); };
        // The 0.01 of slack keeps rounding in the repeated additions from dropping the line at the
        // top.
        for (double v = std::ceil (bottom / step) * step; v <= top + 0.01; v += step)
        {
            g.setColour (white (std::abs (v) < 0.01 ? 71 : 26));
            g.fillRect (34.0f, yOf (v), PW, 1.0f);
            // View 2 shows phase alone, so the grid stays but its dB labels go. View 1 shows
            // magnitude alone, and the remaining view overlays both.
            if (viewMode != 2)
            {
                g.setColour (juce::Colour (0xcc7fd4ff));
                g.drawText (juce::String (juce::roundToInt (v)),
                            juce::Rectangle<float> (2.0f, yOf (v) - 6.0f, 30.0f, 12.0f),
                            juce::Justification::centredRight);
            }
        }

        if (viewMode != 1)
        {
            const auto yPhase = [&] (float phase) { return B - (phase + 180.0f) / 360.0f * PH; };
            g.setColour (juce::Colour (0xccffb35c));
            for (int label : { -180, -90, 0, 90, 180 })
                g.drawText (juce::String (label),
                            juce::Rectangle<float> (R + 2.0f, yPhase ((float) label) - 6.0f, 32.0f, 12.0f),
                            juce::Justification::centredLeft);
            juce::Path phasePath;
            bool anySegment = false;
            for (size_t i = 0; i < curve.size(); ++i)
            {
                const juce::Point<float> pt (xOf (curve[i].frequency), yPhase (curve[i].phaseDegrees));
                // Phase wraps at 180 degrees, so a larger jump between neighbours, such as 179 to
                // -179, is taken as a wrap. Starting a new piece there avoids a false vertical
                // stroke across the plot.
                if (i == 0 || std::abs (curve[i].phaseDegrees - curve[i - 1].phaseDegrees) > 180.0f)
                    phasePath.startNewSubPath (pt);
                else
                {
                    phasePath.lineTo (pt);
                    anySegment = true;
                }
            }
            if (anySegment)
            {
                g.setColour (juce::Colour (0xd9ffb35c));
                g.strokePath (phasePath, juce::PathStrokeType (1.3f));
            }
        }
        if (viewMode != 2)
        {
            juce::Path magnitudePath;
            for (size_t i = 0; i < curve.size(); ++i)
            {
                const juce::Point<float> pt (xOf (curve[i].frequency), yOf (curve[i].magnitudeDb));
                if (i == 0)
                    magnitudePath.startNewSubPath (pt);
                else
                    magnitudePath.lineTo (pt);
            }
            g.setColour (juce::Colour (0xff7fd4ff));
            g.strokePath (magnitudePath, juce::PathStrokeType (1.8f));
        }
    }

    g.setColour (white (217));
    // The measured value comes from the module and the compensated one from the knob, so the two
    // can be compared and matched. At 48 kHz, 480 samples read as 10.00 ms.
    g.drawText ("measured latency " + juce::String (m->measuredLatency) + " smp ("
                    + juce::String (m->measuredLatency * 1000.0 / m->sampleRate, 2) + " ms)   compensated "
                    + juce::String (juce::roundToInt (m->knobs[InspectorModule::latency])),
                juce::Rectangle<int> (36, 1, std::max (W - 72, 0), std::min (std::max (H - 2, 0), 12)),
                juce::Justification::centredLeft);
}
