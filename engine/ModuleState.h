#pragma once

// A module's extra state text as a readable "State" element of a patch file:
// binary states unpacked into XML, JSON, text, typed value trees or the
// entries of an inner zip archive, audio moved into "samples/" entries and
// other blobs turned into number lists. An element is only ever used when it
// decodes back to exactly the same text; otherwise the writer keeps the text
// verbatim ("CustomState").
//
// Threads: runs inside the patch writer or reader, on their thread.

#include "engine/SampleArchive.h"

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

#include <memory>
#include <utility>

// Commits the samples it added on success, withdraws them otherwise.
std::unique_ptr<juce::XmlElement> encodeStateElement (int moduleId, const juce::String& moduleType,
                                                      const juce::String& stateText, SampleArchive& archive);
// The same for the text prefix + payload, given in two parts so that a long
// payload is not copied into one text first.
std::unique_ptr<juce::XmlElement> encodeStateElement (int moduleId, const juce::String& moduleType,
                                                      const juce::String& prefix, const juce::String& payload,
                                                      SampleArchive& archive);

// The text a "State" element stands for. False for an element that does not
// decode, whose decoding would exceed the state or load limit (then
// `tooLarge`, when given, is set), or that names more file tokens than the
// patch limits allow, in all or in one JSON list (then `tooManyFiles`; none
// was fetched). Each sample file its tokens name is decoded once.
bool decodeStateElement (const juce::XmlElement& element, const PatchEntryLoader& loader, juce::String& text,
                         bool* tooLarge = nullptr, bool* tooManyFiles = nullptr);
// The same text as the element's "prefix" and what its payload decodes to,
// apart: a payload that is one shared text (a missing sample's silence)
// stays that text instead of being copied behind the prefix. `moduleType`
// is the card's, for the readers that depend on it (decodeJsonTokens).
bool decodeStateElement (const juce::XmlElement& element, const PatchEntryLoader& loader,
                         const juce::String& moduleType, juce::String& prefix, juce::String& payload,
                         bool* tooLarge = nullptr, bool* tooManyFiles = nullptr);
bool decodeStatePayload (const juce::XmlElement& element, const PatchEntryLoader& loader, juce::MemoryBlock& bytes,
                         juce::String& text);

bool encodeBinaryState (juce::XmlElement& element, const juce::MemoryBlock& bytes, StateSampleContext& context);
bool encodeTextState (juce::XmlElement& element, const juce::String& text, StateSampleContext& context);

// Leading "key=value;" pairs (1-8 lower-case letters, up to 12 of [0-9.-]).
std::pair<juce::String, juce::String> splitStatePrefix (const juce::String& text);
// The bytes those pairs take at the start of the UTF-8 text `s`.
size_t statePrefixLength (const char* s);

// Whether `bytes` is exactly one value tree as ValueTree::writeToStream writes
// it, every count within the bytes, nesting within the patch depth limit and
// only plain values (numbers, booleans, texts): what readFromStream may be
// given without trusting a count it reads.
bool isSoundValueTreeStream (const juce::MemoryBlock& bytes);

std::unique_ptr<juce::XmlElement> valueTreeToTypedXml (const juce::ValueTree& tree);
juce::ValueTree typedXmlToValueTree (const juce::XmlElement& element);

// Texts of 64 characters or more in MemoryBlock ("mb") or standard ("std")
// Base64 that re-encode to themselves.
bool decodeAnyBase64 (const juce::String& text, juce::MemoryBlock& bytes, Base64Kind& kind);
bool decodeMemoryBlockBase64 (const juce::String& text, juce::MemoryBlock& bytes);
// `prefix` followed by MemoryBlock::toBase64Encoding of the bytes, written in
// one pass into one text (JUCE's encoder takes every six bits through a call
// of its own).
juce::String encodeMemoryBlockBase64 (const void* data, size_t size, const juce::String& prefix = {});
bool decodeStandardBase64 (const juce::String& text, juce::MemoryBlock& bytes);

bool isTextData (const juce::MemoryBlock& bytes, bool allowTrailingNul);

void recordTextLayout (juce::XmlElement& element, const juce::String& text);
juce::XmlElement::TextFormat textFormatFromLayout (const juce::XmlElement& element);

// Two MemoryBlock-Base64 zip archives holding the same entries and bytes.
bool sameZipContents (const juce::String& first, const juce::String& second);
