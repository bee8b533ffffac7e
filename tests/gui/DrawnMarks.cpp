#include "DrawnMarks.h"

#include "DrawnTexts.h"

#include <algorithm>
#include <cmath>

namespace brimvale::test
{
bool marksDiffer (juce::Colour p, juce::Colour q, int by)
{
    return std::max ({ std::abs (p.getRed() - q.getRed()), std::abs (p.getGreen() - q.getGreen()),
                       std::abs (p.getBlue() - q.getBlue()), std::abs (p.getAlpha() - q.getAlpha()) })
           >= by;
}

namespace
{
KnownPictures* knownPictures = nullptr;
}

KnownPictures::KnownPictures (std::function<const PictureTexts*(const juce::Image&)> f) : find (std::move (f))
{
    jassert (knownPictures == nullptr);
    knownPictures = this;
}

KnownPictures::~KnownPictures() { knownPictures = nullptr; }

PictureTexts textsPaintedInto (const juce::Image& picture, const std::function<void (juce::Graphics&)>& paint)
{
    juce::Image image (juce::Image::ARGB, juce::jmax (1, picture.getWidth()), juce::jmax (1, picture.getHeight()),
                       true);
    MarkRecorder recorder (image);
    recorder.log = DrawnTextLog::current();
    {
        juce::Graphics g (recorder);
        paint (g);
    }
    PictureTexts texts;
    for (auto& m : recorder.marks)
        if (m.kind == DrawnMark::Kind::glyph)
            texts.glyphs.push_back (std::move (m));
    texts.runTexts = std::move (recorder.runTexts);
    return texts;
}

MarkRecorder::MarkRecorder (const juce::Image& i, juce::RectangleList<int> w)
    : Base (i), image (i), watched (std::move (w))
{
    watched.clipTo (image.getBounds());
}

void MarkRecorder::beginTransparencyLayer (float opacity)
{
    ++layers;
    layerAlphas.push_back ((layerAlphas.empty() ? 1.0f : layerAlphas.back()) * opacity);
    // The layer is as large as the clip, and what is drawn into it lies
    // that far from the top-left corner of the picture under it.
    const auto at = stack->clip != nullptr ? stack->clip->getClipBounds().getPosition() : juce::Point<int>();
    layerOrigins.push_back ((layerOrigins.empty() ? juce::Point<int>() : layerOrigins.back()) + at);
    Base::beginTransparencyLayer (opacity);
}

void MarkRecorder::endTransparencyLayer()
{
    --layers;
    if (! layerAlphas.empty())
        layerAlphas.pop_back();
    if (! layerOrigins.empty())
        layerOrigins.pop_back();
    Base::endTransparencyLayer();
}

juce::Point<float> MarkRecorder::inPicture() const
{
    return layerOrigins.empty() ? juce::Point<float>() : layerOrigins.back().toFloat();
}

// What a mark changes in the picture depends on what lies under it: a dark
// tint changes the light letters under it and hardly the dark ground beside
// them. Where the mark lies is told by drawing it once more, alone, into a
// layer of its own under the same clip and transform, then laying that
// layer down at no strength.
template <typename Draw>
void MarkRecorder::record (DrawnMark::Kind kind, juce::Rectangle<float> shape, Draw&& draw)
{
    const auto& fill = stack->fillType;
    if (stack->clip == nullptr || fill.isInvisible() || ! stack->clip->getClipBounds().toFloat().intersects (shape))
    {
        draw();
        return;
    }
    DrawnMark mark;
    mark.kind = kind;
    mark.shape = shape + inPicture();
    mark.own = own;
    mark.colour = fill.isColour() ? fill.colour : juce::Colour();
    juce::RectangleList<int> area;
    if (layers == 0 && ! watched.isEmpty())
    {
        area = watched;
        area.clipTo (shape.getSmallestIntegerContainer().expanded (1));
        area.clipTo (stack->clip->getClipBounds());
    }
    if (area.isEmpty())
    {
        draw();
        marks.push_back (std::move (mark));
        return;
    }
    std::vector<juce::Colour> before;
    for (const auto& r : area)
        for (int y = r.getY(); y < r.getBottom(); ++y)
            for (int x = r.getX(); x < r.getRight(); ++x)
                before.push_back (image.getPixelAt (x, y));
    draw();

    std::vector<juce::Colour> alone;
    Base::saveState();
    if (Base::clipToRectangle (stack->transform.deviceSpaceToUserSpace (area.getBounds()).expanded (1)))
    {
        const auto origin = stack->clip->getClipBounds().getPosition();
        Base::beginTransparencyLayer (0.0f);
        ++layers;
        draw();
        --layers;
        const auto layer = stack->image;
        for (const auto& r : area)
            for (int y = r.getY(); y < r.getBottom(); ++y)
                for (int x = r.getX(); x < r.getRight(); ++x)
                    alone.push_back (layer.getPixelAt (x - origin.x, y - origin.y));
        Base::endTransparencyLayer();
    }
    Base::restoreState();

    size_t k = 0;
    for (const auto& r : area)
        for (int y = r.getY(); y < r.getBottom(); ++y)
            for (int x = r.getX(); x < r.getRight(); ++x, ++k)
            {
                const auto now = image.getPixelAt (x, y);
                const auto own = k < alone.size() ? alone[k] : juce::Colour();
                mark.pixels.push_back ({ { x, y },
                                         own,
                                         marksDiffer (before[k], now, 12),
                                         stack->clip->clipRegionIntersects ({ x, y, 1, 1 }) });
            }
    marks.push_back (std::move (mark));
}

void MarkRecorder::fillRect (const juce::Rectangle<int>& r, bool replace)
{
    // A picture laid down in one colour: its alpha, as the clip, filled.
    const auto before = marks.size();
    const auto ink = stack->fillType.isColour()
                         ? stack->fillType.colour.withMultipliedAlpha (stack->fillType.getOpacity())
                         : juce::Colours::white;
    record (DrawnMark::Kind::fill, r.toFloat().transformedBy (stack->transform.getTransformWith ({})),
            [&] { Base::fillRect (r, replace); });
    if (tintedPicture.isValid() && marks.size() > before)
    {
        const auto picture = tintedPicture;
        tintedPicture = {};
        marks[before].kind = DrawnMark::Kind::image;
        layDownTexts (picture, tintedToDevice, before, ink);
    }
}

void MarkRecorder::fillRect (const juce::Rectangle<float>& r)
{
    record (DrawnMark::Kind::fill, r.transformedBy (stack->transform.getTransformWith ({})),
            [&] { Base::fillRect (r); });
}

void MarkRecorder::fillRectList (const juce::RectangleList<float>& list)
{
    record (DrawnMark::Kind::fill, list.getBounds().transformedBy (stack->transform.getTransformWith ({})),
            [&] { Base::fillRectList (list); });
}

void MarkRecorder::fillPath (const juce::Path& path, const juce::AffineTransform& t)
{
    record (DrawnMark::Kind::fill, path.getBoundsTransformed (stack->transform.getTransformWith (t)),
            [&] { Base::fillPath (path, t); });
}

void MarkRecorder::drawImage (const juce::Image& picture, const juce::AffineTransform& t)
{
    const auto toDevice = stack->transform.getTransformWith (t);
    const auto before = marks.size();
    const auto ink = juce::Colours::white.withAlpha (stack->fillType.getOpacity());
    record (DrawnMark::Kind::image, picture.getBounds().toFloat().transformedBy (toDevice),
            [&] { Base::drawImage (picture, t); });
    if (marks.size() > before)
        layDownTexts (picture, toDevice, before, ink);
}

void MarkRecorder::clipToImageAlpha (const juce::Image& picture, const juce::AffineTransform& t)
{
    tintedPicture = picture;
    tintedToDevice = stack->transform.getTransformWith (t);
    Base::clipToImageAlpha (picture, t);
}

void MarkRecorder::restoreState()
{
    tintedPicture = {};
    Base::restoreState();
}

void MarkRecorder::layDownTexts (const juce::Image& picture, const juce::AffineTransform& toDevice, size_t carrier,
                                 juce::Colour ink)
{
    const PictureTexts* texts = knownPictures != nullptr ? knownPictures->find (picture) : nullptr;
    if (texts == nullptr || stack->clip == nullptr)
        return;
    const float layerAlpha = layerAlphas.empty() ? 1.0f : layerAlphas.back();
    if (ink.getFloatAlpha() * layerAlpha < 0.2f)
        return;
    const auto clip = stack->clip->getClipBounds().toFloat();
    std::vector<int> runs (texts->runTexts.size(), -1);
    for (const auto& glyph : texts->glyphs)
    {
        const auto shape = glyph.shape.transformedBy (toDevice);
        if (! clip.intersects (shape) || glyph.run < 0 || (size_t) glyph.run >= runs.size())
            continue;
        auto& run = runs[(size_t) glyph.run];
        if (run < 0)
        {
            run = ++lastRun;
            runTexts.push_back (texts->runTexts[(size_t) glyph.run]);
        }
        DrawnMark mark = glyph;
        mark.shape = shape + inPicture();
        mark.colour = ink.withMultipliedAlpha (glyph.colour.getFloatAlpha());
        mark.own = own;
        mark.run = run;
        mark.carrier = (int) carrier;
        marks.push_back (std::move (mark));
    }
    // The next glyph drawn begins a line of its own.
    lastGlyph = marks.size();
}

void MarkRecorder::drawLine (const juce::Line<float>& line)
{
    const auto ends = juce::Rectangle<float> (line.getStart(), line.getEnd()).expanded (1.0f);
    record (DrawnMark::Kind::line, ends.transformedBy (stack->transform.getTransformWith ({})),
            [&] { Base::drawLine (line); });
}

void MarkRecorder::drawGlyph (int glyphNumber, const juce::AffineTransform& t)
{
    Base::drawGlyph (glyphNumber, t);
    const auto& fill = stack->fillType;
    // A glyph under a fifth of full strength is a watermark or an unlit
    // display segment, not a text to read.
    // A component painted see-through shows its glyphs as faint as all the
    // layers they lie in make them.
    const float layerAlpha = layerAlphas.empty() ? 1.0f : layerAlphas.back();
    if (stack->clip == nullptr || ! fill.isColour()
        || fill.colour.getFloatAlpha() * fill.getOpacity() * layerAlpha < 0.2f)
        return;
    const auto& font = stack->font;
    juce::Path outline;
    font.getTypefacePtr()->getOutlineForGlyph (glyphNumber, outline);
    if (outline.isEmpty())
        return;
    const auto own =
        juce::AffineTransform::scale (font.getHeight() * font.getHorizontalScale(), font.getHeight()).followedBy (t);
    const auto device = stack->transform.getTransformWith (own);
    const auto shape = outline.getBoundsTransformed (device);
    if (! stack->clip->getClipBounds().toFloat().intersects (shape))
        return;

    // The next glyph of a line sits on its baseline, after the last one,
    // and comes from the same call: a new text is a new line.
    const auto toDevice = stack->transform.getTransformWith ({});
    const auto origin =
        juce::Point<float> (t.getTranslationX(), t.getTranslationY()).transformedBy (toDevice) + inPicture();
    const float height = font.getHeight() * std::sqrt (std::abs (toDevice.getDeterminant()));
    const bool newText = log != nullptr && log->texts.size() > textsNoted;
    const bool sameRun = ! newText && lastRun >= 0 && marks.size() == lastGlyph + 1
                         && std::abs (origin.y - lastBaseline) < 0.5f && std::abs (height - lastHeight) < 0.01f
                         && origin.x >= lastX - 0.5f && origin.x - lastX < 2.0f * height;
    if (newText)
        textsNoted = log->texts.size();
    if (! sameRun)
    {
        ++lastRun;
        runTexts.push_back (newText && log->texts.back().context == this ? log->texts.back().text : juce::String());
    }
    lastBaseline = origin.y;
    lastHeight = height;
    lastX = origin.x;

    DrawnMark mark;
    mark.kind = DrawnMark::Kind::glyph;
    mark.own = this->own;
    mark.shape = shape + inPicture();
    mark.colour = fill.colour;
    mark.run = lastRun;
    lastGlyph = marks.size();
    marks.push_back (std::move (mark));
}

namespace
{
std::vector<DrawnRun> runsOf (const MarkRecorder& recorder)
{
    std::vector<DrawnRun> runs (recorder.runTexts.size());
    for (size_t i = 0; i < recorder.marks.size(); ++i)
        if (const auto& m = recorder.marks[i]; m.kind == DrawnMark::Kind::glyph)
        {
            auto& run = runs[(size_t) m.run];
            run.area = run.glyphs.empty() ? m.shape : run.area.getUnion (m.shape);
            run.own = m.own;
            run.carrier = m.carrier;
            run.glyphs.push_back (i);
        }
    for (size_t k = 0; k < runs.size(); ++k)
        runs[k].text = recorder.runTexts[k];
    return runs;
}

juce::Rectangle<int> placeOf (const DrawnRun& run) { return run.area.expanded (1.0f).getSmallestIntegerContainer(); }

OwnPainting paintedBy (juce::Component& c, juce::RectangleList<int> watched)
{
    juce::Image image (juce::Image::ARGB, juce::jmax (1, c.getWidth()), juce::jmax (1, c.getHeight()), true);
    MarkRecorder recorder (image, std::move (watched));
    {
        DrawnTextLog log;
        recorder.log = &log;
        juce::Graphics g (recorder);
        c.paint (g);
        recorder.own = false;
        for (auto* child : c.getChildren())
            if (child->isVisible())
            {
                juce::Graphics::ScopedSaveState state (g);
                g.addTransform (
                    juce::AffineTransform::translation (child->getPosition()).followedBy (child->getTransform()));
                // As JUCE paints it: a child made see-through shows as
                // faintly, one at no strength not at all.
                if (g.reduceClipRegion (child->getLocalBounds()))
                    child->paintEntireComponent (g, false);
            }
        recorder.own = true;
        c.paintOverChildren (g);
        recorder.log = nullptr;
    }
    auto runs = runsOf (recorder);
    return { std::move (recorder.marks), std::move (runs) };
}

juce::String quoted (const DrawnRun& run)
{
    return (run.text.isNotEmpty() ? "\"" + run.text.substring (0, 32) + "\" at " : juce::String ("a text at "))
           + run.area.getSmallestIntegerContainer().toString();
}

const char* kindName (DrawnMark::Kind kind)
{
    switch (kind)
    {
        case DrawnMark::Kind::glyph: return "glyph";
        case DrawnMark::Kind::fill: return "fill";
        case DrawnMark::Kind::line: return "line";
        case DrawnMark::Kind::image: return "picture";
    }
    return "";
}

// A mark laid under a fifth of full strength is a texture, the grain of a
// panel or a display's scan lines.
constexpr int faint = 51;

// One mark over a line's place (its letters and a pixel round them): what it
// lays down alone, whether the picture showed it changed, and how much of it
// the marks drawn later let through.
struct MarkInPlace
{
    const DrawnMark* mark = nullptr;
    std::vector<juce::Colour> own;
    std::vector<char> changed, known; // known: inside the mark's clip and where the recorder looked
    std::vector<float> seen;
};

// The marks over a line's place, in the order drawn. A text drawn over a mark
// leaves the rest of it about the letters; a mark drawn over it hides it as
// far as it is opaque. Pictures weighed are those the text lies on.
std::vector<MarkInPlace> marksOver (const OwnPainting& p, const DrawnRun& run, juce::Rectangle<int> box)
{
    const auto size = (size_t) (box.getWidth() * box.getHeight());
    std::vector<MarkInPlace> over;
    for (size_t i = 0; i < p.marks.size(); ++i)
    {
        const auto& m = p.marks[i];
        if (m.kind == DrawnMark::Kind::glyph || m.pixels.empty() || ! m.shape.intersects (box.toFloat())
            || (int) i == run.carrier)
            continue;
        // A child's painting is weighed as its own; here it only hides.
        // A speck of a few pixels laid at under half strength is the glint of
        // a star field or a panel's grain.
        if (m.shape.getWidth() <= 4.0f && m.shape.getHeight() <= 4.0f && m.colour.getFloatAlpha() < 0.5f
            && m.colour.getAlpha() > 0)
            continue;
        // A picture laid over a text is a display's glass or scan lines,
        // or the cached drawing of that same text: it is left to the eye.
        if (m.kind == DrawnMark::Kind::image && i > run.glyphs.back())
            continue;
        MarkInPlace in {
            &m, std::vector<juce::Colour> (size), std::vector<char> (size, 0), std::vector<char> (size, 0), {}
        };
        bool any = false;
        for (const auto& px : m.pixels)
            if (box.contains (px.at) && px.inClip)
            {
                const auto k = (size_t) ((px.at.y - box.getY()) * box.getWidth() + px.at.x - box.getX());
                in.own[k] = px.own;
                in.changed[k] = px.changed ? 1 : 0;
                in.known[k] = 1;
                any = any || px.changed;
            }
        if (any)
            over.push_back (std::move (in));
    }
    std::vector<float> through (size, 1.0f);
    for (auto m = over.rbegin(); m != over.rend(); ++m)
    {
        m->seen = through;
        for (size_t k = 0; k < size; ++k)
            through[k] *= 1.0f - m->own[k].getFloatAlpha();
    }
    return over;
}

// Where a line's letters lie: each glyph's box and the room between it and
// the next, as high as the two reach, so that a line through the gap of
// "d|B" or through a word space lies across the text while one under its
// ascenders' line does not.
std::vector<juce::Rectangle<float>> lettersOf (const OwnPainting& p, const DrawnRun& run)
{
    std::vector<juce::Rectangle<float>> letters;
    for (size_t k = 0; k < run.glyphs.size(); ++k)
    {
        const auto& glyph = p.marks[run.glyphs[k]].shape;
        letters.push_back (glyph);
        if (k + 1 < run.glyphs.size())
        {
            const auto& next = p.marks[run.glyphs[k + 1]].shape;
            const float top = std::max (glyph.getY(), next.getY()),
                        bottom = std::min (glyph.getBottom(), next.getBottom());
            if (bottom > top && next.getX() > glyph.getRight())
                letters.push_back ({ glyph.getRight(), top, next.getX() - glyph.getRight(), bottom - top });
        }
    }
    return letters;
}

// The pixels inside the line's own letters where the mark has an edge that
// the finished picture shows: where the mark alone steps from one colour or
// strength to another, as strongly as later painting lets it through. A
// ground that covers the whole line and a pixel round it evenly has no edge
// there.
int edgesAcross (const MarkInPlace& m, const std::vector<juce::Rectangle<float>>& letters, juce::Rectangle<int> box)
{
    auto index = [&box] (int x, int y) { return (size_t) ((y - box.getY()) * box.getWidth() + x - box.getX()); };
    // A picture is opaque where a mark alone is not: what shows of it is
    // the steps between its pixels, and its grain, a brushed metal's
    // strokes or a panel's noise, steps by less than a fifth of full
    // strength, as a texture laid as a mark is that faint.
    const float least = m.mark->kind == DrawnMark::Kind::image ? (float) faint : 24.0f;
    int edges = 0;
    for (int y = box.getY(); y < box.getBottom(); ++y)
        for (int x = box.getX(); x < box.getRight(); ++x)
        {
            const juce::Point<float> centre ((float) x + 0.5f, (float) y + 0.5f);
            const auto k = index (x, y);
            if (! m.known[k] || std::none_of (letters.begin(), letters.end(), [centre] (const auto& r) {
                    return r.contains (centre);
                }))
                continue;
            bool edge = false;
            for (const auto& [dx, dy] : { std::pair (1, 0), std::pair (-1, 0), std::pair (0, 1), std::pair (0, -1) })
                if (box.contains (x + dx, y + dy))
                {
                    // Where the mark meets the edge of its clip, the clip
                    // ends its painting and the text's alike.
                    const auto n = index (x + dx, y + dy);
                    if (! m.known[n] || (! m.changed[k] && ! m.changed[n]))
                        continue;
                    // The stronger of the two is the mark's side of the edge.
                    const auto strong = m.own[k].getAlpha() >= m.own[n].getAlpha() ? k : n;
                    const float seen = m.seen[strong];
                    const auto a = m.own[k].getPixelARGB(), b = m.own[n].getPixelARGB();
                    const int step =
                        std::max ({ std::abs (a.getRed() - b.getRed()), std::abs (a.getGreen() - b.getGreen()),
                                    std::abs (a.getBlue() - b.getBlue()), std::abs (a.getAlpha() - b.getAlpha()) });
                    edge =
                        edge
                        || ((float) step * seen >= least && (float) m.own[strong].getAlpha() * seen >= (float) faint);
                }
            edges += edge ? 1 : 0;
        }
    return edges;
}

// Whether what is painted after a line of text hides it: over its letters,
// the marks drawn later let through almost nothing of it, as a panel laid
// over the texts of a view it stands for.
bool hiddenLater (const OwnPainting& p, const DrawnRun& run)
{
    const auto box = placeOf (run);
    const auto letters = lettersOf (p, run);
    std::vector<float> through ((size_t) (box.getWidth() * box.getHeight()), 1.0f);
    std::vector<char> inLetters (through.size(), 0);
    for (int y = box.getY(); y < box.getBottom(); ++y)
        for (int x = box.getX(); x < box.getRight(); ++x)
        {
            const juce::Point<float> centre ((float) x + 0.5f, (float) y + 0.5f);
            inLetters[(size_t) ((y - box.getY()) * box.getWidth() + x - box.getX())] =
                std::any_of (letters.begin(), letters.end(), [centre] (const auto& r) { return r.contains (centre); })
                    ? 1
                    : 0;
        }
    for (size_t i = run.glyphs.back() + 1; i < p.marks.size(); ++i)
    {
        const auto& m = p.marks[i];
        if (m.kind == DrawnMark::Kind::glyph || ! m.shape.intersects (box.toFloat()))
            continue;
        for (const auto& px : m.pixels)
            if (box.contains (px.at) && px.inClip)
                through[(size_t) ((px.at.y - box.getY()) * box.getWidth() + px.at.x - box.getX())] *=
                    1.0f - px.own.getFloatAlpha();
    }
    int shown = 0, all = 0;
    for (size_t k = 0; k < through.size(); ++k)
        if (inLetters[k])
        {
            ++all;
            shown += through[k] > 0.1f ? 1 : 0;
        }
    return all > 0 && shown == 0;
}

// A text drawn again a pixel or two aside, as its shadow or outline, or in
// the same place, or the unlit segments under a display's letters.
bool copyOf (const OwnPainting& p, const DrawnRun& a, const DrawnRun& b)
{
    if (a.glyphs.size() != b.glyphs.size())
        return false;
    for (size_t k = 0; k < a.glyphs.size(); ++k)
    {
        const auto &ga = p.marks[a.glyphs[k]].shape, &gb = p.marks[b.glyphs[k]].shape;
        const bool shadow = ga.getCentre().getDistanceFrom (gb.getCentre()) <= std::max (2.5f, 0.25f * ga.getHeight())
                            && std::abs (ga.getWidth() - gb.getWidth()) <= 1.5f
                            && std::abs (ga.getHeight() - gb.getHeight()) <= 1.5f;
        // A display's letter lit over the unlit segments of its cell.
        const bool sameCell =
            std::abs (ga.getY() - gb.getY()) <= 1.5f
            && std::abs (ga.getCentreX() - gb.getCentreX()) <= std::max (2.5f, 0.25f * ga.getHeight());
        if (! shadow && ! sameCell)
            return false;
    }
    return true;
}
} // namespace

OwnPainting ownPainting (juce::Component& c)
{
    auto first = paintedBy (c, {});
    // Only about texts that some mark reaches are the pixels watched.
    juce::RectangleList<int> watched;
    for (const auto& run : first.runs)
    {
        const auto place = placeOf (run).expanded (1);
        if (std::any_of (first.marks.begin(), first.marks.end(), [&place] (const DrawnMark& m) {
                return m.kind != DrawnMark::Kind::glyph && m.shape.intersects (place.toFloat());
            }))
            watched.add (place);
    }
    if (watched.isEmpty())
        return first;
    return paintedBy (c, watched);
}

juce::StringArray ownMarksOnOwnTexts (const OwnPainting& p)
{
    juce::StringArray found;
    for (size_t r = 0; r < p.runs.size(); ++r)
    {
        const auto& run = p.runs[r];
        if (run.glyphs.empty())
            continue;
        const auto box = placeOf (run);
        const auto letters = lettersOf (p, run);
        for (const auto& m : marksOver (p, run, box))
            if (const int edges = m.mark->own ? edgesAcross (m, letters, box) : 0; edges >= 2)
            {
                found.add (juce::String (kindName (m.mark->kind)) + " " + m.mark->colour.toDisplayString (true) + " at "
                           + m.mark->shape.getSmallestIntegerContainer().toString() + " across " + quoted (run) + " ("
                           + juce::String (edges) + " px)");
                break;
            }
        for (size_t o = r + 1; o < p.runs.size(); ++o)
        {
            const auto& other = p.runs[o];
            if (other.glyphs.empty() || (! run.own && ! other.own)
                || ! run.area.reduced (0.25f).intersects (other.area.reduced (0.25f)) || copyOf (p, run, other)
                || hiddenLater (p, run))
                continue;
            int touching = 0;
            for (auto a : run.glyphs)
                for (auto b : other.glyphs)
                    touching += p.marks[a].shape.reduced (0.25f).intersects (p.marks[b].shape.reduced (0.25f)) ? 1 : 0;
            if (touching > 0)
                found.add (quoted (other) + " on " + quoted (run) + " (" + juce::String (touching) + " glyphs)");
        }
    }
    return found;
}

juce::StringArray ownMarksOnOwnTexts (juce::Component& c) { return ownMarksOnOwnTexts (ownPainting (c)); }
} // namespace brimvale::test
