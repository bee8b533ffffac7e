/*
 * Lets the user draw a curve of width per frequency bin over live spectra of the output and the
 * side input. A timer copies the curve and both spectra from the processor about thirty times a
 * second, and paint draws from those copies. Mouse presses and drags go the other way: positions
 * become bins and widths and are written straight to the processor, so a stroke shows up after the
 * next copy. Drawing and editing share one set of conversions between pixels, frequencies, bins
 * and widths, and each pair has to stay mutually inverse for the curve to follow the pointer.
 */
#include "hosted/binspread/BinspreadEditor.h"

#include "hosted/binspread/BinspreadProcessor.h"

#include <cmath>

namespace brvl_binspread
{
namespace
{
constexpr juce::uint32 labelColour = 0xff555555, gridColour = 0xffd3d3d3, sideInColour = 0xffffc0cb,
                       outputColour = 0xff008000, centreColour = 0xff808080, curveColour = 0xff00ffff;
// The grid's grey, darkened until the axis numbers read at 3:1 on white and
// on the grid line each is centred on.
constexpr juce::uint32 axisTextColour = 0xff737373;
// Pairs of FFT size and combo box item id. The ids do not follow the sizes, so convert with the
// two functions below and not by position; id 0 must stay unused, since the combo box takes it to
// mean that nothing is selected.
constexpr std::array<std::pair<int, int>, 8> sizeItems {
    { { 32, 5 }, { 128, 6 }, { 256, 7 }, { 512, 8 }, { 1024, 1 }, { 2048, 2 }, { 4096, 3 }, { 8192, 4 } }
};
} // namespace

int BinspreadAudioProcessorEditor::itemIdForSize (int size) noexcept
{
    for (auto [s, id] : sizeItems)
        if (s == size)
            return id;
    // An unlisted size shows as id 2, which is 2048, the same size that sizeForItemId falls back
    // to.
    return 2;
}

int BinspreadAudioProcessorEditor::sizeForItemId (int id) noexcept
{
    for (auto [s, i] : sizeItems)
        if (i == id)
            return s;
    return 2048;
}

BinspreadAudioProcessorEditor::BinspreadAudioProcessorEditor (BinspreadAudioProcessor& p)
    : juce::AudioProcessorEditor (p), processor (p)
{
    setSize (960, 540);
    setMouseCursor (juce::MouseCursor::CrosshairCursor);
    // 4097 is 8192 / 2 + 1, the bin count of a real FFT of the largest size on offer. The copies
    // in refreshFromProcessor pass only a pointer and numBins, so a larger size in sizeItems needs
    // longer buffers here.
    outputSpectrum.assign (4097, 0.0f);
    sideInSpectrum.assign (4097, 0.0f);
    // Shown from the first paint on, before the first tick.
    processor.copyCurve (curveCopy.data());

    fftSizeLabel.setText ("FFT Size:", juce::dontSendNotification);
    fftSizeLabel.setColour (juce::Label::textColourId, juce::Colour (labelColour));
    fftSizeLabel.setJustificationType (juce::Justification::centredRight);
    addAndMakeVisible (fftSizeLabel);

    for (auto [size, id] : sizeItems)
        fftSizeBox.addItem (juce::String (size), id);
    // Opening the panel never changes the size or the curve.
    fftSizeBox.setSelectedId (itemIdForSize (processor.fftSize), juce::dontSendNotification);
    fftSizeBox.onChange = [this] { processor.setFftSize (sizeForItemId (fftSizeBox.getSelectedId())); };
    addAndMakeVisible (fftSizeBox);

    gainSlider.setSliderStyle (juce::Slider::LinearVertical);
    // Steps count from 0.001, so the slider rests on 0.001, 0.051, 0.101 and so on up to 1. A
    // stored gain of 0.5 shows as 0.501, and since no notification is sent the processor keeps its
    // 0.5 until the slider is moved.
    gainSlider.setRange (0.001, 1.0, 0.05);
    gainSlider.setValue (processor.displayGain, juce::dontSendNotification);
    gainSlider.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 50, 20);
    // The framework's white value would vanish on the white display.
    gainSlider.setColour (juce::Slider::textBoxTextColourId, juce::Colour (labelColour));
    gainSlider.onValueChange = [this] { processor.displayGain = (float) gainSlider.getValue(); };
    addAndMakeVisible (gainSlider);

