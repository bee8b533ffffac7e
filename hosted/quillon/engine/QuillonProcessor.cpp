/*
 * Plays layered wavetable Sounds and keeps what they are made of. Setters change parameters, Sound
 * records and wave slots, then publish new contents through handoffs. At the start of a block
 * takeOverHandedInputs picks these up, MIDI and the arpeggiator start and release voices,
 * prepareBlockControls works out the coefficients, and renderVoices adds the voices into six buses
 * that processBlock sends through effects and limiter. The canvas modules instead call
 * prepareVoiceBlock, then computeVoiceControls for each voice and sample. Both paths advance the
 * same voices in stepVoiceControls, so a voice must not be driven by both at once.
 */
#include "hosted/quillon/engine/QuillonProcessor.h"

#include "engine/FileBytes.h"
#include "engine/ModuleState.h"

#include "engine/PatchFiles.h"
#include "engine/SampleArchive.h"
#include "hosted/quillon/dsp/QuillonNoise.h"
#include "hosted/quillon/engine/QuillonParameters.h"
#include "hosted/quillon/interface/QuillonEditor.h"
#include "hosting/ParameterTreeGuard.h"
#include "modules/osc/OscVoiceHelpers.h"
#include "modules/spectral/SampleFileLoading.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <cstdint>
#include <cstring>

namespace brvl_quillon
{
namespace
{
constexpr double twoPi = juce::MathConstants<double>::twoPi;

// Beats of one step, "Whole" first.
constexpr double divisionBeats[12] = { 4.0, 8.0 / 3.0, 2.0, 4.0 / 3.0, 1.0, 2.0 / 3.0,
                                       0.5, 1.0 / 3.0, 0.25, 1.0 / 6.0, 0.125, 1.0 / 12.0 };

// Maps x into 0 up to but not including 1: 2.5 gives 0.5 and -0.25 gives 0.75. A phase that has
// become infinite or NaN restarts at 0 instead of spoiling all later samples.
double wrapUnit (double x) noexcept
{
    if (! std::isfinite (x))
        return 0.0;
    x -= std::floor (x);
    // For a tiny negative x, such as -1e-20, floor gives -1 and the subtraction rounds to exactly
    // 1.0. That has to become 0, because callers count on a phase below 1.
    return x >= 1.0 ? 0.0 : x;
}

// Belongs inside jlimit, not around it: NaN compares false with both limits, so jlimit alone would
// let it through.
float finiteOr (float x, float fallback) noexcept { return std::isfinite (x) ? x : fallback; }

// Indices of the Sound record's values, looked up once.
struct RecordIndex
{
// One list serves for the member names and for the lookup strings, so a name here has to be
// spelled exactly as the record's value id. A value that the code reads through ri() needs its
// entry in this list.
#define QUILLON_RECORD_FIELDS(X)                                                                                       \
    X (attack) X (attack2) X (bitCrush) X (decay) X (decay2) X (detune) X (evoBPhaseOff) X (evoPhaseOff) X (evoSlew)   \
    X (evoSlewB) X (evoLFODepth) X (evoLFORate) X (evoTime) X (evoTimeB) X (filterAtt) X (filterDec) X (filterEnvAmt)  \
    X (filterFreq) X (filterKeytrack) X (filterLFODep) X (filterQ) X (filterRel) X (filterSus) X (filterType) X (fineA) \
    X (fineB) X (frameInterp) X (frameSnap) X (glide) X (grit) X (jumpProb) X (keytrack) X (levelA) X (levelB)         \
    X (evoStepped) X (evoSteppedB) X (evoMode) X (evoModeB) X (scanStyleB) X (lfoShape) X (lfoSpeed) X (lfoSync)       \
    X (noiseRate) X (noiseSync) X (octaveA) X (octaveB) X (oscMix) X (panA) X (panB) X (pitchEnvAmt) X (pitchEnvDec)   \
    X (posLFODepth) X (release) X (release2) X (ringMod) X (scanStyle) X (spread) X (stereoPhase) X (stereoWidth)      \
    X (sustain) X (sustain2) X (tuneA) X (tuneB) X (twAmt) X (twAtt) X (twDec) X (twRel) X (twSus) X (twToFilter)      \
    X (twVelAmt) X (ampVelAmt) X (uniDetune) X (waveModA) X (waveModB) X (waveStartA) X (waveStartB) X (wtSmooth)      \
    X (wtSmoothB) X (oscAOn) X (oscBOn) X (waveModSrcA) X (waveModSrcB) X (pitchModSrcA) X (pitchModSrcB)              \
    X (pitchModAmtA) X (pitchModAmtB) X (filtModSrcA) X (filtModSrcB) X (filtModAmtA) X (filtModAmtB)
// The member initialiser does the lookup, so creating a RecordIndex fills all the indices.
#define QUILLON_INDEX(name) int name = SoundLayer::indexOf (#name);
    QUILLON_RECORD_FIELDS (QUILLON_INDEX)
#undef QUILLON_INDEX
};

// The static is built on the first call and read without change afterwards. The indices fit
// SoundLayer::values and Params::record alike, as both follow the order of valueIds.
const RecordIndex& ri()
{
    static const RecordIndex index;
    return index;
}
} // namespace

//==============================================================================
float quantiseSample16 (float x) noexcept
{
    if (! std::isfinite (x))
        return 0.0f;
    // Rounds to the grid m / 32767 and clamps afterwards: 0.5 is 16383.5 steps, becomes 16384 and
    // returns 0.500015, while 1.2 ends at 1. A value already on the grid comes back unchanged, so
    // quantising twice does no harm.
    return juce::jlimit (-1.0f, 1.0f, std::round (x * 32767.0f) / 32767.0f);
}

// Rounds x to multiples of 1 / (2^bits - 1), where bits may be fractional. At 4 bits there are 15
// steps to the unit, so 0.5 is 7.5 steps and becomes 8 / 15 = 0.533. From 15.9 bits up x passes
// untouched, and so it does for a NaN depth, which the negated comparison catches.
float reduceBitDepth (float x, float bits) noexcept
{
    // A record that never held the parameter says 0 bits; the parameter's
    // lowest depth is 4.
    if (! (bits < 15.9f))
        return x;
    const float steps = std::exp2 (std::max (bits, 4.0f)) - 1.0f;
    return std::round (x * steps) / steps;
}

namespace
{
// Fades the cycle's ends in and out, so a frame whose ends do not meet clicks
// less.
float smoothEdges (float value, double phase, float smoothing) noexcept
{
    // The threshold also keeps width away from zero, by which the lines below divide.
    if (smoothing > 0.001f)
    {
        // At smoothing 1 the fade covers 15 % of the cycle at each end: phase 0.075 is halfway up
        // the fade and halves the value, and phase 0 gives silence.
        const double width = 0.15 * smoothing;
        if (phase < width)
            value *= (float) (phase / width);
        else if (phase > 1.0 - width)
            value *= (float) ((1.0 - phase) / width);
    }
    return value;
}
} // namespace

// Reads one sample at a fractional frame and a phase within the cycle. framePos counts frames,
// from 0 to numFrames - 1, so callers scale their 0..1 position first. A mipLevel of 0 or more
// asks for the band-limited tables and -1 for the raw frames; an empty slot gives 0.
float sampleSlot (const SlotContent& slot, float framePos, double phase, bool interpolate, float smoothing,
                  int mipLevel) noexcept
{
    const int numFrames = slot.numFrames();
    const int cycle = slot.cycle;
    if (numFrames <= 0 || cycle <= 0)
        return 0.0f;
    phase = wrapUnit (phase);
    // The tables are used only if there is one for each frame, since the same framePos addresses
    // both. Otherwise the read falls through to the raw frames. The interpolate flag has no say on
    // this path.
    if (mipLevel >= 0 && slot.tables != nullptr && (int) slot.tables->size() == numFrames)
        return smoothEdges (sampleMipTables (*slot.tables, mipLevel, framePos, phase), phase, smoothing);
    const int last = numFrames - 1;
    // A position outside the frames reads the nearest end, never beyond it.
    const float pos = std::isfinite (framePos) ? juce::jlimit (0.0f, (float) last, framePos) : 0.0f;
    // With 4 frames, position 2.25 blends frame 2 with a quarter of frame 3. At position 3 both
    // indices are 3 and w is 0, so nothing past the last frame is touched.
    const int f0 = std::min ((int) pos, last);
    const int f1 = std::min (f0 + 1, last);
    const float w = pos - (float) f0;
    const float* a = slot.frames[(size_t) f0].data();
    const float* b = slot.frames[(size_t) f1].data();
    float value;
    if (interpolate)
    {
        const double t = cycle * phase;
        // With a cycle of 2048, phase 0.9998 gives t = 2047.59: sample 2047 is blended with sample
        // 0, as the cycle closes on itself.
        const int u = std::min ((int) t, cycle - 1);
        const float frac = (float) (t - u);
        const int k0 = u, k1 = u + 1 >= cycle ? 0 : u + 1;
        const float ra = a[k0] + (a[k1] - a[k0]) * frac;
        const float rb = b[k0] + (b[k1] - b[k0]) * frac;
        value = ra + (rb - ra) * w;
    }
    else
    {
        // Without interpolation the sample is held until the next one is due, which keeps the
        // steps of the raw cycle. The two frames are still blended by w.
        const int k = juce::jlimit (0, cycle - 1, (int) (cycle * phase));
        value = a[k] + (b[k] - a[k]) * w;
    }
    return smoothEdges (value, phase, smoothing);
}

// Moves one envelope on by one sample, returning the new level and changing stage in place. Stage
// 0 is off, 1 attack, 2 decay, 3 sustain, 4 release. The attack is a straight line; decay and
// release are exponential, with coefficients that prepareBlockControls works out for the sample
// rate. The mode matters only at the end of the decay.
float envelopeStep (float level, int& stage, float attackSeconds, float sustain, float decayCoeff, float releaseCoeff,
                    float samplePeriod, int mode) noexcept
{
    switch (stage)
    {
        case 0: return 0.0f;
        case 1:
        {
            // The ramp goes on from the present level. At 48 kHz an attack of 0.5 s adds 1 / 24000
            // per sample, and the floor of 1 ms keeps the division finite for an attack of 0.
            const float next = level + samplePeriod / std::max (attackSeconds, 0.001f);
            if (next >= 1.0f)
            {
                stage = 2;
                return 1.0f;
            }
            return next;
        }
        case 2:
        {
            // The distance to the sustain level shrinks by a constant factor: from 1 towards 0.5
            // with a coefficient of 0.9, the next level is 0.95.
            const float next = (level - sustain) * decayCoeff + sustain;
            // An exponential only creeps up to its goal, so a gap of 0.0001 counts as arrival. A
            // level that is below the sustain, because that was raised meanwhile, ends the decay
            // at once too.
            if (next <= sustain + 0.0001f)
            {
                // Mode 2 starts the attack again from 0 and so loops, mode 1 goes straight on to
                // the release without waiting for the key, and any other mode holds the sustain.
                stage = mode == 2 ? 1 : mode == 1 ? 4 : 3;
                return mode == 2 ? 0.0f : sustain;
            }
            return next;
        }
        // The level is the sustain value as passed in now, so a change of that value is heard at
        // once.
        case 3: return sustain;
        case 4:
        {
            const float next = level * releaseCoeff;
            // With the coefficient exp(-5 / (rate * time)), a release from level 1 gets down to
            // 0.0001 after 9.21 / 5 = 1.84 times the set time. Only then does the stage become 0,
            // which lets stepVoiceControls free the voice.
            if (next <= 0.0001f)
            {
                stage = 0;
                return 0.0f;
            }
            return next;
        }
        default: return level;
    }
}

// Shapes 0, 1, 2 and 5 run between -1 and 1, shapes 3, 4, 6 and 7 between 0 and 1. From 8 up the
// caller's random value is returned, so the caller does the drawing and decides when the generator
// moves on.
float lfoShapeValue (double phase, int shape, float randomValue) noexcept
{
    const double a = phase - std::floor (phase);
    const auto triangle = [a] { return a < 0.5 ? 4.0 * a - 1.0 : 3.0 - 4.0 * a; };
    switch (shape)
    {
        case 0: return (float) triangle();
        // Dividing by tanh (1.6) brings the rounded triangle's peaks back to -1 and 1.
        case 1: return (float) (std::tanh (1.6 * triangle()) / std::tanh (1.6));
        // Two per voice and sample: the series sine, which rounded to float
        // is the library's but for a rare last bit, at a fraction of its cost.
        case 2: return (float) brimvale::sineOfCycle (a);
        case 3: return (float) (a < 0.5 ? 2.0 * a : 2.0 - 2.0 * a);
        case 4: return (float) brimvale::sineOfCycle (a * 0.5);
        case 5: return (float) (1.0 - 2.0 * a);
        case 6: return a < 0.5 ? 1.0f : 0.0f;
        case 7: return (float) (1.0 - a);
        default: return randomValue;
    }
}

// Returns a rate in Hz. Division 0 is free running; divisions 1 to 12 address divisionBeats one
// place lower. Division 5 is one beat, which lasts 0.5 s at 120 bpm and gives 2 Hz. The lower
// bounds on tempo and period keep both divisions finite.
double syncedRate (int division, double freeRate, double bpm) noexcept
{
    if (division <= 0)
        return freeRate;
    const double period = (60.0 / std::max (bpm, 1.0)) * divisionBeats[std::min (division - 1, 11)];
    return 1.0 / std::max (period, 0.0001);
}

// Exponents below 1 lift soft notes and exponents above 1 lower them: a velocity of 0.5 becomes
// 0.68 with curve 0 and 0.37 with curve 3. Curves 4 and 5 ignore how hard the key was struck.
float velocityCurveValue (float v, int curve) noexcept
{
    v = std::isfinite (v) ? juce::jlimit (0.0f, 1.0f, v) : 0.0f;
    switch (juce::jlimit (0, 5, curve))
    {
        case 0: return std::pow (v, 0.55f);
        case 1: return std::pow (v, 0.8f);
        case 2: return v;
        case 3: return std::pow (v, 1.45f);
        case 4: return 0.503937f;
        default: return 1.0f;
    }
}

// Close to a straight line for small x (0.1 gives 0.0995) and bending towards -1 and 1 for large
// x; an input of 1 gives 0.707.
float softClip (float x) noexcept { return x / std::sqrt (x * x + 1.0f); }

// Picks the table level from the number of harmonics that fit below half the sample rate. At 48
// kHz a 440 Hz note has room for 54.5; that lies in 32 up to 64, so the level is 5. Level 0 is the
// fullest and 9 the most reduced. Frequencies below 1 Hz count as 1 Hz.
int bandLimitLevel (double noteHz, double sampleRate) noexcept
{
    const double harmonics = sampleRate * 0.5 / std::max (std::isfinite (noteHz) ? noteHz : 1.0, 1.0);
    if (harmonics >= 1024.0)
        return 0;
    if (! (harmonics >= 4.0))
        return 9;
    // 512 up to 1024 harmonics read level 1, 4 up to 8 level 8: the binary
    // exponent tells the octave (called twice per voice and sample).
    // The exponent field of a normal double (harmonics is 4 .. 1024 here)
    // is ilogb's answer without the library call.
    std::uint64_t bits;
    // memcpy is the defined way to see a double's bits. The exponent sits above the 52 mantissa
    // bits with a bias of 1023: for 54.5 the field holds 1028, which gives 5, and 10 - 5 is the
    // level.
    std::memcpy (&bits, &harmonics, sizeof bits);
    return 10 - ((int) ((bits >> 52) & 0x7FF) - 1023);
}

// Lays the frames end to end as one mono sound. Nothing in the bytes marks where a frame ends, so
// whoever reads them back has to know the cycle, which SlotInfo keeps beside them.
juce::MemoryBlock wavOfFrames (const WaveFrames& frames)
{
    // Readers take a 16-bit sample k as k / 32768 and the slot's grid is
    // m / 32767: m is stored as the k that reads back as m again.
    std::vector<std::int16_t> samples;
    for (const auto& f : frames)
        for (float v : f)
            samples.push_back ((std::int16_t) juce::jlimit (
                -32768L, 32767L, std::lround ((double) std::lround (quantiseSample16 (v) * 32767.0f) * 32768.0 / 32767.0)));
    return ::writeWavBytes ({ samples.data() }, (juce::int64) samples.size(), 16, false, 44100);
}

namespace
{
// The cycle a sound is really cut into: at least 16 and no longer than the sound itself. 1000
// samples with a cycle of 2048 give one frame of 1000, and 10 samples keep the cycle at 16 and so
// yield no frame. slotBytesFor and framesFromSamples both use it, which makes the estimate count
// the same frames that are then built.
int frameCycle (int numSamples, int cycleSize) { return cycleSize < 16 ? 16 : std::min (cycleSize, std::max (16, numSamples)); }

// The memory a slot takes for a sound: its frames and, for each, the ten
// band-limited levels with their wrap sample.
juce::int64 slotBytesFor (int numSamples, int cycleSize)
{
    const int cycle = frameCycle (numSamples, cycleSize);
    juce::int64 levelFloats = 0;
    for (int level = 0; level < numMipLevels; ++level)
        levelFloats += mipLength (level) + 1;
    // The whole-number division leaves out a partial last frame, as the cutting does. The product
    // is formed in 64 bits because the size of a long sound does not fit in an int.
    return (juce::int64) (numSamples / cycle) * (cycle + levelFloats) * (juce::int64) sizeof (float);
}
} // namespace

// Cuts the sound into frames of equal length on the 16-bit grid: 5000 samples with a cycle of 2048
// give two frames, and 904 samples are left over. Fewer than 16 samples give an empty result,
// which the caller has to test before it reads the first frame's size.
WaveFrames framesFromSamples (const float* samples, int numSamples, int cycleSize)
{
    const int cycle = frameCycle (numSamples, cycleSize);
    // A partial last frame is dropped.
    const int numFrames = numSamples / cycle;
    WaveFrames frames;
    frames.reserve ((size_t) std::max (numFrames, 0));
    for (int f = 0; f < numFrames; ++f)
    {
        std::vector<float> frame ((size_t) cycle);
        for (int j = 0; j < cycle; ++j)
            frame[(size_t) j] = quantiseSample16 (samples[f * cycle + j]);
        frames.push_back (std::move (frame));
    }
    return frames;
}

//==============================================================================
ParamRef ParamRef::of (juce::AudioProcessorValueTreeState& tree, const juce::String& id)
{
    // Keeps the parameter under its concrete type, so later reads need no lookup by string. For an
    // id the tree does not have, getParameter returns null, and all four casts then give null as
    // well.
    ParamRef ref;
    auto* parameter = tree.getParameter (id);
    ref.f = dynamic_cast<juce::AudioParameterFloat*> (parameter);
    ref.c = dynamic_cast<juce::AudioParameterChoice*> (parameter);
    ref.b = dynamic_cast<juce::AudioParameterBool*> (parameter);
    ref.i = dynamic_cast<juce::AudioParameterInt*> (parameter);
    return ref;
}

// The processor's references to its parameters, found once in the constructor so that the audio
// thread never searches by name. It needs the finished tree and is therefore created in the
// constructor's body.
struct QuillonAudioProcessor::Params
{
    // Entry i belongs to SoundLayer::values[i]; storing, applying and following the edited Sound
    // all copy index by index and depend on that.
    std::array<ParamRef, SoundLayer::numValues> record {};
    std::array<ParamRef, numCurvePoints> curveA {}, curveB {};
    std::array<ParamRef, numSounds> soundOn {}, soundLow {}, soundHigh {}, soundGain {}, busA {}, busB {};
#define QUILLON_GLOBALS(X)                                                                                             \
    X (envMode) X (tempo) X (quilQ) X (quilI) X (quilL) X (quilO) X (quilN) X (quilNDest) X (gritVintage) X (oscEngine) \
    X (mono) X (velToFrame) X (evoPhaseCarry) X (evoRestart) X (velCurve) X (arpOn) X (arpKeyboard) X (arpRate)        \
    X (arpGate) X (arpRange) X (arpMode) X (pitchLFORate) X (posLFORate) X (pitchLFO) X (bendRange)                    \
    X (noiseFilterType) X (noiseFreq) X (noiseQ) X (noiseLevel) X (gain) X (fxAlgo) X (fxVariation) X (fxMix)          \
    X (revAmount) X (revVariation) X (oscMix) X (cycleSizeA) X (cycleSizeB) X (guiWidth)
// The member's name is also the parameter's id. oscMix is in this list as well as in the record:
// processBlock reads it here directly, while the voices take it from their Sound's values.
#define QUILLON_POINTER(name) ParamRef name;
    QUILLON_GLOBALS (QUILLON_POINTER)
#undef QUILLON_POINTER

