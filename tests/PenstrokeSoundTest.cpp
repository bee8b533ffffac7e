// Penstroke's sound: the grains and strokes the render makes, the image the
// audio thread plays from the playhead, and the FLAC export.
#include "ConditionWait.h"
#include "CardRenderSupport.h"
#include "PenstrokeTestSupport.h"
#include "SignalTestSupport.h"
#include "TestSupport.h"

#include "engine/BrimvaleZuzaderAudioProcessor.h"
#include "hosting/HostedPluginModule.h"

#include "hosted/penstroke/PenstrokeEditor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>

using namespace penstroke_test;

namespace
{
DrawingState oneGrain (double t, double f, double a)
{
    DrawingState s;
    s.events = { DrawnEvent { t, f, a, false, 0.0f } };
    return s;
}

struct Mono
{
    explicit Mono (double rate) : samples ((size_t) (rate * drawingSeconds), 0.0f)
    {
        target = PingTarget { rate, (int) samples.size(), samples.data(), 0, 0 };
        target.clearTouched();
    }
    std::vector<float> samples;
    PingTarget target;
};

// The last sample that is not zero, plus one.
size_t soundingEnd (const std::vector<float>& x)
{
    size_t end = x.size();
    while (end > 0 && x[end - 1] == 0.0f)
        --end;
    return end;
}
} // namespace

TEST (PenstrokeSound, AGrainStartsAtZeroPhaseAndEndsAtTheFloor)
{
    Mono m (48000.0);
    const double x = decayFactor (plainDecaySecs, 48000.0);
    EXPECT_EQ (addPing (m.target, 1.0, 1000.0, 1.0, x), 6191);
    EXPECT_EQ (m.target.minIndex, 48000);
    EXPECT_EQ (m.target.maxIndex, 48000 + 6191);
    EXPECT_EQ (m.samples[48000], 0.0f);
    EXPECT_GT (m.samples[48001], 0.0f);
    EXPECT_EQ (soundingEnd (m.samples), (size_t) (48000 + 6191));
    // e^-5 in 0.04 s: the cycle starting then peaks near 1 * e^-5.
    const float later = brimvale::test::peakOf (m.samples, 48000 + 1920, 48000 + 1968);
    EXPECT_NEAR (later, std::exp (-5.0), 0.0005);

    // A grain that would ring past 30 s is cut at the end; starts outside the
    // drawing, silent grains and decays that never fall add nothing or run out.
    EXPECT_EQ (addPing (m.target, 29.99, 1000.0, 1.0, decayFactor (2.0, 48000.0)), 1440000 - 1439520);
    EXPECT_EQ (addPing (m.target, 1.0, 1000.0, 1.0, 1.0), 1440000 - 48000);
    for (double t : { -0.001, 30.0, std::nan (""), 1.0e300 })
        EXPECT_EQ (addPing (m.target, t, 1000.0, 1.0, x), 0) << t;
    EXPECT_EQ (addPing (m.target, 1.0, 1000.0, 1.0e-7, x), 0);
    EXPECT_EQ (addPing (m.target, 1.0, 1000.0, std::nan (""), x), 0);

    // Two restored grains far past full scale, half a cycle apart and never
    // decaying, meet as numbers: each sounds at 10^30 at most, where the sum
    // of the samples in float would otherwise be infinities of both signs.
    Mono loud (48000.0);
    addPing (loud.target, 1.0, 1000.0, 1.0e300, 1.0);
    addPing (loud.target, 1.0 + 24.0 / 48000.0, 1000.0, 1.0e300, 1.0);
    EXPECT_TRUE (std::all_of (loud.samples.begin(), loud.samples.end(), [] (float v) { return std::isfinite (v); }));
    EXPECT_NEAR (brimvale::test::peakOf (loud.samples, 48000, 48000 + 48), 1.0e30f, 1.0e27f);
}

