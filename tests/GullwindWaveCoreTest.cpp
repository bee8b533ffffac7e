// Gullwind's waves as built data: the mip levels and the player, the
// synthesis of a recipe (lengths, harmonics, loudness, determinism, zones),
// the catalogue and the archetype generator.

#include "SignalTestSupport.h"
#include "hosted/gullwind/engine/ArchetypeWaves.h"
#include "hosted/gullwind/engine/WaveCatalogue.h"
#include "hosted/gullwind/engine/WaveSynthesis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <numeric>

using namespace brvl_gullwind::gwnd;

namespace
{
// One zone of n samples of a ramp, looped from loopStart to n, with its mip levels.
WavePtr makeLoopedWave (int n, int loopStart, bool oneShot = false)
{
    // The sine's period is n - loopStart, so the loop holds exactly one cycle and the value that
    // would follow sample n - 1 equals the one at loopStart. With n = 64 and loopStart = 16 the
    // period is 48 samples and the seam has no jump.
    auto wave = std::make_shared<Wave>();
    wave->oneShot = oneShot;
    WaveZone zone;
    std::vector<float> level ((size_t) n);
    for (int i = 0; i < n; ++i)
        level[(size_t) i] = std::sin (6.2831853f * i / (float) (n - loopStart));
    zone.levels.push_back (level);
    // A one-shot is marked by an empty loop, with loopStart and loopEnd both at n. The bounds and
    // level 0 are filled in before appendMipLevels, because the zone and the loop flag are all
    // that call is given to work from.
    zone.loopStart = oneShot ? n : loopStart;
    zone.loopEnd = n;
    appendMipLevels (zone, ! oneShot);
    wave->zones.push_back (std::move (zone));
    return wave;
}

double loopRmsDb (const WaveZone& zone)
{
    // Only level 0 inside the loop is measured, with a constant of 1.0 reading 0 dB. The loop must
    // not be empty: the one-shots here have loopStart equal to loopEnd, and the division would
    // then be 0 / 0 and give NaN. An all-zero loop gives minus infinity.
    const auto& x = zone.levels[0];
    double sum = 0.0;
    for (int i = zone.loopStart; i < zone.loopEnd; ++i)
        sum += (double) x[(size_t) i] * x[(size_t) i];
    return 20.0 * std::log10 (std::sqrt (sum / (zone.loopEnd - zone.loopStart)));
}

float peakOf (const std::vector<float>& x)
{
    // An empty vector gives 0. A NaN sample leaves p as it was, since std::max returns its first
    // argument when the comparison is false, so finiteness has to be asserted separately.
    float p = 0.0f;
    for (float v : x)
        p = std::max (p, std::abs (v));
    return p;
}
} // namespace

// The expected levels follow one rule: the first level at which the step is at most 2 of that
// level's samples. An increment of 2.0 still fits level 0, 2.0001 moves to level 1, and 4.5 is
// 2.25 samples on level 1 but 1.125 on level 2. An increment of a million is held at the last
// level, 6.
TEST (GullwindWaveCore, TheIncrementChoosesTheMipLevel)
{
    // Level k holds a constant k, so the output names the level read.
    auto wave = std::make_shared<Wave>();
    WaveZone zone;
    // Each level is half as long as the one before, from 4096 samples down to 64, as in a real mip
    // chain. Because every level is constant, interpolation between samples cannot blur which one
    // was read.
    for (int k = 0; k < 7; ++k)
        zone.levels.push_back (std::vector<float> ((size_t) (4096 >> k), (float) k));
    zone.loopStart = 0;
    zone.loopEnd = 4096;
    wave->zones.push_back (zone);
    struct Case
    {
        double increment;
        float level;
    };
    for (const auto& c : { Case { 1.0, 0 }, Case { 2.0, 0 }, Case { 2.0001, 1 }, Case { 4.5, 2 }, Case { 1.0e6, 6 } })
    {
        WavePlayer player;
        player.start (wave, 60.0f, false, false);
        EXPECT_FLOAT_EQ (player.next (c.increment), c.level) << c.increment;
    }
}

// The kernel's 31 taps must sum to 1, or each halving would change the level and the tone would
// jump in loudness where the player switches mip levels. An odd length rounds up: 1001 samples
// become 501.
TEST (GullwindWaveCore, HalvingKeepsLengthGainAndTheLoopSeam)
{
    const float* h = getHalvingKernel();
    EXPECT_NEAR (std::accumulate (h, h + 31, 0.0), 1.0, 1e-6);
    // A constant input shows gain errors directly. Output 250 sits on input 500, far from both
    // ends, while output 500 sits on input 1000, the last sample, where part of the kernel reaches
    // past the data.
    std::vector<float> dc (1001, 1.0f);
    const auto half = halveLevel (dc, 500, 1001, true);
    ASSERT_EQ (half.size(), 501u);
    EXPECT_NEAR (half[250], 1.0f, 1e-5f);
    // Past the end a loop continues into itself, a one-shot into silence.
    EXPECT_NEAR (half.back(), 1.0f, 1e-4f);
    // With loopStart equal to the length there is no loop to read on into, so the taps past sample
    // 1000 find zeros and the last output drops below the constant.
    EXPECT_LT (halveLevel (dc, 1001, 1001, false).back(), 0.8f);
}

// The loop is 48 samples long. 47.9 almost spans it and 100 is more than twice its length, so one
// subtraction of 48 is not enough to wrap: 16 + 100 = 116, less 48 is 68, still past 64, and only
// a second turn gives 20.
TEST (GullwindWaveCore, LoopedPlaybackStaysInsideItsLoopAtAnyIncrement)
{
    auto wave = makeLoopedWave (64, 16);
    for (bool reverse : { false, true })
        for (double increment : { 0.7, 47.9, 100.0 })
        {
            WavePlayer player;
            player.start (wave, 60.0f, true, reverse);
            // The many steps let rounding in the fractional increments build up, so a position
            // that lands exactly on the loop's end would show. ASSERT stops at the first bad step
            // instead of reporting each later one.
            for (int i = 0; i < 100000; ++i)
            {
                const float s = player.next (increment);
                ASSERT_TRUE (std::isfinite (s));
                ASSERT_FALSE (player.isFinished());
                // The position counts level 0 samples whatever mip level the increment selects,
                // and the range is half open: 16 is allowed, 64 is not.
                ASSERT_TRUE (player.getPosition() >= 16.0 && player.getPosition() < 64.0)
                    << (reverse ? "reverse " : "forward ") << increment << " at " << i << ": " << player.getPosition();
            }
        }
}

