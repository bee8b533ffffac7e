// Bayrhythm's processor: programs, the Randomize kinds, keys, the clock against bad host
// positions and tempos, the mono fold, how the bus reads its knobs, no
// reported latency, the fault guard of the block renderer, and its
// state: bit-exact round trips and hostile states that change nothing else.

#include "BayrhythmTestSupport.h"
#include "SignalTestSupport.h"
#include "TestSupport.h"
#include "engine/HostedPlugins.h"
#include "hosted/bayrhythm/engine/BayrhythmProcessor.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

namespace brvl_bayrhythm
{
// Reaches into the processor where a test must plant a fault.
struct BayrhythmTestAccess
{
    // Hands out a reference and not a copy, so a test can trigger or watch the very voice that the
    // next block renders.
    static DrumVoice& voice (BayrhythmProcessor& p, int lane, int index) { return p.voices[lane][index]; }
    static BusEffects& bus (BayrhythmProcessor& p) { return p.busEffects; }
    static int activeVoices (BayrhythmProcessor& p, int lane)
    {
        // A voice that is fading out still counts as active until its fade has ended, so a test of
        // chokes has to render past the fade before it counts.
        int n = 0;
        for (auto& v : p.voices[lane])
            n += v.isActive() ? 1 : 0;
        return n;
    }
};
} // namespace brvl_bayrhythm

using namespace brvl_bayrhythm;
using Access = BayrhythmTestAccess;

namespace
{
struct FixedHead : juce::AudioPlayHead
{
    // Reports the same position for every block, however much has been rendered. Fields a test has
    // not set stay absent in PositionInfo, which is how a host without a song position is played.
    juce::Optional<PositionInfo> getPosition() const override { return info; }
    PositionInfo info;
};

// Renders the blocks one after the other and returns them joined into one buffer, so sample i of
// the result is sample i since the call. Events in firstMidi reach the first block and the rest
// get an empty buffer. The processor keeps its state between calls, so a second call carries on
// where the first one stopped. Callers prepare the processor beforehand.
juce::AudioBuffer<float> playBlocks (BayrhythmProcessor& p, int blocks, int size = 32, int channels = 2,
                                     juce::MidiBuffer* firstMidi = nullptr)
{
    juce::AudioBuffer<float> all (channels, blocks * size), block (channels, size);
    juce::MidiBuffer none;
    for (int b = 0; b < blocks; ++b)
    {
        // block is neither cleared at the start nor between calls, so the joined result is right
        // only if processBlock overwrites its buffer. Output added to the old content would pile
        // up from block to block.
        p.processBlock (block, b == 0 && firstMidi != nullptr ? *firstMidi : none);
        for (int c = 0; c < channels; ++c)
            all.copyFrom (c, b * size, block, c, 0, size);
    }
    return all;
}

float peak (const juce::AudioBuffer<float>& b)
{
    float p = 0.0f;
    for (int c = 0; c < b.getNumChannels(); ++c)
        for (int i = 0; i < b.getNumSamples(); ++i)
        {
            // std::max (p, NaN) returns p, so a plain maximum would hide a NaN. Returning infinity
            // makes both kinds of broken output fail the callers' isfinite checks, while an empty
            // buffer gives 0.
            if (! std::isfinite (b.getSample (c, i)))
                return std::numeric_limits<float>::infinity();
            p = std::max (p, std::abs (b.getSample (c, i)));
        }
    return p;
}

// The tests use these bytes to compare whole processors: two of them count as equal when their
// saved states match byte for byte.
juce::MemoryBlock stateOf (BayrhythmProcessor& p)
{
    juce::MemoryBlock m;
    p.getStateInformation (m);
    return m;
}

// Packs the XML in JUCE's binary form, so that an edited or damaged tree goes in through
// setStateInformation just as a saved state does.
juce::MemoryBlock binaryOf (const juce::XmlElement& xml)
{
    juce::MemoryBlock m;
    juce::AudioProcessor::copyXmlToBinary (xml, m);
    return m;
}

// A processor with a sample and a curve on lane 3 and some edited values.
void makeDistinct (BayrhythmProcessor& p)
{
    // The program has to come first: it sets the sounds, tunes and pans of all lanes and would
    // undo the edits that follow. Later tests rely on the result differing from a new processor in
    // values, sample and curves.
    p.applyProgram (12);
    p.setParameterPlain ("l0tune", 5.0f);
    p.setParameterPlain ("l6pan", -40.0f);
    juce::AudioBuffer<float> audio (1, 2400);
    for (int i = 0; i < audio.getNumSamples(); ++i)
        audio.setSample (0, i, 0.4f * std::sin ((float) i * 0.05f));
    // The sample is recorded at 44.1 kHz while the tests play at 48 kHz, so its own rate has to
    // travel with it. The sine values do not fall on 16-bit steps, which matters to the round trip
    // further down.
    p.setLaneSample (3, SampleData::fromAudio (audio, 44100.0, false), "tick");
    p.setLaneCurve (3, Curve::makePreset (2));
    // Lane 5 gets a curve without a sample, which gives the state a second lane entry that holds
    // no audio. Sound 10, set last, is "Sample" and makes lane 3 play what it has been given.
    p.setLaneCurve (5, Curve::makePreset (1));
    p.setParameterPlain ("l3model", 10.0f);
}
} // namespace

TEST (BayrhythmProcessor, ProgramsSetTheirValuesAndStopTheClock)
{
    BayrhythmProcessor p;
    EXPECT_EQ (p.getName(), "Bayrhythm");
    EXPECT_EQ (p.getNumPrograms(), 35);
    // A new processor already plays program 0. Its row has volume 0, standing for 80, and 80 x
    // 0.54 = 43.2; its drive of 30 x 0.55 gives 16.5.
    EXPECT_NEAR (p.parameterValue ("volume"), 43.2f, 0.05f);
    EXPECT_NEAR (p.parameterValue ("drive"), 16.5f, 0.05f);
    // Both are moved away from what the program must leave behind, so that the 0 for run and the 1
    // for delayPing below show a reset and not values that were there before.
    p.setParameterPlain ("run", 1.0f);
    p.setParameterPlain ("delayPing", 0.0f);
    p.setCurrentProgram (30);
    EXPECT_EQ (p.getCurrentProgram(), 30);
    EXPECT_EQ (p.getProgramName (30), "808 Shoreline");
    for (int lane = 0; lane < 8; ++lane)
        EXPECT_EQ (p.parameterValue (laneParameterId (lane, "model")), 11.0f);
    EXPECT_EQ (p.parameterValue ("l0decay"), 120.0f);
    // The row holds 70 for the Closed Hat, and 70 x 0.84 = 58.8; its volume of 100 x 0.54 gives
    // the 54 in the next check.
    EXPECT_NEAR (p.parameterValue ("l3level"), 58.8f, 0.05f);
    EXPECT_NEAR (p.parameterValue ("volume"), 54.0f, 0.05f);
    EXPECT_EQ (p.parameterValue ("run"), 0.0f);
    EXPECT_EQ (p.parameterValue ("delayPing"), 1.0f);
    EXPECT_EQ (p.getPattern().bars, 2);

    p.applyKit (8); // the same Cymbal and FX kinds: no step changes
    const auto before = p.getPattern().toText();
    p.applyKit (8);
    EXPECT_EQ (p.getPattern().toText(), before);
    for (int kind = 0; kind < 7; ++kind)
    {
        const int program = p.getCurrentProgram();
        p.randomize (kind);
        // Kind 6 picks another program and must not land on the current one, which is why the
        // number is read again before each roll. For the other kinds this loop just asks that they
        // run; a later test checks their ranges.
        if (kind == 6)
            EXPECT_NE (p.getCurrentProgram(), program);
    }
    // The rolls above may have left another bar count. Setting 2 first gives a known loop of 32
    // steps, which the growth to 4 then has to copy to steps 32 to 63.
    p.setBarCount (2);
    auto pattern = p.getPattern();
    p.setBarCount (4);
    const auto grown = p.getPattern();
    for (int lane = 0; lane < 8; ++lane)
        for (int s = 0; s < 32; ++s)
            ASSERT_EQ (grown.steps[lane][s + 32].velocity, pattern.steps[lane][s].velocity);
}

// The "Bars" parameter, moved by the host or the knob, sets the pattern's
// length: growing repeats the bars there are, shrinking only shortens the
// loop (the steps beyond keep their hits until a growth repeats over them).
TEST (BayrhythmProcessor, TheBarsParameterGrowsByRepeatingAndShrinksByShortening)
{
    BayrhythmProcessor p; // program 0: two bars
    const auto two = p.getPattern();
    ASSERT_EQ (two.bars, 2);
    // Compares count steps of a, starting at from, with count steps of b, starting at to, in all
    // lanes and in both velocity and second note. The two offsets let one bar be held against
    // another.
    const auto sameLanes = [] (const Pattern& a, int from, const Pattern& b, int to, int count) {
        for (int lane = 0; lane < Pattern::lanes; ++lane)
            for (int s = 0; s < count; ++s)
                if (a.steps[lane][from + s].velocity != b.steps[lane][to + s].velocity
                    || a.steps[lane][from + s].second != b.steps[lane][to + s].second)
                    return false;
        return true;
    };

    // The parameter holds the index of a choice and not a number of bars: 0, 1 and 2 stand for 1,
    // 2 and 4.
    p.setParameterPlain ("bars", 2.0f); // "4"
    const auto four = p.getPattern();
    EXPECT_EQ (four.bars, 4);
    EXPECT_TRUE (sameLanes (four, 0, two, 0, 32));
    EXPECT_TRUE (sameLanes (four, 32, two, 0, 32)) << "bars 3 and 4 repeat bars 1 and 2";

    p.setParameterPlain ("bars", 0.0f); // "1"
    const auto one = p.getPattern();
    EXPECT_EQ (one.bars, 1);
    EXPECT_TRUE (sameLanes (one, 0, four, 0, 64)) << "shrinking keeps every step";

    // Growing from one bar copies bar 1 over steps 16 to 31 and touches nothing behind them. Steps
    // 32 to 63 still hold the repeat made at four bars, which equals steps 0 to 31 of the
    // original.
    p.setParameterPlain ("bars", 1.0f); // "2": bar 2 becomes bar 1 again
    const auto again = p.getPattern();
    EXPECT_EQ (again.bars, 2);
    EXPECT_TRUE (sameLanes (again, 16, two, 0, 16));
    EXPECT_TRUE (sameLanes (again, 32, two, 0, 32)) << "steps past the loop are left as they were";
}

