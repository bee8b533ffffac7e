/*
 * Records texts drawn in a box through JUCE while a log is alive, and works out afterwards whether
 * each was shown whole. Calls that the linker redirects land in the __wrap_ functions, which note
 * their arguments, raise a flag and pass on to the matching __real_ function. The flag and the
 * pointer to the live log are plain file-wide variables, so drawing and logging have to stay on
 * one thread. The questions asked later use the record alone: they repeat JUCE's layout from the
 * stored font, box and options, and compare the result with the text or the clip.
 */
#include "DrawnTexts.h"

namespace brimvale::test
{
namespace
{
// Not owned. The log's constructor sets it and its destructor clears it; while it is null the
// wrapped calls just draw.
DrawnTextLog* activeLog = nullptr;
// A wrapped call made from inside another one (JUCE's overloads call each
// other) is the same text.
bool insideWrappedCall = false;

// Takes a record that holds the call's arguments and adds what g alone knows at this moment: font,
// clip and context. These may change with the next drawing call, so they are copied here and not
// looked up later.
void note (const juce::Graphics& g, DrawnText t)
{
    // Boxes wholly outside the clip are left out, since nothing of them can appear. The box is
    // rounded outwards for this test: one from 10.4 to 20.2 counts as 10 to 21.
    if (activeLog == nullptr || insideWrappedCall || t.text.isEmpty()
        || ! g.clipRegionIntersects (t.area.getSmallestIntegerContainer()))
        return;
    t.font = g.getCurrentFont();
    // These are the bounds of the clip, so a clip made of several rectangles is kept as the one
    // box around them.
    t.clip = g.getClipBounds().toFloat();
    // Kept as an identity to compare. The record can outlive the context, so the pointer must not
    // be followed later.
    t.context = &g.getInternalContext();
    activeLog->texts.push_back (std::move (t));
}

// Raises the flag for one scope and puts back the earlier value, not false. With an outer call and
// one inside it, the inner object saves true and leaves true, and the outer one then restores
// false.
struct Inside
{
    Inside() : was (insideWrappedCall) { insideWrappedCall = true; }
    ~Inside() { insideWrappedCall = was; }
    const bool was;
};

// Line breaks and tabs go as well as blanks, so "Low Pass" and a version broken over two lines
// both become "LowPass".
juce::String withoutSpaces (const juce::String& s)
{
    juce::String out;
    for (auto c : s)
        if (! juce::CharacterFunctions::isWhitespace (c))
            out << juce::String::charToString (c);
    return out;
}
} // namespace

DrawnTextLog::DrawnTextLog()
{
    // The destructor sets the pointer to null and does not restore an earlier log, so two
    // lifetimes must not overlap.
    jassert (activeLog == nullptr);
    activeLog = this;
}

DrawnTextLog::~DrawnTextLog() { activeLog = nullptr; }

DrawnTextLog* DrawnTextLog::current() { return activeLog; }

namespace
{
// The glyphs as JUCE lays them out in the box.
juce::GlyphArrangement laidOut (const DrawnText& t)
{
    juce::GlyphArrangement shown;
    if (t.fitted)
        shown.addFittedText (t.font, t.text, t.area.getX(), t.area.getY(), t.area.getWidth(), t.area.getHeight(),
                             t.justification, t.maximumLines, t.minimumScale);
    else
    {
        // The line is first cut to the box's width at the origin; justifyGlyphs then moves the
        // finished glyphs to their place in the box. The height matters to the second step alone.
        shown.addCurtailedLineOfText (t.font, t.text, 0.0f, 0.0f, t.area.getWidth(), t.ellipsis);
        shown.justifyGlyphs (0, shown.getNumGlyphs(), t.area.getX(), t.area.getY(), t.area.getWidth(),
                             t.area.getHeight(), t.justification);
    }
    return shown;
}
} // namespace

// Measures the glyphs' outlines, not their line boxes, so a text without any visible glyph gives
// an empty rectangle.
juce::Rectangle<float> inkBounds (const DrawnText& t)
{
    juce::Path ink;
    laidOut (t).createPath (ink);
    return ink.getBounds();
}

// For example, ink ending at x = 50 under a clip ending at 49.5 is no cut, since the widened clip
// reaches 50.5. With a clip ending at 48 the widened one stops at 49, and the text counts as cut.
bool cutByTheClip (const DrawnText& t)
{
    const auto ink = inkBounds (t);
    // Antialiasing reaches a fraction of a pixel past the outline, and one
    // pixel of rounding either way is no cut.
    // Ink wholly outside is not shown at all, so not cut.
    return ! ink.isEmpty() && t.clip.intersects (ink) && ! t.clip.expanded (1.0f).contains (ink);
}

// Reads the characters back from the glyphs of the repeated layout, so an ellipsis put in by JUCE
// appears here as characters too.
juce::String shownCharacters (const DrawnText& t)
{
    auto shown = laidOut (t);
    juce::String out;
    for (int i = 0; i < shown.getNumGlyphs(); ++i)
        if (! shown.getGlyph (i).isWhitespace())
            out << juce::String::charToString (shown.getGlyph (i).getCharacter());
    return out;
}

// "Resonance" laid out as "Reson..." differs from its source, and so does a text that merely lost
// its last letters.
bool cutShort (const DrawnText& t) { return withoutSpaces (shownCharacters (t)) != withoutSpaces (t.text); }
} // namespace brimvale::test

