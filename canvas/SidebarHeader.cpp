/*
 * Lays out, paints and runs the strip above the module list. resized() sets the logo, status and
 * zoom rectangles, which painting, click handling and status repaints all read, so text and click
 * areas stay aligned. The title follows a chain: getTitleBox() takes dots and icon off the logo
 * area, titleFontSize() shrinks the font to that box, and paintTitle() draws with both. User input
 * and the timer's status polling go through callbacks, each of which may be unset. Painting reads
 * the Theme afresh, but the two child controls hold copies of its colours that applyTheme() must
 * renew.
 */
#include "canvas/SidebarHeader.h"

#include "canvas/ColourContrast.h"
#include "engine/Microtuning.h"
#include "engine/Theme.h"

#include <cmath>

namespace
{
constexpr const char* mpeTooltip =
    "MPE on: on the keys every finger is its own note - slide sideways to bend it, up and down to slide (CC 74), "
    "press harder where the screen tells; MPE controllers play the same way. An MPE module gives each note's "
    "Slide, Pressure and Bend as cables";

juce::Colour sidebarColour() { return Theme::get().activeColour (ThemeColour::sidebar); }

juce::Colour textColour() { return Theme::get().textColourOn (sidebarColour(), 0.6f); }
} // namespace

//==============================================================================
void drawLeafIcon (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour colour)
{
    // A 24 x 20 area gives s = min (31.2, 21) = 21. The path is built around the origin, rotated
    // there and then moved, so the leaf turns about the area's centre.
    const float s = juce::jmin (1.3f * area.getWidth(), 1.05f * area.getHeight());
    const auto centre = area.getCentre();
    const auto placed = juce::AffineTransform::rotation (0.75f).translated (centre);

    juce::Path leaf;
    leaf.startNewSubPath (0.0f, 0.36f * s);
    leaf.cubicTo (0.3375f * s, 0.225f * s, 0.2835f * s, -0.275f * s, 0.0f, -0.5f * s);
    leaf.cubicTo (-0.2835f * s, -0.275f * s, -0.3375f * s, 0.225f * s, 0.0f, 0.36f * s);
    leaf.closeSubPath();
    g.setColour (colour.withAlpha ((juce::uint8) 0xf2));
    g.fillPath (leaf, placed);

    juce::Path veins;
    // The midrib starts at 0.5 s while the blade ends at 0.36 s, so the extra length shows as a
    // stalk.
    veins.startNewSubPath (0.0f, 0.5f * s);
    veins.quadraticTo (0.0324f * s, 0.0f, 0.0f, -0.41f * s);
    for (float v : { -0.3f, 0.05f, 0.38f })
        for (float side : { 1.0f, -1.0f })
        {
            // y grows downwards, so each side vein rises by 0.15 s towards its tip: v = 0.38 runs
            // from 0.28 s to 0.13 s.
            veins.startNewSubPath (0.0f, (v + 0.18f) * 0.5f * s);
            veins.lineTo (side * 0.1674f * s, (v - 0.12f) * 0.5f * s);
        }
    g.setColour (brimvale::scaledChannels (colour, 1.0f / 1.55f).withAlpha ((juce::uint8) 0xd9));
    g.strokePath (veins,
                  juce::PathStrokeType (juce::jmax (0.06f * s, 0.8f), juce::PathStrokeType::curved,
                                        juce::PathStrokeType::rounded),
                  placed);
}

//==============================================================================
SidebarHeader::SidebarHeader()
{
    searchBox.setFont (juce::Font (13.0f));
    searchBox.setIndents (8, 0);
    searchBox.setJustification (juce::Justification::centredLeft);
    // The Escape handler also calls this directly, so everything a text change must trigger
    // belongs here.
    searchBox.onTextChange = [this] {
        repaint();
        if (onSearchChanged)
            onSearchChanged (searchBox.getText());
    };
    searchBox.onEscapeKey = [this] {
        // Cleared without waiting for the box's posted change message, so the
        // sections come back before the focus leaves.
        searchBox.setText ({}, false);
        searchBox.onTextChange();
        searchBox.giveAwayKeyboardFocus();
    };
    addAndMakeVisible (searchBox);

    mpeButton.setTooltip (mpeTooltip);
    mpeButton.setColour (juce::TextButton::buttonOnColourId, juce::Colour (0xff3fbf7f));
    // The button flips its state before onClick runs, so the handler below reports the new state.
    mpeButton.setClickingTogglesState (true);
    mpeButton.onClick = [this] {
        if (onMpeToggled)
            onMpeToggled (mpeButton.getToggleState());
    };
    addAndMakeVisible (mpeButton);

    applyTheme();
    // The status line stays empty until the first tick unless refreshStatus() is called earlier.
    startTimer (250);
}

