/*
 * Shows an analysed sound as a time-frequency picture and turns pointer gestures into selections,
 * view changes and edits of the module. refresh() polls the module, keeps the latest model and
 * compares other state with the shown* copies to decide what to redraw. The view (viewStart,
 * viewEnd, minFrequency, maxFrequency) drives the conversions between pixels and sound, and
 * whatever changes it has to set imageDirty, because paint() otherwise reuses its cached image. A
 * gesture runs through pressAt(), dragTo() and releaseAt(), which stores regions or a note track
 * in the module; applyRegionEdit() and applyNoteEdit() then build an edit step from that selection
 * and the amount sliders.
 */
#include "modules/spectral/SpectralResynthDisplay.h"

#include "modules/spectral/NoteTracking.h"
#include "modules/spectral/ReassignedAnalyser.h"
#include "modules/spectral/ResynthEditText.h"
#include "modules/spectral/SpectralResynthModule.h"
#include "modules/spectral/SpectrogramView.h"

#include <cmath>

namespace brimvale::spectral
{
namespace
{
const juce::Colour selectionColour (0xFF4FC3F7);
constexpr int toolGroup = 1505;

// Matched by index with regionNames and the buttons in regionEditButtons, as noteOps is with
// noteNames and noteEditButtons. Reordering one array alone would put a label on a different
// operation.
const EditKind regionOps[7] = { EditKind::remove, EditKind::keep,   EditKind::reverse, EditKind::transpose,
                                EditKind::rotate, EditKind::gain,   EditKind::smear };
const EditKind noteOps[7] = { EditKind::noteRemove,      EditKind::noteTranspose, EditKind::noteGain,
                              EditKind::noteUnison,      EditKind::fundamentalOnly, EditKind::noFundamental,
                              EditKind::oddHarmonicsOnly };
const char* const regionNames[7] = { "Delete", "Keep", "Reverse", "Transpose", "Rotate", "Gain", "Smear" };
const char* const noteNames[7] = { "Remove", "Transpose", "Gain", "Unison", "Fund Only", "No Fund", "Odd Only" };

// The plain char constructor of juce::String expects ASCII, so literals with multi-byte characters
// have to come through here.
juce::String utf8 (const char* text) { return juce::String (juce::CharPointer_UTF8 (text)); }

// m:ss.s
juce::String timeText (double seconds)
{
    seconds = std::max (0.0, seconds);
    const int minutes = (int) (seconds / 60.0);
    const double rest = seconds - minutes * 60.0;
    // Seconds are padded to four characters: 75.5 gives 1:15.5 and 5 gives 0:05.0.
    return juce::String (minutes) + ":" + juce::String (rest, 1).paddedLeft ('0', 4);
}

juce::Rectangle<int> take (juce::Rectangle<int>& area, int height)
{
    // The amount is held to what is left, so on a card that is too small the later rows come out
    // empty instead of with negative sizes. takeLeft() and takeRight() do the same for widths.
    return area.removeFromTop (juce::jlimit (0, area.getHeight(), height));
}

juce::Rectangle<int> takeLeft (juce::Rectangle<int>& row, int width)
{
    return row.removeFromLeft (juce::jlimit (0, row.getWidth(), width));
}

juce::Rectangle<int> takeRight (juce::Rectangle<int>& row, int width)
{
    return row.removeFromRight (juce::jlimit (0, row.getWidth(), width));
}

void layoutEditRow (juce::Rectangle<int> row, juce::Rectangle<int>& label, std::array<juce::TextButton, 7>& buttons)
{
    const int w = row.getWidth();
    label = row.withWidth (std::min (64, w));
    const int r = std::max (0, w - 64);
    for (int i = 0; i < 7; ++i)
    {
        // Both edges are computed from the full width, so rounding doesn't add up along the row:
        // with r = 100 the edges are 0, 14, 28, 42, 57, 71, 85 and 100. Adding a fixed 14 per
        // button would end at 98.
        const int x0 = i * r / 7, x1 = (i + 1) * r / 7;
        buttons[(size_t) i].setBounds (row.getX() + 65 + x0, row.getY() + 1, std::max (0, x1 - x0 - 2),
                                       std::max (0, row.getHeight() - 2));
    }
}

juce::Path polyline (const std::vector<juce::Point<float>>& points, bool closed)
{
    juce::Path path;
    for (size_t i = 0; i < points.size(); ++i)
    {
        if (i == 0)
            path.startNewSubPath (points[i]);
        else
            path.lineTo (points[i]);
    }
    if (closed && ! points.empty())
        path.closeSubPath();
    return path;
}

// Covers the 90 dB below maxDb: maxDb - 45 gives 0.5, and anything at or under maxDb - 90 gives 0.
float level01 (float db, float maxDb) { return juce::jlimit (0.0f, 0.9999f, (db - maxDb + 90.0f) / 90.0f); }

juce::Colour spectrogramColour (float v)
{
    static const juce::Colour stops[5] = { juce::Colour (0xFF05070D), juce::Colour (0xFF12305A), juce::Colour (0xFF1B7F8C),
                                           juce::Colour (0xFFD8C84A), juce::Colour (0xFFFFFFFF) };
    const float s = 4.0f * v;
    // Stopping at 3 keeps stops[i + 1] inside the array even for v = 1, where the blend factor
    // becomes 1 and yields the last colour. v = 0.5 gives s = 2, which is exactly the middle stop.
    const int i = juce::jlimit (0, 3, (int) s);
    return stops[i].interpolatedWith (stops[i + 1], s - (float) i);
}
} // namespace

//==============================================================================
SpectralResynthDisplay::SpectralResynthDisplay (SpectralResynthModule& m) : module (&m)
{
    shiftUpButton.setButtonText (utf8 ("\xe2\x96\xb2"));
    shiftDownButton.setButtonText (utf8 ("\xe2\x96\xbc"));
    for (int i = 0; i < 7; ++i)
    {
        regionEditButtons[(size_t) i].setButtonText (regionNames[i]);
        noteEditButtons[(size_t) i].setButtonText (noteNames[i]);
    }
    for (auto* b : { &selectButton, &drawButton, &noteButton })
    {
        b->setClickingTogglesState (true);
        // The group switches the other two off when one goes on. The toggle states are the only
        // record of the current tool, and pressAt() reads them there.
        b->setRadioGroupId (toolGroup);
        b->onClick = [this] {
            if (getModule() != nullptr)
                repaint();
        };
    }
    selectButton.setToggleState (true, juce::dontSendNotification);

    for (auto* b : { &selectButton, &drawButton, &noteButton, &clearSelectionButton, &undoButton, &resetButton,
                     &zoomInButton, &zoomOutButton, &shiftUpButton, &shiftDownButton })
        addAndMakeVisible (*b);
    for (auto& b : regionEditButtons)
        addAndMakeVisible (b);
    for (auto& b : noteEditButtons)
        addAndMakeVisible (b);
    for (auto* s : { &pitchAmount, &turnAmount, &gainAmount, &smearAmount, &voicesAmount, &detuneAmount })
        addAndMakeVisible (*s);

    // With the module gone nothing here has an effect: the card is about to go too.
    timeBar.onRangeChanged = [this] (float lo, float hi) {
        if (getModule() == nullptr || model == nullptr)
            return;
        // The bar speaks in fractions of the whole sound, while the view is kept in seconds.
        viewStart = (float) duration() * lo;
        viewEnd = (float) duration() * hi;
        imageDirty = true;
        updateRangeBars();
        repaint();
    };
    frequencyBar.onRangeChanged = [this] (float lo, float hi) {
        if (getModule() == nullptr)
            return;
        const float top = topFrequency();
        // The bar is logarithmic, with 0 at 15 Hz and 1 at topFrequency(): for a top of 15360 Hz,
        // position 0.5 is 15 * sqrt (1024) = 480 Hz. Passing false leaves the bar that is being
        // moved alone.
        setFrequencyView (15.0f * std::pow (top / 15.0f, lo), 15.0f * std::pow (top / 15.0f, hi), false);
    };
    // With a top of 22000 Hz the bar spans about 10.5 octaves, so 0.06 is about 0.63 octaves, a
    // little above the half octave setFrequencyView() enforces.
    frequencyBar.minimumWidth = 0.06f;
    addAndMakeVisible (timeBar);
    addAndMakeVisible (frequencyBar);

    clearSelectionButton.onClick = [this] {
        if (auto* m = getModule())
        {
            m->selectedRegions.clear();
            refreshPicture();
        }
    };
    undoButton.onClick = [this] {
        if (auto* m = getModule())
            m->undoLastEdit();
    };
    resetButton.onClick = [this] {
        if (auto* m = getModule())
            m->setEdits ({});
    };
    zoomInButton.onClick = [this] {
        if (getModule() != nullptr)
            zoomFrequency (0.6f, std::sqrt (minFrequency * maxFrequency));
    };
    zoomOutButton.onClick = [this] {
        if (getModule() != nullptr)
            zoomFrequency (5.0f / 3.0f, std::sqrt (minFrequency * maxFrequency));
    };
    shiftUpButton.onClick = [this] {
        if (getModule() != nullptr)
            shiftFrequency (0.25f);
    };
    shiftDownButton.onClick = [this] {
        if (getModule() != nullptr)
            shiftFrequency (-0.25f);
    };
    for (int i = 0; i < 7; ++i)
    {
        regionEditButtons[(size_t) i].onClick = [this, i] { applyRegionEdit (i); };
        noteEditButtons[(size_t) i].onClick = [this, i] { applyNoteEdit (i); };
    }
    startTimer (33);
}

SpectralResynthDisplay::~SpectralResynthDisplay() { stopTimer(); }

// Gives null once the module has been deleted, or if it is of another type. The module can go
// while the card is still there, so callers fetch the pointer anew and test it each time rather
// than keep it.
SpectralResynthModule* SpectralResynthDisplay::getModule() const noexcept
{
    return dynamic_cast<SpectralResynthModule*> (module.get());
}

float SpectralResynthDisplay::topFrequency() const noexcept
{
    // This is the upper limit of the view and the right end of the frequency bar's scale. 20000
    // serves while there is no model.
    return model != nullptr ? std::min (modelTopFrequency (*model), 22000.0f) : 20000.0f;
}

double SpectralResynthDisplay::duration() const noexcept { return model != nullptr ? model->durationSeconds : 1.0; }

// Switches the button on without sending a click, so its onClick handler doesn't run; the radio
// group clears the other two.
void SpectralResynthDisplay::setTool (Tool tool)
{
    (tool == Tool::draw ? drawButton : tool == Tool::note ? noteButton : selectButton)
        .setToggleState (true, juce::dontSendNotification);
}

//==============================================================================
void SpectralResynthDisplay::resized()
{
    // Rows are cut off the top one after another, so the order of the calls is the order on
    // screen. Rows and gaps add up to 469 pixels; on a lower card the last ones shrink or vanish.
    auto area = getLocalBounds();
    const int w = area.getWidth();
    headerArea = take (area, 18).reduced (4, 0);

    auto tools = take (area, 28);
    selectButton.setBounds (takeLeft (tools, 64).reduced (1));
    drawButton.setBounds (takeLeft (tools, 56).reduced (1));
    noteButton.setBounds (takeLeft (tools, 56).reduced (1));
    takeLeft (tools, 6);
    clearSelectionButton.setBounds (takeLeft (tools, 104).reduced (1));
    takeLeft (tools, 6);
    undoButton.setBounds (takeLeft (tools, 60).reduced (1));
    resetButton.setBounds (takeLeft (tools, 60).reduced (1));
    // Taken from the right, so the first one ends up outermost: on screen the order is zoom out,
    // zoom in, up, down.
    shiftDownButton.setBounds (takeRight (tools, 32).reduced (1));
    shiftUpButton.setBounds (takeRight (tools, 32).reduced (1));
    zoomInButton.setBounds (takeRight (tools, 32).reduced (1));
    zoomOutButton.setBounds (takeRight (tools, 32).reduced (1));
    take (area, 4);

    // Of the 304 pixels the lowest 12 go to the time bar and 2 to a gap, which leaves 290 for the
    // picture. The width loses 14 in the same way to the frequency bar and its gap.
    auto spectrum = take (area, 304);
    timeBar.setBounds (spectrum.getX(), spectrum.getBottom() - std::min (12, spectrum.getHeight()), std::max (0, w - 14),
                       std::min (12, spectrum.getHeight()));
    const int barsHeight = std::max (0, spectrum.getHeight() - 12);
    frequencyBar.setBounds (std::max (0, w - 12), spectrum.getY(), std::min (12, w), barsHeight);
    spectrumArea = { 0, spectrum.getY(), std::max (0, w - 14), std::max (0, barsHeight - 2) };
    take (area, 4);

    layoutEditRow (take (area, 28), selectionLabelArea, regionEditButtons);
    take (area, 3);
    layoutEditRow (take (area, 28), noteLabelArea, noteEditButtons);
    take (area, 3);

    auto amounts = take (area, 28);
    // The labels are rebuilt at each layout for paint() to draw; without clearing, they would pile
    // up with every resize.
    amountLabels.clear();
    const char* const labels[6] = { "Pitch", "Turn", "Gain", "Smear", "Voices", "Detune" };
    AmountSlider* sliders[6] = { &pitchAmount, &turnAmount, &gainAmount, &smearAmount, &voicesAmount, &detuneAmount };
    for (int i = 0; i < 6; ++i)
    {
        auto cell = takeLeft (amounts, w / 6);
        const int c = cell.getWidth();
        const auto label = cell.withWidth (std::min (36, c));
        amountLabels.push_back ({ label, labels[i] });
        sliders[i]->setBounds (label.getRight() + 1, cell.getY() + 2, std::max (0, c - label.getWidth() - 2),
                               std::max (0, cell.getHeight() - 4));
    }
    take (area, 3);
    editListArea = take (area, 18).reduced (4, 0);

    imageDirty = true;
    updateRangeBars();
    repaint();
}

//==============================================================================
float SpectralResynthDisplay::timeToX (float t) const noexcept
{
    // The floor keeps an empty view from dividing by zero. The result isn't limited: times outside
    // the view land outside the picture, and paint() clips them. With a picture 500 wide from x =
    // 0 and a view of 2 to 4 s, 2.5 s lands at 125.
    return (float) ((t - viewStart) / std::max ((double) viewEnd - viewStart, 0.000001) * spectrumArea.getWidth()
                    + spectrumArea.getX());
}

float SpectralResynthDisplay::xToTime (float x) const noexcept
{
    const float t = (x - (float) spectrumArea.getX()) / (float) std::max (spectrumArea.getWidth(), 1) * (viewEnd - viewStart)
                    + viewStart;
    // Unlike timeToX(), this is held to the sound, so a drag past the edge can't select time that
    // doesn't exist.
    return juce::jlimit (0.0f, (float) duration(), t);
}

float SpectralResynthDisplay::yToFrequency (float y) const noexcept
{
    const float ay = (float) spectrumArea.getY(), ah = (float) spectrumArea.getHeight();
    // The axis is logarithmic, with minFrequency at the bottom edge and maxFrequency at the top:
    // in a view of 100 to 1600 Hz the middle row is 400 Hz. renderBinImage() repeats this formula
    // and has to stay in step with it.
    return minFrequency * std::pow (maxFrequency / minFrequency, (ay + ah - y) / std::max (ah, 1.0f));
}

float SpectralResynthDisplay::frequencyToY (float f) const noexcept
{
    const float ay = (float) spectrumArea.getY(), ah = (float) spectrumArea.getHeight();
    // Inverse of yToFrequency(). Frequencies under 1 Hz are raised to 1 so that the logarithm
    // stays finite.
    return ay + ah - ah * std::log (std::max (f, 1.0f) / minFrequency) / std::log (maxFrequency / minFrequency);
}

juce::Rectangle<float> SpectralResynthDisplay::regionBounds (const Region& r) const noexcept
{
    // y grows downwards, so the upper frequency f1 gives the top edge and f0 the bottom, which
    // keeps the height positive.
    const float x = timeToX (r.t0), y = frequencyToY (r.f1);
    return { x, y, timeToX (r.t1) - x, frequencyToY (std::max (r.f0, 1.0f)) - y };
}

bool SpectralResynthDisplay::inside (juce::Point<float> p) const noexcept
{
    return spectrumArea.contains (p.roundToInt());
}

//==============================================================================
void SpectralResynthDisplay::setFrequencyView (float lo, float hi, bool updateBars)
{
    // The width in octaves is limited first, then the range is moved as a whole to fit between 15
    // Hz and the top, so a request beyond an end slides instead of being squeezed. With a top of
    // 20000, asking for 10000 to 40000 keeps the two octaves and gives 5000 to 20000; asking for 5
    // to 20 gives 15 to 60.
    const float top = topFrequency();
    lo = std::max (lo, 1e-3f);
    float octaves = std::log2 (std::max (hi, 1e-3f) / lo);
    octaves = octaves < 0.5f ? 0.5f : std::min (octaves, std::log2 (top / 15.0f));
    const float span = std::pow (2.0f, octaves);
    const float bottom = lo < 15.0f ? 15.0f : std::min (top / span, lo);
    minFrequency = bottom;
    maxFrequency = span * bottom;
    imageDirty = true;
    if (updateBars)
        updateRangeBars();
    repaint();
}

void SpectralResynthDisplay::setTimeView (float t0, float t1)
{
    if (model == nullptr)
        return;
    // Works like setFrequencyView(), but in seconds: limit the width, then slide. In a 3 s sound a
    // request for 2 to 4 s becomes 1 to 3 s. The smallest width is 0.05 s, or the whole sound if
    // that is shorter.
    const float d = (float) duration();
    const float minimum = std::min (0.05f, d);
    float span = t1 - t0;
    span = span < minimum ? minimum : std::min (span, d);
    const float start = t0 < 0.0f ? 0.0f : std::min (d - span, t0);
    viewStart = start;
    viewEnd = start + span;
    imageDirty = true;
    updateRangeBars();
    repaint();
}

void SpectralResynthDisplay::zoomFrequency (float factor, float pivot)
{
    // Scales each edge's distance from the pivot in octaves, so the pivot keeps its place on
    // screen unless a limit moves the view. For 100 to 1600 Hz, a pivot of 400 and a factor of
    // 0.5, the edges go from two octaves away to one: 200 to 800 Hz.
    const float c = std::log2 (std::max (pivot, 1.0f));
    setFrequencyView (std::pow (2.0f, (std::log2 (minFrequency) - c) * factor + c),
                      std::pow (2.0f, (std::log2 (maxFrequency) - c) * factor + c), true);
}

void SpectralResynthDisplay::shiftFrequency (float fraction)
{
    // The fraction is of the visible octaves: 100 to 1600 Hz is four octaves, so 0.25 moves the
    // view up by one, to 200 to 3200 Hz.
    const float m = std::pow (2.0f, std::log2 (maxFrequency / minFrequency) * fraction);
    setFrequencyView (minFrequency * m, maxFrequency * m, true);
}

void SpectralResynthDisplay::updateRangeBars()
{
    const float d = model != nullptr ? (float) std::max (duration(), 0.000001) : 1.0f;
    // The time bar's onRangeChanged handler calls this function itself, so the bars must be set
    // without a notification or the two would call each other in turn.
    timeBar.setRangeSilently (viewStart / d, viewEnd / d);
    // Mirrors the 0.05 s minimum of setTimeView(): for a 10 s sound the bar's handle can't get
    // narrower than 0.005.
    timeBar.minimumWidth = juce::jlimit (0.002f, 1.0f, 0.05f / d);
    timeBar.repaint();
    const float top = topFrequency();
    // Inverse of the power in frequencyBar.onRangeChanged; both use 15 Hz as the zero of the
    // scale.
    frequencyBar.setRangeSilently (std::log (minFrequency / 15.0f) / std::log (top / 15.0f),
                                   std::log (maxFrequency / 15.0f) / std::log (top / 15.0f));
    frequencyBar.repaint();
}

void SpectralResynthDisplay::refreshPicture()
{
    // A repaint alone would show the cached image again, so this is the call for changes that
    // affect what is rendered into it.
    imageDirty = true;
    updateRangeBars();
    repaint();
}

void SpectralResynthDisplay::resetView()
{
    if (getModule() == nullptr || model == nullptr)
        return;
    // The time view is set directly because setFrequencyView() below marks the image, updates both
    // bars and repaints for the two changes together.
    viewStart = 0.0f;
    viewEnd = (float) duration();
    setFrequencyView (30.0f, std::min (modelTopFrequency (*model), 20000.0f), true);
}

//==============================================================================
void SpectralResynthDisplay::refresh()
{
    auto* m = getModule();
    if (m == nullptr)
        return;
    bool needsRepaint = false;

    auto latest = m->getPendingModel();
    if (latest != model)
    {
        // The frequency view starts over when a sound appears or the kind of model changes.
        // Otherwise it is kept, so the user's zoom survives an edit, unless it reaches more than 1
        // % above what the new model holds.
        const bool kindChanged = latest == nullptr || model == nullptr || latest->isBins != model->isBins;
        model = std::move (latest);
        if (model != nullptr)
        {
            const float top = modelTopFrequency (*model);
            if (kindChanged || maxFrequency > 1.01f * top)
            {
                minFrequency = 30.0f;
                maxFrequency = std::min (top, 20000.0f);
            }
            // The time view is reset only when the length changes, so a new model of equal length
            // keeps the zoom.
            if (std::abs (model->durationSeconds - shownDuration) > 0.000001)
            {
                shownDuration = model->durationSeconds;
                viewStart = 0.0f;
                viewEnd = (float) shownDuration;
            }
        }
        refreshPicture();
        // The callback may be unset, and calling an empty std::function throws, hence the test.
        if (refreshControlsExceptHeld)
            refreshControlsExceptHeld();
        needsRepaint = true;
    }

    const int partials = (int) m->knobs[(size_t) SpectralResynthModule::pPartials];
    // The number of partials decides which tracks renderPartialImage() colours and which it greys,
    // so a change needs a new image and not just a repaint.
    if (partials != shownPartials)
    {
        shownPartials = partials;
        refreshPicture();
    }

    const auto& note = m->selectedNoteTrack;
    // Length and first time stand for the whole track, with -1 for an empty one. A change of pitch
    // alone isn't noticed here; applyNoteEdit() refreshes the picture itself after transposing.
    if (note.size() != shownNoteLength || (! note.empty() && note.front().time != shownNoteStart))
    {
        shownNoteLength = note.size();
        shownNoteStart = note.empty() ? -1.0f : note.front().time;
        refreshPicture();
    }

    bool playing = false;
    for (int v = 0; v < maxVoices; ++v)
        playing = playing || m->getPlayPosition (v) >= 0.0f;
    const float start = m->knobs[(size_t) SpectralResynthModule::pStart];
    const float end = m->knobs[(size_t) SpectralResynthModule::pEnd];
    const bool busy = m->isAnalysing() || m->isRecording();
    // While a voice plays or the module is busy, each call repaints to move the play lines and the
    // progress text. The comparisons with the shown values add one more repaint after the end,
    // which removes the last line or text.
    if (playing || busy || playing != shownPlaying || busy != shownBusy || start != shownStart || end != shownEnd)
        needsRepaint = true;
    shownPlaying = playing;
    shownBusy = busy;
    shownStart = start;
    shownEnd = end;

    // Selections change in several places that don't touch the buttons, so their enabled state is
    // worked out here each time.
    const bool haveRegions = ! m->selectedRegions.empty();
    for (auto& b : regionEditButtons)
        b.setEnabled (haveRegions);
    clearSelectionButton.setEnabled (haveRegions);
    for (auto& b : noteEditButtons)
        b.setEnabled (! note.empty());

    const int edits = (int) m->getEdits().size();
    undoButton.setEnabled (edits > 0);
    resetButton.setEnabled (edits > 0);
    if (edits != shownEditCount)
    {
        shownEditCount = edits;
        needsRepaint = true;
    }
    if (needsRepaint)
        repaint();
}

//==============================================================================
void SpectralResynthDisplay::mouseDown (const juce::MouseEvent& e) { pressAt (e.position); }
void SpectralResynthDisplay::mouseDrag (const juce::MouseEvent& e) { dragTo (e.position); }
void SpectralResynthDisplay::mouseUp (const juce::MouseEvent& e) { releaseAt (e.position); }

void SpectralResynthDisplay::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (inside (e.position))
        resetView();
}

