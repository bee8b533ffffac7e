#include "FakeMtsMasterControl.h"
#include "OpaltoneTestFirmware.h"
#include "OpaltoneTestSupport.h"
#include "SignalTestSupport.h"
#include "TestModules.h"
#include "engine/Microtuning.h"
#include "hosted/quillon/modules/QuillonOscModule.h"
#include "hosted/quillon/modules/QuillonStageModules.h"
#include "modules/osc/AnalogDriftModule.h"
#include "modules/envutil/TunerModule.h"
#include "modules/fx/SpectralLockModule.h"

#include <gtest/gtest.h>

// The processor binds the shared tuning library itself, once per process, so
// this runs in a child process that points the binding at the test master.
TEST (MicrotuningProcessorDeathTest, NotesTheMasterFiltersNeverSound)
{
    GTEST_FLAG_SET (death_test_style, "threadsafe");
    EXPECT_EXIT (
        {
            brimvale::test::FakeMaster fake (brimvale::test::fakeMasterPath());
            bool ok = fake.ready() && setMtsLibraryPath (brimvale::test::fakeMasterPath());

            BrimvaleZuzaderAudioProcessor p;
            ok = ok && fake.clientCount() == 1 && ! hasMtsMaster();
            p.prepareToPlay (48000.0, 512);
            const int osc = ProcessorTestAccess::add (p, "util.testosc");
            const int out = ProcessorTestAccess::add (p, "util.testout");
            ProcessorTestAccess::cable (p, osc, "audioOut", out, "audioIn");
            p.rebuildProcessGraph();

            juce::AudioBuffer<float> buffer (2, 512);
            juce::MidiBuffer midi;
            auto play = [&] (int note) {
                midi.clear();
                midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), 0);
                p.processBlock (buffer, midi);
                return buffer.getMagnitude (0, 0, buffer.getNumSamples());
            };

            fake.setRunning (true);
            fake.setFiltered (60, true);
            ok = ok && play (60) == 0.0f && hasMtsMaster(); // the block's refresh saw the master
            ok = ok && play (62) > 0.1f;
            std::exit (ok ? 0 : 1);
        },
        ::testing::ExitedWithCode (0), "");
}

namespace
{
// Plays a 450 Hz sine into a tuner whose A4 knob is at 466 Hz while the master
// tunes A4 to 445 Hz; true when the display names A4 against the master.
bool tunerReadsAgainstTheMaster()
{
    brimvale::test::FakeMaster fake (brimvale::test::fakeMasterPath());
    if (! fake.ready() || ! setMtsLibraryPath (brimvale::test::fakeMasterPath()))
        return false;
    for (int n = 0; n < 128; ++n)
        fake.setFrequency (n, 440.0 * std::pow (2.0, (n - 69) / 12.0));
    fake.setFrequency (69, 445.0);
    fake.setRunning (true);
    refreshMtsMaster();
    if (! hasMtsMaster())
        return false;

    auto module = createModule (getModuleRegistry(), "util.tuner");
    auto* tuner = dynamic_cast<TunerModule*> (module.get());
    if (tuner == nullptr)
        return false;
    tuner->prepare (48000.0);
    tuner->setParameter ("a4", 466.0f);
    StereoFrame in[1], out[1];
    for (int i = 0; i < 8192; ++i)
    {
        const auto v = (float) (0.5 * std::sin (juce::MathConstants<double>::twoPi * 450.0 * i / 48000.0));
        in[0] = { v, v };
        tuner->process (in, out);
    }
    TunerDisplay display (*tuner);
    return display.analyseInput() && display.isViaMaster() && display.getNoteName() == "A4"
           && std::abs (display.getCents() - 1200.0 * std::log2 (450.0 / 445.0)) < 0.5;
}
} // namespace

// With a tuning master the tuner names the nearest key of the master's table;
// the A4 knob no longer counts.
TEST (MicrotuningProcessorDeathTest, TunerReadsAgainstTheMaster)
{
    GTEST_FLAG_SET (death_test_style, "threadsafe");
    EXPECT_EXIT (std::exit (tunerReadsAgainstTheMaster() ? 0 : 1), ::testing::ExitedWithCode (0), "");
}

