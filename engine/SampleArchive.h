#pragma once

// Audio taken out of module states while a patch file is written, the short
// file tokens left in its place, and the audio helpers behind both directions.
//
// Threads: a SampleArchive belongs to the one thread that writes a patch file;
// tokens are fetched on the thread that reads it. Nothing here is shared.

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_core/juce_core.h>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>

// Fetches the bytes of an entry that a patch names in a "file" attribute (the
// same alias as the processor's).
using PatchEntryLoader = std::function<bool (const juce::String& path, juce::MemoryBlock& bytes)>;

// The Base64 dialect a blob was written in; tokens name it so that the
// decoder rebuilds the very same text.
enum class Base64Kind
{
    none = 0,
    standard = 1,   // "std": juce::Base64::toBase64
    memoryBlock = 2 // "mb": juce::MemoryBlock::toBase64Encoding
};

const char* getBase64KindName (Base64Kind kind);
Base64Kind getBase64KindFromName (const juce::String& name);
juce::String encodeBase64 (const void* data, size_t size, Base64Kind kind);

//==============================================================================
// Samples of one patch write. It adds entries to the builder it is given but
// never writes the archive.
class SampleArchive
{
public:
    explicit SampleArchive (juce::ZipFile::Builder& builder);

    // Stores the bytes under "samples/<name>.<extension>" (numbered when the
    // name is taken); equal bytes already stored give their existing path.
    juce::String addSample (const juce::MemoryBlock& bytes, const juce::String& name, const juce::String& extension);

    // Ends the transaction of one module state.
    void commit();
    void withdraw();

    bool findSample (const juce::String& path, juce::MemoryBlock& bytes) const;

    // Keeps a path written by someone else (the module's own embedded sample)
    // away from the names given out here.
    void reservePath (const juce::String& path) { usedPaths.insert (path); }

    int getNumCommitted() const noexcept { return (int) committed.size(); }
    int getNumPending() const noexcept { return (int) pending.size(); }

private:
    juce::ZipFile::Builder& builder;
    std::map<juce::String, juce::MemoryBlock> committed, pending;
    std::set<juce::String> usedPaths;
};

// What the state encoders of one module carry around.
struct StateSampleContext
{
    SampleArchive* archive = nullptr;
    juce::String namePrefix;
    juce::String moduleType;

    StateSampleContext (SampleArchive& a, int moduleId, const juce::String& type);

    juce::String addSample (const juce::MemoryBlock& bytes, const juce::String& label, const juce::String& extension);
    juce::String storeRawFile (const juce::MemoryBlock& bytes, Base64Kind kind, const juce::String& label,
                               const juce::String& extension);
    // `floats` holds 32-bit floats; they become a mono float WAV file.
    juce::String storeFloatWave (const juce::MemoryBlock& floats, Base64Kind kind, const juce::String& label);
};

//==============================================================================
struct FileToken
{
    juce::String type;
    juce::String path;
    Base64Kind kind = Base64Kind::none;
    juce::int64 count = 0;
};

juce::String makeFileToken (const juce::String& type, Base64Kind kind, juce::int64 count, const juce::String& path);
bool parseFileToken (const juce::String& text, FileToken& token);

// The data a token stands for: for the sample types always the stated count
// (up to 2^30 values), zeros where the file's audio ends. When its file
// cannot be fetched: nothing for a "file", and silence of the stated length
// for the sample types; either way the current TokenBudget counts the file
// as missing. A sample file that is there but cannot be decoded gives the
// same silence and is counted as unreadable. The path goes to the loader as
// it stands; the loader decides what it serves. Every fetch is charged against the current TokenBudget, so a
// few bytes that stand for gigabytes of silence meet its bound.
// Silence is never written: the block's pages stay the system's zero pages
// until something writes them.
juce::MemoryBlock fetchFileToken (const FileToken& token, const PatchEntryLoader& loader);

