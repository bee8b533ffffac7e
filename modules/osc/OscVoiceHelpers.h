#pragma once

// Building blocks shared by the polyphonic sound sources: pitch glide, the standard
// note handling against the voice limiter and fade, band-limited saw and
// pulse, slow pitch drift and the two-oscillator analog voice.
//
// Everything here runs on the audio thread (except descriptor helpers) and
// never allocates.

#include "engine/Lcg48.h"
#include "engine/Microtuning.h"
#include "engine/SynthModule.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace brimvale
{

constexpr std::uint32_t goldenSeed = 2654435769u; // 0x9E3779B9

// x - floor(x) in [0, 1); anything non-finite becomes 0 so it can index a table.
inline double wrapPhase (double x) noexcept
{
    if (! std::isfinite (x))
        return 0.0;
    const double r = x - std::floor (x);
    return r < 1.0 ? r : 0.0;
}

// sin (2 pi p) for a phase p in [0, 1), to within 1e-13: the cycle is folded
// onto the quarter around 0 and the odd Taylor series is taken to x^17, so
// rounded to float it matches the library sine but for a rare last bit. The
// series is summed in pairs of terms (Estrin's scheme) for a short chain.
inline double sineOfCycle (double p) noexcept
{
    double q = p - 0.5; // sin (2 pi p) = -sin (2 pi q), q in [-0.5, 0.5)
    if (q > 0.25)
        q = 0.5 - q;
    else if (q < -0.25)
        q = -0.5 - q;
    const double x = 6.283185307179586 * q;
    const double x2 = x * x, x4 = x2 * x2, x8 = x4 * x4;
    const double p01 = 1.0 - x2 * (1.0 / 6.0);
    const double p23 = 1.0 / 120.0 - x2 * (1.0 / 5040.0);
    const double p45 = 1.0 / 362880.0 - x2 * (1.0 / 39916800.0);
    const double p67 = 1.0 / 6227020800.0 - x2 * (1.0 / 1307674368000.0);
    const double low = p01 + x4 * p23, high = p45 + x4 * p67;
    const double series = (low + x8 * (high + x8 * (1.0 / 355687428096000.0))) * x;
    return -series;
}

// A modulation input value, with non-finite values read as 0.
inline float finiteOr0 (float x) noexcept { return std::isfinite (x) ? x : 0.0f; }

inline std::uint32_t xorshift32 (std::uint32_t& x) noexcept
{
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    return x;
}

// (x >> 8) * 2^-24: the top 24 bits as a fraction in [0, 1).
inline double unitFromBits (std::uint32_t x) noexcept { return (double) (x >> 8) * (1.0 / 16777216.0); }

inline std::uint32_t nonZeroSeed (std::uint32_t x) noexcept { return x != 0 ? x : goldenSeed; }


//==============================================================================
struct VoiceGlide
{
    float current[maxVoices];
    float target[maxVoices];
    float last = 60.0f;
    bool dirty = false;

    VoiceGlide() noexcept { reset(); }

    void reset() noexcept
    {
        for (int v = 0; v < maxVoices; ++v)
            current[v] = target[v] = 60.0f;
        last = 60.0f;
        dirty = false;
    }

    float next (int voice, float glideMs, bool glideOn, bool active, double sampleRate) noexcept
    {
        float& c = current[voice];
        if (! active)
            return c;
        if (glideOn && glideMs >= 0.5f)
        {
            const float k = 1.0f - std::exp ((float) (-1.0 / ((double) glideMs * 0.001 * sampleRate)));
            c += k * (target[voice] - c);
        }
        else
        {
            c = target[voice];
        }
        if (glideOn)
        {
            last = c;
            dirty = true;
        }
        return c;
    }
};

//==============================================================================
// Band-limited saw and pulse by the polynomial residual at each edge.
inline double polyBlepResidual (double t, double dt) noexcept
{
    if (t < dt)
    {
        const double x = t / dt;
        return 2.0 * x - x * x - 1.0;
    }
    if (t > 1.0 - dt)
    {
        const double x = (t - 1.0) / dt;
        return x * x + 2.0 * x + 1.0;
    }
    return 0.0;
}

inline float polyBlepSaw (double t, double dt) noexcept
{
    return (float) ((2.0 * t - 1.0) - polyBlepResidual (t, dt));
}

inline float polyBlepPulse (double t, double dt, double width) noexcept
{
    double u = t - width;
    if (u < 0.0)
        u += 1.0;
    return (float) (polyBlepResidual (t, dt) + (t < width ? 1.0 : -1.0) - polyBlepResidual (u, dt));
}

//==============================================================================
struct PitchDrift
{
    std::uint32_t state = goldenSeed;
    float current = 0.0f;
    float target = 0.0f;
    std::int32_t countdown = 0;

    float next (double sampleRate) noexcept
    {
        if (--countdown <= 0)
        {
            target = (float) (unitFromBits (xorshift32 (state)) * 2.0 - 1.0);
            countdown = (std::int32_t) ((unitFromBits (xorshift32 (state)) * 0.3 + 0.15) * sampleRate);
        }
        current += (target - current) * (float) (3.0 / sampleRate);
        return current;
    }
};

//==============================================================================
// noteToFrequency of one pitch, worked out again only when the pitch moves
// while no tuning master runs: equal temperament then depends on the pitch
// alone. A master may retune any note at any moment, so under one the
// frequency is read every time, and a value read from the master is never
// kept. A non-finite pitch gives 0; pitches are held to -200 ... 300, so the
// frequency stays finite.
struct NoteFrequencyMemo
{
    double pitch = std::numeric_limits<double>::quiet_NaN();
    double frequency = 0.0;

    void invalidate() noexcept { pitch = std::numeric_limits<double>::quiet_NaN(); }

    double get (double p) noexcept
    {
        if (! std::isfinite (p))
            return 0.0;
        const double held = juce::jlimit (-200.0, 300.0, p);
        if (hasMtsMaster())
            return noteToFrequency (held);
        if (! (p == pitch))
        {
            pitch = p;
            frequency = equalTemperamentFrequency (held);
        }
        return frequency;
    }
};

//==============================================================================
// The two-oscillator analog voice of the dual VCO types.
struct DualVcoVoice
{
    double phase1 = 0.0, phase2 = 0.0;
    PitchDrift drift1, drift2;
    std::uint32_t noiseState = goldenSeed;

    NoteFrequencyMemo frequency1, frequency2;

    void reset (std::uint32_t seed) noexcept;

    float render (double sampleRate, double pitch, double pitchMod, int wave1, float pwAmount, int footage1,
                  int wave2, float vco2Pitch, int footage2, float fineCents, float level1, float level2,
                  float analog) noexcept;
};

//==============================================================================
// Descriptor entries shared by the oscillators: the voice limit (not a
// modulation target) and a glide knob shown only in mono.
inline ParamInfo glideParam (float maxMs = 1000.0f, int row = 0)
{
    ParamInfo p ("glide", "Glide", 0.0f, maxMs, 0.0f, row, "ms");
    return p.showWhen ("voices", 1.0f);
}

inline ParamInfo voicesParam (int row = 0)
{
    ParamInfo p ("voices", "Voices", 1.0f, 24.0f, 24.0f, row, {}, false, 1.0f);
    p.modulatable = false;
    return p;
}

//==============================================================================
// The standard voice protocol, written once for the modules that hold a
// limiter, a glide and optionally a fade.
struct StandardVoices
{
    VoiceLimiter limiter;
    VoiceGlide glide;
    VoiceFade fade;

    // The "voices" value truncated (24 when the type has none).
    static int voicesValue (const SynthModule& m) noexcept
    {
        if (m.voicesParamIndex < 0)
            return maxVoices;
        return juce::jlimit (1, maxVoices, (int) m.getParamValue (m.voicesParamIndex));
    }

    static float glideMs (const SynthModule& m) noexcept
    {
        return m.glideParamIndex < 0 ? 0.0f : m.getParamValue (m.glideParamIndex);
    }

    // Limiter step of the note-on only.
    void limiterNoteOn (const SynthModule& m, int voice) noexcept
    {
        limiter.setVoiceCount (voicesValue (m));
        limiter.noteOn (voice);
    }

    // Limiter and glide (and the fade's gate when `withFade`).
    void noteOn (const SynthModule& m, int voice, int note, bool withFade) noexcept
    {
        const int voices = voicesValue (m);
        limiterNoteOn (m, voice);
        glide.target[voice] = (float) note;
        glide.current[voice] = (voices == 1 && glide.dirty) ? glide.last : (float) note;
        if (withFade)
            fade.gates[voice] = true;
    }

    void noteOff (const SynthModule& m, int voice, bool withFade) noexcept
    {
        if (limiter.isHeld (voice))
        {
            limiter.noteOff (voice);
            limiter.setVoiceCount (voicesValue (m));
        }
        if (withFade)
            fade.gates[voice] = false;
    }

    void resetVoice (int voice, bool withGlide, bool withFade) noexcept
    {
        limiter.resetVoice (voice);
        limiter.restoreGain (voice);
        if (withGlide)
            glide.current[voice] = glide.target[voice];
        if (withFade)
        {
            fade.gains[voice] = 0.0f;
            fade.gates[voice] = false;
            fade.levels[voice] = 1.0f;
        }
    }

    // Common head: the limiter gain, or a negative value when the voice is
    // muted and silent (then nothing else may run).
    float headGain (int voice, double sampleRate) noexcept
    {
        const float g = limiter.gain (voice, sampleRate);
        if (limiter.isMuted (voice) && g <= 0.0f)
            return -1.0f;
        return g;
    }

    float nextPitch (const SynthModule& m, int voice) noexcept
    {
        const int voices = voicesValue (m);
        return glide.next (voice, glideMs (m), voices == 1, ! limiter.isMuted (voice), m.sampleRate)
               + m.getPitchBendSemitones();
    }

    // Amplitude from "Env In" (when wired) or the 3 ms gate ramp.
    float amplitude (const SynthModule& m, int voice, int envInputIndex, const StereoFrame* in) noexcept
    {
        const bool wired = envInputIndex >= 0 && envInputIndex < maxConnectedInputs && m.inputConnected[envInputIndex];
        return fade.next (voice, wired, wired ? finiteOr0 (in[envInputIndex].left) : 0.0f, m.sampleRate);
    }
};

// One memo per voice.
struct FrequencyCache
{
    NoteFrequencyMemo voices[maxVoices];

    void invalidate() noexcept
    {
        for (auto& v : voices)
            v.invalidate();
    }
    double get (int voice, double p) noexcept { return voices[voice].get (p); }
};

//==============================================================================
// Folds x back into [-1, 1] at most 4 * folds times, then clips.
inline float wavefold (float x, int folds) noexcept
{
    const int n = 4 * folds;
    for (int i = 0; i < n; ++i)
    {
        if (x > 1.0f)
            x = 2.0f - x;
        else if (x < -1.0f)
            x = -2.0f - x;
        else
            break;
    }
    if (x < -1.0f)
        return -1.0f;
    return x < 1.0f ? x : 1.0f;
}

// MIDI-style velocity 1..127 from a 0..1 velocity (ties to even).
inline int dxVelocity (float velocity) noexcept
{
    if (! std::isfinite (velocity))
        return 1;
    return juce::jlimit (1, 127, (int) std::nearbyint (velocity * 127.0f));
}

// The oscillators that run once per voice.
using PerVoiceOscillator = PerVoiceStateModule<1>;

// A per-voice oscillator on the standard voice protocol with the gate fade:
// a note that does not retrigger, and a voice reset, restart the voice's
// phases.
class FadedVoiceOscillator : public PerVoiceOscillator
{
public:
    double getReleaseSeconds() const override { return 0.02; }

    void noteOn (int voice, int note, bool retrigger) override
    {
        voices.noteOn (*this, voice, note, true);
        if (! retrigger)
            restartPhases (voice);
    }

    void setVelocity (int voice, float velocity) override { voices.fade.levels[voice] = finiteOr0 (velocity); }
    void noteOff (int voice) override { voices.noteOff (*this, voice, true); }

    void resetVoice (int voice) override
    {
        voices.resetVoice (voice, true, true);
        restartPhases (voice);
    }

protected:
    virtual void restartPhases (int voice) = 0;

    StandardVoices voices;
    FrequencyCache frequencies;
};

// A per-voice oscillator on the standard voice protocol without the gate
// fade, after analogue voices: a note that does not retrigger reseeds the
// voice from a running count of such notes (times `seedStep`), a voice reset
// from the voice's number alone.
template <std::uint32_t seedStep>
class ReseededVoiceOscillator : public PerVoiceOscillator
{
public:
    double getReleaseSeconds() const override { return 0.0; }

    void noteOn (int voice, int note, bool retrigger) override
    {
        voices.noteOn (*this, voice, note, false);
        if (! retrigger)
            reseedVoice (voice, (std::uint32_t) voice + ++reseedCount * seedStep);
    }

    void noteOff (int voice) override { voices.noteOff (*this, voice, false); }

    void resetVoice (int voice) override
    {
        voices.resetVoice (voice, true, false);
        reseedVoice (voice, (std::uint32_t) voice + 1u);
    }

protected:
    virtual void reseedVoice (int voice, std::uint32_t seed) = 0;

    StandardVoices voices;

private:
    std::uint32_t reseedCount = 0;
};

// The faded protocol with one phase per voice, restarted at zero.
class FadedPhaseOscillator : public FadedVoiceOscillator
{
protected:
    void restartPhases (int voice) override { phase[voice] = 0.0; }

    double phase[maxVoices] = {};
};

} // namespace brimvale
