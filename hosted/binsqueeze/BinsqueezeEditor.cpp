/*
 * Builds the plugin's control panel, binds its controls to the processor's parameters and keeps
 * local copies of the spectra and curve for display. The constructor sets up the child components
 * and attachments before setSize, because that call runs resized; recolourEditor then applies the
 * palette and the timer starts. On a tick, data comes from the processor through copyFromProcessor
 * into the editor's arrays, followed by a repaint of the curve area. User actions travel the other
 * way, through parameter attachments or button handlers that call the processor. resized stores
 * uiScale for layoutKnobRow and hands it one shrinking rectangle, so call order sets vertical
 * order.
 */
#include "hosted/binsqueeze/BinsqueezeEditor.h"

namespace brvl_binsqueeze
{
namespace
{
struct KnobSpec
{
    const char* caption;
    const char* parameter;
};

// Row i configures knobs[i], so the order must match the index constants such as gainKnob and
// shiftKnob used for layout and enabling. Captions repeat (OFFSET, RATIO, KNEE, AMOUNT), so the
// parameter ID is what tells two knobs apart. If numKnobs grows without a new row here, the array
// still compiles and the last entry holds null pointers.
constexpr std::array<KnobSpec, BinsqueezeAudioProcessorEditor::numKnobs> knobSpecs { {
    { "GAIN", "gain" },
    { "MIX", "mix" },
    { "ATTACK", "attack" },
    { "RELEASE", "release" },
    { "OFFSET", "downOffset" },
    { "RATIO", "downRatio" },
    { "KNEE", "downKnee" },
    { "AMOUNT", "downAmount" },
    { "OFFSET", "upOffset" },
    { "RATIO", "upRatio" },
    { "KNEE", "upKnee" },
    { "AMOUNT", "upAmount" },
    { "MATCH", "scMorph" },
    { "MORPH", "morphAmount" },
    { "CLARITY", "morphClarity" },
    { "SC LINK", "scLink" },
    { "ST LINK", "stereoLink" },
    { "SHIFT", "curveShift" },
} };

// Indexed by the button constants, so a text moved here would land on a button with another
// handler.
constexpr std::array<const char*, BinsqueezeAudioProcessorEditor::numButtons> buttonTexts {
    "Reset", "Learn", "Tilt -", "Tilt +", "Sidechain", "Reduction", "Output", "Light", "Delta"
};

// resized places these by literal index, 0 to 4, each above its group of controls. The constructor
// loops over headers.size(), so that must not exceed the five texts.
constexpr std::array<const char*, 5> headerTexts { "GLOBAL", "DOWNWARDS", "UPWARDS", "SIDECHAIN / MORPH", "CURVE" };

juce::Font plainFont (float height) { return juce::Font (height, juce::Font::plain); }
juce::Font boldFont (float height) { return juce::Font (height, juce::Font::bold); }
} // namespace

BinsqueezeAudioProcessorEditor::BinsqueezeAudioProcessorEditor (BinsqueezeAudioProcessor& p)
    : juce::AudioProcessorEditor (p), processor (p), lookAndFeel (p)
{
    // Painting can happen before the first timer tick, so the arrays get neutral contents here
    // instead of undefined values.
    inputMagnitudes.fill (0.0f);
    storedCurve.fill (BinsqueezeAudioProcessor::curveDefaultDb);
    displayCurve.fill (BinsqueezeAudioProcessor::curveDefaultDb);
    setLookAndFeel (&lookAndFeel);
    const auto& palette = processor.getPalette();

    title.setText ("BINSQUEEZE", juce::dontSendNotification);
    // The title, brand, section header, knob label, visual smooth label and status fonts set in
    // this constructor last only until setSize runs resized, which sets them again from the scale.
    // Change their sizes there; the combo captions alone keep the font given here.
    title.setFont (boldFont (19.0f));
    title.setColour (juce::Label::textColourId, palette.accentColour);
    addAndMakeVisible (title);
    brand.setText ("brimvale", juce::dontSendNotification);
    brand.setFont (plainFont (12.0f));
    // The cast picks the 0 to 255 overload of withAlpha; a plain int would be ambiguous with the
    // float one. 0x99 is 153 of 255, or 60 % opacity.
    brand.setColour (juce::Label::textColourId, palette.textColour.withAlpha ((juce::uint8) 0x99));
    addAndMakeVisible (brand);

    for (size_t i = 0; i < headers.size(); ++i)
    {
        headers[i].setText (headerTexts[i], juce::dontSendNotification);
        headers[i].setFont (boldFont (11.0f));
        headers[i].setColour (juce::Label::textColourId, palette.accentColour.withAlpha ((juce::uint8) 0xD9));
        addAndMakeVisible (headers[i]);
    }

    auto& tree = processor.getValueTreeState();
    visSmoothLabel.setText ("VISUAL SMOOTH", juce::dontSendNotification);
    visSmoothLabel.setFont (plainFont (11.0f));
    addAndMakeVisible (visSmoothLabel);
    visSmoothSlider.setSliderStyle (juce::Slider::LinearHorizontal);
    visSmoothSlider.setTextBoxStyle (juce::Slider::TextBoxRight, false, 44, 14);
    addAndMakeVisible (visSmoothSlider);
    sliderAttachments.push_back (
        std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (tree, "visSmooth", visSmoothSlider));

    // The mode texts must stay in parameter order, since timerCallback compares the raw value with
    // 0 for Level Curve and 1 for Sidechain Match.
    const std::array<juce::StringArray, 3> comboItems {
        juce::StringArray { "512", "1024", "2048", "4096", "8192" }, juce::StringArray { "2x", "4x", "8x", "16x" },
        juce::StringArray { "Level Curve", "Sidechain Match", "Sidechain Compress" }
    };
    const std::array<const char*, 3> comboTexts { "FFT SIZE", "OVERLAP", "MODE" };
    const std::array<const char*, 3> comboParameters { "fftSize", "overlap", "mode" };
    for (size_t i = 0; i < combos.size(); ++i)
    {
        comboCaptions[i].setText (comboTexts[i], juce::dontSendNotification);
        comboCaptions[i].setFont (plainFont (11.0f));
        addAndMakeVisible (comboCaptions[i]);
        // Item IDs start at 1 because ComboBox reserves 0 for "nothing selected".
        combos[i].addItemList (comboItems[i], 1);
        combos[i].setJustificationType (juce::Justification::centredLeft);
        addAndMakeVisible (combos[i]);
    }
    // Attach only after the items exist. The attachment turns the parameter into an item index by
    // scaling its normalised value by the item count minus one, then selects it at once. With five
    // FFT sizes, 0.5 gives index 2, "2048"; an empty box would have nothing to select, and a list
    // length that differs from the parameter's choices would select the wrong item.
    for (size_t i = 0; i < combos.size(); ++i)
        comboAttachments[i] = std::make_unique<juce::AudioProcessorValueTreeState::ComboBoxAttachment> (
            tree, comboParameters[i], combos[i]);
    // Repaints the whole editor, whereas the shift knob below limits itself to the curve area.
    combos[2].onChange = [this] { repaint(); };

    for (size_t i = 0; i < knobs.size(); ++i)
    {
        auto& k = knobs[i];
        k.slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        k.slider.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 74, 14);
        addAndMakeVisible (k.slider);
        k.label.setText (knobSpecs[i].caption, juce::dontSendNotification);
        k.label.setFont (plainFont (10.0f));
        k.label.setJustificationType (juce::Justification::centred);
        addAndMakeVisible (k.label);
        sliderAttachments.push_back (std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (
            tree, knobSpecs[i].parameter, k.slider));
    }
    knobs[shiftKnob].slider.onValueChange = [this] { repaint (curveArea()); };

