/*
 * Turns MIDI into stereo sound with one of two engines, picked by the "engine" parameter, and
 * saves, restores and loads the state both play from. Each block, processBlock reads the selection
 * and hands over to the native or the modelled path, which first copies its parameters from
 * atomics bound once in the constructor and then renders. Wavetables live twice: as WAVETABLE
 * children of the state tree, which get saved, and as counted pointers that the audio thread picks
 * up under a try-lock. Code that replaces the tree must therefore call restoreWavetablesFromState
 * afterwards. prepareToPlay has to run before either path can render fully, since it sizes the
 * chorus lines and the scratch buffer.
 */
#include "hosted/pinecrest/engine/PinecrestProcessor.h"

#include "engine/FileBytes.h"
#include "engine/PatchFiles.h"
#include "hosting/ParameterTreeGuard.h"
#include "hosted/pinecrest/engine/PinecrestFactoryPrograms.h"
#include "hosted/pinecrest/engine/PinecrestProgramFiles.h"
#include "hosted/pinecrest/engine/PinecrestWaves.h"
#include "hosted/pinecrest/interface/PinecrestEditor.h"

#include <cmath>
#include <set>

namespace brvl_pinecrest
{
namespace
{
constexpr int numVoices = 32;
// 64 MiB, or 67108864 bytes, which fits an int with room to spare; loadPinecrestPresetFile relies
// on that when it casts a size to int.
constexpr juce::int64 maxPresetFileBytes = (juce::int64) 64 << 20;

// The null check lets a reference that was not bound stand for its fallback. getRawParameterValue
// gives null for an id the layout lacks, so a mistyped id shows up as a constant value, not as a
// crash.
float valueOf (const std::atomic<float>* r, float fallback = 0.0f) noexcept
{
    return r != nullptr ? r->load() : fallback;
}
int choiceOf (const std::atomic<float>* r, int fallback = 0) noexcept
{
    // Converting a float outside the int range is undefined, so the range is tested first. The
    // upper literal rounds to 2147483648 as a float, which is why the test is strictly less. NaN
    // fails both comparisons and also gives the fallback. Fractions are cut towards zero, so 2.9
    // becomes 2.
    const float v = valueOf (r, (float) fallback);
    return v >= -2147483648.0f && v < 2147483647.0f ? (int) v : fallback;
}

// Six fixed waves come before the named wavetables, so the last valid index is 6 + size - 1. With
// 26 names that is 31, and a stored 40 plays as 31.
int clampWaveIndex (int wave) noexcept { return juce::jlimit (0, getWaveNames().size() + 5, wave); }

} // namespace

PinecrestAudioProcessor::PinecrestAudioProcessor()
    : juce::AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      state (*this, nullptr, "Pinecrest", createParameterLayout())
{
    getBuiltInWavetables();
    for (int i = 0; i < numVoices; ++i)
    {
        // The synthesiser takes ownership of the voice. All voices and the synth point at the one
        // modState of this processor, so what updateModState writes before a render is common to
        // all of them.
        auto* voice = new PineVoice (i);
        voice->modState = &modState;
        synth.addVoice (voice);
    }
    synth.addSound (new PineSound());
    synth.modState = &modState;
    for (auto& lfo : modState.lfo)
        lfo = {};

    state.state.setProperty ("patchName", "init", nullptr);
    // The bound pointers belong to the parameters, not to the tree, so they stay valid when
    // replaceState later swaps the tree. Binding once also keeps lookups by string out of the
    // audio callback.
    bindNativeRefs();
    // Worked out once here, so the audio thread only has to index the table. Entry 0 is 0 beats,
    // which updateModState takes as "not synced".
    for (int i = 0; i < numSyncDivisions; ++i)
        syncBeats[i] = syncDivisionBeats (i);
    originalRefs.bind (state);
    engineValue = state.getRawParameterValue (ids::engine);
    getBandLimitedWaves (44100.0);

    // A new processor plays the modelled engine, although the layout's
    // default for "engine" is the native one.
    setParameterPlain (state, ids::engine, 1.0);
    // A negative index means the program was not found. In that case, or if its image cannot be
    // read, the modelled engine stays selected with its layout defaults, and the name remains
    // "init".
    const int liquid = findFactoryProgram ("Liquid Bass");
    if (liquid >= 0)
    {
        const auto& program = getFactoryPrograms()[(size_t) liquid];
        const auto result = readOriginalFxp (program.image.data(), program.image.size());
        if (result.ok)
        {
            applyOriginalPatch (state, result.patch);
            setPatchName (state, program.name);
            state.state.setProperty ("origPresetIndex", liquid, nullptr);
        }
    }
}

PinecrestAudioProcessor::~PinecrestAudioProcessor() = default;

juce::AudioProcessorEditor* PinecrestAudioProcessor::createEditor() { return new PinecrestAudioProcessorEditor (*this); }

void PinecrestAudioProcessor::bindNativeRefs()
{
    // The four wave slots run oscillator 1 A, 1 B, 2 A, 2 B in all three arrays below. Wavetable
    // slots 0 to 3 use the same order, and updateNativeVoices tells A from B by i % 2, so a
    // reordering here has to be matched there.
    const auto ref = [this] (const juce::String& id) { return state.getRawParameterValue (id); };
    const juce::String waveIds[4] = { ids::o1_wave_a, ids::o1_wave_b, ids::o2_wave_a, ids::o2_wave_b };
    const juce::String octaveIds[4] = { ids::o1_oct_a, ids::o1_oct_b, ids::o2_oct_a, ids::o2_oct_b };
    const juce::String positionIds[4] = { ids::o1_wt_pos, ids::o1b_wt_pos, ids::o2_wt_pos, ids::o2b_wt_pos };
    for (int i = 0; i < 4; ++i)
    {
        native.waves[i] = ref (waveIds[i]);
        native.octaves[i] = ref (octaveIds[i]);
        native.wtPos[i] = ref (positionIds[i]);
    }
    native.morph1 = ref (ids::o1_morph);
    native.morph2 = ref (ids::o2_morph);
    native.detune1 = ref (ids::o1_detune);
    native.detune2 = ref (ids::o2_detune);
    native.pitch1 = ref (ids::o1_pitch);
    native.pitch2 = ref (ids::o2_pitch);
    native.oscMix = ref (ids::osc_mix);
    native.drive = ref (ids::drive);
    native.fm = ref (ids::fm);
    native.noise = ref (ids::noise);
    native.ringmod = ref (ids::ringmod);
    native.unison = ref (ids::unison);
    native.tune = ref (ids::tune);
    native.analog = ref (ids::analog);
    native.filterFm = ref (ids::f_fm);
    native.filterFmSource = ref (ids::f_fm_src);
    native.glide = ref (ids::glide);
    native.filterType = ref (ids::f_type);
    native.resCurve = ref (ids::r_type);
    native.cutoff = ref (ids::f_cut);
    native.resonance = ref (ids::f_res);
    native.filterDepth = ref (ids::f_depth);
    // The order attack, decay, sustain, release, fade is a contract with the envelope lambda in
    // updateNativeVoices, which reads these entries by position and gives each its own fallback.
    const juce::String filterEnvIds[5] = { ids::f_att, ids::f_dec, ids::f_sus, ids::f_rel, ids::f_fade };
    const juce::String ampEnvIds[5] = { ids::a_att, ids::a_dec, ids::a_sus, ids::a_rel, ids::a_fade };
    for (int i = 0; i < 5; ++i)
    {
        native.filterEnv[i] = ref (filterEnvIds[i]);
        native.ampEnv[i] = ref (ampEnvIds[i]);
    }
    native.volume = ref (ids::a_vol);
    native.velocity = ref (ids::a_vel);
    native.spread = ref (ids::spread);
    native.voiceMode = ref (ids::voice_mode);
    native.chorusWet = ref (ids::h_wet);
    native.chorusTime = ref (ids::h_time);
    native.chorusRate = ref (ids::h_rate);
    for (int k = 0; k < numMatrixSlots; ++k)
    {
        native.matrixSource[k] = ref (matrixSrcId (k));
        native.matrixAmount[k] = ref (matrixAmtId (k));
        native.matrixDest[k] = ref (matrixDstId (k));
    }
    for (int i = 0; i < numNativeLfos; ++i)
    {
        native.lfoWave[i] = ref (lfoWaveId (i));
        native.lfoRate[i] = ref (lfoRateId (i));
        native.lfoSync[i] = ref (lfoSyncId (i));
        native.lfoAttack[i] = ref (lfoAttackId (i));
        native.lfoMode[i] = ref (lfoModeId (i));
    }
    native.bendRange = ref (ids::bend_range);
}

//==============================================================================
void PinecrestAudioProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    // Divisor for the modulation increments in updateModState, so it has to hold the real rate
    // before the native engine renders.
    lfoSampleRate = sampleRate;
    synth.setCurrentPlaybackSampleRate (sampleRate);
    for (int i = 0; i < synth.getNumVoices(); ++i)
        if (auto* voice = dynamic_cast<PineVoice*> (synth.getVoice (i)))
            voice->setSampleRateOfParts ((float) sampleRate);

