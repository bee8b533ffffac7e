#pragma once

// The base of every panel of Lumaro's editor. A section registers its
// controls by the names of the synth controls they edit and sends every
// user change to the synth by that name; it keeps its sub-sections and its
// drawing components (OpenGlComponent) and drives the render pass over
// them; it looks its sizes up in the skin through a value map of its own
// and its parents', scaled by its size ratio; it paints its static look
// (body, heading, border, label boxes, shadows) into the frame's cached
// background image, never in paint(); and an activator (power) button can
// switch it off under an overlay.
//
// Message thread only. Sections refer to their children; the derived class
// that made a child owns it.

#include "hosted/lumaro/interface/widgets/Buttons.h"
#include "hosted/lumaro/interface/widgets/PopupItems.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace brvl_lumaro
{
class ModulationButton;
class Skin;
class SynthSlider;

namespace rozoz
{
class Value;
}
using ControlMap = std::map<std::string, rozoz::Value*>;

class SynthSection : public juce::Component,
                     public juce::Slider::Listener,
                     public juce::Button::Listener,
                     public SynthButton::ButtonListener
{
public:
    // Shown over an inactive section.
    class OffOverlay : public OpenGlQuad
    {
    public:
        OffOverlay() : OpenGlQuad (Shaders::kColor) {}
        void paintBackground (juce::Graphics&) override {}
    };

    explicit SynthSection (const juce::String& name);
    ~SynthSection() override;

    void paint (juce::Graphics&) override {}
    void resized() override;

    virtual void reset();
    virtual void paintSidewaysHeadingText (juce::Graphics& g);
    virtual void paintHeadingText (juce::Graphics& g);
    virtual void paintBackground (juce::Graphics& g);
    virtual void setSkinValues (const Skin& skin, bool topLevel);
    virtual void repaintBackground();
    virtual void openFile (const juce::File&) {}
    virtual juce::File currentFile() { return {}; }
    virtual void paintContainer (juce::Graphics& g);
    virtual void paintBody (juce::Graphics& g);
    virtual void paintBody (juce::Graphics& g, juce::Rectangle<int> bounds);
    virtual void paintBorder (juce::Graphics& g);
    virtual void paintBorder (juce::Graphics& g, juce::Rectangle<int> bounds);
    virtual void paintTabShadow (juce::Graphics& g);
    virtual void paintTabShadow (juce::Graphics& g, juce::Rectangle<int> bounds);
    virtual void paintShadow (juce::Graphics&) {}
    virtual void setSizeRatio (float ratio);
    virtual void paintChildrenShadows (juce::Graphics& g);
    virtual void initOpenGlComponents (OpenGlWrapper& wrapper);
    virtual void renderOpenGlComponents (OpenGlWrapper& wrapper, bool animate);
    virtual void destroyOpenGlComponents (OpenGlWrapper& wrapper);
    virtual void setActive (bool active);
    virtual void animate (bool animate);
    virtual void setAllValues (const ControlMap& controls);
    virtual void setValue (const std::string& name, float value, juce::NotificationType notification);
    virtual void setScrollWheelEnabled (bool enabled);
    virtual int getPixelMultiple() const;

    // juce::Slider::Listener, juce::Button::Listener, SynthButton::ButtonListener
    void sliderValueChanged (juce::Slider* slider) override;
    void buttonClicked (juce::Button* button) override;
    void guiChanged (SynthButton* button) override;

    // Building (derived constructors).
    void addSubSection (SynthSection* section, bool show = true);
    void removeSubSection (SynthSection* section);
    void addSlider (SynthSlider* slider, bool show = true, bool listen = true);
    void addButton (OpenGlToggleButton* button, bool show = true);
    void addButton (OpenGlShapeButton* button, bool show = true);
    void addOpenGlComponent (OpenGlComponent* component, bool toBeginning = false);
    void removeOpenGlComponent (OpenGlComponent* component);
    void setActivator (SynthButton* activator);
    void createOffOverlay();
    void setSkinValueMap (const std::map<int, float>& map) { valueMap = map; }
    void setSkinValue (int valueId, float value) { valueMap[valueId] = value; }
    // Enters a modulation source's button under its name (for saving,
    // resetting and the modulation overlay); with `show` it also becomes a
    // drawing component and a visible child of this section.
    void addModulationButton (ModulationButton* button, bool show = false);
    void setPresetSelector (juce::Component* selector, bool halfWidth = false)
    {
        presetSelector = selector;
        presetSelectorHalfWidth = halfWidth;
    }
    void setSkinOverride (int section) { skinOverride = section; }
    int getSkinOverride() const { return skinOverride; }
    void setSidewaysHeading (bool sideways) { sidewaysHeading = sideways; }
    bool isSidewaysHeading() const { return sidewaysHeading; }
    // The heading drawn in place of the component name (which stays the
    // section's identity).
    void setHeadingText (const juce::String& text) { headingText = text; }
    juce::String getHeadingText() const { return headingText.isNotEmpty() ? headingText : getName(); }

    // Skin values: this section's or its nearest parent's, times the size
    // ratio of the section that holds it (a few ids are never scaled);
    // 0 when no section up to the root holds it.
    float findValue (int valueId) const;
    float getTitleWidth() const;
    float getPadding() const;
    float getSliderWidth() const;
    float getTextComponentHeight() const;
    float getKnobArcSize() const;
    float getKnobSectionHeight() const;
    float getModFontSize() const;
    float getWidgetMargin() const;
    float getWidgetRounding() const;
    int getSliderOverlap() const;
    int getSliderOverlapWithSpace() const;
    int getTabShadowWidth() const;

    // Layout.
    juce::Rectangle<int> getTitleBounds() const;
    juce::Rectangle<int> getPowerButtonBounds() const;
    juce::Rectangle<int> getPresetBrowserBounds() const;
    juce::Rectangle<int> getDividedAreaUnbuffered (juce::Rectangle<int> area, int numSections, int index,
                                                   int buffer) const;
    juce::Rectangle<int> getDividedAreaBuffered (juce::Rectangle<int> area, int numSections, int index,
                                                 int buffer) const;
    void placeKnobsInArea (juce::Rectangle<int> area, std::vector<juce::Component*> knobs);
    void placeRotaryOption (juce::Component* option, juce::Rectangle<int> knobBounds);
    // A rate slider with its time-mode selector as a square at the right end.
    void placeTempoControls (int x, int y, int width, int height, SynthSlider* rate, juce::Component* sync);
    void placeJointControls (int x, int y, int width, int height, juce::Component* left, juce::Component* right,
                             juce::Component* middle = nullptr);
    juce::Rectangle<int> getLabelBackgroundBounds (juce::Rectangle<int> bounds, bool textComponent = false) const;

    // Painting of the static look.
    void drawLabel (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> bounds,
                    bool textComponent = false);
    void drawLabelForComponent (juce::Graphics& g, const juce::String& text, const juce::Component* component,
                                bool textComponent = false);
    void drawLabelBackground (juce::Graphics& g, juce::Rectangle<int> bounds, bool textComponent = false);
    void drawLabelBackgroundForComponent (juce::Graphics& g, const juce::Component* component);
    void drawLabelConnectionForComponents (juce::Graphics& g, const juce::Component* left,
                                           const juce::Component* right);
    void setLabelFont (juce::Graphics& g);
    juce::Font getLabelFont() const;
    void drawTextComponentBackground (juce::Graphics& g, juce::Rectangle<int> bounds, bool extendToLabel = false);
    void drawTempoDivider (juce::Graphics& g, const juce::Component* sync);
    void paintJointControlBackground (juce::Graphics& g, int x, int y, int width, int height);
    void paintJointControl (juce::Graphics& g, int x, int y, int width, int height, const std::string& name);
    void paintKnobShadows (juce::Graphics& g);
    void paintChildBackground (juce::Graphics& g, SynthSection* child);
    void paintChildShadow (juce::Graphics& g, SynthSection* child);
    void paintOpenGlBackground (juce::Graphics& g, OpenGlComponent* component);
    void paintChildrenBackgrounds (juce::Graphics& g);
    void paintOpenGlChildrenBackgrounds (juce::Graphics& g);

    // Popups through the nearest frame (nothing without one).
    void showPopupSelector (juce::Component* source, juce::Point<int> position, const PopupItems& options,
                            std::function<void (int)> callback, std::function<void()> cancel = {});
    void showDualPopupSelector (juce::Component* source, juce::Point<int> position, int width,
                                const PopupItems& options, std::function<void (int)> callback);
    void showPopupDisplay (juce::Component* source, const std::string& text, int placement, bool primary);
    void hideDisplay (bool primary);

    SynthSection* getParentSection() const { return parent; }
    // The whole-pixel scale of the display the section is drawn on, as its
    // parents give it; 1 at the top.
    virtual int getPixelScale() const { return parent != nullptr ? parent->getPixelScale() : 1; }
    const std::vector<SynthSection*>& getSubSections() const { return subSections; }
    const std::vector<OpenGlComponent*>& getOpenGlComponents() const { return openGlComponents; }
    const std::map<std::string, SynthSlider*>& getAllSliders() const { return allSliders; }
    const std::map<std::string, juce::Button*>& getAllButtons() const { return allButtons; }
    const std::map<std::string, ModulationButton*>& getAllModulationButtons() const { return allModulationButtons; }
    float getSizeRatio() const { return sizeRatio; }
    bool isActive() const { return active; }
    SynthButton* getActivator() const { return activator; }
    OffOverlay* getOffOverlay() const { return offOverlay.get(); }

protected:
    std::map<std::string, ModulationButton*> modulationButtons;
    std::map<std::string, ModulationButton*> allModulationButtons;

private:
    void addDrawingComponent (OpenGlComponent* component);
    void addButtonWithDrawing (juce::Button* button, OpenGlComponent* drawing, bool show);

    std::map<int, float> valueMap;
    std::vector<SynthSection*> subSections;
    std::vector<OpenGlComponent*> openGlComponents;
    std::map<std::string, SynthSlider*> sliderLookup;
    std::map<std::string, juce::Button*> buttonLookup;
    std::map<std::string, SynthSlider*> allSliders;
    std::map<std::string, juce::Button*> allButtons;
    SynthSection* parent = nullptr;
    SynthButton* activator = nullptr;
    juce::Component* presetSelector = nullptr;
    bool presetSelectorHalfWidth = false;
    std::unique_ptr<OffOverlay> offOverlay;
    int skinOverride = 0;
    float sizeRatio = 1.0f;
    bool active = true;
    bool sidewaysHeading = true;
    juce::String headingText;
};
} // namespace brvl_lumaro
