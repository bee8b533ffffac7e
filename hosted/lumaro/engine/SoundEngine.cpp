#include "hosted/lumaro/engine/SoundEngine.h"

#include "hosted/lumaro/engine/Compressor.h"
#include "hosted/lumaro/engine/Decimator.h"
#include "hosted/lumaro/engine/DelayEffects.h"
#include "hosted/lumaro/engine/FilterModules.h"
#include "hosted/lumaro/engine/Operators.h"
#include "hosted/lumaro/engine/Phaser.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>
#include <thread>

namespace brvl_lumaro::rozoz
{
namespace
{
bool allFinite (const Output* out, int n)
{
    n = std::min (n, out->bufferSize);
    for (int i = 0; i < n; ++i)
        if (out->buffer[i].anyNonFinite())
            return false;
    return true;
}
} // namespace

SoundEngine::SoundEngine() : SynthModule (0, 1)
{
    lastOversamplingAmount = -1;
    init();
    tempoControl = getData().controls.at ("beats_per_minute");
}

// The bank's processors leave the voices while every source they read is
// alive: the children go in no set order, and unplugging walks the sources.
SoundEngine::~SoundEngine()
{
    if (voiceHandler != nullptr)
        voiceHandler->removeModulationProcessors();
}

void SoundEngine::init()
{
    for (const char* name : { "bypass", "mpe_enabled", "view_spectrogram" })
        makeControlValue (name, false, false);
    oversamplingControl = makeControlValue ("oversampling", false, false);
    legatoControl = makeControlValue ("legato", false, false);

    const Output* stereoRouting = makeMonoControl ("stereo_routing", false, false);
    Value* stereoMode = makeControlValue ("stereo_mode", false, false);

    auto* tempo = new cr::LowerBound (0.0f);
    tempo->plug (makeMonoControl ("beats_per_minute", false, false), 0);
    addProcessor (tempo);

    const Output* polyphony = makeMonoControl ("polyphony", false, false);
    Value* priority = makeControlValue ("voice_priority", false, false);
    Value* voiceOverride = makeControlValue ("voice_override", false, false);

    voiceHandler = new SynthVoiceHandler (tempo->output());
    activeConnections.setVoiceHandler (voiceHandler);
    addSubmodule (voiceHandler);
    voiceHandler->setPolyphony (VoiceHandler::kMaxPolyphony + 1);
    voiceHandler->plug (polyphony, VoiceHandler::kPolyphony);
    voiceHandler->plug (priority->output(), VoiceHandler::kVoicePriority);
    voiceHandler->plug (voiceOverride->output(), VoiceHandler::kVoiceOverride);
    addProcessor (voiceHandler);
    // The chain's filter slot follows the newest voice's note, which exists
    // once the voice graph is built.
    voiceHandler->init();

    for (const char* name : { "pitch_wheel", "mod_wheel" })
        makeControlValue (name, false, false);
    Value* order = makeControlValue ("effect_chain_order", false, false);

    effectChain = new ReorderableEffectChain (tempo->output(), voiceHandler->getNoteFromReference());
    addSubmodule (effectChain);
    effectChain->plug (voiceHandler->getVoiceOutput(), ReorderableEffectChain::kAudio);
    effectChain->plug (order->output(), ReorderableEffectChain::kOrder);
    addProcessor (effectChain);

    using Chain = ReorderableEffectChain;
    static const char* const compressorStatus[] = { "compressor_low_input", "compressor_band_input", "compressor_high_input",
                                                    "compressor_low_output", "compressor_band_output", "compressor_high_output" };
    for (int i = 0; i < 6; ++i)
        addStatusProbe (compressorStatus[i], effectChain->getEffect (Chain::kCompressor)->output (i + 1));
    for (int i = 0; i < ChorusModule::kMaxVoices; ++i)
        addStatusProbe ("chorus_delays" + std::to_string (i + 1), effectChain->getEffect (Chain::kChorus)->output (i + 1));
    addStatusProbe ("phaser_cutoff", effectChain->getEffect (Chain::kPhaser)->output (1));
    addStatusProbe ("flanger_delay_frequency", effectChain->getEffect (Chain::kFlanger)->output (1));

    finalMix = new Add();
    finalMix->plug (effectChain->output (0), 0);
    finalMix->plug (voiceHandler->getDirectOutput(), 1);
    addProcessor (finalMix);

    decimator = new Decimator();
    decimator->plug (finalMix->output (0), 0);
    addProcessor (decimator);

    auto* encoder = new StereoEncoder();
    encoder->plug (decimator->output (0), StereoEncoder::kAudio);
    encoder->plug (stereoRouting, StereoEncoder::kAmount);
    encoder->plug (stereoMode->output(), StereoEncoder::kMode);
    addProcessor (encoder);

    volume = new SmoothVolume (kVolumeCeilingDb);
    volume->plug (encoder->output (0), SmoothMultiply::kAudio);
    volume->plug (makeMonoControl ("volume", false, false), SmoothMultiply::kGain);

    // The meter measures the volume stage, before the safety clamp, so a
    // patch that drives the output past the clamp shows how far past.
    peakMeter = new PeakMeter();
    peakMeter->plug (volume->output (0), 0);
    addStatusProbe ("peak_meter", peakMeter->output (0));
    addStatusProbe ("peak_meter_memory", peakMeter->output (1));

    clamp = new Clamp (-kOutputLimit, kOutputLimit);
    clamp->plug (volume->output (0), 0);
    clamp->replaceOutput (output (0), 0);

    // The engine runs its own processors in the order they were added, so
    // the meter, added first, measures the volume stage of the block before.
    addProcessor (peakMeter);
    addProcessor (volume);
    addProcessor (clamp);

    state->initialised = true;
    for (int i = 0; i < getLocalOrder().size(); ++i)
        if (Processor* p = getLocalOrder().at (i); ! p->isInitialised())
            p->init();

    // Built once every part has made its controls and before the first
    // block, so the audio thread only ever walks maps that no longer change.
    for (const auto& [name, total] : collectMonoModulationTotals())
        getData().monoReadouts[name] = std::make_unique<StatusProbe> (total);
    for (const auto& [name, total] : voiceHandler->collectPolyModulationTotals())
        voiceHandler->getData().polyReadouts[name] = std::make_unique<StatusProbe> (total);
    disableOptionalModulators();
    for (Processor* p : std::initializer_list<Processor*> { voiceHandler, effectChain, finalMix })
        p->setOversampleAmount (2);
    lastOversamplingAmount = 2;
    lastSampleRate = 44100;
}

void SoundEngine::process (int numSamples)
{
    juce::ScopedNoDenormals noDenormals;
    processChunk (std::clamp (numSamples, 0, kMaxBlock));
}

void SoundEngine::renderStereo (float* left, float* right, int numSamples)
{
    juce::ScopedNoDenormals noDenormals;
    for (int done = 0; done < numSamples;)
    {
        const int n = std::min (kMaxBlock, numSamples - done);
        processChunk (n);
        const poly_float* out = outputBuffer();
        for (int i = 0; i < n; ++i)
        {
            left[done + i] = out[i][0];
            right[done + i] = out[i][1];
        }
        done += n;
    }
}

void SoundEngine::processChunk (int n)
{
    if (n <= 0)
        return;
    audioInside.store (true);
    if (holdAudio.load())
    {
        audioInside.store (false);
        poly_float* out = outputBuffer();
        std::fill (out, out + n, poly_float());
        ++heldOffBlocks;
        return;
    }
    struct Leave
    {
        std::atomic<bool>& inside;
        ~Leave() { inside.store (false); }
    } leave { audioInside };
    voiceHandler->setLegato (legatoControl->getValue()[0] != 0.0f);
    ProcessorRouter::process (n);

    if (voiceHandler->getNumActiveVoices() == 0)
    {
        const auto& links = activeConnections.getActive();
        for (int i = 0; i < links.size(); ++i)
        {
            ModulationConnectionProcessor* p = links.at (i);
            const Processor* owner = p->source (ModulationConnectionProcessor::kModulationInput)->owner;
            if (owner == nullptr || ! owner->runsPerVoice())
                p->process (n);
        }
    }

    // A blown-up voice or feedback path: silence this block and start the
    // sound afresh rather than play a clamped constant. The voices are looked
    // at before the effects, which may turn a NaN into a finite value.
    const int voiceSamples = std::max (1, n / std::max (1, voiceHandler->getOversampling())) * voiceHandler->getOversampling();
    const bool finite = allFinite (voiceHandler->getVoiceOutput(), voiceSamples)
                        && allFinite (voiceHandler->getDirectOutput(), voiceSamples) && allFinite (volume->output(), n);
    if (! finite)
    {
        poly_float* out = outputBuffer();
        std::fill (out, out + n, poly_float());
        allSoundsOff();
        // The meter reads the volume stage a block late: a NaN left in that
        // stage's samples would reach it next block and stay in its sums and
        // its held peak for good.
        volume->output()->clearBuffer();
        peakMeter->clear();
        ++recoveries;
    }

    for (auto& [name, probe] : getData().statusOutputs)
        probe->refresh();
    for (auto& [name, probe] : getData().monoReadouts)
        probe->refresh();
}

void SoundEngine::alignToTime (double seconds)
{
    voiceHandler->alignToTime (seconds);
    effectChain->alignToTime (seconds);
}

void SoundEngine::applyOversamplingControl()
{
    const int amount = 1 << toIndex (oversamplingControl->getValue()[0], 0, 3);
    const int rate = getSampleRate();
    if (amount == lastOversamplingAmount && rate == lastSampleRate)
        return;
    holdAudio.store (true);
    while (audioInside.load())
        std::this_thread::yield();
    setOversamplingAmount (amount, rate);
    holdAudio.store (false);
}

void SoundEngine::setOversamplingAmount (int amount, int sampleRate)
{
    int ratio = sampleRate / 44100;
    int reduced = std::max (1, amount);
    while (ratio > 1 && reduced > 1)
    {
        ratio /= 2;
        reduced /= 2;
    }
    for (Processor* p : std::initializer_list<Processor*> { voiceHandler, effectChain, finalMix })
        p->setOversampleAmount (reduced);
    lastOversamplingAmount = amount;
    lastSampleRate = sampleRate;
}

void SoundEngine::setBpm (float bpm)
{
    const float perSecond = bpm / 60.0f;
    if (tempoControl->getValue()[0] != perSecond)
        tempoControl->set (perSecond);
}

void SoundEngine::allSoundsOff()
{
    voiceHandler->allSoundsOff();
    effectChain->resetAll();
    decimator->resetAll();
}

void SoundEngine::broadcastModWheel (float value)
{
    for (int channel = 0; channel < VoiceHandler::kNumChannels; ++channel)
        voiceHandler->setModWheel (value, channel);
}

void SoundEngine::setAftertouch (float note, float value, int sample, int channel)
{
    voiceHandler->setPolyphonicAftertouch (toClampedInt (note), value, sample, channel);
}

void SoundEngine::setZoneBend (float value, int firstChannel, int lastChannel)
{
    for (int channel = std::max (0, firstChannel); channel <= std::min (lastChannel, VoiceHandler::kNumChannels - 1); ++channel)
        voiceHandler->setPitchWheel (value, channel);
}

void SoundEngine::releaseChannels (int sample, int firstChannel, int lastChannel)
{
    voiceHandler->clearPressedKeys();
    const auto& active = voiceHandler->getActiveVoices();
    for (int i = 0; i < active.size(); ++i)
        if (Voice* v = active.at (i); v->channel >= firstChannel && v->channel <= lastChannel)
        {
            v->previousKeyState = v->keyState;
            v->keyState = Voice::kReleased;
            v->eventSample = std::max (0, sample);
            v->event = Voice::kNoteOff;
        }
}

void SoundEngine::applyToChannels (int firstChannel, int lastChannel, float value, float Voice::*field, int Voice::*pending)
{
    const auto& active = voiceHandler->getActiveVoices();
    for (int i = 0; i < active.size(); ++i)
        if (Voice* v = active.at (i); v->channel >= firstChannel && v->channel <= lastChannel)
        {
            v->*field = std::isfinite (value) ? value : 0.0f;
            v->*pending = 0;
        }
}

void SoundEngine::applyAftertouchToChannels (int firstChannel, int lastChannel, float value)
{
    applyToChannels (firstChannel, lastChannel, value, &Voice::aftertouch, &Voice::aftertouchSample);
}

void SoundEngine::applySlideToChannels (int firstChannel, int lastChannel, float value)
{
    applyToChannels (firstChannel, lastChannel, value, &Voice::slide, &Voice::slideSample);
}

// The voice handler folds the connected processors' values to the newest
// voice; it keeps them in a list of its own.
void SoundEngine::connectModulation (const modulation_change& change)
{
    ModulationConnectionProcessor* p = change.processor;
    const bool wasActive = p != nullptr && activeConnections.getActive().contains (p);
    activeConnections.connect (change);
    if (p != nullptr && ! wasActive && activeConnections.getActive().contains (p))
    {
        voiceHandler->addModulationProcessor (p);
        // The connect enabled the source's owner; it runs only once the
        // modulator module around it (switched off whole at init) runs too.
        enableOwnerAndRouters (change.source->owner);
    }
}

void SoundEngine::disconnectModulation (const modulation_change& change)
{
    ModulationConnectionProcessor* p = change.processor;
    const bool wasActive = p != nullptr && activeConnections.getActive().contains (p);
    activeConnections.disconnect (change);
    if (wasActive && ! activeConnections.getActive().contains (p))
        voiceHandler->removeModulationProcessor (p);
}

// A source runs when its owner and every router above it are enabled: the
// modulator modules are switched as a whole, their outputs are owned by the
// processors inside them. The walk stops below the voice graph's own router:
// that router owns the voice handler's per-voice outputs (velocity, lift and
// the rest), and switching one of those off says nothing of the modulators.
bool SoundEngine::isSourceOwnerEnabled (const std::string& source) const
{
    const Output* out = getModulationSource (source);
    if (out == nullptr || out->owner == nullptr || ! out->owner->isEnabled())
        return false;
    const Processor* voiceRouter = voiceHandler->getVoiceRouter();
    for (const Processor* r = out->owner->getRouter(); r != nullptr && r != this && r != voiceRouter;
         r = r->getRouter())
        if (! r->isEnabled())
            return false;
    return true;
}

void SoundEngine::enableSourceOwner (const std::string& source)
{
    if (Output* out = getModulationSource (source))
        enableOwnerAndRouters (out->owner);
}

void SoundEngine::enableOwnerAndRouters (Processor* owner)
{
    if (owner == nullptr)
        return;
    owner->setEnabled (true);
    for (Processor* r = owner->getRouter(); r != nullptr && r != this; r = r->getRouter())
        if (! r->isEnabled())
            r->setEnabled (true);
}

void SoundEngine::disableSourceOwner (const std::string& source) { voiceHandler->disableSourceOwner (source); }

void SoundEngine::setControl (const std::string& name, float value)
{
    prepareControl (name, value);
    const ControlMap controls = getControls();
    if (auto it = controls.find (name); it != controls.end())
        it->second->set (value);
}

void SoundEngine::prepareControl (const std::string& name, float value)
{
    if (name.size() > 6 && name.compare (name.size() - 6, 6, "_model") == 0)
        prepareFilterModelControl (*this, name, value);
}

void SoundEngine::prepareForControls() { prepareFilterModels (*this); }
} // namespace brvl_lumaro::rozoz
