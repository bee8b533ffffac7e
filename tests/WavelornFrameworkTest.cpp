// Wavelorn's module framework and factory, walked over every registered type.

#include "hosted/wavelorn/model/ModuleFactory.h"

#include "engine/ModuleRegistry.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

using namespace brvl_wavelorn;
namespace wlb = brvl_wavelorn::brimvale;
using Frame = wlb::StereoFrame;

namespace
{
// The shared factory that most tests below read. The test of duplicate and unknown ids builds a
// ModuleFactory of its own instead, so its made-up entries never disturb the count and positions
// checked on this one.
const brvl_wavelorn::ModuleFactory& factory() { return brvl_wavelorn::ModuleFactory::instance(); }

// Runs a module at a rate on one kind of input, globally or on voice 0, and
// returns the largest absolute output seen (NaN when any sample was not finite).
float runModule (wlb::SynthModule& m, double rate, int input, bool perVoice)
{
    // prepare and reset come first on each run because a caller may pass the same module again at
    // another rate. Whatever the previous run left behind must not leak into this one's peak.
    m.prepare (rate);
    m.reset();
    // With the eight inputs marked as connected, the module reads the frames filled in below
    // rather than taking its unpatched path.
    for (int i = 0; i < 8; ++i)
        m.inputConnected[i] = true;
    if (perVoice)
    {
        // The voice is reset before the note starts, and the note before its velocity is set, so
        // voice 0 is sounding a held note 60 at full velocity from the first sample.
        m.resetVoice (0);
        m.noteOn (0, 60, false);
        m.setVelocity (0, 1.0f);
    }
    // The seed is fixed, so a module that fails on noise fails at the same sample on the next run.
    juce::Random noise (7);
    Frame in[8], out[8];
    float peak = 0.0f;
    // 50 ms of audio, whatever the rate: 2400 samples at 48 kHz, 4800 at 96 kHz.
    const int n = (int) (rate * 0.05);
    for (int i = 0; i < n; ++i)
    {
        // Blocks are 32 samples long and beginBlock runs before the first sample of each,
        // including sample 0. At 48 kHz the 2400 samples make 75 blocks.
        if (i % 32 == 0)
            m.beginBlock();
        // Input 0 is silence, 1 is a single full-scale sample followed by zeros, and any other
        // value is white noise from -1 up to but not including 1.
        const float x = input == 0 ? 0.0f : input == 1 ? (i == 0 ? 1.0f : 0.0f) : noise.nextFloat() * 2.0f - 1.0f;
        for (auto& f : in)
            f = { x, x };
        if (perVoice)
            m.processVoice (0, in, out);
        else
            m.process (in, out);
        // Only the first numOutputs frames are read, so a module must write that many and no more
        // than the eight that out can hold.
        for (int o = 0; o < m.numOutputs; ++o)
        {
            // The early return is needed because std::max would hide a NaN: its comparison with
            // peak is false, so the old peak would be kept and the run would look fine.
            if (! std::isfinite (out[o].left) || ! std::isfinite (out[o].right))
                return std::numeric_limits<float>::quiet_NaN();
            peak = std::max ({ peak, std::abs (out[o].left), std::abs (out[o].right) });
        }
    }
    return peak;
}
} // namespace