// Every program sets its row: the groove, the lane sounds, the levels (the
// closed hat's at 0.84 and the open hat's at 0.9 of the row), the decays (0
// standing for 100), the effects with the drive at 0.55 and the volume (0
// standing for 80) at 0.54 of the row, and the tunes 0 but for the bass of
// "909 Clap Pier" at -5; what a program does not name keeps its default.
TEST (BayrhythmProcessor, EveryProgramSetsItsRow)
{
    // The position of a row is its program number, because the loop below uses one index for the
    // row and for setCurrentProgram. A row added in the middle would shift all checks after it.
    const struct
    {
        const char *name, *category;
        int style, bars;
        // Density and variation are fractions here while their parameters hold percent, hence the
        // factor of 100 in the checks: 0.6 is compared with 60. Swing and tempo are already in the
        // parameter's own unit.
        float density, variation, swing, tempo;
        int sounds[numLanes];
        float levels[numLanes], decays[numLanes];
        float fx[14]; // phaser .. volume in the table's order
    } programs[] = {
        { "Warehouse Rumble", "Warehouse", 4, 2, 0.6f, 0.45f, 66.0f, 140.0f, { 8, 8, 8, 8, 8, 8, 8, 9 },
          { 50.0f, 26.0f, 58.0f, 80.0f, 60.0f, 50.0f, 72.0f, 50.0f },
          { 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f },
          { 20.0f, 1600.0f, 35.0f, 45.0f, 20.0f, 2.0f, 0.0f, 3.0f, 40.0f, 18.0f, 1.0f, 30.0f, -5.0f, 0.0f } },
        { "Loading Bay", "Warehouse", 4, 2, 0.55f, 0.4f, 67.0f, 140.0f, { 8, 8, 8, 8, 8, 9, 8, 9 },
          { 50.0f, 27.0f, 56.0f, 80.0f, 58.0f, 46.0f, 72.0f, 48.0f },
          { 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f },
          { 25.0f, 1400.0f, 40.0f, 55.0f, 25.0f, 3.0f, 0.0f, 3.0f, 45.0f, 20.0f, 1.0f, 34.0f, -8.0f, 0.0f } },
        { "Night Shift", "Warehouse", 4, 4, 0.65f, 0.5f, 66.0f, 141.0f, { 8, 9, 8, 8, 8, 8, 9, 9 },
          { 50.0f, 25.0f, 58.0f, 82.0f, 60.0f, 50.0f, 70.0f, 48.0f },
          { 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f },
          { 15.0f, 1800.0f, 30.0f, 40.0f, 18.0f, 2.0f, 0.0f, 3.0f, 38.0f, 16.0f, 1.0f, 28.0f, -2.0f, 0.0f } },
        { "Steel Pier", "Warehouse", 4, 2, 0.7f, 0.35f, 64.0f, 142.0f, { 8, 8, 9, 8, 9, 8, 8, 8 },
          { 50.0f, 26.0f, 54.0f, 82.0f, 56.0f, 50.0f, 74.0f, 52.0f },
          { 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f },
          { 30.0f, 2200.0f, 35.0f, 50.0f, 22.0f, 2.0f, 1.0f, 1.0f, 40.0f, 18.0f, 0.0f, 25.0f, 0.0f, 0.0f } },
        { "Freight Rumble", "Warehouse", 4, 1, 0.6f, 0.3f, 68.0f, 139.0f, { 8, 8, 8, 9, 8, 8, 8, 9 },
          { 50.0f, 28.0f, 58.0f, 78.0f, 60.0f, 50.0f, 72.0f, 50.0f },
          { 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f },
          { 20.0f, 1500.0f, 45.0f, 60.0f, 30.0f, 3.0f, 0.0f, 3.0f, 50.0f, 22.0f, 1.0f, 36.0f, -10.0f, 0.0f } },
        { "Rust Belt", "Warehouse", 4, 4, 0.55f, 0.55f, 65.0f, 138.0f, { 9, 8, 8, 8, 8, 8, 8, 9 },
          { 50.0f, 26.0f, 58.0f, 80.0f, 60.0f, 50.0f, 72.0f, 50.0f },
          { 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f },
          { 25.0f, 1200.0f, 50.0f, 65.0f, 30.0f, 4.0f, 2.0f, 5.0f, 45.0f, 18.0f, 1.0f, 30.0f, -6.0f, 0.0f } },
        { "Dock Lights", "Warehouse", 4, 2, 0.5f, 0.45f, 66.0f, 140.0f, { 8, 8, 9, 8, 8, 9, 8, 9 },
          { 50.0f, 26.0f, 54.0f, 80.0f, 60.0f, 46.0f, 72.0f, 50.0f },
          { 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f },
          { 35.0f, 2000.0f, 30.0f, 40.0f, 20.0f, 2.0f, 0.0f, 3.0f, 42.0f, 24.0f, 1.0f, 26.0f, 2.0f, 0.0f } },
        { "Concrete Verb", "Warehouse", 4, 4, 0.55f, 0.5f, 64.0f, 140.0f, { 9, 9, 9, 9, 8, 9, 9, 9 },
          { 50.0f, 24.0f, 55.0f, 80.0f, 60.0f, 45.0f, 70.0f, 50.0f },
          { 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f },
          { 15.0f, 1400.0f, 40.0f, 55.0f, 25.0f, 3.0f, 2.0f, 3.0f, 45.0f, 20.0f, 0.0f, 35.0f, -10.0f, 0.0f } },
        { "Gate Tunnel", "Warehouse", 0, 1, 0.65f, 0.35f, 66.0f, 142.0f, { 8, 8, 8, 8, 8, 2, 8, 8 },
          { 50.0f, 25.0f, 60.0f, 85.0f, 62.0f, 55.0f, 75.0f, 55.0f },
          { 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f },
          { 30.0f, 2000.0f, 30.0f, 40.0f, 20.0f, 2.0f, 0.0f, 1.0f, 35.0f, 16.0f, 2.0f, 30.0f, 0.0f, 0.0f } },
        { "Dark Crash Drive", "Warehouse", 1, 4, 0.6f, 0.55f, 62.0f, 140.0f, { 9, 8, 8, 9, 9, 8, 8, 8 },
          { 52.0f, 25.0f, 58.0f, 82.0f, 60.0f, 50.0f, 75.0f, 50.0f },
          { 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f },
          { 25.0f, 1800.0f, 45.0f, 60.0f, 30.0f, 3.0f, 1.0f, 3.0f, 45.0f, 22.0f, 3.0f, 35.0f, 5.0f, 0.0f } },
        { "Bay Rolling", "Hardgroove", 0, 2, 0.55f, 0.4f, 60.0f, 138.0f, { 0, 0, 0, 0, 0, 2, 0, 0 },
          { 50.0f, 25.0f, 60.0f, 85.0f, 65.0f, 60.0f, 75.0f, 60.0f },
          { 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f },
          { 30.0f, 1800.0f, 30.0f, 45.0f, 20.0f, 2.0f, 0.0f, 3.0f, 40.0f, 22.0f, 0.0f, 22.0f, 0.0f, 0.0f } },
        { "Tide Tribal", "Hardgroove", 1, 4, 0.6f, 0.5f, 58.0f, 136.0f, { 0, 3, 1, 1, 0, 0, 1, 1 },
          { 52.0f, 24.0f, 50.0f, 70.0f, 55.0f, 55.0f, 85.0f, 55.0f },
          { 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f },
          { 20.0f, 1200.0f, 45.0f, 60.0f, 30.0f, 3.0f, 2.0f, 3.0f, 45.0f, 25.0f, 0.0f, 28.0f, -20.0f, 0.0f } },
        { "Shuffle Reef", "Hardgroove", 2, 2, 0.5f, 0.55f, 68.0f, 132.0f, { 0, 0, 0, 0, 1, 0, 2, 2 },
          { 48.0f, 25.0f, 62.0f, 80.0f, 60.0f, 55.0f, 70.0f, 50.0f },
          { 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f },
          { 50.0f, 2400.0f, 35.0f, 40.0f, 25.0f, 2.0f, 0.0f, 3.0f, 35.0f, 20.0f, 1.0f, 25.0f, 10.0f, 0.0f } },
        { "Stomp Harbour", "Hardgroove", 3, 1, 0.65f, 0.3f, 54.0f, 142.0f, { 2, 2, 3, 0, 0, 1, 3, 3 },
          { 55.0f, 22.0f, 65.0f, 80.0f, 60.0f, 45.0f, 60.0f, 55.0f },
          { 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f },
          { 15.0f, 3000.0f, 25.0f, 20.0f, 15.0f, 1.0f, 0.0f, 1.0f, 30.0f, 15.0f, 2.0f, 35.0f, 0.0f, 0.0f } },
        { "Sea Cave Drive", "Hardgroove", 0, 4, 0.7f, 0.45f, 62.0f, 140.0f, { 0, 1, 0, 0, 0, 2, 0, 0 },
          { 50.0f, 26.0f, 58.0f, 85.0f, 62.0f, 60.0f, 70.0f, 60.0f },
          { 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f },
          { 35.0f, 1500.0f, 55.0f, 70.0f, 40.0f, 3.0f, 2.0f, 3.0f, 50.0f, 25.0f, 0.0f, 45.0f, 15.0f, 0.0f } },
        { "Breaker Loop", "Hardgroove", 1, 2, 0.45f, 0.4f, 62.0f, 128.0f, { 1, 0, 2, 1, 0, 2, 0, 0 },
          { 52.0f, 25.0f, 55.0f, 75.0f, 60.0f, 62.0f, 78.0f, 60.0f },
          { 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f },
          { 25.0f, 1800.0f, 30.0f, 35.0f, 20.0f, 2.0f, 0.0f, 5.0f, 60.0f, 28.0f, 1.0f, 20.0f, -10.0f, 0.0f } },
        { "Riptide", "Hardgroove", 2, 4, 0.6f, 0.65f, 72.0f, 145.0f, { 0, 0, 0, 0, 0, 3, 0, 2 },
          { 50.0f, 24.0f, 60.0f, 85.0f, 65.0f, 50.0f, 75.0f, 55.0f },
          { 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f },
          { 40.0f, 2000.0f, 40.0f, 55.0f, 30.0f, 3.0f, 1.0f, 3.0f, 45.0f, 24.0f, 0.0f, 30.0f, 5.0f, 0.0f } },
        { "Low Tide Minimal", "Hardgroove", 3, 1, 0.2f, 0.2f, 56.0f, 125.0f, { 3, 0, 1, 1, 0, 0, 3, 3 },
          { 55.0f, 28.0f, 55.0f, 70.0f, 55.0f, 50.0f, 60.0f, 50.0f },
          { 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f },
          { 20.0f, 1600.0f, 25.0f, 25.0f, 15.0f, 2.0f, 0.0f, 3.0f, 35.0f, 18.0f, 1.0f, 15.0f, 0.0f, 0.0f } },
        { "Analog Lagoon", "Analog", 0, 2, 0.5f, 0.4f, 58.0f, 132.0f, { 4, 4, 4, 4, 4, 4, 4, 5 },
          { 55.0f, 20.0f, 58.0f, 82.0f, 60.0f, 45.0f, 55.0f, 55.0f },
          { 70.0f, 60.0f, 100.0f, 100.0f, 70.0f, 80.0f, 100.0f, 100.0f },
          { 20.0f, 1600.0f, 25.0f, 30.0f, 15.0f, 2.0f, 0.0f, 3.0f, 35.0f, 18.0f, 1.0f, 18.0f, 0.0f, 117.0f } },
        { "Cowbell Coast", "Analog", 2, 2, 0.55f, 0.55f, 64.0f, 128.0f, { 4, 0, 4, 4, 4, 2, 4, 5 },
          { 52.0f, 24.0f, 55.0f, 80.0f, 58.0f, 55.0f, 58.0f, 50.0f },
          { 60.0f, 100.0f, 100.0f, 100.0f, 60.0f, 100.0f, 70.0f, 100.0f },
          { 35.0f, 2200.0f, 30.0f, 40.0f, 20.0f, 2.0f, 0.0f, 1.0f, 40.0f, 20.0f, 1.0f, 20.0f, 5.0f, 101.0f } },
        { "Night Swim", "Analog", 3, 1, 0.3f, 0.3f, 56.0f, 124.0f, { 4, 4, 5, 4, 4, 4, 6, 6 },
          { 58.0f, 22.0f, 50.0f, 75.0f, 55.0f, 40.0f, 55.0f, 45.0f },
          { 90.0f, 70.0f, 100.0f, 100.0f, 80.0f, 100.0f, 100.0f, 100.0f },
          { 15.0f, 1200.0f, 35.0f, 50.0f, 25.0f, 3.0f, 0.0f, 3.0f, 50.0f, 24.0f, 1.0f, 12.0f, -15.0f, 120.0f } },
        { "Hybrid Pier", "Hybrid", 0, 4, 0.6f, 0.45f, 60.0f, 136.0f, { 5, 5, 5, 5, 5, 5, 1, 7 },
          { 52.0f, 22.0f, 55.0f, 80.0f, 60.0f, 45.0f, 60.0f, 45.0f },
          { 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f },
          { 30.0f, 1800.0f, 35.0f, 50.0f, 25.0f, 3.0f, 0.0f, 3.0f, 40.0f, 22.0f, 0.0f, 25.0f, 0.0f, 99.0f } },
        { "Acid Brine", "Hybrid", 1, 2, 0.65f, 0.55f, 62.0f, 138.0f, { 5, 5, 6, 5, 5, 2, 0, 1 },
          { 52.0f, 24.0f, 52.0f, 78.0f, 58.0f, 50.0f, 70.0f, 50.0f },
          { 100.0f, 130.0f, 100.0f, 100.0f, 100.0f, 100.0f, 100.0f, 100.0f },
          { 25.0f, 1400.0f, 45.0f, 60.0f, 30.0f, 2.0f, 2.0f, 3.0f, 45.0f, 24.0f, 0.0f, 32.0f, 10.0f, 90.0f } },
        { "Undertow", "Hybrid", 3, 2, 0.55f, 0.35f, 55.0f, 140.0f, { 7, 3, 5, 5, 5, 3, 3, 7 },
          { 50.0f, 22.0f, 55.0f, 80.0f, 58.0f, 45.0f, 55.0f, 45.0f },
          { 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f },
          { 15.0f, 2600.0f, 30.0f, 30.0f, 20.0f, 1.0f, 0.0f, 1.0f, 35.0f, 16.0f, 2.0f, 45.0f, -10.0f, 0.0f } },
        { "Ferry Lights", "Hybrid", 2, 4, 0.45f, 0.5f, 66.0f, 130.0f, { 5, 6, 5, 5, 5, 5, 5, 4 },
          { 52.0f, 22.0f, 55.0f, 78.0f, 58.0f, 45.0f, 55.0f, 50.0f },
          { 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f },
          { 40.0f, 2000.0f, 30.0f, 45.0f, 25.0f, 3.0f, 1.0f, 5.0f, 50.0f, 24.0f, 1.0f, 20.0f, 5.0f, 110.0f } },
        { "Driftwood Kit", "Kit", 2, 2, 0.5f, 0.5f, 62.0f, 122.0f, { 6, 7, 7, 6, 6, 6, 7, 4 },
          { 55.0f, 26.0f, 55.0f, 70.0f, 50.0f, 42.0f, 55.0f, 45.0f },
          { 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f },
          { 10.0f, 2600.0f, 20.0f, 20.0f, 10.0f, 2.0f, 0.0f, 3.0f, 30.0f, 14.0f, 1.0f, 12.0f, 0.0f, 86.0f } },
        { "Saltmarsh Kit", "Kit", 1, 4, 0.55f, 0.55f, 58.0f, 126.0f, { 6, 7, 7, 6, 6, 7, 0, 5 },
          { 55.0f, 26.0f, 52.0f, 70.0f, 50.0f, 45.0f, 72.0f, 50.0f },
          { 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f },
          { 20.0f, 1800.0f, 30.0f, 40.0f, 20.0f, 3.0f, 0.0f, 3.0f, 40.0f, 18.0f, 1.0f, 16.0f, -10.0f, 100.0f } },
        { "Boathouse Kit", "Kit", 0, 2, 0.6f, 0.4f, 60.0f, 134.0f, { 6, 0, 7, 7, 7, 2, 7, 6 },
          { 55.0f, 24.0f, 55.0f, 72.0f, 52.0f, 55.0f, 55.0f, 40.0f },
          { 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f },
          { 25.0f, 2000.0f, 30.0f, 35.0f, 20.0f, 2.0f, 0.0f, 3.0f, 40.0f, 20.0f, 0.0f, 22.0f, 0.0f, 0.0f } },
        { "Tidepool Mix", "Mixed", 0, 2, 0.55f, 0.5f, 60.0f, 134.0f, { 5, 4, 0, 4, 6, 5, 4, 4 },
          { 52.0f, 22.0f, 58.0f, 80.0f, 52.0f, 45.0f, 55.0f, 50.0f },
          { 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f },
          { 30.0f, 1800.0f, 35.0f, 45.0f, 25.0f, 2.0f, 0.0f, 3.0f, 40.0f, 22.0f, 1.0f, 22.0f, 0.0f, 115.0f } },
        { "Storm Crunch", "Mixed", 3, 4, 0.65f, 0.45f, 56.0f, 142.0f, { 7, 1, 2, 2, 3, 3, 3, 7 },
          { 50.0f, 24.0f, 60.0f, 80.0f, 60.0f, 45.0f, 60.0f, 45.0f },
          { 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f },
          { 20.0f, 2400.0f, 40.0f, 55.0f, 30.0f, 3.0f, 2.0f, 3.0f, 45.0f, 22.0f, 3.0f, 40.0f, 10.0f, 0.0f } },
        { "808 Shoreline", "Machines", 0, 2, 0.5f, 0.4f, 58.0f, 124.0f, { 11, 11, 11, 11, 11, 11, 11, 11 },
          { 60.0f, 18.0f, 62.0f, 70.0f, 50.0f, 40.0f, 50.0f, 55.0f },
          { 120.0f, 90.0f, 100.0f, 100.0f, 100.0f, 100.0f, 100.0f, 100.0f },
          { 10.0f, 1800.0f, 20.0f, 25.0f, 10.0f, 2.0f, 0.0f, 3.0f, 30.0f, 15.0f, 1.0f, 8.0f, -10.0f, 100.0f } },
        { "909 Lighthouse", "Machines", 3, 2, 0.55f, 0.4f, 56.0f, 132.0f, { 12, 13, 12, 12, 12, 12, 13, 13 },
          { 58.0f, 20.0f, 58.0f, 68.0f, 52.0f, 42.0f, 50.0f, 45.0f },
          { 100.0f, 100.0f, 100.0f, 100.0f, 100.0f, 100.0f, 100.0f, 100.0f },
          { 15.0f, 2000.0f, 25.0f, 30.0f, 12.0f, 2.0f, 0.0f, 3.0f, 32.0f, 16.0f, 0.0f, 10.0f, 0.0f, 100.0f } },
        { "909 Clap Pier", "Machines", 0, 4, 0.6f, 0.5f, 60.0f, 128.0f, { 12, 11, 13, 12, 12, 13, 12, 12 },
          { 58.0f, 18.0f, 55.0f, 66.0f, 50.0f, 38.0f, 45.0f, 45.0f },
          { 100.0f, 110.0f, 100.0f, 100.0f, 100.0f, 100.0f, 100.0f, 100.0f },
          { 20.0f, 2200.0f, 25.0f, 35.0f, 15.0f, 2.0f, 0.0f, 3.0f, 35.0f, 18.0f, 0.0f, 12.0f, 5.0f, 100.0f } },
        { "707 Arcade", "Machines", 2, 2, 0.55f, 0.45f, 64.0f, 120.0f, { 13, 12, 13, 13, 13, 13, 12, 13 },
          { 60.0f, 20.0f, 58.0f, 66.0f, 52.0f, 40.0f, 48.0f, 48.0f },
          { 100.0f, 100.0f, 100.0f, 100.0f, 100.0f, 100.0f, 100.0f, 100.0f },
          { 15.0f, 2400.0f, 20.0f, 30.0f, 10.0f, 2.0f, 0.0f, 1.0f, 30.0f, 15.0f, 1.0f, 10.0f, 0.0f, 100.0f } },
        { "Machine Tide", "Machines", 1, 2, 0.55f, 0.5f, 60.0f, 126.0f, { 12, 11, 11, 11, 12, 12, 11, 12 },
          { 58.0f, 18.0f, 60.0f, 68.0f, 52.0f, 40.0f, 50.0f, 45.0f },
          { 100.0f, 100.0f, 100.0f, 100.0f, 100.0f, 100.0f, 100.0f, 100.0f },
          { 20.0f, 1600.0f, 25.0f, 35.0f, 15.0f, 3.0f, 0.0f, 3.0f, 35.0f, 18.0f, 1.0f, 10.0f, -5.0f, 100.0f } },
    };
    // The order has to match the first 13 columns of fx. The fourteenth column is the volume,
    // which has its own default and factor and is checked apart from these.
    const char* const fxIds[13] = { "phaser",    "filterFreq",    "filterReso", "filterMotion", "filterMix",
                                    "filterRate", "filterShape",  "delayTime",  "delayFeedback", "delayMix",
                                    "driveMode", "drive",         "driveTone" };
    // No column of the table covers these six, so a program has to bring them back to what a new
    // processor has. clock and run are part of it: choosing a program also stops the clock.
    const char* const untouched[] = { "phaserRate", "delayTone", "delayPing", "driveMix", "clock", "run" };
    // The tolerance is 0.051 for small values and one part in a thousand above 51, so a filter
    // frequency of 2400 may be off by 2.4.
    const auto near = [] (float expected) { return std::max (0.051f, 1.0e-3f * std::abs (expected)); };
    ASSERT_EQ ((int) std::size (programs), numPrograms);
    // Kept unchanged as the source of the values that a program must restore where its row names
    // none.
    const BayrhythmProcessor fresh;
    for (int i = 0; i < numPrograms; ++i)
    {
        const auto& row = programs[i];
        SCOPED_TRACE (row.name);
        BayrhythmProcessor p;
        EXPECT_EQ (p.getProgramName (i), row.name);
        EXPECT_STREQ (programCategory (i), row.category);
        // Flips each value to the other side of 0.5, so none of them starts at the value expected
        // after the program. Without this a program that forgot them would pass. The pans below
        // are moved for the same reason.
        for (const auto* id : untouched)
            p.setParameterPlain (id, p.parameterValue (id) > 0.5f ? 0.0f : 1.0f);
        for (int lane = 0; lane < numLanes; ++lane)
            p.setParameterPlain (laneParameterId (lane, "pan"), 40.0f);
        p.setCurrentProgram (i);
        EXPECT_EQ (p.getCurrentProgram(), i);
        EXPECT_EQ (p.parameterValue ("style"), (float) row.style);
        // Translates the bar count of the row into the index of the choice: 4 is 2, 2 is 1 and 1
        // is 0. The pattern itself is checked for the real count in the next line.
        EXPECT_EQ (p.parameterValue ("bars"), row.bars == 4 ? 2.0f : row.bars == 2 ? 1.0f : 0.0f);
        EXPECT_EQ (p.getPattern().bars, row.bars);
        EXPECT_NEAR (p.parameterValue ("density"), row.density * 100.0f, near (row.density * 100.0f));
        EXPECT_NEAR (p.parameterValue ("variation"), row.variation * 100.0f, near (row.variation * 100.0f));
        EXPECT_NEAR (p.parameterValue ("swing"), row.swing, near (row.swing));
        EXPECT_NEAR (p.parameterValue ("tempo"), row.tempo, near (row.tempo));
        for (int lane = 0; lane < numLanes; ++lane)
        {
            // In row 0 the Closed Hat's 80 becomes 67.2 and the Open Hat's 60 becomes 54. The
            // factors belong to programs; the kits in the next test set their levels as written.
            const float level = row.levels[lane] * (lane == 3 ? 0.84f : lane == 4 ? 0.9f : 1.0f);
            const float decay = row.decays[lane] == 0.0f ? 100.0f : row.decays[lane];
            // Index 32 is "909 Clap Pier" and lane 1 the Bass, the one tune in the table that is
            // not 0. The index depends on the order of the rows.
            const float tune = i == 32 && lane == 1 ? -5.0f : 0.0f;
            EXPECT_EQ (p.parameterValue (laneParameterId (lane, "model")), (float) row.sounds[lane]) << lane;
            EXPECT_NEAR (p.parameterValue (laneParameterId (lane, "level")), level, near (level)) << lane;
            EXPECT_NEAR (p.parameterValue (laneParameterId (lane, "decay")), decay, near (decay)) << lane;
            EXPECT_NEAR (p.parameterValue (laneParameterId (lane, "tune")), tune, near (tune)) << lane;
            EXPECT_EQ (p.parameterValue (laneParameterId (lane, "pan")), fresh.parameterValue (laneParameterId (lane, "pan")));
        }
        for (int k = 0; k < 13; ++k)
        {
            // Column 11 is the drive, scaled by 0.55: the 20 of "Dark Crash Drive"'s neighbours in
            // other columns stay as written, while its own drive of 35 arrives as 19.25.
            const float expected = k == 11 ? row.fx[k] * 0.55f : row.fx[k];
            EXPECT_NEAR (p.parameterValue (fxIds[k]), expected, near (expected)) << fxIds[k];
        }
        // A 0 becomes 80 x 0.54 = 43.2, while the 117 of "Analog Lagoon" gives 63.18.
        const float volume = (row.fx[13] == 0.0f ? 80.0f : row.fx[13]) * 0.54f;
        EXPECT_NEAR (p.parameterValue ("volume"), volume, near (volume));
        for (const auto* id : untouched)
            EXPECT_EQ (p.parameterValue (id), fresh.parameterValue (id)) << id;
    }
}

