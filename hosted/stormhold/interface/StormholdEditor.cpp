/*
 * Builds the plug-in's window and keeps it in step with the processor, which owns the sound.
 * Controls with a host parameter are tied to it by attachments; the others write straight into
 * currentSound and report with soundEdited. The sound's values return to those controls through
 * layoutPage and refreshLabels, which set them without notification so that nothing is written
 * back. Controls are laid out in design units and scaled, over a background image that is redrawn
 * when dropped or resized. File actions open an asynchronous chooser or menu, then a handler that
 * checks the file, calls the processor and refreshes the window.
 */
#include "hosted/stormhold/interface/StormholdEditor.h"

#include "engine/FileBytes.h"
#include "hosted/stormhold/engine/Curves.h"
#include "hosted/stormhold/engine/FactorySounds.h"
#include "hosted/stormhold/engine/WavetableFiles.h"
#include "hosted/stormhold/processor/ParameterLayout.h"
#include "hosted/stormhold/processor/StormholdProcessor.h"

#include <juce_gui_extra/juce_gui_extra.h>

#include <cmath>

namespace brvl_stormhold
{
namespace
{
// Only a file far beyond any sound, preset or pack of them is refused, and
// said so.
constexpr juce::int64 maxChosenFileBytes = (juce::int64) 1 << 30;
constexpr int openFileFlags = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles;
// The chooser itself asks before an existing file is taken. exportTargetTable spells out its own
// flags without that question.
constexpr int saveFileFlags = juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                              | juce::FileBrowserComponent::warnAboutOverwriting;

// The position in this list is the value stored in loopShapeA and loopShapeB, and the box item ids
// are that position plus one. New names belong at the end, or stored sounds would show another
// shape.
const char* const envelopeShapeNames[] { "Linear",       "Sinoid",       "Extreme 1",    "Extreme 2",  "Curve 1",
                                         "Curve 2",      "Curve 3",      "Curve 4",      "Curve 5",    "Curve 6",
                                         "Steps",        "Triangle 1.5", "Triangle 2.5", "Triangle 3.5", "Sine 1.5",
                                         "Sine 2.5",     "Sine 3.5",     "Expo x2",      "Expo x4",    "Peak Expo x2",
                                         "Peak Expo x4", "Switch" };
// Ordered by the value stored in curveA and curveB, with item ids one higher. The constructor
// reads numLfoShapes entries, so the list must not be shorter than that.
const char* const lfoCurveNames[] { "Sine",           "Saw",           "Square",          "Triangle",
                                    "Fall 1",         "Fall 2",        "Fall 3",          "Fall 4",
                                    "Fall 5",         "Random Steps 1", "Random Steps 2", "Random Steps 3",
                                    "Random Steps 4", "Bending 1",     "Bending 2",       "Bending 3",
                                    "Bending 4",      "Bending 5",     "Bending 6",       "Bending 7",
                                    "Bending 8",      "Bending 9",     "Noise 1",         "Expo Down X2",
                                    "Expo Down X4",   "Expo Shuffle",  "Triplet Ramps",   "Square uni",
                                    "Vibrato Wave 1", "Vibrato Wave 2 dual", "100 %",     "80-20 RMP uni",
                                    "Sinus uni",      "Triangle uni",  "Chineese Roof" };
// Ordered by WavetableRecipe::kind, as recipeFrame switches on it: item id 1 is kind 0, the pulse.
const char* const recipeNames[] { "Pulse Width", "Sync Sweep", "Shape Morph", "Harmonic Sweep", "Vowels",         "FM",
                                  "Additive Dice", "Wavefolder", "Bit Crush", "Organ Stops",   "Spectral Cloud", "Chord Stack" };
// One row per recipe kind, in the order of recipeNames; the columns label the recipe's a, b and c.
// Row 0, for example, names the narrowest pulse, the share of saw and the damping that case 0 of
// recipeFrame computes from them.
const char* const recipeAmountNames[12][3] {
    { "Narrowest", "Saw Mix", "Soften" }, { "Ratio", "Window", "Square" },      { "Brightness", "Fold In", "Odd Only" },
    { "Width", "Body", "Peaks" },         { "Shift", "Sharpness", "Buzz" },     { "Ratio", "Index", "Feedback" },
    { "Density", "Tilt", "Movement" },    { "Drive", "Asymmetry", "Stages" },   { "Bits", "Rate", "Source" },
    { "Stops", "Tilt", "Chiff" },         { "Width", "Center", "Detail" },      { "Chord", "Spread", "Brightness" }
};
// These numbers serve as item ids as well as texts, so the box's selected id is the denominator
// itself. storeModulatorSettings accepts no other value.
const int syncDenominators[] { 1, 2, 4, 8, 12, 16, 24, 32 };

// Cuts just the last extension: "Bass.v2.wav" becomes "Bass.v2".
juce::String upToLastDot (const juce::String& name)
{
    return name.containsChar ('.') ? name.upToLastOccurrenceOf (".", false, false) : name;
}

// Returns at once and shows the box later, so callers must not expect an answer or a pause.
void showMessageBox (const juce::String& text, bool warning)
{
    juce::AlertWindow::showMessageBoxAsync (warning ? juce::MessageBoxIconType::WarningIcon
                                                    : juce::MessageBoxIconType::InfoIcon,
                                            "Stormhold", text);
}

// Writes a whole image to a file; an empty image is a failure, never a deleted file.
bool writeWhole (const juce::File& file, const juce::MemoryBlock& data)
{
    // writeFileBytes reports failure as text, so an empty result means success. The size test
    // comes first and keeps an empty image from reaching the file at all.
    return data.getSize() > 0 && writeFileBytes (juce::URL (file), data.getData(), data.getSize()).isEmpty();
}

//==============================================================================
// The pop-up of the logo: a colour picker for the metal and one for the glow.
class ThemePicker : public juce::Component, private juce::ChangeListener
{
public:
    ThemePicker (juce::Colour metal, juce::Colour glow)
    {
        for (auto* label : { &metalLabel, &glowLabel })
        {
            label->setFont (juce::Font (12.0f, juce::Font::bold));
            label->setJustificationType (juce::Justification::centred);
            label->setColour (juce::Label::textColourId, juce::Colours::white.withAlpha ((juce::uint8) 217));
            addAndMakeVisible (*label);
        }
        for (auto* selector : { &metalSelector, &glowSelector })
        {
            addAndMakeVisible (*selector);
            selector->addChangeListener (this);
        }
        // Silent, so that opening the picker does not count as a change of colour.
        metalSelector.setCurrentColour (metal, juce::dontSendNotification);
        glowSelector.setCurrentColour (glow, juce::dontSendNotification);
        reset.setTooltip ("Back to the silver and the blue");
        reset.onClick = [this]
        {
            metalSelector.setCurrentColour (juce::Colour (stui::defaultMetal), juce::dontSendNotification);
            glowSelector.setCurrentColour (juce::Colour (stui::defaultGlow), juce::dontSendNotification);
            // Both selectors were set silently above, so the listener runs once by hand. Letting
            // each selector notify would send a pair with one colour still the old one.
            changeListenerCallback (nullptr);
        };
        addAndMakeVisible (reset);
        // Comes last because setSize calls resized, which places the children set up above.
        setSize (484, 318);
    }

    // A ChangeBroadcaster keeps plain pointers to its listeners, so the picker takes itself out
    // before it goes.
    ~ThemePicker() override
    {
        metalSelector.removeChangeListener (this);
        glowSelector.removeChangeListener (this);
    }

    // Receives metal and glow together, whichever of them changed. It may be left empty; the owner
    // sets it after construction.
    std::function<void (juce::Colour, juce::Colour)> onChange;

    void resized() override
    {
        auto area = getLocalBounds().reduced (8);
        reset.setBounds (area.removeFromBottom (26).withSizeKeepingCentre (90, 26));
        area.removeFromBottom (8);
        // At the size set in the constructor the inner width is 484 - 16 = 468, so each column
        // gets (468 - 8) / 2 = 230.
        const int left = (area.getWidth() - 8) / 2;
        auto l = area.removeFromLeft (left);
        area.removeFromLeft (8);
        metalLabel.setBounds (l.removeFromTop (18));
        metalSelector.setBounds (l);
        glowLabel.setBounds (area.removeFromTop (18));
        glowSelector.setBounds (area);
    }

private:
    // The broadcaster is ignored, which is why reset may pass nullptr: both colours are read
    // afresh each time, and both are made opaque.
    void changeListenerCallback (juce::ChangeBroadcaster*) override
    {
        if (onChange)
            onChange (metalSelector.getCurrentColour().withAlpha ((juce::uint8) 255),
                      glowSelector.getCurrentColour().withAlpha ((juce::uint8) 255));
    }

    // Without the alpha flag the selectors offer opaque colours, which is what the theme works
    // with.
    static constexpr int selectorFlags = juce::ColourSelector::showColourAtTop | juce::ColourSelector::editableColour
                                         | juce::ColourSelector::showColourspace;
    juce::Label metalLabel { {}, "Metal" }, glowLabel { {}, "Glow" };
    juce::ColourSelector metalSelector { selectorFlags, 4, 7 }, glowSelector { selectorFlags, 4, 7 };
    juce::TextButton reset { "RESET" };
};
} // namespace

// Shortens a bundle folder for the menu by the part all folders share. With the prefix "Bank", the
// folder "Bank/Bass" reads "Bass", and "Bank" itself reads "Sounds". The prefix is cut by its
// length alone, so the folder must really begin with it, as buildSoundMenu sees to.
juce::String soundFolderLabel (const juce::String& prefix, const juce::String& folder)
{
    if (prefix.isEmpty())
        return folder.isEmpty() ? juce::String ("Sounds") : folder;
    auto rest = folder.substring (prefix.length());
    while (rest.startsWithChar ('/'))
        rest = rest.substring (1);
    return rest.isEmpty() ? juce::String ("Sounds") : rest;
}

// Maps a linear peak to 0..14 segments over a 48 dB range, about 3.4 dB per segment. A level of
// 0.5 is -6.02 dB, which is 0.875 of the range and lights 12.
int litMeterSegments (float level)
{
    // Zero, negative and non-finite levels are set to the bottom of the range, so the logarithm is
    // not taken of them and the meter stays dark.
    const float L = level > 0.0f && std::isfinite (level) ? juce::jmax (20.0f * std::log10 (level), -48.0f) : -48.0f;
    const float t = (L + 48.0f) / 48.0f;
    // The small addition makes up for rounding, so that a level of exactly 1 reaches the
    // fourteenth segment. It is far too small to light the first one in silence.
    const float v = (t < 0.0f ? 0.0f : juce::jmin (t, 1.0f)) + 0.001f;
    int lit = 0;
    for (int i = 0; i < 14; ++i)
        if (v >= (float) (i + 1) / 14.0f)
            lit = i + 1;
    return lit;
}

juce::String StormholdEditor::knobParamId (int index) { return knobParameterId (index); }

//==============================================================================
namespace
{
// The editor owns its controls and shows them.
template <typename Control>
Control* adopt (juce::OwnedArray<juce::Component>& owned, juce::Component& editor, Control* control)
{
    // A JUCE parent does not delete its children. The owned array does, so the plain pointers kept
    // in knobs, sliders and choiceControls stay valid as long as the editor has its controls.
    owned.add (control);
    editor.addAndMakeVisible (control);
    return control;
}

// Ties a control to its parameter where the processor has one of that id.
template <typename Attachment, typename Control>
void attachWhereThere (std::vector<std::unique_ptr<Attachment>>& attachments,
                       juce::AudioProcessorValueTreeState& parameters, const juce::String& id, Control& control)
{
    // An attachment needs its parameter to exist. Where it does not, the control is still made and
    // shown, but moves nothing.
    if (parameters.getParameter (id) != nullptr)
        attachments.push_back (std::make_unique<Attachment> (parameters, id, control));
}
} // namespace

// Files the knob under its parameter index, which is how placeKnob, layoutPage and refreshLabels
// find it again. An index must be used for one knob only, since a second would take the first
// one's place in the map while both stay on screen.
MKnob* StormholdEditor::makeKnob (int index, const juce::String& caption, int kind)
{
    auto* knob = adopt (ownedControls, *this, new MKnob (*this, index, caption, kind, kind > 0));
    knobs[index] = knob;
    return knob;
}

// A slider without a text box, so its value appears in a bubble while it is dragged or hovered
// over. Unlike the toggles and choice boxes, it is attached without asking whether the parameter
// exists: the index must be one that knobParamId can name.
juce::Slider* StormholdEditor::makeParamSlider (int index, bool vertical)
{
    auto* slider = new juce::Slider (vertical ? juce::Slider::LinearVertical : juce::Slider::LinearHorizontal,
                                     juce::Slider::NoTextBox);
    slider->setPopupDisplayEnabled (true, true, nullptr, 2000);
    slider->setDoubleClickReturnValue (true, stormhold::knobDefault (index), juce::ModifierKeys::altModifier);
    slider->setTooltip (stormhold::knobName (index));
    adopt (ownedControls, *this, slider);
    sliderAttachments.push_back (std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (
        processor.parameters, knobParamId (index), *slider));
    sliders[index] = slider;
    return slider;
}

// Toggles, choice boxes and whole-number sliders share the map choiceControls, keyed by parameter
// id. placeChoice and layoutPage can thus place any of them without knowing its type.
juce::ToggleButton* StormholdEditor::makeToggle (const juce::String& id, const juce::String& title)
{
    auto* toggle = adopt (ownedControls, *this, new juce::ToggleButton (title));
    attachWhereThere (buttonAttachments, processor.parameters, id, *toggle);
    choiceControls[id] = toggle;
    return toggle;
}

juce::ComboBox* StormholdEditor::makeChoiceBox (const juce::String& id)
{
    auto* box = new juce::ComboBox();
    // The items must be in the box before the attachment is made, because the attachment selects
    // the current one at once. Ids start at 1, as ComboBox uses 0 for no selection.
    if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (processor.parameters.getParameter (id)))
        box->addItemList (choice->choices, 1);
    adopt (ownedControls, *this, box);
    attachWhereThere (boxAttachments, processor.parameters, id, *box);
    choiceControls[id] = box;
    return box;
}

