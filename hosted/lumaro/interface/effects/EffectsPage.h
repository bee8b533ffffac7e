#pragma once

// The effects page: the order list on its left fifth and, beside it, a
// vertically scrolling column with the panel of every enabled effect in
// chain order. The list writes the chain order and the effects' on
// switches; the page only follows them and lays its column out again.

#include "hosted/lumaro/interface/OpenGlImage.h"
#include "hosted/lumaro/interface/effects/EffectOrder.h"
#include "hosted/lumaro/interface/effects/EffectSections.h"
#include "hosted/lumaro/interface/sections/FilterSection.h"
#include "hosted/lumaro/interface/widgets/OpenGlScrollBar.h"

#include <algorithm>

namespace brvl_lumaro
{
class EffectsViewport : public juce::Viewport
{
public:
    struct Listener
    {
        virtual ~Listener() = default;
        virtual void viewScrolled (int top) = 0;
    };

    void addListener (Listener* listener) { listeners.push_back (listener); }
    void removeListener (Listener* listener) { listeners.erase (std::remove (listeners.begin(), listeners.end(), listener), listeners.end()); }
    void visibleAreaChanged (const juce::Rectangle<int>& area) override;

private:
    std::vector<Listener*> listeners;
};

class EffectsContainer : public SynthSection
{
public:
    EffectsContainer() : SynthSection ("container") {}
    void paintBackground (juce::Graphics& g) override;
};

class EffectsInterface : public SynthSection,
                         public DragDropEffectOrder::Listener,
                         public juce::ScrollBar::Listener,
                         public EffectsViewport::Listener
{
public:
    struct Listener
    {
        virtual ~Listener() = default;
        virtual void effectsMoved() = 0;
    };

    explicit EffectsInterface (const OutputMap& monoModulations);
    ~EffectsInterface() override;

    void addListener (Listener* listener) { listeners.push_back (listener); }
    void resized() override;
    void paintBackground (juce::Graphics& g) override;
    void renderOpenGlComponents (OpenGlWrapper& wrapper, bool animate) override;
    void destroyOpenGlComponents (OpenGlWrapper& wrapper) override;

    void orderChanged (DragDropEffectOrder* order) override;
    void effectEnabledChanged (int effectIndex, bool enabled) override;
    void scrollBarMoved (juce::ScrollBar* bar, double start) override;
    void viewScrolled (int top) override;

    // The container's picture is drawn whole again (after its order changed).
    void redoBackgroundImage();

    // The panel of effect id 0..8 (the engine's order), null outside.
    SynthSection* getEffectSection (int effectId) const;
    DragDropEffectOrder* getEffectOrder() const { return effectOrder.get(); }
    EffectsContainer* getContainer() const { return container.get(); }
    EffectsViewport& getViewport() { return viewport; }
    OpenGlScrollBar* getScrollBar() const { return scrollBar.get(); }

private:
    void layoutEffectSections();
    void updateScrollBarRange();
    int shadowWidth() const { return (int) std::round (2.0f * getSizeRatio()); }

    std::vector<Listener*> listeners;
    // The container's picture no longer matches its panels.
    bool pictureStale = true;
    EffectsViewport viewport;
    std::unique_ptr<EffectsContainer> container;
    OpenGlImage backgroundImage;
    juce::CriticalSection renderLock;
    std::unique_ptr<ChorusSection> chorus;
    std::unique_ptr<CompressorSection> compressor;
    std::unique_ptr<DelaySection> delay;
    std::unique_ptr<DistortionSection> distortion;
    std::unique_ptr<EqualizerSection> equalizer;
    std::unique_ptr<FlangerSection> flanger;
    std::unique_ptr<PhaserSection> phaser;
    std::unique_ptr<ReverbSection> reverb;
    std::unique_ptr<FilterSection> filter;
    std::unique_ptr<DragDropEffectOrder> effectOrder;
    std::unique_ptr<OpenGlScrollBar> scrollBar;
    std::array<SynthSection*, DragDropEffectOrder::kNumEffects> sections {};
};
} // namespace brvl_lumaro
