/*
 * Builds the Kestrel window on a canvas of fixed layout size, which is placed once and then only
 * scaled. Controls are tied to a parameter index and grouped by section title, and the section
 * grids are filled in the order the controls were added. Buttons and boxes act on the processor
 * and then refresh the preset list, while changes announced by the processor are posted to the
 * message thread first. File dialogs and menus answer later, so their callbacks hold a SafePointer
 * and do nothing once the editor is gone.
 */
#include "hosted/kestrel/editor/KestrelEditor.h"

#include "hosted/kestrel/KestrelProcessor.h"
#include "hosted/kestrel/KestrelRandomPresets.h"
#include "hosted/kestrel/engine/KestrelParameters.h"
#include "hosting/PresetFileChoice.h"

#include <cmath>

namespace brvl_kestrel
{
namespace
{
// Takes the menu texts from the parameter formatter, so a choice reads as the parameter itself
// does. With exact set the step count is one less than the number of texts: the 27 delay times
// span 26 steps, and that Choice is given 26 as well.
juce::StringArray valueTexts (int index, int count, bool exact)
{
    juce::StringArray texts;
    for (int i = 0; i < count; ++i)
        texts.add (formatParameterValue (index, choiceValueForIndex (i, count, exact ? count - 1 : count)));
    return texts;
}
} // namespace

// The order matters: panels before controls, GateSteps as the last control, all positions before
// the first setSize. That last call triggers resized, which scales the finished canvas and writes
// uiScale.
KestrelEditor::KestrelEditor (KestrelProcessor& p) : AudioProcessorEditor (p), kestrel (p)
{
    look.setTheme (kestrel.uiTheme);
    setLookAndFeel (&look);
    addAndMakeVisible (canvas);
    canvas.setBounds (0, 0, layoutWidth, layoutHeight);

    // The titles double as keys. placeSection finds both the panel and its controls by the same
    // string, so a spelling that differs leaves them without bounds and raises no error.
    for (const char* title : { "Oscillators", "Unison", "Filter", "Amp", "Envelope 1", "Envelope 2", "LFOs", "Arpeggiator",
                               "Trance Gate", "Delay", "Reverb", "Global" })
    {
        sections.push_back (std::make_unique<Section> (title));
        canvas.addAndMakeVisible (*sections.back());
        sections.back()->toBack();
    }

    const auto waves = valueTexts (0, 32, false);
    for (int i = 0; i < 3; ++i)
        addChoice ("Oscillators", i, "Osc " + juce::String (i + 1), waves, 32);
    // The three groups of three fill the three columns row by row: waves on top, then semitones,
    // then levels. Adding a control in between would shift those after it by one cell.
    for (int i = 4; i <= 6; ++i)
        addKnob ("Oscillators", i, "Semi");
    for (int i = 82; i <= 84; ++i)
        addKnob ("Oscillators", i, "Level");
    addKnob ("Unison", 3, "Fat");
    addKnob ("Unison", 100, "Voices");
    addKnob ("Unison", 101, "Drift");
    addSwitch ("Unison", 81, "Retrig");
    addChoice ("Filter", 9, "Type", valueTexts (9, 13, false), 13);
    addKnob ("Filter", 7, "Cutoff");
    addKnob ("Filter", 8, "Reso");
    addKnob ("Filter", 68, "Vel");
    addKnob ("Filter", 69, "Key");
    addKnob ("Amp", 58, "Drive");
    addKnob ("Amp", 59, "Volume");
    addKnob ("Amp", 85, "Master");
    addKnob ("Amp", 60, "Pan");
    addKnob ("Amp", 61, "Spread");
    addKnob ("Amp", 70, "Vel");
    // Each envelope covers eight consecutive indices, 10 to 17 and 18 to 25. The layouts match
    // except for the targets of the fifth and the last knob, hence the extra label and the test on
    // base.
    for (const auto& [section, base, last] : { std::tuple { "Envelope 1", 10, "> Vol" }, { "Envelope 2", 18, "> Reso" } })
    {
        addKnob (section, base, "Attack");
        addKnob (section, base + 1, "Decay");
        addKnob (section, base + 2, "Sustain");
        addKnob (section, base + 3, "Release");
        addKnob (section, base + 4, last);
        addKnob (section, base + 5, "> PWM");
        addKnob (section, base + 6, "> Cutoff");
        addKnob (section, base + 7, base == 10 ? "> Detune" : "> Pitch");
    }
    // Each LFO owns five consecutive indices starting at 26, 31 and 36. With five columns in the
    // section, each LFO fills one row.
    for (int n = 1; n <= 3; ++n)
    {
        const int b = 26 + 5 * (n - 1);
        addKnob ("LFOs", b, "LFO " + juce::String (n) + " Rate");
        addKnob ("LFOs", b + 1, "> Detune");
        addKnob ("LFOs", b + 2, "> PWM");
        addKnob ("LFOs", b + 3, "> Cutoff");
        addSwitch ("LFOs", b + 4, "Retrig");
    }
    const auto noteValues = valueTexts (48, 21, true);
    addSwitch ("Arpeggiator", 45, "On");
    addChoice ("Arpeggiator", 47, "Mode", valueTexts (47, 5, false), 5);
    addChoice ("Arpeggiator", 48, "Speed", noteValues, 20);
    addChoice ("Arpeggiator", 49, "Gate", noteValues, 21);
    addChoice ("Arpeggiator", 50, "Octaves", { "1", "2", "3", "4" }, 4);
    addSwitch ("Arpeggiator", 46, "Retrig");
    addSwitch ("Trance Gate", 71, "On");
    addChoice ("Trance Gate", 63, "Speed", noteValues, 20);
    addKnob ("Trance Gate", 62, "Contour");
    addKnob ("Trance Gate", 72, "Mix");
    addSwitch ("Trance Gate", 66, "Stereo");
    addSwitch ("Delay", 73, "On");
    addChoice ("Delay", 74, "Mode", valueTexts (74, 4, false), 4);
    addChoice ("Delay", 42, "Time", valueTexts (42, 27, true), 26);
    addKnob ("Delay", 43, "Feedback");
    addKnob ("Delay", 44, "Damp");
    addKnob ("Delay", 41, "Mix");
    addSwitch ("Reverb", 75, "On");
    addKnob ("Reverb", 77, "Predelay");
    addKnob ("Reverb", 78, "Room");
    addKnob ("Reverb", 79, "Damp");
    addKnob ("Reverb", 80, "Width");
    addKnob ("Reverb", 76, "Mix");
    addKnob ("Global", 55, "Poly");
    addSwitch ("Global", 51, "Glide");
    addKnob ("Global", 52, "Glide T");
    addKnob ("Global", 53, "Bend");
    addKnob ("Global", 54, "Vib Rate");
    addKnob ("Global", 56, "Vib Depth");
    addSwitch ("Global", 92, "Mono");
    addSwitch ("Global", 97, "Clean EQ");
    // Added directly rather than through addControl, which keeps it out of the section grid. It
    // must stay the last entry, because layoutControls reaches it as controls.back().
    controls.push_back (std::make_unique<GateSteps> (kestrel));
    canvas.addAndMakeVisible (*controls.back());

    for (juce::Component* c : std::initializer_list<juce::Component*> { &presetBox, &prevButton, &nextButton, &loadButton,
                                                                        &savePresetButton, &saveBankButton, &kindBox,
                                                                        &randomButton, &mutateButton, &strengthSlider,
                                                                        &strengthLabel, &randomLabel, &sizeBox })
        canvas.addAndMakeVisible (c);

    presetBox.setTooltip ("Presets of the loaded bank");
    // Item ids are the program index plus one, because JUCE uses id 0 for no selection. Choosing
    // the program that is already current does nothing.
    presetBox.onChange = [this] {
        const int id = presetBox.getSelectedId();
        if (id > 0 && id - 1 != kestrel.getCurrentProgram())
        {
            kestrel.setCurrentProgram (id - 1);
            refreshPresetBox();
        }
    };
    prevButton.onClick = [this] { stepProgram (-1); };
    nextButton.onClick = [this] { stepProgram (1); };
    loadButton.setTooltip ("Load a Kestrel .xml preset/bank or a VST2 .fxp/.fxb preset/bank");
    loadButton.onClick = [this] { showLoadDialog(); };
    savePresetButton.onClick = [this] { showSaveMenu (false); };
    saveBankButton.onClick = [this] { showSaveMenu (true); };

    kindBox.setTooltip ("Kind of patch RANDOM creates");
    const auto& menu = getRandomMenu();
    for (size_t m = 0; m < menu.size(); ++m)
    {
        // Mutation has its own button, so it is left out of the box and only its position is
        // remembered. The ids still follow the full menu: Mutate is at position 12, so id 13 stays
        // unused and Blend at position 13 has id 14.
        if (menu[m].kind == 3)
        {
            mutateKindIndex = (int) m;
            continue;
        }
        if (menu[m].heading != nullptr && *menu[m].heading != 0)
            kindBox.addSectionHeading (menu[m].heading);
        kindBox.addItem (menu[m].label, (int) m + 1);
    }
    // The box has no item for mutation, so a stored choice of it falls back to the first kind.
    if (kestrel.randomMenu == mutateKindIndex)
        kestrel.randomMenu = 0;
    kindBox.setSelectedId (kestrel.randomMenu + 1, juce::dontSendNotification);
    kindBox.onChange = [this] {
        if (kindBox.getSelectedId() > 0)
            kestrel.randomMenu = kindBox.getSelectedId() - 1;
    };
    randomButton.getProperties().set ("hot", true);
    mutateButton.getProperties().set ("hot", true);
    randomButton.setTooltip ("Create a new patch of the chosen kind");
    mutateButton.setTooltip ("Mutate the current sound by the Mutate Strength amount (pitch stays untouched)");
    randomButton.onClick = [this] {
        const int id = kindBox.getSelectedId();
        kestrel.randomizeProgram (id > 0 ? id - 1 : 0, (float) strengthSlider.getValue());
    };
    // The kind chosen for RANDOM is saved and put back around the mutation, so randomMenu keeps
    // matching what the box shows.
    mutateButton.onClick = [this] {
        if (mutateKindIndex < 0)
            return;
        const int kind = kestrel.randomMenu;
        kestrel.randomizeProgram (mutateKindIndex, (float) strengthSlider.getValue());
        kestrel.randomMenu = kind;
    };

    strengthSlider.setSliderStyle (juce::Slider::LinearHorizontal);
    strengthSlider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    strengthSlider.setRange (0.0, 1.0);
    strengthSlider.setValue (kestrel.randomVariation, juce::dontSendNotification);
    strengthSlider.setTooltip ("Mutate strength: how far MUTATE moves the current sound; also how far RANDOM strays "
                               "from the preset it starts from (0 % = the original preset)");
    // Keeps the processor's value and the label in step with the slider; 0.35 reads "MUTATE
    // STRENGTH 35%".
    strengthSlider.onValueChange = [this] {
        kestrel.randomVariation = (float) strengthSlider.getValue();
        strengthLabel.setText ("MUTATE STRENGTH " + juce::String (juce::roundToInt (strengthSlider.getValue() * 100.0)) + "%",
                               juce::dontSendNotification);
    };
    // Called by hand because the silent setValue above does not run it, and the label would
    // otherwise start empty.
    strengthSlider.onValueChange();
    for (auto* l : { &strengthLabel, &randomLabel })
    {
        l->setFont (juce::Font (12.0f, juce::Font::bold));
        l->setJustificationType (juce::Justification::centredLeft);
    }
    randomLabel.setText ("RANDOM PRESET", juce::dontSendNotification);

    // The percentage itself is the item id, so the handler gets the scale by dividing the id by
    // 100.
    for (const int percent : { 50, 60, 70, 80, 90, 100, 115, 130, 150 })
        sizeBox.addItem (juce::String (percent) + " %", percent);
    sizeBox.setTooltip ("Window size (you can also drag the corner)");
    sizeBox.onChange = [this] {
        if (sizeBox.getSelectedId() > 0)
            setScale ((float) sizeBox.getSelectedId() / 100.0f);
    };
    canvas.onLogoClick = [this] { setTheme (look.getTheme() == 1 ? 0 : 1); };

    // The look already has this theme; this second pass colours the two labels, which have their
    // own text colours, and stores the theme number the look settled on.
    setTheme (kestrel.uiTheme);
    layoutControls();

    // The processor may announce a change from any thread: only post.
    kestrel.setProgramChangeCallback ([safe = juce::Component::SafePointer<KestrelEditor> (this)] {
        juce::MessageManager::callAsync ([safe] {
            if (safe != nullptr)
                safe->refreshPresetBox();
        });
    });
    refreshPresetBox();

    // Resizing is enabled first so that a constrainer is there to configure. Its limits, half to
    // twice the layout size, agree with the range allowed for the stored scale below.
    setResizable (true, true);
    if (auto* c = getConstrainer())
    {
        c->setFixedAspectRatio ((double) layoutWidth / layoutHeight);
        c->setSizeLimits (layoutWidth / 2, layoutHeight / 2, layoutWidth * 2, layoutHeight * 2);
    }
    // The finite test is needed because limiting a NaN does not yield a usable size. A scale of
    // 0.8 stands in for it.
    const float scale = std::isfinite (kestrel.uiScale) ? juce::jlimit (0.5f, 2.0f, kestrel.uiScale) : 0.8f;
    setSize (juce::roundToInt (layoutWidth * scale), juce::roundToInt (layoutHeight * scale));
}

// The processor outlives its editor, so its callback is cleared here. The look is detached before
// the member is destroyed, since components must not keep a pointer to it.
KestrelEditor::~KestrelEditor()
{
    kestrel.setProgramChangeCallback (nullptr);
    setLookAndFeel (nullptr);
}

void KestrelEditor::paint (juce::Graphics& g) { g.fillAll (look.background); }

// Runs after each size change, whether from the corner, the size box or the constructor. Children
// keep their layout coordinates, and only the canvas transform changes.
void KestrelEditor::resized()
{
    // Scaled by the width as the size box keeps the shape; a size of another
    // shape fits the layout into it whole instead of running past its bottom.
    const float s = juce::jmin ((float) getWidth() / (float) layoutWidth, (float) getHeight() / (float) layoutHeight);
    canvas.setTransform (juce::AffineTransform::scale (s));
    // Remembered on the processor, so an editor opened later starts at this size.
    kestrel.uiScale = s;
    // Shows sizes that are not in the list, such as 83 %. Without dontSendNotification the box
    // would run its own handler and could resize the window again.
    sizeBox.setText (juce::String (juce::roundToInt (s * 100.0f)) + " %", juce::dontSendNotification);
}

void KestrelEditor::setScale (float s)
{
    setSize (juce::roundToInt (layoutWidth * s), juce::roundToInt (layoutHeight * s));
}

// Stores the number read back from the look rather than the argument, so the processor holds the
// theme really in use. The look-and-feel change is then sent to the child components.
void KestrelEditor::setTheme (int theme)
{
    look.setTheme (theme);
    kestrel.uiTheme = look.getTheme();
    strengthLabel.setColour (juce::Label::textColourId, look.text);
    randomLabel.setColour (juce::Label::textColourId, look.text);
    sendLookAndFeelChange();
    repaint();
}

// Rebuilds the whole list, because a bank load can change both the names and their number. Every
// step is silent, so filling the box does not select a program. Program 0 appears as "001"
// followed by its name.
void KestrelEditor::refreshPresetBox()
{
    presetBox.clear (juce::dontSendNotification);
    for (int i = 0; i < kestrel.getNumPrograms(); ++i)
        presetBox.addItem (juce::String (i + 1).paddedLeft ('0', 3) + "  " + kestrel.getProgramName (i), i + 1);
    presetBox.setSelectedId (kestrel.getCurrentProgram() + 1, juce::dontSendNotification);
    // A rolled or renamed sound may no longer carry the name of its bank slot. The box then shows
    // the working name as free text while the slot stays current.
    if (kestrel.programName.isNotEmpty() && kestrel.programName != kestrel.getProgramName (kestrel.getCurrentProgram()))
        presetBox.setText (kestrel.programName, juce::dontSendNotification);
}

void KestrelEditor::stepProgram (int delta)
{
    const int n = kestrel.getNumPrograms();
    if (n <= 0)
        return;
    // Wraps at both ends. The extra + n is needed because % keeps the sign in C++: from program 0
    // of 128 a step of -1 gives -1, then 127.
    kestrel.setCurrentProgram (((kestrel.getCurrentProgram() + delta) % n + n) % n);
    refreshPresetBox();
}

// controls owns the component, while the section map holds a plain pointer for layout. That
// pointer is taken before the move, which empties the unique_ptr, and it stays valid only as long
// as controls keeps the component.
void KestrelEditor::addControl (const juce::String& section, std::unique_ptr<juce::Component> control)
{
    canvas.addAndMakeVisible (*control);
    controlsBySection[section].push_back (control.get());
    controls.push_back (std::move (control));
}

void KestrelEditor::addKnob (const juce::String& section, int index, const juce::String& label)
{
    addControl (section, std::make_unique<Knob> (kestrel, index, label));
}

void KestrelEditor::addChoice (const juce::String& section, int index, const juce::String& label,
                               const juce::StringArray& options, int steps)
{
    addControl (section, std::make_unique<Choice> (kestrel, index, label, options, steps));
}

void KestrelEditor::addSwitch (const juce::String& section, int index, const juce::String& label)
{
    addControl (section, std::make_unique<Switch> (kestrel, index, label));
}

// Places the panel, then its controls row by row in cells of 86 by 98, starting 12 right of and 32
// below the panel's corner. With 3 columns, control 4 lands in column 1, row 1, at x + 98 and y +
// 130. columns must be at least 1.
void KestrelEditor::placeSection (const juce::String& title, juce::Rectangle<int> r, int columns)
{
    for (auto& s : sections)
        if (s->getTitle() == title)
            s->setBounds (r);
    const auto& list = controlsBySection[title];
    for (size_t i = 0; i < list.size(); ++i)
        list[i]->setBounds (r.getX() + 12 + (int) (i % (size_t) columns) * 86, r.getY() + 32 + (int) (i / (size_t) columns) * 98,
                            86, 98);
}

// All numbers are in unscaled canvas units, so this runs once and not on each resize. The column
// count given to a section has to suit its panel width: three cells need 12 + 258 = 270 of the
// oscillator panel's 282.
void KestrelEditor::layoutControls()
{
    presetBox.setBounds (308, 18, 614, 38);
    prevButton.setBounds (930, 18, 36, 38);
    nextButton.setBounds (972, 18, 36, 38);
    loadButton.setBounds (1022, 18, 96, 38);
    savePresetButton.setBounds (1126, 18, 120, 38);
    saveBankButton.setBounds (1254, 18, 112, 38);
    randomLabel.setBounds (308, 64, 124, 36);
    kindBox.setBounds (432, 64, 220, 36);
    randomButton.setBounds (662, 64, 110, 36);
    strengthLabel.setBounds (798, 64, 160, 36);
    strengthSlider.setBounds (958, 68, 170, 28);
    mutateButton.setBounds (1138, 64, 110, 36);
    sizeBox.setBounds (1266, 64, 100, 36);
    placeSection ("Oscillators", { 12, 118, 282, 334 }, 3);
    placeSection ("Unison", { 304, 118, 196, 334 }, 2);
    placeSection ("Filter", { 510, 118, 282, 334 }, 3);
    placeSection ("Amp", { 802, 118, 282, 334 }, 3);
    placeSection ("Global", { 1094, 118, 284, 334 }, 3);
    placeSection ("Envelope 1", { 12, 462, 368, 334 }, 4);
    placeSection ("Envelope 2", { 390, 462, 368, 334 }, 4);
    placeSection ("LFOs", { 768, 462, 610, 334 }, 5);
    placeSection ("Arpeggiator", { 12, 806, 282, 240 }, 3);
    placeSection ("Trance Gate", { 304, 806, 454, 240 }, 5);
    // The gate's five controls fill a single row that ends at 806 + 32 + 98 = 936, and the step
    // strip goes below it, inside the same panel.
    controls.back()->setBounds (320, 954, 422, 40);
    placeSection ("Delay", { 768, 806, 282, 240 }, 3);
    placeSection ("Reverb", { 1060, 806, 318, 240 }, 3);
}

void KestrelEditor::showLoadDialog()
{
    // Kept in a member because the dialog runs after this function returns and the chooser must
    // live until it answers. Opening another dialog replaces it.
    chooser = std::make_unique<juce::FileChooser> ("Load preset or bank (.xml, .fxp, .fxb)", juce::File(),
                                                   "*.fxb;*.fxp;*.xml");
    chooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                          [safe = juce::Component::SafePointer<KestrelEditor> (this)] (const juce::FileChooser& fc) {
                              if (safe != nullptr)
                                  safe->loadChosenFile (fc.getResult());
                          });
}

