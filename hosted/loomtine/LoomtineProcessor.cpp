/*
 * Plays MIDI notes as additive voices in two parallel banks. Each block first copies the
 * parameters into blockSettings, redesigns a high-pass whose cutoff moved and lays held notes out
 * again if settings changed; events and samples follow, because startNote and releaseNote read
 * those settings. A note takes the same slot in both banks, and bank 0 alone decides which slot is
 * free, stolen or released. Parameters are looked up once at construction and from then on read
 * through typed pointers, so the audio thread does no search by name.
 */
#include "hosted/loomtine/LoomtineProcessor.h"

#include "hosted/loomtine/LoomtineEditor.h"
#include "hosting/FiniteParameterValues.h"
#include "hosting/ParameterStateRestore.h"

#include <cmath>

namespace brvl_loomtine
{
namespace
{
// A float parameter whose typed text reads as JUCE reads it (its leading
// number, 0 for none); a text that reads as no finite number ("nan", "inf",
// "1e999") keeps the value it holds, as it would pass every clamp.
std::unique_ptr<juce::AudioParameterFloat> makeFloat (const juce::ParameterID& id, const juce::String& name,
                                                      juce::NormalisableRange<float> range, float defaultValue)
{
    // The text function has to exist before the parameter it refers to, so it captures a shared
    // slot that is filled once the parameter is built. The slot holds a plain pointer, so
    // parameter and function do not keep each other alive.
    auto self = std::make_shared<juce::AudioParameterFloat*> (nullptr);
    auto attributes = juce::AudioParameterFloatAttributes().withValueFromStringFunction (
        [self] (const juce::String& text) {
            if (brimvale::plugins::isFiniteParameterText (text))
                return text.getFloatValue();
            return *self != nullptr ? (*self)->get() : 0.0f;
        });
    auto parameter = std::make_unique<juce::AudioParameterFloat> (id, name, range, defaultValue, attributes);
    *self = parameter.get();
    return parameter;
}

// Adds one bank's parameters, with the suffix on every ID and name, so "amount" becomes "amount2"
// in the second bank. The constructor looks the same IDs up again; an ID changed here alone would
// be found as null there, and load would return its fallback for good.
void addOscillatorParameters (juce::AudioProcessorValueTreeState::ParameterLayout& layout, const juce::String& suffix,
                              float defaultVolume, float defaultTune)
{
    using Range = juce::NormalisableRange<float>;
    auto id = [&suffix] (const char* name) { return juce::ParameterID { juce::String (name) + suffix, 0 }; };
    auto name = [&suffix] (const char* text) { return juce::String (text) + suffix; };
    layout.add (std::make_unique<juce::AudioParameterInt> (id ("amount"), name ("Harmonics"), 0, maxHarmonics, 7));
    // A skew below 1 gives the low end more of the knob's travel: halfway lands near 216 Hz, not
    // at 1010 Hz.
    layout.add (makeFloat (id ("hpFreq"), name ("HP Cutoff"), Range (20.0f, 2000.0f, 0.1f, 0.3f), 20.0f));
    layout.add (std::make_unique<juce::AudioParameterChoice> (
        id ("spreadMode"), name ("Spread Mode"), juce::StringArray { "Linear", "Exponential", "Harmonics" }, 0));
    // Hertz and ratio are separate parameters, so each spread mode keeps its own value when the
    // mode changes; readOscSettings picks one of them.
    layout.add (makeFloat (id ("spreadHz"), name ("Spread (Hz)"), Range (1.0f, 5000.0f, 0.1f, 0.4f), 110.0f));
    layout.add (makeFloat (id ("spreadRatio"), name ("Spread (Ratio)"), Range (1.001f, 4.0f, 0.0001f, 0.4f), 2.0f));
    layout.add (makeFloat (id ("volume"), name ("Volume (dB)"), Range (-60.0f, 12.0f), defaultVolume));
    layout.add (std::make_unique<juce::AudioParameterBool> (id ("bidirectional"), name ("Bidirectional"), false));
    layout.add (std::make_unique<juce::AudioParameterChoice> (
        id ("freqMode"), name ("Frequency Mode"), juce::StringArray { "Regular", "Wrap", "Mirror" }, 0));
    layout.add (makeFloat (id ("attack"), name ("Attack (ms)"), Range (1.0f, 5000.0f, 1.0f, 0.3f), 10.0f));
    layout.add (makeFloat (id ("release"), name ("Release (ms)"), Range (1.0f, 5000.0f, 1.0f, 0.3f), 300.0f));
    layout.add (makeFloat (id ("rolloff"), name ("Harmonic Rolloff"), Range (0.0f, 1.0f), 0.0f));
    layout.add (makeFloat (id ("tune"), name ("Fine Tune (cents)"), Range (-100.0f, 100.0f), defaultTune));
    layout.add (std::make_unique<juce::AudioParameterBool> (id ("noteLock"), name ("Note Lock"), false));
    layout.add (std::make_unique<juce::AudioParameterChoice> (
        id ("harmonicFilter"), name ("Harmonic Filter"), juce::StringArray { "All", "Evens Only", "Odds Only" }, 0));
}

// Reads whichever typed pointer is set and brings it to float, with a bool as 0 or 1 and a choice
// as its index. With no pointer set, or a value that is not finite, the fallback comes back, so
// the engine's settings start from finite numbers.
float load (const LoomtineParameterValue& v, float fallback) noexcept
{
    float x = fallback;
    if (v.asFloat != nullptr)
        x = v.asFloat->get();
    else if (v.asInt != nullptr)
        x = (float) v.asInt->get();
    else if (v.asBool != nullptr)
        x = v.asBool->get() ? 1.0f : 0.0f;
    else if (v.asChoice != nullptr)
        x = (float) v.asChoice->getIndex();
    return std::isfinite (x) ? x : fallback;
}

// At most one of the casts succeeds, and a null parameter leaves all four pointers null. The casts
// run at construction to keep them out of the audio thread's reads.
LoomtineParameterValue valueOf (juce::RangedAudioParameter* p) noexcept
{
    LoomtineParameterValue v;
    v.asFloat = dynamic_cast<juce::AudioParameterFloat*> (p);
    v.asInt = dynamic_cast<juce::AudioParameterInt*> (p);
    v.asBool = dynamic_cast<juce::AudioParameterBool*> (p);
    v.asChoice = dynamic_cast<juce::AudioParameterChoice*> (p);
    return v;
}

// A voice that sounds no more and holds no note.
void silence (LoomtineVoice& v) noexcept
{
    v.active = v.releasing = false;
    v.level = 0.0;
    v.note = -1;
    v.partialCount = 0;
}

// The nearest whole number of a choice or count, held to its range.
int index (const LoomtineParameterValue& v, int maximum) noexcept
{
    // The parameters read this way hold whole numbers of at most 128, which float represents
    // exactly, so the cast loses nothing.
    return juce::jlimit (0, maximum, (int) load (v, 0.0f));
}
} // namespace

juce::AudioProcessorValueTreeState::ParameterLayout LoomtineAudioProcessor::createParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    addOscillatorParameters (layout, {}, -18.0f, 0.0f);
    // The second bank starts 10 cents sharp, so with both banks at their defaults A4 sounds at 440
    // Hz and about 442.5 Hz, which beat against each other.
    addOscillatorParameters (layout, "2", -18.0f, 10.0f);
    return layout;
}

