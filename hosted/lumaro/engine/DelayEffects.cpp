/*
 * Builds chorus, flanger and delay around delay lines supplied by EffectParts, with delay times
 * expressed as frequencies, the reciprocal of the time in seconds. In init a module creates its
 * controls and plugs them into its lines; processInput runs the controls first, then works out any
 * sweep and calls the held lines itself. Chorus and flanger keep an LFO phase per lane, which
 * moves once a block and can be set from an absolute time. A line may be null, so each use checks
 * for it; flanger and delay then copy their input through.
 */
#include "hosted/lumaro/engine/DelayEffects.h"

#include "hosted/lumaro/engine/EffectParts.h"
#include "hosted/lumaro/engine/EngineTables.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace brvl_lumaro::rozoz
{
namespace
{
constexpr double kTwoPi = 6.283185307179586;

// Returns null when no factory is registered.
Processor* makeDelayLine (int lanes, int maxSamples)
{
    auto make = EffectParts::get().makeDelay;
    return make != nullptr ? make (lanes, maxSamples) : nullptr;
}

// The static instance outlives the modules, so the output plugged into a flanger's line stays
// valid.
const cr::Value& styleSaturatedUnfiltered()
{
    static const cr::Value v (6.0f);
    return v;
}

// Rounds toward minus infinity, so negative phases wrap correctly too: -0.25 becomes 0.75.
float fraction (float x) { return x - std::floor (x); }

// Phase is in cycles, kept in 0 to 1. At 2 Hz, 4800 samples at 48000 add 0.2, so 0.9 wraps to 0.1.
poly_float advancePhase (poly_float phase, poly_float rate, int n, float sr)
{
    poly_float next;
    for (int k = 0; k < 4; ++k)
        next.set (k, fraction (phase[k] + (float) n * rate[k] / sr));
    return next;
}

poly_float phaseAtTime (poly_float rate, double seconds)
{
    poly_float p;
    for (int k = 0; k < 4; ++k)
    {
        // The product is wrapped in double before narrowing, because a float would lose the
        // fraction at large times. At 2 Hz and 3600.3 s, 7200.6 cycles leave a phase of 0.6.
        const double ft = (double) rate[k] * seconds;
        p.set (k, (float) (ft - std::floor (ft)));
    }
    return p;
}

// Runs the module's controls, advances its LFO and returns the block's start phase.
poly_float runControlsAndLfo (SynthModule& module, poly_float& phase, const Output* frequency, int n)
{
    // Must come before the phase step, which reads this block's rate from the frequency output.
    module.ProcessorRouter::process (n);
    const poly_float start = phase;
    phase = advancePhase (phase, frequency->buffer[0], n, (float) std::max (1, module.getSampleRate()));
    return start;
}

// Held lines are not reached by the router; they need the real rate.
void passRate (SynthModule& module, std::initializer_list<Processor*> held, int rate)
{
    module.ProcessorRouter::setSampleRate (rate);
    for (Processor* p : held)
        if (p != nullptr)
            p->setSampleRate (rate);
}

void passThrough (const poly_float* audio, poly_float* out, int n)
{
    if (audio != out)
        std::copy (audio, audio + n, out);
}
} // namespace

ChorusModule::ChorusModule (const Output* bps) : SynthModule (0, 1), beatsPerSecond (bps)
{
    for (int j = 0; j < kMaxVoices; ++j)
    {
        delayStatus[j] = createOutput();
        delayStatus[j]->buffer[0] = 0.0f;
        delayFrequencies[j] = new cr::Value (0.0f);
        holdProcessor (delayFrequencies[j]);
        delays[j] = makeDelayLine (4, kDelaySamples);
        if (delays[j] != nullptr)
            holdProcessor (delays[j]);
    }
}

void ChorusModule::init()
{
    voices = makeControlValue ("chorus_voices", false, false);
    const Output* rate = makeMonoControl ("chorus_frequency", false, false);
    frequency = makeTempoSwitch ("chorus", rate->owner, beatsPerSecond, false);
    const Output* feedback = makeMonoControl ("chorus_feedback", false, false);
    dryWet = makeMonoControl ("chorus_dry_wet", false, false);
    const Output* cutoff = makeMonoControl ("chorus_cutoff", false, false);
    const Output* spread = makeMonoControl ("chorus_spread", false, false);
    modDepth = makeMonoControl ("chorus_mod_depth", false, false);
    delay1 = makeMonoControl ("chorus_delay_1", false, false);
    delay2 = makeMonoControl ("chorus_delay_2", false, false);
    for (int j = 0; j < kMaxVoices; ++j)
    {
        if (delays[j] == nullptr)
            continue;
        delays[j]->plug (delayFrequencies[j]->output(), delay_input::kFrequency);
        delays[j]->plug (feedback, delay_input::kFeedback);
        // The line's own wet input is held at one because processInput does the dry/wet mix
        // itself.
        delays[j]->plug (constantOne().output(), delay_input::kWet);
        delays[j]->plug (cutoff, delay_input::kCutoff);
        delays[j]->plug (spread, delay_input::kSpread);
        delays[j]->plug (constantZero().output(), delay_input::kStyle);
    }
    SynthModule::init();
}

// The list names each line by hand and must grow along with kMaxVoices.
void ChorusModule::setSampleRate (int rate) { passRate (*this, { delays[0], delays[1], delays[2], delays[3] }, rate); }

void ChorusModule::processInput (const poly_float* audio, int n)
{
    // Also protects the gain steps below, which divide by n.
    if (n <= 0)
        return;
    const poly_float start = runControlsAndLfo (*this, phase, frequency, n);

    poly_float* out = outputBuffer();
    for (int i = 0; i < n; ++i)
    {
        const poly_float x = audio[i];
        // Both lane pairs get the same stereo input. The output buffer serves as the lines' input
        // here, and audio is read again in the final mix, so the two must be different buffers.
        out[i] = poly_float (x[0], x[1], x[0], x[1]);
    }

    const int v = toIndex (voices->getValue()[0], 0, kMaxVoices);
    lastNumVoices = v;

    const float d1 = delay1->buffer[0][0], d2 = delay2->buffer[0][0];
    const poly_float base (d1, d1, d2, d2);
    const poly_float mean = 0.5f * (d1 + d2);
    const poly_float laneOffsets (0.0f, 0.25f, 0.5f, 0.75f);
    const poly_float depth = modDepth->buffer[0];
    for (int j = 0; j < v; ++j)
    {
        // Lanes sit a quarter cycle apart and voices divide that quarter. With four voices the
        // step is 0.0625, so the 16 lane phases are spread evenly over one cycle.
        const poly_float lanePhase = start + (float) j * 0.25f / (float) v + laneOffsets;
        poly_float s;
        for (int k = 0; k < 4; ++k)
            s.set (k, (float) std::sin (kTwoPi * lanePhase[k]));
        // Runs from 0 for the first voice to 1 for the last; a single voice takes 0, which avoids
        // dividing by zero.
        const float spreadShare = v > 1 ? (float) j / (float) (v - 1) : 0.0f;
        // The first voice uses the two delay settings, the last their mean: with 2 ms and 6 ms,
        // its lanes all sit at 4 ms. Modulation only lengthens the time, by 15 to 45 ms at a depth
        // of 1.
        const poly_float time = (mean - base) * spreadShare + base + 0.03f * depth * (0.5f * s + 1.0f);
        // The floor on the time prevents a division by zero and caps the frequency at 100000 Hz.
        const poly_float hz = 1.0f / poly_float::max (time, 0.00001f);
        delayFrequencies[j]->set (hz);
        if (delays[j] != nullptr)
            delays[j]->processInput (out, n);
        delayStatus[j]->buffer[0] = hz;
    }

    const poly_float w = poly_float::clamp (dryWet->buffer[0], 0.0f, 1.0f);
    const poly_float wetTarget = equalPowerWet (w), dryTarget = equalPowerDry (w);
    // Summing overwrites out, so it has to wait until the last line has read its input from there.
    for (int i = 0; i < n; ++i)
    {
        poly_float sum;
        for (int j = 0; j < v; ++j)
            if (delays[j] != nullptr)
            {
                const poly_float y = delays[j]->outputBuffer()[i];
                sum += 0.5f * (y + poly_float::swapVoices (y));
            }
        out[i] = sum;
    }
    // Gains ramp linearly from the previous block's targets, so a control change does not click.
    // After setEnabled has zeroed them, this same ramp is the fade-in.
    const poly_float wetStep = (wetTarget - wet) * (1.0f / (float) n), dryStep = (dryTarget - dry) * (1.0f / (float) n);
    for (int i = 0; i < n; ++i)
    {
        dry += dryStep;
        wet += wetStep;
        out[i] = dry * audio[i] + wet * out[i];
    }
    // Storing the exact targets stops rounding errors of the ramp from building up across blocks.
    wet = wetTarget;
    dry = dryTarget;
}

void ChorusModule::setEnabled (bool enabled)
{
    SynthModule::setEnabled (enabled);
    // Refreshes the control outputs with a one-sample run of the router; the LFO phase does not
    // move.
    ProcessorRouter::process (1);
    if (! enabled)
        return;
    wet = dry = 0.0f;
    for (Processor* d : delays)
        if (d != nullptr)
            d->resetAll();
}

void ChorusModule::alignToTime (double seconds)
{
    // frequency is null until init has run; before that the call has no effect.
    if (frequency != nullptr)
        phase = phaseAtTime (frequency->buffer[0], seconds);
}

void FlangerModule::init()
{
    delay = makeDelayLine (2, kDelaySamples);
    delayFrequency = new cr::Value (0.0f);
    holdProcessor (delayFrequency);
    phase = 0.0f;
    if (delay != nullptr)
    {
        holdProcessor (delay);
        // The line renders straight into the module's first output, so processInput has nothing to
        // copy afterwards.
        delay->replaceOutput (output (0), 0);
    }
    const Output* rate = makeMonoControl ("flanger_frequency", false, false);
    frequency = makeTempoSwitch ("flanger", rate->owner, beatsPerSecond, false);
    center = makeMonoControl ("flanger_center", false, false);
    const Output* feedback = makeMonoControl ("flanger_feedback", false, false);
    const Output* dryWet = makeMonoControl ("flanger_dry_wet", false, false);
    modDepth = makeMonoControl ("flanger_mod_depth", false, false);
    phaseOffset = makeMonoControl ("flanger_phase_offset", false, false);
    if (delay != nullptr)
    {
        delay->plug (delayFrequency->output(), delay_input::kFrequency);
        delay->plug (feedback, delay_input::kFeedback);
        delay->plug (dryWet, delay_input::kWet);
        delay->plug (styleSaturatedUnfiltered().output(), delay_input::kStyle);
    }
    SynthModule::init();
}

void FlangerModule::setSampleRate (int rate) { passRate (*this, { delay }, rate); }

void FlangerModule::processInput (const poly_float* audio, int n)
{
    if (n <= 0)
        return;
    const poly_float start = runControlsAndLfo (*this, phase, frequency, n);

    const poly_float half = 0.5f * phaseOffset->buffer[0];
    // The offset is split between the sides: 0.5 moves left by -0.25 and right by +0.25. Adding
    // 0.75 starts the triangle at zero, so with no offset a phase of 0 lies on the centre delay.
    const poly_float lanePhase = start + select (laneMaskLeft(), -half, half) + 0.75f;
    const poly_float depth = modDepth->buffer[0];
    const poly_float notes = center->buffer[0];
    poly_float hz;
    for (int k = 0; k < 4; ++k)
    {
        const float tri = 2.0f * std::abs (2.0f * fraction (lanePhase[k]) - 1.0f) - 1.0f;
        const float period = 1.0f / noteToFrequency (notes[k]);
        // The sweep is symmetric around the period of the centre note. For a 4.5 ms period at full
        // depth it runs from 0.5 ms to 8.5 ms. A period below kMinimumDelay can make the sum
        // negative, which the outer floor catches.
        const float time = std::max (0.00005f, kMinimumDelay + (1.0f + tri * depth[k]) * (period - kMinimumDelay));
        hz.set (k, 1.0f / time);
    }
    // Publishes the sweep on the second output, one value per block at index 0.
    outputBuffer (1)[0] = hz;
    delayFrequency->set (hz);
    if (delay != nullptr)
        delay->processInput (audio, n);
    else
        passThrough (audio, outputBuffer(), n);
}

void FlangerModule::resetAll()
{
    if (delay != nullptr)
        delay->resetAll();
}

void FlangerModule::setEnabled (bool enabled)
{
    SynthModule::setEnabled (enabled);
    ProcessorRouter::process (1);
    // Clearing on the way out leaves no old echoes for the next time the effect is switched on.
    if (! enabled)
        resetAll();
}

void FlangerModule::alignToTime (double seconds)
{
    if (frequency != nullptr)
        phase = phaseAtTime (frequency->buffer[0], seconds);
}

DelayModule::DelayModule (const Output* bps) : SynthModule (0, 1), beatsPerSecond (bps)
{
    // Room for four seconds: 176400 samples at 44100.
    delay = makeDelayLine (2, (int) (4.0f * (float) getSampleRate()));
    if (delay != nullptr)
        holdProcessor (delay);
}

void DelayModule::init()
{
    if (delay != nullptr)
        delay->replaceOutput (output (0), 0);
    const Output* rate = makeMonoControl ("delay_frequency", false, false);
    const Output* tempo = makeTempoSwitch ("delay", rate->owner, beatsPerSecond, false);
    const Output* auxRate = makeMonoControl ("delay_aux_frequency", false, false);
    const Output* auxTempo = makeTempoSwitch ("delay_aux", auxRate->owner, beatsPerSecond, false);
    const Output* feedback = makeMonoControl ("delay_feedback", false, false);
    const Output* dryWet = makeMonoControl ("delay_dry_wet", false, false);
    const Output* cutoff = makeMonoControl ("delay_filter_cutoff", false, false);
    const Output* spread = makeMonoControl ("delay_filter_spread", false, false);
    Value* style = makeControlValue ("delay_style", false, false);
    if (delay != nullptr)
    {
        delay->plug (tempo, delay_input::kFrequency);
        delay->plug (auxTempo, delay_input::kAuxFrequency);
        delay->plug (feedback, delay_input::kFeedback);
        delay->plug (dryWet, delay_input::kWet);
        delay->plug (style->output(), delay_input::kStyle);
        delay->plug (cutoff, delay_input::kCutoff);
        delay->plug (spread, delay_input::kSpread);
    }
    SynthModule::init();
}

void DelayModule::processInput (const poly_float* audio, int n)
{
    // Runs the controls first, so the line reads this block's values from the outputs plugged into
    // it.
    ProcessorRouter::process (n);
    if (delay != nullptr)
        delay->processInput (audio, n);
    else
        passThrough (audio, outputBuffer(), n);
}

// Sizes the line for four seconds at the current rate. Callers must update the rate or
// oversampling first, since the length comes from getSampleRate. Without a line or a resize
// function nothing happens.
void DelayModule::resizeMemory()
{
    auto resize = EffectParts::get().setDelayMaxSamples;
    if (delay != nullptr && resize != nullptr)
        resize (delay, (int) (4.0f * (float) getSampleRate()));
}

void DelayModule::setSampleRate (int rate)
{
    passRate (*this, { delay }, rate);
    resizeMemory();
}

void DelayModule::setOversampleAmount (int amount)
{
    ProcessorRouter::setOversampleAmount (amount);
    resizeMemory();
}

void DelayModule::resetAll()
{
    if (delay != nullptr)
        delay->resetAll();
}

void DelayModule::setEnabled (bool enabled)
{
    SynthModule::setEnabled (enabled);
    ProcessorRouter::process (1);
    // The line is emptied only when switching off; switching on leaves it untouched.
    if (! enabled)
        resetAll();
}
} // namespace brvl_lumaro::rozoz