    for (size_t i = 0; i < buttons.size(); ++i)
    {
        buttons[i].setButtonText (buttonTexts[i]);
        addAndMakeVisible (buttons[i]);
    }
    // These keep their state between clicks; the remaining four act once per click. Delta needs
    // this too, since its attachment writes the button's toggle state to the parameter.
    for (int i : { sidechainButton, reductionButton, outputButton, lightButton, deltaButton })
        buttons[(size_t) i].setClickingTogglesState (true);
    deltaAttachment =
        std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (tree, "delta", buttons[deltaButton]);
    // Light mode has no parameter attachment, so the button takes its starting state from the
    // processor. No notification is sent, as nothing has changed.
    buttons[lightButton].setToggleState (processor.isLightMode(), juce::dontSendNotification);
    // These three are view options of this editor and are not tied to parameters, so they start on
    // whenever an editor is created. Setting them does not run the handlers that copy the state
    // into the show flags, so those flags must start out true as well.
    for (int i : { sidechainButton, reductionButton, outputButton })
        buttons[(size_t) i].setToggleState (true, juce::dontSendNotification);

    // The curve handlers change the curve inside the processor. storedCurve and displayCurve
    // follow on the next timer tick, roughly 33 ms later at most in normal running.
    buttons[resetButton].onClick = [this] {
        processor.setCurveFlat (BinsqueezeAudioProcessor::curveDefaultDb);
        repaint();
    };
    buttons[learnButton].onClick = [this] {
        processor.learnCurveFromInput (0.0f);
        repaint();
    };
    buttons[tiltDownButton].onClick = [this] {
        processor.tiltCurve (-1.5f);
        repaint();
    };
    buttons[tiltUpButton].onClick = [this] {
        processor.tiltCurve (1.5f);
        repaint();
    };
    buttons[sidechainButton].onClick = [this] {
        showSidechain = buttons[sidechainButton].getToggleState();
        repaint();
    };
    buttons[reductionButton].onClick = [this] {
        showReduction = buttons[reductionButton].getToggleState();
        repaint();
    };
    buttons[outputButton].onClick = [this] {
        showOutput = buttons[outputButton].getToggleState();
        repaint();
    };
    // The processor must switch first, because recolourEditor reads the palette back from it.
    buttons[lightButton].onClick = [this] {
        processor.setLightMode (buttons[lightButton].getToggleState());
        recolourEditor();
    };

