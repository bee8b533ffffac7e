// Modules whose purpose is their card: text note, chord name, tuner,
// inspector and vector pad; and the random LFO's card view.

#include "EnvUtilTestRig.h"
#include "TestModules.h"
#include "modules/envutil/ChordNameModule.h"
#include "modules/envutil/EnvUtilBlocks.h"
#include "modules/envutil/InspectorModule.h"
#include "modules/envutil/TextNoteModule.h"
#include "modules/envutil/TunerModule.h"
#include "modules/envutil/VectorPad.h"

using brimvale::test::ModuleRig;

namespace
{
template <typename T>
std::unique_ptr<T> makeAs (const juce::String& id)
{
    auto m = createModule (getModuleRegistry(), id);
    auto* typed = dynamic_cast<T*> (m.get());
    EXPECT_NE (typed, nullptr) << id;
    if (typed == nullptr)
        return nullptr;
    m.release();
    return std::unique_ptr<T> (typed);
}

// What the editor does when its own text-change message arrives.
void deliverTextChange (juce::TextEditor& editor)
{
    static_cast<juce::Component&> (editor).handleCommandMessage (0x10003001);
}
} // namespace

//==============================================================================
TEST (TextNote, CardHeightFollowsSizeAndLines)
{
    auto note = makeAs<TextNoteModule> ("util.text");
    EXPECT_EQ (note->getExtraContentWidth(), 300);
    EXPECT_EQ (note->getExtraContentHeight(), 152); // 7 lines of 16 px
    struct Case
    {
        float size, lines;
        int height;
    };
    for (const auto c :
         { Case { 3, 3, 540 }, Case { 0, 0, 80 }, Case { 2, 2, 11 * 25 + 12 }, Case { 1, 0, 4 * 20 + 12 } })
    {
        note->setParameter ("size", c.size);
        note->setParameter ("lines", c.lines);
        EXPECT_EQ (note->getExtraContentHeight(), c.height) << c.size << ", " << c.lines;
    }
}

TEST (TextNote, StateTextKeepsTheNoteExactly)
{
    auto note = makeAs<TextNoteModule> ("util.text");
    EXPECT_EQ (note->saveExtraState(), "");
    note->restoreExtraState ("plain old note");
    EXPECT_EQ (note->noteText, "plain old note");
    note->restoreExtraState ("text1:");
    EXPECT_EQ (note->noteText, "");
    const juce::String text = "line one\nline two\r\n  text1: inside\ttabs";
    note->restoreExtraState ("text1:" + text);
    EXPECT_EQ (note->noteText, text);
    EXPECT_EQ (note->saveExtraState(), "text1:" + text);
}

TEST (TextNote, PanelCarriesTextBothWaysWithoutEcho)
{
    auto note = makeAs<TextNoteModule> ("util.text");
    note->noteText = "first";
    auto panel = std::make_unique<TextNotePanel> (*note);
    auto& editor = panel->getEditor();
    EXPECT_EQ (editor.getText(), "first");

    // Typing: the module follows once the change notification is handled.
    editor.setText ("two\nlines", false);
    EXPECT_EQ (note->noteText, "first");
    deliverTextChange (editor);
    EXPECT_EQ (note->noteText, "two\nlines");
    EXPECT_EQ (note->saveExtraState(), "text1:two\nlines");
    editor.setText ({}, false);
    deliverTextChange (editor);
    EXPECT_EQ (note->noteText, "");

    // A restore reaches the editor and is not written back.
    note->restoreExtraState ("text1:restored\nnote");
    EXPECT_EQ (editor.getText(), "restored\nnote");
    EXPECT_EQ (note->noteText, "restored\nnote");

    // A second panel takes over the restores; the first keeps its text. The
    // module holds one callback, and any of its panels going away empties it.
    auto second = std::make_unique<TextNotePanel> (*note);
    note->restoreExtraState ("again");
    EXPECT_EQ (second->getEditor().getText(), "again");
    EXPECT_EQ (editor.getText(), "restored\nnote");
    panel.reset();
    EXPECT_FALSE ((bool) note->onTextRestored);
    note->restoreExtraState ("third");
    EXPECT_EQ (note->noteText, "third");
    EXPECT_EQ (second->getEditor().getText(), "again");

    // Panel gone: restores change the note only.
    second.reset();
    EXPECT_FALSE ((bool) note->onTextRestored);
    note->restoreExtraState ("alone");
    EXPECT_EQ (note->noteText, "alone");

    // Module gone while a panel lives: a late notification does nothing.
    auto orphanPanel = std::make_unique<TextNotePanel> (*note);
    orphanPanel->getEditor().setText ("late", false);
    note.reset();
    deliverTextChange (orphanPanel->getEditor());
    orphanPanel->setSize (300, 152);
}

