// Truegain: its registrations, the processor's law (volume, blend, delay,
// placement), the utility module, Align ("fx.precision"), the split, and the
// card rendered between an oscillator and the output.

#include "CharacterEffectsTestSupport.h"
#include "SignalTestSupport.h"
#include "engine/ModuleRegistry.h"
#include "hosted/truegain/TruegainModules.h"
#include "hosted/truegain/TruegainProcessor.h"
#include "hosting/HostedPluginModule.h"

using namespace CharacterEffectsTest;
using brvl_truegain::TruegainAudioProcessor;
using brimvale::test::ModuleDriver;

// The card and the utility module are registered under "plugin.", Align under "fx.", and the id
// "fx.truegain" must stay free. An empty string from validateModuleInfo means it had no complaint
// about the entry.
TEST (Truegain, RegistersItsCardStageModuleAlignAndSplit)
{
    for (const char* id : { "plugin.truegain", "plugin.truegain.utility", "fx.precision" })
    {
        const auto* entry = findModuleType (getModuleRegistry(), id);
        // ASSERT leaves the test here, so the next line cannot read info through a null entry.
        ASSERT_NE (entry, nullptr) << id;
        EXPECT_EQ (validateModuleInfo (entry->info), juce::String()) << id;
    }
    EXPECT_EQ (findModuleType (getModuleRegistry(), "fx.truegain"), nullptr);
    EXPECT_EQ (findModuleType (getModuleRegistry(), "plugin.truegain.utility")->info.name, "Truegain - Utility");
    EXPECT_EQ (findModuleType (getModuleRegistry(), "fx.precision")->info.name, "Align");
    EXPECT_TRUE (findModuleType (getModuleRegistry(), "plugin.truegain")->info.description.startsWith (
        "The channel utility: up to 10 s"));
    // The importer map and the processor factory go by the bare key "truegain", without the
    // "plugin." that the registry id carries.
    EXPECT_EQ (brimvale::plugins::getHostedImporterMap().count ("truegain"), 1u);
    auto processor = brimvale::plugins::createHostedProcessor ("truegain", 48000.0);
    ASSERT_NE (dynamic_cast<TruegainAudioProcessor*> (processor.get()), nullptr);
    // The six that the tests below set by id: volLeft, volRight, phase, delay, panLeft and
    // panRight.
    EXPECT_EQ (processor->getParameters().size(), 6);
}

