/*
 * Plays the embedded sample at a speed set by each voice's pitch, one stereo frame per
 * processVoice call. beginBlock refreshes the sample copy that processVoice reads, so it has to
 * run before the voices of a block. noteOn puts the voice's read position at the start of the
 * section and opens its gate; noteOff only closes the gate, which ends looping and, with no
 * envelope wired, drives the declick level. Start and End are read again for each frame, so moving
 * them acts on notes already sounding.
 */
#include "modules/physical/SamplerModule.h"

#include "engine/ModuleRegistry.h"
#include "modules/spectral/SampleFileLoading.h"

namespace brimvale::physical
{
namespace
{
constexpr double c4Hz = 261.6255653005986;

ModuleInfo makeSamplerInfo()
{
    ModuleInfo info;
    info.id = "osc.sampler";
    info.name = "Sampler";
    info.category = soundGeneration;
    info.sortOrder = 1;
    info.description =
        "Keyboard-mapped sample playback, root fixed at C4, with each voice playing its own copy. Takes long files (20 "
        "minutes, 10 on Android): zoom the waveform with the wheel, slide by dragging, and drag Start and End right in "
        "it. Start and End bound the section that plays, as a fraction of the file. With Cycle off the window plays "
        "once per note; with Cycle on it repeats for as long as the note is held, and is allowed to finish after "
        "release so an ADSR on Env In still has something to fade. FM In modulates the playback rate; Env In wants an "
        "ADSR.";
    // The order is the input index used in processVoice: in[0] is FM, in[1] and inputConnected[1]
    // are the envelope.
    info.ports = { PortInfo::controlIn ("fmIn", "FM In"), PortInfo::controlIn ("envIn", "Env In"),
                   PortInfo::midiIn ("addMidiIn", "Add Midi In"), PortInfo::audioOut ("audioOut", "Audio Out") };
    // Pushed in the order of the Param enum, whose values are passed to getParamValue; a new
    // parameter needs the same place in both.
    auto& p = info.params;
    p.push_back (ParamInfo ("volume", "Volume", 0.0f, 1.0f, 0.8f, 0));
    p.push_back (ParamInfo::makeButton ("loadSample", "Load Sample", 0, 2));
    p.push_back (voicesParam (3));
    p.push_back (glideParam (1000.0f, 3));
    p.push_back (ParamInfo ("start", "Start", 0.0f, 1.0f, 0.0f, 1));
    p.push_back (ParamInfo ("end", "End", 0.0f, 1.0f, 1.0f, 1));
    p.push_back (ParamInfo::makeChoice ("cycle", "Cycle", { "Off", "On" }, 0, 3, 2));
    ParamInfo zoom ("viewZoom", "Zoom", 1.0f, 1000.0f, 1.0f, 2, "x", true);
    zoom.modulatable = false;
    p.push_back (zoom);
    ParamInfo pos ("viewPos", "View Pos", 0.0f, 1.0f, 0.0f, 2);
    pos.modulatable = false;
    p.push_back (pos);
    return info;
}
} // namespace

SamplerModule::~SamplerModule() { copy.wave.release(); }

void SamplerModule::beginBlock()
{
    copy.take (*this);
}

void SamplerModule::sectionBounds (float start, float end, int n, int& startIndex, int& endIndex) noexcept
{
    // Swapped knobs give the same section, and the end stays at least one frame after the start.
    // With n = 1000, 0.25 and 0.75 give 249 and 749; both knobs at 1 give 998 and 999.
    const float s = juce::jlimit (0.0f, 1.0f, start), e = juce::jlimit (0.0f, 1.0f, end);
    startIndex = juce::jlimit (0, n - 2, (int) ((double) juce::jmin (s, e) * (n - 1)));
    endIndex = juce::jlimit (startIndex + 1, n - 1, (int) ((double) juce::jmax (s, e) * (n - 1)));
}

void SamplerModule::noteOn (int v, int note, bool)
{
    voices.noteOn (*this, v, note, false);
    // Only the length is read here: the note never holds a reference it might
    // be the last to drop.
    int n = 0;
    {
        const juce::SpinLock::ScopedLockType lock (sampleLock);
        if (embeddedSample != nullptr)
            n = embeddedSample->getNumSamples();
    }
    position[v] = 0.0;
    if (n > 1)
    {
        int s, e;
        sectionBounds (getParamValue (pStart), getParamValue (pEnd), n, s, e);
        position[v] = s;
    }
    declick[v] = 0.0f;
    gate[v] = true;
}

void SamplerModule::noteOff (int v)
{
    voices.noteOff (*this, v, false);
    gate[v] = false;
}

void SamplerModule::resetVoice (int v)
{
    voices.resetVoice (v, true, false);
    position[v] = 0.0;
    declick[v] = 0.0f;
    gate[v] = false;
    velocities[v] = 1.0f;
}

void SamplerModule::processVoice (int v, const StereoFrame* in, StereoFrame* out)
{
    // Silence goes out first, so each early return below leaves a valid frame.
    out[0] = {};
    const float g = voices.headGain (v, sampleRate);
    if (g < 0.0f)
        return;
    const double ratio = frequencies.get (v, voices.nextPitch (*this, v)) / c4Hz;

    const auto* buffer = copy.buffer();
    const int n = copy.length();
    if (n < 2)
        return;

    int s, e;
    sectionBounds (getParamValue (pStart), getParamValue (pEnd), n, s, e);
    double& pos = position[v];
    // Catches a voice that Start has overtaken, and one whose note began before there was a
    // sample.
    if (pos < s)
        pos = s;
    if (pos >= e)
    {
        // The wrap keeps the overshoot, so the loop length stays exact: with s = 100, e = 300 and
        // pos = 350 the voice goes on at 150. After release there is no wrap, and the pass in
        // progress runs out to the end.
        if (getParamValue (pCycle) > 0.5f && gate[v])
            pos = s + std::fmod (pos - s, (double) (e - s));
        else
            return;
    }

    const float fm = finiteOr0 (in[0].left);
    const bool envWired = inputConnected[1];
    float env = envWired ? finiteOr0 (in[1].left) : 1.0f;

    // Stopping at n - 2 keeps the i + 1 read of the interpolation inside the buffer.
    const int i = juce::jlimit (0, n - 2, (int) pos);
    const float f = (float) (pos - i);
    const float* c0 = buffer->getReadPointer (0);
    const float* c1 = buffer->getNumChannels() > 1 ? buffer->getReadPointer (1) : c0;
    const float left = c0[i] + (c0[i + 1] - c0[i]) * f;
    const float right = c1[i] + (c1[i + 1] - c1[i]) * f;

    // At C4 a 44100 Hz file advances 0.91875 frames per sample at 48000 Hz, and twice that an
    // octave up. FM of -1 or less holds the position; it never runs backwards.
    pos += (1.0 / sampleRate) * copy.rate * ratio * juce::jmax (0.0, (double) fm + 1.0);

    if (! envWired)
        env = stepDeclick (declick[v], gate[v], sampleRate);
    const float level = getParamValue (pVolume) * velocities[v] * env * g;
    out[0].left = left * level;
    out[0].right = right * level;
}

void SamplerModule::setEmbeddedSample (std::shared_ptr<juce::AudioBuffer<float>> sample, double rate)
{
    // The base class takes the new sample first; the collection after it can then free buffers the
    // swap has retired.
    SynthModule::setEmbeddedSample (std::move (sample), rate);
    copy.wave.collectRetired();
}

void SamplerModule::buttonPressed (const juce::String& paramId)
{
    if (paramId == "loadSample")
        openSampleFileChooser (*this);
}

} // namespace brimvale::physical

using brimvale::physical::SamplerModule;
using brimvale::physical::makeSamplerInfo;
BRIMVALE_REGISTER_MODULE (SamplerModule, makeSamplerInfo)
