// RillEQ in a patch: its registrations, the card rendered as the render
// command does, the bell and curve stage modules, and the split of a card
// into them.

#include "RillEQTestRig.h"
#include "CardRenderSupport.h"
#include "SignalTestSupport.h"
#include "TestSupport.h"
#include "engine/BrimvaleZuzaderAudioProcessor.h"
#include "engine/CardMetrics.h"
#include "engine/ModuleRegistry.h"
#include "hosted/rilleq/RillEQModules.h"
#include "hosting/HostedPluginModule.h"
#include "tools/render/OfflineRender.h"

#include <climits>

using namespace RillEQTest;
using namespace brvl_rilleq;
using brimvale::test::TemporaryFolder;

// Checks the RillEQ modules from outside: modules are made from the registry or placed in a patch,
// driven through their knobs, sockets and saved state, and judged by their output, their designed
// settings and the cables around them. Modules driven directly are prepared before their first
// sample and take one stereo frame per call, with inputs and outputs indexed in port order. Patch
// tests make their edits inside an EditBatch whose scope ends before the patch is split or saved.
// The expected numbers come from curves running 0 to 1 with 0.5 as the neutral middle, table
// frames of 2048 samples and settings that glide in steps of 32 samples.
TEST (RillEQCard, RegistersItsCardProcessorStageModulesAndSplit)
{
    // Counting by id prefix catches a module registered twice or a fourth one added under the same
    // prefix, which the three lookups by exact id further down would not notice.
    int found = 0;
    for (const auto& entry : getModuleRegistry())
        if (entry.info.id.startsWith ("plugin.rilleq"))
        {
            ++found;
            EXPECT_EQ (validateModuleInfo (entry.info), juce::String()) << entry.info.id;
            EXPECT_EQ (entry.info.colour, 0xff3fc1c9u);
        }
    EXPECT_EQ (found, 3);

    const auto* card = findModuleType (getModuleRegistry(), "plugin.rilleq");
    const auto* bell = findModuleType (getModuleRegistry(), "plugin.rilleq.bell");
    const auto* curve = findModuleType (getModuleRegistry(), "plugin.rilleq.curve");
    ASSERT_TRUE (card != nullptr && bell != nullptr && curve != nullptr);
    // Joining the ids in order checks the order as well as the names. The order matters because
    // process() gets its frames by port index: on the bell, 1 is the frequency curve, 2 the gain
    // curve and 3 the Q curve.
    const auto portNames = [] (const ModuleInfo& info) {
        juce::StringArray names;
        for (const auto& port : info.ports)
            names.add (port.id);
        return names.joinIntoString (",");
    };
    EXPECT_EQ (portNames (card->info), "audioIn,audioOut");
    EXPECT_EQ (portNames (bell->info), "audioIn,freqCurve,gainCurve,qCurve,audioOut");
    EXPECT_EQ (portNames (curve->info), "curveOut");
    EXPECT_EQ (card->info.name, "RillEQ");
    EXPECT_EQ (bell->info.name, "RillEQ - Bell");
    EXPECT_EQ (curve->info.name, "RillEQ - Rill Curve");
    EXPECT_EQ (card->info.category, 3);
    EXPECT_TRUE (card->info.description.startsWith ("Three bell filters whose frequency"));
    EXPECT_EQ (bell->info.sortOrder, 400);
    EXPECT_EQ (curve->info.sortOrder, 401);
    EXPECT_TRUE (brimvale::plugins::getHostedImporterMap().count ("rilleq") == 1);

    auto processor = brimvale::plugins::createHostedProcessor ("rilleq", 48000.0);
    ASSERT_NE (dynamic_cast<RillEQAudioProcessor*> (processor.get()), nullptr);
    EXPECT_EQ (processor->getName(), "RillEQ");
    // 36 is three bands of twelve: Frequency, Gain and Q, plus Time, Sync and Sync Div for the
    // curve of each of the three.
    EXPECT_EQ (processor->getParameters().size(), 36);
}