    chorusSampleRate = (float) sampleRate;
    // Room for 0.12 s plus 8 spare samples: 5300 at 44100 Hz. The sweep reaches 1.35 times the set
    // delay, so delays up to about 88 ms fit; a longer one would wrap round the ring and read
    // newer samples.
    const auto lineLength = (size_t) (8 + (int) (0.12 * sampleRate));
    chorusLineL.assign (lineLength, 0.0f);
    chorusLineR.assign (lineLength, 0.0f);
    chorusWrite = 0;
    chorusPhase = 0.0f;

    // The host's tempo is not asked for here, so 120 stands in until processOriginalBlock rebuilds
    // the patch with the current one.
    original.prepare (sampleRate, originalRefs.toPatch (120.0));
    // The size does two jobs: it is the right-hand output when the host gives one channel, and it
    // is the longest piece renderOriginalRange asks for. The floor of 1024 keeps it above zero
    // even if the host announces a block size of 0.
    scratch.assign ((size_t) juce::jmax (maximumExpectedSamplesPerBlock, 1024), 0.0f);
}

bool PinecrestAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    return layouts.getMainOutputChannelSet() == juce::AudioChannelSet::stereo();
}

double PinecrestAudioProcessor::getTailLengthSeconds() const { return 2.0; }

void PinecrestAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const juce::ScopedNoDenormals noDenormals;
    // The synthesiser adds its voices to what the buffer holds, so anything left in it by the host
    // would be heard.
    buffer.clear();
    const int selection = isOriginalSelected() ? 1 : 0;
    if (selection != currentEngine)
    {
        // -1 means that no block has been played yet, so there is nothing to silence. On a later
        // change both engines are cut, whichever way the switch goes; otherwise held notes would
        // wait in the idle engine and sound again on switching back. Channel 0 means all channels,
        // and false means no release tail.
        if (currentEngine != -1)
        {
            synth.allNotesOff (0, false);
            original.reset();
        }
        currentEngine = selection;
    }
    if (selection == 1)
        processOriginalBlock (buffer, midi);
    else
        processNativeBlock (buffer, midi);
}

