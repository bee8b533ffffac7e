/*
 * Plays sampled waves, one player per voice, and looks after the user's own waves. noteOn only
 * arms a voice; startVoiceWave picks the wave, called by setVelocity or, failing that, by the
 * voice's next processVoice. From there processVoice counts down the delay, recomputes the pitch
 * every 16 samples and reads the player. The wave bank is told which waves are needed by
 * updateUsedWaves, directly on the message thread or through waveUpdatePending and the timer.
 * Loaded and rolled waves both end in selectWave and are stored with the patch as XML.
 */
#include "engine/ModuleRegistry.h"
#include "engine/PatchFiles.h"
#include "hosted/gullwind/canvas/GullwindStageModules.h"
#include "hosted/gullwind/engine/GullwindNames.h"
#include "hosted/gullwind/engine/WaveCatalogue.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace brvl_gullwind
{
namespace
{
// Samples between pitch updates. The glide coefficient in processVoice uses a literal 16.0 for the
// same interval, so the two must change together.
constexpr int controlRate = 16;

ParamInfo knob (const char* id, const char* name, float lo, float hi, float def, int row, const char* unit = "")
{
    return stageKnob (id, name, lo, hi, def, row, unit);
}

ParamInfo offOn (const char* id, const char* name, int def, int row, bool modulatable)
{
    return stageParam (ParamInfo::makeChoice (id, name, getOffOnNames(), def), row, 1, modulatable);
}
} // namespace

// Turns a panel time into seconds on an exponential curve: 40 gives about 64 ms and 99 about 30 s.
// Zero is treated apart, as the curve itself would give 1 ms there.
float gullwindPanelTime (float units) noexcept { return units <= 0.0f ? 0.0f : 0.001f * std::exp (0.1041308f * units); }

ModuleInfo gullwindWaveInfo()
{
    auto info = gullwindModuleInfo ("wave", "Wave", soundGeneration, 0);
    info.description = "A Gullwind layer's waves, played the way the card plays them: the High wave from the velocity split "
                       "up, the Low wave below it, each reversed or started at its loop on request, read band-limited at "
                       "any pitch. Pitch Env and LFO 1 / 2 bend it by their depth knobs, Pitch In by semitones / 60. Load "
                       "Wave puts an audio file into the High wave's user slot (or the next free one), Roll Wave a new wave "
                       "of the Roll type; both play on High and Low. The user waves are saved with the patch.";
    // processVoice reads the control inputs by this order: in[1] Pitch In, in[2] Pitch Env, in[3]
    // and in[4] the LFOs.
    info.ports = { PortInfo::midiIn ("midiIn", "Midi In"),     PortInfo::controlIn ("pitchIn", "Pitch In"),
                   PortInfo::controlIn ("pegIn", "Pitch Env"), PortInfo::controlIn ("lfo1In", "LFO 1"),
                   PortInfo::controlIn ("lfo2In", "LFO 2"),    PortInfo::audioOut ("audioOut", "Audio Out") };
    // Falls back to the first wave if no wave has this name, since the result serves as a default
    // index.
    const int saw = std::max (0, gwnd::findWaveIndex ("Saw"));
    auto keyFollow = knob ("pSlope", "Key Follow", -10, 20, 10, 3);
    // The knob counts in tenths of a semitone per key: 10 is shown as +1.0, normal tuning, and -5
    // as -0.5.
    keyFollow.valueToText = [] (double v) { return (v >= 0.0 ? "+" : "") + juce::String (v / 10.0, 1); };
    info.params = {
        stageParam (ParamInfo::makeChoice ("hiWave", "High Wave", getWaveChoiceNames(), saw), 0, 3, false),
        knob ("hiLvl", "High Lvl", 0, 127, 127, 0),
        knob ("velSw", "Vel Split", 1, 127, 1, 0),
        stageParam (ParamInfo::makeChoice ("loWave", "Low Wave", getWaveChoiceNames(), saw), 1, 3, false),
        knob ("loLvl", "Low Lvl", 0, 127, 127, 1),
        knob ("velLo", "Vel Low", 1, 127, 1, 1),
        offOn ("hiRev", "Hi Reverse", 0, 2, true),
        offOn ("hiOfs", "Hi Skip Atk", 0, 2, true),
        offOn ("loRev", "Lo Reverse", 0, 2, true),
        offOn ("loOfs", "Lo Skip Atk", 0, 2, true),
        knob ("delay", "Delay", 0, 5000, 0, 2, "ms"),
        stageParam (ParamInfo::makeStepped ("octave", "Octave", gwnd::getOctaveNames(), 2), 3),
        knob ("transpose", "Transpose", -12, 12, 0, 3, "st"),
        knob ("tune", "Tune", -1200, 1200, 0, 3, "ct"),
        keyFollow,
        knob ("velHi", "Vel High", 1, 127, 127, 3),
        knob ("pegInt", "Env Depth", -12, 12, 0, 4, "st"),
        knob ("l1Pitch", "LFO1 Pitch", -120, 120, 0, 4),
        knob ("l2Pitch", "LFO2 Pitch", -120, 120, 0, 4),
        knob ("bend", "Bend", 0, 12, 2, 4, "st"),
        knob ("porta", "Glide", 0, 99, 0, 4),
        stageParam (ParamInfo::makeStepped ("voices", "Voices", getVoiceCountNames(), 23), 5, 1, false),
        offOn ("legato", "Legato", 0, 5, false),
        stageParam (ParamInfo::makeChoice ("rollType", "Roll Type", getRollTypeNames(), 0), 5, 3, false),
        stageParam (ParamInfo::makeButton ("load", "Load Wave"), 6, 2),
        stageParam (ParamInfo::makeButton ("roll", "Roll Wave"), 6, 2),
    };
    return info;
}

//==============================================================================
GullwindWaveModule::GullwindWaveModule()
{
    for (int v = 0; v < maxVoices; ++v)
        freshVoice (v);
    // The audio thread only raises a flag; this timer does the asking.
    startTimer (50);
}

GullwindWaveModule::~GullwindWaveModule()
{
    // The timer goes first so that no callback runs while members are torn down; dropping the
    // chooser and the callback then cuts the remaining ways back into this object.
    stopTimer();
    fileChooser.reset();
    wavesChanged = nullptr;
}

// Reads the knob itself as a whole number, and gives 0 as long as the knobs have not been set up
// that far.
int GullwindWaveModule::plainInt (int param) const noexcept
{
    return (size_t) param < knobs.size() ? stageInt (knobs[(size_t) param]) : 0;
}

// Puts a voice back to silence at key 60. Velocity 0.8 is what a note starts with if setVelocity
// is not called before its first sample.
void GullwindWaveModule::freshVoice (int voice) noexcept
{
    auto& v = voicesState[(size_t) voice];
    v.player.stop();
    v.increment = 1.0;
    v.note = 60;
    v.delaySamples = 0;
    v.controlCounter = 0;
    v.velocity = 0.8f;
    v.level = 1.0f;
    v.pitch = v.targetPitch = 60.0f;
    v.pendingStart = false;
    v.sounding = false;
}

// Sets the sample rate before the reset, and clears buildWaitGivenUp so that an offline render may
// wait for waves again.
void GullwindWaveModule::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    reset();
    buildWaitGivenUp = false;
    updateUsedWaves();
}