TEST (RillEQModules, BellAndCurveKnobsCarryTheirRangesDefaultsAndRows)
{
    // One expected knob. A field set to -1 in a button, choice or stepped row is a filler that the
    // loop below leaves before comparing, so it says nothing about the real knob.
    struct Row
    {
        const char* type;
        const char* id;
        const char* name;
        int kind;
        float min, max, def;
        const char* unit;
        bool log;
        float step;
        // Compared with the knob's `column` field, which is 0 for the first group of knobs and 1
        // for the second.
        int row;
    };
    constexpr int C = ParamInfo::continuous, S = ParamInfo::stepped, H = ParamInfo::choice, B = ParamInfo::button;
    const Row rows[] = {
        { "plugin.rilleq.bell", "freq", "Freq", C, 20.0f, 20000.0f, 1000.0f, "Hz", true, 0.0f, 0 },
        { "plugin.rilleq.bell", "gain", "Gain", C, -24.0f, 24.0f, 0.0f, "dB", false, 0.0f, 0 },
        { "plugin.rilleq.bell", "q", "Q", C, 0.1f, 10.0f, 0.707f, "", true, 0.0f, 0 },
        { "plugin.rilleq.curve", "time", "Time", C, 0.01f, 120.0f, 2.0f, "s", true, 0.0f, 0 },
        { "plugin.rilleq.curve", "sync", "Sync", H, 0.0f, 1.0f, 0.0f, "", false, -1.0f, 0 },
        { "plugin.rilleq.curve", "syncdiv", "Sync Div", S, 0.0f, 26.0f, 6.0f, "", false, -1.0f, 0 },
        { "plugin.rilleq.curve", "smooth", "Smooth", B, -1.0f, -1.0f, -1.0f, "", false, -1.0f, 1 },
        { "plugin.rilleq.curve", "flat", "Flat", B, -1.0f, -1.0f, -1.0f, "", false, -1.0f, 1 },
        { "plugin.rilleq.curve", "loadWT", "Load WT", B, -1.0f, -1.0f, -1.0f, "", false, -1.0f, 1 },
        { "plugin.rilleq.curve", "drawn", "Drawn", B, -1.0f, -1.0f, -1.0f, "", false, -1.0f, 1 },
        { "plugin.rilleq.curve", "frame", "Frame", C, 0.0f, 255.0f, 0.0f, "", false, 1.0f, 1 },
    };
    // Counts the rows met so far per module type, which gives the place the next knob must have.
    // The bell's rows take places 0, 1 and 2, then the curve's rows start again at 0.
    std::map<juce::String, int> seen;
    for (const auto& r : rows)
    {
        SCOPED_TRACE (juce::String (r.type) + " " + r.id);
        const auto* type = findModuleType (getModuleRegistry(), r.type);
        ASSERT_NE (type, nullptr);
        const int index = seen[r.type]++;
        // Stops before the index below could run past the end when the module has fewer knobs than
        // the table.
        ASSERT_LT (index, (int) type->info.params.size());
        const auto& param = type->info.params[(size_t) index];
        EXPECT_EQ (param.id, r.id) << "the knobs come in the order of the table";
        EXPECT_EQ (param.name, r.name);
        EXPECT_EQ (param.type, r.kind);
        EXPECT_EQ (param.column, r.row);
        if (r.kind == B)
            continue;
        EXPECT_FLOAT_EQ (param.min, r.min);
        EXPECT_FLOAT_EQ (param.max, r.max);
        EXPECT_FLOAT_EQ (param.defaultValue, r.def);
        // Unit, scale and step are compared for continuous knobs alone; Sync and Sync Div leave
        // here with their range and default checked. Frame is continuous with a step of 1, so it
        // goes through to the end.
        if (r.kind != C)
            continue;
        EXPECT_EQ (param.unit, r.unit);
        EXPECT_EQ (param.logarithmic, r.log);
        EXPECT_FLOAT_EQ (param.interval, r.step);
    }
    // The loop above passes when a module has further knobs after those in the table. Comparing
    // totals, 3 for the bell and 8 for the curve, makes such an extra knob fail.
    for (const auto& [type, count] : seen)
        EXPECT_EQ ((int) findModuleType (getModuleRegistry(), type)->info.params.size(), count) << type;
}

// Feeds seeded noise through the card one frame at a time and expects the same samples 32 later,
// in line with the latency the card reports. With Gain at 0 dB and flat curves the three bells
// must leave the signal as it is.
TEST (RillEQCard, OnItsDefaultsTheCardIsAThirtyTwoSampleDelay)
{
    auto module = createModule (getModuleRegistry(), "plugin.rilleq");
    auto* card = dynamic_cast<brimvale::plugins::HostedPluginModule*> (module.get());
    ASSERT_NE (card, nullptr);
    card->prepare (48000.0);
    EXPECT_EQ (card->getLatencySamples(), 32);
    juce::Random random (4);
    std::vector<float> in (4096), out (4096);
    for (size_t i = 0; i < in.size(); ++i)
    {
        in[i] = random.nextFloat() - 0.5f;
        // One frame in and one out are enough because the card has a single input port and a
        // single output port.
        StereoFrame frame[1] = { { in[i], in[i] } }, result[1];
        card->process (frame, result);
        out[i] = result[0].left;
    }
    // Starts at 32 because the first 32 outputs come before any input has passed through, and
    // because `i - 32` is unsigned and would wrap for a smaller i.
    for (size_t i = 32; i < in.size(); ++i)
        ASSERT_NEAR (out[i], in[i - 32], 1e-5f) << i;
}

