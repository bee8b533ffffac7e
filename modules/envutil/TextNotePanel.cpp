/*
 * Connects a text editor on the card to the module's noteText in both directions. Typing copies
 * the editor's text into the module, and a restore calls back into the panel to reload the editor.
 * The panel refers to the module weakly and the module's callback refers to the panel weakly, so
 * either may be destroyed first.
 */
#include "modules/envutil/TextNoteModule.h"

TextNotePanel::TextNotePanel (TextNoteModule& m) : module (&m)
{
    editor.setMultiLine (true, true);
    editor.setReturnKeyStartsNewLine (true);
    editor.setScrollbarsShown (true);
    editor.setTextToShowWhenEmpty ("Type a note here...", juce::Colours::white.withAlpha ((juce::uint8) 0x66));
    editor.setColour (juce::TextEditor::backgroundColourId, juce::Colours::black.withAlpha ((juce::uint8) 0x47));
    editor.setColour (juce::TextEditor::outlineColourId, juce::Colours::white.withAlpha ((juce::uint8) 0x2e));
    editor.setColour (juce::TextEditor::focusedOutlineColourId, juce::Colours::white.withAlpha ((juce::uint8) 0x73));
    editor.setColour (juce::TextEditor::textColourId, juce::Colours::white);
    editor.setColour (juce::CaretComponent::caretColourId, juce::Colours::white);

    // Passing false sends no change notification, so filling the editor does not write the same
    // text back to the module.
    editor.setText (m.noteText, false);
    editor.onTextChange = [this] { copyTextToModule(); };

    // The module stores this callback and can outlive the panel, so it captures a SafePointer,
    // which turns null on deletion, instead of a raw this.
    juce::Component::SafePointer<TextNotePanel> self (this);
    m.onTextRestored = [self] { copyTextFromModule (self); };

    addAndMakeVisible (editor);
    applyFont();
}

// The module holds one restore callback; any of its panels going away empties
// it (the canvas destroys a module's card before it builds the next one).
TextNotePanel::~TextNotePanel()
{
    if (auto* m = getModule())
        m->onTextRestored = nullptr;
}

void TextNotePanel::copyTextToModule()
{
    if (auto* m = getModule())
        m->noteText = editor.getText();
}

void TextNotePanel::copyTextFromModule (const juce::Component::SafePointer<TextNotePanel>& panel)
{
    if (auto* p = panel.getComponent())
        if (auto* m = p->getModule())
            p->editor.setText (m->noteText, false);
}

void TextNotePanel::applyFont()
{
    auto* m = getModule();
    if (m == nullptr)
        return;
    const float wanted = m->fontSize();
    // appliedFontSize starts at -1, so the first call gets past this test; later layouts restyle
    // the text only when the size has changed.
    if (std::abs (wanted - appliedFontSize) <= 0.1f)
        return;
    appliedFontSize = wanted;
    editor.setFont (juce::Font (wanted));
    // setFont covers text added from now on; text already in the editor needs this second call.
    editor.applyFontToAllText (juce::Font (wanted));
}

void TextNotePanel::resized()
{
    applyFont();
    editor.setBounds (getLocalBounds());
}
