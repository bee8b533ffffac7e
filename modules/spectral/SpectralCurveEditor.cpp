/*
 * Draws the module's input spectrum with the 64 curve points over it, and turns mouse strokes into
 * parameter changes. The mouse handlers lead to setParameter on the module, and painting reads the
 * knobs back, so the editor holds no copy of the curve. A 50 ms timer repaints it to keep the
 * spectrum moving. The module is held weakly, so its pointer is fetched and tested on each use.
 */
#include "modules/spectral/SpectralCurveEditor.h"
#include "modules/spectral/SpectralModuleBase.h"

namespace brimvale
{
namespace
{
juce::String pointId (int i) { return "c" + juce::String (i); }
} // namespace

SpectralCurveEditor::SpectralCurveEditor (SynthModule& m) : module (&m) { startTimer (50); }

SpectralModuleBase* SpectralCurveEditor::getModule() const noexcept
{
    // Null once the module has been deleted, or if it is not a spectral one.
    return dynamic_cast<SpectralModuleBase*> (module.get());
}

void SpectralCurveEditor::paint (juce::Graphics& g)
{
    auto* m = getModule();
    if (m == nullptr)
        return;

    const float w = (float) getWidth(), h = (float) getHeight();
    g.setColour (juce::Colour (0x99000000));
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 3.0f);

    juce::Path spectrum;
    spectrum.startNewSubPath (0.0f, h);
    for (int b = 0; b < SpectralModuleBase::numDisplayBands; ++b)
    {
        const float level = m->getDisplayBand (b) / 64.0f;
        // A level of 64 is 0 dB at the top edge, and 6.4 is -20 dB, a quarter of the way down. The
        // 0.00001 floor keeps log10 away from 0.
        const float d = juce::jlimit (-80.0f, 0.0f, 20.0f * std::log10 (std::max (level, 0.00001f)));
        spectrum.lineTo ((float) b * w / 127.0f, h - (d + 80.0f) * h / 80.0f);
    }
    spectrum.lineTo (w, h);
    spectrum.closeSubPath();
    g.setColour (juce::Colour (0x733B8EA5));
    g.fillPath (spectrum);

    juce::Path curve;
    for (int i = 0; i < SpectralModuleBase::numCurvePoints; ++i)
    {
        const int index = m->findParamIndex (pointId (i));
        const float v = index >= 0 ? juce::jlimit (0.0f, 1.0f, m->knobs[(size_t) index]) : 0.0f;
        // Two pixels stay free above and below so the stroke is not cut off. editAt inverts this
        // mapping, so the two must change together: at a height of 104, 0.5 is drawn at y = 52 and
        // a click there reads 0.5.
        const juce::Point<float> p ((float) i * w / 63.0f, (1.0f - v) * (h - 4.0f) + 2.0f);
        if (i == 0)
            curve.startNewSubPath (p);
        else
            curve.lineTo (p);
    }
    g.setColour (juce::Colour (0xFFD970B0));
    g.strokePath (curve, juce::PathStrokeType (1.8f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}

void SpectralCurveEditor::mouseDown (const juce::MouseEvent& e)
{
    // Starts a new stroke, so editAt draws no line from where the last one ended.
    lastPoint = -1;
    editAt (e.x, e.y);
}

void SpectralCurveEditor::mouseDrag (const juce::MouseEvent& e) { editAt (e.x, e.y); }

void SpectralCurveEditor::mouseDoubleClick (const juce::MouseEvent&)
{
    auto* m = getModule();
    if (m == nullptr)
        return;
    for (int i = 0; i < SpectralModuleBase::numCurvePoints; ++i)
        m->setParameter (pointId (i), m->getDefaultCurveLevel());
    repaint();
}

void SpectralCurveEditor::editAt (int x, int y)
{
    auto* m = getModule();
    if (m == nullptr)
        return;

    const int w = getWidth(), h = getHeight();
    const float divisor = w >= 2 ? (float) w : 1.0f;
    // Drags may leave the component, hence the limits on both the point and the value.
    const int i = juce::jlimit (0, 63, (int) std::round ((float) x / divisor * 63.0f));
    const float v = juce::jlimit (0.0f, 1.0f, 1.0f - ((float) y - 2.0f) / (float) std::max (h - 4, 1));

    if (lastPoint < 0 || i == lastPoint)
    {
        m->setParameter (pointId (i), v);
    }
    else
    {
        // Ordered by index so strokes to the left work too. From point 10 at 0.2 to point 14 at
        // 0.6, point 12 gets 0.4. The branch above has taken i == lastPoint, so hi - lo is never
        // 0.
        const int lo = std::min (i, lastPoint), hi = std::max (i, lastPoint);
        const float vLo = lo == lastPoint ? lastValue : v;
        const float vHi = hi == lastPoint ? lastValue : v;
        for (int j = lo; j <= hi; ++j)
            m->setParameter (pointId (j), vLo + (vHi - vLo) * (float) (j - lo) / (float) (hi - lo));
    }
    lastPoint = i;
    lastValue = v;
    repaint();
}
} // namespace brimvale
