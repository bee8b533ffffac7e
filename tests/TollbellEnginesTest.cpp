// Tollbell's four engines: the fitted waveguide loops, the comb loops, the
// pan laws and the note slots, then what the loops sound like.

#include "SignalTestSupport.h"
#include "TollbellTestRig.h"
#include "hosted/tollbell/CombEngines.h"
#include "hosted/tollbell/WaveguideEngines.h"

#include <gtest/gtest.h>

#include <complex>

using namespace brvl_tollbell;
using namespace TollbellTest;
using namespace brimvale::test;

TEST (TollbellEngines, DecayToLoopGainMeetsItsPiecesAt10And200)
{
    struct Case
    {
        double x, gain;
    };
    for (auto c : { Case { 10.0, 0.25544 }, Case { 100.0, 0.97204 }, Case { 200.0, 0.99320 } })
        EXPECT_NEAR (decayToLoopGain (c.x), c.gain, 5e-6) << c.x;
    for (double x : { 10.0, 200.0 })
        EXPECT_NEAR (decayToLoopGain (x - 1e-9), decayToLoopGain (x + 1e-9), 1e-8) << x;
    EXPECT_EQ (decayToLoopGain (0.0), 0.0);
    EXPECT_EQ (decayToLoopGain (-5.0), 0.0);
    EXPECT_EQ (decayToLoopGain (std::nan ("")), 0.0);
    EXPECT_LT (decayToLoopGain (1e6), 1.0);
}

TEST (TollbellEngines, WaveguideLoopsAtNote48)
{
    struct Case
    {
        const char* name;
        bool dark, constDecay;
        double g, k1, k2, delay;
    };
    const Case cases[] = {
        // The delay leaves room for the rest of the loop (two samples and the
        // lowpasses' phase delays), so the loop runs one period of the note.
        { "Modelled", false, false, 0.97509, 0.82490, 0.22345, 359.952 },
        { "Dark", true, false, 0.97509, 0.82499, 0.22725, 359.942 },
        { "Modelled const", false, true, 0.97378, 0.82490, 0.22345, 359.952 },
    };
    for (const auto& c : cases)
    {
        const auto loop = computeWaveguideLoop (c.dark, 48000.0, 48.0, 75.0, 45.0, c.constDecay, false);
        EXPECT_NEAR (loop.g, c.g, 5e-5) << c.name;
        EXPECT_NEAR (loop.k1, c.k1, 5e-5) << c.name;
        EXPECT_NEAR (loop.k2, c.k2, 5e-5) << c.name;
        EXPECT_NEAR (loop.delay, c.delay, 5e-3) << c.name;
        EXPECT_NEAR (loop.period, 366.937, 5e-3) << c.name;
    }
    EXPECT_NEAR (decayToLoopGain (75.0 * std::sqrt (2.0)),
                 computeWaveguideLoop (false, 48000.0, 48.0, 75.0, 45.0, false, false).g, 1e-12);

    const auto top = computeWaveguideLoop (false, 44100.0, 135.0, 75.0, 45.0, false, false);
    EXPECT_NEAR (top.period, 44100.0 / 19845.0, 1e-9) << "held at 0.45 of the rate";
    EXPECT_EQ (computeWaveguideLoop (false, 48000.0, 48.0, 0.0, 45.0, false, false).g, 0.0);
    EXPECT_EQ (computeWaveguideLoop (false, 48000.0, 48.0, 75.0, 45.0, false, true).polarity, -1.0);
}

