// A piano resynthesised from the built-in model: each note blends the nearest
// analysed notes and the soft and loud layers, then runs stretched partials
// with slow beating, a band-filtered noise floor and the hammer attack, in
// blocks of 32 samples per voice.

#include "engine/ModuleRegistry.h"
#include "modules/osc/OscVoiceHelpers.h"
#include "modules/physical/ResynthPianoModel.h"

using namespace brimvale;
using namespace brimvale::physical;

namespace
{
// Same order as the pushes in makeResynthPianoInfo; a parameter added to one must take the same
// place in the other.
enum ResynthParam { pVolume, pVoices, pVelocity, pBright, pDecay, pRelease, pHammer, pBody, pStretch, pBeat, pWidth, pTune, pPartials };
constexpr int blockLength = 32;
using RM = ResynthPianoModel;

ModuleInfo makeResynthPianoInfo()
{
    ModuleInfo info;
    info.id = "osc.resynthpiano";
    info.name = "Resynth Piano";
    info.category = soundGeneration;
    info.description =
        "A grand piano rebuilt from recordings without the recordings: every sampled note taken apart into its partials "
        "(their stretched tuning and how each one fades), the hammer and the noise around them - 300 KB where the "
        "samples took 29 MB. A key blends the recorded notes around it and the soft and loud recordings by velocity. "
        "Bright, Decay, Hammer, Body, Stretch (inharmonicity), Beat (the unisons' slow beating), Width, Release (the "
        "dampers; the top keys have none).";
    info.ports = { PortInfo::controlIn ("fmIn", "FM In"), PortInfo::midiIn ("addMidiIn", "Add Midi In"),
                   PortInfo::audioOut ("audioOut", "Audio Out") };
    auto& p = info.params;
    p.push_back (ParamInfo ("volume", "Volume", 0.0f, 2.0f, 1.0f, 0));
    ParamInfo voices ("voices", "Voices", 1.0f, 24.0f, 16.0f, 0, {}, false, 1.0f);
    voices.modulatable = false;
    p.push_back (voices);
    p.push_back (ParamInfo ("velocity", "Velocity", 0.0f, 100.0f, 80.0f, 0, "%"));
    p.push_back (ParamInfo ("bright", "Bright", -6.0f, 6.0f, 0.0f, 0, "dB"));
    p.push_back (ParamInfo ("decay", "Decay", 0.25f, 4.0f, 1.0f, 1, "x", true));
    p.push_back (ParamInfo ("release", "Release", 0.03f, 3.0f, 0.25f, 1, "s", true));
    p.push_back (ParamInfo ("hammer", "Hammer", 0.0f, 2.0f, 1.0f, 1));
    p.push_back (ParamInfo ("body", "Body", 0.0f, 2.0f, 1.0f, 1));
    p.push_back (ParamInfo ("stretch", "Stretch", 0.0f, 2.0f, 1.0f, 2));
    p.push_back (ParamInfo ("beat", "Beat", 0.0f, 1.0f, 0.3f, 2));
    p.push_back (ParamInfo ("width", "Width", 0.0f, 1.0f, 0.5f, 2));
    p.push_back (ParamInfo ("tune", "Tune", -50.0f, 50.0f, 0.0f, 2, "ct"));
    ParamInfo partials ("partials", "Partials", 8.0f, 64.0f, 48.0f, 2, {}, false, 1.0f);
    partials.modulatable = false;
    p.push_back (partials);
    return info;
}

// State of one sounding note. startVoice fills it from the model, and renderBlock advances it 32
// samples at a time into left and right.
struct Voice
{
    bool active = false, released = false, hasDamper = true;
    // position counts the samples already played from the block; blockLength means it is used up
    // and a new one is due.
    int position = blockLength, partials = 0, note = 60;
    double time = 0.0, releaseTime = 0.0;
    float f0 = 261.6f, inharmonicity = 0.0f;
    float env[RM::maxPartials][RM::envelopePoints];
    float noiseEnv[RM::noiseBands][RM::envelopePoints];
    float bandPrev[RM::noiseBands], s1[RM::noiseBands], s2[RM::noiseBands];
    // oscCos and oscSin hold each partial's phase as a point on the unit circle, so a sample costs
    // one rotation and no sine call. prevAmp is the amplitude the last block ended on.
    float oscCos[RM::maxPartials], oscSin[RM::maxPartials], prevAmp[RM::maxPartials], gain[RM::maxPartials];
    float beatRate[RM::maxPartials], beatPhase[RM::maxPartials];
    // These point into the shared model's records, which outlive the voices.
    const std::vector<float>* softAttack = nullptr;
    const std::vector<float>* loudAttack = nullptr;
    float attackMix = 0.0f, velocityGain = 1.0f;
    double attackPos = 0.0, attackStep = 1.0;
    float panL = 1.0f, panR = 1.0f;
    std::uint32_t noise = 1;
    float left[blockLength], right[blockLength];

