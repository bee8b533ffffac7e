/*
 * Runs one note layer's sound through a fixed chain of effects, one stereo sample at a time.
 * createEffectModules fills a rack of modules and resolves their parameter indices, prepare tunes
 * everything to the sample rate, and applyEffectValues then copies a layer's settings into rack
 * and biquads. After that processEffects works through the stages in order, handing the filter
 * bank to processFilterbank. The nativeRack flag picks between rack modules and the part's own
 * modelled units at several stages. Rack modules pass samples through frames in the shared
 * EffectContext, so each result must be read before the next module runs.
 */
#include "hosted/wavelorn/engine/LayerPart.h"

#include "hosted/wavelorn/model/ModuleFactory.h"

#include <cstdlib>

namespace brvl_wavelorn
{
namespace
{
// Indexed by RackSlot, so the order here must match that enum exactly; a swapped pair would put a
// module where the code sets another one's parameters.
const char* const rackTypes[LayerPart::numRackSlots] = { "fx.lornwavedistortion", "fx.phaser",         "fx.chorus",
                                                         "fx.adelaysr",           "fx.reverb",         "fx.tapewobble",
                                                         "filter.formant",        "filter.combfilter", "fx.voxmire",
                                                         "fx.granulation",        "fx.stereowidth" };

// The module values the layer sets, in the order they are written.
struct ValueWrite
{
    // The slot is kept beside the id because the same id occurs in several modules, such as
    // "feedback" in comb, phaser and reverb.
    LayerPart::RackSlot slot;
    const char* id;
    float (*value) (const EffectFields&);
};

// The lambda captures nothing, so it converts to the plain function pointer in ValueWrite, and the
// cast lets integer or boolean fields share the float signature.
#define BRVL_WAVELORN_WRITE(slot, id, expression)                                                                     \
    ValueWrite { LayerPart::slot, id, [] (const EffectFields& e) -> float { return (float) (expression); } }

// A row's position is also its position in valueIndices, which createEffectModules fills by
// walking this table. The delay rows stay in for both engines; without a delay module their index
// is -1 and they are skipped.
const ValueWrite valueWrites[] = {
    BRVL_WAVELORN_WRITE (distortion, "curve", e.distortionCurve),
    BRVL_WAVELORN_WRITE (distortion, "tone", e.distortionTone),
    BRVL_WAVELORN_WRITE (distortion, "highCut", e.distortionHighCut),
    BRVL_WAVELORN_WRITE (vowel, "resonance", e.vowelResonance),
    BRVL_WAVELORN_WRITE (vowel, "size", e.vowelSize),
    BRVL_WAVELORN_WRITE (comb, "feedback", e.combFeedback),
    BRVL_WAVELORN_WRITE (vocoder, "bands", e.vocoderBands),
    BRVL_WAVELORN_WRITE (vocoder, "attack", e.vocoderAttack),
    BRVL_WAVELORN_WRITE (vocoder, "release", e.vocoderRelease),
    BRVL_WAVELORN_WRITE (vocoder, "bright", e.vocoderBright),
    BRVL_WAVELORN_WRITE (vocoder, "carrierCentre", e.vocoderCarrierCentre),
    BRVL_WAVELORN_WRITE (vocoder, "modCentre", e.vocoderModCentre),
    BRVL_WAVELORN_WRITE (vocoder, "carrierSpread", e.vocoderCarrierSpread),
    BRVL_WAVELORN_WRITE (vocoder, "modSpread", e.vocoderModSpread),
    BRVL_WAVELORN_WRITE (vocoder, "carrierQ", e.vocoderCarrierQ),
    BRVL_WAVELORN_WRITE (vocoder, "modQ", e.vocoderModQ),
    BRVL_WAVELORN_WRITE (widener, "width", e.widenerWidth),
    BRVL_WAVELORN_WRITE (widener, "bassMono", e.widenerBassMono),
    BRVL_WAVELORN_WRITE (phaser, "stages", e.phaserStages),
    BRVL_WAVELORN_WRITE (phaser, "rate", e.phaserRate),
    BRVL_WAVELORN_WRITE (phaser, "depth", e.phaserDepth),
    BRVL_WAVELORN_WRITE (phaser, "centre", e.phaserCentre),
    BRVL_WAVELORN_WRITE (phaser, "feedback", e.phaserFeedback),
    BRVL_WAVELORN_WRITE (phaser, "spread", e.phaserSpread),
    BRVL_WAVELORN_WRITE (chorus, "rate", e.chorusRate),
    BRVL_WAVELORN_WRITE (chorus, "depth", e.chorusDepth),
    BRVL_WAVELORN_WRITE (chorus, "baseDelay", e.chorusBaseDelay),
    BRVL_WAVELORN_WRITE (chorus, "spread", e.chorusSpread),
    BRVL_WAVELORN_WRITE (chorus, "voices", e.chorusVoices),
    BRVL_WAVELORN_WRITE (chorus, "lfoShape", e.chorusLfoShape),
    BRVL_WAVELORN_WRITE (delay, "time", e.delayTime),
    BRVL_WAVELORN_WRITE (delay, "tapVolume", e.delayTapVolume),
    BRVL_WAVELORN_WRITE (delay, "modRate", e.delayModRate),
    BRVL_WAVELORN_WRITE (delay, "modDepth", e.delayModDepth),
    BRVL_WAVELORN_WRITE (delay, "ratio", e.delayRatio),
    BRVL_WAVELORN_WRITE (delay, "mode", e.delayTapMode),
    BRVL_WAVELORN_WRITE (tape, "wow", e.tapeWow),
    BRVL_WAVELORN_WRITE (tape, "flutter", e.tapeFlutter),
    BRVL_WAVELORN_WRITE (tape, "drive", e.tapeDrive),
    BRVL_WAVELORN_WRITE (reverb, "roomSize", e.reverbRoomSize),
    BRVL_WAVELORN_WRITE (reverb, "decay", e.reverbDecay),
    BRVL_WAVELORN_WRITE (reverb, "damping", e.reverbDamping),
    BRVL_WAVELORN_WRITE (reverb, "preDelay", e.reverbPreDelay),
    BRVL_WAVELORN_WRITE (reverb, "colour", e.reverbColour),
    BRVL_WAVELORN_WRITE (reverb, "feedback", e.reverbFeedback),
    BRVL_WAVELORN_WRITE (granulator, "grains", e.grains),
    BRVL_WAVELORN_WRITE (granulator, "size", e.grainSize),
    BRVL_WAVELORN_WRITE (granulator, "position", e.grainPosition),
    BRVL_WAVELORN_WRITE (granulator, "spray", e.grainSpray),
    BRVL_WAVELORN_WRITE (granulator, "freeze", e.grainFreeze),
    BRVL_WAVELORN_WRITE (granulator, "pitch", e.grainPitch),
    BRVL_WAVELORN_WRITE (granulator, "pitchDisp", e.grainPitchDisp),
    BRVL_WAVELORN_WRITE (granulator, "stereo", e.grainStereo),
};
#undef BRVL_WAVELORN_WRITE

constexpr int numValueWrites = (int) std::size (valueWrites);
// The table has 53 rows now, which leaves room for 11 more before valueIndices has to grow.
static_assert (numValueWrites <= 64, "LayerPart::valueIndices holds every write");
// Doubles as the "never fed" mark and the ceiling of the tail counters. It lies far above any tail
// length: 30 s at 192 kHz is only 5,760,000 samples.
constexpr int idleTail = 1 << 30;

inline bool finitePair (float a, float b) noexcept { return std::isfinite (a) && std::isfinite (b); }
// Stopping at the ceiling keeps a part that idles for hours from overflowing a signed int, which
// would be undefined behaviour.
inline void saturatingIncrement (int& counter) noexcept
{
    if (counter < idleTail)
        ++counter;
}
} // namespace

LayerPart::LayerPart (bool native) : nativeRack (native)
{
    // With -1 everywhere, applyEffectValues writes to no module until createEffectModules has
    // filled the rack, so it can't reach a null slot.
    for (auto& i : valueIndices)
        i = -1;
    // Also gives the cached cutoff, phase and colour members their first values, as they have no
    // initialisers of their own.
    resetEffectState();
}

LayerPart::~LayerPart() = default;

// Has to run before processEffects, which uses most slots without a null check. The delay slot is
// left empty when nativeRack is false, and every use of it depends on that same flag.
void LayerPart::createEffectModules()
{
    auto& factory = ModuleFactory::instance();
    for (int s = 0; s < numRackSlots; ++s)
        if (hasRackSlot ((RackSlot) s))
            rack[s] = factory.createInstance (rackTypes[s]);
    // Past this loop every slot that hasRackSlot accepts is known to be filled, so the parameter
    // calls below need no checks.
    for (int s = 0; s < numRackSlots; ++s)
        if (hasRackSlot ((RackSlot) s) && rack[s] == nullptr)
        {
            juce::Logger::writeToLog (
                "FATAL: Wavelorn could not create one of its effect modules - a module is probably "
                "missing from the build.");
            std::abort();
        }
    // Every module runs fully wet: the chain does the mixing.
    rack[tape]->setParameter ("hiss", 0.0f);
    rack[tape]->setParameter ("dropouts", 0.0f);
    rack[tape]->setParameter ("dryWet", 100.0f);
    // The one guarded call here, since delay is the only slot that can be empty.
    if (nativeRack)
        rack[delay]->setParameter ("dryWet", 100.0f);
    rack[reverb]->setParameter ("dryWet", 100.0f);
    rack[vowel]->setParameter ("dryWet", 100.0f);
    rack[comb]->setParameter ("dryWet", 100.0f);
    rack[comb]->setParameter ("blend", 100.0f);
    rack[distortion]->setParameter ("level", 1.0f);
    rack[distortion]->setParameter ("dryWet", 100.0f);
    rack[vocoder]->setParameter ("level", 4.0f);
    rack[granulator]->setParameter ("window", 2.0f);
    rack[granulator]->setParameter ("dryWet", 100.0f);
    shifter.amount = 1.0f;

    // Every index the per-block copy writes, resolved here and never on the
    // audio thread.
    for (int w = 0; w < numValueWrites; ++w)
        valueIndices[w] =
            hasRackSlot (valueWrites[w].slot) ? rack[valueWrites[w].slot]->getParameterIndex (valueWrites[w].id) : -1;
}

// Sets every rate-dependent value and ends in a full reset, so any ringing tail and the voice
// bookkeeping are lost. Empty slots are skipped.
void LayerPart::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    for (int s = 0; s < numRackSlots; ++s)
        if (s != granulator && rack[s] != nullptr)
            rack[s]->prepare (newSampleRate);
    shifter.sampleRate = newSampleRate;
    shifter.reset();
    if (rack[granulator] != nullptr)
        rack[granulator]->prepare (newSampleRate);
    // A one-pole averaging step with a 50 ms time constant for the distortion's power meters. At
    // 44100 Hz it is 1 - exp(-1/2205), about 0.00045 per sample.
    powerCoefficient = (float) (1.0 - std::exp (-1.0 / (0.05 * newSampleRate)));
    if (! nativeRack)
    {
        modelledChorus.prepare (newSampleRate);
        modelledDelay.prepare (newSampleRate);
        modelledPhaser.sampleRate = newSampleRate;
        modelledReverb.prepare (newSampleRate);
        // These fixed designs depend on the sample rate alone, so they are made here and
        // applyEffectValues leaves them untouched.
        reverbHighPass.c = filterCoefficients (4, newSampleRate, 150.0, 0.5, 0.0);
        reverbPeak.c = filterCoefficients (2, newSampleRate, 350.0, 1.0, 4.0);
        reverbShelf.c = filterCoefficients (1, newSampleRate, 1500.0, 0.5, -4.0);
        presence.c = filterCoefficients (2, newSampleRate, 5000.0, 0.6, 1.6);
    }
    reset();
}

