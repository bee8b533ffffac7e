/*
 * Draws and edits the equaliser's bands: a response graph with draggable handles on top, and below
 * it one curve panel each for frequency, gain and Q. Selecting a handle moves the three panels to
 * that band through onBandSelected. The views keep little of their own and ask the processor for
 * parameters, curves and playheads on each repaint, driven by 33 ms timers, so changes made
 * elsewhere show up by themselves. With recording on, a drag in the graph also writes into the
 * drawn curves.
 */
#include "hosted/rilleq/RillEQEditor.h"
#include "engine/ReadableColour.h"
#include "hosting/RotaryBounds.h"

#include <cmath>

namespace brvl_rilleq
{
juce::Colour colours::band (int b)
{
    static const juce::uint32 bands[numBands] = { 0xff34c6c6, 0xff2f9e6f, 0xff8a5a3c };
    // The index is clamped, so a band outside the range borrows the nearest colour instead of
    // reading past the array.
    return juce::Colour (bands[juce::jlimit (0, numBands - 1, b)]);
}

namespace
{
juce::Colour withAlphaByte (juce::uint32 argb, int alpha)
{
    // The cast to uint8 picks the overload of withAlpha that takes 0..255; the other takes a float
    // from 0 to 1.
    return juce::Colour (argb).withAlpha ((juce::uint8) juce::jlimit (0, 255, alpha));
}
juce::Colour withAlphaByte (juce::Colour c, int alpha)
{
    return c.withAlpha ((juce::uint8) juce::jlimit (0, 255, alpha));
}
// Halves go away from zero, 2.5 to 3 and -2.5 to -3, unlike nearbyint, which by default goes to
// the even number.
int roundAway (double v) { return (int) std::round (v); }

// The graph's and the panels' shadow and ice-to-sky body.
void paintPanelBody (juce::Graphics& g, float W, float H, float corner, int shadowAlpha)
{
    g.setColour (withAlphaByte (juce::Colours::black, shadowAlpha));
    g.fillRoundedRectangle (0.0f, 2.0f, W, H, corner);
    g.setGradientFill (juce::ColourGradient (juce::Colour (colours::ice), 0.0f, 0.0f, juce::Colour (colours::sky), 0.0f,
                                             H, false));
    g.fillRoundedRectangle (0.0f, 0.0f, W, H, corner);
}

// Takes a value in the parameter's own unit, such as Hz or dB, and converts it to the 0..1 the
// host works with. A missing parameter is ignored.
void setPlain (juce::RangedAudioParameter* p, float value)
{
    if (p != nullptr)
        p->setValueNotifyingHost (p->convertTo0to1 (value));
}
} // namespace

//==============================================================================
RillLookAndFeel::RillLookAndFeel()
{
    setColour (juce::Slider::thumbColourId, juce::Colour (0xff34c6c6));
    setColour (juce::Slider::rotarySliderFillColourId, juce::Colour (0xff34c6c6));
    setColour (juce::Slider::rotarySliderOutlineColourId, juce::Colour (colours::sky));
    setColour (juce::Slider::textBoxTextColourId, juce::Colour (colours::ink));
    setColour (juce::Slider::textBoxOutlineColourId, juce::Colour (0x00000000));
    setColour (juce::ComboBox::backgroundColourId, juce::Colour (colours::sky));
    setColour (juce::ComboBox::textColourId, juce::Colour (colours::ink));
    setColour (juce::TextButton::buttonColourId, juce::Colour (colours::sky));
    setColour (juce::TextButton::textColourOffId, juce::Colour (colours::ink));
}

void RillLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& background,
                                            bool highlighted, bool down)
{
    // Being pressed takes precedence over hovering, since a pressed button is usually hovered too.
    const auto c = down ? background.darker (0.2f) : (highlighted ? background.brighter (0.1f) : background);
    const auto r = button.getLocalBounds().toFloat().reduced (1.0f);
    g.setGradientFill (juce::ColourGradient (c.brighter (0.25f), 0.0f, 1.0f, c.darker (0.15f), 0.0f,
                                             1.0f + r.getHeight(), false));
    g.fillRoundedRectangle (r, 6.0f);
    g.setColour (c.darker (0.4f));
    g.drawRoundedRectangle (r, 6.0f, 1.0f);
}

void RillLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float position,
                                        float startAngle, float endAngle, juce::Slider& slider)
{
    // A wide or tall cell still gets a round knob.
    brimvale::plugins::squareRotaryBounds (x, y, width, height);
    const auto b = juce::Rectangle<int> (x, y, width, height).toFloat().reduced (2.0f);
    const float radius = std::min (b.getWidth(), b.getHeight()) / 2.0f;
    const float cx = b.getCentreX(), cy = b.getCentreY();
    const auto fill = slider.findColour (juce::Slider::rotarySliderFillColourId);

    const auto body = b.reduced (0.18f * radius);
    const juce::ColourGradient face (juce::Colour (colours::knobFace), cx, cy - radius, fill.darker (0.3f), cx,
                                     cy + radius, false);
    g.setGradientFill (face);
    g.fillEllipse (body);
    g.setColour (withAlphaByte (fill, 140));
    g.drawEllipse (body, 1.5f);

    juce::Path ticks;
    for (int i = 0; i <= 10; ++i)
    {
        // Angles run clockwise from twelve o'clock, which is why x uses the sine and y the negated
        // cosine. Eleven ticks mark the ten equal steps from startAngle to endAngle.
        const float a = startAngle + (endAngle - startAngle) * (float) i / 10.0f;
        ticks.startNewSubPath (cx + std::sin (a) * 0.98f * radius, cy - std::cos (a) * 0.98f * radius);
        ticks.lineTo (cx + std::sin (a) * 0.86f * radius, cy - std::cos (a) * 0.86f * radius);
    }
    g.setColour (withAlphaByte (fill, 128));
    g.strokePath (ticks, juce::PathStrokeType (1.2f));

    juce::Path pointer;
    // Built around the origin pointing straight up, from 0.82 to 0.22 of the radius, then turned
    // and moved to the centre. The rotation has to come first, or the pointer would swing round
    // the component's corner.
    pointer.addRoundedRectangle (-1.6f, -0.82f * radius, 3.2f, 0.6f * radius, 1.6f);
    const float a = startAngle + (endAngle - startAngle) * position;
    pointer.applyTransform (juce::AffineTransform::rotation (a).translated (cx, cy));
    // The fill darkened by 0.2 reads at under 2:1 on the face in the same
    // hue: darkened further, as far as it must to read at 3:1 on the face
    // where the pointer's middle lies.
    const float middle = cy - std::cos (a) * 0.52f * radius;
    const auto under = face.getColourAtPosition (juce::jlimit (0.0, 1.0, (double) ((middle - (cy - radius)) / (2.0f * radius))));
    g.setColour (brimvale::readableOn (fill.darker (0.2f), under));
    g.fillPath (pointer);
}

//==============================================================================
TopEqGraph::TopEqGraph (RillEQAudioProcessor& p) : processor (p)
{
    // 200 frequencies at equal ratios from 20 Hz to 20 kHz, so the response points are evenly
    // spaced on the logarithmic axis: i = 0 gives 20 and i = 199 gives 20 * 1000.
    frequencies.resize (200);
    for (int i = 0; i < 200; ++i)
        frequencies[(size_t) i] = 20.0 * std::pow (1000.0, i / 199.0);
    startTimer (33);
}

void TopEqGraph::resized()
{
    px = 14.0f;
    py = 10.0f;
    // The margins are counted on both sides, 14 left and right and 10 above and below. A component
    // smaller than its margins gets a plot of size 0, which xToFreq and yToDb check before
    // dividing.
    pw = (float) std::max (0, getWidth() - 28);
    ph = (float) std::max (0, getHeight() - 20);
}

// The axis is logarithmic over three decades, so 200 Hz lies a third of the way across and 2 kHz
// two thirds. Frequencies outside 20 Hz to 20 kHz land on the edge.
float TopEqGraph::freqToX (float f) const noexcept
{
    return px + pw * (std::log10 (juce::jlimit (20.0f, 20000.0f, f)) - std::log10 (20.0f))
                    / (std::log10 (20000.0f) - std::log10 (20.0f));
}

float TopEqGraph::xToFreq (float x) const noexcept
{
    // The inverse of freqToX, with positions outside the plot held to its edges. This lets a drag
    // run past the plot and still give a frequency in range.
    const float t = pw > 0.0f ? juce::jlimit (0.0f, 1.0f, (x - px) / pw) : 0.0f;
    return std::pow (10.0f, std::log10 (20.0f) + (std::log10 (20000.0f) - std::log10 (20.0f)) * t);
}

float TopEqGraph::dbToY (float db) const noexcept
{
    // The scale covers -24 to +24 dB from bottom to top: 0 dB falls in the middle and +12 dB at
    // three quarters of the height.
    return py + ph - ph * juce::jlimit (0.0f, 1.0f, (db + 24.0f) / 48.0f);
}

float TopEqGraph::yToDb (float y) const noexcept
{
    const float t = ph > 0.0f ? juce::jlimit (0.0f, 1.0f, (py + ph - y) / ph) : 0.0f;
    return t * 48.0f - 24.0f;
}