// Pins the registered types position by position, so adding, removing or moving a type means
// changing this table in the same way. Ids are how saved names reach a type through
// createInstance, which makes a changed id the costliest mismatch here.
TEST (WavelornFramework, TheFactoryHoldsTheTwentyNineTypesInTheirOrder)
{
    // id, display name, category, sort order, voice mode (0 global, 1 per voice, 2 either)
    const struct
    {
        const char* id;
        const char* name;
        // The sort order is not unique within a category: util.adsr and util.lornwaveenv both have
        // category 4 and order 1. It therefore cannot identify a type, nor does it give the type's
        // position in the factory.
        int category, order, voiceMode;
    } expected[] = {
        { "util.adsr", "ADSR", 4, 1, 1 },
        { "fx.adelaysr", "ADSR Delay", 3, 5, 0 },
        { "osc.drift", "Analog Drift", 1, 17, 1 },
        { "filter.brimfilter", "BrimFilter", 2, 7, 2 },
        { "util.arp", "Arp", 4, 22, 0 },
        { "filter.belleq", "3-Bell EQ", 2, 4, 0 },
        { "fx.chorus", "Chorus", 3, 2, 0 },
        { "filter.combfilter", "Comb Filter", 2, 5, 2 },
        { "fx.delay", "Delay", 3, 0, 0 },
        { "util.envfollow", "Env Follow", 4, 16, 2 },
        { "filter.formant", "Formant Filter", 2, 6, 2 },
        { "fx.granulation", "Granulation", 3, 25, 0 },
        { "util.lfo", "LFO", 4, 0, 1 },
        { "osc.noise", "Noise", 1, 3, 1 },
        { "osc.basic", "Oscillator", 1, 0, 1 },
        { "fx.phaser", "Phaser", 3, 3, 0 },
        { "fx.reverb", "Reverb", 3, 1, 0 },
        { "util.ringmod", "Ring Mod", 4, 9, 2 },
        { "filter.svf", "SVF Filter", 2, 0, 2 },
        { "fx.stereowidth", "Stereo Width", 3, 20, 0 },
        { "fx.tapewobble", "Tape Wobble", 3, 24, 0 },
        { "fx.voxmire", "Vocoder", 3, 15, 0 },
        { "fx.waveshaper", "Waveshaper", 3, 12, 2 },
        { "osc.wavetable", "Wavetable", 1, 15, 1 },
        { "util.measuredenv", "Measured Envelope", 4, 2, 1 },
        { "fx.lornwavedistortion", "Lornwave Distortion", 3, 3, 2 },
        { "util.lornwaveenv", "Lornwave Envelope", 4, 1, 1 },
        { "util.lornwavelfo", "Lornwave LFO", 4, 2, 1 },
        { "osc.lornwave", "Lornwave Oscillator", 1, 0, 1 },
    };
    // Must come before the count is read, since the types have to be registered by then.
    ASSERT_TRUE (linkAllModuleTypes());
    // A fatal check, because the loop below uses the factory's index on the table as well and
    // would run past its end if the factory held more types than there are rows.
    ASSERT_EQ (factory().getNumTypes(), (int) std::size (expected));
    for (int i = 0; i < factory().getNumTypes(); ++i)
    {
        const auto& info = factory().getInfo (i);
        const auto& row = expected[i];
        EXPECT_EQ (info.id, juce::String (row.id)) << i;
        EXPECT_EQ (info.name, juce::String (row.name)) << row.id;
        EXPECT_EQ (info.category, row.category) << row.id;
        EXPECT_EQ (info.order, row.order) << row.id;
        // The voice mode is not part of the descriptor but a virtual method of the module, so an
        // instance has to be created to read it.
        const auto module = factory().createInstance (row.id);
        ASSERT_NE (module, nullptr) << row.id;
        EXPECT_EQ (module->voiceMode(), row.voiceMode) << row.id;
    }

    // Wavelorn's own types never reach the system's catalogue, whose ids the copies share.
    for (auto* own :
         { "osc.lornwave", "util.lornwaveenv", "util.lornwavelfo", "util.measuredenv", "fx.lornwavedistortion" })
        EXPECT_EQ (findModuleType (getModuleRegistry(), own), nullptr) << own;
}