TEST (PenstrokeSound, StrokesStepEvery5msWithShrinkingHarmonics)
{
    const DrawnPath path { { { 1.0, 1000.0 }, { 2.0, 1000.0 }, { 1.5, 500.0 }, { 1.504, 9000.0 }, { 1.6, 9000.0 } }, 3, 0.3, false, 0.0f };
    std::vector<std::array<double, 3>> pings;
    strokePings (path, [&] (double t, double f, double a) {
        pings.push_back ({ t, f, a });
        return true;
    });
    // 200 steps of the first segment, none backwards, one for the 4 ms one,
    // 19 for the last; three harmonics each.
    ASSERT_EQ (pings.size(), (size_t) (200 + 0 + 1 + 19) * 3);
    const double amplitudes[] = { 0.1, 0.05, 0.1 / 3.0 };
    for (int h = 0; h < 3; ++h)
    {
        EXPECT_NEAR (pings[(size_t) h][2], amplitudes[h], 1e-12);
        EXPECT_EQ (pings[(size_t) h][1], 1000.0 * (h + 1));
    }
    EXPECT_NEAR (pings[3][0] - pings[0][0], 0.005, 1e-12);
    EXPECT_NEAR (pings[199 * 3][0], 1.995, 1e-12) << "the segment's end is the next one's start";
    EXPECT_EQ (pings[201 * 3 + 2][1], 20000.0) << "harmonics above 20 kHz play at 20 kHz";

    // A restored segment that runs past the drawing is still stepped every
    // 5 ms over its own length: from 0 s to 60 s its steps inside the drawing
    // lie 5 ms apart. One from before 0 s to 10^12 s offers only the steps
    // about the drawing, at most one either side of it.
    for (const auto& [end, spacing] : { std::pair { 60.0, 0.005 }, std::pair { 1.0e12, 0.0 } })
    {
        SCOPED_TRACE (end);
        const DrawnPath far { { { end > 100.0 ? -5.0 : 0.0, 440.0 }, { end, 440.0 } }, 1, 0.25, false, 0.0f };
        std::vector<double> times;
        strokePings (far, [&] (double t, double, double) {
            times.push_back (t);
            return true;
        });
        const auto inside = std::count_if (times.begin(), times.end(), [] (double t) { return t >= 0.0 && t < drawingSeconds; });
        EXPECT_LE (times.size(), (size_t) inside + 2);
        if (spacing > 0.0)
        {
            EXPECT_EQ (inside, 6000);
            EXPECT_NEAR (times[1] - times[0], spacing, 1e-9);
        }
        else
            EXPECT_GT (inside, 0);
    }
}

// Restored values sound as they stand: a grain at 10 Hz and of level 3 rings
// at 10 Hz, near the shaping's 0.9; a blur time so long that a grain's factor
// is exactly 1 keeps every grain sounding to the end of the drawing.
TEST (PenstrokeSound, RestoredValuesSoundAsTheyStand)
{
    constexpr int rate = PenstrokeAudioProcessor::exportRate;
    DrawingState low;
    low.engine = 0;
    low.events = { DrawnEvent { 1.0, 10.0, 3.0, true, 5.0f } };
    PenstrokeAudioProcessor p;
    restore (p, stateOf (low));
    auto image = p.renderExportImage();
    ASSERT_EQ (image.getNumSamples(), PenstrokeAudioProcessor::exportFrames);
    const std::vector<float> first (image.getReadPointer (0) + rate, image.getReadPointer (0) + 3 * rate);
    EXPECT_NEAR (brimvale::test::zeroCrossingFrequency (first, rate), 10.0, 0.2);
    EXPECT_GT (brimvale::test::peakOf (first, 0, (size_t) rate / 10), 0.9f * std::tanh (0.6f * 2.8f));

    juce::XmlElement root ("Penstroke");
    root.setAttribute ("blur", "1e30");
    root.setAttribute ("engine", 1);
    auto* e = root.createNewChildElement ("Events");
    e->setAttribute ("count", 1);
    DrawnEvent held { 1.0, 441.0, 0.25, false, 0.0f };
    juce::MemoryBlock record;
    record.append (&held.time, 8);
    record.append (&held.frequency, 8);
    record.append (&held.amplitude, 8);
    record.append ("\0", 1);
    record.append (&held.blurSecs, 4);
    e->addTextElement (record.toBase64Encoding());
    restore (p, binaryOf (root));
    EXPECT_EQ (p.getBlurSeconds(), 1.0e30f);
    image = p.renderExportImage();
    EXPECT_NEAR (image.getMagnitude (0, 29 * rate, rate / 2), 0.9f * std::tanh (0.6f * 0.25f), 1e-3f);
}