juce::Point<float> TopEqGraph::handleOf (int b) const
{
    const auto* f = processor.getFreqParameter (b);
    const auto* g = processor.getGainParameter (b);
    // Parameters hold 0..1, so they are converted to Hz and dB before being placed. 1000 Hz and 0
    // dB stand in for a missing parameter.
    return { freqToX (f != nullptr ? f->convertFrom0to1 (f->getValue()) : 1000.0f),
             dbToY (g != nullptr ? g->convertFrom0to1 (g->getValue()) : 0.0f) };
}

int TopEqGraph::hitTestBand (juce::Point<float> p) const
{
    // Searched from the last band down because paint draws the handles in ascending order, so the
    // one on top is hit first. The 14 pixel reach is wider than the 8 pixel radius drawn, which
    // makes a handle easier to catch.
    for (int b = numBands - 1; b >= 0; --b)
        if (p.getDistanceFrom (handleOf (b)) < 14.0f)
            return b;
    return -1;
}

juce::Path TopEqGraph::buildResponsePath (const std::vector<float>& db) const
{
    juce::Path path;
    // The levels pair up with frequencies by position, and the shorter list sets the end. Levels
    // beyond 24 dB run along the edge of the plot.
    for (size_t i = 0; i < frequencies.size() && i < db.size(); ++i)
    {
        const juce::Point<float> pt (freqToX ((float) frequencies[i]), dbToY (juce::jlimit (-24.0f, 24.0f, db[i])));
        if (i == 0)
            path.startNewSubPath (pt);
        else
            path.lineTo (pt);
    }
    return path;
}

// Writes one value at the point nearest the curve's playhead, so a held drag traces the gesture as
// the playhead moves on. A phase of 0.5 gives 63.5 and so point 64. Nothing is recorded while the
// curve plays a wavetable, since its drawn points are not in use then.
void TopEqGraph::recordGesturePoint (int b, int c, float value)
{
    if (processor.isUsingWavetable (b, c))
        return;
    const double phase = processor.getCurvePlayhead (b, c).phase;
    const int i = juce::jlimit (0, curvePoints - 1, roundAway (phase * 127.0));
    processor.getCurve (b, c).set (i, value);
}

void TopEqGraph::recordGesture (int b, float frequency, float gainDb)
{
    // Both values are scaled to the curve's 0..1 along the same axes as the graph: 200 Hz becomes
    // 0.33 and +12 dB becomes 0.75. Curve 0 is frequency and curve 1 is gain, as in the editor's
    // panels.
    recordGesturePoint (b, 0, juce::jlimit (0.0f, 1.0f, std::log (frequency / 20.0f) / std::log (1000.0f)));
    recordGesturePoint (b, 1, juce::jlimit (0.0f, 1.0f, gainDb / 48.0f + 0.5f));
}

void TopEqGraph::mouseDown (const juce::MouseEvent& e)
{
    const int b = hitTestBand (e.position);
    // Stored even when nothing was hit, since -1 is what makes mouseDrag ignore the rest of the
    // gesture.
    dragBand = b;
    if (b < 0)
        return;
    processor.selectedFilter.store (b);
    if (onBandSelected)
        onBandSelected (b);
    repaint();
}

void TopEqGraph::mouseDrag (const juce::MouseEvent& e)
{
    if (dragBand < 0)
        return;
    // The handle goes straight to the mouse position, without keeping the offset at which it was
    // caught.
    const float f = xToFreq (e.position.x), g = yToDb (e.position.y);
    setPlain (processor.getFreqParameter (dragBand), f);
    setPlain (processor.getGainParameter (dragBand), g);
    if (recording)
        recordGesture (dragBand, f, g);
}

void TopEqGraph::mouseUp (const juce::MouseEvent&) { dragBand = -1; }

void TopEqGraph::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    // The band under the mouse comes first; over empty space the wheel acts on the selected band.
    // The stored selection is checked again because it comes from the processor.
    int b = hitTestBand (e.position);
    if (b < 0)
        b = processor.selectedFilter.load();
    if (b < 0 || b >= numBands)
        return;
    auto* qp = processor.getQParameter (b);
    if (qp == nullptr)
        return;
    // The step is added to Q itself: a delta of 0.2 takes 1.0 to 1.3. The result is held to
    // 0.1..10 before it is set.
    const float q = juce::jlimit (0.1f, 10.0f, qp->convertFrom0to1 (qp->getValue()) + wheel.deltaY * 1.5f);
    setPlain (qp, q);
}

void TopEqGraph::timerCallback()
{
    // The regular tick also has the processor collect replaced wavetables, which keeps that work
    // on the message thread.
    processor.collectRetiredWavetables();
    repaint();
}

