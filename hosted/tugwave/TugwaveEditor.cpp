/*
 * Draws and runs the plug-in's editor window: a waveform with two draggable selection handles,
 * transport buttons, five sliders and the status and progress display. User input changes the
 * selection or a parameter on the processor, and slow work goes out through launchJob, whose
 * completion is posted back to the message thread before it touches a widget. The flags
 * saveInProgress and renderInProgress tie the two halves together: they are set before a job is
 * launched, read by the 100 ms timer to enable buttons, and cleared in the completion or at once
 * if the launch is refused. A render that already exists is played directly, so code that changes
 * a parameter has to clear it first.
 */
#include "hosted/tugwave/TugwaveEditor.h"

#include <cmath>

namespace brvl_tugwave
{
namespace
{
const juce::Colour dimText (0xffcfa3b3);
// The load dialog's filter. isInterestedInFileDrag spells out the same six extensions for dropped
// files, so a format added to one list belongs in the other too.
constexpr const char* audioPatterns = "*.wav;*.mp3;*.flac;*.ogg;*.aif;*.aiff";

void styleLabel (juce::Label& label, const juce::String& text, float height, bool bold, juce::Justification j,
                 juce::Colour colour)
{
    label.setText (text, juce::dontSendNotification);
    label.setFont (juce::Font (height, bold ? juce::Font::bold : juce::Font::plain));
    label.setJustificationType (j);
    label.setColour (juce::Label::textColourId, colour);
}
} // namespace

//==============================================================================
SakuraLookAndFeel::SakuraLookAndFeel()
{
    setColour (juce::ResizableWindow::backgroundColourId, juce::Colour (0xff180810));
    setColour (juce::Slider::thumbColourId, juce::Colour (pale));
    setColour (juce::Slider::trackColourId, juce::Colour (crimson));
    // The empty track in the wine's hue a shade lighter: in wine it reads at
    // 1.2 to 1.3:1 on the background's gradient, and a slider at its start
    // shows a lone thumb.
    setColour (juce::Slider::backgroundColourId, juce::Colour (0xff6a2244));
    setColour (juce::Slider::textBoxTextColourId, juce::Colour (0xfffdf1f5));
    // Alpha zero makes the outline invisible, so the value under or beside a slider shows without
    // a frame.
    setColour (juce::Slider::textBoxOutlineColourId, juce::Colour (0x00000000));
    setColour (juce::TextButton::buttonColourId, juce::Colour (plum));
    setColour (juce::TextButton::buttonOnColourId, juce::Colour (crimson));
    setColour (juce::TextButton::textColourOffId, juce::Colour (0xfffdf1f5));
    setColour (juce::TextButton::textColourOnId, juce::Colour (0xfffdf1f5));
    setColour (juce::Label::textColourId, juce::Colour (0xfffdf1f5));
}

// Paints three layers from back to front: a faint rose glow, the body, and a light sheen over the
// upper half. The order matters, since the body covers all of the glow but a thin rim and the
// corners.
void SakuraLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& background,
                                              bool highlighted, bool down)
{
    // One pixel less than the button, because the body is drawn from 0.5: a 100 px wide button
    // gets a body from 0.5 to 99.5. The clamp keeps a button without size from producing negative
    // dimensions.
    const float w = (float) juce::jmax (0, button.getWidth() - 1), h = (float) juce::jmax (0, button.getHeight() - 1);
    const auto base = highlighted || down ? background.brighter (0.15f) : background;
    g.setColour (juce::Colour (rose).withAlpha ((juce::uint8) 0x38));
    g.fillRoundedRectangle (-2.0f, -2.0f, juce::jmax (0.0f, w + 5.0f), juce::jmax (0.0f, h + 5.0f), 10.0f);
    g.setColour (base);
    g.fillRoundedRectangle (0.5f, 0.5f, w, h, 8.0f);
    // A disabled button goes without the sheen and so looks flat; nothing else in this method
    // depends on the enabled state.
    if (button.isEnabled())
    {
        g.setColour (juce::Colour (pale).withAlpha ((juce::uint8) 0x14));
        g.fillRoundedRectangle (0.5f, 0.5f, w, juce::jmin (h, h * 0.5f), 8.0f);
    }
}

void SakuraLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float position,
                                          float startAngle, float endAngle, juce::Slider&)
{
    // The 6 px inset leaves room for the glow, which reaches 5 px beyond the arc. In an 80 px
    // square r is 34 and the glow ends at 39, just inside the edge at 40.
    const float r = (float) juce::jmin (width, height) * 0.5f - 6.0f;
    const float cx = (float) x + (float) width * 0.5f, cy = (float) y + (float) height * 0.5f;
    // Position runs from 0 to 1 across the sweep, clockwise from twelve o'clock. With the angles
    // from setupRotarySlider, 1.2 pi to 2.8 pi, a position of 0.5 gives 2 pi, which is straight
    // up.
    const float angle = startAngle + position * (endAngle - startAngle);
    // A slider squeezed to 12 px or less has no radius left, and the ellipses and arcs below need
    // a positive one.
    if (r <= 0.0f)
        return;

    g.setColour (juce::Colour (rose).withAlpha ((juce::uint8) 0x47));
    g.fillEllipse (cx - (r + 5.0f), cy - (r + 5.0f), 2.0f * (r + 5.0f), 2.0f * (r + 5.0f));

    const juce::PathStrokeType stroke (5.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
    juce::Path track;
    track.addCentredArc (cx, cy, r, r, 0.0f, startAngle, endAngle, true);
    g.setColour (juce::Colour (plum));
    g.strokePath (track, stroke);
    juce::Path value;
    value.addCentredArc (cx, cy, r, r, 0.0f, startAngle, angle, true);
    g.setColour (juce::Colour (crimson));
    g.strokePath (value, stroke);

    // The knob's face sits 8 px inside the arc's centre line, which leaves a gap beside the 5 px
    // stroke. When the arc's radius is 8 or less, the arcs are still drawn but the face and
    // pointer are left out.
    const float rk = r - 8.0f;
    if (rk <= 0.0f)
        return;
    g.setColour (juce::Colour (wine));
    g.fillEllipse (cx - rk, cy - rk, 2.0f * rk, 2.0f * rk);
    g.setColour (juce::Colour (blush).withAlpha ((juce::uint8) 0x66));
    g.drawEllipse (cx - rk, cy - rk, 2.0f * rk, 2.0f * rk, 1.5f);

    juce::Path pointer;
    // The pointer is built upright around the origin, then turned, then moved to the centre.
    // Moving it first would swing it around the component's corner instead. With rk at 26 it spans
    // y from -22 to -2.5, so it starts 4 px inside the face's rim and stops short of the centre.
    pointer.addRoundedRectangle (-2.0f, 4.0f - rk, 4.0f, rk * 0.75f, 2.0f, 2.0f, true, true, true, true);
    pointer.applyTransform (juce::AffineTransform::rotation (angle).translated (cx, cy));
    g.setColour (juce::Colour (pale));
    g.fillPath (pointer);
}

//==============================================================================
WaveformDisplay::WaveformDisplay (TugwaveAudioProcessor& p) : processor (p)
{
    // The timer runs for the component's whole life, and timerCallback decides whether a tick is
    // worth a repaint.
    startTimer (30);
}

WaveformDisplay::~WaveformDisplay()
{
    stopTimer();
}

// Reduces the track to one value per column, the largest absolute sample of any channel. The
// result is a reference to the member vector, so it holds only until a call with another width or
// track version refills it.
const std::vector<float>& WaveformDisplay::columnPeaks (int columns)
{
    columns = juce::jmax (0, columns);
    const int version = processor.getTrackVersion();
    if (version == peaksVersion && columns == peaksColumns)
        return peaks;
    // The key is stored before the track is looked at, so having no track is cached as well, as a
    // row of zeros. A track that arrives later is noticed through its version number, which
    // therefore has to change with the track.
    peaksVersion = version;
    peaksColumns = columns;
    peaks.assign ((size_t) columns, 0.0f);
    const auto track = processor.getTrack();
    if (track == nullptr)
        return peaks;
    const int n = track->getNumSamples();
    // Samples per column, at least 1. The inner clamp avoids a division by zero when there are no
    // columns. A track of 100 samples across 372 columns gets 1 sample each; from column 100 on,
    // the range below is empty and the peak stays 0.
    const int spp = juce::jmax (1, n / juce::jmax (columns, 1));
    for (int c = 0; c < track->getNumChannels(); ++c)
    {
        const float* x = track->getReadPointer (c);
        for (int j = 0; j < columns; ++j)
        {
            const juce::int64 from = (juce::int64) j * spp;
            const juce::int64 to = juce::jmin<juce::int64> (n, from + spp);
            // Continues from what earlier channels left in this column, so 0.3 on the left and 0.5
            // on the right end as 0.5.
            float peak = peaks[(size_t) j];
            for (juce::int64 i = from; i < to; ++i)
                peak = juce::jmax (peak, std::abs (x[i]));
            peaks[(size_t) j] = peak;
        }
    }
    return peaks;
}

// Paints back to front: panel, the whole outline dimmed, the selected part again in a bright
// colour, the handles, and the playhead last.
void WaveformDisplay::paint (juce::Graphics& g)
{
    const float w = (float) getWidth(), h = (float) getHeight();
    g.setColour (juce::Colour (SakuraLookAndFeel::wine));
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 8.0f);
    if (processor.getTrackLength() <= 0)
    {
        g.setColour (dimText);
        g.setFont (15.0f);
        g.drawText ("Load a track to start", getLocalBounds(), juce::Justification::centred, true);
        return;
    }

    const int cols = (int) w;
    const auto& column = columnPeaks (cols);
    const float half = h * 0.5f;
    // One closed shape: the upper edge from left to right, then the mirrored lower edge back. The
    // factor 0.9 leaves a margin, so at a height of 120 a peak of 1.0 reaches from y = 6 to y =
    // 114.
    juce::Path outline;
    outline.startNewSubPath (0.0f, half);
    for (int j = 0; j < cols; ++j)
        outline.lineTo ((float) j, half - column[(size_t) j] * half * 0.9f);
    for (int j = cols - 1; j >= 0; --j)
        outline.lineTo ((float) j, half + column[(size_t) j] * half * 0.9f);
    outline.closeSubPath();
    g.setColour (juce::Colour (0x47e8557d));
    g.fillPath (outline);

    const float x1 = w * startFraction, x2 = w * endFraction;
    {
        // The clip must end with this block. Otherwise the handles, which straddle the selection's
        // edges, would lose their outer halves.
        juce::Graphics::ScopedSaveState saved (g);
        g.reduceClipRegion ((int) x1, 0, (int) (x2 - x1), (int) h);
        g.setColour (juce::Colour (SakuraLookAndFeel::blush));
        g.fillPath (outline);
    }
    g.setColour (juce::Colour (SakuraLookAndFeel::pale));
    g.fillRect (x1 - 1.0f, 0.0f, 2.0f, h);
    g.fillRect (x2 - 1.0f, 0.0f, 2.0f, h);
    g.fillRoundedRectangle (x1 - 7.0f, 2.0f, 14.0f, 18.0f, 3.0f);
    g.fillRoundedRectangle (x2 - 7.0f, 2.0f, 14.0f, 18.0f, 3.0f);
    g.setColour (juce::Colour (SakuraLookAndFeel::crimson));
    g.fillRoundedRectangle (x1 - 7.0f, h - 20.0f, 14.0f, 18.0f, 3.0f);
    g.fillRoundedRectangle (x2 - 7.0f, h - 20.0f, 14.0f, 18.0f, 3.0f);

    bool playing = false;
    int length = 0, position = 0;
    {
        // Only tries the lock, so painting never waits for another holder of it. If it is taken,
        // this frame goes without a playhead and a later tick draws it. The return also skips
        // whatever follows, so new drawing that must always appear belongs above this block.
        const juce::SpinLock::ScopedTryLockType lock (processor.renderLock);
        if (! lock.isLocked())
            return;
        playing = processor.playing.load();
        // Length and position are read under the same lock so that they describe the same render;
        // drawing happens after it is released.
        length = processor.getRenderLengthLocked();
        position = processor.playPosition;
    }
    if (playing && length > 0)
    {
        // The position counts samples of the render, not of the track, so its fraction is laid
        // over the selection and a changed speed needs no correction. With the selection from 100
        // to 300 px, half way through the render puts the line at 200. A negative position draws
        // nothing.
        const float f = (float) position / (float) length;
        if (f >= 0.0f)
        {
            g.setColour (juce::Colour (0xffffff00));
            g.fillRect (x1 + f * (x2 - x1) - 1.5f, 0.0f, 3.0f, h);
        }
    }
}

