/*
 * Builds the plugin window's controls, binds them to the parameters and shows those that belong to
 * the current mode. The constructor's order matters: boxes get their items, then bindings select
 * among them, then the refresh functions derive visibility, colours and the info line from
 * parameter values. A mode change from outside arrives as a flag, which the keyboard's tick turns
 * into a refresh on the message thread. Recording runs beside this: a timer collects the take, and
 * stopping it leads to a file dialog that answers later.
 */
#include "hosted/chordwick/interface/ChordwickEditor.h"

#include "engine/NoteNames.h"
#include "hosted/chordwick/interface/ChordwickStyle.h"
#include "hosted/chordwick/modules/ChordwickStageParams.h"

namespace brvl_chordwick
{
namespace
{
using Colour = juce::Colour;
constexpr juce::uint32 background = palette::background, band = palette::band, dim = palette::dim,
                       text = palette::text, manualAccent = palette::manual, scaleAccent = palette::scale,
                       customAccent = palette::custom, previewColour = palette::preview, recordColour = palette::record;

// The cast selects the overload that takes a byte from 0 to 255; the other one takes a float from
// 0 to 1. An alpha of 0x33 is 51 of 255, or 20 per cent.
Colour withAlphaByte (juce::uint32 argb, int alpha) { return Colour (argb).withAlpha ((juce::uint8) alpha); }

// Sets the off colours alone, which is enough for buttons that do not toggle when clicked.
void styleButton (juce::TextButton& b, juce::uint32 colour, int alpha, juce::uint32 textColour)
{
    b.setColour (juce::TextButton::buttonColourId, withAlphaByte (colour, alpha));
    b.setColour (juce::TextButton::textColourOffId, Colour (textColour));
}

// The fallback of the proposed recording name when there is no desktop.
juce::File startingFolder()
{
    const auto documents = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
    return documents.isDirectory() ? documents : juce::File::getSpecialLocation (juce::File::userHomeDirectory);
}
} // namespace

// Without a documents folder the result is an empty File, which leaves the starting place to the
// dialog; startingFolder falls back on the home folder instead.
juce::File presetChooserFolder()
{
    const auto documents = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
    return documents.isDirectory() ? documents : juce::File();
}

// Only the save flags ask before an existing file is replaced. The functions that receive the
// chosen file ask no question of their own.
int chooserFlags (bool save)
{
    return (save ? juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::warnAboutOverwriting
                 : juce::FileBrowserComponent::openMode)
           | juce::FileBrowserComponent::canSelectFiles;
}

namespace
{
// Indexed by the scale number, like scaleNames, scaleDegrees and scaleOffsets, so the order has to
// match theirs. A larger scaleCount without a new name here would leave a null entry at the end.
const char* const scaleInfoNames[scaleCount] = { "major",         "minor",           "penta major",    "penta minor",
                                                 "lydian",        "mixolydian",      "dorian",         "phrygian",
                                                 "locrian",       "harmonic minor",  "melodic minor",  "lydian dom.",
                                                 "phrygian dom.", "altered",         "whole tone",     "blues",
                                                 "neapolitan maj.", "neapolitan min." };
// Indexed by the harmony number. The position plus one is the step in scale degrees that
// refreshScaleInfo uses: "tertian" is at 1 and steps by 2.
const char* const harmonyInfoNames[6] = { "secundal", "tertian", "quartal", "quintal", "sextal", "septimal" };
} // namespace

//==============================================================================
NoteColourPopup::NoteColourPopup (ChordwickEditor& e, int pc, juce::Colour current)
    : selector (juce::ColourSelector::showColourAtTop | juce::ColourSelector::showSliders
                    | juce::ColourSelector::showColourspace,
                4, 0),
      editor (&e), pitchClass (pc)
{
    addAndMakeVisible (selector);
    setSize (280, 260);
    // Set without notification and before the listener is added, so opening the popup does not
    // write the colour back to the parameter.
    selector.setCurrentColour (current, juce::dontSendNotification);
    selector.addChangeListener (this);
}

NoteColourPopup::~NoteColourPopup() { selector.removeChangeListener (this); }

void NoteColourPopup::resized() { selector.setBounds (getLocalBounds()); }

void NoteColourPopup::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // The popup sits in a call-out box on the desktop and can outlast the editor, in which case
    // the pointer is null and the change is dropped. The mask removes the alpha byte: 0xFFE0AF68
    // becomes 0xE0AF68.
    if (auto* e = editor.getComponent())
        e->setNoteColour (pitchClass, selector.getCurrentColour().getARGB() & 0xFFFFFFu);
}

//==============================================================================
ChordwickEditor::ChordwickEditor (ChordwickProcessor& p) : juce::AudioProcessorEditor (p), processor (p), keyboard (p)
{
    // The box is asynchronous, so a function that reports a failure through it goes on at once and
    // does not wait for the user's click.
    showMessage = [] (juce::MessageBoxIconType icon, const juce::String& title, const juce::String& message) {
        juce::AlertWindow::showMessageBoxAsync (icon, title, message);
    };
    setResizable (true, true);
    setResizeLimits (editorMinWidth, editorMinHeight, editorMaxWidth, editorMaxHeight);
    addAndMakeVisible (keyboard);
    keyboard.onTick = [this] { runPendingRefresh(); };
    buildTopBar();
    buildManualRows();
    buildScalePanel();
    buildAnimationPanel (scaleAnimation);
    buildAnimationPanel (manualAnimation);
    buildCustomRows();
    buildAnimationPanel (customAnimation);
    // Has to follow the build steps. A ComboBoxBinding selects by item position as soon as it is
    // made, which needs a filled box, and that first selection already runs the onChange handlers
    // set while building.
    attachParameters();
    for (auto* panel : { &scaleAnimation, &manualAnimation, &customAnimation })
        panel->refreshRateChoice();
    // The picker box has no binding in attachParameters, so its items and its selection are taken
    // from the parameters here.
    rebuildInversionPicker();
    refreshModePanels();
    refreshPickerVisibility();
    refreshScaleInfo();
    // setSize leads to resized, so it waits until the controls have been created and their
    // visibility settled.
    setSize (editorWidth, editorHeight);
    processor.getValueTreeState().addParameterListener ("mode", this);
}

