/*
 * Builds and runs the plugin's window: a header, a strip for each lane around a shared step grid,
 * and a row of effects. Most controls are tied to processor parameters through attachments, while
 * presets, kits, new grooves and randomizing call the processor directly. The tick method polls
 * the processor and carries its changes back to the lights and the preset box. The rectangles
 * worked out in resized and its three layout helpers are the ones paint draws by, so the two have
 * to change together. Dialogs and menus answer later, through functions that first check whether
 * the editor still exists.
 */
#include "hosted/bayrhythm/interface/BayrhythmEditor.h"

#include "engine/Lcg48.h"
#include "hosted/bayrhythm/modules/BayrhythmCardViews.h"

#include <cmath>

namespace brvl_bayrhythm
{
using namespace palette;

namespace
{
// The position in this list is the knob's index in a strip; the column titles in paint follow the
// same order.
const char* const laneKnobSuffixes[6] = { "level", "tune", "decay", "tone", "pan", "send" };

// `on` colours the button while it is switched on. With `textInOnColour` the caption has that
// colour in the off state too, for buttons that fire once and do not stay down.
void setButtonColours (juce::TextButton& b, juce::uint32 on, bool textInOnColour = false)
{
    b.setColour (juce::TextButton::buttonOnColourId, c (on));
    if (textInOnColour)
        b.setColour (juce::TextButton::textColourOffId, c (on));
}

// Ids count from 1 because a ComboBox uses 0 for "nothing selected".
void addItems (juce::ComboBox& box, std::initializer_list<const char*> items)
{
    int id = 1;
    for (auto* item : items)
        box.addItem (item, id++);
}

// An area cut from the left of a running x, never wider than what is left.
juce::Rectangle<int> takeLeft (int& x, int right, int y, int width, int height)
{
    // With x at 100, right at 130 and a wanted width of 48, the area is 30 wide and x moves to
    // 130; a further call then gets a width of 0. In a narrow window controls shrink away instead
    // of overlapping.
    const int w = juce::jlimit (0, juce::jmax (0, right - x), width);
    const juce::Rectangle<int> area (x, y, w, juce::jmax (0, height));
    x += w;
    return area;
}

// Stops at the right edge, but the inner jmax keeps an x that is already past the edge from being
// pulled back.
void skip (int& x, int right, int gap) { x = juce::jmin (juce::jmax (x, right), x + gap); }
} // namespace

// The knobs are created first, because the calls that show them and the layout code dereference
// them. Boxes are filled before their attachments are made, so the items are there when a
// selection is set, and the size comes last.
BayrhythmEditor::BayrhythmEditor (BayrhythmProcessor& owner)
    : juce::AudioProcessorEditor (owner), stepGrid (owner), samplePanel (owner), processor (owner)
{
    auto& state = processor.getParameters();
    tempoKnob = std::make_unique<Knob> (state, "tempo", "Tempo", c (accentCyan));
    densityKnob = std::make_unique<Knob> (state, "density", "Density", c (accentGreen));
    variationKnob = std::make_unique<Knob> (state, "variation", "Variation", c (accentGreen));
    swingKnob = std::make_unique<Knob> (state, "swing", "Swing", c (accentCyan));
    for (int lane = 0; lane < numLanes; ++lane)
        for (int j = 0; j < 6; ++j)
            lanes[(size_t) lane].knobs[(size_t) j] =
                std::make_unique<Knob> (state, laneParameterId (lane, laneKnobSuffixes[j]), juce::String(), laneColour (lane));
    struct FxKnob
    {
        const char *id, *caption;
        juce::uint32 colour;
    };
    // layoutEffects picks knobs by their position here: 0 and 1 for the phaser, 2 to 5 for the
    // band-pass, 6 to 8 for the delay, 9 to 11 for the drive and 12 for the volume. Moving a row
    // moves the knob to another section.
    const FxKnob fx[13] = { { "phaser", "Amount", accentCyan },        { "phaserRate", "Rate", accentCyan },
                            { "filterFreq", "Freq", accentCyan },      { "filterReso", "Reso", accentCyan },
                            { "filterMotion", "Motion", accentCyan },  { "filterMix", "Mix", accentCyan },
                            { "delayFeedback", "Feedback", accentCyan }, { "delayTone", "Tone", accentCyan },
                            { "delayMix", "Mix", accentCyan },         { "drive", "Drive", driveBlue },
                            { "driveTone", "Tone", driveBlue },        { "driveMix", "Mix", driveBlue },
                            { "volume", "Volume", accentGreen } };
    for (size_t i = 0; i < effectKnobs.size(); ++i)
        effectKnobs[i] = std::make_unique<Knob> (state, fx[i].id, fx[i].caption, c (fx[i].colour));

    // The destructor takes this pointer back before the member it points to goes away.
    setLookAndFeel (&lookAndFeel);
    refreshPresetList();

    // Header.
    presetBox.setTextWhenNothingSelected ("Preset");
    presetBox.onChange = [this] {
        // Item ids are the program number plus one, as refreshPresetList sets them; 0 means no
        // selection and is passed over.
        if (const int id = presetBox.getSelectedId(); id > 0)
            processor.setCurrentProgram (id - 1);
    };
    prevButton.setTooltip ("The previous preset");
    nextButton.setTooltip ("The next preset");
    prevButton.onClick = [this] { stepProgram (-1); };
    nextButton.onClick = [this] { stepProgram (1); };
    saveButton.onClick = [this] { choosePresetToSave(); };
    loadButton.onClick = [this] { choosePresetToLoad(); };
    for (auto* b : { &prevButton, &nextButton, &saveButton, &loadButton, &runButton })
        setButtonColours (*b, accentCyan);
    kitBox.setTextWhenNothingSelected ("KIT");
    // The same offset of one as in the preset box, taken off again when the kit is applied.
    for (int i = 0; i < numKits; ++i)
        kitBox.addItem (kitName (i), i + 1);
    kitBox.setTooltip ("A sound for every lane at once: the hardgroove set, the Analog, the Hybrid, a played kit...");
    kitBox.onChange = [this] {
        if (const int id = kitBox.getSelectedId(); id > 0)
        {
            processor.applyKit (id - 1);
            // The box works as a menu of actions and holds no state. Going back to no selection
            // lets the same kit be picked twice in a row, and doing it silently keeps this handler
            // from being called again.
            kitBox.setSelectedId (0, juce::dontSendNotification);
        }
    };
    setButtonColours (randomButton, accentGreen, true);
    randomButton.setTooltip ("Randomize: everything, the groove, the kit, the sounds, the effects, the mix or a preset");
    randomButton.onClick = [this] { showRandomizeMenu(); };
    runButton.setClickingTogglesState (true);
    runButton.setTooltip ("Plays at the Clock's tempo. With the DAW playing, Bayrhythm follows its transport instead.");
    addItems (clockBox, { "Own Tempo", "Patch Tempo" });
    addItems (styleBox, { "Rolling", "Tribal", "Shuffle", "Stomp", "Rumble" });
    addItems (barsBox, { "1 Bar", "2 Bars", "4 Bars" });
    setButtonColours (generateButton, accentGreen, true);
    generateButton.setTooltip (
        "A new groove in the Style, Density and Variation set here (RND on a lane: only that lane).");
    // 255 has its eight lowest bits set, one for each lane row; a lane's RND button passes a
    // single bit.
    generateButton.onClick = [this] { processor.regenerateLanes (255); };
    // These are plain pointers for showing the children; the editor's members go on owning them.
    for (juce::Component* child : std::initializer_list<juce::Component*> {
             &presetBox, &prevButton, &nextButton, &saveButton, &loadButton, &kitBox, &randomButton, &runButton,
             &clockBox, tempoKnob.get(), &styleBox, &barsBox, densityKnob.get(), variationKnob.get(), swingKnob.get(),
             &generateButton })
        addAndMakeVisible (child);
    clockAttachment = std::make_unique<ComboAttachment> (state, "clock", clockBox);
    styleAttachment = std::make_unique<ComboAttachment> (state, "style", styleBox);
    barsAttachment = std::make_unique<ComboAttachment> (state, "bars", barsBox);
    runAttachment = std::make_unique<ButtonAttachment> (state, "run", runButton);

    // Lanes.
    for (int lane = 0; lane < numLanes; ++lane)
    {
        auto& strip = lanes[(size_t) lane];
        const auto colour = laneColour (lane);
        strip.nameLabel.setText (laneName (lane), juce::dontSendNotification);
        strip.nameLabel.setFont (juce::Font (12.0f, juce::Font::bold));
        strip.nameLabel.setColour (juce::Label::textColourId, colour.brighter (0.25f));
        // The label reaches from 40 to 114 in the strip and the edit button sits at 96 to 114, so
        // the label must not take the mouse.
        strip.nameLabel.setInterceptsMouseClicks (false, false);
        strip.nameLabel.setBorderSize ({});
        addAndMakeVisible (strip.nameLabel);
        // Ids start at 1, which makes id 11 the eleventh choice, the number that the handler below
        // and tick both test for.
        strip.soundBox.addItemList (soundModelChoices (lane), 1);
        strip.soundBox.onChange = [this, lane] {
            // The panel opens by itself only when the eleventh choice is made and the lane holds
            // no sample yet. With one loaded, the edit button is the way in.
            if (lanes[(size_t) lane].soundBox.getSelectedId() == 11 && processor.getLaneSample (lane).sample == nullptr)
                samplePanel.showForLane (lane);
        };
        addAndMakeVisible (strip.soundBox);
        strip.soundAttachment = std::make_unique<ComboAttachment> (state, laneParameterId (lane, "model"), strip.soundBox);
        strip.editButton.tint = colour.brighter (0.3f);
        strip.editButton.setTooltip ("The lane's sample and its volume curve");
        strip.editButton.onClick = [this, lane] { toggleSamplePanel (lane); };
        // Added hidden: tick shows it once the eleventh sound is seen in the box.
        addChildComponent (strip.editButton);
        strip.muteButton.setClickingTogglesState (true);
        setButtonColours (strip.muteButton, muteRed);
        strip.muteButton.setTooltip ("Mute this lane");
        addAndMakeVisible (strip.muteButton);
        setButtonColours (strip.rndButton, accentGreen, true);
        strip.rndButton.setTooltip ("A new pattern for this lane alone");
        // One bit for one lane: lane 3 passes 8.
        strip.rndButton.onClick = [this, lane] { processor.regenerateLanes (1 << lane); };
        addAndMakeVisible (strip.rndButton);
        strip.topButton.setClickingTogglesState (true);
        setButtonColours (strip.topButton, accentCyan);
        strip.topButton.setTooltip ("Through the top bus: the phaser and the moving band-pass");
        addAndMakeVisible (strip.topButton);
        for (auto& knob : strip.knobs)
            addAndMakeVisible (*knob);
        strip.muteAttachment = std::make_unique<ButtonAttachment> (state, laneParameterId (lane, "mute"), strip.muteButton);
        strip.topAttachment = std::make_unique<ButtonAttachment> (state, laneParameterId (lane, "top"), strip.topButton);
    }
    addAndMakeVisible (stepGrid);
    // Added after the step grid so that it lies on top of it, and hidden until showForLane is
    // called for a lane.
    addChildComponent (samplePanel);

    // Effects.
    fxPresetBox.setTextWhenNothingSelected ("FX PRESET");
    for (int i = 0; i < numFxPresets; ++i)
        fxPresetBox.addItem (fxPresetName (i), i + 1);
    fxPresetBox.setTooltip ("The phaser, the band-pass, the delay and the drive set together");
    // Goes back to no selection after use, for the same reason as the kit box.
    fxPresetBox.onChange = [this] {
        const int id = fxPresetBox.getSelectedId();
        if (id >= 1 && id <= numFxPresets)
        {
            processor.applyFxPreset (id - 1);
            fxPresetBox.setSelectedId (0, juce::dontSendNotification);
        }
    };
    addAndMakeVisible (fxPresetBox);
    for (auto& knob : effectKnobs)
        addAndMakeVisible (*knob);
    addItems (filterRateBox, { "1/2 bar", "1 bar", "2 bars", "4 bars", "8 bars" });
    addItems (filterShapeBox, { "Sine", "Ramp", "Random" });
    addItems (delayTimeBox, { "1/16", "1/16 dot", "1/8", "1/8 dot", "1/4", "1/4 dot" });
    addItems (driveModeBox, { "Tube", "Tape", "Fuzz", "Crush" });
    for (auto* box : { &filterRateBox, &filterShapeBox, &delayTimeBox, &driveModeBox })
        addAndMakeVisible (box);
    pingButton.setClickingTogglesState (true);
    setButtonColours (pingButton, accentCyan);
    pingButton.setTooltip ("Ping-pong: the repeats cross from side to side");
    addAndMakeVisible (pingButton);
    // The order is that of the sections in layoutEffects, which places label s over section s.
    const char* const titles[5] = { "EFFECTS", "PHASER", "MOVING BAND-PASS", "DELAY", "DRIVE" };
    for (size_t i = 0; i < sectionLabels.size(); ++i)
    {
        auto& label = sectionLabels[i];
        label.setText (titles[i], juce::dontSendNotification);
        label.setFont (juce::Font (10.5f, juce::Font::bold));
        label.setColour (juce::Label::textColourId, c (titleText));
        label.setInterceptsMouseClicks (false, false);
        addAndMakeVisible (label);
    }
    filterRateAttachment = std::make_unique<ComboAttachment> (state, "filterRate", filterRateBox);
    filterShapeAttachment = std::make_unique<ComboAttachment> (state, "filterShape", filterShapeBox);
    delayTimeAttachment = std::make_unique<ComboAttachment> (state, "delayTime", delayTimeBox);
    driveModeAttachment = std::make_unique<ComboAttachment> (state, "driveMode", driveModeBox);
    pingAttachment = std::make_unique<ButtonAttachment> (state, "delayPing", pingButton);

    // A change of size calls resized, which reaches through the knob pointers, so this has to stay
    // behind their creation.
    setSize (1100, 620);
    // An interval of 33 ms gives about 30 calls a second.
    startTimer (33);
}

// Takes things down in the order of their dependence. The timer stops first so that no callback
// meets a half-emptied editor, then the attachments let go of controls that are still alive, and
// the look and feel is detached last.
BayrhythmEditor::~BayrhythmEditor()
{
    stopTimer();
    backgroundImage = {};
    grainTile = {};
    // A dialog that is still open loses its chooser here; its callback holds a SafePointer and not
    // a bare `this`.
    fileChooser.reset();
    clockAttachment.reset();
    styleAttachment.reset();
    barsAttachment.reset();
    filterRateAttachment.reset();
    filterShapeAttachment.reset();
    delayTimeAttachment.reset();
    driveModeAttachment.reset();
    runAttachment.reset();
    pingAttachment.reset();
    for (auto& strip : lanes)
    {
        strip.muteAttachment.reset();
        strip.topAttachment.reset();
        strip.soundAttachment.reset();
        for (auto& knob : strip.knobs)
            knob.reset();
    }
    for (auto& knob : effectKnobs)
        knob.reset();
    tempoKnob.reset();
    densityKnob.reset();
    variationKnob.reset();
    swingKnob.reset();
    setLookAndFeel (nullptr);
}

// Rebuilds the list with id = program number + 1, so program 4 has id 5. A program with an empty
// name is left out, but the ids of those after it do not shift.
void BayrhythmEditor::refreshPresetList()
{
    presetBox.clear (juce::dontSendNotification);
    juce::String lastHeading;
    for (int i = 0; i < processor.getNumPrograms(); ++i)
    {
        // Programs from numPrograms on have no category, so they follow the last group without a
        // heading of their own.
        const juce::String category = i < numPrograms ? programCategory (i) : "";
        if (category != lastHeading)
        {
            lastHeading = category;
            if (category.isNotEmpty())
                presetBox.addSectionHeading (category);
        }
        if (const auto name = processor.getProgramName (i); name.isNotEmpty())
            presetBox.addItem (name, i + 1);
    }
    // Set silently, as a notification would run onChange and load the current program once more.
    presetBox.setSelectedId (processor.getCurrentProgram() + 1, juce::dontSendNotification);
}

void BayrhythmEditor::stepProgram (int delta)
{
    const int n = processor.getNumPrograms();
    if (n <= 0)
        return;
    // The remainder is taken twice because C++ keeps the sign. With 20 programs, a step back from
    // 0 gives -1, then 19; a step on from 19 gives 20, then 0. The preset box is not touched here:
    // tick notices the new program and moves it.
    processor.setCurrentProgram (((processor.getCurrentProgram() + delta) % n + n) % n);
}

// A second click on the same lane's button closes the panel, while a click on another lane's
// button switches the open panel over to that lane.
void BayrhythmEditor::toggleSamplePanel (int lane)
{
    if (samplePanel.isVisible() && samplePanel.getLane() == lane)
        samplePanel.setVisible (false);
    else
        samplePanel.showForLane (lane);
}

//==============================================================================
void BayrhythmEditor::choosePresetToSave()
{
    // The chooser is kept in a member because launchAsync returns at once and the object has to
    // live on while the dialog is open.
    fileChooser = std::make_shared<juce::FileChooser> (
        "Save Bayrhythm preset",
        juce::File::getSpecialLocation (juce::File::userDocumentsDirectory).getChildFile ("Groove.bayrhythm"),
        "*.bayrhythm", true);
    // The window can be closed with the dialog still open; this pointer then becomes null, which
    // the callback tests.
    juce::Component::SafePointer<BayrhythmEditor> self (this);
    fileChooser->launchAsync (saveDialogFlags,
                              [self] (const juce::FileChooser& chooser) { presetSaveChosen (self, chooser.getResult()); });
}

// Runs once the dialog closes. An empty path means it was cancelled.
void BayrhythmEditor::presetSaveChosen (juce::Component::SafePointer<BayrhythmEditor> editor, const juce::File& file)
{
    if (editor == nullptr || file.getFullPathName().isEmpty())
        return;
    // The extension is forced, so a typed "Groove.txt" is written as "Groove.bayrhythm". The file
    // that gets written can thus differ from the one the dialog asked about.
    const auto target = file.withFileExtension (".bayrhythm");
    // Writes straight away if the name is the one the dialog returned, or if nothing stands at the
    // new name that could be lost.
    if (target == file || ! target.exists())
    {
        editor->writePreset (target);
        return;
    }
    // The dialog confirmed another name: replacing this one needs its own yes.
    juce::AlertWindow::showOkCancelBox (
        juce::MessageBoxIconType::QuestionIcon, "Replace preset",
        target.getFileName() + " already exists. Replace it?", "Replace", "Cancel", editor.getComponent(),
        juce::ModalCallbackFunction::create ([editor, target] (int result) {
            // The editor is tested again, since it may have been closed while the question was
            // open. A result of 0 is the Cancel answer.
            if (result != 0 && editor != nullptr)
                editor->writePreset (target);
        }));
}

bool BayrhythmEditor::writePreset (const juce::File& target)
{
    const bool written = processor.savePresetFile (target);
    // A successful save also clears the message of an earlier failure. The text shows in the
    // lanes' title strip, so repainting that strip is enough.
    statusMessage = written ? juce::String() : "Could not save " + target.getFileName();
    repaint (lanesTitleArea);
    return written;
}

void BayrhythmEditor::choosePresetToLoad()
{
    const auto documents = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
    fileChooser = std::make_shared<juce::FileChooser> ("Load Bayrhythm preset",
                                                       documents.isDirectory() ? documents : juce::File(),
                                                       "*.bayrhythm", true);
    juce::Component::SafePointer<BayrhythmEditor> self (this);
    fileChooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                              [self] (const juce::FileChooser& chooser) { presetLoadChosen (self, chooser.getResult()); });
}

