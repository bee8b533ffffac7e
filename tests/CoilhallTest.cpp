// Coilhall: its registrations, the coil's mapping and laws, the processor's
// bank (defaults, one coil, Wet Only, new curves per preparation, a NaN
// input), the coil and output modules, the split, and the card ringing after
// the note through the render.

#include "CharacterEffectsTestSupport.h"
#include "SignalTestSupport.h"
#include "engine/ModuleRegistry.h"
#include "hosted/coilhall/CoilhallModules.h"
#include "hosted/coilhall/CoilhallProcessor.h"

using namespace CharacterEffectsTest;
using namespace brvl_coilhall;

// Each type must be found by its id and carry its own name, while the card and its stage modules
// share one colour. A missing type ends the test, because the checks after it read the entry.
TEST (Coilhall, RegistersItsCardStageModulesAndSplit)
{
    const std::pair<const char*, const char*> types[] = { { "plugin.coilhall", "Coilhall" },
                                                          { "plugin.coilhall.coil", "Coilhall - Coil" },
                                                          { "plugin.coilhall.output", "Coilhall - Output" } };
    for (auto& [id, name] : types)
    {
        const auto* entry = findModuleType (getModuleRegistry(), id);
        ASSERT_NE (entry, nullptr) << id;
        // An empty text is the passing result here; a complaint would be printed together with the
        // id.
        EXPECT_EQ (validateModuleInfo (entry->info), juce::String()) << id;
        EXPECT_EQ (entry->info.name, name);
        EXPECT_EQ (entry->info.colour, 0xff00c3cdu);
    }
    // The importer is keyed by the bare name, without the "plugin." prefix of the module ids.
    EXPECT_EQ (brimvale::plugins::getHostedImporterMap().count ("coilhall"), 1u);
    CoilhallAudioProcessor p;
    EXPECT_EQ (p.getParameters().size(), 22);
}

// getValue gives the normalised 0 to 1 position and getText turns it back into the plain value's
// text, so this checks both the default and its formatting.
TEST (Coilhall, ParametersShowTheFrameworksDefaultValueText)
{
    // Continuous ranges read seven decimals, an interval of 0.01 two, the
    // integer ones none.
    CoilhallAudioProcessor p;
    const std::pair<const char*, const char*> cases[] = { { "wet", "0.5000000" },  { "damping", "0.4000000" },
                                                          { "pitch", "0.0000000" }, { "lfoDepth", "0.20" },
                                                          { "coilLen3", "1.00" },   { "numCoils", "2" },
                                                          { "chirp", "0.5000000" } };
    for (auto& [id, text] : cases)
    {
        auto* param = p.getParameterTree().getParameter (id);
        ASSERT_NE (param, nullptr) << id;
        EXPECT_EQ (param->getText (param->getValue(), 0), juce::String (text)) << id;
    }
}

