/*
 * Renders one note as a network of operators that modulate one another in phase or frequency, with
 * the LFO shapes, frequency folding and decibel envelope this needs. The constructor looks up the
 * parameter values once; startNote resets the note's state and starts the operators that have no
 * delay. renderNextBlock reads pitch, routing and modulation settings once per block, then for
 * each sample works out LFO and pitch, envelopes, modulation and operator waves, in that order.
 * stopNote only releases the envelopes or arms a short fade; renderNextBlock calls endVoice when
 * the sound is over.
 */
#include "hosted/glint12/Glint12Voice.h"

#include "hosted/glint12/Glint12Processor.h"

#include <cmath>

namespace brvl_glint12
{
// The voice constructor finds its parameters by these strings, so a changed spelling makes the
// lookup return null. Operators count from 0, as in "op0_ratio".
juce::String makeOperatorParamId (int n, const juce::String& name) { return "op" + juce::String (n) + "_" + name; }
juce::String makeFeedbackParamId (int n) { return "feedback_" + juce::String (n); }
// The first number is the modulator: "route_0_3" sends operator 0 into operator 3.
juce::String makeRouteParamId (int from, int to) { return "route_" + juce::String (from) + "_" + juce::String (to); }

const float* sineTable()
{
    // Filled on the first call, which the voice constructor makes, so rendering never has to wait
    // for it.
    static const std::array<float, sineTableSize> table = [] {
        std::array<float, sineTableSize> t {};
        for (int i = 0; i < sineTableSize; ++i)
            t[(size_t) i] = (float) std::sin (juce::MathConstants<double>::twoPi * i / sineTableSize);
        return t;
    }();
    return table.data();
}

// Takes the position x within a cycle, from 0 to 1, and returns about -1 to 1. Shape 0 starts at
// 0, peaks at x = 0.25 and bottoms at 0.75, so it begins without a jump.
float lfoShape (int shape, double x, std::int64_t cycle)
{
    switch (shape)
    {
        case 0: return (float) (x < 0.25 ? 4.0 * x : (x < 0.75 ? 2.0 - 4.0 * x : 4.0 * x - 4.0));
        case 1: return (float) (1.0 - 2.0 * x);
        case 2: return (float) (2.0 * x - 1.0);
        case 3: return x < 0.5 ? 1.0f : -1.0f;
        case 4: return (float) std::sin (juce::MathConstants<double>::twoPi * x);
        default: break;
    }
    // Remaining shapes hold one pseudo-random level per cycle. It is hashed from the cycle number
    // alone, so it stays constant within a cycle and voices on the same cycle agree; cycle 0 gives
    // exactly -1.
    std::uint64_t h = (std::uint64_t) cycle * 0x9e3779b97f4a7c15ull;
    h ^= h >> 29;
    h *= 0xbf58476d1ce4e5b9ull;
    return (float) ((double) ((h ^ (h >> 32)) & 0xffffffull) / 8388607.0 - 1.0);
}

// Reflects a frequency back into 0 to limit, as aliasing would at a sample rate of twice the
// limit. With limit 20000, 25000 becomes |25000 - 40000| = 15000, and -5000 becomes 5000. The
// limit must be above zero, since it is divided by.
float foldFrequency (float x, float limit)
{
    const double period = 2.0 * (double) limit;
    return (float) std::abs ((double) x - std::round ((double) x / period) * period);
}

namespace
{
float frac (float x) { return x - std::floor (x); }
bool on (const std::atomic<float>* p) { return p->load (std::memory_order_relaxed) > 0.5f; }
// Rounds rather than truncates, so a choice stored as 1.9999 still reads as 2.
int choice (const std::atomic<float>* p) { return (int) std::lround (p->load (std::memory_order_relaxed)); }
float value (const std::atomic<float>* p) { return p->load (std::memory_order_relaxed); }

constexpr float quietDb = -96.0f;
// About -96 dB as a gain, matching quietDb: a sustain at or below this counts as silence.
constexpr float tinySustain = 0.0000158f;
} // namespace

//==============================================================================
void OpaltoneModeEnvelope::start()
{
    stage = 1;
    // A retriggered envelope climbs on from its present level if that is higher, instead of
    // dropping back first.
    levelDb = std::max (levelDb, -53.1f);
    // With the curve in next(), 10.48 makes the climb from -53.1 dB to 0 dB last about attack
    // seconds. A rate of 0 means jump to full level on the first sample.
    attackRate = attack > 0.0005f ? 10.48f / attack : 0.0f;
    // Decibels per second, from 0 dB down to sustainDb. startNote must have set sustainDb before
    // this runs.
    decayRate = decay > 0.0005f ? -sustainDb / decay : 0.0f;
}

void OpaltoneModeEnvelope::noteOff()
{
    // An envelope that has ended or never started must stay idle; entering the release stage would
    // wake it.
    if (stage == 0)
        return;
    stage = 4;
    // The rate is set for a fall from the sustain level to -96 dB in release seconds, so a key let
    // go during the attack or decay can take a different time.
    const float span = sustain <= tinySustain ? 96.0f : sustainDb + 96.0f;
    releaseRate = release > 0.0005f ? span / release : 1.0e9f;
}

float OpaltoneModeEnvelope::next()
{
    const float r = (float) (1.0 / sampleRate);
    switch (stage)
    {
        case 1:
            // The climb is quick when quiet and slows near the top: the factor is about 10.3 at
            // -53.1 dB and 2 at 0 dB.
            if (attackRate > 0.0f)
                levelDb += (2.0f + 15.0f * (-levelDb / 96.0f)) * attackRate * r;
            else
                levelDb = 0.0f;
            if (levelDb >= 0.0f)
            {
                levelDb = 0.0f;
                stage = 2;
            }
            return std::pow (10.0f, levelDb / 20.0f);
        case 2:
            // A sustain of 1 gives a decay rate of 0 and passes straight on to the hold stage.
            if (decayRate > 0.0f && levelDb > sustainDb)
            {
                levelDb -= decayRate * r;
                if (levelDb > sustainDb)
                    return std::pow (10.0f, levelDb / 20.0f);
            }
            stage = 3;
            [[fallthrough]];
        case 3:
            levelDb = sustainDb;
            // With silent sustain the envelope goes idle here even while the key is held, which
            // lets the voice end.
            if (sustainDb <= quietDb)
            {
                stage = 0;
                return 0.0f;
            }
            return std::pow (10.0f, levelDb / 20.0f);
        case 4:
            levelDb -= releaseRate * r;
            if (levelDb <= quietDb)
            {
                levelDb = quietDb;
                stage = 0;
            }
            return std::pow (10.0f, levelDb / 20.0f);
        default: return 0.0f;
    }
}

//==============================================================================
Glint12Voice::Glint12Voice (Glint12SynthAudioProcessor& p, const UserWaveSet& w)
    : processor (p), waves (w), sine (sineTable())
{
    auto& tree = processor.getParameterTree();
    auto handle = [&tree] (const juce::String& id) {
        // getRawParameterValue returns null for an unknown id, so the tree must already hold all
        // these parameters when a voice is built.
        auto* raw = tree.getRawParameterValue (id);
        jassert (raw != nullptr);
        return raw;
    };
    masterVol = handle ("masterVol");
    nyquistLimit = handle ("nyquistLimit");
    fmEngineMode = handle ("fmEngineMode");
    feedbackModeExp = handle ("feedbackModeExp");
    opaltoneMode = handle ("opaltoneMode");
    lfoWave = handle ("lfoWave");
    lfoRate = handle ("lfoRate");
    lfoDelay = handle ("lfoDelay");
    lfoPitch = handle ("lfoPitch");
    lfoWheel = handle ("lfoWheel");
    lfoAmp = handle ("lfoAmp");
    lfoAmpTarget = handle ("lfoAmpTarget");
    lfoSync = handle ("lfoSync");
    peStart = handle ("peStart");
    peTime = handle ("peTime");
    for (int n = 0; n < numOperators; ++n)
    {
        auto& op = ops[(size_t) n];
        op.ratio = handle (makeOperatorParamId (n, "ratio"));
        op.level = handle (makeOperatorParamId (n, "level"));
        op.feedback = handle (makeFeedbackParamId (n));
        op.attack = handle (makeOperatorParamId (n, "attack"));
        op.decay = handle (makeOperatorParamId (n, "decay"));
        op.sustain = handle (makeOperatorParamId (n, "sustain"));
        op.release = handle (makeOperatorParamId (n, "release"));
        op.cancel = handle (makeOperatorParamId (n, "cancel"));
        op.delay = handle (makeOperatorParamId (n, "delay"));
        op.osc = handle (makeOperatorParamId (n, "osc"));
        for (int m = 0; m < numOperators; ++m)
            if (m != n)
                route[(size_t) n][(size_t) m] = handle (makeRouteParamId (n, m));
    }
    // Space is taken here so that up to 144 routes can be added in renderNextBlock without
    // allocating on the audio thread.
    routes.reserve (144);
}

Glint12Voice::~Glint12Voice() = default;

bool Glint12Voice::canPlaySound (juce::SynthesiserSound* s) { return dynamic_cast<Glint12Sound*> (s) != nullptr; }

void Glint12Voice::setCurrentPlaybackSampleRate (double rate)
{
    juce::SynthesiserVoice::setCurrentPlaybackSampleRate (rate);
    // Written this way round so that NaN is turned away as well as zero; the rate is divided by
    // later.
    if (! (rate > 0.0))
        return;
    sampleRate = rate;
    // Level and master changes glide over 20 ms, which is 960 samples at 48 kHz.
    const int steps = (int) std::floor (0.02 * rate);
    for (auto& op : ops)
    {
        op.adsr.setSampleRate (rate);
        op.dxEnvelope.sampleRate = rate;
        op.levelSmoother.reset (steps);
        op.levelSmoother.setCurrentAndTargetValue (op.levelSmoother.getTargetValue());
    }
    masterSmoother.reset (steps);
    masterSmoother.setCurrentAndTargetValue (masterSmoother.getTargetValue());
}

// Bend range is two semitones each way: 0 gives -2, 8192 gives 0 and 16383 just under +2.
void Glint12Voice::pitchWheelMoved (int v) { pitchBendSemitones = (float) (v - 8192) * 2.0f / 8192.0f; }

void Glint12Voice::startOperator (Operator& op)
{
    op.adsr.noteOn();
    op.dxEnvelope.start();
    op.started = true;
}

void Glint12Voice::startNote (int note, float vel, juce::SynthesiserSound*, int wheel)
{
    noteNumber = note;
    velocity = vel;
    pitchWheelMoved (wheel);
    // Fixed for the whole note, so switching the parameter cannot swap envelopes while it sounds.
    dxMode = on (opaltoneMode);
    if (on (lfoSync))
    {
        lfoPhase = 0.0;
        lfoCycle = 0;
    }
    else
    {
        // Without sync the note joins the processor's running LFO, then advances its own copy from
        // there.
        lfoPhase = processor.getFreeLfoPhase();
        lfoCycle = processor.getFreeLfoCycle();
    }
    lfoClock = pitchEnvClock = 0.0f;
    // Jump to the current values, so a new note does not glide from the levels of the last one.
    for (auto& op : ops)
        op.levelSmoother.setCurrentAndTargetValue (value (op.level));
    masterSmoother.setCurrentAndTargetValue (value (masterVol));
    // When the synthesiser steals a voice it calls stopNote without tail-off just before this;
    // clearing the fade keeps it from cutting the new note short.
    fadingOut = false;
    fadeCounter = 0;
    dcPreviousInput = dcState = 0.0f;
    keyHeld = true;
    for (auto& op : ops)
    {
        op.phase = op.basePhase = op.lastWave = op.modWave = op.output = op.feedbackState = 0.0f;
        op.historyWriteIndex = 0;
        op.feedbackHistory.fill (0.0f);
        juce::ADSR::Parameters ps { value (op.attack), value (op.decay), value (op.sustain), value (op.release) };
        op.adsr.setParameters (ps);
        auto& env = op.dxEnvelope;
        env.attack = ps.attack;
        env.decay = ps.decay;
        env.sustain = ps.sustain;
        env.release = ps.release;
        env.sustainDb = ps.sustain > tinySustain ? 20.0f * std::log10 (ps.sustain) : quietDb;
        // Only a voice at rest starts from silence. One still sounding keeps its level, which
        // start() then continues from, avoiding a drop to zero.
        if (dxMode && ! isActive)
        {
            env.stage = 0;
            env.levelDb = quietDb;
        }
        op.envOutput = op.envOutputPrevious = 0.0f;
        op.delayRemaining = value (op.delay);
        op.started = false;
        if (op.delayRemaining <= 0.0f)
            startOperator (op);
    }
    isActive = true;
}

void Glint12Voice::stopNote (float, bool allowTailOff)
{
    // Also keeps operators still waiting out their delay from starting after the key is up.
    keyHeld = false;
    for (auto& op : ops)
        if (op.started)
        {
            op.adsr.noteOff();
            op.dxEnvelope.noteOff();
        }
    if (! allowTailOff)
    {
        fadingOut = true;
        fadeCounter = 128;
    }
}

void Glint12Voice::endVoice()
{
    // Tells the synthesiser that this voice is free for another note, so it must come only once
    // the sound is over.
    clearCurrentNote();
    isActive = false;
    fadingOut = false;
}

// Reads operator n's wave at phase p, which callers bring into 0 to 1 with frac. A table choice
// with no table loaded falls through to the sine.
float Glint12Voice::operatorWave (int n, float p) const noexcept
{
    const auto& o = ops[(size_t) n];
    switch (choice (o.osc))
    {
        case 1: return p < 0.5f ? 4.0f * p - 1.0f : 3.0f - 4.0f * p;
        case 2: return 2.0f * p - 1.0f;
        case 3: return p < 0.5f ? 1.0f : -1.0f;
        case 4:
        case 5:
        case 6:
        {
            const int size = waves.sizes[(size_t) n];
            if (size <= 0)
                break;
            const auto& u = waves.samples[(size_t) n];
            // Works because table sizes are powers of two. In a 512-sample table p = 0.999 gives x
            // = 511.49, and the neighbour of sample 511 wraps to sample 0.
            const int mask = size - 1;
            const float x = (p - std::floor (p)) * (float) size;
            const int j = (int) x;
            const float a = u[(size_t) (j & mask)];
            return a + (u[(size_t) ((j + 1) & mask)] - a) * (x - (float) j);
        }
        default: break;
    }
    const float x = p * (float) sineTableSize;
    const int j = (int) x;
    // The masks also cover p = 1, which frac can return when a tiny negative phase rounds up.
    const float a = sine[j & (sineTableSize - 1)];
    return a + (sine[(j + 1) & (sineTableSize - 1)] - a) * (x - (float) j);
}

void Glint12Voice::renderNextBlock (juce::AudioBuffer<float>& buffer, int startSample, int numSamples)
{
    if (! isActive)
        return;

    const float limit = value (nyquistLimit);
    // A limit of 24000 or more switches folding and clamping off altogether.
    const bool limitOn = limit < 24000.0f;
    const float f0 = (float) (440.0 * std::pow (2.0, (double) pitchBendSemitones / 12.0)
                              * std::pow (2.0, (noteNumber - 69) / 12.0));
    const int mode = choice (fmEngineMode);
    const bool expFeedback = on (feedbackModeExp);
    const int shape = choice (lfoWave);
    const float rate = value (lfoRate);
    const float delay = value (lfoDelay);
    // After the delay the LFO fades in over half the delay plus 20 ms: a delay of 1 s reaches full
    // depth at 1.52 s. With no delay it has full depth at once.
    const float fadeTime = delay > 0.0f ? 0.5f * delay + 0.02f : 0.0f;
    // The factor 0.01 turns cents into semitones.
    const float pitchDepth = (value (lfoWheel) * processor.getModWheel() + value (lfoPitch)) * 0.01f;
    const float ampDepth = value (lfoAmp);
    const int ampTarget = choice (lfoAmpTarget);
    const float pe0 = value (peStart);
    const float peT = value (peTime);
    const bool pitchLfo = pitchDepth > 0.0001f;
    const bool ampLfo = ampDepth > 0.01f;

    routes.clear();
    // Rebuilt each block from the route switches. An operator that modulates another stops being a
    // carrier and is no longer heard directly.
    for (auto& op : ops)
        op.isCarrier = true;
    for (int m = 0; m < numOperators; ++m)
        for (int n = 0; n < numOperators; ++n)
            if (n != m && on (route[(size_t) m][(size_t) n]))
            {
                routes.emplace_back (m, n);
                ops[(size_t) m].isCarrier = false;
            }

    std::array<float, numOperators> ratio {}, feedback {}, e {}, l {}, mod {};
    for (int n = 0; n < numOperators; ++n)
    {
        auto& op = ops[(size_t) n];
        ratio[(size_t) n] = value (op.ratio);
        feedback[(size_t) n] = value (op.feedback);
        op.levelSmoother.setTargetValue (value (op.level));
    }
    masterSmoother.setTargetValue (value (masterVol));

    const float dt = (float) (1.0 / sampleRate);
    const float k = mode <= 2 ? 21.0f : 4.0f;

    for (int i = 0; i < numSamples; ++i)
    {
        // Advances even when both depths are zero, so the LFO is in the right place if depth is
        // raised mid-note.
        lfoPhase += (double) rate / sampleRate;
        if (lfoPhase >= 1.0)
        {
            const double whole = std::floor (lfoPhase);
            lfoPhase -= whole;
            lfoCycle += (std::int64_t) whole;
        }

        float pitchOffset = 0.0f, ampGain = 1.0f;
        if ((pitchLfo || ampLfo) && lfoClock >= delay)
        {
            const float h = fadeTime > 0.0f ? std::min (1.0f, (lfoClock - delay) / fadeTime) : 1.0f;
            const float s = lfoShape (shape, lfoPhase, lfoCycle);
            if (pitchLfo)
                pitchOffset = s * h * pitchDepth;
            if (ampLfo)
            {
                // Amplitude modulation only turns down: s = 1 gives the full depth in decibels and
                // s = -1 none. A depth of 12 at s = 0 gives -6 dB, a gain of about 0.5.
                const float g = (0.5f * s + 0.5f) * -ampDepth * h;
                ampGain = g <= -120.0f ? 0.0f : std::pow (10.0f, g / 20.0f);
            }
        }
        // The pitch envelope slides linearly to zero: a start of 12 semitones over 0.2 s still
        // adds 6 after 0.1 s.
        if (peT > 0.0f && pitchEnvClock < peT && std::abs (pe0) > 0.0001f)
            pitchOffset += (1.0f - pitchEnvClock / peT) * pe0;
        const float f = f0 * std::exp2 (pitchOffset / 12.0f);
        lfoClock += dt;
        pitchEnvClock += dt;

        // Runs before the envelopes are read, so an operator whose delay ends here sounds from
        // this very sample.
        for (auto& op : ops)
            if (keyHeld && ! op.started)
            {
                op.delayRemaining -= dt;
                if (op.delayRemaining <= 0.0f)
                    startOperator (op);
            }

        for (int n = 0; n < numOperators; ++n)
        {
            auto& op = ops[(size_t) n];
            float env = dxMode ? op.dxEnvelope.next() : op.adsr.getNextSample();
            // Target 0 reaches the carriers, 1 the modulators and 2 both.
            if (ampGain < 1.0f && (ampTarget == 2 || (ampTarget == 0) == op.isCarrier))
                env *= ampGain;
            e[(size_t) n] = env;
            l[(size_t) n] = op.levelSmoother.getNextValue();
        }
        const float master = masterSmoother.getNextValue();

        mod.fill (0.0f);
        // Every source supplies its wave from the previous sample, so results do not depend on
        // operator order and routes may form loops. The sums are phase offsets in cycles for mode
        // 0, Hz for modes 1 and 2, and exponents above that.
        for (const auto& [m, n] : routes)
        {
            const float v = ops[(size_t) m].modWave * e[(size_t) m] * l[(size_t) m] * k;
            if (mode == 0)
                mod[(size_t) n] += v;
            else if (mode <= 2)
                mod[(size_t) n] += 5.0f * v * f * ratio[(size_t) m];
            else
                mod[(size_t) n] += 2.0f * v;
        }
        // These sums are used as exponents, so the bounds matter: 5 already means 32 times the
        // frequency in mode 3 and about 75 times in mode 4.
        if (mode >= 3)
            for (auto& x : mod)
                x = juce::jlimit (-5.0f, 5.0f, x);

        float sum = 0.0f;
        for (int n = 0; n < numOperators; ++n)
        {
            auto& op = ops[(size_t) n];
            const float fn = f * ratio[(size_t) n];
            const float fb = feedback[(size_t) n];
            float& mn = mod[(size_t) n];
            if (! expFeedback)
            {
                if (dxMode && mode == 0)
                {
                    if (fb > 0.0001f)
                        mn += 2.07f * fb * (op.envOutput + op.envOutputPrevious) * 0.5f;
                }
                else if (fb > 0.001f)
                {
                    const float q = fb * op.lastWave;
                    if (mode == 0)
                        mn += 0.5f * q;
                    else if (mode <= 2)
                        mn += 2.5f * q * fn;
                    else
                        mn = juce::jlimit (-5.0f, 5.0f, mn + q);
                }
            }
            // Runs on without modulation, as the reference that the cancel switch subtracts.
            op.basePhase = frac (op.basePhase + fn * dt);

            float freq = fn;
            float p = 0.0f;
            switch (mode)
            {
                case 1: freq = fn + mn; if (limitOn) freq = foldFrequency (freq, limit); freq = std::abs (freq); break;
                // Modes 2 and 4 may go negative and run the phase backwards; frac keeps it in
                // range.
                case 2: freq = fn + mn; if (limitOn) freq = juce::jlimit (-limit, limit, freq); break;
                case 3: freq = fn * std::exp2 (mn); if (limitOn) freq = foldFrequency (freq, limit); break;
                case 4: freq = fn * (1.0f + std::sinh (mn)); if (limitOn) freq = juce::jlimit (-limit, limit, freq); break;
                default: if (limitOn) freq = foldFrequency (freq, limit); break;
            }
            op.phase = frac (op.phase + freq * dt);
            // Mode 0 shifts only the reading position, so op.phase itself stays unmodulated.
            p = mode == 0 ? frac (op.phase + mn) : op.phase;

            const float w = operatorWave (n, p);
            const float en = e[(size_t) n], ln = l[(size_t) n];
            op.lastWave = w;
            // Must be saved before envOutput is overwritten, or the average above would use one
            // sample twice.
            op.envOutputPrevious = op.envOutput;
            op.envOutput = en * w;
            float u = en * w * ln;
            op.modWave = w;

            // Feedback through a delay line: the tap sits 1024 samples back and is moved by the
            // last value read. With fb 0.5 and state 0.4 it moves 200 samples, to 824 back; from
            // write index 100 that is -724, which masks to 3372.
            if (expFeedback && fb > 0.001f)
            {
                op.feedbackHistory[(size_t) op.historyWriteIndex] = u;
                // Near a zero crossing the tap is pulled slightly towards its centre, for this
                // sample only, as the state is replaced below.
                if (std::abs (w) < 0.0005f)
                    op.feedbackState *= 0.993f;
                // Floored and masked rather than wrapped once: whatever the
                // state holds, the taps stay inside the ring.
                const double pos = (double) fb * op.feedbackState * 1000.0 + op.historyWriteIndex - 1024.0;
                const double whole = std::floor (pos);
                const auto t = (float) (pos - whole);
                const int j = (int) ((std::int64_t) juce::jlimit (-1.0e15, 1.0e15, whole) & 4095);
                const float y = t * op.feedbackHistory[(size_t) ((j + 1) & 4095)] + (1.0f - t) * op.feedbackHistory[(size_t) (j & 4095)];
                op.feedbackState = y;
                u = juce::jlimit (-0.75f, 0.75f, y);
                op.historyWriteIndex = (op.historyWriteIndex + 1) & 4095;
                // The routing pass multiplies by envelope and level again, so they are divided out
                // here. When their product is near zero modWave stays the plain wave, avoiding a
                // huge quotient.
                if (ln * en > 0.0001f)
                    op.modWave = u / (ln * en);
            }
            op.output = u;

            if (op.isCarrier)
            {
                if (on (op.cancel))
                    u -= en * ln * operatorWave (n, mode == 0 ? frac (op.phase) : frac (op.basePhase));
                sum += u;
            }
        }

        // Removes constant offset, which modulation and feedback can build up; the cutoff is below
        // 1 Hz at 48 kHz.
        const float y = sum - dcPreviousInput + 0.9999f * dcState;
        dcState = y;
        dcPreviousInput = sum;
        float out = y * master * velocity * 1.25f;

        bool endsHere = false;
        if (fadingOut)
        {
            // Falls from 128/128 to 1/128 over 128 samples, about 2.7 ms at 48 kHz, then ends the
            // voice.
            out *= (float) fadeCounter / 128.0f;
            endsHere = --fadeCounter <= 0;
        }
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            buffer.addSample (c, startSample + i, out);
        if (endsHere)
        {
            endVoice();
            return;
        }

        // Checked at the start of a block and every 64 samples after, which is often enough and
        // saves work. A held key with an operator still waiting keeps a silent voice alive; a fade
        // ends by its own counter.
        if (! fadingOut && i % 64 == 0)
        {
            bool goesOn = false;
            for (const auto& op : ops)
                if ((dxMode ? ! op.dxEnvelope.isIdle() : op.adsr.isActive()) || (keyHeld && ! op.started))
                    goesOn = true;
            if (! goesOn)
            {
                endVoice();
                return;
            }
        }
    }
}
} // namespace brvl_glint12