void GullwindWaveModule::reset()
{
    for (int v = 0; v < maxVoices; ++v)
        freshVoice (v);
    limiter.reset();
    legatoTracker.reset();
    hasLastPitch = false;
}

void GullwindWaveModule::setParameter (const juce::String& id, float value)
{
    // The base class has to store the value first, as updateUsedWaves reads it back from the
    // knobs. Off the message thread only the flag is raised, and the timer picks it up within
    // about 50 ms.
    SynthModule::setParameter (id, value);
    if (id == "hiWave" || id == "loWave")
    {
        if (juce::MessageManager::existsAndIsCurrentThread())
            updateUsedWaves();
        else
            waveUpdatePending.store (true);
    }
}

void GullwindWaveModule::updateUsedWaves()
{
    // Cleared before the work, so a request raised while this runs is kept for the next tick.
    waveUpdatePending.store (false);
    std::vector<bool> used ((size_t) gwnd::getWaveCount(), false);
    // Marks the High and Low waves; if both are the same wave, it is simply marked once. An index
    // outside the catalogue is ignored.
    for (const int param : { (int) hiWave, (int) loWave })
    {
        const int index = plainInt (param);
        if (index >= 0 && index < (int) used.size())
            used[(size_t) index] = true;
    }
    waveBank.setUsedWaves (used);
}

