/*
 * Runs a stereo effect one sample at a time: process stores the input in rings, plays back
 * overlap-add output and, on every 512th call, has processFrame work on the newest 4096 samples.
 * What each heard pitch class turns into is held in twelve map parameters. Root and scale are a
 * shortcut for filling that map, and setParameter keeps the two views consistent in both
 * directions. An optional Air stage colours the wet input before analysis, while the dry signal
 * waits in a ring of its own so that both can be mixed at the output.
 */
#include "modules/spectral/SpectralPitchQuantizerModule.h"
#include "engine/ModuleRegistry.h"
#include "engine/NoteNames.h"
#include "modules/spectral/SpectralPitchQuantizerPanel.h"

#include <cmath>

namespace brimvale
{
namespace
{
// Bit d stands for the note d semitones above the root, so one mask serves all twelve roots. The
// order must match scaleNames, since the scale parameter indexes both. Entry 0 has no bits, which
// makes scaleMap return every class unchanged.
constexpr int scaleMasks[18] = {
    0,
    (1 << 0) | (1 << 2) | (1 << 4) | (1 << 5) | (1 << 7) | (1 << 9) | (1 << 11),  // Major
    (1 << 0) | (1 << 2) | (1 << 3) | (1 << 5) | (1 << 7) | (1 << 8) | (1 << 10),  // Minor
    (1 << 0) | (1 << 2) | (1 << 4) | (1 << 7) | (1 << 9),                         // Penta Major
    (1 << 0) | (1 << 3) | (1 << 5) | (1 << 7) | (1 << 10),                        // Penta Minor
    (1 << 0) | (1 << 3) | (1 << 5) | (1 << 6) | (1 << 7) | (1 << 10),             // Blues
    (1 << 0) | (1 << 2) | (1 << 3) | (1 << 5) | (1 << 7) | (1 << 9) | (1 << 10),  // Dorian
    (1 << 0) | (1 << 1) | (1 << 3) | (1 << 5) | (1 << 7) | (1 << 8) | (1 << 10),  // Phrygian
    (1 << 0) | (1 << 2) | (1 << 4) | (1 << 6) | (1 << 7) | (1 << 9) | (1 << 11),  // Lydian
    (1 << 0) | (1 << 2) | (1 << 4) | (1 << 5) | (1 << 7) | (1 << 9) | (1 << 10),  // Mixolydian
    (1 << 0) | (1 << 1) | (1 << 3) | (1 << 5) | (1 << 6) | (1 << 8) | (1 << 10),  // Locrian
    (1 << 0) | (1 << 2) | (1 << 3) | (1 << 5) | (1 << 7) | (1 << 8) | (1 << 11),  // Harmonic Minor
    (1 << 0) | (1 << 2) | (1 << 3) | (1 << 5) | (1 << 7) | (1 << 9) | (1 << 11),  // Melodic Minor
    (1 << 0) | (1 << 2) | (1 << 4) | (1 << 6) | (1 << 8) | (1 << 10),             // Whole Tone
    (1 << 0) | (1 << 2) | (1 << 3) | (1 << 7) | (1 << 8),                         // Hirajoshi
    (1 << 0) | (1 << 4) | (1 << 7),                                               // Major Triad
    (1 << 0) | (1 << 3) | (1 << 7),                                               // Minor Triad
    0xfff,                                                                        // Chromatic
};

// Indexed by heard pitch class, holding the target class: C (0) goes to 8. The targets are only 1,
// 3, 6, 8 and 10. The scale parameter starts at 0, so no preset claims to describe this map.
constexpr int defaultMap[12] = { 8, 8, 10, 10, 1, 1, 1, 3, 3, 3, 6, 6 };

// Rounds before clamping, so 3.6 becomes 4 and a value beyond the table ends at its last entry.
int roundedIndex (float v, int hi) noexcept { return juce::jlimit (0, hi, (int) std::round (v)); }

ParamInfo percent (const char* id, const char* name, float def, int group)
{
    return ParamInfo (id, name, 0.0f, 100.0f, def, group, "%", false, 1.0f);
}

// The missing value is separate from the default and may differ: engine starts at 1 (Multi), but
// its missing value is 0 (Mono).
ParamInfo fixedChoice (ParamInfo p, float absent)
{
    p.modulatable = false;
    p.hasMissingValue = true;
    p.missingValue = absent;
    return p;
}
} // namespace

const juce::StringArray& SpectralPitchQuantizerModule::scaleNames()
{
    static const juce::StringArray names { "Custom",     "Major",      "Minor",          "Penta Major",   "Penta Minor",
                                           "Blues",      "Dorian",     "Phrygian",       "Lydian",        "Mixolydian",
                                           "Locrian",    "Harmonic Minor", "Melodic Minor", "Whole Tone", "Hirajoshi",
                                           "Major Triad", "Minor Triad", "Chromatic" };
    return names;
}

static ModuleInfo makeSpectralPitchQuantizerInfo()
{
    ModuleInfo m;
    m.id = "fx.specquantize";
    m.name = "Spectral Pitch Quantizer";
    m.description =
        "A polyphonic FFT pitch quantizer: every tonal partial is heard as a note and moved where the matrix says "
        "(columns = the note heard, rows = where it goes). Noise, drums and notes the matrix leaves alone pass "
        "untouched. Engines: Multi (default) moves the partials it recognizes, notes from A#3 up carry their "
        "harmonics; Mono is the denser module; Bright is Multi plus Pass Quiet (quiet partials keep their pitch, "
        "brighter), Flicker (added unsteadiness), Snap (a pill on a note's own row tunes it onto its semitone) and "
        "Midi In (held notes pass unquantized). Tolerance and Intonation keep partials near their semitone and "
        "their detune, Clean drops the noise around moved partials, Glide slides onto new targets, Warp sets from "
        "which note harmonics travel along (Mono: bends the moves), Top Fold folds upper harmonics onto the map, "
        "Air adds highs. Latency: 4096 samples.";
    m.category = effects;
    m.sortOrder = 62;
    m.ports = { PortInfo::audioIn ("audioIn", "Audio In"), PortInfo::midiIn ("midiIn", "Midi In"),
                PortInfo::audioOut ("audioOut", "Audio Out") };

    // The order of the push_back calls must follow enum Param, because process and setParameter
    // look values up by those positions. A new parameter needs its place in both lists.
    m.params.push_back (percent ("tolerance", "Tolerance", 0.0f, 0));
    m.params.push_back (percent ("intonation", "Intonation", 50.0f, 0));
    m.params.push_back (percent ("clean", "Clean", 50.0f, 0));
    m.params.push_back (percent ("glide", "Glide", 0.0f, 0));
    m.params.push_back (percent ("warp", "Warp", 0.0f, 0));
    for (int i = 0; i < 12; ++i)
    {
        // The id is "map" plus the heard class. applyScale builds the same string, and
        // setParameter recognises map edits by that prefix.
        ParamInfo p ("map" + juce::String (i), juce::String ("Map ") + getPitchClassName (i), 0.0f, 11.0f, (float) defaultMap[i], 1,
                     "", false, 1.0f);
        p.hidden = true;
        p.modulatable = false;
        m.params.push_back (p);
    }
    m.params.push_back (percent ("topFold", "Top Fold", 0.0f, 0));
    m.params.push_back (percent ("mix", "Dry/Wet", 100.0f, 2));
    auto wetGain = ParamInfo ("wetGain", "Wet Gain", -12.0f, 24.0f, 0.0f, 2, "dB");
    wetGain.hasMissingValue = true;
    m.params.push_back (wetGain);
    auto air = ParamInfo ("air", "Air", 0.0f, 100.0f, 0.0f, 2, "%");
    air.hasMissingValue = true;
    m.params.push_back (air);
    juce::StringArray pitchClasses;
    for (int i = 0; i < 12; ++i)
        pitchClasses.add (getPitchClassName (i));
    m.params.push_back (fixedChoice (ParamInfo::makeChoice ("root", "Root", pitchClasses, 0, 1, 1), 0.0f));
    m.params.push_back (fixedChoice (ParamInfo::makeChoice ("scale", "Scale", SpectralPitchQuantizerModule::scaleNames(), 0, 1, 2), 0.0f));
    m.params.push_back (fixedChoice (ParamInfo::makeChoice ("engine", "Engine", { "Mono", "Multi", "Bright" }, 1, 1, 2), 0.0f));
    auto passQuiet = percent ("passQuiet", "Pass Quiet", 50.0f, 2);
    passQuiet.hasMissingValue = true;
    passQuiet.missingValue = 50.0f;
    // The value 2 is the index of Bright in the engine choices, so reordering those choices means
    // changing each showWhen.
    m.params.push_back (passQuiet.showWhen ("engine", 2.0f));
    auto flicker = percent ("flicker", "Flicker", 0.0f, 2);
    flicker.hasMissingValue = true;
    m.params.push_back (flicker.showWhen ("engine", 2.0f));
    m.params.push_back (fixedChoice (ParamInfo::makeChoice ("snap", "Snap", { "Off", "On" }, 0, 1, 1), 0.0f).showWhen ("engine", 2.0f));
    return m;
}

//==============================================================================
SpectralPitchQuantizerModule::SpectralPitchQuantizerModule()
{
    double sumSquares = 0.0;
    for (int i = 0; i < frameSize; ++i)
    {
        // A Hann window with period 4096, not 4095, so that copies shifted by the hop add up to a
        // constant.
        window[(size_t) i] = 0.5f - 0.5f * std::cos ((float) i * 6.2831855f / 4096.0f);
        sumSquares += (double) window[(size_t) i] * window[(size_t) i];
    }
    // The squared Hann window sums to 3/8 * 4096 = 1536, so at a hop of 512 the overlapping
    // squares add up to 3 and this gain is 1/3. Changing the hop or the window changes it.
    olaGain = (float) (512.0 / sumSquares);
    // A bell with a deviation of 6 steps, stored with its centre at index 18. It is cut at three
    // deviations, where it has fallen to about 0.011, and it is not normalised to a sum of 1.
    for (int k = -18; k <= 18; ++k)
        gaussKernel[(size_t) (k + 18)] = std::exp (-0.5f * ((float) k / 6.0f) * ((float) k / 6.0f));
    for (auto& p : partials)
        p = {};
    for (auto& p : prevPartials)
        p = {};
    monoNoteLastFrame.fill (-100);
}

SpectralPitchQuantizerModule::~SpectralPitchQuantizerModule() = default;

void SpectralPitchQuantizerModule::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    // No Air amount lies near -1, so the next process call is sure to redesign the filters, whose
    // coefficients depend on the sample rate.
    lastAir = -1.0f;
    reset();
}

