/*
 * Builds the short texts that the editor shows for voices, paths and bend settings, and writes a
 * name or a whole voice into raw bytes. The functions share no state and need no order of calls.
 * Blank voice names get a substitute text, and the two writers replace characters or clear bits
 * that the stored form cannot hold.
 */
#include "hosted/opaltone/interface/VoiceFiles.h"

#include "engine/OpaltoneVoices.h"

namespace brvl_opaltone
{
juce::String voiceExportFileName (const oplt::Voice& voice)
{
    // Trimmed twice, because taking out illegal characters can leave new blanks at the ends.
    auto name = juce::File::createLegalFileName (oplt::getVoiceName (voice).trim()).trim();
    return "OPLT_" + (name.isEmpty() ? juce::String ("voice") : name) + ".syx";
}

juce::String shortPathForDisplay (const juce::String& path)
{
    auto tail = path.fromLastOccurrenceOf ("/", false, false);
    if (tail.isEmpty())
        tail = path;
    return tail.length() > 28 ? tail.getLastCharacters (28) : tail;
}

juce::String bankSlotText (int slot, const juce::String& voiceName)
{
    const auto name = voiceName.trim();
    return juce::String (slot).paddedLeft ('0', 2) + "  " + (name.isEmpty() ? juce::String ("(unnamed)") : name);
}

juce::String bendStepItemText (int step)
{
    const int s = juce::jlimit (1, 12, step);
    // The largest whole multiple of the step within an octave, by integer division: 4 gives 12, 5
    // gives 5 * 2 = 10, 7 gives 7.
    const int reach = s * (12 / s);
    return juce::String (s) + (s == 1 ? " semitone" : " semitones") + "  (up to "
           + (reach == 12 ? juce::String ("an octave") : juce::String (reach) + " semitones") + ")";
}

juce::String bendStepMenuTitle (int step)
{
    return "Pitch Bend Step:  " + (step > 0 ? juce::String (step) + " st" : juce::String ("Off"));
}

juce::String bendRangeTooltip (int step)
{
    if (step < 1)
        return "Pitch Bend Range: how far the bend wheel reaches, 0 to 12 semitones";
    const juce::String n (step);
    return "Pitch Bend Range: not in use while Pitch Bend Step is " + n
           + " (MORE menu) - the wheel then moves in steps of " + n + " semitones, up to an octave.";
}

juce::String moreSettingsTooltip (int step, bool glissando, int channel, bool memoryProtect)
{
    const auto onOff = [] (bool on) { return juce::String (on ? "on" : "off"); };
    return "Pitch Bend Step: " + (step > 0 ? juce::String (step) + " st" : juce::String ("off")) + ", Glissando: "
           + onOff (glissando) + ", MIDI channel: " + (channel > 0 ? juce::String (channel) : juce::String ("Omni"))
           + ", Memory Protect: " + onOff (memoryProtect) + ". Click for the menu, twice to reset them all.";
}

void setTypedVoiceName (oplt::Voice& voice, const juce::String& typed) noexcept
{
    auto t = typed.getCharPointer();
    for (int i = 0; i < oplt::nameLength; ++i)
    {
        // Once the text has ended, the pointer stays on its terminator and the remaining places
        // become blanks.
        const juce::juce_wchar c = t.isEmpty() ? (juce::juce_wchar) ' ' : t.getAndAdvance();
        voice[(size_t) (oplt::nameOffset + i)] = (juce::uint8) (c >= 32 && c <= 126 ? c : ' ');
    }
}

bool putVoiceIntoBankFile (juce::MemoryBlock& fileBytes, int slot, const oplt::Voice& voice)
{
    const int at = oplt::findBankSysExOffset (fileBytes.getData(), fileBytes.getSize());
    if (at < 0 || ! juce::isPositiveAndBelow (slot, oplt::bankVoices))
        return false;
    auto* dump = static_cast<juce::uint8*> (fileBytes.getData()) + at;
    // Six header bytes precede the packed voices, so slot 2 begins at 6 + 2 * packedVoiceBytes.
    oplt::packVoice (voice, dump + 6 + (size_t) slot * oplt::packedVoiceBytes);
    // SysEx data bytes must have their top bit clear, or a receiver takes them for status bytes.
    for (int i = 0; i < oplt::packedVoiceBytes; ++i)
        dump[6 + slot * oplt::packedVoiceBytes + i] &= 0x7f;
    // The sum covers the whole bank, so it has to come after the last change to the voice bytes.
    dump[6 + oplt::bankBytes] = brimvale::opaltoneChecksum (dump + 6, oplt::bankBytes);
    return true;
}
} // namespace brvl_opaltone
