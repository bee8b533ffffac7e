/*
 * Draws a recording as two mirrored lines and lights up the part being played. setLinePositions
 * turns the sample into one peak per column ahead of drawing; render then reads the playback
 * readout, moves the highlight and draws both lines in two colour passes. The readout is looked up
 * through the parent synth on a resize or a change of parents, and until there is one nothing is
 * drawn. setSample just stores the pointer, so setLinePositions has to follow it before the new
 * shape appears.
 */
#include "hosted/lumaro/interface/widgets/SampleViewer.h"

#include "hosted/lumaro/engine/Sample.h"
#include "hosted/lumaro/engine/SynthModule.h"
#include "hosted/lumaro/interface/widgets/Skin.h"
#include "hosted/lumaro/synth/LumaroEngine.h"
#include "hosted/lumaro/synth/SynthBase.h"

#include <cmath>

namespace brvl_lumaro
{
SampleViewer::SampleViewer() : top (kResolution), bottom (kResolution), dragQuad (Shaders::kColor)
{
    for (OpenGlComponent* part : std::initializer_list<OpenGlComponent*> { &top, &bottom, &dragQuad })
    {
        part->setInterceptsMouseClicks (false, false);
        addAndMakeVisible (part);
    }
    top.setFill (true);
    bottom.setFill (true);
    top.setFillCenter (0.0f);
    bottom.setFillCenter (0.0f);
    top.setLineWidth (2.0f);
    bottom.setLineWidth (2.0f);
    addBottomRoundedCorners();
    // The sampler reads WAV and FLAC files only: a drag of any other kind
    // is not taken, and the section loads through these readers.
    juce::AudioFormatManager& formats = getFormatManager();
    // The list is emptied first so that formats registered earlier do not stay. The manager takes
    // ownership of both objects, and the flag makes WAV the default.
    formats.clearFormats();
    formats.registerFormat (new juce::WavAudioFormat(), true);
    formats.registerFormat (new juce::FlacAudioFormat(), false);
}

SampleViewer::~SampleViewer() = default;

void SampleViewer::init (OpenGlWrapper& wrapper)
{
    OpenGlComponent::init (wrapper);
    top.init (wrapper);
    bottom.init (wrapper);
}

void SampleViewer::destroy (OpenGlWrapper& wrapper)
{
    top.destroy (wrapper);
    bottom.destroy (wrapper);
    OpenGlComponent::destroy (wrapper);
}

void SampleViewer::resized()
{
    const auto all = getLocalBounds();
    top.setBounds (all);
    bottom.setBounds (all);
    dragQuad.setBounds (all);
    dragQuad.setColor (findColour (Skin::kOverlayScreen, true));
    for (int i = 0; i < kResolution; ++i)
    {
        // Columns run from edge to edge: i = 0 lies at x = 0 and i = 255 at the full width, hence
        // the division by one less than the count.
        const float x = (float) getWidth() * (float) i / (float) (kResolution - 1);
        top.setXAt (i, x);
        bottom.setXAt (i, x);
    }
    findPhaseOutput();
    OpenGlComponent::resized();
    setLinePositions();
}

void SampleViewer::parentHierarchyChanged()
{
    findPhaseOutput();
    OpenGlComponent::parentHierarchyChanged();
}

// Called from two places because the synth can be reached only once the viewer sits inside its
// interface. A readout already set is kept, also one handed in through setPhaseOutput.
void SampleViewer::findPhaseOutput()
{
    if (phaseOutput == nullptr)
        if (SynthBase* synth = findParentSynth (this))
            phaseOutput = synth->getEngine().getStatusOutput ("sample_phase");
}

void SampleViewer::updateHighlight (bool animate)
{
    if (phaseOutput == nullptr)
        return;
    const auto readout = phaseOutput->value();
    float phase[4], cycle[4], previous[4];
    // With no voice playing the readout holds the engine's no-voice mark, a
    // whole number, so its position reads 0 like a voice not yet started.
    bool silent = true;
    for (int lane = 0; lane < 4; ++lane)
    {
        const float p = std::isfinite (readout[lane]) ? readout[lane] : 0.0f;
        cycle[lane] = std::floor (p);
        // Undoes the readout's factor of 0.9: 2.45 is cycle 2, and 0.45 * 1.1111112 is about 0.5.
        phase[lane] = (p - cycle[lane]) * 1.1111112f;
        // In a new cycle the stretch starts at the current position and has no length; starting
        // from the old position would light the way back across the waveform.
        previous[lane] = cycle[lane] == lastCycle[lane] ? lastPhase[lane] : std::max (phase[lane], 0.0f);
        silent = silent && phase[lane] == 0.0f;
    }
    if (silent)
    {
        top.decayBoosts (0.9f, 0.9f);
        bottom.decayBoosts (0.9f, 0.9f);
    }
    else
    {
        // A position that jumps fades the old light quickly; a still one
        // keeps it.
        float decay[2];
        // No movement keeps the light at 1.0, a step of 0.01 gives 0.95, and from 0.02 on the
        // lower limit of 0.9 holds. Lanes 0 and 1 alone set the decay.
        for (int lane = 0; lane < 2; ++lane)
            decay[lane] = juce::jlimit (0.9f, 1.0f, 1.0f - 5.0f * std::abs (phase[lane] - previous[lane]));
        for (OpenGlLineRenderer* line : { &top, &bottom })
        {
            // Fading comes first, so that this call does not dim the stretch lit right after it.
            line->decayBoosts (decay[0], decay[1]);
            if (animate)
                line->boostRange (previous, phase, 0, decay);
        }
    }
    // Stored on silent and unanimated frames too, so that the next stretch starts from this
    // frame's position and not from an older one.
    std::copy (phase, phase + 4, lastPhase);
    std::copy (cycle, cycle + 4, lastCycle);
}

std::string SampleViewer::getSampleName() const { return sample != nullptr ? sample->getName() : std::string(); }

void SampleViewer::setLinePositions()
{
    if (sample == nullptr)
        return;
    const float* data = sample->getChannel (0);
    // 64-bit column bounds: i * n passes 32 bits for recordings of a few
    // minutes.
    const juce::int64 n = data != nullptr ? (juce::int64) sample->getLength() : 0;
    const float half = (float) getHeight() * 0.5f;
    for (int i = 0; i < kResolution; ++i)
    {
        float peak = 0.0f;
        if (n > 0)
        {
            // Start rounds down and end rounds up, so no sample is skipped and neighbouring
            // columns may share one: n = 1000 gives column 1 the samples 3 to 7, and column 2
            // starts at 7. With fewer samples than columns, a column still gets at least one.
            const juce::int64 start = std::min (n - 1, (juce::int64) i * n / kResolution);
            const juce::int64 end = std::min (n, ((juce::int64) (i + 1) * n + kResolution - 1) / kResolution);
            peak = data[start];
            for (juce::int64 k = start + 1; k < end; ++k)
                peak = std::max (peak, data[k]);
            if (! std::isfinite (peak))
                peak = 0.0f;
        }
        // Mirrored around the middle: with a height of 100, a peak of 0.5 puts the top at 25 and
        // the bottom at 75.
        top.setYAt (i, half - peak * half);
        bottom.setYAt (i, half + peak * half);
    }
    top.markChanged();
    bottom.markChanged();
}

void SampleViewer::setColours (juce::Colour line, juce::Colour fill)
{
    const float fade = findValue (Skin::kWidgetFillFade);
    for (OpenGlLineRenderer* renderer : { &top, &bottom })
    {
        renderer->setColor (line);
        renderer->setFillColors (fadedFillColour (fill, fade), fill);
    }
}

void SampleViewer::render (OpenGlWrapper& wrapper, bool animate)
{
    for (OpenGlLineRenderer* line : { &top, &bottom })
    {
        line->setBoostAmount (findValue (Skin::kWidgetLineBoost));
        line->setFillBoostAmount (findValue (Skin::kWidgetFillBoost));
    }
    if (sample == nullptr || sample->getLength() <= 0 || phaseOutput == nullptr)
        return;
    updateHighlight (animate);
    // The same two lines are drawn twice, each pass with its own colours and flag, so the colours
    // must be set right before the pass that uses them.
    setColours (findColour (active ? Skin::kWidgetPrimary2 : Skin::kWidgetPrimaryDisabled, true),
                findColour (active ? Skin::kWidgetSecondary2 : Skin::kWidgetSecondaryDisabled, true));
    top.drawLines (wrapper, false);
    bottom.drawLines (wrapper, false);
    setColours (findColour (active ? Skin::kWidgetPrimary1 : Skin::kWidgetPrimaryDisabled, true),
                findColour (active ? Skin::kWidgetSecondary1 : Skin::kWidgetSecondaryDisabled, true));
    top.drawLines (wrapper, true);
    bottom.drawLines (wrapper, true);
    if (dragging)
        dragQuad.render (wrapper, animate);
    renderCorners (wrapper, animate);
}

// A drop ends the drag without a drag exit: the veil goes with it.
void SampleViewer::audioFileLoaded (const juce::File&) { dragging = false; }
} // namespace brvl_lumaro
