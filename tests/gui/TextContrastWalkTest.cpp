// Every text reads against what it is drawn on, over every instrument's full
// view and every example card: its colour at about 3:1 on the ground under
// it, as a pointer's, and its letters as they show (thin strokes cover their
// pixels only in part) about as clearly as those of an ordinary text of that
// colour. A text kept in a picture that the view lays down as it paints
// (Lumaro's widgets and frame, Lookwell's views) is weighed as well, against
// the picture without its texts. A control that cannot be used, or is dimmed
// as a whole, is left as it is drawn.

#include "DrawnTexts.h"
#include "ViewWalks.h"
#include "engine/ReadableColour.h"
#include "hosted/lookwell/LookwellEditor.h"
#include "hosted/lumaro/interface/OpenGlImage.h"
#include "hosted/lumaro/interface/frame/FullInterface.h"
#include "hosted/lumaro/interface/sections/SynthSection.h"
#include "hosted/lumaro/interface/widgets/SynthSlider.h"

#include <map>
#include <set>

using namespace brimvale::test;
using namespace brimvale::test::walk;

namespace
{
// One glyph as it shows in the picture: its outline where it is drawn, the
// clip it is drawn in, its colour with the strength of every layer it lies
// in, and its line of text.
struct Letter
{
    juce::Path outline;
    juce::Rectangle<int> clip;
    juce::Colour colour;
    int run = 0;
};

struct Run
{
    juce::String text; // as drawText or drawFittedText drew it, where one did
    juce::Rectangle<float> area;
};

// What a picture holds: its texts, and the picture painted without them.
struct PictureTexts
{
    std::vector<Letter> letters;
    std::vector<Run> runs;
    juce::Image ground;
};

using FindPicture = std::function<const PictureTexts*(const juce::Image&)>;

// Paints everything but the glyphs, and notes where each glyph would go: the
// picture is the ground the texts are drawn on. A picture that holds texts
// of its own is laid down as its ground, and its texts are noted where it
// lays them.
struct LetterRecorder : juce::LowLevelGraphicsSoftwareRenderer
{
    using Base = juce::LowLevelGraphicsSoftwareRenderer;

    LetterRecorder (const juce::Image& image, FindPicture f, const DrawnTextLog* l)
        : Base (image), find (std::move (f)), log (l)
    {
    }

    void drawGlyph (int glyphNumber, const juce::AffineTransform& t) override
    {
        const auto& fill = stack->fillType;
        if (stack->clip == nullptr || ! fill.isColour())
            return;
        const auto& font = stack->font;
        juce::Path outline;
        font.getTypefacePtr()->getOutlineForGlyph (glyphNumber, outline);
        if (outline.isEmpty())
            return;
        const auto own = juce::AffineTransform::scale (font.getHeight() * font.getHorizontalScale(), font.getHeight())
                             .followedBy (t);
        if (! stack->clipRegionIntersects (outline.getBoundsTransformed (own).getSmallestIntegerContainer()))
            return;
        const auto toDevice = stack->transform.getTransformWith (own).translated (layers.back().origin.toFloat());
        outline.applyTransform (toDevice);
        const auto colour = fill.colour.withMultipliedAlpha (layers.back().alpha);

        // The next glyph of a line sits on its baseline after the last one,
        // and comes from the same call: a new text is a new line.
        const auto origin = juce::Point<float> (t.getTranslationX(), t.getTranslationY())
                                .transformedBy (stack->transform.getTransformWith ({}));
        const float height =
            font.getHeight() * std::sqrt (std::abs (stack->transform.getTransformWith ({}).getDeterminant()));
        const bool newText = log != nullptr && log->texts.size() > textsNoted;
        const bool sameRun = ! newText && ! runs.empty() && lastWasGlyph && std::abs (origin.y - lastBaseline) < 0.5f
                             && std::abs (height - lastHeight) < 0.01f && origin.x >= lastX - 0.5f
                             && origin.x - lastX < 2.0f * height;
        if (newText)
            textsNoted = log->texts.size();
        if (! sameRun)
            runs.push_back ({ newText && log->texts.back().context == this ? log->texts.back().text : juce::String(),
                              outline.getBounds() });
        lastBaseline = origin.y;
        lastHeight = height;
        lastX = origin.x;
        lastWasGlyph = true;
        runs.back().area = runs.back().area.getUnion (outline.getBounds());
        letters.push_back ({ std::move (outline), clipInPicture(), colour, (int) runs.size() - 1 });
    }