// The fractions are what the display keeps; sample positions are worked out from them on each
// call. For a track of 1,000,000 samples, 0.25 and 0.75 become 250,000 and 750,000. Without a
// track nothing is sent.
void WaveformDisplay::applySelection()
{
    const int n = processor.getTrackLength();
    if (n <= 0)
        return;
    processor.setSelection ((int) ((float) n * startFraction), (int) ((float) n * endFraction));
    repaint();
}

// Moves the handle being dragged to pixel x and sends the new selection at once, on each mouse
// move. Callers must have ruled out a width of zero, since x is divided by it.
void WaveformDisplay::dragTo (int x)
{
    const float t = juce::jlimit (0.0f, 1.0f, (float) x / (float) getWidth());
    // The handles stay at least 0.01 of the track apart, and the dragged one stops instead of
    // pushing the other. With the end at 0.5, dragging the start to 0.8 leaves it at 0.49. Since
    // the end is held to the same gap, the start cannot fall below 0 nor the end rise above 1.
    if (draggingStart)
        startFraction = juce::jmin (t, endFraction - 0.01f);
    if (draggingEnd)
        endFraction = juce::jmin (1.0f, juce::jmax (t, startFraction + 0.01f));
    applySelection();
}

// Chooses one handle for the whole gesture and moves it to the click straight away. dragTo then
// follows that choice until mouseUp clears it.
void WaveformDisplay::mouseDown (const juce::MouseEvent& e)
{
    if (processor.getTrackLength() <= 0 || getWidth() <= 0)
        return;
    // Noted before dragTo changes the selection, because mouseUp needs to know whether sound was
    // running when the gesture began, not when it ends.
    playingAtMouseDown = processor.playing.load();
    const int x = e.x;
    const float w = (float) getWidth();
    const float t = juce::jlimit (0.0f, 1.0f, (float) x / w);
    draggingStart = draggingEnd = false;
    // Within 16 px of a handle, that handle is taken, and the start wins where both are in reach.
    // Elsewhere the nearer one is taken, with a tie going to the end. At 400 px with handles at
    // 0.25 and 0.75, a click at x = 150 is 0.375, so the start jumps there.
    if (std::abs ((float) x - startFraction * w) < 16.0f)
        draggingStart = true;
    else if (std::abs ((float) x - endFraction * w) < 16.0f)
        draggingEnd = true;
    else if (std::abs (t - endFraction) > std::abs (t - startFraction))
        draggingStart = true;
    else
        draggingEnd = true;
    dragTo (x);
}