TEST (TollbellEngines, LoopFitRegimesByColour)
{
    for (double note : { 24.0, 48.0, 70.0, 84.0 })
    {
        for (double colour : { 0.0, 20.0, 40.0 })
        {
            const auto m = modelledLoopFilterFit (colour, note), d = darkLoopFilterFit (colour, note);
            EXPECT_EQ (m.u, d.u) << note << " " << colour;
            EXPECT_EQ (m.v, d.v) << note << " " << colour;
        }
        // From 70 Modelled is the second regime alone; Dark stays on the first.
        const auto m70 = modelledLoopFilterFit (70.0, note), m100 = modelledLoopFilterFit (100.0, note);
        const auto d70 = darkLoopFilterFit (70.0, note);
        EXPECT_NE (m70.u, d70.u);
        EXPECT_NE (m70.v, m100.v);
    }
}

// Below about 38 kHz a negative fitted coefficient scaled to the rate would
// pass -1 and the loop would grow without bound.
TEST (TollbellEngines, WaveguideLoopFiltersStayStableAtLowRates)
{
    for (double rate : { 22050.0, 32000.0 })
        for (bool dark : { false, true })
            for (double note = 24.0; note <= 135.0; note += 3.0)
            {
                const auto loop = computeWaveguideLoop (dark, rate, note, 100.0, 100.0, false, false);
                EXPECT_GE (loop.k1, -0.95);
                EXPECT_GE (loop.k2, -0.95);
            }

    TollbellAudioProcessor p;
    p.prepareToPlay (32000.0, 512);
    for (const char* prefix : { "", "drk_" })
    {
        set (p, juce::String (prefix) + "color", 100.0f);
        set (p, juce::String (prefix) + "decay", 100.0f);
        set (p, juce::String (prefix) + "res1_note", 84.0f);
    }
    for (int engine : { 0, 3 })
    {
        set (p, "engine", (float) engine);
        const auto out = run (p, 320000, 512, noise (0.5f));
        EXPECT_TRUE (allFinite (out.left)) << engine;
        EXPECT_GT (peakOf (out.left, 300000), 1e-4f) << engine << " still rings";
        EXPECT_LT (peakOf (out.left), 50.0f) << engine;
    }
}

TEST (TollbellEngines, CombLoops)
{
    struct Case
    {
        const char* name;
        double note, decay, colour;
        bool constDecay;
        double rate, frequency, delay, fb;
    };
    const Case cases[] = {
        { "Crisp defaults", 60, 80, 52, false, 48000, 261.6256, 183.468, 0.94574 },
        { "const at 72", 72, 80, 52, true, 48000, 523.2511, 91.734, 0.76818 },
        { "20 Hz floor", -20, 80, 52, false, 44100, 20.0, 2205.0, 0.94574 },
        { "held at 8190", 18, 80, 52, false, 192000, 23.1247, 8190.0, 0.94574 },
        { "decay 100", 60, 100, 52, false, 48000, 261.6256, 183.468, 0.9999 },
        { "decay 0", 60, 0, 52, false, 48000, 261.6256, 183.468, 0.0 },
    };
    for (const auto& c : cases)
    {
        const auto loop = computeCombLoop (c.note, 0.0, c.decay, c.colour, c.constDecay, c.rate);
        EXPECT_NEAR (loop.frequency, c.frequency, 1e-3) << c.name;
        EXPECT_NEAR (loop.delay, c.delay, 1e-3) << c.name;
        EXPECT_NEAR (loop.fb, c.fb, 5e-6) << c.name;
    }
    const auto defaults = computeCombLoop (60, 0, 80, 52, false, 48000);
    EXPECT_NEAR (defaults.tone, 0.6588f, 1e-6f);
    EXPECT_NEAR (defaults.expCoefficient, 0.94574, 5e-5);
    EXPECT_NEAR (192000.0 / 8190.0, 23.443, 1e-3);
    EXPECT_EQ (computeCombLoop (18.2, 0, 80, 52, false, 192000).delay, 8190.0) << "just below 23.44 Hz";
    EXPECT_LT (computeCombLoop (18.3, 0, 80, 52, false, 192000).delay, 8190.0);
}

