// The spectral resynthesis module as a whole: descriptor, a sound from a
// file, a recording or a patch played back from the keys at its pitch and
// level, edits heard in the output, the state text, and the refusal of
// hostile files and texts.

#include "ConditionWait.h"
#include "SignalTestSupport.h"
#include "engine/BrimvaleZuzaderAudioProcessor.h"
#include "modules/spectral/NoteTracking.h"
#include "modules/spectral/ResynthEditText.h"
#include "modules/spectral/SpectralResynthModule.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <thread>

using namespace brimvale;
using namespace brimvale::spectral;
using namespace brimvale::test;

namespace
{
constexpr double rate = 48000.0;
constexpr double twoPi = juce::MathConstants<double>::twoPi;

std::unique_ptr<SpectralResynthModule> makeModule (double sr = rate)
{
    auto m = createModule (getModuleRegistry(), "osc.spectralresynth");
    auto* r = dynamic_cast<SpectralResynthModule*> (m.get());
    EXPECT_NE (r, nullptr);
    m.release();
    std::unique_ptr<SpectralResynthModule> module (r);
    module->prepare (sr);
    return module;
}

std::shared_ptr<juce::AudioBuffer<float>> sine (double hz, float amplitude, int samples, double sr = rate, int channels = 1)
{
    auto b = std::make_shared<juce::AudioBuffer<float>> (channels, samples);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < samples; ++i)
            b->setSample (c, i, amplitude * (float) std::sin (twoPi * hz * i / sr));
    return b;
}

// Waits until `done` holds, letting worker deliveries through; false only
// when the worker has stopped for good.
bool waitFor (SpectralResynthModule& m, const std::function<bool()>& done)
{
    return brimvale::test::waitUntil ([&] {
        if (m.hasWorkerResults())
            m.deliverWorkerResults();
        return done();
    });
}

// Waits for a Model built after the present edit list and sound.
std::shared_ptr<const ResynthModel> settledModel (SpectralResynthModule& m, uint32_t newerThan = 0)
{
    std::shared_ptr<const ResynthModel> model;
    waitFor (m, [&] {
        model = m.getPendingModel();
        return model != nullptr && model->id > newerThan && m.isWorkerIdle() && ! m.hasWorkerResults()
               && model->editCount == (int) m.getEdits().size();
    });
    return model;
}

std::vector<float> play (SpectralResynthModule& m, int note, int samples)
{
    m.beginBlock();
    m.noteOn (0, note, false);
    std::vector<float> out ((size_t) samples);
    StereoFrame in[5] = {};
    for (int i = 0; i < samples; ++i)
    {
        if (i % 64 == 0)
            m.beginBlock();
        StereoFrame o;
        m.processVoice (0, in, &o);
        out[(size_t) i] = o.left;
        EXPECT_TRUE (std::isfinite (o.left) && std::isfinite (o.right));
    }
    m.noteOff (0);
    m.resetVoice (0);
    return out;
}

juce::File writeWav (const juce::File& file, const juce::AudioBuffer<float>& sound, double sr)
{
    file.deleteFile();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (new juce::FileOutputStream (file), sr, (unsigned) sound.getNumChannels(), 24, {}, 0));
    writer->writeFromAudioSampleBuffer (sound, 0, sound.getNumSamples());
    return file;
}

struct TempFolder
{
    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getChildFile ("brimvale-resynth-" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()));
    TempFolder() { folder.createDirectory(); }
    ~TempFolder() { folder.deleteRecursively(); }
};

Region box (float t0, float t1, float f0, float f1)
{
    Region r;
    r.t0 = t0;
    r.t1 = t1;
    r.f0 = f0;
    r.f1 = f1;
    return r;
}
} // namespace

TEST (SpectralResynthModule, DescriptorAndFixedAnswers)
{
    auto m = makeModule();
    EXPECT_EQ (m->getVoiceMode(), 1);
    EXPECT_EQ (m->getGlobalInputIndex(), 3);
    EXPECT_EQ (m->info->getInputIndex ("recIn"), 3);
    EXPECT_DOUBLE_EQ (m->getReleaseSeconds(), 0.03);
    EXPECT_DOUBLE_EQ (m->getMaxLoadSeconds(), 120.0);
    EXPECT_EQ (m->getExtraContentWidth(), 700);
    EXPECT_EQ (m->getExtraContentHeight(), 470);
    EXPECT_EQ (m->getNumParams(), (int) SpectralResynthModule::numParams);

    for (const char* id : { "hop", "window", "decim", "threshold", "maxPeaks", "minLen", "shiftHz", "scatter", "sines",
                            "noise", "partials", "spread" })
    {
        const auto* p = m->info->findParam (id);
        ASSERT_NE (p, nullptr) << id;
        EXPECT_EQ (p->visibleIfParam, "reassign") << id;
        EXPECT_FLOAT_EQ (p->visibleIfValue, 1.0f) << id;
    }
    EXPECT_EQ (m->info->findParam ("glide")->visibleIfParam, "voices");
    EXPECT_TRUE (m->info->findParam ("reassign")->hasMissingValue);
    EXPECT_FLOAT_EQ (m->info->findParam ("reassign")->missingValue, 1.0f);
    EXPECT_EQ (m->info->findParam ("root")->options[60], "C4");

    const auto& cut = *m->info->findParam ("lowCut");
    EXPECT_EQ (cut.valueToText (440.0), "440 Hz");
    EXPECT_EQ (cut.valueToText (1500.0), "1.50k");
    EXPECT_EQ (cut.valueToText (12000.0), "12.0k");
}

