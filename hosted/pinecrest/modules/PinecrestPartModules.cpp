/*
 * Describes and runs nine modules that together form a synth: oscillator, drive, filter, envelope,
 * LFO, matrix and amp work on the voices, while chorus and output finish the sound. Each builder
 * lists the ports and parameters that the module's code then addresses by index. The voice modules
 * keep records per voice, which noteOn starts or copies and processVoice advances one sample at a
 * time. Oscillator, filter, envelope and LFO share the beginNote bookkeeping that picks the voice
 * a legato note continues. prepare has to come before processing, since rates, tables and
 * coefficients depend on the sample rate.
 */
#include "hosted/pinecrest/modules/PinecrestPartModules.h"

#include "engine/Microtuning.h"
#include "engine/ModuleRegistry.h"
#include "hosted/pinecrest/engine/PinecrestOriginalPatch.h"
#include "hosted/pinecrest/engine/PinecrestParameters.h"
#include "hosted/pinecrest/engine/PinecrestWaves.h"
#include "hosted/pinecrest/modules/PinecrestSplit.h"
#include "hosting/PatchPlacer.h"

#include <cmath>

namespace brvl_pinecrest
{
namespace
{
// Costly values such as powers, logarithms and table choices are recomputed once per 16 samples,
// about 3000 times a second at 48 kHz. Counters in the voice records run from 0 to 15, and 0 means
// that this sample recomputes.
constexpr int controlStep = 16;

template <size_t n>
juce::StringArray namesOf (const char* const (&names)[n])
{
    juce::StringArray out;
    for (const auto* name : names)
        out.add (name);
    return out;
}

// Guards the inputs before they reach clamps, phases and filter memories. One NaN stored in a
// recursive state would otherwise come back in each later sample.
double finiteOr (double x, double fallback) noexcept { return std::isfinite (x) ? x : fallback; }

ParamInfo knob (const char* id, const char* name, float lo, float hi, float def, int row, const char* unit = "",
                bool log = false)
{
    ParamInfo p (id, name, lo, hi, def, row, unit, log);
    return p;
}

ParamInfo choice (const char* id, const char* name, const juce::StringArray& options, int def, int row, int cells)
{
    return ParamInfo::makeChoice (id, name, options, def, row, cells);
}

ParamInfo legatoParam (int row) { return brimvale::plugins::makeOffOnParam ("legato", "Legato", 0, row); }

// Reads a one-cycle table by linear interpolation, with t running from 0 to 1. The table needs
// 1025 points: at t = 0.9995 the scaled position is 1023.488, so the result lies between
// table[1023] and table[1024]. The index stops at 1023 to keep that second read inside. A null
// table gives silence.
double readTable (const float* table, double t) noexcept
{
    if (table == nullptr)
        return 0.0;
    const double scaled = 1024.0 * t;
    if (! (scaled >= 0.0)) // a NaN phase reads the first point
        return table[0];
    const int i = scaled < 1023.0 ? (int) scaled : 1023;
    return (float) (table[i] + (table[i + 1] - table[i]) * (scaled - i));
}
} // namespace

//==============================================================================
int PinecrestPartModule::beginNote (int voice, bool legato) noexcept
{
    const int from = (legato && heldNotes > 0 && lastVoice >= 0 && lastVoice != voice) ? lastVoice : -1;
    ++heldNotes;
    lastVoice = voice;
    return from;
}

//==============================================================================
ModuleInfo makePinecrestOscInfo()
{
    auto info = pinecrestModuleInfo ("osc", "Oscillator", soundGeneration, 0);
    info.description =
        "One Pinecrest oscillator: two of the 30 waves (A and B) at their own ranges, crossfaded by Mix, with the "
        "symmetry warp, Detune and Spread (three copies). Pitch Mod takes the matrix's pitch rows, Amp Mod its level "
        "factor. Voices and Glide are the plugin's.";
    info.ports = { PortInfo::controlIn ("pitchIn", "Pitch Mod"), PortInfo::controlIn ("symIn", "Sym Mod"),
                   PortInfo::controlIn ("ampIn", "Amp Mod"), PortInfo::audioOut ("audioOut", "Audio Out") };
    const auto waves = namesOf (a3WaveNames);
    const auto ranges = namesOf (a3RangeNames);
    auto rangeA = ParamInfo::makeStepped ("rangeA", "Range A", ranges, 2, 0);
    auto rangeB = ParamInfo::makeStepped ("rangeB", "Range B", ranges, 2, 1);
    // The options are indexed from 0, so the default 23 means 24 voices once voiceCount adds 1.
    // The count is refreshed at note events and resets rather than per sample.
    auto voices = ParamInfo::makeStepped ("voices", "Voices", pinecrestVoiceChoices(), 23, 3);
    voices.modulatable = false;
    auto bend = knob ("glideBend", "Bend", -48, 48, 0, 2, "st");
    bend.interval = 1.0f;
    info.params = { choice ("waveA", "Wave A", waves, 2, 0, 2),
                    rangeA,
                    choice ("which", "Osc", { "Osc 1", "Osc 2" }, 0, 0, 2),
                    choice ("waveB", "Wave B", waves, 3, 1, 2),
                    rangeB,
                    knob ("mix", "Mix", 0, 1, 0.5f, 1),
                    knob ("detune", "Detune", -100, 100, 0, 1, "ct"),
                    knob ("spread", "Spread", 0, 50, 0, 2, "ct"),
                    choice ("glideMode", "Glide", namesOf (a3GlideModeNames), 0, 2, 1),
                    knob ("glideTime", "Glide Time", 0.001f, 4, 0.03f, 2, "s", true),
                    bend,
                    voices,
                    legatoParam (3) };
    return info;
}

double PinecrestOscModule::detuneSemitones (double cents) noexcept
{
    const double sign = cents < 0.0 ? -1.0 : 1.0;
    return sign * std::floor (std::abs (finiteOr (cents, 0.0)) * 10.0 + 0.000001) * 4.015 / 10.0 / 100.0;
}

int PinecrestOscModule::voiceCount() const noexcept { return juce::jlimit (1, maxVoices, (int) param (voices) + 1); }

// Only prepare forgets lastNote. After a plain reset, a glide can still start from the note played
// before it, while the first note after prepare has nothing to glide from.
void PinecrestOscModule::prepare (double rate)
{
    sampleRate = rate;
    waves = getBandLimitedWaves (rate);
    records.fill (Voice {});
    limiter.reset();
    limiter.setVoiceCount (voiceCount());
    forgetNotes();
    lastNote = -1.0;
}

void PinecrestOscModule::reset()
{
    records.fill (Voice {});
    limiter.reset();
    limiter.setVoiceCount (voiceCount());
    forgetNotes();
}

void PinecrestOscModule::noteOn (int voice, int note, bool)
{
    if (! validVoice (voice))
        return;
    auto& v = records[(size_t) voice];
    const int g = (int) param (glideMode);
    // This has to be read before beginNote, which raises heldNotes. Otherwise mode 1, which glides
    // only while another note is held, would see the new note itself as held.
    const bool glide = (g == 2 || (g == 1 && heldNotes > 0)) && lastNote > 0.0;
    const double time = juce::jmax ((double) param (glideTime), 0.0001);
    const int from = beginNote (voice, param (legato) >= 0.5f);
    if (from >= 0)
    {
        // The whole record is copied, phases and control counter included, so the waveform runs on
        // without a jump. The new target is picked up when the copied counter next reaches 0, at
        // most 15 samples later. The glide starts from the pitch reached so far, not from the
        // previous note's target.
        v = records[(size_t) from];
        v.target = note;
        v.glideRate = glide ? std::abs (note - v.pitch) / time : 0.0;
        if (v.glideRate == 0.0)
            v.pitch = note;
    }
    else
    {
        v = Voice {};
        v.target = note;
        // Mode 3 ignores the previous note and starts at an offset from the new one. A bend of -12
        // with a time of 0.03 s starts an octave below and climbs at 400 semitones per second.
        if (g == 3)
        {
            v.pitch = note + param (glideBend);
            v.glideRate = std::abs (param (glideBend)) / time;
        }
        else if (glide)
        {
            v.pitch = lastNote;
            v.glideRate = std::abs (note - lastNote) / time;
        }
        else
        {
            v.pitch = note;
        }
    }
    lastNote = note;
    limiter.noteOn (voice);
    limiter.setVoiceCount (voiceCount());
}

void PinecrestOscModule::noteOff (int voice)
{
    // endNote comes ahead of the check, so the early return for a voice the limiter no longer
    // holds does not skip the note bookkeeping.
    endNote();
    if (! validVoice (voice) || ! limiter.isHeld (voice))
        return;
    limiter.noteOff (voice);
    limiter.setVoiceCount (voiceCount());
}

void PinecrestOscModule::resetVoice (int voice)
{
    if (! validVoice (voice))
        return;
    records[(size_t) voice] = Voice {};
    limiter.resetVoice (voice);
    limiter.restoreGain (voice);
}

void PinecrestOscModule::updateControls (Voice& v, const StereoFrame* in) noexcept
{
    // The glide is linear in semitones. From 60 to 72 in 0.5 s the rate is 24 per second, so at 48
    // kHz each control step moves 24 * 16 / 48000 = 0.008 semitones. The last step lands exactly
    // on the target instead of passing it, and a zero rate then ends the glide.
    if (v.glideRate > 0.0)
    {
        const double step = v.glideRate * controlStep / sampleRate;
        const double distance = v.target - v.pitch;
        if (step >= std::abs (distance))
        {
            v.pitch = v.target;
            v.glideRate = 0.0;
        }
        else
        {
            v.pitch += distance > 0.0 ? step : -step;
        }
    }
    const int iA = juce::jlimit (0, 4, (int) param (rangeA)), iB = juce::jlimit (0, 4, (int) param (rangeB));
    // Both waves run from one phase at the lower of the two ranges, and the other wave reads it at
    // a whole multiple. With A at index 2 and B at 4, t is 2 and the multipliers are 1 and 4.
    // Because they are whole powers of two, both waves wrap cleanly when the shared phase does.
    // Index 2 is the range that leaves the note's frequency unchanged.
    const int t = juce::jmin (iA, iB);
    v.multiplierA = 1 << (iA - t);
    v.multiplierB = 1 << (iB - t);

    const double p = finiteOr (in[pitchIn].left, 0.0);
    const double semitones = pitchModSemitones (p) + getPitchBendSemitones() + v.pitch + detuneSemitones (param (detune));
    double base = noteToFrequency (semitones) * std::pow (2.0, t - 2);
    if (! (base >= 0.0 && base < 1.0e7)) // a non-finite pitch counts as 0 Hz
        base = 0.0;
    const int wA = juce::jlimit (0, original::numWaves - 1, (int) param (waveA));
    const int wB = juce::jlimit (0, original::numWaves - 1, (int) param (waveB));
    if (waves != nullptr)
    {
        // Each wave picks its band by its own sounding frequency, multiplier included. Using the
        // shared base for both would give the higher wave a table with too many harmonics.
        v.tableA = bandLimitedTable (waves, wA, bandIndex (v.multiplierA * base));
        v.tableB = bandLimitedTable (waves, wB, bandIndex (v.multiplierB * base));
    }
    // The limits keep the warp point away from 0 and 1, where read would divide by zero. An input
    // of 0 gives 0.48985, and an input of -1 would give 0.00785 and is held at 0.026.
    const double symmetry = juce::jlimit (0.026, 0.974, 0.48985 + 0.482 * finiteOr (in[symIn].left, 0.0));
    // An unpatched Amp Mod counts as full level. Reading it as an ordinary input value of 0 would
    // mute the oscillator.
    const double level = inputConnected[ampIn] ? finiteOr (in[ampIn].left, 0.0) : 1.0;
    v.ramp.aim ({ base / sampleRate, symmetry, level });
}

// Returns one sample and moves the given phase on, so it must be called once per copy and sample.
// The warp puts the first half of the wave into the part of the cycle before s: with s = 0.25,
// phase 0.125 reads the wave at 0.25 and phase 0.625 reads it at 0.75.
double PinecrestOscModule::read (const Voice& v, double& phase, double increment) const noexcept
{
    if (! (phase >= 0.0 && phase < 1.0))
        phase = 0.0;
    const double s = v.ramp.value[1];
    const double w = phase < s ? 0.5 * phase / s : 0.5 + 0.5 * (phase - s) / (1.0 - s);
    const double m = param (mix);
    const auto frac = [] (double x) { return x - std::floor (x); };
    // A wave with no weight is not looked up. Its 0 does no harm in the final crossfade: at mix 0
    // the formula leaves a, and at mix 1 it leaves b.
    const double a = m < 1.0 ? readTable (v.tableA, frac (v.multiplierA * w)) : 0.0;
    const double b = m > 0.0 ? readTable (v.tableB, frac (v.multiplierB * w)) : 0.0;
    phase += increment;
    if (phase >= 1.0)
        phase -= std::floor (phase);
    return (b - a) * m + a;
}

void PinecrestOscModule::processVoice (int voice, const StereoFrame* in, StereoFrame* out)
{
    auto& v = records[(size_t) voice];
    // A counter of 0 makes the first sample of a fresh record compute its targets before anything
    // is read from the ramp.
    if (v.counter == 0)
        updateControls (v, in);
    v.counter = (v.counter + 1) % controlStep;

    // The increment is taken before the ramp advances, and so is the symmetry inside read. The
    // level further down is taken after it. Moving advance would shift these against each other by
    // one sample.
    const double i = v.ramp.value[0], sp = param (spread);
    double u;
    if (sp <= 0.000001)
    {
        u = read (v, v.phase[0], i);
    }
    else
    {
        const bool second = param (which) >= 0.5f;
        // The factors set how far the two outer copies sit from the centre, and they differ
        // between the oscillators. At Spread 50 with Osc 1 the copies run at 0.9496 and 1.0474
        // times the centre increment. The three are summed at half weight, while the single copy
        // above plays at full weight.
        const double k2 = second ? -0.0011704 : -0.001008, k3 = second ? 0.0010982 : 0.000948;
        u = (read (v, v.phase[0], i) + read (v, v.phase[1], i * (1.0 + sp * k2)) + read (v, v.phase[2], i * (1.0 + sp * k3)))
            * 0.5;
    }
    v.ramp.advance();
    const float y = (float) (limiter.gain (voice, sampleRate) * v.ramp.value[2] * u);
    out[0] = { y, y };
}

//==============================================================================
ModuleInfo makePinecrestDriveInfo()
{
    auto info = pinecrestModuleInfo ("drive", "Balance & Drive", effects, 5);
    info.description = "Where Pinecrest's two oscillators meet: Balance crossfades Osc 1 and Osc 2, then the measured "
                       "'Hard' drive saturates them on their way into the filter.";
    info.ports = { PortInfo::audioIn ("osc1In", "Osc 1 In"), PortInfo::audioIn ("osc2In", "Osc 2 In"),
                   PortInfo::audioOut ("audioOut", "Audio Out") };
    info.params = { knob ("balance", "Balance", 0, 1, 0.5f, 0), knob ("drive", "Drive", 0, 1, 0, 0) };
    return info;
}

// Works on the left channels only and sends the same value to both sides. At Balance 0.5 each
// oscillator enters the curve at 0.5 * 0.35 = 0.175 of its level.
StereoFrame PinecrestDriveModule::step (const StereoFrame* in) noexcept
{
    const double b = param (balance);
    const double x = (in[1].left * b + (1.0 - b) * in[0].left) * 0.35;
    double y;
    if (modulation[(size_t) drive] != 0.0f)
    {
        // Under modulation every voice and sample may ask for another
        // curve: the point is worked out directly instead of rebuilding
        // the whole table on the audio thread.
        const double amount = param (drive);
        // The last curve is kept, so a modulated amount that holds still costs nothing extra.
        if (amount != curveDrive)
        {
            curveDrive = amount;
            curve = PinecrestDriveCurve (amount);
        }
        y = curve.shape (x);
    }
    else
    {
        const float d = knobs[(size_t) drive];
        // The table depends on the unmodulated knob alone and is rebuilt when that moves, then
        // shared by the samples that follow.
        if (d != builtFor)
        {
            builtFor = d;
            table.prepare (d);
        }
        y = table.process (x);
    }
    const float out = (float) y;
    return { out, out };
}

//==============================================================================
ModuleInfo makePinecrestFilterInfo()
{
    auto info = pinecrestModuleInfo ("filter", "Filter", filters, 1);
    info.description =
        "Pinecrest's smooth filter: the original's Chamberlin state-variable filter with its cutoff and resonance "
        "laws, LP24+ being the two-stage 'alternative design'. Env Depth moves the cutoff toward 20 kHz (+) or toward "
        "the bottom (-) with the Env In.";
    info.ports = { PortInfo::audioIn ("audioIn", "Audio In"), PortInfo::controlIn ("envIn", "Env In"),
                   PortInfo::controlIn ("cutIn", "Cutoff Mod"), PortInfo::controlIn ("resIn", "Reso Mod"),
                   PortInfo::audioOut ("audioOut", "Audio Out") };
    info.params = { choice ("type", "Type", namesOf (a3FilterTypeNames), 0, 0, 2),
                    knob ("cutoff", "Cutoff", 40, 20000, 20000, 0, "Hz", true),
                    knob ("resonance", "Resonance", 0, 1, 0, 0),
                    knob ("envDepth", "Env Depth", -1, 1, 0, 0),
                    legatoParam (1) };
    return info;
}

void PinecrestFilterModule::prepare (double rate)
{
    sampleRate = rate;
    reset();
}

void PinecrestFilterModule::reset()
{
    records.fill (Voice {});
    forgetNotes();
}

void PinecrestFilterModule::resetVoice (int voice)
{
    if (validVoice (voice))
        records[(size_t) voice] = Voice {};
}

// A legato note takes over the filter memory and the running ramp of the sounding voice. Otherwise
// a voice still marked active keeps its filter memory, which avoids a break in its tail, and only
// its control timing starts over. An inactive voice begins from a blank record.
void PinecrestFilterModule::noteOn (int voice, int, bool)
{
    if (! validVoice (voice))
        return;
    auto& v = records[(size_t) voice];
    const int from = beginNote (voice, param (legato) >= 0.5f);
    if (from >= 0)
    {
        v = records[(size_t) from];
        v.active = true;
        return;
    }
    if (! v.active)
        v = Voice {};
    v.counter = 0;
    v.ramp.first = true;
    v.active = true;
}

void PinecrestFilterModule::processVoice (int voice, const StereoFrame* in, StereoFrame* out)
{
    auto& v = records[(size_t) voice];
    if (v.counter == 0)
    {
        // Cutoff becomes a position where 78.125 Hz is 0, 20 kHz is 1 and an octave is 0.125. At
        // 1250 Hz the position is 0.5. A full envelope with depth 0.5 moves it half of the way
        // left to 1, to 0.75 or 5000 Hz. With depth -0.5 it is halved to 0.25, or 312.5 Hz. Cutoff
        // Mod is added before this, so the envelope works from the modulated position.
        double p = std::log2 (juce::jmax ((double) param (cutoff), 1.0) / 78.125) * 0.125
                   + finiteOr (in[cutIn].left, 0.0);
        const double depth = param (envDepth);
        const double g = depth * finiteOr (in[envIn].left, 0.0);
        p = depth >= 0.0 ? g * (1.0 - p) + p : (g + 1.0) * p;
        const double f = cutoffCoefficient (p, sampleRate);
        // Reso Mod scales the knob instead of adding to it: an input of 1 doubles the resonance,
        // -1 removes it, and a knob at 0 stays at 0. The squared term then falls from 1 at k = 0
        // to 0.01 at k = 1.
        const double k = juce::jlimit (0.0, 1.0, param (resonance) * (finiteOr (in[resIn].left, 0.0) + 1.0));
        const double q = (1.0 - k * 0.9) * (1.0 - k * 0.9);
        v.ramp.aim ({ f, q, k });
        // The self-oscillating LP24+ driven hot runs away within a second;
        // it starts again from rest and the voice plays on.
        if (v.filter.hasRunAway())
            v.filter.clear();
    }
    v.counter = (v.counter + 1) % controlStep;
    v.ramp.advance();
    double y = v.filter.process (juce::jlimit (0, 4, (int) param (type)), finiteOr (in[audioIn].left, 0.0),
                                 v.ramp.value[0], v.ramp.value[1], v.ramp.value[2]);
    // The check above runs only on control steps. This one catches a non-finite result on the very
    // sample it appears, before it can reach later modules or stay in the filter's memory.
    if (! std::isfinite (y))
    {
        v.filter.clear();
        y = 0.0;
    }
    out[0] = { (float) y, (float) y };
}

//==============================================================================
ModuleInfo makePinecrestEnvInfo()
{
    auto info = pinecrestModuleInfo ("env", "Envelope", utilities, 2);
    info.description =
        "Pinecrest's envelope: attack, decay, sustain and release with the original's curves, plus Fade - while a "
        "key is held the sustain drifts up (+) or down (-), faster the further from 0. Env Out is 0..1; Ctrl Out is "
        "the level the matrix and filter read (before the sample's step, as in the plugin). Legato continues the "
        "sounding note's envelope.";
    info.ports = { PortInfo::controlOut ("envOut", "Env Out"), PortInfo::controlOut ("ctrlOut", "Ctrl Out") };
    info.params = { knob ("attack", "Attack", 0.001f, 10, 0.001f, 0, "s", true),
                    knob ("decay", "Decay", 0.001f, 10, 0.001f, 0, "s", true),
                    knob ("sustain", "Sustain", 0, 1, 1, 0),
                    knob ("fade", "Fade", -10, 10, 0, 0),
                    knob ("release", "Release", 0.001f, 10, 0.001f, 0, "s", true),
                    legatoParam (1) };
    return info;
}

// Gives the envelopes a working sample rate from construction on. prepare replaces it with the
// real one.
PinecrestEnvModule::PinecrestEnvModule()
{
    for (auto& e : state.voices)
        e.prepare (44100.0);
}

PinecrestEnvelopeParams PinecrestEnvModule::settings() const noexcept
{
    return { param (attack), param (decay), param (sustain), param (fade), param (release) };
}

void PinecrestEnvModule::prepare (double rate)
{
    sampleRate = rate;
    for (auto& e : state.voices)
    {
        e.prepare (rate);
        e.silence();
    }
    forgetNotes();
}

void PinecrestEnvModule::reset()
{
    for (auto& e : state.voices)
        e.silence();
    forgetNotes();
}

void PinecrestEnvModule::resetVoice (int voice)
{
    if (validVoice (voice))
        state.voices[(size_t) voice].silence();
}

void PinecrestEnvModule::noteOn (int voice, int, bool)
{
    if (! validVoice (voice))
        return;
    auto& e = state.voices[(size_t) voice];
    const int from = beginNote (voice, param (legato) >= 0.5f);
    if (from >= 0)
    {
        // Copying stage and level without calling start lets the new voice carry on where the old
        // one stands, with no second attack.
        e = state.voices[(size_t) from];
        return;
    }
    // An idle voice enters start from zero. One that is still in a stage, such as a release,
    // enters with the level it has.
    if (e.stage == 0)
        e.level = 0.0;
    e.start (settings());
}

void PinecrestEnvModule::noteOff (int voice)
{
    endNote();
    if (validVoice (voice))
        state.voices[(size_t) voice].noteOff (settings());
}

void PinecrestEnvModule::processVoice (int voice, const StereoFrame*, StereoFrame* out)
{
    auto& e = state.voices[(size_t) voice];
    // The level is saved before process changes it, so Ctrl Out trails Env Out by one sample.
    const float before = (float) e.level;
    const float after = (float) e.process (settings());
    out[0] = { after, 0.0f };
    out[1] = { before, 0.0f };
}

// Uses the plain knob value, without modulation, and adds a margin: a release of 10 s reports
// 10.15 s.
double PinecrestEnvModule::getReleaseSeconds() const { return knobs[(size_t) release] * 1.01 + 0.05; }

//==============================================================================
ModuleInfo makePinecrestLfoInfo()
{
    auto info = pinecrestModuleInfo ("lfo", "LFO", utilities, 3);
    info.description = "Pinecrest's LFO, restarting with every note: six waves (Noise and S&H at 8 values per cycle), a "
                       "rate or a tempo sync, and an attack fading it in. Speed Mod changes the rate by up to 4 octaves "
                       "each way (the matrix's LFO 1 Speed).";
    info.ports = { PortInfo::controlIn ("speedIn", "Speed Mod"), PortInfo::controlOut ("lfoOut", "LFO Out"),
                   PortInfo::controlOut ("ctrlOut", "Ctrl Out") };
    info.params = { choice ("wave", "Wave", namesOf (a3LfoWaveNames), 1, 0, 2),
                    knob ("rate", "Rate", 0.01f, 32, 1, 0, "Hz", true),
                    knob ("attack", "Attack", 0, 10, 0, 0, "s"),
                    ParamInfo::makeStepped ("sync", "Sync", namesOf (a3SyncNames), 0, 0),
                    legatoParam (1) };
    return info;
}

// Index 0 means free running at the knob's rate. Otherwise the tempo is turned into beats per
// second and divided by the beats of one cycle: at 120 bpm, a division of 4 beats gives 0.5 Hz. A
// non-finite tempo counts as 120.
double PinecrestLfoModule::rateHz (int syncIndex, double knobHz, double bpm) noexcept
{
    if (syncIndex < 1)
        return knobHz;
    return finiteOr (bpm, 120.0) / 60.0 / syncDivisionBeats (juce::jmin (syncIndex, 39));
}

void PinecrestLfoModule::prepare (double rate)
{
    sampleRate = rate;
    reset();
}

void PinecrestLfoModule::reset()
{
    // The note counter runs on, so notes after a reset still differ.
    const auto counter = state.noteCounter;
    state.reset();
    state.noteCounter = counter;
    std::fill (std::begin (previous), std::end (previous), 0.0f);
    forgetNotes();
}

void PinecrestLfoModule::noteOn (int voice, int, bool)
{
    if (! validVoice (voice))
        return;
    const int from = beginNote (voice, param (legato) >= 0.5f);
    if (from >= 0)
    {
        // Generator, rate and last output move together. Leaving out the last output would make
        // Ctrl Out jump for one sample. No new seed is drawn here, so the counter stays put.
        state.lfos[(size_t) voice] = state.lfos[(size_t) from];
        state.rates[(size_t) voice] = state.rates[(size_t) from];
        previous[voice] = previous[from];
        return;
    }
    // Each fresh note gets its own seed from the counter. The addition is done unsigned because
    // signed overflow is undefined in C++, while unsigned arithmetic wraps.
    const auto c = (std::uint32_t) state.noteCounter;
    state.lfos[(size_t) voice].seed ((std::int32_t) (c + 1u));
    state.noteCounter = (std::int32_t) (c + 1u);
    state.rates[(size_t) voice] = {};
    previous[voice] = 0.0f;
}

void PinecrestLfoModule::processVoice (int voice, const StereoFrame* in, StereoFrame* out)
{
    auto& r = state.rates[(size_t) voice];
    if (r.controlCounter == 0)
    {
        // One unit of Speed Mod is four octaves: 1 multiplies the rate by 16, and -0.5 divides it
        // by 4. The clamp keeps the power finite. The result holds for 16 samples, whereas wave
        // and attack are read on each one.
        const double s = juce::jlimit (-8.0, 8.0, finiteOr (in[0].left, 0.0));
        r.rate = rateHz ((int) param (sync), param (rate), tempo) * std::pow (2.0, 4.0 * s);
    }
    r.controlCounter = (r.controlCounter + 1) % controlStep;
    const float value = state.lfos[(size_t) voice].process ((int) param (wave), r.rate, param (attack), 1.0 / sampleRate);
    out[0] = { value, 0.0f };
    out[1] = { previous[voice], 0.0f };
    previous[voice] = value;
}

//==============================================================================
ModuleInfo makePinecrestMatrixInfo()
{
    auto info = pinecrestModuleInfo ("matrix", "Mod Matrix", utilities, 4);
    info.description = "Pinecrest's modulation matrix: 11 rows of source, destination and amount, the CRT screen of the "
                       "plugin. Note, velocity, wheels and pressure are built in; patch the two envelopes and the LFO "
                       "into its inputs. Rows 1-8 can be modulated by rows aimed at Matrix Depth 1-8. Amp outputs are "
                       "gain factors (1 = no change).";
    info.ports = { PortInfo::controlIn ("ampEnvIn", "Amp Env"),       PortInfo::controlIn ("filterEnvIn", "Filter Env"),
                   PortInfo::controlIn ("lfoIn", "LFO"),              PortInfo::controlOut ("osc1Amp", "Osc 1 Amp"),
                   PortInfo::controlOut ("osc1Pitch", "Osc 1 Pitch"), PortInfo::controlOut ("osc1Sym", "Osc 1 Sym"),
                   PortInfo::controlOut ("osc2Amp", "Osc 2 Amp"),     PortInfo::controlOut ("osc2Pitch", "Osc 2 Pitch"),
                   PortInfo::controlOut ("osc2Sym", "Osc 2 Sym"),     PortInfo::controlOut ("cutoff", "Cutoff"),
                   PortInfo::controlOut ("resonance", "Resonance"),   PortInfo::controlOut ("mainAmp", "Main Amp"),
                   PortInfo::controlOut ("mainPitch", "Main Pitch"),  PortInfo::controlOut ("lfoSpeed", "LFO Speed") };
    const auto sources = namesOf (a3MatrixSourceNames);
    const auto destinations = namesOf (a3MatrixDestNames);
    // Every row adds source, amount and destination in this order, and processVoice relies on it:
    // row i, counted from 0, sits at 3 * i, 3 * i + 1 and 3 * i + 2. Another parameter per row
    // would mean changing that stride too.
    for (int n = 1; n <= PinecrestMatrixModule::numRows; ++n)
    {
        const juce::String k (n);
        info.params.push_back (choice (("src" + k).toRawUTF8(), ("Source " + k).toRawUTF8(), sources, 0, n - 1, 2));
        info.params.push_back (ParamInfo::makeRangeEnd ("amt" + k, "Amount", -100, 100, 0, n - 1, "%"));
        info.params.push_back (choice (("dst" + k).toRawUTF8(), ("Dest " + k).toRawUTF8(), destinations, 0, n - 1, 2));
    }
    return info;
}

void PinecrestMatrixModule::noteOn (int voice, int note, bool)
{
    if (validVoice (voice))
        notes[voice] = note;
}

void PinecrestMatrixModule::setVelocity (int voice, float velocity)
{
    // Velocity is stored as a whole MIDI step: 0.5 becomes 63.5, which the default rounding mode
    // takes to 64.
    if (validVoice (voice))
        velocities[voice] = juce::jlimit (0, 127, (int) std::nearbyint (finiteOr (velocity, 0.0) * 127.0));
}

void PinecrestMatrixModule::processVoice (int voice, const StereoFrame* in, StereoFrame* out)
{
    // Note 63 is the centre and 48 semitones are one unit, so note 111 gives 1 and note 15 gives
    // -1.
    const double noteValue = (notes[voice] - 63) / 48.0;
    // The order follows the source index of each row. Entry 0 is the unused source, entries 1 and
    // 2 both carry the note, and entry 10 is a constant 1. Velocity is spread over -1 to 1.
    // Without controllers, the three entries that need them read 0.
    const double sources[11] = { 0.0,
                                 noteValue,
                                 noteValue,
                                 velocities[voice] * 2.0 / 127.0 - 1.0,
                                 controllers != nullptr ? controllers->pressure : 0.0,
                                 controllers != nullptr ? controllers->bend : 0.0,
                                 controllers != nullptr ? controllers->modWheel : 0.0,
                                 finiteOr (in[ampEnvIn].left, 0.0),
                                 finiteOr (in[filterEnvIn].left, 0.0),
                                 finiteOr (in[lfoIn].left, 0.0),
                                 1.0 };
    int src[numRows], dst[numRows];
    double amount[numRows];
    for (int i = 0; i < numRows; ++i)
    {
        src[i] = juce::jlimit (0, 10, (int) param (3 * i));
        amount[i] = param (3 * i + 1) / 100.0;
        dst[i] = juce::jlimit (0, 19, (int) param (3 * i + 2));
    }
    // Destinations 11 to 18 are gathered in a pass of their own, so a row may change the depth of
    // one above or below it. With row 1 at 0 % and row 9 sending the constant source at 50 % to
    // destination 11, row 1 works at 0.5. These rows use their own amount as set, so depth changes
    // do not chain.
    double depth[8] {};
    for (int i = 0; i < numRows; ++i)
        if (src[i] != 0 && dst[i] >= 11 && dst[i] <= 18)
            depth[dst[i] - 11] += amount[i] * sources[src[i]];

    double values[numOutputs] {};
    // The amp outputs are products and start at 1, while the others are sums and start at 0. Two
    // rows that each give b = 0.5 raise an amp to 1.5 * 1.5 = 2.25, but a pitch to 1.0.
    values[osc1Amp] = values[osc2Amp] = values[mainAmp] = 1.0;
    for (int i = 0; i < numRows; ++i)
    {
        if (src[i] == 0 || dst[i] == 0 || (dst[i] >= 11 && dst[i] <= 18))
            continue;
        // Only the first eight rows have a depth entry, and the index test keeps rows 9 to 11 from
        // reading past the array.
        const double b = (amount[i] + (i < 8 ? depth[i] : 0.0)) * sources[src[i]];
        switch (dst[i])
        {
            case 1: values[osc1Amp] *= 1.0 + b; break;
            case 2: values[osc1Pitch] += b; break;
            case 3: values[osc1Sym] += b; break;
            case 4: values[osc2Amp] *= 1.0 + b; break;
            case 5: values[osc2Pitch] += b; break;
            case 6: values[osc2Sym] += b; break;
            case 7: values[cutoff] += b; break;
            case 8: values[resonance] += b; break;
            case 9: values[mainAmp] *= 1.0 + b; break;
            case 10: values[mainPitch] += b; break;
            default: values[lfoSpeed] += b; break;
        }
    }
    // Values go out by index, so the output constants must keep the order of the module's output
    // ports.
    for (int k = 0; k < numOutputs; ++k)
        out[k] = { (float) values[k], 0.0f };
}

//==============================================================================
ModuleInfo makePinecrestAmpInfo()
{
    auto info = pinecrestModuleInfo ("amp", "Amp", utilities, 6);
    info.description = "Pinecrest's voice amplifier: the amp envelope, the velocity (Velocity sets how much it matters, "
                       "with the original's curve) and the matrix's Main Amplitude factor.";
    info.ports = { PortInfo::audioIn ("audioIn", "Audio In"), PortInfo::controlIn ("envIn", "Env In"),
                   PortInfo::controlIn ("ampIn", "Amp Mod"), PortInfo::audioOut ("audioOut", "Audio Out") };
    info.params = { knob ("velocity", "Velocity", 0, 1, 0.73f, 0) };
    return info;
}

void PinecrestAmpModule::noteOn (int voice, int, bool)
{
    if (! validVoice (voice))
        return;
    auto& v = records[(size_t) voice];
    // Makes the note's first sample take a fresh Amp Mod reading. The velocity is left alone, so
    // setVelocity may come before or after this call.
    v.counter = 0;
    v.level = PinecrestControlRamp<1> { { 1.0 } };
}

void PinecrestAmpModule::setVelocity (int voice, float velocity)
{
    if (validVoice (voice))
        records[(size_t) voice].velocity =
            juce::jlimit (0, 127, (int) std::nearbyint (finiteOr (velocity, 0.0) * 127.0));
}

void PinecrestAmpModule::processVoice (int voice, const StereoFrame* in, StereoFrame* out)
{
    auto& v = records[(size_t) voice];
    if (v.counter == 0)
        v.level.aim ({ inputConnected[ampIn] ? finiteOr (in[ampIn].left, 0.0) : 1.0 });
    v.counter = (v.counter + 1) % controlStep;
    // Velocity only lowers the gain: 127 leaves it at 1. With the default 0.73, velocity 64 gives
    // 1 - 0.73 * 0.496 = 0.638, and velocity 0 still lets 0.27 through. The envelope is applied
    // sample by sample, while the Amp Mod factor goes through the ramp to smooth its 16-sample
    // steps.
    v.level.advance();
    const double gain =
        finiteOr (in[envIn].left, 0.0) * (1.0 - param (0) * (1.0 - v.velocity / 127.0)) * v.level.value[0];
    out[0] = { (float) (in[audioIn].left * gain), (float) (in[audioIn].right * gain) };
}

//==============================================================================
ModuleInfo makePinecrestChorusInfo()
{
    auto info = pinecrestModuleInfo ("chorus", "Chorus", effects, 7);
    info.description = "Pinecrest's chorus as measured: one delay line, two triangle-swept taps per side at 1.0 / 0.7 / "
                       "1.3 / 1.0 times Rate. It is what washes the filter sweeps out.";
    info.ports = { PortInfo::audioIn ("audioIn", "Audio In"), PortInfo::audioOut ("audioOut", "Audio Out") };
    info.params = { knob ("wet", "Wet", 0, 1, 0.6f, 0), knob ("time", "Time", 0.01f, 6, 2, 0, "ms", true),
                    knob ("rate", "Rate", 0.02f, 4, 0.5f, 0, "Hz", true) };
    return info;
}

void PinecrestChorusModule::prepare (double rate)
{
    sampleRate = rate;
    chorus.prepare (rate);
    // The qualified name is needed because the argument rate hides the parameter index of the same
    // name.
    chorus.reset (param (PinecrestChorusModule::rate));
}

void PinecrestChorusModule::reset() { chorus.reset (param (rate)); }

void PinecrestChorusModule::process (const StereoFrame* in, StereoFrame* out)
{
    // The input is averaged to mono. left carries it in and is overwritten with the left output,
    // while right serves for output only.
    float left = (in[0].left + in[0].right) * 0.5f, right = 0.0f;
    chorus.process (&left, &right, 1, param (wet), param (time), param (rate));
    out[0] = { left, right };
}

//==============================================================================
ModuleInfo makePinecrestOutputInfo()
{
    auto info = pinecrestModuleInfo ("output", "Output", effects, 8);
    info.description = "The end of Pinecrest's chain: Volume in the original's 0.2 dB steps, the 9.6 Hz DC blocker and "
                       "the output limiter.";
    info.ports = { PortInfo::audioIn ("audioIn", "Audio In"), PortInfo::audioOut ("audioOut", "Audio Out") };
    info.params = { knob ("volume", "Volume", -18.2f, 18, 0, 0, "dB") };
    return info;
}

void PinecrestOutputModule::prepare (double rate)
{
    sampleRate = rate;
    limiter.prepare (rate);
    limiter.envelope = 0.0;
    // Turns the blocker's corner into a feedback factor for this sample rate: at 48 kHz it is 1 -
    // 60.13 / 48000 = 0.99875. The corner is 60.13 / (2 * pi), about 9.6 Hz, and stays there at
    // other rates.
    dcCoefficient = 1.0 - 60.130083389708645 / rate;
    reset();
}

void PinecrestOutputModule::reset()
{
    // Clears the blocker's history only. The limiter's envelope is zeroed in prepare, not here.
    inPrevious[0] = inPrevious[1] = outPrevious[0] = outPrevious[1] = 0.0;
}

void PinecrestOutputModule::process (const StereoFrame* in, StereoFrame* out)
{
    const float volume = param (0);
    // The bottom of the knob is silence instead of -18.2 dB, with a small margin for float
    // rounding. Above it the usual law applies: 6 dB gives about 1.995.
    const double g = volume <= -18.19f ? 0.0 : std::pow (10.0, volume / 20.0);
    float y[2];
    const float x[2] = { in[0].left, in[0].right };
    for (int side = 0; side < 2; ++side)
    {
        // A non-finite sample is silence for that sample, never a state.
        const double gained = std::isfinite (x[side]) ? x[side] * g : 0.0;
        // Passes on changes and lets a constant offset fade, since equal neighbouring inputs
        // cancel and the old output shrinks by the coefficient. The output must be worked out
        // before inPrevious is overwritten, or the difference would be 0 each time.
        outPrevious[side] = dcCoefficient * outPrevious[side] + (gained - inPrevious[side]);
        inPrevious[side] = gained;
        y[side] = (float) outPrevious[side];
    }
    // Both sides reach the limiter in one call, after the blocker, so a constant offset that has
    // faded no longer takes up its headroom.
    limiter.process (&y[0], &y[1], 1);
    out[0] = { y[0], y[1] };
}

// Inside the namespace so the builders and classes need no qualification.
BRIMVALE_REGISTER_MODULE (PinecrestOscModule, makePinecrestOscInfo)
BRIMVALE_REGISTER_MODULE (PinecrestDriveModule, makePinecrestDriveInfo)
BRIMVALE_REGISTER_MODULE (PinecrestFilterModule, makePinecrestFilterInfo)
BRIMVALE_REGISTER_MODULE (PinecrestEnvModule, makePinecrestEnvInfo)
BRIMVALE_REGISTER_MODULE (PinecrestLfoModule, makePinecrestLfoInfo)
BRIMVALE_REGISTER_MODULE (PinecrestMatrixModule, makePinecrestMatrixInfo)
BRIMVALE_REGISTER_MODULE (PinecrestAmpModule, makePinecrestAmpInfo)
BRIMVALE_REGISTER_MODULE (PinecrestChorusModule, makePinecrestChorusInfo)
BRIMVALE_REGISTER_MODULE (PinecrestOutputModule, makePinecrestOutputInfo)
} // namespace brvl_pinecrest