void WaveformDisplay::mouseDrag (const juce::MouseEvent& e)
{
    if (processor.getTrackLength() <= 0 || getWidth() <= 0)
        return;
    dragTo (e.x);
}

// Asks for playback of the new selection only if a handle was held and sound was running at the
// press. The drag flags are cleared before the callback, so it already sees the gesture as
// finished. A press that mouseDown turned away leaves no flag set and ends here without effect.
void WaveformDisplay::mouseUp (const juce::MouseEvent&)
{
    const bool wasDragging = draggingStart || draggingEnd;
    draggingStart = draggingEnd = false;
    if (wasDragging && playingAtMouseDown && onSelectionDragged)
        onSelectionDragged();
    playingAtMouseDown = false;
}

// Remembering the last tick's state buys one extra repaint after playback stops, which wipes the
// playhead off the display.
void WaveformDisplay::timerCallback()
{
    const bool p = processor.playing.load();
    if (draggingStart || draggingEnd || p || playingAtLastTick)
        repaint();
    playingAtLastTick = p;
}

//==============================================================================
juce::Slider& TugwaveAudioProcessorEditor::setupRotarySlider (juce::Slider& s, double min, double max, double step,
                                                              double def, const juce::String& suffix)
{
    s.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    // A sweep of 288 degrees with its gap at the bottom, centred on straight up. The last argument
    // makes the knob stop at its ends instead of jumping from one to the other.
    s.setRotaryParameters (juce::MathConstants<float>::pi * 1.2f, juce::MathConstants<float>::pi * 2.8f, true);
    s.setRange (min, max, step);
    // The range has to be set first, because a slider limits its value to the range it has at that
    // moment.
    s.setValue (def, juce::dontSendNotification);
    s.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 90, 22);
    s.setTextValueSuffix (suffix);
    // A double click returns to the default, and so does a single click with alt held.
    s.setDoubleClickReturnValue (true, def, juce::ModifierKeys::altModifier);
    return s;
}

juce::Slider& TugwaveAudioProcessorEditor::setupLinearSlider (juce::Slider& s, double min, double max, double step,
                                                              double def, const juce::String& suffix)
{
    // The same steps in the same order as for the rotary sliders, with the value box at the side
    // to suit a flat row.
    s.setSliderStyle (juce::Slider::LinearHorizontal);
    s.setRange (min, max, step);
    s.setValue (def, juce::dontSendNotification);
    s.setTextBoxStyle (juce::Slider::TextBoxRight, false, 70, 22);
    s.setTextValueSuffix (suffix);
    s.setDoubleClickReturnValue (true, def, juce::ModifierKeys::altModifier);
    return s;
}

