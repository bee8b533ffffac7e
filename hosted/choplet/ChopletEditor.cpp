/*
 * Builds the plugin window and connects its controls to the processor. Attachments tie sliders,
 * boxes and toggles to parameters, while buttons call the processor directly or through a file
 * dialog that answers later. The strength knob merely raises a flag, which the next timer tick
 * turns into a new detection. The status line is pulled from the processor by updateStatusLabel(),
 * so it is called after a load or a detection here. The destructor has to take the controls apart
 * in a set order, because the members' own order of destruction doesn't suit them.
 */
#include "hosted/choplet/ChopletEditor.h"

#include "engine/NoteNames.h"
#include "engine/ReadableColour.h"

namespace brvl_choplet
{
juce::String statusText (int numFrames, int numSlices)
{
    if (numFrames <= 0)
        return "No sample loaded";
    juce::String text = juce::String (numSlices) + " slices detected";
    // With no slices there is no last key to name, so the text stays "0 slices detected".
    if (numSlices > 0)
    {
        // The last slice has index numSlices - 1 and so note numSlices + 35: 16 slices end on note
        // 51, D#3.
        if (numSlices + 35 > ChopletAudioProcessor::sharedVoice)
            text << " (exceeds C9 - some slices not mapped)";
        else
            text << " (C2-" << getMidiNoteName (numSlices + 35) << ")";
    }
    return text;
}

ExportMessage exportMessage (bool ok, int written, const juce::File& folder)
{
    // The count and the folder appear only on success; a failed export gives the same fixed text
    // however many files were written.
    if (ok)
        return { true, "Export Successful",
                 "Successfully exported " + juce::String (written) + " slices to:\n" + folder.getFullPathName() };
    return { false, "Export Failed", "Failed to export slices. Please check the output folder permissions." };
}

ChopletAudioProcessorEditor::ChopletAudioProcessorEditor (ChopletAudioProcessor& p)
    : juce::AudioProcessorEditor (p), processor (p), waveform (p)
{
    knobLook.setColour (juce::Slider::thumbColourId, juce::Colour (0xff88dd99));
    knobLook.setColour (juce::Slider::rotarySliderFillColourId, juce::Colour (0xff66bb77));
    knobLook.setColour (juce::Slider::rotarySliderOutlineColourId, juce::Colour (0xff2a3f2f));
    // Calls resized() right away, before the children are added. That works because resized() just
    // sets bounds on members that are already constructed.
    setSize (800, 450);

    addAndMakeVisible (waveform);
    for (auto* b : { &loadButton, &analyzeButton, &exportButton })
        addAndMakeVisible (*b);
    loadButton.onClick = [this] { chooseAndLoad(); };
    analyzeButton.onClick = [this] {
        processor.detectSlices();
        updateStatusLabel();
    };
    exportButton.onClick = [this] { chooseAndExport(); };

    // The two arrays and knobs run in step by index. The strength knob's place, 2, is used again
    // below for onDragEnd, so a change of order has to be made there too.
    const char* knobIds[] = { "regionStart", "regionEnd", "sliceStrength", "volume", "fadeoutMs" };
    const char* knobNames[] = { "Region Start", "Region End", "Slice Strength", "Volume", "Fadeout (ms)" };
    for (size_t i = 0; i < knobs.size(); ++i)
    {
        auto& k = knobs[i];
        addAndMakeVisible (k);
        k.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        k.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 80, 20);
        // The knob keeps a plain pointer to knobLook, which the destructor has to take back.
        k.setLookAndFeel (&knobLook);
        sliderAttachments.push_back (std::make_unique<SliderAttachment> (processor.parameters, knobIds[i], k));
        knobLabels[i].setText (knobNames[i], juce::dontSendNotification);
        knobLabels[i].setJustificationType (juce::Justification::centred);
        // False puts the label above the knob instead of to its left; it then follows the knob
        // when that moves.
        knobLabels[i].attachToComponent (&k, false);
    }

