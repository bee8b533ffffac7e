/*
 * Plays the input back from a short delay line whose read distance keeps moving, which bends the
 * pitch. Each sample updates two sine phases and two random walks, derives the read distance from
 * them, and then takes each channel through saturation, a low-pass, dropout gain and hiss before
 * mixing it with the dry input. The walks, dropouts and hiss all draw from one random generator.
 * prepare must size the lines before process does more than copy its input, and it ends in reset,
 * which returns all running state to its start.
 */
#include "hosted/wavelorn/modules/ModuleSupport.h"

namespace brvl_wavelorn
{
using namespace modulesupport;

// "fx.tapewobble": wow and flutter on random walks, gain-compensated tape
// drive, dropouts and ducked hiss. Its generator restarts from one seed at
// every reset, so a reset replays the same wobble.
class TapeWobbleModule : public SynthModule
{
public:
    TapeWobbleModule() { random.setSeedRandomly(); }

    void prepare (double newSampleRate) override
    {
        sampleRate = newSampleRate;
        // About 20 ms plus four samples, 964 at 48 kHz. N is also the modulus of writeIndex, so it
        // must match the size of both lines.
        N = 4 + (int) (0.02 * newSampleRate);
        lines[0].assign ((size_t) N, 0.0f);
        lines[1].assign ((size_t) N, 0.0f);
        // Both walks are smoothed with a time constant of 120 ms, so a new target bends the pitch
        // gradually.
        walkK = (float) (1.0 - std::exp (-1.0 / (newSampleRate * 0.12)));
        reset();
    }

    void reset() override
    {
        random.setSeed (31390);
        for (auto& l : lines)
            std::fill (l.begin(), l.end(), 0.0f);
        writeIndex = 0;
        wowPhase = flutterPhase = 0.0;
        wow = flutter = Walk {};
        // A countdown of zero expires on the next sample, so after a reset a dropout is drawn at
        // once. The fresh walks pick their first targets the same way.
        dropoutCountdown = 0.0;
        dropoutDepth = dropoutEnvelope = 0.0f;
        tone[0] = tone[1] = 0.0f;
        hissFollower = 0.0f;
    }

    void process (const StereoFrame* in, StereoFrame* out) override
    {
        if (lines[0].empty())
        {
            out[0] = in[0];
            return;
        }
        if (index[0] < 0)
        {
            static const char* const ids[] = { "wow", "flutter", "drive", "dropouts", "hiss", "dryWet" };
            for (int i = 0; i < 6; ++i)
                index[i] = getParameterIndex (ids[i]);
        }
        const float wowAmount = getModulated (index[0]), flutterAmount = getModulated (index[1]);
        const float drive = getModulated (index[2]), D = getModulated (index[3]) * 0.01f;
        const float hiss = getModulated (index[4]) * 0.01f;
        const float mix = juce::jlimit (0.0f, 1.0f, getModulated (index[5]) * 0.01f);
        const double sr = sampleRate;

        wowPhase = frac (wowPhase + 0.5 / sr);
        flutterPhase = frac (flutterPhase + 7.0 / sr);
        step (wow, 0.35);
        step (flutter, 3.5);

        // The swing is 4 ms, or 192 samples at 48 kHz. Full wow moves the read point by up to 192
        // samples around the centre of 482, and full flutter adds about 23, which stays well
        // inside the line.
        const double reach = 0.004 * sr;
        const double wowSig = 0.7 * std::sin (2.0 * pi * wowPhase) + 0.3 * wow.value;
        const double flutSig = 0.6 * std::sin (2.0 * pi * flutterPhase) + 0.4 * flutter.value;

        dropoutCountdown -= 1.0;
        if (dropoutCountdown <= 0.0)
        {
            // The mean gap falls from 30 s at D = 0 to 0.7 s at D = 1, and the random factor
            // spreads it from 0.4 to 1.6 times: 0.28 to 1.12 s at D = 1. The gap is fixed when
            // drawn, so a changed setting affects the timing only after the current one runs out.
            dropoutCountdown = (30.0 - 29.3 * D) * sr * (1.2 * random.nextDouble() + 0.4);
            dropoutDepth = D > 0.0f ? 0.5f * nextUnit() + 0.35f : 0.0f;
            dropoutEnvelope = 1.0f;
        }
        // A dropout starts at full strength and fades with a time constant of 80 ms.
        dropoutEnvelope *= (float) std::exp (-1.0 / (0.08 * sr));

        const double H =
            wowSig * (wowAmount * 0.01) * reach + N / 2.0 + flutSig * (flutterAmount * 0.01) * reach * 0.12;
        // At least one sample of delay, because the current input is written before the line is
        // read.
        const double I = H < 1.0 ? 1.0 : std::min (H, (double) N - 2.0);
        const float e = drive * 0.01f;
        // A dropout dulls the sound as well as lowering it: with D = 0.5 and a fresh envelope the
        // cutoff drops from 18000 to 9900 Hz.
        const float fc = 18000.0f - 16200.0f * juce::jlimit (0.0f, 1.0f, D * dropoutEnvelope);
        const float a = (float) std::exp (-2.0 * pi * fc / sr);

        const float x[2] = { finiteOrZero (in[0].left), finiteOrZero (in[0].right) };
        float result[2];
        for (int c = 0; c < 2; ++c)
        {
            lines[c][(size_t) writeIndex] = x[c];
            float y = readBehind (lines[c], writeIndex, I);
            if (e > 0.0f)
            {
                const float G = 6.0f * e + 1.0f;
                // Dividing by tanh (0.7 * G) keeps a level of 0.7 at 0.7 for any drive. Quieter
                // signals are lifted: at Drive 20, G is 2.2 and very small values grow about 1.69
                // times.
                y = 0.7f * std::tanh (G * y) / std::tanh (0.7f * G);
            }
            tone[c] += (1.0f - a) * (y - tone[c]);
            y = tone[c] * (1.0f - dropoutEnvelope * dropoutDepth * D);
            if (hiss > 0.0f)
            {
                // One follower serves both channels and is stepped once for each, so loud material
                // on either side lowers the hiss on both.
                hissFollower += (std::abs (x[c]) - hissFollower) * 0.0005f;
                // Hiss 8 gives noise within 0.0016 of zero in silence; with the follower at 0.5 it
                // is divided by 5.
                y += (2.0f * nextUnit() - 1.0f) * hiss * 0.02f / (8.0f * hissFollower + 1.0f);
            }
            result[c] = (1.0f - mix) * x[c] + mix * y;
        }
        writeIndex = (writeIndex + 1) % N;
        out[0] = { result[0], result[1] };
    }

private:
    struct Walk
    {
        float value = 0.0f, target = 0.0f;
        double countdown = 0.0;
    };

