/*
 * Runs the resonators of both engines sample by sample. computeCombLoop turns a note and its
 * settings into loop values, combCore does one trip round the loop, and each bank's step adds its
 * own stages and writes the result to the line. Input passes the optional filter, then resonator 1
 * on each channel and the others on one channel apiece, then pan gains and the width stage, which
 * resonator 1 bypasses. Both banks need prepare first, since it allocates the lines; Native then
 * takes update before process, while Crisp's render does both jobs.
 */
#include "hosted/tollbell/CombEngines.h"

#include <cmath>
#include <complex>

namespace brvl_tollbell
{
namespace
{
// Two samples longer than the longest delay that computeCombLoop gives, 8190.
constexpr int lineLength = 8192;
constexpr double twoPi = juce::MathConstants<double>::twoPi;
// Shared by NativeBank::step and the lag calculation; if the two used different rates, Native's
// tuning would drift off the note.
constexpr float dcTrackerRate = 0.0005f;

// The phase delay at w (radians a sample) of a loop's filters, in samples.
double phaseDelayOf (std::complex<double> response, double w) noexcept
{
    // Positive means the filters pass the fundamental late, negative early. The guards avoid
    // dividing by zero and taking the angle of a zero response.
    return w > 0.0 && std::abs (response) > 0.0 ? -std::arg (response) / w : 0.0;
}
constexpr double lfoOffsets[numResonators] = { 0.0, 0.13, 0.27, 0.41, 0.19, 0.05, 0.35 };

// The delay to read this step: half the loop in "Odd" mode (with the
// feedback inverted that keeps the pitch), moved by the LFO and drift.
double readDelay (double b, bool odd) noexcept { return odd ? std::max (b, 1.0) : juce::jlimit (2.0, 8190.0, b); }

// Read, loop lowpass, tanh and write: the part both combs share.
float combCore (CombResonator& r, int c, float x, double b, bool odd) noexcept
{
    auto& line = r.lines[(size_t) c];
    // The read comes before this step's write, which the caller does once it has finished with the
    // returned value.
    const float s = brimvale::fxdsp::readLinearWrapped (line.buffer, line.writeIndex, readDelay (b, odd));
    auto& lp = r.lowpass[(size_t) c];
    lp += r.loop.tone * (s - lp);
    const float fb = (float) r.loop.fb;
    // With the sign inverted the signal repeats after two trips, so a half-length loop keeps the
    // pitch: at 48 kHz, A 440 needs 109.09 samples, or two trips of 54.55. The tanh bounds what
    // goes back into the line to -1..1.
    return std::tanh (odd ? x - fb * lp : fb * lp + x);
}
} // namespace

CombLoop computeCombLoop (double note, double fine, double decay, double colour, bool constDecay, double rate,
                          bool dcTracker) noexcept
{
    CombLoop loop;
    // Note 69 with no fine tuning gives 440 Hz, note 81 gives 880 Hz.
    loop.frequency = juce::jlimit (20.0, 20000.0, 440.0 * std::pow (2.0, ((note - 69.0) * 100.0 + fine) / 1200.0));
    // At 192 kHz a 20 Hz note would need 9600 samples; it is held to 8190, which sounds at about
    // 23.4 Hz.
    loop.delay = juce::jlimit (2.0, 8190.0, rate / loop.frequency);
    // The fourth root spreads the long decays over more of the control: 50 gives 0.841, and 100 is
    // held to 0.9999 so that the feedback stays below one.
    loop.fb = juce::jlimit (0.0, 0.9999, std::pow (juce::jlimit (0.0, 100.0, decay) / 100.0, 0.25));
    loop.tone = (float) (juce::jlimit (0.0, 100.0, colour) / 100.0 * 0.69 + 0.3);
    // Feedback is scaled around 261.63 Hz: an octave above, the factor is 0.812, so 0.841 drops to
    // 0.683. Lower notes are raised, up to the limit.
    if (constDecay)
        loop.fb = juce::jlimit (0.0, 0.9999, loop.fb * std::pow (261.63 / loop.frequency, 0.3));
    // Uses the feedback after the adjustment above. One octave over 261.63 Hz the exponent is 2,
    // so 0.841 becomes 0.707.
    loop.expCoefficient = juce::jlimit (0.0, 0.9999, std::pow (loop.fb, loop.frequency / 261.63));

    // The loop lowpass lp += tone (s - lp), and Native's y - dc with
    // dc += (y - dc) * rate, delay (or, the tracker, advance) the fundamental.
    if (rate > 0.0)
    {
        const double w = twoPi * loop.frequency / rate;
        const auto z1 = std::polar (1.0, -w);
        const double t = loop.tone;
        // The lowpass's response at the fundamental. For a low note its delay is close to (1 - t)
        // / t samples, about 0.55 at colour 50, where t is 0.645.
        auto response = t / (1.0 - (1.0 - t) * z1);
        if (dcTracker)
        {
            const double a = dcTrackerRate;
            // Matches the order in NativeBank::step, where dc is updated first and then
            // subtracted. Changing that order there means changing this formula.
            response *= 1.0 - a / (1.0 - (1.0 - a) * z1);
        }
        loop.lag = phaseDelayOf (response, w);
    }
    return loop;
}

void CombInputFilter::setFrequency (double frequency, double rate) noexcept
{
    // Divides by the rate, so both callers check that it is positive first. 12 kHz at 48 kHz gives
    // f = 0.5.
    f = (float) juce::jlimit (0.0, 0.6, frequency / (rate / 2.0));
    damping = 0.7f;
}

float CombInputFilter::process (int c, float x, int type) noexcept
{
    auto& lp = low[(size_t) c];
    auto& bp = band[(size_t) c];
    // Damping grows with the cutoff, from 1.4 at f = 0 to 2.1 at 0.5. The limit on f also keeps
    // the divisor at 0.4 or more.
    const float q = damping / (1.0f - f) + damping;
    // The order matters: lp takes the previous band value, hp the new lp, and bp is updated last
    // from hp. The stability limit on f belongs to this sequence.
    lp = lp + f * bp;
    const float hp = x - lp - q * bp;
    bp = bp + f * hp;
    switch (type)
    {
        case 1: return hp;
        case 2: return bp;
        // Low plus high leaves out the band around the cutoff, a notch. An unlisted type falls
        // through to lowpass.
        case 3: return lp + hp;
        default: return lp;
    }
}

void CombResonator::prepare (double rate)
{
    sampleRate = rate;
    for (auto& line : lines)
        line.allocate (lineLength);
    // The phases restart here because clear leaves them running.
    lfoPhase = {};
    clear();
}

void CombResonator::clear() noexcept
{
    for (auto& line : lines)
        line.clear();
    lowpass = dcTracker = driftSmoother = envelope = expEnvelope = {};
}

//==============================================================================
void NativeBank::prepare (double rate)
{
    for (auto& r : resonators)
        r.prepare (rate);
    clear();
}

void NativeBank::clear() noexcept
{
    for (auto& r : resonators)
        r.clear();
    filter.clear();
}

void NativeBank::update (const ResonatorBankSettings& s, const MidiNotes& midiNotes, double rate) noexcept
{
    filterOn = s.filterOn;
    filterType = s.filterType;
    odd = s.shapeMode == 1;
    width = s.width;
    s.computePanGains (panLeft.data(), panRight.data());
    if (filterOn && rate > 0.0)
        filter.setFrequency (s.filterFrequency, rate);
    for (int i = 0; i < numResonators; ++i)
    {
        auto& r = resonators[(size_t) i];
        const auto& rs = s.resonators[(size_t) i];
        r.enabled = rs.enabled;
        r.gain = (float) decibelsToGain (rs.gain);
        // process skips a disabled resonator, so its line is neither written nor cleared and keeps
        // its contents until it is enabled again.
        if (! r.enabled || rate <= 0.0)
        {
            r.loop.fb = 0.0;
            continue;
        }
        r.sampleRate = rate;
        // The last argument counts the DC tracker in the lag, because step runs it before the
        // write to the line.
        r.loop = computeCombLoop (resonatorNote (s, midiNotes, i), rs.fine, s.decayOf (i), s.colourOf (i), s.constOf (i),
                                  rate, true);
    }
}

float NativeBank::step (CombResonator& r, int c, float x) noexcept
{
    // The lag comes off after the halving, since the filters delay every trip, including each
    // half-length one.
    float y = combCore (r, c, x, (odd ? r.loop.delay * 0.5 : r.loop.delay) - r.loop.lag, odd);
    auto& dc = r.dcTracker[(size_t) c];
    dc += (y - dc) * dcTrackerRate;
    y -= dc;
    // Written after the DC is removed but before the gain, so the gain sets the level without
    // changing the decay.
    r.lines[(size_t) c].write (y);
    return y * r.gain;
}

void NativeBank::process (const float* const* input, int numSamples, int numInputs, int numOutputs, float* left,
                          float* right) noexcept
{
    const int ni = juce::jlimit (0, 2, numInputs);
    const bool stereo = ni >= 2 && numOutputs >= 2;
    for (int n = 0; n < numSamples; ++n)
    {
        // Both channels of sample n are read before either output is written, so the outputs may
        // share the input buffers.
        float e[2] = { 0.0f, 0.0f };
        for (int c = 0; c < ni; ++c)
            e[c] = filterOn ? filter.process (c, input[c][n], filterType) : input[c][n];

        // Resonator 1 is summed apart so the width stage does not touch it. With one input q1
        // stays zero and the right output carries just the other resonators.
        float p1 = 0.0f, q1 = 0.0f;
        if (resonators[0].enabled)
            for (int c = 0; c < ni; ++c)
            {
                const float y = step (resonators[0], c, e[c]);
                (c == 0 ? p1 : q1) = y * (c == 0 ? panLeft[0] : panRight[0]);
            }

        float l = 0.0f, r = 0.0f;
        for (int i = 1; i < numResonators; ++i)
        {
            const int c = resonatorChannel (i);
            auto& res = resonators[(size_t) i];
            if (c >= ni || ! res.enabled)
                continue;
            const float v = step (res, c, e[c]);
            l += v * panLeft[(size_t) i];
            r += v * panRight[(size_t) i];
        }
        if (stereo)
            applyWidth (l, r, width);
        // The outputs are overwritten, not added to. right may be null, left may not.
        left[n] = l + p1;
        if (right != nullptr)
            right[n] = r + q1;
    }
}

//==============================================================================
void CrispBank::prepare (double rate, int block)
{
    maxBlock = std::max (1, block);
    baseRate = runningRate = rate;
    for (auto& r : resonators)
        r.prepare (rate);
    // Twice the block, because the combs produce 2n samples per channel when oversampling.
    for (auto* b : { &bus1, &bus2, &smoothed })
        b->setSize (2, 2 * maxBlock);
    oversamplerInput.setSize (2, maxBlock);
    engineOutput.setSize (2, maxBlock);
    // Two channels and one doubling stage. Integer latency is off, so the latency may be
    // fractional and getOversamplerLatency rounds it.
    oversampler = std::make_unique<juce::dsp::Oversampling<float>> (
        2, 1, juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR, true, false);
    oversampler->initProcessing ((size_t) maxBlock);
    reset();
}

void CrispBank::reset() noexcept
{
    for (auto& r : resonators)
        r.clear();
    filter.clear();
    inputSmoothing = outputSmoothing = {};
    for (auto* b : { &bus1, &bus2, &smoothed, &oversamplerInput, &engineOutput })
        b->clear();
    if (oversampler != nullptr)
        oversampler->reset();
}

// Gives the oversampler's latency whether or not render is using it, and 0 before prepare.
int CrispBank::getOversamplerLatency() const noexcept
{
    return oversampler != nullptr ? (int) std::lround (oversampler->getLatencyInSamples()) : 0;
}

float CrispBank::step (CombResonator& r, int c, float x) noexcept
{
    double b = (odd ? r.loop.delay * 0.5 : r.loop.delay) - r.loop.lag;
    if (r.lfoDepth > 0.001 && r.lfoRate > 0.0)
    {
        auto& phase = r.lfoPhase[(size_t) c];
        phase += r.lfoRate / r.sampleRate;
        if (phase >= 1.0)
            phase -= 1.0;
        // The sine swings the pitch by lfoDepth cents. At the peak of 5 cents a delay of 109.09
        // samples shrinks to 108.78, which raises the note.
        b /= std::exp2 (std::sin (twoPi * phase) * r.lfoDepth / 1200.0);
    }
    if (r.driftAmount > 0.001)
    {
        auto& state = r.drift[(size_t) c];
        // Unsigned arithmetic wraps at 32 bits, as this generator needs. The next line reads the
        // state as signed and scales it to -1..1, and the smoother turns that noise into a slow
        // wander.
        state = state * 1664525u + 1013904223u;
        const float noise = (float) ((double) (std::int32_t) state * (1.0 / 2147483648.0));
        auto& smoother = r.driftSmoother[(size_t) c];
        smoother += (noise - smoother) * 0.0003f;
        b += smoother * r.driftAmount;
    }
    float y = combCore (r, c, x, b, odd);
    // Stored before the envelope offset and decay gate, so these shape the output without feeding
    // back into the loop.
    r.lines[(size_t) c].write (y);

    if (! r.center)
    {
        auto& env = r.envelope[(size_t) c];
        const float a = std::abs (y);
        // Rises quickly at 0.05 and falls slowly at 0.0002. A settled envelope of 0.2 adds a
        // constant 0.13 to the output.
        env += (env < a ? 0.05f : 0.0002f) * (a - env);
        y += 0.65f * env;
    }
    if (r.expDecay)
    {
        auto& env = r.expEnvelope[(size_t) c];
        float m = std::abs (y);
        // Follows peaks at once, then falls by the coefficient each sample until the signal
        // exceeds it again.
        if (env >= m)
            m = env * r.expCoefficient;
        env = m;
        if (m < 1e-6f)
        {
            env = 0.0f;
            y = 0.0f;
        }
        else
        {
            // Near unity for loud signals, fading the tail: 0.99 at m = 0.1, 0.5 at m = 0.001.
            y *= m / (m + 0.001f);
        }
    }
    return y * r.gain;
}

void CrispBank::render (const CrispBankSettings& s, const float* const* input, int numSamples, int numInputs,
                        int numOutputs) noexcept
{
    // Samples beyond the prepared block are not rendered, and the engine output past n keeps what
    // it held.
    const int n = juce::jlimit (0, maxBlock, numSamples);
    const bool oversampling = s.oversample && oversampler != nullptr;
    runningRate = oversampling ? 2.0 * baseRate : baseRate;

    filterOn = s.bank.filterOn;
    filterType = s.bank.filterType;
    odd = s.bank.shapeMode != 0;
    width = s.bank.width;
    for (int i = 0; i < numResonators; ++i)
        pans[(size_t) i] = s.bank.resonators[(size_t) i].pan;
    if (filterOn && runningRate > 0.0)
        filter.setFrequency (s.bank.filterFrequency, runningRate);

    // At chorus 0 the LFO rate, depth and drift all become zero, so step leaves the delay still.
    const double u = s.chorus / 100.0;
    for (int i = 0; i < numResonators; ++i)
    {
        auto& r = resonators[(size_t) i];
        const auto& rs = s.bank.resonators[(size_t) i];
        r.enabled = rs.enabled;
        r.gain = (float) decibelsToGain (rs.gain);
        r.expDecay = s.expDecay;
        r.sampleRate = runningRate;
        if (! r.enabled || runningRate <= 0.0)
        {
            r.loop.fb = 0.0;
            continue;
        }
        r.loop = computeCombLoop (resonatorNote (s.bank, s.midiNotes, i), rs.fine, s.bank.decayOf (i),
                                  s.bank.colourOf (i), s.bank.constOf (i), runningRate);
        r.expCoefficient = (float) r.loop.expCoefficient;
        // The offsets shift each LFO's rate, not its phase: with chorus 100 and 0.5 Hz the second
        // resonator runs at 0.539 Hz.
        r.lfoRate = (lfoOffsets[i] * 0.3 + s.lfoRate) * u;
        r.lfoDepth = u * s.lfoDepth;
        r.driftAmount = u * 1.5;
        r.center = s.center;
    }
    // A smooth of 0 gives 0.41 and 100 gives 0.01, so some smoothing remains at either end.
    const float smoothing = (float) ((1.0 - s.smooth / 100.0) * 0.4 + 0.01);
    const int ni = juce::jlimit (0, 2, numInputs), no = juce::jlimit (0, 2, numOutputs);

    if (! oversampling)
    {
        processSamples (input, n, ni, no, smoothing);
        for (int k = 0; k < 2; ++k)
            engineOutput.copyFrom (k, 0, smoothed, k, 0, n);
        return;
    }

    // The oversampler handles two channels, so an absent input is fed as silence.
    for (int c = 0; c < 2; ++c)
    {
        if (c < ni)
            oversamplerInput.copyFrom (c, 0, input[c], n);
        else
            oversamplerInput.clear (c, 0, n);
    }
    const juce::dsp::AudioBlock<const float> in (oversamplerInput.getArrayOfReadPointers(), 2, (size_t) n);
    auto up = oversampler->processSamplesUp (in);
    const float* upInput[2] = { up.getChannelPointer (0), up.getChannelPointer (1) };
    processSamples (upInput, 2 * n, ni, no, smoothing);
    // processSamplesDown reads the oversampler's own upsampled block, so the result has to go back
    // there first.
    for (int k = 0; k < 2; ++k)
        juce::FloatVectorOperations::copy (up.getChannelPointer ((size_t) k), smoothed.getReadPointer (k), 2 * n);
    juce::dsp::AudioBlock<float> out (engineOutput.getArrayOfWritePointers(), 2, (size_t) n);
    oversampler->processSamplesDown (out);
}

void CrispBank::processSamples (const float* const* input, int numSamples, int ni, int no, float a) noexcept
{
    float panLeft[numResonators], panRight[numResonators];
    computePanGains (pans, panLeft, panRight);
    auto* b1l = bus1.getWritePointer (0);
    auto* b1r = bus1.getWritePointer (1);
    auto* b2l = bus2.getWritePointer (0);
    auto* b2r = bus2.getWritePointer (1);
    for (int n = 0; n < numSamples; ++n)
    {
        float e[2] = { 0.0f, 0.0f };
        for (int c = 0; c < ni; ++c)
        {
            auto& sm = inputSmoothing[(size_t) c];
            sm += a * (input[c][n] - sm);
            e[c] = filterOn ? filter.process (c, sm, filterType) : sm;
        }

        float p1 = 0.0f, q1 = 0.0f;
        if (resonators[0].enabled)
            for (int c = 0; c < ni; ++c)
            {
                const float y = step (resonators[0], c, e[c]);
                (c == 0 ? p1 : q1) = y * (c == 0 ? panLeft[0] : panRight[0]);
            }
        b1l[n] = p1;
        b1r[n] = q1;

        float l = 0.0f, r = 0.0f;
        for (int i = 1; i < numResonators; ++i)
        {
            const int c = resonatorChannel (i);
            auto& res = resonators[(size_t) i];
            if (c >= ni || ! res.enabled)
                continue;
            const float v = step (res, c, e[c]);
            l += v * panLeft[i];
            r += v * panRight[i];
        }
        b2l[n] = l;
        b2r[n] = r;
    }
    // Run over the second bus alone, before the buses are summed.
    if (ni >= 2 && no >= 2)
        for (int n = 0; n < numSamples; ++n)
            applyWidth (b2l[n], b2r[n], width);

    for (int k = 0; k < 2; ++k)
    {
        auto* out = smoothed.getWritePointer (k);
        // An output channel that was not asked for is silenced, so render can copy both channels
        // regardless.
        if (k >= no)
        {
            juce::FloatVectorOperations::clear (out, numSamples);
            continue;
        }
        const auto* x1 = bus1.getReadPointer (k);
        const auto* x2 = bus2.getReadPointer (k);
        auto& state = outputSmoothing[(size_t) k];
        for (int n = 0; n < numSamples; ++n)
        {
            state += a * (x1[n] + x2[n] - state);
            out[n] = state;
        }
    }
}
} // namespace brvl_tollbell