void TopEqGraph::paint (juce::Graphics& g)
{
    const float W = (float) getWidth(), H = (float) getHeight();
    const juce::Colour ink (colours::ink);
    paintPanelBody (g, W, H, 14.0f, 0x1f);

    g.saveState();
    juce::Path clip;
    clip.addRoundedRectangle (0.0f, 0.0f, W, H, 14.0f);
    g.reduceClipRegion (clip);

    for (float f = 20.0f; f <= 20000.0f;)
    {
        // The loop steps through whole numbers that a float holds exactly, so comparing with == is
        // reliable here.
        const bool major = f == 100.0f || f == 1000.0f || f == 10000.0f;
        g.setColour (withAlphaByte (ink, major ? 89 : 38));
        const float x = freqToX (f);
        g.drawLine (x, py, x, py + ph, major ? 1.2f : 0.6f);
        // The step grows with the decade: 20, 30 .. 100, 200 .. 1000, 2000 .. 10000, 20000. The
        // next step, to 30000, ends the loop.
        f += f < 100.0f ? 10.0f : (f < 1000.0f ? 100.0f : (f < 10000.0f ? 1000.0f : 10000.0f));
    }
    for (int db = -24; db <= 24; db += 6)
    {
        const bool zero = db == 0;
        g.setColour (withAlphaByte (ink, zero ? 102 : 38));
        const float y = dbToY ((float) db);
        g.drawLine (px, y, px + pw, y, zero ? 1.4f : 0.6f);
    }

    // Adding decibels multiplies gains, so the sum shows the bands working one after another. The
    // loop reads levels up to the size of total, so getBandResponseDb must return a value for each
    // frequency.
    std::vector<float> total (frequencies.size(), 0.0f);
    for (int b = 0; b < numBands; ++b)
    {
        const auto levels = processor.getBandResponseDb (b, frequencies);
        for (size_t i = 0; i < total.size(); ++i)
            total[i] += levels[i];
        g.setColour (withAlphaByte (colours::band (b), 140));
        g.strokePath (buildResponsePath (levels), juce::PathStrokeType (2.0f));
    }
    g.setColour (withAlphaByte (juce::Colours::white, 230));
    g.strokePath (buildResponsePath (total), juce::PathStrokeType (2.6f));
    // Clipping ends here, so the handles below are not cut off by the rounded outline.
    g.restoreState();

    const int selected = processor.selectedFilter.load();
    for (int b = 0; b < numBands; ++b)
    {
        const auto h = handleOf (b);
        const auto c = colours::band (b);
        if (b == selected)
        {
            g.setColour (withAlphaByte (c, 89));
            g.fillEllipse (h.x - 12.0f, h.y - 12.0f, 24.0f, 24.0f);
        }
        g.setGradientFill (juce::ColourGradient (c.brighter (0.5f), h.x, h.y - 8.0f, c.darker (0.3f), h.x, h.y + 8.0f,
                                                 false));
        g.fillEllipse (h.x - 8.0f, h.y - 8.0f, 16.0f, 16.0f);
        g.setColour (withAlphaByte (juce::Colours::white, 204));
        g.drawEllipse (h.x - 8.0f, h.y - 8.0f, 16.0f, 16.0f, b == selected ? 2.0f : 1.0f);
    }

    // The ink a little stronger than 153, so the ends read at 3:1 on the sky.
    g.setColour (withAlphaByte (ink, 0xbf));
    g.setFont (11.0f);
    g.drawText ("20Hz", juce::Rectangle<int> ((int) px, (int) (py + ph - 14), 40, 14), juce::Justification::centredLeft);
    g.drawText ("20kHz", juce::Rectangle<int> ((int) (px + pw - 44), (int) (py + ph - 14), 44, 14),
                juce::Justification::centredRight);

    if (recording)
    {
        g.setColour (withAlphaByte (colours::recordRed, 204));
        g.drawRoundedRectangle (1.5f, 1.5f, std::max (0.0f, W - 3.0f), std::max (0.0f, H - 3.0f), 14.0f, 2.0f);
        const double t = juce::Time::getMillisecondCounterHiRes();
        // The dot pulses between 0.6 and full opacity, 153 to 255 as a byte. The time is in
        // milliseconds, so one pulse takes 2 pi / 0.006, about 1050 ms; the timer's repaints keep
        // it moving.
        const double a = (std::sin (t * 0.006) * 0.5 + 0.5) * 0.4 + 0.6;
        const int alpha = a <= 0.0 ? 0 : (a >= 1.0 ? 255 : roundAway (a * 255.0));
        g.setColour (withAlphaByte (colours::recordRed, alpha));
        g.fillEllipse (W - 78.0f, 8.0f, 8.0f, 8.0f);
        g.setFont (juce::Font (12.0f, juce::Font::bold));
        g.drawText ("REC", juce::Rectangle<int> ((int) (W - 66), 3, 50, 16), juce::Justification::centredLeft);
    }
}

