#pragma once

// Loomtine: every MIDI note on two banks of five voices, each voice a sum of
// table sines laid out by LoomtinePartials under a linear attack and release,
// each bank through its own high-pass, the two summed into a hard limit.
//
// Threads: prepareToPlay and processBlock on the audio thread; the state and
// the editor on the message thread. The editor reads parameters, lastNoteHz
// and the band's top, all atomics.

#include "hosted/loomtine/LoomtinePartials.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

#include <array>
#include <atomic>
#include <vector>

namespace brvl_loomtine
{
struct LoomtineVoice
{
    int note = -1;
    float velocity = 0.0f;
    bool active = false;
    bool releasing = false;
    int startStamp = 0;
    int partialCount = 0;
    double level = 0.0;
    double attackStep = 0.0;
    double releaseStep = 0.0;
    // In steps of the 4096-step sine table; kept apart so the partial loop
    // reads three plain arrays.
    std::array<double, partialCapacity> phase {};
    std::array<double, partialCapacity> increment {};
    std::array<float, partialCapacity> amplitude {};
};

// A parameter's own value, read from the parameter object rather than from
// the value-tree state's raw copy: a canvas stage sets its private engine's
// parameters on the audio thread, and the raw copy would only follow once the
// message thread tells the listeners (never, in an offline render that
// outruns it).
struct LoomtineParameterValue
{
    const juce::AudioParameterFloat* asFloat = nullptr;
    const juce::AudioParameterInt* asInt = nullptr;
    const juce::AudioParameterBool* asBool = nullptr;
    const juce::AudioParameterChoice* asChoice = nullptr;
};

class LoomtineAudioProcessor : public juce::AudioProcessor
{
public:
    static constexpr int voicesPerBank = 5;
    static constexpr int tableSize = 4096;

    LoomtineAudioProcessor();
    ~LoomtineAudioProcessor() override;

    static juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

    const juce::String getName() const override { return "Loomtine"; }
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    double getTailLengthSeconds() const override { return 3.0; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    bool isMidiEffect() const override { return false; }
    bool hasEditor() const override { return true; }
    juce::AudioProcessorEditor* createEditor() override;

    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    // Bank 0 is OSC 1, bank 1 OSC 2.
    OscSettings readOscSettings (int bank) const noexcept;
    int generatePartials (const OscSettings& s, float noteHz, float* frequencies, float* amplitudes) const noexcept;
    // The three steps of the series, callable on their own.
    static float snapToSemitone (float hz) noexcept { return brvl_loomtine::snapToSemitone (hz); }
    static float wrapIntoRange (float x, float low, float high) noexcept
    {
        return brvl_loomtine::wrapIntoRange (x, low, high);
    }
    static float mirrorIntoRange (float x, float low, float high) noexcept
    {
        return brvl_loomtine::mirrorIntoRange (x, low, high);
    }
    std::vector<float> partialFrequencies (float noteHz, int bank) const;

    void startNote (int key, float velocity) noexcept;
    void releaseNote (int key) noexcept;
    void setHighPassCutoff (int bank, float hz) noexcept;

    const LoomtineVoice& voice (int bank, int slot) const noexcept { return voices[(size_t) bank][(size_t) slot]; }
    // How many blocks laid the partials of sounding voices out again (a
    // settled sound lays out nothing).
    int partialRecomputations() const noexcept { return recomputations; }

    juce::AudioProcessorValueTreeState parameters;
    std::atomic<float> lastNoteHz { 440.0f };
    // Set once by the canvas oscillator stage on the private processor it
    // owns: bank 1 only, after its filter, with no limit.
    std::atomic<bool> singleOscillator { false };

private:
    void computeVoicePartials (LoomtineVoice& v, const OscSettings& s) noexcept;
    float renderBank (int bank) noexcept;
    void handleMidi (const juce::MidiMessage& m) noexcept;

    std::array<float, tableSize + 1> sineTable {};
    std::array<std::array<LoomtineVoice, voicesPerBank>, 2> voices {};
    int voiceCounter = 0;

    std::array<juce::dsp::IIR::Coefficients<float>::Ptr, 2> hpCoefficients;
    std::array<juce::dsp::IIR::Filter<float>, 4> hpFilters;
    float lastHpHz[2] = { -1.0f, -1.0f };
    double sampleRate = 44100.0;
    std::atomic<float> topHz { partialTopHz (44100.0) };

    // The block's settings, as the engine read them at note-on.
    OscSettings blockSettings[2];
    OscSettings laidOut[2];
    bool laidOutValid[2] = { false, false };
    int recomputations = 0;

    // Bank 2's signal through the block, sized in prepareToPlay; longer
    // blocks run in pieces of this length.
    juce::AudioBuffer<float> scratch;

    struct BankParameters
    {
        LoomtineParameterValue amount, hpFreq, spreadMode, spreadHz, spreadRatio, volume, bidirectional, freqMode,
            attack, release, rolloff, tune, noteLock, harmonicFilter;
    };
    BankParameters bankParameters[2];

    float partialFrequencyScratch[partialCapacity] {};
    float partialAmplitudeScratch[partialCapacity] {};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LoomtineAudioProcessor)
};
} // namespace brvl_loomtine