// Where a player starts: a reversed looped wave plays its whole length
// backwards once and then cycles its loop backwards; forwards it starts at 0,
// or at the loop start when the attack is skipped.
TEST (GullwindWaveCore, AReversedLoopPlaysItsAttackOnceThenCyclesTheLoop)
{
    auto wave = makeLoopedWave (64, 16);
    struct Start
    {
        bool skipAttack, reverse;
        double position;
    };
    // In reverse both rows start at 62, the last sample but one, so skipAttack changes nothing
    // there. Forwards it moves the start from 0 to the loop start at 16.
    const Start starts[] = { { false, false, 0.0 }, { true, false, 16.0 }, { false, true, 62.0 }, { true, true, 62.0 } };
    for (const auto& s : starts)
    {
        WavePlayer player;
        player.start (wave, 60.0f, s.skipAttack, s.reverse);
        EXPECT_DOUBLE_EQ (player.getPosition(), s.position) << s.skipAttack << " " << s.reverse;
    }

    WavePlayer player;
    player.start (wave, 60.0f, false, true);
    // With increment 1.0 each position is a whole number that a double holds exactly, so exact
    // comparison is sound. After 61 steps the player is at 62 - 61 = 1.
    for (int i = 1; i < 62; ++i)
    {
        player.next (1.0);
        ASSERT_DOUBLE_EQ (player.getPosition(), 62.0 - i) << i; // through the attack, down to sample 1
    }
    // Entering the loop is not the same as wrapping inside it: adding the loop length of 48 to
    // position 0 would give 48, but the player has to go to 63 so that the loop's full length is
    // heard first.
    player.next (1.0);
    EXPECT_DOUBLE_EQ (player.getPosition(), 63.0); // at 0 it enters the loop at its end
    // A thousand steps take the player round the loop about twenty times, so the wrap from 16 to
    // 63 is tested repeatedly and the attack below 16 must not be entered again.
    for (int i = 0; i < 1000; ++i)
    {
        const double before = player.getPosition();
        player.next (1.0);
        const double after = player.getPosition();
        ASSERT_TRUE (after >= 16.0 && after < 64.0) << i << ": " << after;
        const double moved = after - before; // one sample back, or back and round the 48-sample loop
        ASSERT_TRUE (moved == -1.0 || moved == 47.0) << i << ": " << moved;
    }
    EXPECT_FALSE (player.isFinished());
}

// A note plays the first zone whose top note reaches it, the last zone above them all.
TEST (GullwindWaveCore, TheNoteChoosesTheFirstZoneThatReachesIt)
{
    // Each zone is filled with its own constant, so a single output sample tells which zone start
    // picked. One level per zone is enough because the increment is 1.0.
    auto wave = std::make_shared<Wave>();
    for (float level : { 0.25f, 0.5f, 0.75f })
    {
        WaveZone zone;
        zone.levels.push_back (std::vector<float> (256, level));
        zone.loopStart = 0;
        zone.loopEnd = 256;
        wave->zones.push_back (std::move (zone));
    }
    // The top notes rise from zone to zone, which a search for the first zone that reaches the
    // note depends on. The bound is inclusive: 48.0 stays in zone 0 and 48.01 goes to zone 1. 127
    // is above the last top note of 72 and still gets zone 2.
    wave->zones[0].topNote = 48.0f;
    wave->zones[1].topNote = 60.5f;
    wave->zones[2].topNote = 72.0f;
    const std::pair<float, float> cases[] = { { 0.0f, 0.25f }, { 48.0f, 0.25f }, { 48.01f, 0.5f },
                                              { 60.5f, 0.5f }, { 61.0f, 0.75f }, { 127.0f, 0.75f } };
    for (const auto& [note, level] : cases)
    {
        WavePlayer player;
        player.start (wave, note, false, false);
        EXPECT_FLOAT_EQ (player.next (1.0), level) << note;
    }
}

// A finished player is a state the caller polls with isFinished, and next must keep returning
// exact zeros after it. A one-shot gets there by running out of samples; a non-finite increment or
// a wave without zones gets there at once.
TEST (GullwindWaveCore, OneShotsEndAndBadIncrementsStopThePlayer)
{
    auto shot = makeLoopedWave (1000, 0, true);
    WavePlayer forward, backward;
    forward.start (shot, 60.0f, true, false);
    backward.start (shot, 60.0f, true, true);
    EXPECT_DOUBLE_EQ (forward.getPosition(), 0.0) << "skipping the attack does nothing to a one-shot";
    EXPECT_DOUBLE_EQ (backward.getPosition(), 998.0);
    // The counts follow from the start positions. Forwards the player goes from 0 to 999, the last
    // sample, in 999 steps; backwards it goes from 998 to 0 in 998. The limit of 5000 keeps a
    // player that does not finish from hanging the test.
    int f = 0, b = 0;
    while (! forward.isFinished() && f < 5000)
        forward.next (1.0), ++f;
    while (! backward.isFinished() && b < 5000)
        backward.next (1.0), ++b;
    EXPECT_EQ (f, 999);
    EXPECT_EQ (b, 998);
    EXPECT_EQ (forward.next (1.0), 0.0f);

    // The wave is looped, so it would not end by itself: only the bad increment can finish the
    // player. Comparing with 0.0f also rejects NaN output, because NaN equals nothing.
    for (double bad : { std::nan (""), std::numeric_limits<double>::infinity() })
    {
        WavePlayer player;
        player.start (makeLoopedWave (512, 100), 60.0f, false, false);
        EXPECT_EQ (player.next (bad), 0.0f);
        EXPECT_TRUE (player.isFinished());
    }
    // A Wave with no zones is a valid argument, and start must leave the player finished rather
    // than look for a zone. Builds from an unusable pitch return such a wave.
    WavePlayer empty;
    empty.start (std::make_shared<Wave>(), 60.0f, false, false);
    EXPECT_TRUE (empty.isFinished());
    EXPECT_EQ (empty.next (1.0), 0.0f);
}

