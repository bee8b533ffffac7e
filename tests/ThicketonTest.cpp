// Thicketon: its registrations, the LFO and stage law, the cascade's
// bounds, the display that leaves the audio thread, the state and its
// guards, the phaser stage module, the split, and the card rendered between
// an oscillator and the output.

#include "CharacterEffectsTestSupport.h"
#include "ParameterStateText.h"
#include "SignalTestSupport.h"
#include "engine/ModuleRegistry.h"
#include "hosted/thicketon/ThicketonModules.h"
#include "hosted/thicketon/ThicketonProcessor.h"
#include "hosting/HostedPluginModule.h"

#include <cmath>

using namespace CharacterEffectsTest;
using namespace brvl_thicketon;

namespace
{
juce::MemoryBlock stateOf (juce::AudioProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

std::vector<float> sine (double frequency, size_t n, float amplitude = 0.3f)
{
    std::vector<float> x (n);
    for (size_t i = 0; i < n; ++i)
        x[i] = amplitude * (float) std::sin (2.0 * juce::MathConstants<double>::pi * frequency * (double) i / 48000.0);
    return x;
}

// RMS of each `window`-sample stretch.
std::vector<double> envelope (const std::vector<float>& x, size_t window)
{
    std::vector<double> e;
    for (size_t start = 0; start + window <= x.size(); start += window)
        e.push_back (brimvale::test::rmsOf (x, start, start + window));
    return e;
}
} // namespace

TEST (Thicketon, RegistersItsCardProcessorStageModuleAndSplit)
{
    int found = 0;
    for (const auto& entry : getModuleRegistry())
        if (entry.info.id.startsWith ("plugin.thicketon"))
        {
            ++found;
            EXPECT_EQ (validateModuleInfo (entry.info), juce::String()) << entry.info.id;
            EXPECT_EQ (entry.info.colour, 0xff00c957u) << entry.info.id;
        }
    EXPECT_EQ (found, 2);
    const auto* card = findModuleType (getModuleRegistry(), "plugin.thicketon");
    const auto* phaser = findModuleType (getModuleRegistry(), "plugin.thicketon.phaser");
    ASSERT_TRUE (card != nullptr && phaser != nullptr);
    EXPECT_EQ (phaser->info.name, "Thicketon - Phaser");
    EXPECT_EQ (phaser->info.sortOrder, 400);
    EXPECT_EQ (phaser->info.params.size(), 13u);
    EXPECT_TRUE (card->info.description.startsWith ("The deep phaser"));
    EXPECT_EQ (brimvale::plugins::getHostedImporterMap().count ("thicketon"), 1u);

    auto processor = brimvale::plugins::createHostedProcessor ("thicketon", 48000.0);
    ASSERT_NE (dynamic_cast<ThicketonAudioProcessor*> (processor.get()), nullptr);
    EXPECT_EQ (processor->getParameters().size(), 13);
    // Every module parameter is a processor parameter of the same id.
    for (const auto& param : phaser->info.params)
        EXPECT_NE (findParameter (*processor, param.id), nullptr) << param.id;

    // The skewed ranges put 10 Hz and 1500 Hz at mid travel.
    EXPECT_NEAR (findParameter (*processor, "sweepFreq")->getNormalisableRange().skew, 0.300912f, 1e-6f);
    EXPECT_NEAR (findParameter (*processor, "freqRange")->getNormalisableRange().skew, 0.264392f, 1e-6f);
    EXPECT_NEAR (findParameter (*processor, "sweepFreq")->convertFrom0to1 (0.5f), 10.0f, 1e-3f);
    EXPECT_NEAR (findParameter (*processor, "freqRange")->convertFrom0to1 (0.5f), 1500.0f, 0.1f);
}

TEST (Thicketon, LfoAndStageLawTable)
{
    constexpr float pi = juce::MathConstants<float>::pi;
    struct Case
    {
        int shape;
        float phase, expected;
    };
    const Case cases[] = {
        { sineShape, pi / 2, 1.0f },          { sineShape, 3 * pi / 2, 0.0f },     { triangleShape, pi / 4, 0.75f },
        { rampUpShape, 0.0f, 0.0f },          { rampUpShape, pi * 0.99f, 0.99f },  { rampUpShape, pi, 0.0f },
        { rampUpShape, pi * 1.5f, 0.5f },     { rampDownShape, 0.0f, 1.0f },       { rampDownShape, pi / 2, 0.5f },
        { rampDownShape, pi, 1.0f },          { squareShape, 0.1f, 1.0f },
        { squareShape, pi + 0.1f, 0.0f },     { tanhShape, pi / 2, 0.98201f },     { manualShape, 1.0f, 0.5f },
        { 11, pi / 2, 1.0f },
    };
    for (const auto& c : cases)
        EXPECT_NEAR (lfoValue (c.phase, c.shape), c.expected, 1e-4f) << c.shape << " " << c.phase;

    // Detune 0: stages exactly 1.35 apart; 0.45 of the rate at the top and
    // 20 Hz at the bottom hold.
    StageSpread spread;
    spread.set (48, 0.0f, 20000.0f, 48000.0);
    EXPECT_DOUBLE_EQ (spread.baseFrequency (0.0f), 20.0);
    EXPECT_NEAR (spread.baseFrequency (1.0f), 20000.0, 1e-6);
    EXPECT_NEAR (spread.stageFrequency (100.0, 3) / spread.stageFrequency (100.0, 2), 1.35, 1e-12);
    EXPECT_DOUBLE_EQ (spread.stageFrequency (100.0, 47), 21600.0);
    spread.set (20, 0.5f, 1500.0f, 48000.0);
    EXPECT_NEAR (spread.stageFrequency (1000.0, 0), 1060.0, 1e-9);
    EXPECT_NEAR (spread.stageFrequency (1000.0, 1), 1.35 * 940.0, 1e-9);
    EXPECT_DOUBLE_EQ (spread.stageFrequency (10.0, 1), 20.0);
    spread.set (2, 0.0f, 30.0f, 40.0);
    EXPECT_EQ (spread.stages, 4);
    EXPECT_EQ (spread.top, 21.0);
}

TEST (Thicketon, DefaultsSweepEveryFourSecondsAndManualHolds)
{
    // A steady 440 Hz tone: the phaser's level follows the 0.25 Hz sine LFO,
    // the same 4 s later and not 2 s later.
    ThicketonAudioProcessor p;
    p.prepareToPlay (48000.0, 32);
    auto left = sine (440.0, 48000 * 9), right = left;
    runBlocks (p, left, right);
    for (float v : left)
        ASSERT_TRUE (std::isfinite (v));
    const auto e = envelope (left, 2400); // 20 windows a second
    double sameDiff = 0.0, halfDiff = 0.0;
    for (size_t i = 20; i < 100; ++i)
    {
        sameDiff += std::abs (e[i] - e[i + 80]);
        halfDiff += std::abs (e[i] - e[i + 40]);
    }
    EXPECT_LT (sameDiff, 0.05 * halfDiff);
    EXPECT_GT (halfDiff, 1.0);

    // Manual, stereo 0.5: both channels sit at Position, so equal inputs
    // leave equal; the level holds still.
    ThicketonAudioProcessor manual;
    setPlain (manual, "lfoShape", 0.0f);
    setPlain (manual, "stereo", 0.5f);
    setPlain (manual, "minDepth", 0.9f); // ignored by the audio in Manual
    manual.prepareToPlay (48000.0, 32);
    auto l = sine (440.0, 48000), r = l;
    runBlocks (manual, l, r);
    EXPECT_EQ (l, r);
    const auto held = envelope (l, 4800);
    EXPECT_NEAR (held[3], held[9], 1e-3 * held[3]);

    // Stereo 0 with a running LFO keeps the channels equal too.
    ThicketonAudioProcessor mono;
    setPlain (mono, "stereo", 0.0f);
    mono.prepareToPlay (48000.0, 32);
    auto a = sine (300.0, 9600), b = a;
    runBlocks (mono, a, b);
    EXPECT_EQ (a, b);
}

TEST (Thicketon, DeepFeedbackStaysBoundedAndNonFiniteInputRecovers)
{
    // 48 stages with feedback 0.99 over 10 s of noise: finite, and at most
    // the +40 dB of 1 / (1 - 0.99) above the input's peak.
    ThicketonAudioProcessor p;
    setPlain (p, "stages", 48.0f);
    setPlain (p, "feedback", 0.99f);
    setPlain (p, "dryCancel", 0.0f);
    p.prepareToPlay (48000.0, 32);
    juce::Random random (11);
    juce::AudioBuffer<float> buffer (2, 32);
    juce::MidiBuffer midi;
    float peak = 0.0f;
    for (int block = 0; block < 48000 * 10 / 32; ++block)
    {
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 32; ++i)
                buffer.setSample (c, i, 0.1f * (random.nextFloat() * 2.0f - 1.0f));
        p.processBlock (buffer, midi);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 32; ++i)
            {
                const float v = buffer.getSample (c, i);
                ASSERT_TRUE (std::isfinite (v)) << block;
                peak = std::max (peak, std::abs (v));
            }
    }
    EXPECT_LE (peak, 0.1f * 100.0f);
    EXPECT_GT (peak, 0.1f);

    // One NaN sample: the feedback is cleared and the next block sounds.
    ThicketonAudioProcessor q;
    q.prepareToPlay (48000.0, 32);
    auto left = sine (440.0, 4800), right = left;
    left[100] = std::numeric_limits<float>::quiet_NaN();
    runBlocks (q, left, right);
    for (float v : left)
        ASSERT_TRUE (std::isfinite (v));
    EXPECT_GT (brimvale::test::rmsOf (left, 2400, 4800), 0.01);

    // Mono: channel 0 alone.
    ThicketonAudioProcessor m;
    ASSERT_TRUE (m.setBusesLayout (monoLayout()));
    m.prepareToPlay (48000.0, 32);
    juce::AudioBuffer<float> one (1, 32);
    for (int i = 0; i < 32; ++i)
        one.setSample (0, i, 0.2f);
    m.processBlock (one, midi);
    EXPECT_NE (one.getSample (0, 31), 0.2f);
}