    addAndMakeVisible (speedSlider);
    speedSlider.setSliderStyle (juce::Slider::LinearHorizontal);
    speedSlider.setTextBoxStyle (juce::Slider::TextBoxRight, false, 50, 20);
    speedSlider.setColour (juce::Slider::trackColourId, juce::Colour (0xff66bb77));
    speedSlider.setColour (juce::Slider::thumbColourId, juce::Colour (0xff88dd99));
    speedSlider.setColour (juce::Slider::backgroundColourId, juce::Colour (0xff1a2520));
    sliderAttachments.push_back (std::make_unique<SliderAttachment> (processor.parameters, "playbackSpeed", speedSlider));
    speedSlider.setTextValueSuffix ("x");
    addAndMakeVisible (speedLabel);
    speedLabel.setText ("Speed", juce::dontSendNotification);
    speedLabel.setFont (juce::Font (12.0f));
    speedLabel.setJustificationType (juce::Justification::centredLeft);

    addAndMakeVisible (endModeBox);
    // The items have to be in before the attachment is made, as it selects the stored choice by
    // its place in the list. Their order is therefore the order of the parameter's values.
    endModeBox.addItemList ({ "Full Length", "Trim at -40dB", "Smart Trim (Quietest)" }, 1);
    comboAttachments.push_back (std::make_unique<ComboAttachment> (processor.parameters, "sliceEndMode", endModeBox));
    // After the attachment's own handler, so the new choice is stored.
    endModeBox.onChange = [this, previous = endModeBox.onChange] {
        // Calling an empty std::function throws, so an earlier handler is run only if there was
        // one.
        if (previous)
            previous();
        processor.applySliceEndMode();
    };
    addAndMakeVisible (interactionBox);
    interactionBox.addItemList ({ "Add Slice on Mouse Click", "Play Slice on Mouse Click" }, 1);
    comboAttachments.push_back (std::make_unique<ComboAttachment> (processor.parameters, "interactionMode", interactionBox));

    const char* toggleIds[] = { "reverseMode", "loopMode", "monoMode" };
    juce::ToggleButton* toggles[] = { &reverseToggle, &loopToggle, &monoToggle };
    for (int i = 0; i < 3; ++i)
    {
        // The look's half-white box reads at 2.3:1 on the teal it lies on:
        // made as much stronger as it must to read at 3:1 there.
        toggles[i]->setColour (juce::ToggleButton::tickDisabledColourId,
                               brimvale::readableOn (toggles[i]->findColour (juce::ToggleButton::tickDisabledColourId),
                                                     juce::Colour (0xff008383)));
        addAndMakeVisible (*toggles[i]);
        buttonAttachments.push_back (std::make_unique<ButtonAttachment> (processor.parameters, toggleIds[i], *toggles[i]));
    }
    // Detection waits for the end of the drag instead of running at each step of the knob.
    knobs[2].onDragEnd = [this] { reanalyzeRequested = true; };

    addAndMakeVisible (statusLabel);
    statusLabel.setFont (juce::Font (12.0f));
    statusLabel.setJustificationType (juce::Justification::centredLeft);
    statusLabel.setText ("No sample loaded", juce::dontSendNotification);
    updateStatusLabel();
    startTimer (33);
}

// The explicit clean-up is needed because members are destroyed in reverse order of declaration:
// knobLook would go before the knobs that point to it, and the knobs, boxes and toggles before the
// attachments that still refer to them.
ChopletAudioProcessorEditor::~ChopletAudioProcessorEditor()
{
    stopTimer();
    sliderAttachments.clear();
    comboAttachments.clear();
    buttonAttachments.clear();
    for (auto& k : knobs)
        k.setLookAndFeel (nullptr);
}