using brimvale::test::DrawnText;

// JUCE's five public text-in-a-box calls, by their linker names; each is
// noted, then drawn by JUCE's own code.
extern "C"
{
    // C linkage keeps these names as written, so they must match the mangled names letter for
    // letter. The member functions are called as free functions, with the object as the first
    // argument.
    void __real__ZNK4juce8Graphics8drawTextERKNS_6StringENS_9RectangleIfEENS_13JustificationEb (
        const juce::Graphics*, const juce::String&, juce::Rectangle<float>, juce::Justification, bool);
    void __real__ZNK4juce8Graphics8drawTextERKNS_6StringENS_9RectangleIiEENS_13JustificationEb (
        const juce::Graphics*, const juce::String&, juce::Rectangle<int>, juce::Justification, bool);
    void __real__ZNK4juce8Graphics8drawTextERKNS_6StringEiiiiNS_13JustificationEb (const juce::Graphics*,
                                                                                   const juce::String&, int, int, int,
                                                                                   int, juce::Justification, bool);
    void __real__ZNK4juce8Graphics14drawFittedTextERKNS_6StringENS_9RectangleIiEENS_13JustificationEif (
        const juce::Graphics*, const juce::String&, juce::Rectangle<int>, juce::Justification, int, float);
    void __real__ZNK4juce8Graphics14drawFittedTextERKNS_6StringEiiiiNS_13JustificationEif (
        const juce::Graphics*, const juce::String&, int, int, int, int, juce::Justification, int, float);

    void __wrap__ZNK4juce8Graphics8drawTextERKNS_6StringENS_9RectangleIfEENS_13JustificationEb (
        const juce::Graphics*, const juce::String&, juce::Rectangle<float>, juce::Justification, bool);
    void __wrap__ZNK4juce8Graphics8drawTextERKNS_6StringENS_9RectangleIiEENS_13JustificationEb (
        const juce::Graphics*, const juce::String&, juce::Rectangle<int>, juce::Justification, bool);
    void __wrap__ZNK4juce8Graphics8drawTextERKNS_6StringEiiiiNS_13JustificationEb (const juce::Graphics*,
                                                                                   const juce::String&, int, int, int,
                                                                                   int, juce::Justification, bool);
    void __wrap__ZNK4juce8Graphics14drawFittedTextERKNS_6StringENS_9RectangleIiEENS_13JustificationEif (
        const juce::Graphics*, const juce::String&, juce::Rectangle<int>, juce::Justification, int, float);
    void __wrap__ZNK4juce8Graphics14drawFittedTextERKNS_6StringEiiiiNS_13JustificationEif (
        const juce::Graphics*, const juce::String&, int, int, int, int, juce::Justification, int, float);

    void __wrap__ZNK4juce8Graphics8drawTextERKNS_6StringENS_9RectangleIfEENS_13JustificationEb (
        const juce::Graphics* g, const juce::String& text, juce::Rectangle<float> area, juce::Justification j,
        bool ellipsis)
    {
        // The values follow the order of DrawnText's fields; moving a field there would put them
        // in the wrong places. The empty braces are the font, which note() fills in.
        brimvale::test::note (*g, { text, {}, area, j, false, ellipsis });
        // Has to follow note(), which ignores calls once the flag is up, and has to live until the
        // real call returns.
        brimvale::test::Inside inside;
        __real__ZNK4juce8Graphics8drawTextERKNS_6StringENS_9RectangleIfEENS_13JustificationEb (g, text, area, j,
                                                                                               ellipsis);
    }

    void __wrap__ZNK4juce8Graphics8drawTextERKNS_6StringENS_9RectangleIiEENS_13JustificationEb (
        const juce::Graphics* g, const juce::String& text, juce::Rectangle<int> area, juce::Justification j,
        bool ellipsis)
    {
        brimvale::test::note (*g, { text, {}, area.toFloat(), j, false, ellipsis });
        brimvale::test::Inside inside;
        __real__ZNK4juce8Graphics8drawTextERKNS_6StringENS_9RectangleIiEENS_13JustificationEb (g, text, area, j,
                                                                                               ellipsis);
    }

    void __wrap__ZNK4juce8Graphics8drawTextERKNS_6StringEiiiiNS_13JustificationEb (const juce::Graphics* g,
                                                                                   const juce::String& text, int x,
                                                                                   int y, int w, int h,
                                                                                   juce::Justification j, bool ellipsis)
    {
        brimvale::test::note (*g, { text, {}, juce::Rectangle<int> (x, y, w, h).toFloat(), j, false, ellipsis });
        brimvale::test::Inside inside;
        __real__ZNK4juce8Graphics8drawTextERKNS_6StringEiiiiNS_13JustificationEb (g, text, x, y, w, h, j, ellipsis);
    }

    void __wrap__ZNK4juce8Graphics14drawFittedTextERKNS_6StringENS_9RectangleIiEENS_13JustificationEif (
        const juce::Graphics* g, const juce::String& text, juce::Rectangle<int> area, juce::Justification j, int lines,
        float scale)
    {
        // The false is the ellipsis option, which drawFittedText does not have; lines and scale
        // take the last two fields.
        brimvale::test::note (*g, { text, {}, area.toFloat(), j, true, false, lines, scale });
        brimvale::test::Inside inside;
        __real__ZNK4juce8Graphics14drawFittedTextERKNS_6StringENS_9RectangleIiEENS_13JustificationEif (g, text, area, j,
                                                                                                       lines, scale);
    }

    void __wrap__ZNK4juce8Graphics14drawFittedTextERKNS_6StringEiiiiNS_13JustificationEif (const juce::Graphics* g,
                                                                                           const juce::String& text,
                                                                                           int x, int y, int w, int h,
                                                                                           juce::Justification j,
                                                                                           int lines, float scale)
    {
        brimvale::test::note (*g,
                              { text, {}, juce::Rectangle<int> (x, y, w, h).toFloat(), j, true, false, lines, scale });
        brimvale::test::Inside inside;
        __real__ZNK4juce8Graphics14drawFittedTextERKNS_6StringEiiiiNS_13JustificationEif (g, text, x, y, w, h, j, lines,
                                                                                          scale);
    }
}