// Every kit sets each lane's sound, level and decay of its row, tune 0 and
// tone 50; every effect preset sets its seventeen effect parameters, choices
// by index and PING as a switch. Values set before stand for what each
// replaces.
TEST (BayrhythmProcessor, KitsAndEffectPresetsSetTheirRows)
{
    // Levels are expected exactly as written, without the hat factors of the programs: the Closed
    // Hat of "Hardgroove" stays at 85. The decays are spelled out too, so no 0 stands for 100
    // here.
    const struct
    {
        const char* name;
        int sounds[numLanes];
        float levels[numLanes], decays[numLanes];
    } kits[] = {
        { "Hardgroove", { 0, 0, 0, 0, 0, 2, 0, 0 }, { 46.0f, 22.0f, 60.0f, 85.0f, 65.0f, 60.0f, 75.0f, 60.0f }, { 100.0f, 100.0f, 100.0f, 100.0f, 100.0f, 100.0f, 100.0f, 100.0f } },
        { "Analog", { 4, 4, 4, 4, 4, 4, 4, 5 }, { 55.0f, 20.0f, 58.0f, 82.0f, 60.0f, 45.0f, 55.0f, 55.0f }, { 70.0f, 60.0f, 100.0f, 100.0f, 70.0f, 80.0f, 100.0f, 100.0f } },
        { "Hybrid", { 5, 5, 5, 5, 5, 5, 1, 4 }, { 52.0f, 22.0f, 55.0f, 80.0f, 60.0f, 45.0f, 60.0f, 50.0f }, { 100.0f, 100.0f, 100.0f, 100.0f, 100.0f, 100.0f, 100.0f, 100.0f } },
        { "Hybrid Acid", { 5, 5, 6, 5, 5, 2, 0, 7 }, { 52.0f, 24.0f, 52.0f, 78.0f, 58.0f, 50.0f, 70.0f, 45.0f }, { 100.0f, 130.0f, 100.0f, 100.0f, 100.0f, 100.0f, 100.0f, 100.0f } },
        { "Kit", { 6, 7, 7, 6, 6, 6, 7, 4 }, { 55.0f, 26.0f, 55.0f, 70.0f, 50.0f, 42.0f, 55.0f, 45.0f }, { 100.0f, 100.0f, 100.0f, 100.0f, 100.0f, 100.0f, 100.0f, 100.0f } },
        { "Crunch", { 7, 3, 2, 2, 3, 3, 3, 7 }, { 50.0f, 24.0f, 60.0f, 80.0f, 60.0f, 45.0f, 60.0f, 45.0f }, { 100.0f, 100.0f, 100.0f, 100.0f, 100.0f, 100.0f, 100.0f, 100.0f } },
        { "Warehouse", { 8, 8, 8, 8, 8, 8, 8, 9 }, { 50.0f, 26.0f, 58.0f, 80.0f, 60.0f, 50.0f, 72.0f, 50.0f }, { 100.0f, 100.0f, 100.0f, 100.0f, 100.0f, 100.0f, 100.0f, 100.0f } },
        { "Warehouse Verb", { 9, 9, 9, 9, 9, 9, 9, 8 }, { 50.0f, 24.0f, 55.0f, 80.0f, 60.0f, 45.0f, 70.0f, 50.0f }, { 100.0f, 100.0f, 100.0f, 100.0f, 100.0f, 100.0f, 100.0f, 100.0f } },
        { "808", { 11, 11, 11, 11, 11, 11, 11, 11 }, { 60.0f, 18.0f, 62.0f, 70.0f, 50.0f, 40.0f, 50.0f, 55.0f }, { 120.0f, 90.0f, 100.0f, 100.0f, 100.0f, 100.0f, 100.0f, 100.0f } },
        { "909", { 12, 13, 12, 12, 12, 12, 13, 13 }, { 58.0f, 20.0f, 58.0f, 68.0f, 52.0f, 42.0f, 50.0f, 45.0f }, { 100.0f, 100.0f, 100.0f, 100.0f, 100.0f, 100.0f, 100.0f, 100.0f } },
        { "909 Clap", { 12, 11, 13, 12, 12, 13, 12, 12 }, { 58.0f, 18.0f, 55.0f, 66.0f, 50.0f, 38.0f, 45.0f, 45.0f }, { 100.0f, 110.0f, 100.0f, 100.0f, 100.0f, 100.0f, 100.0f, 100.0f } },
        { "707", { 13, 12, 13, 13, 13, 13, 12, 13 }, { 60.0f, 20.0f, 58.0f, 66.0f, 52.0f, 40.0f, 48.0f, 48.0f }, { 100.0f, 100.0f, 100.0f, 100.0f, 100.0f, 100.0f, 100.0f, 100.0f } },
    };
    const struct
    {
        const char* name;
        float values[17];
    } presets[] = {
        { "Clean", { 0.0f, 0.2f, 1800.0f, 20.0f, 0.0f, 0.0f, 2.0f, 0.0f, 3.0f, 25.0f, 6000.0f, 8.0f, 1.0f, 0.0f, 0.0f, 0.0f, 100.0f } },
        { "Bay Phase", { 30.0f, 0.2f, 1800.0f, 30.0f, 45.0f, 20.0f, 2.0f, 0.0f, 3.0f, 40.0f, 5000.0f, 22.0f, 1.0f, 0.0f, 22.0f, 0.0f, 100.0f } },
        { "Tunnel Sweep", { 15.0f, 0.15f, 1200.0f, 65.0f, 85.0f, 55.0f, 3.0f, 0.0f, 3.0f, 35.0f, 4000.0f, 18.0f, 1.0f, 0.0f, 25.0f, -10.0f, 100.0f } },
        { "Dub Echo", { 10.0f, 0.1f, 2000.0f, 25.0f, 20.0f, 10.0f, 2.0f, 0.0f, 3.0f, 68.0f, 2200.0f, 34.0f, 1.0f, 1.0f, 18.0f, -25.0f, 100.0f } },
        { "Ping Shuffle", { 25.0f, 0.3f, 2400.0f, 30.0f, 35.0f, 20.0f, 1.0f, 0.0f, 1.0f, 45.0f, 7000.0f, 26.0f, 1.0f, 0.0f, 15.0f, 10.0f, 100.0f } },
        { "Tape Warmth", { 20.0f, 0.12f, 1600.0f, 25.0f, 30.0f, 15.0f, 3.0f, 0.0f, 4.0f, 30.0f, 3500.0f, 14.0f, 0.0f, 1.0f, 45.0f, -20.0f, 100.0f } },
        { "Fuzz Pressure", { 20.0f, 0.25f, 2600.0f, 35.0f, 40.0f, 25.0f, 2.0f, 1.0f, 3.0f, 35.0f, 5000.0f, 18.0f, 1.0f, 2.0f, 50.0f, 5.0f, 80.0f } },
        { "Crushed Cave", { 35.0f, 0.4f, 1500.0f, 50.0f, 60.0f, 35.0f, 2.0f, 2.0f, 5.0f, 50.0f, 3000.0f, 24.0f, 1.0f, 3.0f, 40.0f, -5.0f, 70.0f } },
        { "Slow Tide", { 55.0f, 0.06f, 1000.0f, 40.0f, 70.0f, 40.0f, 4.0f, 0.0f, 5.0f, 55.0f, 4500.0f, 25.0f, 1.0f, 0.0f, 18.0f, 0.0f, 100.0f } },
        { "Random Gate", { 20.0f, 0.5f, 2200.0f, 55.0f, 75.0f, 45.0f, 0.0f, 2.0f, 2.0f, 40.0f, 6000.0f, 20.0f, 1.0f, 0.0f, 28.0f, 10.0f, 100.0f } },
    };
    // These columns differ from the program table: phaserRate, delayTone, delayPing and driveMix
    // are included and the volume is not. Names and values are paired by position, so both lists
    // have to change together.
    const char* const fxIds[17] = { "phaser",    "phaserRate",    "filterFreq", "filterReso", "filterMotion", "filterMix",
                                    "filterRate", "filterShape",  "delayTime",  "delayFeedback", "delayTone", "delayMix",
                                    "delayPing", "driveMode",     "drive",      "driveTone",  "driveMix" };
    // Tighter than for the programs: 0.001 up to a value of 1, and a thousandth of the value above
    // that.
    const auto near = [] (float expected) { return 1.0e-3f * std::max (1.0f, std::abs (expected)); };
    ASSERT_EQ (numKits, 12);
    ASSERT_EQ (numFxPresets, 10);
    for (int k = 0; k < numKits; ++k)
    {
        const auto& row = kits[k];
        SCOPED_TRACE (row.name);
        EXPECT_STREQ (kitName (k), row.name);
        BayrhythmProcessor p;
        for (int lane = 0; lane < numLanes; ++lane)
        {
            // Tune 7 and tone 90 differ from the 0 and 50 that a kit has to leave, so a kit that
            // skipped either would be caught.
            p.setParameterPlain (laneParameterId (lane, "tune"), 7.0f);
            p.setParameterPlain (laneParameterId (lane, "tone"), 90.0f);
        }
        p.applyKit (k);
        for (int lane = 0; lane < numLanes; ++lane)
        {
            EXPECT_EQ (p.parameterValue (laneParameterId (lane, "model")), (float) row.sounds[lane]) << lane;
            EXPECT_NEAR (p.parameterValue (laneParameterId (lane, "level")), row.levels[lane], near (row.levels[lane])) << lane;
            EXPECT_NEAR (p.parameterValue (laneParameterId (lane, "decay")), row.decays[lane], near (row.decays[lane])) << lane;
            EXPECT_EQ (p.parameterValue (laneParameterId (lane, "tune")), 0.0f) << lane;
            EXPECT_NEAR (p.parameterValue (laneParameterId (lane, "tone")), 50.0f, near (50.0f)) << lane;
        }
    }
    for (int f = 0; f < numFxPresets; ++f)
    {
        const auto& row = presets[f];
        SCOPED_TRACE (row.name);
        EXPECT_STREQ (fxPresetName (f), row.name);
        BayrhythmProcessor p;
        // Column 12 is delayPing. Starting from the opposite switch position, and from a drive mix
        // of 33 that no preset uses, shows that the preset really writes both.
        p.setParameterPlain ("delayPing", row.values[12] > 0.5f ? 0.0f : 1.0f);
        p.setParameterPlain ("driveMix", 33.0f);
        // The volume is not part of an effect preset, so the value read here has to be the same
        // after applying one.
        const float volume = p.parameterValue ("volume");
        p.applyFxPreset (f);
        for (int i = 0; i < 17; ++i)
            EXPECT_NEAR (p.parameterValue (fxIds[i]), row.values[i], near (row.values[i])) << fxIds[i];
        EXPECT_EQ (p.parameterValue ("volume"), volume);
    }
}

