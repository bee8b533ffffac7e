/*
 * Runs the sequencer, the drum lanes and the effects bus sample by sample, and saves and restores
 * patterns and curves. The sequencer schedules hits a chunk ahead and sends them as short gates
 * whose height carries level and note; a drum lane decodes the rising edge and starts a voice.
 * Sequencer and bus each keep a ModuleTransport, which takes the host's position or counts its
 * own. Edits go into one copy, which the audio side picks up in beginBlock() by a version number
 * and a lock it does not wait for. prepare() has to come before processing.
 */
#include "hosted/bayrhythm/modules/BayrhythmModules.h"

#include "engine/PatchFiles.h"
#include "modules/physical/TriggeredVoices.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <cmath>
#include <optional>

namespace brvl_bayrhythm
{
// First notes lie in 0.6 to 1.0 and second notes in 1.2 to 1.6, so one signal carries trigger,
// note and level. Level 100 gives 0.915 or 1.515; level 0 still gives 0.6, above the 0.5 that
// counts as a hit.
float laneGateValue (int level, bool secondNote) noexcept
{
    return 0.4f * std::min ((float) level / 127.0f, 1.0f) + (secondNote ? 1.2f : 0.6f);
}

// Hits on the rise through 0.5 alone, so a held gate triggers once. 1.1 splits the two ranges:
// 1.515 is the second note at velocity 0.79. A plain gate of 1.0 is a first note at full velocity,
// and a NaN is no hit because the comparison is negated.
LaneGateHit decodeLaneGate (float value, float previous) noexcept
{
    LaneGateHit hit;
    if (! (value > 0.5f) || previous > 0.5f)
        return hit;
    hit.hit = true;
    hit.second = value > 1.1f;
    const float v = (value - (hit.second ? 1.2f : 0.6f)) / 0.4f;
    hit.velocity = std::isfinite (v) ? std::clamp (v, 0.0f, 1.0f) : 0.0f;
    return hit;
}

void ModuleTransport::beginBlock (const brimvale::SynthModule& module) noexcept
{
    followingHost = false;
    inBlock = 0;
    if (module.playHead == nullptr || ! module.transport.hostPlaying)
        return;
    const auto position = module.playHead->getPosition();
    if (! position.hasValue())
        return;
    const auto quarters = position->getPpqPosition();
    if (! quarters.hasValue() || ! std::isfinite (*quarters))
        return;
    // Every loop length the modules use (16 to 128 steps) divides 256: the
    // position is kept within it so huge song positions keep their precision.
    hostPosition = std::fmod (4.0 * *quarters, 256.0);
    // fmod keeps the sign, so a pre-roll needs the shift: one quarter before the start is -4 steps
    // and becomes 252. A position of 70 quarters is 280 steps and becomes 24.
    if (hostPosition < 0.0)
        hostPosition += 256.0;
    followingHost = true;
}

// The patch tempo is used from 0.5 upwards on the Clock knob. A tempo that is not finite becomes
// 120, and the rest is held within 20 to 400.
double moduleTempo (const brimvale::SynthModule& module, int tempoIndex, int clockIndex) noexcept
{
    const double bpm = module.knobs[(size_t) clockIndex] >= 0.5f ? module.tempo
                                                                   : (double) module.getParamValue (tempoIndex);
    return std::isfinite (bpm) ? std::clamp (bpm, 20.0, 400.0) : 120.0;
}

//==============================================================================
BayrhythmSequencerModule::BayrhythmSequencerModule()
{
    // A new module starts with a generated two-bar pattern from a fixed seed. audio is set without
    // the lock because nothing else can reach the object yet.
    current.clear();
    GeneratorParams params;
    params.style = 0;
    params.density = 0.5f;
    params.variation = 0.4f;
    params.bars = 2;
    params.sounds[5] = 2;
    generatePattern (current, params, 7919u, 255);
    audio = current;
}

Pattern BayrhythmSequencerModule::getPattern() const
{
    const juce::SpinLock::ScopedLockType hold (patternLock);
    return current;
}

int BayrhythmSequencerModule::wantedBars() const noexcept
{
    const float choice = getParamValue (pBars);
    const int index = std::isfinite (choice) ? std::clamp ((int) std::lround (choice), 0, 2) : 0;
    return 1 << index;
}

void BayrhythmSequencerModule::followBars()
{
    auto pattern = getPattern();
    if (pattern.setBarCount (wantedBars()))
        setPattern (pattern);
}

void BayrhythmSequencerModule::setPattern (const Pattern& pattern)
{
    {
        const juce::SpinLock::ScopedLockType hold (patternLock);
        current = pattern;
    }
    // Raised after the copy: an audio thread that sees the new number finds the new pattern in
    // place. patternVersion counts the same changes for other readers.
    ++handoffVersion;
    ++patternVersion;
}

void BayrhythmSequencerModule::prepare (double rate)
{
    sampleRate = rate;
    reset();
}

void BayrhythmSequencerModule::reset()
{
    clock.clear();
    windowEnd = -1.0e9;
    std::fill (std::begin (gateHold), std::end (gateHold), 0);
    eventCount = 0;
    chunkLeft = 0;
    chunkIndex = 0;
    wasRunning = false;
}

void BayrhythmSequencerModule::beginBlock()
{
    const unsigned version = handoffVersion.load();
    // Trying the lock instead of waiting keeps the audio thread from stalling behind an edit. On a
    // miss appliedVersion stays behind and the next block tries again. The number is read before
    // the copy, so a change in between is at worst copied twice.
    if ((int) version != appliedVersion && patternLock.tryEnter())
    {
        audio = current;
        appliedVersion = (int) version;
        patternLock.exit();
    }
    clock.beginBlock (*this);
}

void BayrhythmSequencerModule::process (const StereoFrame*, StereoFrame* out)
{
    const bool running = clock.followingHost || knobs[pRun] >= 0.5f;
    if (running && ! wasRunning && ! clock.followingHost)
    {
        clock.ownPosition = 0.0;
        windowEnd = -1.0e9;
    }
    wasRunning = running;

    const double bpm = moduleTempo (*this, pTempo, pClock);
    // Four steps to a quarter: 138 BPM is 9.2 steps a second, or about 0.000192 steps a sample at
    // 48 kHz.
    clock.stepsPerSample = bpm / 60.0 * 4.0 / sampleRate;
    const double e = clock.stepsPerSample;

    // Hits are worked out once for chunkLength samples; until the chunk runs out, chunkIndex is
    // compared with their offsets.
    if (chunkLeft <= 0)
    {
        eventCount = 0;
        chunkLeft = chunkLength;
        chunkIndex = 0;
        if (! running)
        {
            windowEnd = -1.0e9;
            playStep.store (-1);
        }
        else
        {
            const double p = clock.position();
            if (e > 0.0 && std::isfinite (e) && std::isfinite (p))
            {
                // The window goes on exactly at the last one's end when the position differs by
                // rounding alone, so no gap or overlap arises at the border. A larger difference
                // is a jump, and the window starts at the new position.
                const double a = std::abs (p - windowEnd) < 1.0e-6 ? windowEnd : p;
                windowEnd = a + chunkLength * e;
                eventCount = scheduleHits (audio, a, e, chunkLength, getParamValue (pSwing) * 0.01, events,
                                           maxChunkEvents);
            }
            playStep.store (patternStepAt (audio, p));
        }
    }

    // Two milliseconds, 88 samples at 44.1 kHz, and at least one sample, so a receiver sees the
    // gate rise.
    const int hold = std::max (1, (int) (sampleRate * 0.002));
    for (int i = 0; i < eventCount; ++i)
        if (events[i].offset == chunkIndex)
        {
            const auto& hit = events[i];
            gateValue[hit.lane] = laneGateValue ((int) std::lround (hit.velocity * 127.0f), hit.second != 0);
            gateHold[hit.lane] = hold;
        }

    for (int lane = 0; lane < numLanes; ++lane)
    {
        // Falling back to zero after the hold is what lets the next hit rise through 0.5 again.
        if (gateHold[lane] >= 1)
        {
            out[lane] = { gateValue[lane], gateValue[lane] };
            --gateHold[lane];
        }
        else
            out[lane] = {};
    }

    ++chunkIndex;
    --chunkLeft;
    ++clock.inBlock;
    if (! clock.followingHost && running)
        clock.ownPosition += e;
}

juce::String BayrhythmSequencerModule::saveExtraState() const
{
    juce::String text = getPattern().toText() + ";m";
    for (int i = 0; i < numLanes; ++i)
        text << (i > 0 ? "," : "") << laneModels[i];
    return text;
}

void BayrhythmSequencerModule::restoreExtraState (const juce::String& text)
{
    Pattern pattern;
    pattern.clear();
    // A refused text leaves the current pattern in place, with a note unless the text was empty.
    // The lane models are read either way.
    if (const auto patternText = text.upToFirstOccurrenceOf (";", false, false); pattern.fromText (patternText))
        setPattern (pattern);
    else if (patternText.isNotEmpty())
        ::StateNoteScope::note (patternRefusedClause());

    const int at = text.indexOf (";m");
    if (at < 0)
        return;
    // Read piece by piece, and only as far as there are lanes: the text may
    // go on for megabytes, and what follows the eighth piece means nothing.
    const auto rest = text.getCharPointer() + at + 2;
    // Two spellings are read. With commas each piece is a number; without, each character is one
    // digit, so 00000200 sets lane 5 to 2. Both clamp to the valid models, and lanes the text does
    // not reach keep theirs.
    if (rest.indexOf ((juce::juce_wchar) ',') >= 0)
    {
        auto p = rest;
        for (int i = 0; i < numLanes; ++i)
        {
            auto end = p;
            while (! end.isEmpty() && *end != ',')
                ++end;
            laneModels[i] = (int) std::clamp (::readLeadingInteger (juce::String (p, end)), (juce::int64) 0,
                                              (juce::int64) (numModels - 1));
            if (end.isEmpty())
                break;
            p = end + 1;
        }
    }
    else
    {
        auto p = rest;
        for (int i = 0; i < numLanes && ! p.isEmpty(); ++i)
            laneModels[i] = std::clamp ((int) p.getAndAdvance() - (int) '0', 0, numModels - 1);
    }
}

//==============================================================================
BayrhythmDrumBase::~BayrhythmDrumBase() = default;

SamplePtr BayrhythmDrumBase::getSample() const
{
    const juce::ScopedLock hold (lock);
    return messageSample;
}

juce::String BayrhythmDrumBase::getSampleName() const
{
    const juce::ScopedLock hold (lock);
    return sampleName;
}

Curve BayrhythmDrumBase::getCurve() const
{
    const juce::ScopedLock hold (lock);
    return messageCurve;
}

void BayrhythmDrumBase::setSample (SamplePtr sample, const juce::String& name)
{
    const juce::ScopedLock hold (lock);
    // Kept in retired because the audio thread may still use it; otherwise its last reference
    // could be dropped there, and memory freed in the middle of a block.
    if (messageSample != nullptr)
        retired.push_back (std::move (messageSample));
    messageSample = std::move (sample);
    sampleName = messageSample != nullptr ? name : juce::String();
    publishState();
}

void BayrhythmDrumBase::setCurve (const Curve& curve)
{
    const juce::ScopedLock hold (lock);
    messageCurve = curve;
    messageCurve.normalise();
    publishState();
}

// Called with lock held; the purge takes it again, which a juce::CriticalSection allows on the
// same thread. handoffLock covers just the two assignments, so beginBlock() rarely finds it taken.
void BayrhythmDrumBase::publishState()
{
    {
        const juce::SpinLock::ScopedLockType hold (handoffLock);
        handoffSample = messageSample;
        handoffCurve = messageCurve;
    }
    ++handoffVersion;
    ++stateVersion;
    purgeRetiredSamples();
}

void BayrhythmDrumBase::purgeRetiredSamples()
{
    const juce::ScopedLock hold (lock);
    // A count of 1 means the list holds the last reference. Samples still used elsewhere stay for
    // a later purge.
    retired.erase (std::remove_if (retired.begin(), retired.end(), [] (const SamplePtr& s) { return s.use_count() <= 1; }),
                   retired.end());
}

bool BayrhythmDrumBase::loadFile (const juce::File& file)
{
    // A file that gives no sample leaves sample, name and sound as they were. On success the model
    // is switched as well, or the lane would go on playing its former sound.
    auto sample = loadSampleFile (file);
    if (sample == nullptr)
        return false;
    setSample (std::move (sample), file.getFileNameWithoutExtension());
    setParameter ("model", (float) sampleModel);
    return true;
}

void BayrhythmDrumBase::beginBlock()
{
    const int version = handoffVersion.load();
    if (version != appliedVersion && handoffLock.tryEnter())
    {
        // The old sample's last reference stays with the retired list (or the
        // handoff copy), so nothing is freed here.
        audioSample = handoffSample;
        audioCurve = handoffCurve;
        appliedVersion = version;
        handoffLock.exit();
    }
}

bool BayrhythmDrumBase::hasEmbeddedSample() const
{
    const juce::ScopedLock hold (lock);
    return messageSample != nullptr;
}

std::shared_ptr<juce::AudioBuffer<float>> BayrhythmDrumBase::getEmbeddedSample (double* rate) const
{
    const auto sample = getSample();
    if (sample == nullptr)
        return nullptr;
    if (rate != nullptr)
        *rate = sample->sampleRate;
    return std::make_shared<juce::AudioBuffer<float>> (SampleData::toAudioBuffer (*sample));
}

void BayrhythmDrumBase::setEmbeddedSample (std::shared_ptr<juce::AudioBuffer<float>> buffer, double rate)
{
    // The buffer brings no name, so the present one is carried over; with a null buffer
    // setSample() clears it.
    const auto name = getSampleName();
    SamplePtr sample = buffer != nullptr ? SampleData::fromAudio (*buffer, rate, false) : nullptr;
    setSample (std::move (sample), name);
}

juce::String BayrhythmDrumBase::saveExtraState() const
{
    const juce::ScopedLock hold (lock);
    if (messageCurve.isDefault() && sampleName.isEmpty())
        return {};
    return "c" + messageCurve.toText() + "\nn" + sampleName;
}

void BayrhythmDrumBase::restoreExtraState (const juce::String& text)
{
    // Line by line through the text, keeping where the last of each kind
    // lies; only those two are read.
    using Pointer = juce::String::CharPointerType;
    std::optional<std::pair<Pointer, Pointer>> curveLine, nameLine;
    for (auto p = text.getCharPointer();;)
    {
        auto end = p;
        while (! end.isEmpty() && *end != '\n' && *end != '\r')
            ++end;
        if (*p == 'c')
            curveLine.emplace (p + 1, end);
        else if (*p == 'n')
            nameLine.emplace (p + 1, end);
        if (end.isEmpty())
            break;
        p = end + 1;
        if (*end == '\r' && *p == '\n')
            ++p;
    }
    Curve curve;
    juce::String name;
    // A missing or unreadable line falls back to the default curve, and a missing n line to no
    // name, so neither keeps its former value.
    if (curveLine)
        curve = Curve::fromText (juce::String (curveLine->first, curveLine->second)).value_or (Curve {});
    if (nameLine)
    {
        auto end = nameLine->first;
        for (int i = 0; i < maxSampleNameLength && end != nameLine->second; ++i)
            ++end;
        name = juce::String (nameLine->first, end);
        if (end != nameLine->second)
            ::StateNoteScope::note ("has a sample name of more than " + juce::String (maxSampleNameLength)
                                    + " characters; the rest of it was left out.");
    }
    const juce::ScopedLock hold (lock);
    messageCurve = curve;
    messageCurve.normalise();
    sampleName = name;
    publishState();
}

//==============================================================================
void BayrhythmDrumModule::prepare (double rate)
{
    sampleRate = rate;
    reset();
}

void BayrhythmDrumModule::reset()
{
    for (auto& v : gateVoices)
    {
        v.setSampleRate (sampleRate);
        v.stop();
    }
    for (auto& v : noteVoices)
    {
        v.setSampleRate (sampleRate);
        v.stop();
    }
    // With the edges forgotten, a gate that is already high at the next sample counts as a new
    // hit.
    previousTrig = previousChoke = 0.0f;
}

// Settings are gathered at the moment of the hit, so Tune, Decay or Tone turned while a voice
// rings is heard from the next hit on.
void BayrhythmDrumModule::startHit (DrumVoice& voice, float velocity, bool second) noexcept
{
    DrumVoiceSettings settings;
    settings.model = std::clamp ((int) std::round (knobs[pModel]), 0, numModels - 1);
    settings.tune = getParamValue (pTune);
    settings.decay = getParamValue (pDecay) * 0.01f;
    settings.tone = getParamValue (pTone) * 0.01f;
    settings.sample = audioSample;
    settings.curve = audioCurve;
    ++hitCounter;
    voice.trigger (lane, settings, velocity, second, hitCounter);
}

void BayrhythmDrumModule::outputStage (float l, float r, StereoFrame* out) const noexcept
{
    const float p = std::clamp (getParamValue (pPan) * 0.01f, -1.0f, 1.0f);
    // Equal-power pan: the centre is cos and sin of 45 degrees, 0.707 each, which sqrt2 brings
    // back to 1. Hard left at Level 100 gives 1.414 and 0. The send is taken after level and pan.
    const float a = (p + 1.0f) * juce::MathConstants<float>::pi * 0.25f;
    const float k = getParamValue (pLevel) * 0.01f * juce::MathConstants<float>::sqrt2;
    out[0] = { std::cos (a) * k * l, std::sin (a) * k * r };
    const float send = getParamValue (pSend) * 0.01f;
    out[1] = { send * out[0].left, send * out[0].right };
}

void BayrhythmDrumModule::process (const StereoFrame* in, StereoFrame* out)
{
    const float g = in[0].left;
    const auto hit = decodeLaneGate (g, previousTrig);
    previousTrig = g;
    if (hit.hit)
    {
        // The lanes that cut their own ring on a new hit.
        if (lane == 0 || lane == 1 || lane == 3 || lane == 4)
            for (auto& v : gateVoices)
                if (v.isActive())
                    v.fadeOut (lane == 4 ? 0.012f : 0.004f);
        // Started after the fades, so the new voice is not cut itself. Three voices take turns; a
        // fourth hit reuses the first.
        startHit (gateVoices[nextGateVoice], hit.velocity, hit.second);
        nextGateVoice = (nextGateVoice + 1) % 3;
    }
    // exchange() reads and clears the request in one step, so a request plays once.
    if (auditionRequested.exchange (false))
    {
        startHit (gateVoices[nextGateVoice], 0.85f, false);
        nextGateVoice = (nextGateVoice + 1) % 3;
    }
    const float c = in[1].left;
    if (c > 0.5f && ! (previousChoke > 0.5f))
        for (auto& v : gateVoices)
            if (v.isActive())
                v.fadeOut (0.01f);
    previousChoke = c;

    float l = 0.0f, r = 0.0f;
    for (auto& v : gateVoices)
        if (v.isActive())
        {
            float vl, vr;
            v.render (vl, vr);
            l += vl;
            r += vr;
        }
    outputStage (l, r, out);
    // Must follow outputStage(), which assigns the outputs rather than adding to them.
    brimvale::physical::addOwnVoices (*this, in, out);

    if (! std::isfinite (out[0].left + out[0].right + out[1].left + out[1].right))
    {
        // A fault in one hit must not mute the lane until it is reloaded.
        reset();
        out[0] = out[1] = {};
    }
}

void BayrhythmDrumModule::noteOn (int voice, int note, bool)
{
    if (voice < 1 || voice >= ::maxVoices || (note != key() && note != key() + 12))
        return;
    noteGain[voice] = 1.0f;
    // The velocity arrives separately in setVelocity(): the voice starts at full strength and
    // noteGain scales it. The pending flag lets the first velocity after the note through and
    // ignores later ones.
    startHit (noteVoices[voice], 1.0f, note == key() + 12);
    velocityPending[voice] = true;
}

void BayrhythmDrumModule::setVelocity (int voice, float velocity)
{
    if (voice < 1 || voice >= ::maxVoices || ! velocityPending[voice])
        return;
    velocityPending[voice] = false;
    noteGain[voice] = std::isfinite (velocity) ? std::clamp (velocity, 0.0f, 1.0f) : 0.0f;
}

void BayrhythmDrumModule::processVoice (int voice, const StereoFrame*, StereoFrame* out)
{
    float l = 0.0f, r = 0.0f;
    if (voice >= 1 && voice < ::maxVoices && noteVoices[voice].isActive())
    {
        noteVoices[voice].render (l, r);
        l *= noteGain[voice];
        r *= noteGain[voice];
    }
    outputStage (l, r, out);
}

void BayrhythmDrumModule::resetVoice (int voice)
{
    if (voice < 1 || voice >= ::maxVoices)
        return;
    noteVoices[voice].setSampleRate (sampleRate);
    noteVoices[voice].stop();
    velocityPending[voice] = false;
}

//==============================================================================
void BayrhythmFxModule::prepare (double rate)
{
    sampleRate = rate;
    effects.prepare (rate);
    reset();
}

void BayrhythmFxModule::reset()
{
    effects.reset();
    clock.clear();
}

void BayrhythmFxModule::beginBlock() { clock.beginBlock (*this); }

void BayrhythmFxModule::applySettings() noexcept
{
    // Indexed by the Rate and Delay choices, in the order of their options; choice() clamps the
    // index, so it stays inside the table.
    static constexpr float barsByIndex[] = { 0.5f, 1.0f, 2.0f, 4.0f, 8.0f };
    static constexpr float sixteenthsByIndex[] = { 1.0f, 1.5f, 2.0f, 3.0f, 4.0f, 6.0f };
    const auto choice = [this] (int index, int last) { return std::clamp ((int) std::round (knobs[(size_t) index]), 0, last); };
    auto& s = effects.settings;
    s.phaserAmount = getParamValue (pPhaser) * 0.01f;
    s.phaserRate = getParamValue (pPhaserRate);
    s.filterFreq = getParamValue (pFilterFreq);
    s.filterReso = getParamValue (pFilterReso) * 0.01f;
    s.filterMotion = getParamValue (pFilterMotion) * 0.01f;
    s.filterMix = getParamValue (pFilterMix) * 0.01f;
    s.filterShape = choice (pFilterShape, 2);
    s.filterBars = barsByIndex[choice (pFilterRate, 4)];
    s.delaySixteenths = sixteenthsByIndex[choice (pDelayTime, 5)];
    s.delayFeedback = getParamValue (pDelayFeedback) * 0.01f;
    s.delayTone = getParamValue (pDelayTone);
    s.delayMix = getParamValue (pDelayMix) * 0.01f;
    s.delayPing = knobs[pDelayPing] >= 0.5f;
    s.drive.mode = choice (pDriveMode, 3);
    s.drive.drive = getParamValue (pDrive) * 0.01f;
    s.drive.tone = getParamValue (pDriveTone) * 0.01f;
    s.drive.mix = getParamValue (pDriveMix) * 0.01f;
    s.volume = getParamValue (pVolume) * 0.01f;
    bpm = moduleTempo (*this, pTempo, pClock);
    clock.stepsPerSample = bpm / 60.0 * 4.0 / sampleRate;
}

void BayrhythmFxModule::process (const StereoFrame* in, StereoFrame* out)
{
    if (--countdown < 0)
    {
        // Settings are renewed every 32 samples, so a knob move can arrive up to 31 samples late.
        countdown = 31;
        applySettings();
    }
    float l = 0.0f, r = 0.0f;
    effects.process (in[0].left, in[0].right, in[1].left, in[1].right, in[2].left, in[2].right, clock.position(), bpm,
                     l, r);
    if (! std::isfinite (l) || ! std::isfinite (r))
    {
        // A non-finite value left in the delay's feedback would come round again and again.
        effects.reset();
        l = r = 0.0f;
    }
    out[0] = { l, r };
    ++clock.inBlock;
    // The bus has no Run switch, so its own clock runs on whenever no host leads, wrapped at 256
    // steps like the host position.
    if (! clock.followingHost)
        clock.ownPosition = std::fmod (clock.ownPosition + clock.stepsPerSample, 256.0);
}
} // namespace brvl_bayrhythm
