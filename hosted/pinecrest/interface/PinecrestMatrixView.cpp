#include "hosted/pinecrest/interface/PinecrestMatrixView.h"

#include "hosted/pinecrest/engine/PinecrestParameters.h"
#include "hosted/pinecrest/engine/PinecrestProcessor.h"
#include "hosted/pinecrest/interface/PinecrestTheme.h"

#include <cmath>

namespace brvl_pinecrest
{
namespace
{
constexpr double statusSteadyMs = 6000.0, statusFadeMs = 2000.0, statusGoneMs = 8000.0;

struct Phosphor
{
    juce::Colour white, light, mid, blue, deep;
    int generation = -1;
};

Phosphor& phosphor()
{
    static Phosphor colours;
    return colours;
}

juce::Colour accent (juce::uint32 c)
{
    return retintColour (juce::Colour (c), juce::Colour (designBlue), getTheme().currentThemeBlue, false);
}

juce::Colour neutral (juce::uint32 c) { return greyTinted (c, true); }

void refreshPhosphorColours()
{
    auto& p = phosphor();
    if (p.generation == getTheme().paletteGeneration)
        return;
    p.white = accent (0xfff4fcff);
    p.light = accent (0xffbfe9ff);
    p.mid = accent (0xff7fc0ee);
    // The glass's blue at under two thirds of 0xff2a86da's lightness: on
    // that bright a blue the dim rows' texts read under 3:1.
    p.blue = accent (0xff195790);
    p.deep = accent (0xff0b3c82);
    p.generation = getTheme().paletteGeneration;
}

juce::Font monoFont (float height, bool bold = false)
{
    return juce::Font (juce::Font::getDefaultMonospacedFontName(), height, bold ? juce::Font::bold : juce::Font::plain);
}

juce::String signedTwoDecimals (float v) { return juce::String (v < 0.0f ? "-" : "+") + juce::String (std::abs (v), 2); }

bool listHas (const std::vector<int>& list, int v) { return std::find (list.begin(), list.end(), v) != list.end(); }
} // namespace

CrtMatrix::Setup makeNativeMatrixSetup()
{
    CrtMatrix::Setup s;
    s.rows = 11;
    s.sourceParamId = matrixSrcId;
    s.amountParamId = matrixAmtId;
    s.destParamId = matrixDstId;
    s.sourceNames = getModSourceNames();
    s.destNames = getModDestNames();
    s.sourceSeparators = { 1, 3, 14, 16, 19 };
    s.destSeparators = { 1, 4, 8, 12, 14, 17, 19 };
    s.title = "MATRIX";
    return s;
}

CrtMatrix::CrtMatrix (PinecrestAudioProcessor& p, const Setup& s)
    : processor (p), setup (s), lastAmounts ((size_t) juce::jmax (0, s.rows), 0.0f)
{
    startTimer (50);
}

CrtMatrix::~CrtMatrix()
{
    stopTimer();
    // A view that goes mid-drag still closes the host's gesture.
    if (dragRow >= 0)
        if (auto* parameter = processor.state.getParameter (setup.amountParamId (dragRow)))
            parameter->endChangeGesture();
}

//==============================================================================
void CrtMatrix::showStatusMessage (const juce::String& text)
{
    showStatusMessage (text, juce::Time::getMillisecondCounterHiRes());
}

void CrtMatrix::showStatusMessage (const juce::String& text, double nowMs)
{
    statusText = text;
    statusTime = nowMs;
    repaint();
}

CrtMatrix::StatusLine CrtMatrix::statusAt (double nowMs) const
{
    StatusLine line;
    if (statusText.isEmpty())
        return line;
    const double e = nowMs - statusTime;
    if (e > statusGoneMs)
        return line;
    const bool cursorOff = e <= 2000.0 && ((juce::int64) std::floor (e / 500.0)) % 2 != 0;
    line.showing = true;
    line.text = statusText + (cursorOff ? "  " : " _");
    line.intensity = e < statusSteadyMs ? 1.0f : (float) juce::jmax (0.0, 1.0 - (e - statusSteadyMs) / statusFadeMs);
    return line;
}

void CrtMatrix::tick (double nowMs)
{
    const auto now = signature();
    if (now != lastSignature || statusText.isNotEmpty())
    {
        lastSignature = now;
        if (statusText.isNotEmpty() && nowMs - statusTime > statusGoneMs)
            statusText.clear();
        repaint();
    }
}

juce::String CrtMatrix::signature() const
{
    juce::String s = PinecrestAudioProcessor::getPatchName (processor.state);
    for (int slot = 0; slot < setup.rows; ++slot)
        s << '|' << getSource (slot) << ',' << getAmount (slot) << ',' << getDestination (slot);
    return s;
}

//==============================================================================
namespace
{
float plainValue (juce::AudioProcessorValueTreeState& state, const juce::String& id)
{
    if (auto* raw = state.getRawParameterValue (id))
        return raw->load();
    return 0.0f;
}
} // namespace

float CrtMatrix::getAmount (int slot) const { return plainValue (processor.state, setup.amountParamId (slot)); }
int CrtMatrix::getSource (int slot) const { return (int) plainValue (processor.state, setup.sourceParamId (slot)); }
int CrtMatrix::getDestination (int slot) const { return (int) plainValue (processor.state, setup.destParamId (slot)); }

void CrtMatrix::setParamValue (const juce::String& id, float value)
{
    auto* parameter = processor.state.getParameter (id);
    if (parameter == nullptr)
        return;
    const auto& range = parameter->getNormalisableRange();
    parameter->beginChangeGesture();
    parameter->setValueNotifyingHost (range.convertTo0to1 (range.snapToLegalValue (value)));
    parameter->endChangeGesture();
}

void CrtMatrix::setAmountDuringDrag (float value)
{
    if (auto* parameter = processor.state.getParameter (setup.amountParamId (dragRow)))
    {
        const auto& range = parameter->getNormalisableRange();
        parameter->setValueNotifyingHost (range.convertTo0to1 (range.snapToLegalValue (value)));
    }
}

juce::String CrtMatrix::formatAmount (float amount, int destination) const
{
    if (setup.amountText)
        return setup.amountText (amount, destination);
    if (destination == 2 || destination == 5 || destination == 13)
    {
        const float st = amount * 0.01f * 24.0f;
        const int n = (int) std::lround (std::abs (st) * 100.0f);
        return juce::String (amount < 0.0f ? "-" : "+") + juce::String (n / 100) + ":"
               + juce::String (n % 100).paddedLeft ('0', 2);
    }
    return signedTwoDecimals (amount);
}

//==============================================================================
void CrtMatrix::resized()
{
    themeGeneration = getTheme().paletteGeneration;
    const int w = getWidth(), h = getHeight();
    screen = { 12, 12, juce::jmax (0, w - 24), juce::jmax (0, h - 24) };
    const int inner = juce::jmax (0, screen.getHeight() - 12);
    header = juce::jmin (24, inner);
    const int rest = inner - header;
    footer = juce::jmin (20, rest);
    rowHeight = juce::jmax (14, (rest - footer) / juce::jmax (1, setup.rows));
    grid = { 22, header + 18, juce::jmax (0, screen.getWidth() - 20), juce::jmax (0, setup.rows * rowHeight) };
    const int a = juce::roundToInt (grid.getWidth() * 0.19);
    const int side = (grid.getWidth() - a - 14) / 2;
    edges[0] = 36;
    edges[1] = 36 + side;
    edges[2] = 36 + side + a;
    edges[3] = screen.getWidth() <= 20 ? 22 : screen.getWidth() + 2;
    buildScanlines();
}

void CrtMatrix::buildScanlines()
{
    const int w = juce::jmax (1, screen.getWidth()), h = juce::jmax (1, screen.getHeight());
    scanlines = juce::Image (juce::Image::ARGB, w, h, true);
    juce::Graphics g (scanlines);
    g.setColour (accent (0xff02163a).withAlpha ((juce::uint8) 51));
    for (int y = 0; y < screen.getHeight(); y += 3)
        g.fillRect (0, y, w, 1);
    juce::ColourGradient vignette (juce::Colours::transparentBlack, w * 0.5f, h * 0.5f,
                                   accent (0xff021230).withAlpha ((juce::uint8) 153), 0.0f, 0.0f, true);
    vignette.addColour (0.6, juce::Colours::transparentBlack);
    g.setGradientFill (vignette);
    g.fillAll();
}

int CrtMatrix::rowAt (juce::Point<int> p) const noexcept
{
    if (! grid.contains (p) || rowHeight <= 0)
        return -1;
    return juce::jlimit (0, setup.rows - 1, (p.y - grid.getY()) / rowHeight);
}

int CrtMatrix::columnAt (juce::Point<int> p) const noexcept
{
    if (! grid.contains (p))
        return -1;
    for (int c = 0; c < 3; ++c)
        if (p.x >= edges[c] && p.x < edges[c + 1])
            return c;
    return -1;
}

juce::Rectangle<int> CrtMatrix::cellBounds (int column, int slot) const noexcept
{
    return { edges[column], grid.getY() + slot * rowHeight, edges[column + 1] - edges[column], rowHeight };
}

//==============================================================================
void CrtMatrix::clearSlot (int slot)
{
    setParamValue (setup.sourceParamId (slot), 0.0f);
    setParamValue (setup.amountParamId (slot), 0.0f);
    setParamValue (setup.destParamId (slot), 0.0f);
}

juce::PopupMenu CrtMatrix::makeClearMenu (int slot) const
{
    juce::PopupMenu menu;
    menu.addItem (1, "Clear slot " + juce::String (slot + 1));
    return menu;
}

juce::PopupMenu CrtMatrix::makePickerMenu (int column, int slot) const
{
    const auto& names = column == 0 ? setup.sourceNames : setup.destNames;
    const auto& separators = column == 0 ? setup.sourceSeparators : setup.destSeparators;
    const int current = column == 0 ? getSource (slot) : getDestination (slot);
    juce::PopupMenu menu;
    for (int i = 0; i < names.size(); ++i)
    {
        if (listHas (separators, i))
            menu.addSeparator();
        menu.addItem (i + 1, names[i], true, i == current);
    }
    return menu;
}

void CrtMatrix::chooseFromPicker (int column, int slot, int menuResult)
{
    if (menuResult > 0)
        setParamValue (column == 0 ? setup.sourceParamId (slot) : setup.destParamId (slot), (float) (menuResult - 1));
}

void CrtMatrix::mouseMove (const juce::MouseEvent& e)
{
    const int row = rowAt (e.getPosition()), column = columnAt (e.getPosition());
    if (row == hoverRow && column == hoverColumn)
        return;
    hoverRow = row;
    hoverColumn = column;
    setMouseCursor (column == 1    ? juce::MouseCursor::UpDownResizeCursor
                    : column == -1 ? juce::MouseCursor::NormalCursor
                                   : juce::MouseCursor::PointingHandCursor);
    repaint();
}

void CrtMatrix::mouseExit (const juce::MouseEvent&)
{
    hoverRow = hoverColumn = -1;
    repaint();
}

void CrtMatrix::mouseDown (const juce::MouseEvent& e)
{
    const int slot = rowAt (e.getPosition()), column = columnAt (e.getPosition());
    if (slot < 0 || column < 0)
        return;
    juce::Component::SafePointer<CrtMatrix> safe (this);
    if (e.mods.isPopupMenu())
    {
        makeClearMenu (slot).showMenuAsync (juce::PopupMenu::Options().withMousePosition(), [safe, slot] (int result) {
            if (safe != nullptr && result == 1)
                safe->clearSlot (slot);
        });
        return;
    }
    if (column == 1)
    {
        dragRow = slot;
        dragStartValue = getAmount (slot);
        if (auto* parameter = processor.state.getParameter (setup.amountParamId (slot)))
            parameter->beginChangeGesture();
        repaint();
        return;
    }
    const auto cell = cellBounds (column, slot);
    makePickerMenu (column, slot)
        .showMenuAsync (juce::PopupMenu::Options()
                            .withTargetComponent (this)
                            .withTargetScreenArea (localAreaToGlobal (cell))
                            .withMinimumWidth (cell.getWidth()),
                        [safe, column, slot] (int result) {
                            if (safe != nullptr)
                                safe->chooseFromPicker (column, slot, result);
                        });
}

void CrtMatrix::mouseDrag (const juce::MouseEvent& e)
{
    if (dragRow < 0)
        return;
    const int dy = juce::roundToInt (e.position.y - e.mouseDownPosition.y);
    const float step = e.mods.isShiftDown() ? 0.05f : 0.5f;
    setAmountDuringDrag (juce::jlimit (-100.0f, 100.0f, dragStartValue - (float) dy * step));
}

void CrtMatrix::mouseUp (const juce::MouseEvent&)
{
    if (dragRow >= 0)
        if (auto* parameter = processor.state.getParameter (setup.amountParamId (dragRow)))
            parameter->endChangeGesture();
    dragRow = -1;
    repaint();
}

void CrtMatrix::mouseDoubleClick (const juce::MouseEvent& e)
{
    const int slot = rowAt (e.getPosition());
    if (slot < 0 || columnAt (e.getPosition()) != 1)
        return;
    const float amount = getAmount (slot);
    if (std::abs (amount) > 0.0001f)
    {
        lastAmounts[(size_t) slot] = amount;
        setParamValue (setup.amountParamId (slot), 0.0f);
    }
    else
    {
        setParamValue (setup.amountParamId (slot), lastAmounts[(size_t) slot]);
    }
}

void CrtMatrix::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    const int slot = rowAt (e.getPosition());
    if (slot < 0 || columnAt (e.getPosition()) != 1)
        return;
    const float sign = wheel.deltaY > 0.0f ? 1.0f : (wheel.deltaY < 0.0f ? -1.0f : 0.0f);
    const float step = e.mods.isShiftDown() ? 0.1f : 1.0f;
    setParamValue (setup.amountParamId (slot), juce::jlimit (-100.0f, 100.0f, getAmount (slot) + sign * step));
}

