/*
 * Moves sound data out of module states into files of a zip archive, and brings it back. On
 * saving, samples gather as pending entries that are later committed or withdrawn, and a text
 * token naming the entry stands in for the data. On loading, a token is parsed, its file fetched
 * through a loader, decoded to float channels and rebuilt as the stated number of values. Nested
 * thread-local scopes govern loading: budgets that charge memory, a store of decoded audio and the
 * last long texts. Scopes form a stack per thread, so they must end in reverse order on the thread
 * that opened them.
 */
#include "engine/SampleArchive.h"
#include "engine/ModuleState.h"
#include "engine/PatchFiles.h"
#include "engine/StateText.h"
#include "engine/UntouchedZeros.h"

#include <cmath>
#include <cstring>

#if defined(__SANITIZE_ADDRESS__)
 // gcc announces the address sanitizer with a macro, clang through __has_feature.
 #define BRIMVALE_SANITIZED_HEAP 1
#elif defined(__has_feature)
 #if __has_feature(address_sanitizer)
  // Tested in an #if of its own, because a preprocessor without __has_feature could not parse the
  // call even behind a defined() check on the same line.
  #define BRIMVALE_SANITIZED_HEAP 1
 #endif
#endif
#if BRIMVALE_SANITIZED_HEAP
// Both gcc's and clang's address sanitizer runtimes export this; only clang
// ships the header that declares it.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#elif defined(__GLIBC__)
 #include <malloc.h>
#endif

// These names are written into file tokens, so each one must stay readable by
// getBase64KindFromName or saved tokens lose their kind.
const char* getBase64KindName (Base64Kind kind)
{
    switch (kind)
    {
        case Base64Kind::memoryBlock: return "mb";
        case Base64Kind::standard: return "std";
        case Base64Kind::none: break;
    }
    return "none";
}

// An unknown name gives none rather than an error, so an unfamiliar kind does not by itself make
// parseFileToken fail.
Base64Kind getBase64KindFromName (const juce::String& name)
{
    if (name == "mb")
        return Base64Kind::memoryBlock;
    if (name == "std")
        return Base64Kind::standard;
    return Base64Kind::none;
}

// Kind none is encoded as standard base64 too; only memoryBlock takes the other path.
juce::String encodeBase64 (const void* data, size_t size, Base64Kind kind)
{
    if (kind == Base64Kind::memoryBlock)
        return encodeMemoryBlockBase64 (data, size);
    return juce::Base64::toBase64 (data, size);
}

//==============================================================================
SampleArchive::SampleArchive (juce::ZipFile::Builder& b) : builder (b) {}

// Returns the path the bytes will have in the archive. Nothing reaches the zip builder until
// commit.
juce::String SampleArchive::addSample (const juce::MemoryBlock& bytes, const juce::String& nameIn,
                                       const juce::String& extension)
{
    // Equal contents share one entry whatever name was asked for, so the returned path may carry
    // another caller's name or extension. Pending entries are searched as well, so a sample used
    // twice before a commit is stored once.
    for (auto* store : { &committed, &pending })
        for (auto& [path, stored] : *store)
            if (stored == bytes)
                return path;

    const auto name = nameIn.isEmpty() ? juce::String ("sound") : nameIn;
    auto path = "samples/" + name + "." + extension;
    // Different bytes under a taken name get a number, starting at 2: a second "kick" with
    // extension wav becomes "samples/kick 2.wav", a third "samples/kick 3.wav".
    for (int n = 2; usedPaths.count (path) != 0; ++n)
        path = "samples/" + name + " " + juce::String (n) + "." + extension;

    usedPaths.insert (path);
    pending[path] = bytes;
    return path;
}

// Hands the pending samples to the zip builder and keeps them as committed, so later samples can
// still be matched against them. After this, withdraw no longer reaches them.
void SampleArchive::commit()
{
    const auto now = juce::Time::getCurrentTime();
    for (auto& [path, bytes] : pending)
    {
        const auto extension = path.fromLastOccurrenceOf (".", false, false);
        // Uncompressed audio is deflated at level 6. Other formats are stored as they are, since
        // formats such as flac, ogg and mp3 are already compressed and deflating them gains
        // little.
        const int level = (extension == "wav" || extension == "aiff") ? 6 : 0;
        // The builder owns the stream and reads it only when the zip is written. The stream
        // therefore keeps its own copy of the bytes (true), as the pending entry is gone by then.
        builder.addEntry (new juce::MemoryInputStream (bytes, true), level, path, now);
        committed[path] = bytes;
    }
    pending.clear();
}

// Drops what was added since the last commit and frees its names for reuse. Tokens already made
// from those paths no longer lead to a sample, so they have to be discarded with it.
void SampleArchive::withdraw()
{
    for (auto& entry : pending)
        usedPaths.erase (entry.first);
    pending.clear();
}

// Pending samples are found as well, so a token can be resolved before its commit. On false, bytes
// is left as it was.
bool SampleArchive::findSample (const juce::String& path, juce::MemoryBlock& bytes) const
{
    for (auto* store : { &committed, &pending })
    {
        auto it = store->find (path);
        if (it != store->end())
        {
            bytes = it->second;
            return true;
        }
    }
    return false;
}