//==============================================================================
void PinecrestAudioProcessor::updateNativeVoices()
{
    // A change of voice mode releases the sounding notes, here with their tails, before the new
    // mode is stored. Notes begun under one mode are thus let go before the other one handles note
    // events.
    const int mode = choiceOf (native.voiceMode);
    if (mode != synth.voiceMode)
    {
        synth.allNotesOff (0, true);
        synth.voiceMode = mode;
    }

    // The audio thread must not wait for the message thread. If the lock is taken, this block
    // plays on with the tables of the previous one and the next block tries again. Dropping the
    // old pointers here does not delete a table, because retiredWavetables still holds a reference
    // to it.
    const juce::ScopedTryLock tryLock (wavetableLock);
    if (tryLock.isLocked())
        activeWavetables = pendingWavetables;

    PineVoiceSettings s;
    for (int i = 0; i < 4; ++i)
    {
        // The fallbacks are 2 for an A wave and 0 for a B wave.
        s.waves[i] = clampWaveIndex (choiceOf (native.waves[i], i % 2 == 0 ? 2 : 0));
        // Choice 2 is the middle of the list: choice 0 gives -2 octaves, 2 gives 0 and 4 would
        // give +2.
        s.octaves[i] = choiceOf (native.octaves[i], 2) - 2;
        s.wtPos[i] = valueOf (native.wtPos[i]);
        // A bare pointer without a reference of its own. It stays valid because activeWavetables
        // keeps the table until the next exchange, and the settings are rewritten right after that
        // exchange.
        s.tables[i] = activeWavetables[(size_t) i].get();
    }
    s.morph1 = valueOf (native.morph1);
    s.morph2 = valueOf (native.morph2);
    s.detune1 = valueOf (native.detune1);
    s.detune2 = valueOf (native.detune2);
    s.pitch1 = valueOf (native.pitch1);
    s.pitch2 = valueOf (native.pitch2);
    s.oscMix = valueOf (native.oscMix, 0.5f);
    s.drive = valueOf (native.drive);
    s.fm = valueOf (native.fm);
    s.noise = valueOf (native.noise);
    s.ringmod = valueOf (native.ringmod);
    s.unison = valueOf (native.unison);
    s.tune = valueOf (native.tune);
    s.analog = valueOf (native.analog);
    s.filterFm = valueOf (native.filterFm);
    s.filterFmSource = choiceOf (native.filterFmSource);
    s.glide = valueOf (native.glide);
    s.filterType = choiceOf (native.filterType, 1);
    s.resCurve = choiceOf (native.resCurve, 1);
    s.cutoff = valueOf (native.cutoff, 2000.0f);
    s.resonance = valueOf (native.resonance, 0.3f);
    s.filterEnvDepth = valueOf (native.filterDepth, 1.0f);
    const auto envelope = [] (std::atomic<float>* const* r) {
        return PineEnvelopeSettings { valueOf (r[0], 0.01f), valueOf (r[1], 0.3f), valueOf (r[2], 0.7f),
                                      valueOf (r[3], 0.5f), valueOf (r[4], 0.5f) };
    };
    s.filterEnv = envelope (native.filterEnv);
    s.ampEnv = envelope (native.ampEnv);
    s.volume = valueOf (native.volume, 0.8f);
    s.velocityAmount = valueOf (native.velocity, 0.5f);
    s.spread = valueOf (native.spread);

    for (int i = 0; i < synth.getNumVoices(); ++i)
        if (auto* voice = dynamic_cast<PineVoice*> (synth.getVoice (i)))
        {
            // Idle voices get the settings too, so a note that starts inside this block does not
            // begin with stale ones. Parameter changes therefore take effect in steps of one
            // block.
            voice->settings = s;
            if (mode == 0)
                voice->glideOnStart = true;
        }
}

