// Dholari in a patch: its registrations, the example card rendered as the
// render command does, the bayan, dayan and output stage modules, and the
// split of a card into them.

#include "SignalTestSupport.h"
#include "TestSupport.h"
#include "engine/BrimvaleZuzaderAudioProcessor.h"
#include "engine/CardMetrics.h"
#include "engine/ModuleRegistry.h"
#include "hosted/dholari/DholariModules.h"
#include "hosted/dholari/DholariProcessor.h"
#include "hosting/HostedPluginModule.h"
#include "tools/render/OfflineRender.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <algorithm>

using namespace brvl_dholari;
using brimvale::test::TemporaryFolder;

namespace
{
// The path comes from a compile-time source folder, so it does not depend on the working
// directory. A missing file still gives a File object, which is why the tests assert on its
// existence or on the patch loading before they use it.
const juce::File example()
{
    return juce::File (BRIMVALE_TEST_SOURCE_DIR).getChildFile ("examples/dholari-card.brim");
}

// Left channel of `patch` rendered strictly for two seconds of one note;
// `rightPeak` gets the right channel's peak.
std::vector<float> renderNote (const juce::File& patch, int note, float* rightPeak = nullptr)
{
    // Declared first and so destroyed last: the reader that has out.wav open goes before the
    // folder that holds it.
    TemporaryFolder temp;
    const auto midi = temp.folder.getChildFile ("note.mid");
    EXPECT_TRUE (brimvale::test::writeSingleNote (midi, note, 960.0));
    brimvale::render::RenderRequest request;
    request.patch = patch;
    request.midiFile = midi;
    request.output = temp.folder.getChildFile ("out.wav");
    request.strict = true;
    request.seconds = 2.0;
    const auto result = brimvale::render::renderToFile (request);
    EXPECT_EQ (result.error, juce::String());
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (request.output));
    // A failed render has already been recorded by the EXPECT above, which does not stop the test.
    // The empty vector then trips the callers' check for 96000 samples; `rightPeak` keeps its old
    // value.
    if (reader == nullptr)
        return {};
    juce::AudioBuffer<float> audio ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
    // The last channel stands for the right one, so a mono file would report the left channel's
    // peak here.
    if (rightPeak != nullptr)
        *rightPeak = audio.getMagnitude (audio.getNumChannels() - 1, 0, audio.getNumSamples());
    return { audio.getReadPointer (0), audio.getReadPointer (0) + audio.getNumSamples() };
}

// The strongest frequency between `low` and `high` Hz: 1 Hz steps, then
// 0.05 Hz steps around the best.
double strongestBetween (const std::vector<float>& x, size_t from, size_t to, double low, double high)
{
    // The range is half open, and nothing here checks it: `to` must not exceed the size of `x`.
    // Callers assert 96000 samples before asking for 48000 to 96000.
    const std::vector<float> window (x.begin() + (long) from, x.begin() + (long) to);
    // Starting below zero lets the first step scanned become the best even in silence. Later steps
    // must be strictly louder, so a tie keeps the lower frequency.
    double best = low, bestLevel = -1.0;
    const auto scan = [&] (double a, double b, double step) {
        for (double f = a; f <= b; f += step)
            if (const double level = brimvale::test::toneAmplitude (window, f, 48000.0); level > bestLevel)
            {
                bestLevel = level;
                best = f;
            }
    };
    // One second of samples separates tones about 1 Hz apart, so a coarse step of 1 Hz does not
    // jump over a peak.
    scan (low, high, 1.0);
    // `best` is passed by value, so the range stays centred on the coarse result while the scan
    // updates `best`. `bestLevel` carries over too: a fine step wins by beating the coarse one.
    // The result may lie up to 1 Hz outside `low` to `high`.
    scan (best - 1.0, best + 1.0, 0.05);
    return best;
}