//==============================================================================
StateSampleContext::StateSampleContext (SampleArchive& a, int moduleId, const juce::String& type)
    : archive (&a), moduleType (type)
{
    // The prefix leads every sample name of this module. Id 3 with type "plugin.foo.bar" loses the
    // first 7 characters, has its dots replaced and gives "3_foo_bar".
    auto t = type.startsWith ("plugin.") ? type.substring (7) : type;
    namePrefix = juce::String (moduleId) + "_" + sanitizeSampleLabel (t.replaceCharacter ('.', '_'));
}

juce::String StateSampleContext::addSample (const juce::MemoryBlock& bytes, const juce::String& label,
                                            const juce::String& extension)
{
    auto name = namePrefix;
    // A label with nothing usable left in it adds no underscore, so the name is then the prefix
    // alone.
    const auto cleaned = sanitizeSampleLabel (label);
    if (cleaned.isNotEmpty())
        name << "_" << cleaned;
    return archive->addSample (bytes, name, extension);
}

// The count in the token is the file's size in bytes; for the float type it is the number of
// values.
juce::String StateSampleContext::storeRawFile (const juce::MemoryBlock& bytes, Base64Kind kind,
                                               const juce::String& label, const juce::String& extension)
{
    return makeFileToken ("file", kind, (juce::int64) bytes.getSize(), addSample (bytes, label, extension));
}

// Wraps raw 32-bit floats in a mono float WAV, so they can be opened as a sound. The 44100 only
// fills the header field: fetchFileToken reads values by index and never looks at the rate.
juce::String StateSampleContext::storeFloatWave (const juce::MemoryBlock& floats, Base64Kind kind,
                                                 const juce::String& label)
{
    // Whole floats only: 10 bytes give a count of 2, and the last 2 bytes are not stored.
    const auto count = (juce::int64) (floats.getSize() / 4);
    auto wav = writeWavBytes ({ floats.getData() }, count, 32, true, 44100);
    // writeWavBytes gives nothing when the data does not fit a WAV's 32-bit sizes. The empty
    // string then means that no token was made and no sample added.
    if (wav.isEmpty())
        return {};
    return makeFileToken ("f32", kind, count, addSample (wav, label, "wav"));
}

//==============================================================================
juce::String makeFileToken (const juce::String& type, Base64Kind kind, juce::int64 count, const juce::String& path)
{
    // For example "brim-file:f32:mb:n=1024:samples/3_foo.wav". The path comes last because
    // parseFileToken takes everything after the count's colon, so a path may contain colons but a
    // type may not.
    return "brim-file:" + type + ":" + getBase64KindName (kind) + ":n=" + juce::String (count) + ":" + path;
}

namespace
{
// A leading run of decimal digits, saturated at 2^62 so later arithmetic stays in range.
juce::int64 readDecimal (const juce::String& text)
{
    constexpr juce::int64 cap = (juce::int64) 1 << 62;
    juce::int64 v = 0;
    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto c = *p;
        if (c < '0' || c > '9')
            break;
        // Comparing with cap / 10 before multiplying keeps v * 10 from overflowing. Text that does
        // not start with a digit, "-5" included, gives 0.
        v = v > cap / 10 ? cap : juce::jmin (cap, v * 10 + (c - '0'));
    }
    return v;
}
} // namespace

// Splits the text field by field, cutting each from the front of rest. The token is filled along
// the way, so its fields mean nothing when this returns false.
bool parseFileToken (const juce::String& text, FileToken& token)
{
    if (! text.startsWith ("brim-file:"))
        return false;

    auto rest = text.substring (10);
    const int typeEnd = rest.indexOfChar (':');
    token.type = typeEnd < 0 ? rest : rest.substring (0, typeEnd);
    // Without a further colon rest becomes empty, and the test for "n=" below then rejects the
    // text.
    rest = typeEnd < 0 ? juce::String() : rest.substring (typeEnd + 1);

    const int kindEnd = rest.indexOfChar (':');
    token.kind = getBase64KindFromName (kindEnd < 0 ? rest : rest.substring (0, kindEnd));
    rest = kindEnd < 0 ? juce::String() : rest.substring (kindEnd + 1);

    if (! rest.startsWith ("n="))
        return false;

    rest = rest.substring (2);
    const int countEnd = rest.indexOfChar (':');
    // A count without digits reads as 0 and is accepted; only an empty type or path fails at the
    // end.
    token.count = readDecimal (countEnd < 0 ? rest : rest.substring (0, countEnd));
    token.path = countEnd < 0 ? juce::String() : rest.substring (countEnd + 1);
    return token.type.isNotEmpty() && token.path.isNotEmpty();
}

//==============================================================================
namespace
{
struct BudgetState
{
    TokenBudget* current = nullptr;
};

// Each thread has its own chain of budgets, so work handed to another thread is not charged to the
// budget opened here.
thread_local BudgetState budgetState;
} // namespace

// Becomes the innermost budget of this thread and remembers the one it covers, which the
// destructor puts back.
TokenBudget::TokenBudget (juce::int64 bytes) : remaining (bytes), previous (budgetState.current)
{
    budgetState.current = this;
}

TokenBudget::~TokenBudget() { budgetState.current = previous; }

