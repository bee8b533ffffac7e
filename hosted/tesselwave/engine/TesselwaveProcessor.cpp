/*
 * Turns MIDI notes into stereo sound by reading two wavetables per voice at frames chosen by two
 * drawn curves. processBlock takes over new tables, copies the parameter values, applies the
 * notes, works out the block-rate LFOs and multipliers, and then runs renderVoice for all voices
 * at each sample. Noise, soft clipping, the bus filter, gain, chorus and reverb follow on the sum.
 * The shared coefficients must be filled before renderVoice reads them. Curve points are kept in
 * atomic arrays that parameterChanged updates, so rendering reads them without looking up ids.
 */
#include "hosted/tesselwave/engine/TesselwaveProcessor.h"
#include "hosted/tesselwave/engine/TesselwaveReverbMix.h"

#include <algorithm>
#include <cmath>

namespace brvl_tesselwave
{
namespace
{
// The parameters the sound reads, by index.
#define TESSELWAVE_SOUND_PARAMETERS(X)                                                                          \
    X (evoTime) X (evoStepped) X (evoLFORate) X (evoLFODepth) X (posLFORate) X (posLFODepth) X (evoSteppedB)   \
    X (detune) X (pitchLFO) X (pitchLFORate) X (pitchEnvAmt) X (pitchEnvDec) X (attack) X (decay) X (sustain)  \
    X (release) X (attack2) X (decay2) X (sustain2) X (release2) X (bitCrush) X (grit) X (scanStyle)          \
    X (jumpProb) X (filterFreq) X (filterQ) X (filterAtt) X (filterDec) X (filterSus) X (filterRel)           \
    X (filterEnvAmt) X (filterLFODep) X (spread) X (stereoWidth) X (uniDetune) X (stereoPhase) X (oscMix)     \
    X (octaveA) X (octaveB) X (glide) X (mono) X (noiseLevel) X (chorusRate) X (chorusDepth) X (ringMod)      \
    X (reverbSize) X (reverbDamp) X (reverbWet) X (gain) X (frameInterp) X (filterPerVoice) X (velToFrame)    \
    X (evoPhaseCarry) X (twAtt) X (twDec) X (twSus) X (twRel) X (twAmt) X (twVelAmt) X (frameSnap)           \
    X (twToFilter) X (evoBPhaseOff) X (keytrack) X (evoTimeB) X (evoRestart) X (wtSmooth) X (wtSmoothB)

// Indices into the values array and into Values. The enum and soundParameterIds expand the same
// list, so entry i of one always names entry i of the other; a new sound parameter is added to
// that list only.
enum SoundParameter
{
#define TESSELWAVE_ENUM(name) p_##name,
    TESSELWAVE_SOUND_PARAMETERS (TESSELWAVE_ENUM)
#undef TESSELWAVE_ENUM
        numSoundParameters
};

const char* const soundParameterIds[] = {
#define TESSELWAVE_NAME(name) #name,
    TESSELWAVE_SOUND_PARAMETERS (TESSELWAVE_NAME)
#undef TESSELWAVE_NAME
};

constexpr double twoPi = 6.283185307179586;

// What a voice reads for itself, taken again every sample so that a knob
// turned while a block plays is heard from the next sample. Envelope times,
// pitch ratios, the bus filter, gain, noise, chorus, reverb and what a
// note-on reads hold for the block.
constexpr SoundParameter voiceParameters[] = {
    p_attack,         p_sustain,      p_attack2,      p_sustain2,   p_filterAtt,   p_filterSus,    p_pitchEnvAmt,
    p_evoLFORate,     p_posLFORate,   p_evoTime,      p_scanStyle,  p_evoTimeB,    p_evoBPhaseOff, p_twAtt,
    p_twSus,          p_keytrack,     p_twVelAmt,     p_twAmt,      p_evoLFODepth, p_evoStepped,   p_evoSteppedB,
    p_frameSnap,      p_glide,        p_uniDetune,    p_jumpProb,   p_posLFODepth, p_grit,         p_stereoPhase,
    p_frameInterp,    p_wtSmooth,     p_wtSmoothB,    p_bitCrush,   p_stereoWidth, p_ringMod,      p_oscMix,
    p_filterPerVoice, p_filterLFODep, p_filterEnvAmt, p_twToFilter, p_filterFreq,  p_filterQ
};

} // namespace

// A plain copy of the sound parameters, indexed by the enum, so the code that uses it sees one
// consistent number however often it reads. on() treats a float switch as set above 0.5.
struct TranswaveAudioProcessor::Values
{
    float p[numSoundParameters];
    float operator[] (SoundParameter i) const noexcept { return p[i]; }
    bool on (SoundParameter i) const noexcept { return p[i] > 0.5f; }
};

//==============================================================================
TranswaveAudioProcessor::TranswaveAudioProcessor()
    : juce::AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (*this, nullptr, "Parameters", createParameterLayout())
{
    for (int i = 0; i < numSoundParameters; ++i)
    {
        // Keeps pointers to the tree's atomics so the audio thread never searches by string. The
        // assertion catches an id in the list that the layout does not have.
        values.push_back (parameters.getRawParameterValue (soundParameterIds[i]));
        jassert (values.back() != nullptr);
    }
    for (int i = 0; i < numCurvePoints; ++i)
    {
        const auto* a = parameters.getRawParameterValue (curvePointId (i, false));
        const auto* b = parameters.getRawParameterValue (curvePointId (i, true));
        // The arrays start from the tree's values, because a listener hears only later changes. A
        // missing point falls back to the same straight line as the layout's defaults.
        evoPointsA[(size_t) i] = a != nullptr ? a->load() : (float) i / 31.0f;
        evoPointsB[(size_t) i] = b != nullptr ? b->load() : (float) i / 31.0f;
    }
    for (int i = 0; i < numCurvePoints; ++i)
    {
        parameters.addParameterListener (curvePointId (i, false), this);
        parameters.addParameterListener (curvePointId (i, true), this);
    }
    for (auto& v : voices)
        v.scanDirection = 1;
    reverb.setSampleRate (sampleRate);
}

TranswaveAudioProcessor::~TranswaveAudioProcessor()
{
    // Listeners go first, so no parameter change can call into an object being destroyed; then
    // each slot's handoff releases its tables.
    for (int i = 0; i < numCurvePoints; ++i)
    {
        parameters.removeParameterListener (curvePointId (i, false), this);
        parameters.removeParameterListener (curvePointId (i, true), this);
    }
    for (auto& s : slots)
        s.handoff.releaseAll();
}

juce::AudioProcessor* createTesselwaveProcessor()
{
    return new TranswaveAudioProcessor();
}

//==============================================================================
void TranswaveAudioProcessor::parameterChanged (const juce::String& parameterID, float newValue)
{
    bool curveB = false;
    const int i = curvePointIndexOf (parameterID, curveB);
    // Ids other than curve points give -1 and are ignored, as is a NaN or infinite value, which
    // would otherwise reach the frame calculation.
    if (i < 0 || ! std::isfinite (newValue))
        return;
    (curveB ? evoPointsB : evoPointsA)[(size_t) i].store (newValue);
}

float TranswaveAudioProcessor::getEvoPoint (int index, bool curveB) const noexcept
{
    return (curveB ? evoPointsB : evoPointsA)[(size_t) juce::jlimit (0, numCurvePoints - 1, index)].load();
}

// Stores the point at once, then tells the host. A curve point's range is 0 to 1 without skew, so
// the same number serves as plain and normalised value. A non-finite value becomes 0 and an index
// outside the curve is held to its nearest end.
void TranswaveAudioProcessor::setEvoPoint (int index, float value, bool curveB)
{
    value = std::isfinite (value) ? juce::jlimit (0.0f, 1.0f, value) : 0.0f;
    index = juce::jlimit (0, numCurvePoints - 1, index);
    (curveB ? evoPointsB : evoPointsA)[(size_t) index].store (value);
    if (auto* p = parameters.getParameter (curvePointId (index, curveB)))
        p->setValueNotifyingHost (value);
}

// Copies all points of both curves from the tree, for when they should match it without waiting
// for listener calls.
void TranswaveAudioProcessor::syncEvoPointsFromParameters()
{
    for (int i = 0; i < numCurvePoints; ++i)
    {
        if (const auto* a = parameters.getRawParameterValue (curvePointId (i, false)))
            evoPointsA[(size_t) i] = a->load();
        if (const auto* b = parameters.getRawParameterValue (curvePointId (i, true)))
            evoPointsB[(size_t) i] = b->load();
    }
}

void TranswaveAudioProcessor::setCycleSizeSetting (int slot, int size)
{
    // The host expects a normalised value, so the size is first held to the range and step, then
    // converted: 5 becomes 16, and 100000 becomes 65536. Any non-zero slot means B.
    if (auto* p = dynamic_cast<juce::RangedAudioParameter*> (parameters.getParameter (slot != 0 ? "cycleSizeB" : "cycleSizeA")))
        p->setValueNotifyingHost (p->convertTo0to1 (p->getNormalisableRange().snapToLegalValue ((float) size)));
}

int TranswaveAudioProcessor::getCycleSizeSetting (int slot) const
{
    const auto* v = parameters.getRawParameterValue (slot != 0 ? "cycleSizeB" : "cycleSizeA");
    if (v == nullptr || ! std::isfinite (v->load()))
        return 2048;
    // The float is limited before the cast, since converting a float too large for an int is
    // undefined; the second limit applies the real range. A missing or non-finite value has
    // already returned 2048.
    return juce::jlimit (16, 65536, (int) juce::jlimit (-1.0e6f, 1.0e6f, v->load()));
}

void TranswaveAudioProcessor::setGuiWidth (int width)
{
    if (auto* p = dynamic_cast<juce::RangedAudioParameter*> (parameters.getParameter ("guiWidth")))
        p->setValueNotifyingHost (p->convertTo0to1 (p->getNormalisableRange().snapToLegalValue ((float) width)));
}

int TranswaveAudioProcessor::getGuiWidth() const
{
    const auto* v = parameters.getRawParameterValue ("guiWidth");
    if (v == nullptr || ! std::isfinite (v->load()))
        return 1190;
    return juce::jlimit (595, 2380, (int) juce::jlimit (-1.0e6f, 1.0e6f, v->load()));
}

int TranswaveAudioProcessor::getGuiHeight() const
{
    // Height follows width at a fixed ratio: 1190 gives 804 and 595 gives 402.
    return juce::roundToInt ((double) getGuiWidth() * 0.6756303);
}

float TranswaveAudioProcessor::evoCurveValue (float pos, bool curveB) const noexcept
{
    const auto* stepped = values[curveB ? p_evoSteppedB : p_evoStepped];
    // The qualified name reaches the free function, which this member would otherwise hide.
    // renderVoice calls the same function, so a curve drawn through here has the shape that is
    // heard.
    return brvl_tesselwave::evoCurveValue ((curveB ? evoPointsB : evoPointsA).data(), pos, stepped->load() > 0.5f);
}

float TranswaveAudioProcessor::evoCurveValueAtPlayhead (bool curveB) const noexcept
{
    return evoCurveValue (playheadPos.load(), curveB);
}

//==============================================================================
void TranswaveAudioProcessor::prepareToPlay (double newSampleRate, int)
{
    // A zero, negative or non-finite rate becomes 44100, because the rate is a divisor throughout
    // the rendering.
    sampleRate = newSampleRate > 0.0 && std::isfinite (newSampleRate) ? newSampleRate : 44100.0;
    const float g = values[p_gain]->load();
    outputGain.reset (sampleRate, 0.05);
    // Sets current and target together, so playback starts at the set gain; later changes ramp
    // over 0.05 s, or 2205 samples at 44100 Hz.
    outputGain.setCurrentAndTargetValue (std::isfinite (g) ? g : 0.7f);
    pitchLfoPhase = filterLfoPhase = 0.0;
    evoLfoPhase.fill (0.0);
    posLfoPhase.fill (0.0);
    busFilter.reset();
    chorus.reset();
    reverb.setSampleRate (sampleRate);
    reverb.reset();
    for (auto& v : voices)
    {
        v.active = false;
        v.ampEnvA = v.filterEnv = v.twEnv = v.ampEnvB = VoiceEnvelope {};
        v.phaseA = v.phaseB = 0.0;
        v.scanPos = 0.0;
        v.scanDirection = 1;
        v.scanStopped = false;
        v.jumpOffset = 0.0f;
    }
}

// Starts a note on a chosen voice. Mono always uses voice 0; otherwise the first inactive voice is
// taken, then the releasing voice with the lowest first amplitude envelope, and finally voice 0 if
// all are still held.
void TranswaveAudioProcessor::noteOn (int note, int velocity, const Values& v)
{
    const bool mono = v.on (p_mono);
    int chosen = 0;
    if (! mono)
    {
        chosen = -1;
        for (int i = 0; i < numVoices && chosen < 0; ++i)
            if (! voices[(size_t) i].active.load (std::memory_order_relaxed))
                chosen = i;
        if (chosen < 0)
        {
            float lowest = 0.0f;
            for (int i = 0; i < numVoices; ++i)
            {
                const auto& e = voices[(size_t) i].ampEnvA;
                if (e.stage == VoiceEnvelope::release && (chosen < 0 || e.level < lowest))
                {
                    chosen = i;
                    lowest = e.level;
                }
            }
        }
        if (chosen < 0)
            chosen = 0;
    }

    // The scan position to carry over must be read before the chosen voice is overwritten, as it
    // may be the source itself. Restart overrides carry, and with nothing sounding in poly mode
    // the scan begins at 0.
    double carried = 0.0;
    if (v.on (p_evoPhaseCarry) && ! v.on (p_evoRestart))
    {
        if (mono)
            carried = voices[0].scanPos;
        else
            for (const auto& other : voices)
                if (other.active.load (std::memory_order_relaxed))
                {
                    carried = other.scanPos;
                    break;
                }
    }

    auto& voice = voices[(size_t) chosen];
    voice.note = note;
    voice.active = true;
    voice.phaseA = voice.phaseB = 0.0;
    for (auto* e : { &voice.ampEnvA, &voice.filterEnv, &voice.twEnv, &voice.ampEnvB })
    {
        e->stage = VoiceEnvelope::attack;
        e->level = 0.0f;
    }
    voice.pitchEnvLevel = 1.0f;
    voice.pitchEnvDone = false;
    voice.velocity = (float) velocity / 127.0f;
    voice.scanPos = carried;
    voice.scanDirection = 1;
    voice.scanStopped = false;
    voice.jumpOffset = 0.0f;
    voice.velocityFrameOffset = v.on (p_velToFrame) ? voice.velocity : 0.0f;
    // The LFO start phases depend on the note alone, so chord notes drift apart yet a repeated
    // note starts alike. Note 60 gives 12/16 = 0.75 here and, from 420 & 15 = 4, 0.25 for the
    // position LFO.
    evoLfoPhase[(size_t) chosen] = (double) (note & 15) / 16.0;
    posLfoPhase[(size_t) chosen] = (double) ((note * 7) & 15) / 16.0;

    const double f = 440.0 * std::pow (2.0, (note - 69) / 12.0);
    if (! mono)
    {
        voice.glideFrom = voice.glideTo = f;
        voice.glideProgress = 1.0f;
    }
    else
    {
        // Stops voices left over from poly playing, so mono never sounds more than voice 0.
        for (int i = 1; i < numVoices; ++i)
            voices[(size_t) i].active = false;
        voice.glideTo = f;
        // A glide needs an earlier note and a time above 0.001 s; otherwise progress is set to 1
        // and the pitch is reached at once. lastNoteHz is also updated by poly notes, so the first
        // mono note can glide from one.
        if (lastNoteHz > 0.0 && v[p_glide] > 0.001f)
        {
            voice.glideFrom = lastNoteHz;
            voice.glideProgress = 0.0f;
        }
        else
        {
            voice.glideFrom = f;
            voice.glideProgress = 1.0f;
        }
    }
    lastNoteHz = f;
}

// Releases all voices playing this note. One already releasing is passed over, so a repeated
// note-off does not start its release again.
void TranswaveAudioProcessor::noteOff (int note)
{
    for (auto& voice : voices)
        if (voice.active.load (std::memory_order_relaxed) && voice.note == note
            && voice.ampEnvA.stage != VoiceEnvelope::release)
            for (auto* e : { &voice.ampEnvA, &voice.filterEnv, &voice.twEnv, &voice.ampEnvB })
                e->startRelease();
}

// Renders one sample of one voice and advances its state by one sample, so it must run exactly
// once per voice and sample. Envelopes and scan give a curve value, modulation turns that into a
// frame, and the pitch moves the two phases that read the tables. An inactive voice yields
// silence. index picks the LFO phases belonging to the voice's slot.
void TranswaveAudioProcessor::renderVoice (TesselwaveVoice& voice, int index, double pitchLfoRatio, const Values& v,
                                           float& left, float& right) noexcept
{
    left = right = 0.0f;
    if (! voice.active.load (std::memory_order_relaxed))
        return;
    const auto& c = coefficients;
    const float dt = (float) (1.0 / sampleRate);

    advanceEnvelope (voice.ampEnvA, v[p_attack], v[p_sustain], c.decay, c.release, dt);
    advanceEnvelope (voice.ampEnvB, v[p_attack2], v[p_sustain2], c.decay2, c.release2, dt);
    // The voice is freed only when both amplitude envelopes have finished, so a long release on
    // one oscillator is not cut short by the other.
    if (voice.ampEnvA.stage == VoiceEnvelope::idle && voice.ampEnvB.stage == VoiceEnvelope::idle)
    {
        voice.active.store (false, std::memory_order_relaxed);
        return;
    }
    advanceEnvelope (voice.filterEnv, v[p_filterAtt], v[p_filterSus], c.filterDec, c.filterRel, dt);

    if (! voice.pitchEnvDone)
    {
        // The pitch envelope starts at 1 and shrinks by a constant factor each sample; below
        // 0.0001 it is set to 0 and the multiplication stops. With an amount of 12 semitones and a
        // level of 0.5 the ratio is 2^(6/12), about 1.414.
        voice.pitchEnvLevel *= c.pitchEnvDec;
        if (voice.pitchEnvLevel < 0.0001f)
        {
            voice.pitchEnvLevel = 0.0f;
            voice.pitchEnvDone = true;
        }
    }
    const double pitchEnvRatio = std::exp2 ((double) (v[p_pitchEnvAmt] * voice.pitchEnvLevel) / 12.0);

    auto& evoPhase = evoLfoPhase[(size_t) index];
    evoPhase = wrapUnit (evoPhase + v[p_evoLFORate] / sampleRate);
    const float evoLfo = (float) std::sin (twoPi * evoPhase);
    auto& posPhase = posLfoPhase[(size_t) index];
    posPhase = wrapUnit (posPhase + v[p_posLFORate] / sampleRate);
    const float posLfo = (float) std::sin (twoPi * posPhase);

    // Values replaces a non-finite time with 0, so the floor of 0.1 s also prevents a division by
    // zero. At 4 s and 44100 Hz one step is 1/176400 of the cycle.
    const double cycleA = std::max ((double) v[p_evoTime], 0.1);
    const double step = 1.0 / (cycleA * sampleRate);
    if (! voice.scanStopped)
    {
        switch (juce::jlimit (0, 4, (int) v[p_scanStyle]))
        {
            case 0:
                voice.scanPos += step;
                if (voice.scanPos >= 1.0)
                    voice.scanPos -= 1.0;
                break;
            case 1:
                voice.scanPos += step;
                if (voice.scanPos >= 1.0)
                {
                    voice.scanPos = 1.0;
                    voice.scanStopped = true;
                }
                break;
            case 2:
                // Each end is clamped before the direction flips, so the position never leaves 0
                // to 1.
                voice.scanPos += voice.scanDirection * step;
                if (voice.scanPos >= 1.0)
                {
                    voice.scanPos = 1.0;
                    voice.scanDirection = -1;
                }
                else if (voice.scanPos <= 0.0)
                {
                    voice.scanPos = 0.0;
                    voice.scanDirection = 1;
                }
                break;
            case 3:
                voice.scanPos -= step;
                if (voice.scanPos <= 0.0)
                {
                    voice.scanPos = 0.0;
                    voice.scanStopped = true;
                }
                break;
            default:
                voice.scanPos -= step;
                if (voice.scanPos <= 0.0)
                    voice.scanPos += 1.0;
                break;
        }
    }
    // Curve B has no scan of its own: its place is A's position rescaled by the ratio of the cycle
    // times, plus the offset. With A at 0.25, times of 4 s and 2 s and offset 0.75, the sum 1.25
    // wraps to 0.25.
    double posB = std::fmod ((double) v[p_evoBPhaseOff] + voice.scanPos * cycleA / std::max ((double) v[p_evoTimeB], 0.1), 1.0);
    if (posB < 0.0)
        posB += 1.0;

    advanceEnvelope (voice.twEnv, v[p_twAtt], v[p_twSus], c.twDec, c.twRel, dt);

    // The offsets are in frame position, where 1 spans the whole table. Full keytrack moves note
    // 84 up by 24/60 x 0.5 = 0.2. Velocity depth blends from no effect at 0 to full scaling at 1:
    // depth 0.5 and velocity 0.5 give a factor of 0.75.
    const float keyOffset = (float) (voice.note - 60) / 60.0f * v[p_keytrack] * 0.5f;
    const float twMod = (v[p_twVelAmt] * voice.velocity + (1.0f - v[p_twVelAmt])) * v[p_twAmt] * voice.twEnv.level;
    const float evoOffset = v[p_evoLFODepth] * evoLfo * 0.5f;

    const float curveA = brvl_tesselwave::evoCurveValue (evoPointsA.data(), (float) voice.scanPos, v.on (p_evoStepped));
    const float curveB = brvl_tesselwave::evoCurveValue (evoPointsB.data(), (float) posB, v.on (p_evoSteppedB));
    float frameA = juce::jlimit (0.0f, 1.0f, curveA + twMod + evoOffset + keyOffset);
    float frameB = juce::jlimit (0.0f, 1.0f, curveB + twMod + evoOffset + keyOffset);
    if (v[p_frameSnap] > 0.001f)
    {
        // More snap means fewer steps: 0.5 gives 2^4 = 16, and 1 gives 2, leaving only the
        // positions 0, 0.5 and 1.
        const float steps = std::exp2 ((1.0f - v[p_frameSnap]) * 6.0f + 1.0f);
        frameA = std::round (frameA * steps) / steps;
        frameB = std::round (frameB * steps) / steps;
    }

    double f;
    if (voice.glideProgress < 1.0f && v[p_glide] > 0.001f)
    {
        voice.glideProgress = std::min (1.0f, voice.glideProgress + dt / v[p_glide]);
        const double g0 = std::max (voice.glideFrom, 1.0), g1 = std::max (voice.glideTo, 1.0);
        // Glides in the logarithm of frequency, so the pitch moves evenly: half-way from 220 to
        // 880 Hz is 440 Hz. The floor of 1 Hz keeps the logarithms finite.
        f = std::exp (std::log (g0) + (std::log (g1) - std::log (g0)) * voice.glideProgress);
    }
    else
        f = voice.glideTo;

    // Hashes the note number into 0 to 1, so a given note always gets the same detune, up to
    // uniDetune cents either way. Unsigned arithmetic makes the overflow well defined.
    const std::uint32_t hashed = ((std::uint32_t) voice.note * 1664525u + 1013904223u) & 0x7FFFFFFFu;
    const double r = (double) hashed / 2147483648.0;
    const double uniRatio = std::exp2 ((2.0 * r - 1.0) * v[p_uniDetune] / 1200.0);
    f = uniRatio * f * c.detuneRatio * pitchLfoRatio * pitchEnvRatio;

    // Spread is split between the oscillators, as its cents are divided by 2400: a setting of 50
    // puts A 25 cents down and B 25 cents up.
    voice.phaseA += f * c.spreadDown * c.octaveRatioA / sampleRate;
    voice.phaseB += f * c.spreadUp * c.octaveRatioB / sampleRate;
    if (voice.phaseA >= 1.0)
    {
        // At the highest pitches a phase moves more than a cycle per sample.
        voice.phaseA = wrapUnit (voice.phaseA);
        if (v[p_jumpProb] > 0.0f)
        {
            // Jumps are considered only when oscillator A completes a cycle. Half the setting is
            // compared with the first number; a second one then picks the target. Subtracting
            // frameA makes the sum land on that target now, and the offset stays until the next
            // jump or note-on.
            const float u1 = random.next();
            if (v[p_jumpProb] * 0.5f > u1)
                voice.jumpOffset = random.next() - frameA;
        }
    }
    if (voice.phaseB >= 1.0)
        voice.phaseB = wrapUnit (voice.phaseB);

    // Only a position that left 0..1 is wrapped: a target of exactly 1 (the
    // end of a "Fwd Stay" scan, a curve's top point) plays the last frame.
    auto framePosition = [&] (float frame) {
        // The jump and velocity offsets are shared by both oscillators. A sum of 1.15 wraps to
        // 0.15.
        float p = frame + voice.jumpOffset + voice.velocityFrameOffset + v[p_posLFODepth] * posLfo * 0.5f;
        if (p < 0.0f || p > 1.0f)
            p -= std::floor (p);
        return p;
    };
    const float posA = framePosition (frameA);
    const float posB2 = framePosition (frameB);

    const auto* tableA = playing[0];
    const auto* tableB = playing[1];
    double readA = voice.phaseA, readB = voice.phaseB;
    if (v[p_grit] > 0.0f)
    {
        // Grit holds the read phase on a coarse grid. At 0.5 the factor is 0.125, so a cycle of
        // 2048 is read at 256 places; at least 6 always remain. The true phases are left alone, so
        // the pitch does not change.
        const float k = std::pow (1.0f - v[p_grit], 3.0f);
        const int cycleOfA = tableA != nullptr ? tableA->cycleSize : 0;
        const int cycleOfB = tableB != nullptr ? tableB->cycleSize : 0;
        const double nA = std::max (6, (int) ((float) std::max (cycleOfA, 6) * k));
        const double nB = std::max (6, (int) ((float) std::max (cycleOfB, 6) * k));
        readA = std::floor (nA * readA) / nA;
        readB = std::floor (nB * readB) / nB;
    }
    readA = wrapUnit (readA);
    readB = wrapUnit (readB);
    const double readB2 = wrapUnit ((double) v[p_stereoPhase] + readB);

    const bool interpolate = v.on (p_frameInterp);
    const float bits = v[p_bitCrush];
    const float width = v[p_stereoWidth];
    float aL = 0.0f, aR = 0.0f, bL = 0.0f, bR = 0.0f;
    if (tableA != nullptr)
    {
        // The last frame is numFrames - 1, so a position of 0.5 in a table of 64 frames reads at
        // 31.5.
        const float fp = (float) std::max (tableA->numFrames - 1, 0) * posA;
        const float a1 = brvl_tesselwave::bitCrush (readWavetable (tableA, fp, readA, interpolate, v[p_wtSmooth]), bits);
        const float a2 = brvl_tesselwave::bitCrush (
            readWavetable (tableA, fp, wrapUnit ((double) v[p_stereoPhase] + readA), interpolate, v[p_wtSmooth]), bits);
        // Width scales the difference of two reads set apart by the phase offset. At 1 the left is
        // exactly a1 and the right a2; at 0 both are their mean.
        const float mid = (a1 + a2) * 0.5f, side = (a1 - a2) * 0.5f * width;
        aL = mid + side;
        aR = mid - side;
    }
    if (tableB != nullptr)
    {
        const float fp = (float) std::max (tableB->numFrames - 1, 0) * posB2;
        const float b1 = brvl_tesselwave::bitCrush (readWavetable (tableB, fp, readB2, interpolate, v[p_wtSmoothB]), bits);
        const float b2 = brvl_tesselwave::bitCrush (readWavetable (tableB, fp, readA, interpolate, v[p_wtSmoothB]), bits);
        const float mid = (b1 + b2) * 0.5f, side = (b1 - b2) * 0.5f * width;
        bL = mid + side;
        bR = mid - side;
    }

    const float ring = v[p_ringMod];
    float ringL = 0.0f, ringR = 0.0f;
    if (ring > 0.0f)
    {
        // Where a slot has no table, a sine at the same phase stands in as ring partner, so the
        // product is not silenced. The plain mix still gets nothing from that slot.
        const float sineA = tableA != nullptr ? 0.0f : (float) std::sin (twoPi * readA);
        const float sineB = tableB != nullptr ? 0.0f : (float) std::sin (twoPi * readB2);
        ringL = (tableA != nullptr ? aL : sineA) * (tableB != nullptr ? bL : sineB);
        ringR = (tableA != nullptr ? aR : sineA) * (tableB != nullptr ? bR : sineB);
    }

    const float mix = v[p_oscMix];
    const float eA = voice.velocity * voice.ampEnvA.level;
    const float eB = voice.velocity * voice.ampEnvB.level;
    // The ring product has one envelope, blended from both in the proportion of the mix. As ring
    // rises the plain mix fades out and the gain grows, reaching about 1.414 at full ring.
    const float eR = mix * eB + (1.0f - mix) * eA;
    const float comp = 1.0f + 0.41419995f * ring;
    left = ((eA * aL * (1.0f - mix) + eB * bL * mix) * (1.0f - ring) + eR * ringL * ring) * comp;
    right = ((eA * aR * (1.0f - mix) + eB * bR * mix) * (1.0f - ring) + eR * ringR * ring) * comp;

    if (v.on (p_filterPerVoice))
    {
        // The exponent is in octaves, so modulation multiplies the cutoff. An envelope amount of
        // 0.5 at full level adds 3 octaves, taking 500 Hz to 4000 Hz at full velocity. Lower
        // velocity scales the cutoff down, to no less than 0.3 of that, before the limits of 20
        // and 20000 Hz apply.
        const float exponent = v[p_filterLFODep] * filterLfoValue * 3.0f + v[p_filterEnvAmt] * voice.filterEnv.level * 6.0f
                               + v[p_twToFilter] * twMod * 4.0f;
        const float cutoff = juce::jlimit (20.0f, 20000.0f,
                                           std::exp2 (exponent) * (voice.velocity * 0.7f + 0.3f) * v[p_filterFreq]);
        voice.voiceFilter.setCutoff (cutoff, std::max (v[p_filterQ], 0.1f), sampleRate);
        left = voice.voiceFilter.processLeft (left);
        right = voice.voiceFilter.processRight (right);
    }
}

void TranswaveAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const juce::ScopedNoDenormals noDenormals;
    const int n = buffer.getNumSamples();
    if (! buffer.hasBeenCleared())
        buffer.clear();

