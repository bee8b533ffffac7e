/*
 * Builds, lays out and paints Belltrove's control surface and turns its gestures into calls on the
 * processor. Controls are wired in two ways: the twelve knobs, the ADSR switch and the mode box
 * through parameter attachments, the remaining buttons and the ratio slider through lambdas. The
 * selection of bells lives in the frequency editor, where applyRatio() reads it and
 * setSelectMode() clears it on leaving. Coordinates are fixed: resized() divides a 900 x 500 area
 * and stores the caption rectangles that paint() uses later, and the outer editor fits that area
 * to its own size by a transform.
 */
#include "hosted/belltrove/BelltroveEditor.h"

#include "engine/ReadableColour.h"

#include <cmath>

namespace brvl_belltrove
{
namespace
{
const juce::Colour panelButton (0xff092d2b);
const juce::Colour accent (0xff00d2ff);
const juce::Colour orange (0xffff8a00);

// One knob's caption and the ID of the parameter it is attached to. The ID has to match the
// processor's parameter layout letter for letter. The position in the table is also the index into
// knobs and knobLabels, so moving an entry moves its knob on screen: index 5, Level, lands in row
// 1, column 1, counted from 0.
struct KnobSpec
{
    const char* text;
    const char* parameter;
};
// In the order of the layout: envelope row, bell row, last row.
const KnobSpec knobSpecs[12] = {
    { "Attack", "attack" },          { "Decay", "decay" },   { "Sustain", "sustain" }, { "Release", "release" },
    { "Root", "root" },              { "Level", "level" },   { "Low Pass", "lowpass" }, { "Q", "q" },
    { "Position", "wavetablePosition" }, { "Amount", "amount" }, { "Glide", "glide" },   { "Polyphony", "polyphony" },
};
} // namespace

// Walks the points and keeps the best so far. The comparison is strict, so an equal distance
// leaves the earlier point standing: with the ratio slider's points, 1.25 is 0.25 away from both
// 1.0 and 1.5 and gives 1.0, while 1.8 gives 2.0.
double SnappingSlider::snapValue (double attemptedValue, DragMode)
{
    // front() of an empty vector is undefined, so a slider without points passes its value through
    // and moves freely.
    if (snapPoints.empty())
        return attemptedValue;
    double best = snapPoints.front();
    for (double p : snapPoints)
        if (std::abs (p - attemptedValue) < std::abs (best - attemptedValue))
            best = p;
    return best;
}

//==============================================================================
BelltroveEditorContent::BelltroveEditorContent (BelltroveAudioProcessor& p)
    : processor (p), visualizer (p), volumeEditor (p, 0), frequencyEditor (p, 1)
{
    addAndMakeVisible (visualizer);
    addAndMakeVisible (volumeEditor);
    addAndMakeVisible (frequencyEditor);

    squareButton.setClickingTogglesState (true);
    // The processor holds the state, so an editor that is built again shows what is in force.
    // Nothing is notified, since showing the state must not rewrite the mutes.
    squareButton.setToggleState (p.isSquareWave(), juce::dontSendNotification);
    squareButton.setColour (juce::TextButton::buttonColourId, panelButton);
    squareButton.setColour (juce::TextButton::buttonOnColourId, accent);
    squareButton.setColour (juce::TextButton::textColourOffId, juce::Colours::white);
    squareButton.setColour (juce::TextButton::textColourOnId, juce::Colours::black);
    squareButton.onClick = [this] { processor.setSquareWave (squareButton.getToggleState()); };
    addAndMakeVisible (squareButton);

    resetButton.setColour (juce::TextButton::buttonColourId, panelButton);
    resetButton.setColour (juce::TextButton::textColourOffId, juce::Colours::white);
    resetButton.onClick = [this] { processor.resetBellFrequencies(); };
    addAndMakeVisible (resetButton);

    selectButton.setClickingTogglesState (true);
    selectButton.setColour (juce::TextButton::buttonColourId, panelButton);
    selectButton.setColour (juce::TextButton::buttonOnColourId, juce::Colour (0xff38bdf8));
    selectButton.setColour (juce::TextButton::textColourOffId, juce::Colours::white);
    selectButton.setColour (juce::TextButton::textColourOnId, juce::Colours::black);
    selectButton.onClick = [this] { setSelectMode (selectButton.getToggleState()); };
    addAndMakeVisible (selectButton);

    ratioSlider.setSliderStyle (juce::Slider::LinearHorizontal);
    // Interval 0 keeps the range continuous and leaves the stops to snapValue(). A fixed step of
    // 0.25 would also admit 1.25 and 1.75, which are not among the snap points.
    ratioSlider.setRange (0.5, 2.0, 0.0);
    ratioSlider.setNumDecimalPlacesToDisplay (2);
    ratioSlider.setValue (1.0, juce::dontSendNotification);
    ratioSlider.setTextBoxStyle (juce::Slider::TextBoxRight, false, 50, 20);
    ratioSlider.setTextValueSuffix ("x");
    ratioSlider.setColour (juce::Slider::backgroundColourId, juce::Colour (0xff05201e));
    ratioSlider.setColour (juce::Slider::trackColourId, accent);
    ratioSlider.setColour (juce::Slider::thumbColourId, juce::Colours::white);
    ratioSlider.setColour (juce::Slider::textBoxTextColourId, juce::Colours::white);
    ratioSlider.setColour (juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack);
    ratioSlider.setColour (juce::Slider::textBoxBackgroundColourId, juce::Colours::transparentBlack);
    ratioSlider.setEnabled (false);
    ratioSlider.onValueChange = [this] { applyRatio ((float) ratioSlider.getValue()); };
    addAndMakeVisible (ratioSlider);

    shapeBox.addItemList (acousticShapeNames(), 1);
    shapeBox.setTextWhenNothingSelected ("Choose a shape");
    shapeBox.setColour (juce::ComboBox::backgroundColourId, panelButton);
    shapeBox.setColour (juce::ComboBox::textColourId, juce::Colours::white);
    shapeBox.setColour (juce::ComboBox::outlineColourId, juce::Colour (0x8000d2ff));
    shapeBox.setColour (juce::ComboBox::arrowColourId, accent);
    addAndMakeVisible (shapeBox);
    applyButton.setColour (juce::TextButton::buttonColourId, panelButton);
    applyButton.setColour (juce::TextButton::textColourOffId, juce::Colours::white);
    applyButton.onClick = [this] {
        // Item IDs start at 1 because a ComboBox reports 0 while nothing is selected. The check
        // drops that case, and the subtraction turns the ID into a table index: "Bell" has ID 2
        // and is shape 1.
        const int id = shapeBox.getSelectedId();
        if (id >= 1 && id <= numAcousticShapes)
            processor.applyAcousticShape (id - 1);
    };
    addAndMakeVisible (applyButton);
    shapeLabel.setColour (juce::Label::textColourId, juce::Colour (0xffe0ffff));
    shapeLabel.setJustificationType (juce::Justification::centredLeft);
    addAndMakeVisible (shapeLabel);

    for (int i = 0; i < 12; ++i)
        setUpKnob (i, knobSpecs[i].text);

    adsrButton.setColour (juce::ToggleButton::textColourId, juce::Colours::white);
    adsrButton.setColour (juce::ToggleButton::tickColourId, accent);
    // White at 0.3 leaves the empty box at 2.6:1 on the green: the white
    // made as much stronger as it must to read at 3:1 on the lightest green.
    adsrButton.setColour (juce::ToggleButton::tickDisabledColourId,
                          brimvale::readableOn (juce::Colour (0x4cffffff), juce::Colour (0xff105b2b)));
    addAndMakeVisible (adsrButton);

    importButton.setColour (juce::TextButton::buttonColourId, orange);
    importButton.setColour (juce::TextButton::buttonOnColourId, juce::Colour (0xffffa733));
    importButton.setColour (juce::TextButton::textColourOffId, juce::Colours::black);
    importButton.onClick = [this] {
        // launchAsync() returns at once, so the chooser is a member: a local one would be gone
        // before the user picks a file. The callback can come after the editor was closed, hence
        // the SafePointer, and a cancelled dialog arrives as an empty path.
        chooser = std::make_unique<juce::FileChooser> ("Import wavetable...", juce::File(), "*.wav", true);
        juce::Component::SafePointer<BelltroveEditorContent> safe (this);
        chooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                              [safe] (const juce::FileChooser& c) {
                                  const auto file = c.getResult();
                                  if (safe != nullptr && file.getFullPathName().isNotEmpty())
                                      safe->importWavetable (file);
                              });
    };
    addAndMakeVisible (importButton);