// Rows are found by id, so unlike in the table of types their order does not matter. A type
// without a row, such as osc.noise or util.lfo, is not compared here.
TEST (WavelornFramework, TheCopiedTypesCarryTheirDescriptionsWordForWord)
{
    // The module browser shows these texts as they stand.
    const struct
    {
        const char* id;
        // The compiler joins adjacent literals with nothing between them, so the space at a break
        // must stand in exactly one of the two pieces. In the first row "an" is followed by "
        // ADSR"; dropping that leading space would give "anADSR" and fail the comparison.
        const char* description;
    } expected[] = {
        { "filter.svf",
          "A state-variable filter with lowpass, bandpass and highpass modes. Mod In sweeps the cutoff - an"
          " ADSR, LFO or KeyTrack (at 100% Mod Depth KeyTrack gives exact one-octave-per-octave tracking). "
          "Flexible lane: fed per-voice it runs one filter per note, in a global chain it runs once." },
        { "filter.formant",
          "The Formant module's vowel bank aimed at whatever you patch in: three band-passes on the peaks "
          "of A E I O U, with Vowel morphing between them, so a saw pad turns into a choir and a drum loop "
          "starts talking. Vowel In wants an LFO for talking pads. Flexible lane: fed per-voice, each note "
          "can hold its own vowel." },
        { "fx.waveshaper",
          "Drive into a choice of curves: Tanh for smooth saturation, Sine Fold for wavefolding, Hard Clip,"
          " or Rectify. Flexible: fed per-voice, each note shapes on its own." },
        { "util.ringmod",
          "Multiplies In A by In B, with Depth blending from clean A to full ring modulation (classic AM in"
          " between). In B reads as silence when unpatched. Flexible: two per-voice oscillators ring-"
          "modulate per note." },
        { "fx.stereowidth",
          "Mid/side widening: Width scales the side signal (0% mono, 200% twice), Haas micro-delays the "
          "right channel to widen even a mono source, and Bass Mono keeps the low end centred if you want. "
          "Width Mod wants an LFO to breathe the stereo image." },
        { "fx.tapewobble",
          "What a worn tape machine does to a signal: Wow is the slow sag of an off-centre reel, Flutter "
          "the fast jitter, and both ride a random walk so the wobble never sounds like an LFO. Drive is "
          "gain-compensated tape saturation, Dropouts are worn oxide, and Hiss ducks under loud material "
          "like real tape noise. The global-lane sibling of Analog Drift: that wobbles an oscillator from "
          "the inside, this wobbles a finished signal from the outside." },
        { "fx.phaser", "Two to twelve allpass stages per channel swept by an LFO around a centre frequency, with "
                       "feedback." },
        { "fx.reverb", "A pre-delay line into a classic reverb core, with decay time and room size on the front." },
        { "fx.granulation",
          "Live granular effect: continuously records the incoming audio into a rolling buffer and blends a"
          " cloud of Hann-windowed grains, read back from that buffer, in with the dry signal. Adapted from"
          " the standalone Motefield FX plugin's live-input mode." },
        { "fx.voxmire",
          "The Mod In signal's per-band envelope shapes the same bands of the Carrier In signal, in 8, 16 "
          "or 32 bands. Carrier In wants something bright and harmonically rich (a saw Oscillator); Mod In "
          "wants speech from Audio In, or drums for rhythmic pads. Bright tilts the bands toward the highs "
          "for intelligibility." },
        { "fx.delay", "Stereo delay with tempo-synced times per channel and a high-pass filter in the feedback loop." },
        { "fx.chorus", "A modulated delay line per channel, with an LFO phase offset between them for stereo spread." },
        { "filter.combfilter",
          "An actual delay-line comb unlike Midtine: A delay one wavelength long fed back on itself, so it "
          "rings at a pitch. Positive Feedback reinforces every harmonic, negative cancels the even ones "
          "for a hollow clarinet tone, and the extremes self-oscillate. Pitch In takes KeyTrack or a Step "
          "Seq's Pitch Out (semitones/60) - KeyTrack straight in turns a Noise module into a Karplus-Strong"
          " string." },
        { "filter.brimfilter",
          "The filter core of the BrimFilter plugin: a tanh-stage ladder in 12/24 dB lowpass plus an extra-"
          "saturated 24+ mode, and an SVF for bandpass and highpass, with Drive saturating before the "
          "filter. Mod In sweeps the cutoff - an ADSR, LFO or Env Follow. Res Curve reshapes the resonance "
          "knob rather than the sound: Quadratic bites earlier, Cubic keeps the lower half tamer." },
        { "filter.belleq",
          "Three peaking bells over a graphic display: drag a dot for frequency and gain, wheel over it for"
          " Q, and the curve behind them is the real summed response. Unlike the Pitch Lock Filter every "
          "knob here is modulatable - an LFO into a bell frequency is a wah, an ADSR into gain is a dynamic"
          " EQ - and a cable dropped straight onto a dot lands on that bell's frequency." },
        { "util.arp", "Holds whatever chord you play and walks through it in time, from the host tempo. Patch its Midi "
                      "Out into a generator's Add Midi In and that generator hears ONLY the arpeggio - the difference "
                      "from Midi Add, which layers notes on top of those you play. Generators with nothing patched keep"
                      " playing the chord, so one Arp'd Oscillator over one plain pad is a two-cable trick." },
        { "osc.drift",
          "The Oscillator with the digital precision sanded off: every voice and every unison partial "
          "wanders off pitch on its own random walk, notes start at random phase, and Unison stacks up to "
          "seven detuned copies across the stereo field. Sockets match the Oscillator - FM In wants another"
          " oscillator, Env In an ADSR. Drift and Phase Drift take mod cables happily. Unison and Voices do"
          " not, since they rebuild the voice stack rather than scale a signal." },
        { "util.adsr",
          "A per-voice envelope generator, unipolar 0..1: its Mod Out is that voice's own envelope, so "
          "patching it into an Oscillator's Env In gives true per-note amplitude shaping. The other half of"
          " nearly every generator patch." },
        { "fx.adelaysr",
          "A creative delay/resonator: one free-running tap with a shapeable per-cycle envelope and four "
          "routing modes including hard ping-pong. The time knob reaches into the sub-millisecond range, "
          "where it stops being a delay and starts resonating." },
    };
    for (const auto& row : expected)
    {
        // The null check is fatal since the next line dereferences the pointer.
        const auto* info = factory().findInfo (row.id);
        ASSERT_NE (info, nullptr) << row.id;
        EXPECT_EQ (info->description, juce::String (row.description)) << row.id;
    }
}

