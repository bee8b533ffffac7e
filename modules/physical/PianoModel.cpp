/*
 * Synthesises struck strings as banks of decaying partials, one stereo frame per processVoice
 * call. noteOn only leaves a pending note. The next processVoice call strikes it at the pitch of
 * that moment, runs the hammer against the strings in quarter-sample steps, then turns the result
 * into free oscillators that ring until they are too quiet to keep. A voice owns two note records,
 * so the old note can fade in one while the new one starts in the other. Key-dependent settings
 * come from one flat table of doubles addressed by fixed positions.
 */
#include "modules/physical/PianoModel.h"

#include "engine/Microtuning.h"

#include <atomic>
#include <cstring>
#include <new>

namespace brimvale::physical
{
using cd = std::complex<double>;

namespace
{
constexpr double twoPi = juce::MathConstants<double>::twoPi;
constexpr double pi = juce::MathConstants<double>::pi;
constexpr int maxOscillators = 384;
constexpr int bodyModes = 20;
constexpr int contactPartials = 24;
} // namespace

// Named, not file-local: the note that holds two of these is declared in the header.
struct PianoNoiseBurst
{
    double level = 0.0, decay = 0.0, b0 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0, lowpass = 0.0;
    double bp[2][2] = {}, lp[2][2] = {};

    // The constant-peak-gain band-pass of the audio filter cookbook.
    void setBand (double centre, double q, double sr) noexcept
    {
        // With b1 zero and b0 equal to -b2 the gain is exactly 1 at the centre frequency, so level
        // alone sets the loudness. The memories are cleared because a record is reused from note
        // to note. Level, decay and lowpass are left for the caller to set.
        const double w0 = twoPi * centre / sr;
        const double alpha = std::sin (w0) / (2.0 * q);
        b0 = alpha / (1.0 + alpha);
        b2 = -b0;
        a1 = -2.0 * std::cos (w0) / (1.0 + alpha);
        a2 = (1.0 - alpha) / (1.0 + alpha);
        std::memset (bp, 0, sizeof (bp));
        std::memset (lp, 0, sizeof (lp));
    }

    double run (int channel, double x) noexcept
    {
        // Transposed direct form II. The middle feed-forward coefficient is zero, which is why
        // s[0] takes no term in x.
        auto& s = bp[channel];
        const double y = b0 * x + s[0];
        s[0] = -a1 * y + s[1];
        s[1] = b2 * x - a2 * y;
        // A lowpass of zero bypasses the second filter. Otherwise two equal one-pole stages run in
        // series, and analyseNote models them as a squared pole, so both places must change
        // together.
        if (lowpass <= 0.0)
            return y;
        auto& l = lp[channel];
        l[0] += (y - l[0]) * lowpass;
        l[1] += (l[0] - l[1]) * lowpass;
        return l[1];
    }
};

// The whole state of one sounding note. The arrays without initialisers hold nothing usable until
// strike has filled them, and then only up to partials.
struct alignas (32) PianoNote
{
    // State is 0 for idle, 1 while the hammer is in contact and 2 while ringing freely. It moves
    // from 1 to 2 in buildOscillators and can drop to 0 from either.
    int state = 0, note = 0, strings = 1, partials = 0;
    double startPitch = 0.0, f0 = 0.0, v0 = 0.0, hammerMass = 0.0, hammerPos = 0.0, hammerSpeed = 0.0;
    double k = 0.0, p = 0.0, h4 = 0.0;
    int contactSteps = 0, minSteps = 0, maxSteps = 0;
    double lastDelta = 0.0, lastForce = 0.0, stiffness = 0.0;
    // The number of micro steps that microRot was computed for. Zero marks it stale, since a real
    // count is at least 2.
    int microCount = 0;
    double microRot[contactPartials][2] = {};

    // Displacement and velocity per partial during contact. buildOscillators turns them into
    // complex amplitudes, and the ringing stage no longer reads them.
    double x[PianoModel::maxPartials], u[PianoModel::maxPartials];
    // Decay and rotation over a quarter sample and over a whole sample, stored as cosine and sine
    // parts already multiplied by the decay.
    double rot4[PianoModel::maxPartials][2], rotA[PianoModel::maxPartials][2];
    double wd[PianoModel::maxPartials], loss[PianoModel::maxPartials], phi[PianoModel::maxPartials];
    double comp[PianoModel::maxPartials], compHp[PianoModel::maxPartials], l2[PianoModel::maxPartials];
    bool bridgeLoss = false;
    double outputGain = 1.0;
    double gl[PianoModel::maxPartials], gr[PianoModel::maxPartials], omega[PianoModel::maxPartials];
    double sl[PianoModel::maxPartials][3], sr[PianoModel::maxPartials][3], beta[PianoModel::maxPartials][3];
    double detune[3] = {};
    double coupling = 0.3;
    int modesPrepared = 0;
    cd startC[PianoModel::maxPartials];
    cd mu[PianoModel::maxPartials][3], ampL[PianoModel::maxPartials][3], ampR[PianoModel::maxPartials][3];

    // A body resonance as a complex number that is turned and shrunk per step. Output is taken
    // from the imaginary part, so a push added to zr is heard as a swing that starts from zero,
    // without a click.
    struct Body
    {
        double zr, zi, rot4[2], rho, wd, rotA[2], gl, gr, damperLoss;
    } body[bodyModes];

    int oscCount = 0;
    // Parallel float arrays for the ringing stage. Any code that moves an oscillator must move its
    // entry in all of them.
    float zr[maxOscillators], zi[maxOscillators], rr[maxOscillators], ri[maxOscillators];
    float lr[maxOscillators], li[maxOscillators], rcr[maxOscillators], rci[maxOscillators];
    float decay[maxOscillators], angular[maxOscillators], damperLoss[maxOscillators];
    double amax = 0.0;