// Clears signal history but not heldNotes, so keys held across a reset still count; allNotesOff
// clears those.
void SpectralPitchQuantizerModule::reset()
{
    std::fill (&analysisRing[0][0], &analysisRing[0][0] + 2 * frameSize, 0.0f);
    std::fill (&dryRing[0][0], &dryRing[0][0] + 2 * frameSize, 0.0f);
    std::fill (&outputAccumulator[0][0], &outputAccumulator[0][0] + 2 * accumulatorSize, 0.0f);
    for (auto& a : air)
        a = {};
    prevPartialCount = 0;
    for (auto& m : midSpectrum)
        m.fill ({});
    monoNoteShift.fill (0.0f);
    // Frame numbers restart at 0 here, so the stored ones must go too, or they would lie in the
    // future. With -100, no note looks recently heard at frame 0.
    monoNoteLastFrame.fill (-100);
    monoChordHold = 0;
    quietPeak = 0.0f;
    ringPos = hopPos = 0;
    frameCount = 0;
}

void SpectralPitchQuantizerModule::handleMidi (const juce::MidiMessage& message)
{
    // JUCE reports a note-on with velocity 0 as a note-off, so it releases the key. Channels are
    // not told apart: the same note on two channels shares one flag.
    if (message.isNoteOn())
        heldNotes[(size_t) juce::jmin (127, message.getNoteNumber())] = true;
    else if (message.isNoteOff())
        heldNotes[(size_t) juce::jmin (127, message.getNoteNumber())] = false;
    else if (message.isController() && (message.getControllerNumber() == 120 || message.getControllerNumber() == 123))
        heldNotes.fill (false);
}