// A sine resynthesised by either engine comes back at its frequency and
// level at the root note, an octave up an octave higher.
TEST (SpectralResynthModule, PlaysTheSoundAtItsPitchAndLevelAndTransposesIt)
{
    for (const int engine : { 0, 1 })
    {
        SCOPED_TRACE (engine == 0 ? "Bins" : "Partials");
        auto m = makeModule();
        m->setParameter ("reassign", (float) engine);
        m->setParameter ("volume", 1.0f);
        m->setParameter ("noise", 0.0f);
        m->setEmbeddedSample (sine (440.0, 0.5f, 48000), rate);
        const auto model = settledModel (*m);
        ASSERT_NE (model, nullptr);
        EXPECT_EQ (model->isBins, engine == 0);

        const auto atRoot = play (*m, 60, 24000);
        EXPECT_NEAR (zeroCrossingFrequency (atRoot, rate, 8000), 440.0, 1.0);
        EXPECT_NEAR (toneAmplitude (atRoot, 440.0, rate, 8000), 0.5, 0.06);

        const auto octave = play (*m, 72, 24000);
        EXPECT_NEAR (zeroCrossingFrequency (octave, rate, 8000), 880.0, 2.0);
        EXPECT_NEAR (toneAmplitude (octave, 880.0, rate, 8000), 0.5, 0.08);

        m->setParameter ("transpose", -12.0f);
        const auto down = play (*m, 60, 24000);
        EXPECT_NEAR (zeroCrossingFrequency (down, rate, 8000), 220.0, 1.0);
    }
}

// The card's playhead is the frame that sounds, two frames behind the one
// being made: just after a loop wraps it lies before the start, a negative
// time, and is not shown (nor does it keep the card repainting) until the
// sound reaches it again.
TEST (SpectralResynthModule, APlayheadBeforeTheStartAfterALoopWrapIsNotShown)
{
    auto m = makeModule();
    m->setParameter ("reassign", 0.0f);
    m->setParameter ("loop", 1.0f);
    m->setEmbeddedSample (sine (440.0, 0.5f, 12000), rate);
    ASSERT_NE (settledModel (*m), nullptr);
    m->beginBlock();
    m->noteOn (0, 60, false);
    StereoFrame in[5] = {}, out;
    float lowest = 1.0f, highest = -1.0f;
    for (int i = 0; i < 3 * 12000; ++i)
    {
        if (i % 64 == 0)
            m->beginBlock();
        m->processVoice (0, in, &out);
        lowest = std::min (lowest, m->getPlayPosition (0));
        highest = std::max (highest, m->getPlayPosition (0));
    }
    EXPECT_LT (lowest, 0.0f) << "after each wrap";
    EXPECT_GT (highest, 0.15f) << "it plays on through the sound";
    m->noteOff (0);
    m->resetVoice (0);
    EXPECT_EQ (m->getPlayPosition (0), -1.0f);
}

TEST (SpectralResynthModule, EditsChangeWhatPlays)
{
    auto m = makeModule();
    m->setParameter ("volume", 1.0f);
    m->setEmbeddedSample (sine (440.0, 0.5f, 48000), rate);
    ASSERT_NE (settledModel (*m), nullptr);
    const double before = toneAmplitude (play (*m, 60, 24000), 440.0, rate, 8000);

    EditStep gain;
    gain.kind = EditKind::gain;
    gain.amount = -20.0f;
    gain.regions = { box (0.0f, 2.0f, 20.0f, 20000.0f) };
    m->addEdit (gain);
    auto model = settledModel (*m);
    ASSERT_NE (model, nullptr);
    EXPECT_EQ (model->editCount, 1);
    const double quieter = toneAmplitude (play (*m, 60, 24000), 440.0, rate, 8000);
    EXPECT_NEAR (toDb (quieter / before), -20.0, 1.0);

    // Deleting the tone's band leaves silence; undo brings it back.
    EditStep cut;
    cut.kind = EditKind::remove;
    cut.regions = { box (0.0f, 2.0f, 300.0f, 600.0f) };
    m->addEdit (cut);
    model = settledModel (*m, model->id);
    EXPECT_LT (peakOf (play (*m, 60, 24000), 8000), 0.01f);

    m->undoLastEdit();
    model = settledModel (*m, model->id);
    EXPECT_NEAR (toDb (toneAmplitude (play (*m, 60, 24000), 440.0, rate, 8000) / before), -20.0, 1.0);
}