//==============================================================================
CurveDrawer::CurveDrawer (RillEQAudioProcessor& p, int curveIndex, const juce::String& titleText)
    : processor (p), curve (curveIndex), title (titleText)
{
    timeKnob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    timeKnob.setTextBoxStyle (juce::Slider::TextBoxRight, false, 46, 20);
    timeKnob.setRange (0.01, 120.0, 0.01);
    timeKnob.setTextValueSuffix ("s");
    // In ink, as the look gives it: the framework's white does not read on
    // the pale panel.
    timeKnob.setColour (juce::Slider::textBoxTextColourId, juce::Colour (colours::ink));
    addAndMakeVisible (timeKnob);

    syncButton.setComponentID ("S");
    syncButton.setName ("S");
    syncButton.setButtonText ("Sync");
    syncButton.setClickingTogglesState (true);
    syncButton.onClick = [this] { showSyncOrTime(); };
    addAndMakeVisible (syncButton);

    const auto& divisions = getSyncDivisions();
    // Item ids start at 1 because a ComboBox uses 0 for no selection. The items have to be in
    // place before setBand attaches the parameter, which is mapped onto the items it finds.
    for (size_t i = 0; i < divisions.size(); ++i)
        syncDivBox.addItem (divisions[i].name, (int) i + 1);
    addAndMakeVisible (syncDivBox);

    wavetableButton.setButtonText ("WT");
    wavetableButton.onClick = [this] {
        // Held as a member because the dialog runs asynchronously and the chooser must still exist
        // when the answer comes.
        chooser = std::make_unique<juce::FileChooser> ("Load wavetable (mono WAV, multiple of 2048 samples)...",
                                                       juce::File(), "*.wav");
        // The panel may be deleted while the dialog is open; the safe pointer then reads as null.
        // The band is looked up when the answer arrives, so the file goes to the band shown at
        // that moment.
        juce::Component::SafePointer<CurveDrawer> safe (this);
        chooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                              [safe] (const juce::FileChooser& fc) {
                                  if (safe == nullptr)
                                      return;
                                  // A cancelled dialog gives a file with an empty path, which ends
                                  // here without touching the table.
                                  const auto file = fc.getResult();
                                  if (file.getFullPathName().isEmpty() || ! file.existsAsFile())
                                      return;
                                  juce::String leftOut;
                                  if (safe->processor.loadWavetableFile (safe->band, safe->curve, file, &leftOut))
                                  {
                                      safe->refreshWavetableControls();
                                      safe->repaint();
                                      if (leftOut.isNotEmpty())
                                          juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::InfoIcon,
                                                                                  "Load wavetable", leftOut);
                                  }
                              });
    };
    addAndMakeVisible (wavetableButton);

    drawButton.setButtonText ("Draw");
    drawButton.onClick = [this] {
        processor.setUseWavetable (band, curve, false);
        refreshWavetableControls();
        repaint();
    };
    addAndMakeVisible (drawButton);

    smoothButton.setButtonText ("Smooth");
    smoothButton.setTooltip ("Smooth the drawn curve");
    smoothButton.onClick = [this] {
        processor.smoothCurve (band, curve);
        repaint();
    };
    addAndMakeVisible (smoothButton);

    frameKnob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    frameKnob.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    frameKnob.setTooltip ("Wavetable frame");
    frameKnob.setRange (0.0, 1.0, 1.0);
    // Answers the user's turns. refreshWavetableControls and the timer set the knob with
    // dontSendNotification, so following the processor does not write the frame back to it.
    frameKnob.onValueChange = [this] {
        if (! processor.isUsingWavetable (band, curve))
            return;
        processor.setFrameIndex (band, curve, roundAway (frameKnob.getValue()));
        repaint();
    };
    addAndMakeVisible (frameKnob);

    // Comes after the controls are set up, since it attaches them to parameters and decides which
    // are shown.
    setBand (0);
    startTimer (33);
}

CurveDrawer::~CurveDrawer()
{
    // The attachments refer to the knob, button and box, so they are taken down while those still
    // exist.
    timeAttachment.reset();
    syncAttachment.reset();
    syncDivAttachment.reset();
}

void CurveDrawer::showSyncOrTime()
{
    // The time knob and the division box share one place in the row, so exactly one of them is
    // visible.
    const bool on = syncButton.getToggleState();
    timeKnob.setVisible (! on);
    syncDivBox.setVisible (on);
}

void CurveDrawer::setBand (int b)
{
    band = juce::jlimit (0, numBands - 1, b);
    const auto prefix = curveParamPrefix (band, curve);
    // The old attachments must go before new ones are made. A new attachment puts its parameter's
    // value into the control, and an old one still listening would write that value into the
    // previous band's parameter.
    timeAttachment.reset();
    syncAttachment.reset();
    syncDivAttachment.reset();
    timeAttachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (
        processor.apvts, prefix + "_time", timeKnob);
    syncAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (
        processor.apvts, prefix + "_sync", syncButton);
    syncDivAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ComboBoxAttachment> (
        processor.apvts, prefix + "_syncdiv", syncDivBox);
    // Runs after the sync button has taken on the new band's state, which decides between knob and
    // box.
    showSyncOrTime();
    refreshWavetableControls();
    repaint();
}