    // A see-through component is painted in a layer, a picture of its own
    // whose origin is the corner of the clip: its glyphs are put back where
    // the layer lands, as faint as all the layers they lie in make them.
    void beginTransparencyLayer (float opacity) override
    {
        auto layer = layers.back();
        if (stack->clip != nullptr)
        {
            layer.origin += stack->clip->getClipBounds().getPosition();
            layer.alpha *= opacity;
        }
        layers.push_back (layer);
        Base::beginTransparencyLayer (opacity);
    }

    void endTransparencyLayer() override
    {
        Base::endTransparencyLayer();
        if (layers.size() > 1)
            layers.pop_back();
    }

    void drawImage (const juce::Image& picture, const juce::AffineTransform& t) override
    {
        const auto* texts = find ? find (picture) : nullptr;
        if (texts == nullptr)
            return Base::drawImage (picture, t);
        Base::drawImage (texts->ground, t);
        if (stack->clip != nullptr)
            layDown (*texts, stack->transform.getTransformWith (t),
                     juce::Colours::white.withAlpha (stack->fillType.getOpacity()), clipInPicture());
    }

    // A picture laid down in one colour: its alpha as the clip, filled.
    void clipToImageAlpha (const juce::Image& picture, const juce::AffineTransform& t) override
    {
        tinted = find && stack->clip != nullptr ? find (picture) : nullptr;
        tintedToDevice = stack->transform.getTransformWith (t);
        // A picture of texts alone leaves nothing of the clip once they are
        // taken out of it.
        tintedClip = tinted != nullptr ? clipInPicture() : juce::Rectangle<int>();
        Base::clipToImageAlpha (tinted != nullptr ? tinted->ground : picture, t);
    }

    void fillRect (const juce::Rectangle<int>& r, bool replace) override
    {
        if (tinted != nullptr)
        {
            const auto ink = stack->fillType.isColour() ? stack->fillType.colour : juce::Colours::white;
            const auto* texts = std::exchange (tinted, nullptr);
            Base::fillRect (r, replace);
            layDown (*texts, tintedToDevice, ink, tintedClip);
            return;
        }
        Base::fillRect (r, replace);
    }

    void restoreState() override
    {
        tinted = nullptr;
        Base::restoreState();
    }

    juce::Rectangle<int> clipInPicture() const
    {
        return stack->clip->getClipBounds().translated (layers.back().origin.x, layers.back().origin.y);
    }

    void layDown (const PictureTexts& texts, const juce::AffineTransform& toDevice, juce::Colour ink,
                  juce::Rectangle<int> clip)
    {
        const auto at = toDevice.translated (layers.back().origin.toFloat());
        const int first = (int) runs.size();
        for (const auto& run : texts.runs)
            runs.push_back ({ run.text, run.area.transformedBy (at) });
        for (const auto& letter : texts.letters)
        {
            auto outline = letter.outline;
            outline.applyTransform (at);
            letters.push_back (
                { std::move (outline),
                  letter.clip.toFloat().transformedBy (at).getSmallestIntegerContainer().getIntersection (clip),
                  letter.colour.withMultipliedAlpha (ink.getFloatAlpha() * layers.back().alpha), first + letter.run });
            if (! (ink.getRed() == 255 && ink.getGreen() == 255 && ink.getBlue() == 255))
                letters.back().colour = ink.withMultipliedAlpha (letter.colour.getFloatAlpha() * layers.back().alpha);
        }
        lastWasGlyph = false;
    }