TEST (PenstrokeSound, EnginesDifferInStrokesAndInEachGrainsOwnBlur)
{
    const std::vector<DrawnEvent> grains = { { 1.0, 470.0, 0.5, true, 2.0f } };
    const std::vector<DrawnPath> strokes = { { { { 20.0, 300.0 }, { 21.0, 300.0 } }, 1, 0.25, false, 0.0f } };
    struct Case { int engine; bool blurOn; float blurSecs; double decaySecs; bool strokes; };
    const Case cases[] = {
        { 1, false, 0.0f, 0.04, false }, // Engine 2: every grain in the global time, no strokes
        { 0, false, 0.0f, 2.0, true },   // Engine 1: the grain's own 2 s
        { 1, true, 0.05f, 0.04, false }, // a global blur must pass 0.05 s
        { 1, true, 0.06f, 0.06, false },
    };
    for (const auto& c : cases)
    {
        Mono m (8000.0);
        RenderSettings settings { 8000.0, c.engine, c.blurOn, c.blurSecs };
        ASSERT_TRUE (renderDrawing (m.target, grains, strokes, settings, {}));
        const double n = std::ceil (std::log (0.5 / grainFloor) / (5.0 / (c.decaySecs * 8000.0)));
        const std::vector<float> grainPart (m.samples.begin(), m.samples.begin() + 8000 * 15);
        EXPECT_NEAR ((double) soundingEnd (grainPart), 8000 + n + 1, 2.0) << c.engine << " " << c.blurSecs;
        EXPECT_EQ (brimvale::test::peakOf (m.samples, 8000 * 20, 8000 * 22) > 0.0f, c.strokes) << c.engine;
    }
}

TEST (PenstrokeSound, APlayedGrainSoundsAtItsPlaceInTheImage)
{
    PenstrokeAudioProcessor p;
    restore (p, stateOf (oneGrain (0.5, 440.0, 0.25)));
    p.prepareToPlay (48000.0, 32);
    ASSERT_TRUE (waitForRender (p));
    p.setPlaying (true);
    std::vector<float> right;
    const auto left = play (p, 48000, &right);
    EXPECT_EQ (left, right) << "one image on both channels";
    EXPECT_EQ (brimvale::test::peakOf (left, 0, 24001), 0.0f) << "silent before sample 24000, which is 0";
    EXPECT_GT (std::abs (left[24001]), 0.0f);
    EXPECT_NEAR (brimvale::test::zeroCrossingFrequency (std::vector<float> (left.begin() + 24000, left.begin() + 28800), 48000.0), 440.0, 1.0);
    // The first crest, a quarter cycle in, has decayed a little already.
    const double crest = 0.25 * std::exp (-5.0 * (48000.0 / 440.0 / 4.0) / (0.04 * 48000.0));
    EXPECT_NEAR (brimvale::test::peakOf (left), std::tanh (0.6 * crest) * 0.9, 0.001);

    // A mono output plays the left channel.
    p.seekTo (0.0);
    const auto mono = play (p, 48000, nullptr, 1);
    EXPECT_EQ (mono, left);
}

