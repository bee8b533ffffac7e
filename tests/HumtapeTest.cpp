// Humtape: its registrations, the processor's hum, hiss and tape path, the
// tone roll, the hum, noise and tape-in modules, the split, and the card on
// silence through the render.

#include "CharacterEffectsTestSupport.h"
#include "SignalTestSupport.h"
#include "engine/ModuleRegistry.h"
#include "hosted/humtape/HumtapeModules.h"
#include "hosted/humtape/HumtapeProcessor.h"

using namespace CharacterEffectsTest;
using brvl_humtape::HumtapeAudioProcessor;

TEST (Humtape, RegistersItsCardStageModulesAndSplit)
{
    const std::pair<const char*, const char*> types[] = { { "plugin.humtape", "Humtape" },
                                                          { "plugin.humtape.hum", "Humtape - Hum" },
                                                          { "plugin.humtape.noise", "Humtape - Tape Noise" },
                                                          { "plugin.humtape.tapein", "Humtape - Tape In" } };
    for (auto& [id, name] : types)
    {
        const auto* entry = findModuleType (getModuleRegistry(), id);
        ASSERT_NE (entry, nullptr) << id;
        EXPECT_EQ (validateModuleInfo (entry->info), juce::String()) << id;
        EXPECT_EQ (entry->info.name, name);
        EXPECT_EQ (entry->info.colour, 0xffd98c4au);
    }
    EXPECT_EQ (brimvale::plugins::getHostedImporterMap().count ("humtape"), 1u);
    HumtapeAudioProcessor p;
    EXPECT_EQ (p.getParameters().size(), 48);
    auto* h1 = findParameter (p, "h1");
    EXPECT_NEAR (h1->getDefaultValue(), 0.84437f, 1e-5f);
}

// Typed into a value box, a text reads as its leading number (none reads 0);
// one that reads as no finite number keeps the value.
TEST (Humtape, TypedValuesReadAsTheirLeadingNumber)
{
    HumtapeAudioProcessor p;
    auto* humVol = findParameter (p, "humVol");
    humVol->setValueNotifyingHost (humVol->convertTo0to1 (1.5f));
    struct Typed
    {
        const char* text;
        float expected;
    };
    for (const auto& t : { Typed { "0.75 x", 0.75f }, Typed { "loud", 0.0f }, Typed { "", 0.0f },
                           Typed { "nan", 1.5f }, Typed { "inf", 2.0f }, Typed { "1e999", 2.0f }, Typed { "-inf", 0.0f } })
        EXPECT_NEAR (humVol->convertFrom0to1 (humVol->getValueForText (t.text)), t.expected, 1e-3f) << t.text;
}

TEST (Humtape, HumHarmonicsHissAndMixOnSilence)
{
    struct Case
    {
        const char* what;
        int freqMode;
        float mix;
        double base;
    };
    for (const auto& c : { Case { "50 Hz", 0, 0.5f, 50.0 }, Case { "60 Hz", 1, 0.5f, 60.0 } })
    {
        SCOPED_TRACE (c.what);
        HumtapeAudioProcessor p;
        setPlain (p, "freqMode", (float) c.freqMode);
        setPlain (p, "mix", c.mix);
        setPlain (p, "humDrift", 0.0f);
        setPlain (p, "noiseVol", 0.0f);
        p.prepareToPlay (48000.0, 32);
        std::vector<float> left (48000, 0.0f), right (48000, 0.0f);
        runBlocks (p, left, right);
        const float levels[6] = { 0.569f, 0.091f, 0.411f, 0.131f, 0.084f, 0.02f };
        for (int k = 0; k < 6; ++k)
        {
            // mix x 0.4 x humVol x level x the centre pan's sqrt (1/2).
            const double expected = 0.5 * 0.4 * 0.5 * levels[k] * std::sqrt (0.5);
            EXPECT_NEAR (brimvale::test::toneAmplitude (left, c.base * (k + 1), 48000.0), expected, 0.02 * expected + 1e-5)
                << k;
        }
        EXPECT_LT (brimvale::test::toneAmplitude (left, c.base * 1.5, 48000.0), 1e-4);
    }

    // mix 0 removes hum and hiss; the hiss alone is noise on both sides.
    HumtapeAudioProcessor quiet;
    setPlain (quiet, "mix", 0.0f);
    quiet.prepareToPlay (48000.0, 32);
    std::vector<float> l (4800, 0.0f), r (4800, 0.0f);
    runBlocks (quiet, l, r);
    EXPECT_EQ (brimvale::test::peakOf (l), 0.0f);

    HumtapeAudioProcessor hiss;
    setPlain (hiss, "humVol", 0.0f);
    hiss.prepareToPlay (48000.0, 32);
    std::vector<float> hl (48000, 0.0f), hr (48000, 0.0f);
    runBlocks (hiss, hl, hr);
    EXPECT_GT (brimvale::test::rmsOf (hl, 0, hl.size()), 1e-4);
    EXPECT_GT (brimvale::test::rmsOf (hr, 0, hr.size()), 1e-5);
    EXPECT_NE (hl, hr);
}

