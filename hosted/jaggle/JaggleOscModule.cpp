/*
 * Plays the voice one sample at a time and links a card of the plugin to the patch. beginBlock
 * fetches the sample and points view at it; the note calls set fields in voices, and processVoice
 * gathers the parameters into ChainSettings, runs renderChain and scales the result by envelope,
 * velocity and volume. prepare has to come first, as glide and hold lengths depend on the sample
 * rate. The free functions at the end split a card into modules and pass its sample in and out.
 */
#include "hosted/jaggle/JaggleOscModule.h"

#include "engine/Microtuning.h"
#include "hosted/jaggle/JaggleProcessor.h"
#include "hosting/PatchPlacer.h"
#include "modules/spectral/SampleFileLoading.h"

#include <algorithm>
#include <cmath>

namespace brvl_jaggle
{
ModuleInfo makeJaggleOscModuleInfo()
{
    const auto record = brimvale::plugins::makeHostedPluginInfo ("jaggle");
    ModuleInfo info;
    info.id = "plugin.jaggle.osc";
    info.name = brimvale::plugins::pluginPartDisplayName ("jaggle", "Oscillator");
    info.description =
        "Jaggle's voice with no anti-aliasing: a saw (one folded fundamental, or 64 harmonics folded each on its own), "
        "a sine or a loaded sample (rooted at C0, C5 or C10), folded around Nyquist Limit - or held at that rate (S&H) "
        "- after a sine FM modulator; then the wavefolder and the bit reduction. Transpose moves it by octaves (gliding "
        "over Glide). Env In wants the ADSR; with nothing there the note gates on and off. The sample is kept with the "
        "patch.";
    info.category = soundGeneration;
    info.sortOrder = 400;
    info.colour = record.colour;
    info.ports = { PortInfo::controlIn ("envIn", "Env In"), PortInfo::midiIn ("midiIn", "Midi In"),
                   PortInfo::audioOut ("audioOut", "Audio Out") };
    // The order has to match ParamIndex, because the voice reads its values by those indices.
    info.params = {
        ParamInfo::makeChoice ("mode", "Mode", modeNames(), 2, 0, 3),
        ParamInfo::makeButton ("loadSample", "Load Sample", 0, 2),
        ParamInfo ("fmAmount", "FM Amt", 0.0f, 10.0f, 0.0f, 1),
        ParamInfo ("fmRatio", "FM Ratio", 0.001f, 10.0f, 2.0f, 1, {}, true),
        ParamInfo ("nyquistLimit", "Nyquist", 100.0f, 22050.0f, 22050.0f, 1, "Hz", true),
        ParamInfo::makeChoice ("srMode", "S&H", { "Fold", "S&H" }, 0, 2, 2),
        ParamInfo::makeChoice ("fold", "Wavefold", { "Off", "On" }, 0, 2, 2),
        ParamInfo ("bitDepth", "Bits", 1.0f, 24.0f, 24.0f, 2),
        ParamInfo ("transpose", "Transpose", -7.0f, 7.0f, 0.0f, 3, "oct"),
        ParamInfo ("glideTime", "Glide", 1.0f, 10000.0f, 100.0f, 3, "ms", true),
        ParamInfo ("masterVol", "Volume", 0.0f, 1.0f, 0.3f, 3),
    };
    return info;
}

//==============================================================================
JaggleOscModule::~JaggleOscModule() { copy.wave.release(); }

void JaggleOscModule::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    quantumCache.valid = false;
    // The lookup passes only the limit as its key, while the hold length also depends on the
    // sample rate. Without this a new rate would keep the old length until the knob moved.
    holdCache.valid = false;
    reset();
}

void JaggleOscModule::reset()
{
    for (int v = 0; v < maxVoices; ++v)
        resetVoice (v);
}

void JaggleOscModule::resetVoice (int v)
{
    auto& s = voices[(size_t) v];
    s.note = 60;
    s.gate = false;
    s.gateLevel = 0.0f;
    s.velocity = 1.0f;
    s.osc.clear();
    s.transposeGlide.reset (0);
    s.transposeGlide.setCurrentAndTargetValue (0.0f);
}

void JaggleOscModule::beginBlock()
{
    copy.take (*this);
    // Cleared first, so that a missing or empty sample leaves no pointer to an earlier buffer.
    view = {};
    if (const auto* b = copy.buffer(); b != nullptr && copy.length() > 0)
    {
        view.data = b->getReadPointer (0);
        view.length = copy.length();
        view.sourceRate = copy.rate;
    }
}

void JaggleOscModule::noteOn (int v, int note, bool retrigger)
{
    auto& s = voices[(size_t) v];
    s.note = note;
    s.gate = true;
    // A retrigger keeps the oscillator state and the gate level, so the sound runs on; any other
    // note starts from a cleared state and a gate level of 0.
    if (! retrigger)
    {
        s.osc.clear();
        s.gateLevel = 0.0f;
    }
    // Glide is read only here, so a turn of the knob counts from the next note. 100 ms at 48000 Hz
    // gives 4800 steps. The note itself starts at the full transpose; only later changes glide.
    const float glideSeconds = std::max (getParamValue (pGlide) * 0.001f, 0.001f);
    s.transposeGlide.reset ((int) std::floor ((double) glideSeconds * sampleRate));
    s.transposeGlide.setCurrentAndTargetValue (getParamValue (pTranspose));
}

void JaggleOscModule::setVelocity (int v, float velocity) { voices[(size_t) v].velocity = velocity; }

// The voice can still sound after this: with no envelope connected processVoice fades gateLevel
// down, otherwise the envelope decides.
void JaggleOscModule::noteOff (int v) { voices[(size_t) v].gate = false; }

