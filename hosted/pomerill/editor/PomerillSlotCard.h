#pragma once

// A floating panel that edits one module of the song's patch: one control per
// shown parameter, or the module's own content (a hosted sub-instrument's
// editor). It keeps only the module's id, so a module removed from the song
// leaves the card inert until the editor closes it. Message thread only.

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

struct ModuleInstance;

namespace brvl_pomerill
{
class PomerillProcessor;

class PomerillSlotCard : public juce::Component, private juce::Timer
{
public:
    PomerillSlotCard (PomerillProcessor& processor, int moduleId, const juce::String& title);
    ~PomerillSlotCard() override;

    std::function<void()> onClose;

    struct Control
    {
        int param = -1;
        // Up to two show/hide conditions, each the controlling parameter's
        // position (-1: none) and the value at which this one is shown; a
        // control is shown only when every condition it has holds.
        int conditionIndex = -1;
        float conditionValue = 0.0f;
        int conditionIndex2 = -1;
        float conditionValue2 = 0.0f;
        bool visible = true;
        std::unique_ptr<juce::Slider> knob;
        std::unique_ptr<juce::ComboBox> choice;
        std::unique_ptr<juce::ToggleButton> toggle;
        std::unique_ptr<juce::Label> label;
        ~Control();
    };

    bool updateVisibility();
    // Brings the controls in line with values changed elsewhere; the timer
    // runs it every 100 ms.
    void follow();

    void resized() override;
    void paint (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;

    int getModuleId() const noexcept { return moduleId; }
    const std::vector<std::unique_ptr<Control>>& getControls() const noexcept { return controls; }
    juce::Component* getExtraContent() const noexcept { return extra.get(); }

private:
    void timerCallback() override { follow(); }
    ModuleInstance* findInstance() const;
    void write (int param, float value);

    PomerillProcessor& processor;
    const int moduleId;
    juce::String title;
    std::vector<std::unique_ptr<Control>> controls;
    std::unique_ptr<juce::Component> extra;
    juce::TextButton closeButton { "x" };
    juce::ComponentDragger dragger;
    bool draggingFromTitle = false;
    int rows = 0, extraWidth = 0, extraHeight = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PomerillSlotCard)
};
} // namespace brvl_pomerill
