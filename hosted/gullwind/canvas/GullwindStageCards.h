#pragma once

// The extra content of the wave and effect stage cards. Message thread only.

#include "engine/SynthModule.h"
#include "hosted/gullwind/engine/SampleWaves.h"
#include "hosted/gullwind/engine/Wave.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace brvl_gullwind
{
class GullwindWaveModule;
namespace gwndui
{
class LookAndFeel;
}

// The names of the five effect knobs of the module's chosen effect.
class FxNames : public juce::Component, private juce::Timer
{
public:
    explicit FxNames (brimvale::SynthModule& module);
    ~FxNames() override;

    juce::String getText() const; // empty once the module is gone
    void paint (juce::Graphics& g) override;

private:
    void timerCallback() override;

    juce::WeakReference<brimvale::SynthModule> module;
    int shownType = -1;
};

// The High wave drawn, the wave names, and a loaded sample's root key, loop
// mode, loop start and crossfade.
class WaveCard : public juce::Component, public brimvale::ExtraContentParamListener, private juce::Timer
{
public:
    explicit WaveCard (GullwindWaveModule& module);
    ~WaveCard() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    void syncFromModule();
    GullwindWaveModule* getModule() const;
    juce::String getTitleText() const;
    bool isShowingSampleControls() const noexcept { return slotShown; }

    juce::ComboBox rootKeyBox, loopBox;
    juce::Slider loopStartKnob, crossfadeKnob;

private:
    void applyToSlot();
    void timerCallback() override;
    void computeColumns (const gwnd::WavePtr& wave, const gwnd::WaveZone& zone, int n);

    juce::WeakReference<brimvale::SynthModule> module;
    std::unique_ptr<gwndui::LookAndFeel> lookAndFeel;
    juce::Rectangle<int> waveArea;
    int shownWave = -1, shownVersion = 0;
    bool slotShown = false, syncing = false;
    const gwnd::WaveZone* cachedZone = nullptr;
    int cachedColumns = 0;
    float peak = 1.0f;
    std::vector<std::pair<float, float>> columns;
    gwnd::WavePtr cachedWave;
};
} // namespace brvl_gullwind
