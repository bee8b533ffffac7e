// The song's schedule found by index: the same events as the walk of every
// note and automation clip, through edits, seeks and loop wraps; curves found
// by binary search; and songs far past what a workspace holds, cut on load
// with a sentence each and played in bounded memory.

#include "PomerillTestRig.h"
#include "TestSupport.h"
#include "engine/BrimvaleZuzaderAudioProcessor.h"
#include "tools/render/OfflineRender.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <sys/resource.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iostream>
#include <ostream>
#include <random>
#include <string>

using namespace brimvale::test;
using namespace brvl_pomerill;

namespace
{
// Two workspaces holding the same song: `walk` schedules by walking
// everything, `indexed` as it always does.
struct TwinRigs
{
    static constexpr int block = 512;
    static constexpr int automatedSlot = 4;

    using Fill = std::function<void (PomerillProcessor&)>;

    explicit TwinRigs (double tempo = 900.0, const Fill& songOf = fill) : walk (tempo, block), indexed (tempo, block)
    {
        walk.processor->scanEverything = true;
        for (auto* p : { walk.processor.get(), indexed.processor.get() })
        {
            for (int slot = 1; slot <= 3; ++slot)
                EXPECT_TRUE (p->loadSynth (slot, "util.thru"));
            EXPECT_TRUE (p->loadSynth (automatedSlot, "osc.basic"));
            songOf (*p);
            p->publishSong();
        }
    }

    // Unsorted notes, notes of one start, notes closer than a sample, notes
    // at or past the pattern's end, a pattern shorter than a block; clips
    // stacked, overlapping and offset by more than their pattern.
    static void fill (PomerillProcessor& p)
    {
        std::mt19937 rng (20261230);
        const auto uniform = [&] (double lo, double hi) { return std::uniform_real_distribution<double> (lo, hi) (rng); };
        const auto pick = [&] (int lo, int hi) { return std::uniform_int_distribution<int> (lo, hi) (rng); };
        auto& song = p.song;
        song.patterns[1].length = 16.0;
        for (int i = 0; i < 400; ++i)
            song.patterns[1].notes.push_back ({ i % 3 == 0 ? uniform (0.0, 16.0) : pick (0, 255) / 16.0,
                                                uniform (0.05, 3.0), pick (30, 90), (float) uniform (0.1, 1.0) });
        song.patterns[1].notes.push_back ({ 15.9999999, 0.5, 70, 0.5f });
        song.patterns[1].notes.push_back ({ 16.0, 0.5, 71, 0.5f });
        song.patterns[1].notes.push_back ({ 3.0, 0.5, 72, 0.5f });
        song.patterns[1].notes.push_back ({ 3.0, 0.5, 72, 0.6f });
        song.patterns[1].notes.push_back ({ 3.0 + 1.0e-7, 0.5, 73, 0.6f });
        song.patterns[2].length = 3.0;
        song.patterns[2].slot = 2;
        for (int i = 0; i < 60; ++i)
            song.patterns[2].notes.push_back ({ uniform (0.0, 3.5), uniform (0.05, 1.0), pick (40, 80), 0.7f });
        song.patterns[3].length = 0.1; // played as a quarter beat, less than a block at this tempo
        song.patterns[3].slot = 3;
        for (int i = 0; i < 5; ++i)
            song.patterns[3].notes.push_back ({ 0.04 * i, 0.02, 50 + i, 0.7f });
        for (int i = 0; i < 40; ++i)
        {
            Clip c;
            c.track = 1 + i % 3;
            c.start = i % 7 == 0 ? 8.0 : uniform (0.0, 60.0);
            c.length = uniform (0.5, 40.0);
            c.offset = i % 4 == 0 ? 0.0 : uniform (0.0, 40.0);
            c.pattern = pick (0, 3);
            song.clips.push_back (c);
        }
        song.loopStart = 8.0;
        song.loopEnd = 37.3;

        const int synth = p.slots[(size_t) automatedSlot].synth;
        for (int i = 0; i < 12; ++i)
        {
            AutoClip a;
            a.track = 1 + i % 3;
            a.start = uniform (0.0, 60.0);
            a.length = uniform (0.5, 30.0);
            a.module = synth;
            a.param = i % 2;
            const int n = pick (0, 9);
            for (int k = 0; k < n; ++k)
                a.points.push_back ({ (float) k / (float) juce::jmax (1, n - 1), (float) uniform (0.0, 1.0) });
            if (i == 5 && n > 2)
                std::swap (a.points[0], a.points[1]); // an unsorted curve keeps its walk
            song.autos.push_back (a);
        }
    }

