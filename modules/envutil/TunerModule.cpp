/*
 * Passes audio through while writing a mono mix into a ring, and shows the pitch found in the
 * newest part of that ring. On each timer tick the display copies a snapshot, skips detection when
 * it is nearly silent, looks for the repeating period, and turns the frequency into a nearest note
 * and a distance in cents. The audio side and the display share only the ring and its write index,
 * both atomic, so neither waits for the other. The display keeps the last reading through short
 * gaps and repaints only when the analysis reports a change.
 */
#include "modules/envutil/TunerModule.h"
#include "engine/ModuleRegistry.h"
#include "engine/Microtuning.h"
#include "engine/NoteNames.h"

#include <cmath>

namespace
{
ModuleInfo makeTunerInfo()
{
    ModuleInfo info;
    info.id = "util.tuner";
    info.name = "Tuner";
    info.description = "Shows the pitch of what comes into Audio In: the note, the cents it is off and the frequency, with "
                       "a needle; the audio passes straight through. Against A4 (the knob) in equal temperament, or "
                       "against the nearest key of an MTS-ESP master when one is connected. One steady note, 25 Hz to 4 kHz.";
    info.category = utilities;
    info.sortOrder = 17;
    info.ports = { PortInfo::audioIn ("audioIn", "Audio In"), PortInfo::audioOut ("audioOut", "Audio Out") };
    auto a4 = ParamInfo ("a4", "A4", 415.0f, 466.0f, 440.0f, 0, "Hz", false, 0.1f);
    a4.modulatable = false;
    info.params.push_back (a4);
    return info;
}
} // namespace

void TunerModule::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    // Samples taken at the old rate would be read as a wrong pitch at the new one, so the ring is
    // emptied.
    reset();
}

void TunerModule::reset()
{
    for (auto& v : ring)
        v.store (0.0f, std::memory_order_relaxed);
    writeIndex.store (0, std::memory_order_relaxed);
}

void TunerModule::process (const StereoFrame* in, StereoFrame* out)
{
    out[0] = in[0];
    const int w = writeIndex.load (std::memory_order_relaxed);
    ring[(size_t) w].store ((in[0].left + in[0].right) * 0.5f, std::memory_order_relaxed);
    // The index moves on after the sample is stored, so it names the next slot to write, which
    // also holds the oldest sample. The mask wraps correctly only while ringSize is a power of
    // two.
    writeIndex.store ((w + 1) & (ringSize - 1), std::memory_order_relaxed);
}

void TunerModule::copyLatest (float* destination, int count) const noexcept
{
    // A request larger than the ring is cut to ringSize, and entries of destination past that stay
    // untouched.
    count = juce::jlimit (0, ringSize, count);
    // The index is read once so the whole copy is measured from one point. With w = 10 and count =
    // 4096, the first slot is -4086 & 8191 = 4106.
    const int w = writeIndex.load (std::memory_order_relaxed);
    // Masking keeps (w - count + k) inside the ring; a plain % would go negative.
    for (int k = 0; k < count; ++k)
        destination[k] = ring[(size_t) ((w - count + k) & (ringSize - 1))].load (std::memory_order_relaxed);
}

std::unique_ptr<juce::Component> TunerModule::createExtraContentComponent()
{
    return std::make_unique<TunerDisplay> (*this);
}