    for (int s = 0; s < 2; ++s)
    {
        // Tables are exchanged once, before anything is rendered, so the pointers in playing stay
        // the same for the whole block.
        slots[(size_t) s].handoff.takeOver();
        playing[(size_t) s] = slots[(size_t) s].handoff.getCurrent();
    }
    // A table that changed under a sounding voice would jump; a load asks
    // for silence, and the voices stop here, on the thread that steps them.
    const int requested = silenceRequests.load();
    // Compares a running count with the last one handled, so several requests between two blocks
    // cause one silencing and none has to be cleared by this thread.
    if (requested != silenceApplied)
    {
        silenceApplied = requested;
        for (auto& voice : voices)
        {
            voice.active.store (false, std::memory_order_relaxed);
            voice.ampEnvA.stage = VoiceEnvelope::idle;
        }
    }

    Values v;
    for (int i = 0; i < numSoundParameters; ++i)
    {
        const float x = values[(size_t) i]->load (std::memory_order_relaxed);
        // A non-finite value becomes 0 here, so one bad setting cannot spread into phases or
        // filter memory.
        v.p[i] = std::isfinite (x) ? x : 0.0f;
    }

    // The block's events are applied before its first sample. Controllers 120 (all sound off) and
    // 123 (all notes off) both stop voices at once, without a release.
    for (const auto meta : midi)
    {
        const auto m = meta.getMessage();
        if (m.isNoteOn())
            noteOn (m.getNoteNumber(), m.getVelocity(), v);
        else if (m.isNoteOff())
            noteOff (m.getNoteNumber());
        else if (m.isController() && (m.getControllerNumber() == 120 || m.getControllerNumber() == 123))
            for (auto& voice : voices)
            {
                voice.active.store (false, std::memory_order_relaxed);
                voice.ampEnvA.stage = VoiceEnvelope::idle;
            }
    }