// Direction counts: the cable must run from the first module's socket to the second's, so a
// feedback pair needs two calls.
bool hasCable (const BrimvaleZuzaderAudioProcessor& p, int from, const char* fromPort, int to, const char* toPort)
{
    for (const auto& c : p.cables)
        if (c.fromModule == from && c.fromSocket == fromPort && c.toModule == to && c.toSocket == toPort)
            return true;
    return false;
}

// Gives the module as its concrete class, so that tests can reach its waiting strokes or drum
// model, and null if the registry's type is not a `Module`. It is prepared at 48 kHz, the rate
// behind the sample counts in these tests, such as 4320 for 90 ms.
template <typename Module>
std::unique_ptr<Module> makeModule (const char* type)
{
    auto made = createModule (getModuleRegistry(), type);
    std::unique_ptr<Module> module (dynamic_cast<Module*> (made.release()));
    if (module != nullptr)
        module->prepare (48000.0);
    return module;
}
} // namespace

TEST (DholariCard, RegistersItsCardProcessorStageModulesAndSplit)
{
    juce::StringArray found;
    for (const auto& entry : getModuleRegistry())
        if (entry.info.id.startsWith ("plugin.dholari"))
        {
            found.add (entry.info.id);
            EXPECT_EQ (validateModuleInfo (entry.info), juce::String()) << entry.info.id;
            EXPECT_EQ (entry.info.colour, 0xffcc785cu);
        }
    // Sorting makes the comparison independent of registration order, while the joined string
    // still fails on an extra id as well as a missing one.
    found.sort (false);
    EXPECT_EQ (found.joinIntoString (","),
               "plugin.dholari,plugin.dholari.bayan,plugin.dholari.dayan,plugin.dholari.output");

    // Port order matters as well as the names: the tests below index their input frames by it, so
    // Couple In is in[1] on the bayan and Bayan In is in[0] on the output.
    const auto ports = [] (const char* type) {
        juce::StringArray names;
        for (const auto& port : findModuleType (getModuleRegistry(), type)->info.ports)
            names.add (port.id);
        return names.joinIntoString (",");
    };
    EXPECT_EQ (ports ("plugin.dholari.bayan"), "midiIn,coupleIn,audioOut");
    EXPECT_EQ (ports ("plugin.dholari.output"), "bayanIn,dayanIn,audioOut");
    EXPECT_EQ (findModuleType (getModuleRegistry(), "plugin.dholari.dayan")->info.name, "Dholari - Dayan");
    EXPECT_EQ (findModuleType (getModuleRegistry(), "plugin.dholari.output")->info.category, 3);
    EXPECT_EQ (brimvale::plugins::getHostedImporterMap().count ("dholari"), 1u);

    auto processor = brimvale::plugins::createHostedProcessor ("dholari", 48000.0);
    ASSERT_NE (dynamic_cast<DholariAudioProcessor*> (processor.get()), nullptr);

    // The card reports its own 32 samples and the oversampler's 3.
    auto module = createModule (getModuleRegistry(), "plugin.dholari");
    module->prepare (48000.0);
    EXPECT_EQ (module->getLatencySamples(), 35);
}