TEST (TollbellEngines, PanLaws)
{
    ResonatorBankSettings s;
    const double pans[] = { -50.0, 0.0, 99.95, -99.95, 30.0, 100.0, -100.0 };
    for (int i = 0; i < numResonators; ++i)
        s.resonators[(size_t) i].pan = pans[i];
    float l[numResonators], r[numResonators];
    s.computePanGains (l, r);
    EXPECT_EQ (l[0], 1.0f);
    EXPECT_FLOAT_EQ (r[0], 0.5f);
    EXPECT_NEAR (l[1], 0.70711f, 1e-5f);
    EXPECT_NEAR (r[1], 0.70711f, 1e-5f);
    EXPECT_EQ (l[2], 0.0f);
    EXPECT_EQ (r[2], 1.0f);
    EXPECT_EQ (l[3], 1.0f);
    EXPECT_EQ (r[3], 0.0f);
    EXPECT_NEAR (l[4] * l[4] + r[4] * r[4], 1.0f, 1e-6f);
    s.resonators[0].pan = 0.0;
    s.computePanGains (l, r);
    EXPECT_EQ (l[0], 1.0f);
    EXPECT_EQ (r[0], 1.0f);
}

//==============================================================================
namespace
{
juce::uint8 on[3] = { 0x90, 0, 100 }, off[3] = { 0x80, 0, 0 };

void noteOn (NoteSlots& slots, int note, int velocity = 100, int status = 0x90)
{
    const juce::uint8 bytes[3] = { (juce::uint8) status, (juce::uint8) note, (juce::uint8) velocity };
    slots.handleMessage (bytes, 3);
}

void noteOff (NoteSlots& slots, int note)
{
    const juce::uint8 bytes[3] = { 0x83, (juce::uint8) note, 0 };
    slots.handleMessage (bytes, 3);
}
} // namespace

TEST (TollbellEngines, NoteSlotsStealTheOldestEligibleResonator)
{
    (void) on;
    (void) off;
    NoteSlots slots;
    slots.setBlockState (true, { true, true, false, false, false, false, false });
    for (int note : { 60, 62, 64 })
        noteOn (slots, note);
    slots.publishDisplayNotes();
    EXPECT_EQ (slots.getDisplayNote (0), 64);
    EXPECT_EQ (slots.getDisplayNote (1), 62);
    for (int i = 2; i < numResonators; ++i)
        EXPECT_EQ (slots.getDisplayNote (i), -1);

    // A note-off releases but keeps the pitch; velocity 0 is a note-off on any channel.
    noteOff (slots, 64);
    EXPECT_FALSE (slots.isHeld (0));
    EXPECT_EQ (slots.getAssignedNote (0), 64);
    noteOn (slots, 62, 0, 0x95);
    EXPECT_FALSE (slots.isHeld (1));
    EXPECT_EQ (slots.getAssignedNote (1), 62);

    // Both free: the search starts after the slot taken last (0), so 1 comes next.
    noteOn (slots, 70);
    EXPECT_EQ (slots.getAssignedNote (1), 70);
    EXPECT_EQ (slots.getAssignedNote (0), 64);

    // Controller 123 frees everything and retunes nothing.
    const juce::uint8 cc[3] = { 0xb2, 123, 0 };
    slots.handleMessage (cc, 3);
    EXPECT_FALSE (slots.isHeld (1));
    EXPECT_EQ (slots.getAssignedNote (1), 70);

    // MIDI off: the engines see no notes and the displays show none.
    slots.setBlockState (false, { true, true, false, false, false, false, false });
    slots.publishDisplayNotes();
    EXPECT_EQ (slots.getDisplayNote (1), -1);
    EXPECT_EQ (slots.notesForEngines()[1], -1);
    slots.setBlockState (true, { true, true, false, false, false, false, false });
    EXPECT_EQ (slots.notesForEngines()[1], 70);

    // With no resonator eligible a note-on changes nothing.
    slots.setBlockState (true, {});
    noteOn (slots, 30);
    EXPECT_EQ (slots.getAssignedNote (0), 64);
    EXPECT_EQ (slots.getAssignedNote (1), 70);
}

