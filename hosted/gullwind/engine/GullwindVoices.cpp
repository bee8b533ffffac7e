// Gullwind's voices: note allocation (poly and mono), glide, the pitch
// envelope and the two layers' wave, filter, envelopes, LFOs, amp and pan.
// Audio thread only; nothing here allocates or waits (but for the bounded
// wait for wave builds of a non-realtime render).

#include "hosted/gullwind/engine/GullwindProcessor.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace brvl_gullwind
{
namespace
{
// Pitch, envelopes, LFOs and filter coefficients advance once per chunk of at most this many
// samples, while the amplitude ramps inside it. The glide factor in renderVoice has the same 16
// written out, so the two have to change together.
constexpr int controlChunk = 16;

// Panel time units to seconds: 0 is instant, 99 is 30 s.
float panelTime (float v) noexcept { return v <= 0.0f ? 0.0f : 0.001f * std::exp (0.10413081f * v); }

// 0 gives 30 Hz and 99 about 20.3 kHz. The clamp is what lets callers pass the raw sum of all
// modulations, which can run far outside the panel range.
float cutoffHz (float c) noexcept { return 30.0f * std::exp2 (0.09494949f * std::clamp (c, 0.0f, 104.0f)); }

// Length of one LFO cycle in beats. At 120 BPM there are 2 beats per second, so index 6 (one beat)
// gives 2 Hz and index 0 gives 16 Hz.
constexpr double divisionBeats[12] = { 0.125, 0.16666667, 0.25, 0.33333334, 0.5, 0.6666667, 1, 2, 4, 8, 16, 32 };
} // namespace

double GullwindAudioProcessor::lfoRate (const gwnd::LfoRecord& lfo) const noexcept
{
    if (lfo.sync)
        return (blockTempo / 60.0) / divisionBeats[std::clamp (lfo.div, 0, 11)];
    // Exponential from 0.015 Hz at 0 to about 30 Hz at 99.
    return 0.015 * std::exp (0.07677677 * lfo.freq);
}

gwnd::WavePtr GullwindAudioProcessor::waveForLayer (int index) noexcept
{
    // In realtime a missing wave comes back as null at once; startLayer turns that into a silent
    // layer and raises waveMissing.
    auto wave = waveBank.getWave (index);
    if (wave != nullptr || ! isNonRealtime())
        return wave;
    // Rendering offline: the wave is asked for here and waited for, so no
    // layer stays silent for want of a message-thread round trip.
    return waveBank.requestAndWait (index, buildWaitGivenUp);
}

void GullwindAudioProcessor::noteOn (int note, float velocity) noexcept
{
    if (record.voiceMode == 1)
    {
        // Removing the key first keeps it in the list once and moves a repeated key to the back,
        // which is the newest place.
        heldNotes.erase (std::remove (heldNotes.begin(), heldNotes.end(), note), heldNotes.end());
        // At full capacity the oldest key is dropped, so the push_back does not have to grow the
        // vector on the audio thread.
        if (heldNotes.size() >= heldNotes.capacity() && ! heldNotes.empty())
            heldNotes.erase (heldNotes.begin());
        heldNotes.push_back (note);
        auto& v = voices[0];
        // Legato applies only while the previous key is still down; a voice that is merely ringing
        // out is retriggered.
        startVoice (v, note, velocity, record.legato && v.active && v.gate);
        return;
    }

    // The search goes from least to most audible loss: the same note already let go, a free voice,
    // the oldest voice without its key, and last the oldest of all. Voices kept up by the pedal or
    // hold have gate false too, so they are taken before voices whose keys are down.
    Voice* chosen = nullptr;
    for (auto& v : voices)
        if (v.active && v.note == note && ! v.gate)
        {
            chosen = &v;
            break;
        }
    if (chosen == nullptr)
        for (auto& v : voices)
            if (! v.active)
            {
                chosen = &v;
                break;
            }
    if (chosen == nullptr)
        for (auto& v : voices)
            if (! v.gate && (chosen == nullptr || v.stamp < chosen->stamp))
                chosen = &v;
    if (chosen == nullptr)
        for (auto& v : voices)
            if (chosen == nullptr || v.stamp < chosen->stamp)
                chosen = &v;
    startVoice (*chosen, note, velocity, false);
}

void GullwindAudioProcessor::noteOff (int note) noexcept
{
    if (record.voiceMode == 1)
    {
        heldNotes.erase (std::remove (heldNotes.begin(), heldNotes.end(), note), heldNotes.end());
        auto& v = voices[0];
        // Letting go of a key that is not the sounding one only takes it off the list.
        if (v.active && v.note == note)
        {
            // Falls back to the newest key still down, at the velocity already sounding: with 60
            // then 64 held, releasing 64 returns to 60. With legato on this only changes the
            // pitch, otherwise the note starts again.
            if (heldNotes.empty())
                releaseVoice (v);
            else
                startVoice (v, heldNotes.back(), v.velocity, record.legato);
        }
        // Voices a program played polyphonically before it turned mono end with their keys.
        for (size_t i = 1; i < voices.size(); ++i)
            if (voices[i].active && voices[i].gate && voices[i].note == note)
                releaseVoice (voices[i]);
        return;
    }
    for (auto& v : voices)
        if (v.active && v.gate && v.note == note)
            releaseVoice (v);
}

// The gate drops in every case, so stealing and legato see the key as up even while hold or the
// pedal keeps the envelopes from releasing.
void GullwindAudioProcessor::releaseVoice (Voice& voice) noexcept
{
    voice.gate = false;
    // Checked before the pedal, so a note kept by hold is not marked as sustained.
    if (record.hold)
        return;
    if (sustainPedal)
    {
        voice.sustained = true;
        return;
    }
    voice.pitchEnv.release();
    for (auto& layer : voice.layers)
    {
        if (! layer.active)
            continue;
        // A layer still waiting out its delay has made no sound, so it is dropped rather than
        // released.
        if (layer.delayLeft > 0)
        {
            layer.active = false;
            continue;
        }
        layer.filterEnv.release();
        layer.ampEnv.release();
    }
}

void GullwindAudioProcessor::startVoice (Voice& voice, int note, float velocity, bool legato) noexcept
{
    // Has to be read before active is set below, since both the glide and the legato test depend
    // on the earlier state.
    const bool wasActive = voice.active;
    voice.note = note;
    voice.velocity = velocity;
    voice.active = voice.gate = true;
    voice.sustained = false;
    // A rising number that gives voice age for stealing and also varies the LFO random seeds from
    // note to note.
    voice.stamp = ++noteCounter;
    voice.targetPitch = (float) note;
    // A free voice, or any voice without glide, jumps to the note. Otherwise the old pitch stays
    // and renderVoice moves it towards targetPitch, also when a polyphonic voice is reused.
    if (! wasActive || record.porta == 0)
        voice.pitch = (float) note;
    // Legato leaves the envelopes, LFOs, waves and layer gain running. The new velocity still
    // reaches the filter, because renderVoice reads it from the voice.
    if (legato && wasActive)
        return;

    auto& pe = voice.pitchEnv;
    pe.startLevel = (float) record.pegStart;
    pe.peakLevel = (float) record.pegAttack;
    // Knee and sustain at zero bring the pitch back to the played note after the decay.
    pe.kneeLevel = pe.sustainLevel = 0.0f;
    pe.endLevel = (float) record.pegRelease;
    pe.attackTime = panelTime ((float) record.pegAttackT);
    pe.decayTime = panelTime ((float) record.pegDecayT);
    pe.settleTime = 0.0f;
    pe.releaseTime = panelTime ((float) record.pegReleaseT);
    pe.start();

    for (int li = 0; li < 2; ++li)
    {
        auto& layer = voice.layers[li];
        // Cleared before the mode test, so a reused voice does not keep an old second layer. If
        // neither layer starts, the first chunk of renderVoice frees the voice.
        layer.active = false;
        if (li == 1 && record.mode != 1)
            continue;
        // A wave not built yet leaves the layer silent for this note.
        startLayer (voice, li);
    }
}

void GullwindAudioProcessor::startLayerEnvelopes (LayerVoice& layer) noexcept
{
    layer.filterEnv.start();
    layer.ampEnv.start();
}

// Returns true only when the layer is ready to render. Each early return leaves it inactive, as
// startVoice has already cleared the flag.
bool GullwindAudioProcessor::startLayer (Voice& voice, int li) noexcept
{
    auto& layer = voice.layers[li];
    const auto& r = record.layers[li];
    layer.waveIndex = -1;
    // Velocity 0.5 becomes 64. The lower bound of 1 keeps the softest notes inside ranges that
    // begin at 1.
    const int kv = std::clamp ((int) std::lround (voice.velocity * 127.0f), 1, 127);
    if (kv < r.velLo || kv > r.velHi)
        return false;

    // With a split of 64, velocity 63 takes the low wave and 64 the high one; with a split of 1
    // the low wave is not reached.
    const bool low = kv < r.velSw;
    const int index = low ? r.loWave : r.hiWave;
    layer.level = (float) (low ? r.loLvl : r.hiLvl);
    layer.reverse = low ? r.loRev : r.hiRev;
    layer.skipAttack = low ? r.loOfs : r.hiOfs;

    auto wave = waveForLayer (index);
    if (wave == nullptr)
    {
        // The index is kept only when its wave was missing; otherwise it stays at -1.
        layer.waveIndex = index;
        waveMissing.store (true, std::memory_order_relaxed);
        return false;
    }

    // Pitch in semitones, pivoting on note 60. Slope 10 is one semitone per key and octave 2 is no
    // shift, so note 72 with tune 50 gives 72.5. renderVoice repeats this sum with the modulations
    // added.
    const float p0 = r.pSlope * (voice.note - 60) * 0.1f + 60.0f + (float) ((r.octave - 2) * 12 + r.transpose)
                     + r.tune * 0.01f;
    layer.player.start (std::move (wave), p0, layer.skipAttack, layer.reverse);
    if (layer.player.isFinished())
        return false;

    // Sensitivity 0 makes the exponent 0, so velocity has no effect; 99 makes it cubic. At 50 a
    // velocity of 0.5 gives about 0.35.
    layer.gain = std::pow (std::max (voice.velocity, 0.01f), 3.0f * r.aVel / 99.0f) * (layer.level / 127.0f)
                 * (r.aLvl / 127.0f);
    // Constant-power pan scaled so the centre is about 1.0 on both sides; hard left is 1.414 and
    // 0.
    const float a = std::clamp (r.aPan / 63.0f, -1.0f, 1.0f);
    const float angle = (a + 1.0f) * 3.14159265f / 4.0f;
    layer.panLeft = 1.414f * std::cos (angle);
    layer.panRight = 1.414f * std::sin (angle);

    layer.filter.type = r.fType;
    layer.filter.clear();
    layer.delayLeft = (int) (r.delay * 0.001 * sampleRate);
    layer.lastPitch = p0;

    auto& fe = layer.filterEnv;
    fe.startLevel = (float) r.fegStart;
    fe.peakLevel = (float) r.fegAttack;
    fe.kneeLevel = (float) r.fegBreak;
    fe.sustainLevel = (float) r.fegSustain;
    fe.endLevel = (float) r.fegRelease;
    fe.attackTime = panelTime ((float) r.fegAttackT);
    fe.decayTime = panelTime ((float) r.fegDecayT);
    fe.settleTime = panelTime ((float) r.fegSlopeT);
    fe.releaseTime = panelTime ((float) r.fegReleaseT);
    // Clears whatever stage an earlier note left. The envelopes start below when there is no
    // delay, otherwise in renderVoice when the delay runs out.
    fe.stage = gwnd::Envelope::idle;

    auto& ae = layer.ampEnv;
    ae.startLevel = (float) r.aegStart;
    ae.peakLevel = (float) r.aegAttack;
    ae.kneeLevel = (float) r.aegBreak;
    ae.sustainLevel = (float) r.aegSustain;
    ae.endLevel = 0.0f;
    ae.attackTime = panelTime ((float) r.aegAttackT);
    ae.decayTime = panelTime ((float) r.aegDecayT);
    ae.settleTime = panelTime ((float) r.aegSlopeT);
    // The macro shifts the release by up to 37.8 panel units: release 30 with the macro at -63
    // gives -7.8, which is taken as instant.
    const float releaseUnits = record.rtRelease * 0.6f + (float) r.aegReleaseT;
    ae.releaseTime = releaseUnits < 0.0f ? 0.0f : panelTime (std::min (releaseUnits, 99.0f));
    ae.stage = gwnd::Envelope::idle;
    if (layer.delayLeft == 0)
        startLayerEnvelopes (layer);

    for (int k = 0; k < 2; ++k)
    {
        const auto& settings = r.lfo[k];
        auto& lfo = layer.lfo[k];
        lfo.shape = std::clamp (settings.wave, 0, 17);
        lfo.frequency = (float) lfoRate (settings);
        lfo.fadeTime = panelTime ((float) settings.fade);
        lfo.delayTime = panelTime ((float) settings.delay);
        lfo.offset = settings.ofs / 99.0f;
        // Layer, LFO and note number all enter the seed, so the random shapes differ between them;
        // the unsigned arithmetic wraps by design of the type.
        lfo.randomState = (std::uint32_t) li * 81006u + (std::uint32_t) k * 40503u - (std::uint32_t) voice.stamp * 1640531535u;
        // Must be set before reset, which takes the start phase only when it is true. Without key
        // sync the phase comes from the shared global LFO.
        lfo.restart = true;
        lfo.reset (settings.key ? 0.0f : globalLfoPhase[li][k]);
    }

    // The first chunk ramps up from silence.
    layer.lastAmp = 0.0f;
    layer.targetAmp = 0.0f;
    layer.active = true;
    return true;
}

// Adds to what the buffers already hold; they are not cleared here.
void GullwindAudioProcessor::renderVoices (float* left, float* right, int numSamples) noexcept
{
    if (numSamples <= 0)
        return;
    for (auto& voice : voices)
        if (voice.active)
            renderVoice (voice, left, right, numSamples);
}

void GullwindAudioProcessor::renderVoice (Voice& voice, float* left, float* right, int numSamples) noexcept
{
    // One-pole glide with a time constant of 0.35 times the panel time, so about 94% of the
    // distance is covered in that time. Glide 50 is about 0.18 s, which at 48 kHz makes k about
    // 0.0052 per chunk.
    const float glideSeconds = panelTime ((float) record.porta);
    const float k = record.porta < 1 || glideSeconds <= 0.0f
                        ? 1.0f
                        : 1.0f - std::exp (-16.0f / (0.35f * glideSeconds * (float) sampleRate));
    const int layerCount = record.mode == 1 ? 2 : 1;

    for (int start = 0; start < numSamples; start += controlChunk)
    {
        const int length = std::min (controlChunk, numSamples - start);
        const float dt = (float) (length / sampleRate);
        voice.pitch += (voice.targetPitch - voice.pitch) * k;
        const float pitchEnvelope = voice.pitchEnv.next (dt);
        bool alive = false;

        for (int li = 0; li < layerCount; ++li)
        {
            auto& layer = voice.layers[li];
            const auto& r = record.layers[li];
            if (! layer.active)
                continue;

            int offset = 0;
            // A delay of 40 samples counts down to 24, then 8, and the third chunk starts the
            // layer at its sample 8. A waiting layer counts as alive, or the voice would be freed
            // before it sounds.
            if (layer.delayLeft > 0)
            {
                if (layer.delayLeft > length)
                {
                    layer.delayLeft -= length;
                    alive = true;
                    continue;
                }
                offset = layer.delayLeft;
                layer.delayLeft = 0;
                startLayerEnvelopes (layer);
                // The key may have gone up during the delay while hold or the pedal kept the
                // layer; if nothing keeps it now, it goes straight into release.
                if (! voice.gate && ! voice.sustained && ! record.hold)
                {
                    layer.filterEnv.release();
                    layer.ampEnv.release();
                }
            }

            const float l1 = layer.lfo[0].next (dt);
            const float l2 = layer.lfo[1].next (dt);
            const float f = layer.filterEnv.next (dt);
            const float a = layer.ampEnv.next (dt);

            float s = r.pSlope * (voice.pitch - 60.0f) * 0.1f + 60.0f + (float) ((r.octave - 2) * 12 + r.transpose)
                      + r.tune * 0.01f + bendOffset + r.pegInt * pitchEnvelope + (r.l1Pitch * l1 + r.l2Pitch * l2) * 0.1f;
            // A non-finite sum falls back to the last good pitch, so it does not reach the
            // player's increment.
            s = std::isfinite (s) ? s : layer.lastPitch;
            layer.lastPitch = s;
            layer.increment = layer.player.incrementFor (s, sampleRate, std::numeric_limits<double>::max());

            // Full keytrack adds 0.8777 units per key, 10.5 per octave, which cutoffHz turns into
            // a doubling of the frequency.
            const float keytrack = r.fKt / 99.0f * 0.8777f * (voice.note - 60);
            // The macro scales the filter envelope depth from 0 at -63 through 1 at 0 to 2 at 63.
            const float e = 1.0f + record.rtEgInt / 63.0f;
            const float cutoffA = record.rtCutoff * 0.8f + r.fA + keytrack + r.fEgA * e * f + r.fVelA * voice.velocity * 0.6f
                                  + (r.fL1A * l1 + r.fL2A * l2) * 0.5f;
            const float cutoffB = r.fEgB * e * f + r.fB + keytrack;
            const float q = std::clamp ((record.rtReso * 0.8f + r.fRes) / 99.0f, 0.0f, 1.0f);
            layer.filter.setup (cutoffHz (cutoffA), cutoffHz (cutoffB), q, sampleRate);

            const float level = std::clamp (a, 0.0f, 1.0f);
            // Squaring the envelope makes half level a quarter of the gain. One LFO at full depth
            // swings the gain between 0.5 and 1.5, and the floor at 0 prevents a phase flip.
            const float target = level * level * layer.gain * std::max (0.0f, 1.0f + (r.aL1 * l1 + r.aL2 * l2) * 0.5f / 99.0f);
            // 0.3 dB per step, from +3 dB at 99; 89 is unity.
            const float trim = std::pow (10.0f, ((r.fTrim - 99) * 0.3f + 3.0f) / 20.0f);
            const int count = length - offset;
            // The ramp reaches the target on the last sample, which avoids steps between chunks. A
            // single remaining sample takes the target directly.
            const float step = count >= 2 ? (target - layer.lastAmp) / (float) count : 0.0f;
            float amp = count >= 2 ? layer.lastAmp : target;
            float* outL = left + start;
            float* outR = right + start;
            for (int i = offset; i < length; ++i)
            {
                amp += step;
                const float x = layer.player.next (layer.increment) * trim;
                const float y = layer.filter.process (x) * amp;
                outL[i] += y * layer.panLeft;
                outR[i] += y * layer.panRight;
            }
            layer.lastAmp = target;
            layer.targetAmp = target;

            // The envelope has to be idle as well as quiet, so a layer sustaining at zero or muted
            // for a moment by an LFO stays alive.
            if (layer.player.isFinished() || (layer.ampEnv.isIdle() && target < 0.00001f))
                layer.active = false;
            else
                alive = true;
        }

        if (! alive)
        {
            voice.active = false;
            return;
        }
    }
}
} // namespace brvl_gullwind