void BayrhythmEditor::presetLoadChosen (juce::Component::SafePointer<BayrhythmEditor> editor, const juce::File& file)
{
    if (editor == nullptr || file.getFullPathName().isEmpty() || ! file.existsAsFile())
        return;
    // Bounded read, safe parse, and only a tree of our own root is applied.
    // A file past the size bound is named; any other failure changes nothing
    // and says nothing.
    if (file.getSize() > BayrhythmProcessor::maxPresetFileBytes)
    {
        // Uses the same message and the same title strip as a failed save.
        editor->statusMessage = file.getFileName() + " is too large for a preset (over 128 MB)";
        editor->repaint (editor->lanesTitleArea);
        return;
    }
    editor->processor.loadPresetFile (file);
}

void BayrhythmEditor::showRandomizeMenu()
{
    juce::PopupMenu menu;
    menu.addSectionHeader ("Randomize");
    const char* const items[7] = { "Everything", "The groove (style, feel, steps)", "The kit", "The sounds (every lane)",
                                   "The effects", "The mix (levels, pans, sends)", "A preset" };
    // Ids run from 1 to 7 in the order of `items`, with the last one set apart by the separator.
    // randomizeChosen passes the id minus one to the processor, so a change of order here changes
    // what each entry does.
    for (int i = 0; i < 6; ++i)
        menu.addItem (i + 1, items[i]);
    menu.addSeparator();
    menu.addItem (7, items[6]);
    juce::Component::SafePointer<BayrhythmEditor> self (this);
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&randomButton),
                        [self] (int result) { randomizeChosen (self, result); });
}