    PianoNoiseBurst thump;
    std::uint32_t noiseState = 0;
    PianoNoiseBurst hammer;
    bool released = false, replaced = false;
    int releaseCounter = 0;
    // Values behind the current rotation coefficients. The -1 in lastDamper and lastRatio cannot
    // equal a real value, which forces a recomputation.
    float damperLevel = 0.0f, lastDamper = -1.0f;
    double lastRatio = -1.0;
    bool lastReplaced = false;
    int coefCountdown = 0, pruneCountdown = 0;
};

// Stores two integers bit for bit in one table slot of type double. Such a slot has no meaning as
// a number and must be read back with unpackInt32Pair.
double packInt32Pair (int first, int second) noexcept
{
    std::int32_t pair[2] = { first, second };
    double d;
    std::memcpy (&d, pair, sizeof (d));
    return d;
}

void unpackInt32Pair (double slot, int& first, int& second) noexcept
{
    std::int32_t pair[2];
    std::memcpy (pair, &slot, sizeof (slot));
    first = pair[0];
    second = pair[1];
}

//==============================================================================
PianoModel::PianoModel (const double* voicingTable)
{
    std::memcpy (voicing, voicingTable, sizeof (voicing));
    // Voice v owns records 2v and 2v+1, and currentSlot[v] tells which of them holds the newest
    // note.
    records = new PianoNote[2 * maxVoices];
    for (int v = 0; v < maxVoices; ++v)
    {
        // -1 means that no note is waiting, because 0 is a valid note number.
        pendingNote[v] = -1;
        velocities[v] = 0.7f;
    }
}

PianoModel::~PianoModel() { delete[] records; }

void PianoModel::setVoicing (const double* voicingTable) noexcept { std::memcpy (voicing, voicingTable, sizeof (voicing)); }

int PianoModel::voiceCount() const noexcept
{
    return voicesParamIndex < 0 ? maxVoices : (int) getParamValue (voicesParamIndex);
}

// Silences both records at once, without a fade, and drops a note that was waiting to be struck.
void PianoModel::resetVoice (int v)
{
    limiter.resetVoice (v);
    limiter.restoreGain (v);
    records[2 * v].state = records[2 * v + 1].state = 0;
    pendingNote[v] = -1;
}

// Prepares the slot but does not strike, because the pitch input is known only in processVoice. A
// velocity set before that call still applies to this note.
void PianoModel::noteOn (int v, int note, bool)
{
    limiter.setVoiceCount (voiceCount());
    limiter.noteOn (v);
    auto& current = records[2 * v + currentSlot[v]];
    if (current.state == 2)
    {
        // A ringing note keeps sounding in its own slot with a fast extra decay, and the new note
        // takes the other slot. A note still under the hammer has no oscillators to fade, so it is
        // cut and its slot reused.
        current.replaced = true;
        currentSlot[v] ^= 1;
    }
    else if (current.state == 1)
    {
        current.state = 0;
    }
    // The chosen slot may still hold an older fading note. With three quick strikes the third cuts
    // what is left of the first.
    records[2 * v + currentSlot[v]].state = 0;
    pendingNote[v] = note;
}

void PianoModel::setVelocity (int v, float velocity) { velocities[v] = juce::jlimit (0.0f, 1.0f, finiteOr0 (velocity)); }

void PianoModel::noteOff (int v)
{
    if (limiter.isHeld (v))
    {
        limiter.noteOff (v);
        limiter.setVoiceCount (voiceCount());
    }
    auto& r = records[2 * v + currentSlot[v]];
    if (r.state == 0 || r.released)
        return;
    r.released = true;
    // The damper ramp in renderRinging counts from here, so a second noteOff must not reach this
    // line and restart it.
    r.releaseCounter = 0;
    int highestDamped, unused;
    unpackInt32Pair (voicing[133], highestDamped, unused);
    // Keys above this note have no damper, so they get neither the damper knock below nor any
    // damping in renderRinging.
    if (r.note > highestDamped)
        return;
    const double z = getParamValue (pDamper) / 100.0;
    // The damper landing gives a small push to the first ten body modes. The second bank, the long
    // resonance, is not touched.
    if (z > 0.01)
        for (int j = 0; j < 10; ++j)
            r.body[j].zr += r.hammerMass * 0.035 * z;
}

double PianoModel::getReleaseSeconds() const
{
    const double x = getParamValue (pDamper) / 100.0;
    if (x < 0.02)
        return 20.0;
    // The time for a damped mode to fall by about 78 dB, since exp(-8.983) is about 1.26e-4, plus
    // the damper's ramp time and a margin. At full damper and a loss of 10 per second the first
    // term is 0.898 s.
    double t = 8.983 / (x * voicing[130]) + voicing[132] + 0.15;
    int highestDamped, unused;
    unpackInt32Pair (voicing[133], highestDamped, unused);
    // Some keys ring undamped after release, so a longer minimum is reported. Only a limit of 127
    // or more covers every MIDI note.
    if (highestDamped <= 126)
        t = juce::jmax (t, 4.0);
    return juce::jmin (t, 20.0);
}

int PianoModel::getNoteState (int v) const noexcept { return records[2 * v + currentSlot[v]].state; }
int PianoModel::getNotePartials (int v) const noexcept { return records[2 * v + currentSlot[v]].partials; }
int PianoModel::getNoteOscillators (int v) const noexcept { return records[2 * v + currentSlot[v]].oscCount; }

//==============================================================================
double PianoModel::keyLookup (int position, double p, bool geometric) const noexcept
{
    // The seven key breakpoints sit at the start of the table and serve every seven-entry row.
    // Outside them the end values hold, so nothing is extrapolated.
    const double* b = voicing;
    const double* t = voicing + position;
    if (p <= b[0])
        return t[0];
    if (p >= b[6])
        return t[6];
    for (int i = 0; i < 6; ++i)
        if (p <= b[i + 1])
        {
            const double span = b[i + 1] - b[i];
            const double a = span > 0.0 ? (p - b[i]) / span : 1.0;
            if (! geometric)
                return t[i] + (t[i + 1] - t[i]) * a;
            // Interpolates the logarithms, which suits quantities that change by ratios. Halfway
            // between 1 and 4 this gives 2, where the linear branch gives 2.5. The floor keeps a
            // zero entry out of the logarithm.
            const double l0 = std::log (juce::jmax (t[i], 1e-300)), l1 = std::log (juce::jmax (t[i + 1], 1e-300));
            return std::exp (l0 + (l1 - l0) * a);
        }
    return t[6];
}

double PianoModel::envelopeDb (double f) const noexcept
{
    // Eight frequencies start at 72 and their eight levels at 80. Clamping first means the ends
    // hold flat.
    f = juce::jlimit (voicing[72], voicing[79], f);
    const double lf = std::log (f);
    // The last segment is the default, so a rounding difference between the logarithms at the top
    // edge still finds one.
    int i = 6;
    for (int s = 0; s < 7; ++s)
        if (lf <= std::log (voicing[73 + s]))
        {
            i = s;
            break;
        }
    const double a0 = std::log (voicing[72 + i]), a1 = std::log (voicing[73 + i]);
    const double t = a1 > a0 ? (lf - a0) / (a1 - a0) : 0.0;
    // Linear in dB over log frequency. With 0 dB at 500 Hz and -12 dB at 2000 Hz, 1000 Hz gives -6
    // dB.
    return voicing[80 + i] + (voicing[81 + i] - voicing[80 + i]) * t;
}

double PianoModel::prefixTable (int breakpoints, int values, int size, double p) const noexcept
{
    // The table may be partly filled. Its used part ends at the first breakpoint that does not
    // rise, so 21, 60, 108, 0, 0 counts as three points. Strictly rising points also keep the
    // division below away from zero.
    int run = 1;
    while (run < size && voicing[breakpoints + run] > voicing[breakpoints + run - 1])
        ++run;
    // Fewer than two points means the table is unused. Zero is neutral for the callers in strike,
    // which treat it as 0 dB or as no tilt.
    if (run < 2)
        return 0.0;
    const double* b = voicing + breakpoints;
    const double* t = voicing + values;
    if (p <= b[0])
        return t[0];
    if (p >= b[run - 1])
        return t[run - 1];
    for (int i = 0; i < run - 1; ++i)
        if (p <= b[i + 1])
            return t[i] + (t[i + 1] - t[i]) * (p - b[i]) / (b[i + 1] - b[i]);
    return t[run - 1];
}

//==============================================================================
void PianoModel::processVoice (int v, const StereoFrame* in, StereoFrame* out)
{
    out[0] = {};
    const float g = limiter.gain (v, sampleRate);
    // A fully faded voice costs nothing more here. A pending note stays pending until the voice is
    // heard again.
    if (limiter.isMuted (v) && g <= 0.0f)
        return;
    // An input of 1.0 is 60 semitones, so 0.2 is an octave. The bend is added on top.
    const double d = finiteOr0 (in[0].left) * 60.0 + getPitchBendSemitones();
    if (pendingNote[v] >= 0)
    {
        const int n = pendingNote[v];
        pendingNote[v] = -1;
        strike (records[2 * v + currentSlot[v]], n, velocities[v], n + d);
    }
    float left = 0.0f, right = 0.0f;
    // Both slots are mixed, so a replaced note fades under its successor. Both also follow the
    // current pitch offset.
    for (int s = 0; s < 2; ++s)
    {
        auto& r = records[2 * v + s];
        if (r.state != 0)
        {
            float l, rr;
            render (r, r.note + d, l, rr);
            left += l;
            right += rr;
        }
    }
    // An unconnected level input counts as 1, so the voice is not silenced by a missing cable.
    const float e = inputConnected[1] ? finiteOr0 (in[1].left) : 1.0f;
    const float gain = getParamValue (pVolume) * g * e;
    out[0].left = gain * left;
    out[0].right = gain * right;
}

//==============================================================================
void PianoModel::strike (PianoNote& r, int n, float vel, double pitch) noexcept
{
    const double sr = sampleRate;
    const double hd = getParamValue (pHardness) / 100.0 - 0.5, st = getParamValue (pStrike) / 100.0;
    const double br = getParamValue (pBright) / 100.0, wd = getParamValue (pWidth) / 100.0;
    const double dc = getParamValue (pDecay) / 100.0, dm = getParamValue (pDamping) / 100.0;
    const double af = getParamValue (pAfter) / 100.0, un = getParamValue (pUnison) / 100.0;
    const double ih = getParamValue (pInharm) / 100.0, bo = getParamValue (pBody) / 100.0;
    const double sy = getParamValue (pResonance) / 100.0;
    static constexpr int partialCounts[5] = { 24, 40, 64, 96, 128 };
    // The setting is an index from 0 to 4, rounded and clamped, that picks the upper limit on
    // partials.
    const int maxCount = partialCounts[juce::jlimit (0, 4, (int) std::lround (getParamValue (pPartials)))];

    // The record stays idle until the last line of this method, when all its values belong to the
    // new note.
    r.state = 0;
    r.hammerPos = 0.0;
    r.contactSteps = r.modesPrepared = r.oscCount = r.releaseCounter = 0;
    r.microCount = 0;
    r.thump.level = r.hammer.level = 0.0;
    r.released = r.replaced = r.lastReplaced = false;
    r.lastDamper = -1.0f;
    r.lastRatio = -1.0;
    r.lastDelta = r.lastForce = 0.0;
    r.coefCountdown = r.pruneCountdown = 0;
    std::memset (r.x, 0, sizeof (r.x));
    std::memset (r.u, 0, sizeof (r.u));
    r.startPitch = pitch;
    r.note = n;

    // The share of loss that a string keeps for itself. Staying below 1 leaves some loss to be
    // shared through the bridge. The table is used only when its first entry is positive.
    r.coupling = juce::jlimit (0.02, 0.95, af * (voicing[137] > 0.0 ? keyTable (137, pitch) : 1.0));
    r.bridgeLoss = voicing[160] > 0.5;

    r.f0 = noteToFrequency (pitch) * std::pow (2.0, keyTable (14, pitch) / 1200.0);
    const double len = logKeyTable (21, pitch), density = logKeyTable (28, pitch);
    // Wave speed follows from length and pitch, and tension from density times speed squared. A
    // length of 0.6 at 261.6 Hz gives c near 314. With a density of 0.006 the tension is about
    // 591.
    const double c = 2.0 * len * r.f0;
    const double tension = density * c * c;
    // A sine-shaped mode of a uniform string moves like half the string's mass.
    const double modalMass = 0.5 * density * len;

    int oneString, twoStrings;
    unpackInt32Pair (voicing[50], oneString, twoStrings);
    const int key = (int) std::nearbyint (pitch);
    r.strings = key <= oneString ? 1 : key <= twoStrings ? 2 : 3;
    // Offsets in cents. The small fixed part keeps the strings apart even with the unison setting
    // at zero. Two identical strings would put a root exactly on a string value in coupleStrings,
    // which then divides by their difference.
    for (int i = 0; i < 3; ++i)
        r.detune[i] = r.strings == 1 ? 0.0
                      : r.strings == 2 ? (i < 2 ? voicing[51 + i] * un + (i - 0.5) * 0.015 : 0.0)
                                       : voicing[53 + i] * un + (i - 1) * 0.015;

    // The strike point as a fraction of the string length. At 1/8 the eighth partial has a node
    // under the hammer and gets no push.
    const double x0 = juce::jlimit (0.03, 0.45, keyTable (35, pitch) * st);
    r.hammerMass = keyTable (56, pitch);
    // The table holds the logarithm of the felt stiffness. Hardness at 100 percent adds 1.5 to the
    // exponent, making the felt about 4.5 times stiffer, and also raises p by 0.3.
    r.k = std::exp (keyTable (63, pitch) + 3.0 * hd + br * voicing[98]);
    r.p = voicing[70] + 0.6 * hd;

    const double r0 = keyTable (42, pitch) / juce::jmax (dc, 0.05);
    const double b = keyTable (7, pitch) * ih;
    const double keyLevel = std::pow (10.0, (keyTable (88, pitch) + voicing[135]) / 20.0);
    r.outputGain = std::pow (10.0, prefixTable (161, 171, 10, pitch) / 20.0);
    const double tilt = prefixTable (181, 187, 6, pitch);
    const double bodyKey = std::pow (10.0, keyTable (144, pitch) / 20.0);

    r.h4 = 1.0 / (4.0 * sr);
    // Runs from -1 at note 24 to 1 at note 96, placing low and high keys on opposite sides when
    // the table asks for it.
    const double kp = juce::jlimit (-1.0, 1.0, (pitch - 60.0) / 36.0);
    const double po = kp * voicing[134] * (wd / 0.8);

    // Seeding from the note number gives a key the same stereo image at every strike. The draws
    // are taken in a fixed order, so an added or removed draw changes all later ones, down to the
    // body modes.
    Lcg48 rng ((std::uint64_t) (n + 1000));
    auto draw = [&rng] { return (double) rng.nextBits() / 4294967296.0; };

    const double fLimit = juce::jmin (0.46 * sr, 16000.0);
    int count = 0;
    for (int k = 1; k <= maxCount; ++k)
    {
        // Stiffness stretches the partials. With b at 0.0004 the tenth lies at 10 times
        // sqrt(1.04), about 10.2 times f0. The negated test also stops on a value that is not a
        // number.
        const double f = k * r.f0 * std::sqrt (1.0 + b * k * k);
        if (! (f < fLimit))
            break;
        const int i = k - 1;
        const double om = twoPi * f;
        // This loss grows with the square of frequency, so it is four times as large at 4000 Hz as
        // at 2000 Hz. It is kept apart because prepareModes may leave it out of the bridge
        // coupling.
        const double l = dm * voicing[49] * (f / 2000.0) * (f / 2000.0);
        const double R = r0 + l;
        const double w = std::sqrt (juce::jmax (om * om - R * R, 1.0));
        r.omega[i] = om;
        r.l2[i] = l;
        r.loss[i] = R;
        r.wd[i] = w;
        const double e4 = std::exp (-R * r.h4), ea = std::exp (-R / sr);
        r.rot4[i][0] = e4 * std::cos (w * r.h4);
        r.rot4[i][1] = e4 * std::sin (w * r.h4);
        r.rotA[i][0] = ea * std::cos (w / sr);
        r.rotA[i][1] = ea * std::sin (w / sr);
        r.phi[i] = std::sin (k * pi * x0);
        // How far this partial moves under a steady unit force at the hammer. modalStep uses it as
        // the rest position that the force pulls towards.
        r.comp[i] = r.phi[i] / (modalMass * om * om);
        const double level = envelopeDb (f) + br * juce::jmin (voicing[95] * juce::jmax (std::log2 (f / voicing[97]), 0.0), voicing[96])
                             + 1.5 * br * std::log2 (juce::jmax (f, 20.0) / 500.0);
        const double tiltFactor = (k == 1 || tilt == 0.0) ? 1.0 : std::pow (10.0, tilt * std::log2 ((double) k) / 20.0);
        // A string's pull on its end is proportional to the slope there, hence the factor k pi
        // tension / len that turns displacement into output.
        const double a = tiltFactor * std::pow (10.0, level / 20.0) * (k * pi * tension / len) * keyLevel;
        r.gl[i] = r.gr[i] = 0.0;
        for (int s = 0; s < r.strings; ++s)
        {
            // Equal-power panning around the middle at pi/4. The left and right squares add up to
            // a squared, so spreading a string does not change its total power.
            const double theta = (1.0 + po) * pi / 4.0 + (2.0 * draw() - 1.0) * wd * pi / 4.0;
            r.sl[i][s] = a * std::cos (theta);
            r.sr[i][s] = a * std::sin (theta);
            // The hammer hits the strings of a unison up to 12 percent unevenly. This excites the
            // modes in which they move against each other, which the bridge drains less.
            r.beta[i][s] = r.strings > 1 ? 1.0 + 0.12 * (2.0 * draw() - 1.0) : 1.0;
            r.gl[i] += r.beta[i][s] * r.sl[i][s];
            r.gr[i] += r.beta[i][s] * r.sr[i][s];
        }
        // A version for output only. It shrinks the steady push of the hammer for partials below
        // the corner, by half at the corner itself. The motion of the string keeps using comp.
        r.compHp[i] = voicing[159] > 0.0 ? r.comp[i] / (1.0 + std::pow (twoPi * voicing[159] / juce::jmax (w, 1.0), 2.0))
                                         : r.comp[i];
        count = k;
    }
    r.partials = count;

    // Roughly how far the string gives at the hammer per unit of force within a quarter sample.
    // renderContact multiplies it by the felt's slope to decide whether that step is fine enough.
    r.stiffness = 0.0;
    for (int i = 0; i < juce::jmin (count, contactPartials); ++i)
        r.stiffness += r.comp[i] * r.phi[i] * (1.0 - r.rot4[i][0]);

    // Two banks share ten frequencies but have their own decay times. The second is scaled by the
    // resonance setting. The 6.91 is the natural logarithm of 1000, so t60 is the time to fall by
    // 60 dB.
    for (int bank = 0; bank < 2; ++bank)
    {
        const double bankGain = bank == 0 ? 1.0 : sy * voicing[121];
        const double t60 = voicing[119 + bank];
        for (int j = 0; j < 10; ++j)
        {
            auto& m = r.body[bank * 10 + j];
            const double rho = 6.91 / juce::jmax (t60, 1e-6);
            const double om = twoPi * voicing[99 + j];
            const double w = std::sqrt (juce::jmax (om * om - rho * rho, 1.0));
            m.rho = rho;
            m.wd = w;
            const double e4 = std::exp (-rho * r.h4), ea = std::exp (-rho / sr);
            m.rot4[0] = e4 * std::cos (w * r.h4);
            m.rot4[1] = e4 * std::sin (w * r.h4);
            m.rotA[0] = ea * std::cos (w / sr);
            m.rotA[1] = ea * std::sin (w / sr);
            const double amp = bankGain * voicing[109 + j] * voicing[122] * bo * bodyKey * 2000.0 / w;
            const double angle = pi / 4.0 + 0.225 * pi * (2.0 * draw() - 1.0);
            m.gl = amp * std::cos (angle);
            m.gr = amp * std::sin (angle);
            m.damperLoss = voicing[130] + voicing[131] * voicing[99 + j] / 1000.0;
            m.zr = m.zi = 0.0;
        }
    }

    // Velocity maps exponentially to hammer speed, from 0.4 at 0 to 4.8 at 1. The default velocity
    // 0.7 gives about 2.28, the reference speed for the noise levels below.
    r.v0 = 0.4 * std::pow (12.0, (double) vel);
    r.hammerSpeed = r.v0;
    r.hammerPos = 0.0;
    // Contact limits counted in quarter samples. The hammer stage lasts at least 12 ms or 1.3
    // periods, so brief bounces do not end it, and at most 120 ms. At 48 kHz that is 2308 steps
    // for a 440 Hz note and a ceiling of 23040.
    r.minSteps = 4 * ((int) std::floor (sr * juce::jmax (1.3 / r.f0, 0.012)) + 1);
    r.maxSteps = (int) std::floor (sr * 0.12 * 4.0);
    // The noise also starts from the note number, so repeated strikes of a key use the same random
    // sequence.
    r.noiseState = ((std::uint32_t) n * 7919u + 17u) ^ 0x9e3779b9u;

    const double levelOffset = std::pow (10.0, voicing[135] / 20.0);
    if (voicing[127] > 0.0)
    {
        // Keeping the centre under 0.45 of the sample rate keeps the band-pass below the Nyquist
        // frequency at low rates.
        const double centre = voicing[128] < 200.0 ? 200.0 : juce::jmin (voicing[128], 0.45 * sr);
        r.hammer.setBand (centre, 0.7, sr);
        r.hammer.level = std::pow (10.0, keyTable (151, pitch) / 20.0) * voicing[127] * std::pow (r.v0 / 2.28, 1.6) * levelOffset;
        r.hammer.decay = std::exp (-1.0 / (sr * juce::jmax (voicing[129], 0.001)));
        r.hammer.lowpass = voicing[158] > 0.0 ? 1.0 - std::exp (-twoPi * juce::jmin (voicing[158], 0.45 * sr) / sr) : 0.0;
    }
    if (voicing[123] > 0.0)
    {
        const double centre = voicing[124] < 20.0 ? 20.0 : juce::jmin (voicing[124], 0.45 * sr);
        r.thump.setBand (centre, juce::jmax (voicing[125], 0.1), sr);
        r.thump.level = std::pow (r.v0 / 2.28, 1.3) * bodyKey * voicing[123] * levelOffset;
        r.thump.decay = std::exp (-1.0 / (sr * juce::jmax (voicing[126], 0.002)));
        r.thump.lowpass = 1.0 - std::exp (-twoPi * juce::jmin (2.0 * voicing[124], 0.45 * sr) / sr);
    }
    r.state = 1;
}

//==============================================================================
namespace
{
// Advances one damped mode under a force held constant for the step. The force shifts the rest
// position to F * C, and the distance e from it is turned and shrunk exactly, so accuracy does not
// depend on the mode's frequency. c and s must already contain the decay for the same step length.
inline void modalStep (double& x, double& u, double R, double w, double C, double c, double s, double F) noexcept
{
    const double e = x - F * C;
    const double re = R * e + u;
    x = c * e + s * re / w + F * C;
    u = c * u - s * (R * re / w + w * e);
}
} // namespace

// Runs one sample of the current stage and adds the noises. Either stage may end the note, so the
// state is tested again before anything is output.
void PianoModel::render (PianoNote& r, double pitch, float& left, float& right) noexcept
{
    double l = 0.0, rr = 0.0;
    if (r.state == 1)
        renderContact (r, l, rr);
    else
        renderRinging (r, pitch, l, rr);
    if (r.state == 0)
    {
        left = right = 0.0f;
        return;
    }
    renderNoises (r, l, rr);
    // Written as a negated comparison so that values that are not numbers also end the note. The
    // limit applies before outputGain.
    if (! (std::abs (l) + std::abs (rr) < 64.0))
    {
        r.state = 0;
        left = right = 0.0f;
        return;
    }
    left = (float) (l * r.outputGain);
    right = (float) (rr * r.outputGain);
}

void PianoModel::renderContact (PianoNote& r, double& left, double& right) noexcept
{
    const int n = r.partials;
    for (int i = 0; i < n; ++i)
    {
        // Removes the displacement that the hammer's push itself causes, leaving mostly the
        // travelling vibration to be heard.
        const double y = r.x[i] - r.lastForce * r.compHp[i];
        left += y * r.gl[i];
        right += y * r.gr[i];
    }
    const int m = juce::jmin (n, contactPartials);
    // Partials above the first 24 are frozen for the sample. Their part of the string's position
    // and speed at the hammer is summed once here, which saves stepping them four or more times.
    double yHi = 0.0, wHi = 0.0;
    for (int i = m; i < n; ++i)
    {
        yHi += r.phi[i] * r.x[i];
        wHi += r.phi[i] * r.u[i];
    }

    // One felt step of length h with the given rotation pairs of the first m partials.
    auto feltStep = [&] (double h, const double (*rot)[2]) {
        double ys = yHi, ws = wHi;
        for (int i = 0; i < m; ++i)
        {
            ys += r.phi[i] * r.x[i];
            ws += r.phi[i] * r.u[i];
        }
        // Positive delta is felt compression. The force follows a power law with a term for the
        // closing speed, and is held at zero or above because felt can push but not pull.
        const double delta = r.hammerPos - ys;
        double f = 0.0;
        if (delta > 0.0)
            f = juce::jmax (0.0, r.k * std::pow (delta, r.p) * (1.0 + voicing[71] * (r.hammerSpeed - ws)));
        // The force is per string, so the hammer is slowed by all of them. Speed is updated before
        // position, which makes the explicit step more stable than the reverse.
        r.hammerSpeed -= r.strings * f / r.hammerMass * h;
        r.hammerPos += r.hammerSpeed * h;
        r.lastDelta = delta;
        for (int i = 0; i < m; ++i)
            modalStep (r.x[i], r.u[i], r.loss[i], r.wd[i], r.comp[i], rot[i][0], rot[i][1], f);
        return f;
    };

    double forceSum = 0.0;
    for (int sub = 0; sub < 4; ++sub)
    {
        double ys = yHi;
        for (int i = 0; i < m; ++i)
            ys += r.phi[i] * r.x[i];
        const double delta = r.hammerPos - ys;
        // Loop gain between felt and string: the force added per unit of compression times the
        // string's give per unit of force.
        const double slope = delta > 0.0 ? r.p * r.k * std::pow (delta, r.p - 1.0) * r.stiffness : 0.0;
        double f;
        if (slope > 0.3)
        {
            // The give shrinks about with the square of the step, so q steps bring the gain to
            // about slope / q^2, or 0.1. A slope of 10 takes 10 steps, and the cap of 64 is
            // reached above about 400.
            const int q = juce::jlimit (2, 64, (int) std::ceil (std::sqrt (10.0 * slope)));
            const double h = r.h4 / q;
            // Rebuilt only when the count changes, since the exponentials are costly. strike
            // resets the count because the new note has other frequencies.
            if (q != r.microCount)
            {
                for (int i = 0; i < m; ++i)
                {
                    const double e = std::exp (-r.loss[i] * h);
                    r.microRot[i][0] = e * std::cos (r.wd[i] * h);
                    r.microRot[i][1] = e * std::sin (r.wd[i] * h);
                }
                r.microCount = q;
            }
            double fm = 0.0;
            for (int j = 0; j < q; ++j)
                fm += feltStep (h, r.microRot);
            f = fm / q;
        }
        else
        {
            f = feltStep (r.h4, r.rot4);
        }
        // Turns the body mode by a quarter sample, then adds the impulse of the force over that
        // time.
        for (auto& b : r.body)
        {
            const double zr = b.zr * b.rot4[0] - b.zi * b.rot4[1];
            b.zi = b.zr * b.rot4[1] + b.zi * b.rot4[0];
            b.zr = zr + f * r.h4;
        }
        ++r.contactSteps;
        r.lastForce = f;
        forceSum += f;
    }

    // Stops a simulation that has run away or is no longer a number. At full velocity the limit is
    // 10.6.
    if (! (std::abs (r.hammerSpeed) < 2.0 * r.v0 + 1.0))
    {
        r.state = 0;
        return;
    }
    const double mean = forceSum / 4.0;
    // The high partials take one exact whole-sample step under the average of the four forces.
    for (int i = m; i < n; ++i)
        modalStep (r.x[i], r.u[i], r.loss[i], r.wd[i], r.comp[i], r.rotA[i][0], r.rotA[i][1], mean);
    // Solves one partial's string coupling per sample, so the work is spread over the contact time
    // and not piled onto its last sample.
    if (r.modesPrepared < n)
        prepareModes (r, r.modesPrepared++);

    for (const auto& b : r.body)
    {
        left += b.zi * b.gl;
        right += b.zi * b.gr;
    }

    // Ends contact when the felt is free, the minimum time has passed and the hammer is moving
    // away, or when time runs out. Partials not yet solved are finished first, because
    // buildOscillators needs them all.
    if ((r.lastDelta <= 0.0 && r.contactSteps >= r.minSteps && r.hammerSpeed <= 0.0) || r.contactSteps >= r.maxSteps)
    {
        while (r.modesPrepared < n)
            prepareModes (r, r.modesPrepared++);
        buildOscillators (r);
    }
}

// Finds the decay, frequency and stereo gains of one partial's string modes. It does not depend on
// the motion, so it can run before contact ends.
void PianoModel::prepareModes (PianoNote& r, int k) noexcept
{
    if (r.strings == 1)
    {
        r.mu[k][0] = cd (-r.loss[k], r.omega[k]);
        r.ampL[k][0] = r.sl[k][0];
        r.ampR[k][0] = r.sr[k][0];
        return;
    }
    const int n = r.strings;
    const double f = r.bridgeLoss ? r.l2[k] + r.coupling * (r.loss[k] - r.l2[k]) : r.loss[k] * r.coupling;
    // The rest of the loss is shared equally through the bridge. With a loss of 3, coupling 0.3
    // and three strings, f is 0.9 and g is 0.7. Strings in step then decay at about 0.9 + 3 * 0.7
    // = 3, strings in opposition at about 0.9.
    const double g = (r.loss[k] - f) / n;
    cd lambda[3];
    for (int i = 0; i < n; ++i)
        lambda[i] = cd (-f, r.omega[k] * std::pow (2.0, r.detune[i] / 1200.0));
    // The result can be ignored, since the method fills in uncoupled modes when it fails.
    coupleStrings (n, lambda, g, r.sl[k], r.sr[k], r.beta[k], r.mu[k], r.ampL[k], r.ampR[k]);
}

// Finds the modes of strings joined by a common loss g, that is, the eigenvalues of the diagonal
// lambda matrix minus g in every cell. Each mode gets its gain from how strongly the blow beta
// excites it and how strongly it reaches the two sides.
bool PianoModel::coupleStrings (int n, const cd* lambda, double g, const double* leftGain, const double* rightGain,
                                const double* beta, cd* mu, cd* ampLeft, cd* ampRight) noexcept
{
    auto poly = [&] (cd z) {
        cd prod = 1.0, sum = 0.0;
        for (int i = 0; i < n; ++i)
            prod *= z - lambda[i];
        for (int m = 0; m < n; ++m)
        {
            cd p = 1.0;
            for (int i = 0; i < n; ++i)
                if (i != m)
                    p *= z - lambda[i];
            sum += p;
        }
        return prod + g * sum;
    };
    // Starting guesses need to differ, because the iteration divides by the differences between
    // roots. The tiny offset grows with j to ensure that.
    for (int j = 0; j < n; ++j)
        mu[j] = lambda[j] - g + (j + 1) * 1e-7 * cd (1.0, 1.0);
    // Refines all roots together, using each new value at once. It stops when the largest relative
    // change is below 1e-14, or after 80 passes.
    for (int pass = 0; pass < 80; ++pass)
    {
        double worst = 0.0;
        for (int j = 0; j < n; ++j)
        {
            cd denom = 1.0;
            for (int l = 0; l < n; ++l)
                if (l != j)
                    denom *= mu[j] - mu[l];
            if (std::abs (denom) < 1e-300)
                denom = 1e-300;
            const cd step = poly (mu[j]) / denom;
            mu[j] -= step;
            worst = juce::jmax (worst, std::abs (step) / juce::jmax (std::abs (mu[j]), 1.0));
        }
        if (worst < 1e-14)
            break;
    }

    // Column j of v is the shape of mode j over the strings. The side sums wl and wr must be taken
    // before the elimination below, which overwrites v.
    cd v[3][3], inv[3][3];
    cd wl[3] = {}, wr[3] = {};
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
        {
            v[i][j] = 1.0 / (lambda[i] - mu[j]);
            inv[i][j] = i == j ? 1.0 : 0.0;
        }
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i)
        {
            wl[j] += leftGain[i] * v[i][j];
            wr[j] += rightGain[i] * v[i][j];
        }

