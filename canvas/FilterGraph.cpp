/*
 * Shows live spectra of what goes into and comes out of a module. While the graph is showing, a 50
 * ms timer reads the module's scope samples, turns both signals into power spectra, smooths them
 * over time and reduces them to one level per pixel column. Painting draws only these stored
 * curves, or a hint when there is no signal. The transform and its window are created on the first
 * update, before the spectra that need them.
 */
#include "canvas/FilterGraph.h"

#include "engine/Theme.h"

#include <cmath>

FilterGraph::FilterGraph (brimvale::SynthModule* m, std::function<juce::Colour()> colours)
    : module (m), colourSource (std::move (colours))
{
    setInterceptsMouseClicks (false, false);
    startTimer (50);
}

FilterGraph::~FilterGraph() { stopTimer(); }

void FilterGraph::timerCallback()
{
    if (! isVisible())
        return;
    // With a parent, isShowing covers hidden ancestors as well; without one, the graph's own
    // window is checked. Skipped ticks leave the last curves as they are.
    if (auto* parent = getParentComponent())
    {
        if (! parent->isShowing())
            return;
    }
    else if (auto* peer = getPeer(); peer == nullptr || peer->isMinimised())
    {
        return;
    }
    update();
}

void FilterGraph::powerSpectrum (std::vector<float>& samples, std::vector<float>& power)
{
    // The transform works in place and needs a buffer of twice its size; the magnitudes are then
    // read from the start of it.
    work.assign ((size_t) fftSize * 2, 0.0f);
    for (int i = 0; i < fftSize; ++i)
        work[(size_t) i] = samples[(size_t) i] * window[(size_t) i];
    fft->performFrequencyOnlyForwardTransform (work.data());
    power.resize ((size_t) fftSize / 2);
    for (int i = 0; i < fftSize / 2; ++i)
    {
        // A non-finite value must not pass: the smoothing in update adds to its previous value and
        // would never recover from it.
        const float m = std::isfinite (work[(size_t) i]) ? work[(size_t) i] : 0.0f;
        power[(size_t) i] = m * m;
    }
}

void FilterGraph::update()
{
    auto* m = module.get();
    if (m == nullptr)
        return;

    const double rate = m->sampleRate > 0.0 ? m->sampleRate : 48000.0;
    if (fft == nullptr || fft->getSize() != fftSize)
    {
        // Order 12 means 2^12 = 4096 points. fftSize has to match, or the test above would rebuild
        // the transform and restart the smoothing on every update.
        fft = std::make_unique<juce::dsp::FFT> (12);
        window.resize ((size_t) fftSize);
        // A Hann window, which falls to 0 at both ends and so limits the leakage from cutting the
        // signal into a block.
        for (int i = 0; i < fftSize; ++i)
            window[(size_t) i] =
                0.5f - 0.5f * std::cos (juce::MathConstants<float>::twoPi * (float) i / (float) (fftSize - 1));
        smoothedInput.clear();
        smoothedOutput.clear();
    }

    // Cleared first, so samples that readScope leaves untouched count as silence.
    input.assign ((size_t) fftSize, 0.0f);
    output.assign ((size_t) fftSize, 0.0f);
    m->readScope (input.data(), output.data(), fftSize);

    powerSpectrum (input, newInput);
    powerSpectrum (output, newOutput);
    // The first spectrum is taken over as it is instead of rising slowly from zero.
    if (smoothedInput.size() != (size_t) fftSize / 2)
    {
        smoothedInput = newInput;
        smoothedOutput = newOutput;
    }
    for (size_t i = 0; i < smoothedInput.size(); ++i)
    {
        // Each update covers 35 % of the remaining distance: a step from 0 to 1 gives 0.35, 0.58,
        // 0.73.
        smoothedInput[i] += (newInput[i] - smoothedInput[i]) * 0.35f;
        smoothedOutput[i] += (newOutput[i] - smoothedOutput[i]) * 0.35f;
    }

    // A full-scale sine peaks at a quarter of the transform size under this window, so subtracting
    // this (60.2 dB for 4096 points) puts it at about 0 dB.
    const float g = 20.0f * std::log10 ((float) fftSize / 4.0f);
    // At least 16 columns, which also keeps the divisions by last away from zero.
    const int n = juce::jmax (getWidth() - 12, 16);
    const int last = n - 1;
    const double r = std::pow (1000.0, 1.0 / last);
    // Half a column's step as a ratio: a column at f covers f / h to f * h.
    const double h = std::sqrt (r);
    const double b = rate / fftSize;

    // Takes the strongest bin inside the column's band, so narrow peaks survive at high
    // frequencies. At low ones the band can fall between bins: with 200 columns at 48 kHz, 100 Hz
    // covers bins 8.39 to 8.68, which holds no whole bin, and the value is interpolated at 8.53.
    auto valueAt = [&] (const std::vector<float>& spectrum, double f) {
        const long lo = (long) std::ceil (f / h / b);
        long hi = (long) std::floor (f * h / b);
        if (hi < lo || lo < 1)
        {
            // The upper limit keeps the next bin, i + 1, inside the spectrum.
            const double x = juce::jlimit (1.0, (double) fftSize / 2 - 2, f / b);
            const int i = (int) std::floor (x);
            const double frac = x - i;
            return (float) (spectrum[(size_t) i] + (spectrum[(size_t) i + 1] - spectrum[(size_t) i]) * frac);
        }
        // Above half the sample rate no bins are left; the loop then does not run and the column
        // gets 0.
        hi = juce::jmin (hi, (long) fftSize / 2 - 1);
        float best = 0.0f;
        for (long k = lo; k <= hi; ++k)
            best = juce::jmax (best, spectrum[(size_t) k]);
        return best;
    };

    inputCurve.resize ((size_t) n);
    outputCurve.resize ((size_t) n);
    float largest = -1.0e30f;
    for (int j = 0; j < n; ++j)
    {
        const double f = 20.0 * std::pow (1000.0, (double) j / last);
        // The small addend keeps the logarithm finite: zero power gives -200 dB before the offset.
        inputCurve[(size_t) j] = 10.0f * std::log10 (valueAt (smoothedInput, f) + 1.0e-20f) - g;
        outputCurve[(size_t) j] = 10.0f * std::log10 (valueAt (smoothedOutput, f) + 1.0e-20f) - g;
        largest = juce::jmax (largest, inputCurve[(size_t) j], outputCurve[(size_t) j]);
    }
    // The curves already have g subtracted, so the threshold has it subtracted too, and amounts to
    // -110 dB before the offset.
    hasSignal = largest > -110.0f - g;
    repaint();
}

