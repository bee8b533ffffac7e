/*
 * Plays notes by repeating short frames cut from a loaded sample, blending two adjacent frames to
 * move through the timbre. beginBlock fetches the sample for the whole block; noteOn and noteOff
 * set the pitch target and gate of a voice, and processVoice turns them into sound. The allocator
 * supplies a gain that fades muted voices, and the glide supplies the current pitch. Without a
 * usable sample the voices keep their phase and gain running but put out silence.
 */
#include "hosted/wavelorn/modules/ModuleSupport.h"

namespace brvl_wavelorn
{
using namespace modulesupport;

// "osc.wavetable": reads a loaded file as a stack of single-cycle frames and
// crossfades two neighbours by Position. No engine creates it.
class WavetableModule : public VoiceStateModule
{
public:
    void beginBlock() override
    {
        // This reference keeps the buffer alive while data points into it, so the pointer and
        // length hold until the next beginBlock, even if another sample is loaded meanwhile.
        sampleRef = getSharedSample();
        const bool loaded = sampleRef != nullptr && sampleRef->getNumSamples() > 0 && sampleRef->getNumChannels() > 0;
        data = loaded ? sampleRef->getReadPointer (0) : nullptr;
        length = loaded ? sampleRef->getNumSamples() : 0;
    }
    int voiceMode() const override { return 1; }
    double releaseSeconds() const override { return 0.02; }
    bool hasEmbeddedSample() const override { return true; }
    void setVelocity (int v, float value) override { velocity[v] = value; }

    void noteOn (int v, int note, bool wasActive) override
    {
        const int voices = getModulatedIntParam();
        allocator.startNote (v, voices);
        glide.target[v] = (float) note;
        // Only a single-voice setting with an earlier pitch on record starts from that pitch;
        // otherwise the note begins at its own.
        glide.current[v] = voices == 1 && glide.dirty ? glide.last : (float) note;
        gate[v] = true;
        // A voice that is still sounding keeps its phase, since a jump back to 0 would break the
        // waveform and click.
        if (! wasActive)
            phase[v] = 0.0;
    }
    void noteOff (int v) override
    {
        allocator.endNote (v, getModulatedIntParam());
        gate[v] = false;
    }
    void resetVoice (int v) override
    {
        allocator.clearVoice (v);
        glide.current[v] = glide.target[v];
        ramp[v] = 0.0f;
        gate[v] = false;
        velocity[v] = 1.0f;
        phase[v] = 0.0;
    }