LoomtineAudioProcessor::LoomtineAudioProcessor()
    : juce::AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (*this, nullptr, "Parameters", createParameterLayout())
{
    // The loop fills one entry past the last step, closing the circle, so that renderBank can read
    // table[i + 1] at i = 4095 without wrapping.
    for (int i = 0; i <= tableSize; ++i)
        sineTable[(size_t) i] = std::sin ((float) i * 6.2831855f / (float) tableSize);

    for (int b = 0; b < 2; ++b)
    {
        const juce::String suffix = b == 0 ? "" : "2";
        auto raw = [&] (const char* id) { return valueOf (parameters.getParameter (juce::String (id) + suffix)); };
        auto& p = bankParameters[b];
        p.amount = raw ("amount");
        p.hpFreq = raw ("hpFreq");
        p.spreadMode = raw ("spreadMode");
        p.spreadHz = raw ("spreadHz");
        p.spreadRatio = raw ("spreadRatio");
        p.volume = raw ("volume");
        p.bidirectional = raw ("bidirectional");
        p.freqMode = raw ("freqMode");
        p.attack = raw ("attack");
        p.release = raw ("release");
        p.rolloff = raw ("rolloff");
        p.tune = raw ("tune");
        p.noteLock = raw ("noteLock");
        p.harmonicFilter = raw ("harmonicFilter");

        // Each bank's two filters share one coefficient set, made here once
        // and refilled in place afterwards: the audio thread never allocates
        // one, and the filters keep their second order (and state) for good.
        hpCoefficients[(size_t) b] = juce::dsp::IIR::Coefficients<float>::makeHighPass (sampleRate, 20.0f, 0.707f);
        // Filters 0 and 1 are left and right of bank 0, 2 and 3 those of bank 1; processBlock
        // relies on this numbering.
        hpFilters[(size_t) (2 * b)].coefficients = hpCoefficients[(size_t) b];
        hpFilters[(size_t) (2 * b + 1)].coefficients = hpCoefficients[(size_t) b];
    }
    // A reset sizes the filter's memory for the order of its coefficients, so it has to follow
    // their assignment; done here, the allocation stays out of processing.
    for (auto& f : hpFilters)
        f.reset();
    // The length must not be zero even before prepareToPlay, because processBlock advances by it
    // and would otherwise never finish.
    scratch.setSize (2, 512);
}

