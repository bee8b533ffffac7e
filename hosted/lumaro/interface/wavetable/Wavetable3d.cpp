/*
 * Draws the current frame of an oscillator's wavetable for two channels, as a line in a 3D stack
 * of frames, as a flat waveform or as a mirrored spectrum. paintBackground() finds the table and
 * paints the static stack, while render() draws the moving lines over it. On each render
 * needsRedraw() first stores the shaped morph, distortion and phase values, and computeFrame()
 * then reads them to build one channel's samples in a shared buffer. The mouse moves the frame
 * slider, and menu choices and dropped audio files are passed on to the listeners.
 */
#include "hosted/lumaro/interface/wavetable/Wavetable3d.h"

#include "hosted/lumaro/dsp/FrameRender.h"
#include "hosted/lumaro/dsp/RandomValues.h"
#include "hosted/lumaro/dsp/SpectralMorph.h"
#include "hosted/lumaro/engine/OscillatorAmounts.h"
#include "hosted/lumaro/interface/sections/SynthSection.h"
#include "hosted/lumaro/interface/widgets/LiveValue.h"
#include "hosted/lumaro/interface/widgets/Skin.h"
#include "hosted/lumaro/interface/widgets/SynthSlider.h"
#include "hosted/lumaro/state/LineGenerator.h"
#include "hosted/lumaro/synth/LumaroEngine.h"
#include "hosted/lumaro/synth/SynthBase.h"
#include "hosted/lumaro/wavetable/WavetableModel.h"

#include <cmath>
#include <complex>