// Clears the part's own filters, meters and caches, but neither the rack nor the modelled chorus,
// delay, phaser and reverb; callers reset those themselves where needed.
void LayerPart::resetEffectState() noexcept
{
    for (auto* b : { &eqLow, &eqMid, &eqHigh, &characterA, &characterB, &distortionPre, &distortionPost,
                     &filterbankResonance, &presence, &reverbHighPass, &reverbPeak, &reverbShelf })
        b->clearState();
    // NaN compares unequal to everything, itself included, so the !(a == b) tests elsewhere are
    // sure to recompute their coefficients on the next sample.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // A negative value means no position yet: processFilterbank then jumps straight to its target
    // instead of gliding from an old note's setting.
    smoothedFrequency = -1.0f;
    ringPhase = 0.0;
    for (int k = 0; k < 6; ++k)
        lowStages[k][0] = lowStages[k][1] = highStages[k][0] = highStages[k][1] = 0.0f;
    bandState[0] = bandState[1] = 0.0f;
    lastFrequency = lastPhase = lastLeftCutoff = lastRightCutoff = nan;
    // Cutoffs are at least 20, so -1 always differs by more than the one per cent tolerance and
    // forces a new resonance design.
    lastResonanceCutoff = lastResonance = -1.0f;
    returnColour = nan;
    returnState[0] = returnState[1] = 0.0f;
    inputPower = outputPower = 0.0f;
    modelledDistortion.reset();
    // Empty lines have nothing left to ring, so delay, reverb and granulator stay off until their
    // send or mix rises above zero.
    for (auto& t : tailCounters)
        t = idleTail;
}