LoomtineAudioProcessor::~LoomtineAudioProcessor() = default;

bool LoomtineAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    if (layouts.getMainOutputChannelSet() != juce::AudioChannelSet::stereo())
        return false;
    // An input is accepted only if it is absent or disabled, since the output is made from notes
    // alone.
    return layouts.inputBuses.isEmpty() || layouts.getMainInputChannelSet().size() == 0;
}

OscSettings LoomtineAudioProcessor::readOscSettings (int bank) const noexcept
{
    const auto& p = bankParameters[bank == 0 ? 0 : 1];
    OscSettings s;
    s.harmonics = index (p.amount, maxHarmonics);
    s.hpCutoffHz = load (p.hpFreq, 20.0f);
    s.spreadMode = index (p.spreadMode, 2);
    // The unit of spread depends on the mode: a ratio for exponential, hertz otherwise. Harmonics
    // mode loads the hertz value too, though the series does not use it.
    s.spread = s.spreadMode == spreadExponential ? load (p.spreadRatio, 2.0f) : load (p.spreadHz, 110.0f);
    const float volume = load (p.volume, -18.0f);
    // Decibels to linear gain: -18 dB gives 10^-0.9, about 0.126. The bottom of the knob, -60 dB,
    // is 0.001 and so very quiet but not silent.
    s.gain = volume > -100.0f ? std::pow (10.0f, volume * 0.05f) : 0.0f;
    s.bidirectional = load (p.bidirectional, 0.0f) > 0.5f;
    s.freqMode = index (p.freqMode, 2);
    s.attackMs = load (p.attack, 10.0f);
    s.releaseMs = load (p.release, 300.0f);
    s.rolloff = load (p.rolloff, 0.0f);
    s.tuneCents = load (p.tune, 0.0f);
    s.noteLock = load (p.noteLock, 0.0f) > 0.5f;
    s.harmonicFilter = index (p.harmonicFilter, 2);
    return s;
}

int LoomtineAudioProcessor::generatePartials (const OscSettings& s, float noteHz, float* frequencies,
                                              float* amplitudes) const noexcept
{
    // The band's top is a single independent value, so relaxed order is enough for either thread
    // to read it.
    return brvl_loomtine::generatePartials (s, noteHz, topHz.load (std::memory_order_relaxed), frequencies, amplitudes);
}

std::vector<float> LoomtineAudioProcessor::partialFrequencies (float noteHz, int bank) const
{
    // Both arrays get the full capacity because the generator may write up to 257 entries; the
    // result is then cut to the count. This allocates, so it does not belong on the audio thread.
    std::vector<float> f ((size_t) partialCapacity), a ((size_t) partialCapacity);
    f.resize ((size_t) generatePartials (readOscSettings (bank), noteHz, f.data(), a.data()));
    return f;
}