// Playing an Once sound stops at its end; Freeze holds the sound still.
TEST (SpectralResynthModule, OnceEndsAndFreezeHolds)
{
    auto m = makeModule();
    m->setParameter ("volume", 1.0f);
    m->setParameter ("loop", 0.0f);
    m->setEmbeddedSample (sine (440.0, 0.5f, 9600), rate); // 0.2 s
    ASSERT_NE (settledModel (*m), nullptr);
    const auto once = play (*m, 60, 48000);
    EXPECT_GT (peakOf (once, 2000, 6000), 0.3f);
    EXPECT_LT (peakOf (once, 30000), 1e-4f);

    m->setParameter ("freeze", 1.0f);
    m->setParameter ("position", 0.5f);
    const auto frozen = play (*m, 60, 48000);
    EXPECT_NEAR (toneAmplitude (frozen, 440.0, rate, 30000), 0.5, 0.1);
}

TEST (SpectralResynthModule, RecordingBecomesTheSound)
{
    auto m = makeModule();
    EditStep e;
    e.kind = EditKind::reverse;
    e.regions = { box (0.0f, 1.0f, 20.0f, 2000.0f) };
    m->addEdit (e);
    m->selectedRegions = { box (0.0f, 1.0f, 100.0f, 200.0f) };

    // Fewer than 64 frames: dropped, nothing else changes.
    m->startOrStopRecording();
    EXPECT_TRUE (m->isRecording());
    for (int i = 0; i < 63; ++i)
        m->setGlobalInput ({ 0.1f, 0.2f });
    m->startOrStopRecording();
    EXPECT_FALSE (m->isRecording());
    EXPECT_EQ (m->getEmbeddedSample (nullptr), nullptr);
    EXPECT_EQ (m->getEdits().size(), 1u);

    const int version = m->sampleVersion.load();
    m->startOrStopRecording();
    for (int i = 0; i < 4800; ++i)
        m->setGlobalInput ({ (float) std::sin (i * 0.05), std::numeric_limits<float>::quiet_NaN() });
    EXPECT_NEAR (m->recordedSeconds(), 0.1, 1e-9);
    m->startOrStopRecording();
    double sr = 0.0;
    const auto take = m->getEmbeddedSample (&sr);
    ASSERT_NE (take, nullptr);
    EXPECT_EQ (take->getNumChannels(), 2);
    EXPECT_EQ (take->getNumSamples(), 4800);
    EXPECT_DOUBLE_EQ (sr, rate);
    EXPECT_FLOAT_EQ (take->getSample (0, 20), (float) std::sin (20 * 0.05));
    EXPECT_EQ (take->getSample (1, 20), 0.0f); // NaN recorded as 0
    EXPECT_TRUE (m->getEdits().empty());
    EXPECT_TRUE (m->selectedRegions.empty());
    EXPECT_GT (m->sampleVersion.load(), version);

    // A take that reaches 120 s stops capturing there and is finished.
    auto slow = makeModule (1000.0);
    slow->startOrStopRecording();
    for (int i = 0; i < 125000; ++i)
        slow->setGlobalInput ({ 0.25f, 0.25f });
    EXPECT_FALSE (slow->isRecording());
    slow->startOrStopRecording();
    const auto full = slow->getEmbeddedSample (nullptr);
    ASSERT_NE (full, nullptr);
    EXPECT_EQ (full->getNumSamples(), 120001);
}

// A loaded 440 Hz file is the sound as soon as the load returns, at the
// file's own rate; its model sets Root to A4 and Fine to 0, and one 30 cents
// sharp sets Fine to +30.
TEST (SpectralResynthModule, LoadedSoundSetsRootAndFine)
{
    TempFolder temp;
    const struct
    {
        double hz;
        int root;
        float fine;
    } cases[] = { { 440.0, 69, 0.0f }, { 440.0 * std::pow (2.0, 0.3 / 12.0), 69, 30.0f } };
    for (const auto& c : cases)
    {
        auto m = makeModule();
        const auto file = writeWav (temp.folder.getChildFile ("tone.wav"), *sine (c.hz, 0.5f, 48000, 44100.0), 44100.0);
        EXPECT_EQ (m->loadSoundFile (file), juce::String());
        ASSERT_NE (m->getEmbeddedSample (nullptr), nullptr);
        ASSERT_TRUE (waitFor (*m, [&] { return m->knobs[SpectralResynthModule::pRoot] == (float) c.root; }));
        EXPECT_NEAR (m->knobs[SpectralResynthModule::pFine], c.fine, 3.0f);
        double sr = 0.0;
        EXPECT_EQ (m->getEmbeddedSample (&sr)->getNumSamples(), 48000);
        EXPECT_DOUBLE_EQ (sr, 44100.0);
    }
}

// A stereo file longer than two minutes loads its first 120 s, both
// channels, at the file's own rate.
TEST (SpectralResynthModule, ALongFileLoadsItsFirstTwoMinutes)
{
    TempFolder temp;
    constexpr double fileRate = 8000.0;
    const auto file = writeWav (temp.folder.getChildFile ("long.wav"),
                                *sine (300.0, 0.5f, (int) (125 * fileRate), fileRate, 2), fileRate);
    auto m = makeModule();
    const auto error = m->loadSoundFile (file);
    double sr = 0.0;
    const auto sound = m->getEmbeddedSample (&sr);
    ASSERT_NE (sound, nullptr) << error;
    EXPECT_EQ (sound->getNumSamples(), (int) (120 * fileRate));
    EXPECT_EQ (sound->getNumChannels(), 2);
    EXPECT_DOUBLE_EQ (sr, fileRate);
}

