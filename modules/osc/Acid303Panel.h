/*
 * Draws the step grid and turns mouse gestures into pattern edits and parameter changes. A press
 * picks a gesture and copies viewPattern, the pattern on screen, into editBuffer; drags go on
 * changing that buffer, and send hands each result to the module and the screen together. In the
 * other direction a timer polls the module's edit counter, shown step, run state and bar count,
 * and repaints when one has moved. Painting and hit testing share the same lane and column
 * geometry, derived from the grid rectangle that resized sets.
 */
#pragma once

// The step editor on the acid module's card (Grid play): transport and
// pattern buttons above five lanes (note, octave, accent, slide, note/tie/rest)
// with one column per step of the played bars. Message thread only; holds a
// weak reference to the module and edits it through setPattern and
// setParameter.

#include "modules/osc/Acid303Module.h"

namespace brimvale::acidpanel
{
inline const juce::Colour background (0xff17130f);
inline const juce::Colour buttonColour (0xff1f1915);
inline const juce::Colour buttonOnColour (0xff139eae);
inline const juce::Colour textOff (0xffeee2c9);
inline const juce::Colour labelColour (0xffb2a189);
inline const juce::Colour boxColour (0xff2b2622);
inline const juce::Colour hostTempoColour (0xff35e08a);
inline const juce::Colour keyColour (0xffffb648);
inline const juce::Colour accentColour (0xff1ad6ec);
inline const juce::Colour laneColours[5] = { juce::Colour (0xff1ad6ec), juce::Colour (0xff3a8dff),
                                             juce::Colour (0xffff5d4a), juce::Colour (0xff35e08a),
                                             juce::Colour (0xffeadcc0) };
inline const juce::Colour evenBeat (0xff3d3835);
inline const juce::Colour oddBeat (0xff292320);

// The values index laneColours and the lane names in paint, and laneBounds stacks lanes 1 to 4
// below the note lane by their number. So noteLane must stay 0 and the order must match those
// tables.
enum Lane
{
    noteLane,
    octaveLane,
    accentLane,
    slideLane,
    timeLane
};
// What a drag means until the button comes up. Octave and time cells change once on the press and
// leave this at none, so moving the mouse afterwards does nothing.
enum class Gesture
{
    none,
    noteDrag,
    togglePaint,
    tempoDrag,
    keyDrag
};

class Acid303Panel : public juce::Component, public ExtraContentParamListener, private juce::Timer
{
public:
    explicit Acid303Panel (Acid303Module& m) : module (&m), viewPattern (m.getEditPattern())
    {
        // The bar buttons need their text before addButton runs, because it copies the text into
        // the component name.
        for (int i = 0; i < 4; ++i)
            barButtons[i].setButtonText (juce::String (i + 1));
        for (auto* b : { &runButton, &randomButton, &clearButton, &hostButton, &styleButton })
            addButton (*b);
        for (auto& b : barButtons)
            addButton (b);

        // The click handlers go through withModule, so a click after the module is gone does
        // nothing.
        runButton.onClick = [this] {
            withModule ([this] (Acid303Module& a) {
                a.setParameter ("running", a.isRunning() ? 0.0f : 1.0f);
                refreshButtons();
            });
        };
        hostButton.onClick = [this] {
            withModule ([this] (Acid303Module& a) {
                a.setParameter ("sync", a.getKnobValue ("sync") > 0.5f ? 0.0f : 1.0f);
                refreshButtons();
            });
        };
        styleButton.onClick = [this] {
            withModule ([this] (Acid303Module& a) {
                // The knob value is a float, so it is rounded before it counts as a style number.
                // The remainder wraps the seven styles: 6 goes back to 0.
                const int style = (int) std::round (a.getKnobValue ("hookStyle"));
                a.setParameter ("hookStyle", (float) ((style + 1) % 7));
                refreshButtons();
            });
        };
        randomButton.onClick = [this] { withModule ([this] (Acid303Module& a) { randomise (a); }); };
        clearButton.onClick = [this] {
            withModule ([this] (Acid303Module&) {
                // Clearing covers every step in the pattern, not just the bars being played. It
                // starts from a default pattern, so the old pitches, accents and slides are
                // replaced as well.
                Acid303Pattern cleared;
                for (auto& s : cleared.steps)
                    s.kind = Acid303Step::restStep;
                send (cleared);
            });
        };
        for (int i = 0; i < 4; ++i)
            barButtons[i].onClick = [this, i] {
                withModule ([this, i] (Acid303Module& a) {
                    a.setParameter ("bars", (float) (i + 1));
                    refreshButtons();
                    repaint();
                    // The callback may be unset, so it is tested before the call.
                    if (refreshControlsExceptHeld)
                        refreshControlsExceptHeld();
                });
            };

        styleButton.setTooltip (
            "What RANDOM makes: a pentatonic ARP, OCTave steps, an ACID line or ANY of those three - or a long, gentle "
            "4-bar line that wanders off its loop and comes home: DRIFT (a flowing sixteenth loop), BLOOM (a few long "
            "notes that grow and fold back), TIDE (a rolling pentatonic wave that swells and settles)");
        refreshButtons();
        // setSize runs resized and so fills in the grid and the boxes that painting and hit
        // testing read; until then they are empty.
        setSize (640, 206);
        startTimer (33);
    }