    std::vector<Letter> letters;
    std::vector<Run> runs;

private:
    struct Layer
    {
        juce::Point<int> origin;
        float alpha = 1.0f;
    };
    std::vector<Layer> layers { Layer {} };
    FindPicture find;
    const DrawnTextLog* log = nullptr;
    size_t textsNoted = 0;
    float lastBaseline = 0.0f, lastHeight = 0.0f, lastX = 0.0f;
    bool lastWasGlyph = false;
    const PictureTexts* tinted = nullptr;
    juce::AffineTransform tintedToDevice;
    juce::Rectangle<int> tintedClip;
};

// What `paint` draws into a picture as large as `picture`, over `start`.
PictureTexts textsOfPicture (const juce::Image& picture, juce::Colour start,
                             const std::function<void (juce::Graphics&)>& paint, const FindPicture& find)
{
    PictureTexts texts;
    texts.ground =
        juce::Image (juce::Image::ARGB, juce::jmax (1, picture.getWidth()), juce::jmax (1, picture.getHeight()), true);
    texts.ground.clear (texts.ground.getBounds(), start);
    LetterRecorder recorder (texts.ground, find, DrawnTextLog::current());
    {
        juce::Graphics g (recorder);
        paint (g);
    }
    texts.letters = std::move (recorder.letters);
    texts.runs = std::move (recorder.runs);
    return texts;
}

// The pictures a view paints its texts into and lays down as it paints:
// Lumaro's widgets and its frame's background, Lookwell's views. Each is
// known by its pixels, and its texts by painting it again.
struct KnownPictures
{
    explicit KnownPictures (const std::vector<juce::Component*>& all)
    {
        for (auto* c : all)
            if (auto* widget = dynamic_cast<brvl_lumaro::OpenGlImageComponent*> (c))
                widgets.push_back (widget);
            else if (auto* frame = dynamic_cast<brvl_lumaro::FullInterface*> (c))
                frames.push_back (frame);
            else if (auto* lookwell = dynamic_cast<brvl_lookwell::LookwellAudioProcessorEditor*> (c))
                views.push_back (lookwell);
    }

    const PictureTexts* find (const juce::Image& picture)
    {
        const auto* data = picture.getPixelData();
        if (auto it = known.find (data); it != known.end())
            return it->second ? &*it->second : nullptr;
        known[data] = std::nullopt; // a picture painted inside itself knows no texts
        const FindPicture inner = [this] (const juce::Image& p) { return find (p); };
        std::optional<PictureTexts> texts;
        for (auto* widget : widgets)
            if (widget->getImage().getDrawnImage().getPixelData() == data)
            {
                const float scale =
                    (float) picture.getWidth() / (float) juce::jmax (1, widget->getTarget()->getWidth());
                texts = textsOfPicture (
                    picture, juce::Colours::transparentBlack,
                    [widget, scale] (juce::Graphics& g) {
                        g.addTransform (juce::AffineTransform::scale (scale));
                        widget->paintToImage (g);
                    },
                    inner);
                owners[data] = widget;

                break;
            }
        for (auto* frame : frames)
            if (! texts && frame->getBackgroundImage().getPixelData() == data)
                texts = textsOfPicture (
                    picture, juce::Colours::transparentBlack,
                    [frame] (juce::Graphics& g) {
                        g.addTransform (juce::AffineTransform::scale (frame->getBackgroundScale()));
                        frame->paintBackground (g);
                    },
                    inner);
        for (auto* view : views)
            if (! texts && view->getTrailImage().getPixelData() == data)
                texts = textsOfPicture (
                    picture, view->backgroundColour(), [view] (juce::Graphics& g) { view->renderViewsInto (g, 1.0f); },
                    inner);
        known[data] = std::move (texts);
        return known[data] ? &*known[data] : nullptr;
    }