namespace brvl_lumaro
{
namespace
{
// These counts bound the type indices before they reach the DSP functions: 0 to 16 for morphs and
// 0 to 12 for distortions.
constexpr int kNumSpectralMorphTypes = 17;
constexpr int kNumDistortionTypes = 13;

// Parsing runs with exceptions turned off, so malformed text gives a discarded value instead of
// throwing. Except for empty text, out is overwritten even when the result is false, so use it
// only after true.
bool parsesAsWavetable (const juce::String& text, nlohmann::json& out)
{
    if (text.isEmpty())
        return false;
    out = nlohmann::json::parse (text.toStdString(), nullptr, false);
    return ! out.is_discarded() && WavetableCreator::isValidJson (out);
}

// Drops the saturation to zero but keeps brightness and alpha, then goes halfway to the body
// colour. A colour of brightness 0.8 over a black body ends near a 0.4 grey.
juce::Colour greyedAgainst (juce::Colour c, juce::Colour body)
{
    return juce::Colour::fromHSV (c.getHue(), 0.0f, c.getBrightness(), c.getFloatAlpha()).interpolatedWith (body, 0.5f);
}
} // namespace

Wavetable3d::Wavetable3d (int oscillatorIndex)
    : leftLine (kNumPoints), rightLine (kNumPoints), endCaps (2, Shaders::kRing), dropOverlay (Shaders::kColor),
      wavetableLabel ("wavetable", "WAVETABLE"), vocodeLabel ("vocode", "VOCODE"),
      spliceLabel ("pitch splice", "PITCH SPLICE"), fft (11),
      morphBuffer ((size_t) rozoz::FrameRender::kBufferSize, 0.0f), frame ((size_t) kResolution, 0.0f),
      index (oscillatorIndex)
{
    for (OpenGlLineRenderer* l : { &leftLine, &rightLine })
    {
        addAndMakeVisible (l);
        l->setInterceptsMouseClicks (false, false);
    }
    addAndMakeVisible (endCaps);
    endCaps.setInterceptsMouseClicks (false, false);
    dropOverlay.setInterceptsMouseClicks (false, false);
    addChildComponent (dropOverlay);
    // The labels are added hidden; render() draws them itself while a drop zone is set.
    for (PlainTextComponent* label : { &wavetableLabel, &vocodeLabel, &spliceLabel })
    {
        label->setJustification (juce::Justification::centred);
        label->setFontType (PlainTextComponent::kLight);
        label->setInterceptsMouseClicks (false, false);
        addChildComponent (label);
    }
    updateProjection();
}

Wavetable3d::~Wavetable3d() = default;

// Every renderer that render() draws with needs its init() here and its destroy() below, so a new
// one has to be added to both.
void Wavetable3d::init (OpenGlWrapper& wrapper)
{
    OpenGlComponent::init (wrapper);
    leftLine.init (wrapper);
    rightLine.init (wrapper);
    endCaps.init (wrapper);
    dropOverlay.init (wrapper);
    for (PlainTextComponent* label : { &wavetableLabel, &vocodeLabel, &spliceLabel })
        label->init (wrapper);
}

void Wavetable3d::destroy (OpenGlWrapper& wrapper)
{
    leftLine.destroy (wrapper);
    rightLine.destroy (wrapper);
    endCaps.destroy (wrapper);
    dropOverlay.destroy (wrapper);
    for (PlainTextComponent* label : { &wavetableLabel, &vocodeLabel, &spliceLabel })
        label->destroy (wrapper);
    OpenGlComponent::destroy (wrapper);
}

void Wavetable3d::setViewSettings (float horizontal, float vertical, float width, float height, float offset)
{
    horizontalAngle = horizontal;
    verticalAngle = vertical;
    drawWidth = width;
    drawHeight = height;
    yOffset = offset;
    updateProjection();
}

// Works in fractions of the component's size. The sample step runs along one waveform, the frame
// step from the first frame to the last, and the start point puts the middle of that parallelogram
// at the centre, shifted by yOffset. With a horizontal angle of 0, a vertical angle of 60 degrees
// and a width of 0.8, a waveform spans x 0.1 to 0.9 and the frames climb from y 0.9 to 0.1.
void Wavetable3d::updateProjection()
{
    sampleStepX = std::cos (horizontalAngle) * drawWidth;
    frameStepX = -std::sin (horizontalAngle) * drawWidth;
    sampleStepY = 2.0f * frameStepX * std::cos (verticalAngle);
    frameStepY = -2.0f * sampleStepX * std::cos (verticalAngle);
    startX = (1.0f - sampleStepX - frameStepX) * 0.5f;
    startY = (1.0f - sampleStepY - frameStepY) * 0.5f + yOffset;
    // g is the slope angle of a waveform's baseline, and the gradient vector is perpendicular to
    // it with a length of 1.5 draw heights. The test avoids dividing by zero when the baseline has
    // no horizontal extent.
    const float g = sampleStepX != 0.0f ? std::atan (sampleStepY / sampleStepX) : 0.0f;
    gradientX = -std::sin (g) * 1.5f * drawHeight;
    gradientY = std::cos (g) * 1.5f * drawHeight;
}

// Out-of-range types are clamped. The background is repainted because the frame stack belongs to
// the 3D view alone; the lines follow when needsRedraw() sees the new type.
void Wavetable3d::setRenderType (int type)
{
    renderType = juce::jlimit (0, kNumRenderTypes - 1, type);
    repaintBackground();
}

// Null means there is nothing to draw, either because no table has been found yet or because it
// has no frames. Callers ask again each time instead of keeping the pointer.
const rozoz::Wavetable::WavetableData* Wavetable3d::tableData() const
{
    if (wavetable == nullptr || wavetable->getFrameCount() <= 0)
        return nullptr;
    return &wavetable->currentBlock();
}

// Depends on the animate flag that render() stores before anything else.
rozoz::poly_float Wavetable3d::sliderValues (const SynthSlider* slider, float fallback) const
{
    return liveValue (slider, fallback, animate);
}

float Wavetable3d::knobValue (const SynthSlider* slider, float fallback)
{
    return liveValue (slider, fallback, false)[0];
}

// Does more than answer the question: it also stores shapedMorphAmount, shapedDistortionAmount and
// phaseOffset, which computeFrame() reads. It must therefore run before the points are set, as
// render() does.
bool Wavetable3d::needsRedraw()
{
    const rozoz::poly_float framePosition = sliderValues (frameSlider, 0.0f);
    const int morph = juce::jlimit (0, kNumSpectralMorphTypes - 1, spectralMorphType);
    const int distortion = juce::jlimit (0, kNumDistortionTypes - 1, distortionType);

    const rozoz::poly_float liveMorph = sliderValues (spectralMorphSlider, 0.0f);
    const rozoz::poly_float liveDistortion = sliderValues (distortionSlider, 0.0f);
    const rozoz::poly_float livePhase = sliderValues (distortionPhaseSlider, 0.5f);
    rozoz::poly_float morphAmount, distortionAmount;
    std::array<int32_t, 4> offset {};
    for (int lane = 0; lane < 4; ++lane)
    {
        morphAmount.set (lane, juce::jlimit (0.0f, 1.0f, liveMorph[lane]));
        distortionAmount.set (lane, juce::jlimit (0.0f, 1.0f, liveDistortion[lane]));
        // Only distortion types 1 to 6 use the phase knob; the others keep an offset of 0. The
        // knob maps to a signed 32-bit part of a cycle: 0.5 gives 0, and 0.75 gives 1073741824, a
        // quarter cycle forward.
        if (distortion >= 1 && distortion <= 6)
        {
            const double phase = juce::jlimit (0.0, 1.0, (double) livePhase[lane]);
            offset[(size_t) lane] = (int32_t) std::llround (phase * 4294967296.0 - 2147483648.0);
        }
    }
    // Both amounts are shaped in place after clamping, so the comparison below and computeFrame()
    // work with the shaped values.
    rozoz::shapeMorphAmounts (morph, &morphAmount, 1, false);
    rozoz::shapeDistortionAmounts (distortion, &distortionAmount, 1, false);
    const float warpValue = knobValue (warpSlider, 0.5f);
    float warpHash = 0.0f;
    if (warpCurve != nullptr)
    {
        // Condenses the curve into one number to compare between renders. The weight grows with
        // the index (1 at i = 0, 1.007 at i = 7), so two sampled points that swap values still
        // change the sum. Entry 0 is skipped, just as computeFrame() passes the table from entry
        // 1.
        const float* values = warpCurve->getTable();
        for (int i = 0; i < kResolution; i += 7)
            warpHash += (1.0f + 0.001f * (float) i) * values[i + 1];
    }

    bool changed = morph != lastSpectralMorphType || distortion != lastDistortionType
                   || renderType != lastRenderType || loading != lastLoading || warpValue != lastWarpValue
                   || warpHash != lastWarpHash || randomSeed != lastSeed || offset != lastPhaseOffset;
    for (int lane = 0; lane < 4; ++lane)
        changed = changed || framePosition[lane] != lastFramePosition[lane]
                  || morphAmount[lane] != lastMorphAmount[lane]
                  || distortionAmount[lane] != lastDistortionAmount[lane];
    // The last values are stored even while loading, when the result is false. A change seen then
    // is not lost, because the loading flag going back to false itself counts as a change on the
    // next call.
    lastSpectralMorphType = morph;
    lastDistortionType = distortion;
    lastRenderType = renderType;
    lastLoading = loading;
    lastWarpValue = warpValue;
    lastWarpHash = warpHash;
    lastSeed = randomSeed;
    lastFramePosition = framePosition;
    lastMorphAmount = morphAmount;
    lastDistortionAmount = distortionAmount;
    lastPhaseOffset = offset;
    shapedMorphAmount = morphAmount;
    shapedDistortionAmount = distortionAmount;
    phaseOffset = offset;
    return changed && ! loading;
}

// Returns a reference to the shared frame buffer, which the next call overwrites, so finish with
// one lane before computing another. Without a table the buffer is all zeros and draws as a flat
// line.
const std::vector<float>& Wavetable3d::computeFrame (int lane)
{
    lane = laneIndex (lane);
    const rozoz::Wavetable::WavetableData* data = tableData();
    if (data == nullptr)
    {
        std::fill (frame.begin(), frame.end(), 0.0f);
        return frame;
    }
    const float position = sliderValues (frameSlider, 0.0f)[lane];
    // The nearest stored frame is shown, with no blending between neighbours: position 12.6 shows
    // frame 13, or frame 9 if the table has only 10 frames.
    const int shown = juce::jlimit (0, data->frame_count - 1, (int) std::lround (position));
    frameIndex[(size_t) lane] = shown;

    std::fill (morphBuffer.begin(), morphBuffer.end(), 0.0f);
    const auto random = rozoz::RandomValues::getForSeed (randomSeed);
    const float* curve = warpCurve != nullptr ? warpCurve->getTable() + 1 : nullptr;
    const float* morphed = rozoz::renderMorphedFrame (juce::jlimit (0, kNumSpectralMorphTypes - 1, spectralMorphType),
                                                      shapedMorphAmount[lane], *data, shown, morphBuffer.data(), fft,
                                                      random.get(), knobValue (warpSlider, 0.5f), curve);
    const int distortion = juce::jlimit (0, kNumDistortionTypes - 1, distortionType);
    const int32_t laneOffset = phaseOffset[(size_t) lane];
    for (int k = 0; k < kResolution; ++k)
    {
        // Adding 0x7fffffff afterwards undoes the half-cycle shift and lands one step below the
        // end of each point's slot. The last point thus gets phase 0xffffffff, the very end of the
        // cycle, where one step more would wrap to 0 and read the start.
        const double raw = ((double) (k + 1) / (double) kResolution) * 4294967296.0 - 2147483648.0;
        const uint32_t before = (uint32_t) (int64_t) std::llround (raw);
        const uint32_t phase = before + 0x7fffffffu;
        const uint32_t warped = rozoz::warpPhase (distortion, phase, shapedDistortionAmount[lane], laneOffset);
        const float gain = rozoz::distortionGain (distortion, phase, warped);
        // Unsigned addition wraps, so an offset past the end of the cycle carries on from its
        // beginning.
        const uint32_t read = warped + (uint32_t) laneOffset;
        // The top 11 bits pick one of 2048 samples and the low 21 bits are the fraction between it
        // and the next. A read of 3145728 gives index 1 and t = 0.5. Index 2047 also reads entry
        // 2048, so the morphed buffer must hold a valid value there.
        const int at = (int) (read >> 21);
        const float t = (float) (read & ((1u << 21) - 1u)) * (1.0f / (float) (1u << 21));
        const float a = morphed[at], b = morphed[at + 1];
        frame[(size_t) k] = gain * (a + (b - a) * t);
    }
    return frame;
}

// Points 1 to kResolution carry the samples; point 0 and the last point are added ends that close
// the cycle.
void Wavetable3d::setLinePoints()
{
    const float w = (float) getWidth(), h = (float) getHeight();
    const rozoz::poly_float positions = sliderValues (frameSlider, 0.0f);
    for (int lane = 0; lane < kNumLines; ++lane)
    {
        OpenGlLineRenderer& line = getLine (lane);
        // These defaults are the flat view: full width, centred, with a quarter of the height as
        // amplitude. The 3D view replaces them all.
        float start = 0.0f, centre = 0.5f * h, slope = 0.0f, amplitude = 0.25f * h, length = w;
        if (renderType == k3d)
        {
            // Uses the same projection and divisor as paintBackground(), so the line lies on the
            // stack. The position is not rounded here, so the line glides between frames while its
            // shape changes at whole ones.
            const float p = juce::jlimit (0.0f, 1.0f, positions[lane] / (float) kBackgroundFrames);
            start = (startX + frameStepX * p) * w;
            centre = (startY + frameStepY * p) * h;
            slope = sampleStepY * h;
            amplitude = drawHeight * h;
            length = sampleStepX * w;
        }
        const std::vector<float>& samples = computeFrame (lane);
        for (int k = 1; k <= kResolution; ++k)
        {
            const float t = (float) k / (float) kResolution;
            line.setXAt (k, start + t * length);
            // The sample is subtracted because y grows downwards, so positive samples rise.
            line.setYAt (k, centre - amplitude * samples[(size_t) k - 1] + t * slope);
        }
        // Averages the first and last sample heights with the slope taken out, so both ends of the
        // line meet at the same level. In the flat view, heights of 45 and 55 put both ends at 50.
        const float firstY = (line.getYAt (kResolution) + line.getYAt (1) - slope) * 0.5f;
        line.setXAt (0, start);
        line.setYAt (0, firstY);
        line.setXAt (kNumPoints - 1, start + length);
        line.setYAt (kNumPoints - 1, firstY + slope);
        line.markChanged();
    }
}

// Spreads the bins logarithmically over the width, with one column per pixel up to half the
// resolution. The first half of the points runs left to right along the lower edge and the second
// half mirrors it above the centre line, which together form a filled outline.
void Wavetable3d::setSpectrumPoints()
{
    std::vector<std::complex<float>> bins ((size_t) kResolution / 2 + 1);
    const float w = (float) getWidth(), h = (float) getHeight();
    const int n = std::max (1, std::min (getWidth(), kResolution / 2));
    const float centre = 0.5f * h;
    for (int lane = 0; lane < kNumLines; ++lane)
    {
        OpenGlLineRenderer& line = getLine (lane);
        // The result is ignored because the transform below reads the shared frame buffer
        // directly.
        computeFrame (lane);
        fft.forward (frame.data(), bins.data());
        int previousBin = 0;
        for (int i = 0; i <= n; ++i)
        {
            const float t = (float) i / (float) n;
            // Ten octaves cross the display: the left edge is near bin 1, the middle near bin 32
            // and the right edge near bin 1024.
            const float m = rozoz::fastExp2 (10.0f * t);
            // Stopping one short of the last bin keeps the read of b + 1 below inside the array.
            const int b = std::min ((int) m, kResolution / 2 - 1);
            const float f = m - (float) b;
            const float here = std::abs (bins[(size_t) b]), next = std::abs (bins[(size_t) b + 1]);
            float level = (here + (next - here) * f) / (float) n;
            // Towards the right a column can jump over several bins, so the loudest skipped one is
            // taken too. Going from bin 32 to 35 also checks 33 and 34, which keeps a narrow peak
            // visible.
            for (int j = previousBin + 1; j < b; ++j)
                level = std::max (level, std::abs (bins[(size_t) j]) / (float) n);
            previousBin = b;
            // The floor keeps the logarithm finite for silent bins. The tilt adds 33 dB from left
            // to right, 3.3 dB per octave, on top of a fixed 30 dB. At the left edge a level of 1
            // gives 30 dB, or 0.375 of the half height, while 0.01 gives -10 dB and stays on the
            // centre line.
            const float db = 20.0f * std::log10 (std::max (level, 1.0e-12f)) + 33.0f * t + 30.0f;
            const float rise = std::max (db, 0.0f) / 80.0f * centre;
            line.setXAt (i, t * w);
            line.setYAt (i, centre + rise);
            line.setXAt (kNumPoints - 1 - i, t * w);
            line.setYAt (kNumPoints - 1 - i, centre - rise);
        }
        // On a display no wider than the points, the last computed point and
        // everything after it go off the component on the centre line.
        for (int i = n; getWidth() <= kResolution / 2 && i <= kResolution / 2; ++i)
        {
            line.setXAt (i, 1.5f * w);
            line.setYAt (i, centre);
            line.setXAt (kNumPoints - 1 - i, 1.5f * w);
            line.setYAt (kNumPoints - 1 - i, centre);
        }
        line.markChanged();
    }
}

// Called on every render, outside the needsRedraw() test, so a change of the active flag shows
// without recomputing points. The colours themselves are the ones cached in resized().
void Wavetable3d::setColors()
{
    const float fade = findValue (Skin::kWidgetFillFade);
    for (int lane = 0; lane < kNumLines; ++lane)
    {
        const juce::Colour lineColour = ! active ? primaryDisabled : lane == 0 ? primary1 : primary2;
        const juce::Colour fill = ! active ? secondaryDisabled : lane == 0 ? secondary1 : secondary2;
        getLine (lane).setColor (lineColour);
        getLine (lane).setFillColors (fill, fadedFillColour (fill, fade));
    }
}

// One quad renderer serves both channels, so its colours and positions are set again before each
// draw.
void Wavetable3d::renderEndCaps (OpenGlWrapper& wrapper, bool animateFrame, int lane)
{
    const OpenGlLineRenderer& line = getLine (lane);
    juce::Colour c = ! active ? greyedAgainst (primaryDisabled, body) : lane == 0 ? primary1 : primary2;
    endCaps.setColor (c);
    endCaps.setAltColor (c.interpolatedWith (findColour (Skin::kWidgetBackground, true), 0.5f));
    const float r = findValue (Skin::kWidgetLineWidth) * 1.8f;
    endCaps.setThickness (r / 5.0f);
    // At least 1, so the divisions below stay defined.
    const float w = (float) std::max (1, getWidth()), h = (float) std::max (1, getHeight());
    for (int q = 0; q < 2; ++q)
    {
        const int point = q == 0 ? 0 : kResolution;
        // Converts pixels to OpenGL's -1 to 1 range and flips y: in a width of 200, x = 50 becomes
        // -0.5. One pixel is 2 / w there, so the quad below is 2r pixels wide and centred on the
        // point.
        const float x = line.getXAt (point) / w * 2.0f - 1.0f, y = 1.0f - line.getYAt (point) / h * 2.0f;
        endCaps.setQuad (q, x - 2.0f * r / w, y - 2.0f * r / h, 4.0f * r / w, 4.0f * r / h);
    }
    endCaps.render (wrapper, animateFrame);
}

void Wavetable3d::render (OpenGlWrapper& wrapper, bool animateFrame)
{
    // Has to come first, because sliderValues() reads this flag in everything called below.
    animate = animateFrame;
    if (getWidth() <= 0 || getHeight() <= 0)
        return;
    // The spectrum draws the right channel under the left; the waves draw
    // it over, with its end caps under the left's.
    if (renderType == kSpectrum)
    {
        for (OpenGlLineRenderer* l : { &leftLine, &rightLine })
        {
            l->setLineWidth (2.5f);
            l->setFill (true);
        }
        // The points are recomputed only after a change; otherwise the lines are drawn again from
        // the points they already hold.
        if (needsRedraw())
            setSpectrumPoints();
        setColors();
        rightLine.render (wrapper, animate);
        leftLine.render (wrapper, animate);
    }
    else if (tableData() != nullptr)
    {
        for (OpenGlLineRenderer* l : { &leftLine, &rightLine })
        {
            l->setFill (renderType == k2d);
            l->setLineWidth (findValue (Skin::kWidgetLineWidth));
            l->setFillCenter (findValue (Skin::kWidgetFillCenter));
        }
        if (needsRedraw())
            setLinePoints();
        setColors();
        leftLine.render (wrapper, animate);
        rightLine.render (wrapper, animate);
        if (renderType == k3d)
        {
            renderEndCaps (wrapper, animate, 1);
            renderEndCaps (wrapper, animate, 0);
        }
    }
    if (dropZone != 0)
    {
        dropOverlay.render (wrapper, animate);
        for (PlainTextComponent* label : { &wavetableLabel, &vocodeLabel, &spliceLabel })
            label->render (wrapper, animate);
    }
    renderCorners (wrapper, animate);
}

// Paints the frame stack, which depends on the table and the view but not on the frame position,
// so moving the frame slider does not call for repainting it.
void Wavetable3d::paintBackground (juce::Graphics& g)
{
    if (isVisible())
        g.fillAll (findColour (Skin::kWidgetBackground, true));
    // The table is looked up here because the parent synth can be reached only once the component
    // sits in its tree. If the lookup fails the pointer stays null and the next paint tries again;
    // until then render() draws no waveform.
    if (wavetable == nullptr)
        if (SynthBase* synth = findParentSynth (this))
            wavetable = dynamic_cast<const rozoz::Wavetable*> (synth->getEngine().getWavetable (index));
    const rozoz::Wavetable::WavetableData* data = tableData();
    if (renderType != k3d || data == nullptr)
        return;

    const float w = (float) getWidth(), h = (float) getHeight();
    const juce::Colour bodyColour = findColour (Skin::kBody, true);
    const juce::Colour accent1 = findColour (Skin::kWidgetAccent1, true);
    const juce::Colour accent2 = findColour (Skin::kWidgetAccent2, true);
    const juce::PathStrokeType stroke (1.0f, juce::PathStrokeType::beveled, juce::PathStrokeType::butt);
    // Goes from the last frame to the first, so that frame 0 is painted on top.
    for (int i = kBackgroundFrames; i >= 0; --i)
    {
        // A table with fewer frames repeats its last one: with 10 frames, every line from index 9
        // on shows frame 9.
        const float* samples = data->frames[(size_t) std::min (i, data->frame_count - 1)].cycle;
        const float p = (float) i / (float) kBackgroundFrames;
        const float x0 = startX + p * frameStepX, y0 = startY + p * frameStepY;
        // Both ends of the path sit at the mean of the first and last samples, the same closing
        // rule as in setLinePoints().
        const float e = -drawHeight * (samples[0] + samples[kResolution - 1]) * 0.5f;
        juce::Path path;
        path.startNewSubPath (x0 * w, (y0 + e) * h);
        // Taking every 16th sample keeps the paths short, since a whole stack of them is stroked.
        for (int j = 0; j < kResolution; j += 16)
        {
            const float t = (float) j / (float) (kResolution - 1);
            path.lineTo ((x0 + t * sampleStepX) * w, (y0 + t * sampleStepY - drawHeight * samples[j]) * h);
        }
        path.lineTo ((x0 + sampleStepX) * w, (y0 + sampleStepY + e) * h);
        juce::Colour colour = i % 16 == 0 ? accent1 : accent2;
        if (! active)
            colour = greyedAgainst (colour, bodyColour);
        // Fades each line into the body colour along the perpendicular from updateProjection().
        // The starting height is startY for every frame, not the frame's own y0, so the fade is
        // fixed in height across the view.
        g.setGradientFill (juce::ColourGradient (colour, x0 * w, startY * h,
                                                 bodyColour.withAlpha (colour.getFloatAlpha()),
                                                 (x0 + gradientX) * w, (startY + gradientY) * h, false));
        g.strokePath (path, stroke);
    }
}

// Also refreshes the cached colours that setColors() and renderEndCaps() use, so a change of skin
// reaches the lines only after this has run.
void Wavetable3d::resized()
{
    updateProjection();
    body = findColour (Skin::kBody, true);
    primary1 = findColour (Skin::kWidgetPrimary1, true);
    primary2 = findColour (Skin::kWidgetPrimary2, true);
    primaryDisabled = findColour (Skin::kWidgetPrimaryDisabled, true);
    secondary1 = findColour (Skin::kWidgetSecondary1, true);
    secondary2 = findColour (Skin::kWidgetSecondary2, true);
    secondaryDisabled = findColour (Skin::kWidgetSecondaryDisabled, true);
    const juce::Rectangle<int> all = getLocalBounds();
    leftLine.setBounds (all);
    rightLine.setBounds (all);
    endCaps.setBounds (all);
    dropOverlay.setBounds (all);
    dropOverlay.setColor (findColour (Skin::kOverlayScreen, true));
    const int h = getHeight(), w = getWidth();
    const juce::Colour text = findColour (Skin::kTextComponentText, true);
    std::array<PlainTextComponent*, 3> labels { &wavetableLabel, &vocodeLabel, &spliceLabel };
    for (int i = 0; i < 3; ++i)
    {
        labels[(size_t) i]->setTextSize (0.1f * (float) h);
        labels[(size_t) i]->setColor (text);
        // The half-height boxes overlap on purpose of spacing: at a height of 200 they start at 0,
        // 50 and 100, which centres the texts at 50, 100 and 150, one within each zone of
        // setDropZone().
        labels[(size_t) i]->setBounds (0, i * (h / 4), w, h / 2);
    }
    OpenGlComponent::resized();
    setDirty();
}

//==============================================================================
void Wavetable3d::mouseDown (const juce::MouseEvent& e)
{
    if (e.mods.isPopupMenu())
    {
        SynthSection* host = findParentSynthSection (this);
        if (host == nullptr)
            return;
        PopupItems items;
        items.addItem (4, "Save Wavetable...");
        items.addItem (1, "Copy");
        if (clipboardHasWavetable())
            items.addItem (2, "Paste");
        items.addItem (-1, "");
        items.addItem (3, "Initialize");
        items.addItem (5, "Resynthesize Preset to Wavetable");
        // The callback may run after this component is gone, so it holds a safe pointer and tests
        // it before use.
        juce::Component::SafePointer<Wavetable3d> self (this);
        host->showPopupSelector (this, e.getPosition(), items, [self] (int id) {
            if (self != nullptr)
                self->handleMenuResult (id);
        });
        return;
    }
    if (frameSlider == nullptr)
        return;
    // The drag starts from the slider's current value and then keeps its own running value, so
    // small moves add up even if the slider rounds what it is given.
    dragValue = frameSlider->getValue();
    lastDragY = e.getPosition().y;
    frameSlider->showPopup (true);
}

void Wavetable3d::mouseDrag (const juce::MouseEvent& e)
{
    if (e.mods.isPopupMenu() || frameSlider == nullptr || getHeight() <= 0)
        return;
    const double range = frameSlider->getMaximum() - frameSlider->getMinimum();
    const int y = e.getPosition().y;
    // Dragging over the full height covers the full range, and upwards raises the value: with a
    // range of 256 and a height of 200, 10 pixels up add 12.8. Clamping the running value makes a
    // reversed drag respond at once after hitting a limit.
    dragValue = juce::jlimit (frameSlider->getMinimum(), frameSlider->getMaximum(),
                              dragValue - range * (double) (y - lastDragY) / (double) getHeight());
    frameSlider->setValue (dragValue, juce::sendNotificationAsync);
    frameSlider->showPopup (true);
    lastDragY = y;
}

void Wavetable3d::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (frameSlider != nullptr)
        frameSlider->mouseWheelMove (e, wheel);
}

