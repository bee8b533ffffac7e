// The stage types computed on the canvas side: the voice (pitch and voice
// sources), the amplifier, the modulation connection and the macros.

#include "hosted/lumaro/modules/StageTypes.h"

#include <cmath>

namespace brvl_lumaro::stages
{
namespace
{
// (2^(-s x) - 1) / (2^(-s) - 1) in natural-exponent form: Lumaro's power curve.
float powerCurve (float x, float s)
{
    // This is 1 / ln 2, so exp2 (-s * k) equals e^-s. The curve keeps 0 and 1 in place and bends
    // between them: s = 2 lifts x = 0.5 to about 0.73.
    constexpr float k = 1.442695f;
    const float denominator = std::exp2 (-s * k) - 1.0f;
    // At s = 0 the divisor is 0 and the curve is the straight line x.
    return denominator != 0.0f ? (std::exp2 (-s * x * k) - 1.0f) / denominator : x;
}
} // namespace

//==============================================================================
template <int mono>
VoiceStage<mono>::VoiceStage()
{
    // Parameters are looked up by name once, so the audio code only uses indices. With mono == 0
    // notes arrive per voice through noteOn and noteOff; otherwise handleMidi fills record 0,
    // which process reads.
    const auto& d = voiceStageInfo (mono);
    timeIndex = d.findParam ("portamento_time");
    slopeIndex = d.findParam ("portamento_slope");
    forceIndex = d.findParam ("portamento_force");
    scaleIndex = d.findParam ("portamento_scale");
    bendIndex = d.findParam ("pitch_bend_range");
    tuneIndex = d.findParam ("voice_tune");
    transposeIndex = d.findParam ("voice_transpose");
}

template <int mono>
void VoiceStage<mono>::reset()
{
    for (auto& r : records)
    {
        // The random value survives a reset and changes only with the next note.
        const float keep = r.random;
        r = Record();
        r.random = keep;
    }
    lastNote = -1.0f;
    heldCount = 0;
    heldNoteCount = 0;
}

template <int mono>
void VoiceStage<mono>::startNote (Record& r, int note)
{
    ++heldCount;
    r.note = (float) note;
    r.held = true;
    // Must be read before lastNote is overwritten. The first note after a reset has no predecessor
    // (-1) and starts at its own pitch.
    r.glideStart = lastNote >= 0.0f ? lastNote : (float) note;
    lastNote = (float) note;
    // heldCount already includes this note. Unless glide is forced, a lone note starts finished at
    // 1, and one that overlaps another starts at 0 and glides.
    r.glideProgress = param (forceIndex) < 0.5f && heldCount <= 1 ? 1.0f : 0.0f;
    // Makes the next compute work out the pitch at once instead of up to 31 samples later.
    r.counter = 0;
    r.random = juce::jmin (0.9999999f, rng.nextFloat());
}

template <int mono>
void VoiceStage<mono>::noteOn (int voice, int note, bool)
{
    if (mono == 0 && voice >= 0 && voice < maxVoices)
        startNote (records[(size_t) voice], note);
}

template <int mono>
void VoiceStage<mono>::setVelocity (int voice, float velocity)
{
    if (mono == 0 && voice >= 0 && voice < maxVoices)
        records[(size_t) voice].velocity = velocity;
}

template <int mono>
void VoiceStage<mono>::noteOff (int voice)
{
    if (mono != 0 || voice < 0 || voice >= maxVoices)
        return;
    auto& r = records[(size_t) voice];
    // The flag keeps a repeated note off from lowering heldCount twice.
    if (r.held)
    {
        r.held = false;
        heldCount = juce::jmax (heldCount - 1, 0);
    }
}

template <int mono>
void VoiceStage<mono>::handleMidi (const juce::MidiMessage& m)
{
    if (mono == 0)
        return;
    const auto remove = [this] (int note) {
        int w = 0;
        for (int i = 0; i < heldNoteCount; ++i)
            if (heldNotes[i] != note)
                heldNotes[w++] = heldNotes[i];
        heldNoteCount = w;
    };
    if (m.isNoteOn())
    {
        const int note = m.getNoteNumber();
        // Removing the note first moves a repeated one to the end and keeps the list free of
        // duplicates, so the 128 MIDI notes always fit.
        remove (note);
        if (heldNoteCount < 128)
            heldNotes[heldNoteCount++] = note;
        // One less than the list, because startNote counts the new note itself. A second held key
        // gives 1 here and 2 there, so it glides.
        heldCount = heldNoteCount - 1;
        startNote (records[0], note);
        records[0].velocity = (float) m.getVelocity() / 127.0f;
    }
    else if (m.isNoteOff())
    {
        // A release only updates the held notes; record 0 keeps its pitch. JUCE also reports a
        // note on with velocity 0 as a note off.
        remove (m.getNoteNumber());
        heldCount = heldNoteCount;
    }
}

template <int mono>
void VoiceStage<mono>::compute (Record& r, StereoFrame* out)
{
    // The glide advances once in 32 samples, and the pitch is held in between.
    if (r.counter == 0)
    {
        // The parameter is a power of two in seconds: -10 gives just under 0.001 and so no glide.
        // The negated test sends NaN the same way.
        float t = std::exp2 (param (timeIndex));
        if (! (t > 0.001f))
        {
            r.pitch = r.note;
            r.glideProgress = 1.0f;
        }
        else
        {
            // Scaled time is meant per octave: 24 semitones take twice as long. Repeating the same
            // note gives t = 0, which the next line turns into a full step.
            if (param (scaleIndex) >= 0.5f)
                t = std::abs (r.note - r.glideStart) / 12.0f * t;
            // The share of the glide covered by 32 samples. At 0.5 s and 48000 Hz it is about
            // 0.00133, or 750 steps.
            const float step = t > 0.0f ? (float) (32.0 / ((double) t * sampleRate)) : 1.0f;
            r.glideProgress = juce::jlimit (0.0f, 1.0f, r.glideProgress + step);
            const float s = param (slopeIndex);
            const float g = std::abs (s) < 0.01f ? r.glideProgress : powerCurve (r.glideProgress, s);
            r.pitch = r.glideStart + (r.note - r.glideStart) * g;
        }
    }
    if (++r.counter >= 32)
        r.counter = 0;
    const float bend = controllers != nullptr ? controllers->bend : 0.0f;
    const float total = param (bendIndex) * bend + r.pitch + param (tuneIndex) + param (transposeIndex);
    const float octave = r.note / 12.0f;
    // Ten outputs in fixed order, so out must hold ten frames. The fourth is the place within the
    // octave: note 66 gives 5.5 and so 0.5. A centred bend gives 0.5 in the seventh.
    const float values[] = { total - r.note,
                             r.velocity,
                             total / 127.0f,
                             octave - std::floor (octave),
                             controllers != nullptr ? controllers->pressure : 0.0f,
                             controllers != nullptr ? controllers->modWheel : 0.0f,
                             bend * 0.5f + 0.5f,
                             r.random,
                             0.0f,
                             0.0f };
    for (int k = 0; k < 10; ++k)
        out[k] = { values[k], values[k] };
}

template <int mono>
void VoiceStage<mono>::process (const StereoFrame*, StereoFrame* out)
{
    compute (records[0], out);
}

template <int mono>
void VoiceStage<mono>::processVoice (int voice, const StereoFrame*, StereoFrame* out)
{
    compute (records[(size_t) juce::jlimit (0, maxVoices - 1, voice)], out);
}

// The template bodies live in this source file, so the two variants must be instantiated here for
// other code to link.
template class VoiceStage<0>;
template class VoiceStage<1>;

//==============================================================================
AmpStage::AmpStage()
{
    trackIndex = ampStageInfo().findParam ("velocity_track");
    amplitudeIndex = ampStageInfo().findParam ("voice_amplitude");
}

int AmpStage::voiceLimit() const
{
    if (voicesParamIndex < 0 || voicesParamIndex >= (int) knobs.size())
        return maxVoices;
    const float v = knobs[(size_t) voicesParamIndex];
    // Checked for NaN and infinity and limited before the conversion: 6.9 gives 6 and 0.4 gives 1.
    return std::isfinite (v) ? (int) juce::jlimit (1.0f, 24.0f, v) : maxVoices;
}

void AmpStage::reset()
{
    limiter.reset();
    fade.reset();
    records.fill (Record());
}

void AmpStage::noteOn (int voice, int, bool retrigger)
{
    if (voice < 0 || voice >= maxVoices)
        return;
    // The limit is read again on each note event and voice reset, so a turned voices knob takes
    // effect there.
    limiter.setVoiceCount (voiceLimit());
    limiter.noteOn (voice);
    fade.gates[voice] = true;
    // A fresh note starts directly at its own gain instead of sliding from that of the voice's
    // last note; a retrigger keeps the ramp.
    if (! retrigger)
    {
        records[(size_t) voice].counter = 0;
        records[(size_t) voice].jump = true;
    }
}

void AmpStage::setVelocity (int voice, float velocity)
{
    if (voice >= 0 && voice < maxVoices)
        records[(size_t) voice].velocity = velocity;
}

void AmpStage::noteOff (int voice)
{
    if (voice < 0 || voice >= maxVoices)
        return;
    limiter.setVoiceCount (voiceLimit());
    if (limiter.isHeld (voice))
        limiter.noteOff (voice);
    fade.gates[voice] = false;
}

// Clears the limiter and fade state only. The record with velocity and gain ramp stays.
void AmpStage::resetVoice (int voice)
{
    if (voice < 0 || voice >= maxVoices)
        return;
    limiter.setVoiceCount (voiceLimit());
    limiter.resetVoice (voice);
    limiter.restoreGain (voice);
    fade.gains[voice] = 0.0f;
    fade.gates[voice] = false;
    fade.levels[voice] = 1.0f;
}

void AmpStage::processVoice (int voice, const StereoFrame* in, StereoFrame* out)
{
    if (voice < 0 || voice >= maxVoices)
    {
        out[0] = out[1] = {};
        return;
    }
    auto& r = records[(size_t) voice];
    if (r.counter == 0)
    {
        const float t = trackIndex >= 0 ? getParamValue (trackIndex) : 0.0f;
        const float a = amplitudeIndex >= 0 ? getParamValue (amplitudeIndex) : 1.0f;
        // Velocity 0.5 with tracking 0.5 gives 0.75 of the amplitude; tracking 0 ignores velocity.
        const float target = a * ((r.velocity - 1.0f) * t + 1.0f);
        r.gainFrom = r.jump ? target : r.gainTo;
        r.gainTo = target;
        r.jump = false;
    }
    ++r.counter;
    // The counter runs from 1 to 32 here and 32 * 0.03125 is 1, so each ramp ends exactly on its
    // target and the next one starts there without a step.
    const float g = r.gainFrom + (r.gainTo - r.gainFrom) * (float) r.counter * 0.03125f;
    if (r.counter >= 32)
        r.counter = 0;
    // Without an envelope on the third input, the built-in fade opens and closes the voice by its
    // gate.
    const float env = inputConnected[2] ? in[2].left : fade.next (voice, false, 1.0f, sampleRate);
    const float limit = limiter.gain (voice, sampleRate);
    const float eg = env * g;
    // Envelope and gain are squared together, so 0.5 becomes 0.25; the limiter's gain is applied
    // unsquared.
    float h = limit * eg * eg;
    if (! std::isfinite (h))
        h = 0.0f;
    out[0] = { in[0].left * h, in[0].right * h };
    out[1] = { in[1].left * h, in[1].right * h };
}

//==============================================================================
ModStage::ModStage() { curve.initLinear(); curve.render(); }

float ModStage::shape (float v)
{
    if (! std::isfinite (v))
        v = 0.0f;
    int expected = 0;
    // Tries the lock once and never waits. If restoreExtraState holds it, this value passes on
    // without the curve.
    if (curveLock.compare_exchange_strong (expected, 1, std::memory_order_acquire))
    {
        if (! curve.isLinear())
        {
            const int n = curve.getResolution();
            const float scaled = (float) n * v;
            const float c = scaled < 0.0f ? 0.0f : juce::jmin ((float) n, scaled);
            // Capped at n - 1 so that even v = 1 reads no further than table[n + 2].
            const int i = juce::jlimit (0, n - 1, (int) c);
            const float t = c - (float) i, h = t * 0.5f, f = h * t, d = f * t;
            const float* table = curve.getTable();
            // A cubic through four neighbours, where table[i + 1] is the curve at point i. Halfway
            // between points the weights are -1/16, 9/16, 9/16 and -1/16, so it can overshoot and
            // is limited below.
            const float y = (3.0f * d - 5.0f * f + 1.0f) * table[i + 1] + (2.0f * f - d - h) * table[i]
                            + (4.0f * f + h - 3.0f * d) * table[i + 2] + (d - f) * table[i + 3];
            v = juce::jlimit (-1.0f, 1.0f, y);
        }
        curveLock.store (0, std::memory_order_release);
    }
    const float a = juce::jlimit (-1.0f, 1.0f, getParamValue (0));
    const float p = getParamValue (1);
    const float b = getParamValue (2) >= 0.5f ? 1.0f : 0.0f;
    // Almost no power: a plain scale, which avoids the curve's tiny divisor. In bipolar mode with
    // amount 0.8, v = 1 gives 0.4 and v = 0 gives -0.4.
    if (std::abs (p) < 0.005f)
        return (v - 0.5f * b) * a;
    // Bipolar mode stretches 0 to 1 into -1 to 1. The curve then works on the size alone and the
    // sign returns at the end, so both halves bend alike.
    const float o = (b + 1.0f) * v - b;
    float r = std::abs (o);
    if (std::abs (p) >= 0.01f)
        r = powerCurve (r, p);
    const float result = (1.0f - 0.5f * b) * r * a;
    return o < 0.0f ? -result : result;
}

void ModStage::process (const StereoFrame* in, StereoFrame* out)
{
    const float v = shape (in[0].left);
    out[0] = { v, v };
}

void ModStage::processVoice (int, const StereoFrame* in, StereoFrame* out) { process (in, out); }

juce::String ModStage::saveExtraState() const
{
    return curve.isLinear() ? juce::String() : juce::String (curve.stateToJson().dump());
}

void ModStage::restoreExtraState (const juce::String& text)
{
    // Parsed before the lock is taken, to hold it only briefly. With exceptions off, bad text
    // yields a discarded value, and the curve becomes linear.
    const auto data = nlohmann::json::parse (text.toStdString(), nullptr, false);
    spinLock (curveLock);
    if (! (LineGenerator::isValidJson (data) && curve.jsonToState (data)))
        curve.initLinear();
    // The table must be rebuilt before the lock is released, or shape could read it half written.
    curve.render();
    curveLock.store (0, std::memory_order_release);
}

//==============================================================================
void MacrosStage::process (const StereoFrame*, StereoFrame* out)
{
    for (int i = 0; i < 4 && i < (int) knobs.size(); ++i)
    {
        const float v = getParamValue (i);
        out[i] = { v, v };
    }
}
} // namespace brvl_lumaro::stages