//==============================================================================
namespace brimvale::envutil
{
// Compares the signal with itself shifted by each lag; the lag with the smallest normalised
// difference is the period. An empty reading, with frequency 0, means that the input was unusable
// or no lag matched well enough.
PitchReading detectPitch (const float* x, int count, double sampleRate, double minHz, double maxHz)
{
    // The negated comparisons also reject NaN, which a plain <= 0 test would let through.
    if (x == nullptr || ! (sampleRate > 0.0) || ! (minHz > 0.0) || ! (maxHz > 0.0))
        return {};
    // Lags are periods in samples, so the lowest frequency sets the longest lag. At 48 kHz with
    // 4096 samples, 25 Hz to 4 kHz gives lags 1920 down to 12. The cap at count / 2 leaves at
    // least half the samples for comparing.
    const int maxLag = std::min ((int) (sampleRate / minHz), count / 2);
    const int minLag = std::max ((int) (sampleRate / maxHz), 2);
    if (minLag >= maxLag)
        return {};

    // One window length for all lags keeps their sums comparable, and the furthest read, x[window
    // - 1 + maxLag], is the last sample.
    const int window = count - maxLag;
    std::vector<double> d ((size_t) maxLag + 1, 0.0), s ((size_t) maxLag + 1, 1.0);
    for (int t = 1; t <= maxLag; ++t)
    {
        double sum = 0.0;
        for (int j = 0; j < window; ++j)
        {
            const float diff = x[j] - x[j + t];
            sum += (double) diff * (double) diff;
        }
        d[(size_t) t] = sum;
    }
    // Divides each difference by the mean of the differences up to that lag, so the thresholds
    // below do not depend on loudness. Differences 4, 4, 1 give 1 * 3 / 9 = 0.33 at lag 3. A zero
    // running sum, as in silence, gives 1, meaning no match.
    double running = 0.0;
    for (int t = 1; t <= maxLag; ++t)
    {
        running += d[(size_t) t];
        s[(size_t) t] = running > 0.0 ? d[(size_t) t] * t / running : 1.0;
    }

    int t = -1;
    // Takes the first dip below 0.15, not the deepest, because multiples of the period match as
    // well and would read octaves too low. The inner loop then walks down to the bottom of that
    // dip.
    for (int k = minLag; k < maxLag; ++k)
        if (s[(size_t) k] < 0.15)
        {
            t = k;
            while (t + 1 < maxLag && s[(size_t) t] > s[(size_t) t + 1])
                ++t;
            break;
        }
    // With no clear dip, the deepest lag is accepted up to 0.4; above that the sound counts as
    // having no pitch.
    if (t < 0)
    {
        double best = 1.0;
        for (int k = minLag; k < maxLag; ++k)
            if (s[(size_t) k] < best)
            {
                best = s[(size_t) k];
                t = k;
            }
        if (t < 0 || best > 0.4)
            return {};
    }

    double lag = t;
    // Fits a parabola through the minimum and its neighbours to get a fraction of a sample, which
    // matters most for high notes with short periods. Values 0.3, 0.1, 0.2 around lag 100 give 100
    // + 0.5 * 0.1 / 0.3 = 100.17. A nearly flat curve keeps the whole lag, as dividing by c would
    // blow up.
    if (t > 1 && t + 1 <= maxLag)
    {
        const double c = s[(size_t) t - 1] - 2.0 * s[(size_t) t] + s[(size_t) t + 1];
        if (std::abs (c) > 1e-12)
            lag = t + 0.5 * (s[(size_t) t - 1] - s[(size_t) t + 1]) / c;
    }
    if (! (lag > 0.0))
        return {};
    return { sampleRate / lag, 1.0 - s[(size_t) t] };
}

NoteReading nearestNote (double f, double a4, bool viaMaster)
{
    NoteReading reading;
    // Distance is measured in octaves, so an interval counts the same in low and high registers.
    // Keys without a usable frequency are skipped; if none has one, the default reading of note 69
    // at 440 Hz is returned.
    if (viaMaster)
    {
        double best = 1.0e300;
        for (int n = 0; n < 128; ++n)
        {
            const double value = noteToFrequency ((double) n);
            if (! (value > 0.0) || ! std::isfinite (value))
                continue;
            const double distance = std::abs (std::log2 (f / value));
            if (distance < best)
            {
                best = distance;
                reading = { n, value };
            }
        }
        return reading;
    }
    // For f = 262 and a4 = 440 this is 60.03, rounded to 60, whose reference is 440 * 2^(-9/12) =
    // 261.63 Hz.
    const int n = (int) std::round (69.0 + 12.0 * std::log2 (f / a4));
    return { n, a4 * std::pow (2.0, (n - 69) / 12.0) };
}

juce::String tunerNoteName (int note)
{
    // Not clamped to 0..127 like getMidiNoteName: a reading can land below
    // note 0 and names its own octave there. Floor division keeps negative notes in their octave: the cents of any
    // reading can land a note below 0, and a plain % would index out of the table.
    const int pitchClass = ((note % 12) + 12) % 12;
    // Note 69 has class 9 and octave 60 / 12 - 1 = 4; note -1 has class 11 and octave -12 / 12 - 1
    // = -2.
    const int octave = (note - pitchClass) / 12 - 1;
    return getPitchClassName (pitchClass) + juce::String (octave);
}
} // namespace brimvale::envutil

TunerDisplay::TunerDisplay (TunerModule& m) : module (&m), snapshot ((size_t) TunerModule::snapshotSize, 0.0f)
{
    startTimer (66);
}

TunerDisplay::~TunerDisplay() { stopTimer(); }

void TunerDisplay::timerCallback()
{
    if (analyseInput())
        repaint();
}

