/*
 * Renders one voice of a unison oscillator per call and sums its detuned partials to stereo. The
 * pitch comes from the note, glide and FM; each partial then adds its own drift and detune, picks
 * a mip level and reads a wave that morphs from table to saw to pulse. Two paths suppress
 * aliasing: the plain one corrects the saw edges by phase, the modelled sync one measures the
 * discontinuities inside a sample and outputs one sample late. Costly results are kept per partial
 * beside the value they were made from, so a cache whose result also depends on the sample rate
 * must be cleared in prepare.
 */
#include "hosted/wavelorn/engine/LornwaveOscModule.h"

#include "hosted/wavelorn/model/ModuleFactory.h"

#include <cmath>

namespace brvl_wavelorn::wavelorn
{
using brimvale::ParamInfo;
using brimvale::PortInfo;
using brimvale::StereoFrame;

namespace
{
// Entry n is 1 / sqrt(n), which keeps the power of n unrelated partials level. It is indexed by
// the stack size, so a maxStack above 9 needs more entries.
const float stackNorm[10] = { 1.0f,       1.0f,        0.70710677f, 0.57735026f, 0.5f,
                              0.4472136f, 0.40824828f, 0.37796447f, 0.35355338f, 0.33333334f };

// The polynomial step residual of a saw edge at phase x.
inline double blepResidual (double x, double dt) noexcept
{
    // Just after the wrap the residual climbs from -1 to 0: with dt = 0.01, x = 0.005 gives -0.25.
    if (x < dt)
    {
        const double y = x / dt;
        return 2.0 * y - y * y - 1.0;
    }
    // Just before the wrap it climbs from 0 to 1, x = 0.995 giving 0.25. The two sides pull the
    // falling saw to 0 at the edge instead of letting it jump from -1 to 1.
    if (x > 1.0 - dt)
    {
        const double y = (x - 1.0) / dt;
        return y * y + 2.0 * y + 1.0;
    }
    return 0.0;
}

inline double wrap01 (double x) noexcept
{
    // A tiny negative x can round to exactly 1.0 here, which would be outside the phase range;
    // that case and non-finite values become 0.
    const double r = x - std::floor (x);
    return std::isfinite (r) && r < 1.0 ? r : 0.0;
}

// The uncorrected waveform as a function of phase, fixed for one partial and one sample. The
// modelled sync path evaluates it at several phases to measure the height of a jump.
struct WaveShape
{
    const WaveTable* table;
    int wave;
    float fraction;
    float shape, pulseWidth, formant, waveGain, pulseGain;
    int level;

    float tablePart (double x) const noexcept
    {
        // The wave is read faster inside an unchanged cycle: with formant 2, phase 0.75 reads
        // position 0.5. The pitch stays because x still wraps once per period.
        const double tx = formant != 1.0f ? std::fmod ((double) formant * x, 1.0) : x;
        float v = readWaveform (*table, wave, tx, level);
        // Wave 63 has no neighbour above it, so the blend is skipped there.
        if (fraction > 0.001f && wave < 63)
            v += (readWaveform (*table, wave + 1, tx, level) - v) * fraction;
        return v * waveGain;
    }