    float nextUnit() noexcept { return std::min (random.nextFloat(), 0.9999999f); }

    void step (Walk& w, double rate) noexcept
    {
        w.countdown -= 1.0;
        if (w.countdown <= 0.0)
        {
            w.target = 2.0f * nextUnit() - 1.0f;
            // The next target comes after 0.5 to 1.5 times 1 / rate seconds: about 1.4 to 4.3 s
            // for wow and 0.14 to 0.43 s for flutter.
            w.countdown = (random.nextDouble() + 0.5) * sampleRate / std::max (rate, 0.05);
        }
        w.value += (w.target - w.value) * walkK;
    }

    std::vector<float> lines[2];
    int N = 2, writeIndex = 0;
    double wowPhase = 0.0, flutterPhase = 0.0;
    Walk wow, flutter;
    float walkK = 0.001f;
    double dropoutCountdown = 0.0;
    float dropoutDepth = 0.0f, dropoutEnvelope = 0.0f;
    float tone[2] = {};
    float hissFollower = 0.0f;
    // Hiss takes draws from the same sequence as the walks and dropouts, so switching it on also
    // changes the wobble that follows.
    juce::Random random;
    int index[6] = { -1, -1, -1, -1, -1, -1 };
};

namespace
{
ModuleInfo makeTapeWobbleInfo()
{
    auto m = describe ("fx.tapewobble", "Tape Wobble", 3, 24,
                       "What a worn tape machine does to a signal: Wow is the slow sag of an off-centre reel, Flutter "
                       "the fast jitter, and both ride a random walk so the wobble never sounds like an LFO. Drive is "
                       "gain-compensated tape saturation, Dropouts are worn oxide, and Hiss ducks under loud material "
                       "like real tape noise. The global-lane sibling of Analog Drift: that wobbles an oscillator from "
                       "the inside, this wobbles a finished signal from the outside.");
    m.ports = { audioIn(), audioOut() };
    m.params = {
        ParamInfo::continuous ("wow", "Wow", 0.0f, 100.0f, 25.0f, 0, "%"),
        ParamInfo::continuous ("flutter", "Flutter", 0.0f, 100.0f, 30.0f, 0, "%"),
        ParamInfo::continuous ("drive", "Drive", 0.0f, 100.0f, 20.0f, 0, "%"),
        ParamInfo::continuous ("dropouts", "Dropouts", 0.0f, 100.0f, 0.0f, 1, "%"),
        ParamInfo::continuous ("hiss", "Hiss", 0.0f, 100.0f, 8.0f, 1, "%"),
        ParamInfo::continuous ("dryWet", "Dry/Wet", 0.0f, 100.0f, 100.0f, 1, "%"),
    };
    return m;
}
} // namespace
} // namespace brvl_wavelorn

BRVL_WAVELORN_REGISTER_MODULE (tapeWobbleRegistered, ::brvl_wavelorn::TapeWobbleModule,
                               ::brvl_wavelorn::makeTapeWobbleInfo)
