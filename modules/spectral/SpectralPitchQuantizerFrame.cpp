// One frame of the spectral pitch quantizer: analysis of the last 4096
// samples, partial picking and tracking, the shift decision of the engines,
// and the resynthesis of both channels. Runs on the audio thread every 512
// samples; allocates nothing.

#include "modules/spectral/SpectralPitchQuantizerModule.h"
#include "modules/spectral/BinLanes.h"

#include <algorithm>
#include <cmath>

namespace brimvale
{
namespace
{
constexpr float pi = 3.14159265f;
constexpr float twoPi = 6.2831853f;
// Dividing radians per sample by this gives a position in bins, which is how the resynthesis
// places partials; it holds for 4096-point frames only.
constexpr float binStep = 0.0015339808f; // 2 pi / 4096, radians per sample per bin
constexpr float log2Of440 = 8.7813597f;

float wrapPhase (float p) noexcept { return p - twoPi * std::round (p / twoPi); }

float sinc (float x) noexcept
{
    // At zero the quotient is 0/0, and hannKernel gets there whenever its offset is exactly 0, 1
    // or -1.
    if (std::abs (x) < 1e-5f)
        return 1.0f;
    return std::sin (pi * x) / (pi * x);
}

// The Hann window's spectrum around a partial, in bins.
float hannKernel (float x) noexcept { return 0.5f * sinc (x) + 0.25f * sinc (x - 1.0f) + 0.25f * sinc (x + 1.0f); }

// Both frequencies must be above zero; the callers pass values from frequencyHz, which is held at
// 1 Hz or more.
float centsBetween (float f, float g) noexcept { return std::abs (1200.0f * std::log2 (f / g)); }

// r e^(i theta) for any sign of r.
std::complex<float> phasor (float r, float theta) noexcept { return { r * std::cos (theta), r * std::sin (theta) }; }

// (a mod 12) in 0..11 for any sign.
int pitchClassOf (int a) noexcept { return ((a % 12) + 12) % 12; }
} // namespace

// The knob values turned into the coefficients of one frame. They are read once at the start of
// processFrame, so both channels and all the steps work from the same values.
struct SpectralPitchQuantizerModule::FrameSettings
{
    // 0 takes the decideMono path; 1 and 2 take decideMulti, and 2 runs brightExtras after it.
    int engine = 1;
    float tol = 0, inton = 0, clean = 0, glideCoef = 1, w = 0, warpLow = 0, warpBend = 0, topFold = 0;
    float detuneCoef = 0, jitterCoef = 0;
    // Semitones to add to a note of each pitch class, from -6 to +6.
    float shiftOf[12] = {};
    // Bit pc set means that pitchRule retunes this class even where its shift is zero.
    int snapMask = 0;
    float passQuiet = 0, flicker = 0;
    bool multi() const noexcept { return engine != 0; }
};

// Fills the settings from the parameters and the held notes. Percentages become 0..1, times become
// one-pole coefficients per frame, so the 512 written here has to equal the hop.
void SpectralPitchQuantizerModule::readFrameSettings (FrameSettings& s) const noexcept
{
    const double fs = sampleRate;
    s.engine = juce::jlimit (0, 2, (int) std::round (getParamValue (pEngine)));
    // In semitones: 100 % gives 0.5, 50 % only about 0.165, so the lower part of the knob is the
    // finer one.
    s.tol = 0.5f * std::pow (getParamValue (pTolerance) / 100.0f, 1.6f);
    s.inton = getParamValue (pIntonation) / 100.0f;
    s.clean = getParamValue (pClean) / 100.0f;
    const float glide = getParamValue (pGlide) / 100.0f;
    const float m = 0.4f * glide * glide;
    // m is a time constant in seconds, 0.4 at full glide and 0.1 at half, which at 48 kHz makes
    // the coefficient about 0.10. Near zero the division is avoided and the result is exactly 1,
    // the value that the `glideCoef >= 1` tests take to mean no glide.
    s.glideCoef = m <= 0.0001f ? 1.0f : 1.0f - (float) std::exp (-(512.0 / fs) / m);
    s.w = getParamValue (pWarp) / 100.0f;
    // One knob drives two effects: warpLow rises to 0.5 at mid travel and falls back to 0, while
    // warpBend stays 0 up to the middle and then grows as a square, 0.25 at 75 %.
    s.warpLow = s.w <= 0.5f ? s.w : 1.0f - s.w;
    s.warpBend = s.w <= 0.5f ? 0.0f : ((s.w - 0.5f) * 2.0f) * ((s.w - 0.5f) * 2.0f);
    s.topFold = getParamValue (pTopFold) / 100.0f;
    s.detuneCoef = 1.0f - (float) std::exp (-4.0 * 512.0 / fs);
    s.jitterCoef = 1.0f - (float) std::exp (-(512.0 / fs) / 0.06);

    // Held notes count in every octave: note 60 and note 72 both set bit 0.
    int heldClasses = 0;
    for (int n = 0; n < 128; ++n)
        if (heldNotes[(size_t) n])
            heldClasses |= 1 << (n % 12);

    for (int pc = 0; pc < 12; ++pc)
    {
        const int target = juce::jlimit (0, 11, (int) std::round (getParamValue (pMap0 + pc)));
        // The upward distance 0..11 is folded to the shorter way round: class 0 mapped to 11 gives
        // 11, which becomes -1.
        int shift = pitchClassOf (target - pc);
        if (s.multi())
        {
            // A tritone is equally far both ways. Here it goes to the side that stays within the
            // octave, 2 to 8 as +6 and 8 to 2 as -6; the Mono branch below takes -6 for both.
            if (shift == 6)
                shift = pc < 6 ? 6 : -6;
            else if (shift >= 7)
                shift -= 12;
        }
        else if (shift >= 6)
        {
            shift -= 12;
        }
        s.shiftOf[pc] = (float) shift;
    }

    s.snapMask = 0;
    if (s.engine == 2)
    {
        // With snap on, the classes that are not held get their bit; with no key down that is all
        // twelve.
        if (getParamValue (pSnap) > 0.5f)
            s.snapMask = ~heldClasses & 0xfff;
        // A held class ends with zero shift and a clear bit, the pair for which pitchRule returns
        // exactly 0, so held notes pass at their own pitch.
        for (int pc = 0; pc < 12; ++pc)
            if ((heldClasses & (1 << pc)) != 0)
                s.shiftOf[pc] = 0.0f;
        s.passQuiet = getParamValue (pPassQuiet) / 100.0f;
        s.flicker = getParamValue (pFlicker) / 100.0f;
    }
}

//==============================================================================
void SpectralPitchQuantizerModule::processFrame() noexcept
{
    // The order below matters: pickPeaks fills the partials and their links to the last frame, the
    // decide step turns them into shifts, and resynthesise draws those shifts and records the
    // output phases that the next frame continues.
    FrameSettings s;
    readFrameSettings (s);

    // 1. Spectra of both channels and of their mid signal.
    for (int c = 0; c < 2; ++c)
    {
        // The mask wraps the read around the ring, which needs a frame size that is a power of
        // two.
        for (int m = 0; m < frameSize; ++m)
            frame[(size_t) m] = analysisRing[c][(ringPos + m) & (frameSize - 1)] * window[(size_t) m];
        fft.forward (frame.data(), spectrum[c].data());
    }
    // Phases and the channels' own magnitudes are taken only at the bins
    // that ask for them (the peaks this frame and the last).
    currentMid ^= 1;
    // Two mid spectra take turns. After the flip the last frame's is still at `currentMid ^ 1`,
    // where pickPeaks reads the previous phase, so the flip must happen once per frame and before
    // the fill.
    auto& mid = midSpectrum[currentMid];
    // Partials are picked from the mid so that both channels move by the same shifts. What is
    // equal and opposite in the two channels cancels here and yields no peak.
    for (int k = 0; k < numBins; ++k)
        mid[(size_t) k] = (spectrum[0][(size_t) k] + spectrum[1][(size_t) k]) * 0.5f;
    binlanes::binMagnitudes (mid.data(), numBins, magnitude.data());
    maxMagnitude = 0.0f;
    for (int k = 0; k < numBins; ++k)
        maxMagnitude = std::max (maxMagnitude, magnitude[(size_t) k]);

    // 2. Switching between Mono and the other engines forgets the tracks.
    const int kind = s.multi() ? 1 : 0;
    // Engines 1 and 2 share a kind, so a change between them keeps the tracks. With no previous
    // partials all peaks count as new, and -100 makes the note memories stale even at frame 0.
    if (kind != lastEngineKind)
    {
        lastEngineKind = kind;
        prevPartialCount = 0;
        monoChordHold = 0;
        monoNoteShift.fill (0.0f);
        monoNoteLastFrame.fill (-100);
    }

    pickPeaks (s);

    if (s.multi())
    {
        decideMulti (s);
        if (s.engine == 2)
            brightExtras (s);
    }
    else
    {
        decideMono (s);
    }
    // Engines 1 and 2 share tracks, so without this reset quiet or flickered marks could be
    // carried back into engine 2.
    if (s.engine != 2)
    {
        quietPeak = 0.0f;
        for (int i = 0; i < partialCount; ++i)
            partials[(size_t) i].quiet = partials[(size_t) i].flickered = false;
    }

    // Must run before the copy below: it writes outPhase and outOmega into the partials, and the
    // next frame reads them through prevPartials.
    for (int c = 0; c < 2; ++c)
        resynthesise (c, s);

    // 12. Hand-over to the next frame.
    std::copy (partials.begin(), partials.begin() + partialCount, prevPartials.begin());
    prevPartialCount = partialCount;
}

// Makes a partial of each local maximum that stands clear of its surroundings, in rising bin
// order. The span, tracking, neighbour and harmonic searches rely on that order.
void SpectralPitchQuantizerModule::pickPeaks (const FrameSettings& s) noexcept
{
    const double fs = sampleRate;
    // The constants are Hz times 4096, so dividing by the rate gives bins: 25 Hz, 16 kHz and 300
    // Hz. At 48 kHz they come to 3, 1365 and 25. The fixed limits 3 and 2045 keep the reads at k -
    // 1 and k + 1 inside the spectrum.
    const int first = std::max (3, (int) std::ceil (102400.0 / fs));
    const int last = std::min ((int) (65536000.0 / fs), 2045);
    // About 70 dB below the loudest bin; the absolute part keeps digital silence from yielding
    // peaks.
    const float floor = std::max (maxMagnitude * 0.0003f, 1e-7f);
    const int bin300 = std::max (1, (int) (1228800.0 / fs));
    float base = 8.0f;
    // Above half, clean lowers the demand from 8 times the local level down to 1.6 times at full,
    // so more and weaker peaks are accepted.
    if (s.multi() && s.clean > 0.5f)
        base = 8.0f - (s.clean - 0.5f) * 12.8f;

    partialCount = 0;
    for (int k = first; k <= last && partialCount < maxPartials; ++k)
    {
        const float mk = magnitude[(size_t) k];
        // Strict on the left and loose on the right, so a flat top gives one peak: in 1, 5, 5, 2
        // only the first 5 passes. It also means that two peaks are at least two bins apart.
        if (mk < floor || ! (magnitude[(size_t) k - 1] < mk) || magnitude[(size_t) k + 1] > mk)
            continue;

        // The local level: the lower fifth of the neighbourhood.
        const int lo = std::max (k - 32, 0), hi = std::min (k + 32, numBins - 1);
        const int count = hi - lo + 1;
        std::copy (magnitude.begin() + lo, magnitude.begin() + hi + 1, neighbourhood.begin());
        // Reorders its range, hence the copy. A full neighbourhood has 65 bins and index 13 is
        // read; near the bottom edge it is shorter, 36 bins and index 7 at k = 3.
        std::nth_element (neighbourhood.begin(), neighbourhood.begin() + count / 5, neighbourhood.begin() + count);
        const float local = neighbourhood[(size_t) (count / 5)];

        float factor = base;
        // Low peaks get an easier test: 4.5 times the local level up to bin300, then rising evenly
        // to 8 at twice that bin, unless base is lower already.
        if (s.multi() && k < 2 * bin300)
            factor = std::min (base, std::max ((float) (k - bin300) / (float) bin300, 0.0f) * 3.5f + 4.5f);
        if (mk < factor * local)
            continue;

        const float phase = std::arg (midSpectrum[currentMid][(size_t) k]);
        const float previous = std::arg (midSpectrum[currentMid ^ 1][(size_t) k]);
        // Bin k's centre frequency turns by k * pi / 4 over one hop. What is left after taking
        // that off tells how far the partial lies from the centre.
        const float d = wrapPhase (phase - previous - (float) k * binStep * 512.0f);
        // 3216.991 is 512 * 2 pi, so 0.2 rad left over at bin 100 gives about 100.25 bins. The
        // clamp holds the estimate near its peak when the phase is no guide, as after silence, and
        // keeps frequencies in rising order, since peaks are two or more bins apart.
        const float f = juce::jlimit ((float) k - 0.75f, (float) k + 0.75f, d * 4096.0f / 3216.991f + (float) k);
        auto& p = partials[(size_t) partialCount];
        // The slot still holds an earlier frame's partial, so it is cleared first.
        p = {};
        p.bin = k;
        p.omega = f * binStep;
        p.magnitude = mk;
        frequencyHz[(size_t) partialCount] = std::max (1.0f, (float) (p.omega * fs / (double) twoPi));
        ++partialCount;
    }

    // 4. Spans: the bins each partial owns, down and up to the next valley.
    for (int i = 0; i < partialCount; ++i)
    {
        auto& p = partials[(size_t) i];
        const int below = i > 0 ? partials[(size_t) i - 1].bin : 0;
        const int above = i + 1 < partialCount ? partials[(size_t) i + 1].bin : 2048;
        p.lo = p.bin;
        // Walks downhill for at most 6 bins and stops short of the next peak. Neighbours can both
        // take in the valley bin between them. The limits keep spans within 1..2047, so bins 0 and
        // 2048 are not moved.
        while (p.bin - p.lo < 6 && p.lo - 1 > below && magnitude[(size_t) p.lo - 1] <= magnitude[(size_t) p.lo])
            --p.lo;
        p.hi = p.bin;
        while (p.hi - p.bin < 6 && p.hi + 1 < above && p.hi + 1 <= 2047
               && magnitude[(size_t) p.hi + 1] <= magnitude[(size_t) p.hi])
            ++p.hi;
    }

    // 5. Tracks: the previous frame's partial with the nearest bin, within 2 bins.
    int j = 0;
    // j only goes forward, which works because both lists rise in bin. Two partials may continue
    // the same track: bins 10 and 12 both link to a previous 11.
    for (int i = 0; i < partialCount; ++i)
    {
        auto& p = partials[(size_t) i];
        while (j + 1 < prevPartialCount
               && std::abs (prevPartials[(size_t) j + 1].bin - p.bin) <= std::abs (prevPartials[(size_t) j].bin - p.bin))
            ++j;
        p.prevIndex = (j < prevPartialCount && std::abs (prevPartials[(size_t) j].bin - p.bin) <= 2) ? j : -1;
    }
}

// 7. The note a partial is heard as and the shift its own pitch class asks for.
void SpectralPitchQuantizerModule::pitchRule (QuantizerPartial& p, const FrameSettings& s, float jitterCap) noexcept
{
    const double fs = sampleRate;
    const float f = std::max (1.0f, (float) (p.omega * fs / (double) twoPi));
    const float pitch = 12.0f * std::log2 (f / 440.0f) + 69.0f;
    const QuantizerPartial* prev = p.prevIndex >= 0 ? &prevPartials[(size_t) p.prevIndex] : nullptr;
    p.note = juce::jlimit (0, 127, (int) std::round (pitch));
    // Hysteresis against flipping between two notes: at pitch 60.6 a track on note 60 stays there
    // with a deviation of 0.6, while a new partial becomes 61 with -0.4.
    if (prev != nullptr && std::abs (pitch - (float) prev->note) < 0.7f)
        p.note = prev->note;
    const float dev = pitch - (float) p.note;
    // The slow average of the deviation. It starts afresh when the note changes, because the old
    // average was measured from another note.
    p.detune = (prev != nullptr && prev->note == p.note) ? prev->detune + (dev - prev->detune) * s.detuneCoef : dev;
    const float i2 = s.inton * s.inton;
    // The deviation that survives. Inside the tolerance it is all kept; outside, the steady part
    // is scaled by intonation and the quick movement by its fourth power. With intonation 0.5,
    // detune 0.2 and dev 0.3 this is 0.00625 + 0.1 = 0.10625.
    const float kept = std::abs (dev) < s.tol ? dev : i2 * i2 * (dev - p.detune) + s.inton * p.detune;
    const int pc = p.note % 12;
    // Taking dev off lands on the note and adding kept puts the surviving part back: with a class
    // shift of 2, the example above gives 2 + 0.10625 - 0.3 = 1.80625.
    p.ownShift = (s.shiftOf[pc] != 0.0f || (s.snapMask & (1 << pc)) != 0) ? s.shiftOf[pc] + kept - dev : 0.0f;
    p.log2Freq = std::log2 (f);
    // Jitter is the smoothed frequency change between frames, in cents. The cap limits what one
    // jump can do: at 48 kHz a capped 200-cent jump lifts it from 0 to about 32.6.
    if (prev == nullptr)
        p.jitter = 0.0f;
    else
        p.jitter = prev->jitter
                   + (std::min (std::abs (1200.0f * std::log2 (p.omega / std::max (prev->omega, 1e-9f))), jitterCap)
                      - prev->jitter)
                         * s.jitterCoef;
}

//==============================================================================
void SpectralPitchQuantizerModule::decideMulti (const FrameSettings& s) noexcept
{
    const double fs = sampleRate;
    // The width of one bin in Hz, about 11.7 at 48 kHz; the distances below are multiples of it.
    const float g = (float) (fs / 4096.0);

    // 8.1 Pitch, age and neighbourhood of every partial.
    for (int i = 0; i < partialCount; ++i)
    {
        auto& p = partials[(size_t) i];
        pitchRule (p, s, 200.0f);
        const QuantizerPartial* prev = p.prevIndex >= 0 ? &prevPartials[(size_t) p.prevIndex] : nullptr;
        p.age = prev != nullptr ? std::min (prev->age + 1, 100000) : 0;

        const float f = frequencyHz[(size_t) i];
        // The base distance for telling neighbours apart: one bin up to bin 34, two from 51 to
        // 478, four from 683, with straight ramps between so that it has no steps.
        float e;
        if (f <= 34.0f * g)
            e = g;
        else if (f <= 51.0f * g)
            e = g + g * (f - 34.0f * g) / (17.0f * g);
        else if (f <= 478.0f * g)
            e = 2.0f * g;
        else if (f <= 683.0f * g)
            e = 2.0f * g + 2.0f * g * (f - 478.0f * g) / (205.0f * g);
        else
            e = 4.0f * g;
        // Falls from 1 to 0.7 at half clean and to 0 at full, where farHz shrinks to nearHz and
        // nothing counts as crowding. A track already assigned gets three quarters of the
        // distance, so it is not dropped as easily as a new one is refused.
        const float cf = s.clean <= 0.5f ? 1.0f - 0.6f * s.clean : (1.0f - std::min ((s.clean - 0.5f) * 2.0f, 1.0f)) * 0.7f;
        const float nearHz = 0.8f * e;
        const float farHz = std::max (nearHz, 2.2f * e * cf * ((prev != nullptr && prev->assigned) ? 0.75f : 1.0f));

        p.louderNeighbour = -1;
        bool crowded = false;
        for (int dir : { -1, 1 })
        {
            // Scans outward from the partial; the early break is valid because frequencies rise
            // with the index. The nearest louder partial below wins, and one above is taken only
            // if there is none below.
            for (int n = i + dir; n >= 0 && n < partialCount; n += dir)
            {
                const float distance = std::abs (frequencyHz[(size_t) n] - f);
                if (distance >= farHz)
                    break;
                const auto& q = partials[(size_t) n];
                if (distance < nearHz)
                {
                    if (q.magnitude > p.magnitude && p.louderNeighbour < 0)
                        p.louderNeighbour = n;
                }
                else if (q.magnitude >= 0.1f * p.magnitude)
                {
                    crowded = true;
                }
            }
        }
        p.isolated = ! crowded && p.louderNeighbour < 0;
    }

    // 8.2 - 8.6 Shifts, with harmonics following their fundamentals.
    const int minAge = s.clean <= 0.5f ? 2 : ((s.clean - 0.5f) * 2.0f < 0.5f ? 1 : 0);
    // Harmonics from this number up no longer follow a fundamental. Top fold 0 leaves only the cap
    // of 24, 0.5 gives 6 + 2 = 8, and 1 gives 2, which rejects them all.
    const int foldLimit = s.topFold <= 0.001f ? 1000 : (int) std::round ((1.0f - s.topFold) * (1.0f - s.topFold) * 22.0f) + 2;
    const int fundamentalFrom = (int) std::round (58.0f - 35.0f * juce::jlimit (0.0f, 1.0f, s.w));
    fundamentalCount = 0;

    for (int i = 0; i < partialCount; ++i)
    {
        auto& p = partials[(size_t) i];
        const QuantizerPartial* prev = p.prevIndex >= 0 ? &prevPartials[(size_t) p.prevIndex] : nullptr;
        const bool prevAssigned = prev != nullptr && prev->assigned;
        p.fundamentalNote = -1;
        // A partial skipped below keeps these zeros, so it passes unmoved and its track has no
        // glide to resume in the next frame.
        p.harmonicNumber = p.holdFrames = 0;
        p.assigned = false;
        p.shift = p.targetShift = p.glidedShift = 0.0f;

        // An assigned track survives a jitter of up to 36 where others are refused above 30, and
        // it skips the age test, so borderline partials do not switch on and off.
        if (p.louderNeighbour >= 0 || (! prevAssigned && p.age < minAge) || p.jitter > (prevAssigned ? 36.0f : 30.0f))
            continue;

        const float f = frequencyHz[(size_t) i];
        float chosen = 0.0f;
        bool decided = false;

        float bestWeight = -1.0f;
        int bestFundamental = -1, bestHarmonic = 0;
        // The list is filled during this same rising pass, so it holds only lower partials whose
        // targetShift is already final.
        for (int fi = 0; fi < fundamentalCount; ++fi)
        {
            const auto& F = partials[(size_t) fundamentals[(size_t) fi]];
            const float fF = frequencyHz[(size_t) fundamentals[(size_t) fi]];
            const int h = (int) std::round (f / fF);
            if (h < 2 || h > 24 || h >= foldLimit)
                continue;
            // The allowance grows with the harmonic number up to 30 cents. 662 Hz over 220 Hz
            // gives h = 3, is 5.2 cents from 660 and is allowed 14.5.
            if (centsBetween (f, fF * (float) h) > std::min (1.5f * (float) h + 10.0f, 30.0f))
                continue;
            float weight = F.magnitude / (float) h;
            // Last frame's pairing counts four times as much, so a harmonic claimed by two
            // fundamentals does not swap between them.
            if (prev != nullptr && prev->fundamentalNote == F.note && prev->harmonicNumber == h)
                weight *= 4.0f;
            if (weight > bestWeight)
            {
                bestWeight = weight;
                bestFundamental = fi;
                bestHarmonic = h;
            }
        }

        if (bestFundamental >= 0)
        {
            const auto& F = partials[(size_t) fundamentals[(size_t) bestFundamental]];
            // Takes the target rather than the glided value, since the harmonic glides on its own
            // below. The same interval in semitones keeps the frequency ratio.
            chosen = F.targetShift;
            p.fundamentalNote = F.note;
            p.harmonicNumber = bestHarmonic;
            p.holdFrames = 8;
            // An exact match refills the hold to 8; without one, the track keeps its old target
            // for up to eight more frames.
            decided = true;
        }
        else if (prevAssigned && prev->fundamentalNote >= 0 && prev->holdFrames >= 1)
        {
            chosen = prev->targetShift;
            p.fundamentalNote = prev->fundamentalNote;
            p.harmonicNumber = prev->harmonicNumber;
            p.holdFrames = prev->holdFrames - 1;
            decided = true;
        }
        else if (p.isolated)
        {
            chosen = p.ownShift;
            decided = true;
            if (p.note >= fundamentalFrom && fundamentalCount < 48)
            {
                // A partial that looks like an overtone of a lower one at least 0.8 times as
                // strong still takes its own shift, but is not offered as a fundamental to those
                // above it.
                bool harmonicOfLower = false;
                for (int l = 0; l < i && ! harmonicOfLower; ++l)
                {
                    const float fl = frequencyHz[(size_t) l];
                    const float ratio = f / fl;
                    if (ratio > 16.5f)
                        continue;
                    const int r = (int) std::round (ratio);
                    harmonicOfLower = r >= 2 && centsBetween (f, fl * (float) r) <= 20.0f
                                      && partials[(size_t) l].magnitude >= 0.8f * p.magnitude;
                }
                if (! harmonicOfLower)
                    fundamentals[(size_t) fundamentalCount++] = i;
            }
        }

        if (! decided)
            continue;

        // 8.6 Assignment, gliding from the track's last shift.
        p.targetShift = chosen;
        p.assigned = true;
        // A new track glides in from no shift, or starts on the target when glide is off. With
        // target 2 and coefficient 0.1 it goes 0.2, then 0.38.
        const float start = prevAssigned ? prev->glidedShift : (s.glideCoef >= 1.0f ? chosen : 0.0f);
        p.glidedShift = start + (chosen - start) * s.glideCoef;
        p.shift = p.glidedShift;
    }

    // 8.7 A moving partial takes in the quieter partials inside its main lobe.
    for (int i = 0; i < partialCount; ++i)
    {
        const auto& p = partials[(size_t) i];
        if (p.louderNeighbour < 0)
            continue;
        auto& n = partials[(size_t) p.louderNeighbour];
        // Otherwise the quieter partial's bins would stay behind at the old pitch. The threshold
        // matches the one in resynthesise, and a partial with a louder neighbour is not assigned,
        // so spans do not pass along a chain.
        if (n.assigned && std::abs (n.shift) >= 0.002f)
        {
            n.lo = std::min (n.lo, p.lo);
            n.hi = std::max (n.hi, p.hi);
        }
    }
}

//==============================================================================
void SpectralPitchQuantizerModule::decideMono (const FrameSettings& s) noexcept
{
    // 9.1 Own shifts, glided per MIDI note.
    float loudest = 0.0f;
    for (int i = 0; i < partialCount; ++i)
    {
        auto& p = partials[(size_t) i];
        pitchRule (p, s, 50.0f);
        const QuantizerPartial* prev = p.prevIndex >= 0 ? &prevPartials[(size_t) p.prevIndex] : nullptr;
        p.age = prev != nullptr ? std::min (prev->age + 1, 100000) : 0;
        p.louderNeighbour = -1;
        auto& memory = monoNoteShift[(size_t) p.note];
        // The glide belongs to the note, not the track, so it survives a lost link and one missed
        // frame; after a longer gap it starts again.
        if (monoNoteLastFrame[(size_t) p.note] < frameCount - 2)
            memory = s.glideCoef >= 1.0f ? p.ownShift : 0.0f;
        memory += (p.ownShift - memory) * s.glideCoef;
        monoNoteLastFrame[(size_t) p.note] = frameCount;
        p.shift = memory;
        p.altShift = p.altWeight = 0.0f;
        p.assigned = true;
        // Step 9.3 overwrites p.shift while it goes, and later partials still need the untouched
        // values.
        originalShift[(size_t) i] = p.shift;
        loudest = std::max (loudest, p.magnitude);
    }

    // 9.2 Chord detection from the low fundamentals.
    fundamentalCount = 0;
    for (int i = 0; i < partialCount && fundamentalCount < 16; ++i)
    {
        const auto& p = partials[(size_t) i];
        const float f = frequencyHz[(size_t) i];
        // Only partials under 1 kHz and within 30 dB of the loudest can count as fundamentals.
        if (f >= 1000.0f || p.magnitude < 0.0316f * loudest)
            continue;
        bool overtone = false;
        for (int fi = 0; fi < fundamentalCount && ! overtone; ++fi)
        {
            const int a = fundamentals[(size_t) fi];
            const float ratio = f / frequencyHz[(size_t) a];
            const int r = (int) std::round (ratio);
            overtone = r >= 2 && r <= 40 && centsBetween (f, frequencyHz[(size_t) a] * (float) r) <= 30.0f
                       && partials[(size_t) a].magnitude >= 0.1f * p.magnitude;
        }
        if (! overtone)
            fundamentals[(size_t) fundamentalCount++] = i;
    }
    // Once two fundamentals were seen, the chord reading lasts seven more frames, which bridges
    // short dropouts.
    monoChordHold = fundamentalCount >= 2 ? 8 : std::max (0, monoChordHold - 1);

    // 9.3 Harmonics lean toward their fundamental's shift.
    for (int t = 0; t < partialCount; ++t)
    {
        auto& p = partials[(size_t) t];
        const float f = frequencyHz[(size_t) t];
        int a = t, ratioE = 0;
        bool isFundamental = false;
        for (int fi = 0; fi < fundamentalCount; ++fi)
            isFundamental = isFundamental || fundamentals[(size_t) fi] == t;
        if (! isFundamental)
        {
            for (int fi = 0; fi < fundamentalCount; ++fi)
            {
                const int cand = fundamentals[(size_t) fi];
                const float fc = frequencyHz[(size_t) cand];
                if (fc >= f)
                    continue;
                const int e = (int) std::round (f / fc);
                if (e < 2 || e > 80 || centsBetween (f, fc * (float) e) > 35.0f)
                    continue;
                // The highest ratio wins, which means the lowest fitting fundamental; the louder
                // one breaks a tie. If nothing fits, a stays t and the partial refers to itself.
                if (a == t || e < ratioE || (e == ratioE && partials[(size_t) cand].magnitude > partials[(size_t) a].magnitude))
                {
                    a = cand;
                    ratioE = e;
                }
            }
        }
        const bool harmonic = a != t;
        const float aShift = originalShift[(size_t) a], own = originalShift[(size_t) t];
        const bool differ = std::abs (aShift - own) > 0.01f;

        // With a single voice the partial keeps its own shift and the fundamental's becomes a
        // second layer. Its weight grows from harmonic 6 to 16 or with the jitter: harmonic 11
        // with top fold 0, a steady fundamental and warpLow 0.5 gets 0.5.
        if (monoChordHold < 1)
        {
            p.altShift = aShift;
            p.altWeight = 0.0f;
            if (differ)
            {
                const float gJ = juce::jlimit (0.0f, 1.0f, (partials[(size_t) a].jitter - 0.7f) / 1.5f);
                const float cH = harmonic ? (1.0f - s.topFold) * juce::jlimit (0.0f, 1.0f, ((float) ratioE - 6.0f) / 10.0f) : 0.0f;
                const float fH = harmonic && ratioE > 24 ? 1.0f - s.topFold : 1.0f;
                p.altWeight = std::max (cH, gJ) * fH * (std::min (2.0f * s.warpLow, 1.0f) * 0.65f + 0.35f);
            }
        }
        else if (harmonic && ratioE > 24)
        {
            // The stronger side becomes the main layer: at top fold 0.3 the main one follows the
            // fundamental with weight 0.7 and the partial's own shift gets 0.3.
            if (s.topFold >= 0.5f)
            {
                p.altShift = aShift;
                p.altWeight = differ ? 1.0f - s.topFold : 0.0f;
            }
            else
            {
                p.shift = aShift;
                p.altShift = own;
                p.altWeight = differ ? s.topFold : 0.0f;
            }
        }
        else
        {
            // Harmonics up to 24 follow fully. For a partial that refers to itself both shifts are
            // the same, so nothing changes.
            p.shift = aShift;
            p.altShift = own;
            p.altWeight = 0.0f;
        }
    }

    // 9.4 Warp above 50 % bends the moves toward their neighbourhood's.
    if (s.w > 0.5f && partialCount >= 2)
    {
        // 24 cells per octave from 16 Hz, eleven octaves in all; 440 Hz falls in cell 115. The
        // kernel reaches 18 cells, nine semitones, to each side, and dividing by the summed weight
        // gives a loudness-weighted mean shift.
        constexpr int numCells = 265;
        float* weight = warpHistogram[0];
        float* sum = warpHistogram[1];
        float* smoothed = warpHistogram[2];
        std::fill (weight, weight + numCells, 0.0f);
        std::fill (sum, sum + numCells, 0.0f);
        for (int i = 0; i < partialCount; ++i)
        {
            const auto& p = partials[(size_t) i];
            const int b = juce::jlimit (0, numCells - 1, (int) std::round ((p.log2Freq - 4.0f) * 24.0f));
            weight[b] += p.magnitude;
            sum[b] += p.shift * p.magnitude;
        }
        for (int b = 0; b < numCells; ++b)
        {
            float num = 0.0f, den = 0.0f;
            for (int k = -18; k <= 18; ++k)
            {
                const int c = b + k;
                if (c < 0 || c >= numCells || weight[c] == 0.0f)
                    continue;
                num += gaussKernel[(size_t) (k + 18)] * sum[c];
                den += gaussKernel[(size_t) (k + 18)] * weight[c];
            }
            smoothed[b] = den > 0.0f ? num / den : 0.0f;
        }
        for (int i = 0; i < partialCount; ++i)
        {
            auto& p = partials[(size_t) i];
            const float pos = juce::jlimit (0.0f, (float) (numCells - 1), (p.log2Freq - 4.0f) * 24.0f);
            const int b0 = (int) pos;
            const int b1 = std::min (b0 + 1, numCells - 1);
            // Read between two cells, so the target does not jump as a partial drifts across a
            // cell border.
            const float target = smoothed[b0] + (smoothed[b1] - smoothed[b0]) * (pos - (float) b0);
            p.shift += (target - p.shift) * s.warpBend;
        }
    }
}

//==============================================================================
void SpectralPitchQuantizerModule::brightExtras (const FrameSettings& s) noexcept
{
    if (s.passQuiet > 0.0005f)
    {
        float loudest = 0.0f;
        for (int i = 0; i < partialCount; ++i)
            loudest = std::max (loudest, partials[(size_t) i].magnitude);
        // The reference follows rises at once and falls by 20 dB per second.
        quietPeak = std::max (loudest, quietPeak * (float) std::pow (10.0, -512.0 / sampleRate));
        for (int i = 0; i < partialCount; ++i)
        {
            auto& p = partials[(size_t) i];
            const bool wasQuiet = p.prevIndex >= 0 && prevPartials[(size_t) p.prevIndex].quiet;
            const float level = std::max (-200.0f, 20.0f * std::log10 (std::max (p.magnitude, 1e-30f) / std::max (quietPeak, 1e-20f)));
            // At 50 % the threshold is -39 dB: a partial turns quiet below -42 and stays so until
            // it reaches -36. The 6 dB gap prevents chatter.
            p.quiet = level < s.passQuiet * 48.0f - 63.0f + (wasQuiet ? 3.0f : -3.0f);
            // Overrides what decideMulti chose; with glidedShift also at zero, the glide starts
            // from the original pitch when the partial gets louder again.
            if (p.quiet)
                p.shift = p.altShift = p.altWeight = p.glidedShift = 0.0f;
        }
    }
    else
    {
        quietPeak = 0.0f;
        for (int i = 0; i < partialCount; ++i)
            partials[(size_t) i].quiet = false;
    }

    for (int i = 0; i < partialCount; ++i)
    {
        auto& p = partials[(size_t) i];
        if (s.flicker <= 0.0005f || p.quiet || p.louderNeighbour >= 0)
        {
            p.flickered = false;
            continue;
        }
        p.flickered = p.prevIndex >= 0 && prevPartials[(size_t) p.prevIndex].flickered;
        const float pitch = (p.log2Freq - log2Of440) * 12.0f + 69.0f;
        const float r = std::round (pitch);
        // 0 up to 0.2 semitones from the nearest note and 1 at the midpoint between two. At pitch
        // 60.35 it is 0.5, so with full flicker the state toggles with a chance of 0.25 * 0.35 =
        // 0.0875 per frame.
        float x = (std::abs (pitch - r) - 0.2f) / 0.3f;
        if (x <= 0.0f)
        {
            p.flickered = false;
            continue;
        }
        x = std::min (x, 1.0f);
        const float u = std::min (flickerRandom.nextFloat(), 0.9999999f);
        if (u < x * x * s.flicker * 0.35f)
            p.flickered = ! p.flickered;
        if (p.flickered)
        {
            // The note on the other side: pitch 60.35 goes to 61, a move of 0.65 semitones plus
            // that class's own shift.
            const int q = juce::jlimit (0, 127, (int) (pitch > r ? r + 1.0f : r - 1.0f));
            p.shift = s.shiftOf[q % 12] + (float) q - pitch;
            p.altShift = p.altWeight = 0.0f;
        }
    }
}

//==============================================================================
void SpectralPitchQuantizerModule::resynthesise (int c, const FrameSettings& s) noexcept
{
    const auto& X = spectrum[c];
    auto& ph = channelPhase[c];
    for (int i = 0; i < partialCount; ++i)
    {
        const auto bin = (size_t) partials[(size_t) i].bin;
        // Only the peak bins are refreshed, so the code below may read these two arrays at a
        // partial's own bin and nowhere else.
        ph[bin] = std::arg (X[bin]);
        channelMagnitude[c][bin] = std::abs (X[bin]);
    }

    // 11.1 The output starts as the input without the bins of moving partials.
    inMovedSpan.fill (false);
    // Clearing and drawing must use this same test: a span cleared but not drawn would fall
    // silent, and one drawn but not cleared would sound twice. The second condition covers a
    // partial whose only move is in its second layer.
    auto moves = [] (const QuantizerPartial& p) { return std::abs (p.shift) >= 0.002f || p.altWeight > 0.0f; };
    for (int i = 0; i < partialCount; ++i)
        if (moves (partials[(size_t) i]))
            for (int k = partials[(size_t) i].lo; k <= partials[(size_t) i].hi; ++k)
                inMovedSpan[(size_t) k] = true;
    for (int k = 0; k < numBins; ++k)
        outSpectrum[(size_t) k] = inMovedSpan[(size_t) k] ? std::complex<float>() : X[(size_t) k];

    // 11.2 Amplitude of every partial from its peak bin.
    for (int i = 0; i < partialCount; ++i)
    {
        const auto& p = partials[(size_t) i];
        // Undoes the window's loss at the peak: a partial exactly on its bin has a kernel of 0.5,
        // so its amplitude is twice the bin's magnitude.
        const float h = hannKernel (p.omega / binStep - (float) p.bin);
        amplitude[(size_t) i] = h <= 1e-6f ? 0.0f : channelMagnitude[c][(size_t) p.bin] / h;
        collisionGain[(size_t) i] = 1.0f;
    }

    // 11.3 Partials moved onto (nearly) one bin are drawn once, merged.
    if (s.multi())
    {
        int movingCount = 0;
        for (int i = 0; i < partialCount; ++i)
            if (moves (partials[(size_t) i]))
                sortOrder[(size_t) movingCount++] = i;
        auto target = [this] (int i) {
            const auto& p = partials[(size_t) i];
            return std::exp2 (p.shift / 12.0f) * p.omega / binStep;
        };
        std::sort (sortOrder.begin(), sortOrder.begin() + movingCount, [&] (int a, int b) { return target (a) < target (b); });
        for (int g = 0; g < movingCount;)
        {
            int end = g + 1;
            // Neighbours in sorted order are chained, so targets at 50.0, 50.3 and 50.6 form one
            // group although the ends lie further apart than the limit.
            while (end < movingCount && target (sortOrder[(size_t) end]) - target (sortOrder[(size_t) end - 1]) < 0.34f)
                ++end;
            if (end - g >= 2)
            {
                float sumA = 0.0f, sumA2 = 0.0f;
                int lowest = sortOrder[(size_t) g];
                for (int m = g; m < end; ++m)
                {
                    const int i = sortOrder[(size_t) m];
                    sumA += amplitude[(size_t) i];
                    sumA2 += amplitude[(size_t) i] * amplitude[(size_t) i];
                    if (partials[(size_t) i].bin < partials[(size_t) lowest].bin)
                        lowest = i;
                    collisionGain[(size_t) i] = 0.0f;
                }
                const float own = amplitude[(size_t) lowest];
                // The exponents make the result grow in proportion to level and fall between the
                // plain and the power sum: two amplitudes of 1 give about 1.71. It is divided by
                // the partial's own amplitude because the drawing step multiplies by that again.
                collisionGain[(size_t) lowest] = own <= 1e-9f ? 1.0f : std::pow (sumA, 0.55f) * std::pow (sumA2, 0.225f) / own;
            }
            g = end;
        }
    }

    // 11.4 Every moving partial drawn at its new place, in one or two layers.
    const float ce = (s.clean - 0.5f) * 2.0f;
    for (int i = 0; i < partialCount; ++i)
    {
        auto& p = partials[(size_t) i];
        const float position = p.omega / binStep;
        const float a = position - (float) p.bin;
        // The partial's phase at the first sample of the frame: a symmetric window adds pi per bin
        // of offset at the peak, and this takes it off.
        const float phi = wrapPhase (ph[(size_t) p.bin] - (p.omega - (float) p.bin * binStep) * 2048.0f);
        if (! moves (p))
        {
            // Kept up to date while the partial rests, so that when it starts to move its phase
            // continues from the real one.
            p.outPhase[c] = p.altOutPhase[c] = phi;
            p.outOmega = p.altOutOmega = p.omega;
            continue;
        }

        const QuantizerPartial* prev = p.prevIndex >= 0 ? &prevPartials[(size_t) p.prevIndex] : nullptr;
        const float A = amplitude[(size_t) i];
        for (int layer = 0; layer < 2; ++layer)
        {
            const float weight = layer == 0 ? 1.0f - p.altWeight : p.altWeight;
            // Square roots, so the powers of the two layers add up to one: weights 0.75 and 0.25
            // give gains 0.866 and 0.5.
            const float J = std::sqrt (std::max (weight, 0.0f));
            if (J < 0.0001f)
                continue;
            const float layerShift = layer == 0 ? p.shift : p.altShift;
            const float t = std::exp2 (layerShift / 12.0f) * p.omega;
            const float q = t / binStep;
            const int qb = (int) std::round (q);
            (layer == 0 ? p.outOmega : p.altOutOmega) = t;

            float K = phi;
            // The phase advances from the last output by the mean of the old and new frequency
            // over one hop, which avoids jumps between frames. A layer that did not sound in the
            // last frame starts from the input's phase.
            if (prev != nullptr && (layer == 0 || prev->altWeight > 0.0f))
            {
                const float prevOmega = layer == 0 ? prev->outOmega : prev->altOutOmega;
                const float prevPhaseOut = layer == 0 ? prev->outPhase[c] : prev->altOutPhase[c];
                K = wrapPhase ((t + prevOmega) * 0.5f * 512.0f + prevPhaseOut);
            }
            (layer == 0 ? p.outPhase[c] : p.altOutPhase[c]) = K;

            // Comes after the phase is stored, so a partial shifted out of range keeps its phase
            // running.
            if (qb < 1 || qb > 2047)
                continue;

            float G = s.multi() ? collisionGain[(size_t) i] : 1.0f;
            // Above half clean the residue fades, so the drawn partial is raised toward the energy
            // of the whole span. The ratio is held to 1..4: with S / T = 4 and ce = 0.5 the factor
            // is 1.5.
            if (s.multi() && ce > 0.0f)
            {
                double S = 0.0, T = 0.0;
                for (int k = p.lo; k <= p.hi; ++k)
                {
                    S += (double) std::norm (X[(size_t) k]);
                    const double model = (double) A * hannKernel (position - (float) k);
                    T += model * model;
                }
                if (T > 1e-18)
                    G *= (juce::jlimit (1.0f, 4.0f, (float) std::sqrt (S / T)) - 1.0f) * ce + 1.0f;
            }
            if (G > 0.0f)
                for (int j = std::max (qb - 3, 1); j <= std::min (qb + 3, 2047); ++j)
                    outSpectrum[(size_t) j] += phasor (G * J * A * hannKernel (q - (float) j), K + pi * (q - (float) j));

            // What the pure partial does not explain, such as noise and modulation, moves along by
            // whole bins, fading out toward full clean. The collision gain is not applied here, so
            // merged partials still bring their residue.
            if (1.0f - s.clean > 0.001f)
            {
                // Turns the peak bin's input phase into the phase drawn at qb, so the residue
                // stays aligned with its partial.
                const auto rotation = phasor (J * (1.0f - s.clean), pi * (q - (float) qb) + K - ph[(size_t) p.bin]);
                for (int k = p.lo; k <= p.hi; ++k)
                {
                    const int destination = qb + k - p.bin;
                    if (destination < 1 || destination > 2047)
                        continue;
                    const float offset = a + (float) p.bin - (float) k;
                    const auto model = phasor (A * hannKernel (offset), phi + pi * offset);
                    outSpectrum[(size_t) destination] += (X[(size_t) k] - model) * rotation;
                }
            }
        }
    }

    // 11.5 Back to time, overlap-added one hop ahead of the read position.
    fft.inverse (outSpectrum.data(), frame.data());
    const std::int64_t base = frameCount * hop + hop;
    float* acc = outputAccumulator[c];
    // The second windowing fades the frame's ends, which moved partials no longer bring to zero by
    // themselves. Slots are only added to, so one must be zero before the first frame reaches it,
    // and the mask needs a power-of-two size.
    for (int m = 0; m < frameSize; ++m)
        acc[(base + m) & (accumulatorSize - 1)] += frame[(size_t) m] * window[(size_t) m] * olaGain;
}
} // namespace brimvale