    // One block of `n` samples on both; false at the first difference.
    bool playAndCompare (int n, int& onsSeen)
    {
        juce::MidiBuffer none;
        for (auto* rig : { &walk, &indexed })
        {
            juce::AudioBuffer<float> view (rig->buffer.getArrayOfWritePointers(), 2, n);
            view.clear();
            rig->processor->processBlock (view, none);
        }
        for (int slot = 1; slot <= automatedSlot; ++slot)
        {
            auto* a = walk.processor->feeds[(size_t) slot].load();
            auto* b = indexed.processor->feeds[(size_t) slot].load();
            if (a == nullptr || b == nullptr || a->eventCount != b->eventCount)
                return false;
            for (int i = 0; i < a->eventCount; ++i)
            {
                const auto &x = a->events[i], &y = b->events[i];
                if (x.offset != y.offset || x.note != y.note || x.velocity != y.velocity || x.on != y.on)
                    return false;
                onsSeen += x.on ? 1 : 0;
            }
        }
        const int synth = walk.processor->slots[(size_t) automatedSlot].synth;
        auto* ka = walk.processor->findInnerModule (synth);
        auto* kb = indexed.processor->findInnerModule (synth);
        return ka != nullptr && kb != nullptr && ka->knobs == kb->knobs;
    }

    // `blocks` blocks of changing sizes, or all of `size` samples; the block
    // that first differs, or -1.
    int run (int blocks, int& onsSeen, int size = 0)
    {
        for (int b = 0; b < blocks; ++b)
            if (! playAndCompare (size > 0 ? size : 1 + (b * 97 + 13) % block, onsSeen))
                return b;
        return -1;
    }

    template <typename Edit>
    void onBoth (Edit&& edit)
    {
        edit (*walk.processor);
        edit (*indexed.processor);
    }

