/*
 * Simulates and draws the six operator envelopes, and turns mouse and key input into operator
 * choices and zoom. A timer polls the voice; refresh compares the bytes that shape the curves with
 * the last ones seen and, on a change, puts new traces in `shown`. Painting and hit testing both
 * read those traces through peakLevelInColumn and yOf, so what is clicked matches what is drawn.
 * Gestures leave the traces alone: they go through EnvelopeWindow, whose result tells applyWindow
 * whether to repaint. The window holds fractions of the total time, so it stays valid when a new
 * simulation changes that time.
 */
#include "hosted/opaltone/interface/EnvelopeView.h"

#include "hosted/opaltone/rack/OpaltoneLooks.h"
#include "hosted/opaltone/rack/RackText.h"
#include "modules/envutil/DXEnvelope.h"

#include <cmath>

namespace brvl_opaltone::opltui
{
namespace
{
constexpr double dt = 1.0 / 1500.0;
// At 1500 steps a second this ends the search for a settled or released level after 20 s, so an
// envelope that hardly moves cannot keep the loops running.
constexpr int stepLimit = 30000;
const juce::Colour mint (palette::mint), amber (palette::amber);

// One operator's level in dB, kept within -96..0, with a speed and a target for each stage: 0 to 2
// run while the key is held, 3 is the release.
struct Stepper
{
    std::array<float, 4> speeds {}, targets {};
    float x = -96.0f;
    int stage = 0;

    // One step towards the stage's target; true when it got there.
    bool step (int s)
    {
        const float target = targets[(size_t) s], speed = speeds[(size_t) s];
        bool reached = false;
        if (target > x)
        {
            // A rise from below -53.1 dB jumps there first, so from -96 a target of -60 is reached
            // within a single step.
            x = juce::jmax (x, -53.1f);
            // A rise slows down towards 0 dB: the factor on `speed` is about 10.3 at -53.1 dB, 9.5
            // at -48 and 2 at 0. A fall is linear, at `speed` dB per second.
            x += (float) (((1.0f - juce::jlimit (0.0f, 1.0f, (x + 96.0f) / 96.0f)) * 15.0f + 2.0f) * speed * dt);
            if (x >= target)
            {
                x = target;
                reached = true;
            }
        }
        else if (target < x)
        {
            x -= (float) (speed * dt);
            if (x <= target)
            {
                x = target;
                reached = true;
            }
        }
        else
            reached = true;
        x = juce::jlimit (-96.0f, 0.0f, x);
        return reached;
    }