TEST (Humtape, TapePathSaturationAndLineTable)
{
    // The delay read: 2 at least, the line length - 2 at most, linear between.
    std::vector<float> line (2400);
    for (size_t i = 0; i < line.size(); ++i)
        line[i] = (float) i;
    const int w = 1000;
    struct Case
    {
        double delay;
        float expected;
    };
    for (const auto& c : { Case { -10.0, 998.0f }, Case { 2.0, 998.0f }, Case { 30.0, 970.0f },
                           Case { 10.5, 989.5f }, Case { 5000.0, 1002.0f },
                           Case { std::numeric_limits<double>::quiet_NaN(), 998.0f } })
        EXPECT_FLOAT_EQ (brvl_humtape::readTapeLine (line, w, c.delay), c.expected) << c.delay;
    EXPECT_EQ (brvl_humtape::tapeLineLength (44100.0), 2205);
    EXPECT_EQ (brvl_humtape::tapeLineLength (48000.0), 2400);
    EXPECT_EQ (brvl_humtape::tapeLineLength (10.0), 8);

    // Saturation 4 on a constant: tanh (4y) / 2; 1.001 is none; the defaults
    // make the tape path the identity.
    for (const auto& [sat, expected] : { std::pair<float, float> { 4.0f, std::tanh (4.0f * 0.2f) / 2.0f },
                                         { 1.001f, 0.2f }, { 1.0f, 0.2f } })
    {
        HumtapeAudioProcessor p;
        setPlain (p, "mix", 0.0f);
        setPlain (p, "saturation", sat);
        p.prepareToPlay (48000.0, 32);
        std::vector<float> l (64, 0.2f), r (64, 0.2f);
        runBlocks (p, l, r);
        EXPECT_NEAR (l[40], expected, 1e-6f) << sat;
    }

    // Drift on: the input comes out late by 2 .. 30 samples.
    HumtapeAudioProcessor p;
    setPlain (p, "mix", 0.0f);
    setPlain (p, "inputDrift", 1.0f);
    setPlain (p, "inputDriftRate", 5.0f);
    p.prepareToPlay (48000.0, 32);
    std::vector<float> l (9600, 0.0f), r (9600, 0.0f);
    for (size_t i = 0; i < l.size(); i += 400)
        l[i] = 1.0f;
    auto out = l;
    runBlocks (p, out, r);
    int shortest = 1000, longest = 0;
    for (size_t i = 0; i < l.size(); i += 400)
    {
        int at = -1;
        for (size_t j = i; j < std::min (l.size(), i + 100) && at < 0; ++j)
            if (out[j] > 0.25f)
                at = (int) (j - i);
        ASSERT_GE (at, 0) << i;
        shortest = std::min (shortest, at);
        longest = std::max (longest, at);
    }
    EXPECT_EQ (shortest, 2);
    EXPECT_GE (longest, 28);
    EXPECT_LE (longest, 30);
}

TEST (Humtape, ToneRollAndNoiseBellLimits)
{
    // A fixed roll: one landing on the default would not count as rolled.
    brvl_humtape::threadRandom().setSeed (1);
    HumtapeAudioProcessor p;
    p.prepareToPlay (48000.0, 32);
    std::vector<float> defaults;
    for (auto* parameter : p.getParameters())
        defaults.push_back (parameter->getValue());
    EXPECT_TRUE (p.toggleRandomTone());
    EXPECT_NE (findParameter (p, "h1")->getValue(), defaults[9]);
    EXPECT_FALSE (p.toggleRandomTone());
    int i = 0;
    for (auto* parameter : p.getParameters())
        EXPECT_EQ (parameter->getValue(), defaults[(size_t) i++]);

    // At 32 kHz a band set to 20 kHz is designed at 15680 Hz.
    const auto at32 = brvl_humtape::designNoiseBell (32000.0, 20000.0f, 6.0f, 1.0f);
    const auto expected = brimvale::filtermath::peakCoefficients (32000.0, 15680.0, 1.0, std::pow (10.0, 0.3));
    EXPECT_EQ (at32.b0, expected.b0);
    EXPECT_EQ (at32.a1, expected.a1);
    EXPECT_EQ (at32.a2, expected.a2);
    const auto at44 = brvl_humtape::designNoiseBell (44100.0, 20000.0f, 6.0f, 1.0f);
    const auto full = brimvale::filtermath::peakCoefficients (44100.0, 20000.0, 1.0, std::pow (10.0, 0.3));
    EXPECT_EQ (at44.a1, full.a1);

    auto made = createModule (getModuleRegistry(), "plugin.humtape.noise");
    auto* noise = dynamic_cast<brvl_humtape::HumtapeNoiseModule*> (made.get());
    noise->setParameter ("eqFreq3", 20000.0f);
    noise->prepare (32000.0);
    StereoFrame in[1] = {}, out[1];
    noise->process (in, out);
    const auto moduleBand = noise->getBand (2);
    const auto wanted = brimvale::filtermath::peakCoefficients (32000.0, 15680.0, 1.2, 1.0);
    EXPECT_EQ (moduleBand.b0, wanted.b0);
    EXPECT_EQ (moduleBand.a1, wanted.a1);
}

