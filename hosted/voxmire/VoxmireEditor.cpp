/*
 * Draws the vocoder's editor and turns its controls into processor changes. The display takes
 * mouse strokes as band volumes or band widths, writes them to the processor, and redraws on a
 * timer from live band levels. Volumes and the edit mode are kept as a local copy, so code that
 * changes them in the processor has to call syncFromState afterwards; widths are read afresh in
 * each paint. The editor owns the palette pointer, which the display follows by reference. Preset
 * dialogs and state restores finish asynchronously, so they reach the editor through safe
 * pointers.
 */
#include "hosted/voxmire/VoxmireEditor.h"

#include "engine/ReadableColour.h"
#include "hosting/PresetFileChoice.h"

#include <cmath>

namespace brvl_voxmire
{
namespace
{
// The alpha runs from 0 to 255 and replaces the one in `argb` instead of scaling it.
juce::Colour withAlpha (juce::uint32 argb, int alpha) { return juce::Colour (argb).withAlpha ((juce::uint8) alpha); }

// WCAG relative luminance, from 0 for black to 1 for white. The colour's alpha is ignored, so a
// translucent colour has to be blended with its background first, as contrastOn does.
double relativeLuminance (juce::Colour c)
{
    const auto channel = [] (juce::uint8 v) {
        const double x = v / 255.0;
        return x <= 0.03928 ? x / 12.92 : std::pow ((x + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel (c.getRed()) + 0.7152 * channel (c.getGreen()) + 0.0722 * channel (c.getBlue());
}

// Contrast ratio from 1 (no difference) to 21 (black on white). `text` is blended over `back`
// first, so translucent text counts as it is seen; `back` should be opaque. The 0.05 terms also
// keep the division away from zero on black.
double contrastOn (juce::Colour text, juce::Colour back)
{
    const double a = relativeLuminance (back.overlaidWith (text)), b = relativeLuminance (back);
    return (std::max (a, b) + 0.05) / (std::min (a, b) + 0.05);
}

// `text` (its alpha kept) in its own hue, its lightness moved away from the
// opaque `back` just far enough to read at 3:1 on it.
juce::Colour readableOn (juce::Colour text, juce::Colour back)
{
    // Keeps text on its own side of the background unless even pure white or pure black there
    // stays under 3:1. For a background of luminance 0.5, white reaches 1.05 / 0.55 = 1.9, so
    // lighter text is turned darker, where black would reach 0.55 / 0.05 = 11.
    const bool lighter = relativeLuminance (text) > relativeLuminance (back)
                             ? 1.05 / (relativeLuminance (back) + 0.05) >= 3.0
                             : (relativeLuminance (back) + 0.05) / 0.05 < 3.0;
    auto c = text;
    // Text that already reads is returned unchanged. The loop ends at lightness 0 or 1 even when
    // the target is missed, which can happen with translucent text, so it takes about a hundred
    // steps at most.
    for (float l = text.getLightness(); contrastOn (c, back) < 3.05 && l > 0.0f && l < 1.0f;)
    {
        // Each step starts again from `text`, not from the last `c`, so rounding to 8-bit channels
        // does not build up and shift the hue.
        l = juce::jlimit (0.0f, 1.0f, l + (lighter ? 0.01f : -0.01f));
        c = text.withLightness (l);
    }
    return c;
}

// The two arrays run in parallel: index i names the parameter and the caption of knobs[i] and
// knobLabels[i], and also its column in resized. Change the order in both together.
constexpr const char* knobIds[7] = { "numBands", "attack", "release", "bandOrder", "compression", "dryWet", "outputGain" };
constexpr const char* knobTexts[7] = { "BANDS", "ATTACK", "RELEASE", "BAND ORDER", "COMP", "DRY / WET", "GAIN" };

// Gives an empty File when there is no such folder, which leaves the file dialog's starting place
// to the system.
juce::File documentsFolder()
{
    const auto folder = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
    return folder.isDirectory() ? folder : juce::File();
}
} // namespace

//==============================================================================
VocoderDisplay::VocoderDisplay (VoxmireAudioProcessor& p, const VoxmirePalette* const& palette)
    : processor (p), paletteRef (palette)
{
    // The palette arrives as a reference to the editor's pointer, so the editor can switch
    // palettes without telling the display; that pointer must outlive the display.
    volumeCopy.fill (1.0f);
    syncFromState();
    // Being opaque lets JUCE skip painting what lies behind, so paint has to cover the whole area;
    // its fillAll does.
    setOpaque (true);
    setMouseCursor (juce::MouseCursor::CrosshairCursor);
    // A 33 ms interval gives about 30 frames a second.
    startTimer (33);
}

VocoderDisplay::~VocoderDisplay() { stopTimer(); }

// Band levels are polled, not pushed: each tick repaints, and paint asks the processor for the
// current values. The hook runs first.
void VocoderDisplay::timerCallback()
{
    if (onTick)
        onTick();
    repaint();
}

// Copies all maxBands volumes, not just those in use now, so bands that appear when the count is
// raised already have their values. Call it after anything else changes volumes or the mode in the
// processor, or paint shows the old ones.
void VocoderDisplay::syncFromState()
{
    volumeMode = processor.getVolumeMode();
    for (int i = 0; i < maxBands; ++i)
        volumeCopy[(size_t) i] = processor.getBandVolume (i);
}

// Kept in the processor so that the next display finds the mode in syncFromState.
void VocoderDisplay::storeMode() { processor.setVolumeMode (volumeMode); }

// Needs a positive width and at least one band; the mouse handlers check the size first. On a 972
// pixel display with 16 bands each band is 60.75 wide, so x = 130 gives band 2. The limit maps
// positions outside the display, common in a drag, to the first or last band.
int VocoderDisplay::bandAt (float x) const noexcept
{
    const int n = bandCount();
    const float bw = (float) getWidth() / (float) n;
    return juce::jlimit (0, n - 1, (int) (x / bw));
}

// Sets every band between `from` and `to`, both included and in either order, to one height. `t`
// runs from 0 at the top of the display to 1 at the bottom: t = 0.25 gives a volume of 0.9 or a
// width of 0.75.
void VocoderDisplay::writeBands (int from, int to, float t)
{
    for (int k = juce::jmin (from, to); k <= juce::jmax (from, to); ++k)
    {
        if (volumeMode)
        {
            // The range is 0 to 1.2, so a volume of 1.0 lies a sixth of the way down, where paint
            // draws the unity line. The copy is updated with the processor because paint draws
            // volumes from the copy.
            volumeCopy[(size_t) k] = (1.0f - t) * 1.2f;
            processor.setBandVolume (k, volumeCopy[(size_t) k]);
        }
        else
        {
            processor.setBandWidth (k, 1.0f - t);
        }
    }
}

void VocoderDisplay::mouseDown (const juce::MouseEvent& e)
{
    const auto p = e.position;
    // The same rectangle as the mode box in paint; move both together. It is tested before the
    // bands, so a stroke cannot begin on the part of the display under the box, though a drag may
    // pass over it.
    if (p.x >= 4.0f && p.x < 196.0f && p.y >= 4.0f && p.y < 40.0f)
    {
        volumeMode = ! volumeMode;
        storeMode();
        repaint();
        return;
    }
    // A display with no area has no band under the mouse.
    if (getWidth() <= 0 || getHeight() <= 0)
        return;
    dragBand = bandAt (p.x);
    writeBands (dragBand, dragBand, juce::jlimit (0.0f, 1.0f, p.y / (float) getHeight()));
}

// Writes from the last band to the current one, so a fast move leaves no gaps: going from band 3
// to band 7 in one event sets 3 to 7, all at the present height. A press on the mode box sets no
// dragBand, so dragging from there edits nothing.
void VocoderDisplay::mouseDrag (const juce::MouseEvent& e)
{
    if (dragBand < 0 || getWidth() <= 0 || getHeight() <= 0)
        return;
    const int k = bandAt (e.position.x);
    writeBands (dragBand, k, juce::jlimit (0.0f, 1.0f, e.position.y / (float) getHeight()));
    dragBand = k;
}

// A dragBand of -1 means no stroke is under way.
void VocoderDisplay::mouseUp (const juce::MouseEvent&) { dragBand = -1; }

// Layers go from back to front: background, grid, unity line, level bars, the two curves, the
// badge, the mode box and last the frame. The band count is read once per paint, so bars and
// curves share one spacing.
void VocoderDisplay::paint (juce::Graphics& g)
{
    const auto& pal = *paletteRef;
    const float w = (float) getWidth(), h = (float) getHeight();
    const int n = bandCount();
    const float bw = w / (float) n;
    g.fillAll (juce::Colour (pal.displayBackground));

    g.setColour (juce::Colour (pal.grid));
    for (int j = 1; j <= 7; ++j)
        g.fillRect (0.0f, (float) juce::roundToInt (h * (float) j / 8.0f), w, 1.0f);

    // The height of volume 1.0, equal to volumeY (1.0): a sixth of the way down, or 55 pixels on a
    // display 330 high.
    const float unity = h * (1.0f - 1.0f / 1.2f);
    g.setColour (withAlpha (pal.track, 56));
    g.fillRect (0.0f, (float) juce::roundToInt (unity), w, 1.0f);
    // Strong enough to read at 3:1 on the display in every palette, and its
    // small letters as far from the display as they need.
    g.setColour (brimvale::readableTextOn (withAlpha (pal.labelText, 220), juce::Colour (pal.displayBackground)));
    g.setFont (juce::Font (8.0f));
    g.drawText ("1.0x", juce::Rectangle<float> (w - 32.0f, unity - 9.0f, 28.0f, 10.0f),
                juce::Justification::centredRight, false);

    // These invert the mapping in writeBands, so a curve passes through the height at which the
    // mouse set a band. Change the 1.2 there, here and in `unity` together.
    const auto widthY = [h] (float b) { return (1.0f - juce::jlimit (0.0f, 1.0f, b)) * h; };
    const auto volumeY = [h] (float v) { return (1.0f - juce::jlimit (0.0f, 1.2f, v) / 1.2f) * h; };
    for (int i = 0; i < n; ++i)
    {
        const float x = ((float) i + 0.5f) * bw;
        // The gain grows with the square root of the band count: 40 at 16 bands, 80 at 64. At
        // volume 1.0 a level of 0.0125 with 16 bands fills half the height, and so does 0.00625
        // with 64.
        const float level
            = juce::jlimit (0.0f, 1.0f, processor.getBandLevel (i) * 40.0f * std::sqrt ((float) n / 16.0f)
                                            * volumeCopy[(size_t) i]);
        const float H = level * h;
        // Skips bars less than a pixel high. Because the test is negated, a NaN level is skipped
        // too, where `H < 1.0f` would let it through.
        if (! (H >= 1.0f))
            continue;
        // A full-width band takes 82% of its slot, which leaves a gap between neighbours; a width
        // of zero still shows as one pixel.
        const float W = juce::jmax (juce::jlimit (0.0f, 1.0f, processor.getBandWidth (i)) * bw * 0.82f, 1.0f);
        // The gradient spans this bar's own height, so the top colour is reached at its tip
        // whether the bar is short or tall.
        g.setGradientFill (juce::ColourGradient (withAlpha (pal.track, 191), x, h, withAlpha (pal.barTop, 230), x,
                                                 h - H, false));
        g.fillRect (x - W / 2.0f, h - H, W, H);
        // The bright cap is at most 3 pixels high and never taller than the bar.
        if (H >= 2.0f)
        {
            g.setColour (withAlpha (pal.peak, 235));
            g.fillRect (x - W / 2.0f, h - H, W, juce::jmin (H, 3.0f));
        }
    }

    // Strokes one value per band as a wide faint line with a thin one over it, then the handles if
    // asked. With a single band there is nothing to join, so neither line nor handle appears.
    const auto curve = [&] (bool volume, juce::Colour under, float underWidth, juce::Colour over, bool dots,
                            juce::uint32 dotColour, int dotAlpha) {
        if (n <= 1)
            return;
        juce::Path path;
        for (int i = 0; i < n; ++i)
        {
            const float x = ((float) i + 0.5f) * bw;
            const float y = volume ? volumeY (volumeCopy[(size_t) i]) : widthY (processor.getBandWidth (i));
            i == 0 ? path.startNewSubPath (x, y) : path.lineTo (x, y);
        }
        g.setColour (under);
        g.strokePath (path, juce::PathStrokeType (underWidth, juce::PathStrokeType::curved,
                                                  juce::PathStrokeType::rounded));
        g.setColour (over);
        g.strokePath (path, juce::PathStrokeType (1.5f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        // Below 3.5 pixels per band the handles would run into each other, so just the line is
        // drawn.
        if (! dots || bw < 3.5f)
            return;
        // The radius follows the spacing within limits: 60.75 pixels per band would give 15.8 and
        // is held at 6, while 7.3 would give 1.9 and is raised to 2.
        const float r = juce::jlimit (2.0f, 6.0f, 0.26f * bw);
        for (int i = 0; i < n; ++i)
        {
            const float x = ((float) i + 0.5f) * bw;
            const float y = volume ? volumeY (volumeCopy[(size_t) i]) : widthY (processor.getBandWidth (i));
            g.setColour (withAlpha (dotColour, dotAlpha));
            g.fillEllipse (x - r, y - r, 2.0f * r, 2.0f * r);
            g.setColour (withAlpha (pal.control, 178));
            g.drawEllipse (x - r, y - r, 2.0f * r, 2.0f * r, 0.8f);
        }
    };
    // The curve being edited is drawn strongly and with handles, the other one faintly and
    // without. The volume curve comes second, so it lies on top in both modes.
    curve (false, withAlpha (pal.track, volumeMode ? 18 : 64), 4.0f, withAlpha (pal.accent, volumeMode ? 71 : 204),
           ! volumeMode, pal.highlight, 230);
    curve (true, withAlpha (pal.highlight, volumeMode ? 46 : 15), 5.0f,
           withAlpha (pal.highlight, volumeMode ? 217 : 71), volumeMode, pal.peak, 235);

    if (processor.isAutoModeActive())
    {
        const juce::Rectangle<float> badge (w - 114.0f, 6.0f, 108.0f, 18.0f);
        g.setColour (withAlpha (pal.badgeFill, 224));
        g.fillRoundedRectangle (badge, 4.0f);
        g.setColour (withAlpha (pal.control, 153));
        g.drawRoundedRectangle (badge, 4.0f, 1.0f);
        g.setColour (juce::Colour (pal.badgeText));
        g.setFont (juce::Font (10.0f, juce::Font::bold));
        g.drawText ("[AUTO-VOXMIRE]", badge, juce::Justification::centred, false);
    }

    const juce::Rectangle<float> box (4.0f, 4.0f, 192.0f, 36.0f);
    const auto fill = volumeMode ? withAlpha (pal.highlight, 224) : withAlpha (pal.control, 209);
    g.setColour (fill);
    g.fillRoundedRectangle (box, 6.0f);
    g.setColour (withAlpha (pal.track, 140));
    g.drawRoundedRectangle (box, 6.0f, 0.8f);
    // The mode texts keep their colours' hues, lighter or darker as needed
    // to read on the box in every palette.
    const auto boxFill = juce::Colour (pal.displayBackground).overlaidWith (fill);
    // The box fill is translucent, so contrast is measured against its blend with the display
    // background. Bars or curves passing behind the box are not taken into account.
    const auto text = readableOn (juce::Colour (volumeMode ? pal.control : pal.highlight), boxFill);
    g.setColour (text);
    g.setFont (juce::Font (13.0f, juce::Font::bold));
    g.drawText (volumeMode ? "BAND VOL" : "BANDWIDTH", juce::Rectangle<float> (4.0f, 4.0f, 192.0f, 23.4f),
                juce::Justification::centredBottom, false);
    g.setColour (brimvale::readableTextOn (text.withAlpha ((juce::uint8) 153), boxFill));
    g.setFont (juce::Font (8.5f));
    g.drawText ("click to change mode", juce::Rectangle<float> (4.0f, 25.6f, 192.0f, 14.4f),
                juce::Justification::centredTop, false);

    g.setColour (withAlpha (pal.control, 230));
    g.drawRect (juce::Rectangle<float> (0.0f, 0.0f, w, h), 1.0f);
}

//==============================================================================
juce::AudioProcessorEditor* VoxmireAudioProcessor::createEditor() { return new VoxmireAudioProcessorEditor (*this); }

// The palette pointer starts on a valid entry because the display is handed a reference to it; the
// stored choice replaces it further down, before applyPalette reads it.
VoxmireAudioProcessorEditor::VoxmireAudioProcessorEditor (VoxmireAudioProcessor& p)
    : juce::AudioProcessorEditor (p), vocoder (p), palette (&paletteFor (2)), display (p, palette)
{
    askBeforeReplacing = brimvale::plugins::askBeforeReplacing();
    // A replaceable hook: savePresetChosen skips it when it is empty, and the text stays in
    // lastPresetError either way.
    showPresetError = [] (const juce::String& text) {
        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, "Save Voxmire Preset", text);
    };
    for (size_t i = 0; i < knobs.size(); ++i)
    {
        auto& knob = knobs[i];
        knob.setSliderStyle (juce::Slider::RotaryVerticalDrag);
        knob.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 72, 16);
        addAndMakeVisible (knob);
        auto& label = knobLabels[i];
        label.setText (knobTexts[i], juce::dontSendNotification);
        label.setJustificationType (juce::Justification::centred);
        label.setFont (juce::Font (10.0f, juce::Font::bold));
        addAndMakeVisible (label);
    }
    // Each attachment takes the slider's range and value from its parameter, so none is set by
    // hand here.
    for (size_t i = 0; i < knobs.size(); ++i)
        knobAttachments[i]
            = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (p.apvts, knobIds[i], knobs[i]);

    // Shared set-up for the sliders in the header strip; the attachment is passed by reference and
    // filled in last, once the slider is styled.
    const auto header = [&] (juce::Slider& slider, juce::Label& label, const char* text, int boxWidth,
                             std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment>& attachment,
                             const char* id) {
        slider.setSliderStyle (juce::Slider::LinearHorizontal);
        slider.setTextBoxStyle (juce::Slider::TextBoxRight, false, boxWidth, 16);
        addAndMakeVisible (slider);
        label.setText (text, juce::dontSendNotification);
        label.setJustificationType (juce::Justification::centredLeft);
        label.setFont (juce::Font (9.0f, juce::Font::bold));
        addAndMakeVisible (label);
        attachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (p.apvts, id, slider);
    };
    freqStartSlider.setTextValueSuffix (" Hz");
    freqEndSlider.setTextValueSuffix (" Hz");
    header (freqStartSlider, freqStartLabel, "FREQ START", 58, freqStartAttachment, "freqStart");
    header (freqEndSlider, freqEndLabel, "FREQ END", 58, freqEndAttachment, "freqEnd");
    header (normalizeSlider, normalizeLabel, "NORMALIZE", 44, normalizeAttachment, "normalize");
    widthSlider.setNumDecimalPlacesToDisplay (2);
    widthSlider.setTooltip ("Band width against the spacing of the bands: 1 = neighbouring bands meet, lower = narrow "
                            "ringing bands (about 0.2 is the metallic sound of the first versions), higher = "
                            "overlapping, washy bands");
    // This has to come before the text function below is assigned, because the attachment made
    // here installs its own and would replace it.
    header (widthSlider, widthLabel, "WIDTH", 40, widthAttachment, "width");
    // The attachment shows the parameter's own text, three places at its
    // step; this box shows two.
    widthSlider.textFromValueFunction = [] (double v) { return juce::String (v, 2); };
    widthSlider.setNumDecimalPlacesToDisplay (2);

    // Item ids start at 1 because a ComboBox uses 0 for no selection. The same number serves as
    // the palette index in the processor, in paletteFor and in presets.
    for (int i = 0; i < paletteNames().size(); ++i)
        paletteBox.addItem (paletteNames()[i], i + 1);
    const int index = p.getPaletteIndex();
    // Selected silently, since this value has just come from the processor; the palette pointer is
    // therefore set by hand on the next line.
    paletteBox.setSelectedId (index, juce::dontSendNotification);
    palette = &paletteFor (index);

    paletteBox.onChange = [this] { choosePalette (paletteBox.getSelectedId()); };
    saveButton.onClick = [this] { openPresetDialog (true); };
    loadButton.onClick = [this] { openPresetDialog (false); };
    // The curves are changed in the processor, so the display has to fetch its volume copy again
    // before it repaints. The smooth button does the same.
    randomizeButton.onClick = [this] {
        // One generator per thread, seeded at random on first use.
        thread_local juce::Random random (juce::Random::getSystemRandom().nextInt64());
        randomizeCurves (vocoder, random);
        display.syncFromState();
        display.repaint();
    };
    smoothButton.onClick = [this] {
        smoothCurves (vocoder);
        display.syncFromState();
        display.repaint();
    };
    for (auto* c : std::initializer_list<juce::Component*> { &paletteBox, &saveButton, &loadButton, &randomizeButton,
                                                              &smoothButton })
        addAndMakeVisible (c);
    chromaticLockButton.setClickingTogglesState (true);
    addAndMakeVisible (chromaticLockButton);
    chromaticLockAttachment
        = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (p.apvts, "chromaticLock",
                                                                                  chromaticLockButton);
    // The lock only acts at 133 bands; the display's timer follows the count.
    showLockFor (p.apvts.getRawParameterValue ("numBands")->load());
    // The hook captures `this`, which is why the destructor clears it.
    display.onTick = [this] { showLockFor (vocoder.apvts.getRawParameterValue ("numBands")->load()); };

    addAndMakeVisible (display);
    applyPalette();

    juce::Component::SafePointer<VoxmireAudioProcessorEditor> safe (this);
    // callAsync moves the refresh to the message thread, whichever thread restores the state. If
    // the editor closes before the message arrives, the safe pointer is null and nothing happens.
    p.setOnStateRestored ([safe] {
        juce::MessageManager::callAsync ([safe] {
            if (auto* editor = safe.getComponent())
                editor->refreshFromState();
        });
    });

    // Sizing comes last because it triggers resized, which lays out the controls set up above.
    setResizable (true, true);
    setResizeLimits (700, 380, 1600, 1000);
    setSize (980, 520);
}

// The processor outlives its editor, so its callback is removed first. Releasing the chooser drops
// a file dialog that may still be open.
VoxmireAudioProcessorEditor::~VoxmireAudioProcessorEditor()
{
    vocoder.setOnStateRestored ({});
    display.onTick = nullptr;
    fileChooser.reset();
}

// Runs on every display tick, so it returns at once while the count is unchanged. The comparison
// with 133 has a tolerance because the parameter value is a float.
void VoxmireAudioProcessorEditor::showLockFor (float bands)
{
    if (bands == shownBands)
        return;
    shownBands = bands;
    chromaticLockButton.setVisible (std::abs (bands - 133.0f) < 0.1f);
}

// The user's choice: stores the index in the processor and then repaints in the new colours.
// refreshFromState goes the other way.
void VoxmireAudioProcessorEditor::choosePalette (int id)
{
    vocoder.setPaletteIndex (id);
    palette = &paletteFor (id);
    applyPalette();
    repaint();
    display.repaint();
}

// Brings the editor in line with a restored state. The box is set without notification, or its
// onChange would write the index back to the processor. Knobs and sliders are absent here because
// their attachments follow the parameters.
void VoxmireAudioProcessorEditor::refreshFromState()
{
    const int index = vocoder.getPaletteIndex();
    palette = &paletteFor (index);
    paletteBox.setSelectedId (index, juce::dontSendNotification);
    applyPalette();
    display.syncFromState();
    repaint();
    display.repaint();
}

// Components keep their own copies of colours, so a new palette has to be pushed into each of
// them. Point `palette` at the new entry before calling this.
void VoxmireAudioProcessorEditor::applyPalette()
{
    const auto& pal = *palette;
    const auto c = [] (juce::uint32 argb) { return juce::Colour (argb); };
    // The knobs' dot and the sliders' thumb lie half on the panel's
    // gradient, where the light palettes' highlight reads at 2.6:1: its hue,
    // darkened until it reads at 3:1 on both ends of the gradient.
    const auto dot = brimvale::readableOn (brimvale::readableOn (c (pal.highlight), c (pal.panel)), c (pal.background));
    for (auto& knob : knobs)
    {
        knob.setColour (juce::Slider::rotarySliderFillColourId, c (pal.accent));
        knob.setColour (juce::Slider::rotarySliderOutlineColourId, c (pal.control));
        knob.setColour (juce::Slider::thumbColourId, dot);
        knob.setColour (juce::Slider::trackColourId, c (pal.track));
        knob.setColour (juce::Slider::textBoxTextColourId, c (pal.text));
        knob.setColour (juce::Slider::textBoxBackgroundColourId, c (pal.panel));
        // Zero alpha, so no frame is drawn around the value box.
        knob.setColour (juce::Slider::textBoxOutlineColourId, juce::Colour (0x00000000));
        knob.setColour (juce::Slider::textBoxHighlightColourId, c (pal.control));
        knob.repaint();
    }
    // The list is written out by hand: a new label needs an entry here, or it keeps its default
    // text colour in every palette.
    for (auto* label : { &knobLabels[0], &knobLabels[1], &knobLabels[2], &knobLabels[3], &knobLabels[4],
                         &knobLabels[5], &knobLabels[6], &freqStartLabel, &freqEndLabel, &normalizeLabel, &widthLabel })
    {
        label->setColour (juce::Label::textColourId, c (pal.labelText));
        label->repaint();
    }
    for (auto* slider : { &freqStartSlider, &freqEndSlider, &normalizeSlider, &widthSlider })
    {
        slider->setColour (juce::Slider::backgroundColourId, c (pal.control));
        slider->setColour (juce::Slider::trackColourId, c (pal.track));
        slider->setColour (juce::Slider::thumbColourId, dot);
        slider->setColour (juce::Slider::textBoxTextColourId, c (pal.text));
        slider->setColour (juce::Slider::textBoxBackgroundColourId, c (pal.panel));
        slider->setColour (juce::Slider::textBoxOutlineColourId, juce::Colour (0x00000000));
        slider->repaint();
    }
    paletteBox.setColour (juce::ComboBox::backgroundColourId, c (pal.control));
    paletteBox.setColour (juce::ComboBox::textColourId, c (pal.highlight));
    paletteBox.setColour (juce::ComboBox::outlineColourId, c (pal.track));
    paletteBox.setColour (juce::ComboBox::arrowColourId, c (pal.highlight));
    paletteBox.setColour (juce::ComboBox::buttonColourId, c (pal.control));
    paletteBox.setColour (juce::PopupMenu::backgroundColourId, c (pal.panel));
    paletteBox.setColour (juce::PopupMenu::textColourId, c (pal.text));
    paletteBox.setColour (juce::PopupMenu::highlightedBackgroundColourId, c (pal.control));
    paletteBox.setColour (juce::PopupMenu::highlightedTextColourId, c (pal.highlight));
    paletteBox.repaint();
    for (auto* button : { &saveButton, &loadButton, &randomizeButton, &smoothButton, &chromaticLockButton })
    {
        button->setColour (juce::TextButton::buttonColourId, c (pal.control));
        // Of these buttons just chromaticLockButton is set to toggle, so it is the one that shows
        // the "on" colours.
        button->setColour (juce::TextButton::buttonOnColourId, c (pal.accent));
        button->setColour (juce::TextButton::textColourOffId, c (pal.highlight));
        button->setColour (juce::TextButton::textColourOnId, c (pal.highlight));
        button->repaint();
    }
}

void VoxmireAudioProcessorEditor::resized()
{
    // Seven equal columns, 140 pixels each at the default width of 980. The division drops up to 6
    // pixels, which stay free at the right of the knobs. paint computes the same `c` for its
    // dividers.
    const int w = getWidth(), h = getHeight(), c = w / 7;
    paletteBox.setBounds (w - 126, 5, 120, 22);
    saveButton.setBounds (6, 4, c - 12, 19);
    loadButton.setBounds (6, 25, c - 12, 19);
    randomizeButton.setBounds (c + 6, 4, c - 12, 19);
    smoothButton.setBounds (c + 6, 25, c - 12, 19);
    normalizeLabel.setBounds (2 * c + 4, 4, c - 8, 19);
    normalizeSlider.setBounds (2 * c, 25, c, 19);
    chromaticLockButton.setBounds (3 * c + 6, 4, c - 12, 19);
    widthLabel.setBounds (3 * c + 4, 25, 40, 19);
    widthSlider.setBounds (3 * c + 40, 25, c - 40, 19);
    freqStartLabel.setBounds (4 * c + 4, 4, c - 8, 19);
    freqStartSlider.setBounds (4 * c, 25, c, 19);
    freqEndLabel.setBounds (5 * c + 4, 4, c - 8, 19);
    freqEndSlider.setBounds (5 * c, 25, c, 19);
    for (int i = 0; i < 7; ++i)
    {
        knobLabels[(size_t) i].setBounds (c * i, 50, c, 15);
        knobs[(size_t) i].setBounds (c * i, 65, c, 103);
    }
    // Starts just below the header's rule and ends at h - 19, a pixel above the 18 pixel footer
    // strip that paint fills.
    display.setBounds (4, 171, w - 8, h - 190);
}

void VoxmireAudioProcessorEditor::paint (juce::Graphics& g)
{
    const auto& pal = *palette;
    const int w = getWidth(), h = getHeight(), c = w / 7;
    g.fillAll (juce::Colour (pal.background));
    // The gradient runs to y = 205 but is filled to 170, so the header ends about 83% of the way
    // to the background colour. The title's contrast is taken at 38 / 205 because its box, from 27
    // and 22 high, has its middle at y = 38.
    g.setGradientFill (juce::ColourGradient (juce::Colour (pal.panel), 0.0f, 0.0f, juce::Colour (pal.background), 0.0f,
                                             205.0f, false));
    g.fillRect (0, 0, w, 170);
    g.setColour (withAlpha (pal.control, 102));
    for (int k = 1; k <= 6; ++k)
        g.fillRect (c * k, 2, 1, 166);
    // On the header's gradient where the title sits, in the highlight's hue.
    g.setColour (readableOn (juce::Colour (pal.highlight),
                             juce::Colour (pal.panel).interpolatedWith (juce::Colour (pal.background), 38.0f / 205.0f)));
    g.setFont (juce::Font (22.0f, juce::Font::bold));
    // The title sits in the one header cell no control takes, below the
    // palette list in the seventh column: centred across the header, the
    // chromatic lock and the width slider would cover it.
    g.drawFittedText ("VOXMIRE", juce::Rectangle<int> (6 * c, 27, w - 6 * c, 22), juce::Justification::centred, 1,
                      0.7f);
    // A radial gradient centred at the left edge: the rule is nearly invisible there and reaches
    // full strength from the middle of the window on.
    g.setGradientFill (juce::ColourGradient (withAlpha (pal.track, 0), 0.0f, 200.0f, withAlpha (pal.track, 178),
                                             (float) w / 2.0f, 200.0f, true));
    g.fillRect (4, 168, w - 8, 2);
    // The footer text's contrast below is measured on this same blend of panel over background, so
    // change the alpha of 128 in both places.
    g.setColour (withAlpha (pal.panel, 128));
    g.fillRect (0, h - 18, w, 18);
    // Strong enough to read at 3:1 on the footer in every palette, and its
    // small letters as far from the footer as they need.
    g.setColour (brimvale::readableTextOn (withAlpha (pal.labelText, 206),
                                           juce::Colour (pal.background).overlaidWith (withAlpha (pal.panel, 128))));
    g.setFont (juce::Font (8.5f));
    g.drawText ("BW = bandwidth | VOL = per-band output level", juce::Rectangle<int> (0, h - 17, w, 16),
                juce::Justification::centred, false);
}

//==============================================================================
void VoxmireAudioProcessorEditor::openPresetDialog (bool save)
{
    // Held as a member because the dialog runs asynchronously and must outlive this call. Opening
    // another one replaces it.
    fileChooser = std::make_unique<juce::FileChooser> (save ? "Save Voxmire Preset" : "Load Voxmire Preset",
                                                       documentsFolder(), "*.xmpreset");
    juce::Component::SafePointer<VoxmireAudioProcessorEditor> safe (this);
    const int flags = (save ? juce::FileBrowserComponent::saveMode : juce::FileBrowserComponent::openMode)
                      | juce::FileBrowserComponent::canSelectFiles;
    fileChooser->launchAsync (flags, [safe, save] (const juce::FileChooser& chooser) {
        auto* editor = safe.getComponent();
        const auto file = chooser.getResult();
        // An empty file means the dialog was cancelled; a null editor means it closed while the
        // dialog was up.
        if (editor == nullptr || file == juce::File())
            return;
        save ? editor->savePresetChosen (file) : editor->loadPresetChosen (file);
    });
}

void VoxmireAudioProcessorEditor::savePresetChosen (const juce::File& chosen)
{
    // The user may be asked about replacing a file before the save runs, so the editor is looked
    // up again through the safe pointer when it does.
    juce::Component::SafePointer<VoxmireAudioProcessorEditor> safe (this);
    brimvale::plugins::completePresetFileChoice (
        chosen, "xmpreset",
        [safe] (const juce::File& target) {
            auto* editor = safe.getComponent();
            if (editor == nullptr)
                return;
            // The selected palette id is saved with the preset, and loadPresetChosen gets it back
            // as its index. An empty result means success and clears an earlier error.
            editor->lastPresetError = savePresetFile (editor->vocoder, target, editor->paletteBox.getSelectedId());
            if (editor->lastPresetError.isNotEmpty() && editor->showPresetError)
                editor->showPresetError (editor->lastPresetError);
        },
        askBeforeReplacing, brimvale::plugins::ExtensionRule::replaceAlways);
}

void VoxmireAudioProcessorEditor::loadPresetChosen (const juce::File& chosen)
{
    lastPresetError = {};
    const int index = loadPresetFile (vocoder, chosen, &lastPresetError);
    // An index of zero or less leaves the editor's look as it was; any reason given is in
    // lastPresetError.
    if (index <= 0)
        return;
    // The notification arrives later and runs choosePalette, which stores the index in the
    // processor. The lines below do not wait for it, so the new colours and curves show at once,
    // even when the id was already selected and no notification follows.
    paletteBox.setSelectedId (index, juce::sendNotificationAsync);
    palette = &paletteFor (index);
    applyPalette();
    display.syncFromState();
    repaint();
    display.repaint();
}
} // namespace brvl_voxmire
