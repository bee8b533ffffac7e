/*
 * Sweeps a band-pass filter over stereo or mono audio in steps tied to the beat, then distorts,
 * pans and echoes the band before mixing it with the dry signal. A layout built once gives the
 * parameters their order, and the constructor caches pointers in that order so that the audio code
 * reads them by index. prepareToPlay must size the delay lines before normal processing. In a
 * block, MIDI and parameters are read first, then the lock list is rebuilt if needed, and the
 * sample loop runs on values fixed for that block. Filter state, glides, echo lines and
 * free-running phase carry over between blocks.
 */
#include "hosted/swayband/SwaybandProcessor.h"

#include "engine/NoteNames.h"
#include "engine/RawNoteEvent.h"
#include "hosted/swayband/SwaybandEditor.h"
#include "hosting/FiniteParameterValues.h"
#include "modules/fx/DelayLine.h"

#include <cmath>

namespace brvl_swayband
{
namespace
{
constexpr double pi = juce::MathConstants<double>::pi;
constexpr int lockNoteCount = 136;

// Must stay the inverse of the 0.01 typed scale given to the percent parameters: 0.35 shows as "35
// %", and a typed 35 becomes 0.35.
juce::String percentText (float v, int) { return juce::String (juce::roundToInt (100.0f * v)) + " %"; }
juce::String frequencyText (float v, int)
{
    return v < 1000.0f ? juce::String (juce::roundToInt (v)) + " Hz" : juce::String (v / 1000.0f, 2) + " kHz";
}
juce::String centsText (float v, int) { return juce::String (juce::roundToInt (v)) + " ct"; }
juce::String octavesText (float v, int) { return juce::String (v, 2) + " oct"; }
juce::String hertzText (float v, int) { return juce::String (v, 2) + " Hz"; }

// A typed value as JUCE reads it (its leading number, 0 for none), taken in
// the unit its text shows ("35 %" is 0.35, "4.00 kHz" 4000), so that what a
// parameter writes reads back as its value; a text that reads as not a
// number keeps the value the parameter holds (a NaN passes every clamp),
// while an infinity is clamped by the range like any number past it.
std::function<float (const juce::String&)> typedValue (std::function<float()> current, float scale, bool kilo)
{
    // Without a "k" the number is taken as hertz, so "4k" gives 4000 and "400" gives 400. A
    // missing reader makes a NaN fall back to 0.
    return [current = std::move (current), scale, kilo] (const juce::String& text) {
        float v = text.getFloatValue() * scale;
        if (kilo && text.containsIgnoreCase ("k"))
            v *= 1000.0f;
        if (! std::isnan (v))
            return v;
        return current != nullptr ? current() : 0.0f;
    };
}

// One row of the float table. typedScale and kilo must undo what the text function does to the
// value, or a displayed text would not read back correctly.
struct FloatSpec
{
    const char* id;
    const char* name;
    float start, end, skew, defaultValue;
    juce::String (*text) (float, int);
    float typedScale;
    bool kilo;
};
} // namespace

// Length of one modulation step in quarter-note beats, in the order of the "speed" choices. Index
// 7 ("1/8") is 0.5 beat, or 0.25 s at 120 BPM; a bar counts as 4 beats whatever the time
// signature.
double cycleBeatsForSpeed (int index) noexcept
{
    static constexpr double beats[12] = { 16.0, 8.0, 4.0, 2.0, 1.5, 1.0, 0.75, 0.5, 1.0 / 3.0, 0.25, 1.0 / 6.0, 0.125 };
    return beats[juce::jlimit (0, 11, index)];
}

// Echo time in quarter-note beats, in the order of the "delaySpeed" choices, which run from short
// to long, opposite to "speed". Index 5 ("1/8.") is 0.75 beat, or 375 ms at 120 BPM.
double delayBeatsForSpeed (int index) noexcept
{
    static constexpr double beats[10] = { 0.125, 1.0 / 6.0, 0.25, 1.0 / 3.0, 0.5, 0.75, 1.0, 1.5, 2.0, 4.0 };
    return beats[juce::jlimit (0, 9, index)];
}

// A repeatable pseudo-random value from 0 to just under 1. It keeps no state, so the same step and
// seed give the same value after a loop or a relocation of the transport.
float stepHash (double x) noexcept
{
    const double s = std::sin (12.9898 * x) * 43758.5453;
    // A value a hair below 1 can round up to 1 in single precision.
    return std::min ((float) (s - std::floor (s)), 0.99999994f);
}

// Fills out with the equal-tempered notes between lo and hi, in ascending order. Bit 0 of
// pitchClasses is C and bit 9 is A, as note 69 is 440 Hz and 69 % 12 is 9. Note 135, the last one
// tried, is about 19912 Hz, the highest below the 20 kHz parameter limit. The result is empty when
// the range holds no chosen note.
void collectLockFrequencies (float lo, float hi, int pitchClasses, std::vector<float>& out)
{
    out.clear();
    for (int n = 0; n < lockNoteCount; ++n)
        if ((pitchClasses >> (n % 12)) & 1)
        {
            const float f = 440.0f * std::pow (2.0f, (float) (n - 69) / 12.0f);
            if (lo <= f && f <= hi)
                out.push_back (f);
        }
}

namespace
{
// Builds the parameters in the order the constructor indexes them, so moving a line here shifts
// what read() returns for later indices. currentValue may be empty; it is only kept for later text
// conversion and is not called here.
juce::AudioProcessorValueTreeState::ParameterLayout
makeLayout (const std::function<float (const juce::String&)>& currentValue)
{
    using Float = juce::AudioParameterFloat;
    using Choice = juce::AudioParameterChoice;
    using Bool = juce::AudioParameterBool;
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    auto addFloat = [&] (const FloatSpec& s) {
        const juce::String id = s.id;
        // Copies the reader and the id into the closure, because both must outlive this call while
        // the parameter exists.
        auto current = currentValue != nullptr ? std::function<float()> ([currentValue, id] { return currentValue (id); })
                                               : std::function<float()>();
        auto attributes = juce::AudioParameterFloatAttributes()
                              .withStringFromValueFunction (s.text)
                              .withValueFromStringFunction (typedValue (std::move (current), s.typedScale, s.kilo));
        // An interval of 0 leaves the value continuous. A skew below 1 gives low values more knob
        // travel: with 0.25, the middle of the 20 to 20000 Hz limits is 20 + 19980 * 0.0625, about
        // 1269 Hz.
        layout.add (std::make_unique<Float> (juce::ParameterID { id, 1 }, s.name,
                                             juce::NormalisableRange<float> (s.start, s.end, 0.0f, s.skew),
                                             s.defaultValue, attributes));
    };
    auto addChoice = [&] (const char* id, const char* name, juce::StringArray options, int defaultIndex) {
        layout.add (std::make_unique<Choice> (juce::ParameterID { id, 1 }, name, std::move (options), defaultIndex));
    };

    addFloat ({ "volDry", "Vol Dry", 0.0f, 1.5f, 1.0f, 0.0f, percentText, 0.01f, false });
    addFloat ({ "volWet", "Vol Wet", 0.0f, 2.0f, 1.0f, 1.0f, percentText, 0.01f, false });
    addFloat ({ "lowLimit", "Low Limit", 20.0f, 20000.0f, 0.25f, 200.0f, frequencyText, 1.0f, true });
    addFloat ({ "highLimit", "High Limit", 20.0f, 20000.0f, 0.25f, 4000.0f, frequencyText, 1.0f, true });
    addFloat ({ "fine", "Fine", -100.0f, 100.0f, 1.0f, 0.0f, centsText, 1.0f, false });
    // The order must match the table in cycleBeatsForSpeed.
    addChoice ("speed", "Speed",
               { "4 bars", "2 bars", "1 bar", "1/2", "1/4.", "1/4", "1/8.", "1/8", "1/8T", "1/16", "1/16T", "1/32" }, 7);
    // The index is the shape number that processBlock switches on, so the order here and the cases
    // there must change together.
    addChoice ("modType", "Mod Type",
               { "Random", "Smooth Random", "Sine", "Triangle", "Saw Up", "Saw Down", "Steps Up", "Steps Down" }, 0);
    addFloat ({ "bandwidth", "Bandwidth", 0.03f, 3.0f, 0.45f, 0.35f, octavesText, 1.0f, false });
    addFloat ({ "strength", "Strength", 0.0f, 1.0f, 1.0f, 1.0f, percentText, 0.01f, false });
    addFloat ({ "dist", "Dist", 0.0f, 1.0f, 1.0f, 0.0f, percentText, 0.01f, false });
    // The order must match the table in delayBeatsForSpeed.
    addChoice ("delaySpeed", "Delay Speed", { "1/32", "1/16T", "1/16", "1/8T", "1/8", "1/8.", "1/4", "1/4.", "1/2", "1 bar" },
               5);
    addFloat ({ "delayVol", "Delay Vol", 0.0f, 1.0f, 1.0f, 0.0f, percentText, 0.01f, false });
    addFloat ({ "autopan", "Autopan", 0.0f, 1.0f, 1.0f, 0.3f, percentText, 0.01f, false });
    addFloat ({ "skewSpeed", "Skew Speed", 0.02f, 8.0f, 0.4f, 0.25f, hertzText, 1.0f, false });
    addFloat ({ "skewAmt", "Skew Amt", 0.0f, 1.0f, 1.0f, 0.0f, percentText, 0.01f, false });
    layout.add (std::make_unique<Bool> (juce::ParameterID { "noteLock", 1 }, "Note Lock", false));
    layout.add (std::make_unique<Bool> (juce::ParameterID { "midiLock", 1 }, "Lock to Midi In", false));
    layout.add (std::make_unique<juce::AudioParameterInt> (juce::ParameterID { "seed", 1 }, "Seed", 0, 999, 0));
    // The twelve toggles must stay consecutive, since processBlock reads them as note0 + i and
    // makes i the bit number. C and G start switched on.
    for (int i = 0; i < 12; ++i)
        layout.add (std::make_unique<Bool> (juce::ParameterID { "note" + juce::String (i), 1 },
                                            "Note " + juce::String (getPitchClassName (i)), i == 0 || i == 7));
    return layout;
}
} // namespace

juce::AudioProcessorValueTreeState::ParameterLayout SwaybandAudioProcessor::createParameterLayout()
{
    return makeLayout ({});
}

// The reader passed to makeLayout refers to the parameter tree while that tree is still being
// constructed. This works because it looks the tree up only when it is called to convert a text.
SwaybandAudioProcessor::SwaybandAudioProcessor()
    : ParameterTreeEffect (brimvale::plugins::LeftOutParameters::takeDefault),
      parameters (*this, nullptr, "Swayband", makeLayout ([this] (const juce::String& id) {
          const auto* v = parameters.getRawParameterValue (id);
          return v != nullptr ? v->load() : 0.0f;
      }))
{
    // Stores the raw value pointers in layout order, which avoids lookups by string id on the
    // audio thread.
    int i = 0;
    for (auto* p : getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p); ranged != nullptr && i < numParameters)
        {
            raw[(size_t) i] = parameters.getRawParameterValue (ranged->paramID);
            // getDefaultValue is normalised to 0..1, so it is converted to the parameter's own
            // unit to match the raw value it stands beside.
            defaults[(size_t) i] = ranged->convertFrom0to1 (ranged->getDefaultValue());
            ++i;
        }
    jassert (i == numParameters);
    // Reserves room for the longest possible list, which lets the audio thread refill it later.
    lockFrequencies.reserve ((size_t) lockNoteCount);
    // Keeps the lines non-empty until prepareToPlay, as processBlock writes at writeIndex before
    // it wraps the index.
    for (auto& line : delayLines)
        line.assign (8, 0.0f);
}

