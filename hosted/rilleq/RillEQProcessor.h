#pragma once

// RillEQ: three bells in series whose frequency, gain and Q can each follow a
// curve played in a loop, over a time or a synced note value. A curve is a
// drawn table of 128 points or one frame of a loaded wavetable.
//
// Threads: processBlock on the audio thread; everything else on the message
// thread. The audio thread reads drawn points (relaxed atomics), flags, frame
// indices and the wavetables (published tables, never freed there) without
// waiting; it publishes its targets, phases and designed settings as atomics,
// from which the editor's graph designs its own filters.

#include "engine/PatchFiles.h"
#include "hosted/rilleq/RillCurves.h"
#include "hosting/CurveDisplay.h"
#include "modules/filter/FilterMath.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <vector>

namespace brvl_rilleq
{
constexpr int numBands = 3;
constexpr int numCurves = 3; // 0 Freq, 1 Gain, 2 Q

// "f<band>_freq", "f<band>_gain" or "f<band>_q".
juce::String curveParamPrefix (int band, int curve);
const char* curveWord (int curve) noexcept;

// Designing and measuring the bell both sides use: the audio thread for its
// filters, the graph for what it draws.
brimvale::filtermath::BiquadCoefficients<float> designRillBell (double sampleRate, float frequency, float gainDb,
                                                                 float q) noexcept;

class RillEQAudioProcessor : public juce::AudioProcessor
{
public:
    RillEQAudioProcessor();
    ~RillEQAudioProcessor() override;

    const juce::String getName() const override { return "RillEQ"; }
    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    bool supportsMPE() const override { return false; }
    bool isMidiEffect() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    juce::AudioProcessorValueTreeState apvts;
    std::atomic<int> selectedFilter { 0 };

    juce::RangedAudioParameter* getFreqParameter (int band) const;
    juce::RangedAudioParameter* getGainParameter (int band) const;
    juce::RangedAudioParameter* getQParameter (int band) const;
    juce::RangedAudioParameter* getTimeParameter (int band, int curve) const;
    juce::RangedAudioParameter* getSyncParameter (int band, int curve) const;
    juce::RangedAudioParameter* getSyncDivParameter (int band, int curve) const;

    double getCurvePeriodSeconds (int band, int curve) const noexcept;
    brimvale::plugins::DrawnCurve& getCurve (int band, int curve) noexcept { return curves[index (band, curve)]; }
    int getNumCurvePoints (int band, int curve) const;
    float getCurvePointValue (int band, int curve, int index) const;
    bool isUsingWavetable (int band, int curve) const noexcept;
    void setUseWavetable (int band, int curve, bool on) noexcept;
    int getWavetableNumFrames (int band, int curve) const;
    juce::String getWavetableName (int band, int curve) const;
    int getFrameIndex (int band, int curve) const noexcept;
    void setFrameIndex (int band, int curve, int frame);
    // `leftOut`, when given, gets what the user is told of samples past what a
    // wavetable holds (empty when none were); the load report is told too.
    bool loadWavetableFile (int band, int curve, const juce::File& file, juce::String* leftOut = nullptr);
    bool loadWavetableData (int band, int curve, const juce::String& encodedFlac, const juce::String& name,
                            const juce::String& path);
    std::shared_ptr<const WavetableSet> getWavetable (int band, int curve) const;
    void smoothCurve (int band, int curve);

    struct CurvePlayhead
    {
        double phase = 0.0;
        float target = 0.0f;
    };
    CurvePlayhead getCurvePlayhead (int band, int curve) const noexcept;

    // What the band's filter was last designed at (Hz, dB, Q), and the rate.
    struct BandDesign
    {
        float frequency, gainDb, q;
        double sampleRate;
    };
    BandDesign getBandDesign (int band) const noexcept;
    // Levels in dB of the band's last design (at most -100 dB); at or above
    // half the rate the level of the band at that frequency.
    std::vector<float> getBandResponseDb (int band, const std::vector<double>& frequencies) const;
    std::vector<float> getMagnitudeResponseDb (const std::vector<double>& frequencies) const;

    void resetAll();

    // Frees replaced wavetables no block can still read. Message thread; the
    // state and load operations call it too.
    void collectRetiredWavetables();

    double getBpm() const noexcept { return bpm.load(); }
    // How often a wavetable was turned into FLAC text (the state reuses it).
    int getWavetableEncodeCount() const noexcept { return encodeCount.load(); }

    // Nine tables of 8388608 samples can be more base-64 than one state of a
    // patch may hold: a load that would take the tables past 25/32 of that
    // (200 MB of 256 MB) is refused. Tests may lower it.
    juce::int64 maxWavetableStateBytes = getPatchLimits().maxStateBytes / 32 * 25;

private:
    static int index (int band, int curve) noexcept { return band * numCurves + curve; }
    bool installWavetable (int band, int curve, std::shared_ptr<WavetableSet> set, const juce::String& encoded);
    bool wavetableFits (int band, int curve, const WavetableSet& set) const;
    float readParameter (std::atomic<float>* raw, float fallback) const noexcept;
    bool isCurveActive (int i) const noexcept;

    struct Smoother
    {
        float value = 0.0f;
        bool primed = false;
    };

    std::atomic<float>* freqRaw[numBands] {};
    std::atomic<float>* gainRaw[numBands] {};
    std::atomic<float>* qRaw[numBands] {};
    std::atomic<float>* timeRaw[numBands * numCurves] {};
    std::atomic<float>* syncRaw[numBands * numCurves] {};
    std::atomic<float>* syncDivRaw[numBands * numCurves] {};

    std::vector<brimvale::plugins::DrawnCurve> curves;
    PublishedTable<WavetableSet> wavetables[numBands * numCurves];
    BlockEpoch epoch;
    mutable juce::CriticalSection tableLock; // message-thread users of the tables and the cache
    struct CacheEntry
    {
        std::weak_ptr<const WavetableSet> set;
        juce::String text;
    };
    CacheEntry stateCache[numBands * numCurves];
    std::atomic<int> encodeCount { 0 };

    std::atomic<int> frameIndex[numBands * numCurves] {};
    std::atomic<bool> useWavetable[numBands * numCurves] {};

    // The clocks: written on the audio thread; a reset is asked for through
    // the counter, which the audio thread applies at its next block.
    double phases[numBands * numCurves] {};
    Smoother smoothers[numBands * numCurves];
    std::atomic<int> resetRequests[numBands] {};
    int resetsSeen[numBands] {};
    std::atomic<int> unprimeRequests { 0 };
    int unprimesSeen = 0;

    std::atomic<float> publishedTargets[numBands * numCurves] {};
    std::atomic<double> publishedPhases[numBands * numCurves] {};
    std::atomic<float> designedFreq[numBands], designedGain[numBands], designedQ[numBands];
    std::atomic<double> designedRate { 44100.0 };
    std::atomic<double> bpm { 120.0 };

    double sampleRate = 44100.0;
    brimvale::filtermath::BiquadCoefficients<float> coefficients[numBands];
    std::array<brimvale::filtermath::BiquadState<float>, 2> states[numBands];

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RillEQAudioProcessor)
};
} // namespace brvl_rilleq
