/*
 * Converts the drawing to its saved form and back, and holds newly drawn values to the drawing's
 * limits. Grains and stroke points are packed into fixed-size little-endian records, stored as
 * text inside XML elements, with the settings as attributes. Writer and reader share the record
 * sizes and field offsets, so a change to one has to be matched in the other. The settle functions
 * serve values being added; reading keeps grains, strokes and blur as they stand, so even a NaN
 * survives loading and saving.
 */
#include "hosted/penstroke/PenstrokeModel.h"

#include "engine/ModuleState.h"
#include "engine/PatchFiles.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace brvl_penstroke
{
namespace
{
// Three doubles at 0, 8 and 16, a flag byte at 24 and a float at 25, without padding, so this is
// not sizeof (DrawnEvent).
constexpr size_t eventBytes = 29;
constexpr size_t pointBytes = 16;

// jlimit lets NaN through, so callers drop values that are not finite first.
double clampedHz (double f) { return juce::jlimit (lowestHz, highestHz, f); }

// Little-endian IEEE values: Value is double (8 bytes) or float (4 bytes).
template <typename Value, typename Bits>
void put (char* at, Value v)
{
    static_assert (sizeof (Value) == sizeof (Bits));
    Bits bits;
    // Copied with memcpy because the address may be unaligned, as the float at offset 25 of a
    // grain is.
    std::memcpy (&bits, &v, sizeof bits);
    bits = juce::ByteOrder::swapIfBigEndian (bits);
    std::memcpy (at, &bits, sizeof bits);
}

// Fields past the end of the block read as zero, so a record cut short keeps
// what it has.
template <typename Value, typename Bits>
Value get (const char* block, size_t size, size_t at)
{
    char raw[sizeof (Bits)] = {};
    // The test keeps size - at from wrapping round. A field cut partway keeps its low-order bytes:
    // with 3 bytes of a double left, the upper 5, sign and exponent included, are zero.
    if (at < size)
        std::memcpy (raw, block + at, std::min (sizeof (Bits), size - at));
    Bits bits;
    std::memcpy (&bits, raw, sizeof bits);
    bits = juce::ByteOrder::swapIfBigEndian (bits);
    Value v;
    std::memcpy (&v, &bits, sizeof v);
    return v;
}

void putDouble (char* at, double v) { put<double, uint64_t> (at, v); }
void putFloat (char* at, float v) { put<float, uint32_t> (at, v); }
double getDouble (const char* block, size_t size, size_t at) { return get<double, uint64_t> (block, size, at); }
float getFloat (const char* block, size_t size, size_t at) { return get<float, uint32_t> (block, size, at); }

// Only the first character after leading blanks decides: "1", "true" and "Yes" are true, while
// "0", "on" and empty text are false.
bool flagFrom (const juce::String& text)
{
    const auto t = text.trimStart();
    if (t.isEmpty())
        return false;
    const auto c = t[0];
    return c == '1' || c == 't' || c == 'T' || c == 'y' || c == 'Y';
}

bool decodedText (const juce::XmlElement& e, juce::MemoryBlock& bytes)
{
    return decodeMemoryBlockBase64 (e.getAllSubText().trim(), bytes);
}

// A decimal attribute, also for a restored value that is no finite number
// (which JUCE's own writer cannot take): "nan", "inf" or "-inf", as its
// reader reads them back.
void setDecimal (juce::XmlElement& e, const char* name, double value)
{
    if (std::isfinite (value))
        e.setAttribute (name, value);
    else
        e.setAttribute (name, std::isnan (value) ? "nan" : value > 0.0 ? "inf" : "-inf");
}
} // namespace

float settledBlurSeconds (float seconds)
{
    // 12 becomes 10 and -1 becomes 0, but infinity becomes 0 as well, not the upper limit.
    return std::isfinite (seconds) ? juce::jlimit (0.0f, longestBlurSecs, seconds) : 0.0f;
}

int settledHarmonics (int count) { return juce::jlimit (1, mostHarmonics, count); }

bool settleEvent (DrawnEvent& e)
{
    // The range is tested in the positive and then negated, so a NaN time, which fails every
    // comparison, is refused too. Exactly 30 s is accepted, and a refused grain is left unchanged.
    if (! (e.time >= 0.0 && e.time <= drawingSeconds) || ! std::isfinite (e.frequency) || ! std::isfinite (e.amplitude))
        return false;
    e.frequency = clampedHz (e.frequency);
    e.amplitude = juce::jlimit (0.0, 1.0, e.amplitude);
    e.blurSecs = settledBlurSeconds (e.blurSecs);
    return true;
}

void settlePath (DrawnPath& p)
{
    auto& pts = p.points;
    // Has to come before the clamping, which would let NaN through. Points merely out of range
    // stay: 31 s at 10 Hz becomes 30 s at 20 Hz. The stroke may end up with no points.
    pts.erase (std::remove_if (pts.begin(), pts.end(),
                               [] (const TimeFrequency& tf) { return ! std::isfinite (tf.first) || ! std::isfinite (tf.second); }),
               pts.end());
    for (auto& [t, f] : pts)
    {
        t = juce::jlimit (0.0, drawingSeconds, t);
        f = clampedHz (f);
    }
    p.harmonics = settledHarmonics (p.harmonics);
    p.amplitude = std::isfinite (p.amplitude) ? juce::jlimit (0.0, 1.0, p.amplitude) : 0.0;
    p.blurSecs = settledBlurSeconds (p.blurSecs);
}

// A plain a < b would make NaN equivalent to every time, which is no valid ordering for
// std::stable_sort or a binary search. Here (1, NaN) is true, while (NaN, 1) and (NaN, NaN) are
// false.
bool earlierTime (double a, double b) noexcept { return ! std::isnan (a) && (std::isnan (b) || a < b); }

void sortByTime (std::vector<DrawnEvent>& events)
{
    // Stable, so grains of equal time keep their order through a save and a load.
    std::stable_sort (events.begin(), events.end(),
                      [] (const DrawnEvent& a, const DrawnEvent& b) { return earlierTime (a.time, b.time); });
}

void writeDrawingState (const DrawingState& s, juce::MemoryBlock& dest)
{
    juce::XmlElement root ("Penstroke");
    root.setAttribute ("harmonics", s.harmonics);
    setDecimal (root, "blur", (double) s.blurSecs);
    root.setAttribute ("engine", s.engine);

    juce::MemoryBlock grains (s.events.size() * eventBytes, true);
    auto* g = static_cast<char*> (grains.getData());
    for (size_t i = 0; i < s.events.size(); ++i)
    {
        const auto& e = s.events[i];
        auto* at = g + i * eventBytes;
        putDouble (at, e.time);
        putDouble (at + 8, e.frequency);
        putDouble (at + 16, e.amplitude);
        at[24] = e.blur ? 1 : 0;
        putFloat (at + 25, e.blurSecs);
    }
    auto* events = root.createNewChildElement ("Events");
    events->setAttribute ("count", (int) s.events.size());
    // JUCE's own encoding, with the byte count and a dot in front and its own alphabet; a general
    // base64 decoder does not read it.
    events->addTextElement (grains.toBase64Encoding());

    for (const auto& p : s.paths)
    {
        auto* path = root.createNewChildElement ("Path");
        path->setAttribute ("harmonics", p.harmonics);
        setDecimal (*path, "amplitude", p.amplitude);
        path->setAttribute ("blur", p.blur ? "1" : "0");
        setDecimal (*path, "blurSecs", (double) p.blurSecs);
        juce::MemoryBlock points (p.points.size() * pointBytes, true);
        auto* q = static_cast<char*> (points.getData());
        for (size_t i = 0; i < p.points.size(); ++i)
        {
            putDouble (q + i * pointBytes, p.points[i].first);
            putDouble (q + i * pointBytes + 8, p.points[i].second);
        }
        path->addTextElement (points.toBase64Encoding());
    }
    juce::AudioProcessor::copyXmlToBinary (root, dest);
}

bool readDrawingState (const void* data, size_t size, DrawingState& s)
{
    if (data == nullptr || size == 0 || size > largestStateBytes)
        return false;
    auto xml = parseBinaryXmlSafely (data, size);
    if (xml == nullptr || ! xml->hasTagName ("Penstroke"))
        return false;

    // Filled apart from s and moved into it at the end. A missing element is no failure: its
    // defaults stand.
    DrawingState read;
    if (auto* events = xml->getChildByName ("Events"))
    {
        juce::MemoryBlock grains;
        const int count = events->getIntAttribute ("count", 0);
        if (count > 0 && decodedText (*events, grains))
        {
            const auto* g = static_cast<const char*> (grains.getData());
            const auto n = grains.getSize();
            // The block bounds the list: at most one grain per 29 bytes.
            read.events.reserve (std::min<size_t> ((size_t) count, n / eventBytes + 1));
            // "count" records are read, each kept as it stands: a grain with
            // no place in the drawing adds nothing to the sound.
            size_t records = 0;
            // Stops at the count or the end of the block, whichever comes first. With a count of 3
            // and 70 bytes, the third grain starts at 58: its time is whole, its frequency has 4
            // bytes, and the rest reads as zero.
            for (size_t at = 0; at < n && records < (size_t) count; at += eventBytes, ++records)
            {
                DrawnEvent e;
                e.time = getDouble (g, n, at);
                e.frequency = getDouble (g, n, at + 8);
                e.amplitude = getDouble (g, n, at + 16);
                // Reads the block directly instead of through get(), so it needs its own bounds
                // check.
                e.blur = at + 24 < n && g[at + 24] != 0;
                e.blurSecs = getFloat (g, n, at + 25);
                read.events.push_back (e);
            }
        }
    }

    for (auto* path : xml->getChildWithTagNameIterator ("Path"))
    {
        DrawnPath p;
        p.harmonics = path->getIntAttribute ("harmonics", 1);
        p.amplitude = path->getDoubleAttribute ("amplitude", 0.25);
        p.blur = flagFrom (path->getStringAttribute ("blur"));
        p.blurSecs = (float) path->getDoubleAttribute ("blurSecs", 0.0);
        juce::MemoryBlock points;
        if (decodedText (*path, points))
        {
            const auto* q = static_cast<const char*> (points.getData());
            p.points.reserve (points.getSize() / pointBytes);
            // Unlike a grain, a point cut short is dropped: 40 bytes give two points and the last
            // 8 are ignored.
            for (size_t at = 0; at + pointBytes <= points.getSize(); at += pointBytes)
                p.points.emplace_back (getDouble (q, points.getSize(), at), getDouble (q, points.getSize(), at + 8));
        }
        // Kept as read (harmonics are held to 1..64 only when it sounds); a
        // stroke whose points do not decode stays, silent, and is saved again.
        read.paths.push_back (std::move (p));
    }

    // The processor finds the place for each new grain by binary search, which needs this order.
    sortByTime (read.events);
    const int harmonics = xml->getIntAttribute ("harmonics", 0);
    // Missing, zero or negative gives 1, and 100 gives 64.
    read.harmonics = harmonics > 0 ? std::min (harmonics, mostHarmonics) : 1;
    read.blurSecs = (float) xml->getDoubleAttribute ("blur", 0.0);
    const int engine = xml->getIntAttribute ("engine", 1);
    // Negative gives 0 and anything above 1 gives 1; a state without the attribute also gets 1.
    read.engine = engine < 0 ? 0 : (engine == 0 ? 0 : 1);
    s = std::move (read);
    return true;
}
} // namespace brvl_penstroke