void GullwindWaveModule::timerCallback()
{
    if (waveUpdatePending.exchange (false))
        updateUsedWaves();
    waveBank.purgeRetired();
}

//==============================================================================
void GullwindWaveModule::noteOn (int voice, int note, bool)
{
    if (voice < 0 || voice >= maxVoices)
        return;
    const int n = plainInt (voices);
    // Has to be read before legatoTracker.noteOn, which takes the new voice; the carry below
    // copies from this one.
    const int previous = legatoTracker.lastVoice;
    // A line is carried only with Voices at its first entry, which means one voice, and Legato on.
    const bool carry = legatoTracker.noteOn (voice, n == 0 && plainInt (legato) >= 1);
    limiter.noteOn (voice);
    limiter.setVoiceCount (n + 1);
    newestVoice = voice;
    const float glide = getParamValue (porta);
    auto& v = voicesState[(size_t) voice];
    if (carry)
    {
        // Copies the whole state, player position included, so the wave runs on without a new
        // attack. With Glide on the pitch stays where it was and moves to the new key; with Glide
        // off it jumps there.
        v = voicesState[(size_t) previous];
        v.note = note;
        v.targetPitch = (float) note;
        if (glide < 0.5f)
            v.pitch = (float) note;
        return;
    }
    freshVoice (voice);
    v.note = note;
    v.targetPitch = (float) note;
    // With one voice and Glide on, a new note starts from the last pitch reached, provided there
    // is one. Otherwise it starts on its own key and there is nothing to glide.
    v.pitch = n == 0 && glide >= 0.5f && hasLastPitch ? lastPitch : (float) note;
    // The start is put off because the wave, its level and whether it sounds at all depend on the
    // velocity, which arrives separately.
    v.pendingStart = true;
}

void GullwindWaveModule::setVelocity (int voice, float velocity)
{
    if (voice < 0 || voice >= maxVoices)
        return;
    voicesState[(size_t) voice].velocity = velocity;
    // Does nothing for a carried note that is already playing, since its pendingStart is false:
    // velocity then changes neither the wave nor the level.
    startVoiceWave (voice);
}

gwnd::WavePtr GullwindWaveModule::waveForVoice (int index) noexcept
{
    auto wave = waveBank.getWave (index);
    if (wave != nullptr || ! transport.nonRealtime || index < 0 || index >= gwnd::getWaveCount())
        return wave;
    // An offline render waits for its waves (bounded) instead of playing
    // silent notes while the message thread is not there to ask.
    return waveBank.requestAndWait (index, buildWaitGivenUp);
}

void GullwindWaveModule::startVoiceWave (int voice) noexcept
{
    auto& v = voicesState[(size_t) voice];
    if (! v.pendingStart)
        return;
    // Velocity as 1..127; the clamp makes a velocity of 0 count as 1, the lowest setting of the
    // velocity knobs.
    const int vel = std::clamp (stageInt (v.velocity * 127.0f), 1, 127);
    v.pendingStart = false;
    v.sounding = false;
    // Both limits are inclusive. If Vel Low is above Vel High, no velocity fits and the voice
    // stays silent.
    if (vel < (int) getParamValue (velLo) || vel > (int) getParamValue (velHi))
        return;
    // With a split of 64, velocity 63 plays the Low wave and 64 the High wave. At the default 1
    // the Low wave is never chosen.
    const bool low = vel < (int) getParamValue (velSw);
    auto wave = waveForVoice (plainInt (low ? loWave : hiWave));
    if (wave == nullptr)
    {
        // The wave is not ready, so this note stays silent and the timer asks for it again; later
        // notes can then find it.
        waveUpdatePending.store (true);
        return;
    }
    // The pitch of the key without glide, bend or modulation. Key 72 at normal Key Follow, one
    // octave up and Tune +50 gives 72 + 12 + 0.5 = 84.5. Keep it in step with the sum in
    // processVoice.
    const float startPitch = (float) (v.note - 60) * getParamValue (pSlope) * 0.1f + 60.0f
                             + (float) ((stageInt (getParamValue (octave)) - 2) * 12) + getParamValue (transpose)
                             + getParamValue (tune) * 0.01f;
    v.player.start (std::move (wave), startPitch, getParamValue (low ? loOfs : hiOfs) >= 0.5f,
                    getParamValue (low ? loRev : hiRev) >= 0.5f);
    if (v.player.isFinished())
        return;
    v.level = getParamValue (low ? loLvl : hiLvl) / 127.0f;
    v.delaySamples = (int) (getParamValue (delay) * 0.001 * sampleRate);
    v.controlCounter = 0;
    v.sounding = true;
}

