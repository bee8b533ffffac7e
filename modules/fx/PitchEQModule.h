#pragma once

// "fx.pitcheq": a bank of narrow bells on every MIDI note in a range that cuts
// the unselected pitch classes and can lift the selected ones.

#include "engine/SynthModule.h"
#include "modules/filter/FilterMath.h"

#include <atomic>

namespace brimvale
{
class PitchEQModule : public SynthModule
{
public:
    using Coefficients = filtermath::BiquadCoefficients<double>;
    static constexpr int numNotes = 128;
    static constexpr int firstKeyParam = 6;

    ~PitchEQModule() override;

    static Coefficients designPitchBell (double frequency, double sampleRate, double gainDb,
                                         double widthSemitones) noexcept;

    // Rebuilds the bank from the effective parameter values (audio thread).
    void rebuildFilters() noexcept;

    // Pitch classes the running bank was built with (bit k = class k).
    int getAppliedMask() const noexcept { return appliedMask.load (std::memory_order_relaxed); }
    bool isActive() const noexcept { return active; }

    void prepare (double newSampleRate) override;
    void reset() override;
    void beginBlock() override;
    void process (const StereoFrame* in, StereoFrame* out) override;
    void setParameter (const juce::String& id, float value) override;
    std::unique_ptr<juce::Component> createExtraContentComponent() override;
    int getExtraContentHeight() const override { return 46; }
    bool getFilterResponse (const float* frequencies, float* levels, int count) override;

private:
    struct Note
    {
        Coefficients cut, lift;
        int cuts = 0;
        bool lifting = false;
    };

    // Designs of every note's cutting and lifting bell for the current shape
    // and tuning, so a moving key mask only re-selects bells instead of
    // redesigning up to 256 of them on the audio thread.
    struct DesignCache
    {
        Coefficients bells[numNotes];
        double frequencies[numNotes] = {};
        double gainDb = 0.0, width = -1.0, rate = 0.0;
        bool valid = false;
    };

    const Coefficients* cachedDesigns (DesignCache& cache, double gainDb, double width) noexcept;

    Note notes[numNotes];
    filtermath::BiquadState<double> cutState[numNotes][2][2];
    filtermath::BiquadState<double> liftState[numNotes][2];
    DesignCache cutCache, liftCache;
    std::atomic<bool> rebuildRequested { true };
    std::atomic<int> appliedMask { 0 };
    bool active = false;
    int builtLow = 0, builtHigh = 0;
    filtermath::OneEntryCache outputGain;
};

// The one-octave key picker on the card. Message thread only.
class PitchEQKeyboard : public juce::Component, public CustomParamCableTargets, private juce::Timer
{
public:
    explicit PitchEQKeyboard (SynthModule& module);

    int noteClassAt (juce::Point<float> position) const noexcept;

    juce::String paramAt (juce::Point<int> position) override;
    juce::Point<int> positionOf (const juce::String& paramId) override;

    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;

private:
    void timerCallback() override { repaint(); }

    juce::WeakReference<SynthModule> module;
};
} // namespace brimvale