// Checks the rules that code working on any type can rely on, without naming the types, so a newly
// registered one is covered with no change here.
TEST (WavelornFramework, EveryTypeIsCreatedWithValidDescriptorAndDefaults)
{
    for (int t = 0; t < factory().getNumTypes(); ++t)
    {
        const auto& info = factory().getInfo (t);
        SCOPED_TRACE (info.id);
        auto m = factory().createInstance (info.id);
        ASSERT_NE (m, nullptr);
        // Compares addresses, not contents: a module points at the factory's own entry instead of
        // carrying a copy. That entry must therefore stay where it is for as long as the module is
        // used.
        EXPECT_EQ (m->info, &info);
        // Ports with direction 1 are outputs. A type with two of them has numOutputs 2, and a type
        // with none still has 1, so a caller can always read out[0].
        int outputs = 0;
        for (const auto& port : info.ports)
            outputs += port.direction == 1 ? 1 : 0;
        EXPECT_EQ (m->numOutputs, std::max (outputs, 1));
        EXPECT_FALSE (info.name.isEmpty());
        EXPECT_FALSE (info.description.isEmpty());
        EXPECT_TRUE (info.category >= 1 && info.category <= 4);
        // The set is new for each type: a parameter id must be unique within its type, but two
        // types may both have a "rate".
        std::set<juce::String> ids;
        for (int i = 0; i < (int) info.params.size(); ++i)
        {
            const auto& p = info.params[(size_t) i];
            // insert reports false in second when the id was already there. A duplicate would also
            // make the lookup by id ambiguous for getParameterIndex.
            EXPECT_TRUE (ids.insert (p.id).second) << p.id;
            EXPECT_FALSE (p.name.isEmpty()) << p.id;
            // Together with the next check this keeps min <= default <= max. A NaN default fails
            // both, as any comparison with NaN is false.
            EXPECT_LE (p.min, p.defaultValue) << p.id;
            EXPECT_LE (p.defaultValue, p.max) << p.id;
            // A new instance starts at its defaults, and the value index is the position in
            // info.params. The next check ties getParameterIndex to that same index, so the three
            // can be used interchangeably.
            EXPECT_EQ (m->getValue (i), p.defaultValue) << p.id;
            EXPECT_EQ (m->getParameterIndex (p.id), i);
            // For kinds 1 and 2 the value is an index into choices, so the maximum is the last
            // valid index: three choices need a max of 2. A larger max would let a value point
            // past the list.
            if (p.kind == 1 || p.kind == 2)
                EXPECT_EQ ((int) p.max, p.choices.size() - 1) << p.id;
            // A condition refers to another parameter by id, and that id must exist in the same
            // type. An unknown id gives a negative index.
            if (p.conditionParam.isNotEmpty())
                EXPECT_GE (m->getParameterIndex (p.conditionParam), 0) << p.id;
            // Glide applies in single-voice play only; a voice count is not
            // modulated (the chorus's "voices" counts taps and is).
            if (p.id == "glide")
                EXPECT_TRUE (p.conditionParam == "voices" && p.conditionValue == 1.0f) << info.id;
            // The maximum tells the two uses of the id apart: only a "voices" that reaches
            // moduleVoices is taken as a voice count.
            if (p.id == "voices" && p.max == (float) wlb::moduleVoices)
                EXPECT_FALSE (p.modulatable) << info.id;
        }
    }
    // Ids match exactly, letter case included, and the empty id is simply one more that no type
    // has.
    EXPECT_EQ (factory().createInstance ("OSC.LORNWAVE"), nullptr);
    EXPECT_EQ (factory().createInstance ("osc.nothing"), nullptr);
    EXPECT_EQ (factory().createInstance (juce::String()), nullptr);

    auto lfo = factory().createInstance ("util.lornwavelfo");
    // Called without arguments, these reads give 24 and 0 on the LFO. On the oscillator below they
    // follow "voices" and "glide", so the writes of 3 and 12.5 come back, the first as an integer.
    EXPECT_EQ (lfo->getModulatedIntParam(), 24);
    EXPECT_EQ (lfo->getModulatedFloatParam(), 0.0f);
    auto osc = factory().createInstance ("osc.lornwave");
    osc->setParameter ("voices", 3.0f);
    osc->setParameter ("glide", 12.5f);
    EXPECT_EQ (osc->getModulatedIntParam(), 3);
    EXPECT_EQ (osc->getModulatedFloatParam(), 12.5f);
}