//==============================================================================
namespace
{
// The pitch of a periodic signal rich in harmonics: the shortest lag (within
// 50 Hz .. 2 kHz) whose autocorrelation comes within 5 % of the best one,
// refined between lags.
double autocorrelationPitch (const std::vector<float>& x, double rate)
{
    const int minLag = (int) (rate / 2000.0), maxLag = (int) (rate / 50.0);
    const int n = (int) x.size() - maxLag - 1;
    std::vector<double> r ((size_t) maxLag + 2, 0.0);
    for (int lag = minLag - 1; lag <= maxLag + 1; ++lag)
    {
        double s = 0.0;
        for (int i = 0; i < n; ++i)
            s += (double) x[(size_t) i] * x[(size_t) (i + lag)];
        r[(size_t) lag] = s;
    }
    double best = 0.0;
    for (int lag = minLag; lag <= maxLag; ++lag)
        best = std::max (best, r[(size_t) lag]);
    for (int lag = minLag; lag <= maxLag; ++lag)
        if (r[(size_t) lag] >= 0.95 * best && r[(size_t) lag] >= r[(size_t) lag - 1] && r[(size_t) lag] >= r[(size_t) lag + 1])
        {
            const double a = r[(size_t) lag - 1], b = r[(size_t) lag], c = r[(size_t) lag + 1];
            const double d = a - 2.0 * b + c;
            return rate / (lag + (d != 0.0 ? 0.5 * (a - c) / d : 0.0));
        }
    return 0.0;
}

// The processor on one engine, resonator 1 alone at `note`, input noise.
Stereo ringOne (int engine, float note, std::initializer_list<std::pair<const char*, float>> extra = {},
                double rate = 48000.0, int samples = 48000)
{
    TollbellAudioProcessor p;
    set (p, "engine", (float) engine); // before preparing: only this engine runs
    p.prepareToPlay (rate, 256);
    const auto prefix = engineIdPrefix (engine);
    set (p, prefix + "res1_note", note);
    set (p, prefix + "decay", 90.0f);
    for (auto& [id, value] : extra)
        set (p, prefix + id, value);
    // A short burst, then the ring.
    auto burst = noise (0.5f);
    return run (p, samples, 256, [&] (int i, int c) { return i < 2400 ? burst (i, c) : 0.0f; });
}
} // namespace

TEST (TollbellEngines, EveryEngineRingsAtItsNoteAndOddGivesTheWaveguidesAnOctaveBelow)
{
    struct Case
    {
        int engine;
        bool odd;
        double expected;
    };
    const double c4 = 261.6256, c3 = 130.8128;
    const Case cases[] = { { 0, false, c4 }, { 3, false, c4 }, { 1, false, c4 }, { 2, false, c4 },
                           { 0, true, c3 },  { 3, true, c3 },  { 1, true, c4 },  { 2, true, c4 } };
    for (const auto& c : cases)
    {
        const auto out = ringOne (c.engine, 60.0f, { { "mode", c.odd ? 1.0f : 0.0f } });
        const std::vector<float> tail (out.left.begin() + 9600, out.left.begin() + 33600);
        EXPECT_TRUE (allFinite (out.left));
        EXPECT_GT (peakOf (tail), 1e-3f) << c.engine;
        EXPECT_NEAR (autocorrelationPitch (tail, 48000.0), c.expected, c.expected * 0.01)
            << "engine " << c.engine << (c.odd ? " odd" : "");
    }
}