    // Keeps the top 24 bits, which a float holds exactly, so the result lies in 0 to just under 1
    // and never rounds up to 1.
    float draw() noexcept { return (float) ((xorshift32 (noise) >> 8) * (1.0 / 16777216.0)); }
};
} // namespace

class ResynthPianoModule : public SynthModule
{
public:
    ResynthPianoModule() { voices = std::make_unique<Voice[]> (maxVoices); }

    int getVoiceMode() const override { return 1; }
    // Release is a time constant, and exp(-6.91) is about 0.001, so this is the time a damped note
    // takes to fall by 60 dB: 0.25 s gives about 1.7 s.
    double getReleaseSeconds() const override { return getParamValue (pRelease) * 6.91; }

    void prepare (double newSampleRate) override
    {
        sampleRate = newSampleRate;
        // Fetched here because the first call in the process decodes the whole block; startVoice
        // does nothing while the pointer is null.
        model = &getResynthPianoModel();
        for (int v = 0; v < maxVoices; ++v)
            resetVoice (v);
        limiter.setVoiceCount (voiceLimit());
    }

    void reset() override
    {
        limiter.reset();
        for (int v = 0; v < maxVoices; ++v)
            resetVoice (v);
    }

    // Only marks the note as pending, because its velocity is not known yet. setVelocity starts
    // the voice; without that call, processVoice starts it with the velocity stored last.
    void noteOn (int v, int note, bool) override
    {
        limiter.setVoiceCount (voiceLimit());
        limiter.noteOn (v);
        notes[v] = note;
        pending[v] = true;
    }

    void setVelocity (int v, float velocity) override
    {
        velocities[v] = velocity;
        // A velocity for a voice that is already running is stored but does not strike it again.
        if (pending[v])
            startVoice (v);
    }

    void noteOff (int v) override
    {
        if (limiter.isHeld (v))
        {
            limiter.noteOff (v);
            limiter.setVoiceCount (voiceLimit());
        }
        voices[v].released = true;
    }

    void resetVoice (int v) override
    {
        voices[v].active = false;
        // Marks the block as used up, so leftover samples of the old note are not played.
        voices[v].position = blockLength;
        pending[v] = false;
        limiter.resetVoice (v);
        limiter.restoreGain (v);
    }

    void processVoice (int v, const StereoFrame* in, StereoFrame* out) override
    {
        out[0] = {};
        const float g = limiter.gain (v, sampleRate);
        if (pending[v])
            startVoice (v);
        auto& vc = voices[v];
        if ((limiter.isMuted (v) && g <= 0.0f) || ! vc.active)
            return;
        if (vc.position >= blockLength)
        {
            // The FM input is read once per block, so pitch follows it in steps of 32 samples
            // (0.67 ms at 48000 Hz).
            renderBlock (vc, finiteOr0 (in[0].left));
            vc.position = 0;
        }
        // Volume and the limiter's gain are applied per sample, outside the block, so their
        // changes are not held back to the next block.
        const float volume = getParamValue (pVolume) * g;
        out[0] = { volume * vc.left[vc.position], volume * vc.right[vc.position] };
        ++vc.position;
    }

private:
    int voiceLimit() const noexcept { return (int) getParamValue (pVoices); }