//==============================================================================
void SpectralPitchQuantizerModule::designAir (float a) noexcept
{
    const double fs = sampleRate;
    // The cap keeps the corner below half the sample rate, where the filter formulas would break
    // down.
    const double fh = std::min (0.45 * fs, 2500.0);
    {
        // The shelf reaches its full 18 dB at an amount of about 0.71; 0.5 gives 0.7 * 18 = 12.6
        // dB. At 0 the gain is 0 dB and the shelf passes its input unchanged.
        const double gainDb = std::min (1.4 * a, 1.0) * 18.0;
        const double A = std::pow (10.0, gainDb / 40.0);
        const double w0 = juce::MathConstants<double>::twoPi * fh / fs;
        const double cw = std::cos (w0), alpha = std::sin (w0) / 1.2, sa = 2.0 * std::sqrt (A) * alpha;
        const double a0 = (A + 1) - (A - 1) * cw + sa;
        // Everything is divided by a0 because BiquadState::run assumes a leading coefficient of 1.
        shelf.b0 = (float) (A * ((A + 1) + (A - 1) * cw + sa) / a0);
        shelf.b1 = (float) (-2 * A * ((A - 1) + (A + 1) * cw) / a0);
        shelf.b2 = (float) (A * ((A + 1) + (A - 1) * cw - sa) / a0);
        shelf.a1 = (float) (2 * ((A - 1) - (A + 1) * cw) / a0);
        shelf.a2 = (float) (((A + 1) - (A - 1) * cw - sa) / a0);
    }
    auto highPass = [fs] (double f) {
        const double w0 = juce::MathConstants<double>::twoPi * f / fs;
        const double cw = std::cos (w0), alpha = std::sin (w0) / 1.414;
        const double a0 = 1 + alpha;
        Biquad b;
        b.b0 = (float) ((1 + cw) / 2 / a0);
        b.b1 = (float) (-(1 + cw) / a0);
        b.b2 = b.b0;
        b.a1 = (float) (-2 * cw / a0);
        b.a2 = (float) ((1 - alpha) / a0);
        return b;
    };
    highPass500 = highPass (std::min (0.45 * fs, 500.0));
    highPassShelf = highPass (fh);
    lastAir = a;
}