void ChopletAudioProcessorEditor::paint (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    // The green to teal at seven tenths of their lightness: on the bright ones
    // the white and light grey texts read under 3:1.
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff1d772b), 0.0f, 0.0f, juce::Colour (0xff008383), (float) w, (float) h, false));
    g.fillAll();
    // The sheen covers the top three tenths, 135 of 450 pixels, and fades from alpha 38 to 5 on
    // the way down.
    const float sheen = juce::jmax (0.0f, 0.3f * (float) h);
    g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha ((juce::uint8) 38), 0.0f, 0.0f,
                                             juce::Colours::white.withAlpha ((juce::uint8) 5), 0.0f, sheen, false));
    g.fillRect (0.0f, 0.0f, (float) w, sheen);

    g.setColour (juce::Colours::white);
    g.setFont (20.0f);
    // The title ends before the Load Sample button (at x 240) instead of
    // running under it, squeezed to fit there whole.
    g.drawFittedText ("Choplet Drum Slicing Plugin", 15, 10, 240 - 15 - 6, 30, juce::Justification::left, 1);
    g.setFont (11.0f);
    // A shade lighter than 0xffd3d3d3: under the sheen that grey reads under 3:1.
    g.setColour (juce::Colour (0xffe0e0e0));
    // Read from the parameter at each paint, so the timer's repaint brings the right hint even
    // when the mode was changed by the host.
    const bool playMode = processor.rawValue ("interactionMode") >= 0.5f;
    g.drawText (playMode ? "Click to play slice | Click twice to toggle Random Stream | Drag to move | Right-click to delete "
                           "| Drag yellow bars for region | MIDI B1 = Random, C2+ = Slices"
                         : "Click twice to add slice | Drag to move | Right-click to delete | Drag yellow bars for region "
                           "| MIDI B1 = Random Stream, C2+ = Slices",
                15, 40, 770, 20, juce::Justification::left, true);
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 26));
    g.drawRoundedRectangle (1.0f, 1.0f, (float) juce::jmax (0, w - 2), (float) juce::jmax (0, h - 2), 6.0f, 1.0f);
}

int ChopletAudioProcessorEditor::toggleWidth (juce::ToggleButton& toggle, int width, int height)
{
    // JUCE's toggle draws its text right of a tick box as wide as 1.1 times
    // its font (up to 15 px, three quarters of the height), 10 px after it,
    // with 2 px to spare, squeezed to seven tenths at most: "Mono" needs a
    // few pixels more than 52 to be drawn whole.
    const float font = juce::jmin (15.0f, 0.75f * (float) height);
    const float text = juce::Font (font).getStringWidthFloat (toggle.getButtonText())
                       * juce::Font::getDefaultMinimumHorizontalScaleFactor();
    // Text width is rounded up and given one more pixel, so rounding can't bring the squeeze back.
    return juce::jmax (width, juce::roundToInt (font * 1.1f) + 10 + 2 + (int) std::ceil (text) + 1);
}

void ChopletAudioProcessorEditor::resized()
{
    // At the window's 450 pixels c is 280 and m is 60, so the waveform runs from y = 70 to 270. In
    // a lower window both shrink, and the jmax calls keep its size from going negative. The other
    // controls have fixed places made for 800 by 450.
    const int c = juce::jmin (getHeight(), 280), m = juce::jmin (c, 60);
    waveform.setBounds (10, m + 10, juce::jmax (0, getWidth() - 20), juce::jmax (0, c - m - 20));
    loadButton.setBounds (240, 13, 100, 28);
    analyzeButton.setBounds (350, 13, 100, 28);
    statusLabel.setBounds (460, 13, 150, 28);
    speedLabel.setBounds (620, 13, 45, 28);
    speedSlider.setBounds (670, 13, 115, 28);
    for (int i = 0; i < (int) knobs.size(); ++i)
        knobs[(size_t) i].setBounds (15 + 120 * i, 305, 100, 120);
    interactionBox.setBounds (620, 296, 160, 28);
    reverseToggle.setBounds (620, 328, 52, 28);
    loopToggle.setBounds (674, 328, 52, 28);
    // Mono is the last in its row, so it can grow to the right without running into another
    // toggle.
    monoToggle.setBounds (728, 328, toggleWidth (monoToggle, 52, 28), 28);
    endModeBox.setBounds (620, 360, 160, 28);
    exportButton.setBounds (620, 392, 160, 34);
}