void SpectralResynthDisplay::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    wheelAt (e.position, wheel.deltaX, wheel.deltaY, e.mods.isShiftDown());
}

void SpectralResynthDisplay::mouseMagnify (const juce::MouseEvent& e, float scale)
{
    // Spreading the fingers gives a scale above 1 and must narrow the view, hence the reciprocal:
    // a scale of 2 halves the visible octaves around the pointer. The test for a positive scale
    // also keeps the division valid.
    if (getModule() != nullptr && model != nullptr && inside (e.position) && scale > 0.0f)
        zoomFrequency (1.0f / scale, yToFrequency (e.position.y));
}

void SpectralResynthDisplay::wheelAt (juce::Point<float> p, float dx, float dy, bool shift)
{
    if (getModule() == nullptr || model == nullptr || ! inside (p))
        return;
    // Without shift, a mainly vertical movement zooms frequency. A mainly horizontal one pans time
    // with or without shift, and what remains, shift with a vertical movement, zooms time.
    if (! shift && std::abs (dx) <= std::abs (dy))
    {
        // Each half unit of dy halves or doubles the view: dy = 0.5 gives a factor of 0.5, and dy
        // = -0.5 gives 2.
        zoomFrequency (std::pow (0.5f, 2.0f * dy), yToFrequency (p.y));
        return;
    }
    if (std::abs (dx) > std::abs (dy))
    {
        // Moves by a share of the visible time, so panning feels the same at any zoom: dx = 0.2 in
        // a 10 s view goes back by 1 s.
        const float move = -(viewEnd - viewStart) * dx * 0.5f;
        setTimeView (viewStart + move, viewEnd + move);
        return;
    }
    // m is the time under the pointer. Both edges are scaled around it, so it stays put unless
    // setTimeView() has to slide the view.
    const float m = xToTime (p.x), k = std::pow (0.5f, 2.0f * dy);
    setTimeView ((viewStart - m) * k + m, (viewEnd - m) * k + m);
}

