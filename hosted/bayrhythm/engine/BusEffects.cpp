/*
 * Turns one sample each of a dry, a top and a send bus into one stereo output sample. The top bus
 * passes the phaser, picks up the delay's return and then runs through the moving band-pass; the
 * dry bus joins after that, and drive and volume act on the sum. prepare() must run first, because
 * it sizes the delay lines and sets the rate that the other methods calculate with. Filter states,
 * delay lines and the LFO phase carry over from sample to sample until reset().
 */
#include "hosted/bayrhythm/engine/BusEffects.h"

#include "modules/fx/DelayLine.h"
#include "modules/osc/OscVoiceHelpers.h"

#include <algorithm>
#include <cmath>

namespace brvl_bayrhythm
{
namespace fxdsp = brimvale::fxdsp;

void BusEffects::prepare (double sampleRate)
{
    rate = std::isfinite (sampleRate) && sampleRate > 0.0 ? sampleRate : 48000.0;
    // Four seconds plus four spare samples: 192004 at 48 kHz, so delayTargetSamples() can return
    // at most 192000.
    const auto length = (size_t) (4.0 * rate + 4.0);
    lineL.assign (length, 0.0f);
    lineR.assign (length, 0.0f);
    c250 = 1.0f - (float) std::exp (-fxdsp::twoPi * std::min (250.0, 0.49 * rate) / rate);
    driveL.prepare (rate);
    driveR.prepare (rate);
    reset();
}

void BusEffects::reset() noexcept
{
    lfoPhase = 0.0;
    for (auto& channel : phaserState)
        std::fill (std::begin (channel), std::end (channel), 0.0f);
    phaserFeedback[0] = phaserFeedback[1] = 0.0f;
    // The band-pass keeps its coefficients, update counter and cycle index:
    // only its filter states start again.
    for (auto& b : band)
        b.ic1 = b.ic2 = 0.0f;
    walkPrevious = walkCurrent = 0.0f;
    std::fill (lineL.begin(), lineL.end(), 0.0f);
    std::fill (lineR.begin(), lineR.end(), 0.0f);
    writeIndex = 0;
    // A negative length means none is set yet, so the next delay() call jumps to its target
    // instead of gliding there.
    delayLength = -1.0;
    lowL = lowR = fbL = fbR = 0.0f;
    driveL.reset();
    driveR.reset();
}

void BusEffects::phaser (float& l, float& r) noexcept
{
    const float amount = settings.phaserAmount;
    // Written as a negated comparison so that a NaN amount also leaves the signal untouched. The
    // LFO stands still meanwhile.
    if (! (amount > 0.0001f))
        return;
    lfoPhase += settings.phaserRate / rate;
    lfoPhase -= std::floor (lfoPhase);
    if (! std::isfinite (lfoPhase))
        lfoPhase = 0.0;
    float* io[2] = { &l, &r };
    for (int c = 0; c < 2; ++c)
    {
        // The right channel's sweep runs a quarter cycle ahead of the left's, which gives the
        // stereo movement.
        const double s = std::sin (fxdsp::twoPi * (lfoPhase + (c == 0 ? 0.0 : 0.25)));
        const double f = std::clamp (settings.phaserBase * std::pow (2.0, s * (1.2 * amount + 0.6)), 60.0, 0.45 * rate);
        const float a = fxdsp::allpassCoefficient (f, rate);
        const float x = *io[c];
        float v = x + 0.35f * phaserFeedback[c];
        for (auto& z : phaserState[c])
            v = fxdsp::allpassStage (z, v, a);
        phaserFeedback[c] = v;
        *io[c] = (1.0f - 0.5f * amount) * x + 0.5f * amount * v;
    }
}

double BusEffects::delayTargetSamples (double bpm) const noexcept
{
    const double tempo = std::isfinite (bpm) ? std::max (bpm, 20.0) : 120.0;
    const double maxLength = std::max (16.0, (double) lineL.size() - 4.0);
    // A sixteenth lasts 15 / tempo seconds: 3 sixteenths at 120 bpm are 0.375 s, or 18000 samples
    // at 48 kHz.
    double target = settings.delaySixteenths * 15.0 / tempo * rate;
    if (! std::isfinite (target))
        target = 16.0;
    return std::clamp (target, 16.0, maxLength);
}

void BusEffects::delay (float sendL, float sendR, double bpm, float& outL, float& outR) noexcept
{
    outL = outR = 0.0f;
    if (lineL.size() < 32)
        return; // not prepared: nothing to read
    const double target = delayTargetSamples (bpm);
    // Each sample closes 0.05 % of the remaining distance, so a tempo or time change glides rather
    // than jumping to another place in the line.
    delayLength = delayLength < 0.0 || ! std::isfinite (delayLength) ? target : delayLength + 0.0005 * (target - delayLength);
    const float ct = 1.0f - (float) std::exp (-fxdsp::twoPi * std::min (std::max ((double) settings.delayTone, 1.0), 0.49 * rate) / rate);
    const float tapL = fxdsp::readLinearWrapped (lineL, writeIndex, delayLength);
    const float tapR = fxdsp::readLinearWrapped (lineR, writeIndex, delayLength);
    lowL += c250 * (tapL - lowL);
    lowR += c250 * (tapR - lowR);
    // What feeds back is the tap without its lows below about 250 Hz, then smoothed by the tone
    // low-pass. The output takes the raw tap, so the first echo is unfiltered and each further
    // repeat gets thinner and darker.
    fbL += ct * ((tapL - lowL) - fbL);
    fbR += ct * ((tapR - lowR) - fbR);
    const float feedback = settings.delayFeedback;
    if (settings.delayPing)
    {
        // The mono send enters only the left line and each line feeds the other, so echoes
        // alternate left, right, left.
        lineL[(size_t) writeIndex] = (sendL + sendR) * 0.5f + feedback * fbR;
        lineR[(size_t) writeIndex] = feedback * fbL;
    }
    else
    {
        lineL[(size_t) writeIndex] = sendL + feedback * fbL;
        lineR[(size_t) writeIndex] = sendR + feedback * fbR;
    }
    if (++writeIndex >= (int) lineL.size())
        writeIndex = 0;
    outL = settings.delayMix * tapL;
    outR = settings.delayMix * tapR;
}

void BusEffects::motionFilter (float& l, float& r, double phase) noexcept
{
    if (! std::isfinite (phase))
        phase = 0.0;
    const double c = std::floor (phase);
    if (! (settings.filterMix > 0.0001f))
    {
        // Following the cycle while the filter is off avoids drawing a new random target merely
        // because it is switched on.
        cycle = c;
        return;
    }
    // Inequality, so a jump backwards in position also counts as a new cycle.
    if (c != cycle)
    {
        cycle = c;
        walkPrevious = walkCurrent;
        // The upper 24 bits are scaled to the range from -1 to just under 1.
        walkCurrent = (float) (brimvale::xorshift32 (walk) >> 8) * (1.0f / 8388608.0f) - 1.0f;
    }
    const double p = phase - c;
    double d;
    if (settings.filterShape == 1)
        d = 2.0 * p - 1.0;
    else if (settings.filterShape == 2)
        d = walkPrevious + (walkCurrent - walkPrevious) * (0.5 - 0.5 * std::cos (fxdsp::pi * p));
    else
        d = std::sin (fxdsp::twoPi * p);
    // The costly tan and pow run once in 16 samples, and both channels share the result.
    if (++bandCounter >= 16)
    {
        bandCounter = 0;
        // Full motion sweeps three octaves each way: 1000 Hz reaches 8000 Hz at d = 1.
        const double f = std::max (10.0, std::clamp (settings.filterFreq * std::pow (2.0, 3.0 * d * settings.filterMotion),
                                                     40.0, 0.45 * rate));
        const double q = 9.0 * settings.filterReso * settings.filterReso + 0.6;
        const float k = (float) (1.0 / std::max (q, 0.05));
        const float g = (float) std::tan (fxdsp::pi * std::min (f, 0.49 * rate) / rate);
        for (auto& b : band)
        {
            b.k = k;
            b.a1 = 1.0f / (1.0f + g * (g + k));
            b.a2 = g * b.a1;
            b.a3 = g * b.a2;
        }
        bandReady = true;
    }
    const float mix = settings.filterMix, lift = 0.6f * settings.filterReso + 1.0f;
    float* io[2] = { &l, &r };
    for (int ch = 0; ch < 2; ++ch)
    {
        auto& b = band[ch];
        const float x = *io[ch];
        float y = 0.0f;
        if (bandReady)
        {
            const float v = x - b.ic2;
            const float bp = b.a1 * b.ic1 + b.a2 * v;
            const float lp = b.ic2 + b.a2 * b.ic1 + b.a3 * v;
            b.ic1 = 2.0f * bp - b.ic1;
            b.ic2 = 2.0f * lp - b.ic2;
            // Multiplying by k holds the peak at unity whatever the resonance; lift then raises
            // it, up to 1.6 times at a resonance of 1.
            y = bp * b.k * lift;
        }
        *io[ch] = x + mix * (y - x);
    }
}

void BusEffects::process (float dryL, float dryR, float topL, float topR, float sendL, float sendR, double position,
                          double bpm, float& outL, float& outR) noexcept
{
    phaser (topL, topR);
    float dl, dr;
    delay (sendL, sendR, bpm, dl, dr);
    topL += dl;
    topR += dr;
    // Sixteen steps make a bar: with filterBars at 2, position 40 gives phase 1.25, a quarter into
    // the second cycle.
    motionFilter (topL, topR, position / (std::max ((double) settings.filterBars, 0.25) * 16.0));
    float l = dryL + topL, r = dryR + topR;
    l = driveL.process (l, settings.drive);
    r = driveR.process (r, settings.drive);
    outL = l * settings.volume;
    outR = r * settings.volume;
}
} // namespace brvl_bayrhythm