TEST (GullwindWaveCore, TheDefaultRecipeBuildsItsLoudLoopBitForBit)
{
    const WaveSpec spec;
    // The 77th harmonic lies at 77 x 261.63 = 20145.5 Hz and the 78th at 20407 Hz. The count fits
    // a limit of 0.46 of the rate, which is 20286 Hz here.
    EXPECT_EQ (wavetableHarmonicCount (spec, 44100.0), 77);
    const auto wave = buildWave (spec, 44100.0);
    ASSERT_NE (wave, nullptr);
    ASSERT_EQ (wave->zones.size(), 1u);
    const auto& zone = wave->zones[0];
    // At 44100 Hz these are 0.4 s and 2.4 s: an attack of 17640 samples, then a loop of 88200.
    // Level 0 ends where the loop ends, so nothing is stored after it.
    EXPECT_EQ (zone.loopStart, 17640);
    EXPECT_EQ (zone.loopEnd, 105840);
    EXPECT_EQ (zone.levels[0].size(), 105840u);
    EXPECT_FLOAT_EQ (zone.rootFrequency, 261.63f);
    EXPECT_FLOAT_EQ (zone.topNote, 127.0f);
    EXPECT_NEAR (loopRmsDb (zone), -18.0, 0.05);
    EXPECT_LE (peakOf (zone.levels[0]), 0.98f);
    EXPECT_GE (zone.levels.size(), 2u);

    // The loop holds the 77 harmonics and nothing above them.
    std::vector<float> loop (zone.levels[0].begin() + zone.loopStart, zone.levels[0].end());
    const double f0 = 261.63 * 88200.0 / 88200.0;
    // The two thresholds are a factor of ten apart, so the highest kept harmonic must stand at
    // least 20 dB above anything found at the next one's frequency.
    EXPECT_GT (brimvale::test::toneAmplitude (loop, 77 * f0, 44100.0), 0.002);
    EXPECT_LT (brimvale::test::toneAmplitude (loop, 78 * f0, 44100.0), 0.0002);

    // This compares every mip level sample by sample with no tolerance, so any state carried from
    // one build to the next would fail here.
    const auto again = buildWave (spec, 44100.0);
    EXPECT_EQ (again->zones[0].levels, zone.levels);

    WaveSpec reseeded = spec;
    reseeded.seed = 2;
    const auto other = buildWave (reseeded, 44100.0);
    EXPECT_NE (other->zones[0].levels[0], zone.levels[0]);
    // The seed moves the phases, not the partial levels: the same harmonic amplitudes.
    std::vector<float> otherLoop (other->zones[0].levels[0].begin() + zone.loopStart, other->zones[0].levels[0].end());
    // Both loops were cut at the first wave's loopStart, which holds because the seed changes none
    // of the recipe's times.
    for (int k : { 1, 5, 40 })
        EXPECT_NEAR (brimvale::test::toneAmplitude (otherLoop, k * f0, 44100.0),
                     brimvale::test::toneAmplitude (loop, k * f0, 44100.0), 0.002)
            << k;
}

TEST (GullwindWaveCore, ZonesSpanTheKeyboardFromTheLowestNote)
{
    // The short times keep each of the seven zones to about 6600 samples, which is enough since
    // only roots and top notes are checked.
    WaveSpec spec;
    spec.zoneSpacing = 12;
    spec.lowestNote = 24.0f;
    spec.loopStart = 0.05f;
    spec.loopLength = 0.1f;
    const auto wave = buildWave (spec, 44100.0);
    ASSERT_EQ (wave->zones.size(), 7u);
    // This is the usual conversion from hertz to a MIDI note, with 440 Hz at 69. Roots are counted
    // from the recipe's own frequency, so three octaves down lands at about note 24, the lowest
    // note asked for, and zone 3 holds the recipe's pitch.
    const double base = 12.0 * std::log2 (261.63 / 440.0) + 69.0; // a hair below 60
    for (int z = 0; z < 7; ++z)
    {
        // Neighbouring roots are 12 notes apart and each zone ends halfway, 6 above its root. Zone
        // 0, for example, has its root near 24 and its top near 30. The last zone has its root
        // near 96 and is stretched to 127 so that no note is left without a zone.
        const double note = base + 12.0 * (z - 3);
        EXPECT_NEAR (wave->zones[(size_t) z].rootFrequency, 440.0 * std::pow (2.0, (note - 69.0) / 12.0), 0.01);
        EXPECT_NEAR (wave->zones[(size_t) z].topNote, z == 6 ? 127.0 : note + 6.0, 1e-3);
    }
    EXPECT_LT (wave->zones[0].rootFrequency, 32.71f);

    // A pitch no zone can be laid out from keeps no zones, zoned or not, and plays silence.
    for (int spacing : { 12, 0 })
        for (float pitch : { 0.0f, -10.0f, std::numeric_limits<float>::quiet_NaN() })
        {
            // The same spec is reused, so only spacing and pitch change between builds. The result
            // must be a wave with no zones and not a null pointer, which is what a stopped build
            // returns.
            spec.zoneSpacing = spacing;
            spec.frequency = pitch;
            const auto none = buildWave (spec, 44100.0);
            ASSERT_NE (none, nullptr);
            EXPECT_TRUE (none->zones.empty()) << spacing << " " << pitch;
            WavePlayer player;
            player.start (none, 60.0f, false, false);
            EXPECT_TRUE (player.isFinished()) << spacing << " " << pitch;
        }
}

