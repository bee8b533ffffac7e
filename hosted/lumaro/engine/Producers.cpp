/*
 * Runs a voice's three oscillators and its sample module, then sums their second outputs into four
 * buses. The sample is processed first, then each oscillator as soon as the one its distortion
 * type reads has run; output 0 of a producer feeds modulation, output 1 is what gets routed.
 * Oscillators and sample are disabled as ordinary children, so ProducersModule::process alone
 * decides their order. The on flags and the filter switches sit behind shared pointers, so voice
 * copies see the same ones.
 */
#include "hosted/lumaro/engine/Producers.h"

#include "hosted/lumaro/engine/SampleSource.h"

namespace brvl_lumaro::rozoz
{
namespace
{
// Stops at bufferSize when n is larger, so the buffer is never overrun.
void clearBlock (Output* out, int n)
{
    for (int i = 0; i < std::min (n, out->bufferSize); ++i)
        out->buffer[i] = 0.0f;
}

// Accumulates into the target, so the target must be cleared earlier in the block and both buffers
// must hold n samples.
void addBlock (Output* target, const Output* source, int n)
{
    for (int i = 0; i < n; ++i)
        target->buffer[i] += source->buffer[i];
}

// Prefers the router's own copy of a child, so that a voice copy works on its own state; when
// localCopyOf gives null, the pointer passed in is used.
Processor* instanceIn (ProcessorRouter& router, Processor* p)
{
    Processor* local = router.localCopyOf (p);
    return local != nullptr ? local : p;
}
} // namespace

void ProducerModule::process (int n)
{
    // A missing on control counts as on.
    if (onControl == nullptr || onControl->getValue()[0] != 0.0f)
    {
        SynthModule::process (n);
        *wasOn = true;
    }
    else if (*wasOn)
    {
        // wasOn starts true, so a module that is off from the outset still clears once. Copies
        // share the flag, so later off blocks, in whichever copy, skip this branch.
        for (int o = 0; o < numOutputs(); ++o)
            output (o)->clearBuffer();
        switchedOff();
        *wasOn = false;
    }
}

// ------------------------------------------------------------------ sample

SampleModule::SampleModule() : ProducerModule (kNumInputs, 2), source (new SampleSource()) {}

void SampleModule::init()
{
    onControl = makeControlValue ("sample_on", false, false);
    const struct { const char* name; int input; } plain[] = {
        { "sample_random_phase", SampleSource::kRandomPhase }, { "sample_loop", SampleSource::kLoop },
        { "sample_bounce", SampleSource::kBounce },             { "sample_keytrack", SampleSource::kKeytrack },
        { "sample_transpose_quantize", SampleSource::kTransposeQuantize },
    };
    for (const auto& c : plain)
        source->plug (makeControlValue (c.name, false, false)->output(), c.input);
    source->plug (makePolyControl ("sample_transpose", false, false), SampleSource::kTranspose);
    source->plug (makePolyControl ("sample_tune", false, false), SampleSource::kTune);
    source->plug (makePolyControl ("sample_level", true, true), SampleSource::kLevel);
    source->plug (makePolyControl ("sample_pan", false, false), SampleSource::kPan);
    // The source reads the module's inputs directly and its two outputs replace the module's, so
    // no samples are copied between them.
    source->replaceInput (input (kReset), SampleSource::kReset);
    source->replaceInput (input (kNote), SampleSource::kNote);
    source->replaceInput (input (kNoteId), SampleSource::kVoiceTag);
    replaceOutput (source->output (0), 0);
    replaceOutput (source->output (1), 1);
    addProcessor (source);
    SynthModule::init();
}

// The clearing loop in ProducerModule::process covers just the module's outputs, so the position
// is zeroed here.
void SampleModule::switchedOff() { source->getPositionOutput()->buffer[0] = 0.0f; }

// --------------------------------------------------------------- producers

ProducersModule::ProducersModule (const OscillatorFactory& makeOscillator) : SynthModule (kNumInputs, kNumBuses)
{
    for (int i = 0; i < kNumOscillators; ++i)
    {
        oscillators[i] = makeOscillator ("osc_" + std::to_string (i + 1));
        addSubmodule (oscillators[i]);
        addProcessor (oscillators[i]);
        // Only this module runs them, in its own order (no cascade to
        // their controls).
        oscillators[i]->Processor::setEnabled (false);
    }
    sample = new SampleModule();
    addSubmodule (sample);
    addProcessor (sample);
    sample->Processor::setEnabled (false);
}

// Only the lowest bit of which counts: for oscillator 1, which 0 gives 0 and which 1 gives 2. The
// oscillator index must be 0 to 2.
int ProducersModule::otherOscillator (int oscillator, int which)
{
    static const int others[kNumOscillators][2] = { { 1, 2 }, { 0, 2 }, { 0, 1 } };
    return others[oscillator][which & 1];
}

void ProducersModule::init()
{
    for (int i = 0; i < kNumOscillators; ++i)
    {
        oscillatorDestinations[i] = makeControlValue ("osc_" + std::to_string (i + 1) + "_destination", false, false);
        // Uses one index on both sides, so an oscillator module must number its first four inputs
        // as this enum does.
        for (int in = kReset; in <= kActive; ++in)
            oscillators[i]->replaceInput (input (in), in);
    }
    sampleDestination = makeControlValue ("sample_destination", false, false);
    sample->replaceInput (input (kReset), SampleModule::kReset);
    sample->replaceInput (input (kNoteSum), SampleModule::kNote);
    sample->replaceInput (input (kNoteId), SampleModule::kNoteId);
    SynthModule::init();
    // Must follow the modules' own init: SampleModule::init swaps in its source's output 0, and a
    // pointer taken before that would name a different output.
    for (int i = 0; i < kNumOscillators; ++i)
        oscillators[i]->linkModulators (oscillators[otherOscillator (i, 0)]->output (0),
                                        oscillators[otherOscillator (i, 1)]->output (0), sample->output (0));
}

void ProducersModule::process (int n)
{
    SynthModule::process (n);
    instanceIn (*this, sample)->process (n);

    int types[kNumOscillators];
    for (int i = 0; i < kNumOscillators; ++i)
    {
        const Value* type = oscillators[i]->getDistortionTypeControl();
        types[i] = type != nullptr ? toClampedInt (type->getValue()[0]) : 0;
    }
    int ran = 0;
    // Nine attempts are three rounds over the oscillators, enough for the longest chain. With
    // types 7, 8, 0, oscillator 0 waits for 1 and 1 waits for 2: they run as 2, 1, 0 on attempts
    // 2, 4 and 6. A cycle just uses up the attempts.
    for (int attempt = 0; attempt < 9 && ran != 7; ++attempt)
    {
        const int i = attempt % kNumOscillators;
        if (ran & (1 << i))
            continue;
        const int t = types[i];
        // Types 7 and 10 need the first other oscillator's block, 8 and 11 the second's; the
        // remaining types wait for nobody.
        if ((t == 7 || t == 10) && ! (ran & (1 << otherOscillator (i, 0))))
            continue;
        if ((t == 8 || t == 11) && ! (ran & (1 << otherOscillator (i, 1))))
            continue;
        instanceIn (*this, oscillators[i])->process (n);
        ran |= 1 << i;
    }
    // Oscillators that modulate each other cannot run: they are silent for
    // the block rather than replaying another voice's previous block from
    // the shared buffers.
    for (int i = 0; i < kNumOscillators; ++i)
        if (! (ran & (1 << i)))
        {
            clearBlock (oscillators[i]->output (0), n);
            clearBlock (oscillators[i]->output (1), n);
        }
    lastRunMask = ran;

    for (int b = 0; b < kNumBuses; ++b)
        clearBlock (output (b), n);
    // A filter whose control was not set counts as on.
    auto isOn = [] (const Value* on) { return on == nullptr || on->getValue()[0] != 0.0f; };
    const bool f1 = isOn ((*filterOn)[0]), f2 = isOn ((*filterOn)[1]);
    auto route = [&] (const Output* signal, const Value* destination) {
        const int d = toClampedInt (destination->getValue()[0]);
        switch (d)
        {
            case 0:
                addBlock (output (kFilter1Bus), signal, n);
                if (! f1)
                    addBlock (output (kEffectsBus), signal, n);
                break;
            case 1:
                addBlock (output (kFilter2Bus), signal, n);
                if (! f2)
                    addBlock (output (kEffectsBus), signal, n);
                break;
            case 2:
                addBlock (output (kFilter1Bus), signal, n);
                addBlock (output (kFilter2Bus), signal, n);
                // With both filters chosen, the effects bus gets the signal only when both are
                // off; one active filter is enough to keep it out.
                if (! f1 && ! f2)
                    addBlock (output (kEffectsBus), signal, n);
                break;
            case 3: addBlock (output (kEffectsBus), signal, n); break;
            case 4: addBlock (output (kDirectBus), signal, n); break;
            default: break;
        }
    };
    for (int i = 0; i < kNumOscillators; ++i)
        route (oscillators[i]->output (1), oscillatorDestinations[i]);
    route (sample->output (1), sampleDestination);
}
} // namespace brvl_lumaro::rozoz
