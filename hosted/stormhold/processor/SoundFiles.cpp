// The processor's sounds of the outside synthesizer: single ".nmsv" files,
// zips of them (the bundle), the export over a template, and the built-in
// and generated sounds that also replace the current sound.

#include "hosted/stormhold/processor/StormholdProcessor.h"

#include "engine/FileBytes.h"
#include "hosted/stormhold/engine/FactorySounds.h"
#include "hosted/stormhold/engine/NmsvFormat.h"
#include "hosted/stormhold/engine/SoundGenerator.h"
#include "hosted/stormhold/engine/WavetableFiles.h"

namespace brvl_stormhold
{
using namespace stormhold;

namespace
{
constexpr juce::int64 maxSoundFileBytes = (juce::int64) 64 << 20;
// What the sounds of one bundle may decode together while the first one that
// loads is looked for: thousands of real sounds, and a bounded wait for a zip
// of crafted ones.
constexpr std::int64_t bundleDecodeBudget = (std::int64_t) 256 << 20;

nmsv::Bytes toBytes (const juce::MemoryBlock& block)
{
    const auto* p = static_cast<const std::uint8_t*> (block.getData());
    return nmsv::Bytes (p, p + block.getSize());
}

juce::Time entryTime() { return juce::Time (2026, 0, 1, 0, 0, 0, 0, true); }

juce::MemoryBlock rebuildBundle (const std::vector<BundleEntry>& entries)
{
    juce::ZipFile::Builder builder;
    for (const auto& e : entries)
    {
        const auto path = (e.folder.isEmpty() ? juce::String() : e.folder + "/") + e.name + ".nmsv";
        builder.addEntry (new juce::MemoryInputStream (e.data, true), 6, path, entryTime());
    }
    juce::MemoryOutputStream out;
    builder.writeToStream (out, nullptr);
    return out.getMemoryBlock();
}

// The bytes of a file of the user's, or nothing.
juce::MemoryBlock readSmallFile (const juce::File& file)
{
    juce::MemoryBlock bytes;
    if (file == juce::File() || readRegularFile (file, bytes, maxSoundFileBytes).isNotEmpty())
        bytes.reset();
    return bytes;
}
} // namespace

bool StormholdProcessor::isSoundBundle (const juce::MemoryBlock& bytes)
{
    if (bytes.getSize() < 4 || std::memcmp (bytes.getData(), "PK\x03\x04", 4) != 0)
        return false;
    juce::MemoryInputStream stream (bytes, false);
    juce::ZipFile zip (stream);
    bool sound = false;
    for (int i = 0; i < zip.getNumEntries(); ++i)
    {
        const auto name = zipEntryPath (*zip.getEntry (i));
        if (name == "stormhold.xml")
            return false;
        sound = sound || name.endsWithIgnoreCase (".nmsv");
    }
    return sound;
}

int StormholdProcessor::loadBundle (const juce::MemoryBlock& zipBytes, const juce::String& name, juce::String& error)
{
    std::vector<BundleEntry> list;
    if (! readBundleEntries (zipBytes, list))
    {
        error = "There are no .nmsv sounds in this zip.";
        return 0;
    }
    bundleBytes = rebuildBundle (list);
    bundleEntries = std::move (list);
    bundleName = name;
    bundleIndex = -1;
    markStateChanged();

    std::int64_t budget = bundleDecodeBudget;
    for (size_t i = 0; i < bundleEntries.size() && budget > 0; ++i)
    {
        juce::String ignored;
        if (loadSoundBytesWithin (bundleEntries[i].data, bundleEntries[i].name, {}, ignored, &budget))
        {
            bundleIndex = (int) i;
            break;
        }
    }
    if (bundleIndex < 0)
        error = "None of the sounds in this zip could be read.";
    return (int) bundleEntries.size();
}

bool StormholdProcessor::loadBundleSound (int index, juce::String& error)
{
    if (index < 0 || index >= (int) bundleEntries.size())
    {
        error = "No such sound in the bundle.";
        return false;
    }
    if (! loadSoundBytes (bundleEntries[(size_t) index].data, bundleEntries[(size_t) index].name, {}, error))
        return false;
    bundleIndex = index;
    return true;
}

bool StormholdProcessor::loadSoundBytes (const juce::MemoryBlock& bytes, const juce::String& name,
                                         const juce::String& path, juce::String& error)
{
    return loadSoundBytesWithin (bytes, name, path, error, nullptr);
}

bool StormholdProcessor::loadSoundBytesWithin (const juce::MemoryBlock& bytes, const juce::String& name,
                                               const juce::String& path, juce::String& error, std::int64_t* budget)
{
    Patch sound;
    std::string reason;
    if (! nmsv::readNmsvSound (toBytes (bytes), sound, &reason, budget))
    {
        error = "This file could not be read as a sound (" + juce::String (reason) + ").";
        return false;
    }
    sound.name = name.toStdString();
    resetUserWavetables();
    setSound (sound);
    importedSoundBytes = bytes;
    fromImport = true;
    presetFile = path;
    factoryIndex = -1;
    bundleIndex = -1;
    return true;
}

bool StormholdProcessor::loadSoundFile (const juce::File& file, juce::String& error)
{
    juce::MemoryBlock bytes;
    if (readRegularFile (file, bytes, maxSoundFileBytes).isNotEmpty())
    {
        error = "Can't read the file.";
        return false;
    }
    if (file.hasFileExtension (".nmsv"))
        return loadSoundBytes (bytes, file.getFileNameWithoutExtension(), file.getFullPathName(), error);
    if (! loadPresetFromBytes (bytes, file.getFileNameWithoutExtension(), error))
        return false;
    presetFile = file.getFullPathName();
    return true;
}

bool StormholdProcessor::canExportSound() const
{
    if (importedSoundBytes.getSize() > 0 || getExportTemplateFile().existsAsFile())
        return true;
    return fromImport && presetFile.isNotEmpty() && juce::File::isAbsolutePath (presetFile)
           && juce::File (presetFile).existsAsFile();
}

bool StormholdProcessor::exportNmsvSound (juce::MemoryBlock& out, juce::String& error, const juce::String& name)
{
    juce::MemoryBlock layout;
    if (fromImport)
    {
        if (importedSoundBytes.getSize() > 0)
            layout = importedSoundBytes;
        else if (presetFile.isNotEmpty() && juce::File::isAbsolutePath (presetFile)
                 && juce::File (presetFile).hasFileExtension (".nmsv"))
            layout = readSmallFile (juce::File (presetFile));
    }
    if (layout.getSize() == 0)
        layout = readSmallFile (getExportTemplateFile());
    if (layout.getSize() == 0)
        layout = importedSoundBytes;
    if (layout.getSize() == 0)
    {
        error = "Stormhold writes .nmsv files over one of yours: import any .nmsv sound once (an init sound is best), "
                "or choose an export template.";
        return false;
    }

    auto sound = captureSound();
    if (name.isNotEmpty())
        sound.name = name.toStdString();
    {
        // Only tables the outside synthesizer has: a generated or loaded one is
        // written as the default.
        const Patch defaults;
        for (size_t i = 0; i < 3; ++i)
        {
            const int slot = sound.oscWavetable[i];
            if (slot >= 0 && slot < numWavetableSlots)
                if (const int source = getSlotSummary (slot).source; source == 2 || source == 3)
                    sound.oscWavetable[i] = defaults.oscWavetable[i];
        }
    }
    nmsv::Bytes written;
    std::string reason;
    if (! nmsv::writeNmsvSound (sound, toBytes (layout), written, &reason))
    {
        error = "The sound could not be written (" + juce::String (reason) + ").";
        return false;
    }
    out.replaceAll (written.data(), written.size());
    return true;
}

bool StormholdProcessor::keepExportTemplate (const juce::MemoryBlock& fileBytes, juce::String& error)
{
    Patch scratch;
    std::string reason;
    if (! nmsv::readNmsvSound (toBytes (fileBytes), scratch, &reason))
    {
        error = "This file could not be read as a sound (" + juce::String (reason) + ").";
        return false;
    }
    const auto target = getExportTemplateFile();
    if (target == juce::File() || ! target.getParentDirectory().createDirectory()
        || writeFileBytes (juce::URL (target), fileBytes.getData(), fileBytes.getSize()).isNotEmpty())
    {
        error = "The template could not be kept.";
        return false;
    }
    return true;
}

//==============================================================================
void StormholdProcessor::loadFactorySound (int index)
{
    const auto& sounds = getFactorySounds();
    if (index < 0 || index >= (int) sounds.size())
        return;
    Patch sound;
    for (int o = 0; o < 3; ++o)
        sound.knobs[(size_t) (knob::oscBase + knob::oscStride * o + knob::oscRouting)] = 1.0f;
    sounds[(size_t) index].build (sound);
    sound.name = sounds[(size_t) index].name;
    resetUserWavetables();
    setSound (sound);
    factoryIndex = index;
    presetFile.clear();
    fromImport = false;
    bundleIndex = -1;
}

juce::String StormholdProcessor::generateSound (int type, int genre)
{
    resetUserWavetables();
    // The system generator is only ever used on the message thread.
    const auto seed = (std::uint32_t) juce::Random::getSystemRandom().nextInt()
                      ^ (std::uint32_t) juce::Time::getHighResolutionTicks();
    Patch sound;
    if (type < 0)
        generateWildSound (sound, seed);
    else
        generateTypedSound (sound, type, genre, seed);
    const double rate = getSampleRate() > 0.0 ? getSampleRate() : 44100.0;
    finishGeneratedSound (
        sound, type < 0 ? 35 : type, [this] (int slot) { return getSlotTableOrBuiltin (slot); },
        (float) std::max (22050.0, rate));
    if (type >= 0)
    {
        genType = type;
        genGenre = genre;
    }
    setSound (sound);
    factoryIndex = -1;
    presetFile.clear();
    fromImport = false;
    bundleIndex = -1;
    return juce::String::fromUTF8 (sound.name.c_str());
}
} // namespace brvl_stormhold