SidebarHeader::~SidebarHeader() { stopTimer(); }

// A bright sidebar gets a darker box and a dark one a lighter box, so the box stands out from the
// strip. Opaque black is matched exactly, alpha included, and gets a fixed dark grey.
juce::Colour SidebarHeader::searchBoxColourFor (juce::Colour S)
{
    if (S.getARGB() == 0xff000000)
        return juce::Colour (0xff1e1c1a);
    if (brimvale::perceivedBrightness (S) > 0.5f)
        return brimvale::scaledChannels (S, 1.0f / 1.12f);
    return brimvale::lightenedToward (S, 1.15f);
}

void SidebarHeader::applyTheme()
{
    const auto S = sidebarColour();
    const auto T = textColour();
    const auto B = searchBoxColourFor (S);

    searchBox.setColour (juce::TextEditor::backgroundColourId, B);
    searchBox.setColour (juce::TextEditor::outlineColourId, T.withAlpha ((juce::uint8) 64));
    searchBox.setColour (juce::TextEditor::focusedOutlineColourId, Theme::get().activeColour (ThemeColour::oscillator));
    searchBox.setColour (juce::TextEditor::textColourId, T);
    // setColour() affects text entered later; text already in the box keeps its old colour until
    // recoloured here. The placeholder also stores its colour, so it is set again.
    searchBox.applyColourToAllText (T, true);
    searchBox.setTextToShowWhenEmpty ("Search modules", T.withAlpha ((juce::uint8) 115));

    mpeButton.setColour (juce::TextButton::buttonColourId, B);
    mpeButton.setColour (juce::TextButton::textColourOffId, T);
    repaint();
}

void SidebarHeader::refreshStatus()
{
    if (! getStatusText)
        return;
    // The tuning is appended to the owner's text: "Pad" with a scale named "Just" becomes "Pad  -
    // MTS-ESP: Just".
    auto text = getStatusText();
    if (hasMtsMaster())
    {
        text << "  -  MTS-ESP";
        // Capped and decoded as UTF-8 by the client: the name comes from another process.
        const auto scale = getMtsScaleName();
        if (scale.isNotEmpty())
            text << ": " << scale;
    }
    if (text != statusText)
    {
        statusText = text;
        repaint (statusArea);
    }
}

//==============================================================================
void SidebarHeader::resized()
{
    const int W = getWidth(), H = getHeight();
    const int c = juce::jmax (W - 20, 0);
    const int bw = juce::jmin (c, 46);
    const int d = juce::jmax (H - 10, 0);
    const int rh = juce::jmin (d, 22);
    const int rowY = (H >= 11 ? H - 5 : 5) - rh;

    mpeButton.setBounds ((W >= 21 ? W - 10 : 10) - bw, rowY, bw, rh);
    // The gap is capped by what the switch leaves: c = 200 gives a width of 148, and c = 48 gives
    // 0 instead of -4.
    searchBox.setBounds (10, rowY, c - bw - juce::jmin (c - bw, 6), rh);

    const int d2 = d - rh - juce::jmin (d - rh, 4);
    const int sh = juce::jmin (d2, 16);
    statusArea = { 10, d2 - sh + 5, c, sh };
    // The right edge falls at c + 10, in line with the switch. The zoom overlaps the right end of
    // statusArea, so paint() cuts the status text short.
    zoomArea = { c - 34, d2 - sh + 5, 44, sh };
    logoArea = { 10, 5, c, d2 - sh };
}

void SidebarHeader::mouseUp (const juce::MouseEvent& e) { handleClick (e.getPosition()); }

void SidebarHeader::handleClick (juce::Point<int> p)
{
    // The areas touch but share no pixel, because contains() excludes the bottom edge: with a logo
    // ending at y = 43, a click at 43 can hit the zoom but not the logo.
    if (logoArea.contains (p))
    {
        if (onLogoClicked)
            onLogoClicked();
    }
    else if (zoomArea.contains (p))
    {
        if (onZoomClicked)
            onZoomClicked();
    }
}