//==============================================================================
TEST (ChordName, NamesChordsIntervalsAndInversions)
{
    struct Case
    {
        std::vector<int> notes;
        const char* name;
        const char* detail;
    };
    const Case cases[] = {
        { { 60, 64, 67 }, "C", "C4 E4 G4   bass C" },
        { { 50, 60, 65, 69 }, "Dm7", "D3 C4 F4 A4   bass D" }, // beats F6/D, which is inverted and ranks lower
        { { 52, 60, 67 }, "C/E", "E3 C4 G4   bass E" },
        { { 60, 67 }, "C5", "C4 G4   bass C" },
        { { 60, 65 }, "F5/C", "C4 F4   bass C" },
        { { 60, 62 }, "C + D", "major 2nd  -  C4 D4" },
        { { 60, 61, 62 }, "?", "C4 C#4 D4   bass C" },
        { { 48, 60 }, "C", "C3 C4" },
        { { 60, 60 }, "C", "C4" },
        { { 60, 64, 67, 71 }, "Cmaj7", "C4 E4 G4 B4   bass C" },
        { { 66, 69, 72, 76 }, "F#m7b5", "F#4 A4 C5 E5   bass F#" },
        { { 50, 55, 60 }, "Gsus4/D", "D3 G3 C4   bass D" },
        { { 0, 127 }, "C5", "C-1 G9   bass C" },
        { {}, "", "" },
    };
    for (const auto& c : cases)
    {
        const auto reading = brimvale::envutil::nameChord (c.notes);
        EXPECT_EQ (reading.name, c.name);
        EXPECT_EQ (reading.detail, c.detail) << c.name;
    }
}

TEST (ChordName, PanelFollowsTheVoicesAndKeepsTheLastChord)
{
    auto chords = makeAs<ChordNameModule> ("util.chordname");
    EXPECT_EQ (chords->getVoiceMode(), 1);
    ChordNamePanel panel (*chords);
    panel.setSize (260, 96);
    panel.poll();
    EXPECT_EQ (panel.getChordName(), "");

    const int notes[] = { 60, 64, 67, 71 };
    for (int v = 0; v < 4; ++v)
        chords->noteOn (v * 3, notes[v], false);
    panel.poll();
    EXPECT_EQ (panel.getChordName(), "Cmaj7");

    for (int v = 0; v < 4; ++v)
        chords->noteOff (v * 3);
    panel.poll();
    EXPECT_EQ (panel.getChordName(), "");
    EXPECT_EQ (panel.getPreviousName(), "Cmaj7");

    chords->noteOn (5, 62, false);
    chords->noteOn (6, 65, false);
    chords->noteOn (7, 69, false);
    chords->resetVoice (7);
    EXPECT_EQ (chords->heldNotes(), (std::vector<int> { 62, 65 }));
    chords->allNotesOff();
    EXPECT_TRUE (chords->heldNotes().empty());
    chords->noteOn (30, 60, false); // not a voice: ignored
    EXPECT_TRUE (chords->heldNotes().empty());
}

// The live chord is drawn large and nearly opaque; once the keys are up the
// last one stays, smaller and dim, and so does its detail line.
TEST (ChordName, PanelDrawsTheLiveChordBrightAndLargeAndTheLastOneDimAndSmall)
{
    auto chords = makeAs<ChordNameModule> ("util.chordname");
    ChordNamePanel panel (*chords);
    panel.setSize (260, 96);
    // Name box: the top 66 % of the 84-pixel text area; the detail box below it.
    const juce::Rectangle<int> nameBox (8, 6, 244, 55), detailBox (8, 61, 244, 29);
    struct Ink
    {
        int rows = 0;
        int brightest = 0;
    };
    const auto inkIn = [&panel] (juce::Rectangle<int> box) {
        juce::Image image (juce::Image::ARGB, 260, 96, true);
        {
            juce::Graphics g (image);
            panel.paint (g);
        }
        Ink ink;
        int top = box.getBottom(), bottom = -1;
        for (int y = box.getY(); y < box.getBottom(); ++y)
            for (int x = box.getX(); x < box.getRight(); ++x)
            {
                const int red = image.getPixelAt (x, y).getRed();
                ink.brightest = std::max (ink.brightest, red);
                if (red > 60)
                {
                    top = std::min (top, y);
                    bottom = std::max (bottom, y);
                }
            }
        ink.rows = bottom < 0 ? 0 : bottom - top + 1;
        return ink;
    };

    const int notes[] = { 60, 64, 67, 71 };
    for (int v = 0; v < 4; ++v)
        chords->noteOn (v, notes[v], false);
    panel.poll();
    ASSERT_EQ (panel.getChordName(), "Cmaj7");
    const auto liveName = inkIn (nameBox), liveDetail = inkIn (detailBox);

    for (int v = 0; v < 4; ++v)
        chords->noteOff (v);
    panel.poll();
    ASSERT_EQ (panel.getPreviousName(), "Cmaj7");
    const auto dimName = inkIn (nameBox), dimDetail = inkIn (detailBox);

    // White at 242 and 153 over the dark ground reads near white; at 64 and
    // 51 it stays grey.
    EXPECT_GE (liveName.brightest, 230);
    EXPECT_GE (liveDetail.brightest, 190);
    EXPECT_GT (dimName.rows, 0);
    EXPECT_LE (dimName.brightest, 170);
    EXPECT_GT (dimDetail.rows, 0);
    EXPECT_LE (dimDetail.brightest, 140);
    // 34-point letters against 18-point ones.
    EXPECT_GT (liveName.rows, 20);
    EXPECT_LT ((float) dimName.rows, 0.7f * (float) liveName.rows);
}

//==============================================================================
namespace
{
struct TunerRig
{
    explicit TunerRig (double rate = 48000.0) : rig ("util.tuner", rate) {}

    void play (double frequency, int samples = 8192, float amplitude = 0.5f)
    {
        for (int i = 0; i < samples; ++i, ++t)
        {
            const auto v =
                (float) (amplitude
                         * std::sin (juce::MathConstants<double>::twoPi * frequency * t / rig.module->sampleRate));
            rig.in[0] = { v, v };
            rig.step();
        }
    }

