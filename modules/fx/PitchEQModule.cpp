/*
 * Runs the signal through a series of narrow bells, up to two per MIDI note, that dampen the
 * unselected pitch classes and can boost the selected ones. setParameter() and prepare() only
 * raise a request; beginBlock() takes it, or notices a changed key mask, and lets rebuildFilters()
 * choose the bells that process() then applies sample by sample. getFilterResponse() designs its
 * own bells from the knob positions and leaves the running bank alone.
 */
#include "modules/fx/PitchEQModule.h"
#include "engine/Microtuning.h"
#include "engine/ModuleRegistry.h"
#include "engine/NoteNames.h"

namespace brimvale
{
using namespace filtermath;

namespace
{
enum Param
{
    pDampen,
    pWidth,
    pBoost,
    pRangeLo,
    pRangeHi,
    pGain
};

// "C-1" for note 0 up to "G9" for note 127 (note 60 is "C4").
juce::StringArray midiNoteNames()
{
    juce::StringArray result;
    for (int n = 0; n < PitchEQModule::numNotes; ++n)
        result.add (getMidiNoteName (n));
    return result;
}

// The bank sits on the running tuning's frequencies.
double noteFrequency (int note) noexcept { return noteToFrequency ((double) note); }

// Falls from 4 semitones at Width 0 through about 0.2 at 0.5 to about 0.01 at 1, so a higher
// setting makes narrower bells.
double bellWidth (float width) noexcept { return 4.0 * std::exp (-6.0 * juce::jlimit (0.0, 1.0, (double) width)); }

// One bell cuts by at most 32 dB: -24 dB takes one bell, -48 dB becomes two of -24 dB.
int cutCount (double dampen) noexcept { return juce::jlimit (1, 2, (int) std::ceil (std::abs (dampen) / 32.0)); }

struct Bank
{
    double dampen, boost, width;
    int low, high;
    int keys;
};

Bank bankSettings (float dampen, float width, float boost, float lo, float hi, int keys) noexcept
{
    Bank b;
    b.dampen = dampen;
    b.boost = boost;
    b.width = bellWidth (width);
    b.low = juce::jlimit (0, 127, (int) lo);
    b.high = juce::jlimit (0, 127, (int) hi);
    // Lo may be set above Hi. Swapping them keeps low <= high, which the range tests and loops
    // rely on.
    if (b.high < b.low)
        std::swap (b.low, b.high);
    b.keys = keys;
    return b;
}
} // namespace

static ModuleInfo makePitchEQInfo()
{
    ModuleInfo m;
    m.id = "fx.pitcheq";
    m.name = "Pitch Lock Filter";
    m.description =
        "Pick note classes on the little keyboard and every note in the Lo..Hi range that is NOT selected gets "
        "dampened, while selected ones can be boosted - the signal is musically re-tuned toward the chosen "
        "pitch classes. With no keys selected it passes through. Modulation is the other way round from what "
        "you would expect here: Dampen, Width and Boost refuse mod cables (they'd rebuild all 128 filters), "
        "but the KEYS accept them - drop a cable on a key and an LFO or DAW Mod switches that note class on "
        "and off.";
    m.category = filters;
    m.sortOrder = 3;
    m.ports = { PortInfo::audioIn ("audioIn", "Audio In"), PortInfo::audioOut ("audioOut", "Audio Out") };

    auto fixed = [] (ParamInfo p) {
        p.modulatable = false;
        return p;
    };
    m.params.push_back (fixed (ParamInfo ("dampen", "Dampen", -64.0f, 0.0f, -24.0f, 0, "dB")));
    m.params.push_back (fixed (ParamInfo ("width", "Width", 0.0f, 1.0f, 0.5f, 0)));
    m.params.push_back (fixed (ParamInfo ("boost", "Boost", 0.0f, 24.0f, 0.0f, 0, "dB")));
    const auto names = midiNoteNames();
    m.params.push_back (ParamInfo::makeStepped ("rangeLo", "Lo", names, 36, 1));
    m.params.push_back (ParamInfo::makeStepped ("rangeHi", "Hi", names, 96, 1));
    m.params.push_back (ParamInfo ("gain", "Gain", -12.0f, 12.0f, 0.0f, 1, "dB"));
    // The keys have to start at index firstKeyParam, right after the six parameters above, and
    // their ids have to match the ones keyId() builds for the keyboard.
    for (int k = 0; k < 12; ++k)
    {
        ParamInfo key ("nc" + juce::String (k), "NC" + juce::String (k), 0.0f, 1.0f, 0.0f, 9, {}, false, 1.0f);
        key.hidden = true;
        key.modulatableWhenHidden = true;
        m.params.push_back (key);
    }
    return m;
}

PitchEQModule::~PitchEQModule() = default;

PitchEQModule::Coefficients PitchEQModule::designPitchBell (double frequency, double sr, double gainDb,
                                                            double widthSemitones) noexcept
{
    // Half the gain goes into the numerator and half into the denominator, so a is the square root
    // of the centre gain: -24 dB gives a = 0.251, and a * a = 0.063 is the full cut.
    const double a = std::pow (10.0, gainDb / 40.0);
    // These limits keep w0 between 0 and pi, so that sin(w0), a divisor below, stays above zero.
    const double f = frequency < 20.0 ? 20.0 : std::min (frequency, 0.45 * sr);
    const double w0 = 2.0 * pi * f / sr;
    const double bandwidth = std::max (widthSemitones / 12.0, 0.005);
    const double alpha = std::sin (w0) * std::sinh (std::log (2.0) / 2.0 * bandwidth * w0 / std::sin (w0));
    const double d = 1.0 + alpha / a;
    Coefficients c;
    c.b0 = (1.0 + alpha * a) / d;
    c.b1 = -2.0 * std::cos (w0) / d;
    c.b2 = (1.0 - alpha * a) / d;
    c.a1 = c.b1;
    c.a2 = (1.0 - alpha / a) / d;
    return c;
}

const PitchEQModule::Coefficients* PitchEQModule::cachedDesigns (DesignCache& cache, double gainDb,
                                                                 double width) noexcept
{
    // With an unchanged shape, only notes whose tuned frequency moved are designed again. The
    // returned pointer leads into the cache, so a later redesign changes what it shows.
    const bool sameShape = cache.valid && cache.gainDb == gainDb && cache.width == width && cache.rate == sampleRate;
    for (int j = 0; j < numNotes; ++j)
    {
        const double f = noteFrequency (j);
        if (! sameShape || f != cache.frequencies[j])
        {
            cache.bells[j] = designPitchBell (f, sampleRate, gainDb, width);
            cache.frequencies[j] = f;
        }
    }
    cache.gainDb = gainDb;
    cache.width = width;
    cache.rate = sampleRate;
    cache.valid = true;
    return cache.bells;
}

void PitchEQModule::rebuildFilters() noexcept
{
    int keys = 0;
    for (int k = 0; k < 12; ++k)
        if (getParamValue (firstKeyParam + k) > 0.5f)
            keys |= 1 << k;

    const auto b = bankSettings (getParamValue (pDampen), getParamValue (pWidth), getParamValue (pBoost),
                                 getParamValue (pRangeLo), getParamValue (pRangeHi), keys);
    builtLow = b.low;
    builtHigh = b.high;

    const double d = std::max (b.dampen, -64.0);
    const int cuts = cutCount (d);
    // Without a selected key neither kind of bell is used; otherwise each note in range would
    // count as unselected and be cut.
    const bool cutting = keys != 0 && b.dampen < -0.01;
    const bool lifting = keys != 0 && b.boost > 0.01;
    // Cut and lift have different gains. In one shared cache they would push each other's designs
    // out on each rebuild that uses both.
    const Coefficients* cutBells = cutting ? cachedDesigns (cutCache, d / cuts, b.width) : nullptr;
    const Coefficients* liftBells = lifting ? cachedDesigns (liftCache, b.boost, b.width) : nullptr;

    active = false;
    for (int j = 0; j < numNotes; ++j)
    {
        auto& note = notes[j];
        const bool inRange = j >= b.low && j <= b.high;
        // Example: classes 0, 4 and 7 give keys = 145. Note 64 is class 4, whose bit is set; note
        // 62 is class 2, whose bit is not, so it gets the cut.
        const bool selected = ((keys >> (j % 12)) & 1) != 0;
        note.cuts = 0;
        note.lifting = false;
        if (cutting && inRange && ! selected)
        {
            note.cuts = cuts;
            note.cut = cutBells[j];
            active = true;
        }
        else if (lifting && inRange && selected)
        {
            note.lift = liftBells[j];
            note.lifting = true;
            active = true;
        }
    }
}

void PitchEQModule::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    // The coefficients depend on the sample rate, so the next beginBlock() has to rebuild even
    // though the key mask may be the same.
    rebuildRequested.store (true);
    reset();
}