    float keyDownStep()
    {
        // Stage 2 is held until the caller steps stage 3 itself. A stage whose target equals the
        // current level still uses up one step, which shows as a repeated value.
        if (step (stage) && stage < 2)
            ++stage;
        return x;
    }
};

Stepper stepperFor (const oplt::Voice& v, int op)
{
    // The voice stores the last operator first, 21 bytes each: op 0 starts at byte 105, op 5 at
    // byte 0. Bytes 0 to 3 are the rates, 4 to 7 the levels, and 13 the rate scaling, evaluated
    // here for note 60.
    const auto* b = v.data() + 21 * (5 - op);
    const int rates[4] = { b[0], b[1], b[2], b[3] }, levels[4] = { b[4], b[5], b[6], b[7] };
    brimvale::DXEnvelope e;
    brimvale::dxEnvelopeSetRatesLevels (e, rates, levels, brimvale::dxKeyboardRateScaling (b[13], 60));
    Stepper s;
    s.speeds = e.speeds;
    s.targets = e.levels;
    return s;
}

std::string nameOf (const oplt::Voice& v)
{
    std::string n (v.begin() + 145, v.begin() + 155);
    while (! n.empty() && n.back() == ' ')
        n.pop_back();
    return n;
}

juce::String gridLabel (double t)
{
    if (t < 0.0005)
        return "0";
    // The bound lies half a millisecond below one second, so 0.9996 s reads as "1s" and not as
    // "1000ms".
    if (t < 0.9995)
        return juce::String (juce::roundToInt (t * 1000.0)) + "ms";
    return std::abs (t - std::round (t)) < 0.001 ? juce::String (juce::roundToInt (t)) + "s" : formatFixed (t, 2) + "s";
}
} // namespace

// Two passes, because all operators share one key-off: the first finds how long the slowest active
// one takes to settle, the second records each up to that key-off and on through its release. Both
// start from a new stepper at -96 dB, so they follow the same course.
EnvelopeTraces simulateEnvelopeTraces (const oplt::Voice& v)
{
    EnvelopeTraces t;
    double settle = 0.0;
    for (int op = 0; op < 6; ++op)
    {
        t.active[(size_t) op] = v[(size_t) (21 * (5 - op) + 16)] != 0;
        if (! t.active[(size_t) op])
            continue;
        auto s = stepperFor (v, op);
        int n = 0, repeats = 0;
        float previous = s.x;
        while (n < stepLimit)
        {
            const float x = s.keyDownStep();
            // Stages 0 and 1 can give two repeats when both targets equal the starting level, so
            // stopping at fewer than three could end the search before stage 2 has moved. A speed
            // too small to change the float also ends it here.
            repeats = x == previous ? repeats + 1 : 0;
            previous = x;
            if (repeats == 3)
                break;
            ++n;
        }
        settle = juce::jmax (settle, n * dt);
    }
    // The hold goes past the settling time by 35% of it, at least 0.25 s: settling in 2 s gives a
    // key-off at 2.7 s, settling in 0.4 s gives 0.65 s. With no active operator it is 0.25 s.
    t.keyOff = juce::jlimit (0.25, 20.0, settle + juce::jmax (0.25, 0.35 * settle));
    const int hold = (int) std::ceil (t.keyOff / dt);
    double longestRelease = 0.0;
    for (int op = 0; op < 6; ++op)
    {
        if (! t.active[(size_t) op])
            continue;
        auto s = stepperFor (v, op);
        auto& trace = t.levels[(size_t) op];
        trace.reserve ((size_t) hold + 4096);
        for (int i = 0; i < hold; ++i)
            trace.push_back (s.keyDownStep());
        float previous = s.x;
        int repeats = 0, steps = 0;
        while (steps < stepLimit)
        {
            // The release starts from whatever level the hold ended on, even if stage 2 never got
            // to its target. It stops near silence, or after three repeats when the release level
            // is itself audible.
            const bool reached = s.step (3);
            trace.push_back (s.x);
            ++steps;
            repeats = s.x == previous ? repeats + 1 : 0;
            previous = s.x;
            if (s.x <= -95.0f || (reached && s.targets[3] <= -95.0f) || repeats == 3)
                break;
        }
        longestRelease = juce::jmax (longestRelease, steps * dt);
    }
    t.total = 60.0;
    // The smallest listed length that holds the key-off and the longest release with 8% to spare:
    // a key-off at 2.7 s and a release of 1 s need 3.8 s, so 4 s are shown.
    const double needed = 1.08 * longestRelease + t.keyOff + 0.02;
    for (double w : { 0.1, 0.2, 0.25, 0.5, 0.75, 1.0, 1.5, 2.0, 3.0, 4.0, 5.0, 6.0, 8.0, 10.0, 12.0, 15.0, 20.0, 25.0, 30.0, 40.0, 50.0 })
        if (w >= needed)
        {
            t.total = w;
            break;
        }
    return t;
}

// Keeps the width and shifts the range back inside 0..1: a start of 0.95 with width 0.2 becomes
// 0.8..1. The width must not exceed 1, which the callers ensure by limiting it.
bool EnvelopeWindow::propose (double p, double g)
{
    if (p < 0.0)
        return setRange (0.0, g);
    p = juce::jmin (p, 1.0 - g);
    return setRange (p, p + g);
}

bool EnvelopeWindow::setRange (double a, double b)
{
    a = juce::jlimit (0.0, 1.0, a);
    b = juce::jlimit (0.0, 1.0, b);
    // The tiny allowance lets a range of exactly 1% through when p + g - p rounds to just under
    // 0.01. A refused range leaves the old one in place.
    if (b - a < 0.01 - 1.0e-12 || (a == start && b == end))
        return false;
    start = a;
    end = b;
    return true;
}

bool EnvelopeWindow::zoomAround (double d, double f)
{
    d = juce::jlimit (0.0, 1.0, d);
    const double span = end - start, next = juce::jlimit (0.01, 1.0, span * f);
    // The time under the point is start + span * d, and the new start puts it at the same
    // fraction: 0..1 zoomed by 0.8 around 0.5 gives 0.1..0.9. Near either end propose shifts the
    // range, and then the point does move.
    return propose (start + span * d - next * d, next);
}

//==============================================================================
EnvelopeView::EnvelopeView()
{
    setTitle ("Operator envelopes");
    setDescription ("The six operator envelope generators, as they run for a note held at middle C");
    setTooltip ("Operator envelopes for a note at middle C, held until every operator has settled, then released at the "
                "dashed line. Click a curve to select its operator. Drag sideways to move in time, drag up/down or "
                "scroll to zoom, click twice to see everything.");
    setWantsKeyboardFocus (true);
    // Polling every 50 ms picks up edits to the voice without the editor having to announce them.
    startTimer (50);
}

EnvelopeView::~EnvelopeView() { stopTimer(); }

float EnvelopeView::plotHeight() const
{
    // The fixed margins add up to 35 px of the component's height: 135 px leave a plot of 100,
    // from y = 18 to 118. Each subtraction stops at 0, so a tiny component gives an empty plot and
    // not a negative one.
    const float ih = (float) juce::jmax (getHeight() - 6, 0);
    return juce::jmax (juce::jmax (juce::jmax (ih - 13.0f, 0.0f) - 12.0f, 0.0f) - 4.0f, 0.0f);
}

float EnvelopeView::yOf (float db) const
{
    const float ph = plotHeight();
    // Levels from -95.25 dB at the bottom to 0 at the top are spread evenly: with a plot 100 px
    // high, -24 dB lies at about y = 43. Lower levels rest on the bottom line.
    return 18.0f + ph - ph * (juce::jlimit (-95.25f, 0.0f, db) + 95.25f) / 95.25f;
}

float EnvelopeView::xOf (double t) const
{
    const double t0 = shown.total * window.start, t1 = shown.total * window.end;
    // The result is not limited to the plot: a time outside the window gets an x outside it, so
    // callers check the range first.
    return 10.0f + (float) ((t - t0) / juce::jmax (t1 - t0, 0.000001)) * plotWidth();
}

void EnvelopeView::refresh()
{
    if (! voice)
        return;
    const auto v = voice();
    std::array<juce::uint8, 60> next {};
    for (int op = 0; op < 6; ++op)
    {
        // Ten bytes an operator: the eight rates and levels, then the output level and the rate
        // scaling. A further voice byte used by the simulation must join this key, or editing it
        // would leave old curves on screen.
        const auto* b = v.data() + 21 * (5 - op);
        std::copy (b, b + 8, next.begin() + op * 10);
        next[(size_t) (op * 10 + 8)] = b[16];
        next[(size_t) (op * 10 + 9)] = b[13];
    }
    const auto nextName = nameOf (v);
    // Without `valid`, a first voice whose bytes are all zero and whose name is blank would match
    // the initial key and never be simulated.
    if (valid && next == key && nextName == name)
        return;
    key = next;
    valid = true;
    shown = simulateEnvelopeTraces (v);
    // A new name shows the whole time again, while an edit to an envelope under the same name
    // keeps the current zoom.
    if (nextName != name)
        window = {};
    name = nextName;
    repaint();
}

void EnvelopeView::chooseOperator (int index)
{
    index = juce::jlimit (0, 5, index);
    if (index != selectedOperator)
    {
        selectedOperator = index;
        repaint();
    }
    // Called even when the index is unchanged, so a handler that calls chooseOperator again would
    // recurse without end.
    if (operatorChosen)
        operatorChosen (index);
}

// Takes the highest level in the column's time slice, so a short peak survives when many samples
// share a pixel: 4 s over 400 px are 15 samples a column. Zoomed in, neighbouring columns may read
// the same sample, and columns past the end of the trace repeat its last level.
float EnvelopeView::peakLevelInColumn (int op, int column) const
{
    const auto& trace = shown.levels[(size_t) op];
    if (trace.empty())
        return -96.0f;
    const double c = juce::jmax (plotWidth(), 1.0f), t0 = shown.total * window.start;
    const double span = shown.total * (window.end - window.start);
    const auto last = (long) trace.size() - 1;
    const long first = (long) std::floor ((t0 + column * span / c) / dt);
    const long stop = juce::jmax ((long) std::floor ((t0 + (column + 1) * span / c) / dt), first + 1);
    float peak = -96.0f;
    for (long i = first; i < stop; ++i)
        peak = juce::jmax (peak, trace[(size_t) juce::jlimit (0L, last, i)]);
    return peak;
}

int EnvelopeView::badgeAt (juce::Point<float> p) const
{
    const float iw = (float) juce::jmax (getWidth() - 6, 0);
    for (int k = 0; k < 6; ++k)
    {
        // The same position as in paint, and the two must change together. The hit areas are 13 px
        // wide at a spacing of 11, so they overlap, and the lower number wins there.
        const float bx = iw - 3.0f - (float) (6 - k) * 11.0f;
        if (p.x >= bx - 1.0f && p.x < bx + 12.0f && p.y >= 4.0f && p.y < 17.0f)
            return k;
    }
    return -1;
}

int EnvelopeView::operatorAt (juce::Point<float> p) const
{
    const int column = juce::jlimit (0, juce::jmax ((int) plotWidth() - 1, 0), (int) (p.x - 10.0f));
    int best = -1;
    float nearest = 12.0f;
    for (int op = 0; op < 6; ++op)
    {
        if (! shown.active[(size_t) op])
            continue;
        // Only the vertical distance in the pointer's column counts. The comparison is strict, so
        // of two equally near curves the lower operator is chosen.
        const float distance = std::abs (yOf (peakLevelInColumn (op, column)) - p.y);
        if (distance < nearest)
        {
            nearest = distance;
            best = op;
        }
    }
    return best;
}

void EnvelopeView::mouseDown (const juce::MouseEvent& e)
{
    dragging = badgePressed = false;
    if (const int k = badgeAt (e.position); k >= 0)
    {
        badgePressed = true;
        chooseOperator (k);
        return;
    }
    // A drag is worked out from these values at the press, not from the previous event, so
    // rounding does not build up and moving back restores the view.
    pressFraction = juce::jlimit (0.0, 1.0, (e.position.x - 10.0) / juce::jmax (plotWidth(), 1.0f));
    pressStart = window.start;
    pressWidth = window.end - window.start;
}

void EnvelopeView::mouseDrag (const juce::MouseEvent& e)
{
    if (badgePressed || (! dragging && juce::roundToInt (e.position.getDistanceFrom (e.mouseDownPosition)) < 4))
        return;
    dragging = true;
    const auto moved = e.position - e.mouseDownPosition;
    // Vertical movement scales the width exponentially: about 58 px down doubles it, 58 px up
    // halves it.
    const double g = juce::jlimit (0.01, 1.0, pressWidth * std::exp (juce::roundToInt (moved.y) * 0.012));
    const double f = juce::jlimit (0.0, 1.0, pressFraction + juce::roundToInt (moved.x) / juce::jmax (plotWidth(), 1.0f));
    // Keeps the time that was pressed under the pointer. With a window of 0.2..0.6 pressed in the
    // middle (0.4), moving right by a quarter of the plot gives 0.4 - 0.75 * 0.4 = 0.1, so
    // 0.1..0.5.
    applyWindow (window.propose (pressStart + pressFraction * pressWidth - f * g, g));
}

void EnvelopeView::mouseUp (const juce::MouseEvent& e)
{
    // Curves are chosen on release, because only then is it known that the press was not a drag;
    // badges have already been handled on the press.
    if (badgePressed || dragging)
        return;
    if (const int op = operatorAt (e.position); op >= 0)
        chooseOperator (op);
}

void EnvelopeView::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (badgeAt (e.position) < 0)
        applyWindow (window.setRange (0.0, 1.0));
}

