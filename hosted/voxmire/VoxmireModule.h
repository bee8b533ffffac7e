#pragma once

// The whole Voxmire vocoder as one canvas module, "plugin.voxmire.vocoder",
// run sample by sample with a control update every 32 samples, and the split
// of a Voxmire card into it.
//
// Threads: process on the audio thread. The card's curve view, the Reset
// Curves button and restoreExtraState write the curves on the message thread
// (relaxed atomic points) and then raise the curves-changed flag, which the
// next control update takes.

#include "engine/SynthModule.h"
#include "hosted/voxmire/VoxmireEngine.h"
#include "hosting/CurveDisplay.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

class BrimvaleZuzaderAudioProcessor;
namespace brimvale::plugins
{
struct PatchPorts;
}

namespace brvl_voxmire
{
ModuleInfo makeVocoderModuleInfo();

class VoxmireVocoderModule : public brimvale::SynthModule
{
public:
    VoxmireVocoderModule();

    void prepare (double newSampleRate) override;
    void reset() override;
    void process (const StereoFrame* in, StereoFrame* out) override;
    void buttonPressed (const juce::String& id) override;
    std::unique_ptr<juce::Component> createExtraContentComponent() override;
    int getExtraContentHeight() const override { return 120; }
    juce::String saveExtraState() const override;
    void restoreExtraState (const juce::String& text) override;

    brimvale::plugins::DrawnCurve& getWidthCurve() noexcept { return widthCurve; }
    brimvale::plugins::DrawnCurve& getVolumeCurve() noexcept { return volumeCurve; }
    void markCurvesChanged() noexcept { curvesChanged.store (true); }
    const VoxmireEngine& getEngine() const noexcept { return engine; }

private:
    void updateControls() noexcept;
    float param (int index, float fallback) const noexcept;

    VoxmireEngine engine;
    brimvale::plugins::DrawnCurve widthCurve { maxBands, 0.0f, 1.0f, 0.5f };
    brimvale::plugins::DrawnCurve volumeCurve { maxBands, 0.0f, 1.2f, 1.0f };
    std::atomic<bool> curvesChanged { true };
    float widthSnapshot[maxBands] {}, volumeSnapshot[maxBands] {};
    enum Index { bands, attack, release, order, compression, freqStart, freqEnd, normalize, width, dryWet, gain,
                 chromatic, indexCount };
    int indices[indexCount];
    int countdown = 0;
    float lastWidth = -1.0f;
};

// Replaces a Voxmire card by one vocoder module at `at` with the card's
// parameters and curves.
brimvale::plugins::PatchPorts buildModulesFromHostedInstance (BrimvaleZuzaderAudioProcessor& patch,
                                                              juce::AudioProcessor& processor, juce::Point<int> at);
} // namespace brvl_voxmire
