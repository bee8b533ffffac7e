#pragma once

// Patch files (".brim" zip archives, ".zip", bare ".xml"), patch data in
// memory, the codec of embedded samples and the file-content sniffer.
//
// Patch files come from other people: everything read here is bounded (file
// and entry sizes, XML depth, no DTDs), and a path a patch names is never
// opened outside the patch's archive or folder. Failures return false, an
// empty text or null, with a plain sentence where the caller asks for one.
//
// Threads: every function runs on its caller's thread and keeps no state.

#include "engine/SampleArchive.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <functional>
#include <memory>
#include <limits>
#include <string>

namespace brimvale
{
// The memory this computer has, in bytes (16 GiB where the system does not say).
juce::int64 machineMemoryBytes();
} // namespace brimvale

// One module state's text is the Base64 of its bytes, and one juce::String
// counts its characters in an int: some 1.5 GB of bytes. A song workspace
// with sixteen four-minute stereo stems is well under 1 GB of FLAC.
constexpr juce::int64 largestStateTextBytes = (juce::int64) (std::numeric_limits<int>::max() - 64) / 4 * 3;

// Upper bounds on what a patch may make this process read or allocate, far
// past what a real patch holds; what one of them leaves out is named in the
// load report. Process-wide and read-only in normal use; tests may lower them.
struct PatchLimits
{
    juce::int64 maxFileBytes = (juce::int64) 4 << 30;       // a patch file or stream
    juce::int64 maxEntryBytes = (juce::int64) 2 << 30;      // one decompressed zip entry
    juce::int64 maxTotalEntryBytes = (juce::int64) 4 << 30; // all entries one load reads
    juce::int64 maxStateBytes = largestStateTextBytes;      // what one module state decodes to
    // The whole patch as plug-in state: a host gives it back through an int.
    juce::int64 maxPluginStateBytes = 0x7fffffff;
    // File tokens one state may name, and one JSON list of it (a wave's
    // keyframes, a library's entries): counted before any is fetched.
    int maxStateFileTokens = 16384;
    int maxListFileTokens = 4096;
    // States, samples and hosted cards of one load together: half of what
    // the machine holds, so that one file cannot take the host's memory.
    juce::int64 maxLoadBytes = brimvale::machineMemoryBytes() / 2;
    juce::int64 maxAudioFrames = (juce::int64) 1 << 30;     // one decoded audio file
    juce::int64 maxAudioValues = (juce::int64) 1 << 30;     // frames x channels
    juce::int64 maxCompressedFramesPerByte = 4096;          // FLAC, Ogg, MP3 headers
    int maxXmlDepth = 200;
    // Attributes one element of a state may carry: JUCE's trees look each
    // one up from the first, so an element's cost grows with its square.
    int maxXmlAttributes = 4096;
    int maxModules = 4096;
    int maxCables = 32768;
    int maxParamCables = 32768;
    int maxModuleId = 1 << 24;
};

PatchLimits& getPatchLimits();

//==============================================================================
// Text from bytes that may come from another person. JUCE's strings assume
// well-formed UTF-8 (some of their operations overrun a buffer on overlong or
// broken sequences), so every such sequence becomes U+FFFD here; UTF-16 with
// a byte-order mark is converted, and the text ends at the first zero byte.
juce::String textFromUntrustedBytes (const void* data, size_t size);
// The same for a format that is UTF-8 only: a UTF-16 byte-order mark is no
// text mark there, its bytes become U+FFFD like any other broken sequence.
juce::String utf8TextFromUntrustedBytes (const void* data, size_t size);

// Strict UTF-8: no overlong forms, surrogates or code points past U+10FFFF.
bool isWellFormedUtf8 (const char* data, size_t size);

//==============================================================================
// What the readers of one state cut from it on the way in, as clauses that
// follow "The saved state of <card> ", for the load report. A scope gathers
// the notes made on its thread while it lives (the innermost one takes
// them); without a scope a note goes nowhere. Each clause is kept once.
class StateNoteScope
{
public:
    StateNoteScope();
    ~StateNoteScope();

    const juce::StringArray& getNotes() const noexcept { return notes; }

    static void note (const juce::String& clause);

private:
    juce::StringArray notes;
    StateNoteScope* previous;

    JUCE_DECLARE_NON_COPYABLE (StateNoteScope)
};

// Keeps the first maxXmlAttributes attributes of `e` and of every element
// below it, and notes a cut. True when something was cut. The nesting must
// already be bounded.
bool boundXmlAttributes (juce::XmlElement& e);

//==============================================================================
// Parses XML text that may come from another person: refuses DTDs and entity
// declarations, nesting beyond the limit and texts that do not parse, and
// bounds the attributes of each element (boundXmlAttributes). On failure
// `error` (when given) holds a plain sentence. A patch document itself is
// read with `boundAttributes` false: its elements are read by name, and the
// states inside it are bounded where each is read, so the cut is reported
// with its card.
std::unique_ptr<juce::XmlElement> parseXmlSafely (const juce::String& text, juce::String* error = nullptr,
                                                  bool boundAttributes = true);