    gainLabel.setText ("Gain", juce::dontSendNotification);
    gainLabel.setJustificationType (juce::Justification::centred);
    gainLabel.setColour (juce::Label::textColourId, juce::Colour (labelColour));
    addAndMakeVisible (gainLabel);

    // The readout follows the pointer over the controls as well.
    for (auto* child : { (juce::Component*) &fftSizeLabel, (juce::Component*) &fftSizeBox,
                         (juce::Component*) &gainSlider, (juce::Component*) &gainLabel })
        child->addMouseListener (&hoverTracker, true);

    startTimer (33);
}

BinspreadAudioProcessorEditor::~BinspreadAudioProcessorEditor()
{
    // The controls hold plain pointers to hoverTracker, so it is taken off them while both still
    // exist.
    stopTimer();
    for (auto* child : { (juce::Component*) &fftSizeLabel, (juce::Component*) &fftSizeBox,
                         (juce::Component*) &gainSlider, (juce::Component*) &gainLabel })
        child->removeMouseListener (&hoverTracker);
}

void BinspreadAudioProcessorEditor::resized()
{
    // The gain column is 60 pixels wide at the right edge; drawButterfly and the centre line in
    // paint stop at w - 60 to match, so change these together. At a height of 540 the slider spans
    // 350 to 530.
    const int w = getWidth(), h = getHeight();
    fftSizeLabel.setBounds (w - 180, 10, 70, 24);
    fftSizeBox.setBounds (w - 100, 10, 80, 24);
    gainLabel.setBounds (w - 60, h / 2 + 50, 60, 20);
    gainSlider.setBounds (w - 60, h / 2 + 80, 60, 180);
}

void BinspreadAudioProcessorEditor::refreshFromProcessor()
{
    processor.copyCurve (curveCopy.data());
    processor.copyOutputSpectrum (outputSpectrum.data(), processor.numBins);
    processor.copySideInSpectrum (sideInSpectrum.data(), processor.numBins);
}

void BinspreadAudioProcessorEditor::timerCallback()
{
    refreshFromProcessor();
    repaint();
}

//==============================================================================
float BinspreadAudioProcessorEditor::binFrequency (int bin) const
{
    // Bin 0 is 0 Hz and the last bin is Nyquist: at 48 kHz with 1025 bins, bin 100 is 2343.75 Hz.
    // The lower bound of 1 avoids dividing by zero when there is a single bin.
    return (float) (processor.currentSampleRate / 2.0 * bin / juce::jmax (1, processor.numBins - 1));
}

float BinspreadAudioProcessorEditor::frequencyToX (float f) const
{
    // The log axis spans the whole panel, the gain column included, and needs a Nyquist above 20
    // Hz. At 48 kHz and 960 pixels, 1000 Hz falls at about 530.
    const float nyq = (float) (processor.currentSampleRate / 2.0);
    const float lo = std::log10 (20.0f), hi = std::log10 (nyq);
    return (std::log10 (juce::jlimit (20.0f, nyq, f)) - lo) / (hi - lo) * (float) getWidth();
}

float BinspreadAudioProcessorEditor::xToFrequency (float x) const
{
    const float nyq = (float) (processor.currentSampleRate / 2.0);
    const float lo = std::log10 (20.0f), hi = std::log10 (nyq);
    // Positions outside the panel are held to its edges, so a drag that leaves it still gives a
    // valid frequency. The middle of the axis is the geometric mean: about 693 Hz for a Nyquist of
    // 24 kHz.
    return std::pow (10.0f, lo + (hi - lo) * juce::jlimit (0.0f, 1.0f, x / (float) getWidth()));
}

float BinspreadAudioProcessorEditor::widthToY (float v) const
{
    // Width 2 is at the top, 1 in the middle and 0 at the bottom. In 540 pixels, 1.5 is at y =
    // 135, and yToWidth turns 135 back into 1.5.
    return (1.0f - juce::jlimit (0.0f, 1.0f, v / 2.0f)) * (float) getHeight();
}

