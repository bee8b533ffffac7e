/*
 * Renders one stereo sample of one voice per call, from pitch and envelopes through oscillators,
 * noise, mixer, filters and amplifier to pan. Envelopes run first, since the matrix takes them as
 * sources; the matrix values in d then steer the later stages. Envelope times are themselves
 * destinations, so they use the values kept from the previous sample, stored at the very end. The
 * modules are shared by the voices, so their parameters are set for this voice just before it is
 * processed. moduleIn and out are scratch buffers: inputs are zeroed again after use and results
 * copied before the next module runs.
 */
#include "hosted/wavelorn/engine/Curves.h"
#include "hosted/wavelorn/engine/FilterKernels.h"
#include "hosted/wavelorn/engine/LornwaveEnvelopes.h"
#include "hosted/wavelorn/engine/LornwaveOscModule.h"
#include "hosted/wavelorn/engine/VoiceRenderSupport.h"
#include "hosted/wavelorn/engine/WavelornEngine.h"

namespace brvl_wavelorn
{
using namespace voicerender;

float NativeEngine::saturate (int type, float x, int channel, float drive, float noteHz, double sr,
                              EngineVoice& voice) noexcept
{
    // Drive 0 gives a gain of 0.5, drive 0.5 gives 2.83 and drive 1 gives 16.
    const float g = std::exp2 (drive * 5.0f - 1.0f);
    switch (type)
    {
        // The added 0.2 keeps the divisor away from 0 and the curve below unity: at drive 0 an
        // input of 1 yields about 0.48. The next type, without it, maps 1 to exactly 1.
        case 1: return std::tanh (0.35f * g * x) / std::tanh (0.35f * g + 0.2f);
        case 2: return std::tanh (0.7f * g * x) / std::tanh (0.7f * g);
        case 3:
        {
            // The cubic has zero slope at 1.5, so the limit joins it without a corner. There it is
            // 1.5 - 0.5 = 1, and the output peaks at 0.9.
            const float r = juce::jlimit (-1.5f, 1.5f, 0.7f * g * x);
            return (r - r * r * r / 6.75f) * 0.9f;
        }
        case 4: return juce::jlimit (-1.0f, 1.0f, g * x);
        // Rounds to steps of 1/8 between -1 and 1.
        case 5: return std::nearbyint (juce::jlimit (-1.0f, 1.0f, 2.0f * g * x) * 8.0f) * 0.125f;
        // The sine folds loud input back instead of limiting it; the limit stops the angle at 7.2
        // radians, a little over one full turn.
        case 6: return std::sin (juce::jlimit (-6.0f, 6.0f, g * x) * 1.2f);
        case 7: return std::abs (std::tanh (0.8f * g * x)) * 1.6f - 0.5f;
        case 8:
        {
            // The number of steps per unit falls from 4096 at drive 0 to 2 at drive 1, where the
            // output moves in halves.
            const float h = std::exp2 ((1.0f - drive) * 11.0f + 1.0f);
            return std::nearbyint (h * x) / h;
        }
        case 9:
        case 10:
        {
            // Type 9 holds each sample for 1 to 41 samples whatever the note. Type 10 holds for 2
            // % to 32 % of the note's cycle: at 440 Hz, 48 kHz and full drive that is 109.1 x
            // 0.32, so 34 samples. High notes with little drive truncate to 0, which the next line
            // raises to 1.
            int period = type == 9 ? 1 + (int) (40.0f * drive * drive)
                                   : (int) (sr / std::max (noteHz, 20.0f) * (drive * 0.3f + 0.02f));
            period = std::max (1, period);
            return sampleAndHold (voice, channel, x, period);
        }
        case 11:
        case 12:
        case 13:
        case 14:
        {
            // The cutoff runs from 100 Hz at drive 0 to 19 kHz at drive 1. Types 12 and 14 scale
            // it with the note relative to middle C. Types 11 and 12 return the low-pass, 13 and
            // 14 what the low-pass removes.
            float f = std::pow (190.0f, drive) * 100.0f;
            if (type == 12 || type == 14)
                f *= noteHz / 261.6f;
            const float k = onePoleCoefficient (juce::jlimit (5.0f, (float) (0.45 * sr), f), sr);
            const float y = onePoleStep (voice.saturationFilter[channel], x, k);
            return type <= 12 ? y : x - y;
        }
        default: return x;
    }
}

void NativeEngine::renderVoice (int v, const LayerParams& p, float& outLeft, float& outRight, float* d) noexcept
{
    auto& voice = voices[v];
    // The destination values of this voice's previous sample. They are needed because this
    // sample's matrix can't run until the envelopes have their outputs.
    const float* pd = voice.prevDest;
    const float n = (float) voice.note;
    const float u = voice.velocity;
    const auto& base = layerParams[0];
    brimvale::StereoFrame out[1];

    // 1. Glide.
    voice.pitch = p.glideOn ? n + (voice.pitch - n) * p.glideCoefficient : n;
    // How far the gliding pitch still is from the played note, in semitones; 0 without glide. It
    // enters the pitch sums as an offset, because the ratios are relative to the note.
    const float glideOffset = voice.pitch - n;

    // 2. Envelopes: a modulated time goes through the native time curve.
    auto setEnvelope = [&] (brimvale::SynthModule& env, const EnvelopeValues& e, int dest, int cache) {
        auto time = [&] (int k, float raw, float precomputed) {
            const float m = pd[dest + k];
            // Without modulation the time in ms computed beforehand is used, which avoids the
            // curve.
            if (m == 0.0f)
                return precomputed;
            const float x = juce::jlimit (0.0f, 127.0f, m * 127.0f + raw);
            return cachedCurve (voice.envInput[cache + k], voice.envOutput[cache + k], x, curves::envTimeMsNative);
        };
        env.setValueClamped (envelopeIndices[0], time (0, e.attack, e.attackMs));
        env.setValueClamped (envelopeIndices[1], time (1, e.decay, e.decayMs));
        env.setValueClamped (envelopeIndices[2],
                             juce::jlimit (0.0f, 1.0f, juce::jlimit (0.0f, 1.0f, e.sustain / 127.0f) + pd[dest + 2]));
        env.setValueClamped (envelopeIndices[4],
                             juce::jlimit (-1.0f, 1.0f,
                                           pd[dest + 3] * 2.0f + juce::jlimit (-1.0f, 1.0f, (e.slope - 64.0f) / 64.0f)));
        // Release is destination offset 4 but parameter index 3, while slope is offset 3 and index
        // 4. The two orders differ, so they can't be merged into a loop.
        env.setValueClamped (envelopeIndices[3], time (4, e.release, e.releaseMs));
    };
    // 37 and 32 are the ids of the two attack destinations. The cache bases 0 and 5 keep the
    // envelopes' curve caches apart, each using offsets 0, 1 and 4.
    setEnvelope (*module (ampEnvelope), p.envelope[1], 37, 0);
    setEnvelope (*module (filterEnvelope), p.envelope[0], 32, 5);
    VoiceSignals s;
    s.ampEnv = envelopeOutput (*module (ampEnvelope), v, moduleIn);
    s.filterEnv = envelopeOutput (*module (filterEnvelope), v, moduleIn);
    s.env3 = envelopeOutput (*module (envelope3), v, moduleIn);
    s.env4 = envelopeOutput (*module (envelope4), v, moduleIn);
    // The follower replaces the envelope before the matrix runs, so it also acts as the matrix's
    // filter envelope source. The setting comes from layer 0, whichever layer is rendered.
    if (base.followerMode > 0)
        s.filterEnv = juce::jlimit (0.0f, 1.0f, followerValue);

    // 3, 4. LFOs and the matrix.
    runLfosAndMatrix (v, p, s, d);
    const float lfo1 = s.lfo[0], lfo2 = s.lfo[1], lfo3 = s.lfo[2];
    const float filterEnv = s.filterEnv;

    // 5. Pitch.
    const float lfo3Depth = juce::jlimit (0.0f, 1.0f, p.lfo3Amount + d[59]);
    // As used below, 0 to 2 send LFO 3 to the pitch of oscillator 1, both or 2; 3 to 5 do the same
    // for pulse width, and 6 is the sync frequency.
    const int target = p.lfo3Destination;
    const float lfo3Pitch = lfo3Depth * lfo3Depth * lfo3 * 12.0f;
    const float lfo3Pw = lfo3Depth * lfo3 * 0.5f;
    float bend = controllers.pitchBend;
    if (p.bendExponential)
        bend = signedSquare (bend);
    const float common = d[3] * 96.0f + p.transpose + bend * (bend >= 0.0f ? p.bendUp : p.bendDown) + glideOffset;
    // A key follow of 1 adds nothing. With 0, note 72 gets -12 semitones and sounds like note 60,
    // so the pitch stays fixed over the keyboard.
    const float semis1 = signedSquare (amount (d[44], p.lfo1Amount[0])) * lfo1 * 24.0f
                         + (p.keyfollow[0] - 1.0f) * (n - 60.0f) + p.semitone[0] + common
                         + (target == 0 || target == 1 ? lfo3Pitch : 0.0f) + d[6] * 96.0f;
    // The root is undone by the square in semis2, so unmodulated detune comes out exact: 25 cents
    // gives 0.5, then 0.25 semitones. Modulation is added on the root scale, where it acts more
    // finely near 0. The limit keeps detune within one semitone.
    const float detune = juce::jlimit (0.0f, 1.0f, d[11] + std::sqrt (std::max (0.0f, p.fineDetune[1]) / 100.0f));
    const float semis2 = signedSquare (amount (d[13], p.filterEnvToOsc2Pitch)) * filterEnv * 48.0f
                         + detune * detune + p.semitone[1] + (p.keyfollow[1] - 1.0f) * (n - 60.0f) + common
                         + signedSquare (amount (d[45], p.lfo1Amount[1])) * lfo1 * 24.0f
                         + (target == 1 || target == 2 ? lfo3Pitch : 0.0f) + d[10] * 96.0f;
    const float ratio1 = cachedCurve (voice.pitchCache[0], voice.pitchRatio[0], semis1, semitoneRatio);
    const float ratio2 = cachedCurve (voice.pitchCache[1], voice.pitchRatio[1], semis2, semitoneRatio);

    // 6. Oscillator 1.
    const int mode1 = p.oscMode[0], mode2 = p.oscMode[1];
    const bool classic1 = isClassicMode (mode1), classic2 = isClassicMode (mode2);
    const float lfo2Shape = signedSquare (amount (d[52], p.lfo2Amount[0])) * lfo2 * 0.5f;
    const float lfo1Pw = signedSquare (amount (d[46], p.lfo1Amount[2])) * lfo1 * 0.5f;
    const float velPw = u * p.pulseWidthVelocity * 0.5f;
    // Destination 4 is shared: it moves the shape in classic modes and the wavetable index in the
    // others. Destination 8 does the same for oscillator 2.
    const float shape1 =
        juce::jlimit (0.0f, 1.0f, u * p.shapeVelocity[0] * 0.5f + p.shape[0] + lfo2Shape + (classic1 ? d[4] : 0.0f));
    const float shape2 =
        juce::jlimit (0.0f, 1.0f, u * p.shapeVelocity[1] * 0.5f + p.shape[1] + lfo2Shape + (classic2 ? d[8] : 0.0f));
    const float pw1 = juce::jlimit (
        0.0f, 1.0f, p.pulseWidth[0] + d[5] + velPw + lfo1Pw + (target == 3 || target == 4 ? lfo3Pw : 0.0f));
    const float pw2 = juce::jlimit (
        0.0f, 1.0f, p.pulseWidth[1] + d[9] + velPw + lfo1Pw + (target == 4 || target == 5 ? lfo3Pw : 0.0f));
    const float wave1 = waveIndexValue (! classic1, p.waveNumber[0], p.wavetableWave[0],
                                        p.wavetableIndex[0] + d[7] + (classic1 ? 0.0f : d[4]), p.interpolation[0]);
    const float wave2 = waveIndexValue (! classic2, p.waveNumber[1], p.wavetableWave[1],
                                        p.wavetableIndex[1] + d[15] + (classic2 ? 0.0f : d[8]), p.interpolation[1]);
    // Formant spread speeds the oscillator up and syncs it back to the note's rate, so the
    // spectrum moves but the pitch stays. A spread of 0.5 gives 2.5 times the frequency and a sync
    // ratio of 0.4, and 2.5 x 0.4 = 1.
    const float syncMul1 = classic1 ? 1.0f : p.formantSpread[0] * 3.0f + 1.0f;
    // The width parameter runs from 0.5, a square, down to 0.02 at full pulse width.
    setOscillator (0, syncMul1 * ratio1, wave1, shape1, 0.5f - pw1 * 0.48f, syncMul1 > 1.001f ? 1.0f : 0.0f,
                   1.0f / syncMul1);
    for (auto& f : moduleIn)
        f = {};
    oscillator (0).processVoice (v, moduleIn, out);
    const auto osc1 = out[0];

    // 7. Frequency modulation.
    const float fmAmount =
        juce::jlimit (0.0f, 1.0f,
                      signedSquare (amount (d[14], p.filterEnvToFm)) * filterEnv * 0.5f + u * p.velocityToFm * 0.5f
                          + d[12] + p.fmAmount + signedSquare (amount (d[53], p.lfo2Amount[1])) * lfo2 * 0.5f);
    // The square gives finer control at low amounts: 0.5 gives a depth of 1.5, 1 gives 6.
    const float depth = fmAmount * fmAmount * 6.0f;
    float m = 0.0f;
    if (depth > 0.0f)
    {
        const float mono = (osc1.left + osc1.right) * 0.5f;
        m = fmModulator (p.fmMode, mono, mono);
    }

    // 8. Oscillator 2.
    const float syncAmount = juce::jlimit (
        0.0f, 4.5f,
        signedSquare (amount (d[14], p.filterEnvToSync)) * filterEnv * 4.5f + p.syncFrequency * 4.5f
            + (target == 6 ? lfo3Depth * (lfo3 * 0.5f + 0.5f) * 3.0f : 0.0f));
    const float syncMul2 = classic2 ? 1.0f : p.formantSpread[1] * 3.0f + 1.0f;
    // syncAmount is in octaves, at most 4.5, or about 22.6 times the frequency.
    const float U = ratio2 * std::exp2 (syncAmount) * syncMul2;
    // Sync is needed even with the switch off once oscillator 2 runs above its own pitch; it then
    // resets at ratio2, so only the timbre changes. With the switch on it resets at oscillator 1's
    // rate. For example, U = 2 and master = 1 give a sync ratio of 0.5.
    const bool sync2 = p.osc2Sync || U > ratio2 * 1.001f;
    const float master = p.osc2Sync ? ratio1 : ratio2;
    setOscillator (1, U, wave2, shape2, 0.5f - pw2 * 0.48f, sync2 ? 1.0f : 0.0f, master / U);
    auto& o2 = oscillator (1);
    o2.inputConnected[0] = depth > 0.0f;
    moduleIn[0] = { m * depth, 0.0f };
    o2.processVoice (v, moduleIn, out);
    // The oscillator 3, sub and noise modules below get the same buffer and must not see the FM
    // signal.
    moduleIn[0] = {};
    const auto osc2 = out[0];

    // 9. Oscillator 3.
    brimvale::StereoFrame osc3 {};
    const float vol3 = juce::jlimit (0.0f, 1.0f, p.osc3Volume + d[21]);
    if (p.osc3Mode > 0 && vol3 > 0.0f)
    {
        auto& o3 = oscillator (2);
        const auto& x = oscIndices[2];
        // Mode 1 makes oscillator 3 a detuned copy of oscillator 2, with its pitch modulation,
        // wave, shape and width. Other modes use their own semitone setting and the common pitch,
        // without key follow or LFO pitch.
        if (p.osc3Mode == 1)
        {
            o3.setValueClamped (x.fmRatio, ratio2 * std::exp2 ((d[22] * 96.0f + p.fineDetune[2] / 100.0f) / 12.0f));
            o3.setValueClamped (x.wave, classic2 ? p.waveNumber[1] : wave2);
            o3.setValueClamped (x.shape, shape2);
            o3.setValueClamped (x.pulseWidth, 0.5f - pw2 * 0.48f);
        }
        else
            o3.setValueClamped (
                x.fmRatio, std::exp2 ((p.fineDetune[2] / 100.0f + p.semitone[2] + common + d[22] * 96.0f) / 12.0f));
        o3.processVoice (v, moduleIn, out);
        osc3 = { vol3 * out[0].left, vol3 * out[0].right };
    }

    // 10. Sub oscillator, one octave below oscillator 1.
    brimvale::StereoFrame sub {};
    const float subVol = juce::jlimit (0.0f, 1.0f, p.subVolume + d[17]);
    if (subVol > 0.0f)
    {
        auto& so = *module (subOsc);
        so.setValueClamped (subOscIndices[0], ratio1 * 0.5f);
        so.processVoice (v, moduleIn, out);
        sub = { subVol * out[0].left, subVol * out[0].right };
    }

    // 11. Noise, coloured by a one-pole low- or high-pass.
    brimvale::StereoFrame noiseOut {};
    const float noiseVol = std::min (p.noiseVolume + d[19], 1.0f);
    if (noiseVol > 0.0f)
    {
        module (noise)->processVoice (v, moduleIn, out);
        const float c = juce::jlimit (-1.0f, 1.0f, d[23] * 2.0f + p.noiseColour);
        if (! (c == voice.noiseColourCache))
        {
            voice.noiseColourCache = c;
            // Negative colour is a low-pass falling from 18 kHz, to 1125 Hz at -0.5 and about 70
            // Hz at -1. Positive colour is a high-pass rising from 20 Hz to about 14.5 kHz at 1.
            // Exactly 0 passes the noise unfiltered.
            const float f = c < 0.0f ? 18000.0f * std::exp2 (8.0f * c) : 20.0f * std::exp2 (9.5f * c);
            const float wf = (float) (2.0 * juce::MathConstants<double>::pi / sampleRate) * f;
            voice.noiseK[0] = wf / (wf + 1.0f);
            voice.noiseKind = c < 0.0f ? 1 : c > 0.0f ? 2 : 0;
        }
        const float in[2] = { out[0].left, out[0].right };
        float coloured[2];
        for (int ch = 0; ch < 2; ++ch)
        {
            if (voice.noiseKind == 0)
                coloured[ch] = in[ch];
            else if (voice.noiseKind == 1)
            {
                float& st = voice.noiseLowState[ch];
                st += (in[ch] - st) * voice.noiseK[0];
                coloured[ch] = st;
            }
            else
            {
                float& st = voice.noiseHighState[ch];
                st += (in[ch] - st) * voice.noiseK[0];
                coloured[ch] = in[ch] - st;
            }
        }
        noiseOut = { noiseVol * 0.7f * coloured[0], noiseVol * 0.7f * coloured[1] };
    }

    // 12. Mixer.
    const float ring = juce::jlimit (0.0f, 1.0f, p.ringVolume + d[20]);
    const float bal = juce::jlimit (0.0f, 1.0f, p.oscBalance + d[16]);
    // Both oscillators are at full level in the middle, and each side only fades the other: a
    // balance of 0.25 gives g1 = 1 and g2 = 0.5.
    const float g2 = std::min (2.0f * bal, 1.0f), g1 = std::min (2.0f * (1.0f - bal), 1.0f);
    const bool dynamicInput = base.inputMode == 1;
    const float groupA[2] = { osc1.left * g1 + sub.left + (dynamicInput ? inputLeft : 0.0f),
                              osc1.right * g1 + sub.right + (dynamicInput ? inputRight : 0.0f) };
    // The ring product uses the oscillators before balance, so it stays audible when one of them
    // is faded out.
    const float groupB[2] = { osc2.left * g2 + osc3.left + osc2.left * osc1.left * ring,
                              osc2.right * g2 + osc3.right + osc2.right * osc1.right * ring };
    const float level = juce::jlimit (-1.0f, 1.0f, d[18] * 2.0f + p.oscVolume);
    const bool satOn = p.saturationCurve > 0;
    // Below 0 the level fades the mix. Above 0 it raises the gain from 0.5 to 0.75, unless a
    // saturation curve is on: then the gain stays at 0.5 and the level acts through the drive.
    const float t = level < 0.0f ? level : satOn ? 0.0f : level * 0.5f;
    const float mixGain = (t + 1.0f) * 0.5f;
    const float A[2] = { mixGain * groupA[0], mixGain * groupA[1] };
    const float B[2] = { mixGain * groupB[0] + noiseOut.left * 0.5f, mixGain * groupB[1] + noiseOut.right * 0.5f };

    // 13. Filters.
    const float k = n - p.keyTrackBase;
    const float lfo2c1 = signedSquare (amount (d[54], p.lfo2Amount[2])) * lfo2 * 0.5f;
    const float lfo2c2 = signedSquare (amount (d[55], p.lfo2Amount[3])) * lfo2 * 0.5f;
    const float cutoff1 = (p.envAmount[0] + d[29] + u * p.velocityToEnvAmount[0] * 0.5f) * filterEnv * p.envPolarity[0]
                          + p.cutoff[0] + d[25] + lfo2c1 + k * p.keyTrack[0] * 0.00846457f;
    // A linked filter 2 takes the whole of cutoff 1, with its envelope, LFO and key tracking, in
    // place of its own cutoff, LFO 2 and key tracking. Its own envelope amount and destination 26
    // are still added.
    const float base2 =
        p.filter2FollowsCutoff ? cutoff1 + p.linkOffset : lfo2c2 + p.cutoff[1] + k * p.keyTrack[1] * 0.00846457f;
    const float cutoff2 =
        (p.envAmount[1] + d[30] + u * p.velocityToEnvAmount[1] * 0.5f) * filterEnv * p.envPolarity[1] + base2 + d[26];
    const float lfoReso = signedSquare (amount (d[47], p.lfo1Amount[3])) * lfo1 * 0.5f;
    const float reso1 = juce::jlimit (0.0f, 1.0f, p.resonance[0] + d[27] + u * p.velocityToResonance[0] * 0.5f + lfoReso);
    const float reso2 = juce::jlimit (0.0f, 1.0f, p.resonance[1] + d[28] + u * p.velocityToResonance[1] * 0.5f + lfoReso);
    auto& f1 = *module (filter1);
    auto& f2 = *module (filter2);
    f1.setValueClamped (filterIndices[0][0],
                        cachedCurve (voice.cutoffCache[0], voice.cutoffHzValue[0], cutoff1, curves::normToCutoffHz));
    f1.setValueClamped (filterIndices[0][1], reso1 * 0.97f);
    f2.setValueClamped (filterIndices[1][0],
                        cachedCurve (voice.cutoffCache[1], voice.cutoffHzValue[1], cutoff2, curves::normToCutoffHz));
    f2.setValueClamped (filterIndices[1][1], reso2 * 0.97f);
    // Lowers the filter's level as resonance rises: 0.9 at 0.5, 0.6 at 1.
    const float comp1 = 1.0f - 0.4f * reso1 * reso1, comp2 = 1.0f - 0.4f * reso2 * reso2;
    const float fb = juce::jlimit (0.0f, 1.0f, p.filterBalance + d[31]);
    const float drive = (level + 1.0f) * 0.5f;
    const float noteHz = 440.0f * std::exp2 ((voice.pitch - 69.0f) / 12.0f);
    const int curve = p.saturationCurve;
    auto runFilter = [&] (brimvale::SynthModule& f, float l, float r) {
        moduleIn[0] = { l, r };
        f.processVoice (v, moduleIn, out);
        moduleIn[0] = {};
        return out[0];
    };
    float result[2];
    // Routing 2 feeds the full mix to both filters; higher values give group A to filter 1 and
    // group B to filter 2. Saturation follows the sum, once per channel, so the types that keep
    // state advance one step per sample.
    if (p.filterRouting >= 2)
    {
        const auto y1 = p.filterRouting == 2 ? runFilter (f1, A[0] + B[0], A[1] + B[1]) : runFilter (f1, A[0], A[1]);
        const auto y2 = p.filterRouting == 2 ? runFilter (f2, A[0] + B[0], A[1] + B[1]) : runFilter (f2, B[0], B[1]);
        const float w2 = std::min (2.0f * fb, 1.0f) * comp2, w1 = std::min (2.0f * (1.0f - fb), 1.0f) * comp1;
        result[0] = y2.left * w2 + y1.left * w1;
        result[1] = y2.right * w2 + y1.right * w1;
        if (satOn)
            for (int ch = 0; ch < 2; ++ch)
                result[ch] = saturate (curve, result[ch], ch, drive, noteHz, sampleRate, voice);
    }
    else
    {
        const auto y1 = runFilter (f1, A[0] + B[0], A[1] + B[1]);
        float s1[2] = { y1.left * comp1, y1.right * comp1 };
        if (satOn)
            for (int ch = 0; ch < 2; ++ch)
                s1[ch] = saturate (curve, s1[ch], ch, drive, noteHz, sampleRate, voice);
        // In series, filter 2 receives the saturated signal. Balance crossfades from filter 1
        // alone at 0 to filter 2 alone at 0.5 and above.
        const auto y2 = runFilter (f2, s1[0], s1[1]);
        const float mix = juce::jlimit (0.0f, 1.0f, 2.0f * fb);
        result[0] = s1[0] + (y2.left * comp2 - s1[0]) * mix;
        result[1] = s1[1] + (y2.right * comp2 - s1[1]) * mix;
    }

    // 14. Amplifier.
    voice.punchLevel *= punchDecayFactor;
    // At full level and full punch the gain is 2.25, falling back toward 1 as punchLevel decays.
    const float punchGain = voice.punchLevel * juce::jlimit (0.0f, 1.0f, p.punch + d[24]) * 1.25f + 1.0f;
    // Sensitivity 0 ignores velocity, 1 makes the gain equal to it, and negative values make soft
    // notes louder, up to 2.
    const float velGain = juce::jlimit (0.0f, 2.0f, (u - 1.0f) * p.velocityToLevel + 1.0f);
    const float lfoGain = juce::jlimit (0.0f, 2.0f, signedSquare (amount (d[48], p.lfo1Amount[4])) * lfo1 + 1.0f);
    const float volGain = juce::jlimit (0.0f, 2.0f, d[1] * 2.0f + 1.0f);
    const float amp = velGain * s.ampEnv * punchGain * lfoGain * volGain * 2.0f;

    // 15. Constant-power pan.
    const float pan = juce::jlimit (-1.0f, 1.0f,
                                    signedSquare (amount (d[56], p.lfo2Amount[4])) * lfo2 + d[2] * 2.0f + p.pan
                                        + u * p.velocityToPan);
    if (! (pan == voice.panCache))
    {
        voice.panCache = pan;
        // Pan -1..1 maps to a quarter turn. The root of 2 makes the centre 1 on both sides; a hard
        // pan gives 1.414 and 0.
        const float angle = (pan + 1.0f) * juce::MathConstants<float>::pi * 0.25f;
        voice.panLeft = std::cos (angle) * juce::MathConstants<float>::sqrt2;
        voice.panRight = std::sin (angle) * juce::MathConstants<float>::sqrt2;
    }
    outLeft = amp * result[0] * voice.panLeft;
    outRight = amp * result[1] * voice.panRight;

    guardVoiceOutput (voice, outLeft, outRight);
    // Must stay after the envelopes' use of pd, which points at this same array.
    std::copy (d, d + numModDestinations, voice.prevDest);
}

} // namespace brvl_wavelorn
