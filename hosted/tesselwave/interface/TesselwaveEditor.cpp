/*
 * Builds and lays out the instrument's window and passes what the user does to the processor,
 * which holds the sound and the settings. One table of sections drives the knobs, their captions,
 * the layout and the painted panels, all in design units that scaled() turns into pixels. Menus
 * and file dialogs answer later through callbacks that first check that the editor still exists,
 * and the chosen file then goes to a small handler. In the other direction followProcessor and
 * refreshFromProcessor copy names, cycle sizes and the window size back from the processor.
 */
#include "hosted/tesselwave/interface/TesselwaveEditor.h"
#include "hosted/tesselwave/engine/TesselwaveProcessor.h"

#include "engine/ReadableColour.h"

namespace brvl_tesselwave
{
namespace
{
// Positions in this file are given for a window of this size and scaled from there.
constexpr float designWidth = 1190.0f, designHeight = 804.0f;

// The id names the parameter that the knob is built for, and the caption is the text shown with
// it.
struct KnobPlace
{
    const char* caption;
    const char* id;
};

// Position and width are in design units. Knobs sit 70 units apart from the left edge, so the
// width has to be 70 times their number: five knobs in EVOLUTION make 350.
struct Section
{
    const char* caption;
    float x, y, width;
    std::vector<KnobPlace> knobs;
};

// The order matters: the constructor creates the knobs by walking this table and resized() places
// them by the same walk. sectionCaptions is indexed by section as well and needs an entry for
// each. Rows start 124 units apart, which leaves a gap of 10 below the 114-unit panels.
const std::vector<Section>& sections()
{
    static const std::vector<Section> table {
        { "WAVETABLE", 12, 52, 70, { { "Gain", "gain" } } },
        { "EVOLUTION", 82, 52, 350,
          { { "Evo Time", "evoTime" }, { "Evo LFO Hz", "evoLFORate" }, { "Evo LFO Dpt", "evoLFODepth" },
            { "Pos LFO Hz", "posLFORate" }, { "Pos LFO Dpt", "posLFODepth" } } },
        { "PITCH", 432, 52, 420,
          { { "Detune ct", "detune" }, { "Pitch LFO", "pitchLFO" }, { "Pitch LFO Hz", "pitchLFORate" },
            { "P. Env Amt", "pitchEnvAmt" }, { "P. Env Att", "pitchEnvAtt" }, { "P. Env Dec", "pitchEnvDec" } } },
        { "MISC", 12, 176, 420,
          { { "Frm Snap", "frameSnap" }, { "TW>Filt", "twToFilter" }, { "B Ph.Off", "evoBPhaseOff" },
            { "Keytrack", "keytrack" }, { "Evo T. B", "evoTimeB" }, { "Restart", "evoRestart" } } },
        { "TRANSWAVE ENVELOPE", 432, 176, 420,
          { { "TW Att", "twAtt" }, { "TW Dec", "twDec" }, { "TW Sus", "twSus" }, { "TW Rel", "twRel" },
            { "TW Amt", "twAmt" }, { "TW Vel", "twVelAmt" } } },
        { "OSC 1 ENVELOPE", 12, 300, 280,
          { { "Osc 1 Att", "attack" }, { "Osc 1 Dec", "decay" }, { "Osc 1 Sus", "sustain" }, { "Osc 1 Rel", "release" } } },
        { "CHARACTER", 292, 300, 140, { { "Bit Depth", "bitCrush" }, { "Grit", "grit" } } },
        { "SCAN", 432, 300, 140, { { "Scan Dir", "scanStyle" }, { "Rnd Jump", "jumpProb" } } },
        { "FILTER", 572, 300, 280,
          { { "Cutoff", "filterFreq" }, { "Resonance", "filterQ" }, { "F. Env Amt", "filterEnvAmt" },
            { "F. LFO", "filterLFODep" } } },
        { "OSC 2 ENVELOPE", 12, 424, 280,
          { { "Osc 2 Att", "attack2" }, { "Osc 2 Dec", "decay2" }, { "Osc 2 Sus", "sustain2" }, { "Osc 2 Rel", "release2" } } },
        { "OCTAVE", 292, 424, 140, { { "Oct Osc 1", "octaveA" }, { "Oct Osc 2", "octaveB" } } },
        { "GLIDE", 432, 424, 140, { { "Glide", "glide" }, { "Mono", "mono" } } },
        { "FILTER ENVELOPE", 572, 424, 280,
          { { "F. Att", "filterAtt" }, { "F. Dec", "filterDec" }, { "F. Sus", "filterSus" }, { "F. Rel", "filterRel" } } },
        { "STEREO", 12, 548, 350,
          { { "Spread ct", "spread" }, { "Width", "stereoWidth" }, { "Uni Detune", "uniDetune" },
            { "B Phase", "stereoPhase" }, { "A/B Mix", "oscMix" } } },
        { "FX", 362, 548, 490,
          { { "Chr Rate", "chorusRate" }, { "Chr Depth", "chorusDepth" }, { "Ring Mod", "ringMod" },
            { "Rvb Size", "reverbSize" }, { "Rvb Damp", "reverbDamp" }, { "Rvb Wet", "reverbWet" },
            { "Noise", "noiseLevel" } } },
    };
    return table;
}

// The escaped bytes are a dash in UTF-8, so this text must go through String::fromUTF8 instead of
// the plain String constructor.
const char* const smoothTooltip =
    "Smooth: fade in/out at cycle edges (up to 5% of cycle length) \xe2\x80\x94 helps avoid clicks with unusual cycle sizes";

// The whole-number value a box holds; 0 for no number.
int boxValue (const juce::TextEditor& box) { return box.getText().getIntValue(); }

// The extension is compared without regard to case, so "Pad.WAV" is kept, while "Pad.v2" becomes
// "Pad.wav". The argument must be in lower case with its dot. Callers compare the result with the
// chosen file to learn whether the name changed.
juce::File withExtension (const juce::File& file, const char* extension)
{
    return file.getFileExtension().toLowerCase() == extension ? file : file.withFileExtension (extension);
}
} // namespace

TranswaveAudioProcessorEditor::TranswaveAudioProcessorEditor (TranswaveAudioProcessor& p)
    : juce::AudioProcessorEditor (p),
      processor (p),
      curveEditorA (p, 0, "OSC A EVOLUTION CURVE"),
      curveEditorB (p, 1, "OSC B EVOLUTION CURVE"),
      displayA (p, 0, "OSC A"),
      displayB (p, 1, "OSC B")
{
    // The knobs must exist before setSize below, which lays them out through resized().
    for (const auto& section : sections())
        for (const auto& k : section.knobs)
            knobs.push_back (std::make_unique<TesselwaveKnob> (k.caption, p.getParameters(), k.id, lookAndFeel));

    setLookAndFeel (&lookAndFeel);
    // The answer arrives after this call has returned, so proceed must hold its own copies of what
    // it needs. Cancelling simply drops it.
    confirmReplace = [this] (const juce::File& file, std::function<void()> proceed) {
        juce::Component::SafePointer<TranswaveAudioProcessorEditor> self (this);
        juce::AlertWindow::showOkCancelBox (juce::AlertWindow::WarningIcon, "Replace file?",
                                            file.getFileName() + " already exists. Replace it?", "Replace", "Cancel",
                                            this, juce::ModalCallbackFunction::create ([self, proceed] (int result) {
                                                // proceed usually refers to the editor, so it may
                                                // run only while the editor still exists; a result
                                                // of 0 means cancel.
                                                if (self != nullptr && result != 0)
                                                    proceed();
                                            }));
    };

    setResizable (true, true);
    // Half and double the design size in each direction.
    setResizeLimits (595, 402, 2380, 1608);
    // This runs resized() while constructed is still false, so opening the window does not write a
    // width back to the processor.
    setSize (processor.getGuiWidth(), processor.getGuiHeight());

    for (size_t i = 0; i < sections().size(); ++i)
    {
        auto& label = sectionCaptions[i];
        label.setText (sections()[i].caption, juce::dontSendNotification);
        label.setColour (juce::Label::textColourId, juce::Colour (0xffff6ec7));
        label.setJustificationType (juce::Justification::centredLeft);
        addAndMakeVisible (label);
    }

    subtitleLabel.setText ("2-Oscillator Transwave Synthesizer", juce::dontSendNotification);
    subtitleLabel.setColour (juce::Label::textColourId, juce::Colour (0xaaff6ec7));
    subtitleLabel.setJustificationType (juce::Justification::centredRight);
    addAndMakeVisible (subtitleLabel);
    // Stays until the processor has a preset name that is not empty.
    presetNameLabel.setText ("- init -", juce::dontSendNotification);
    presetNameLabel.setColour (juce::Label::textColourId, juce::Colour (0xffb0d0ff));
    presetNameLabel.setJustificationType (juce::Justification::centred);
    addAndMakeVisible (presetNameLabel);
    saveButton.onClick = [this] { savePresetDialog(); };
    loadButton.onClick = [this] { openPresetDialog(); };
    addAndMakeVisible (saveButton);
    addAndMakeVisible (loadButton);
    setupSwitch (interpButton, "frameInterp");
    setupSwitch (perVoiceFilterButton, "filterPerVoice");
    setupSwitch (velToFrameButton, "velToFrame");
    setupSwitch (evoCarryButton, "evoPhaseCarry");
    setDirButton.onClick = [this] { chooseFolder(); };
    // The sample folder is shown first and the preset folder only if no sample folder is set; with
    // neither, the button gets no tooltip here.
    const auto folderTip = processor.getSampleFolder().isNotEmpty() ? processor.getSampleFolder()
                                                                     : processor.getPresetFolderSetting();
    if (folderTip.isNotEmpty())
        setDirButton.setTooltip (folderTip);
    addAndMakeVisible (setDirButton);

    for (int slot = 0; slot < 2; ++slot)
    {
        auto& load = slot != 0 ? loadButtonB : loadButtonA;
        load.onClick = [this, slot] { showSlotMenu (slot); };
        addAndMakeVisible (load);
        auto& cycleLabel = slot != 0 ? cycleLabelB : cycleLabelA;
        cycleLabel.setText ("Cycle:", juce::dontSendNotification);
        cycleLabel.setColour (juce::Label::textColourId, juce::Colour (0xff6ec6ff));
        addAndMakeVisible (cycleLabel);
        auto& box = cycleBox (slot);
        box.setText (juce::String (processor.getCycleSize (slot)), juce::dontSendNotification);
        // Six digits at most keep the value to 999999, well within an int.
        box.setInputRestrictions (6, "0123456789");
        // Return and loss of focus both commit, so a size can be committed twice with the same
        // value. Escape restores the processor's size first, and a later loss of focus then
        // commits that.
        box.onReturnKey = [this, slot] { commitCycleBox (slot); };
        box.onFocusLost = [this, slot] { commitCycleBox (slot); };
        box.onEscapeKey = [this, slot] { revertCycleBox (slot); };
        addAndMakeVisible (box);
        auto& file = fileLabel (slot);
        file.setText ("No file loaded", juce::dontSendNotification);
        // The first slot's pink a little lighter than the accent: at this
        // alpha the accent itself reads just under 3:1 on the panel; and
        // both as strong as their small letters need there.
        file.setColour (
            juce::Label::textColourId,
            brimvale::readableTextOn (juce::Colour (slot != 0 ? 0x886ec6ffu : 0x88ff80ceu), juce::Colour (0xff051030)));
        file.setJustificationType (juce::Justification::centredLeft);
        addAndMakeVisible (file);
    }

    for (int slot = 0; slot < 2; ++slot)
    {
        auto& label = slot != 0 ? smoothLabelB : smoothLabelA;
        label.setText ("Smooth:", juce::dontSendNotification);
        label.setColour (juce::Label::textColourId, juce::Colour (0xff6ec6ff));
        label.setJustificationType (juce::Justification::centredRight);
        addAndMakeVisible (label);
        auto& knob = slot != 0 ? smoothKnobB : smoothKnobA;
        knob.setSliderStyle (juce::Slider::RotaryVerticalDrag);
        knob.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        knob.setTooltip (juce::String::fromUTF8 (smoothTooltip));
        addAndMakeVisible (knob);
    }
    auto& tree = processor.getParameters();
    // An attachment needs an existing parameter, so a knob whose parameter is absent stays
    // unattached. The slider is styled before it is attached.
    if (tree.getParameter ("wtSmooth") != nullptr)
        smoothAttachmentA = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (tree, "wtSmooth", smoothKnobA);
    if (tree.getParameter ("wtSmoothB") != nullptr)
        smoothAttachmentB = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (tree, "wtSmoothB", smoothKnobB);

    addAndMakeVisible (curveEditorA);
    addAndMakeVisible (curveEditorB);
    addAndMakeVisible (displayA);
    addAndMakeVisible (displayB);
    // The displays take the size from the box, so they can follow what is typed before it is
    // committed. An empty box gives 0.
    displayA.cycleSizeSource = [this] { return boxValue (cycleBoxA); };
    displayB.cycleSizeSource = [this] { return boxValue (cycleBoxB); };

    for (auto& knob : knobs)
        addAndMakeVisible (*knob);

    // Lays everything out once more now that all components are set up, still before constructed
    // allows the width to be stored.
    resized();
    startTimerHz (20);
    constructed = true;
}

TranswaveAudioProcessorEditor::~TranswaveAudioProcessorEditor()
{
    // Stopped first, so no tick reaches an editor that is being taken apart.
    stopTimer();
    // A menu still open would answer into an editor that is gone.
    juce::PopupMenu::dismissAllActiveMenus();
    // lookAndFeel is a member of this editor, so the component must let go of it before the member
    // is destroyed.
    setLookAndFeel (nullptr);
    fileChooser.reset();
}

// Each axis has its own factor, so the layout stretches with the window instead of keeping its
// proportions. In a window of 595 by 402 the point (82, 52) lands at (41, 26).
juce::Rectangle<int> TranswaveAudioProcessorEditor::scaled (float x, float y, float w, float h) const
{
    const float sx = (float) getWidth() / designWidth, sy = (float) getHeight() / designHeight;
    return { juce::roundToInt (x * sx), juce::roundToInt (y * sy), juce::roundToInt (w * sx), juce::roundToInt (h * sy) };
}

// The click handler keeps a reference to the button, so it must be a member that lives as long as
// the editor. A parameter that is not found shows as off, and a click on its button then changes
// nothing.
void TranswaveAudioProcessorEditor::setupSwitch (juce::TextButton& button, const juce::String& parameterId)
{
    button.setClickingTogglesState (true);
    const auto* raw = processor.getParameters().getRawParameterValue (parameterId);
    button.setToggleState (raw != nullptr && raw->load() > 0.5f, juce::dontSendNotification);
    button.onClick = [this, &button, parameterId] {
        // The values are normalised ones, as setValueNotifyingHost expects: 1 for on and 0 for
        // off.
        if (auto* parameter = processor.getParameters().getParameter (parameterId))
            parameter->setValueNotifyingHost (button.getToggleState() ? 1.0f : 0.0f);
    };
    addAndMakeVisible (button);
}

//==============================================================================
void TranswaveAudioProcessorEditor::resized()
{
    // The width of every layout once built is kept with the processor's state.
    if (constructed)
        processor.setGuiWidth (getWidth());

    // Counts through the knobs of all sections in the order the constructor made them. Leaving a
    // section out of this walk would shift the knobs after it.
    size_t k = 0;
    for (size_t i = 0; i < sections().size(); ++i)
    {
        const auto& s = sections()[i];
        sectionCaptions[i].setBounds (scaled (s.x + 5.0f, s.y + 2.0f, s.width - 5.0f, 14.0f));
        // Knob j starts 70 units further right for each step: the third knob of EVOLUTION is at 82
        // + 140 = 222.
        for (size_t j = 0; j < s.knobs.size() && k < knobs.size(); ++j, ++k)
            knobs[k]->setBounds (scaled (s.x + 70.0f * (float) j, s.y + 18.0f, 70.0f, 80.0f));
    }

    interpButton.setBounds (scaled (200, 9, 72, 26));
    perVoiceFilterButton.setBounds (scaled (278, 9, 72, 26));
    velToFrameButton.setBounds (scaled (356, 9, 72, 26));
    evoCarryButton.setBounds (scaled (434, 9, 84, 26));
    setDirButton.setBounds (scaled (522, 9, 90, 26));
    presetNameLabel.setBounds (scaled (618, 9, 230, 26));
    subtitleLabel.setBounds (scaled (858, 13, 168, 18));
    loadButton.setBounds (scaled (1034, 9, 64, 26));
    saveButton.setBounds (scaled (1104, 9, 64, 26));
    curveEditorA.setBounds (scaled (866, 52, 312, 300));
    curveEditorB.setBounds (scaled (866, 362, 312, 300));

    for (int slot = 0; slot < 2; ++slot)
    {
        // The second slot repeats the first one's strip 584 units to the right, which is the 572
        // of a display plus a gap of 12.
        const float dx = slot != 0 ? 584.0f : 0.0f;
        (slot != 0 ? loadButtonB : loadButtonA).setBounds (scaled (12 + dx, 674, 84, 28));
        (slot != 0 ? cycleLabelB : cycleLabelA).setBounds (scaled (102 + dx, 678, 40, 20));
        cycleBox (slot).setBounds (scaled (146 + dx, 674, 56, 28));
        (slot != 0 ? smoothLabelB : smoothLabelA).setBounds (scaled (212 + dx, 678, 50, 20));
        (slot != 0 ? smoothKnobB : smoothKnobA).setBounds (scaled (266 + dx, 674, 28, 28));
        fileLabel (slot).setBounds (scaled (302 + dx, 678, 282, 20));
        (slot != 0 ? displayB : displayA).setBounds (scaled (12 + dx, 710, 572, 82));
    }
}

void TranswaveAudioProcessorEditor::paint (juce::Graphics& g)
{
    const float w = (float) getWidth(), h = (float) getHeight();
    const float sx = w / designWidth, sy = h / designHeight;
    g.setGradientFill ({ juce::Colour (0xff120820), 0.0f, 0.0f, juce::Colour (0xff051030), w, h, false });
    g.fillAll();

    g.setColour (juce::Colour (0x12000000));
    // The dark lines are spaced in real pixels and not in design units, so they stay equally fine
    // at each window size.
    for (int y = 0; y < getHeight(); y += 3)
        g.fillRect (0, y, getWidth(), 1);

    g.setGradientFill ({ juce::Colour (0xffff6ec7), 0.0f, 0.0f, juce::Colour (0xff6ec6ff), w, 0.0f, false });
    g.fillRect (0.0f, 0.0f, w, 3.0f);
    g.fillRect (0.0f, h - 3.0f, w, 3.0f);

    // The title shrinks with the height but not below 12, so it stays legible in a small window.
    g.setFont (juce::Font (juce::jmax (12.0f, 22.0f * sy)));
    g.setGradientFill ({ juce::Colour (0xffff6ec7), 18.0f * sx, 14.0f * sy, juce::Colour (0xff6ec6ff), 200.0f * sx,
                         14.0f * sy, false });
    // mouseDoubleClick tests the same rectangle, so the two must be changed together.
    g.drawText ("Tesselwave", scaled (18, 8, 280, 28), juce::Justification::centredLeft, true);

    for (const auto& s : sections())
    {
        const auto r = scaled (s.x, s.y, s.width, 114.0f).toFloat();
        g.setColour (juce::Colour (0x22ffffff));
        g.fillRoundedRectangle (r, 6.0f);
        g.setColour (juce::Colour (0x33ff6ec7));
        // The outline is moved in by half a pixel to fall inside the panel, and the limits keep
        // its size from turning negative.
        g.drawRoundedRectangle (r.getX() + 0.5f, r.getY() + 0.5f, juce::jmax (r.getWidth() - 1.0f, 0.0f),
                                juce::jmax (r.getHeight() - 1.0f, 0.0f), 6.0f, 0.8f);
    }

    g.setColour (juce::Colour (0x22ff6ec7));
    // Each line runs through the middle of a gap between rows: one row ends at 176 + 114 = 290 and
    // the next starts at 300, so the line is at 295. The right end, 852, is the right edge of the
    // sections.
    for (float y : { 295.0f, 419.0f, 543.0f })
        g.drawHorizontalLine (juce::roundToInt (y * sy), 12.0f * sx, 852.0f * sx);
}

void TranswaveAudioProcessorEditor::mouseDoubleClick (const juce::MouseEvent& e)
{
    // Only a double click on the editor's own title area counts, not one that a child component
    // reports.
    if (e.eventComponent != this || ! scaled (18, 8, 280, 28).contains (e.getPosition()))
        return;
    setSize ((int) designWidth, (int) designHeight);
    // Stored directly as well, because setSize does not lead to resized() when the window already
    // has this size.
    processor.setGuiWidth ((int) designWidth);
}

void TranswaveAudioProcessorEditor::followProcessor()
{
    const int w = processor.getGuiWidth();
    // Only the width is compared, and a difference takes both dimensions from the processor. The
    // resized() that follows stores the same width again, so the next call finds nothing to do.
    if (constructed && w != getWidth())
        setSize (w, processor.getGuiHeight());

    for (int slot = 0; slot < 2; ++slot)
    {
        auto& box = cycleBox (slot);
        const int s = processor.getCycleSize (slot);
        // A box with keyboard focus is left alone, or typing would be overwritten before it is
        // committed.
        if (! box.hasKeyboardFocus (true) && boxValue (box) != s)
            box.setText (juce::String (s), juce::dontSendNotification);
    }

    const auto name = processor.getPresetName();
    // An empty name leaves the label as it is, which keeps the initial text until a preset has a
    // name.
    if (name.isNotEmpty() && name != presetNameLabel.getText())
        presetNameLabel.setText (name, juce::dontSendNotification);
}

//==============================================================================
int TranswaveAudioProcessorEditor::getCycleSizeFromBox (int slot) const
{
    // What is typed counts before it is committed.
    const int v = boxValue (cycleBox (slot));
    // An empty box or a number below 16 counts as 2048 here. The box itself is not changed, unlike
    // in commitCycleBox.
    return v < 16 ? 2048 : v;
}

// Sizes from 16 up go to the processor. Anything smaller, an empty box included, is replaced by
// the size in force, so the box does not keep showing a value that was not taken.
void TranswaveAudioProcessorEditor::commitCycleBox (int slot)
{
    auto& box = cycleBox (slot);
    const int v = boxValue (box);
    if (v > 15)
        processor.setCycleSize (slot, v);
    else
        box.setText (juce::String (processor.getCycleSize (slot)), juce::dontSendNotification);
}

void TranswaveAudioProcessorEditor::revertCycleBox (int slot)
{
    auto& box = cycleBox (slot);
    box.setText (juce::String (processor.getCycleSize (slot)), juce::dontSendNotification);
    box.moveCaretToEnd();
}

// Builds the menu afresh from the current settings each time it is opened, so ticks and enabled
// items need no upkeep. The item numbers are shared with showSlotMenu and handleSlotMenuResult and
// must be changed in all of them.
juce::PopupMenu TranswaveAudioProcessorEditor::makeSlotMenu (int slot) const
{
    const auto info = processor.getSlotInfo (slot);
    const int frames = processor.genFramesSetting.load();
    juce::PopupMenu menu;
    menu.addItem (9000, "Import wavetable...");
    menu.addSeparator();
    menu.addSectionHeader ("Generate wavetable (" + juce::String (frames) + " frames)");
    menu.addItem (9100, "Random Transwave");
    menu.addItem (9101, "Transwavify audio file...");
    const int origin = processor.getSlotOrigin (slot);
    // An origin of 0 leaves the item visible but disabled, as there is nothing to roll again.
    menu.addItem (9102, origin == 1 ? "Re-roll (new seed)" : origin == 2 ? "Re-analyse (flip pitched/slice)" : "Re-roll",
                  origin != 0);
    menu.addItem (9103, "Export wave as .wav...", info.loaded);
    juce::PopupMenu framesMenu;
    // The choices are 8, 16, 32, 64, 128 and 256. A restored setting between them, such as 100, is
    // shown in the header but ticks none.
    for (int i = 0; i < 6; ++i)
        framesMenu.addItem (9200 + i, juce::String (8 << i), true, (8 << i) == frames);
    menu.addSubMenu ("Frames", framesMenu);
    menu.addItem (9110, "Slice mode (skip pitch detection)", true, processor.genSliceSetting.load());
    juce::PopupMenu archetypes;
    const auto& names = archetypeNames();
    // The number is 9300 plus the position in the name list, so the order of the list decides
    // which archetype a choice stores.
    for (int i = 0; i < names.size(); ++i)
        archetypes.addItem (9300 + i, names[i], true, i == processor.genArchetypeSetting.load());
    menu.addSubMenu ("Archetype", archetypes);
    const auto status = processor.getSlotStatus (slot);
    if (status.isNotEmpty())
    {
        menu.addSeparator();
        menu.addSectionHeader (status);
    }
    return menu;
}

// The menu returns at once and answers later, when the editor may be gone, hence the SafePointer.
// A result of 0 means the menu was closed without a choice.
void TranswaveAudioProcessorEditor::showSlotMenu (int slot)
{
    juce::Component::SafePointer<TranswaveAudioProcessorEditor> self (this);
    auto menu = makeSlotMenu (slot);
    // The menu borrows the editor's look and feel; the destructor dismisses open menus before that
    // member goes away.
    menu.setLookAndFeel (&lookAndFeel);
    menu.showMenuAsync (juce::PopupMenu::Options().withMousePosition(), [self, slot] (int result) {
        if (self == nullptr || result == 0)
            return;
        if (result == 9000)
            self->importWavetableDialog (slot);
        else
            self->handleSlotMenuResult (result, slot);
    });
}

// Carries out a menu choice other than the import, which showSlotMenu handles itself. Choices that
// change a slot at once refresh its label here; those that open a dialog leave the rest to the
// handler of the chosen file.
void TranswaveAudioProcessorEditor::handleSlotMenuResult (int id, int slot)
{
    const int archetypes = archetypeNames().size();
    // Tested outside the switch because the number of archetypes is known only at run time.
    if (id >= 9300 && id < 9300 + archetypes)
    {
        processor.genArchetypeSetting.store (id - 9300);
        return;
    }
    juce::String message;
    switch (id)
    {
        case 9100:
            processor.generateTranswave (slot, 0, processor.genFramesSetting.load(), getCycleSizeFromBox (slot), message);
            refreshSlotLabel (slot);
            break;
        case 9101:
        {
            // These values are fixed when the menu item is picked, so changing the box or the
            // settings while the dialog is open does not affect this file.
            const int frames = processor.genFramesSetting.load(), cycle = getCycleSizeFromBox (slot);
            const bool slice = processor.genSliceSetting.load();
            launchChooser ("Choose audio to Transwavify", sampleFolder(), "*.wav;*.aif;*.aiff;*.flac;*.ogg;*.mp3",
                           juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                           [this, slot, frames, cycle, slice] (const juce::File& f) {
                               transwavifyChosenFile (slot, f, frames, cycle, slice);
                           });
            break;
        }
        case 9102:
            processor.rerollSlot (slot, message);
            refreshSlotLabel (slot);
            break;
        case 9103: exportWaveDialog (slot); break;
        case 9110: processor.genSliceSetting.store (! processor.genSliceSetting.load()); break;
        default:
            // Reverses the numbering of the Frames menu: 9203 stores 8 << 3 = 64.
            if (id >= 9200 && id <= 9205)
                processor.genFramesSetting.store (8 << (id - 9200));
            break;
    }
}

// Shared by the dialogs of this editor. onChosen runs later and may use the editor freely, since
// it is called only while the editor exists and only when something was picked.
void TranswaveAudioProcessorEditor::launchChooser (const juce::String& title, const juce::File& start,
                                                   const juce::String& filter, int flags,
                                                   std::function<void (const juce::File&)> onChosen)
{
    // The chooser has to outlive this call for its dialog to stay open, so it is a member. Opening
    // another dialog replaces it, which ends the earlier one.
    fileChooser = std::make_unique<juce::FileChooser> (title, start, filter, true);
    juce::Component::SafePointer<TranswaveAudioProcessorEditor> self (this);
    fileChooser->launchAsync (flags, [self, onChosen] (const juce::FileChooser& chooser) {
        const auto result = chooser.getResult();
        // A cancelled dialog gives an empty File.
        if (self != nullptr && result != juce::File())
            onChosen (result);
    });
}

void TranswaveAudioProcessorEditor::importWavetableDialog (int slot)
{
    launchChooser ("Select wavetable .wav", sampleFolder(), "*.wav",
                   juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                   [this, slot] (const juce::File& f) { importChosenWavetable (slot, f); });
}

void TranswaveAudioProcessorEditor::importChosenWavetable (int slot, const juce::File& file)
{
    if (! file.existsAsFile())
        return;
    // The cycle size is read now, after the dialog has closed, so a number typed in the box counts
    // without being committed.
    processor.importWavetable (file, getCycleSizeFromBox (slot), slot);
    refreshSlotLabel (slot);
}

// Works with the frame count, cycle size and mode passed in and does not read the box again. The
// label is refreshed even if the processor could not use the file, and then shows whatever the
// slot holds.
void TranswaveAudioProcessorEditor::transwavifyChosenFile (int slot, const juce::File& file, int frames, int cycleSize,
                                                           bool slice)
{
    if (! file.existsAsFile())
        return;
    juce::String message;
    processor.transwavify (slot, file, frames, cycleSize, slice, message);
    refreshSlotLabel (slot);
}

juce::File TranswaveAudioProcessorEditor::exportProposal (int slot) const
{
    // The slot's own name, with only the path separators taken out, so the
    // dialog stays in the sample folder. Joined by hand: getChildFile would
    // read a name that starts with "~" as a path of its own.
    const auto name = processor.getSlotInfo (slot).displayName.removeCharacters ("/\\");
    // A slot shown as "Bass/Lead" is proposed as "BassLead.wav".
    return juce::File (sampleFolder().getFullPathName() + juce::File::getSeparatorString() + name + ".wav");
}

void TranswaveAudioProcessorEditor::exportWaveDialog (int slot)
{
    launchChooser ("Export wave as .wav...", exportProposal (slot), "*.wav",
                   juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::warnAboutOverwriting,
                   [this, slot] (const juce::File& f) { exportChosenFile (slot, f); });
}

void TranswaveAudioProcessorEditor::exportChosenFile (int slot, const juce::File& chosen)
{
    const auto file = withExtension (chosen, ".wav");
    // Holds its own copy of the file name, because it may run only after the question below has
    // been answered.
    auto write = [this, slot, file] {
        juce::String message;
        processor.exportSlot (slot, file, message);
    };
    // The save dialog asked about the name as chosen. If adding the extension led to a different
    // file that exists, such as "Lead.wav" for "Lead", the user is asked about that one.
    if (file != chosen && file.exists())
        confirmReplace (file, write);
    else
        write();
}

void TranswaveAudioProcessorEditor::refreshSlotLabel (int slot)
{
    const auto name = processor.getSlotInfo (slot).displayName;
    // Goes by the shown name alone, so a slot with an empty name reads as having no file.
    fileLabel (slot).setText (name.isEmpty() ? juce::String ("No file loaded") : name, juce::dontSendNotification);
}

//==============================================================================
juce::File TranswaveAudioProcessorEditor::sampleFolder() const
{
    const auto folder = processor.getSampleFolder();
    // The folder is not tested for existence here, while getPresetFolder falls back if its folder
    // is missing.
    return folder.isNotEmpty() ? TranswaveAudioProcessor::folderNamedBy (folder)
                               : TranswaveAudioProcessor::getDefaultPresetFolder();
}

juce::File TranswaveAudioProcessorEditor::presetFolder() const { return processor.getPresetFolder(); }

void TranswaveAudioProcessorEditor::chooseFolder()
{
    launchChooser ("Choose sample & preset folder...", sampleFolder(), {},
                   juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories,
                   [this] (const juce::File& f) { folderChosen (f); });
}

// One choice sets both the sample and the preset folder, and the tooltip then shows the new path.
// A path that is no folder changes neither.
void TranswaveAudioProcessorEditor::folderChosen (const juce::File& folder)
{
    if (! folder.isDirectory())
        return;
    processor.setSampleFolder (folder.getFullPathName());
    processor.setPresetFolderSetting (folder.getFullPathName());
    setDirButton.setTooltip (folder.getFullPathName());
}

void TranswaveAudioProcessorEditor::openPresetDialog()
{
    launchChooser ("Open preset...", presetFolder(), "*.tessel",
                   juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                   [this] (const juce::File& f) {
                       if (f.existsAsFile())
                           loadPresetFile (f);
                   });
}

// A failed load shows its message in the name label only; the processor keeps its preset name, so
// followProcessor can put a non-empty one back.
void TranswaveAudioProcessorEditor::loadPresetFile (const juce::File& file)
{
    if (! processor.loadPresetFromFile (file))
    {
        presetNameLabel.setText ("Load failed!", juce::dontSendNotification);
        return;
    }
    // A preset archive carries no name, so it is taken from the file. It is set before
    // refreshFromProcessor, which shows the processor's name.
    processor.setPresetName (file.getFileNameWithoutExtension());
    presetNameLabel.setText (file.getFileNameWithoutExtension(), juce::dontSendNotification);
    refreshFromProcessor();
}

// Brings labels and boxes in line after a preset load. Unlike followProcessor it also overwrites a
// box that has the focus, because the typed size belonged to the sound that was replaced.
void TranswaveAudioProcessorEditor::refreshFromProcessor()
{
    for (int slot = 0; slot < 2; ++slot)
    {
        const auto info = processor.getSlotInfo (slot);
        fileLabel (slot).setText (info.loaded ? info.displayName : juce::String ("No file loaded"), juce::dontSendNotification);
        cycleBox (slot).setText (juce::String (processor.getCycleSize (slot)), juce::dontSendNotification);
    }
    if (processor.getPresetName().isNotEmpty())
        presetNameLabel.setText (processor.getPresetName(), juce::dontSendNotification);
}

void TranswaveAudioProcessorEditor::savePresetDialog()
{
    launchChooser ("Save preset as...", presetFolder().getChildFile ("New Preset.tessel"), "*.tessel",
                   juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::warnAboutOverwriting,
                   [this] (const juce::File& f) { savePresetChosen (f); });
}

void TranswaveAudioProcessorEditor::savePresetChosen (const juce::File& chosen)
{
    // A name typed as "Warm" is saved as "Warm.tessel", the ending that the open dialog and file
    // drops look for.
    const auto file = withExtension (chosen, ".tessel");
    auto write = [this, file] {
        const auto text = processor.savePresetToFile (file) ? file.getFileNameWithoutExtension() : juce::String ("Save failed!");
        processor.setPresetName (text);
        presetNameLabel.setText (text, juce::dontSendNotification);
    };
    // The overwrite warning was about the name as typed; a changed name that
    // already exists is asked about again.
    if (file != chosen && file.exists())
        confirmReplace (file, write);
    else
        write();
}

// Looks at names only and opens nothing, so it stays quick during a drag. One preset among several
// files is enough to accept them.
bool TranswaveAudioProcessorEditor::isInterestedInFileDrag (const juce::StringArray& files)
{
    for (const auto& path : files)
        if (path.endsWithIgnoreCase (".tessel"))
            return true;
    return false;
}

void TranswaveAudioProcessorEditor::filesDropped (const juce::StringArray& files, int, int)
{
    for (const auto& path : files)
    {
        // Checked before the juce::File is built, since that class expects an absolute path.
        if (! juce::File::isAbsolutePath (path))
            continue;
        const juce::File file (path);
        if (file.hasFileExtension ("tessel") && file.existsAsFile())
        {
            // The first preset that exists is loaded and the other dropped files are ignored, even
            // if this load fails.
            loadPresetFile (file);
            return;
        }
    }
}
} // namespace brvl_tesselwave

// Defined in the interface code, where the editor class is complete. The caller takes ownership of
// the new editor, as JUCE requires of createEditor.
juce::AudioProcessorEditor* brvl_tesselwave::TranswaveAudioProcessor::createEditor()
{
    return new TranswaveAudioProcessorEditor (*this);
}