void BayrhythmEditor::randomizeChosen (juce::Component::SafePointer<BayrhythmEditor> editor, int menuResult)
{
    // Closing the menu without a choice gives 0.
    if (editor == nullptr || menuResult <= 0)
        return;
    editor->processor.randomize (menuResult - 1);
}

//==============================================================================
void BayrhythmEditor::tick()
{
    bool dirty = false;
    for (int lane = 0; lane < numLanes; ++lane)
    {
        auto& strip = lanes[(size_t) lane];
        // Any difference in the count lights the lane, so several hits between two ticks give one
        // flash.
        if (const int hits = processor.getLaneHitCount (lane); hits != strip.lastHitCount)
        {
            strip.lastHitCount = hits;
            strip.flash = 1.0f;
            dirty = true;
        }
        else if (strip.flash > 0.0f)
        {
            // From 1.0 in steps of 0.12, the light is at 0.04 after eight ticks and out at the
            // ninth. The jmax stops it at exactly 0, which ends the repainting.
            strip.flash = juce::jmax (0.0f, strip.flash - 0.12f);
            dirty = true;
        }
        // Comparing with the last index seen catches a new sound however the box came to change,
        // and leaves the button alone on the other ticks.
        if (const int id = strip.soundBox.getSelectedId(); id - 1 != strip.lastSoundIndex)
        {
            strip.lastSoundIndex = id - 1;
            strip.editButton.setVisible (id == 11);
        }
    }
    // Catches a program change that did not come from the box, such as a step with the arrow
    // buttons, and sets the box silently so that the program is not loaded again.
    if (const int program = processor.getCurrentProgram(); program != lastProgram)
    {
        lastProgram = program;
        presetBox.setSelectedId (program + 1, juce::dontSendNotification);
    }
    processor.purgeRetiredSamples();
    if (dirty)
        for (const auto& led : ledAreas)
            repaint (led.expanded (4));
}