// Every Randomize kind changes only its own parameters, keeps each drawn value
// inside the span its menu item promises, and regenerates only the lanes whose
// pattern family changed. The draws are seeded afresh by every processor, so
// each kind is rolled many times.
TEST (BayrhythmProcessor, EachRandomizeKindStaysInItsOwnParametersAndRanges)
{
    struct Span
    {
        const char* id;
        float lo, hi;
    };
    // Both bounds belong to the span, and choices are given by index. delayTime from 1 to 5
    // therefore leaves out the first choice, one sixteenth, and filterRate from 1 to 4 leaves out
    // half a bar.
    const Span effectSpans[] = {
        { "phaser", 0.0f, 60.0f },         { "phaserRate", 0.05f, 0.6f },     { "filterFreq", 600.0f, 3899.5f },
        { "filterReso", 10.0f, 60.0f },    { "filterMotion", 10.0f, 85.0f },  { "filterMix", 0.0f, 45.0f },
        { "filterRate", 1.0f, 4.0f },      { "filterShape", 0.0f, 2.0f },     { "delayTime", 1.0f, 5.0f },
        { "delayFeedback", 20.0f, 60.0f }, { "delayTone", 2000.0f, 9189.6f }, { "delayMix", 8.0f, 32.0f },
        { "delayPing", 0.0f, 1.0f },       { "driveMode", 0.0f, 3.0f },       { "drive", 5.0f, 50.0f },
        { "driveTone", -35.0f, 30.0f },    { "driveMix", 65.0f, 100.0f }
    };
    // The "mix" kind is measured against these fixed levels and not against the ones it finds.
    // Rolling 25 times in a row therefore cannot drift: the Kick stays between 36.8 and 55.2
    // however often it is rolled.
    const float defaultLevels[8] = { 46, 22, 60, 72, 58, 60, 75, 60 };
    const auto isLane = [] (const juce::String& id, std::initializer_list<const char*> suffixes) {
        for (int lane = 0; lane < 8; ++lane)
            for (auto* suffix : suffixes)
                if (id == laneParameterId (lane, suffix))
                    return true;
        return false;
    };
    const auto isEffect = [&] (const juce::String& id) {
        for (const auto& s : effectSpans)
            if (id == s.id)
                return true;
        return false;
    };
    // mayChange names the parameters that a kind is allowed to touch, and all the others must stay
    // exactly equal. The flag says whether the steps have to stay as well; only "groove" may
    // rewrite all lanes.
    const struct
    {
        int kind;
        const char* name;
        std::function<bool (const juce::String&)> mayChange;
        bool otherLanesKeepTheirSteps;
    } kinds[] = {
        { 1, "groove",
          [] (const juce::String& id) {
              return id == "style" || id == "density" || id == "variation" || id == "swing";
          },
          false },
        { 2, "kit",
          [&] (const juce::String& id) {
              return isLane (id, { "model", "level", "tune", "decay", "tone" });
          },
          true },
        { 3, "sounds",
          [&] (const juce::String& id) {
              return isLane (id, { "model", "tune", "decay", "tone" });
          },
          true },
        { 4, "effects", isEffect, true },
        { 5, "mix",
          [&] (const juce::String& id) {
              return isLane (id, { "level", "pan", "send", "top" });
          },
          true },
    };
    // The margin of 0.06 on both sides absorbs rounding at the ends of a span.
    const auto within = [] (float v, float lo, float hi) { return v >= lo - 0.06f && v <= hi + 0.06f; };

    for (const auto& k : kinds)
    {
        // One processor takes all rolls of a kind in a row, so changes that added up from roll to
        // roll would in the end leave the spans.
        BayrhythmProcessor p;
        p.setParameterPlain ("l0top", 1.0f); // the mix leaves the Kick's and Bass's switches alone
        for (int roll = 0; roll < 25; ++roll)
        {
            std::map<juce::String, float> before;
            // The cast reaches the parameter list of the base class. The snapshot is taken anew
            // before each roll and covers the parameters that carry an id, whatever the kind, so a
            // stray change anywhere is noticed.
            for (auto* param : static_cast<juce::AudioProcessor&> (p).getParameters())
                if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (param))
                    before[ranged->paramID] = p.parameterValue (ranged->paramID);
            const auto stepsBefore = p.getPattern();
            p.randomize (k.kind);
            SCOPED_TRACE (juce::String (k.name) + " roll " + juce::String (roll));

            for (const auto& [id, value] : before)
                if (! k.mayChange (id))
                    ASSERT_EQ (p.parameterValue (id), value) << id;
            if (k.otherLanesKeepTheirSteps)
            {
                const auto steps = p.getPattern();
                // Lanes 5 and 7, Cymbal and FX, are left out because their hits follow the sound:
                // a new sound of another family may bring new steps with it. The other six must
                // come through untouched.
                for (int lane : { 0, 1, 2, 3, 4, 6 })
                    for (int s = 0; s < 64; ++s)
                        ASSERT_EQ (steps.steps[lane][s].velocity, stepsBefore.steps[lane][s].velocity)
                            << lane << " " << s;
            }

            switch (k.kind)
            {
                case 1:
                    EXPECT_TRUE (within (p.parameterValue ("style"), 0.0f, 4.0f));
                    EXPECT_TRUE (within (p.parameterValue ("density"), 25.0f, 80.0f));
                    EXPECT_TRUE (within (p.parameterValue ("variation"), 20.0f, 70.0f));
                    EXPECT_TRUE (within (p.parameterValue ("swing"), 54.0f, 70.0f));
                    break;
                case 2:
                case 3:
                    for (int lane = 0; lane < 8; ++lane)
                    {
                        // Sound 10 plays a loaded sample, and on a lane without one a draw of it
                        // would have nothing to play.
                        EXPECT_NE (p.parameterValue (laneParameterId (lane, "model")), 10.0f) << lane; // never "Sample"
                        // A kit takes its tunes, decays and tones from its own row, so the spans
                        // below do not fit it: the "Analog" kit has a Bass decay of 60, under the
                        // lower bound of 70.
                        if (k.kind == 2)
                            continue;
                        // The Kick may move by 2, the Bass by 5 and the other lanes by 3 in either
                        // direction, in whole numbers, which the rounding check makes sure of.
                        const float range = lane == 0 ? 2.0f : lane == 1 ? 5.0f : 3.0f;
                        const float tune = p.parameterValue (laneParameterId (lane, "tune"));
                        EXPECT_TRUE (within (tune, -range, range)) << lane << " " << tune;
                        EXPECT_FLOAT_EQ (tune, std::round (tune)) << lane;
                        EXPECT_TRUE (within (p.parameterValue (laneParameterId (lane, "decay")), 70.0f, 150.0f))
                            << lane;
                        EXPECT_TRUE (within (p.parameterValue (laneParameterId (lane, "tone")), 25.0f, 75.0f)) << lane;
                    }
                    break;
                case 4:
                    for (const auto& s : effectSpans)
                    {
                        const float v = p.parameterValue (s.id);
                        // Zero passes beside the span, since a roll can switch an effect off.
                        // phaser and filterMix are checked once more after the loop, because their
                        // spans start at 0 and would let a value such as 5 through.
                        EXPECT_TRUE (within (v, s.lo, s.hi) || v == 0.0f) << s.id << " " << v;
                    }
                    EXPECT_TRUE (p.parameterValue ("phaser") == 0.0f
                                 || within (p.parameterValue ("phaser"), 10.0f, 60.0f));
                    EXPECT_TRUE (p.parameterValue ("filterMix") == 0.0f
                                 || within (p.parameterValue ("filterMix"), 10.0f, 45.0f));
                    // The choices are 1, 1.5, 2, 3, 4 and 6 sixteenths, so index 4 is four
                    // sixteenths, a quarter note. It lies inside the span of the table and needs
                    // this check of its own.
                    EXPECT_NE (p.parameterValue ("delayTime"), 4.0f); // 1/4 is never drawn
                    break;
                case 5:
                    for (int lane = 0; lane < 8; ++lane)
                    {
                        const float level = p.parameterValue (laneParameterId (lane, "level"));
                        EXPECT_TRUE (within (level, 0.8f * defaultLevels[lane], 1.2f * defaultLevels[lane]))
                            << lane << " " << level;
                        const float pan = p.parameterValue (laneParameterId (lane, "pan"));
                        const float send = p.parameterValue (laneParameterId (lane, "send"));
                        // Kick and Bass stay centred and without a send. Their top switches keep
                        // the positions they had before the first roll, on for the Kick and off
                        // for the Bass, so neither a forced 0 nor a forced 1 would pass.
                        if (lane < 2)
                        {
                            EXPECT_EQ (pan, 0.0f);
                            EXPECT_EQ (send, 0.0f);
                            EXPECT_EQ (p.parameterValue (laneParameterId (lane, "top")), lane == 0 ? 1.0f : 0.0f);
                        }
                        else
                        {
                            EXPECT_TRUE (within (pan, -45.0f, 45.0f)) << lane << " " << pan;
                            EXPECT_TRUE (send == 0.0f || within (send, 5.0f, 45.0f)) << lane << " " << send;
                        }
                    }
                    break;
                default: break;
            }
        }
    }
}

