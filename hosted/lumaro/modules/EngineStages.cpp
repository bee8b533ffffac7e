// The stage types that run a piece of Lumaro's engine in their lanes.

#include "hosted/lumaro/modules/StageTypes.h"

#include "hosted/lumaro/dsp/RandomValues.h"
#include "hosted/lumaro/modules/ControlLabels.h"
#include "hosted/lumaro/engine/Compressor.h"
#include "hosted/lumaro/engine/DelayEffects.h"
#include "hosted/lumaro/engine/Distortion.h"
#include "hosted/lumaro/engine/EffectChain.h"
#include "hosted/lumaro/engine/Envelope.h"
#include "hosted/lumaro/engine/FilterModules.h"
#include "hosted/lumaro/engine/Lfo.h"
#include "hosted/lumaro/engine/LightConstruction.h"
#include "hosted/lumaro/engine/Operators.h"
#include "hosted/lumaro/engine/OscillatorModule.h"
#include "hosted/lumaro/engine/Phaser.h"
#include "hosted/lumaro/engine/Producers.h"
#include "hosted/lumaro/engine/RandomLfo.h"
#include "hosted/lumaro/engine/Reverb.h"
#include "hosted/lumaro/engine/Sample.h"
#include "hosted/lumaro/engine/SampleSource.h"
#include "hosted/lumaro/engine/SynthOscillator.h"
#include "hosted/lumaro/state/ParameterDetails.h"
#include "hosted/lumaro/synth/SynthBase.h"
#include "hosted/lumaro/wavetable/Wavetable.h"
#include "hosted/lumaro/wavetable/WavetableModel.h"

#include <cmath>

