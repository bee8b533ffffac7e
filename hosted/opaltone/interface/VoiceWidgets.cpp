#include "hosted/opaltone/interface/VoiceWidgets.h"

#include "hosted/opaltone/native/NativeFmVoice.h"
#include "modules/envutil/DXViews.h"

#include <cmath>
#include <cstring>

namespace brvl_opaltone::opltui
{
namespace
{
const juce::Colour cream (palette::cream), amber (palette::amber), dim (palette::dim), field (palette::field),
    mint (palette::mint);

// One colour per operator, kept apart on the dark screen.
const juce::Colour operatorColours[6] = { juce::Colour (0xffe0912f), juce::Colour (0xff7dffae),
                                          juce::Colour (0xff6fb7ff), juce::Colour (0xffff6f8a),
                                          juce::Colour (0xffd9d26a), juce::Colour (0xffc38bff) };

void drawLcdText (juce::Graphics& g, const char* text, juce::Rectangle<float> area, juce::Colour ink)
{
    // Sixteen cells, each a dim block behind its character, as a character display shows.
    const float cell = area.getWidth() / 16.0f;
    g.setFont (juce::Font (juce::Font::getDefaultMonospacedFontName(), area.getHeight() * 0.82f, juce::Font::bold));
    for (int i = 0; i < 16; ++i)
    {
        const auto box = juce::Rectangle<float> (area.getX() + cell * (float) i, area.getY(), cell, area.getHeight())
                             .reduced (cell * 0.06f, 0.0f);
        g.setColour (ink.withAlpha (0.07f));
        g.fillRect (box);
        const char c = text[i];
        if (c == 0)
            break;
        g.setColour (ink);
        g.drawText (juce::String::charToString ((juce::juce_wchar) (juce::uint8) c), box, juce::Justification::centred,
                    false);
    }
}

const juce::StringArray curveNames { "-LIN", "-EXP", "+EXP", "+LIN" }, modeNames { "RATIO", "FIXED" },
    waveNames { "TRI", "SAW DN", "SAW UP", "SQUARE", "SINE", "S/HOLD" };

juce::String namedValue (const juce::StringArray& names, double v) { return names[juce::jlimit (0, names.size() - 1, juce::roundToInt (v))]; }

void placeRow (std::vector<ParamSlider*> row, juce::Rectangle<int> area)
{
    if (row.empty())
        return;
    const int w = area.getWidth() / (int) row.size();
    for (auto* s : row)
        s->setBounds (area.removeFromLeft (w).reduced (2, 0));
}

std::unique_ptr<ParamSlider> makeVoiceKnob (const SliderFactory& make, int index, const juce::String& longName)
{
    const auto& row = oplt::voiceParamTable()[(size_t) index];
    return make (juce::String (row.name).toUpperCase(), longName, row.minimum, row.maximum, index);
}
} // namespace

//==============================================================================
LcdComponent::LcdComponent()
{
    setTitle ("Opaltone display");
    setInterceptsMouseClicks (false, false);
}

void LcdComponent::refresh()
{
    char next[2][17] {};
    if (fillLines)
        fillLines (next[0], next[1]);
    next[0][16] = next[1][16] = 0;
    const int program = programNumber ? programNumber() : 0;
    const bool isReady = ready ? ready() : true;
    if (std::memcmp (next, lines, sizeof (lines)) == 0 && program == shownProgram && isReady == shownReady)
        return;
    std::memcpy (lines, next, sizeof (lines));
    shownProgram = program;
    shownReady = isReady;
    repaint();
}

void LcdComponent::paint (juce::Graphics& g)
{
    auto area = getLocalBounds().toFloat();
    g.setColour (juce::Colour (palette::nearBlack));
    g.fillRoundedRectangle (area, 5.0f);
    auto glass = area.reduced (4.0f);
    fillScreenGradient (g, glass, 3.0f);
    auto inner = glass.reduced (8.0f, 5.0f);
    // The program number at the left, as the instrument's own panel shows it.
    auto number = inner.removeFromLeft (inner.getHeight() * 0.9f);
    g.setColour (shownReady ? amber : dim);
    g.setFont (juce::Font (inner.getHeight() * 0.45f, juce::Font::bold));
    g.drawText (lcdNumberDigits (shownProgram), number, juce::Justification::centred, false);
    inner.removeFromLeft (6.0f);
    const auto ink = shownReady ? mint : mint.withAlpha (0.45f);
    const float lineH = inner.getHeight() / 2.0f;
    drawLcdText (g, lines[0], inner.removeFromTop (lineH).reduced (0.0f, 1.5f), ink);
    drawLcdText (g, lines[1], inner.reduced (0.0f, 1.5f), ink);
}

//==============================================================================
std::array<juce::Rectangle<float>, 6> AlgorithmDiagram::layout (int algorithm, juce::Rectangle<float> area)
{
    const auto& row = dxAlgorithmTable()[(size_t) juce::jlimit (0, 31, algorithm)];
    // depth 0 for carriers, else one more than the deepest operator it feeds
    std::array<int, 6> depth {};
    depth.fill (-1);
    for (int k = 0; k < 6; ++k)
        if (((row[6] >> k) & 1) != 0)
            depth[(size_t) k] = 0;
    for (int pass = 0; pass < 6; ++pass)
        for (int j = 0; j < 6; ++j)
            for (int k = 0; k < 6; ++k)
                if (((row[(size_t) k] >> j) & 1) != 0 && depth[(size_t) k] >= 0)
                    depth[(size_t) j] = juce::jmax (depth[(size_t) j], depth[(size_t) k] + 1);
    int rows = 1;
    for (auto& d : depth)
    {
        d = juce::jmax (0, d);
        rows = juce::jmax (rows, d + 1);
    }
    std::array<juce::Rectangle<float>, 6> boxes;
    const float rowH = area.getHeight() / (float) rows;
    const float box = juce::jmin (rowH * 0.62f, area.getWidth() / 7.0f);
    for (int d = 0; d < rows; ++d)
    {
        std::vector<int> members;
        for (int k = 0; k < 6; ++k)
            if (depth[(size_t) k] == d)
                members.push_back (k);
        const float slot = area.getWidth() / (float) juce::jmax<size_t> (members.size(), 1);
        for (size_t i = 0; i < members.size(); ++i)
        {
            const float cx = area.getX() + slot * ((float) i + 0.5f);
            const float cy = area.getBottom() - rowH * ((float) d + 0.5f);
            boxes[(size_t) members[i]] = { cx - box / 2.0f, cy - box / 2.0f, box, box };
        }
    }
    return boxes;
}

void AlgorithmDiagram::paint (juce::Graphics& g)
{
    auto area = getLocalBounds().toFloat();
    fillScreenGradient (g, area, 4.0f);
    const int alg = algorithm ? algorithm() : 0;
    const auto levels = outputLevels ? outputLevels() : std::array<int, 6> { 99, 99, 99, 99, 99, 99 };
    const auto& row = dxAlgorithmTable()[(size_t) juce::jlimit (0, 31, alg)];
    auto plot = area.reduced (10.0f, 8.0f);
    const auto bus = plot.removeFromBottom (10.0f);
    const auto boxes = layout (alg, plot);

    g.setColour (cream.withAlpha (0.55f));
    for (int k = 0; k < 6; ++k)
    {
        for (int j = 0; j < 6; ++j)
            if (((row[(size_t) k] >> j) & 1) != 0 && j != k)
                g.drawLine ({ boxes[(size_t) j].getCentreX(), boxes[(size_t) j].getBottom(),
                              boxes[(size_t) k].getCentreX(), boxes[(size_t) k].getY() },
                            1.4f);
        if (((row[6] >> k) & 1) != 0)
            g.drawLine (boxes[(size_t) k].getCentreX(), boxes[(size_t) k].getBottom(), boxes[(size_t) k].getCentreX(),
                        bus.getCentreY(), 1.4f);
    }
    float left = bus.getRight(), right = bus.getX();
    for (int k = 0; k < 6; ++k)
        if (((row[6] >> k) & 1) != 0)
        {
            left = juce::jmin (left, boxes[(size_t) k].getCentreX());
            right = juce::jmax (right, boxes[(size_t) k].getCentreX());
        }
    g.drawLine (left, bus.getCentreY(), right, bus.getCentreY(), 2.0f);

    // The feedback loop: from the source's top round to the destination's side.
    const int fbSource = row[7], fbDest = row[8];
    if (juce::isPositiveAndBelow (fbSource, 6) && juce::isPositiveAndBelow (fbDest, 6))
    {
        const auto& s = boxes[(size_t) fbSource];
        const auto& d = boxes[(size_t) fbDest];
        const float x = juce::jmax (s.getRight(), d.getRight()) + 6.0f;
        juce::Path loop;
        loop.startNewSubPath (s.getCentreX(), s.getY());
        loop.lineTo (s.getCentreX(), s.getY() - 5.0f);
        loop.lineTo (x, s.getY() - 5.0f);
        loop.lineTo (x, d.getBottom() + 5.0f);
        loop.lineTo (d.getCentreX(), d.getBottom() + 5.0f);
        loop.lineTo (d.getCentreX(), d.getBottom());
        const auto style = feedbackLoopStyle (feedback ? feedback() : 0);
        g.setColour (mint.withAlpha ((juce::uint8) juce::roundToInt (style.alpha * 255.0f)));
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
    }

    g.setFont (juce::Font (juce::jmax (9.0f, boxes[0].getHeight() * 0.5f), juce::Font::bold));
    for (int k = 0; k < 6; ++k)
    {
        const auto& b = boxes[(size_t) k];
        const bool carrier = ((row[6] >> k) & 1) != 0;
        const float lit = (float) juce::jlimit (0, 99, levels[(size_t) k]) / 99.0f;
        g.setColour (juce::Colour (palette::nearBlack));
        g.fillRoundedRectangle (b, 3.0f);
        g.setColour ((carrier ? amber : mint).withAlpha (0.18f + 0.6f * lit));
        g.fillRoundedRectangle (b.reduced (1.5f), 2.5f);
        g.setColour (cream);
        g.drawRoundedRectangle (b, 3.0f, 1.0f);
        g.drawText (juce::String (k + 1), b, juce::Justification::centred, false);
    }
    g.setColour (cream.withAlpha (0.8f));
    g.setFont (juce::Font (12.0f, juce::Font::bold));
    g.drawText ("ALG " + juce::String (alg + 1), area.reduced (8.0f, 4.0f), juce::Justification::topLeft, false);
}

AlgorithmCard::AlgorithmCard()
{
    addAndMakeVisible (diagram);
    keySync.setClickingTogglesState (true);
    keySync.setColour (juce::TextButton::buttonOnColourId, juce::Colour (0xff2f8a4e));
    keySync.setColour (juce::TextButton::textColourOnId, juce::Colours::white);
    keySync.setTooltip ("Oscillator Key Sync: every note starts the operators at the same phase");
    addAndMakeVisible (keySync);
}

void AlgorithmCard::paint (juce::Graphics& g) { paintCardFrame (g, getWidth(), getHeight(), "ALGORITHM"); }

void AlgorithmCard::resized()
{
    auto area = getLocalBounds().reduced (8);
    area.removeFromTop (20);
    auto controls = area.removeFromRight (juce::jmin (80, area.getWidth() / 3));
    diagram.setBounds (area.reduced (0, 2));
    const int h = controls.getHeight();
    if (algorithmKnob != nullptr)
        algorithmKnob->setBounds (controls.removeFromTop (h * 2 / 5).reduced (4, 2));
    if (feedbackKnob != nullptr)
        feedbackKnob->setBounds (controls.removeFromTop (h * 2 / 5).reduced (4, 2));
    keySync.setBounds (controls.reduced (2, 4));
}

//==============================================================================
OperatorPanel::OperatorPanel (int operatorNumber, int blockIndex, const SliderFactory& makeSlider)
    : number (operatorNumber), block (blockIndex)
{
    for (int offset = 0; offset < 21; ++offset)
    {
        const int index = 21 * block + offset;
        const auto& row = oplt::voiceParamTable()[(size_t) index];
        auto slider = makeVoiceKnob (makeSlider, index, "OP" + juce::String (number) + " " + row.name);
        if (offset == 11 || offset == 12)
            slider->slider.textFromValueFunction = [] (double v) { return namedValue (curveNames, v); };
        else if (offset == 17)
            slider->slider.textFromValueFunction = [] (double v) { return namedValue (modeNames, v); };
        addAndMakeVisible (*slider);
        sliders.push_back (std::move (slider));
    }
}

juce::String OperatorPanel::frequencyText() const
{
    const auto value = [this] (int offset) { return (int) sliders[(size_t) offset]->slider.getValue(); };
    return frequencyReadoutLines (value (17), value (18), value (19), value (20)).joinIntoString ("\n");
}

namespace
{
juce::String readoutFrequency (double hz)
{
    return hz >= 1000.0 ? juce::String (hz / 1000.0, 2) + " kHz" : juce::String (hz, 1) + " Hz";
}
} // namespace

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
    const float k = (float) juce::jmin (feedback, 7) / 7.0f;
    return { 0.55f + 0.45f * k, 1.1f + 0.5f * k, false };
}

