// ShiftwellEQ: its registrations, the morph law and the bells, the state and
// its guards, the band and output stage modules, the split, and the card
// rendered between an oscillator and the output.

#include "CharacterEffectsTestSupport.h"
#include "ParameterStateText.h"
#include "SignalTestSupport.h"
#include "engine/ModuleRegistry.h"
#include "hosted/shiftwelleq/ShiftwellEQModules.h"
#include "hosted/shiftwelleq/ShiftwellEQProcessor.h"
#include "hosting/HostedPluginModule.h"

#include <cmath>

using namespace CharacterEffectsTest;
using namespace brvl_shiftwelleq;

namespace
{
juce::MemoryBlock stateOf (juce::AudioProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

// Gain of a steady sine at `frequency` through the processor (after 0.2 s).
double sineGain (ShiftwellEQAudioProcessor& p, double frequency, double rate = 48000.0)
{
    p.prepareToPlay (rate, 32);
    std::vector<float> left (19200), right (19200);
    for (size_t i = 0; i < left.size(); ++i)
        left[i] = right[i] = 0.05f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * frequency * (double) i / rate);
    const auto in = left;
    runBlocks (p, left, right);
    return brimvale::test::rmsOf (left, 9600, 19200) / brimvale::test::rmsOf (in, 9600, 19200);
}

void setBand (juce::AudioProcessor& p, int band, std::initializer_list<std::pair<const char*, float>> values)
{
    for (auto& [base, v] : values)
        setPlain (p, bandParamId (base, band), v);
}
} // namespace

TEST (ShiftwellEQ, RegistersItsCardProcessorStageModulesAndSplit)
{
    int found = 0;
    for (const auto& entry : getModuleRegistry())
        if (entry.info.id.startsWith ("plugin.shiftwelleq"))
        {
            ++found;
            EXPECT_EQ (validateModuleInfo (entry.info), juce::String()) << entry.info.id;
            EXPECT_EQ (entry.info.colour, 0xff00b3b3u) << entry.info.id;
        }
    EXPECT_EQ (found, 3);
    const auto* card = findModuleType (getModuleRegistry(), "plugin.shiftwelleq");
    const auto* band = findModuleType (getModuleRegistry(), "plugin.shiftwelleq.band");
    const auto* output = findModuleType (getModuleRegistry(), "plugin.shiftwelleq.output");
    ASSERT_TRUE (card != nullptr && band != nullptr && output != nullptr);
    EXPECT_EQ (band->info.name, "ShiftwellEQ - Band");
    EXPECT_EQ (output->info.name, "ShiftwellEQ - Output");
    EXPECT_EQ (band->info.sortOrder, 400);
    EXPECT_EQ (output->info.sortOrder, 401);
    EXPECT_EQ (band->info.category, 2);
    EXPECT_EQ (output->info.category, 4);
    EXPECT_TRUE (card->info.description.startsWith ("Seven bell filters, each morphing"));
    EXPECT_EQ (brimvale::plugins::getHostedImporterMap().count ("shiftwelleq"), 1u);

    auto processor = brimvale::plugins::createHostedProcessor ("shiftwelleq", 48000.0);
    ASSERT_NE (dynamic_cast<ShiftwellEQAudioProcessor*> (processor.get()), nullptr);
    EXPECT_EQ (processor->getName(), "ShiftwellEQ");
    EXPECT_EQ (processor->getParameters().size(), 57);
    EXPECT_EQ (findParameter (*processor, "q_6")->getName (64), "Q 7");
    // The default Speed lies below its range: every band starts held.
    EXPECT_FLOAT_EQ (plainValue (*processor, "speed_0"), 0.00001f);
}