juce::Slider* StormholdEditor::makeIntSlider (const juce::String& id)
{
    auto* slider = new juce::Slider (juce::Slider::LinearHorizontal, juce::Slider::TextBoxRight);
    slider->setTextBoxStyle (juce::Slider::TextBoxRight, false, 36, 16);
    adopt (ownedControls, *this, slider);
    attachWhereThere (sliderAttachments, processor.parameters, id, *slider);
    choiceControls[id] = slider;
    return slider;
}

StormholdEditor::StormholdEditor (StormholdProcessor& p) : juce::AudioProcessorEditor (p), processor (p)
{
    report = showMessageBox;
    // Set before the controls are added, and cleared in the destructor, because look is a member
    // of this editor.
    setLookAndFeel (&look);

    // Header.
    for (auto* b : { &loadButton, &saveButton, &importButton, &exportButton, &previousButton, &nextButton, &initButton,
                     &wavetablesButton })
        addAndMakeVisible (*b);
    loadButton.setTooltip ("Load a Stormhold preset (.stormhold): every setting and the wavetables it plays");
    saveButton.setTooltip ("Save as a Stormhold preset (.stormhold): every setting, and the wavetables the oscillators "
                           "play in its samples folder (a generated one as its recipe)");
    importButton.setTooltip ("Import a sound file of the original (.nmsv)");
    exportButton.setTooltip ("Export as a sound file of the original (.nmsv). Its built-in tables only: a generated or "
                             "loaded table is written as the default one");
    wavetablesButton.setTooltip ("Wavetables: load a zip of them (as it is), or choose a folder");
    soundButton.getProperties().set ("crt", true);
    soundButton.setTooltip ("The sound: tap for the built-in sounds, or to load and save");
    addAndMakeVisible (soundButton);

    for (int g = 0; g < stormhold::numGenres; ++g)
        genreBox.addItem (stormhold::genreName (g), g + 1);
    for (int k = 0; k < stormhold::numSoundTypes; ++k)
    {
        // A heading is added just before a type for which soundTypeGroup gives one; a null result
        // continues the current group.
        if (auto* heading = stormhold::soundTypeGroup (k))
            kindBox.addSectionHeading (heading);
        kindBox.addItem (stormhold::soundTypeName (k), k + 1);
    }
    kindBox.addSeparator();
    // The id 100 stands apart from the numbered types; generate turns it into kind -1. The
    // numbered ids must stay below it.
    kindBox.addItem ("Super Random", 100);
    // The stored genre and type are clamped before they are turned into ids, so a number outside
    // the lists still selects an entry. The selection is silent, since it comes from the
    // processor.
    genreBox.setSelectedId (juce::jlimit (0, stormhold::numGenres - 1, processor.genGenre) + 1, juce::dontSendNotification);
    kindBox.setSelectedId (juce::jlimit (0, stormhold::numSoundTypes - 1, processor.genType) + 1, juce::dontSendNotification);
    genreBox.setTooltip ("Generate: the genre to lean towards (wobble rates, detune, drive, space)");
    kindBox.setTooltip ("Generate: the kind of sound. Super Random, at the bottom, sets every knob anywhere, with only "
                        "the guards that keep it audible");
    generateButton.setTooltip ("Generate a new sound of the chosen type and genre");
    addAndMakeVisible (genreBox);
    addAndMakeVisible (kindBox);
    addAndMakeVisible (generateButton);

    // Oscillators.
    for (int i = 0; i < 3; ++i)
    {
        const juce::String n (i + 1);
        makeToggle ("osc" + n + "On", "OSC " + n);
        makeChoiceBox ("wt" + n);
        makeChoiceBox ("mode" + n);
        makeKnob (8 + 5 * i, "Pitch", 2);
        makeKnob (9 + 5 * i, "Wt-Position", 2);
        makeKnob (10 + 5 * i, "Intensity", 2);
        makeKnob (11 + 5 * i, "Amp", 2);
        makeParamSlider (12 + 5 * i, true);
        // Two buttons per oscillator, back first, so oscillator n finds its pair at 2 * n and 2 *
        // n + 1. The layout and the click handlers rely on this order.
        for (auto* text : { "<", ">" })
        {
            auto* step = tableStepButtons.add (new juce::TextButton (text));
            addAndMakeVisible (step);
        }
        auto* status = tableStatusLabels.add (new juce::Label());
        status->setFont (juce::Font (9.5f));
        addAndMakeVisible (status);
        auto* load = tableLoadButtons.add (new juce::TextButton ("Load"));
        load->setTooltip ("Load a wavetable file (WAV, FLAC, AIFF, Ogg) into this oscillator. One named like an original "
                          "table takes that table's place and is kept in Stormhold's own folder; any other replaces "
                          "this oscillator's current table for this sound (every oscillator playing that table hears "
                          "it) and is saved with the preset");
        addAndMakeVisible (load);
        // The last argument tells these three views from the preview of the generator page, which
        // is made with true.
        addAndMakeVisible (waveViews.add (new WaveView (*this, i, false)));
    }

    // Modulation oscillator, noise, feedback.
    makeToggle ("modOscOn", "MOD OSC");
    makeKnob (28, "Pitch", 2);
    makeKnob (29, "Ring Mod", 2);
    makeKnob (30, "Phase", 2);
    makeKnob (31, "Position", 2);
    makeKnob (32, "Filter FM", 2);
    for (auto* id : { "rmT", "pmT", "posT", "fmT" })
        makeChoiceBox (id);
    // The map holds plain components, so the box has to be cast back to get at its tooltip. The
    // cast gives null, and the tooltip is skipped, should the entry be of another type.
    if (auto* fm = dynamic_cast<juce::ComboBox*> (choiceControls["fmT"]))
        fm->setTooltip ("Filter FM: the modulation oscillator sweeps this filter's cutoff (up to +-7.5 kHz). Works on "
                        "LP4, LP2, HP4, HP2, Allpass, Double Notch, Daft and Acid, like the original");
    makeToggle ("noiseOn", "NOISE");
    makeChoiceBox ("noiseType");
    makeKnob (23, "Color", 2);
    makeKnob (24, "Amp", 2);
    makeParamSlider (25, true);
    makeToggle ("fbOn", "FEEDBACK");
    makeChoiceBox ("fbPos");
    makeKnob (26, "Amp", 2);
    makeParamSlider (27, true);

    // Filters, inserts, effects, equaliser, amplifier, bypass, master.
    for (int c = 0; c < 2; ++c)
    {
        const juce::String n (c + 1);
        makeToggle ("f" + n + "On", "FILTER " + n);
        makeChoiceBox ("f" + n + "Type");
        makeKnob (33 + 3 * c, "Cutoff", 2);
        makeKnob (34 + 3 * c, "Bandwidth", 2);
        makeKnob (35 + 3 * c, "Resonance", 2);
        makeKnob (52 + c, "Out", 2);
    }
    makeParamSlider (39, false);
    makeParamSlider (54, false);
    for (int c = 0; c < 2; ++c)
    {
        const juce::String n (c + 1);
        makeToggle ("i" + n + "On", "INSERT " + n);
        makeChoiceBox ("i" + n + "Type");
        makeChoiceBox ("i" + n + "Pos");
        makeKnob (40 + 2 * c, "Dry/Wet", 1);
        makeKnob (41 + 2 * c, "Amount", 1);
    }
    // Four knobs per effect, 44 to 47 and 48 to 51. The captions given here are placeholders;
    // refreshLabels renames them after the chosen effect type.
    for (int c = 0; c < 2; ++c)
    {
        const juce::String n (c + 1);
        makeToggle ("fx" + n + "On", "FX " + n);
        makeChoiceBox ("fx" + n + "Type");
        makeKnob (44 + 4 * c, "Dry/Wet", 1);
        makeKnob (45 + 4 * c, "Knob 2", 1);
        makeKnob (46 + 4 * c, "Knob 3", 1);
        makeKnob (47 + 4 * c, "Knob 4", 1);
    }
    makeToggle ("eqOn", "EQ");
    makeKnob (132, "Low", 2);
    makeKnob (133, "Peak", 2);
    makeKnob (134, "Freq", 2);
    makeKnob (135, "High", 2);
    makeToggle ("ampOn", "AMP");
    makeKnob (56, "Pan", 1);
    makeToggle ("bypassOn", "BYPASS");
    makeChoiceBox ("bypassSrc");
    makeChoiceBox ("bypassTgt");
    makeKnob (55, "Bypass", 1);
    makeKnob (57, "Master", 0);

    // Macros and the sources.
    for (int i = 0; i < 8; ++i)
    {
        makeKnob (i, juce::String (i + 1), 0);
        // Fills places 0 to 7 of sourceHandles with the sources 8 to 15. The place in the array is
        // not the source number, and resized counts by place.
        addAndMakeVisible (sourceHandles.add (new SourceHandle (8 + i)));
        auto* name = macroNameLabels.add (new juce::Label());
        // A single click starts editing, and clicking elsewhere keeps the typed text.
        name->setEditable (true, false, false);
        name->setJustificationType (juce::Justification::centred);
        name->setFont (juce::Font (10.5f));
        // Runs for the user's edits alone, because refreshLabels sets the names without
        // notification.
        name->onTextChange = [this, i] { storeMacroName (i); };
        addAndMakeVisible (name);
    }
    // These take places 8 to 11, and the eight handles made along with the tabs below take 12 to
    // 19. Making the handles in another order would put them beside the wrong labels.
    for (int s = 16; s < 20; ++s)
        addAndMakeVisible (sourceHandles.add (new SourceHandle (s)));

    static const char* const tabNames[] { "ENV 1", "ENV 2", "ENV 3", "ENV 4", "MOD 5",  "MOD 6",
                                          "MOD 7", "MOD 8", "OSC",   "VOICES", "WT GEN" };
    // The tab's position is its page number: 0 to 3 envelopes, 4 to 7 modulators, then oscillator
    // settings, voices and the wavetable generator.
    for (int i = 0; i < 11; ++i)
    {
        auto* tab = pageTabs.add (new juce::TextButton (tabNames[i]));
        // The tab does not switch itself; setPage lights the one that is current, so exactly one
        // is lit.
        tab->setClickingTogglesState (false);
        tab->onClick = [this, i] { setPage (i); };
        addAndMakeVisible (tab);
        if (i < 8)
            addAndMakeVisible (sourceHandles.add (new SourceHandle (i)));
    }

    // The pages' knobs and named controls.
    for (int e = 0; e < 4; ++e)
    {
        makeKnob (90 + e, "Delay", 1);
        makeKnob (94 + e, "Attack", 1);
        makeKnob (98 + e, "Att Level", 1);
        makeKnob (102 + e, "Decay", 1);
        makeKnob (106 + e, "Dec Level", 1);
        makeKnob (110 + e, "Loop Time", 1);
        makeKnob (114 + e, "Sus Level", 1);
        makeKnob (118 + e, "Morph", 1);
        makeKnob (122 + e, "Release", 1);
        makeKnob (82 + e, "Velocity", 0);
        makeKnob (86 + e, "Keytrack", 0);
    }
    for (int m = 0; m < 4; ++m)
    {
        // The four modulators are counted 0 to 3 in the code but 5 to 8 in the parameter ids,
        // since they follow the four envelopes.
        makeChoiceBox ("mod" + juce::String (m + 5) + "Type");
        makeKnob (58 + m, "Rate", 1);
        makeKnob (62 + m, "Amp", 1);
        makeKnob (66 + m, "Morph / Glide", 1);
        makeKnob (74 + m, "Sync", 0);
        makeKnob (78 + m, "Restart", 0);
    }
    makeKnob (126, "Glide", 1);
    makeKnob (127, "Vib Rate", 1);
    makeKnob (128, "Vib Depth", 1);
    makeToggle ("vibMono", "Mono vibrato");
    makeChoiceBox ("voiceMode");
    makeChoiceBox ("trigger");
    for (int i = 129; i <= 131; ++i)
        makeParamSlider (i, false);
    makeToggle ("uniPitchOn", "Pitch spread");
    makeToggle ("uniWtOn", "Wt spread");
    makeToggle ("uniPanOn", "Pan spread");
    makeIntSlider ("voices");
    makeIntSlider ("unison");

    envModeBox.addItemList ({ "Gate", "One Shot", "Hold" }, 1);
    // Item ids are the loop count plus one: 1 is off, 33 is 32 loops, and 34 stands for endless,
    // which is stored as 33.
    envLoopBox.addItem ("Off", 1);
    for (int i = 1; i <= 32; ++i)
        envLoopBox.addItem (juce::String (i), i + 1);
    envLoopBox.addItem ("Infinite", 34);
    for (auto* box : { &envShapeABox, &envShapeBBox })
        for (int i = 0; i < stormhold::numLoopCurves; ++i)
            box->addItem (envelopeShapeNames[i], i + 1);
    for (auto* box : { &curveABox, &curveBBox })
        for (int i = 0; i < stormhold::numLfoShapes; ++i)
            box->addItem (lfoCurveNames[i], i + 1);
    // Here the id is the number itself, so layoutPage can select the stored value without
    // converting it.
    for (int i = 1; i <= 32; ++i)
        syncNumeratorBox.addItem (juce::String (i), i);
    for (int d : syncDenominators)
        syncDenominatorBox.addItem (juce::String (d), d);
    // These settings have no host parameter and therefore no attachment. Their callbacks store the
    // whole group of the current page, which is why one function serves all four boxes.
    for (auto* box : { &envModeBox, &envLoopBox, &envShapeABox, &envShapeBBox })
    {
        box->onChange = [this] { storeEnvelopeSettings(); };
        addAndMakeVisible (*box);
    }
    for (auto* box : { &curveABox, &curveBBox, &syncNumeratorBox, &syncDenominatorBox })
    {
        box->onChange = [this] { storeModulatorSettings(); };
        addAndMakeVisible (*box);
    }
    linearDecayToggle.onClick = [this] { storeEnvelopeSettings(); };
    retriggerToggle.onClick = [this] { storeEnvelopeSettings(); };
    monoToggle.onClick = [this] { storeModulatorSettings(); };
    for (auto* t : { &linearDecayToggle, &retriggerToggle, &monoToggle })
        addAndMakeVisible (*t);

    // Pairs a slider and its range with the field of the sound it edits, through a pointer to
    // member, so that one loop can wire them all.
    struct SettingSlider
    {
        juce::Slider* slider;
        double low, high, step;
        float stormhold::SoundParams::*field;
    };
    for (const auto& s : { SettingSlider { &bendUpSlider, -24, 24, 1, &stormhold::SoundParams::bendUp },
                           SettingSlider { &bendDownSlider, -24, 24, 1, &stormhold::SoundParams::bendDown },
                           SettingSlider { &chordSpreadSlider, 0, 24, 0.01, &stormhold::SoundParams::uniPitchRangeMax },
                           SettingSlider { &tuneSlider, -12, 12, 0.01, &stormhold::SoundParams::tune },
                           SettingSlider { &tempoSlider, 20, 300, 0.1, &stormhold::SoundParams::bpm } })
    {
        s.slider->setSliderStyle (juce::Slider::LinearHorizontal);
        s.slider->setTextBoxStyle (juce::Slider::TextBoxRight, false, 44, 16);
        s.slider->setRange (s.low, s.high, s.step);
        // The table is a temporary that ends with the loop. The callback outlives it, so the
        // slider and the field are copied out and captured by value, never by reference to s.
        auto* slider = s.slider;
        auto field = s.field;
        // Writes the field and reports the edit. layoutPage fills these sliders silently, so
        // showing a sound does not count as editing it.
        slider->onValueChange = [this, slider, field]
        {
            processor.currentSound.*field = (float) slider->getValue();
            soundEdited();
        };
        addAndMakeVisible (*slider);
    }
    struct SettingToggle
    {
        juce::ToggleButton* toggle;
        bool stormhold::SoundParams::*field;
    };
    for (const auto& s : { SettingToggle { &glideIntervalToggle, &stormhold::SoundParams::glideRate },
                           SettingToggle { &chordSpreadToggle, &stormhold::SoundParams::uniChordSpread },
                           SettingToggle { &restartPhaseToggle, &stormhold::SoundParams::restartPhase } })
    {
        auto* toggle = s.toggle;
        auto field = s.field;
        toggle->onClick = [this, toggle, field]
        {
            processor.currentSound.*field = toggle->getToggleState();
            soundEdited();
        };
        addAndMakeVisible (*toggle);
    }

    // The wavetable generator.
    targetBox.addItemList ({ "Osc 1", "Osc 2", "Osc 3" }, 1);
    for (int i = 0; i < 12; ++i)
        recipeBox.addItem (recipeNames[i], i + 1);
    // The id is the frame count itself, which generateTable passes on to the recipe.
    for (int f : { 8, 16, 32, 64 })
        framesBox.addItem (juce::String (f) + " frames", f);
    targetBox.setSelectedId (1, juce::dontSendNotification);
    recipeBox.setSelectedId (1, juce::dontSendNotification);
    framesBox.setSelectedId (32, juce::dontSendNotification);
    recipeBox.onChange = [this] { updateGeneratorLabels(); };
    targetBox.onChange = [this]
    {
        // The preview is created further down, so the callback tests for it rather than depend on
        // the order of construction.
        if (previewView != nullptr)
        {
            previewView->oscillator = juce::jmax (0, targetBox.getSelectedId() - 1);
            previewView->invalidate();
        }
    };
    for (auto* box : { &targetBox, &recipeBox, &framesBox })
        addAndMakeVisible (*box);
    for (int i = 0; i < 3; ++i)
    {
        auto* amount = amountSliders.add (new juce::Slider (juce::Slider::LinearHorizontal, juce::Slider::NoTextBox));
        amount->setRange (0.0, 1.0);
        amount->setValue (0.5, juce::dontSendNotification);
        addAndMakeVisible (amount);
        auto* name = amountLabels.add (new juce::Label());
        name->setFont (juce::Font (10.5f));
        addAndMakeVisible (name);
    }
    // A seed of 1 to 9999 in whole steps, the same range diceGenerator draws from.
    seedSlider.setSliderStyle (juce::Slider::IncDecButtons);
    seedSlider.setRange (1.0, 9999.0, 1.0);
    seedSlider.setValue (1.0, juce::dontSendNotification);
    seedSlider.setTextBoxStyle (juce::Slider::TextBoxLeft, false, 46, 18);
    addAndMakeVisible (seedSlider);
    generateTableButton.setTooltip ("Writes the recipe's table into the wavetable the chosen oscillator plays (it is "
                                    "saved with the patch)");
    restoreButton.setTooltip ("Gives that wavetable back its file from your folder (or its stand-in)");
    for (auto* b : { &diceButton, &generateTableButton, &restoreButton, &exportTableButton })
        addAndMakeVisible (*b);
    previewView = std::make_unique<WaveView> (*this, 0, true);
    addAndMakeVisible (*previewView);
    updateGeneratorLabels();

    // Both views must exist before setSize and setPage below: these run layoutPage, which uses
    // curveView on the envelope pages without a test.
    stepEditor = std::make_unique<StepEditor> (*this);
    curveView = std::make_unique<CurveView> (*this);
    addAndMakeVisible (*stepEditor);
    addAndMakeVisible (*curveView);
    for (auto* label : { &helpLabel, &voicesLabel })
    {
        label->setFont (juce::Font (10.5f));
        addAndMakeVisible (*label);
    }

    // Actions.
    loadButton.onClick = [this] { loadPreset(); };
    saveButton.onClick = [this] { savePreset(); };
    importButton.onClick = [this] { importSound(); };
    exportButton.onClick = [this] { exportSound(); };
    previousButton.onClick = [this] { stepSound (-1); };
    nextButton.onClick = [this] { stepSound (1); };
    initButton.onClick = [this]
    {
        processor.loadInitSound();
        refreshAll();
    };
    soundButton.onClick = [this] { showSoundMenu(); };
    wavetablesButton.onClick = [this] { showWavetableMenu(); };
    generateButton.onClick = [this] { generate(); };
    // stepWavetable counts oscillators from 1, as the parameter ids do, whereas
    // chooseWavetableFile counts from 0.
    for (int i = 0; i < 3; ++i)
    {
        tableStepButtons[2 * i]->onClick = [this, i] { stepWavetable (i + 1, -1); };
        tableStepButtons[2 * i + 1]->onClick = [this, i] { stepWavetable (i + 1, 1); };
        tableLoadButtons[i]->onClick = [this, i] { chooseWavetableFile (i); };
    }
    diceButton.onClick = [this] { diceGenerator(); };
    generateTableButton.onClick = [this] { generateTable(); };
    restoreButton.onClick = [this] { restoreTargetTable(); };
    exportTableButton.onClick = [this] { exportTargetTable(); };

    // Needs the labels made above, since it colours them one by one.
    applyTheme();
    setResizable (true, true);
    setResizeLimits (900, 530, 2520, 1480);
    // Layout and painting scale by the width alone, so the window must keep the design's
    // proportions or the lower panels would be cut off or leave a gap.
    if (auto* constrainer = getConstrainer())
        constrainer->setFixedAspectRatio ((double) designWidth / (double) designHeight);
    // setSize runs resized at once, and with it layoutPage, so it comes after the last control has
    // been made.
    setSize (designWidth, designHeight);
    setPage (0);
    refreshAll();
    // About 15 times a second, and started last, so that no tick can meet a half-built window.
    startTimer (66);
}

