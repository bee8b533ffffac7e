/*
 * Lays out and paints the editor's top bar and turns clicks on it into calls to listeners or to
 * the base section. The logo is drawn from paths fitted to its size over a cached shadow mask, and
 * it receives its skin colours while the background is painted. The bar is laid out in dependency
 * order, starting with the preset selector. The tabs share one place with a temporary title and
 * its exit button, and the oscilloscope shares another with the spectrum; one switching method for
 * each place decides what shows there.
 */
#include "hosted/lumaro/interface/frame/HeaderSection.h"

#include "hosted/lumaro/interface/Paths.h"
#include "hosted/lumaro/interface/widgets/Skin.h"
#include "hosted/lumaro/synth/SynthBase.h"

#include <cmath>

namespace brvl_lumaro
{
namespace
{
constexpr float kLogoBox = 1701.0f;

juce::Path logoRing()
{
    juce::Path ring;
    ring.addEllipse (102.06f, 102.06f, 1496.88f, 1496.88f);
    ring.addEllipse (238.14f, 238.14f, 1224.7201f, 1224.7201f);
    // Even-odd filling turns the inner ellipse into a hole. Both circles are centred at 850.5,
    // half of the box, which leaves a band 136.08 units wide.
    ring.setUsingNonZeroWinding (false);
    // These zero-length segments have no visible area; they stretch the path's bounds to two
    // opposite corners of the box.
    ring.addLineSegment ({ 0.0f, 0.0f, 0.0f, 0.0f }, 0.2f);
    ring.addLineSegment ({ kLogoBox, kLogoBox, kLogoBox, kLogoBox }, 0.2f);
    return ring;
}
} // namespace

LogoButton::LogoButton (const juce::String& name) : juce::Button (name), image (this)
{
    image.paintEntireComponent (false);
    fitPaths();
}

// Starts from fresh paths on each call, so the transform is applied to design coordinates and not
// to the result of an earlier fit. Without a size the paths stay unscaled.
void LogoButton::fitPaths()
{
    letter = Paths::logo();
    ring = logoRing();
    if (getWidth() <= 0 || getHeight() <= 0)
        return;
    // The transform is computed from the letter alone and applied to both paths, which keeps the
    // ring in register with it. Both must therefore be drawn in the same coordinates.
    const auto fit = letter.getTransformToScaleToFit (getLocalBounds().toFloat(), true, juce::Justification::centred);
    letter.applyTransform (fit);
    ring.applyTransform (fit);
}

void LogoButton::resized()
{
    // The blurred shadow is costly to draw, so it is kept while the size stays the same.
    if (shadow.isValid() && shadow.getWidth() == getWidth() && shadow.getHeight() == getHeight())
        return;
    fitPaths();
    if (getWidth() <= 0 || getHeight() <= 0)
        return;
    // A cleared single-channel image holds just the strength of the shadow. Its colour is chosen
    // when painting, so a skin change needs no new mask.
    shadow = juce::Image (juce::Image::SingleChannel, getWidth(), getHeight(), true);
    {
        juce::Graphics g (shadow);
        const juce::DropShadow drop (juce::Colours::white, 5, {});
        drop.drawForPath (g, letter);
        drop.drawForPath (g, ring);
    }
    image.redrawImage (true);
}

void LogoButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    // Fitting again is needed because resized() can return early with unscaled paths: going from
    // 40 to 0 pixels reloads them, and going back to 40 finds the old shadow still matching.
    fitPaths();
    if (shadow.isValid() && ! g.isClipEmpty())
    {
        g.setColour (findColour (Skin::kShadow, true));
        // The last argument makes the image act as a mask filled with the current colour.
        g.drawImageAt (shadow, 0, 0, true);
    }
    const float h = (float) getHeight();
    // Both gradients run straight down from y = 0 to the full height, so letter and ring are
    // shaded over the same span whatever their own bounds are.
    g.setGradientFill (juce::ColourGradient (letterTop, 0.0f, 0.0f, letterBottom, 0.0f, h, false));
    g.fillPath (letter);
    g.setGradientFill (juce::ColourGradient (ringTop, 0.0f, 0.0f, ringBottom, 0.0f, h, false));
    g.fillPath (ring);
    if (highlighted || down)
    {
        // If both flags are set, the highlight colour wins.
        g.setColour (findColour (highlighted ? Skin::kLightenScreen : Skin::kOverlayScreen, true));
        g.fillEllipse (getLocalBounds().toFloat());
    }
}

void LogoButton::mouseEnter (const juce::MouseEvent& e)
{
    juce::Button::mouseEnter (e);
    image.setColor (juce::Colour (0xffdddddd));
    image.redrawImage (true);
}

void LogoButton::mouseExit (const juce::MouseEvent& e)
{
    juce::Button::mouseExit (e);
    // White replaces the tint set in mouseEnter(); the redraw is what brings the change into the
    // image.
    image.setColor (juce::Colours::white);
    image.redrawImage (true);
}

