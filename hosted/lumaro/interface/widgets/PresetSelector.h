#pragma once

// The small browsing strip used wherever something is picked from a list:
// a centred text between a "previous" and a "next" arrow. It knows nothing
// of what it browses: it reports arrow clicks and presses on the text to
// its listeners, which step through their lists and set the text back.
// The synth preset selector in the header adds the preset name with its
// modified mark, stepping through the in-patch library, and a menu and a
// save button.

#include "hosted/lumaro/interface/sections/SynthSection.h"

namespace brvl_lumaro
{
class SaveSection;

class PresetSelector : public SynthSection
{
public:
    struct Listener
    {
        virtual ~Listener() = default;
        virtual void prevClicked() {}
        virtual void nextClicked() {}
        virtual void textMouseUp (const juce::MouseEvent&) {}
        virtual void textMouseDown (const juce::MouseEvent&) {}
    };

    PresetSelector();
    static std::unique_ptr<PresetSelector> create() { return std::make_unique<PresetSelector>(); }

    void resized() override;
    void paintBackground (juce::Graphics& g) override;
    void buttonClicked (juce::Button* button) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseEnter (const juce::MouseEvent&) override { hover = true; }
    void mouseExit (const juce::MouseEvent&) override { hover = false; }

    void setText (const juce::String& text) { textComponent->setText (text); }
    void setText (const juce::String& left, const juce::String& centre, const juce::String& right)
    {
        textComponent->setText (left + "  " + centre + "  " + right);
    }
    juce::String getText() const { return textComponent->getText(); }
    void addListener (Listener* listener) { listeners.push_back (listener); }
    void setTextComponentMode (bool mode) { textComponentMode = mode; }
    void setFontHeightRatio (float ratio) { fontHeightRatio = ratio; }
    PlainTextComponent* getTextComponent() { return textComponent.get(); }
    OpenGlShapeButton* getPrevButton() { return prev.get(); }
    OpenGlShapeButton* getNextButton() { return next.get(); }

private:
    std::vector<Listener*> listeners;
    float fontHeightRatio = 0.63f;
    bool hover = false;
    bool textComponentMode = false;
    std::unique_ptr<PlainTextComponent> textComponent;
    std::unique_ptr<OpenGlShapeButton> prev, next;
};

class SynthPresetSelector : public SynthSection, public PresetSelector::Listener
{
public:
    struct Listener
    {
        virtual ~Listener() = default;
    };

    SynthPresetSelector();

    void resized() override;
    // Only the inner selector has a background: the menu and save buttons
    // sit on the header's own.
    void paintBackground (juce::Graphics& g) override { presetSelector->paintBackground (g); }
    void buttonClicked (juce::Button* button) override;
    void prevClicked() override;
    void nextClicked() override;
    // A right click on the name opens the main menu, any other the list of
    // the library's presets.
    void textMouseUp (const juce::MouseEvent& e) override;

    // The synth's preset name ("Init Preset" when it has none), with "*"
    // in front while the sound differs from what was loaded.
    void resetText();
    void setModified (bool modified);
    bool isModified() const { return modified; }
    // Loads library preset `index`; a failure shows a warning with the reason.
    void loadLibraryPreset (int index);

    void addListener (Listener* listener) { listeners.push_back (listener); }
    void setSaveSection (SaveSection* save) { saveSection = save; }
    PresetSelector* getPresetSelector() { return presetSelector.get(); }
    OpenGlShapeButton* getMenuButton() { return menuButton.get(); }
    OpenGlShapeButton* getSaveButton() { return saveButton.get(); }

private:
    // The next (+1) or previous (-1) library preset, wrapping around; from
    // no current preset, the first or the last.
    void stepLibrary (int step);

    std::vector<Listener*> listeners;
    std::unique_ptr<PresetSelector> presetSelector;
    std::unique_ptr<OpenGlShapeButton> menuButton;
    std::unique_ptr<OpenGlShapeButton> saveButton;
    SaveSection* saveSection = nullptr;
    bool modified = false;
};
} // namespace brvl_lumaro