void PinecrestAudioProcessor::updateModState (int numSamples)
{
    // Amounts are held in percent and scaled to a fraction here: 50 becomes 0.5.
    for (int k = 0; k < numMatrixSlots; ++k)
        modState.matrix[k] = { choiceOf (native.matrixSource[k]), valueOf (native.matrixAmount[k]) * 0.01f,
                               choiceOf (native.matrixDest[k]) };
    modState.bendRange = valueOf (native.bendRange, 2.0f);

    bool playing = false;
    double position = 0.0;
    if (auto* playHead = getPlayHead())
        if (const auto info = playHead->getPosition())
        {
            // Without a tempo from the host, the last known one stays in force;
            // processOriginalBlock goes back to 120 instead.
            if (const auto bpm = info->getBpm())
                modState.tempo = *bpm;
            position = info->getPpqPosition().orFallback (0.0);
            playing = info->getIsPlaying();
        }

    for (int i = 0; i < numNativeLfos; ++i)
    {
        auto& lfo = modState.lfo[i];
        lfo.wave = choiceOf (native.lfoWave[i], 1);
        lfo.rate = valueOf (native.lfoRate[i], 2.0f);
        lfo.sync = syncBeats[juce::jlimit (0, numSyncDivisions - 1, choiceOf (native.lfoSync[i]))];
        lfo.attack = valueOf (native.lfoAttack[i]);
        lfo.perVoice = choiceOf (native.lfoMode[i], 1) == 1;
        // Rate in cycles per second. At 120 beats per minute and a length of 0.5 beats, 120 / 60 /
        // 0.5 gives 4 Hz; at 48000 Hz a block of 480 samples then moves the phase by 0.04. With
        // sync at 0 the free rate applies, which also avoids a division by zero.
        const double rate = lfo.sync > 0.0 ? modState.tempo / 60.0 / lfo.sync : (double) lfo.rate;
        const double increment = rate / lfoSampleRate;
        // While the transport runs, a synced phase is taken from the song position and not
        // accumulated, so it follows jumps and loops. Beat 3 at 0.5 beats per cycle gives 6.0, the
        // start of the seventh cycle. The phase counts whole cycles as well and is not wrapped
        // here.
        if (lfo.sync > 0.0 && playing)
            modState.lfoPhase[i] = position / lfo.sync;
        // The start phase is captured before the advance below: it belongs to the first sample of
        // this block, while lfoPhase already points at the first sample of the next.
        modState.lfoStartPhase[i] = modState.lfoPhase[i];
        modState.lfoIncrement[i] = increment;
        modState.lfoPhase[i] += increment * numSamples;
    }
}