    // The Timer base outlives the members during destruction, so it is stopped here, before the
    // members its callback reads go away.
    ~Acid303Panel() override { stopTimer(); }

    // For tests: the same paths the mouse takes.
    void pressAt (juce::Point<int> p) { press (p); }
    void dragTo (juce::Point<int> p) { drag (p); }
    void release() { gesture = Gesture::none; }
    void poll() { timerCallback(); }
    const Acid303Pattern& getViewPattern() const noexcept { return viewPattern; }
    juce::Rectangle<int> getGridBounds() const noexcept { return grid; }
    juce::Rectangle<int> getTempoBox() const noexcept { return tempoBox; }
    // Looks buttons up by name, which keeps the text each had at construction: the run button is
    // found as RUN even while it reads STOP. Other text is read as a bar number and clamped, so
    // "3" gives index 2 and text without a number gives the first bar button.
    juce::TextButton& getButton (const juce::String& text)
    {
        for (auto* b : { &runButton, &randomButton, &clearButton, &hostButton, &styleButton })
            if (b->getName() == text)
                return *b;
        return barButtons[juce::jlimit (0, 3, text.getIntValue() - 1)];
    }

    void mouseDown (const juce::MouseEvent& e) override { press (e.getPosition()); }
    void mouseDrag (const juce::MouseEvent& e) override { drag (e.getPosition()); }
    void mouseUp (const juce::MouseEvent&) override { gesture = Gesture::none; }

    // Lays out the top row from both ends and gives the rest to the grid. At 640 by 206 the left
    // group ends at x = 430, the right group starts at 468, and the grid is 632 by 173 pixels at
    // (4, 30).
    void resized() override
    {
        const int W = getWidth(), H = getHeight();
        const int A = W > 8 ? W - 8 : 0;
        const int R = H > 6 ? juce::jmin (H - 6, 22) : 0;
        const int Hr = juce::jmax (0, H - 6) - R;

        int x = 4;
        const int right = 4 + A;
        // Cuts the next piece off the left. Its width is limited to what remains and never drops
        // below zero, so on a narrow card the later pieces shrink to nothing instead of running
        // past the right margin.
        auto take = [&] (int width) {
            const int w = juce::jmax (0, juce::jmin (width, right - x));
            const juce::Rectangle<int> r (x, 3, w, R);
            x += w;
            return r;
        };
        const auto run = take (48);
        runButton.setBounds (run);
        x += 8;
        barsLabel = take (34);
        for (auto& b : barButtons)
        {
            const auto slot = take (22);
            b.setBounds (slot.getX() + 1, 3, juce::jmax (0, juce::jmin (20, slot.getWidth() - 1)), R);
        }
        x += 10;
        tempoBox = take (92);
        hostButton.setBounds (take (52));
        x += 10;
        keyBox = take (84);

        int rx = right;
        // Does the same from the right, but stops at x, where the left group ended, so the two
        // groups can't overlap.
        auto takeRight = [&] (int width) {
            const int w = juce::jmax (0, juce::jmin (width, rx - x));
            rx -= w;
            return juce::Rectangle<int> (rx, 3, w, R);
        };
        clearButton.setBounds (takeRight (52));
        rx -= juce::jmin (4, juce::jmax (0, rx - x));
        randomButton.setBounds (takeRight (64));
        rx -= juce::jmin (2, juce::jmax (0, rx - x));
        styleButton.setBounds (takeRight (46));

        // The gap is capped by the height that is left, so the grid's height never turns negative.
        const int gap = juce::jmin (Hr, 5);
        grid = { 4, R + 3 + gap, A, Hr - gap };
    }