// Each case sends one impulse at sample 0 through a fresh processor and expects it, scaled and
// placed, at the case's delay. The rows fit this order: volume, then a blend gain of 1 - phase /
// 50 (0 gives 1, 25 gives 0.5, 50 gives 0, 100 gives -1), then the pans, where a side at pan p
// sends (100 - p) / 200 of itself to the left and the rest to the right.
TEST (Truegain, ProcessorLawTable)
{
    struct Case
    {
        const char* what;
        double rate;
        // Parameters not named here stay on their defaults, so a row changes no more than it
        // lists.
        std::vector<std::pair<const char*, float>> settings;
        float inLeft, inRight, outLeft, outRight; // at the delay below
        // In whole samples, rounded down: 0.025 ms at 32 kHz is 0.8 of a sample and gives 0, 250
        // ms at 48 kHz gives 12000, 10 ms at 44.1 kHz gives 441.
        int delay;
    };
    // "pans 0 / 0 mix" puts 0.5 * 0.4 + 0.5 * -0.2 = 0.1 on both sides. In the last row the
    // volumes give 0.2 and 0.4, phase 100 turns them into -0.2 and -0.4, and the crossed pans swap
    // them to -0.4 and -0.2.
    const Case cases[] = {
        { "defaults pass", 48000.0, {}, 0.3f, -0.7f, 0.3f, -0.7f, 0 },
        { "phase 50 silences", 48000.0, { { "phase", 50.0f } }, 0.3f, -0.7f, 0.0f, 0.0f, 0 },
        { "phase 100 inverts", 48000.0, { { "phase", 100.0f } }, 0.3f, -0.7f, -0.3f, 0.7f, 0 },
        { "volumes", 48000.0, { { "volLeft", 0.5f }, { "volRight", 2.0f } }, 0.3f, -0.2f, 0.15f, -0.4f, 0 },
        { "pans 0 / 0 mix", 48000.0, { { "panLeft", 0.0f }, { "panRight", 0.0f } }, 0.4f, -0.2f, 0.1f, 0.1f, 0 },
        { "pans swapped", 48000.0, { { "panLeft", 100.0f }, { "panRight", -100.0f } }, 0.4f, -0.2f, -0.2f, 0.4f, 0 },
        { "0.025 ms at 32 kHz is no delay", 32000.0, { { "delay", 0.025f }, { "phase", 100.0f } }, 0.4f, 0.2f,
          -0.4f, -0.2f, 0 },
        { "250 ms at 48 kHz", 48000.0, { { "delay", 250.0f } }, 0.4f, 0.2f, 0.4f, 0.2f, 12000 },
        { "phase 25 halves", 48000.0, { { "phase", 25.0f } }, 0.4f, -0.2f, 0.2f, -0.1f, 0 },
        { "pans -50 / 50 share linearly", 48000.0, { { "panLeft", -50.0f }, { "panRight", 50.0f } }, 0.4f, -0.2f,
          0.75f * 0.4f + 0.25f * -0.2f, 0.25f * 0.4f + 0.75f * -0.2f, 0 },
        { "volume, then blend, delay and pan", 44100.0,
          { { "volLeft", 0.5f }, { "volRight", 2.0f }, { "phase", 100.0f }, { "delay", 10.0f }, { "panLeft", 100.0f },
            { "panRight", -100.0f } },
          0.4f, 0.2f, -0.4f, -0.2f, 441 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        TruegainAudioProcessor p;
        for (auto& [id, v] : c.settings)
            setPlain (p, id, v);
        p.prepareToPlay (c.rate, 32);
        // Room for the delay and 64 samples more, so a second copy shortly after the impulse would
        // be seen.
        std::vector<float> left (c.delay + 64, 0.0f), right (c.delay + 64, 0.0f);
        left[0] = c.inLeft;
        right[0] = c.inRight;
        runBlocks (p, left, right);
        EXPECT_FLOAT_EQ (left[(size_t) c.delay], c.outLeft);
        EXPECT_FLOAT_EQ (right[(size_t) c.delay], c.outRight);
        // The silence around the impulse is compared exactly; a -0.0 from an inverting blend still
        // equals 0. ASSERT stops at the first wrong sample instead of reporting thousands.
        for (size_t i = 0; i < left.size(); ++i)
            if ((int) i != c.delay)
                ASSERT_EQ (left[i], 0.0f) << i;
    }

    // Ten seconds at 48 kHz: a line of 480001 and a delay of 480000.
    TruegainAudioProcessor p;
    setPlain (p, "delay", 10000.0f);
    p.prepareToPlay (48000.0, 32);
    // One slot more than the longest delay: reading 480000 samples back needs the current sample
    // and the 480000 before it.
    EXPECT_EQ (p.getDelayLineLength(), 480001);
    EXPECT_EQ (p.readValues().delaySamples (48000.0, p.getDelayLineLength()), 480000);
    std::vector<float> left (480064, 0.0f), right (480064, 0.0f);
    left[5] = 1.0f;
    runBlocks (p, left, right);
    // The click went in at 5 and has to come out at 5 + 480000.
    EXPECT_EQ (firstAbove (left, 0.5f), 480005);
}

// One channel: Volume Left, the blend and the delay act on it; Volume Right
// and the pans have nothing to act on.
TEST (Truegain, AMonoLayoutTakesTheLeftVolumeBlendAndDelay)
{
    TruegainAudioProcessor p;
    // The layout is set before prepareToPlay, so the processor is prepared for the single channel
    // it will be given.
    ASSERT_TRUE (p.setBusesLayout (monoLayout()));
    setPlain (p, "volLeft", 0.5f);
    setPlain (p, "volRight", 2.0f);
    setPlain (p, "phase", 100.0f);
    setPlain (p, "delay", 1.0f);
    // In stereo this would move the left signal wholly to the right side; in mono it must change
    // nothing.
    setPlain (p, "panLeft", 100.0f);
    p.prepareToPlay (48000.0, 32);
    juce::AudioBuffer<float> buffer (1, 32);
    juce::MidiBuffer midi;
    std::vector<float> out;
    // Four blocks make 128 samples. The impulse enters in the first and leaves in the second, so
    // the delay line has to carry over between calls.
    for (int b = 0; b < 4; ++b)
    {
        buffer.clear();
        if (b == 0)
            buffer.setSample (0, 3, 0.6f);
        p.processBlock (buffer, midi);
        out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + 32);
    }
    // 1 ms at 48 kHz is 48 samples, so the impulse at 3 comes out at 51, as 0.6 * 0.5 * -1 = -0.3.
    for (size_t i = 0; i < out.size(); ++i)
        EXPECT_FLOAT_EQ (out[i], i == 51 ? -0.3f : 0.0f) << i;
}