// A sound file loaded into a lane is named by its file name up to the last
// dot (all of it without one: a name that is only an extension gives an empty
// name) and switches the lane's Sound to "Sample"; a file that is no sound
// changes nothing.
TEST (BayrhythmProcessor, ALoadedLaneSampleIsNamedUpToTheLastDot)
{
    // createTempFile picks an unused name without creating anything, so the name can be turned
    // into a folder here. The whole folder is removed at the end of the test.
    const auto dir = juce::File::createTempFile ("bayrhythm-lane-names");
    ASSERT_TRUE (dir.createDirectory());
    const struct
    {
        const char *file, *name;
    } cases[] = { { "kick.one.wav", "kick.one" }, { ".hidden", "" }, { "snare", "snare" } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.file);
        const auto file = dir.getChildFile (c.file);
        {
            // The inner block ends the writer's life before the file is loaded. A WAV header gets
            // its final length when the writer is closed, and reading earlier could find a file
            // without its audio.
            juce::AudioBuffer<float> audio (1, 4800);
            for (int i = 0; i < 4800; ++i)
                audio.setSample (0, i, 0.5f * std::sin (0.05f * (float) i));
            juce::WavAudioFormat wav;
            std::unique_ptr<juce::AudioFormatWriter> writer (
                wav.createWriterFor (new juce::FileOutputStream (file), 48000.0, 1, 16, {}, 0));
            ASSERT_NE (writer, nullptr);
            ASSERT_TRUE (writer->writeFromAudioSampleBuffer (audio, 0, 4800));
        }
        BayrhythmProcessor p;
        // Plants a name without a sample. For ".hidden" the expected name is empty, and the old
        // "before" makes sure that the empty name was really written.
        p.setLaneSample (2, nullptr, "before");
        // Two of the three files have no .wav ending, so the loader has to recognise the format by
        // the content.
        ASSERT_TRUE (p.loadLaneSample (2, file));
        EXPECT_NE (p.getLaneSample (2).sample, nullptr);
        EXPECT_EQ (p.getLaneSample (2).name, juce::String (c.name));
        EXPECT_EQ (p.parameterValue (laneParameterId (2, "model")), 10.0f);

        // This file has the right ending and the wrong content. If the failed load had stored
        // anything, the lane would now be called "notes".
        const auto text = dir.getChildFile ("notes.wav");
        ASSERT_TRUE (text.replaceWithText ("not a sound"));
        EXPECT_FALSE (p.loadLaneSample (2, text));
        EXPECT_EQ (p.getLaneSample (2).name, juce::String (c.name));
    }
    dir.deleteRecursively();
}

TEST (BayrhythmProcessor, KeysPlayTheLanes)
{
    struct Case
    {
        int note, velocity, lane;
    };
    // Keys 36 to 43 play lanes 0 to 7, and key 48 starts the lanes again an octave up. Keys 35 and
    // 56 lie outside, and a note-on with velocity 0 is a note-off by the MIDI standard; lane -1
    // stands for no voice at all.
    for (auto c : { Case { 36, 100, 0 }, Case { 43, 100, 7 }, Case { 48, 100, 0 }, Case { 56, 100, -1 },
                    Case { 37, 0, -1 }, Case { 35, 100, -1 } })
    {
        // A new processor for each case, so the voices counted below can come from this one key
        // alone. Run is off, and no pattern hit gets in between.
        BayrhythmProcessor p;
        p.prepareToPlay (48000.0, 32);
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (1, c.note, (juce::uint8) c.velocity), 3);
        playBlocks (p, 1, 32, 2, &midi);
        for (int lane = 0; lane < 8; ++lane)
            EXPECT_EQ (Access::activeVoices (p, lane), lane == c.lane ? 1 : 0) << c.note << " lane " << lane;
    }
}

TEST (BayrhythmProcessor, LanesChokeTheirOwnRingAndTheClosedHatCutsTheOpenHat)
{
    // Two hits a block apart (keys 36 to 43 play lanes 0 to 7), then 20 ms:
    // longer than every choke fade, shorter than every default sound.
    struct Case
    {
        const char* what;
        int firstLane, secondLane, lane, sounding;
    };
    // Each row reads: hit firstLane, then secondLane, then count the active voices of lane. A lane
    // that chokes itself is left with 1, a lane that rings on with 2, and an Open Hat cut by the
    // Closed Hat with 0.
    const Case cases[] = {
        { "a kick cuts the kick before it", 0, 0, 0, 1 },
        { "an open hat cuts the open hat before it", 4, 4, 4, 1 },
        { "the closed hat cuts the open hat", 4, 3, 4, 0 },
        { "claps ring over each other", 2, 2, 2, 2 },
        { "cymbals ring over each other", 5, 5, 5, 2 },
        { "a clap leaves the open hat alone", 4, 2, 4, 1 },
    };
    for (const auto& c : cases)
    {
        BayrhythmProcessor p;
        p.prepareToPlay (48000.0, 32);
        for (const int lane : { c.firstLane, c.secondLane })
        {
            juce::MidiBuffer midi;
            midi.addEvent (juce::MidiMessage::noteOn (1, 36 + lane, (juce::uint8) 100), 0);
            playBlocks (p, 1, 32, 2, &midi);
        }
        // 30 blocks of 32 samples are 960 samples, or 20 ms at 48 kHz. Counting sooner would still
        // find the fading voice active and give one too many.
        playBlocks (p, 30);
        EXPECT_EQ (Access::activeVoices (p, c.lane), c.sounding) << c.what;
    }
}