//==============================================================================
void BayrhythmEditor::resized()
{
    // Header and effects are cut off at fixed heights and the lanes get what is left. At 1100 by
    // 620 the inside is 608 high, and 608 - 64 - 6 - 110 - 6 leaves 422 for the lanes.
    auto content = getLocalBounds().reduced (6);
    headerArea = content.removeFromTop (64);
    content.removeFromTop (juce::jmin (6, content.getHeight()));
    fxArea = content.removeFromBottom (110);
    content.removeFromBottom (juce::jmin (6, content.getHeight()));
    lanesArea = content;
    // Only marks the images as out of date; they are drawn again when next asked for, so several
    // changes of size in a row cost one rebuild.
    backgroundStale = true;
    layoutHeader();
    layoutLanes();
    layoutEffects();
}

// Places blocks from left to right with a running x, so the order of the calls is the order on
// screen.
void BayrhythmEditor::layoutHeader()
{
    const auto inner = headerArea.reduced (12, 7);
    const int right = inner.getRight(), top = inner.getY(), fullH = inner.getHeight();
    // Two rows of 22 with 4 between them fit the inner height of 50. If the header gets lower, the
    // second row shrinks down to nothing.
    const int row1 = top, rowH = juce::jmin (22, fullH), row2 = top + 26, row2H = juce::jmax (0, juce::jmin (22, fullH - 26));
    int x = inner.getX();
    logoArea = takeLeft (x, right, top, 156, fullH);
    skip (x, right, 6);
    const auto preset = takeLeft (x, right, top, 214, fullH);
    prevButton.setBounds (preset.getX(), row1, juce::jmin (22, preset.getWidth()), rowH);
    nextButton.setBounds (juce::jmax (preset.getX(), preset.getRight() - 22), row1, juce::jmin (22, preset.getWidth()), rowH);
    // Of the block's 214 pixels, each arrow button takes 22 with a gap of 3, which leaves 164 for
    // the box.
    presetBox.setBounds (preset.getX() + 25, row1, juce::jmax (0, preset.getWidth() - 50), rowH);
    // Half is 105, so Save, a gap of 4 and Load make up the 214 again.
    const int half = juce::jmin (preset.getWidth(), 214 / 2 - 2);
    saveButton.setBounds (preset.getX(), row2, half, row2H);
    loadButton.setBounds (preset.getX() + half + 4, row2, juce::jmax (0, preset.getWidth() - half - 4), row2H);
    // One block with two controls stacked on the header's two rows; `full` below gives one control
    // the whole height.
    const auto column = [&] (int width, juce::Component& first, juce::Component& second) {
        skip (x, right, 8);
        const auto area = takeLeft (x, right, top, width, fullH);
        first.setBounds (area.getX(), row1, area.getWidth(), rowH);
        second.setBounds (area.getX(), row2, area.getWidth(), row2H);
    };
    const auto full = [&] (int width, juce::Component& c) {
        skip (x, right, 8);
        c.setBounds (takeLeft (x, right, top, width, fullH));
    };
    column (104, kitBox, randomButton);
    column (84, runButton, clockBox);
    full (44, *tempoKnob);
    column (100, styleBox, barsBox);
    full (46, *densityKnob);
    full (50, *variationKnob);
    full (44, *swingKnob);
    skip (x, right, 8);
    // Generate gets whatever width the fixed blocks leave, which is 152 pixels at a window width
    // of 1100.
    generateButton.setBounds (x, top, juce::jmax (0, right - x), fullH);
}