    // Gauss-Jordan inversion with row pivoting. Swapping in the largest entry limits rounding
    // error, and the negated test rejects a column that is zero or not a number.
    bool ok = true;
    for (int col = 0; col < n && ok; ++col)
    {
        int pivot = col;
        for (int row = col + 1; row < n; ++row)
            if (std::abs (v[row][col]) > std::abs (v[pivot][col]))
                pivot = row;
        if (! (std::abs (v[pivot][col]) >= 1e-300))
        {
            ok = false;
            break;
        }
        for (int c = 0; c < n; ++c)
        {
            std::swap (v[col][c], v[pivot][c]);
            std::swap (inv[col][c], inv[pivot][c]);
        }
        const cd d = v[col][col];
        for (int c = 0; c < n; ++c)
        {
            v[col][c] /= d;
            inv[col][c] /= d;
        }
        for (int row = 0; row < n; ++row)
        {
            if (row == col)
                continue;
            const cd factor = v[row][col];
            for (int c = 0; c < n; ++c)
            {
                v[row][c] -= factor * v[col][c];
                inv[row][c] -= factor * inv[col][c];
            }
        }
    }

    bool finite = ok;
    if (ok)
        for (int j = 0; j < n; ++j)
        {
            // The inverse splits the blow on the strings into modes, so e is the starting strength
            // of mode j.
            cd e = 0.0;
            for (int i = 0; i < n; ++i)
                e += inv[j][i] * beta[i];
            ampLeft[j] = e * wl[j];
            ampRight[j] = e * wr[j];
            finite = finite && std::isfinite (ampLeft[j].real()) && std::isfinite (ampRight[j].real())
                     && std::isfinite (mu[j].real()) && std::isfinite (mu[j].imag());
        }
    // Falls back to separate strings, each with its own loss plus g, so the note still sounds when
    // the solution is unusable.
    if (! finite)
    {
        for (int i = 0; i < n; ++i)
        {
            mu[i] = lambda[i] - g;
            ampLeft[i] = beta[i] * leftGain[i];
            ampRight[i] = beta[i] * rightGain[i];
        }
        return false;
    }
    return true;
}