float SpectralPitchQuantizerModule::airStage (AirChannel& ch, float x, float a) noexcept
{
    const float h = ch.highPass500.run (highPass500, x);
    // Follows the level of the band above 500 Hz with a 10 ms time constant. It runs even while
    // the drive is 0, so the level is already known when the drive sets in.
    ch.envelope += (std::abs (h) - ch.envelope) * (1.0f - std::exp (-1.0f / (0.01f * (float) sampleRate)));
    const float s = ch.shelf.run (shelf, x);
    // Zero up to an amount of 0.25, then rising linearly to 2.5 at 1; 0.5 gives about 0.83. Below
    // that threshold only the shelf is heard.
    const float drive = std::max (a - 0.25f, 0.0f) / 0.75f * 2.5f;
    if (drive > 0.0f && ch.envelope > 0.000001f)
    {
        // Scaling the tanh by the envelope makes the distortion follow the level, so quiet and
        // loud passages gain similar harmonics. The envelope test above keeps this from dividing
        // by zero in silence.
        const float e = 1.6f * ch.envelope;
        // Subtracting h leaves only the difference the saturation made, which is then high-passed
        // and added to the shelved signal.
        const float d = std::tanh (h * 8.0f / e) * e - h;
        return s + drive * ch.highPassShelf.run (highPassShelf, d);
    }
    return s;
}

