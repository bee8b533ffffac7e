// Quillon's state archive: one zip of "state.xml" and the audio of the slots
// that were not generated. It is the host state and, without the folders and
// the preset name, the ".quillon" preset file. Generated slots are stored as
// their seed and settings and generated again on reading.

#include "hosted/quillon/engine/QuillonProcessor.h"

#include "engine/FileBytes.h"
#include "engine/PatchFiles.h"
#include "hosting/ParameterTreeGuard.h"

#include <array>
#include <cstring>

namespace brvl_quillon
{
namespace
{
// Bounds against forged archives only: a slot keeps any sound file up to
// the 1 GiB that slot loading reads, and the state keeps all eight.
constexpr juce::int64 maxStateXmlBytes = (juce::int64) 8 << 20;
constexpr juce::int64 maxAudioEntryBytes = (juce::int64) 1 << 30;
constexpr juce::int64 maxArchiveEntryBytes = (juce::int64) 8 << 30;

// Every entry carries this one stamp: the same state always gives the same
// bytes, so a host or the undo history comparing states sees no change
// where there was none.
const juce::Time& entryStamp()
{
    static const juce::Time stamp (2001, 0, 1, 0, 0, 0, 0, false);
    return stamp;
}

// The per-Sound values as a "SOUND" element writes them: the modulation
// matrix and the oscillator switches first, then the rest, which is not the
// record's own order.
constexpr std::array<const char*, SoundLayer::numValues> soundAttributeOrder {
    "waveModSrcA",  "waveModSrcB",  "pitchModSrcA", "pitchModSrcB", "pitchModAmtA", "pitchModAmtB",
    "filtModSrcA",  "filtModSrcB",  "filtModAmtA",  "filtModAmtB",  "oscAOn",       "oscBOn",
    "attack",       "attack2",      "bitCrush",     "decay",        "decay2",       "detune",
    "evoBPhaseOff", "evoPhaseOff",  "evoSlew",      "evoSlewB",     "evoLFODepth",  "evoLFORate",
    "evoTime",      "evoTimeB",     "filterAtt",    "filterDec",    "filterEnvAmt", "filterFreq",
    "filterKeytrack", "filterLFODep", "filterQ",    "filterRel",    "filterSus",    "filterType",
    "fineA",        "fineB",        "frameInterp",  "frameSnap",    "glide",        "grit",
    "jumpProb",     "keytrack",     "levelA",       "levelB",       "evoStepped",   "evoSteppedB",
    "evoMode",      "evoModeB",     "scanStyleB",   "lfoShape",     "lfoSync",      "noiseRate",
    "noiseSync",    "lfoSpeed",     "octaveA",      "octaveB",      "oscMix",       "panA",
    "panB",         "pitchEnvAmt",  "pitchEnvDec",  "posLFODepth",  "release",      "release2",
    "ringMod",      "scanStyle",    "spread",       "stereoPhase",  "stereoWidth",  "sustain",
    "sustain2",     "tuneA",        "tuneB",        "twAmt",        "twAtt",        "twDec",
    "twRel",        "twSus",        "twToFilter",   "twVelAmt",     "ampVelAmt",    "uniDetune",
    "waveModA",     "waveModB",     "waveStartA",   "waveStartB",   "wtSmooth",     "wtSmoothB",
};

juce::String curveText (const float* points)
{
    juce::StringArray parts;
    for (int i = 0; i < numCurvePoints; ++i)
        parts.add (juce::String (points[i], 5));
    return parts.joinIntoString (",");
}

bool isZip (const juce::MemoryBlock& bytes)
{
    return bytes.getSize() >= 4 && std::memcmp (bytes.getData(), "PK\x03\x04", 4) == 0;
}

bool isLegacyBinaryXml (const juce::MemoryBlock& bytes)
{
    return bytes.getSize() >= 4 && std::memcmp (bytes.getData(), "VC2!", 4) == 0;
}
} // namespace

// Pieces between commas replace the first points of the curve, each the
// number it reads as; one that reads as no finite number leaves its point.
void QuillonAudioProcessor::parseCurveList (const juce::String& text, float* points)
{
    if (text.isEmpty())
        return;
    juce::StringArray parts;
    parts.addTokens (text, ",", {});
    for (int i = 0; i < numCurvePoints && i < parts.size(); ++i)
        if (brimvale::plugins::isFiniteParameterText (parts[i]))
            points[i] = parts[i].getFloatValue();
}

std::unique_ptr<juce::XmlElement> QuillonAudioProcessor::writeSoundsXml()
{
    auto sounds = std::make_unique<juce::XmlElement> ("SOUNDS");
    sounds->setAttribute ("editSound", editSound.load());
    for (int n = 0; n < numSounds; ++n)
    {
        const auto& r = records[(size_t) n];
        auto* e = sounds->createNewChildElement ("SOUND");
        e->setAttribute ("index", n);
        // The layer's switch, range and level play from their parameters.
        const juce::String k (n);
        e->setAttribute ("enabled", isSoundOn (n) ? 1 : 0);
        e->setAttribute ("lowKey", (int) ParamRef::of (tree, "soundLow" + k).read ((float) r.lowKey));
        e->setAttribute ("highKey", (int) ParamRef::of (tree, "soundHigh" + k).read ((float) r.highKey));
        e->setAttribute ("layerGain", (double) ParamRef::of (tree, "soundGain" + k).read (r.level));
        for (const char* id : soundAttributeOrder)
            if (const int i = SoundLayer::indexOf (id); i >= 0)
                e->setAttribute (id, (double) r.values[i]);
        e->setAttribute ("curveA", curveText (r.curveA));
        e->setAttribute ("curveB", curveText (r.curveB));
    }
    return sounds;
}

void QuillonAudioProcessor::readSoundsXml (const juce::XmlElement* sounds)
{
    if (sounds == nullptr)
        return;
    // What a record lacks keeps its current value, but for these.
    static const std::pair<const char*, float> missingDefaults[] = {
        { "evoBPhaseOff", 0.0f }, { "evoPhaseOff", 0.0f }, { "evoMode", 0.0f }, { "evoModeB", 0.0f },
        { "evoSlew", 4.0f },      { "evoSlewB", 4.0f },    { "oscAOn", 1.0f },  { "oscBOn", 1.0f },
    };
    for (const auto* e : sounds->getChildWithTagNameIterator ("SOUND"))
    {
        const int n = e->getIntAttribute ("index", -1);
        if (! e->hasAttribute ("index") || n < 0 || n >= numSounds)
            continue;
        auto& r = records[(size_t) n];
        r.on = e->getBoolAttribute ("enabled", n == 0);
        r.lowKey = juce::jlimit (0, 127, e->getIntAttribute ("lowKey", 0));
        r.highKey = juce::jlimit (0, 127, e->getIntAttribute ("highKey", 127));
        const auto gainText = e->getStringAttribute ("layerGain");
        r.level = brimvale::plugins::isFiniteDecimalText (gainText) ? juce::jlimit (0.0f, 2.0f, gainText.getFloatValue())
                                                                    : 1.0f;
        for (int i = 0; i < SoundLayer::numValues; ++i)
        {
            const char* id = SoundLayer::valueIds()[(size_t) i];
            const auto& range = tree.getParameterRange (id);
            const auto text = e->getStringAttribute (id);
            // A text that is no finite number counts as missing; a value out
            // of range is held to it.
            if (brimvale::plugins::isFiniteDecimalText (text))
                r.values[i] = juce::jlimit (range.start, range.end, text.getFloatValue());
            else
                for (const auto& [missingId, value] : missingDefaults)
                    if (std::strcmp (missingId, id) == 0)
                        r.values[i] = value;
        }
        parseCurveList (e->getStringAttribute ("curveA"), r.curveA);
        parseCurveList (e->getStringAttribute ("curveB"), r.curveB);
    }
    soundsInitialised = true;
    editSound = juce::jlimit (0, numSounds - 1, sounds->getIntAttribute ("editSound", 0));
    applySound (editSound);
}

void QuillonAudioProcessor::writeSlotAttributes (juce::XmlElement& root, std::vector<SlotEntry>& entries) const
{
    for (int k = 0; k < numWaveSlots; ++k)
    {
        const auto& info = slotInfo[(size_t) k];
        if (info.numFrames <= 0)
            continue;
        const juce::String n (k);
        const auto fileName = info.fileName.isNotEmpty() ? info.fileName : "Wavetable" + n + ".wav";
        root.setAttribute ("slotFile" + n, fileName);
        root.setAttribute ("slotCycle" + n, info.cycle);
        if (info.origin != slotOriginLoaded)
        {
            root.setAttribute ("slotOrigin" + n, info.origin);
            root.setAttribute ("slotSeed" + n, juce::String ((juce::int64) info.seed));
            root.setAttribute ("slotGenFrames" + n, info.genFrames);
            root.setAttribute ("slotGenSlice" + n, info.genSlice ? 1 : 0);
            root.setAttribute ("slotGenStatus" + n, info.genStatus);
            root.setAttribute ("slotGenArch" + n, info.genArchetype);
            if (info.archetypeOpen)
                root.setAttribute ("slotGenArchOpen" + n, 1);
            if (info.framesOpen)
                root.setAttribute ("slotGenFramesOpen" + n, 1);
        }
        if (info.origin != slotOriginGenerated && info.audioData.getSize() > 0)
            entries.push_back ({ "S" + n + "/" + fileName, k });
    }
}

void QuillonAudioProcessor::writeStateArchive (juce::MemoryBlock& dest, bool includeFolders)
{
    storeEditedSound (editSound.load());
    juce::XmlElement root ("QuillonState");
    if (auto params = tree.copyState().createXml())
        root.addChildElement (params.release());
    root.setAttribute ("version", 3);
    root.setAttribute ("activeSlot", activeSlot.load());
    root.addChildElement (writeSoundsXml().release());
    if (includeFolders)
    {
        root.setAttribute ("sampleFolder", sampleFolder);
        root.setAttribute ("presetFolder", presetFolder);
        root.setAttribute ("presetName", presetName);
    }
    std::vector<SlotEntry> entries;
    writeSlotAttributes (root, entries);
    const auto text = root.toString();

    // Deflating every slot's audio again for each request would cost the
    // host's and the undo history's frequent reads seconds: the bytes are
    // kept until the text or a slot's content changes.
    auto& cache = includeFolders ? hostStateCache : presetCache;
    std::array<std::uint64_t, numWaveSlots> generations {};
    for (int k = 0; k < numWaveSlots; ++k)
        generations[(size_t) k] = slotInfo[(size_t) k].generation;
    if (cache.bytes.getSize() > 0 && cache.text == text && cache.generations == generations)
    {
        dest = cache.bytes;
        return;
    }

    juce::ZipFile::Builder zip;
    for (const auto& entry : entries)
    {
        const auto& audio = slotInfo[(size_t) entry.slot].audioData;
        zip.addEntry (new juce::MemoryInputStream (audio.getData(), audio.getSize(), false), 9, entry.path,
                      entryStamp());
    }
    const auto utf8 = text.toUTF8();
    zip.addEntry (new juce::MemoryInputStream (utf8.getAddress(), utf8.sizeInBytes() - 1, true), 9, "state.xml",
                  entryStamp());
    juce::MemoryBlock bytes;
    {
        juce::MemoryOutputStream out (bytes, false);
        zip.writeToStream (out, nullptr);
    }
    cache.text = text;
    cache.generations = generations;
    cache.bytes = bytes;
    dest = std::move (bytes);
}

bool QuillonAudioProcessor::readStateArchive (juce::InputStream& stream, bool includeFolders)
{
    juce::MemoryBlock bytes;
    if (! ::readStreamBounded (stream, bytes, maxPresetBytes) || bytes.getSize() == 0)
        return false;
    if (isLegacyBinaryXml (bytes))
        return readLegacyState (bytes.getData(), (int) bytes.getSize());
    if (! isZip (bytes))
        return false;

    juce::MemoryInputStream zipStream (bytes, false);
    juce::ZipFile zip (zipStream);
    if (zip.getNumEntries() <= 0)
        return false;
    const int xmlIndex = zip.getIndexOfFileName ("state.xml");
    if (xmlIndex < 0)
        return false;
    juce::MemoryBlock xmlBytes;
    juce::int64 xmlBudget = maxStateXmlBytes;
    if (! ::readZipEntryBounded (zip, xmlIndex, xmlBytes, xmlBudget))
        return false;
    auto root = ::parseXmlSafely (::textFromUntrustedBytes (xmlBytes.getData(), xmlBytes.getSize()));
    if (root == nullptr || ! root->hasTagName ("QuillonState"))
        return false;

    // The slots' audio is read and decoded before anything changes; an entry
    // that does not decode leaves its slot as it was.
    struct Audio
    {
        int slot;
        juce::MemoryBlock bytes;
        juce::String fileName;
    };
    std::vector<Audio> audio;
    juce::int64 budget = maxArchiveEntryBytes;
    for (int i = 0; i < zip.getNumEntries(); ++i)
    {
        const auto name = zip.getEntry (i)->filename;
        for (int k = 0; k < numWaveSlots; ++k)
        {
            const auto prefix = "S" + juce::String (k) + "/";
            if (! name.startsWith (prefix))
                continue;
            const auto fileName = name.substring (prefix.length());
            if (fileName.isEmpty())
                break;
            juce::int64 entryBudget = std::min (budget, maxAudioEntryBytes);
            juce::MemoryBlock entry;
            if (::readZipEntryBounded (zip, i, entry, entryBudget))
            {
                budget -= (juce::int64) entry.getSize();
                audio.push_back ({ k, std::move (entry), fileName });
            }
            break;
        }
    }

    loading = true;
    if (auto* params = root->getFirstChildElement(); params != nullptr && params->hasTagName (tree.state.getType().toString()))
    {
        ::settleAttributesForValueTree (*params);
        auto state = juce::ValueTree::fromXml (*params);
        if (state.isValid())
        {
            // The tree replaces the parameters whole: one it leaves out takes
            // its default, and a value that is no finite number keeps its own.
            tree.replaceState (brimvale::plugins::withParameterValuesFor (state, *this,
                                                                          brimvale::plugins::LeftOutParameters::takeDefault));
            holdParametersAsTheTreeDoes();
        }
    }
    takeLiveCurvesFromParameters();
    const auto* sounds = root->getChildByName ("SOUNDS");
    readSoundsXml (sounds);
    activeSlot = root->getIntAttribute ("activeSlot", 0);
    if (includeFolders)
    {
        sampleFolder = root->getStringAttribute ("sampleFolder");
        presetFolder = root->getStringAttribute ("presetFolder");
        presetName = root->getStringAttribute ("presetName");
    }

    for (int k = 0; k < numWaveSlots; ++k)
    {
        const juce::String n (k);
        // A state names every slot it holds: one it does not name is empty,
        // never a leftover of what was loaded before.
        if (! root->hasAttribute ("slotCycle" + n))
        {
            clearSlot (k);
            continue;
        }
        const int origin = root->getIntAttribute ("slotOrigin" + n, slotOriginLoaded);
        const auto seed = (std::uint64_t) root->getStringAttribute ("slotSeed" + n).getLargeIntValue();
        if (origin == slotOriginGenerated && seed != 0)
        {
            const bool archOpen = root->getIntAttribute ("slotGenArchOpen" + n, 0) != 0;
            const bool framesOpen = root->getIntAttribute ("slotGenFramesOpen" + n, 0) != 0;
            juce::String status;
            generateTranswave (k, seed, framesOpen ? 0 : root->getIntAttribute ("slotGenFrames" + n, 32),
                               root->getIntAttribute ("slotCycle" + n, 2048), status,
                               archOpen ? 12 : root->getIntAttribute ("slotGenArch" + n, -1));
        }
    }
    for (auto& a : audio)
    {
        const juce::String n (a.slot);
        const int origin = root->getIntAttribute ("slotOrigin" + n, slotOriginLoaded);
        const auto seed = (std::uint64_t) root->getStringAttribute ("slotSeed" + n).getLargeIntValue();
        (void) loadSlotFromMemory (a.bytes, a.fileName, root->getIntAttribute ("slotCycle" + n, 2048), a.slot);
        // Whether or not the audio decoded, the slot takes the making the state
        // names. Audio that claims to be generated without a seed stays what it
        // is: audio, saved again as such (as generated it would be saved as a
        // seed that makes nothing, and lost).
        if (origin == slotOriginLoaded || (origin == slotOriginGenerated && seed == 0))
            continue;
        auto& info = slotInfo[(size_t) a.slot];
        info.origin = origin;
        info.seed = seed;
        info.genFrames = juce::jlimit (4, 256, root->getIntAttribute ("slotGenFrames" + n, 32));
        info.genSlice = root->getIntAttribute ("slotGenSlice" + n, 0) != 0;
        info.genStatus = root->getStringAttribute ("slotGenStatus" + n);
        info.genArchetype = juce::jlimit (-1, 11, root->getIntAttribute ("slotGenArch" + n, -1));
    }
    editSound = juce::jlimit (0, numSounds - 1, sounds != nullptr ? sounds->getIntAttribute ("editSound", 0) : 0);
    // Without Sounds the loaded parameters are the sound: the records take
    // them instead of overwriting them with what they held before.
    if (sounds == nullptr)
        copyEditedSoundToAll();
    else
        applySound (editSound);
    publishSounds();
    loading = false;
    return true;
}

void QuillonAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    writeStateArchive (destData, true);
}

void QuillonAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 0)
        return;
    juce::MemoryInputStream in (data, (size_t) sizeInBytes, false);
    (void) readStateArchive (in, true);
}

bool QuillonAudioProcessor::loadPresetFile (const juce::File& file, juce::String* error)
{
    juce::MemoryBlock bytes;
    auto why = readRegularFile (file, bytes, maxPresetBytes);
    if (why.isEmpty())
    {
        juce::MemoryInputStream in (bytes, false);
        if (! readStateArchive (in, false))
            why = "it is not a Quillon preset";
    }
    if (error != nullptr)
        *error = why;
    return why.isEmpty();
}

bool QuillonAudioProcessor::savePresetFile (const juce::File& file, juce::String* error)
{
    juce::MemoryBlock bytes;
    writeStateArchive (bytes, false);
    auto why = bytes.getSize() > 0 ? writeFileBytes (juce::URL (file), bytes.getData(), bytes.getSize())
                                   : juce::String ("there was nothing to write");
    if (error != nullptr)
        *error = why;
    return why.isEmpty();
}

juce::File QuillonAudioProcessor::getDefaultSampleFolder()
{
    const auto documents = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
    const auto folder = documents.getChildFile ("Quillon").getChildFile ("Samples");
    return folder.isDirectory() ? folder : documents;
}

juce::File QuillonAudioProcessor::getDefaultPresetFolder()
{
    const auto documents = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
    const auto folder = documents.getChildFile ("Quillon").getChildFile ("Presets");
    return folder.isDirectory() ? folder : documents;
}

juce::File QuillonAudioProcessor::getPresetFolder() const
{
    if (presetFolder.isEmpty())
        return getDefaultPresetFolder();
    // A text that does not begin at the root or the home folder names a
    // folder in the working folder, as a path does.
    const auto folder = presetFolder.startsWithChar ('/') || presetFolder.startsWithChar ('~')
                            ? juce::File (presetFolder)
                            : juce::File::getCurrentWorkingDirectory().getChildFile (presetFolder);
    return folder.isDirectory() ? folder : getDefaultPresetFolder();
}
} // namespace brvl_quillon