// Converts the final contact state into free oscillators and moves the note to the ringing stage.
// The phasors start at 1, so amplitude and phase sit in the complex gains.
void PianoModel::buildOscillators (PianoNote& r) noexcept
{
    int count = 0;
    double amax = 0.0;
    // A_max is taken over the string modes; the phantom products are judged against it.
    auto add = [&] (cd left, cd right, double decay, double angular, bool stringMode) {
        // 128 partials with three strings fill all 384 places exactly, and then the phantom
        // products find no room.
        if (count >= maxOscillators)
            return;
        r.lr[count] = (float) left.real();
        r.li[count] = (float) left.imag();
        r.rcr[count] = (float) right.real();
        r.rci[count] = (float) right.imag();
        r.decay[count] = (float) decay;
        r.angular[count] = (float) angular;
        r.damperLoss[count] = (float) (voicing[130] + voicing[131] * std::abs (angular) / twoPi / 1000.0);
        r.zr[count] = 1.0f;
        r.zi[count] = 0.0f;
        if (stringMode)
            amax = juce::jmax (amax, std::abs (left) + std::abs (right));
        ++count;
    };

    cd partialC[maxPartials];
    for (int k = 0; k < r.partials; ++k)
    {
        // Chosen so that the real part of C times the decaying rotation starts with displacement x
        // and velocity u, which makes the handover seamless.
        partialC[k] = cd (r.x[k], -(r.x[k] * r.loss[k] + r.u[k]) / r.wd[k]);
        r.startC[k] = partialC[k];
        for (int j = 0; j < r.strings; ++j)
            add (partialC[k] * r.ampL[k][j], partialC[k] * r.ampR[k][j], -r.mu[k][j].real(), r.mu[k][j].imag(), true);
    }

    if (voicing[136] > 0.0 && r.partials > 2)
    {
        // Products of partial pairs grow with hammer speed. They are at full strength up to pitch
        // 36 and fade out by pitch 72.
        const double s = r.v0 / 4.8 * voicing[136] * juce::jlimit (0.0, 1.0, (72.0 - r.startPitch) / 36.0);
        const double a1 = std::abs (partialC[0]);
        const int m8 = juce::jmin (r.partials, 8);
        if (s > 1e-4 && a1 > 1e-30)
            for (int i = 0; i < m8; ++i)
                for (int j = i; j < m8; ++j)
                {
                    // Indices start at zero, so partials i + 1 and j + 1 add up to partial i + j +
                    // 2, at index i + j + 1. For partials 1 and 2 the gains of partial 3 at index
                    // 2 are used.
                    const int target = i + j + 1;
                    const double w = r.wd[i] + r.wd[j];
                    if (target >= r.partials || count >= 383 || w / twoPi > 0.45 * sampleRate)
                        continue;
                    const cd c = (s / a1) * (i == j ? 0.5 : 1.0) * partialC[i] * partialC[j];
                    add (c * r.gl[target], c * r.gr[target], r.loss[i] + r.loss[j], w, false);
                }
    }

    // Drops oscillators 120 dB below the loudest string mode. The last one moves into the gap and
    // i stays put, because the moved one still has to be tested.
    for (int i = 0; i < count;)
    {
        const double a = std::abs (cd (r.lr[i], r.li[i])) + std::abs (cd (r.rcr[i], r.rci[i]));
        if (a < 1e-6 * amax)
        {
            --count;
            r.lr[i] = r.lr[count], r.li[i] = r.li[count], r.rcr[i] = r.rcr[count], r.rci[i] = r.rci[count];
            r.decay[i] = r.decay[count], r.angular[i] = r.angular[count], r.damperLoss[i] = r.damperLoss[count];
            r.zr[i] = r.zr[count], r.zi[i] = r.zi[count];
        }
        else
        {
            ++i;
        }
    }
    // Rounds up to a multiple of eight, so 13 becomes 16, and fills the extra places with silence.
    const int padded = juce::jmin (maxOscillators, (count + 7) & ~7);
    for (int i = count; i < padded; ++i)
        r.lr[i] = r.li[i] = r.rcr[i] = r.rci[i] = r.zr[i] = r.zi[i] = r.rr[i] = r.ri[i] = 0.0f;
    r.oscCount = padded;
    r.amax = amax;
    // The rotations rr and ri are not set yet. These three resets make the first ringing sample
    // compute them.
    r.lastRatio = -1.0;
    r.lastDamper = -1.0f;
    r.coefCountdown = 0;
    r.state = 2;
}