StormholdEditor::~StormholdEditor()
{
    // No tick may arrive while the members are being taken down. The look is released next,
    // because it is destroyed before the base class that would still point to it.
    stopTimer();
    setLookAndFeel (nullptr);
}

//==============================================================================
juce::Rectangle<int> StormholdEditor::scaled (float x, float y, float w, float h) const
{
    // One factor for both directions, taken from the width. In a window twice the design width, a
    // control at x = 14 with width 70 lands at 28 with width 140. Position and size are rounded
    // separately.
    const float s = (float) getWidth() / (float) designWidth;
    auto r = [s] (float v) { return (int) std::lround (v * s); };
    return { r (x), r (y), r (w), r (h) };
}

// Ignores null, so callers may pass an array entry without testing it; an OwnedArray gives null
// for an index it does not have.
void StormholdEditor::place (juce::Component* c, float x, float y, float w, float h)
{
    if (c != nullptr)
        c->setBounds (scaled (x, y, w, h));
}

// Does nothing for an index without a knob. placeSlider and placeChoice treat a missing control in
// the same way, so a layout line for an absent control is harmless.
void StormholdEditor::placeKnob (int index, float x, float y, float w, float h)
{
    const auto it = knobs.find (index);
    if (it != knobs.end())
        place (it->second, x, y, w, h);
}

void StormholdEditor::placeSlider (int index, float x, float y, float w, float h)
{
    const auto it = sliders.find (index);
    if (it != sliders.end())
        place (it->second, x, y, w, h);
}

void StormholdEditor::placeChoice (const juce::String& id, float x, float y, float w, float h)
{
    const auto it = choiceControls.find (id);
    if (it != choiceControls.end())
        place (it->second, x, y, w, h);
}

// Turns the design coordinates into bounds for the current size. The panel rectangles are worked
// out first and kept in panelBounds, from which painting and the meter take theirs; the controls
// follow, with the page area left to layoutPage.
void StormholdEditor::resized()
{
    place (&loadButton, 8, 7, 46, 24);
    place (&saveButton, 57, 7, 46, 24);
    place (&importButton, 108, 7, 54, 24);
    place (&exportButton, 165, 7, 54, 24);
    place (&previousButton, 224, 7, 22, 24);
    place (&nextButton, 248, 7, 22, 24);
    place (&initButton, 274, 7, 38, 24);
    place (&soundButton, 316, 6, 258, 26);
    place (&genreBox, 580, 7, 100, 24);
    place (&kindBox, 684, 7, 128, 24);
    place (&generateButton, 816, 7, 68, 24);
    place (&wavetablesButton, 890, 7, 92, 24);

    // Rebuilt on each resize. The names are keys that paintBackground, meterStrip and the timer
    // look up, so a renamed panel has to be renamed there as well.
    panelBounds.clear();
    auto panel = [this] (const char* name, float x, float y, float w, float h) { panelBounds[name] = scaled (x, y, w, h); };
    // Rows lie 134 apart: 130 for the panel and 4 for the gap. The controls below add the same
    // offset to their positions.
    for (int n = 0; n < 3; ++n)
        panel (n == 0 ? "osc1" : n == 1 ? "osc2" : "osc3", 8, 40.0f + 134.0f * (float) n, 404, 130);
    panel ("modosc", 8, 444, 404, 110);
    panel ("noise", 8, 558, 200, 176);
    panel ("feedback", 212, 558, 200, 176);
    panel ("filter1", 416, 40, 300, 120);
    panel ("routing", 416, 164, 300, 70);
    panel ("filter2", 416, 238, 300, 120);
    panel ("insert1", 416, 362, 148, 188);
    panel ("insert2", 568, 362, 148, 188);
    panel ("fx1", 720, 40, 340, 120);
    panel ("fx2", 720, 164, 340, 120);
    panel ("eq", 720, 288, 340, 110);
    panel ("amp", 1064, 40, 188, 244);
    panel ("output", 1064, 288, 188, 110);
    panel ("page", 416, 554, 836, 180);
    panel ("macros", 720, 402, 532, 148);

    for (int n = 0; n < 3; ++n)
    {
        const float g = 134.0f * (float) n;
        const juce::String id (n + 1);
        placeChoice ("osc" + id + "On", 14, g + 46, 70, 20);
        place (tableStepButtons[2 * n], 88, g + 46, 20, 20);
        placeChoice ("wt" + id, 110, g + 46, 150, 20);
        place (tableStepButtons[2 * n + 1], 262, g + 46, 20, 20);
        placeChoice ("mode" + id, 290, g + 46, 84, 20);
        place (tableStatusLabels[n], 110, g + 66, 122, 13);
        // Just under the wavetable box and its step button, not over them.
        place (tableLoadButtons[n], 234, g + 67, 48, 13);
        place (waveViews[n], 292, g + 82, 70, 58);
        for (int k = 0; k < 4; ++k)
            placeKnob (8 + 5 * n + k, 14.0f + 70.0f * (float) k, g + 80, 64, 80);
        placeSlider (12 + 5 * n, 370, g + 90, 24, 62);
    }

    placeChoice ("modOscOn", 14, 450, 90, 20);
    placeKnob (28, 14, 470, 64, 80);
    // The four knobs 29 to 32 stand in columns 74 apart; the target boxes below use the same
    // columns, from 94 on.
    for (int i = 0; i < 4; ++i)
        placeKnob (29 + i, 94.0f + 74.0f * (float) i, 470, 64, 62);
    placeChoice ("rmT", 94, 532, 66, 18);
    placeChoice ("pmT", 168, 532, 66, 18);
    placeChoice ("posT", 242, 532, 66, 18);
    placeChoice ("fmT", 316, 532, 76, 18);
    placeChoice ("noiseOn", 14, 564, 80, 20);
    placeChoice ("noiseType", 14, 588, 120, 20);
    placeKnob (23, 14, 616, 60, 80);
    placeKnob (24, 80, 616, 60, 80);
    placeSlider (25, 160, 622, 24, 70);
    placeChoice ("fbOn", 218, 564, 90, 20);
    placeChoice ("fbPos", 218, 588, 120, 20);
    placeKnob (26, 218, 616, 60, 80);
    placeSlider (27, 360, 622, 24, 70);

    for (int c = 0; c < 2; ++c)
    {
        const juce::String n (c + 1);
        const float y0 = c == 0 ? 46.0f : 244.0f, yk = c == 0 ? 72.0f : 270.0f;
        placeChoice ("f" + n + "On", 422, y0, 86, 20);
        placeChoice ("f" + n + "Type", 512, y0, 130, 20);
        placeKnob (33 + 3 * c, 422, yk, 64, 80);
        placeKnob (34 + 3 * c, 492, yk, 64, 80);
        placeKnob (35 + 3 * c, 562, yk, 64, 80);
        placeKnob (52 + c, 638, yk, 64, 80);
    }
    placeSlider (39, 500, 168, 160, 20);
    placeSlider (54, 500, 204, 160, 20);

    for (int c = 0; c < 2; ++c)
    {
        const juce::String n (c + 1);
        const float x0 = c == 0 ? 422.0f : 574.0f;
        placeChoice ("i" + n + "On", x0, 368, 100, 20);
        placeChoice ("i" + n + "Type", x0, 392, 136, 20);
        placeChoice ("i" + n + "Pos", x0, 416, 136, 20);
        placeKnob (40 + 2 * c, x0, 444, 66, 86);
        placeKnob (41 + 2 * c, c == 0 ? 492.0f : 644.0f, 444, 66, 86);
    }
    for (int c = 0; c < 2; ++c)
    {
        const juce::String n (c + 1);
        const float y0 = c == 0 ? 46.0f : 170.0f, yk = c == 0 ? 72.0f : 196.0f;
        placeChoice ("fx" + n + "On", 726, y0, 70, 20);
        placeChoice ("fx" + n + "Type", 800, y0, 150, 20);
        for (int j = 0; j < 4; ++j)
            placeKnob (44 + 4 * c + j, 726.0f + 80.0f * (float) j, yk, 72, 82);
    }
    placeChoice ("eqOn", 726, 294, 60, 20);
    for (int i = 0; i < 4; ++i)
        placeKnob (132 + i, 726.0f + 80.0f * (float) i, 314, 72, 80);
    placeChoice ("ampOn", 1070, 46, 70, 20);
    placeKnob (56, 1070, 68, 70, 82);
    placeChoice ("bypassOn", 1070, 154, 90, 20);
    placeChoice ("bypassSrc", 1070, 176, 82, 20);
    placeChoice ("bypassTgt", 1156, 176, 90, 20);
    placeKnob (55, 1150, 68, 80, 82);
    placeKnob (57, 1070, 296, 90, 96);

    for (int i = 0; i < 8; ++i)
    {
        placeKnob (i, 726.0f + 64.0f * (float) i, 426, 56, 64);
        place (sourceHandles[i], 746.0f + 64.0f * (float) i, 492, 16, 16);
        place (macroNameLabels[i], 722.0f + 64.0f * (float) i, 510, 64, 16);
    }
    // Places 8 to 11 hold the performance sources. paintBackground writes their names 18 units to
    // the right of these positions, so both must move together.
    for (int i = 0; i < 4; ++i)
        place (sourceHandles[8 + i], 1008.0f + 56.0f * (float) i, 530, 16, 16);

    // The tabs are laid out with a running x. One with a handle takes 56 + 2 + 16 + 4 = 78, so the
    // first eight end at 1046; the other three end at 1232, inside the panel's right edge of 1252.
    float x = 422.0f;
    for (int i = 0; i < pageTabs.size(); ++i)
    {
        const float w = i < 8 ? 56.0f : i < 10 ? 58.0f : 66.0f;
        place (pageTabs[i], x, 560, w, 20);
        if (i < 8)
        {
            place (sourceHandles[12 + i], x + w + 2.0f, 562, 16, 16);
            x += w + 22.0f;
        }
        else
            x += w + 2.0f;
    }

    // The page's controls are placed at the new scale here. Dropping the image afterwards makes
    // the next paint draw the panels at their new bounds.
    layoutPage();
    backgroundImage = {};
    repaint();
}