namespace brvl_lumaro::stages
{
namespace
{
// Parsing runs with exceptions turned off, so malformed text yields a discarded value, which is no
// object. Callers then see a null value for broken text and for valid JSON of another kind, and
// can test both with is_object().
nlohmann::json parseObject (const juce::String& text)
{
    auto data = nlohmann::json::parse (text.toStdString(), nullptr, false);
    return data.is_object() ? data : nlohmann::json();
}

// Writes one line without indentation. The replace handler substitutes bytes that are not valid
// UTF-8, where the library's default would throw from dump().
juce::String compact (const nlohmann::json& data) { return juce::String (data.dump (-1, ' ', false, nlohmann::json::error_handler_t::replace)); }

// The value is clamped before the cast because converting a double outside the integer range is
// undefined. Masking then folds negatives into 31 bits: -1 becomes 2147483647. Anything that is
// not a finite number gives the fallback.
int seedOf (const nlohmann::json& value, int fallback)
{
    if (! value.is_number())
        return fallback;
    const double s = value.get<double>();
    return std::isfinite (s) ? (int) ((juce::int64) std::clamp (s, -2147483648.0, 2147483647.0) & 0x7fffffff) : fallback;
}
} // namespace

//==============================================================================
OscStage::OscStage()
    : StageModuleBase (oscStageInfo(), Poly, { 1, 2, 3 }, 0),
      wavetable (std::make_shared<rz::Wavetable> (rz::OscillatorModule::kWavetableFrames)),
      creator (std::make_unique<WavetableCreator> (wavetable.get())), warpLine (std::make_unique<LineGenerator> (2048))
{
    // createEngine hands the wavetable and the warp curve to the oscillator it builds, so both are
    // filled and rendered before a lane is asked for.
    creator->init();
    creator->render();
    warpLine->jsonToState (SynthBase::defaultCustomWarpJson());
    warpLine->render();
    ensureLanes (1);
}

OscStage::~OscStage() = default;

// Builds the oscillator of one lane. Its triggers, note feed and modulator inputs belong to the
// lane, while the wavetable, random values and warp curve are shared with the other lanes. The
// engine's own name is "osc_1" whichever number the module carries.
rz::Processor* OscStage::createEngine (Lane& lane)
{
    auto* piece = new rz::OscillatorModule ("osc_1", wavetable);
    piece->init();
    piece->plug (&lane.resetTrigger, rz::OscillatorModule::kReset);
    piece->plug (&lane.voiceEvent, rz::OscillatorModule::kRetrigger);
    piece->plug (&lane.noteFeed, rz::OscillatorModule::kNoteSum);
    piece->plug (&lane.activeMask, rz::OscillatorModule::kActive);
    auto* osc = piece->getOscillator();
    osc->setModulatorSource (0, lane.audioFeeds[0].get());
    osc->setModulatorSource (1, lane.audioFeeds[1].get());
    osc->setModulatorSource (2, lane.audioFeeds[2].get());
    osc->setRandomValues (rz::RandomValues::getForSeed (seed));
    // The oscillator gets a bare pointer, so whoever replaces warpLine must hand the new curve to
    // the lanes before the old one is destroyed.
    osc->setMorphCurve (warpLine.get());
    setEngineControl (*piece, "osc_1_on", 1.0f);
    piece->setEnabled (true);
    // The slot is the current lane count, which is the new lane's own index as long as the lane is
    // counted after this call. The loops over getLaneCount() elsewhere depend on that match.
    oscillators[(size_t) getLaneCount()] = osc;
    return piece;
}

// The stage's ports run opposite to the engine's outputs: port 0 takes engine output 1 and port 1
// takes output 0. SamplerStage uses the same crossing.
void OscStage::readOutputs (Lane& lane, int position, StereoFrame* out)
{
    out[0] = frameOf (lane.engine->output (1), position);
    out[1] = frameOf (lane.engine->output (0), position);
}

// The three keys written here are the ones restoreExtraState looks for, so a renamed key has to
// change in both places.
juce::String OscStage::saveExtraState() const
{
    nlohmann::json state = nlohmann::json::object();
    state["seed"] = seed;
    state["warp"] = warpLine->stateToJson();
    state["wavetable"] = creator->stateToJson();
    return compact (state);
}

// Hands the current seed's random values and the current warp curve to the oscillators of the
// counted lanes, skipping empty slots. It takes no lock itself, unlike setSeed and
// restoreExtraState.
void OscStage::applySharedState()
{
    auto table = rz::RandomValues::getForSeed (seed);
    for (int i = 0; i < getLaneCount(); ++i)
        if (auto* osc = oscillators[(size_t) i])
        {
            osc->setRandomValues (table);
            osc->setMorphCurve (warpLine.get());
        }
}

void OscStage::restoreExtraState (const juce::String& text)
{
    const auto data = parseObject (text);
    if (! data.is_object())
        return;
    // The members load in the order wavetable, warp, seed, and one that
    // cannot be read stops the restore there: what follows it is not
    // applied, and what it would have replaced stays. The warp is read into
    // a new curve first; the wavetable model keeps its old document when
    // the new one cannot be read.
    std::unique_ptr<LineGenerator> freshWarp;
    // Starts as true so that a document without a "warp" member does not hold back its seed.
    bool warpRead = true;
    if (data.contains ("warp"))
    {
        freshWarp = std::make_unique<LineGenerator> (2048);
        warpRead = freshWarp->jsonToState (data["warp"]);
        if (warpRead)
            freshWarp->render();
        else
            freshWarp.reset();
    }
    // A missing or non-numeric seed resolves to the current one. The random table is fetched
    // before the lock is taken, which keeps that work out of the locked section.
    const int newSeed = data.contains ("seed") ? seedOf (data["seed"], seed) : seed;
    auto table = rz::RandomValues::getForSeed (newSeed);

    lockSpinning();
    // The lanes keep the one shared store: its frames are rewritten in place.
    const bool tableRead = ! data.contains ("wavetable") || creator->jsonToState (data["wavetable"]);
    if (tableRead && freshWarp != nullptr)
    {
        // The lanes still point at the old curve until the loop below has run, so it is parked in
        // retiredWarp instead of being destroyed here.
        retiredWarp = std::move (warpLine);
        warpLine = std::move (freshWarp);
    }
    // With a readable wavetable and an unreadable warp, the new wavetable is in place while the
    // old curve and old seed stay. With an unreadable wavetable, none of the three is applied.
    const bool seedRead = tableRead && warpRead;
    if (seedRead)
        seed = newSeed;
    for (int i = 0; i < getLaneCount(); ++i)
        if (auto* osc = oscillators[(size_t) i])
        {
            if (seedRead)
                osc->setRandomValues (table);
            // Set whether or not the curve was exchanged; after an exchange this is what moves the
            // lanes off the retired one.
            osc->setMorphCurve (warpLine.get());
        }
    unlock();
}

// Keeps the low 31 bits, so -1 is stored as 2147483647. The table is looked up before locking, and
// the member and the lanes' tables then change under one lock.
void OscStage::setSeed (int newSeed)
{
    newSeed &= 0x7fffffff;
    auto table = rz::RandomValues::getForSeed (newSeed);
    lockSpinning();
    seed = newSeed;
    for (int i = 0; i < getLaneCount(); ++i)
        if (auto* osc = oscillators[(size_t) i])
            osc->setRandomValues (table);
    unlock();
}

// 6699 becomes "0x1a2b". The prefix matters for the way back: seedFromText would read a text such
// as "10" as decimal without it.
juce::String seedToText (int seed) { return "0x" + juce::String::toHexString (seed & 0x7fffffff); }

// The parsed value fits 31 bits, so the cast to int cannot turn it negative.
std::optional<int> seedFromText (const juce::String& text)
{
    if (auto s = parseSeedText (text))
        return (int) (*s & 0x7fffffffu);
    return std::nullopt;
}

//==============================================================================
SamplerStage::SamplerStage() : StageModuleBase (samplerStageInfo(), Poly, {}, 0), sample (std::make_shared<rz::Sample>())
{
    ensureLanes (1);
}

SamplerStage::~SamplerStage() = default;

rz::Processor* SamplerStage::createEngine (Lane& lane)
{
    // Every lane plays the module's shared sample, so its own starts as the
    // short silent placeholder rather than a second of noise.
    rz::SampleModule* piece;
    {
        // The inner braces end the light construction right after the constructor, so the setup
        // calls below run without it.
        rz::ScopedLightConstruction light;
        piece = new rz::SampleModule();
    }
    piece->getSource()->setSample (sample);
    piece->init();
    piece->plug (&lane.resetTrigger, rz::SampleModule::kReset);
    piece->plug (&lane.noteFeed, rz::SampleModule::kNote);
    piece->plug (&lane.noteCount, rz::SampleModule::kNoteId);
    setEngineControl (*piece, "sample_on", 1.0f);
    return piece;
}

void SamplerStage::readOutputs (Lane& lane, int position, StereoFrame* out)
{
    out[0] = frameOf (lane.engine->output (1), position);
    out[1] = frameOf (lane.engine->output (0), position);
}

// The sample's own document is the whole extra state, with no enclosing object around it. The
// preset splitter relies on this when it passes the "sample" member on unchanged.
juce::String SamplerStage::saveExtraState() const { return compact (sample->stateToJson()); }

void SamplerStage::restoreExtraState (const juce::String& text)
{
    const auto data = parseObject (text);
    if (! data.is_object())
        return;
    // The sample publishes a whole new block or keeps the old one; its
    // readers pin the block they play.
    lockSpinning();
    sample->jsonToState (data);
    unlock();
}

//==============================================================================
FilterStage::FilterStage() : StageModuleBase (filterStageInfo(), Poly, { 0 }, 1)
{
    // Looked up once because beforeRender needs the index for its work on a block; a negative
    // index makes it leave the model and style alone.
    typeIndex = descriptor.findParam ("type");
    ensureLanes (1);
}

rz::Processor* FilterStage::createEngine (Lane& lane)
{
    auto* piece = new rz::FilterModule ("filter_1");
    piece->plug (lane.audioFeeds[0].get(), rz::FilterModule::kAudio);
    piece->plug (&lane.resetTrigger, rz::FilterModule::kReset);
    piece->plug (&lane.noteFromCenter, rz::FilterModule::kKeytrack);
    piece->plug (&lane.noteFeed, rz::FilterModule::kPitch);
    piece->init();
    setEngineControl (*piece, "filter_1_on", 1.0f);
    // Every model's memory is made here, not when a block first selects it.
    for (int m = 0; m < rz::FilterModule::kNumModels; ++m)
        piece->prepareModel ((float) m);
    const auto controls = piece->getControls();
    // These point into the engine that was just built and are valid only as long as it lives. A
    // control that is missing leaves null, which applyFilterType skips.
    lane.spare[0] = controls.count ("filter_1_model") ? controls.at ("filter_1_model") : nullptr;
    lane.spare[1] = controls.count ("filter_1_style") ? controls.at ("filter_1_style") : nullptr;
    return piece;
}

namespace
{
// One type knob stands for a pair of engine controls, the model and the style. Each is compared
// with its present value first, so an unmoved knob writes nothing.
void applyFilterType (rz::Value* model, rz::Value* style, float knob)
{
    const auto& entry = filterTypeFor (knob);
    if (model != nullptr && model->getValue()[0] != (float) entry.model)
        model->set (rz::poly_float ((float) entry.model));
    if (style != nullptr && style->getValue()[0] != (float) entry.style)
        style->set (rz::poly_float ((float) entry.style));
}
} // namespace

// Turns the type knob into model and style ahead of rendering. The index is checked against the
// knob list as well as against a failed lookup.
void FilterStage::beforeRender (Lane& lane, const StereoFrame*)
{
    if (typeIndex >= 0 && typeIndex < (int) knobs.size())
        applyFilterType (lane.spare[0], lane.spare[1], knobs[(size_t) typeIndex]);
}

void FilterStage::readOutputs (Lane& lane, int position, StereoFrame* out)
{
    out[0] = frameOf (lane.engine->output (0), position);
}

//==============================================================================
template <int mono>
EnvStage<mono>::EnvStage() : StageModuleBase (envStageInfo (mono), mono == 0 ? Poly : Mono, {}, -1)
{
    // The release knob's index is kept for getReleaseSeconds, which falls back to a fixed time
    // when the lookup fails.
    releaseIndex = descriptor.findParam ("release");
    ensureLanes (1);
}

// The knob follows a fourth-power curve, with 0.05 seconds added on top. A knob of 0.5 gives
// 0.0625 + 0.05 = 0.1125 seconds, and 2 gives 16.05. Values outside 0 to 64 are clamped before
// they are raised.
template <int mono>
double EnvStage<mono>::getReleaseSeconds() const
{
    if (releaseIndex < 0 || releaseIndex >= (int) knobs.size())
        return 0.05;
    const double r = juce::jlimit (0.0, 64.0, (double) knobs[(size_t) releaseIndex]);
    return r * r * r * r + 0.05;
}

template <int mono>
rz::Processor* EnvStage<mono>::createEngine (Lane& lane)
{
    auto* piece = new rz::EnvelopeModule ("env_1", true);
    piece->init();
    piece->plug (&lane.voiceEvent, 0);
    return piece;
}

template <int mono>
void EnvStage<mono>::readOutputs (Lane& lane, int position, StereoFrame* out)
{
    out[0] = frameOf (lane.engine->output (0), position);
}

// The member definitions live in this source file, so other files can link against just the
// instances named here: 0 for the poly stage and 1 for the mono one.
template class EnvStage<0>;
template class EnvStage<1>;

//==============================================================================
template <int mono>
LfoStage<mono>::LfoStage() : StageModuleBase (lfoStageInfo (mono), mono == 0 ? Poly : Mono, {}, 0)
{
    // The lanes' engines read this one shape through its address, so it is rendered before a lane
    // is built.
    shape.initTriangle();
    shape.render();
    ensureLanes (1);
}

template <int mono>
rz::Processor* LfoStage<mono>::createEngine (Lane& lane)
{
    auto* piece = new rz::LfoModule ("lfo_1", &shape, &tempoFeed);
    piece->init();
    piece->plug (&lane.voiceEvent, rz::LfoModule::kNoteTrigger);
    piece->plug (&lane.noteCount, rz::LfoModule::kNoteCount);
    piece->plug (&lane.noteFeed, rz::LfoModule::kMidi);
    // readOutputs takes this engine's value at the requested position in the block, so the piece
    // is not left marked as control rate.
    piece->markControlRate (false);
    return piece;
}

template <int mono>
void LfoStage<mono>::readOutputs (Lane& lane, int position, StereoFrame* out)
{
    out[0] = frameOf (lane.engine->output (0), position);
}

template <int mono>
juce::String LfoStage<mono>::saveExtraState() const
{
    return compact (shape.stateToJson());
}

// The text is first read into a throwaway generator, so a document that fails to load leaves the
// playing shape untouched. The real shape is then rewritten in place under the lock, because the
// engines hold its address and exchanging the object would leave them pointing at the old one.
template <int mono>
void LfoStage<mono>::restoreExtraState (const juce::String& text)
{
    const auto data = parseObject (text);
    if (! LineGenerator::isValidJson (data))
        return;
    LineGenerator fresh (2048);
    if (! fresh.jsonToState (data))
        return;
    lockSpinning();
    shape.jsonToState (data);
    shape.render();
    unlock();
}

template class LfoStage<0>;
template class LfoStage<1>;

//==============================================================================
template <int mono>
RandomStage<mono>::RandomStage() : StageModuleBase (randomStageInfo (mono), mono == 0 ? Poly : Mono, {}, 0)
{
    ensureLanes (1);
}

template <int mono>
rz::Processor* RandomStage<mono>::createEngine (Lane& lane)
{
    auto* piece = new rz::RandomLfoModule ("random_1", &tempoFeed);
    piece->init();
    piece->plug (&lane.voiceEvent, rz::RandomLfoModule::kNoteTrigger);
    piece->plug (&lane.noteFeed, rz::RandomLfoModule::kMidi);
    return piece;
}

// The position is ignored: the frame at index 0 stands for the whole block, unlike in LfoStage,
// which reads position by position.
template <int mono>
void RandomStage<mono>::readOutputs (Lane& lane, int, StereoFrame* out)
{
    out[0] = frameOf (lane.engine->output (0), 0);
}

template class RandomStage<0>;
template class RandomStage<1>;

//==============================================================================
EffectStage::EffectStage (int effect)
    : StageModuleBase (effectStageInfo (effect), Global, { 0 }, effect == 5 ? 1 : -1), effectIndex (effect)
{
    // effectIndex is already set by the initializer list at this point, which createEngine needs
    // in order to choose its module.
    typeIndex = descriptor.findParam ("type");
    ensureLanes (1);
}

// Picks the engine module by effect number, with any number outside 0 to 7 giving the reverb. The
// numbering is shared with effectStageInfo and with the preset splitter, where 5 also means the
// filter effect, so the cases cannot be reordered here alone. Modules that follow the tempo take
// tempoFeed.
rz::Processor* EffectStage::createEngine (Lane& lane)
{
    rz::SynthModule* piece = nullptr;
    switch (effectIndex)
    {
        case 0: piece = new rz::ChorusModule (&tempoFeed); break;
        case 1: piece = new rz::CompressorModule(); break;
        case 2: piece = new rz::DelayModule (&tempoFeed); break;
        case 3: piece = new rz::DistortionModule(); break;
        case 4: piece = new rz::EqualizerModule(); break;
        case 5: piece = new rz::FilterFxModule (&lane.noteFromCenter); break;
        case 6: piece = new rz::FlangerModule (&tempoFeed); break;
        case 7: piece = new rz::PhaserModule (&tempoFeed); break;
        default: piece = new rz::ReverbModule(); break;
    }
    piece->init();
    piece->setEnabled (true);
    // Only case 5 builds a FilterFxModule, which is what makes the static_cast below valid. The
    // inner filter is found by a dynamic_cast, and its models are prepared only when that
    // succeeds.
    if (effectIndex == 5)
    {
        const auto controls = piece->getControls();
        lane.spare[0] = controls.count ("filter_fx_model") ? controls.at ("filter_fx_model") : nullptr;
        lane.spare[1] = controls.count ("filter_fx_style") ? controls.at ("filter_fx_style") : nullptr;
        if (auto* filter = dynamic_cast<rz::FilterModule*> (static_cast<rz::FilterFxModule*> (piece)->getFilter()))
            for (int m = 0; m < rz::FilterModule::kNumModels; ++m)
                filter->prepareModel ((float) m);
    }
    return piece;
}

// createEngine plugs no audio into an effect, so the lane's input buffer is passed directly with
// the call.
void EffectStage::renderLane (Lane& lane) { lane.engine->processInput (lane.audioFeeds[0]->buffer, kStageBlock); }

void EffectStage::beforeRender (Lane& lane, const StereoFrame*)
{
    if (effectIndex != 5)
        return;
    // With nothing connected to input 1 the note offset is set to zero, so a value left by an
    // earlier cable cannot keep shifting the filter.
    if (! isInputConnected (1))
        lane.noteFromCenter.buffer[0] = rz::poly_float (0.0f);
    if (typeIndex >= 0 && typeIndex < (int) knobs.size())
        applyFilterType (lane.spare[0], lane.spare[1], knobs[(size_t) typeIndex]);
}

void EffectStage::readOutputs (Lane& lane, int position, StereoFrame* out)
{
    out[0] = frameOf (lane.engine->output (0), position);
}

//==============================================================================
namespace
{
// Lumaro's output stage: stereo routing, the smoothed volume and the clamp.
class OutputCore : public rz::SynthModule
{
public:
    OutputCore() : rz::SynthModule (1, 1) {}
    rz::Processor* clone() const override { return nullptr; }