// Takes the bytes from every open budget or from none. With budgets of 100 outside and 60 inside,
// charging 50 leaves 50 and 10; a further 20 is refused and both stay as they are. Charges are not
// given back when the memory is freed. Without a budget each call is only held against
// maxStateBytes on its own, and nothing adds up.
bool TokenBudget::charge (juce::int64 bytes)
{
    auto* innermost = budgetState.current;
    if (innermost == nullptr)
        return bytes >= 0 && bytes <= getPatchLimits().maxStateBytes;

    // Every enclosing scope pays: one state's budget sits inside the budget
    // of the whole load.
    bool fits = bytes >= 0;
    // All budgets are checked before any is reduced, so a refusal by an outer one leaves the inner
    // ones unreduced.
    for (auto* b = innermost; b != nullptr && fits; b = b->previous)
        fits = bytes <= b->remaining;
    if (! fits)
    {
        // The mark goes to the innermost budget even when an outer one refused, and that is the
        // one wasExceeded looks at.
        innermost->exceeded = true;
        return false;
    }
    for (auto* b = innermost; b != nullptr; b = b->previous)
        b->remaining -= bytes;
    return true;
}

// Asks without charging and without marking a refusal. Outside any budget every amount that is not
// negative fits, whereas charge still applies maxStateBytes there.
bool TokenBudget::wouldFit (juce::int64 bytes)
{
    for (auto* b = budgetState.current; b != nullptr; b = b->previous)
        if (bytes > b->remaining)
            return false;
    return bytes >= 0;
}

bool TokenBudget::isActive() { return budgetState.current != nullptr; }

// The counter is passed as a pointer to member, so one loop serves both counts. Every open scope
// is raised, so an outer budget ends with the total of the scopes inside it.
void TokenBudget::countInEveryScope (int TokenBudget::*counter)
{
    for (auto* b = budgetState.current; b != nullptr; b = b->previous)
        ++(b->*counter);
}

// Gives 0 when no budget is open, as nothing was counted then.
int TokenBudget::innermostCount (int TokenBudget::*counter)
{
    auto* b = budgetState.current;
    return b != nullptr ? b->*counter : 0;
}

void TokenBudget::noteMissingFile() { countInEveryScope (&TokenBudget::missingFiles); }
int TokenBudget::getMissingFiles() { return innermostCount (&TokenBudget::missingFiles); }
void TokenBudget::noteUnreadableFile() { countInEveryScope (&TokenBudget::unreadableFiles); }
int TokenBudget::getUnreadableFiles() { return innermostCount (&TokenBudget::unreadableFiles); }

juce::int64 TokenBudget::heapBytesInUse()
{
#if BRIMVALE_SANITIZED_HEAP
    return (juce::int64) (__sanitizer_get_current_allocated_bytes() + brimvale::mappedZerosInUse());
#elif defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 33))
    // mallinfo2 came with glibc 2.33, hence the version test; its fields are size_t, where the
    // older mallinfo wraps at int. In use are the bytes handed out from the arenas (uordblks) and
    // the separately mapped blocks (hblkhd).
    const auto info = mallinfo2();
    return (juce::int64) (info.uordblks + info.hblkhd + brimvale::mappedZerosInUse());
#else
    // Here 0 means that the figure is not known, not that the heap is empty.
    return 0;
#endif
}

// The mark is never cleared within a scope, so it tells of any refusal since the innermost budget
// opened.
bool TokenBudget::wasExceeded()
{
    auto* b = budgetState.current;
    return b != nullptr && b->exceeded;
}

namespace
{
thread_local DecodedAudioScope* decodedAudioScope = nullptr;

juce::MemoryBlock loadTokenFile (const FileToken& token, const PatchEntryLoader& loader, bool& found)
{
    juce::MemoryBlock file;
    // No loader, a loader that fails and an empty file all count as not found.
    found = loader && loader (token.path, file) && ! file.isEmpty();
    return file;
}

// The audio behind a sample token, fetched and decoded once per scope.
DecodedAudioScope::File tokenAudio (const FileToken& token, const PatchEntryLoader& loader)
{
    // A kept result is neither charged nor noted again, so within one scope a missing file named
    // by ten tokens counts once.
    if (auto* kept = DecodedAudioScope::find (token.path))
        return *kept;
    DecodedAudioScope::File f;
    const auto bytes = loadTokenFile (token, loader, f.found);
    if (! f.found)
    {
        TokenBudget::noteMissingFile();
    }
    else
    {
        // Found but not read: it plays as a missing file does, and is told.
        f.audio = readAudioChannels (bytes);
        // Null audio also comes from a refused charge, which says nothing about the file. Once the
        // budget was exceeded, it is therefore not counted as unreadable.
        if (f.audio == nullptr && ! TokenBudget::wasExceeded())
            TokenBudget::noteUnreadableFile();
    }
    // Failures are kept too, which spares a second fetch. Without an open scope nothing is kept,
    // and each token loads and decodes its file again.
    DecodedAudioScope::keep (token.path, f);
    return f;
}
} // namespace

DecodedAudioScope::DecodedAudioScope() : previous (decodedAudioScope) { decodedAudioScope = this; }

DecodedAudioScope::~DecodedAudioScope() { decodedAudioScope = previous; }