// Leaves the voice bookkeeping, layer parameters and pool state alone, which is what separates it
// from reset.
void LayerPart::clearSignal() noexcept
{
    for (auto& m : rack)
        if (m != nullptr)
            m->reset();
    shifter.reset();
    if (! nativeRack)
    {
        modelledChorus.reset();
        modelledDelay.reset();
        modelledPhaser.reset();
        modelledReverb.reset();
    }
    resetEffectState();
    smoothed = {};
    directSum = scaledSum = {};
}

// Does not touch state, so the caller still has to publish the part as free afterwards. Setting
// that first would let the audio thread claim a part that is still being cleared.
void LayerPart::reset()
{
    clearSignal();
    voiceCount = 0;
    currentVoice = -1;
    lastSerial = 0;
    settleCount = 0;
    fadeCounter = 0;
    usesOwnParams = false;
}

void LayerPart::beginBlock() noexcept
{
    for (auto& m : rack)
        if (m != nullptr)
            m->beginBlock();
}

// Must follow any change of layer settings, because the chain reads many values from the modules
// and biquads rather than from LayerParams. Only the biquads' coefficients are replaced; their
// running state carries on, so a sounding note isn't cut.
void LayerPart::applyEffectValues (const LayerParams& values) noexcept
{
    const auto& e = values.effects;
    for (int w = 0; w < numValueWrites; ++w)
        if (valueIndices[w] >= 0)
            rack[valueWrites[w].slot]->setValueClamped (valueIndices[w], valueWrites[w].value (e));
    distortionPre.c = e.distortionPre;
    distortionPost.c = e.distortionPost;
    characterA.c = e.characterA;
    characterB.c = e.characterB;
    eqLow.c = e.eqLow;
    eqMid.c = e.eqMid;
    eqHigh.c = e.eqHigh;
}