void JaggleOscModule::processVoice (int v, const StereoFrame* in, StereoFrame* out)
{
    auto& s = voices[(size_t) v];
    ChainSettings c;
    c.mode = std::clamp ((int) getParamValue (pMode), 0, numModes - 1);
    c.fmAmount = getParamValue (pFmAmount);
    c.fmRatio = getParamValue (pFmRatio);
    c.limit = getParamValue (pNyquist);
    c.sampleAndHold = getParamValue (pSampleAndHold) > 0.5f;
    c.wavefold = getParamValue (pFold) > 0.5f;
    c.bits = getParamValue (pBits);
    c.quantum = quantumCache.get (c.bits, [] (float bits) { return quantumFor (bits); });
    const double rate = sampleRate;
    c.holdLength = (int) holdCache.get (c.limit, [rate] (float limit) { return (float) holdLengthFor (rate, limit); });

    // An unchanged target leaves a running glide alone; a new one starts a full-length glide from
    // the current value.
    s.transposeGlide.setTargetValue (getParamValue (pTranspose));
    const float t = s.transposeGlide.getNextValue();
    const double note = (double) s.note + (double) getPitchBendSemitones();
    // Bend is added in semitones before the tuning lookup and transpose multiplies after it, so
    // transpose means exact octaves in any tuning: +1 doubles f, -2 quarters it, and halfway from
    // 0 to 1 the factor is about 1.41.
    const float f = (float) noteToFrequency (note) * std::exp2 (t);
    const float x = renderChain<Form::module> (s.osc, c, f, sampleRate, view);

    // A cable in Env In replaces the gate. stepDeclick runs only without one, so gateLevel stands
    // still while the cable is in.
    const float e = inputConnected[0] ? in[0].left : brimvale::physical::stepDeclick (s.gateLevel, s.gate, sampleRate);
    float y = getParamValue (pVolume) * (e * s.velocity) * x;
    // A NaN or an infinity would otherwise travel on into whatever is connected behind.
    if (! std::isfinite (y))
        y = 0.0f;
    out[0].left = y;
    out[0].right = y;
}

void JaggleOscModule::setEmbeddedSample (std::shared_ptr<juce::AudioBuffer<float>> sample, double rate)
{
    // A rate of 0 or less (a crafted patch) keeps the sample there was.
    if (rate > 0.0)
        brimvale::SynthModule::setEmbeddedSample (std::move (sample), rate);
    // Runs for a refused rate too, so each call frees what the audio thread has let go of.
    copy.wave.collectRetired();
}

void JaggleOscModule::buttonPressed (const juce::String& paramId)
{
    if (paramId == "loadSample")
        brimvale::openSampleFileChooser (*this);
}

//==============================================================================
brimvale::plugins::PatchPorts buildModulesFromHostedInstance (BrimvaleZuzaderAudioProcessor& patch,
                                                             juce::AudioProcessor& hosted, juce::Point<int> origin)
{
    BrimvaleZuzaderAudioProcessor::EditBatch batch (patch);
    brimvale::plugins::PatchPlacer placer (patch, origin);
    const int osc = placer.add ("plugin.jaggle.osc", 300, 0);
    const int adsr = placer.add ("util.adsr", 0, 0);
    placer.copyParamsFromPlugin (osc, hosted);

    const std::pair<const char*, float> envelope[] = {
        { "attack", 0.01f }, { "decay", 0.2f }, { "sustain", 0.8f }, { "release", 0.4f }
    };
    for (const auto& [id, fallback] : envelope)
    {
        const float value = brimvale::plugins::getPluginParamValue (hosted, id, fallback);
        // The ADSR takes its times in milliseconds, the card in seconds: a decay of 0.2 becomes
        // 200. Sustain is a level and goes over as it is, 0.8 staying 0.8.
        placer.setParam (adsr, id, juce::String (id) == "sustain" ? value : value * 1000.0f);
    }
    placer.connect (adsr, "modOut", osc, "envIn");

    if (auto* jaggle = dynamic_cast<JaggleAudioProcessor*> (&hosted))
    {
        double rate = 44100.0;
        if (auto sample = jaggle->getSample (rate))
            if (auto* module = placer.getModule (osc))
                // The same buffer: neither side ever writes it.
                module->setEmbeddedSample (std::move (sample), rate);
    }

    brimvale::plugins::PatchPorts ports;
    ports.name = "Jaggle";
    ports.audioOuts.push_back ({ osc, "audioOut" });
    ports.midiIns.push_back ({ osc, "midiIn" });
    return ports;
}

bool loadPresetFile (juce::AudioProcessor& hosted, const juce::File& file)
{
    auto* jaggle = dynamic_cast<JaggleAudioProcessor*> (&hosted);
    // loadSample answers with a text that is empty on success; another kind of processor gives
    // false.
    return jaggle != nullptr && jaggle->loadSample (file).isEmpty();
}

brimvale::plugins::SampleExchange makeSampleExchange()
{
    brimvale::plugins::SampleExchange exchange;
    exchange.get = [] (juce::AudioProcessor& hosted, double& rate) -> std::shared_ptr<const juce::AudioBuffer<float>> {
        if (auto* jaggle = dynamic_cast<JaggleAudioProcessor*> (&hosted))
            return jaggle->getSample (rate);
        return nullptr;
    };
    exchange.set = [] (juce::AudioProcessor& hosted, std::shared_ptr<juce::AudioBuffer<float>> buffer, double rate) {
        // A null buffer is ignored, so the exchange can replace the card's sample but not clear
        // it.
        if (auto* jaggle = dynamic_cast<JaggleAudioProcessor*> (&hosted); jaggle != nullptr && buffer != nullptr)
            jaggle->setSample (std::move (buffer), rate);
    };
    return exchange;
}
} // namespace brvl_jaggle
