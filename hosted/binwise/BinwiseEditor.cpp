/*
 * Builds the editor's sidebar, binds its controls to the processor's parameters and gathers the
 * data the display is drawn from. Control changes go to the parameters through attachments, while
 * click handlers keep the editor's own flags. A timer copies spectra, points and curves out of the
 * processor about every 16 ms, works out the delta trace and repaints the display area. Colours
 * are held by the processor, and applyColours carries them to the controls after a change.
 * sidebarComponents is the one list from which controls are added, shown and hidden.
 */
#include "hosted/binwise/BinwiseEditor.h"

#include "engine/ReadableColour.h"

#include <cmath>

namespace brvl_binwise
{
namespace
{
// These four tables are indexed by layer number, as are the arrays of buttons, sliders and
// spectra. A layer that moves in one has to move in the others too.
const char* const layerNames[] = { "Main", "Side", "Delta", "Morph", "Output" };
const char* const showIds[] = { "showMain", "showSidechain", "showDelta", "showMorph", "showOutput" };
const char* const speedIds[] = { "smoothMain", "smoothSidechain", "smoothDelta", "smoothMorph", "smoothOutput" };
const int layerRoles[] = { BinwiseAudioProcessor::main, BinwiseAudioProcessor::sidechain, BinwiseAudioProcessor::delta,
                           BinwiseAudioProcessor::morph, BinwiseAudioProcessor::output };
// Same order as the roles in colourRoleOfField; the two must change together, or a caption will
// stand over another role's field.
const char* const fieldCaptions[] = { "Background", "Grid Color",  "Sidebar", "Main Color", "Sidechain",
                                      "Delta",      "Morph Color", "Output",  "Text Color" };

// Darkens the three channels and keeps the alpha: 200 at 0.8 becomes 160. k must lie in 0..1,
// because a product above 255 does not fit the 8-bit channel.
juce::Colour scaled (juce::Colour c, float k)
{
    return juce::Colour ((juce::uint8) (int) ((float) c.getRed() * k), (juce::uint8) (int) ((float) c.getGreen() * k),
                         (juce::uint8) (int) ((float) c.getBlue() * k), c.getAlpha());
}

// Moves each channel a sixth of the way to white: 0 becomes 42 and 255 stays 255. Unlike a
// multiplication above 1, this cannot overflow.
juce::Colour lightened (juce::Colour c)
{
    auto up = [] (juce::uint8 v) { return (juce::uint8) (int) (255.0f - (255.0f - (float) v) * 0.8333333f); };
    return juce::Colour (up (c.getRed()), up (c.getGreen()), up (c.getBlue()), c.getAlpha());
}

// Sets no text colour for the off state; applyColours does that for the sidebar's buttons from the
// chosen text colour.
void colourButton (juce::TextButton& b, juce::Colour on, juce::Colour onText)
{
    b.setColour (juce::TextButton::buttonColourId, juce::Colour (0xFF2A2A2A));
    b.setColour (juce::TextButton::buttonOnColourId, on);
    b.setColour (juce::TextButton::textColourOnId, onText);
}

// Sets the look but no range, which the slider attachments take from their parameters. The colours
// are a base: whatever replaces the thumb or track colour has to run after this.
void styleSlider (juce::Slider& s, int boxWidth, const juce::String& tooltip)
{
    s.setSliderStyle (juce::Slider::LinearHorizontal);
    s.setTextBoxStyle (juce::Slider::TextBoxRight, false, boxWidth, 20);
    s.setTooltip (tooltip);
    // The track's empty part lighter than 0xFF222222, which on the panel's
    // 0xFF1A1A1A reads at 1.1:1 and leaves a slider at zero a lone thumb.
    s.setColour (juce::Slider::backgroundColourId, juce::Colour (0xFF393939));
    s.setColour (juce::Slider::trackColourId, juce::Colour (0xFF444444));
    s.setColour (juce::Slider::thumbColourId, juce::Colour (0xFF888888));
    s.setColour (juce::Slider::textBoxTextColourId, juce::Colour (0xFFD3D3D3));
    s.setColour (juce::Slider::textBoxBackgroundColourId, juce::Colour (0xFF1A1A1A));
    s.setColour (juce::Slider::textBoxOutlineColourId, juce::Colour (0xFF333333));
}

void styleCombo (juce::ComboBox& c, juce::Colour text)
{
    c.setColour (juce::ComboBox::backgroundColourId, juce::Colour (0xFF2A2A2A));
    c.setColour (juce::ComboBox::textColourId, text);
    c.setColour (juce::ComboBox::arrowColourId, text);
    c.setColour (juce::ComboBox::outlineColourId, juce::Colour (0xFF444444));
}

// The empty border makes the text start at the label's left edge, level with the controls below
// it.
void styleLabel (juce::Label& l, const juce::String& text, float height, bool bold)
{
    l.setText (text, juce::dontSendNotification);
    l.setFont (juce::Font (height, bold ? juce::Font::bold : juce::Font::plain));
    l.setJustificationType (juce::Justification::centredLeft);
    l.setBorderSize ({ 0, 0, 0, 0 });
}

// The processor has a setter for each role, so a role number has to be sorted out here. An unknown
// role changes nothing.
void setColourRole (BinwiseAudioProcessor& p, int role, juce::uint32 c)
{
    switch (role)
    {
        case BinwiseAudioProcessor::bg: p.setBgColor (c); break;
        case BinwiseAudioProcessor::grid: p.setGridColor (c); break;
        case BinwiseAudioProcessor::main: p.setMainColor (c); break;
        case BinwiseAudioProcessor::sidechain: p.setSidechainColor (c); break;
        case BinwiseAudioProcessor::delta: p.setDeltaColor (c); break;
        case BinwiseAudioProcessor::morph: p.setMorphColor (c); break;
        case BinwiseAudioProcessor::sidebar: p.setSidebarColor (c); break;
        case BinwiseAudioProcessor::output: p.setOutputColor (c); break;
        case BinwiseAudioProcessor::text: p.setTextColor (c); break;
        default: break;
    }
}

float finiteOrZero (float v) noexcept { return std::isfinite (v) ? v : 0.0f; }
} // namespace

// Translates a field's place in the sidebar grid into the processor's role number, which need not
// follow the same order. An index out of range is held to the first or last field.
int BinwiseAudioProcessorEditor::colourRoleOfField (int field) noexcept
{
    static const int roles[] = { BinwiseAudioProcessor::bg,        BinwiseAudioProcessor::grid,
                                 BinwiseAudioProcessor::sidebar,   BinwiseAudioProcessor::main,
                                 BinwiseAudioProcessor::sidechain, BinwiseAudioProcessor::delta,
                                 BinwiseAudioProcessor::morph,     BinwiseAudioProcessor::output,
                                 BinwiseAudioProcessor::text };
    return roles[juce::jlimit (0, 8, field)];
}

// Padding keeps the leading zeros that a low alpha would lose: 0x0F1A1A1A becomes "0F1A1A1A", not
// seven digits. commitColourField takes six or eight digits, so the text written here can be read
// back.
juce::String BinwiseAudioProcessorEditor::colourToText (juce::uint32 argb)
{
    return juce::String::toHexString ((int) argb).paddedLeft ('0', 8).toUpperCase();
}

juce::Colour BinwiseAudioProcessorEditor::contrastTextColour (juce::Colour c)
{
    const float r = c.getFloatRed(), g = c.getFloatGreen(), b = c.getFloatBlue();
    const float brightness = std::sqrt (0.241f * r * r + 0.691f * g * g + 0.068f * b * b);
    return brightness > 0.55f ? juce::Colour (0xFF000000) : juce::Colour (0xFFFFFFFF);
}

// The order matters: handlers and list items first, then the attachments that move the controls to
// their parameters' values, then the flags read back from them, and last the size, the colours and
// the timer, which rely on everything before.
BinwiseAudioProcessorEditor::BinwiseAudioProcessorEditor (BinwiseAudioProcessor& p)
    : juce::AudioProcessorEditor (p), processor (p)
{
    // The look is a member of this editor, so the destructor has to detach it again.
    setLookAndFeel (&sidebarLook);
    for (auto* list : { &mainPeakFrequencies, &mainPeakMagnitudes, &sidePeakFrequencies, &sidePeakMagnitudes })
        list->reserve ((size_t) bins);
    for (auto& c : curveCopies)
        c.fill (0.0f);
    // Gate and enhance have resting levels of their own, so the zero fill above is replaced for
    // them. The display thus has sensible curves before the first timer tick.
    curveCopies[drawGate].fill (BinwiseAudioProcessor::gateDefaultDb);
    curveCopies[drawEnhance].fill (BinwiseAudioProcessor::enhanceDefaultDb);

    styleLabel (generalHeader, "General Controls", 11.0f, true);
    styleLabel (visualsHeader, "Visuals", 11.0f, true);
    styleLabel (audioHeader, "Audio, Gating and Enhancing", 11.0f, true);
    styleLabel (morphHeader, "Morphing", 11.0f, true);
    styleLabel (fftCaption, "FFT Size", 11.0f, false);
    styleLabel (fromCaption, "Inspect From Hz", 11.0f, false);
    styleLabel (toCaption, "Inspect To Hz", 11.0f, false);
    for (auto [label, text] : { std::pair { &gateLowCaption, "Low Hz" },
                                { &gateHighCaption, "High Hz" },
                                { &enhanceLowCaption, "Low Hz" },
                                { &enhanceHighCaption, "High Hz" },
                                { &amountCaption, "Amount" },
                                { &clarityCaption, "Clarity" } })
        styleLabel (*label, text, 10.5f, false);
    for (int i = 0; i < 9; ++i)
        styleLabel (colourCaptions[(size_t) i], fieldCaptions[i], 11.0f, false);

    // The attachment goes by an item's position in the list, so the order here has to match the
    // choices of the fftSize parameter.
    fftSizeBox.addItemList ({ "1024", "2048", "4096", "8192" }, 1);
    fftSizeBox.setTooltip ("FFT window size: larger = more frequency resolution, more latency");
    styleSlider (viewLowSlider, 54, "View range lower frequency");
    styleSlider (viewHighSlider, 54, "View range upper frequency");
    // The view limits are kept as plain floats beside the sliders, since timerCallback may lower
    // the upper one without touching the parameter.
    viewLowSlider.onValueChange = [this] {
        viewLowHz = (float) viewLowSlider.getValue();
        repaintDisplay();
    };
    viewHighSlider.onValueChange = [this] {
        viewHighHz = (float) viewHighSlider.getValue();
        repaintDisplay();
    };

    for (int i = 0; i < numLayers; ++i)
    {
        auto& show = showButtons[(size_t) i];
        show.setButtonText (juce::String ("Show ") + layerNames[i]);
        show.setClickingTogglesState (true);
        show.setToggleState (layerVisible[(size_t) i], juce::dontSendNotification);
        // The handler captures the index rather than the loop's reference to the button, and looks
        // the button up again when it runs.
        show.onClick = [this, i] {
            layerVisible[(size_t) i] = showButtons[(size_t) i].getToggleState();
            repaintDisplay();
        };
        styleSlider (speedSliders[(size_t) i], 38, "Display smoothing speed (0 = instant, 0.99 = very slow)");
        auto& freeze = freezeButtons[(size_t) i];
        freeze.setButtonText (juce::String ("Freeze ") + layerNames[i]);
        freeze.setClickingTogglesState (true);
        freeze.onClick = [this, i] {
            layerFrozen[(size_t) i] = freezeButtons[(size_t) i].getToggleState();
            // The snapshot is taken at the moment of freezing. While the flag is set, the timer
            // leaves this layer's live spectrum alone as well, so releasing it carries on from the
            // held values.
            if (layerFrozen[(size_t) i])
                frozenSpectra[(size_t) i] = liveSpectra[(size_t) i];
            repaintDisplay();
        };
    }

    for (int i = 0; i < 9; ++i)
    {
        auto& f = colourFields[(size_t) i];
        f.setFont (juce::Font (10.5f, juce::Font::plain));
        f.setJustification (juce::Justification::centred);
        f.setColour (juce::TextEditor::backgroundColourId, juce::Colour (0xFF2A2A2A));
        f.setColour (juce::TextEditor::textColourId, juce::Colour (0xFFD3D3D3));
        f.setColour (juce::TextEditor::outlineColourId, juce::Colour (0xFF444444));
        f.setColour (juce::TextEditor::focusedOutlineColourId, juce::Colour (0xFF55EEDD));
        f.setText (colourToText (processor.getColour (colourRoleOfField (i))), false);
        // Return and loss of focus both commit. Return followed by leaving the field commits
        // twice, which does no harm, as the second pass reads back the text the first one wrote.
        f.onReturnKey = [this, i] { commitColourField (i); };
        f.onFocusLost = [this, i] { commitColourField (i); };
    }

    resetVisualsButton.onClick = [this] { resetVisuals(); };
    resetColoursButton.onClick = [this] { resetColours(); };
    interpolateButton.setClickingTogglesState (true);
    interpolateButton.onClick = [this] {
        interpolateTraces = interpolateButton.getToggleState();
        repaintDisplay();
    };
    for (auto* b : { &hearDeltaButton, &monitorSideButton, &reassignButton, &gateButton, &enhanceButton,
                     &compressButton, &useSmoothButton, &waterfallButton })
        b->setClickingTogglesState (true);
    reassignButton.setTooltip ("Spectral reassignment: crisp frequency display (visual only)");
    waterfallButton.setTooltip ("Toggle scrolling waterfall spectrogram below the spectrum view");
    // One handler serves the three switches, because their captions state whether they are on and
    // have to be rewritten at each click.
    gateButton.onClick = enhanceButton.onClick = compressButton.onClick = [this] {
        updateButtonTexts();
        repaintDisplay();
    };
    styleSlider (gateLowSlider, 54, "Gate lower frequency (Hz)");
    styleSlider (gateHighSlider, 54, "Gate upper frequency (Hz)");
    styleSlider (enhanceLowSlider, 54, "Enhance lower frequency (Hz)");
    styleSlider (enhanceHighSlider, 54, "Enhance upper frequency (Hz)");
    // These tints must follow styleSlider, which paints the thumbs grey. They match the on colours
    // given to the Gate and Enhance buttons below.
    for (auto* s : { &gateLowSlider, &gateHighSlider })
        s->setColour (juce::Slider::thumbColourId, juce::Colour (0xFFDD4444));
    for (auto* s : { &enhanceLowSlider, &enhanceHighSlider })
        s->setColour (juce::Slider::thumbColourId, juce::Colour (0xFF44AA66));
    styleSlider (amountSlider, 54, "Morph amount (0=dry, 1=full envelope transfer, >1=hyper-morph)");
    styleSlider (claritySlider, 54, "Envelope smoothing bandwidth (Clarity)");
    useSmoothButton.setTooltip ("Temporal smoothing of morph envelope (audible hold effect)");
    drawSelector.addItemList ({ "Draw Main", "Draw Side", "Draw Gate", "Draw Enhance" }, 1);
    drawSelector.setSelectedId (1, juce::dontSendNotification);
    drawSelector.setTooltip ("Select which curve to draw on the canvas");
    // Item IDs start at 1 and the curve index at 0, so "Draw Gate", ID 3, gives 2. With nothing
    // selected the ID is 0 and the limit turns -1 into 0.
    drawSelector.onChange = [this] { currentDrawCurve = juce::jlimit (0, 3, drawSelector.getSelectedId() - 1); };
    resetDrawsButton.setTooltip ("Reset all four drawable curves to default values");
    resetDrawsButton.onClick = [this] { resetDraws(); };

    colourButton (interpolateButton, juce::Colour (0xFF555555), juce::Colours::white);
    colourButton (reassignButton, juce::Colour (0xFF00AACC), juce::Colours::black);
    colourButton (gateButton, juce::Colour (0xFFDD4444), juce::Colours::white);
    colourButton (enhanceButton, juce::Colour (0xFF44AA66), juce::Colours::white);
    colourButton (compressButton, juce::Colour (0xFFAA6600), juce::Colours::white);
    colourButton (waterfallButton, juce::Colour (0xFF2266CC), juce::Colours::white);
    for (auto* b : { &resetVisualsButton, &resetColoursButton, &hearDeltaButton, &monitorSideButton, &useSmoothButton,
                     &resetDrawsButton, &sidebarButton })
        colourButton (*b, juce::Colour (0xFF55EEDD), juce::Colours::black);

    // Dropping the image throws the old columns away, so switching the waterfall on again starts
    // with an empty history. resized runs because the layout can depend on the flag.
    waterfallButton.onClick = [this] {
        waterfallVisible = waterfallButton.getToggleState();
        waterfallImage = {};
        resized();
        repaint();
    };
    // resized does the actual hiding and showing from this flag. The whole editor is repainted,
    // not just the display, since the sidebar's area changes hands.
    sidebarButton.onClick = [this] {
        sidebarVisible = ! sidebarVisible;
        sidebarButton.setButtonText (sidebarVisible ? "Hide Sidebar" : "Show Sidebar");
        resized();
        repaint();
    };

    // Walks the list until it returns null. A new control has to be entered in sidebarComponents,
    // or it will be neither added here nor hidden with the sidebar.
    for (int i = 0;; ++i)
    {
        auto* c = sidebarComponents (i);
        if (c == nullptr)
            break;
        addAndMakeVisible (c);
    }

    auto& tree = processor.getValueTreeState();
    // Attached after the items were added, since the attachment needs them to select the
    // parameter's current choice.
    fftSizeAttachment =
        std::make_unique<juce::AudioProcessorValueTreeState::ComboBoxAttachment> (tree, "fftSize", fftSizeBox);
    auto attachSlider = [&] (const char* id, juce::Slider& s) {
        sliderAttachments.push_back (
            std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (tree, id, s));
    };
    // A button attachment writes the toggle state to the parameter, so these buttons need
    // setClickingTogglesState, which was set above.
    auto attachButton = [&] (const char* id, juce::Button& b) {
        buttonAttachments.push_back (
            std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (tree, id, b));
    };
    attachSlider ("freqFrom", viewLowSlider);
    attachSlider ("freqTo", viewHighSlider);
    for (int i : { mainLayer, sideLayer, deltaLayer, morphLayer, outputLayer })
        attachSlider (speedIds[i], speedSliders[(size_t) i]);
    attachSlider ("morph", amountSlider);
    attachSlider ("clarity", claritySlider);
    attachButton ("smoothMorphAudio", useSmoothButton);
    attachButton ("hearDelta", hearDeltaButton);
    attachButton ("monitorSide", monitorSideButton);
    attachButton ("reassign", reassignButton);
    attachButton ("gateEnable", gateButton);
    attachSlider ("gateBinStart", gateLowSlider);
    attachSlider ("gateBinEnd", gateHighSlider);
    attachButton ("enhanceEnable", enhanceButton);
    attachButton ("enhanceAttenuate", compressButton);
    attachSlider ("enhanceBinStart", enhanceLowSlider);
    attachSlider ("enhanceBinEnd", enhanceHighSlider);
    attachButton ("interpolate", interpolateButton);
    for (int i = 0; i < numLayers; ++i)
        attachButton (showIds[i], showButtons[(size_t) i]);
    // The attachments set the buttons without a click where the state is
    // already the parameter's, so the flags are read back from the buttons.
    for (int i = 0; i < numLayers; ++i)
        layerVisible[(size_t) i] = showButtons[(size_t) i].getToggleState();
    interpolateTraces = interpolateButton.getToggleState();

    // Run once by hand, because a button that already matched its parameter sent no click to set
    // its caption.
    updateButtonTexts();
    // A slider already at its parameter's value reports no change either, so the view limits are
    // read directly.
    viewLowHz = (float) viewLowSlider.getValue();
    viewHighHz = (float) viewHighSlider.getValue();

    setResizable (true, true);
    // The limits keep one shape, as 2440 is four times 610 and 1320 four times 330. The
    // constrainer holds the default size's ratio, so resized can scale everything from the width
    // alone.
    setResizeLimits (610, 330, 2440, 1320);
    if (auto* constrainer = getConstrainer())
        constrainer->setFixedAspectRatio ((double) defaultWidth / (double) defaultHeight);
    // Calls resized at once, so the controls and their visibility flags must be ready by now.
    setSize (defaultWidth, defaultHeight);

    applyColours();
    // Started last, since the callback reads the sliders and buttons set up above.
    startTimer (16);
}

// The timer stops before anything it uses goes. The attachments are released while their controls
// and the processor's tree still exist, and the look is detached before the member it points to is
// destroyed.
BinwiseAudioProcessorEditor::~BinwiseAudioProcessorEditor()
{
    stopTimer();
    fftSizeAttachment.reset();
    sliderAttachments.clear();
    buttonAttachments.clear();
    setLookAndFeel (nullptr);
}

// Returns the control at index, or null past the end, which is how the loops in the constructor
// and in resized know when to stop. Later entries lie in front: generalHeader comes first because
// its bounds reach under waterfallButton, which has to get the clicks.
juce::Component* BinwiseAudioProcessorEditor::sidebarComponents (int index)
{
    std::vector<juce::Component*> all { &generalHeader,  &waterfallButton, &sidebarButton, &fftCaption,
                                        &fromCaption,    &toCaption,       &fftSizeBox,    &viewLowSlider,
                                        &viewHighSlider, &visualsHeader };
    for (int i = 0; i < numLayers; ++i)
        for (juce::Component* c : std::initializer_list<juce::Component*> {
                 &showButtons[(size_t) i], &speedSliders[(size_t) i], &freezeButtons[(size_t) i] })
            all.push_back (c);
    for (int i = 0; i < 9; ++i)
    {
        all.push_back (&colourCaptions[(size_t) i]);
        all.push_back (&colourFields[(size_t) i]);
    }
    for (juce::Component* c : std::initializer_list<juce::Component*> {
             &resetVisualsButton, &resetColoursButton, &interpolateButton, &audioHeader,     &hearDeltaButton,
             &monitorSideButton,  &reassignButton,     &gateButton,        &gateLowCaption,  &gateLowSlider,
             &gateHighCaption,    &gateHighSlider,     &enhanceButton,     &compressButton,  &enhanceLowCaption,
             &enhanceLowSlider,   &enhanceHighCaption, &enhanceHighSlider, &morphHeader,     &amountCaption,
             &amountSlider,       &clarityCaption,     &claritySlider,     &useSmoothButton, &drawSelector,
             &resetDrawsButton })
        all.push_back (c);
    return index >= 0 && index < (int) all.size() ? all[(size_t) index] : nullptr;
}

// An unknown ID reads as 0, which the switches compared with 0.5 take as off.
float BinwiseAudioProcessorEditor::rawParameter (const char* id) const
{
    auto* v = processor.getValueTreeState().getRawParameterValue (id);
    return v != nullptr ? v->load() : 0.0f;
}

void BinwiseAudioProcessorEditor::updateButtonTexts()
{
    gateButton.setButtonText (gateButton.getToggleState() ? "Gate: ON" : "Gate: OFF");
    enhanceButton.setButtonText (enhanceButton.getToggleState() ? "Enhance: ON" : "Enhance: OFF");
    compressButton.setButtonText (compressButton.getToggleState() ? "Compress Down" : "Compress Up");
}

// Derives every role-based control colour from the processor's present colours, so it can be run
// again at any time. It has to be called after a role changes, as nothing here listens for that.
void BinwiseAudioProcessorEditor::applyColours()
{
    auto colour = [this] (int role) { return roleColour (role); };
    const auto textColour = colour (BinwiseAudioProcessor::text);
    for (int i = 0; i < numLayers; ++i)
    {
        const auto c = colour (layerRoles[i]);
        speedSliders[(size_t) i].setColour (juce::Slider::thumbColourId, c);
        // 0x66 is 102 of 255, so the track shows at 40 percent behind its solid thumb.
        speedSliders[(size_t) i].setColour (juce::Slider::trackColourId, c.withAlpha ((juce::uint8) 0x66));
        colourButton (showButtons[(size_t) i], c, contrastTextColour (c));
        // A darker shade tells the Freeze button from the Show button of the same layer. The text
        // colour is chosen from that shade, not from the layer's colour, since the result may
        // differ.
        const auto darker = scaled (c, 0.8f);
        colourButton (freezeButtons[(size_t) i], darker, contrastTextColour (darker));
    }
    const auto morph = colour (BinwiseAudioProcessor::morph);
    amountSlider.setColour (juce::Slider::thumbColourId, morph);
    amountSlider.setColour (juce::Slider::trackColourId, morph.withAlpha ((juce::uint8) 0x66));
    const auto light = lightened (morph);
    claritySlider.setColour (juce::Slider::thumbColourId, light);
    claritySlider.setColour (juce::Slider::trackColourId, light.withAlpha ((juce::uint8) 0x66));
    colourButton (useSmoothButton, morph, contrastTextColour (morph));
    const auto side = scaled (colour (BinwiseAudioProcessor::sidechain), 0.8333333f);
    colourButton (monitorSideButton, side, contrastTextColour (side));
    const auto delta = scaled (colour (BinwiseAudioProcessor::delta), 0.8333333f);
    colourButton (hearDeltaButton, delta, contrastTextColour (delta));
    styleCombo (drawSelector, textColour);
    styleCombo (fftSizeBox, juce::Colour (0xFFD3D3D3));

    // colourButton sets the text colour for the on state alone; the off state follows the user's
    // text colour and is set for these buttons here.
    std::vector<juce::TextButton*> offText { &resetVisualsButton, &resetColoursButton, &interpolateButton,
                                             &hearDeltaButton,    &monitorSideButton,  &reassignButton,
                                             &gateButton,         &enhanceButton,      &compressButton,
                                             &useSmoothButton,    &resetDrawsButton,   &waterfallButton };
    for (int i = 0; i < numLayers; ++i)
    {
        offText.push_back (&showButtons[(size_t) i]);
        offText.push_back (&freezeButtons[(size_t) i]);
    }
    for (auto* b : offText)
        b->setColour (juce::TextButton::textColourOffId, textColour);
    // This button keeps a fixed grey. It is the one control still on screen when the sidebar is
    // hidden.
    sidebarButton.setColour (juce::TextButton::textColourOffId, juce::Colour (0xFFD3D3D3));

    // A field shows its colour behind its own hex text in the text colour,
    // taken only as far lighter or darker as its small letters must be to
    // read on a field of a colour near it (the text colour's own field above
    // all, and every light one).
    for (int i = 0; i < 9; ++i)
    {
        const auto fill = colour (colourRoleOfField (i));
        const auto ink = brimvale::readableTextOn (textColour, fill);
        colourFields[(size_t) i].setColour (juce::TextEditor::backgroundColourId, fill);
        colourFields[(size_t) i].setColour (juce::TextEditor::textColourId, ink);
        // setColour affects text entered from now on; what already stands in the field keeps its
        // old colour until this call.
        colourFields[(size_t) i].applyColourToAllText (ink);
    }
    for (auto* h : { &generalHeader, &visualsHeader, &audioHeader, &morphHeader })
        h->setColour (juce::Label::textColourId, textColour);
    const auto captionColour = textColour.withAlpha ((juce::uint8) 0xCC);
    for (auto& c : colourCaptions)
        c.setColour (juce::Label::textColourId, captionColour);
    for (auto* c : { &fftCaption, &fromCaption, &toCaption, &gateLowCaption, &gateHighCaption, &enhanceLowCaption,
                     &enhanceHighCaption, &amountCaption, &clarityCaption })
        c->setColour (juce::Label::textColourId, captionColour);
    repaint();
}

// Takes "#1a2b3c" as well as eight digits: the mark is dropped, the letters are raised and a
// missing alpha becomes FF, giving "FF1A2B3C". Anything else returns early, leaving the
// processor's colour and the typed text as they are.
void BinwiseAudioProcessorEditor::commitColourField (int field)
{
    if (field < 0 || field >= 9)
        return;
    auto& f = colourFields[(size_t) field];
    auto text = f.getText().trim().removeCharacters ("#").toUpperCase();
    if (text.length() == 6)
        text = "FF" + text;
    if (text.length() != 8 || ! text.containsOnly ("0123456789ABCDEF"))
        return;
    const auto argb = (juce::uint32) text.getHexValue32();
    setColourRole (processor, colourRoleOfField (field), argb);
    // Writes the text back in its full form, without a notification, so the field shows what was
    // stored.
    f.setText (colourToText (argb), false);
    applyColours();
}

// Works through the controls rather than the flags: the synchronous notifications run the click
// handlers and let the attachments write the parameters. The Freeze buttons have no parameter, so
// for them the handler alone clears the flag.
void BinwiseAudioProcessorEditor::resetVisuals()
{
    const bool shows[] = { true, true, false, false, false };
    for (int i = 0; i < numLayers; ++i)
    {
        showButtons[(size_t) i].setToggleState (shows[i], juce::sendNotificationSync);
        freezeButtons[(size_t) i].setToggleState (false, juce::sendNotificationSync);
    }
    for (auto& s : speedSliders)
        s.setValue (0.7, juce::sendNotificationSync);
}

// The processor is reset first, because the fields and applyColours both read their colours back
// from it.
void BinwiseAudioProcessorEditor::resetColours()
{
    processor.resetColours();
    for (int i = 0; i < 9; ++i)
        colourFields[(size_t) i].setText (colourToText (processor.getColour (colourRoleOfField (i))), false);
    applyColours();
}

// Clears the local copies along with the processor's curves, so this repaint already shows the
// defaults instead of waiting for the next timer tick.
void BinwiseAudioProcessorEditor::resetDraws()
{
    processor.resetMainCurve();
    processor.resetSideCurve();
    processor.resetGateCurve();
    processor.resetEnhanceCurve();
    curveCopies[drawMain].fill (0.0f);
    curveCopies[drawSide].fill (0.0f);
    curveCopies[drawGate].fill (BinwiseAudioProcessor::gateDefaultDb);
    curveCopies[drawEnhance].fill (BinwiseAudioProcessor::enhanceDefaultDb);
    repaintDisplay();
}

// Limited to the display's width, so the timer does not make the sidebar repaint at every tick.
void BinwiseAudioProcessorEditor::repaintDisplay() { repaint (0, 0, viewWidth(), getHeight()); }

//==============================================================================
void BinwiseAudioProcessorEditor::resized()
{
    // Sizes below are given for the default width and scaled by this factor, with fractions cut
    // off: at half width 370 becomes 185 and 3 becomes 1.
    const float s = uiScale = (float) getWidth() / (float) defaultWidth;
    auto k = [s] (int v) { return (int) ((float) v * s); };
    const int pad = k (8), SW = k (370), gap = k (4), RH = k (20), HH = k (14), SG = k (10), RG = k (3), CW = k (62),
              BW = k (100);
    // A waterfall image made for the old size is of no use after a resize, so its history is
    // dropped.
    waterfallImage = {};
    for (int i = 0;; ++i)
    {
        auto* c = sidebarComponents (i);
        if (c == nullptr)
            break;
        c->setVisible (sidebarVisible || c == &sidebarButton);
    }
    const int W = getWidth();
    // Without the sidebar, just its button is placed, in the top right corner. The hidden controls
    // keep their old bounds until the sidebar is shown again, which calls resized.
    if (! sidebarVisible)
    {
        sidebarButton.setBounds (W - pad - BW, pad, BW, RH);
        return;
    }
    // Three equal columns with two gaps. At the default size IW is 370 - 16 = 354 and C is (354 -
    // 8) / 3 = 115, so the columns start 0, 119 and 238 pixels from X; the division leaves the
    // last pixel unused.
    const int IW = SW - 2 * pad, X = W - SW + pad, C = (IW - 2 * gap) / 3;
    auto col = [&] (int c) { return X + c * (C + gap); };
    // y runs down the sidebar, and each block moves it on by its own height. Inserting a row
    // therefore shifts what follows, but only if it adds to y as well.
    int y = pad;
    generalHeader.setBounds (X, y + (juce::jmax (RH, HH) - HH) / 2, IW - gap - BW, HH);
    waterfallButton.setBounds (col (1), y, C, RH);
    sidebarButton.setBounds (col (2), y, C, RH);
    y += juce::jmax (RH, HH) + RG;
    fftCaption.setBounds (col (0), y, C, RH);
    fromCaption.setBounds (col (1), y, C, RH);
    toCaption.setBounds (col (2), y, C, RH);
    y += RH + RG;
    fftSizeBox.setBounds (col (0), y, C, RH);
    viewLowSlider.setBounds (col (1), y, C, RH);
    viewHighSlider.setBounds (col (2), y, C, RH);
    y += RH + RG + SG;
    visualsHeader.setBounds (col (0), y, C, HH);
    y += HH + RG;
    for (int i = 0; i < numLayers; ++i)
    {
        showButtons[(size_t) i].setBounds (col (0), y, C, RH);
        speedSliders[(size_t) i].setBounds (col (1), y, C, RH);
        freezeButtons[(size_t) i].setBounds (col (2), y, C, RH);
        y += RH + RG;
    }
    y += 3;
    // Nine caption and field pairs in a three by three grid, filled row by row: row 1, column 2 is
    // index 5, Delta. The small steps of 2 and 3 pixels here are not scaled.
    for (int row = 0; row < 3; ++row)
    {
        for (int c = 0; c < 3; ++c)
            colourCaptions[(size_t) (row * 3 + c)].setBounds (col (c), y, C, HH);
        y += HH + 2;
        for (int c = 0; c < 3; ++c)
            colourFields[(size_t) (row * 3 + c)].setBounds (col (c), y, C, RH);
        y += RH + RG;
    }
    y += 3;
    resetVisualsButton.setBounds (col (0), y, C, RH);
    resetColoursButton.setBounds (col (1), y, C, RH);
    interpolateButton.setBounds (col (2), y, C, RH);
    y += RH + RG + SG;
    audioHeader.setBounds (X, y, IW, HH);
    y += HH + RG;
    hearDeltaButton.setBounds (col (0), y, C, RH);
    monitorSideButton.setBounds (col (1), y, C, RH);
    reassignButton.setBounds (col (2), y, C, RH);
    y += RH + RG;
    gateButton.setBounds (col (0), y, C, RH);
    y += RH + RG;
    // Places one row and moves y on itself, so the order of the calls is the order on screen. The
    // slider takes the width left beside the caption.
    auto captionRow = [&] (juce::Label& caption, juce::Slider& slider) {
        caption.setBounds (X, y, CW, RH);
        slider.setBounds (X + CW + 2, y, IW - CW - 2, RH);
        y += RH + RG;
    };
    captionRow (gateLowCaption, gateLowSlider);
    captionRow (gateHighCaption, gateHighSlider);
    enhanceButton.setBounds (col (0), y, C, RH);
    compressButton.setBounds (col (1), y, C, RH);
    y += RH + RG;
    captionRow (enhanceLowCaption, enhanceLowSlider);
    captionRow (enhanceHighCaption, enhanceHighSlider);
    y += SG;
    morphHeader.setBounds (X, y, IW, HH);
    y += HH + RG;
    captionRow (amountCaption, amountSlider);
    captionRow (clarityCaption, claritySlider);
    useSmoothButton.setBounds (col (0), y, C, RH);
    drawSelector.setBounds (col (1), y, C, RH);
    resetDrawsButton.setBounds (col (2), y, C, RH);
}

//==============================================================================
void BinwiseAudioProcessorEditor::copySpectrum (int layer, void (BinwiseAudioProcessor::*copy) (float*, int))
{
    // A frozen layer keeps its last live values too, which the delta trace goes on using.
    if (layerFrozen[(size_t) layer])
        return;
    auto& live = liveSpectra[(size_t) layer];
    // The processor pads what lies beyond its bin count with 0 itself.
    (processor.*copy) (live.data(), bins);
    for (auto& v : live)
        v = finiteOrZero (v);
}

// Fetches reassigned points into the reserved member lists. When nothing is taken, the flag and
// the lists stay as they are, so the last set can remain on display.
void BinwiseAudioProcessorEditor::takePoints (bool side)
{
    auto& f = side ? sidePeakFrequencies : mainPeakFrequencies;
    auto& m = side ? sidePeakMagnitudes : mainPeakMagnitudes;
    const bool taken = side ? processor.takeSidePoints (f, m) : processor.takeMainPoints (f, m);
    if (! taken)
        return;
    for (auto& v : f)
        v = finiteOrZero (v);
    for (auto& v : m)
        v = finiteOrZero (v);
    (side ? hasSidePeaks : hasMainPeaks) = true;
}

// One display tick. The spectra are copied before the delta trace is worked out from them, and the
// waterfall and the repaint come after both, so they see data from the same tick.
void BinwiseAudioProcessorEditor::timerCallback()
{
    const float nyq = nyquist();
    // Brings the upper view limit down when the sample rate cannot reach it: at 44.1 kHz, 24000
    // becomes 22050. A value of 1 or less is taken as no usable rate.
    if (nyq > 1.0f && viewHighHz > nyq)
    {
        viewHighHz = nyq;
        // The range starts at 220 Hz, so it is set just when the upper end lies above that. The
        // value below is set without a notification, which keeps this limit out of the parameter.
        if (nyq > 220.0f)
            viewHighSlider.setRange (220.0, (double) nyq, 1.0);
        viewHighSlider.setValue ((double) nyq, juce::dontSendNotification);
    }

    copySpectrum (mainLayer, &BinwiseAudioProcessor::copyMainSpectrum);
    copySpectrum (sideLayer, &BinwiseAudioProcessor::copySideSpectrum);
    copySpectrum (morphLayer, &BinwiseAudioProcessor::copyMorphSpectrum);
    copySpectrum (outputLayer, &BinwiseAudioProcessor::copyOutputSpectrum);

    if (rawParameter ("reassign") >= 0.5f)
    {
        takePoints (false);
        takePoints (true);
    }
    else
    {
        // Clearing the flags is enough to retire the old points; the lists keep their memory for
        // the next time.
        hasMainPeaks = hasSidePeaks = false;
    }

    // Copied at each tick, so a curve changed outside this editor, such as by a loaded state,
    // shows up without a message.
    processor.copyMainCurve (curveCopies[drawMain].data(), bins);
    processor.copySideCurve (curveCopies[drawSide].data(), bins);
    processor.copyGateCurve (curveCopies[drawGate].data(), bins);
    processor.copyEnhanceCurve (curveCopies[drawEnhance].data(), bins);
    for (auto& c : curveCopies)
        for (auto& v : c)
            v = finiteOrZero (v);

    // While the delta is heard the morph controls are disabled, and the header says how to get
    // them back. The parameter is read, so automation has the same effect as a click.
    const bool hearDelta = rawParameter ("hearDelta") >= 0.5f;
    for (auto* c : std::initializer_list<juce::Component*> { &amountSlider, &claritySlider, &useSmoothButton })
        c->setEnabled (! hearDelta);
    morphHeader.setText (hearDelta ? "Morphing: To activate, turn off Hear Delta"
                                   : "Morphing and drawable spectral filters",
                         juce::dontSendNotification);

    if (! layerFrozen[deltaLayer])
    {
        // The slider's value is the share of the old trace that is kept. At 0.7 a jump from 0 to
        // 10 dB shows as 3, then 5.1, then 6.57; at 0 it shows at once. The weight applies per
        // tick, so the speed depends on the timer interval.
        const float w = (float) speedSliders[deltaLayer].getValue();
        // Held to the array's size. Bins from n upward are not written and keep what they had.
        const int n = juce::jlimit (0, bins, processor.numBins);
        const auto& mainLive = liveSpectra[mainLayer];
        const auto& sideLive = liveSpectra[sideLayer];
        auto& deltaLive = liveSpectra[deltaLayer];
        for (int i = 0; i < n; ++i)
        {
            const float a = mainLive[(size_t) i], b = sideLive[(size_t) i];
            // The difference in dB: 0.1 against 0.01 gives -20 + 40 = 20. If either side is at or
            // below 0.0001, which is -80 dB, the target is 0, so silence causes neither log10 of
            // zero nor a huge difference.
            const float d = a > 0.0001f && b > 0.0001f ? 20.0f * std::log10 (a) - 20.0f * std::log10 (b) : 0.0f;
            // The trace feeds back into itself, so a NaN let in once would stay in that bin for
            // good.
            deltaLive[(size_t) i] = finiteOrZero (w * deltaLive[(size_t) i] + (1.0f - w) * d);
        }
    }

    // One column per tick, so the waterfall's scrolling speed is tied to the timer interval.
    if (waterfallVisible)
        pushWaterfallColumn();
    repaintDisplay();
}
} // namespace brvl_binwise