void PinecrestAudioProcessor::processNativeBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const int numSamples = buffer.getNumSamples();
    // Settings and modulation have to be in place before the render, since notes in this block
    // start from them.
    updateNativeVoices();
    updateModState (numSamples);
    synth.renderNextBlock (buffer, midi, 0, numSamples);

    chorusWet = valueOf (native.chorusWet);
    // Milliseconds to samples: 35 ms at 44100 Hz is 1543.5. The fraction is kept and resolved by
    // the interpolation in tap.
    chorusDelay = valueOf (native.chorusTime, 35.0f) * 0.001f * chorusSampleRate;
    chorusIncrement = valueOf (native.chorusRate, 0.2f) / chorusSampleRate;

    const int n = (int) chorusLineL.size();
    // The check on n keeps the remainders by n below from dividing by zero when prepareToPlay has
    // not run yet.
    if (buffer.getNumChannels() >= 2 && ! (chorusWet < 0.0001f) && n > 0)
    {
        float* left = buffer.getWritePointer (0);
        float* right = buffer.getWritePointer (1);
        // The sine moves the delay by 35 percent either way, so a delay of 1000 samples sweeps
        // between 650 and 1350.
        const float depth = chorusDelay * 0.35f;
        // Reads the ring at a fractional position by mixing two neighbours. With n = 5300, r =
        // -100.25 is raised by one length to 5199.75, and the result is 0.25 of sample 5199 plus
        // 0.75 of sample 5200. A position that is not finite becomes 0, because its conversion to
        // int would be undefined.
        const auto tap = [n] (const std::vector<float>& line, float r) {
            if (! std::isfinite (r))
                r = 0.0f;
            if (r < 0.0f)
                r += (float) n * std::ceil (-r / (float) n);
            const int whole = (int) r;
            // The remainder is needed even after the wrap: a tiny negative r plus n can round to
            // exactly n in float, which would be one past the end. The neighbour at k + 1 wraps
            // for the same reason.
            const int k = whole % n;
            const float f = r - (float) whole;
            return f * line[(size_t) ((k + 1) % n)] + (1.0f - f) * line[(size_t) k];
        };
        for (int i = 0; i < numSamples; ++i)
        {
            const float s1 = std::sin (juce::MathConstants<float>::twoPi * chorusPhase);
            // The right channel runs a quarter cycle ahead of the left; this offset makes the two
            // delays differ and gives the chorus its width.
            const float s2 = std::sin (juce::MathConstants<float>::twoPi * (chorusPhase + 0.25f));
            chorusPhase += chorusIncrement;
            if (chorusPhase >= 1.0f)
                chorusPhase -= 1.0f;
            // Both dry samples are read before the outputs are written, as the block is processed
            // in place. Only the dry signal enters the lines, so there is no feedback.
            const float dryL = left[i], dryR = right[i];
            chorusLineL[(size_t) chorusWrite] = dryL;
            chorusLineR[(size_t) chorusWrite] = dryR;
            const float tapL = tap (chorusLineL, (float) chorusWrite - (s1 * depth + chorusDelay));
            const float tapR = tap (chorusLineR, (float) chorusWrite - (s2 * depth + chorusDelay));
            left[i] = (1.0f - chorusWet) * dryL + chorusWet * tapL;
            right[i] = (1.0f - chorusWet) * dryR + chorusWet * tapR;
            chorusWrite = (chorusWrite + 1) % n;
        }
    }

    const float spread = valueOf (native.spread);
    if (spread > 0.001f && buffer.getNumChannels() >= 2)
    {
        // Widening by mid and side: the middle stays and the difference grows by w. A spread of
        // 0.4 gives w = 1.6, so left 0.5 and right 0.3 become 0.56 and 0.24. The sum of the
        // channels is unchanged, and a signal equal on both sides passes as it is.
        const float w = spread * 1.5f + 1.0f;
        float* left = buffer.getWritePointer (0);
        float* right = buffer.getWritePointer (1);
        for (int i = 0; i < numSamples; ++i)
        {
            const float m = 0.5f * (left[i] + right[i]);
            const float s = 0.5f * (left[i] - right[i]) * w;
            left[i] = m + s;
            right[i] = m - s;
        }
    }
}