void SpectralPitchQuantizerModule::process (const StereoFrame* in, StereoFrame* out)
{
    const float mix = juce::jlimit (0.0f, 1.0f, getParamValue (pMix) / 100.0f);
    const float wetDb = getParamValue (pWetGain);
    const float wetGain = wetDb <= -100.0f ? 0.0f : std::pow (10.0f, wetDb / 20.0f) * mix;
    const float dryGain = 1.0f - mix;
    const float a = juce::jlimit (0.0f, 1.0f, getParamValue (pAir) / 100.0f);
    // The small threshold avoids recomputing coefficients for every sample. Filter states are
    // kept, so a moving knob does not restart the filters.
    if (std::abs (a - lastAir) > 0.002f)
        designAir (a);

    // The running sample count modulo 8192. The mask works only because accumulatorSize is a power
    // of two.
    const int k = (int) ((frameCount * hop + hopPos) & (accumulatorSize - 1));
    const float x[2] = { in[0].left, in[0].right };
    float y[2];
    for (int c = 0; c < 2; ++c)
    {
        // One NaN or infinity would stay in the recursive Air filters and spread through whole
        // frames, so it is replaced by silence.
        const float v = std::isfinite (x[c]) ? x[c] : 0.0f;
        const float wetIn = a == 0.0f ? v : airStage (air[c], v, a);
        // Read before the slot is overwritten: it was last written 4096 calls ago, which gives
        // exactly the delay reported as latency.
        const float dry = dryRing[c][ringPos];
        dryRing[c][ringPos] = v;
        analysisRing[c][ringPos] = wetIn;
        y[c] = wetGain * outputAccumulator[c][k] + dryGain * dry;
        // The slot must be emptied once played, because frames add into it and it comes round
        // again after 8192 samples.
        outputAccumulator[c][k] = 0.0f;
    }
    out[0].left = y[0];
    out[0].right = y[1];

    // Advancing first leaves ringPos on the oldest sample when processFrame runs.
    ringPos = (ringPos + 1) & (frameSize - 1);
    if (++hopPos < hop)
        return;
    hopPos = 0;
    processFrame();
    ++frameCount;
}

//==============================================================================
std::array<int, 12> SpectralPitchQuantizerModule::scaleMap (int root, int scale) noexcept
{
    const int mask = scaleMasks[juce::jlimit (0, 17, scale)];
    std::array<int, 12> map {};
    for (int i = 0; i < 12; ++i)
    {
        // The distance of 99 loses to any real candidate, so best stays i only if the mask is
        // empty or i itself is in the scale.
        int best = i, bestDist = 99;
        for (int d = 0; d < 12; ++d)
        {
            if ((mask & (1 << d)) == 0)
                continue;
            const int m = (root + d) % 12;
            // Wraps the distance to the short way round the octave, between -6 and 6: from B (11)
            // to C (0) is -11, which becomes 1.
            int dist = m - i < 7 ? m - i : m - i - 12;
            if (dist < -6)
                dist += 12;
            // On a tie the upward move wins. In C major, C# is one step from both C and D and goes
            // to D.
            if (std::abs (dist) < std::abs (bestDist) || (std::abs (dist) == std::abs (bestDist) && bestDist < dist))
            {
                best = m;
                bestDist = dist;
            }
        }
        map[(size_t) i] = best;
    }
    return map;
}

void SpectralPitchQuantizerModule::applyScale()
{
    // Writes through the base class, so these map changes do not come back as user edits; the flag
    // covers calls that reach the override anyway.
    const auto map = scaleMap (roundedIndex (knobs[pRoot], 11), roundedIndex (knobs[pScale], 17));
    applyingScale = true;
    for (int i = 0; i < 12; ++i)
        SynthModule::setParameter ("map" + juce::String (i), (float) map[(size_t) i]);
    applyingScale = false;
}

void SpectralPitchQuantizerModule::setParameter (const juce::String& id, float value)
{
    const bool wasApplying = applyingScale;
    SynthModule::setParameter (id, value);
    // Until the parameter list is filled up to pSnap, the root, scale and map entries cannot be
    // read.
    if (wasApplying || knobs.size() <= (size_t) pSnap)
        return;

    const int scale = roundedIndex (knobs[pScale], 17);
    if (id == "root" || id == "scale")
    {
        // Choosing Custom leaves the map as it stands, so a preset can serve as the starting point
        // for edits.
        if (scale != 0)
            applyScale();
    }
    else if (id.startsWith ("map") && scale != 0)
    {
        // Compares the whole map, so setting an entry to the value the preset already gives it
        // keeps the scale name. The first difference switches to Custom without touching the map.
        const auto map = scaleMap (roundedIndex (knobs[pRoot], 11), scale);
        for (int i = 0; i < 12; ++i)
            if (roundedIndex (knobs[(size_t) (pMap0 + i)], 11) != map[(size_t) i])
            {
                SynthModule::setParameter ("scale", 0.0f);
                break;
            }
    }
}

std::unique_ptr<juce::Component> SpectralPitchQuantizerModule::createExtraContentComponent()
{
    return std::make_unique<SpectralPitchQuantizerPanel> (*this);
}

BRIMVALE_REGISTER_MODULE (SpectralPitchQuantizerModule, makeSpectralPitchQuantizerInfo)
} // namespace brimvale