//==============================================================================
void StormholdEditor::setPage (int page)
{
    // A page number outside 0..10 is clamped. The tabs are lit silently, then layoutPage swaps the
    // visible controls.
    currentPage = juce::jlimit (0, 10, page);
    for (int i = 0; i < pageTabs.size(); ++i)
        pageTabs[i]->setToggleState (i == currentPage, juce::dontSendNotification);
    layoutPage();
    refreshLabels();
}

int StormholdEditor::choiceValue (const juce::String& id) const
{
    // Reads the parameter's raw value, which for a choice is the item's index. An unknown id gives
    // 0, the first choice, so callers need not test for it.
    if (auto* value = processor.parameters.getRawParameterValue (id))
        return (int) value->load();
    return 0;
}

// First hides the controls that belong to any page, then places and fills those of the current
// one. Values are set without notification, so showing a page never edits the sound. It also runs
// when the sound, the size or a modulator's type changes, not just on a tab click.
void StormholdEditor::layoutPage()
{
    std::vector<juce::Component*> pageOnly { &envModeBox,       &envLoopBox,        &envShapeABox,      &envShapeBBox,
                                             &curveABox,        &curveBBox,         &syncNumeratorBox,  &syncDenominatorBox,
                                             &linearDecayToggle, &retriggerToggle,  &monoToggle,        &glideIntervalToggle,
                                             &chordSpreadToggle, &restartPhaseToggle, &bendUpSlider,    &bendDownSlider,
                                             &chordSpreadSlider, &tuneSlider,       &tempoSlider,       stepEditor.get(),
                                             curveView.get(),   &voicesLabel,       &targetBox,         &recipeBox,
                                             &framesBox,        &seedSlider,        &diceButton,        &generateTableButton,
                                             &restoreButton,    &exportTableButton, previewView.get() };
    for (int i = 0; i < 3; ++i)
    {
        pageOnly.push_back (amountSliders[i]);
        pageOnly.push_back (amountLabels[i]);
    }
    // The range 58 to 131 holds the pages' knobs and sliders. The fixed panels use the indices
    // below it and 132 to 135 for the equaliser, so they are never hidden here.
    for (int k = 58; k <= 131; ++k)
    {
        if (auto it = knobs.find (k); it != knobs.end())
            pageOnly.push_back (it->second);
        if (auto it = sliders.find (k); it != sliders.end())
            pageOnly.push_back (it->second);
    }
    for (auto* id : { "vibMono", "voiceMode", "trigger", "uniPitchOn", "uniWtOn", "uniPanOn", "voices", "unison",
                      "mod5Type", "mod6Type", "mod7Type", "mod8Type" })
        if (auto it = choiceControls.find (id); it != choiceControls.end())
            pageOnly.push_back (it->second);
    for (auto* c : pageOnly)
        if (c != nullptr)
            c->setVisible (false);

    // Places before showing, so a control does not appear for a moment at its old position. Null
    // is allowed.
    auto show = [this] (juce::Component* c, float x, float y, float w, float h)
    {
        if (c == nullptr)
            return;
        place (c, x, y, w, h);
        c->setVisible (true);
    };
    auto showKnob = [&] (int index, float x, float y, float w, float h)
    {
        if (auto it = knobs.find (index); it != knobs.end())
            show (it->second, x, y, w, h);
    };
    auto showChoice = [&] (const juce::String& id, float x, float y, float w, float h)
    {
        if (auto it = choiceControls.find (id); it != choiceControls.end())
            show (it->second, x, y, w, h);
    };

    place (&helpLabel, 422, 714, 820, 16);
    auto& sound = processor.currentSound;
    juce::String help;
    if (currentPage < 4)
    {
        const int e = currentPage;
        // The knobs in the order shown, given as the indices of envelope 1; adding e moves each to
        // the same kind of the chosen envelope. Velocity and key tracking come last although their
        // indices are lowest.
        const int order[] { 90, 94, 98, 102, 106, 110, 114, 118, 122, 82, 86 };
        for (int j = 0; j < 11; ++j)
            showKnob (order[j] + e, 422.0f + 58.0f * (float) j, 588, 56, 76);
        // The curve view is shared by the envelopes and the modulators: 0 to 3 mean envelopes
        // here, and the modulator branch passes 4 to 7.
        curveView->generatorIndex = e;
        show (curveView.get(), 422, 668, 300, 44);
        curveView->repaint();
        show (&envModeBox, 730, 668, 90, 20);
        show (&envLoopBox, 826, 668, 80, 20);
        show (&envShapeABox, 912, 668, 100, 20);
        show (&envShapeBBox, 1018, 668, 100, 20);
        show (&linearDecayToggle, 730, 692, 110, 20);
        show (&retriggerToggle, 846, 692, 100, 20);
        const auto& env = sound.env[(size_t) e];
        // A loaded sound may hold values no item stands for: the box then shows
        // none, and the writer keeps the stored value.
        envModeBox.setSelectedId (env.mode >= 0 && env.mode <= 2 ? env.mode + 1 : 0, juce::dontSendNotification);
        // A negative count selects nothing, 0 gives item 1, 32 gives item 33, and 33 or more shows
        // as "Infinite".
        envLoopBox.setSelectedId (env.loopCount < 0 ? 0 : env.loopCount <= 32 ? env.loopCount + 1 : 34,
                                  juce::dontSendNotification);
        auto shapeId = [] (int shape) { return shape >= 0 && shape < stormhold::numLoopCurves ? shape + 1 : 0; };
        envShapeABox.setSelectedId (shapeId (env.loopShapeA), juce::dontSendNotification);
        envShapeBBox.setSelectedId (shapeId (env.loopShapeB), juce::dontSendNotification);
        linearDecayToggle.setToggleState (env.linearDecay, juce::dontSendNotification);
        retriggerToggle.setToggleState (env.retrigger, juce::dontSendNotification);
        help = "Envelope " + juce::String (e + 1) + (e == 3 ? " (plays the amp by default)" : "")
               + " - loops: the sustain stage runs back and forth between the decay and sustain levels; morph blends "
                 "shape A and B.";
    }
    else if (currentPage < 8)
    {
        const int m = currentPage - 4;
        const juce::String typeId = "mod" + juce::String (m + 5) + "Type";
        const int kind = choiceValue (typeId);
        // Kept so that timerCallback notices when the type changes while the page is open, and
        // lays the page out again.
        shownModulatorKind = kind;
        showChoice (typeId, 422, 590, 100, 20);
        const int row[] { 58, 62, 66 };
        for (int j = 0; j < 3; ++j)
            showKnob (row[j] + m, 422.0f + 62.0f * (float) j, 614, 60, 72);
        show (&syncNumeratorBox, 614, 616, 50, 20);
        show (&syncDenominatorBox, 668, 616, 50, 20);
        syncNumeratorBox.setSelectedId (sound.syncNumerator[(size_t) m], juce::dontSendNotification);
        syncDenominatorBox.setSelectedId (sound.syncDenominator[(size_t) m], juce::dontSendNotification);
        showKnob (74 + m, 614, 640, 50, 50);
        showKnob (78 + m, 668, 640, 50, 50);
        // Type 0 is the LFO with two curves. Type 1 is the stepper and anything else the
        // performer; these two share the step editor.
        if (kind != 0)
        {
            stepEditor->modulatorIndex = m;
            show (stepEditor.get(), 730, 588, 516, 120);
            stepEditor->repaint();
            help = kind == 1 ? "Stepper: 16 steps; Morph knob = glide (on the steps with the glide row lit)."
                             : "Performer: a curve per step, Morph blends the A and B sequences.";
        }
        else
        {
            curveView->generatorIndex = currentPage;
            show (curveView.get(), 730, 590, 300, 98);
            curveView->repaint();
            const auto& lfo = sound.lfo[(size_t) m];
            auto curveId = [] (int c) { return c >= 0 && c < stormhold::numLfoShapes ? c + 1 : 0; };
            show (&curveABox, 1040, 590, 100, 20);
            show (&curveBBox, 1040, 614, 100, 20);
            curveABox.setSelectedId (curveId (lfo.curveA), juce::dontSendNotification);
            curveBBox.setSelectedId (curveId (lfo.curveB), juce::dontSendNotification);
            show (&monoToggle, 1040, 640, 80, 20);
            monoToggle.setToggleState (lfo.lfoFlag, juce::dontSendNotification);
            help = "LFO: two curves, Morph blends from B (left) to A (right). Sync knob up: rate from the tempo ("
                   + juce::String (sound.syncNumerator[(size_t) m]) + "/" + juce::String (sound.syncDenominator[(size_t) m])
                   + ").";
        }
    }
    else if (currentPage == 8)
    {
        // Counts just the knobs that exist, so a missing one leaves no gap in the row.
        int placed = 0;
        for (int k : { 126, 127, 128 })
            if (knobs.count (k) != 0)
                showKnob (k, 422.0f + 66.0f * (float) placed++, 590, 62, 76);
        showChoice ("vibMono", 422, 674, 110, 20);
        show (&glideIntervalToggle, 540, 674, 140, 20);
        show (&restartPhaseToggle, 690, 674, 120, 20);
        glideIntervalToggle.setToggleState (sound.glideRate, juce::dontSendNotification);
        restartPhaseToggle.setToggleState (sound.restartPhase, juce::dontSendNotification);
        show (&bendUpSlider, 680, 592, 200, 18);
        show (&bendDownSlider, 680, 616, 200, 18);
        show (&tuneSlider, 680, 640, 200, 18);
        show (&tempoSlider, 960, 592, 200, 18);
        bendUpSlider.setValue (sound.bendUp, juce::dontSendNotification);
        bendDownSlider.setValue (sound.bendDown, juce::dontSendNotification);
        tuneSlider.setValue (sound.tune, juce::dontSendNotification);
        tempoSlider.setValue (sound.bpm, juce::dontSendNotification);
        help = "Glide, vibrato, pitch bend up / down (semitones), global tune and the preset tempo (used when the host "
               "gives none).";
    }
    else if (currentPage == 9)
    {
        showChoice ("voices", 470, 590, 160, 18);
        showChoice ("unison", 470, 612, 160, 18);
        showChoice ("voiceMode", 422, 638, 110, 20);
        showChoice ("trigger", 540, 638, 110, 20);
        const char* toggles[] { "uniPitchOn", "uniWtOn", "uniPanOn" };
        for (int i = 0; i < 3; ++i)
        {
            showChoice (toggles[i], 680, 590.0f + 26.0f * (float) i, 110, 20);
            // The sliders 129 to 131 belong to the pitch, wavetable and pan spread, in the order
            // of the toggles beside them.
            if (auto it = sliders.find (129 + i); it != sliders.end())
                show (it->second, 796, 590.0f + 26.0f * (float) i, 220, 20);
        }
        show (&chordSpreadSlider, 1024, 590, 150, 18);
        chordSpreadSlider.setValue (sound.uniPitchRangeMax, juce::dontSendNotification);
        show (&chordSpreadToggle, 1024, 614, 120, 20);
        chordSpreadToggle.setToggleState (sound.uniChordSpread, juce::dontSendNotification);
        show (&voicesLabel, 422, 668, 240, 20);
        help = "Voices (polyphony), unison voices per note, mono / poly and the trigger mode; the spreads fan the "
               "unison voices out in pitch, wavetable position and pan.";
    }
    else
    {
        // The generator's fields hold the user's working values and are not filled from the sound,
        // unlike those of the other pages.
        show (previewView.get(), 422, 588, 250, 122);
        show (&targetBox, 684, 590, 80, 20);
        show (&recipeBox, 770, 590, 150, 20);
        show (&framesBox, 926, 590, 100, 20);
        for (int j = 0; j < 3; ++j)
        {
            show (amountLabels[j], 684, 618.0f + 26.0f * (float) j, 84, 18);
            show (amountSliders[j], 776, 618.0f + 26.0f * (float) j, 244, 18);
        }
        show (&seedSlider, 1040, 590, 110, 20);
        show (&diceButton, 1156, 590, 60, 20);
        show (&generateTableButton, 1040, 620, 176, 28);
        show (&restoreButton, 1040, 656, 84, 22);
        show (&exportTableButton, 1132, 656, 84, 22);
        help = "Wavetable generator: a recipe writes a new table into the wavetable the chosen oscillator plays. Dice "
               "rolls the amounts and the seed. Generated tables are saved with the patch; Export writes a .wav for "
               "your folder.";
    }
    helpLabel.setText (help, juce::dontSendNotification);
}

