#include "hosted/wavelorn/interface/WavelornProcessor.h"

#include "engine/FileBytes.h"
#include "engine/PatchFiles.h"
#include "hosted/wavelorn/model/BankImport.h"
#include "hosted/wavelorn/model/HostParameters.h"
#include "hosted/wavelorn/model/PatchParameterTable.h"
#include "hosted/wavelorn/model/PresetFormat.h"

namespace brvl_wavelorn::wavelorn
{
namespace
{
constexpr juce::int64 maxBankFileBytes = 64 << 20;
constexpr int maxPresetFilesListed = 4096;
constexpr juce::int64 presetFolderBudget = 256 << 20;

bool isBankFile (const juce::File& file)
{
    for (auto* ext : { ".mid", ".midi", ".syx", ".bin", ".fxb" })
        if (file.getFileExtension().equalsIgnoreCase (ext))
            return true;
    if (! isRegularFile (file))
        return false;
    juce::FileInputStream in (file);
    char head[4];
    if (! in.openedOk() || in.read (head, 4) != 4)
        return false;
    return std::memcmp (head, "CcnK", 4) == 0 || std::memcmp (head, "MThd", 4) == 0 || (std::uint8_t) head[0] == 0xf0;
}

// Only the last element of a reference names a file, and only inside the
// folders searched: a bank cannot point anywhere else.
juce::String referenceFileName (const juce::String& reference)
{
    const auto name = reference.fromLastOccurrenceOf ("\\", false, false).fromLastOccurrenceOf ("/", false, false);
    return name == "." || name == ".." ? juce::String() : name;
}

juce::File findIn (const juce::File& folder, const juce::String& name)
{
    if (name.isEmpty() || ! folder.isDirectory())
        return {};
    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFiles))
        if (entry.getFile().getFileName().equalsIgnoreCase (name))
            return entry.getFile();
    return {};
}

juce::var customWavesToVar (const std::array<CustomWave, 3>& waves)
{
    juce::Array<juce::var> list;
    for (int i = 0; i < 3; ++i)
    {
        const auto& w = waves[(size_t) i];
        if (w.samples.size() < 16)
            continue;
        auto* o = new juce::DynamicObject();
        o->setProperty ("osc", i);
        o->setProperty ("wavetable", w.isWavetable);
        o->setProperty ("slot", w.waveNumber);
        o->setProperty ("name", w.name);
        o->setProperty ("audio", encodeWaveText (w.samples.data(), (int) w.samples.size()));
        list.add (juce::var (o));
    }
    return list;
}

std::array<CustomWave, 3> customWavesFromVar (const juce::var& value)
{
    std::array<CustomWave, 3> waves;
    if (const auto* list = value.getArray())
        for (const auto& element : *list)
        {
            const int osc = (int) element.getProperty ("osc", -1);
            if (osc < 0 || osc > 2)
                continue;
            auto& w = waves[(size_t) osc];
            w.isWavetable = (bool) element.getProperty ("wavetable", false);
            w.waveNumber = (int) element.getProperty ("slot", 2);
            w.name = element.getProperty ("name", {}).toString();
            w.samples = decodeWaveText (element.getProperty ("audio", {}).toString(), maxWavetableSamples);
        }
    return waves;
}
} // namespace

//==============================================================================
int WavelornProcessor::importPresetOrBank (const juce::File& path)
{
    presetFiles.clear();
    importNames.clear();
    bankPrograms.clear();
    selectedImport = -1;
    importMessage.clear();
    importBytesRead = 0;

    if (path != juce::File() && path.existsAsFile() && isBankFile (path))
    {
        juce::MemoryBlock data;
        importMessage = readRegularFile (path, data, maxBankFileBytes);
        importBytesRead += (juce::int64) data.getSize();
        if (importMessage.isEmpty())
        {
            const auto* bytes = static_cast<const std::uint8_t*> (data.getData());
            const auto [chunk, chunkSize] = bankChunkOf (bytes, data.getSize());
            BankChunk parsed;
            bankPrograms = parseBankChunk (chunk, chunkSize, parsed) ? readChunkBank (parsed)
                                                                      : readSysExBank (bytes, data.getSize());
        }
        {
            const juce::ScopedLock sl (pathLock);
            importedBankPath = path.getFullPathName();
        }
        for (const auto& program : bankPrograms)
            importNames.add (recordDisplayName (program));
        if (! bankPrograms.empty())
            loadImportEntry (0);
        else if (importMessage.isEmpty())
            importMessage = "No program could be read from " + path.getFileName() + ".";
        return (int) bankPrograms.size();
    }

    const auto folder = path.isDirectory() ? path : path.getParentDirectory();
    if (path == juce::File() || ! folder.isDirectory())
    {
        importMessage = "There is no file or folder at " + path.getFullPathName() + ".";
        return 0;
    }
    juce::Array<juce::File> files;
    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFiles))
        if (entry.getFile().getFileExtension().equalsIgnoreCase (".json"))
            files.add (entry.getFile());
    std::sort (files.begin(), files.end(), [] (const juce::File& a, const juce::File& b) {
        return a.getFullPathName().compareIgnoreCase (b.getFullPathName()) < 0;
    });
    int chosen = -1;
    juce::int64 budget = presetFolderBudget;
    for (const auto& file : files)
    {
        if ((int) presetFiles.size() >= maxPresetFilesListed || budget <= 0)
            break;
        juce::MemoryBlock bytes;
        if (file.getSize() > maxPresetFileBytes || readRegularFile (file, bytes, maxPresetFileBytes).isNotEmpty())
            continue;
        importBytesRead += (juce::int64) bytes.getSize();
        budget -= (juce::int64) bytes.getSize();
        const auto text = textFromUntrustedBytes (bytes.getData(), bytes.getSize());
        juce::var preset;
        if (! parseJsonBounded (text, preset) || ! isWavelornPreset (preset))
            continue;
        if (! path.isDirectory() && file == path)
            chosen = (int) presetFiles.size();
        importNames.add (readPresetName (text, file));
        presetFiles.push_back (file);
    }
    if (! presetFiles.empty())
        loadImportEntry (std::max (chosen, 0));
    else
        importMessage = "No Wavelorn preset was found in " + folder.getFileName() + ".";
    return (int) presetFiles.size();
}

