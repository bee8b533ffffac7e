/*
 * Keeps one keyframe's cycle in step between a waveform editor and two bar editors. A drawn sample
 * range goes into the frame's samples, then through the forward transform to the bars; a bar edit
 * rebuilds the whole spectrum, then the samples, then the waveform view. Both paths work on the
 * frame that currentFrame points at inside the focused keyframe, and do nothing while it is null.
 * A source has to be bound before a keyframe is focused, since binding clears that pointer and
 * hides the editors.
 */
#include "hosted/lumaro/interface/wavetable/WaveSourceOverlay.h"

#include "hosted/lumaro/interface/widgets/IncrementerButtons.h"
#include "hosted/lumaro/interface/widgets/LookAndFeels.h"
#include "hosted/lumaro/interface/widgets/Skin.h"
#include "hosted/lumaro/interface/widgets/SynthSlider.h"
#include "hosted/lumaro/interface/widgets/ValueSelectors.h"
#include "hosted/lumaro/wavetable/WavetableModel.h"

#include <algorithm>
#include <cmath>

namespace brvl_lumaro
{
namespace
{
// The order is part of the mapping to the source: entry 0 is style 0, then each style has a pair,
// mode 0 before mode 1. Reordering the names would make the selector store something other than
// the text it shows.
const std::string kInterpolationNames[] = { "None", "Waveform Blend", "Spectral Blend", "Smooth Waveform Blend",
                                            "Smooth Spectral Blend" };
constexpr int kNumInterpolations = (int) std::size (kInterpolationNames);
constexpr float kPi = juce::MathConstants<float>::pi;

std::unique_ptr<SynthSlider> gridSlider (const juce::String& name, double value)
{
    auto slider = std::make_unique<SynthSlider> (name);
    // The range comes before the value because a JUCE slider limits a new value to its current
    // range. The upper end is the editor's own grid limit, so a knob can't ask for more lines than
    // the quads hold.
    slider->setRange (0.0, WaveSourceEditor::kMaxGridDivisions, 1.0);
    slider->setValue (value, juce::dontSendNotification);
    slider->setDoubleClickReturnValue (true, value);
    slider->setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    slider->setLookAndFeel (&TextLookAndFeel::instance());
    return slider;
}

// The selector's index for a style and mode: the inverse of the mapping
// in sliderValueChanged.
int interpolationIndex (int style, int mode)
{
    if (style <= 0)
        return 0;
    // Style 2 with mode 1 gives 2 * 2 - 1 + 1 = 4, the last name. A style beyond the listed ones
    // is held at that last entry, so the name lookup stays in range.
    return juce::jlimit (0, kNumInterpolations - 1, 2 * style - 1 + (mode == 1 ? 1 : 0));
}
} // namespace

WaveSourceOverlay::WaveSourceOverlay()
    : WavetableComponentOverlay ("WAVE SOURCE"), waveformEditor (kWaveFrameSize), amplitudeBars (kWaveFrameBins),
      phaseBars (kWaveFrameBins)
{
    // The knobs below get the same defaults without a notification, so the grid has to be set here
    // for the two to agree.
    waveformEditor.setGridDivisions (kDefaultGridX, kDefaultGridY);
    waveformEditor.enableEditing (true);
    // addListener is also overloaded for audio file drops; the cast selects the list that receives
    // sample edits.
    waveformEditor.addListener (static_cast<WaveSourceEditor::Listener*> (this));
    amplitudeBars.setSquareScale();
    amplitudeBars.addListener (this);
    phaseBars.setClearValue (kPhaseClearValue);
    phaseBars.addListener (this);
    // The bars go beneath every other layer.
    addOpenGlComponent (&phaseBars, true);
    addOpenGlComponent (&amplitudeBars, true);
    addOpenGlComponent (&waveformEditor);
    showEditors (false);

    interpolation = std::make_unique<TextSelector> ("Interpolation");
    interpolation->setRange (0.0, kNumInterpolations - 1);
    interpolation->setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    interpolation->setLookAndFeel (&TextLookAndFeel::instance());
    interpolation->setLongStringLookup (kInterpolationNames, kNumInterpolations);
    interpolation->setStringLookup (kInterpolationNames, kNumInterpolations);
    interpolation->setTextHeightPercentage (0.4f);
    addSlider (interpolation.get());

    horizontalGrid = gridSlider ("wave_source_horizontal_grid", kDefaultGridX);
    addSlider (horizontalGrid.get());
    verticalGrid = gridSlider ("wave_source_vertical_grid", kDefaultGridY);
    addSlider (verticalGrid.get());
    // The arrows work on the knob through a plain pointer. They are declared after the knobs in
    // the class, so they are destroyed first and never outlive them.
    horizontalArrows = std::make_unique<IncrementerButtons> (horizontalGrid.get());
    addAndMakeVisible (*horizontalArrows);
    verticalArrows = std::make_unique<IncrementerButtons> (verticalGrid.get());
    addAndMakeVisible (*verticalArrows);

    auto& strip = getControlsBackground();
    strip.clearTitles();
    // One title for each strip section, left to right; the selector's is empty, as it fills the
    // full height.
    for (const char* title : { "", "GRID X", "GRID Y" })
        strip.addTitle (title);
    strip.toFront (false);
}

WaveSourceOverlay::~WaveSourceOverlay()
{
    for (juce::Slider* s : std::initializer_list<juce::Slider*> { interpolation.get(), horizontalGrid.get(), verticalGrid.get() })
    {
        // The sliders are members and outlive this body, so they are cut off from the overlay
        // while it is still whole.
        s->removeListener (this);
        s->setLookAndFeel (nullptr);
    }
}

void WaveSourceOverlay::bindComponent (WaveSource* newSource)
{
    source = newSource;
    // The old frame belongs to a keyframe of the previous source. Kept, it would let the next edit
    // write into a component that is no longer shown.
    currentFrame = nullptr;
    showEditors (false);
    if (source != nullptr)
        interpolation->setValue (interpolationIndex (source->interpolation_style, source->interpolation),
                                 juce::dontSendNotification);
}

void WaveSourceOverlay::bindEditedComponent (WavetableComponent* component)
{
    if (component == nullptr)
    {
        bindComponent (nullptr);
        return;
    }
    // The static_cast checks nothing, so the type test has to come first. Any other type leaves
    // the present binding as it was.
    const int t = component->componentType();
    if (t == 0 || t == 3)
        bindComponent (static_cast<WaveSource*> (component));
}

void WaveSourceOverlay::keyframeFocused (WavetableKeyframe* keyframe)
{
    if (keyframe == nullptr)
    {
        currentFrame = nullptr;
        showEditors (false);
        return;
    }
    auto* own = static_cast<WaveSourceKeyframe*> (keyframeOf (source, keyframe));
    if (own == nullptr)
        return;
    // This points into the keyframe and owns nothing: before the keyframe is deleted, the focus
    // must move on or another source be bound.
    currentFrame = &own->frame;
    showEditors (true);
    waveformEditor.loadValues (currentFrame->samples.data());
    loadBarsFromSpectrum (*currentFrame);
}

void WaveSourceOverlay::showEditors (bool show)
{
    waveformEditor.setVisible (show);
    amplitudeBars.setVisible (show);
    phaseBars.setVisible (show);
}

void WaveSourceOverlay::setEditBounds (juce::Rectangle<int> bounds)
{
    const int h = bounds.getHeight();
    const int selectorWidth = (int) (8.0f * (float) h), knobWidth = (int) (2.0f * (float) h);
    const int title = (int) (0.4f * (float) h), padding = getControlPadding();
    // The width is set before the base class lays out the strip, because the controls below are
    // placed from the strip's resulting left end. With a height of 20 the selector is 160 wide and
    // each knob 40, under a title band of 8.
    setControlsWidth (selectorWidth + 2 * (knobWidth + padding));
    repaintBackground();
    WavetableComponentOverlay::setEditBounds (bounds);

    auto& strip = getControlsBackground();
    const int x0 = strip.getX(), y = bounds.getY();
    interpolation->setBounds (x0, y, selectorWidth, h);
    horizontalGrid->setBounds (interpolation->getRight() + padding, y + title, knobWidth, h - title);
    verticalGrid->setBounds (horizontalGrid->getRight() + padding, y + title, knobWidth, h - title);
    const int arrows = h - title;
    // The arrows are a square at the knob's right end and cover that part of it.
    horizontalArrows->setBounds (horizontalGrid->getRight() - arrows, y + title, arrows, arrows);
    verticalArrows->setBounds (verticalGrid->getRight() - arrows, y + title, arrows, arrows);

    strip.setLines ({ selectorWidth, selectorWidth + knobWidth + padding });
    interpolation->redoImage();
    horizontalGrid->redoImage();
    verticalGrid->redoImage();
}

bool WaveSourceOverlay::setTimeDomainBounds (juce::Rectangle<int> bounds)
{
    waveformEditor.setBounds (bounds);
    return true;
}

bool WaveSourceOverlay::setFrequencyAmplitudeBounds (juce::Rectangle<int> bounds)
{
    amplitudeBars.setBounds (bounds);
    return true;
}

bool WaveSourceOverlay::setPhaseBounds (juce::Rectangle<int> bounds)
{
    phaseBars.setBounds (bounds);
    return true;
}

void WaveSourceOverlay::setPowerScale (bool on)
{
    amplitudeBars.setPowerScale (on);
    // Kept here too because both spectrum conversions need it; it must match the scale the
    // amplitude bars use.
    powerScale = on;
}

void WaveSourceOverlay::setFrequencyZoom (float zoom)
{
    amplitudeBars.setZoom (zoom);
    phaseBars.setZoom (zoom);
}

void WaveSourceOverlay::resized()
{
    WavetableComponentOverlay::resized();
    // Without the synth interface as a parent there is no skin to ask, so the colours stay as they
    // are.
    if (findParentSynthGuiInterface (this) == nullptr)
        return;
    const juce::Colour fill = findColour (Skin::kWidgetSecondary1, true);
    waveformEditor.setColor (findColour (Skin::kWidgetPrimary1, true));
    // A fade of 0.3 leaves the second fill colour 70 percent of the first one's alpha.
    waveformEditor.setFillColors (fill, fill.withMultipliedAlpha (1.0f - findValue (Skin::kWidgetFillFade)));
    amplitudeBars.setColor (findColour (Skin::kWidgetSecondary2, true));
    phaseBars.setColor (findColour (Skin::kWidgetSecondary2, true));
}

void WaveSourceOverlay::sliderValueChanged (juce::Slider* slider)
{
    if (source == nullptr)
        return;
    if (slider == horizontalGrid.get() || slider == verticalGrid.get())
    {
        // The grid only guides drawing: the table is not rendered again.
        waveformEditor.setGridDivisions ((int) horizontalGrid->getValue(), (int) verticalGrid->getValue());
        return;
    }
    if (slider == interpolation.get())
    {
        const int a = juce::jlimit (0, kNumInterpolations - 1, (int) interpolation->getValue());
        // Choices 1 to 4 become style and mode 1/0, 1/1, 2/0 and 2/1. Choice 0 is handled apart,
        // since the mode formula would give it 1.
        source->interpolation_style = a == 0 ? 0 : (a + 1) / 2;
        source->interpolation = a == 0 ? 0 : (a + 1) % 2;
        announceEdit (true);
    }
}

// Works from the bars alone, so nothing of the frame's earlier spectrum survives. A bar at 0
// becomes 0.5, squared 0.25, and so a magnitude of 512; with the power scale on, bin 10 is divided
// by 2 and gets 256.
void WaveSourceOverlay::writeSpectrumFromBars (WaveFrame& frame) const
{
    for (int i = 0; i < kWaveFrameBins; ++i)
    {
        float a = amplitudeBars.getBarValue (i) * 0.5f + 0.5f;
        a *= a; // the amplitude bars show square roots
        if (powerScale)
            a /= (float) std::max (i, 1) / 5.0f;
        const float phase = phaseBars.getBarValue (i) * kPi;
        frame.spectrum[(size_t) i] = std::polar (2048.0f * a, phase);
    }
    frame.toTimeDomain();
    const float peak = frame.getMaxZeroOffset();
    if (peak > 1.0f)
        for (auto& s : frame.samples)
            s /= peak;
    // The samples may have been scaled down, so the spectrum is taken from them again; otherwise
    // the two domains would disagree in level.
    frame.toFrequencyDomain();
}

// The inverse of writeSpectrumFromBars, step by step; a change to the scaling in one must be made
// in the other. Bin 10 at magnitude 256 with the power scale on gives 0.125 * 2 = 0.25, whose root
// 0.5 puts the bar at 0.
void WaveSourceOverlay::loadBarsFromSpectrum (const WaveFrame& frame)
{
    for (int i = 0; i < kWaveFrameBins; ++i)
    {
        const auto bin = frame.spectrum[(size_t) i];
        const float m = std::abs (bin);
        // A silent bin has no phase of its own, so its bar rests at the clear value.
        phaseBars.setBarValue (i, m != 0.0f ? std::atan2 (bin.imag(), bin.real()) / kPi : kPhaseClearValue);
        float a = m / 2048.0f;
        if (powerScale)
            a *= (float) std::max (i, 1) / 5.0f;
        a = std::sqrt (a);
        amplitudeBars.setBarValue (i, 2.0f * a - 1.0f);
    }
}

// Serves both bar editors and ignores the range, since one changed bin alters the whole cycle. The
// bars are not reloaded: after a loud wave is scaled down they stay where they were drawn, and the
// next edit starts from them again.
void WaveSourceOverlay::barRangeEdited (int, int, bool finished)
{
    if (currentFrame == nullptr)
        return;
    writeSpectrumFromBars (*currentFrame);
    waveformEditor.loadValues (currentFrame->samples.data());
    announceEdit (finished);
}

void WaveSourceOverlay::sampleRangeEdited (int first, int last, bool finished)
{
    if (currentFrame == nullptr)
        return;
    // The reported range may reach past the cycle: -2..5 copies samples 0 to 5.
    const int from = std::max (0, first), to = std::min (kWaveFrameSize - 1, last);
    for (int i = from; i <= to; ++i)
        currentFrame->samples[(size_t) i] = waveformEditor.getValue (i);
    currentFrame->toFrequencyDomain();
    loadBarsFromSpectrum (*currentFrame);
    announceEdit (finished);
}
} // namespace brvl_lumaro
