/*
 * Provides the extra content of the drum and sequencer module cards: a sample and curve view, and
 * a step grid with a GENERATE button. Each view refers to its module weakly and looks it up again
 * through drum() or sequencer() before use, so a view that outlives its module does nothing. Edits
 * go straight to the module. The way back is polling: a timer compares the module's version
 * counters with the last ones seen and reloads the view's copies when they differ.
 */
#include "hosted/bayrhythm/modules/BayrhythmCardViews.h"

#include <cmath>

namespace brvl_bayrhythm
{
juce::Colour laneColour (int lane) noexcept
{
    static constexpr juce::uint32 colours[numLanes] = { 0xff3d7bff, 0xff2a9dff, 0xff14c3ff, 0xff00e1f0,
                                                        0xff1ee8c0, 0xff22e08d, 0xff52e05a, 0xff9be83a };
    // The clamp keeps the table access in range, so an out-of-range lane gets the first or last
    // colour.
    return juce::Colour (colours[juce::jlimit (0, numLanes - 1, lane)]);
}

std::unique_ptr<juce::Component> BayrhythmDrumBase::createExtraContentComponent()
{
    return std::make_unique<DrumSampleView> (*this);
}

std::unique_ptr<juce::Component> BayrhythmSequencerModule::createExtraContentComponent()
{
    return std::make_unique<SequencerView> (*this);
}

//==============================================================================
DrumSampleView::DrumSampleView (BayrhythmDrumBase& drumModule) : module (&drumModule)
{
    curveEditor.emptyMessage = "Sound: Sample - LOAD a file";
    curveEditor.onChange = [this] (const Curve& curve) {
        if (auto* d = drum())
            d->setCurve (curve);
    };
    addAndMakeVisible (curveEditor);

    loadButton.onClick = [this] { chooseFile(); };
    // A null sample with an empty name clears the slot; the view itself changes when the timer
    // sees a new state version.
    clearButton.onClick = [this] {
        if (auto* d = drum())
            d->setSample (nullptr, {});
    };
    shapeButton.onClick = [this] {
        if (drum() == nullptr)
            return;
        juce::PopupMenu menu;
        const char* const names[] = { "Flat", "Fade", "Punch", "Gate", "Swell" };
        // Item ids start at 1 because JUCE reports 0 for a menu closed without a choice.
        // shapeChosen takes the 1 off again, so the names must stay in makePreset's order.
        for (int i = 0; i < 5; ++i)
            menu.addItem (i + 1, names[i]);
        // The menu is asynchronous and the card may be closed while it is open, hence the safe
        // pointer and the null check.
        juce::Component::SafePointer<DrumSampleView> self (this);
        menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&shapeButton), [self] (int result) {
            if (self != nullptr)
                self->shapeChosen (result);
        });
    };
    playButton.onClick = [this] {
        if (auto* d = drum())
            d->auditionRequested.store (true);
    };
    loadButton.setTooltip ("A sound file of your own for this drum (Sound: Sample plays it)");
    shapeButton.setTooltip ("A ready-made volume curve");
    for (auto* b : { &loadButton, &clearButton, &shapeButton, &playButton })
        addAndMakeVisible (b);

    // Fills the view and records the state version before polling starts, so the first tick
    // reloads only if something has changed by then.
    refreshFromModule();
    startTimer (100);
}

DrumSampleView::~DrumSampleView() { stopTimer(); }

// Gives null when the module has been deleted or is not a drum, and callers have to check for it.
BayrhythmDrumBase* DrumSampleView::drum() const
{
    return dynamic_cast<BayrhythmDrumBase*> (module.get());
}

// Copies the module's state into the view. With the module gone, the last contents simply stay on
// screen.
void DrumSampleView::refreshFromModule()
{
    auto* d = drum();
    if (d == nullptr)
        return;
    curveEditor.setSample (d->getSample());
    // A selected point means the user may be editing, so the editor's curve is not replaced until
    // the selection ends.
    if (curveEditor.selectedPoint < 0)
    {
        curveEditor.curve = d->getCurve();
        curveEditor.curve.normalise();
        curveEditor.repaint();
    }
    lastStateVersion = d->stateVersion.load();
    clearButton.setEnabled (d->getSample() != nullptr);
    // An optional hook, called after each reload so that the owner of other controls can update
    // them too.
    if (refreshControlsExceptHeld)
        refreshControlsExceptHeld();
}

void DrumSampleView::timerCallback()
{
    if (auto* d = drum())
        if (d->stateVersion.load() != lastStateVersion)
            refreshFromModule();
}