    // Notes have been handled by now, so they are remembered even when nothing can be rendered.
    // The buffer was cleared above, so returning here leaves silence.
    if (n <= 0 || buffer.getNumChannels() < 1 || (playing[0] == nullptr && playing[1] == nullptr))
        return;

    outputGain.setTargetValue (v[p_gain]);
    reverb.setParameters (reverbParametersFor (v[p_reverbSize], v[p_reverbDamp], v[p_reverbWet]));

    // These two LFOs move once per block by half of n x rate / sampleRate, so a rate of 1 takes
    // two seconds a cycle. The filter LFO shares the position LFO's rate but has its own phase.
    pitchLfoPhase = wrapUnit (pitchLfoPhase + n * 0.5 * v[p_pitchLFORate] / sampleRate);
    filterLfoPhase = wrapUnit (filterLfoPhase + n * 0.5 * v[p_posLFORate] / sampleRate);
    filterLfoValue = (float) std::sin (twoPi * filterLfoPhase);
    pitchLfoValue = (float) std::sin (twoPi * pitchLfoPhase);
    const double pitchLfoRatio = std::exp2 ((double) (pitchLfoValue * v[p_pitchLFO]) / 12.0);

    float filterSum = 0.0f, twSum = 0.0f;
    int sounding = 0;
    for (const auto& voice : voices)
        if (voice.active.load (std::memory_order_relaxed))
        {
            // The first active voice alone provides the playhead. Envelope levels are averaged
            // over the active voices as they stand before this block is rendered, and the average
            // is 0 when none sound.
            if (sounding == 0)
            {
                playheadPos.store ((float) voice.scanPos);
                activeSlot.store (v[p_oscMix] > 0.5f ? 1 : 0);
            }
            filterSum += voice.filterEnv.level;
            twSum += voice.twEnv.level;
            ++sounding;
        }
    const float fa = sounding > 0 ? filterSum / (float) sounding : 0.0f;
    const float ta = sounding > 0 ? twSum / (float) sounding : 0.0f;
    // The same octave scales as the per-voice filter, but with averaged envelope levels and no
    // velocity, since one filter serves the whole sum.
    const float busCutoff = juce::jlimit (
        20.0f, 20000.0f,
        v[p_filterFreq] * std::exp2 (v[p_filterLFODep] * filterLfoValue * 3.0f + fa * v[p_filterEnvAmt] * 6.0f + v[p_twToFilter] * ta * 4.0f));
    busFilter.setCutoff (busCutoff, std::max (v[p_filterQ], 0.1f), sampleRate);