    void paint (juce::Graphics& g) override
    {
        g.setColour (background);
        g.fillRoundedRectangle (getLocalBounds().toFloat(), 4.0f);
        // The weak reference lets the panel outlive its module; then just the background is drawn.
        auto* m = getModule();
        if (m == nullptr)
            return;

        g.setFont (juce::Font (10.0f, juce::Font::bold));
        g.setColour (labelColour);
        g.drawText ("BARS", barsLabel, juce::Justification::centredRight, false);

        // The host's tempo is shown only when sync is on and the module reports that it is in use.
        // With sync on but no host tempo, the box shows the tempo knob's value in the plain
        // colour.
        const bool hostClock = m->getKnobValue ("sync") > 0.5f && m->isHostTempoInUse();
        const double bpm = hostClock ? m->getTempoInUse() : (double) m->getKnobValue ("tempo");
        drawBox (g, tempoBox, juce::String (bpm, 1) + " BPM", hostClock ? hostTempoColour : textOff);

        const int key = (int) std::round (m->getKnobValue ("transpose"));
        drawBox (g, keyBox, "KEY " + juce::String (key > 0 ? "+" : "") + juce::String (key),
                 key != 0 ? keyColour : labelColour);

        const int bars = m->getBars();
        const int columns = bars * 16;
        // Forty pixels on the left hold the lane names and the steps share the rest. On a 632
        // pixel grid that leaves 592: 37 pixels a column for one bar, 9.25 for four.
        const float cw = columnWidth (bars);
        static const char* const laneNames[] = { "NOTE", "OCT", "ACC", "SLIDE", "TIME" };
        for (int lane = 0; lane < 5; ++lane)
        {
            const auto laneArea = laneBounds (lane);
            g.setFont (juce::Font (9.5f, juce::Font::bold));
            g.setColour (labelColour);
            g.drawText (laneNames[lane],
                        juce::Rectangle<float> ((float) grid.getX(), laneArea.getY(),
                                                (float) juce::jmin (40, grid.getWidth()), laneArea.getHeight()),
                        juce::Justification::centredLeft, false);
            for (int c = 0; c < columns; ++c)
                paintCell (g, lane, c, cellBounds (lane, c, cw), cw, c + 1 == columns);
        }

        // The cast picks the withAlpha overload that takes 0 to 255; the float one expects 0 to 1.
        g.setColour (accentColour.withAlpha ((juce::uint8) 115));
        // Lines go only between bars, so a single bar draws none. Each is 1.5 pixels wide and
        // shifted left by 0.75 to sit centred on the boundary.
        for (int boundary = 1; boundary < bars; ++boundary)
            g.fillRect (juce::Rectangle<float> ((float) grid.getX() + 40.0f + 16.0f * boundary * cw - 0.75f,
                                                (float) grid.getY(), 1.5f, (float) grid.getHeight()));

        const int shown = m->getShownStep();
        // The audio thread writes the step while the bar count is read separately, so a step
        // beyond the last column is possible and is not drawn. Nor is the starting value of -1.
        if (shown >= 0 && shown < columns)
        {
            const float x = (float) grid.getX() + 40.0f + shown * cw;
            g.setColour (accentColour.withAlpha ((juce::uint8) 33));
            g.fillRect (juce::Rectangle<float> (x + 1.0f, (float) grid.getY(), juce::jmax (1.0f, cw - 2.0f),
                                                (float) grid.getHeight()));
            g.setColour (accentColour.withAlpha ((juce::uint8) 217));
            g.fillRect (juce::Rectangle<float> (x + 2.0f, (float) grid.getY(), juce::jmax (1.0f, cw - 4.0f), 2.0f));
        }
    }

private:
    void addButton (juce::TextButton& b)
    {
        b.setName (b.getButtonText());
        b.setColour (juce::TextButton::buttonColourId, buttonColour);
        b.setColour (juce::TextButton::buttonOnColourId, buttonOnColour);
        b.setColour (juce::TextButton::textColourOffId, textOff);
        b.setColour (juce::TextButton::textColourOnId, juce::Colours::white);
        addAndMakeVisible (b);
    }