TEST (TollbellEngines, MonoInputLeavesResonatorsOnTheSecondChannelSilent)
{
    for (int engine = 0; engine < numEngines; ++engine)
    {
        TollbellAudioProcessor p;
        p.enableAllBuses();
        auto layout = p.getBusesLayout();
        layout.inputBuses.getReference (0) = juce::AudioChannelSet::mono();
        layout.outputBuses.getReference (0) = juce::AudioChannelSet::mono();
        ASSERT_TRUE (p.setBusesLayout (layout));
        set (p, "engine", (float) engine);
        p.prepareToPlay (48000.0, 256);
        const auto prefix = engineIdPrefix (engine);
        // Only resonator 3 (second channel) on: nothing reaches it.
        set (p, prefix + "res1_enabled", 0.0f);
        set (p, prefix + "res3_enabled", 1.0f);
        const auto silent = run (p, 4800, 256, noise(), {}, 1);
        EXPECT_EQ (peakOf (silent.left), 0.0f) << engine;
        set (p, prefix + "res2_enabled", 1.0f);
        const auto heard = run (p, 4800, 256, noise(), {}, 1);
        EXPECT_GT (peakOf (heard.left), 1e-3f) << engine;
    }
}

// The comb engines' input filter at 12 kHz on a 32 kHz host: a coefficient
// past 0.655 would make it grow without bound.
TEST (TollbellEngines, CombInputFilterStaysBoundedAtLowRates)
{
    for (int engine : { 1, 2 })
        for (int type = 0; type < 4; ++type)
        {
            const auto out = ringOne (engine, 60.0f,
                                      { { "filter_enabled", 1.0f }, { "filter_freq", 12000.0f },
                                        { "filter_type", (float) type } },
                                      32000.0, 32000);
            EXPECT_TRUE (allFinite (out.left)) << engine << " " << type;
            EXPECT_LT (peakOf (out.left), 8.0f) << engine << " " << type;
            // An engine that blew up would have been started again from silence.
            EXPECT_GT (peakOf (out.left, 2400, 4800), 1e-3f) << engine << " " << type << " rings";
        }
}

// A fresh processor on each engine, struck by a burst while MIDI holds A4 (or,
// without notes, at the C3 that the switch from Modelled carries into every
// set, Crisp's own C4 included): the fundamental of the ringing is in tune.
TEST (TollbellEngines, EveryEngineRingsInTuneAtItsDefaults)
{
    struct Case
    {
        int engine, note; // note -1: no MIDI, the set's own resonator 1 note
        double rate, expected;
    };
    const Case cases[] = {
        { 0, 69, 48000, 440.0 }, { 1, 69, 48000, 440.0 }, { 2, 69, 48000, 440.0 }, { 3, 69, 48000, 440.0 },
        { 0, 69, 44100, 440.0 }, { 1, 69, 44100, 440.0 }, { 2, 69, 44100, 440.0 }, { 3, 69, 44100, 440.0 },
        { 0, 81, 48000, 880.0 }, { 1, 81, 48000, 880.0 }, { 2, 81, 48000, 880.0 }, { 3, 81, 48000, 880.0 },
        { 0, -1, 48000, 130.8128 }, { 1, -1, 48000, 130.8128 }, { 2, -1, 48000, 130.8128 }, { 3, -1, 48000, 130.8128 },
    };
    for (const auto& c : cases)
    {
        TollbellAudioProcessor p;
        set (p, "engine", (float) c.engine);
        p.prepareToPlay (c.rate, 256);
        auto burst = noise (0.5f);
        const auto out = run (
            p, (int) (c.rate * 0.6), 256, [&] (int i, int ch) { return i < 480 ? burst (i, ch) : 0.0f; },
            [&] (int start, juce::MidiBuffer& midi) {
                if (start == 0 && c.note >= 0)
                    midi.addEvent (juce::MidiMessage::noteOn (1, c.note, (juce::uint8) 100), 0);
            });
        ASSERT_TRUE (allFinite (out.left));
        const size_t from = (size_t) (c.rate * 0.05), to = (size_t) (c.rate * 0.45);
        EXPECT_GT (peakOf (out.left, from, to), 1e-4f) << c.engine;
        const double f = strongestFrequencyNear (out.left, c.rate, c.expected, 0.03, from, to);
        EXPECT_NEAR (centsBetween (f, c.expected), 0.0, 1.0)
            << "engine " << c.engine << " note " << c.note << " at " << c.rate << ": " << f << " Hz";
    }
}