void ChopletAudioProcessorEditor::timerCallback()
{
    waveform.repaint();
    repaint();
    if (reanalyzeRequested)
    {
        // Cleared first, so one request leads to one detection and not to one on each tick.
        reanalyzeRequested = false;
        processor.detectSlices();
        // Comes after detectSlices(), since the text is made from the new number of slices.
        updateStatusLabel();
    }
}

void ChopletAudioProcessorEditor::updateStatusLabel()
{
    statusLabel.setText (statusText (processor.getNumFrames(), (int) processor.getSlices().size()), juce::dontSendNotification);
}

void ChopletAudioProcessorEditor::chooseAndLoad()
{
    // Kept in a member because launchAsync() returns at once, and the chooser has to live until
    // the user has answered.
    loadChooser = std::make_unique<juce::FileChooser> ("Select an audio file to load...",
                                                       juce::File::getSpecialLocation (juce::File::userMusicDirectory),
                                                       "*.wav;*.mp3;*.aif;*.aiff;*.flac;*.ogg", true);
    // The window can be closed while the dialog is open; the safe pointer then turns null, where a
    // captured this would dangle.
    juce::Component::SafePointer<ChopletAudioProcessorEditor> self (this);
    loadChooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                              [self] (const juce::FileChooser& chooser) {
                                  const auto file = chooser.getResult();
                                  // A cancelled dialog gives an empty file, and the loop already
                                  // loaded stays.
                                  if (self == nullptr || file.getFullPathName().isEmpty())
                                      return;
                                  self->processor.loadFile (file);
                                  self->updateStatusLabel();
                              });
}

ExportMessage ChopletAudioProcessorEditor::exportInto (const juce::File& folder)
{
    // Starts at 0 and is filled in by exportSlices(), which therefore has to run before the
    // message is put together.
    int written = 0;
    const bool ok = processor.exportSlices (folder, &written);
    return exportMessage (ok, written, folder);
}

void ChopletAudioProcessorEditor::chooseAndExport()
{
    const auto warn = [] (const juce::String& title, const juce::String& text) {
        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, title, text, "OK");
    };
    // Tested before the slices, because without a sample the list may be empty too, and the advice
    // to analyze would be of no use.
    if (processor.getNumFrames() <= 0)
    {
        warn ("No Sample Loaded", "Please load a sample before exporting slices.");
        return;
    }
    if (processor.getSlices().empty())
    {
        warn ("No Slices Detected", "Please analyze the sample to detect slices before exporting.");
        return;
    }
    // The empty pattern sets no file filter, as a folder is chosen here.
    exportChooser = std::make_unique<juce::FileChooser> ("Choose output folder for slices...",
                                                         juce::File::getSpecialLocation (juce::File::userDocumentsDirectory),
                                                         juce::String(), true);
    juce::Component::SafePointer<ChopletAudioProcessorEditor> self (this);
    exportChooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories,
                                [self] (const juce::FileChooser& chooser) {
                                    const auto folder = chooser.getResult();
                                    if (self == nullptr || folder.getFullPathName().isEmpty())
                                        return;
                                    // The message is a value of its own, so the box below needs
                                    // nothing from the editor while it is shown.
                                    const auto message = self->exportInto (folder);
                                    juce::AlertWindow::showMessageBoxAsync (message.success
                                                                                ? juce::MessageBoxIconType::InfoIcon
                                                                                : juce::MessageBoxIconType::WarningIcon,
                                                                            message.title, message.text, "OK");
                                });
}

//==============================================================================
juce::AudioProcessorEditor* ChopletAudioProcessor::createEditor() { return new ChopletAudioProcessorEditor (*this); }
} // namespace brvl_choplet
