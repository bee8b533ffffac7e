#pragma once

// What the editor's file actions do to names and bytes, apart from the
// dialogs that ask for them: the suggested export name, the short form of a
// path, the slot list of a bank file, and saving one voice into a slot of a
// bank file that may hold other messages around its dump.
//
// Threads: plain functions, safe anywhere.

#include "hosted/opaltone/voice/OpaltoneSysEx.h"

namespace brvl_opaltone
{
// "OPLT_" + the voice's name (or "voice") as a legal file name + ".syx".
juce::String voiceExportFileName (const oplt::Voice& voice);
// The text after the last '/' (the whole path when nothing follows one),
// cut to its last 28 characters.
juce::String shortPathForDisplay (const juce::String& path);
// "07  E.PIANO 1", or "07  (unnamed)".
juce::String bankSlotText (int slot, const juce::String& voiceName);
// The MORE menu's bend-step item for a step of 1..12 semitones, with how far
// the wheel then reaches ("5 semitones  (up to 10 semitones)"), and the
// title of its submenu for the step set now (0 is "Off").
juce::String bendStepItemText (int step);
juce::String bendStepMenuTitle (int step);
// The PitchB bar's tooltip for the bend step set now, and the MORE button's,
// naming its four settings.
juce::String bendRangeTooltip (int step);
juce::String moreSettingsTooltip (int step, bool glissando, int channel, bool memoryProtect);
// The typed name as the voice holds it: ten characters, each printable
// ASCII or a blank.
void setTypedVoiceName (oplt::Voice& voice, const juce::String& typed) noexcept;

// Writes `voice` into slot 0..31 of the first bulk dump in `fileBytes`, with
// its checksum made good again; every byte outside that dump stays as it
// was. False, with nothing changed, when the bytes hold no dump.
bool putVoiceIntoBankFile (juce::MemoryBlock& fileBytes, int slot, const oplt::Voice& voice);
} // namespace brvl_opaltone