// A registry of its own: a second entry with an id already there changes
// nothing for createInstance (the first wins), and an id no entry has, one
// differing only in letter case too, gives null and one line in the log.
TEST (WavelornFramework, TheFirstEntryOfAnIdWinsAndAnUnknownIdIsLogged)
{
    // Returns its constructor argument as the voice mode, so a caller can see from the module
    // which of the two creation functions made it.
    struct Marked : wlb::SynthModule
    {
        explicit Marked (int m) : mark (m) {}
        int voiceMode() const override { return mark; }
        int mark;
    };
    wlb::ModuleInfo first;
    first.id = "util.marked";
    first.name = "First";
    first.params = { wlb::ParamInfo::continuous ("rate", "Rate", 0.0f, 10.0f, 3.0f) };
    // Copying keeps the id, which makes the second entry a duplicate. Name, default value and
    // number of outputs are then changed, so a module built from a mixture of the two entries
    // would show in one of the checks below.
    auto second = first;
    second.name = "Second";
    second.params = { wlb::ParamInfo::continuous ("rate", "Rate", 0.0f, 10.0f, 7.0f) };
    second.ports = { wlb::PortInfo::output ("a", "A", 0), wlb::PortInfo::output ("b", "B", 0) };

    brvl_wavelorn::ModuleFactory registry;
    EXPECT_TRUE (registry.add (first, [] { return std::make_unique<Marked> (1); }));
    // add returns true for the duplicate as well, so its result does not tell a caller that the id
    // was already taken.
    EXPECT_TRUE (registry.add (second, [] { return std::make_unique<Marked> (2); }));
    const auto m = registry.createInstance ("util.marked");
    ASSERT_NE (m, nullptr);
    EXPECT_EQ (m->voiceMode(), 1);
    EXPECT_EQ (m->info->name, "First");
    // 3 is the first entry's default; the second would give 7.
    EXPECT_EQ (m->getValue (0), 3.0f);
    EXPECT_EQ (m->numOutputs, 1) << "no output port still writes one frame";

    // Collects the log lines in memory. The comparison below is with the whole list, so a second
    // line would fail it just as a missing one would.
    struct Capture : juce::Logger
    {
        juce::StringArray lines;
        void logMessage (const juce::String& line) override { lines.add (line); }
    } capture;
    // JUCE does not take ownership of the logger, so this pointer to a local object must be
    // cleared before capture goes out of scope.
    juce::Logger::setCurrentLogger (&capture);
    const auto none = registry.createInstance ("UTIL.MARKED");
    // Cleared straight after the one call of interest, ahead of the checks, so nothing logged
    // later can reach capture.
    juce::Logger::setCurrentLogger (nullptr);
    EXPECT_EQ (none, nullptr);
    EXPECT_EQ (capture.lines,
               juce::StringArray { "ModuleFactory::createInstance: no module registered for typeId \"UTIL.MARKED\"" });
}

