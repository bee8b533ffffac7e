/*
 * Assembles the per-voice graph once in init, then runs it block by block and reduces the results
 * to the newest voice's values. The build order matters: articulation makes the note sum that the
 * modulators plug into, the modulators make the first envelope that the amplitude stage needs, and
 * publishing reads outputs that must already exist. During playback noteOn and noteOff set a
 * shared trigger; process runs the voices, clears the trigger, then folds status values and
 * modulation outputs through one lane mask. The connection bank belongs to this object, so its
 * processors leave the router before the bank is destroyed.
 */
#include "hosted/lumaro/engine/SynthVoiceHandler.h"

#include "hosted/lumaro/engine/Envelope.h"
#include "hosted/lumaro/engine/Lfo.h"
#include "hosted/lumaro/engine/Operators.h"
#include "hosted/lumaro/engine/RandomLfo.h"
#include "hosted/lumaro/engine/Smoothing.h"

#include <string>

namespace brvl_lumaro::rozoz
{
namespace
{
// Builds the names under which controls, sources and probes are looked up. Callers count from 1
// while the arrays count from 0, so lfos[2] goes with "lfo_3".
std::string numbered (const char* prefix, int n) { return prefix + std::to_string (n); }

} // namespace

SynthVoiceHandler::SynthVoiceHandler (const Output* beatsPerSecond)
    : tempo (beatsPerSecond), noteTrigger (std::make_unique<Output>()), voiceCount (std::make_unique<Output>()),
      lfoShapes ((size_t) kNumLfos)
{
    for (int i = 0; i < kNumConnections; ++i)
        modulationBank.push_back (std::make_unique<ModulationConnection> (i));

    // The buses and output stages exist from construction, so getVoiceOutput and the bus getters
    // work before init. They only get their gain input and join the graph in buildAmplitude.
    voiceAudio = new Add();
    directAudio = new Add();
    voiceOutputStage = new Multiply();
    directOutputStage = new Multiply();
    voiceSum = registerOutput (voiceOutputStage->output());
    directSum = registerOutput (directOutputStage->output());
}

// Members are destroyed before the VoiceHandler base, so the bank's processors have to be taken
// out of the router while both still exist.
SynthVoiceHandler::~SynthVoiceHandler() { removeModulationProcessors(); }

Output* SynthVoiceHandler::getAmplitude() const { return amplitude != nullptr ? amplitude->output() : nullptr; }

// Builds the pitch path: a glide from the last note to the current one, plus wheel bend, local
// bend, tune and transpose. With the glide settled on note 60, the wheel at 0.5, a bend range of 2
// and the rest at 0, the sum is 60 + 1 = 61.
void SynthVoiceHandler::buildArticulation()
{
    Output* portamentoTime = makePolyControl ("portamento_time", false, false);
    Output* portamentoSlope = makePolyControl ("portamento_slope", false, false);
    Value* portamentoForce = makeControlValue ("portamento_force", false, false);
    Value* portamentoScale = makeControlValue ("portamento_scale", false, false);
    portamento = new PortamentoSlope();
    portamento->plug (voiceOutput (kNote), PortamentoSlope::kTarget);
    portamento->plug (voiceOutput (kLastNote), PortamentoSlope::kSource);
    portamento->plug (portamentoForce->output(), PortamentoSlope::kForce);
    portamento->plug (portamentoScale->output(), PortamentoSlope::kScale);
    portamento->plug (portamentoTime, PortamentoSlope::kTime);
    portamento->plug (portamentoSlope, PortamentoSlope::kSlope);
    portamento->plug (voiceOutput (kVoiceEvent), PortamentoSlope::kVoiceEvent);
    portamento->plug (voiceOutput (kKeysHeld), PortamentoSlope::kNotesHeld);
    setNoteSource (portamento->output());
    addProcessor (portamento);

    Output* bendRange = makePolyControl ("pitch_bend_range", false, false);
    Output* tune = makePolyControl ("voice_tune", false, false);
    Output* transpose = makePolyControl ("voice_transpose", false, false);
    auto* bend = new cr::Multiply();
    bend->plug (voiceOutput (kPitchWheel), 0);
    bend->plug (bendRange, 1);
    noteSum = new cr::VariableAdd();
    for (const Output* part : { static_cast<const Output*> (portamento->output()), static_cast<const Output*> (bend->output()), static_cast<const Output*> (voiceOutput (kLocalPitchBend)),
                                static_cast<const Output*> (tune), static_cast<const Output*> (transpose) })
        noteSum->plugNext (part);

    // Two scalings of the same note sum: divided by 127 for the "note" modulation source, and as a
    // distance from note 60. A sum of 61 gives about 0.48 and 1. The constants are the same for
    // every voice, so the mono router holds them.
    auto* reciprocal = new cr::Value (1.0f / 127.0f);
    auto* minusSixty = new cr::Value (-60.0f);
    getMonoRouter()->holdProcessor (reciprocal);
    getMonoRouter()->holdProcessor (minusSixty);
    noteRatio = new cr::Multiply();
    noteRatio->plug (reciprocal->output(), 0);
    noteRatio->plug (noteSum->output(), 1);
    addProcessor (noteRatio);
    noteFromReference = new cr::Add();
    noteFromReference->plug (minusSixty->output(), 0);
    noteFromReference->plug (noteSum->output(), 1);
    addProcessor (noteFromReference);
    addProcessor (bend);
    addProcessor (noteSum);
    noteFromReferenceLastVoice = registerLastVoiceOutput (noteFromReference->output(), true);
}

void SynthVoiceHandler::buildModulators()
{
    for (int n = 1; n <= kNumLfos; ++n)
    {
        // The shape is set up and rendered before the LFO receives its address. The LFO is handed
        // a pointer into lfoShapes, so that vector must keep the size the constructor gave it;
        // resizing could move the shapes.
        brvl_lumaro::LineGenerator& shape = lfoShapes[(size_t) n - 1];
        shape.setLoop (false);
        shape.initTriangle();
        shape.render();
        auto* lfo = new LfoModule (numbered ("lfo_", n), &shape, tempo);
        lfo->plug (voiceOutput (kRetrigger), LfoModule::kNoteTrigger);
        lfo->plug (voiceOutput (kNoteSerial), LfoModule::kNoteCount);
        lfo->plug (noteSum->output(), LfoModule::kMidi);
        addSubmodule (lfo);
        addProcessor (lfo);
        lfos[n - 1] = lfo;
    }
    for (int n = 1; n <= kNumEnvelopes; ++n)
    {
        // Only env_1 gets true here; it is the envelope that buildAmplitude uses for the voice's
        // loudness.
        auto* envelope = new EnvelopeModule (numbered ("env_", n), n == 1);
        envelope->plug (voiceOutput (kRetrigger), 0);
        addSubmodule (envelope);
        addProcessor (envelope);
        envelopes[n - 1] = envelope;
    }
    noteRandom = new TriggerRandom();
    noteRandom->plug (voiceOutput (kRetrigger), 0);
    addProcessor (noteRandom);
    for (int n = 1; n <= kNumRandomLfos; ++n)
    {
        auto* random = new RandomLfoModule (numbered ("random_", n), tempo);
        random->plug (voiceOutput (kRetrigger), RandomLfoModule::kNoteTrigger);
        random->plug (noteSum->output(), RandomLfoModule::kMidi);
        addSubmodule (random);
        addProcessor (random);
        randomLfos[n - 1] = random;
    }
    // Each voice owns a pair of lanes, 0/1 or 2/3, so this constant is 1 in the first lane of
    // either voice and 0 in the second.
    stereo = new cr::Value (poly_float (1.0f, 0.0f, 1.0f, 0.0f));
    getMonoRouter()->holdProcessor (stereo);
}

// Computes each voice's gain and applies it to both audio buses. Needs envelopes[0], so
// buildModulators must have run.
void SynthVoiceHandler::buildAmplitude()
{
    Output* velocityTrack = makePolyControl ("velocity_track", false, false);
    auto* one = new cr::Value (1.0f);
    getMonoRouter()->holdProcessor (one);
    auto* velocityFactor = new cr::Interpolate();
    // Velocity tracking blends between a fixed 1 and the note's velocity: at 0 velocity has no
    // effect, at 1 it counts in full.
    velocityFactor->plug (one->output(), Interpolate::kFrom);
    velocityFactor->plug (voiceOutput (kVelocity), Interpolate::kTo);
    velocityFactor->plug (velocityTrack, Interpolate::kFraction);
    Output* voiceAmplitude = makePolyControl ("voice_amplitude", false, false);
    auto* gain = new cr::Multiply();
    gain->plug (velocityFactor->output(), 0);
    gain->plug (voiceAmplitude, 1);

    amplitudeEnvelope = envelopes[0];
    auto* shaped = new SmoothMultiply();
    shaped->plug (amplitudeEnvelope->output (0), SmoothMultiply::kAudio);
    shaped->plug (gain->output(), SmoothMultiply::kGain);
    shaped->plug (voiceOutput (kVoiceReset), SmoothMultiply::kReset);
    // Velocity, amplitude control and envelope are all multiplied before the squaring, so each
    // acts on the output by its square: a product of 0.5 leaves a gain of 0.25.
    amplitude = new Square();
    amplitude->plug (shaped->output(), 0);
    for (Processor* p : { static_cast<Processor*> (velocityFactor), static_cast<Processor*> (gain), static_cast<Processor*> (shaped),
                          static_cast<Processor*> (amplitude) })
        addProcessor (p);

    voiceOutputStage->plug (voiceAudio->output(), 0);
    voiceOutputStage->plug (amplitude->output(), 1);
    directOutputStage->plug (directAudio->output(), 0);
    directOutputStage->plug (amplitude->output(), 1);
    addProcessor (voiceAudio);
    addProcessor (directAudio);
    addProcessor (voiceOutputStage);
    addProcessor (directOutputStage);

    for (int n = 1; n <= kNumMacros; ++n)
    {
        // Macros are mono controls, one value for all voices, and use the same name as control,
        // modulation source and status probe.
        const std::string name = numbered ("macro_control_", n);
        Output* macro = makeMonoControl (name, false, false);
        registerModulationSource (name, macro);
        addStatusProbe (name, macro);
    }
    setVoiceKiller (amplitude->output());
}

void SynthVoiceHandler::buildConnections()
{
    for (auto& entry : modulationBank)
    {
        // The processor's index counts from 0 and the control names from 1, so index 0 reads
        // "modulation_1_amount" and "modulation_1_power".
        ModulationConnectionProcessor* p = entry->processor.get();
        const std::string prefix = numbered ("modulation_", p->getIndex() + 1);
        p->plug (voiceOutput (kVoiceReset), ModulationConnectionProcessor::kReset);
        p->plug (makePolyControl (prefix + "_amount", false, false), ModulationConnectionProcessor::kModulationAmount);
        // Looks the control up by name, so it has to follow the makePolyControl call that creates
        // it.
        p->setBaseValue (getControls()[prefix + "_amount"]);
        p->plug (makePolyControl (prefix + "_power", false, false), ModulationConnectionProcessor::kModulationPower);
        addProcessor (p);
        addSubmodule (p);
    }
}

void SynthVoiceHandler::publishSources()
{
    // Makes an output both a modulation source and a status value under one name. The phase and
    // frequency outputs below get a probe only, so they can be displayed but not chosen as
    // sources.
    auto publish = [this] (const std::string& name, Output* out) {
        registerModulationSource (name, out);
        addStatusProbe (name, out);
    };
    for (int n = 1; n <= kNumLfos; ++n)
    {
        const std::string name = numbered ("lfo_", n);
        publish (name, lfos[n - 1]->output (0));
        addStatusProbe (name + "_phase", lfos[n - 1]->output (1));
        addStatusProbe (name + "_frequency", lfos[n - 1]->output (2));
    }
    for (int n = 1; n <= kNumEnvelopes; ++n)
    {
        const std::string name = numbered ("env_", n);
        publish (name, envelopes[n - 1]->output (0));
        addStatusProbe (name + "_phase", envelopes[n - 1]->output (1));
    }
    for (int n = 1; n <= kNumRandomLfos; ++n)
        publish (numbered ("random_", n), randomLfos[n - 1]->output (0));
    publish ("random", noteRandom->output());
    publish ("stereo", stereo->output());
    publish ("note", noteRatio->output());
    publish ("note_in_octave", voiceOutput (kNoteInOctave));
    publish ("aftertouch", voiceOutput (kAftertouch));
    publish ("velocity", voiceOutput (kVelocity));
    publish ("slide", voiceOutput (kSlide));
    publish ("lift", voiceOutput (kLift));
    publish ("mod_wheel", voiceOutput (kModWheel));
    publish ("pitch_wheel", voiceOutput (kPitchWheelPercent));
    addStatusProbe ("num_voices", voiceCount.get());
    for (auto& entry : modulationBank)
    {
        const std::string n = std::to_string (entry->processor->getIndex() + 1);
        addStatusProbe ("modulation_source_" + n, entry->processor->output (ModulationConnectionProcessor::kModulationSource));
        addStatusProbe ("modulation_amount_" + n, entry->processor->output (ModulationConnectionProcessor::kModulationPreScale));
    }
}

// Walks the module tree recursively, covering per-voice and mono destinations alike. A module
// added after this pass would not get the spare inputs.
void SynthVoiceHandler::reserveModulationInputs (SynthModule& module)
{
    for (auto& [name, p] : module.getData().polyModDestinations)
        p->reserveInputs (kSpareModulationInputs);
    for (auto& [name, p] : module.getData().monoModDestinations)
        p->reserveInputs (kSpareModulationInputs);
    for (SynthModule* sub : module.getData().submodules)
        reserveModulationInputs (*sub);
}

void SynthVoiceHandler::init()
{
    buildArticulation();
    buildProducers();
    buildModulators();
    buildFilters();
    buildAmplitude();
    buildConnections();
    publishSources();

    VoiceHandler::init();
    // Once every module (nested ones too) has made its controls.
    reserveModulationInputs (*this);
    for (auto& entry : modulationBank)
        entry->processor->setEnabled (false);

    // The qualified call is deliberate: this class overrides collectPolyModulationTotals to return
    // polyTotals, the very map being filled here, so a plain call would loop over that map instead
    // of the modules' totals. A total without an owner is registered with false.
    for (auto& [name, total] : SynthModule::collectPolyModulationTotals())
        polyTotals[name] = registerLastVoiceOutput (total, total->owner != nullptr && total->owner->isEnabled());
}

// An output may belong to the envelope module or to the envelope inside it, so both owners are
// compared. Before buildAmplitude has run there is no amplitude envelope and the base rule decides
// alone.
bool SynthVoiceHandler::shouldAccumulate (const Output* out) const
{
    // The amplitude envelope's values are shown for the newest voice, never summed.
    if (amplitudeEnvelope != nullptr && out->owner != nullptr
        && (out->owner == amplitudeEnvelope || out->owner == amplitudeEnvelope->getEnvelope()))
        return false;
    return VoiceHandler::shouldAccumulate (out);
}

void SynthVoiceHandler::alignToTime (double seconds)
{
    // The slots stay null until buildModulators fills them, so a call before init does nothing.
    for (LfoModule* lfo : lfos)
        if (lfo != nullptr)
            lfo->alignToTime (seconds);
    for (RandomLfoModule* random : randomLfos)
        if (random != nullptr)
            random->alignToTime (seconds);
}

// Zeroes the lanes outside lastVoiceMask, then adds a copy with the two lane pairs swapped, so
// both pairs end up with the newest voice's values. With that voice in lanes 2/3, (0.9, 0.8, 0.3,
// 0.4) becomes (0, 0, 0.3, 0.4) and then (0.3, 0.4, 0.3, 0.4). The mask must cover one pair only;
// with both set, the two voices would be summed.
poly_float SynthVoiceHandler::foldToNewest (poly_float v) const
{
    const poly_float masked = maskLanes (v, lastVoiceMask);
    return masked + poly_float (masked[2], masked[3], masked[0], masked[1]);
}

void SynthVoiceHandler::process (int n)
{
    const Output* reset = voiceOutput (kVoiceReset);
    if (reset->triggerMask.any())
        resetFeedbackNodes (reset->triggerMask);
    VoiceHandler::process (n);

    voiceCount->buffer[0] = (float) getNumActiveVoices();
    // The trigger set by noteOn or noteOff lasts through the voice processing above and ends here,
    // so one key event is not seen again in the next block.
    noteTrigger->clearTrigger();

    // With no voice sounding there is no newest voice to fold, so every probe gets the marker and
    // the modulation outputs are left as they are.
    if (getNumActiveVoices() == 0)
    {
        for (auto& [name, probe] : getData().statusOutputs)
            probe->store (kNoVoiceMarker);
        for (auto& [name, probe] : getData().polyReadouts)
            probe->store (kNoVoiceMarker);
        return;
    }
    // Must be set before the folds below, since foldToNewest reads this member.
    lastVoiceMask = getLastVoiceMask();
    for (auto& [name, probe] : getData().statusOutputs)
        probe->store (foldToNewest (probe->source->buffer[0]));
    for (auto& [name, probe] : getData().polyReadouts)
        probe->store (foldToNewest (probe->source->buffer[0]));
    for (int i = 0; i < modulationProcessors.size(); ++i)
    {
        ModulationConnectionProcessor* p = modulationProcessors[i];
        Output* out = p->output (ModulationConnectionProcessor::kModulationOutput);
        // Control-rate and polyphonic connections have just their first value folded; the others
        // are folded over all n samples. The buffer is overwritten in place, so this has to come
        // after the voices have run.
        const int samples = p->isControlRate() || p->isPolyphonicModulation() ? 1 : n;
        for (int k = 0; k < samples; ++k)
            out->buffer[k] = foldToNewest (out->buffer[k]);
    }
}

// The key count is tested before the base class handles the new note. With polyphony 1 and legato
// on, the first key triggers (0 < 1) and an overlapping second does not (1 < 1 fails); with legato
// off every note triggers.
void SynthVoiceHandler::noteOn (int note, float velocity, int sample, int channel)
{
    if (getNumPressedNotes() < getPolyphony() || ! isLegato())
        noteTrigger->trigger (poly_lane_mask::all(), (float) note, poly_lane_int (sample));
    VoiceHandler::noteOn (note, velocity, sample, channel);
}

// Triggers when releasing a sounding note while more keys are held than there are voices, as with
// two keys at polyphony 1. The tests need the state before the release, so the base call comes
// last.
void SynthVoiceHandler::noteOff (int note, float lift, int sample, int channel)
{
    if (getNumPressedNotes() > getPolyphony() && isNotePlaying (note) && ! isLegato())
        noteTrigger->trigger (poly_lane_mask::all(), (float) note, poly_lane_int (sample));
    VoiceHandler::noteOff (note, lift, sample, channel);
}

// Switches off the processor behind a named source. env_1 is exempt because it shapes every
// voice's loudness; unknown names and sources without an owner are ignored.
void SynthVoiceHandler::disableSourceOwner (const std::string& name)
{
    if (name == "env_1")
        return;
    if (Output* source = getModulationSource (name); source != nullptr && source->owner != nullptr)
        source->owner->setEnabled (false);
}

void SynthVoiceHandler::disableOptionalModulators()
{
    for (LfoModule* lfo : lfos)
        lfo->setEnabled (false);
    // Starts at index 1 to leave the amplitude envelope running. These loops do not check for
    // null, so init must have filled the arrays first.
    for (int i = 1; i < kNumEnvelopes; ++i)
        envelopes[i]->setEnabled (false);
    for (RandomLfoModule* random : randomLfos)
        random->setEnabled (false);
    noteRandom->setEnabled (false);
}

void SynthVoiceHandler::removeModulationProcessors()
{
    if (getVoiceRouter() == nullptr)
        return;
    // Connections without a router are skipped, which covers a handler destroyed before init added
    // them. The processors themselves stay in the bank.
    for (auto& entry : modulationBank)
        if (entry->processor->getRouter() != nullptr)
            removeProcessor (entry->processor.get());
}
} // namespace brvl_lumaro::rozoz