//==============================================================================
LogoSection::LogoSection() : SynthSection ("logo_section")
{
    setSkinOverride (Skin::kLogo);
    logo = std::make_unique<LogoButton> ("logo");
    addAndMakeVisible (logo.get());
    addOpenGlComponent (logo->getImageComponent());
    logo->setTooltip ("About Lumaro");
    logo->onClick = [] { showAbout(); };
}

// Returns at once, as the box is asynchronous. Without a message manager there is nothing to run
// it, so the call does nothing.
void LogoSection::showAbout()
{
    if (juce::MessageManager::getInstanceWithoutCreating() == nullptr)
        return;
    juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::NoIcon, "Lumaro",
                                            "Lumaro, the wavetable synthesizer of Brimvale Duzozud.\n"
                                            "Three wavetable oscillators, a sampler, two filters, "
                                            "envelopes, LFOs, random sources and an effect chain.");
}

// The button is a square sized by the height and centred across the width. At ratio 1 a section of
// 70 x 60 gives a margin of 2, a side of 56 and x = 7.
void LogoSection::resized()
{
    const int m = (int) (getSizeRatio() * 2.0f);
    const int side = getHeight() - 2 * m;
    logo->setBounds ((getWidth() - side) / 2, m, side, side);
    SynthSection::resized();
}

// Draws nothing into the given context. It hands the skin's current colours to the logo and
// redraws its image, which is how a skin change reaches the logo.
void LogoSection::paintBackground (juce::Graphics&)
{
    logo->setRingColors (findColour (Skin::kWidgetPrimary1, true), findColour (Skin::kWidgetPrimary2, true));
    logo->setLetterColors (findColour (Skin::kWidgetSecondary1, true), findColour (Skin::kWidgetSecondary2, true));
    logo->getImageComponent()->redrawImage (true);
}

//==============================================================================
HeaderSection::HeaderSection() : SynthSection ("header_section")
{
    logoSection = std::make_unique<LogoSection>();
    addSubSection (logoSection.get());

    tabSelector = std::make_unique<TabSelector> ("tab_selector");
    addAndMakeVisible (tabSelector.get());
    addOpenGlComponent (tabSelector->getImageComponent());
    tabSelector->setSliderStyle (juce::Slider::LinearBar);
    // Four tabs make the slider values 0 to 3, which serve as page indices. The wheel is turned
    // off below so that scrolling over the bar does not change pages.
    tabSelector->setRange (0.0, 3.0);
    tabSelector->addListener (this);
    tabSelector->setNames ({ "VOICE", "EFFECTS", "MATRIX", "ADVANCED" });
    tabSelector->setScrollWheelEnabled (false);

    presetSelector = std::make_unique<SynthPresetSelector>();
    addSubSection (presetSelector.get());
    presetSelector->addListener (this);

    volumeSection = std::make_unique<VolumeSection> ("VOLUME");
    addSubSection (volumeSection.get());

    oscilloscope = std::make_unique<Oscilloscope>();
    addOpenGlComponent (oscilloscope.get());
    spectrogram = Spectrogram::create();
    addOpenGlComponent (spectrogram.get());
    // The oscilloscope is the display shown at first; showScopeOrSpectrum() swaps the two later.
    spectrogram->setVisible (false);
    spectrogram->setMinDb (-40.0f);
    spectrogram->setMaxDb (0.0f);
    spectrogram->paintBackgroundLines (false);

    viewSpectrogram = SynthButton::create ("view_spectrogram");
    addButton (viewSpectrogram.get());
    // The button's own drawing is hidden because it lies over the display and serves as its click
    // area.
    viewSpectrogram->getGlComponent()->setVisible (false);

    exitButton = OpenGlShapeButton::create ("Exit");
    // Added without being made visible; setTemporaryTab() shows it when there is a temporary page
    // to leave.
    addChildComponent (exitButton.get());
    addOpenGlComponent (exitButton->getGlComponent());
    exitButton->addListener (this);
    exitButton->setShape (Paths::exitX());

    temporaryText = PlainTextComponent::create ("Temporary", "");
    addOpenGlComponent (temporaryText.get());
    temporaryText->setFontType (PlainTextComponent::kLight);
    temporaryText->setJustification (juce::Justification::centredLeft);

    setSkinOverride (Skin::kHeader);
}