void Wavetable3d::mouseExit (const juce::MouseEvent&)
{
    if (frameSlider != nullptr)
        if (SynthSection* section = findParentSynthSection (frameSlider))
            section->hideDisplay (true);
}

// The ids are those given to the menu items in mouseDown(), so the two lists must change together.
// Any other id does nothing.
void Wavetable3d::handleMenuResult (int id)
{
    FullInterface* full = findParentFullInterface (this);
    SynthBase* synth = findParentSynth (this);
    WavetableCreator* creator = synth != nullptr ? synth->getWavetableCreator (index) : nullptr;
    switch (id)
    {
        case 1:
        {
            const nlohmann::json data = creator != nullptr ? creator->stateToJson() : nlohmann::json();
            juce::SystemClipboard::copyTextToClipboard (data.dump());
            break;
        }
        case 2:
        {
            nlohmann::json data;
            // The clipboard is parsed again because it may have changed since the menu was built;
            // unusable text leaves before any listener is called.
            if (! parsesAsWavetable (juce::SystemClipboard::getTextFromClipboard(), data))
                return;
            // While this is set needsRedraw() returns false, so a render that runs during the load
            // keeps its old points.
            loading = true;
            for (Listener* l : listeners)
                l->loadWavetable (data);
            loading = false;
            repaintBackground();
            setDirty();
            break;
        }
        case 3:
            for (Listener* l : listeners)
                l->loadDefaultWavetable();
            repaintBackground();
            setDirty();
            break;
        case 4:
            for (Listener* l : listeners)
                l->saveWavetable();
            break;
        case 5:
            for (Listener* l : listeners)
                l->resynthesizeToWavetable();
            repaintBackground();
            setDirty();
            break;
        default: break;
    }
    juce::ignoreUnused (full);
}