    status.setFont (plainFont (11.0f));
    status.setJustificationType (juce::Justification::centredLeft);
    addAndMakeVisible (status);

    setResizable (true, true);
    setResizeLimits (940, 560, 2600, 1600);
    // Runs resized, so the children must be configured by now. A height of 780 gives a scale of
    // exactly 1, as resized divides by the same number.
    setSize (1240, 780);

    recolourEditor();
    // About 30 updates per second.
    startTimer (33);
}

BinsqueezeAudioProcessorEditor::~BinsqueezeAudioProcessorEditor()
{
    stopTimer();
    // Detach before the lookAndFeel member is destroyed, or the base class would be left pointing
    // at a dead object.
    setLookAndFeel (nullptr);
    // Attachments are registered as listeners on their controls and must go while those controls
    // still exist. Releasing them here keeps that true whatever order the members are declared in.
    for (auto it = comboAttachments.rbegin(); it != comboAttachments.rend(); ++it)
        it->reset();
    sliderAttachments.clear();
    deltaAttachment.reset();
}

// Reapplies the palette after a light mode change, and once at construction. Colours set on a
// component override those of the look and feel, so refreshing the latter is not enough and each
// label, slider and box set here must be updated again. A new control with its own colours needs a
// line here.
void BinsqueezeAudioProcessorEditor::recolourEditor()
{
    lookAndFeel.refreshColours();
    const auto& c = processor.getPalette();
    const auto caption = c.textColour.withAlpha ((juce::uint8) 0xA6);
    title.setColour (juce::Label::textColourId, c.accentColour);
    brand.setColour (juce::Label::textColourId, c.textColour.withAlpha ((juce::uint8) 0x99));
    for (auto& header : headers)
        header.setColour (juce::Label::textColourId, c.accentColour.withAlpha ((juce::uint8) 0xD9));
    for (auto& label : comboCaptions)
        label.setColour (juce::Label::textColourId, caption);
    visSmoothLabel.setColour (juce::Label::textColourId, caption);
    status.setColour (juce::Label::textColourId, caption);
    for (auto& k : knobs)
    {
        k.label.setColour (juce::Label::textColourId, caption);
        k.slider.setColour (juce::Slider::textBoxTextColourId, c.textColour);
    }
    visSmoothSlider.setColour (juce::Slider::trackColourId, c.accentColour);
    visSmoothSlider.setColour (juce::Slider::backgroundColourId, c.gridColour);
    visSmoothSlider.setColour (juce::Slider::thumbColourId, c.textColour);
    visSmoothSlider.setColour (juce::Slider::textBoxTextColourId, c.textColour);
    for (auto& box : combos)
    {
        box.setColour (juce::ComboBox::backgroundColourId, c.backgroundColour.brighter (0.12f));
        box.setColour (juce::ComboBox::textColourId, c.textColour);
        box.setColour (juce::ComboBox::outlineColourId, c.gridColour);
        box.setColour (juce::ComboBox::arrowColourId, c.accentColour);
    }
    repaint();
}