// The same for JUCE's binary XML ("VC2!" + length + text), with the stated
// length checked against the bytes present.
std::unique_ptr<juce::XmlElement> parseBinaryXmlSafely (const void* data, size_t size, juce::String* error = nullptr,
                                                        bool boundAttributes = true);

// Makes a restored document ready for juce::ValueTree::fromXml, in `e` and
// every element below it: an attribute named "base64:..." stays only when
// its stated byte count is what its text can hold (the tree decodes it with
// JUCE's decoder, which trusts that count and throws or allocates gigabytes
// for a lying one); one that goes is noted. Of an attribute given twice only
// the first stays (the tree plays one and saves both, so the state read back
// would play the other); past maxXmlAttributes the rest go too, with a note
// (boundXmlAttributes). One pass over each element's attributes. The
// nesting must already be bounded by the reader.
void settleAttributesForValueTree (juce::XmlElement& e);

// Deepest element nesting of an XML text (comments, CDATA and quoted values
// stepped over), or -1 once `limit` is exceeded.
int measureXmlDepth (const char* text, size_t size, int limit);

// The XML text with every attribute past the first `keep` of an opening tag
// left out (comments, CDATA and quoted values stepped over, as above), in
// `shortened`; false, with `shortened` untouched, when no tag has more.
// JUCE's reader puts each attribute name it meets into a process-wide pool
// whose insertions grow with its size, so a bound on what an element may
// carry has to act on the text as well.
bool dropAttributesPast (const char* text, size_t size, int keep, std::string& shortened);

// A leading decimal integer (blanks and a sign allowed, anything after the
// digits ignored, 0 when there is none), saturated at +-2^62.
juce::int64 readLeadingInteger (const juce::String& text);

// Reads a stream to its end, refusing more than `limit` bytes.
bool readStreamBounded (juce::InputStream& in, juce::MemoryBlock& out, juce::int64 limit);

//==============================================================================
enum class PatchDataKind
{
    zip = 0,
    xmlText = 1,
    binaryState = 2,
    other = 3
};

// 0 zip archive, 1 XML text, 2 JUCE binary state, 3 anything else; no parsing.
int classifyPatchData (const juce::MemoryBlock& data);

using PatchZipHandler = std::function<bool (juce::ZipFile&)>;
using PatchXmlHandler = std::function<void (const juce::XmlElement& root, const juce::String& folder)>;

// Tells the kinds apart and hands a zip archive or a "BrimvalePatch" root to
// the matching handler. `failure` receives why nothing was handed over.
bool loadPatchFromMemory (const juce::MemoryBlock& data, const juce::String& folder, const PatchZipHandler& onZip,
                          const PatchXmlHandler& onXml, juce::String* failure = nullptr);

// The entry holding the patch XML ("patch.xml", else the first "*/patch.xml"
// outside "__MACOSX" whose name is safe); -1 when there is none. `prefix`
// receives the folder part of its name.
int findPatchXmlEntry (const juce::ZipFile& zip, juce::String& prefix);

// Reads one zip entry whole, within the entry limit and the remaining load
// budget `budget` (decreased by what was read).
bool readZipEntryBounded (juce::ZipFile& zip, int index, juce::MemoryBlock& out, juce::int64& budget);

// Loaders for the "file" attributes of a patch: over an archive (the entry
// named exactly prefix + path, else path; an entry is looked up by its name,
// never opened as a path) and over the folder of a bare XML file (any path
// relative to it: no ".." part, not absolute, no symbolic link on the way,
// and a regular file at its end). `budget` bounds the bytes all calls read
// together and must outlive the loader.
PatchEntryLoader makeArchiveLoader (juce::ZipFile& zip, const juce::String& prefix, juce::int64& budget);
PatchEntryLoader makeFolderLoader (const juce::File& folder, juce::int64& budget);
// The regular file at `path` inside `folder` as the folder loader takes it
// ("/" and "\" both separate), or none.
juce::File findFileInFolder (const juce::File& folder, const juce::String& path);

//==============================================================================
// 16-bit FLAC, else 16-bit WAV. `formatName` keeps what the caller put there
// when neither codec can encode the buffer.
bool encodeEmbeddedSample (const juce::AudioBuffer<float>& buffer, double sampleRate, juce::MemoryBlock& out,
                           juce::String& formatName);

// A FLAC or WAV file as at most two channels; null when it cannot be read or
// holds no frame. A WAV file cut short is read up to its cut, and frames past
// the process limits are left out; either is told to the current StateNoteScope.
std::shared_ptr<juce::AudioBuffer<float>> decodeEmbeddedSample (const void* data, size_t size, double& sampleRate);

// "wav", "aiff", "flac", "ogg", "mp3", "mid", "fxb", "fxp", "syx", "zip",
// "state", "xml", "json", or empty.
juce::String detectFileFormat (const void* data, size_t size);