    explicit Params (juce::AudioProcessorValueTreeState& t)
    {
        for (int i = 0; i < SoundLayer::numValues; ++i)
            record[(size_t) i] = ParamRef::of (t, SoundLayer::valueIds()[(size_t) i]);
        for (int i = 0; i < numCurvePoints; ++i)
        {
            curveA[(size_t) i] = ParamRef::of (t, curvePointId (i, false));
            curveB[(size_t) i] = ParamRef::of (t, curvePointId (i, true));
        }
        for (int n = 0; n < numSounds; ++n)
        {
            // The ids count from 0, so soundOn0 belongs to the Sound with index 0.
            const juce::String s (n);
            soundOn[(size_t) n] = ParamRef::of (t, "soundOn" + s);
            soundLow[(size_t) n] = ParamRef::of (t, "soundLow" + s);
            soundHigh[(size_t) n] = ParamRef::of (t, "soundHigh" + s);
            soundGain[(size_t) n] = ParamRef::of (t, "soundGain" + s);
            busA[(size_t) n] = ParamRef::of (t, "fxBusA" + s);
            busB[(size_t) n] = ParamRef::of (t, "fxBusB" + s);
        }
#define QUILLON_LOOKUP(name) name = ParamRef::of (t, #name);
        QUILLON_GLOBALS (QUILLON_LOOKUP)
#undef QUILLON_LOOKUP
    }
};

//==============================================================================
QuillonAudioProcessor::QuillonAudioProcessor()
    : juce::AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      tree (*this, nullptr, "Parameters", makeQuillonParameterLayout())
{
    // Params looks its ids up in the tree, which the initialiser list has built by now.
    p = std::make_unique<Params> (tree);
    (void) ri(); // built here, never first on the audio thread
    // Has to come before the curves are read below, so that the live points start from the stepped
    // values the tree holds and not from the exact defaults.
    holdParametersAsTheTreeDoes();
    for (int i = 0; i < numCurvePoints; ++i)
    {
        liveCurveA[(size_t) i] = param (p->curveA[(size_t) i], (float) i / 31.0f);
        liveCurveB[(size_t) i] = param (p->curveB[(size_t) i], (float) i / 31.0f);
        // From here on parameterChanged keeps the live point up to date. The destructor removes
        // the same pairs of id and listener.
        tree.addParameterListener (curvePointId (i, false), this);
        tree.addParameterListener (curvePointId (i, true), this);
    }
    // -1 says that a voice is not sounding; 0 would already name the first Sound.
    for (auto& d : displaySound)
        d = -1;
    for (auto& d : displayFrame)
        d = 0.0f;
    for (auto& d : displayScan)
        d = 0.0f;
    for (auto& d : displayShared)
        d = 0.0f;
    for (auto& d : sharedDirection)
        d = { 1, 1 };
    // A slot starts with content that has no frames, which rendering treats as not loaded.
    for (int i = 0; i < numWaveSlots; ++i)
        slots[(size_t) i].publish (std::make_shared<const SlotContent>());
    // Four equal Sounds from the defaults until a state says otherwise.
    copyEditedSoundToAll();
    // With this set, prepareToPlay leaves the Sounds alone, so Sounds restored from a state before
    // playback starts are not overwritten by the edited one.
    soundsInitialised = true;
}

QuillonAudioProcessor::~QuillonAudioProcessor()
{
    for (int i = 0; i < numCurvePoints; ++i)
    {
        tree.removeParameterListener (curvePointId (i, false), this);
        tree.removeParameterListener (curvePointId (i, true), this);
    }
}

juce::AudioProcessorEditor* QuillonAudioProcessor::createEditor()
{
    return new QuillonAudioProcessorEditor (*this);
}

// Mirrors curve points into the live curves. JUCE may call this on whatever thread changes the
// parameter, so it does no more than store one atomic value. The two prefixes cannot be mixed up,
// as "evoPointB_" does not begin with "evoPoint_".
void QuillonAudioProcessor::parameterChanged (const juce::String& id, float value)
{
    const bool b = id.startsWith ("evoPointB_");
    if (! b && ! id.startsWith ("evoPoint_"))
        return;
    // "evoPoint_07" leaves "07", which is read as 7. The range check comes before the index is
    // used.
    const int index = id.fromFirstOccurrenceOf ("_", false, false).getIntValue();
    if (index < 0 || index >= numCurvePoints || ! std::isfinite (value))
        return;
    (b ? liveCurveB : liveCurveA)[(size_t) index].store (juce::jlimit (0.0f, 1.0f, value));
}

//==============================================================================
// Sounds

void QuillonAudioProcessor::publishSounds()
{
    // A fresh set is made for each call, since the audio thread may still be reading the one
    // before; takeOverHandedInputs notices the change by comparing pointers. The set also carries
    // the edited Sound's index, which tells that method whether the parameters and the set speak
    // of the same Sound.
    auto set = std::make_shared<SoundSet>();
    set->sounds = records;
    set->editSound = editSound.load();
    soundHandoff.publish (std::move (set));
}

// Takes the parameters and live curves into one record. They must still belong to that Sound,
// which is why setEditSound calls this before it changes anything. The record's present value is
// handed over as the fallback. Nothing reaches the voices until publishSounds is called.
void QuillonAudioProcessor::storeEditedSound (int sound)
{
    if (sound < 0 || sound >= numSounds)
        return;
    auto& r = records[(size_t) sound];
    for (int i = 0; i < SoundLayer::numValues; ++i)
        r.values[i] = param (p->record[(size_t) i], r.values[i]);
    for (int i = 0; i < numCurvePoints; ++i)
    {
        r.curveA[i] = liveCurveA[(size_t) i].load();
        r.curveB[i] = liveCurveB[(size_t) i].load();
    }
}

// Takes a plain value, not one between 0 and 1. An unknown id or a value that is not finite leaves
// everything as it was.
void QuillonAudioProcessor::setParameterValue (const juce::String& id, float value)
{
    if (auto* parameter = tree.getParameter (id))
    {
        if (! std::isfinite (value))
            return;
        const auto& range = tree.getParameterRange (id);
        // The value is put on the parameter's steps first and then mapped to 0..1, the form in
        // which JUCE passes values to the host. For a curve point the change comes back through
        // parameterChanged.
        parameter->setValueNotifyingHost (range.convertTo0to1 (range.snapToLegalValue (value)));
    }
}

// The counterpart of storeEditedSound: writes a record into the parameters and the live curves.
void QuillonAudioProcessor::applySound (int sound)
{
    if (sound < 0 || sound >= numSounds)
        return;
    // Works from a copy, so that nothing set off by the notifications below can alter the values
    // still to be written.
    const auto r = records[(size_t) sound];
    for (int i = 0; i < SoundLayer::numValues; ++i)
        setParameterValue (SoundLayer::valueIds()[(size_t) i], r.values[i]);
    for (int i = 0; i < numCurvePoints; ++i)
    {
        // Both calls come back through parameterChanged, which stores the stepped value (0.194 for
        // 6 / 31). The record's exact points therefore have to be written to the live curves after
        // them, not before.
        setParameterValue (curvePointId (i, false), r.curveA[i]);
        setParameterValue (curvePointId (i, true), r.curveB[i]);
        // The voices play the record's points as they stand, between the
        // parameters' steps too.
        liveCurveA[(size_t) i] = r.curveA[i];
        liveCurveB[(size_t) i] = r.curveB[i];
    }
}

// The live curves hold each point as its parameter does (on its steps), so
// the edited Sound stores what the tree saves.
void QuillonAudioProcessor::takeLiveCurvesFromParameters()
{
    for (int i = 0; i < numCurvePoints; ++i)
    {
        liveCurveA[(size_t) i] = juce::jlimit (0.0f, 1.0f, finiteOr (param (p->curveA[(size_t) i], 0.0f), 0.0f));
        liveCurveB[(size_t) i] = juce::jlimit (0.0f, 1.0f, finiteOr (param (p->curveB[(size_t) i], 0.0f), 0.0f));
    }
}

// Moves the editing to another Sound. The order matters: the old Sound is stored while the
// parameters still hold it, then the index changes, then the parameters take the new Sound, and
// last the set is published.
void QuillonAudioProcessor::setEditSound (int sound)
{
    sound = juce::jlimit (0, numSounds - 1, sound);
    // Choosing the Sound that is already edited must not go on: applying its record would set the
    // parameters back to what was last stored.
    if (sound == editSound.load())
        return;
    // While this is set, takeOverHandedInputs does not read the parameters, which are a mixture of
    // two Sounds until applySound is through. It is cleared only after the new set has been
    // published.
    switching = true;
    storeEditedSound (editSound.load());
    editSound = sound;
    applySound (sound);
    publishSounds();
    switching = false;
}

// Gives all Sounds the edited one's values and curves but leaves each its own switch, key range
// and level, so a keyboard split survives. Storing first makes sure the present parameters are
// what gets copied.
void QuillonAudioProcessor::copyEditedSoundToAll()
{
    storeEditedSound (editSound.load());
    // A reference is enough, because the loop skips this record and so never writes to it.
    const auto& edited = records[(size_t) editSound.load()];
    for (int n = 0; n < numSounds; ++n)
    {
        if (n == editSound.load())
            continue;
        auto& r = records[(size_t) n];
        const bool on = r.on;
        const int low = r.lowKey, high = r.highKey;
        const float level = r.level;
        r = edited;
        r.on = on;
        r.lowKey = low;
        r.highKey = high;
        r.level = level;
    }
    publishSounds();
}

// Returns a copy of the stored record. For the edited Sound that is what was last stored, not the
// parameters as they stand now.
SoundLayer QuillonAudioProcessor::getSound (int sound) const
{
    return records[(size_t) juce::jlimit (0, numSounds - 1, sound)];
}

// Sets the parameter and then reads it back into the live curve, so the point that plays is the
// stepped one that gets saved. The given value serves only as the fallback of that read.
void QuillonAudioProcessor::setCurvePoint (int index, float value, bool curveB)
{
    index = juce::jlimit (0, numCurvePoints - 1, index);
    value = juce::jlimit (0.0f, 1.0f, finiteOr (value, 0.0f));
    setParameterValue (curvePointId (index, curveB), value);
    (curveB ? liveCurveB : liveCurveA)[(size_t) index] = param ((curveB ? p->curveB : p->curveA)[(size_t) index], value);
}

float QuillonAudioProcessor::getCurvePoint (int index, bool curveB) const noexcept
{
    if (index < 0 || index >= numCurvePoints)
        return 0.0f;
    return (curveB ? liveCurveB : liveCurveA)[(size_t) index].load (std::memory_order_relaxed);
}

// The curve's value at a position from 0 to 1, as the displays need it. It reads the atomic live
// points and does without the slewing the voices add.
float QuillonAudioProcessor::curveValueAt (float position, bool curveB) const noexcept
{
    const auto& curve = curveB ? liveCurveB : liveCurveA;
    // The points 0 to 31 span 31 segments: position 0.5 is 15.5, halfway between points 15 and 16.
    // A stepped curve returns point 15 there.
    const float pos = juce::jlimit (0.0f, 1.0f, finiteOr (position, 0.0f)) * 31.0f;
    const int i = (int) pos;
    const float a = curve[(size_t) i].load();
    const float stepped = param (p->record[(size_t) (curveB ? ri().evoSteppedB : ri().evoStepped)], 0.0f);
    if (stepped > 0.5f)
        return a;
    // At position 1 the index is 31, and the clamp makes the next point the same one, so the last
    // value is returned unchanged.
    return a + (curve[(size_t) std::min (i + 1, 31)].load() - a) * (pos - (float) i);
}

//==============================================================================
// Slots

void QuillonAudioProcessor::publishSlot (int slot, std::shared_ptr<SlotContent> content,
                                         const juce::MemoryBlock& bytes, const juce::String& fileName)
{
    // The tables go in while the content can still be changed; once published it is read as const
    // by other threads.
    content->tables = obtainSlotTables (content->frames, content->cycle);
    auto& info = slotInfo[(size_t) slot];
    info.cycle = content->cycle;
    info.numFrames = content->numFrames();
    info.fileName = fileName;
    // Paths of either style are reduced to the bare name: "a\b/saw.big.wav" becomes "saw.big". A
    // name such as ".wav" would leave nothing, and the full text is used instead.
    const auto base = fileName.replaceCharacter ('\\', '/').fromLastOccurrenceOf ("/", false, false);
    info.name = base.containsChar ('.') ? base.upToLastOccurrenceOf (".", false, false) : base;
    if (info.name.isEmpty())
        info.name = fileName;
    info.audioData = bytes;
    // A load replaces whatever was known of how the slot was made, so all these fields return to
    // their starting values and do not describe the sound that was there before.
    info.origin = slotOriginLoaded;
    info.seed = 0;
    info.genFrames = 32;
    info.genArchetype = -1;
    info.genSlice = info.archetypeOpen = info.framesOpen = false;
    info.genStatus = {};
    // One counter serves all slots, so two contents never share a number and a reader can tell by
    // comparing that the slot has changed.
    info.generation = ++slotGenerations;
    // This hands the content away, and the pointer must not be used after it; the info above is
    // therefore filled in first.
    slots[(size_t) slot].publish (std::move (content));
    // The audio thread compares this count with the one it saw last and silences the voices once,
    // however many slots were changed in between.
    ++stopVoicesRequest;
}

// Checks the header, decodes, checks the memory needed, cuts the frames and publishes, in that
// order. Each failure returns before publishSlot, so the slot keeps its old sound. Both streams
// read the caller's bytes without copying them, which is sound because they end within this call.
bool QuillonAudioProcessor::loadSlotFromMemory (const juce::MemoryBlock& bytes, const juce::String& fileName,
                                                int cycleSize, int slot, juce::String* error)
{
    const auto fail = [error] (const juce::String& why) {
        if (error != nullptr)
            *error = why;
        return false;
    };
    // Messages count slots from 1, the code from 0.
    if (slot < 0 || slot >= numWaveSlots)
        return fail ("There is no slot " + juce::String (slot + 1) + ".");
    {
        // What the header claims decides first: more than 64 channels is a
        // damaged or hostile file, whatever its bytes really hold.
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        std::unique_ptr<juce::AudioFormatReader> reader (
            formats.createReaderFor (std::make_unique<juce::MemoryInputStream> (bytes, false)));
        if (reader == nullptr)
            return fail ("The file is not a sound this system reads.");
        if (reader->numChannels < 1 || reader->numChannels > 64)
            return fail ("The file claims " + juce::String (reader->numChannels) + " channels.");
    }
    // The first channel, whole: no length is refused but one whose frames and
    // their ten band-limited copies would not fit the computer's memory.
    auto decoded = brimvale::decodeSample (std::make_unique<juce::MemoryInputStream> (bytes, false),
                                           brimvale::machineBoundSampleLimits (1));
    if (decoded.buffer == nullptr)
        return fail (decoded.error);
    const auto& audio = *decoded.buffer;
    const int numSamples = audio.getNumSamples();
    // Tested before the frames and tables are allocated. The cycle is limited just as it is for
    // the cutting below, or the estimate would describe other frames than the ones built.
    if (slotBytesFor (numSamples, juce::jlimit (1, maxSlotCycle, cycleSize)) > brimvale::machineMemoryBytes())
        return fail ("The sound is too long to load: its frames and their band-limited tables would take more "
                     "memory than this computer has.");
    auto content = std::make_shared<SlotContent>();
    content->frames = framesFromSamples (audio.getReadPointer (0), numSamples,
                                         juce::jlimit (1, maxSlotCycle, cycleSize));
    if (content->frames.empty())
        return fail ("The sound is shorter than one cycle of 16 samples.");
    // The real cycle can differ from the one asked for: a sound of 1000 samples loaded with 2048
    // has a cycle of 1000.
    content->cycle = (int) content->frames.front().size();
    publishSlot (slot, std::move (content), bytes, fileName);
    return true;
}

// Reads the file whole and leaves the rest to loadSlotFromMemory, so a file and a stored state go
// through the same checks.
bool QuillonAudioProcessor::loadSlotFromFile (const juce::File& file, int cycleSize, int slot, juce::String* error)
{
    // A slot keeps the file's bytes; past a gigabyte (an hour of 24-bit
    // stereo, far past any wavetable) the file is not read.
    constexpr juce::int64 maxSlotFileBytes = (juce::int64) 1 << 30;
    auto fail = [error] (const juce::String& text) {
        if (error != nullptr)
            *error = text;
        return false;
    };
    // Comes before any read, because opening or reading a pipe can wait without end. A path where
    // no file exists passes this test and is reported further down as unreadable.
    if (file.existsAsFile() && ! ::isRegularFile (file))
        return fail ("The file is not a regular file (a pipe or device), so it was not read.");
    if (file.getSize() > maxSlotFileBytes)
        return fail ("The file is larger than 1 GB; it was not read.");
    juce::MemoryBlock bytes;
    juce::FileInputStream in (file);
    // The limit is given to the read as well, since a file may grow after its size was asked for.
    if (! in.openedOk() || ! ::readStreamBounded (in, bytes, maxSlotFileBytes))
        return fail ("The file could not be read.");
    return loadSlotFromMemory (bytes, file.getFileName(), cycleSize, slot, error);
}

// Takes frames that were made rather than loaded. The first frame sets the cycle: shorter ones are
// filled up with zeros and longer ones are cut, so all have one length, as wavOfFrames and the
// reading code require.
bool QuillonAudioProcessor::setSlotFrames (int slot, const WaveFrames& frames, const juce::String& name)
{
    if (slot < 0 || slot >= numWaveSlots || frames.empty() || frames.front().size() < 2
        || frames.front().size() > (size_t) maxSlotCycle)
        return false;
    auto content = std::make_shared<SlotContent>();
    content->cycle = (int) frames.front().size();
    for (const auto& f : frames)
    {
        std::vector<float> frame ((size_t) content->cycle, 0.0f);
        for (size_t j = 0; j < frame.size() && j < f.size(); ++j)
            frame[j] = quantiseSample16 (f[j]);
        content->frames.push_back (std::move (frame));
    }
    // The state keeps every slot as audio bytes: 16-bit samples of the same
    // grid as the frames, so a slot read back from them has these frames.
    const auto bytes = wavOfFrames (content->frames);
    // An empty block means that no audio bytes were made. The slot is then left as it was, because
    // it could not be saved.
    if (bytes.getSize() == 0)
        return false;
    publishSlot (slot, std::move (content), bytes, name + ".wav");
    return true;
}

// Empties a loaded slot. One that is already empty is left alone, as going on would cut the
// sounding voices for nothing.
void QuillonAudioProcessor::clearSlot (int slot)
{
    if (slot < 0 || slot >= numWaveSlots || slotInfo[(size_t) slot].numFrames <= 0)
        return;
    slotInfo[(size_t) slot] = SlotInfo();
    // Set after the reset above, which would otherwise wipe it; the raised number lets readers see
    // that the slot changed.
    slotInfo[(size_t) slot].generation = ++slotGenerations;
    slots[(size_t) slot].publish (std::make_shared<const SlotContent>());
    ++stopVoicesRequest;
}

// Answers with default values for an empty slot or one out of range.
QuillonAudioProcessor::SlotMaking QuillonAudioProcessor::getSlotMaking (int slot) const
{
    SlotMaking m;
    if (! isSlotLoaded (slot))
        return m;
    const auto& info = slotInfo[(size_t) slot];
    m.origin = info.origin;
    m.seed = info.seed;
    m.genFrames = info.genFrames;
    m.genArchetype = info.genArchetype;
    m.genSlice = info.genSlice;
    m.genStatus = info.genStatus;
    return m;
}

// Goes by slotInfo, which changes as soon as a slot is published or cleared, not by what the audio
// thread has taken over so far. The getters below lean on it for their range check.
bool QuillonAudioProcessor::isSlotLoaded (int slot) const
{
    return slot >= 0 && slot < numWaveSlots && slotInfo[(size_t) slot].numFrames > 0;
}

int QuillonAudioProcessor::getSlotNumFrames (int slot) const
{
    return isSlotLoaded (slot) ? slotInfo[(size_t) slot].numFrames : 0;
}

int QuillonAudioProcessor::getSlotCycle (int slot) const
{
    return isSlotLoaded (slot) ? slotInfo[(size_t) slot].cycle : 0;
}

juce::String QuillonAudioProcessor::getSlotName (int slot) const
{
    return isSlotLoaded (slot) ? slotInfo[(size_t) slot].name : juce::String();
}

// Copies the frames, so the caller may change them freely; getSlotContent shares the content
// instead and gives it out as const. On false both arguments are left untouched.
bool QuillonAudioProcessor::copySlotFrames (int slot, WaveFrames& frames, int& cycle) const
{
    if (slot < 0 || slot >= numWaveSlots)
        return false;
    const auto content = slots[(size_t) slot].getPending();
    if (content == nullptr || content->numFrames() == 0)
        return false;
    frames = content->frames;
    cycle = content->cycle;
    return true;
}

std::shared_ptr<const SlotContent> QuillonAudioProcessor::getSlotContent (int slot) const
{
    if (slot < 0 || slot >= numWaveSlots)
        return {};
    return slots[(size_t) slot].getPending();
}

// Reads the raw frames without interpolation or edge fades, whatever the Sound's own settings are.
// framePos counts frames, as in sampleSlot.
float QuillonAudioProcessor::sampleSlotLocked (int slot, float framePos, double phase) const
{
    if (slot < 0 || slot >= numWaveSlots)
        return 0.0f;
    const auto content = slots[(size_t) slot].getPending();
    return content != nullptr ? sampleSlot (*content, framePos, phase, false, 0.0f) : 0.0f;
}

MipTablesPtr QuillonAudioProcessor::getSlotTables (int slot) const
{
    if (slot < 0 || slot >= numWaveSlots)
        return {};
    const auto content = slots[(size_t) slot].getPending();
    return content != nullptr ? content->tables : MipTablesPtr();
}

bool QuillonAudioProcessor::isBandLimited() const noexcept
{
    return param (p->oscEngine, 0.0f) > 0.5f;
}

// If the parameter cannot be read, the first Sound counts as on and the rest as off, the same rule
// as in refreshSoundLayers.
bool QuillonAudioProcessor::isSoundOn (int sound) const noexcept
{
    if (sound < 0 || sound >= numSounds)
        return false;
    return param (p->soundOn[(size_t) sound], sound == 0 ? 1.0f : 0.0f) > 0.5f;
}

// The value is clamped to 16 up to maxSlotCycle, so callers can divide by it.
int QuillonAudioProcessor::getCycleSize (bool b) const noexcept
{
    const float size = param (b ? p->cycleSizeB : p->cycleSizeA, 2048.0f);
    return std::isfinite (size) ? juce::jlimit (16, maxSlotCycle, (int) size) : 2048;
}

void QuillonAudioProcessor::setCycleSize (bool b, int size)
{
    setParameterValue (b ? "cycleSizeB" : "cycleSizeA", (float) size);
}

int QuillonAudioProcessor::getGuiWidth() const noexcept
{
    const float width = param (p->guiWidth, 1200.0f);
    return std::isfinite (width) ? juce::jlimit (595, 2380, (int) width) : 1200;
}

// The height follows from the width by a constant ratio and is not stored: 1200 wide gives 659.
int QuillonAudioProcessor::getGuiHeight() const noexcept
{
    return juce::roundToInt (getGuiWidth() * 0.54923075);
}

void QuillonAudioProcessor::setGuiWidth (int width)
{
    setParameterValue ("guiWidth", (float) width);
}

// Answers from an atomic copy rather than from the voices, which the audio thread changes while it
// plays. -1 stands for a silent voice and for an index out of range.
int QuillonAudioProcessor::getVoiceSound (int voice) const noexcept
{
    return voice >= 0 && voice < numQuillonVoices ? displaySound[(size_t) voice].load() : -1;
}

// A position between 0 and 1 across the slot's frames, not a frame number.
float QuillonAudioProcessor::getDisplayedFramePosition (int slot) const noexcept
{
    return slot >= 0 && slot < numWaveSlots ? displayFrame[(size_t) slot].load (std::memory_order_relaxed) : 0.0f;
}

// The two oscillators of a voice lie side by side: voice 3 with oscillator 1 is entry 7.
// publishDisplayValues writes by the same rule.
float QuillonAudioProcessor::getVoiceScanPosition (int voice, int oscillator) const noexcept
{
    if (voice < 0 || voice >= numQuillonVoices || oscillator < 0 || oscillator > 1)
        return 0.0f;
    return displayScan[(size_t) (2 * voice + oscillator)].load (std::memory_order_relaxed);
}

float QuillonAudioProcessor::getSharedScanPhase (int sound, int oscillator) const noexcept
{
    if (sound < 0 || sound >= numSounds || oscillator < 0 || oscillator > 1)
        return 0.0f;
    return displayShared[(size_t) (2 * sound + oscillator)].load (std::memory_order_relaxed);
}

// What the displays show of the block just played: a slot's frame is the one
// its Sound's first sounding voice read, and stays when no voice sounds.
void QuillonAudioProcessor::publishDisplayValues() noexcept
{
    // The first voice to claim a slot, in array order, decides what is shown; later ones skip it.
    // Without this the last voice would win.
    bool slotShown[numWaveSlots] = {};
    for (int i = 0; i < numQuillonVoices; ++i)
    {
        const auto& v = voices[(size_t) i];
        const int sound = displaySound[(size_t) i].load (std::memory_order_relaxed);
        for (int k = 0; k < 2; ++k)
        {
            // Written for silent voices too, so it stands before the test that skips them.
            displayScan[(size_t) (2 * i + k)].store (finiteOr (v.state.curvePhase[k], 0.0f), std::memory_order_relaxed);
            if (sound < 0 || sound >= numSounds || ! v.state.active)
                continue;
            // This is the Sound's own slot, even when the voice is really reading the first
            // Sound's because its own is empty.
            const int slot = waveSlotIndex (sound, k);
            if (slotShown[slot])
                continue;
            slotShown[slot] = true;
            displayFrame[(size_t) slot].store (juce::jlimit (0.0f, 1.0f, finiteOr (v.shownFrame[k], 0.0f)),
                                               std::memory_order_relaxed);
        }
    }
    for (int s = 0; s < numSounds; ++s)
        for (int k = 0; k < 2; ++k)
            displayShared[(size_t) (2 * s + k)].store ((float) sharedScan[(size_t) s][(size_t) k],
                                                       std::memory_order_relaxed);
}

//==============================================================================
// Playing

void QuillonAudioProcessor::prepareToPlay (double newRate, int blockSize)
{
    // Also catches NaN, which fails the comparison; later code divides by the rate without testing
    // it.
    sampleRate = newRate > 0.0 && std::isfinite (newRate) ? newRate : 44100.0;
    // The gain takes 50 ms to reach a new target, 2400 samples at 48 kHz. Setting current and
    // target together on the next line makes playback start at the right level without a ramp.
    outputGain.reset ((int) std::floor (0.05 * sampleRate));
    outputGain.setCurrentAndTargetValue (param (p->gain, 0.7f));
    pitchLfoPhase = filterLfoPhase = globalLfoPhase = 0.0;
    for (auto& d : displaySound)
        d = -1;
    for (int n = 0; n < numSounds; ++n)
    {
        sharedScan[(size_t) n] = { 0.0, 0.0 };
        sharedDirection[(size_t) n] = { 1, 1 };
    }
    noiseFilter.clear();
    if (! soundsInitialised)
    {
        copyEditedSoundToAll();
        soundsInitialised = true;
    }
    // Six channels: a stereo pair each for the dry, insert and reverb buses. The size is never
    // below 16, which processBlock and renderSounds use as their sign of having been prepared.
    // Blocks longer than this buffer are played in pieces.
    busBuffer.setSize (6, std::max (blockSize, 16));
    busBuffer.clear();
    reverb.prepare (sampleRate);
    insert.prepare (sampleRate);
    // No variation has this number, so the next rendered block sets the reverb's variation anew
    // after the prepare above.
    loadedVariation = -1;
    silenceAllVoices();
    for (auto& v : voices)
    {
        // Phases and filter memories are cleared as well, so that playback does not begin with
        // remains of the last run.
        v.state.accumulators[0] = v.state.accumulators[1] = 0.0;
        v.lfo[0] = v.lfo[1] = 0.0;
        v.filters[0].clear();
        v.filters[1].clear();
    }
}

// Cuts the voices at once, without a release. Envelopes go to stage 0 and level 0 too, so nothing
// of the old note is left in them.
void QuillonAudioProcessor::silenceAllVoices() noexcept
{
    for (auto& d : displaySound)
        d.store (-1, std::memory_order_relaxed);
    for (auto& v : voices)
    {
        v.state.active = false;
        for (auto& e : v.state.envelopes)
            e.stage = 0, e.level = 0.0f;
    }
}

// Bit s of the mask stands for Sound s: mask 5 keeps Sounds 0 and 2. renderVoices skips voices
// outside the mask, so they would never run to their end and would keep their places in the pool.
void QuillonAudioProcessor::silenceVoicesOutside (int soundMask) noexcept
{
    for (size_t k = 0; k < voices.size(); ++k)
    {
        auto& v = voices[k];
        if (! v.state.active || (soundMask & (1 << juce::jlimit (0, numSounds - 1, v.state.sound))) != 0)
            continue;
        displaySound[k].store (-1, std::memory_order_relaxed);
        v.state.active = false;
        for (auto& e : v.state.envelopes)
            e.stage = 0, e.level = 0.0f;
    }
}

// Voices, start phases and the global noise draw from the one state that
// every Quillon processor and the Bus stage modules share.
float QuillonAudioProcessor::nextRandom() noexcept { return drawQuillonRandom(); }

float QuillonAudioProcessor::applyVelocityCurve (float v) const noexcept
{
    return velocityCurveValue (v, (int) param (p->velCurve, 1.0f));
}

void QuillonAudioProcessor::refreshSoundLayers()
{
    for (int n = 0; n < numSounds; ++n)
    {
        // Only the switch, key range and level are read here, for all Sounds. Values and curves
        // arrive through takeOverHandedInputs, which in turn leaves these four alone.
        auto& s = playing[(size_t) n];
        s.on = param (p->soundOn[(size_t) n], n == 0 ? 1.0f : 0.0f) > 0.5f;
        s.lowKey = (int) param (p->soundLow[(size_t) n], 0.0f);
        s.highKey = (int) param (p->soundHigh[(size_t) n], 127.0f);
        s.level = finiteOr (param (p->soundGain[(size_t) n], 1.0f), 0.0f);
    }
}

// Decides where on the curve a new note begins. Mode 1 draws a random place, mode 2 joins the
// oldest other voice of the Sound, mode 3 the Sound's shared scan. In mode 0, or in mode 2 with no
// other voice sounding, the phase stays as start left it.
void QuillonAudioProcessor::applyEvoStartMode (Voice& v, const SoundLayer& s)
{
    const int sound = v.state.sound;
    for (int k = 0; k < 2; ++k)
    {
        const int mode = (int) std::round (s.values[k == 0 ? ri().evoMode : ri().evoModeB]);
        if (mode == 1)
            v.state.curvePhase[k] = nextRandom();
        else if (mode == 2)
        {
            const Voice* oldest = nullptr;
            // The voice itself is left out, since it is already the one being started. The lowest
            // stamp belongs to the note that began first.
            for (auto& o : voices)
                if (&o != &v && o.state.active && o.state.sound == sound && (oldest == nullptr || o.stamp < oldest->stamp))
                    oldest = &o;
            if (oldest != nullptr)
                v.state.curvePhase[k] = oldest->state.curvePhase[k];
        }
        else if (mode == 3)
            v.state.curvePhase[k] = (float) sharedScan[(size_t) sound][(size_t) k];
    }
    // Stamps rise with each fresh start. A legato note does not come through here and keeps the
    // age of the note it continues.
    v.stamp = ++noteCounter;
}

// Starts one voice in each Sound that is on and whose key range holds the note, so layered Sounds
// use up one voice apiece. The velocity must already have gone through the velocity curve, and
// refreshSoundLayers must have run in this block.
void QuillonAudioProcessor::noteOn (int note, float velocity)
{
    note = juce::jlimit (0, 127, note);
    velocity = juce::jlimit (0.0f, 1.0f, finiteOr (velocity, 0.0f));
    const bool mono = param (p->mono, 0.0f) > 0.5f;
    const float velOffset = param (p->velToFrame, 0.0f) > 0.5f ? 1.0f : 0.0f;
    const bool carry = param (p->evoPhaseCarry, 0.0f) > 0.5f && ! (param (p->evoRestart, 0.0f) > 0.5f);
    // Note 69 is 440 Hz and twelve notes make an octave, so note 57 gives 220 Hz.
    const double target = 440.0 * std::pow (2.0, (note - 69) / 12.0);

    for (int s = 0; s < numSounds; ++s)
    {
        const auto& sound = playing[(size_t) s];
        if (! sound.on || note < sound.lowKey || note > sound.highKey)
            continue;
        Voice* chosen = nullptr;
        if (mono)
        {
            // In mono play each Sound owns the voice with its own index. Other voices of the
            // Sound, left from polyphonic play, are switched off so that only one sounds.
            chosen = &voices[(size_t) s];
            for (auto& o : voices)
                if (&o != chosen && o.state.active && o.state.sound == s)
                    o.state.active = false;
        }
        else
        {
            // Looks first for a free voice, then for the quietest one in its release, judged by
            // the first envelope. If all are held, voice 0 is taken.
            for (auto& o : voices)
                if (! o.state.active)
                {
                    chosen = &o;
                    break;
                }
            if (chosen == nullptr)
                for (auto& o : voices)
                    if (o.state.envelopes[0].stage == 4
                        && (chosen == nullptr || o.state.envelopes[0].level < chosen->state.envelopes[0].level))
                        chosen = &o;
            if (chosen == nullptr)
                chosen = &voices[0];
        }
        float carried = 0.0f;
        // With carry on, the new note goes on from the first curve's phase of a sounding voice of
        // the same Sound; in mono play that is the voice about to be used. The restart parameter
        // overrules this when carry was computed above.
        if (carry)
        {
            if (mono)
                carried = chosen->state.curvePhase[0];
            else
                for (auto& o : voices)
                    if (o.state.active && o.state.sound == s)
                    {
                        carried = o.state.curvePhase[0];
                        break;
                    }
        }
        const float glide = sound.values[ri().glide];
        // Legato needs a glide time and a voice that is still held. A voice in its release starts
        // afresh, or the new note would go on fading.
        const bool legato = glide > 0.001f && chosen->state.active && chosen->state.envelopes[0].stage != 4;
        const double glideFrom = (legato || mono) ? lastNoteHz : 0.0;
        auto& v = *chosen;
        if (legato)
        {
            v.state.sound = s;
            v.state.start (note, velocity, glideFrom, glide, velOffset, carry, carried, true);
        }
        else
            startFresh (v, s, note, velocity, glideFrom, glide, velOffset, carry, carried);
        // The LFOs start at a place set by the note number, so a chord's voices do not swing
        // together while the same key begins alike each time. Note 60 gives 12 / 16 = 0.75 and 420
        // & 15 = 4, so 0.25.
        v.lfo[0] = (double) (note & 15) / 16.0;
        v.lfo[1] = (double) ((7 * note) & 15) / 16.0;
    }
    // Set after the loop, so that all layered Sounds glide from the previous note; set inside it,
    // the second Sound would glide from the new one.
    lastNoteHz = target;
}

// The full restart that a legato note skips. The Sound's index is set first because
// applyEvoStartMode reads it, and that call comes after start so that it has the last word on the
// curve phases.
void QuillonAudioProcessor::startFresh (Voice& v, int sound, int note, float velocity, double glideFrom, float glide,
                                        float velOffset, bool carry, float carried)
{
    v.state.sound = sound;
    v.state.start (note, velocity, glideFrom, glide, velOffset, carry, carried, false);
    v.pitchDone = false;
    v.wrapped[0] = v.wrapped[1] = false;
    // A stepped curve climbs from this 0 at the pace of its slew; an unstepped one takes its value
    // on the first sample, as stepVoiceControls slews it only after a wrap.
    v.slewed[0] = v.slewed[1] = 0.0f;
    v.jump = 0.0f;
    applyEvoStartMode (v, playing[(size_t) sound]);
}

// Starts a voice the caller has picked, as the canvas modules need it. Unlike noteOn it applies
// the velocity curve itself, asks neither for the Sound's switch nor for its key range, and leaves
// the last note's frequency alone, passing 0 as the start of the glide.
void QuillonAudioProcessor::startVoice (int voice, int sound, int note, float velocity)
{
    if (voice < 0 || voice >= numQuillonVoices)
        return;
    sound = juce::jlimit (0, numSounds - 1, sound);
    note = juce::jlimit (0, 127, note);
    velocity = applyVelocityCurve (juce::jlimit (0.0f, 1.0f, finiteOr (velocity, 0.0f)));
    const float velOffset = param (p->velToFrame, 0.0f) > 0.5f ? 1.0f : 0.0f;
    const bool carry = param (p->evoPhaseCarry, 0.0f) > 0.5f && ! (param (p->evoRestart, 0.0f) > 0.5f);
    auto& v = voices[(size_t) voice];
    float carried = 0.0f;
    if (carry)
        for (auto& o : voices)
            if (&o != &v && o.state.active && o.state.sound == sound)
            {
                carried = o.state.curvePhase[0];
                break;
            }
    startFresh (v, sound, note, velocity, 0.0, playing[(size_t) sound].values[ri().glide], velOffset, carry, carried);
    v.lfo[0] = (double) (note & 15) / 16.0;
    v.lfo[1] = (double) ((7 * note) & 15) / 16.0;
}

// In envelope mode 1 the decay goes over into the release by itself, so letting go of the key has
// no effect. Otherwise all four envelopes are released together, and the first one's stage tells
// whether that has been done.
void QuillonAudioProcessor::releaseVoice (int voice)
{
    if (voice < 0 || voice >= numQuillonVoices || (int) param (p->envMode, 0.0f) == 1)
        return;
    auto& v = voices[(size_t) voice];
    if (v.state.active && v.state.envelopes[0].stage != 4)
        for (auto& e : v.state.envelopes)
            e.stage = 4;
}

void QuillonAudioProcessor::killVoice (int voice)
{
    if (voice >= 0 && voice < numQuillonVoices)
        voices[(size_t) voice].state.active = false;
}

bool QuillonAudioProcessor::isVoiceActive (int voice) const noexcept
{
    return voice >= 0 && voice < numQuillonVoices && voices[(size_t) voice].state.active;
}

// Releases each held voice with this note, whichever Sound it belongs to, matching noteOn, which
// may have started several. Voices already in their release are passed over.
void QuillonAudioProcessor::noteOff (int note)
{
    if ((int) param (p->envMode, 0.0f) == 1)
        return;
    for (auto& v : voices)
        if (v.state.active && v.state.note == note && v.state.envelopes[0].stage != 4)
            for (auto& e : v.state.envelopes)
                e.stage = 4;
}

// Lists the held notes from low to high, once for each octave of the range. Keys 60 and 64 with
// range 1 give 60 64 72 76. Mode 1 reverses this, mode 2 adds the way back without repeating the
// ends (60 64 72 76 72 64), and mode 3 keeps it and draws at random when playing. It has to run
// after each change of the held keys.
void QuillonAudioProcessor::rebuildArpPattern()
{
    arpPatternLength = 0;
    int heldNotes[128];
    int numHeld = 0;
    for (int n = 0; n < 128; ++n)
        if (held[(size_t) n])
            heldNotes[numHeld++] = n;
    if (numHeld == 0)
    {
        // With no key held the next chord starts at the beginning of its pattern.
        arpStep = 0;
        return;
    }
    const int range = juce::jlimit (0, 4, (int) param (p->arpRange, 0.0f));
    int list[128 * 5];
    int length = 0;
    for (int k = 0; k <= range; ++k)
        for (int i = 0; i < numHeld; ++i)
            list[length++] = heldNotes[i] + 12 * k;
    const int mode = (int) param (p->arpMode, 0.0f);
    if (mode == 1)
        for (int i = length - 1; i >= 0; --i)
            arpPattern[(size_t) arpPatternLength++] = list[i];
    else
    {
        for (int i = 0; i < length; ++i)
            arpPattern[(size_t) arpPatternLength++] = list[i];
        if (mode == 2)
            for (int i = length - 2; i >= 1; --i)
                arpPattern[(size_t) arpPatternLength++] = list[i];
    }
    // Otherwise the step is kept, so adding a key does not restart the figure; it returns to 0
    // only when the pattern has become too short for it.
    if (arpStep >= arpPatternLength)
        arpStep = 0;
}

// Turns MIDI into notes and controller values and runs the arpeggiator's clock over the block.
// Callers render afterwards, so whatever changes here holds from the first sample of the block.
void QuillonAudioProcessor::handleMidiAndArp (const juce::MidiBuffer& midi, int numSamples)
{
    // Must come first, because noteOn tests the switches and key ranges it refreshes.
    refreshSoundLayers();
    const bool arpOn = param (p->arpOn, 0.0f) > 0.5f;
    // With the arpeggiator on but its keyboard switch off, keys sound directly and do not enter
    // the pattern.
    const bool arpTakes = arpOn && param (p->arpKeyboard, 1.0f) > 0.5f;
    for (const auto metadata : midi)
    {
        const auto m = metadata.getMessage();
        // JUCE does not count a note-on with velocity 0 as one but reports it as a note-off, so it
        // ends up in the branch for released keys.
        if (m.isNoteOn())
        {
            const float v = applyVelocityCurve (m.getFloatVelocity());
            if (arpTakes)
            {
                held[(size_t) m.getNoteNumber()] = true;
                arpVelocity = v;
                rebuildArpPattern();
            }
            else
                noteOn (m.getNoteNumber(), v);
        }
        else if (m.isNoteOff())
        {
            if (arpTakes)
            {
                held[(size_t) m.getNoteNumber()] = false;
                rebuildArpPattern();
            }
            else
                noteOff (m.getNoteNumber());
        }
        else if (m.isPitchWheel())
            bend = (float) (m.getPitchWheelValue() - 8192) / 8192.0f;
        else if (m.isChannelPressure())
            pressure = (float) m.getChannelPressureValue() / 127.0f;
        else if (m.isController())
        {
            const int cc = m.getControllerNumber();
            const float value = (float) m.getControllerValue() / 127.0f;
            switch (cc)
            {
                case 1: modWheel = value; break;
                case 4: foot = value; break;
                case 16: sys1 = value; break;
                case 17: sys2 = value; break;
                case 64: sustainPedal = value; break;
                case 66: sostenuto = value; break;
                // All Sound Off and All Notes Off are treated alike. The held keys are forgotten
                // too, or the arpeggiator would start the notes again at its next step.
                case 120:
                case 123:
                    held.fill (false);
                    arpPatternLength = 0;
                    arpStep = 0;
                    silenceAllVoices();
                    break;
                default: break;
            }
        }
    }

    if (! arpOn)
    {
        // Releases the one note the arpeggiator still has sounding; with -1 stored afterwards it
        // happens once. The zeroed clock makes the first step fall on the first sample after
        // switching on again.
        if (arpNote >= 0)
            noteOff (arpNote);
        arpNote = -1;
        arpToNext = 0.0;
        return;
    }
    const int rate = juce::jlimit (0, 11, (int) param (p->arpRate, 8.0f));
    const double bpm = juce::jlimit (1.0, 1000.0, (double) param (p->tempo, 120.0f));
    // The length of a step in samples. Rate 8 is a quarter of a beat: at 120 bpm and 48 kHz that
    // is 0.25 * 0.5 * 48000 = 6000. The table is addressed directly here, as this list has no free
    // setting in front, unlike the one in syncedRate.
    const double step = divisionBeats[rate] * (60.0 / bpm) * sampleRate;
    const double gate = juce::jlimit (0.0, 1.0, (double) param (p->arpGate, 0.5f)) * step;
    for (int i = 0; i < numSamples; ++i)
    {
        if (arpNote >= 0 && arpGateLeft > 0.0)
        {
            // The gate is counted down before the step, so a note as long as the step is released
            // before the next one begins.
            arpGateLeft -= 1.0;
            if (arpGateLeft <= 0.0)
            {
                noteOff (arpNote);
                arpNote = -1;
            }
        }
        arpToNext -= 1.0;
        if (arpToNext <= 0.0)
        {
            // Adding the step rather than setting it keeps the fraction left over, so the rhythm
            // does not drift when a step is not a whole number of samples. The clock runs on while
            // no key is held.
            arpToNext += step;
            if (arpPatternLength > 0)
            {
                if (arpNote >= 0)
                    noteOff (arpNote);
                int index;
                // The random mode picks afresh each time and leaves arpStep where it is.
                if ((int) param (p->arpMode, 0.0f) == 3)
                    index = arpRandom.nextInt (arpPatternLength);
                else
                    index = arpStep++ % arpPatternLength;
                if (arpStep >= arpPatternLength)
                    arpStep = 0;
                arpNote = arpPattern[(size_t) index];
                noteOn (arpNote, arpVelocity);
                // At least one sample, since the countdown above runs only while this is greater
                // than 0: with a gate of 0 the note would not be released until the next step.
                arpGateLeft = std::max (gate, 1.0);
            }
        }
    }
}

// The present value of one modulation source. Number 0 and numbers without a case give 0. l2, the
// second LFO, is passed in because the caller has already worked it out for this sample. A
// source's number must not change, as records store it.
float QuillonAudioProcessor::modSourceValue (int source, const Voice& v, float l2) const noexcept
{
    const auto& st = v.state;
    switch (source)
    {
        case 1: return 1.0f;
        case 2: return l2;
        case 3: return v.steppedNoise;
        case 4: return v.smoothNoise;
        // The pitch envelope, which falls towards 0 after the note starts.
        case 5: return st.noteFactor;
        case 6: return st.envelopes[2].level;
        case 7: return st.envelopes[0].level;
        case 8: return st.velocity;
        case 9: return juce::jlimit (0.0f, 1.0f, pressure.load() + st.velocity);
        case 10: return (float) st.note / 127.0f;
        // Has its zero at note 60 and goes negative below it: note 30 gives -0.5 and note 90 gives
        // 0.5.
        case 11: return (float) (st.note - 60) / 60.0f;
        case 12: return pressure.load();
        // Runs from -1 to just under 1, with 0 in the middle.
        case 13: return bend.load();
        case 14: return modWheel.load();
        case 15: return juce::jlimit (0.0f, 1.0f, modWheel.load() + pressure.load());
        case 16: return foot.load();
        case 17: return sustainPedal.load();
        case 18: return sostenuto.load();
        case 19: return sys1.load();
        case 20: return sys2.load();
        case 21: return param (p->quilQ, 0.0f);
        case 22: return param (p->quilN, 0.0f);
        case 24: return (float) globalLfoValue;
        default: return 0.0f;
    }
}

// Advances a voice by exactly one sample: envelopes, LFOs, noise, curve scans, glide and
// oscillator phases. It fills step with the frequencies and frame positions. False means that the
// voice is idle or has just ended, and step is then not filled. A second call for the same sample
// would make the voice run twice as fast.
bool QuillonAudioProcessor::stepVoiceControls (Voice& v, double g, const VoiceCoefficients& c, const SoundLayer& s,
                                               VoiceStep& step)
{
    const auto& x = ri();
    const auto* val = s.values;
    auto& st = v.state;
    if (! st.active)
        return false;
    const float sr = (float) sampleRate;
    const float period = 1.0f / sr;
    const int envMode = (int) param (p->envMode, 0.0f);
    auto& e = st.envelopes;
    // The envelope mode applies to the first envelope alone; the others are given mode 0 and hold
    // their sustain.
    e[0].level = envelopeStep (e[0].level, e[0].stage, val[x.attack], val[x.sustain], c.decay, c.release, period, envMode);
    e[1].level = envelopeStep (e[1].level, e[1].stage, val[x.attack2], val[x.sustain2], c.decay2, c.release2, period, 0);
    // The voice stays alive while either of the oscillators' two envelopes does. The filter
    // envelope and the fourth one cannot keep it going.
    if (e[0].stage == 0 && e[1].stage == 0)
    {
        st.active = false;
        return false;
    }
    // In "Finish" the first envelope's own release ends the other three too,
    // so the voice is freed and oscillator 2 never holds.
    if (envMode == 1 && e[0].stage == 4)
        for (int k = 1; k < 4; ++k)
            if (e[k].stage != 0 && e[k].stage != 4)
                e[k].stage = 4;
    e[2].level = envelopeStep (e[2].level, e[2].stage, val[x.filterAtt], val[x.filterSus], c.filterDec, c.filterRel, period, 0);
    if (! v.pitchDone)
    {
        // Multiplying would creep towards 0 for ever, so below 0.0001 the factor is set to 0 and
        // the work stops.
        st.noteFactor *= c.pitchDec;
        if (st.noteFactor < 0.0001f)
        {
            st.noteFactor = 0.0f;
            v.pitchDone = true;
        }
    }
    // The amount is in semitones: 12 with the factor at 0.5 is half an octave up, a ratio of
    // 1.414.
    const double pitchFactor = val[x.pitchEnvAmt] != 0.0f ? std::exp2 (val[x.pitchEnvAmt] * st.noteFactor / 12.0) : 1.0;

    v.lfo[0] = wrapUnit (v.lfo[0] + c.lfoStep[0]);
    const int shape = (int) val[x.lfoShape];
    // The first LFO only moves the frames through its depth: at depth 0 its
    // sine is not worth a call (a random shape still draws, keeping the
    // generator's sequence).
    const float l1 = val[x.evoLFODepth] != 0.0f || shape >= 8
                         ? lfoShapeValue (v.lfo[0], shape, shape >= 8 ? nextRandom() * 2.0f - 1.0f : 0.0f)
                         : 0.0f;

    // Two noises run side by side: the stepped one holds a random value for a full turn of the
    // noise clock, the smooth one drifts towards a new random value on each sample.
    v.noisePhase += c.noiseStep;
    if (v.noisePhase >= 1.0)
    {
        v.noisePhase = wrapUnit (v.noisePhase);
        v.steppedNoise = nextRandom() * 2.0f - 1.0f;
    }
    v.smoothNoise += (nextRandom() * 2.0f - 1.0f - v.smoothNoise) * c.noiseSmoothing;
    v.lfo[1] = wrapUnit (v.lfo[1] + c.lfoStep[1]);
    const float l2 = lfoShapeValue (v.lfo[1], shape, shape >= 8 ? nextRandom() * 2.0f - 1.0f : 0.0f);

    // Scans.
    const float quilN = param (p->quilN, 0.0f);
    const int nDest = (int) param (p->quilNDest, 0.0f);
    for (int k = 0; k < 2; ++k)
    {
        const float d = c.scanStep[k];
        float& ph = st.curvePhase[k];
        if (c.scanMode[k] == 3)
        {
            // In mode 3 the voice copies its Sound's shared scan and moves nothing itself. A leap
            // of more than half the range, such as 0.99 to 0.01, is taken for a wrap and so gets
            // smoothed like one of the voice's own.
            const float shared = (float) sharedScan[(size_t) st.sound][(size_t) k];
            if (std::abs (shared - ph) > 0.5f)
                v.wrapped[k] = true;
            ph = shared;
            continue;
        }
        // A one-shot scan that has finished keeps its phase until the voice is started again.
        if (st.curveFinished[k])
            continue;
        // Styles: 0 loops forwards, 1 runs forwards once, 2 goes back and forth, 3 runs backwards
        // once, 4 loops backwards. Only the loops mark a wrap, because only there does the phase
        // leap and the curve need smoothing.
        switch (juce::jlimit (0, 4, (int) val[k == 0 ? x.scanStyle : x.scanStyleB]))
        {
            case 0: ph += d; if (ph >= 1.0f) { ph -= 1.0f; v.wrapped[k] = true; } break;
            case 1: ph += d; if (ph >= 1.0f) { ph = 1.0f; st.curveFinished[k] = true; } break;
            case 2:
                ph += (float) st.curveDirection[k] * d;
                if (ph >= 1.0f) { ph = 1.0f; st.curveDirection[k] = -1; }
                else if (ph <= 0.0f) { ph = 0.0f; st.curveDirection[k] = 1; }
                break;
            case 3: ph -= d; if (ph <= 0.0f) { ph = 0.0f; st.curveFinished[k] = true; } break;
            default: ph -= d; if (ph <= 0.0f) { ph += 1.0f; v.wrapped[k] = true; } break;
        }
        if (! std::isfinite (ph))
            ph = 0.0f;
        ph = juce::jlimit (0.0f, 1.0f, ph);
    }

    e[3].level = envelopeStep (e[3].level, e[3].stage, val[x.twAtt], val[x.twSus], c.twDec, c.twRel, period, 0);
    // The velocity amount blends between ignoring velocity at 0 and following it fully at 1. With
    // amount 0.5 and velocity 0.5 the factor is 0.25 + 1 - 0.5 = 0.75. voiceLevels uses the same
    // formula for the loudness.
    const float tw = (val[x.twVelAmt] * st.velocity + 1.0f - val[x.twVelAmt]) * val[x.twAmt] * e[3].level;

    // Curves, slewed.
    float R[2];
    for (int k = 0; k < 2; ++k)
    {
        const float* curve = k == 0 ? s.curveA : s.curveB;
        const float off = val[k == 0 ? x.evoPhaseOff : x.evoBPhaseOff];
        const float pos = juce::jlimit (0.0f, 1.0f, (float) wrapUnit (off + st.curvePhase[k])) * 31.0f;
        const int i = std::min ((int) pos, 31);
        const bool stepped = val[k == 0 ? x.evoStepped : x.evoSteppedB] > 0.5f;
        const float value = stepped ? curve[i] : curve[i] + (curve[std::min (i + 1, 31)] - curve[i]) * (pos - (float) i);
        const float cs = c.slew[k];
        // Slewing is for leaps: it is on for a stepped curve, and for an unstepped one only from a
        // wrap until the value is reached to within 0.0001. After that the curve is followed
        // directly, so it is not rounded off by lag.
        if (stepped || v.wrapped[k])
        {
            v.slewed[k] += (value - v.slewed[k]) * cs;
            if (v.wrapped[k] && std::abs (value - v.slewed[k]) < 0.0001f)
                v.wrapped[k] = false;
        }
        else
            v.slewed[k] = value;
        if (! std::isfinite (v.slewed[k]))
            v.slewed[k] = 0.0f;
    }
    // Note 90 is 0.5 above the middle; with keytrack at 1 it moves the position by 0.25 of the
    // frames.
    const float keyT = (float) (st.note - 60) / 60.0f * val[x.keytrack] * 0.5f;
    const float evo = l1 * val[x.evoLFODepth] * 0.5f;
    const float quilI = param (p->quilI, 0.0f) * 0.5f;
    R[0] = juce::jlimit (0.0f, 1.0f, v.slewed[0] + tw + evo + keyT + quilI + val[x.waveStartA]
                                         + modSourceValue ((int) val[x.waveModSrcA], v, l2) * val[x.waveModA] * 0.5f);
    R[1] = juce::jlimit (0.0f, 1.0f, v.slewed[1] + tw + evo + keyT + quilI + val[x.waveStartB]
                                         + modSourceValue ((int) val[x.waveModSrcB], v, l2) * val[x.waveModB] * 0.5f);
    if (val[x.frameSnap] > 0.001f)
    {
        // The snap sets how many steps the range is rounded to: 1 gives 2 steps (0, 0.5 and 1),
        // 0.5 gives 16, and smaller amounts approach 128.
        const float n = std::exp2 ((1.0f - val[x.frameSnap]) * 6.0f + 1.0f);
        R[0] = std::round (R[0] * n) / n;
        R[1] = std::round (R[1] * n) / n;
    }
    // The displays show where the scan stands on the curve, before the
    // jumps, the velocity offset and the position LFO move the read.
    v.shownFrame[0] = R[0];
    v.shownFrame[1] = R[1];

    // Glide and frequencies.
    double f0 = st.targetFrequency;
    if (st.glideProgress < 1.0 && val[x.glide] > 0.001f)
    {
        // Advances by the share of the glide time that one sample takes. Interpolating the
        // logarithm makes the pitch move evenly by ear: halfway from 220 to 440 Hz is 311 Hz. The
        // floor of 1 Hz keeps the logarithm finite.
        st.glideProgress = std::min (1.0, st.glideProgress + (1.0 / sampleRate) / val[x.glide]);
        const double a = std::log (std::max (st.currentFrequency, 1.0)), b = std::log (std::max (st.targetFrequency, 1.0));
        f0 = std::exp (a + (b - a) * st.glideProgress);
    }
    // A detuning factor from -1 to 1 made from the note number alone, so a key is off by the same
    // amount each time it is played. Unsigned arithmetic may wrap here without harm. uniDetune
    // scales it in cents.
    const double r = (double) ((st.note * 1664525u + 1013904223u) & 0x7FFFFFFFu) / 2147483648.0 * 2.0 - 1.0;
    const double common = f0 * (val[x.uniDetune] != 0.0f ? std::exp2 (r * val[x.uniDetune] / 1200.0) : 1.0) * g * pitchFactor;
    // The amount is in octaves: a source at 1 with amount 1 doubles the frequency. An amount of 0
    // skips both the lookup and the power.
    const auto matrix = [&] (int source, float amount) {
        return amount != 0.0f ? std::exp2 (modSourceValue (source, v, l2) * amount) : 1.0;
    };
    const double fA = common * c.tuning[0] * matrix ((int) val[x.pitchModSrcA], val[x.pitchModAmtA]);
    const double fB = common * c.tuning[1] * matrix ((int) val[x.pitchModSrcB], val[x.pitchModAmtB]);

    // Oscillator phases, wrapped whole however far one sample moves them.
    double& phA = st.accumulators[0];
    double& phB = st.accumulators[1];
    phA += fA / sampleRate;
    if (phA >= 1.0 || ! std::isfinite (phA))
    {
        phA = wrapUnit (phA);
        // At each new cycle of the first oscillator, half of jumpProb is the chance to jump: at 1,
        // every second cycle on average. The jump is stored as an offset from R[0], so this
        // oscillator lands on the drawn position; the second is moved by the same offset. It stays
        // until the next jump. At 0 no number is drawn.
        if (val[x.jumpProb] > 0.0f && nextRandom() < val[x.jumpProb] * 0.5f)
            v.jump = nextRandom() - R[0];
    }
    phB += fB / sampleRate;
    if (phB >= 1.0 || ! std::isfinite (phB))
        phB = wrapUnit (phB);

    const float pos = l2 * val[x.posLFODepth] * 0.5f;
    const float vA = c.scanMode[0] == 0 ? st.velocityToFrame : 0.0f;
    const float vB = c.scanMode[1] == 0 ? st.velocityToFrame : 0.0f;
    step.fA = fA;
    step.fB = fB;
    // These offsets wrap round instead of stopping at the end: 0.9 moved by 0.3 reads position
    // 0.2.
    step.F[0] = (float) wrapUnit (v.jump + R[0] + vA + pos);
    step.F[1] = (float) wrapUnit (v.jump + R[1] + vB + pos);
    step.l2 = l2;
    step.tw = tw;
    step.quilN = quilN;
    step.nDest = nDest;
    return true;
}

// Works out levels, ring amount and filter settings from the voice as stepVoiceControls left it,
// without advancing anything. Both the rendering and computeVoiceControls use it, which keeps the
// two in agreement.
QuillonAudioProcessor::VoiceLevels QuillonAudioProcessor::voiceLevels (const Voice& v, const VoiceStep& step,
                                                                       const SoundLayer& s) const noexcept
{
    const auto& x = ri();
    const auto* val = s.values;
    const auto& st = v.state;
    const auto& e = st.envelopes;
    VoiceLevels out;
    float ring = val[x.ringMod];
    if (step.nDest == 3)
        ring = juce::jlimit (0.0f, 1.0f, ring + step.quilN);
    out.ring = juce::jlimit (0.0f, 1.0f, ring);
    const float vel = val[x.ampVelAmt] * st.velocity + 1.0f - val[x.ampVelAmt];
    out.amp1 = vel * e[0].level;
    out.amp2 = vel * e[1].level;
    out.lv1 = val[x.oscAOn] > 0.5f ? val[x.levelA] : 0.0f;
    out.lv2 = val[x.oscBOn] > 0.5f ? val[x.levelB] : 0.0f;
    // In the middle both oscillators have full level, and to either side only the other one fades:
    // oscMix 0.75 gives 0.5 for the first and 1 for the second.
    out.mix1 = 1.0f - 2.0f * std::max (val[x.oscMix] - 0.5f, 0.0f);
    out.mix2 = 1.0f - 2.0f * std::max (0.5f - val[x.oscMix], 0.0f);
    // Filters: octaves above the base cutoff, per oscillator.
    const float o = (float) filterLfoValue * val[x.filterLFODep] * 3.0f + e[2].level * val[x.filterEnvAmt] * 6.0f
                    + step.tw * val[x.twToFilter] * 4.0f + (float) (st.note - 60) / 12.0f * val[x.filterKeytrack]
                    + param (p->quilL, 0.0f) * 4.0f;
    // A velocity of 0 still leaves 30 % of the set cutoff, and full velocity gives all of it.
    out.baseCutoff = val[x.filterFreq] * (0.3f + 0.7f * st.velocity);
    float q = std::max (val[x.filterQ], 0.1f);
    if (step.nDest == 2)
        q = juce::jlimit (0.1f, 12.0f, q + 6.0f * step.quilN);
    out.q = q;
    for (int k = 0; k < 2; ++k)
    {
        const float m = modSourceValue ((int) val[k == 0 ? x.filtModSrcA : x.filtModSrcB], v, step.l2);
        // In octaves: a source at 1 with amount 1 raises the cutoff by 4 octaves, sixteen times.
        out.octaves[k] = o + m * val[k == 0 ? x.filtModAmtA : x.filtModAmtB] * 4.0f;
    }
    return out;
}

// Plays one sample of one voice into out: left and right of the first oscillator, then of the
// second. They are kept apart so that each gets its own filter and bus. The Sound's level is left
// to the caller. A voice that has ended gives silence and is marked so for the displays.
void QuillonAudioProcessor::renderVoiceSample (Voice& v, double g, const VoiceCoefficients& c, const SoundLayer& s,
                                               float out[4])
{
    const auto& x = ri();
    const auto* val = s.values;
    auto& st = v.state;
    out[0] = out[1] = out[2] = out[3] = 0.0f;
    // The index comes from the voice's address, so v has to be an element of voices and not a
    // copy.
    const int index = (int) (&v - voices.data());
    VoiceStep step;
    if (! stepVoiceControls (v, g, c, s, step))
    {
        displaySound[(size_t) index].store (-1, std::memory_order_relaxed);
        return;
    }
    displaySound[(size_t) index].store (st.sound, std::memory_order_relaxed);
    const double fA = step.fA, fB = step.fB;
    const float* F = step.F;
    const double& phA = st.accumulators[0];
    const double& phB = st.accumulators[1];

    // Slots: a Sound's own, else Sound 1's.
    const SlotContent* slotOf[2];
    for (int k = 0; k < 2; ++k)
    {
        const SlotContent* own = slots[(size_t) waveSlotIndex (st.sound, k)].getCurrent();
        slotOf[k] = own != nullptr && own->numFrames() > 0 ? own : slots[(size_t) k].getCurrent();
        if (slotOf[k] != nullptr && slotOf[k]->numFrames() == 0)
            slotOf[k] = nullptr;
    }
    double ph[2] = { phA, phB };
    if (val[x.grit] > 0.0f)
    {
        // Grit holds the phase in coarse steps. With grit 0.5 the factor is 0.125, so a cycle of
        // 2048 is read in 256 steps; at full grit 6 steps are left.
        const float G = std::pow (1.0f - juce::jlimit (0.0f, 1.0f, val[x.grit]), 3.0f);
        for (int k = 0; k < 2; ++k)
        {
            const int cyc = slotOf[k] != nullptr && slotOf[k]->cycle >= 7 ? slotOf[k]->cycle : 6;
            const int N = std::max (6, (int) (cyc * G));
            ph[k] = wrapUnit (std::floor (ph[k] * N) / N);
        }
    }
    const bool interp = val[x.frameInterp] > 0.5f;
    const float bits = val[x.bitCrush];
    const double phi = val[x.stereoPhase];
    const float w = val[x.stereoWidth];
    float l1s = 0, r1s = 0, l2s = 0, r2s = 0;
    // The band-limited engine reads the level whose harmonics fit each
    // oscillator's own frequency; grit may ask for the aliasing sound.
    const bool bandLimited = bandLimitedBlock && ! (val[x.grit] > 0.0f && gritForcesVintageBlock);
    const int mipLevel[2] = { bandLimited ? bandLimitLevel (fA, sampleRate) : -1,
                              bandLimited ? bandLimitLevel (fB, sampleRate) : -1 };
    const auto read = [&] (int k, double phase) {
        const auto& slot = *slotOf[k];
        // Turns the 0..1 position into a frame number: with 5 frames, 0.5 reads frame 2.
        const float fp = F[k] * (float) (slot.numFrames() - 1);
        return reduceBitDepth (sampleSlot (slot, fp, phase, interp, val[k == 0 ? x.wtSmooth : x.wtSmoothB], mipLevel[k]),
                               bits);
    };
    // Without a stereo phase offset both sides read the same sample: one
    // read gives the same result to the bit.
    if (slotOf[0] != nullptr)
    {
        // The offset read goes to the right side. Width scales the difference of the sides: 0 puts
        // their mean on both, 1 leaves them as read.
        const float a = read (0, ph[0]), b = phi != 0.0 ? read (0, wrapUnit (phi + ph[0])) : a;
        const float mid = (a + b) * 0.5f, side = (a - b) * 0.5f * w;
        l1s = mid + side;
        r1s = mid - side;
    }
    if (slotOf[1] != nullptr)
    {
        // Here the offset read goes to the left, the opposite of the first oscillator, so the two
        // lean to different sides.
        const float b = read (1, ph[1]), a = phi != 0.0 ? read (1, wrapUnit (phi + ph[1])) : b;
        const float mid = (a + b) * 0.5f, side = (a - b) * 0.5f * w;
        l2s = mid + side;
        r2s = mid - side;
    }

    const auto lv = voiceLevels (v, step, s);
    const float ring = lv.ring;
    float ringL = 0.0f, ringR = 0.0f;
    if (ring > 0.0f)
    {
        // An empty slot is replaced by a sine for the ring modulation, so that it can be heard
        // with a single slot loaded.
        const float aL = slotOf[0] != nullptr ? l1s : (float) std::sin (twoPi * ph[0]);
        const float aR = slotOf[0] != nullptr ? r1s : aL;
        const float bL = slotOf[1] != nullptr ? l2s : (float) std::sin (twoPi * wrapUnit (phi + ph[1]));
        const float bR = slotOf[1] != nullptr ? r2s : bL;
        ringL = bL * aL;
        ringR = bR * aR;
    }
    const float amp1 = lv.amp1, amp2 = lv.amp2, lv1 = lv.lv1, lv2 = lv.lv2, mix1 = lv.mix1, mix2 = lv.mix2;
    // The ring signal follows the mean of both oscillators' levels. It is added to the first
    // oscillator's pair alone, and so goes through that one's filter and bus.
    const float both = (lv2 * amp2 * mix2 + lv1 * amp1 * mix1) * 0.5f;
    // As the ring amount rises to 1 the plain oscillators fade out completely, and the sum is
    // raised by up to 1.4142 times.
    const float boost = 1.0f + 0.4142f * ring;
    const float dry = 0.75f * (1.0f - ring);
    out[0] = (amp1 * l1s * lv1 * c.panCos[0] * mix1 * dry + both * ringL * ring) * boost;
    out[1] = (amp1 * r1s * lv1 * c.panSin[0] * mix1 * dry + both * ringR * ring) * boost;
    out[2] = amp2 * l2s * lv2 * c.panCos[1] * mix2 * dry * boost;
    out[3] = amp2 * r2s * lv2 * c.panSin[1] * mix2 * dry * boost;

    // Filters.
    const int type = (int) val[x.filterType];
    for (int k = 0; k < 2; ++k)
    {
        // The modulation counts in octaves, so a base of 1000 Hz with 1 octave gives 2000 Hz. The
        // finite test is inside the clamp because a NaN would pass the limits.
        const float cutoff = juce::jlimit (20.0f, 20000.0f, finiteOr (lv.baseCutoff * fastPow2 (lv.octaves[k]), 20000.0f));
        auto& f = v.filters[k];
        // The second filter is handed the first one, whose settings for this sample are ready by
        // then; the loop's order must stay.
        f.setMode (type, cutoff, lv.q, sampleRate, k == 1 ? &v.filters[0] : nullptr);
        out[2 * k] = f.processLeft (out[2 * k]);
        out[2 * k + 1] = f.processRight (out[2 * k + 1]);
        // A filter feeds its own output back, so one bad value would stay in its memory for good.
        // Clearing it costs a sample of silence and lets the voice go on.
        if (! std::isfinite (out[2 * k]) || ! std::isfinite (out[2 * k + 1]))
        {
            f.clear();
            out[2 * k] = out[2 * k + 1] = 0.0f;
        }
    }
}

// Once per block: the global LFOs, the pitch factor and every Sound's
// coefficients, as the voices (rendered or driven by the canvas modules) use
// them.
void QuillonAudioProcessor::prepareBlockControls (int n)
{
    const double sr = sampleRate;
    // These LFOs move once for the whole block of n samples. With the factor 0.5, a rate of 1
    // takes two seconds for a full turn.
    pitchLfoPhase += param (p->pitchLFORate, 1.0f) * (n * 0.5) / sr;
    pitchLfoPhase = wrapUnit (pitchLfoPhase);
    pitchLfoValue = std::sin (twoPi * pitchLfoPhase);
    filterLfoPhase = wrapUnit (filterLfoPhase + param (p->posLFORate, 0.5f) * (n * 0.5) / sr);
    filterLfoValue = std::sin (twoPi * filterLfoPhase);
    globalLfoPhase = wrapUnit (globalLfoPhase + 5.2 * n / sr);
    globalLfoValue = std::sin (twoPi * globalLfoPhase);
    // The sum is in semitones. With the mod wheel fully up the pitch swings by half a semitone
    // each way; channel pressure counts half as much. The bend is scaled by its range: fully up
    // with range 2 gives a ratio of about 1.122.
    globalPitch = std::exp2 (((modWheel.load() + pressure.load() * 0.5) * globalLfoValue * 0.5
                              + param (p->pitchLFO, 0.0f) * pitchLfoValue + bend.load() * param (p->bendRange, 2.0f))
                             / 12.0);
    if (! std::isfinite (globalPitch))
        globalPitch = 1.0;

    // The factor per sample after which e^-5, or 0.7 %, of the distance is left when the time is
    // over. For 0.1 s at 48 kHz it is exp (-5 / 4800) = 0.99896.
    const auto k = [sr] (float t) { return (float) std::exp (-5.0 / (sr * std::max ((double) t, 0.001))); };
    const auto& x = ri();
    for (int s = 0; s < numSounds; ++s)
    {
        const auto* v = playing[(size_t) s].values;
        auto& c = blockCoeffs[(size_t) s];
        // These nine values fill the struct's first members in the order of their declaration, so
        // the two must be changed together. The remaining members are set below.
        c = { k (v[x.decay]),     k (v[x.release]),     k (v[x.decay2]), k (v[x.release2]), k (v[x.filterDec]),
              k (v[x.filterRel]), k (v[x.pitchEnvDec]), k (v[x.twDec]),  k (v[x.twRel]) };
        const double quilO = param (p->quilO, 0.0f);
        const double detune = std::exp2 (v[x.detune] / 1200.0);
        // The spread is in cents and shared out: a spread of 12 puts the first oscillator 6 cents
        // down and the second 6 up. quilO does the same with up to half a semitone each way at 1.
        c.tuning[0] = detune * std::exp2 (-v[x.spread] / 2400.0) * std::exp2 (std::round (v[x.octaveA]))
                      * std::exp2 ((v[x.fineA] / 100.0 + v[x.tuneA]) / 12.0) * std::exp2 (quilO * 0.5 / 12.0);
        c.tuning[1] = detune * std::exp2 (v[x.spread] / 2400.0) * std::exp2 (std::round (v[x.octaveB]))
                      * std::exp2 ((v[x.fineB] / 100.0 + v[x.tuneB]) / 12.0) * std::exp2 (-quilO * 0.5 / 12.0);
        for (int o = 0; o < 2; ++o)
        {
            const float pan = v[o == 0 ? x.panA : x.panB];
            // Pan -1 to 1 becomes an angle from 0 to a quarter turn. In the middle, sine and
            // cosine are both 0.707, so the power stays the same across the field.
            const float angle = (juce::jlimit (-1.0f, 1.0f, finiteOr (pan, 0.0f)) + 1.0f) * juce::MathConstants<float>::pi * 0.25f;
            c.panCos[o] = std::cos (angle);
            c.panSin[o] = std::sin (angle);
            const float ms = v[o == 0 ? x.evoSlew : x.evoSlewB];
            // Slew times below 0.01 ms give 1, which takes the new value at once and avoids
            // dividing by 0. Otherwise the value covers 63 % of the way within the given
            // milliseconds.
            c.slew[o] = ms * 0.001f < 0.00001f ? 1.0f : 1.0f - std::exp (-1.0f / (ms * 0.001f * (float) sr));
        }
        const double bpm = param (p->tempo, 120.0f);
        const double noiseRate = syncedRate ((int) v[x.noiseSync], v[x.noiseRate], bpm);
        c.lfoStep[0] = v[x.evoLFORate] / sr;
        c.lfoStep[1] = syncedRate ((int) v[x.lfoSync], v[x.lfoSpeed], bpm) / sr;
        c.noiseStep = noiseRate / sr;
        c.noiseSmoothing = juce::jlimit (0.0002f, 0.2f, (float) (noiseRate * 6.0 / sr));
        const float quilN = param (p->quilN, 0.0f);
        for (int b = 0; b < 2; ++b)
        {
            double t = std::max ((double) v[b == 0 ? x.evoTime : x.evoTimeB], 0.1);
            // Destination 1 of quilN shortens the first curve's time: at 1 it is a quarter, so the
            // curve runs four times as fast.
            if (b == 0 && (int) param (p->quilNDest, 0.0f) == 1)
                t = std::max (t * std::exp2 (-2.0 * quilN), 0.1);
            // The share of the curve covered per sample: a time of 2 s at 48 kHz gives 1 / 96000.
            c.scanStep[b] = (float) (1.0 / (t * sr));
            c.scanMode[b] = (int) std::round (v[b == 0 ? x.evoMode : x.evoModeB]);
        }
    }
}

// One sample of the per-Sound shared scans.
void QuillonAudioProcessor::stepSharedScans() noexcept
{
    const double sr = sampleRate;
    const auto& x = ri();
    for (int s = 0; s < numSounds; ++s)
    {
        const auto* v = playing[(size_t) s].values;
        for (int b = 0; b < 2; ++b)
        {
            // Only scans that voices can follow are moved; in the other modes the shared phase
            // stands still.
            if ((int) std::round (v[b == 0 ? x.evoMode : x.evoModeB]) != 3)
                continue;
            const double d = 1.0 / (std::max ((double) v[b == 0 ? x.evoTime : x.evoTimeB], 0.1) * sr);
            auto& ph = sharedScan[(size_t) s][(size_t) b];
            auto& dir = sharedDirection[(size_t) s][(size_t) b];
            // A shared scan belongs to no single note and so has no end: styles 3 and 4 both loop
            // backwards, and style 1 loops forwards like 0.
            const int style = (int) v[b == 0 ? x.scanStyle : x.scanStyleB];
            if (style == 2)
            {
                ph += dir * d;
                if (ph >= 1.0) { ph = 1.0; dir = -1; }
                else if (ph <= 0.0) { ph = 0.0; dir = 1; }
            }
            else if (style == 3 || style == 4)
            {
                ph -= d;
                if (ph < 0.0) ph += 1.0;
            }
            else
            {
                ph += d;
                if (ph >= 1.0) ph -= 1.0;
            }
            ph = juce::jlimit (0.0, 1.0, ph);
        }
    }
}

// The start of a block when the canvas modules drive the voices. It must come before the first
// computeVoiceControls of the block, which uses the pitch and coefficients worked out here. MIDI
// goes separately through handleMidiBlock.
void QuillonAudioProcessor::prepareVoiceBlock (int numSamples)
{
    takeOverHandedInputs();
    refreshSoundLayers();
    bandLimitedBlock = param (p->oscEngine, 0.0f) > 0.5f;
    gritForcesVintageBlock = param (p->gritVintage, 1.0f) > 0.5f;
    numSamples = std::max (numSamples, 0);
    // The canvas modules step the voices sample by sample after this: what
    // they played in the last block is shown now.
    publishDisplayValues();
    prepareBlockControls (numSamples);
    // The shared scans make the whole block's movement now, so the voices stepped afterwards read
    // them as they stand at the block's end.
    for (int i = 0; i < numSamples; ++i)
        stepSharedScans();
}

// Advances the voice by one sample and reports frequencies, positions, levels and filter settings
// instead of sound. valid stays false for an index out of range and for a voice that is idle or
// has just ended.
QuillonVoiceControls QuillonAudioProcessor::computeVoiceControls (int voice)
{
    QuillonVoiceControls out;
    if (voice < 0 || voice >= numQuillonVoices)
        return out;
    auto& v = voices[(size_t) voice];
    const int s = juce::jlimit (0, numSounds - 1, v.state.sound);
    VoiceStep step;
    if (! stepVoiceControls (v, globalPitch, blockCoeffs[(size_t) s], playing[(size_t) s], step))
        return out;
    const auto lv = voiceLevels (v, step, playing[(size_t) s]);
    // Velocity's effect on the cutoff, given in octaves, as no base cutoff is passed on here: 0 at
    // full velocity and log2 (0.3) = -1.74 at velocity 0.
    const float velocityOctaves = std::log2 (std::max (0.3f + 0.7f * v.state.velocity, 0.000001f));
    out.frequency[0] = step.fA;
    out.frequency[1] = step.fB;
    for (int k = 0; k < 2; ++k)
    {
        out.framePosition[k] = step.F[k];
        out.cutoffOctaves[k] = lv.octaves[k] + velocityOctaves;
    }
    out.amplitude[0] = lv.amp1 * lv.lv1 * lv.mix1;
    out.amplitude[1] = lv.amp2 * lv.lv2 * lv.mix2;
    out.resonance = lv.q;
    out.ring = lv.ring;
    out.valid = true;
    return out;
}

// Adds n samples of the chosen Sounds to three stereo buses: dry, insert and reverb send. It adds
// and does not overwrite, so the caller clears the buffers. With no slot loaded it returns false
// at once, and voices, LFOs and scans stand still.
bool QuillonAudioProcessor::renderVoices (int n, float* dryL, float* dryR, float* insL, float* insR, float* revL,
                                          float* revR, int soundMask, bool withGlobalNoise)
{
    bool anySlot = false;
    for (auto& slot : slots)
        if (slot.getCurrent() != nullptr && slot.getCurrent()->numFrames() > 0)
            anySlot = true;
    if (! anySlot)
        return false;

    prepareBlockControls (n);
    const double sr = sampleRate;
    const bool withNoise = withGlobalNoise && param (p->noiseLevel, 0.0f) > 0.0001f;
    noiseFilter.setMode ((int) param (p->noiseFilterType, 0.0f), juce::jlimit (20.0f, 20000.0f, param (p->noiseFreq, 4000.0f)),
                         std::max (param (p->noiseQ, 0.7f), 0.3f), sr);
    // The level is squared for a finer control at the low end: 0.5 gives 0.25 * 0.08 = 0.02.
    const float noiseGain = param (p->noiseLevel, 0.0f) * param (p->noiseLevel, 0.0f) * 0.08f;
    bool dryBus[numSounds][2];
    for (int s = 0; s < numSounds; ++s)
    {
        dryBus[s][0] = param (p->busA[(size_t) s], 0.0f) > 0.5f;
        dryBus[s][1] = param (p->busB[(size_t) s], 0.0f) > 0.5f;
    }

    for (int i = 0; i < n; ++i)
    {
        stepSharedScans();
        float sums[6] = {};
        for (auto& voice : voices)
        {
            if (! voice.state.active)
                continue;
            const int s = juce::jlimit (0, numSounds - 1, voice.state.sound);
            // A voice left out by the mask is not advanced either; it stays where it is.
            if ((soundMask & (1 << s)) == 0)
                continue;
            float o[4];
            renderVoiceSample (voice, globalPitch, blockCoeffs[(size_t) s], playing[(size_t) s], o);
            const float level = playing[(size_t) s].level;
            for (auto& value : o)
                value *= level;
            // The bus switch sends an oscillator to the dry pair or, when off, to the insert pair.
            // The reverb pair receives both oscillators either way.
            const int bus0 = dryBus[s][0] ? 0 : 2, bus1 = dryBus[s][1] ? 0 : 2;
            sums[bus0] += o[0];
            sums[bus0 + 1] += o[1];
            sums[bus1] += o[2];
            sums[bus1 + 1] += o[3];
            sums[4] += o[0] + o[2];
            sums[5] += o[1] + o[3];
        }
        if (withNoise)
        {
            const float nl = nextRandom() * 2.0f - 1.0f;
            const float nr = nextRandom() * 2.0f - 1.0f;
            // The noise goes to the dry pair alone and so reaches neither the insert nor the
            // reverb.
            sums[0] += noiseFilter.processLeft (nl) * noiseGain;
            sums[1] += noiseFilter.processRight (nr) * noiseGain;
        }
        dryL[i] += sums[0];
        dryR[i] += sums[1];
        insL[i] += sums[2];
        insR[i] += sums[3];
        revL[i] += sums[4];
        revR[i] += sums[5];
    }
    publishDisplayValues();
    return true;
}

void QuillonAudioProcessor::handleMidiBlock (const juce::MidiBuffer& midi, int numSamples)
{
    handleMidiAndArp (midi, std::max (numSamples, 0));
}

// Plays a choice of Sounds into the caller's six channels and leaves out the global noise,
// effects, gain and limiter of processBlock. The result is added to what the channels hold.
// busBuffer is not written here; its size only limits the length of a piece and shows that
// prepareToPlay has run.
bool QuillonAudioProcessor::renderSounds (int soundMask, const juce::MidiBuffer& midi, int numSamples,
                                          float* const* buses)
{
    juce::ScopedNoDenormals noDenormals;
    if (busBuffer.getNumSamples() < 16 || numSamples <= 0)
        return false;
    takeOverHandedInputs();
    handleMidiAndArp (midi, numSamples);
    // Follows the MIDI, which may just have started notes in Sounds outside the mask.
    silenceVoicesOutside (soundMask);
    bandLimitedBlock = param (p->oscEngine, 0.0f) > 0.5f;
    gritForcesVintageBlock = param (p->gritVintage, 1.0f) > 0.5f;
    bool rendered = false;
    const int chunk = busBuffer.getNumSamples();
    for (int start = 0; start < numSamples; start += chunk)
    {
        const int n = std::min (chunk, numSamples - start);
        // The call has to stand before the ||: with rendered in front, the pieces after the first
        // successful one would be skipped.
        rendered = renderVoices (n, buses[0] + start, buses[1] + start, buses[2] + start, buses[3] + start,
                                 buses[4] + start, buses[5] + start, soundMask, false)
                   || rendered;
    }
    return rendered;
}

void QuillonAudioProcessor::takeOverHandedInputs() noexcept
{
    // Whatever the message thread handed over since the last block.
    for (auto& slot : slots)
        slot.takeOver();
    // Compares counts instead of clearing a flag, so a request made meanwhile is not lost: it
    // shows up as a difference in the next block.
    if (stopVoicesRequest.load() != stopVoicesSeen)
    {
        stopVoicesSeen = stopVoicesRequest.load();
        silenceAllVoices();
    }
    soundHandoff.takeOver();
    const bool storeEdited = ! switching.load() && ! loading.load();
    // The same pointer means that nothing new was published, and the copying is spared. Only
    // values and curves are taken; switch, key range and level come from refreshSoundLayers.
    if (soundHandoff.getCurrent() != playingSet)
    {
        playingSet = soundHandoff.getCurrent();
        if (playingSet != nullptr)
            for (int s = 0; s < numSounds; ++s)
            {
                const auto& from = playingSet->sounds[(size_t) s];
                auto& to = playing[(size_t) s];
                std::copy (std::begin (from.values), std::end (from.values), to.values);
                std::copy (std::begin (from.curveA), std::end (from.curveA), to.curveA);
                std::copy (std::begin (from.curveB), std::end (from.curveB), to.curveB);
            }
    }
    // The edited Sound follows the parameters, but only once the set the
    // audio thread plays was made for that Sound: never two Sounds mixed.
    if (storeEdited && playingSet != nullptr && playingSet->editSound == editSound.load())
    {
        auto& r = playing[(size_t) playingSet->editSound];
        // Done for each block, so moving a control is heard without publishing a set. A value that
        // is not finite leaves the one already playing.
        for (int i = 0; i < SoundLayer::numValues; ++i)
            r.values[i] = finiteOr (param (p->record[(size_t) i], r.values[i]), r.values[i]);
        for (int i = 0; i < numCurvePoints; ++i)
        {
            r.curveA[i] = liveCurveA[(size_t) i].load (std::memory_order_relaxed);
            r.curveB[i] = liveCurveB[(size_t) i].load (std::memory_order_relaxed);
        }
    }
}

// The complete path from MIDI to the host's buffer. Clearing first means that each early way out
// leaves silence, and that channels beyond the second stay silent.
void QuillonAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    juce::ScopedNoDenormals noDenormals;
    buffer.clear();
    const int total = buffer.getNumSamples();
    if (busBuffer.getNumSamples() < 16)
        return; // not prepared

