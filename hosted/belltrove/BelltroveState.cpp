// Belltrove's wavetable store (frames of 2048 samples analysed into levels
// of harmonics 1 to 128, scanned by Position) and its saved state: the
// parameters, the three bell arrays as text and the wavetable's path.

#include "hosted/belltrove/BelltroveProcessor.h"

#include "engine/Platform.h"
#include "engine/PatchFiles.h"
#include "engine/RealFft.h"
#include "engine/SampleArchive.h"
#include "hosting/ParameterTreeGuard.h"

#include <cmath>
#include <complex>

namespace brvl_belltrove
{
namespace
{
juce::String joinMultipliers (const std::array<std::atomic<float>, maxBells>& values)
{
    juce::String text;
    text.preallocateBytes (maxBells * 12);
    for (int i = 0; i < maxBells; ++i)
    {
        if (i > 0)
            text << ",";
        text << juce::String (values[(size_t) i].load());
    }
    return text;
}

} // namespace

int readBellMultipliers (const juce::String& text, std::array<std::atomic<float>, maxBells>& into, size_t* scanned)
{
    const auto begin = text.getCharPointer();
    auto p = begin;
    int index = 0;
    while (index < maxBells)
    {
        auto tokenStart = p;
        int length = 0;
        while (! p.isEmpty() && *p != ',')
        {
            ++p;
            ++length;
        }
        float value = 1.0f;
        if (length == 0)
            value = 0.0f;
        else
        {
            // A number that is not finite as a float would design a bell of
            // no number at all.
            const double read = juce::String (tokenStart, (size_t) length).getDoubleValue();
            if (std::isfinite (read) && std::abs (read) <= (double) std::numeric_limits<float>::max())
                value = (float) read;
        }
        into[(size_t) index++].store (value);
        if (p.isEmpty())
            break;
        ++p; // the comma
    }
    if (scanned != nullptr)
        *scanned = (size_t) (p.getAddress() - begin.getAddress());
    return index;
}

void analyseWavetableFrame (brimvale::RealFft& fft, const float* frame, float* levels)
{
    std::array<std::complex<float>, frameLength / 2 + 1> bins;
    fft.forward (frame, bins.data());
    float strongest = 0.0f;
    for (int k = 1; k <= maxBells; ++k)
        strongest = std::max (strongest, std::abs (bins[(size_t) k]));
    for (int k = 0; k < maxBells; ++k)
        levels[k] = strongest > 1.0e-9f ? std::abs (bins[(size_t) k + 1]) / strongest : 0.0f;
}

void analyseWavetableFrame (const float* frame, float* levels)
{
    brimvale::RealFft fft (11);
    analyseWavetableFrame (fft, frame, levels);
}

//==============================================================================
bool BelltroveAudioProcessor::loadWavetableFile (const juce::File& file, bool apply)
{
    // A pipe or a device could block the read for good. The file is read as
    // a stream, so its size does not matter: only its first samples are kept.
    if (! brimvale::platform::isRegularFile (file))
        return false;
    auto stream = std::make_unique<juce::FileInputStream> (file);
    if (! stream->openedOk() || stream->getTotalLength() <= 0)
        return false;
    const auto size = (size_t) stream->getTotalLength();
    tableFileBytesRead += (juce::int64) size;
    auto reader = createSoundFileReader (std::move (stream));
    return loadWavetableFromReader (reader.get(), size, file.getFileName(), file.getFullPathName(), apply);
}

bool BelltroveAudioProcessor::loadWavetableBytes (const void* data, size_t size, const juce::String& name,
                                                  const juce::String& path, bool apply)
{
    auto reader = createSoundFileReader (data, size);
    return loadWavetableFromReader (reader.get(), size, name, path, apply);
}

bool BelltroveAudioProcessor::loadWavetableFromReader (juce::AudioFormatReader* reader, size_t size,
                                                       const juce::String& name, const juce::String& path, bool apply)
{
    if (reader == nullptr)
        return false;
    const auto frames = plausibleAudioFrames (*reader, size);
    if (frames < frameLength)
        return false;
    // Longer files give their first 8192 frames.
    const int n = (int) std::min (frames, (juce::int64) maxWavetableSamples);
    juce::AudioBuffer<float> read (1, n);
    if (! reader->read (&read, 0, n, 0, true, false))
        return false;
    return setWavetableData (read.getReadPointer (0), n, name, path, apply);
}

bool BelltroveAudioProcessor::setWavetableData (const float* samples, int numSamples, const juce::String& name,
                                                const juce::String& path, bool apply)
{
    // Nothing this processor saves is longer: a longer table is not ours.
    if (samples == nullptr || numSamples < frameLength || numSamples > maxWavetableSamples)
        return false;
    auto made = std::make_shared<WavetableStore>();
    made->samples.assign (samples, samples + numSamples);
    for (auto& s : made->samples)
        if (! std::isfinite (s))
            s = 0.0f;
    made->frameCount = numSamples / frameLength;
    made->frameLevels.resize ((size_t) made->frameCount);
    brimvale::RealFft fft (11);
    for (int k = 0; k < made->frameCount; ++k)
        analyseWavetableFrame (fft, made->samples.data() + (size_t) k * frameLength, made->frameLevels[(size_t) k].data());
    framesAnalysed += made->frameCount;
    made->name = name;
    made->path = path;
    {
        const juce::ScopedLock sl (storeLock);
        store = std::move (made);
        wavetableName = name;
        wavetableFilePath = path;
        wavetableFrameCount.store (store->frameCount);
        // Not applied: the bells stay as they are until Position moves.
        if (! apply)
            markScanned();
    }
    if (apply)
        applyWavetablePosition (positionParam->get());
    return true;
}

std::shared_ptr<const WavetableStore> BelltroveAudioProcessor::getWavetable() const
{
    const juce::ScopedLock sl (storeLock);
    return store;
}

juce::String BelltroveAudioProcessor::getWavetableName() const
{
    const juce::ScopedLock sl (storeLock);
    return wavetableName;
}

juce::String BelltroveAudioProcessor::getWavetableFilePath() const
{
    const juce::ScopedLock sl (storeLock);
    return wavetableFilePath;
}

void BelltroveAudioProcessor::applyWavetablePosition (float position)
{
    const juce::ScopedLock sl (storeLock);
    if (store != nullptr)
        writeScan (*store, position, modeParam->getIndex());
    markScanned();
}

void BelltroveAudioProcessor::markScanned() noexcept
{
    scannedPosition.store (positionParam->get());
    scannedMode.store (modeParam->getIndex());
}

void BelltroveAudioProcessor::scanOnAudioThread() noexcept
{
    // A cable or a kit moves Position without telling the listeners at once
    // (and an offline render may never let them hear it): the block scans.
    const float position = positionParam->get();
    const int mode = modeParam->getIndex();
    if (position == scannedPosition.load() && mode == scannedMode.load())
        return;
    if (! storeLock.tryEnter())
        return; // the message thread is swapping: the next block scans
    if (store != nullptr)
        writeScan (*store, position, mode);
    scannedPosition.store (position);
    scannedMode.store (mode);
    storeLock.exit();
}

void BelltroveAudioProcessor::writeScan (const WavetableStore& table, float position, int mode) noexcept
{
    if (table.frameCount < 1)
        return;
    const float p = std::isfinite (position) ? juce::jlimit (0.0f, 1.0f, position) : 0.0f;
    const int frames = table.frameCount;
    std::array<float, maxBells> level;
    if (frames == 1)
        level = table.frameLevels[0];
    else
    {
        const float x = (float) (frames - 1) * p;
        const int a = juce::jlimit (0, frames - 1, (int) std::floor (x));
        const int b = juce::jlimit (0, frames - 1, a + 1);
        const float t = x - (float) a;
        const auto& A = table.frameLevels[(size_t) a];
        const auto& B = table.frameLevels[(size_t) b];
        for (int k = 0; k < maxBells; ++k)
            level[(size_t) k] = A[(size_t) k] + (B[(size_t) k] - A[(size_t) k]) * t;
    }
    for (int k = 0; k < maxBells; ++k)
    {
        const float L = level[(size_t) k];
        float volume = 0.0f, frequency = 1.0f;
        if (L >= 0.01f)
        {
            const float e = 2.0f * L;
            volume = mode == 0 || mode == 2 ? juce::jlimit (0.0f, 2.0f, e) : 1.0f;
            frequency = mode == 1 || mode == 2 ? juce::jlimit (0.5f, 2.0f, std::exp2 (e - 1.0f)) : 1.0f;
        }
        bellVolumeMultipliers[(size_t) k].store (volume);
        bellFrequencyMultipliers[(size_t) k].store (frequency);
    }
    bellArraysChanged();
}

void BelltroveAudioProcessor::parameterChanged (const juce::String& parameterID, float)
{
    if (parameterID == "wavetablePosition" || parameterID == "wavetableMode")
        applyWavetablePosition (positionParam->get());
}

//==============================================================================
void BelltroveAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    // A key played a moment ago is saved as the Root it set, also before
    // the parameter's listeners have heard of it.
    if (juce::MessageManager::existsAndIsCurrentThread())
        writeFollowedRoot();
    auto state = apvts.copyState();
    // The parameter reads the last child that names it (a state may hold
    // more than one), so that is where its value goes.
    juce::ValueTree rootState;
    for (const auto& child : state)
        if (child.getProperty ("id").toString() == "root")
            rootState = child;
    if (rootState.isValid())
        rootState.setProperty ("value", rootParam->get(), nullptr);
    auto xml = state.createXml();
    if (xml == nullptr)
        return;
    xml->setAttribute ("bellVolumeMultipliers", joinMultipliers (bellVolumeMultipliers));
    xml->setAttribute ("bellFrequencyMultipliers", joinMultipliers (bellFrequencyMultipliers));
    juce::String mutes;
    mutes.preallocateBytes (maxBells + 1);
    for (const auto& m : bellManualMutes)
        mutes << (m.load() ? "1" : "0");
    xml->setAttribute ("bellManualMutes", mutes);
    xml->setAttribute ("wavetableFilePath", getWavetableFilePath());
    destData.reset();
    copyXmlToBinary (*xml, destData);
}

void BelltroveAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    if (! brimvale::plugins::isReadableStateSize (data, sizeInBytes, getPatchLimits().maxStateBytes))
        return;
    auto xml = parseBinaryXmlSafely (data, (size_t) sizeInBytes);
    if (xml == nullptr || ! xml->hasTagName ("PARAMETERS"))
        return;
    settleAttributesForValueTree (*xml);
    // A parameter the state leaves out takes its default, as replaceState
    // gives it; a value that is no finite number keeps what the parameter
    // holds.
    const auto tree = juce::ValueTree::fromXml (*xml);
    if (tree.isValid())
        apvts.replaceState (
            brimvale::plugins::withParameterValuesFor (tree, *this, brimvale::plugins::LeftOutParameters::takeDefault));

    // The bells come from the state, not from a scan of the restored Position.
    const juce::ScopedLock sl (storeLock);
    if (xml->hasAttribute ("bellVolumeMultipliers"))
        readBellMultipliers (xml->getStringAttribute ("bellVolumeMultipliers"), bellVolumeMultipliers);
    if (xml->hasAttribute ("bellFrequencyMultipliers"))
        readBellMultipliers (xml->getStringAttribute ("bellFrequencyMultipliers"), bellFrequencyMultipliers);
    if (xml->hasAttribute ("bellManualMutes"))
    {
        const auto mutes = xml->getStringAttribute ("bellManualMutes");
        const int n = std::min (mutes.length(), maxBells);
        for (int i = 0; i < n; ++i)
            bellManualMutes[(size_t) i].store (mutes[i] == '1');
    }
    bellArraysChanged();
    markScanned();

    if (xml->hasAttribute ("wavetableFilePath"))
    {
        const auto path = xml->getStringAttribute ("wavetableFilePath");
        // Only an absolute path of this system names a file here, and only a
        // plain file is opened (a pipe would never end).
        const bool plainFile = path.isNotEmpty() && juce::File::isAbsolutePath (path)
                               && brimvale::platform::isRegularFile (juce::File (path));
        if (plainFile)
            loadWavetableFile (juce::File (path), false);
        else
            wavetableFilePath = path;
    }
}
} // namespace brvl_belltrove
