/*
 * Moves a lane's volume curve and its own sample between their working form, stored text and audio
 * buffers. A sound read from a file and one read from stored text both end in
 * SampleData::fromAudio, so the same bounds on rate, length and values hold whichever way it came;
 * encodeSampleText goes back through toAudioBuffer. A curve read from text passes through
 * normalise, which leaves the ascending x that evaluate needs to find its segment. A loader
 * answers bad input with an empty pointer, and a bad curve text gives no curve.
 */
#include "hosted/bayrhythm/engine/SampleData.h"

#include "engine/FileBytes.h"
#include "engine/ModuleState.h"
#include "engine/PatchFiles.h"
#include "modules/spectral/SampleFileLoading.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace brvl_bayrhythm
{
// Finds the first point at or past `position` and draws a straight line from the point before it.
// With the points of preset 1, 0.4 falls between (0.25, 0.5) and (0.6, 0.15): 0.5 - 0.35 * 0.15 /
// 0.35 = 0.35.
float Curve::evaluate (float position) const noexcept
{
    // A curve without points leaves the sound at full gain instead of reading a slot that is not
    // in use.
    if (count < 1)
        return 1.0f;
    const int n = std::min (count, maxPoints);
    if (position <= x[0])
        return y[0];
    for (int i = 1; i < n; ++i)
    {
        if (position <= x[i])
        {
            const float span = x[i] - x[i - 1];
            // Two points almost at the same x act as a step: the later value is taken and nothing
            // is divided by a tiny span.
            if (span <= 0.000001f)
                return y[i];
            return y[i - 1] + (y[i] - y[i - 1]) * (position - x[i - 1]) / span;
        }
    }
    // Reached past the last x, and also by a position that is not a number, since each comparison
    // above is then false.
    return y[n - 1];
}

void Curve::normalise() noexcept
{
    // With at least two points, the writes to x[0] and x[count - 1] below reach two different
    // slots.
    count = std::clamp (count, 2, maxPoints);
    // A value that is not a number would break the ordering of the sort.
    auto clean = [] (float v) { return std::isfinite (v) ? std::clamp (v, 0.0f, 1.0f) : 0.0f; };
    for (int i = 0; i < count; ++i)
    {
        x[i] = clean (x[i]);
        y[i] = clean (y[i]);
    }
    std::sort (x, x + count);
    // Pinning the ends after the sort keeps the order, as the values are already inside 0..1: x of
    // 0.2, 0.5, 0.9 becomes 0, 0.5, 1.
    x[0] = 0.0f;
    x[count - 1] = 1.0f;
}

// Writes "x:y" pairs with commas between, the form fromText reads back; the default curve gives
// "0.0000:1.0000,1.0000:1.0000".
juce::String Curve::toText() const
{
    juce::String text;
    const int n = std::clamp (count, 0, maxPoints);
    for (int i = 0; i < n; ++i)
    {
        if (i > 0)
            text << ",";
        // Fixed decimals with a point whatever the locale.
        text << juce::String (x[i], 4) << ":" << juce::String (y[i], 4);
    }
    return text;
}

namespace
{
// The text as code points, so that reading it walks it once whatever its size.
using Chars = std::vector<juce::juce_wchar>;

Chars codePoints (const juce::String& text)
{
    Chars chars;
    chars.reserve ((size_t) text.length());
    for (auto p = text.getCharPointer(); ! p.isEmpty();)
        chars.push_back (p.getAndAdvance());
    return chars;
}

// `word` must be in lower case, because the folding is done on the text's side alone. Running off
// the end of the text counts as no match.
bool startsWithWord (const Chars& text, size_t i, const char* word)
{
    for (; *word != 0; ++word, ++i)
        if (i >= text.size() || juce::CharacterFunctions::toLowerCase (text[i]) != (juce::juce_wchar) *word)
            return false;
    return true;
}

// One decimal number at the start of `text` from `pos`, as the C reader of
// "%f" takes it (blanks, sign, digits, point, exponent, "nan", "inf").
bool readNumber (const Chars& text, size_t& pos, float& value)
{
    const size_t length = text.size();
    // Work goes on in a local index, so `pos` and `value` stay untouched when no number is found.
    size_t i = pos;
    while (i < length && juce::CharacterFunctions::isWhitespace (text[i]))
        ++i;
    const size_t start = i;
    if (i < length && (text[i] == '+' || text[i] == '-'))
        ++i;
    if (startsWithWord (text, i, "nan") || startsWithWord (text, i, "inf"))
    {
        const bool negative = i > start && text[start] == '-';
        const bool nan = startsWithWord (text, i, "nan");
        value = nan ? std::numeric_limits<float>::quiet_NaN()
                    : (negative ? -std::numeric_limits<float>::infinity() : std::numeric_limits<float>::infinity());
        // "infinity" is eight characters long, "inf" and "nan" three; `pos` has to land right
        // behind the word, where the caller looks for ':'.
        i += ! nan && startsWithWord (text, i, "infinity") ? 8 : 3;
        pos = i;
        return true;
    }
    int digits = 0;
    while (i < length && juce::CharacterFunctions::isDigit (text[i]))
        ++i, ++digits;
    if (i < length && text[i] == '.')
    {
        ++i;
        while (i < length && juce::CharacterFunctions::isDigit (text[i]))
            ++i, ++digits;
    }
    // A lone sign or point is refused here, while ".5" and "5." pass with one digit each.
    if (digits == 0)
        return false;
    if (i < length && (text[i] == 'e' || text[i] == 'E'))
    {
        // The exponent is tried with a second index and taken only if a digit follows: in "1e:"
        // the number ends before the 'e'.
        size_t j = i + 1;
        if (j < length && (text[j] == '+' || text[j] == '-'))
            ++j;
        if (j < length && juce::CharacterFunctions::isDigit (text[j]))
        {
            while (j < length && juce::CharacterFunctions::isDigit (text[j]))
                ++j;
            i = j;
        }
    }
    // Only ASCII was taken above: the number's characters are its bytes.
    std::string number;
    number.reserve (i - start);
    for (size_t k = start; k < i; ++k)
        number.push_back ((char) text[k]);
    juce::CharPointer_ASCII digitsStart (number.c_str());
    value = (float) juce::CharacterFunctions::readDoubleValue (digitsStart);
    pos = i;
    return true;
}
} // namespace

// Reads pairs until one fails, the text ends or the slots are full, and keeps those read before
// that. "0:1,1:0" gives two points; "0:1,x" gives one, which is too few, so nothing is returned.
std::optional<Curve> Curve::fromText (const juce::String& fullText)
{
    const auto text = codePoints (fullText);
    Curve curve;
    int n = 0;
    size_t q = 0;
    const size_t length = text.size();
    while (n < maxPoints)
    {
        size_t pos = q;
        float px = 0.0f, py = 0.0f;
        if (! readNumber (text, pos, px) || pos >= length || text[pos] != ':')
            break;
        ++pos;
        if (! readNumber (text, pos, py))
            break;
        curve.x[n] = px;
        curve.y[n] = py;
        ++n;
        // The search for the next pair starts from this pair's beginning, so stray characters
        // between y and the comma are passed over.
        const auto comma = std::find (text.begin() + (std::ptrdiff_t) q, text.end(), (juce::juce_wchar) ',');
        if (comma == text.end())
            break;
        q = (size_t) (comma - text.begin()) + 1;
        if (q >= length)
            break;
    }
    if (n < 2)
        return std::nullopt;
    for (int i = n; i < maxPoints; ++i)
        curve.x[i] = curve.y[i] = 0.0f;
    curve.count = n;
    // The numbers were taken as written, with "nan", "inf" and values outside 0..1 among them;
    // this call brings them into range.
    curve.normalise();
    return curve;
}

Curve Curve::makePreset (int preset) noexcept
{
    struct Point
    {
        float x, y;
    };
    static const std::vector<std::vector<Point>> presets {
        { { 0.0f, 1.0f }, { 1.0f, 1.0f } },
        { { 0.0f, 1.0f }, { 0.25f, 0.5f }, { 0.6f, 0.15f }, { 1.0f, 0.0f } },
        { { 0.0f, 1.0f }, { 0.06f, 1.0f }, { 0.18f, 0.3f }, { 0.5f, 0.08f }, { 1.0f, 0.0f } },
        { { 0.0f, 1.0f }, { 0.4f, 1.0f }, { 0.44f, 0.0f }, { 1.0f, 0.0f } },
        { { 0.0f, 0.0f }, { 0.75f, 1.0f }, { 1.0f, 0.0f } },
    };
    // Numbers outside the table go to its nearest end: -1 gives the first shape and 9 the last.
    // The rows already run from x 0 to x 1, so they need no normalise.
    const auto& points = presets[(size_t) std::clamp (preset, 0, 4)];
    Curve curve;
    curve.count = (int) points.size();
    for (int i = 0; i < maxPoints; ++i)
    {
        curve.x[i] = i < curve.count ? points[(size_t) i].x : 0.0f;
        curve.y[i] = i < curve.count ? points[(size_t) i].y : 0.0f;
    }
    return curve;
}

// The small margin below 1 accepts values that were rounded on their way through text.
bool Curve::isDefault() const noexcept { return count == 2 && y[0] >= 0.999f && y[1] >= 0.999f; }

// Compares exactly, and only the slots in use, so leftovers behind `count` make no difference.
bool Curve::operator== (const Curve& other) const noexcept
{
    if (count != other.count)
        return false;
    for (int i = 0; i < std::clamp (count, 0, maxPoints); ++i)
        if (x[i] != other.x[i] || y[i] != other.y[i])
            return false;
    return true;
}

//==============================================================================
std::shared_ptr<const SampleData> SampleData::fromAudio (const juce::AudioBuffer<float>& buffer, double rate,
                                                         bool trim)
{
    const int channels = std::min (buffer.getNumChannels(), 2);
    const int length = buffer.getNumSamples();
    // The rate test is written as a negated range so that a rate that is not a number is refused
    // as well.
    if (channels < 1 || length < 2 || ! (rate >= 1000.0 && rate <= 400000.0))
        return {};

    auto finite = [] (float v) { return std::isfinite (v) ? v : 0.0f; };
    int first = 0, end = length;
    if (trim)
    {
        // The loudest of the channels decides, so both sides are cut at the same frames and stay
        // in step.
        auto peak = [&] (int i) {
            float p = 0.0f;
            for (int c = 0; c < channels; ++c)
                p = std::max (p, std::abs (finite (buffer.getSample (c, i))));
            return p;
        };
        first = -1;
        for (int i = 0; i < length; ++i)
            if (peak (i) >= 0.0003f)
            {
                if (first < 0)
                    first = i;
                // Each loud frame moves the end on, so quiet gaps inside the sound are kept.
                end = i + 1;
            }
        if (first < 0 || end - first < 2)
            return {};
        // The tail of 5 ms is 240 frames at 48 kHz. The sum is made in 64 bits and then held to
        // the buffer's length.
        end = (int) std::min<juce::int64> (length, (juce::int64) end + (juce::int64) (0.005 * rate));
    }

    auto sample = std::make_shared<SampleData>();
    sample->sampleRate = rate;
    auto copyChannel = [&] (int c, std::vector<float>& into) {
        into.resize ((size_t) (end - first));
        const float* src = buffer.getReadPointer (c);
        for (int i = first; i < end; ++i)
            into[(size_t) (i - first)] = std::clamp (finite (src[i]), -4.0f, 4.0f);
    };
    copyChannel (0, sample->left);
    if (channels == 2)
    {
        copyChannel (1, sample->right);
        // Two sides that agree to within 0.000001 at each frame are stored as mono, which an empty
        // `right` stands for.
        bool same = true;
        for (size_t i = 0; i < sample->left.size() && same; ++i)
            same = std::abs (sample->left[i] - sample->right[i]) < 0.000001f;
        if (same)
            sample->right.clear();
    }
    return sample;
}

juce::AudioBuffer<float> SampleData::toAudioBuffer (const SampleData& sample)
{
    // An empty sample still gives a buffer of one silent frame.
    const int length = std::max (1, sample.frames());
    juce::AudioBuffer<float> buffer (sample.right.empty() ? 1 : 2, length);
    buffer.clear();
    if (! sample.left.empty())
        buffer.copyFrom (0, 0, sample.left.data(), sample.frames());
    if (! sample.right.empty())
        buffer.copyFrom (1, 0, sample.right.data(), std::min (sample.frames(), (int) sample.right.size()));
    return buffer;
}

SamplePtr loadSampleFile (const juce::File& file)
{
    // A folder, a pipe or a device is no sound file, and reading one could block.
    if (file.getFullPathName().isEmpty() || ! isRegularFile (file))
        return {};
    brimvale::SampleDecodeLimits limits;
    limits.maxSeconds = 10.0;
    auto decoded = brimvale::decodeSample (file.createInputStream(), limits);
    if (decoded.buffer == nullptr || decoded.buffer->getNumSamples() < 2 || decoded.sampleRate < 1000.0)
        return {};
    return SampleData::fromAudio (*decoded.buffer, decoded.sampleRate, true);
}

// Gives an empty text for a sample under two frames or when encoding fails; decodeSampleText turns
// that text into an empty pointer.
juce::String encodeSampleText (const SampleData& sample)
{
    if (sample.frames() < 2)
        return {};
    juce::MemoryBlock bytes;
    juce::String format;
    if (! encodeEmbeddedSample (SampleData::toAudioBuffer (sample), sample.sampleRate, bytes, format)
        || bytes.isEmpty())
        return {};
    return juce::Base64::toBase64 (bytes.getData(), bytes.getSize());
}

SamplePtr decodeSampleText (const juce::String& text)
{
    if (text.isEmpty())
        return {};
    juce::MemoryBlock bytes;
    if (! decodeStandardBase64 (text, bytes) || bytes.isEmpty())
        return {};
    double rate = 0.0;
    auto buffer = decodeEmbeddedSample (bytes.getData(), bytes.getSize(), rate);
    if (buffer == nullptr || buffer->getNumSamples() < 2 || ! (rate >= 1000.0 && rate <= 400000.0))
        return {};
    // Stored audio is cut at ten seconds plus 1024 frames, which is 481024 frames at 48 kHz.
    const int limit = (int) std::min<double> (buffer->getNumSamples(), 10.0 * rate + 1024.0);
    if (limit < buffer->getNumSamples())
    {
        juce::AudioBuffer<float> cut (buffer->getNumChannels(), limit);
        for (int c = 0; c < cut.getNumChannels(); ++c)
            cut.copyFrom (c, 0, *buffer, c, 0, limit);
        return SampleData::fromAudio (cut, rate, false);
    }
    // No trimming here, unlike loadSampleFile: silence that was stored with the sample stays in
    // place.
    return SampleData::fromAudio (*buffer, rate, false);
}
} // namespace brvl_bayrhythm