ChordwickEditor::~ChordwickEditor()
{
    // parameterChanged may be called on another thread, so the editor is taken off the list before
    // its members start to go away.
    processor.getValueTreeState().removeParameterListener ("mode", this);
    recorderTimer.stopTimer();
    // A take left running would go on filling the queue for nobody and hand
    // its stale events to the next editor.
    if (processor.recording.load())
    {
        // Both the encoded bytes and the returned message are dropped: closing the editor ends a
        // running take without offering a file.
        juce::MemoryBlock unused;
        take.finish (processor, unused);
    }
    // The colour box is a desktop window of its own and would otherwise stay open after the editor
    // has closed.
    if (auto* box = colourBox.getComponent())
        box->dismiss();
}

void ChordwickEditor::parameterChanged (const juce::String& parameterID, float)
{
    // May come on the audio thread: only a flag, which the keyboard's
    // redraw tick picks up on the message thread.
    if (parameterID == "mode")
        modeChanged.store (true);
}

void ChordwickEditor::runPendingRefresh()
{
    // The exchange reads and clears the flag in one step. Several changes before a tick cost one
    // refresh, and a change that arrives just after the exchange raises the flag again for the
    // next tick.
    if (modeChanged.exchange (false))
        refreshModePanels();
}

void ChordwickEditor::setIntParameter (const juce::String& id, int value)
{
    // An id that is missing or belongs to another parameter type gives null, and the call then
    // does nothing. Assigning to the parameter notifies the host only if the value differs; since
    // this runs on the message thread, a bound control follows at once.
    if (auto* p = dynamic_cast<juce::AudioParameterInt*> (processor.getValueTreeState().getParameter (id)))
        *p = value;
}

void ChordwickEditor::setBoolParameter (const juce::String& id, bool value)
{
    if (auto* p = dynamic_cast<juce::AudioParameterBool*> (processor.getValueTreeState().getParameter (id)))
        *p = value;
}

//==============================================================================
void ChordwickEditor::buildTopBar()
{
    previewButton.setClickingTogglesState (true);
    previewButton.setColour (juce::TextButton::buttonColourId, Colour (previewColour).withAlpha (0.15f));
    previewButton.setColour (juce::TextButton::buttonOnColourId, Colour (previewColour).withAlpha (0.85f));
    previewButton.setColour (juce::TextButton::textColourOffId, Colour (previewColour));
    previewButton.setColour (juce::TextButton::textColourOnId, Colour (background));
    // The state lives in the processor, so a newly opened editor takes the button's position from
    // there. Nothing needs to be notified, because the flag already has this value.
    previewButton.setToggleState (processor.previewEnabled.load(), juce::dontSendNotification);
    previewButton.onClick = [this] { processor.previewEnabled.store (previewButton.getToggleState()); };
    addAndMakeVisible (previewButton);

    recordButton.setClickingTogglesState (true);
    recordButton.setColour (juce::TextButton::buttonColourId, Colour (recordColour).withAlpha (0.15f));
    recordButton.setColour (juce::TextButton::buttonOnColourId, Colour (recordColour).withAlpha (0.8f));
    recordButton.setColour (juce::TextButton::textColourOffId, Colour (recordColour));
    recordButton.setColour (juce::TextButton::textColourOnId, Colour (background));
    recordButton.onClick = [this] {
        // The button toggles itself before onClick runs, so true here means that it has just been
        // switched on.
        if (recordButton.getToggleState())
            startRecording();
        else
            stopRecordingAndExport();
    };
    // Set before the check below, which may start the timer at once.
    recorderTimer.tick = [this] { onRecorderTick(); };
    // A take that is still running (an earlier editor was closed while it
    // ran) is shown, and collected from here on.
    if (processor.recording.load())
    {
        recordButton.setToggleState (true, juce::dontSendNotification);
        recorderTimer.startTimer (recorderDrainMs);
    }
    addAndMakeVisible (recordButton);

    titleLabel.setText ("Chordwick", juce::dontSendNotification);
    titleLabel.setFont (juce::Font (20.0f, juce::Font::bold));
    titleLabel.setJustificationType (juce::Justification::centredLeft);
    titleLabel.setColour (juce::Label::textColourId, Colour (text));
    titleLabel.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (titleLabel);

    // 0, 1 and 2 are the values of the mode parameter for manual, scale and custom.
    // refreshModePanels and currentAnimation test for the same numbers.
    manualButton.onClick = [this] { setMode (0); };
    scaleButton.onClick = [this] { setMode (1); };
    customButton.onClick = [this] { setMode (2); };
    for (auto* b : { &manualButton, &scaleButton, &customButton })
        addAndMakeVisible (b);

    styleButton (randomButton, customAccent, 0x4C, customAccent);
    randomButton.onClick = [this] { randomizeAllRows(); };
    addAndMakeVisible (randomButton);
    styleButton (saveButton, manualAccent, 0x33, manualAccent);
    styleButton (loadButton, 0xFF2AC3DE, 0x33, 0xFF2AC3DE);
    saveButton.onClick = [this] {
        // Capturing `this` is enough here, because launchChooser runs the function only if the
        // editor still exists when the dialog answers.
        launchChooser ("Save Preset", "*.cwstate", true, [this] (const juce::File& f) { savePresetChosen (f); });
    };
    loadButton.onClick = [this] {
        launchChooser ("Load Preset", "*.cwstate", false, [this] (const juce::File& f) { loadPresetChosen (f); });
    };
    addAndMakeVisible (saveButton);
    addAndMakeVisible (loadButton);

    struct SliderRow
    {
        Captioned& c;
        const char* caption;
        juce::uint32 captionColour;
        double min, max, step;
        const char* suffix;
        juce::uint32 accent;
    };
    // The shifted byte is the alpha in front of an RGB value: 0xD9 and 0xE0AF68 make 0xD9E0AF68,
    // about 85 per cent opaque.
    const SliderRow sliders[] = {
        { humanizeTime, "Humanize Time", dim, 0, 200, 1, " ms", customAccent },
        { humanizeVel, "Humanize Vel", dim, 0, 100, 1, "", scaleAccent },
        { transpose, "Transpose", (0xD9u << 24) | 0xE0AF68u, -12, 12, 1, " st", 0xFFE0AF68 },
        { scaleTranspose, "Scale Transp.", (0xD9u << 24) | 0x9ECE6Au, -12, 12, 1, "", scaleAccent },
        { decayLength, "Decay Length", (0xD9u << 24) | 0x2AC3DEu, 0, 10, 0.01, " s", 0xFF2AC3DE },
    };
    for (const auto& s : sliders)
    {
        s.c.caption.setText (s.caption, juce::dontSendNotification);
        s.c.caption.setFont (juce::Font (11.0f, juce::Font::bold));
        s.c.caption.setColour (juce::Label::textColourId, Colour (s.captionColour));
        s.c.caption.setJustificationType (juce::Justification::centredRight);
        addAndMakeVisible (s.c.caption);
        // Holds until attachParameters runs, where SliderBinding replaces it with the parameter's
        // own range. It stays in force if the parameter id is not found.
        s.c.slider.setRange (s.min, s.max, s.step);
        s.c.slider.setTextValueSuffix (s.suffix);
        styleSlider (s.c.slider, s.accent);
        addAndMakeVisible (s.c.slider);
    }
}

