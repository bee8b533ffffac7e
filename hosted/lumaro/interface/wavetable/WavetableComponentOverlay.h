#pragma once

// The base of the overlays that edit one component of a wavetable (a wave
// source, a line source, a file source or a modifier): a section over the
// wavetable editor that holds the component's own editors and, centred
// over the edit area, a strip of controls with column dividers and titles.
//
// The overlay keeps plain pointers into the wavetable model (its edited
// component and, in each concrete overlay, that component's current
// keyframe); the editor clears the edited component before the model's
// groups go, and all of it runs on the message thread.

#include "hosted/lumaro/interface/OpenGlImage.h"
#include "hosted/lumaro/interface/sections/SynthSection.h"
#include "hosted/lumaro/interface/wavetable/WavetableOrganizer.h"

#include <array>
#include <initializer_list>
#include <vector>

namespace brvl_lumaro
{
class SynthSlider;
class TextSelector;
class WavetableComponent;
class WavetableKeyframe;

class WavetableComponentOverlay : public SynthSection, public WavetableOrganizer::Listener
{
public:
    static constexpr int kMaxLines = 16;
    static constexpr int kMaxTitles = 17;

    // The wavetable edit section hears of edits through this: a finished
    // edit renders the whole table again, one in progress (a drag) only the
    // frame under the playhead.
    struct Listener
    {
        virtual ~Listener() = default;
        virtual void editFinished() {}
        virtual void editInProgress() {}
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
        // The dividers at exactly `positions` (x within the strip), drawn anew.
        void setLines (std::initializer_list<int> positions)
        {
            linePositions.assign (positions);
            recompute();
        }
        // Colours, dividers and titles for the current lines and titles.
        void recompute();
        void resized() override;
        void paintBackground (juce::Graphics&) override {}

        const std::vector<juce::String>& getTitles() const { return titles; }
        int getNumShownTitles() const;
        int getNumShownLines() const { return lines.getNumQuads(); }
        PlainTextComponent& getTitleText (int i) { return *titleTexts[(size_t) i]; }
        const std::vector<int>& getLinePositions() const { return linePositions; }
        const OpenGlMultiQuad& getTitleBackgrounds() const { return titleBackgrounds; }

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
    // The strip area the editor gives the overlay each time it lays itself
    // out (after setting the padding). An overlay computes its strip width
    // from the height, calls this base version, then places its controls
    // in the strip and adds its column lines.
    virtual void layoutControls (juce::Rectangle<int> bounds) { setEditBounds (bounds); }

    // Where an overlay's waveform, frequency-amplitude and phase editors go;
    // true when the overlay put an editor over that display (the editor
    // then fades its own display there). The base has none.
    virtual bool setTimeDomainBounds (juce::Rectangle<int>) { return false; }
    virtual bool setFrequencyAmplitudeBounds (juce::Rectangle<int>) { return false; }
    virtual bool setPhaseBounds (juce::Rectangle<int>) { return false; }
    virtual bool placeTimeDomainEditor (juce::Rectangle<int> area) { return setTimeDomainBounds (area); }
    virtual bool placeAmplitudeEditor (juce::Rectangle<int> area) { return setFrequencyAmplitudeBounds (area); }
    virtual bool placePhaseEditor (juce::Rectangle<int> area) { return setPhaseBounds (area); }
    // The spectrum display's options; only an overlay with a spectrum
    // editor uses them.
    virtual void setPowerScale (bool) {}
    virtual void setFrequencyZoom (float) {}

    // The organizer chose a keyframe (none when nothing is chosen). An
    // overlay takes it as its current keyframe when it belongs to the
    // component it edits and ignores keyframes of other components.
    void keyframeFocused (WavetableKeyframe*) override {}
    // Overlays follow the focused keyframe only, not drags.
    void keyframeDragging (WavetableKeyframe*, int) override {}

    // Binding: the edited component is stored, then bound to the concrete
    // overlay (its typed pointer set, its current keyframe none). Clearing
    // leaves the overlay holding no pointer into the model at all.
    void setEditedComponent (WavetableComponent* component);
    void clearEditedComponent();
    // Binds `component`, or the stored edited component when it is none;
    // nothing when both are none.
    void attachComponent (WavetableComponent* component);
    WavetableComponent* getEditedComponent() const { return current; }

    // Tells every listener, in order, of an edit: finished or in progress.
    void announceEdit (bool finished);

    void initOpenGlComponents (OpenGlWrapper& wrapper) override;
    void paintBackground (juce::Graphics& g) override;

    void addListener (Listener* listener) { listeners.push_back (listener); }
    void removeListener (Listener* listener);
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
    void notifyChanged (bool mouseUp) { announceEdit (mouseUp); }
    // The concrete overlay's side of binding: check the component's type,
    // store the typed pointer and forget the current keyframe. Called with
    // none when the edited component is cleared; then the overlay forgets
    // both and hides its display editors.
    virtual void bindEditedComponent (WavetableComponent*) {}
    // The keyframe of `owner` at the index `focused` has in its owner's
    // list, when `focused` belongs to `owner`; none otherwise.
    static WavetableKeyframe* keyframeOf (const WavetableComponent* owner, WavetableKeyframe* focused);
    // The strip's knobs: rotary with both drags, the text look, an alt
    // double-click returning to `doubleClickValue`; added to the section and
    // listened to. Selectors: 0..names - 1, continuous, text at 0.4 of
    // their height.
    void addStripKnob (SynthSlider& knob, double lo, double hi, double doubleClickValue);
    void addStripSelector (TextSelector& selector, const std::string* names, int count);
    // A control's value as a keyframe value: clamped to lo..hi; false (the
    // keyframe keeps its value) when the value is not finite.
    static bool keyframeValueFrom (double value, float lo, float hi, float& out);

    WavetableComponent* current = nullptr;
    ControlsBackground controlsBackground;
    std::vector<Listener*> listeners;
    juce::Rectangle<int> editBounds;
    int controlsWidth = 0;
    bool initialized = false;
    int controlPadding = 0;
};
} // namespace brvl_lumaro