    // Gives null when the module has been deleted as well as when it is of another type. Callers
    // ask anew on each use and hold the pointer only for the length of one call.
    Acid303Module* getModule() const { return dynamic_cast<Acid303Module*> (module.get()); }

    template <typename Action>
    void withModule (Action&& action)
    {
        if (auto* m = getModule())
            action (*m);
    }

    void refreshButtons()
    {
        auto* m = getModule();
        if (m == nullptr)
            return;
        // With a notification, setToggleState would call onClick and so change the very parameter
        // that is being displayed.
        runButton.setToggleState (m->isRunning(), juce::dontSendNotification);
        runButton.setButtonText (m->isRunning() ? "STOP" : "RUN");
        styleButton.setButtonText (getAcid303StyleName ((int) std::round (m->getKnobValue ("hookStyle"))));
        hostButton.setToggleState (m->getKnobValue ("sync") > 0.5f, juce::dontSendNotification);
        for (int i = 0; i < 4; ++i)
            barButtons[i].setToggleState (m->getBars() == i + 1, juce::dontSendNotification);
    }

    void randomise (Acid303Module& m)
    {
        Lcg48 random ((std::uint64_t) juce::Random::getSystemRandom().nextInt64());
        const int style = (int) std::round (m.getKnobValue ("hookStyle"));
        // Styles 4 to 6 write one line across four bars, so the bar count is raised first; with
        // fewer bars the line would be cut before it leads back to its start.
        if (style >= 4 && style <= 6 && m.getBars() != 4)
        {
            m.setParameter ("bars", 4.0f);
            refreshButtons();
            if (refreshControlsExceptHeld)
                refreshControlsExceptHeld();
        }
        send (generateAcid303Pattern (random, m.getBars(), style));
    }

    // The one way pattern edits leave the panel. The counter is read after setPattern, so the
    // panel's own edit is already marked as seen and the next poll doesn't take it for a change
    // from outside.
    void send (const Acid303Pattern& pattern)
    {
        auto* m = getModule();
        if (m == nullptr)
            return;
        m->setPattern (pattern);
        viewPattern = pattern;
        seenEditCounter = m->getEditCounter();
        repaint();
    }

    void timerCallback() override
    {
        auto* m = getModule();
        if (m == nullptr)
            return;
        // During a gesture a pattern changed elsewhere has to wait: editBuffer was copied at the
        // press, and the next drag would overwrite whatever was swapped in. The counters stay
        // unequal, so the first poll after release picks the change up, unless a drag has replaced
        // it by then.
        if (m->getEditCounter() != seenEditCounter && gesture == Gesture::none)
        {
            viewPattern = m->getEditPattern();
            seenEditCounter = m->getEditCounter();
            // Shown at once: a pattern restored while the sequencer stands
            // still would otherwise keep the old grid on screen until
            // something else repaints, notes drawn that no longer play.
            repaint();
        }
        const int shown = m->getShownStep();
        const bool running = m->isRunning();
        const int bars = m->getBars();
        // A moved step alone is enough for a repaint, which is what carries the step marker across
        // the grid.
        if (shown != seenShownStep || running != seenRunning || bars != seenBars)
        {
            seenShownStep = shown;
            seenRunning = running;
            seenBars = bars;
            refreshButtons();
            repaint();
        }
    }

    //==========================================================================
    float columnWidth (int bars) const noexcept { return (float) (grid.getWidth() - 40) / (float) (bars * 16); }