// One instance per type goes through the whole sequence of rates and inputs, so this also shows
// that prepare and reset bring a module back from an earlier run. A type with voice mode 2 gets 18
// runs, 3 rates by 3 inputs by 2 ways of processing; the others get 9.
TEST (WavelornFramework, EveryTypeStaysFiniteAndBoundedOnSilenceImpulseAndNoise)
{
    for (int t = 0; t < factory().getNumTypes(); ++t)
    {
        const auto& info = factory().getInfo (t);
        auto m = factory().createInstance (info.id);
        for (double rate : { 44100.0, 48000.0, 96000.0 })
            for (int input = 0; input < 3; ++input)
                for (bool perVoice : { false, true })
                {
                    // Mode 1 has no global run and mode 0 no per-voice run; mode 2 passes both
                    // conditions and does both.
                    if ((m->voiceMode() == 1 && ! perVoice) || (m->voiceMode() == 0 && perVoice))
                        continue;
                    const float peak = runModule (*m, rate, input, perVoice);
                    EXPECT_TRUE (std::isfinite (peak)) << info.id << " " << rate << " input " << input;
                    // 16 is about 24 dB above full scale. It leaves room for resonance and gain
                    // while still catching feedback that runs away within the 50 ms. A NaN peak
                    // fails here too.
                    EXPECT_LT (peak, 16.0f) << info.id << " " << rate << " input " << input;
                }
    }
}

