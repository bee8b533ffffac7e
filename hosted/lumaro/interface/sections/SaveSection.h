#pragma once

// The overlay through which a preset (with its author, style and comments)
// or a JSON file of the interface (an LFO shape, a wavetable) is saved: a
// name, the system's save dialog, then the write. What the form holds
// reaches the synth only once the file was written; a cancelled dialog or
// a failed write changes nothing.

#include "hosted/lumaro/interface/OpenGlImage.h"
#include "hosted/lumaro/interface/OpenGlTextEditor.h"
#include "hosted/lumaro/interface/sections/Overlay.h"
#include "hosted/lumaro/state/FileKinds.h"

#include <nlohmann/json.hpp>

#include <array>

namespace brvl_lumaro
{
// Drops the characters file systems reject from typed or pasted text.
class FileNameInputFilter : public juce::TextEditor::InputFilter
{
public:
    juce::String filterNewText (juce::TextEditor&, const juce::String& text) override;
};

class SaveSection : public Overlay, public juce::TextEditor::Listener
{
public:
    static constexpr int kNumStyles = 9;

    struct Listener
    {
        virtual ~Listener() = default;
        // After a preset was written (never after a failed write, and not
        // for the other files, which leave the preset as modified as it was).
        virtual void fileSaved (const juce::File& file) = 0;
    };

    explicit SaveSection (const juce::String& name);
    ~SaveSection() override;

    void addSaveListener (Listener* listener) { listeners.push_back (listener); }
    // Preset mode saves the synth's sound as a preset; otherwise the file
    // data (an LFO shape, a wavetable) is written under the file type.
    void setSavePresetMode (bool preset);
    bool isSavePresetMode() const { return presetMode; }
    void setFileTypeText (const juce::String& type);
    juce::String getFileTypeText() const { return fileType; }
    void setFileExtension (const juce::String& extension) { fileExtension = extension; }
    juce::String getFileExtension() const { return fileExtension; }
    void setFileData (const nlohmann::json& data) { fileData = data; }
    const nlohmann::json& getFileData() const { return fileData; }

    void setVisible (bool visible) override;
    void resized() override;
    void buttonClicked (juce::Button* button) override;
    void textEditorReturnKeyPressed (juce::TextEditor& editor) override;
    void mouseUp (const juce::MouseEvent& e) override;

    // Checks the name, hides the form and asks for the file.
    void saveFromDialog();
    // The file the dialog proposes for the current name.
    juce::File proposedFile() const;
    // Writes the chosen file, its extension made the dialog's kind, with
    // what the form holds; on success the form's name, author, comments and
    // style become the preset's. When the corrected name is another file
    // that exists, the user is asked first and the write waits for the
    // answer. An empty text on success or while asking, else why not (also
    // shown to the user).
    juce::String writeChosenFile (const juce::File& chosen);

    juce::TextEditor& getNameEditor() { return nameEditor; }
    juce::TextEditor& getAuthorEditor() { return authorEditor; }
    juce::TextEditor& getCommentsEditor() { return commentsEditor; }
    juce::Button& getStyleButton (int i) { return *styles[(size_t) juce::jlimit (0, kNumStyles - 1, i)]; }
    juce::Button& getSaveButton() { return saveButton; }
    juce::Button& getCancelButton() { return cancelButton; }
    juce::Rectangle<int> getBodyBounds() const;
    // Where a question about replacing a file goes: 340 x 160 at the size
    // ratio, centred.
    juce::Rectangle<int> getOverwriteBounds() const;
    juce::String chosenStyle() const;

private:
    juce::String writeFile (const juce::File& file);
    std::vector<Listener*> listeners;
    bool presetMode = true;
    juce::String fileType = "Preset", fileExtension = presetFileKind;
    nlohmann::json fileData;

    OpenGlQuad body;
    OpenGlTextEditor nameEditor, authorEditor, commentsEditor;
    FileNameInputFilter nameFilter;
    OpenGlToggleButton saveButton, cancelButton;
    PlainTextComponent nameLabel, authorLabel, styleLabel, commentsLabel;
    std::array<std::unique_ptr<OpenGlToggleButton>, kNumStyles> styles;
};
} // namespace brvl_lumaro