TEST (PenstrokeSound, PlayStartedBeforeTheFirstImageRunsOverSilenceAndTheImagePlaysFromThePlayhead)
{
    // Started before its image is there, the playhead runs on over silence;
    // the image, once published, plays from where the playhead then is: the
    // grain at 150 ms sounds 50 ms after the image arrives at 100 ms. The
    // image is held back by holding the lock it is published under.
    PenstrokeAudioProcessor p;
    restore (p, stateOf (oneGrain (0.15, 440.0, 0.25)));
    std::atomic<bool> holding { false }, release { false };
    std::thread publisher ([&] {
        const juce::ScopedLock held (p.getSwapLockForTests());
        holding = true;
        while (! release)
            std::this_thread::yield();
    });
    ASSERT_TRUE (brimvale::test::waitUntil ([&holding] { return holding.load(); }));
    p.prepareToPlay (48000.0, 32);
    p.setPlaying (true);
    const auto early = play (p, 4800);
    EXPECT_EQ (brimvale::test::peakOf (early), 0.0f);
    EXPECT_NEAR (p.getPlayheadSeconds(), 0.1, 1.0e-9) << "the playhead runs over silence";
    release = true;
    publisher.join();
    ASSERT_TRUE (waitForRender (p));
    const auto left = play (p, 4800);
    EXPECT_EQ (brimvale::test::peakOf (left, 0, 2401), 0.0f) << "silent before 150 ms";
    EXPECT_GT (brimvale::test::peakOf (left, 2401, 3500), 0.01f) << "the grain at 150 ms sounds";

    // An edit's image is taken where the playhead is as well.
    p.addEvents ({ { 0.5, 880.0, 0.25, false, 0.0f } });
    p.requestIncrementalRender();
    ASSERT_TRUE (waitForRender (p));
    play (p, 32);
    EXPECT_NEAR (p.getPlayheadSeconds(), 9632.0 / 48000.0, 1.0e-9);
}

TEST (PenstrokeSound, OverlappingGrainsNeverPass09AndAClearSilencesARunningRender)
{
    DrawingState loud;
    for (int i = 0; i < 400; ++i)
        loud.events.push_back (DrawnEvent { 1.0, 1000.0, 1.0, false, 0.0f });
    PenstrokeAudioProcessor p;
    restore (p, stateOf (loud));
    p.prepareToPlay (48000.0, 32);
    ASSERT_TRUE (waitForRender (p));
    p.seekTo (0.99);
    p.setPlaying (true);
    const auto out = play (p, 9600);
    EXPECT_GT (brimvale::test::peakOf (out), 0.85f);
    EXPECT_LE (brimvale::test::peakOf (out), 0.9f);

    // A long pass (2 s blur on 64 harmonics along 30 s) stopped by a clear.
    DrawingState heavy;
    heavy.engine = 0;
    heavy.paths = { { { { 0.0, 100.0 }, { 30.0, 200.0 } }, 64, 1.0, true, 2.0f } };
    restore (p, stateOf (heavy));
    // The clear comes while the pass runs (or, on a machine fast enough to
    // have finished it, after): either way nothing of it may sound.
    ASSERT_TRUE (brimvale::test::waitUntil ([&p] { return p.isRendering() || p.isImageCurrent(); }));
    p.clearDrawing();
    ASSERT_TRUE (waitForRender (p));
    p.setPlaying (true);
    EXPECT_EQ (brimvale::test::peakOf (play (p, 48000)), 0.0f);
}