juce::StringArray frequencyReadoutLines (int mode, int coarse, int fine, int detune)
{
    const double cents = (juce::jlimit (0, 14, detune) - 7) * 1.7;
    const double detuneRatio = std::pow (2.0, cents / 1200.0);
    const int c = juce::jlimit (0, 31, coarse), f = juce::jlimit (0, 99, fine);
    juce::StringArray lines;
    if (mode != 0)
    {
        lines.add ("FIXED  " + readoutFrequency (std::pow (10.0, f / 100.0 + (c & 3)) * detuneRatio));
        lines.add ("on every key");
    }
    else
    {
        const double ratio = (c == 0 ? 0.5 : (double) c) * (1.0 + f / 100.0);
        lines.add ("RATIO  x" + juce::String (ratio, 2));
        lines.add ("at C3  " + readoutFrequency (440.0 * std::pow (2.0, -0.75) * ratio * detuneRatio));
    }
    lines.add (detune == 7 ? juce::String ("DETUNE centre")
                           : "DETUNE " + juce::String (cents >= 0.0 ? "+" : "") + juce::String (cents, 1) + " ct");
    return lines;
}

void OperatorPanel::paint (juce::Graphics& g)
{
    paintCardFrame (g, getWidth(), getHeight(), "OPERATOR " + juce::String (number));
    // Group captions over the rows, and the frequency read-out.
    const auto area = getLocalBounds().reduced (8).withTrimmedTop (22);
    const int rowH = area.getHeight() / 3;
    g.setFont (juce::Font (10.0f, juce::Font::bold));
    g.setColour (amber.withAlpha (0.8f));
    const char* const groups[3] = { "ENVELOPE", "KEYBOARD SCALING  /  SENSITIVITY", "LEVEL  /  FREQUENCY" };
    for (int r = 0; r < 3; ++r)
        g.drawText (groups[r], area.getX() + 4, area.getY() + r * rowH, area.getWidth() - 8, 12,
                    juce::Justification::centredLeft, false);
    // The frequency readout fills the third row's free right-hand part.
    auto screen = area.withTrimmedTop (2 * rowH).withTrimmedLeft (area.getWidth() - area.getWidth() * 3 / 8).toFloat();
    const auto inner = drawScopeScreen (g, screen.reduced (4.0f, 2.0f), "FREQUENCY");
    const auto lines = juce::StringArray::fromLines (frequencyText());
    g.setColour (mint);
    g.setFont (juce::Font (juce::Font::getDefaultMonospacedFontName(), 11.0f, juce::Font::plain));
    const float lineH = inner.getHeight() / 3.0f;
    for (int i = 0; i < lines.size(); ++i)
        g.drawText (lines[i], inner.withY (inner.getY() + (float) i * lineH).withHeight (lineH).reduced (4.0f, 0.0f),
                    juce::Justification::centredLeft, false);
}