void SpectralResynthDisplay::pressAt (juce::Point<float> p)
{
    // Reset before the tests, so that after a press outside the picture dragTo() and releaseAt()
    // find no gesture to carry out.
    dragMode = DragMode::none;
    downPosition = dragPosition = p.toInt();
    auto* m = getModule();
    if (m == nullptr || model == nullptr || ! inside (p))
        return;
    if (noteButton.getToggleState())
        dragMode = DragMode::notePick;
    else if (drawButton.getToggleState())
    {
        dragMode = DragMode::lasso;
        lassoPoints = { p };
    }
    else
    {
        const float d = (float) duration();
        const float xs = timeToX (d * m->knobs[(size_t) SpectralResynthModule::pStart]);
        const float xe = timeToX (d * m->knobs[(size_t) SpectralResynthModule::pEnd]);
        // With the select tool a press within 10 pixels of a marker grabs it, and anything else
        // starts a box. The start marker is tested first, so it wins where the two lie together.
        dragMode = std::abs (p.x - xs) < 10.0f ? DragMode::startMarker
                   : std::abs (p.x - xe) < 10.0f ? DragMode::endMarker
                                                 : DragMode::box;
    }
}

void SpectralResynthDisplay::dragTo (juce::Point<float> p)
{
    dragPosition = p.toInt();
    auto* m = getModule();
    if (m == nullptr || model == nullptr)
        return;
    if (dragMode == DragMode::lasso)
    {
        // Points are held to the edges of the picture, so a lasso dragged outside runs along the
        // border. Steps under 3 pixels are skipped to keep the outline short.
        const juce::Point<float> q (juce::jlimit ((float) spectrumArea.getX(), (float) spectrumArea.getRight(), p.x),
                                    juce::jlimit ((float) spectrumArea.getY(), (float) spectrumArea.getBottom(), p.y));
        if (lassoPoints.empty() || lassoPoints.back().getDistanceFrom (q) >= 3.0f)
            lassoPoints.push_back (q);
    }
    else if (dragMode == DragMode::startMarker || dragMode == DragMode::endMarker)
    {
        // The start and end parameters are fractions of the sound, not seconds: 3 s in a 12 s
        // sound is 0.25. The markers may pass each other, which paint() allows for by sorting
        // them.
        const float v = juce::jlimit (0.0f, 1.0f, xToTime (p.x) / (float) std::max (duration(), 0.000001));
        m->setParameter (dragMode == DragMode::startMarker ? "start" : "end", v);
        if (refreshControlsExceptHeld)
            refreshControlsExceptHeld();
    }
    repaint();
}

