/*
 * Splits the input at Range Low and Range High and rebuilds the middle from sines. The mono input
 * runs through a bank of narrow band-passes, and each active band's level drives a sine that
 * glides to a note picked by the matrix or the held MIDI notes. process handles one sample: it
 * runs updateControls every 64 samples or straight after a note event, steps the bank through
 * runBank and runGroup, and mixes the sines with the dry middle and the low and high tails.
 * updateControls sets the active band range and calls updateTargets, which picks the notes.
 * prepare builds the sine table and the bands before anything else can run.
 */
#include "modules/fx/SpectralLockModule.h"

#include "engine/Microtuning.h"
#include "engine/ModuleRegistry.h"
#include "modules/filter/LaneTanh.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace brimvale
{
namespace
{
// Indices for getParamValue, so the order must match the push_back order in makeSpectralLockInfo.
// The twelve matrix entries are read as pMatrix0 + c and must stay together, with pLowCpu straight
// after them.
enum Param
{
    pMix,
    pAmount,
    pIsolate,
    pGlide,
    pLevel,
    pPitch,
    pBend,
    pBendRange,
    pShimmer,
    pSpray,
    pWidth,
    pTilt,
    pRangeLo,
    pRangeHi,
    pMuteLow,
    pMuteHigh,
    pMidi,
    pFreeze,
    pRoot,
    pMatrix0,
    pLowCpu = pMatrix0 + 12
};

constexpr double twoPi = 6.283185307179586;

int roundHalfAway (float x) noexcept { return (int) std::lround (x); }

// Plain division rounds towards zero; this rounds down, so a - b * q lies in 0 .. b - 1 for a
// positive b. For -5 and 12, q is -1 and the remainder is 7, which can index a 12-entry table.
int floorDiv (int a, int b) noexcept
{
    const int q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// One step of a transposed direct form II section {b0, b1, b2, a1, a2}.
float section (const float* c, float* z, float x) noexcept
{
    const float y = c[0] * x + z[0];
    z[0] = c[1] * x - c[3] * y + z[1];
    z[1] = c[2] * x - c[4] * y;
    return y;
}

float halfBand (const float (&coefs)[2][5], float* state, float x) noexcept
{
    // The inner call runs first and uses state[0] and state[1]; the second section uses state[2]
    // and state[3]. Every signal filtered this way needs four floats of its own.
    return section (coefs[1], state + 2, section (coefs[0], state, x));
}

// A band's lane mask while it is not excluded: every bit set.
float openLane() noexcept
{
    // As a float this pattern is a NaN, so the value may be used in bitwise ands but not in
    // arithmetic or comparisons.
    const std::uint32_t bits = 0xffffffffu;
    float f;
    std::memcpy (&f, &bits, sizeof (f));
    return f;
}

// The table's sine at phase p in [0, 1) of four lanes, linear between its
// 2048 steps (p below 1 keeps p * 2048 below 2048: the step is always there).
__m128 tableSine (const float* table, __m128 p) noexcept
{
    const __m128 x = _mm_mul_ps (p, _mm_set1_ps (2048.0f));
    const __m128i i = _mm_cvttps_epi32 (x);
    alignas (16) std::int32_t index[4];
    _mm_store_si128 ((__m128i*) index, i);
    // The table holds pairs: the sine at a step, then the difference to the next. One 64-bit load
    // fetches both, and the shuffles below sort four pairs into values and differences. p = 0.25
    // gives x = 512, the top of the sine.
    auto pair = [table] (std::int32_t k) { return (const __m64*) (table + 2 * k); };
    const __m128 lo = _mm_loadh_pi (_mm_loadl_pi (_mm_setzero_ps(), pair (index[0])), pair (index[1]));
    const __m128 hi = _mm_loadh_pi (_mm_loadl_pi (_mm_setzero_ps(), pair (index[2])), pair (index[3]));
    const __m128 value = _mm_shuffle_ps (lo, hi, _MM_SHUFFLE (2, 0, 2, 0));
    const __m128 step = _mm_shuffle_ps (lo, hi, _MM_SHUFFLE (3, 1, 3, 1));
    return _mm_add_ps (value, _mm_mul_ps (step, _mm_sub_ps (x, _mm_cvtepi32_ps (i))));
}
} // namespace

// row[c] is where a note c semitones above Root goes, also in semitones above Root: in Major, 1
// goes to 0 and 6 goes to 5. Rows are found by position, and index 9 supplies the matrix defaults,
// so a row inserted before it changes them.
const RetunerScale retunerScales[12] = {
    { "Chromatic", { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11 } },
    { "Major", { 0, 0, 2, 2, 4, 5, 5, 7, 7, 9, 9, 11 } },
    { "Minor", { 0, 0, 2, 3, 3, 5, 5, 7, 8, 8, 10, 10 } },
    { "Harm Minor", { 0, 0, 2, 3, 3, 5, 5, 7, 8, 8, 11, 11 } },
    { "Dorian", { 0, 0, 2, 3, 3, 5, 5, 7, 7, 9, 9, 10 } },
    { "Phrygian", { 0, 1, 1, 3, 3, 5, 5, 7, 8, 8, 10, 10 } },
    { "Lydian", { 0, 0, 2, 2, 4, 4, 6, 7, 7, 9, 9, 11 } },
    { "Mixolydian", { 0, 0, 2, 2, 4, 5, 5, 7, 7, 9, 10, 10 } },
    { "Penta Major", { 0, 0, 2, 2, 4, 4, 4, 7, 7, 9, 9, 9 } },
    { "Penta Minor", { 0, 0, 3, 3, 3, 5, 5, 7, 7, 10, 10, 10 } },
    { "Whole Tone", { 0, 0, 2, 2, 4, 4, 6, 6, 8, 8, 10, 10 } },
    { "Octaves", { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 } },
};

static ModuleInfo makeSpectralLockInfo()
{
    ModuleInfo m;
    m.id = "fx.spectrallock";
    m.name = "Sine Filterbank Retuner";
    m.description =
        "A sine filter bank that retunes: the mid band is split into 36 bands per octave and each band sings its "
        "level back through a sine, retuned by the matrix in the card (columns = the note it hears relative to Root, "
        "rows = where it goes; the Scale menu stamps a scale) - or, with MIDI lit, pulled to the notes held on Midi "
        "In. Amount blends the retuned tone against the noise, Isolate gates out unpitched bands, Shimmer adds an "
        "octave, Spray a fixed detune scatter, Freeze holds the bands. Mute Lo / Mute Hi drop the dry tails outside "
        "the range. Low CPU runs the band bank at half the rate for about half the processor time (off: the "
        "full-quality sound). Zero latency.";
    m.category = effects;
    m.sortOrder = 62;
    m.ports = { PortInfo::audioIn ("audioIn", "Audio In"), PortInfo::midiIn ("midiIn", "Midi In"),
                PortInfo::audioOut ("audioOut", "Audio Out") };

    auto& p = m.params;
    auto knob = [&p] (const char* id, const char* name, float lo, float hi, float def, const char* unit, int group) {
        p.push_back (ParamInfo (id, name, lo, hi, def, group, unit, false, 1.0f));
    };
    knob ("mix", "Mix", 0, 100, 100, "%", 0);
    knob ("amount", "Amount", 0, 100, 100, "%", 0);
    knob ("isolate", "Isolate", 0, 100, 0, "%", 0);
    knob ("glide", "Glide", 0, 100, 0, "%", 0);
    knob ("level", "Level", 0, 200, 100, "%", 0);
    knob ("pitch", "Pitch", -24, 24, 0, "st", 1);
    knob ("bend", "Bend", -100, 100, 0, "%", 1);
    knob ("bendRange", "Bend +-", 1, 24, 2, "st", 1);
    knob ("shimmer", "Shimmer", 0, 100, 0, "%", 1);
    knob ("spray", "Spray", 0, 100, 0, "%", 1);
    knob ("width", "Width", 0, 200, 100, "%", 2);
    knob ("tilt", "Tilt", -100, 100, 0, "%", 2);

    auto rangeEnd = [&p] (const char* id, const char* name, float def, int group) {
        auto r = ParamInfo::makeRangeEnd (id, name, 60.0f, 4800.0f, def, group, "Hz", 5);
        r.logarithmic = true;
        p.push_back (r);
    };
    rangeEnd ("rangeLo", "Range Low", 65.0f, 3);
    rangeEnd ("rangeHi", "Range High", 2200.0f, 4);

    auto toggle = [&p] (const char* id, const char* name, const char* off, const char* on) {
        auto t = ParamInfo::makeChoice (id, name, { off, on }, 0, 5, 2);
        t.hidden = true;
        p.push_back (t);
    };
    toggle ("muteLow", "Mute Low", "Low In", "Low Mute");
    toggle ("muteHigh", "Mute High", "High In", "High Mute");
    toggle ("midi", "MIDI", "Matrix", "MIDI Notes");
    toggle ("freeze", "Freeze", "Live", "Freeze");

    auto panelValue = [&p] (const juce::String& id, const juce::String& name, float def) {
        ParamInfo v (id, name, 0.0f, 11.0f, def, 6, {}, false, 1.0f);
        v.hidden = true;
        v.modulatable = false;
        p.push_back (v);
    };
    panelValue ("root", "Root", 0.0f);
    // Twelve consecutive parameters, one for each note above Root, starting on the Penta Minor
    // row.
    for (int c = 0; c < 12; ++c)
        panelValue ("matrix" + juce::String (c), "Matrix " + juce::String (c), (float) retunerScales[9].row[c]);

    auto lowCpu = ParamInfo::makeChoice ("lowcpu", "Low CPU", { "Off", "On" }, 0, 2, 1);
    lowCpu.modulatable = false;
    // Pushed last to land on pLowCpu, which is pMatrix0 + 12.
    p.push_back (lowCpu);
    return m;
}

//==============================================================================
float SpectralLockModule::scatterValue (unsigned int x) noexcept
{
    unsigned int h = x * 0x9e3779b1u;
    h ^= h >> 15;
    h *= 0x85ebca77u;
    h ^= h >> 13;
    return (float) (h & 0xFFFFFFu) * (1.0f / 8388608.0f) - 1.0f;
}

SpectralLockModule::SpectralLockModule()
{
    // -1 marks a voice slot with no note.
    std::fill (std::begin (voiceNotes), std::end (voiceNotes), -1);
    for (auto& m : meters)
        m.store (0.0f);
}

SpectralLockModule::~SpectralLockModule() = default;

// Step size for a smoother of the form y += (x - y) * c that covers about 63 % of the way in the
// given time. 20 ms at 48 kHz is 960 samples and gives about 0.00104. Times below one sample count
// as one, so the result stays at or below 0.632.
float SpectralLockModule::coefficient (double seconds, double rate) const noexcept
{
    return (float) (1.0 - std::exp (-1.0 / std::max (1.0, seconds * rate)));
}

// The order matters: buildBands sets bandCount, which reset needs to loop over the bands, and
// process passes the input through until prepared is set.
void SpectralLockModule::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    float previous = std::sin (0.0f);
    for (int i = 0; i < 2048; ++i)
    {
        // The last entry's difference leads to the sine of a full turn, so a lookup between the
        // last step and the end of the table needs no wrap.
        const float next = std::sin ((float) (i + 1) * 6.2831855f * (1.0f / 2048.0f));
        sineTable[2 * i] = previous;
        sineTable[2 * i + 1] = next - previous;
        previous = next;
    }
    const juce::dsp::ProcessSpec spec { newSampleRate, 1, 2 };
    lowSplit.prepare (spec);
    highSplit.prepare (spec);
    lowSplit.setType (juce::dsp::LinkwitzRileyFilterType::lowpass);
    highSplit.setType (juce::dsp::LinkwitzRileyFilterType::lowpass);
    // Room for all 128 notes, so filling the list in updateTargets does not allocate while sound
    // is running.
    heldList.reserve (128);
    buildBands();
    prepared = true;
    reset();
}

void SpectralLockModule::buildBands()
{
    const double rate = sampleRate, half = rate / 2.0;
    const float ratio = std::pow (2.0f, 1.0f / 36.0f);
    bandCount = 0;
    float f = 60.0f;
    do
    {
        if (bandCount >= maxBands)
            break;
        auto& b = bands[(size_t) bandCount];
        const int n = bandCount;
        b = SineBand {};
        b.centreHz = f;
        b.heardNote = 12.0f * std::log2 (std::max (f, 1.0f) / 440.0f) + 69.0f;
        b.detune = scatterValue ((unsigned int) (7 * n + 3));
        // Start phases are scattered so that the sines do not all begin together. The scaling puts
        // them in 0 up to just below 1, the range tableSine needs.
        bank.phase[n] = (scatterValue ((unsigned int) n) + 1.0f) * 0.5f;
        bank.freqHz[n] = b.targetHz = bank.targetHz[n] = f;
        bank.open[n] = openLane();
        bank.panLeft[n] = bank.panRight[n] = 0.707f;
        // A weight of 0 keeps a band silent until updateTargets fills in the weights and pans.
        bank.weight[n] = 0.0f;

        // The level follower takes five periods of the band but at least 4 ms: about 83 ms at 60
        // Hz, and 4 ms from 1250 Hz up. Anything much shorter than a period would follow the wave
        // itself instead of its level.
        const double t = std::max (5.0 / f, 0.004);
        // Set 0 is for the full rate, set 1 for the bank running on every second sample.
        for (int set = 0; set < 2; ++set)
        {
            const double r = set == 0 ? rate : half;
            // A band-pass with a peak gain of 1 and a Q of 21, since alpha is sin(w) / 2Q. At 1000
            // Hz one section is about 48 Hz wide and the next centre is about 19 Hz up, so
            // neighbours overlap. b1 is 0 in this design, which is why it is not stored.
            const double w = twoPi * f / r, alpha = std::sin (w) / 42.0, a0 = 1.0 + alpha;
            bank.b0[set][n] = (float) (alpha / a0);
            bank.b2[set][n] = (float) (-alpha / a0);
            bank.a1[set][n] = (float) (-2.0 * std::cos (w) / a0);
            bank.a2[set][n] = (float) ((1.0 - alpha) / a0);
            bank.envCoef[set][n] = coefficient (t, r);
        }
        ++bandCount;
        f *= ratio;
    } while (f < 4800.0f);

    // At half rate the highest usable frequency is rate / 4, so Low CPU needs a rate above 28800
    // Hz. The filter corner stays at or below 0.8 of that limit: 7680 Hz at 48 kHz, 6400 Hz at 32
    // kHz.
    lowCpuAvailable = rate / 4.0 > 7200.0;
    const double fc = std::min (7680.0, 0.8 * rate / 4.0), w = twoPi * fc / rate, cw = std::cos (w);
    const double divisors[2] = { 1.0823922, 2.613126 };
    for (int s = 0; s < 2; ++s)
    {
        // The two low-pass sections share a corner and differ in damping, and each has a gain of 1
        // at 0 Hz. The same pair filters before the bank and after it.
        const double alpha = std::sin (w) / divisors[s], a0 = 1.0 + alpha;
        float* c = halfBandCoefs[s];
        c[0] = c[2] = (float) ((1.0 - cw) / 2.0 / a0);
        c[1] = (float) ((1.0 - cw) / a0);
        c[3] = (float) (-2.0 * cw / a0);
        c[4] = (float) ((1.0 - alpha) / a0);
    }
    // NaN equals nothing, so the next updateTargets works out the weights and pans for the new
    // bands.
    lastTilt = lastWidth = std::numeric_limits<float>::quiet_NaN();
}

// Silences the filters and the level follower. Phase, frequency and gate are left to the caller.
void SpectralLockModule::clearBand (int n) noexcept
{
    bank.s1[n] = bank.s2[n] = bank.s3[n] = bank.s4[n] = bank.meanSquare[n] = bank.amplitude[n] = 0.0f;
}

// Clears the sound and puts the sines back on their band centres; their phases run on. The
// smoothed values jump to their parameters so that nothing fades in from an old setting.
void SpectralLockModule::reset()
{
    lowSplit.reset();
    highSplit.reset();
    for (int n = 0; n < bandCount; ++n)
    {
        auto& b = bands[(size_t) n];
        b.targetHz = bank.targetHz[n] = bank.freqHz[n] = b.centreHz;
        clearBand (n);
        bank.gate[n] = 1.0f;
        // Forces a fresh note conversion, because targetHz was just set to the band centre and no
        // longer fits any remembered note.
        b.lastTargetNote = std::numeric_limits<float>::quiet_NaN();
    }
    std::fill (std::begin (decimatorState), std::end (decimatorState), 0.0f);
    std::fill (&interpolatorState[0][0], &interpolatorState[0][0] + 8, 0.0f);
    halfPhase = 0;
    lowCpuActive = false;
    midFast = midSlow = 0.0f;
    peakHold = blockPeak = 0.0f;
    presence = 1.0f;
    mixSmoothed = getParamValue (pMix) * 0.01f;
    amountSmoothed = getParamValue (pAmount) * 0.01f;
    levelSmoothed = getParamValue (pLevel) * 0.01f;
    shimmerSmoothed = getParamValue (pShimmer) * 0.01f;
    allNotesOff();
    lastActive = bandCount - 1;
    // process counts down before it tests, so 0 means updateControls runs on the next sample,
    // before the bank does.
    controlCountdown = 0;
    firstActive = 0;
}

void SpectralLockModule::allNotesOff()
{
    std::fill (std::begin (heldNotes), std::end (heldNotes), false);
    std::fill (std::begin (voiceNotes), std::end (voiceNotes), -1);
}

// The note is stored per voice as well, because noteOff is told the voice and not the note.
// Clearing the countdown makes the bank turn to the new note on the next sample instead of up to
// 64 samples later.
void SpectralLockModule::noteOn (int voice, int note, bool)
{
    const int n = std::clamp (note, 0, 127);
    heldNotes[n] = true;
    if (voice >= 0 && voice < maxVoiceSlots)
        voiceNotes[voice] = n;
    controlCountdown = 0;
}

void SpectralLockModule::noteOff (int voice)
{
    if (voice < 0 || voice >= maxVoiceSlots)
        return;
    const int n = voiceNotes[voice];
    // An empty slot holds -1, so a second noteOff for the same voice leaves the held notes alone.
    if (n >= 0)
        heldNotes[n] = false;
    voiceNotes[voice] = -1;
    controlCountdown = 0;
}

//==============================================================================
void SpectralLockModule::updateControls() noexcept
{
    const double rate = sampleRate, half = rate / 2.0;
    const float lo = std::clamp (getParamValue (pRangeLo), 60.0f, 4800.0f);
    // The upper end stays at least 20 Hz above the lower, even when the two knobs cross.
    const float hi = std::max (std::clamp (getParamValue (pRangeHi), 60.0f, 4800.0f), lo + 20.0f);

    // Picks the bands whose centres lie in the range. For 65 to 2200 Hz these are bands 5 (about
    // 66 Hz) to 187 (about 2197 Hz). The max below keeps at least one band when no centre fits.
    int first = 0, last = bandCount - 1;
    while (first < bandCount - 1 && bands[(size_t) first].centreHz < lo)
        ++first;
    while (last > 0 && bands[(size_t) last].centreHz > hi)
        --last;
    last = std::max (last, first);
    // Bands at or above 0.45 of the rate (only at rates below about 10.5 kHz)
    // have no meaningful band-pass design: they never run.
    int top = bandCount - 1;
    while (top > 0 && bands[(size_t) top].centreHz >= 0.45f * (float) rate)
        --top;
    if (last > top)
    {
        last = top;
        first = std::min (first, top);
    }
    // Bands outside a changed range are emptied and their gates shut, so a band that comes back
    // later starts from silence and not from its old level.
    if ((first != firstActive || last != lastActive) && bandCount >= 1)
        for (int n = 0; n < bandCount; ++n)
            if (n < first || n > last)
            {
                clearBand (n);
                bank.gate[n] = 0.0f;
            }
    firstActive = first;
    lastActive = last;

    // Called after the range is stored, because new targets are worked out for active bands alone.
    updateTargets();

    const float limit = (float) (0.45 * rate);
    lowSplit.setCutoffFrequency (std::clamp (lo, 20.0f, limit));
    highSplit.setCutoffFrequency (std::clamp (hi, 20.0f, limit));

    const double g = getParamValue (pGlide) * 0.01;
    // The square gives fine control at the short end: 0 % is 0.4 ms, 50 % about 125 ms and 100 %
    // about 500 ms.
    const double glideTime = 0.5 * g * g + 0.0004;
    glideCoef = coefficient (glideTime, rate);
    halfGlideCoef = coefficient (glideTime, half);

    const float isolate = getParamValue (pIsolate) * 0.01f;
    // The gate release shortens from 90 ms at Isolate 0 to 1.5 ms at 100 %.
    const double release = 0.09 - 0.0885 * isolate;
    gateAttack = coefficient (0.001, rate);
    gateRelease = coefficient (release, rate);
    halfGateAttack = coefficient (0.001, half);
    halfGateRelease = coefficient (release, half);

    // The held peak falls by 1.5 % an update unless the bank was louder since the last one. The
    // threshold follows it: at full Isolate a peak of 0.1 gives 0.0302. At Isolate 0 the threshold
    // is 0, so any level above zero opens the gate.
    peakHold = std::max (peakHold * 0.985f, blockPeak);
    isolateThreshold = isolate * 0.0002f + isolate * 0.3f * std::max (peakHold, 0.0001f);

    for (auto& m : meters)
        m.store (m.load (std::memory_order_relaxed) * 0.97f, std::memory_order_relaxed);
    if (bandCount >= 1)
        for (int k = firstActive; k <= lastActive; ++k)
        {
            // Several bands may share a meter column, and the loudest one sets it. The columns
            // fell by 3 % just above, so they drop gradually.
            const int column = std::clamp (k * meterCount / std::max (bandCount, 1), 0, meterCount - 1);
            const float v = std::clamp (std::sqrt (6.0f * bank.gate[k] * bank.amplitude[k]), 0.0f, 1.0f);
            auto& meter = meters[(size_t) column];
            if (v > meter.load (std::memory_order_relaxed))
                meter.store (v, std::memory_order_relaxed);
        }
    // Cleared after use so that runBank gathers the peak for the next update afresh.
    blockPeak = 0.0f;

    fastCoef = coefficient (0.0015, rate);
    slowCoef = coefficient (0.12, rate);
    presenceCoef = coefficient (0.01, rate);
    smoothCoef = coefficient (0.02, rate);
    // process decrements before testing, so 63 puts the next update 64 samples on.
    controlCountdown = 63;
}

void SpectralLockModule::updateTargets() noexcept
{
    const int root = std::clamp (roundHalfAway (getParamValue (pRoot)), 0, 11);
    const int pitch = roundHalfAway (getParamValue (pPitch));
    const float bendSt = getParamValue (pBend) * 0.01f * getParamValue (pBendRange);
    const float spray = getParamValue (pSpray) * 0.01f;
    const float tilt = getParamValue (pTilt) * 0.01f;
    const float width = getParamValue (pWidth) * 0.01f;

    // Filled from low to high, which decides ties in the search below: with 60 and 64 held, a band
    // heard at 62 goes to 60.
    heldList.clear();
    for (int n = 0; n < 128; ++n)
        if (heldNotes[n])
            heldList.push_back (n);
    // With MIDI lit but no note held, the matrix is used.
    const bool midi = getParamValue (pMidi) > 0.5f && ! heldList.empty();
    midiActive.store (midi, std::memory_order_relaxed);

    int matrix[12];
    for (int c = 0; c < 12; ++c)
        matrix[c] = std::clamp (roundHalfAway (getParamValue (pMatrix0 + c)), 0, 11);

    // The powers and sines for every band are costly, so they are redone only when Tilt or Width
    // has changed.
    if (! (tilt == lastTilt) || ! (width == lastWidth))
    {
        lastTilt = tilt;
        lastWidth = width;
        for (int n = 0; n < bandCount; ++n)
        {
            // Tilt pivots on 700 Hz: at +100 % a band at 1400 Hz gets 2^0.9, about 1.87, and at
            // -100 % about 0.54.
            bank.weight[n] = std::clamp (std::pow (bands[(size_t) n].centreHz / 700.0f, 0.9f * tilt), 0.05f, 8.0f);
            const float p = std::clamp (width * scatterValue ((unsigned int) (13 * n + 1)), -1.0f, 1.0f);
            // An equal-power pan: p = -1 is fully left, 0 gives 0.707 on both sides and 1 is fully
            // right. Width 0 puts every band in the centre.
            const float theta = (p + 1.0f) * 0.25f * juce::MathConstants<float>::pi;
            bank.panLeft[n] = std::cos (theta);
            bank.panRight[n] = std::sin (theta);
        }
    }

    const float limit = (float) (0.45 * sampleRate);
    const bool mastered = hasMtsMaster();
    for (int n = firstActive; n <= lastActive && n < bandCount; ++n)
    {
        auto& b = bands[(size_t) n];
        const int heard = roundHalfAway (b.heardNote);
        int target;
        if (midi)
        {
            target = heldList.front();
            int distance = std::abs (target - heard);
            for (int held : heldList)
                if (std::abs (held - heard) < distance)
                {
                    distance = std::abs (held - heard);
                    target = held;
                }
            // A band more than six semitones from the nearest held note is muted through its zero
            // lane mask, which shuts the gate in runGroup.
            b.excluded = distance > 6;
        }
        else
        {
            b.excluded = false;
            const int d = heard - root, q = floorDiv (d, 12);
            // Keeps the octave and maps the note within it. With Root 2, a band heard at 61 is 59
            // above Root: four octaves and 11. The default matrix sends 11 to 10, so the target is
            // 2 + 48 + 10 = 60.
            target = root + 12 * q + matrix[d - 12 * q];
        }
        bank.open[n] = b.excluded ? 0.0f : openLane();
        // Pitch moves in whole semitones, while bend and spray may be fractions. Spray shifts a
        // band by up to half a semitone, by an amount fixed for that band.
        const float note = (float) (target + pitch) + bendSt + 0.5f * spray * b.detune;
        // A tuning master may retune any note at any moment: under one the
        // note is converted at every update and never remembered.
        if (! mastered && note == b.lastTargetNote)
            continue;
        b.lastTargetNote = mastered ? std::numeric_limits<float>::quiet_NaN() : note;
        const float hz = (float) noteToFrequency ((double) note);
        // Written with a negated compare so that a NaN also ends up at 10 Hz. The upper limit
        // keeps a full-rate phase step at or below 0.45.
        b.targetHz = bank.targetHz[n] = ! (hz >= 10.0f) ? 10.0f : std::min (hz, limit);
    }
}

//==============================================================================
struct SpectralLockModule::BankRun
{
    __m128 x, attack, release, glide, threshold, rate, stepLimit, octaveLimit, octaveGain;
    const float *b0, *b2, *a1, *a2, *envCoef;
    __m128 peak;
    float sumL, sumR;
};

// One step of bands base .. base + 3; an edge group leaves the lanes outside
// first .. last as they were.
template <bool edge, bool halfRate, bool frozen, bool octave>
void SpectralLockModule::runGroup (BankRun& r, int base, int first, int last) noexcept
{
    using namespace lanetanh;
    __m128 active = _mm_castsi128_ps (_mm_set1_epi32 (-1));
    if (edge)
    {
        const __m128i n = _mm_add_epi32 (_mm_set1_epi32 (base), _mm_setr_epi32 (0, 1, 2, 3));
        active = maskOf (_mm_andnot_si128 (_mm_or_si128 (_mm_cmplt_epi32 (n, _mm_set1_epi32 (first)),
                                                         _mm_cmpgt_epi32 (n, _mm_set1_epi32 (last))),
                                           _mm_set1_epi32 (-1)));
    }
    // In an edge group the lanes outside the range get their old state back; in a full group this
    // costs nothing, as edge is known at compile time.
    auto keep = [active] (__m128 now, __m128 before) { return edge ? select (active, now, before) : now; };

    const __m128 x = r.x;
    const __m128 b0 = _mm_load_ps (r.b0 + base), b2 = _mm_load_ps (r.b2 + base);
    const __m128 a1 = _mm_load_ps (r.a1 + base), a2 = _mm_load_ps (r.a2 + base);
    const __m128 s1 = _mm_load_ps (bank.s1 + base), s2 = _mm_load_ps (bank.s2 + base);
    const __m128 s3 = _mm_load_ps (bank.s3 + base), s4 = _mm_load_ps (bank.s4 + base);
    // Two passes of the same band-pass in series, for steeper sides than one gives. s1 and s2
    // belong to the first, s3 and s4 to the second, which takes y1 as its input.
    const __m128 y1 = _mm_add_ps (_mm_mul_ps (b0, x), s1);
    _mm_store_ps (bank.s1 + base, keep (_mm_sub_ps (s2, _mm_mul_ps (a1, y1)), s1));
    _mm_store_ps (bank.s2 + base, keep (_mm_sub_ps (_mm_mul_ps (b2, x), _mm_mul_ps (a2, y1)), s2));
    const __m128 y = _mm_add_ps (_mm_mul_ps (b0, y1), s3);
    _mm_store_ps (bank.s3 + base, keep (_mm_sub_ps (s4, _mm_mul_ps (a1, y)), s3));
    _mm_store_ps (bank.s4 + base, keep (_mm_sub_ps (_mm_mul_ps (b2, y1), _mm_mul_ps (a2, y)), s4));

    __m128 amp = _mm_load_ps (bank.amplitude + base);
    // Freeze holds the level while the filters above keep running. A sine of amplitude A has a
    // mean square of A * A / 2, so the root times 1.414 gives back A.
    if (! frozen)
    {
        const __m128 ms = _mm_load_ps (bank.meanSquare + base);
        const __m128 nextMs =
            _mm_add_ps (ms, _mm_mul_ps (_mm_sub_ps (_mm_mul_ps (y, y), ms), _mm_load_ps (r.envCoef + base)));
        _mm_store_ps (bank.meanSquare + base, keep (nextMs, ms));
        const __m128 nextAmp = _mm_mul_ps (_mm_sqrt_ps (nextMs), splat (1.4142135f));
        _mm_store_ps (bank.amplitude + base, keep (nextAmp, amp));
        amp = nextAmp;
    }

    const __m128 gate = _mm_load_ps (bank.gate + base);
    // The and of the masks with 1.0 gives a gate target of exactly 1 or 0. A rising gate uses the
    // attack, a falling one the release.
    const __m128 g = _mm_and_ps (_mm_and_ps (_mm_load_ps (bank.open + base), _mm_cmpgt_ps (amp, r.threshold)),
                                 splat (1.0f));
    const __m128 nextGate =
        _mm_add_ps (gate, _mm_mul_ps (_mm_sub_ps (g, gate), select (_mm_cmpgt_ps (g, gate), r.attack, r.release)));
    _mm_store_ps (bank.gate + base, keep (nextGate, gate));

    const __m128 freq = _mm_load_ps (bank.freqHz + base);
    const __m128 nextFreq = _mm_add_ps (freq, _mm_mul_ps (_mm_sub_ps (_mm_load_ps (bank.targetHz + base), freq), r.glide));
    _mm_store_ps (bank.freqHz + base, keep (nextFreq, freq));

    // std::min (f, limit) is _mm_min_ps (limit, f), NaN included.
    const __m128 step = halfRate ? _mm_div_ps (_mm_mul_ps (_mm_min_ps (r.stepLimit, nextFreq), splat (2.0f)), r.rate)
                                   : _mm_div_ps (nextFreq, r.rate);
    const __m128 phase = _mm_load_ps (bank.phase + base);
    __m128 p = _mm_add_ps (phase, step);
    // A step is below 1, so one subtraction wraps the phase. The next line turns anything still
    // outside 0 to 1, NaN included, into 0, because tableSine uses the phase as a table index.
    p = select (_mm_cmpge_ps (p, splat (1.0f)), _mm_sub_ps (p, splat (1.0f)), p);
    p = _mm_and_ps (p, _mm_and_ps (_mm_cmpge_ps (p, _mm_setzero_ps()), _mm_cmplt_ps (p, splat (1.0f))));
    _mm_store_ps (bank.phase + base, keep (p, phase));

    const __m128 heard = edge ? _mm_and_ps (amp, active) : amp;
    // Lanes outside the range count as 0, so they cannot raise the threshold for the active bands.
    r.peak = select (_mm_cmplt_ps (r.peak, heard), heard, r.peak);

    const __m128 level = _mm_mul_ps (_mm_mul_ps (amp, nextGate), _mm_load_ps (bank.weight + base));
    __m128 sound = tableSine (sineTable, p);
    if (octave)
    {
        // The octave sine reads the same phase at double speed, so it stays locked to the main
        // one. At half rate it is left out for bands at or above octaveLimit, 5400 Hz at 48 kHz,
        // where the doubled frequency would pass the cap.
        __m128 p2 = _mm_mul_ps (splat (2.0f), p);
        p2 = select (_mm_cmpge_ps (p2, splat (1.0f)), _mm_sub_ps (p2, splat (1.0f)), p2);
        const __m128 withOctave = _mm_add_ps (sound, _mm_mul_ps (r.octaveGain, tableSine (sineTable, p2)));
        sound = halfRate ? select (_mm_cmplt_ps (nextFreq, r.octaveLimit), withOctave, sound) : withOctave;
    }
    __m128 v = _mm_mul_ps (level, sound);
    if (halfRate)
        v = _mm_andnot_ps (_mm_cmplt_ps (level, splat (0.000001f)), v); // quiet bands skip their sine
    if (edge)
        v = _mm_and_ps (v, active);

    // Summed band by band in order, as one band at a time would.
    alignas (16) float left[4], right[4];
    _mm_store_ps (left, _mm_mul_ps (v, _mm_load_ps (bank.panLeft + base)));
    _mm_store_ps (right, _mm_mul_ps (v, _mm_load_ps (bank.panRight + base)));
    for (int j = 0; j < 4; ++j)
    {
        r.sumL += left[j];
        r.sumR += right[j];
    }
}

// One step of every active band; `halfRate` picks the Low CPU set.
void SpectralLockModule::runBank (float x, bool halfRate, bool frozen, bool octave, float octaveGain, float& sumL,
                                  float& sumR) noexcept
{
    const float rate = (float) sampleRate;
    const int set = halfRate ? 1 : 0;
    BankRun r;
    r.x = _mm_set1_ps (x);
    r.attack = _mm_set1_ps (halfRate ? halfGateAttack : gateAttack);
    r.release = _mm_set1_ps (halfRate ? halfGateRelease : gateRelease);
    r.glide = _mm_set1_ps (halfRate ? halfGlideCoef : glideCoef);
    r.threshold = _mm_set1_ps (isolateThreshold);
    r.rate = _mm_set1_ps (rate);
    r.stepLimit = _mm_set1_ps (0.225f * rate);
    r.octaveLimit = _mm_set1_ps (0.1125f * rate);
    r.octaveGain = _mm_set1_ps (octaveGain);
    r.b0 = bank.b0[set];
    r.b2 = bank.b2[set];
    r.a1 = bank.a1[set];
    r.a2 = bank.a2[set];
    r.envCoef = bank.envCoef[set];
    r.peak = _mm_setzero_ps();
    r.sumL = r.sumR = 0.0f;

    const int first = firstActive, last = lastActive;
    // Turns the run-time flags into template arguments, so they are tested once a step and not in
    // every group.
    auto run = [&] (auto half, auto still, auto shimmer) {
        constexpr bool h = decltype (half)::value, f = decltype (still)::value, o = decltype (shimmer)::value;
        // Starts at the multiple of four at or below first, as the aligned loads need. For bands 5
        // to 187, the group at 4 is an edge group because band 4 is outside, and the group at 184
        // is a full one.
        for (int base = first & ~3; base <= last; base += 4)
        {
            if (base < first || base + 3 > last)
                runGroup<true, h, f, o> (r, base, first, last);
            else
                runGroup<false, h, f, o> (r, base, first, last);
        }
    };
    using yes = std::true_type;
    using no = std::false_type;
    if (last >= first)
    {
        if (halfRate)
        {
            if (frozen)
                octave ? run (yes {}, yes {}, yes {}) : run (yes {}, yes {}, no {});
            else
                octave ? run (yes {}, no {}, yes {}) : run (yes {}, no {}, no {});
        }
        else
        {
            if (frozen)
                octave ? run (no {}, yes {}, yes {}) : run (no {}, yes {}, no {});
            else
                octave ? run (no {}, no {}, yes {}) : run (no {}, no {}, no {});
        }
    }

    alignas (16) float peaks[4];
    _mm_store_ps (peaks, r.peak);
    // The peak was kept per lane; this joins the four lanes and carries the result on to the next
    // control update.
    for (float p : peaks)
        blockPeak = std::max (blockPeak, p);
    sumL = r.sumL;
    sumR = r.sumR;
}

//==============================================================================
void SpectralLockModule::process (const StereoFrame* in, StereoFrame* out)
{
    // The filters feed back on themselves and would keep a NaN, so non-finite input is replaced by
    // 0 first.
    const float inL = std::isfinite (in[0].left) ? in[0].left : 0.0f;
    const float inR = std::isfinite (in[0].right) ? in[0].right : 0.0f;
    if (! prepared)
    {
        out[0] = { inL, inR };
        return;
    }
    if (--controlCountdown < 0)
        updateControls();

    float lowL, lowR, restL, restR, midL, midR, highL, highR;
    // The low split takes off the bottom, and the high split divides the rest into middle and top.
    // The first argument is the channel, which has its own filter state.
    lowSplit.processSample (0, inL, lowL, restL);
    lowSplit.processSample (1, inR, lowR, restR);
    highSplit.processSample (0, restL, midL, highL);
    highSplit.processSample (1, restR, midR, highR);

    // The bank hears the whole input and not just the middle, since its own band-passes do the
    // selecting.
    const float mono = 0.5f * (inL + inR);
    mixSmoothed += (getParamValue (pMix) * 0.01f - mixSmoothed) * smoothCoef;
    amountSmoothed += (getParamValue (pAmount) * 0.01f - amountSmoothed) * smoothCoef;
    levelSmoothed += (getParamValue (pLevel) * 0.01f - levelSmoothed) * smoothCoef;
    shimmerSmoothed += (getParamValue (pShimmer) * 0.01f - shimmerSmoothed) * smoothCoef;

    const bool frozen = getParamValue (pFreeze) > 0.5f;
    const bool half = lowCpuAvailable && getParamValue (pLowCpu) > 0.5f;
    // On a change of mode the filter memories are emptied so that old sound does not leak in, and
    // the phase is set so that the bank runs on this very sample.
    if (half != lowCpuActive)
    {
        lowCpuActive = half;
        std::fill (std::begin (decimatorState), std::end (decimatorState), 0.0f);
        std::fill (&interpolatorState[0][0], &interpolatorState[0][0] + 8, 0.0f);
        halfPhase = 0;
    }
    // Below 0.1 % Shimmer the second table lookup is skipped.
    const bool octave = shimmerSmoothed > 0.001f;
    const float octaveGain = 0.7f * shimmerSmoothed;

    float bankL = 0.0f, bankR = 0.0f;
    if (! half)
    {
        runBank (mono, false, frozen, octave, octaveGain, bankL, bankR);
    }
    else
    {
        // This filter runs on every sample, although the bank takes every second result, because
        // its state depends on the whole input.
        const float x2 = halfBand (halfBandCoefs, decimatorState, mono);
        const bool run = halfPhase == 0;
        halfPhase ^= 1;
        float sumL = 0.0f, sumR = 0.0f;
        if (run)
        {
            runBank (x2, true, frozen, octave, octaveGain, sumL, sumR);
            // On the samples between, zeros go into the output filters. That halves the average
            // level, and the doubling makes up for it.
            sumL *= 2.0f;
            sumR *= 2.0f;
        }
        halfSums[0] = sumL;
        halfSums[1] = sumR;
        bankL = halfBand (halfBandCoefs, interpolatorState[0], sumL);
        bankR = halfBand (halfBandCoefs, interpolatorState[1], sumR);
    }

    const float a = std::abs (midL) + std::abs (midR);
    midFast += (a - midFast) * fastCoef;
    midSlow += (a - midSlow) * slowCoef;
    // Compares a 1.5 ms follower with a 120 ms one. Steady sound gives 0, and a fast level twice
    // the slow one gives about 0.7. The small constant avoids a division by zero in silence.
    const float transient = std::clamp (0.7f * (midFast / (midSlow + 0.00001f) - 1.0f), 0.0f, 1.0f);
    // Moves towards 1 while the middle carries sound and towards 0 when it falls quiet. Isolate
    // sets how far that turns the sines down: at 100 % they fade out fully.
    presence += ((midSlow > 0.0006f ? 1.0f : 0.0f) - presence) * presenceCoef;
    const float duck = 1.0f - getParamValue (pIsolate) * 0.01f * (1.0f - presence);

    const float amount = amountSmoothed;
    const float toneGain = duck * 0.55f * levelSmoothed * amount;
    // Lets attacks of the dry middle through even at full Amount: there a steady sound gives 0 and
    // a full transient 0.4. At Amount 0 the middle passes at a gain of 1.
    const float noiseGain = std::min (1.0f, (1.0f - amount) + transient * (1.0f - 0.6f * amount));
    float wetL = toneGain * bankL + noiseGain * midL;
    float wetR = toneGain * bankR + noiseGain * midR;
    // The tails are added back at full level, untouched by Amount and Level; Mix then blends the
    // whole with the input.
    if (getParamValue (pMuteLow) < 0.5f)
    {
        wetL += lowL;
        wetR += lowR;
    }
    if (getParamValue (pMuteHigh) < 0.5f)
    {
        wetL += highL;
        wetR += highR;
    }
    out[0] = { mixSmoothed * wetL + (1.0f - mixSmoothed) * inL, mixSmoothed * wetR + (1.0f - mixSmoothed) * inR };
}

BRIMVALE_REGISTER_MODULE (SpectralLockModule, makeSpectralLockInfo)
} // namespace brimvale