//==============================================================================
void StormholdEditor::refreshLabels()
{
    // Brings captions, names and tooltips in line with the current sound and parameters. It runs
    // after edits and on every eighth timer tick, so a type changed by the host shows up without a
    // call from the place that changed it.
    auto caption = [this] (int index, const juce::String& text)
    {
        if (auto it = knobs.find (index); it != knobs.end())
            it->second->setLabel (text);
    };
    static const char* const insertCaptions[9][2] { { "-", "-" },           { "Dry/Wet", "Time" },  { "Dry/Wet", "Pitch" },
                                                    { "Dry/Wet", "Crush" }, { "Dry/Wet", "Pitch" }, { "Highpass", "Lowpass" },
                                                    { "Dry/Wet", "Drive" }, { "Dry/Wet", "Drive" }, { "Dry/Wet", "Drive" } };
    for (int c = 0; c < 2; ++c)
    {
        // The type is clamped to the nine rows of the caption table before it is used as an index.
        const int type = juce::jlimit (0, 8, choiceValue ("i" + juce::String (c + 1) + "Type"));
        caption (40 + 2 * c, insertCaptions[type][0]);
        caption (41 + 2 * c, insertCaptions[type][1]);
    }
    for (int c = 0; c < 2; ++c)
    {
        const int type = choiceValue ("fx" + juce::String (c + 1) + "Type");
        // These dashes stay for type 0 and for any type the tests below do not cover, so an
        // unknown effect still gets four captions.
        juce::StringArray names { "Dry/Wet", "-", "-", "-" };
        if (type == 1 || type == 2)
            names = { "Dry/Wet", "Size", "Density", "Color" };
        else if ((type >= 3 && type <= 6) || type == 10 || type == 11)
            names = { "Dry/Wet", "Rate", "Depth", "Feedback" };
        else if (type >= 7 && type <= 9)
            names = { "Dry/Wet", "Rate", "Depth", "Offset" };
        else if (type == 12)
            names = { "Dry/Wet", "Damp", "Time L", "Time R" };
        else if (type == 13)
            names = { "Dry/Wet", "Damp", "Feedback", "-" };
        else if (type == 14)
            names = { "Dry/Wet", "Size", "-", "-" };
        else if (type >= 15 && type <= 17)
            names = { "Dry/Wet", "Drive", "-", "-" };
        for (int j = 0; j < 4; ++j)
            caption (44 + 4 * c + j, names[j]);
    }
    for (int c = 0; c < 2; ++c)
    {
        const int type = choiceValue ("f" + juce::String (c + 1) + "Type");
        // Type 11 renames all three knobs, type 9 the middle one alone; the remaining types keep
        // cutoff, bandwidth and resonance.
        caption (33 + 3 * c, type == 11 ? "Pitch" : "Cutoff");
        caption (34 + 3 * c, type == 9 ? "Scream" : type == 11 ? "Damping" : "Bandwidth");
        caption (35 + 3 * c, type == 11 ? "Feedback" : "Resonance");
    }
    for (int i = 0; i < 8; ++i)
    {
        // Names are kept as UTF-8 in a std::string, so they are decoded explicitly. An empty one
        // shows as "Macro 1" and so on without being stored.
        const auto name = juce::String::fromUTF8 (processor.currentSound.macroNames[(size_t) i].c_str());
        macroNameLabels[i]->setText (name.isNotEmpty() ? name : "Macro " + juce::String (i + 1), juce::dontSendNotification);
    }
    soundButton.setButtonText (juce::String::fromUTF8 (processor.currentSound.name.c_str()));
    for (int n = 0; n < 3; ++n)
    {
        const int slot = choiceValue ("wt" + juce::String (n + 1));
        juce::String text = "stand-in (no file)", tip;
        if (slot >= 0 && slot < stormhold::numWavetableSlots)
        {
            const auto summary = processor.getSlotSummary (slot);
            if (summary.source == 1)
                text = "original table";
            else if (summary.source == 2)
                text = "made in WT GEN";
            else if (summary.source == 3)
            {
                // The label has little room and drops the extension; the tooltip keeps the full
                // file name.
                text = "loaded: " + upToLastDot (summary.fileName);
                tip = summary.fileName;
            }
        }
        tableStatusLabels[n]->setText (text, juce::dontSendNotification);
        tableStatusLabels[n]->setTooltip (tip);
    }
    const int present = processor.countLoadedWavetables();
    wavetablesButton.setTooltip ("Wavetables: load a zip of them (as it is), or choose a folder. " + juce::String (present)
                                 + " of 87 original tables are here"
                                 + (present < stormhold::numWavetableSlots ? " (the others play stand-ins)." : "."));
}

// For use after anything that may have replaced the sound or its tables. The wave views are told
// to discard what they show, and the knobs are repainted because attachments do not cover what
// else they draw from the sound.
void StormholdEditor::refreshAll()
{
    refreshLabels();
    layoutPage();
    for (auto& [index, knob] : knobs)
        knob->repaint();
    for (auto* view : waveViews)
        view->invalidate();
    if (previewView != nullptr)
        previewView->invalidate();
    repaint();
}

// Repaints all the knobs, since one changed connection can concern any of them, after the
// processor has been told of the edit.
void StormholdEditor::modulationChanged()
{
    soundEdited();
    for (auto& [index, knob] : knobs)
        knob->repaint();
}

void StormholdEditor::soundEdited() { processor.soundEdited(); }

//==============================================================================
void StormholdEditor::applyTheme()
{
    // The alpha bits are forced on here and in the timer's comparison alike. Were it done on one
    // side only, a stored colour without full alpha would never match, and the theme would be
    // applied again on each tick.
    appliedMetal = processor.uiMetal | 0xff000000u;
    appliedGlow = processor.uiGlow | 0xff000000u;
    look.setThemeColours (juce::Colour (appliedMetal), juce::Colour (appliedGlow));
    const auto& p = look.palette;
    for (auto* label : tableStatusLabels)
        label->setColour (juce::Label::textColourId, p.panelText);
    for (auto* label : amountLabels)
        label->setColour (juce::Label::textColourId, p.panelText);
    helpLabel.setColour (juce::Label::textColourId, p.panelText);
    voicesLabel.setColour (juce::Label::textColourId, p.panelText);
    // On the light metal the macros' orange is a quarter darker: at its own
    // lightness it reads under 3:1 there.
    for (auto* label : macroNameLabels)
        label->setColour (juce::Label::textColourId, juce::Colour (p.darkTheme ? 0xffffab4d : 0xff9c4b08));
    // The panels are painted with the old colours in this image, so it has to go before the
    // repaint.
    backgroundImage = {};
    ++themeApplications;
    sendLookAndFeelChange();
    repaint();
}

// Polls what can change without the editor's doing: output level, theme colours, voice count,
// parameter values and modulator type. Ordinary ticks repaint only the output panel; captions wait
// for every eighth tick, about half a second, as they take more work.
void StormholdEditor::timerCallback()
{
    meterLevel = processor.outputPeak.load();
    // Compared with what this editor applied last, so editors of processors
    // with other colours never take turns re-applying theirs.
    if ((processor.uiMetal | 0xff000000u) != appliedMetal || (processor.uiGlow | 0xff000000u) != appliedGlow)
        applyTheme();
    if (++tickCount % 8 == 0)
        refreshLabels();
    voicesLabel.setText (juce::String (processor.activeVoiceCount.load()) + " voices playing", juce::dontSendNotification);
    // Just the panel with the meter. The paint it causes copies the stored background and draws
    // the meter anew.
    if (auto it = panelBounds.find ("output"); it != panelBounds.end())
        repaint (it->second);
    // The type box has an attachment and the host may move its parameter too, so neither tells the
    // page directly. Comparing with the type last laid out catches both; page 4 reads "mod5Type".
    if (currentPage >= 4 && currentPage <= 7)
    {
        const int kind = choiceValue ("mod" + juce::String (currentPage + 1) + "Type");
        if (kind != shownModulatorKind)
            layoutPage();
    }
}

void StormholdEditor::mouseMove (const juce::MouseEvent& e)
{
    setMouseCursor (logoBounds().contains (e.getPosition()) ? juce::MouseCursor::PointingHandCursor
                                                             : juce::MouseCursor::NormalCursor);
}

void StormholdEditor::mouseDown (const juce::MouseEvent& e)
{
    if (logoBounds().contains (e.getPosition()))
        openThemePicker();
}

void StormholdEditor::openThemePicker()
{
    // The picker lives in its own call-out box, which may still be open when the editor goes. Its
    // callback therefore reaches the editor through a SafePointer and does nothing once that is
    // null.
    auto picker = std::make_unique<ThemePicker> (juce::Colour (processor.uiMetal), juce::Colour (processor.uiGlow));
    juce::Component::SafePointer<StormholdEditor> safe (this);
    picker->onChange = [safe] (juce::Colour metal, juce::Colour glow)
    {
        if (safe == nullptr)
            return;
        // The colours are stored in the processor, so they outlast this window. applyTheme then
        // records them as applied, and the next timer tick finds nothing to do.
        safe->processor.uiMetal = metal.getARGB() | 0xff000000u;
        safe->processor.uiGlow = glow.getARGB() | 0xff000000u;
        safe->applyTheme();
    };
    // The call-out box takes over the picker and deletes it when closed.
    juce::CallOutBox::launchAsynchronously (std::move (picker), logoBounds(), this);
}

//==============================================================================
void StormholdEditor::paint (juce::Graphics& g)
{
    // The textured background is costly, so it is drawn into an image and reused. It is drawn
    // again after the size changed or after applyTheme or resized dropped it.
    if (backgroundImage.isNull() || backgroundImage.getWidth() != getWidth() || backgroundImage.getHeight() != getHeight())
        renderBackground();
    if (! backgroundImage.isNull() && ! g.isClipEmpty())
        g.drawImageAt (backgroundImage, 0, 0);

    paintMeter (g);
}

// Draws the segments from the bottom up over the stored background: nine in the accent colour,
// three yellow, two red. Unlit ones keep their colour at low opacity, so the scale can be read in
// silence.
void StormholdEditor::paintMeter (juce::Graphics& g)
{
    if (panelBounds.count ("output") == 0)
        return;
    const auto strip = meterStrip();
    const float mx = strip.getX(), y0 = strip.getY(), mw = strip.getWidth(), fh = strip.getHeight();
    const int lit = litMeterSegments (meterLevel);
    const float sh = fh / 14.0f;
    for (int i = 0; i < 14; ++i)
    {
        auto colour = i < 9 ? look.palette.accent : juce::Colour (i < 12 ? 0xfff0dc5a : 0xffff5a4d);
        if (i >= lit)
            colour = colour.withAlpha ((juce::uint8) 0x21);
        g.setColour (colour);
        g.fillRect (mx + 1.5f, y0 + fh - (float) (i + 1) * sh + 1.0f, mw - 3.0f, sh - 2.0f);
    }
}