    // The four lower lanes each get 13.5 percent of the grid height less 6, but at least 14
    // pixels; the note lane takes what remains above a 4 pixel gap. At 173 pixels that is about
    // 22.5 for each and 79 for the notes.
    juce::Rectangle<float> laneBounds (int lane) const noexcept
    {
        const float gh = (float) grid.getHeight();
        const float lh = juce::jmax (14.0f, (gh - 6.0f) * 0.135f);
        const float noteHeight = gh - 4.0f * lh - 4.0f;
        if (lane == noteLane)
            return { (float) grid.getX(), (float) grid.getY(), (float) grid.getWidth(), noteHeight };
        return { (float) grid.getX(), (float) grid.getY() + noteHeight + 4.0f + (float) (lane - 1) * lh,
                 (float) grid.getWidth(), lh };
    }

    // One pixel is left free around each cell, so neighbours in a lane stand two pixels apart. The
    // width is held at one pixel or more for very narrow columns.
    juce::Rectangle<float> cellBounds (int lane, int column, float cw) const noexcept
    {
        const auto l = laneBounds (lane);
        return { (float) grid.getX() + 40.0f + column * cw + 1.0f, l.getY() + 1.0f, juce::jmax (1.0f, cw - 2.0f),
                 l.getHeight() - 2.0f };
    }

    int columnAt (int x, int bars) const noexcept
    {
        const float cw = columnWidth (bars);
        // A grid of 40 pixels or less leaves no width for columns, and this keeps zero out of the
        // division below.
        if (! (cw > 0.0f))
            return 0;
        // Clamped, so a drag beyond either end keeps editing the first or last played step.
        return juce::jlimit (0, bars * 16 - 1, (int) std::floor (((float) x - (float) grid.getX() - 40.0f) / cw));
    }

    int laneAt (int y) const noexcept
    {
        for (int lane = 0; lane < 5; ++lane)
        {
            const auto l = laneBounds (lane);
            if ((float) y >= l.getY() && (float) y < l.getBottom())
                return lane;
        }
        // The strip between the note lane and the octave lane belongs to no lane, so it gives -1
        // just like a point outside the grid.
        return -1;
    }

    // Undoes the height paintCell gives a note bar: the middle 80 percent of the lane covers 0 to
    // 12, and the 10 percent at each end is clamped. Halfway up, (0.5 - 0.1) / 0.8 is 0.5, which
    // gives note 6.
    int noteFromY (int y) const noexcept
    {
        const auto l = laneBounds (noteLane);
        const float v =
            juce::jlimit (0.0f, 1.0f, (l.getBottom() - (float) y - 0.1f * l.getHeight()) / (0.8f * l.getHeight()));
        return juce::jlimit (0, 12, (int) std::round (v * 12.0f));
    }

    // Setting a pitch turns a rest into a note, while a tie stays a tie and only takes the new
    // pitch.
    void setNote (int column, int y)
    {
        auto& s = editBuffer.steps[(size_t) column];
        s.note = (std::int8_t) noteFromY (y);
        if (s.kind == Acid303Step::restStep)
            s.kind = Acid303Step::noteStep;
    }