TEST (Humtape, StageModulesRollRestoreAndSumAsTheCardDoes)
{
    brvl_humtape::threadRandom().setSeed (1);
    auto humMade = createModule (getModuleRegistry(), "plugin.humtape.hum");
    auto* hum = dynamic_cast<brvl_humtape::HumtapeHumModule*> (humMade.get());
    ASSERT_NE (hum, nullptr);
    hum->prepare (48000.0);
    hum->setParameter ("humDrift", 0.0f);
    std::vector<float> humOut (48000);
    StereoFrame in[2] = {}, out[1];
    for (auto& v : humOut)
    {
        hum->process (in, out);
        v = out[0].left;
    }
    // Full level: 0.4 x 0.5 x 0.569 x sqrt (1/2) at 50 Hz.
    EXPECT_NEAR (brimvale::test::toneAmplitude (humOut, 50.0, 48000.0), 0.4 * 0.5 * 0.569 * std::sqrt (0.5), 1e-3);
    EXPECT_FLOAT_EQ (hum->getHarmonicLevel (0), 0.569f);

    const float levels[6] = { 0.569f, 0.091f, 0.411f, 0.131f, 0.084f, 0.02f };
    hum->buttonPressed ("randTone");
    EXPECT_NE (hum->getKnobValue ("h1"), 0.569f);
    hum->buttonPressed ("randTone");
    for (int n = 1; n <= 6; ++n)
        EXPECT_EQ (hum->getKnobValue ("h" + juce::String (n)), levels[n - 1]);

    auto noiseMade = createModule (getModuleRegistry(), "plugin.humtape.noise");
    noiseMade->prepare (48000.0);
    noiseMade->buttonPressed ("randEq");
    EXPECT_NE (noiseMade->getKnobValue ("eqFreq1"), 20.0f);
    noiseMade->buttonPressed ("randEq");
    for (const auto& [id, v] : { std::pair<const char*, float> { "eqFreq1", 20.0f }, { "eqGain1", 17.4f },
                                 { "eqFreq2", 6200.0f }, { "eqGain2", -4.0f }, { "eqFreq3", 8000.0f },
                                 { "eqGain3", 0.0f }, { "eqQ1", 0.1f } })
        EXPECT_FLOAT_EQ (noiseMade->getKnobValue (id), v) << id;

    // Tape-in with nothing at Hum/Noise In: 0.967 of the tape path; lines of
    // at least 8 samples.
    auto tapeMade = createModule (getModuleRegistry(), "plugin.humtape.tapein");
    auto* tape = dynamic_cast<brvl_humtape::HumtapeTapeInModule*> (tapeMade.get());
    tape->prepare (100.0);
    EXPECT_EQ (tape->getLineLength(), 8);
    tape->prepare (48000.0);
    StereoFrame x[2] = { { 0.5f, -0.25f }, { 0.0f, 0.0f } };
    tape->process (x, out);
    EXPECT_FLOAT_EQ (out[0].left, 0.967f * 0.5f);
    EXPECT_FLOAT_EQ (out[0].right, 0.967f * -0.25f);
    StereoFrame h[2] = { { 0.0f, 0.0f }, { 1.0f, 1.0f } };
    tape->process (h, out);
    EXPECT_FLOAT_EQ (out[0].left, 0.033f);
}