// A clear during a full render leaves nothing behind: the stroke after it
// sounds alone, and none of the grains the stopped pass had summed comes back
// where the stroke's image is shaped anew.
TEST (PenstrokeSound, AStrokeAfterAClearDuringAFullRenderSoundsAlone)
{
    PenstrokeAudioProcessor p;
    p.prepareToPlay (48000.0, 32);
    ASSERT_TRUE (waitForRender (p));
    DrawingState many;
    for (int i = 0; i < 4000; ++i)
        many.events.push_back (DrawnEvent { 1.0 + i * 0.007, 1000.0, 0.5, false, 0.0f });
    const auto before = p.getRenderWork();
    // The full pass is held at its first check, grains summed but not all.
    p.holdPassesForTests (true);
    restore (p, stateOf (many));
    ASSERT_TRUE (brimvale::test::waitUntil ([&] { return p.isPassHeldForTests(); }));
    ASSERT_GT (p.getRenderWork().grains, before.grains);
    p.clearDrawing();
    p.holdPassesForTests (false);
    ASSERT_TRUE (waitForRender (p));

    p.addEvents ({ { 1.0, 440.0, 0.25, false, 0.0f } });
    p.requestIncrementalRender();
    ASSERT_TRUE (waitForRender (p));
    p.setPlaying (true);
    const auto left = play (p, 57600);
    EXPECT_EQ (brimvale::test::peakOf (left, 0, 48001), 0.0f) << "silent before the new grain";
    EXPECT_NEAR (brimvale::test::zeroCrossingFrequency (std::vector<float> (left.begin() + 48000, left.begin() + 52800), 48000.0), 440.0, 1.0);
    const double crest = 0.25 * std::exp (-5.0 * (48000.0 / 440.0 / 4.0) / (0.04 * 48000.0));
    EXPECT_NEAR (brimvale::test::peakOf (left), std::tanh (0.6 * crest) * 0.9, 0.001) << "the cleared grains are back";
}

TEST (PenstrokeExport, WritesThirtySecondsOfStereo24BitFlacAndKeepsTheOldFileOnFailure)
{
    brimvale::test::TemporaryFolder temp;
    PenstrokeAudioProcessor p;
    p.prepareToPlay (96000.0, 32); // the export's rate does not follow the host's
    DrawingState s = oneGrain (1.0, 1000.0, 1.0);
    s.engine = 1;
    s.paths = { { { { 5.0, 300.0 }, { 6.0, 300.0 } }, 1, 0.25, false, 0.0f } };
    restore (p, stateOf (s));
    const auto file = temp.folder.getChildFile ("a.flac");
    ASSERT_TRUE (p.exportFlac (file));

    auto readBack = [] (const juce::File& f, juce::AudioBuffer<float>& audio) {
        juce::FlacAudioFormat flac;
        std::unique_ptr<juce::AudioFormatReader> reader (flac.createReaderFor (f.createInputStream().release(), true));
        if (reader == nullptr)
            return false;
        EXPECT_EQ (reader->lengthInSamples, 1323000);
        EXPECT_EQ (reader->numChannels, 2u);
        EXPECT_EQ (reader->bitsPerSample, 24u);
        EXPECT_EQ (reader->sampleRate, 44100.0);
        audio.setSize (2, (int) reader->lengthInSamples);
        reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
        return true;
    };
    juce::AudioBuffer<float> audio;
    ASSERT_TRUE (readBack (file, audio));
    std::vector<float> left (audio.getReadPointer (0), audio.getReadPointer (0) + audio.getNumSamples());
    std::vector<float> right (audio.getReadPointer (1), audio.getReadPointer (1) + audio.getNumSamples());
    EXPECT_EQ (left, right);
    EXPECT_EQ (brimvale::test::peakOf (left, 0, 44101), 0.0f);
    const double crest = std::exp (-5.0 * (44100.0 / 1000.0 / 4.0) / (0.04 * 44100.0));
    EXPECT_NEAR (brimvale::test::peakOf (left), std::tanh (0.6 * crest) * 0.9, 0.002);
    EXPECT_EQ (brimvale::test::peakOf (left, 44100 * 5, 44100 * 7), 0.0f) << "Engine 2 leaves strokes out";

    // A second export to the name replaces it with the new drawing.
    p.clearDrawing();
    ASSERT_TRUE (p.exportFlac (file));
    ASSERT_TRUE (readBack (file, audio));
    EXPECT_EQ (audio.getMagnitude (0, audio.getNumSamples()), 0.0f) << "an empty drawing exports silence";
    EXPECT_EQ (temp.folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles), 1);

    // A write that fails part way (the file size limit stands in for a full
    // disk, and holds for every user) keeps the file that was there.
    juce::MemoryBlock before;
    file.loadFileAsData (before);
    DrawingState loud = s;
    for (int i = 0; i < 3000; ++i)
        loud.events.push_back (DrawnEvent { i * 0.01, 100.0 + i * 5.0, 0.3, false, 0.0f });
    restore (p, stateOf (loud));
    {
        const brimvale::test::FileSizeLimit limit (4096);
        EXPECT_FALSE (p.exportFlac (file));
    }
    juce::MemoryBlock after;
    file.loadFileAsData (after);
    EXPECT_EQ (after, before);
    EXPECT_FALSE (p.exportFlac (temp.folder.getChildFile ("missing/b.flac")));
    EXPECT_EQ (exportResultText (false, file), "Export failed -- check the file permissions.");
    EXPECT_EQ (exportResultText (true, file), "Exported to:\n" + file.getFullPathName());
}