    float operator() (double x) const noexcept
    {
        const float v = tablePart (x);
        if (shape <= 0.0f)
            return v;
        const float t = 1.0f - 2.0f * (float) x;
        if (shape <= 0.5f)
            return v + (t - v) * 2.0f * shape;
        // The two levels are weighted to average zero: pulse width 0.25 gives +0.25 for three
        // quarters of the cycle and -0.75 for the last quarter. The step between them is 1 high at
        // any width.
        const float q = x < 1.0 - pulseWidth ? pulseWidth : pulseWidth - 1.0f;
        return t + (q * pulseGain - t) * 2.0f * (shape - 0.5f);
    }
};
} // namespace

LornwaveOscModule::LornwaveOscModule()
{
    waveTable.store (buildWaveformTables());
    driftRandom.setSeedRandomly();
    for (auto& i : idx)
        i = -1;
}

void LornwaveOscModule::cacheParameterIndices() noexcept
{
    // The slots of idx are filled by position, so the order of these ids has to match the
    // constants that name the slots.
    static const char* const ids[numIndices] = { "volume",     "fmRatio",      "mode",      "wave",    "shape",
                                                 "pulseWidth", "unison",       "detune",    "spread",  "panMode",
                                                 "drift",      "sync",         "syncRatio", "formant", "syncOut",
                                                 "initPhase",  "syncEnvAmount" };
    for (int i = 0; i < numIndices; ++i)
        idx[i] = getParameterIndex (ids[i]);
    indicesCached = true;
}

void LornwaveOscModule::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    buildWaveformTables();
    reset();
    // The mip level depends on the sample rate but its cache is keyed on the frequency alone. NaN
    // compares unequal to any frequency and so forces a new choice.
    for (auto& v : voices)
        for (auto& p : v.slots)
            p.levelCache = std::numeric_limits<double>::quiet_NaN();
}

void LornwaveOscModule::reset()
{
    randomState = randomStartValue;
    driftRandom.setSeed (24301);
}

void LornwaveOscModule::noteOn (int v, int note, bool legato)
{
    if (! indicesCached)
        cacheParameterIndices();
    const int limit = getModulatedIntParam();
    allocator.startNote (v, limit);
    glide.target[v] = (float) note;
    // With a single voice the pitch starts at the last one and glides to the note; otherwise it
    // starts on the note.
    glide.current[v] = limit == 1 && glide.dirty ? glide.last : (float) note;
    auto& voice = voices[v];
    voice.gate = true;
    // A legato note changes the pitch target but keeps phases and ramp, so the wave runs on
    // unbroken.
    if (legato)
        return;
    if (hardGate)
        voice.ramp = 1.0f;
    const float initPhase = read (iInitPhase);
    for (auto& p : voice.slots)
    {
        // The state advances for every partial, used or not, so the start
        // phases repeat after each reset.
        randomState = randomState * 1664525u + 1013904223u;
        // An init phase of 0 stands for a pseudo-random start. The upper 24 bits are used, since
        // the low bits of such a generator repeat quickly; dividing by 2^24 gives a value from 0
        // to just under 1.
        p.phase = initPhase > 0.0f ? (double) initPhase : (double) (randomState >> 8) * (1.0 / 16777216.0);
        p.blepCarry = 0.0f;
    }
    voice.syncPhase = 0.0;
}

void LornwaveOscModule::noteOff (int v)
{
    allocator.endNote (v, getModulatedIntParam());
    voices[v].gate = false;
}

// Silences the voice at once, with no fade. A drift countdown of zero makes the next rendered
// sample draw a new target.
void LornwaveOscModule::resetVoice (int v)
{
    allocator.clearVoice (v);
    auto& voice = voices[v];
    voice.gate = false;
    voice.ramp = 0.0f;
    voice.syncPhase = 0.0;
    voice.syncInHigh = false;
    for (auto& p : voice.slots)
    {
        p.phase = 0.0;
        p.blepCarry = 0.0f;
        p.driftCountdown = 0.0;
        p.driftTarget = 0.0f;
    }
}