    takeOverHandedInputs();

    handleMidiAndArp (midi, total);
    for (const auto& voice : voices)
        if (voice.state.active)
        {
            // Names the oscillator that the mix favours. It is written only while a voice sounds
            // and otherwise keeps its last value.
            activeSlot.store (param (p->oscMix, 0.5f) > 0.5f ? 1 : 0, std::memory_order_relaxed);
            break;
        }
    bandLimitedBlock = param (p->oscEngine, 0.0f) > 0.5f;
    gritForcesVintageBlock = param (p->gritVintage, 1.0f) > 0.5f;

    const float quilQ = param (p->quilQ, 0.0f), quilN = param (p->quilN, 0.0f);
    const int nDest = (int) param (p->quilNDest, 0.0f);
    const int algorithm = (int) param (p->fxAlgo, 0.0f);
    const float variation = param (p->fxVariation, 0.35f);
    float mix = param (p->fxMix, 0.35f);
    float amount = juce::jlimit (0.0f, 1.0f, param (p->revAmount, 0.25f));
    // quilNDest picks what quilN moves: 0 the reverb amount, 1 the first curve's speed
    // (prepareBlockControls), 2 the resonance and 3 the ring amount (both in voiceLevels), 4 the
    // insert's mix.
    if (nDest == 0)
        amount = juce::jlimit (0.0f, 1.0f, amount + quilN * 0.5f);
    else if (nDest == 4)
        mix = juce::jlimit (0.0f, 1.0f, mix + quilN * 0.5f);
    const int rv = (int) param (p->revVariation, 3.0f);
    // Sets only the target; the gain then moves there sample by sample, so a turn of the control
    // does not click.
    outputGain.setTargetValue (juce::jlimit (0.0f, 1.0f, finiteOr (param (p->gain, 0.7f), 0.0f)));