void SpectralResynthDisplay::releaseAt (juce::Point<float> p)
{
    auto* m = getModule();
    if (m != nullptr && model != nullptr)
    {
        // A press and release less than about 6 pixels apart count as a click, which removes a
        // region instead of adding one: 5.4 rounds to 5 and is still a click.
        const bool click = juce::roundToInt (p.getDistanceFrom (downPosition.toFloat())) < 6;
        auto& regions = m->selectedRegions;
        if ((dragMode == DragMode::box || dragMode == DragMode::lasso) && click)
        {
            // Searched from the back because later regions are painted over earlier ones, so the
            // one seen on top goes first.
            for (auto r = regions.rbegin(); r != regions.rend(); ++r)
            {
                const bool hit = r->hasOutline() ? r->contains (xToTime (p.x), yToFrequency (p.y))
                                                 : regionBounds (*r).contains (p);
                if (hit)
                {
                    // A reverse iterator's base() is one element further on, so stepping once
                    // before converting gives the region that was hit. Erasing invalidates r,
                    // which is why the loop has to end here.
                    regions.erase (std::next (r).base());
                    break;
                }
            }
        }
        else if (dragMode == DragMode::lasso)
        {
            if (lassoPoints.size() >= 3)
            {
                Region region;
                const size_t n = lassoPoints.size();
                // Thins a long outline to at most 200 points by taking every k-th one: 450 points
                // give k = 3 and 150 points, while 200 give k = 1 and are all kept.
                const size_t k = std::max<size_t> (1, (n + 199) / 200);
                for (size_t i = 0; i < n; i += k)
                    region.outline.push_back ({ xToTime (lassoPoints[i].x), yToFrequency (lassoPoints[i].y) });
                // The bounds come from the outline, so this has to follow the loop and precede the
                // test, which drops shapes with no extent in time or frequency.
                updateRegionBounds (region);
                if (region.hasOutline() && region.t1 > region.t0 && region.f1 > region.f0)
                    addToSelection (regions, std::move (region));
            }
            lassoPoints.clear();
        }
        else if (dragMode == DragMode::box)
        {
            Region region;
            region.t0 = xToTime ((float) std::min (downPosition.x, dragPosition.x));
            region.t1 = xToTime ((float) std::max (downPosition.x, dragPosition.x));
            // A larger y is a lower frequency, so the lower edge of the box gives f0. Taking min
            // and max lets the box be drawn in any direction.
            region.f0 = yToFrequency ((float) std::max (downPosition.y, dragPosition.y));
            region.f1 = yToFrequency ((float) std::min (downPosition.y, dragPosition.y));
            addToSelection (regions, std::move (region));
        }
        else if (dragMode == DragMode::notePick)
        {
            // The result replaces the earlier note even when nothing was found, so a tap on an
            // empty spot also deselects.
            m->selectedNoteTrack = trackNote (*model, xToTime (p.x), yToFrequency (p.y));
            statusText = m->selectedNoteTrack.empty() ? "no note found there" : "";
        }
    }
    dragMode = DragMode::none;
    refreshPicture();
}