//==============================================================================
void PinecrestAudioProcessor::renderOriginalRange (float* left, float* right, bool rightIsScratch, int from,
                                                   int to) noexcept
{
    // This must not be 0, or n would be 0 and the loop would not end; the caller returns early on
    // an empty scratch buffer for that reason. With a size of 1024, a range of 3000 samples is
    // rendered as 1024, 1024 and 952. An empty range does nothing.
    const int piece = (int) scratch.size();
    while (from < to)
    {
        const int n = juce::jmin (to - from, piece);
        // With one output channel the right side is rendered into the
        // scratch buffer itself, never past its end.
        original.renderBlock (left + from, rightIsScratch ? right : right + from, n);
        from += n;
    }
}

void PinecrestAudioProcessor::processOriginalBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const int numSamples = buffer.getNumSamples();
    if (numSamples <= 0 || buffer.getNumChannels() <= 0)
        return;
    // Without prepareToPlay there is no piece length to render in.
    if (scratch.empty())
        return;

    double tempo = 120.0;
    if (auto* playHead = getPlayHead())
        if (const auto info = playHead->getPosition())
            if (const auto bpm = info->getBpm())
                tempo = *bpm;
    // The whole patch is rebuilt from the parameters once per block, so a change made during a
    // block is heard from the next one.
    original.patch = originalRefs.toPatch (tempo);

    float* left = buffer.getWritePointer (0);
    const bool stereo = buffer.getNumChannels() >= 2;
    // With a single output channel the right side goes to the scratch buffer and is dropped; the
    // output is the left side, not a mix of both.
    float* right = stereo ? buffer.getWritePointer (1) : scratch.data();
    int position = 0;
    for (const auto metadata : midi)
    {
        // The sound up to an event is rendered before the event is applied, which makes events
        // take effect at their own sample. Events at 100, 100 and 300 in a block of 512 give the
        // ranges 0 to 100, an empty one, 100 to 300 and, after the loop, 300 to 512. The clamp
        // keeps a position outside the block from rendering past the buffer.
        const int at = juce::jlimit (0, numSamples, metadata.samplePosition);
        renderOriginalRange (left, right, ! stereo, position, at);
        position = juce::jmax (position, at);
        const auto m = metadata.getMessage();
        // JUCE does not count a note-on with velocity 0 as a note-on but as a note-off, so such a
        // message ends the note in the next branch. The channel is not looked at: all channels
        // play the same engine.
        if (m.isNoteOn())
            original.noteOn (m.getNoteNumber(), m.getVelocity());
        else if (m.isNoteOff())
            original.noteOff (m.getNoteNumber());
        else if (m.isPitchWheel())
            original.pitchBend = juce::jlimit (-1.0, 1.0, (m.getPitchWheelValue() - 8192) / 8192.0);
        else if (m.isController())
        {
            const int cc = m.getControllerNumber();
            // Wheel and pressure values are scaled from 0..127 to 0..1. Channel pressure and
            // per-note pressure both write the one aftertouch value, so the latest message wins.
            if (cc == 1)
                original.modWheel = m.getControllerValue() / 127.0;
            else if (cc == 120 || cc == 123)
                original.allNotesOff();
        }
        else if (m.isChannelPressure())
            original.aftertouch = m.getChannelPressureValue() / 127.0;
        else if (m.isAftertouch())
            original.aftertouch = m.getAfterTouchValue() / 127.0;
    }
    // Renders what follows the last event, or the whole block if there was none.
    renderOriginalRange (left, right, ! stereo, position, numSamples);
    for (int ch = 2; ch < buffer.getNumChannels(); ++ch)
        buffer.clear (ch, 0, numSamples);
}

//==============================================================================
juce::String PinecrestAudioProcessor::getPatchName (juce::AudioProcessorValueTreeState& s)
{
    return s.state.hasProperty ("patchName") ? s.state.getProperty ("patchName").toString() : juce::String ("init");
}

void PinecrestAudioProcessor::setPatchName (juce::AudioProcessorValueTreeState& s, const juce::String& name)
{
    s.state.setProperty ("patchName", name, nullptr);
}

// The plain tree without the two theme colours, which getStateInformation adds for the host. If no
// XML can be made, dest is left as it was.
void stateToBinary (juce::AudioProcessorValueTreeState& s, juce::MemoryBlock& dest)
{
    if (auto xml = s.copyState().createXml())
        juce::AudioProcessor::copyXmlToBinary (*xml, dest);
}