    // The items have to be in the box before its attachment is made below, and in the order of the
    // choices of the "wavetableMode" parameter, since the attachment pairs them by position.
    modeBox.addItemList ({ "Wavetable to Volume", "Wavetable to Filter Position", "Wavetable to Both" }, 1);
    modeBox.setColour (juce::ComboBox::backgroundColourId, panelButton);
    modeBox.setColour (juce::ComboBox::textColourId, juce::Colours::white);
    modeBox.setColour (juce::ComboBox::outlineColourId, juce::Colour (0x99ff8a00));
    modeBox.setColour (juce::ComboBox::arrowColourId, orange);
    addAndMakeVisible (modeBox);

    // An attachment takes range, value and text conversion from the parameter and sets them on the
    // slider, so no knob is given a range by hand. From here on knob and parameter follow each
    // other.
    for (int i = 0; i < 12; ++i)
        sliderAttachments.push_back (std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (
            processor.apvts, knobSpecs[i].parameter, knobs[i]));
    adsrAttachment
        = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (processor.apvts, "adsrEnabled", adsrButton);
    modeAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ComboBoxAttachment> (processor.apvts,
                                                                                               "wavetableMode", modeBox);
    // Calls resized() at once, which places the controls prepared above.
    setSize (900, 500);
}

// The attachments refer to the controls and to the processor's parameters, so they are let go
// while both still exist. Dropping the chooser also ends a file dialog that is still open.
BelltroveEditorContent::~BelltroveEditorContent()
{
    modeAttachment.reset();
    adsrAttachment.reset();
    sliderAttachments.clear();
    chooser.reset();
}

