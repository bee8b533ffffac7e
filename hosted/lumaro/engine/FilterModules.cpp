/*
 * Runs the voice filters. A slot holds one instance of every model, enables only the selected one
 * and blends its output with the dry input. The pair module feeds two such slots and calls them
 * itself, in the order the routing needs, either chained or summed. A copied module keeps the
 * original's model pointers, so resets go through localInstance to reach the instance that copy
 * runs. Memory for the comb is requested separately, by walking the module tree for slots and
 * matching their model control.
 */
#include "hosted/lumaro/engine/FilterModules.h"

#include "hosted/lumaro/dsp/CombPhaser.h"
#include "hosted/lumaro/engine/AnalogFilters.h"
#include "hosted/lumaro/engine/DigitalFilters.h"

#include <cmath>

namespace brvl_lumaro::rozoz
{
namespace
{
// The model's instance that this router copy runs.
Processor* localInstance (ProcessorRouter& router, Processor* p)
{
    // Falls back to the given processor when the router has no copy of it.
    Processor* local = router.localCopyOf (p);
    return local != nullptr ? local : p;
}
} // namespace

// ------------------------------------------------------------------- comb

void CombModule::init()
{
    // Made with its memory (1 MiB), as is every voice's copy: a comb chosen
    // by any path, a control written straight or a loaded patch, rings.
    combFilter = new CombFilter (25000);
    addProcessor (combFilter);
    // Each pair is the filter's input slot first, then the module input that feeds it. The loop
    // below passes them to replaceInput in the opposite order.
    const int wiring[][2] = { { kFilterAudio, kAudio },         { kFilterReset, kReset },   { kFilterCutoff, kCutoff },
                              { kFilterResonance, kResonance }, { kFilterStyle, kStyle },   { kFilterBlend, kBlend },
                              { kFilterTranspose, kBlendTranspose } };
    for (const auto& w : wiring)
        combFilter->replaceInput (input (w[1]), w[0]);
    combFilter->replaceOutput (output (0), 0);
    SynthModule::init();
}

// Before init there is no comb filter, and the call does nothing.
void CombModule::allocateRings()
{
    if (combFilter != nullptr)
        combFilter->getRings().allocate();
}

bool CombModule::hasRings() const { return combFilter != nullptr && combFilter->getRings().isAllocated(); }

// Null until init has run, which is why both resets test the result.
Processor* CombModule::local() { return combFilter != nullptr ? localInstance (*this, combFilter) : nullptr; }

void CombModule::reset (poly_lane_mask mask)
{
    if (Processor* c = local())
        c->reset (mask);
}

void CombModule::resetAll()
{
    if (Processor* c = local())
        c->resetAll();
}

// ---------------------------------------------------------------- formant

FormantModule::FormantModule (const std::string& p) : SynthModule (kNumInputs, 1), prefix (p) {}

// The polyphonic form also takes the reset input. Which form is made depends on mono at the time
// of the call, so setMono has to come before init.
Output* FormantModule::makeControl (const std::string& name, bool audioRate, bool smooth)
{
    return mono ? makeMonoControl (name, audioRate, smooth) : makePolyControl (name, audioRate, smooth, nullptr, input (kReset));
}

void FormantModule::init()
{
    Output* x = makeControl (prefix + "_formant_x", true, true);
    Output* y = makeControl (prefix + "_formant_y", true, true);
    Output* transpose = makeControl (prefix + "_formant_transpose", true, true);
    Output* resonance = makeControl (prefix + "_formant_resonance", false, false);
    Output* spread = makeControl (prefix + "_formant_spread", false, false);
    // These two filters differ only in the index given to their constructor. They share one set of
    // control outputs and write to the same module output, so no more than one may be enabled.
    for (int s = 0; s < 2; ++s)
    {
        auto* f = new FormantFilter (s);
        formants[s] = f;
        f->replaceInput (input (kAudio), kFilterAudio);
        f->replaceInput (input (kReset), kFilterReset);
        f->plug (resonance, kFilterResonance);
        f->plug (x, kFilterFormantX);
        f->plug (y, kFilterFormantY);
        f->plug (transpose, kFilterTranspose);
        f->plug (spread, kFilterSpread);
        f->replaceOutput (output (0), 0);
        addProcessor (f);
        f->setEnabled (false);
    }
    auto* tract = new VocalTract();
    formants[2] = tract;
    // The tract has its own input numbering and takes the blend input, but no resonance, transpose
    // or spread.
    tract->replaceInput (input (kAudio), 0);
    tract->replaceInput (input (kReset), 1);
    tract->replaceInput (input (kBlend), 2);
    tract->plug (x, 3);
    tract->plug (y, 4);
    tract->replaceOutput (output (0), 0);
    addProcessor (tract);
    tract->setEnabled (false);
    // Everything was added disabled; this leaves exactly one formant model running when the first
    // block comes.
    formants[currentStyle]->setEnabled (true);
    SynthModule::init();
}

void FormantModule::process (int n)
{
    const int style = toIndex (inputValue (kStyle)[0], 0, kNumStyles - 1);
    // The null test keeps the current style if the requested model has not been made, as before
    // init.
    if (style != currentStyle && formants[style] != nullptr)
    {
        formants[currentStyle]->setEnabled (false);
        formants[style]->setEnabled (true);
        // Must be set before the reset below, because reset acts on whatever currentStyle names.
        // In the other order the model being left would be cleared and the new one would start
        // with old state.
        currentStyle = style;
        reset (poly_lane_mask::all());
    }
    SynthModule::process (n);
}

void FormantModule::reset (poly_lane_mask mask)
{
    if (Processor* f = formants[currentStyle])
        localInstance (*this, f)->reset (mask);
}

void FormantModule::resetAll()
{
    if (Processor* f = formants[currentStyle])
        localInstance (*this, f)->resetAll();
}

// ------------------------------------------------------------ filter slot

FilterModule::FilterModule (const std::string& p) : SynthModule (kNumInputs, 1), prefix (p)
{
    // The models are made here and not in init, so setMono can already reach the formant module.
    // The comb and formant are modules with controls of their own, so they are registered as
    // submodules as well as processors.
    auto* comb = new CombModule();
    auto* formant = new FormantModule (prefix);
    models[kComb] = comb;
    models[kDigital] = new DigitalSvf();
    models[kDiode] = new DiodeFilter();
    models[kDirty] = new DirtyFilter();
    models[kFormant] = formant;
    models[kLadder] = new LadderFilter();
    models[kPhaser] = new PhaserFilter (false);
    models[kAnalog] = new SallenKeyFilter();
    addSubmodule (comb);
    addSubmodule (formant);
    for (int m : { kComb, kDigital, kDiode, kDirty, kLadder, kPhaser, kAnalog, kFormant })
        addProcessor (models[m]);
}

// The copy takes over the pointers to controls and models, so it follows the same control values
// as the original. lastModel starts at -1 instead of being copied, which makes the copy's first
// block with a valid model reset its own instance of it.
FilterModule::FilterModule (const FilterModule& other)
    : SynthModule (other), prefix (other.prefix), lastModel (-1), createOnControl (other.createOnControl), mono (other.mono),
      onValue (other.onValue), modelValue (other.modelValue), mixOutput (other.mixOutput), mixState (other.mixState)
{
    for (int m = 0; m < kNumModels; ++m)
        models[m] = other.models[m];
}

// Call before init: both this slot and the formant module read their flag while they make their
// controls.
void FilterModule::setMono (bool m)
{
    mono = m;
    static_cast<FormantModule*> (models[kFormant])->setMono (m);
}

Output* FilterModule::makeControl (const std::string& name, bool audioRate, bool smooth, Output* internal)
{
    return mono ? makeMonoControl (name, audioRate, smooth, internal)
                : makePolyControl (name, audioRate, smooth, internal, input (kReset));
}

void FilterModule::init()
{
    // Key tracking is the keytrack input times its control. The product goes into the cutoff
    // control as its internal input, so the models see a single cutoff signal that already
    // includes it.
    Output* keytrack = makeControl (prefix + "_keytrack", false, false);
    auto* keytrackAmount = new cr::Multiply();
    keytrackAmount->replaceInput (input (kKeytrack), 0);
    keytrackAmount->plug (keytrack, 1);
    Output* cutoff = makeControl (prefix + "_cutoff", true, true, keytrackAmount->output());
    Output* resonance = makeControl (prefix + "_resonance", false, false);
    Output* drive = makeControl (prefix + "_drive", false, false);
    Output* blend = makeControl (prefix + "_blend", false, false);
    Output* blendTranspose = makeControl (prefix + "_blend_transpose", false, false);
    // Without this control onValue stays null, and process then treats the slot as on.
    if (createOnControl)
        onValue = makeControlValue (prefix + "_on", false, false);
    Value* style = makeControlValue (prefix + "_style", false, false);
    modelValue = makeControlValue (prefix + "_model", false, false);
    mixOutput = makeControl (prefix + "_mix", false, false);

    // These six take the shared filter input numbering. The formant and comb modules number their
    // inputs differently and are wired separately below.
    for (int m : { kAnalog, kDirty, kLadder, kDigital, kDiode, kPhaser })
    {
        Processor* f = models[m];
        f->replaceInput (input (kAudio), kFilterAudio);
        f->replaceInput (input (kReset), kFilterReset);
        f->plug (cutoff, kFilterCutoff);
        f->plug (resonance, kFilterResonance);
        f->plug (drive, kFilterDrive);
        f->plug (style->output(), kFilterStyle);
        f->plug (blend, kFilterBlend);
    }
    // Of the models wired in the loop above, only the phaser gets the blend transpose.
    models[kPhaser]->plug (blendTranspose, kFilterTranspose);

    // The formant takes neither cutoff nor resonance from the slot; it makes its own position and
    // resonance controls in its init.
    Processor* formant = models[kFormant];
    formant->replaceInput (input (kAudio), FormantModule::kAudio);
    formant->replaceInput (input (kReset), FormantModule::kReset);
    formant->plug (blend, FormantModule::kBlend);
    formant->plug (style->output(), FormantModule::kStyle);

    Processor* comb = models[kComb];
    comb->replaceInput (input (kAudio), CombModule::kAudio);
    comb->replaceInput (input (kReset), CombModule::kReset);
    comb->plug (cutoff, CombModule::kCutoff);
    comb->plug (blendTranspose, CombModule::kBlendTranspose);
    comb->plug (blend, CombModule::kBlend);
    comb->plug (style->output(), CombModule::kStyle);
    comb->plug (resonance, CombModule::kResonance);
    comb->replaceInput (input (kPitch), CombModule::kPitch);

    // All models write to the slot's one output buffer. That works only while at most one is
    // enabled, so they start disabled and process switches on the selected one.
    for (Processor* m : models)
    {
        m->replaceOutput (output (0), 0);
        m->setEnabled (false);
    }
    addProcessor (keytrackAmount);
    SynthModule::init();
}

// Rounds the value exactly as process does, so the rings are requested for the same values that
// select the comb. Other models need nothing here.
void FilterModule::prepareModel (float value)
{
    if (toRoundedIndex (value, -1, kNumModels) == kComb)
        static_cast<CombModule*> (models[kComb])->allocateRings();
}

namespace
{
// Depth first, with the module itself visited before its submodules. The visitor is passed on by
// reference, so what it captures, such as a found flag, builds up over the whole tree.
template <class Visit>
void forEachFilterSlot (SynthModule& module, Visit&& visit)
{
    if (auto* slot = dynamic_cast<FilterModule*> (&module))
        visit (*slot);
    for (SynthModule* sub : module.getData().submodules)
        if (sub != nullptr)
            forEachFilterSlot (*sub, visit);
}
} // namespace

bool prepareFilterModelControl (SynthModule& root, const std::string& name, float value)
{
    bool found = false;
    // The walk does not stop at a match, so every slot with this control name is prepared.
    forEachFilterSlot (root, [&] (FilterModule& slot) {
        if (slot.modelControlName() == name)
        {
            slot.prepareModel (value);
            found = true;
        }
    });
    return found;
}

void prepareFilterModels (SynthModule& root)
{
    // The map is fetched once for the whole walk. Slots whose model control is not in it are
    // skipped.
    const ControlMap controls = root.getControls();
    forEachFilterSlot (root, [&] (FilterModule& slot) {
        if (auto it = controls.find (slot.modelControlName()); it != controls.end())
            slot.prepareModel (it->second->getValue()[0]);
    });
}

// Clears all models, not just the selected one, so none keeps state from before the reset.
void FilterModule::resetAll()
{
    for (Processor* m : models)
        localInstance (*this, m)->resetAll();
}

void FilterModule::process (int n)
{
    const bool on = onValue == nullptr || onValue->getValue()[0] > 0.5f;
    // The bounds -1 and kNumModels lie just outside the list of models. Either one selects no
    // model, which leaves the wet signal silent.
    const int m = toRoundedIndex (modelValue->getValue()[0], -1, kNumModels);
    for (int i = 0; i < kNumModels; ++i)
        models[i]->setEnabled (i == m);
    // A newly chosen model still holds the state from when it last ran and is cleared before it
    // sounds. This also happens while the slot is off, so switching on later does not reset it
    // again.
    if (m != lastModel)
    {
        if (m >= 0 && m < kNumModels)
            localInstance (*this, models[m])->resetAll();
        lastModel = m;
    }
    poly_float* out = outputBuffer();
    // An off slot is silent altogether: the return comes before the mix, so the dry signal does
    // not pass either, and mixState keeps its value.
    if (! on)
    {
        for (int i = 0; i < n; ++i)
            out[i] = 0.0f;
        return;
    }
    if (m >= 0 && m < kNumModels)
        SynthModule::process (n);
    else
        for (int i = 0; i < n; ++i)
            out[i] = 0.0f;

    const poly_float target = poly_float::clamp (mixOutput->buffer[0], 0.0f, 1.0f);
    // Lanes that start a voice take the new mix at once; the others ramp from where the last block
    // ended.
    const poly_float start = select (resetLanes (source (kReset)), target, mixState);
    mixState = target;
    const Output* drySource = source (kAudio);
    const poly_float* dry = drySource->buffer;
    const int dryStep = drySource->bufferSize >= n ? 1 : 0;
    const float inv = 1.0f / (float) std::max (1, n);
    for (int i = 0; i < n; ++i)
    {
        // Counting from i + 1 lands the last sample exactly on the target, which is what mixState
        // already holds. From 0 to 1 over four samples the mix runs 0.25, 0.5, 0.75, 1.
        const poly_float mix = start + (target - start) * ((float) (i + 1) * inv);
        // With wet 0.8, dry 0.4 and mix 0.25 this gives 0.5. When no model is selected the result
        // is the dry signal scaled by 1 - mix.
        out[i] = mix * (out[i] - dry[i * dryStep]) + dry[i * dryStep];
    }
}

// ---------------------------------------------------------- voice filters

FiltersModule::FiltersModule()
    : SynthModule (kNumInputs, 1), filter1Input (std::make_shared<Output> (kMaxBlock)), filter2Input (std::make_shared<Output> (kMaxBlock))
{
}

void FiltersModule::init()
{
    const struct { const char* name; Value** from; FilterModule** slot; std::shared_ptr<Output>* in; } slots[] = {
        { "filter_1", &filter1FromFilter2, &filter1, &filter1Input },
        { "filter_2", &filter2FromFilter1, &filter2, &filter2Input },
    };
    for (const auto& s : slots)
    {
        *s.from = makeControlValue (std::string (s.name) + "_filter_input", false, false);
        auto* f = new FilterModule (s.name);
        *s.slot = f;
        addSubmodule (f);
        addProcessor (f);
        // Each slot reads from a buffer this module owns, not from the module input directly.
        // process can then point it at a producer or fill it with a sum without rewiring.
        f->plug (s.in->get(), FilterModule::kAudio);
        f->replaceInput (input (kReset), FilterModule::kReset);
        f->replaceInput (input (kKeytrack), FilterModule::kKeytrack);
        f->replaceInput (input (kPitch), FilterModule::kPitch);
    }
    SynthModule::init();
}

// The slot inputs must grow with the oversampled block, since addInto writes n samples into them.
void FiltersModule::setOversampleAmount (int amount)
{
    SynthModule::setOversampleAmount (amount);
    filter1Input->ensureBufferSize (kMaxBlock * amount);
    filter2Input->ensureBufferSize (kMaxBlock * amount);
}

// Points the slot input straight at a full-size source and copies nothing. A shorter source counts
// as one value and is spread over the whole owned buffer, so the slot can read it sample by
// sample.
void FiltersModule::designate (Output& target, int in)
{
    const Output* src = source (in);
    if (src->bufferSize >= target.bufferSize)
        target.buffer = src->buffer;
    else
    {
        // An earlier block may have left this pointer on a producer's buffer, and the fill would
        // then overwrite that producer.
        target.buffer = target.ownedBuffer.get();
        for (int i = 0; i < target.bufferSize; ++i)
            target.buffer[i] = src->buffer[0];
    }
}

void FiltersModule::runFilter (FilterModule* f, int n) { localInstance (*this, f)->process (n); }

void FiltersModule::process (int n)
{
    // The slots are run by hand here and SynthModule::process is not called, so the order is
    // synced first.
    if (*globalChanges != localChanges)
        syncWithGlobalOrder();
    auto isOn = [] (FilterModule* f) { return f->getOnValue() == nullptr || f->getOnValue()->getValue()[0] != 0.0f; };
    auto addInto = [n] (Output& target, const Output* a, const Output* b) {
        // Back to the owned buffer first: after designate it may be the producer's own, and the
        // sum would be written over it.
        target.buffer = target.ownedBuffer.get();
        // Only a may be a one-value source; b has to hold n samples, as a slot's output does.
        const int stepA = a->bufferSize >= n ? 1 : 0;
        for (int i = 0; i < n; ++i)
            target.buffer[i] = a->buffer[i * stepA] + b->buffer[i];
    };
    poly_float* out = outputBuffer();
    // Filter 2 feeds filter 1, and only filter 1 reaches the output. If filter 1 is off this path
    // is passed over, because its silence would swallow filter 2 as well. When both routing
    // controls are set, this branch wins.
    if (filter1FromFilter2->getValue()[0] != 0.0f && isOn (filter1))
    {
        designate (*filter2Input, kFilter2Audio);
        // Has to run before the sum below, which reads this block's output of filter 2.
        runFilter (filter2, n);
        addInto (*filter1Input, source (kFilter1Audio), filter2->output (0));
        runFilter (filter1, n);
        for (int i = 0; i < n; ++i)
            out[i] = filter1->output (0)->buffer[i];
    }
    else if (filter2FromFilter1->getValue()[0] != 0.0f && isOn (filter2))
    {
        designate (*filter1Input, kFilter1Audio);
        runFilter (filter1, n);
        addInto (*filter2Input, source (kFilter2Audio), filter1->output (0));
        runFilter (filter2, n);
        for (int i = 0; i < n; ++i)
            out[i] = filter2->output (0)->buffer[i];
    }
    else
    {
        // In parallel each slot gets its own producer and the outputs add up without scaling.
        designate (*filter1Input, kFilter1Audio);
        designate (*filter2Input, kFilter2Audio);
        runFilter (filter1, n);
        runFilter (filter2, n);
        for (int i = 0; i < n; ++i)
            out[i] = filter1->output (0)->buffer[i] + filter2->output (0)->buffer[i];
    }
}
} // namespace brvl_lumaro::rozoz