SwaybandAudioProcessor::~SwaybandAudioProcessor() = default;

float SwaybandAudioProcessor::read (int index) const noexcept
{
    return brimvale::plugins::readFinite (raw[(size_t) index], defaults[(size_t) index]);
}

void SwaybandAudioProcessor::prepareToPlay (double newSampleRate, int)
{
    sampleRate = newSampleRate > 0.0 && std::isfinite (newSampleRate) ? newSampleRate : 44100.0;
    for (int c = 0; c < 2; ++c)
        ic1[c] = ic2[c] = 0.0f;
    // Leaves half a second and 8 samples beyond the 4 s limit put on the echo time in
    // processBlock. At 48 kHz this is 216008 samples.
    const size_t length = (size_t) (4.5 * sampleRate) + 8;
    for (auto& line : delayLines)
    {
        if (line.size() != length)
            line.assign (length, 0.0f);
        else
            std::fill (line.begin(), line.end(), 0.0f);
    }
    writeIndex = 0;
    // A negative value means no position is expected, so the first synced block takes its phase
    // from the host.
    expectedPpq = -1.0;
    freeTime = 0.0;
    phase = 0.0;
}

// Applies the whole block's events before any audio is made, so event positions inside the block
// do not matter and a note pressed and released within one block does not count as held. heldNotes
// persists between calls.
void SwaybandAudioProcessor::readMidi (const juce::MidiBuffer& midi) noexcept
{
    for (const auto event : midi)
    {
        const auto e = brimvale::readRawNoteEvent (event.data, event.numBytes);
        if (e.kind == brimvale::RawNoteEvent::noteOn)
            heldNotes[(size_t) e.note] = true;
        else if (e.kind == brimvale::RawNoteEvent::noteOff)
            heldNotes[(size_t) e.note] = false;
        else if (e.kind == brimvale::RawNoteEvent::allNotesOff)
            heldNotes.fill (false);
    }
    // Folds octaves together: notes 60, 67 and 72 set bits 0, 7 and 0 again, giving 129.
    int held = 0;
    for (int n = 0; n < 128; ++n)
        if (heldNotes[(size_t) n])
            held |= 1 << (n % 12);
    heldPitchClasses.exchange (held);
}