    TunerModule& tuner() { return *dynamic_cast<TunerModule*> (rig.module.get()); }

    ModuleRig rig;
    long t = 0;
};
} // namespace

TEST (Tuner, ReadsTheNoteAndCentsOfASine)
{
    // Short periods read less finely: the lag is refined between whole samples only.
    struct Case
    {
        double frequency, a4;
        const char* note;
        double cents, toleranceCents;
    };
    const Case cases[] = {
        { 440.0, 440.0, "A4", 0.0, 0.5 },
        { 440.0, 442.0, "A4", -7.85, 0.5 },
        { 261.6255653, 440.0, "C4", 0.0, 0.5 },
        { 445.0, 440.0, "A4", 19.56, 0.5 },
        { 110.0 * std::pow (2.0, 1.0 / 12.0) * std::pow (2.0, -10.0 / 1200.0), 440.0, "A#2", -10.0, 0.5 },
        { 32.70319566, 440.0, "C1", 0.0, 0.5 },
        { 1975.533205, 440.0, "B6", 0.0, 2.0 },
    };
    for (const auto& c : cases)
    {
        TunerRig tr;
        tr.rig.set ("a4", (float) c.a4);
        tr.play (c.frequency);
        TunerDisplay display (tr.tuner());
        EXPECT_TRUE (display.analyseInput());
        EXPECT_NEAR (1200.0 * std::log2 (display.getFrequency() / c.frequency), 0.0, c.toleranceCents) << c.note;
        EXPECT_EQ (display.getNoteName(), c.note);
        EXPECT_NEAR (display.getCents(), c.cents, c.toleranceCents) << c.note;
        EXPECT_FALSE (display.isViaMaster());
        display.setSize (300, 118);
    }
}

TEST (Tuner, NeedleSmoothingAndSilence)
{
    TunerRig tr;
    tr.play (440.0);
    TunerDisplay display (tr.tuner());
    display.analyseInput();
    EXPECT_NEAR (display.getShownCents(), 0.0, 0.5);

    // Under 20 cents the needle moves halfway per analysis; above it jumps.
    tr.play (440.0 * std::pow (2.0, 10.0 / 1200.0));
    display.analyseInput();
    EXPECT_NEAR (display.getCents(), 10.0, 0.5);
    EXPECT_NEAR (display.getShownCents(), 5.0, 0.5);
    tr.play (440.0 * std::pow (2.0, 40.0 / 1200.0));
    display.analyseInput();
    EXPECT_NEAR (display.getShownCents(), 40.0, 0.5);

    // Silence: the last pitch stays for four analyses, the fifth clears it.
    tr.play (0.0, 8192, 0.0f);
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_FALSE (display.analyseInput());
        EXPECT_GT (display.getFrequency(), 0.0);
    }
    EXPECT_TRUE (display.analyseInput());
    EXPECT_EQ (display.getFrequency(), 0.0);
    EXPECT_FALSE (display.analyseInput());
}

TEST (Tuner, DetectorRangeFollowsTheSampleRate)
{
    auto sine = [] (double f, double rate) {
        std::vector<float> x (4096);
        for (int i = 0; i < 4096; ++i)
            x[(size_t) i] = (float) std::sin (juce::MathConstants<double>::twoPi * f * i / rate);
        return x;
    };
    using brimvale::envutil::detectPitch;
    // Nothing below 25 Hz at 48 kHz; at 96 kHz the lag is capped at 2048, about 47 Hz.
    EXPECT_EQ (detectPitch (sine (20.0, 48000.0).data(), 4096, 48000.0, 25.0, 4000.0).frequency, 0.0);
    EXPECT_NEAR (detectPitch (sine (30.0, 48000.0).data(), 4096, 48000.0, 25.0, 4000.0).frequency, 30.0, 0.05);
    EXPECT_EQ (detectPitch (sine (30.0, 96000.0).data(), 4096, 96000.0, 25.0, 4000.0).frequency, 0.0);
    EXPECT_NEAR (detectPitch (sine (55.0, 96000.0).data(), 4096, 96000.0, 25.0, 4000.0).frequency, 55.0, 0.05);
    const auto reading = detectPitch (sine (440.0, 44100.0).data(), 4096, 44100.0, 25.0, 4000.0);
    EXPECT_GT (reading.confidence, 0.9);
    // Noise has no steady pitch.
    std::vector<float> noise (4096);
    juce::Random random (3);
    for (auto& v : noise)
        v = random.nextFloat() * 2.0f - 1.0f;
    const auto none = detectPitch (noise.data(), 4096, 48000.0, 25.0, 4000.0);
    EXPECT_TRUE (none.frequency == 0.0 || none.confidence < 0.6);
    EXPECT_EQ (brimvale::envutil::tunerNoteName (0), "C-1");
    EXPECT_EQ (brimvale::envutil::tunerNoteName (127), "G9");
    EXPECT_EQ (brimvale::envutil::tunerNoteName (-1), "B-2");
}

//==============================================================================
namespace
{
// A generator and an analyzer sharing one set of link records, with a delay
// of `delay` samples between them.
struct InspectorPair
{
    explicit InspectorPair (int delay = 0, int size = 0)
        : generator (makeAs<InspectorModule> ("util.inspector")), analyzer (makeAs<InspectorModule> ("util.inspector")),
          line ((size_t) delay + 1, 0.0f)
    {
        for (auto* m : { generator.get(), analyzer.get() })
        {
            m->processorLinks = &links;
            m->setParameter ("size", (float) size);
            m->prepare (48000.0);
        }
        analyzer->setParameter ("mode", 1.0f);
    }