TEST (GullwindWaveCore, OneShotsLayersAndPeaksFollowTheirRecipe)
{
    WaveSpec shot;
    shot.oneShot = true;
    shot.loopStart = 0.05f;
    shot.loopLength = 0.5f;
    shot.decayTime = 0.2f;
    const auto oneShot = buildWave (shot, 44100.0);
    const auto& z = oneShot->zones[0];
    EXPECT_TRUE (oneShot->oneShot);
    EXPECT_EQ (z.loopStart, (int) z.levels[0].size());
    EXPECT_EQ (z.loopEnd, (int) z.levels[0].size());
    // The player returns 0 once a one-shot has ended, so a last sample well away from zero would
    // be heard as a click.
    EXPECT_LT (std::abs (z.levels[0].back()), 1e-4f);

    // Noise alone is measured against 0.1 and still normalised to -18 dBFS.
    WaveSpec noise;
    noise.noTone = true;
    noise.noiseLevel = 0.0f;
    noise.loopLength = 0.5f;
    // The temporary wave lives until the end of the full expression, so the zone reference is
    // valid while loopRmsDb reads it.
    EXPECT_NEAR (loopRmsDb (buildWave (noise, 44100.0)->zones[0]), -18.0, 0.05);

    // A lone spiky pulse train hits the peak limit: the largest sample is 0.98.
    WaveSpec pulses;
    pulses.noTone = true;
    pulses.eventMode = 1;
    pulses.eventRate = 2.0f;
    pulses.loopLength = 1.0f;
    const auto spiky = buildWave (pulses, 44100.0);
    // Loudness gives way to the peak limit. Reaching -18 dBFS would push the pulses' peaks over
    // 0.98, so the gain stops there and the loop's RMS stays lower.
    EXPECT_NEAR (peakOf (spiky->zones[0].levels[0]), 0.98f, 1e-5f);
    EXPECT_LT (loopRmsDb (spiky->zones[0]), -18.0);
}

TEST (GullwindWaveCore, NoiseAndEventLayersFollowTheirRules)
{
    constexpr double sr = 44100.0;
    // The auto return type makes a copy of the level, which is needed because the wave that owns
    // it is destroyed when the lambda returns.
    auto levelOf = [] (const WaveSpec& spec) { return buildWave (spec, sr)->zones.at (0).levels.at (0); };
    auto peakIn = [] (const std::vector<float>& x, double from, double to) {
        // Times are in seconds from the start of the wave. Only the end is clamped to the data, so
        // from must lie inside it.
        return peakOf (std::vector<float> (x.begin() + (long) (from * sr), x.begin() + (long) std::min (to * sr, (double) x.size())));
    };
    auto rmsIn = [] (const std::vector<float>& x, double from, double to) {
        double sum = 0.0;
        // Neither bound is clamped here: both times must lie inside the wave, and to must be the
        // later one or the mean divides by zero.
        const auto a = (size_t) (from * sr), b = (size_t) (to * sr);
        for (size_t i = a; i < b; ++i)
            sum += (double) x[i] * x[i];
        return std::sqrt (sum / (double) (b - a));
    };

    // Pulses: 8 per 2-second loop at 3.46 per second, one exactly on the loop
    // start (0.4 s) so the first at 0.15 s; accent mask 85 makes pulses 0, 2,
    // 4 and 6 of each eight full (0.85 to 1) and the others half.
    WaveSpec pulses;
    // The onsets are 2 s / 8 = 0.25 s apart. One falls on 0.4 s, so the one before it is at 0.15
    // s, and there is no room for another before 0. Mask 85 is 01010101 in binary, which sets bits
    // 0, 2, 4 and 6. The crossfade is zero so that it cannot alter the peaks being compared.
    pulses.noTone = true;
    pulses.loopStart = 0.4f;
    pulses.loopLength = 2.0f;
    pulses.loopXfade = 0.0f;
    pulses.fadeIn = 0.001f;
    pulses.eventMode = 1;
    pulses.eventRate = 3.46f;
    pulses.eventDecay = 0.01f;
    pulses.accentMask = 85;
    pulses.eventHarmonics.fill (-100.0f);
    pulses.eventHarmonics[0] = 0.0f;
    const auto train = levelOf (pulses);
    ASSERT_EQ (train.size(), (size_t) (2.4 * sr));
    const float loudest = peakOf (train);
    EXPECT_LT (peakIn (train, 0.0, 0.149), 1.0e-6f * loudest) << "nothing before the first pulse";
    std::vector<float> full, half;
    // Nine onsets fit, from 0.15 s to 2.15 s, and the ninth starts the mask again at bit 0. The
    // quiet window before each onset opens 0.23 s after the previous one, long after a decay of
    // 0.01 s has run out.
    for (int p = 0; p <= 8; ++p)
    {
        const double onset = 0.15 + 0.25 * p;
        EXPECT_LT (peakIn (train, onset - 0.02, onset - 0.0001), 0.01f * loudest) << p;
        (p % 2 == 0 ? full : half).push_back (peakIn (train, onset, onset + 0.005));
    }
    // Full pulses span 0.85 to 1 and halves 0.425 to 0.5, so the closest pair has a ratio of 0.85
    // / 0.5 = 1.7 and the widest 1 / 0.425 = 2.35. The bounds 1.6 and 2.4 lie just outside. Ratios
    // are used because normalisation has rescaled the peaks.
    EXPECT_GT (*std::min_element (full.begin(), full.end()), 1.6f * *std::max_element (half.begin(), half.end()));
    EXPECT_LT (*std::max_element (full.begin(), full.end()), 2.4f * *std::min_element (half.begin(), half.end()));

    // Steady noise at -90 dB or below adds nothing, whatever its other fields say.
    WaveSpec reshaped = pulses;
    reshaped.noiseLowCut = 2000.0f;
    reshaped.noiseSlope = -6.0f;
    reshaped.noiseLevel = -95.0f;
    // Exact equality also shows that the skipped noise layer does not disturb the random variation
    // of the pulses.
    EXPECT_EQ (levelOf (reshaped), train);

    // A breath burst alone dies away with e^(-t / breathDecay).
    WaveSpec breath;
    breath.noTone = true;
    breath.loopStart = 0.4f;
    breath.loopLength = 1.0f;
    breath.fadeIn = 0.001f;
    breath.breathLevel = 0.0f;
    breath.breathDecay = 0.05f;
    const auto burst = levelOf (breath);
    // The windows are centred 0.1 s apart, which is two decay times of 0.05 s, so the ratio is
    // e^-2, about 0.135. Normalisation scales both windows alike and cancels.
    EXPECT_NEAR (rmsIn (burst, 0.19, 0.21) / rmsIn (burst, 0.09, 0.11), std::exp (-2.0), 0.05);

    // Steady noise at -6 dB against the tone layer: its loop RMS is half the
    // tone's, and the tone itself (drawn first) is unchanged.
    WaveSpec plain;
    plain.loopStart = 0.2f;
    plain.loopLength = 1.0f;
    WaveSpec noisy = plain;
    // -6.0206 dB is an amplitude factor of 0.5.
    noisy.noiseLevel = -6.0206f;
    const auto tone = buildWave (plain, sr)->zones.at (0), mixed = buildWave (noisy, sr)->zones.at (0);
    // Both loops are normalised to the same loudness, so the tone inside the mix is quieter than
    // the plain tone. Projecting the mix onto the plain tone finds that factor: with noise at half
    // the tone's RMS it is about 1 / sqrt (1.25) = 0.89.
    double dot = 0.0, toneEnergy = 0.0;
    for (int i = tone.loopStart; i < tone.loopEnd; ++i)
    {
        dot += (double) mixed.levels[0][(size_t) i] * tone.levels[0][(size_t) i];
        toneEnergy += (double) tone.levels[0][(size_t) i] * tone.levels[0][(size_t) i];
    }
    const double scale = dot / toneEnergy;
    double noiseEnergy = 0.0;
    for (int i = tone.loopStart; i < tone.loopEnd; ++i)
    {
        // What is left after taking out the scaled tone is the noise. This works only if the
        // tone's samples are the same in both builds, so a tone drawn from a different random
        // sequence would end up in the remainder and fail the check.
        const double n = mixed.levels[0][(size_t) i] - scale * tone.levels[0][(size_t) i];
        noiseEnergy += n * n;
    }
    EXPECT_NEAR (std::sqrt (noiseEnergy / (scale * scale * toneEnergy)), 0.5, 0.01);

    // Bubbles above 0.4 of the rate leave no trace; whole-number ratios at 10
    // sound at 10 x the frequency.
    WaveSpec bubbles;
    bubbles.noTone = true;
    bubbles.loopLength = 1.0f;
    bubbles.eventMode = 2;
    bubbles.eventRate = 20.0f;
    bubbles.bubbleGlide = 0.0f;
    // 80 x 261.63 Hz is about 20930 Hz, above the limit of 0.4 x 44100 = 17640 Hz, so each bubble
    // is dropped. Equal minimum and maximum ratios with no glide hold all of them at one
    // frequency.
    bubbles.bubbleMinRatio = bubbles.bubbleMaxRatio = 80.0f;
    EXPECT_EQ (peakOf (levelOf (bubbles)), 0.0f);
    bubbles.bubbleMinRatio = bubbles.bubbleMaxRatio = 10.0f;
    const auto plops = levelOf (bubbles);
    EXPECT_GT (peakOf (plops), 0.1f);
    // 3140 Hz is close to 12 times the base frequency, another whole-number ratio, so energy
    // spread over other harmonics would show there.
    EXPECT_GT (brimvale::test::toneAmplitude (plops, 2616.3, sr), 5.0 * brimvale::test::toneAmplitude (plops, 3140.0, sr));

    // Calls: no syllable starts in the last loopXfade seconds of the loop, so
    // after the last syllable's hold (4 x 0.03 s) the loop's end is silent.
    WaveSpec calls;
    // The loop runs from 0.5 s to 2.5 s, so with a crossfade of 0.5 s the last syllable starts by
    // 2.0 s and its hold ends by 2.12 s. The silent window opens at 2.13 s.
    calls.noTone = true;
    calls.loopStart = 0.5f;
    calls.loopLength = 2.0f;
    calls.loopXfade = 0.5f;
    calls.eventMode = 3;
    const auto chirps = levelOf (calls);
    EXPECT_GT (peakOf (chirps), 0.1f);
    EXPECT_EQ (peakIn (chirps, 0.0, 0.5), 0.0f) << "nothing before the loop start";
    EXPECT_EQ (peakIn (chirps, 2.13, 2.5), 0.0f);

    // Modes above 3 write nothing.
    WaveSpec none = calls;
    none.eventMode = 4;
    EXPECT_EQ (peakOf (levelOf (none)), 0.0f);
}

