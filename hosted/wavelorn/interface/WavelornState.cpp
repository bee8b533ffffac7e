#include "hosted/wavelorn/interface/WavelornProcessor.h"

#include "engine/ChosenPaths.h"

#include "engine/ModuleState.h"
#include "engine/PatchFiles.h"
#include "engine/StateText.h"
#include "engine/XmlAttributes.h"
#include "hosted/wavelorn/model/PatchParameterLookups.h"
#include "hosting/ParameterTreeGuard.h"

namespace brvl_wavelorn::wavelorn
{
namespace
{
// The joined sampled waves (62 x 65536) and one wavetable or own wave.
constexpr int maxJoinedSampledWaves = numSampledWaves * maxSampledWaveLength;
// Base64 of 24-bit FLAC takes about 4 characters a sample even for waves
// that do not compress at all; anything twice as long is no wave text of ours.
constexpr int maxWaveTextLength = maxJoinedSampledWaves * 8 + (1 << 20);

std::uint64_t samplesKey (const std::vector<float>& s)
{
    std::uint64_t h = 14695981039346656037ull;
    auto add = [&h] (const void* p, size_t n) {
        for (size_t i = 0; i < n; ++i)
            h = (h ^ static_cast<const unsigned char*> (p)[i]) * 1099511628211ull;
    };
    const size_t n = s.size();
    add (&n, sizeof (n));
    if (n > 0)
        add (s.data(), n * sizeof (float));
    return h;
}
} // namespace

juce::String encodeWaveText (const float* samples, int count)
{
    if (samples == nullptr || count <= 0)
        return {};
    // Each sample is rounded to 24 bits here and handed over as an integer:
    // the writer's own float conversion truncates, so a wave read back and
    // saved again would lose one step each time.
    std::vector<int> ints ((size_t) count);
    for (int i = 0; i < count; ++i)
    {
        const float x = std::isfinite (samples[i]) ? juce::jlimit (-1.0f, 1.0f, samples[i]) : 0.0f;
        const auto q = juce::jlimit<long> (-8388608, 8388607, std::lround ((double) x * 8388608.0));
        ints[(size_t) i] = (int) q * 256;
    }
    const int* channels[2] = { ints.data(), nullptr };
    juce::MemoryBlock block;
    {
        juce::FlacAudioFormat flac;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            flac.createWriterFor (new juce::MemoryOutputStream (block, false), 48000.0, 1, 24, {}, 0));
        if (writer == nullptr || ! writer->write (channels, count))
            return {};
    }
    return juce::Base64::toBase64 (block.getData(), block.getSize());
}

std::vector<float> decodeWaveText (const juce::String& text, int maxSamples)
{
    if (text.isEmpty() || maxSamples <= 0 || text.length() > maxWaveTextLength)
        return {};
    juce::MemoryBlock bytes;
    if (! decodeStandardBase64 (text, bytes) || bytes.getSize() == 0)
        return {};
    juce::FlacAudioFormat flac;
    std::unique_ptr<juce::AudioFormatReader> reader (
        flac.createReaderFor (new juce::MemoryInputStream (bytes, false), true));
    return readFirstChannel (reader.get(), maxSamples);
}

//==============================================================================
void WavelornProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    const juce::ScopedLock sl (stateLock);
    const auto generation = stateGeneration.load();
    // Every save reads the wavetable files assigned to numbers anew: a file
    // changed on disk since the last state is a change of the state too.
    juce::String files;
    if (const auto* store = originalEngine.getWaveStore())
        for (int n = 1; n <= 99; ++n)
            if (const auto path = store->getWavetableFile (n); path.isNotEmpty())
            {
                const juce::File file (path);
                files << n << ":" << path << ":" << file.getSize() << ":"
                      << file.getLastModificationTime().toMilliseconds() << "\n";
            }
    if (generation != cachedStateGeneration || cachedState.getSize() == 0 || files != cachedStateFiles)
    {
        cachedState = buildState();
        cachedStateGeneration = generation;
        cachedStateFiles = files;
    }
    destData = cachedState;
}