TEST (Humtape, SplitPlacesThreeModulesAndTwoCablesIntoHumIn)
{
    BrimvaleZuzaderAudioProcessor patch;
    HumtapeAudioProcessor hosted;
    setPlain (hosted, "freqMode", 1.0f);
    setPlain (hosted, "noiseVol", 0.3f);
    setPlain (hosted, "mix", 0.2f);
    const auto ports = brvl_humtape::buildModulesFromHostedInstance (patch, hosted, { 100, 200 });
    EXPECT_EQ (ports.name, "Humtape");
    ASSERT_EQ (ports.audioIns.size(), 1u);
    ASSERT_EQ (ports.audioOuts.size(), 1u);
    EXPECT_EQ (ports.audioIns[0].moduleId, ports.audioOuts[0].moduleId);
    std::map<juce::String, int> byType;
    for (int id : patch.getModuleIds())
        byType[patch.findModule (id)->info->id] = id;
    ASSERT_EQ (byType.count ("plugin.humtape.hum"), 1u);
    const auto position = [&] (const char* type) {
        auto* m = patch.findModule (byType[type]);
        return juce::Point<int> (m->x, m->y);
    };
    EXPECT_EQ (position ("plugin.humtape.hum"), juce::Point<int> (100, 200));
    EXPECT_EQ (position ("plugin.humtape.noise"), juce::Point<int> (100, 960));
    EXPECT_EQ (position ("plugin.humtape.tapein"), juce::Point<int> (420, 500));
    EXPECT_EQ (ports.audioIns[0].moduleId, byType["plugin.humtape.tapein"]);
    int intoHumIn = 0;
    for (const auto& cable : patch.cables)
        if (cable.toModule == byType["plugin.humtape.tapein"] && cable.toSocket == "humIn")
            ++intoHumIn;
    EXPECT_EQ (intoHumIn, 2);
    EXPECT_EQ (patch.findModule (byType["plugin.humtape.hum"])->module->getKnobValue ("freqMode"), 1.0f);
    EXPECT_FLOAT_EQ (patch.findModule (byType["plugin.humtape.noise"])->module->getKnobValue ("noiseVol"), 0.3f);
    EXPECT_FLOAT_EQ (patch.findModule (byType["plugin.humtape.tapein"])->module->getKnobValue ("mix"), 0.2f);
}

// The example after the note: the card on silence hums at 50 .. 300 Hz with
// hiss above.
TEST (Humtape, CardOnSilenceHumsAndHissesThroughTheRender)
{
    const auto rendered = brimvale::test::renderHalfSecondOfA4 (exampleFile ("humtape-card.brim"), true, 1.5);
    ASSERT_EQ (rendered.error, juce::String());
    ASSERT_GE (rendered.left.size(), 72000u);
    EXPECT_NEAR (brimvale::test::zeroCrossingFrequency (
                     std::vector<float> (rendered.left.begin() + 2400, rendered.left.begin() + 21600), 48000.0),
                 440.0, 3.0);
    const std::vector<float> tail (rendered.left.begin() + 36000, rendered.left.begin() + 72000);
    for (int k = 1; k <= 6; ++k)
        EXPECT_GT (brimvale::test::toneAmplitude (tail, 50.0 * k, 48000.0), 1e-5) << k;
    // The hum stands far above the hiss between its harmonics. The hiss is seeded afresh for
    // every instance, so one bin of it varies by a factor of three from run to run: compare
    // with the mean over eight bins midway between the harmonics.
    double between = 0.0;
    for (int k = 0; k < 8; ++k)
        between += brimvale::test::toneAmplitude (tail, 75.0 + 50.0 * k, 48000.0) / 8.0;
    EXPECT_GT (brimvale::test::toneAmplitude (tail, 50.0, 48000.0), 20.0 * between);
    // Hiss: the sample-to-sample difference is far above what a 300 Hz hum gives.
    double diff = 0.0;
    for (size_t i = 1; i < tail.size(); ++i)
        diff += (double) (tail[i] - tail[i - 1]) * (tail[i] - tail[i - 1]);
    EXPECT_GT (std::sqrt (diff / (double) tail.size()), 1e-4);
    for (float v : rendered.left)
        ASSERT_TRUE (std::isfinite (v));
}

namespace
{
// The seed in [from, to] whose uniform draws, mapped to 2u - 1 and scaled,
// give `samples`; -1 when none does.
juce::int64 seedBehind (const std::vector<float>& samples, float scale, juce::int64 from, juce::int64 to)
{
    for (auto seed = from; seed <= to; ++seed)
    {
        juce::Random random (seed);
        bool same = true;
        for (float s : samples)
            same = same && std::abs ((2.0f * random.nextFloat() - 1.0f) * scale - s) < 1e-6f;
        if (same)
            return seed;
    }
    return -1;
}

// The first seed whose first uniform draw, mapped by `value`, lies within
// `tolerance` of `target`.
template <typename Map>
juce::int64 seedDrawing (Map value, float target, float tolerance)
{
    for (juce::int64 seed = 1; seed < 10000000; ++seed)
        if (std::abs (value (juce::Random (seed).nextFloat()) - target) <= tolerance)
            return seed;
    return -1;
}
} // namespace