    std::vector<brvl_lumaro::OpenGlImageComponent*> widgets;
    std::vector<brvl_lumaro::FullInterface*> frames;
    std::vector<brvl_lookwell::LookwellAudioProcessorEditor*> views;
    std::map<const juce::ImagePixelData*, std::optional<PictureTexts>> known;
    std::map<const juce::ImagePixelData*, brvl_lumaro::OpenGlImageComponent*> owners;
};

// How a line of text reads: over the pixels its letters' strokes cover at
// least half, the median contrast of what they show with the ground under
// them. A thin small letter never covers a pixel whole, and shows so.
struct Reading
{
    double ratio = 21.0, colourRatio = 21.0;
    int pixels = 0;
    juce::Colour colour, ground, ink;
};

Reading readingOf (const std::vector<const Letter*>& letters, const juce::Image& ground)
{
    std::vector<std::tuple<double, juce::Colour, juce::Colour>> shown;
    std::vector<double> byColour;
    for (const auto* letter : letters)
    {
        const auto box = letter->outline.getBounds()
                             .getSmallestIntegerContainer()
                             .getIntersection (letter->clip)
                             .getIntersection (ground.getBounds());
        if (box.isEmpty())
            continue;
        juce::Image coverage (juce::Image::SingleChannel, box.getWidth(), box.getHeight(), true);
        {
            juce::Graphics g (coverage);
            g.setColour (juce::Colours::white);
            g.fillPath (letter->outline, juce::AffineTransform::translation (-box.toFloat().getPosition()));
        }
        for (int y = 0; y < box.getHeight(); ++y)
            for (int x = 0; x < box.getWidth(); ++x)
                if (const float cover = coverage.getPixelAt (x, y).getFloatAlpha(); cover >= 0.5f)
                {
                    const auto under = ground.getPixelAt (box.getX() + x, box.getY() + y).withAlpha ((juce::uint8) 255);
                    const auto laid = under.overlaidWith (letter->colour.withMultipliedAlpha (cover));
                    shown.emplace_back (contrast (laid, under), laid, under);
                    byColour.push_back (contrast (under.overlaidWith (letter->colour), under));
                }
    }
    Reading r;
    r.pixels = (int) shown.size();
    if (shown.empty())
        return r;
    const auto middle = shown.begin() + (long) shown.size() / 2;
    std::nth_element (shown.begin(), middle, shown.end(),
                      [] (const auto& a, const auto& b) { return std::get<0> (a) < std::get<0> (b); });
    r.ratio = std::get<0> (*middle);
    r.colour = std::get<1> (*middle);
    r.ground = std::get<2> (*middle);
    r.ink = letters.front()->colour;
    std::nth_element (byColour.begin(), byColour.begin() + (long) byColour.size() / 2, byColour.end());
    r.colourRatio = byColour[byColour.size() / 2];
    return r;
}

// Whether a text at `area` of `root` lies on a control that cannot be used
// or is shown without effect, drawn faint on purpose as a whole (disabled,
// or made see-through: Lumaro's frame, drawn by its own render pass, is
// transparent to JUCE's painting), or in a section of Lumaro's switched off.
bool onSomethingOff (juce::Component& root, const std::vector<juce::Component*>& all, juce::Rectangle<float> area)
{
    for (auto* c : all)
    {
        auto* section = dynamic_cast<brvl_lumaro::SynthSection*> (c);
        auto* slider = dynamic_cast<brvl_lumaro::SynthSlider*> (c);
        const bool off = ! c->isEnabled() || (c->getAlpha() > 0.0f && c->getAlpha() < 1.0f)
                         || (section != nullptr && ! section->isActive())
                         || (slider != nullptr && ! slider->isActive());
        if (off && root.getLocalArea (c, c->getLocalBounds()).toFloat().contains (area.getCentre()))
            return true;
    }
    return false;
}

// What a text's colour keeps against its ground, as a pointer does: 3:1,
// and a colour that reads at about that (2.8 or more) is left as it is.
constexpr double colourContrast = 2.8;

// How clearly the letters of an ordinary text show, 13 pixels high in the
// plain face, whose colour stands at 3:1 on its ground: smaller or thinner
// letters must be drawn stronger to show as clearly.
double ordinaryShown()
{
    static const double shown = [] {
        const auto ground = juce::Colour (0xff202020);
        juce::Image picture (juce::Image::ARGB, 200, 40, true);
        picture.clear (picture.getBounds(), ground);
        LetterRecorder recorder (picture, {}, nullptr);
        {
            juce::Graphics g (recorder);
            g.setFont (juce::Font (13.0f));
            g.setColour (brimvale::readableOn (ground, ground, 3.0f));
            g.drawText ("Attack 250 ms", 0, 0, 200, 40, juce::Justification::centred);
        }
        std::vector<const Letter*> letters;
        for (const auto& letter : recorder.letters)
            letters.push_back (&letter);
        return readingOf (letters, picture).ratio;
    }();
    return shown;
}

// A text reads when its colour does and its letters show about as clearly
// as an ordinary text's, as near to it as a colour of 2.8:1 is to 3:1.
bool reads (const Reading& r)
{
    return r.colourRatio >= colourContrast && r.ratio >= colourContrast / 3.0 * ordinaryShown();
}

struct Faint
{
    juce::String text;
    juce::Rectangle<float> area;
    Reading reading;
    juce::Component* on = nullptr; // the uppermost component under it
};

// The texts `root` shows (`all` is its showing components) that do not read.
std::vector<Faint> faintTexts (juce::Component& root, const std::vector<juce::Component*>& all)
{
    std::vector<juce::Component*> painters { &root };
    painters.insert (painters.end(), all.begin(), all.end());
    KnownPictures pictures (painters);
    juce::Image ground (juce::Image::ARGB, juce::jmax (1, root.getWidth()), juce::jmax (1, root.getHeight()), true);
    DrawnTextLog log;
    LetterRecorder recorder (
        ground, [&pictures] (const juce::Image& p) { return pictures.find (p); }, &log);
    {
        juce::Graphics g (recorder);
        root.paintEntireComponent (g, true);
    }
    std::vector<std::vector<const Letter*>> byRun (recorder.runs.size());
    for (const auto& letter : recorder.letters)
        // Under a fifth of full strength a glyph is a watermark or an unlit
        // display segment, not a text to read.
        if (letter.colour.getFloatAlpha() >= 0.2f)
            byRun[(size_t) letter.run].push_back (&letter);
    std::vector<Reading> readings;
    for (const auto& letters : byRun)
        readings.push_back (letters.empty() ? Reading {} : readingOf (letters, ground));
    // A text and its shadow, outline or glow, the same text drawn again a
    // pixel or two aside, lie over each other: the clearer of them is what
    // the eye reads.
    auto copyOf = [&] (size_t a, size_t b) {
        const auto &ra = recorder.runs[a].area, &rb = recorder.runs[b].area;
        return byRun[a].size() == byRun[b].size()
               && ra.getCentre().getDistanceFrom (rb.getCentre()) <= std::max (2.5f, 0.4f * ra.getHeight())
               && std::abs (ra.getWidth() - rb.getWidth()) <= 2.0f
               && std::abs (ra.getHeight() - rb.getHeight()) <= 2.0f;
    };
    // A display's unlit cells, its segments laid under the letters lit over
    // them, are read by what is lit.
    auto underLitLetters = [&] (size_t k) {
        for (const auto* letter : byRun[k])
        {
            const auto cell = letter->outline.getBounds();
            for (size_t j = 0; j < byRun.size(); ++j)
                if (j != k && readings[j].pixels > 0 && reads (readings[j]))
                    for (const auto* lit : byRun[j])
                        if (const auto common = lit->outline.getBounds().getIntersection (cell);
                            common.getWidth() * common.getHeight() > 0.6f * cell.getWidth() * cell.getHeight())
                            return true;
        }
        return false;
    };
    std::vector<Faint> faint;
    for (size_t k = 0; k < byRun.size(); ++k)
    {
        if (readings[k].pixels == 0)
            continue;
        auto reading = readings[k];
        for (size_t j = 0; j < byRun.size() && ! reads (reading); ++j)
            if (j != k && readings[j].pixels > 0 && copyOf (k, j) && reads (readings[j]))
                reading = readings[j];
        const auto& area = recorder.runs[k].area;
        if (reads (reading) || underLitLetters (k) || onSomethingOff (root, all, area))
            continue;
        juce::Component* on = &root;
        for (auto* c : all)
            if (root.getLocalArea (c, c->getLocalBounds()).toFloat().contains (area.getCentre()))
                on = c;
        faint.push_back ({ recorder.runs[k].text, area, reading, on });
    }
    return faint;
}

void findFaintTexts (juce::Component& root, const std::vector<juce::Component*>& all, juce::StringArray& found)
{
    for (const auto& f : faintTexts (root, all))
        found.add ((f.text.isNotEmpty() ? "\"" + f.text.substring (0, 30) + "\"" : juce::String ("a text")) + " at "
                   + f.area.getSmallestIntegerContainer().toString() + " in " + f.reading.ink.toDisplayString (true)
                   + " on " + f.reading.ground.toDisplayString (false) + ": its colour reads "
                   + juce::String (f.reading.colourRatio, 2) + ":1, its letters show at "
                   + juce::String (f.reading.ratio, 2) + ":1, on " + describe (*f.on));
}
} // namespace