TugwaveAudioProcessorEditor::TugwaveAudioProcessorEditor (TugwaveAudioProcessor& p)
    : AudioProcessorEditor (p), waveform (p), processor (p)
{
    // Set on the editor, so that child components without a look of their own pick it up from
    // their parent.
    setLookAndFeel (&sakuraLook);

    styleLabel (titleLabel, "Tugwave", 22.0f, true, juce::Justification::centred, juce::Colour (SakuraLookAndFeel::pale));
    addAndMakeVisible (titleLabel);
    addAndMakeVisible (waveform);
    styleLabel (trackInfoLabel, "No track loaded", 13.0f, false, juce::Justification::centred, dimText);
    addAndMakeVisible (trackInfoLabel);

    for (auto* b : { &loadButton, &saveButton, &playButton, &pauseButton, &loopButton, &resetButton })
        addAndMakeVisible (*b);
    // These start disabled because no track is known yet; the first timer tick that finds one
    // enables them.
    saveButton.setEnabled (false);
    playButton.setEnabled (false);
    pauseButton.setEnabled (false);
    loopButton.setClickingTogglesState (true);
    loopButton.setColour (juce::TextButton::buttonOnColourId, juce::Colour (SakuraLookAndFeel::crimson));
    loadButton.onClick = [this] { openLoadDialog(); };
    saveButton.onClick = [this] { openSaveDialog(); };
    playButton.onClick = [this] { playSelection(); };
    pauseButton.onClick = [this] { processor.pausePlayback(); };
    loopButton.onClick = [this] { processor.looping = loopButton.getToggleState(); };
    resetButton.onClick = [this] { resetControls(); };
    // Arrives after a drag that began during playback. While a render is under way it is ignored,
    // so that a second job isn't started on top of the first.
    waveform.onSelectionDragged = [this] {
        if (! renderInProgress)
            playSelection();
    };

    // One row per control, so that all five share the wiring below. Here `mid` is the value that
    // sits at half of the slider's travel, and `def` the one a double click restores.
    struct Row
    {
        juce::Slider& slider;
        juce::Label& label;
        const char* name;
        juce::AudioParameterFloat* parameter;
        bool rotary;
        double min, max, step, def;
        const char* suffix;
        double mid;
    };
    const Row rows[] = {
        { speedSlider, speedLabel, "SPEED", processor.timeStretch, true, 0.2, 4.0, 0.01, 1.0, "x", 1.0 },
        { pitchSlider, pitchLabel, "PITCH", processor.pitchShift, true, -36.0, 36.0, 1.0, 0.0, " st", 0.0 },
        { fineSlider, fineLabel, "FINE TUNE", processor.fineTune, true, -100.0, 100.0, 0.1, 0.0, " ct", 0.0 },
        { fadeInSlider, fadeInLabel, "FADE IN", processor.fadeIn, false, 0.0, 5.0, 0.001, 0.0, " s", 0.2 },
        { fadeOutSlider, fadeOutLabel, "FADE OUT", processor.fadeOut, false, 0.0, 5.0, 0.001, 0.0, " s", 0.2 },
    };
    for (const auto& row : rows)
    {
        auto& s = row.rotary ? setupRotarySlider (row.slider, row.min, row.max, row.step, row.def, row.suffix)
                             : setupLinearSlider (row.slider, row.min, row.max, row.step, row.def, row.suffix);
        // Spends the travel where fine control matters. Speed 1.0 lies only 21 percent of the way
        // from 0.2 to 4.0, yet ends up at the middle of the turn; a fade gets half its track for
        // the first 0.2 of 5 seconds. Pitch and fine tune have their middle at 0 and stay linear.
        if (row.mid > row.min)
            s.setSkewFactorFromMidPoint (row.mid);
        // Replaces the default with the parameter's present value, so a reopened editor shows the
        // current settings. It is silent and comes before onValueChange is assigned, so opening
        // the window doesn't discard a render.
        s.setValue (row.parameter->get(), juce::dontSendNotification);
        // Copied out because the table is gone once the constructor returns, while the lambda
        // lives as long as the slider. The captured `s` refers to the slider member itself, not to
        // the row.
        auto* parameter = row.parameter;
        s.onValueChange = [this, &s, parameter] {
            *parameter = (float) s.getValue();
            // Without this, playSelection would still find a render made with the old value and
            // play that.
            processor.clearRender();
            setPlayText ("Play");
        };
        addAndMakeVisible (s);
        styleLabel (row.label, row.name, 12.0f, true,
                    row.rotary ? juce::Justification::centred : juce::Justification::centredLeft, dimText);
        addAndMakeVisible (row.label);
    }

    styleLabel (statusLabel, "Ready", 13.0f, false, juce::Justification::centred, dimText);
    addAndMakeVisible (statusLabel);
    progressBar.setPercentageDisplay (true);
    // Added but left hidden; startExport shows it.
    addChildComponent (progressBar);

    startTimer (100);
    setResizable (true, false);
    // Comes last because it calls resized(), which places the children added above.
    setSize (400, 690);
}

TugwaveAudioProcessorEditor::~TugwaveAudioProcessorEditor()
{
    // First, so that no job thread calls into this editor from here on.
    processor.setProgressCallback ({});
    processor.setStatusCallback ({});
    // The look is a member, so it is destroyed before the component base that points to it; the
    // pointer has to be dropped first.
    setLookAndFeel (nullptr);
    stopTimer();
    loadChooser.reset();
    saveChooser.reset();
}

// Hands out a copy made under the lock, because the job thread may be replacing the text at the
// same moment.
juce::String TugwaveAudioProcessorEditor::getJobStatusText()
{
    const juce::ScopedLock lock (statusLock);
    return jobStatusText;
}

void TugwaveAudioProcessorEditor::paint (juce::Graphics& g)
{
    const float w = (float) getWidth(), h = (float) getHeight();
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff3a0f26), 0.0f, 0.0f, juce::Colour (0xff180810), 0.0f, h, false));
    g.fillAll();

    // A radial glow that reaches full transparency at 0.7 of the width. That is also the ellipse's
    // half width, so at 400 px both extend 280 px from the middle and no edge shows at the sides.
    juce::ColourGradient glow (juce::Colour (0x1fff8fab), 0.5f * w, 0.15f * h, juce::Colours::transparentBlack,
                               0.5f * w + 0.7f * w, 0.15f * h, true);
    glow.addColour (0.6, juce::Colour (0x0dffb7c5));
    g.setGradientFill (glow);
    g.fillEllipse (-0.2f * w, -0.1f * h, 1.4f * w, 0.6f * h);

    const auto status = getJobStatusText();
    if (progressBar.isVisible() && status.isNotEmpty())
    {
        g.setColour (juce::Colour (0xfffdf1f5));
        g.setFont (13.0f);
        g.drawText (status, progressBar.getBounds(), juce::Justification::centred, true);
    }
}

