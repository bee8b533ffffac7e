/*
 * Generates a wandering control signal for each voice from that voice's own random generator.
 * Three modes interpolate or hold a sliding window of four random points, and the fourth
 * integrates a chaotic system; polarity and amount are then applied to the result. seedVoice()
 * sets up the whole of a voice's state, and the constructor, noteOn() and resetVoice() differ in
 * the seed they pass it. Voice 0 also feeds the history that the display reads.
 */
#include "engine/ModuleRegistry.h"
#include "modules/envutil/EnvUtilBlocks.h"

#include <cmath>
#include <cstdint>

namespace
{
// Cycle lengths in beats of the "division" options, in option order.
const double divisionBeats[] = { 0.125, 0.25, 1.0 / 3.0, 0.5, 2.0 / 3.0, 1.0, 2.0, 4.0, 8.0, 16.0, 32.0 };

// Entries must line up with divisionBeats: option 5, "1/4", is 1.0 beat, and option 7, "1 bar", is
// 4.0. Adding one means extending both lists and the clamp in processVoice().
const juce::StringArray& getDivisionNames()
{
    static const juce::StringArray names { "1/32", "1/16",  "1/8T",   "1/8",    "1/4T",  "1/4",
                                           "1/2",  "1 bar", "2 bars", "4 bars", "8 bars" };
    return names;
}

ModuleInfo makeRandomLFOInfo()
{
    ModuleInfo info;
    info.id = "util.randomlfo";
    info.name = "Random LFO";
    info.description =
        "Wandering modulation, per voice. Smooth joins random points with a spline, Sine with half-cosines, "
        "Steps is sample & hold (Smooth glides between steps), Random runs a Lorenz attractor that never "
        "repeats. Rate in Hz or locked to the tempo; Note gives every new note a fresh path, Free lets each "
        "voice keep wandering. Amount scales the output.";
    info.category = utilities;
    info.sortOrder = 12;
    info.ports = { PortInfo::controlOut ("modOut", "Mod Out") };

    auto rate = ParamInfo ("rate", "Rate", 0.1f, 50.0f, 1.0f, 0, "Hz", true);
    rate.visibleIfParam = "sync";
    rate.visibleIfValue = 0.0f;
    auto division = ParamInfo::makeStepped ("division", "Division", getDivisionNames(), 5, 0);
    division.visibleIfParam = "sync";
    division.visibleIfValue = 1.0f;
    // The order here must match the Param enum, whose values are passed to getParamValue() as
    // indices.
    info.params = { ParamInfo::makeChoice ("mode", "Mode", { "Smooth", "Sine", "Steps", "Random" }, 0, 0, 2),
                    rate,
                    ParamInfo ("amount", "Amount", -100.0f, 100.0f, 100.0f, 0, "%", false, 1.0f),
                    ParamInfo::makeChoice ("sync", "Sync", { "Hz", "Tempo" }, 0, 1, 2),
                    division,
                    ParamInfo ("smooth", "Smooth", 0.0f, 100.0f, 0.0f, 1, "%", false, 1.0f),
                    ParamInfo::makeChoice ("retrig", "Retrig", { "Free", "Note" }, 1, 2, 2),
                    ParamInfo::makeChoice ("polarity", "Polarity", { "Bipolar", "Unipolar" }, 0, 2, 2) };
    return info;
}

// Both multipliers are odd, so modulo 2^32 different inputs give different seeds.
constexpr std::uint32_t goldenRatio = 2654435769u;
constexpr std::uint32_t noteSeedMultiplier = 2246822507u;

int nearestWhole (float v) noexcept { return (int) std::round (v); }
} // namespace

class RandomLFOModule : public brimvale::PerVoiceStateModule<1>, public brimvale::envutil::RandomLfoHistorySource
{
public:
    enum Param
    {
        mode,
        rate,
        amount,
        sync,
        division,
        smooth,
        retrig,
        polarity
    };