void LornwaveOscModule::processVoice (int v, const StereoFrame* in, StereoFrame* out)
{
    if (! indicesCached)
        cacheParameterIndices();
    out[0] = {};
    auto& voice = voices[v];
    const double sr = sampleRate;

    // Runs ahead of the early return so that the allocator's fade moves on in samples that are
    // otherwise skipped.
    const float gateGain = allocator.rampVoiceGate (v, sr);
    // Leaving early needs the mute fade finished, the key up and the ramp at zero; leaving sooner
    // would cut a tail off. Phases and drift stand still meanwhile.
    if (allocator.muted[v] && gateGain <= 0.0f && ! voice.gate && voice.ramp <= 0.0f)
        return;

    const float note = glide.next (v, getModulatedFloatParam(), getModulatedIntParam() == 1, ! allocator.muted[v], sr);
    if (note != voice.noteCache)
    {
        voice.noteCache = note;
        voice.frequency = 440.0 * std::exp2 ((note - 69.0) / 12.0);
    }

    auto finite = [] (float x) { return std::isfinite (x) ? x : 0.0f; };
    const float fm = inputConnected[0] ? finite (in[0].left) : 0.0f;
    const float syncSignal = inputConnected[1] ? finite (in[1].left) : 0.0f;
    // An unconnected envelope means full level here, while the sync amount below takes it as 0, so
    // that it leaves the sync frequency alone.
    const float env = inputConnected[2] ? finite (in[2].left) : 1.0f;

    const int model = (int) read (iMode);
    const float wp = juce::jlimit (0.0f, 63.0f, read (iWave));
    float shape = juce::jlimit (0.0f, 1.0f, read (iShape));
    const float pw = juce::jlimit (pulseWidthMargin, 1.0f - pulseWidthMargin, read (iPulseWidth));
    float formant = read (iFormant);
    const bool syncOn = read (iSync) > 0.5f;
    const bool syncOut = read (iSyncOut) > 0.5f;
    const int stack = juce::jlimit (1, maxStack, (int) read (iUnison));
    const float detune = read (iDetune);
    const float spread = read (iSpread);
    const bool alternate = read (iPanMode) > 0.5f;
    const float drift = read (iDrift);
    const float fmRatio = read (iFmRatio);

    double f = (double) fmRatio * voice.frequency * (1.0 + fm);
    // With fm = -2 the frequency turns negative and the phase runs backwards if throughZeroFm is
    // set; otherwise it stops at 0.05 Hz. The limit of 0.49 sr keeps the frequency before detuning
    // under Nyquist.
    f = throughZeroFm ? juce::jlimit (-0.49 * sr, 0.49 * sr, f) : juce::jlimit (0.05, 0.49 * sr, f);

    bool syncEvent = false;
    double eventFraction = 0.0;
    if (syncOn || syncOut)
    {
        const float e = inputConnected[2] ? env : 0.0f;
        const double m = std::max (0.05, (double) read (iSyncRatio) * (1.0 + e * read (iSyncEnvAmount)));
        // Modelled sync leaves the FM out of the reset frequency; the other mode follows it.
        const double base = modelledSync ? (double) fmRatio * voice.frequency : std::abs (f);
        const double inc = base * m / sr;
        voice.syncPhase += inc;
        if (voice.syncPhase >= 1.0)
        {
            voice.syncPhase = wrap01 (voice.syncPhase);
            syncEvent = true;
            // The share of the sample left after the reset. With inc = 0.05, a phase going from
            // 0.98 to 1.03 gives 0.03 / 0.05 = 0.6, so the reset fell 0.4 into the sample.
            eventFraction = juce::jlimit (0.0, 1.0, voice.syncPhase / std::max (inc, 1e-9));
        }
        if (! std::isfinite (voice.syncPhase))
            voice.syncPhase = 0.0;
    }
    const bool edge = syncSignal > 0.5f && ! voice.syncInHigh;
    // Remembered whether or not sync is on, so that a level held high counts as one edge.
    voice.syncInHigh = syncSignal > 0.5f;

    float wg = 1.0f, pg = 1.0f;
    if (model == 0)
    {
        wg = classicWaveGain;
        pg = classicPulseGain;
        formant = 1.0f;
    }
    else if (model == 1)
    {
        formant = 1.0f;
        // Shape 0.5 is the pure saw, so neither the table nor the pulse is heard in this mode.
        shape = 0.5f;
    }
    else
        formant = std::max (formant, 0.25f);

    const WaveTable* table = waveTable.load (std::memory_order_relaxed);
    if (table == nullptr)
        table = buildWaveformTables();
    const int waveIndex = juce::jlimit (0, 63, (int) wp);
    const float waveFraction = juce::jlimit (0.0f, 1.0f, wp - (float) waveIndex);

    float sumL = 0.0f, sumR = 0.0f;
    for (int u = 0; u < stack; ++u)
    {
        auto& p = voice.slots[u];
        p.driftCountdown -= 1.0;
        if (p.driftCountdown <= 0.0)
        {
            // The target holds for 0.1 to 1 s and lies between -1 and 1, so a drift of 3 ct moves
            // the partial by at most 3 ct either way.
            p.driftTarget = 2.0f * std::min (driftRandom.nextFloat(), 0.9999999f) - 1.0f;
            const double r2 = (double) (std::uint32_t) driftRandom.nextInt() * (1.0 / 4294967296.0);
            p.driftCountdown = (0.1 + 0.9 * r2) * sr;
        }
        // Three partials sit at -1, 0 and 1. A single one is centred, which also avoids dividing
        // by stack - 1 = 0.
        const float position = stack >= 2 ? 2.0f * (float) u / (float) (stack - 1) - 1.0f : 0.0f;
        const double cents = (double) drift * p.driftTarget + (double) position * detune + p.stackOffset;
        if (cents != p.centsCache)
        {
            p.centsCache = cents;
            p.ratio = std::exp2 (cents / 1200.0);
        }
        const double fu = f * p.ratio;
        const double absFu = std::abs (fu);
        // The level follows the size of the frequency; its sign just reverses the reading
        // direction.
        if (absFu != p.levelCache)
        {
            p.levelCache = absFu;
            p.level = selectMipLevel (absFu, sr);
        }

        const WaveShape W { table, waveIndex, waveFraction, shape, pw, formant, wg, pg, p.level };
        float value;
        // A rising edge at the sync input is handled on this path even with modelled sync, because
        // it comes without a position inside the sample.
        if (! modelledSync || edge)
        {
            p.phase = wrap01 (p.phase + fu / sr);
            // Backward motion restarts from the mirrored phase, capped so that it stays below 1.
            if (syncOn && (syncEvent || edge))
                p.phase = fu < 0.0 ? std::min (1.0 - syncResetPhase, 0.999999999) : syncResetPhase;
            value = W.tablePart (p.phase);
            if (shape > 0.0f)
            {
                const double dt = absFu / sr;
                const float saw = (float) (blepResidual (p.phase, dt) - (2.0 * p.phase - 1.0));
                if (shape <= 0.5f)
                    value += (saw - value) * 2.0f * shape;
                else
                {
                    double p2 = p.phase + pw;
                    if (p2 >= 1.0)
                        p2 -= 1.0;
                    const float saw2 = (float) (blepResidual (p2, dt) - (2.0 * p2 - 1.0));
                    // Half the difference of two saws shifted by pw is the pulse of WaveShape: at
                    // pw = 0.25 it is 0.25 up to phase 0.75 and -0.75 after it. Both edges thus
                    // get their correction from the saws.
                    const float pulse = (saw - saw2) * 0.5f * pg;
                    value = saw + (pulse - saw) * 2.0f * (shape - 0.5f);
                }
            }
        }
        else
        {
            // Band-limited resets: each discontinuity inside this sample adds
            // a two-sample residual, so the output runs one sample behind.
            const double inc = fu / sr;
            // The height of the pulse's inner step when the phase moves forward: shape 0.75 with
            // pg = 1 gives -0.5. Zero means that there is no such edge to look for.
            const float h = shape > 0.5f && pw > 1e-6f && pw < 0.999999f ? -pg * (2.0f * shape - 1.0f) : 0.0f;
            float cur = 0.0f, nxt = 0.0f;
            // d is the time since the jump, in samples. cur corrects the sample before it, which
            // is still held in blepCarry, and nxt the one after: a jump of 1 at d = 0.25 adds
            // 0.03125 and -0.28125.
            auto residual = [&] (float height, double d) {
                d = juce::jlimit (0.0, 1.0, d);
                cur += (float) (d * d * 0.5) * height;
                nxt -= (float) ((1.0 - d) * (1.0 - d) * 0.5) * height;
            };
            const float wrapStep = W (0.0) - W (0.999999999);
            // Moves the phase by the share a of a sample and registers the edges it crosses; c is
            // the share still to come afterwards, so that each distance is counted to the end of
            // the sample. From 0.74 with inc = 0.02 and pw = 0.25, the edge at 0.75 gives d = 0.5.
            auto advance = [&] (double x0, double a, double c) {
                const double x1 = x0 + inc * a;
                if (inc > 0.0)
                {
                    if (h != 0.0f)
                        for (double e : { 1.0 - pw, 2.0 - pw })
                            if (x0 < e && e <= x1)
                                residual (h, (x1 - e) / inc + c);
                    if (x1 >= 1.0)
                        residual (wrapStep, (x1 - 1.0) / inc + c);
                }
                else if (inc < 0.0)
                {
                    // Backwards the same edges are crossed from above, so the step changes sign.
                    if (h != 0.0f)
                        for (double e : { 1.0 - pw, (double) -pw })
                            if (x0 > e && e >= x1)
                                residual (-h, (x1 - e) / inc + c);
                    if (x1 < 0.0)
                        residual (-wrapStep, x1 / inc + c);
                }
                return wrap01 (x1);
            };
            if (syncOn && syncEvent && inc != 0.0)
            {
                // The sample is split at the reset: with an eventFraction of 0.6 the phase first
                // runs 0.4 of a sample, jumps from xr to r0, then runs the other 0.6. The height
                // of the jump is measured on the waveform itself.
                const double xr = advance (p.phase, 1.0 - eventFraction, eventFraction);
                const double r0 = inc > 0.0 ? syncResetPhase : std::min (1.0 - syncResetPhase, 0.999999999);
                residual (W (r0) - W (xr), eventFraction);
                p.phase = advance (r0, eventFraction, 0.0);
            }
            else
                p.phase = advance (p.phase, 1.0, 0.0);
            // The carry must be read before it is replaced: it holds the previous sample, which
            // cur has just completed.
            value = cur + p.blepCarry;
            p.blepCarry = W (p.phase) + nxt;
            if (! std::isfinite (p.blepCarry))
                p.blepCarry = 0.0f;
        }

        const float pp = alternate && stack > 1 ? ((u % 2) == 0 ? -1.0f : 1.0f) : position;
        const float pan = juce::jlimit (-1.0f, 1.0f, pp * spread);
        if (pan != p.panCache)
        {
            p.panCache = pan;
            // Equal-power panning, the squares of the two gains adding up to 1: the centre gives
            // 0.707 on both sides.
            p.gainLeft = std::sqrt ((1.0f - pan) * 0.5f);
            p.gainRight = std::sqrt ((1.0f + pan) * 0.5f);
        }
        sumL += value * p.gainLeft;
        sumR += value * p.gainRight;
    }

    const float rampGoal = voice.gate ? 1.0f : 0.0f;
    // A fade of 3 ms, 144 steps at 48 kHz. The min and max below land exactly on the goal, and the
    // early return relies on reaching a true 0.
    const float rampStep = (float) (1.0 / (0.003 * sr));
    voice.ramp =
        voice.ramp < rampGoal ? std::min (voice.ramp + rampStep, rampGoal) : std::max (voice.ramp - rampStep, rampGoal);

    const float amp = gateGain * voice.ramp * velocity[v] * read (iVolume) * env * stackNorm[stack];
    out[0].left = amp * sumL;
    // With Sync Out on, the right channel carries a one-sample pulse of 1 for the internal sync,
    // unscaled by volume or gate, and the left keeps its audio.
    out[0].right = syncOut ? (syncEvent ? 1.0f : 0.0f) : amp * sumR;
}

