#pragma once

// Cinder20's sounds in and out of files: its own ".cinder20" presets and
// banks (XML) and the outside plug-in's ".fxp" / ".fxb", told apart by their
// content. Message thread. A refused file changes nothing: bank, program,
// names, sound and the last path stay.

#include "hosted/cinder20/Cinder20Programs.h"

#include <juce_core/juce_core.h>

namespace brvl_cinder20
{
class Cinder20Processor;

// The largest file read: a bank of 1,024 outside programs is about 2.8 MB.
constexpr juce::int64 maxCinder20FileBytes = 16 << 20;

// Applies whatever the bytes hold: one program, or a bank of two or more.
// False with `error` set when nothing was applied. `fileName` names the
// bank, or a program that has no name of its own.
bool importProgramFile (Cinder20Processor& processor, const void* data, size_t size, const juce::String& fileName,
                        juce::String& error);

// Reads a chosen local file (bounded) and imports it; on success it becomes
// the last path. False with an empty `error` when there is nothing to say
// (no file, an empty or unreadable one).
bool loadCinder20File (Cinder20Processor& processor, const juce::File& file, juce::String& error);

// The four things the Save menu offers, by their menu ids.
enum class Cinder20SaveKind
{
    preset = 1,
    bank = 2,
    fxp = 3,
    fxb = 4
};
juce::String extensionFor (Cinder20SaveKind kind);
// The name the save dialog proposes, without folder or extension.
juce::String defaultSaveName (const Cinder20Processor& processor, Cinder20SaveKind kind);

// One element as document bytes: JUCE's default text layout, no trailing NUL.
juce::MemoryBlock xmlToData (const juce::XmlElement& element);
juce::MemoryBlock makePresetXmlData (const Cinder20Processor& processor);
juce::MemoryBlock makeBankXmlData (const Cinder20Processor& processor);
juce::MemoryBlock makeFxpData (const Cinder20Processor& processor);
juce::MemoryBlock makeFxbData (const Cinder20Processor& processor);

// Writes `kind` to `file` (which already carries its extension). A preset
// names the program after the file first. An empty text on success (the file
// becomes the last path), else "The file could not be written there.".
juce::String saveCinder20File (Cinder20Processor& processor, Cinder20SaveKind kind, const juce::File& file);
} // namespace brvl_cinder20