    void press (juce::Point<int> p)
    {
        auto* m = getModule();
        if (m == nullptr)
            return;
        startY = p.y;
        if (tempoBox.contains (p))
        {
            gesture = Gesture::tempoDrag;
            // Drags work from the value and position at the press, not from the last mouse event,
            // so rounding can't pile up.
            startValue = m->getKnobValue ("tempo");
            return;
        }
        if (keyBox.contains (p))
        {
            gesture = Gesture::keyDrag;
            startValue = m->getKnobValue ("transpose");
            return;
        }
        const int lane = laneAt (p.y);
        // The lane names lie inside the grid but hold no steps, so presses there are dropped.
        // Clearing the gesture keeps a following drag from acting on an old buffer.
        if (! grid.contains (p) || p.x < grid.getX() + 40 || lane < 0)
        {
            gesture = Gesture::none;
            return;
        }

        const int column = columnAt (p.x, m->getBars());
        // From here until release the buffer collects the changes, so a drag across several
        // columns keeps them all.
        editBuffer = viewPattern;
        gestureLane = lane;
        lastColumn = column;
        auto& s = editBuffer.steps[(size_t) column];
        switch (lane)
        {
            case noteLane:
                gesture = Gesture::noteDrag;
                setNote (column, p.y);
                break;
            case octaveLane:
                gesture = Gesture::none;
                s.octave = (std::int8_t) (s.octave == 0 ? 1 : s.octave > 0 ? -1 : 0);
                break;
            case accentLane:
                gesture = Gesture::togglePaint;
                s.accent = ! s.accent;
                // The first cell is flipped and its new state remembered. A drag then paints that
                // one state and does not flip each cell it passes, so accents already on stay on.
                paintValue = s.accent;
                break;
            case slideLane:
                gesture = Gesture::togglePaint;
                s.slide = ! s.slide;
                paintValue = s.slide;
                break;
            // The time lane goes note, tie, rest and back to note. Only the kind changes, so a
            // step coming back from a rest still has its pitch, accent and slide.
            default:
                gesture = Gesture::none;
                s.kind = (std::uint8_t) (s.kind == Acid303Step::noteStep  ? Acid303Step::tieStep
                                         : s.kind == Acid303Step::tieStep ? Acid303Step::restStep
                                                                          : Acid303Step::noteStep);
                break;
        }
        send (editBuffer);
    }

    void drag (juce::Point<int> p)
    {
        auto* m = getModule();
        if (m == nullptr)
            return;
        switch (gesture)
        {
            case Gesture::tempoDrag:
            {
                // Half a BPM per pixel, rounded to the nearest half. From 120, five pixels up give
                // (2.5 + 120) * 2 = 245, halved again to 122.5.
                const float tempo = std::round (((float) (startY - p.y) * 0.5f + startValue) * 2.0f) * 0.5f;
                m->setParameter ("tempo", juce::jlimit (20.0f, 300.0f, tempo));
                repaint();
                break;
            }
            case Gesture::keyDrag:
            {
                // Eight pixels make one semitone. Upwards is positive because y grows downwards.
                const float key = std::round ((float) (startY - p.y) * 0.125f + startValue);
                m->setParameter ("transpose", juce::jlimit (-12.0f, 12.0f, key));
                repaint();
                break;
            }
            case Gesture::noteDrag:
            case Gesture::togglePaint:
            {
                // The column follows the mouse but the lane stays the one pressed, so drifting up
                // or down doesn't spill into other lanes.
                const int column = columnAt (p.x, m->getBars());
                if (gesture == Gesture::noteDrag)
                    setNote (column, p.y);
                else if (gestureLane == accentLane)
                    editBuffer.steps[(size_t) column].accent = paintValue;
                else
                    editBuffer.steps[(size_t) column].slide = paintValue;
                lastColumn = column;
                send (editBuffer);
                break;
            }
            case Gesture::none: break;
        }
    }

    void drawBox (juce::Graphics& g, juce::Rectangle<int> box, const juce::String& text, juce::Colour colour)
    {
        g.setColour (boxColour);
        g.fillRoundedRectangle (box.toFloat().reduced (2.0f, 1.0f), 3.0f);
        g.setFont (juce::Font (11.0f, juce::Font::bold));
        g.setColour (colour);
        g.drawText (text, box, juce::Justification::centred, false);
    }

    void paintCell (juce::Graphics& g, int lane, int column, juce::Rectangle<float> cell, float cw,
                    bool lastColumnOfGrid)
    {
        const auto& s = viewPattern.steps[(size_t) column];
        const auto laneColour = laneColours[lane];
        // Shades the beats by turns, four steps each. Column 20 is step 4 of its bar, and 4 % 8 is
        // not below 4, so it takes the odd shade.
        const bool even = (column % 16) % 8 < 4;
        g.setColour ((even ? evenBeat : oddBeat).interpolatedWith (laneColour, 0.1f));
        g.fillRect (cell);
        g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 89));
        g.fillRect (cell.withHeight (1.2f));

