/*
 * Turns the window size into the editor's pixel geometry, and supplies the colours and label texts
 * that go with it. computeEditorMetrics comes first: the strip, the hit test and the text areas
 * are all worked out from its result. Rows follow the height alone, while uiScale averages the
 * stretch of width and height. The functions keep no state, so the same size gives the same layout
 * to drawing, child placement and pointer handling alike.
 */
#include "hosted/chordwick/interface/ChordwickEditorLayout.h"

namespace brvl_chordwick
{
EditorMetrics computeEditorMetrics (int width, int height) noexcept
{
    EditorMetrics m;
    m.contentWidth = width - keyboardWidth;
    m.height = height;
    m.heightScale = (float) height / 592.0f;
    const float mean = ((float) m.contentWidth / 510.0f + m.heightScale) * 0.5f;
    // Held between 0.7 and 2. At 560 by 592 both stretches are 1; at 420 by 451 they are about
    // 0.73 and 0.76, which gives 0.74.
    m.uiScale = mean < 0.7f ? 0.7f : juce::jmin (mean, 2.0f);
    const auto r = [&] (float k) { return juce::roundToInt (k * m.heightScale); };
    m.headerHeight = r (52.0f);
    m.rowHeight = r (36.0f);
    m.humanizeRowY = m.headerHeight;
    m.humanizeRowHeight = m.rowHeight;
    m.transposeRowY = m.headerHeight + m.rowHeight;
    m.panelTop = m.headerHeight + 2 * m.rowHeight;
    m.animRowHeight = r (34.0f);
    // Measured up from the bottom edge. At height 592: 592 - 4 * 34 - 34 = 422, and the panel
    // fills the 298 pixels from 124 down to there.
    m.animationTop = height - 4 * m.animRowHeight - 34;
    m.panelHeight = m.animationTop - m.panelTop;
    for (int k = 0; k < 4; ++k)
        m.animationRowY[k] = height - (4 - k) * m.animRowHeight - 10;
    m.manualHeaderHeight = r (18.0f);
    m.manualRowHeight = m.rowHeight;
    m.manualRowsTop = m.panelTop + m.manualHeaderHeight + 4;
    m.scaleRowY[0] = m.panelTop + r (22.0f);
    for (int k = 1; k < 4; ++k)
        m.scaleRowY[k] = m.scaleRowY[0] + k * m.rowHeight;
    m.scaleRowY[4] = m.scaleRowY[3] + r (30.0f);
    m.scaleRowY[5] = m.scaleRowY[4] + r (32.0f);
    m.scaleRowY[6] = m.scaleRowY[5] + r (38.0f);
    return m;
}

ColourStrip colourStripOf (const EditorMetrics& m) noexcept
{
    ColourStrip s;
    s.top = m.scaleRowY[6] + 28;
    s.keyHeight = (float) (m.animationTop - s.top - 4);
    s.keyWidth = (float) (m.contentWidth - 46) / 12.0f;
    return s;
}

int scaleKeyAt (const EditorMetrics& m, int x, int y) noexcept
{
    if (y < m.scaleRowY[6] + 28 || y >= m.animationTop - 4 || x <= 61 || x >= m.contentWidth + 38)
        return -1;
    const auto strip = colourStripOf (m);
    // Each step is a key plus its 2 pixel gap, so the gap counts to the key on its left. At the
    // default width x = 101 gives 39 / 40.67, key 0.
    return juce::jlimit (0, 11, (int) ((float) (x - 62) / (strip.keyWidth + 2.0f)));
}

juce::Colour lightenedKeyColour (juce::Colour c) noexcept
{
    const auto lift = [] (juce::uint8 v) { return (juce::uint8) (int) (255.0f - (255.0f - (float) v) * 0.8474576f); };
    return juce::Colour (lift (c.getRed()), lift (c.getGreen()), lift (c.getBlue()), (juce::uint8) 255);
}

bool isBlackPitchClass (int pitchClass) noexcept
{
    // The second modulo keeps negative input in range: -2 becomes 10, a black key.
    const int pc = ((pitchClass % 12) + 12) % 12;
    return pc == 1 || pc == 3 || pc == 6 || pc == 8 || pc == 10;
}

juce::uint32 modeAccent (int mode) noexcept
{
    return mode == 1 ? 0xFF9ECE6A : mode == 2 ? 0xFFBB9AF7 : 0xFF7AA2F7;
}

juce::String inversionLabel (int n)
{
    if (n == 0)
        return "Root position";
    const char* suffix = n == 1 ? "st" : n == 2 ? "nd" : n == 3 ? "rd" : "th";
    return juce::String (n) + suffix + " inversion";
}

juce::String octaveLabel (int n)
{
    if (n == 0)
        return "0 octaves";
    return (n > 0 ? "+" : "") + juce::String (n) + (std::abs (n) == 1 ? " octave" : " octaves");
}

juce::String intervalLabel (int n)
{
    static const char* const names[] = { "Unison",      "Minor 2nd", "Major 2nd",   "Minor 3rd", "Major 3rd",
                                         "Perfect 4th", "Tritone",   "Perfect 5th", "Minor 6th", "Major 6th",
                                         "Minor 7th",   "Major 7th", "Octave" };
    // Keeps the table index valid: 14 reads as "+12  Octave", while -7 gives "-7  Perfect 5th".
    const int magnitude = juce::jlimit (0, 12, std::abs (n));
    if (n == 0)
        return names[0];
    return juce::String (n > 0 ? "+" : "-") + juce::String (magnitude) + "  " + names[magnitude];
}
juce::Rectangle<float> animationHeadingArea (const EditorMetrics& m) noexcept
{
    return { 60.0f, (float) m.animationTop + 4.0f, 120.0f * m.uiScale, 16.0f };
}

juce::Rectangle<float> modeTitleArea (const EditorMetrics& m, int mode) noexcept
{
    return { 60.0f, (float) m.panelTop + 4.0f, (mode == 2 ? 140.0f : 130.0f) * m.uiScale, 14.0f };
}
} // namespace brvl_chordwick
