#include "hosted/fernhollow/engine/FernhollowPresets.h"

#include "engine/FileBytes.h"
#include "engine/PatchFiles.h"
#include "engine/XmlAttributes.h"
#include "hosted/fernhollow/engine/FernhollowProcessor.h"
#include "hosted/fernhollow/engine/FernhollowScenes.h"

#include <cmath>

namespace brvl_fernhollow
{
namespace
{
// A scene is a few kilobytes; a file past a gigabyte is none and is not read.
constexpr juce::int64 maxPresetFileBytes = (juce::int64) 1 << 30;

std::unique_ptr<juce::XmlElement> readPresetXml (const juce::File& file)
{
    // Only a plain file: a named pipe listed among the presets would block
    // the read for good.
    juce::MemoryBlock bytes;
    if (readRegularFile (file, bytes, maxPresetFileBytes).isNotEmpty())
        return nullptr;
    return parseXmlSafely (textFromUntrustedBytes (bytes.getData(), bytes.getSize()));
}

// The text between the last separator and the last dot: a file named
// ".xml" is the preset "", whose file the store finds again by that name.
juce::String nameWithoutExtension (const juce::File& file)
{
    const auto path = file.getFullPathName();
    const int start = path.lastIndexOfChar (juce::File::getSeparatorChar()) + 1;
    const int dot = path.lastIndexOfChar ('.');
    return dot >= start ? path.substring (start, dot) : path.substring (start);
}
} // namespace

PresetStore::PresetStore (FernhollowAudioProcessor& owner) : processor (owner)
{
    const auto documents = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
    // The folder may not exist yet: it is the folder all the same, so a
    // preset saved there later is listed by the next scan.
    if (documents != juce::File())
        folder = documents.getChildFile ("FernhollowVST");
    rescanUserPresets();
}

juce::File PresetStore::userPresetFolder() const { return folder; }

void PresetStore::setUserPresetFolder (const juce::File& newFolder)
{
    folder = newFolder;
    folderOverridden = true;
    rescanUserPresets();
}

juce::StringArray PresetStore::presetNames() const
{
    juce::StringArray names;
    for (const auto& scene : factoryScenes())
        names.add (scene.name);
    names.addArray (userNames);
    return names;
}

int PresetStore::factoryPresetCount() const { return (int) factoryScenes().size(); }

juce::String PresetStore::currentPresetName() const
{
    const auto names = presetNames();
    return juce::isPositiveAndBelow (currentIndex, names.size()) ? names[currentIndex] : juce::String ("Init");
}

void PresetStore::rescanUserPresets()
{
    userNames.clear();
    userListWasCut = false;
    if (folder == juce::File() || ! folder.isDirectory())
        return;
    // Linked folders are entered once each, so links that loop end; every
    // entry the walk passes counts, whether it is a preset or not, so a link
    // to "/" ends at maxScanEntries and the list says it was cut.
    int visited = 0;
    for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*", juce::File::findFilesAndDirectories,
                                                            juce::File::FollowSymlinks::noCycles))
    {
        if (++visited > maxScanEntries)
        {
            userListWasCut = true;
            break;
        }
        const auto file = entry.getFile();
        if (entry.isDirectory() || ! file.getFileName().matchesWildcard ("*.xml", ! juce::File::areFileNamesCaseSensitive()))
            continue;
        if (file.getParentDirectory().getFileName() == "Factory")
            continue;
        userNames.add (nameWithoutExtension (file));
    }
    std::sort (userNames.begin(), userNames.end(), [] (const juce::String& a, const juce::String& b) { return a.compare (b) < 0; });
}