void SpectralResynthDisplay::setAmounts (EditStep& edit) const
{
    // Copies the sliders that matter for this kind of edit. Kinds not listed keep the step's
    // default amounts, and only unison sets the second one.
    switch (edit.kind)
    {
        case EditKind::transpose:
        case EditKind::noteTranspose: edit.amount = (float) pitchAmount.getValue(); break;
        case EditKind::rotate: edit.amount = (float) turnAmount.getValue(); break;
        case EditKind::gain:
        case EditKind::noteGain: edit.amount = (float) gainAmount.getValue(); break;
        case EditKind::smear: edit.amount = (float) smearAmount.getValue(); break;
        case EditKind::noteUnison:
            edit.amount = (float) voicesAmount.getValue();
            edit.amount2 = (float) detuneAmount.getValue();
            break;
        default: break;
    }
}

juce::String SpectralResynthDisplay::fullListText()
{
    return "the edit was not added: the list holds " + juce::String (maxEdits) + " edits, "
           + juce::String (maxRegionsInList) + " regions or " + juce::String (maxOutlinePointsInList)
           + " outline points, all it can";
}

void SpectralResynthDisplay::addToSelection (std::vector<Region>& regions, Region region)
{
    // A region beyond the limit is dropped, and the status text says so; headerText() shows that
    // text only while no note is selected.
    if ((int) regions.size() < maxRegionsPerEdit)
        regions.push_back (std::move (region));
    else
        statusText = "the selection holds " + juce::String (maxRegionsPerEdit) + " regions, all an edit can take";
}