// Follows one parameter through the raw write, the modulated read and the clamped write, which
// treat out-of-range values differently. The LFO's rate runs from 0.001 to 200.
TEST (WavelornFramework, ParameterWritesAndModulatedReads)
{
    auto m = factory().createInstance ("util.lornwavelfo");
    const int rate = m->getParameterIndex ("rate");
    // An unknown id gives -1 and is otherwise harmless; a known one gives the parameter's index,
    // which saves a second lookup.
    EXPECT_EQ (m->setParameter ("noSuchParameter", 3.0f), -1);
    EXPECT_EQ (m->setParameter ("rate", 500.0f), rate); // stored unclamped
    // With no modulation the stored 500 is read back as it is, although it lies above the maximum.
    EXPECT_EQ (m->getModulated (rate), 500.0f);
    m->setModulation (rate, 1.0f);
    EXPECT_EQ (m->getModulated (rate), 200.0f); // any modulation clamps
    // Far enough below zero to push the stored 500 under the minimum, so the lower limit is what
    // comes back.
    m->setModulation (rate, -1000.0f);
    EXPECT_EQ (m->getModulated (rate), 0.001f);
    // Modulation goes back to zero first, so the next read shows how a stored NaN is handled on
    // the path that does not clamp. It reads as the minimum.
    m->setModulation (rate, 0.0f);
    m->setParameter ("rate", std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ (m->getModulated (rate), 0.001f); // a NaN never reaches a cast or an index
    // Here the limit applies on writing, so even the plain getValue gives 200.
    m->setValueClamped (rate, 1000.0f);
    EXPECT_EQ (m->getValue (rate), 200.0f);
    m->setValueClamped (m->getNumParameters(), 1.0f); // out of range: nothing happens
    m->setValueClamped (-1, 1.0f);
}

TEST (WavelornFramework, VoiceLimitFadesTheOldestHeldVoicesOverFourMilliseconds)
{
    wlb::VoiceAllocator a;
    // Voices start in the order 0 to 4, which makes 0 the oldest and 4 the newest.
    for (int v = 0; v < 5; ++v)
        a.startNote (v, 24);
    // Five held notes with a limit of three leave two too many, so the two oldest, 0 and 1, are
    // muted and 2, 3 and 4 go on sounding.
    a.setPolyphony (3);
    EXPECT_TRUE (a.muted[0] && a.muted[1]);
    EXPECT_FALSE (a.muted[2] || a.muted[3] || a.muted[4]);

    const double rate = 48000.0;
    int samplesToSilence = 0;
    // Each call moves the gate of voice 0 on by one sample and returns its gain, so the count is
    // the length of the fade. The cap of 1000 ends the loop if the gain never gets to zero.
    while (a.rampVoiceGate (0, rate) > 0.0f && samplesToSilence < 1000)
        ++samplesToSilence;
    // The gates move only when their own voice is ramped. 200 calls are more than the 192 of a
    // full fade, so each of these voices has reached its final gain: 0 for the muted voice 1, 1
    // for voice 4.
    for (int v = 1; v < 5; ++v)
        for (int i = 0; i < 200; ++i)
            a.rampVoiceGate (v, rate);
    EXPECT_NEAR (samplesToSilence, 192, 1); // 4 ms at 48 kHz
    EXPECT_EQ (a.gain[1], 0.0f);
    EXPECT_EQ (a.gain[4], 1.0f);

    // The limit is held between 1 and 24, so 0 becomes 1 and 99 becomes 24.
    a.setPolyphony (0);
    EXPECT_EQ (a.maxVoices, 1);
    a.setPolyphony (99);
    EXPECT_EQ (a.maxVoices, 24);
    // Releasing a newer note unmutes an older one.
    a.setPolyphony (3);
    // The second argument is the limit set just before. With voice 4 gone, 0 to 3 are still held
    // and the newest three are 1, 2 and 3, so voice 1 comes back and voice 0 stays muted.
    a.endNote (4, 3);
    EXPECT_FALSE (a.muted[1]);
    EXPECT_TRUE (a.muted[0]);
}

// Walks through the handover of a sample buffer between the two sides. The order of calls matters:
// a replaced buffer may be freed only after the audio side has moved on in beginBlock, and then
// only by collectRetiredSamples, so that memory is not released on the audio side.
TEST (WavelornFramework, ReplacedSamplesAreKeptUntilNothingElseHoldsThem)
{
    auto m = factory().createInstance ("osc.basic");
    // A weak pointer sees whether the buffer still exists without keeping it alive itself.
    std::weak_ptr<wlb::SampleBuffer> first;
    {
        auto buffer = std::make_shared<wlb::SampleBuffer> (1, 64);
        first = buffer;
        // The buffer is moved in, so this test holds no strong reference and expired() depends on
        // the module alone.
        m->storeSample (std::move (buffer), 48000.0);
    }
    m->beginBlock(); // the audio side takes its own reference
    m->storeSample (std::make_shared<wlb::SampleBuffer> (1, 32), 44100.0);
    EXPECT_FALSE (first.expired()); // still held by the audio side, parked by the message side
    m->beginBlock();                // the audio side lets go; freeing stays with the message side
    EXPECT_FALSE (first.expired());
    // Neither storing the new buffer nor beginBlock released the old one; this call drops the last
    // reference to it.
    m->collectRetiredSamples();
    EXPECT_TRUE (first.expired());
    // The version counts stored samples, two here. Neither beginBlock nor collecting changes it.
    EXPECT_EQ (m->getSampleVersion(), 2);
    EXPECT_FALSE (m->loadSampleFile (juce::File()));
}

// Feeds a single NaN into otherwise ordinary audio. Without protection it would stay in a filter
// state or feedback line and spoil the output from then on.
TEST (WavelornFramework, EveryAudioProcessorRecoversFromOneNonFiniteInput)
{
    for (int t = 0; t < factory().getNumTypes(); ++t)
    {
        const auto& info = factory().getInfo (t);
        // Only types whose first port is an audio input take part: kind 0 and direction 0. The
        // test for an empty list has to come first, as ports[0] does not exist then.
        if (info.ports.empty() || info.ports[0].kind != 0 || info.ports[0].direction != 0)
            continue; // not fed audio
        auto m = factory().createInstance (info.id);
        m->prepare (48000.0);
        m->reset();
        m->inputConnected[0] = m->inputConnected[1] = true;
        // Types with voice mode 2 run globally here; only mode 1 goes through processVoice.
        const bool perVoice = m->voiceMode() == 1;
        Frame in[8], out[8];
        double tailEnergy = 0.0;
        for (int i = 0; i < 6000; ++i)
        {
            if (i % 32 == 0)
                m->beginBlock();
            // Sample 10 is the NaN. The rest is a sine of about 535 Hz at half scale, since 0.07
            // radians per sample at 48 kHz is 0.07 * 48000 / 2 pi.
            const float x = i == 10 ? std::numeric_limits<float>::quiet_NaN() : 0.5f * std::sin (i * 0.07f);
            for (auto& f : in)
                f = { x, x };
            if (perVoice)
                m->processVoice (0, in, out);
            else
                m->process (in, out);
            // The first 1000 samples, about 21 ms, are left for recovery and for delays to fill;
            // output during that time is not judged.
            if (i > 1000)
            {
                ASSERT_TRUE (std::isfinite (out[0].left) && std::isfinite (out[0].right)) << info.id << " at " << i;
                // Energy is summed because a module could stay finite by giving zeros for ever
                // after the NaN. Such a module passes the check above and fails the one after the
                // loop.
                tailEnergy += (double) out[0].left * out[0].left;
            }
        }
        EXPECT_GT (tailEnergy, 0.0) << info.id << " fell silent";
    }
}

TEST (WavelornFramework, LoadedFilesKeepTheirChannelsAndStopAtFourMinutes)
{
    // Supplies an unused path only; the folder itself is made on the next line, before any file is
    // written into it.
    const juce::TemporaryFile dir;
    ASSERT_TRUE (dir.getFile().createDirectory());
    // Writes a 16-bit WAV in which each channel holds its own constant level, 0.1 for the first,
    // 0.2 for the second and 0.3 for the third, so a loaded value tells which channel it came
    // from.
    auto write = [&] (const char* name, int channels, int samples, double rate) {
        const auto file = dir.getFile().getChildFile (name);
        juce::AudioBuffer<float> audio (channels, samples);
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < samples; ++i)
                audio.setSample (c, i, (c + 1) * 0.1f);
        juce::WavAudioFormat wav;
        // The writer takes over the output stream. Both are closed when the lambda returns, so the
        // file is complete before it is loaded.
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (new juce::FileOutputStream (file), rate, (unsigned) channels, 16, {}, 0));
        EXPECT_TRUE (writer != nullptr && writer->writeFromAudioSampleBuffer (audio, 0, samples)) << name;
        return file;
    };
    const struct
    {
        const char* name;
        int channels, samples;
        double rate;
        // What loading must give: at most two channels, and at most 240 seconds measured at the
        // file's own rate. long.wav has 2,000,000 samples at 8 kHz and keeps 1,920,000; slow.wav
        // has only 250,000 but at 1 kHz that is also 250 s, so it keeps 240,000.
        int expectedChannels, expectedLength;
    } cases[] = {
        { "mono.wav", 1, 1000, 48000.0, 1, 1000 },
        { "stereo.wav", 2, 1000, 44100.0, 2, 1000 },
        { "three.wav", 3, 500, 48000.0, 2, 500 },
        { "long.wav", 1, 8000 * 250, 8000.0, 1, 8000 * 240 }, // 250 s: the first 240 s
        { "slow.wav", 1, 1000 * 250, 1000.0, 1, 1000 * 240 }, // any rate a reader gives
        { "fast.wav", 2, 1000, 800000.0, 2, 1000 },
    };
    // One module takes the files in turn, so its version can be followed from load to load and the
    // last file is still in place for the failing loads below.
    auto m = factory().createInstance ("osc.wavetable");
    int version = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ASSERT_TRUE (m->loadSampleFile (write (c.name, c.channels, c.samples, c.rate)));
        // A successful load raises the version by exactly one.
        EXPECT_EQ (m->getSampleVersion(), ++version);
        const auto s = m->getSample();
        ASSERT_NE (s, nullptr);
        EXPECT_EQ (s->getNumChannels(), c.expectedChannels);
        EXPECT_EQ (s->getNumSamples(), c.expectedLength);
        // The file's rate is kept as it is and the sample is not resampled to another, which is
        // also why the expected lengths above are plain sample counts.
        EXPECT_EQ (m->getSampleFileRate(), c.rate);
        // Reads the last channel kept: 0.1 for mono, 0.2 for stereo. three.wav must give 0.2 as
        // well, so its first two channels are kept and the third is dropped, not mixed in. The
        // tolerance covers 16-bit rounding, about 0.00003.
        EXPECT_NEAR (s->getSample (s->getNumChannels() - 1, 10), s->getNumChannels() * 0.1f, 1e-3f);
    }

    // A file no reader takes, a folder or a missing file: the previous sample,
    // its rate and the version stay.
    const auto text = dir.getFile().getChildFile ("notes.wav");
    // The name ends in .wav although the content is plain text, so the refusal has to come from
    // reading the file and not from its extension.
    ASSERT_TRUE (text.replaceWithText ("not audio"));
    // Holding the pointer lets the loop check that the very same buffer is still in place, not
    // merely an equal one.
    const auto before = m->getSample();
    for (const auto& bad : { text, dir.getFile(), dir.getFile().getChildFile ("missing.wav") })
    {
        EXPECT_FALSE (m->loadSampleFile (bad)) << bad.getFileName();
        EXPECT_EQ (m->getSample(), before);
        EXPECT_EQ (m->getSampleVersion(), version);
        // 800000 is the rate of fast.wav, the last case loaded above; a new case added after it
        // changes this number.
        EXPECT_EQ (m->getSampleFileRate(), 800000.0);
    }
}
