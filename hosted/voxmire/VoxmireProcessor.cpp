/*
 * Runs the vocoder as a JUCE processor, with its parameters in a value tree state and the two band
 * curves and the level meters in arrays of atomics beside it. processBlock sets the engine up once
 * per block from parameters and curve snapshots, runs it sample by sample, then publishes the band
 * levels. The curves are not parameters, so stateForSaving writes them into a copy of the tree as
 * child nodes and adoptTree reads them back. Host state and preset files both enter through
 * adoptTree.
 */
#include "hosted/voxmire/VoxmireProcessor.h"

#include "engine/PatchFiles.h"
#include "hosting/FiniteParameterValues.h"
#include "hosting/ParameterTreeGuard.h"

#include <cmath>

namespace brvl_voxmire
{
namespace
{
// One row of the parameter table; lo, hi, interval and skew go to NormalisableRange in that order.
// An interval of 0 means no snapping, and a skew below 1 gives low values more of the control's
// travel. Attack, with skew 0.35, stands near 70 ms at half travel: 1 + 499 * 0.5^(1 / 0.35).
struct FloatSpec
{
    const char* id;
    const char* name;
    float lo, hi, interval, skew, def;
};

// In layout order; "chromaticLock" follows as a switch.
constexpr FloatSpec floatSpecs[] = {
    { "numBands", "Bands", 1.0f, 256.0f, 1.0f, 1.0f, 133.0f },
    { "attack", "Attack", 1.0f, 500.0f, 0.1f, 0.35f, 10.0f },
    { "release", "Release", 10.0f, 2000.0f, 0.1f, 0.35f, 120.0f },
    { "bandOrder", "Band Order", 1.0f, 4.0f, 1.0f, 1.0f, 1.0f },
    { "compression", "Compression", 0.0f, 1.0f, 0.0f, 1.0f, 0.0f },
    { "dryWet", "Dry/Wet", 0.0f, 1.0f, 0.0f, 1.0f, 1.0f },
    { "outputGain", "Output Gain", 0.0f, 24.0f, 0.1f, 1.0f, 0.0f },
    { "freqStart", "Freq Start", 20.0f, 2000.0f, 1.0f, 0.3f, 80.0f },
    { "freqEnd", "Freq End", 1000.0f, 24000.0f, 1.0f, 0.3f, 12000.0f },
    { "normalize", "Normalize", 0.0f, 1.0f, 0.0f, 1.0f, 0.0f },
    { "width", "Width", 0.1f, 4.0f, 0.001f, 0.4f, 1.0f },
};

// Gives "v3" or "b3" for band 3. The leading letter is needed because these names become XML
// attributes, which may not begin with a digit. stateForSaving and adoptTree must agree on them.
juce::String pointName (bool volume, int i) { return (volume ? "v" : "b") + juce::String (i); }
} // namespace

int paletteIndexOf (const juce::ValueTree& tree)
{
    // A tree without the property gives 2, while a stored number is clamped, so 0 gives 1 and 9
    // gives 4.
    if (! tree.hasProperty ("paletteIndex"))
        return 2;
    return juce::jlimit (1, 4, (int) tree.getProperty ("paletteIndex"));
}

// The modulator bus starts disabled, and processBlock then lets the carrier act as its own
// modulator. The parameter layout is built inside the initialiser because apvts needs it at
// construction.
VoxmireAudioProcessor::VoxmireAudioProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Carrier", juce::AudioChannelSet::stereo(), true)
                                .withInput ("Modulator", juce::AudioChannelSet::stereo(), false)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      apvts (*this, nullptr, "Parameters", [this] {
          juce::AudioProcessorValueTreeState::ParameterLayout layout;
          for (const auto& s : floatSpecs)
          {
              const juce::String id (s.id);
              // Typed text reads as JUCE reads it, except that a "nan" keeps the value.
              auto attributes = juce::AudioParameterFloatAttributes().withValueFromStringFunction (
                  brimvale::plugins::leadingNumberOrCurrent ([this, id] {
                      // Runs when text is typed, not while the layout is being built, so apvts is
                      // complete by then. The id is captured by value because the local string
                      // ends with its loop pass.
                      auto* raw = apvts.getRawParameterValue (id);
                      return raw != nullptr ? raw->load() : 0.0f;
                  }));
              layout.add (std::make_unique<juce::AudioParameterFloat> (
                  juce::ParameterID { id, 0 }, s.name, juce::NormalisableRange<float> (s.lo, s.hi, s.interval, s.skew),
                  s.def, attributes));
          }
          layout.add (std::make_unique<juce::AudioParameterBool> (juce::ParameterID { "chromaticLock", 0 },
                                                                  "Chromatic Lock", false));
          return layout;
      }())
{
    // These defaults match what the getters return for a band out of range and what adoptTree
    // gives a point left out of a saved curve.
    for (int i = 0; i < maxBands; ++i)
    {
        bandwidthCurve[i].store (0.5f);
        bandVolumeCurve[i].store (1.0f);
        bandLevels[i].store (0.0f);
    }
    // The atomics belong to the parameters and stay in place when the state is replaced, so one
    // lookup here saves the audio thread from searching by string.
    numBandsRaw = apvts.getRawParameterValue ("numBands");
    attackRaw = apvts.getRawParameterValue ("attack");
    releaseRaw = apvts.getRawParameterValue ("release");
    orderRaw = apvts.getRawParameterValue ("bandOrder");
    compressionRaw = apvts.getRawParameterValue ("compression");
    dryWetRaw = apvts.getRawParameterValue ("dryWet");
    gainRaw = apvts.getRawParameterValue ("outputGain");
    freqStartRaw = apvts.getRawParameterValue ("freqStart");
    freqEndRaw = apvts.getRawParameterValue ("freqEnd");
    normalizeRaw = apvts.getRawParameterValue ("normalize");
    widthRaw = apvts.getRawParameterValue ("width");
    chromaticRaw = apvts.getRawParameterValue ("chromaticLock");
    // Gives the engine a sample rate to work with until prepareToPlay brings the host's.
    engine.prepare (44100.0);
}

// Drops the callback, under its lock, before the members are destroyed.
VoxmireAudioProcessor::~VoxmireAudioProcessor() { setOnStateRestored ({}); }

float VoxmireAudioProcessor::getBandWidth (int band) const noexcept
{
    return band >= 0 && band < maxBands ? bandwidthCurve[band].load (std::memory_order_relaxed) : 0.5f;
}

float VoxmireAudioProcessor::getBandVolume (int band) const noexcept
{
    return band >= 0 && band < maxBands ? bandVolumeCurve[band].load (std::memory_order_relaxed) : 1.0f;
}

void VoxmireAudioProcessor::setBandWidth (int band, float value) noexcept
{
    // A band out of range or a value that is not finite is ignored and the point keeps what it
    // had. Finite values are stored as given, without clamping to the curve's range.
    if (band >= 0 && band < maxBands && std::isfinite (value))
        bandwidthCurve[band].store (value, std::memory_order_relaxed);
}

void VoxmireAudioProcessor::setBandVolume (int band, float value) noexcept
{
    if (band >= 0 && band < maxBands && std::isfinite (value))
        bandVolumeCurve[band].store (value, std::memory_order_relaxed);
}

float VoxmireAudioProcessor::getBandLevel (int band) const noexcept
{
    return band >= 0 && band < maxBands ? bandLevels[band].load (std::memory_order_relaxed) : 0.0f;
}

float VoxmireAudioProcessor::readParameter (std::atomic<float>* raw, float fallback) const noexcept
{
    const float v = raw != nullptr ? raw->load (std::memory_order_relaxed) : fallback;
    return std::isfinite (v) ? v : fallback;
}

int VoxmireAudioProcessor::getBandCount() const noexcept
{
    // The result lies in 1 to maxBands whatever the parameter holds, so callers can index the band
    // arrays up to it.
    return juce::jlimit (1, maxBands, (int) readParameter (numBandsRaw, 133.0f));
}

void VoxmireAudioProcessor::setPaletteIndex (int index)
{
    // The tree keeps the index as given, while storedPalette keeps the clamped one: after 9 the
    // property reads 9 and storedPalette 4. The null argument means that no undo step is recorded.
    apvts.state.setProperty ("paletteIndex", index, nullptr);
    storedPalette.store (paletteIndexOf (apvts.state));
}

void VoxmireAudioProcessor::setVolumeMode (bool on)
{
    apvts.state.setProperty ("bandVolumeMode", on, nullptr);
    storedVolumeMode.store (on);
}

void VoxmireAudioProcessor::setOnStateRestored (std::function<void()> callback)
{
    // Swapped out under the lock, destroyed outside it.
    const juce::SpinLock::ScopedLockType lock (callbackLock);
    std::swap (onStateRestored, callback);
}

bool VoxmireAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    // Just the main buses are tested, so the modulator may be disabled or have any channel set.
    // processBlock uses its first two channels and doubles a single one.
    const auto in = layouts.getMainInputChannelSet();
    return layouts.getMainOutputChannelSet() == juce::AudioChannelSet::stereo()
           && (in == juce::AudioChannelSet::mono() || in == juce::AudioChannelSet::stereo());
}