TEST (GullwindWaveCore, BuildsGiveUpWhenAskedToStop)
{
    int checks = 0;
    WaveSpec spec;
    spec.zoneSpacing = 12;
    // The callback answers true from its fourth call on. The build must then return null instead
    // of a partly filled wave, and may ask at most once more. Several zones give it enough work to
    // reach the fourth check.
    const auto wave = buildWave (spec, 44100.0, [&checks] { return ++checks > 3; });
    EXPECT_EQ (wave, nullptr);
    EXPECT_LE (checks, 5);
}

TEST (GullwindWaveCore, TheCatalogueHoldsItsRecipesInOrder)
{
    const auto& catalogue = getWaveCatalogue();
    ASSERT_EQ (catalogue.size(), 35u);
    // The 35 recipes are followed by 16 user slots, so indices 35 to 50 are user waves and slot =
    // index - 35, which gives 15 for 50. An unknown name returns 0, the same index as the first
    // recipe, so callers cannot tell the two apart by the result.
    EXPECT_EQ (getWaveCount(), 51);
    EXPECT_STREQ (catalogue[0].name, "Airy Vox");
    EXPECT_STREQ (catalogue[24].name, "Dolphin Clicks");
    EXPECT_STREQ (catalogue[31].name, "Saw");
    EXPECT_TRUE (isUserWaveIndex (35) && isUserWaveIndex (50) && ! isUserWaveIndex (34) && ! isUserWaveIndex (51));
    EXPECT_EQ (userSlotOfWave (50), 15);
    EXPECT_EQ (findWaveIndex ("Hydrophone"), 28);
    EXPECT_EQ (findWaveIndex ("No Such Wave"), 0);

    // A recipe is a function called afresh each time, so two calls must agree in every field.
    for (size_t i = 0; i < catalogue.size(); ++i)
        EXPECT_EQ (catalogue[i].recipe(), catalogue[i].recipe()) << catalogue[i].name;

    const auto whistle = dolphinWhistle();
    // Entry n - 1 holds partial n. From partial 4 to partial 32 is three octaves, and -42 to -60
    // dB is a fall of 6 dB in each.
    EXPECT_FLOAT_EQ (whistle.partialLevels[3], -42.0f);
    EXPECT_NEAR (whistle.partialLevels[31], -60.0f, 1e-3f);

    // The two recipes made from others differ only where they say.
    auto dream = catalogue[9].recipe(), ensemble = ensembleStrings();
    EXPECT_EQ (dream.seed, 204);
    // The fields that may differ are overwritten one by one, so the final comparison fails if any
    // other field differs. A new intended difference between the two recipes needs its own line
    // here.
    dream.seed = ensemble.seed;
    dream.loopLength = ensemble.loopLength;
    dream.noiseLevel = ensemble.noiseLevel;
    dream.noiseLowCut = ensemble.noiseLowCut;
    dream.noiseHighCut = ensemble.noiseHighCut;
    dream.sweepCount = ensemble.sweepCount;
    dream.sweeps = ensemble.sweeps;
    EXPECT_EQ (dream, ensemble);

    const auto sine = basicWave (0), pulse = basicWave (4), beyond = basicWave (9);
    EXPECT_FLOAT_EQ (sine.partialLevels[0], 0.0f);
    EXPECT_FLOAT_EQ (sine.partialLevels[1], -200.0f);
    // A pulse of 25 % width has no energy at every fourth harmonic, as sin (pi x 4 x 0.25) is 0,
    // so partial 4 sits at the floor near -120 dB. An index past the last shape keeps the levels
    // of shape 5 but still sets its own seed, 500 + 9.
    EXPECT_NEAR (pulse.partialLevels[3], -120.0f, 0.5f);
    EXPECT_EQ (beyond.seed, 509);
    EXPECT_EQ (beyond.partialLevels, basicWave (5).partialLevels);

    auto twoSweeps = tideSweep();
    const auto before = twoSweeps;
    // The recipe already has its full two sweeps, so a third is ignored and must leave the other
    // fields untouched.
    addSweep (twoSweeps, 1, 2, 3, 4);
    EXPECT_EQ (twoSweeps, before);
}