    // Powers and exponentials that hold for the block are worked out once here; renderVoice reads
    // them for each sample and voice.
    coefficients.decay = segmentMultiplier (v[p_decay], sampleRate);
    coefficients.release = segmentMultiplier (v[p_release], sampleRate);
    coefficients.decay2 = segmentMultiplier (v[p_decay2], sampleRate);
    coefficients.release2 = segmentMultiplier (v[p_release2], sampleRate);
    coefficients.filterDec = segmentMultiplier (v[p_filterDec], sampleRate);
    coefficients.filterRel = segmentMultiplier (v[p_filterRel], sampleRate);
    coefficients.pitchEnvDec = segmentMultiplier (v[p_pitchEnvDec], sampleRate);
    coefficients.twDec = segmentMultiplier (v[p_twDec], sampleRate);
    coefficients.twRel = segmentMultiplier (v[p_twRel], sampleRate);
    coefficients.detuneRatio = std::exp2 (v[p_detune] / 1200.0);
    coefficients.spreadDown = std::exp2 (-v[p_spread] / 2400.0);
    coefficients.spreadUp = std::exp2 (v[p_spread] / 2400.0);
    // Rounding keeps the shift to whole octaves: -1 gives a ratio of 0.5 and 2 gives 4.
    coefficients.octaveRatioA = std::exp2 (std::round (v[p_octaveA]));
    coefficients.octaveRatioB = std::exp2 (std::round (v[p_octaveB]));