void PitchEQModule::reset()
{
    for (auto& note : cutState)
        for (auto& bell : note)
            for (auto& channel : bell)
                channel = {};
    for (auto& note : liftState)
        for (auto& channel : note)
            channel = {};
}

void PitchEQModule::setParameter (const juce::String& id, float value)
{
    // The value goes in before the request. The other way round, beginBlock() could take the
    // request and rebuild from the old value.
    SynthModule::setParameter (id, value);
    rebuildRequested.store (true);
}

void PitchEQModule::beginBlock()
{
    if (getNumParams() < firstKeyParam + 12)
        return;
    int mask = 0;
    for (int k = 0; k < 12; ++k)
        if (getParamValue (firstKeyParam + k) > 0.5f)
            mask |= 1 << k;
    // Both exchanges run before the test, so a rebuild caused by a new mask also uses up a waiting
    // request instead of repeating the work in the next block.
    const int previous = appliedMask.exchange (mask);
    const bool requested = rebuildRequested.exchange (false);
    if (requested || previous != mask)
        rebuildFilters();
}

void PitchEQModule::process (const StereoFrame* in, StereoFrame* out)
{
    const float gain = outputGain.get (getParamValue (pGain), [] (float db) { return std::pow (10.0f, db / 20.0f); });
    if (! active)
    {
        out[0] = { in[0].left * gain, in[0].right * gain };
        return;
    }

    float result[2];
    for (int c = 0; c < 2; ++c)
    {
        double x = c == 0 ? in[0].left : in[0].right;
        // The bells run in series, each fed by the one before it, over the range stored at the
        // last rebuild. Coefficients are shared by left and right, but the states are separate per
        // note, bell and channel.
        for (int j = builtLow; j <= builtHigh; ++j)
        {
            const auto& note = notes[j];
            for (int b = 0; b < note.cuts; ++b)
                x = cutState[j][b][c].process (note.cut, x);
            if (note.lifting)
                x = liftState[j][c].process (note.lift, x);
        }
        if (! std::isfinite (x))
        {
            // A non-finite value would stay in the bank: clear this channel.
            for (int j = 0; j < numNotes; ++j)
            {
                cutState[j][0][c] = cutState[j][1][c] = liftState[j][c] = {};
            }
            x = 0.0;
        }
        result[c] = (float) x * gain;
    }
    out[0] = { result[0], result[1] };
}

