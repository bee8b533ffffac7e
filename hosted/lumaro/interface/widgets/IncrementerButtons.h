#pragma once

// Up and down arrows beside a slider that step its value by one.

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

namespace brvl_lumaro
{
class IncrementerButtons : public juce::Component, public juce::Button::Listener
{
public:
    explicit IncrementerButtons (juce::Slider* slider);
    ~IncrementerButtons() override;

    void resized() override;
    void paint (juce::Graphics& g) override;
    void parentHierarchyChanged() override;
    void buttonClicked (juce::Button* button) override;
    // The skin's icon colours for the arrows.
    void refreshColours();

    juce::ShapeButton& getUpButton() { return up; }
    juce::ShapeButton& getDownButton() { return down; }

private:
    juce::Slider* target;
    juce::ShapeButton up, down;
    std::array<juce::Colour, 3> colours {};
};
} // namespace brvl_lumaro