void SpectralResynthDisplay::applyRegionEdit (int i)
{
    auto* m = getModule();
    if (m == nullptr || m->selectedRegions.empty())
        return;
    EditStep edit;
    edit.kind = regionOps[i];
    edit.regions = m->selectedRegions;
    setAmounts (edit);
    // Worked out before the step is moved into addEdit(), since it must not be read afterwards. An
    // amount of 12 semitones gives 2; other kinds get 1, which leaves the selection where it is.
    const float ratio = edit.kind == EditKind::transpose ? std::pow (2.0f, edit.amount / 12.0f) : 1.0f;
    if (! m->addEdit (std::move (edit)))
    {
        statusText = fullListText();
        refreshPicture();
        return;
    }
    // Moves the selection along with the transposed sound, so the next edit applies to it at its
    // new pitch: 200 to 400 Hz becomes 400 to 800 after +12. This comes after the refusal test, so
    // a rejected edit leaves the selection alone.
    if (ratio != 1.0f)
        for (auto& r : m->selectedRegions)
        {
            r.f0 *= ratio;
            r.f1 *= ratio;
            for (auto& point : r.outline)
                point.y *= ratio;
            if (r.hasOutline())
                updateRegionBounds (r);
        }
    refreshPicture();
}

void SpectralResynthDisplay::applyNoteEdit (int i)
{
    auto* m = getModule();
    if (m == nullptr || m->selectedNoteTrack.empty())
        return;
    EditStep edit;
    edit.kind = noteOps[i];
    edit.notes = m->selectedNoteTrack;
    setAmounts (edit);
    // Kept because the step is moved from below and its kind is still needed afterwards.
    const auto kind = edit.kind;
    const float ratio = std::pow (2.0f, edit.amount / 12.0f);
    if (! m->addEdit (std::move (edit)))
    {
        statusText = fullListText();
        refreshPicture();
        return;
    }
    // The track follows a transposed note so that it can be edited further. After a removal it is
    // cleared, as the note it described has been taken out.
    if (kind == EditKind::noteTranspose)
        for (auto& point : m->selectedNoteTrack)
            point.fundamental *= ratio;
    else if (kind == EditKind::noteRemove)
        m->selectedNoteTrack.clear();
    refreshPicture();
}

//==============================================================================
juce::String SpectralResynthDisplay::headerText() const
{
    auto* m = getModule();
    if (m == nullptr)
        return {};
    // The first state that applies wins: recording, then analysing, then no sound, then the
    // description of the model.
    if (m->isRecording())
        return utf8 ("\xe2\x97\x8f") + " REC " + timeText (m->recordedSeconds())
               + " / 2:00.0  - press Record again to stop; the take becomes the sound";
    if (m->isAnalysing())
        return (model != nullptr ? "applying edits / analysing " : "analysing ")
               + juce::String (juce::roundToInt (m->getAnalysisProgress() * 100.0f)) + " %";
    if (model == nullptr)
        return "no sound";
    juce::String text;
    if (model->isBins && model->bins != nullptr)
        text << "Bins: " << model->bins->fftSize << "-point frames, " << model->bins->numChannels
             << (model->bins->numChannels == 1 ? " channel" : " channels");
    else if (model->partials != nullptr)
        text << "Partials: " << (int) model->partials->partials.size() << " tracks";
    text << "  " << timeText (model->durationSeconds);
    // The root is shown only when the analysis gives it a confidence of at least 0.35.
    if (model->rootHz > 0.0f && model->rootConfidence >= 0.35f)
        text << "  sound's f0 " << formatFrequency (model->rootHz) << " " << noteNameOf (model->rootHz);
    const auto& note = m->selectedNoteTrack;
    if (! note.empty())
        text << "  |  note " << noteNameOf (note.front().fundamental) << ", " << timeText (note.front().time) << " - "
             << timeText (note.back().time);
    else if (statusText.isNotEmpty())
        text << "  |  " << statusText;
    return text;
}

juce::String SpectralResynthDisplay::editListText() const
{
    auto* m = getModule();
    if (m == nullptr)
        return {};
    const auto edits = m->getEdits();
    if (edits.empty())
        return "No edits. Select regions (drag a box, or Draw a shape) or a note (Note, tap), then apply edits one after "
               "another.";
    juce::String text = "Edits: ";
    // Only the last five edits are listed, under their true numbers: with eight, first is 3, and
    // the text shows an ellipsis and then 4 to 8.
    const size_t first = edits.size() > 5 ? edits.size() - 5 : 0;
    if (first > 0)
        text << "... ";
    for (size_t i = first; i < edits.size(); ++i)
    {
        if (i > first)
            text << "   ";
        text << (int) (i + 1) << ". " << describeEdit (edits[i]);
    }
    return text;
}

//==============================================================================
void SpectralResynthDisplay::renderBinImage (int w, int h)
{
    // Looks up the bin for each row and the frame for each column beforehand, so the pixel loop
    // only has to index. It needs at least one frame and one bin, or the limits below would be
    // reversed; paint() tests the frame count before calling.
    const auto& b = *model->bins;
    const float ah = (float) spectrumArea.getHeight(), aw = (float) spectrumArea.getWidth();
    std::vector<int> rowBin ((size_t) h), columnFrame ((size_t) w);
    for (int y = 0; y < h; ++y)
    {
        const float f = minFrequency * std::pow (maxFrequency / minFrequency, (ah - (float) y - 0.5f) / std::max (ah, 1.0f));
        // Nearest bin to the row's centre: with 2048 points at 48000 Hz, 1000 Hz is 42.67 and
        // takes bin 43. Where rows lie closer together than bins, several share one.
        rowBin[(size_t) y] = juce::jlimit (0, b.numBins - 1, (int) std::nearbyint (b.fftSize * f / b.sampleRate));
    }
    const double frameSeconds = b.hopSize / b.sampleRate;
    for (int x = 0; x < w; ++x)
    {
        const double t = juce::jlimit (0.0, model->durationSeconds,
                                       (x + 0.5) / std::max (aw, 1.0f) * (viewEnd - viewStart) + viewStart);
        // Nearest frame: with a hop of 512 at 48000 Hz, 1 s is 93.75 hops and takes frame 94.
        columnFrame[(size_t) x] = juce::jlimit (0, b.numFrames - 1, (int) std::floor (t / frameSeconds + 0.5));
    }
    juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);
    for (int x = 0; x < w; ++x)
    {
        const auto& frame = *b.frames[(size_t) columnFrame[(size_t) x]];
        for (int y = 0; y < h; ++y)
        {
            double power = 0.0;
            for (int c = 0; c < b.numChannels; ++c)
            {
                // Magnitudes are stored one channel after another, so with 1025 bins, bin 10 of
                // the second channel is at 1035.
                const float a = decodeMagnitude (frame.magnitudes[(size_t) (c * b.numBins + rowBin[(size_t) y])]);
                power += (double) a * a;
            }
            power /= std::max (1, b.numChannels);
            // Channels are averaged as power. The small constant keeps the logarithm finite, so
            // silence comes out at -200 dB, below the colour range for usual peaks.
            const float db = (float) (10.0 * std::log10 (power + 1e-20));
            pixels.setPixelColour (x, y, spectrogramColour (level01 (db, b.peakDb)));
        }
    }
}