//==============================================================================
void BinsqueezeAudioProcessorEditor::layoutKnobRow (juce::Rectangle<int>& area, std::initializer_list<int> indices,
                                                    int knobRowHeight, int knobCaption, int valueBoxHeight, int gap)
{
    // Read from the member, so resized must store the new scale before calling this.
    const float s = uiScale;
    auto row = area.removeFromTop (knobRowHeight);
    // Integer division: a 316 pixel column gives four knobs 79 pixels each and five knobs 63, with
    // one pixel left over on the right. The lower bound of 1 avoids dividing by zero for an empty
    // list.
    const int w = area.getWidth() / juce::jmax (1, (int) indices.size());
    int i = 0;
    for (int index : indices)
    {
        auto& k = knobs[(size_t) index];
        const int x = row.getX() + i * w;
        const int captionHeight = juce::jmin (knobCaption, row.getHeight());
        k.label.setBounds (x, row.getY(), juce::jmax (0, w), captionHeight);
        k.label.setFont (plainFont (9.5f * s));
        k.slider.setBounds (x, row.getY() + captionHeight, juce::jmax (0, w), row.getHeight() - captionHeight);
        k.slider.setTextBoxStyle (juce::Slider::TextBoxBelow, false, w - (int) (6.0f * s), valueBoxHeight);
        ++i;
    }
    // area is taken by reference, so the row and this gap are gone for the caller and the next
    // block starts below them.
    area.removeFromTop (gap);
}