TEST (ShiftwellEQ, ShapesTable)
{
    struct Case
    {
        int shape;
        double phase;
        float expected;
    };
    const Case cases[] = {
        { sine, 0.0, 0.0f },     { sine, 0.5, 1.0f },      { sine, 0.25, 0.5f },     { triangle, 0.25, 0.5f },
        { triangle, 0.75, 0.5f }, { rampUp, 0.3, 0.3f },    { rampDown, 0.3, 0.7f },  { square, 0.49, 0.0f },
        { square, 0.5, 1.0f },   { 9, 0.5, 1.0f }, // an index outside the shapes is a sine
    };
    for (const auto& c : cases)
    {
        RandomSpots spots;
        EXPECT_NEAR (shapePosition (c.phase, c.shape, spots, nullptr), c.expected, 1e-6f) << c.shape << " " << c.phase;
    }

    // Tanh never reaches the ends.
    float lo = 1.0f, hi = 0.0f;
    RandomSpots spots;
    for (int i = 0; i < 10000; ++i)
    {
        const float v = shapePosition (i / 10000.0, tanhShape, spots, nullptr);
        lo = std::min (lo, v);
        hi = std::max (hi, v);
    }
    EXPECT_NEAR (lo, 0.0474f, 1e-4f);
    EXPECT_NEAR (hi, 0.9526f, 1e-4f);

    // Random: the first cycle glides from 0 to a spot, each wrap from the last
    // spot to a new one, over the first 5 %; the display never draws.
    brimvale::Lcg48 draws (7);
    RandomSpots r;
    r.to = 0.8f;
    EXPECT_FLOAT_EQ (shapePosition (0.0, randomShape, r, &draws), 0.0f);
    EXPECT_NEAR (shapePosition (0.025, randomShape, r, &draws), 0.4f, 1e-5f);
    EXPECT_FLOAT_EQ (shapePosition (0.5, randomShape, r, &draws), 0.8f);
    const auto before = r;
    EXPECT_FLOAT_EQ (shapePosition (0.01, randomShape, r, nullptr), shapePosition (0.01, randomShape, r, nullptr));
    EXPECT_EQ (r.to, before.to);
    shapePosition (0.01, randomShape, r, &draws); // wrapped
    EXPECT_FLOAT_EQ (r.from, 0.8f);
    EXPECT_NE (r.to, 0.8f);
    EXPECT_FLOAT_EQ (shapePosition (0.0, randomShape, r, nullptr), 0.8f);
}

TEST (ShiftwellEQ, ProcessorBellsTable)
{
    // Defaults: every sample through unchanged, beyond +-1 clipped.
    {
        ShiftwellEQAudioProcessor p;
        p.prepareToPlay (48000.0, 32);
        juce::Random random (5);
        std::vector<float> left (4096), right (4096);
        for (size_t i = 0; i < left.size(); ++i)
        {
            left[i] = random.nextFloat() * 2.4f - 1.2f;
            right[i] = random.nextFloat() - 0.5f;
        }
        const auto inL = left, inR = right;
        runBlocks (p, left, right);
        for (size_t i = 0; i < left.size(); ++i)
        {
            ASSERT_EQ (left[i], juce::jlimit (-1.0f, 1.0f, inL[i])) << i;
            ASSERT_EQ (right[i], inR[i]) << i;
        }
    }

    // 50 % of 100 -> 1100 Hz at level 4: a bell at 600 Hz, the highest of its
    // neighbours, four times the level there.
    {
        ShiftwellEQAudioProcessor p;
        setBand (p, 2, { { "start_freq", 100.0f }, { "end_freq", 1100.0f }, { "start_vol", 4.0f }, { "end_vol", 4.0f },
                         { "pos", 50.0f } });
        const double at600 = sineGain (p, 600.0);
        EXPECT_NEAR (p.getDesignedBell (2).frequency, 600.0f, 1e-3f);
        EXPECT_NEAR (at600, 4.0, 0.05);
        for (double f : { 450.0, 520.0, 680.0, 800.0 })
            EXPECT_LT (sineGain (p, f), at600 - 0.05) << f;
    }

    struct Limit
    {
        double rate;
        float endFreq, expected;
    };
    for (const auto& c : { Limit { 32000.0, 20000.0f, 15680.0f }, Limit { 44100.0, 20000.0f, 20000.0f },
                           Limit { 48000.0, 5.0f, 20.0f } })
    {
        ShiftwellEQAudioProcessor p;
        setBand (p, 0, { { "end_freq", c.endFreq }, { "pos", 100.0f } });
        sineGain (p, 100.0, c.rate);
        EXPECT_FLOAT_EQ (p.getDesignedBell (0).frequency, c.expected) << c.rate;
    }

    // Wet Only with every band flat leaves nothing at all.
    {
        ShiftwellEQAudioProcessor p;
        setPlain (p, "wet_only", 1.0f);
        p.prepareToPlay (48000.0, 32);
        std::vector<float> left (2048), right (2048);
        for (size_t i = 0; i < left.size(); ++i)
            left[i] = right[i] = 0.5f * std::sin (0.03f * (float) i);
        runBlocks (p, left, right);
        EXPECT_EQ (brimvale::test::peakOf (left), 0.0f);
        EXPECT_EQ (brimvale::test::peakOf (right), 0.0f);
    }
}