void ChordwickEditor::buildManualRows()
{
    for (auto* h : { &semitonesHeader, &octavesHeader })
    {
        styleCaption (*h, h == &semitonesHeader ? "Semitones" : "Octaves", dim, true, juce::Justification::centred);
        h->setFont (juce::Font (11.0f, juce::Font::bold));
        addAndMakeVisible (*h);
    }
    for (int i = 0; i < manualRows; ++i)
    {
        auto& row = rows[i];
        styleToggle (row.enabledToggle, manualAccent);
        // JUCE also fires this for hover and press, not just for a toggle, so refreshManualRow
        // must stay a plain function of the toggle state that can run any number of times.
        row.enabledToggle.onStateChange = [this, i] { refreshManualRow (i); };
        styleCaption (row.nameLabel, "Note " + juce::String (i + 1), text, false);
        row.nameLabel.setFont (juce::Font (13.0f));
        // An id of 0 means "nothing selected" in a ComboBox, so the ids are shifted to start at 1:
        // -12 becomes 1, 0 becomes 13 and 12 becomes 25. The items must also stay in rising order,
        // because the binding works by position.
        for (int s = -12; s <= 12; ++s)
            row.semitoneBox.addItem (intervalLabel (s), s + 13);
        // The same shift for octaves: -7 becomes 1, 0 becomes 8 and 7 becomes 15.
        for (int o = -7; o <= 7; ++o)
            row.octaveBox.addItem (octaveLabel (o), o + 8);
        styleComboBox (row.semitoneBox);
        styleComboBox (row.octaveBox);
        addAndMakeVisible (row.enabledToggle);
        addAndMakeVisible (row.nameLabel);
        addAndMakeVisible (row.semitoneBox);
        addAndMakeVisible (row.octaveBox);
    }
    styleButton (resetRowsButton, recordColour, 0x33, recordColour);
    resetRowsButton.onClick = [this] {
        for (int i = 0; i < manualRows; ++i)
        {
            // The parameters are written first, so bound controls have already followed when they
            // are set below. If a binding is still called, it finds the parameter equal and opens
            // no gesture. Ids 13 and 8 stand for an offset of zero.
            setBoolParameter ("enabled" + juce::String (i), false);
            setIntParameter ("semi" + juce::String (i), 0);
            setIntParameter ("oct" + juce::String (i), 0);
            rows[i].enabledToggle.setToggleState (false, juce::sendNotificationSync);
            rows[i].semitoneBox.setSelectedId (13, juce::sendNotificationSync);
            rows[i].octaveBox.setSelectedId (8, juce::sendNotificationSync);
        }
    };
    randomActiveButton.onClick = [this] {
        juce::Random random;
        random.setSeedRandomly();
        for (int i = 0; i < manualRows; ++i)
        {
            // A draw from 0 up to 1 lies above 0.45 in about 55 of 100 cases, so slightly more
            // than half of the rows come on.
            const bool on = random.nextFloat() > 0.45f;
            setBoolParameter ("enabled" + juce::String (i), on);
            rows[i].enabledToggle.setToggleState (on, juce::sendNotificationSync);
        }
    };
    randomSemiButton.onClick = [this] {
        juce::Random random;
        random.setSeedRandomly();
        for (int i = 0; i < manualRows; ++i)
        {
            // nextInt (13) gives 0 to 12, so the offset comes from the first 13 entries of the
            // table. An offset of 7, for example, selects id 20.
            const int semi = randomSemitones[random.nextInt (13)];
            setIntParameter ("semi" + juce::String (i), semi);
            rows[i].semitoneBox.setSelectedId (semi + 13, juce::sendNotificationSync);
        }
    };
    randomOctButton.onClick = [this] {
        juce::Random random;
        random.setSeedRandomly();
        for (int i = 0; i < manualRows; ++i)
        {
            // Draws 0 to 3 and shifts them to -1 to 2, which are the ids 7 to 10 in the octave
            // box.
            const int oct = random.nextInt (4) - 1;
            setIntParameter ("oct" + juce::String (i), oct);
            rows[i].octaveBox.setSelectedId (oct + 8, juce::sendNotificationSync);
        }
    };
    for (auto* b : { &randomActiveButton, &randomSemiButton, &randomOctButton })
        styleButton (*b, customAccent, 0x4C, customAccent);
    for (auto* b : { &resetRowsButton, &randomActiveButton, &randomSemiButton, &randomOctButton })
        addAndMakeVisible (b);
}