// Each stage reads what the one before left in l and r, so the order of the blocks is part of the
// sound. The mod array must hold all numEffectModulations sums.
void LayerPart::processEffects (bool firstPart, float& l, float& r, const float* mod) noexcept
{
    // Without settings or a context the sample passes through unchanged.
    if (layerParams == nullptr || context == nullptr)
        return;
    auto& ctx = *context;
    const auto& lp = *layerParams;
    const auto& e = lp.effects;
    const bool original = ! nativeRack;
    // Writes only the first input frame; a stage that fills the second must clear it again. The
    // result is copied out at once because the next module overwrites the shared output frame.
    auto run = [&ctx] (brimvale::SynthModule& m, float& a, float& b) {
        ctx.in[0] = { a, b };
        m.process (ctx.in, &ctx.out);
        a = ctx.out.left;
        b = ctx.out.right;
    };
    // A linear crossfade in which x must still hold the dry sample: amount 0 keeps x and amount 1
    // replaces it with wet.
    auto mixInto = [] (float& x, float wet, float amount) { x += amount * (wet - x); };

    // 1, 2. The audio input: added to the base part, ring-modulating every part.
    if (firstPart && ctx.baseInputMode == 2)
    {
        // Limited to the first part because the parts share one input, and adding it in each would
        // make it louder with every extra part.
        l += ctx.inputLeft;
        r += ctx.inputRight;
    }
    if (const float k = lp.inputRingModulation; k > 0.0f)
    {
        const float m = (ctx.inputLeft + ctx.inputRight) * 0.5f;
        // Crossfades towards 2 * l * m. With k = 0.5, l = 0.4 and m = 0.25 the product is 0.2 and
        // the result 0.3. At k = 1 a silent input mutes the layer.
        l += k * (2.0f * l * m - l);
        r += k * (2.0f * r * m - r);
    }

    // 3. Distortion.
    if (const int type = e.distortionCurve; type > 0)
    {
        const float c = juce::jlimit (0.0f, 1.0f, mod[distortionIntensityModulation] + e.distortionIntensity);
        float wl = l, wr = r;
        // The modelled engine uses its own unit for types 1 to 11. Higher types go to the rack
        // module, and only while the intensity is above zero; the native engine runs the module
        // even at zero.
        if (original && type <= 11)
        {
            modelledDistortion.process (type, c, gain, sampleRate, wl, wr);
            mixInto (l, wl, e.distortionMix);
            mixInto (r, wr, e.distortionMix);
        }
        else if (! original || c > 0.0f)
        {
            auto& dist = *rack[distortion];
            // The squared curve gives finer control at low intensity: drive is 1 at c = 0, 8.5 at
            // 0.5 and 31 at 1.
            dist.setValueClamped (ctx.distortionDrive, 30.0f * c * c + 1.0f);
            distortionPre.process (wl, wr);
            run (dist, wl, wr);
            if (e.distortionPostOn)
                distortionPost.process (wl, wr);
            if (original)
            {
                // Follows the mean power before and after distortion so the wet signal can be
                // scaled to the dry level. This works because l and r stay dry until mixInto.
                // Powers of 0.04 in and 0.16 out give sqrt(0.25), a factor of 0.5; the limits stop
                // near-silence from causing extreme gain.
                inputPower += ((l * l + r * r) * 0.5f - inputPower) * powerCoefficient;
                outputPower += ((wl * wl + wr * wr) * 0.5f - outputPower) * powerCoefficient;
                const float match =
                    outputPower > 1e-12f ? juce::jlimit (0.05f, 4.0f, std::sqrt (inputPower / outputPower)) : 1.0f;
                wl *= match;
                wr *= match;
            }
            else
            {
                // A fixed trim in place of metering, falling from 1 at zero intensity to 0.4 at
                // full.
                const float g = 1.0f / (1.0f + 1.5f * c);
                wl *= g;
                wr *= g;
            }
            mixInto (l, wl, e.distortionMix);
            mixInto (r, wr, e.distortionMix);
        }
    }

    // 4. Filter bank.
    if (e.filterBankType > 0 && e.filterBankMix > 0.0f)
        processFilterbank (l, r, mod[filterBankFrequencyModulation], mod[filterBankResonanceModulation]);

    // 5. Vocoder.
    if (const int mode = e.vocoderMode; mode > 0)
    {
        // Modes 1 and 2 let the audio input shape the layer, mode 3 lets it shape noise, and modes
        // from 4 up swap the roles so that the layer shapes the input.
        const float inputMean = (ctx.inputLeft + ctx.inputRight) * 0.5f;
        brimvale::StereoFrame carrier { l, r };
        float modulator = inputMean;
        if (mode == 3)
        {
            // Both channels get the same noise value, roughly between -0.3 and 0.3. This mode
            // needs a non-null random generator in the context.
            const float n = (ctx.random->nextFloat() * 2.0f - 1.0f) * 0.3f;
            carrier = { n, n };
        }
        else if (mode >= 4)
        {
            const float c = mode == 4 ? ctx.inputLeft : mode == 5 ? inputMean : ctx.inputRight;
            carrier = { c, c };
            modulator = (l + r) * 0.5f;
        }
        ctx.in[0] = carrier;
        ctx.in[1] = { modulator, modulator };
        rack[vocoder]->process (ctx.in, &ctx.out);
        // Later modules set only the first frame, so a leftover modulator would otherwise reach
        // their second input.
        ctx.in[1] = {};
        mixInto (l, 18.0f * ctx.out.left, e.vocoderBalance);
        mixInto (r, 18.0f * ctx.out.right, e.vocoderBalance);
    }

    // 6. Character.
    if (const float a = e.bassIntensity; a > 0.0f)
    {
        const int t = e.characterType;
        if ((t >= 1 && t <= 3) || t == 6)
        {
            // Dividing by g after the tanh keeps quiet signals near their level while loud ones
            // flatten. For type 2 at a = 0.5, d is 3 and g is 2.5, so quiet samples gain 1.15 and
            // peaks stay below 0.46.
            const float d = t == 6 ? 2.0f : 1.5f * (float) t;
            const float g = d * a + 1.0f;
            l = std::tanh (g * l) / g * (1.0f + 0.3f * a);
            r = std::tanh (g * r) / g * (1.0f + 0.3f * a);
        }
        // Taken after the saturation, so the blend below fades only the two filters in and out and
        // not the tanh stage.
        const float sl = l, sr = r;
        characterA.process (l, r);
        characterB.process (l, r);
        if ((t >= 1 && t <= 3) || t == 8)
        {
            l = sl + a * (l - sl);
            r = sr + a * (r - sr);
        }
        if (t == 7)
            run (*rack[widener], l, r);
    }

    // 7. Presence, 8. equaliser.
    if (original)
        presence.process (l, r);
    if (e.eqOn)
    {
        eqLow.process (l, r);
        eqMid.process (l, r);
        eqHigh.process (l, r);
    }

    // 9. Phaser.
    if (float v = mod[phaserMixModulation] + e.phaserMix; v > 0.0f)
    {
        // Only the upper limit is needed, as the branch is entered with v above zero.
        v = std::min (v, 1.0f);
        if (original)
        {
            float wl = l, wr = r;
            modelledPhaser.process (e, wl, wr);
            // An equal-power crossfade: at v = 0.5 both sides are scaled by about 0.707, and at v
            // = 1 only the phased signal remains.
            const float c = std::cos (v * juce::MathConstants<float>::halfPi);
            const float s = std::sin (v * juce::MathConstants<float>::halfPi);
            l = c * l + s * wl;
            r = c * r + s * wr;
        }
        else
        {
            // The module's mix tops out at 50 even with v at 1, unlike the full crossfade of the
            // modelled branch.
            rack[phaser]->setValueClamped (ctx.phaserDryWet, 50.0f * v);
            run (*rack[phaser], l, r);
        }
    }

    // 10. Chorus.
    if (const float v = juce::jlimit (0.0f, 1.0f, mod[chorusMixModulation] + e.chorusMix);
        e.chorusType > 0 && v > 0.0f)
    {
        if (original)
            modelledChorus.process (l, r, sampleRate, e.chorusRate, e.chorusBaseDelay, e.chorusDepth * 0.01f,
                                    e.chorusFeedbackAmount, v, (int) e.chorusLfoShape);
        else
        {
            // Type 5 may reach a mix of 100, while the other types stop at 50.
            rack[chorus]->setValueClamped (ctx.chorusDryWet, (e.chorusType == 5 ? 100.0f : 50.0f) * v);
            run (*rack[chorus], l, r);
        }
    }

    // 11. Delay, a send that rings out for 12 s after the send closes.
    if (e.delayMode > 0)
    {
        const float s = juce::jlimit (0.0f, 1.0f, mod[delaySendModulation] + e.delaySend);
        // Counts samples since the send was last open. Any positive send sets it back to zero, so
        // modulation can reopen the delay in the middle of a tail.
        int& tail = tailCounters[0];
        if (s > 0.0f)
            tail = 0;
        else
            saturatingIncrement (tail);
        // At 48 kHz the limit is 576,000 samples. Until then the delay keeps running with a silent
        // feed, so its repeats can decay.
        if (tail < (int) (12.0 * sampleRate))
        {
            float dl, dr;
            if (original)
            {
                const float S = 127.0f * s;
                static const float gainDb[5] = { -40.0f, -16.0f, -8.0f, -1.0f, 0.0f };
                // The gain table has a point every 32 steps of S. Capping the position at 3.999
                // keeps i + 1 inside the five entries. For S = 48 the position is 1.5, which gives
                // -12 dB and a weight of about 0.25.
                const float position = std::min (S / 32.0f, 3.999f);
                const int i = (int) position;
                const float G = gainDb[i] + (gainDb[i + 1] - gainDb[i]) * (position - (float) i);
                // Below S = 32 an extra linear fade is applied, because the table alone would
                // still pass -40 dB at zero.
                const float w = (S < 0.5f ? 0.0f : S < 32.0f ? S / 32.0f : 1.0f) * std::pow (10.0f, G / 20.0f);
                modelledDelay.process (w * l, w * r, dl, dr, e);
                // A fully open send mutes the dry signal, leaving only the delay. This must come
                // after process, which is fed from l and r.
                if (S >= 126.5f)
                    l = r = 0.0f;
                if (e.delayTape)
                    run (*rack[tape], dl, dr);
            }
            else
            {
                dl = s * l;
                dr = s * r;
                run (*rack[delay], dl, dr);
                if (e.delayTape)
                    run (*rack[tape], dl, dr);
                if (const float c = e.delayColour; c != 0.0f)
                {
                    // Recomputes the coefficient only when the colour changes, or on the first
                    // sample after a reset.
                    if (! (c == returnColour))
                    {
                        returnColour = c;
                        // Negative colours move a low-pass down from 20 kHz to about 508 Hz at -1;
                        // positive ones move a high-pass up from 20 Hz to about 3150 Hz at 1.
                        const float hz = c < 0.0f ? 20000.0f * std::exp2 (5.3f * c) : 20.0f * std::exp2 (7.3f * c);
                        returnCoefficient = onePoleCoefficient (juce::jlimit (5.0f, (float) (0.45 * sampleRate), hz),
                                                                sampleRate);
                    }
                    float* x[2] = { &dl, &dr };
                    for (int ch = 0; ch < 2; ++ch)
                    {
                        const float in = *x[ch];
                        // A trapezoidal one-pole filter. The output y and the state update both
                        // need the old state, so y must be computed first. The high-pass is the
                        // input minus y.
                        const float y = returnState[ch] + returnCoefficient * (in - returnState[ch]);
                        returnState[ch] = y + returnCoefficient * (in - returnState[ch]);
                        *x[ch] = c < 0.0f ? y : in - y;
                    }
                }
            }
            l += dl;
            r += dr;
        }
    }

    // 12. Reverb.
    if (e.reverbOn)
    {
        const float s = juce::jlimit (0.0f, 1.0f, mod[reverbSendModulation] + e.reverbSend);
        int& tail = tailCounters[1];
        if (s > 0.0f)
            tail = 0;
        else
            saturatingIncrement (tail);
        // The modelled reverb gets 30 s to ring out and the rack module 20 s, counted from the
        // moment the send closes.
        if (tail < (int) ((original ? 30.0 : 20.0) * sampleRate))
        {
            if (original)
            {
                // The exponent bends the send so that half travel feeds about 0.4 instead of 0.5,
                // before the input gain is applied.
                const float in = std::pow (s, 1.33f) * e.reverbInputGain * 1.04f;
                float wl, wr;
                modelledReverb.process (l * in, r * in, wl, wr, e.reverbDecaySeconds, e.reverbPreDelayMs,
                                        e.reverbColourCoefficient, e.reverbColourSign);
                reverbHighPass.process (wl, wr);
                reverbPeak.process (wl, wr);
                reverbShelf.process (wl, wr);
                // The same dry mute as in the delay, again placed after the reverb has taken its
                // input.
                if (127.0f * s >= 126.5f)
                    l = r = 0.0f;
                l += wl;
                r += wr;
            }
            else
            {
                float wl = s * l, wr = s * r;
                run (*rack[reverb], wl, wr);
                l += 0.45f * wl;
                r += 0.45f * wr;
            }
        }
    }

    // 13. Granulator, running 4 s past its mix so its tail fades unheard.
    {
        const float g = e.atomizer;
        int& tail = tailCounters[2];
        if (g > 0.0f)
            tail = 0;
        else
            saturatingIncrement (tail);
        // While the mix is zero the module is still fed but mixInto leaves l and r as they are, so
        // reopening it within this time finds it already filled with recent sound.
        if (tail < (int) (4.0 * sampleRate))
        {
            float gl = l, gr = r;
            run (*rack[granulator], gl, gr);
            mixInto (l, gl, g);
            mixInto (r, gr, g);
        }
    }

    // Infinities count as failures too. The sample becomes silence and the tails are marked idle,
    // but a send that is still open restarts its effect on the next sample.
    if (! finitePair (l, r))
    {
        // The part's own filters and lines would keep the NaN for good.
        resetEffectState();
        if (original)
        {
            modelledChorus.reset();
            modelledDelay.reset();
            modelledPhaser.reset();
            modelledReverb.reset();
        }
        shifter.reset();
        l = r = 0.0f;
    }
}