namespace
{
brimvale::ModuleInfo makeLornwaveOscInfo()
{
    brimvale::ModuleInfo m;
    m.id = "osc.lornwave";
    m.name = "Lornwave Oscillator";
    m.description = "The hardware-style oscillator: a 64-waveform table with Shape morphing towards a saw and then a "
                    "pulse, hard sync with its own sync frequency, a unison stack for Multi Saw, and a formant shift "
                    "that moves the spectrum without moving the pitch. Mode picks which of the three oscillator models "
                    "is running.";
    m.category = 1;
    m.order = 0;
    // processVoice addresses the inputs by position, so FM, sync and envelope must stay in this
    // order.
    m.ports = { PortInfo::input ("fmIn", "FM In", 1), PortInfo::input ("syncIn", "Sync In", 1),
                PortInfo::input ("envIn", "Env In", 1), PortInfo::output ("audioOut", "Audio Out", 0) };
    // The ids are looked up by name in cacheParameterIndices; renaming one here without changing
    // it there breaks the link.
    m.params = {
        ParamInfo::continuous ("volume", "Volume", 0.0f, 1.0f, 0.8f, 0),
        ParamInfo::continuous ("fmRatio", "FM Ratio", 0.001f, 100.0f, 1.0f, 0, {}, true),
        ParamInfo::choice ("mode", "Mode", { "Classic", "Multi Saw", "Wavetable" }, 0, 0),
        ParamInfo::continuous ("wave", "Wave", 0.0f, 63.0f, 2.0f, 1, {}, false, 1.0f),
        ParamInfo::continuous ("shape", "Shape", 0.0f, 1.0f, 0.5f, 1),
        ParamInfo::continuous ("pulseWidth", "Pulse Width", 0.0f, 1.0f, 0.5f, 1),
        ParamInfo::continuous ("formant", "Formant", 0.25f, 4.0f, 1.0f, 1, {}, true),
        ParamInfo::continuous ("unison", "Unison", 1.0f, 9.0f, 1.0f, 2, {}, false, 1.0f),
        ParamInfo::continuous ("detune", "Detune", 0.0f, 100.0f, 0.0f, 2, "ct"),
        ParamInfo::continuous ("spread", "Spread", 0.0f, 1.0f, 0.5f, 2),
        ParamInfo::choice ("panMode", "Unison Pan", { "Even", "Alternate" }, 0, 2),
        ParamInfo::continuous ("drift", "Drift", 0.0f, 50.0f, 3.0f, 2, "ct"),
        ParamInfo::choice ("sync", "Sync", { "Off", "On" }, 0, 3),
        ParamInfo::continuous ("syncRatio", "Sync Freq", 0.02f, 32.0f, 1.0f, 3, {}, true),
        ParamInfo::continuous ("syncEnvAmount", "Sync Env", -1.0f, 1.0f, 0.0f, 3),
        ParamInfo::choice ("syncOut", "Sync Out", { "Off", "On" }, 0, 3),
        ParamInfo::continuous ("initPhase", "Init Phase", 0.0f, 1.0f, 0.0f, 3),
        ParamInfo::continuous ("voices", "Voices", 1.0f, 24.0f, 24.0f, 4, {}, false, 1.0f).fixed(),
        ParamInfo::continuous ("glide", "Glide", 0.0f, 1000.0f, 0.0f, 4, "ms").appliesWhen ("voices", 1.0f),
    };
    return m;
}
} // namespace

} // namespace brvl_wavelorn::wavelorn

BRVL_WAVELORN_REGISTER_MODULE (lornwaveOscRegistered, ::brvl_wavelorn::wavelorn::LornwaveOscModule,
                               ::brvl_wavelorn::wavelorn::makeLornwaveOscInfo)