TEST (GullwindWaveCore, EveryCatalogueEntryHasItsNameGroupSeedAndLoop)
{
    // The whole list in index order, which programs and states store.
    struct Row
    {
        const char* name;
        const char* group;
        int seed;
        float loopLength;
    };
    // Inserting or moving a row would make a stored index mean another wave and would shift the
    // user slots that follow the last recipe. Seeds need not follow the order: Dolphin Clicks has
    // 409 between 403 and 404.
    const Row rows[] = {
        { "Airy Vox", "Air", 101, 2.36f },
        { "Glass Choir", "Voice", 102, 2.4f },
        { "Soft Ah", "Voice", 103, 2.0f },
        { "Bamboo Breath", "Air", 104, 1.43f },
        { "Tide Sweep", "Motion", 105, 1.44f },
        { "Sonar Clicks", "Motion", 106, 2.31f },
        { "Ensemble Strings", "Strings", 201, 2.6f },
        { "Analog Strings", "Strings", 202, 2.2f },
        { "White Pad", "Air", 203, 3.0f },
        { "Dream Strings", "Strings", 204, 3.4f },
        { "Super Saw", "Synth", 205, 2.0f },
        { "Detuned PWM", "Synth", 206, 2.0f },
        { "Choir Ooh", "Voice", 207, 2.8f },
        { "Breakwater Whistle", "Air", 208, 3.2f },
        { "Air Vortex", "Motion", 209, 3.0f },
        { "Noise Spectrum", "Motion", 210, 2.5f },
        { "Swish", "Motion", 211, 2.0f },
        { "Digital Bell", "Bell", 301, 3.5f },
        { "Glass Bell", "Bell", 302, 4.5f },
        { "Tine Keys", "Bell", 303, 3.0f },
        { "Drawbar Organ", "Synth", 304, 1.0f },
        { "Bubble Choir", "Water", 401, 3.0f },
        { "Surf Swell", "Water", 402, 6.0f },
        { "Dolphin Whistle", "Water", 403, 2.5f },
        { "Dolphin Clicks", "Water", 409, 6.4f },
        { "Whale Song", "Water", 404, 5.0f },
        { "Reef Sparkle", "Water", 405, 3.0f },
        { "Stream Flow", "Water", 406, 3.0f },
        { "Hydrophone", "Water", 407, 5.0f },
        { "Sine", "Basic", 500, 0.5f },
        { "Triangle", "Basic", 501, 0.5f },
        { "Saw", "Basic", 502, 0.5f },
        { "Square", "Basic", 503, 0.5f },
        { "Pulse 25%", "Basic", 504, 0.5f },
        { "Pulse 10%", "Basic", 505, 0.5f }
    };
    const auto& catalogue = getWaveCatalogue();
    // The sizes are asserted first because the loop below uses one index for both lists.
    ASSERT_EQ (catalogue.size(), std::size (rows));
    for (size_t i = 0; i < catalogue.size(); ++i)
    {
        EXPECT_STREQ (catalogue[i].name, rows[i].name) << i;
        EXPECT_STREQ (catalogue[i].group, rows[i].group) << i;
        const auto spec = catalogue[i].recipe();
        EXPECT_EQ (spec.seed, rows[i].seed) << rows[i].name;
        EXPECT_FLOAT_EQ (spec.loopLength, rows[i].loopLength) << rows[i].name;
        EXPECT_FLOAT_EQ (spec.frequency, 261.63f) << rows[i].name;
    }
}