void OperatorPanel::resized()
{
    auto area = getLocalBounds().reduced (8).withTrimmedTop (22);
    const int rowH = area.getHeight() / 3;
    std::vector<ParamSlider*> all;
    for (auto& s : sliders)
        all.push_back (s.get());
    placeRow ({ all.begin(), all.begin() + 8 }, area.removeFromTop (rowH).withTrimmedTop (12));
    placeRow ({ all.begin() + 8, all.begin() + 16 }, area.removeFromTop (rowH).withTrimmedTop (12));
    placeRow ({ all.begin() + 16, all.end() }, area.withTrimmedTop (12).withTrimmedRight (area.getWidth() * 3 / 8));
}

//==============================================================================
GlobalPanel::GlobalPanel (const SliderFactory& makeSlider, const ButtonBinder& bindButton)
{
    static const std::pair<int, const char*> knobs[] = {
        { 126, "P R1" },  { 127, "P R2" },   { 128, "P R3" }, { 129, "P R4" }, { 130, "P L1" },
        { 131, "P L2" },  { 132, "P L3" },   { 133, "P L4" }, { 137, "SPEED" }, { 138, "DELAY" },
        { 139, "PMD" },   { 140, "AMD" },    { 142, "WAVE" }, { 143, "P MOD" }, { 144, "TRANS" },
    };
    for (const auto& [index, caption] : knobs)
    {
        const auto& row = oplt::voiceParamTable()[(size_t) index];
        auto slider = makeSlider (caption, row.name, row.minimum, row.maximum, index);
        if (index == 142)
            slider->slider.textFromValueFunction = [] (double v) { return namedValue (waveNames, v); };
        addAndMakeVisible (*slider);
        sliders.push_back (std::move (slider));
    }
    lfoSync.setClickingTogglesState (true);
    lfoSync.setColour (juce::TextButton::buttonOnColourId, juce::Colour (0xff2f8a4e));
    lfoSync.setColour (juce::TextButton::textColourOnId, juce::Colours::white);
    lfoSync.setTooltip ("LFO Key Sync: every note restarts the LFO");
    if (bindButton)
        bindButton (lfoSync, 141);
    addAndMakeVisible (lfoSync);
}