// A cancelled dialog gives an empty File, which is ignored like a folder. The list is refreshed
// after a failure too, so the box shows what the processor holds.
void KestrelEditor::loadChosenFile (const juce::File& file)
{
    if (file == juce::File() || file.isDirectory())
        return;
    juce::String error;
    const bool ok = file.hasFileExtension ("xml") ? kestrel.loadXmlPresetFile (file, error) : kestrel.loadFxFile (file, error);
    // A bank read only in part loads, and says what it left out.
    if (! ok || error.isNotEmpty())
        warn (error);
    refreshPresetBox();
}

void KestrelEditor::showSaveMenu (bool wholeBank)
{
    juce::PopupMenu menu;
    menu.setLookAndFeel (&look);
    // The ids 1 for XML and 2 for VST2 are read by showSaveDialog, and a dismissed menu returns 0.
    menu.addItem (1, wholeBank ? "Bank as Kestrel XML (.xml)" : "Preset as Kestrel XML (.xml)");
    menu.addItem (2, wholeBank ? "Bank in VST2 format (.fxb)" : "Preset in VST2 format (.fxp)");
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (wholeBank ? &saveBankButton : &savePresetButton),
                        [safe = juce::Component::SafePointer<KestrelEditor> (this), wholeBank] (int result) {
                            if (safe != nullptr)
                                safe->showSaveDialog (result, wholeBank);
                        });
}