    const int chunk = busBuffer.getNumSamples();
    for (int start = 0; start < total; start += chunk)
    {
        const int n = std::min (chunk, total - start);
        // Needed for each piece, as renderVoices adds to the buses.
        busBuffer.clear();
        float* ch[6];
        for (int c = 0; c < 6; ++c)
            ch[c] = busBuffer.getWritePointer (c);
        // With nothing rendered the host's buffer keeps its zeros, and the effects do not run.
        if (! renderVoices (n, ch[0], ch[1], ch[2], ch[3], ch[4], ch[5]))
            continue;
        if (rv != loadedVariation)
        {
            reverb.setVariation (juce::jlimit (0, 7, rv));
            loadedVariation = rv;
        }
        for (int i = 0; i < n; ++i)
        {
            // Drawn once per sample and used for all six channels; a call per channel would run
            // the ramp six times too fast and give the sides different gains.
            const float G = outputGain.getNextValue();
            for (auto* c : ch)
                c[i] = softClip (finiteOr (c[i], 0.0f)) * G;
            float l = ch[0][i], r = ch[1][i];
            float il = ch[2][i], ir = ch[3][i];
            insert.process (il, ir, algorithm, variation, mix, quilQ);
            l += il;
            r += ir;
            float rl = ch[4][i], rr = ch[5][i];
            // The reverb works on its own pair, and the amount is applied to its result, so the
            // dry signal above is unaffected.
            reverb.process (rl, rr, 1.0f);
            l += rl * amount;
            r += rr * amount;
            const float peak = std::max (std::abs (l), std::abs (r));
            // A peak of 1.4 asks for a gain of 0.98 / 1.4 = 0.7. The gain covers 35 % of the way
            // down per sample but only 0.08 % of the way back, so it takes hold quickly and lets
            // go slowly. One gain for both sides keeps the stereo picture in place.
            const float target = peak > 0.98f ? 0.98f / peak : 1.0f;
            limiterGain += (target - limiterGain) * (target < limiterGain ? 0.35f : 0.0008f);
            // A gain that is not finite returns to 1; otherwise it would stay so and silence the
            // output for good.
            limiterGain = juce::jlimit (0.05f, 1.0f, finiteOr (limiterGain, 1.0f));
            ch[0][i] = finiteOr (l * limiterGain, 0.0f);
            ch[1][i] = finiteOr (r * limiterGain, 0.0f);
        }
        if (buffer.getNumChannels() >= 2)
        {
            buffer.copyFrom (0, start, ch[0], n);
            buffer.copyFrom (1, start, ch[1], n);
        }
        else if (buffer.getNumChannels() == 1)
        {
            // A mono host buffer takes the mean of the two sides.
            buffer.copyFrom (0, start, ch[0], n, 0.5f);
            buffer.addFrom (0, start, ch[1], n, 0.5f);
        }
    }
}