TEST (PenstrokeExport, WritesTheFileGivenWhateverItsName)
{
    PenstrokeAudioProcessor p;
    restore (p, stateOf (oneGrain (1.0, 1000.0, 1.0)));
    for (const char* name : { "take #1; mix, v2.flac", " lead.flac", "a*b<c>.flac", "..dots.flac", "song.FLAC" })
    {
        brimvale::test::TemporaryFolder temp;
        const auto file = temp.folder.getChildFile (name);
        ASSERT_TRUE (p.exportFlac (file)) << name;
        EXPECT_TRUE (file.existsAsFile()) << name;
        const auto written = temp.folder.findChildFiles (juce::File::findFiles, false, "*");
        ASSERT_EQ (written.size(), 1) << name;
        EXPECT_EQ (written[0].getFileName(), file.getFileName()) << name;
    }
}

TEST (PenstrokeExport, AChosenNameBecomesFlacAndAnotherFileIsNeverReplacedUnasked)
{
    brimvale::test::TemporaryFolder temp;
    const auto wav = temp.folder.getChildFile ("a.wav");
    const auto flac = temp.folder.getChildFile ("a.flac");
    EXPECT_EQ (exportTargetFor (wav), flac);
    EXPECT_EQ (exportTargetFor (temp.folder.getChildFile ("take")), temp.folder.getChildFile ("take.flac"));
    EXPECT_FALSE (exportNeedsQuestion (wav));
    ASSERT_TRUE (flac.replaceWithText ("old"));
    EXPECT_TRUE (exportNeedsQuestion (wav)) << "the dialog asked about a.wav, not a.flac";
    EXPECT_FALSE (exportNeedsQuestion (flac)) << "the file chosen is replaced as chosen";
    EXPECT_EQ (exportChooserFlags, 6) << "save mode for files, no overwrite question";
}

TEST (PenstrokeExport, RunsOffTheCallersThread)
{
    brimvale::test::TemporaryFolder temp;
    PenstrokeAudioProcessor p;
    restore (p, stateOf (oneGrain (1.0, 1000.0, 1.0)));
    std::atomic<int> results { 0 };
    std::atomic<bool> ok { false };
    juce::WaitableEvent done;
    const auto file = temp.folder.getChildFile ("b.flac");
    ASSERT_TRUE (p.startExport (file, [&] (bool written) {
        ok = written;
        ++results;
        done.signal();
    }));
    EXPECT_EQ (results.load(), 0) << "the caller is back before the file is written";
    EXPECT_TRUE (p.isExporting());
    EXPECT_FALSE (p.startExport (file, {})) << "one export at a time";
    ASSERT_TRUE (done.wait ((int) std::chrono::milliseconds (brimvale::test::stoppedWorkerGuard).count()));
    EXPECT_TRUE (ok.load());
    EXPECT_TRUE (file.existsAsFile());
}