// Cuts the rows off the top of one shrinking rectangle, so the order of the calls is the order on
// screen. The rows and gaps add up to 654 px, 682 with the margins, which fits the initial height
// of 690. In a lower window the last rows shrink, down to nothing.
void TugwaveAudioProcessorEditor::resized()
{
    auto area = getLocalBounds().reduced (14);
    area.setSize (juce::jmax (0, area.getWidth()), juce::jmax (0, area.getHeight()));
    const auto halves = [] (juce::Rectangle<int> row, juce::Component& left, juce::Component& right) {
        auto l = row.removeFromLeft (row.getWidth() / 2);
        left.setBounds (l.reduced (6, 0));
        right.setBounds (row.reduced (6, 0));
    };
    titleLabel.setBounds (area.removeFromTop (34));
    area.removeFromTop (6);
    waveform.setBounds (area.removeFromTop (120));
    area.removeFromTop (6);
    trackInfoLabel.setBounds (area.removeFromTop (20));
    area.removeFromTop (8);
    halves (area.removeFromTop (46), loadButton, saveButton);
    area.removeFromTop (8);
    halves (area.removeFromTop (44), playButton, pauseButton);
    area.removeFromTop (8);
    halves (area.removeFromTop (40), loopButton, resetButton);
    area.removeFromTop (14);

    auto knobs = area.removeFromTop (140);
    const int third = knobs.getWidth() / 3;
    juce::Slider* sliders[] = { &speedSlider, &pitchSlider, &fineSlider };
    juce::Label* labels[] = { &speedLabel, &pitchLabel, &fineLabel };
    for (int i = 0; i < 3; ++i)
    {
        // The last column takes what is left, including the remainder of the division: 373 px
        // split into 124, 124 and 125.
        auto column = i < 2 ? knobs.removeFromLeft (third) : knobs;
        labels[i]->setBounds (column.removeFromTop (18));
        sliders[i]->setBounds (column.reduced (8));
    }
    area.removeFromTop (12);
    const auto fadeRow = [] (juce::Rectangle<int> row, juce::Label& label, juce::Slider& slider) {
        label.setBounds (row.removeFromLeft (80));
        slider.setBounds (row.reduced (4, 6));
    };
    fadeRow (area.removeFromTop (40), fadeInLabel, fadeInSlider);
    area.removeFromTop (6);
    fadeRow (area.removeFromTop (40), fadeOutLabel, fadeOutSlider);
    area.removeFromTop (2);
    statusLabel.setBounds (area.removeFromTop (30));
    area.removeFromTop (4);
    progressBar.setBounds (area.removeFromTop (26).reduced (20, 0));
}

void TugwaveAudioProcessorEditor::setPlayText (const juce::String& text)
{
    if (playButton.getButtonText() != text)
        playButton.setButtonText (text);
}

// Runs ten times a second and derives the buttons and labels from the current state. What other
// methods set on Save, Play or Pause therefore lasts only until the next tick once a track is
// loaded.
void TugwaveAudioProcessorEditor::timerCallback()
{
    // The progress bar reads progressValue, a plain double, by reference on the message thread.
    // The job thread writes only the atomic, and this copy carries the value across.
    progressValue = jobProgress.load();
    const bool playing = processor.playing.load();
    if (processor.getTrackLength() > 0)
    {
        // The rate is shown in kHz with one decimal, so 44,100 reads 44.1 and 48,000 reads 48.0.
        trackInfoLabel.setText (processor.getTrackName() + juce::String::fromUTF8 ("  \xe2\x80\xa2  ")
                                    + juce::String (processor.getFileSampleRate() / 1000.0, 1) + " kHz"
                                    + juce::String::fromUTF8 ("  \xe2\x80\xa2  ") + juce::String (processor.getBitDepth())
                                    + "-bit",
                                juce::dontSendNotification);
        // Either job blocks both Save and Play. Load isn't handled here: startExport disables it,
        // and the end of the export enables it again.
        const bool idle = ! saveInProgress && ! renderInProgress;
        saveButton.setEnabled (idle);
        playButton.setEnabled (idle);
        pauseButton.setEnabled (! saveInProgress && playing);
    }
    setPlayText (playing ? "Playing..." : "Play");
    if (renderInProgress)
    {
        static const char* const dots[] = { "", ".", "..", "..." };
        // Each step lasts three ticks, so the dots change every 300 ms and the cycle repeats after
        // 1.2 s.
        statusLabel.setText (juce::String ("Loading result") + dots[(loadingDotsTick / 3) % 4], juce::dontSendNotification);
        ++loadingDotsTick;
    }
    if (progressBar.isVisible())
        repaint (progressBar.getBounds());
}