// Looks in the innermost scope only. The pointer leads into that scope's map, so copy the result
// before the scope ends or the path is kept again.
const DecodedAudioScope::File* DecodedAudioScope::find (const juce::String& path)
{
    if (decodedAudioScope == nullptr)
        return nullptr;
    const auto it = decodedAudioScope->files.find (path);
    return it != decodedAudioScope->files.end() ? &it->second : nullptr;
}

void DecodedAudioScope::keep (const juce::String& path, File file)
{
    if (decodedAudioScope != nullptr)
        decodedAudioScope->files[path] = std::move (file);
}

namespace
{
thread_local SilenceScope* silenceScope = nullptr;

// Float tokens may carry a start position, as in "f32@4096"; short ones may carry a channel, as in
// "i16.1".
bool isFloatToken (const FileToken& token) { return token.type == "f32" || token.type.startsWith ("f32@"); }
bool isShortToken (const FileToken& token) { return token.type.startsWith ("i16"); }

// Always the stated count (up to 2^30 values): zeros where the audio ends or is missing.
juce::int64 tokenValueCount (const FileToken& token)
{
    return juce::jlimit ((juce::int64) 0, (juce::int64) 1 << 30, token.count);
}

// The first sample to take: 4096 for "f32@4096", 0 for plain "f32" and for every other type.
juce::int64 tokenOffset (const FileToken& token)
{
    if (isFloatToken (token) && token.type.containsChar ('@'))
        return juce::jmax ((juce::int64) 0, readDecimal (token.type.fromFirstOccurrenceOf ("@", false, false)));
    return 0;
}

// Zeros the system gives only when touched; empty when memory runs out.
juce::MemoryBlock untouchedZeros (juce::int64 bytes)
{
    juce::MemoryBlock out;
    try
    {
        out.setSize ((size_t) bytes, true);
    }
    catch (const std::bad_alloc&)
    {
        return {};
    }
    return out;
}
} // namespace

namespace
{
// The text encodeBase64 gives for `bytes` zero bytes, written straight into
// the text (every six bits are zero, so every character is the alphabet's
// first), without the zeros themselves or a second copy of the text.
juce::String silentBase64 (juce::int64 bytes, Base64Kind kind)
{
    juce::String text;
    size_t characters = 0, padding = 0;
    if (kind == Base64Kind::memoryBlock)
    {
        // As MemoryBlock::toBase64Encoding writes it: the size, a dot, six bits a character.
        text = juce::String ((unsigned int) bytes) + ".";
        // Six bits a character, rounded up: 4 bytes are 32 bits and need 6 characters, so the text
        // is "4." and six more dots.
        characters = (size_t) ((bytes * 8 + 5) / 6);
    }
    else
    {
        // Whole groups of four characters: 4 bytes give (4 + 2) / 3 * 4 = 8 characters, of which 3
        // - 4 % 3 = 2 are padding, so "AAAAAA==".
        characters = (size_t) ((bytes + 2) / 3 * 4);
        padding = bytes % 3 == 0 ? 0 : (size_t) (3 - bytes % 3);
    }
    const auto start = (size_t) text.getNumBytesAsUTF8();
    // Must come before the address is taken, since it may move the text. The extra byte holds the
    // terminator that the raw writes below have to set themselves.
    text.preallocateBytes (start + characters + 1);
    auto* d = text.getCharPointer().getAddress() + start;
    std::memset (d, kind == Base64Kind::memoryBlock ? '.' : 'A', characters - padding);
    std::memset (d + characters - padding, '=', padding);
    d[characters] = 0;
    return text;
}
} // namespace

SilenceScope::SilenceScope() : previous (silenceScope) { silenceScope = this; }

SilenceScope::~SilenceScope() { silenceScope = previous; }

namespace
{
// Lists shorter than this are decoded again each time.
constexpr size_t longListBytes = 1 << 16;
} // namespace

// Gives back the text kept for the same source; an empty kept source means that nothing is held.
// On false, text is unchanged.
bool SilenceScope::findDecodedList (const juce::String& source, juce::String& text)
{
    if (silenceScope == nullptr || silenceScope->lastListSource.isEmpty()
        || ! brimvale::sameText (source, silenceScope->lastListSource))
        return false;
    text = silenceScope->lastListText;
    return true;
}

void SilenceScope::keepDecodedList (const juce::String& source, const juce::String& text)
{
    if (silenceScope == nullptr)
        return;
    // Only the last list is held, and a short one replaces it with nothing, so a long list
    // followed by a short one has to be decoded again.
    const bool isLong = brimvale::utf8Length (source) >= longListBytes;
    silenceScope->lastListSource = isLong ? source : juce::String();
    silenceScope->lastListText = isLong ? text : juce::String();
}

