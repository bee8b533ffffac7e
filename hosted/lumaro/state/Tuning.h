#pragma once

// Key numbers to fractional pitches for one instance: a scale, an optional
// keyboard map and a 256-entry table, loaded from Scala scales (.scl),
// Scala keyboard maps (.kbm) and .tun files, saved as JSON.
//
// Files are outside input: a loader refuses a file that would give a
// non-finite pitch (keeping the current tuning), and clamps the start note
// into range. A scale of one entry has no period: every key plays one
// pitch. The audio thread reads the table
// through a sequence counter, so it never sees half of a rebuild.

#include <juce_core/juce_core.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <string>
#include <utility>
#include <vector>

namespace brvl_lumaro
{
class Tuning
{
public:
    static constexpr int kTableSize = 256;
    static constexpr int kTableCentre = 128;
    static constexpr float kNoteZeroHz = 8.175799f;
    static constexpr int64_t kMaxFileBytes = 1 << 20;
    static constexpr int kMaxDegrees = 1 << 20;

    Tuning();

    void setDefaultTuning();
    void setConstantTuning (float value);
    // Audio thread: lock-free; always finite.
    float convertMidiNote (int key) const;

    void loadScale (std::vector<float> degrees);
    // Each answers false (tuning unchanged) with a reason in error; a file
    // given to loadFile, loaded or not, clears the default flag.
    bool loadFile (const juce::File& file, juce::String& error);
    bool loadScalaFile (const juce::File& file, juce::String& error);
    bool loadScalaLines (const juce::StringArray& lines, juce::String& error);
    bool loadScalaLines (const juce::StringArray& lines) { juce::String e; return loadScalaLines (lines, e); }
    bool loadKeyboardMapFile (const juce::File& file, juce::String& error);
    bool loadKeyboardMapLines (const juce::StringArray& lines, const juce::String& name, juce::String& error);
    bool loadTunFile (const juce::File& file, juce::String& error);
    bool loadTunLines (const juce::StringArray& lines, const juce::String& name, juce::String& error);

    // The lines of a tuning file's bytes, read as JUCE's file reader reads
    // text: UTF-16 behind its byte-order mark, UTF-8 (a leading mark
    // dropped) when the bytes are valid UTF-8, the Windows code page
    // otherwise; false only for a file too large.
    static bool linesFromBytes (const void* data, size_t size, juce::StringArray& lines, juce::String& error);

    static juce::String allFileExtensions() { return "*.scl;*.kbm;*.tun"; }
    static int noteNameToMidiKey (const juce::String& text);

    nlohmann::json stateToJson() const;
    // False (tuning unchanged) on a missing or mistyped key or unusable values.
    bool jsonToState (const nlohmann::json& data);

    int getScaleStartNote() const { return scaleStartNote; }
    float getReferenceNote() const { return referenceNote; }
    const std::vector<float>& getScale() const { return scale; }
    const std::vector<int>& getKeyboardMapping() const { return keyboardMapping; }
    float tableEntry (int i) const { return table[std::clamp (i, 0, kTableSize - 1)].load (std::memory_order_relaxed); }
    const std::string& getTuningName() const { return tuningName; }
    const std::string& getMappingName() const { return mappingName; }
    void setNames (std::string tuning, std::string mapping)
    {
        tuningName = std::move (tuning);
        mappingName = std::move (mapping);
    }
    // The mapping and the scale name joined by " / ", or whichever exists.
    std::string getName() const;
    bool isDefault() const { return defaultTuning; }

private:
    void publish (const float* entries, int startNote, float reference);
    void rebuild();
    static bool readLines (const juce::File& file, juce::StringArray& lines, juce::String& error);

    int scaleStartNote = 60;
    float referenceNote = 0.0f;
    std::vector<float> scale;
    std::vector<int> keyboardMapping;
    std::string tuningName, mappingName;
    bool defaultTuning = true;

    // What the audio thread reads, guarded by the sequence counter.
    mutable std::atomic<uint32_t> sequence { 0 };
    std::atomic<float> table[kTableSize];
    std::atomic<int> publishedStart { 60 };
    std::atomic<float> publishedReference { 0.0f };
};
} // namespace brvl_lumaro