void PresetStore::resetToDefaults()
{
    for (auto* p : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
            ranged->setValueNotifyingHost (ranged->getDefaultValue());
}

void PresetStore::applyValues (const std::vector<std::pair<juce::String, float>>& values)
{
    auto& state = processor.getValueTreeState();
    for (const auto& [id, value] : values)
        if (auto* p = state.getParameter (id))
            if (std::isfinite (value))
                p->setValueNotifyingHost (juce::jlimit (0.0f, 1.0f, p->convertTo0to1 (value)));
}

PresetStore::ValueMap PresetStore::captureValues() const
{
    ValueMap map;
    for (auto* p : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
            map.emplace_back (ranged->paramID, ranged->convertFrom0to1 (juce::jlimit (0.0f, 1.0f, ranged->getValue())));
    return map;
}

void PresetStore::rebuildMorphIds()
{
    morphIds.clear();
    for (const auto& [id, day] : dayValues)
    {
        if (id == ids::timeOfDay)
            continue;
        for (const auto& [nightId, night] : nightValues)
            if (nightId == id)
            {
                if (std::abs (day - night) > 0.00001f)
                    morphIds.add (id);
                break;
            }
    }
    processor.setMorphAvailable (! morphIds.isEmpty());
}

void PresetStore::finishLoad()
{
    rebuildMorphIds();
    lastMorph = -1.0f;
}

void PresetStore::loadPreset (int index)
{
    const auto names = presetNames();
    if (! juce::isPositiveAndBelow (index, names.size()))
        return;
    if (index < factoryPresetCount())
    {
        currentIndex = index;
        const auto& scene = factoryScenes()[(size_t) index];
        auto toValues = [] (const std::vector<SceneSetting>& list) {
            std::vector<std::pair<juce::String, float>> values;
            for (const auto& s : list)
                values.emplace_back (s.id, s.value);
            return values;
        };
        resetToDefaults();
        applyValues (toValues (scene.daySettings));
        dayValues = captureValues();
        if (scene.nightSettings.empty())
            nightValues = dayValues;
        else
        {
            applyValues (toValues (scene.nightSettings));
            nightValues = captureValues();
            applyValues (dayValues);
        }
    }
    else
    {
        // A user file by index is checked as a loaded file is: a foreign or
        // unreadable file changes nothing (its tag would replace ours).
        if (! loadStateFile (folder.getChildFile (names[index] + ".xml"), false))
            return;
        currentIndex = index;
    }
    finishLoad();
    processor.requestPopulationRestart();
    if (processor.onPresetChanged)
        processor.onPresetChanged();
}

bool PresetStore::loadStateFile (const juce::File& file, bool updateIndexFromName)
{
    auto xml = readPresetXml (file);
    if (xml == nullptr || ! xml->hasTagName ("FERNHOLLOW"))
        return false;
    std::vector<std::pair<juce::String, float>> night;
    if (auto* element = xml->getChildByName ("NIGHT"))
        brimvale::xml::forEachAttribute (*element, [&night] (const juce::Identifier& name, const juce::String& value) {
            const float number = (float) value.getDoubleValue();
            if (std::isfinite (number))
                night.emplace_back (name.toString(), number);
        });
    if (! processor.restoreDocument (*xml))
        return false;
    dayValues = captureValues();
    if (night.empty())
        nightValues = dayValues;
    else
    {
        nightValues = dayValues;
        auto& state = processor.getValueTreeState();
        // The night value as written: a value beyond the range blends from
        // there, and only the blended value is held to the parameter.
        for (const auto& [id, value] : night)
            if (state.getParameter (id) != nullptr)
                for (auto& entry : nightValues)
                    if (entry.first == id)
                        entry.second = value;
    }
    if (updateIndexFromName)
    {
        rescanUserPresets();
        const int found = presetNames().indexOf (nameWithoutExtension (file));
        if (found >= 0)
            currentIndex = found;
    }
    return true;
}

void PresetStore::stepPreset (int delta)
{
    const int count = presetNames().size();
    if (count > 0)
        loadPreset (((currentIndex + delta) % count + count) % count);
}

bool PresetStore::loadPresetFile (const juce::File& file)
{
    if (! loadStateFile (file, true))
        return false;
    finishLoad();
    if (processor.onPresetChanged)
        processor.onPresetChanged();
    return true;
}

void PresetStore::savePreset (const juce::String& name, const juce::File& file)
{
    if (name.isEmpty())
        return;
    auto xml = processor.createDocument();
    if (xml == nullptr)
        return;
    const juce::File target = file != juce::File() ? file : (folder != juce::File() ? folder.getChildFile (name + ".xml") : juce::File());
    if (target != juce::File())
        xml->writeTo (target);
    rescanUserPresets();
    currentIndex = presetNames().indexOf (name);
    if (processor.onPresetChanged)
        processor.onPresetChanged();
}

void PresetStore::applyMorph (float timeOfDay)
{
    if (morphIds.isEmpty() || ! std::isfinite (timeOfDay))
        return;
    const float b = juce::jlimit (0.0f, 1.0f, timeOfDay);
    if (std::abs (b - lastMorph) < 0.002f)
        return;
    lastMorph = b;
    auto& state = processor.getValueTreeState();
    for (const auto& id : morphIds)
    {
        float day = 0.0f, night = 0.0f;
        bool haveDay = false, haveNight = false;
        for (const auto& [key, value] : dayValues)
            if (key == id)
            {
                day = value;
                haveDay = true;
                break;
            }
        for (const auto& [key, value] : nightValues)
            if (key == id)
            {
                night = value;
                haveNight = true;
                break;
            }
        if (haveDay && haveNight)
            if (auto* p = state.getParameter (id))
                p->setValueNotifyingHost (juce::jlimit (0.0f, 1.0f, p->convertTo0to1 (night + (day - night) * b)));
    }
}

bool loadFernhollowPresetFile (juce::AudioProcessor& processor, const juce::File& file)
{
    auto* fernhollow = dynamic_cast<FernhollowAudioProcessor*> (&processor);
    // The load's own answer: a file that holds no scene is not counted as
    // an import that was done.
    return fernhollow != nullptr && fernhollow->getPresetStore().loadPresetFile (file);
}
} // namespace brvl_fernhollow