// The text a sample token stands for when every value of it is silence (its
// file missing or unreadable, or its span past the audio's end), in the
// token's Base64 dialect; false, leaving `text` alone, when it stands for
// audio (or is no sample token). While a SilenceScope lives on the thread,
// the states of a load that ask for silence of the length and dialect asked
// last share its one text, charged once.
bool fetchSilentTokenText (const FileToken& token, const PatchEntryLoader& loader, juce::String& text);

// One load's last silent text (only the last, so that what the states did
// not keep is freed as the load goes on); scopes nest per thread, the
// innermost serves. It also keeps the last long number list decoded and its
// text: a saved patch whose cards shared one kept state holds that state's
// list once for each card, and the cards share its one text again.
class SilenceScope
{
public:
    SilenceScope();
    ~SilenceScope();

    // The text the list `source` decoded to when it is the last one decoded
    // in this load (a long one); false without a scope or another list.
    static bool findDecodedList (const juce::String& source, juce::String& text);
    static void keepDecodedList (const juce::String& source, const juce::String& text);

private:
    friend bool fetchSilentTokenText (const FileToken&, const PatchEntryLoader&, juce::String&);
    std::pair<juce::int64, int> lastKey { -1, 0 };
    juce::String lastText;
    juce::String lastListSource, lastListText;
    SilenceScope* previous;

    JUCE_DECLARE_NON_COPYABLE (SilenceScope)
};

// While one lives on a thread, each file that sample tokens name is fetched,
// decoded and charged once and kept until it ends (and a missing one counted
// once): the keyframes of one wave source all name the same file. One scope
// serves one loader.
class DecodedAudioScope
{
public:
    struct File
    {
        bool found = false;
        std::shared_ptr<const juce::AudioBuffer<float>> audio; // null: not audio JUCE reads
    };

    DecodedAudioScope();
    ~DecodedAudioScope();

    // What the innermost scope kept for `path`, or null (also without a scope).
    static const File* find (const juce::String& path);
    static void keep (const juce::String& path, File file);

private:
    std::map<juce::String, File> files;
    DecodedAudioScope* previous;

    JUCE_DECLARE_NON_COPYABLE (DecodedAudioScope)
};

// Bounds what file tokens, number lists and decoded audio may take while one
// module state, or one whole patch, is read, so that a small file cannot ask
// for gigabytes of silence. Scopes nest per thread (a nested instance loading
// its own patch pays from the same budget).
class TokenBudget
{
public:
    explicit TokenBudget (juce::int64 bytes);
    ~TokenBudget();

    // False (and the innermost budget marked as exceeded) when `bytes` do not
    // fit every enclosing scope. Without a scope, one charge may take up to
    // the state limit.
    static bool charge (juce::int64 bytes);
    // Whether `bytes` would fit every enclosing scope now (nothing is charged).
    static bool wouldFit (juce::int64 bytes);
    static bool isActive();
    static bool wasExceeded();

    // Files that tokens named but the patch did not hold, counted in every
    // enclosing scope; the innermost scope's count.
    static void noteMissingFile();
    static int getMissingFiles();
    // Files that tokens named and the patch held, but that no reader could
    // decode (they play as missing ones); counted the same way.
    static void noteUnreadableFile();
    static int getUnreadableFiles();

    // What the heap holds now, as the allocator counts it (0 where it cannot
    // tell), with the zero blocks mapped beside it, touched or not. Growth between two readings is charged for what the budget
    // cannot see otherwise: the memory a hosted card takes while it loads.
    static juce::int64 heapBytesInUse();

private:
    juce::int64 remaining;
    bool exceeded = false;
    int missingFiles = 0;
    int unreadableFiles = 0;
    TokenBudget* previous;

    static void countInEveryScope (int TokenBudget::*counter);
    static int innermostCount (int TokenBudget::*counter);

    JUCE_DECLARE_NON_COPYABLE (TokenBudget)
};