    void run (int samples)
    {
        StereoFrame in[1], g[1], out[1];
        for (int i = 0; i < samples; ++i)
        {
            generator->process (in, g);
            line[(size_t) write] = g[0].left;
            write = (write + 1) % (int) line.size();
            in[0].left = in[0].right = line[(size_t) write]; // the oldest sample
            analyzer->process (in, out);
        }
    }

    brimvale::ProcessorLinks links;
    std::unique_ptr<InspectorModule> generator, analyzer;
    std::vector<float> line;
    int write = 0;
};
} // namespace

TEST (Inspector, GeneratorRepeatsItsChirpAtTheSetLevel)
{
    auto chirp = InspectorModule::getChirp (8192);
    ASSERT_EQ (chirp.size(), 8192u);
    float peak = 0.0f;
    for (float v : chirp)
        peak = std::max (peak, std::abs (v));
    EXPECT_EQ (peak, 1.0f);
    EXPECT_EQ (InspectorModule::getChirp (20000).size(), 32768u);

    ModuleRig rig ("util.inspector");
    rig.set ("size", 0.0f);
    std::vector<float> out;
    for (int i = 0; i < 2 * 8192; ++i)
        out.push_back (rig.step().left);
    float top = 0.0f;
    for (int i = 0; i < 8192; ++i)
    {
        ASSERT_EQ (out[(size_t) i], out[(size_t) i + 8192]) << i;
        top = std::max (top, std::abs (out[(size_t) i]));
    }
    EXPECT_NEAR (top, std::pow (10.0f, -0.6f), 1.0e-6f);

    // A level change takes effect at the next sample.
    for (float levelDb : { -1.0f, 0.0f, -48.0f })
    {
        rig.set ("level", levelDb);
        top = 0.0f;
        for (int i = 0; i < 8192; ++i)
            top = std::max (top, std::abs (rig.step().left));
        EXPECT_NEAR (top, std::pow (10.0f, levelDb / 20.0f), 1.0e-6f) << levelDb;
    }
}

TEST (Inspector, PlainWireMeasuresNoLatencyAndAFlatPhase)
{
    InspectorPair pair (0);
    int generation = 0, length = 0;
    std::vector<float> response;
    pair.run (8192 + 10);
    EXPECT_TRUE (pair.analyzer->isGeneratorActive());
    EXPECT_FALSE (pair.analyzer->fetchResult (response, length, generation)); // one wrap: a partial period only
    pair.run (8192);
    ASSERT_TRUE (pair.analyzer->fetchResult (response, length, generation));
    EXPECT_EQ (length, 8192);
    EXPECT_FALSE (pair.analyzer->fetchResult (response, length, generation)); // nothing new

    brimvale::envutil::InspectorAnalysis analysis;
    ASSERT_TRUE (analysis.run (response, 48000.0, 0, 0));
    EXPECT_EQ (analysis.measuredLatency, 0);
    ASSERT_EQ (analysis.curve.size(), 320u);
    EXPECT_NEAR (analysis.curve.front().frequency, 10.0, 1.0e-9);
    EXPECT_NEAR (analysis.curve.back().frequency, 0.98 * 24000.0, 1.0e-6);
    const float reference = analysis.curve[100].magnitudeDb;
    for (const auto& p : analysis.curve)
    {
        ASSERT_NEAR (p.phaseDegrees, 0.0f, 1.0f) << p.frequency;
        ASSERT_NEAR (p.magnitudeDb, reference, 0.5f) << p.frequency;
    }
    // Unity gain at -12 dB and size 8192 reads about -12 + 32.9 dB.
    EXPECT_NEAR (reference, -12.0f + 32.9f, 1.0f);
}

TEST (Inspector, DelayIsFoundAndCompensated)
{
    InspectorPair pair (100);
    pair.run (3 * 8192);
    std::vector<float> response;
    int length = 0, generation = 0;
    ASSERT_TRUE (pair.analyzer->fetchResult (response, length, generation));

    brimvale::envutil::InspectorAnalysis analysis;
    ASSERT_TRUE (analysis.run (response, 48000.0, 0, 2));
    EXPECT_EQ (analysis.measuredLatency, 100);
    int wraps = 0;
    for (size_t i = 1; i < analysis.curve.size(); ++i)
        wraps += std::abs (analysis.curve[i].phaseDegrees - analysis.curve[i - 1].phaseDegrees) > 180.0f ? 1 : 0;
    EXPECT_GT (wraps, 10); // -360 degrees every 480 Hz

    ASSERT_TRUE (analysis.run (response, 48000.0, 100, 0));
    for (const auto& p : analysis.curve)
        ASSERT_NEAR (p.phaseDegrees, 0.0f, 1.0f) << p.frequency;
    // The impulse starts at the compensated latency.
    float peak = 0.0f;
    int at = -1;
    for (size_t k = 0; k < analysis.impulse.size(); ++k)
        if (std::abs (analysis.impulse[k]) > peak)
        {
            peak = std::abs (analysis.impulse[k]);
            at = (int) k;
        }
    EXPECT_EQ (at, 0);

    // Half a period or more is out of reach.
    InspectorPair far (4096);
    far.run (3 * 8192);
    generation = 0;
    ASSERT_TRUE (far.analyzer->fetchResult (response, length, generation));
    ASSERT_TRUE (analysis.run (response, 48000.0, 0, 0));
    EXPECT_NE (analysis.measuredLatency, 4096);
}

