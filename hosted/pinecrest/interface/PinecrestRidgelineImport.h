#pragma once

// The approximate import of a Ridgeline program or bank (".fxp", ".fxb") into
// Pinecrest's NATIVE engine, with a plain-text report.
//
// The chunk of such a file holds a run of tagged blocks: a four-character tag
// stored last character first ("2GYS" is the block SYG2), a little-endian
// length that counts the 8 header bytes, and a body of 32-bit words, some of
// them a length word followed by short zero-padded text. The block reader
// below knows only that structure; the import maps the fields it understands
// onto native parameters, each with a confidence word, resets everything else
// to its default, and dumps every block in its report so that the fields not
// yet understood can be worked out by comparing reports. It is a reader of its
// own, independent of the modelled engine's exact one (readOriginalFxp).
//
// Every position is 64-bit and checked against what is left, so crafted
// lengths neither wrap nor read past the data; the number of blocks and
// fields read, the report's mapping lines, its dropped-row notes and its raw
// dump are bounded, so the import's memory does not grow with a hostile file.
//
// Threads: the reader and the name tables are pure functions, any thread. The
// import sets parameters with notification and runs on the message thread.

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstddef>
#include <cstdint>

namespace brvl_pinecrest
{
//==============================================================================
struct RidgelineField
{
    bool isText = false;
    std::int32_t number = 0; // 0 for a text field
    juce::String text;       // empty for a number field

    // A number in decimal; a text between single quotes.
    juce::String toRawText() const;
};

class RidgelineImportLog;

struct RidgelineBlock
{
    juce::String tag; // as read ("SYG2", "TM01")
    juce::Array<RidgelineField> fields;

    // The text of field i when it is a text field, else empty.
    juce::String textAt (int i) const;
    // The number of field i when it is a number field, else `fallback`.
    int numberAt (int i, int fallback) const;
    int firstNumber() const { return numberAt (0, -1); }

    // The section decoders: each maps the fields it knows through the log.
    void decodeGlide (RidgelineImportLog& log) const;
    void decodeLfo (RidgelineImportLog& log) const;
    void decodeEnvelope (RidgelineImportLog& log) const;
    void decodeDrive (RidgelineImportLog& log) const;
    void decodeFilter (RidgelineImportLog& log) const;
    void decodeOscillator (RidgelineImportLog& log) const;
    void decodeMatrix (RidgelineImportLog& log) const;
};

// The blocks of the first sound in a chunk area (from the chunk start to the
// end of the file), in stored order. No start marker gives no blocks; a bad
// tag byte, a length below 8 or past the end, or the second sound's SYG2 ends
// the scan and keeps what was read.
// `cut`, when given, tells whether the bound below ended the scan.
juce::Array<RidgelineBlock> readRidgelineBlocks (const void* bytes, size_t count, bool* cut = nullptr);
// The fields of one block body.
juce::Array<RidgelineField> parseRidgelineFields (const void* bytes, size_t count);

// At most this many blocks and fields together are read from one chunk: a
// Ridgeline sound has a few hundred, a crafted chunk may hold millions.
constexpr int maxRidgelineElements = 1 << 22;

juce::String ridgelineTagFromBytes (const std::uint8_t* fourBytes);
bool isRidgelineTag (const std::uint8_t* fourBytes);
juce::String ridgelineTextFromBytes (const std::uint8_t* bytes, size_t n);
bool isPrintableAscii (std::uint8_t c);
std::int32_t readLe32 (const std::uint8_t* p);

//==============================================================================
// Name tables from Ridgeline's texts to native choices.
juce::String normaliseRidgelineName (const juce::String& text);
int lfoWaveFromRidgeline (const juce::String& text);
int filterTypeFromRidgeline (const juce::String& text);
int octaveShiftFromRidgeline (const juce::String& text);
struct RidgelineWaveMatch
{
    int wave = 2;
    bool exact = false;
};
RidgelineWaveMatch oscWaveFromRidgeline (const juce::String& text);
// 0: none (an empty name); -1: a name that matches nothing.
int matrixSourceFromRidgeline (const juce::String& text);
int matrixDestinationFromRidgeline (const juce::String& text);

//==============================================================================
// The parameter changes of one import and the report lines that describe them.
class RidgelineImportLog
{
public:
    explicit RidgelineImportLog (juce::AudioProcessorValueTreeState& s) : state (s) {}

    // Sets parameter `id` (skipped without a line when there is none) and
    // writes "[confidence] description  ->  id = value text".
    void setNormalised (const juce::String& id, float x, const juce::String& confidence,
                        const juce::String& description);
    // The same with a value in the parameter's own units, snapped and clamped.
    void setPlain (const juce::String& id, float v, const juce::String& confidence, const juce::String& description);
    // Eight spaces, then the text.
    void addNote (const juce::String& text);
    // A note about a matrix row that did not fit; after the first
    // maxDroppedNotes only one "(cut)" note is written.
    void addDroppedNote (const juce::String& text);

    const juce::StringArray& getLines() const { return lines; }

    static constexpr int maxLines = 4096;
    static constexpr int maxDroppedNotes = 64;

private:
    void addLine (const juce::String& line);
    void setAndLog (juce::RangedAudioParameter& p, float normalised, const juce::String& id,
                    const juce::String& confidence, const juce::String& description);

    juce::AudioProcessorValueTreeState& state;
    juce::StringArray lines;
    bool linesCut = false;
    int droppedNotes = 0;
};

// Every ranged parameter but "engine" and the modelled engine's "a3_" ones
// back to its default, with notification.
void resetNativeToDefaults (juce::AudioProcessorValueTreeState& state);

//==============================================================================
// One import into the NATIVE engine. Constructing it reads the file (or takes
// the bytes already read), and on success it has reset the native parameters
// and set the decoded ones; it never changes "engine", the "a3_" parameters or
// the patch name. Never throws.
struct RidgelineImportReport
{
    RidgelineImportReport (const juce::File& file, juce::AudioProcessorValueTreeState& state);
    // `file` names the bytes in the report and gives the name when the file
    // carries none; it is not read.
    RidgelineImportReport (const void* data, size_t size, const juce::File& file,
                           juce::AudioProcessorValueTreeState& state);

    bool succeeded = false; // blocks were found and mapped
    juce::String patchName;
    juce::String statusText; // "IMPORTED NAME  (see report)" or "IMPORT FAILED: ..."
    // Begins with the heading line whatever the outcome; after a failure it
    // holds no more than the heading and the warning about another plug-in id.
    juce::String reportText;

    // The raw dump of the blocks stops after this many characters.
    static constexpr int maxDumpCharacters = 256 * 1024;
    // Files past this size are refused as unreadable.
    static constexpr juce::int64 maxFileBytes = (juce::int64) 64 << 20;

private:
    void run (const std::uint8_t* bytes, size_t size, const juce::File& file,
              juce::AudioProcessorValueTreeState& state);
};
} // namespace brvl_pinecrest