// Refills the lock list only when the ordered range or the note set has changed, so steady
// settings cost three comparisons a block. Fine tuning is applied after the choice of note and so
// is not part of the key.
void SwaybandAudioProcessor::rebuildLockFrequencies (float lo, float hi, int set)
{
    if (lo == lockLo && hi == lockHi && set == lockSet)
        return;
    lockLo = lo;
    lockHi = hi;
    lockSet = set;
    // The list was reserved for all 136 notes: no allocation here.
    collectLockFrequencies (lo, hi, set, lockFrequencies);
}

void SwaybandAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    juce::ScopedNoDenormals noDenormals;
    const int channels = std::min (buffer.getNumChannels(), 2);
    const int n = buffer.getNumSamples();

    // Comes before the early return so that key presses and releases are kept even when the host
    // sends an empty audio block.
    readMidi (midi);
    const int held = heldPitchClasses.load (std::memory_order_relaxed);
    if (channels <= 0 || n <= 0)
        return;

    // 120 BPM serves when the host gives no usable tempo. A stopped host still supplies its tempo,
    // but only a playing one supplies the position.
    double bpm = 120.0, ppq = 0.0;
    bool synced = false;
    if (auto* head = getPlayHead())
        if (auto position = head->getPosition())
        {
            if (auto b = position->getBpm(); b && *b > 0.0 && std::isfinite (*b))
                bpm = *b;
            if (auto q = position->getPpqPosition(); position->getIsPlaying() && q && std::isfinite (*q))
            {
                ppq = *q;
                synced = true;
            }
        }

    const float lowValue = read (lowLimit), highValue = read (highLimit);
    // Sorting lets the two limit knobs cross without turning the range inside out.
    const float lo = std::min (lowValue, highValue), hi = std::max (lowValue, highValue);
    const float fineRatio = std::pow (2.0f, read (fine) / 1200.0f);
    const int shape = (int) read (modType);
    const double beats = cycleBeatsForSpeed ((int) read (speed));
    const double cycleRate = bpm / 60.0 / beats;
    const double skewAmount = read (skewAmt), skewRate = read (skewSpeed);
    // Moves the steps to another stretch of the hash for a different seed: seed 2 gives 203.
    // Without the added 1, step 0 of seed 0 would hash to exactly 0.
    const double seedOffset = 101.0 * (double) (int) read (seed) + 1.0;
    const float strengthValue = read (strength), autopanValue = read (autopan);

    int set = 0;
    for (int i = 0; i < 12; ++i)
        if (read (note0 + i) > 0.5f)
            set |= 1 << i;
    // Held keys replace the note toggles and lock the band even with Note Lock off. With no key
    // held, the toggles and Note Lock decide again.
    const bool midiLocking = read (midiLock) > 0.5f && held != 0;
    if (midiLocking)
        set = held;
    bool locked = false;
    if ((read (noteLock) > 0.5f || midiLocking) && set != 0)
    {
        rebuildLockFrequencies (lo, hi, set);
        // A range too narrow to hold a chosen note leaves the band unlocked and sweeping freely.
        locked = ! lockFrequencies.empty();
    }
    // May count an older list when locked is false, so it must only be used behind a check of
    // locked.
    const int lockCount = (int) lockFrequencies.size();

    const float p2 = std::pow (2.0f, read (bandwidth));
    // Turns a width in octaves into the filter's damping, 1/Q. One octave gives p2 = 2 and k =
    // 0.707, a Q of about 1.41.
    const float k = (p2 - 1.0f) / std::sqrt (p2);
    const float distValue = read (dist);
    const float drive = 1.0f + 14.0f * distValue;
    // Divides by the curve's value at 1, so a full-scale input still comes out at 1 however hard
    // it is driven.
    const float driveNorm = 1.0f / std::tanh (drive);

    const float sr = (float) sampleRate;
    // The lower bound keeps the echo at least one sample behind the write position; the upper
    // keeps it inside the line. Four beats at 30 BPM would last 8 s and are held to 4 s.
    const double echoTarget = juce::jlimit (1.0, 4.0 * sampleRate,
                                            delayBeatsForSpeed ((int) read (delaySpeed)) * 60.0 / bpm * sampleRate);
    const float echoVol = read (delayVol);
    // Runs from 0.3 to 0.65, and the cross-mix weights below add up to 1, so repeats die away.
    const float feedback = 0.3f + 0.35f * echoVol;

    // The sweep is linear in log frequency, making equal movements equal intervals: halfway
    // between 200 and 4000 Hz is about 894 Hz. Keeping the upper end slightly above the lower
    // avoids a zero-width range.
    const float lnLo = std::log (lo), lnHi = std::log (std::max (hi, 1.001f * lo));
    // One-pole glides with time constants of 4 ms for the centre, 30 ms for the pan and 80 ms for
    // the echo time, scaled to the sample rate.
    const float centreCoef = 1.0f - std::exp (-1.0f / (sr * 0.004f));
    const float panCoef = 1.0f - std::exp (-1.0f / (sr * 0.03f));
    const double echoCoef = 1.0 - std::exp (-1.0 / (sampleRate * 0.08));

    // Realigns the phase when playback starts or the host jumps by more than 0.05 beat, such as at
    // a loop point. Synced samples take their position from the host directly; this phase is where
    // the free run continues once the transport stops.
    if (synced && (expectedPpq < 0.0 || std::abs (ppq - expectedPpq) > 0.05))
        phase = ppq / beats;

    const float wetGain = read (volWet), dryGain = read (volDry);
    const int length = (int) delayLines[0].size();
    float* left = buffer.getWritePointer (0);
    float* right = channels > 1 ? buffer.getWritePointer (1) : nullptr;
    float target = lastTarget;

    for (int i = 0; i < n; ++i)
    {
        double t, u;
        if (synced)
        {
            const double q = ppq + ((double) i / sampleRate) * bpm / 60.0;
            t = q * 60.0 / bpm;
            u = q / beats;
        }
        else
        {
            t = freeTime;
            u = phase;
        }
        // Shifts the position by up to 0.45 of a step either way, so step changes come early or
        // late in a slow or fast wobble around the beat.
        const double v = u + std::sin (2.0 * pi * skewRate * t) * (0.45 * skewAmount);
        // floor rather than truncation keeps pre-roll positions right: v = -0.25 gives step -1 and
        // 0.75 within it.
        const double step = std::floor (v);
        const float inStep = (float) (v - step);

        float shapeValue;
        switch (shape)
        {
            case 1:
            {
                const float a = stepHash (step + seedOffset), b = stepHash (step + 1.0 + seedOffset);
                // Eases from this step's random value to the next one's. The end of a step equals
                // the start of the following step, so the curve has no jump.
                shapeValue = a + (3.0f - 2.0f * inStep) * inStep * inStep * (b - a);
                break;
            }
            case 2: shapeValue = 0.5f + 0.5f * (float) std::sin (2.0 * pi * v); break;
            case 3: shapeValue = 1.0f - std::abs (2.0f * inStep - 1.0f); break;
            case 4: shapeValue = inStep; break;
            case 5: shapeValue = 1.0f - inStep; break;
            case 6:
            case 7:
            {
                const int c = locked ? lockCount : 8;
                // fmod keeps the sign of step, so step -1 of 8 comes out as -1 and is then moved
                // to 7.
                int j = (int) std::fmod (step, (double) c);
                if (j < 0)
                    j += c;
                if (shape == 7)
                    j = c - 1 - j;
                // A single step has no span to divide by and sits in the middle.
                shapeValue = c < 2 ? 0.5f : (float) j / (float) (c - 1);
                break;
            }
            default: shapeValue = stepHash (step + seedOffset); break;
        }
        // Strength shrinks the movement around the middle of the range: a shape value of 1 at
        // strength 0.5 becomes 0.75, and strength 0 holds the band at the centre.
        const float z = 0.5f + strengthValue * (shapeValue - 0.5f);

        if (! locked)
            target = std::exp (lnLo + z * (lnHi - lnLo));
        else if (shape == 0 || shape < 0 || shape > 7)
            target = lockFrequencies[(size_t) juce::jlimit (0, lockCount - 1, (int) ((float) lockCount * z))];
        else
        {
            // Moving shapes snap to the closest note by musical interval, hence the distance in
            // logarithms. The random shape above picks by list position instead, which favours no
            // note for having wider gaps around it. On a tie the lower note stays, as the list
            // ascends.
            const float g = std::exp (lnLo + z * (lnHi - lnLo));
            target = lockFrequencies[0];
            float best = std::abs (std::log (target / g));
            for (int e = 1; e < lockCount; ++e)
                if (const float d = std::abs (std::log (lockFrequencies[(size_t) e] / g)); d < best)
                {
                    best = d;
                    target = lockFrequencies[(size_t) e];
                }
        }
        // Applied after the lock, so it detunes locked notes too.
        target *= fineRatio;
        logCentre += centreCoef * (std::log (target) - logCentre);

        // The hash depends on the step alone, so the pan target holds for a whole step. The
        // different multiplier and offset keep it from copying the frequency sequence.
        const float panTarget = autopanValue * (2.0f * stepHash (1.618 * step + seedOffset + 7777.0) - 1.0f);
        pan += panCoef * (panTarget - pan);

        // Keeps the tangent below away from half the sample rate, where it grows without limit. At
        // 48 kHz the ceiling is 21600 Hz.
        const float fc = juce::jlimit (10.0f, 0.45f * sr, std::exp (logCentre));
        const float g = (float) std::tan (pi * fc / sr);

        // A sample that is not a number counts as silence: nothing here may
        // keep it.
        const float xL = std::isfinite (left[i]) ? left[i] : 0.0f;
        const float xR = right != nullptr ? (std::isfinite (right[i]) ? right[i] : 0.0f) : xL;
        float y[2];
        const float x[2] = { xL, xR };
        for (int c = 0; c < (right != nullptr ? 2 : 1); ++c)
        {
            // Saved first because svfStep overwrites the integrator, and the band output needs its
            // value from both sides of the step.
            const float before = ic1[c];
            brimvale::fxdsp::svfStep (ic1[c], ic2[c], x[c], g, k);
            // The band output is the first integrator's midpoint.
            float band = k * 0.5f * (before + ic1[c]);
            // Clearing the integrators matters as much as muting the sample: a NaN left in them
            // would feed into every later output.
            if (! (std::isfinite (ic1[c]) && std::isfinite (ic2[c]) && std::isfinite (band)))
            {
                ic1[c] = ic2[c] = 0.0f;
                band = 0.0f;
            }
            if (distValue > 0.001f)
                band = std::tanh (band * drive) * driveNorm;
            y[c] = band;
        }
        if (right == nullptr)
            y[1] = y[0];

        // Maps pan -1..1 to an angle of 0..90 degrees. With the factor 1.414 both sides have a
        // gain of 1 at the centre, while full left gives 1.414 and 0.
        const float angle = (juce::jlimit (-1.0f, 1.0f, pan) + 1.0f) * (float) pi * 0.25f;
        float wetL = y[0] * std::cos (angle) * 1.4142135f;
        float wetR = y[1] * std::sin (angle) * 1.4142135f;

        // In double precision: a single-precision glide stalls once its step
        // is below half a float step, some fifteen samples short of a bar at
        // 120 BPM, and the echo stays off the beat.
        echoSamples += echoCoef * (echoTarget - echoSamples);
        auto& lineL = delayLines[0];
        auto& lineR = delayLines[1];
        // The lines store the band plus feedback before the echo is added to the output. With the
        // echo off, silence is written and the index still advances, so raising the volume later
        // finds silence for the time it was off.
        if (echoVol > 0.001f)
        {
            const float dL = brimvale::fxdsp::readLinearWrapped (lineL, writeIndex, echoSamples);
            const float dR = brimvale::fxdsp::readLinearWrapped (lineR, writeIndex, echoSamples);
            lineL[(size_t) writeIndex] = brimvale::fxdsp::finiteOrZero (wetL + feedback * (0.7f * dL + 0.3f * dR));
            lineR[(size_t) writeIndex] = brimvale::fxdsp::finiteOrZero (wetR + feedback * (0.3f * dL + 0.7f * dR));
            wetL += echoVol * dL;
            wetR += echoVol * dR;
        }
        else
            lineL[(size_t) writeIndex] = lineR[(size_t) writeIndex] = 0.0f;
        if (++writeIndex >= length)
            writeIndex = 0;

        left[i] = wetGain * wetL + dryGain * xL;
        if (right != nullptr)
            right[i] = wetGain * wetR + dryGain * xR;

        // Advances during synced playback as well, so that stopping the transport continues the
        // movement instead of restarting it.
        phase += cycleRate / sampleRate;
        freeTime += 1.0 / sampleRate;
    }

    // A NaN that reached the glides (from a state or a wild host) starts them
    // over rather than holding the band there.
    if (! std::isfinite (logCentre))
        logCentre = std::log (1000.0f);
    if (! std::isfinite (pan))
        pan = 0.0f;
    if (! std::isfinite (echoSamples))
        echoSamples = echoTarget;

    lastTarget = target;
    // Where the host should be at the next block: 512 samples at 48 kHz and 120 BPM add about
    // 0.021 beat. An unsynced block stores -1, forcing a realignment when playback resumes.
    expectedPpq = synced ? ppq + ((double) n / sampleRate) * bpm / 60.0 : -1.0;
    // Publishes the glided centre and pan, not their targets, so a reader sees the movement that
    // is heard.
    currentCentreHz.exchange (std::exp (logCentre));
    currentPan.exchange (pan);
}

// JUCE's caller takes ownership of the returned editor.
juce::AudioProcessorEditor* SwaybandAudioProcessor::createEditor() { return new SwaybandAudioProcessorEditor (*this); }
} // namespace brvl_swayband