void ChordwickEditor::buildScalePanel()
{
    styleCaption (rootCaption, "Root", dim);
    styleCaption (scaleCaption, "Scale", dim);
    styleCaption (addCaption, "Add", dim);
    styleCaption (harmonyCaption, "Harmony:", dim);
    styleCaption (andCaption, "and", dim, false, juce::Justification::centred);
    andCaption.setFont (juce::Font (10.0f));
    styleCaption (inversionCaption, "Inversion:", dim);
    styleCaption (pickCaption, "Pick:", 0xCCBB9AF7);
    scaleInfo.setFont (juce::Font (12.0f, juce::Font::italic));
    scaleInfo.setColour (juce::Label::textColourId, Colour (previewColour));
    scaleInfo.setJustificationType (juce::Justification::centred);

    // Ids start at 1 and follow the parameter values, so id = value + 1. loadPresetChosen relies
    // on that rule and the bindings rely on the positions, so an entry inserted in the middle
    // would shift the meaning of stored values.
    rootBox.addItemList (getPitchClassNames(), 1);
    for (int s = 0; s < scaleCount; ++s)
        scaleBox.addItem (scaleNames[s], s + 1);
    // The number counts notes added to the root, so "0 notes" is the value 0 and still sounds as
    // one note in the info line, which prints count + 1.
    countBox.addItem ("0 notes", 1);
    for (int n = 1; n <= 7; ++n)
        countBox.addItem (juce::String (n) + (n == 1 ? " note" : " notes"), n + 1);
    harmonyBox.addItemList ({ "Secundal (2nds / tone clusters)", "Tertian (3rds, classic)", "Quartal (4ths)",
                              "Quintal (5ths)", "Sextal (6ths)", "Septimal (7ths)" },
                            1);
    // "None" comes first, so the values are one higher than in the box above: thirds are 2 here
    // and 1 there.
    harmony2Box.addItemList ({ "None", "2nds", "3rds", "4ths", "5ths", "6ths", "7ths" }, 1);
    discardBox.addItemList ({ "Allow all notes (default)", "Discard non-scale notes", "Play nearest in-scale note" }, 1);
    // "Inversion Picker" is at position 1, the value that refreshPickerVisibility tests for.
    invModeBox.addItemList ({ "Normal", "Inversion Picker", "Voice Leader", "Drop 2", "Cycle Up", "Cycle Down",
                              "Random Cycle" },
                            1);
    styleComboBox (rootBox);
    styleComboBox (scaleBox);
    styleComboBox (countBox, scaleAccent);
    styleComboBox (harmonyBox, 0xFFE0AF68);
    styleComboBox (harmony2Box, 0xFFE0AF68);
    styleComboBox (discardBox, recordColour);
    styleComboBox (invModeBox, customAccent);
    styleComboBox (pickerBox, customAccent);

    // A ComboBox calls its listeners, the binding among them, before onChange. The handlers can
    // therefore read the new value from the parameter and do not need the box.
    for (auto* b : { &rootBox, &scaleBox, &harmonyBox, &harmony2Box })
        b->onChange = [this] { refreshScaleInfo(); };
    // The note count decides how many inversions exist, so the picker's list is rebuilt along with
    // the text.
    countBox.onChange = [this] {
        rebuildInversionPicker();
        refreshScaleInfo();
    };
    invModeBox.onChange = [this] { refreshPickerVisibility(); };
    pickerBox.onChange = [this] {
        const int id = pickerBox.getSelectedId();
        // Takes the place of a binding for this box. An id of 0 means no selection and is ignored,
        // and the comparison avoids writing back a value the parameter already has.
        if (id > 0 && id - 1 != intValueOf (processor, "invpicker"))
            setIntParameter ("invpicker", id - 1);
    };

    struct Option
    {
        OptionToggle& o;
        const char* caption;
        juce::uint32 tick;
    };
    const Option options[] = { { dropInput, "Drop input note", previewColour },
                               { skipNotes, "Skip notes randomly", 0xFFE0AF68 },
                               { lockBass, "Lock bass note", 0xFF2AC3DE },
                               { transposeRoot, "Scale transpose root", 0xFFDA70D6 } };
    for (const auto& option : options)
    {
        auto& o = option.o;
        o.tick = Colour (option.tick);
        styleToggle (o.toggle, option.tick);
        styleCaption (o.caption, option.caption, text, false, juce::Justification::centredLeft);
        // The captured reference is to the editor's own OptionToggle, which lives on after the
        // local table and its loop variable are gone.
        o.toggle.onStateChange = [&o] {
            o.caption.setColour (juce::Label::textColourId, o.toggle.getToggleState() ? o.tick : Colour (text));
        };
        addAndMakeVisible (o.toggle);
        addAndMakeVisible (o.caption);
    }

    styleButton (resetColoursButton, recordColour, 0x33, recordColour);
    styleButton (blackWhiteButton, dim, 0x33, text);
    resetColoursButton.onClick = [this] {
        // getDefaultValue is normalised, so the default is converted back to a plain colour number
        // before it is set. An id that is not found is passed over.
        for (int pc = 0; pc < pitchClasses; ++pc)
            if (auto* p = processor.getValueTreeState().getParameter ("notecolor" + juce::String (pc)))
                setIntParameter (p->paramID, juce::roundToInt (p->convertFrom0to1 (p->getDefaultValue())));
        repaint();
    };
    blackWhiteButton.onClick = [this] {
        for (int pc = 0; pc < pitchClasses; ++pc)
            setIntParameter ("notecolor" + juce::String (pc), isBlackPitchClass (pc) ? 0x282828 : 0xFFFFFF);
        repaint();
    };

    for (juce::Component* c : std::initializer_list<juce::Component*> {
             &rootCaption, &rootBox, &scaleCaption, &scaleBox, &addCaption, &countBox, &harmonyCaption, &harmonyBox,
             &andCaption, &harmony2Box, &discardBox, &resetColoursButton, &blackWhiteButton, &inversionCaption,
             &invModeBox, &pickCaption, &pickerBox, &scaleInfo })
        addAndMakeVisible (c);
}