void PinecrestAudioProcessor::getStateInformation (juce::MemoryBlock& dest)
{
    auto xml = state.copyState().createXml();
    if (xml == nullptr)
        return;
    // The colours are not part of the tree, so they travel as attributes of its root element,
    // written in hexadecimal; tryRestoreState reads them and takes them off again.
    xml->setAttribute ("uiThemeGrey", juce::String::toHexString (uiThemeGrey));
    xml->setAttribute ("uiThemeBlue", juce::String::toHexString (uiThemeBlue));
    copyXmlToBinary (*xml, dest);
}

void PinecrestAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // The host's call has no way to report a failure, so the result is dropped; data that is
    // refused leaves the current state in place.
    tryRestoreState (data, sizeInBytes);
}

bool PinecrestAudioProcessor::tryRestoreState (const void* data, int sizeInBytes)
{
    // Both refusals, here and after parsing, come before the first change, so a false result means
    // that the processor still holds what it held.
    if (data == nullptr || sizeInBytes <= 0)
        return false;
    // Depth and stated length checked, so a crafted preset cannot overflow the stack.
    auto xml = parseBinaryXmlSafely (data, (size_t) sizeInBytes);
    if (xml == nullptr || ! xml->hasTagName (state.state.getType().toString()))
        return false;
    settleAttributesForValueTree (*xml);

    // The colours are taken only as a pair; a state without both keeps those in use.
    if (xml->hasAttribute ("uiThemeGrey") && xml->hasAttribute ("uiThemeBlue"))
    {
        uiThemeGrey = (juce::uint32) xml->getStringAttribute ("uiThemeGrey").getHexValue32();
        uiThemeBlue = (juce::uint32) xml->getStringAttribute ("uiThemeBlue").getHexValue32();
    }
    // Attributes of the root become properties of the tree, so the colours would otherwise stay in
    // it next to the processor's own members.
    xml->removeAttribute ("uiThemeGrey");
    xml->removeAttribute ("uiThemeBlue");

    // Written as the tree writes a value (a float held as a double, every
    // digit), so a state that lacked the parameter saves what a new
    // processor saves; a float's own short text read back is another float.
    const auto defaultText = [] (juce::RangedAudioParameter& p) {
        // getDefaultValue is a position in 0..1, whereas the state stores plain values, so it is
        // converted through the range and snapped to a step.
        const auto& range = p.getNormalisableRange();
        const float plain =
            range.snapToLegalValue (range.convertFrom0to1 (juce::jlimit (0.0f, 1.0f, p.getDefaultValue())));
        return juce::var ((double) plain).toString();
    };
    // Holds the known ids the state lists. Ids without a parameter are skipped and do not enter
    // it.
    std::set<juce::String> present;
    for (auto* child : xml->getChildWithTagNameIterator ("PARAM"))
    {
        const auto id = child->getStringAttribute ("id");
        auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (state.getParameter (id));
        if (parameter == nullptr)
            continue;
        present.insert (id);
        // "nan" or "inf" would pass JUCE's clamps into the engine and the next save.
        if (! std::isfinite (child->getStringAttribute ("value").getDoubleValue()))
            child->setAttribute ("value", defaultText (*parameter));
    }
    // Parameters the state does not mention get their default, not the value that was in force
    // before the load.
    for (auto* p : getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
            if (present.count (ranged->getParameterID()) == 0)
            {
                auto* child = xml->createNewChildElement ("PARAM");
                child->setAttribute ("id", ranged->getParameterID());
                child->setAttribute ("value", defaultText (*ranged));
            }
    if (! xml->hasAttribute ("patchName"))
        xml->setAttribute ("patchName", "init");

    // Every parameter has a value by now; a value outside its range or off
    // its steps is written as the parameter will hold it, so the next save
    // does not depend on what the parameter held before.
    state.replaceState (brimvale::plugins::withMissingParametersKept (juce::ValueTree::fromXml (*xml), *this));
    // Has to follow replaceState, because it reads the WAVETABLE children of the new tree.
    restoreWavetablesFromState();
    return true;
}

//==============================================================================
void PinecrestAudioProcessor::setWavetableSlot (int slot, Wavetable::Ptr table)
{
    if (slot < 0 || slot > 3)
        return;
    // Each table once: one held twice would never come down to the one
    // reference that lets it go.
    if (table != nullptr && ! retiredWavetables.contains (table.get()))
        retiredWavetables.add (table);
    {
        // The lock covers just the pointer exchange. The overwritten table is not deleted by it,
        // since the retired list still holds a reference.
        const juce::ScopedLock lock (wavetableLock);
        pendingWavetables[(size_t) slot] = table;
    }
    // The parameter's own reference is given up first, so it does not add to the counts examined
    // below.
    table = nullptr;
    // The audio thread copies the pointers under the same lock, so no count changes that way
    // during the sweep. If B replaces A, A is still held by the list and by activeWavetables; once
    // a block has fetched B, A is down to one reference and the next call here frees it, off the
    // audio thread.
    const juce::ScopedLock lock (wavetableLock);
    for (int i = retiredWavetables.size(); --i >= 0;)
        if (retiredWavetables.getObjectPointerUnchecked (i)->getReferenceCount() == 1)
            retiredWavetables.remove (i); // shrinks its storage once less than half is used
}

void PinecrestAudioProcessor::storeWavetable (int slot, Wavetable::Ptr table)
{
    if (slot < 0 || slot > 3)
        return;
    if (table == nullptr)
    {
        clearWavetable (slot);
        return;
    }
    // The slot's children go and the new one comes before the audio thread is
    // handed the new table in one step: it plays the old table up to then,
    // never an empty slot.
    removeWavetableChildren (slot);
    // The child is the saved form and the pointer is the playing form; changing one without the
    // other would make a reloaded state sound different.
    state.state.appendChild (table->toValueTree (slot), nullptr);
    setWavetableSlot (slot, table);
}

// Runs backwards because a removal shifts the later children down. It removes every match, since
// the lookups take the first one and a leftover duplicate would come back in place of the new
// table.
void PinecrestAudioProcessor::removeWavetableChildren (int slot)
{
    auto& tree = state.state;
    for (int i = tree.getNumChildren(); --i >= 0;)
    {
        const auto child = tree.getChild (i);
        if (child.hasType ("WAVETABLE") && wavetableSlotOf (child) == slot)
            tree.removeChild (i, nullptr);
    }
}

void PinecrestAudioProcessor::clearWavetable (int slot)
{
    removeWavetableChildren (slot);
    setWavetableSlot (slot, nullptr);
}

// The first matching child counts, as in restoreWavetablesFromState, so name and sound agree. An
// empty string means that the tree has no table for the slot.
juce::String PinecrestAudioProcessor::getWavetableName (int slot) const
{
    for (const auto& child : state.state)
        if (child.hasType ("WAVETABLE") && wavetableSlotOf (child) == slot)
            return child.getProperty ("name").toString();
    return {};
}

void PinecrestAudioProcessor::restoreWavetablesFromState()
{
    // All four slots are set, including those without a child, which get null; otherwise a table
    // from the previous state would go on playing.
    for (int slot = 0; slot < 4; ++slot)
    {
        Wavetable::Ptr table;
        for (const auto& child : state.state)
            if (child.hasType ("WAVETABLE") && wavetableSlotOf (child) == slot)
            {
                table = Wavetable::fromValueTree (child);
                break;
            }
        setWavetableSlot (slot, table);
    }
}

//==============================================================================
juce::String loadPinecrestPresetFile (PinecrestAudioProcessor& processor, const juce::File& file)
{
    // An empty return text means success, any other text is the reason for the failure. Only the
    // extension decides the format: "pcpreset" is restored as a full state, and any other file is
    // read as a program for the modelled engine.
    juce::MemoryBlock bytes;
    const auto error = readRegularFile (file, bytes, maxPresetFileBytes);
    if (error.isNotEmpty())
        return error;
    if (file.hasFileExtension ("pcpreset"))
    {
        if (! processor.tryRestoreState (bytes.getData(), (int) bytes.getSize()))
            return "it is not a Pinecrest preset";
        return {};
    }
    const auto result = readOriginalFxp (bytes.getData(), bytes.getSize());
    // Nothing has been applied at this point, so an unreadable program leaves the current sound
    // alone.
    if (! result.ok)
        return result.message;
    applyOriginalPatch (processor.state, result.patch);
    // A program only describes the modelled engine, so that engine is selected as well; otherwise
    // the native one could stay in use and the loaded sound would not be heard.
    setParameterPlain (processor.state, ids::engine, 1.0);
    return {};
}
} // namespace brvl_pinecrest