// Two cards or noise modules made in one patch load, within a millisecond,
// play different hiss, left and right apart: clock seeds would make them
// sum coherently, 6 dB up where independent hiss rises 3 dB.
TEST (Humtape, HissOfCardsMadeTogetherIsIndependent)
{
    // Flat bands, no hum, half mix: the card's left output is 0.5 x sqrt(1/2)
    // times the raw noise, the noise module's sqrt(1/2) times it.
    const auto before = juce::Time::currentTimeMillis();
    HumtapeAudioProcessor cards[2];
    std::unique_ptr<brimvale::SynthModule> modules[2] = { createModule (getModuleRegistry(), "plugin.humtape.noise"),
                                                          createModule (getModuleRegistry(), "plugin.humtape.noise") };
    const auto after = juce::Time::currentTimeMillis();

    std::vector<float> left[2], right[2], moduleLeft[2], moduleRight[2];
    for (int k = 0; k < 2; ++k)
    {
        auto& p = cards[k];
        auto& made = modules[k];
        for (const auto& [id, v] : { std::pair<const char*, float> { "mix", 0.5f }, { "humVol", 0.0f },
                                     { "noiseVol", 1.0f }, { "noisePan", 0.0f }, { "noiseStereo", 0.0f },
                                     { "eqGain1", 0.0f }, { "eqGain2", 0.0f }, { "eqGain3", 0.0f } })
        {
            auto* parameter = findParameter (p, id);
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (v));
            if (made->findParamIndex (id) >= 0)
                made->setParameter (id, v);
        }
        p.prepareToPlay (48000.0, 64);
        juce::AudioBuffer<float> buffer (2, 64);
        buffer.clear();
        juce::MidiBuffer midi;
        p.processBlock (buffer, midi);
        left[k].assign (buffer.getReadPointer (0), buffer.getReadPointer (0) + 64);
        right[k].assign (buffer.getReadPointer (1), buffer.getReadPointer (1) + 64);

        made->prepare (48000.0);
        StereoFrame in[1] = {}, out[1];
        for (int i = 0; i < 64; ++i)
        {
            made->process (in, out);
            moduleLeft[k].push_back (out[0].left);
            moduleRight[k].push_back (out[0].right);
        }
    }
    const auto correlation = [] (const std::vector<float>& a, const std::vector<float>& b) {
        double ab = 0.0, aa = 0.0, bb = 0.0;
        for (size_t i = 0; i < a.size(); ++i)
        {
            ab += (double) a[i] * b[i];
            aa += (double) a[i] * a[i];
            bb += (double) b[i] * b[i];
        }
        return aa > 0.0 && bb > 0.0 ? ab / std::sqrt (aa * bb) : 1.0;
    };
    const float cardScale = 0.5f * std::sqrt (0.5f);
    for (int k = 0; k < 2; ++k)
    {
        EXPECT_LT (std::abs (correlation (left[k], right[k])), 0.6) << k;
        EXPECT_LT (std::abs (correlation (moduleLeft[k], moduleRight[k])), 0.6) << k;
        EXPECT_EQ (seedBehind (left[k], cardScale, before - 1, after + 12346), -1) << k;
        EXPECT_EQ (seedBehind (moduleLeft[k], std::sqrt (0.5f), before - 1, after + 12346), -1) << k;
    }
    EXPECT_LT (std::abs (correlation (left[0], left[1])), 0.6);
    EXPECT_LT (std::abs (correlation (right[0], right[1])), 0.6);
    EXPECT_LT (std::abs (correlation (moduleLeft[0], moduleLeft[1])), 0.6);
    EXPECT_LT (std::abs (correlation (moduleRight[0], moduleRight[1])), 0.6);
}