TEST (BayrhythmProcessor, AMonoOutputGetsTheAverageOfBothSides)
{
    BayrhythmProcessor stereo, mono;
    for (auto* p : { &stereo, &mono })
    {
        p->prepareToPlay (48000.0, 256);
        p->setParameterPlain ("run", 1.0f);
        // Panning the Perc lane hard left makes the two sides differ. With equal sides, a mono
        // output that simply took the left channel would pass.
        p->setParameterPlain ("l6pan", -100.0f);
    }
    const auto s = playBlocks (stereo, 40, 256, 2);
    const auto m = playBlocks (mono, 40, 256, 1);
    EXPECT_GT (peak (s), 0.01f);
    // The comparison is exact, so both processors have to render the same samples from the same
    // start, noise included, and the fold has to be the plain half sum with no gain on top.
    for (int i = 0; i < s.getNumSamples(); ++i)
        ASSERT_EQ (m.getSample (0, i), (s.getSample (0, i) + s.getSample (1, i)) * 0.5f) << i;
}

// Run on at 120 BPM and 48 kHz: a step is 6000 samples and a swing of 60 %
// plays the odd step 1200 samples late.
TEST (BayrhythmProcessor, TheOwnClockPlaysStepsWithSwing)
{
    BayrhythmProcessor p;
    p.prepareToPlay (48000.0, 32);
    // All lanes but the Closed Hat are muted, so an onset found in the output can only come from
    // the two steps planted below.
    for (int lane = 0; lane < 8; ++lane)
        p.setParameterPlain (laneParameterId (lane, "mute"), lane == 3 ? 0.0f : 1.0f);
    p.setParameterPlain ("l3model", 3.0f); // "Tick": over long before the next step
    p.setParameterPlain ("tempo", 120.0f);
    p.setParameterPlain ("swing", 60.0f);
    Pattern pattern;
    pattern.clear();
    pattern.steps[3][0] = { 127, 0 };
    pattern.steps[3][1] = { 127, 0 };
    p.setPattern (pattern);
    p.setParameterPlain ("run", 1.0f);
    // 300 blocks of 32 are 9600 samples. That takes in the swung step 1 at 7200 and ends before
    // step 2 at 12000, which is why the playing step below is 1.
    const auto out = playBlocks (p, 300);
    // Returns the first sample at or after from at which either side rises above 1.0e-4, or -1 if
    // the rest is silent.
    auto onsetAfter = [&] (int from) {
        for (int i = from; i < out.getNumSamples(); ++i)
            if (std::abs (out.getSample (0, i)) > 1.0e-4f || std::abs (out.getSample (1, i)) > 1.0e-4f)
                return i;
        return -1;
    };
    // The drive's filter rings in a few samples ahead of its 15-sample centre.
    const int first = onsetAfter (0);
    EXPECT_TRUE (first >= 8 && first <= 15) << first;
    // Without swing, step 1 would sound at 6000, right in the middle of this stretch. Its silence
    // also lets the next search start at 5000 without meeting the tail of the first hit.
    EXPECT_LT (brimvale::test::peakOf (std::vector<float> (out.getReadPointer (0) + 5000, out.getReadPointer (0) + 7000)), 1.0e-4f);
    // Taking the difference of two onsets cancels the few samples by which the drive's filter
    // shifts both of them.
    EXPECT_NEAR (onsetAfter (5000) - first, 6000 + 1200, 1);
    EXPECT_EQ (p.getPlayingStep(), 1);
    EXPECT_GE (p.getLaneHitCount (3), 2);
}

// Where the own clock takes its tempo: "Own Tempo" the Tempo knob, "Patch
// Tempo" the host's tempo (120 without one), held to 20..400 BPM. After
// 48320 samples at 48 kHz the playing step is the whole number of sixteenths
// gone by (tempo / 15 a second); switching Run off and on starts again at
// step 0.
TEST (BayrhythmProcessor, TheOwnClockRunsAtItsTempoSourceWithinItsLimits)
{
    const struct
    {
        float clock, tempo;
        double hostBpm; // 0: no play head
        // For 138 BPM it is 138 / 15 = 9.2 steps a second, 9.26 after 48320 samples, so step 9. A
        // host tempo of 10 is raised to 20 and gives 1.34, and 500 is lowered to 400 and gives
        // 26.84, still inside the two-bar loop.
        int step;
    } cases[] = { { 0.0f, 138.0f, 0.0, 9 },   { 0.0f, 120.0f, 300.0, 8 }, { 1.0f, 138.0f, 0.0, 8 },
                  { 1.0f, 138.0f, 10.0, 1 },  { 1.0f, 138.0f, 500.0, 26 }, { 1.0f, 138.0f, 150.0, 10 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE ("clock " + juce::String (c.clock) + ", tempo " + juce::String (c.tempo) + ", host "
                      + juce::String (c.hostBpm));
        BayrhythmProcessor p;
        p.prepareToPlay (48000.0, 32);
        FixedHead head;
        head.info.setBpm (c.hostBpm);
        // The host reports a tempo but is not playing, so the own clock has to run and may take
        // nothing but the tempo from it.
        head.info.setIsPlaying (false);
        if (c.hostBpm > 0.0)
            p.setPlayHead (&head);
        p.setParameterPlain ("clock", c.clock);
        p.setParameterPlain ("tempo", c.tempo);
        p.setParameterPlain ("run", 1.0f);
        // 1510 blocks of 32 are 48320 samples, 320 more than a second. At 120 BPM that makes 8.05
        // steps and keeps the position clear of the step boundary, where rounding could tip it
        // either way.
        playBlocks (p, 1510);
        EXPECT_EQ (p.getPlayingStep(), c.step);

        p.setParameterPlain ("run", 0.0f);
        playBlocks (p, 1);
        // A stopped clock reports -1, which sets it apart from a clock that stands on step 0.
        EXPECT_EQ (p.getPlayingStep(), -1);
        p.setParameterPlain ("run", 1.0f);
        playBlocks (p, 1);
        EXPECT_EQ (p.getPlayingStep(), 0);
        // head is declared after p and is therefore destroyed first. Taking it out here keeps the
        // processor from holding a pointer to it.
        p.setPlayHead (nullptr);
    }
}

TEST (BayrhythmProcessor, BadHostPositionsAndTemposNeitherCrashNorHang)
{
    struct Case
    {
        double ppq, bpm;
    };
    // The first four cases break the position and the last four the tempo: no number, under and
    // over the limits, and negative. 1.0e19 is finite and gets past a check for NaN and infinity,
    // yet it does not fit a 64-bit integer.
    for (auto c : { Case { std::nan (""), 120.0 }, Case { 1.0e19, 120.0 }, Case { -1.0e19, 140.0 },
                    Case { std::numeric_limits<double>::infinity(), 120.0 }, Case { 3.0, std::nan ("") },
                    Case { 3.0, 10.0 }, Case { 3.0, 500.0 }, Case { 3.0, -1.0 } })
    {
        BayrhythmProcessor p;
        p.prepareToPlay (48000.0, 512);
        FixedHead head;
        head.info.setIsPlaying (true);
        head.info.setPpqPosition (c.ppq);
        head.info.setBpm (c.bpm);
        p.setPlayHead (&head);
        // The test passes by coming back at all as well as by its numbers: a step loop that
        // counted its way up to such a position would not end. Run stays off, so the host's
        // position is what drives the pattern.
        const auto out = playBlocks (p, 40, 512);
        EXPECT_TRUE (std::isfinite (peak (out))) << c.ppq << " " << c.bpm;
        p.setPlayHead (nullptr);
    }

    // A host that plays without giving a position leaves the own clock running.
    BayrhythmProcessor p;
    p.prepareToPlay (48000.0, 512);
    FixedHead head;
    // Playing is set here but no position and no tempo, so the processor has nothing to follow and
    // has to fall back to its own clock.
    head.info.setIsPlaying (true);
    p.setPlayHead (&head);
    p.setParameterPlain ("run", 1.0f);
    playBlocks (p, 200, 512);
    EXPECT_GT (p.getPlayingStep(), 0);
}

// The bus reads its knobs at every block as the processor's table says:
// percent values / 100, the Filter Rate choices as 0.5, 1, 2, 4 or 8 bars,
// the Delay Time choices as 1, 1.5, 2, 3, 4 or 6 sixteenths.
TEST (BayrhythmProcessor, TheBusReadsItsKnobsAsItsTableSays)
{
    using Settings = BusEffects::Settings;
    struct Case
    {
        const char* id;
        float value;
        // A small getter in each row reads the one bus setting that the knob should move. Switches
        // and choices are turned into floats so that one comparison serves all rows.
        std::function<float (const Settings&)> field;
        float expected;
    };
    const Case cases[] = {
        { "phaser", 55.0f, [] (const Settings& s) { return s.phaserAmount; }, 0.55f },
        { "phaserRate", 1.3f, [] (const Settings& s) { return s.phaserRate; }, 1.3f },
        { "filterFreq", 2500.0f, [] (const Settings& s) { return s.filterFreq; }, 2500.0f },
        { "filterReso", 60.0f, [] (const Settings& s) { return s.filterReso; }, 0.6f },
        { "filterMotion", 70.0f, [] (const Settings& s) { return s.filterMotion; }, 0.7f },
        { "filterMix", 80.0f, [] (const Settings& s) { return s.filterMix; }, 0.8f },
        { "filterShape", 2.0f, [] (const Settings& s) { return (float) s.filterShape; }, 2.0f },
        { "filterRate", 0.0f, [] (const Settings& s) { return s.filterBars; }, 0.5f },
        { "filterRate", 1.0f, [] (const Settings& s) { return s.filterBars; }, 1.0f },
        { "filterRate", 3.0f, [] (const Settings& s) { return s.filterBars; }, 4.0f },
        { "filterRate", 4.0f, [] (const Settings& s) { return s.filterBars; }, 8.0f },
        { "delayTime", 1.0f, [] (const Settings& s) { return s.delaySixteenths; }, 1.5f },
        { "delayTime", 5.0f, [] (const Settings& s) { return s.delaySixteenths; }, 6.0f },
        { "delayFeedback", 50.0f, [] (const Settings& s) { return s.delayFeedback; }, 0.5f },
        { "delayTone", 3000.0f, [] (const Settings& s) { return s.delayTone; }, 3000.0f },
        { "delayMix", 60.0f, [] (const Settings& s) { return s.delayMix; }, 0.6f },
        { "delayPing", 0.0f, [] (const Settings& s) { return s.delayPing ? 1.0f : 0.0f; }, 0.0f },
        { "driveMode", 2.0f, [] (const Settings& s) { return (float) s.drive.mode; }, 2.0f },
        { "drive", 40.0f, [] (const Settings& s) { return s.drive.drive; }, 0.4f },
        { "driveTone", -30.0f, [] (const Settings& s) { return s.drive.tone; }, -0.3f },
        { "driveMix", 70.0f, [] (const Settings& s) { return s.drive.mix; }, 0.7f },
        { "volume", 90.0f, [] (const Settings& s) { return s.volume; }, 0.9f },
    };
    for (const auto& c : cases)
    {
        BayrhythmProcessor p;
        p.prepareToPlay (48000.0, 32);
        p.setParameterPlain (c.id, c.value);
        // The settings are copied from the parameters while a block is processed, so one block has
        // to run before the bus can show the new value.
        playBlocks (p, 1);
        EXPECT_NEAR (c.field (Access::bus (p).settings), c.expected, 1e-5f) << c.id << " at " << c.value;
    }
}

// The processor never sets a latency: 0 samples whatever the drive mode,
// before and after preparing.
TEST (BayrhythmProcessor, ReportsNoLatencyInAnyDriveMode)
{
    BayrhythmProcessor p;
    EXPECT_EQ (p.getLatencySamples(), 0);
    // The drive's filter is centred 15 samples late, yet no mode reports a latency. The order of
    // the modes makes each step a real change, and the value is read both before and after
    // preparing.
    for (const float mode : { 3.0f, 1.0f, 2.0f, 0.0f })
    {
        p.setParameterPlain ("driveMode", mode);
        EXPECT_EQ (p.getLatencySamples(), 0) << mode;
        p.prepareToPlay (48000.0, 512);
        EXPECT_EQ (p.getLatencySamples(), 0) << mode;
    }
}

TEST (BayrhythmProcessor, ANaNInAVoiceOrTheBusIsGoneWithinOneBlock)
{
    // Round 0 plants the fault in a voice and round 1 in the bus, behind the voices. A guard that
    // watched just one of the two places would fail the other round.
    for (int where = 0; where < 2; ++where)
    {
        BayrhythmProcessor p;
        p.prepareToPlay (48000.0, 32);
        p.setParameterPlain ("run", 1.0f);
        // The groove runs first, so the fault meets filters and delay lines that are already
        // filled, as it would in the middle of a song.
        playBlocks (p, 100);
        if (where == 0)
        {
            // A voice playing a sample that holds a value no loader would make.
            auto broken = std::make_shared<SampleData> (SampleData { std::vector<float> (4800, std::nanf ("")), {}, 48000.0 });
            DrumVoiceSettings s;
            s.model = sampleModel;
            s.sample = broken;
            // The voice is triggered directly, past the scheduler and the lane's own sound. It
            // plays NaN from the next block on, as long as nothing stops it.
            Access::voice (p, 2, 0).trigger (2, s, 1.0f, false, 1);
        }
        else
            Access::bus (p).settings.drive.tone = std::nanf (""); // stays until the next block's copy
        // The faulty block is rendered on its own, because the check has to see this very block
        // and not one further on.
        juce::AudioBuffer<float> block (2, 32);
        juce::MidiBuffer none;
        p.processBlock (block, none);
        EXPECT_TRUE (std::isfinite (peak (block))) << "the faulty block is silenced";
        // 3000 blocks are two seconds. A NaN caught in a feedback path keeps feeding itself and
        // does not fade, so finite output over that time shows that the memories were cleared, and
        // the peak shows that sound came back.
        const auto after = playBlocks (p, 3000);
        EXPECT_TRUE (std::isfinite (peak (after)));
        EXPECT_GT (peak (after), 0.01f) << "and the groove sounds again";
    }
}

//==============================================================================
TEST (BayrhythmState, RoundTripsBitExactAndPlaysTheSame)
{
    BayrhythmProcessor a;
    makeDistinct (a);
    const auto saved = stateOf (a);
    BayrhythmProcessor b;
    b.setStateInformation (saved.getData(), (int) saved.getSize());
    // Saving what was just loaded has to give the same bytes. This covers all that the state holds
    // at once; the checks after it name the parts that would be hard to find in a byte difference.
    EXPECT_EQ (stateOf (b), saved);
    EXPECT_EQ (b.getCurrentProgram(), 12);
    EXPECT_EQ (b.getLaneSample (3).name, "tick");
    EXPECT_TRUE (b.getLaneSample (5).curve == Curve::makePreset (1));

    auto xml = a.createStateTree().createXml();
    ASSERT_NE (xml, nullptr);
    auto* samples = xml->getChildByName ("Samples");
    ASSERT_NE (samples, nullptr);
    // The two entries are lane 3 with sample and curve and lane 5 with a curve alone. Lanes that
    // hold neither are not written.
    EXPECT_EQ (samples->getNumChildElements(), 2);
    EXPECT_TRUE (samples->getChildElement (1)->hasAttribute ("curve"));
    EXPECT_FALSE (samples->getChildElement (1)->hasAttribute ("audio")) << "a curve alone stores no audio";

    // The stored sample is 16 bits: the original plays from the same state once
    // it has read it back too.
    a.setStateInformation (saved.getData(), (int) saved.getSize());
    EXPECT_EQ (stateOf (a), saved);
    for (auto* p : { &a, &b })
    {
        // Both are prepared and started after loading and in the same order, so their clocks,
        // voices and filters begin from the same point and the outputs can be compared sample by
        // sample.
        p->prepareToPlay (48000.0, 32);
        p->setParameterPlain ("run", 1.0f);
    }
    const auto outA = playBlocks (a, 3000), outB = playBlocks (b, 3000);
    EXPECT_GT (peak (outA), 0.01f);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < outA.getNumSamples(); ++i)
            ASSERT_EQ (outA.getSample (c, i), outB.getSample (c, i)) << i;

    BayrhythmProcessor fresh;
    EXPECT_EQ (fresh.createStateTree().getChildWithName ("Samples").isValid(), false);
    // The state of a new processor goes through XML and back, still without a "Samples" child.
    // Loading such a state into b must clear lane 3 and not leave the old sample in place.
    fresh.restoreStateTree (juce::ValueTree::fromXml (*BayrhythmProcessor().createStateTree().createXml()));
    b.restoreStateTree (fresh.createStateTree());
    EXPECT_EQ (b.getLaneSample (3).sample, nullptr) << "a state without lanes clears them";
}