void EnvelopeView::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& w)
{
    const double width = window.end - window.start;
    // The stronger axis decides, so a slanted swipe does not pan and zoom at once. A vertical
    // delta of 0.25 narrows the window to 85%.
    if (std::abs (w.deltaX) > std::abs (w.deltaY))
        applyWindow (window.propose (window.start - w.deltaX * width * 0.5, width));
    else
        applyWindow (window.zoomAround ((e.position.x - 10.0) / juce::jmax (plotWidth(), 1.0f), std::pow (0.85, 4.0 * w.deltaY)));
}

void EnvelopeView::mouseMagnify (const juce::MouseEvent& e, float scale)
{
    applyWindow (window.zoomAround ((e.position.x - 10.0) / juce::jmax (plotWidth(), 1.0f), 1.0 / juce::jmax (scale, 0.01f)));
}

bool EnvelopeView::keyPressed (const juce::KeyPress& key)
{
    const double width = window.end - window.start;
    if (key == juce::KeyPress::homeKey)
        applyWindow (window.setRange (0.0, 1.0));
    else if (key == juce::KeyPress::leftKey || key == juce::KeyPress::rightKey)
        applyWindow (window.propose (window.start + (key == juce::KeyPress::leftKey ? -0.1 : 0.1) * width, width));
    else if (key == juce::KeyPress::upKey || key == juce::KeyPress::downKey)
    {
        const float pw = plotWidth(); // around the plot's middle, 10 + pw / 2
        // 0.8 and 1.25 are reciprocals, so up followed by down gives the old width back unless a
        // limit was met.
        applyWindow (window.zoomAround ((pw / 2.0) / juce::jmax (pw, 1.0f), key == juce::KeyPress::upKey ? 0.8 : 1.25));
    }
    else
        return false;
    // A handled key counts as used even when the window was already at its limit, so it is not
    // passed on.
    return true;
}