    // Lower and upper neighbour in a layer list and the upper's weight.
    void neighbours (const std::vector<int>& list, int n, int& lower, int& upper, float& weight) const noexcept
    {
        // Needs a non-empty list sorted by note. Below the lowest or above the highest note, both
        // neighbours end on that outermost note and the weight is 0.
        lower = list.front();
        upper = list.back();
        for (int i : list)
            if (model->records[(size_t) i].note <= n)
                lower = i;
        // Walking backwards leaves the nearest note at or above n. Between notes 60 and 64, n = 61
        // gives the upper one a weight of 0.25.
        for (auto it = list.rbegin(); it != list.rend(); ++it)
            if (model->records[(size_t) *it].note >= n)
                upper = *it;
        const int ln = model->records[(size_t) lower].note, un = model->records[(size_t) upper].note;
        weight = un > ln ? juce::jlimit (0.0f, 1.0f, (float) (n - ln) / (float) (un - ln)) : 0.0f;
    }

    void startVoice (int v) noexcept
    {
        pending[v] = false;
        auto& vc = voices[v];
        if (model == nullptr || ! model->usable)
            return;
        const int n = notes[v];
        // Effective velocity: the Velocity parameter sets how far a soft strike may fall below 1.
        // At 80%, a velocity of 0.5 gives 0.6; at 0%, every strike counts as 1.
        const float e = 1.0f - getParamValue (pVelocity) / 100.0f * (1.0f - juce::jlimit (0.0f, 1.0f, velocities[v]));
        int sl, su, ll, lu;
        float o, m;
        neighbours (model->soft, n, sl, su, o);
        neighbours (model->loud, n, ll, lu, m);
        // Share of the loud layer: none up to 0.5, all from 0.92, and about 0.24 at 0.6.
        const float f = juce::jlimit (0.0f, 1.0f, (e - 0.5f) / 0.42f);
        const int idx[4] = { sl, su, ll, lu };
        // Weights of the lower and upper soft and loud notes, which add up to 1. With o = m = 0.25
        // and f = 0.24 they are 0.57, 0.19, 0.18 and 0.06.
        const float w[4] = { (1 - o) * (1 - f), o * (1 - f), (1 - m) * f, m * f };
        const float total = juce::jmax (w[0] + w[1] + w[2] + w[3], 1e-6f);
        // The heaviest record supplies the start phases, since averaging angles would give a phase
        // that belongs to none of them.
        int dominant = 0;
        for (int k = 1; k < 4; ++k)
            if (w[k] > w[dominant])
                dominant = k;

        float cents = 0.0f, lnB = 0.0f;
        int maxCount = 0;
        for (int k = 0; k < 4; ++k)
        {
            const auto& r = model->records[(size_t) idx[k]];
            cents += w[k] * r.cents;
            // Averaging logarithms gives a geometric mean; the floor keeps the log of a zero
            // inharmonicity finite.
            lnB += w[k] * std::log (juce::jmax (r.inharmonicity, 1e-6f));
            maxCount = juce::jmax (maxCount, r.partialCount);
        }
        vc.inharmonicity = std::exp (lnB / total);
        // The pitch comes from the played key, and only the deviation in cents is blended from the
        // records. Key 69 with 4 cents and Tune at 0 gives about 441 Hz.
        vc.f0 = (float) (440.0 * std::pow (2.0, (getParamValue (pTune) + cents / total) / 1200.0 + (n - 69) / 12.0));
        int count = juce::jmin ((int) getParamValue (pPartials), maxCount);
        const double s = getParamValue (pStretch) * vc.inharmonicity;
        const double limit = juce::jmin (18000.0, 0.45 * sampleRate);
        // Drops partials from the top until the highest fits under the limit. At 48000 Hz the
        // limit is 18000 Hz, so 441 Hz without stretch keeps 40 of 48.
        while (count > 0 && count * vc.f0 * std::sqrt (1.0 + (double) count * count * s) > limit)
            --count;
        vc.partials = count;

        for (int i = 0; i < count; ++i)
        {
            float sumW = 0.0f;
            float acc[RM::envelopePoints] = {};
            for (int k = 0; k < 4; ++k)
            {
                const auto& r = model->records[(size_t) idx[k]];
                // A record without this partial is left out and the remaining weights are rescaled
                // by sumW, so its absence does not pull the level down. If no weighted record has
                // it, the partial gets -120 dB, which renderBlock treats as silence.
                if (r.partialCount <= i || w[k] <= 0.0f)
                    continue;
                sumW += w[k];
                for (int j = 0; j < RM::envelopePoints; ++j)
                    acc[j] += w[k] * r.envelopes[i][j];
            }
            for (int j = 0; j < RM::envelopePoints; ++j)
                vc.env[i][j] = sumW > 0.0f ? acc[j] / sumW : -120.0f;
        }
        for (int b = 0; b < RM::noiseBands; ++b)
            for (int j = 0; j < RM::envelopePoints; ++j)
            {
                float acc = 0.0f;
                for (int k = 0; k < 4; ++k)
                    acc += w[k] * model->records[(size_t) idx[k]].noise[b][j];
                vc.noiseEnv[b][j] = acc / total;
            }

        // Below 0.5 the soft layer is already alone, so the rest of the dynamics is made by gain
        // and tone. Effective velocity 0.25 gives h = 0.5, a gain of 0.18 (-15 dB) and 3 dB less
        // per octave of partials.
        const float h = e < 0.5f ? 2.0f * (0.5f - e) : 0.0f;
        vc.velocityGain = std::pow (10.0f, -1.5f * h);
        noiseSeed = noiseSeed * 1664525u + 1013904223u;
        // The seed moves on with each started note so that notes differ in noise and beating; the
        // low bit keeps it from zero, a state xorshift cannot leave.
        vc.noise = noiseSeed | 1u;
        const auto& dom = model->records[(size_t) idx[dominant]];
        for (int i = 0; i < count; ++i)
        {
            // Decibels per octave above the fundamental: partial 1 is untouched, and at +6 with h
            // = 0 partial 4 gains 12 dB.
            const float tilt = std::log2 ((float) (i + 1)) * (getParamValue (pBright) - 6.0f * h);
            vc.gain[i] = tilt <= -100.0f ? 0.0f : std::pow (10.0f, tilt / 20.0f);
            vc.oscCos[i] = std::cos (dom.phases[i]);
            vc.oscSin[i] = std::sin (dom.phases[i]);
            // Starting from zero makes the first block ramp up instead of clicking.
            vc.prevAmp[i] = 0.0f;
            vc.beatRate[i] = 0.25f + 1.4f * vc.draw();
            vc.beatPhase[i] = juce::MathConstants<float>::twoPi * vc.draw();
        }
        for (int b = 0; b < RM::noiseBands; ++b)
            vc.bandPrev[b] = vc.s1[b] = vc.s2[b] = 0.0f;

        // The attack comes from the nearer note of each layer, not from a mix of both, because
        // hammer waveforms of different pitches would not line up.
        const int softPick = o < 0.5f ? sl : su, loudPick = m < 0.5f ? ll : lu;
        vc.softAttack = &model->records[(size_t) softPick].attack;
        vc.loudAttack = &model->records[(size_t) loudPick].attack;
        vc.attackMix = f;
        const int reference = model->records[(size_t) (f >= 0.5f ? loudPick : softPick)].note;
        // One playback step serves both layers, taken from the note of the heavier one and held
        // within an octave. Key 62 from note 60 at 48000 Hz steps 1.122 x 0.919 = 1.03 samples.
        vc.attackStep = std::pow (2.0, juce::jlimit (-12, 12, n - reference) / 12.0) * 44100.0 / sampleRate;
        vc.attackPos = 0.0;
        const float p = juce::jlimit (-1.0f, 1.0f, (n - 64.0f) / 40.0f);
        // Equal-power pan by key, centred on 64, where both sides are 1. Key 104 at Width 0.5
        // gives about 0.54 left and 1.31 right, and the squares still add up to 2.
        const float a = (getParamValue (pWidth) * p + 1.0f) * juce::MathConstants<float>::pi / 4.0f;
        vc.panL = std::sqrt (2.0f) * std::cos (a);
        vc.panR = std::sqrt (2.0f) * std::sin (a);
        vc.time = vc.releaseTime = 0.0;
        vc.hasDamper = n < 89;
        vc.note = n;
        vc.active = true;
        vc.released = false;
        // Makes processVoice render a fresh block at once instead of finishing the old one.
        vc.position = blockLength;
    }