// Paints one panel: shadow, gradient, brushed texture, scratches, edge and title. The random
// source is shared with the panels painted before it, so the texture of a panel depends on the
// order in which they are drawn. A negative titleRight means the title may run to the panel's own
// margin.
void StormholdEditor::paintPanel (juce::Graphics& g, juce::Rectangle<int> bounds, const juce::String& title,
                                  juce::Random& random, int titleRight)
{
    const auto& p = look.palette;
    const float s = (float) getWidth() / (float) designWidth;
    const float x = (float) bounds.getX(), y = (float) bounds.getY(), w = (float) bounds.getWidth(),
                h = (float) bounds.getHeight();
    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 153));
    g.fillRoundedRectangle (x - 0.8f, y + 0.4f, w + 1.6f, h + 1.6f, 5.0f);
    g.setGradientFill (juce::ColourGradient (p.panelTop, 0.0f, y, p.panelBottom, 0.0f, y + h, false));
    g.fillRoundedRectangle (x, y, w, h, 4.0f);
    {
        // The streaks and scratches may start or end outside the panel. The clip cuts them at the
        // rounded corners, and the saved state lifts it again before the border is drawn.
        juce::Graphics::ScopedSaveState saved (g);
        juce::Path clip;
        clip.addRoundedRectangle (x, y, w, h, 4.0f);
        g.reduceClipRegion (clip);
        // Tied to the height, so that the grain stays equally dense: a panel 130 pixels high gets
        // 312 streaks.
        const int strokes = (int) (2.4f * h);
        for (int i = 0; i < strokes; ++i)
        {
            const float sy = h * random.nextFloat() + y;
            const float sx = w * random.nextFloat() + x - 30.0f;
            const float length = 20.0f + 180.0f * random.nextFloat();
            // One bit of the random number serves as a coin toss between a light and a dark
            // streak.
            const bool white = (random.nextInt() & (1 << 30)) != 0;
            const float alpha = 0.02f + 0.045f * random.nextFloat();
            g.setColour ((white ? juce::Colours::white : juce::Colours::black).withAlpha (alpha));
            g.fillRect (sx, sy, length, 1.0f);
        }
        for (int i = 0; i < 3; ++i)
        {
            const float sx = x + w * random.nextFloat();
            const float sy = y + h * random.nextFloat();
            const float length = (6.0f + 30.0f * random.nextFloat()) * s;
            const float a = 6.28f * random.nextFloat();
            const float ex = sx + std::cos (a) * length, ey = sy + std::sin (a) * length;
            // A dark line with a light one shifted by 0.7 pixels reads as a groove catching the
            // light.
            g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 23));
            g.drawLine (sx, sy, ex, ey, 0.7f);
            g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 89));
            g.drawLine (sx + 0.7f, sy + 0.7f, ex + 0.7f, ey + 0.7f, 0.6f);
        }
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 191));
        g.fillRect (x, y, w, 1.3f);
        g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 56));
        g.fillRect (x, y + h - 1.5f, w, 1.5f);
    }
    g.setColour (p.metalScaled (0xff4d6069));
    // The half-pixel inset puts the one-pixel line onto whole pixels. The sizes are held at 0 or
    // more for very small panels.
    g.drawRoundedRectangle (x + 0.5f, y + 0.5f, juce::jmax (0.0f, w - 1.0f), juce::jmax (0.0f, h - 1.0f), 4.0f, 1.0f);
    if (title.isNotEmpty())
    {
        g.setColour (p.panelText);
        g.setFont (juce::Font (10.0f * s, juce::Font::bold));
        const int ix = (int) (8.0f * s), iy = (int) (4.0f * s);
        // The title is aligned right and never passes the panel's margin, even where the caller's
        // limit lies further out.
        const int right = titleRight >= 0 ? juce::jmin (titleRight, bounds.getRight() - ix) : bounds.getRight() - ix;
        g.drawText (title, bounds.getX() + ix, bounds.getY() + iy, juce::jmax (0, right - bounds.getX() - ix),
                    juce::jmax (0, (int) (12.0f * s)), juce::Justification::topRight, true);
    }
}

// Writes a word at each end of a horizontal slider in the font and colour the caller has set. Each
// text is 26 units wide with a gap of 4 to the slider, hence the 30 on the left.
void StormholdEditor::drawSliderEnds (juce::Graphics& g, int index, const juce::String& left, const juce::String& right)
{
    const auto it = sliders.find (index);
    if (it == sliders.end())
        return;
    const float s = (float) getWidth() / (float) designWidth;
    const auto b = it->second->getBounds();
    g.drawText (left, b.getX() - (int) (30.0f * s), b.getY(), (int) (26.0f * s), b.getHeight(),
                juce::Justification::centredRight, true);
    g.drawText (right, b.getRight() + (int) (4.0f * s), b.getY(), (int) (26.0f * s), b.getHeight(),
                juce::Justification::centredLeft, true);
}

void StormholdEditor::renderBackground()
{
    const int width = getWidth(), height = getHeight();
    // An image needs a size, so nothing is made for an empty window; paint then finds no image and
    // draws none.
    if (width <= 0 || height <= 0)
        return;
    ++renderCount;
    // The image is not cleared, because paintBackground begins by filling the whole area.
    backgroundImage = juce::Image (juce::Image::ARGB, width, height, false);
    juce::Graphics g (backgroundImage);
    paintBackground (g);
}

// The one source for the meter's place, used by the meter, the dark well behind it and the limit
// of the panel's title. At design size the output panel starts at 1064, 288 and measures 188 by
// 110, which gives a strip at 1230, 298, 12 wide and 90 high. It is empty before the first layout.
juce::Rectangle<float> StormholdEditor::meterStrip() const
{
    const auto it = panelBounds.find ("output");
    if (it == panelBounds.end())
        return {};
    const auto R = it->second;
    const float s = (float) getWidth() / (float) designWidth;
    const int m = (int) (10.0f * s);
    const int fw = juce::jmax (R.getWidth() - 2 * m, 0), fh = juce::jmax (R.getHeight() - 2 * m, 0);
    const int mw = juce::jmin (fw, (int) (12.0f * s));
    return { (float) (R.getX() + m + fw - mw), (float) (R.getY() + m), (float) mw, (float) fh };
}

// Draws everything that does not move: metal, logo, panels and the texts between controls. It
// reads the panel and slider bounds, so resized must have run before. Later steps cover earlier
// ones, and their order matters.
void StormholdEditor::paintBackground (juce::Graphics& g)
{
    const int width = getWidth(), height = getHeight();
    const auto& p = look.palette;
    const float s = (float) width / (float) designWidth;
    const float W = (float) width, H = (float) height;
    // The fixed seed gives the same scratches on each redraw at one size, so a change of colour
    // does not move the texture.
    juce::Random random (4711);

    g.setGradientFill (juce::ColourGradient (p.backgroundTop, 0.0f, 0.0f, p.backgroundBottom, 0.0f, H, false));
    g.fillAll();
    for (int i = 0; i < 4 * height; ++i)
    {
        const float y = H * random.nextFloat();
        const float x = W * random.nextFloat() - 60.0f;
        const float length = (30.0f + 280.0f * random.nextFloat()) * s;
        const bool white = (random.nextInt() & (1 << 30)) != 0;
        const float alpha = 0.01f + 0.035f * random.nextFloat();
        g.setColour ((white ? juce::Colours::white : juce::Colours::black).withAlpha (alpha));
        g.fillRect (x, y, length, 1.0f);
    }
    for (int i = 0; i < 34; ++i)
    {
        const float x = W * random.nextFloat(), y = H * random.nextFloat();
        const float length = (8.0f + 46.0f * random.nextFloat()) * s;
        const float a = 6.28f * random.nextFloat();
        const float ex = x + std::cos (a) * length, ey = y + std::sin (a) * length;
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 18));
        g.drawLine (x, y, ex, ey, 0.7f);
        g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 26));
        g.drawLine (x + 0.8f, y + 0.8f, ex + 0.8f, ey + 0.8f, 0.7f);
    }
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 36));
    g.drawRect (juce::Rectangle<float> (0.5f, 0.5f, W - 1.0f, H - 1.0f), 1.0f);
    g.setColour (juce::Colours::black);
    g.drawRect (juce::Rectangle<float> (0.0f, 0.0f, W, H), 1.0f);

    // The logo.
    g.setFont (juce::Font (21.0f * s, juce::Font::bold | juce::Font::italic));
    // The dark copy, 1.5 pixels lower, has to be drawn first to look like a shadow under the
    // gradient text.
    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 204));
    g.drawText ("STORMHOLD", juce::Rectangle<float> (1040.0f * s, 4.0f * s + 1.5f, 210.0f * s, 30.0f * s),
                juce::Justification::centredRight, false);
    g.setGradientFill (juce::ColourGradient (p.metalScaled (0xfff4f8fa), 0.0f, 4.0f * s + 4.0f, p.metalScaled (0xff8ea1ab),
                                             0.0f, 34.0f * s - 4.0f, false));
    g.drawText ("STORMHOLD", juce::Rectangle<float> (1040.0f * s, 4.0f * s, 210.0f * s, 30.0f * s),
                juce::Justification::centredRight, false);
    g.setColour (p.accent);
    g.fillRect (1154.0f * s, 31.0f * s, 96.0f * s, 1.6f * s);

    // The names must match the keys set in resized; a panel without bounds is skipped. Most carry
    // no title here, as their toggles or the texts drawn below name them.
    static const std::pair<const char*, const char*> panels[] {
        { "osc1", "" },     { "osc2", "" },    { "osc3", "" }, { "modosc", "" }, { "noise", "" },    { "feedback", "" },
        { "filter1", "" },  { "filter2", "" }, { "routing", "" }, { "insert1", "" }, { "insert2", "" }, { "fx1", "" },
        { "fx2", "" },      { "eq", "" },      { "amp", "" },  { "output", "OUT" }, { "page", "" },    { "macros", "MACROS" }
    };
    for (const auto& [name, title] : panels)
        if (auto it = panelBounds.find (name); it != panelBounds.end())
            // The output panel's title ends left of the level meter, which
            // would otherwise stand over it.
            paintPanel (g, it->second, title, random,
                        juce::String (name) == "output" ? (int) std::floor (meterStrip().getX() - 1.5f - 3.0f * s) : -1);

    g.setColour (p.panelText);
    g.setFont (juce::Font (10.0f * s));
    drawSliderEnds (g, 39, "par", "ser");
    drawSliderEnds (g, 54, "F2", "F1");
    // The vertical sliders of the three oscillators, the noise and the feedback. Each blends
    // between the two filters, with F1 written above and F2 below.
    for (int index : { 12, 17, 22, 25, 27 })
        if (auto it = sliders.find (index); it != sliders.end())
        {
            const auto b = it->second->getBounds();
            g.drawText ("F1", b.getX() - 4, b.getY() - (int) (15.0f * s), b.getWidth() + 8, (int) (11.0f * s),
                        juce::Justification::centred, true);
            g.drawText ("F2", b.getX() - 4, b.getBottom() + (int) (4.0f * s), b.getWidth() + 8, (int) (11.0f * s),
                        juce::Justification::centred, true);
        }
    if (auto it = panelBounds.find ("routing"); it != panelBounds.end())
    {
        g.setFont (juce::Font (10.0f * s, juce::Font::bold));
        g.drawText ("ROUTING", it->second.getX() + (int) (8.0f * s), it->second.getY() + (int) (4.0f * s),
                    (int) (100.0f * s), (int) (12.0f * s), juce::Justification::topLeft, true);
    }
    g.setFont (juce::Font (10.0f * s));
    g.drawText ("drag onto a knob:", (int) (892.0f * s), (int) (530.0f * s), (int) (110.0f * s), (int) (16.0f * s),
                juce::Justification::centredRight, true);
    const char* performance[] { "KTr", "Vel", "AT", "Rnd" };
    for (int i = 0; i < 4; ++i)
        g.drawText (performance[i], (int) ((1026.0f + 56.0f * (float) i) * s), (int) (530.0f * s), (int) (32.0f * s),
                    (int) (16.0f * s), juce::Justification::centredLeft, true);

    // Drawn after the panels, or the output panel would cover it. The well reaches 1.5 pixels
    // beyond the strip on each side, and the title's limit leaves room for that.
    if (panelBounds.count ("output") > 0)
    {
        g.setColour (p.metalKept (0xff0b1114));
        g.fillRoundedRectangle (meterStrip().expanded (1.5f), 2.0f);
    }
}

//==============================================================================
void StormholdEditor::setOption (const juce::String& id, int value) { processor.setChoiceParameter (id, value); }

// Steps round the bank in both directions: with 87 slots, 86 goes on to 0 and 0 back to 86. Adding
// n before the subtraction keeps the remainder from turning negative.
void StormholdEditor::stepWavetable (int oscillator, int direction)
{
    const auto id = "wt" + juce::String (juce::jlimit (1, 3, oscillator));
    const int v = choiceValue (id);
    const int n = stormhold::numWavetableSlots;
    setOption (id, direction > 0 ? (v + 1) % n : (v + n - 1) % n);
}

void StormholdEditor::storeMacroName (int macro)
{
    // Guards both the name array and the label list against a macro number outside 0..7.
    if (macro < 0 || macro >= 8)
        return;
    processor.currentSound.macroNames[(size_t) macro] = macroNameLabels[macro]->getText().toStdString();
    soundEdited();
}

void StormholdEditor::storeEnvelopeSettings()
{
    // The boxes are shared by four envelopes, and the page decides which one they mean. On any
    // other page their contents belong to no envelope, so nothing is stored.
    if (currentPage < 0 || currentPage > 3)
        return;
    auto& env = processor.currentSound.env[(size_t) currentPage];
    // A box without a selection keeps what the sound holds: an imported value
    // no item stands for is never written back as -1.
    if (envModeBox.getSelectedId() > 0)
        env.mode = juce::jlimit (0, 2, envModeBox.getSelectedId() - 1);
    // The inverse of the mapping in layoutPage: item 34 is stored as 33, the others as id minus
    // one. The two have to be changed together.
    if (envLoopBox.getSelectedId() > 0)
        env.loopCount = envLoopBox.getSelectedId() == 34 ? 33 : juce::jlimit (0, 32, envLoopBox.getSelectedId() - 1);
    if (envShapeABox.getSelectedId() > 0)
        env.loopShapeA = juce::jlimit (0, stormhold::numLoopCurves - 1, envShapeABox.getSelectedId() - 1);
    if (envShapeBBox.getSelectedId() > 0)
        env.loopShapeB = juce::jlimit (0, stormhold::numLoopCurves - 1, envShapeBBox.getSelectedId() - 1);
    env.linearDecay = linearDecayToggle.getToggleState();
    env.retrigger = retriggerToggle.getToggleState();
    soundEdited();
}

void StormholdEditor::storeModulatorSettings()
{
    // The page again decides the target: pages 4 to 7 are modulators 0 to 3.
    if (currentPage < 4 || currentPage > 7)
        return;
    const int m = currentPage - 4;
    auto& sound = processor.currentSound;
    auto& lfo = sound.lfo[(size_t) m];
    if (curveABox.getSelectedId() > 0)
        lfo.curveA = juce::jlimit (0, stormhold::numLfoShapes - 1, curveABox.getSelectedId() - 1);
    if (curveBBox.getSelectedId() > 0)
        lfo.curveB = juce::jlimit (0, stormhold::numLfoShapes - 1, curveBBox.getSelectedId() - 1);
    lfo.lfoFlag = monoToggle.getToggleState();
    sound.syncNumerator[(size_t) m] = juce::jlimit (1, 32, syncNumeratorBox.getSelectedId());
    const int d = syncDenominatorBox.getSelectedId();
    sound.syncDenominator[(size_t) m] = std::find (std::begin (syncDenominators), std::end (syncDenominators), d)
                                                != std::end (syncDenominators)
                                            ? d
                                            : 1;
    soundEdited();
    // The help line quotes the sync ratio, and the curve view shows the chosen curves; laying the
    // page out again renews both.
    layoutPage();
}