//==============================================================================
// State: what the archive reader shares with the reader of older states.

// The tree skips a stored value equal to the one it believes the parameter
// holds, and it believes a parameter holds its default as the steps snap it
// (the curve points' i/31 as 0.194), while the parameter itself still holds
// the exact default. Left so, what a restore plays and stores would depend on
// what the instance held before: the edited Sound would keep 6/31 while the
// tree saves 0.194. Every parameter takes the tree's value, from the start and
// after every restore.
void QuillonAudioProcessor::holdParametersAsTheTreeDoes()
{
    for (auto* parameter : getParameters())
        if (auto* f = dynamic_cast<juce::AudioParameterFloat*> (parameter))
            if (const auto* held = tree.getRawParameterValue (f->paramID))
            {
                // Only float parameters that differ are written, so the host is not told of
                // changes that did not happen. f->get gives the plain value, the same scale as the
                // tree's.
                const float value = held->load();
                if (std::isfinite (value) && f->get() != value)
                    f->setValueNotifyingHost (f->convertTo0to1 (value));
            }
}

// States written before the archive: binary XML with the slots' audio inline.
bool QuillonAudioProcessor::readLegacyState (const void* data, int sizeInBytes)
{
    // Every refusal in this method comes before the first change, so on false the processor is as
    // it was.
    if (data == nullptr || sizeInBytes <= 0)
        return false;
    auto root = ::parseBinaryXmlSafely (data, (size_t) sizeInBytes);
    if (root == nullptr || ! root->hasTagName ("QUILLON"))
        return false;
    auto* params = root->getChildByName (tree.state.getType());
    if (params == nullptr)
        return false;

    // Decode every slot first: a state whose audio cannot be read keeps the
    // slot that was there.
    struct Decoded
    {
        int index;
        juce::MemoryBlock bytes;
        juce::String fileName;
        int cycle;
    };
    std::vector<Decoded> decoded;
    if (const auto* slotsXml = root->getChildByName ("SLOTS"))
        for (const auto* e : slotsXml->getChildWithTagNameIterator ("SLOT"))
        {
            // An entry without an index reads as -1 and is skipped like one out of range.
            const int index = e->getIntAttribute ("index", -1);
            if (index < 0 || index >= numWaveSlots)
                continue;
            Decoded d { index, {}, e->getStringAttribute ("fileName"), e->getIntAttribute ("cycle", 2048) };
            if (! decodeMemoryBlockBase64 (e->getAllSubText().trim(), d.bytes) || d.bytes.getSize() == 0)
                continue;
            decoded.push_back (std::move (d));
        }

    // From here the parameters change one after another. The flag keeps takeOverHandedInputs from
    // playing them half restored.
    loading = true;
    ::settleAttributesForValueTree (*params);
    tree.replaceState (brimvale::plugins::withParameterValuesFor (juce::ValueTree::fromXml (*params), *this,
                                                                  brimvale::plugins::LeftOutParameters::takeDefault));
    // Comes between replacing the tree's state and reading the live curves, which copy the
    // parameters and would otherwise miss the tree's stepped values.
    holdParametersAsTheTreeDoes();
    takeLiveCurvesFromParameters();
    if (const auto* sounds = root->getChildByName ("SOUNDS"))
    {
        // Clamped because it is used as an index, and set before the Sounds are read.
        editSound = juce::jlimit (0, numSounds - 1, sounds->getIntAttribute ("editSound", 0));
        readSoundsXml (sounds);
    }
    else
        copyEditedSoundToAll();
    // The result is not looked at: a sound that cannot be loaded leaves its slot unchanged and
    // does not spoil the rest of the state.
    for (auto& d : decoded)
        loadSlotFromMemory (d.bytes, d.fileName, d.cycle, d.index);
    // Published before the flag is cleared, so that by the time the parameters are followed again
    // a set made for the restored edited Sound is on its way.
    publishSounds();
    loading = false;
    return true;
}
} // namespace brvl_quillon