// The waveguides' input filter against the four analogue shapes it stands
// for (frequencies warped as the bilinear map does): Q 0.7071 for low and
// high pass, 2/3 for band pass (0 dB at the centre) and notch; the corner
// held to 10 Hz .. 0.45 of the rate.
TEST (TollbellEngines, WaveguideInputFilterShapes)
{
    constexpr double pi = juce::MathConstants<double>::pi;
    auto magnitude = [] (const brimvale::filtermath::BiquadCoefficients<double>& k, double w) {
        const std::complex<double> z1 = std::polar (1.0, -w), z2 = z1 * z1;
        return std::abs ((k.b0 + k.b1 * z1 + k.b2 * z2) / (1.0 + k.a1 * z1 + k.a2 * z2));
    };
    struct Case
    {
        double rate, frequency, corner;
    };
    const Case cases[] = {
        { 48000, 1000, 1000 }, { 44100, 250, 250 }, { 32000, 12000, 12000 }, { 32000, 20000, 14400 }, { 48000, 2, 10 }
    };
    for (const auto& c : cases)
        for (int type = 0; type < 4; ++type)
        {
            const auto k = waveguideInputFilter (type, c.frequency, c.rate);
            const double w0 = 2.0 * pi * c.corner / c.rate;
            for (double f : { 0.25, 0.5, 0.9, 1.0, 1.1, 2.0, 4.0 })
            {
                const double w = w0 * f;
                if (w >= pi * 0.999)
                    continue;
                const double r = std::tan (w / 2.0) / std::tan (w0 / 2.0);
                EXPECT_NEAR (magnitude (k, w), waveguideFilterShape (type, r), 1e-6)
                    << "type " << type << " at " << f << " x " << c.corner << " Hz, rate " << c.rate;
            }
        }
    EXPECT_NEAR (magnitude (waveguideInputFilter (0, 1000, 48000), 2.0 * pi * 1000 / 48000), std::sqrt (0.5), 1e-6);
    EXPECT_NEAR (magnitude (waveguideInputFilter (2, 1000, 48000), 2.0 * pi * 1000 / 48000), 1.0, 1e-9);
    EXPECT_NEAR (magnitude (waveguideInputFilter (3, 1000, 48000), 2.0 * pi * 1000 / 48000), 0.0, 1e-9);
}

namespace
{
// A fresh processor on Crisp with these Crisp settings, run on `source`.
Stereo crispRun (std::initializer_list<std::pair<const char*, float>> settings, int samples,
                 const std::function<float (int, int)>& source)
{
    TollbellAudioProcessor p;
    set (p, "engine", 2.0f);
    p.prepareToPlay (48000.0, 256);
    for (auto& [id, value] : settings)
        set (p, juce::String ("crs_") + id, value);
    return run (p, samples, 256, source);
}
} // namespace