TEST (ShiftwellEQ, SpeedClockTable)
{
    // One millisecond is still held; a little more runs.
    for (auto [speed, runs] : { std::pair { 0.001f, false }, { 0.0011f, true }, { 0.00001f, false } })
    {
        ShiftwellEQAudioProcessor p;
        setBand (p, 0, { { "speed", speed } });
        p.prepareToPlay (48000.0, 32);
        std::vector<float> l (64), r (64);
        runBlocks (p, l, r);
        EXPECT_EQ (p.getBandPhase (0) != 0.0, runs) << speed;
    }

    // At 22.05 kHz a 32-sample block at 1.1 ms is more than a cycle: ten
    // seconds keep the phase in [0, 1) all the same, in the processor and in
    // the band module.
    ShiftwellEQAudioProcessor p;
    setBand (p, 0, { { "speed", 0.0011f }, { "waveform", (float) rampUp } });
    p.prepareToPlay (22050.0, 32);
    juce::AudioBuffer<float> buffer (2, 32);
    juce::MidiBuffer midi;
    auto band = createModule (getModuleRegistry(), "plugin.shiftwelleq.band");
    auto* module = dynamic_cast<ShiftwellEQBandModule*> (band.get());
    ASSERT_NE (module, nullptr);
    module->setParameter ("speed", 0.0011f);
    module->prepare (22050.0);
    StereoFrame in[1] = { { 0.1f, 0.1f } }, out[2];
    for (int block = 0; block < 22050 * 10 / 32; ++block)
    {
        buffer.clear();
        p.processBlock (buffer, midi);
        const double phase = p.getBandPhase (0);
        ASSERT_TRUE (phase >= 0.0 && phase < 1.0) << block;
        for (int i = 0; i < 32; ++i)
            module->process (in, out);
        ASSERT_TRUE (module->getPhase() >= 0.0 && module->getPhase() < 1.0) << block;
    }
}

TEST (ShiftwellEQ, MonoLayoutNonFiniteInputAndRandomize)
{
    // Mono: channel 0 alone, filtered.
    {
        ShiftwellEQAudioProcessor p;
        ASSERT_TRUE (p.setBusesLayout (monoLayout()));
        setBand (p, 0, { { "start_vol", 4.0f } });
        p.prepareToPlay (48000.0, 32);
        juce::AudioBuffer<float> buffer (1, 32);
        juce::MidiBuffer midi;
        double energy = 0.0;
        for (int b = 0; b < 200; ++b)
        {
            for (int i = 0; i < 32; ++i)
                buffer.setSample (0, i, 0.05f * std::sin (2.0f * 3.14159265f * 1000.0f * (float) (b * 32 + i) / 48000.0f));
            p.processBlock (buffer, midi);
            if (b >= 100)
                for (int i = 0; i < 32; ++i)
                    energy += buffer.getSample (0, i) * buffer.getSample (0, i);
        }
        EXPECT_NEAR (std::sqrt (energy / 3200.0) / (0.05 / std::sqrt (2.0)), 4.0, 0.1);
    }

    // One NaN sample does not latch the bells: the next block sounds again.
    {
        ShiftwellEQAudioProcessor p;
        setBand (p, 0, { { "start_vol", 3.0f } });
        p.prepareToPlay (48000.0, 32);
        std::vector<float> left (1024), right (1024);
        for (size_t i = 0; i < left.size(); ++i)
            left[i] = right[i] = 0.3f * std::sin (0.1f * (float) i);
        left[40] = std::numeric_limits<float>::quiet_NaN();
        runBlocks (p, left, right);
        for (float v : left)
            ASSERT_TRUE (std::isfinite (v));
        EXPECT_GT (brimvale::test::rmsOf (left, 512, 1024), 0.1);
    }

    // RANDOMIZE: values within their draws, never the Random shape, Wet Only kept.
    ShiftwellEQAudioProcessor p;
    setPlain (p, "wet_only", 1.0f);
    for (int round = 0; round < 20; ++round)
    {
        p.randomizeParameters();
        for (int b = 0; b < numBands; ++b)
        {
            const int shape = (int) plainValue (p, bandParamId ("waveform", b));
            ASSERT_TRUE (shape >= 0 && shape < randomShape) << shape;
            const float start = plainValue (p, bandParamId ("start_freq", b));
            ASSERT_TRUE (start >= 20.0f && start <= 400.0f) << start;
            const float speed = plainValue (p, bandParamId ("speed", b));
            ASSERT_TRUE (speed >= 0.1f && speed <= 5.0f) << speed;
        }
    }
    EXPECT_EQ (plainValue (p, "wet_only"), 1.0f);
}