//==============================================================================
juce::Rectangle<int> SidebarHeader::getTitleBox() const
{
    const auto& theme = Theme::get();
    const float f = juce::jlimit (7.0f, 12.0f, 0.32f * (float) logoArea.getHeight());
    // Four dots of diameter f at steps of 0.8 f span 3.4 f, plus 8 px of room. A 200 x 38 logo
    // area gives f = 12, a band of 49 and a box 145 wide. paint() repeats the formula for f;
    // change both together or the title may run into the dots.
    const int band = (int) std::ceil (juce::jmin ((float) logoArea.getWidth(), 3.4f * f + 8.0f));
    auto box = logoArea.withWidth (juce::jmax (0, logoArea.getWidth() - band - 6));

    const float logoH = (float) logoArea.getHeight();
    // These icon sizes must match the ones in paint(). At a logo height of 38 the disc takes 32 +
    // 4 px and the leaf 28.
    if (theme.skeuomorphic)
    {
        const float diameter = juce::jmin (30.0f, 0.8f * logoH);
        box.removeFromLeft (juce::jmin (box.getWidth(), (int) std::ceil (diameter) + 2));
        box.removeFromLeft (juce::jmin (box.getWidth(), 4));
    }
    else if (theme.glass)
    {
        const float leaf = juce::jmin (20.0f, 0.7f * logoH);
        box.removeFromLeft (juce::jmin (box.getWidth(), 4 + (int) (leaf * 1.2f)));
    }
    return box;
}

float SidebarHeader::titleWidthAt (float size) const
{
    return juce::Font (size, juce::Font::bold).getStringWidthFloat ("Brimvale")
           + juce::Font (size).getStringWidthFloat (" Duzozud");
}

float SidebarHeader::titleFontSize() const
{
    const float limit = (float) getTitleBox().getWidth() - 2.0f;
    float s = juce::jmin ((float) logoArea.getHeight() - 4.0f, 22.0f);
    // The bound is tested on the next size, so a start at 22 stops at 8.5 even if the title is
    // still too wide. A logo 4 px high or less gives a size of zero or below, which paintTitle()
    // rejects.
    while (titleWidthAt (s) > limit && s - 0.5f > 8.0f)
        s -= 0.5f;
    return s;
}

void SidebarHeader::paint (juce::Graphics& g)
{
    const auto& theme = Theme::get();
    const auto S = sidebarColour();
    const auto T = textColour();

    if (theme.glass)
    {
        // The glass fills are translucent, so whatever lies behind the strip shows through.
        g.fillAll (S.withAlpha (0.58f));
        g.fillAll (juce::Colours::white.withAlpha (0.06f));
        g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha (0.12f), 0.0f, 0.0f,
                                                 juce::Colours::white.withAlpha (0.0f), 0.0f, (float) getHeight(),
                                                 false));
        g.fillAll();
    }
    else
        g.fillAll (S);

    // Category dots at the right end of the logo area.
    const float f = juce::jlimit (7.0f, 12.0f, 0.32f * (float) logoArea.getHeight());
    const ThemeColour dots[] = { ThemeColour::oscillator, ThemeColour::filter, ThemeColour::utility, ThemeColour::io };
    for (int i = 0; i < 4; ++i)
    {
        // Placed from the right edge: with f = 12 and an edge at 210 the dots start at 169.2,
        // 178.8, 188.4 and 198, each covering 2.4 px of the one before.
        const float x = (float) logoArea.getRight() - f - (float) (3 - i) * 0.8f * f;
        g.setColour (theme.activeColour (dots[i]));
        g.fillEllipse (x, (float) logoArea.getCentreY() - f * 0.5f, f, f);
    }

    // Icon at the left of the title box.
    const float logoH = (float) logoArea.getHeight();
    const auto titleBox = getTitleBox();
    if (theme.skeuomorphic)
    {
        const float dia = juce::jmin (30.0f, 0.8f * logoH);
        const juce::Rectangle<float> icon ((float) logoArea.getX(), (float) logoArea.getCentreY() - dia * 0.5f, dia,
                                           dia);
        juce::ColourGradient blue (juce::Colour (0xff0038e0), icon.getX(), icon.getBottom(), juce::Colour (0xff1ff4ff),
                                   icon.getRight(), icon.getY(), false);
        blue.addColour (0.55, juce::Colour (0xff0a9cff));
        g.setGradientFill (blue);
        g.fillEllipse (icon);
        // The highlight ellipse reaches down to 0.54 of the diameter, but its gradient is fully
        // transparent at 0.5, so no lower rim shows.
        g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha (0.55f), 0.0f, icon.getY(),
                                                 juce::Colours::white.withAlpha (0.0f), 0.0f, icon.getCentreY(),
                                                 false));
        g.fillEllipse (icon.reduced (dia * 0.12f, 0.0f).withHeight (dia * 0.5f).translated (0.0f, dia * 0.04f));
    }
    else if (theme.glass)
    {
        const float leaf = juce::jmin (20.0f, 0.7f * logoH);
        const juce::Rectangle<float> box ((float) logoArea.getX(), (float) logoArea.getCentreY() - leaf * 0.5f,
                                          leaf * 1.2f, leaf);
        drawLeafIcon (g, box, brimvale::lightenedToward (theme.glassColours[(size_t) ThemeColour::oscillator], 1.2f));
    }

    paintTitle (g, titleBox);

    g.setFont (juce::Font (11.0f));
    g.setColour (T.withAlpha ((juce::uint8) 166));
    g.drawText (zoomText, zoomArea, juce::Justification::centredRight, false);
    g.setColour (T.withAlpha ((juce::uint8) 230));
    g.drawText (statusText, statusArea.withRight (juce::jmax (statusArea.getX(), zoomArea.getX() - 4)),
                juce::Justification::centredLeft, true);
}