void EnvelopeView::paint (juce::Graphics& g)
{
    const float W = (float) getWidth(), H = (float) getHeight();
    const float iw = juce::jmax (W - 6.0f, 0.0f), ih = juce::jmax (H - 6.0f, 0.0f);
    const float pw = plotWidth(), ph = plotHeight(), pb = 18.0f + ph;
    const double t0 = shown.total * window.start, t1 = shown.total * window.end;
    g.setColour (juce::Colour (palette::nearBlack));
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 6.0f);
    fillScreenGradient (g, { 3.0f, 3.0f, iw, ih }, 4.0f);

    g.setColour (mint.withAlpha (0.07f));
    if (pw > 0.0f)
        for (float db : { -24.0f, -48.0f, -72.0f })
            g.fillRect (10.0f, (float) juce::roundToInt (yOf (db)), pw, 1.0f);

    g.setFont (juce::Font (9.0f));
    double step = 20.0;
    // Picks the smallest step that leaves at most four intervals: 3 s of view give 0.75, hence 1
    // s. Views longer than 40 s keep the 20 s step.
    for (double s : { 0.005, 0.01, 0.02, 0.025, 0.05, 0.1, 0.2, 0.25, 0.5, 1.0, 2.0, 2.5, 5.0, 10.0 })
        if (s >= (t1 - t0) / 4.0)
        {
            step = s;
            break;
        }
    for (double t = std::ceil (t0 / step) * step; t <= t1 + 0.000001; t += step)
    {
        const float x = xOf (t);
        if (pb > 18.0f)
        {
            g.setColour (mint.withAlpha ((juce::uint8) 18));
            g.fillRect ((float) juce::roundToInt (x), 18.0f, 1.0f, pb - 18.0f);
        }
        g.setColour (mint.withAlpha ((juce::uint8) 135));
        // Centred under its line, but with its letters inside the screen,
        // whose edge the last one would otherwise run into.
        const auto label = gridLabel (t);
        const float half = std::ceil (g.getCurrentFont().getStringWidthFloat (label) / 2.0f);
        const float centre = juce::jmax (3.0f + 2.0f + half, juce::jmin (x, 3.0f + iw - 2.0f - half));
        g.drawText (label, juce::Rectangle<float> (centre - 24.0f, pb + 1.0f, 48.0f, 10.0f),
                    juce::Justification::centred, false);
    }

    if (t0 <= shown.keyOff && shown.keyOff <= t1)
    {
        const float k = xOf (shown.keyOff);
        g.setColour (mint.withAlpha (0.35f));
        const float dashes[] = { 3.0f, 3.0f };
        g.drawDashedLine ({ k, 16.0f, k, pb }, dashes, 2, 1.0f);
        // Keeps the label between the caption, which ends at x = 99, and the badges, which begin
        // at iw - 69. When there is no room for both, the left limit wins.
        const float left = k - 22.0f < 103.0f ? 103.0f : juce::jmin (juce::jmax (iw - 117.0f, 103.0f), k - 22.0f);
        g.setColour (mint.withAlpha (0.5f));
        g.drawText ("KEY OFF", juce::Rectangle<float> (left, 5.0f, 44.0f, 10.0f), juce::Justification::centred, false);
    }

    const auto curvePath = [&] (int op) {
        juce::Path path;
        const int columns = juce::jmax ((int) pw, 1);
        for (int i = 0; i <= columns; ++i)
        {
            const juce::Point<float> p (10.0f + (float) i, yOf (peakLevelInColumn (op, i)));
            // A view from key-on starts on the bottom line so that the attack's rise is visible; a
            // view that begins later starts on the curve, since a rise there would be false.
            if (i == 0 && window.start > 0.0)
                path.startNewSubPath (p);
            else
            {
                if (i == 0)
                    path.startNewSubPath (10.0f, pb);
                path.lineTo (p);
            }
        }
        return path;
    };
    const juce::PathStrokeType::JointStyle curved = juce::PathStrokeType::curved;
    for (int op = 0; op < 6; ++op)
        if (shown.active[(size_t) op] && op != selectedOperator)
        {
            g.setColour (mint.withAlpha ((juce::uint8) 158));
            g.strokePath (curvePath (op), juce::PathStrokeType (1.2f, curved, juce::PathStrokeType::rounded));
        }
    bool anyActive = false;
    for (bool a : shown.active)
        anyActive = anyActive || a;
    if (shown.active[(size_t) selectedOperator])
    {
        // Drawn after the others so that it lies on top. The wide, faint strokes come before the
        // thin one and form a glow around it.
        const auto path = curvePath (selectedOperator);
        auto filled = path;
        filled.lineTo (10.0f + pw, pb);
        filled.lineTo (10.0f, pb);
        filled.closeSubPath();
        g.setGradientFill (juce::ColourGradient (mint.withAlpha ((juce::uint8) 26), 0.0f, 18.0f, mint.withAlpha ((juce::uint8) 0), 0.0f, pb, false));
        g.fillPath (filled);
        for (const auto& [thickness, alpha] : { std::pair { 9.0f, 0.035f }, { 6.0f, 0.06f }, { 3.5f, 0.12f } })
        {
            g.setColour (mint.withAlpha (alpha));
            g.strokePath (path, juce::PathStrokeType (thickness, curved, juce::PathStrokeType::rounded));
        }
        g.setColour (juce::Colour (0xff97ffbe));
        g.strokePath (path, juce::PathStrokeType (1.6f, curved, juce::PathStrokeType::rounded));
    }
    if (! anyActive)
    {
        g.setColour (mint.withAlpha ((juce::uint8) 135));
        g.setFont (juce::Font (11.0f));
        g.drawText ("every operator is at level 0", juce::Rectangle<float> (10.0f, 18.0f, pw, ph), juce::Justification::centred, false);
    }

    g.setColour (mint.withAlpha ((juce::uint8) 135));
    g.setFont (juce::Font (9.0f));
    g.drawText ("Envelope Generator", juce::Rectangle<float> (9.0f, 5.0f, 90.0f, 10.0f), juce::Justification::centredLeft, false);
    g.setFont (juce::Font (10.0f, juce::Font::bold));
    for (int k = 0; k < 6; ++k)
    {
        const float bx = iw - 3.0f - (float) (6 - k) * 11.0f;
        // An operator at output level 0 stays this faint even when it is the selected one,
        // matching its missing curve.
        float alpha = 0.18f;
        if (shown.active[(size_t) k] && k == selectedOperator)
        {
            g.setColour (mint.withAlpha ((juce::uint8) 36));
            g.fillRoundedRectangle (bx + 0.5f, 5.5f, 10.0f, 10.0f, 2.0f);
            alpha = 1.0f;
        }
        else if (shown.active[(size_t) k])
            alpha = 0.6f;
        g.setColour (mint.withAlpha (alpha));
        g.drawText (juce::String (k + 1), juce::Rectangle<float> (bx, 5.0f, 11.0f, 11.0f), juce::Justification::centred, false);
    }

    if (window.start > 0.0005 || window.end < 0.9995)
    {
        g.setColour (mint.withAlpha ((juce::uint8) 31));
        g.fillRect (10.0f, ih, pw, 1.6f);
        g.setColour (amber.withAlpha ((juce::uint8) 230));
        // The bar marks the shown part of the whole time and is at least 2 px wide, so it can
        // still be seen at 1% zoom.
        g.fillRect (10.0f + (float) window.start * pw, ih, juce::jmax ((float) (window.end - window.start) * pw, 2.0f), 1.6f);
    }
    if (hasKeyboardFocus (false))
    {
        g.setColour (amber.withAlpha ((juce::uint8) 153));
        g.drawRoundedRectangle (0.5f, 0.5f, juce::jmax (W - 1.0f, 0.0f), juce::jmax (H - 1.0f, 0.0f), 6.0f, 1.0f);
    }
}
} // namespace brvl_opaltone::opltui