namespace
{
// Renders a patch and hands back its left channel. A render error is recorded as a failure but
// does not stop the caller, so callers check the length before they read samples.
std::vector<float> renderPatch (const juce::File& patch)
{
    const auto rendered = brimvale::test::renderHalfSecondOfA4 (patch, true);
    EXPECT_EQ (rendered.error, juce::String());
    return rendered.left;
}
} // namespace

// The example (noise, card, output) against the same noise straight into the
// output; then band 1 at +12 dB on a 1 kHz sine through the render.
TEST (RillEQCard, ExampleRendersTheNoiseThirtyTwoSamplesLate)
{
    const auto example = juce::File (BRIMVALE_TEST_SOURCE_DIR).getChildFile ("examples/rilleq-card.brim");
    const auto wet = renderPatch (example);

    TemporaryFolder temp;
    // The dry patch is made from the example itself, so the two renders differ by the card alone.
    BrimvaleZuzaderAudioProcessor direct;
    ASSERT_TRUE (direct.loadPatchFile (example));
    {
        // The batch lives in its own scope so that it has ended before the patch is saved.
        BrimvaleZuzaderAudioProcessor::EditBatch batch (direct);
        int noise = -1, out = -1, card = -1;
        // Whatever is neither the noise nor the output is taken for the card. This relies on the
        // example holding exactly these three modules; another one added to it could be removed in
        // the card's place.
        for (int id : direct.getModuleIds())
        {
            const auto type = direct.findModule (id)->info->id;
            (type == "osc.noise" ? noise : (type == "io.audioOut" ? out : card)) = id;
        }
        direct.removeModule (card);
        direct.addCable (noise, "audioOut", out, "audioIn");
    }
    const auto dryFile = temp.folder.getChildFile ("dry.brim");
    ASSERT_TRUE (direct.savePatchFile (dryFile));
    const auto dry = renderPatch (dryFile);

    ASSERT_GT (wet.size(), 24000u);
    ASSERT_GT (dry.size(), 24000u);
    const size_t length = std::min (wet.size(), dry.size());
    // Two silent renders would match perfectly, so the dry one must first be shown to carry
    // signal.
    EXPECT_GT (brimvale::test::rmsOf (dry, 0, 24000), 0.05);
    double worst = 0.0;
    // Comparing sample by sample works because the noise module gives the same sequence in both
    // renders. Should it ever be seeded differently per run, this difference would be as large as
    // the noise itself.
    for (size_t i = 32; i < length; ++i)
        worst = std::max (worst, (double) std::abs (wet[i] - dry[i - 32]));
    EXPECT_LT (worst, 1e-4); // the file's own quantisation aside
}

//==============================================================================
namespace
{
// Makes a curve module ready to play at 48 kHz. release() passes ownership from the base pointer
// to the typed one that is returned; the result is null when the registry made no module of this
// type, and prepare() is then skipped.
std::unique_ptr<RillEQCurveModule> makeCurveModule()
{
    auto made = createModule (getModuleRegistry(), "plugin.rilleq.curve");
    std::unique_ptr<RillEQCurveModule> curve (dynamic_cast<RillEQCurveModule*> (made.release()));
    if (curve != nullptr)
        curve->prepare (48000.0);
    return curve;
}

} // namespace

