/*
 * Generates the oscillator and noise voices and registers both as modules. For each voice and
 * sample, the modulation inputs, the wheel and the parameters become a level and a tone, the
 * unison copies laid out at note-on are summed, and three outputs are written: the audio with its
 * level, the mono wave without it, and the level itself. All three carry the voice limiter's gain.
 * prepare has to run before any note, as it sets the sample rates and the limiter; the
 * oscillator's note-on then fixes the glide start and phases.
 */
#include "engine/Microtuning.h"
#include "engine/ModuleRegistry.h"
#include "hosted/starwell/StarwellStageModules.h"

#include <algorithm>
#include <cmath>

namespace brvl_starwell::starwell
{
namespace
{
// Port order is the contract with renderVoice: the modulation inputs come first, at 0 to 3, then
// FM In at 4 and Ext In at 5, and the outputs follow out[0] to out[2]. A port inserted before
// these would shift what the code reads.
ModuleInfo oscInfo()
{
    ModuleInfo info;
    starwellModuleInfo (info, "osc", "Oscillator", 1, 0, starwellOscStageParams());
    info.description = "One Starwell oscillator: square (with width), saw, double saw or the Audio In, with sync and its "
                       "skew and formant, soften, drift - and the hardware's amounts for Env 2, Env 3, LFO 1, LFO 2 and "
                       "the wheel on level, pitch, width, sync and softness. FM In phase-modulates it (oscillator 3's "
                       "FM). Unison stacks detuned copies.";
    info.params.push_back (starwellVoicesParam (9));
    info.params.push_back (ParamInfo::makeStepped ("legato", "Legato", { "Off", "On" }, 0, 9));
    info.ports = starwellModInputPorts();
    info.ports.push_back (PortInfo::audioIn ("fmIn", "FM In"));
    info.ports.push_back (PortInfo::audioIn ("extIn", "Ext In"));
    info.ports.push_back (PortInfo::midiIn ("addMidiIn", "Add Midi In"));
    info.ports.push_back (PortInfo::audioOut ("audioOut", "Audio Out"));
    info.ports.push_back (PortInfo::audioOut ("waveOut", "Wave Out"));
    info.ports.push_back (PortInfo::controlOut ("levelOut", "Level Out"));
    return info;
}

constexpr int fmInput = 4, extInput = 5;
} // namespace

StarwellOscModule::StarwellOscModule()
{
    for (auto& v : voices)
        v.random = brimvale::Lcg48 ((std::uint64_t) juce::Random::getSystemRandom().nextInt64());
}

void StarwellOscModule::prepare (double newSampleRate)
{
    HwModule::prepare (newSampleRate);
    // Every prepare seeds the voices' drift generators afresh.
    thread_local juce::Random seeder;
    for (auto& v : voices)
    {
        v.random = brimvale::Lcg48 ((std::uint64_t) seeder.nextInt64());
        for (auto& o : v.copies)
        {
            // The assignment wipes the oscillator's whole state, so the sample rate has to be set
            // after it.
            o = StarwellOscillator {};
            o.sampleRate = newSampleRate;
        }
    }
    legatoIndex = findParamIndex ("legato");
    voiceLimit.prepare (*this);
    lastVoice = -1;
    heldCount = 0;
}

void StarwellOscModule::reset()
{
    for (auto& v : voices)
        for (auto& o : v.copies)
        {
            o.setPhases (0.0f);
            o.softenState = 0.0f;
        }
    voiceLimit.limiter.reset();
    lastVoice = -1;
    heldCount = 0;
}

void StarwellOscModule::noteOn (int voice, int note, bool)
{
    if (voice < 0 || voice >= maxVoices)
        return;
    const bool legatoOn = legatoIndex >= 0 && getParamValue (legatoIndex) >= 0.5f;
    // Legato takes over from the last voice only if another note is already held, so this must be
    // worked out before lastVoice and heldCount change.
    const int source = legatoOn && heldCount >= 1 && lastVoice >= 0 && lastVoice != voice ? lastVoice : -1;
    lastVoice = voice;
    ++heldCount;

    auto& v = voices[(size_t) voice];
    bool legato = v.gate && v.active;
    if (source >= 0)
    {
        const auto& from = voices[(size_t) source];
        // The new voice carries on the old one's waveforms and pitch, unless the start phase, key
        // sync or glide type below sets them anew.
        std::copy (std::begin (from.copies), std::end (from.copies), std::begin (v.copies));
        v.currentPitch = from.currentPitch;
        legato = true;
    }
    v.note = note;
    v.gate = v.active = true;
    // Unison count and detune are taken here, so a change reaches the voice with its next note.
    v.layout.configure (rawValue (267), unitAmount (266));
    v.targetPitch = (float) note;

    // With glide on, type 0 starts from the voice's last pitch, type 1 does so only in legato, and
    // types 2 to 9 start at a fixed interval: type 4 with note 60 starts at 55 and rises to 60.
    if (rawValue (272) != 0)
    {
        static constexpr float offsets[8] = { -2, 2, -5, 5, -7, 7, -12, 12 };
        const int type = rawValue (276);
        if (type >= 2 && type <= 9)
            v.currentPitch = (float) note + offsets[type - 2];
        else if (type == 1 && ! legato)
            v.currentPitch = (float) note;
    }
    else
        v.currentPitch = (float) note;

    // A start phase of 1 or more puts every copy at that fraction of a cycle (64 gives 0.5) and
    // overrides key sync. At 0, key sync restarts the copies at zero; with both off the phases run
    // on.
    const int startPhase = rawValue (121);
    for (int i = 0; i < v.layout.count; ++i)
    {
        if (startPhase >= 1)
            v.copies[i].setPhases (std::min ((float) startPhase / 128.0f, 0.999f));
        else if (rawValue (35) != 0)
            v.copies[i].setPhases (0.0f);
        // A random place in the drift cycle, so the copies don't all step at once.
        v.driftPhase[i] = v.random.nextFloat();
    }

    voiceLimit.noteOn (*this, voice);
}

void StarwellOscModule::noteOff (int voice)
{
    if (voice < 0 || voice >= maxVoices)
        return;
    // Held at zero, so surplus note-offs can't make a later note miss its legato.
    heldCount = std::max (heldCount - 1, 0);
    voices[(size_t) voice].gate = false;
    voiceLimit.noteOff (*this, voice);
}

void StarwellOscModule::resetVoice (int voice)
{
    if (voice < 0 || voice >= maxVoices)
        return;
    voiceLimit.resetVoice (*this, voice);
    voices[(size_t) voice].gate = voices[(size_t) voice].active = false;
}

StarwellOscModule::Settings StarwellOscModule::readSettings() const noexcept
{
    Settings s {};
    s.glide = rawValue (272);
    // At 127 this is 5000 * 0.002 = 10 seconds, or 480000 samples at 48 kHz; at 1 it is about 2
    // ms. The floor of 1 keeps renderVoice from dividing by less than one sample.
    s.glideSamples = s.glide != 0 ? std::max (sampleRate * std::pow (5000.0, s.glide / 127.0) * 0.002, 1.0) : 1.0;
    s.exponentialGlide = rawValue (269) == 1;
    s.quantise = rawValue (268) == 1;
    s.bendRange = (float) (rawValue (40) - 12);
    // In semitones: octave 3, semitone 5 and fine tune 96 give 12 - 7 + 0.5 = 5.5 before the
    // signed part.
    s.tune = (float) ((rawValue (2) - 2) * 12 + (rawValue (3) - 12)) + (float) (rawValue (4) - 64) / 64.0f
             + 12.0f * signedDepth (16);
    s.pitchEnv2 = 24.0f * signedDepth (11);
    s.pitchEnv3 = 24.0f * signedDepth (12);
    s.pitchLfo1 = 12.0f * signedDepth (13);
    s.pitchLfo2 = 12.0f * signedDepth (14);
    s.pitchWheel = 12.0f * signedDepth (15);
    auto shape = [this] (int base, int e2, int e3, int l1, int l2, int w) {
        return Shape { unitAmount (base), signedDepth (e2), signedDepth (e3),
                       signedDepth (l1), signedDepth (l2), signedDepth (w) };
    };
    // The numbers follow no common pattern, so each shape lists its own: the width's Env 3 amount
    // is 21, after its LFO amounts 19 and 20.
    s.width = shape (17, 18, 21, 19, 20, 22);
    s.sync = shape (32, 33, 23, 34, 24, 25);
    s.soften = shape (38, 39, 26, 27, 28, 29);
    s.level = shape (5, 6, 7, 8, 9, 10);
    s.driftDepth = unitAmount (274) * 0.04f;
    s.type = rawValue (1);
    s.skew = unitAmount (36);
    s.formant = unitAmount (37);
    return s;
}

void StarwellOscModule::processVoice (int voice, const StereoFrame* in, StereoFrame* out)
{
    renderVoice (voice, readSettings(), in, out);
}

void StarwellOscModule::processVoices (const int* voiceList, int count, const StereoFrame* in, int inStride,
                                       StereoFrame* out, int outStride)
{
    // No modulation differs between the voices here, so the settings are read once.
    const auto settings = readSettings();
    for (int k = 0; k < count; ++k)
    {
        const int v = voiceList[k];
        if (controllers != nullptr)
            controllers->currentVoice = v;
        // Inputs are packed in list order but outputs are placed by voice number: if the list
        // holds only voice 5, input block 0 goes to output block 5.
        renderVoice (v, settings, in + k * inStride, out + v * outStride);
    }
}

void StarwellOscModule::renderVoice (int voice, const Settings& st, const StereoFrame* in, StereoFrame* out) noexcept
{
    auto& v = voices[(size_t) voice];
    const float env2 = in[0].left, env3 = in[1].left, lfo1 = in[2].left, lfo2 = in[3].left;
    const float wheel = controllers != nullptr ? controllers->modWheel : 0.0f;
    const float bend = controllers != nullptr ? controllers->bend : 0.0f;

    if (st.glide != 0)
    {
        const double n = st.glideSamples;
        // The exponential glide covers about 63% of the remaining gap in n samples. The linear one
        // moves 24 semitones in n, so an octave takes half of that, and it lands on the target
        // instead of overshooting.
        if (st.exponentialGlide)
            v.currentPitch += (float) (1.0 - std::exp (-1.0 / n)) * (v.targetPitch - v.currentPitch);
        else
        {
            const float step = (float) (24.0 / n), d = v.targetPitch - v.currentPitch;
            v.currentPitch = std::abs (d) <= step ? v.targetPitch : v.currentPitch + (d > 0 ? step : -step);
        }
    }
    else
        v.currentPitch = v.targetPitch;

    // Rounding applies to the glide alone; bend and modulation are added later and stay smooth.
    const float p = st.quantise ? std::round (v.currentPitch) : v.currentPitch;
    const float bendSemis = controllers != nullptr ? st.bendRange * bend : 0.0f;
    const float x = st.tune + st.pitchEnv2 * env2 + st.pitchEnv3 * env3 + st.pitchLfo1 * lfo1 + st.pitchLfo2 * lfo2
                    + st.pitchWheel * wheel;
    auto shaped = [&] (const Shape& sh, float lo, float hi) {
        return std::clamp (sh.base + sh.env2 * env2 + sh.env3 * env3 + sh.lfo1 * lfo1 + sh.lfo2 * lfo2
                               + sh.wheel * wheel,
                           lo, hi);
    };
    const float width = shaped (st.width, 0.02f, 0.98f);
    const float sync = shaped (st.sync, 0.0f, 1.0f);
    const float soften = shaped (st.soften, 0.0f, 1.0f);
    const float level = shaped (st.level, 0.0f, 1.0f);

    const float g = voiceLimit.limiter.gain (voice, sampleRate);
    const bool fmConnected = inputConnected[fmInput];
    const float fm = fmConnected ? 0.35f * (in[fmInput].left + in[fmInput].right) : 0.0f;
    const int type = st.type;

    // Without a tuning master the scale is equal-tempered, so one frequency of
    // the voice's pitch serves every copy, each offset by its own ratio (which
    // changes only with the detune and at a drift step).
    const bool tuned = hasMtsMaster();
    const float basePitch = p + bendSemis + x;
    const double baseHz = tuned ? 0.0 : noteToFrequency ((double) basePitch);

    float left = 0.0f, right = 0.0f, mono = 0.0f;
    for (int i = 0; i < v.layout.count; ++i)
    {
        // At 0.6 cycles a second, a copy draws a new drift value about every 1.7 seconds.
        v.driftPhase[i] += (float) (0.6 / sampleRate);
        if (v.driftPhase[i] >= 1.0f)
        {
            v.driftPhase[i] -= 1.0f;
            v.drift[i] = bipolarDraw (v.random);
        }
        // Detune counts in hundredths of a semitone: 10 adds 0.1.
        const float offset = 0.01f * v.layout.detune[i] + v.drift[i] * st.driftDepth;
        float hz;
        if (tuned)
            hz = (float) noteToFrequency ((double) (basePitch + offset));
        else
        {
            if (offset != v.ratioOffset[i])
            {
                v.ratioOffset[i] = offset;
                v.ratio[i] = (float) std::exp2 ((double) offset / 12.0);
            }
            hz = (float) (baseHz * (double) v.ratio[i]);
        }
        float s;
        // Types 2 and 3 pass Ext In through, so pitch and shape have no effect and the copies'
        // oscillators stand still.
        if (type == 2)
            s = in[extInput].left;
        else if (type == 3)
            s = in[extInput].right;
        else
            s = v.copies[i].tick (hz, type, width, sync, st.skew, st.formant, soften);
        // The FM signal joins the sample after the oscillator, and tanh holds the sum between -1
        // and 1.
        if (fmConnected)
            s = std::tanh (fm + s);
        left += s * v.layout.gainLeft[i];
        right += s * v.layout.gainRight[i];
        mono += s * v.layout.norm;
    }
    out[0] = { left * level * g, right * level * g };
    // Wave Out leaves out the level, so it still carries signal when the level is zero.
    out[1] = { mono * g, mono * g };
    out[2] = { level * g, 0.0f };
}
} // namespace brvl_starwell::starwell

