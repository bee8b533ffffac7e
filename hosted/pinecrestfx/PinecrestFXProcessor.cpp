/*
 * Declares the effect's parameters and runs its filter and chorus over each block. The constructor
 * looks up a pointer to every parameter's live value, and processBlock reads them through the
 * Param positions once at the start of a block. It then feeds notes to the envelope and samples to
 * the filter in time order, and runs the chorus over the finished block. The Param enum and
 * ids::all must stay in the same order, since nothing else ties a position to its parameter.
 */
#include "hosted/pinecrestfx/PinecrestFXProcessor.h"

#include "hosted/pinecrestfx/PinecrestFXEditor.h"

#include <cmath>

namespace brvl_pinecrestfx
{
namespace
{
// Positions into raw, whose pointers are looked up from ids::all: fCut is 1 and ids::all[1] is
// "f_cut". An entry moved in one list alone would make processBlock read another parameter's value
// without any error.
enum Param
{
    drive,
    fCut,
    fRes,
    fType,
    rType,
    hWet,
    hTime,
    hRate,
    envOn,
    envAtk,
    envDcy,
    envSus,
    envRel,
    envAmt,
    envMidi,
    envRtg,
    mode,
    oHTime,
    oHRate
};

// The value a range gives back for its own position of a value. A restore
// sets each value through its position, and a curved range's two
// conversions in float are not exact inverses everywhere, so a default that
// is not such a value would come back one step off and a saved state would
// not read back bit for bit; every value a host or a knob sets already is one.
float valueOfItsOwnPosition (const juce::NormalisableRange<float>& range, float v)
{
    // Each pass sends the value to its position and back until it returns unchanged, compared
    // exactly because a last-bit difference is what matters here. A default of 0 on a 0 to 1 range
    // stops in the first pass. The limit of eight ends the loop even if two neighbouring values
    // kept alternating.
    for (int i = 0; i < 8; ++i)
    {
        const float next = range.convertFrom0to1 (range.convertTo0to1 (v));
        if (next == v)
            break;
        v = next;
    }
    return v;
}

// Value texts are the parameters' own, with no unit.
std::unique_ptr<juce::RangedAudioParameter> floatParam (const char* id, const char* name,
                                                        juce::NormalisableRange<float> range, float def)
{
    return std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { id, 0 }, name, range,
                                                        valueOfItsOwnPosition (range, def));
}

std::unique_ptr<juce::RangedAudioParameter> floatParam (const char* id, const char* name, float lo, float hi, float skew,
                                                        float def)
{
    // An interval of 0 means no snapping to steps. A skew below 1 gives the low end of the range
    // more of the travel.
    return floatParam (id, name, juce::NormalisableRange<float> (lo, hi, 0.0f, skew), def);
}
juce::AudioProcessorValueTreeState::ParameterLayout createLayout()
{
    std::vector<std::unique_ptr<juce::RangedAudioParameter>> p;
    p.push_back (floatParam ("drive", "Drive", 0, 1, 1, 0));
    // With skew 0.28, the default 2000 Hz lies at (1980 / 19980) to the power 0.28, about 0.52, so
    // near the middle of the knob.
    p.push_back (floatParam ("f_cut", "Filter Cutoff", 20, 20000, 0.28f, 2000));
    p.push_back (floatParam ("f_res", "Filter Res", 0, 1, 1, 0.3f));
    p.push_back (std::make_unique<juce::AudioParameterChoice> (
        juce::ParameterID { "f_type", 0 }, "Filter Type", juce::StringArray { "LP12", "LP24", "LP24+", "BP", "HP" }, 1));
    p.push_back (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { "r_type", 0 }, "Res Curve",
                                                               juce::StringArray { "Quadratic", "Cubic" }, 1));
    p.push_back (floatParam ("h_wet", "Chorus Wet", 0, 1, 1, 0));
    p.push_back (floatParam ("h_time", "Chorus Time", 1, 50, 1, 15));
    p.push_back (floatParam ("h_rate", "Chorus Rate", 0.1f, 10, 1, 0.5f));
    p.push_back (std::make_unique<juce::AudioParameterBool> (juce::ParameterID { "env_on", 0 }, "Env On", false));
    p.push_back (floatParam ("env_atk", "Env Attack", 0.001f, 2, 0.4f, 0.01f));
    p.push_back (floatParam ("env_dcy", "Env Decay", 0.001f, 2, 0.4f, 0.2f));
    p.push_back (floatParam ("env_sus", "Env Sustain", 0, 1, 1, 0.5f));
    p.push_back (floatParam ("env_rel", "Env Release", 0.001f, 4, 0.4f, 0.3f));
    p.push_back (floatParam ("env_amt", "Env Amount", -1, 1, 1, 0.5f));
    p.push_back (std::make_unique<juce::AudioParameterBool> (juce::ParameterID { "env_midi", 0 }, "Env MIDI", false));
    p.push_back (floatParam ("env_rtg", "Env Retrigger", 5, 500, 0.35f, 80));
    p.push_back (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { "mode", 0 }, "Mode",
                                                               juce::StringArray { "Native", "Original" }, 0));
    p.push_back (floatParam ("o_h_time", "Orig Chorus Time", exponentialRange (0.01f, 6.0f), 2.0f));
    p.push_back (floatParam ("o_h_rate", "Orig Chorus Rate", exponentialRange (0.02f, 4.0f), 0.5f));
    return { p.begin(), p.end() };
}
} // namespace