juce::String KestrelEditor::saveExtension (bool wholeBank, bool vst2) { return vst2 ? (wholeBank ? "fxb" : "fxp") : "xml"; }

void KestrelEditor::showSaveDialog (int menuResult, bool wholeBank)
{
    if (menuResult <= 0)
        return;
    // From here on the format travels as this flag and is captured by value, so the later callback
    // does not depend on the menu.
    const bool vst2 = menuResult == 2;
    chooser = std::make_unique<juce::FileChooser> (wholeBank ? "Save bank" : "Save preset", juce::File(),
                                                   "*." + saveExtension (wholeBank, vst2));
    chooser->launchAsync (juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                              | juce::FileBrowserComponent::warnAboutOverwriting,
                          [safe = juce::Component::SafePointer<KestrelEditor> (this), wholeBank, vst2] (const juce::FileChooser& fc) {
                              if (safe != nullptr)
                                  safe->writeChosenFile (fc.getResult(), wholeBank, vst2);
                          });
}

// Settles the final file name before anything is written. ask replaces the usual overwrite
// question when it is given; an empty one selects askBeforeReplacing.
void KestrelEditor::writeChosenFile (const juce::File& chosen, bool wholeBank, bool vst2,
                                     const brimvale::plugins::OverwriteQuestion& ask)
{
    // The dialog asked about the name it showed; a file that only the
    // corrected extension names is asked about once more.
    brimvale::plugins::completePresetFileChoice (
        chosen, saveExtension (wholeBank, vst2),
        [safe = juce::Component::SafePointer<KestrelEditor> (this), wholeBank, vst2] (const juce::File& target) {
            if (safe != nullptr)
                safe->writeFile (target, wholeBank, vst2);
        },
        ask ? ask : brimvale::plugins::askBeforeReplacing(), brimvale::plugins::ExtensionRule::replaceAlways);
}

// A single preset takes its name from the file, and this happens before the writer is called. A
// bank save leaves the working name alone.
void KestrelEditor::writeFile (const juce::File& target, bool wholeBank, bool vst2)
{
    if (! wholeBank)
        kestrel.programName = presetBaseName (target);
    bool ok = false;
    if (vst2)
        ok = wholeBank ? kestrel.writeBankFxb (target) : kestrel.writeProgramFxp (target);
    else
        ok = wholeBank ? kestrel.writeBankXml (target) : kestrel.writePresetXml (target);
    if (! ok)
        warn ("Could not write " + target.getFullPathName());
    refreshPresetBox();
}

// A handler in onWarning takes the message in place of the alert box. The box is asynchronous, so
// the caller carries on without waiting for it to be closed.
void KestrelEditor::warn (const juce::String& message)
{
    if (onWarning)
        onWarning (message);
    else
        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, "Kestrel", message);
}
} // namespace brvl_kestrel