// Notes 60 to 71 play bols 0 to 11, so 62 is Tin on the dayan (320 Hz) and 66 is Ge on the bayan
// (92 Hz).
TEST (DholariCard, ExampleTinAndGeSettleOnTheirFundamentals)
{
    ASSERT_TRUE (example().existsAsFile());
    struct Case
    {
        int note;
        double expected, tolerance, low, high;
    };
    // The search ranges leave out the next mode, which lies at 1.593 times the fundamental or
    // higher: about 510 Hz for the dayan and 147 Hz for the bayan.
    for (const Case c : { Case { 62, 320.0, 3.0, 250.0, 400.0 }, Case { 66, 92.0, 2.0, 70.0, 120.0 } })
    {
        SCOPED_TRACE (c.note);
        float rightPeak = 0.0f;
        const auto left = renderNote (example(), c.note, &rightPeak);
        // Two seconds at 48 kHz. This has to stop the test, as the pitch search below reads up to
        // sample 96000.
        ASSERT_GE (left.size(), 96000u);
        for (float s : left)
            ASSERT_TRUE (std::isfinite (s));
        // The dayan sits mostly right, the bayan mostly left.
        const float nearPeak = c.note == 62 ? rightPeak : brimvale::test::peakOf (left);
        const float farPeak = c.note == 62 ? brimvale::test::peakOf (left) : rightPeak;
        // Each strike varies with the Random knob (its seed is the system's):
        // over many renders the dayan's peak ran from 0.006 to 0.036.
        EXPECT_GT (nearPeak, 0.003f);
        // A ratio tests the placing whatever the strike's random strength, which an absolute level
        // could not.
        EXPECT_GT (nearPeak, 1.5f * farPeak);
        // The second second is measured, after the attack and the early pitch rise that the
        // ringing's tension causes.
        EXPECT_NEAR (strongestBetween (left, 48000, 96000, c.low, c.high), c.expected, c.tolerance);
    }
}

//==============================================================================
TEST (DholariModules, DrumModulesPlayTheirHalfOfEachBol)
{
    struct Case
    {
        const char* type;
        int note;
        int waiting; // right after the note
    };
    // Strokes are counted before any sample is processed, so those without a delay still wait too.
    // Dhage (70) is bayan, dayan, bayan: 2 and 1. Tirakita (71) has three dayan strokes. Na (60)
    // holds nothing for the bayan and Ge (66) nothing for the dayan, while 59 and 72 lie just
    // outside the twelve bols.
    const Case cases[] = {
        { "plugin.dholari.bayan", 60, 0 }, { "plugin.dholari.dayan", 66, 0 },
        { "plugin.dholari.bayan", 70, 2 }, { "plugin.dholari.dayan", 70, 1 },
        { "plugin.dholari.dayan", 71, 3 }, { "plugin.dholari.bayan", 59, 0 },
        { "plugin.dholari.dayan", 72, 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.type) + " " + juce::String (c.note));
        auto made = createModule (getModuleRegistry(), c.type);
        made->prepare (48000.0);
        made->handleMidi (juce::MidiMessage::noteOn (1, c.note, (juce::uint8) 127));
        // A note-on of velocity 0 counts as a note-off. Were it taken as Tin, the dayan rows would
        // show one stroke too many.
        made->handleMidi (juce::MidiMessage::noteOn (1, 62, (juce::uint8) 0));
        made->handleMidi (juce::MidiMessage::noteOff (1, 62));
        const auto* bayan = dynamic_cast<DholariBayanModule*> (made.get());
        const auto* dayan = dynamic_cast<DholariDayanModule*> (made.get());
        // Must stop the test here, as the next line dereferences whichever of the two casts
        // succeeded.
        ASSERT_TRUE (bayan != nullptr || dayan != nullptr);
        EXPECT_EQ (bayan != nullptr ? bayan->getWaitingStrokes().size() : dayan->getWaitingStrokes().size(),
                   c.waiting);
    }

    // Dhage on the bayan: two strokes 4320 apart; a 65th is dropped; the
    // waiting ones still fire, and the drum rings finite.
    auto bayan = makeModule<DholariBayanModule> ("plugin.dholari.bayan");
    ASSERT_NE (bayan, nullptr);
    bayan->handleMidi (juce::MidiMessage::noteOn (1, 70, (juce::uint8) 127));
    ASSERT_EQ (bayan->getWaitingStrokes().size(), 2);
    EXPECT_EQ (bayan->getWaitingStrokes()[1].dueSample - bayan->getWaitingStrokes()[0].dueSample, 4320);
    // Forty more Dhages offer 80 bayan strokes on top of the 2 waiting, so the queue fills at 64
    // and the remaining 18 are dropped.
    for (int n = 0; n < 40; ++n)
        bayan->handleMidi (juce::MidiMessage::noteOn (1, 70, (juce::uint8) 127));
    EXPECT_EQ (bayan->getWaitingStrokes().size(), maxWaitingStrokes);
    StereoFrame in[2] = {}, out[1];
    float peak = 0.0f;
    // The first call covers offset 0, so the late strokes at offset 4320 need 4321 calls; hence
    // `<=`.
    for (int i = 0; i <= 4320; ++i)
    {
        bayan->process (in, out);
        ASSERT_TRUE (std::isfinite (out[0].left));
        peak = std::max (peak, std::abs (out[0].left));
    }
    EXPECT_EQ (bayan->getWaitingStrokes().size(), 0);
    EXPECT_GT (peak, 0.01f);

    // A NaN on Couple In does not reach the skin.
    in[1] = { NAN, NAN };
    // The drum's modes are recursive: a NaN let in once would stay in their state and show in the
    // samples that follow.
    for (int i = 0; i < 64; ++i)
    {
        bayan->process (in, out);
        ASSERT_TRUE (std::isfinite (out[0].left));
    }
}