    RandomLFOModule()
    {
        for (int v = 0; v < maxVoices; ++v)
            seedVoice (v, (std::uint32_t) (v + 1) * goldenRatio);
    }

    bool followsWiredVoices() const override { return true; }

    void process (const StereoFrame* in, StereoFrame* out) override { processVoice (0, in, out); }

    void processVoice (int v, const StereoFrame*, StereoFrame* out) override
    {
        if (v < 0 || v >= maxVoices)
        {
            out[0] = {};
            return;
        }
        auto& s = voices[(size_t) v];

        double frequency = getParamValue (rate);
        // Tempo over 60 is beats a second, and dividing by the cycle length gives cycles a second:
        // 120 BPM at "1/4" is 2 Hz, at "1 bar" 0.5 Hz.
        if (getParamValue (sync) > 0.5f)
            frequency = tempo / 60.0 / divisionBeats[juce::jlimit (0, 10, nearestWhole (getParamValue (division)))];
        frequency = frequency > 0.001 ? std::min (frequency, 200.0) : 0.001; // NaN lands on the floor too
        const double increment = frequency / sampleRate;

        float value = 0.0f;
        const int m = nearestWhole (getParamValue (mode));
        if (m == 3)
        {
            // Explicit Euler diverges when its step is too large, so dt stops growing at 0.02,
            // reached when increment is 0.01.
            const double dt = std::min (2.0 * increment, 0.02);
            // The old coordinates are copied first so that all three equations advance from the
            // same moment.
            const double x = s.lorenzX, y = s.lorenzY, z = s.lorenzZ;
            s.lorenzX = x + 10.0 * (y - x) * dt;
            s.lorenzY = y + ((28.0 - z) * x - y) * dt;
            s.lorenzZ = z + (x * y - 8.0 / 3.0 * z) * dt;
            if (! (std::isfinite (s.lorenzX) && std::isfinite (s.lorenzY) && std::isfinite (s.lorenzZ)))
            {
                // x must restart off zero: with x and y both zero their derivatives are zero too,
                // and the output would stay silent.
                s.lorenzX = 0.1;
                s.lorenzY = 0.0;
                s.lorenzZ = 20.0;
            }
            value = (float) juce::jlimit (-1.0, 1.0, s.lorenzX / 20.0);
        }
        else
        {
            s.phase += increment;
            if (s.phase >= 1.0)
            {
                // Keeps the fraction of the cycle so that timing does not drift. The old points[2]
                // becomes points[1], so the new segment starts where the last one ended.
                s.phase -= std::floor (s.phase);
                s.points[0] = s.points[1];
                s.points[1] = s.points[2];
                s.points[2] = s.points[3];
                s.points[3] = nextRandom (s);
                s.held = s.points[1];
            }
            const float t = (float) s.phase;
            const float p0 = s.points[0], p1 = s.points[1], p2 = s.points[2], p3 = s.points[3];
            if (m == 0)
            {
                // A Catmull-Rom spline: t = 0 gives p1 and t = 1 gives p2, while p0 and p3 shape
                // the slopes.
                value = 0.5f
                        * (2.0f * p1 + (p2 - p0) * t + (2.0f * p0 - 5.0f * p1 + 4.0f * p2 - p3) * t * t
                           + (3.0f * p1 - p0 - 3.0f * p2 + p3) * t * t * t);
                // The spline can overshoot its points: -1, 1, 1, -1 reaches 1.25 at t = 0.5.
                value = juce::jlimit (-1.0f, 1.0f, value);
            }
            else if (m == 1)
            {
                // The cosine weight runs from 0 to 1 and is flat at both ends, so segments meet
                // without a corner.
                value = p1 + (p2 - p1) * (0.5f - 0.5f * std::cos (juce::MathConstants<float>::pi * t));
            }
            else
            {
                const float glideAmount = getParamValue (smooth) * 0.01f;
                if (glideAmount < 0.001f)
                {
                    value = s.held;
                }
                else
                {
                    // The increments of one cycle add up to 1, so at Smooth 100% about exp(-5), or
                    // 0.7%, of a step's gap is left when the next step arrives. Lower settings
                    // close it faster because the amount is squared.
                    const float a = (float) std::exp (-5.0 * increment / (glideAmount * glideAmount + 0.0001));
                    value = s.glide + (1.0f - a) * (s.held - s.glide);
                }
                // Stored even when not gliding, so raising Smooth mid-step starts from the level
                // being output.
                s.glide = value;
            }
        }

        if (getParamValue (polarity) > 0.5f)
            value = (value + 1.0f) * 0.5f;
        const float y = getParamValue (amount) * value * 0.01f;
        out[0] = { y, y };

        if (v == 0)
            history.push (value);
    }