// Gives a knob its look and its caption; range and value come later from the attachment.
void BelltroveEditorContent::setUpKnob (int index, const juce::String& text)
{
    auto& knob = knobs[index];
    knob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    knob.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 60, 18);
    knob.setColour (juce::Slider::rotarySliderFillColourId, juce::Colour (0xff5cb85c));
    knob.setColour (juce::Slider::rotarySliderOutlineColourId, juce::Colour (0x2effffff));
    knob.setColour (juce::Slider::thumbColourId, juce::Colour (0xff6ec6ff));
    knob.setColour (juce::Slider::textBoxTextColourId, juce::Colour (0xd9ffffff));
    knob.setColour (juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack);
    knob.setColour (juce::Slider::textBoxBackgroundColourId, juce::Colours::transparentBlack);
    addAndMakeVisible (knob);
    auto& label = knobLabels[index];
    label.setText (text, juce::dontSendNotification);
    label.setJustificationType (juce::Justification::centred);
    label.setColour (juce::Label::textColourId, juce::Colour (0xffdff5e6));
    // With false the label sits above the knob and follows it when it moves, which is why
    // resized() places the knobs alone and leaves room on top of them.
    label.attachToComponent (&knob, false);
    addAndMakeVisible (label);
}

// The factor multiplies the tuning a bell has now, not the one it started from, so repeated use
// adds up until the clamp: 1.5 on a bell at 1.0 gives 1.5, and 1.5 again would give 2.25 and is
// held at 2.0. An empty selection changes nothing.
void BelltroveEditorContent::applyRatio (float ratio)
{
    for (int i : frequencyEditor.selection)
        if (i <= 127)
            processor.setBellFrequencyMultiplier (
                i, juce::jlimit (0.5f, 2.0f, processor.getBellFrequencyMultiplier (i) * ratio));
    frequencyEditor.repaint();
    // Without a notification, as this runs inside the slider's own onValueChange and would
    // otherwise call itself again.
    ratioSlider.setValue (1.0, juce::dontSendNotification);
}

void BelltroveEditorContent::setSelectMode (bool on)
{
    frequencyEditor.selectMode = on;
    // The selection must not outlive the mode, or bells picked earlier would be retuned when the
    // mode is next switched on.
    if (! on)
        frequencyEditor.selection.clear();
    frequencyEditor.repaint();
    ratioSlider.setEnabled (on);
}