void BinsqueezeAudioProcessorEditor::resized()
{
    // Scale follows height alone, clamped at both ends: 780 gives 1.0, 560 would give 0.72 but is
    // held at 0.85, and 1600 would give 2.05 but is held at 1.6.
    const float s = juce::jlimit (0.85f, 1.6f, (float) getHeight() / 780.0f);
    uiScale = s;
    const int pad = (int) (12.0f * s);
    const int panel = (int) (340.0f * s);
    // Usable width of the control column. At scale 1 this is 340 - 2 * 12 = 316 pixels.
    const int c = juce::jmax (0, juce::jmin (getWidth(), panel) - 2 * pad);
    // Everything below is cut from the top of this rectangle. removeFromTop returns at most what
    // is left, so when height runs short it is the lowest rows that shrink. At 780 the rows take
    // 695 of the 756 pixels available.
    juce::Rectangle<int> area (pad, pad, c, juce::jmax (0, getHeight() - 2 * pad));

    const int header = (int) (16.0f * s), gap = (int) (6.0f * s), boxHeight = (int) (22.0f * s);
    const int boxCaption = (int) (13.0f * s), knobCaption = (int) (12.0f * s), valueBox = (int) (14.0f * s);
    // Caption, value box and dial are truncated separately, so the row height equals the sum of
    // its whole-pixel parts.
    const int knobRow = (int) (12.0f * s) + (int) (14.0f * s) + (int) (58.0f * s);

    const auto takeHeader = [&] (juce::Label& label) {
        label.setBounds (area.removeFromTop (header));
        label.setFont (boldFont (10.5f * s));
        area.removeFromTop ((int) (3.0f * s));
    };

    auto titleRow = area.removeFromTop ((int) (24.0f * s));
    title.setBounds (titleRow.removeFromLeft (juce::jmin (c, (int) ((float) c * 0.72f))));
    title.setFont (boldFont (17.0f * s));
    brand.setBounds (titleRow);
    brand.setFont (plainFont (11.0f * s));
    brand.setJustificationType (juce::Justification::centredRight);
    area.removeFromTop (gap);

    takeHeader (headers[0]);
    auto visRow = area.removeFromTop ((int) (18.0f * s));
    visSmoothLabel.setBounds (visRow.removeFromLeft (juce::jmin (visRow.getWidth(), (int) ((float) c * 0.36f))));
    visSmoothLabel.setFont (plainFont (9.5f * s));
    visSmoothSlider.setBounds (visRow);
    visSmoothSlider.setTextBoxStyle (juce::Slider::TextBoxRight, false, (int) (40.0f * s), (int) (14.0f * s));
    area.removeFromTop (gap);

    auto sizeRow = area.removeFromTop (boxCaption + boxHeight);
    // Two equal halves around the gap: 316 / 2 - 3 = 155, then 6 for the gap, leaving 155 in
    // sizeRow.
    auto left = sizeRow.removeFromLeft (juce::jmin (sizeRow.getWidth(), c / 2 - gap / 2));
    sizeRow.removeFromLeft (juce::jmin (sizeRow.getWidth(), gap));
    for (auto [column, index] : { std::pair { left, 0 }, { sizeRow, 1 } })
    {
        comboCaptions[(size_t) index].setBounds (column.removeFromTop (juce::jmin (column.getHeight(), boxCaption)));
        combos[(size_t) index].setBounds (column);
    }
    area.removeFromTop (gap);
    auto modeRow = area.removeFromTop (boxCaption + boxHeight);
    comboCaptions[2].setBounds (modeRow.removeFromTop (juce::jmin (modeRow.getHeight(), boxCaption)));
    combos[2].setBounds (modeRow);
    area.removeFromTop (gap);

    layoutKnobRow (area, { gainKnob, mixKnob, attackKnob, releaseKnob }, knobRow, knobCaption, valueBox, gap);
    takeHeader (headers[1]);
    layoutKnobRow (area, { downOffsetKnob, downRatioKnob, downKneeKnob, downAmountKnob }, knobRow, knobCaption,
                   valueBox, gap);
    takeHeader (headers[2]);
    layoutKnobRow (area, { upOffsetKnob, upRatioKnob, upKneeKnob, upAmountKnob }, knobRow, knobCaption, valueBox, gap);
    takeHeader (headers[3]);
    layoutKnobRow (area, { matchKnob, morphKnob, clarityKnob, scLinkKnob, stereoLinkKnob }, knobRow, knobCaption,
                   valueBox, gap);

    status.setBounds (area.removeFromTop ((int) (14.0f * s)));
    status.setFont (plainFont (10.0f * s));
    area.removeFromTop (gap);
    takeHeader (headers[4]);

    auto curveRow = area.removeFromTop (knobRow);
    auto shiftColumn = curveRow.removeFromLeft (juce::jmin (curveRow.getWidth(), c / 4));
    auto& shift = knobs[shiftKnob];
    shift.label.setBounds (shiftColumn.removeFromTop (juce::jmin (shiftColumn.getHeight(), knobCaption)));
    shift.label.setFont (plainFont (9.5f * s));
    shift.slider.setBounds (shiftColumn);
    shift.slider.setTextBoxStyle (juce::Slider::TextBoxBelow, false, shiftColumn.getWidth() - (int) (6.0f * s),
                                  valueBox);
    curveRow.removeFromLeft (juce::jmin (curveRow.getWidth(), gap));

    const int b = curveRow.getWidth();
    // Two button rows and the gap between them, centred vertically beside the shift knob. At scale
    // 1 the block is 50 pixels in an 84 pixel row, so the first row starts 17 down and the second
    // 28 below that. block then counts down the height still to be handed out.
    int block = gap + 2 * boxHeight;
    const int firstTop = curveRow.getY() + (curveRow.getHeight() - block) / 2;
    const int firstHeight = juce::jmin (block, boxHeight);
    block -= firstHeight;
    const int secondTop = firstTop + firstHeight + juce::jmin (block, gap);
    block -= juce::jmin (block, gap);
    const int secondHeight = juce::jmin (block, boxHeight);
    // Splits the width left of the knob evenly among the buttons of one row. With b = 231 and a
    // gap of 6, four buttons get (231 - 18) / 4 = 53 pixels and five get 41; the last is also
    // capped at the right edge.
    const auto placeRow = [&] (std::initializer_list<int> indices, int top, int height) {
        const int count = (int) indices.size();
        const int width = (b - (count - 1) * gap) / count;
        int x = curveRow.getX();
        int i = 0;
        for (int index : indices)
        {
            const int w = i == count - 1 ? juce::jmin (width, curveRow.getRight() - x) : width;
            buttons[(size_t) index].setBounds (x, top, juce::jmax (0, w), height);
            x += width + gap;
            ++i;
        }
    };
    placeRow ({ resetButton, learnButton, tiltDownButton, tiltUpButton }, firstTop, firstHeight);
    placeRow ({ deltaButton, sidechainButton, reductionButton, outputButton, lightButton }, secondTop, secondHeight);
}