void GlobalPanel::paint (juce::Graphics& g)
{
    paintCardFrame (g, getWidth(), getHeight(), "PITCH EG  |  LFO  |  TRANSPOSE");
}

void GlobalPanel::resized()
{
    auto area = getLocalBounds().reduced (8).withTrimmedTop (22);
    const int rowH = area.getHeight() / 2;
    std::vector<ParamSlider*> all;
    for (auto& s : sliders)
        all.push_back (s.get());
    placeRow ({ all.begin(), all.begin() + 8 }, area.removeFromTop (rowH));
    auto lower = area;
    auto button = lower.removeFromRight (lower.getWidth() / 8);
    placeRow ({ all.begin() + 8, all.end() }, lower);
    lfoSync.setBounds (button.withSizeKeepingCentre (button.getWidth() - 4, 24));
}

//==============================================================================
juce::Rectangle<float> EnvelopeView::plotArea() const
{
    return getLocalBounds().toFloat().reduced (8.0f, 8.0f).withTrimmedTop (22.0f);
}

void EnvelopeView::refresh()
{
    if (! voice)
        return;
    const auto v = voice();
    std::array<juce::uint8, 6 * 8 + 6> next {};
    for (int op = 0; op < 6; ++op)
    {
        const auto* b = v.data() + 21 * (5 - op);
        std::copy (b, b + 8, next.begin() + op * 8);
        next[(size_t) (48 + op)] = b[13];
    }
    if (simulated && next == signature)
        return;
    signature = next;
    simulated = true;
    longest = 0.0f;
    for (int op = 0; op < 6; ++op)
    {
        const auto* b = v.data() + 21 * (5 - op);
        const int rates[4] = { b[0], b[1], b[2], b[3] }, lvls[4] = { b[4], b[5], b[6], b[7] };
        auto shape = brimvale::dxui::simulateEnvelope (rates, lvls, b[13]);
        levels[(size_t) op] = b[16];
        curves[(size_t) op] = std::move (shape.samples);
        longest = juce::jmax (longest, (float) curves[(size_t) op].size());
    }
    repaint();
}