// Ordinary files that were once refused load and become the sound at their
// own rate: a recording cut short (its header still claims the whole) gives
// the frames it holds, and a file at a rate far below or above the usual
// ones keeps that rate.
TEST (SpectralResynthModule, CutShortAndUnusualRateFilesBecomeTheSound)
{
    TempFolder temp;
    const struct
    {
        const char* name;
        double rate;
        int frames;
        bool cutInHalf;
    } cases[] = { { "cut.wav", 48000.0, 4800, true }, { "slow.wav", 800.0, 1600, false },
                  { "bat.wav", 1000000.0, 100000, false } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto source = sine (100.0, 0.5f, c.frames, c.rate);
        auto file = writeWav (temp.folder.getChildFile (c.name), *source, c.rate);
        if (c.cutInHalf)
        {
            juce::MemoryBlock bytes;
            ASSERT_TRUE (file.loadFileAsData (bytes));
            ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize() - (size_t) (c.frames / 2) * 3));
        }
        auto m = makeModule();
        m->setEmbeddedSample (sine (220.0, 0.3f, 1000), rate);
        EXPECT_EQ (m->loadSoundFile (file), juce::String());
        double sr = 0.0;
        const auto sound = m->getEmbeddedSample (&sr);
        ASSERT_NE (sound, nullptr);
        EXPECT_DOUBLE_EQ (sr, c.rate);
        const int expected = c.cutInHalf ? c.frames / 2 : c.frames;
        EXPECT_GE (sound->getNumSamples(), expected);
        EXPECT_LT (sound->getNumSamples(), expected + 100);
        for (int i = 0; i < expected; i += 97)
            EXPECT_NEAR (sound->getSample (0, i), source->getSample (0, i), 1e-5f) << i;
    }
}

TEST (SpectralResynthModule, HostileSoundFilesAreRefusedAndTheOldSoundStays)
{
    TempFolder temp;
    juce::MemoryOutputStream header;
    header.write ("RIFF", 4);
    header.writeInt (36 + 1000000000);
    header.write ("WAVEfmt ", 8);
    header.writeInt (16);
    header.writeShort (1);
    header.writeShort (2);
    header.writeInt (44100);
    header.writeInt (44100 * 4);
    header.writeShort (4);
    header.writeShort (16);
    header.write ("data", 4);
    header.writeInt (1000000000); // claims 5.6 hours, holds nothing
    const auto claimsTooMuch = temp.folder.getChildFile ("claims.wav");
    claimsTooMuch.replaceWithData (header.getData(), header.getDataSize());
    const auto garbage = temp.folder.getChildFile ("garbage.wav");
    garbage.replaceWithText ("this is not a sound file at all");
    const auto empty = temp.folder.getChildFile ("empty.flac");
    empty.create();
    const auto good = writeWav (temp.folder.getChildFile ("good.wav"), *sine (440.0, 0.5f, 4800), rate);
    const auto truncated = temp.folder.getChildFile ("truncated.wav");
    {
        juce::MemoryBlock data;
        good.loadFileAsData (data);
        truncated.replaceWithData (data.getData(), 30);
    }

    const juce::File hostile[] = { temp.folder.getChildFile ("missing.wav"), temp.folder, garbage, empty, truncated };
    for (const auto& file : hostile)
    {
        SCOPED_TRACE (file.getFileName());
        auto m = makeModule();
        m->setEmbeddedSample (sine (220.0, 0.3f, 1000), rate);
        const auto before = m->getEmbeddedSample (nullptr);
        EditStep e;
        e.kind = EditKind::keep;
        m->addEdit (e);
        EXPECT_TRUE (m->loadSoundFile (file).isNotEmpty());
        EXPECT_TRUE (m->getEdits().empty()); // cleared even when the file then fails
        EXPECT_EQ (m->getEmbeddedSample (nullptr), before);
    }

    // A header that claims hours and holds nothing never gets a buffer of
    // that size: the file gives the few frames its bytes can hold.
    {
        auto m = makeModule();
        EXPECT_EQ (m->loadSoundFile (claimsTooMuch), juce::String());
        const auto sound = m->getEmbeddedSample (nullptr);
        ASSERT_NE (sound, nullptr);
        EXPECT_LT (sound->getNumSamples(), 100);
    }

    // A patch's sample at a rate no sound file's header can state is no
    // sound at all.
    auto m = makeModule();
    m->setEmbeddedSample (sine (220.0, 0.3f, 1000), 1.0e10);
    EXPECT_EQ (m->getEmbeddedSample (nullptr), nullptr);
}