void SidebarHeader::paintTitle (juce::Graphics& g, juce::Rectangle<int> titleBox) const
{
    const auto& theme = Theme::get();
    const auto S = sidebarColour();
    const auto T = textColour();
    const float size = titleFontSize();
    if (size <= 0.0f || titleBox.isEmpty())
        return;

    const juce::Font bold (size, juce::Font::bold), plain (size);
    const auto second = T.withAlpha ((juce::uint8) 217);

    if (! theme.skeuomorphic)
    {
        // Below a contrast ratio of 2 against the sidebar the accent colour gives way to the text
        // colour, which keeps the word readable.
        auto first = brimvale::lightenedToward (theme.activeColour (ThemeColour::oscillator), 1.25f);
        if (brimvale::contrastRatio (first, S) < 2.0f)
            first = T;
        juce::AttributedString s;
        s.setJustification (juce::Justification::centredLeft);
        s.setWordWrap (juce::AttributedString::none);
        s.append ("Brimvale", bold, first);
        s.append (" Duzozud", plain, second);
        s.draw (g, titleBox.toFloat());
        return;
    }

    const float firstWidth = bold.getStringWidthFloat ("Brimvale");
    const auto box = titleBox.toFloat();
    g.setFont (bold);
    // Paints with the colour or gradient set at the time. The shadow or halo copies must come
    // before the final pass, or they would cover it.
    auto drawWord = [&] (float dx, float dy) {
        g.drawText ("Brimvale", box.translated (dx, dy), juce::Justification::centredLeft, false);
    };
    juce::Colour end (0xffb4f6ff);
    if (brimvale::relativeLuminance (S) > 0.15f)
    {
        g.setColour (juce::Colour (0x59003c78));
        drawWord (0.0f, 1.2f);
    }
    else
    {
        g.setColour (juce::Colour (0xff00c8ff).withAlpha ((juce::uint8) 46));
        drawWord (-1.0f, 0.0f);
        drawWord (1.0f, 0.0f);
        drawWord (0.0f, -1.0f);
        drawWord (0.0f, 1.0f);
        end = juce::Colour (0xff1a8cff);
    }
    // The gradient spans one font size around the box's middle, where the text is centred: size 22
    // around y = 24 runs from 13 to 35.
    const float top = box.getCentreY() - size * 0.5f;
    g.setGradientFill (juce::ColourGradient (juce::Colours::white, 0.0f, top, end, 0.0f, top + size, false));
    drawWord (0.0f, 0.0f);

    g.setFont (plain);
    g.setColour (second);
    g.drawText (" Duzozud", box.withTrimmedLeft (firstWidth), juce::Justification::centredLeft, false);
}