void ChordwickEditor::buildCustomRows()
{
    const auto names = getPitchClassNames();
    const auto types = chordTypeNames();
    for (int pc = 0; pc < pitchClasses; ++pc)
    {
        auto& row = customRows[pc];
        styleCaption (row.noteLabel, names[pc], isBlackPitchClass (pc) ? 0xFFE0AF68 : text);
        row.chordBox.addItemList (types, 1);
        styleComboBox (row.chordBox);
        // The chord type has no binding, so the box takes its first value here, and code that
        // changes the type later sets both the parameter and the box.
        row.chordBox.setSelectedId (intValueOf (processor, "pnchord" + juce::String (pc)) + 1,
                                    juce::dontSendNotification);
        // Writes the type first, then refreshes the row, since refreshCustomRow reads the
        // parameter to decide whether the offsets field is shown.
        row.chordBox.onChange = [this, pc] {
            const int id = customRows[pc].chordBox.getSelectedId();
            if (id > 0)
                setIntParameter ("pnchord" + juce::String (pc), id - 1);
            refreshCustomRow (pc);
        };
        styleCaption (row.offsetsLabel, "offsets:", dim, false);
        row.offsets.setColour (juce::TextEditor::backgroundColourId, Colour (band));
        row.offsets.setColour (juce::TextEditor::textColourId, Colour (text));
        row.offsets.setColour (juce::TextEditor::outlineColourId, Colour (palette::separator));
        row.offsets.setColour (juce::TextEditor::focusedOutlineColourId, Colour (manualAccent));
        row.offsets.setJustification (juce::Justification::centredLeft);
        row.offsets.setText (processor.getCustomChordText (pc), false);
        // Return and loss of focus both commit, so text is also kept when the user clicks
        // elsewhere without pressing Return. The same text may be committed twice.
        row.offsets.onReturnKey = [this, pc] { commitCustomOffsets (pc); };
        row.offsets.onFocusLost = [this, pc] { commitCustomOffsets (pc); };
        for (juce::Component* c : std::initializer_list<juce::Component*> { &row.noteLabel, &row.chordBox,
                                                                            &row.offsetsLabel, &row.offsets })
            addAndMakeVisible (c);
        // Must come after addAndMakeVisible, which shows the offsets field for any chord type;
        // this hides it again unless the row is set to the custom type in custom mode.
        refreshCustomRow (pc);
    }
    styleButton (customRandomButton, customAccent, 0x4C, customAccent);
    styleButton (customResetButton, background, 0x4C, dim);
    customRandomButton.onClick = [this] {
        juce::Random random;
        random.setSeedRandomly();
        for (int pc = 0; pc < pitchClasses; ++pc)
        {
            // Draws 0 to 12 and stores 1 to 13, so the first entry, value 0, is never picked. The
            // box id is one more than the value: a draw of 4 stores 5 and selects id 6.
            const int a = random.nextInt (13);
            setIntParameter ("pnchord" + juce::String (pc), a + 1);
            customRows[pc].chordBox.setSelectedId (a + 2, juce::sendNotificationSync);
            refreshCustomRow (pc);
        }
    };
    customResetButton.onClick = [this] {
        for (int pc = 0; pc < pitchClasses; ++pc)
        {
            setIntParameter ("pnchord" + juce::String (pc), 0);
            customRows[pc].chordBox.setSelectedId (1, juce::sendNotificationSync);
            refreshCustomRow (pc);
        }
    };
    styleCaption (customHelp,
                  "The custom option lets you type in whole number semitone offsets using commas (e.g. -5, 3, 7).",
                  dim, false, juce::Justification::centredLeft);
    addAndMakeVisible (customRandomButton);
    addAndMakeVisible (customResetButton);
    addAndMakeVisible (customHelp);
}

void ChordwickEditor::attachParameters()
{
    auto& state = processor.getValueTreeState();
    // An id that the state does not know is skipped and its control stays unbound. The check is
    // needed because boundParameter dereferences whatever it finds.
    const auto slider = [&] (const char* id, juce::Slider& s) {
        if (state.getParameter (id) != nullptr)
            sliderAttachments.push_back (
                std::make_unique<SliderBinding> (state, id, s));
    };
    const auto box = [&] (const juce::String& id, juce::ComboBox& b) {
        if (state.getParameter (id) != nullptr)
            boxAttachments.push_back (
                std::make_unique<ComboBoxBinding> (state, id, b));
    };
    const auto button = [&] (const juce::String& id, juce::Button& b) {
        if (state.getParameter (id) != nullptr)
            buttonAttachments.push_back (
                std::make_unique<ButtonBinding> (state, id, b));
    };
    slider ("humanizetime", humanizeTime.slider);
    slider ("humanizevel", humanizeVel.slider);
    slider ("globaltranspose", transpose.slider);
    slider ("scaletranspose", scaleTranspose.slider);
    slider ("addlength", decayLength.slider);
    box ("root", rootBox);
    box ("scale", scaleBox);
    box ("count", countBox);
    box ("harmonicmode", harmonyBox);
    box ("harmonicmode2", harmony2Box);
    box ("discard", discardBox);
    button ("discardInput", dropInput.toggle);
    button ("randomskip", skipNotes.toggle);
    button ("lockbass", lockBass.toggle);
    button ("scaletransposeroot", transposeRoot.toggle);
    box ("invmode", invModeBox);
    scaleAnimation.attach();
    manualAnimation.attach();
    customAnimation.attach();
    // One mute switch serves the three animation panels, so it is bound once here and not in their
    // attach functions.
    button ("cloudmuteinput", muteToggle);
    for (int i = 0; i < manualRows; ++i)
    {
        button ("enabled" + juce::String (i), rows[i].enabledToggle);
        box ("semi" + juce::String (i), rows[i].semitoneBox);
        box ("oct" + juce::String (i), rows[i].octaveBox);
    }
}