// The output is silenced first, so each early return leaves a clean zero. A voice still pending is
// started here.
void GullwindWaveModule::processVoice (int voice, const StereoFrame* in, StereoFrame* out)
{
    out[0] = {};
    auto& v = voicesState[(size_t) voice];
    if (v.pendingStart)
        startVoiceWave (voice);
    if (! v.sounding)
        return;
    if (v.delaySamples > 0)
    {
        --v.delaySamples;
        return;
    }
    if (v.controlCounter == 0)
    {
        const float glide = getParamValue (porta);
        float c = 1.0f;
        if (glide >= 0.5f)
        {
            // The exponentials are recomputed only when Glide or the sample rate has changed. The
            // coefficient is the share of the remaining distance covered per tick: Glide 50 is a
            // time constant of about 64 ms, which at 48 kHz gives about 0.005.
            if (glide != glideValue || sampleRate != glideRate)
            {
                const double t = std::exp (0.1041308 * glide) * 0.001 * 0.35;
                glideCoefficient = (float) (1.0 - std::exp (-16.0 / (sampleRate * t)));
                glideValue = glide;
                glideRate = sampleRate;
            }
            c = glideCoefficient;
        }
        v.pitch += (v.targetPitch - v.pitch) * c;
        // Only the newest voice leaves its pitch for the next note, so older voices still ringing
        // cannot disturb the glide.
        if (voice == newestVoice)
        {
            lastPitch = v.pitch;
            hasLastPitch = true;
        }
        const float bendSemis = controllers != nullptr ? controllers->bend * getParamValue (bend) : 0.0f;
        // All terms are in semitones around key 60. Pitch In counts 1/60 per semitone, and an LFO
        // depth of 120 is 12 semitones at full swing.
        float s = (v.pitch - 60.0f) * getParamValue (pSlope) * 0.1f + 60.0f
                  + (float) ((stageInt (getParamValue (octave)) - 2) * 12) + getParamValue (transpose)
                  + getParamValue (tune) * 0.01f + bendSemis + getParamValue (pegInt) * in[2].left
                  + (getParamValue (l1Pitch) * in[3].left + getParamValue (l2Pitch) * in[4].left) * 0.1f
                  + in[1].left * 60.0f;
        // A pitch from a wild control input keeps the last good one. Neither
        // the pitch nor the step is capped: a note far above or below its
        // sample's root plays at its own pitch, as on the card.
        if (std::isfinite (s))
            v.increment = v.player.incrementFor (s, sampleRate, std::numeric_limits<double>::max());
    }
    v.controlCounter = (v.controlCounter + 1) % controlRate;
    const float g = limiter.gain (voice, sampleRate);
    const float x = v.player.next (v.increment);
    if (v.player.isFinished())
        v.sounding = false;
    const float y = x * v.level * g;
    out[0] = { y, y };
}

// Letting the key go does not stop the wave; it plays on until it ends or the voice is reset, and
// the fall of the note is left to the stages after it.
void GullwindWaveModule::noteOff (int voice)
{
    if (voice < 0 || voice >= maxVoices)
        return;
    legatoTracker.noteOff();
    // Only a voice the limiter still counts as held is released, and the voice count is then
    // applied again.
    if (limiter.isHeld (voice))
    {
        limiter.noteOff (voice);
        limiter.setVoiceCount (plainInt (voices) + 1);
    }
    auto& v = voicesState[(size_t) voice];
    // A note let go before its delay is over is dropped and never starts.
    if (v.delaySamples > 0)
        v.sounding = false;
}

void GullwindWaveModule::resetVoice (int voice)
{
    if (voice < 0 || voice >= maxVoices)
        return;
    freshVoice (voice);
    limiter.resetVoice (voice);
    limiter.restoreGain (voice);
    // The pitch to glide from belonged to this voice, so the next note starts on its own key.
    if (voice == newestVoice)
        hasLastPitch = false;
}

