/*
 * Turns the bytes of a Ridgeline fxp or fxb file into values of the native engine's parameters,
 * plus a text report. RidgelineImportReport checks the file header, then readRidgelineBlocks cuts
 * the chunk into tagged blocks whose fields are either numbers or short texts. Only when at least
 * one block was found are the native parameters reset, after which each block with a known tag
 * writes its own parameters through one shared RidgelineImportLog. The small text functions map
 * names to choice indices and fall back to a default, or to -1 in the matrix tables, when a name
 * is unknown. Block, field, line and dump limits bound the work and the report for any input.
 */
#include "hosted/pinecrest/interface/PinecrestRidgelineImport.h"

#include "engine/FileBytes.h"
#include "engine/PatchFiles.h"
#include "hosted/pinecrest/engine/PinecrestParameters.h"
#include "hosted/pinecrest/engine/PinecrestProgramFiles.h"
#include "hosted/pinecrest/engine/PinecrestWaves.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace brvl_pinecrest
{
namespace ridgelineimport
{
// Plain range tests, so the result doesn't depend on the C locale and bytes from 128 up are never
// letters.
bool isAsciiLetterOrDigit (std::uint8_t c) noexcept
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// The fields of one body, at most `budget` of them. Every read goes through
// the bounded cursor that the exact reader uses too.
juce::Array<RidgelineField> parseFields (const std::uint8_t* p, std::int64_t count, int budget, bool* cut = nullptr)
{
    const ChunkCursor body { p, count, 0 };
    juce::Array<RidgelineField> fields;
    std::int64_t o = 0;
    while (body.fits (o, 4) && fields.size() < budget)
    {
        // The same four bytes are either a number or the length of a text; the format has no
        // marker, so the bytes that follow decide.
        const std::int32_t n = body.numberAt (o);
        // Both of the first two bytes must be printable because small numbers often hold one
        // printable byte. The number 4 followed by the number 100 is 04 00 00 00 64 00 00 00: 64
        // is printable but the next byte is 0, so 4 stays a number. With 04 00 00 00 'O' 'f' 'f'
        // 00 the text "Off" is read and the position moves on by 8.
        bool text = (n == 4 || n == 8 || n == 12 || n == 16 || n == 20) && body.fits (o + 4, n)
                    && isPrintableAscii (body.byteAt (o + 4)) && isPrintableAscii (body.byteAt (o + 5));
        // Zero bytes are accepted here as padding; any other unprintable byte turns the whole
        // field back into a number.
        for (std::int64_t k = 0; text && k < n; ++k)
            text = body.byteAt (o + 4 + k) == 0 || isPrintableAscii (body.byteAt (o + 4 + k));
        RidgelineField field;
        if (text)
        {
            field.isText = true;
            field.text = ridgelineTextFromBytes (p + o + 4, (size_t) n);
            o += 4 + n;
        }
        else
        {
            field.number = n;
            o += 4;
        }
        fields.add (std::move (field));
    }
    // Room for another field can only remain when the budget ended the loop. One to three leftover
    // bytes are not reported as cut. The flag is only ever raised here, so an earlier true from
    // another block survives.
    if (cut != nullptr && body.fits (o, 4))
        *cut = true;
    return fields;
}

// Four header characters as plain text: a byte that is not printable shows as '?'.
juce::String fourCharacters (const std::uint8_t* p)
{
    juce::String s;
    for (int i = 0; i < 4 && p[i] != 0; ++i)
        s += juce::String::charToString ((juce::juce_wchar) (isPrintableAscii (p[i]) ? p[i] : '?'));
    return s;
}

// Collects text up to a size, then ends with a line of its own, "(cut)".
struct BoundedText
{
    juce::MemoryOutputStream out;
    size_t limit;
    bool full = false;
    bool atLineStart = true;

    explicit BoundedText (size_t l) : limit (l) {}

    // Returns false once the limit is reached, which lets callers chain pieces with && and stop at
    // the first refusal.
    bool add (const juce::String& s)
    {
        if (full)
            return false;
        // The size is counted in UTF-8 bytes, and a piece that doesn't fit is dropped whole. The
        // "(cut)" mark itself is written beyond the limit. After that nothing more is taken, not
        // even a piece that would still fit.
        if (out.getDataSize() + s.getNumBytesAsUTF8() > limit)
        {
            full = true;
            out << (atLineStart ? "(cut)\n" : "\n(cut)\n");
            return false;
        }
        out << s;
        // An empty piece leaves the position as it was, so it must not change the flag.
        if (s.isNotEmpty())
            atLineStart = s.endsWithChar ('\n');
        return true;
    }
};

// Writes one block for the raw section of the report: a SYG2 block in full, any other as its first
// six fields and the fields behind its last "- - -" text.
void dumpBlock (BoundedText& dump, const RidgelineBlock& block)
{
    const auto addFields = [&dump, &block] (int from, int to) {
        for (int i = from; i < to; ++i)
            if (! dump.add ((i > from ? " " : "") + block.fields.getReference (i).toRawText()))
                return false;
        return true;
    };
    const int n = block.fields.size();
    if (block.tag == "SYG2")
    {
        if (dump.add (block.tag + "  ") && addFields (0, n))
            dump.add ("\n");
        return;
    }
    // The search runs backwards to find the last such text. Without one, tailStart stays at n and
    // the tail is empty. When the text lies among the first six fields, head and tail overlap.
    int tailStart = n;
    for (int i = n; --i >= 0;)
        if (block.fields.getReference (i).isText && block.fields.getReference (i).text.contains ("- - -"))
        {
            tailStart = i + 1;
            break;
        }
    if (dump.add (block.tag + "  head: ") && addFields (0, juce::jmin (6, n)) && dump.add ("\n      tail: ")
        && addFields (tailStart, n))
        dump.add ("\n");
}

struct MatrixName
{
    const char* prefix;
    int choice;
};

// The choice numbers are the values written to the matrix source parameters; 0 is kept for an
// unused row. Several spellings may share one choice, as "modulationwheel" and "modwheel" do.
const MatrixName matrixSources[] = {
    { "noteplayedlog", 1 },   { "noteplayedexp", 1 }, { "noteplayedlin", 2 }, { "velocity", 3 },
    { "aftertouch", 4 },      { "pitchwheel", 5 },    { "modulationwheel", 6 }, { "modwheel", 6 },
    { "breath", 7 },          { "foot", 8 },          { "expression", 9 },   { "cc16", 10 },
    { "cc17", 11 },           { "cc18", 12 },         { "cc19", 13 },        { "ampenv", 14 },
    { "filterenv", 15 },      { "lfo1", 16 },         { "lfo2", 17 },        { "lfo3", 18 },
    { "constant", 19 },
};

// Entries are compared as prefixes and the first hit wins, so a longer name must stand before its
// own beginning: with "filtercutoff" ahead of "filtercutofffm", the second could never match.
const MatrixName matrixDestinations[] = {
    { "osc1amp", 1 },       { "osc1pitch", 2 },     { "osc1sym", 3 },       { "osc2amp", 4 },
    { "osc2pitch", 5 },     { "osc2sym", 6 },       { "osc2ring", 7 },      { "noiseamp", 8 },
    { "filtercutofffm", 10 }, { "filtercutoff", 9 }, { "filterres", 11 },   { "mainamp", 12 },
    { "mainpitch", 13 },    { "matrixdepth1", 14 }, { "matrixdepth2", 15 }, { "matrixdepth3", 16 },
    { "lfo1speed", 17 },    { "lfo2speed", 18 },
};

template <size_t N>
int matchMatrixName (const MatrixName (&table)[N], const juce::String& text)
{
    const auto key = normaliseRidgelineName (text);
    // A text without letters or digits, such as "- - -", normalises to nothing and means an unused
    // row. That is kept apart from -1, a name that is there but not in the table.
    if (key.isEmpty())
        return 0;
    for (const auto& entry : table)
        if (key.startsWith (entry.prefix))
            return entry.choice;
    return -1;
}
} // namespace ridgelineimport

//==============================================================================
std::int32_t readLe32 (const std::uint8_t* p)
{
    // Each byte is widened to unsigned before the shift, since shifting a byte of 128 or more by
    // 24 bits would overflow a signed int. The caller must provide four readable bytes.
    return (std::int32_t) ((std::uint32_t) p[0] | ((std::uint32_t) p[1] << 8) | ((std::uint32_t) p[2] << 16)
                           | ((std::uint32_t) p[3] << 24));
}

bool isPrintableAscii (std::uint8_t c) { return c >= 32 && c <= 126; }

bool isRidgelineTag (const std::uint8_t* fourBytes)
{
    for (int i = 0; i < 4; ++i)
        if (! ridgelineimport::isAsciiLetterOrDigit (fourBytes[i]))
            return false;
    return true;
}

// Tags are stored back to front, so the bytes "2GYS" give the tag "SYG2" that the rest of the code
// compares with.
juce::String ridgelineTagFromBytes (const std::uint8_t* fourBytes)
{
    juce::String tag;
    for (int i = 4; --i >= 0;)
        tag += juce::String::charToString ((juce::juce_wchar) fourBytes[i]);
    return tag;
}

// Ends at the first zero byte or after n bytes, whichever comes first, so the text needs no
// terminator. The top bit is masked off, which keeps each character within ASCII.
juce::String ridgelineTextFromBytes (const std::uint8_t* bytes, size_t n)
{
    size_t end = 0;
    while (end < n && bytes[end] != 0)
        ++end;
    juce::String s;
    for (size_t i = 0; i < end; ++i)
        s += juce::String::charToString ((juce::juce_wchar) (bytes[i] & 0x7f));
    return s;
}

// The quotes let the report tell the text '4' from the number 4.
juce::String RidgelineField::toRawText() const { return isText ? "'" + text + "'" : juce::String (number); }

// An index out of range and a field holding a number both give an empty text, so the decoders can
// ask for fixed positions in a short block without checking its size.
juce::String RidgelineBlock::textAt (int i) const
{
    return juce::isPositiveAndBelow (i, fields.size()) && fields.getReference (i).isText ? fields.getReference (i).text
                                                                                        : juce::String();
}

// The counterpart of textAt: a missing field or a text gives the fallback.
int RidgelineBlock::numberAt (int i, int fallback) const
{
    return juce::isPositiveAndBelow (i, fields.size()) && ! fields.getReference (i).isText
               ? fields.getReference (i).number
               : fallback;
}

juce::Array<RidgelineField> parseRidgelineFields (const void* bytes, size_t count)
{
    // A null pointer is treated as zero bytes. The budget is so large that this call has no cut to
    // report.
    return ridgelineimport::parseFields (static_cast<const std::uint8_t*> (bytes), bytes != nullptr ? (std::int64_t) count : 0,
                                         std::numeric_limits<int>::max());
}

juce::Array<RidgelineBlock> readRidgelineBlocks (const void* bytes, size_t count, bool* cut)
{
    if (cut != nullptr)
        *cut = false;
    juce::Array<RidgelineBlock> blocks;
    const auto* p = static_cast<const std::uint8_t*> (bytes);
    const auto n = p != nullptr ? (std::int64_t) count : 0;
    const ChunkCursor chunk { p, n, 0 };
    std::int64_t i = 0;
    // Bytes before the first "2GYS" are skipped, so the sound needn't begin at the start of the
    // chunk.
    while (chunk.fits (i, 4) && ! (p[i] == '2' && p[i + 1] == 'G' && p[i + 2] == 'Y' && p[i + 3] == 'S'))
        ++i;
    // A block header is 8 bytes, tag and length. This test and the one at the loop's end ensure
    // that both can be read at the top of every pass.
    if (! chunk.fits (i, 8))
        return blocks;
    // One budget covers blocks and fields together, so neither many empty blocks nor a few huge
    // ones can make the result grow without limit.
    int budget = maxRidgelineElements;
    for (;;)
    {
        if (! isRidgelineTag (p + i))
            break;
        const std::int64_t length = chunk.numberAt (i + 4);
        // The length includes the 8 header bytes. A smaller one would give a negative body size,
        // and zero would leave i in place forever. A bad length ends the reading but keeps the
        // blocks found so far.
        if (length < 8 || ! chunk.fits (i, length))
            break;
        RidgelineBlock block;
        block.tag = ridgelineTagFromBytes (p + i);
        if (block.tag == "SYG2" && ! blocks.isEmpty())
            break; // the next sound of a bank
        if (--budget < 0)
        {
            if (cut != nullptr)
                *cut = true;
            break;
        }
        block.fields = ridgelineimport::parseFields (p + i + 8, length - 8, budget, cut);
        // The block itself was already paid for above. A block with 10 fields therefore uses 11 of
        // the budget.
        budget -= block.fields.size();
        blocks.add (std::move (block));
        i += length;
        if (! chunk.fits (i, 8))
            break;
    }
    return blocks;
}

//==============================================================================
juce::String normaliseRidgelineName (const juce::String& text)
{
    juce::String out;
    // The test against 128 must come before the narrowing: U+0161 cut to one byte would be 0x61
    // and pass as 'a'.
    for (auto c : text.toLowerCase())
        if (c < 128 && ridgelineimport::isAsciiLetterOrDigit ((std::uint8_t) c))
            out += juce::String::charToString (c);
    return out;
}

// Matches on the first letters of the normalised name, so "S&H" arrives as "sh" and gives 5. An
// unknown or empty name gives 1, the same as a triangle.
int lfoWaveFromRidgeline (const juce::String& text)
{
    const auto t = normaliseRidgelineName (text);
    if (t.startsWith ("sin"))
        return 0;
    if (t.startsWith ("tri"))
        return 1;
    if (t.startsWith ("saw"))
        return 2;
    if (t.startsWith ("squ"))
        return 3;
    if (t.startsWith ("noi"))
        return 4;
    if (t.startsWith ("sam") || t.startsWith ("sh"))
        return 5;
    return 1;
}

int filterTypeFromRidgeline (const juce::String& text)
{
    // Not normalised like the other names, because that would drop the plus sign and make "LP24+"
    // equal to "LP24". Unknown types give 1, the same as "LP24".
    const auto t = text.trim().toUpperCase();
    if (t == "LP12" || t == "12" || t == "LP1")
        return 0;
    if (t == "LP24" || t == "24")
        return 1;
    if (t == "LP2+" || t == "LP24+" || t == "24+")
        return 2;
    if (t.startsWith ("BP"))
        return 3;
    if (t.startsWith ("HP"))
        return 4;
    return 1;
}

// Reads either a footage or a signed octave count and returns -2 to 2. "16'" gives -1 and "4'"
// gives 1, while "+1" gives 1 and "-5" is limited to -2.
int octaveShiftFromRidgeline (const juce::String& text)
{
    const auto t = text.trim();
    int i = 0;
    bool negative = false;
    // Indexing an empty juce::String yields the terminating zero, so an empty text passes through
    // and gives 0.
    if (t[0] == '+' || t[0] == '-')
        negative = t[i++] == '-';
    long long v = 0;
    // The cap is applied at each digit, so a long run of digits can't overflow v.
    for (; t[i] >= '0' && t[i] <= '9'; ++i)
        v = std::min (v * 10 + (t[i] - '0'), 1000000LL); // far past every meaningful range
    if (negative)
        v = -v;
    // A quote character marks a footage. Halving the length raises the pitch by an octave, with 8
    // as the centre; 8 and every footage not listed give 0.
    if (t.containsChar ('\'') || t.containsChar ('"'))
        return v == 2 ? 2 : v == 4 ? 1 : v == 16 ? -1 : v == 32 ? -2 : 0;
    return (int) juce::jlimit (-2LL, 2LL, v);
}

// The flag tells whether the wave was recognised by name or only approximated; decodeOscillator
// logs it as HIGH or APPROX. Built-in waves start at index 6.
RidgelineWaveMatch oscWaveFromRidgeline (const juce::String& text)
{
    const auto t = normaliseRidgelineName (text);
    if (t.startsWith ("sine"))
        return { 0, true };
    if (t.startsWith ("tri"))
        return { 1, true };
    if (t == "sawtooth" || t == "saw")
        return { 2, true };
    if (t == "square1" || t == "square")
        return { 3, true };
    if (t.startsWith ("noise"))
        return { 4, true };
    const auto& builtIn = getWaveNames();
    for (int i = 0; i < builtIn.size(); ++i)
        if (t == normaliseRidgelineName (builtIn[i]))
            return { 6 + i, true };
    // These looser tests must follow the built-in names, or a built-in wave with "saw" in its name
    // would be taken for the plain sawtooth.
    if (t.contains ("saw"))
        return { 2, false };
    if (t.startsWith ("square"))
        return { 3, false };
    return { 2, false };
}

int matrixSourceFromRidgeline (const juce::String& text)
{
    return ridgelineimport::matchMatrixName (ridgelineimport::matrixSources, text);
}

int matrixDestinationFromRidgeline (const juce::String& text)
{
    return ridgelineimport::matchMatrixName (ridgelineimport::matrixDestinations, text);
}

//==============================================================================
void RidgelineImportLog::addLine (const juce::String& line)
{
    // The list holds at most maxLines lines plus one "(cut)", which linesCut keeps from being
    // repeated.
    if (lines.size() < maxLines)
        lines.add (line);
    else if (! linesCut)
    {
        linesCut = true;
        lines.add ("        (cut)");
    }
}

void RidgelineImportLog::addNote (const juce::String& text) { addLine ("        " + text); }

void RidgelineImportLog::addDroppedNote (const juce::String& text)
{
    // Dropped rows have their own limit so that they can't fill the log. The counter goes on past
    // the limit, which is why "(cut)" is added just once.
    if (droppedNotes < maxDroppedNotes)
        addNote (text);
    else if (droppedNotes == maxDroppedNotes)
        addNote ("(cut)");
    ++droppedNotes;
}

void RidgelineImportLog::setAndLog (juce::RangedAudioParameter& p, float normalised, const juce::String& id,
                                    const juce::String& confidence, const juce::String& description)
{
    // The gesture pair brackets the change, so a host sees it as one complete edit.
    p.beginChangeGesture();
    p.setValueNotifyingHost (normalised);
    p.endChangeGesture();
    // The value is read back after setting, so the log shows what the parameter holds rather than
    // what was asked for. With the list full that text isn't built; the empty line only triggers
    // the "(cut)" mark.
    if (lines.size() < maxLines)
        addLine ("[" + confidence + "] " + description + "  ->  " + id + " = " + p.getCurrentValueAsText());
    else
        addLine ({});
}

void RidgelineImportLog::setNormalised (const juce::String& id, float x, const juce::String& confidence,
                                        const juce::String& description)
{
    // An id without a matching parameter is skipped without a log line.
    auto* p = dynamic_cast<juce::RangedAudioParameter*> (state.getParameter (id));
    if (p == nullptr)
        return;
    // For values that are already a position on the 0 to 1 travel. Infinity and NaN give the
    // default, as clamping can't repair a NaN.
    setAndLog (*p, std::isfinite (x) ? juce::jlimit (0.0f, 1.0f, x) : p->getDefaultValue(), id, confidence,
               description);
}

void RidgelineImportLog::setPlain (const juce::String& id, float v, const juce::String& confidence,
                                   const juce::String& description)
{
    auto* p = dynamic_cast<juce::RangedAudioParameter*> (state.getParameter (id));
    if (p == nullptr)
        return;
    const auto& range = p->getNormalisableRange();
    float normalised = p->getDefaultValue();
    // For values in the parameter's own unit: limited to the range, snapped to a legal step and
    // only then converted to 0 to 1. The outer limit absorbs rounding in the conversion.
    if (std::isfinite (v))
        normalised = juce::jlimit (0.0f, 1.0f,
                                   range.convertTo0to1 (range.snapToLegalValue (
                                       juce::jlimit (range.start, range.end, v))));
    setAndLog (*p, normalised, id, confidence, description);
}

void resetNativeToDefaults (juce::AudioProcessorValueTreeState& state)
{
    for (auto* parameter : state.processor.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        if (ranged == nullptr)
            continue;
        const auto id = ranged->getParameterID();
        // The engine choice and the "a3_" parameters, which belong to the modelled engine, keep
        // their values.
        if (id == ids::engine || id.startsWith ("a3_"))
            continue;
        ranged->beginChangeGesture();
        ranged->setValueNotifyingHost (ranged->getDefaultValue());
        ranged->endChangeGesture();
    }
}

//==============================================================================
void RidgelineBlock::decodeGlide (RidgelineImportLog& log) const
{
    const auto mode = textAt (6).trim();
    // Only the text "Off", in any case, forces zero. For other modes the raw time is a percentage
    // of the dial: 50 gives 0.5.
    if (mode.equalsIgnoreCase ("Off"))
        log.setPlain (ids::glide, 0.0f, "MEDIUM", "glide mode 'Off'");
    else
        log.setNormalised (ids::glide, (float) numberAt (4, 0) / 100.0f, "LOW",
                           "glide mode '" + mode + "' time raw " + juce::String (numberAt (4, 0)));
}

void RidgelineBlock::decodeLfo (RidgelineImportLog& log) const
{
    const int k = firstNumber();
    // Numbers 3 to 5 stand for LFO 1 to 3. The log uses n, while the parameter ids count from 0,
    // so 4 gives "lfo 2" and index 1.
    if (k < 3 || k > 5)
        return;
    const int n = k - 2;
    const auto number = juce::String (n);
    log.setPlain (lfoWaveId (n - 1), (float) lfoWaveFromRidgeline (textAt (3)), "HIGH",
                  "lfo " + number + " wave '" + textAt (3) + "'");
    const int rate = numberAt (4, 0);
    // A raw rate of 250 becomes 2.5; a missing rate becomes 0 and is raised to 0.01.
    log.setPlain (lfoRateId (n - 1), juce::jlimit (0.01f, 32.0f, (float) rate / 100.0f), "LOW",
                  "lfo " + number + " freq raw " + juce::String (rate) + " (assumed Hz*100)");
    const auto sync = textAt (6).trim();
    // indexOf gives -1 for an unknown sync name, which is raised to the first entry.
    log.setPlain (lfoSyncId (n - 1), (float) juce::jmax (0, getLfoSyncNames().indexOf (sync)), "HIGH",
                  "lfo " + number + " sync '" + sync + "'");
}

void RidgelineBlock::decodeEnvelope (RidgelineImportLog& log) const
{
    // Number 0 selects the filter envelope, any other number the amp envelope.
    const bool filter = firstNumber() == 0;
    const juce::String e = filter ? "filter env" : "amp env";
    const juce::String prefix = filter ? "f_" : "a_";
    const int attack = numberAt (3, 0), decay = numberAt (4, 0), sustain = numberAt (5, 0),
              release = numberAt (6, 0);
    // Times are written as dial positions, not seconds: a raw 2500 is a quarter of the travel.
    log.setNormalised (prefix + "att", (float) attack / 10000.0f, "MEDIUM", e + " attack raw " + juce::String (attack));
    log.setNormalised (prefix + "dec", (float) decay / 10000.0f, "MEDIUM", e + " decay raw " + juce::String (decay));
    // The signed raw range is moved onto 0 to 1, so -100 gives 0, 0 gives 0.5 and 100 gives 1. A
    // missing sustain therefore lands on 0.5.
    log.setPlain (prefix + "sus", juce::jlimit (0.0f, 1.0f, ((float) sustain + 100.0f) / 200.0f), "LOW",
                  e + " sustain raw " + juce::String (sustain) + " (assumed -100..100)");
    log.setNormalised (prefix + "rel", (float) release / 10000.0f, "MEDIUM",
                       e + " release raw " + juce::String (release));
}

void RidgelineBlock::decodeDrive (RidgelineImportLog& log) const
{
    const int drive = numberAt (3, 0);
    log.setPlain (ids::drive, (float) drive / 100.0f, "HIGH",
                  "drive raw " + juce::String (drive) + " (" + textAt (4).trim() + " mode not modelled)");
}

void RidgelineBlock::decodeFilter (RidgelineImportLog& log) const
{
    log.setPlain (ids::f_type, (float) filterTypeFromRidgeline (textAt (3)), "HIGH",
                  "filter type '" + textAt (3) + "'");
    const int cutoff = numberAt (4, 0), resonance = numberAt (5, 0);
    // Cutoff is set as a dial position, 650 giving 0.65, while resonance below is a plain value in
    // hundredths.
    log.setNormalised (ids::f_cut, (float) cutoff / 1000.0f, "MEDIUM",
                       "filter cutoff raw " + juce::String (cutoff) + " (dial position /1000)");
    log.setPlain (ids::f_res, (float) resonance / 100.0f, "HIGH", "filter reso raw " + juce::String (resonance));
}

void RidgelineBlock::decodeOscillator (RidgelineImportLog& log) const
{
    const int k = firstNumber();
    if (k != 0 && k != 1)
        return;
    const auto osc = "osc" + juce::String (k + 1);
    const auto id = "o" + juce::String (k + 1);
    // Wave and range alternate in the block: fields 2 and 3 belong to A, 4 and 5 to B.
    for (int w = 0; w < 2; ++w)
    {
        const auto letter = juce::String (w == 0 ? "A" : "B");
        const auto waveText = textAt (2 + 2 * w).trim();
        const auto wave = oscWaveFromRidgeline (waveText);
        log.setPlain (id + "_wave_" + letter.toLowerCase(), (float) wave.wave, wave.exact ? "HIGH" : "APPROX",
                      osc + " wave " + letter + " '" + waveText + "'");
        const auto rangeText = textAt (3 + 2 * w).trim();
        // The shift of -2 to 2 becomes a choice index of 0 to 4, so "8'" selects 2.
        log.setPlain (id + "_oct_" + letter.toLowerCase(), (float) (octaveShiftFromRidgeline (rangeText) + 2), "HIGH",
                      osc + " range " + letter + " '" + rangeText + "'");
    }
    const int balance = numberAt (6, 0);
    log.setPlain (id + "_morph", (float) balance / 100.0f, "HIGH", osc + " A bal B " + juce::String (balance));
}

void RidgelineBlock::decodeMatrix (RidgelineImportLog& log) const
{
    const int count = fields.size();
    int i = 0;
    // Moves i over the fields of one kind and returns where they began. The table is found by its
    // shape alone: leading numbers, source texts, amounts, destination texts.
    const auto run = [&] (bool text) {
        const int start = i;
        while (i < count && fields.getReference (i).isText == text)
            ++i;
        return start;
    };
    run (false);
    // The count depends on i after the run has moved it, so the run must stay the first declarator
    // in each of these lines.
    const int sources = run (true), sourceCount = i - sources;
    const int amounts = run (false), amountCount = i - amounts;
    const int destinations = run (true), destinationCount = i - destinations;
    // Only rows present in all three columns are used, which keeps the indexing below within the
    // fields.
    const int rows = juce::jmin (sourceCount, amountCount, destinationCount);
    if (rows == 0)
    {
        log.addNote ("matrix: not found");
        return;
    }

    std::vector<int> used;
    // An unknown name returns -1 and so counts as used; its row is reported later instead of
    // vanishing.
    for (int r = 0; r < rows; ++r)
        if (matrixSourceFromRidgeline (fields.getReference (sources + r).text) != 0
            || matrixDestinationFromRidgeline (fields.getReference (destinations + r).text) != 0)
            used.push_back (r);
    const int u = (int) used.size();
    bool rowOffset = false;
    int offset = 0;
    // Testing u first keeps front() and back() off an empty vector. Rows within 2 to 12 are moved
    // down by two, so rows 3 and 5 take slots 1 and 3 with the gap kept.
    if (u >= 1 && used.front() >= 2 && used.back() <= 12)
    {
        rowOffset = true;
        offset = 2;
    }
    else if (u >= 1 && used.back() - used.front() <= 10)
    {
        rowOffset = true;
        offset = used.front();
    }
    log.addNote ("matrix: " + juce::String (rows) + " rows stored, " + juce::String (u) + " in use, "
                 + (rowOffset ? "row offset " + juce::String (offset) : juce::String ("compacted")));

    for (int j = 0; j < u; ++j)
    {
        const int r = used[(size_t) j];
        const int slot = rowOffset ? r - offset : j;
        if (slot < 0 || slot >= numMatrixSlots)
        {
            log.addDroppedNote ("matrix row " + juce::String (r) + " dropped (no free slot)");
            continue;
        }
        const auto& sourceText = fields.getReference (sources + r).text;
        const auto& destinationText = fields.getReference (destinations + r).text;
        // Amounts are stored in hundredths of a percent: 5000 becomes 50.00%.
        const float amount = (float) fields.getReference (amounts + r).number / 100.0f;
        const auto description = "matrix row " + juce::String (r) + ": " + sourceText.trim() + " | "
                                 + juce::String (amount, 2) + "% | " + destinationText.trim();
        int source = matrixSourceFromRidgeline (sourceText);
        int destination = matrixDestinationFromRidgeline (destinationText);
        // The unknown side is set to 0, and the amount and the other side are still written, so
        // what was understood stays in the slot.
        if (source < 0)
        {
            log.addNote (description + "  (unknown source, slot left off)");
            source = 0;
        }
        if (destination < 0)
        {
            log.addNote (description + "  (unknown destination, slot left off)");
            destination = 0;
        }
        log.setPlain (matrixSrcId (slot), (float) source, "HIGH", description);
        log.setPlain (matrixAmtId (slot), amount, "HIGH", "  amount");
        log.setPlain (matrixDstId (slot), (float) destination, "HIGH", "  destination");
    }
}

//==============================================================================
namespace
{
const char* const reportHeading = "Pinecrest - Ridgeline import report\n";
} // namespace

RidgelineImportReport::RidgelineImportReport (const juce::File& file, juce::AudioProcessorValueTreeState& state)
    : reportText (reportHeading)
{
    juce::MemoryBlock bytes;
    // readRegularFile returns an error text, so a text that isn't empty means failure.
    if (readRegularFile (file, bytes, maxFileBytes).isNotEmpty())
    {
        statusText = "IMPORT FAILED: cannot read file";
        return;
    }
    run (static_cast<const std::uint8_t*> (bytes.getData()), bytes.getSize(), file, state);
}

RidgelineImportReport::RidgelineImportReport (const void* data, size_t size, const juce::File& file,
                                              juce::AudioProcessorValueTreeState& state)
    : reportText (reportHeading)
{
    run (static_cast<const std::uint8_t*> (data), data != nullptr ? size : 0, file, state);
}

void RidgelineImportReport::run (const std::uint8_t* p, size_t size, const juce::File& file,
                                 juce::AudioProcessorValueTreeState& state)
{
    // The fixed header reads below reach byte 56 at most, so this one test covers them all. Null
    // data arrives here with size 0 and is refused too.
    if (size < 60)
    {
        statusText = "IMPORT FAILED: cannot read file";
        return;
    }
    if (std::memcmp (p, "CcnK", 4) != 0)
    {
        statusText = "IMPORT FAILED: not an fxp/fxb file";
        return;
    }
    const auto kind = ridgelineimport::fourCharacters (p + 8);
    const auto pluginId = ridgelineimport::fourCharacters (p + 16);
    juce::String name;
    size_t chunkStart = 0;
    if (kind == "FPCh")
    {
        name = textFromUntrustedBytes (p + 28, 28).trim();
        chunkStart = 60;
    }
    else if (kind == "FBCh")
        chunkStart = 160;
    else
    {
        statusText = "IMPORT FAILED: '" + kind + "' presets are not supported (need a chunk preset)";
        return;
    }
    // A foreign plugin id only adds a warning; whether the import goes on depends on the blocks
    // found.
    const juce::String warning = pluginId != "LwAF"
                                     ? "Warning: plugin ID is '" + pluginId + "', Ridgeline uses 'LwAF'.\n"
                                     : juce::String();

    // A bank too short for its header has no chunk area at all.
    bool cut = false;
    // The comparison also guards the unsigned subtraction: a bank of 100 bytes minus 160 would
    // wrap to a huge size.
    const auto blocks = chunkStart < size ? readRidgelineBlocks (p + chunkStart, size - chunkStart, &cut)
                                          : juce::Array<RidgelineBlock>();
    // Every failure returns before the reset below, so a file that can't be imported leaves the
    // current sound untouched.
    if (blocks.isEmpty())
    {
        statusText = "IMPORT FAILED: no Ridgeline data found";
        reportText = reportHeading + warning;
        return;
    }
    if (name.isEmpty())
        name = file.getFileNameWithoutExtension();
    patchName = name;

    // Must come before decoding: a block the file lacks then leaves defaults instead of remains of
    // the previous sound.
    resetNativeToDefaults (state);
    RidgelineImportLog log (state);
    // Blocks are applied in file order, so when two of them write the same parameter the later one
    // stands.
    for (const auto& block : blocks)
    {
        const auto& tag = block.tag;
        if (tag == "SYG2")
            block.decodeMatrix (log);
        else if (tag == "TM01")
            block.decodeOscillator (log);
        else if (tag == "VFS0")
            block.decodeFilter (log);
        else if (tag == "VD01")
            block.decodeDrive (log);
        else if (tag == "ME03")
            block.decodeEnvelope (log);
        else if (tag == "ML02")
            block.decodeLfo (log);
        else if (tag == "MRG0")
            block.decodeGlide (log);
    }

    juce::MemoryOutputStream report;
    report << reportHeading << warning << "File:  " << file.getFullPathName() << "\n"
           << "Patch: " << name << "   (" << kind << ", id " << pluginId << ", " << juce::String (blocks.size())
           << " blocks)\n";
    if (cut)
        report << "Only the first " << juce::String (maxRidgelineElements)
               << " blocks and fields were read: the rest of the chunk is left out.\n";
    report << "\n"
           << "MAPPED VALUES  (HIGH = format understood, MEDIUM = scale guessed,\n"
           << "                LOW = meaning guessed, APPROX = nearest Pinecrest equivalent)\n"
           << log.getLines().joinIntoString ("\n") << "\n\n"
           << "RAW BLOCKS  (for calibrating the unknown fields)\n";
    // Unknown tags are skipped by the decoding above but still appear here.
    ridgelineimport::BoundedText dump ((size_t) maxDumpCharacters);
    for (const auto& block : blocks)
    {
        ridgelineimport::dumpBlock (dump, block);
        if (dump.full)
            break;
    }
    report << dump.out.toString() << "\n"
           << "Not yet decoded: osc mix, noise, detune, ringmod, filter env depth, fade,\n"
           << "amp volume/velocity, chorus, spread (probably in VCH0 / GOD2 / SYG2 tail).\n";
    reportText = report.toString();

    succeeded = true;
    statusText = "IMPORTED " + name.toUpperCase() + "  (see report)";
}
} // namespace brvl_pinecrest
