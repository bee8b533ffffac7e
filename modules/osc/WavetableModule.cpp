/*
 * Plays a loaded sample as a stack of equal frames, one frame per cycle of the note. For each
 * output sample the voice advances its phase by pitch, offsets it by the FM input, bends it with
 * Warp, then reads two neighbouring frames at that one point and mixes them by Position. Envelope,
 * volume and fade gain are applied last, so a voice without a wave still runs its phase and
 * envelope in silence.
 */
#include "engine/ModuleRegistry.h"
#include "modules/osc/SingleCycleWave.h"

using namespace brimvale;

namespace
{
enum WavetableParam
{
    pVolume,
    pFrameSize,
    pPosition,
    pWarp,
    pVoices,
    pGlide,
    pLoad
};
enum WavetableInput
{
    inFm,
    inEnv
};

constexpr int frameSizes[] = { 256, 512, 1024, 2048 };

ModuleInfo makeWavetableInfo()
{
    ModuleInfo info;
    info.id = "osc.wavetable";
    info.name = "Wavetable";
    info.category = soundGeneration;
    info.sortOrder = 15;
    info.description =
        "Load any audio file and it is read as a stack of single-cycle frames; Position scans and crossfades through "
        "them, morphing the timbre without touching the pitch (which the Oscillator's Sample mode cannot do - it only "
        "reads the first cycle). A cable onto Position is the first thing to reach for: an LFO or ADSR there is what "
        "makes a wavetable patch move. Frame Size must match how the file was made - 2048 is a common convention.";
    info.ports = { PortInfo::controlIn ("fmIn", "FM In"), PortInfo::controlIn ("envIn", "Env In"),
                   PortInfo::midiIn ("addMidiIn", "Add Midi In"), PortInfo::audioOut ("audioOut", "Audio Out") };

    auto& p = info.params;
    p.push_back (ParamInfo ("volume", "Volume", 0.0f, 1.0f, 0.8f, 0));
    p.push_back (ParamInfo::makeChoice ("frameSize", "Frame", { "256", "512", "1024", "2048" }, 3, 0, 2));
    p.push_back (ParamInfo ("position", "Position", 0.0f, 100.0f, 0.0f, 0, "%"));
    p.push_back (ParamInfo ("warp", "Warp", 0.0f, 100.0f, 0.0f, 1, "%"));
    p.push_back (voicesParam (1));
    p.push_back (glideParam (1000.0f, 2));
    p.push_back (ParamInfo::makeButton ("loadSample", "Load", 3, 2));
    return info;
}
} // namespace

class WavetableModule : public WithEmbeddedCycle<FadedPhaseOscillator>
{
public:

    void beginBlock() override { wave.take (*this); }

    void processVoice (int voice, const StereoFrame* in, StereoFrame* out) override
    {
        const float fadeGain = voices.headGain (voice, sampleRate);
        if (fadeGain < 0.0f)
        {
            out[0] = {};
            return;
        }

        const double f = frequencies.get (voice, voices.nextPitch (*this, voice));
        phase[voice] = wrapPhase (phase[voice] + f / sampleRate);

        float value = 0.0f;
        const int length = wave.getLength();
        if (length > 0 && wave.getSamples() != nullptr)
        {
            const int size = frameSizes[juce::jlimit (0, 3, (int) getParamValue (pFrameSize))];
            // Only whole frames count: 5000 samples at size 2048 give 2 frames, so last is 1. A
            // file shorter than one frame still yields frame 0, which readFrame pads with zeros.
            const int last = juce::jmax (1, length / size) - 1;

            // FM shifts only the read point and is not stored in phase, so it cannot make the
            // pitch drift.
            double x = wrapPhase ((double) finiteOr0 (in[inFm].left) + phase[voice]);
            const double w = getParamValue (pWarp) * 0.01;
            if (w > 0.001)
            {
                // Warp 50 puts the knee at 0.25: the first quarter of the cycle reads the first
                // half of the frame, and the rest reads the second half. The floor of 0.02 keeps
                // the division finite at Warp 100.
                const double knee = juce::jmax (0.02, (1.0 - w) * 0.5);
                x = x < knee ? x * 0.5 / knee : (x - knee) * 0.5 / (1.0 - knee) + 0.5;
            }

            // With 9 frames, Position 30 gives 2.4, which mixes frame 2 at 0.6 with frame 3 at
            // 0.4. At Position 100 there is no next frame, so i1 stays on the last one.
            const float position = (float) last * juce::jlimit (0.0f, 1.0f, getParamValue (pPosition) * 0.01f);
            const int i0 = juce::jlimit (0, last, (int) position);
            const float t = position - (float) i0;
            const int i1 = juce::jmin (i0 + 1, last);
            value = readFrame (i1, x, size, length) * t + readFrame (i0, x, size, length) * (1.0f - t);
        }

        const float amplitude = voices.amplitude (*this, voice, inEnv, in);
        const float y = getParamValue (pVolume) * (amplitude * value) * fadeGain;
        out[0] = { y, y };
    }

private:
    float readFrame (int frame, double x, int size, int length) const noexcept
    {
        const float* data = wave.getSamples();
        const double y = size * x;
        const int k = juce::jlimit (0, size - 1, (int) y);
        const juce::int64 base = (juce::int64) frame * size;
        // The last sample's neighbour is the first sample of the same frame, not of the next one,
        // so a frame loops as a closed cycle. Indexes past the end of the data read as zero.
        const juce::int64 ia = base + k, ib = base + (k + 1) % size;
        const float a = ia < length ? data[ia] : 0.0f;
        const float b = ib < length ? data[ib] : 0.0f;
        return a + (b - a) * (float) (y - k);
    }

};

BRIMVALE_REGISTER_MODULE (WavetableModule, makeWavetableInfo)