void CurveDrawer::refreshWavetableControls()
{
    const bool wt = processor.isUsingWavetable (band, curve);
    const int n = processor.getWavetableNumFrames (band, curve);
    drawButton.setVisible (wt);
    smoothButton.setEnabled (! wt);
    // One frame leaves nothing to choose, and a range from 0 to 0 would be empty, so the knob is
    // hidden below two frames.
    if (! wt || n < 2)
    {
        frameKnob.setVisible (false);
        return;
    }
    frameKnob.setVisible (true);
    frameKnob.setRange (0.0, (double) (n - 1), 1.0);
    frameKnob.setValue (processor.getFrameIndex (band, curve), juce::dontSendNotification);
}

bool CurveDrawer::inPlot (juce::Point<float> p) const noexcept
{
    // Right and bottom edges are excluded, so an empty plot contains no point at all. drawAt
    // relies on this when it divides by the width and height.
    return p.x >= plotArea.getX() && p.x < plotArea.getRight() && p.y >= plotArea.getY() && p.y < plotArea.getBottom();
}

void CurveDrawer::drawAt (juce::Point<float> p)
{
    if (! inPlot (p))
        return;
    const float x0 = plotArea.getX(), y0 = plotArea.getY(), w = plotArea.getWidth(), h = plotArea.getHeight();
    // The width spans 127 steps between 128 points, so the left edge is point 0 and the middle
    // rounds to 64.
    const int i = roundAway (juce::jlimit (0.0f, 1.0f, (p.x - x0) / w) * 127.0f);
    const float v = juce::jlimit (0.0f, 1.0f, (y0 + h - p.y) / h);
    auto& points = processor.getCurve (band, curve);
    points.set (i, v);
    // Draws the neighbours towards the new value by a share of the distance, two thirds next to
    // the point and one third beyond, for a soft brush. With v = 1 and neighbours at 0.4 they
    // become 0.8 and 0.6. Positions off either end are skipped.
    const auto pull = [&] (int k, float amount) {
        if (k >= 0 && k < curvePoints)
        {
            const float old = points.valueAt (k, false);
            points.set (k, old + (v - old) * amount);
        }
    };
    pull (i - 1, 0.6666666f);
    pull (i + 1, 0.6666666f);
    pull (i - 2, 0.3333333f);
    pull (i + 2, 0.3333333f);
    repaint();
}

void CurveDrawer::stepFrame (int s)
{
    if (! processor.isUsingWavetable (band, curve))
        return;
    const int n = processor.getWavetableNumFrames (band, curve);
    if (n < 2)
        return;
    // Steps wrap round: with four frames, -1 from frame 0 gives (4 + 0 - 1) % 4 = 3. Adding n once
    // covers steps back of up to n; a longer one can leave a negative remainder, which the clamp
    // turns into frame 0.
    const int f = juce::jlimit (0, n - 1, (n + processor.getFrameIndex (band, curve) + s) % n);
    processor.setFrameIndex (band, curve, f);
    repaint();
}

void CurveDrawer::mouseDown (const juce::MouseEvent& e)
{
    dragStep = 0;
    if (! processor.isUsingWavetable (band, curve))
        drawAt (e.position);
}

void CurveDrawer::mouseDrag (const juce::MouseEvent& e)
{
    if (processor.isUsingWavetable (band, curve))
    {
        // Six pixels make one frame. dragStep holds the steps already taken in this drag, so only
        // the difference is applied: at 13 pixels s is 2, and at 20 it is 3, which moves one frame
        // more. Dragging back undoes the steps.
        const int s = e.getDistanceFromDragStartX() / 6;
        if (s != dragStep)
        {
            stepFrame (s - dragStep);
            dragStep = s;
        }
        return;
    }
    drawAt (e.position);
}

void CurveDrawer::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    // One wheel event moves one frame, however large its delta.
    if (inPlot (e.position) && processor.isUsingWavetable (band, curve))
        stepFrame (wheel.deltaY > 0.0f ? 1 : -1);
}