int EnvelopeView::operatorAt (juce::Point<float> point) const
{
    const auto plot = plotArea();
    if (! simulated || longest <= 0.0f || ! plot.expanded (4.0f).contains (point))
        return -1;
    const auto index = (size_t) juce::jlimit (0.0f, longest - 1.0f, (point.x - plot.getX()) / plot.getWidth() * longest);
    int best = -1;
    float bestDistance = 12.0f;
    for (int op = 0; op < 6; ++op)
    {
        const auto& c = curves[(size_t) op];
        const float db = index < c.size() ? c[index] : (c.empty() ? -96.0f : c.back());
        const float y = plot.getBottom() - juce::jlimit (0.0f, 1.0f, (db + 96.0f) / 96.0f) * plot.getHeight();
        if (std::abs (y - point.y) < bestDistance)
        {
            bestDistance = std::abs (y - point.y);
            best = op;
        }
    }
    return best;
}

void EnvelopeView::mouseDown (const juce::MouseEvent& e)
{
    const int op = operatorAt (e.position);
    if (op >= 0 && operatorChosen)
        operatorChosen (op);
}

void EnvelopeView::paint (juce::Graphics& g)
{
    paintCardFrame (g, getWidth(), getHeight(), "ENVELOPES");
    const auto plot = plotArea();
    fillScreenGradient (g, plot.expanded (3.0f), 3.0f);
    g.setColour (mint.withAlpha (0.08f));
    for (float db : { -24.0f, -48.0f, -72.0f })
        g.fillRect (plot.getX(), plot.getBottom() - plot.getHeight() * (db + 96.0f) / 96.0f, plot.getWidth(), 1.0f);
    if (! simulated || longest <= 0.0f)
        return;
    const auto mapping = [plot] (float db) {
        return plot.getBottom() - juce::jlimit (0.0f, 1.0f, (db + 96.0f) / 96.0f) * plot.getHeight();
    };
    const int columns = juce::jmax (32, (int) plot.getWidth());
    // The selected operator last, so it stays on top.
    for (int n = 0; n < 6; ++n)
    {
        const int op = (selectedOperator + 1 + n) % 6;
        const auto& c = curves[(size_t) op];
        if (c.empty())
            continue;
        juce::Path path;
        for (int x = 0; x < columns; ++x)
        {
            const auto at = (size_t) ((float) x / (float) (columns - 1) * (longest - 1.0f));
            const float y = mapping (at < c.size() ? c[at] : c.back());
            const float px = plot.getX() + plot.getWidth() * (float) x / (float) (columns - 1);
            if (x == 0)
                path.startNewSubPath (px, y);
            else
                path.lineTo (px, y);
        }
        const bool selected = op == selectedOperator;
        g.setColour (operatorColours[op].withAlpha (selected ? 1.0f : levels[(size_t) op] > 0 ? 0.45f : 0.18f));
        g.strokePath (path, juce::PathStrokeType (selected ? 2.2f : 1.2f));
    }
    g.setFont (juce::Font (10.0f, juce::Font::bold));
    for (int op = 0; op < 6; ++op)
    {
        g.setColour (operatorColours[op].withAlpha (op == selectedOperator ? 1.0f : 0.6f));
        g.drawText ("OP" + juce::String (op + 1), (int) plot.getX() + 4 + op * 34, (int) plot.getY() + 2, 32, 12,
                    juce::Justification::centredLeft, false);
    }
}

//==============================================================================
SoundingKeyboard::SoundingKeyboard (juce::MidiKeyboardState& state)
    : juce::MidiKeyboardComponent (state, juce::MidiKeyboardComponent::horizontalKeyboard)
{
    setTitle ("On-screen keyboard");
    setAvailableRange (24, 108);
    setColour (juce::MidiKeyboardComponent::keyDownOverlayColourId, amber.withAlpha (0.75f));
    setColour (juce::MidiKeyboardComponent::mouseOverKeyOverlayColourId, amber.withAlpha (0.25f));
    setColour (juce::MidiKeyboardComponent::shadowColourId, juce::Colours::black.withAlpha (0.3f));
    setColour (juce::MidiKeyboardComponent::upDownButtonBackgroundColourId, field);
}
} // namespace brvl_opaltone::opltui