// Places the strips' controls at fixed offsets, the left ones counted from x0 and the knobs and
// TOP button from the right edge R. The step grid takes the width between them.
void BayrhythmEditor::layoutLanes()
{
    const int X = lanesArea.getX(), Y = lanesArea.getY(), Wl = lanesArea.getWidth(), Hl = lanesArea.getHeight();
    lanesTitleArea = { X, Y, Wl, juce::jmin (22, Hl) };
    const int x0 = X + 10, w0 = juce::jmax (0, Wl - 20), R = x0 + w0;
    // r is the height of a row and c the middle of its visible part. With 422 for the lanes, r is
    // 392 / 8 = 49 and c is 47 / 2 = 23, both in whole pixels.
    const int r = juce::jmax (0, Hl - 30) / 8, c = (r - 2) / 2;
    // Exactly eight rows high, so that the grid's lanes line up with the strips. The 546 is 252 on
    // the left plus 294 on the right, which ends the grid 10 pixels before the first knob.
    stepGrid.setBounds (x0 + 252, Y + 25, juce::jmax (0, w0 - 546), 8 * r);
    // Covers the grid with 3 pixels to spare on each side, so the grid is hidden while the panel
    // is open.
    samplePanel.setBounds (stepGrid.getBounds().expanded (3));
    for (int i = 0; i < numLanes; ++i)
    {
        auto& strip = lanes[(size_t) i];
        const int top = Y + 25 + i * r;
        // Two pixels shorter than the row's step, which leaves a gap between neighbouring lanes.
        laneRowAreas[(size_t) i] = { x0 - 5, top, w0 + 10, juce::jmax (0, r - 2) };
        ledAreas[(size_t) i] = { x0 + 3, top + c - 3, 6, 6 };
        strip.muteButton.setBounds (x0 + 14, top + c - 11, 22, 22);
        strip.nameLabel.setBounds (x0 + 40, top + c - 9, 74, 18);
        strip.editButton.setBounds (x0 + 96, top + c - 9, 18, 18);
        strip.soundBox.setBounds (x0 + 117, top + c - 11, 94, 22);
        strip.rndButton.setBounds (x0 + 214, top + c - 11, 34, 22);
        for (int j = 0; j < 6; ++j)
            strip.knobs[(size_t) j]->setBounds (R - 284 + 40 * j, top + 2, 36, juce::jmax (0, r - 6));
        strip.topButton.setBounds (R - 42, top + c - 11, 42, 22);
    }
}