void VoxmireAudioProcessor::prepareToPlay (double sampleRate, int)
{
    // The rate goes in before the layout. Laying the bands out here means that a first block with
    // unchanged settings asks for the layout that is already in place.
    engine.prepare (sampleRate);
    for (int i = 0; i < maxBands; ++i)
        widthSnapshot[i] = getBandWidth (i);
    const VoxmireLayout layout { getBandCount(), readParameter (chromaticRaw, 0.0f) > 0.5f,
                                 readParameter (freqStartRaw, 80.0f), readParameter (freqEndRaw, 12000.0f) };
    engine.setLayout (layout, juce::jlimit (1, maxOrder, (int) readParameter (orderRaw, 1.0f)),
                      readParameter (widthRaw, 1.0f), widthSnapshot);
    for (auto& level : bandLevels)
        level.store (0.0f, std::memory_order_relaxed);
}

void VoxmireAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    // Decaying filter and envelope states can sink into denormal numbers, which are slow to
    // compute on many processors; this flushes them to zero for the length of the call.
    juce::ScopedNoDenormals noDenormals;
    const int length = buffer.getNumSamples();
    // An empty block leaves before anything is configured, so normalise does not see a length of 0
    // and no period is closed without samples.
    if (length <= 0)
        return;

    for (int i = 0; i < maxBands; ++i)
    {
        // The engine works from plain copies, so a point moved on the message thread cannot change
        // while the filters are being computed from it.
        widthSnapshot[i] = bandwidthCurve[i].load (std::memory_order_relaxed);
        volumeSnapshot[i] = bandVolumeCurve[i].load (std::memory_order_relaxed);
    }
    const int order = juce::jlimit (1, maxOrder, (int) readParameter (orderRaw, 1.0f));
    const float width = readParameter (widthRaw, 1.0f);
    const VoxmireLayout layout { getBandCount(), readParameter (chromaticRaw, 0.0f) > 0.5f,
                                 readParameter (freqStartRaw, 80.0f), readParameter (freqEndRaw, 12000.0f) };
    // After a rebuild the stored levels belong to the previous bands, so the meters drop to zero
    // until the end of this block.
    if (engine.setLayout (layout, order, width, widthSnapshot))
        for (auto& level : bandLevels)
            level.store (0.0f, std::memory_order_relaxed);
    engine.setEnvelopeTimes (readParameter (attackRaw, 10.0f), readParameter (releaseRaw, 120.0f));
    // Runs on every block, because the width curve here has no changed flag to test as the module
    // version does.
    engine.updateCoefficients (order, width, widthSnapshot);
    engine.normalise (readParameter (normalizeRaw, 0.0f), length);
    engine.setVolumeCurve (volumeSnapshot);
    engine.setCompression (readParameter (compressionRaw, 0.0f));
    engine.setMix (readParameter (dryWetRaw, 1.0f), readParameter (gainRaw, 0.0f));

    // Channel pointers of the buses; the output shares the carrier's
    // channels, so each sample is read in full before it is written.
    const int channels = buffer.getNumChannels();
    // Gives null when the bus does not exist, is disabled or has too few channels, or when the
    // buffer lacks the channel. The bus tests come first because the index lookup needs a valid
    // bus.
    const auto channel = [&] (bool input, int bus, int index) -> const float* {
        if (bus >= getBusCount (input) || getBus (input, bus) == nullptr || ! getBus (input, bus)->isEnabled()
            || index >= getBus (input, bus)->getNumberOfChannels())
            return nullptr;
        const int c = getChannelIndexInProcessBlockBuffer (input, bus, index);
        return c >= 0 && c < channels ? buffer.getReadPointer (c) : nullptr;
    };
    // Must be read before the output pointers are fetched, since getWritePointer drops the
    // buffer's cleared mark. A cleared buffer leaves the carrier pointers null, and the loop then
    // reads 0.
    const bool silentInput = buffer.hasBeenCleared();
    const float* carrierL = silentInput ? nullptr : channel (true, 0, 0);
    const float* carrierR = silentInput ? nullptr : channel (true, 0, 1);
    if (carrierR == nullptr)
        carrierR = carrierL;
    const float* modL = channel (true, 1, 0);
    const float* modR = channel (true, 1, 1);
    if (modR == nullptr)
        modR = modL;
    // Decided by the presence of the bus and not by its sound, so an enabled modulator that is
    // silent still shapes the output instead of handing over to the carrier.
    const bool autoMode = modL == nullptr;
    autoModeActive.store (autoMode, std::memory_order_relaxed);

    // Channels beyond the second are not written, and an absent output bus counts as 0, which
    // leaves both pointers null.
    const int outputs = juce::jmin (2, getBus (false, 0) != nullptr ? getBus (false, 0)->getNumberOfChannels() : 0);
    float* outL = outputs > 0 && getChannelIndexInProcessBlockBuffer (false, 0, 0) < channels
                      ? buffer.getWritePointer (getChannelIndexInProcessBlockBuffer (false, 0, 0))
                      : nullptr;
    float* outR = outputs > 1 && getChannelIndexInProcessBlockBuffer (false, 0, 1) < channels
                      ? buffer.getWritePointer (getChannelIndexInProcessBlockBuffer (false, 0, 1))
                      : nullptr;

    // The volume curve is read again every sample (the width curve and the
    // parameters hold for the block), so an edit is heard from the next sample.
    const int bands = engine.getNumBands();
    for (int j = 0; j < length; ++j)
    {
        sampleStarting (j);
        for (int i = 0; i < bands; ++i)
            volumeSnapshot[i] = bandVolumeCurve[i].load (std::memory_order_relaxed);
        engine.setBandVolumes (volumeSnapshot);
        // Both carrier samples go into locals before any write. With a mono carrier, carrierR
        // equals carrierL and may be the same channel as outL, so reading it after outL[j] is
        // written would take the output for the right input.
        const float cl = carrierL != nullptr ? carrierL[j] : 0.0f;
        const float cr = carrierR != nullptr ? carrierR[j] : 0.0f;
        const float ml = autoMode ? cl : modL[j];
        const float mr = autoMode ? cr : modR[j];
        float l = 0.0f, r = 0.0f;
        engine.process (cl, cr, ml, mr, l, r);
        if (outL != nullptr)
            outL[j] = l;
        if (outR != nullptr)
            outR[j] = r;
    }

    // Closes the period over this block's samples before the levels are read. The next block's
    // normalise follows it, the same sequence as in the module's control update.
    engine.closePeriod();
    for (int i = 0; i < maxBands; ++i)
        bandLevels[i].store (engine.getLevel (i), std::memory_order_relaxed);
}