void PianoModel::renderRinging (PianoNote& r, double pitch, double& left, double& right) noexcept
{
    const double sr = sampleRate;
    // Pitch and damping are updated once per 16 samples, which matches the 16 added to
    // releaseCounter below.
    if (--r.coefCountdown < 0)
    {
        r.coefCountdown = 15;
        const double ratio = std::pow (2.0, (pitch - r.startPitch) / 12.0);
        int highestDamped, unused;
        unpackInt32Pair (voicing[133], highestDamped, unused);
        const double z = r.note > highestDamped ? 0.0 : getParamValue (pDamper) / 100.0;
        float d = 0.0f;
        if (r.released && z > 0.0)
        {
            const double engage = sr * voicing[132];
            const double n = r.releaseCounter;
            // The damper comes down over voicing[132] seconds. The mean of the ramp at the start
            // and end of the block is used. With a ramp of 960 samples the first block gives 0.5 *
            // 16 / 960, about 0.008 of full damping.
            d = (float) (0.5 * (juce::jmin (1.0, (n + 16.0) / engage) + juce::jmin (1.0, n / engage)) * z);
        }
        if (r.released)
            r.releaseCounter += 16;
        if (std::abs (ratio - r.lastRatio) > 1e-6 || std::abs (d - r.lastDamper) > 1e-6f || r.replaced != r.lastReplaced)
        {
            // Added to the decay rate of a replaced note, so it loses a further 60 dB in about
            // 0.115 s.
            const double extra = r.replaced ? 60.0 : 0.0;
            for (int i = 0; i < r.oscCount; ++i)
            {
                const double e = std::exp (-(d * r.damperLoss[i] + r.decay[i] + extra) / sr);
                const double w = r.angular[i] * ratio / sr;
                r.rr[i] = (float) (e * std::cos (w));
                r.ri[i] = (float) (e * std::sin (w));
            }
            // The body modes get the damper and the fade but not the pitch ratio, so bending a
            // note leaves the resonances where they are.
            for (auto& b : r.body)
            {
                const double e = std::exp (-(d * b.damperLoss + b.rho + extra) / sr);
                b.rotA[0] = e * std::cos (b.wd / sr);
                b.rotA[1] = e * std::sin (b.wd / sr);
            }
            r.lastRatio = ratio;
            r.lastDamper = d;
            r.lastReplaced = r.replaced;
        }
    }

    if (++r.pruneCountdown > 63)
    {
        r.pruneCountdown = 0;
        // A threshold about 110 dB below the loudest starting mode, squared to compare with
        // energies. The second test also removes the silent padding, whose energy is zero.
        const double tau2 = std::pow (3e-6 * r.amax, 2.0);
        int kept = 0;
        for (int i = 0; i < r.oscCount; ++i)
        {
            const double energy = ((double) r.lr[i] * r.lr[i] + (double) r.li[i] * r.li[i] + (double) r.rcr[i] * r.rcr[i]
                                   + (double) r.rci[i] * r.rci[i])
                                  * ((double) r.zr[i] * r.zr[i] + (double) r.zi[i] * r.zi[i]);
            if (tau2 <= energy && energy > 0.0)
            {
                if (kept != i)
                {
                    // The rotations are moved as well, because they are not recomputed until
                    // pitch, damping or replacement changes.
                    r.zr[kept] = r.zr[i], r.zi[kept] = r.zi[i], r.rr[kept] = r.rr[i], r.ri[kept] = r.ri[i];
                    r.lr[kept] = r.lr[i], r.li[kept] = r.li[i], r.rcr[kept] = r.rcr[i], r.rci[kept] = r.rci[i];
                    r.decay[kept] = r.decay[i], r.angular[kept] = r.angular[i], r.damperLoss[kept] = r.damperLoss[i];
                }
                ++kept;
            }
        }
        // The old count was a multiple of eight, so the padded count cannot exceed it and stays
        // within the arrays.
        const int padded = (kept + 7) & ~7;
        for (int i = kept; i < padded; ++i)
            r.lr[i] = r.li[i] = r.rcr[i] = r.rci[i] = r.zr[i] = r.zi[i] = r.rr[i] = r.ri[i] = 0.0f;
        r.oscCount = padded;
        if (kept == 0)
        {
            double bodyEnergy = 0.0;
            for (const auto& b : r.body)
                bodyEnergy += (b.gl * b.gl + b.gr * b.gr) * (b.zr * b.zr + b.zi * b.zi);
            // The note ends only when no oscillator is left and the body and the thump have died
            // away too.
            if (tau2 > bodyEnergy && r.thump.level < 1e-7)
            {
                r.state = 0;
                return;
            }
        }
    }

    float sumL = 0.0f, sumR = 0.0f;
    for (int i = 0; i < r.oscCount; ++i)
    {
        // Output is read before the rotation, so the first ringing sample uses the phase handed
        // over. Both old parts are kept because each new part needs both.
        const float zr = r.zr[i], zi = r.zi[i];
        sumL += zr * r.lr[i] - zi * r.li[i];
        sumR += zr * r.rcr[i] - zi * r.rci[i];
        r.zr[i] = zr * r.rr[i] - zi * r.ri[i];
        r.zi[i] = zr * r.ri[i] + zi * r.rr[i];
    }
    left += sumL;
    right += sumR;
    for (auto& b : r.body)
    {
        left += b.zi * b.gl;
        right += b.zi * b.gr;
        const double zr = b.zr * b.rotA[0] - b.zi * b.rotA[1];
        b.zi = b.zr * b.rotA[1] + b.zi * b.rotA[0];
        b.zr = zr;
    }
}