TEST (Humtape, ARollThatLandsOnTheDefaultRollsAgainOnTheNextPress)
{
    // The card: a first draw within the 0.001 of "h1"'s default leaves the
    // tone counted as not rolled.
    HumtapeAudioProcessor p;
    const float h1Default = findParameter (p, "h1")->getDefaultValue();
    const auto cardSeed = seedDrawing ([] (float u) { return u; }, h1Default, 0.0003f);
    ASSERT_GT (cardSeed, 0);
    brvl_humtape::threadRandom().setSeed (cardSeed);
    EXPECT_TRUE (p.toggleRandomTone());
    EXPECT_TRUE (p.toggleRandomTone());

    // The hum module: a first level within 0.001 of 0.569.
    auto hum = createModule (getModuleRegistry(), "plugin.humtape.hum");
    hum->prepare (48000.0);
    const auto humSeed = seedDrawing ([] (float u) { return std::pow (std::max (u, 0.000001f), 1.0f / 0.3f); },
                                      0.569f, 0.0005f);
    ASSERT_GT (humSeed, 0);
    brvl_humtape::threadRandom().setSeed (humSeed);
    hum->buttonPressed ("randTone");
    EXPECT_NEAR (hum->getKnobValue ("h1"), 0.569f, 0.001f);
    hum->buttonPressed ("randTone");
    EXPECT_NE (hum->getKnobValue ("h2"), 0.091f);

    // The noise module: a first band within 0.01 Hz of 20 Hz.
    auto noise = createModule (getModuleRegistry(), "plugin.humtape.noise");
    noise->prepare (48000.0);
    const auto noiseSeed = seedDrawing (
        [] (float u) { return std::pow (std::max (u, 0.000001f), 1.0f / 0.3f) * 19980.0f + 20.0f; }, 20.0f, 0.005f);
    ASSERT_GT (noiseSeed, 0);
    brvl_humtape::threadRandom().setSeed (noiseSeed);
    noise->buttonPressed ("randEq");
    EXPECT_NEAR (noise->getKnobValue ("eqFreq1"), 20.0f, 0.01f);
    noise->buttonPressed ("randEq");
    EXPECT_NE (noise->getKnobValue ("eqGain1"), 17.4f);
}

//==============================================================================
namespace
{
// Silence in, the processor's two outputs back.
std::pair<std::vector<float>, std::vector<float>> onSilence (HumtapeAudioProcessor& p, size_t n)
{
    std::vector<float> l (n, 0.0f), r (n, 0.0f);
    runBlocks (p, l, r);
    return { l, r };
}

void onlyTheFirstHarmonic (HumtapeAudioProcessor& p)
{
    for (const char* id : { "h2", "h3", "h4", "h5", "h6" })
        setPlain (p, id, 0.0f);
}
} // namespace

// The 50 Hz line on each side: mix x 0.4 x Hum Volume x 1x, times the
// equal-power pan sqrt ((1 -+ pan) / 2), times 1 +- Hum Stereo / 2.
TEST (HumtapeSound, HumPanAndStereoPlaceTheLineOnEachSide)
{
    struct Case
    {
        float pan, stereo, volume, level;
    };
    for (const auto& c : { Case { -1.0f, 0.0f, 0.5f, 0.569f }, Case { 1.0f, 0.0f, 1.0f, 0.569f }, Case { 0.5f, 1.0f, 2.0f, 0.3f },
                           Case { -0.3f, 0.4f, 1.5f, 1.0f } })
    {
        HumtapeAudioProcessor p;
        setPlain (p, "mix", 0.5f);
        setPlain (p, "noiseVol", 0.0f);
        setPlain (p, "humDrift", 0.0f);
        setPlain (p, "humPan", c.pan);
        setPlain (p, "humStereo", c.stereo);
        setPlain (p, "humVol", c.volume);
        setPlain (p, "h1", c.level);
        p.prepareToPlay (48000.0, 32);
        const auto [l, r] = onSilence (p, 48000);
        const double line = 0.5 * 0.4 * plainValue (p, "humVol") * plainValue (p, "h1");
        const double pan = plainValue (p, "humPan"), stereo = plainValue (p, "humStereo");
        EXPECT_NEAR (brimvale::test::toneAmplitude (l, 50.0, 48000.0), line * std::sqrt ((1.0 - pan) / 2.0) * (1.0 + stereo / 2.0), 1e-4)
            << c.pan << " " << c.stereo;
        EXPECT_NEAR (brimvale::test::toneAmplitude (r, 50.0, 48000.0), line * std::sqrt ((1.0 + pan) / 2.0) * (1.0 - stereo / 2.0), 1e-4)
            << c.pan << " " << c.stereo;
    }
}