// Uses layerParams and context unchecked; processEffects has tested both, and any other caller
// must do the same.
void LayerPart::processFilterbank (float& L, float& R, float fMod, float rMod) noexcept
{
    const auto& e = layerParams->effects;
    auto& ctx = *context;
    const float xl = L, xr = R;

    float b = juce::jlimit (0.0f, 1.0f, fMod + e.filterBankFrequency);
    // Moves 0.2 per cent of the remaining distance per sample, a time constant near 500 samples or
    // 11 ms at 44.1 kHz, so that jumps in modulation don't click.
    if (smoothedFrequency >= 0.0f)
        b = smoothedFrequency + (b - smoothedFrequency) * 0.002f;
    smoothedFrequency = b;

    float wl = xl, wr = xr;
    const int type = e.filterBankType;
    const double twoPi = juce::MathConstants<double>::twoPi;
    switch (type)
    {
        case 1:
        {
            // Spans 20 Hz to about 20 kHz exponentially; the middle position gives about 633 Hz.
            const double hz = 20.0 * std::exp2 (9.97 * b);
            ringPhase += hz / sampleRate;
            // Wrapping to the range 0 to 1 keeps the phase precise however long the note lasts.
            ringPhase -= std::floor (ringPhase);
            const double theta = twoPi * ringPhase;
            wl = (float) std::sin (theta) * xl;
            // A stereo phase of 1 shifts the right oscillator by half a cycle, so its sign is
            // opposite to the left one.
            wr = (float) std::sin (theta + juce::MathConstants<double>::pi * e.filterBankStereoPhase) * xr;
            break;
        }
        case 2:
        {
            shifter.shift = FrequencyShifter::shiftForPosition (b);
            shifter.processStereo (wl, wr);
            break;
        }
        case 3:
        {
            auto& m = *rack[vowel];
            m.setValueClamped (ctx.vowelVowel, 100.0f * b);
            ctx.in[0] = { xl, xr };
            m.process (ctx.in, &ctx.out);
            wl = ctx.out.left;
            wr = ctx.out.right;
            break;
        }
        case 4:
        {
            auto& m = *rack[comb];
            // Covers 20 Hz to roughly 8 kHz on an exponential scale.
            m.setValueClamped (ctx.combFreq, 20.0f * std::exp2 (8.64f * b));
            ctx.in[0] = { xl, xr };
            m.process (ctx.in, &ctx.out);
            wl = ctx.out.left;
            wr = ctx.out.right;
            break;
        }
        default:
        {
            if (! (b == lastFrequency))
            {
                // The middle position gives about 785 Hz. Near the top the formula passes 20 kHz
                // and the limit takes over.
                leftCutoff = juce::jlimit (20.0f, 20000.0f, 25.9f * std::exp2 (127.0f * b / 12.9f));
                lastFrequency = b;
            }
            const float phase = e.filterBankStereoPhase;
            if (! (phase == lastPhase))
            {
                // Here the stereo phase acts in octaves: 1 puts the right cutoff at twice the
                // left.
                phaseFactor = std::exp2 (phase);
                lastPhase = phase;
            }
            const float rightCutoff = leftCutoff * phaseFactor;
            if (! (leftCutoff == lastLeftCutoff))
            {
                leftCoefficient = onePoleCoefficient (leftCutoff, sampleRate);
                lastLeftCutoff = leftCutoff;
            }
            if (! (rightCutoff == lastRightCutoff))
            {
                rightCoefficient = onePoleCoefficient (rightCutoff, sampleRate);
                lastRightCutoff = rightCutoff;
            }
            // C is the number of one-pole stages. Types 5 to 8 use 1, 2, 4 and 6; higher types
            // take a continuous value from 1 to 6.
            const float C = type <= 8 ? (float) (type == 5 ? 1 : type == 6 ? 2 : type == 7 ? 4 : 6)
                                      : 1.0f + 5.0f * e.filterBankPoles;
            // A fractional count runs one stage more and blends the last two outputs. With poles
            // at 0.5, C is 3.5, so four stages run and phi = 0.5 takes the midpoint of the third
            // and fourth. When phi is zero the last stage is used whole.
            const int n = juce::jlimit (1, 6, (int) std::ceil (C));
            const float phi = C - std::floor (C);
            const float inputs[2] = { xl, xr };
            float wet[2];
            for (int ch = 0; ch < 2; ++ch)
            {
                const float g = ch == 0 ? leftCoefficient : rightCoefficient;
                const float u0 = inputs[ch];
                float low = u0, high = u0, lowBefore = u0, highBefore = u0;
                for (int k = 0; k < n; ++k)
                {
                    lowBefore = low;
                    highBefore = high;
                    float& ls = lowStages[k][ch];
                    const float y = ls + (low - ls) * g;
                    // Must use the same low value that produced y, so low is replaced only
                    // afterwards. The high cascade follows the same pattern and passes on the
                    // input minus its low-pass output.
                    ls = y + (low - ls) * g;
                    low = y;
                    float& hs = highStages[k][ch];
                    const float hy = hs + (high - hs) * g;
                    hs = hy + (high - hs) * g;
                    high = high - hy;
                }
                if (type <= 8)
                    wet[ch] = low + e.filterBankSlope * (high - low);
                else if (type == 9)
                    wet[ch] = phi == 0.0f ? low : lowBefore + phi * (low - lowBefore);
                else
                {
                    float v = phi == 0.0f ? high : highBefore + phi * (high - highBefore);
                    // Type 11 adds one low-pass at the same cutoff after the high-pass, which
                    // makes it a band-pass.
                    if (type == 11)
                    {
                        float& bs = bandState[ch];
                        const float y = bs + (v - bs) * g;
                        bs = y + (v - bs) * g;
                        v = y;
                    }
                    wet[ch] = v;
                }
            }
            const float t = juce::jlimit (0.0f, 1.0f, rMod + e.filterBankResonance);
            if (t > 0.01f)
            {
                // Spares the sine and cosine on most samples. A design made at 1000 Hz stays until
                // the cutoff passes about 1010 or drops below about 990, or until the resonance
                // moves by more than 0.01.
                if (std::abs (leftCutoff - lastResonanceCutoff) > 0.01f * leftCutoff || std::abs (t - lastResonance) > 0.01f)
                {
                    const double fc = juce::jlimit (10.0, 0.45 * sampleRate, (double) leftCutoff);
                    const double w = twoPi * fc / sampleRate;
                    // Resonance sharpens the peak as well as raising it: t = 0.5 gives a Q of 6.7.
                    const double q = std::max (12.0 * t + 0.7, 0.05);
                    const double alpha = std::sin (w) / (2.0 * q);
                    const double a0 = 1.0 + alpha;
                    // A band-pass whose gain at its centre is 1, so the 2 * t factor below alone
                    // sets the height of the added peak.
                    filterbankResonance.c = { (float) (alpha / a0), 0.0f, (float) (-alpha / a0),
                                              (float) (-2.0 * std::cos (w) / a0), (float) ((1.0 - alpha) / a0) };
                    lastResonanceCutoff = leftCutoff;
                    lastResonance = t;
                }
                // Fed from the dry input and added beside the cascade, so the peak isn't weakened
                // by the stages. Both channels share the design made from the left cutoff.
                wet[0] += 2.0f * t * filterbankResonance.process (xl, 0);
                wet[1] += 2.0f * t * filterbankResonance.process (xr, 1);
            }
            wl = wet[0];
            wr = wet[1];
            break;
        }
    }
    // xl and xr were saved on entry, so the mix is against the untouched input whichever type ran.
    L = xl + e.filterBankMix * (wl - xl);
    R = xr + e.filterBankMix * (wr - xr);
}

} // namespace brvl_wavelorn