// Each case uses a fresh bell, flagged and set before prepare(), so that the very first sample
// already designs the filter at its target and the settings can be read without waiting for a
// glide. The second half then follows one bell through a pass-through, a NaN and a gain step.
TEST (RillEQModules, BellFollowsItsCurveInputsAndStaysFinite)
{
    struct Case
    {
        const char* what;
        // Index of the curve input that is marked as connected: 1 frequency, 2 gain, 3 Q, or -1
        // for none.
        int port;
        float input, gain;
        double rate;
        float frequency, gainDb, q;
    };
    // The frequency curve replaces Freq with 20 * 1000^c, so 0.5 gives 632.456 Hz. The gain curve
    // adds (c - 0.5) * 48 dB and the sum is held within 24 dB either way: 10 + 24 stops at 24,
    // while 10 - 24 gives -14. An input of -3 counts as 0. The Q curve scales from a quarter to
    // four times, 0.707 becoming 0.17675 or 2.828. A NaN leaves the knob's own value in force.
    const Case cases[] = {
        { "nothing patched", -1, 0.0f, 0.0f, 48000.0, 1000.0f, 0.0f, 0.707f },
        { "freq curve 0.5", 1, 0.5f, 0.0f, 48000.0, 632.456f, 0.0f, 0.707f },
        { "freq curve 1.0 at 44.1 kHz", 1, 1.0f, 0.0f, 44100.0, 20000.0f, 0.0f, 0.707f },
        { "gain curve 1.0, Gain +10", 2, 1.0f, 10.0f, 48000.0, 1000.0f, 24.0f, 0.707f },
        { "gain curve 0.0, Gain +10", 2, 0.0f, 10.0f, 48000.0, 1000.0f, -14.0f, 0.707f },
        { "gain curve below 0", 2, -3.0f, 10.0f, 48000.0, 1000.0f, -14.0f, 0.707f },
        { "Q curve 0.0", 3, 0.0f, 0.0f, 48000.0, 1000.0f, 0.0f, 0.17675f },
        { "Q curve 1.0", 3, 1.0f, 0.0f, 48000.0, 1000.0f, 0.0f, 2.828f },
        { "NaN on the freq curve", 1, NAN, 0.0f, 48000.0, 1000.0f, 0.0f, 0.707f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto made = createModule (getModuleRegistry(), "plugin.rilleq.bell");
        auto* bell = dynamic_cast<RillEQBellModule*> (made.get());
        ASSERT_NE (bell, nullptr);
        bell->setParameter ("gain", c.gain);
        // All three curve inputs carry the same value below, and this flag alone decides which may
        // act. A bell that read an input without looking at its flag would move a setting the case
        // expects at its knob's value.
        if (c.port > 0)
            bell->inputConnected[c.port] = true;
        bell->prepare (c.rate);
        StereoFrame in[4] = { { 0.1f, 0.1f }, { c.input, 0 }, { c.input, 0 }, { c.input, 0 } }, out[1];
        bell->process (in, out);
        // Frequency and Q are compared relative to their size, since they span decades. Gain gets
        // an absolute tolerance because its expected value may be 0.
        EXPECT_NEAR (bell->designedFrequency(), c.frequency, 1e-3f * c.frequency);
        EXPECT_NEAR (bell->designedGainDb(), c.gainDb, 1e-3f);
        EXPECT_NEAR (bell->designedQ(), c.q, 1e-3f * c.q);
        EXPECT_TRUE (std::isfinite (out[0].left));
    }

    // Defaults pass the signal; a NaN sample then a sine is finite at once;
    // a Gain step reaches 63 % after 12 ms (18 updates).
    auto made = createModule (getModuleRegistry(), "plugin.rilleq.bell");
    auto* bell = dynamic_cast<RillEQBellModule*> (made.get());
    bell->prepare (48000.0);
    const auto sine = brimvale::test::sineTone (700.0, 48000.0, 4800, 0.5f);
    // At 0 dB the output must equal the input exactly, not merely nearly. The channels carry
    // opposite signs so that a swap or a mix of the two would show. 480 samples are 15 whole
    // updates of 32, so the gain step below falls on an update boundary.
    for (size_t i = 0; i < 480; ++i)
    {
        StereoFrame in[4] = { { sine[i], -sine[i] } }, out[1];
        bell->process (in, out);
        ASSERT_EQ (out[0].left, sine[i]);
        ASSERT_EQ (out[0].right, -sine[i]);
    }
    bell->setParameter ("gain", 24.0f);
    StereoFrame nan[4] = { { NAN, NAN } }, out[1];
    // This call is also the first sample of the glide. The NaN must come out as silence and must
    // not stay in the filter's memory, where it would spoil the samples that follow.
    bell->process (nan, out);
    EXPECT_EQ (out[0].left, 0.0f);
    // Starts at 1 because the NaN was sample 0; together they make 576 samples, which is 12 ms at
    // 48 kHz.
    for (int i = 1; i < 18 * 32; ++i)
    {
        StereoFrame in[4] = { { sine[(size_t) i], sine[(size_t) i] } };
        bell->process (in, out);
        ASSERT_TRUE (std::isfinite (out[0].left)) << i;
    }
    // After one time constant a glide has covered 1 - 1/e of its way, 0.632, or about 15.2 of the
    // 24 dB. Each of the 18 updates covers 1 - exp(-1/18), about 5.4 % of what is left.
    EXPECT_NEAR (bell->designedGainDb() / 24.0f, 0.632f, 0.01f);
}

// One module is carried through most of the stages, and later ones start from the play position
// the earlier ones left. Adding or removing process() calls shifts the positions that the later
// expectations are worked out from.
TEST (RillEQModules, CurveModulePlaysItsDrawingOrItsTableOnTime)
{
    auto curve = makeCurveModule();
    ASSERT_NE (curve, nullptr);
    StereoFrame out[1];
    // A curve module has no inputs, hence the null pointer. 96000 samples are the default Time of
    // 2 s at 48 kHz, and a fresh drawing is flat at 0.5.
    for (int i = 0; i < 96000; ++i)
    {
        curve->process (nullptr, out);
        ASSERT_EQ (out[0].left, 0.5f);
    }
    const float pos = curve->getPlayPosition(); // one cycle of Time 2 s: back at the start
    // Rounding may leave the position just above 0 or just below 1, so the distance is measured
    // both ways round the cycle.
    EXPECT_LT (std::min (pos, 1.0f - pos), 1e-5f);

    curve->setParameter ("sync", 1.0f);
    curve->setParameter ("syncdiv", 9.0f); // 1/4 at 120: 0.5 s
    // Half of the 24000 samples in a 0.5 s cycle, counted from the start that the first loop came
    // back to.
    for (int i = 0; i < 12000; ++i)
        curve->process (nullptr, out);
    EXPECT_NEAR (curve->getPlayPosition(), 0.5f, 1e-4f);

    // getCurve() gives the live drawing, so an edit is heard on the next sample without another
    // prepare().
    curve->getCurve().fill (0.9f);
    curve->process (nullptr, out);
    EXPECT_NEAR (out[0].left, 0.9f, 1e-6f);
    curve->buttonPressed ("flat");
    curve->process (nullptr, out);
    EXPECT_EQ (out[0].left, 0.5f);

    // Load WT with 3000 samples: frame 0 is the ramp, frame 1 the rest and
    // silence (0.5), frame 5 plays the last.
    TemporaryFolder temp;
    const auto file = temp.folder.getChildFile ("ramp|odd.wav");
    ASSERT_TRUE (writeWav (file, rampTable (3000)));
    ASSERT_TRUE (curve->loadWavetableFile (file));
    EXPECT_TRUE (curve->hasSampleToSave());
    curve->setParameter ("sync", 0.0f);
    // Back to the start of the cycle, so that 72000 of its 96000 samples end at table index 1536,
    // well inside the silent part of frame 1.
    curve->reset();
    curve->setParameter ("frame", 1.0f);
    for (int i = 0; i < 72000; ++i) // 3/4 of the cycle: past the 952 samples
        curve->process (nullptr, out);
    EXPECT_NEAR (out[0].left, 0.5f, 1e-6f);
    // Just two frames are loaded, so frame 5 has to play frame 1, which is silent at this
    // position. Falling back to frame 0 would give about 0.75 here.
    curve->setParameter ("frame", 5.0f);
    curve->process (nullptr, out);
    EXPECT_NEAR (out[0].left, 0.5f, 1e-6f);
    // A frame a patch stored past the knob's last place is kept as stored and
    // plays as that last place.
    curve->setParameter ("frame", 300.0f);
    EXPECT_EQ (curve->getKnobValue ("frame"), 300.0f);
    curve->process (nullptr, out);
    EXPECT_NEAR (out[0].left, 0.5f, 1e-6f);
    curve->setParameter ("frame", 0.0f);
    curve->process (nullptr, out);
    // The ramp runs from -1 to 1 and is played as 0 to 1, so index 1536 gives 0.75. The three
    // samples played since then move the index by a small fraction of a step, far inside the
    // tolerance.
    EXPECT_NEAR (out[0].left, (float) (1536 % 2048) / 2048.0f, 0.01f);

    // "Drawn" returns to the drawing; the save says so while the embedded
    // sample keeps the table; the path with its "|" survives.
    curve->buttonPressed ("drawn");
    // The saved text holds the drawing, a flag for whether the table plays, and the file's path,
    // split by "|". The path comes last, so a "|" inside it can be read as part of the path.
    const auto saved = curve->saveExtraState();
    EXPECT_TRUE (saved.contains ("|0|"));
    EXPECT_TRUE (saved.endsWith (file.getFullPathName()));
    double rate = 0.0;
    auto sample = curve->getEmbeddedSample (&rate);
    ASSERT_NE (sample, nullptr);
    // The 3000 samples were filled up with silence to two whole frames of 2048.
    EXPECT_EQ (sample->getNumSamples(), 4096);
    EXPECT_EQ (rate, 48000.0);

    auto copy = makeCurveModule();
    copy->restoreExtraState (curve->getCurve().toBase64() + "|1|" + file.getFullPathName());
    EXPECT_TRUE (copy->isUsingWavetable());
    EXPECT_EQ (copy->getWavetablePath(), file.getFullPathName());

    // Embedded samples from a patch are taken as they come and travel on
    // with the patch: one shorter than a frame is kept but never played (the
    // drawing plays), and one that holds a NaN still plays within 0..1.
    auto embedded = makeCurveModule();
    // A silent table would play 0.5, so a drawing at 0.25 makes clear which of the two is heard
    // below.
    embedded->getCurve().fill (0.25f);
    embedded->restoreExtraState (embedded->getCurve().toBase64() + "|1|");
    // 100 samples are fewer than the 2048 of a single frame.
    const auto shortTable = std::make_shared<juce::AudioBuffer<float>> (1, 100);
    shortTable->clear();
    embedded->setEmbeddedSample (shortTable, 48000.0);
    EXPECT_TRUE (embedded->hasSampleToSave());
    EXPECT_TRUE (embedded->isUsingWavetable());
    // The very same buffer must come back, not a trimmed or padded copy, so that saving the patch
    // again keeps what it brought.
    EXPECT_EQ (embedded->getEmbeddedSample (&rate), shortTable);
    EXPECT_TRUE (embedded->saveExtraState().contains ("|1|"));
    embedded->process (nullptr, out);
    EXPECT_NEAR (out[0].left, 0.25f, 1e-6f);
    auto nans = std::make_shared<juce::AudioBuffer<float>> (rampTable (2048));
    nans->setSample (0, 3, NAN);
    embedded->setEmbeddedSample (nans, 44100.0);
    EXPECT_TRUE (embedded->isUsingWavetable());
    EXPECT_EQ (embedded->getEmbeddedSample (&rate), nans);
    // At 2 s per cycle these samples cover about 87 table points, which includes the NaN at index
    // 3. The check is written as a range test because any comparison with NaN is false, so a NaN
    // fails it too.
    for (int i = 0; i < 4096; ++i)
    {
        embedded->process (nullptr, out);
        ASSERT_TRUE (out[0].left >= 0.0f && out[0].left <= 1.0f);
    }
}

//==============================================================================
namespace
{
// A copy of a module's type, id and place, which can be sorted and filtered without touching the
// patch. The id leads back to the module itself.
struct Placed
{
    juce::String type;
    int id, x, y;
};

std::vector<Placed> modulesOf (BrimvaleZuzaderAudioProcessor& p)
{
    std::vector<Placed> list;
    for (int id : p.getModuleIds())
        if (auto* m = p.findModule (id))
            list.push_back ({ m->info->id, id, m->x, m->y });
    return list;
}

// True when a cable runs from exactly this output to exactly this input; one in the opposite
// direction does not count.
bool hasCable (BrimvaleZuzaderAudioProcessor& p, int from, const char* fromPort, int to, const char* toPort)
{
    for (const auto& c : p.cables)
        if (c.fromModule == from && c.fromSocket == fromPort && c.toModule == to && c.toSocket == toPort)
            return true;
    return false;
}
} // namespace

// Edits the curves of the processor inside a card, splits the card, and then looks for the
// resulting modules by their places and cables, because the split hands back no ids for them.
TEST (RillEQSplit, BuildsThreeBellsAndACurveModulePerCurveThatActs)
{
    struct Case
    {
        const char* what;
        std::function<void (RillEQAudioProcessor&)> setUp;
        std::vector<std::tuple<int, int, int>> curves; // band, dx, dy of each curve module
    };
    // Curves are numbered 0 frequency, 1 gain, 2 Q. A curve module sits in its band's column, at
    // 320 + 300 * band, and moves down 260 for each acting curve of that band: gain alone on band
    // 1 is at 260, while Q after frequency on band 0 is at 520. A point at 0.50005 is too near the
    // middle to act, so it gets no module.
    const Case cases[] = {
        { "fresh", [] (RillEQAudioProcessor&) {}, {} },
        { "band 1 gain drawn", [] (RillEQAudioProcessor& p) { p.getCurve (1, 1).set (5, 0.9f); }, { { 1, 620, 260 } } },
        { "band 0 freq and q drawn",
          [] (RillEQAudioProcessor& p) {
              p.getCurve (0, 0).set (5, 0.9f);
              p.getCurve (0, 2).set (5, 0.1f);
          },
          { { 0, 320, 260 }, { 0, 320, 520 } } },
        { "a hair above flat", [] (RillEQAudioProcessor& p) { p.getCurve (2, 0).set (5, 0.50005f); }, {} },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        BrimvaleZuzaderAudioProcessor p;
        int card = -1, source = -1, out = -1;
        {
            BrimvaleZuzaderAudioProcessor::EditBatch batch (p);
            p.clearPatch();
            source = p.addModule ("osc.noise", 0, 0);
            card = p.addModule ("plugin.rilleq", 100, 200);
            out = p.addModule ("io.audioOut", 2000, 0);
            p.addCable (source, "audioOut", card, "audioIn");
            p.addCable (card, "audioOut", out, "audioIn");
        }
        auto* hosted = dynamic_cast<brimvale::plugins::HostedCard*> (p.findModule (card)->module.get());
        auto* rill = dynamic_cast<RillEQAudioProcessor*> (hosted->getHostedProcessor().get());
        ASSERT_NE (rill, nullptr);
        c.setUp (*rill);
        // Read before the split, and from the module rather than from the numbers given to
        // addModule, since the places below are offsets from where the card really is.
        const int x = p.findModule (card)->x, y = p.findModule (card)->y;
        EXPECT_EQ (p.explodeToPatch (card), "RillEQ");

        std::vector<Placed> bells, curves;
        // The second list first takes everything that is not a bell, the noise and the output
        // included; the erase below leaves the curve modules.
        for (const auto& m : modulesOf (p))
            (m.type == "plugin.rilleq.bell" ? bells : curves).push_back (m);
        curves.erase (std::remove_if (curves.begin(), curves.end(),
                                      [] (const Placed& m) { return m.type != "plugin.rilleq.curve"; }),
                      curves.end());
        ASSERT_EQ (bells.size(), 3u);
        // Left to right is the signal's order, so after sorting bells[b] is band b whatever order
        // the patch lists its modules in.
        std::sort (bells.begin(), bells.end(), [] (auto& a, auto& b) { return a.x < b.x; });
        const float freqs[] = { 100.0f, 1000.0f, 10000.0f };
        for (int b = 0; b < 3; ++b)
        {
            EXPECT_EQ (bells[(size_t) b].x, x + 320 + 300 * b);
            EXPECT_EQ (bells[(size_t) b].y, y);
            auto* module = p.findModule (bells[(size_t) b].id)->module.get();
            EXPECT_NEAR (module->getKnobValue ("freq"), freqs[b], 0.01f);
            EXPECT_NEAR (module->getKnobValue ("q"), 0.707f, 1e-4f);
        }
        // These four cables show that the bells took the card's place in the chain, one after
        // another, between its old source and its old destination.
        EXPECT_TRUE (hasCable (p, source, "audioOut", bells[0].id, "audioIn"));
        EXPECT_TRUE (hasCable (p, bells[0].id, "audioOut", bells[1].id, "audioIn"));
        EXPECT_TRUE (hasCable (p, bells[1].id, "audioOut", bells[2].id, "audioIn"));
        EXPECT_TRUE (hasCable (p, bells[2].id, "audioOut", out, "audioIn"));

        ASSERT_EQ (curves.size(), c.curves.size());
        // A curve module goes at its place, or down just clear of the one
        // placed above it in its column.
        int columnBottom = INT_MIN, lastDx = INT_MIN;
        for (const auto& [band, dx, dy] : c.curves)
        {
            // With a first card 250 high at y + 260, the bottom is at y + 510. The next one is
            // then expected at y + 540 rather than at its plain y + 520.
            const int wantedY = dx == lastDx ? std::max (y + dy, columnBottom + 30) : y + dy;
            const auto at = std::find_if (curves.begin(), curves.end(),
                                          [&, dx = dx] (auto& m) { return m.x == x + dx && m.y == wantedY; });
            ASSERT_NE (at, curves.end()) << dx << "," << dy;
            lastDx = dx;
            columnBottom = brimvale::measureCardBounds (*p.findModule (at->id)).getBottom();
            // The table names just the band, so a cable into any of that bell's three curve inputs
            // is accepted.
            bool wired = false;
            for (const char* port : { "freqCurve", "gainCurve", "qCurve" })
                wired = wired || hasCable (p, at->id, "curveOut", bells[(size_t) band].id, port);
            EXPECT_TRUE (wired);
        }
    }
}

// Gives two curves of a card different tables and settings, splits it, and checks that each curve
// module received its table, its frame and its clock settings.
TEST (RillEQSplit, CurveModulesTakeTheirTablesAndSettings)
{
    BrimvaleZuzaderAudioProcessor p;
    int card = -1;
    {
        BrimvaleZuzaderAudioProcessor::EditBatch batch (p);
        p.clearPatch();
        card = p.addModule ("plugin.rilleq", 0, 0);
    }
    auto* hosted = dynamic_cast<brimvale::plugins::HostedCard*> (p.findModule (card)->module.get());
    auto* rill = dynamic_cast<RillEQAudioProcessor*> (hosted->getHostedProcessor().get());
    WavetableSet set;
    ASSERT_TRUE (set.loadFromBuffer (rampTable (3 * 2048), {}));
    ASSERT_TRUE (rill->loadWavetableData (2, 1, set.encodeAsFlac(), "tri", {}));
    // Set after the table is loaded, because a frame index is held within the frames that are
    // there: 2 is the last of these three.
    rill->setFrameIndex (2, 1, 2);
    // A frame past the Frame knob's last place (255) lands on it.
    WavetableSet wide;
    // 301 frames make 300 a real index for the processor while it lies past what the knob can
    // reach.
    ASSERT_TRUE (wide.loadFromBuffer (rampTable (301 * 2048), {}));
    ASSERT_TRUE (rill->loadWavetableData (0, 2, wide.encodeAsFlac(), "wide", {}));
    rill->setFrameIndex (0, 2, 300);
    // These belong to band 2's gain curve, the one given the three-frame table above. All three
    // values differ from the defaults of 2, 0 and 6, so a module left at its defaults would fail.
    setPlain (*rill, "f2_gain_time", 7.0f);
    setPlain (*rill, "f2_gain_sync", 1.0f);
    setPlain (*rill, "f2_gain_syncdiv", 11.0f);
    // Use set but nothing to load: a module only for a drawing that acts.
    EXPECT_EQ (p.explodeToPatch (card), "RillEQ");

    // The two modules are told apart by table length, not by the order in which the split made
    // them: 301 * 2048 samples is the wide one, and any other goes to `curve`.
    RillEQCurveModule *curve = nullptr, *wideCurve = nullptr;
    for (const auto& m : modulesOf (p))
        if (m.type == "plugin.rilleq.curve")
            if (auto* c = dynamic_cast<RillEQCurveModule*> (p.findModule (m.id)->module.get()))
            {
                auto sample = c->getEmbeddedSample (nullptr);
                (sample != nullptr && sample->getNumSamples() == 301 * 2048 ? wideCurve : curve) = c;
            }
    ASSERT_NE (wideCurve, nullptr);
    EXPECT_EQ (wideCurve->getKnobValue ("frame"), 255.0f);
    ASSERT_NE (curve, nullptr);
    EXPECT_TRUE (curve->isUsingWavetable());
    EXPECT_EQ (curve->getKnobValue ("frame"), 2.0f);
    EXPECT_EQ (curve->getKnobValue ("time"), 7.0f);
    EXPECT_EQ (curve->getKnobValue ("sync"), 1.0f);
    EXPECT_EQ (curve->getKnobValue ("syncdiv"), 11.0f);
    double rate = 0.0;
    auto table = curve->getEmbeddedSample (&rate);
    ASSERT_NE (table, nullptr);
    EXPECT_EQ (table->getNumSamples(), 3 * 2048);
}

// A curve module's table travels in the patch as its embedded sample, so a
// patch opened where the file is gone still plays it.
TEST (RillEQModules, CurveTableTravelsWithThePatch)
{
    TemporaryFolder temp;
    const auto table = temp.folder.getChildFile ("gone.wav");
    ASSERT_TRUE (writeWav (table, rampTable (4096)));
    const auto patchFile = temp.folder.getChildFile ("curve.brim");
    {
        // The first processor is gone before the table file is deleted and the patch reloaded, so
        // what plays afterwards can come from the patch file alone.
        BrimvaleZuzaderAudioProcessor p;
        int id = -1;
        {
            BrimvaleZuzaderAudioProcessor::EditBatch batch (p);
            p.clearPatch();
            id = p.addModule ("plugin.rilleq.curve", 0, 0);
        }
        auto* curve = dynamic_cast<RillEQCurveModule*> (p.findModule (id)->module.get());
        ASSERT_NE (curve, nullptr);
        ASSERT_TRUE (curve->loadWavetableFile (table));
        // Changes the drawing while the table is the one playing, so that the reload shows both
        // being kept.
        curve->getCurve().set (9, 0.25f);
        ASSERT_TRUE (p.savePatchFile (patchFile));
    }
    table.deleteFile();

    BrimvaleZuzaderAudioProcessor loaded;
    ASSERT_TRUE (loaded.loadPatchFile (patchFile));
    RillEQCurveModule* curve = nullptr;
    for (int id : loaded.getModuleIds())
        if (auto* m = dynamic_cast<RillEQCurveModule*> (loaded.findModule (id)->module.get()))
            curve = m;
    ASSERT_NE (curve, nullptr);
    EXPECT_TRUE (curve->isUsingWavetable());
    double rate = 0.0;
    auto sample = curve->getEmbeddedSample (&rate);
    ASSERT_NE (sample, nullptr);
    EXPECT_EQ (sample->getNumSamples(), 4096);
    // Index 1024 is the middle of a ramp that runs from -1 to 1, hence 0. This looks at the
    // samples themselves, beyond their number.
    EXPECT_NEAR (sample->getSample (0, 1024), 0.0f, 1e-6f);
    EXPECT_FLOAT_EQ (curve->getCurve().valueAt (9, false), 0.25f);
}