// These values repeat the defaults in the constructor's table and must be kept in step with them.
// Because the notification is asynchronous, parameters are written and the render cleared only
// when the message loop runs the handlers. A slider already at its default notifies nobody.
void TugwaveAudioProcessorEditor::resetControls()
{
    speedSlider.setValue (1.0, juce::sendNotificationAsync);
    for (auto* s : { &pitchSlider, &fineSlider, &fadeInSlider, &fadeOutSlider })
        s->setValue (0.0, juce::sendNotificationAsync);
}

// Called after each load attempt, from the dialog and from a drop. The fractions must be reset
// before applySelection, which turns them into samples of the new track.
void TugwaveAudioProcessorEditor::loaded()
{
    waveform.startFraction = 0.0f;
    waveform.endFraction = 1.0f;
    waveform.applySelection();
    resetControls();
}

void TugwaveAudioProcessorEditor::openLoadDialog()
{
    // Kept in a member because launchAsync returns at once, and the chooser has to stay alive
    // until the user answers. The safe pointer covers an editor that is closed before then.
    loadChooser = std::make_unique<juce::FileChooser> ("Select an audio file...", juce::File(), audioPatterns, true);
    juce::Component::SafePointer<TugwaveAudioProcessorEditor> self (this);
    loadChooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                              [self] (const juce::FileChooser& chooser) {
                                  auto* editor = self.getComponent();
                                  if (editor == nullptr)
                                      return;
                                  const auto urls = chooser.getURLResults();
                                  if (urls.isEmpty() || urls[0].isEmpty())
                                  {
                                      juce::Logger::writeToLog ("Load: FileChooser returned an empty URL (picker was "
                                                                "cancelled, or the platform handed back no result)");
                                      return;
                                  }
                                  editor->processor.loadAudioFile (urls[0]);
                                  editor->loaded();
                                  editor->statusLabel.setText (editor->processor.getTrackLength() > 0
                                                                   ? "Ready"
                                                                   : "Could not read that file - see log",
                                                               juce::dontSendNotification);
                              });
}

// One file with a known extension is enough to accept the drag; filesDropped then looks at the
// first file alone.
bool TugwaveAudioProcessorEditor::isInterestedInFileDrag (const juce::StringArray& files)
{
    for (const auto& f : files)
        for (const char* ext : { ".wav", ".mp3", ".flac", ".ogg", ".aif", ".aiff" })
            if (f.endsWithIgnoreCase (ext))
                return true;
    return false;
}

void TugwaveAudioProcessorEditor::filesDropped (const juce::StringArray& files, int, int)
{
    if (files.isEmpty())
        return;
    const juce::File file (files[0]);
    if (! file.existsAsFile())
        return;
    processor.loadAudioFile (juce::URL (file));
    loaded();
}

void TugwaveAudioProcessorEditor::openSaveDialog()
{
    if (processor.getTrackLength() <= 0)
        return;
    // Both are read once, so that the dialog's filter, the extension saveChosen enforces and the
    // final message agree with each other.
    const auto ext = processor.getExportExtension();
    const bool keepsFormat = processor.canWriteSourceFormat();
    saveChooser = std::make_unique<juce::FileChooser> ("Save selection as...",
                                                       juce::File::getSpecialLocation (juce::File::userMusicDirectory),
                                                       "*" + ext, true);
    juce::Component::SafePointer<TugwaveAudioProcessorEditor> self (this);
    saveChooser->launchAsync (juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                                  | juce::FileBrowserComponent::warnAboutOverwriting,
                              [self, ext, keepsFormat] (const juce::FileChooser& chooser) {
                                  if (auto* editor = self.getComponent())
                                  {
                                      const auto url = chooser.getURLResult();
                                      if (! url.isEmpty())
                                          editor->saveChosen (url, ext, keepsFormat);
                                  }
                              });
}

void TugwaveAudioProcessorEditor::saveChosen (const juce::URL& chosen, const juce::String& ext, bool keepsFormat)
{
    auto url = chosen;
    // With ".flac" as the extension, both "take" and "take.mp3" become "take.flac", while
    // "take.FLAC" is left as it is. A destination that isn't a local file is passed on unchanged.
    if (url.isLocalFile() && ! url.getLocalFile().getFileName().endsWithIgnoreCase (ext))
    {
        // The dialog asked about the name as typed; the one written differs,
        // so a file that stands there is asked about here.
        const auto renamed = url.getLocalFile().withFileExtension (ext);
        url = juce::URL (renamed);
        if (renamed.exists())
        {
            juce::Component::SafePointer<TugwaveAudioProcessorEditor> self (this);
            // The box doesn't block, so the export is started from its callback, where a result of
            // 0 means Cancel. The return below keeps the export from starting before the answer.
            juce::AlertWindow::showOkCancelBox (
                juce::MessageBoxIconType::WarningIcon, "Replace file?",
                renamed.getFileName() + " already exists. Replace it with this selection?", "Replace", "Cancel", this,
                juce::ModalCallbackFunction::create ([self, url, keepsFormat] (int result) {
                    if (auto* editor = self.getComponent(); editor != nullptr && result != 0)
                        editor->startExport (url, keepsFormat);
                }));
            return;
        }
    }
    startExport (url, keepsFormat);
}