//==============================================================================
int GullwindWaveModule::targetUserSlot()
{
    // If the High wave is already a user wave, its slot is used again and its content replaced;
    // otherwise the bank picks a slot.
    const int w = plainInt (hiWave);
    if (gwnd::isUserWaveIndex (w))
        return gwnd::userSlotOfWave (w);
    return waveBank.pickSlot();
}

void GullwindWaveModule::selectWave (int index)
{
    // A negative index means that no wave was made or loaded, and the present choice stays.
    // Otherwise both waves are set before listeners are told.
    if (index < 0)
        return;
    setParameter ("hiWave", (float) index);
    setParameter ("loWave", (float) index);
    if (wavesChanged)
        wavesChanged();
}

void GullwindWaveModule::buttonPressed (const juce::String& paramId)
{
    if (paramId == "roll")
        selectWave (waveBank.generateUserWave (plainInt (rollType), 0, targetUserSlot()));
    else if (paramId == "load")
        openLoadDialog();
}

void GullwindWaveModule::openLoadDialog()
{
    fileChooser = std::make_unique<juce::FileChooser> (
        "Load a wave (audio file)", juce::File(),
        gwnd::waveFilePatterns);
    // The dialog runs on after this function returns and the module may be deleted meanwhile. The
    // callback therefore goes through a weak reference and gives up when it is empty.
    juce::WeakReference<brimvale::SynthModule> weak (this);
    fileChooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                              [weak] (const juce::FileChooser& chooser) {
                                  auto* self = dynamic_cast<GullwindWaveModule*> (weak.get());
                                  if (self == nullptr)
                                      return;
                                  const auto file = chooser.getResult();
                                  if (file.getFullPathName().isEmpty() || file.isDirectory())
                                      return;
                                  juce::String error;
                                  // The slot is chosen now, not when the dialog opened, so a High
                                  // wave changed in between is respected. A valid index may still
                                  // come with a message, which is shown as a notice.
                                  const int index = self->waveBank.loadUserWave (file, self->targetUserSlot(), error);
                                  if (index < 0)
                                      juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon,
                                                                              "Gullwind - Wave",
                                                                              "The wave could not be loaded.\n\n" + error);
                                  else if (error.isNotEmpty())
                                      juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::InfoIcon,
                                                                              "Gullwind - Wave", error);
                                  self->selectWave (index);
                              });
}

//==============================================================================
juce::String GullwindWaveModule::saveExtraState() const
{
    const int hi = plainInt (hiWave), lo = plainInt (loWave);
    const int version = waveBank.getSlotChangeCount();
    // The text is built again only if a slot or one of the two choices has changed. The choices
    // belong to the key because the test below depends on them.
    if (version == cachedVersion && hi == cachedHi && lo == cachedLo)
        return cachedState;
    juce::XmlElement root ("GullwindWave");
    const int catalogue = (int) gwnd::getWaveCatalogue().size();
    // User waves are numbered after the catalogue: if that held 100 waves, index 102 would be slot
    // 2. A catalogue wave gives a negative number and so matches no slot.
    waveBank.saveUserWaves (root, [hi, lo, catalogue] (int slot) { return slot == hi - catalogue || slot == lo - catalogue; });
    cachedState = root.toString (juce::XmlElement::TextFormat().singleLine().withoutHeader());
    cachedVersion = version;
    cachedHi = hi;
    cachedLo = lo;
    return cachedState;
}

void GullwindWaveModule::restoreExtraState (const juce::String& text)
{
    // Text that is not valid XML or has another root tag leaves the present waves untouched.
    const auto xml = parseXmlSafely (text);
    if (xml == nullptr || ! xml->hasTagName ("GullwindWave"))
        return;
    waveBank.restoreUserWaves (xml->getChildByName ("UserWaves"));
    // Drops the cached text, so that the next save is built from the restored slots. The needed
    // waves are asked for only after the slots are filled.
    cachedVersion = -1;
    updateUsedWaves();
}
} // namespace brvl_gullwind

using brvl_gullwind::GullwindWaveModule;
using brvl_gullwind::gullwindWaveInfo;
BRIMVALE_REGISTER_MODULE (GullwindWaveModule, gullwindWaveInfo)