TEST (Truegain, DefaultsAreBitExactAndNonFiniteSettingsReadAsDefaults)
{
    TruegainAudioProcessor p;
    p.prepareToPlay (48000.0, 32);
    // A fixed seed, so a failure can be repeated with the same noise.
    juce::Random random (3);
    std::vector<float> left (512), right (512);
    for (auto& v : left)
        v = random.nextFloat() * 2.0f - 1.0f;
    for (auto& v : right)
        v = random.nextFloat() * 2.0f - 1.0f;
    // runBlocks works in place, so copies go through the processor and the originals stay as the
    // reference.
    auto outL = left, outR = right;
    runBlocks (p, outL, outR);
    // Compared with == and no tolerance: on the defaults the gains, the blend and the pans may not
    // cost even one rounding.
    EXPECT_EQ (outL, left);
    EXPECT_EQ (outR, right);

    // A NaN delay (from a host or a damaged tree) must never become an index.
    brvl_truegain::UtilityValues v;
    v.delayMs = std::numeric_limits<float>::quiet_NaN();
    // Converting a NaN to an integer is undefined in C++, so it has to be caught before the cast;
    // it reads as no delay.
    EXPECT_EQ (v.delaySamples (48000.0, 480001), 0);
    v.delayMs = 1.0e30f;
    // Too long a delay is held to the line's length less one, the farthest sample back that the
    // line still has.
    EXPECT_EQ (v.delaySamples (48000.0, 480001), 480000);
    // With no line at all the answer is 0, not the -1 that length less one would give.
    EXPECT_EQ (v.delaySamples (48000.0, 0), 0); // not prepared
}

TEST (Truegain, AParameterTheRestoredStateLeavesOutKeepsItsValue)
{
    TruegainAudioProcessor p;
    // Goes through the normalised 0 to 1 value, the way a host sets a parameter.
    const auto set = [&p] (const char* id, float value) {
        auto* param = p.getParameterTree().getParameter (id);
        param->setValueNotifyingHost (param->convertTo0to1 (value));
    };
    set ("delay", 12.5f);
    set ("volLeft", 1.5f);
    set ("panRight", -20.0f);
    // A state written by hand in the parameter tree's XML form, holding volLeft alone.
    juce::XmlElement xml ("Parameters");
    auto* child = xml.createNewChildElement ("PARAM");
    child->setAttribute ("id", "volLeft");
    child->setAttribute ("value", 0.5);
    juce::MemoryBlock bytes;
    juce::AudioProcessor::copyXmlToBinary (xml, bytes);
    p.setStateInformation (bytes.getData(), (int) bytes.getSize());
    EXPECT_FLOAT_EQ (p.getParameterTree().getRawParameterValue ("volLeft")->load(), 0.5f);
    // These two were set away from their defaults beforehand, so a restore that reset absent
    // parameters would show.
    EXPECT_FLOAT_EQ (p.getParameterTree().getRawParameterValue ("delay")->load(), 12.5f);
    EXPECT_FLOAT_EQ (p.getParameterTree().getRawParameterValue ("panRight")->load(), -20.0f);
}