void StormholdEditor::generate()
{
    // Kind -1 asks the processor for the fully random sound. A box without a selection has id 0
    // and counts as the first entry.
    const int id = kindBox.getSelectedId();
    const int kind = id == 100 ? -1 : juce::jmax (0, id - 1);
    const int genre = juce::jmax (0, genreBox.getSelectedId() - 1);
    processor.generateSound (kind, genre);
    refreshAll();
}

// Collects the generator page into a recipe and hands it to the processor for the slot the target
// oscillator plays. The slot is read at this moment, so picking another table first redirects the
// result.
void StormholdEditor::generateTable()
{
    const int target = juce::jlimit (1, 3, targetBox.getSelectedId());
    const int slot = choiceValue ("wt" + juce::String (target));
    stormhold::WavetableRecipe recipe;
    recipe.kind = juce::jmax (0, recipeBox.getSelectedId() - 1);
    recipe.a = (float) amountSliders[0]->getValue();
    recipe.b = (float) amountSliders[1]->getValue();
    recipe.c = (float) amountSliders[2]->getValue();
    recipe.seed = (int) seedSlider.getValue();
    // With no selection the id would be 0; the recipe then asks for 8 frames, the smallest count
    // the box offers.
    recipe.frames = juce::jmax (8, framesBox.getSelectedId());
    processor.setSlotRecipe (slot, recipe);
    refreshLabels();
}

void StormholdEditor::restoreTargetTable()
{
    const int target = juce::jmax (1, targetBox.getSelectedId());
    // As in generateTable, the target oscillator only leads to a slot, and it is the slot that is
    // reset. Numbers outside the bank are ignored.
    const int slot = choiceValue ("wt" + juce::String (juce::jlimit (1, 3, target)));
    if (slot >= 0 && slot < stormhold::numWavetableSlots)
        processor.resetSlot (slot);
    refreshLabels();
}

void StormholdEditor::diceGenerator()
{
    juce::Random random;
    random.setSeedRandomly();
    // nextInt gives 0 to 9998, so adding 1 covers the slider's range exactly. All values are set
    // silently and the table is made once at the end.
    seedSlider.setValue (random.nextInt (9999) + 1, juce::dontSendNotification);
    for (auto* amount : amountSliders)
        amount->setValue (random.nextFloat(), juce::dontSendNotification);
    generateTable();
}

void StormholdEditor::updateGeneratorLabels()
{
    const int recipe = juce::jmax (0, recipeBox.getSelectedId() - 1);
    for (int j = 0; j < 3; ++j)
        amountLabels[j]->setText (recipe < 12 ? recipeAmountNames[recipe][j] : "", juce::dontSendNotification);
}

//==============================================================================
juce::PopupMenu StormholdEditor::buildSoundMenu() const
{
    // The item ids carry the meaning: 1 to 7 are actions, 100 and up are built-in sounds, 10000
    // and up are sounds of the bundle. handleSoundMenuResult takes them apart again, so both must
    // change together, and the built-in sounds must stay clear of 10000.
    juce::PopupMenu menu;
    menu.addSectionHeader ("Built-in sounds");
    const auto& sounds = stormhold::getFactorySounds();
    // Categories appear in the order of their first sound, and a sound keeps its index in the full
    // list as its id, whichever submenu it is in.
    juce::StringArray categories;
    for (const auto& s : sounds)
        categories.addIfNotAlreadyThere (s.category);
    for (const auto& category : categories)
    {
        juce::PopupMenu sub;
        for (int i = 0; i < (int) sounds.size(); ++i)
            if (category == sounds[(size_t) i].category)
                sub.addItem (100 + i, sounds[(size_t) i].name, true, i == processor.factoryIndex);
        menu.addSubMenu (category, sub);
    }
    const auto& bundle = processor.bundleEntries;
    const int n = (int) bundle.size();
    if (n > 0)
    {
        menu.addSectionHeader (processor.bundleName + " (" + juce::String (n) + " sounds)");
        // Finds the folder that all entries share, dropping one level at a time until it fits.
        // "Bank/Bass" followed by "Bank/Lead" leaves "Bank". The added slash keeps "Bank" from
        // matching "Bankroll/Bass".
        juce::String prefix = bundle[0].folder;
        for (int i = 1; i < n; ++i)
        {
            const auto& folder = bundle[(size_t) i].folder;
            while (prefix.isNotEmpty() && folder != prefix && ! folder.startsWith (prefix + "/"))
                prefix = prefix.containsChar ('/') ? prefix.upToLastOccurrenceOf ("/", false, false) : juce::String();
        }
        const int current = processor.bundleIndex;
        // Walks over runs of neighbouring entries with the same folder, one submenu per run.
        // Entries of one folder that do not stand together would get a submenu for each run.
        for (int s = 0; s < n;)
        {
            int e = s + 1;
            while (e < n && bundle[(size_t) e].folder == bundle[(size_t) s].folder)
                ++e;
            juce::PopupMenu group;
            auto addSounds = [&] (juce::PopupMenu& into, int from, int to)
            {
                for (int i = from; i < to; ++i)
                    into.addItem (10000 + i, bundle[(size_t) i].name, true, i == current);
            };
            // Up to 60 sounds are listed directly. Longer runs are split into parts of 50, so 130
            // sounds give 50, 50 and 30, and each part is labelled with the start of its first and
            // last name.
            if (e - s <= 60)
                addSounds (group, s, e);
            else
                for (int c = s; c < e; c += 50)
                {
                    const int end = juce::jmin (e, c + 50);
                    juce::PopupMenu chunk;
                    addSounds (chunk, c, end);
                    group.addSubMenu (bundle[(size_t) c].name.substring (0, 12).trim() + " ... "
                                          + bundle[(size_t) (end - 1)].name.substring (0, 12).trim(),
                                      chunk, true, nullptr, current >= c && current < end);
                }
            // The submenu is ticked when the current sound lies inside it, so the way to that
            // sound can be seen from the top level.
            menu.addSubMenu (soundFolderLabel (prefix, bundle[(size_t) s].folder), group, true, nullptr,
                             current >= s && current < e);
            s = e;
        }
        menu.addItem (7, "Forget this bundle");
    }
    menu.addSeparator();
    menu.addItem (1, "Load a Stormhold preset (.stormhold) ...");
    menu.addItem (2, "Save as a Stormhold preset (.stormhold) ...");
    menu.addItem (4, "Import a sound of the original (.nmsv), or a zip of them ...");
    menu.addItem (5, "Export as a sound of the original (.nmsv) ...");
    menu.addItem (6, "Choose the export template (.nmsv) ...");
    menu.addSeparator();
    menu.addItem (3, "Init");
    return menu;
}

void StormholdEditor::showSoundMenu()
{
    // The menu answers later, when the editor may be gone, so the callback checks the SafePointer
    // before it passes the id on.
    juce::Component::SafePointer<StormholdEditor> safe (this);
    buildSoundMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&soundButton),
                                    [safe] (int id)
                                    {
                                        if (safe != nullptr)
                                            safe->handleSoundMenuResult (id);
                                    });
}

// Cases that open a dialog return at once, because the dialog's own handler refreshes the window.
// Those that change the sound on the spot leave the switch and share the refresh at the end.
void StormholdEditor::handleSoundMenuResult (int id)
{
    switch (id)
    {
        case 1: loadPreset(); return;
        case 2: savePreset(); return;
        case 4: importSound(); return;
        case 5: exportSound(); return;
        case 6: chooseExportTemplate ({}); return;
        case 3: processor.loadInitSound(); break;
        case 7: processor.clearBundle(); break;
        default:
            // The larger range is tested first, since ids from 10000 on also satisfy the test for
            // 100. A closed menu gives 0, which falls through to the plain return.
            if (id >= 10000)
            {
                juce::String error;
                if (! processor.loadBundleSound (id - 10000, error))
                    warn (error);
            }
            else if (id >= 100)
                processor.loadFactorySound (id - 100);
            else
                return;
    }
    refreshAll();
}

// Steps within whatever the current sound came from: the bundle if one of its sounds is selected,
// else the folder of the last preset file, else the built-in sounds. Any d counts as a single step
// in its direction.
void StormholdEditor::stepSound (int d)
{
    d = d < 0 ? -1 : 1;
    const int n = (int) processor.bundleEntries.size();
    // A stored path that is not absolute becomes an empty File, because juce::File expects full
    // paths.
    const juce::File last (juce::File::isAbsolutePath (processor.presetFile) ? processor.presetFile : juce::String());
    if (n > 0 && processor.bundleIndex >= 0)
    {
        int b = processor.bundleIndex;
        // A sound that fails to load is passed over without a message. After n tries the walk is
        // back at its start, so a bundle with nothing loadable ends the loop as well.
        for (int tries = 0; tries < n; ++tries)
        {
            b = (b + d + n) % n;
            juce::String error;
            if (processor.loadBundleSound (b, error))
                break;
        }
    }
    else if (processor.mayReadPresetFile() && isRegularFile (last))
    {
        // Stays with the kind of file last used, so stepping through .nmsv sounds does not stray
        // into presets lying in the same folder.
        const auto extension = last.hasFileExtension ("nmsv") ? "nmsv" : "stormhold";
        juce::Array<juce::File> files;
        // JUCE's listing of one folder matches the pattern without case on
        // Linux too ("Lead.NMSV" is among "*.nmsv").
        for (const auto& entry : juce::RangedDirectoryIterator (last.getParentDirectory(), false,
                                                                juce::String ("*.") + extension, juce::File::findFiles))
            files.add (entry.getFile());
        // The order in which a folder is listed is not fixed; sorting without regard to case gives
        // the same neighbours each time.
        std::sort (files.begin(), files.end(), [] (const juce::File& a, const juce::File& b)
                   { return a.getFullPathName().compareIgnoreCase (b.getFullPathName()) < 0; });
        const int count = files.size();
        // A file that is not in the list, such as a preset ending in .xml, counts as position 0,
        // so a step forward goes to the second file.
        int position = juce::jmax (0, files.indexOf (last));
        for (int tries = 0; tries < count; ++tries)
        {
            position = (position + d + count) % count;
            juce::String error;
            if (processor.loadSoundFile (files[position], error))
                break;
        }
    }
    else if (processor.presetFile.isEmpty() || last.isDirectory())
    {
        // The built-in sounds only while the last file is empty or a folder:
        // one that is gone, or one of another computer's, steps nowhere.
        const int total = (int) stormhold::getFactorySounds().size();
        // A stored index may be any integer: the step is taken in 64 bits,
        // where c + total + d cannot overflow.
        const juce::int64 c = processor.factoryIndex;
        // With 40 sounds, index 39 steps on to 0 and index 0 back to 39. A negative index means
        // that no built-in sound is current: forward then starts with the first, backward with the
        // last.
        if (total > 0)
            processor.loadFactorySound (c >= 0 ? (int) ((c + d + total) % total) : d < 0 ? total - 1 : 0);
    }
    refreshAll();
}

juce::PopupMenu StormholdEditor::buildWavetableMenu() const
{
    juce::PopupMenu menu;
    menu.addSectionHeader (juce::String (processor.countLoadedWavetables()) + " of "
                           + juce::String (stormhold::numWavetableSlots) + " original tables here");
    menu.addItem (1, "Load wavetables from a zip ...");
    menu.addItem (2, "Choose a wavetable folder ...");
    if (processor.wavetableFolder.isNotEmpty())
        menu.addItem (3, "Folder: " + juce::File (processor.wavetableFolder).getFileName(), false);
    return menu;
}

void StormholdEditor::showWavetableMenu()
{
    juce::Component::SafePointer<StormholdEditor> safe (this);
    buildWavetableMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&wavetablesButton),
                                        [safe] (int id)
                                        {
                                            if (safe != nullptr)
                                                safe->handleWavetableMenuResult (id);
                                        });
}

void StormholdEditor::handleWavetableMenuResult (int id)
{
    if (id == 1)
        chooseWavetableZip();
    else if (id == 2)
        chooseWavetableFolder();
}

//==============================================================================
juce::File StormholdEditor::startFolder() const
{
    // The folder of the last preset is offered if that file may be read and still exists. The
    // permission is asked before the disk is touched, since the path can come from a stored state.
    // Otherwise it is the Presets folder, or the documents folder when there is none.
    if (processor.mayReadPresetFile())
    {
        const juce::File last (processor.presetFile);
        if (last.existsAsFile())
            return last.getParentDirectory();
    }
    const auto documents = documentsFolder();
    const auto presets = documents.getChildFile ("Stormhold").getChildFile ("Presets");
    return presets.isDirectory() ? presets : documents;
}

// Falls back to the home folder on systems without a documents folder, so that dialogs have
// somewhere to open.
juce::File StormholdEditor::documentsFolder()
{
    const auto documents = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
    return documents.isDirectory() ? documents : juce::File::getSpecialLocation (juce::File::userHomeDirectory);
}

void StormholdEditor::openChooser (const juce::String& title, const juce::File& start, const juce::String& patterns,
                                   int flags, std::function<void (const juce::File&)> handler)
{
    // The chooser must live until it answers, so the editor keeps it as a member. Opening another
    // replaces it, which means that one dialog can be open at a time.
    chooser = std::make_unique<juce::FileChooser> (title, start, patterns, true);
    juce::Component::SafePointer<StormholdEditor> safe (this);
    chooser->launchAsync (flags, [safe, handler] (const juce::FileChooser& fc)
                          {
                              // The handlers passed in capture the editor as a plain pointer. This
                              // test comes before they are called and is what keeps them from
                              // running after the editor is gone.
                              if (safe == nullptr)
                                  return;
                              const auto file = fc.getResult();
                              // A cancelled dialog returns an empty File, and the handler is then
                              // not called at all.
                              if (file != juce::File())
                                  handler (file);
                          });
}

void StormholdEditor::loadPreset()
{
    openChooser ("Load a Stormhold preset", startFolder(), "*.stormhold;*.xml",
                 openFileFlags,
                 [this] (const juce::File& f) { loadPresetFile (f); });
}