TEST (Thicketon, DisplayIsComputedOnTheMessageThreadFromWhatTheBlocksPublish)
{
    ThicketonAudioProcessor p;
    // Before any block every point is 1.0 (the flat line at +6 dB), and
    // nothing needs computing.
    auto before = p.copyDisplayData();
    for (float m : before.magnitudes)
        ASSERT_EQ (m, 1.0f);
    EXPECT_EQ (p.getDisplayComputations(), 0);
    EXPECT_NEAR (before.frequencies[0], 20.0f, 1e-4f);
    EXPECT_NEAR (before.frequencies[511], 20000.0f, 0.01f);

    p.prepareToPlay (48000.0, 32);
    juce::AudioBuffer<float> buffer (2, 32);
    juce::MidiBuffer midi;
    for (int b = 0; b < 2000; ++b)
    {
        buffer.clear();
        p.processBlock (buffer, midi);
    }
    // The blocks computed none of it.
    EXPECT_EQ (p.getDisplayComputations(), 0);
    const auto shown = p.copyDisplayData();
    EXPECT_EQ (p.getDisplayComputations(), 1);
    p.copyDisplayData(); // nothing new published: nothing computed
    EXPECT_EQ (p.getDisplayComputations(), 1);

    // What is shown is |1 + H| of the published setting, (dB + 18) / 24.
    float lo = 10.0f, hi = -10.0f;
    for (float m : shown.magnitudes)
    {
        ASSERT_TRUE (std::isfinite (m));
        lo = std::min (lo, m);
        hi = std::max (hi, m);
    }
    EXPECT_LT (lo, 0.5f); // notches
    EXPECT_GT (hi, 0.75f); // peaks above 0 dB with feedback 0.9
    StageSpread spread;
    spread.set (20, 0.5f, 1500.0f, 48000.0);
    // Far below every stage the cascade is 1: |1 + 1| = +6 dB without
    // feedback, |1 + 1 / (1 - 0.5)| = 3 with 0.5.
    for (auto [feedback, level] : { std::pair { 0.0f, 2.0 }, { 0.5f, 3.0 } })
        EXPECT_NEAR (responseAt (0.001, 0.0f, spread, feedback), (float) ((20.0 * std::log10 (level) + 18.0) / 24.0), 1e-4f);
}