bool TunerDisplay::analyseInput()
{
    auto* m = dynamic_cast<TunerModule*> (module.get());
    if (m == nullptr)
        return false;
    m->copyLatest (snapshot.data(), (int) snapshot.size());

    float peak = 0.0f;
    for (float v : snapshot)
        peak = std::isfinite (v) ? std::max (peak, std::abs (v)) : peak;

    brimvale::envutil::PitchReading pitch;
    // At or below this peak the pitch stays at its default of 0 and counts as a miss, which also
    // saves the costly lag search.
    if (peak > 0.0001f)
        pitch = brimvale::envutil::detectPitch (snapshot.data(), (int) snapshot.size(), m->sampleRate, 25.0, 4000.0);

    if (! (pitch.frequency > 0.0) || pitch.confidence < 0.6 || ! std::isfinite (pitch.frequency))
    {
        // Four misses in a row keep the old reading so the display does not flicker; the fifth,
        // about a third of a second in, clears it. Pinning the count at 5 stops it growing, and
        // true is returned only if a reading was there to clear.
        if (++missCount > 4)
        {
            missCount = 5;
            const bool changed = frequency != 0.0;
            frequency = 0.0;
            return changed;
        }
        return false;
    }

    missCount = 0;
    frequency = pitch.frequency;
    viaMaster = hasMtsMaster();
    const auto reference = brimvale::envutil::nearestNote (frequency, m->knobs.empty() ? 440.0 : m->knobs[0], viaMaster);
    cents = 1200.0 * std::log2 (frequency / reference.referenceHz);
    // Small movements are halved to steady the needle, so 4 shown and 10 measured gives 7. A jump
    // of more than 20 cents, as on a new note, is shown at once.
    shownCents = std::abs (shownCents - cents) > 20.0 ? cents : shownCents + (cents - shownCents) / 2.0;
    noteName = brimvale::envutil::tunerNoteName (reference.note);
    return true;
}

void TunerDisplay::paint (juce::Graphics& g)
{
    const float w = (float) getWidth(), h = (float) getHeight();
    const float pw = std::max (w - 16.0f, 0.0f), hh = std::max (h - 12.0f, 0.0f);
    const float mh = std::min (hh, 30.0f), mt = hh + 6.0f - mh, th = hh - mh;
    const bool pitched = frequency > 0.0;
    // The colour follows the unsmoothed cents, while the needle and the printed number use
    // shownCents.
    const bool inTune = pitched && std::abs (cents) < 3.0;
    const auto green = juce::Colour (0xff35e08a), amber = juce::Colour (0xffffb648);
    const auto faint = juce::Colours::white.withAlpha ((juce::uint8) 76);

    g.setColour (juce::Colour (0xff121417));
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 4.0f);

    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 46));
    for (int offset = -50; offset <= 50; offset += 10)
    {
        const float tick = offset == 0 ? mh : std::abs (offset) == 50 ? 14.0f : 8.0f;
        g.fillRect (8.0f + (float) (offset + 50) * pw / 100.0f - 0.5f, mt + mh - tick, 1.0f, tick);
    }

    if (pitched)
    {
        // The scale spans -50..50 cents over pw; a reading beyond it, possible with a master
        // tuning whose keys lie far apart, rests at the end.
        const float x = 8.0f + (float) (juce::jlimit (-50.0, 50.0, shownCents) + 50.0) * pw / 100.0f;
        g.setColour (inTune ? green : amber);
        g.fillRoundedRectangle (x, mt, 4.0f, mh, 2.0f);
    }

    g.setFont (juce::Font (40.0f, juce::Font::bold));
    g.setColour (! pitched ? faint : inTune ? green : juce::Colours::white);
    g.drawText (pitched ? noteName : juce::String ("-"), juce::Rectangle<float> (8.0f, 6.0f, 0.45f * pw, th),
                juce::Justification::centred);

    g.setFont (juce::Font (15.0f, juce::Font::bold));
    g.setColour (! pitched ? faint : inTune ? green : amber);
    g.drawText (pitched ? (shownCents >= 0.0 ? "+" : "") + juce::String (shownCents, 1) + " ct" : juce::String ("no pitch"),
                juce::Rectangle<float> (8.0f + 0.45f * pw, 6.0f, 0.55f * pw, th / 2.0f), juce::Justification::centredLeft);

    g.setFont (13.0f);
    g.setColour (juce::Colour (0x1a, 0xd6, 0xec).withAlpha ((juce::uint8) (pitched ? 230 : 76)));
    if (pitched)
        g.drawText (juce::String (frequency, 2) + " Hz" + (viaMaster ? "  (MTS-ESP)" : ""),
                    juce::Rectangle<float> (8.0f + 0.45f * pw, 6.0f + th / 2.0f, 0.55f * pw, th / 2.0f),
                    juce::Justification::centredLeft);
}

BRIMVALE_REGISTER_MODULE (TunerModule, makeTunerInfo)