    void processVoice (int v, const StereoFrame* in, StereoFrame* out) override
    {
        if (index[0] < 0)
        {
            static const char* const ids[] = { "volume", "frameSize", "position", "posMod" };
            for (int i = 0; i < 4; ++i)
                index[i] = getParameterIndex (ids[i]);
        }
        const float g = allocator.rampVoiceGate (v, sampleRate);
        // A muted voice goes on sounding until its gain has reached zero; only then is the rest of
        // the work skipped.
        if (allocator.muted[v] && g <= 0.0f)
        {
            out[0] = {};
            return;
        }
        const float note =
            glide.next (v, getModulatedFloatParam(), getModulatedIntParam() == 1, ! allocator.muted[v], sampleRate);
        // Phase counts cycles from 0 to 1, so pitch does not depend on the frame size. Note 57 is
        // 12 below 69 and gives 220 Hz.
        phase[v] = frac (phase[v] + 440.0 * std::exp2 ((note - 69.0) / 12.0) / sampleRate);
        float value = 0.0f;
        if (data != nullptr)
        {
            static const int sizes[4] = { 256, 512, 1024, 2048 };
            const int size = sizes[juce::jlimit (0, 3, (int) getModulated (index[1]))];
            // Samples after the last whole frame are left out: 5000 samples at size 2048 make 2
            // frames. A file shorter than one frame still counts as one.
            const int frames = std::max (1, length / size);
            const float p = juce::jlimit (0.0f, 1.0f,
                                          getModulated (index[2]) * 0.01f
                                              + getModulated (index[3]) * 0.01f * finiteOrZero (in[1].left));
            // With 5 frames and p = 0.6, x is 2.4: frame 2 blended with 40 percent of frame 3.
            const float x = (float) (frames - 1) * p;
            const int i = juce::jlimit (0, frames - 1, (int) x);
            // On the last frame both indices are equal, so the blend does not reach past the end.
            const int j = std::min (i + 1, frames - 1);
            auto frame = [&] (int k) {
                const double pos = size * phase[v];
                const int idx = (int) pos;
                // The second point wraps to the start of the same frame, which closes the cycle
                // instead of running into the next frame.
                const int a = k * size + idx, b = k * size + (idx + 1) % size;
                // Reads past the end of a short file count as 0.
                const float va = a < length ? data[a] : 0.0f, vb = b < length ? data[b] : 0.0f;
                return va + (vb - va) * (float) (pos - idx);
            };
            const float fi = frame (i);
            value = fi + (frame (j) - fi) * (x - (float) i);
        }
        float amplitude;
        // A connected envelope replaces the built-in ramp, and the gate then has no effect on the
        // amplitude here.
        if (inputConnected[2])
            amplitude = velocity[v] * finiteOrZero (in[2].left);
        else
        {
            const float goal = gate[v] ? 1.0f : 0.0f;
            // The built-in ramp takes 3 ms from 0 to 1, or 144 samples at 48 kHz, to avoid clicks
            // at note start and end. This fits within the 0.02 s given by releaseSeconds.
            const float step = (float) (1.0 / (0.003 * sampleRate));
            ramp[v] = ramp[v] < goal ? std::min (ramp[v] + step, goal) : std::max (ramp[v] - step, goal);
            amplitude = ramp[v] * velocity[v];
        }
        const float s = g * amplitude * value * getModulated (index[0]);
        out[0] = { s, s };
    }

private:
    brimvale::VoiceAllocator allocator;
    brimvale::VoiceGlide glide;
    float ramp[moduleVoices] = {};
    bool gate[moduleVoices] = {};
    float velocity[moduleVoices] = {};
    double phase[moduleVoices] = {};
    std::shared_ptr<brimvale::SampleBuffer> sampleRef;
    const float* data = nullptr;
    int length = 0;
    int index[4] = { -1, -1, -1, -1 };
};

namespace
{
ModuleInfo makeWavetableInfo()
{
    // Sort order 15, the same as the main engine's wavetable oscillator.
    auto m =
        describe ("osc.wavetable", "Wavetable", 1, 15,
                  "Load any audio file and it is read as a stack of single-cycle frames; Position scans and "
                  "crossfades through them, morphing the timbre without touching the pitch (which the Oscillator's "
                  "Sample mode cannot do - it only reads the first cycle). Position In is the socket to reach for "
                  "first: an LFO or ADSR there is what makes a wavetable patch move. Frame Size must match how the "
                  "file was made - 2048 is a common convention.");
    m.ports = { controlIn ("fmIn", "FM In"), controlIn ("posIn", "Pos In"), controlIn ("envIn", "Env In"),
                PortInfo::input ("addMidiIn", "Add Midi In", 2), audioOut() };
    m.params = {
        ParamInfo::continuous ("volume", "Volume", 0.0f, 1.0f, 0.8f, 0),
        ParamInfo::choice ("frameSize", "Frame", { "256", "512", "1024", "2048" }, 3, 0),
        ParamInfo::continuous ("position", "Position", 0.0f, 100.0f, 0.0f, 0, "%"),
        ParamInfo::continuous ("posMod", "Pos Mod", -100.0f, 100.0f, 0.0f, 1, "%"),
        ParamInfo::continuous ("warp", "Warp", 0.0f, 100.0f, 0.0f, 1, "%"),
        ParamInfo::continuous ("voices", "Voices", 1.0f, 24.0f, 24.0f, 1, {}, false, 1.0f).fixed(),
        ParamInfo::continuous ("glide", "Glide", 0.0f, 1000.0f, 0.0f, 2, "ms").appliesWhen ("voices", 1.0f),
    };
    return m;
}
} // namespace
} // namespace brvl_wavelorn

BRVL_WAVELORN_REGISTER_MODULE (wavetableRegistered, ::brvl_wavelorn::WavetableModule,
                               ::brvl_wavelorn::makeWavetableInfo)
