/*
 * Describes and runs three patch modules that split up the Humtape processor's sound path, and
 * places them as a connected trio carrying a plugin instance's settings. In each module prepare
 * has to come first: it looks up parameter indices so that process, which handles one sample per
 * call, needs no string search. The hum and noise modules generate sound without reading an input
 * and refresh their slower values on a countdown; the tape module bends, saturates and blends its
 * first input, then mixes in its second. Bell design, delay reading and the random generator are
 * shared with the processor, so changing them alters both.
 */
#include "hosted/humtape/HumtapeModules.h"

#include "engine/BrimvaleZuzaderAudioProcessor.h"
#include "engine/ModuleRegistry.h"
#include "hosted/humtape/HumtapeProcessor.h"
#include "hosting/HostedRegistration.h"
#include "hosting/PatchPlacer.h"

#include <cmath>

namespace brvl_humtape
{
namespace
{
constexpr const char* pluginId = "humtape";
constexpr double twoPi = juce::MathConstants<double>::twoPi;

// Fills the fields the three parts have in common; description, ports and parameters are left to
// the caller. The colour is taken from the hosted plugin's info, so the parts all get the same
// one.
ModuleInfo makePartInfo (const juce::String& id, const juce::String& part, int category, int order)
{
    ModuleInfo info;
    info.id = id;
    info.name = brimvale::plugins::pluginPartDisplayName (pluginId, part);
    info.category = category;
    info.sortOrder = order;
    info.colour = brimvale::plugins::makeHostedPluginInfo (pluginId).colour;
    return info;
}

// fmod keeps the sign of its argument, hence the added turn: -0.1 becomes about 6.183. Staying
// within one turn keeps a long run from losing the precision of the small steps added to the
// phase.
double wrapPhase (double phase) noexcept
{
    phase = std::fmod (phase, twoPi);
    return phase < 0.0 ? phase + twoPi : phase;
}

// These tables give the parameter defaults, and all but the Q table are also what the Rand buttons
// compare with or return to. They repeat by hand the defaults in parameterSpecs(), so a change
// belongs in both places.
const float defaultLevels[6] = { 0.569f, 0.091f, 0.411f, 0.131f, 0.084f, 0.02f };
const float defaultBandFrequency[3] = { 20.0f, 6200.0f, 8000.0f };
const float defaultBandGain[3] = { 17.4f, -4.0f, 0.0f };
const float defaultBandQ[3] = { 0.1f, 0.3f, 1.2f };
// The position in this table is the number process() passes to its p() helper: 2 is saturation, 5
// to 7 are the drift settings, 8 to 10 the wobble settings. Reordering it without changing
// process() would swap controls silently.
const char* const tapeIds[11] = { "mix", "inputVol", "saturation", "inputDelayBase", "inputDelayMod", "inputDrift",
                                  "inputDriftRate", "inputDriftDepth", "inputWobble", "inputWobbleRate",
                                  "inputWobbleDepth" };
} // namespace

ModuleInfo humtapeHumModuleInfo()
{
    auto info = makePartInfo ("plugin.humtape.hum", "Hum", 1, 400);
    info.description = "Mains hum: 50 or 60 Hz and five harmonics above it, each harmonic's level wandering slowly by "
                       "its own Rand amount and speed, the whole hum drifting in pitch. Rand Tone rolls new harmonic "
                       "levels (and back again on the next press), as on the plugin.";
    info.ports = { PortInfo::audioOut ("audioOut", "Audio Out") };
    // Apart from the button, ids, ranges and defaults equal those in parameterSpecs(), so a value
    // means the same in the module and in the plugin.
    info.params = { ParamInfo::makeChoice ("freqMode", "Base", { "50 Hz", "60 Hz" }, 0, 0),
                    ParamInfo ("humVol", "Volume", 0.0f, 2.0f, 0.5f, 0),
                    ParamInfo ("humPan", "Pan", -1.0f, 1.0f, 0.0f, 0),
                    ParamInfo ("humStereo", "Stereo", 0.0f, 1.0f, 0.0f, 0),
                    ParamInfo::makeButton ("randTone", "Rand Tone", 0),
                    ParamInfo ("humDrift", "Drift", 0.0f, 10.0f, 1.0f, 1),
                    ParamInfo ("humDriftRate", "Drift Rate", 0.01f, 2.0f, 0.07f, 1, "Hz", true),
                    ParamInfo ("humDriftDepth", "Drift Depth", 0.0f, 0.05f, 0.003f, 1) };
    // The integer division raises the trailing number by one after three harmonics: h1 to h3 get
    // 2, h4 to h6 get 3. The two loops below do the same from 4 and from 6.
    for (int n = 1; n <= 6; ++n)
        info.params.push_back (ParamInfo ("h" + juce::String (n), juce::String (n) + "x", 0.0f, 1.0f,
                                          defaultLevels[n - 1], 2 + (n - 1) / 3));
    for (int n = 1; n <= 6; ++n)
        info.params.push_back (ParamInfo ("h" + juce::String (n) + "RandAmt", "H" + juce::String (n) + " Rand", 0.0f,
                                          1.0f, 0.0f, 4 + (n - 1) / 3));
    for (int n = 1; n <= 6; ++n)
        info.params.push_back (ParamInfo ("h" + juce::String (n) + "RandSpd", "H" + juce::String (n) + " Speed", 0.01f,
                                          100.0f, 0.5f, 6 + (n - 1) / 3, {}, true));
    return info;
}

ModuleInfo humtapeNoiseModuleInfo()
{
    auto info = makePartInfo ("plugin.humtape.noise", "Tape Noise", 1, 401);
    info.description = "Tape hiss: white noise, independent left and right, shaped by three bell EQ bands (the "
                       "plugin's Noise EQ next to its title), with its own level, pan and stereo.";
    info.ports = { PortInfo::audioOut ("audioOut", "Audio Out") };
    info.params = { ParamInfo ("noiseVol", "Volume", 0.0f, 1.0f, 0.08f, 0),
                    ParamInfo ("noisePan", "Pan", -1.0f, 1.0f, 0.57f, 0),
                    ParamInfo ("noiseStereo", "Stereo", 0.0f, 1.0f, 0.64f, 0),
                    ParamInfo::makeButton ("randEq", "Rand EQ", 0) };
    // Ids count the bands from 1 while the default tables count from 0, hence b - 1. A band's
    // frequency, gain and Q share the trailing number b.
    for (int b = 1; b <= 3; ++b)
    {
        const auto n = juce::String (b);
        info.params.push_back (ParamInfo ("eqFreq" + n, "EQ" + n + " Freq", 20.0f, 20000.0f,
                                          defaultBandFrequency[b - 1], b, "Hz", true));
        info.params.push_back (
            ParamInfo ("eqGain" + n, "EQ" + n + " Gain", -18.0f, 18.0f, defaultBandGain[b - 1], b, "dB"));
        info.params.push_back (ParamInfo ("eqQ" + n, "EQ" + n + " Q", 0.1f, 10.0f, defaultBandQ[b - 1], b));
    }
    return info;
}

ModuleInfo humtapeTapeInModuleInfo()
{
    auto info = makePartInfo ("plugin.humtape.tapein", "Tape In", 3, 402);
    info.description = "The tape machine the input goes through: slow drift and faster wobble on a short modulated "
                       "delay, tanh saturation, the tape mix - then the Hum / Noise In signal added on top, both "
                       "scaled by Hum/Noise Mult the way Humtape sums them.";
    // The order of the inputs matters: process() reads Audio In as in[0] and Hum/Noise In as
    // in[1].
    info.ports = { PortInfo::audioIn ("audioIn", "Audio In"), PortInfo::audioIn ("humIn", "Hum/Noise In"),
                   PortInfo::audioOut ("audioOut", "Audio Out") };
    info.params = { ParamInfo ("mix", "Hum/Noise Mult", 0.0f, 0.5f, 0.033f, 0),
                    ParamInfo ("inputVol", "Tape Mix", 0.0f, 2.0f, 1.0f, 0),
                    ParamInfo ("saturation", "Saturation", 1.0f, 10.0f, 1.0f, 0),
                    ParamInfo ("inputDelayBase", "Delay Base", 1.0f, 50.0f, 10.0f, 0),
                    ParamInfo ("inputDelayMod", "Delay Mod", 0.0f, 2000.0f, 1000.0f, 0),
                    ParamInfo ("inputDrift", "Drift", 0.0f, 10.0f, 0.0f, 1),
                    ParamInfo ("inputDriftRate", "Drift Rate", 0.01f, 5.0f, 0.1f, 1, "Hz", true),
                    ParamInfo ("inputDriftDepth", "Drift Depth", 0.0f, 0.2f, 0.02f, 1),
                    ParamInfo ("inputWobble", "Wobble", 0.0f, 10.0f, 0.0f, 2),
                    ParamInfo ("inputWobbleRate", "Wobble Rate", 0.01f, 10.0f, 0.5f, 2, "Hz", true),
                    ParamInfo ("inputWobbleDepth", "Wobble Depth", 0.0f, 0.3f, 0.05f, 2) };
    return info;
}

//==============================================================================
void HumtapeHumModule::prepare (double newSampleRate)
{
    SynthModule::prepare (newSampleRate);
    reset();
    // The indices stay -1 until this point, and process() takes a negative volIndex as the sign to
    // output silence.
    freqModeIndex = index ("freqMode");
    volIndex = index ("humVol");
    panIndex = index ("humPan");
    stereoIndex = index ("humStereo");
    driftIndex = index ("humDrift");
    driftRateIndex = index ("humDriftRate");
    driftDepthIndex = index ("humDriftDepth");
    for (int n = 1; n <= 6; ++n)
    {
        levelIndex[(size_t) n - 1] = findParamIndex ("h" + juce::String (n));
        amountIndex[(size_t) n - 1] = findParamIndex ("h" + juce::String (n) + "RandAmt");
        speedIndex[(size_t) n - 1] = findParamIndex ("h" + juce::String (n) + "RandSpd");
    }
}

// Restarts the phases from zero. Clearing the countdown makes the next process() call recompute
// the harmonic levels at once, so the old ones are not heard after a reset.
void HumtapeHumModule::reset()
{
    for (int k = 0; k < 6; ++k)
        harmonicPhases[k] = levelLfoPhases[k] = 0.0;
    humDriftPhase = 0.0;
    updateCountdown = 0;
}

void HumtapeHumModule::process (const StereoFrame*, StereoFrame* out)
{
    if (volIndex < 0)
    {
        out[0] = {};
        return;
    }
    if (updateCountdown <= 0)
    {
        // The refresh happens on calls 1, 33, 65 and so on: this call sets 31, the next 31 calls
        // count down to 0, and the one after refreshes again. The period is thus 32, the same 32.0
        // that scales the LFO step below; change both together.
        updateCountdown = 31;
        for (size_t k = 0; k < 6; ++k)
        {
            harmonicLevels[k] = getParamValue (levelIndex[k]);
            const float A = getParamValue (amountIndex[k]);
            // With the amount at zero the level is just the knob's value and this harmonic's LFO
            // stands still, picking up from the same phase when the amount is raised.
            if (A > 0.001f)
            {
                const double S = getParamValue (speedIndex[k]);
                levelLfoPhases[k] = wrapPhase (levelLfoPhases[k] + S * 0.1 * levelLfoRates[k] * twoPi * 32.0 / sampleRate);
                // The LFO swings the level in decibels, by up to 6 dB each way at full amount. For
                // A = 1 the factor runs from 10^-0.3 = 0.50 to 10^0.3 = 2.0; for A = 0.5 the swing
                // is 3 dB.
                harmonicLevels[k] *= std::pow (10.0f, A * (float) std::sin (levelLfoPhases[k]) * 6.0f / 20.0f);
            }
        }
    }
    else
    {
        --updateCountdown;
    }
    const double F0 = getParamValue (freqModeIndex) < 0.5f ? 50.0 : 60.0;
    // A relative pitch offset shared by all six harmonics, so their ratios stay whole numbers. At
    // the defaults it is 1 * 0.003, moving 50 Hz between 49.85 and 50.15; at the top of both
    // ranges it is 10 * 0.05 = 0.5, or 25 to 75 Hz.
    const double d = std::sin (humDriftPhase) * getParamValue (driftIndex) * getParamValue (driftDepthIndex);
    humDriftPhase = wrapPhase (humDriftPhase + twoPi * getParamValue (driftRateIndex) / sampleRate);
    float s = 0.0f;
    for (int k = 0; k < 6; ++k)
    {
        // The phase is accumulated rather than computed from a time, so a change of base frequency
        // or drift bends the wave without a jump.
        harmonicPhases[k] = wrapPhase (harmonicPhases[k] + ((k + 1) * F0) * (1.0 + d) * twoPi / sampleRate);
        s += (float) std::sin (harmonicPhases[k]) * harmonicLevels[(size_t) k];
    }
    const float hum = getParamValue (volIndex) * 0.4f * s;
    const float pan = getParamValue (panIndex), st = getParamValue (stereoIndex);
    // Equal-power panning: 0 gives both sides 0.707, -1 gives left 1 and right 0. The pan must
    // stay within -1 to 1, or a square root turns NaN. Stereo is a level tilt on the same signal:
    // at 1 the left is scaled by 1.5 and the right by 0.5.
    out[0] = { std::sqrt ((1.0f - pan) / 2.0f) * hum * (1.0f + st / 2.0f),
               std::sqrt ((1.0f + pan) / 2.0f) * hum * (1.0f - st / 2.0f) };
}

void HumtapeHumModule::buttonPressed (const juce::String& paramId)
{
    if (paramId != "randTone")
        return;
    // Works as a toggle with no stored state: h1 alone decides. If it is off its default, whether
    // rolled or turned by hand, the press restores all six levels; otherwise it rolls new ones.
    if (std::abs (getKnobValue ("h1") - defaultLevels[0]) > 0.001f)
    {
        for (int n = 1; n <= 6; ++n)
            setParameter ("h" + juce::String (n), defaultLevels[n - 1]);
        return;
    }
    auto& random = threadRandom();
    for (int n = 1; n <= 6; ++n)
    {
        // The exponent 1 / 0.3 matches the 0.3 skew of the plugin's level parameters, so a roll is
        // even along the knob's travel and favours low levels: a draw of 0.5 gives about 0.099.
        const float level = std::pow (std::max (random.nextFloat(), 0.000001f), 1.0f / 0.3f);
        setParameter ("h" + juce::String (n), level);
    }
}

//==============================================================================
HumtapeNoiseModule::HumtapeNoiseModule()
    : noiseRandomLeft (juce::Random::getSystemRandom().nextInt64()),
      noiseRandomRight (juce::Random::getSystemRandom().nextInt64())
{
}

void HumtapeNoiseModule::prepare (double newSampleRate)
{
    SynthModule::prepare (newSampleRate);
    for (int b = 0; b < 3; ++b)
    {
        const auto n = juce::String (b + 1);
        freqIndex[(size_t) b] = findParamIndex ("eqFreq" + n);
        gainIndex[(size_t) b] = findParamIndex ("eqGain" + n);
        qIndex[(size_t) b] = findParamIndex ("eqQ" + n);
        // No band frequency can be -1, so the next refresh finds a difference and designs all
        // three bells, as a new sample rate requires even with unchanged settings.
        bandSettingsCache[(size_t) b][0] = -1.0f;
    }
    volIndex = findParamIndex ("noiseVol");
    panIndex = findParamIndex ("noisePan");
    stereoIndex = findParamIndex ("noiseStereo");
    reset();
}

// Clears the filter memories alone; the designed bells and the two random sequences carry on.
void HumtapeNoiseModule::reset()
{
    left = {};
    right = {};
}

void HumtapeNoiseModule::process (const StereoFrame*, StereoFrame* out)
{
    if (volIndex < 0)
    {
        out[0] = {};
        return;
    }
    if (updateCountdown <= 0)
    {
        updateCountdown = 31;
        for (size_t b = 0; b < 3; ++b)
        {
            const float f = getParamValue (freqIndex[b]), g = getParamValue (gainIndex[b]), q = getParamValue (qIndex[b]);
            auto& cache = bandSettingsCache[b];
            // Exact float comparison is intended: a band is redesigned on the smallest change and
            // skipped when nothing moved, which spares the power and filter maths on most
            // refreshes of a still knob.
            if (f == cache[0] && g == cache[1] && q == cache[2])
                continue;
            cache = { f, g, q };
            bands[b] = designNoiseBell (sampleRate, f, g, q);
        }
    }
    else
    {
        --updateCountdown;
    }
    // nextFloat() lies in 0 to just below 1, so this spans -1 to just below 1. Separate generators
    // keep the two sides uncorrelated.
    float l = 2.0f * noiseRandomLeft.nextFloat() - 1.0f;
    float r = 2.0f * noiseRandomRight.nextFloat() - 1.0f;
    for (size_t b = 0; b < 3; ++b)
    {
        // The bells run in series, each feeding the next. Both sides share the coefficients but
        // need their own state.
        l = left[b].process (bands[b], l);
        r = right[b].process (bands[b], r);
    }
    // A NaN or infinity would circulate in the recursive filters for good, so all states are
    // dropped and this sample is silent. The sum is non-finite whenever either side is.
    if (! std::isfinite (l + r))
    {
        reset();
        l = r = 0.0f;
    }
    const float vol = getParamValue (volIndex), pan = getParamValue (panIndex), st = getParamValue (stereoIndex);
    // Pan and stereo tilt multiply, and at the defaults they nearly cancel: left 0.464 * 1.32 =
    // 0.61, right 0.886 * 0.68 = 0.60.
    out[0] = { std::sqrt ((1.0f - pan) / 2.0f) * (vol * l) * (1.0f + st / 2.0f),
               std::sqrt ((1.0f + pan) / 2.0f) * (vol * r) * (1.0f - st / 2.0f) };
}

void HumtapeNoiseModule::buttonPressed (const juce::String& paramId)
{
    if (paramId != "randEq")
        return;
    // The same toggle as Rand Tone, with the first band's frequency as the telltale. Neither
    // branch touches the Q knobs.
    if (std::abs (getKnobValue ("eqFreq1") - defaultBandFrequency[0]) > 0.01f)
    {
        for (int b = 1; b <= 3; ++b)
        {
            setParameter ("eqFreq" + juce::String (b), defaultBandFrequency[b - 1]);
            setParameter ("eqGain" + juce::String (b), defaultBandGain[b - 1]);
        }
        return;
    }
    auto& random = threadRandom();
    for (int b = 1; b <= 3; ++b)
    {
        // Follows the 0.3 skew of the plugin's frequency parameters: a draw of 0.5 lands near 2002
        // Hz, not at the middle of the range. The gain below is drawn evenly from -18 to 18 dB.
        const float f = std::pow (std::max (random.nextFloat(), 0.000001f), 1.0f / 0.3f) * 19980.0f + 20.0f;
        setParameter ("eqFreq" + juce::String (b), f);
        setParameter ("eqGain" + juce::String (b), random.nextFloat() * 36.0f - 18.0f);
    }
}

//==============================================================================
void HumtapeTapeInModule::prepare (double newSampleRate)
{
    SynthModule::prepare (newSampleRate);
    // The buffers are sized here so that process() never allocates; assign also clears what an
    // earlier run left in them.
    const auto length = (size_t) tapeLineLength (newSampleRate);
    delayLeft.assign (length, 0.0f);
    delayRight.assign (length, 0.0f);
    for (size_t i = 0; i < indices.size(); ++i)
        indices[i] = findParamIndex (tapeIds[i]);
    writePosition = 0;
    tapeDriftPhase = wobblePhase = 0.0;
}

void HumtapeTapeInModule::reset()
{
    std::fill (delayLeft.begin(), delayLeft.end(), 0.0f);
    std::fill (delayRight.begin(), delayRight.end(), 0.0f);
    writePosition = 0;
    tapeDriftPhase = wobblePhase = 0.0;
}

void HumtapeTapeInModule::process (const StereoFrame* in, StereoFrame* out)
{
    // Before prepare the indices are 0, not -1, so it is the empty line that marks that state; the
    // input then passes through unchanged.
    if (delayLeft.empty() || indices[0] < 0)
    {
        out[0] = in[0];
        return;
    }
    const auto p = [this] (int i) { return getParamValue (indices[(size_t) i]); };
    const float mix = p (0), vol = p (1), sat = p (2), base = p (3), mod = p (4);
    const float drift = p (5), wobble = p (8);
    const double driftValue = std::sin (tapeDriftPhase) * drift * p (7);
    tapeDriftPhase = wrapPhase (tapeDriftPhase + twoPi * p (6) / sampleRate);
    const double wobbleValue = std::sin (wobblePhase) * wobble * p (10);
    wobblePhase = wrapPhase (wobblePhase + twoPi * p (9) / sampleRate);
    // Drift and wobble add up to one offset, used for both channels, so left and right stay
    // aligned in time.
    const double m = wobbleValue + driftValue;

    const float x[2] = { in[0].left, in[0].right };
    const float h[2] = { in[1].left, in[1].right };
    float result[2];
    for (int c = 0; c < 2; ++c)
    {
        float y = x[c];
        if (drift > 0.001f || wobble > 0.001f)
        {
            auto& line = c == 0 ? delayLeft : delayRight;
            line[(size_t) writePosition] = x[c];
            // The delay is in samples: with Delay Mod 1000, Delay Base 10, Drift 1 and Drift Depth
            // 0.02 it swings 20 either side of 10. readTapeLine lifts anything under 2, so the
            // result runs from 2 to 30.
            y = readTapeLine (line, writePosition, (double) (float) (mod * m) + base);
        }
        // At 4, quiet signals gain 4 / 2 = 2 while peaks stay below 1 / 2. The test skips the
        // stage at the neutral setting of 1, where tanh would still colour the sound.
        if (sat > 1.001f)
            y = std::tanh (y * sat) / std::sqrt (sat);
        // Tape Mix goes from dry at 0 to tape alone at 1; at 2 it yields 2y - x. The second blend
        // then lowers the tape path as it raises the hum: at 0.033 the shares are 0.967 and 0.033.
        result[c] = ((1.0f - vol) * x[c] + vol * y) * (1.0f - mix) + mix * h[c];
    }
    out[0] = { result[0], result[1] };
    // Advanced after both channels, since they write and read at the same position.
    writePosition = (writePosition + 1) % (int) delayLeft.size();
}

//==============================================================================
brimvale::plugins::PatchPorts buildModulesFromHostedInstance (BrimvaleZuzaderAudioProcessor& patch,
                                                              juce::AudioProcessor& processor, juce::Point<int> at)
{
    brimvale::plugins::PatchPlacer placer (patch, at);
    brimvale::plugins::PatchPorts ports;
    ports.name = "Humtape";
    const int hum = placer.add ("plugin.humtape.hum", 0, 0);
    const int noise = placer.add ("plugin.humtape.noise", 0, 760);
    const int tape = placer.add ("plugin.humtape.tapein", 320, 300);
    // If a module could not be added, the result has its name but no audio ports, and nothing is
    // copied or connected.
    if (hum < 0 || noise < 0 || tape < 0)
        return ports;
    for (int id : { hum, noise, tape })
        placer.copyParamsFromPlugin (id, processor);
    // Hum and noise go to the same input because Tape In has one multiplier for the two, as the
    // processor has for their sum.
    placer.connect (hum, "audioOut", tape, "humIn");
    placer.connect (noise, "audioOut", tape, "humIn");
    ports.audioIns.push_back ({ tape, "audioIn" });
    ports.audioOuts.push_back ({ tape, "audioOut" });
    return ports;
}
} // namespace brvl_humtape

namespace
{
using brvl_humtape::HumtapeHumModule;
using brvl_humtape::HumtapeNoiseModule;
using brvl_humtape::HumtapeTapeInModule;
} // namespace

BRIMVALE_REGISTER_MODULE (HumtapeHumModule, brvl_humtape::humtapeHumModuleInfo)
BRIMVALE_REGISTER_MODULE (HumtapeNoiseModule, brvl_humtape::humtapeNoiseModuleInfo)
BRIMVALE_REGISTER_MODULE (HumtapeTapeInModule, brvl_humtape::humtapeTapeInModuleInfo)