//==============================================================================
void ChordwickEditor::refreshModePanels()
{
    // The mode is read from the parameter and not passed in, so a click, a preset and a change by
    // the host can use the same path, and running it twice gives the same picture.
    const int m = intValueOf (processor, "mode");
    const std::pair<juce::TextButton*, int> buttons[] = { { &manualButton, 0 }, { &scaleButton, 1 }, { &customButton, 2 } };
    for (auto [button, mode] : buttons)
    {
        const bool current = mode == m;
        button->setColour (juce::TextButton::buttonColourId, Colour (current ? modeAccent (mode) : band));
        button->setColour (juce::TextButton::textColourOffId, Colour (current ? background : dim));
        button->setColour (juce::TextButton::textColourOnId, Colour (current ? background : dim));
    }
    saveButton.setVisible (true);
    loadButton.setVisible (true);

    const bool manual = m == 0, scale = m == 1, custom = m == 2;
    for (juce::Component* c : std::initializer_list<juce::Component*> {
             &randomButton, &resetRowsButton, &randomActiveButton, &randomSemiButton, &randomOctButton,
             &semitonesHeader, &octavesHeader })
        c->setVisible (manual);
    for (auto& row : rows)
        for (juce::Component* c : std::initializer_list<juce::Component*> { &row.enabledToggle, &row.nameLabel,
                                                                            &row.semitoneBox, &row.octaveBox })
            c->setVisible (manual);

    for (juce::Component* c : std::initializer_list<juce::Component*> {
             &rootCaption, &scaleCaption, &addCaption, &harmonyCaption, &andCaption, &inversionCaption, &rootBox,
             &scaleBox, &countBox, &harmonyBox, &harmony2Box, &discardBox, &invModeBox, &scaleInfo,
             &scaleTranspose.caption, &scaleTranspose.slider, &resetColoursButton, &blackWhiteButton })
        c->setVisible (scale);
    for (auto* o : { &dropInput, &skipNotes, &lockBass, &transposeRoot })
    {
        o->toggle.setVisible (scale);
        o->caption.setVisible (scale);
    }
    // The picker and its caption also depend on the inversion mode, so they are missing from the
    // list above and decided here.
    refreshPickerVisibility();

    for (int pc = 0; pc < pitchClasses; ++pc)
    {
        customRows[pc].noteLabel.setVisible (custom);
        customRows[pc].chordBox.setVisible (custom);
        // The offsets field needs the custom chord type as well as the custom mode, so a visible
        // row asks refreshCustomRow, while other modes hide both parts outright.
        if (custom)
            refreshCustomRow (pc);
        else
        {
            customRows[pc].offsetsLabel.setVisible (false);
            customRows[pc].offsets.setVisible (false);
        }
    }
    customRandomButton.setVisible (custom);
    customResetButton.setVisible (custom);
    customHelp.setVisible (custom);

    // Hides the three panels before refreshAnimation shows the current one. In the reverse order
    // the current panel would be hidden as well.
    for (auto* panel : { &scaleAnimation, &manualAnimation, &customAnimation })
        panel->hideAll();
    refreshAnimation();
    for (int i = 0; i < manualRows; ++i)
        refreshManualRow (i);
    refreshScaleInfo();
    repaint();
}

AnimationPanel& ChordwickEditor::currentAnimation()
{
    const int m = intValueOf (processor, "mode");
    // Any value other than 1 or 2 falls to the manual panel, so there is a panel to return in
    // every case.
    return m == 1 ? scaleAnimation : m == 2 ? customAnimation : manualAnimation;
}

void ChordwickEditor::refreshAnimation()
{
    auto& panel = currentAnimation();
    // The panel updates itself first. The mute switch belongs to the editor, so its visibility is
    // set here from what the current panel asks for.
    panel.refresh();
    muteToggle.setVisible (panel.wantsMute());
    muteCaption.setVisible (panel.wantsMute());
    repaint();
}

void ChordwickEditor::buildAnimationPanel (AnimationPanel& panel)
{
    panel.build (*this);
    // With a handler set, the panel no longer refreshes itself after a change of kind, so
    // refreshAnimation has to do that together with the mute switch.
    panel.onKindChanged = [this] { refreshAnimation(); };
    if (&panel != &scaleAnimation)
        return;
    // The mute switch is built with the scale panel; all three show it.
    muteToggle.setColour (juce::ToggleButton::tickColourId, Colour (recordColour));
    muteToggle.setColour (juce::ToggleButton::tickDisabledColourId, Colour (dim));
    styleCaption (muteCaption, "Mute incoming", text, false, juce::Justification::centredLeft);
    muteToggle.onStateChange = [this] {
        muteCaption.setColour (juce::Label::textColourId, Colour (muteToggle.getToggleState() ? recordColour : text));
    };
    // Added without being made visible; refreshAnimation shows the switch once a panel asks for
    // it.
    addChildComponent (muteToggle);
    addChildComponent (muteCaption);
}

void ChordwickEditor::rebuildInversionPicker()
{
    const int c = intValueOf (processor, "count"), p = intValueOf (processor, "invpicker");
    // Cleared silently, so the moment without a selection does not reach onChange.
    pickerBox.clear (juce::dontSendNotification);
    // A chord with c added notes has c + 1 notes and as many inversions, counted from 0: a count
    // of 3 offers 0, 1, 2 and 3.
    for (int k = 0; k <= c; ++k)
        pickerBox.addItem (inversionLabel (k), k + 1);
    // Brings a choice that no longer exists down to the last one and stores it. With the picker at
    // 5 and the count lowered to 3, the parameter becomes 3 and id 4 is selected.
    const int q = juce::jmin (p, c);
    setIntParameter ("invpicker", q);
    pickerBox.setSelectedId (q + 1, juce::dontSendNotification);
}

void ChordwickEditor::refreshPickerVisibility()
{
    // Both conditions are needed: the inversion mode keeps its value while another mode is shown,
    // and would otherwise bring the picker up there.
    const bool show = intValueOf (processor, "mode") == 1 && intValueOf (processor, "invmode") == 1;
    pickerBox.setVisible (show);
    pickCaption.setVisible (show);
}

void ChordwickEditor::refreshScaleInfo()
{
    if (intValueOf (processor, "mode") != 1)
    {
        scaleInfo.setText ({}, juce::dontSendNotification);
        return;
    }
    const auto names = getPitchClassNames();
    // The second modulo is for negative values, as % keeps the sign in C++: -1 gives -1, then 11.
    // The result always lies in 0 to 11 and can index the names.
    const int r = ((intValueOf (processor, "root") % 12) + 12) % 12;
    // Limits the index to the scale tables; the harmony number is limited to its six names in the
    // same way.
    const int s = juce::jlimit (0, scaleCount - 1, intValueOf (processor, "scale"));
    const int c = intValueOf (processor, "count");
    const int h = juce::jlimit (0, 5, intValueOf (processor, "harmonicmode"));
    const int n = scaleDegrees[s], d = h + 1;
    juce::String line = names[r];
    // Steps d degrees per added note and wraps inside the scale. With seven degrees and d = 2,
    // notes 1 to 4 take degrees 2, 4, 6 and 8 % 7 = 1. The octave is lost in the wrap, which is
    // fine because only names are printed. An offset of 11 over root 2 gives 13 % 12 = 1.
    for (int i = 1; i <= c; ++i)
        line << "  " << names[(scaleOffsets[s][(i * d) % n] + r) % 12];
    // The root is not part of the count, hence the + 1.
    line << "   (" << names[r] << " " << scaleInfoNames[s] << ", " << (c + 1) << " notes, " << harmonyInfoNames[h]
         << ")";
    scaleInfo.setText (line, juce::dontSendNotification);
    repaint();
}