TEST (Truegain, UtilityModuleAndAlignFollowTheirLaws)
{
    auto utilityModule = createModule (getModuleRegistry(), "plugin.truegain.utility");
    auto* utility = dynamic_cast<brvl_truegain::TruegainUtilityModule*> (utilityModule.get());
    ASSERT_NE (utility, nullptr);
    utility->prepare (44100.0);
    // Ten seconds at 44.1 kHz and one slot more, as in the processor.
    EXPECT_EQ (utility->getBufferLength(), 441001);
    StereoFrame in[1] = { { 0.25f, -0.5f } }, out[1];
    utility->process (in, out);
    EXPECT_EQ (out[0].left, 0.25f);
    EXPECT_EQ (out[0].right, -0.5f);
    utility->setParameter ("delay", 10000.0f);
    // Starts the measured run afresh after the frame processed above.
    utility->reset();
    utility->process (in, out);
    StereoFrame silence[1] = { { 0.0f, 0.0f } };
    int arrived = -1;
    // The impulse went in as frame 0, so i is its delay in samples. The limit lies one past the
    // expected arrival; if nothing comes, arrived stays -1 and the check below fails.
    for (int i = 1; i <= 441001 && arrived < 0; ++i)
    {
        utility->process (silence, out);
        if (out[0].left != 0.0f)
            arrived = i;
    }
    EXPECT_EQ (arrived, 441000);

    auto alignModule = createModule (getModuleRegistry(), "fx.precision");
    auto* align = dynamic_cast<brvl_truegain::TruegainModule*> (alignModule.get());
    ASSERT_NE (align, nullptr);
    struct Case
    {
        const char* what;
        double rate;
        float delayL, phase;
        // The output at the second frame. 1/96 ms at 48 kHz is half a sample, so it lies midway
        // between the two inputs: (1 + 0.5) / 2 = 0.75.
        float expectedNow; // for the input 1 then 0.5
        // A quarter of a second at the case's rate: 12000 at 48 kHz, 11025 at 44.1 kHz.
        int lineLength;
    };
    const Case cases[] = {
        { "half a sample at 48 kHz is the mean", 48000.0, 1.0f / 96.0f, 0.0f, 0.75f, 12000 },
        { "phase 50 silences", 48000.0, 0.0f, 50.0f, 0.0f, 12000 },
        { "phase 100 inverts", 48000.0, 0.0f, 100.0f, -0.5f, 12000 },
        { "no delay is the current input", 44100.0, 0.0f, 0.0f, 0.5f, 11025 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        align->setParameter ("delayL", c.delayL);
        align->setParameter ("phase", c.phase);
        // One Align serves all the cases, so it is prepared again for each one's rate, which also
        // sets the line length checked next.
        align->prepare (c.rate);
        EXPECT_EQ (align->getLineLength(), c.lineLength);
        StereoFrame a[1] = { { 1.0f, 1.0f } }, b[1] = { { 0.5f, 0.5f } };
        align->process (a, out);
        align->process (b, out);
        EXPECT_NEAR (out[0].left, c.expectedNow, 1e-4f);
    }
    // 200 ms at 44.1 kHz: 8820 samples late, within the line of 11025.
    align->setParameter ("delayL", 200.0f);
    align->setParameter ("phase", 0.0f);
    align->prepare (44100.0);
    StereoFrame one[1] = { { 1.0f, 0.0f } };
    align->process (one, out);
    int late = -1;
    for (int i = 1; i < 11025 && late < 0; ++i)
    {
        align->process (silence, out);
        // A threshold rather than a test for nonzero: the delay is interpolated, and a tiny
        // fraction in it would leak a little into the neighbouring sample.
        if (std::abs (out[0].left) > 0.5f)
            late = i;
    }
    EXPECT_EQ (late, 8820);
}

TEST (Truegain, SplitGivesOneUtilityModuleWithTheCardsValues)
{
    BrimvaleZuzaderAudioProcessor patch;
    TruegainAudioProcessor hosted;
    setPlain (hosted, "delay", 250.0f);
    setPlain (hosted, "panLeft", 0.0f);
    // Counted beforehand because only the difference matters: the split adds one module, whatever
    // the patch already holds.
    const auto before = patch.getModuleIds().size();
    const auto ports = brvl_truegain::buildModulesFromHostedInstance (patch, hosted, { 100, 200 });
    EXPECT_EQ (ports.name, "Truegain");
    ASSERT_EQ (patch.getModuleIds().size(), before + 1);
    ASSERT_EQ (ports.audioIns.size(), 1u);
    ASSERT_EQ (ports.audioOuts.size(), 1u);
    EXPECT_EQ (ports.audioIns[0].portId, "audioIn");
    auto* module = patch.findModule (ports.audioIns[0].moduleId);
    ASSERT_NE (module, nullptr);
    EXPECT_EQ (module->info->id, "plugin.truegain.utility");
    EXPECT_FLOAT_EQ (module->module->getKnobValue ("delay"), 250.0f);
    EXPECT_FLOAT_EQ (module->module->getKnobValue ("panLeft"), 0.0f);
    // Not set on the card above: a default has to arrive in the module as well.
    EXPECT_FLOAT_EQ (module->module->getKnobValue ("panRight"), 100.0f);
}

// The example: the card on its defaults is the oscillator bit for bit, 32
// samples late; 250 ms of delay makes it 12032 late.
TEST (Truegain, CardRendersTheOscillatorExactlyThirtyTwoAndTwelveThousandThirtyTwoLate)
{
    const auto example = exampleFile ("truegain-card.brim");
    // 32 samples are the card's own lateness of one block; 250 ms adds 12000.
    for (const auto& [delay, late] : { std::pair<float, size_t> { 0.0f, 32 }, { 250.0f, 12032 } })
    {
        SCOPED_TRACE (late);
        // Renders the example with the card and without it. The capture is written delay = delay
        // because C++17 does not let a lambda capture a structured binding directly.
        const auto r = renderWithAndWithoutCard (
            example, "plugin.truegain", [delay = delay] (juce::AudioProcessor& p) { setPlain (p, "delay", delay); },
            0.8);
        ASSERT_EQ (r.wet.error, juce::String());
        ASSERT_EQ (r.dry.error, juce::String());
        ASSERT_EQ (r.wet.sampleRate, 48000.0);
        // The dry render must be audible, or the comparison below would pass on two silences.
        ASSERT_GT (brimvale::test::rmsOf (r.dry.left, 0, 24000), 0.05);
        const std::vector<float> note (r.dry.left.begin(), r.dry.left.begin() + 24000);
        EXPECT_NEAR (brimvale::test::zeroCrossingFrequency (note, 48000.0, 2400), 440.0, 2.0);
        for (size_t i = 0; i < late; ++i)
            ASSERT_EQ (r.wet.left[i], 0.0f) << i;
        // Ends at the shorter render and steps the dry one back by late, so both indices stay in
        // range.
        for (size_t i = late; i < std::min (r.wet.left.size(), r.dry.left.size()); ++i)
            ASSERT_EQ (r.wet.left[i], r.dry.left[i - late]) << i;
    }
}

// The utility module runs the card's law on each sample: volumes, then the
// blend, then the linear placement; Align scales its delayed samples by each
// side's own volume and the blend, the right side by its own delay.
TEST (Truegain, UtilityModuleBlendsAndPlacesAndAlignScalesEachSide)
{
    struct Case
    {
        const char* what;
        std::vector<std::pair<const char*, float>> settings;
        // In the last case the volume gives 0.2 and -0.2, the blend turns them into -0.2 and 0.2,
        // and the crossed pans swap them to 0.2 and -0.2.
        StereoFrame out;
    };
    const StereoFrame in { 0.4f, -0.2f };
    const Case cases[] = {
        { "phase 100 inverts", { { "phase", 100.0f } }, { -0.4f, 0.2f } },
        { "phase 25 halves", { { "phase", 25.0f } }, { 0.2f, -0.1f } },
        { "volumes", { { "volLeft", 0.5f }, { "volRight", 2.0f } }, { 0.2f, -0.4f } },
        { "pans 0 / 0 mix", { { "panLeft", 0.0f }, { "panRight", 0.0f } }, { 0.1f, 0.1f } },
        { "pans swapped", { { "panLeft", 100.0f }, { "panRight", -100.0f } }, { -0.2f, 0.4f } },
        { "pans -50 / 50", { { "panLeft", -50.0f }, { "panRight", 50.0f } },
          { 0.75f * 0.4f + 0.25f * -0.2f, 0.25f * 0.4f + 0.75f * -0.2f } },
        { "volume, blend, then placement", { { "volLeft", 0.5f }, { "phase", 100.0f }, { "panLeft", 100.0f },
                                             { "panRight", -100.0f } },
          { 0.2f, -0.2f } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ModuleDriver utility ("plugin.truegain.utility", 48000.0);
        for (const auto& [id, v] : c.settings)
            utility.set (id, v);
        StereoFrame frame[1] = { in }, out[1];
        utility->process (frame, out);
        EXPECT_FLOAT_EQ (out[0].left, c.out.left);
        EXPECT_FLOAT_EQ (out[0].right, c.out.right);
    }

    // Align: Vol L 0.5 and Vol R 2 on the delayed samples, the right side
    // half a sample late at 48 kHz (the mean of this and the last input),
    // and the blend of phase 75 (k = -0.5) on both.
    ModuleDriver align ("fx.precision", 48000.0);
    align.set ("volL", 0.5f);
    align.set ("volR", 2.0f);
    align.set ("delayR", 1.0f / 96.0f);
    align.set ("phase", 75.0f);
    StereoFrame first[1] = { { 1.0f, 1.0f } }, second[1] = { { 0.5f, 0.5f } }, out[1];
    // Fills the line with the earlier input; the second call's output is the one checked.
    align->process (first, out);
    align->process (second, out);
    // Left has no delay, so it is the second input: 0.5 * 0.5 * -0.5 = -0.125. Right takes the
    // mean 0.75: 2 * 0.75 * -0.5 = -0.75.
    EXPECT_NEAR (out[0].left, 0.5f * 0.5f * -0.5f, 1.0e-5f);
    EXPECT_NEAR (out[0].right, 2.0f * 0.75f * -0.5f, 1.0e-5f);
}

// releaseResources empties the delay line: what was on its way never comes
// out; a delay that rounds to no sample leaves the line as it was, so raising
// the delay again first plays out what it held.
TEST (Truegain, ReleasingEmptiesTheLineWhileASubSampleDelayLeavesItAsItWas)
{
    // Takes left by value, so the caller's click stays as it is, and returns what came out on the
    // left; the right input is silent.
    const auto run = [] (TruegainAudioProcessor& p, std::vector<float> left) {
        std::vector<float> right (left.size(), 0.0f);
        runBlocks (p, left, right);
        return left;
    };
    {
        TruegainAudioProcessor p;
        setPlain (p, "delay", 10.0f); // 480 samples at 48 kHz
        p.prepareToPlay (48000.0, 32);
        std::vector<float> click (96, 0.0f);
        click[5] = 1.0f;
        run (p, click);
        p.releaseResources();
        // 960 samples are twice the delay, long enough for a click still in the line to come out.
        EXPECT_EQ (brimvale::test::peakOf (run (p, std::vector<float> (960, 0.0f))), 0.0f);
    }
    TruegainAudioProcessor p;
    setPlain (p, "delay", 10.0f);
    p.prepareToPlay (48000.0, 32);
    std::vector<float> click (96, 0.0f);
    click[5] = 1.0f;
    run (p, click); // the click is 96 samples into its 480
    setPlain (p, "delay", 0.01f); // under one sample: no delay, the line untouched
    const auto meanwhile = run (p, std::vector<float> (960, 0.25f));
    EXPECT_EQ (meanwhile[500], 0.25f);
    setPlain (p, "delay", 10.0f);
    const auto after = run (p, std::vector<float> (960, 0.0f));
    // The click needed 480 samples and had moved on by 96 from position 5, which leaves 389. The
    // 960 samples played without a delay do not count, because they never entered the line.
    EXPECT_EQ (firstAbove (after, 0.5f), 480 - 96 + 5);
}