bool PitchEQModule::getFilterResponse (const float* frequencies, float* levels, int count)
{
    if (getNumParams() < firstKeyParam + 12)
        return false;
    int keys = 0;
    // These are knob positions, not modulated values, so the curve does not follow a cable on a
    // key as appliedMask does.
    for (int k = 0; k < 12; ++k)
        if (knobs[(size_t) (firstKeyParam + k)] > 0.5f)
            keys |= 1 << k;
    const auto b = bankSettings (knobs[pDampen], knobs[pWidth], knobs[pBoost], knobs[pRangeLo], knobs[pRangeHi], keys);

    std::vector<Coefficients> bells;
    if (keys != 0)
    {
        const double d = std::max (b.dampen, -64.0);
        const int cuts = cutCount (d);
        for (int j = b.low; j <= b.high; ++j)
        {
            const bool selected = ((keys >> (j % 12)) & 1) != 0;
            if (! selected && b.dampen < -0.01)
                for (int n = 0; n < cuts; ++n)
                    bells.push_back (designPitchBell (noteFrequency (j), sampleRate, d / cuts, b.width));
            else if (selected && b.boost > 0.01)
                bells.push_back (designPitchBell (noteFrequency (j), sampleRate, b.boost, b.width));
        }
    }

    const double gain = std::pow (10.0, knobs[pGain] / 20.0);
    // For filters in series the magnitudes multiply, so the product over the bells, starting from
    // the output gain, is the response of the whole bank.
    for (int i = 0; i < count; ++i)
    {
        const double w = 2.0 * pi * frequencies[i] / sampleRate;
        double magnitude = gain;
        for (auto& bell : bells)
            magnitude *= std::abs (bell.response (w));
        levels[i] = levelDb (magnitude);
    }
    return true;
}

std::unique_ptr<juce::Component> PitchEQModule::createExtraContentComponent()
{
    return std::make_unique<PitchEQKeyboard> (*this);
}

BRIMVALE_REGISTER_MODULE (PitchEQModule, makePitchEQInfo)

} // namespace brimvale