juce::MemoryBlock WavelornProcessor::buildState()
{
    const juce::ScopedLock layerLock (noteLayers.getLock());
    auto state = parameters.copyState();
    noteLayers.writeStateTree (state);
    state.setProperty ("sampledWaveFolder", getSampledWaveFolder(), nullptr);

    auto* store = originalEngine.getWaveStore();
    if (store->getSampledWaveCount() > 0)
    {
        if (cachedSampledVersion != store->getSampledWaveVersion())
        {
            const auto waves = store->getSampledWaves();
            std::vector<float> joined;
            juce::StringArray lengths;
            for (const auto& w : waves)
            {
                joined.insert (joined.end(), w.begin(), w.end());
                lengths.add (juce::String ((int) w.size()));
            }
            // All of them, whatever their size: the state carries them to a
            // machine without their folder.
            cachedSampledWaves = encodeWaveText (joined.data(), (int) joined.size());
            cachedSampledLengths = lengths.joinIntoString (",");
            cachedSampledVersion = store->getSampledWaveVersion();
        }
        if (cachedSampledWaves.isNotEmpty())
        {
            state.setProperty ("sampledWaves", cachedSampledWaves, nullptr);
            state.setProperty ("sampledWaveLengths", cachedSampledLengths, nullptr);
        }
    }

    const int o1 = getParameterAsInt ("Osc1WavetableWavetableselect");
    const int o2 = getParameterAsInt ("Osc2WavetableWavetableselect");
    juce::ValueTree tables ("TIWavetables");
    for (int n = 1; n <= 99; ++n)
    {
        if (n != o1 && n != o2 && ! store->hasBuiltWavetable (n))
            continue;
        std::vector<float> samples;
        if (! store->readWavetableSamples (n, samples) || samples.empty())
            continue;
        const auto key = samplesKey (samples);
        auto& entry = cachedWavetables[n];
        if (entry.key != key || entry.text.isEmpty())
        {
            entry.key = key;
            entry.text = encodeWaveText (samples.data(), (int) samples.size());
        }
        if (entry.text.isNotEmpty())
        {
            juce::ValueTree t ("Table");
            t.setProperty ("id", n, nullptr);
            t.setProperty ("audio", entry.text, nullptr);
            tables.appendChild (t, nullptr);
        }
    }
    if (tables.getNumChildren() > 0)
        state.appendChild (tables, nullptr);

    juce::ValueTree waves ("CustomWaves");
    for (int i = 0; i < 3; ++i)
    {
        const auto w = store->getCustomWave (i);
        if (w.samples.size() < 16)
            continue;
        juce::ValueTree t ("Wave");
        t.setProperty ("osc", i, nullptr);
        t.setProperty ("wavetable", w.isWavetable, nullptr);
        t.setProperty ("slot", w.waveNumber, nullptr);
        t.setProperty ("name", w.name, nullptr);
        t.setProperty ("audio", encodeWaveText (w.samples.data(), (int) w.samples.size()), nullptr);
        waves.appendChild (t, nullptr);
    }
    if (waves.getNumChildren() > 0)
        state.appendChild (waves, nullptr);

    if (std::abs (trimDb.load()) > 0.001f)
        state.setProperty ("patchTrimDb", trimDb.load(), nullptr);

    // Sampled waves make a state of megabytes: written in runs, the same bytes.
    juce::MemoryBlock block;
    if (auto xml = state.createXml())
        ::brimvale::xml::copyXmlToBinary (*xml, block);
    return block;
}

void WavelornProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 8)
        return;
    // JUCE's binary wrapper; the XML inside is parsed with the patch
    // reader's bounds.
    const auto* bytes = static_cast<const std::uint8_t*> (data);
    const std::uint32_t magic = (std::uint32_t) bytes[0] | ((std::uint32_t) bytes[1] << 8)
                                | ((std::uint32_t) bytes[2] << 16) | ((std::uint32_t) bytes[3] << 24);
    const std::uint32_t stated = (std::uint32_t) bytes[4] | ((std::uint32_t) bytes[5] << 8)
                                 | ((std::uint32_t) bytes[6] << 16) | ((std::uint32_t) bytes[7] << 24);
    if (magic != 0x21324356 || stated == 0)
        return;
    const size_t length = std::min<size_t> (stated, (size_t) sizeInBytes - 8);
    auto xml = parseXmlSafely (textFromUntrustedBytes (bytes + 8, length));
    if (xml == nullptr || ! xml->hasTagName (parameters.state.getType()))
        return;
    const juce::ScopedLock sl (stateLock);
    restoreState (*xml);
    touchState();
}