TEST (Thicketon, StateRoundTripsAndHostileStatesChangeNothing)
{
    ThicketonAudioProcessor p;
    setPlain (p, "stages", 33.0f);
    setPlain (p, "sweepFreq", 3.5f);
    setPlain (p, "lfoShape", 5.0f);
    const auto saved = stateOf (p);
    ThicketonAudioProcessor q;
    q.setStateInformation (saved.getData(), (int) saved.getSize());
    EXPECT_EQ (stateOf (q), saved);
    EXPECT_EQ (plainValue (q, "stages"), 33.0f);

    const auto xmlText = [] (const juce::String& root, const juce::String& id, const juce::String& value) {
        juce::XmlElement xml (root);
        auto* child = xml.createNewChildElement ("PARAM");
        child->setAttribute ("id", id);
        child->setAttribute ("value", value);
        juce::MemoryBlock block;
        juce::AudioProcessor::copyXmlToBinary (xml, block);
        return block;
    };
    // Blocks that are no state of ours change nothing. A state that names
    // one parameter with a value that is no number keeps what that parameter
    // holds, and, as any state replacing the tree, gives every parameter it
    // leaves out its default.
    const juce::MemoryBlock foreign[] = { xmlText ("PARAMS", "stages", "8"),
                                          juce::MemoryBlock (saved.getData(), saved.getSize() - 9),
                                          juce::MemoryBlock ("VC2!\x7f\x7f\x7f\x7f", 8) };
    for (const auto& h : foreign)
    {
        q.setStateInformation (h.getData(), (int) h.getSize());
        EXPECT_EQ (brimvale::test::playedState (stateOf (q)), brimvale::test::playedState (saved));
    }
    for (auto [id, text] : { std::pair { "sweepFreq", "nan" }, { "stages", "-inf" } })
    {
        q.setStateInformation (saved.getData(), (int) saved.getSize());
        const auto h = xmlText ("Parameters", id, text);
        q.setStateInformation (h.getData(), (int) h.getSize());
        for (auto* parameter : q.getParameters())
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
                EXPECT_FLOAT_EQ (ranged->getValue(), ranged->paramID == id ? findParameter (p, id)->getValue()
                                                                           : ranged->getDefaultValue())
                    << id << " " << ranged->paramID;
    }
    q.setStateInformation (saved.getData(), (int) saved.getSize());
    // A "nan" in a state never reaches the LFO: the next blocks still sound.
    q.prepareToPlay (48000.0, 32);
    auto left = sine (440.0, 4800), right = left;
    runBlocks (q, left, right);
    EXPECT_GT (brimvale::test::rmsOf (left, 2400, 4800), 0.01);
    auto* rate = findParameter (q, "sweepFreq");
    EXPECT_FLOAT_EQ (rate->convertFrom0to1 (rate->getValueForText ("nan")), 3.5f);
    // The two integers read typed text as whole numbers, the fraction cut
    // off, within their ranges.
    struct Typed
    {
        const char* id;
        const char* text;
        float value;
    };
    for (const auto& t : { Typed { "stages", "7.6", 7.0f }, Typed { "stages", "47.9", 47.0f },
                           Typed { "stages", "nan", 4.0f }, Typed { "lfoShape", "2.9", 2.0f },
                           Typed { "lfoShape", "9", 6.0f } })
    {
        auto* parameter = findParameter (q, t.id);
        EXPECT_FLOAT_EQ (parameter->convertFrom0to1 (parameter->getValueForText (t.text)), t.value) << t.id << " " << t.text;
    }
}