// Puts the curve above a row of four equal buttons. At 200 x 100 the curve is 196 x 70, and the
// buttons are 22 high at y 76. The 13 is two 2 pixel margins plus three 3 pixel gaps, so each
// button is (200 - 13) / 4 = 46 wide.
void DrumSampleView::resized()
{
    const int w = getWidth(), h = getHeight();
    const int iw = juce::jmax (w - 4, 0), ih = juce::jmax (h - 4, 0), bh = juce::jmin (ih, 22);
    curveEditor.setBounds (2, 2, iw, ih - bh - juce::jmin (ih - bh, 4));
    const int y = h <= 4 ? 2 : h - 2 - bh;
    const int bw = (w - 13) / 4;
    int x = 2, remaining = iw;
    for (auto* b : { &loadButton, &clearButton, &shapeButton, &playButton })
    {
        // remaining counts down the row, so in a very narrow card the widths shrink to 0 and never
        // go negative or past the right margin.
        const int width = juce::jmax (0, juce::jmin (bw, remaining));
        b->setBounds (x, y, width, bh);
        const int advance = width + juce::jmin (remaining - width, 3);
        x += advance;
        remaining -= advance;
    }
}

void DrumSampleView::chooseFile()
{
    auto* d = drum();
    if (d == nullptr)
        return;
    const auto title = juce::String ("A sample for Bayrhythm's ") + laneName (d->lane);
    // The module holds the dialog, so it outlives a card rebuilt or closed
    // while it is open; the completion holds only a weak reference.
    const auto start = sampleDialogFolder (juce::File::getSpecialLocation (juce::File::userMusicDirectory));
    d->sampleChooser =
        std::make_unique<juce::FileChooser> (title, start, "*.wav;*.aif;*.aiff;*.flac;*.ogg;*.mp3", true);
    // Copied into the callback in place of this, because the view may be gone by the time a file
    // is picked.
    juce::WeakReference<brimvale::SynthModule> target (module);
    d->sampleChooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                                   [target] (const juce::FileChooser& chooser) { fileChosen (target, chooser.getResult()); });
}

// Without an existing music folder the dialog gets an empty file, that is, no preferred start
// folder.
juce::File DrumSampleView::sampleDialogFolder (const juce::File& music)
{
    return music.isDirectory() ? music : juce::File();
}

// Runs when the dialog closes and resolves the module only then. A cancelled dialog yields an
// empty file and ends here. It is static and touches no view, so it works whether or not the card
// still exists.
void DrumSampleView::fileChosen (juce::WeakReference<brimvale::SynthModule> target, const juce::File& file)
{
    auto* d = dynamic_cast<BayrhythmDrumBase*> (target.get());
    if (d == nullptr || file.getFullPathName().isEmpty() || ! file.existsAsFile())
        return;
    d->loadFile (file);
}

void DrumSampleView::shapeChosen (int menuResult)
{
    if (menuResult <= 0)
        return;
    if (auto* d = drum())
        d->setCurve (Curve::makePreset (menuResult - 1));
}

//==============================================================================
SequencerView::SequencerView (BayrhythmSequencerModule& sequencerModule) : module (&sequencerModule)
{
    // Both copies start empty; the module's pattern arrives with a timer tick, which notices the
    // version change.
    shownPattern.clear();
    editPattern.clear();
    generateButton.setButtonText ("GENERATE");
    generateButton.onClick = [this] { generate (juce::Time::getMillisecondCounter()); };
    addAndMakeVisible (generateButton);
    startTimer (40);
}

SequencerView::~SequencerView() { stopTimer(); }

BayrhythmSequencerModule* SequencerView::sequencer() const
{
    return dynamic_cast<BayrhythmSequencerModule*> (module.get());
}

int SequencerView::stepCount() const noexcept { return 16 * shownPattern.barCount(); }

// Uses fractional column and row sizes so the grid fills the inner area exactly. The offsets are
// the 2 pixel border plus half the gap between cells: 0.6 across and 1 down.
juce::Rectangle<float> SequencerView::cellBounds (int lane, int step) const noexcept
{
    const float colW = (float) innerWidth() / (float) stepCount(), rowH = (float) innerHeight() / 8.0f;
    return { (float) step * colW + 2.6f, (float) lane * rowH + 3.0f, juce::jmax (colW - 1.2f, 0.0f),
             juce::jmax (rowH - 2.0f, 0.0f) };
}

// Returns false outside the 2 pixel border and then leaves lane and step untouched. The row
// formula is 8 * (y - 2) / innerH multiplied out: with innerH 160, y 47 gives 360 / 160, lane 2.
// With innerWidth 320 and 16 steps, x 50 gives 768 / 320, step 2.
bool SequencerView::cellAt (int x, int y, int& lane, int& step) const noexcept
{
    const int w = getWidth(), innerH = innerHeight(), steps = stepCount();
    const bool pastRight = w <= 4 ? x >= 2 : x >= w - 2;
    if (x < 2 || y < 2 || pastRight || y >= innerH + 2)
        return false;
    lane = juce::jlimit (0, 7, (8 * y - 16) / juce::jmax (innerH, 1));
    step = juce::jlimit (0, steps - 1, ((x - 2) * steps) / juce::jmax (innerWidth(), 1));
    return true;
}