TEST (Inspector, AveragingGeneratorTimeoutSizeChangeAndAuto)
{
    InspectorPair pair (0);
    pair.analyzer->setParameter ("average", 4.0f);
    pair.run (3 * 8192);
    std::vector<float> response;
    int length = 0, generation = 0;
    ASSERT_TRUE (pair.analyzer->fetchResult (response, length, generation));
    // The averaged period of an unchanged path is the generator's period itself.
    const auto& chirp = InspectorModule::getChirp (8192);
    const float gain = std::pow (10.0f, -0.6f);
    for (int i = 0; i < 8192; ++i)
        ASSERT_NEAR (response[(size_t) i], gain * chirp[(size_t) i], 1.0e-6f) << i;

    // A new size starts over: nothing is published until two wraps at the new length.
    pair.generator->setParameter ("size", 1.0f);
    const int before = pair.analyzer->getResultGeneration();
    pair.run (16384 + 100);
    EXPECT_EQ (pair.analyzer->getResultGeneration(), before);
    pair.run (16384);
    EXPECT_EQ (pair.analyzer->getResultGeneration(), before + 1);

    // Without the generator the analyzer gives up after 250 ms.
    StereoFrame in[1] = { { 0.3f, -0.3f } }, out[1];
    for (int i = 0; i < 12000; ++i)
        pair.analyzer->process (in, out);
    EXPECT_TRUE (pair.analyzer->isGeneratorActive());
    pair.analyzer->process (in, out);
    EXPECT_FALSE (pair.analyzer->isGeneratorActive());
    EXPECT_EQ (out[0].left, 0.3f); // it passes audio through

    // Auto copies the latency the card measured; 0 before any measurement.
    pair.analyzer->setParameter ("latency", 55.0f);
    pair.analyzer->buttonPressed ("auto");
    EXPECT_EQ (pair.analyzer->getKnobValue ("latency"), 0.0f);
    InspectorView view (*pair.analyzer);
    view.setSize (460, 250);
    pair.analyzer->measuredLatency = 321;
    pair.analyzer->buttonPressed ("auto");
    EXPECT_EQ (pair.analyzer->getKnobValue ("latency"), 321.0f);
}

// Each period of a changing input enters the average with weight 1, 1/2,
// 1/3, then 1/Average for the fourth and every later one.
TEST (Inspector, PeriodsEnterTheAverageWithFallingWeights)
{
    brimvale::ProcessorLinks links;
    auto analyzer = makeAs<InspectorModule> ("util.inspector");
    analyzer->processorLinks = &links;
    analyzer->prepare (48000.0);
    analyzer->setParameter ("mode", 1.0f);
    analyzer->setParameter ("average", 4.0f);
    auto& record = links.inspector[0];

    const float values[] = { 9.0f, 1.0f, 2.0f, 4.0f, 8.0f, 16.0f, 16.0f };
    std::vector<float> averages;
    std::vector<float> response;
    int length = 0, generation = 0;
    StereoFrame in[1], out[1];
    for (float v : values)
    {
        for (int p = 0; p < 8192; ++p)
        {
            record.periodLength.store (8192);
            record.position.store (p);
            record.ticks.fetch_add (1);
            in[0] = { v, v };
            analyzer->process (in, out);
            if (analyzer->fetchResult (response, length, generation))
                averages.push_back (response[100]);
        }
    }
    // The first period is partial and skipped; each wrap after it publishes.
    ASSERT_EQ (averages.size(), 5u);
    const float third = 1.5f + (4.0f - 1.5f) / 3.0f;
    const float fourth = third + (8.0f - third) / 4.0f;
    const float fifth = fourth + (16.0f - fourth) / 4.0f;
    EXPECT_FLOAT_EQ (averages[0], 1.0f);
    EXPECT_FLOAT_EQ (averages[1], 1.5f);
    EXPECT_FLOAT_EQ (averages[2], third);
    EXPECT_FLOAT_EQ (averages[3], fourth);
    EXPECT_FLOAT_EQ (averages[4], fifth);
}

TEST (Inspector, LinksBelongToTheirProcessor)
{
    // One processor holds a generator wired to an analyzer; a second holds an
    // analyzer on the same link. Only the first one's analyzer hears anything.
    struct Host
    {
        BrimvaleZuzaderAudioProcessor p;
        juce::AudioBuffer<float> buffer { 2, 512 };
        juce::MidiBuffer midi;
        Host() { p.prepareToPlay (48000.0, 512); }
        void blocks (int n)
        {
            for (int i = 0; i < n; ++i)
                p.processBlock (buffer, midi);
        }
        InspectorModule& inspector (int id)
        {
            return *dynamic_cast<InspectorModule*> (p.findModule (id)->module.get());
        }
    };
    Host first, second;
    int analyzer, lone;
    {
        const BrimvaleZuzaderAudioProcessor::EditBatch batch (first.p);
        const int gen = first.p.addModule ("util.inspector", 0, 0);
        analyzer = first.p.addModule ("util.inspector", 0, 0);
        const int out = first.p.addModule ("util.testout", 0, 0);
        first.p.setModuleParameter (gen, "size", 0.0f);
        first.p.setModuleParameter (analyzer, "mode", 1.0f);
        first.p.addCable (gen, "audioOut", analyzer, "audioIn");
        first.p.addCable (analyzer, "audioOut", out, "audioIn");
    }
    {
        const BrimvaleZuzaderAudioProcessor::EditBatch batch (second.p);
        lone = second.p.addModule ("util.inspector", 0, 0);
        const int out = second.p.addModule ("util.testout", 0, 0);
        second.p.setModuleParameter (lone, "mode", 1.0f);
        second.p.addCable (lone, "audioOut", out, "audioIn");
    }
    for (int i = 0; i < 40; ++i)
    {
        first.blocks (1);
        second.blocks (1);
    }
    EXPECT_TRUE (first.inspector (analyzer).isGeneratorActive());
    EXPECT_GE (first.inspector (analyzer).getResultGeneration(), 1);
    EXPECT_FALSE (second.inspector (lone).isGeneratorActive());
    EXPECT_EQ (second.inspector (lone).getResultGeneration(), 0);
}