namespace
{
// Opaltone's native engine under the test master: A4 at the master's pitch
// (the equal-tempered A#4), a filtered note silent, the master and its scale
// named in the status; true when all hold.
bool opaltoneFollowsTheMaster()
{
    using opaltone_test::play;
    brimvale::test::FakeMaster fake (brimvale::test::fakeMasterPath());
    if (! fake.ready() || ! setMtsLibraryPath (brimvale::test::fakeMasterPath()))
        return false;
    brvl_opaltone::OPLTAudioProcessor p;
    p.prepareToPlay (48000.0, 32);
    auto render = [&p] (int note) {
        const auto out = play (p, { juce::MidiMessage::noteOn (1, note, (juce::uint8) 100) }, 24000);
        play (p, { juce::MidiMessage::allNotesOff (1) }, 24000);
        return out;
    };
    const double a4 = 440.0, aSharp4 = 440.0 * std::pow (2.0, 1.0 / 12.0);
    // How much stronger the A#4 line is than the A4 line.
    auto sharpOverPlain = [&] (const std::vector<float>& x) {
        return brimvale::test::toneAmplitude (x, aSharp4, 48000.0, 4800)
               / juce::jmax (1.0e-9, brimvale::test::toneAmplitude (x, a4, 48000.0, 4800));
    };
    const auto plain = render (69);
    if (p.getStatusText() != "Native FM (no ROM)" || sharpOverPlain (plain) > 0.25)
        return false;

    for (int n = 0; n < 128; ++n)
        fake.setFrequency (n, 440.0 * std::pow (2.0, (n - 69) / 12.0));
    fake.setFrequency (69, aSharp4);
    fake.setFiltered (62, true);
    const char name[] = "Just intonation in C";
    fake.setScaleName (name, (int) sizeof (name) - 1);
    fake.setRunning (true);
    refreshMtsMaster();
    const auto mastered = render (69);
    const auto filtered = render (62);
    if (! (sharpOverPlain (mastered) > 4.0 && brimvale::test::peakOf (filtered) == 0.0f
           && p.getStatusText() == "Native FM (no ROM) - MTS-ESP (Just intonation)"))
        return false;

    // The native engine plays while a firmware image boots, and the master
    // retunes and filters it then too: its answers apply with an image
    // loaded, after a state restore that keeps the image, and once it is
    // unloaded. The status names the master only while no image is loaded.
    auto masterHeard = [&p, aSharp4] {
        return std::abs (p.noteFrequencyHook (69) - aSharp4) < 1.0e-9 && p.noteFilterHook (62)
               && ! p.noteFilterHook (69) && p.noteFilterHook (62 + 256)
               && std::abs (p.noteFrequencyHook (60) - 440.0 * std::pow (2.0, -9.0 / 12.0)) < 1.0e-9;
    };
    const auto image = opaltonetest::testFirmware();
    juce::TemporaryFile temp (".bin");
    juce::String error;
    if (! masterHeard() || ! temp.getFile().replaceWithData (image.data(), image.size())
        || ! p.loadRomFromFile (temp.getFile().getFullPathName(), error) || ! masterHeard()
        || p.getStatusText().contains ("MTS-ESP"))
        return false;
    juce::MemoryBlock state;
    p.getStateInformation (state);
    p.setStateInformation (state.getData(), (int) state.getSize());
    if (! p.isRomLoaded() || ! masterHeard())
        return false;
    p.unloadRom();
    return masterHeard();
}
} // namespace

TEST (MicrotuningProcessorDeathTest, OpaltoneNativeEngineFollowsTheMaster)
{
    GTEST_FLAG_SET (death_test_style, "threadsafe");
    EXPECT_EXIT (std::exit (opaltoneFollowsTheMaster() ? 0 : 1), ::testing::ExitedWithCode (0), "");
}

namespace
{
constexpr double retuneRate = 48000.0;
const double a4 = 440.0, aSharp4 = 440.0 * std::pow (2.0, 1.0 / 12.0);

// The test master, running, every note at its equal-tempered pitch (moved
// by tune); it may go away and come back.
struct ShiftingMaster
{
    brimvale::test::FakeMaster fake { brimvale::test::fakeMasterPath() };
    bool running = false;