    // Builds the chain from input through stereo encoder and smoothed volume to the clamp, adding
    // the processors in the order the audio passes them. The base class's init comes last, once
    // the whole chain exists.
    void init() override
    {
        rz::Output* routing = makeMonoControl ("stereo_routing", false, false);
        auto* mode = new rz::cr::Value (Parameters::getDetails ("stereo_mode").defaultValue);
        registerControl ("stereo_mode", mode);
        addProcessor (mode);
        auto* encoder = new rz::StereoEncoder();
        // The encoder takes over the module's own input 0, so audio plugged into the module from
        // outside reaches it without a copying step.
        encoder->replaceInput (input (0), rz::StereoEncoder::kAudio);
        encoder->plug (routing, rz::StereoEncoder::kAmount);
        encoder->plug (mode->output(), rz::StereoEncoder::kMode);
        addProcessor (encoder);
        auto* volume = new rz::SmoothVolume (12.2f);
        volume->plug (encoder->output (0), rz::SmoothMultiply::kAudio);
        volume->plug (makeMonoControl ("volume", false, false), rz::SmoothMultiply::kGain);
        addProcessor (volume);
        // Limits samples to plus or minus 2.1, so 3.0 leaves as 2.1. Replacing its output with the
        // module's own makes the clamped signal what readOutputs sees.
        auto* clamp = new rz::Clamp (-2.1f, 2.1f);
        clamp->plug (volume->output (0), 0);
        clamp->replaceOutput (output (0), 0);
        addProcessor (clamp);
        rz::SynthModule::init();
    }
};
} // namespace

OutputStage::OutputStage() : StageModuleBase (outputStageInfo(), Global, { 0 }, -1) { ensureLanes (1); }

rz::Processor* OutputStage::createEngine (Lane& lane)
{
    auto* core = new OutputCore();
    core->plug (lane.audioFeeds[0].get(), 0);
    core->init();
    return core;
}

void OutputStage::readOutputs (Lane& lane, int position, StereoFrame* out)
{
    out[0] = frameOf (lane.engine->output (0), position);
}
} // namespace brvl_lumaro::stages