void SpectralResynthDisplay::renderPartialImage (int w)
{
    const auto& pm = *model->partials;
    const int frames = pm.numFrames;
    const double hop = pm.hopSeconds;
    juce::Graphics g (image);
    // timeToX() and frequencyToY() give positions in the component, while the image starts at 0,
    // 0; the shift lets both be used unchanged.
    g.addTransform (juce::AffineTransform::translation ((float) -spectrumArea.getX(), (float) -spectrumArea.getY()));
    auto frameOf = [&] (double t) { return juce::jlimit (0, frames - 1, (int) std::floor (t / hop + 0.5)); };
    // One extra frame on each side lets the lines run through the edges of the picture: with a hop
    // of 0.01 s, a view of 1 to 2 s takes frames 99 to 201.
    const int first = std::max (0, frameOf (viewStart) - 1);
    const int lastRounded = (int) std::floor (viewEnd / hop + 0.5);
    const int last = lastRounded < 0 ? std::min (frames - 1, 1) : std::min (frames - 1, frameOf (viewEnd) + 1);
    const int m = last - first + 1;
    const int columns = std::min (m, w);
    const float aw = (float) spectrumArea.getWidth(), ax = (float) spectrumArea.getX();

    // The noise is painted first so that the partials lie on top. There are never more columns
    // than frames or pixels, since more would only repeat the same values.
    for (int i = 0; i < columns; ++i)
    {
        const float x = ax + (float) i * (float) w / (float) columns;
        const double t = juce::jlimit (0.0, model->durationSeconds,
                                       (x + 0.5 - ax) / std::max (aw, 1.0f) * (viewEnd - viewStart) + viewStart);
        const int frame = frameOf (t);
        for (int j = 0; j < numNoiseBands; ++j)
        {
            const float e0 = pm.bandEdges[(size_t) j], e1 = pm.bandEdges[(size_t) j + 1];
            // Dividing by the bandwidth makes wide and narrow bands comparable. A density of -110
            // dB maps to 0 and -40 dB to 1; bands at or below 0.02 are too faint to be worth
            // drawing.
            const float density = pm.noise[(size_t) (frame * numNoiseBands + j)] / std::max (e1 - e0, 1.0f);
            const float v = juce::jlimit (0.0f, 1.0f, (10.0f * std::log10 (density + 1e-20f) + 110.0f) / 70.0f);
            if (v <= 0.02f)
                continue;
            g.setColour (juce::Colour ((juce::uint8) 0x2C, (juce::uint8) 0x46, (juce::uint8) 0x60,
                                       (juce::uint8) juce::roundToInt (v * 0.3f * 255.0f)));
            const float top = frequencyToY (e1);
            // The extra half pixel overlaps the next column and hides seams at fractional
            // positions.
            g.fillRect (x, top, (float) w / (float) columns + 0.5f, frequencyToY (e0) - top);
        }
    }

    // Skips frames when there are far more than pixels: 6000 frames over 500 pixels give a step of
    // 8.
    const int step = std::max (1, (int) ((float) m / ((float) w * 1.5f)));
    // No frame has this number, and it differs from the initial prev of -1, so a partial's first
    // point never gets a line.
    std::vector<int> lastFrame (pm.partials.size(), -1000000);
    std::vector<juce::Point<float>> lastPoint (pm.partials.size());
    int prev = -1;
    for (int f = first; f <= last; f += step)
    {
        const float x = timeToX ((float) (f * hop));
        // frameStart holds where each frame's points begin, so the next entry marks the end of
        // this one.
        for (int i = pm.frameStart[(size_t) f]; i < pm.frameStart[(size_t) f + 1]; ++i)
        {
            const auto& p = pm.points[(size_t) i];
            if (p.partial < 0 || (size_t) p.partial >= pm.partials.size())
                continue;
            const juce::Point<float> here (x, frequencyToY (p.frequency));
            // Joins two points only if the partial was also present in the frame visited before,
            // so a gap breaks the line. The test uses prev rather than f - 1 because frames may be
            // skipped.
            if (lastFrame[(size_t) p.partial] == prev && prev >= 0)
            {
                const float level = p.amplitude > 0.0f ? std::max (-120.0f, 20.0f * std::log10 (p.amplitude)) : -120.0f;
                // Brightness rises from -90 dB to full at -24 dB, with -57 dB at 0.5. The lower
                // limit of 0.1 keeps the faintest tracks visible.
                const float b = juce::jlimit (0.1f, 1.0f, (level + 90.0f) / 66.0f);
                if (pm.partials[(size_t) p.partial].rank < shownPartials)
                {
                    const auto base = juce::Colour (0xFF7FD8E8);
                    g.setColour (base.withBrightness (std::min (1.0f, base.getBrightness() * (b * 0.55f + 0.45f)))
                                     .withAlpha (b * 0.65f + 0.35f));
                    g.drawLine ({ lastPoint[(size_t) p.partial], here }, b + 0.8f);
                }
                else
                {
                    g.setColour (juce::Colour (0x59606060));
                    g.drawLine ({ lastPoint[(size_t) p.partial], here }, 0.8f);
                }
            }
            lastFrame[(size_t) p.partial] = f;
            lastPoint[(size_t) p.partial] = here;
        }
        prev = f;
    }
}

