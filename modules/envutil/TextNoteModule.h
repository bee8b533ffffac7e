#pragma once

#include "engine/SynthModule.h"

#include <functional>

// A note on the patch: silent, its text kept in the patch as extra state.
// Everything here runs on the message thread.
class TextNoteModule : public brimvale::SynthModule
{
public:
    enum Param
    {
        size,
        lines
    };

    void process (const StereoFrame*, StereoFrame*) override {}
    std::unique_ptr<juce::Component> createExtraContentComponent() override;
    int getExtraContentWidth() const override { return 300; }
    int getExtraContentHeight() const override;
    juce::String saveExtraState() const override;
    void restoreExtraState (const juce::String& state) override;
    // The form mark and the text apart, so a long text is never copied behind it.
    StateParts saveExtraStateParts() const override;
    void restoreExtraStateParts (const juce::String& prefix, const juce::String& payload) override;

    // Letter height in pixels picked by the "size" knob.
    float fontSize() const noexcept;

    juce::String noteText;

    // Set by the newest open panel; called after a restore so its editor shows
    // the restored text.
    std::function<void()> onTextRestored;
};

// The card's text editor. User edits flow into the module through the editor's
// change notification; restored text flows back with the notification off, so
// the two directions never call each other.
class TextNotePanel : public juce::Component
{
public:
    explicit TextNotePanel (TextNoteModule& module);
    ~TextNotePanel() override;

    void resized() override;
    juce::TextEditor& getEditor() noexcept { return editor; }

private:
    void applyFont();
    void copyTextToModule();
    static void copyTextFromModule (const juce::Component::SafePointer<TextNotePanel>& panel);
    TextNoteModule* getModule() const { return dynamic_cast<TextNoteModule*> (module.get()); }

    juce::WeakReference<brimvale::SynthModule> module;
    juce::TextEditor editor;
    float appliedFontSize = -1.0f;
};