// Places five sections side by side, each with its own running position `cx`, so that a control is
// cut at its section's end and cannot reach into the next.
void BayrhythmEditor::layoutEffects()
{
    const int X = fxArea.getX(), Y = fxArea.getY(), Wf = fxArea.getWidth();
    fxTitleArea = { X, Y, Wf, juce::jmin (22, fxArea.getHeight()) };
    const int right = X + 14 + juce::jmax (0, Wf - 28), y1 = Y + 27, y2 = y1 + 28;
    int x = X + 14;
    // Each width is the sum of its section's parts: the band-pass has four knobs of 48, a gap of 4
    // and boxes of 100, which make 296; the delay has 92 + 8 + 3 * 48 = 244. The last entry is not
    // used as a width, since the fifth section takes the rest.
    const int widths[5] = { 120, 100, 296, 244, 0 };
    for (size_t s = 0; s < 5; ++s)
    {
        const int width = s == 4 ? juce::jmax (0, right - x) : juce::jmin (widths[s], juce::jmax (0, right - x));
        const int end = x + width;
        sectionLabels[s].setBounds (x, Y, width, 22);
        int cx = x;
        // `index` refers to the knob table in the constructor. Each call moves `cx` on, so knobs
        // stand in the order in which they are asked for.
        const auto knob = [&] (size_t index, int y) { effectKnobs[index]->setBounds (takeLeft (cx, end, y, 48, 58)); };
        switch (s)
        {
            case 0:
                // The box is placed from x without moving `cx`, so the volume knob starts at the
                // same left edge, below it.
                fxPresetBox.setBounds (x, y1, juce::jmin (120, width), 22);
                knob (12, y1 + 24);
                break;
            case 1:
                knob (0, y1);
                knob (1, y1);
                break;
            case 2:
                for (size_t k = 2; k < 6; ++k)
                    knob (k, y1);
                skip (cx, end, 4);
                filterRateBox.setBounds (takeLeft (cx, end, y1, 100, 22));
                // Takes over the left edge and width of the box above, 28 pixels further down, so
                // both are cut alike in a narrow window.
                filterShapeBox.setBounds (filterRateBox.getBounds().withY (y2));
                break;
            case 3:
                delayTimeBox.setBounds (takeLeft (cx, end, y1, 92, 22));
                pingButton.setBounds (delayTimeBox.getBounds().withY (y2));
                skip (cx, end, 8);
                for (size_t k = 6; k < 9; ++k)
                    knob (k, y1);
                break;
            default:
                driveModeBox.setBounds (takeLeft (cx, end, y1, 80, 22));
                skip (cx, end, 8);
                for (size_t k = 9; k < 12; ++k)
                    knob (k, y1);
                break;
        }
        // 16 pixels separate two sections. Held at the right edge, x leaves a width of 0 to the
        // sections that no longer fit.
        x = juce::jmin (right, end + 16);
    }
}

//==============================================================================
const juce::Image& BayrhythmEditor::getBackgroundImage()
{
    if (backgroundStale)
        rebuildBackground();
    return backgroundImage;
}