    PomerillRig walk, indexed;
};

long peakResidentKilobytes()
{
    rusage usage {};
    getrusage (RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// One line of /proc/self/status in kilobytes ("VmRSS", "VmHWM"), -1 when
// the system gives none.
long statusKilobytes (const char* key)
{
    std::ifstream status ("/proc/self/status");
    const std::string prefix = std::string (key) + ":";
    for (std::string line; std::getline (status, line);)
        if (line.rfind (prefix, 0) == 0)
            return std::strtol (line.c_str() + prefix.size(), nullptr, 10);
    return -1;
}

// The resident memory a stretch of a test adds to what the process held
// when it began: the mark the kernel keeps of the largest resident size is
// reset to the present one, so what earlier tests in the same process once
// held is not counted. Where the mark cannot be reset, the process's peak
// since it started is taken, which can only overstate the growth.
class ResidentGrowth
{
public:
    ResidentGrowth()
    {
        std::ofstream ("/proc/self/clear_refs") << "5";
        start = std::max (0L, statusKilobytes ("VmRSS"));
    }
    long kilobytes() const
    {
        const long mark = statusKilobytes ("VmHWM");
        return (mark >= 0 ? mark : peakResidentKilobytes()) - start;
    }

private:
    long start = 0;
};

// A state as the workspace writes it: the document's text after the binary
// header.
juce::MemoryBlock binaryState (const std::string& xml)
{
    juce::MemoryBlock out;
    out.append ("VC2!", 4);
    const auto size = juce::ByteOrder::swapIfBigEndian ((juce::uint32) xml.size() + 1);
    out.append (&size, 4);
    out.append (xml.data(), xml.size());
    out.append ("", 1);
    return out;
}

std::string noteList (size_t count, double spacing)
{
    std::vector<double> values;
    values.reserve (4 * count);
    for (size_t i = 0; i < count; ++i)
        values.insert (values.end(), { spacing * (double) i, 0.1, (double) (40 + i % 40), 0.8 });
    juce::MemoryBlock bytes (values.data(), values.size() * sizeof (double));
    return bytes.toBase64Encoding().toStdString();
}

TEST (PomerillSchedule, TheIndexFindsWhatTheWalkOfEveryNotePlays)
{
    TwinRigs twins;
    int ons = 0;
    const auto phase = [&] (const char* what, int blocks) {
        const int differs = twins.run (blocks, ons);
        EXPECT_EQ (differs, -1) << what;
    };

    // The whole song to its end and round again.
    twins.onBoth ([] (PomerillProcessor& p) { p.setSongPlaying (true); });
    phase ("the song from its start", 1400);

    // An edit while playing: notes moved, removed and added.
    twins.onBoth ([] (PomerillProcessor& p) {
        auto& notes = p.song.patterns[1].notes;
        for (size_t i = 0; i < notes.size(); i += 5)
            notes[i].start = std::fmod (notes[i].start + 7.3, 16.0);
        notes.erase (notes.begin() + 10, notes.begin() + 40);
        notes.push_back ({ 0.5, 1.0, 99, 1.0f });
        p.song.clips[3].offset = 123.25;
        p.song.autos[2].start = 9.0;
        p.publishSong();
    });
    phase ("after an edit", 300);

    // Seeks back and forth.
    for (const double to : { 3.7, 55.0, 0.0, 21.125 })
    {
        twins.onBoth ([to] (PomerillProcessor& p) { p.songPos.store (to); });
        phase ("after a seek", 150);
    }

    // The loop region, wrapping back several times.
    twins.onBoth ([] (PomerillProcessor& p) { p.playSong(); });
    phase ("in the loop region", 900);

    // One pattern on its own, shorter than a block and not.
    for (const int pattern : { 3, 1 })
    {
        twins.onBoth ([pattern] (PomerillProcessor& p) { p.playPattern (pattern); });
        phase ("a pattern alone", 300);
    }
    EXPECT_GT (ons, 5000);
}

TEST (PomerillSchedule, TheIndexPlaysWhatTheWalkPlaysOverATableOfSongs)
{
    // At 703.125 beats a minute a sample is 2^-12 beats, so a block of 512 is
    // an eighth of a beat, exactly: edges on eighths fall on block edges.
    constexpr double alignedTempo = 703.125;
    const auto automate = [] (PomerillProcessor& p, double start, double length, std::vector<CurvePoint> points, int param = 0) {
        AutoClip a;
        a.track = 1;
        a.start = start;
        a.length = length;
        a.module = p.slots[(size_t) TwinRigs::automatedSlot].synth;
        a.param = param;
        a.points = std::move (points);
        p.song.autos.push_back (a);
    };
    // Stacked clips that start, end and change pattern on eighths; notes on
    // sixteenths, at a clip's end and at the pattern's end.
    const auto alignedSong = [automate] (PomerillProcessor& p) {
        auto& song = p.song;
        song.patterns[1].length = 4.0;
        for (int i = 0; i < 64; ++i)
            song.patterns[1].notes.push_back ({ (i * 5 % 64) / 16.0, 0.125 * (1 + i % 5), 40 + i % 30, 0.8f });
        song.patterns[1].notes.push_back ({ 4.0, 0.5, 90, 0.5f });
        song.patterns[2].length = 1.0;
        song.patterns[2].slot = 2;
        song.patterns[2].notes = { { 0.0, 0.125, 60, 0.9f }, { 0.125, 0.125, 61, 0.9f }, { 0.875, 0.25, 62, 0.9f } };
        for (int i = 0; i < 24; ++i)
            song.clips.push_back (patternClip (0.125 * (i * 11 % 96), 0.125 * (8 + i * 7 % 40), 1 + i % 2, 0.125 * (i % 9)));
        song.clips.push_back (patternClip (2.0, 2.0, 1));
        song.clips.push_back (patternClip (2.0, 2.0, 1)); // the same clip twice
        song.clips.push_back (patternClip (4.0, 1.0, 2, 0.875));
        song.clips.push_back (patternClip (5.0, 0.0, 2)); // empty
        automate (p, 0.0, 2.0, { { 0.0f, 0.0f }, { 1.0f, 1.0f } });
        automate (p, 2.0, 2.0, { { 0.0f, 1.0f }, { 0.5f, 0.2f }, { 1.0f, 0.6f } }); // starts where the first ends
        automate (p, 1.5, 0.125, { { 0.5f, 0.9f } });
        automate (p, 3.0, 0.0, { { 0.0f, 0.3f } }, 1); // never sounds
        automate (p, 6.0, 4.0, {}, 1);
    };

    struct Case
    {
        const char* what;
        double tempo;
        TwinRigs::Fill song;
        double loopStart, loopEnd;
        int blockSize; // 0: sizes that change every block
    };
    const std::vector<Case> cases {
        { "clip edges on block edges", alignedTempo, alignedSong, 0.0, 0.0, TwinRigs::block },
        { "clip edges on half-block edges", alignedTempo, alignedSong, 0.0, 0.0, TwinRigs::block / 2 },
        { "a loop on block edges", alignedTempo, alignedSong, 1.0, 5.5, TwinRigs::block },
        { "a loop shorter than a block", alignedTempo, alignedSong, 2.0, 2.05, TwinRigs::block },
        { "a loop shorter than a block, blocks of changing size", alignedTempo, alignedSong, 3.9, 4.1, 0 },
        { "a pattern longer than its clips, offset far into it", 900.0,
          [automate] (PomerillProcessor& p) {
              std::mt19937 rng (7);
              std::uniform_real_distribution<double> at (0.0, 256.0);
              auto& pattern = p.song.patterns[1];
              pattern.length = 256.0;
              for (int i = 0; i < 3000; ++i)
                  pattern.notes.push_back ({ at (rng), 0.3, 30 + i % 60, 0.5f });
              for (int i = 0; i < 6; ++i)
                  p.song.clips.push_back (patternClip (3.0 * i, 40.0, 1, 250.0 + 17.3 * i));
              automate (p, 0.0, 30.0, { { 0.0f, 0.2f }, { 0.3f, 0.7f }, { 0.31f, 0.1f }, { 1.0f, 0.9f } });
          },
          10.0, 30.0, 0 },
        { "a crowd of overlapping automation clips", 900.0,
          [automate] (PomerillProcessor& p) {
              TwinRigs::fill (p);
              p.song.autos.clear();
              std::mt19937 rng (11);
              std::uniform_real_distribution<float> unit (0.0f, 1.0f);
              for (int i = 0; i < 300; ++i)
              {
                  std::vector<CurvePoint> points;
                  for (int k = 0, n = i % 6; k < n; ++k)
                      points.push_back ({ (float) k / 5.0f, unit (rng) });
                  if (i % 17 == 0 && points.size() > 2)
                      std::swap (points[0], points[2]);
                  automate (p, 0.25 * (i % 160), 0.25 * (1 + i % 13), std::move (points), i % 2);
              }
          },
          8.0, 37.3, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        TwinRigs twins (c.tempo, [&] (PomerillProcessor& p) {
            c.song (p);
            p.song.loopStart = c.loopStart;
            p.song.loopEnd = c.loopEnd;
        });
        int ons = 0;
        twins.onBoth ([] (PomerillProcessor& p) { p.setSongPlaying (true); });
        EXPECT_EQ (twins.run (500, ons, c.blockSize), -1) << "the song from its start";
        twins.onBoth ([] (PomerillProcessor& p) { p.songPos.store (1.5); });
        EXPECT_EQ (twins.run (100, ons, c.blockSize), -1) << "after a seek";
        twins.onBoth ([] (PomerillProcessor& p) { p.playSong(); });
        EXPECT_EQ (twins.run (500, ons, c.blockSize), -1) << "from the loop's start";
        EXPECT_GT (ons, 100);
    }
}

TEST (PomerillSchedule, ASortedCurveFoundByBinarySearchIsTheWalksValue)
{
    std::mt19937 rng (5);
    std::uniform_real_distribution<float> unit (0.0f, 1.0f);
    for (const int n : { 0, 1, 2, 3, 7, 64 })
    {
        std::vector<CurvePoint> points;
        for (int i = 0; i < n; ++i)
            points.push_back ({ unit (rng), unit (rng) });
        std::sort (points.begin(), points.end(), [] (auto& a, auto& b) { return a.x < b.x; });
        if (n > 3)
            points[2].x = points[1].x; // two points at one x
        ASSERT_TRUE (isCurveSorted (points));
        for (int k = -2; k <= 1002; ++k)
        {
            const float x = (float) k / 1000.0f;
            ASSERT_EQ (evaluateSortedCurve (points, x), evaluateCurve (points, x)) << n << " " << x;
        }
    }
    EXPECT_FALSE (isCurveSorted ({ { 0.5f, 0.0f }, { 0.2f, 1.0f } }));
}

// Songs far past what a state may hold, each its own test: loaded, cut with
// its sentences, and 3 s played with every sample finite.
struct HugeSong
{
    const char* what;
    std::function<std::string()> build;
    std::vector<juce::String> notes;
    size_t clips, patternNotes, autos;
};

void PrintTo (const HugeSong& song, std::ostream* out) { *out << song.what; }

class PomerillScheduleHugeSong : public ::testing::TestWithParam<HugeSong>
{
};

const HugeSong hugeSongs[] {
    { "a million clips",
      [] {
          std::string xml = "<PomerillGUI version=\"1\"><Patterns><Pattern index=\"1\" length=\"16.0\" slot=\"1\">"
                            + noteList (64, 0.25) + "</Pattern></Patterns><Clips>";
          for (int i = 0; i < 1000000; ++i)
              xml += "<Clip start=\"" + std::to_string ((i % 4096) * 4) + "\"/>";
          return xml + "</Clips></PomerillGUI>";
      },
      { "The song held 1000000 clips; the first 65536 were kept." },
      65536, 64, 0 },
    { "two million notes in one pattern",
      [] {
          return "<PomerillGUI version=\"1\"><Patterns><Pattern index=\"1\" length=\"1024.0\" slot=\"1\">"
                 + noteList (2000000, 1.0 / 2048.0)
                 + "</Pattern></Patterns><Clips><Clip start=\"0\" length=\"1024\"/></Clips></PomerillGUI>";
      },
      { "Pattern 1 held 2000000 notes; the first 65536 were kept." },
      1, 65536, 0 },
    { "a hundred thousand automation clips",
      [] {
          std::vector<double> curve;
          for (int i = 0; i < 10000; ++i)
              curve.insert (curve.end(), { i / 10000.0, (i % 7) / 7.0 });
          const auto points = juce::MemoryBlock (curve.data(), curve.size() * sizeof (double)).toBase64Encoding();
          std::string xml = "<PomerillGUI version=\"1\"><Patterns><Pattern index=\"1\" length=\"16.0\" slot=\"1\">"
                            + noteList (16, 1.0) + "</Pattern></Patterns><Clips><Clip start=\"0\"/></Clips><Autos>";
          for (int i = 0; i < 100000; ++i)
              xml += "<Auto start=\"" + std::to_string ((i % 1000) * 0.5) + "\" length=\"8\" module=\"1\" param=\"0\">"
                     + (i == 0 ? points.toStdString() : std::string ("AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"))
                     + "</Auto>";
          return xml + "</Autos></PomerillGUI>";
      },
      { "The song held 100000 automation clips; the first 4096 were kept.",
        "An automation clip held more than 4096 points; the first 4096 of each were kept." },
      1, 16, 4096 },
};

INSTANTIATE_TEST_SUITE_P (Table, PomerillScheduleHugeSong, ::testing::ValuesIn (hugeSongs),
                          [] (const ::testing::TestParamInfo<HugeSong>& info) {
                              std::string name;
                              bool wordStart = true;
                              for (const char* p = info.param.what; *p != 0; ++p)
                              {
                                  if (*p != ' ')
                                      name += wordStart ? (char) std::toupper (*p) : *p;
                                  wordStart = *p == ' ';
                              }
                              return name;
                          });

TEST_P (PomerillScheduleHugeSong, IsCutOnLoadAndPlays)
{
    const auto& c = GetParam();
    const ResidentGrowth growth;
    PomerillRig rig (120.0, 512);
    auto& p = *rig.processor;
    const auto state = std::make_unique<juce::MemoryBlock> (binaryState (c.build()));
    const auto started = std::chrono::steady_clock::now();
    p.setStateInformation (state->getData(), (int) state->getSize());
    const auto loaded = std::chrono::steady_clock::now();
    EXPECT_EQ (p.getLastStateNotes(), juce::StringArray (c.notes.data(), (int) c.notes.size()));
    EXPECT_EQ (p.song.clips.size(), c.clips);
    EXPECT_EQ (p.song.patterns[1].notes.size(), c.patternNotes);
    EXPECT_EQ (p.song.autos.size(), c.autos);
    ASSERT_TRUE (p.loadSynth (1, "osc.basic"));

    p.setSongPlaying (true);
    int ons = 0;
    bool finite = true;
    for (int b = 0; b < 3 * 48000 / 512; ++b)
    {
        ons += rig.playBlock();
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 512; ++i)
                finite = finite && std::isfinite (rig.buffer.getSample (ch, i));
    }
    // Measured for the record, not asserted: how long the load and the
    // render took and the most memory the test added to the process.
    const auto seconds = [] (auto a, auto b) { return std::chrono::duration<double> (b - a).count(); };
    std::cout << c.what << ": " << state->getSize() / 1024 / 1024 << " MB of state loaded in "
              << seconds (started, loaded) << " s, 3 s played in "
              << seconds (loaded, std::chrono::steady_clock::now()) << " s, peak resident growth "
              << growth.kilobytes() / 1024 << " MB\n";
    EXPECT_TRUE (finite);
    EXPECT_GT (ons, 0);
    EXPECT_LT (growth.kilobytes(), 1536L * 1024L);
}

TEST (PomerillSchedule, AStateWithinTheBoundsSaysNothing)
{
    PomerillRig rig;
    const auto small = binaryState ("<PomerillGUI version=\"1\"><Clips><Clip start=\"0\"/></Clips></PomerillGUI>");
    rig.processor->setStateInformation (small.getData(), (int) small.getSize());
    EXPECT_TRUE (rig.processor->getLastStateNotes().isEmpty());
}


TEST (PomerillSchedule, ACutSongSaysSoInTheLoadReportAndRenders)
{
    // A patch whose workspace holds more clips than a state may: saved as the
    // workspace writes it, the render's load cuts them with a sentence.
    TemporaryFolder temp;
    const auto file = temp.folder.getChildFile ("many clips.brim");
    {
        BrimvaleZuzaderAudioProcessor patch;
        const int card = addWorkspaceCard (patch);
        auto* workspace = workspaceOf (patch, card);
        ASSERT_NE (workspace, nullptr);
        ASSERT_TRUE (giveOneA4Song (*workspace));
        workspace->song.clips.clear();
        for (int i = 0; i < 100000; ++i)
            workspace->song.clips.push_back (patternClip (0.5 * (i % 9), 2.0));
        workspace->publishSong();
        ASSERT_TRUE (patch.savePatchFile (file));
    }

    brimvale::render::RenderRequest request;
    request.patch = file;
    request.output = temp.folder.getChildFile ("many clips.wav");
    const auto result = brimvale::render::renderToFile (request);
    ASSERT_EQ (result.error, juce::String());
    std::cout << "100000 clips: " << result.audioSeconds << " s rendered in " << result.wallSeconds
              << " s with the load, peak resident " << peakResidentKilobytes() / 1024 << " MB\n";
    EXPECT_GE (result.audioSeconds, 3.0);
    EXPECT_TRUE (result.loadReport.joinIntoString ("\n").contains (
        "was cut. The song held 100000 clips; the first 65536 were kept."))
        << result.loadReport.joinIntoString ("\n");

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (request.output));
    ASSERT_NE (reader, nullptr);
    juce::AudioBuffer<float> audio ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
    float peak = 0.0f;
    for (int ch = 0; ch < audio.getNumChannels(); ++ch)
        for (int i = 0; i < audio.getNumSamples(); ++i)
        {
            ASSERT_TRUE (std::isfinite (audio.getSample (ch, i)));
            peak = juce::jmax (peak, std::abs (audio.getSample (ch, i)));
        }
    EXPECT_GT (peak, 0.01f) << "the song sounds";
}

} // namespace