// White noise of -1 .. 1 (power 1/3) through the three bells: its power on
// each side is 1/3 times the mean of |H|^2 over the band, times the pan,
// Noise Stereo and Noise Volume, times mix.
TEST (HumtapeSound, HissIsWhiteNoiseShapedByItsThreeBellsAndPlaced)
{
    struct Band
    {
        float freq, gain, q;
    };
    struct Case
    {
        Band bands[3];
        float pan, stereo, volume;
    };
    const Case cases[] = {
        { { { 1000.0f, 0.0f, 1.0f }, { 3000.0f, 0.0f, 1.0f }, { 8000.0f, 0.0f, 1.0f } }, 0.0f, 0.0f, 1.0f }, // flat
        { { { 20.0f, 17.4f, 0.1f }, { 6200.0f, -4.0f, 0.3f }, { 8000.0f, 0.0f, 1.2f } }, 0.57f, 0.64f, 0.8f }, // the defaults
        { { { 2000.0f, 18.0f, 2.0f }, { 500.0f, -18.0f, 0.5f }, { 12000.0f, 9.0f, 4.0f } }, -0.6f, 0.3f, 0.5f },
    };
    constexpr double rate = 48000.0;
    for (const auto& c : cases)
    {
        HumtapeAudioProcessor p;
        setPlain (p, "mix", 0.5f);
        setPlain (p, "humVol", 0.0f);
        for (int b = 0; b < 3; ++b)
        {
            setPlain (p, "eqFreq" + juce::String (b + 1), c.bands[b].freq);
            setPlain (p, "eqGain" + juce::String (b + 1), c.bands[b].gain);
            setPlain (p, "eqQ" + juce::String (b + 1), c.bands[b].q);
        }
        setPlain (p, "noisePan", c.pan);
        setPlain (p, "noiseStereo", c.stereo);
        setPlain (p, "noiseVol", c.volume);
        p.prepareToPlay (rate, 32);
        const auto [l, r] = onSilence (p, 48000 * 4);
        double meanSquare = 0.0;
        constexpr int points = 4000;
        for (int i = 0; i < points; ++i)
        {
            const double f = (i + 0.5) * rate / 2.0 / points;
            std::complex<double> h (1.0, 0.0);
            for (const auto& band : c.bands)
                h *= brimvale::test::peakingBell (band.freq, band.q, std::pow (10.0, band.gain / 20.0), f, rate);
            meanSquare += std::norm (h) / points;
        }
        const double flat = 0.5 * c.volume * std::sqrt (meanSquare / 3.0);
        const double pan = plainValue (p, "noisePan"), stereo = plainValue (p, "noiseStereo");
        const double left = flat * std::sqrt ((1.0 - pan) / 2.0) * (1.0 + stereo / 2.0);
        const double right = flat * std::sqrt ((1.0 + pan) / 2.0) * (1.0 - stereo / 2.0);
        EXPECT_NEAR (brimvale::test::rmsOf (l, 4800, l.size()), left, 0.03 * left) << c.bands[0].freq;
        EXPECT_NEAR (brimvale::test::rmsOf (r, 4800, r.size()), right, 0.03 * right) << c.bands[0].freq;
    }
}

// Hum Drift x Hum Drift Depth sways the pitch as a sine at the drift rate;
// a harmonic's Rand Amt sways its level by up to +-6 dB.
TEST (HumtapeSound, DriftSwaysThePitchAndRandAmtTheLevel)
{
    {
        HumtapeAudioProcessor p;
        setPlain (p, "mix", 0.5f);
        setPlain (p, "noiseVol", 0.0f);
        onlyTheFirstHarmonic (p);
        setPlain (p, "humDrift", 1.0f);
        setPlain (p, "humDriftDepth", 0.02f);
        setPlain (p, "humDriftRate", 0.25f);
        p.prepareToPlay (48000.0, 32);
        const auto rendered = onSilence (p, 48000 * 4);
        const auto& l = rendered.first;
        // Around 1 s the drift stands near +2 %, around 3 s near -2 %; over
        // +-0.1 cycle of the drift its mean is 0.935 of its peak.
        const auto around = [&] (double seconds) {
            const std::vector<float> part (l.begin() + (long) ((seconds - 0.4) * 48000), l.begin() + (long) ((seconds + 0.4) * 48000));
            return brimvale::test::zeroCrossingFrequency (part, 48000.0);
        };
        EXPECT_NEAR (around (1.0), 50.0 * (1.0 + 0.02 * 0.935), 0.1);
        EXPECT_NEAR (around (3.0), 50.0 * (1.0 - 0.02 * 0.935), 0.1);
    }
    for (float amount : { 0.0f, 1.0f, 0.5f })
    {
        HumtapeAudioProcessor p;
        setPlain (p, "mix", 0.5f);
        setPlain (p, "noiseVol", 0.0f);
        setPlain (p, "humDrift", 0.0f);
        onlyTheFirstHarmonic (p);
        setPlain (p, "h1RandAmt", amount);
        setPlain (p, "h1RandSpd", 20.0f); // 2 Hz
        p.prepareToPlay (48000.0, 32);
        const auto [l, r] = onSilence (p, 48000 * 2);
        const double line = 0.5 * 0.4 * 0.5 * plainValue (p, "h1") * std::sqrt (0.5);
        EXPECT_NEAR (brimvale::test::peakOf (l), line * std::pow (10.0, 6.0 * amount / 20.0), 0.01 * line) << amount;
        float quietest = 1.0f;
        for (size_t w = 0; w + 960 <= l.size(); w += 960) // 20 ms: one cycle of the line
            quietest = std::min (quietest, brimvale::test::peakOf (l, w, w + 960));
        EXPECT_NEAR (quietest, line * std::pow (10.0, -6.0 * amount / 20.0), 0.03 * line) << amount;
    }
}