// The bayan's target is 5 x pressure + 4 x pitch bend + 5 x mod wheel, in semitones. With pressure
// 1, the wheel fully down gives 5 - 4 = 1, and the mod wheel fully up brings that to 6.
TEST (DholariModules, BayanBendAddsPressureAndBothWheels)
{
    struct Case
    {
        const char* what;
        bool controllers;
        float bend, modWheel, target;
    };
    const Case cases[] = {
        { "no controller state yet", false, -1.0f, 1.0f, 5.0f },
        { "wheels at rest", true, 0.0f, 0.0f, 5.0f },
        { "pitch wheel down", true, -1.0f, 0.0f, 1.0f },
        { "pitch wheel down, mod wheel up", true, -1.0f, 1.0f, 6.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto bayan = makeModule<DholariBayanModule> ("plugin.dholari.bayan");
        MidiControllerState state;
        state.bend = c.bend;
        state.modWheel = c.modWheel;
        // The module is handed a pointer to a local, so it must not process once this pass of the
        // loop ends. With null the wheels count as zero, although `state` holds -1 and 1 in that
        // row.
        bayan->controllers = c.controllers ? &state : nullptr;
        bayan->setParameter ("pressure", 1.0f);
        StereoFrame in[2] = {}, out[1];
        for (int i = 0; i < 64; ++i)
            bayan->process (in, out);
        // This is the target, not the gliding bend, which covers a fifth of the remaining distance
        // at each update and would not meet so tight a tolerance.
        EXPECT_NEAR (bayan->getModel().bendTarget, c.target, 1e-6f);
    }
    auto dayan = makeModule<DholariDayanModule> ("plugin.dholari.dayan");
    MidiControllerState state;
    state.bend = 1.0f;
    dayan->controllers = &state;
    StereoFrame in[2] = {}, out[1];
    for (int i = 0; i < 64; ++i)
        dayan->process (in, out);
    // The wheel is fully up, yet the dayan ignores it: the bend belongs to the bayan alone.
    EXPECT_EQ (dayan->getModel().bendTarget, 0.0f);
}

TEST (DholariModules, OutputPlacesSaturatesAndRampsItsLevel)
{
    auto output = makeModule<DholariOutputModule> ("plugin.dholari.output");
    ASSERT_NE (output, nullptr);
    output->setParameter ("hardness", 0.0f);
    output->setParameter ("width", 0.0f);
    output->setParameter ("output", 1.0f);
    // makeModule has already prepared the module with its default knobs. A level change takes 960
    // samples and the check below comes after 200, so it relies on this second prepare to start
    // from the values just set.
    output->prepare (48000.0);
    // A held bayan of 0.5: left tanh (0.45), right tanh (0.175).
    StereoFrame in[2] = { { 0.5f, 0.5f }, { 0.0f, 0.0f } }, out[1];
    for (int i = 0; i < 200; ++i)
        output->process (in, out);
    // The bayan's share is 0.9 on the left and 0.35 on the right: 0.5 x 0.9 = 0.45 and 0.5 x 0.35
    // = 0.175. Hardness 0 adds no drive before the tanh.
    EXPECT_NEAR (out[0].left, std::tanh (0.45f), 1e-3f);
    EXPECT_NEAR (out[0].right, std::tanh (0.175f), 1e-3f);

    // Output 1 to 0: 960 equal steps at 48 kHz.
    const float level = out[0].left;
    output->setParameter ("output", 0.0f);
    std::vector<float> ramp;
    for (int i = 0; i < 1000; ++i)
    {
        output->process (in, out);
        ramp.push_back (out[0].left / level);
    }
    // Index 479 is the 480th of 960 steps, hence one half. It also shows that the level is applied
    // after the saturation: halving the input instead would give tanh (0.225) / tanh (0.45), about
    // 0.524.
    EXPECT_NEAR (ramp[479], 0.5f, 1e-3f);
    EXPECT_GT (ramp[958], 0.0f);
    // Exactly zero at the 960th step, so the ramp is not held back by the oversampler's delay
    // either.
    EXPECT_EQ (ramp[959], 0.0f);

    // A NaN on an input gives finite output.
    in[0] = { NAN, NAN };
    output->setParameter ("output", 0.9f);
    for (int i = 0; i < 64; ++i)
    {
        output->process (in, out);
        // Both sides are checked because the bayan input feeds both.
        ASSERT_TRUE (std::isfinite (out[0].left) && std::isfinite (out[0].right));
    }
}

// The output module's saturation runs through the 2x oversampler, which
// delays what passes by about three samples; like every stage module it
// reports no latency.
TEST (DholariModules, TheOversamplerDelaysTheOutputWhichReportsNoLatency)
{
    auto output = makeModule<DholariOutputModule> ("plugin.dholari.output");
    ASSERT_NE (output, nullptr);
    EXPECT_EQ (output->getLatencySamples(), 0);
    output->setParameter ("hardness", 0.0f);
    output->setParameter ("width", 0.0f);
    output->setParameter ("output", 1.0f);
    output->prepare (48000.0);
    // A quiet 100 Hz bayan passes nearly linearly: its first rising zero
    // crossing after the start comes out later by the oversampler's delay.
    const auto tone = [] (int i) { return 0.01f * std::sin (juce::MathConstants<float>::twoPi * 100.0f * (float) i / 48000.0f); };
    std::vector<float> left;
    for (int i = 0; i < 1200; ++i)
    {
        StereoFrame in[2] = { { tone (i), 0.0f }, {} }, out[1];
        output->process (in, out);
        left.push_back (out[0].left);
    }
    double crossing = -1.0;
    // The tone's period is 480 samples, so starting at 400 skips the onset and finds the rise near
    // 483. The crossing is interpolated between two samples: -0.0001 then 0.0003 puts it a quarter
    // of the way. If none is found, -1 remains and the delay check fails.
    for (size_t i = 400; i + 1 < left.size() && crossing < 0.0; ++i)
        if (left[i] <= 0.0f && left[i + 1] > 0.0f)
            crossing = (double) i + left[i] / (double) (left[i] - left[i + 1]);
    const double delay = crossing - 480.0; // the input rises through 0 at sample 480
    // The measured delay is fractional, while the card counts it as 3 whole samples in its latency
    // of 35.
    EXPECT_NEAR (delay, 3.137, 0.2);
    EXPECT_EQ (output->getLatencySamples(), 0);
}

//==============================================================================
TEST (DholariSplit, CopiesTheCardWiresTheDrumsAndPlaysTheSameBols)
{
    BrimvaleZuzaderAudioProcessor p;
    ASSERT_TRUE (p.loadPatchFile (example()));
    int card = p.findModuleOfType ("plugin.dholari");
    const int out = p.findModuleOfType ("io.audioOut");
    ASSERT_GE (card, 0);
    // Read before the split, which removes the card from the patch; the new modules are placed
    // relative to this point.
    const int x = p.findModule (card)->x, y = p.findModule (card)->y;
    auto* hosted = dynamic_cast<brimvale::plugins::HostedCard*> (p.findModule (card)->module.get());
    auto* dholari = dynamic_cast<DholariAudioProcessor*> (hosted->getHostedProcessor().get());
    ASSERT_NE (dholari, nullptr);
    // The host-facing setter takes 0..1, so the plain value is converted through the parameter's
    // own range first.
    auto set = [dholari] (const char* id, float v) {
        auto* parameter = dholari->getParameterTree().getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (v));
    };
    // The three values take different ways through the split: tuning goes to both drums, width to
    // the output stage and pressure to the bayan.
    set ("tuning", 3.0f);
    set ("width", 0.8f);
    set ("pressure", 0.4f);
    EXPECT_EQ (p.explodeToPatch (card), "Dholari");

    const int bayan = p.findModuleOfType ("plugin.dholari.bayan");
    const int dayan = p.findModuleOfType ("plugin.dholari.dayan");
    const int output = p.findModuleOfType ("plugin.dholari.output");
    ASSERT_TRUE (bayan >= 0 && dayan >= 0 && output >= 0);
    EXPECT_EQ (p.findModuleOfType ("plugin.dholari"), -1);
    const auto at = [&] (int id) { return juce::Point<int> (p.findModule (id)->x, p.findModule (id)->y); };
    EXPECT_EQ (at (bayan), juce::Point<int> (x, y));
    // The dayan sits 420 below the bayan, or just clear of a taller one.
    EXPECT_EQ (at (dayan),
               juce::Point<int> (x, std::max (y + 420, brimvale::measureCardBounds (*p.findModule (bayan)).getBottom() + 30)));
    EXPECT_EQ (at (output), juce::Point<int> (x + 380, y + 260));
    for (int drum : { bayan, dayan })
        EXPECT_NEAR (p.findModule (drum)->module->getKnobValue ("tuning"), 3.0f, 1e-4f);
    EXPECT_NEAR (p.findModule (bayan)->module->getKnobValue ("pressure"), 0.4f, 1e-4f);
    EXPECT_NEAR (p.findModule (output)->module->getKnobValue ("width"), 0.8f, 1e-4f);
    // The drums feed each other's Couple In, so the patch holds a feedback loop here, and both
    // directions must be wired.
    EXPECT_TRUE (hasCable (p, bayan, "audioOut", dayan, "coupleIn"));
    EXPECT_TRUE (hasCable (p, dayan, "audioOut", bayan, "coupleIn"));
    EXPECT_TRUE (hasCable (p, bayan, "audioOut", output, "bayanIn"));
    EXPECT_TRUE (hasCable (p, dayan, "audioOut", output, "dayanIn"));
    // The output stage takes over the card's link to the audio output module, which was there
    // before the split.
    EXPECT_TRUE (hasCable (p, output, "audioOut", out, "audioIn"));

    // Back to the card's tuning, the split plays Tin at the card's pitch.
    p.findModule (bayan)->module->setParameter ("tuning", 0.0f);
    // Left at +3 semitones, Tin would sound near 320 x 2^(3/12) = 380.5 Hz, inside the search
    // range but far outside the tolerance.
    p.findModule (dayan)->module->setParameter ("tuning", 0.0f);
    TemporaryFolder temp;
    // renderNote works from a patch file, so the split is saved first, and the render thereby also
    // covers saving and reloading its modules and cables.
    const auto split = temp.folder.getChildFile ("split.brim");
    ASSERT_TRUE (p.savePatchFile (split));
    const auto left = renderNote (split, 62);
    ASSERT_GE (left.size(), 96000u);
    // The same range and tolerance as for Tin on the unsplit card, so both forms are held to one
    // pitch.
    EXPECT_NEAR (strongestBetween (left, 48000, 96000, 250.0, 400.0), 320.0, 3.0);
}
