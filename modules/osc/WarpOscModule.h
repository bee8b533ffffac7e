#pragma once

#include "modules/osc/OscVoiceHelpers.h"
#include "modules/osc/WarpTables.h"

#include <atomic>

// "osc.warp": polyphonic band-limited single-cycle oscillator with phase
// warps, a Random Amp morph and up to 16 unison copies per voice.
class WarpOscModule : public brimvale::SynthModule
{
public:
    static constexpr int maxUnison = 16;

    WarpOscModule();
    ~WarpOscModule() override;

    void prepare (double newSampleRate) override;
    void reset() override;
    int getVoiceMode() const override { return 1; }
    void processVoice (int voice, const StereoFrame* in, StereoFrame* out) override;
    void noteOn (int voice, int note, bool retrigger) override;
    void setVelocity (int voice, float velocity) override;
    void noteOff (int voice) override;
    void resetVoice (int voice) override;
    double getReleaseSeconds() const override { return 0.05; }
    juce::String saveExtraState() const override;
    void restoreExtraState (const juce::String& text) override;

    // Message thread: stores both spectra (harmonics 1..64) and rebuilds the
    // idle bank, then makes it current.
    void setCustomSpectra (const brimvale::WarpSpectrum& a, const brimvale::WarpSpectrum& b);

    // Before any note, on the thread that plays it: reseeds the generator the
    // unison start phases are drawn from, for a measurement that must come
    // out the same in every run.
    void seedUnisonPhases (juce::int64 seed) noexcept { random.setSeed (seed); }

    const brimvale::WarpSpectrum& getCustomA() const noexcept { return customA; }
    const brimvale::WarpSpectrum& getCustomB() const noexcept { return customB; }

private:
    void updateUnison();
    int unisonCountFromParams() const noexcept;

    brimvale::StandardVoices voices;
    double phase[maxVoices][maxUnison] = {};
    brimvale::FrequencyCache frequencies;
    double maxHarmonicCache[maxVoices] = {};
    int bandLevel[maxVoices] = {};
    bool bandValid[maxVoices] = {};

    int unisonCount = -1;
    float unisonDetune = -1.0f, unisonSpread = -1.0f, unisonBlend = -1.0f;
    double ratio[maxUnison] = {};
    float gainLeft[maxUnison] = {}, gainRight[maxUnison] = {};

    brimvale::WarpTableSet customTables[2][2];
    std::atomic<int> activeBank { 0 };
    brimvale::WarpSpectrum customA, customB;
    juce::Random random;

    JUCE_DECLARE_NON_COPYABLE (WarpOscModule)
};
