/*
 * Draws and lays out the voice editor's parts: the two-line display with its number, the algorithm
 * diagram, the operator and global panels with their knobs and readouts, and the keyboard that
 * marks sounding notes. The panels get their sliders from a factory, by parameter index, and keep
 * pointers to them by offset or index, so the sliders themselves are the state that readouts and
 * scopes look up through small callbacks. Timers drive the refreshing, and the operator readouts
 * and the keyboard repaint after a change. Layout results such as column widths, edges and label
 * areas are stored in resized() and used by paint(), so the two must agree. The free functions
 * between them turn raw parameter values into frequencies, times, decibels and text without
 * touching a component.
 */
#include "hosted/opaltone/interface/VoiceWidgets.h"

#include "engine/KeyboardArrows.h"
#include "engine/ReadableColour.h"

#include "hosted/opaltone/native/NativeFmVoice.h"
#include "hosted/opaltone/rack/RackText.h"
#include "modules/envutil/DXEnvelope.h"
#include "modules/envutil/DXViews.h"

#include <cmath>
#include <cstring>

namespace brvl_opaltone::opltui
{
namespace
{
const juce::Colour cream (palette::cream), amber (palette::amber), dim (palette::dim), mint (palette::mint);

void drawLcdText (juce::Graphics& g, const char* text, juce::Rectangle<float> area)
{
    // At most the sixteen characters a line holds, terminator or not.
    g.drawText (juce::String (text, (size_t) juce::jmin<size_t> (std::strlen (text), 16)), area,
                juce::Justification::centredLeft, false);
}

const juce::StringArray curveNames { "-LIN", "-EXP", "+EXP", "+LIN" }, modeNames { "RATIO", "FIXED" };

// Rounds the slider value to an index and clamps it, so a value outside the list shows the nearest
// end: 3 in curveNames gives "+LIN", and so would 4.
juce::String namedValue (const juce::StringArray& names, double v) { return names[juce::jlimit (0, names.size() - 1, juce::roundToInt (v))]; }


} // namespace

//==============================================================================
LcdComponent::LcdComponent()
{
    setTitle ("Opaltone display");
    // Clicks pass through to whatever lies behind the display.
    setInterceptsMouseClicks (false, false);
    startTimer (50);
}

void LcdComponent::refresh()
{
    // Sixteen characters and a terminator for each line, zeroed first so that a line filled only
    // in part still ends properly.
    char next[2][17] {};
    const bool isReady = ready && ready();
    if (isReady && fillLines)
        fillLines (next[0], next[1]);
    else
    {
        // Until the source is ready, or when no fillLines is set, the boot text is shown instead.
        // Sixteen bytes are copied without a terminator.
        std::memcpy (next[0], bootLines[0], 16);
        std::memcpy (next[1], bootLines[1], 16);
    }
    // Set after both branches, since either may have filled all sixteen places; the loop below and
    // the text drawing depend on an end being there.
    next[0][16] = next[1][16] = 0;
    // The display's own glyphs (user characters 0..7, the upper half of its
    // font) have no text of their own here: each shows as a blank.
    for (auto& line : next)
        for (int i = 0; i < 16 && line[i] != 0; ++i)
            if ((unsigned char) line[i] < 32 || (unsigned char) line[i] > 126)
                line[i] = ' ';
    std::memcpy (lines, next, sizeof (lines));
    // Without a source the number is 0, which lcdNumberDigits turns into two blanks.
    shownProgram = programNumber ? programNumber() : 0;
    shownReady = isReady;
}

// Bit i of the mask belongs to entry i of the segments table in drawSevenSegmentDigit. The digit 1
// is 0x06, bits 1 and 2, which are the two upright bars on the right.
int sevenSegmentMask (int digit) noexcept
{
    // Bits a..g from bit 0; a blank (any other value) lights nothing.
    static constexpr int masks[10] = { 0x3f, 0x06, 0x5b, 0x4f, 0x66, 0x6d, 0x7d, 0x07, 0x7f, 0x6f };
    return juce::isPositiveAndBelow (digit, 10) ? masks[digit] : 0;
}

namespace
{
void drawSevenSegmentDigit (juce::Graphics& g, juce::Rectangle<float> cell, int digit)
{
    const juce::Colour led (0xffff5a44);
    const float x = cell.getX(), y = cell.getY(), w = cell.getWidth(), h = cell.getHeight(), t = 0.16f * w;
    struct Segment
    {
        bool horizontal;
        float cx, cy;
    };
    // Bar centres as fractions of the cell, in the order a to g: top, upper right, lower right,
    // bottom, lower left, upper left, middle. Changing the order here means changing the masks
    // too.
    const Segment segments[7] = {
        { true, 0.5f, 0.08f },   { false, 0.85f, 0.28f }, { false, 0.85f, 0.72f }, { true, 0.5f, 0.92f },
        { false, 0.15f, 0.72f }, { false, 0.15f, 0.28f }, { true, 0.5f, 0.5f },
    };
    const int lit = sevenSegmentMask (digit);
    for (int i = 0; i < 7; ++i)
    {
        const auto& s = segments[i];
        const float cx = x + s.cx * w, cy = y + s.cy * h;
        const auto r = s.horizontal ? juce::Rectangle<float> (cx - 0.35f * w, cy - t / 2.0f, 0.7f * w, t)
                                    : juce::Rectangle<float> (cx - t / 2.0f, cy - 0.21f * h, t, 0.42f * h);
        // Unlit bars are still drawn, at about a tenth of full strength, so a blank digit shows as
        // a faint 8.
        g.setColour (((lit >> i) & 1) != 0 ? led : led.withAlpha ((juce::uint8) 26));
        g.fillRoundedRectangle (r, 0.4f * t);
    }
}
} // namespace

void LcdComponent::paint (juce::Graphics& g)
{
    // Fetches the text again so that a repaint from any cause shows the current lines, not those
    // of the last refresh.
    refresh();
    // A margin of 2 on every side; the limits at zero here and below keep a very small component
    // from producing negative sizes.
    const float W = juce::jmax ((float) getWidth() - 4.0f, 0.0f), H = juce::jmax ((float) getHeight() - 4.0f, 0.0f);
    g.setColour (juce::Colour (palette::nearBlack));
    g.fillRoundedRectangle (2.0f, 2.0f, W, H, 6.0f);
    // The number's two red digits stand at the right, straight on the bezel.
    const float n = juce::jmin (W, 1.5f * H), gap = W - n, s = gap - juce::jmin (gap, 4.0f);
    fillScreenGradient (g, { 6.0f, 6.0f, juce::jmax (s - 8.0f, 0.0f), juce::jmax (H - 8.0f, 0.0f) }, 4.0f);
    // The text sits 8 inside the screen. With s at 272 and H at 80 the text area is 248 x 56,
    // which gives two lines of 28 and a font height of 22.4.
    const float tw = juce::jmax (s - 24.0f, 0.0f), th = juce::jmax (H - 24.0f, 0.0f);
    g.setColour (mint);
    g.setFont (juce::Font (juce::Font::getDefaultMonospacedFontName(), 0.4f * th, juce::Font::plain));
    drawLcdText (g, lines[0], { 14.0f, 14.0f, tw, th / 2.0f });
    drawLcdText (g, lines[1], { 14.0f, 14.0f + th / 2.0f, tw, th - th / 2.0f });

    // The voice number shows while the firmware boots too.
    const auto digits = lcdNumberDigits (shownProgram);
    // A blank becomes -1, for which sevenSegmentMask lights nothing. lcdNumberDigits returns two
    // characters in every case, so both indexes are valid.
    const auto digitAt = [&digits] (int i) { return juce::CharacterFunctions::isDigit (digits[i]) ? digits[i] - '0' : -1; };
    // The digits split the number area in half, less 3 on either side of each. With n at 120, m is
    // 108 and each digit cell is 48 wide.
    const float x0 = W - n + 8.0f, m = juce::jmax (n - 12.0f, 0.0f), o = juce::jmax (H - 12.0f, 0.0f);
    drawSevenSegmentDigit (g, { x0 + 3.0f, 11.0f, juce::jmax (m / 2.0f - 6.0f, 0.0f), juce::jmax (o - 6.0f, 0.0f) },
                           digitAt (0));
    drawSevenSegmentDigit (g, { x0 + m / 2.0f + 3.0f, 11.0f, juce::jmax (m - m / 2.0f - 6.0f, 0.0f), juce::jmax (o - 6.0f, 0.0f) },
                           digitAt (1));
}

//==============================================================================
std::array<int, 6> AlgorithmDiagram::depths (int algorithm)
{
    // Bit j of row[k] means that operator j modulates operator k, so j must stand at least one row
    // above k. Six passes are enough for the longest chain of six operators, whatever order their
    // numbers come in, and the fixed count ends the search in any case. A chain 6 > 5 > 4 > 3
    // gives operator 3 depth 0 and operator 6 depth 3.
    const auto& row = dxAlgorithmTable()[(size_t) juce::jlimit (0, 31, algorithm)];
    std::array<int, 6> depth {};
    for (int pass = 0; pass < 6; ++pass)
        for (int j = 0; j < 6; ++j)
            for (int k = 0; k < 6; ++k)
                if (((row[(size_t) k] >> j) & 1) != 0)
                    depth[(size_t) j] = juce::jmax (depth[(size_t) j], depth[(size_t) k] + 1);
    return depth;
}

// Gives each operator its own column and a row by its depth, with depth 0 just above the bus line.
// Boxes are narrower than a column, so neighbours never touch.
std::array<juce::Rectangle<float>, 6> AlgorithmDiagram::layout (int algorithm, float W, float H)
{
    const auto depth = depths (algorithm);
    int deepest = 0;
    for (int d : depth)
        deepest = juce::jmax (deepest, d);
    const float innerW = juce::jmax (W - 4.0f, 0.0f), innerH = juce::jmax (H - 10.0f, 0.0f);
    const float cw = innerW / 6.0f, bw = juce::jmin (innerW / 6.4f, 34.0f);
    // With H at 130 and a deepest row of 3, innerH is 120 and the box height is 24 (120 / 4 - 5 =
    // 25, capped). The step is then (120 - 24 - 6) / 3 = 30, so the tops run from 101 at depth 0
    // up to 11 at depth 3.
    const float bh = juce::jmin (innerH / (float) (deepest + 1) - 5.0f, 24.0f);
    // When all operators are carriers there is a single row, and the test avoids dividing by zero.
    // Otherwise the top row begins at 11, which leaves room above it for the feedback loop.
    const float busY = innerH + 8.0f, step = deepest > 0 ? (innerH - bh - 6.0f) / (float) deepest : 0.0f;
    std::array<juce::Rectangle<float>, 6> boxes;
    for (int i = 0; i < 6; ++i)
    {
        const float cx = 2.0f + ((float) i + 0.5f) * cw;
        boxes[(size_t) i] = { cx - bw / 2.0f, busY - 3.0f - bh - (float) depth[(size_t) i] * step, bw, bh };
    }
    return boxes;
}

namespace
{
void drawArrowLine (juce::Graphics& g, juce::Point<float> p1, juce::Point<float> p2, juce::Colour colour)
{
    g.setColour (colour);
    g.drawLine ({ p1, p2 }, 1.4f);
    // The head's two back corners lie 4 from the tip, turned 0.5 radians to either side of the
    // line's own direction, so it fits a line at any slope.
    const float theta = std::atan2 (p2.y - p1.y, p2.x - p1.x);
    juce::Path head;
    head.addTriangle (p2, { p2.x - 4.0f * std::cos (theta - 0.5f), p2.y - 4.0f * std::sin (theta - 0.5f) },
                      { p2.x - 4.0f * std::cos (theta + 0.5f), p2.y - 4.0f * std::sin (theta + 0.5f) });
    g.fillPath (head);
}
} // namespace

AlgorithmDiagram::AlgorithmDiagram()
{
    setTitle ("Algorithm routing");
    startTimer (66);
}

AlgorithmDiagram::~AlgorithmDiagram() { stopTimer(); }

void AlgorithmDiagram::paint (juce::Graphics& g)
{
    const float W = (float) getWidth(), H = (float) getHeight();
    const int alg = juce::jlimit (0, 31, algorithm ? algorithm() : 0);
    // With no source all levels are 0 and the boxes are drawn unlit.
    const auto levels = outputLevels ? outputLevels() : std::array<int, 6> {};
    const auto& row = dxAlgorithmTable()[(size_t) alg];
    const auto boxes = layout (alg, W, H);
    // The same bus height that layout() uses; if one changes, the other must follow or the
    // carriers' arrows miss the line.
    const float busY = juce::jmax (H - 10.0f, 0.0f) + 8.0f;
    // Entry 6 of the row is a bit mask of the operators that reach the output.
    const auto isCarrier = [&row] (int k) { return ((row[6] >> k) & 1) != 0; };

    g.setColour (juce::Colour (palette::darkAmber));
    g.drawLine (2.0f, busY, juce::jmax (W - 2.0f, 2.0f), busY, 1.2f);
    // Arrows and the feedback loop are drawn before the boxes, so the boxes and their numbers stay
    // on top where lines cross them.
    for (int i = 0; i < 6; ++i)
    {
        const auto& b = boxes[(size_t) i];
        if (isCarrier (i))
            drawArrowLine (g, { b.getCentreX(), b.getBottom() }, { b.getCentreX(), busY }, juce::Colour (palette::darkAmber));
        // The same bits as in depths(), read the other way round: for modulator i, find each
        // operator j that it feeds, and draw from the bottom of i to the top of j.
        for (int j = 0; j < 6; ++j)
            if (((row[(size_t) j] >> i) & 1) != 0)
                drawArrowLine (g, { b.getCentreX(), b.getBottom() },
                               { boxes[(size_t) j].getCentreX(), boxes[(size_t) j].getY() }, amber.withAlpha ((juce::uint8) 217));
    }

    // The feedback loop leaves the source's bottom and comes round its right side into the destination's top.
    const int fbSource = juce::jlimit (0, 5, (int) row[7]), fbDest = juce::jlimit (0, 5, (int) row[8]);
    const auto& s = boxes[(size_t) fbSource];
    const auto& d = boxes[(size_t) fbDest];
    // The upright part runs 6 to the right of whichever box is further right, so it clears both.
    // If source and destination are the same operator, this is simply 6 past that box.
    const float x = juce::jmax (s.getX(), d.getX()) + s.getWidth() + 6.0f;
    juce::Path corners;
    corners.startNewSubPath (s.getCentreX(), s.getBottom());
    corners.lineTo (s.getCentreX(), s.getBottom() + 5.0f);
    corners.lineTo (x, s.getBottom() + 5.0f);
    corners.lineTo (x, d.getY() - 6.0f);
    corners.lineTo (d.getCentreX(), d.getY() - 6.0f);
    // The line stops 3.5 above the box and the arrow head, drawn below, covers its end and carries
    // on to 0.5 above the box.
    corners.lineTo (d.getCentreX(), d.getY() - 3.5f);
    const auto loop = corners.createPathWithRoundedCorners (3.0f);
    // Levels 1 to 7 get a solid line that grows stronger; a dashed one can come only from the
    // default style returned for 0.
    const auto style = feedbackLoopStyle (feedback ? feedback() : 0);
    const auto loopColour = mint.withAlpha ((juce::uint8) juce::roundToInt (style.alpha * 255.0f));
    g.setColour (loopColour);
    const juce::PathStrokeType stroke (style.thickness, juce::PathStrokeType::mitered, juce::PathStrokeType::butt);
    if (style.dashed)
    {
        const float dashes[2] = { 2.5f, 2.0f };
        juce::Path dashed;
        stroke.createDashedStroke (dashed, loop, dashes, 2);
        g.fillPath (dashed);
    }
    else
        g.strokePath (loop, stroke);
    juce::Path head;
    head.addTriangle (d.getCentreX(), d.getY() - 0.5f, d.getCentreX() - 3.0f, d.getY() - 4.5f, d.getCentreX() + 3.0f,
                      d.getY() - 4.5f);
    g.fillPath (head);

    g.setFont (juce::Font (12.0f, juce::Font::bold));
    for (int i = 0; i < 6; ++i)
    {
        const auto& b = boxes[(size_t) i];
        // Two separate signs: the fill tells carriers from modulators, while the bright outline
        // and number tell whether the operator's output level is above 0.
        const bool carrier = isCarrier (i), lit = levels[(size_t) i] > 0;
        g.setColour (juce::Colour (carrier ? palette::darkAmber : palette::body));
        g.fillRoundedRectangle (b, 4.0f);
        g.setColour (lit ? amber : juce::Colour (palette::nearBlack));
        g.drawRoundedRectangle (b.getX() + 0.5f, b.getY() + 0.5f, juce::jmax (b.getWidth() - 1.0f, 0.0f),
                                juce::jmax (b.getHeight() - 1.0f, 0.0f), 4.0f, carrier ? 1.6f : 1.0f);
        g.setColour (lit ? cream : dim);
        g.drawText (juce::String (i + 1), b, juce::Justification::centred, true);
    }
}

AlgorithmCard::AlgorithmCard()
{
    // The card itself ignores the mouse while its knobs, button and diagram can still receive it.
    setInterceptsMouseClicks (false, true);
    configureKnob (algorithmKnob, "Algorithm (1-32)", 31, look);
    // Raw 0 is algorithm 1, a real choice and not an "off" position.
    algorithmKnob.getProperties().set (litAtZeroProperty(), true);
    configureKnob (feedbackKnob, "Feedback (0-7)", 7, look);
    configureToggle (keySync, "Key Sync", "Oscillator Key Sync", look);
    keySync.setTooltip ("Oscillator Key Sync: when on, every note starts its operators from the same point in their "
                        "cycle, so each note attacks the same way");
    for (juce::Component* c : { (juce::Component*) &diagram, (juce::Component*) &algorithmKnob,
                                (juce::Component*) &feedbackKnob, (juce::Component*) &keySync })
        addAndMakeVisible (*c);
}

AlgorithmCard::~AlgorithmCard()
{
    // JUCE requires a LookAndFeel to outlive its use by components, so the controls let go of the
    // card's own one before the members are destroyed.
    for (juce::Component* c : { (juce::Component*) &algorithmKnob, (juce::Component*) &feedbackKnob,
                                (juce::Component*) &keySync })
        c->setLookAndFeel (nullptr);
}

void AlgorithmCard::paint (juce::Graphics& g)
{
    paintCardFrame (g, getWidth(), getHeight(), "GLOBAL  |  ALGORITHM");
    g.setColour (dim);
    g.setFont (juce::Font (12.0f));
    g.drawText ("Algorithm", algorithmLabel, juce::Justification::centredLeft, true);
    g.drawText ("Feedback", feedbackLabel, juce::Justification::centredLeft, true);
}

void AlgorithmCard::resized()
{
    auto area = getLocalBounds();
    area.removeFromTop (juce::jmin (area.getHeight(), 24));
    area = area.reduced (8, 4);
    auto row = area.removeFromTop (juce::jmin (area.getHeight(), 30));
    // Cuts the next piece from the left of the row, never more than is left, so in a narrow card
    // the later controls shrink to nothing. The fixed pieces add up to 204 and the Key Sync button
    // gets the remainder.
    const auto take = [&row] (int width) { return row.removeFromLeft (juce::jmin (row.getWidth(), width)); };
    algorithmLabel = take (60);
    algorithmKnob.setBounds (take (30));
    take (14);
    feedbackLabel = take (56);
    feedbackKnob.setBounds (take (30));
    take (14);
    keySync.setBounds (row);
    area.removeFromTop (juce::jmin (area.getHeight(), 4));
    diagram.setBounds (area);
}

//==============================================================================
OperatorPanel::OperatorPanel (int operatorNumber, int blockIndex, const SliderFactory& makeSlider)
    : number (operatorNumber), block (blockIndex)
{
    // `offset` is the parameter's place in an operator's block of 21, and `group` chooses one of
    // the three groups of columns that resized() lays out.
    struct Knob
    {
        const char *label, *name;
        int offset, maximum, group;
    };
    // The order matters within a group: resized() fills its rows from left to right in this order,
    // so in group 2 the four rates stand above the four levels. Moving an entry moves its knob.
    static const Knob knobs[] = {
        { "Coarse", "Frequency Coarse", 18, 31, 0 },
        { "Fine Tune", "Frequency Fine", 19, 99, 0 },
        { "Detune", "Detune (7 = centre)", 20, 14, 0 },
        { "Osc Mode", "Oscillator Mode (0 ratio / 1 fixed)", 17, 1, 1 },
        { "Amp Mod Sens", "Amplitude Mod Sensitivity", 14, 3, 1 },
        { "Vel Sens", "Key Velocity Sensitivity", 15, 7, 1 },
        { "Attack Rate", "EG Rate 1 (attack)", 0, 99, 2 },
        { "Decay1 Rate", "EG Rate 2 (decay 1)", 1, 99, 2 },
        { "Decay2 Rate", "EG Rate 3 (decay 2)", 2, 99, 2 },
        { "Release Rate", "EG Rate 4 (release)", 3, 99, 2 },
        { "Break Point", "Keyboard Scaling Break Point", 8, 99, 0 },
        { "Left Depth", "Keyboard Scaling Left Depth", 9, 99, 0 },
        { "Right Depth", "Keyboard Scaling Right Depth", 10, 99, 0 },
        { "Left Curve", "Keyboard Scaling Left Curve", 11, 3, 1 },
        { "Right Curve", "Keyboard Scaling Right Curve", 12, 3, 1 },
        { "Rate Scale", "Keyboard Rate Scaling", 13, 7, 1 },
        { "Attack Level", "EG Level 1 (attack)", 4, 99, 2 },
        { "Decay1 Level", "EG Level 2 (decay 1)", 5, 99, 2 },
        { "Sustain Lvl", "EG Level 3 (sustain)", 6, 99, 2 },
        { "Release Lvl", "EG Level 4 (release)", 7, 99, 2 },
    };
    for (const auto& k : knobs)
    {
        const auto name = "OP" + juce::String (number) + " " + k.name;
        // Blocks are 21 parameters long, so block 2 with offset 18 is voice parameter 60. The
        // block index and the operator number shown are separate arguments and need not run the
        // same way.
        auto slider = makeSlider (k.label, name, 0, k.maximum, 21 * block + k.offset);
        // Curves and oscillator mode are stored as small numbers but shown by name.
        if (k.offset == 11 || k.offset == 12)
            slider->slider.textFromValueFunction = [] (double v) { return namedValue (curveNames, v); };
        else if (k.offset == 17)
            slider->slider.textFromValueFunction = [] (double v) { return namedValue (modeNames, v); };
        addAndMakeVisible (*slider);
        // byOffset and groups hold plain pointers, while `sliders` takes ownership two lines on.
        // Moving the owner does not move the slider, so the pointers stay good.
        byOffset[(size_t) k.offset] = slider.get();
        groups[(size_t) k.group].push_back (slider.get());
        sliders.push_back (std::move (slider));
    }
    // The readouts look up the knobs through this panel, so the callback must not be called once
    // the panel is gone.
    readouts.paramSource = [this] (int offset) { return valueAt (offset); };
    readouts.setTitle ("Operator readouts");
    readouts.startTimer (83);
    addAndMakeVisible (readouts);
}

int OperatorPanel::valueAt (int offset) const
{
    // An offset outside the table or without a knob reads as 0, which lets callers run through the
    // whole block without checking.
    if (! juce::isPositiveAndBelow (offset, (int) byOffset.size()) || byOffset[(size_t) offset] == nullptr)
        return 0;
    return (int) byOffset[(size_t) offset]->slider.getValue();
}

juce::String OperatorPanel::frequencyText() const
{
    return frequencyReadoutLines (valueAt (17), valueAt (18), valueAt (19), valueAt (20)).joinIntoString ("\n");
}

namespace
{
juce::String readoutFrequency (double hz)
{
    // From 1000 Hz upwards the unit changes: 440 gives "440.0 Hz" and 2500 gives "2.50 kHz".
    return hz >= 1000.0 ? formatFixed (hz / 1000.0, 2) + " kHz" : formatFixed (hz, 1) + " Hz";
}
} // namespace

// Returns exactly two characters, with blanks for leading zeros: 7 gives " 7", 0 or less gives two
// blanks, and 128 keeps its last two digits, "28".
juce::String lcdNumberDigits (int v)
{
    juce::String digits;
    digits << (v < 10 ? juce::String (" ") : juce::String ((v / 10) % 10));
    digits << (v < 1 ? juce::String (" ") : juce::String (v % 10));
    return digits;
}

FeedbackLoopStyle feedbackLoopStyle (int feedback) noexcept
{
    if (feedback <= 0)
        return {};
    // Scales levels 1 to 7 to a fraction, so 7 gives full opacity and a thickness of 1.6. The cap
    // at 7 keeps opacity at or below 1, which the caller needs when it converts it to a byte.
    const float k = (float) juce::jmin (feedback, 7) / 7.0f;
    return { 0.55f + 0.45f * k, 1.1f + 0.5f * k, false };
}

juce::StringArray frequencyReadoutLines (int mode, int coarse, int fine, int detune)
{
    // Each detune step counts as 1.7 cents from the centre at 7, so 10 gives +5.1 cents and 0
    // gives -11.9.
    const double cents = (juce::jlimit (0, 14, detune) - 7) * 1.7;
    const double detuneRatio = std::pow (2.0, cents / 1200.0);
    const int c = juce::jlimit (0, 31, coarse), f = juce::jlimit (0, 99, fine);
    juce::StringArray lines;
    if (mode != 0)
    {
        // In fixed mode just the two low bits of coarse count and choose the decade, while fine
        // moves within it: coarse 2 and fine 50 give 10^2.5, about 316.2 Hz, and coarse 6 gives
        // the same.
        lines.add ("FIXED  " + readoutFrequency (std::pow (10.0, f / 100.0 + (c & 3)) * detuneRatio));
        lines.add ("on every key");
    }
    else
    {
        const double ratio = brimvale::dxOperatorRatio (c, f); // the single-precision ratio the engine plays
        lines.add ("RATIO  x" + formatFixed (ratio, 2));
        // 440 Hz less nine semitones is about 261.63 Hz, MIDI note 60, which is called C3 here as
        // in the key scaling plot.
        lines.add ("at C3  " + readoutFrequency (440.0 * std::pow (2.0, -0.75) * ratio * detuneRatio));
    }
    lines.add (detune == 7 ? juce::String ("DETUNE centre")
                           : "DETUNE " + juce::String (cents >= 0.0 ? "+" : "") + formatFixed (cents, 1) + " ct");
    return lines;
}

void OperatorPanel::paint (juce::Graphics& g)
{
    paintCardFrame (g, getWidth(), getHeight(), "OPERATOR " + juce::String (number));
    g.setColour (juce::Colour (palette::nearBlack).withAlpha ((juce::uint8) 153));
    for (int column : { 3, 6 })
        g.fillRect (column * columnWidth + 4, separatorTop, 1, separatorHeight);
}

void OperatorPanel::resized()
{
    const int W = getWidth(), H = getHeight();
    // Ten equal columns and three rows below a title of up to 24. At 808 x 332, cw is 80 and rh is
    // 100, with the first row at 28.
    const int hh = juce::jmin (H, 24), a = juce::jmax (H - hh - 8, 0), rh = a / 3, cw = juce::jmax (W - 8, 0) / 10;
    const int top = hh + 4;
    for (size_t group = 0; group < 3; ++group)
    {
        const int columns = group == 2 ? 4 : 3, first = group == 0 ? 0 : group == 1 ? 3 : 6;
        for (size_t i = 0; i < groups[group].size(); ++i)
            groups[group][i]->setBounds (cw * ((int) i % columns + first) + 4, top + rh * ((int) i / columns), cw, rh);
    }
    columnWidth = cw;
    separatorTop = top;
    separatorHeight = 2 * rh;
    // The readouts take the third row plus the pixels lost in dividing by three.
    readouts.setBounds (4, top + 2 * rh, 10 * cw, a - 2 * rh);
    // Measured from the readouts' own left side, which already stands at 4, so the edges line up
    // with the knob columns above without adding it again.
    readouts.edges = { 0, 3 * cw, 6 * cw, 10 * cw };
    readouts.columnWidth = cw;
    readouts.repaint();
}

//==============================================================================
double egSegmentSeconds (double a, double b, double speed) noexcept
{
    // Time for the level to go from a to b, both in dB, at `speed` dB per second, which must be
    // above 0. The answer -1 means that there is nothing to travel; segmentTimeText shows it as
    // "--".
    if (std::abs (b - a) < 0.01)
        return -1.0;
    // Falling is a straight line in dB: from 0 to -48 at 96 dB per second takes 0.5 s.
    if (a > b)
        return (a - b) / speed;
    // A rise begins no lower than -53.1 dB, as if the level jumped there at once; a target at or
    // below that point is reached in no time.
    const double from = juce::jmax (a, -53.1);
    if (b <= from)
        return 0.0;
    // The rise slows as it climbs: its pace at level x is speed * (2 - 0.15625 * x), and this is
    // that pace integrated from start to end. From -53.1 to 0 dB at 96 it takes ln (10.297 / 2) /
    // 15, about 0.109 s. The target must stay below 12.8 dB, where the pace falls to zero and the
    // logarithm has no value.
    return std::log ((2.0 - 0.15625 * from) / (2.0 - 0.15625 * b)) / (0.15625 * speed);
}

juce::String segmentTimeText (double t)
{
    // Tested first, since the -1 for "no change" would otherwise pass the next test and read as
    // "instant".
    if (t < 0.0)
        return "--";
    if (t < 0.0005)
        return "instant";
    if (t < 1.0)
        return juce::String (juce::roundToInt (t * 1000.0)) + " ms";
    if (t < 10.0)
        return formatFixed (t, 2) + " s";
    if (t < 60.0)
        return formatFixed (t, 1) + " s";
    // For example 0.109 gives "109 ms", 2.5 gives "2.50 s" and 90 gives "1.5 min".
    return formatFixed (t / 60.0, 1) + " min";
}

std::array<juce::StringArray, 4> envelopeReadoutCells (const int rates[4], const int levels[4], int rateScaling)
{
    static const char* titles[] = { "Attack", "Decay 1", "Decay 2", "Release" };
    // Rate scaling is taken at note 60 and added to all four rates, so the times hold for that
    // key; other keys can run faster or slower.
    const float q = brimvale::dxKeyboardRateScaling (rateScaling, 60);
    std::array<juce::StringArray, 4> cells;
    // The attack is timed from -96 dB, not from the release level. After that each stage begins
    // where the one before ended, so two equal levels in a row show "--" for the second.
    double from = -96.0;
    for (size_t j = 0; j < 4; ++j)
    {
        const double speed = brimvale::dxRateToDbPerSecond ((float) rates[j] + q);
        const double to = brimvale::dxLevelToDb (levels[j]);
        cells[j].add (titles[j]);
        cells[j].add (segmentTimeText (egSegmentSeconds (from, to, speed)));
        cells[j].add (levels[j] == 0 ? juce::String ("to off") : "to " + juce::String (juce::roundToInt (to)) + " dB");
        from = to;
    }
    return cells;
}

float keyScalingChangeDb (int note, int bp, int leftDepth, int rightDepth, int leftCurve, int rightCurve, int outputLevel)
{
    const int s0 = brimvale::dxScaledLevel (outputLevel);
    // The sum is clamped before the difference is taken, so the curve shows what scaling can
    // really add. With s0 at 120 and a scaling of +10, s stops at 127 and the change is 7 * 0.75 =
    // 5.25 dB, not 7.5.
    const int s = juce::jlimit (0, 127,
                                brimvale::dxKeyboardLevelScaling (note, bp, leftDepth, rightDepth, leftCurve, rightCurve) + s0);
    return (float) (s - 127) * 0.75f - (float) (s0 - 127) * 0.75f;
}

namespace
{
void drawReadoutLines (juce::Graphics& g, juce::Rectangle<float> c, const juce::StringArray& lines, bool captionFirst)
{
    // The height is always divided by three, whatever the number of lines, and both callers pass
    // lists of three.
    const float lineH = juce::jmax (c.getHeight() / 3.0f, 0.0f);
    const juce::Font mono (juce::Font::getDefaultMonospacedFontName(), 11.0f, juce::Font::plain);
    for (int i = 0; i < lines.size(); ++i)
    {
        const juce::Rectangle<float> r (c.getX(), c.getY() + (float) i * c.getHeight() / 3.0f, c.getWidth(), lineH);
        const bool caption = captionFirst && i == 0;
        // The caption's small letters at half the mint's strength all but
        // vanish on the screen: as strong as they need there.
        g.setColour (caption ? brimvale::readableTextOn (mint.withAlpha ((juce::uint8) 128),
                                                         juce::Colour (palette::screenCentre))
                             : mint);
        g.setFont (caption ? juce::Font (9.0f) : mono);
        g.drawText (lines[i], r, captionFirst ? juce::Justification::centred : juce::Justification::centredLeft, false);
    }
}
} // namespace

OpReadouts::OpReadouts() { setInterceptsMouseClicks (false, false); }

OpReadouts::~OpReadouts()
{
    // The timer stops before the callbacks are cleared, so no tick can come in between.
    stopTimer();
    paramSource = nullptr;
    levelSource = nullptr;
}

void OpReadouts::timerCallback()
{
    // Nothing is read while the readouts are hidden. `seen` keeps its old values then, so a change
    // made meanwhile is noticed on the first tick after they show again.
    if (! isShowing() || ! paramSource)
        return;
    std::array<int, 22> now {};
    for (int i = 0; i < 21; ++i)
        now[(size_t) i] = paramSource (i);
    // The last place holds the output level, which reaches the readouts by its own way and also
    // shapes the key scaling curve.
    now[21] = level();
    if (now != seen)
    {
        seen = now;
        repaint();
    }
}

void OpReadouts::paint (juce::Graphics& g)
{
    if (! paramSource)
        return;
    const auto v = [this] (int offset) { return paramSource (offset); };
    const int H = getHeight();
    // Screen i fills the space between edges i and i + 1, with 4 free on each side.
    const auto screen = [&] (int i) {
        return juce::Rectangle<float> ((float) edges[(size_t) i] + 4.0f, 3.0f,
                                       (float) juce::jmax (edges[(size_t) i + 1] - edges[(size_t) i] - 8, 0),
                                       (float) juce::jmax (H - 6, 0));
    };

    const auto freq = drawScopeScreen (g, screen (0), "FREQUENCY");
    drawReadoutLines (g, freq, frequencyReadoutLines (v (17), v (18), v (19), v (20)), false);

    const auto keyArea = screen (1);
    const auto c = drawScopeScreen (g, keyArea, "KEY SCALING");
    // Leaves a strip of 9 below the plot for the note names.
    const float pt = c.getY() + 1.0f, ph = juce::jmax (juce::jmax (c.getHeight() - 9.0f, 0.0f) - 1.0f, 0.0f);
    // Notes 24 to 108 span the full width, 84 semitones; note 60 falls at 36 / 84, about 43
    // percent across.
    const auto xOf = [&] (float m) { return c.getX() + (m - 24.0f) / 84.0f * c.getWidth(); };
    // The plot runs from +12 dB at the top to -48 at the bottom. No change, 0 dB, is therefore 12
    // / 60 = 0.2 of the way down, where the faint level line is drawn.
    const auto yOf = [&] (float db) { return pt + (12.0f - juce::jlimit (-48.0f, 12.0f, db)) / 60.0f * ph; };
    g.setColour (mint.withAlpha ((juce::uint8) 46));
    g.fillRect (c.getX(), (float) juce::roundToInt (pt + 0.2f * ph), c.getWidth(), 1.0f);
    g.setFont (juce::Font (8.0f));
    for (int m = 24; m <= 108; m += 12)
    {
        g.setColour (mint.withAlpha ((juce::uint8) 26));
        g.fillRect ((float) juce::roundToInt (xOf ((float) m)), pt, 1.0f, ph);
        // Names every second octave to leave room for the letters: C1, C3, C5 and C7, while all
        // octaves get a grid line.
        if ((m / 12) % 2 == 1)
        {
            g.setColour (
                brimvale::readableTextOn (mint.withAlpha ((juce::uint8) 135), juce::Colour (palette::screenCentre)));
            g.drawText ("C" + juce::String (m / 12 - 2), juce::Rectangle<float> (xOf ((float) m) - 10.0f, pt + ph + 0.5f, 20.0f, 8.0f),
                        juce::Justification::centred, false);
        }
    }
    const int bp = v (8);
    // Break point 0 stands for note 17, so 43 is note 60. Values whose note lies outside the plot,
    // such as 0 or 99, put the marker at its nearest edge.
    const float xb = juce::jlimit (c.getX(), c.getRight(), xOf ((float) (bp + 17)));
    g.setColour (mint.withAlpha ((juce::uint8) 89));
    g.fillRect ((float) juce::roundToInt (xb), pt, 1.0f, ph);
    juce::Path curve;
    // One point per semitone, since the scaling is worked out for whole notes.
    for (int m = 24; m <= 108; ++m)
    {
        const juce::Point<float> p (xOf ((float) m), yOf (keyScalingChangeDb (m, bp, v (9), v (10), v (11), v (12), level())));
        if (m == 24)
            curve.startNewSubPath (p);
        else
            curve.lineTo (p);
    }
    // The same path is stroked twice, wide and faint and then thin and bright, for a glow round
    // the curve.
    g.setColour (mint.withAlpha ((juce::uint8) 31));
    g.strokePath (curve, juce::PathStrokeType (4.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    g.setColour (mint);
    g.strokePath (curve, juce::PathStrokeType (1.4f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    juce::Path marker;
    marker.addTriangle (xb - 3.0f, pt - 4.0f, xb + 3.0f, pt - 4.0f, xb, pt + 1.0f);
    g.setColour (mint.withAlpha ((juce::uint8) 178));
    g.fillPath (marker);
    g.setColour (mint.withAlpha ((juce::uint8) 135));
    g.setFont (juce::Font (9.0f));
    g.drawText (juce::String::fromUTF8 ("\xe2\x96\xbc break point"),
                juce::Rectangle<float> (keyArea.getX() + 6.0f, 7.5f, keyArea.getWidth() - 12.0f, 10.0f),
                juce::Justification::centredRight, false);

    const auto e = drawScopeScreen (g, screen (2), "ENVELOPE @ C3");
    const int rates[4] = { v (0), v (1), v (2), v (3) }, levels[4] = { v (4), v (5), v (6), v (7) };
    const auto cells = envelopeReadoutCells (rates, levels, v (13));
    for (int j = 0; j < 4; ++j)
    {
        // Each cell stands under the rate and level knobs of its own stage, because the columns
        // are as wide as the panel's.
        const float x = (float) (edges[2] + j * columnWidth);
        if (j >= 1)
        {
            g.setColour (mint.withAlpha (0.1f));
            g.fillRect ((float) juce::roundToInt (x), e.getY() + 1.0f, 1.0f, juce::jmax (e.getHeight() - 2.0f, 0.0f));
        }
        // Clipped to the screen, because the knob columns begin and end slightly outside it; a
        // cell with nothing left is skipped.
        const auto cell = juce::Rectangle<float> (x, e.getY(), (float) columnWidth, e.getHeight()).getIntersection (e);
        if (! cell.isEmpty())
            drawReadoutLines (g, cell, cells[(size_t) j], true);
    }
}

//==============================================================================
GlobalPanel::GlobalPanel (const SliderFactory& makeSlider, const ButtonBinder& bindButton)
{
    lfoScope.setTitle ("LFO shape");
    // The scopes' timers start before their sources are set further down. Ticks arrive through the
    // message loop, so none can run while the message thread is still in this constructor.
    lfoScope.startTimer (83);
    pitchScope.setTitle ("Pitch envelope");
    pitchScope.startTimer (83);

    struct Knob
    {
        bool lfo;
        const char* caption;
        const char* tooltip;
        int index, maximum;
    };
    // `index` is the parameter's place in the voice. As in the operator panel, the order here is
    // the order on screen: the LFO knobs fill three columns, and the pitch knobs four, with rates
    // above levels.
    static const Knob knobs[] = {
        { true, "Wave", "LFO Waveform", 142, 5 },
        { true, "Speed", "LFO Speed", 137, 99 },
        { true, "Delay", "LFO Delay", 138, 99 },
        { true, "Pitch Depth", "LFO Pitch Mod Depth", 139, 99 },
        { true, "Pitch Sens", "LFO Pitch Mod Sensitivity", 143, 7 },
        { true, "Amp Depth", "LFO Amplitude Mod Depth", 140, 99 },
        { false, "Rate 1", "Pitch EG Rate 1", 126, 99 },
        { false, "Rate 2", "Pitch EG Rate 2", 127, 99 },
        { false, "Rate 3", "Pitch EG Rate 3", 128, 99 },
        { false, "Rate 4", "Pitch EG Rate 4 (release)", 129, 99 },
        { false, "Level 1", "Pitch EG Level 1 (50 = no change)", 130, 99 },
        { false, "Level 2", "Pitch EG Level 2 (50 = no change)", 131, 99 },
        { false, "Level 3", "Pitch EG Level 3, while the key is down", 132, 99 },
        { false, "Level 4", "Pitch EG Level 4, where a note starts and ends", 133, 99 },
    };
    for (const auto& k : knobs)
    {
        auto slider = makeSlider (k.caption, k.tooltip, 0, k.maximum, k.index);
        addAndMakeVisible (*slider);
        (k.lfo ? lfoKnobs : pitchKnobs).push_back (slider.get());
        // A plain pointer for valueOf(); `sliders` holds the owner.
        slidersByIndex[(size_t) k.index] = slider.get();
        sliders.push_back (std::move (slider));
    }

    configureToggle (syncToggle, "LFO Key Sync", "LFO Key Sync", look);
    syncToggle.setTooltip ("LFO Key Sync: when on, every key restarts the LFO wave from the top of its cycle");
    // Parameter 141 is a button and has no slider, so the LFO scope reads it through syncSource
    // rather than valueOf().
    if (bindButton)
        bindButton (syncToggle, 141);
    addAndMakeVisible (syncToggle);

    // Raw 24 is no transposition; the factory's double click already returns there.
    transposeKnob = makeSlider ("", "Transpose in semitones (-24 to +24, 0 = none)", 0, 48, 144);
    auto& t = transposeKnob->slider;
    t.setTooltip ("Transpose in semitones (-24 to +24, 0 = none)");
    t.setLookAndFeel (&look);
    t.textFromValueFunction = [] (double v) {
        // Shows the raw value less 24, with a plus sign for upward shifts: 25 gives "+1", 24 gives
        // "0" and 20 gives "-4".
        const int n = juce::roundToInt (v);
        return (n >= 25 ? "+" : "") + juce::String (n - 24);
    };
    // Typed text that is no finite number leaves the knob where it was.
    t.valueFromTextFunction = [&t] (const juce::String& text) {
        // The reverse of the text above: a typed 5 becomes raw 29. The captured `t` refers to the
        // slider itself, not to a local, so it stays good as long as the knob does.
        const double v = text.trim().getDoubleValue() + 24.0;
        return std::isfinite (v) ? v : t.getValue();
    };
    t.getProperties().set (litAtZeroProperty(), true);
    addAndMakeVisible (*transposeKnob);

    lfoScope.valueSource = [this] (int index) { return valueOf (index); };
    lfoScope.syncSource = [this] { return syncToggle.getToggleState(); };
    pitchScope.valueSource = [this] (int index) { return valueOf (index); };
    addAndMakeVisible (lfoScope);
    addAndMakeVisible (pitchScope);
}

GlobalPanel::~GlobalPanel()
{
    // Both controls use the panel's own LookAndFeel and must let go of it before it is destroyed.
    if (transposeKnob != nullptr)
        transposeKnob->slider.setLookAndFeel (nullptr);
    syncToggle.setLookAndFeel (nullptr);
}

int GlobalPanel::valueOf (int index) const
{
    // Indexes outside the table or without a slider read as 0, so a scope can ask for a parameter
    // without checking first.
    if (! juce::isPositiveAndBelow (index, (int) slidersByIndex.size()) || slidersByIndex[(size_t) index] == nullptr)
        return 0;
    return (int) slidersByIndex[(size_t) index]->slider.getValue();
}

void GlobalPanel::paint (juce::Graphics& g)
{
    paintCardFrame (g, getWidth(), getHeight(), "LFO  |  PITCH EG");
    g.setColour (juce::Colour (palette::nearBlack).withAlpha ((juce::uint8) 153));
    g.fillRect (separatorX, separatorTop, 1, juce::jmax (separatorBottom - separatorTop, 0));
    g.setColour (dim);
    g.setFont (juce::Font (12.0f));
    g.drawFittedText ("Transpose (semitones)", transposeCaption, juce::Justification::centredLeft, 1, 0.8f);
}

void GlobalPanel::resized()
{
    const int W = getWidth(), H = getHeight();
    const int hh = juce::jmin (H, 24), top = hh + 4, c = juce::jmax (H - hh - 8, 0);
    separatorTop = top;
    separatorBottom = H - hh - 8 > 0 ? H - 4 : hh + 4;
    const int inner = juce::jmax (W - 8, 0);
    // The fixed parts take 484: knob grids of 192 and 256 and gaps of 8, 10, 10 and 8. What is
    // left is shared equally by the two scopes; with inner at 1000 each is 258 wide.
    const int sw = juce::jmin (inner, (inner - 484) / 2);
    const int kb = juce::jmin (c, 28);
    syncToggle.setBounds (4, top + c - kb, sw, kb);
    lfoScope.setBounds (4, top, sw, c - kb - juce::jmin (c - kb, 4));

    // From here `rest` is the width still free, and each piece takes no more than that, so the
    // pieces on the right run out first. With inner at 1000 the separator stands at 472, the pitch
    // knobs begin at 482 and the pitch scope at 746.
    int rest = inner - sw;
    int x = 4 + sw + juce::jmin (rest, 8);
    rest -= juce::jmin (rest, 8);
    const int cellH = c / 2;
    // Fills rows from left to right in cells 64 wide and half the free height.
    auto placeGrid = [cellH, top] (const std::vector<ParamSlider*>& knobs, int gridX, int columns) {
        for (size_t i = 0; i < knobs.size(); ++i)
            knobs[i]->setBounds (gridX + 64 * ((int) i % columns), top + cellH * ((int) i / columns), 64, cellH);
    };
    placeGrid (lfoKnobs, x, 3);

    const int lw = juce::jmin (rest, 192);
    rest -= lw;
    const int a = juce::jmin (rest, 10);
    separatorX = x + lw + a;
    rest -= a;
    const int b = juce::jmin (rest, 10);
    const int x2 = separatorX + b;
    placeGrid (pitchKnobs, x2, 4);
    rest -= b;

    const int pw = juce::jmin (rest, 256);
    rest -= pw;
    const int d = juce::jmin (rest, 8);
    rest -= d;
    const int x3 = x2 + pw + d;
    const int tr = juce::jmin (c, 34);
    pitchScope.setBounds (x3, top, rest, c - tr - juce::jmin (c - tr, 2));
    // The transpose knob keeps 8 free at its right, and its caption takes the space to its left,
    // starting 16 in.
    const int r2 = rest - juce::jmin (rest, 8);
    const int k = juce::jmin (r2, 34);
    transposeKnob->setBounds (x3 + r2 - k, top + c - tr, k, tr);
    transposeCaption = { x3 + 16, top + c - tr, juce::jmax (r2 - k - juce::jmin (r2 - k, 2) - 16, 0), tr };
}

//==============================================================================
//==============================================================================
SoundingKeyboard::SoundingKeyboard (juce::MidiKeyboardState& state, juce::MidiKeyboardState& sounding)
    : juce::MidiKeyboardComponent (state, juce::MidiKeyboardComponent::horizontalKeyboard), soundingState (sounding)
{
    setTitle ("On-screen keyboard");
    // The tick is set before the timer starts. It checks for changed notes about 30 times a
    // second, so a burst of notes costs one repaint per tick at most.
    refresher.tick = [this] { refreshIfNotesChanged(); };
    soundingState.addListener (&watcher);
    refresher.startTimer (33);
}

void SoundingKeyboard::drawUpDownButton (juce::Graphics& g, int w, int h, bool isMouseOver, bool isButtonPressed,
                                         bool movesOctavesUp)
{
    brimvale::drawReadableUpDownButton (*this, g, w, h, isMouseOver, isButtonPressed, movesOctavesUp);
}

SoundingKeyboard::~SoundingKeyboard()
{
    // The listener has to be removed while soundingState still exists, so that state must outlive
    // the keyboard.
    refresher.stopTimer();
    soundingState.removeListener (&watcher);
}

bool SoundingKeyboard::refreshIfNotesChanged()
{
    // Reading and clearing happen in one step, before the repaint, so a note that changes in
    // between sets the flag again and is drawn on the next tick.
    if (! notesChanged.exchange (false))
        return false;
    repaint();
    return true;
}

bool SoundingKeyboard::isSounding (int note) const noexcept
{
    // The mask 0xffff covers all sixteen MIDI channels; a note outside 0 to 127 is never sounding.
    return juce::isPositiveAndBelow (note, 128) && soundingState.isNoteOnForChannels (0xffff, note);
}

void SoundingKeyboard::drawWhiteNote (int note, juce::Graphics& g, juce::Rectangle<float> area, bool isDown,
                                      bool isOver, juce::Colour lineColour, juce::Colour textColour)
{
    juce::MidiKeyboardComponent::drawWhiteNote (note, g, area, isDown, isOver, lineColour, textColour);
    // A key held down on the keyboard keeps its normal pressed look; the amber is for notes that
    // sound without being pressed here.
    if (isDown || ! isSounding (note))
        return;
    g.setColour (amber.withAlpha ((juce::uint8) 140));
    // Laid half transparent over the finished key, so its label shows through, and one pixel
    // narrower on each side to keep the lines between keys visible.
    g.fillRect (area.getX() + 1.0f, area.getY(), juce::jmax (area.getWidth() - 2.0f, 0.0f), area.getHeight());
}

void SoundingKeyboard::drawBlackNote (int note, juce::Graphics& g, juce::Rectangle<float> area, bool isDown,
                                      bool isOver, juce::Colour noteFillColour)
{
    juce::MidiKeyboardComponent::drawBlackNote (note, g, area, isDown, isOver, noteFillColour);
    if (isDown || ! isSounding (note))
        return;
    // A margin at either side and the key's bottom tenth stay free.
    g.setColour (amber.withAlpha ((juce::uint8) 204));
    g.fillRect (area.getX() + 0.12f * area.getWidth(), area.getY(), juce::jmax (0.76f * area.getWidth(), 0.0f),
                juce::jmax (0.9f * area.getHeight(), 0.0f));
}
} // namespace brvl_opaltone::opltui