void WavelornProcessor::restoreState (const juce::XmlElement& xml)
{
    juce::XmlElement settled (xml);
    settleAttributesForValueTree (settled);
    const auto stored = juce::ValueTree::fromXml (settled);
    if (! stored.isValid())
        return;
    auto kept = stored.createCopy();
    for (auto* id : { "sampledWaves", "sampledWaveLengths", "patchTrimDb" })
        kept.removeProperty (id, nullptr);
    for (auto* type : { "TIWavetables", "CustomWaves", "NoteLayers" })
        kept.removeChild (kept.getChildWithName (type), nullptr);

    bool hasMasterVolume = false;
    for (const auto& child : kept)
        hasMasterVolume = hasMasterVolume || child.getProperty ("id").toString() == "MasterVolume";

    // A stored value that is no number would reach the engines as one; the
    // parameter keeps the value it had instead. A parameter the state leaves
    // out takes its default.
    // A value outside its range is held to it here, so what the state saves
    // next is what the parameter plays (the tree would keep the stored text).
    for (auto child : kept)
    {
        if (! child.hasType ("PARAM") || ! child.hasProperty ("value"))
            continue;
        auto* parameter = parameters.getParameter (child.getProperty ("id").toString());
        const double value = child.getProperty ("value");
        if (! std::isfinite (value))
        {
            if (parameter != nullptr)
                child.setProperty ("value", parameter->convertFrom0to1 (parameter->getValue()), nullptr);
            else
                child.removeProperty ("value", nullptr);
        }
        else if (parameter != nullptr)
        {
            const auto& range = parameter->getNormalisableRange();
            if (value < range.start || value > range.end)
                child.setProperty ("value", juce::jlimit (range.start, range.end, (float) value), nullptr);
        }
    }

    kept = ::brimvale::plugins::withParameterValuesFor (kept, parameters.processor,
                                                        ::brimvale::plugins::LeftOutParameters::takeDefault);
    {
        const juce::ScopedLock layerLock (noteLayers.getLock());
        parameters.replaceState (kept);
    }
    const int mode = isOriginalEngine() ? 1 : 0;
    timerEngineMode.store (mode);
    // The value texts follow the restored engine from now on, not only once
    // a block has been rendered with it.
    originalInUse.store (mode == 1);
    if (! hasMasterVolume)
        setMasterVolumeDb (mode == 1 ? 12.0f : 0.0f);

    noteLayers.readStateTree (stored.getChildWithName ("NoteLayers"));

    auto* store = originalEngine.getWaveStore();
    const auto folder = stored.getProperty ("sampledWaveFolder").toString();
    bool folderNotChosen = false;
    if (folder.isNotEmpty() && folder != getSampledWaveFolder())
    {
        if (juce::File::isAbsolutePath (folder) && mayLoadStoredWaveFolder (juce::File (folder)))
            loadSampledWaveforms (juce::File (folder));
        else
            folderNotChosen = true;
    }

    if (store->getSampledWaveCount() == 0 && stored.hasProperty ("sampledWaves"))
    {
        const auto joined = decodeWaveText (stored.getProperty ("sampledWaves").toString(), maxJoinedSampledWaves);
        std::vector<std::vector<float>> waves;
        size_t offset = 0;
        for (const auto& token : ::brimvale::splitStateText (stored.getProperty ("sampledWaveLengths").toString(), ',',
                                                             numSampledWaves))
        {
            const size_t length = (size_t) std::max (0, token.getIntValue());
            if (offset + length > joined.size())
                break;
            waves.emplace_back (joined.begin() + (std::ptrdiff_t) offset,
                                joined.begin() + (std::ptrdiff_t) (offset + length));
            offset += length;
        }
        if (! waves.empty())
            store->setSampledWaves (std::move (waves));
    }
    // The state's own copy of the waves, when it has one, plays the same.
    if (folderNotChosen && store->getSampledWaveCount() == 0)
        ::brimvale::noteNotChosenHere ("a wave folder", folder);

    const auto tables = stored.getChildWithName ("TIWavetables");
    for (int c = 0; c < tables.getNumChildren() && c < 99; ++c)
    {
        const auto t = tables.getChild (c);
        const int id = (int) t.getProperty ("id", 0);
        if (id < 1 || id > 99 || store->hasWavetableFile (id))
            continue;
        auto samples = decodeWaveText (t.getProperty ("audio").toString(), maxWavetableSamples);
        if (samples.size() >= (size_t) wavetableFrameLength)
            store->setEmbeddedWavetable (id, std::move (samples));
    }

    // A later wave of an oscillator replaces an earlier one whole, so only
    // the last of each is decoded: a state of many small waves that each
    // expand to a full table costs three decodes, not one per wave.
    std::array<CustomWave, 3> own;
    std::array<juce::ValueTree, 3> lastOf;
    const auto waves = stored.getChildWithName ("CustomWaves");
    for (const auto& w : waves)
    {
        const int osc = (int) w.getProperty ("osc", -1);
        if (osc >= 0 && osc <= 2)
            lastOf[(size_t) osc] = w;
    }
    for (size_t osc = 0; osc < lastOf.size(); ++osc)
    {
        const auto& w = lastOf[osc];
        if (! w.isValid())
            continue;
        auto& r = own[osc];
        r.isWavetable = (bool) w.getProperty ("wavetable", false);
        r.waveNumber = (int) w.getProperty ("slot", 2);
        r.name = w.getProperty ("name").toString();
        r.samples = decodeWaveText (w.getProperty ("audio").toString(), maxWavetableSamples);
    }
    store->setCustomWaves (own);

    const float trim = (float) (double) stored.getProperty ("patchTrimDb", 0.0);
    trimDb.store (std::isfinite (trim) ? trim : 0.0f);
}

} // namespace brvl_wavelorn::wavelorn