// The order of the steps matters: the volume section and the display are placed from the preset
// selector's right edge, the two overlays copy the oscilloscope's bounds, and the temporary text
// starts from the exit button.
void HeaderSection::resized()
{
    oscilloscope->setColour (Skin::kBody, findColour (Skin::kBackground, true));
    spectrogram->setColour (Skin::kBody, findColour (Skin::kBackground, true));
    const int w = getWidth(), h = getHeight();
    const int margin = (int) getWidgetMargin();
    const int large = (int) findValue (Skin::kLargePadding);
    const int modWidth = (int) findValue (Skin::kModulationButtonWidth);
    logoSection->setBounds (large, 0, modWidth, h);

    const int presetHeight = (int) ((float) h * 0.6f);
    const int presetWidth = w / 3;
    // This is the centred position moved right by the selector's height. For a bar of 1400 x 80
    // the height is 48, the width 466 and x = (1400 + 96 - 466) / 2 = 515, where plain centring
    // would give 467.
    const int presetX = (w + 2 * presetHeight - w / 3) / 2;
    presetSelector->setBounds (presetX, (int) ((float) (h - presetHeight) * 0.5f), presetWidth, presetHeight);

    const int gap = (int) (getSizeRatio() * 12.0f);
    const int presetRight = presetSelector->getRight();
    // Half of what remains right of the selector after two gaps. In the same example at ratio 1,
    // the right edge is 981, the gap 12 and the width (1400 - 24 - 981) / 2 = 197.
    const int volumeWidth = (w - 2 * gap - presetRight) / 2;
    volumeSection->setBounds (presetRight + gap, 0, volumeWidth, h);

    const int displayWidth = volumeWidth - margin;
    oscilloscope->setBounds (w - displayWidth - large, margin, displayWidth, h - 2 * margin);
    viewSpectrogram->setBounds (oscilloscope->getBounds());
    spectrogram->setBounds (oscilloscope->getBounds());

    // The tabs end one gap before the preset selector. setTabOffset() just stores its value, so a
    // new offset takes effect at the next layout.
    tabSelector->setBounds (tabOffset, 0, presetX - tabOffset - gap, h);
    exitButton->setBounds (tabOffset, 0, h, h);
    temporaryText->setTextSize ((float) h * 0.3f);
    temporaryText->redrawImage (true);
    const int x = (int) ((float) exitButton->getRight() + (float) h * 0.25f);
    temporaryText->setBounds (x, 0, presetSelector->getX() - x, h);
    SynthSection::resized();
}

void HeaderSection::paintBackground (juce::Graphics& g)
{
    paintContainer (g);
    g.setColour (findColour (Skin::kBody, true));
    g.fillRect (0, 0, (int) (findValue (Skin::kKnobArcSize) + getPadding()), getHeight());
    paintKnobShadows (g);
    paintChildrenBackgrounds (g);
    juce::Graphics::ScopedSaveState state (g);
    // The clip has to be set before the origin moves, since the bounds are in the header's
    // coordinates. The saved state undoes both afterwards.
    g.reduceClipRegion (presetSelector->getBounds());
    g.setOrigin (presetSelector->getPosition());
    presetSelector->paintBackground (g);
}

// A tab change goes to the listeners and stops here, so the base class does not treat the tab
// slider as a synth control. Listeners are kept as raw pointers with no way to remove them, so
// they must stay valid as long as the header can notify them.
void HeaderSection::sliderValueChanged (juce::Slider* slider)
{
    if (slider == tabSelector.get())
    {
        for (auto* listener : listeners)
            listener->tabSelected ((int) slider->getValue());
        return;
    }
    SynthSection::sliderValueChanged (slider);
}

void HeaderSection::showScopeOrSpectrum (bool spectrum)
{
    oscilloscope->setVisible (! spectrum);
    spectrogram->setVisible (spectrum);
}

void HeaderSection::buttonClicked (juce::Button* button)
{
    if (button == viewSpectrogram.get())
    {
        showScopeOrSpectrum (viewSpectrogram->getToggleState());
        // The click is passed on as well, so that the base class handles the toggle like its other
        // buttons.
        SynthSection::buttonClicked (button);
        return;
    }
    if (button == exitButton.get())
    {
        // Listeners learn which regular tab lies beneath the temporary page, and they are called
        // before the header brings its tabs back.
        for (auto* listener : listeners)
            listener->clearTemporaryTab ((int) tabSelector->getValue());
        setTemporaryTab ({});
        return;
    }
    SynthSection::buttonClicked (button);
}

void HeaderSection::setAllValues (const ControlMap& controls)
{
    // The base class must run first: it brings in the new values, and the display is then matched
    // to the toggle's resulting state.
    SynthSection::setAllValues (controls);
    showScopeOrSpectrum (viewSpectrogram->getToggleState());
}

// An empty name ends the temporary page: the tabs return and the exit button goes. Any other name
// does the opposite. The text component stays visible throughout and is simply blank when there is
// no name.
void HeaderSection::setTemporaryTab (const juce::String& name)
{
    temporaryText->setText (name);
    tabSelector->setVisible (name.isEmpty());
    exitButton->setVisible (name.isNotEmpty());
    repaint();
    repaintBackground();
}

// The file itself does not matter here; a save just means that the preset no longer differs from
// what is stored.
void HeaderSection::fileSaved (const juce::File&) { markPresetUnmodified(); }

void HeaderSection::markPresetUnmodified()
{
    presetSelector->resetText();
    presetSelector->setModified (false);
}

void HeaderSection::markPresetModified() { presetSelector->setModified (true); }
} // namespace brvl_lumaro
