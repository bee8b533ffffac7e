/*
 * Lays out a curve editor, a phase slider, a title and a close button as one panel, and paints an
 * opaque background beneath them. The curve is edited in place through the pointer given to the
 * constructor, which must outlive the panel. The slider goes through the base section and reaches
 * the synth by its name, while the close button is handled here and reported to the listeners.
 */
#include "hosted/lumaro/interface/sections/SpectralWarpEditor.h"

#include "hosted/lumaro/interface/Paths.h"
#include "hosted/lumaro/interface/widgets/Skin.h"

namespace brvl_lumaro
{
// The index counts from 0 and the names from 1, so index 0 gives \"spectral_warp_1\" and the
// control \"osc_1_spectral_morph_phase\". The slider's name is what the synth is told on a change,
// so it has to match the control exactly.
SpectralWarpEditor::SpectralWarpEditor (int i, LineGenerator* curve)
    : SynthSection ("spectral_warp_" + juce::String (i + 1)), index (i)
{
    // Edits reach the engine through the shared curve itself, so the line
    // editor's listener slots stay empty.
    editor = std::make_unique<LineEditor> (curve);
    editor->addListener (this);
    editor->setFill (true);
    addOpenGlComponent (editor.get());
    addAndMakeVisible (editor.get());
    addOpenGlComponent (&editor->getValueEntry().getImageComponent());

    phase = SynthSlider::create ("osc_" + std::to_string (i + 1) + "_spectral_morph_phase");
    addSlider (phase.get());
    phase->setSliderStyle (juce::Slider::LinearBar);
    phase->setPopupPrefix ("Spectral Phase: ");
    phase->setModulationPlacement (juce::BubbleComponent::above);

    close = OpenGlShapeButton::create ("close");
    // Added by hand and not through addButton, which would enter it among the section's controls,
    // where setAllValues and setValue look for names.
    addAndMakeVisible (close.get());
    addOpenGlComponent (close->getGlComponent());
    close->addListener (this);
    close->setShape (Paths::exitX());

    title = PlainTextComponent::create ("title", "OSC " + juce::String (i + 1) + " SPECTRAL WARP");
    addOpenGlComponent (title.get());
    title->setFontType (PlainTextComponent::kLight);
    title->setJustification (juce::Justification::centredLeft);

    setSkinOverride (Skin::kOscillator);
}

SpectralWarpEditor::~SpectralWarpEditor() = default;

void SpectralWarpEditor::buttonClicked (juce::Button* button)
{
    // The close button must not reach the base class, which would send its name to the synth as a
    // control value. The panel is already hidden when the listeners hear of it.
    if (button != close.get())
    {
        SynthSection::buttonClicked (button);
        return;
    }
    setVisible (false);
    for (Listener* l : listeners)
        l->onSpectralWarpClosed (this);
}

void SpectralWarpEditor::resized()
{
    const int M = (int) findValue (Skin::kWidgetMargin), T = (int) findValue (Skin::kTitleWidth);
    const int S = (int) findValue (Skin::kSliderWidth), O = getSliderOverlap();
    const int W = getWidth(), H = getHeight();
    title->setBounds (M, 0, W - T - M, T);
    title->setTextSize ((float) T * 0.5f);
    title->redrawImage (true);
    close->setBounds (W - T, 0, T, T);
    // The curve runs down into the slider's empty upper margin, and the slider ends at the panel's
    // bottom edge. With a height of 200, a slider 20 high and an overlap of 8, the curve ends at
    // 188 and the slider covers 180 to 200.
    editor->setBounds (M, T, W - 2 * M, H + O - S - T);
    editor->setSizeRatio (getSizeRatio());
    phase->setBounds (0, editor->getBottom() - O, W, S);
    SynthSection::resized();
}

void SpectralWarpEditor::paintBackground (juce::Graphics& g)
{
    // The panel lies over another row, so both fills are forced opaque, or that row would show
    // through a translucent skin. The first fill also covers the corners outside the rounded body.
    g.fillAll (findColour (Skin::kBackground, true).withAlpha (1.0f));
    g.setColour (findColour (Skin::kBody, true).withAlpha (1.0f));
    g.fillRoundedRectangle (getLocalBounds().toFloat(), findValue (Skin::kBodyRounding));
    paintContainer (g);
    paintBorder (g);
    title->setColor (findColour (Skin::kBodyText, true));
    close->setColour (Skin::kIconButtonOff, findColour (Skin::kUiButton, true));
    close->setColour (Skin::kIconButtonOffHover, findColour (Skin::kUiButtonHover, true));
    close->setColour (Skin::kIconButtonOffPressed, findColour (Skin::kUiButtonPressed, true));
    close->getGlComponent()->setColors();
    editor->setColor (findColour (Skin::kWidgetPrimary1, true));
    editor->setFillColors (findColour (Skin::kWidgetSecondary1, true), findColour (Skin::kWidgetSecondary2, true));
    paintChildrenBackgrounds (g);
}
} // namespace brvl_lumaro
