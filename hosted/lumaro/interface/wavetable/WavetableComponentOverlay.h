#pragma once

// The base of the overlays that edit one component of a wavetable (a wave
// source, a line source, a file source or a modifier): a section over the
// wavetable editor that holds the component's own editors and, centred
// over the edit area, a strip of controls with column dividers and titles.

#include "hosted/lumaro/interface/OpenGlImage.h"
#include "hosted/lumaro/interface/sections/SynthSection.h"

#include <array>
#include <vector>

namespace brvl_lumaro
{
class WavetableComponent;

class WavetableComponentOverlay : public SynthSection
{
public:
    static constexpr int kMaxLines = 16;
    static constexpr int kMaxTitles = 17;

    // The wavetable edit section hears of edits through this.
    struct Listener
    {
        virtual ~Listener() = default;
        virtual void frameDoneEditing() = 0;
        virtual void frameChanged() = 0;
    };

    // The strip of controls: body, outline, one-pixel dividers and a title
    // over each column.
    class ControlsBackground : public SynthSection
    {
    public:
        ControlsBackground();

        void clearTitles();
        void addTitle (const juce::String& title);
        void clearLines() { linePositions.clear(); }
        void addLine (int position) { linePositions.push_back (position); }
        // Colours, dividers and titles for the current lines and titles.
        void recompute();
        void resized() override;
        void paintBackground (juce::Graphics&) override {}

        const std::vector<juce::String>& getTitles() const { return titles; }
        int getNumShownTitles() const;
        int getNumShownLines() const { return lines.getNumQuads(); }
        PlainTextComponent& getTitleText (int i) { return *titleTexts[(size_t) i]; }

    private:
        OpenGlQuad background, border;
        OpenGlMultiQuad lines, titleBackgrounds;
        std::array<std::unique_ptr<PlainTextComponent>, kMaxTitles> titleTexts;
        std::vector<int> linePositions;
        std::vector<juce::String> titles;
    };

    explicit WavetableComponentOverlay (const juce::String& name);

    // Where the overlay's editing happens; the base centres the strip over
    // it at its controls width.
    virtual void setEditBounds (juce::Rectangle<int> bounds);
    // Where an overlay's waveform, frequency-amplitude and phase editors go;
    // false for an overlay without one (the base has none).
    virtual bool setTimeDomainBounds (juce::Rectangle<int>) { return false; }
    virtual bool setFrequencyAmplitudeBounds (juce::Rectangle<int>) { return false; }
    virtual bool setPhaseBounds (juce::Rectangle<int>) { return false; }
    virtual void setPowerScale (bool) {}
    virtual void setFrequencyZoom (float) {}

    void initOpenGlComponents (OpenGlWrapper& wrapper) override;
    void paintBackground (juce::Graphics& g) override;

    void addListener (Listener* listener) { listeners.push_back (listener); }
    void setComponent (WavetableComponent* component) { current = component; }
    WavetableComponent* getComponent() const { return current; }
    void setControlsWidth (int width) { controlsWidth = width; }
    int getControlsWidth() const { return controlsWidth; }
    void setControlPadding (int padding) { controlPadding = padding; }
    int getControlPadding() const { return controlPadding; }
    juce::Rectangle<int> getEditBounds() const { return editBounds; }
    bool isInitialized() const { return initialized; }
    ControlsBackground& getControlsBackground() { return controlsBackground; }

protected:
    void notifyChanged (bool mouseUp);

    WavetableComponent* current = nullptr;
    ControlsBackground controlsBackground;
    std::vector<Listener*> listeners;
    juce::Rectangle<int> editBounds;
    int controlsWidth = 0;
    bool initialized = false;
    int controlPadding = 0;
};
} // namespace brvl_lumaro