// Answers tokens whose values are all zero without building the zeros first. True means that text
// is settled; false means that the token is of another type or has audio in reach, and its values
// must come from fetchFileToken.
bool fetchSilentTokenText (const FileToken& token, const PatchEntryLoader& loader, juce::String& text)
{
    const bool floats = isFloatToken (token);
    if (! floats && ! isShortToken (token))
        return false;
    const auto audio = tokenAudio (token, loader).audio;
    // Silent when there is no audio or the start lies at or past its end. The samples themselves
    // are not looked at, so a file of recorded zeros is not taken for silence.
    if (audio != nullptr && audio->getNumChannels() > 0 && tokenOffset (token) < audio->getNumSamples())
        return false;

    const auto bytes = tokenValueCount (token) * (floats ? 4 : 2);
    // The text depends on size and kind alone, so the path is left out: 1024 floats and 2048
    // shorts are both 4096 bytes and share one text.
    const std::pair<juce::int64, int> key { bytes, (int) token.kind };
    if (silenceScope != nullptr && silenceScope->lastKey == key)
    {
        // A repeat is not charged, as a juce::String copy shares the characters already paid for.
        text = silenceScope->lastText;
        return true;
    }
    if (silenceScope != nullptr)
    {
        // Lets go of the old text before the next is built, so the scope does not hold two long
        // ones at once. A size of -1 matches no token, which also keeps the slot empty if the
        // charge below is refused.
        silenceScope->lastKey = { -1, 0 };
        silenceScope->lastText.clear();
    }

    // What stays is the text, about four characters for three bytes.
    if (! TokenBudget::charge ((bytes + 2) / 3 * 4 + 16))
    {
        // Still true: the empty text is the answer, and the caller should not go on to build the
        // same values another way.
        text.clear();
        return true;
    }
    text = silentBase64 (bytes, token.kind);
    if (silenceScope != nullptr)
    {
        silenceScope->lastKey = key;
        silenceScope->lastText = text;
    }
    return true;
}

// Gives a "file" token's bytes as stored, and for sample tokens exactly the stated count of
// little-endian values. An empty block means a refused charge, no memory, a count of 0, an unknown
// type or, for whole files, a file that was not found.
juce::MemoryBlock fetchFileToken (const FileToken& token, const PatchEntryLoader& loader)
{
    const bool floats = isFloatToken (token);
    const bool shorts = isShortToken (token);
    if (! floats && ! shorts)
    {
        bool found = false;
        auto file = loadTokenFile (token, loader, found);
        // Whole files do not pass through the decoded audio scope, so every token that misses its
        // file is counted.
        if (! found)
            TokenBudget::noteMissingFile();
        if (token.type != "file" || ! found || ! TokenBudget::charge ((juce::int64) file.getSize()))
            return {};
        return file;
    }

    const auto count = tokenValueCount (token);
    // Decoding has its own charge inside readAudioChannels; the one below pays for the values
    // handed out. Audio that could not be had does not stop the token, which then comes out as
    // zeros.
    const auto audio = tokenAudio (token, loader).audio;
    if (! TokenBudget::charge (count * (floats ? 4 : 2)))
        return {};

    int channel = 0;
    const auto offset = tokenOffset (token);
    // Capped so that the 64-bit number fits an int; the real channel limit is applied where the
    // samples are picked.
    if (shorts && token.type.containsChar ('.'))
        channel = (int) juce::jmin ((juce::int64) 1024, readDecimal (token.type.fromFirstOccurrenceOf (".", false, false)));

    const float* samples = nullptr;
    juce::int64 written = 0;
    if (audio != nullptr && audio->getNumChannels() > 0)
    {
        // The channel is held to those the audio has, so "i16.1" on a mono file reads channel 0.
        // Holding the offset to the sample count keeps the pointer within the buffer or just past
        // its end.
        samples = audio->getReadPointer (juce::jlimit (0, audio->getNumChannels() - 1, channel)) + juce::jmin (offset, (juce::int64) audio->getNumSamples());
        // With 600 samples, an offset of 100 and a count of 1000, 500 values are copied and 500
        // stay zero. An offset past the end makes the difference negative, which becomes 0.
        written = juce::jlimit ((juce::int64) 0, count, audio->getNumSamples() - offset);
    }

    auto out = untouchedZeros (count * (floats ? 4 : 2));
    // An empty block is right for a count of 0; for a larger count it means that memory ran out.
    if (count > 0 && out.isEmpty())
        return {};
    // Only the audio is written; the silence after it stays untouched.
    if (floats)
    {
        auto* dest = static_cast<char*> (out.getData());
        for (juce::int64 i = 0; i < written; ++i)
        {
            const float v = samples[i];
            juce::uint32 bits;
            std::memcpy (&bits, &v, 4);
            // The values are little-endian on every machine, so the bits are swapped on a
            // big-endian one. Copying through an integer keeps the exact bit pattern.
            bits = juce::ByteOrder::swapIfBigEndian (bits);
            std::memcpy (dest + i * 4, &bits, 4);
        }
        return out;
    }

    auto* dest = static_cast<unsigned char*> (out.getData());
    for (juce::int64 i = 0; i < written; ++i)
    {
        const double x = (double) samples[i];
        // 0.5 becomes 16384, while 1.0 becomes 32768 and is held to 32767 below. NaN and
        // infinities become 0 here, since converting a NaN to an integer is undefined.
        const double scaled = std::isfinite (x) ? std::nearbyint (x * 32768.0) : 0.0;
        const auto v = (juce::int16) juce::jlimit (-32768.0, 32767.0, scaled);
        const auto u = (juce::uint16) v;
        dest[i * 2] = (unsigned char) (u & 0xff);
        dest[i * 2 + 1] = (unsigned char) (u >> 8);
    }
    return out;
}