// A text given to a parameter reads as its leading number, as JUCE reads it
// (none reads 0, which the range lifts to its start; an infinity is held to
// the range's end); only a text that reads as not a number keeps the value.
TEST (Thicketon, TypedValuesReadAsTheirLeadingNumber)
{
    struct Case
    {
        const char* id;
        const char* text;
        float expected; // NAN: the value held (Sweep Freq 3.5, Out Gain -6, Dry-Wet 0.4)
    };
    for (const auto& c : { Case { "sweepFreq", "2.5 Hz", 2.5f }, Case { "outGain", "-12 dB", -12.0f },
                           Case { "sweepFreq", "fast", 0.01f }, Case { "outGain", "", 0.0f },
                           Case { "dryWet", "nan", NAN }, Case { "outGain", "-inf", -24.0f },
                           Case { "sweepFreq", "1e39", 100.0f } })
    {
        SCOPED_TRACE (juce::String (c.id) + " '" + c.text + "'");
        ThicketonAudioProcessor p;
        setPlain (p, "sweepFreq", 3.5f);
        setPlain (p, "outGain", -6.0f);
        setPlain (p, "dryWet", 0.4f);
        auto* parameter = findParameter (p, c.id);
        const float typed = parameter->convertFrom0to1 (parameter->getValueForText (c.text));
        EXPECT_NEAR (typed, std::isnan (c.expected) ? parameter->convertFrom0to1 (parameter->getValue()) : c.expected,
                     1e-3f);
    }
}

