/*
 * Converts between file bytes and programs. Import looks at the first four bytes to pick the
 * binary reader or the XML reader; both return a list of programs, where an empty list means
 * failure. One program becomes the current sound, while two or more replace the bank and its first
 * program is applied. Saving builds the complete data in memory, writes it in one call and then
 * records the path. The processor holds the shared state: the bank, the names, the current index
 * and the last path.
 */
#include "hosted/cinder20/Cinder20Files.h"

#include "engine/FileBytes.h"
#include "engine/PatchFiles.h"
#include "hosted/cinder20/Cinder20OutsideFiles.h"
#include "hosted/cinder20/Cinder20Processor.h"

#include <cstring>

namespace brvl_cinder20
{
namespace
{
std::vector<Cinder20Program> readXmlPrograms (const void* data, size_t size, juce::String& error)
{
    auto xml = parseXmlSafely (utf8TextFromUntrustedBytes (data, size));
    if (xml == nullptr)
    {
        error = "This is neither an Cinder-20 preset nor a file of the original.";
        return {};
    }
    std::vector<Cinder20Program> programs;
    auto readOne = [&programs] (const juce::XmlElement& e) {
        // Starting from the init program gives every field a defined value, whatever the element
        // leaves out.
        Cinder20Program p;
        makeInitProgram (p);
        // A rejected element is skipped, so one bad preset does not cost a bank its others.
        if (readProgramXml (e, p, false))
            programs.push_back (std::move (p));
    };
    if (xml->getTagName().equalsIgnoreCase ("Cinder20Bank"))
    {
        for (auto* child : xml->getChildIterator())
            if (child->getTagName().equalsIgnoreCase ("Cinder20Preset"))
                readOne (*child);
    }
    else
        readOne (*xml);
    // Reached with well-formed XML too, for example a bank element without a single usable preset.
    if (programs.empty())
        error = "No Cinder-20 preset in this file.";
    return programs;
}

juce::MemoryBlock toBlock (const std::vector<uint8_t>& bytes) { return { bytes.data(), bytes.size() }; }
} // namespace

bool importProgramFile (Cinder20Processor& processor, const void* data, size_t size, const juce::String& fileName,
                        juce::String& error)
{
    // The signature test below reads four bytes, so shorter data must stop here.
    if (data == nullptr || size < 4)
    {
        error = "The file is empty.";
        return false;
    }
    const auto* bytes = static_cast<const char*> (data);
    const bool outside = std::memcmp (bytes, "CcnK", 4) == 0 || std::memcmp (bytes, "gorp", 4) == 0
                         || std::memcmp (bytes, "prog", 4) == 0;
    auto programs = outside ? readOutsideFile (data, size, error) : readXmlPrograms (data, size, error);
    if (programs.empty())
        return false;

    // The name is not a full path, hence the unchecked constructor. Only the last extension goes:
    // "Soft.Pad.fxp" gives "Soft.Pad".
    const auto baseName = juce::File::createFileWithoutCheckingPath (fileName).getFileNameWithoutExtension();
    // The count decides, not the file type: a bank file with one usable preset loads as a single
    // program and leaves the current bank alone.
    if (programs.size() == 1)
    {
        processor.applyProgram (programs.front());
        if (processor.programName.isEmpty())
            processor.programName = baseName;
    }
    else
    {
        processor.bank = std::move (programs);
        processor.bankName = baseName.isNotEmpty() ? baseName : juce::String ("Bank");
        // The index must match the front program applied next; an old index of 5 would lie outside
        // a new bank of two.
        processor.currentProgram = 0;
        processor.applyProgram (processor.bank.front());
    }
    processor.updateHostDisplay (juce::AudioProcessorListener::ChangeDetails().withProgramChanged (true));
    return true;
}

bool loadCinder20File (Cinder20Processor& processor, const juce::File& file, juce::String& error)
{
    juce::MemoryBlock bytes;
    const auto reason = readRegularFile (file, bytes, maxCinder20FileBytes);
    // The reason is matched by its exact text, so this literal must stay the same as the one
    // readRegularFile returns.
    if (reason == "the file is too large")
    {
        error = "The file is too large for a Cinder-20 preset or bank.";
        return false;
    }
    if (reason.isNotEmpty() || bytes.isEmpty())
        return false;
    if (! importProgramFile (processor, bytes.getData(), bytes.getSize(), file.getFileName(), error))
        return false;
    processor.lastFilePath = file.getFullPathName();
    return true;
}

juce::String extensionFor (Cinder20SaveKind kind)
{
    // Presets and banks share "cinder20"; on reading, the root tag separates them.
    return kind == Cinder20SaveKind::fxp ? "fxp" : (kind == Cinder20SaveKind::fxb ? "fxb" : "cinder20");
}

juce::String defaultSaveName (const Cinder20Processor& processor, Cinder20SaveKind kind)
{
    const bool onePreset = kind == Cinder20SaveKind::preset || kind == Cinder20SaveKind::fxp;
    const auto& name = onePreset ? processor.programName : processor.bankName;
    return name.isNotEmpty() ? name : juce::String ("Cinder-20");
}

juce::MemoryBlock xmlToData (const juce::XmlElement& element)
{
    const auto text = element.toString();
    // The length is in UTF-8 bytes, not characters, so "é" counts as two.
    return { text.toRawUTF8(), text.getNumBytesAsUTF8() };
}

juce::MemoryBlock makePresetXmlData (const Cinder20Processor& processor)
{
    return xmlToData (*writeProgramXml (processor.captureProgram(), false));
}

juce::MemoryBlock makeBankXmlData (const Cinder20Processor& processor)
{
    juce::XmlElement bank ("Cinder20Bank");
    bank.setAttribute ("name", processor.bankName);
    // addChildElement takes ownership of the raw pointer, which is why the unique pointer is
    // released here.
    for (const auto& p : processor.bank)
        bank.addChildElement (writeProgramXml (p, false).release());
    return xmlToData (bank);
}

juce::MemoryBlock makeFxpData (const Cinder20Processor& processor) { return toBlock (writeOutsideFxp (processor.captureProgram())); }

juce::MemoryBlock makeFxbData (const Cinder20Processor& processor)
{
    return toBlock (writeOutsideFxb (processor.bank, processor.currentProgram));
}

juce::String saveCinder20File (Cinder20Processor& processor, Cinder20SaveKind kind, const juce::File& file)
{
    // The rename comes before the switch, because captureProgram runs there and builds what is
    // written.
    if ((kind == Cinder20SaveKind::preset || kind == Cinder20SaveKind::fxp) && file.getFileNameWithoutExtension().isNotEmpty())
        processor.programName = file.getFileNameWithoutExtension();
    juce::MemoryBlock bytes;
    switch (kind)
    {
        case Cinder20SaveKind::preset: bytes = makePresetXmlData (processor); break;
        case Cinder20SaveKind::bank: bytes = makeBankXmlData (processor); break;
        case Cinder20SaveKind::fxp: bytes = makeFxpData (processor); break;
        case Cinder20SaveKind::fxb: bytes = makeFxbData (processor); break;
    }
    if (writeFileBytes (juce::URL (file), bytes.getData(), bytes.getSize()).isNotEmpty())
        return "The file could not be written there.";
    processor.lastFilePath = file.getFullPathName();
    return {};
}
} // namespace brvl_cinder20
