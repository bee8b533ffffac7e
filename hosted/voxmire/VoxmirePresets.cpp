/*
 * Supplies the editor's colours, carries the processor's whole state to and from preset files, and
 * edits the band curves in place. Saving turns the state tree into XML text and writes it as
 * UTF-8. Loading goes through file, size, XML and tree checks in that order, and the processor is
 * touched only after the last one passes.
 */
#include "hosted/voxmire/VoxmirePresets.h"

#include "engine/FileBytes.h"
#include "engine/PatchFiles.h"
#include "hosting/ParameterTreeGuard.h"

#include <vector>

namespace brvl_voxmire
{
const VoxmirePalette& paletteFor (int index) noexcept
{
    static const VoxmirePalette palettes[4] = {
        { 0xff0a120a, 0xff0d180d, 0xff050d05, 0xff00cc44, 0xff00ff66, 0xff004422, 0xff007733, 0xff44ff88, 0xff00cc44,
          0xff00dd55, 0xff008833, 0xff071207, 0xff003311, 0xff44ff88 },
        { 0xfff2f7f3, 0xffe2efe4, 0xffd2e5d5, 0xff2a7a3a, 0xff3aaa50, 0xff1a4d25, 0xff5a9a68, 0xffe8f8ec, 0xff359a48,
          0xff152a1a, 0xff486852, 0xffc0dcc5, 0xff1a4d25, 0xffe8f8ec },
        { 0xfffff8f0, 0xffede0cc, 0xffe0cfb8, 0xff7a4a20, 0xffc47a35, 0xff4d2e10, 0xffaa7a50, 0xfffff5e5, 0xff9a6035,
          0xff1e1008, 0xff7a6050, 0xffddc8a8, 0xff4d2e10, 0xfffff5e5 },
        { 0xfff0f4f8, 0xffe0eaf5, 0xffd0dff0, 0xff2d5ba3, 0xff4a80d8, 0xff1a3870, 0xff5a80b8, 0xfff0f8ff, 0xff3a6cc0,
          0xff0d1e38, 0xff486080, 0xffc0d4e8, 0xff1a3870, 0xfff0f8ff },
    };
    // Palette numbers start at 1 and the array at 0, so 3 picks entry 2 and 4 picks entry 3. The
    // last branch sends 2 and anything out of range to entry 1.
    return palettes[index == 1 ? 0 : (index == 3 ? 2 : (index == 4 ? 3 : 1))];
}

const juce::StringArray& paletteNames()
{
    // Listed in palette number order, so the name at position i belongs to palette i + 1.
    static const juce::StringArray names { "Green Black", "Green White", "Brown White", "Blue White" };
    return names;
}

juce::String presetText (VoxmireAudioProcessor& processor, int paletteIndex)
{
    // The clamp also keeps the index above 0, because stateForSaving takes 0 or less as a request
    // to keep the tree's own index.
    auto xml = processor.stateForSaving (juce::jlimit (1, 4, paletteIndex)).createXml();
    return xml != nullptr ? xml->toString() : juce::String();
}

juce::String savePresetFile (VoxmireAudioProcessor& processor, const juce::File& file, int paletteIndex)
{
    const auto text = presetText (processor, paletteIndex);
    // The text stays in a local because toRawUTF8 points into its storage. The byte count leaves
    // out the terminating zero, so none is written to the file.
    const auto reason = writeFileBytes (juce::URL (file), text.toRawUTF8(), text.getNumBytesAsUTF8());
    if (reason.isEmpty())
        return {};
    return "The preset could not be saved to " + file.getFullPathName() + " (" + reason + ").";
}

int loadPresetFile (VoxmireAudioProcessor& processor, const juce::File& file, juce::String* error)
{
    // 0 can stand for failure because paletteIndexOf returns 1 to 4.
    const auto fail = [error] (const juce::String& why) {
        if (error != nullptr)
            *error = why;
        return 0;
    };
    if (! isRegularFile (file))
        return fail ("The preset is not a file that can be read.");
    juce::FileInputStream in (file);
    juce::MemoryBlock bytes;
    if (! in.openedOk() || ! readStreamBounded (in, bytes, maxPresetBytes))
        return fail ("The preset could not be read, or is too large.");
    juce::String parseError;
    auto xml = parseXmlSafely (textFromUntrustedBytes (bytes.getData(), bytes.getSize()), &parseError);
    if (xml == nullptr)
        return fail (parseError.isNotEmpty() ? parseError : juce::String ("The preset is not XML."));
    // Must come before fromXml, which turns the attributes into tree properties;
    // setStateInformation keeps the same order.
    settleAttributesForValueTree (*xml);
    const auto tree = juce::ValueTree::fromXml (*xml);
    if (! tree.isValid())
        return fail ("The preset holds no settings.");
    // The file's own index stays in the state; the editor's palette choice
    // writes the id it selects.
    processor.adoptTree (tree);
    return paletteIndexOf (tree);
}

void randomizeCurves (VoxmireAudioProcessor& processor, juce::Random& random)
{
    const int n = processor.getBandCount();
    for (int i = 0; i < n; ++i)
    {
        // About half the bands get a width spread over the range, a quarter get 0 and a quarter
        // the default 0.5. Volume is drawn separately in the same proportions, with 1 as its
        // default.
        float width = 0.0f, volume = 0.0f;
        if (random.nextFloat() < 0.5f)
            width = random.nextFloat();
        else
            width = random.nextBool() ? 0.0f : 0.5f;
        if (random.nextFloat() < 0.5f)
            volume = random.nextFloat() * 1.2f;
        else
            volume = random.nextBool() ? 0.0f : 1.0f;
        processor.setBandWidth (i, width);
        processor.setBandVolume (i, volume);
    }
}

void smoothCurves (VoxmireAudioProcessor& processor)
{
    const int n = processor.getBandCount();
    if (n < 3)
        return;
    // The means are taken from a copy, since writing in place would feed smoothed values into the
    // next band. With points 0, 1, 0, 1 the inner bands become 0 and 1; in place the second would
    // be (0 + 1) / 2 = 0.5. The two end bands keep their values.
    std::vector<float> copy ((size_t) n);
    for (const bool volume : { false, true })
    {
        for (int i = 0; i < n; ++i)
            copy[(size_t) i] = volume ? processor.getBandVolume (i) : processor.getBandWidth (i);
        for (int j = 1; j < n - 1; ++j)
        {
            const float v = (copy[(size_t) j - 1] + copy[(size_t) j + 1]) / 2.0f;
            volume ? processor.setBandVolume (j, v) : processor.setBandWidth (j, v);
        }
    }
}
} // namespace brvl_voxmire