// Runs from 20 at the cell's bottom to 127 at its top, never reaching 0, which would mean off. For
// lane 0 with rows 20 high the cell spans y 3 to 21, so y 12 is halfway and gives 74.
int SequencerView::levelForY (int lane, int y) const noexcept
{
    const auto cell = cellBounds (lane, 0);
    const float f = juce::jlimit (0.0f, 1.0f, (cell.getBottom() - (float) y) / juce::jmax (cell.getHeight(), 1.0f));
    return juce::jlimit (20, 127, (int) std::lround (20.0f + 107.0f * f));
}

void SequencerView::handBack()
{
    if (auto* s = sequencer())
        s->setPattern (editPattern);
}

void SequencerView::paint (juce::Graphics& g)
{
    if (sequencer() == nullptr)
        return;
    const int w = getWidth(), h = getHeight(), innerW = innerWidth(), innerH = innerHeight();
    const int steps = stepCount(), bars = shownPattern.barCount();
    const float colW = (float) innerW / (float) steps;

    g.setColour (juce::Colour (0xff1b1511));
    g.fillRect (0, 0, innerW + 4, innerH + 4);
    for (int lane = 0; lane < Pattern::lanes; ++lane)
        for (int step = 0; step < steps; ++step)
        {
            const auto cell = cellBounds (lane, step);
            g.setColour (juce::Colour (step % 4 == 0 ? 0xff3b3028 : 0xff2c241e));
            g.fillRect (cell);
            const auto& s = shownPattern.steps[lane][step];
            if (s.velocity == 0)
                continue;
            // The 12 percent base keeps the quietest steps visible, and full velocity fills the
            // cell.
            const float bar = cell.getHeight() * (0.12f + 0.88f * (float) s.velocity / 127.0f);
            g.setColour (laneColour (lane));
            g.fillRect (cell.getX(), cell.getBottom() - bar, cell.getWidth(), bar);
            if (s.second != 0)
            {
                g.setColour (juce::Colour (0xffeadcc0));
                // The second note shows as a strip along the top of the bar, at most 3 pixels high
                // and never taller than the bar itself.
                g.fillRect (cell.getX(), cell.getBottom() - bar, cell.getWidth(), juce::jmin (bar, 3.0f));
            }
        }
    g.setColour (juce::Colour (0x731ad6ec));
    for (int b = 1; b < bars; ++b)
        g.fillRect (16.0f * (float) b * colW + 1.5f, 2.0f, 1.0f, (float) innerH);
    // Also skips a play step that lies beyond a pattern which has just become shorter.
    if (lastPlayStep >= 0 && lastPlayStep < steps)
    {
        g.setColour (juce::Colour (0x291ad6ec));
        g.fillRect ((float) lastPlayStep * colW + 2.0f, 2.0f, colW, (float) innerH);
    }
    g.setColour (juce::Colour (0xffb2a189));
    g.setFont (juce::Font (9.0f));
    // The text stops 116 pixels short of the right edge: 110 for the GENERATE button placed in
    // resized and 6 as a gap.
    g.drawText ("tap: on (as loud as the height)   drag up / down: level   drag across: paint   long-press: second note",
                juce::Rectangle<int> (0, h - juce::jmin (h, 22), juce::jmax (w - 116, 0), juce::jmin (h, 22)),
                juce::Justification::centredLeft, true);
}

void SequencerView::resized()
{
    const int w = getWidth(), h = getHeight();
    generateButton.setBounds (w - juce::jmin (w, 110), h - juce::jmin (h, 22), juce::jmin (w, 110), juce::jmin (h, 22));
}

void SequencerView::mouseDown (const juce::MouseEvent& e)
{
    mode = idle;
    auto* s = sequencer();
    int lane = 0, step = 0;
    const int x = e.getPosition().x, y = e.getPosition().y;
    if (s == nullptr || ! cellAt (x, y, lane, step))
        return;
    // The gesture works on a fresh copy, because handBack returns the complete pattern and must
    // not bring back old steps.
    editPattern = s->getPattern();
    auto& cell = editPattern.steps[lane][step];
    if (e.mods.isRightButtonDown())
    {
        if (cell.velocity == 0)
            cell.velocity = 100;
        cell.second = cell.second != 0 ? 0 : 1;
        handBack();
        return;
    }
    pressLane = lane;
    pressStep = step;
    pressX = x;
    pressY = y;
    pressTime = juce::Time::getMillisecondCounter();
    // Noted before the step is changed; drag and release use it to choose between filling, erasing
    // and switching off.
    wasOn = cell.velocity != 0;
    if (! wasOn)
    {
        cell.velocity = (std::uint8_t) levelForY (lane, y);
        cell.second = 0;
        handBack();
    }
    pressLevel = cell.velocity;
    mode = pressed;
}