void FilterGraph::paint (juce::Graphics& gr)
{
    const bool glass = Theme::get().glass;
    const float w = (float) getWidth(), h = (float) getHeight();
    gr.setColour (glass ? juce::Colour (0x38000000) : juce::Colour (0xd1141210));
    gr.fillRoundedRectangle (getLocalBounds().toFloat(), 6.0f);
    gr.setColour (juce::Colours::white.withAlpha (glass ? 0.2f : 0.14f));
    gr.drawRoundedRectangle (0.5f, 0.5f, juce::jmax (w - 1.0f, 0.0f), juce::jmax (h - 1.0f, 0.0f), 6.0f, 1.0f);

    const float pw = juce::jmax (w - 12.0f, 0.0f);
    const float ph = juce::jmax (juce::jmax (h - 10.0f, 0.0f) - 9.0f, 0.0f);
    auto accent = colourSource ? colourSource() : juce::Colour (0xff74cc8a);

    gr.setFont (juce::Font (8.5f));
    for (auto [f, label] : { std::pair<float, const char*> { 100.0f, "100" }, { 1000.0f, "1k" }, { 10000.0f, "10k" } })
    {
        const float x = 6.0f + pw * std::log (f / 20.0f) / std::log (1000.0f);
        gr.setColour (juce::Colour (0x1affffff));
        gr.fillRect (x, 5.0f, 1.0f, ph);
        gr.setColour (juce::Colour (0x61ffffff));
        gr.drawText (label, juce::Rectangle<float> (x - 14.0f, 5.0f + ph + 1.0f, 28.0f, 9.0f),
                     juce::Justification::centred, false);
    }

    // Maps -90 to +6 dB onto the plot's height and holds levels beyond at its edges: -42 lies
    // halfway.
    auto yOf = [ph] (float level) { return 5.0f + ph - juce::jlimit (0.0f, 1.0f, (level + 90.0f) / 96.0f) * ph; };
    for (int d = 0; d > -90; d -= 24)
    {
        const float y = yOf ((float) d);
        gr.setColour (juce::Colours::white.withAlpha (d == 0 ? 0.18f : 0.08f));
        gr.fillRect (6.0f, y, pw, 1.0f);
        gr.setColour (juce::Colour (0x61ffffff));
        gr.drawText (juce::String (d), juce::Rectangle<float> (7.0f, y + 1.0f, 26.0f, 9.0f),
                     juce::Justification::topLeft, false);
    }

    const int n = (int) outputCurve.size();
    if (hasSignal && n >= 2)
    {
        auto xOf = [pw, n] (int j) { return 6.0f + pw * (float) j / (float) (n - 1); };
        juce::Path area, inLine, outLine;
        area.startNewSubPath (6.0f, 5.0f + ph);
        for (int j = 0; j < n; ++j)
        {
            // Only the output gets a filled area; the input is a thin line drawn over it.
            area.lineTo (xOf (j), yOf (outputCurve[(size_t) j]));
            if (j == 0)
            {
                inLine.startNewSubPath (xOf (j), yOf (inputCurve[(size_t) j]));
                outLine.startNewSubPath (xOf (j), yOf (outputCurve[(size_t) j]));
            }
            else
            {
                inLine.lineTo (xOf (j), yOf (inputCurve[(size_t) j]));
                outLine.lineTo (xOf (j), yOf (outputCurve[(size_t) j]));
            }
        }
        area.lineTo (6.0f + pw, 5.0f + ph);
        area.closeSubPath();
        gr.setColour (accent.withAlpha ((juce::uint8) 0x4c));
        gr.fillPath (area);
        gr.setColour (juce::Colour (0x52ffffff));
        gr.strokePath (inLine, juce::PathStrokeType (1.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
        auto ch = [] (juce::uint8 c) { return (juce::uint8) (int) (255.0f - (255.0f - c) * 2.0f / 3.0f); };
        gr.setColour (
            juce::Colour (ch (accent.getRed()), ch (accent.getGreen()), ch (accent.getBlue()), (juce::uint8) 0xe6));
        gr.strokePath (outLine, juce::PathStrokeType (1.3f));
    }
    else if (! hasSignal)
    {
        gr.setColour (juce::Colour (0x66ffffff));
        gr.setFont (juce::Font (10.5f));
        gr.drawText ("Play something through it", juce::Rectangle<float> (6.0f, 5.0f, pw, ph),
                     juce::Justification::centred, false);
    }
}