// The value is start + (end - start) * (e^(4v) - 1) / (e^4 - 1) for a position v. For 0.01 to 6
// the middle position gives 0.01 + 5.99 * 0.119, about 0.72, so half the travel covers the lowest
// eighth of the range. e4 is captured by value because the functions outlive this call.
juce::NormalisableRange<float> exponentialRange (float start, float end)
{
    const double e4 = std::exp (4.0) - 1.0;
    return juce::NormalisableRange<float> (
        start, end,
        [e4] (float s, float t, float v) { return (float) (s + (t - s) * (std::exp (4.0 * v) - 1.0) / e4); },
        [e4] (float s, float t, float x) {
            // The inverse: the start gives log (1) / 4 = 0 and the end log (e^4) / 4 = 1. A value
            // far enough below the start makes the logarithm's argument zero or negative, and the
            // result, not being finite, becomes position 0. Smaller overshoots at either end are
            // clamped.
            const double v = std::log (e4 * (x - s) / (t - s) + 1.0) / 4.0;
            return (float) juce::jlimit (0.0, 1.0, std::isfinite (v) ? v : 0.0);
        });
}

// A restored state that leaves a parameter out gives it its default.
PinecrestFXAudioProcessor::PinecrestFXAudioProcessor()
    : ParameterTreeEffect (brimvale::plugins::LeftOutParameters::takeDefault),
      parameters (*this, nullptr, "PinecrestFX", createLayout())
{
    // The pointers lead into the parameter tree, so reading through them follows every later
    // change. An id the tree does not know gives null, which Values reads as 0.
    for (int i = 0; i < (int) std::size (ids::all); ++i)
        raw.v[i] = parameters.getRawParameterValue (ids::all[i]);
}

// The output must be stereo, while the input may be mono; processBlock then copies it to the
// second channel.
bool PinecrestFXAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto in = layouts.getMainInputChannelSet();
    return layouts.getMainOutputChannelSet() == juce::AudioChannelSet::stereo()
           && (in == juce::AudioChannelSet::stereo() || in == juce::AudioChannelSet::mono());
}

juce::AudioProcessorEditor* PinecrestFXAudioProcessor::createEditor() { return new PinecrestFXAudioProcessorEditor (*this); }

void PinecrestFXAudioProcessor::prepareToPlay (double sampleRate, int)
{
    filter.prepare (sampleRate);
    // The chorus gets its Original rate before prepare rather than with the first block's apply.
    chorus.origRate = raw[oHRate];
    chorus.prepare (sampleRate);
}

void PinecrestFXAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    juce::ScopedNoDenormals noDenormals;
    const int numSamples = buffer.getNumSamples();
    // Even an empty block clears the notes, so none go back to the host.
    if (buffer.getNumChannels() == 0 || numSamples == 0)
    {
        midi.clear();
        return;
    }
    // A mono input leaves the second channel as it was: it gets the input.
    if (getTotalNumInputChannels() == 1 && buffer.getNumChannels() > 1)
        buffer.copyFrom (1, 0, buffer, 0, 0, numSamples);

    // One reading serves the whole block, so a parameter change takes effect at the next block's
    // start.
    FxFilterSettings s;
    s.drive = raw[drive];
    s.cutoff = raw[fCut];
    s.resonance = raw[fRes];
    s.type = juce::jlimit (0, 4, (int) raw[fType]);
    s.curve = raw[rType] > 0.5f ? 1 : 0;
    s.envelopeOn = raw[envOn] > 0.5f;
    s.attack = raw[envAtk];
    s.decay = raw[envDcy];
    s.sustain = raw[envSus];
    s.release = raw[envRel];
    s.amount = raw[envAmt];
    s.midiMode = raw[envMidi] > 0.5f;
    s.retriggerMs = raw[envRtg];
    s.original = raw[mode] > 0.5f;
    filter.apply (s);
    chorus.apply (s.original, raw[hWet], raw[hTime], raw[hRate], raw[oHTime], raw[oHRate]);

    const bool stereo = buffer.getNumChannels() > 1;
    // In a one-channel buffer R is the same memory as L, so the filter gets the same sample on
    // both sides.
    float* L = buffer.getWritePointer (0);
    float* R = stereo ? buffer.getWritePointer (1) : L;

    // The notes are taken in step with the samples, so a block of any
    // number of them needs no list.
    auto event = midi.cbegin();
    const auto end = midi.cend();
    for (int n = 0; n < numSamples; ++n)
    {
        // Events up to and including sample n are taken before that sample is filtered, so a note
        // at 64 already acts on sample 64. Outside MIDI mode the events are still stepped over.
        for (; event != end && (*event).samplePosition <= n; ++event)
        {
            if (! s.midiMode)
                continue;
            const auto m = (*event).getMessage();
            // A note-on with velocity 0 is a note-off to JUCE and lands in the second branch.
            // Velocity 64 gives about 0.5.
            if (m.isNoteOn())
                filter.envelope.noteOn (m.getVelocity() / 127.0f);
            else if (m.isNoteOff())
                filter.envelope.noteOff();
        }
        float left = L[n], right = R[n];
        filter.process (left, right);
        if (stereo || ! s.original)
            R[n] = right;
        // With one channel a single result can be kept: the left one in Original mode, the right
        // one in Native. With two, each side has its own.
        L[n] = stereo || s.original ? left : right;
    }
    // The chorus needs two separate channels, so a one-channel buffer leaves with the filter
    // alone.
    if (stereo)
        chorus.process (L, R, numSamples);
    midi.clear();
}
} // namespace brvl_pinecrestfx
