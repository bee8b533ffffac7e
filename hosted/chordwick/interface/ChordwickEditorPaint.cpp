// The editor's drawing, the bounds of its children and its pointer handling.

#include "hosted/chordwick/interface/ChordwickEditor.h"

#include "engine/NoteNames.h"
#include "engine/ReadableColour.h"

namespace brvl_chordwick
{
namespace
{
using Colour = juce::Colour;
// A negative alpha keeps the one packed in the top byte of c; any other value replaces it, on a
// scale of 0 to 255.
Colour argb (juce::uint32 c, int alpha = -1)
{
    return alpha < 0 ? Colour (c) : Colour (c).withAlpha ((juce::uint8) alpha);
}
// Compares before setting, so a resize that leaves the font as it was makes no call on the label.
// That happens, for example, when two window sizes both put a caption at the 8 point floor of
// fontHeight.
void setCaptionFont (juce::Label& l, const juce::Font& f)
{
    if (l.getFont() != f)
        l.setFont (f);
}
} // namespace

// Draws what lies behind the child components, which JUCE paints afterwards on top. The order is
// from back to front: background, header, button glows, row and panel tints, then the texts. Sizes
// come from the same metrics that resized uses, so the bands stay under their controls. The mode
// is read once, so panel, accent, help and title of one frame agree.
void ChordwickEditor::paint (juce::Graphics& g)
{
    const auto M = metrics();
    const int L = M.contentWidth, mode = intValueOf (processor, "mode");
    g.fillAll (argb (0xFF1A1B26));
    g.setGradientFill (juce::ColourGradient (argb (0xFF24283A).brighter (0.05f), 0.0f, 0.0f, argb (0xFF1A1B26), 0.0f,
                                             (float) M.headerHeight, false));
    g.fillRect (keyboardWidth, 0, L, M.headerHeight);

    if (processor.previewEnabled.load())
    {
        // The glow reaches 6 pixels past the button at each side and 4 above and below. Since the
        // button is painted over its middle, mainly this rim shows.
        const auto b = previewButton.getBounds();
        const juce::Rectangle<float> glow ((float) b.getX() - 6, (float) b.getY() - 4, (float) juce::jmax (0, b.getWidth() + 12),
                                           (float) juce::jmax (0, b.getHeight() + 8));
        g.setGradientFill (juce::ColourGradient (argb (0xFFFF9E64, 56), glow.getCentreX(), glow.getY(),
                                                 argb (0xFFFF9E64, 0), glow.getCentreX(), glow.getBottom(), false));
        g.fillEllipse (glow);
    }
    // The clock alone sets the blink: a quarter second on, a quarter second off. No state is kept,
    // so the change becomes visible only when the editor is repainted in the other phase.
    if (processor.recording.load() && (juce::Time::getMillisecondCounter() / 250) % 2 == 0)
    {
        const auto b = recordButton.getBounds();
        const juce::Rectangle<float> glow ((float) b.getX() - 8, (float) b.getY() - 6, (float) juce::jmax (0, b.getWidth() + 16),
                                           (float) juce::jmax (0, b.getHeight() + 12));
        // Radial, fading from the centre to the right edge of the ellipse. The ellipse is wider
        // than it is high, so the glow is still faintly coloured where it is cut off at top and
        // bottom.
        g.setGradientFill (juce::ColourGradient (Colour (0xFFF7768E).withAlpha (0.45f), glow.getCentreX(),
                                                 glow.getCentreY(), Colour (0xFFF7768E).withAlpha (0.0f),
                                                 glow.getRight(), glow.getCentreY(), true));
        g.fillEllipse (glow);
    }
    g.setColour (argb (0xFF414868));
    // The dividers start at 60 and are L - 20 wide, which leaves 10 pixels free at both ends of
    // the content: 60 to 550 in a window 560 wide.
    g.fillRect (60, M.headerHeight - 1, L - 20, 1);
    g.setColour (argb (0xFF24283A, 153));
    g.fillRect (keyboardWidth, M.humanizeRowY, L, M.rowHeight);
    g.setColour (argb (0xFF414868, 128));
    g.fillRect (60, M.humanizeRowY + M.rowHeight - 1, L - 20, 1);

    // Mode 1 and mode 2 have accents of their own and any other value takes the blue one. The
    // later branches treat other values as manual too, so colour, stripes and title match.
    const auto accent = modeAccent (mode);
    g.setColour (argb (accent, 8));
    g.fillRect (keyboardWidth, M.panelTop, L, M.panelHeight);
    g.setColour (argb (accent, 89));
    g.fillRect (keyboardWidth, M.panelTop, L, 2);

    if (mode == 1)
    {
        // This band is 38 pixels high, and resized centres the inversion controls in the same 38
        // pixels from scaleRowY[5]. Change both together, or the controls drift off the band.
        g.setColour (Colour (0xFFBB9AF7).withAlpha (0.06f));
        g.fillRect (keyboardWidth, M.scaleRowY[5], L, 38);
        g.setColour (Colour (0xFFBB9AF7).withAlpha (0.18f));
        g.fillRect (60, M.scaleRowY[5], L - 20, 1);
        g.fillRect (60, M.scaleRowY[5] + 37, L - 20, 1);
        paintColourStrip (g, M);
    }
    else if (mode != 2)
        for (int i = 0; i < manualRows; ++i)
        {
            // Stripes alternate from the first row, and resized places the row controls from the
            // same manualRowsTop and manualRowHeight. At the default height the first stripe
            // covers 146 to 182.
            g.setColour (argb (i % 2 == 0 ? 0xFF24283A : 0xFF1F2235, 191));
            g.fillRect (keyboardWidth, M.manualRowsTop + i * M.manualRowHeight, L, M.manualRowHeight);
        }

    g.setColour (argb (0xFF73DACA, 56));
    g.fillRect (60, M.animationTop + 1, L - 20, 1);
    g.setColour (argb (0xFF73DACA, 10));
    g.fillRect (keyboardWidth, M.animationTop, L, M.height - M.animationTop);
    // Each mode keeps its animation setting in a parameter of its own, so heading and help text
    // change with the mode. Zero means off.
    const int animation = intValueOf (processor, mode == 1 ? "animmode" : mode == 2 ? "pnanimmode" : "manimmode");
    g.setFont (juce::Font (M.fontHeight (10.5f), juce::Font::bold));
    // Off, the heading is the dim text nearly opaque: at half strength it reads under 3:1.
    g.setColour (animation != 0 ? argb (0xFF73DACA, 230) : argb (palette::dim, 230));
    g.drawText ("ANIMATION", animationHeadingArea (M), juce::Justification::centredLeft, false);

    // Stays null when the chosen animation has no explanation, and then nothing is drawn. Value 3
    // is explained in scale mode alone; value 1 has the same text in every mode.
    const char* help = nullptr;
    if (mode == 1 && animation == 1)
        help = "Cycles through all inversions of the chord on each tick.";
    else if (mode == 1 && animation == 3)
        help = "Chord root walks up the scale one degree per tick.";
    else if (mode != 1 && animation == 1)
        help = "Cycles through all inversions of the chord on each tick.";
    if (help != nullptr)
    {
        g.setFont (juce::Font (M.fontHeight (11.0f), juce::Font::italic));
        g.setColour (Colour (0xFF73DACA).withAlpha (0.5f));
        g.drawText (help, juce::Rectangle<float> (62.0f, (float) M.animationRowY[2] + 6, (float) L - 24, 22.0f),
                    juce::Justification::centredLeft, false);
    }

    g.setFont (juce::Font (M.fontHeight (10.0f), juce::Font::bold));
    // The accent at 0x99: at half strength the MANUAL blue reads under 3:1.
    g.setColour (argb (accent, 0x99));
    g.drawText (mode == 1 ? "SCALE MODE" : mode == 2 ? "CUSTOM MODE" : "MANUAL MODE", modeTitleArea (M, mode),
                juce::Justification::centredLeft, false);
}

// Draws the twelve keys from colourStripOf, the source scaleKeyAt uses too, so a click meets the
// key that is seen. Each key is finished before the next: body, outline, name, root dot, and last
// the hover veil, which therefore also covers the name and the dot. Called from paint in scale
// mode only.
void ChordwickEditor::paintColourStrip (juce::Graphics& g, const EditorMetrics& M)
{
    const auto strip = colourStripOf (M);
    const float s = M.uiScale, E = strip.keyHeight, Kw = strip.keyWidth, top = (float) strip.top;
    g.setFont (juce::Font (juce::jmax (9.5f * s, 8.0f), juce::Font::bold));
    g.setColour (Colour (palette::dim).withAlpha (0.9f));
    g.drawText ("SCALE COLOURS", juce::Rectangle<float> (62.0f, top - 14, 120.0f, 13.0f),
                juce::Justification::centredLeft, false);
    // The root is wrapped into 0 to 11 because it is compared with the key index further down: a
    // value of 14 marks key 2. The scale is clamped so that it names one of the existing scales.
    const ScaleContext scale { ((intValueOf (processor, "root") % 12) + 12) % 12,
                               juce::jlimit (0, scaleCount - 1, intValueOf (processor, "scale")) };
    const auto mouse = hoverPosition;
    const auto names = getPitchClassNames();
    for (int i = 0; i < 12; ++i)
    {
        const auto c = noteColourOf (processor, i);
        const float left = strip.left (i);
        const juce::Rectangle<float> K (left, top, Kw, E);
        const bool in = scale.isInScale (i), black = isBlackPitchClass (i);
        if (in)
        {
            // A key in the scale gets its note colour as a gradient, lighter at the top. A key
            // outside stays dark and shows its colour only in a faint outline and in its name.
            g.setGradientFill (juce::ColourGradient (c.brighter (0.15f), left, top, c.darker (0.2f), left, top + E, false));
            g.fillRoundedRectangle (K, 4.0f);
            g.setColour (c.brighter (0.5f).withAlpha ((juce::uint8) 140));
        }
        else
        {
            g.setColour (Colour (0xFF181825));
            g.fillRoundedRectangle (K, 4.0f);
            g.setColour (c.withAlpha ((juce::uint8) 46));
        }
        g.drawRoundedRectangle (K, 4.0f, 1.0f);
        // Black keys and keys out of the scale get smaller names, but 8 points is the floor: at
        // scale 1 the 7.5 of a black key out of the scale becomes 8.
        const float labelHeight = in ? (black ? 8.5f : 11.0f) : (black ? 7.5f : 9.5f);
        g.setFont (juce::Font (juce::jmax (s * labelHeight, 8.0f), juce::Font::bold));
        // The box starts about a fifth down the key and is 0.52 of it high, leaving the bottom
        // free for the root dot. It is wider than the key, to give long names room. Its centre
        // also picks the gradient colour that the name must read against: with a key 36 high from
        // 382, the box is 389 to 407, its centre 398, so 16 / 36 or 0.44 of the way from light to
        // dark.
        const juce::Rectangle<int> label ((int) (left - 2), (int) ((E - 0.52f * E) * 0.42f + top), (int) Kw + 4,
                                          (int) (0.52f * E));
        // White on a light note colour, and a key out of the scale named in
        // its own colour at 0.38 on the dark key, all but vanish: each takes
        // the nearest colour that reads on its key (the smaller, fainter name
        // of a key out of the scale as strong as its letters need), that
        // name still fainter than the names in the scale.
        if (in)
            g.setColour (brimvale::readableOn (
                juce::Colours::white.withAlpha (0.92f),
                c.brighter (0.15f).interpolatedWith (c.darker (0.2f), ((float) label.getCentreY() - top) / E)));
        else
            g.setColour (brimvale::readableTextOn (c.withAlpha (0.38f), Colour (0xFF181825)));
        g.drawText (names[i], label, juce::Justification::centred, false);
        if (i == scale.root)
        {
            // The dot is centred across the key and its lower edge stays 3.5 pixels above the
            // key's, whatever the radius.
            const float R = 3.2f * s;
            g.setColour (juce::Colours::white.withAlpha (0.9f));
            g.fillEllipse (left + Kw / 2 - R, top + E - R - 3.5f - R, 2 * R, 2 * R);
        }
        // Tests the key's own rectangle, without the gap beside it. After mouseExit the position
        // is (-1, -1), which lies in no key, so the veil disappears.
        if (left <= (float) mouse.x && top <= (float) mouse.y && (float) mouse.x < left + Kw && (float) mouse.y < top + E)
        {
            g.setColour (juce::Colours::white.withAlpha (0.15f));
            g.fillRoundedRectangle (K, 4.0f);
            g.setFont (juce::Font (juce::jmax (9.0f * s, 8.0f)));
            g.setColour (juce::Colours::white.withAlpha (0.65f));
            g.drawText ("*", juce::Rectangle<int> ((int) (left + Kw - 11), (int) (top + 2), 10, 10),
                        juce::Justification::centred, false);
        }
    }
}

// Sets fonts first, then bounds, for the children of all three modes whatever the current one, so
// a mode change needs no new positions. Most controls are placed from the bounds of the one before
// them, so the order of the calls matters: moving a line above its neighbour would read bounds
// from the previous size. Widths and gaps go through u, while row positions come from the metrics.
void ChordwickEditor::resized()
{
    const auto M = metrics();
    const int L = M.contentWidth;
    const auto u = [&] (float k) { return M.u (k); };
    const auto F = [&] (float k, int style = juce::Font::plain) { return juce::Font (M.fontHeight (k), style); };

    setCaptionFont (titleLabel, juce::Font (M.fontHeight (20.0f), juce::Font::bold));
    for (auto* c : { &humanizeTime, &humanizeVel, &transpose, &scaleTranspose, &decayLength })
        setCaptionFont (c->caption, F (11.0f, juce::Font::bold));
    setCaptionFont (semitonesHeader, F (11.0f, juce::Font::bold));
    setCaptionFont (octavesHeader, F (11.0f, juce::Font::bold));
    for (auto& row : rows)
        setCaptionFont (row.nameLabel, F (13.0f));
    for (auto* l : { &rootCaption, &scaleCaption, &addCaption, &harmonyCaption, &inversionCaption, &pickCaption })
        setCaptionFont (*l, F (12.0f, juce::Font::bold));
    for (auto& row : customRows)
    {
        setCaptionFont (row.noteLabel, F (12.0f, juce::Font::bold));
        setCaptionFont (row.offsetsLabel, F (11.0f));
        // A plain setFont on a TextEditor affects only text added later. This call also changes
        // what is already in the field.
        row.offsets.applyFontToAllText (F (12.0f));
    }
    for (auto* o : { &dropInput, &skipNotes, &lockBass, &transposeRoot })
        setCaptionFont (o->caption, F (12.0f));
    setCaptionFont (scaleInfo, juce::Font (M.fontHeight (12.0f), juce::Font::italic));
    setCaptionFont (customHelp, F (10.5f));

    keyboard.setBounds (0, 0, keyboardWidth, M.height);
    const int top = u (12), bh = u (28);
    // The header buttons are placed from the right edge leftwards. In a window 560 wide they start
    // at 474, 395, 316, 266, 216 and 166.
    customButton.setBounds (keyboardWidth + L - u (12) - u (74), top, u (74), bh);
    scaleButton.setBounds (customButton.getX() - u (5) - u (74), top, u (74), bh);
    manualButton.setBounds (scaleButton.getX() - u (5) - u (74), top, u (74), bh);
    loadButton.setBounds (manualButton.getX() - u (4) - u (46), top, u (46), bh);
    saveButton.setBounds (loadButton.getX() - u (4) - u (46), top, u (46), bh);
    previewButton.setBounds (saveButton.getX() - u (4) - u (46), top, u (42), bh);
    // The title gets what the buttons leave, so it has to follow previewButton: from 62 to 158 at
    // the default size, 8 pixels short of the button at 166.
    titleLabel.setBounds (keyboardWidth + u (12), u (12) - u (2), previewButton.getX() - (keyboardWidth + u (12)) - 8, bh);
    recordButton.setBounds (keyboardWidth + L - u (10) - u (46), M.height - u (10) - u (28), u (46), u (28));

    transpose.slider.setTextBoxStyle (juce::Slider::TextBoxRight, false, 52, 20);
    decayLength.slider.setTextBoxStyle (juce::Slider::TextBoxRight, false, 52, 20);
    // Both rows share the same columns. At scale 1 captions start at 62 and 315, sliders at 140
    // and 393, and the second slider ends at 548, 12 pixels from the right edge.
    const std::pair<Captioned*, Captioned*> sliderRows[] = { { &humanizeTime, &humanizeVel }, { &transpose, &decayLength } };
    for (int r = 0; r < 2; ++r)
    {
        const int ty = (r == 0 ? M.humanizeRowY : M.transposeRowY) + (M.humanizeRowHeight - 22) / 2;
        const int c0 = keyboardWidth + u (12), s1 = c0 + u (74) + u (4), c2 = s1 + u (155) + u (20);
        sliderRows[r].first->caption.setBounds (c0, ty, u (74), u (20));
        sliderRows[r].first->slider.setBounds (s1, ty - 2, u (155), u (24));
        sliderRows[r].second->caption.setBounds (c2, ty, u (74), u (20));
        sliderRows[r].second->slider.setBounds (c2 + u (74) + u (4), ty - 2, u (155), u (24));
    }

    // Manual panel.
    const int c0 = keyboardWidth + u (12);
    // Adds up the same widths and gaps as the rows below, toggle, name and two gaps, so the
    // heading starts exactly above semitoneBox: 62 + 22 + 56 + 12 = 152 at scale 1.
    semitonesHeader.setBounds (c0 + u (22) + u (56) + 2 * u (6), M.panelTop + M.spacing + 2, u (160), 14);
    octavesHeader.setBounds (semitonesHeader.getX() + u (160) + u (6), M.panelTop + M.spacing + 2, u (130), 14);
    juce::TextButton* side[] = { &randomButton, &resetRowsButton, &randomActiveButton, &randomSemiButton, &randomOctButton };
    for (int i = 0; i < manualRows; ++i)
    {
        // The side table has five entries, one for each of the first five rows. The test on i
        // below keeps a larger manualRows from reading past its end.
        const int ry = M.manualRowsTop + i * M.manualRowHeight, cy = ry + (M.manualRowHeight - u (26)) / 2;
        auto& row = rows[i];
        row.enabledToggle.setBounds (c0, ry + (M.manualRowHeight - u (22)) / 2, u (22), u (22));
        row.nameLabel.setBounds (c0 + u (22) + u (6), cy, u (56), u (26));
        row.semitoneBox.setBounds (row.nameLabel.getX() + u (56) + u (6), cy, u (160), u (26));
        row.octaveBox.setBounds (row.semitoneBox.getX() + u (160) + u (6), cy, u (130), u (26));
        if (i < 5)
            side[i]->setBounds (row.octaveBox.getX() + u (130) + u (6) + 4, cy, u (52), u (26));
    }

    // Scale panel.
    {
        const int y0 = M.scaleRowY[0] + (36 - u (26)) / 2, y1 = M.scaleRowY[1] + (36 - u (26)) / 2;
        // What the harmony row has left after its margins, gaps and two captions, split 60 to 40
        // between its boxes. At the default width 380 becomes 228 and 152. The count box in the
        // row above takes the same smaller share.
        const int avail = L - 2 * u (12) - 3 * u (6) - u (62) - u (26);
        const int hw = juce::roundToInt ((float) avail * 0.6f);
        // Three equal columns: options fill the first two, and the third holds one colour button
        // in each of the two rows, half a column wide.
        const int third = (L - 2 * u (12)) / 3, half = (third - u (6)) / 2;
        rootCaption.setBounds (c0, y0, u (32), u (26));
        rootBox.setBounds (c0 + u (32) + u (4), y0, u (58) + 5, u (26));
        scaleCaption.setBounds (rootBox.getX() + u (58) + u (10), y0, u (50), u (26));
        scaleBox.setBounds (scaleCaption.getX() + u (50) + u (4), y0, u (136), u (26));
        addCaption.setBounds (scaleBox.getX() + u (136) + u (10), y0, u (28), u (26));
        countBox.setBounds (addCaption.getX() + u (28) + u (4), y0, avail - hw, u (26));
        harmonyCaption.setBounds (c0, y1, u (62), u (26));
        harmonyBox.setBounds (c0 + u (62) + u (6), y1, hw, u (26));
        andCaption.setBounds (harmonyBox.getX() + hw + u (6), y1, u (26), u (26));
        harmony2Box.setBounds (andCaption.getX() + u (26) + u (6), y1, avail - hw, u (26));
        scaleTranspose.caption.setBounds (c0, M.scaleRowY[2] + 7, u (74), u (20));
        scaleTranspose.slider.setTextBoxStyle (juce::Slider::TextBoxRight, false, u (46), 20);
        scaleTranspose.slider.setBounds (c0 + u (74) + u (4), M.scaleRowY[2] + 5, u (155), u (24));
        // The width is the rest of the row up to the right margin: 235 at the default size, from
        // 313 to 548.
        discardBox.setBounds (scaleTranspose.slider.getX() + u (155) + 3 * u (6), M.scaleRowY[2] + 7,
                              L - u (4) - 3 * u (6) - 2 * u (12) - u (74) - u (155), 22);
        const std::pair<OptionToggle*, int> options[] = { { &dropInput, 0 }, { &skipNotes, 1 }, { &lockBass, 0 },
                                                          { &transposeRoot, 1 } };
        for (int k = 0; k < 4; ++k)
        {
            // The first two options go in row 3 and the others in row 4; the second number of the
            // pair is the column. transposeRoot, with k = 3 and column 1, lands at x = 62 + 162 =
            // 224, y = 284 + 4 = 288.
            const int y = M.scaleRowY[k < 2 ? 3 : 4] + 4, x = c0 + options[k].second * third;
            options[k].first->toggle.setBounds (x, y, u (22), 22);
            options[k].first->caption.setBounds (x + u (22) + 3, y, third - u (22) - u (6) - 3, 22);
        }
        blackWhiteButton.setBounds (c0 + 2 * third, M.scaleRowY[3] + 4, half, 22);
        resetColoursButton.setBounds (c0 + 2 * third, M.scaleRowY[4] + 4, half, 22);
        const int iy = M.scaleRowY[5] + (38 - u (26)) / 2;
        inversionCaption.setBounds (c0, iy, u (68), u (26));
        invModeBox.setBounds (c0 + u (68) + u (4), iy, u (150), u (26));
        pickCaption.setBounds (invModeBox.getX() + u (150) + u (14), iy, u (38), u (26));
        pickerBox.setBounds (pickCaption.getX() + u (38) + u (4), iy, u (136), u (26));
        scaleInfo.setBounds (c0, M.scaleRowY[6] + 2, L - 2 * u (12), u (26));
    }

    // Custom panel: naturals on the left, sharps on the right.
    {
        const int ctop = M.panelTop + juce::roundToInt (22.0f * M.heightScale);
        // The space under the title is cut into eight slots, 276 / 8 = 34 pixels each at the
        // default height. Naturals use seven; the sharps use five, followed by the buttons and the
        // help text, which runs on into the eighth.
        const int pitch = (M.animationTop - M.panelTop - juce::roundToInt (22.0f * M.heightScale)) / 8;
        const auto cyOf = [&] (int k) { return ctop + k * pitch + (pitch - u (26)) / 2; };
        const int leftColumn[] = { 0, 2, 4, 5, 7, 9, 11 }, rightColumn[] = { 1, 3, 6, 8, 10 };
        const auto place = [&] (int pc, int k, bool right) {
            const int x0 = right ? keyboardWidth + L / 2 : keyboardWidth, cy = cyOf (k);
            auto& row = customRows[pc];
            row.noteLabel.setBounds (x0 + u (12), cy, u (24), u (26));
            row.chordBox.setBounds (x0 + u (12) + u (24) + u (3), cy, u (120), u (26));
            row.offsetsLabel.setBounds (row.chordBox.getX() + u (120) + u (3), cy, u (46), u (26));
            // The offsets field takes the rest of its half but at least 40 pixels. At the default
            // size the left one gets 41, while the right one would get 32 and is raised to 40.
            const int w = right ? juce::jmax (40, L - L / 2 - 2 * u (12) - u (24) - u (120) - u (46) - 3 * u (3))
                                : juce::jmax (40, L / 2 - u (12) - u (24) - u (120) - u (46) - 4 * u (3));
            row.offsets.setBounds (row.offsetsLabel.getX() + u (46) + u (3), cy, w, u (26));
        };
        for (int k = 0; k < 7; ++k)
            place (leftColumn[k], k, false);
        for (int k = 0; k < 5; ++k)
            place (rightColumn[k], k, true);
        // Both buttons together are as wide as the chord boxes above them. The second takes the
        // remainder, so rounding loses no pixel: 58 + 3 + 59 = 120.
        const int rndWidth = (u (120) - u (3)) / 2;
        customRandomButton.setBounds (keyboardWidth + L / 2 + u (12) + u (24) + u (3), cyOf (5), rndWidth, u (26));
        customResetButton.setBounds (customRandomButton.getRight() + u (3), cyOf (5), u (120) - u (3) - rndWidth, u (26));
        customHelp.setBounds (keyboardWidth + L / 2 + u (12), cyOf (6), L / 2 - 2 * u (12), 2 * u (26));
    }
    layoutAnimation (M);
}

// Lays out the animation panels of all modes, then the one mute switch they share. The switch is
// placed beside scaleAnimation's sync caption, so the loop has to run first.
void ChordwickEditor::layoutAnimation (const EditorMetrics& M)
{
    for (auto* panel : { &scaleAnimation, &manualAnimation, &customAnimation })
        panel->layout (M);
    const auto bpm = scaleAnimation.syncCaption.getBounds();
    setCaptionFont (muteCaption, juce::Font (M.fontHeight (12.0f)));
    muteToggle.setBounds (bpm.getRight() + M.u (16), bpm.getY(), M.u (22), M.u (22));
    muteCaption.setBounds (muteToggle.getRight() + M.u (6), bpm.getY(), M.u (100), M.u (26));
}

// Uses the same test as mouseDown, so the hand appears just where a click opens the colour popup.
juce::MouseCursor ChordwickEditor::getMouseCursor()
{
    // Where this editor's own mouse events last put the pointer.
    if (intValueOf (processor, "mode") == 1 && scaleKeyAt (metrics(), hoverPosition.x, hoverPosition.y) >= 0)
        return juce::MouseCursor::PointingHandCursor;
    return juce::MouseCursor::NormalCursor;
}

// Whether the old position was over a key must be found before hoverPosition is overwritten: a
// pointer leaving the strip still needs one repaint to clear the veil. The position is stored in
// every mode, so the strip has a current one when scale mode is switched on.
void ChordwickEditor::mouseMove (const juce::MouseEvent& e)
{
    const auto M = metrics();
    const bool wasOverAKey = scaleKeyAt (M, hoverPosition.x, hoverPosition.y) >= 0;
    hoverPosition = e.getPosition();
    const bool overAKey = scaleKeyAt (M, e.x, e.y) >= 0;
    if (intValueOf (processor, "mode") != 1 || ! (overAKey || wasOverAKey))
        return;
    const auto strip = colourStripOf (M);
    // Only the strip shows the hover.
    repaint (keyboardWidth, strip.top, M.contentWidth, M.animationTop - strip.top);
}

// Passes on a point outside every key, so the last hover is cleared through the same path as an
// ordinary move.
void ChordwickEditor::mouseExit (const juce::MouseEvent& e)
{
    mouseMove (e.withNewPosition (juce::Point<int> (-1, -1)));
}

void ChordwickEditor::mouseDown (const juce::MouseEvent& e)
{
    if (intValueOf (processor, "mode") != 1)
        return;
    const int pc = scaleKeyAt (metrics(), e.x, e.y);
    if (pc >= 0)
        openColourPopup (pc);
}

// A double click on the title restores the default size. JUCE calls resized only when the size
// really changes, so at the default size the width first goes to 559 and back, which forces a
// fresh layout.
void ChordwickEditor::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (! titleLabel.getBounds().contains (e.getPosition()))
        return;
    if (getWidth() == editorWidth && getHeight() == editorHeight)
        setSize (editorWidth - 1, editorHeight);
    setSize (editorWidth, editorHeight);
}
} // namespace brvl_chordwick