    // A re-strike keeps its path, and so does every note in "Free".
    void noteOn (int v, int, bool retrigger) override
    {
        if (v < 0 || v >= maxVoices || retrigger || getParamValue (retrig) <= 0.5f)
            return;
        // Advancing the counter gives successive notes different seeds, even on the same voice.
        ++noteCounter;
        seedVoice (v, noteCounter * noteSeedMultiplier);
    }

    // Reseeds whatever Retrig says, so a "Free" voice also starts a new path after a reset. The
    // voice term keeps voices apart when they are reset at the same counter value.
    void resetVoice (int v) override
    {
        if (v >= 0 && v < maxVoices)
            seedVoice (v, noteCounter + (std::uint32_t) (v + 1) * goldenRatio);
    }

    std::unique_ptr<juce::Component> createExtraContentComponent() override
    {
        return std::make_unique<brimvale::envutil::RandomLfoDisplay> (*this);
    }

    int getExtraContentHeight() const override { return 40; }

    const brimvale::envutil::RandomLfoHistory& getRandomLfoHistory() const override { return history; }

private:
    struct RandomVoice
    {
        double phase = 0.0;
        float points[4] = {};
        float held = 0.0f, glide = 0.0f;
        double lorenzX = 0.0, lorenzY = 0.0, lorenzZ = 0.0;
        std::uint32_t rngState = 1;
    };

    // Zero maps to itself here, so the state must start non-zero; a non-zero state never becomes
    // zero.
    static void xorshift (std::uint32_t& s) noexcept
    {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
    }

    static float nextRandom (RandomVoice& s) noexcept
    {
        xorshift (s.rngState);
        // The low 24 bits fit a float exactly: 0 gives -1, 0x800000 gives 0, and the largest value
        // lands just below 1.
        return (float) (s.rngState & 0xFFFFFFu) * (1.0f / 8388608.0f) - 1.0f;
    }

    void seedVoice (int v, std::uint32_t seed) noexcept
    {
        auto& s = voices[(size_t) v];
        s.rngState = seed == 0 ? 1u : seed;
        // The discarded steps spread the bits of similar seeds before the first value is used.
        for (int i = 0; i < 8; ++i)
            xorshift (s.rngState);
        for (auto& p : s.points)
            p = nextRandom (s);
        // Starting both on the first level keeps Steps from gliding in from the voice's previous
        // path.
        s.held = s.glide = s.points[1];
        s.phase = 0.0;
        // Drawn after the four points, so a given seed yields the same path in every mode. The
        // offsets start x in -0.4..0.6, y in -0.5..0.5 and z in 15..25.
        const float r1 = nextRandom (s), r2 = nextRandom (s), r3 = nextRandom (s);
        s.lorenzX = 0.5 * r1 + 0.1;
        s.lorenzY = 0.5 * r2;
        s.lorenzZ = 5.0 * r3 + 20.0;
    }

    std::array<RandomVoice, maxVoices> voices {};
    std::uint32_t noteCounter = 1;
    brimvale::envutil::RandomLfoHistory history;
};

BRIMVALE_REGISTER_MODULE (RandomLFOModule, makeRandomLFOInfo)