TEST (PenstrokeCard, TheExampleHoldsAnA4ThatPlaysOnceStarted)
{
    const auto example = juce::File (BRIMVALE_TEST_SOURCE_DIR).getChildFile ("examples").getChildFile ("penstroke-card.brim");
    ASSERT_TRUE (example.existsAsFile());
    juce::MemoryBlock state;
    {
        BrimvaleZuzaderAudioProcessor patch;
        ASSERT_TRUE (patch.loadPatchFile (example));
        auto* instance = patch.findModule (patch.findModuleOfType ("plugin.penstroke"));
        ASSERT_NE (instance, nullptr);
        auto* card = dynamic_cast<brimvale::plugins::HostedCard*> (instance->module.get());
        ASSERT_NE (card, nullptr);
        card->getHostedProcessor()->getStateInformation (state);
    }
    PenstrokeAudioProcessor p;
    restore (p, state);
    ASSERT_EQ (p.getEvents().size(), 40u);
    p.prepareToPlay (48000.0, 32);
    ASSERT_TRUE (waitForRender (p));
    p.setPlaying (true);
    const auto out = play (p, 96000);
    EXPECT_EQ (brimvale::test::peakOf (out, 0, 24001), 0.0f);
    EXPECT_NEAR (brimvale::test::zeroCrossingFrequency (std::vector<float> (out.begin() + 26000, out.begin() + 70000), 48000.0), 440.0, 1.0);
    EXPECT_GT (brimvale::test::rmsOf (out, 26000, 70000), 0.02);

    // Live, the patch's transport neither starts nor stops the drawing.
    {
        BrimvaleZuzaderAudioProcessor patch;
        ASSERT_TRUE (patch.loadPatchFile (example));
        patch.prepareToPlay (48000.0, 480);
        auto* instance = patch.findModule (patch.findModuleOfType ("plugin.penstroke"));
        auto* card = dynamic_cast<brimvale::plugins::HostedCard*> (instance->module.get());
        auto* drawing = dynamic_cast<PenstrokeAudioProcessor*> (card->getHostedProcessor().get());
        ASSERT_NE (drawing, nullptr);
        juce::AudioBuffer<float> buffer (2, 480);
        juce::MidiBuffer midi;
        const auto blocks = [&] {
            for (int i = 0; i < 4; ++i)
            {
                buffer.clear();
                patch.processBlock (buffer, midi);
            }
        };
        blocks();
        patch.setTransportRunning (true);
        blocks();
        EXPECT_FALSE (drawing->isPlaying()) << "the patch's Play";
        drawing->setPlaying (true);
        patch.setTransportRunning (false);
        blocks();
        EXPECT_TRUE (drawing->isPlaying()) << "the patch's Stop";
    }

    // Play state is not saved; the offline render waits for the card's image
    // and starts it with the patch's transport: the drawing sounds from 0.5 s
    // on, at 440 Hz (the card plays one 32-sample block late).
    const auto rendered = brimvale::test::renderHalfSecondOfA4 (example, true, 2.0);
    ASSERT_EQ (rendered.error, juce::String());
    ASSERT_GE (rendered.left.size(), 96000u);
    EXPECT_EQ (brimvale::test::peakOf (rendered.left, 0, 24001), 0.0f);
    EXPECT_NEAR (brimvale::test::zeroCrossingFrequency (
                     std::vector<float> (rendered.left.begin() + 26000, rendered.left.begin() + 70000), 48000.0),
                 440.0, 1.0);
    EXPECT_GT (brimvale::test::rmsOf (rendered.left, 26000, 70000), 0.02);
}