// Shares the flag and the rebuild with the background, so asking for either image renews both.
const juce::Image& BayrhythmEditor::getGrainTile()
{
    if (backgroundStale)
        rebuildBackground();
    return grainTile;
}

// Draws the wavy lines of the background and the speckled tile for the panels into images, so that
// paint does not have to repeat the costly strokes.
void BayrhythmEditor::rebuildBackground()
{
    backgroundStale = false;
    // An image needs at least one pixel each way, and the editor can still have no size.
    const int W = juce::jmax (1, getWidth()), H = juce::jmax (1, getHeight());
    backgroundImage = juce::Image (juce::Image::RGB, W, H, true);
    {
        juce::Graphics g (backgroundImage);
        g.setGradientFill (juce::ColourGradient (c (window).brighter (0.12f), 0.0f, 0.0f, c (window).darker (0.3f), 0.0f,
                                                 (float) getHeight(), false));
        g.fillAll();
        // The fixed seed gives the same pattern at each rebuild, so the lines do not jump when the
        // window changes size.
        brimvale::Lcg48 random (4711);
        for (int line = 0; line < 260; ++line)
        {
            float r[7];
            // Seven numbers are drawn for each line, in a fixed order and whatever the outcome, so
            // line n keeps its numbers at any window size.
            for (auto& v : r)
                v = random.nextFloat();
            // For draws from 0 to 1, the height lies anywhere in the window, the swing is 2 to 8
            // pixels, the wave 180 to 600 pixels long and the phase about one full turn.
            const float y0 = (float) getHeight() * r[0], A = r[1] * 6.0f + 2.0f, L = r[2] * 420.0f + 180.0f,
                        P = r[3] * 6.28f;
            const auto colour = r[4] < 0.4f ? juce::Colour (0xff6b4a33) : juce::Colours::black;
            juce::Path path;
            path.startNewSubPath (0.0f, y0);
            // A point every 12 pixels is close enough for waves at least 180 long to look smooth.
            for (int x = 0; x <= getWidth(); x += 12)
                path.lineTo ((float) x, std::sin ((float) x / L * 6.28f + P) * A + y0);
            g.setColour (colour.withAlpha (r[5] * 0.1f + 0.05f));
            g.strokePath (path, juce::PathStrokeType (r[6] * 1.6f + 0.6f, juce::PathStrokeType::mitered,
                                                      juce::PathStrokeType::butt));
        }
    }
    grainTile = juce::Image (juce::Image::ARGB, 96, 96, true);
    brimvale::Lcg48 grain (17);
    for (int y = 0; y < 96; ++y)
        for (int x = 0; x < 96; ++x)
        {
            // One number gives both shade and strength: 0.9 is white at an alpha of 0.1, 0.1 is
            // black at the same alpha, and 0.5 is fully clear.
            const float r = grain.nextFloat();
            grainTile.setPixelAt (x, y, (r < 0.5f ? juce::Colours::black : juce::Colours::white)
                                            .withAlpha (std::abs (r - 0.5f) * 0.25f));
        }
}

// Draws from back to front: shadow, body, grain, light upper edge and outline. A different order
// would bury the finer layers under the body's gradient.
void BayrhythmEditor::drawPanel (juce::Graphics& g, juce::Rectangle<int> area) const
{
    const auto a = area.toFloat();
    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 115));
    // The shadow sits lower and slightly wider than the panel, so it shows along the bottom and
    // the sides once the body covers the rest.
    g.fillRoundedRectangle (a.getX() - 1.0f, a.getY() + 2.0f, a.getWidth() + 2.0f, a.getHeight() + 2.0f, 2.5f);
    g.setGradientFill (juce::ColourGradient (c (panelTop), a.getX(), a.getY(), c (panelBottom).darker (0.15f), a.getX(),
                                             a.getBottom(), false));
    g.fillRoundedRectangle (a, 2.5f);
    if (grainTile.isValid())
    {
        // The tiles are anchored at the editor's origin and not at the panel's, so the grain runs
        // on from one panel to the next.
        g.setTiledImageFill (grainTile, 0, 0, 0.6f);
        g.fillRoundedRectangle (a, 2.5f);
    }
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 31));
    g.drawLine (a.getX() + 2.5f, a.getY() + 1.0f, a.getRight() - 2.5f, a.getY() + 1.0f, 1.0f);
    g.setColour (c (outline));
    // Moving in by half a pixel puts the thin line on the panel's own edge pixels.
    g.drawRoundedRectangle (a.getX() + 0.5f, a.getY() + 0.5f, juce::jmax (0.0f, a.getWidth() - 1.0f),
                            juce::jmax (0.0f, a.getHeight() - 1.0f), 2.5f, 1.2f);
}

namespace
{
// Darkens the strip and closes it with a dark line over a light one, which looks like a groove cut
// into the panel.
void drawTitleStrip (juce::Graphics& g, juce::Rectangle<int> area)
{
    const int x = area.getX(), y = area.getY(), w = juce::jmax (0, area.getWidth() - 2), h = area.getHeight();
    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 82));
    g.fillRect (x + 1, y + 1, w, juce::jmax (0, h - 2));
    g.setColour (c (outline));
    g.fillRect (x + 1, y + h - 2, w, 1);
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 15));
    g.fillRect (x + 1, y + h - 1, w, 1);
}
} // namespace