//==============================================================================
TEST (VectorPad, GeometryClampAndCentre)
{
    EXPECT_EQ (VectorPad::sideFor (300.0f, 214.0f), 170.0f);
    const auto centre = mixWeights (0.0f, 0.0f);
    EXPECT_EQ (centre.a, 0.25f);
    const auto corner = mixWeights (1.0f, 1.0f);
    EXPECT_EQ (corner.b, 0.5f);
    EXPECT_EQ (corner.c, 0.5f);
    EXPECT_EQ (corner.a + corner.d, 0.0f);

    auto module = makeAs<VectorModule> ("util.vector");
    VectorPad pad (*module);
    pad.setSize (300, 214);
    int refreshed = 0;
    pad.refreshControlsExceptHeld = [&] { ++refreshed; };
    pad.setFrom ({ 300.0f, 214.0f }); // beyond the bottom right corner
    EXPECT_EQ (module->getKnobValue ("x"), 1.0f);
    EXPECT_EQ (module->getKnobValue ("y"), -1.0f);
    pad.setPosition (0.5f, 0.25f);
    EXPECT_EQ (module->getKnobValue ("x"), 0.5f);
    EXPECT_EQ (module->getKnobValue ("y"), 0.25f);
    pad.centre();
    EXPECT_EQ (module->getKnobValue ("x"), 0.0f);
    EXPECT_EQ (refreshed, 3);
}

// The ring marks the knobs' point and the filled dot the point the module
// actually plays, so a modulated pad shows both apart.
TEST (VectorPad, TheRingShowsTheKnobsAndTheDotThePlayedPoint)
{
    auto module = makeAs<VectorModule> ("util.vector");
    ASSERT_EQ (module->getDisplayedX(), 0.0f); // nothing played yet: the dot sits in the centre
    ASSERT_EQ (module->getDisplayedY(), 0.0f);
    module->setParameter ("x", 0.4f);
    module->setParameter ("y", 0.2f);
    VectorPad pad (*module);
    pad.setSize (300, 214);
    juce::Image image (juce::Image::ARGB, 300, 214, true);
    {
        juce::Graphics g (image);
        pad.paint (g);
    }
    const auto brightness = [&image] (int x, int y) { return image.getPixelAt (x, y).getBrightness(); };
    // Side 170: the knobs' point (0.4, 0.2) is at (184, 90); the ring of
    // 14 pixels passes 7 pixels either side of it and leaves its middle.
    EXPECT_GT (brightness (191, 90), brightness (186, 90) + 0.1f);
    EXPECT_GT (brightness (177, 90), brightness (182, 90) + 0.1f);
    // The dot: white, 10 pixels across, on the centre.
    EXPECT_EQ (image.getPixelAt (150, 107).getARGB(), 0xffffffffu);
    EXPECT_LT (brightness (184, 90), 0.9f) << "no dot at the knobs' point";
}

//==============================================================================
namespace
{
using brimvale::envutil::RandomLfoDisplay;
using brimvale::envutil::RandomLfoHistory;
using brimvale::envutil::RandomLfoHistorySource;

constexpr int lfoViewWidth = 128, lfoViewHeight = 41; // e = 33, x runs 4 .. 124

// The module's history set directly: value u of step i (oldest first), with
// the ring's write index at `writeIndex`.
void setHistory (brimvale::SynthModule& module, int writeIndex, const std::function<float (int)>& u)
{
    auto* source = dynamic_cast<RandomLfoHistorySource*> (&module);
    ASSERT_NE (source, nullptr);
    auto& history = const_cast<RandomLfoHistory&> (source->getRandomLfoHistory());
    history.writeIndex.store (writeIndex);
    for (int i = 0; i < RandomLfoHistory::size; ++i)
        history.values[(size_t) ((i + writeIndex) % RandomLfoHistory::size)].store (u (i));
}

juce::Image paintView (RandomLfoDisplay& view)
{
    juce::Image image (juce::Image::ARGB, lfoViewWidth, lfoViewHeight, true);
    juce::Graphics g (image);
    view.paint (g);
    return image;
}

// Where the line crosses column x: the green-weighted centre of the column,
// less the dark background's share; -1 when the column holds no line.
float lineRowAt (const juce::Image& image, int x)
{
    double sum = 0.0, weight = 0.0;
    for (int y = 0; y < image.getHeight(); ++y)
    {
        const float green = image.getPixelAt (x, y).getFloatGreen() * image.getPixelAt (x, y).getFloatAlpha();
        sum += green * (y + 0.5);
        weight += green;
    }
    return weight > 0.05 ? (float) (sum / weight) : -1.0f;
}
} // namespace