void CurveDrawer::timerCallback()
{
    // A reset or a restored state can take the table away (or bring one)
    // behind the panel's back: Draw, Smooth and the frame knob follow.
    const bool wt = processor.isUsingWavetable (band, curve);
    const bool knobWanted = wt && processor.getWavetableNumFrames (band, curve) >= 2;
    // Smooth is enabled exactly when no wavetable is in use, so isEnabled() equal to wt means that
    // it is out of date.
    if (drawButton.isVisible() != wt || smoothButton.isEnabled() == wt || frameKnob.isVisible() != knobWanted)
        refreshWavetableControls();
    // The knob follows frame changes made by dragging, by the wheel or by the processor, but not
    // while it is held, or it would fight the user's hand.
    if (frameKnob.isVisible() && ! frameKnob.isMouseButtonDown()
        && std::abs (frameKnob.getValue() - processor.getFrameIndex (band, curve)) > 0.001)
        frameKnob.setValue (processor.getFrameIndex (band, curve), juce::dontSendNotification);
    repaint();
}

void CurveDrawer::resized()
{
    auto area = getLocalBounds().reduced (10);
    titleArea = area.removeFromTop (16);
    area.removeFromTop (4);
    auto row = area.removeFromTop (26);
    auto slot = row.removeFromLeft (76);
    timeKnob.setBounds (slot);
    // Laid over the time knob on purpose, as showSyncOrTime shows one or the other.
    syncDivBox.setBounds (slot.withSizeKeepingCentre (slot.getWidth(), 22));
    const auto place = [&row] (juce::Component& c, int slotWidth, int w, int h) {
        row.removeFromLeft (2);
        const auto s = row.removeFromLeft (slotWidth);
        c.setBounds (s.withSizeKeepingCentre (w, h));
    };
    place (syncButton, 34, 34, 22);
    place (smoothButton, 52, 50, 22);
    place (wavetableButton, 32, 32, 22);
    place (drawButton, 38, 38, 22);
    place (frameKnob, 28, 26, 26);
    area.removeFromTop (6);
    // Kept as a member because drawing, hit tests and curve editing all measure against it.
    plotArea = area.toFloat().reduced (2.0f, 4.0f);
}

void CurveDrawer::paint (juce::Graphics& g)
{
    const float W = (float) getWidth(), H = (float) getHeight();
    const float x0 = plotArea.getX(), y0 = plotArea.getY(), w = plotArea.getWidth(), h = plotArea.getHeight();
    const auto C = colours::band (band);
    const juce::Colour ink (colours::ink);

    paintPanelBody (g, W, H, 12.0f, 0x1a);
    g.setColour (withAlphaByte (C, 0x80));
    g.drawRoundedRectangle (0.5f, 0.5f, std::max (0.0f, W - 1.0f), std::max (0.0f, H - 1.0f), 12.0f, 1.2f);

    g.setColour (ink);
    g.setFont (juce::Font (13.0f, juce::Font::bold));
    g.drawText (title, titleArea, juce::Justification::centredLeft, true);

    g.setColour (withAlphaByte (juce::Colours::white, 0x59));
    g.fillRoundedRectangle (plotArea, 8.0f);
    g.setColour (withAlphaByte (ink, 0x1f));
    for (int i = 1; i <= 7; ++i)
        g.drawLine (x0, y0 + (float) i * h / 8.0f, x0 + w, y0 + (float) i * h / 8.0f, 0.5f);
    for (int i = 1; i <= 7; ++i)
        g.drawLine (x0 + (float) i * w / 8.0f, y0, x0 + (float) i * w / 8.0f, y0 + h, 0.5f);
    g.setColour (withAlphaByte (ink, 0x40));
    g.drawLine (x0, y0 + h / 2.0f, x0 + w, y0 + h / 2.0f, 1.0f);

    // An empty wavetable counts as none here, so the playhead below then reads the drawn curve.
    const bool wt = processor.isUsingWavetable (band, curve) && processor.getWavetableNumFrames (band, curve) > 0;
    const int n = processor.getNumCurvePoints (band, curve);
    juce::Path path;
    for (int i = 0; i < n; ++i)
    {
        const juce::Point<float> pt (x0 + (float) i * w / (float) (n - 1),
                                     y0 + h - processor.getCurvePointValue (band, curve, i) * h);
        if (i == 0)
            path.startNewSubPath (pt);
        else
            path.lineTo (pt);
    }
    g.setColour (wt ? withAlphaByte (C, 230) : C);
    g.strokePath (path, juce::PathStrokeType (wt ? 1.4f : 2.2f, juce::PathStrokeType::curved,
                                              juce::PathStrokeType::butt));

    const double phase = processor.getCurvePlayhead (band, curve).phase;
    // A wavetable shows the stored point under the playhead, without interpolation: phase 0.5 of
    // 2048 points reads point 1024, and the clamp covers a phase of 1. A drawn curve is sampled
    // between its points.
    const float v = wt ? processor.getCurvePointValue (band, curve, juce::jlimit (0, n - 1, (int) (phase * n)))
                       : processor.getCurve (band, curve).sampleAt ((float) phase);
    const float hx = x0 + (float) phase * w, hy = y0 + h - v * h;
    g.setColour (juce::Colours::white);
    g.fillEllipse (hx - 3.5f, hy - 3.5f, 7.0f, 7.0f);
    g.setColour (C);
    g.drawEllipse (hx - 3.5f, hy - 3.5f, 7.0f, 7.0f, 1.5f);

    if (wt)
    {
        g.setColour (withAlphaByte (ink, 0x99));
        g.setFont (10.0f);
        // Frames count from 0 inside and from 1 on screen, so the first of eight reads 1/8.
        const auto label = processor.getWavetableName (band, curve) + "  "
                           + juce::String (processor.getFrameIndex (band, curve) + 1) + "/"
                           + juce::String (std::max (1, processor.getWavetableNumFrames (band, curve)));
        g.drawText (label, juce::Rectangle<int> ((int) x0, (int) (y0 - 12), (int) w, 12),
                    juce::Justification::centredLeft, true);
    }
}