//==============================================================================
TEST (ThicketonModules, PhaserModuleRoundsItsStepsAndSendsTheSweep)
{
    auto made = createModule (getModuleRegistry(), "plugin.thicketon.phaser");
    auto* phaser = dynamic_cast<ThicketonPhaserModule*> (made.get());
    ASSERT_NE (phaser, nullptr);
    phaser->prepare (48000.0);

    for (auto [stages, expected] : { std::pair { 4.4f, 4 }, { 4.5f, 5 }, { 47.6f, 48 }, { 100.0f, 48 }, { 1.0f, 4 } })
    {
        phaser->setParameter ("stages", stages);
        EXPECT_EQ (phaser->readSettings().stages, expected) << stages;
    }
    phaser->setParameter ("lfoShape", 2.6f);
    EXPECT_EQ (phaser->readSettings().lfoShape, 3);

    // Manual: LFO Out is the steady Position; otherwise it moves within Min..Max.
    StereoFrame in[1] = { { 0.2f, 0.2f } }, out[2];
    phaser->setParameter ("lfoShape", 0.0f);
    phaser->setParameter ("manualPos", 0.7f);
    for (int i = 0; i < 100; ++i)
    {
        phaser->process (in, out);
        ASSERT_FLOAT_EQ (out[1].left, 0.7f);
        ASSERT_FLOAT_EQ (out[1].right, 0.7f);
    }
    phaser->setParameter ("lfoShape", 1.0f);
    phaser->setParameter ("sweepFreq", 50.0f);
    phaser->setParameter ("minDepth", 0.2f);
    phaser->setParameter ("maxDepth", 0.6f);
    phaser->setParameter ("stereo", 0.0f);
    float lo = 1.0f, hi = 0.0f;
    for (int i = 0; i < 4800; ++i)
    {
        phaser->process (in, out);
        ASSERT_EQ (out[0].left, out[0].right); // stereo 0, equal inputs
        lo = std::min (lo, out[1].left);
        hi = std::max (hi, out[1].left);
    }
    EXPECT_NEAR (lo, 0.2f, 1e-3f);
    EXPECT_NEAR (hi, 0.6f, 1e-3f);

    // The module and the processor play the same phaser.
    ThicketonAudioProcessor p;
    p.prepareToPlay (48000.0, 32);
    auto module = createModule (getModuleRegistry(), "plugin.thicketon.phaser");
    module->prepare (48000.0);
    auto left = sine (700.0, 2048), right = sine (500.0, 2048);
    std::vector<float> ml (2048), mr (2048);
    for (size_t i = 0; i < left.size(); ++i)
    {
        StereoFrame x[1] = { { left[i], right[i] } }, y[2];
        module->process (x, y);
        ml[i] = y[0].left;
        mr[i] = y[0].right;
    }
    runBlocks (p, left, right);
    for (size_t i = 0; i < left.size(); ++i)
    {
        ASSERT_NEAR (ml[i], left[i], 1e-5f) << i;
        ASSERT_NEAR (mr[i], right[i], 1e-5f) << i;
    }
}