TEST (ShiftwellEQ, StateRoundTripsAndHostileStatesChangeNothing)
{
    ShiftwellEQAudioProcessor p;
    setBand (p, 3, { { "start_freq", 321.0f }, { "speed", 2.5f }, { "waveform", 4.0f } });
    setPlain (p, "wet_only", 1.0f);
    const auto saved = stateOf (p);
    ShiftwellEQAudioProcessor q;
    q.setStateInformation (saved.getData(), (int) saved.getSize());
    EXPECT_EQ (stateOf (q), saved);
    EXPECT_FLOAT_EQ (plainValue (q, "start_freq_3"), 321.0f);

    const auto xmlText = [] (const juce::String& root, const juce::String& value) {
        juce::XmlElement xml (root);
        auto* child = xml.createNewChildElement ("PARAM");
        child->setAttribute ("id", "start_freq_3");
        child->setAttribute ("value", value);
        juce::MemoryBlock block;
        juce::AudioProcessor::copyXmlToBinary (xml, block);
        return block;
    };
    // Blocks that are no state of ours change nothing. A state naming only
    // start_freq_3 with a value that is no number keeps what it holds, and,
    // as any state replacing the tree, gives every parameter it leaves out
    // its default.
    juce::MemoryBlock truncated (saved.getData(), saved.getSize() / 2);
    const juce::MemoryBlock foreign[] = { xmlText ("PARAMS", "500"), truncated, juce::MemoryBlock ("VC2!", 4),
                                          juce::MemoryBlock() };
    for (const auto& h : foreign)
    {
        q.setStateInformation (h.getData(), (int) h.getSize());
        EXPECT_EQ (brimvale::test::playedState (stateOf (q)), brimvale::test::playedState (saved));
    }
    for (const char* text : { "nan", "inf" })
    {
        q.setStateInformation (saved.getData(), (int) saved.getSize());
        const auto h = xmlText ("Parameters", text);
        q.setStateInformation (h.getData(), (int) h.getSize());
        for (auto* parameter : q.getParameters())
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
                EXPECT_FLOAT_EQ (ranged->getValue(), ranged->paramID == "start_freq_3" ? findParameter (p, "start_freq_3")->getValue()
                                                                                       : ranged->getDefaultValue())
                    << text << " " << ranged->paramID;
    }
    q.setStateInformation (saved.getData(), (int) saved.getSize());

    // Typed "nan" keeps the value; a typed number is taken.
    auto* start = findParameter (q, "start_freq_3");
    EXPECT_FLOAT_EQ (start->convertFrom0to1 (start->getValueForText ("nan")), 321.0f);
    EXPECT_FLOAT_EQ (start->convertFrom0to1 (start->getValueForText ("440")), 440.0f);
}