// Lays a voice's partials out and scales them to unit power, so adding harmonics changes the
// colour more than the loudness: four equal partials sum to 4 in squares and get 0.5 each. Phases
// are left alone, so a held note continues from where it is when its settings change. It works in
// the shared scratch arrays and must therefore stay on one thread.
void LoomtineAudioProcessor::computeVoicePartials (LoomtineVoice& v, const OscSettings& s) noexcept
{
    if (! v.active || v.note < 0)
    {
        v.partialCount = 0;
        return;
    }
    const float noteHz = 440.0f * std::pow (2.0f, (float) (v.note - 69) / 12.0f);
    const int count = generatePartials (s, noteHz, partialFrequencyScratch, partialAmplitudeScratch);
    v.partialCount = count;
    // A voice without partials stays active and its envelope keeps running, so it can sound again
    // once the settings bring partials back into the band.
    if (count <= 0)
        return;
    float sumSq = 0.0f;
    for (int k = 0; k < count; ++k)
        sumSq += partialAmplitudeScratch[k] * partialAmplitudeScratch[k];
    const float norm = sumSq > 1e-9f ? 1.0f / std::sqrt (sumSq) : 0.0f;
    for (int k = 0; k < count; ++k)
    {
        v.amplitude[(size_t) k] = norm * partialAmplitudeScratch[k];
        // Table steps per sample: 440 Hz at 48 kHz gives about 37.5. The band's top is 0.475 of
        // the rate, so an increment stays below half the table.
        v.increment[(size_t) k] = (double) partialFrequencyScratch[k] / sampleRate * (double) tableSize;
    }
}

void LoomtineAudioProcessor::setHighPassCutoff (int bank, float hz) noexcept
{
    bank = bank == 0 ? 0 : 1;
    // The requested cutoff is remembered, not the limited one; otherwise a setting beyond the
    // limit would look changed in every block and force a new design each time.
    lastHpHz[bank] = hz;
    const float safe = juce::jlimit (1.0f, (float) (sampleRate * 0.45), std::isfinite (hz) ? hz : 20.0f);
    *hpCoefficients[(size_t) bank] = juce::dsp::IIR::ArrayCoefficients<float>::makeHighPass (sampleRate, safe, 0.707f);
}

void LoomtineAudioProcessor::prepareToPlay (double newSampleRate, int maximumExpectedSamplesPerBlock)
{
    // The rate comes first, since the band's top, the filter design and the limit on the cutoff
    // are all derived from it.
    sampleRate = newSampleRate > 0.0 && std::isfinite (newSampleRate) ? newSampleRate : 44100.0;
    topHz.store (partialTopHz (sampleRate));
    for (auto& f : hpFilters)
        f.reset();
    lastHpHz[0] = lastHpHz[1] = -1.0f;
    setHighPassCutoff (0, load (bankParameters[0].hpFreq, 20.0f));
    setHighPassCutoff (1, load (bankParameters[1].hpFreq, 20.0f));
    scratch.setSize (2, std::max (32, maximumExpectedSamplesPerBlock));
    scratch.clear();
    for (auto& bank : voices)
        for (auto& v : bank)
            silence (v);
    // The settings compared in processBlock do not include the rate, so the record of what was
    // laid out has to be dropped by hand.
    laidOutValid[0] = laidOutValid[1] = false;
}

// Takes the lowest slot that bank 0 has free, or else the one with the oldest stamp, whose sound
// stops at once. Bank 1 gets the same slot unasked, so a longer tail there ends when the slot is
// reused. blockSettings must be current, which processBlock ensures before it handles events.
void LoomtineAudioProcessor::startNote (int key, float velocity) noexcept
{
    int slot = -1;
    for (int i = 0; i < voicesPerBank && slot < 0; ++i)
        if (! voices[0][(size_t) i].active)
            slot = i;
    if (slot < 0)
    {
        slot = 0;
        for (int i = 1; i < voicesPerBank; ++i)
            if (voices[0][(size_t) i].startStamp < voices[0][(size_t) slot].startStamp)
                slot = i;
    }
    ++voiceCounter;
    for (int b = 0; b < 2; ++b)
    {
        auto& v = voices[(size_t) b][(size_t) slot];
        const auto& s = blockSettings[b];
        v.phase.fill (0.0);
        v.increment.fill (0.0);
        v.note = key;
        v.velocity = velocity;
        v.active = true;
        v.releasing = false;
        // Level and phases start from zero, so the note fades in from silence even in a stolen
        // slot.
        v.level = 0.0;
        // The level moves by a fixed step per sample: 10 ms at 48 kHz is 480 samples, so 1/480.
        // The lower bound of one sample keeps the step at 1 or less.
        v.attackStep = 1.0 / std::max ((double) s.attackMs * 0.001 * sampleRate, 1.0);
        v.releaseStep = 1.0 / std::max ((double) s.releaseMs * 0.001 * sampleRate, 1.0);
        v.startStamp = voiceCounter;
        computeVoicePartials (v, s);
    }
    lastNoteHz.store (440.0f * std::pow (2.0f, (float) (key - 69) / 12.0f));
}