//==============================================================================
juce::ValueTree VoxmireAudioProcessor::stateForSaving (int paletteIndex)
{
    // Works on a deep copy, so the curve nodes added below do not enter the live state.
    auto copy = apvts.copyState();
    // An index above 0 overrides the stored one. Otherwise the tree's own stays, and 2 is written
    // if it has none, so the saved tree has the property in each case.
    if (paletteIndex > 0)
        copy.setProperty ("paletteIndex", paletteIndex, nullptr);
    else if (! copy.hasProperty ("paletteIndex"))
        copy.setProperty ("paletteIndex", 2, nullptr);
    for (const bool volume : { false, true })
    {
        const juce::Identifier type (volume ? "BandVolumeCurve" : "BandwidthCurve");
        auto child = copy.getChildWithName (type);
        // An adopted tree may have brought curve nodes into the live state. Such a node is reused
        // and its points overwritten, which avoids a second node of the same type.
        if (! child.isValid())
        {
            child = juce::ValueTree (type);
            copy.appendChild (child, nullptr);
        }
        for (int i = 0; i < maxBands; ++i)
            child.setProperty (pointName (volume, i), (double) (volume ? getBandVolume (i) : getBandWidth (i)), nullptr);
    }
    return copy;
}

void VoxmireAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    if (auto xml = stateForSaving().createXml())
    {
        destData.reset();
        copyXmlToBinary (*xml, destData);
    }
}