void StormholdEditor::savePreset()
{
    // The sound's name may hold characters a file name must not, so it is cleaned before it is
    // offered. exportSound does the same.
    const auto name = juce::File::createLegalFileName (juce::String::fromUTF8 (processor.currentSound.name.c_str()));
    openChooser ("Save a Stormhold preset", startFolder().getChildFile (name + ".stormhold"), "*.stormhold",
                 saveFileFlags,
                 [this] (const juce::File& f) { savePresetTo (f); });
}

void StormholdEditor::importSound()
{
    openChooser ("Import a sound of the original (.nmsv), or a zip of them", startFolder(), "*.nmsv;*.zip",
                 openFileFlags,
                 [this] (const juce::File& f) { importSoundFile (f); });
}

void StormholdEditor::exportSound()
{
    // Without a template the export cannot run, so the user is asked for one first. Choosing it
    // leads back here through the follow-up, and the second run finds the template and goes on to
    // the save dialog.
    if (! processor.canExportSound())
    {
        // The question belongs to the editor: closing the editor closes it.
        juce::Component::SafePointer<StormholdEditor> safe (this);
        messageBox = std::make_unique<juce::AlertWindow> (
            "Stormhold",
            "To write .nmsv files, Stormhold needs one sound file of the original as its layout (once - it is kept). "
            "Choose any .nmsv of yours; an init sound is best.",
            juce::MessageBoxIconType::InfoIcon);
        messageBox->addButton ("Choose", 1, juce::KeyPress (juce::KeyPress::returnKey));
        messageBox->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));
        // The last argument, false, leaves deletion to the unique_ptr; with true the window would
        // be deleted twice.
        messageBox->enterModalState (true,
                                     juce::ModalCallbackFunction::create (
                                         [safe] (int result)
                                         {
                                             // Two checks, because the question and the file
                                             // dialog are each answered later, and the editor may
                                             // close during either.
                                             if (safe != nullptr && result == 1)
                                                 safe->chooseExportTemplate ([safe]
                                                                             {
                                                                                 if (safe != nullptr)
                                                                                     safe->exportSound();
                                                                             });
                                         }),
                                     false);
        return;
    }
    const auto name = juce::File::createLegalFileName (juce::String::fromUTF8 (processor.currentSound.name.c_str()));
    openChooser ("Export as a sound of the original (.nmsv)", startFolder().getChildFile (name + ".nmsv"), "*.nmsv",
                 saveFileFlags,
                 [this] (const juce::File& f) { exportSoundTo (f); });
}

// The follow-up runs after a template has been kept, not after a cancelled dialog or a failure.
// The menu passes none.
void StormholdEditor::chooseExportTemplate (std::function<void()> followUp)
{
    openChooser ("The export template: any .nmsv sound of yours (an init sound is best)", startFolder(), "*.nmsv",
                 openFileFlags,
                 [this, followUp] (const juce::File& f) { keepExportTemplateFrom (f, followUp); });
}

void StormholdEditor::chooseWavetableFile (int oscillator)
{
    // The oscillator counts from 0 here and in the processor call, so the title adds one for the
    // reader.
    openChooser ("A wavetable for oscillator " + juce::String (oscillator + 1), documentsFolder(),
                 "*.wav;*.flac;*.aif;*.aiff;*.ogg",
                 openFileFlags,
                 [this, oscillator] (const juce::File& f) { loadWavetableFileFor (oscillator, f); });
}

void StormholdEditor::chooseWavetableFolder()
{
    // The remembered folder may come from another computer. It is used as the starting point only
    // when it is a full path and exists here.
    const juce::File remembered (juce::File::isAbsolutePath (processor.wavetableFolder) ? processor.wavetableFolder
                                                                                           : juce::String());
    openChooser ("Folder with your wavetables (.wav)", remembered.isDirectory() ? remembered : documentsFolder(), {},
                 juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories,
                 [this] (const juce::File& f) { loadWavetableFolderFrom (f); });
}

void StormholdEditor::chooseWavetableZip()
{
    openChooser ("A zip of wavetables (.wav, any folders inside)", documentsFolder(), "*.zip",
                 openFileFlags,
                 [this] (const juce::File& f) { loadWavetableZipFrom (f); });
}

void StormholdEditor::exportTargetTable()
{
    const int target = juce::jlimit (1, 3, targetBox.getSelectedId());
    const int slot = choiceValue ("wt" + juce::String (target));
    const juce::File remembered (juce::File::isAbsolutePath (processor.wavetableFolder) ? processor.wavetableFolder
                                                                                           : juce::String());
    const auto folder = remembered.isDirectory() ? remembered : documentsFolder();
    const auto& names = stormhold::wavetableNames();
    // The slot's own file name is offered, so that an exported table carries the name by which
    // wavetable files are matched to slots.
    const juce::String key = slot >= 0 && slot < stormhold::numWavetableSlots ? names[(size_t) slot].fileName : "table";
    // The overwrite question is the handler's own: it also covers a name the
    // ".wav" correction changed.
    openChooser ("Export the wavetable", folder.getChildFile (key + ".wav"), "*.wav",
                 juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles,
                 [this, slot] (const juce::File& f) { exportTableTo (slot, f); });
}

//==============================================================================
void StormholdEditor::loadSoundZip (const juce::MemoryBlock& data, const juce::String& fileName)
{
    // The bundle takes the zip's name without its extension. Success and failure are both told;
    // the refresh is left to the caller, which does it in either case.
    juce::String error;
    const int n = processor.loadBundle (data, upToLastDot (fileName), error);
    if (n > 0)
        tell (juce::String (n) + " sounds loaded from " + fileName
              + ". The preset menu lists them, < and > step through them, and they are kept with Brimvale Duzozud's "
                "patch."
              + (processor.bundleLeftSoundsOut() ? " The zip holds more sounds than one bundle keeps; the rest were left out."
                                                 : ""));
    else
        warn (error.isNotEmpty() ? error : juce::String ("There are no .nmsv sounds in this zip."));
}

bool StormholdEditor::readChosenFile (const juce::File& file, juce::MemoryBlock& bytes)
{
    // A file that is not there or cannot be read is as if none was chosen;
    // only one past the size limit is refused aloud.
    if (! isRegularFile (file))
        return false;
    if (file.getSize() > maxChosenFileBytes)
    {
        warn ("This file is larger than 1 GiB: Stormhold does not read a file that large.");
        return false;
    }
    // The limit is passed on to the read as well, since the file may have grown after its size was
    // asked. An empty file counts as not read.
    return readRegularFile (file, bytes, maxChosenFileBytes).isEmpty() && bytes.getSize() > 0;
}

// The bytes are read first, because the content and not the extension tells whether this is a zip
// of sounds. A single preset is then loaded through its path. The window is refreshed even after a
// failure.
void StormholdEditor::loadPresetFile (const juce::File& file)
{
    juce::MemoryBlock bytes;
    if (! readChosenFile (file, bytes))
        return;
    juce::String error;
    if (StormholdProcessor::isSoundBundle (bytes))
        loadSoundZip (bytes, file.getFileName());
    else if (! processor.loadSoundFile (file, error))
        warn (error);
    refreshAll();
}

void StormholdEditor::importSoundFile (const juce::File& file)
{
    juce::MemoryBlock bytes;
    if (! readChosenFile (file, bytes))
        return;
    // Lets the path stored with the sound be read again later: mayReadStoredPath accepts files
    // inside folders remembered in this way.
    stormhold::rememberChosenFolder (file.getParentDirectory());
    juce::String error;
    if (StormholdProcessor::isSoundBundle (bytes))
        loadSoundZip (bytes, file.getFileName());
    else if (! processor.loadSoundBytes (bytes, file.getFileNameWithoutExtension(), file.getFullPathName(), error))
        warn (error);
    refreshAll();
}

void StormholdEditor::savePresetTo (const juce::File& chosen)
{
    // completePresetFileChoice may ask about an existing file and call back later, so the editor
    // is reached through a SafePointer and the processor is looked up inside the callback.
    juce::Component::SafePointer<StormholdEditor> safe (this);
    brimvale::plugins::completePresetFileChoice (
        chosen, "stormhold",
        [safe] (const juce::File& target)
        {
            if (safe == nullptr)
                return;
            auto& p = safe->processor;
            // The file's name becomes the sound's name before the image is made, because the image
            // has to contain it. The old name is kept for the case that writing fails.
            const auto previousName = p.currentSound.name;
            const auto name = target.getFileNameWithoutExtension();
            if (name.isNotEmpty())
                p.currentSound.name = name.toStdString();
            const auto image = p.createStateXml (true);
            if (writeWhole (target, image))
            {
                // Done after a successful write only: the folder is remembered, and the sound then
                // counts as belonging to the new file, from which stepSound goes on.
                stormhold::rememberChosenFolder (target.getParentDirectory());
                p.setSoundNameAndFile (target.getFullPathName(),
                                        name.isNotEmpty() ? name : juce::String::fromUTF8 (previousName.c_str()));
            }
            else
            {
                // A failed save leaves the sound as it was, name included.
                p.currentSound.name = previousName;
                safe->warn ("The preset could not be saved there.");
            }
            safe->refreshAll();
        },
        overwriteQuestion);
}

void StormholdEditor::exportSoundTo (const juce::File& chosen)
{
    juce::Component::SafePointer<StormholdEditor> safe (this);
    brimvale::plugins::completePresetFileChoice (
        chosen, "nmsv",
        [safe] (const juce::File& target)
        {
            if (safe == nullptr)
                return;
            juce::MemoryBlock bytes;
            juce::String error;
            // The exported sound carries the name of its file; the sound being edited keeps its
            // own. With nothing left before the extension, the current name is used.
            auto name = target.getFileNameWithoutExtension();
            if (name.isEmpty())
                name = juce::String::fromUTF8 (safe->processor.currentSound.name.c_str());
            // The image is complete in memory before the target is opened, so a sound that cannot
            // be exported leaves an existing file untouched.
            if (! safe->processor.exportNmsvSound (bytes, error, name))
                safe->warn (error);
            else if (! writeWhole (target, bytes))
                safe->warn ("The sound could not be written there.");
        },
        overwriteQuestion);
}

void StormholdEditor::keepExportTemplateFrom (const juce::File& file, std::function<void()> followUp)
{
    juce::MemoryBlock bytes;
    if (! readChosenFile (file, bytes))
        return;
    juce::String error;
    if (! StormholdProcessor::keepExportTemplate (bytes, error))
    {
        warn (error);
        return;
    }
    // This runs inside the callback of the current chooser, and the follow-up may open another
    // one, which replaces and destroys the first. Waiting for the next message lets that callback
    // finish first.
    if (followUp)
        juce::MessageManager::callAsync (followUp);
}

void StormholdEditor::loadWavetableFileFor (int oscillator, const juce::File& file)
{
    // A file that reads no byte is as if none was chosen; one past the size
    // limit is refused, and said so.
    juce::MemoryBlock bytes;
    if (! readChosenFile (file, bytes))
        return;
    juce::String error;
    // Returns the slot that took the table, or a negative number on failure. The file's name goes
    // along because it decides which slot that is.
    const int slot = processor.loadWavetableFileForOscillator (oscillator, bytes, file.getFileName(), error);
    if (slot < 0)
        warn (error.isNotEmpty() ? error
                                 : juce::String ("This file could not be read as a wavetable (WAV, FLAC, AIFF or Ogg)."));
    refreshAll();
}

void StormholdEditor::loadWavetableFolderFrom (const juce::File& folder)
{
    if (! folder.isDirectory())
        return;
    // Nothing recognised is reported on its own, and the notes below are skipped, as they concern
    // tables that were loaded.
    if (processor.loadChosenWavetableFolder (folder) == 0)
    {
        warn ("No wavetables with known names were found in that folder.");
        refreshAll();
        return;
    }
    // Both notes can apply to one folder, so they are gathered and shown as one message instead of
    // several boxes over each other.
    juce::StringArray notes;
    if (processor.folderWalkStoppedEarly())
        notes.add ("That folder holds more than " + juce::String (stormhold::maxFolderEntries)
                   + " files and folders; only the first were searched for wavetables.");
    for (const auto& path : processor.folderFilesCutShort())
        notes.add (juce::File (path).getFileName() + " holds more than " + juce::String (stormhold::maxDecodedSamples)
                   + " samples; only the first " + juce::String (stormhold::maxDecodedSamples) + " were read.");
    if (! notes.isEmpty())
        warn (notes.joinIntoString ("\n"));
    refreshAll();
}

void StormholdEditor::loadWavetableZipFrom (const juce::File& file)
{
    if (! isRegularFile (file))
        return;
    // The zip is handed to the processor as an open stream, so the editor does not hold a large
    // archive in memory.
    auto stream = file.createInputStream();
    // A file that reads no byte is as if none was chosen.
    if (stream == nullptr || stream->getTotalLength() <= 0)
        return;
    juce::String error;
    const int written = processor.importWavetableZip (*stream, error);
    // Counts the tables written from this zip, then the total present, which can be higher because
    // of earlier imports.
    if (written > 0)
        tell (juce::String (written) + " wavetables loaded; " + juce::String (processor.countLoadedWavetables()) + " of "
              + juce::String (stormhold::numWavetableSlots) + " original tables are here now.");
    else
        warn (error.isNotEmpty() ? error : juce::String ("No wavetables were taken from this zip."));
    refreshAll();
}

void StormholdEditor::exportTableTo (int slot, const juce::File& chosen)
{
    if (chosen == juce::File())
        return;
    // The format written is WAV, so the name has to say so: "Pad" and "Pad.flac" both become
    // "Pad.wav". The test for an existing file uses this corrected name.
    const auto target = chosen.hasFileExtension ("wav") ? chosen : chosen.withFileExtension ("wav");
    juce::Component::SafePointer<StormholdEditor> safe (this);
    // Captures copies, because the answer to the question may come after this function has
    // returned. Without a question it is called directly below.
    auto write = [safe, slot, target]
    {
        if (safe != nullptr && ! safe->processor.exportSlotAsWav (slot, target))
            safe->warn ("The file could not be written.");
    };
    // The user's own table may lie there under the very name offered: never replaced unasked.
    if (target.exists() && overwriteQuestion)
        overwriteQuestion (target, [write] (bool replace)
                           {
                               if (replace)
                                   write();
                           });
    else
        write();
}
} // namespace brvl_stormhold
