#pragma once

// Finds the Base64 blobs inside JSON and XML module states, moves the audio
// among them into the patch file's "samples/" entries and turns the rest into
// number lists; and puts the same strings back when a patch is read. The JSON
// walker does not parse JSON: it splices replacements into the text, so that
// everything outside the replaced string values stays byte for byte.
//
// Threads: runs inside the patch writer or reader, on their thread.

#include "engine/SampleArchive.h"

#include <juce_core/juce_core.h>

#include <string>
#include <vector>

// One "key": value pair of a JSON text; positions are byte offsets.
struct JsonPairRecord
{
    std::string key;
    size_t valueStart = 0;
    size_t valueEnd = 0;
    bool isString = false;
    std::string currentName;
    double currentSampleRate = 0.0;
    int keyframeIndex = -1;
};

std::vector<JsonPairRecord> scanJsonPairs (const std::string& text);

juce::String encodeJsonBlobs (const juce::String& text, StateSampleContext& context);
// With a Lumaro card's `moduleType`, a sample's token gives no more values
// than a sample of the length beside it can read; a cut is noted in the
// load report.
juce::String decodeJsonTokens (const juce::String& text, const PatchEntryLoader& loader,
                               const juce::String& moduleType = {});

// File tokens a state's payload names, found without fetching any: in all,
// and the most that one JSON list holds (its own items, not those of lists
// inside them).
struct FileTokenCount
{
    juce::int64 total = 0;
    juce::int64 largestList = 0;
};
FileTokenCount countFileTokens (const juce::XmlElement& state);

void encodeXmlBlobs (juce::XmlElement& element, StateSampleContext& context, const juce::String& inheritedName);
juce::String encodeXmlBlob (StateSampleContext& context, const juce::String& value, const juce::String& label,
                            bool isPinecrestWave);
juce::String blobLabel (const juce::XmlElement& element, const juce::String& attributeName,
                        const juce::String& inheritedName);
void decodeXmlTokens (juce::XmlElement& element, const PatchEntryLoader& loader);