// Lets go of every held voice with this key, so one note-off ends a key that was struck twice. The
// step is taken from the release setting of now, not of note-on, and is a fixed slope: a voice at
// half level fades in half the time.
void LoomtineAudioProcessor::releaseNote (int key) noexcept
{
    for (int i = 0; i < voicesPerBank; ++i)
    {
        auto& one = voices[0][(size_t) i];
        if (! (one.active && ! one.releasing && one.note == key))
            continue;
        one.releasing = true;
        one.releaseStep = 1.0 / std::max ((double) blockSettings[0].releaseMs * 0.001 * sampleRate, 1.0);
        auto& two = voices[1][(size_t) i];
        if (two.active && ! two.releasing)
        {
            two.releasing = true;
            two.releaseStep = 1.0 / std::max ((double) blockSettings[1].releaseMs * 0.001 * sampleRate, 1.0);
        }
    }
}

void LoomtineAudioProcessor::handleMidi (const juce::MidiMessage& m) noexcept
{
    // JUCE reports a note-on with velocity 0 as a note-off, so it reaches releaseNote. Velocity
    // 127 maps to 1.0.
    if (m.isNoteOn())
        startNote (m.getNoteNumber(), (float) m.getVelocity() * 0.007874016f);
    else if (m.isNoteOff())
        releaseNote (m.getNoteNumber());
    else if (m.isAllNotesOff())
    {
        // The card sends it when the patch is rebuilt or stopped; held notes
        // whose note-offs went elsewhere would otherwise sound for good.
        for (int i = 0; i < voicesPerBank; ++i)
            if (const auto& v = voices[0][(size_t) i]; v.active && ! v.releasing)
                releaseNote (v.note);
    }
    else if (m.isAllSoundOff())
    {
        for (auto& bank : voices)
            for (auto& v : bank)
                silence (v);
    }
}

// Returns one sample of a bank and moves its envelopes and phases on, so it must run exactly once
// per bank and sample.
float LoomtineAudioProcessor::renderBank (int bank) noexcept
{
    float sum = 0.0f;
    const float* table = sineTable.data();
    for (auto& v : voices[(size_t) bank])
    {
        if (! v.active)
            continue;
        if (! v.releasing)
            v.level = std::min (v.level + v.attackStep, 1.0);
        else
        {
            v.level -= v.releaseStep;
            if (v.level <= 0.0)
            {
                silence (v);
                continue;
            }
        }
        const float env = (float) v.level;
        if (env < 1e-7f)
            continue;
        float s = 0.0f;
        double* phase = v.phase.data();
        const double* increment = v.increment.data();
        const float* amplitude = v.amplitude.data();
        for (int k = 0; k < v.partialCount; ++k)
        {
            const double p = phase[k];
            const int whole = (int) p;
            // With a phase of 37.5 the value lies halfway between entries 37 and 38. The mask
            // keeps the index inside the table.
            const int i = whole & (tableSize - 1);
            const float frac = (float) (p - (double) whole);
            const float value = table[i] + (table[i + 1] - table[i]) * frac;
            double next = p + increment[k];
            // One subtraction is enough, as phase and increment are each below the table size.
            if (next >= (double) tableSize)
                next -= (double) tableSize;
            phase[k] = next;
            s += value * amplitude[k];
        }
        sum += env * s * v.velocity;
    }
    return sum;
}

void LoomtineAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    juce::ScopedNoDenormals noDenormals;
    const int n = buffer.getNumSamples();
    const int channels = std::min (buffer.getNumChannels(), 2);
    buffer.clear();
    if (n <= 0 || channels <= 0)
        return;

    blockSettings[0] = readOscSettings (0);
    blockSettings[1] = readOscSettings (1);
    // The comparison is with the cutoff of the last design, so slow drift adds up: two moves of
    // 0.3 Hz trigger one on the second.
    for (int b = 0; b < 2; ++b)
        if (std::abs (blockSettings[b].hpCutoffHz - lastHpHz[b]) > 0.5f)
            setHighPassCutoff (b, blockSettings[b].hpCutoffHz);
    const bool single = singleOscillator.load (std::memory_order_relaxed);

    // The series is a pure function of the settings, the note and the rate:
    // while they stay, the partials of a held note stay as they are.
    for (int b = 0; b < (single ? 1 : 2); ++b)
    {
        // Every field is compared, so a volume move also causes a pass, which yields the same
        // partials. Notes started later need none, as startNote lays out its own.
        if (laidOutValid[b] && laidOut[b] == blockSettings[b])
            continue;
        bool any = false;
        for (auto& v : voices[(size_t) b])
            if (v.active)
            {
                computeVoicePartials (v, blockSettings[b]);
                any = true;
            }
        recomputations += any ? 1 : 0;
        laidOut[b] = blockSettings[b];
        laidOutValid[b] = true;
    }

    auto event = midi.cbegin();
    const auto end = midi.cend();
    const int piece = scratch.getNumSamples();
    float* left = buffer.getWritePointer (0);
    float* right = channels > 1 ? buffer.getWritePointer (1) : nullptr;
    // A block longer than scratch runs in pieces: 1200 samples with a scratch of 512 give 512, 512
    // and 176. Voices, filters and the event position carry over, so the seams are not heard.
    for (int start = 0; start < n; start += piece)
    {
        const int length = std::min (piece, n - start);
        scratch.clear (0, length);
        float* wetL = scratch.getWritePointer (0);
        float* wetR = scratch.getWritePointer (1);
        for (int j = 0; j < length; ++j)
        {
            const int at = start + j;
            // Events stamped past the block's end are played on its last
            // sample rather than lost (a lost note-off would hang).
            while (event != end && std::min ((*event).samplePosition, n - 1) <= at)
            {
                handleMidi ((*event).getMessage());
                ++event;
            }
            // Events due at this sample were handled just above, so a note begins on its exact
            // sample.
            const float one = renderBank (0);
            const float two = single ? 0.0f : renderBank (1);
            left[at] = blockSettings[0].gain * one;
            if (right != nullptr)
                right[at] = blockSettings[0].gain * one;
            wetL[j] = wetR[j] = blockSettings[1].gain * two;
        }

        auto filter = [length] (juce::dsp::IIR::Filter<float>& f, float* data) {
            float* channel[] = { data };
            juce::dsp::AudioBlock<float> block (channel, 1, (size_t) length);
            f.process (juce::dsp::ProcessContextReplacing<float> (block));
        };
        // Each channel needs its own filter although both carry the same signal, because the
        // filter's state advances with every sample it processes.
        filter (hpFilters[0], left + start);
        if (right != nullptr)
            filter (hpFilters[1], right + start);
        filter (hpFilters[2], wetL);
        filter (hpFilters[3], wetR);

        // The banks are summed after their filters and then limited: 0.8 + 0.5 comes out as 1.0.
        // With a single oscillator this is skipped, so its output may exceed 1.
        if (! single)
            for (int j = 0; j < length; ++j)
            {
                left[start + j] = juce::jlimit (-1.0f, 1.0f, left[start + j] + wetL[j]);
                if (right != nullptr)
                    right[start + j] = juce::jlimit (-1.0f, 1.0f, right[start + j] + wetR[j]);
            }
    }
}

juce::AudioProcessorEditor* LoomtineAudioProcessor::createEditor() { return new LoomtineAudioProcessorEditor (*this); }

void LoomtineAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    brimvale::plugins::saveParameterState (parameters, destData);
}

void LoomtineAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // The tree replaces the parameter state as JUCE's replaceState does: a
    // parameter it leaves out takes its default.
    brimvale::plugins::restoreParameterState (parameters, data, sizeInBytes,
                                              brimvale::plugins::LeftOutParameters::takeDefault);
}
} // namespace brvl_loomtine
