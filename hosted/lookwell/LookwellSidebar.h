#pragma once

// The left column of Lookwell's editor: seven titled sections of controls,
// each bound to one parameter, in a component that the editor's viewport
// scrolls. The colours of the scheme are edited with small swatches that
// open a colour selector.

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <memory>
#include <vector>

namespace brvl_lookwell
{
// A swatch of a packed 0xRRGGBB integer parameter: paints the colour and
// stores every movement of its selector at once.
class ColourSwatchButton : public juce::Component, private juce::ChangeListener
{
public:
    explicit ColourSwatchButton (juce::AudioParameterInt&);
    ~ColourSwatchButton() override;

    void mouseDown (const juce::MouseEvent&) override { openSelector(); }
    void paint (juce::Graphics&) override;

    void openSelector();
    juce::Colour getColour() const;
    void store (juce::Colour);
    juce::ColourSelector* getOpenSelector() const { return selector.getComponent(); }

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    juce::AudioParameterInt& parameter;
    juce::Component::SafePointer<juce::ColourSelector> selector;
    juce::Component::SafePointer<juce::CallOutBox> box;
};

// One row: the controls of its kind and their attachment. Members go in
// reverse order, so the attachments are gone before the controls they bind.
struct SidebarRow
{
    std::unique_ptr<juce::Label> label;
    std::unique_ptr<juce::Slider> slider;
    std::unique_ptr<juce::ComboBox> comboBox;
    std::unique_ptr<juce::ToggleButton> toggle;
    std::unique_ptr<juce::TextButton> button;
    std::unique_ptr<ColourSwatchButton> swatch;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> sliderAttachment;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ComboBoxAttachment> comboBoxAttachment;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> buttonAttachment;

    int height() const noexcept { return toggle != nullptr || button != nullptr ? 30 : 46; }
    void setVisible (bool);
};

struct SidebarSection
{
    juce::String title;
    std::vector<std::unique_ptr<SidebarRow>> rows;
    bool visible = true;
};

class ControlSidebar : public juce::Component
{
public:
    static constexpr int width = 270;
    static constexpr const char* gridSection = "CUSTOM 3D GRID";

    explicit ControlSidebar (juce::AudioProcessorValueTreeState&);
    ~ControlSidebar() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    // Shows or hides a section by title and lays the sidebar out again.
    void setSectionVisible (const juce::String& title, bool visible);
    bool isSectionVisible (const juce::String& title) const;
    // Follows "White Background"; recolours only when it changed.
    void applyTheme();
    bool isWhiteTheme() const noexcept { return whiteBackground; }

    int getContentHeight() const noexcept { return contentHeight; }
    const std::vector<SidebarSection>& getSections() const noexcept { return sections; }
    ColourSwatchButton* findSwatch (const juce::String& parameterId) const;

    // The drag-mode button in "VIEW", for the editor to wire.
    juce::TextButton* dragButton = nullptr;

private:
    SidebarSection& addSection (const juce::String& title);
    void addChoiceRow (SidebarSection&, const juce::String& id, const juce::String& text);
    void addSliderRow (SidebarSection&, const juce::String& id, const juce::String& text);
    void addToggleRow (SidebarSection&, const juce::String& id, const juce::String& text);
    void addColourRow (SidebarSection&, const juce::String& id, const juce::String& text);
    void addButtonRow (SidebarSection&, const juce::String& text);
    juce::Label& addLabel (SidebarRow&, const juce::String& text);
    void recolour (SidebarRow&) const;

    std::vector<SidebarSection> sections;
    int contentHeight = 0;
    juce::AudioProcessorValueTreeState& parameters;
    bool whiteBackground = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ControlSidebar)
};
} // namespace brvl_lookwell