//==============================================================================
RillEQAudioProcessorEditor::RillEQAudioProcessorEditor (RillEQAudioProcessor& p)
    : juce::AudioProcessorEditor (p), processor (p), graph (p), freqDrawer (p, 0, "Frequency"),
      gainDrawer (p, 1, "Gain"), qDrawer (p, 2, "Q")
{
    setLookAndFeel (&lookAndFeel);
    setSize (900, 600);

    titleLabel.setText ("RillEQ", juce::dontSendNotification);
    titleLabel.setFont (juce::Font (20.0f, juce::Font::bold));
    titleLabel.setColour (juce::Label::textColourId, withAlphaByte (colours::ink, 0xd9));
    titleLabel.setJustificationType (juce::Justification::centredLeft);
    addAndMakeVisible (titleLabel);

    addAndMakeVisible (graph);
    // The graph does not know the panels; this callback is what keeps all three on the band last
    // picked in it.
    graph.onBandSelected = [this] (int b) {
        freqDrawer.setBand (b);
        gainDrawer.setBand (b);
        qDrawer.setBand (b);
    };
    addAndMakeVisible (freqDrawer);
    addAndMakeVisible (gainDrawer);
    addAndMakeVisible (qDrawer);

    recButton.setClickingTogglesState (true);
    recButton.setColour (juce::TextButton::buttonOnColourId, juce::Colour (colours::recordRed));
    recButton.setTooltip ("While active, dragging a filter circle records the gesture into that filter's Freq and "
                          "Gain curves");
    recButton.onClick = [this] { graph.recording = recButton.getToggleState(); };
    addAndMakeVisible (recButton);

    resetButton.onClick = [this] {
        processor.resetAll();
        repaint();
    };
    addAndMakeVisible (resetButton);
    resized();
}

RillEQAudioProcessorEditor::~RillEQAudioProcessorEditor()
{
    // The look is a member of this editor, so it is let go before the member is destroyed.
    setLookAndFeel (nullptr);
}

void RillEQAudioProcessorEditor::resized()
{
    auto area = getLocalBounds().reduced (14);
    auto top = area.removeFromTop (30);
    titleLabel.setBounds (top.removeFromLeft (200));
    resetButton.setBounds (top.removeFromRight (90).reduced (0, 2));
    top.removeFromRight (6);
    recButton.setBounds (top.removeFromRight (60).reduced (0, 2));
    area.removeFromTop (6);
    // The graph takes 52 % of what is left under the title row: at 900 by 600 that is 278 of 536
    // pixels, and after the gap the panels get 248.
    graph.setBounds (area.removeFromTop ((int) ((float) area.getHeight() * 0.52f)));
    area.removeFromTop (10);
    // Two gaps of 10 are taken off before dividing by three, which makes 284 pixels each at a
    // width of 900. The last panel takes whatever remains, including pixels lost to rounding.
    const int w = (area.getWidth() - 20) / 3;
    freqDrawer.setBounds (area.removeFromLeft (w));
    area.removeFromLeft (10);
    gainDrawer.setBounds (area.removeFromLeft (w));
    area.removeFromLeft (10);
    qDrawer.setBounds (area);
}

void RillEQAudioProcessorEditor::paint (juce::Graphics& g)
{
    const float W = (float) getWidth(), H = (float) getHeight();
    g.setGradientFill (juce::ColourGradient (juce::Colour (colours::paleGreen).brighter (0.15f), 0.0f, 0.0f,
                                             juce::Colour (colours::green), 0.0f, H, false));
    g.fillAll();
    g.setColour (withAlphaByte (juce::Colours::white, 0x0d));
    for (int y = 0; y < getHeight(); y += 3)
        g.drawLine (0.0f, (float) y, W, (float) y, 1.0f);
    g.setColour (withAlphaByte (juce::Colours::black, 0x1f));
    g.drawRect (getLocalBounds().toFloat(), 2.0f);
}
} // namespace brvl_rilleq