// Checks the mapping functions with plain numbers first, then a coil set up from whole groups of
// settings, and last the range of the rolled curves.
TEST (Coilhall, MappingTable)
{
    // 0.65 x 0.85 - 0.2 x 0.05 = 0.5425. The next two reach the limits: 1.2001 x 0.85 = 1.020085
    // is held to 1.02, and -3 x 0.05 = -0.15 is held to 0.
    EXPECT_FLOAT_EQ (loopGain (0.65f, 0.2f), 0.5425f);
    EXPECT_FLOAT_EQ (loopGain (1.2001f, 0.0f), 1.02f);
    EXPECT_FLOAT_EQ (loopGain (0.0f, 3.0f), 0.0f);
    EXPECT_NEAR (wetGain (2, 0.5f), 0.38322f, 1e-5f);
    // The factor is 2^(-pitch / 12), so raising the pitch shortens the coil: 2^(-32 / 12) =
    // 0.15749.
    EXPECT_NEAR (pitchFactor (32.0f), 0.15749f, 1e-5f);
    EXPECT_NEAR (pitchFactor (-32.0f), 6.3496f, 1e-4f);

    SpringCoil coil;
    AllpassCurve curve;
    // A flat curve makes every shift of the first stage's coefficient readable against 0.7.
    curve.fill (0.7f);
    struct Case
    {
        const char* what;
        CoilSettings s;
        float baseLength, dampCoefficient, firstCoefficient;
    };
    CoilSettings first, second, high, dark, longest;
    first.coils = second.coils = 2;
    // Positions count from 0, so 1 is the second coil here and 6 below is the last of seven.
    second.position = 1;
    high.pitch = 32.0f;
    dark.damping = 1.0f;
    dark.pitch = -12.0f;
    longest.size = 50000.0f;
    longest.coilScale = 4.0f;
    longest.pitch = -32.0f;
    longest.spread = 1.0f;
    longest.coils = 7;
    longest.position = 6;
    // At the default Spread of 0.2 the first of two coils gets 500 x (1 - 0.5 x 0.2 x 0.15) =
    // 492.5. Pitch -12 doubles the length and adds 0.15 to a damping of 1, which is held to 0.99
    // and leaves 0.01. The longest coil is 50000 x 4 x 6.3496 x 1.075, about 1365165.
    const Case cases[] = {
        { "first of two", first, 492.5f, 0.6f, 0.7f },
        { "second of two", second, 507.5f, 0.6f, 0.7f },
        { "pitch +32", high, 500.0f * 0.15749f, 1.0f - (0.4f + (0.15749f - 1.0f) * 0.15f), 0.7f - 0.0674f },
        { "damping 1, pitch -12", dark, 1000.0f, 0.01f, 0.78f },
        { "the longest coil", longest, 1365165.0f, 1.0f - 0.99f, 0.985f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // One coil takes all the cases in turn, so a value left over from the case before would
        // show up.
        coil.applySettings (c.s, curve);
        // The tolerance is relative because the lengths run from about 79 to over a million
        // samples.
        EXPECT_NEAR (coil.baseLength, c.baseLength, 1e-4f * c.baseLength);
        EXPECT_NEAR (coil.dampCoefficient, c.dampCoefficient, 1e-4f);
        EXPECT_NEAR (coil.stageCoefficient[0], juce::jlimit (0.05f, 0.985f, c.firstCoefficient), 1e-3f);
    }
    // The length is written out by hand from the last case. If the settings ever allow a longer
    // coil, both numbers have to follow so that this still guards springMaxLength.
    EXPECT_LT (1365165.0f + 318.0f, springMaxLength);

    juce::Random random (7);
    // The seed is fixed, so the twenty rolls repeat from run to run. Only the two ends of the
    // curve are checked: it starts between 0.63 and 0.67 and ends between 0.93 and 0.95.
    for (int round = 0; round < 20; ++round)
    {
        rollAllpassCurve (random, curve);
        EXPECT_GE (curve[0], 0.63f);
        EXPECT_LE (curve[0], 0.67f);
        EXPECT_GE (curve[255], 0.93f);
        EXPECT_LE (curve[255], 0.95f);
    }
}

namespace
{
// Sends a single 0.5 on both sides at sample 0 and returns the left output; the right one is
// copied out only if asked for. The processor must have been prepared, and it is not reset here,
// so what it still holds from an earlier call can go on sounding.
std::vector<float> impulseResponse (CoilhallAudioProcessor& p, size_t length, std::vector<float>* right = nullptr)
{
    std::vector<float> l (length, 0.0f), r (length, 0.0f);
    l[0] = r[0] = 0.5f;
    runBlocks (p, l, r);
    if (right != nullptr)
        *right = r;
    return l;
}
} // namespace

// The steps build on each other: the first processor keeps its settings from one step to the next,
// so their order matters.
TEST (Coilhall, BankRingsAndFollowsItsSettings)
{
    CoilhallAudioProcessor p;
    p.prepareToPlay (44100.0, 32);
    std::vector<float> right;
    const auto left = impulseResponse (p, 44100, &right);
    // The coil lengths are read after the render, once blocks have been processed with the
    // settings.
    EXPECT_NEAR (p.getCoil (0).baseLength, 492.5f, 1e-3f);
    EXPECT_NEAR (p.getCoil (1).baseLength, 507.5f, 1e-3f);
    // Starting at sample 1 leaves out the dry impulse, so only the coils count. The later window
    // checks that they are still ringing after 50 ms.
    EXPECT_GT (brimvale::test::rmsOf (left, 1, 4410), 1e-3);
    EXPECT_GT (brimvale::test::rmsOf (left, 2205, 4410), 1e-5);
    EXPECT_NE (left, right);
    for (float v : left)
        ASSERT_TRUE (std::isfinite (v));

    // One coil: both sides carry the same wet signal.
    setPlain (p, "numCoils", 1.0f);
    // The processor is prepared again so that the single coil is heard from a new start.
    p.prepareToPlay (44100.0, 32);
    const auto one = impulseResponse (p, 8192, &right);
    EXPECT_EQ (one, right);

    // Wet Only at Mix 0 is silence.
    setPlain (p, "muteDry", 1.0f);
    setPlain (p, "wet", 0.0f);
    // The processor is not prepared again, so the coils may still be ringing from the render
    // before. The peak must be exactly 0 all the same, from the first sample on, which leaves no
    // room for a fade from the old mix.
    EXPECT_EQ (brimvale::test::peakOf (impulseResponse (p, 4096)), 0.0f);

    // Each preparation rolls new curves; the parameters stay.
    CoilhallAudioProcessor q;
    q.prepareToPlay (48000.0, 32);
    const auto before = q.pendingCurve (0);
    // Changed between the two preparations, so that a second one putting parameters back to their
    // defaults would be noticed.
    setPlain (q, "width", 900.0f);
    q.prepareToPlay (48000.0, 32);
    EXPECT_NE (q.pendingCurve (0), before);
    EXPECT_FLOAT_EQ (plainValue (q, "width"), 900.0f);
    // The current curves come as a pointer, so it is checked before it is followed. Right after a
    // preparation the curves in use are already the pending ones.
    ASSERT_NE (q.getCurrentCurves(), nullptr);
    EXPECT_EQ ((*q.getCurrentCurves())[0], q.pendingCurve (0));
    // The button's curves are taken over at the next block.
    q.randomizeAllpass();
    // Pressing the button changes only the pending curves; those in use stay as they were until
    // the render of one 32-sample block below.
    EXPECT_NE ((*q.getCurrentCurves())[0], q.pendingCurve (0));
    impulseResponse (q, 32);
    EXPECT_EQ ((*q.getCurrentCurves())[0], q.pendingCurve (0));
}

// The first sound of a coil comes out its centre delay after the input:
// Size x Coil Scale x 2^(-Pitch / 12), the first of the coils up to 7.5 %
// shorter and the last as much longer by Spread; even coils on the left,
// odd on the right. Until then only the dry input is heard.
TEST (Coilhall, EachCoilFirstSoundsItsCentreDelayAfterTheInput)
{
    struct Case
    {
        // The onsets are sample positions in the output. With one coil both sides must start
        // together, since the same wet signal goes to each.
        const char* what;
        float width, pitch, spread;
        int coils;
        float scale1, scale2;
        int leftOnset, rightOnset;
    };
    // Each onset follows from its row: 1000 x 2.5 = 2500, an octave down doubles 800 to 1600, full
    // Spread gives 1000 x 0.925 and 1000 x 1.075, and a second coil at scale 0.5 turns 1200 into
    // 600.
    const Case cases[] = {
        { "one coil", 1000.0f, 0.0f, 0.2f, 1, 1.0f, 1.0f, 1000, 1000 },
        { "one coil, scale 2.5", 1000.0f, 0.0f, 0.2f, 1, 2.5f, 1.0f, 2500, 2500 },
        { "an octave up", 1000.0f, 12.0f, 0.0f, 1, 1.0f, 1.0f, 500, 500 },
        { "an octave down", 800.0f, -12.0f, 0.0f, 1, 1.0f, 1.0f, 1600, 1600 },
        { "two coils spread wide", 1000.0f, 0.0f, 1.0f, 2, 1.0f, 1.0f, 925, 1075 },
        { "two coils, the second scaled", 1200.0f, 0.0f, 0.0f, 2, 1.0f, 0.5f, 1200, 600 },
    };
    for (const auto& c : cases)
    {
        for (bool wetOnly : { true, false })
        {
            CoilhallAudioProcessor p;
            setPlain (p, "width", c.width);
            setPlain (p, "pitch", c.pitch);
            setPlain (p, "spread", c.spread);
            setPlain (p, "numCoils", (float) c.coils);
            setPlain (p, "coilLen1", c.scale1);
            setPlain (p, "coilLen2", c.scale2);
            // With the modulation off the delay stands still, so the onset can be compared as an
            // exact sample number.
            setPlain (p, "lfoDepth", 0.0f);
            setPlain (p, "numStages", 1.0f); // 32 stages smear the first sample to a millionth
            setPlain (p, "muteDry", wetOnly ? 1.0f : 0.0f);
            p.prepareToPlay (48000.0, 32);
            std::vector<float> right;
            // 4000 samples leave room after the latest onset in the table, 2500.
            const auto left = impulseResponse (p, 4000, &right);
            // Gives the first position from `from` on where the signal passes 1e-4, or -1 if it
            // never does. The searches start at 1 because the dry impulse sits at sample 0; any
            // wet sound ahead of the delay would be found first and fail the case.
            const auto onset = [] (const std::vector<float>& x, size_t from) {
                for (size_t i = from; i < x.size(); ++i)
                    if (std::abs (x[i]) > 1e-4f)
                        return (int) i;
                return -1;
            };
            EXPECT_EQ (onset (left, 1), c.leftOnset) << c.what << (wetOnly ? ", wet only" : "");
            EXPECT_EQ (onset (right, 1), c.rightOnset) << c.what << (wetOnly ? ", wet only" : "");
            EXPECT_EQ (left[0], wetOnly ? 0.0f : 0.5f) << c.what;
        }
    }
}

// Tests the processor first, then a single coil module with its own output led back into it.
TEST (Coilhall, ANonFiniteInputSampleThenASineStaysFiniteWithinABlock)
{
    CoilhallAudioProcessor p;
    p.prepareToPlay (48000.0, 32);
    auto l = brimvale::test::sineTone (440.0, 48000.0, 9600, 0.5f);
    auto r = l;
    // Both bad samples fall into the block from 96 to 127, so the check that starts at 96 covers
    // the very samples at which they arrive.
    l[100] = std::numeric_limits<float>::quiet_NaN();
    r[101] = std::numeric_limits<float>::infinity();
    runBlocks (p, l, r);
    for (size_t i = 96; i < l.size(); ++i)
    {
        ASSERT_TRUE (std::isfinite (l[i])) << i;
        ASSERT_TRUE (std::isfinite (r[i])) << i;
    }
    // Finite is not enough, since a processor gone silent would pass too. The second half must
    // still carry the sine.
    EXPECT_GT (brimvale::test::rmsOf (l, 4800, 9600), 0.1);

    auto made = createModule (getModuleRegistry(), "plugin.coilhall.coil");
    made->prepare (48000.0);
    // The first frame is the audio input and the second Couple In; NaN arrives on both at once.
    StereoFrame in[2] = { { NAN, 0.2f }, { NAN, NAN } }, out[1];
    made->process (in, out);
    for (int i = 0; i < 2000; ++i)
    {
        // The last output returns through Couple In, so a NaN that survived in the coil would keep
        // going round and be caught.
        StereoFrame s[2] = { { 0.3f * std::sin (0.05f * (float) i), 0.0f }, { out[0].left, 0.0f } };
        made->process (s, out);
        ASSERT_TRUE (std::isfinite (out[0].left)) << i;
    }
}

TEST (Coilhall, CoilAndOutputModules)
{
    auto a = createModule (getModuleRegistry(), "plugin.coilhall.coil");
    auto b = createModule (getModuleRegistry(), "plugin.coilhall.coil");
    auto* coilA = dynamic_cast<CoilhallCoilModule*> (a.get());
    auto* coilB = dynamic_cast<CoilhallCoilModule*> (b.get());
    ASSERT_TRUE (coilA != nullptr && coilB != nullptr);
    for (auto* m : { coilA, coilB })
        m->prepare (48000.0);
    // The coil module reads two frames, audio and Couple In, and writes one.
    StereoFrame in[2] = {}, out[1];
    coilA->process (in, out);
    coilB->process (in, out);
    // Each module rolls its own curve, so two of the same type must not end up alike.
    EXPECT_NE (coilA->getCurve(), coilB->getCurve());
    const auto first = coilA->getCurve();
    coilA->buttonPressed ("random");
    // The module hands its settings to the line every 32 samples, so this many are enough for the
    // new curve to arrive.
    for (int i = 0; i < 32; ++i)
        coilA->process (in, out);
    EXPECT_NE (coilA->getCurve(), first);

    // A coil placed beyond the number of coils takes the last place.
    coilA->setParameter ("numCoils", 3.0f);
    coilA->setParameter ("coil", 7.0f);
    coilA->reset();
    coilA->process (in, out);
    // The last of three coils lies at the far end of the spread: 500 x (1 + 0.5 x 0.2 x 0.15) =
    // 507.5.
    EXPECT_NEAR (coilA->getCoil().baseLength, 500.0f * (1.0f + 0.5f * 0.2f * 0.15f), 1e-3f);

    auto outputMade = createModule (getModuleRegistry(), "plugin.coilhall.output");
    // The frames are the dry input, the left coils and the right coils, and the coil signals are
    // read from the left channel of their frames. With one coil both sides get 0.5 + 0.25 = 0.75
    // times the wet gain, plus their own dry sample.
    StereoFrame sides[3] = { { 0.1f, 0.2f }, { 0.5f, 0.0f }, { 0.25f, 0.0f } };
    outputMade->setParameter ("numCoils", 1.0f);
    outputMade->process (sides, out);
    const float g1 = wetGain (1, 0.5f);
    EXPECT_FLOAT_EQ (out[0].left, 0.75f * g1 + 0.1f);
    EXPECT_FLOAT_EQ (out[0].right, 0.75f * g1 + 0.2f);
    outputMade->setParameter ("numCoils", 2.0f);
    outputMade->setParameter ("muteDry", 1.0f);
    outputMade->process (sides, out);
    // With two coils the sums stay apart, 0.5 on the left and 0.25 on the right, and the muted dry
    // input adds nothing.
    EXPECT_FLOAT_EQ (out[0].left, 0.5f * wetGain (2, 0.5f));
    EXPECT_FLOAT_EQ (out[0].right, 0.25f * wetGain (2, 0.5f));
}

// Each sample the coil module drives its spring line with
// tanh((L + R) x 0.75) + X-Couple x Couple In x 0.15 and closes the loop with
// Feedback x 0.85 - X-Couple x 0.05, held to 0 .. 1.02; its settings (the
// curve it rolled among them) go to the line at its first sample and every
// 32 after. A line driven by hand that way gives the same output.
TEST (Coilhall, TheCoilDrivesItsLineWithTheSoftenedInputAndItsLoopGain)
{
    // The five pairs give loop gains of 0.5425, 1.02 (held from 1.020085), 0 (held from -0.15),
    // 1.015085 and 0.35, so both limits and the range between them are covered.
    struct Case
    {
        float resonance, coupling;
    };
    for (const auto& c : { Case { 0.65f, 0.2f }, Case { 1.2001f, 0.0f }, Case { 0.0f, 3.0f }, Case { 1.2001f, 0.1f },
                           Case { 0.5f, 1.5f } })
    {
        SCOPED_TRACE ("feedback " + juce::String (c.resonance) + ", x-couple " + juce::String (c.coupling));
        auto made = createModule (getModuleRegistry(), "plugin.coilhall.coil");
        auto* coil = dynamic_cast<CoilhallCoilModule*> (made.get());
        ASSERT_NE (coil, nullptr);
        coil->setParameter ("resonance", c.resonance);
        coil->setParameter ("coupling", c.coupling);
        coil->setParameter ("width", 300.0f);
        coil->setParameter ("numStages", 8.0f);
        coil->prepare (48000.0);
        StereoFrame in[2] = {}, out[1];
        // One silent sample makes the module roll its curve, which the line below needs. The line
        // must then take a silent sample as well, or the two would run one sample apart.
        coil->process (in, out); // takes its curve and settings

        SpringCoil line;
        line.prepare (48000.0);
        line.maxLength = springMaxLength;
        // Only the settings changed on the module are copied here. The others rely on the defaults
        // of CoilSettings agreeing with the module's own, so a default changed on one side alone
        // breaks the match.
        CoilSettings settings;
        settings.size = 300.0f;
        settings.stages = 8;
        settings.coils = 2; // the descriptor's default Coils
        const auto feedback = std::clamp (c.resonance * 0.85f - c.coupling * 0.05f, 0.0f, 1.02f);
        line.applySettings (settings, coil->getCurve());
        EXPECT_EQ (line.processSample (0.0f, feedback, 0.1f, 48000.0), out[0].left);

        juce::Random random (17);
        float loudest = 0.0f;
        // Starts at 1 because sample 0 was the silent one above; this keeps the 32-sample refresh
        // on the module's count.
        for (int n = 1; n < 6000; ++n)
        {
            const float l = random.nextFloat() - 0.5f, r = random.nextFloat() - 0.5f, couple = random.nextFloat() - 0.5f;
            in[0] = { l, r };
            // The 0.9 on the right is there to be ignored: the expected drive uses only the left
            // channel of Couple In.
            in[1] = { couple, 0.9f };
            coil->process (in, out);
            // The refresh has to come before the line's sample, so that samples 32, 64 and so on
            // already run with the new settings.
            if (n % 32 == 0)
                line.applySettings (settings, coil->getCurve());
            const float expected = line.processSample (std::tanh ((l + r) * 0.75f) + c.coupling * couple * 0.15f, feedback, 0.1f, 48000.0);
            // The allowance is a small fixed amount plus a share of the signal, so rounding in the
            // drive passes while a wrong factor does not.
            ASSERT_NEAR (out[0].left, expected, 1.0e-6f + 1.0e-5f * std::abs (expected)) << "sample " << n;
            ASSERT_EQ (out[0].right, out[0].left);
            loudest = std::max (loudest, std::abs (expected));
        }
        // Makes sure the line was really sounding; two silent outputs would agree at every sample.
        EXPECT_GT (loudest, 0.01f);
    }
}

// Splits a hosted instance into modules, with the fewest and the most coils, and checks positions,
// knobs and cables.
TEST (Coilhall, SplitRebuildsTheRing)
{
    for (const int n : { 1, 7 })
    {
        SCOPED_TRACE (n);
        BrimvaleZuzaderAudioProcessor patch;
        // The patch is emptied first, so what is found in it afterwards comes from the split.
        for (int id : patch.getModuleIds())
            patch.removeModule (id);
        CoilhallAudioProcessor hosted;
        setPlain (hosted, "numCoils", (float) n);
        // The hosted rate and depth may be 0, but the module's knobs end at 0.01 and 0.001, which
        // are the values expected below.
        setPlain (hosted, "lfoRate", 0.0f);
        setPlain (hosted, "lfoDepth", 0.0f);
        setPlain (hosted, "coilLen3", 2.5f);
        const auto ports = buildModulesFromHostedInstance (patch, hosted, { 100, 200 });
        EXPECT_EQ (ports.name, "Coilhall");
        // One audio input for each coil, in order, and one more for the dry signal, which goes
        // straight to the output module.
        ASSERT_EQ (ports.audioIns.size(), (size_t) n + 1);
        ASSERT_EQ (ports.audioOuts.size(), 1u);
        auto* output = patch.findModule (ports.audioOuts[0].moduleId);
        EXPECT_EQ (output->info->id, "plugin.coilhall.output");
        // The output stands one column right of the widest row, and a row holds at most four
        // coils: x is 430 for one coil and 1420 for seven.
        EXPECT_EQ (output->x, 100 + std::min (n, 4) * 330);
        EXPECT_EQ (ports.audioIns.back().moduleId, ports.audioOuts[0].moduleId);
        std::vector<int> coils;
        for (size_t c = 0; c < (size_t) n; ++c)
        {
            const int id = ports.audioIns[c].moduleId;
            coils.push_back (id);
            auto* m = patch.findModule (id);
            // Coils fill rows of four: the sixth (c = 5) lies at x = 100 + 1 x 330 = 430 and y =
            // 200 + 1 x 430 = 630.
            EXPECT_EQ (m->x, 100 + (int) (c % 4) * 330);
            EXPECT_EQ (m->y, 200 + (int) (c / 4) * 430);
            EXPECT_EQ (m->module->getKnobValue ("coil"), (float) c + 1);
            EXPECT_FLOAT_EQ (m->module->getKnobValue ("lfoRate"), 0.01f);
            EXPECT_FLOAT_EQ (m->module->getKnobValue ("lfoDepth"), 0.001f);
            // Only the third coil takes the changed length. With a single coil there is no third
            // one, and the knob must show 1.
            EXPECT_FLOAT_EQ (m->module->getKnobValue ("coilLen"), c == 2 ? 2.5f : 1.0f);
        }
        // Looks at the two modules and the receiving socket; which socket the cable leaves from is
        // not checked.
        const auto hasCable = [&] (int from, int to, const char* socket) {
            for (const auto& cable : patch.cables)
                if (cable.fromModule == from && cable.toModule == to && cable.toSocket == socket)
                    return true;
            return false;
        };
        for (size_t c = 0; c < coils.size(); ++c)
        {
            EXPECT_TRUE (hasCable (coils[c], output->id, n > 1 && (c % 2) == 1 ? "rightIn" : "leftIn")) << c;
            // The coupling runs in a ring: each coil hears the one before it, and the first hears
            // the last. With seven coils the seventh feeds the first; a single coil feeds itself.
            EXPECT_TRUE (hasCable (coils[c == 0 ? coils.size() - 1 : c - 1], coils[c], "coupleIn")) << c;
        }
    }
}

// The example: the A4 dry with the coils on top, still ringing after the note.
TEST (Coilhall, CardRingsAfterTheNoteThroughTheRender)
{
    // The render must report no error and hold at least a second at 48 kHz before the windows
    // below are read.
    const auto rendered = brimvale::test::renderHalfSecondOfA4 (exampleFile ("coilhall-card.brim"), true, 1.0);
    ASSERT_EQ (rendered.error, juce::String());
    ASSERT_GE (rendered.left.size(), 48000u);
    // The pitch is measured from 0.05 s to 0.45 s, inside the half-second note and clear of its
    // start and end.
    EXPECT_NEAR (brimvale::test::zeroCrossingFrequency (
                     std::vector<float> (rendered.left.begin() + 2400, rendered.left.begin() + 21600), 48000.0),
                 440.0, 5.0);
    // This window runs from 0.55 s to 0.75 s, after the note, so what is heard there is the tail.
    EXPECT_GT (brimvale::test::rmsOf (rendered.left, 26400, 36000), 1e-3);
    for (float v : rendered.left)
        ASSERT_TRUE (std::isfinite (v));
}