// Sets the whole busy state, then launches the job. That state is undone in two places, the
// completion and the branch for a refused launch, so anything added here needs resetting in both.
void TugwaveAudioProcessorEditor::startExport (const juce::URL& destination, bool keepsFormat)
{
    if (saveInProgress)
        return;
    saveInProgress = true;
    jobProgress = 0.0;
    progressValue = 0.0;
    progressBar.setVisible (true);
    statusLabel.setText ("Processing selection...", juce::dontSendNotification);
    saveButton.setEnabled (false);
    loadButton.setEnabled (false);

    // Installed before the launch so that the first reports aren't lost. They hold a plain pointer
    // to the editor, which is why the destructor clears them before anything else.
    processor.setProgressCallback ([this] (float v) { jobProgress = (double) v; });
    processor.setStatusCallback ([this] (const juce::String& text) {
        const juce::ScopedLock lock (statusLock);
        jobStatusText = text;
    });

    juce::Component::SafePointer<TugwaveAudioProcessorEditor> self (this);
    const auto name = destination.isLocalFile() ? destination.getLocalFile().getFileName() : destination.getFileName();
    // The outer lambda runs on the job thread and works only on the processor. The editor is
    // looked up in the inner one, on the message thread, where it cannot be destroyed between the
    // check and its use.
    const bool launched = processor.launchJob ([self, destination, keepsFormat, name] (TugwaveAudioProcessor& p) {
        const bool written = p.processAndExport (destination);
        juce::MessageManager::callAsync ([self, written, keepsFormat, name] {
            auto* editor = self.getComponent();
            if (editor == nullptr)
                return;
            editor->saveInProgress = false;
            editor->progressBar.setVisible (false);
            editor->jobProgress = 0.0;
            editor->progressValue = 0.0;
            {
                const juce::ScopedLock lock (editor->statusLock);
                editor->jobStatusText.clear();
            }
            // Failure is tested first, so the note about the format appears only for a file that
            // was written.
            editor->statusLabel.setText (! written      ? juce::String ("Failed to write file")
                                         : keepsFormat ? "Saved: " + name
                                                       : "Saved as FLAC (MP3 encoding isn't supported): " + name,
                                         juce::dontSendNotification);
            editor->saveButton.setEnabled (true);
            editor->loadButton.setEnabled (true);
            editor->processor.setProgressCallback ({});
            editor->processor.setStatusCallback ({});
        });
    });
    // With no job there will be no completion, so the busy state has to be taken back here or the
    // editor would refuse each later export.
    if (! launched)
    {
        saveInProgress = false;
        progressBar.setVisible (false);
        statusLabel.setText ("Failed to write file", juce::dontSendNotification);
        saveButton.setEnabled (true);
        loadButton.setEnabled (true);
        processor.setProgressCallback ({});
        processor.setStatusCallback ({});
    }
}

// Plays at once if a render exists; otherwise has one made on a job thread and starts playback
// from its completion. The Play button and the end of a selection drag both come through here.
void TugwaveAudioProcessorEditor::playSelection()
{
    if (processor.getTrackLength() <= 0)
        return;
    if (processor.getRenderLength() > 0)
    {
        processor.startPlayback();
        return;
    }
    // The button is disabled directly instead of waiting up to 100 ms for the timer, which closes
    // the gap for a second click.
    playButton.setEnabled (false);
    renderInProgress = true;
    loadingDotsTick = 0;
    statusLabel.setText ("Loading result...", juce::dontSendNotification);

    juce::Component::SafePointer<TugwaveAudioProcessorEditor> self (this);
    const bool launched = processor.launchJob ([self] (TugwaveAudioProcessor& p) {
        p.prerenderSelection();
        juce::MessageManager::callAsync ([self] {
            auto* editor = self.getComponent();
            if (editor == nullptr)
                return;
            editor->renderInProgress = false;
            editor->playButton.setEnabled (true);
            // The job passes no result along, so the outcome is read back from the processor: a
            // render is played, and without one the message tells a selection too long for memory
            // from one that gave nothing.
            if (editor->processor.hasRender())
            {
                editor->processor.startPlayback();
                editor->statusLabel.setText ("Playing", juce::dontSendNotification);
            }
            else
                editor->statusLabel.setText (editor->processor.wasRenderBeyondMemory()
                                                 ? "Too long for this computer's memory"
                                                 : "Nothing to play",
                                             juce::dontSendNotification);
        });
    });
    if (! launched)
    {
        renderInProgress = false;
        playButton.setEnabled (true);
        statusLabel.setText ("Nothing to play", juce::dontSendNotification);
    }
}
} // namespace brvl_tugwave