// Typed into a value box, a text reads as its leading number, as JUCE reads
// it (none reads 0, which the range lifts to its start; an infinity is held
// to the range's end); only a text that reads as not a number keeps the value.
TEST (ShiftwellEQ, TypedValuesReadAsTheirLeadingNumber)
{
    struct Case
    {
        const char* id;
        const char* text;
        float expected; // NAN: the value held (Start Freq 321, Q 7, Position 40)
    };
    for (const auto& c : { Case { "start_freq_2", "440 Hz", 440.0f }, Case { "q_2", "12.5 wide", 12.5f },
                           Case { "start_freq_2", "abc", 20.0f }, Case { "pos_2", "", 0.0f },
                           Case { "start_freq_2", "nan", NAN }, Case { "q_2", "inf", 100.0f },
                           Case { "pos_2", "1e39", 100.0f }, Case { "start_freq_2", "-inf", 20.0f } })
    {
        SCOPED_TRACE (juce::String (c.id) + " '" + c.text + "'");
        ShiftwellEQAudioProcessor p;
        setBand (p, 2, { { "start_freq", 321.0f }, { "q", 7.0f }, { "pos", 40.0f } });
        auto* parameter = findParameter (p, c.id);
        const float typed = parameter->convertFrom0to1 (parameter->getValueForText (c.text));
        EXPECT_NEAR (typed, std::isnan (c.expected) ? parameter->convertFrom0to1 (parameter->getValue()) : c.expected,
                     1e-3f);
    }
}

TEST (ShiftwellEQ, SevenBellsInSeriesSoundAtTheirHeldPositions)
{
    // Manual bands: each sounds at the frequency and level Position puts it
    // at, linear in Hz and in gain between start and end, with its own Q; the
    // tone's level is the product of the seven bells, and Wet Only leaves
    // that less the dry signal.
    struct Band
    {
        int index;
        float startFreq, endFreq, startVol, endVol, q, pos;
    };
    const Band bands[] = {
        { 0, 100.0f, 300.0f, 2.0f, 6.0f, 4.0f, 50.0f },     // 200 Hz at 4
        { 3, 1000.0f, 5000.0f, 0.25f, 1.0f, 0.7f, 25.0f },  // 2000 Hz at 0.4375
        { 6, 6000.0f, 8000.0f, 3.0f, 3.0f, 20.0f, 100.0f }, // 8000 Hz at 3
    };
    struct Sounding
    {
        double freq, gain, q;
    };
    const Sounding sounding[] = { { 200.0, 4.0, 4.0 }, { 2000.0, 0.4375, 0.7 }, { 8000.0, 3.0, 20.0 } };
    constexpr double rate = 48000.0;
    for (bool wetOnly : { false, true })
        for (double probe : { 200.0, 150.0, 260.0, 700.0, 2000.0, 3100.0, 7800.0, 8000.0 })
        {
            ShiftwellEQAudioProcessor p;
            setPlain (p, "wet_only", wetOnly ? 1.0f : 0.0f);
            for (const auto& b : bands)
                setBand (p, b.index, { { "start_freq", b.startFreq }, { "end_freq", b.endFreq }, { "start_vol", b.startVol },
                                       { "end_vol", b.endVol }, { "q", b.q }, { "pos", b.pos } });
            std::complex<double> h (1.0, 0.0);
            for (const auto& s : sounding)
                h *= brimvale::test::peakingBell (s.freq, s.q, s.gain, probe, rate);
            const double expected = std::abs (wetOnly ? h - 1.0 : h);
            EXPECT_NEAR (sineGain (p, probe, rate), expected, 0.01 + 0.02 * expected) << probe << " Hz, wet only " << wetOnly;
        }
}

