/*
 * Shows a form for a name and an author, plus style and comments in preset mode, and turns it into
 * a file on disk. Showing the form fills it from the synth; the save button, or Return in a
 * one-line field, takes its contents, hides it and opens the file chooser. The chosen file first
 * gets the right extension and is then written, either by the synth as a preset or as the JSON
 * held in fileData. The mode, file type and extension are read again when the chooser answers, so
 * they must be set before the form opens and stay put until the write.
 */
#include "hosted/lumaro/interface/sections/SaveSection.h"

#include "hosted/lumaro/interface/frame/FileChooser.h"
#include "hosted/lumaro/interface/widgets/Fonts.h"
#include "hosted/lumaro/interface/widgets/Skin.h"
#include "hosted/lumaro/state/ConfigStore.h"
#include "hosted/lumaro/synth/SynthBase.h"

namespace brvl_lumaro
{
namespace
{
// Each text serves as the button's name, its caption and the style stored with the preset.
// setVisible compares these names with the synth's style, so after renaming one, presets saved
// under the old text light no button.
const char* const kStyleNames[SaveSection::kNumStyles] = { "Bass",     "Lead",       "Keys", "Pad",     "Percussion",
                                                           "Sequence", "Experiment", "SFX",  "Template" };

// Trims first and then drops the quotes, so spaces just inside a pair of quotes stay.
juce::String withoutQuotes (const juce::String& text) { return text.trim().removeCharacters ("\""); }
} // namespace

// Runs on text as it is typed or pasted. Text placed with setText bypasses a JUCE input filter,
// which is why proposedFile cleans the name once more.
juce::String FileNameInputFilter::filterNewText (juce::TextEditor&, const juce::String& text)
{
    return text.removeCharacters ("<>?*/|\\[]\":");
}

SaveSection::SaveSection (const juce::String& name)
    : Overlay (name), body (Shaders::kRoundedRectangle), nameEditor ("Name"), authorEditor ("Author"),
      commentsEditor ("Comments"), saveButton ("Save"), cancelButton ("Cancel"), nameLabel ("Preset", "NAME"),
      authorLabel ("Author", "AUTHOR"), styleLabel ("Style", "STYLE"), commentsLabel ("Comments", "COMMENTS")
{
    addOpenGlComponent (&body);
    addAndMakeVisible (body);
    body.setInterceptsMouseClicks (false, false);

    // The false leaves the filter owned by this section; it is a member, so the editor must not
    // delete it.
    nameEditor.setInputFilter (&nameFilter, false);
    // The author is read from the configuration once, here. setVisible does not refill it, so a
    // typed author stays in the field from one opening to the next.
    authorEditor.setText (LoadSave::getAuthor(), false);
    commentsEditor.setMultiLine (true, true);
    commentsEditor.setReturnKeyStartsNewLine (true);
    commentsEditor.setInputRestrictions (500);
    for (OpenGlTextEditor* editor : { &nameEditor, &authorEditor, &commentsEditor })
    {
        editor->addListener (this);
        addAndMakeVisible (editor);
        addOpenGlComponent (&editor->getImageComponent());
    }
    for (OpenGlToggleButton* button : { &saveButton, &cancelButton })
    {
        button->setButtonText (button->getName());
        button->setStyle (OpenGlButtonComponent::kUiStyle);
        button->addListener (this);
        addAndMakeVisible (button);
        addOpenGlComponent (button->getGlComponent());
    }
    saveButton.setPrimaryUiButton (true);
    for (PlainTextComponent* label : { &nameLabel, &authorLabel, &styleLabel, &commentsLabel })
    {
        label->setJustification (juce::Justification::centredRight);
        addOpenGlComponent (label);
        addAndMakeVisible (label);
    }
    for (int i = 0; i < kNumStyles; ++i)
    {
        styles[(size_t) i] = std::make_unique<OpenGlToggleButton> (kStyleNames[i]);
        OpenGlToggleButton* button = styles[(size_t) i].get();
        button->setButtonText (kStyleNames[i]);
        // A click toggles the button itself, so clicking the lit style switches it off and leaves
        // no style chosen. buttonClicked only has to clear the others.
        button->setClickingTogglesState (true);
        button->addListener (this);
        addAndMakeVisible (button);
        addOpenGlComponent (button->getGlComponent());
    }
}

SaveSection::~SaveSection() = default;

// Switching preset mode on puts back the preset's type and extension, overwriting what was set
// before. Switching it off keeps the current ones, so the caller sets its own kind afterwards. The
// form's height depends on the mode, hence the new layout.
void SaveSection::setSavePresetMode (bool preset)
{
    presetMode = preset;
    if (preset)
    {
        fileExtension = presetFileKind;
        fileType = "Preset";
    }
    resized();
    repaintBackground();
}

// The type also stands in the empty name field (\"Preset Name\"), which picks it up at the next
// resized(), at the latest when the form is shown.
void SaveSection::setFileTypeText (const juce::String& type)
{
    fileType = type;
    repaintBackground();
}

// Centres the form, which is taller in preset mode to hold the style and comments rows. At ratio 1
// in a 1000 x 600 overlay the preset form is 630 x 450 at (185, 75).
juce::Rectangle<int> SaveSection::getBodyBounds() const
{
    const float r = getOverlaySizeRatio();
    const int bw = (int) (630.0f * r), bh = (int) ((presetMode ? 450.0f : 204.0f) * r);
    return { (getWidth() - bw) / 2, (getHeight() - bh) / 2, bw, bh };
}

juce::Rectangle<int> SaveSection::getOverwriteBounds() const
{
    const float r = getOverlaySizeRatio();
    return { (int) (((float) getWidth() - 340.0f * r) * 0.5f), (int) (((float) getHeight() - 160.0f * r) * 0.5f),
             (int) (340.0f * r), (int) (160.0f * r) };
}

// Returns the first lit style, or an empty text when none is lit.
juce::String SaveSection::chosenStyle() const
{
    for (const auto& style : styles)
        if (style->getToggleState())
            return style->getName();
    return {};
}

void SaveSection::setVisible (bool visible)
{
    if (visible)
    {
        // The layout runs before the overlay appears, so a mode or type set while it was hidden is
        // already in place. Without a synth interface above this component the fields keep their
        // former text.
        resized();
        if (SynthGuiInterface* gui = findParentSynthGuiInterface (this))
        {
            SynthBase* synth = gui->getSynth();
            nameEditor.setText (synth->getPresetName(), false);
            commentsEditor.setText (synth->getComments(), false);
            for (const auto& style : styles)
                style->setToggleState (style->getName() == synth->getStyle(), juce::dontSendNotification);
        }
    }
    Overlay::setVisible (visible);
    // Focus can only be taken by a component that is on screen, so this comes after the base class
    // has shown the overlay.
    if (visible && nameEditor.isShowing())
        nameEditor.grabKeyboardFocus();
}

void SaveSection::resized()
{
    Overlay::resized();
    const float r = getOverlaySizeRatio();
    body.setColor (findColour (Skin::kBody, true));
    body.setRounding (2.0f * findValue (Skin::kBodyRounding));
    const auto b = getBodyBounds();
    body.setBounds (b);
    const int bx = b.getX(), by = b.getY(), bw = b.getWidth(), bh = b.getHeight();

    const int p = (int) (25.0f * r), bheight = (int) (40.0f * r);
    // Two buttons share the width left by three paddings. At ratio 1 that is (630 - 75) / 2, cut
    // to 277 each: cancel starts 25 from the form's left edge and save at 327.
    const int w = (int) ((float) (bw - 3 * p) * 0.5f);
    const int buttonY = by + bh - p - bheight;
    cancelButton.setBounds (bx + p, buttonY, w, bheight);
    saveButton.setBounds ((int) ((float) bx + (float) (bw - 3 * p) * 0.5f + (float) (2 * p)), buttonY, w, bheight);

    for (juce::Component* c : std::initializer_list<juce::Component*> { &styleLabel, &commentsLabel, &commentsEditor })
        c->setVisible (presetMode);
    for (const auto& style : styles)
        style->setVisible (presetMode);

    const int s4 = (int) (4.0f * r), l = (int) (150.0f * r), s10 = (int) (10.0f * r), s24 = (int) (24.0f * r);
    const int eh = (int) (37.0f * r);
    const int t = by + s10, ex = bx + l + p, ew = bw - 2 * p - l;
    nameEditor.setBounds (ex, t + p, ew, eh);
    authorEditor.setBounds (ex, by + s10 + 2 * p + eh, ew, eh);
    // rw is one gap wider than the fields, because every style button gives up a gap on its right.
    // At ratio 1, 434 is cut at 0, 144, 289 and 434, giving widths of 140, 141 and 141, and the
    // last button ends flush with the fields at 430.
    const int rw = ew + s4, top = by + s10 + 3 * p + 2 * eh, pitch = (int) (24.0f * r) + s4;
    for (int j = 0; j < kNumStyles; ++j)
    {
        const int col = j % 3, row = j / 3;
        const int x0 = (rw * col) / 3, x1 = (rw * (col + 1)) / 3;
        styles[(size_t) j]->setBounds (ex + x0, top + row * pitch, x1 - x0 - s4, s24);
    }
    // Below three style rows with two gaps between them, the comments take what is left above the
    // buttons: 96 pixels at ratio 1. In the short form this height comes out negative, which JUCE
    // takes as zero, and the editor is hidden there anyway.
    const int cy = top + 3 * (int) (24.0f * r) + 2 * s4 + p;
    commentsEditor.setBounds (ex, cy, ew, buttonY - cy - p);

    const int lx = bx + p, lw = (int) ((float) l - 10.0f * r);
    nameLabel.setBounds (lx, t + p, lw, eh);
    authorLabel.setBounds (lx, t + 2 * p + eh, lw, eh);
    styleLabel.setBounds (lx, t + 3 * p + 2 * eh, lw, 3 * (int) (24.0f * r) + 2 * s4);
    // Adds up to the same top as the comments editor, so a change to one sum has to be made in the
    // other.
    commentsLabel.setBounds (lx, t + 3 * (int) (24.0f * r) + 2 * s4 + 2 * eh + 4 * p, lw, eh);
    for (PlainTextComponent* label : { &nameLabel, &authorLabel, &styleLabel, &commentsLabel })
    {
        label->setColor (findColour (Skin::kBodyText, true));
        label->setTextSize (15.0f * r);
        label->redrawImage (true);
    }

    const juce::Font font = Fonts::instance()->light().withHeight ((float) eh * 0.6f);
    nameEditor.setTextToShowWhenEmpty (fileType + " Name", findColour (Skin::kBodyText, true).withMultipliedAlpha (0.5f));
    authorEditor.setTextToShowWhenEmpty ("Author", findColour (Skin::kBodyText, true).withMultipliedAlpha (0.5f));
    commentsEditor.setTextToShowWhenEmpty ("Comments", findColour (Skin::kBodyText, true).withMultipliedAlpha (0.5f));
    for (OpenGlTextEditor* editor : { &nameEditor, &authorEditor, &commentsEditor })
    {
        editor->setFont (font);
        editor->setColour (juce::CaretComponent::caretColourId, findColour (Skin::kTextEditorCaret, true));
        editor->setColour (juce::TextEditor::textColourId, findColour (Skin::kPresetText, true));
        editor->setColour (juce::TextEditor::highlightedTextColourId, findColour (Skin::kBodyText, true));
        editor->setColour (juce::TextEditor::highlightColourId, findColour (Skin::kTextEditorSelection, true));
        editor->getImageComponent().redrawImage (true);
    }
}

void SaveSection::buttonClicked (juce::Button* button)
{
    if (button == &saveButton)
    {
        saveFromDialog();
        return;
    }
    if (button == &cancelButton)
    {
        setVisible (false);
        return;
    }
    // What remains is a style button. The others are cleared without notification, so they do not
    // call back into this method.
    for (const auto& style : styles)
        if (style.get() != button)
            style->setToggleState (false, juce::dontSendNotification);
}

// Return starts a new line in the comments, so it confirms only from the name and author fields.
void SaveSection::textEditorReturnKeyPressed (juce::TextEditor& editor)
{
    if (&editor != &commentsEditor)
        saveFromDialog();
}

// The body lets clicks through to this overlay, so a click on the form's empty area arrives here
// too and must be told apart from one beside it.
void SaveSection::mouseUp (const juce::MouseEvent& e)
{
    if (! getBodyBounds().contains (e.getPosition()))
        setVisible (false);
}

juce::File SaveSection::proposedFile() const
{
    // Without a documents folder the name stands in an empty location.
    juce::File folder = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
    if (! folder.isDirectory())
        folder = juce::File();
    // The legal name can differ from the typed one: \"Pad #1\" is proposed as \"Pad 1\" plus the
    // extension, while the preset itself keeps the name \"Pad #1\".
    return folder.getChildFile (juce::File::createLegalFileName (nameEditor.getText().trim() + "." + fileExtension));
}

void SaveSection::saveFromDialog()
{
    const juce::String name = nameEditor.getText().trim();
    // A name of nothing but spaces counts as empty; the form then stays open and nothing is taken
    // from it.
    if (name.isEmpty())
        return;
    // The form is taken on confirm, before the file dialog opens.
    const juce::String author = authorEditor.getText().trim();
    if (presetMode)
    {
        LoadSave::setConfigValue ("author", author.toStdString());
        if (SynthGuiInterface* gui = findParentSynthGuiInterface (this))
        {
            SynthBase* synth = gui->getSynth();
            synth->setAuthor (withoutQuotes (author));
            synth->setComments (withoutQuotes (commentsEditor.getText().trim()));
            synth->setStyle (withoutQuotes (chosenStyle()));
            synth->setPresetName (name);
        }
    }
    else
    {
        // Indexing a JSON array or number by a text key throws, so data that is not an object is
        // replaced by an empty one before the two keys are set.
        if (! fileData.is_object())
            fileData = nlohmann::json::object();
        fileData["name"] = name.toStdString();
        fileData["author"] = author.toStdString();
    }
    setVisible (false);
    // The chooser can answer after this section was deleted; the pointer is then null and the
    // answer is dropped.
    juce::Component::SafePointer<SaveSection> self (this);
    showFileChooser (this, 1, "Save " + fileType, proposedFile(), "*." + fileExtension,
                     [self] (const juce::File& file) {
                         if (self != nullptr)
                             self->writeChosenFile (file);
                     });
}

juce::String SaveSection::writeChosenFile (const juce::File& chosen)
{
    const juce::File file = chosen.withFileExtension (fileExtension);
    // If the extension was already right, the system dialog has dealt with an existing file of
    // that name. With the extension \"abc\", a chosen \"Pad.txt\" becomes \"Pad.abc\", which is
    // written at once only if no such file exists.
    if (file == chosen || ! file.exists())
        return writeFile (file);
    // The dialog asked about the name it was given; a corrected extension
    // names another file, which is never replaced unasked.
    juce::Component::SafePointer<SaveSection> self (this);
    writeWithoutReplacingUnasked ("Save " + fileType, chosen, file, [self, file] {
        if (self != nullptr)
            self->writeFile (file);
    });
    return {};
}

juce::String SaveSection::writeFile (const juce::File& file)
{
    juce::String failure;
    if (presetMode)
    {
        SynthGuiInterface* gui = findParentSynthGuiInterface (this);
        if (gui == nullptr)
            return "There is no synth to save.";
        SynthBase* synth = gui->getSynth();
        if (synth->savePresetFile (file))
        {
            // Only a saved preset becomes the library's current one (with
            // its state hash), and only then are the listeners told (they
            // clear the modified mark), so a failed write leaves both.
            synth->storeCurrentStateInLibrary (file.getFullPathName());
            // Listeners are kept as plain pointers, so each must live as long as a save can still
            // happen.
            for (Listener* l : listeners)
                l->fileSaved (file);
            return {};
        }
        failure = "The preset could not be written to \"" + file.getFullPathName() + "\".";
    }
    else
    {
        if (writeTextFileSafely (file, fileData.dump()))
            return {};
        failure = "The " + fileType.toLowerCase() + " could not be written to \"" + file.getFullPathName() + "\".";
    }
    showWarningAlert ("Save " + fileType, failure);
    return failure;
}
} // namespace brvl_lumaro