// The slowest sweep keeps its period at a high rate: 0.01 Hz at 96 kHz is one
// cycle in 100 s (LFO Out back at the middle and rising), a quarter cycle at
// its top. A clock of single precision steps by a whole number of its own
// steps there and runs about a tenth slow.
TEST (ThicketonModules, TheSlowestSweepKeepsItsPeriodAtNinetySixKilohertz)
{
    auto made = createModule (getModuleRegistry(), "plugin.thicketon.phaser");
    auto* phaser = dynamic_cast<ThicketonPhaserModule*> (made.get());
    ASSERT_NE (phaser, nullptr);
    const double rate = 96000.0;
    phaser->prepare (rate);
    phaser->setParameter ("lfoShape", 1.0f);
    phaser->setParameter ("sweepFreq", 0.01f);
    phaser->setParameter ("stages", 4.0f);
    StereoFrame in[1] = { { 0.0f, 0.0f } }, out[2];
    const long quarter = (long) rate * 25;
    float previous = 0.0f;
    for (long i = 1; i <= 4 * quarter; ++i)
    {
        previous = out[1].left;
        phaser->process (in, out);
        if (i == quarter)
            EXPECT_NEAR (out[1].left, 1.0f, 1e-3f) << "a quarter cycle in 25 s";
        if (i == 3 * quarter)
            EXPECT_NEAR (out[1].left, 0.0f, 1e-3f) << "three quarters in 75 s";
    }
    EXPECT_NEAR (out[1].left, 0.5f, 1e-3f) << "one cycle in 100 s";
    EXPECT_GT (out[1].left, previous) << "and rising again";
}

TEST (ThicketonModules, SplitCopiesTheCardsThirteenValues)
{
    BrimvaleZuzaderAudioProcessor patch;
    ThicketonAudioProcessor hosted;
    setPlain (hosted, "stages", 40.0f);
    setPlain (hosted, "lfoShape", 6.0f);
    setPlain (hosted, "outGain", -6.5f);
    setPlain (hosted, "freqRange", 4000.0f);
    const auto ports = buildModulesFromHostedInstance (patch, hosted, { 200, 150 });
    EXPECT_EQ (ports.name, "Thicketon");
    ASSERT_EQ (ports.audioIns.size(), 1u);
    ASSERT_EQ (ports.audioOuts.size(), 1u);
    EXPECT_TRUE (ports.sideIns.empty() && ports.midiIns.empty() && ports.midiOuts.empty());
    auto* instance = patch.findModule (ports.audioIns[0].moduleId);
    ASSERT_NE (instance, nullptr);
    EXPECT_EQ (instance->x, 200);
    EXPECT_EQ (instance->y, 150);
    for (const auto& param : instance->info->params)
        EXPECT_NEAR (instance->module->getParamValue (instance->module->findParamIndex (param.id)),
                     plainValue (hosted, param.id), 1e-3f)
            << param.id;
}

