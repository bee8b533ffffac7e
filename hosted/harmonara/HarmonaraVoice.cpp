/*
 * Renders one note into a mono scratch buffer and adds that to the host's buffer in nested steps:
 * a block splits into pieces, and a piece into chunks that share one LFO value. Source and LFO
 * settings arrive through applySettings; startNote only restarts the LFO's phase and fade and
 * triggers the engines. prepare has to run first, since the scratch buffer and formant table come
 * from it and nothing sounds without them.
 */
#include "hosted/harmonara/HarmonaraVoice.h"

#include <cmath>

namespace brvl_harmonara
{
HarmonaraVoice::HarmonaraVoice() : random (juce::Random::getSystemRandom().nextInt64()) {}

bool HarmonaraVoice::canPlaySound (juce::SynthesiserSound* sound)
{
    return dynamic_cast<HarmonaraSound*> (sound) != nullptr;
}

float HarmonaraVoice::bendRatioFor (int wheel) noexcept
{
    // 8192 is the wheel's centre and gives a ratio of 1; 0 gives 2^(-2/12), about 0.891, and 16383
    // stops just short of +2 semitones.
    const float bend = (float) (wheel - 8192) / 8192.0f;
    return std::exp2 (2.0f * bend / 12.0f);
}

void HarmonaraVoice::prepare (double sampleRate, const FormantTable* table)
{
    for (auto& e : engines)
        e.prepare (sampleRate);
    lfoSampleRate = sampleRate > 0.0 ? sampleRate : 44100.0;
    if (scratch.getNumChannels() != 1 || scratch.getNumSamples() != voiceScratchSamples)
        scratch.setSize (1, voiceScratchSamples);
    formant = table;
}

void HarmonaraVoice::applySettings (const SourceSettings& source1, const SourceSettings& source2,
                                    const LfoSettings& settings) noexcept
{
    engines[0].apply (source1);
    engines[1].apply (source2);
    lfo = settings;
}

void HarmonaraVoice::startNote (int midiNote, float velocity, juce::SynthesiserSound*, int pitchWheel)
{
    // The wheel may already be off centre when a note begins, so its ratio is taken over here; no
    // wheel event need follow.
    pitchWheelMoved (pitchWheel);
    lfoPhase = 0.0f;
    lfoElapsed = 0.0f;
    const auto frequency = (float) (440.0 * std::pow (2.0, (midiNote - 69) / 12.0));
    const float gain = velocityGainFor (velocity);
    engines[0].noteOn (frequency, gain);
    engines[1].noteOn (frequency, gain);
}

void HarmonaraVoice::stopNote (float, bool allowTailOff)
{
    // With a tail the note stays current; renderNextBlock clears it once both engines have fallen
    // silent.
    if (allowTailOff)
    {
        engines[0].noteOff();
        engines[1].noteOff();
        return;
    }
    engines[0].reset();
    engines[1].reset();
    clearCurrentNote();
}

void HarmonaraVoice::pitchWheelMoved (int wheel)
{
    const float ratio = bendRatioFor (wheel);
    engines[0].bendRatio = ratio;
    engines[1].bendRatio = ratio;
}

void HarmonaraVoice::renderPiece (int numSamples) noexcept
{
    float* out = scratch.getWritePointer (0);
    juce::FloatVectorOperations::clear (out, numSamples);
    if (formant == nullptr)
        return;
    for (int o = 0; o < numSamples; o += maxChunk)
    {
        const int chunk = std::min (maxChunk, numSamples - o);
        // At 48000 Hz, 32 samples are 0.00067 s, so a 4 Hz LFO moves 0.0027 of a cycle per chunk.
        const float dt = (float) chunk / (float) lfoSampleRate;
        const float before = lfoPhase;
        lfoElapsed += dt;
        lfoPhase += dt * lfo.rate;
        while (lfoPhase >= 1.0f)
            lfoPhase -= 1.0f;
        if (! (lfoPhase >= 0.0f)) // a rate that is not finite
            lfoPhase = 0.0f;

        const float p = lfoPhase;
        float h = 0.0f;
        switch (lfo.shape)
        {
            case 0: h = 4.0f * std::abs (p - 0.5f) - 1.0f; break;
            case 1: h = 2.0f * p - 1.0f; break;
            case 2: h = p < 0.5f ? 1.0f : -1.0f; break;
            case 3:
                // A phase below the previous one means the cycle wrapped, and only then is a new
                // level drawn from -1 up to 1.
                if (p < before)
                    lfoHeld = 2.0f * std::min (random.nextFloat(), 0.9999999f) - 1.0f;
                h = lfoHeld;
                break;
            default: break;
        }
        const float fade = lfo.delay <= 0.0f ? 1.0f : juce::jlimit (0.0f, 1.0f, lfoElapsed / lfo.delay);
        const float value = fade * h;
        const float vibratoRatio = std::exp2 (value * lfo.vibrato / 12.0f);
        // With tremolo 0.6 the gain is 1 at an LFO value of 1, 0.7 at 0 and 0.4 at -1.
        const float tremoloGain = 1.0f - lfo.tremolo * 0.5f * (1.0f - value);
        const float filterOctaves = value * lfo.filterDepth;
        engines[0].renderChunk (out + o, chunk, *formant, vibratoRatio, tremoloGain, filterOctaves);
        engines[1].renderChunk (out + o, chunk, *formant, vibratoRatio, tremoloGain, filterOctaves);
    }
}

void HarmonaraVoice::renderNextBlock (juce::AudioBuffer<float>& output, int startSample, int numSamples)
{
    if (! engines[0].isSounding() && ! engines[1].isSounding())
    {
        if (getCurrentlyPlayingNote() >= 0)
            clearCurrentNote();
        return;
    }
    if (scratch.getNumSamples() < 1)
        return; // never prepared
    const int piece = std::min (scratch.getNumSamples(), voiceScratchSamples);
    // A block of 10000 samples goes out as 4096, 4096 and 1808.
    for (int done = 0; done < numSamples; done += piece)
    {
        const int count = std::min (piece, numSamples - done);
        renderPiece (count);
        for (int ch = 0; ch < output.getNumChannels(); ++ch)
            output.addFrom (ch, startSample + done, scratch, 0, 0, count);
    }
    if (! engines[0].isSounding() && ! engines[1].isSounding())
        clearCurrentNote();
}
} // namespace brvl_harmonara