bool Wavetable3d::clipboardHasWavetable()
{
    nlohmann::json data;
    return parsesAsWavetable (juce::SystemClipboard::getTextFromClipboard(), data);
}

// Splits the height at points halfway between the label centres. At a height of 200, y below 75
// gives 1, y above 125 gives 4, and 75 to 125 gives 2. The value is later handed to the listeners
// as the load style, and 0 means no drag is in progress.
void Wavetable3d::setDropZone (int y)
{
    const float h = (float) getHeight();
    if ((float) y < 0.375f * h)
        dropZone = 1;
    else if ((float) y > 0.625f * h)
        dropZone = 4;
    else
        dropZone = 2;
    const juce::Colour text = findColour (Skin::kTextComponentText, true);
    const juce::Colour screen = findColour (Skin::kOverlayScreen, true);
    const juce::Colour dim = text.interpolatedWith (screen, 0.5f);
    wavetableLabel.setColor (dropZone == 1 ? text : dim);
    vocodeLabel.setColor (dropZone == 2 ? text : dim);
    spliceLabel.setColor (dropZone == 4 ? text : dim);
}

void Wavetable3d::fileDragEnter (const juce::StringArray&, int, int y) { setDropZone (y); }
void Wavetable3d::fileDragMove (const juce::StringArray&, int, int y) { setDropZone (y); }
void Wavetable3d::fileDragExit (const juce::StringArray&) { dropZone = 0; }

void Wavetable3d::audioFileLoaded (const juce::File& file)
{
    const juce::String name = file.getFileNameWithoutExtension();
    // Taken before the loop, so all listeners get the same style; the zone is cleared only at the
    // end, which also hides the drop overlay.
    const int style = dropZone;
    for (Listener* l : listeners)
    {
        // Each listener gets a fresh stream that starts at the beginning of the file. It is
        // destroyed at the end of the pass, so a listener must not keep the pointer. A file that
        // cannot be opened is skipped without a call.
        std::unique_ptr<juce::FileInputStream> stream = file.createInputStream();
        if (stream == nullptr || stream->failedToOpen())
            continue;
        l->loadAudioAsWavetable (name, stream.get(), style);
    }
    dropZone = 0;
}
} // namespace brvl_lumaro