TEST (GullwindWaveCore, ArchetypesVaryTheirFieldsWithinTheirRanges)
{
    struct Range
    {
        const char* field;
        // The value is read through a function so that a row can also check a derived quantity,
        // such as the ratio of two fields, or an integer field as a float.
        std::function<float (const WaveSpec&)> value;
        float lo, hi;
    };
    auto field = [] (const char* name, std::function<float (const WaveSpec&)> f, float lo, float hi) {
        return Range { name, std::move (f), lo, hi };
    };
    const auto unison = [] (const WaveSpec& s) { return (float) s.unison; };
    const auto detune = [] (const WaveSpec& s) { return s.unisonDetune; };
    const auto loop = [] (const WaveSpec& s) { return s.loopLength; };
    const auto vibrato = [] (const WaveSpec& s) { return s.vibratoDepth; };
    const auto vibratoRate = [] (const WaveSpec& s) { return s.vibratoRate; };
    const auto from = [] (const WaveSpec& s) { return s.sweeps[0].from; };
    // A row's position is its archetype number, so the rows must stay in the generator's order.
    // Equal bounds mean the field is fixed, such as the formant count of 4. Both bounds are
    // inclusive.
    const std::vector<std::vector<Range>> ranges {
        { field ("unison", unison, 2, 5), field ("detune", detune, 5, 16), field ("noise", [] (const WaveSpec& s) { return s.noiseLevel; }, -26, -10),
          field ("low cut", [] (const WaveSpec& s) { return s.noiseLowCut; }, 200, 2500), field ("loop", loop, 2, 3.6f) },
        { field ("unison", unison, 2, 3), field ("detune", detune, 3, 9), field ("vibrato", vibrato, 0, 5),
          field ("partial 2", [] (const WaveSpec& s) { return s.partialLevels[1]; }, -54, -18),
          field ("partial 8", [] (const WaveSpec& s) { return s.partialLevels[7]; }, -66, -30), field ("loop", loop, 1.8f, 3.2f) },
        { field ("unison", unison, 1, 4), field ("detune", detune, 4, 12), field ("loop", loop, 1.8f, 3.0f),
          field ("formants", [] (const WaveSpec& s) { return (float) s.formantCount; }, 4, 4),
          field ("formant 4", [] (const WaveSpec& s) { return s.formantFreq[3]; }, 3400, 3400) },
        { field ("noise", [] (const WaveSpec& s) { return s.noiseLevel; }, -18, -8),
          field ("high cut", [] (const WaveSpec& s) { return s.noiseHighCut; }, 1500, 6000), field ("vibrato", vibrato, 5, 25),
          field ("vibrato rate", vibratoRate, 0.5f, 5.5f), field ("loop", loop, 1.2f, 2.4f) },
        { field ("sweep from", from, 150, 600), field ("sweep to", [] (const WaveSpec& s) { return s.sweeps[0].to; }, 2500, 10000),
          field ("sweep gain", [] (const WaveSpec& s) { return s.sweeps[0].gain; }, 14, 26), field ("loop", loop, 1, 2.6f) },
        { field ("loop", loop, 1.5f, 7.0f) },
        { field ("unison", unison, 3, 5), field ("detune", detune, 6, 18), field ("vibrato", vibrato, 0, 8), field ("loop", loop, 2, 3.6f) },
        { field ("unison", unison, 3, 5), field ("detune", detune, 8, 32), field ("loop", loop, 2, 2) },
        { field ("vibrato", vibrato, 6, 40), field ("vibrato rate", vibratoRate, 0.3f, 2.0f), field ("sweep from", from, 600, 2000),
          field ("sweeps", [] (const WaveSpec& s) { return (float) s.sweepCount; }, 1, 1), field ("loop", loop, 2.4f, 4.0f) },
        { field ("pitch width", [] (const WaveSpec& s) { return s.noisePitchWidth; }, 0.015f, 0.15f),
          field ("pitched", [] (const WaveSpec& s) { return s.noisePitched; }, 0.3f, 1.0f), field ("sweep from", from, 200, 1500),
          field ("loop", loop, 2, 4) },
        { field ("decay", [] (const WaveSpec& s) { return s.decayTime; }, 1.5f, 6.0f), field ("loop", loop, 3.5f, 4.5f) },
        { field ("rate", [] (const WaveSpec& s) { return s.eventRate; }, 6, 40), field ("min ratio", [] (const WaveSpec& s) { return s.bubbleMinRatio; }, 1, 4),
          field ("max / min", [] (const WaveSpec& s) { return s.bubbleMaxRatio / s.bubbleMinRatio; }, 2, 8),
          field ("glide", [] (const WaveSpec& s) { return s.bubbleGlide; }, 0.05f, 0.35f),
          field ("decay", [] (const WaveSpec& s) { return s.eventDecay; }, 0.01f, 0.08f), field ("loop", loop, 3, 3) },
        { field ("amp LFO", [] (const WaveSpec& s) { return s.ampLfoDepth; }, 4, 16), field ("loop", loop, 3, 7),
          field ("high cut", [] (const WaveSpec& s) { return s.noiseHighCut; }, 3000, 12000) },
        { field ("vibrato", vibrato, 60, 300), field ("vibrato rate", vibratoRate, 0.15f, 1.5f), field ("loop", loop, 2.5f, 6) },
    };
    ASSERT_EQ (ranges.size(), (size_t) numArchetypes);
    for (int archetype = 0; archetype < numArchetypes; ++archetype)
    {
        // These arrays hold one entry for each check in a row. The longest row has six, and a row
        // of more than eight would write past the end.
        float lowest[8], highest[8];
        // The start values lie far outside every range, so the first seed replaces both.
        std::fill (std::begin (lowest), std::end (lowest), 1.0e30f);
        std::fill (std::begin (highest), std::end (highest), -1.0e30f);
        const auto& checks = ranges[(size_t) archetype];
        for (std::uint32_t seed = 0; seed < 200; ++seed)
        {
            const auto spec = makeArchetypeWave (archetype, seed);
            for (size_t i = 0; i < checks.size(); ++i)
            {
                const float v = checks[i].value (spec);
                EXPECT_TRUE (v >= checks[i].lo - 1.0e-4f && v <= checks[i].hi + 1.0e-4f)
                    << getArchetypeName (archetype) << " " << checks[i].field << " " << v << " seed " << seed;
                lowest[i] = std::min (lowest[i], v);
                highest[i] = std::max (highest[i], v);
            }
        }
        // Over 200 seeds each drawn range is mostly covered.
        for (size_t i = 0; i < checks.size(); ++i)
            if (checks[i].hi - checks[i].lo > 0.0f && std::string (checks[i].field) != "loop")
                EXPECT_GT (highest[i] - lowest[i], 0.6f * (checks[i].hi - checks[i].lo))
                    << getArchetypeName (archetype) << " " << checks[i].field;
    }

    // "Clicks" keeps its base's loop rules: Dolphin Clicks' calls loop 4.5 to
    // 7 s, Sonar Clicks' pulses 1.5 to 3 s; "Digital Bell" keeps 3.5 or 4.5 s.
    for (std::uint32_t seed = 0; seed < 100; ++seed)
    {
        const auto clicks = makeArchetypeWave (5, seed);
        if (clicks.eventMode == 3)
            EXPECT_TRUE (clicks.loopLength >= 4.5f && clicks.loopLength <= 7.0f) << seed;
        else
            EXPECT_TRUE (clicks.eventMode == 1 && clicks.loopLength >= 1.5f && clicks.loopLength <= 3.0f) << seed;
        // 3.5 and 4.5 are exact in a float, so they can be compared without a tolerance.
        const float bell = makeArchetypeWave (10, seed).loopLength;
        EXPECT_TRUE (bell == 3.5f || bell == 4.5f) << seed;
    }
}