TEST (ShiftwellEQ, ARunningBandSweepsItsLevelInItsShape)
{
    // A 1 kHz bell whose level runs from 1 to 3 in a 2 s cycle: the level of
    // a 1 kHz tone a given time in is 1 + 2 m, m the shape at that phase.
    struct Case
    {
        int shape;
        double seconds, m;
    };
    const Case cases[] = {
        { sine, 0.5, 0.5 },      { sine, 1.0, 1.0 },       { sine, 1.7, (1.0 - std::cos (juce::MathConstants<double>::twoPi * 0.85)) * 0.5 },
        { triangle, 0.5, 0.5 },  { triangle, 1.5, 0.5 },   { rampUp, 0.5, 0.25 },
        { rampUp, 1.5, 0.75 },   { rampDown, 0.5, 0.75 },  { square, 0.5, 0.0 },
        { square, 1.5, 1.0 },    { tanhShape, 0.5, (std::tanh (1.5) + 1.0) * 0.5 },
        { tanhShape, 1.5, (std::tanh (-1.5) + 1.0) * 0.5 },
    };
    constexpr double rate = 48000.0;
    for (const auto& c : cases)
    {
        ShiftwellEQAudioProcessor p;
        setBand (p, 1, { { "start_freq", 1000.0f }, { "end_freq", 1000.0f }, { "start_vol", 1.0f }, { "end_vol", 3.0f },
                         { "speed", 2.0f }, { "waveform", (float) c.shape } });
        p.prepareToPlay (rate, 32);
        auto left = brimvale::test::sineTone (1000.0, rate, 48000 * 2, 0.1f), right = left;
        runBlocks (p, left, right);
        const auto centre = (size_t) (c.seconds * rate);
        const double level = brimvale::test::rmsOf (left, centre - 240, centre + 240) / (0.1 / std::sqrt (2.0));
        EXPECT_NEAR (level, 1.0 + 2.0 * c.m, 0.06) << c.shape << " at " << c.seconds << " s";
    }
}

//==============================================================================
TEST (ShiftwellEQModules, BandAndOutputFollowTheirLaws)
{
    const auto makeBand = [] {
        auto made = createModule (getModuleRegistry(), "plugin.shiftwelleq.band");
        made->prepare (48000.0);
        return made;
    };
    StereoFrame out[2];

    // Defaults: the audio through unchanged, Morph Out 0.
    {
        auto band = makeBand();
        juce::Random random (2);
        for (int i = 0; i < 2000; ++i)
        {
            StereoFrame in[1] = { { random.nextFloat() - 0.5f, random.nextFloat() - 0.5f } };
            band->process (in, out);
            ASSERT_EQ (out[0].left, in[0].left);
            ASSERT_EQ (out[0].right, in[0].right);
            ASSERT_EQ (out[1].left, 0.0f);
        }
    }
    // Held at Position 100: Morph Out 1.
    {
        auto band = makeBand();
        band->setParameter ("pos", 100.0f);
        StereoFrame in[1] = { { 0.0f, 0.0f } };
        band->process (in, out);
        EXPECT_EQ (out[1].left, 1.0f);
        EXPECT_EQ (out[1].right, 1.0f);
    }
    // Running (Ramp Up over 0.1 s): Morph Out moves in 32-sample steps.
    {
        auto band = makeBand();
        band->setParameter ("speed", 0.1f);
        band->setParameter ("waveform", (float) rampUp);
        StereoFrame in[1] = { { 0.0f, 0.0f } };
        std::vector<float> morph;
        for (int i = 0; i < 320; ++i)
        {
            band->process (in, out);
            morph.push_back (out[1].left);
        }
        EXPECT_NEAR (morph[0], 32.0f / 4800.0f, 1e-6f);
        for (int i = 1; i < 320; ++i)
            ASSERT_EQ (morph[(size_t) i] != morph[(size_t) i - 1], i % 32 == 0) << i;
        EXPECT_NEAR (morph[319], 320.0f / 4800.0f, 1e-6f);
    }

    // Output: Wet Only takes Dry In away; both ways the result is limited.
    auto output = createModule (getModuleRegistry(), "plugin.shiftwelleq.output");
    output->prepare (48000.0);
    StereoFrame in[2] = { { 1.5f, -0.2f }, { 0.25f, -2.0f } };
    output->process (in, out);
    EXPECT_EQ (out[0].left, 1.0f);
    EXPECT_EQ (out[0].right, -0.2f);
    output->setParameter ("wet_only", 1.0f);
    output->process (in, out);
    EXPECT_EQ (out[0].left, 1.0f);
    EXPECT_EQ (out[0].right, 1.0f);
}