        const bool rest = s.kind == Acid303Step::restStep;
        const auto dim = (juce::uint8) (rest ? 89 : 255);
        switch (lane)
        {
            case noteLane:
            {
                // Note 0 still fills a tenth of the cell and note 12 nine tenths, so the lowest
                // pitch stays visible. noteFromY uses the same two factors and has to change along
                // with them.
                const float top =
                    cell.getY() + cell.getHeight() - ((float) s.note / 12.0f * 0.8f + 0.1f) * cell.getHeight();
                g.setColour (laneColour.withAlpha ((juce::uint8) (s.kind == Acid303Step::noteStep  ? 255
                                                                  : s.kind == Acid303Step::tieStep ? 140
                                                                                                   : 64)));
                g.fillRect (
                    juce::Rectangle<float>::leftTopRightBottom (cell.getX(), top, cell.getRight(), cell.getBottom()));
                // At the starting size the names appear for one and two bars only: those columns
                // are 37 and 18.5 pixels wide, against 12.3 at three bars.
                if (cw >= 13.0f)
                {
                    g.setFont (juce::Font (juce::jlimit (7.0f, 10.0f, cw * 0.42f), juce::Font::bold));
                    g.setColour (textOff.withAlpha ((juce::uint8) (rest ? 89 : 230)));
                    g.drawText (getAcid303KeyNames()[juce::jlimit (0, 12, (int) s.note)], cell.withHeight (12.0f),
                                juce::Justification::centred, false);
                }
                break;
            }
            case octaveLane:
            {
                if (s.octave == 0)
                    break;
                const auto r = cell.reduced (juce::jmax (1.0f, 0.22f * cell.getWidth()), 3.0f);
                juce::Path triangle;
                if (s.octave > 0)
                    triangle.addTriangle (r.getX(), r.getBottom(), r.getRight(), r.getBottom(), r.getCentreX(),
                                          r.getY());
                else
                    triangle.addTriangle (r.getX(), r.getY(), r.getRight(), r.getY(), r.getCentreX(), r.getBottom());
                g.setColour (laneColour.withAlpha (dim));
                g.fillPath (triangle);
                break;
            }
            case accentLane:
            case slideLane:
            {
                if (! (lane == accentLane ? s.accent : s.slide))
                    break;
                auto r = cell.reduced (juce::jmax (1.0f, 0.12f * cell.getWidth()), 0.22f * cell.getHeight());
                // The widening points towards the next step. In the last column it would run past
                // the grid's right edge.
                if (lane == slideLane && ! lastColumnOfGrid)
                    r.setWidth (r.getWidth() + cw * 0.5f);
                g.setColour (laneColour.withAlpha (dim));
                g.fillRoundedRectangle (r, 2.0f);
                break;
            }
            default:
            {
                g.setColour (laneColour);
                if (s.kind == Acid303Step::noteStep)
                {
                    const float d = juce::jmin (0.55f * cell.getHeight(), cell.getWidth() - 2.0f);
                    g.fillEllipse (juce::Rectangle<float> (d, d).withCentre (cell.getCentre()));
                }
                else if (s.kind == Acid303Step::tieStep)
                {
                    // Starts on the column's edge and not the cell's, so ties side by side close
                    // the gap between cells and read as one line.
                    g.fillRect (juce::Rectangle<float> (cell.getX() - 1.0f, cell.getCentreY() - 1.5f, cw + 2.0f, 3.0f));
                }
                break;
            }
        }
    }

    // Turns null by itself when the module is deleted, where a plain pointer would dangle.
    juce::WeakReference<SynthModule> module;
    Acid303Pattern viewPattern, editBuffer;
    // These differ from the module's own starting values, 0 for the counter and -1 for the step,
    // so the first poll finds a change and refreshes everything.
    int seenEditCounter = -1, seenShownStep = -2, seenBars = -1;
    bool seenRunning = false;

    juce::TextButton runButton { "RUN" }, randomButton { "RANDOM" }, clearButton { "CLEAR" }, hostButton { "HOST" },
        styleButton { "ANY" };
    juce::TextButton barButtons[4];
    juce::Rectangle<int> barsLabel, tempoBox, keyBox, grid;

    Gesture gesture = Gesture::none;
    int gestureLane = 0, lastColumn = 0, startY = 0;
    float startValue = 0.0f;
    bool paintValue = false;
};
} // namespace brimvale::acidpanel
