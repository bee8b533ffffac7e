/*
 * Exports the patch to a file, imports one, and resets the patch, telling the user when a file
 * cannot be saved or read. The choosers hand their result to exportPatchTo and importPatchFile,
 * which do the work and ignore an empty choice. A successful import or a reset ends with the
 * canvas rebuilding its cards from the processor's new patch. After a failed import,
 * describeImportFailure looks at the file's bytes to say what the file seems to be.
 */
#include "editor/BrimvaleZuzaderAudioProcessorEditor.h"
#include "editor/EditorAlerts.h"
#include "engine/PatchFiles.h"

// Called once loading has failed, so even a file of the right kind is described as a failure. The
// result is a clause without a capital or full stop, because importPatchFile sets it between a
// colon and a full stop.
juce::String describeImportFailure (const juce::MemoryBlock& bytes)
{
    if (bytes.isEmpty())
        return "the file is empty";

    const auto kind = detectFileFormat (bytes.getData(), bytes.getSize());
    if (kind == "zip")
    {
        // The stream reads the caller's bytes without copying them, so they must outlive the zip;
        // the true makes the zip delete the stream.
        juce::ZipFile zip (new juce::MemoryInputStream (bytes, false), true);
        // A patch.xml counts at the top level or in a folder. Finding one means the archive is
        // fine and the fault lies in that entry.
        for (int i = 0; i < zip.getNumEntries(); ++i)
            if (auto* entry = zip.getEntry (i))
                if (entry->filename == "patch.xml" || entry->filename.endsWith ("/patch.xml"))
                    return "its patch.xml is not a Brimvale patch, or could not be read";
        // A zip whose directory cannot be read shows no entries, so a count of zero is reported as
        // unreadable.
        if (zip.getNumEntries() > 0)
            return "it is a zip, but there is no patch.xml in it";
        return "the zip could not be read";
    }
    if (kind == "xml")
    {
        // The text comes from someone else: the bounded parser, never a DTD.
        if (auto root = parseXmlSafely (juce::String::createStringFromData (bytes.getData(), (int) bytes.getSize())))
            return "it is XML, but not a Brimvale patch (<" + root->getTagName() + ">)";
        return "its XML could not be read";
    }
    if (kind == "state")
        return "it is a saved plugin state, but not Brimvale Duzozud's";
    return "it is neither a patch (.brim / .zip) nor a patch's .xml";
}

juce::String BrimvaleZuzaderAudioProcessorEditor::defaultExportName (const juce::String& patchName)
{
    const auto name = juce::File::createLegalFileName (patchName.trim());
    // A name that is empty after trimming and cleaning, or is just "Init", becomes "Patch".
    return name.isEmpty() || name == "Init" ? juce::String ("Patch") : name;
}

juce::String BrimvaleZuzaderAudioProcessorEditor::importDisplayName (const juce::File& file)
{
    auto name = file.getFileName();
    // "Lead.ZIP" becomes "Lead". A file called just ".brim" leaves an empty name, for which
    // importPatchFile says "the file".
    for (auto* suffix : { ".brim", ".zip", ".xml" })
        if (name.endsWithIgnoreCase (suffix))
            name = name.dropLastCharacters ((int) strlen (suffix));
    return name;
}

void BrimvaleZuzaderAudioProcessorEditor::exportPatch()
{
    const auto documents = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
    const auto start = documents == juce::File()
                           ? juce::File()
                           : documents.getChildFile (defaultExportName (processor.patchName) + ".brim");
    launchChooser (std::make_unique<juce::FileChooser> ("Export Patch", start, "*.brim", true),
                   juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                       | juce::FileBrowserComponent::warnAboutOverwriting,
                   [this] (const juce::FileChooser& chooser) {
                       // A cancelled chooser returns an empty File, and nothing is saved.
                       const auto result = chooser.getResult();
                       if (result != juce::File())
                           exportPatchTo (result);
                   });
}

void BrimvaleZuzaderAudioProcessorEditor::exportPatchTo (const juce::File& chosen)
{
    if (chosen == juce::File())
        return;
    const auto target = chosen.withFileExtension ("brim");
    if (! processor.savePatchFile (target))
        brimvale::editor::showWarning ("Export Patch",
                                       "The patch could not be saved to " + target.getFullPathName() + ".");
}

void BrimvaleZuzaderAudioProcessorEditor::importPatch()
{
    launchChooser (std::make_unique<juce::FileChooser> ("Import Patch", juce::File(), "*.brim;*.zip;*.xml", true),
                   juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                   [this] (const juce::FileChooser& chooser) { importPatchFile (chooser.getResult()); });
}

void BrimvaleZuzaderAudioProcessorEditor::importPatchFile (const juce::File& file)
{
    // This also ends a cancelled import quietly, since an empty File does not exist as a file.
    if (! file.existsAsFile())
        return;

    const auto display = importDisplayName (file);
    juce::String reason;
    juce::MemoryBlock bytes;
    bool read = false;
    if (file.getSize() > getPatchLimits().maxFileBytes)
    {
        // Too big to be a patch: the first bytes are enough to say what it is.
        juce::FileInputStream in (file);
        // Reads at most 1 MiB (1 << 20 bytes), so a huge file is not loaded just to name its kind.
        read = in.openedOk() && in.readIntoMemoryBlock (bytes, 1 << 20) > 0;
    }
    else
        read = file.loadFileAsData (bytes);

    // The bytes serve only to explain a failure; the processor is given the file itself.
    if (! read)
        reason = "the file could not be read";
    else if (processor.loadPatchFile (file))
    {
        canvas.rebuildCards();
        return;
    }
    else
        reason = describeImportFailure (bytes);

    brimvale::editor::showWarning ("Import Patch", "Could not import "
                                                       + (display.isEmpty() ? juce::String ("the file") : display)
                                                       + ": " + reason + ".");
}

void BrimvaleZuzaderAudioProcessorEditor::initialisePatch()
{
    processor.initialisePatch();
    // The cards are rebuilt after the reset, so that they show the new patch and not the old one.
    canvas.rebuildCards();
}