TEST (BayrhythmState, HostileStatesChangeNothingElse)
{
    BayrhythmProcessor reference;
    makeDistinct (reference);
    const auto good = reference.createStateTree().createXml();
    const auto goodText = good->toString();

    struct Case
    {
        const char* what;
        // damage spoils one spot of a good state. check looks at what that spot may have changed
        // and puts the value back, so that the comparison with the undamaged text at the end
        // covers all the rest.
        std::function<void (juce::XmlElement&)> damage;
        std::function<void (BayrhythmProcessor&)> check; // what the damage may change
    };
    // Returns the first PARAM child with this id, or a null pointer when there is none; the cases
    // use ids that the good state contains.
    auto param = [] (juce::XmlElement& x, const char* id) -> juce::XmlElement* {
        for (auto* e : x.getChildWithTagNameIterator ("PARAM"))
            if (e->getStringAttribute ("id") == id)
                return e;
        return nullptr;
    };
    // Lane entries are stored in lane order, so the first one is lane 3 and the second lane 5.
    auto lane3 = [] (juce::XmlElement& x) { return x.getChildByName ("Samples")->getChildElement (0); };
    // A value that is not finite gives the parameter its default and not the value held before:
    // l0tune goes to 0 and not to 5, and volume to 43 and not to 43.2. A pattern text with seven
    // lane sections is refused, and the pattern in place stays. Program 999 is held to 34, the
    // last of the 35.
    const std::vector<Case> cases {
        { "PARAM nan", [&] (juce::XmlElement& x) { param (x, "l0tune")->setAttribute ("value", "nan"); },
          [] (BayrhythmProcessor& p) { EXPECT_EQ (p.parameterValue ("l0tune"), 0.0f); p.setParameterPlain ("l0tune", 5.0f); } },
        { "PARAM inf", [&] (juce::XmlElement& x) { param (x, "volume")->setAttribute ("value", "-inf"); },
          [] (BayrhythmProcessor& p) { EXPECT_EQ (p.parameterValue ("volume"), 43.0f); p.setParameterPlain ("volume", 43.2f); } },
        { "curve nan", [&] (juce::XmlElement& x) { lane3 (x)->setAttribute ("curve", "nan:1,1:1"); },
          [] (BayrhythmProcessor& p) {
              // What the broken text turns into is left open; the check asks that no stored point
              // is NaN or infinite. The good curve is then set again for the final comparison.
              const auto c = p.getLaneSample (3).curve;
              for (int i = 0; i < c.count; ++i)
                  EXPECT_TRUE (std::isfinite (c.x[i]) && std::isfinite (c.y[i]));
              p.setLaneCurve (3, Curve::makePreset (2));
          } },
        { "bad Base64", [&] (juce::XmlElement& x) { lane3 (x)->setAttribute ("audio", "@@not base64@@"); },
          [] (BayrhythmProcessor& p) { EXPECT_EQ (p.getLaneSample (3).sample, nullptr); } },
        { "7 lane sections", [&] (juce::XmlElement& x) { x.setAttribute ("pattern", "b2|ff|ff|ff|ff|ff|ff|ff"); },
          [] (BayrhythmProcessor&) {} },
        { "program 999", [&] (juce::XmlElement& x) { x.setAttribute ("program", 999); },
          [] (BayrhythmProcessor& p) { EXPECT_EQ (p.getCurrentProgram(), 34); } },
    };
    for (const auto& c : cases)
    {
        auto damaged = std::make_unique<juce::XmlElement> (*good);
        c.damage (*damaged);
        BayrhythmProcessor p;
        // p starts out equal to the reference, so a damaged part that is skipped and a sound part
        // that is loaded both end at the same values, and any difference that is left comes from
        // the damage.
        makeDistinct (p);
        const auto bytes = binaryOf (*damaged);
        p.setStateInformation (bytes.getData(), (int) bytes.getSize());
        c.check (p);
        auto after = p.createStateTree().createXml();
        // The program number is put back for all cases, since the last one changes it and the
        // processor offers no way to restore the number without loading the program's values.
        after->setAttribute ("program", good->getIntAttribute ("program"));
        if (juce::String (c.what) == "bad Base64")
        {
            // The lane lost its sample and kept its curve; everything else is as it was.
            auto expected = std::make_unique<juce::XmlElement> (*good);
            // The name goes with the audio, because it names the sample that is no longer there.
            // The curve belongs to the lane and stays.
            lane3 (*expected)->removeAttribute ("audio");
            lane3 (*expected)->removeAttribute ("name");
            EXPECT_EQ (after->toString(), expected->toString()) << c.what;
            continue;
        }
        EXPECT_EQ (after->toString(), goodText) << c.what;
    }

    // A WAV header claiming 4 GHz, XML nested 10,000 deep, cut and random bytes:
    // refused as a whole or lane by lane, never a crash.
    {
        auto damaged = std::make_unique<juce::XmlElement> (*good);
        lane3 (*damaged)->setAttribute ("audio", test::forgedWaveText());
        // This processor is new and has a Kick tune other than 5, so the 5 below can only have
        // come from the state: a bad lane is dropped by itself and does not stop the rest from
        // loading.
        BayrhythmProcessor p;
        const auto bytes = binaryOf (*damaged);
        p.setStateInformation (bytes.getData(), (int) bytes.getSize());
        EXPECT_EQ (p.getLaneSample (3).sample, nullptr);
        EXPECT_EQ (p.parameterValue ("l0tune"), 5.0f) << "the rest of the state loads";
    }
    // Plain text is enough here, and the 10000 levels never have to exist as a tree in the test
    // itself. A parser that calls itself for each level is put to the test by the depth, not by
    // the size.
    juce::String deep = "<Bayrhythm>";
    for (int i = 0; i < 10000; ++i)
        deep << "<a>";
    for (int i = 0; i < 10000; ++i)
        deep << "</a>";
    deep << "</Bayrhythm>";
    juce::MemoryBlock deepBytes;
    {
        // Builds by hand what binaryOf does for a tree: a marker, a length and the text, with + 1
        // for the closing zero. The inner block ends the stream, which brings deepBytes to its
        // final size before it is used.
        juce::MemoryOutputStream out (deepBytes, false);
        out.writeInt (0x21324356);
        out.writeInt ((int) deep.getNumBytesAsUTF8() + 1);
        out.write (deep.toRawUTF8(), deep.getNumBytesAsUTF8() + 1);
    }
    const auto full = binaryOf (*good);
    // Half of a good state starts with a proper header and then breaks off in the middle of the
    // text, while the eight loose bytes fail at the header already.
    std::vector<juce::MemoryBlock> refused { deepBytes, juce::MemoryBlock (full.getData(), full.getSize() / 2),
                                             juce::MemoryBlock ("garbage!", 8) };
    for (auto& bytes : refused)
    {
        BayrhythmProcessor p;
        makeDistinct (p);
        p.prepareToPlay (48000.0, 32);
        // The processor is prepared and running when the bad bytes arrive. They must leave the
        // saved state byte for byte as it was and the groove still able to sound.
        p.setParameterPlain ("run", 1.0f);
        const auto before = stateOf (p);
        p.setStateInformation (bytes.getData(), (int) bytes.getSize());
        EXPECT_EQ (stateOf (p), before);
        EXPECT_GT (peak (playBlocks (p, 3000)), 0.01f) << "the sound that was there stays";
    }
}