//==============================================================================
juce::String sanitizeSampleLabel (const juce::String& text)
{
    auto s = juce::File::createLegalFileName (text).removeCharacters (":\"\\/").trim();
    // One pass only halves a run of spaces, four becoming two, so it repeats until no pair is
    // left.
    while (s.contains ("  "))
        s = s.replace ("  ", " ");
    // Trimmed again because the cut at 60 characters may fall just after a space. The result can
    // be empty, which callers have to expect.
    return s.substring (0, 60).trim();
}

// Tells the file extension from the leading bytes, or gives an empty string. An mp3 is known only
// by its ID3 tag, so one that starts directly with audio frames is not recognised.
juce::String sniffAudioFormat (const void* data, size_t n)
{
    const auto* b = static_cast<const char*> (data);
    // Checks the length before comparing, so no tag is looked for past the end of the data.
    auto is = [b, n] (size_t offset, const char* tag) {
        const auto len = std::strlen (tag);
        return n >= offset + len && std::memcmp (b + offset, tag, len) == 0;
    };

    if (n > 3)
    {
        if (is (0, "RIFF") && n > 11 && is (8, "WAVE"))
            return "wav";
        if (is (0, "RF64") || is (0, "BW64"))
            return "wav";
        if (is (0, "FORM") && n > 11 && (is (8, "AIFF") || is (8, "AIFC")))
            return "aiff";
        if (is (0, "fLaC"))
            return "flac";
        if (is (0, "OggS"))
            return "ogg";
    }
    if (n >= 3 && is (0, "ID3"))
        return "mp3";
    return {};
}

// Takes one pointer per channel, each to frames * bitsPerSample / 8 bytes, and interleaves them.
// Sample bytes are copied unchanged, so they must already be in WAV's little-endian form.
juce::MemoryBlock writeWavBytes (const std::vector<const void*>& channels, juce::int64 frames, int bitsPerSample,
                                 bool isFloat, int sampleRate)
{
    const int numChannels = (int) channels.size();
    const int bytesPerSample = bitsPerSample / 8;
    const int blockAlign = numChannels * bytesPerSample;
    const auto dataBytes = frames * blockAlign;
    // The header is 44 bytes and its sizes are 32-bit, so larger data is refused here. The casts
    // below rely on that.
    if (numChannels <= 0 || bytesPerSample <= 0 || frames < 0 || dataBytes + 44 > (juce::int64) 0xffffffffu)
        return {};

    juce::MemoryBlock out;
    juce::MemoryOutputStream s (out, false);
    s.write ("RIFF", 4);
    // The RIFF size leaves out its own first 8 bytes: 44 - 8 = 36 on top of the data.
    s.writeInt ((int) (juce::uint32) (dataBytes + 36));
    s.write ("WAVEfmt ", 8);
    s.writeInt (16);
    // Format tag 3 is IEEE float, 1 is integer PCM.
    s.writeShort ((short) (isFloat ? 3 : 1));
    s.writeShort ((short) numChannels);
    s.writeInt (sampleRate);
    s.writeInt (sampleRate * blockAlign);
    s.writeShort ((short) blockAlign);
    s.writeShort ((short) bitsPerSample);
    s.write ("data", 4);
    s.writeInt ((int) (juce::uint32) dataBytes);
    s.preallocate ((size_t) (dataBytes + 44));
    for (juce::int64 f = 0; f < frames; ++f)
        for (auto* c : channels)
            s.write (static_cast<const char*> (c) + f * bytesPerSample, (size_t) bytesPerSample);
    // The stream grows its block ahead of need; flushing trims it to the bytes written, so the
    // returned size is the file's size.
    s.flush();
    return out;
}

// Walks the chunk list and gives the number of bytes, from the current position, that lie before a
// chunk claiming more than is left. Anything but a WAVE file gives the full length. The position
// is put back before returning.
juce::int64 readableWaveBytes (juce::InputStream& stream)
{
    const auto start = stream.getPosition();
    const auto total = stream.getTotalLength() - start;
    auto readable = total;
    char head[12];
    if (total >= 12 && stream.read (head, 12) == 12
        && (std::memcmp (head, "RIFF", 4) == 0 || std::memcmp (head, "RF64", 4) == 0 || std::memcmp (head, "BW64", 4) == 0)
        && std::memcmp (head + 8, "WAVE", 4) == 0)
    {
        juce::int64 position = 12;
        // Enough for any real file's chunk list, and a bound on the walk.
        for (int chunk = 0; chunk < 4096 && position + 8 <= total; ++chunk)
        {
            char id[4];
            if (stream.read (id, 4) != 4)
                break;
            const auto size = (juce::int64) (juce::uint32) stream.readInt();
            if (std::memcmp (id, "data", 4) == 0 && (size == 0xffffffff || size > total - position - 8))
                break; // the 64-bit forms give the sound's length elsewhere; a cut-off sound is bounded by its reader
            if (size > total - position - 8)
            {
                // In a 160-byte file whose sound ends at 144, a last chunk claiming 500 bytes
                // exceeds the 160 - 144 - 8 = 8 left, so 144 bytes are readable.
                readable = position;
                break;
            }
            // Chunks are padded to an even length: one of 5 bytes takes 8 + 5 + 1 = 14.
            position += 8 + size + (size & 1);
            if (! stream.setPosition (start + position))
                break;
        }
    }
    stream.setPosition (start);
    return readable;
}

