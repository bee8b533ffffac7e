#pragma once

// The editor Lumaro's processor hands to its host or its card: the link
// through which synth and interface reach each other, around the whole
// interface. It sizes itself from the stored window size and the screen
// (1400 x 820 at scale 1; a stored size never below a quarter of it) and
// its paint draws one frame of the interface, nothing else. The synth reaches it only while
// it is the processor's active editor. Message thread only.

#include "hosted/lumaro/interface/frame/FullInterface.h"
#include "hosted/lumaro/synth/SynthBase.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace brvl_lumaro
{
class SynthPresetSelector;

class SynthEditor : public juce::AudioProcessorEditor, public SynthGuiInterface
{
public:
    static constexpr float kMinScale = 0.25f;
    // The screen strip left free below the editor.
    static constexpr int kScreenMargin = 50;

    SynthEditor (juce::AudioProcessor& processor, SynthBase& synth);
    ~SynthEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void setScaleFactor (float newScale) override;

    // SynthGuiInterface
    void updateFullGui() override;
    void updateGuiControl (const std::string& name, float value) override;
    void markPresetModified() override;
    void markPresetFresh() override;
    SynthBase* getSynth() const override { return synth; }
    FullInterface* getFullInterface() const override { return interface.get(); }

    // The editor's scale for a stored window size and the user area of the
    // screens: the stored size (never below kMinScale), reduced to what the
    // area holds less a strip at its bottom, so a small screen gets a
    // smaller editor still. An empty area (no screen known) limits nothing.
    static float computeScale (float windowSize, juce::Rectangle<int> userArea);
    static juce::Rectangle<int> screensUserArea();

private:
    SynthBase* synth;
    std::unique_ptr<FullInterface> interface;
};

// What the answer to the "Clear Library" question does: on a confirmation,
// while the preset selector that asked still exists, the library of its
// synth is emptied (the keep-in-patch choice stays) and the selector shows
// the preset name again. A refusal, or a selector that is gone, changes
// nothing.
void handleClearLibraryResult (int result, juce::Component::SafePointer<SynthPresetSelector> selector);
} // namespace brvl_lumaro