    ShiftingMaster()
    {
        if (! fake.ready() || ! setMtsLibraryPath (brimvale::test::fakeMasterPath()))
            return;
        comeBack();
        running = hasMtsMaster();
    }
    // Every note `shift` semitones above its equal-tempered pitch.
    void tune (int shift)
    {
        for (int n = 0; n < 128; ++n)
            fake.setFrequency (n, 440.0 * std::pow (2.0, (n + shift - 69) / 12.0));
    }
    void goAway()
    {
        fake.setRunning (false);
        refreshMtsMaster();
    }
    // Running again, untransposed.
    void comeBack()
    {
        tune (0);
        fake.setRunning (true);
        refreshMtsMaster();
    }
};

// Every pitched voice type plays A4 on voice 0 while the master tunes A4 to
// 440 Hz, is retuned to the equal-tempered A#4 while the note rings, plays
// A4 again on the same voice, and is left to equal temperament when the
// master goes away. The name of each type whose tone misses a step goes to
// the error stream; true when none did.
bool ringingNotesFollowTheMaster()
{
    ShiftingMaster master;
    if (! master.running)
        return false;

    bool all = true;
    for (const char* type : { "osc.pluck", "osc.bowed", "osc.pwmosc", "osc.warp", "osc.dualvco", "osc.dualvcoanalog",
                              "osc.drift", "osc.pd", "osc.additive", "osc.complex", "osc.formant" })
    {
        brimvale::test::ModuleDriver m (type, retuneRate);
        // The drift wanders by a seed of its own; a fixed one keeps a rare
        // wide wander from blurring the two peaks this measures.
        brimvale::seedDriftingOscillator (*m.module, 1234);
        // Decibels of A#4 over A4 in the next 0.2 s, after 0.1 s to settle.
        auto sharpOverPlain = [&m] {
            std::vector<float> y;
            for (int block = 0; block < 0.3 * retuneRate / 64; ++block)
            {
                m->beginBlock();
                const auto part = m.runVoice (0, 64);
                y.insert (y.end(), part.begin(), part.end());
            }
            const brimvale::test::WindowedSpectrum spectrum (y, retuneRate, (size_t) (0.1 * retuneRate), 0);
            return spectrum.level (aSharp4) - spectrum.level (a4);
        };
        m->noteOn (0, 69, false);
        m->setVelocity (0, 1.0f);
        const double first = sharpOverPlain();
        master.tune (1);
        const double retuned = sharpOverPlain();
        m->noteOn (0, 69, true);
        const double replayed = sharpOverPlain();
        master.goAway();
        const double equal = sharpOverPlain();
        master.comeBack();
        if (! (first < -12.0 && retuned > 12.0 && replayed > 12.0 && equal < -12.0))
        {
            std::fprintf (stderr, "%s: %.1f %.1f %.1f %.1f dB\n", type, first, retuned, replayed, equal);
            all = false;
        }
    }
    return all;
}
} // namespace

// A retune by the master reaches notes that already ring and notes played
// again at the pitch they had.
TEST (MicrotuningProcessorDeathTest, RingingNotesFollowARetune)
{
    GTEST_FLAG_SET (death_test_style, "threadsafe");
    EXPECT_EXIT (std::exit (ringingNotesFollowTheMaster() ? 0 : 1), ::testing::ExitedWithCode (0), "");
}