size_t readableWaveBytes (const void* data, size_t size)
{
    if (data == nullptr || size == 0)
        return size;
    juce::MemoryInputStream stream (data, size, false);
    return (size_t) readableWaveBytes (stream);
}

const char* const waveCutShortMessage = "The file was cut short (a part of it claims more bytes than the file holds); "
                                        "its sound before that part was read.";

void noteWaveCutShort()
{
    StateNoteScope::note ("holds a WAV file that was cut short (a part of it claims more bytes than the file "
                          "holds); its sound before that part was read.");
}

juce::AudioFormatManager& soundFileFormats()
{
    // Built on first use, which C++ guards against several threads arriving at once, and then
    // shared: a format registered by one caller is there for all.
    static const std::unique_ptr<juce::AudioFormatManager> formats = [] {
        auto f = std::make_unique<juce::AudioFormatManager>();
        f->registerBasicFormats();
#if JUCE_USE_MP3AUDIOFORMAT
        if (f->findFormatForFileExtension ("mp3") == nullptr)
            f->registerFormat (new juce::MP3AudioFormat(), false);
#endif
        return f;
    }();
    return *formats;
}

namespace
{
// The stream info follows "fLaC" and its block header; its 36-bit sample
// count takes the low nibble of byte 21 and bytes 22 to 25 of the file.
constexpr int flacLengthStart = 21, flacLengthEnd = 26;

// Passes a FLAC file through but blanks the stated sample count as it is read. Zero means unknown
// in that format, so a decoder cannot rely on a false figure. It works on absolute positions, so
// reads of any size and after any seek are covered, provided the file starts at position 0 of the
// source.
class FlacLengthClearingStream final : public juce::InputStream
{
public:
    explicit FlacLengthClearingStream (std::unique_ptr<juce::InputStream> s) : source (std::move (s)) {}

    juce::int64 getTotalLength() override { return source->getTotalLength(); }
    bool isExhausted() override { return source->isExhausted(); }
    juce::int64 getPosition() override { return source->getPosition(); }
    bool setPosition (juce::int64 p) override { return source->setPosition (p); }

    int read (void* dest, int numBytes) override
    {
        // Taken before the read, which moves the position.
        const auto start = source->getPosition();
        const int n = source->read (dest, numBytes);
        auto* bytes = static_cast<unsigned char*> (dest);
        // Touches only the part of this read that overlaps the count. Eight bytes read from
        // position 18 have indices 3 to 7 altered. The high nibble of byte 21 stays, as it belongs
        // to the bits per sample. A read that returns nothing leaves the loop empty.
        for (juce::int64 at = juce::jmax (start, (juce::int64) flacLengthStart);
             at < juce::jmin (start + n, (juce::int64) flacLengthEnd); ++at)
            bytes[at - start] = at == flacLengthStart ? (unsigned char) (bytes[at - start] & 0xf0) : 0;
        return n;
    }

private:
    std::unique_ptr<juce::InputStream> source;
};
} // namespace

std::unique_ptr<juce::InputStream> withoutStatedFlacLength (std::unique_ptr<juce::InputStream> source)
{
    if (source == nullptr)
        return source;
    const auto start = source->getPosition();
    char head[5] {};
    // The five bytes are the mark and the first block's header, whose top bit only says whether it
    // is the last block and is masked off. A stream not at position 0 is passed on unwrapped,
    // since the wrapper's offsets would not match.
    const bool flac = start == 0 && source->read (head, 5) == 5 && std::memcmp (head, "fLaC", 4) == 0
                      && (head[4] & 0x7f) == 0; // the first block is the stream info
    source->setPosition (start);
    if (! flac)
        return source;
    return std::make_unique<FlacLengthClearingStream> (std::move (source));
}

namespace
{
// Shared by the createSoundFileReader forms. cutShort tells that a chunk overran the file even
// when no reader could be made, so a caller can give that as the reason.
std::unique_ptr<juce::AudioFormatReader> openSoundFileReader (std::unique_ptr<juce::InputStream> stream, bool& cutShort,
                                                              juce::AudioFormatManager& formats)
{
    cutShort = false;
    if (stream == nullptr)
        return {};
    // A WAVE file whose chunk claims more than the file holds (a trailing
    // chunk cut by an interrupted copy) is read up to that chunk.
    const auto start = stream->getPosition();
    // Measured before the stream is wrapped or handed on, as the format manager takes ownership of
    // it.
    const auto readable = readableWaveBytes (*stream);
    cutShort = readable < stream->getTotalLength() - start;
    if (cutShort)
        stream = std::make_unique<juce::SubregionStream> (stream.release(), start, readable, true);
    std::unique_ptr<juce::AudioFormatReader> reader (
        formats.createReaderFor (withoutStatedFlacLength (std::move (stream))));
    // Noted only when some sound was left to read; otherwise the note's claim that the sound
    // before the cut was read would be false.
    if (cutShort && reader != nullptr && reader->lengthInSamples > 0)
        noteWaveCutShort();
    return reader;
}

} // namespace