// Crisp's extras on resonator 1 alone: the envelope offset of "Center" off,
// the input and output smoothing, the exp-decay gate and the chorus that
// alone lets the LFO move the pitch.
TEST (TollbellEngines, CrispExtrasShapeTheOutput)
{
    auto dc = [] (int, int) { return 0.5f; };
    // No feedback: one pass through tanh. With "Center" off a held level
    // gains 0.65 of its tracked amplitude.
    const double once = std::tanh (0.5);
    struct Level
    {
        float center;
        double expected;
    };
    for (const auto c : { Level { 1.0f, once }, Level { 0.0f, 1.65 * once } })
    {
        const auto out = crispRun ({ { "decay", 0.0f }, { "center_mode", c.center } }, 9600, dc);
        EXPECT_NEAR (out.left.back(), c.expected, 1e-4) << "center " << c.center;
        EXPECT_NEAR (out.right.back(), c.expected, 1e-4) << "center " << c.center;
    }

    // The first sample through both smoothers: a = 0.41 at smooth 0, 0.01 at
    // smooth 100 (input, tanh, output).
    for (float smooth : { 0.0f, 100.0f })
    {
        const double a = (1.0 - smooth / 100.0) * 0.4 + 0.01;
        const auto out = crispRun ({ { "decay", 0.0f }, { "smooth", smooth } }, 256, dc);
        EXPECT_NEAR (out.left[0], a * std::tanh (a * 0.5), 1e-6) << "smooth " << smooth;
        EXPECT_NEAR (out.left[1], a * std::tanh (a * 0.5 + (1 - a) * a * 0.5) + (1 - a) * out.left[0], 1e-6)
            << "smooth " << smooth;
    }

    // The exp-decay gate: once the ring's envelope is below 1e-6 (after
    // about 1.8 s here) the output is silent, where the ring itself still
    // sounds.
    auto burst = noise (0.5f);
    auto struck = [&] (int i, int c) { return i < 480 ? burst (i, c) : 0.0f; };
    const auto gated = crispRun ({ { "exp_decay", 1.0f } }, 110400, struck);
    const auto free = crispRun ({ { "exp_decay", 0.0f } }, 110400, struck);
    EXPECT_GT (peakOf (gated.left, 4800, 9600), 1e-3f) << "rings while loud";
    // What is left is the output smoother's last step, held below the
    // smallest normal float: no sound at all.
    EXPECT_LT (peakOf (gated.left, 100800, 110400), 1e-30f);
    EXPECT_GT (peakOf (free.left, 100800, 110400), 1e-12f);

    // Chorus 0 keeps the LFO and the drift still whatever their settings;
    // chorus moves the pitch.
    const auto still = crispRun ({ { "chorus", 0.0f }, { "lfo_rate", 5.0f }, { "lfo_depth", 20.0f } }, 24000, struck);
    const auto plain = crispRun ({ { "chorus", 0.0f }, { "lfo_rate", 0.1f }, { "lfo_depth", 0.0f } }, 24000, struck);
    const auto moving = crispRun ({ { "chorus", 50.0f }, { "lfo_rate", 5.0f }, { "lfo_depth", 20.0f } }, 24000, struck);
    EXPECT_EQ (still.left, plain.left);
    EXPECT_NE (moving.left, plain.left);
}

// Width on a stereo block: mid and side of resonators 2 to 7, side scaled by
// width; resonator 1 is added after it, so width never moves it.
TEST (TollbellEngines, WidthScalesTheSideOfResonatorsTwoToSevenOnly)
{
    struct Case
    {
        const char* what;
        bool first, second;
        float width;
        double rightOverLeft; // of the whole output
    };
    const Case cases[] = {
        { "II hard left, full width", false, true, 100.0f, 0.0 },
        { "II hard left, width 50", false, true, 50.0f, 1.0 / 3.0 },
        { "II hard left, width 0", false, true, 0.0f, 1.0 },
        { "I hard left, width 0", true, false, 0.0f, 0.0 },
    };
    for (int engine = 0; engine < numEngines; ++engine)
        for (const auto& c : cases)
        {
            TollbellAudioProcessor p;
            set (p, "engine", (float) engine);
            p.prepareToPlay (48000.0, 256);
            const auto prefix = engineIdPrefix (engine);
            set (p, prefix + "res1_enabled", c.first ? 1.0f : 0.0f);
            set (p, prefix + "res1_pan", -100.0f);
            set (p, prefix + "res2_enabled", c.second ? 1.0f : 0.0f);
            set (p, prefix + "width", c.width);
            const auto out = run (p, 9600, 256, noise (0.3f));
            double left = 0.0, right = 0.0;
            for (size_t i = 0; i < out.left.size(); ++i)
            {
                left += out.left[i] * out.left[i];
                right += out.right[i] * out.right[i];
            }
            ASSERT_GT (left, 1e-3) << engine << " " << c.what;
            EXPECT_NEAR (std::sqrt (right / left), c.rightOverLeft, 1e-4) << "engine " << engine << ": " << c.what;
        }
}

