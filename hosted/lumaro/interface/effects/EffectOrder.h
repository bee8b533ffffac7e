#pragma once

// The narrow column of the effects page that lists the nine effects as
// rows, each with its name, a pictogram and its power button; dragging a
// row up or down reorders the chain. The order is one synth control,
// "effect_chain_order" (the engine's code of a permutation), written on
// every step of a drag and read back whenever all values are loaded.

#include "hosted/lumaro/interface/OpenGlImage.h"
#include "hosted/lumaro/interface/sections/SynthSection.h"

#include <array>

namespace brvl_lumaro
{
class DraggableEffect : public SynthSection
{
public:
    struct Listener
    {
        virtual ~Listener() = default;
        virtual void effectEnabledChanged (DraggableEffect* effect, bool enabled) = 0;
    };

    DraggableEffect (const juce::String& name, int effectIndex);

    void resized() override;
    void paint (juce::Graphics& g) override;
    void paintBackground (juce::Graphics&) override {}
    void buttonClicked (juce::Button* button) override;

    void setHover (bool hover);
    // Shows a switch state that came from elsewhere (host, undo) without
    // writing it back.
    void showEnabled (bool enabled);
    bool isHovered() const { return hover; }
    void addListener (Listener* listener) { listeners.push_back (listener); }
    int getEffectIndex() const { return effectIndex; }
    SynthButton* getPowerButton() const { return power.get(); }
    bool isEnabled() const { return power->getToggleState(); }
    const juce::Path& getIcon() const { return icon; }

private:
    juce::Path icon;
    int effectIndex;
    bool hover = false;
    std::unique_ptr<SynthButton> power;
    std::unique_ptr<OpenGlImageComponent> background;
    std::vector<Listener*> listeners;
};

class DragDropEffectOrder : public SynthSection, public DraggableEffect::Listener
{
public:
    static constexpr int kNumEffects = 9;

    struct Listener
    {
        virtual ~Listener() = default;
        virtual void orderChanged (DragDropEffectOrder* order) = 0;
        virtual void effectEnabledChanged (int effectIndex, bool enabled) = 0;
    };

    explicit DragDropEffectOrder (const juce::String& name);

    void resized() override;
    void paintBackground (juce::Graphics& g) override;
    void renderOpenGlComponents (OpenGlWrapper& wrapper, bool animate) override;
    void setAllValues (const ControlMap& controls) override;
    void setValue (const std::string& name, float value, juce::NotificationType notification) override;

    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;

    void effectEnabledChanged (DraggableEffect* effect, bool enabled) override;
    // Follows the synth's order and on switches when something other than
    // this list changed them (host automation, undo); true when it moved.
    bool syncWithSynth();
    void addListener (Listener* listener) { listeners.push_back (listener); }

    int getEffectIndex (int position) const { return order[(size_t) clampPosition (position)]; }
    DraggableEffect* getEffect (int position) const { return rows[(size_t) getEffectIndex (position)].get(); }
    bool effectEnabled (int position) const { return getEffect (position)->isEnabled(); }
    const std::array<int, kNumEffects>& getOrder() const { return order; }
    // Moves the effect at `from` to `to`; the ones between move one place
    // towards `from`. Writes the new order.
    void moveEffect (int from, int to);
    // The position under a y of the column.
    int positionAt (int y) const;
    // The top edge of position i (i = 9 is the bottom).
    int positionTop (int i) const;

private:
    static int clampPosition (int p) { return std::clamp (p, 0, kNumEffects - 1); }
    float gap() const { return 6.0f * getSizeRatio(); }
    void setEffectPosition (int position);
    void reorder (int from, int to);
    void sendOrder();
    void readOrder (float code);

    std::vector<Listener*> listeners;
    std::array<std::unique_ptr<DraggableEffect>, kNumEffects> rows;
    DraggableEffect* dragged = nullptr;
    DraggableEffect* hovered = nullptr;
    int draggedPosition = 0, mouseDownY = 0, dragStartY = 0;
    std::array<int, kNumEffects> order {};
};
} // namespace brvl_lumaro
