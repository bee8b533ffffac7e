/*
 * Swaps long Base64 strings and number lists inside a plug-in's saved state for short tokens, and
 * puts the data back when the state is read. Encoding JSON first scans the text into a flat list
 * of key/value records, then collects replacements keyed by the position of a value's opening
 * quote, and at the end splices them into the text in one pass. XML is edited in place instead,
 * element by element, with the nearest name above handed down for labels. Audio goes to the
 * StateSampleContext, which yields the path or token; decoding passes tokens to decodeStateText
 * with the caller's loader. A separate count of file tokens reads a state without decoding it.
 * Positions refer to the unedited text, so a scan and the splice that uses it must work on the
 * same string.
 */
#include "engine/BlobExtraction.h"
#include "engine/ModuleState.h"
#include "engine/NumberList.h"
#include "engine/PatchFiles.h"
#include "engine/StateText.h"
#include "engine/XmlAttributes.h"

#include <charconv>
#include <cmath>
#include <functional>
#include <map>
#include <string_view>

namespace
{
bool isJsonSpace (char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// Position of the quote closing a string whose content starts at `from`, or
// npos; the character after a backslash is stepped over, never read past the end.
size_t findClosingQuote (const std::string& s, size_t from)
{
    for (size_t i = from; i < s.size();)
    {
        // For the content a\"b followed by its closing quote, the backslash at 1 moves the index
        // to 3, so the quote at 2 is passed over and 4 is returned.
        if (s[i] == '\\')
        {
            i += 2;
            continue;
        }
        if (s[i] == '"')
            return i;
        ++i;
    }
    return std::string::npos;
}

// Where a JSON key that opens at `pos` (a quote) ends and its value begins.
struct KeyPlace
{
    enum class Kind
    {
        key,     // close is the key's closing quote, value its value's first character
        notKey,  // a string with no colon after it: go on past close
        textEnds // the text ends before a value
    };
    // Starts as textEnds so that the early returns of findKeyAt report an unfinished text without
    // setting anything.
    Kind kind = Kind::textEnds;
    size_t close = std::string::npos, value = std::string::npos;
};

// Needs `pos` on an opening quote. For "a" : 5 with pos 0, close is 2, the colon is found at 4 and
// value is 6.
KeyPlace findKeyAt (const std::string& s, size_t pos)
{
    const size_t n = s.size();
    KeyPlace place;
    place.close = findClosingQuote (s, pos + 1);
    if (place.close == std::string::npos)
        return place;
    auto k = place.close + 1;
    while (k < n && isJsonSpace (s[k]))
        ++k;
    // The length test comes first so that s[k] is never read at the end. A string that ends the
    // text counts as notKey, and the walk then stops by itself because close + 1 is the text's
    // size.
    if (k >= n || s[k] != ':')
    {
        place.kind = KeyPlace::Kind::notKey;
        return place;
    }
    auto v = k + 1;
    while (v < n && isJsonSpace (s[v]))
        ++v;
    if (v >= n)
        return place;
    place.kind = KeyPlace::Kind::key;
    place.value = v;
    return place;
}

// Walks the key/value pairs of a JSON text in order without parsing it.
// onPair (key, valueStart, valueClose) is called for each pair: valueClose is
// the closing quote of a string value, npos for any other value, whose first
// character the walk visits next (so an object or list value is entered).
// onOther (c) is called for each character outside strings. An unclosed
// string ends the walk.
template <typename OnOther, typename OnPair>
void walkJsonPairs (const std::string& s, OnOther&& onOther, OnPair&& onPair)
{
    const size_t n = s.size();
    for (size_t pos = 0; pos < n;)
    {
        if (s[pos] != '"')
        {
            onOther (s[pos]);
            ++pos;
            continue;
        }
        const auto place = findKeyAt (s, pos);
        if (place.kind == KeyPlace::Kind::textEnds)
            return;
        if (place.kind == KeyPlace::Kind::notKey)
        {
            pos = place.close + 1;
            continue;
        }
        // The key is a view of the raw text: escapes are not resolved, and it is valid only as
        // long as `s` is, so a callback that keeps it must copy it.
        const auto key = std::string_view (s).substr (pos + 1, place.close - pos - 1);
        const auto v = place.value;
        if (s[v] != '"')
        {
            onPair (key, v, std::string::npos);
            // Going on at the value, not after it, lets onOther see its braces, brackets and
            // digits, and lets the pairs inside it be found. The value lies beyond the key, so the
            // walk still moves forward.
            pos = v;
            continue;
        }
        const auto valueClose = findClosingQuote (s, v + 1);
        if (valueClose == std::string::npos)
            return;
        onPair (key, v, valueClose);
        // A string value is jumped over whole; otherwise its closing quote would be taken for the
        // start of a new key.
        pos = valueClose + 1;
    }
}

// Gives 0 when no number starts at `pos` or it is out of range, because from_chars then leaves `v`
// alone. It also accepts "nan" and "inf", so callers have to handle values that are not finite.
double readNumberAt (const std::string& s, size_t pos)
{
    double v = 0.0;
    if (pos < s.size())
        std::from_chars (s.data() + pos, s.data() + s.size(), v);
    return v;
}

// NaN is handled before the limits because it fails every comparison and must not reach the cast
// to int. Otherwise 44100.7 gives 44100, 0 gives 1000 and infinity gives 768000.
int limitedRate (double rate)
{
    if (std::isnan (rate))
        return 1000;
    return (int) juce::jlimit (1000.0, 768000.0, std::trunc (rate));
}

juce::String fromBytes (const std::string& s) { return juce::String::fromUTF8 (s.data(), (int) s.size()); }

// For string records only: valueStart and valueEnd are the two quotes, so 5 and 9 give the three
// characters 6 to 8. In other records both are equal and the length would wrap round. Escapes stay
// as written.
std::string contentOf (const std::string& s, const JsonPairRecord& r)
{
    return s.substr (r.valueStart + 1, r.valueEnd - r.valueStart - 1);
}

// The frames found under one "keyframes" key, joined end to end so that they can be stored as a
// single file.
struct WavetableGroup
{
    juce::MemoryBlock samples;                     // 32-bit little-endian floats
    // In text order, which makes back() the last frame in the text.
    std::vector<std::pair<size_t, size_t>> frames; // valueStart, first float
    Base64Kind kind = Base64Kind::standard;
};

// Indexed by a lane's "index" attribute; blobLabel checks the range 0 to 7 before it reads here.
const char* const laneNames[] = { "Kick", "Bass", "Clap", "Closed Hat", "Open Hat", "Cymbal", "Perc", "FX" };
} // namespace

//==============================================================================
std::vector<JsonPairRecord> scanJsonPairs (const std::string& s)
{
    std::vector<JsonPairRecord> records;
    std::string currentName;
    double currentSampleRate = 0.0;
    // Stays -1 until the first "keyframes" key, which marks records that belong to no group.
    int keyframes = -1;
    walkJsonPairs (
        s, [] (char) {},
        [&] (std::string_view key, size_t v, size_t valueClose) {
            JsonPairRecord r;
            r.key = std::string (key);
            r.valueStart = v;
            r.valueEnd = v;
            // Name and rate are copied before this pair can change them, so a record carries what
            // was in effect ahead of it; a "name" record itself carries the previous name. Both
            // carry on past the end of an object until another value replaces them.
            r.currentName = currentName;
            r.currentSampleRate = currentSampleRate;
            // Raised before it is stored, so the "keyframes" pair already has the index of the
            // group it opens.
            if (r.key == "keyframes")
                ++keyframes;
            r.keyframeIndex = keyframes;
            if (valueClose != std::string::npos)
            {
                r.isString = true;
                r.valueEnd = valueClose;
                if (r.key == "name")
                    currentName = s.substr (v + 1, valueClose - v - 1);
            }
            else if (r.key == "sample_rate")
                currentSampleRate = readNumberAt (s, v);
            records.push_back (std::move (r));
        });
    return records;
}

// Works in two passes: wavetable frames are grouped first, then each string value still without a
// replacement is tried alone, as audio, as raw 16-bit samples and last as number lists. If nothing
// is replaced, the text comes back as it was.
juce::String encodeJsonBlobs (const juce::String& text, StateSampleContext& context)
{
    const auto s = text.toStdString();
    const auto records = scanJsonPairs (s);
    std::map<size_t, juce::String> replacements;
    const bool lumaro = context.moduleType.startsWith ("plugin.lumaro");

    if (lumaro)
    {
        std::map<int, WavetableGroup> groups;
        for (auto& r : records)
        {
            if (! r.isString || r.key != "wave_data" || r.keyframeIndex < 0)
                continue;
            juce::MemoryBlock bytes;
            Base64Kind kind;
            // Strings that do not decode, or whose size is not a whole number of 32-bit floats,
            // are left to the second pass.
            if (! decodeAnyBase64 (fromBytes (contentOf (s, r)), bytes, kind) || bytes.getSize() % 4 != 0)
                continue;
            auto& g = groups[r.keyframeIndex];
            // The tokens of a group are all written with the group's one Base64 kind, so a frame
            // of another kind cannot join and is left to the second pass.
            if (! g.frames.empty() && g.kind != kind)
                continue;
            g.kind = kind;
            // The offset is counted in floats and has to be taken before the append, while the
            // size is still that of the earlier frames.
            g.frames.emplace_back (r.valueStart, g.samples.getSize() / 4);
            g.samples.append (bytes.getData(), bytes.getSize());
        }

        int number = 0;
        for (auto& [index, g] : groups)
        {
            if (g.frames.empty())
                continue;
            ++number;

            std::string name;
            // Takes the first name that follows the last frame and comes before the next
            // "keyframes" key; names ahead of or between the frames are passed over.
            for (auto& r : records)
                if (r.isString && r.key == "name" && r.keyframeIndex == index && r.valueStart > g.frames.back().first)
                {
                    name = contentOf (s, r);
                    break;
                }

            const auto total = (juce::int64) (g.samples.getSize() / 4);
            auto wav = writeWavBytes ({ g.samples.getData() }, total, 32, true, 44100);
            // Without a WAV no replacement is entered, so these frames get another try in the
            // second pass.
            if (wav.isEmpty())
                continue;
            auto label = "Wavetable " + juce::String (number);
            if (! name.empty())
                label << " - " << fromBytes (name);
            const auto path = context.addSample (wav, label, "wav");

            for (size_t i = 0; i < g.frames.size(); ++i)
            {
                // Two frames of 8192 bytes have offsets 0 and 2048 in a total of 4096 floats,
                // giving tokens "f32@0" and "f32@2048" with 2048 values each, both on the same
                // path.
                const auto offset = (juce::int64) g.frames[i].second;
                const auto next = i + 1 < g.frames.size() ? (juce::int64) g.frames[i + 1].second : total;
                replacements[g.frames[i].first] =
                    makeFileToken ("f32@" + juce::String (offset), g.kind, next - offset, path);
            }
        }
    }

    for (size_t i = 0; i < records.size(); ++i)
    {
        const auto& r = records[i];
        // Besides wavetable frames, this passes over a right channel that was stored together with
        // the left one on the turn before.
        if (! r.isString || replacements.count (r.valueStart) != 0)
            continue;

        const auto content = contentOf (s, r);
        // Content is used as it stands in the text, without resolving escapes, so a string with a
        // backslash is not tried at all.
        if (content.size() < 64 || content.find ('\\') != std::string::npos)
            continue;

        const auto contentText = fromBytes (content);
        juce::MemoryBlock bytes;
        Base64Kind kind;
        if (decodeAnyBase64 (contentText, bytes, kind))
        {
            auto label = fromBytes (r.currentName.empty() ? r.key : r.currentName);
            // A complete audio file is recognised before the raw sample keys are looked at, so it
            // is stored with its own bytes and not wrapped in a second header.
            const auto audio = sniffAudioFormat (bytes);
            if (audio.isNotEmpty())
            {
                if (r.key == "audio")
                    label = "Library - " + label;
                replacements[r.valueStart] = context.storeRawFile (bytes, kind, label, audio);
                continue;
            }

            if (lumaro && r.key == "samples" && bytes.getSize() % 2 == 0)
            {
                // Uses the latest "sample_rate" ahead of this value in the text, or 44100 when
                // there was none above zero.
                const int rate = r.currentSampleRate > 0.0 ? limitedRate (r.currentSampleRate) : 44100;
                const auto frames = (juce::int64) bytes.getSize() / 2;
                juce::MemoryBlock right;
                Base64Kind rightKind = Base64Kind::none;
                const JsonPairRecord* stereo = nullptr;
                if (i + 1 < records.size())
                {
                    const auto& nextRecord = records[i + 1];
                    // The right channel counts only if it is the very next pair and has as many
                    // bytes as the left, since both share one frame count. Otherwise the sample is
                    // stored as mono and the next record gets its own turn.
                    if (nextRecord.key == "samples_stereo" && nextRecord.isString
                        && decodeAnyBase64 (fromBytes (contentOf (s, nextRecord)), right, rightKind)
                        && right.getSize() == bytes.getSize())
                        stereo = &nextRecord;
                }

                std::vector<const void*> channels { bytes.getData() };
                if (stereo != nullptr)
                    channels.push_back (right.getData());
                auto wav = writeWavBytes (channels, frames, 16, false, rate);
                if (! wav.isEmpty())
                {
                    const auto path = context.addSample (wav, "Sample - " + label, "wav");
                    // "i16.0" and "i16.1" name the channels of one file. Each token keeps the
                    // Base64 kind of its own string, as the two may differ.
                    replacements[r.valueStart] = makeFileToken ("i16.0", kind, frames, path);
                    if (stereo != nullptr)
                        replacements[stereo->valueStart] = makeFileToken ("i16.1", rightKind, frames, path);
                    continue;
                }
            }
            else if (lumaro && r.key == "audio_file" && bytes.getSize() % 2 == 0)
            {
                int rate = 44100;
                // Here the rate stands after the audio, so the next eleven records are searched:
                // for record 4, those from 5 to 15. If several match, the last one counts.
                for (size_t k = i + 1; k < records.size() && k <= i + 11; ++k)
                    if (records[k].key == "audio_sample_rate" && ! records[k].isString)
                        rate = limitedRate (readNumberAt (s, records[k].valueStart));

                const auto frames = (juce::int64) bytes.getSize() / 2;
                auto wav = writeWavBytes ({ bytes.getData() }, frames, 16, false, rate);
                if (! wav.isEmpty())
                {
                    const auto path = context.addSample (wav, "Wavetable audio - " + label, "wav");
                    replacements[r.valueStart] = makeFileToken ("i16.0", kind, frames, path);
                    continue;
                }
            }
        }

        // Also reached by strings that decoded as Base64 but were not stored as audio above.
        const auto listed = encodeNumberLists (contentText, {});
        if (! brimvale::sameText (listed, contentText))
            replacements[r.valueStart] = listed;
    }

    if (replacements.empty())
        return text;

    std::string out;
    out.reserve (s.size());
    size_t pos = 0;
    // The map is ordered by position, so the text is copied forwards once. In {"a":"XYZ"} the
    // start is 5: characters 0 to 5 are copied, the replacement follows, and `pos` becomes 9, the
    // closing quote, which the next append writes out.
    for (auto& [start, replacement] : replacements)
    {
        out.append (s, pos, start + 1 - pos);
        out += replacement.toStdString();
        pos = findClosingQuote (s, start + 1);
    }
    out.append (s, pos, std::string::npos);
    return fromBytes (out);
}

namespace
{
// An array and not a pointer, because sizeof minus 1 is used as the length of the prefix.
constexpr char fileTokenStart[] = "brim-file:";

// Counts the prefix anywhere in the text, so one value holding several tokens adds them all.
juce::int64 countInText (const juce::String& text)
{
    juce::int64 n = 0;
    for (int at = text.indexOf (fileTokenStart); at >= 0; at = text.indexOf (at + 1, fileTokenStart))
        ++n;
    return n;
}

// Where a JSON text split over several XML text nodes stands between them.
struct JsonScan
{
    std::vector<juce::int64> lists; // the open lists' token counts
    bool inString = false;
};

// Tokens of one JSON text, each counted to the innermost list around it.
void countJsonTokens (const juce::String& text, JsonScan& scan, FileTokenCount& count)
{
    // The state in `scan` is carried over from the previous text node, so a string or list begun
    // there goes on here.
    const char* s = text.toRawUTF8();
    auto& lists = scan.lists;
    bool& inString = scan.inString;
    for (const char* p = s; *p != 0; ++p)
    {
        if (inString)
        {
            // The test for the terminator keeps a backslash at the very end from moving `p` beyond
            // the text.
            if (*p == '\\' && p[1] != 0)
                ++p;
            else if (*p == '"')
                inString = false;
            continue;
        }
        if (*p == '"')
        {
            inString = true;
            if (std::strncmp (p + 1, fileTokenStart, sizeof (fileTokenStart) - 1) == 0)
            {
                ++count.total;
                // Only square brackets open a level, so tokens in objects count towards the list
                // around them. For ["brim-file:a", ["brim-file:b"], "brim-file:c"] the total is 3
                // and the largest list 2.
                if (! lists.empty())
                    count.largestList = juce::jmax (count.largestList, ++lists.back());
            }
        }
        else if (*p == '[')
            lists.push_back (0);
        else if (*p == ']' && ! lists.empty())
            lists.pop_back();
    }
}

// Raises the total alone; largestList is left untouched for XML states.
void countXmlTokens (const juce::XmlElement& e, FileTokenCount& count)
{
    if (e.isTextElement())
    {
        count.total += countInText (e.getText());
        return;
    }
    for (int i = 0; i < e.getNumAttributes(); ++i)
        count.total += countInText (e.getAttributeValue (i));
    for (auto* child = e.getFirstChildElement(); child != nullptr; child = child->getNextElement())
        countXmlTokens (*child, count);
}
} // namespace

FileTokenCount countFileTokens (const juce::XmlElement& state)
{
    FileTokenCount count;
    if (state.getStringAttribute ("format") == "json")
    {
        // The text the reader gathers: every text node below, in order.
        JsonScan scan;
        std::function<void (const juce::XmlElement&)> walk = [&] (const juce::XmlElement& e) {
            for (auto* child = e.getFirstChildElement(); child != nullptr; child = child->getNextElement())
                if (child->isTextElement())
                    countJsonTokens (child->getText(), scan, count);
                else
                    walk (*child);
        };
        walk (state);
        return count;
    }
    countXmlTokens (state, count);
    return count;
}

namespace
{
// The sample tokens of a Lumaro state that sit beside a numeric "length" in
// their object (a sample's "samples" and "samples_stereo"), by the position
// of their opening quote, each with the most 16-bit values its sample can
// read from it: the length, or twice that in the older form of 32-bit floats
// that a preset's upgrade turns into 16-bit values. What lies past that is
// never read, so it is never made.
std::map<size_t, juce::int64> sampleTokenBounds (const std::string& s)
{
    struct Object
    {
        double length = 0.0;
        bool hasLength = false;
        std::vector<size_t> tokens;
    };
    std::vector<Object> open;
    std::map<size_t, juce::int64> bounds;
    // Bounds are worked out when an object closes, so "length" may stand before or after the
    // sample tokens. The stack keeps a nested object's length from applying to the one around it.
    walkJsonPairs (
        s,
        [&] (char c) {
            if (c == '{')
                open.emplace_back();
            else if (c == '}' && ! open.empty())
            {
                const auto object = std::move (open.back());
                open.pop_back();
                if (object.hasLength)
                {
                    // A length that is negative or not finite becomes 0, and 1000.7 becomes 1000
                    // frames, thus a bound of 2000. The cap of 1.0e18 keeps the doubled value
                    // within 64 bits.
                    const double frames =
                        std::isfinite (object.length) ? juce::jlimit (0.0, 1.0e18, std::trunc (object.length)) : 0.0;
                    for (auto at : object.tokens)
                        bounds[at] = (juce::int64) frames * 2;
                }
            }
        },
        [&] (std::string_view key, size_t v, size_t valueClose) {
            if (open.empty())
                return;
            if (valueClose != std::string::npos)
            {
                if ((key == "samples" || key == "samples_stereo")
                    && s.compare (v + 1, sizeof (fileTokenStart) - 1, fileTokenStart) == 0)
                    open.back().tokens.push_back (v);
            }
            else if (key == "length")
            {
                open.back().length = readNumberAt (s, v);
                open.back().hasLength = true;
            }
        });
    return bounds;
}

// The token with at most `bound` values, and the report's note when that
// cut it.
juce::String boundedSampleToken (const juce::String& text, juce::int64 bound)
{
    FileToken token;
    // Text that is no file token, tokens of other types and those within the bound pass unchanged.
    // With a length of 100 the bound is 200, so a token of 500 values is written anew with 200 and
    // the note reports 500 values for 100 frames.
    if (! parseFileToken (text, token) || ! token.type.startsWith ("i16") || token.count <= bound)
        return text;
    StateNoteScope::note ("names more sample data than its sample's length holds (" + juce::String (token.count)
                          + " values for " + juce::String (bound / 2) + " frames); the rest was left out.");
    return makeFileToken (token.type, token.kind, bound, token.path);
}
} // namespace

// Searches for the prefix directly instead of walking the pairs, so tokens in plain arrays are
// found too. The shorter prefix "brim-" also lets through tokens other than file tokens.
juce::String decodeJsonTokens (const juce::String& text, const PatchEntryLoader& loader, const juce::String& moduleType)
{
    const auto s = text.toStdString();
    const auto bounds =
        moduleType.startsWith ("plugin.lumaro") ? sampleTokenBounds (s) : std::map<size_t, juce::int64>();
    std::string out;
    size_t pos = 0;
    for (;;)
    {
        const auto start = s.find ("\"brim-", pos);
        if (start == std::string::npos)
            break;
        const auto close = s.find ('"', start + 1);
        if (close == std::string::npos)
            break;
        out.append (s, pos, start + 1 - pos);
        auto token = fromBytes (s.substr (start + 1, close - start - 1));
        // The bound is applied before decoding, so the surplus values are never produced.
        if (const auto bound = bounds.find (start); bound != bounds.end())
            token = boundedSampleToken (token, bound->second);
        const auto decoded = decodeStateText (token, loader);
        out.append (decoded.toRawUTF8(), brimvale::utf8Length (decoded));
        out += '"';
        // The closing quote has just been written, so copying resumes after it, unlike in
        // encodeJsonBlobs.
        pos = close + 1;
    }
    // Each decoded token moves `pos` beyond 0, so 0 means that nothing was replaced.
    if (pos == 0)
        return text;
    out.append (s, pos, std::string::npos);
    return fromBytes (out);
}

//==============================================================================
juce::String encodeXmlBlob (StateSampleContext& context, const juce::String& value, const juce::String& label,
                            bool isPinecrestWave)
{
    // An empty result means that the value was not stored; the caller then tries number lists.
    // Recognised audio files come first, and only a Pinecrest wave of whole 32-bit floats is
    // accepted without a known header.
    juce::MemoryBlock bytes;
    Base64Kind kind;
    if (! decodeAnyBase64 (value, bytes, kind))
        return {};

    const auto audio = sniffAudioFormat (bytes);
    if (audio.isNotEmpty())
        return context.storeRawFile (bytes, kind, label, audio);
    if (isPinecrestWave && ! bytes.isEmpty() && bytes.getSize() % 4 == 0)
        return context.storeFloatWave (bytes, kind, label);
    return {};
}

juce::String blobLabel (const juce::XmlElement& e, const juce::String& attribute, const juce::String& inheritedName)
{
    const auto name = e.getStringAttribute ("name");

    if (e.hasTagName ("Lane") && e.hasAttribute ("index") && e.hasAttribute ("curve"))
    {
        const auto index = readLeadingInteger (e.getStringAttribute ("index"));
        // Index 3 with the name "Tight" gives "Closed Hat - Tight"; an index outside 0 to 7 falls
        // through to the general rules.
        if (index >= 0 && index <= 7)
            return juce::String (laneNames[index]) + (name.isNotEmpty() ? " - " + name : juce::String());
    }

    if (attribute.endsWith ("_data"))
    {
        // Drops the five characters of "_data" to find a matching name: "sample_data" beside
        // sample_name="Snare" gives "sample Snare".
        const auto stem = attribute.dropLastCharacters (5);
        if (e.hasAttribute (stem + "_name"))
            return stem + " " + e.getStringAttribute (stem + "_name");
    }

    auto label = name.isNotEmpty() ? name : inheritedName;
    // The first of these attributes that is present wins. A Pad element with slot 2 and the name
    // "Snare" becomes "Pad 2 - Snare", and for an attribute "wave" the result is "wave Pad 2 -
    // Snare".
    for (auto* key : { "index", "slot", "id", "lane" })
    {
        if (e.hasAttribute (key))
        {
            const auto previous = label;
            label = e.getTagName() + " " + e.getStringAttribute (key);
            if (previous.isNotEmpty())
                label << " - " << previous;
            break;
        }
    }
    if (label.isEmpty())
        label = e.getTagName();
    if (attribute.isNotEmpty() && attribute != "audio" && attribute != "data")
        return attribute + " " + label;
    return label;
}

void encodeXmlBlobs (juce::XmlElement& e, StateSampleContext& context, const juce::String& inheritedName)
{
    brimvale::xml::editAttributes (e, [&] (const juce::Identifier& id, juce::String& value) {
        if (brimvale::isShorterThan (value, 64))
            return true;
        const auto name = id.toString();
        const bool pinecrestWave =
            context.moduleType.contains ("pinecrest") && e.hasTagName ("WAVETABLE") && name == "data";
        const auto token = encodeXmlBlob (context, value, blobLabel (e, name, inheritedName), pinecrestWave);
        if (token.isNotEmpty())
            value = token;
        else if (auto listed = encodeNumberLists (value, {}); ! brimvale::sameText (listed, value))
            value = listed;
        return true;
    });

    const auto ownName = e.getStringAttribute ("name");
    // An element without a name passes on the one it was given, so a blob deep in the tree is
    // labelled after its nearest named ancestor.
    const auto childInherited = ownName.isNotEmpty() ? ownName : inheritedName;
    for (auto* child : e.getChildIterator())
    {
        if (! child->isTextElement())
        {
            encodeXmlBlobs (*child, context, childInherited);
            continue;
        }

        const auto text = child->getText();
        // The length test must come first: it ensures that there is a first and a last character
        // to look at. Text with whitespace at either end stays as it is.
        if (brimvale::isShorterThan (text, 64) || juce::CharacterFunctions::isWhitespace (text[0])
            || juce::CharacterFunctions::isWhitespace (brimvale::lastCharacter (text)))
            continue;

        const auto token = encodeXmlBlob (context, text, blobLabel (e, {}, inheritedName), false);
        if (token.isNotEmpty())
            child->setText (token);
        else if (auto listed = encodeNumberLists (text, {}); ! brimvale::sameText (listed, text))
            child->setText (listed);
    }
}

// The search for "brim-" merely spares other values the work; decodeStateText gets the whole value
// and finds the tokens. Unlike decodeJsonTokens, this applies no limit from a sample's length.
void decodeXmlTokens (juce::XmlElement& e, const PatchEntryLoader& loader)
{
    brimvale::xml::editAttributes (e, [&loader] (const juce::Identifier&, juce::String& value) {
        if (value.contains ("brim-"))
            value = decodeStateText (value, loader);
        return true;
    });

    for (auto* child : e.getChildIterator())
    {
        if (! child->isTextElement())
            decodeXmlTokens (*child, loader);
        else if (child->getText().contains ("brim-"))
            child->setText (decodeStateText (child->getText(), loader));
    }
}
