/*
 * Turns MIDI bytes and a parameter array into a stereo signal from a fixed pool of patchable
 * voices. Parameters and controllers are first folded into ready-to-use numbers by updateControls,
 * which depends on the rate that prepare sets; the render path reads those numbers and a few raw
 * parameters. Note handling only marks voices as gated or active and sets envelope stages;
 * renderHostSample then drives renderSample, which advances the shared modulation generator once
 * and adds the active voices. A voice's modules talk through its jacks array, which survives from
 * sample to sample, so the order of steps in renderVoice decides which patched signals arrive one
 * sample late.
 */
#include "hosted/cinder20/Cinder20Engine.h"

#include "modules/filter/FastTanh.h"
#include "modules/osc/OscVoiceHelpers.h"

#include <cmath>

namespace brvl_cinder20
{
namespace
{
constexpr float pi = 3.14159265358979f;

// Advances the caller's seed one step and stretches the unit value to the range from -1 to 1.
// Voices pass their own seed, so their noise streams run independently.
float uniform (std::uint32_t& seed) noexcept
{
    return (float) (brimvale::unitFromBits (brimvale::xorshift32 (seed)) * 2.0 - 1.0);
}

// Three uniform draws sum to a bell-like spread with a standard deviation of 1, so the result has
// one of about 0.577 and stays within about 1.73 either way. Each call moves the seed on by three
// steps.
float analogNoise (std::uint32_t& seed) noexcept
{
    const float a = uniform (seed), b = uniform (seed), c = uniform (seed);
    return 0.577f * (a + b + c);
}

float blep (float p, float d) noexcept { return (float) brimvale::polyBlepResidual ((double) p, (double) d); }

// Adds at most one cycle, which is enough because callers pass a phase in 0 to 1 minus an offset
// of at most 0.5.
float wrap01 (float p) noexcept { return p < 0.0f ? p + 1.0f : p; }

// Equal temperament around note 69 at 440 Hz; note 57 gives 220. Fractional notes are fine, since
// glide, drift and modulation all arrive as semitones.
float hz (float note) noexcept { return 440.0f * std::exp2 ((note - 69.0f) / 12.0f); }

// A non-finite exponent takes the clamp's lower bound rather than reaching tan or a phase.
float finiteOr (float x, float fallback) noexcept { return std::isfinite (x) ? x : fallback; }

// Power series whose k-th term is the square of (x/2)^k / k!, built from the previous term so no
// factorial is formed. For the argument 8 used here the last term is far below double precision,
// so 28 terms suffice.
double besselI0 (double x) noexcept
{
    double sum = 1.0, term = 1.0;
    for (int k = 1; k < 29; ++k)
    {
        term *= (x / (2.0 * k)) * (x / (2.0 * k));
        sum += term;
    }
    return sum;
}

float sustainOf (float v) noexcept { return (float) linearTable (Table::sustain, v); }
} // namespace

// Kaiser-windowed sinc with its cutoff at a quarter of the doubled rate. Index 23 is the centre;
// the other odd indices sit an even distance from it, where the sinc is zero, and decimate relies
// on that to skip them.
std::array<float, halfbandTaps> designHalfbandFir()
{
    std::array<double, halfbandTaps> taps {};
    double sum = 0.0;
    for (int i = 0; i < halfbandTaps; ++i)
    {
        const int n = i - 23;
        const double sinc = n == 0 ? 0.5 : std::sin (juce::MathConstants<double>::pi * n / 2.0) / (juce::MathConstants<double>::pi * n);
        const double r = (2.0 * i - 46.0) / 46.0;
        // The window parameter 8 is shared by both Bessel calls, so the centre (r = 0) weighs
        // exactly 1. The max keeps rounding at the end taps, where r is -1 or 1, from giving a
        // negative square root.
        const double window = besselI0 (8.0 * std::sqrt (std::max (0.0, 1.0 - r * r))) / besselI0 (8.0);
        taps[(size_t) i] = sinc * window;
        sum += taps[(size_t) i];
    }
    // Dividing by the sum gives the filter a gain of 1 at DC, so decimation leaves the level
    // unchanged.
    std::array<float, halfbandTaps> out {};
    for (int i = 0; i < halfbandTaps; ++i)
        out[(size_t) i] = (float) (taps[(size_t) i] / sum);
    return out;
}

// Computes the coefficients that process needs to solve its feedback loop without a delay. The
// state is left alone, so it can run every few samples while sound passes through.
void Cinder20Filter::design (float fc, float resonance, double rate) noexcept
{
    // tan grows without bound towards half the sample rate, so the cutoff stops at 45 percent of
    // the rate.
    const double f = std::min ((double) fc, 0.45 * rate);
    const float g = (float) std::tan (juce::MathConstants<double>::pi * f / rate);
    G = g / (1.0f + g);
    // Resonance is eased off at high cutoffs: nothing below 2200 Hz, and up to 8 percent 3.2
    // octaves higher. At 4400 Hz q is 1 / 3.2 = 0.3125, so the resonance is multiplied by 0.975.
    const float q = juce::jlimit (0.0f, 1.0f, std::log2 (fc / 2200.0f) / 3.2f);
    // The floor of 0.01 matters because the high-pass path of process divides its output by k.
    k = std::max ((1.0f - 0.08f * q) * resonance, 0.01f);
    if (highPass)
    {
        a = -G / (1.0f + g);
        b = 1.0f / (1.0f + g);
    }
    else
    {
        a = (k - k * G) / (1.0f + g);
        b = -1.0f / (1.0f + g);
    }
    // G lies between 0 and 1, so G - G * G is at most 0.25 and this denominator stays positive as
    // long as k is below 4.
    norm = 1.0f / (k * G * G + 1.0f - k * G);
    drive = highPass ? 0.45f : 0.85f;
}

// One pole feeds a two-pole loop with saturation inside. The loop input y is solved from the old
// values of s2 and s3, so both must be read before the lines below update them.
float Cinder20Filter::process (float x) noexcept
{
    // A smooth limiter with unity gain for small sums, levelling off at 1 / drive: about 1.18 for
    // the low-pass and 2.22 for the high-pass. It bounds y when the resonance is strong.
    auto sat = [this] (float sum) {
        const float u = drive * sum;
        return (u / std::sqrt (std::sqrt (1.0f + u * u * u * u))) / drive;
    };
    const float w1 = (x - s1) * G;
    const float lp1 = s1 + w1;
    s1 = lp1 + w1;
    if (! highPass)
    {
        const float y = sat (norm * (lp1 + a * s2 + b * s3));
        const float w2 = (y - s2) * G;
        const float lp2 = s2 + w2;
        s2 = lp2 + w2;
        const float w3 = (k * lp2 - s3) * G;
        // Same trapezoidal update as for s1 and s2: output is s + w and new state is output + w,
        // which together make s + 2w. The output itself isn't needed here.
        s3 += 2.0f * w3;
        return lp2;
    }
    const float y = sat (norm * k * ((x - lp1) + a * s2 + b * s3));
    const float w2 = (y - s2) * G;
    const float lp2 = s2 + w2;
    s2 = lp2 + w2;
    const float w3 = ((y - lp2) - s3) * G;
    s3 += 2.0f * w3;
    // Takes out the factor k that was applied before the saturation, so resonance changes how hard
    // the loop is driven rather than the plain output level.
    return y / k;
}

Cinder20Engine::Cinder20Engine()
{
    for (int i = 0; i < numParameters; ++i)
        params[(size_t) i] = getParameterDefault (i);
    for (int i = 0; i < numVoices; ++i)
    {
        auto& v = voices[(size_t) i];
        // xorshift stays at zero forever if seeded with zero. The multiplier is odd, so the low 32
        // bits are nonzero and different for every voice.
        v.seed = (std::uint32_t) ((std::uint64_t) (i + 1) * 625341585u);
        v.hpf.highPass = true;
    }
    fir = designHalfbandFir();
    updateControls();
}

// Sets the internal rate, clears the output stages and silences the voices. updateControls comes
// last because its envelope, glide and modulation coefficients are computed from the new rate.
void Cinder20Engine::prepare (double newHostRate) noexcept
{
    // A rate of 0 or less would make dt infinite.
    if (newHostRate > 0.0 && std::isfinite (newHostRate))
        hostRate = newHostRate;
    // Two internal samples per host sample are used only below 88200 Hz: with highQuality on,
    // 48000 runs at 96000, while 96000 stays as it is.
    oversampling = highQuality && hostRate < 88200.0 ? 2 : 1;
    rate = hostRate * oversampling;
    decimatorLeft = {};
    decimatorRight = {};
    dcLeft = dcRight = 0.0f;
    for (auto& v : voices)
    {
        resetVoice (v);
        v.gate = v.active = false;
    }
    updateControls();
}

// Clears signal state so that nothing of the last note leaks into the next. Gate, active, the
// noise seed, the oscillator phases and the control counter are left alone; callers that want
// silence clear gate and active themselves.
void Cinder20Engine::resetVoice (Cinder20Voice& v) noexcept
{
    v.hpf = {};
    // Assigning a fresh filter also drops the mode flag, so it has to be set again or this stage
    // would run as a low-pass.
    v.hpf.highPass = true;
    v.lpf = {};
    v.mix1 = v.mix2 = 0.0f;
    v.mixCoef = 0.5f;
    v.noiseLow = 0.0f;
    v.pink0 = v.pink1 = v.pink2 = 0.0f;
    v.eg1Stage = v.eg2Stage = 0;
    v.eg1Level = v.eg2Level = v.eg1Timer = v.eg2Timer = 0.0f;
    v.eg1TrigWas = v.trigWas = false;
    v.shValue = 0.0f;
    v.shClockWas = false;
    v.esp = {};
    v.jacks.fill (0.0f);
}

// Cuts the voices without a release and forgets the held keys, so a later key up in mono mode has
// no older key to fall back to.
void Cinder20Engine::stopAll() noexcept
{
    for (auto& v : voices)
        v.gate = v.active = false;
    heldCount = 0;
}

int Cinder20Engine::activeVoiceCount() const noexcept
{
    int n = 0;
    for (const auto& v : voices)
        n += v.active ? 1 : 0;
    return n;
}

// Folds parameters, tempo and controllers into the values the render loop reads. The pitch bend
// offset and the wheel jack value are computed here too, so a MIDI change to bend or modWheel
// reaches them at the next call.
void Cinder20Engine::updateControls() noexcept
{
    auto p = [this] (int i) { return params[(size_t) i]; };
    const bool newPoly = p (pAssign) >= 0.5f;
    multiTrigger = p (pTrigger) >= 0.5f;
    // Maps 0 to 1 onto 1 to 32 notes: 0.2 gives 6.2, rounded to 6, plus 1 is 7.
    polyNotes = roundHalfAway (31.0 * p (pPolyVoices)) + 1;
    polyNotes = juce::jlimit (1, 32, polyNotes);
    const int newUnison = juce::jlimit (1, 16, roundHalfAway (15.0 * p (pUnisonVoices)) + 1);
    // Voice grouping differs between the modes and with the unison size, so sounding notes are
    // dropped when either changes. The test must come before the members are overwritten.
    if (newPoly != polyMode || newUnison != unisonCount)
        stopAll();
    polyMode = newPoly;
    unisonCount = newUnison;

    mgIncrement = brvl_cinder20::mgIncrement (p (pMgFreq), p (pMgTempoSync) >= 0.5f, p (pMgBaseNote), p (pMgTimes), tempo, rate);
    wheelValue = 2.0f * modWheel - 1.0f;
    // Stacked voices add up, so the gain falls with the unison count: 4 voices give 4 to the power
    // -0.42, about 0.56, or about 0.39 in poly mode.
    voiceGain = (polyMode ? 0.7f : 1.0f) * std::pow ((float) unisonCount, -0.42f);
    voiceMgSync = p (pMgKeySync) >= 0.5f;
    portaCoef = (float) coefficientForTime (portamentoTime (p (pPortamento)), rate);
    // The result is in semitones: the full range setting bends by 12, so a range of 0.25 with the
    // bend at half gives 1.5.
    bendSemis = juce::jlimit (0.0f, 1.0f, finiteOr (p (pBendRange), 0.0f)) * 12.0f * bend;
    fineTune = (finiteOr (p (pFineTune), 0.5f) - 0.5f) * 2.0f;
    static const float offsets1[] = { -24.0f, -12.0f, 0.0f, 12.0f };
    static const float offsets2[] = { -12.0f, 0.0f, 12.0f, 24.0f };
    scale1 = offsets1[fourWayChoice (p (pVco1Scale))];
    scale2 = offsets2[fourWayChoice (p (pVco2Scale))];
    vco2Pitch = (juce::jlimit (0.0f, 1.0f, finiteOr (p (pVco2Pitch), 0.5f)) - 0.5f) * 24.0f;
    wave1 = fourWayChoice (p (pVco1Wave));
    wave2 = fourWayChoice (p (pVco2Wave));
    level1 = (float) linearTable (Table::level, p (pVco1Level));
    level2 = (float) linearTable (Table::level, p (pVco2Level));
    pitchMgAmount = (float) linearTable (Table::amount, p (pPitchMg));
    pitchEg1Amount = (float) linearTable (Table::amount, p (pPitchEg1));
    // The table depth is divided by 12 because it ends up in a base-2 exponent, where 1 is an
    // octave. A table value of 12 therefore moves the cutoff by 1.37 octaves per unit of
    // modulation.
    auto octaves = [&] (int i) { return (float) (linearTable (Table::amount, p (i)) / 12.0 * 1.37); };
    hpfMgAmount = octaves (pHpfMg);
    hpfEg2Amount = octaves (pHpfEg2);
    lpfMgAmount = octaves (pLpfMg);
    lpfEg2Amount = octaves (pLpfEg2);
    // The cutoff is kept as log2 of Hz, so modulation can be added to it and the peak correction,
    // a factor in Hz, becomes a sum.
    hpfBase = (float) (std::log2 (exponentialTable (Table::cutoff, p (pHpfCutoff))) + std::log2 (peakCorrection (p (pHpfPeak))));
    lpfBase = (float) (std::log2 (exponentialTable (Table::cutoff, p (pLpfCutoff))) + std::log2 (peakCorrection (p (pLpfPeak))));
    hpfRes = (float) linearTable (Table::hpfPeak, p (pHpfPeak));
    lpfRes = (float) linearTable (Table::lpfPeak, p (pLpfPeak));
    sustain = sustainOf (p (pEg2Sustain));
    eg2Att = (float) coefficientForTime (eg2AttackTime (p (pEg2Attack)), rate);
    eg2Dec = (float) coefficientForTime (decayReleaseTime (p (pEg2Decay)), rate);
    eg2Rel = (float) coefficientForTime (decayReleaseTime (p (pEg2Release)), rate);
    eg1Att = (float) coefficientForTime (exponentialTable (Table::eg1AttackRelease, p (pEg1Attack)), rate);
    eg1Rel = (float) coefficientForTime (exponentialTable (Table::eg1AttackRelease, p (pEg1Release)), rate);
    source1 = juce::jlimit (0, 14, roundHalfAway (14.0 * finiteOr (p (pExtSrc1), 0.0f)));
    source2 = juce::jlimit (0, 14, roundHalfAway (14.0 * finiteOr (p (pExtSrc2), 0.0f)));
    // Relies on ten consecutive parameters starting at pSrc1Pw: five depths for source 1, then
    // five for source 2, each in the order pulse width, VCO 2 pitch, high-pass cutoff, low-pass
    // cutoff, amplitude. A setting of 0.5 is no effect, 0 is -1 and 1 is +1.
    for (int i = 0; i < 10; ++i)
        routing[(size_t) i] = (juce::jlimit (0.0f, 1.0f, finiteOr (p (pSrc1Pw + i), 0.5f)) - 0.5f) * 2.0f;
    volumeTarget = (float) linearTable (Table::level, p (pVolume));
    panTarget = juce::jlimit (0.0f, 1.0f, finiteOr (p (pPan), 0.5f));
    // Kept off 0 and 1 because the triangle divides by this value and by 1 minus it.
    mgSymmetry = juce::jlimit (0.0005f, 0.9995f, finiteOr (p (pMgWave), 0.5f));
    espGain = (float) linearTable (Table::level, p (pEspLevel)) * 4.0f;
    auto unit = [&] (int i) { return juce::jlimit (0.0f, 1.0f, finiteOr (p (i), 0.0f)); };
    // The exponential sweep covers 50 to 2500 Hz here and 100 to 5000 Hz for the high cut.
    espLow = 50.0f * std::pow (50.0f, unit (pEspLowCut));
    espHigh = 100.0f * std::pow (50.0f, unit (pEspHighCut));
    espCv = 2.0f * unit (pEspCvAdjust);
    espThreshold = 0.8f * unit (pEspThreshold) + 0.02f;
}

// Shifts by -24 to +24 semitones: a setting of 0.75 gives 36 - 24 = +12. noteOn and noteOff both
// go through this, so the notes stored in voices and heldNotes are already transposed. At the ends
// several keys share a note, as the result is clamped to 0 to 127.
int Cinder20Engine::mapNote (int note) const noexcept
{
    const int shift = roundHalfAway (48.0 * juce::jlimit (0.0f, 1.0f, finiteOr (params[pTranspose], 0.5f))) - 24;
    return juce::jlimit (0, 127, note + shift);
}

// Takes one message and ignores its channel. Data bytes that are missing count as 0, and statuses
// or controllers not listed have no effect.
void Cinder20Engine::handleMidi (const std::uint8_t* data, int size) noexcept
{
    if (data == nullptr || size < 1)
        return;
    const int status = data[0] & 0xf0;
    const int d1 = size > 1 ? data[1] & 0x7f : 0;
    const int d2 = size > 2 ? data[2] & 0x7f : 0;
    // A note on with velocity 0 is a note off by MIDI convention, so it must fall through to the
    // next branch.
    if (status == 0x90 && d2 > 0)
        noteOn (d1, d2);
    else if (status == 0x80 || status == 0x90)
        noteOff (d1);
    else if (status == 0xe0)
        bend = (float) (d2 * 128 + d1 - 8192) / 8192.0f;
    else if (status == 0xd0)
        pressure = (float) d1 / 127.0f;
    else if (status == 0xb0)
    {
        const float value = (float) d2 / 127.0f;
        switch (d1)
        {
            case 1: modWheel = value; break;
            case 2: breath = value; break;
            case 16: cc16 = 2.0f * value - 1.0f; break;
            case 17: cc17 = 2.0f * value - 1.0f; break;
            case 64: switchDown = d2 > 63; break;
            // Controller 120 silences at once and clears the voice state, while 123 below lets the
            // voices release.
            case 120:
                for (auto& v : voices)
                {
                    resetVoice (v);
                    v.gate = v.active = false;
                }
                heldCount = 0;
                break;
            case 123:
                for (auto& v : voices)
                {
                    // Clearing the gate isn't enough: a running hold time, or a patched trigger,
                    // would keep the envelopes open. Moving the stages straight to release
                    // bypasses both.
                    v.gate = false;
                    if (v.eg2Stage >= 1 && v.eg2Stage <= 3)
                        v.eg2Stage = 4;
                    if (v.eg1Stage == 1 || v.eg1Stage == 2)
                        v.eg1Stage = 3;
                }
                heldCount = 0;
                break;
            default: break;
        }
    }
}

// Gives a voice its note. restart sets up a voice that was silent: start pitch, drift and phase.
// retrigger starts the envelopes again. A legato note in mono mode passes neither, so it only
// moves the target pitch and bookkeeping of a sounding voice.
void Cinder20Engine::startVoice (Cinder20Voice& v, int note, float velocity, std::uint64_t group, int unisonIndex,
                                 bool retrigger, bool restart) noexcept
{
    v.note = note;
    v.group = group;
    v.velocity = velocity;
    v.gate = v.active = true;
    v.age = ++ageCounter;
    v.unisonIndex = unisonIndex;
    // Spreads the stack evenly from -1 to 1: three voices get -1, 0 and 1. A single voice gets 0,
    // which also avoids dividing by zero.
    const float w = unisonCount < 2 ? 0.0f : 2.0f * ((float) unisonIndex / (float) (unisonCount - 1) - 0.5f);
    v.detune = w * params[pUnisonDetune] * 0.5f;
    v.spread = w * params[pUnisonSpread];
    v.targetPitch = (float) note;
    if (restart)
    {
        // With portamento the voice begins at the previous note and glides to the new one. noteOn
        // therefore updates lastNote after the voices have been started.
        v.pitch = params[pPortamento] > 0.0f ? (float) lastNote : (float) note;
        v.drift1 = analogNoise (v.seed) * params[pAnalog] * 0.08f;
        v.drift2 = analogNoise (v.seed) * params[pAnalog] * 0.05f;
        v.phase1 = v.phase2 = (float) brimvale::unitFromBits (brimvale::xorshift32 (v.seed));
    }
    if (retrigger)
    {
        // The levels aren't zeroed, so an envelope that is still sounding rises from where it is
        // instead of jumping.
        v.eg2Stage = 1;
        v.eg2Timer = (float) eg2HoldTime (params[pEg2Hold]);
        v.eg1Stage = 1;
        v.eg1Timer = (float) eg1DelayTime (params[pEg1Delay]);
        if (voiceMgSync)
            v.mgPhaseOwn = 0.0;
    }
}

// In poly mode each key takes a fresh group of unisonCount voices, stealing one group if the limit
// is reached. In mono mode the key goes on a stack and drives the first unisonCount voices as
// group 0.
void Cinder20Engine::noteOn (int rawNote, int velocity127) noexcept
{
    const int n = mapNote (rawNote);
    const float velocity = juce::jlimit (0, 127, velocity127) / 127.0f;
    if (polyMode)
    {
        // The limit is the smaller of what the pool can hold and the polyphony setting: with 64
        // voices and a unison of 4 that is 16 notes, or 10 if polyNotes is 10. This leaves room
        // for a whole stack once a group has been freed.
        const int slots = std::max (1, std::min (numVoices / std::max (1, unisonCount), polyNotes));
        // Distinct groups among the sounding voices; at most 64 of them.
        std::array<std::uint64_t, numVoices> groups {};
        int groupCount = 0;
        for (const auto& v : voices)
            if (v.active && std::find (groups.begin(), groups.begin() + groupCount, v.group) == groups.begin() + groupCount)
                groups[(size_t) groupCount++] = v.group;
        if (groupCount >= slots)
        {
            // Prefers a voice whose key is up, then the one started longest ago. Its whole group
            // is freed, so no partial unison stack is left sounding.
            const Cinder20Voice* chosen = nullptr;
            for (const auto& v : voices)
                if (v.active
                    && (chosen == nullptr || (chosen->gate && ! v.gate) || (chosen->gate == v.gate && v.age < chosen->age)))
                    chosen = &v;
            if (chosen != nullptr)
            {
                const auto g = chosen->group;
                for (auto& v : voices)
                    if (v.active && v.group == g)
                        v.gate = v.active = false;
            }
        }
        const auto group = ++noteCounter;
        int index = 0;
        for (auto& v : voices)
        {
            if (index >= unisonCount)
                break;
            if (v.active)
                continue;
            resetVoice (v);
            startVoice (v, n, velocity, group, index++, true, true);
        }
        lastNote = n;
        return;
    }

    // Mono: a stack of held keys, newest last.
    int w = 0;
    // Removing the note before pushing it keeps the stack free of duplicates: with 60 and 64 held,
    // another 60 gives 64, 60.
    for (int i = 0; i < heldCount; ++i)
        if (heldNotes[(size_t) i] != n)
            heldNotes[(size_t) w++] = heldNotes[(size_t) i];
    heldCount = w;
    const bool fresh = heldCount == 0;
    // When the stack is full the new key still sounds but isn't remembered.
    if (heldCount < (int) heldNotes.size())
        heldNotes[(size_t) heldCount++] = n;
    // Read before the loop below, because startVoice sets active and would change the answer for
    // the later voices of the stack.
    bool anyActive = false;
    for (int j = 0; j < unisonCount; ++j)
        anyActive = anyActive || voices[(size_t) j].active;
    for (int j = 0; j < unisonCount; ++j)
    {
        auto& v = voices[(size_t) j];
        const bool retrigger = fresh || multiTrigger || ! anyActive;
        startVoice (v, n, velocity, 0, j, retrigger, ! v.active);
    }
    // Group 0 voices beyond the current unison count are sent to release so they don't hang on
    // under the new note.
    for (int j = unisonCount; j < numVoices; ++j)
    {
        auto& v = voices[(size_t) j];
        if (v.active && v.group == 0)
        {
            v.gate = false;
            if (v.eg2Stage >= 1 && v.eg2Stage <= 3)
                v.eg2Stage = 4;
        }
    }
    lastNote = n;
}

// Lowers gates and leaves the release itself to renderVoice. In mono mode the newest key still
// held takes over: with 60 then 64 down, lifting 64 returns to 60.
void Cinder20Engine::noteOff (int rawNote) noexcept
{
    const int n = mapNote (rawNote);
    if (polyMode)
    {
        for (auto& v : voices)
            if (v.active && v.gate && v.note == n)
                v.gate = false;
        return;
    }
    int w = 0;
    for (int i = 0; i < heldCount; ++i)
        if (heldNotes[(size_t) i] != n)
            heldNotes[(size_t) w++] = heldNotes[(size_t) i];
    heldCount = w;
    if (heldCount == 0)
    {
        for (auto& v : voices)
            if (v.active && v.group == 0 && v.note == n)
                v.gate = false;
        return;
    }
    const int m = heldNotes[(size_t) heldCount - 1];
    for (int j = 0; j < unisonCount; ++j)
    {
        auto& v = voices[(size_t) j];
        if (! v.active)
            continue;
        v.note = m;
        v.targetPitch = (float) m;
        // The takeover restarts the envelopes only with multiple triggering, and keeps the old
        // velocity because a key up brings no new one. Without it the voice just glides.
        if (multiTrigger)
            startVoice (v, m, v.velocity, 0, j, true, false);
    }
    lastNote = m;
}

// An unpatched input reads the normal value its caller supplies; otherwise the cables add up. An
// output written later in renderVoice still holds the previous sample, which is what allows
// feedback patches.
float Cinder20Engine::readInput (const Cinder20Voice& v, int jack, float normal) const noexcept
{
    const int n = jackLists.count[(size_t) jack];
    if (n == 0)
        return normal;
    float sum = 0.0f;
    for (int i = 0; i < n; ++i)
        sum += v.jacks[(size_t) jackLists.output (jack, i)];
    return sum;
}

// Triggers are active low, and several cables act as an OR. The momentary switch is tested
// directly, since its jack is held at 0 and would otherwise count as pressed all the time.
bool Cinder20Engine::triggerActive (const Cinder20Voice& v, int jack) const noexcept
{
    const int n = jackLists.count[(size_t) jack];
    for (int i = 0; i < n; ++i)
    {
        const int from = jackLists.output (jack, i);
        if (from == jMomentarySw ? switchDown : v.jacks[(size_t) from] < 0.5f)
            return true;
    }
    return false;
}

// Adds into left and right, so the caller must pass zeros. The shared generator and the smoothed
// volume and pan move once per internal sample, before the voices read them.
void Cinder20Engine::renderSample (float& left, float& right) noexcept
{
    mgPhase += mgIncrement;
    if (mgPhase >= 1.0)
        mgPhase -= 1.0;
    const float p = (float) mgPhase, c = mgSymmetry;
    // Rises from -0.5 to 0.5 while the phase goes from 0 to the symmetry point, then falls back.
    // With symmetry 0.25, phase 0.125 is halfway up and gives 0.
    mgTri = (p < c ? p / c : 1.0f - (p - c) / (1.0f - c)) - 0.5f;
    mgRect = p < c ? 0.0f : 1.0f;
    volumeSmoothed += (volumeTarget - volumeSmoothed) * 0.002f;
    panSmoothed += (panTarget - panSmoothed) * 0.002f;
    for (auto& v : voices)
        if (v.active)
            renderVoice (v, left, right);
}

void Cinder20Engine::renderVoice (Cinder20Voice& v, float& left, float& right) noexcept
{
    auto& J = v.jacks;
    const float dt = (float) (1.0 / rate);
    // 4. MG
    float tri = mgTri, rect = mgRect;
    // With key sync the voice runs its own phase, which startVoice resets on a retrigger, in place
    // of the shared one.
    if (voiceMgSync)
    {
        v.mgPhaseOwn += mgIncrement;
        if (v.mgPhaseOwn >= 1.0)
            v.mgPhaseOwn -= 1.0;
        const float p = (float) v.mgPhaseOwn, c = mgSymmetry;
        tri = (p < c ? p / c : 1.0f - (p - c) / (1.0f - c)) - 0.5f;
        rect = p < c ? 0.0f : 1.0f;
    }
    J[jMgTriOut] = tri;
    J[jMgRectOut] = rect;
    // 5. glide and keyboard
    v.pitch += (v.targetPitch - v.pitch) * portaCoef;
    // Twenty semitones make one unit and note 40 is zero, so note 60 reads 1. The pitch inputs
    // further down undo this with 40 + 20 * x.
    J[jKbdCvOut] = (v.pitch - 40.0f) / 20.0f;
    J[jKbdTrigOut] = v.gate ? 0.0f : 1.0f;
    J[jWheel] = wheelValue;
    J[jMomentarySw] = 0.0f;
    // 6. noise
    const float white = 0.288f * uniform (v.seed);
    J[jWhite] = white;
    // The pink noise is reachable only through a cable, so its filters can rest while nothing is
    // patched.
    if (jackLists.any)
    {
        v.pink0 = 0.99765f * v.pink0 + 0.099046f * white;
        v.pink1 = 0.963f * v.pink1 + 0.2965164f * white;
        v.pink2 = 0.57f * v.pink2 + 1.0526913f * white;
        J[jPink] = 0.3f * (v.pink0 + v.pink1 + v.pink2 + 0.1848f * white);
    }
    // 7. triggers and gates
    const bool trigPatched = jackLists.count[jTrigIn] > 0;
    const bool eg1Patched = jackLists.count[jEg1TrigIn] > 0;
    const bool trig = trigPatched ? triggerActive (v, jTrigIn) : v.gate;
    const bool eg1trig = eg1Patched ? triggerActive (v, jEg1TrigIn) : trig;
    // Edges matter only with a patched trigger; otherwise startVoice has already set the stages.
    // The previous states are stored in both cases, so patching in during a held note doesn't look
    // like a new edge.
    if (trigPatched || eg1Patched)
    {
        if (eg1trig && ! v.eg1TrigWas)
        {
            v.eg1Stage = 1;
            v.eg1Timer = (float) eg1DelayTime (params[pEg1Delay]);
        }
        if (trig && ! v.trigWas)
        {
            v.eg2Stage = 1;
            v.eg2Timer = (float) eg2HoldTime (params[pEg2Hold]);
        }
    }
    const bool gate1 = eg1Patched ? eg1trig : (trigPatched ? trig : v.gate);
    const bool gate2 = trigPatched ? trig : v.gate;
    v.eg1TrigWas = eg1trig;
    v.trigWas = trig;
    // 8. envelopes
    if (v.eg1Stage == 1)
    {
        v.eg1Timer -= dt;
        if (v.eg1Timer <= 0.0f)
            v.eg1Stage = 2;
    }
    else if (v.eg1Stage == 2)
        v.eg1Level += (1.0f - v.eg1Level) * eg1Att;
    else if (v.eg1Stage == 3)
    {
        v.eg1Level -= v.eg1Level * eg1Rel;
        if (v.eg1Level < 0.00001f)
        {
            v.eg1Stage = 0;
            v.eg1Level = 0.0f;
        }
    }
    // Tested after the stage has run, so release begins with the next sample. A key lifted during
    // the delay goes straight to release from the present level.
    if ((v.eg1Stage == 1 || v.eg1Stage == 2) && ! gate1)
        v.eg1Stage = 3;

    const float S = sustain;
    v.eg2Timer -= dt;
    // The hold time keeps the envelope open after a short key press, so release waits until both
    // the gate and the timer are done.
    const bool open2 = gate2 || v.eg2Timer > 0.0f;
    switch (v.eg2Stage)
    {
        case 1:
            // Aiming at 1.6 but stopping at 1.1 makes the exponential attack arrive in finite
            // time, about 1.16 time constants from zero.
            v.eg2Level += (1.6f - v.eg2Level) * eg2Att;
            if (v.eg2Level >= 1.1f)
            {
                v.eg2Level = 1.1f;
                v.eg2Stage = 2;
            }
            break;
        case 2:
            if (v.eg2Level > S)
            {
                // The target lies slightly below the sustain level so that the curve crosses it
                // instead of creeping towards it. The release stage uses the same offset below
                // zero.
                v.eg2Level += ((S - 0.035f) - v.eg2Level) * eg2Dec;
                if (v.eg2Level <= S)
                {
                    v.eg2Level = S;
                    v.eg2Stage = 3;
                }
            }
            else
            {
                // Reached when the sustain setting is raised above the current level during the
                // decay; the level then climbs to it.
                v.eg2Level += (S - v.eg2Level) * eg2Dec;
                if (v.eg2Level >= S - 0.0001f)
                {
                    v.eg2Level = S;
                    v.eg2Stage = 3;
                }
            }
            break;
        case 3: v.eg2Level = S; break;
        case 4:
            v.eg2Level += (-0.035f - v.eg2Level) * eg2Rel;
            if (v.eg2Level <= 0.0f)
            {
                v.eg2Level = 0.0f;
                v.eg2Stage = 0;
            }
            break;
        default: break;
    }
    if (v.eg2Stage >= 1 && v.eg2Stage <= 3 && ! open2)
        v.eg2Stage = 4;
    const float eg1 = v.eg1Level, eg2 = v.eg2Level;
    J[jEg1Out] = eg1;
    J[jEg1RevOut] = 1.0f - eg1;
    J[jEg2RevOut] = (S - eg2) / 1.1f;
    // 9. MVCA
    const float control = std::max (0.0f, readInput (v, jMvcaControl, eg1));
    J[jMvcaOut] = control * readInput (v, jMvcaIn, 0.0f);
    // 10. S&H
    if (jackLists.count[jShClock] > 0)
    {
        const bool clock = triggerActive (v, jShClock);
        if (clock && ! v.shClockWas)
            v.shValue = readInput (v, jShIn, 0.0f);
        v.shClockWas = clock;
    }
    else
        v.shValue = readInput (v, jShIn, 0.0f);
    J[jShOut] = v.shValue;
    // 11. external sources
    auto sourceValue = [&] (int s, bool forAmp) -> float {
        switch (s)
        {
            // For amplitude the velocity is squared before scaling: 0.5 gives -0.5 instead of 0,
            // so softer notes drop faster.
            case 1: return forAmp ? 2.0f * v.velocity * v.velocity - 1.0f : 2.0f * v.velocity - 1.0f;
            case 2: return juce::jlimit (-1.0f, 1.0f, (v.pitch - 60.0f) / 30.0f);
            case 3: return pressure;
            case 4: return bend;
            case 5: return modWheel;
            case 6: return breath;
            case 7: return cc16;
            case 8: return cc17;
            case 9: return 2.0f * tri;
            case 10: return rect;
            case 11: return eg1;
            case 12: return 1.0f - eg1;
            case 13: return eg2 / 1.1f;
            case 14: return -eg2 / 1.1f;
            default: return 0.0f;
        }
    };
    const float s1 = sourceValue (source1, false), s2 = sourceValue (source2, false);
    // Each source scales the level around 1 and can't turn it negative. A velocity of 0.5 at full
    // depth gives 1 - 0.5 = 0.5; an unused source gives 1.
    const float amp = std::max (0.0f, 1.0f + sourceValue (source1, true) * routing[4])
                      * std::max (0.0f, 1.0f + sourceValue (source2, true) * routing[9]);
    // 12. pitch inputs
    const float total = readInput (v, jTotal, tri);
    // Unpatched, this reads -1 at the start of envelope 1 and 0 at its top, so the pitch arrives
    // at the played note as the envelope completes.
    const float freqIn = readInput (v, jFreq, eg1 - 1.0f);
    const float vco12 = jackLists.count[jVco12CvIn] > 0 ? 40.0f + 20.0f * readInput (v, jVco12CvIn, 0.0f) : v.pitch;
    // VCO 2 falls back to whatever drives both oscillators, which in turn falls back to the
    // gliding keyboard pitch.
    const float vco2cv = jackLists.count[jVco2CvIn] > 0 ? 40.0f + 20.0f * readInput (v, jVco2CvIn, 0.0f) : vco12;
    // 13. slow drift
    v.slowDrift += (0.02f * uniform (v.seed) - v.slowDrift) * 0.00002f;
    // 14. oscillator pitches, every fourth sample
    const bool controlSample = (v.counter & 3u) == 0;
    ++v.counter;
    if (controlSample)
    {
        const float shared = total * pitchMgAmount + freqIn * pitchEg1Amount + bendSemis + fineTune + v.detune + v.drift1
                             + params[pAnalog] * v.slowDrift * 3.0f;
        // The clamp and the finite check come before exp2, so a runaway patch can't put an
        // infinite frequency into the phase.
        const float n1 = juce::jlimit (-200.0f, 300.0f, finiteOr (vco12 + scale1 + shared, -200.0f));
        const float n2 = juce::jlimit (-200.0f, 300.0f,
                                       finiteOr (vco2cv + scale2 + vco2Pitch + shared + 24.0f * (s1 * routing[1] + s2 * routing[6]), -200.0f));
        v.freq1 = hz (n1);
        v.freq2 = hz (n2);
    }
    // 15. phases
    const float d1 = std::min (v.freq1 * dt, 0.45f), d2 = std::min (v.freq2 * dt, 0.45f);
    v.phase1 += d1;
    if (v.phase1 >= 1.0f)
        v.phase1 -= 1.0f;
    v.phase2 += d2;
    if (v.phase2 >= 1.0f)
        v.phase2 -= 1.0f;
    const float sq1 = v.phase1 < 0.5f ? 1.0f : -1.0f, sq2 = v.phase2 < 0.5f ? 1.0f : -1.0f;
    // 16. VCO 1
    float osc1 = 0.0f;
    {
        const float ph = v.phase1;
        switch (wave1)
        {
            case 0:
            {
                const float t = ph < 0.534f ? 2.0f * ph / 0.534f - 1.0f : 1.0f - 2.0f * (ph - 0.534f) / 0.466f;
                const float t2 = t * t;
                // Odd polynomial for sin (pi / 2 * t) on -1 to 1; at t = 1 it gives 0.9998.
                const float sn = t * (1.5707963f - t2 * (0.645964f - t2 * (0.0796926f - t2 * 0.0046818f)));
                osc1 = 0.4187f * (0.306f * sn + 0.694f * t + 0.096f * ((1.0f - 2.0f * ph) + blep (ph, d1)));
                break;
            }
            case 1: osc1 = (0.5f - ph) + 0.5f * blep (ph, d1); break;
            case 2:
            {
                const float width = juce::jlimit (0.0f, 1.0f, params[pVco1Pw] + s1 * routing[0] + s2 * routing[5]);
                // The setting runs from a square at 0 to a vanishing pulse at 1: 0.5 gives a width
                // of 0.25. Below 0.0005 the oscillator outputs 0 rather than a constant negative
                // level.
                const float w = juce::jlimit (0.0f, 0.5f, (1.0f - width) * 0.5f);
                if (w > 0.0005f)
                    osc1 = 0.4165f * ((ph < w ? 1.0f : -1.0f) + blep (ph, d1) - blep (wrap01 (ph - w), d1));
                break;
            }
            default:
                v.noiseLow += (1.0f - std::exp (-23876.105f * dt)) * (white - v.noiseLow);
                osc1 = 2.95f * v.noiseLow;
                break;
        }
    }
    // 17. VCO 2
    float osc2 = 0.0f;
    {
        const float ph = v.phase2;
        switch (wave2)
        {
            case 0: osc2 = (0.5f - ph) + 0.5f * blep (ph, d2); break;
            case 1: osc2 = 0.4165f * (sq2 + blep (ph, d2) - blep (wrap01 (ph - 0.5f), d2)); break;
            case 2: osc2 = 0.285f * ((ph < 0.1f ? 1.0f : -1.0f) + blep (ph, d2) - blep (wrap01 (ph - 0.1f), d2)); break;
            // A ring product of both squares with some of their sum: 1.56 when both are high, 0.44
            // when both are low and -1 when they differ. VCO 1's square is used whatever wave VCO
            // 1 plays.
            default: osc2 = 0.31f * (0.28f * (sq1 + sq2) + sq1 * sq2); break;
        }
    }
    // 18. mixer
    const bool noise1 = wave1 == 3;
    // Noise is left out of the smoothed mix and joins after its two low-pass stages, so the
    // pitch-dependent corner doesn't colour it.
    const float m = osc2 * level2 + (noise1 ? 0.0f : osc1 * level1);
    v.mix1 += (m - v.mix1) * v.mixCoef;
    v.mix2 += (v.mix1 - v.mix2) * v.mixCoef;
    const float filterIn = v.mix2 + (noise1 ? level1 * osc1 : 0.0f)
                           + 1.2f * brimvale::softClip (0.8333333f * readInput (v, jExtSignalIn, 0.0f)) + 0.001f * white;
    // 19. filter coefficients, every fourth sample
    if (controlSample)
    {
        // Measured from the sustain level, so the cutoff sits at its knob position while a note
        // sustains. With S at 0.55 the attack peak gives +0.5 and the end of release -0.5.
        const float cutoffNormal = (eg2 - S) / 1.1f;
        const float hExp = hpfBase + total * hpfMgAmount + readInput (v, jHpfCutoff, cutoffNormal) * hpfEg2Amount
                           + 10.67f * (s1 * routing[2] + s2 * routing[7]) + v.drift2;
        const float lExp = lpfBase + total * lpfMgAmount + readInput (v, jLpfCutoff, cutoffNormal) * lpfEg2Amount
                           + 10.67f * (s1 * routing[3] + s2 * routing[8]) + v.drift2;
        const float low = std::log2 (5.0f);
        // A non-finite exponent falls back to 5 Hz. The limit of 15 allows 32768 Hz, which the
        // outer clamp then cuts to 24000.
        const float hfc = juce::jlimit (5.0f, 24000.0f, std::exp2 (juce::jlimit (low, 15.0f, finiteOr (hExp, low))));
        const float lfc = juce::jlimit (5.0f, 24000.0f, std::exp2 (juce::jlimit (low, 15.0f, finiteOr (lExp, low))));
        v.hpf.design (hfc, hpfRes, rate);
        v.lpf.design (lfc, lpfRes, rate);
        // The mixer corner falls as the higher oscillator rises: 13000 Hz at 261.63 Hz, about 8000
        // Hz two octaves up. It needs the frequencies updated earlier in this same sample.
        const double corner = std::min (13000.0 * std::pow (std::max (v.freq1, v.freq2) / 261.63, -0.35), 0.45 * rate);
        v.mixCoef = (float) (1.0 - std::exp (-juce::MathConstants<double>::twoPi * corner / rate));
    }
    // 20.-21. filters and VCA
    const float filtered = v.lpf.process (v.hpf.process (filterIn));
    // The envelope opens the VCA only above 0.1135 and reaches full gain at 1, so the sound fades
    // out before the release stage ends.
    const float gain = std::min (1.25f, 1.22f * std::max (0.0f, readInput (v, jInitialGain, 0.0f))
                                            + juce::jlimit (0.0f, 1.0f, (eg2 - 0.1135f) / 0.8865f));
    const float signal = gain * amp * filtered;
    // A self-feeding patch can overflow; the voice starts clean and frees
    // its slot instead of poisoning the shared output stages.
    if (! std::isfinite (signal))
    {
        resetVoice (v);
        v.gate = v.active = false;
        return;
    }
    J[jSignalOut] = signal;
    J[jPhones] = signal * volumeSmoothed;
    // 22. ESP
    if (jackLists.count[jEspSignalIn] > 0)
        processEsp (v, readInput (v, jEspSignalIn, 0.0f));
    // 23. end of the voice
    const bool initialPatched = jackLists.count[jInitialGain] > 0;
    // With the initial gain patched the VCA can stay open after envelope 2 has ended, so the voice
    // is kept until both envelopes rest and the signal is practically silent.
    if (! v.gate
        && (initialPatched ? (v.eg1Stage == 0 && v.eg2Stage == 0 && std::abs (signal) < 0.000001f) : v.eg2Stage == 0))
        v.active = false;
    // 24. pan and sum
    const float pan = juce::jlimit (-1.0f, 1.0f, 2.0f * (panSmoothed - 0.5f) + v.spread);
    // The factor 1.4142135 cancels the square root of 0.5 that the pan law gives at the centre, so
    // a centred voice reaches both sides at the plain gain.
    const float o = signal * volumeSmoothed * 0.4395f * voiceGain * 1.4142135f;
    left += std::sqrt ((1.0f - pan) * 0.5f) * o;
    right += std::sqrt ((1.0f + pan) * 0.5f) * o;
}

// Amplifies the patched signal, limits it to a band, and derives an envelope, a trigger and a
// pitch voltage from that band. These outputs are written after the voice's inputs were read, so a
// patch hears them one sample later.
void Cinder20Engine::processEsp (Cinder20Voice& v, float x) noexcept
{
    auto& e = v.esp;
    auto& J = v.jacks;
    const float amp = brimvale::softClip (espGain * x); // espGain holds the level curve x 4
    J[jEspAmpOut] = amp;
    // Refreshes the filters every 32 samples. renderVoice has already incremented the counter for
    // this sample, hence the comparison with 1.
    if ((v.counter & 31u) == 1)
    {
        auto design = [this] (EspBiquad& b, float f, float q, bool high) {
            const double w = std::min ((double) f, 0.45 * rate) * juce::MathConstants<double>::twoPi / rate;
            const double alpha = std::sin (w) / (2.0 * q), cw = std::cos (w), norm = 1.0 + alpha;
            b.b0 = b.b2 = (float) ((high ? 1.0 + cw : 1.0 - cw) / 2.0 / norm);
            b.b1 = (float) ((high ? -(1.0 + cw) : 1.0 - cw) / norm);
            b.a1 = (float) (-2.0 * cw / norm);
            b.a2 = (float) ((1.0 - alpha) / norm);
        };
        // Two second-order sections with Q 0.541 and 1.307 make one fourth-order Butterworth
        // filter, first as the low cut and then as the high cut.
        design (e.stages[0], espLow, 0.541f, true);
        design (e.stages[1], espLow, 1.307f, true);
        design (e.stages[2], espHigh, 0.541f, false);
        design (e.stages[3], espHigh, 1.307f, false);
    }
    float bpf = amp;
    for (auto& s : e.stages)
        bpf = s.process (bpf);
    J[jEspBpfOut] = bpf;
    const float r = 2.0f * std::abs (bpf);
    // The coefficients are stated for 96000 Hz and rescaled, so the follower keeps its timing: at
    // 48000 the attack step doubles to 0.04. It rises 25 times faster than it falls.
    e.env += (float) (96000.0 / rate) * (r - e.env) * (r > e.env ? 0.02f : 0.0008f);
    J[jEspEnvOut] = std::min (e.env, 1.0f);
    // Separate on and off levels stop chatter: a threshold of 0.42 switches on above 0.42 and off
    // below 0.294.
    if (! e.triggered && e.env > espThreshold)
        e.triggered = true;
    else if (e.triggered && e.env < 0.7f * espThreshold)
        e.triggered = false;
    J[jEspTrigOut] = e.triggered ? 1.0f : 0.0f;
    if (e.period < 0x7fffffffu)
        ++e.period;
    // Counts the samples between rising zero crossings, ignoring near silence. A period of 200 at
    // 96000 Hz is 480 Hz, or about 0.175 with espCv at 1. Results outside 20 to 5000 Hz keep the
    // last pitch but still restart the count.
    if (e.previous < 0.0f && bpf >= 0.0f && e.env > 0.01f)
    {
        const double fr = rate / std::max<double> (e.period, 1);
        if (fr > 20.0 && fr < 5000.0)
            e.pitchValue = (float) (std::log2 (fr / 261.63) / 5.0 * espCv); // espCv is 2 v
        e.period = 0;
    }
    e.previous = bpf;
    J[jEspFvOut] = e.pitchValue;
}

// Reads a run of consecutive samples from the write index without wrapping, so the history must
// stay contiguous past that index.
float Cinder20Engine::decimate (const Decimator& d) const noexcept
{
    // The oldest sample sits at the write index; odd taps besides the centre are zero.
    const float* h = d.history.data() + d.index;
    float y = fir[23] * h[23];
    for (int i = 0; i < halfbandTaps; i += 2)
        y += fir[(size_t) i] * h[i];
    return y;
}

// Produces one host sample and overwrites left and right. With oversampling both internal samples
// enter the history before the filter is evaluated once, which drops every second output.
void Cinder20Engine::renderHostSample (float& left, float& right) noexcept
{
    float l = 0.0f, r = 0.0f;
    if (oversampling == 2)
    {
        for (int i = 0; i < 2; ++i)
        {
            float a = 0.0f, b = 0.0f;
            renderSample (a, b);
            // A single non-finite value would stay in the history and then in the DC tracker
            // below, so it is replaced by 0 before it gets there.
            decimatorLeft.push (std::isfinite (a) ? a : 0.0f);
            decimatorRight.push (std::isfinite (b) ? b : 0.0f);
        }
        l = decimate (decimatorLeft);
        r = decimate (decimatorRight);
    }
    else
    {
        renderSample (l, r);
        l = std::isfinite (l) ? l : 0.0f;
        r = std::isfinite (r) ? r : 0.0f;
    }
    // Tracks the slow average and subtracts it, which removes DC offset; at 48000 Hz the corner is
    // about 0.4 Hz, well below the audible range.
    dcLeft += (l - dcLeft) * 0.00005f;
    dcRight += (r - dcRight) * 0.00005f;
    left = l - dcLeft;
    right = r - dcRight;
}
} // namespace brvl_cinder20
