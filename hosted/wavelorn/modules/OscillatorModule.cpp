/*
 * Generates one pitched wave per voice, with phase modulation from the first input and loudness
 * from the second input or a built-in gate. beginBlock fetches the shared sample that the sample
 * waveform reads during the block. noteOn and noteOff set the glide target, gate and limiter, and
 * processVoice then turns these into pitch, phase, wave and level for each sample. reset must run
 * before the first note, since it is what raises the velocities from zero to one.
 */
#include "hosted/wavelorn/modules/OscillatorModule.h"

namespace brvl_wavelorn
{
using namespace modulesupport;

OscillatorModule::OscillatorModule()
{
    // NaN compares unequal to everything, so the first processed sample of each voice is sure to
    // compute its frequency.
    for (auto& n : noteCache)
        n = std::numeric_limits<float>::quiet_NaN();
}

void OscillatorModule::cacheIndices() noexcept
{
    iVolume = getParameterIndex ("volume");
    iFmRatio = getParameterIndex ("fmRatio");
    iWaveform = getParameterIndex ("waveform");
    iCycleLength = getParameterIndex ("cycleLength");
    indicesCached = true;
}

void OscillatorModule::reset()
{
    for (int v = 0; v < moduleVoices; ++v)
        resetVoice (v);
}

void OscillatorModule::beginBlock()
{
    // Keeping the shared pointer in a member holds the buffer alive while sampleTable points into
    // it. Only the first channel is used, and an empty or absent sample leaves a null table.
    sampleBuffer = getSharedSample();
    if (sampleBuffer != nullptr && sampleBuffer->getNumSamples() > 0 && sampleBuffer->getNumChannels() > 0)
    {
        sampleTable = sampleBuffer->getReadPointer (0);
        sampleLength = sampleBuffer->getNumSamples();
    }
    else
    {
        sampleTable = nullptr;
        sampleLength = 0;
    }
}

void OscillatorModule::noteOn (int v, int note, bool retrigger)
{
    if (! indicesCached)
        cacheIndices();
    const int n = getModulatedIntParam();
    limiter.startNote (v, n);
    glide.target[v] = (float) note;
    // The slide from the previous pitch is used only when n is 1 and glide.dirty is set; otherwise
    // the voice starts on its target.
    glide.current[v] = n == 1 && glide.dirty ? glide.last : (float) note;
    gate[v] = true;
    // With retrigger set, phase and fade level carry on from where they are, avoiding a jump in
    // the wave. Otherwise both restart, and hardGate skips the fade-in by starting at full level.
    if (! retrigger)
    {
        phase[v] = 0.0;
        declick[v] = hardGate ? 1.0f : 0.0f;
    }
}

void OscillatorModule::noteOff (int v)
{
    limiter.endNote (v, getModulatedIntParam());
    gate[v] = false;
}

void OscillatorModule::resetVoice (int v)
{
    limiter.clearVoice (v);
    glide.current[v] = glide.target[v];
    phase[v] = 0.0;
    declick[v] = 0.0f;
    gate[v] = false;
    velocity[v] = 1.0f;
}

void OscillatorModule::processVoice (int v, const StereoFrame* in, StereoFrame* out)
{
    if (! indicesCached)
        cacheIndices();
    const float g = limiter.rampVoiceGate (v, sampleRate);
    if (limiter.muted[v] && g <= 0.0f)
    {
        out[0] = {};
        return;
    }
    const int n = getModulatedIntParam();
    const float note = glide.next (v, getModulatedFloatParam(), n == 1, ! limiter.muted[v], sampleRate);
    // The exponential is computed only when the pitch moves. Note 69 gives 440 Hz and note 81
    // gives 880 Hz.
    if (note != noteCache[v])
    {
        noteCache[v] = note;
        frequency[v] = 440.0 * std::exp2 ((note - 69.0) / 12.0);
    }
    const float fm = finiteOrZero (in[0].left);
    float env = inputConnected[1] ? finiteOrZero (in[1].left) : 1.0f;

    phase[v] = frac (phase[v] + getModulated (iFmRatio) * frequency[v] / sampleRate);
    // The modulator shifts only the reading position, in whole cycles, so 0.25 is a quarter cycle.
    // The stored phase is untouched and the pitch cannot drift; frac also brings negative offsets
    // back into range.
    const double p = frac (phase[v] + fm);
    float wave = 0.0f;
    switch ((int) getModulated (iWaveform))
    {
        case 0: wave = (float) std::sin (2.0 * pi * p); break;
        case 1: wave = (float) (1.0 - 4.0 * std::abs (p - 0.5)); break;
        case 2: wave = (float) (2.0 * p - 1.0); break;
        case 3: wave = p < 0.5 ? 1.0f : -1.0f; break;
        case 4:
            if (sampleTable != nullptr)
            {
                const int L = juce::jlimit (1, 2048, (int) getModulated (iCycleLength));
                // Reads the first L samples as one looping cycle, blending neighbours. With L = 4
                // and p = 0.875 the position is 3.5, halfway between entry 3 and entry 0. Entries
                // beyond the end of the sample count as zero.
                const int i = juce::jlimit (0, L - 1, (int) (L * p));
                const int j = (i + 1) % L;
                const float a = i < sampleLength ? sampleTable[i] : 0.0f;
                const float b = j < sampleLength ? sampleTable[j] : 0.0f;
                wave = a + (float) (L * p - i) * (b - a);
            }
            break;
        default: break;
    }
    // Without an envelope patched, the gate is followed by a straight 3 ms ramp, which avoids
    // clicks. At 48 kHz that is 144 samples, and min and max stop it exactly at the goal.
    if (! inputConnected[1])
    {
        const float goal = gate[v] ? 1.0f : 0.0f;
        const float step = (float) ((1.0 / sampleRate) / 0.003);
        declick[v] = declick[v] < goal ? std::min (declick[v] + step, goal) : std::max (declick[v] - step, goal);
        env = declick[v];
    }
    const float s = wave * env * velocity[v] * getModulated (iVolume) * g;
    out[0] = { s, s };
}

namespace
{
ModuleInfo makeOscillatorInfo()
{
    auto m =
        describe ("osc.basic", "Oscillator", 1, 0,
                  "An FM operator with true Opaltone-style phase modulation, and the main generator of this synth. "
                  "FM In wants another Oscillator's Audio Out (that is what makes it an operator stack); Env In "
                  "wants an ADSR, and with nothing patched there the note simply gates on and off. Both arrive as "
                  "that voice's OWN signals, so operator stacks and envelopes act per note like a real polysynth.");
    // processVoice reads FM as input 0 and the envelope as input 1, so these two ports must stay
    // first and in this order.
    m.ports = { controlIn ("fmIn", "FM In"), controlIn ("envIn", "Env In"),
                PortInfo::input ("addMidiIn", "Add Midi In", 2), audioOut() };
    // Waveform names follow the case numbers in processVoice; the 4.0f conditions refer to Sample.
    m.params = {
        ParamInfo::continuous ("volume", "Volume", 0.0f, 1.0f, 0.8f, 0),
        ParamInfo::continuous ("fmRatio", "FM Ratio", 0.001f, 100.0f, 1.0f, 0, {}, true),
        ParamInfo::choice ("waveform", "Waveform", { "Sine", "Tri", "Saw", "Square", "Sample" }, 0, 0),
        ParamInfo::continuous ("cycleLength", "Cycle Length", 1.0f, 2048.0f, 2048.0f, 1, {}, false, 1.0f)
            .appliesWhen ("waveform", 4.0f),
        ParamInfo::button ("loadSample", "Load Sample", 1).appliesWhen ("waveform", 4.0f),
        ParamInfo::continuous ("voices", "Voices", 1.0f, 24.0f, 24.0f, 3, {}, false, 1.0f).fixed(),
        ParamInfo::continuous ("glide", "Glide", 0.0f, 1000.0f, 0.0f, 3, "ms").appliesWhen ("voices", 1.0f),
    };
    return m;
}
} // namespace
} // namespace brvl_wavelorn

BRVL_WAVELORN_REGISTER_MODULE (oscillatorRegistered, ::brvl_wavelorn::OscillatorModule,
                               ::brvl_wavelorn::makeOscillatorInfo)