void ChordwickEditor::refreshManualRow (int i)
{
    // Reads the toggle and not the parameter, so the toggle has to be set before this runs. An
    // inactive row keeps its values and is only greyed.
    const bool on = rows[i].enabledToggle.getToggleState();
    rows[i].semitoneBox.setEnabled (on);
    rows[i].octaveBox.setEnabled (on);
    rows[i].nameLabel.setColour (juce::Label::textColourId, Colour (on ? text : dim));
}

void ChordwickEditor::refreshCustomRow (int pc)
{
    // Both conditions are read from parameters, so callers must write the chord type or the mode
    // before they call this.
    const bool show = intValueOf (processor, "pnchord" + juce::String (pc)) == customChordType
                      && intValueOf (processor, "mode") == 2;
    customRows[pc].offsetsLabel.setVisible (show);
    customRows[pc].offsets.setVisible (show);
}

void ChordwickEditor::commitCustomOffsets (int pc)
{
    // Only outer spaces are removed here; reading the numbers out of the text is left to the
    // processor.
    processor.setCustomChordText (pc, customRows[pc].offsets.getText().trim());
}

void ChordwickEditor::setMode (int newMode)
{
    // Written before the refresh, which reads the mode back from the parameter. The parameter
    // listener raises its flag as well, so the next tick repeats the refresh with the same result.
    setIntParameter ("mode", newMode);
    refreshModePanels();
}

void ChordwickEditor::randomizeAllRows()
{
    juce::Random random;
    random.setSeedRandomly();
    for (int i = 0; i < manualRows; ++i)
    {
        const bool on = random.nextFloat() > 0.45f;
        // Drawn for rows that are switched off too, so such a row already has a random note
        // waiting when the user turns it on.
        const int a = random.nextInt (13), o = random.nextInt (4);
        setBoolParameter ("enabled" + juce::String (i), on);
        setIntParameter ("semi" + juce::String (i), randomSemitones[a]);
        setIntParameter ("oct" + juce::String (i), o - 1);
        rows[i].enabledToggle.setToggleState (on, juce::sendNotificationSync);
        rows[i].semitoneBox.setSelectedId (randomSemitones[a] + 13, juce::sendNotificationSync);
        // The octave is o - 1 and the id adds 8: o = 0 is octave -1 and id 7, o = 3 is octave 2
        // and id 10.
        rows[i].octaveBox.setSelectedId (o - 1 + 8, juce::sendNotificationSync);
    }
}

void ChordwickEditor::setNoteColour (int pitchClass, juce::uint32 rgb)
{
    // The parameter holds a plain 24-bit RGB number, so an alpha byte passed in is cut off here
    // too.
    setIntParameter ("notecolor" + juce::String (pitchClass), (int) (rgb & 0xFFFFFFu));
    repaint();
}

void ChordwickEditor::openColourPopup (int pc)
{
    // Keeps one colour box open at a time; the pointer is null if the user has already closed the
    // last one.
    if (auto* old = colourBox.getComponent())
        old->dismiss();
    const auto m = metrics();
    const auto strip = colourStripOf (m);
    auto popup = std::make_unique<NoteColourPopup> (*this, pc, noteColourOf (processor, pc));
    // Taken now because the std::move below leaves `popup` empty.
    colourPopup = popup.get();
    // Each key is its width plus a gap of 2 further right, starting from 62: with a key width of
    // 48, pitch class 3 begins at 50 * 3 + 62 = 212. The height ends 4 pixels above the animation
    // area.
    const juce::Rectangle<int> target ((int) ((strip.keyWidth + 2.0f) * (float) pc) + 62, strip.top,
                                       (int) strip.keyWidth, m.animationTop - strip.top - 4);
    // The box takes ownership of the popup. With no parent given it opens on the desktop, so the
    // target has to be converted to screen coordinates.
    colourBox = &juce::CallOutBox::launchAsynchronously (std::move (popup), localAreaToGlobal (target), nullptr);
}

//==============================================================================
void ChordwickEditor::launchChooser (const juce::String& title, const juce::String& pattern, bool save,
                                     std::function<void (const juce::File&)> done, const juce::File& proposed)
{
    // Held in a member because the dialog is asynchronous and the FileChooser must live until it
    // answers, long after this function has returned.
    chooser = std::make_shared<juce::FileChooser> (title, proposed == juce::File() ? presetChooserFolder() : proposed, pattern);
    juce::Component::SafePointer<ChordwickEditor> self (this);
    // A cancelled dialog calls back as well, with an empty File, so each `done` function has to
    // test for that before it uses the result.
    chooser->launchAsync (chooserFlags (save), [self, done] (const juce::FileChooser& c) {
        // The editor may have been closed while the dialog was open.
        if (self != nullptr)
            done (c.getResult());
    });
}

void ChordwickEditor::savePresetChosen (const juce::File& file)
{
    if (file == juce::File())
        return;
    juce::Component::SafePointer<ChordwickEditor> self (this);
    // The callback checks a SafePointer, so it does nothing if the editor has gone by the time it
    // runs. An empty text means there is nothing to report.
    completePresetSave (processor, file, [self] (const juce::String& failure) {
        if (self != nullptr && failure.isNotEmpty())
            self->showMessage (juce::MessageBoxIconType::WarningIcon, "Chordwick", failure);
    });
}