void SequencerView::mouseDrag (const juce::MouseEvent& e)
{
    if (sequencer() == nullptr || mode == idle)
        return;
    int x = e.getPosition().x;
    const int y = e.getPosition().y;
    if (mode == pressed)
    {
        const int dx = std::abs (x - pressX), dy = std::abs (y - pressY);
        if (dx < 5 && dy < 5)
            return;
        // Once either axis reaches 5 pixels the larger one decides, with a tie going to painting.
        // The mode then stays fixed until release, so a level drag cannot turn into painting.
        mode = dy <= dx ? paintDrag : levelDrag;
        paintOn = ! wasOn;
        if (mode == paintDrag && wasOn)
        {
            // An erasing stroke includes the step it began on.
            editPattern.steps[pressLane][pressStep] = {};
            handBack();
        }
    }
    if (mode == levelDrag)
    {
        auto& cell = editPattern.steps[pressLane][pressStep];
        const auto level = (std::uint8_t) levelForY (pressLane, y);
        if (level != cell.velocity)
        {
            cell.velocity = level;
            handBack();
        }
    }
    else if (mode == paintDrag)
    {
        // cellAt rejects points on the border, so x is held between 2 and width - 3 and y is
        // replaced by one within the pressed lane. Painting thus continues to the first or last
        // step while the pointer is outside.
        x = juce::jlimit (2, juce::jmax (2, getWidth() - 3), x);
        const int rowY = innerHeight() * pressLane / 8 + 3;
        int lane = 0, step = 0;
        if (! cellAt (x, rowY, lane, step))
            return;
        if (editPattern.paintSteps (pressLane, pressStep, step, paintOn, pressLevel))
            handBack();
    }
}

void SequencerView::mouseUp (const juce::MouseEvent&)
{
    // Only an unmoved, short press on a lit step arrives here still pressed, and that switches the
    // step off.
    if (sequencer() != nullptr && mode == pressed && wasOn)
    {
        editPattern.steps[pressLane][pressStep] = {};
        handBack();
    }
    mode = idle;
}

// Builds the generator's settings from the module's parameters, runs it on a copy of the current
// pattern and stores the result. Density and variation are scaled by 0.01, so 60 becomes 0.6. The
// grid redraws at the next tick that sees a new pattern version.
void SequencerView::generate (juce::uint32 nowMs)
{
    auto* s = sequencer();
    if (s == nullptr)
        return;
    GeneratorParams params;
    params.style = (int) std::lround (s->getParamValue (BayrhythmSequencerModule::pStyle));
    params.density = s->getParamValue (BayrhythmSequencerModule::pDensity) * 0.01f;
    params.variation = s->getParamValue (BayrhythmSequencerModule::pVariation) * 0.01f;
    params.bars = s->wantedBars();
    for (int i = 0; i < numLanes; ++i)
        params.sounds[i] = s->laneModels[i];
    auto pattern = s->getPattern();
    // The count lives in the module, so it carries on when the card is closed and opened again.
    const int n = s->generateCount++;
    // Presses within one millisecond still differ by their count.
    const auto seed = (std::uint32_t) (40503u * (std::uint32_t) (n + 1) + 0x9E3779B1u * nowMs);
    generatePattern (pattern, params, seed, 255);
    s->setPattern (pattern);
}

void SequencerView::timerCallback()
{
    tick (juce::Time::getMillisecondCounter());
}

// Handles the long press first and then lets the module follow its bar count, so that a pattern
// changed by either is picked up by the version check in the same tick.
void SequencerView::tick (juce::uint32 nowMs)
{
    auto* s = sequencer();
    if (s == nullptr)
        return;

    if (mode == pressed && nowMs - pressTime > 450)
    {
        auto& cell = editPattern.steps[pressLane][pressStep];
        if (cell.velocity == 0)
            cell.velocity = 100;
        cell.second = cell.second != 0 ? 0 : 1;
        // Idle from here on, so the release that follows does not clear the step and further
        // movement is ignored.
        mode = idle;
        handBack();
    }

    s->followBars();

    // Taking the version before the pattern means a later bump still differs from the stored value
    // and causes another reload.
    if (const int version = s->patternVersion.load(); version != lastPatternVersion)
    {
        lastPatternVersion = version;
        shownPattern = s->getPattern();
        repaint();
    }
    if (const int step = s->playStep.load(); step != lastPlayStep)
    {
        lastPlayStep = step;
        repaint();
    }
}
} // namespace brvl_bayrhythm