namespace
{
// The pitch memos of the sine filter-bank retuner, the Quillon Osc card and
// the pitch lock filter's bell designs, while the master retunes A4 from
// 440 Hz to the equal-tempered A#4. The name of each whose pitch missed the
// retune goes to the error stream; true when none did.
bool pitchMemosFollowTheMaster()
{
    ShiftingMaster master;
    if (! master.running)
        return false;
    bool all = true;
    auto check = [&all] (bool ok, const char* what, double value) {
        if (! ok)
            std::fprintf (stderr, "%s: %.3f\n", what, value);
        all = all && ok;
    };

    {
        // A held A4 pulls every band near it there: its frequency is the master's.
        brimvale::test::ModuleDriver m ("fx.spectrallock", retuneRate);
        auto* lock = dynamic_cast<brimvale::SpectralLockModule*> (m.module.get());
        if (lock == nullptr)
            return false;
        m.set ("midi", 1.0f);
        m.set ("spray", 0.0f);
        lock->noteOn (0, 69, false);
        auto band69 = [lock] {
            for (int n = 0; n < lock->getBandCount(); ++n)
                if ((int) std::lround (lock->getBand (n).heardNote) == 69)
                    return (double) lock->getBand (n).targetHz;
            return 0.0;
        };
        auto run = [&m] {
            for (int i = 0; i < 256; ++i)
                m.global();
        };
        run();
        check (std::abs (band69() - a4) < 0.01, "retuner before", band69());
        master.tune (1);
        run();
        check (std::abs (band69() - aSharp4) < 0.01, "retuner after the retune", band69());
        master.goAway();
        run();
        check (std::abs (band69() - a4) < 0.01, "retuner once the master went", band69());
        master.comeBack();
    }

    {
        // A ringing A4 on a sine table, in both read modes.
        for (const float engine : { 0.0f, 1.0f })
        {
            auto osc = brvl_quillon::makeQuillonCard<brvl_quillon::QuillonOscModule> ("plugin.quillon.osc");
            if (osc == nullptr)
                return false;
            osc->prepare (retuneRate);
            osc->setParameter ("engine", engine);
            brvl_quillon::WaveFrames sine (1, std::vector<float> (2048));
            for (int i = 0; i < 2048; ++i)
                sine[0][(size_t) i] = (float) std::sin (juce::MathConstants<double>::twoPi * i / 2048.0);
            if (! osc->installTable (std::move (sine), 2048))
                return false;
            osc->inputConnected[2] = true;
            osc->noteOn (0, 69, true);
            auto sharpOverPlain = [&osc] {
                StereoFrame in[3] {}, out[2] {};
                in[2] = { 1.0f, 1.0f };
                std::vector<float> y;
                for (int i = 0; i < (int) (0.3 * retuneRate); ++i)
                {
                    if (i % 64 == 0)
                        osc->beginBlock();
                    osc->processVoice (0, in, out);
                    y.push_back (out[1].left);
                }
                const brimvale::test::WindowedSpectrum spectrum (y, retuneRate, (size_t) (0.1 * retuneRate), 0);
                return spectrum.level (aSharp4) - spectrum.level (a4);
            };
            const double first = sharpOverPlain();
            master.tune (1);
            const double retuned = sharpOverPlain();
            master.goAway();
            const double equal = sharpOverPlain();
            master.comeBack();
            check (first < -12.0, "quillon osc before", first);
            check (retuned > 12.0, "quillon osc after the retune", retuned);
            check (equal < -12.0, "quillon osc once the master went", equal);
        }
    }

    {
        // Every class but A selected and Dampen down: the bank cuts A4 and
        // keeps A#4. A retune moves the cut at the bank's next rebuild (here
        // a knob set), the moment every change of the bank takes effect.
        brimvale::test::ModuleDriver m ("fx.pitcheq", retuneRate);
        for (int k = 0; k < 12; ++k)
            m.set ("nc" + juce::String (k), k == 9 ? 0.0f : 1.0f);
        m.set ("dampen", -40.0f);
        m.set ("width", 0.5f);
        auto level = [&m] (double f) {
            m->reset();
            const auto x = brimvale::test::sineTone (f, retuneRate, (int) (0.5 * retuneRate));
            std::vector<float> y;
            for (size_t i = 0; i < x.size(); ++i)
            {
                if (i % 64 == 0)
                    m->beginBlock();
                m.inputs[0] = { x[i], x[i] };
                y.push_back (m.global().left);
            }
            return brimvale::test::toneAmplitude (y, f, retuneRate, (size_t) (0.25 * retuneRate));
        };
        check (level (a4) < 0.1, "pitch lock at A4 before", level (a4));
        check (level (aSharp4) > 0.5, "pitch lock at A#4 before", level (aSharp4));
        master.tune (1);
        m.set ("gain", 0.0f);
        const double atSharp = level (aSharp4), atPlain = level (a4);
        check (atSharp < 0.1, "pitch lock at A#4 after the retune", atSharp);
        check (atPlain > 0.5, "pitch lock at A4 after the retune", atPlain);
        master.tune (0);
    }
    return all;
}
} // namespace

// A retune by the master reaches the pitches a module keeps from one block
// to the next.
TEST (MicrotuningProcessorDeathTest, PitchMemosFollowARetune)
{
    GTEST_FLAG_SET (death_test_style, "threadsafe");
    EXPECT_EXIT (std::exit (pitchMemosFollowTheMaster() ? 0 : 1), ::testing::ExitedWithCode (0), "");
}