TEST (BayrhythmState, PresetFilesRoundTripAndOtherFilesAreRefused)
{
    brimvale::test::TemporaryFolder temp;
    BayrhythmProcessor a;
    makeDistinct (a);
    const auto file = temp.folder.getChildFile ("groove.bayrhythm");
    ASSERT_TRUE (a.savePresetFile (file));
    // The file is written as text with CR LF line ends.
    EXPECT_TRUE (file.loadFileAsString().contains ("\r\n"));
    BayrhythmProcessor b;
    ASSERT_TRUE (b.loadPresetFile (file));
    EXPECT_EQ (stateOf (b), stateOf (a));

    const auto other = temp.folder.getChildFile ("other.bayrhythm");
    // XML with another root, text that is no XML and an empty file each have to be refused before
    // anything in b is changed. The folder at the end covers a path that cannot be read as a file.
    for (const char* text : { "<Other/>", "not xml", "" })
    {
        other.replaceWithText (text);
        const auto before = stateOf (b);
        EXPECT_FALSE (b.loadPresetFile (other)) << text;
        EXPECT_EQ (stateOf (b), before);
    }
    EXPECT_FALSE (b.loadPresetFile (temp.folder));
}

TEST (BayrhythmState, TheRegisteredLoaderReadsAnyFileAsXml)
{
    const auto* entry = brimvale::plugins::findPluginEntry ("bayrhythm");
    ASSERT_NE (entry, nullptr);
    // The entry holds the loader as a callable that may be empty, so it is checked before the
    // calls below.
    ASSERT_TRUE (entry->presetLoader);
    brimvale::test::TemporaryFolder temp;
    BayrhythmProcessor a;
    makeDistinct (a);
    const auto saved = temp.folder.getChildFile ("groove.bayrhythm");
    ASSERT_TRUE (a.savePresetFile (saved));
    // The ending plays no part for the loader: .xml, none at all, .TXT and its own all have to
    // give the same state, since the content decides.
    for (const char* name : { "groove.xml", "groove", "Groove.TXT", "groove.bayrhythm" })
    {
        const auto file = temp.folder.getChildFile (name);
        // The last name in the list is the saved file itself, which needs no copy.
        if (file != saved)
            ASSERT_TRUE (saved.copyFileTo (file));
        BayrhythmProcessor b;
        EXPECT_TRUE (entry->presetLoader (b, file)) << name;
        EXPECT_EQ (stateOf (b), stateOf (a)) << name;
    }
    const auto other = temp.folder.getChildFile ("other.xml");
    ASSERT_TRUE (other.replaceWithText ("<Other/>"));
    BayrhythmProcessor b;
    // b is new here, so its state before the failed load is that of an untouched processor, and
    // the same bytes have to come out after it.
    const auto before = stateOf (b);
    EXPECT_FALSE (entry->presetLoader (b, other)) << "not a groove-box state: nothing loaded";
    EXPECT_EQ (stateOf (b), before);
}

// A state that leaves parameters out: each keeps the value the instance has,
// and the next save names it with that value; the others take the state's.
TEST (BayrhythmState, AParameterTheStateLeavesOutKeepsItsValue)
{
    BayrhythmProcessor reference;
    auto xml = reference.createStateTree().createXml();
    const char* const leftOut[] = { "l0tune", "l6pan", "l3model", "volume" };
    // The child is looked up first and removed after the loop has ended, because taking it out
    // during the iteration would pull the element from under the iterator. The true has it deleted
    // as well.
    for (const juce::String id : leftOut)
    {
        juce::XmlElement* child = nullptr;
        for (auto* e : xml->getChildWithTagNameIterator ("PARAM"))
            if (e->getStringAttribute ("id") == id)
                child = e;
        ASSERT_NE (child, nullptr) << id;
        xml->removeChildElement (child, true);
    }
    const auto bytes = binaryOf (*xml);

    BayrhythmProcessor p;
    makeDistinct (p);
    // makeDistinct leaves the volume at 43.2, the same as in the reference. Without this move a
    // volume wrongly taken from elsewhere could not be told from one that was kept.
    p.setParameterPlain ("volume", 50.0f);
    std::map<juce::String, float> held;
    for (const juce::String id : leftOut)
    {
        held[id] = p.parameterValue (id);
        ASSERT_NE (held[id], reference.parameterValue (id)) << id << " is moved off the state's value";
    }
    // density is the counterpart: it is named in the state and differs between the two processors,
    // so its change below proves that the state was loaded at all.
    ASSERT_NE (p.parameterValue ("density"), reference.parameterValue ("density"));
    p.setStateInformation (bytes.getData(), (int) bytes.getSize());
    for (const auto& [id, value] : held)
        EXPECT_EQ (p.parameterValue (id), value) << id << " left out";
    EXPECT_EQ (p.parameterValue ("density"), reference.parameterValue ("density")) << "named in the state";

    // Loading the new save into a fresh processor shows that the four missing parameters are
    // written out with the values they kept, and not left out a second time.
    const auto saved = stateOf (p);
    BayrhythmProcessor again;
    again.setStateInformation (saved.getData(), (int) saved.getSize());
    for (const auto& [id, value] : held)
        EXPECT_EQ (again.parameterValue (id), value) << id << " in the next save";
    EXPECT_EQ (stateOf (again), saved);
}

// Odd parameter children a hand-edited or damaged file may hold: each is read
// once, cleanly, and the state then saves as it reads back.
TEST (BayrhythmState, OddParameterChildrenSaveAsTheyReadBack)
{
    struct Case
    {
        const char* what;
        const char* id;
        // edit gets the root and the child that names the parameter, so that a case can either
        // damage that child or add another one after it.
        std::function<void (juce::XmlElement&, juce::XmlElement&)> edit;
        float expected;
    };
    // A missing value gives the default, 0 for l0tune. Values out of range go to the nearest end:
    // 8 becomes 25 for a decay, and 99 becomes 13, the last sound. 67.200000 has to be read as
    // 67.2.
    const std::vector<Case> cases {
        { "no value", "l0tune", [] (juce::XmlElement&, juce::XmlElement& e) { e.removeAttribute ("value"); }, 0.0f },
        { "below range", "l6decay", [] (juce::XmlElement&, juce::XmlElement& e) { e.setAttribute ("value", "8.0"); }, 25.0f },
        { "above range", "l3model", [] (juce::XmlElement&, juce::XmlElement& e) { e.setAttribute ("value", "99"); }, 13.0f },
        { "text off the steps", "l3level", [] (juce::XmlElement&, juce::XmlElement& e) { e.setAttribute ("value", "67.200000"); }, 67.2f },
        { "a repeat without a value", "density",
          [] (juce::XmlElement& root, juce::XmlElement&) {
              auto* extra = root.createNewChildElement ("PARAM");
              extra->setAttribute ("id", "density");
              // The misspelled attribute makes this a child that names density and has no value.
              // The 60 in it must not be picked up.
              extra->setAttribute ("falue", "60.0");
          },
          55.0f }, // the last child names the parameter: the default
        { "a repeat that is no number", "density",
          [] (juce::XmlElement& root, juce::XmlElement& e) {
              // Here the first child is no number and the second is good. The result of 30 shows
              // that a bad first child does not spoil the one after it.
              e.setAttribute ("value", "nan");
              auto* extra = root.createNewChildElement ("PARAM");
              extra->setAttribute ("id", "density");
              extra->setAttribute ("value", "30.0");
          },
          30.0f },
    };
    for (const auto& c : cases)
    {
        BayrhythmProcessor reference;
        auto xml = reference.createStateTree().createXml();
        juce::XmlElement* target = nullptr;
        for (auto* e : xml->getChildWithTagNameIterator ("PARAM"))
            if (e->getStringAttribute ("id") == c.id)
                target = e;
        ASSERT_NE (target, nullptr) << c.id;
        c.edit (*xml, *target);
        BayrhythmProcessor p;
        const auto bytes = binaryOf (*xml);
        p.setStateInformation (bytes.getData(), (int) bytes.getSize());
        EXPECT_NEAR (p.parameterValue (c.id), c.expected, 0.001f) << c.what;
        const auto saved = stateOf (p);
        BayrhythmProcessor again;
        again.setStateInformation (saved.getData(), (int) saved.getSize());
        // The second save has to equal the first, so whatever an odd child was turned into when it
        // was read must be settled in the saved form and not change again with the next load.
        EXPECT_EQ (stateOf (again), saved) << c.what;
    }
}

// A parameter named by two children takes the last one's value, as the
// parameter tree reads them, and both children stay in the state as they
// were: the first is not rewritten, the second is not dropped.
TEST (BayrhythmState, OfTwoChildrenNamingAParameterTheLastSetsIt)
{
    BayrhythmProcessor reference;
    auto xml = reference.createStateTree().createXml();
    // The new child is appended at the end of the root, behind the one already there, and this
    // order is what decides.
    auto* extra = xml->createNewChildElement ("PARAM");
    extra->setAttribute ("id", "density");
    extra->setAttribute ("value", 30.0);
    const auto first = reference.parameterValue ("density");
    // If the two values were equal, the checks below could not tell which of the children had set
    // the parameter.
    ASSERT_NE (first, 30.0f);

    BayrhythmProcessor p;
    const auto bytes = binaryOf (*xml);
    p.setStateInformation (bytes.getData(), (int) bytes.getSize());
    EXPECT_EQ (p.parameterValue ("density"), 30.0f);

    const auto saved = p.createStateTree();
    std::vector<float> values;
    // Walks the children in their stored order, so the vector shows the order as well as the
    // values. Rewriting the first child would give 30 twice, and dropping the second would leave
    // one entry.
    for (const auto child : saved)
        if (child.getProperty ("id").toString() == "density")
            values.push_back ((float) (double) child.getProperty ("value"));
    EXPECT_EQ (values, (std::vector<float> { first, 30.0f }));

    // One more round through bytes shows that the kept pair still resolves to the last value and
    // does not fall back to the first one.
    BayrhythmProcessor again;
    const auto savedBytes = stateOf (p);
    again.setStateInformation (savedBytes.getData(), (int) savedBytes.getSize());
    EXPECT_EQ (again.parameterValue ("density"), 30.0f);
}

// Every lane hit fades the lane's own ringing voices over its choke time
// (Kick, Bass, Closed Hat 4 ms; Open Hat 12 ms) and a Closed Hat hit fades the
// Open Hat over 10 ms: at 48 kHz the first voice ends 192, 576 or 480 samples
// after the second hit. A muted lane's hit cuts nothing.
TEST (BayrhythmProcessor, ChokesEndTheRingingVoiceAfterTheirFadeTime)
{
    struct Case
    {
        int firstLane, secondLane, watchedLane, fadeSamples; // 0: keeps ringing
        bool muteBeforeSecond;
    };
    const Case cases[] = {
        { 0, 0, 0, 192, false }, { 1, 1, 1, 192, false }, { 3, 3, 3, 192, false },
        { 4, 4, 4, 576, false }, { 4, 3, 4, 480, false }, { 0, 0, 0, 0, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.firstLane) + " then " + juce::String (c.secondLane));
        BayrhythmProcessor p;
        // With a block of one sample the state of a voice can be read after every sample, which is
        // how the fade is measured to the sample.
        p.prepareToPlay (48000.0, 1);
        juce::MidiBuffer first;
        first.addEvent (juce::MidiMessage::noteOn (1, 36 + c.firstLane, (juce::uint8) 127), 0);
        playBlocks (p, 1, 1, 2, &first);
        // The first voice has sounded for 64 samples when the second hit arrives, so it is well
        // under way and has to be faded.
        playBlocks (p, 63, 1);
        if (c.muteBeforeSecond)
            p.setParameterPlain (laneParameterId (c.secondLane, "mute"), 1.0f);
        juce::MidiBuffer second;
        second.addEvent (juce::MidiMessage::noteOn (1, 36 + c.secondLane, (juce::uint8) 127), 0);
        // On a new processor the first hit takes voice 0 of its lane. The second hit has to use
        // another one: if it took over voice 0, that voice would stay active and the fade could
        // not be seen.
        auto& ringing = Access::voice (p, c.watchedLane, 0);
        ASSERT_TRUE (ringing.isActive());
        // The first turn of the loop carries the second hit, so rendered counts from that sample
        // on. The limit of 2000 ends the loop for the muted case, where the voice rings on.
        int rendered = 0;
        for (; rendered < 2000 && ringing.isActive(); ++rendered)
            playBlocks (p, 1, 1, 2, rendered == 0 ? &second : nullptr);
        if (c.fadeSamples == 0)
            EXPECT_GT (rendered, 1000) << "still ringing long after every choke time";
        else
        {
            // One sample more than the fade is allowed, since a voice may notice its end while
            // rendering the sample after the last faded one.
            EXPECT_GE (rendered, c.fadeSamples);
            EXPECT_LE (rendered, c.fadeSamples + 1);
        }
    }
}
