/*
 * Turns key numbers into fractional pitches through a table of 256 offsets, rebuilt from tuning
 * files or saved JSON. The parsers work on local variables and replace the scale, keyboard map,
 * start note and reference only once their checks pass; the table is then expanded and handed to
 * the audio thread by publish. convertMidiNote reads only the published copies, so a changed
 * member is not heard until the next publish. The plain members have no lock, so loads, saves and
 * getters must not overlap. A scale or .tun load replaces the keyboard map, start note and
 * reference, so a .kbm belongs after its scale.
 */
#include "hosted/lumaro/state/Tuning.h"
#include "engine/FileBytes.h"

#include "hosted/lumaro/state/NumberText.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace brvl_lumaro
{
namespace
{
// A pitch this far from the table centre would overflow the frequency.
constexpr float kPitchLimit = 1024.0f;

// Expects a trimmed line: a leading blank would make the first token empty. An empty line gives an
// empty string, because JUCE's array index returns one when out of range.
juce::String firstToken (const juce::String& line)
{
    return juce::StringArray::fromTokens (line, " \n\r\t", "")[0];
}

// A UTF-16 text behind its byte-order mark, either way round. A pair of
// surrogates is one character and a lone one reads as U+FFFD, so the string
// stays valid; a zero unit ends the text, as it ends any other.
juce::String textFromUtf16 (const uint8_t* bytes, size_t size)
{
    // The caller has already checked that both mark bytes exist. FE FF means the high byte comes
    // first, FF FE the low byte.
    const bool bigEndian = bytes[0] == 0xfe;
    auto unitAt = [&] (size_t i) {
        return bigEndian ? (uint32_t) (bytes[i] << 8 | bytes[i + 1]) : (uint32_t) (bytes[i + 1] << 8 | bytes[i]);
    };
    std::vector<juce::juce_wchar> characters;
    characters.reserve (size / 2 + 1);
    // Starts behind the two mark bytes. The i + 1 test drops an odd byte at the end instead of
    // reading past the data.
    for (size_t i = 2; i + 1 < size; i += 2)
    {
        uint32_t unit = unitAt (i);
        if (unit == 0)
            break;
        // The i + 3 test keeps the look at the second unit inside the data. D83D followed by DE00
        // gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, and the extra step of i consumes the
        // second unit.
        if (unit >= 0xd800 && unit <= 0xdbff && i + 3 < size && unitAt (i + 2) >= 0xdc00 && unitAt (i + 2) <= 0xdfff)
        {
            unit = 0x10000 + ((unit - 0xd800) << 10) + (unitAt (i + 2) - 0xdc00);
            i += 2;
        }
        else if (unit >= 0xd800 && unit <= 0xdfff)
            unit = 0xfffd;
        characters.push_back ((juce::juce_wchar) unit);
    }
    // CharPointer_UTF32 carries no length, so the string needs this zero to end on.
    characters.push_back (0);
    return juce::String (juce::CharPointer_UTF32 (characters.data()));
}

bool allFinite (const std::vector<float>& values)
{
    return std::all_of (values.begin(), values.end(), [] (float v) { return std::isfinite (v); });
}
} // namespace

Tuning::Tuning()
{
    for (auto& entry : table)
        entry.store (0.0f, std::memory_order_relaxed);
    setDefaultTuning();
}

// The writer's half of the sequence counter: odd while entries change, even when they are
// complete. Calls must not overlap, since a second writer would make the count even in the middle
// of the first one's work.
void Tuning::publish (const float* entries, int startNote, float reference)
{
    sequence.fetch_add (1, std::memory_order_acq_rel); // odd: writing
    // Keeps the odd count ahead of the relaxed stores below. A reader that picks up any new entry
    // then also finds the count changed, and discards what it read.
    std::atomic_thread_fence (std::memory_order_release);
    for (int i = 0; i < kTableSize; ++i)
        table[i].store (entries[i], std::memory_order_relaxed);
    publishedStart.store (startNote, std::memory_order_relaxed);
    publishedReference.store (reference, std::memory_order_relaxed);
    // The closing increment must not become visible before the entries, start note and reference
    // it vouches for.
    std::atomic_thread_fence (std::memory_order_release);
    sequence.fetch_add (1, std::memory_order_acq_rel);
}

// The reader's half: it copies the three values, then accepts them only if the count was even and
// has not moved. The attempts are bounded so that a stalled writer cannot hold up the audio
// thread.
float Tuning::convertMidiNote (int key) const
{
    for (int attempt = 0; attempt < 64; ++attempt)
    {
        const uint32_t before = sequence.load (std::memory_order_acquire);
        if ((before & 1) != 0)
            continue;
        const int start = publishedStart.load (std::memory_order_relaxed);
        const float reference = publishedReference.load (std::memory_order_relaxed);
        // The table is centred on the start note. With start 60, key 69 reads index 137, which
        // holds 9 in the default tuning, and the pitch is 60 + 9 + 0 = 69. MIDI keys and start
        // notes of 0 to 127 stay within 1 to 255; keys further out hold the end entries.
        const int index = std::clamp (kTableCentre + key - start, 0, kTableSize - 1);
        const float entry = table[index].load (std::memory_order_relaxed);
        // Keeps the relaxed reads above from moving past the second look at the counter, which
        // would let a torn set of values pass as whole.
        std::atomic_thread_fence (std::memory_order_acquire);
        if (sequence.load (std::memory_order_relaxed) != before)
            continue;
        const float pitch = (float) start + entry + reference;
        return std::isfinite (pitch) ? std::clamp (pitch, -kPitchLimit, kPitchLimit) : (float) key;
    }
    return (float) key; // a writer kept the table busy: play the key itself
}

void Tuning::setDefaultTuning()
{
    // Each entry is its distance from the centre, so the start note cancels out: start + (key -
    // start) leaves the key, plus the reference.
    float entries[kTableSize];
    for (int i = 0; i < kTableSize; ++i)
        entries[i] = (float) (i - kTableCentre);
    // The scale is filled in as twelve equal steps and their octave to match the table, so saving
    // and reloading through JSON rebuilds the same entries.
    scale.clear();
    for (int i = 0; i <= 12; ++i)
        scale.push_back ((float) i);
    keyboardMapping.clear();
    defaultTuning = true;
    tuningName.clear();
    mappingName.clear();
    publish (entries, scaleStartNote, referenceNote);
}

// Changes only the published table. The scale and keyboard map members keep their contents, so a
// save still writes those.
void Tuning::setConstantTuning (float value)
{
    float entries[kTableSize];
    std::fill (entries, entries + kTableSize, value);
    publish (entries, scaleStartNote, referenceNote);
}

// Takes degrees in semitones: the first entry is the root and the last is the period, not a step
// of its own. The start note, reference and keyboard map must be set beforehand, because the
// rebuild publishes them too.
void Tuning::loadScale (std::vector<float> degrees)
{
    scale = std::move (degrees);
    rebuild();
}

// Lays the scale out over the whole table, so that index 128 is map position 0 in the period that
// starts at offset 0.
void Tuning::rebuild()
{
    // Below two entries there is no period, and the count of steps used as a divisor further down
    // could be zero.
    if (scale.size() < 2)
    {
        setConstantTuning (60.0f);
        return;
    }
    const int n = (int) scale.size() - 1;
    const float period = scale.back();
    const int m = keyboardMapping.empty() ? n : (int) keyboardMapping.size();
    // Finds the period and position that belong to index 0. With twelve steps and a period of 12,
    // s is -11, j is 4 and the offset is -132, so entry 0 is -132 + 4 = -128 and entry 128 comes
    // out as 0.
    const int s = -(kTableCentre / m) - 1;
    int j = -kTableCentre - s * m;
    float offset = (float) s * period;
    float entries[kTableSize];
    for (int i = 0; i < kTableSize; ++i)
    {
        // Tested before the entry is used, because j can start at m: with 16 steps, s is -9 and j
        // is 16, and the first pass must wrap at once.
        if (j >= m)
        {
            offset += period;
            j = 0;
        }
        // A map degree past the scale plays the nearest degree it has.
        const int d = keyboardMapping.empty() ? j : std::clamp (keyboardMapping[(size_t) j], 0, n);
        // The offset grows by the scale's period once per pass through the map, whatever the map's
        // length. A map of seven keys over a twelve-step octave therefore reaches the next octave
        // on the eighth key.
        entries[i] = offset + scale[(size_t) d];
        ++j;
    }
    publish (entries, scaleStartNote, referenceNote);
}

bool Tuning::readLines (const juce::File& file, juce::StringArray& lines, juce::String& error)
{
    if (! file.existsAsFile())
    {
        error = "The tuning file does not exist.";
        return false;
    }
    // Checked before loading so that an oversized file is never brought into memory.
    // linesFromBytes checks again on the bytes really read, as the file may have grown in between.
    if (file.getSize() > kMaxFileBytes)
    {
        error = "The tuning file is too large.";
        return false;
    }
    juce::MemoryBlock bytes;
    if (! isRegularFile (file) || ! file.loadFileAsData (bytes))
    {
        error = "The tuning file could not be read.";
        return false;
    }
    return linesFromBytes (bytes.getData(), bytes.getSize(), lines, error);
}

bool Tuning::linesFromBytes (const void* data, size_t size, juce::StringArray& lines, juce::String& error)
{
    lines.clear();
    // The limit also keeps the size within int, which the conversion at the end needs.
    if (size > (size_t) kMaxFileBytes)
    {
        error = "The tuning file is too large.";
        return false;
    }
    // The newline that ends a file's last line starts no line of its own
    // (JUCE's splitter gives an empty one after it).
    auto splitLines = [&lines] (const juce::String& whole) {
        lines = juce::StringArray::fromLines (whole);
        if (! lines.isEmpty() && lines[lines.size() - 1].isEmpty()
            && (whole.endsWithChar ('\n') || whole.endsWithChar ('\r')))
            lines.remove (lines.size() - 1);
    };
    const auto* bytes = static_cast<const uint8_t*> (data);
    if (size >= 2 && ((bytes[0] == 0xff && bytes[1] == 0xfe) || (bytes[0] == 0xfe && bytes[1] == 0xff)))
    {
        splitLines (textFromUtf16 (bytes, size));
        return true;
    }
    // A UTF-8 byte-order mark (as Windows Notepad writes) is dropped; bytes
    // that are not UTF-8 are read in the Windows code page, each byte one
    // character (an accented letter of an older file's description), as
    // JUCE's file reader does.
    splitLines (juce::String::createStringFromData (data, (int) size));
    return true;
}

// Picks the loader by extension, ignoring case. Any other extension returns false and leaves error
// as the caller passed it.
bool Tuning::loadFile (const juce::File& file, juce::String& error)
{
    const juce::String extension = file.getFileExtension().toLowerCase();
    bool loaded = false;
    if (extension == ".scl")
        loaded = loadScalaFile (file, error);
    else if (extension == ".tun")
        loaded = loadTunFile (file, error);
    else if (extension == ".kbm")
        loaded = loadKeyboardMapFile (file, error);
    // Whatever the file held, the tuning no longer counts as the default one.
    defaultTuning = false;
    return loaded;
}

bool Tuning::loadScalaFile (const juce::File& file, juce::String& error)
{
    juce::StringArray lines;
    if (! readLines (file, lines, error) || ! loadScalaLines (lines, error))
        return false;
    // Named only after the lines are accepted, so a refused file leaves the old name showing.
    tuningName = file.getFileNameWithoutExtension().toStdString();
    return true;
}

bool Tuning::loadScalaLines (const juce::StringArray& lines, juce::String& error)
{
    // The root is implied in a .scl file, so the list starts with 0 and ends up one longer than
    // the degrees read.
    std::vector<float> working { 0.0f };
    int count = 1;
    enum { kDescription, kCount, kDegrees } reading = kDescription;
    for (const auto& raw : lines)
    {
        const juce::String line = raw.trim();
        // Only comment lines are skipped here. A blank line still counts, because the description
        // is the first other line and may be empty.
        if (line.startsWithChar ('!'))
            continue;
        // Stops once the claimed degrees are in, so trailing text is not parsed as a degree. The
        // sum is made in 64 bits because a count near the int maximum would overflow. A count of
        // zero or less leaves just the root.
        if ((juce::int64) working.size() >= (juce::int64) count + 1 && reading == kDegrees)
            break;
        if (reading == kDescription)
        {
            reading = kCount;
            continue;
        }
        if (reading == kCount)
        {
            // However many degrees the count claims, the scale holds those its
            // lines give (the file's own size bounds them).
            count = integerValue (firstToken (line));
            reading = kDegrees;
            continue;
        }
        const juce::String token = firstToken (line);
        float degree;
        // The dot decides the notation: 701.955 is cents and gives 7.01955 semitones, while 3/2 or
        // a plain 2 is a ratio.
        if (token.containsChar ('.'))
            degree = (float) (decimalValue (token) / 100.0);
        else
        {
            const juce::StringArray parts = juce::StringArray::fromTokens (token, "/", "");
            const double a = parts.size() > 0 ? (double) largeIntegerValue (parts[0]) : 0.0;
            double x = a;
            if (parts.size() == 2)
                x = a / (double) largeIntegerValue (parts[1]);
            // Written as a negated comparison so that NaN from 0/0 is refused as well; a zero
            // divisor under a positive number gives infinity and fails the second test.
            if (! (x > 0.0) || ! std::isfinite (x))
            {
                error = "The scale has a ratio that is zero, negative or unreadable: " + token;
                return false;
            }
            // The factor is 12 / ln 2, turning a natural logarithm into semitones: 2 gives 12, and
            // 3/2 gives about 7.0196.
            degree = (float) std::log (x) * 17.31234f;
        }
        if (! std::isfinite (degree) || std::abs (degree) > kPitchLimit)
        {
            error = "The scale has an unusable degree: " + token;
            return false;
        }
        working.push_back (degree);
    }
    keyboardMapping.clear();
    // One key per degree, the same layout rebuild uses for an empty map. The period gets no key of
    // its own, since it is the root of the next pass.
    for (int k = 0; k < (int) working.size() - 1; ++k)
        keyboardMapping.push_back (k);
    scaleStartNote = 60;
    referenceNote = 0.0f;
    loadScale (std::move (working));
    defaultTuning = false;
    return true;
}

bool Tuning::loadKeyboardMapFile (const juce::File& file, juce::String& error)
{
    juce::StringArray lines;
    return readLines (file, lines, error) && loadKeyboardMapLines (lines, file.getFileNameWithoutExtension(), error);
}

// Applies a map to the scale already loaded. Degrees are checked against that scale, so the same
// lines can pass with one scale and fail with another.
bool Tuning::loadKeyboardMapLines (const juce::StringArray& lines, const juce::String& name, juce::String& error)
{
    std::vector<double> header;
    std::vector<int> mapping;
    int previous = 0;
    const int degrees = std::max (0, (int) scale.size() - 1);
    for (const auto& raw : lines)
    {
        const juce::String line = raw.trim();
        if (line.startsWithChar ('!'))
            continue;
        const juce::String token = firstToken (line);
        // The first seven values that are not comments form the header, in fixed order. Used later
        // are the map size at 0, the start note at 3, the reference key at 4 and its frequency at
        // 5.
        if (header.size() < 7)
        {
            header.push_back (decimalValue (token));
            continue;
        }
        // The map holds the keys its lines give, whatever size it claims.
        const double mapSize = header[0];
        int degree = previous;
        // A key marked x has no degree of its own and repeats the previous key's, or degree 0 at
        // the start of the map.
        if (! token.toLowerCase().startsWithChar ('x'))
            degree = integerValue (token);
        // The upper bound is included: in a twelve-degree scale, 12 names the last entry, which is
        // the period itself.
        if (degree < 0 || degree > degrees)
        {
            error = "The keyboard map names a degree the scale does not have.";
            return false;
        }
        previous = degree;
        mapping.push_back (degree);
        if ((double) mapping.size() >= mapSize)
            break;
    }
    if (header.size() < 7)
    {
        error = "The keyboard map has no complete header.";
        return false;
    }
    const double middle = header[3], reference = header[4], frequency = header[5];
    if (! (frequency > 0.0) || ! std::isfinite (frequency) || ! std::isfinite (middle) || ! std::isfinite (reference))
    {
        error = "The keyboard map has no usable reference frequency.";
        return false;
    }
    // The reference is how far the wanted frequency lies from the equal-tempered pitch of its key,
    // in semitones. Key 69 at 440 Hz gives about 0; at 432 Hz it gives about -0.318, which is
    // added to every pitch. The clamp comes before the cast because converting an out-of-range
    // double to int is undefined.
    const float newReference = (float) (12.0 * std::log2 (frequency / (double) kNoteZeroHz) - (double) (int) std::clamp (reference, -1.0e6, 1.0e6));
    if (! std::isfinite (newReference) || std::abs (newReference) > kPitchLimit)
    {
        error = "The keyboard map has no usable reference frequency.";
        return false;
    }
    // From here nothing is refused, so the members change together. The rebuild has to follow all
    // three assignments, as it reads them.
    keyboardMapping = std::move (mapping);
    scaleStartNote = std::clamp ((int) std::clamp (middle, -1.0e6, 1.0e6), 0, 127);
    referenceNote = newReference;
    rebuild();
    mappingName = name.toStdString();
    defaultTuning = false;
    return true;
}

bool Tuning::loadTunFile (const juce::File& file, juce::String& error)
{
    juce::StringArray lines;
    return readLines (file, lines, error) && loadTunLines (lines, file.getFileNameWithoutExtension(), error);
}

bool Tuning::loadTunLines (const juce::StringArray& lines, const juce::String& name, juce::String& error)
{
    // Notes the file does not list keep their equal-tempered pitch, as long as a higher note is
    // listed.
    std::vector<float> working;
    for (int k = 0; k < 128; ++k)
        working.push_back ((float) k);
    double baseFrequency = kNoteZeroHz;
    int highest = 0;
    bool inSection = false;
    for (const auto& raw : lines)
    {
        const juce::String line = raw.trim();
        if (line.isEmpty() || line.startsWithChar (';'))
            continue;
        if (line.startsWithChar ('['))
        {
            const juce::String section = line.length() < 3 ? juce::String() : line.substring (1, line.length() - 1).toLowerCase();
            // Both sections fill the same list, so where a note appears twice the later line wins.
            // Other sections are passed over.
            inSection = section == "tuning" || section == "exact tuning";
            continue;
        }
        if (! inSection)
            continue;
        const int equals = line.indexOfChar ('=');
        const juce::String key = (equals < 0 ? line : line.substring (0, equals)).toLowerCase().trim();
        const double value = decimalValue ((equals < 0 ? line : line.substring (equals + 1)).trim());
        if (key == "basefreq")
        {
            baseFrequency = value;
            continue;
        }
        // Column-aligned files put several blanks or tabs between the words.
        juce::StringArray words = juce::StringArray::fromTokens (key, " \t", "");
        words.removeEmptyStrings();
        if (words.size() < 2 || words[0] != "note")
            continue;
        const int index = integerValue (words[1]);
        if (index < 0 || index > 127)
            continue;
        // Values are cents above the base frequency, so 6900 on note 69 becomes 69.0.
        if (! std::isfinite (value) || std::abs (value / 100.0) > kPitchLimit)
        {
            error = "The tuning file has an unusable note value.";
            return false;
        }
        highest = std::max (highest, index);
        working[(size_t) index] = (float) (value / 100.0);
    }
    // Cut after the highest listed note, whose value becomes the period. Keys above it continue by
    // repeating the scale from there.
    working.resize ((size_t) highest + 1);
    if (! (baseFrequency > 0.0) || ! std::isfinite (baseFrequency))
    {
        error = "The tuning file has no usable base frequency.";
        return false;
    }
    keyboardMapping.clear();
    // Entries are indexed by key number, so key 0 has to sit at the table centre: key 69 then
    // reads index 197, which holds scale entry 69.
    scaleStartNote = 0;
    referenceNote = (float) (12.0 * std::log2 (baseFrequency / (double) kNoteZeroHz));
    loadScale (std::move (working));
    tuningName = name.toStdString();
    defaultTuning = false;
    return true;
}

// Reads a letter, an optional # or b, and an octave digit with an optional minus sign, ignoring
// case and spaces. C4 gives 0 + 12 * 5 = 60 and C#4 gives 61; text it cannot read gives -1.
int Tuning::noteNameToMidiKey (const juce::String& text)
{
    if (text.length() < 2)
        return -1;
    const juce::String s = text.toLowerCase().removeCharacters (" ");
    static const int offsets[] = { -3, -1, 0, 2, 4, 5, 7 };
    const juce::juce_wchar letter = s[0];
    if (letter < 'a' || letter > 'g')
        return -1;
    int result = offsets[letter - 'a'];
    int pos = 1;
    // A b in second place is read as a flat, so bb3 is B flat in octave 3.
    if (s[pos] == '#')
        ++result, ++pos;
    else if (s[pos] == 'b')
        --result, ++pos;
    if (pos >= s.length())
        return -1;
    if (s[pos] == '-')
    {
        if (pos + 1 >= s.length())
            return -1;
        const int d = (int) s[pos + 1] - '0';
        if (d < 0 || d > 9)
            return -1;
        // The digit counts downwards here: C-1 gives 12 * (1 - 1) = 0.
        return result + 12 * (1 - d);
    }
    const int d = (int) s[pos] - '0';
    if (d < 0 || d > 9)
        return -1;
    return result + 12 * (d + 1);
}

// Saves what the table is built from, not the table. The mapping key is left out when the map is
// empty, and jsonToState reads its absence as an empty map.
nlohmann::json Tuning::stateToJson() const
{
    nlohmann::json data;
    data["scale_start_midi_note"] = scaleStartNote;
    data["reference_midi_note"] = referenceNote;
    data["tuning_name"] = tuningName;
    data["mapping_name"] = mappingName;
    data["default"] = defaultTuning;
    data["scale"] = scale;
    if (! keyboardMapping.empty())
        data["mapping"] = keyboardMapping;
    return data;
}

bool Tuning::jsonToState (const nlohmann::json& data)
{
    // A missing key or a name that is not a string throws inside the library. All such reads come
    // before the first member is assigned, so the catch can return false with the tuning intact.
    try
    {
        if (! data.is_object())
            return false;
        const auto& start = data.at ("scale_start_midi_note");
        const auto& reference = data.at ("reference_midi_note");
        const auto& scaleData = data.at ("scale");
        // The scale may be one longer than the map, because it carries the root as well as its
        // degrees.
        if (! start.is_number() || ! reference.is_number() || ! scaleData.is_array() || scaleData.size() > (size_t) kMaxDegrees + 1)
            return false;
        const double startValue = start.get<double>();
        const float referenceValue = reference.get<float>();
        if (! std::isfinite (startValue) || ! std::isfinite (referenceValue) || std::abs (referenceValue) > kPitchLimit)
            return false;
        std::string newTuningName = data.at ("tuning_name").get<std::string>();
        std::string newMappingName = data.at ("mapping_name").get<std::string>();
        std::vector<float> newScale;
        for (const auto& v : scaleData)
        {
            if (! v.is_number())
                return false;
            newScale.push_back (v.get<float>());
        }
        if (! allFinite (newScale) || std::any_of (newScale.begin(), newScale.end(), [] (float v) { return std::abs (v) > kPitchLimit; }))
            return false;
        std::vector<int> newMapping;
        if (data.contains ("mapping"))
        {
            const auto& mapping = data.at ("mapping");
            if (! mapping.is_array() || mapping.size() > (size_t) kMaxDegrees)
                return false;
            for (const auto& v : mapping)
            {
                if (! v.is_number())
                    return false;
                const double d = v.get<double>();
                // Clamped before the cast to keep the conversion to int defined. Whether the
                // degree exists in the scale is settled in rebuild, which clamps again to the
                // entries it has.
                newMapping.push_back (std::isfinite (d) ? (int) std::clamp (d, -1.0, (double) kMaxDegrees) : 0);
            }
        }
        // Stays null when the state has no default key, and the current flag is then kept.
        const bool* isDefault = nullptr;
        bool defaultValue = defaultTuning;
        if (data.contains ("default"))
        {
            if (! data.at ("default").is_boolean())
                return false;
            defaultValue = data.at ("default").get<bool>();
            isDefault = &defaultValue;
        }

        scaleStartNote = (int) std::clamp (startValue, 0.0, 127.0);
        referenceNote = referenceValue;
        tuningName = std::move (newTuningName);
        mappingName = std::move (newMappingName);
        if (isDefault != nullptr)
            defaultTuning = *isDefault;
        keyboardMapping = std::move (newMapping);
        // Last, because the rebuild publishes the start note, reference and map assigned above.
        loadScale (std::move (newScale));
        return true;
    }
    catch (const nlohmann::json::exception&)
    {
        return false;
    }
}

std::string Tuning::getName() const
{
    if (! mappingName.empty() && ! tuningName.empty())
        return mappingName + " / " + tuningName;
    return mappingName.empty() ? tuningName : mappingName;
}
} // namespace brvl_lumaro