//==============================================================================
juce::String sanitizeSampleLabel (const juce::String& text);
juce::String sniffAudioFormat (const void* data, size_t size);
inline juce::String sniffAudioFormat (const juce::MemoryBlock& b)
{
    return sniffAudioFormat (b.getData(), b.getSize());
}

// `channels` hold the samples already in their final binary form
// (bitsPerSample / 8 bytes each). Empty when the result would not fit a WAV file.
juce::MemoryBlock writeWavBytes (const std::vector<const void*>& channels, juce::int64 frames, int bitsPerSample,
                                 bool isFloat, int sampleRate);

bool readAudioChannel (const juce::MemoryBlock& bytes, int channel, std::vector<float>& samples);
// Every channel of an audio file, charged against the current TokenBudget;
// null when JUCE cannot read it, it holds no frame or the budget refuses it.
std::shared_ptr<const juce::AudioBuffer<float>> readAudioChannels (const juce::MemoryBlock& bytes);

// How many bytes, from the stream's position, a WAV reader may be given: all
// of them, or, for a WAVE file (RIFF, RF64 or BW64) one of whose chunks other
// than the sound itself claims more bytes than the file holds (a trailing
// chunk cut by an interrupted copy or recorder), those before that chunk.
// JUCE's WAV reader allocates a metadata chunk at its stated size before
// reading it, so a few forged bytes could ask for gigabytes (and a failed
// allocation is then written through). A cut-off sound chunk is allowed: the
// readers bound the frames they take by the bytes present. Any other format
// gives all its bytes. The stream is left where it was.
juce::int64 readableWaveBytes (juce::InputStream& stream);
size_t readableWaveBytes (const void* data, size_t size);
// Tells the current StateNoteScope that a WAV file was read up to its cut.
void noteWaveCutShort();

// JUCE's basic formats plus MP3 reading, built once on first use and shared
// by every reader of sound files.
juce::AudioFormatManager& soundFileFormats();

// A FLAC stream info states the length of the sound, and JUCE's reader takes
// it as it stands (a few bytes can claim 2^36 frames). Over a FLAC stream
// this gives the same bytes with that length cleared, so the reader counts
// the frames the stream really holds (decoding it once without keeping
// anything); any other stream is passed through.
std::unique_ptr<juce::InputStream> withoutStatedFlacLength (std::unique_ptr<juce::InputStream> source);

// A reader over sound-file bytes from outside (read in place: they must
// outlive the reader), or none when no format reads them. A WAVE file one of
// whose chunks claims more bytes than it holds is read up to that chunk, and
// the current StateNoteScope is told. A FLAC reader's length is the counted one.
std::unique_ptr<juce::AudioFormatReader> createSoundFileReader (const void* data, size_t size);
std::unique_ptr<juce::AudioFormatReader> createSoundFileReader (std::unique_ptr<juce::InputStream> stream);
// The same for a loader that tells its own user: `cutShort` says whether the
// WAVE file was read up to such a chunk (the scope is told as well). A cut
// that leaves no sound before it gives no reader, with `cutShort` true.
std::unique_ptr<juce::AudioFormatReader> createSoundFileReader (std::unique_ptr<juce::InputStream> stream, bool& cutShort);
// The same through a reader's own set of formats in place of the shared one.
std::unique_ptr<juce::AudioFormatReader> createSoundFileReader (std::unique_ptr<juce::InputStream> stream, bool& cutShort,
                                                                juce::AudioFormatManager& formats);
// What a loader tells its user of such a file.
extern const char* const waveCutShortMessage;

// The number of frames a reader may honestly deliver from `numBytes` of file:
// its stated length, bounded by what the bytes can hold and by the process
// limits (frames, frames x channels, and frames per byte of a compressed
// file). A cut by those limits is told to the current StateNoteScope. 0 when
// the header cannot be believed (no frames, or more than 64 channels). The
// values are counted over `channelsDecoded` channels (0: all the file's).
juce::int64 plausibleAudioFrames (const juce::AudioFormatReader& reader, size_t numBytes, int channelsDecoded = 0);