void WavelornProcessor::applyRecord (const SingleRecord& record)
{
    for (const auto& row : getPatchParameterDefs())
    {
        auto* parameter = parameters.getParameter (row.id);
        if (parameter == nullptr)
            continue;
        const int offset = recordOffset (row);
        const int b = offset >= 0 ? record.data[(size_t) offset] : 0;
        const float v = (float) (juce::jlimit (row.minValue, row.maxValue, b) - row.minValue)
                        / (float) std::max (1, row.maxValue - row.minValue);
        setAsHostEdit (*parameter, v);
    }
}

void WavelornProcessor::installRecordWaves (const SingleRecord& record)
{
    missingWaveforms.clear();
    std::array<CustomWave, 3> waves;
    const juce::File bank (getImportedBankPath());
    juce::Array<juce::File> bases { bank.getParentDirectory(), bank.getParentDirectory().getParentDirectory() };
    if (const auto folder = getSampledWaveFolder(); folder.isNotEmpty())
        bases.add (juce::File (folder));
    for (int o = 0; o < 3; ++o)
    {
        if (record.waveRefs[o].isEmpty())
            continue;
        const bool table = record.waveIsTable[o] != 0;
        const auto name = referenceFileName (record.waveRefs[o]);
        juce::File file;
        for (const auto& base : bases)
        {
            for (const auto& folder : { base.getChildFile (table ? "Wavetables" : "Waveforms"), base })
                if (file == juce::File())
                    file = findIn (folder, name);
        }
        auto samples = file != juce::File()
                           ? readAudioFileSamples (file, table ? maxWavetableSamples : maxSampledWaveLength)
                           : std::vector<float>();
        if (samples.size() <= 16)
        {
            missingWaveforms.add (name.isNotEmpty() ? name : record.waveRefs[o]);
            continue;
        }
        if (! table)
            for (auto& x : samples)
                x = -x;
        auto& w = waves[(size_t) o];
        w.samples = std::move (samples);
        w.isWavetable = table;
        w.waveNumber = 2;
        w.name = file.getFileNameWithoutExtension();
    }
    setCustomWaves (waves);
}

bool WavelornProcessor::loadPresetEntry (const juce::File& file)
{
    juce::MemoryBlock bytes;
    if (readRegularFile (file, bytes, maxPresetFileBytes).isNotEmpty())
        return false;
    juce::var preset;
    if (! parseJsonBounded (textFromUntrustedBytes (bytes.getData(), bytes.getSize()), preset))
        return false;
    bool applied = false;
    const bool forLockedNotes = noteLayers.isNoteLockOn();
    noteLayers.loadPatch ([&] { applied = applyPresetJson (preset, parameters, forLockedNotes); },
                          preset.isObject() ? preset.getProperty ("noteLayers", {}) : juce::var());
    if (! applied)
        return false;
    setCustomWaves (customWavesFromVar (preset.getProperty ("customWaves", {})));
    const double trim = preset.getProperty ("trimDb", 0.0);
    setTrimDb ((float) trim);
    return true;
}

void WavelornProcessor::loadImportEntry (int index)
{
    if (index < 0)
        return;
    if (! bankPrograms.empty())
    {
        if (index >= (int) bankPrograms.size())
            return;
        nativeEngine.requestAllNotesOff();
        originalEngine.requestAllNotesOff();
        const auto& record = bankPrograms[(size_t) index];
        noteLayers.loadPatch ([&] { applyRecord (record); }, juce::var());
        installRecordWaves (record);
        setTrimDb (record.trimDb);
        selectedImport = index;
        return;
    }
    if (index >= (int) presetFiles.size())
        return;
    nativeEngine.requestAllNotesOff();
    originalEngine.requestAllNotesOff();
    if (loadPresetEntry (presetFiles[(size_t) index]))
        selectedImport = index;
}

bool WavelornProcessor::createPresetJson (const juce::File& target, const juce::String& name)
{
    const auto base = noteLayers.copyBaseValues();
    auto text = writePresetJson (parameters, name, noteLayers.layersToVar(), &base);
    std::array<CustomWave, 3> waves;
    bool anyWave = false;
    if (auto* store = originalEngine.getWaveStore())
        for (int i = 0; i < 3; ++i)
        {
            waves[(size_t) i] = store->getCustomWave (i);
            anyWave = anyWave || waves[(size_t) i].samples.size() >= 16;
        }
    const float trim = trimDb.load();
    if (anyWave || std::abs (trim) > 0.001f)
    {
        juce::var preset;
        if (parseJsonBounded (text, preset))
            if (auto* object = preset.getDynamicObject())
            {
                if (anyWave)
                    object->setProperty ("customWaves", customWavesToVar (waves));
                if (std::abs (trim) > 0.001f)
                    object->setProperty ("trimDb", trim);
                text = juce::JSON::toString (preset, false, 15);
            }
    }
    const auto bytes = withCrLf (text).toStdString();
    return writeFileBytes (juce::URL (target), bytes.data(), bytes.size()).isEmpty();
}

} // namespace brvl_wavelorn::wavelorn