void ChordwickEditor::loadPresetChosen (const juce::File& file)
{
    if (file.getFullPathName().isEmpty())
        return;
    // A file past the size bound is named; any other failure changes
    // nothing and says nothing.
    if (file.existsAsFile() && file.getSize() > maxPresetFileBytes)
    {
        showMessage (juce::MessageBoxIconType::WarningIcon, "Chordwick", presetTooLargeText (file));
        return;
    }
    // Returns before any control is touched, so after a failed load the window still shows the old
    // settings.
    if (! processor.loadPresetFile (file))
        return;

    // Every control in line with what the preset set, its own handlers
    // running where it has any.
    const auto value = [this] (const juce::String& id) { return intValueOf (processor, id); };
    // Set without notification: the parameter already holds the value, so there is nothing to
    // write back.
    humanizeTime.slider.setValue (value ("humanizetime"), juce::dontSendNotification);
    humanizeVel.slider.setValue (value ("humanizevel"), juce::dontSendNotification);
    transpose.slider.setValue (value ("globaltranspose"), juce::dontSendNotification);
    for (int i = 0; i < manualRows; ++i)
    {
        const juce::String n (i);
        // Notifies, unlike the sliders above, so that refreshManualRow runs and greys or frees the
        // row's boxes. A binding that is called finds the parameter equal and writes nothing.
        rows[i].enabledToggle.setToggleState (value ("enabled" + n) != 0, juce::sendNotificationSync);
        rows[i].semitoneBox.setSelectedId (value ("semi" + n) + 13, juce::sendNotificationSync);
        rows[i].octaveBox.setSelectedId (value ("oct" + n) + 8, juce::sendNotificationSync);
    }
    const std::pair<juce::ComboBox*, const char*> boxes[] = { { &rootBox, "root" },          { &scaleBox, "scale" },
                                                              { &countBox, "count" },        { &harmonyBox, "harmonicmode" },
                                                              { &invModeBox, "invmode" },    { &discardBox, "discard" } };
    // The ids in these boxes are one above the parameter values. A changed count also rebuilds the
    // inversion picker through the box's handler.
    for (auto [box, id] : boxes)
        box->setSelectedId (value (id) + 1, juce::sendNotificationSync);
    const std::pair<OptionToggle*, const char*> options[] = { { &dropInput, "discardInput" },
                                                              { &skipNotes, "randomskip" },
                                                              { &lockBass, "lockbass" },
                                                              { &transposeRoot, "scaletransposeroot" } };
    for (auto [option, id] : options)
        option->toggle.setToggleState (value (id) != 0, juce::sendNotificationSync);
    for (int pc = 0; pc < pitchClasses; ++pc)
    {
        // The chord boxes and the offset texts have no bindings, so this loop is what brings them
        // in line with the preset.
        customRows[pc].chordBox.setSelectedId (value ("pnchord" + juce::String (pc)) + 1, juce::sendNotificationSync);
        customRows[pc].offsets.setText (processor.getCustomChordText (pc), false);
        refreshCustomRow (pc);
    }
    scaleAnimation.refreshRateChoice();
    manualAnimation.refreshRateChoice();
    refreshModePanels();
    // Needed even though the count box has a handler: that handler does not run when the preset
    // keeps the count and changes only the picked inversion.
    rebuildInversionPicker();
    refreshPickerVisibility();
    refreshScaleInfo();
    repaint();
}

void ChordwickEditor::startRecording()
{
    // The take is started before the timer, so the first tick already finds it running.
    take.start (processor);
    recorderTimer.startTimer (recorderDrainMs);
}

void ChordwickEditor::onRecorderTick()
{
    if (! take.collect (processor))
    {
        // The take reached its limit: stop it here, as if REC were turned off.
        recordButton.setToggleState (false, juce::dontSendNotification);
        // Called directly because the toggle was reset without notification and onClick did not
        // run. With a notification the take would be finished twice.
        stopRecordingAndExport();
        return;
    }
    repaint();
}

void ChordwickEditor::stopRecordingAndExport()
{
    // Stopped first, so no tick tries to collect from a take that is already finished.
    recorderTimer.stopTimer();
    // Shared, because the dialog answers after this function has returned; the callback's copy
    // keeps the bytes alive until then.
    auto bytes = std::make_shared<juce::MemoryBlock>();
    const auto message = take.finish (processor, *bytes);
    repaint();
    // Bytes and message vary independently. Without bytes the message is shown now and no dialog
    // opens. With bytes, a message is a warning about a take that can still be saved, and it waits
    // until the file has been chosen.
    if (bytes->getSize() == 0)
    {
        // Nothing to save is news; a take that could not be encoded is a fault.
        if (message.isNotEmpty())
            showMessage (message == nothingRecordedText ? juce::MessageBoxIconType::InfoIcon
                                                        : juce::MessageBoxIconType::WarningIcon,
                         recorderTitle, message);
        return;
    }
    launchChooser (
        "Save recorded MIDI", "*.mid", true,
        [this, bytes, message] (const juce::File& f) {
            // Writes the file first, so a write failure is reported ahead of the take's own
            // warning. A cancelled dialog writes nothing and shows neither.
            recordingFileChosen (f, *bytes);
            if (f != juce::File() && message.isNotEmpty())
                showMessage (juce::MessageBoxIconType::WarningIcon, recorderTitle, message);
        },
        proposedRecordingFile());
}

juce::File ChordwickEditor::proposedRecordingFile()
{
    const auto desktop = juce::File::getSpecialLocation (juce::File::userDesktopDirectory);
    // Takes the first folder that exists: desktop, then documents, then home. The name is only a
    // proposal that the user can change in the dialog.
    return (desktop.isDirectory() ? desktop : startingFolder()).getChildFile ("Chordwick_recording.mid");
}

void ChordwickEditor::recordingFileChosen (const juce::File& file, const juce::MemoryBlock& bytes)
{
    // The file as chosen: the dialog asked before it named an existing one.
    if (file == juce::File())
        return;
    // An empty text means that the file was written; anything else is shown to the user as it
    // stands.
    const auto failure = writeRecordingFile (file, bytes);
    if (failure.isNotEmpty())
        showMessage (juce::MessageBoxIconType::WarningIcon, recorderTitle, failure);
}
} // namespace brvl_chordwick