TEST (ShiftwellEQModules, SplitPlacesSevenBandsInSeriesBeforeTheOutput)
{
    BrimvaleZuzaderAudioProcessor patch;
    ShiftwellEQAudioProcessor hosted;
    setBand (hosted, 5, { { "start_freq", 250.0f }, { "speed", 3.0f }, { "waveform", 6.0f }, { "q", 7.0f } });
    setPlain (hosted, "wet_only", 1.0f);
    const auto ports = buildModulesFromHostedInstance (patch, hosted, { 100, 100 });
    EXPECT_EQ (ports.name, "ShiftwellEQ");
    ASSERT_EQ (ports.audioIns.size(), 2u);
    ASSERT_EQ (ports.audioOuts.size(), 1u);
    EXPECT_EQ (ports.audioIns[1].portId, "dryIn");

    std::vector<juce::Point<int>> bands;
    juce::Point<int> outputAt;
    for (int id : patch.getModuleIds())
    {
        auto* instance = patch.findModule (id);
        if (instance->info->id == "plugin.shiftwelleq.band")
            bands.push_back ({ instance->x, instance->y });
        else if (instance->info->id == "plugin.shiftwelleq.output")
        {
            outputAt = { instance->x, instance->y };
            EXPECT_EQ (instance->module->getParamValue (0), 1.0f);
        }
    }
    const std::vector<juce::Point<int>> expected { { 100, 100 }, { 400, 100 }, { 700, 100 }, { 1000, 100 },
                                                   { 100, 400 }, { 400, 400 }, { 700, 400 } };
    EXPECT_EQ (bands, expected);
    EXPECT_EQ (outputAt, juce::Point<int> (1300, 400));

    auto* sixth = patch.findModule (ports.audioIns[0].moduleId + 5);
    ASSERT_NE (sixth, nullptr);
    const auto value = [&] (const char* id) { return sixth->module->getParamValue (sixth->module->findParamIndex (id)); };
    EXPECT_FLOAT_EQ (value ("start_freq"), 250.0f);
    EXPECT_FLOAT_EQ (value ("speed"), 3.0f);
    EXPECT_FLOAT_EQ (value ("waveform"), 6.0f);
    EXPECT_FLOAT_EQ (value ("q"), 7.0f);
    EXPECT_EQ (patch.cables.size(), 7u);
}

//==============================================================================
// The example through the render command, strict: the A4 comes through
// unchanged, 32 samples late; a bell at 600 Hz level 4 lifts the A4 by the
// bell's own level at 440 Hz.
TEST (ShiftwellEQCard, ExampleRendersTheA4ThirtyTwoSamplesLate)
{
    auto card = createModule (getModuleRegistry(), "plugin.shiftwelleq");
    card->prepare (48000.0);
    EXPECT_EQ (card->getLatencySamples(), 32);

    const auto example = exampleFile ("shiftwelleq-card.brim");
    const auto r = renderWithAndWithoutCard (example, "plugin.shiftwelleq");
    ASSERT_EQ (r.wet.error, juce::String());
    ASSERT_EQ (r.dry.error, juce::String());
    const std::vector<float> note (r.dry.left.begin(), r.dry.left.begin() + 24000);
    EXPECT_NEAR (brimvale::test::zeroCrossingFrequency (note, 48000.0, 2400), 440.0, 2.0);
    ASSERT_GT (brimvale::test::rmsOf (r.dry.left, 0, 24000), 0.05);
    for (size_t i = 0; i < 32; ++i)
        ASSERT_EQ (r.wet.left[i], 0.0f) << i;
    for (size_t i = 32; i < std::min (r.wet.left.size(), r.dry.left.size()); ++i)
        ASSERT_EQ (r.wet.left[i], r.dry.left[i - 32]) << i;

    const auto bell = renderWithAndWithoutCard (example, "plugin.shiftwelleq", [] (juce::AudioProcessor& p) {
        setBand (p, 0, { { "start_freq", 100.0f }, { "end_freq", 1100.0f }, { "start_vol", 4.0f }, { "end_vol", 4.0f },
                         { "pos", 50.0f } });
    });
    ASSERT_EQ (bell.wet.error, juce::String());
    const auto design = designBell (48000.0, BellSetting { 600.0f, 4.0f, 1.0f });
    const double expected = std::abs (design.response (2.0 * juce::MathConstants<double>::pi * 440.0 / 48000.0));
    const double gain = brimvale::test::rmsOf (bell.wet.left, 4832, 19232) / brimvale::test::rmsOf (bell.dry.left, 4800, 19200);
    EXPECT_NEAR (gain, expected, 0.03 * expected);
    EXPECT_GT (gain, 2.0);
}