//==============================================================================
TEST (ThicketonCard, ExampleRendersThroughThePhaserThirtyTwoSamplesLate)
{
    auto card = createModule (getModuleRegistry(), "plugin.thicketon");
    card->prepare (48000.0);
    EXPECT_EQ (card->getLatencySamples(), 32);

    const auto r = renderWithAndWithoutCard (exampleFile ("thicketon-card.brim"), "plugin.thicketon");
    ASSERT_EQ (r.wet.error, juce::String());
    ASSERT_EQ (r.dry.error, juce::String());
    ASSERT_GT (brimvale::test::rmsOf (r.dry.left, 0, 24000), 0.05);
    for (size_t i = 0; i < 32; ++i)
        ASSERT_EQ (r.wet.left[i], 0.0f) << i;
    for (float v : r.wet.left)
        ASSERT_TRUE (std::isfinite (v));
    EXPECT_GT (brimvale::test::rmsOf (r.wet.left, 2400, 24000), 0.01);
    // Phased, not passed: the wet signal is not the dry one moved.
    double difference = 0.0;
    for (size_t i = 2432; i < 24000; ++i)
        difference += std::abs (r.wet.left[i] - r.dry.left[i - 32]);
    EXPECT_GT (difference / 21568.0, 0.01);
}

//==============================================================================
namespace
{
// What a steady tone of `frequency` leaves the processor at, worked out in
// the frequency domain from the stage law: stage k at 20 (top / 20)^pos
// 1.35^k, detuned up on even and down on odd stages by 12 % of Detune, held
// within 20 Hz .. 0.45 of the rate; each stage (a + z^-1) / (1 + a z^-1);
// the feedback one sample late around the whole cascade; then the mix.
struct HeldSetting
{
    float pos, range;
    int stages;
    float detune, feedback, dryWet, dryCancel, outGainDb;
};

double expectedGain (const HeldSetting& s, double frequency, double rate)
{
    using C = std::complex<double>;
    const double top = std::max (21.0, std::min ((double) s.range, 0.45 * rate));
    const double base = 20.0 * std::pow (top / 20.0, (double) s.pos);
    const C zInv = std::polar (1.0, -2.0 * juce::MathConstants<double>::pi * frequency / rate);
    C cascade (1.0, 0.0);
    for (int k = 0; k < s.stages; ++k)
    {
        double f = base * std::pow (1.35, k) * (k % 2 == 0 ? 1.0 + 0.12 * s.detune : 1.0 - 0.12 * s.detune);
        f = std::clamp (f, 20.0, 0.45 * rate);
        const double t = std::tan (juce::MathConstants<double>::pi * f / rate);
        const double a = (t - 1.0) / (t + 1.0);
        cascade *= (a + zInv) / (1.0 + a * zInv);
    }
    const C wet = cascade / (1.0 - (double) s.feedback * zInv * cascade);
    const C mixed = (1.0 - s.dryWet) + (double) s.dryWet * wet - (double) s.dryCancel;
    return std::abs (mixed) * std::pow (10.0, s.outGainDb / 20.0);
}
} // namespace

