/*
 * Builds parameter descriptors, limits how many voices of a sound source are heard, and gives
 * every module its parameter storage and sample loading. attach sizes the value, modulation and
 * range arrays from one descriptor, so it has to run before a parameter is read or set. The voice
 * allocator stamps each note, works out the muted voices afresh after each change, and lets a
 * per-sample ramp carry the gains there. A loaded sample is swapped in under a spin lock, and the
 * one it replaces is parked until its last other holder lets go.
 */
#include "hosted/wavelorn/model/ModuleFramework.h"

#include "engine/SampleArchive.h"

#include <cmath>
#include <limits>

namespace brvl_wavelorn::brimvale
{

ParamInfo ParamInfo::continuous (juce::String id, juce::String name, float min, float max, float def, int group,
                                 juce::String unit, bool logarithmic, float step)
{
    ParamInfo p;
    p.id = std::move (id);
    p.name = std::move (name);
    p.min = min;
    p.max = max;
    p.defaultValue = def;
    p.group = group;
    p.unit = std::move (unit);
    p.logarithmic = logarithmic;
    p.step = step;
    return p;
}

ParamInfo ParamInfo::stepped (juce::String id, juce::String name, juce::StringArray choices, int defaultIndex,
                              int group)
{
    ParamInfo p;
    p.id = std::move (id);
    p.name = std::move (name);
    p.kind = 1;
    // The value is an index into the choices: three choices give a range of 0 to 2, and an empty
    // list gives 0 to 0.
    p.max = (float) juce::jmax (0, choices.size() - 1);
    p.step = 1.0f;
    p.defaultValue = (float) defaultIndex;
    p.choices = std::move (choices);
    p.group = group;
    return p;
}

ParamInfo ParamInfo::choice (juce::String id, juce::String name, juce::StringArray choices, int defaultIndex, int group,
                             int span)
{
    // Takes the index range from stepped, then overrides the kind and clears the step.
    ParamInfo p = stepped (std::move (id), std::move (name), std::move (choices), defaultIndex, group);
    p.kind = 2;
    p.step = 0.0f;
    p.span = span;
    return p;
}

ParamInfo ParamInfo::button (juce::String id, juce::String name, int group, int span)
{
    ParamInfo p;
    p.id = std::move (id);
    p.name = std::move (name);
    p.kind = 3;
    p.group = group;
    p.span = span;
    return p;
}

ParamInfo&& ParamInfo::appliesWhen (juce::String param, float value) &&
{
    conditionParam = std::move (param);
    conditionValue = value;
    // Returns a reference to the same temporary so calls can be chained; the result has to be
    // stored within the same expression.
    return std::move (*this);
}

ParamInfo&& ParamInfo::fixed() &&
{
    modulatable = false;
    return std::move (*this);
}

//==============================================================================
VoiceAllocator::VoiceAllocator() noexcept
{
    // Gains start fully open, so a voice's first note is not faded in.
    for (auto& g : gain)
        g = 1.0f;
    setPolyphony (moduleVoices);
}

void VoiceAllocator::setPolyphony (int limit) noexcept
{
    maxVoices = juce::jlimit (1, moduleVoices, limit);
    int sounding = 0;
    for (int v = 0; v < moduleVoices; ++v)
    {
        // Mutes are worked out from nothing each time, so a voice muted earlier is heard again
        // once a newer one ends or the limit rises.
        muted[v] = false;
        sounding += active[v] ? 1 : 0;
    }
    // Mutes the oldest active voice until the count fits. With a limit of 2 and active stamps 5, 7
    // and 9, the voice stamped 5 is muted.
    while (sounding > maxVoices)
    {
        int oldest = -1;
        for (int v = 0; v < moduleVoices; ++v)
            if (active[v] && ! muted[v] && (oldest < 0 || startStamp[v] < startStamp[oldest]))
                oldest = v;
        if (oldest < 0)
            break;
        muted[oldest] = true;
        --sounding;
    }
}

float VoiceAllocator::rampVoiceGate (int voice, double sampleRate) noexcept
{
    const float goal = muted[voice] ? 0.0f : 1.0f;
    // A full fade takes 4 ms: at 48000 Hz that is 192 calls of 1/192 each, so this has to be
    // called once per sample and voice.
    const float step = (float) (1.0 / (sampleRate * 0.004));
    float& g = gain[voice];
    // Clamping at the goal stops the gain exactly on 0 or 1 instead of stepping back and forth
    // around it.
    g = g < goal ? std::min (g + step, goal) : std::max (g - step, goal);
    return g;
}

void VoiceAllocator::startNote (int voice, int limit) noexcept
{
    // The new stamp comes before the recount, so this voice counts as the newest and an older one
    // gives way.
    startStamp[voice] = ++stampCounter;
    active[voice] = true;
    setPolyphony (limit);
}

void VoiceAllocator::endNote (int voice, int limit) noexcept
{
    active[voice] = false;
    setPolyphony (limit);
}

void VoiceAllocator::clearVoice (int voice) noexcept
{
    active[voice] = false;
    muted[voice] = false;
    // Opens the gain at once, without the ramp, so the voice's next note does not start inside an
    // old fade.
    gain[voice] = 1.0f;
    setPolyphony (maxVoices);
}

//==============================================================================
SynthModule::SynthModule() = default;

// Turns every weak reference to this module null, which is how a file dialog still open finds out
// that the module is gone.
SynthModule::~SynthModule() { masterReference.clear(); }

void SynthModule::process (const StereoFrame*, StereoFrame* outputs)
{
    for (int i = 0; i < numOutputs; ++i)
        outputs[i] = {};
}

void SynthModule::processVoice (int, const StereoFrame*, StereoFrame* outputs)
{
    for (int i = 0; i < numOutputs; ++i)
        outputs[i] = {};
}

int SynthModule::setParameter (const juce::String& id, float value)
{
    const int index = getParameterIndex (id);
    // Stores the value as given, without the range check of setValueClamped; an unknown id changes
    // nothing and returns -1.
    if (index >= 0)
        values[index] = value;
    return index;
}

void SynthModule::setValueClamped (int index, float value) noexcept
{
    if (index < 0 || index >= numParams)
        return;
    const float lo = minValues[(size_t) index], hi = maxValues[(size_t) index];
    // A NaN fails both comparisons and is stored; getModulated later reads it as the minimum.
    values[index] = value < lo ? lo : (value > hi ? hi : value);
}

void SynthModule::attach (const ModuleInfo& descriptor)
{
    info = &descriptor;
    numOutputs = 0;
    for (auto& p : descriptor.ports)
        numOutputs += p.direction == 1 ? 1 : 0;
    // At least one output is counted, so process writes one frame even for a module that declares
    // no output port.
    numOutputs = juce::jmax (1, numOutputs);

    numParams = (int) descriptor.params.size();
    values.reset (new float[(size_t) juce::jmax (1, numParams)]);
    paramIndexById.clear();
    modulation.assign ((size_t) numParams, 0.0f);
    minValues.clear();
    maxValues.clear();
    for (int i = 0; i < numParams; ++i)
    {
        const auto& p = descriptor.params[(size_t) i];
        values[i] = p.defaultValue;
        paramIndexById.add (p.id, i);
        minValues.push_back (p.min);
        maxValues.push_back (p.max);
    }
    // Both stay -1 when the module has no such parameter, and the voice and glide reads then fall
    // back to 24 and 0.
    voicesParamIndex = getParameterIndex ("voices");
    glideParamIndex = getParameterIndex ("glide");
    for (auto& c : inputConnected)
        c = false;
}

//==============================================================================
std::shared_ptr<SampleBuffer> SynthModule::getSharedSample() const
{
    const juce::SpinLock::ScopedLockType sl (sampleLock);
    return sample;
}

double SynthModule::getSampleFileRate() const
{
    const juce::SpinLock::ScopedLockType sl (sampleLock);
    return sampleFileRate;
}

void SynthModule::storeSample (std::shared_ptr<SampleBuffer> buffer, double fileRate)
{
    {
        const juce::SpinLock::ScopedLockType sl (sampleLock);
        // After the swap, buffer holds the replaced sample, so it is parked outside the spin lock.
        std::swap (sample, buffer);
        sampleFileRate = fileRate;
    }
    // Raised only after the swap, so a reader that sees the new number also finds the new sample.
    sampleVersion.fetch_add (1);
    if (buffer != nullptr)
        retiredSamples.push_back (std::move (buffer));
    collectRetiredSamples();
}

void SynthModule::collectRetiredSamples()
{
    // A count of 1 means only this list still holds the buffer, and nobody can fetch it again
    // because sample has moved on.
    retiredSamples.erase (std::remove_if (retiredSamples.begin(), retiredSamples.end(),
                                          [] (const auto& s) { return s.use_count() == 1; }),
                          retiredSamples.end());
}

bool SynthModule::loadSampleFile (const juce::File& file)
{
    if (file == juce::File() || ! file.existsAsFile())
        return false;
    std::unique_ptr<juce::AudioFormatReader> reader (::soundFileFormats().createReaderFor (file));
    if (reader == nullptr)
        return false;
    // At most 240 seconds at the file's whole-number rate. A header claiming
    // more samples than one buffer can index is not a sound file anyone
    // wrote; a buffer the machine cannot give fails the load below.
    const double rate = reader->sampleRate;
    // At 44100 Hz the limit is 10584000 samples. A rate that is not finite or not positive gives
    // 0, which becomes a length of one sample below.
    const double seconds = std::isfinite (rate) && rate > 0.0 ? std::trunc (rate) * 240.0 : 0.0;
    const double wanted = juce::jmin ((double) reader->lengthInSamples, seconds);
    if (wanted > (double) std::numeric_limits<int>::max())
        return false;
    const int length = wanted < 2.0 ? 1 : (int) wanted;
    // Anything beyond stereo is loaded from its first two channels.
    const int channels = reader->numChannels > 1 ? 2 : 1;
    std::shared_ptr<SampleBuffer> buffer;
    try
    {
        buffer = std::make_shared<SampleBuffer> (channels, length);
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
    buffer->clear();
    if (! reader->read (buffer.get(), 0, length, 0, true, channels > 1))
        return false;
    storeSample (std::move (buffer), rate);
    return true;
}

void SynthModule::buttonClicked (const juce::String& paramId)
{
    if (paramId != "loadSample" || ! hasEmbeddedSample())
        return;
    // The member keeps the chooser alive while its dialog is open, since launchAsync returns at
    // once.
    fileChooser =
        std::make_unique<juce::FileChooser> ("Load Sample", juce::File(), "*.wav;*.aif;*.aiff;*.flac;*.ogg;*.mp3");
    juce::WeakReference<SynthModule> self (this);
    fileChooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                              [self] (const juce::FileChooser& chooser) {
                                  if (auto* module = self.get())
                                  {
                                      const auto chosen = chooser.getResult();
                                      if (chosen != juce::File() && ! chosen.isDirectory())
                                          module->loadSampleFile (chosen);
                                  }
                              });
}

} // namespace brvl_wavelorn::brimvale