//==============================================================================
void CrtMatrix::drawPhosphorText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> r,
                                  juce::Justification j, juce::Colour colour, float intensity) const
{
    g.setColour (colour.withAlpha (juce::jlimit (0.0f, 1.0f, intensity * 0.1f)));
    for (auto offset : { juce::Point<float> (-1.2f, 0.0f), { 1.2f, 0.0f }, { 0.0f, -1.2f }, { 0.0f, 1.2f } })
        g.drawText (text, r + offset, j, false);
    g.setColour (colour.withAlpha (juce::jlimit (0.0f, 1.0f, intensity * 0.18f)));
    g.drawText (text, r + juce::Point<float> (0.5f, 0.0f), j, false);
    g.setColour (colour.withAlpha ((juce::uint8) juce::jmin (255, juce::roundToInt (colour.getAlpha() * intensity))));
    g.drawText (text, r, j, false);
}

void CrtMatrix::paint (juce::Graphics& g)
{
    refreshPhosphorColours();
    if (themeGeneration != getTheme().paletteGeneration)
        resized();
    const auto& ph = phosphor();
    const float w = (float) getWidth(), h = (float) getHeight();
    const auto sx = (float) screen.getX(), sy = (float) screen.getY(), sw = (float) screen.getWidth(),
               sh = (float) screen.getHeight();

    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 96));
    g.fillRoundedRectangle (2.0f, 4.0f, juce::jmax (0.0f, w - 4), juce::jmax (0.0f, h - 4), 12.0f);
    juce::ColourGradient bezel (neutral (0xff434a57), 2.0f, 2.0f, neutral (0xff151920), 2.0f,
                                juce::jmax (0.0f, h - 4) + 2.0f, false);
    bezel.addColour (0.15, neutral (0xff2e3440));
    g.setGradientFill (bezel);
    g.fillRoundedRectangle (2.0f, 2.0f, juce::jmax (0.0f, w - 4), juce::jmax (0.0f, h - 4), 12.0f);
    g.setColour (neutral (0xff0c0e13));
    g.drawRoundedRectangle (2.5f, 2.5f, juce::jmax (0.0f, w - 5), juce::jmax (0.0f, h - 5), 12.0f, 1.2f);
    g.setColour (juce::Colours::white.withAlpha (0.1f));
    g.drawLine (16.0f, 3.5f, w - 16.0f, 3.5f, 1.0f);
    for (auto c : { juce::Point<float> (8.5f, 8.5f), { w - 8.5f, 8.5f }, { 8.5f, h - 8.5f }, { w - 8.5f, h - 8.5f } })
    {
        g.setColour (neutral (0xff0e1015));
        g.fillEllipse (c.x - 2.6f, c.y - 2.6f, 5.2f, 5.2f);
        g.setColour (neutral (0xff5a6272));
        g.drawLine (c.x - 1.6f, c.y - 1.6f, c.x + 1.6f, c.y + 1.6f, 0.8f);
    }

    juce::Path glass;
    glass.addRoundedRectangle (sx, sy, sw, sh, 14.0f);
    g.setColour (neutral (0xff05070b));
    g.fillRoundedRectangle (sx - 2.5f, sy - 2.5f, sw + 5, sh + 5, 16.0f);
    g.setGradientFill (juce::ColourGradient (ph.blue, sx + sw * 0.5f, sy + sh * 0.5f - sh * 0.15f, ph.deep, sx,
                                             sy + sh, true));
    g.fillPath (glass);

    {
        juce::Graphics::ScopedSaveState clip (g);
        g.reduceClipRegion (glass);
        const juce::Rectangle<float> headerArea (sx + 10, sy + 6, juce::jmax (0.0f, sw - 20), (float) header);
        g.setFont (monoFont (13.0f, true));
        drawPhosphorText (g, setup.title, headerArea, juce::Justification::centredLeft, ph.white, 1.0f);
        g.setFont (monoFont (10.5f));
        drawPhosphorText (g, PinecrestAudioProcessor::getPatchName (processor.state).toUpperCase(), headerArea,
                          juce::Justification::centredRight, ph.light, 0.9f);
        g.setColour (ph.mid.withAlpha ((juce::uint8) 204));
        g.fillRect (sx + 10, sy + 6 + header - 3, juce::jmax (0.0f, sw - 20), 1.0f);

        g.setFont (monoFont (juce::jlimit (9.0f, 11.5f, rowHeight * 0.58f)));
        for (int s = 0; s < setup.rows; ++s)
        {
            const float y = (float) (grid.getY() + s * rowHeight), rh = (float) rowHeight;
            if (s == hoverRow || s == dragRow)
            {
                g.setColour (ph.white.withAlpha ((juce::uint8) 18));
                g.fillRoundedRectangle ((float) grid.getX(), y + 1, (float) grid.getWidth(), juce::jmax (0.0f, rh - 2), 3.0f);
                const int c = s == dragRow ? 1 : hoverColumn;
                if (c >= 0)
                {
                    g.setColour (ph.light.withAlpha ((juce::uint8) 115));
                    g.drawRoundedRectangle ((float) edges[c] + 1, y + 1.5f,
                                            (float) juce::jmax (0, edges[c + 1] - edges[c] - 2), juce::jmax (0.0f, rh - 3),
                                            3.0f, 1.0f);
                }
            }
            const int source = getSource (s), destination = getDestination (s);
            const float amount = getAmount (s);
            const bool active = source != 0 && destination != 0;
            // An unused slot's texts at 0.85 (not 0.55), so that they still read.
            const float intensity = active ? 1.0f : 0.85f;
            drawPhosphorText (g, juce::String (s + 1),
                              { (float) grid.getX(), y, (float) juce::jmax (0, edges[0] - grid.getX() - 2), rh },
                              juce::Justification::centredRight, ph.mid, 1.0f);
            drawPhosphorText (g, setup.sourceNames[source], { (float) edges[0] + 5, y, (float) (edges[1] - edges[0] - 5), rh },
                              juce::Justification::centredLeft, source != 0 ? ph.white : ph.mid, intensity);
            drawPhosphorText (g, formatAmount (amount, destination), { (float) edges[1], y, (float) (edges[2] - edges[1]), rh },
                              juce::Justification::centred, std::abs (amount) > 0.001f ? ph.white : ph.mid, intensity);
            drawPhosphorText (g, setup.destNames[destination],
                              { (float) edges[2] + 5, y, (float) (edges[3] - edges[2] - 5), rh },
                              juce::Justification::centredLeft, destination != 0 ? ph.white : ph.mid, intensity);
            if (std::abs (amount) > 0.001f)
            {
                const float c = edges[1] + (edges[2] - edges[1]) * 0.5f;
                const float length = std::abs (amount) * (float) (edges[2] - edges[1]) * 0.42f / 100.0f;
                g.setColour (ph.light.withAlpha (active ? 0.75f : 0.35f));
                g.fillRect (amount > 0 ? c : c - length, y + rh - 2.5f, length, 1.5f);
                g.setColour (ph.mid);
                g.fillRect (c - 0.5f, y + rh - 4.0f, 1.0f, 4.0f);
            }
        }
        g.setColour (ph.mid.withAlpha ((juce::uint8) 153));
        g.fillRect ((float) grid.getX(), (float) grid.getBottom() + 2, (float) grid.getWidth(), 1.0f);

        g.setFont (monoFont (9.5f));
        const juce::Rectangle<float> bottom ((float) grid.getX(), (float) grid.getBottom() + 2, (float) grid.getWidth(), 18.0f);
        const auto status = statusAt (juce::Time::getMillisecondCounterHiRes());
        if (status.showing)
            drawPhosphorText (g, status.text, bottom, juce::Justification::centredLeft, ph.white, status.intensity);
        else
            drawPhosphorText (g,
                              hoverColumn == 1   ? "DRAG  SHIFT=FINE  2-CLICK=0"
                              : hoverColumn >= 0 ? "CLICK TO SELECT  R-CLICK=CLEAR"
                                                 : "SOURCE  >  AMOUNT  >  DESTINATION",
                              bottom, juce::Justification::centredLeft, ph.mid, 1.0f);
        g.drawImageAt (scanlines, screen.getX(), screen.getY());
        g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha ((juce::uint8) 23), sx, sy,
                                                 juce::Colours::transparentWhite, sx, sy + 0.45f * sh, false));
        g.fillEllipse (sx - 0.1f * sw, sy - 0.35f * sh, 1.2f * sw, 0.75f * sh);
    }
    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 204));
    g.strokePath (glass, juce::PathStrokeType (1.5f));
    g.setColour (ph.light.withAlpha ((juce::uint8) 31));
    g.drawRoundedRectangle (sx + 1.5f, sy + 1.5f, juce::jmax (0.0f, sw - 3), juce::jmax (0.0f, sh - 3), 13.0f, 1.0f);
}
} // namespace brvl_pinecrest