void SpectralResynthDisplay::paint (juce::Graphics& g)
{
    auto* m = getModule();
    const auto area = spectrumArea.toFloat();
    g.setColour (juce::Colour (0x99000000));
    g.fillRoundedRectangle (area, 3.0f);

    g.setFont (11.0f);
    g.setColour (m != nullptr && m->isRecording() ? juce::Colour (0xFFFF5A5A) : juce::Colours::white.withAlpha (0.85f));
    g.drawText (headerText(), headerArea, juce::Justification::centredLeft, true);

    g.setColour (juce::Colours::white.withAlpha (0.7f));
    g.setFont (juce::Font (11.0f, juce::Font::bold));
    g.drawText ("Selection", selectionLabelArea.withTrimmedLeft (4), juce::Justification::centredLeft, true);
    g.drawText ("Note", noteLabelArea.withTrimmedLeft (4), juce::Justification::centredLeft, true);
    g.setFont (10.0f);
    for (const auto& [rect, text] : amountLabels)
        g.drawFittedText (text, rect.withTrimmedLeft (3), juce::Justification::centredLeft, 1, 0.8f);
    g.setColour (juce::Colour (0x99FFFFFF));
    g.drawText (editListText(), editListArea, juce::Justification::centredLeft, true);

    // Header, labels and edit list are drawn even without a sound; everything below needs both the
    // module and the model.
    if (m == nullptr || model == nullptr)
    {
        g.setColour (juce::Colours::white.withAlpha (0.5f));
        g.drawText (m != nullptr && m->isAnalysing() ? "analysing..."
                                                                        : "Load Sound, or patch Rec In and press Record",
                    spectrumArea, juce::Justification::centred, true);
        return;
    }

    const int w = std::max (spectrumArea.getWidth(), 1), h = std::max (spectrumArea.getHeight(), 1);
    // Rendering is costly, so play lines, markers and selections are drawn over a cached image,
    // and only a changed view, model or size renders it again.
    if (imageDirty || ! image.isValid() || image.getWidth() != w || image.getHeight() != h)
    {
        imageDirty = false;
        image = juce::Image (juce::Image::ARGB, w, h, true);
        // Without frames the image stays transparent, and neither renderer gets to index a frame
        // that isn't there.
        if (modelFrameCount (*model) > 0)
        {
            if (model->isBins)
                renderBinImage (w, h);
            else
                renderPartialImage (w);
        }
    }
    g.setOpacity (1.0f); // an image takes the current colour's alpha: the picture is drawn as rendered
    g.drawImageAt (image, spectrumArea.getX(), spectrumArea.getY());

    juce::Graphics::ScopedSaveState saved (g);
    // Markers, regions and play lines may lie outside the view and aren't limited by the
    // conversions, so the clip has to come before them.
    g.reduceClipRegion (spectrumArea);
    const float ax = area.getX(), ay = area.getY(), aw = area.getWidth(), ah = area.getHeight();

    const float s = juce::jlimit (0.0f, 1.0f, m->knobs[(size_t) SpectralResynthModule::pStart]);
    const float e = juce::jlimit (0.0f, 1.0f, m->knobs[(size_t) SpectralResynthModule::pEnd]);
    const float d = (float) duration();
    // Sorted because start may lie after end; the shading then still covers the parts outside the
    // two markers.
    const float x1 = timeToX (d * std::min (s, e)), x2 = timeToX (d * std::max (s, e));
    g.setColour (juce::Colours::black.withAlpha (0.45f));
    g.fillRect (ax, ay, x1 - ax, ah);
    g.fillRect (x2, ay, ax + aw - x2, ah);
    g.setColour (juce::Colour (0xFF00FFFF).withAlpha (0.9f));
    g.fillRect (x1 - 1.0f, ay, 2.0f, ah);
    g.fillRect (x2 - 1.0f, ay, 2.0f, ah);

    for (const auto& r : m->selectedRegions)
    {
        juce::Path path;
        if (! r.hasOutline())
            path.addRectangle (regionBounds (r));
        else
        {
            std::vector<juce::Point<float>> corners;
            // Outlines are stored as time and frequency, not pixels, so they are converted at each
            // paint and follow zooming and panning.
            for (const auto& point : r.outline)
                corners.push_back ({ timeToX (point.x), frequencyToY (point.y) });
            path = polyline (corners, true);
        }
        g.setColour (juce::Colour (0x294FC3F7));
        g.fillPath (path);
        g.setColour (selectionColour);
        g.strokePath (path, juce::PathStrokeType (1.5f));
    }

    if (dragMode == DragMode::box)
    {
        g.setColour (selectionColour.withAlpha (0.3f));
        g.fillRect (juce::Rectangle<int> (downPosition, dragPosition));
    }
    if (dragMode == DragMode::lasso && lassoPoints.size() >= 2)
    {
        const auto path = polyline (lassoPoints, false);
        g.setColour (juce::Colour (0x334FC3F7));
        // Filling closes the open path by itself, while the stroke leaves it open, which shows the
        // shape so far and its loose end.
        g.fillPath (path);
        g.setColour (selectionColour);
        g.strokePath (path, juce::PathStrokeType (1.5f));
    }

    const auto& note = m->selectedNoteTrack;
    if (! note.empty())
    {
        const float f = trackFrequencyAt (note, note.front().time);
        // As many harmonics as fit under the model's top, from 1 to 60: with a top of 20000 Hz a
        // note at 440 Hz gets 45, and one at 100 Hz stops at 60.
        const int n = juce::jlimit (1, 60, (int) (modelTopFrequency (*model) / std::max (f, 1.0f)));
        for (int k = 1; k <= n; ++k)
        {
            juce::Path path;
            for (size_t i = 0; i < note.size(); ++i)
            {
                const juce::Point<float> q (timeToX (note[i].time), frequencyToY ((float) k * note[i].fundamental));
                // Ends the line once the harmonic is well above the picture; the 50 pixels of
                // margin let a rising line run out through the edge.
                if (q.y < ay - 50.0f)
                    break;
                if (i == 0)
                    path.startNewSubPath (q);
                else
                    path.lineTo (q);
                // A single point has no line to stroke, so a small circle makes it visible.
                if (note.size() == 1)
                    path.addEllipse (q.x - 2.0f, q.y - 2.0f, 4.0f, 4.0f);
            }
            g.setColour (k == 1 ? juce::Colours::white : juce::Colours::white.withAlpha (0.85f));
            g.strokePath (path, juce::PathStrokeType (k == 1 ? 2.4f : 1.5f));
        }
    }

    g.setColour (juce::Colour (0xCCFFFFFF));
    for (int v = 0; v < maxVoices; ++v)
    {
        const float p = m->getPlayPosition (v);
        // A negative position means that the voice isn't playing.
        if (p >= 0.0f)
            g.fillRect (timeToX (p) - 0.5f, ay, 1.5f, ah);
    }

    g.setFont (9.5f);
    for (const float f : { 50.0f, 100.0f, 200.0f, 500.0f, 1000.0f, 2000.0f, 5000.0f, 10000.0f })
    {
        const float y = frequencyToY (f);
        // Lines too close to the top or bottom edge are left out, as the label stands just above
        // its line.
        if (y < ay + 6.0f || y > ay + ah - 4.0f)
            continue;
        const int yi = (int) y;
        g.setColour (juce::Colour (0x1FFFFFFF));
        g.fillRect ((int) ax, yi, (int) aw, 1);
        g.setColour (juce::Colour (0x8CFFFFFF));
        const juce::String label = f >= 1000.0f ? juce::String (f / 1000.0f) + "k" : juce::String ((int) f);
        g.drawText (label, (int) ax + 2, yi - 11, 30, 11, juce::Justification::bottomLeft, false);
    }
}
} // namespace brimvale::spectral