void BelltroveEditorContent::importWavetable (const juce::File& file)
{
    // The processor answers false when it could not take the file. The message box is
    // asynchronous, so the message thread goes on running behind it.
    if (! processor.loadWavetableFile (file, true))
        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, "Wavetable Import",
                                                "Couldn't read that file as audio.");
}

// A radial gradient from a point a little above the middle to the bottom left corner. At 900 x 500
// its radius is the distance over 450 and 300 pixels, about 541. paint() and paintOverChildren()
// both take it from here, because the corners painted over the children must match the background
// exactly.
juce::ColourGradient BelltroveEditorContent::backgroundGradient() const
{
    const float w = (float) getWidth(), h = (float) getHeight();
    // The greens at under half their lightness, hue kept: on the
    // bright ones the knobs' pale texts and the dimmed ratio read under 3:1.
    juce::ColourGradient g (juce::Colour (0xff105b2b), w / 2.0f, 0.4f * h, juce::Colour (0xff03241b), 0.0f, h, true);
    g.addColour (0.5, juce::Colour (0xff0a3b1c));
    return g;
}

void BelltroveEditorContent::paint (juce::Graphics& g)
{
    const float w = (float) getWidth(), h = (float) getHeight();
    g.setGradientFill (backgroundGradient());
    g.fillAll();

    // The glow fades out over 0.35 of the width, but its ellipse is flatter than that. At 900 x
    // 500 the radius is 315 pixels and the upper edge lies 150 from the centre, 0.48 of the way,
    // so the stop at 0.4 keeps the alpha there below 0x12 and no hard edge shows.
    juce::ColourGradient glow (juce::Colour (0x2e00d2ff), w / 2.0f, h / 2.0f, juce::Colour (0x0000d2ff),
                               w / 2.0f + 0.35f * w, h / 2.0f, true);
    glow.addColour (0.4, juce::Colour (0x1200d2ff));
    g.setGradientFill (glow);
    g.fillEllipse (w / 2.0f - 0.35f * w, h / 2.0f - 0.3f * h, 0.7f * w, 0.6f * h);

    g.setColour (juce::Colour (0xff7dd3fc));
    g.setFont (juce::Font (18.0f, juce::Font::bold));
    g.drawFittedText ("Belltrove Midi Playable Filter", 0, 0, getWidth(), std::min (getHeight(), 30),
                      juce::Justification::centred, 1);

    // The captions are painted rather than being labels; their rectangles are set by resized().
    g.setColour (juce::Colours::white);
    g.setFont (juce::Font (13.0f));
    g.drawFittedText ("Volume / Mute  (drag a bar, click twice to reset)", volumeCaptionArea,
                      juce::Justification::centredLeft, 1);
    g.drawFittedText ("Frequency  (drag a bar, click twice to reset)", frequencyCaptionArea,
                      juce::Justification::centredLeft, 1);
}

// The three views fill their whole rectangles, and paint() lies behind them. Their corners can be
// rounded just by painting background over them here, after the children.
void BelltroveEditorContent::paintOverChildren (juce::Graphics& g)
{
    for (juce::Component* c : { (juce::Component*) &visualizer, (juce::Component*) &volumeEditor,
                                (juce::Component*) &frequencyEditor })
    {
        const auto b = c->getBounds().toFloat();
        juce::Path corners;
        corners.addRectangle (b);
        corners.addRoundedRectangle (b, 8.0f);
        // With the even-odd rule the area covered by both shapes counts as outside, which leaves
        // the four corner pieces between rectangle and rounded rectangle.
        corners.setUsingNonZeroWinding (false);
        g.setGradientFill (backgroundGradient());
        g.fillPath (corners);
        g.setColour (juce::Colour (0xffe2d5ab));
        g.drawRoundedRectangle (b, 8.0f, 2.0f);
    }
}