// Input Volume fades from the dry input (0) to the tape path (1) and past
// it (2 gives 2y - x); here the tape path is saturation 4: tanh (4x) / 2.
TEST (HumtapeSound, InputVolumeFadesFromTheDryInputToTheTapePath)
{
    const float x = 0.2f, y = std::tanh (4.0f * x) / 2.0f;
    for (float volume : { 0.0f, 0.5f, 1.0f, 2.0f })
    {
        HumtapeAudioProcessor p;
        setPlain (p, "mix", 0.0f);
        setPlain (p, "saturation", 4.0f);
        setPlain (p, "inputVol", volume);
        p.prepareToPlay (48000.0, 32);
        std::vector<float> l (64, x), r (64, x);
        runBlocks (p, l, r);
        EXPECT_NEAR (l[40], (1.0f - volume) * x + volume * y, 1e-6f) << volume;
        EXPECT_NEAR (r[40], (1.0f - volume) * x + volume * y, 1e-6f) << volume;
    }
}

// The hum module's harmonic levels move on a 32-sample grid: each update
// advances the level's sine by Speed x 0.1 x its rate x 2 pi x 32 / rate and
// scales the level by 10^(Rand x sin x 6 / 20); between updates it holds.
TEST (HumtapeModules, HumLevelsWanderOnTheThirtyTwoSampleGrid)
{
    auto made = createModule (getModuleRegistry(), "plugin.humtape.hum");
    auto* hum = dynamic_cast<brvl_humtape::HumtapeHumModule*> (made.get());
    ASSERT_NE (hum, nullptr);
    hum->setParameter ("h1RandAmt", 1.0f);
    hum->setParameter ("h1RandSpd", 50.0f);
    hum->setParameter ("h2RandAmt", 0.0f);
    hum->prepare (48000.0);
    StereoFrame in[1] = {}, out[1];
    const double step = 50.0 * 0.1 * 1.0 * juce::MathConstants<double>::twoPi * 32.0 / 48000.0;
    for (int update = 1; update <= 20; ++update)
    {
        for (int i = 0; i < 32; ++i)
        {
            hum->process (in, out);
            const float expected = 0.569f * std::pow (10.0f, (float) std::sin (update * step) * 6.0f / 20.0f);
            ASSERT_NEAR (hum->getHarmonicLevel (0), expected, 1.0e-5f) << "update " << update << ", sample " << i;
            ASSERT_EQ (hum->getHarmonicLevel (1), 0.091f); // no Rand: the level as set
        }
    }
}

// The tape-in module's tape path: drift delays the input by 2 to 30 samples
// through the short line, and Saturation 4 gives tanh (4 y) / 2; Tape Mix 1
// and Hum/Noise Mult 0 leave the tape path alone at the output.
TEST (HumtapeModules, TapeInDriftsThroughItsLineAndSaturates)
{
    {
        auto tape = createModule (getModuleRegistry(), "plugin.humtape.tapein");
        tape->setParameter ("mix", 0.0f);
        tape->setParameter ("saturation", 4.0f);
        tape->prepare (48000.0);
        StereoFrame in[2] = { { 0.2f, -0.1f }, {} }, out[1];
        tape->process (in, out);
        EXPECT_NEAR (out[0].left, std::tanh (0.8f) / 2.0f, 1.0e-6f);
        EXPECT_NEAR (out[0].right, std::tanh (-0.4f) / 2.0f, 1.0e-6f);
    }
    auto tape = createModule (getModuleRegistry(), "plugin.humtape.tapein");
    tape->setParameter ("mix", 0.0f);
    tape->setParameter ("inputDrift", 1.0f);
    tape->setParameter ("inputDriftRate", 5.0f);
    tape->prepare (48000.0);
    int shortest = 1000, longest = 0;
    StereoFrame silence[2] = {}, click[2] = { { 1.0f, 1.0f }, {} }, out[1];
    for (int clickAt = 0; clickAt < 9600; clickAt += 400)
    {
        tape->process (click, out);
        int at = out[0].left > 0.25f ? 0 : -1;
        for (int j = 1; j < 400; ++j)
        {
            tape->process (silence, out);
            if (at < 0 && out[0].left > 0.25f)
                at = j;
        }
        ASSERT_GE (at, 0) << clickAt;
        shortest = std::min (shortest, at);
        longest = std::max (longest, at);
    }
    EXPECT_EQ (shortest, 2);
    EXPECT_GE (longest, 28);
    EXPECT_LE (longest, 30);
}