void VoxmireAudioProcessor::adoptTree (const juce::ValueTree& tree)
{
    if (! tree.isValid())
        return;
    // A parameter the tree leaves out takes its default, as replaceState
    // gives it; a value that is no finite number keeps what the parameter
    // holds.
    apvts.replaceState (
        brimvale::plugins::withParameterValuesFor (tree, *this, brimvale::plugins::LeftOutParameters::takeDefault));
    // replaceState does not pass through setPaletteIndex or setVolumeMode, so the two stored
    // copies are refreshed here by hand.
    storedPalette.store (paletteIndexOf (tree));
    storedVolumeMode.store ((bool) tree.getProperty ("bandVolumeMode", false));
    for (const bool volume : { false, true })
    {
        const auto child = tree.getChildWithName (volume ? "BandVolumeCurve" : "BandwidthCurve");
        // A curve node that is absent altogether leaves the whole curve as it is, unlike a single
        // point left out of a node, which takes its default.
        if (! child.isValid())
            continue;
        for (int i = 0; i < maxBands; ++i)
        {
            const auto name = pointName (volume, i);
            // The check below tests the value both as double and as float, because 1e300 is finite
            // as a double but too large for a float.
            const double v = child.hasProperty (name) ? (double) child.getProperty (name) : (volume ? 1.0 : 0.5);
            // A value that is not finite would silence the band or the
            // whole bank, and be saved again: the point keeps its value.
            if (std::isfinite (v) && std::isfinite ((float) v))
                (volume ? bandVolumeCurve : bandwidthCurve)[i].store ((float) v, std::memory_order_relaxed);
        }
    }
}

void VoxmireAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // The size is tested before any byte is parsed. Each early return in this method comes before
    // adoptTree, so unreadable data leaves the current state as it was.
    if (! brimvale::plugins::isReadableStateSize (data, sizeInBytes, maxStateBytes))
        return;
    auto xml = parseBinaryXmlSafely (data, (size_t) sizeInBytes);
    if (xml == nullptr)
        return;
    settleAttributesForValueTree (*xml);
    const auto tree = juce::ValueTree::fromXml (*xml);
    if (! tree.isValid())
        return;
    adoptTree (tree);

    // The callback is copied under the lock and posted after it is released. The host may call
    // this method from another thread, so callAsync moves the call to the message thread. A preset
    // load calls adoptTree directly and does not trigger the callback.
    std::function<void()> callback;
    {
        const juce::SpinLock::ScopedLockType lock (callbackLock);
        callback = onStateRestored;
    }
    if (callback)
        juce::MessageManager::callAsync (std::move (callback));
}
} // namespace brvl_voxmire
