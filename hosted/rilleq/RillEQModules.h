#pragma once

// RillEQ as stage modules: one bell per band with curve inputs, and a curve
// player whose output drives a bell (or any knob). The split of a card into
// them reads everything from the card processor's saved state.

#include "engine/HostedPlugins.h"
#include "engine/SynthModule.h"
#include "hosted/rilleq/RillCurves.h"
#include "hosting/CurveDisplay.h"
#include "modules/filter/FilterMath.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <map>

class BrimvaleZuzaderAudioProcessor;

namespace brvl_rilleq
{
ModuleInfo makeRillBellInfo();
ModuleInfo makeRillCurveInfo();

class RillEQBellModule : public brimvale::SynthModule
{
public:
    void prepare (double newSampleRate) override;
    void reset() override;
    void process (const StereoFrame* in, StereoFrame* out) override;

    // The last design (Hz, dB, Q), for tests and the card.
    float designedFrequency() const noexcept { return smoothers[0].value; }
    float designedGainDb() const noexcept { return smoothers[1].value; }
    float designedQ() const noexcept { return smoothers[2].value; }

private:
    void update (const StereoFrame* in) noexcept;

    struct Smoother
    {
        float value = 0.0f;
        bool primed = false;
    };
    brimvale::filtermath::BiquadCoefficients<float> coefficients;
    brimvale::filtermath::BiquadState<float> left, right;
    Smoother smoothers[3];
    int countdown = 0;
};

class RillEQCurveModule : public brimvale::SynthModule
{
public:
    RillEQCurveModule();

    void prepare (double newSampleRate) override;
    void reset() override;
    void process (const StereoFrame* in, StereoFrame* out) override;
    void buttonPressed (const juce::String& id) override;
    std::unique_ptr<juce::Component> createExtraContentComponent() override;
    int getExtraContentWidth() const override { return 280; }
    int getExtraContentHeight() const override { return 150; }
    juce::String saveExtraState() const override;
    void restoreExtraState (const juce::String& text) override;
    bool hasEmbeddedSample() const override { return wavetable.get() != nullptr; }
    std::shared_ptr<juce::AudioBuffer<float>> getEmbeddedSample (double* rate) const override;
    void setEmbeddedSample (std::shared_ptr<juce::AudioBuffer<float>> sample, double rate) override;

    // As the processor's: `leftOut` gets what the user is told of samples
    // past what a wavetable holds, and the load report is told too.
    bool loadWavetableFile (const juce::File& file, juce::String* leftOut = nullptr);
    // Null clears. The buffer is taken as given (one channel of whole frames).
    void installWavetable (std::shared_ptr<juce::AudioBuffer<float>> buffer, const juce::String& path);
    bool isUsingWavetable() const noexcept { return useWavetable.load(); }
    juce::String getWavetablePath() const { return wavetablePath; }
    brimvale::plugins::DrawnCurve& getCurve() noexcept { return curve; }
    float getPlayPosition() const noexcept { return playPosition.load (std::memory_order_relaxed); }

private:
    brimvale::plugins::DrawnCurve curve { curvePoints, 0.0f, 1.0f, 0.5f };
    double phase = 0.0;
    std::atomic<float> playPosition { 0.0f };
    int timeIndex = -1, syncIndex = -1, syncDivIndex = -1, frameParamIndex = -1;
    PublishedTable<juce::AudioBuffer<float>> wavetable;
    BlockEpoch epoch;
    std::atomic<bool> useWavetable { false };
    bool wantWavetable = false;
    juce::String wavetablePath;
    std::unique_ptr<juce::FileChooser> chooser;
};

// One entry per curve of a RillEQ state, by prefix ("f0_freq" ...).
struct CurveStateEntry
{
    juce::String curveText;
    bool use = false;
    int frame = 0;
    juce::String path, name, data;
};
std::map<juce::String, CurveStateEntry> readCurveStates (juce::AudioProcessor& processor);

// Three chained bells and one curve module per curve that does something.
brimvale::plugins::PatchPorts buildModulesFromHostedInstance (BrimvaleZuzaderAudioProcessor& patch,
                                                              juce::AudioProcessor& processor, juce::Point<int> at);
} // namespace brvl_rilleq