TEST (TextContrastWalk, EveryTextReadsOnWhatItIsDrawnOn)
{
    walkShown ([] (FullView& view, const std::vector<juce::Component*>& all,
                   juce::StringArray& found) { findFaintTexts (view, all, found); },
               {});
}

TEST (TextContrastWalk, TheExampleCardsShowTextsThatRead)
{
    walkExampleCards ([] (juce::Component& card, const std::vector<juce::Component*>& all,
                          juce::StringArray& found) { findFaintTexts (card, all, found); },
                      {});
}

TEST (TextContrastWalk, ATextIsWeighedAsItsLettersShowOnTheirGround)
{
    // Texts on a dark panel, each drawn by a component of its own: the
    // finding's first words where it does not read, nothing where it does.
    struct Panel : juce::Component
    {
        void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xff1d2125)); }
    };
    struct Caption : juce::Component
    {
        std::function<void (juce::Graphics&)> draw;
        void paint (juce::Graphics& g) override { draw (g); }
    };
    const auto panel = juce::Colour (0xff1d2125);
    auto text = [] (juce::Colour colour, float height, bool bold = false, juce::Point<float> offset = {}) {
        return [=] (juce::Graphics& g) {
            g.setFont (juce::Font (height, bold ? juce::Font::bold : juce::Font::plain));
            g.setColour (colour);
            g.drawText ("Release 250 ms", juce::Rectangle<float> (4.0f, 2.0f, 190.0f, 26.0f) + offset,
                        juce::Justification::centredLeft, false);
        };
    };
    struct Case
    {
        const char* what;
        std::function<void (juce::Graphics&)> draw;
        bool disabled = false;
        float alpha = 1.0f;
        const char* found = nullptr; // the finding's first words, or nothing
    };
    const Case cases[] = {
        { "a caption that reads", text (juce::Colour (0xffb8bbbe), 13.0f) },
        { "a caption all but lost on the panel", text (panel.overlaidWith (juce::Colour (0x14ffffff)), 13.0f), false,
          1.0f, "\"Release 250 ms\"" },
        { "small thin letters in a colour at 3:1", text (brimvale::readableOn (panel, panel, 3.0f), 8.5f), false, 1.0f,
          "\"Release 250 ms\"" },
        { "the same letters in their text colour", text (brimvale::readableTextOn (panel, panel), 8.5f) },
        { "large bold letters at 3:1", text (brimvale::readableOn (panel, panel, 3.0f), 17.0f, true) },
        { "a faint text in a dark outline",
          [text, panel] (juce::Graphics& g) {
              const auto pale = juce::Colour (0xff2c3136), light = juce::Colour (0xffe8ecf0);
              for (auto d : { juce::Point<float> (1.0f, 0.0f), juce::Point<float> (-1.0f, 0.0f) })
                  text (light, 13.0f, false, d) (g);
              text (pale, 13.0f) (g);
              juce::ignoreUnused (panel);
          } },
        { "a display's unlit cells under its lit digits",
          [] (juce::Graphics& g) {
              const juce::Font mono (juce::Font::getDefaultMonospacedFontName(), 20.0f, juce::Font::plain);
              g.setFont (mono);
              g.setColour (juce::Colour (0xff2a2e33));
              g.drawText ("8888", 4, 2, 120, 26, juce::Justification::centredRight, false);
              g.setColour (juce::Colour (0xffff4030));
              g.drawText ("120", 4, 2, 120, 26, juce::Justification::centredRight, false);
          } },
        { "a faint caption of a control that cannot be used", text (juce::Colour (0xff34383c), 13.0f), true },
        { "a faint caption of a control dimmed as a whole", text (juce::Colour (0xff34383c), 13.0f), false, 0.5f },
    };
    for (const auto& c : cases)
    {
        Panel root;
        Caption caption;
        root.setBounds (0, 0, 200, 30);
        root.setVisible (true);
        caption.setBounds (root.getLocalBounds());
        caption.draw = c.draw;
        caption.setEnabled (! c.disabled);
        caption.setAlpha (c.alpha);
        root.addAndMakeVisible (caption);
        std::vector<juce::Component*> all;
        collect (root, root, all);
        juce::StringArray found;
        findFaintTexts (root, all, found);
        expectFound (found, c.found, c.what);
    }
}