// A held level at the input: the waveguides' 327 Hz highpass and Native's DC
// tracker take it out; Crisp, with neither, passes it through its tanh. The
// combs' input filter by type: low pass and notch pass a held level, high
// pass and notch a high tone.
TEST (TollbellEngines, AHeldInputLevelAndTheInputStages)
{
    struct Case
    {
        int engine;
        double expected;
    };
    const Case cases[] = { { 0, 0.0 }, { 1, 0.0 }, { 2, std::tanh (0.5) }, { 3, 0.0 } };
    for (const auto& c : cases)
    {
        TollbellAudioProcessor p;
        set (p, "engine", (float) c.engine);
        p.prepareToPlay (48000.0, 256);
        set (p, engineIdPrefix (c.engine) + "decay", 0.0f);
        const auto out = run (p, 48000, 256, [] (int, int) { return 0.5f; });
        EXPECT_GT (peakOf (out.left, 0, 480), 1e-2f) << c.engine << ": the step gets through";
        EXPECT_NEAR (out.left.back(), c.expected, 1e-4) << "engine " << c.engine;
    }

    for (int type = 0; type < 4; ++type)
    {
        CombInputFilter filter;
        filter.setFrequency (1000.0, 48000.0);
        float y = 0.0f;
        for (int i = 0; i < 48000; ++i)
            y = filter.process (0, 1.0f, type);
        EXPECT_NEAR (y, type == 0 || type == 3 ? 1.0f : 0.0f, 1e-4f) << "type " << type;

        // Three octaves above the corner: high pass and notch pass it, low
        // pass and band pass hold it back.
        CombInputFilter high;
        high.setFrequency (1000.0, 48000.0);
        float peak = 0.0f;
        for (int i = 0; i < 48000; ++i)
        {
            const float v =
                high.process (0, (float) std::sin (2.0 * juce::MathConstants<double>::pi * 8000.0 * i / 48000.0), type);
            if (i >= 24000)
                peak = std::max (peak, std::abs (v));
        }
        if (type == 1 || type == 3)
            EXPECT_GT (peak, 0.85f) << "type " << type;
        else
            EXPECT_LT (peak, 0.1f) << "type " << type;
    }
}

// Decay 0: no loop gain, so a waveguide gives its excitation back once,
// about one period of its note later, and nothing after.
TEST (TollbellEngines, AWaveguideWithoutDecayAnswersOnceAPeriodLater)
{
    for (int engine : { 0, 3 })
    {
        TollbellAudioProcessor p;
        set (p, "engine", (float) engine);
        p.prepareToPlay (48000.0, 256);
        set (p, engineIdPrefix (engine) + "decay", 0.0f);
        const auto out = run (p, 2048, 256, impulse());
        const double period = 48000.0 / (440.0 * std::pow (2.0, (48 - 69) / 12.0)); // C3, 366.9 samples
        size_t loudest = 0;
        for (size_t i = 0; i < out.left.size(); ++i)
            if (std::abs (out.left[i]) > std::abs (out.left[loudest]))
                loudest = i;
        EXPECT_NEAR ((double) loudest, period, 12.0) << engine;
        const float peak = std::abs (out.left[loudest]);
        EXPECT_GT (peak, 1e-3f) << engine;
        EXPECT_LT (peakOf (out.left, 0, (size_t) (period * 0.8)), peak * 1e-3f) << engine << ": nothing before";
        EXPECT_LT (peakOf (out.left, (size_t) (period * 1.5), out.left.size()), peak * 1e-3f)
            << engine << ": no repeat";
    }
}