void BayrhythmEditor::paint (juce::Graphics& g)
{
    // Must come before the panels, because drawPanel reads the grain tile directly without
    // checking the flag.
    if (backgroundStale)
        rebuildBackground();
    if (backgroundImage.isValid())
        g.drawImageAt (backgroundImage, 0, 0);
    else
        g.fillAll (c (window));
    drawPanel (g, headerArea);
    drawPanel (g, lanesArea);
    drawPanel (g, fxArea);

    // Logo.
    const juce::Font logoFont (25.0f, juce::Font::bold);
    g.setFont (logoFont);
    const auto logo = logoArea.toFloat();
    // Measured with the space, so the second word starts one space after the first.
    const float m = logoFont.getStringWidthFloat ("Bay ");
    // Each word is drawn twice, first in dark and 1.2 pixels lower as its shadow, then in its
    // colour on top.
    const auto word = [&g] (const char* text, juce::Rectangle<float> area, juce::Colour colour) {
        g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 140));
        g.drawText (text, area.translated (0.0f, 1.2f), juce::Justification::centredLeft, false);
        g.setColour (colour);
        g.drawText (text, area, juce::Justification::centredLeft, false);
    };
    word ("Bay", logo, c (accentCyan));
    word ("rhythm", { logo.getX() + m, logo.getY(), juce::jmax (0.0f, logo.getWidth() - m), logo.getHeight() },
          c (warmText));

    // Lane titles, column headers and the grid's hint.
    drawTitleStrip (g, lanesTitleArea);
    const int ty = lanesTitleArea.getY(), th = lanesTitleArea.getHeight();
    g.setFont (juce::Font (10.0f, juce::Font::bold));
    g.setColour (c (titleText));
    // The titles take their places from the controls of the first lane, so they follow any change
    // in layoutLanes.
    g.drawText ("LANES", lanes[0].muteButton.getX(), ty, 120, th, juce::Justification::centredLeft, true);
    const char* const columns[6] = { "Level", "Tune", "Decay", "Tone", "Pan", "Send" };
    for (size_t j = 0; j < 6; ++j)
    {
        const auto k = lanes[0].knobs[j]->getBounds();
        // Four pixels more on each side give the title 44 pixels over a knob of 36.
        g.drawText (columns[j], k.getX() - 4, ty, k.getWidth() + 8, th, juce::Justification::centred, true);
    }
    g.drawText ("TOP", lanes[0].topButton.getX(), ty, lanes[0].topButton.getWidth(), th, juce::Justification::centred,
                true);
    g.setFont (juce::Font (10.0f));
    // A message from saving or loading takes the place of the hint until it is cleared.
    if (statusMessage.isNotEmpty())
    {
        g.setColour (c (muteRed));
        g.drawText (statusMessage, stepGrid.getX(), ty, stepGrid.getWidth(), th, juce::Justification::centredLeft, true);
    }
    else
        // Squeezed into the step grid's width rather than cut.
        g.drawFittedText ("STEPS   tap: on (as loud as the height you tap)   drag up / down: louder / softer   drag "
                          "across: paint   long-press: second note",
                          stepGrid.getX(), ty, stepGrid.getWidth(), th, juce::Justification::centredLeft, 1);

    for (int i = 0; i < numLanes; ++i)
    {
        const auto row = laneRowAreas[(size_t) i];
        const auto colour = laneColour (i);
        // Only 5 percent of the lane's colour goes into the row, while the bar at its left edge
        // shows it in full.
        g.setColour (c (panelBottom).darker (0.22f).interpolatedWith (colour, 0.05f));
        g.fillRect (row);
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 13));
        g.fillRect (row.getX(), row.getY(), row.getWidth(), 1);
        g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 102));
        g.fillRect (row.getX(), row.getBottom() - 1, row.getWidth(), 1);
        g.setColour (colour);
        g.fillRect (row.getX(), row.getY(), juce::jmin (4, row.getWidth()), row.getHeight());
    }
    for (int j = 0; j < numLanes; ++j)
    {
        const auto led = ledAreas[(size_t) j].toFloat();
        const auto colour = laneColour (j);
        const float f = lanes[(size_t) j].flash;
        if (f > 0.01f)
        {
            g.setColour (colour.withAlpha (f * 0.4f));
            // The glow grows and fades with the flash, from 2.5 pixels at 1.0 to nothing, and
            // stays inside the margin that tick repaints.
            g.fillRect (led.expanded (2.5f * f));
        }
        // A flash of 0 gives the dark tone, 1 the bright one, and 0.5 the colour halfway between.
        g.setColour (colour.darker (0.6f).interpolatedWith (colour.brighter (0.5f), f));
        g.fillRect (led);
        g.setColour (c (outline));
        g.drawRect (led, 0.8f);
    }

    drawTitleStrip (g, fxTitleArea);
    // Starts at the second section, since a line is drawn to the left of a section and the first
    // one has no neighbour there. Eight pixels to the left is the middle of the 16 that
    // layoutEffects leaves between two sections.
    for (size_t s = 1; s < sectionLabels.size(); ++s)
    {
        const int lx = sectionLabels[s].getX(), top = fxTitleArea.getBottom() + 2,
                  height = juce::jmax (0, fxArea.getBottom() - 6 - top);
        g.setColour (c (outline).withAlpha ((juce::uint8) 204));
        g.fillRect (lx - 8, top, 1, height);
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 15));
        g.fillRect (lx - 7, top, 1, height);
    }
}
} // namespace brvl_bayrhythm