float BinspreadAudioProcessorEditor::yToWidth (float y) const
{
    return (1.0f - juce::jlimit (0.0f, 1.0f, y / (float) getHeight())) * 2.0f;
}

int BinspreadAudioProcessorEditor::binAtX (float x) const
{
    const float nyq = (float) (processor.currentSampleRate / 2.0);
    const int last = processor.numBins - 1;
    // The cast rounds down to the bin at or below the pointer: 693 Hz at 48 kHz with 1025 bins is
    // 29.6, so bin 29. The axis starts at 20 Hz, so with 4097 bins the left edge already gives bin
    // 3 and the mouse does not reach the ones below.
    return juce::jlimit (0, last, (int) (xToFrequency (x) / nyq * (float) last));
}

//==============================================================================
void BinspreadAudioProcessorEditor::drawButterfly (juce::Graphics& g, const std::vector<float>& spectrum,
                                                   juce::Colour colour)
{
    const float w = (float) getWidth(), h = (float) getHeight();
    const float right = w - 60.0f, centre = h / 2.0f;
    // Bounded by the buffer as well, in case the bin count exceeds what the spectrum holds.
    const int bins = juce::jmin (processor.numBins, (int) spectrum.size());
    const auto level = [&] (int i) {
        // Full height is reached when the spectrum value times the gain is 0.4. The 0.45 applied
        // to it below leaves a twentieth of the panel free at the top and at the bottom.
        return juce::jlimit (0.0f, 1.0f, spectrum[(size_t) i] * 2.5f * processor.displayGain);
    };
    juce::Path path;
    bool started = false;
    for (int i = 0; i < bins; ++i)
    {
        const float f = binFrequency (i);
        if (f < 20.0f)
            continue;
        const float x = frequencyToX (f);
        // x grows with the bin, so nothing after this one can be visible.
        if (x > right)
            break;
        const juce::Point<float> point (x, centre - level (i) * h * 0.45f);
        if (! started)
            path.startNewSubPath (point);
        else
            path.lineTo (point);
        started = true;
    }
    if (! started)
        return;
    // The lower edge is traced back from right to left, which makes one closed outline mirrored
    // about the centre. This pass starts among the bins beyond the right limit, so it has to skip
    // them where the first pass could stop.
    for (int i = bins - 1; i >= 0; --i)
    {
        const float f = binFrequency (i);
        const float x = frequencyToX (f);
        if (f < 20.0f || x > right)
            continue;
        path.lineTo (x, centre + level (i) * h * 0.45f);
    }
    path.closeSubPath();
    // The cast picks the overload that takes alpha from 0 to 255; a bare int would be ambiguous
    // with the one taking a float from 0 to 1.
    g.setColour (colour.withAlpha ((juce::uint8) 0x33));
    g.fillPath (path);
    g.setColour (colour);
    g.strokePath (path, juce::PathStrokeType (1.2f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}

void BinspreadAudioProcessorEditor::paint (juce::Graphics& g)
{
    const float w = (float) getWidth(), h = (float) getHeight();
    const float nyq = (float) (processor.currentSampleRate / 2.0);
    g.fillAll (juce::Colours::white);

    const juce::Font axisFont (10.0f);
    g.setFont (axisFont);
    // The gain's value box, at the panel's right edge over the lowest rows.
    const auto gainBox = gainSlider.getLookAndFeel().getSliderLayout (gainSlider).textBoxBounds + gainSlider.getPosition();
    // The frequency lines stop above their labels' row, which they would
    // otherwise run through, each label being centred on its line.
    const int labelRow = (int) h - 11;
    // Filled by the loop over the widths and read by the loop over the frequencies, so the widths
    // must be drawn first.
    juce::RectangleList<int> widthTexts;
    g.setColour (juce::Colour (gridColour));
    const int frequencyRowTop = (int) h - 11 - 1;
    for (float v : { 0.0f, 0.5f, 1.0f, 1.5f, 2.0f })
    {
        const float y = widthToY (v);
        g.fillRect (0, (int) y, (int) w, 1);
        // Each width sits just above its line, where the flat curve of width
        // 1 does not run through it; the top one just below, inside the
        // panel; the bottom one above the frequencies' row, where it would
        // read as one more frequency. One that would fall on the gain's value
        // box sits left of it.
        juce::Rectangle<int> box ((int) (w - 36), juce::jmax (0, juce::jmin ((int) y, frequencyRowTop) - 14), 34, 14);
        // At a height of 540 the box for 0.0 spans 514 to 528, beside the lower end of the slider,
        // where its value box sits.
        if (box.intersects (gainBox.expanded (2)))
            box.setX (gainBox.getX() - 36);
        // Only the part the digits cover is kept, since the text is set to the right of a wider
        // box; the vertical lines then break no further than they need to.
        widthTexts.add (
            box.withLeft (box.getRight() - (int) std::ceil (axisFont.getStringWidthFloat (juce::String (v, 1))) - 2));
        g.setColour (juce::Colour (axisTextColour));
        g.drawText (juce::String (v, 1), box, juce::Justification::centredRight);
        g.setColour (juce::Colour (gridColour));
    }
    for (float f : { 20.0f, 50.0f, 100.0f, 200.0f, 500.0f, 1000.0f, 2000.0f, 5000.0f, 10000.0f, 20000.0f })
    {
        // frequencyToX would clamp such a frequency to Nyquist and draw a false line at the right
        // edge, as for 20 kHz at a sample rate of 32 kHz.
        if (f > nyq)
            continue;
        const int x = (int) frequencyToX (f);
        {
            // Nor do they run through the widths' numbers, nor the size's and
            // the gain's captions and boxes laid over the panel.
            juce::Graphics::ScopedSaveState state (g);
            // The exclusions last only until the saved state is restored at the end of this block,
            // so the label below is drawn unclipped.
            for (const auto& r : widthTexts)
                g.excludeClipRegion (r);
            for (const juce::Component* c :
                 { (const juce::Component*) &fftSizeLabel, (const juce::Component*) &fftSizeBox,
                   (const juce::Component*) &gainLabel })
                g.excludeClipRegion (c->getBounds().expanded (1));
            g.excludeClipRegion (gainBox.expanded (1));
            g.fillRect (x, 0, 1, juce::jmax (0, labelRow - 1));
        }
        const auto label = f < 1000.0f ? juce::String ((int) f) : juce::String (f / 1000.0f, 1) + "k";
        // Centred on its line, but whole inside the panel, and low enough
        // to leave the gain's value box above it clear.
        const int half = (int) std::ceil (axisFont.getStringWidthFloat (label) / 2.0f) + 1;
        // The 20 Hz line is at x = 0, so its label moves right by half its width. The inner jmax
        // keeps the upper limit from falling below the lower one in a very narrow panel.
        const int centre = juce::jlimit (half, juce::jmax (half, (int) w - half), x);
        g.setColour (juce::Colour (axisTextColour));
        g.drawText (label, centre - 16, labelRow, 32, 12, juce::Justification::centred);
        g.setColour (juce::Colour (gridColour));
    }

    // Painting order is stacking order: the side input lies under the output, the curve over both,
    // and the pointer's readout on top.
    drawButterfly (g, sideInSpectrum, juce::Colour (sideInColour));
    drawButterfly (g, outputSpectrum, juce::Colour (outputColour));

    g.setColour (juce::Colour (centreColour).withAlpha ((juce::uint8) 0x4c));
    if (w - 60.0f > 0.0f)
        g.fillRect (0, (int) (h / 2.0f), (int) (w - 60.0f), 1);

    // Two paths are needed because the fill must close along the middle while the stroke must not
    // draw that closing edge.
    juce::Path area, line;
    bool started = false;
    for (int i = 0; i < processor.numBins; ++i)
    {
        const float f = binFrequency (i);
        if (f < 20.0f)
            continue;
        const juce::Point<float> point (frequencyToX (f), widthToY (curveCopy[(size_t) i]));
        if (! started)
        {
            // The fill starts and ends on the middle, which is width 1, so it shows how far the
            // curve departs from 1; a flat curve at 1 fills nothing.
            area.startNewSubPath (point.x, h / 2.0f);
            line.startNewSubPath (point);
            started = true;
        }
        else
        {
            line.lineTo (point);
        }
        area.lineTo (point);
    }
    if (started)
    {
        area.lineTo (w, h / 2.0f);
        area.closeSubPath();
        g.setColour (juce::Colour (curveColour).withAlpha ((juce::uint8) 0x26));
        g.fillPath (area);
        g.setColour (juce::Colour (curveColour));
        g.strokePath (line, juce::PathStrokeType (2.5f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }

    if (hover.has_value())
    {
        const auto mouse = *hover;
        const float f = xToFrequency ((float) mouse.x);
        // The width is read from the processor directly, so it can be ahead of the drawn curve by
        // up to one tick.
        const float width = processor.activeWidth (binAtX ((float) mouse.x));
        const auto frequencyText =
            f < 1000.0f ? juce::String ((int) f) + " Hz" : juce::String (f / 1000.0f, 1) + " kHz";
        const auto text = frequencyText + "  |  width = " + juce::String (width, 2);
        float X = (float) mouse.x + 12.0f;
        // Near the right edge the box flips to the left of the pointer: in a panel of 960, x = 800
        // would end at 962, so the text starts at 640. Near the top it drops below the pointer in
        // the same way.
        if ((float) mouse.x + 12.0f + 150.0f > w)
            X = (float) mouse.x - 160.0f;
        float Y = (float) mouse.y - 25.0f;
        if (Y < 5.0f)
            Y = (float) mouse.y + 20.0f;
        g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0xb2));
        g.fillRoundedRectangle (X - 4.0f, Y - 2.0f, 156.0f, 18.0f, 4.0f);
        g.setColour (juce::Colours::white);
        g.setFont (juce::Font (11.0f));
        g.drawText (text, (int) X, (int) Y, 150, 15, juce::Justification::centredLeft, true);
    }
}

//==============================================================================
void BinspreadAudioProcessorEditor::trackHover (const juce::MouseEvent& e)
{
    // Events also arrive from the controls, with positions relative to them, so they are converted
    // to the editor's coordinates.
    hover = e.getEventRelativeTo (this).getPosition();
}

void BinspreadAudioProcessorEditor::endHover (const juce::MouseEvent&)
{
    // Moving between the panel and a control sends the exit before the
    // enter, so the readout stays while the pointer is anywhere over the panel.
    hover.reset();
}

void BinspreadAudioProcessorEditor::mouseMove (const juce::MouseEvent& e) { trackHover (e); }
void BinspreadAudioProcessorEditor::mouseEnter (const juce::MouseEvent& e) { trackHover (e); }
void BinspreadAudioProcessorEditor::mouseExit (const juce::MouseEvent& e) { endHover (e); }

void BinspreadAudioProcessorEditor::mouseDown (const juce::MouseEvent& e)
{
    trackHover (e);
    dragging = true;
    lastMousePosition = e.position;
    const int bin = binAtX (e.position.x);
    const float width = yToWidth (e.position.y);
    // A press without a drag sets a single bin. It also stores the position that the first drag
    // event starts from.
    processor.setCurveRange (bin, bin, width, width);
}

void BinspreadAudioProcessorEditor::mouseDrag (const juce::MouseEvent& e)
{
    trackHover (e);
    if (! dragging)
        return;
    // Passing both ends covers the bins a fast pointer jumps over: from x = 480 to 500 at 48 kHz
    // with 1025 bins, that is 29 to 34, with the widths at both ends. Dragging left gives the
    // higher bin first, so setCurveRange has to accept the ends in either order.
    processor.setCurveRange (binAtX (lastMousePosition.x), binAtX (e.position.x), yToWidth (lastMousePosition.y),
                             yToWidth (e.position.y));
    lastMousePosition = e.position;
}

void BinspreadAudioProcessorEditor::mouseUp (const juce::MouseEvent&) { dragging = false; }

// The presses of the double click have each written a bin by the time this runs, so the reset
// comes after them.
void BinspreadAudioProcessorEditor::mouseDoubleClick (const juce::MouseEvent&) { processor.resetCurve(); }
} // namespace brvl_binspread