void PianoModel::renderNoises (PianoNote& r, double& left, double& right) noexcept
{
    for (auto* noise : { &r.hammer, &r.thump })
    {
        // A finished or unused burst is skipped and draws no random numbers. The two bursts share
        // one sequence, so their order matters.
        if (! (noise->level > 1e-7))
            continue;
        double value[2];
        for (auto& v : value)
        {
            r.noiseState = r.noiseState * 1664525u + 1013904223u;
            // Reading the bits as a signed integer gives values from -1 up to just below 1. Left
            // and right get separate draws, which makes the noise wide.
            v = (double) (std::int32_t) r.noiseState * (1.0 / 2147483648.0);
        }
        left += noise->level * noise->run (0, value[0]);
        right += noise->level * noise->run (1, value[1]);
        noise->level *= noise->decay;
    }
}

namespace
{
std::atomic<int> analysedNotes { 0 };
}

int PianoModel::getAnalysedNoteCount() noexcept { return analysedNotes.load(); }

// Measures a note without playing it. It borrows the first record of voice 0 and resets that voice
// before and after, so anything sounding there is cut. bandEdges must hold numBands + 1 entries.
void PianoModel::analyseNote (int note, float velocity, const float* times, int numTimes, const float* bandEdges,
                              int numBands, int attackLength, NoteAnalysis& out)
{
    ++analysedNotes;
    resetVoice (0);
    auto& r = records[0];
    strike (r, note, velocity, note);
    out.f0 = r.f0;
    out.inharmonicity = keyTable (7, note) * getParamValue (pInharm) / 100.0;
    out.attack.assign ((size_t) attackLength, 0.0f);

    // The hammer's own sound: the two noise bursts, apart from the strings.
    PianoNote noiseOnly = r;
    for (int i = 0; i < attackLength; ++i)
    {
        double l = 0.0, rr = 0.0;
        renderNoises (noiseOnly, l, rr);
        out.attack[(size_t) i] = (float) ((l + rr) * 0.5 * r.outputGain);
    }

    int samples = 0;
    // Calls the contact stage directly, which skips the noises. The 0.2 s bound lies above the
    // 0.12 s contact limit.
    while (r.state == 1 && samples < (int) (sampleRate * 0.2))
    {
        double l = 0.0, rr = 0.0;
        renderContact (r, l, rr);
        ++samples;
    }
    // The given times count from the strike, while the modes start after contact. Earlier times
    // are clamped and report the level at the start of ringing.
    const double t0 = samples / sampleRate;
    out.partials = r.state == 2 ? juce::jmin (r.partials, 64) : 0;
    for (int k = 0; k < out.partials; ++k)
    {
        for (int j = 0; j < numTimes; ++j)
        {
            const double t = juce::jmax (0.0, (double) times[j] - t0);
            cd sum = 0.0;
            // Averages the two sides and adds up the string modes. Taking omega out of the
            // rotation does not change the magnitude and leaves the slow beating between strings.
            for (int s = 0; s < r.strings; ++s)
                sum += r.startC[k] * 0.5 * (r.ampL[k][s] + r.ampR[k][s]) * std::exp (cd (r.mu[k][s].real(), 0.0) * t)
                       * std::exp (cd (0.0, r.mu[k][s].imag() - r.omega[k]) * t);
            out.levelDb[k][j] = 20.0 * std::log10 (juce::jmax (std::abs (sum) * r.outputGain, 1e-12));
        }
        cd start = 0.0;
        for (int s = 0; s < r.strings; ++s)
            start += r.startC[k] * (r.ampL[k][s] + r.ampR[k][s]);
        out.phase[k] = std::arg (start);
    }

    // Band powers of the decaying noise bursts in the mono sound the attack
    // keeps: each burst is uniform white noise (variance 1/3) on either side
    // through its band-pass (and low-pass, when it has one), the two sides
    // drawn apart and averaged, so a band holds level^2 / (3 R) times the
    // integral of |H|^2 over it.
    for (int b = 0; b < numBands; ++b)
    {
        // The top edge is cut at half the sample rate. A band lying wholly above it has an
        // integral of zero and reports the floor of -200 dB.
        const double lo = bandEdges[b], hi = juce::jmin ((double) bandEdges[b + 1], 0.5 * sampleRate);
        double gainIntegral[2] = {};
        const PianoNoiseBurst* noises[2] = { &r.hammer, &r.thump };
        for (int n = 0; n < 2; ++n)
        {
            constexpr int steps = 256;
            const double step = (hi - lo) / steps;
            for (int s = 0; s < steps && hi > lo; ++s)
            {
                // Midpoint rule over 256 slices. Here z stands for a delay of one sample, so the
                // expression follows the recursion in run term by term.
                const double w = twoPi * (lo + (s + 0.5) * step) / sampleRate;
                const cd z = std::exp (cd (0.0, -w));
                const auto* noise = noises[n];
                auto h = (noise->b0 + noise->b2 * z * z) / (1.0 + noise->a1 * z + noise->a2 * z * z);
                if (noise->lowpass > 0.0)
                {
                    const auto pole = noise->lowpass / (1.0 - (1.0 - noise->lowpass) * z);
                    h *= pole * pole;
                }
                gainIntegral[n] += std::norm (h) * step;
            }
        }
        for (int j = 0; j < numTimes; ++j)
        {
            double power = 0.0;
            for (int n = 0; n < 2; ++n)
            {
                const auto* noise = noises[n];
                // An unused burst may still hold filter values from an earlier note, so its level
                // decides whether it counts.
                if (! (noise->level > 0.0) || ! (noise->decay > 0.0 && noise->decay < 1.0))
                    continue;
                const double level = noise->level * std::pow (noise->decay, times[j] * sampleRate) * r.outputGain;
                power += level * level * gainIntegral[n] / (3.0 * sampleRate);
            }
            out.noiseDb[b][j] = 10.0 * std::log10 (juce::jmax (power, 1e-20));
        }
    }
    resetVoice (0);
}

} // namespace brimvale::physical