TEST (GullwindWaveCore, ArchetypesAreDeterministicAndSeededByBothNumbers)
{
    // In float arithmetic 0.6f - 0.2f rounds to 0.40000004f and not to 0.4f. The exact comparison
    // therefore fixes the formula as low + u x (high - low), evaluated in float.
    EXPECT_EQ (ArchetypeRandom::uniformOf (0.5f, 0.2f, 0.6f), 0.2f + 0.5f * 0.40000004f);
    for (int archetype = 0; archetype < numArchetypes; ++archetype)
        for (std::uint32_t seed : { 0u, 1u, 987654321u })
        {
            const auto a = makeArchetypeWave (archetype, seed);
            EXPECT_EQ (a, makeArchetypeWave (archetype, seed));
            EXPECT_EQ (a.seed, (int) seed);
            EXPECT_LE (a.sweepCount, 2);
            EXPECT_LE (a.formantCount, 4);
        }
    // Everything outside 0..12 is the whale, each number with its own hash.
    const auto w13 = makeArchetypeWave (13, 5), w14 = makeArchetypeWave (14, 5), w100 = makeArchetypeWave (100, 5),
               wm1 = makeArchetypeWave (-1, 5);
    // The whale's vibrato range identifies the archetype. All four use seed 5, so the differences
    // asserted below can only come from the archetype number.
    for (const auto* w : { &w13, &w14, &w100, &wm1 })
        EXPECT_TRUE (w->vibratoDepth >= 60.0f && w->vibratoDepth <= 300.0f);
    EXPECT_NE (w13, w14);
    EXPECT_NE (w14, w100);
    EXPECT_NE (w100, wm1);
    // Names are clamped at both ends: a negative number gives the first name and one past the end
    // gives the last.
    EXPECT_EQ (getArchetypeName (-5), "Air Pad");
    EXPECT_EQ (getArchetypeName (20), "Whale");
    EXPECT_EQ (getArchetypeName (7), "Super Saw");
}

// Stretched partials take the additive renderer: partial n at
// n f sqrt(1 + B n^2) with its static level, none below -90 dB (the next
// still plays), none past maxPartials or 64, none past 0.46 of the rate;
// past 32 the partials fall by the slope.
TEST (GullwindWaveCore, TheAdditiveRendererPlaysStretchedPartialsAtTheirLevels)
{
    const double rate = 44100.0;
    struct Case
    {
        const char* what;
        float frequency, stretch;
        int maxPartials;
        std::vector<std::pair<int, float>> levels; // partial, dB (the rest 0 dB)
        std::vector<int> present, absent;
    };
    // The stretch is above zero in each case, even if only 1e-6, since that is what selects this
    // renderer. In the second case partial 9 lies at 18000 x sqrt (1.081), about 18715 Hz, under
    // the limit of 20286 Hz, while partial 10 would lie at 20000 x sqrt (1.1), about 20976 Hz.
    const std::vector<Case> cases {
        { "a quiet partial is skipped, a cut one reads its level", 200.0f, 0.001f, 12,
          { { 3, -95.0f }, { 5, -12.0f } }, { 1, 2, 4, 5, 6, 10, 12 }, { 3, 13 } },
        { "no partial past 0.46 of the rate", 2000.0f, 0.001f, 200, {}, { 1, 5, 9 }, { 10 } },
        { "at most 64 partials", 20.0f, 1e-6f, 200, {}, { 1, 32, 45, 64 }, { 65 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        WaveSpec spec;
        spec.frequency = c.frequency;
        spec.inharmonicity = c.stretch;
        spec.maxPartials = c.maxPartials;
        spec.loopStart = 0.1f;
        spec.loopLength = 1.5f;
        spec.loopXfade = 0.05f;
        for (const auto& [n, db] : c.levels)
            spec.partialLevels[(size_t) (n - 1)] = db;
        const auto zone = renderZone (spec, rate);
        ASSERT_TRUE (zone.has_value());
        const auto& x = zone->levels[0];
        // The window leaves out the crossfade at the loop's end, 0.05 s or 2205 samples, and
        // another 2000 samples at each side. About 59900 samples remain, 1.36 s, long enough to
        // separate partials 20 Hz apart.
        const size_t from = (size_t) zone->loopStart + 2000, to = (size_t) zone->loopEnd - 2205 - 2000;
        const brimvale::test::WindowedSpectrum spectrum (x, rate, from, to);
        const auto partial = [&] (int n) { return n * c.frequency * std::sqrt (1.0 + c.stretch * n * n); };
        // Levels are taken relative to partial 1, which is at 0 dB in each case, so the zone's
        // normalisation gain cancels.
        const double reference = spectrum.level (partial (1));
        for (int n : c.present)
        {
            // Past 32 the default slope of -6 dB an octave from partial 32.
            double expected = n > 32 ? -6.0 * std::log2 (n / 32.0) : 0.0;
            for (const auto& [k, db] : c.levels)
                if (k == n)
                    expected = db;
            EXPECT_NEAR (spectrum.level (partial (n)) - reference, expected, 0.5) << "partial " << n;
            // The stretch is far larger than this tolerance in the first case: partial 12 of 200
            // Hz moves from 2400 Hz to about 2567 Hz.
            EXPECT_NEAR (spectrum.refined (partial (n)), partial (n), 0.05) << "partial " << n << " stretched";
        }
        for (int n : c.absent)
            EXPECT_LT (spectrum.level (partial (n)) - reference, -60.0) << "partial " << n;
    }
}