using namespace brvl_starwell::starwell;
// The registrations stand at global scope and need the using directive above to find the module
// classes and info functions.
BRIMVALE_REGISTER_MODULE (StarwellOscModule, oscInfo)

namespace brvl_starwell::starwell
{
namespace
{
ModuleInfo noiseInfo()
{
    ModuleInfo info;
    starwellModuleInfo (info, "noise", "Noise", 1, 1, starwellNoiseStageParams());
    info.description = "Starwell's noise source, with its soften (a sweepable colour) and level amounts for Env 2, Env 3, "
                       "LFO 1, LFO 2 and the wheel. Wave Out carries the noise to oscillator 3's FM In for the "
                       "hardware's FM Noise.";
    info.params.push_back (starwellVoicesParam (2));
    info.ports = starwellModInputPorts();
    info.ports.push_back (PortInfo::midiIn ("addMidiIn", "Add Midi In"));
    info.ports.push_back (PortInfo::audioOut ("audioOut", "Audio Out"));
    info.ports.push_back (PortInfo::audioOut ("waveOut", "Wave Out"));
    info.ports.push_back (PortInfo::controlOut ("levelOut", "Level Out"));
    return info;
}
} // namespace

StarwellNoiseModule::StarwellNoiseModule()
{
    for (auto& v : voices)
        for (auto& n : v.copies)
            n.random = brimvale::Lcg48 ((std::uint64_t) juce::Random::getSystemRandom().nextInt64());
}

void StarwellNoiseModule::prepare (double newSampleRate)
{
    HwModule::prepare (newSampleRate);
    for (auto& v : voices)
        for (auto& n : v.copies)
        {
            n.sampleRate = newSampleRate;
            n.softenState = 0.0f;
        }
    voiceLimit.prepare (*this);
}

void StarwellNoiseModule::noteOn (int voice, int, bool)
{
    if (voice < 0 || voice >= maxVoices)
        return;
    // Detune is zero because noise has no pitch; the layout matters here for its copy count and
    // gains.
    voices[(size_t) voice].layout.configure (rawValue (267), 0.0f);
    voiceLimit.noteOn (*this, voice);
}

void StarwellNoiseModule::noteOff (int voice)
{
    if (voice < 0 || voice >= maxVoices)
        return;
    voiceLimit.noteOff (*this, voice);
}

void StarwellNoiseModule::resetVoice (int voice)
{
    if (voice < 0 || voice >= maxVoices)
        return;
    voiceLimit.resetVoice (*this, voice);
}

void StarwellNoiseModule::processVoice (int voice, const StereoFrame* in, StereoFrame* out)
{
    auto& v = voices[(size_t) voice];
    const float wheel = controllers != nullptr ? controllers->modWheel : 0.0f;
    // The same sum as an oscillator's level, from the noise's own rows: Env 2 is 124, while the
    // other amounts are 130 to 133.
    const float level = std::clamp (unitAmount (123) + signedDepth (124) * in[0].left + signedDepth (130) * in[1].left
                                        + signedDepth (131) * in[2].left + signedDepth (132) * in[3].left
                                        + signedDepth (133) * wheel,
                                    0.0f, 1.0f);
    const float g = voiceLimit.limiter.gain (voice, sampleRate), soften = unitAmount (122);
    float left = 0.0f, right = 0.0f, mono = 0.0f;
    for (int i = 0; i < v.layout.count; ++i)
    {
        // Each copy has its own seeded generator, so the copies differ instead of adding up as one
        // louder noise.
        const float s = v.copies[i].tick (soften);
        left += s * v.layout.gainLeft[i];
        right += s * v.layout.gainRight[i];
        mono += s * v.layout.norm;
    }
    out[0] = { left * level * g, right * level * g };
    out[1] = { mono * g, mono * g };
    out[2] = { level * g, 0.0f };
}
} // namespace brvl_starwell::starwell

BRIMVALE_REGISTER_MODULE (StarwellNoiseModule, noiseInfo)
