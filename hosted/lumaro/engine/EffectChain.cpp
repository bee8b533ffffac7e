/*
 * Runs audio through a set of effects in an order packed into one number, passing a buffer pointer
 * from effect to effect and copying only at the end. Switched-off effects are stepped over and
 * keep their state. The equalizer and the filter effect are built here from parts obtained through
 * EffectParts; where a part is absent they pass the signal on unchanged. The modules run their
 * routers or filters from processInput, since the input pointer can differ from block to block,
 * and the controls have to be updated before the sound that uses them.
 */
#include "hosted/lumaro/engine/EffectChain.h"

#include "hosted/lumaro/engine/Compressor.h"
#include "hosted/lumaro/engine/DelayEffects.h"
#include "hosted/lumaro/engine/Distortion.h"
#include "hosted/lumaro/engine/EngineTables.h"
#include "hosted/lumaro/engine/Phaser.h"
#include "hosted/lumaro/engine/Reverb.h"
#include "hosted/lumaro/engine/SampleCodes.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace brvl_lumaro::rozoz
{
namespace
{
// In DigitalSvf style 5 is the shelving case, where blend 0, 1 and 2 give low shelf, bell and high
// shelf. The static keeps one value alive for the filters plugged into it.
const cr::Value& styleShelving()
{
    static const cr::Value v (5.0f);
    return v;
}
} // namespace

void EqualizerModule::init()
{
    auto make = EffectParts::get().makeDigitalSvf;
    for (int f = 0; f < kNumFilters; ++f)
    {
        const bool basic = f == kLowCut || f == kBandNotch || f == kHighCut;
        // Drive compensation on: a cut band's level falls as its resonance rises.
        filters[(size_t) f] = make != nullptr ? make (basic, true) : nullptr;
        if (filters[(size_t) f] != nullptr)
            holdProcessor (filters[(size_t) f]);
    }
    // Either of these can be last in the chain, so both write the module's output directly and no
    // final copy is needed.
    for (int f : { kHighCut, kHighShelf })
        if (filters[(size_t) f] != nullptr)
            filters[(size_t) f]->replaceOutput (output (0), 0);

    lowMode = makeControlValue ("eq_low_mode", false, false);
    bandMode = makeControlValue ("eq_band_mode", false, false);
    highMode = makeControlValue ("eq_high_mode", false, false);
    const Output* lowCutoff = makeMonoControl ("eq_low_cutoff", true, true);
    const Output* bandCutoff = makeMonoControl ("eq_band_cutoff", true, true);
    const Output* highCutoff = makeMonoControl ("eq_high_cutoff", true, true);
    const Output* lowResonance = makeMonoControl ("eq_low_resonance", false, false);
    const Output* bandResonance = makeMonoControl ("eq_band_resonance", false, false);
    const Output* highResonance = makeMonoControl ("eq_high_resonance", false, false);
    const Output* lowGain = makeMonoControl ("eq_low_gain", false, false);
    const Output* bandGain = makeMonoControl ("eq_band_gain", false, false);
    const Output* highGain = makeMonoControl ("eq_high_gain", false, false);

    // Two filters share each band's cutoff and resonance, and the mode picks which one runs. The
    // cuts and the notch have no gain control. A bell at +6 dB has blend 1, so its low and high
    // amounts are 1 and the level at the cutoff is about 1.995 times.
    const struct
    {
        int filter;
        const cr::Value& style;
        const cr::Value& blend;
        const Output *cutoff, *resonance, *gain;
    } wiring[] = { { kLowCut, constantZero(), constantTwo(), lowCutoff, lowResonance, nullptr },
                   { kLowShelf, styleShelving(), constantZero(), lowCutoff, lowResonance, lowGain },
                   { kBandPeak, styleShelving(), constantOne(), bandCutoff, bandResonance, bandGain },
                   { kBandNotch, constantTwo(), constantOne(), bandCutoff, bandResonance, nullptr },
                   { kHighCut, constantZero(), constantZero(), highCutoff, highResonance, nullptr },
                   { kHighShelf, styleShelving(), constantTwo(), highCutoff, highResonance, highGain } };
    for (const auto& w : wiring)
    {
        Processor* f = filters[(size_t) w.filter];
        if (f == nullptr)
            continue;
        f->plug (w.style.output(), filter_input::kStyle);
        f->plug (w.blend.output(), filter_input::kBlend);
        f->plug (w.cutoff, filter_input::kCutoff);
        f->plug (w.resonance, filter_input::kResonance);
        if (w.gain != nullptr)
            f->plug (w.gain, filter_input::kGain);
    }
    SynthModule::init();
}

void EqualizerModule::processInput (const poly_float* audio, int n)
{
    ProcessorRouter::process (n);
    poly_float* out = outputBuffer();
    // A non-zero mode picks the cut or notch, zero the shelf or bell. The filter not picked is not
    // run and keeps its old state.
    Processor* low = filters[lowMode->getValue()[0] != 0.0f ? kLowCut : kLowShelf];
    Processor* band = filters[bandMode->getValue()[0] != 0.0f ? kBandNotch : kBandPeak];
    Processor* high = filters[highMode->getValue()[0] != 0.0f ? kHighCut : kHighShelf];
    // One missing filter bypasses the whole equalizer, because each stage reads the buffer of the
    // one before.
    if (low != nullptr && band != nullptr && high != nullptr)
    {
        low->processInput (audio, n);
        band->processInput (low->outputBuffer(), n);
        high->processInput (band->outputBuffer(), n);
    }
    else if (audio != out)
        std::copy (audio, audio + n, out);

    // The memory receives the module's output on the bypass path too.
    for (int i = 0; i < n; ++i)
        audioMemory->push (out[i]);
}

void EqualizerModule::resetAll()
{
    // reset clears the integrators alone; DigitalSvf::resetAll would also zero the coefficient
    // targets.
    for (Processor* f : filters)
        if (f != nullptr)
            f->reset (poly_lane_mask::all());
}

void EqualizerModule::setSampleRate (int rate)
{
    // The smoothed cutoffs in the router need the rate as much as the filters.
    ProcessorRouter::setSampleRate (rate);
    for (Processor* f : filters)
        if (f != nullptr)
            f->setSampleRate (rate);
}

void EqualizerModule::setEnabled (bool enabled)
{
    SynthModule::setEnabled (enabled);
    // Runs the router for one sample on either change, outside the normal block processing. On
    // enabling, the filters are then cleared so that old ringing does not sound.
    ProcessorRouter::process (1);
    if (enabled)
        resetAll();
}

FilterFxModule::FilterFxModule (const Output* keyTrack)
    : SynthModule (2, 1), inputCopy (std::make_unique<Output> (kMaxBlock, kMaxOversampling))
{
    if (auto make = EffectParts::get().makeFilterModule)
        filter = make ("filter_fx");
    if (filter == nullptr)
        return;
    addSubmodule (filter);
    addProcessor (filter);
    // The module's output becomes the filter's own, so outputBuffer already holds the result after
    // filter->process.
    replaceOutput (filter->output (0), 0);
    // The filter stays plugged into this fixed buffer, and processInput copies each block into it
    // whatever pointer it was given.
    filter->plug (inputCopy.get(), 0);
    filter->plug (keyTrack, 2);
}

void FilterFxModule::processInput (const poly_float* audio, int n)
{
    if (filter == nullptr)
    {
        if (audio != outputBuffer())
            std::copy (audio, audio + n, outputBuffer());
        return;
    }
    std::copy (audio, audio + n, inputCopy->buffer);
    filter->process (n);
}

void FilterFxModule::setOversampleAmount (int amount)
{
    // The copy is no processor of the router, so it has to be enlarged here to hold a longer
    // oversampled block.
    inputCopy->ensureBufferSize (kMaxBlock * amount);
    SynthModule::setOversampleAmount (amount);
}

const char* ReorderableEffectChain::effectName (int number)
{
    // The position is the effect's number, so this list must keep the order of the effect enum.
    // The names also form the switch controls, such as chorus_on.
    static const char* const names[kNumEffects] = { "chorus", "compressor", "delay", "distortion", "eq",
                                                     "filter_fx", "flanger", "phaser", "reverb" };
    return number >= 0 && number < kNumEffects ? names[number] : "";
}

std::array<int, ReorderableEffectChain::kNumEffects> ReorderableEffectChain::decodeOrder (float code)
{
    // The code is held to the valid range before decoding, so the list comes from a code between 0
    // and kMaxOrderCode.
    std::array<int, kNumEffects> list {};
    decodeFloatToOrder (list.data(), (float) toIndex (code, 0, kMaxOrderCode), kNumEffects);
    return list;
}

float ReorderableEffectChain::encodeOrder (const std::array<int, kNumEffects>& o) { return encodeOrderToFloat (o.data()); }

ReorderableEffectChain::ReorderableEffectChain (const Output* beatsPerSecond, const Output* key)
    : SynthModule (2, 1), tempo (beatsPerSecond), keyTrack (key)
{
    for (int e = 0; e < kNumEffects; ++e)
    {
        SynthModule* m = nullptr;
        switch (e)
        {
            case kChorus: m = new ChorusModule (tempo); break;
            case kCompressor: m = new CompressorModule(); break;
            case kDelay: m = new DelayModule (tempo); break;
            case kDistortion: m = new DistortionModule(); break;
            case kEq: m = new EqualizerModule(); break;
            case kFilterFx: m = new FilterFxModule (keyTrack); break;
            case kFlanger: m = new FlangerModule (tempo); break;
            case kPhaser: m = new PhaserModule (tempo); break;
            // The one number without a case of its own is the reverb.
            default: m = new ReverbModule(); break;
        }
        effects[(size_t) e] = m;
        addSubmodule (m);
        addProcessor (m);
        if (e == kEq)
            equalizerMemory = static_cast<EqualizerModule*> (m)->getAudioMemory();
        onControls[(size_t) e] = makeControlValue (std::string (effectName (e)) + "_on", false, false);
        order[(size_t) e] = e;
    }
    // Matches the order just filled in: a first block with code 0 decodes nothing and runs the
    // effects by number.
    lastOrderCode = 0.0f;
}

void ReorderableEffectChain::processInput (const poly_float* audio, int n)
{
    // Rounding to a whole code lets the comparison below be exact, so the order is decoded again
    // only when the code changes.
    const float c = (float) toRoundedIndex (inputValue (kOrder)[0], 0, kMaxOrderCode);
    if (c != lastOrderCode)
        order = decodeOrder (c);
    lastOrderCode = c;

    // Points at the latest result. An effect that is off leaves it alone, so the next active one
    // reads the last active one's buffer, or the input if there was none.
    const poly_float* current = audio;
    for (int i = 0; i < kNumEffects; ++i)
    {
        SynthModule* effect = effects[(size_t) order[(size_t) i]];
        const bool on = onControls[(size_t) order[(size_t) i]]->getValue()[0] != 0.0f;
        // Called on a change of the switch only, since enabling can clear state, as in the
        // equalizer. It comes before the effect's first block.
        if (on != effect->isEnabled())
            effect->setEnabled (on);
        if (! on)
            continue;
        effect->processInput (current, n);
        current = effect->outputBuffer();
    }
    poly_float* out = outputBuffer();
    if (current != out)
        std::copy (current, current + n, out);
}

void ReorderableEffectChain::resetAll()
{
    // Goes by effect number and includes effects that are switched off, so they hold no old sound
    // when turned on later.
    for (SynthModule* e : effects)
        e->resetAll();
}

void ReorderableEffectChain::alignToTime (double seconds)
{
    // Switched-off effects are aligned too.
    for (SynthModule* e : effects)
        e->alignToTime (seconds);
}
} // namespace brvl_lumaro::rozoz