TEST (SpectralResynthModule, StateTextRoundTripsAndRecordsEveryChange)
{
    auto m = makeModule();
    EXPECT_TRUE (m->saveExtraState().isEmpty());
    // The card's selection is no part of the state: with no edits the text stays empty.
    m->selectedRegions = { box (1.0f, 2.0f, 30.0f, 40.0f) };
    m->selectedNoteTrack = { { 0.5f, 220.0f } };
    EXPECT_TRUE (m->saveExtraState().isEmpty());

    EditStep gain;
    gain.kind = EditKind::gain;
    gain.amount = 3.0f;
    gain.regions = { box (0.1f, 0.5f, 200.0f, 880.0f), box (0.25f, 1.0f / 3.0f, 1e-6f, 12345.678f) };
    Region shape;
    shape.outline = { { 0.1f, 440.0f }, { 0.5f, 880.0f }, { 0.3f, 1760.0f } };
    updateRegionBounds (shape);
    EditStep rotate;
    rotate.kind = EditKind::rotate;
    rotate.amount = 90.0f;
    rotate.regions = { shape };
    EditStep unison;
    unison.kind = EditKind::noteUnison;
    unison.amount = 3.0f;
    unison.amount2 = 12.0f;
    unison.notes = { { 0.0f, 440.0f }, { 0.1f, 441.5f } };

    auto text = m->saveExtraState();
    m->addEdit (gain);
    EXPECT_NE (m->saveExtraState(), text);
    text = m->saveExtraState();
    m->addEdit (rotate);
    m->addEdit (unison);
    EXPECT_NE (m->saveExtraState(), text);
    text = m->saveExtraState();
    m->selectedRegions.clear();
    m->selectedNoteTrack.clear();
    EXPECT_EQ (m->saveExtraState(), text);
    EXPECT_FALSE (text.contains ("Selection"));
    EXPECT_FALSE (text.containsChar ('\n'));
    EXPECT_TRUE (text.startsWith ("<SpectralResynth version=\"2\""));
    EXPECT_TRUE (text.contains ("shape=\"0.1000,440.00 0.5000,880.00 0.3000,1760.00\""));

    auto copy = makeModule();
    copy->restoreExtraState (text);
    EXPECT_EQ (copy->saveExtraState(), text);
    const auto edits = copy->getEdits();
    ASSERT_EQ (edits.size(), 3u);
    EXPECT_EQ (edits[0].regions[1].f1, 12345.678f);
    EXPECT_EQ (edits[0].regions[1].t1, 1.0f / 3.0f);
    EXPECT_EQ (edits[1].regions[0].outline.size(), 3u);
    EXPECT_FLOAT_EQ (edits[1].regions[0].t0, 0.1f);
    EXPECT_FLOAT_EQ (edits[1].regions[0].f1, 1760.0f);
    EXPECT_EQ (edits[2].notes.size(), 2u);
    EXPECT_TRUE (copy->selectedRegions.empty());
    EXPECT_TRUE (copy->selectedNoteTrack.empty());

    // Edits go on being appended past the few hundred a long session makes.
    auto many = makeModule();
    EditStep cut;
    cut.kind = EditKind::remove;
    cut.regions = { box (0.1f, 0.2f, 100.0f, 200.0f) };
    for (int i = 0; i < 300; ++i)
    {
        cut.regions[0].f1 = 200.0f + (float) i;
        ASSERT_TRUE (many->addEdit (cut)) << i;
    }
    const auto appended = many->getEdits();
    ASSERT_EQ (appended.size(), 300u);
    EXPECT_EQ (appended.back().regions[0].f1, 499.0f);
    copy->restoreExtraState (many->saveExtraState());
    EXPECT_EQ (copy->getEdits().size(), 300u);

    EXPECT_EQ (describeEdit (edits[0]), "Gain +3 dB (2 regions)");
    EXPECT_EQ (describeEdit (edits[1]), juce::String (juce::CharPointer_UTF8 ("Rotate 90\xc2\xb0")));
    EXPECT_EQ (describeEdit (edits[2]), "note A4: Unison 3 x 12 ct");
    gain.regions.resize (1);
    EXPECT_EQ (describeEdit (gain), "Gain +3 dB");
    gain.kind = EditKind::transpose;
    gain.amount = -2.5f;
    EXPECT_EQ (describeEdit (gain), "Transpose -2.5 st");
}

// A note tapped on a long drone has a point per frame of the analysis (two
// minutes at a 64-sample hop and 96 kHz make 180,000): every point of every
// note edit comes back from the saved state, however long the text grows.
TEST (SpectralResynthModule, LongNoteTracksComeBackWhole)
{
    EditStep note;
    note.kind = EditKind::noteGain;
    note.amount = -6.0f;
    constexpr int points = 180000;
    note.notes.reserve (points);
    for (int i = 0; i < points; ++i)
        note.notes.push_back ({ (float) i * (64.0f / 96000.0f), 110.0f + 0.001f * (float) (i % 1000) });
    auto m = makeModule();
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE (m->addEdit (note)) << i;
    const auto text = m->saveExtraState();
    EXPECT_GT (text.length(), 16 << 20);

    auto copy = makeModule();
    copy->restoreExtraState (text);
    const auto edits = copy->getEdits();
    ASSERT_EQ (edits.size(), 4u);
    for (const auto& e : edits)
    {
        ASSERT_EQ (e.notes.size(), (size_t) points);
        EXPECT_EQ (e.notes.back().time, note.notes.back().time);
        EXPECT_EQ (e.notes.back().fundamental, note.notes.back().fundamental);
    }
    // Between two points the fundamental glides from one to the next.
    const float t = 0.5f * (note.notes[1000].time + note.notes[1001].time);
    EXPECT_NEAR (noteFundamentalAt (edits[0].notes, t),
                 std::sqrt (note.notes[1000].fundamental * note.notes[1001].fundamental), 1e-3f);
}