TEST (TextContrastWalk, ATextKeptInAWidgetsPictureIsWeighedWhereThePictureIsLaidDown)
{
    // A time label as Lumaro's envelope editor keeps it: its text painted
    // once, white, into a picture that the view's render pass lays down
    // tinted in the label's colour.
    struct View : juce::Component
    {
        View() { addAndMakeVisible (label); }
        void paint (juce::Graphics& g) override { g.fillAll (ground); }
        void paintOverChildren (juce::Graphics& g) override
        {
            brvl_lumaro::OpenGlWrapper wrapper (g);
            label.render (wrapper, false);
            wrapper.restoreViewPort();
        }
        juce::Colour ground { 0xff1d2125 };
        brvl_lumaro::PlainTextComponent label { "Time", "1.5s" };
    };
    struct Case
    {
        const char* what;
        juce::Colour colour;
        const char* found;
    };
    const auto graph = juce::Colour (0xff1d2125);
    const Case cases[] = {
        { "tinted with the screen's faint lightening", graph.overlaidWith (juce::Colour (0x14ffffff)), "\"1.5s\"" },
        { "tinted in the colour its letters need", brimvale::readableTextOn (graph, graph), nullptr },
    };
    for (const auto& c : cases)
    {
        View view;
        view.setBounds (0, 0, 120, 40);
        view.setVisible (true);
        view.label.setBounds (10, 8, 80, 20);
        view.label.setTextSize (11.0f);
        view.label.setColor (c.colour);
        std::vector<juce::Component*> all;
        collect (view, view, all);
        juce::StringArray found;
        findFaintTexts (view, all, found);
        expectFound (found, c.found, c.what);
    }
}