TEST (ThicketonSound, AHeldSweepPassesATonePerItsCascadeFeedbackAndMix)
{
    // Manual shape: every knob that shapes the held response, against the
    // level a steady tone leaves at.
    struct Case
    {
        HeldSetting s;
        double frequency;
    };
    const Case cases[] = {
        { { 0.5f, 1500.0f, 20, 0.5f, 0.0f, 1.0f, 0.0f, 0.0f }, 440.0 },    // allpass alone: unity
        { { 0.5f, 1500.0f, 20, 0.5f, 0.0f, 0.0f, 0.0f, 6.0f }, 440.0 },    // dry only, +6 dB
        { { 0.5f, 1500.0f, 20, 0.5f, 0.0f, 0.0f, 0.15f, -12.0f }, 440.0 }, // dry less 15 %, -12 dB
        { { 0.5f, 1500.0f, 20, 0.5f, 0.0f, 0.5f, 0.0f, 0.0f }, 300.0 },    // half wet: notches
        { { 0.5f, 1500.0f, 20, 0.5f, 0.0f, 0.5f, 0.0f, 0.0f }, 1000.0 },
        { { 0.2f, 4000.0f, 8, 0.0f, 0.0f, 0.5f, 0.0f, 0.0f }, 150.0 },     // no detune, few stages
        { { 0.8f, 800.0f, 48, 1.0f, 0.0f, 0.5f, 0.0f, 0.0f }, 2500.0 },
        { { 0.5f, 1500.0f, 20, 0.5f, 0.9f, 1.0f, 0.15f, 0.0f }, 440.0 },   // the default feedback and cancel
        { { 0.5f, 1500.0f, 20, 0.5f, 0.9f, 1.0f, 0.15f, 0.0f }, 613.0 },
        { { 0.3f, 20000.0f, 12, 0.25f, 0.6f, 0.7f, 0.3f, 3.0f }, 900.0 },  // range past 0.45 of the rate
        { { 1.0f, 1500.0f, 4, 0.5f, 0.5f, 0.5f, 0.0f, 0.0f }, 1500.0 },
    };
    constexpr double rate = 48000.0;
    for (const auto& c : cases)
    {
        ThicketonAudioProcessor p;
        setPlain (p, "lfoShape", 0.0f);
        setPlain (p, "manualPos", c.s.pos);
        setPlain (p, "freqRange", c.s.range);
        setPlain (p, "stages", (float) c.s.stages);
        setPlain (p, "detune", c.s.detune);
        setPlain (p, "feedback", c.s.feedback);
        setPlain (p, "dryWet", c.s.dryWet);
        setPlain (p, "dryCancel", c.s.dryCancel);
        setPlain (p, "outGain", c.s.outGainDb);
        p.prepareToPlay (rate, 32);
        auto left = sine (c.frequency, 48000), right = left;
        runBlocks (p, left, right);
        const double measured = brimvale::test::rmsOf (left, 24000, 48000) / (0.3 / std::sqrt (2.0));
        const double expected = expectedGain (c.s, c.frequency, rate);
        EXPECT_NEAR (measured, expected, 0.01 + 0.02 * expected)
            << c.frequency << " Hz, pos " << c.s.pos << ", " << c.s.stages << " stages, feedback " << c.s.feedback;
        EXPECT_EQ (left, right);
    }
}

TEST (ThicketonSound, StereoAndReversedDepthsShiftTheSweepByHalfACycle)
{
    // A 1 Hz sine LFO: Stereo 0.5 puts the right channel's sweep half a
    // cycle ahead of the left, and Min above Max runs the left's sweep
    // backwards, which for a sine is the same half cycle.
    const auto levels = [] (float stereo, float minDepth, float maxDepth) {
        ThicketonAudioProcessor p;
        setPlain (p, "sweepFreq", 1.0f);
        setPlain (p, "stereo", stereo);
        setPlain (p, "minDepth", minDepth);
        setPlain (p, "maxDepth", maxDepth);
        p.prepareToPlay (48000.0, 32);
        auto left = sine (440.0, 48000 * 4), right = left;
        runBlocks (p, left, right);
        return std::pair { envelope (left, 1200), envelope (right, 1200) }; // 40 windows a cycle
    };
    const auto [left, right] = levels (0.5f, 0.0f, 1.0f);
    const auto [reversed, unused] = levels (0.0f, 1.0f, 0.0f);
    double ahead = 0.0, inPhase = 0.0, backwards = 0.0;
    for (size_t i = 40; i < 120; ++i)
    {
        ahead += std::abs (right[i] - left[i + 20]);
        inPhase += std::abs (right[i] - left[i]);
        backwards += std::abs (reversed[i] - left[i + 20]);
    }
    EXPECT_GT (inPhase, 1.0);
    EXPECT_LT (ahead, 0.05 * inPhase);
    EXPECT_LT (backwards, 0.05 * inPhase);
}