TEST (RandomLFO, CardViewDrawsTheHistoryOldestFirstInEitherPolarity)
{
    auto module = createModule (getModuleRegistry(), "util.randomlfo");
    ASSERT_NE (module, nullptr);
    RandomLfoDisplay view (*module);
    view.setSize (lfoViewWidth, lfoViewHeight);
    bool clicks = true, childClicks = true;
    view.getInterceptsMouseClicks (clicks, childClicks);
    EXPECT_FALSE (clicks);

    const float e = lfoViewHeight - 8.0f;
    auto xOf = [] (int i) { return 4.0f + (float) i * (lfoViewWidth - 8.0f) / 119.0f; };
    struct Case
    {
        const char* what;
        float polarity;
        int writeIndex;
        std::function<float (int)> u;
        std::function<float (float)> y; // the Part's y of the line at x
    };
    const Case cases[] = {
        { "bipolar 0.5", 0.0f, 0, [] (int) { return 0.5f; }, [e] (float) { return e * 0.5f + 4.0f - e * 0.25f; } },
        { "unipolar 0.5", 1.0f, 0, [] (int) { return 0.5f; }, [e] (float) { return e + 4.0f - e * 0.5f; } },
        { "bipolar -1", 0.0f, 77, [] (int) { return -1.0f; }, [e] (float) { return e + 4.0f; } },
        // A ramp from the oldest (left, 0) to the newest (right, 1) with the
        // ring's write index mid-way: one straight rising line.
        { "unipolar ramp", 1.0f, 37, [] (int i) { return (float) i / 119.0f; },
          [e] (float x) { return e + 4.0f - e * (x - 4.0f) / (lfoViewWidth - 8.0f); } },
        { "bipolar ramp", 0.0f, 91, [] (int i) { return (float) i / 59.5f - 1.0f; },
          [e] (float x) { return e * 0.5f + 4.0f - e * 0.5f * ((x - 4.0f) / (lfoViewWidth - 8.0f) * 2.0f - 1.0f); } },
    };
    for (const auto& c : cases)
    {
        module->setParameter ("polarity", c.polarity);
        setHistory (*module, c.writeIndex, c.u);
        const auto image = paintView (view);
        for (int x : { 8, 40, 64, 100, 120 })
            EXPECT_NEAR (lineRowAt (image, x), c.y ((float) x + 0.5f), 0.35f) << c.what << " at x " << x;
        EXPECT_EQ (lineRowAt (image, 1), -1.0f) << c.what << ": the line starts at x 4";
        EXPECT_EQ (lineRowAt (image, lfoViewWidth - 2), -1.0f) << c.what << ": and ends at w - 4";

        // The line in #FFB4F08C; elsewhere the rounded #8C000000 background.
        const auto line = image.getPixelAt (64, (int) c.y (64.5f));
        EXPECT_GT (line.getGreen(), line.getRed()) << c.what;
        EXPECT_GT (line.getRed(), line.getBlue()) << c.what;
        const auto ground = image.getPixelAt (64, c.y (64.5f) < 20.0f ? 36 : 2);
        EXPECT_EQ (ground.getARGB(), 0x8c000000u) << c.what;
        EXPECT_LT (image.getPixelAt (0, 0).getAlpha(), 0x40) << c.what << ": corner radius 4";
    }

    // The newest value sits at the right edge.
    module->setParameter ("polarity", 1.0f);
    setHistory (*module, 5, [] (int i) { return i == 119 ? 1.0f : 0.0f; });
    const auto spike = paintView (view);
    EXPECT_NEAR (lineRowAt (spike, 60), e + 4.0f, 0.35f);
    auto lineShare = [&spike] (int x, int y) {
        const auto p = spike.getPixelAt (x, y);
        return p.getFloatGreen() * p.getFloatAlpha() / (0xf0 / 255.0f);
    };
    EXPECT_GT (lineShare (lfoViewWidth - 5, 5), 0.3f) << "the rise to 1 at the right end";
    EXPECT_LT (lineShare (5, 5), 0.05f);

    // With its module gone the view keeps only its background.
    module.reset();
    const auto orphan = paintView (view);
    for (int x : { 8, 64, 120 })
        EXPECT_EQ (lineRowAt (orphan, x), -1.0f);
    EXPECT_EQ (orphan.getPixelAt (64, 20).getARGB(), 0x8c000000u);
}

//==============================================================================
namespace
{
// A 216 x 118 tuner view: pw 200, so the scale runs x = 8 + 2 (cents + 50);
// the text fills rows 6 to 81 and the meter rows 82 to 111.
juce::Image paintTuner (TunerDisplay& display)
{
    display.setSize (216, 118);
    juce::Image image (juce::Image::ARGB, 216, 118, true);
    juce::Graphics g (image);
    display.paint (g);
    return image;
}

template <typename Predicate>
int pixelsIn (const juce::Image& image, juce::Rectangle<int> area, Predicate&& matches)
{
    int count = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            count += matches (image.getPixelAt (x, y)) ? 1 : 0;
    return count;
}

bool isGreen (juce::Colour c) { return c.getGreen() > 170 && c.getRed() < 110 && c.getBlue() < 170; }
bool isAmber (juce::Colour c) { return c.getRed() > 200 && c.getGreen() > 130 && c.getBlue() < 110; }
bool isWhite (juce::Colour c) { return c.getRed() > 200 && c.getGreen() > 200 && c.getBlue() > 200; }
bool isCyan (juce::Colour c) { return c.getBlue() > 170 && c.getGreen() > 150 && c.getRed() < 90; }
bool isBright (juce::Colour c) { return c.getBrightness() > 0.5f; }
bool isBackground (juce::Colour c) { return c.getARGB() == 0xff121417u; }

const juce::Rectangle<int> noteArea { 8, 6, 90, 76 }, centsArea { 98, 6, 110, 38 }, hertzArea { 98, 44, 110, 38 };
} // namespace