std::unique_ptr<juce::AudioFormatReader> createSoundFileReader (std::unique_ptr<juce::InputStream> stream, bool& cutShort,
                                                                juce::AudioFormatManager& formats)
{
    auto reader = openSoundFileReader (std::move (stream), cutShort, formats);
    if (cutShort && reader != nullptr && reader->lengthInSamples <= 0)
        reader.reset(); // the lying chunk lies before the sound: nothing is readable
    return reader;
}

std::unique_ptr<juce::AudioFormatReader> createSoundFileReader (std::unique_ptr<juce::InputStream> stream, bool& cutShort)
{
    return createSoundFileReader (std::move (stream), cutShort, soundFileFormats());
}

// Unlike the forms with cutShort, this can return a reader of zero length, so callers must check
// lengthInSamples; plausibleAudioFrames gives 0 for it.
std::unique_ptr<juce::AudioFormatReader> createSoundFileReader (std::unique_ptr<juce::InputStream> stream)
{
    bool cutShort = false;
    return openSoundFileReader (std::move (stream), cutShort, soundFileFormats());
}

std::unique_ptr<juce::AudioFormatReader> createSoundFileReader (const void* data, size_t size)
{
    if (data == nullptr || size == 0)
        return {};
    // The stream reads the caller's memory without copying it, so data must outlive the reader.
    return createSoundFileReader (std::make_unique<juce::MemoryInputStream> (data, size, false));
}

// Says how many frames to decode, so that a header's claim cannot decide the size of the
// allocation. A result of 0 means that nothing should be read.
juce::int64 plausibleAudioFrames (const juce::AudioFormatReader& reader, size_t numBytes, int channelsDecoded)
{
    if (reader.lengthInSamples <= 0 || reader.numChannels <= 0 || reader.numChannels > 64)
        return 0;

    const auto& limits = getPatchLimits();
    auto frames = reader.lengthInSamples;
    const auto name = reader.getFormatName();
    if (name.containsIgnoreCase ("WAV") || name.containsIgnoreCase ("AIFF"))
    {
        // Uncompressed: the frames must fit in the bytes present (a file cut
        // short holds no more).
        const auto bytesPerFrame = (juce::int64) reader.numChannels * juce::jmax (1, (int) reader.bitsPerSample / 8);
        // A stereo 16-bit file takes 4 bytes a frame, so 4000 bytes hold at most 1000 frames
        // whatever the header says. The header's own bytes are counted in, so this is an upper
        // bound.
        frames = juce::jmin (frames, (juce::int64) numBytes / bytesPerFrame);
    }
    // Kept before the limits apply, so the note below tells only of sound cut by a limit and not
    // of frames the file never had.
    const auto present = frames;

    frames = juce::jmin (frames, limits.maxAudioFrames);
    // Compressed: generous, but far below what a forged header can claim.
    if (! (name.containsIgnoreCase ("WAV") || name.containsIgnoreCase ("AIFF")))
        frames = juce::jmin (frames, (juce::int64) numBytes * limits.maxCompressedFramesPerByte);
    // With no channel number given, all of the file's channels count towards the limit on values.
    const auto decoded = (juce::int64) (channelsDecoded > 0 ? juce::jmin (channelsDecoded, (int) reader.numChannels)
                                                             : (int) reader.numChannels);
    // The limit is on frames times channels: if it were 1000 values, a stereo file would keep 500
    // frames.
    if (frames * decoded > limits.maxAudioValues)
        frames = limits.maxAudioValues / decoded;

    if (frames < present)
        StateNoteScope::note ("holds more sound than is read of one file: it was cut after " + juce::String (frames)
                              + " of its " + juce::String (present) + " frames.");
    return frames;
}

// Decodes every channel in full, so bytes is no longer needed afterwards. Null stands for empty or
// unreadable data, no frames, or a refused charge; wasExceeded helps to tell the last apart.
std::shared_ptr<const juce::AudioBuffer<float>> readAudioChannels (const juce::MemoryBlock& bytes)
{
    if (bytes.isEmpty())
        return {};

    auto reader = createSoundFileReader (bytes.getData(), bytes.getSize());
    if (reader == nullptr)
        return {};

    const auto frames = plausibleAudioFrames (*reader, bytes.getSize());
    if (frames < 1 || reader->numChannels < 1)
        return {};

    const int numChannels = (int) reader->numChannels;
    // Decoding is charged too, so that many tokens naming one large file stay bounded.
    if (! TokenBudget::charge (frames * numChannels * 4))
        return {};
    auto buffer = std::make_shared<juce::AudioBuffer<float>> (numChannels, (int) frames);
    // Cleared first, so that frames the reader fails to deliver are silence and not leftover
    // memory.
    buffer->clear();
    reader->read (buffer->getArrayOfWritePointers(), numChannels, 0, (int) frames);
    return buffer;
}

bool readAudioChannel (const juce::MemoryBlock& bytes, int channel, std::vector<float>& samples)
{
    samples.clear();
    const auto buffer = readAudioChannels (bytes);
    if (buffer == nullptr)
        return false;
    // A channel the file does not have falls back to the nearest one: asking a mono file for
    // channel 1 gives channel 0.
    const int wanted = juce::jlimit (0, buffer->getNumChannels() - 1, channel);
    samples.assign (buffer->getReadPointer (wanted), buffer->getReadPointer (wanted) + buffer->getNumSamples());
    return true;
}