    const bool busFiltered = v[p_filterPerVoice] < 0.5f;
    auto* outL = buffer.getWritePointer (0);
    auto* outR = buffer.getNumChannels() > 1 ? buffer.getWritePointer (1) : nullptr;
    // Starts as a copy of the block's values, and only the entries listed in voiceParameters are
    // refreshed per sample. A parameter newly read by renderVoice keeps its block value until it
    // is added to that list.
    Values voiceValues = v;
    for (int i = 0; i < n; ++i)
    {
        sampleStarting (i);
        for (const auto id : voiceParameters)
        {
            const float x = values[(size_t) id]->load (std::memory_order_relaxed);
            voiceValues.p[id] = std::isfinite (x) ? x : 0.0f;
        }
        float left = 0.0f, right = 0.0f;
        for (int k = 0; k < numVoices; ++k)
        {
            float l, r;
            renderVoice (voices[(size_t) k], k, pitchLfoRatio, voiceValues, l, r);
            left += l;
            right += r;
        }
        // Left and right draw separate numbers, so the noise is not mono. It joins before the soft
        // clip and bus filter, which therefore shape it too.
        if (v[p_noiseLevel] > 0.0f)
        {
            const float u1 = random.next();
            const float u2 = random.next();
            left += (2.0f * u1 - 1.0f) * v[p_noiseLevel] * 0.25f;
            right += (2.0f * u2 - 1.0f) * v[p_noiseLevel] * 0.25f;
        }
        // Scales the sum, then bends it with x / (1 + |x|), which stays inside -1 to 1 however
        // many voices add up: a sum of 1 gives about 0.23 and a sum of 10 gives 0.75.
        left *= 0.3f;
        right *= 0.3f;
        left = left / (std::abs (left) + 1.0f);
        right = right / (std::abs (right) + 1.0f);
        if (busFiltered)
        {
            left = busFilter.processLeft (left);
            right = busFilter.processRight (right);
        }
        // Taken once per sample and used for both sides; a second call for the right would run the
        // ramp twice as fast.
        const float g = outputGain.getNextValue();
        outL[i] = g * left;
        if (outR != nullptr)
            outR[i] = g * right;
    }

    if (outR != nullptr)
    {
        // The chorus needs two channels and is skipped at a depth of 0.001 or less. It runs before
        // the reverb, so the reverb takes in the chorused sound; a mono buffer gets the reverb
        // alone.
        if (v[p_chorusDepth] > 0.001f)
            for (int i = 0; i < n; ++i)
                chorus.process (outL[i], outR[i], v[p_chorusRate], v[p_chorusDepth], sampleRate);
        reverb.processStereo (outL, outR, n);
    }
    else
        reverb.processMono (outL, n);
}
} // namespace brvl_tesselwave