TEST (SpectralResynthModule, HostileAndOldStateTexts)
{
    const struct
    {
        const char* text;
        int edits;
    } cases[] = {
        { "", 0 },
        { "not xml at all <<<", 0 },
        { "<Other><E op=\"delete\"/></Other>", 0 },
        { "<SpectralResynth><E op=\"bogus\"/><E/><E op=\"keep\"/></SpectralResynth>", 1 },
        { "<SpectralResynth><E op=\"gain\" a=\"nan\" b=\"1e999\"><R t0=\"inf\" shape=\"1 2 3,,4 x,y\"/><N t=\"-nan\"/></E></SpectralResynth>", 1 },
        { "<SpectralResynth><E op=\"delete\"><R shape=\"0.1,440 0.2,880\" t0=\"1\" t1=\"2\" f0=\"3\" f1=\"4\"/></E></SpectralResynth>", 1 },
        { "<SpectralResynth><B keep=\"1\" t1=\"1\"/><E op=\"reverse\"/><B keep=\"0\"/><B/></SpectralResynth>", 3 },
        { "<SpectralResynth><E op=\"delete\"><R shape=\"", 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        auto m = makeModule();
        m->restoreExtraState (c.text);
        const auto edits = m->getEdits();
        ASSERT_EQ ((int) edits.size(), c.edits);
        for (const auto& e : edits)
        {
            EXPECT_TRUE (std::isfinite (e.amount) && std::isfinite (e.amount2));
            for (const auto& r : e.regions)
                for (float v : { r.t0, r.t1, r.f0, r.f1 })
                    EXPECT_TRUE (std::isfinite (v));
        }
    }

    auto m = makeModule();
    m->restoreExtraState (cases[6].text);
    const auto edits = m->getEdits();
    EXPECT_EQ (edits[0].kind, EditKind::reverse);
    EXPECT_EQ (edits[1].kind, EditKind::remove);
    EXPECT_EQ (edits[1].regions.size(), 2u);
    EXPECT_EQ (edits[2].kind, EditKind::keep);

    // A two-point shape reads back as its rectangle.
    m->restoreExtraState (cases[5].text);
    const auto r = m->getEdits()[0].regions[0];
    EXPECT_FALSE (r.hasOutline());
    EXPECT_EQ (r.t0, 1.0f);
    EXPECT_EQ (r.f1, 4.0f);
}

TEST (SpectralResynthModule, PolygonRegionGeometry)
{
    // A right triangle in (time, log2 frequency): (0, 100), (1, 100), (1, 400).
    Region r;
    r.outline = { { 0.0f, 100.0f }, { 1.0f, 100.0f }, { 1.0f, 400.0f } };
    updateRegionBounds (r);
    EXPECT_TRUE (r.contains (0.75f, 150.0f));   // under the diagonal
    EXPECT_FALSE (r.contains (0.25f, 300.0f));  // above it
    EXPECT_TRUE (r.intervalsAt (1.5f).empty()); // outside t0..t1
    const auto spans = r.intervalsAt (0.5f);
    ASSERT_EQ (spans.size(), 1u);
    EXPECT_NEAR (spans[0].lo, 100.0f, 0.01f);
    EXPECT_NEAR (spans[0].hi, 200.0f, 0.01f);
}

// A tone with harmonics 1..8 at 1/k: a tap on the third harmonic finds the
// fundamental and follows it through the sound.
TEST (SpectralResynthTracking, TapOnAHarmonicFindsTheNote)
{
    for (const double f0 : { 220.0, 440.0 })
    {
        auto m = makeModule();
        m->setParameter ("reassign", 1.0f);
        auto sound = std::make_shared<juce::AudioBuffer<float>> (1, 24000);
        for (int i = 0; i < 24000; ++i)
        {
            double v = 0.0;
            for (int k = 1; k <= 8; ++k)
                v += 0.3 / k * std::sin (twoPi * f0 * k * i / rate);
            sound->setSample (0, i, (float) v);
        }
        m->setEmbeddedSample (sound, rate);
        const auto model = settledModel (*m);
        ASSERT_NE (model, nullptr);

        const auto peaks = framePeaks (*model, modelFrameCount (*model) / 2);
        ASSERT_FALSE (peaks.empty());
        EXPECT_LE (peaks.size(), 160u);
        const auto guess = findFundamental (peaks, (float) (3.0 * f0), modelTopFrequency (*model));
        EXPECT_TRUE (guess.found);
        EXPECT_EQ (guess.harmonic, 3);
        EXPECT_NEAR (guess.hz, f0, f0 * 0.005);

        const auto track = trackNote (*model, 0.25f, (float) (3.0 * f0));
        ASSERT_GT (track.size(), 10u);
        EXPECT_NEAR (trackFrequencyAt (track, 0.25f), f0, f0 * 0.005);
        EXPECT_EQ (harmonicNumberAt (track, 0.25f, (float) (5.0 * f0), 0.01f), 5);
        EXPECT_EQ (harmonicNumberAt (track, 0.25f, (float) (5.5 * f0), 0.01f), 0);
        EXPECT_TRUE (trackNote (*model, 0.25f, 15000.0f).empty());
    }

    EXPECT_NEAR (trackFrequencyAt ({ { 0.0f, 100.0f }, { 1.0f, 400.0f } }, 0.5f), 200.0f, 0.01f);
    EXPECT_EQ (trackFrequencyAt ({}, 0.5f), 0.0f);
    EXPECT_EQ (harmonicNumberAt ({}, 0.5f, 100.0f, 0.1f), 0);
}

// Where a followed note ends: a frame without the tapped harmonic is
// skipped, the third in a row ends that direction, and so does a frame whose
// refined fundamental lies more than 60 cents from the last one, even when
// the note comes back after it. A Partials model of 30 frames, 10 ms apart,
// of a 220 Hz tone with harmonics 1..8 at 0.3/k, tapped at frame 10 on its
// third harmonic.
TEST (SpectralResynthTracking, ATrackEndsAtThreeMissesOrAJumpPastSixtyCents)
{
    constexpr int frames = 30, tapped = 10;
    constexpr float f0 = 220.0f;
    struct Case
    {
        const char* what;
        std::vector<int> withoutThird; // frames that lack harmonic 3
        int offPitch;                  // frame whose harmonic 3 is +33 ct and the rest +66 ct, or -1
        std::vector<int> expected;     // frames of the track
    };
    const auto range = [] (int from, int to, std::vector<int> except = {}) {
        std::vector<int> r;
        for (int i = from; i <= to; ++i)
            if (std::find (except.begin(), except.end(), i) == except.end())
                r.push_back (i);
        return r;
    };
    const Case cases[] = {
        { "the whole sound", {}, -1, range (0, frames - 1) },
        { "one frame missing", { 15 }, -1, range (0, frames - 1, { 15 }) },
        { "two frames missing", { 15, 16 }, -1, range (0, frames - 1, { 15, 16 }) },
        { "three frames missing after the tap", { 15, 16, 17 }, -1, range (0, 14) },
        { "three frames missing before the tap", { 3, 4, 5 }, -1, range (6, frames - 1) },
        { "a jump of about 63 cents", {}, 20, range (0, 19) },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto partials = std::make_shared<PartialModel>();
        partials->hopSeconds = 0.01;
        partials->numFrames = frames;
        partials->frameStart.clear();
        for (int frame = 0; frame < frames; ++frame)
        {
            partials->frameStart.push_back ((int) partials->points.size());
            for (int k = 1; k <= 8; ++k)
            {
                const bool missing = k == 3 && std::count (c.withoutThird.begin(), c.withoutThird.end(), frame) > 0;
                if (missing)
                    continue;
                const float cents = frame != c.offPitch ? 0.0f : (k == 3 ? 33.0f : 66.0f);
                partials->points.push_back ({ k, f0 * (float) k * std::exp2 (cents / 1200.0f), 0.3f / (float) k });
            }
        }
        partials->frameStart.push_back ((int) partials->points.size());
        ResynthModel model;
        model.partials = partials;

        const auto track = trackNote (model, tapped * 0.01f, 3.0f * f0);
        std::vector<int> got;
        for (const auto& p : track)
        {
            got.push_back ((int) std::lround (p.time / 0.01f));
            EXPECT_NEAR (p.fundamental, f0, f0 * 1.0e-4f);
        }
        EXPECT_EQ (got, c.expected);
    }
}

TEST (SpectralResynthModule, WhatStartsAnAnalysis)
{
    auto m = makeModule();
    const auto bins = m->readAnalysisSettings();
    m->setParameter ("threshold", -30.0f); // a Partials setting
    m->setParameter ("hop", 2.0f);
    EXPECT_TRUE (m->readAnalysisSettings() == bins);
    m->prepare (44100.0); // Bins are made at the playing rate
    EXPECT_FALSE (m->readAnalysisSettings() == bins);
    m->setParameter ("fft", 4.0f);
    EXPECT_EQ (m->readAnalysisSettings().log2FftSize, 14);

    m->setParameter ("reassign", 1.0f);
    const auto partials = m->readAnalysisSettings();
    EXPECT_EQ (partials.hopDivisor, 16);
    EXPECT_EQ (partials.floorDb, -30);
    m->prepare (96000.0);
    EXPECT_TRUE (m->readAnalysisSettings() == partials);
}

// A sound from a patch or an undo step keeps the patch's Root; taking the
// sound away again (undo of a load) leaves nothing playing.
TEST (SpectralResynthModule, PatchSoundsKeepRootAndNoSoundIsSilence)
{
    auto m = makeModule();
    m->setParameter ("volume", 1.0f);
    m->setParameter ("root", 64.0f);
    m->setEmbeddedSample (sine (440.0, 0.5f, 48000), rate);
    ASSERT_NE (settledModel (*m), nullptr);
    EXPECT_FALSE (m->hasWorkerResults());
    EXPECT_EQ (m->knobs[SpectralResynthModule::pRoot], 64.0f);
    EXPECT_GT (peakOf (play (*m, 64, 12000), 4000), 0.3f);

    m->setEmbeddedSample (nullptr, rate);
    ASSERT_TRUE (waitFor (*m, [&] { return m->getPendingModel() == nullptr && m->isWorkerIdle(); }));
    EXPECT_EQ (peakOf (play (*m, 64, 12000)), 0.0f);
}

TEST (SpectralResynthModule, AnOfflineRenderWaitsForTheModelOfThePresentSound)
{
    // The wait before an offline render's first block ends once the Model of
    // the sound and knobs set before it is published: the first note sounds.
    for (const int engine : { 0, 1 })
    {
        SCOPED_TRACE (engine == 0 ? "Bins" : "Partials");
        auto m = makeModule();
        m->setParameter ("reassign", (float) engine);
        m->setParameter ("volume", 1.0f);
        m->setEmbeddedSample (sine (440.0, 0.5f, 48000), rate);
        EXPECT_EQ (m->waitUntilReadyForOfflineRender (OfflineReadiness::Clock::now() + offlineReadinessGuard), juce::String());
        const auto model = m->getPendingModel();
        ASSERT_NE (model, nullptr);
        EXPECT_EQ (model->isBins, engine == 0);
        EXPECT_GT (peakOf (play (*m, 60, 12000), 4000), 0.3f);
    }
}

// Takes started and stopped while an audio thread keeps feeding Rec In: a
// stop waits for the writer to leave before the buffers go.
TEST (SpectralResynthModule, StopWhileTheAudioThreadWrites)
{
    auto m = makeModule (1000.0);
    std::atomic<bool> running { true };
    std::thread audio ([&] {
        while (running.load())
        {
            m->setGlobalInput ({ 0.5f, -0.5f });
        }
    });
    for (int take = 0; take < 40; ++take)
    {
        m->startOrStopRecording();
        ASSERT_TRUE (waitFor (*m, [&] { return m->getRecordedSamples() >= 100; }));
        m->startOrStopRecording();
        EXPECT_FALSE (m->isRecording());
    }
    running = false;
    audio.join();
    const auto last = m->getEmbeddedSample (nullptr);
    ASSERT_NE (last, nullptr);
    EXPECT_LE (last->getNumSamples(), 120001);
    EXPECT_EQ (last->getSample (1, 0), -0.5f);
}

// Edits and a new sound are each an undo step of the patch.
TEST (SpectralResynthModule, EditsAndSoundAreUndoSteps)
{
    BrimvaleZuzaderAudioProcessor p;
    const int id = p.addModule ("osc.spectralresynth", 0, 0);
    auto& m = *dynamic_cast<SpectralResynthModule*> (p.findModule (id)->module.get());
    p.recordUndoStep (false);

    EditStep e;
    e.kind = EditKind::reverse;
    e.regions = { box (0.0f, 1.0f, 100.0f, 1000.0f) };
    m.addEdit (e);
    p.recordUndoStep (false);
    m.setEmbeddedSample (sine (440.0, 0.5f, 4800), rate);
    p.recordUndoStep (false);

    auto undone = [&]() -> SpectralResynthModule& {
        return *dynamic_cast<SpectralResynthModule*> (p.findModule (id)->module.get());
    };
    ASSERT_TRUE (p.undo());
    EXPECT_EQ (undone().getEmbeddedSample (nullptr), nullptr);
    EXPECT_EQ (undone().getEdits().size(), 1u);
    ASSERT_TRUE (p.undo());
    EXPECT_TRUE (undone().getEdits().empty());
    ASSERT_TRUE (p.redo());
    ASSERT_EQ (undone().getEdits().size(), 1u);
    EXPECT_EQ (undone().getEdits()[0].kind, EditKind::reverse);
}

// Voices 1 with Glide: a second note slides from the first one's pitch; with
// Voices 2 it starts at its own. FM In at -1 stops the sound's pitch (ratio 0).
TEST (SpectralResynthModule, GlideAndFm)
{
    auto m = makeModule();
    m->setParameter ("reassign", 1.0f);
    m->setParameter ("noise", 0.0f);
    m->setParameter ("volume", 1.0f);
    m->setEmbeddedSample (sine (440.0, 0.5f, 96000), rate);
    ASSERT_NE (settledModel (*m), nullptr);

    auto secondNote = [&] (int voicesKnob) {
        m->setParameter ("voices", (float) voicesKnob);
        m->setParameter ("glide", 100.0f);
        StereoFrame in[5] = {}, out;
        m->beginBlock();
        m->noteOn (0, 60, false);
        for (int i = 0; i < 4800; ++i)
            m->processVoice (0, in, &out);
        m->noteOn (0, 72, false);
        std::vector<float> y (4800);
        for (auto& x : y)
        {
            m->processVoice (0, in, &out);
            x = out.left;
        }
        m->resetVoice (0);
        return zeroCrossingFrequency (y, rate, 200);
    };
    EXPECT_LT (secondNote (1), 800.0); // still on its way up from 440 Hz
    EXPECT_NEAR (secondNote (2), 880.0, 3.0);

    StereoFrame in[5] = {}, out;
    in[SpectralResynthModule::fmInput].left = -1.0f;
    m->noteOn (1, 60, false);
    float peak = 0.0f;
    for (int i = 0; i < 4800; ++i)
    {
        m->processVoice (1, in, &out);
        peak = std::max (peak, std::abs (out.left));
    }
    EXPECT_LT (peak, 1e-3f);
}