// Slices the area from the top and the sides, so the order of the calls is the layout. After
// margins, title and visualizer 350 pixels of height remain, and both columns use them up exactly:
// the knob rows take 80 + 12 + 125 + 8 + 125. A height changed in one column has to be made up
// within it.
void BelltroveEditorContent::resized()
{
    auto area = getLocalBounds().reduced (20, 15);
    area.removeFromTop (30);
    visualizer.setBounds (area.removeFromTop (75));
    area.removeFromTop (15);
    auto left = area.removeFromLeft (410);
    area.removeFromLeft (24);
    auto right = area;

    volumeCaptionArea = left.removeFromTop (18);
    left.removeFromTop (2);
    volumeEditor.setBounds (left.removeFromTop (75));
    left.removeFromTop (8);
    {
        auto row = left.removeFromTop (24);
        adsrButton.setBounds (row.removeFromLeft (70));
        row.removeFromLeft (8);
        squareButton.setBounds (row.removeFromLeft (250));
    }
    left.removeFromTop (10);
    {
        auto row = left.removeFromTop (24);
        resetButton.setBounds (row.removeFromLeft (90));
        row.removeFromLeft (6);
        selectButton.setBounds (row.removeFromLeft (70));
        row.removeFromLeft (8);
        ratioSlider.setBounds (row);
    }
    left.removeFromTop (12);
    frequencyCaptionArea = left.removeFromTop (18);
    left.removeFromTop (2);
    frequencyEditor.setBounds (left.removeFromTop (75));
    left.removeFromTop (10);
    {
        auto row = left.removeFromTop (24);
        shapeLabel.setBounds (row.removeFromLeft (100));
        row.removeFromLeft (6);
        shapeBox.setBounds (row.removeFromLeft (150));
        row.removeFromLeft (8);
        applyButton.setBounds (row.removeFromLeft (80));
    }
    left.removeFromTop (8);
    {
        auto row = left.removeFromTop (40).reduced (0, 2);
        modeBox.setBounds (row.removeFromRight (190));
        row.removeFromRight (8);
        importButton.setBounds (row);
    }

    juce::Rectangle<int> rows[3];
    rows[0] = right.removeFromTop (80);
    right.removeFromTop (12);
    rows[1] = right.removeFromTop (125);
    right.removeFromTop (8);
    rows[2] = right.removeFromTop (125);
    for (int r = 0; r < 3; ++r)
    {
        auto row = rows[r];
        const int quarter = row.getWidth() / 4;
        for (int c = 0; c < 4; ++c)
        {
            // The last cell takes what the division left over: of 426 pixels three cells get 106
            // and the fourth 108. The 18 pixels cut off below are room for the attached label.
            auto cell = c < 3 ? row.removeFromLeft (quarter) : row;
            cell = cell.reduced (4, 0);
            cell.removeFromTop (18);
            knobs[r * 4 + c].setBounds (cell);
        }
    }
}

//==============================================================================
BelltroveAudioProcessorEditor::BelltroveAudioProcessorEditor (BelltroveAudioProcessor& p)
    : juce::AudioProcessorEditor (p), content (p)
{
    addAndMakeVisible (content);
    // 1.8 is 900 / 500, and both size limits keep that ratio, so within them the content's scale
    // runs from 0.5 to 2.
    constrainer.setFixedAspectRatio (1.8);
    constrainer.setSizeLimits (450, 250, 1800, 1000);
    setConstrainer (&constrainer);
    setResizable (true, true);
    setSize (900, 500);
}

void BelltroveAudioProcessorEditor::resized()
{
    // Within the constrainer both ratios are the same; a view that sizes the
    // editor off its aspect (the full-size view) gets the whole content,
    // centred, rather than a part of it.
    const float s = std::min ((float) getWidth() / 900.0f, (float) getHeight() / 500.0f);
    // The translation follows the scaling and is therefore in the editor's own pixels. At 1000 x
    // 500 the scale is min (1.11, 1) = 1 and the content moves 50 pixels to the right.
    content.setTransform (juce::AffineTransform::scale (s).translated (((float) getWidth() - 900.0f * s) * 0.5f,
                                                                       ((float) getHeight() - 500.0f * s) * 0.5f));
    // The bounds stay at the design size whatever the editor's size, so the content is laid out
    // once and resizing merely changes the transform.
    content.setBounds (0, 0, 900, 500);
}
} // namespace brvl_belltrove