    void renderBlock (Voice& vc, float fm) noexcept
    {
        const double sr = sampleRate, d = blockLength / sr;
        float partialBlock[blockLength] = {}, noiseBlock[blockLength] = {};

        // The envelopes are read at the block's end, because the amplitudes ramp towards that
        // value while the block runs.
        const double t = vc.time + d;
        // Decay stretches time only after the first 80 ms, so the onset keeps its shape. With
        // Decay at 2, 0.28 s reads the envelope at 0.18 s.
        const double tau = t < 0.08 ? t : 0.08 + (t - 0.08) / getParamValue (pDecay);
        int m = 0;
        float frac = 0.0f;
        if (tau >= model->times[RM::envelopePoints - 1])
        {
            // Past the last point, the final segment with frac 1 holds its end value and keeps m +
            // 1 in range.
            m = RM::envelopePoints - 2;
            frac = 1.0f;
        }
        else
        {
            while (m < RM::envelopePoints - 2 && model->times[m + 1] <= tau)
                ++m;
            frac = (float) juce::jlimit (0.0, 1.0, (tau - model->times[m]) / juce::jmax ((double) model->times[m + 1] - model->times[m], 1e-6));
        }
        double r = 1.0;
        if (vc.released)
        {
            // A key without a damper fades with a time constant of at least 3 s, whatever Release
            // says.
            const double T = vc.hasDamper ? getParamValue (pRelease) : juce::jmax (3.0f, getParamValue (pRelease));
            vc.releaseTime += d;
            r = std::exp (-vc.releaseTime / T);
        }
        // FM counts 60 semitones per unit, so 0.2 doubles the frequency.
        const double ratio = std::pow (2.0, (60.0 * fm + getPitchBendSemitones()) / 12.0);
        const float a = (float) r * vc.velocityGain;
        float peak = 0.0f;
        const float stretch = getParamValue (pStretch), beat = getParamValue (pBeat);
        for (int i = 0; i < vc.partials; ++i)
        {
            const int k = i + 1;
            const double f = k * vc.f0 * std::sqrt (1.0 + (double) k * k * stretch * vc.inharmonicity) * ratio;
            // startVoice chose the partial count without FM or pitch bend, and Stretch may have
            // moved since, so the limit is tested again here. Zeroing prevAmp lets the partial
            // fade in from silence if it comes back.
            if (f >= 0.48 * sr)
            {
                vc.prevAmp[i] = 0.0f;
                continue;
            }
            const float w = (float) (juce::MathConstants<double>::twoPi * f / sr);
            vc.beatPhase[i] += vc.beatRate[i] * juce::MathConstants<float>::twoPi * (float) d;
            if (vc.beatPhase[i] > juce::MathConstants<float>::twoPi)
                vc.beatPhase[i] -= juce::MathConstants<float>::twoPi;
            // Beating deepens up to the fourth partial: at Beat 0.3 the level swings by about 2.6%
            // on partial 1 and 10.5% from partial 4 up.
            const float beatFactor = 1.0f + std::sin (vc.beatPhase[i]) * 0.35f * beat * juce::jmin (k / 4.0f, 1.0f);
            const float level = vc.env[i][m] + (vc.env[i][m + 1] - vc.env[i][m]) * frac;
            const float c = (level <= -119.0f ? 0.0f : std::pow (10.0f, level / 20.0f)) * vc.gain[i] * a * beatFactor;
            const float cw = std::cos (w), sw = std::sin (w);
            float co = vc.oscCos[i], si = vc.oscSin[i];
            const float prev = vc.prevAmp[i];
            for (int s = 0; s < blockLength; ++s)
            {
                // The ramp reaches c on the last sample, exactly where the next block starts from
                // prevAmp.
                partialBlock[s] += (prev + (s + 1) * (c - prev) / blockLength) * co;
                const float nc = co * cw - si * sw;
                si = co * sw + si * cw;
                co = nc;
            }
            // Rounding makes the rotated point drift off the unit circle; rescaling it once per
            // block keeps the level from creeping.
            const float len = juce::jmax (std::sqrt (co * co + si * si), 1e-6f);
            vc.oscCos[i] = co / len;
            vc.oscSin[i] = si / len;
            vc.prevAmp[i] = c;
            peak = juce::jmax (peak, c);
        }

        const float body = getParamValue (pBody);
        // Holds the noise floor back until 40 ms and opens it fully by 60 ms, where an attack
        // played at its original speed runs out. It then fades with a 0.12 s time constant.
        const double gWin = juce::jlimit (0.0, 1.0, (vc.time - 0.04) / 0.02) * std::exp (-juce::jmax (0.0, vc.time - 0.06) / 0.12);
        for (int b = 0; b < RM::noiseBands; ++b)
        {
            const float lo = model->bandEdges[b], hi = model->bandEdges[b + 1];
            const float centre = std::sqrt (lo * hi);
            float target = 0.0f;
            if (centre < 0.45 * sr && body > 0.0f && gWin >= 1e-4)
            {
                const float n = vc.noiseEnv[b][m] + (vc.noiseEnv[b][m + 1] - vc.noiseEnv[b][m]) * frac;
                // Turns the band's power in decibels into an amplitude. The divisor is the power
                // that white noise between -1 and 1 (variance 1/3 over sr/2) leaves in a filter of
                // this width, whose effective bandwidth is pi/2 times hi - lo.
                target = (float) (std::sqrt (std::pow (10.0, n / 10.0) / (juce::MathConstants<double>::halfPi * (hi - lo) / 3.0 / (sr / 2.0)))
                                  * body * gWin * a);
                peak = juce::jmax (peak, 0.05f * target);
            }
            // A band is skipped only when it is also silent from the last block; otherwise it runs
            // once more to ramp down to zero.
            if (target == 0.0f && vc.bandPrev[b] == 0.0f)
                continue;
            // Coefficients of a state-variable filter; multiplying bp by q below gives the
            // band-pass a peak gain of 1.
            const float g = (float) std::tan (juce::MathConstants<double>::pi * juce::jmin ((double) centre, 0.49 * sr) / sr);
            const float q = (hi - lo) / centre;
            const float a1 = 1.0f / (1.0f + g * (g + q)), a2 = g * a1, a3 = g * a2;
            const float prev = vc.bandPrev[b];
            for (int s = 0; s < blockLength; ++s)
            {
                const float input = vc.draw() * 2.0f - 1.0f;
                const float x = input - vc.s2[b];
                const float bp = a1 * vc.s1[b] + a2 * x;
                const float lp = vc.s2[b] + a2 * vc.s1[b] + a3 * x;
                vc.s1[b] = 2.0f * bp - vc.s1[b];
                vc.s2[b] = 2.0f * lp - vc.s2[b];
                noiseBlock[s] += q * bp * (prev + (s + 1) * (target - prev) / blockLength);
            }
            vc.bandPrev[b] = target;
        }

        const float hammer = getParamValue (pHammer) * vc.velocityGain * (float) r;
        if (hammer > 0.0f && vc.softAttack != nullptr && vc.loudAttack != nullptr)
        {
            const auto& soft = *vc.softAttack;
            const auto& loud = *vc.loudAttack;
            // Stopping before the last sample keeps the interpolated read of i + 1 inside both
            // attacks.
            const double last = (double) juce::jmin (soft.size(), loud.size()) - 1.0;
            for (int s = 0; s < blockLength && vc.attackPos < last; ++s)
            {
                const int i = (int) vc.attackPos;
                const float fr = (float) (vc.attackPos - i);
                const float value = (1.0f - vc.attackMix) * (soft[(size_t) i] + (soft[(size_t) i + 1] - soft[(size_t) i]) * fr)
                                    + vc.attackMix * (loud[(size_t) i] + (loud[(size_t) i + 1] - loud[(size_t) i]) * fr);
                noiseBlock[s] += value * hammer;
                vc.attackPos += vc.attackStep;
            }
            if (vc.attackPos < last)
                peak = 1.0f;
        }

        for (int s = 0; s < blockLength; ++s)
        {
            const float x = partialBlock[s] + noiseBlock[s];
            vc.left[s] = vc.panL * x;
            vc.right[s] = vc.panR * x;
        }
        vc.time += d;
        // Ends the voice once nothing reaches -100 dB, but not in the first half second. Volume is
        // not part of peak, so turning it to zero does not end a note.
        if (vc.time > 0.5 && peak < 1e-5f)
            vc.active = false;
    }

    const ResynthPianoModel* model = nullptr;
    std::unique_ptr<Voice[]> voices;
    int notes[maxVoices] = {};
    float velocities[maxVoices] = {};
    // Set by noteOn and cleared by startVoice or resetVoice.
    bool pending[maxVoices] = {};
    std::uint32_t noiseSeed = 12345;
    VoiceLimiter limiter;
};

BRIMVALE_REGISTER_MODULE (ResynthPianoModule, makeResynthPianoInfo)