TEST (Tuner, CardViewDrawsScaleNeedleAndTexts)
{
    // Out of tune: a 440 Hz sine against A4 at 442 reads -7.85 cents; the
    // needle (amber) has moved halfway from 0 towards it.
    {
        TunerRig tr;
        tr.rig.set ("a4", 442.0f);
        tr.play (440.0);
        TunerDisplay display (tr.tuner());
        ASSERT_TRUE (display.analyseInput());
        const auto image = paintTuner (display);
        EXPECT_TRUE (isBackground (image.getPixelAt (3, 60)));
        EXPECT_LT (image.getPixelAt (0, 0).getAlpha(), 0x80) << "corner radius 4";

        // The needle's left edge stands at x, 4 wide, over the whole meter.
        const double x = 8.0 + (display.getShownCents() + 50.0) * 2.0;
        ASSERT_NEAR (x, 8.0 + (-7.85 / 2.0 + 50.0) * 2.0, 1.0);
        const int left = (int) std::ceil (x);
        for (int column = left; column < left + 3; ++column)
            for (int row : { 83, 96, 110 })
                EXPECT_TRUE (isAmber (image.getPixelAt (column, row))) << column << "," << row;
        EXPECT_TRUE (isBackground (image.getPixelAt (left - 2, 96))) << "nothing left of the needle";
        EXPECT_TRUE (isBackground (image.getPixelAt (left, 80))) << "nothing above the meter";

        EXPECT_GT (pixelsIn (image, noteArea, isWhite), 20) << "the note in white";
        EXPECT_EQ (pixelsIn (image, noteArea, isAmber), 0);
        EXPECT_GT (pixelsIn (image, centsArea, isAmber), 20) << "the cents in amber";
        EXPECT_GT (pixelsIn (image, hertzArea, isCyan), 20) << "the frequency line";
        EXPECT_EQ (pixelsIn (image, hertzArea, isAmber), 0);
    }

    // In tune: needle, note and cents in green.
    {
        TunerRig tr;
        tr.play (440.0);
        TunerDisplay display (tr.tuner());
        ASSERT_TRUE (display.analyseInput());
        const auto image = paintTuner (display);
        const int left = (int) std::ceil (8.0 + (display.getShownCents() + 50.0) * 2.0);
        EXPECT_TRUE (isGreen (image.getPixelAt (left + 2, 96)));
        EXPECT_GT (pixelsIn (image, noteArea, isGreen), 20);
        EXPECT_EQ (pixelsIn (image, noteArea, isWhite), 0);
        EXPECT_GT (pixelsIn (image, centsArea, isGreen), 20);
        EXPECT_GT (pixelsIn (image, hertzArea, isCyan), 20);
    }

    // No pitch: the scale alone, a faint "-" and "no pitch", no frequency.
    {
        TunerRig tr;
        tr.play (0.0, 8192, 0.0f);
        TunerDisplay display (tr.tuner());
        for (int i = 0; i < 5; ++i)
            display.analyseInput();
        ASSERT_EQ (display.getFrequency(), 0.0);
        const auto image = paintTuner (display);
        EXPECT_EQ (pixelsIn (image, { 8, 82, 200, 30 }, [] (juce::Colour c) { return isGreen (c) || isAmber (c); }), 0);
        EXPECT_GT (pixelsIn (image, noteArea, [] (juce::Colour c) { return c.getBrightness() > 0.2f; }), 5);
        EXPECT_EQ (pixelsIn (image, noteArea, isBright), 0) << "faint";
        EXPECT_GT (pixelsIn (image, centsArea, [] (juce::Colour c) { return c.getBrightness() > 0.2f; }), 20);
        EXPECT_EQ (pixelsIn (image, centsArea, isBright), 0) << "faint";
        EXPECT_EQ (pixelsIn (image, hertzArea, [] (juce::Colour c) { return ! isBackground (c); }), 0);

        // Ticks every 10 cents on the meter's bottom edge: full height at 0,
        // 14 at the ends, 8 between. Each straddles two columns at half cover.
        struct Tick
        {
            int column, height;
        };
        for (const auto& tick : { Tick { 7, 14 }, Tick { 27, 8 }, Tick { 107, 30 }, Tick { 127, 8 }, Tick { 207, 14 } })
        {
            EXPECT_FALSE (isBackground (image.getPixelAt (tick.column, 112 - tick.height))) << tick.column;
            EXPECT_FALSE (isBackground (image.getPixelAt (tick.column + 1, 111))) << tick.column;
            EXPECT_TRUE (isBackground (image.getPixelAt (tick.column, 112 - tick.height - 1))) << tick.column;
            EXPECT_TRUE (isBackground (image.getPixelAt (tick.column, 112))) << tick.column;
        }
        EXPECT_TRUE (isBackground (image.getPixelAt (17, 111))) << "no tick between the tens";
    }
}