//==============================================================================
float BinsqueezeAudioProcessorEditor::rawValue (const char* id) const noexcept
{
    // The lookup gives null for an unknown ID, which then reads as 0. A misspelt "mode" would
    // therefore look like Level Curve with no error.
    if (auto* value = processor.getValueTreeState().getRawParameterValue (id))
        return value->load();
    return 0.0f;
}

void BinsqueezeAudioProcessorEditor::timerCallback()
{
    // Copy first, so the repaint requested at the end draws this tick's data.
    copyFromProcessor();
    const int mode = (int) rawValue ("mode");
    const float morph = rawValue ("morphAmount");
    const bool connected = processor.isSideChainConnected();
    juce::String text = mode == 0   ? "Sidechain unused in Level Curve mode"
                        : connected ? "Sidechain connected"
                                    : "No sidechain - use one in your DAW!";
    // A knob is enabled only where its setting applies: match in mode 1, clarity while morphing,
    // and sidechain link when either the mode or the morph uses the sidechain. Morph amounts up to
    // 0.001 count as off.
    knobs[matchKnob].slider.setEnabled (mode == 1);
    knobs[clarityKnob].slider.setEnabled (morph > 0.001f);
    knobs[scLinkKnob].slider.setEnabled (mode != 0 || morph > 0.001f);
    // Comes last because it overrides the mode text. In mode 0 with morph at 0.5 and no sidechain,
    // "unused" would mislead, so the morph message replaces it.
    if (morph > 0.001f && ! connected)
        text = "Morph needs a sidechain - use one in your DAW!";
    status.setText (text, juce::dontSendNotification);
    repaint (curveArea());
}

void BinsqueezeAudioProcessorEditor::copyFromProcessor()
{
    // Read once so that the copies and the loop agree on the length. The arrays are passed as bare
    // pointers, so each must hold at least n entries.
    const int n = processor.getNumBins();
    processor.copyInputSpectrum (inputMagnitudes.data(), n);
    processor.copySidechainSpectrum (sideMagnitudes.data(), n);
    processor.copyGainChange (gainChangeDb.data(), n);
    processor.copyCurve (storedCurve.data(), n);
    const int shift = processor.getCurveShiftBins();
    // The shift is applied to the display copy, leaving storedCurve as the processor keeps it. A
    // positive shift moves the curve towards higher bins: with shift 3, bin 10 shows stored bin 7.
    // Bin 1 asks for -2, so the index has to be brought into 0 to n - 1 before the array is read.
    for (int k = 0; k < n; ++k)
        displayCurve[(size_t) k] = storedCurve[(size_t) brimvale::fxdsp::wrapIndex (k - shift, n)];
}
} // namespace brvl_binsqueeze
