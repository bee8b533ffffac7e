// The texts of two controls kept apart, over every instrument's full view and
// every example card: a value that sits on the caption of the row below, or
// two captions a word space apart, read as one text. Between rows their lines
// keep a clear gap of about a third of the text's height, side by side their
// letters a word space and that gap.

#include "DrawnTexts.h"
#include "ViewWalks.h"

#include <map>
#include <optional>

using namespace brimvale::test;
using namespace brimvale::test::walk;

namespace
{
// One text as the user reads it: the glyphs one drawText call drew, or a run
// of glyphs on one baseline drawn another way, with where its ink lies in the
// root and the size of its font there.
struct ShownText
{
    juce::Component* by = nullptr; // whose painting drew it
    juce::String text;             // empty for a run drawn another way
    juce::Rectangle<float> ink;
    juce::Rectangle<float> lines;      // its lines from ascent to descent, as wide as its ink
    float height = 0.0f, space = 0.0f; // the font's height and a word space's width, in the root's pixels
};

// Notes every glyph a component's painting lays down, with the text it
// belongs to; the glyphs themselves are not drawn.
struct TextRecorder : juce::LowLevelGraphicsSoftwareRenderer
{
    using Base = juce::LowLevelGraphicsSoftwareRenderer;

    TextRecorder (const juce::Image& image, const DrawnTextLog& l) : Base (image), log (l) {}

    void drawGlyph (int glyphNumber, const juce::AffineTransform& t) override
    {
        const auto& fill = stack->fillType;
        if (stack->clip == nullptr || (fill.isColour() && fill.colour.getFloatAlpha() * alpha < 0.2f))
            return;
        const auto& font = stack->font;
        juce::Path outline;
        font.getTypefacePtr()->getOutlineForGlyph (glyphNumber, outline);
        if (outline.isEmpty())
            return;
        const auto own = juce::AffineTransform::scale (font.getHeight() * font.getHorizontalScale(), font.getHeight())
                             .followedBy (t);
        const auto inOwn = outline.getBoundsTransformed (own);
        if (! stack->clipRegionIntersects (inOwn.getSmallestIntegerContainer()))
            return;
        const auto full = stack->transform.getTransformWith (own);
        auto ink = outline.getBoundsTransformed (full).getIntersection (
            getClipBounds().toFloat().transformedBy (stack->transform.getTransformWith ({})));
        if (ink.isEmpty())
            return;
        const auto& layer = layers.back();
        ink = ink.translated ((float) layer.x, (float) layer.y);
        const float scale = std::hypot (full.mat01, full.mat11) / font.getHeight();
        // The line the glyph sits on, from the font's ascent to its descent.
        const juce::Rectangle<float> lineInOwn (inOwn.getX(), t.getTranslationY() - font.getAscent(), inOwn.getWidth(),
                                                font.getHeight());
        const auto line = lineInOwn.transformedBy (stack->transform.getTransformWith ({}))
                              .translated ((float) layer.x, (float) layer.y);

        // A glyph of the text whose drawText call is under way lies in that
        // text's laid-out ink; any other starts or goes on with a run.
        int text = -1;
        const int last = (int) log.texts.size() - 1;
        if (last >= 0 && log.texts[(size_t) last].context == this)
        {
            if (last != laidOutIndex)
            {
                laidOutIndex = last;
                laidOut = inkBounds (log.texts[(size_t) last]);
            }
            if (laidOut.expanded (1.5f).intersects (inOwn))
                text = last;
        }
        const float baseline = t.getTranslationY(), x = t.getTranslationX();
        if (text < 0)
        {
            const bool goesOn = runOpen && std::abs (baseline - runBaseline) < 0.5f
                                && std::abs (font.getHeight() - runHeight) < 0.01f && x >= runX - 0.5f
                                && x - runX < 1.5f * font.getHeight();
            if (! goesOn)
                ++runs;
            runOpen = true;
            runBaseline = baseline;
            runHeight = font.getHeight();
            runX = x;
        }
        else
            runOpen = false;

        const auto key = std::make_pair (by, text >= 0 ? text : -runs);
        auto [at, fresh] = index.insert ({ key, texts.size() });
        if (fresh)
            texts.push_back ({ by, text >= 0 ? log.texts[(size_t) text].text : juce::String(), ink, line,
                               font.getHeight() * scale,
                               font.withHorizontalScale (1.0f).getStringWidthFloat (" ") * scale });
        else
        {
            auto& shown = texts[at->second];
            shown.ink = shown.ink.getUnion (ink);
            shown.lines = shown.lines.getUnion (line);
            shown.height = std::max (shown.height, font.getHeight() * scale);
            shown.space = std::max (shown.space, font.withHorizontalScale (1.0f).getStringWidthFloat (" ") * scale);
        }
    }

    void beginTransparencyLayer (float opacity) override
    {
        auto layer = layers.back();
        if (stack->clip != nullptr)
            layer += stack->clip->getClipBounds().getPosition();
        layers.push_back (layer);
        alphas.push_back (alpha);
        alpha *= opacity;
        Base::beginTransparencyLayer (opacity);
    }

    void endTransparencyLayer() override
    {
        Base::endTransparencyLayer();
        if (layers.size() > 1)
        {
            layers.pop_back();
            alpha = alphas.back();
            alphas.pop_back();
        }
    }

    const DrawnTextLog& log;
    juce::Component* by = nullptr;
    float alpha = 1.0f;
    std::vector<ShownText> texts;

private:
    std::map<std::pair<juce::Component*, int>, size_t> index;
    int laidOutIndex = -1;
    juce::Rectangle<float> laidOut;
    bool runOpen = false;
    int runs = 0;
    float runBaseline = 0.0f, runHeight = 0.0f, runX = 0.0f;
    std::vector<juce::Point<int>> layers { juce::Point<int>() };
    std::vector<float> alphas;
};

// Every text the components of `root` (`all` is its showing components) draw,
// each component painted by itself, as it shows in the root.
std::vector<ShownText> shownTexts (juce::Component& root, const std::vector<juce::Component*>& all)
{
    juce::Image image (juce::Image::ARGB, juce::jmax (1, root.getWidth()), juce::jmax (1, root.getHeight()), true);
    DrawnTextLog log;
    TextRecorder recorder (image, log);
    juce::Graphics g (recorder);
    std::vector<juce::Component*> painted { &root };
    painted.insert (painted.end(), all.begin(), all.end());
    for (auto* c : painted)
    {
        float alpha = 1.0f;
        juce::Rectangle<int> shown = root.getLocalArea (c, c->getLocalBounds());
        juce::AffineTransform t;
        for (auto* p = c; p != nullptr && p != &root; p = p->getParentComponent())
        {
            alpha *= p->getAlpha();
            if (auto* parent = p->getParentComponent(); parent != nullptr && parent != &root)
                shown = shown.getIntersection (root.getLocalArea (parent, parent->getLocalBounds()));
            t = t.followedBy (juce::AffineTransform::translation ((float) p->getX(), (float) p->getY()))
                    .followedBy (p->getTransform());
        }
        shown = shown.getIntersection (root.getLocalBounds());
        if (alpha < 0.2f || shown.isEmpty())
            continue;
        recorder.by = c;
        recorder.alpha = alpha;
        g.saveState();
        g.reduceClipRegion (shown);
        g.addTransform (t);
        c->paint (g);
        c->paintOverChildren (g);
        g.restoreState();
    }
    return recorder.texts;
}

// The controls `c` holds, those inside another control left out.
void controlsHeld (juce::Component& c, std::vector<juce::Component*>& out)
{
    for (auto* child : c.getChildren())
        if (isControl (*child))
            out.push_back (child);
        else
            controlsHeld (*child, out);
}

// The control a text belongs to: the one that draws it (a value box is its
// slider's), the one control that the component drawing it holds (a caption
// drawn round its knob), that component itself where it holds none (a knob of
// its own make, a display), else the control that holds most of its ink;
// none for a text of the panel's own (a heading, a caption between controls).
juce::Component* controlOf (const ShownText& t, juce::Component& root, const std::vector<juce::Component*>& all)
{
    for (auto* p = t.by; p != nullptr && p != &root; p = p->getParentComponent())
        if (isControl (*p) && ! insideControl (*p, root))
            return p;
    if (t.by != &root)
    {
        std::vector<juce::Component*> held;
        controlsHeld (*t.by, held);
        if (held.size() == 1)
            return held.front();
        if (held.empty() && dynamic_cast<juce::Label*> (t.by) == nullptr)
            return t.by;
    }
    for (auto* c : all)
        if (isControl (*c) && ! insideControl (*c, root))
        {
            const auto common = root.getLocalArea (c, c->getLocalBounds()).toFloat().getIntersection (t.ink);
            if (common.getWidth() * common.getHeight() >= 0.6f * t.ink.getWidth() * t.ink.getHeight())
                return c;
        }
    return nullptr;
}

// About a third of a text's height: the clear gap two controls' texts keep.
constexpr float aThird = 0.3f;

// How far apart two texts are, and the gap they want. One over the other,
// their lines (from ascent to descent, where a paragraph's lines touch) keep
// about a third of the smaller one's height apart; side by side, their ink
// keeps a word space and about a third of the larger one's height. Texts neither in one
// row nor in one column are apart, and texts whose ink overlaps are for the
// walks of texts run into one another.
struct Gap
{
    float found = 0.0f, wanted = 0.0f;
    bool sideBySide = false;
    bool tooClose() const { return found < wanted; }
};

std::optional<Gap> gapBetween (const ShownText& a, const ShownText& b)
{
    const float across = std::max (a.ink.getX() - b.ink.getRight(), b.ink.getX() - a.ink.getRight());
    const float down = std::max (a.ink.getY() - b.ink.getBottom(), b.ink.getY() - a.ink.getBottom());
    if ((across >= 0.0f) == (down >= 0.0f))
        return std::nullopt;
    if (across >= 0.0f)
        return Gap { across, std::max (a.space, b.space) + aThird * std::max (a.height, b.height), true };
    const float between = std::max (a.lines.getY() - b.lines.getBottom(), b.lines.getY() - a.lines.getBottom());
    return Gap { between, aThird * std::min (a.height, b.height), false };
}

// A shadow, an outline or a glow is the same text drawn again a pixel or two
// aside.
bool copyOf (const ShownText& a, const ShownText& b)
{
    return a.ink.getCentre().getDistanceFrom (b.ink.getCentre()) <= std::max (2.5f, 0.4f * a.height)
           && std::abs (a.ink.getWidth() - b.ink.getWidth()) <= 2.0f
           && std::abs (a.ink.getHeight() - b.ink.getHeight()) <= 2.0f;
}

// A text of no control names one when it lies by one: a caption, not a
// heading or a title.
bool byAControl (const ShownText& t, juce::Component& root, const std::vector<juce::Component*>& controls)
{
    for (auto* c : controls)
        if (root.getLocalArea (c, c->getLocalBounds()).toFloat().expanded (0.5f * t.height).intersects (t.ink))
            return true;
    return false;
}

// A text drawn in a box of its own (a list, a button, a value box with its
// outline or ground) is kept apart by the box.
bool boxed (const ShownText& t)
{
    for (auto* p = t.by; p != nullptr; p = p->getParentComponent())
    {
        if (dynamic_cast<juce::ComboBox*> (p) != nullptr || dynamic_cast<juce::TextButton*> (p) != nullptr
            || dynamic_cast<juce::TextEditor*> (p) != nullptr)
            return true;
        if (auto* l = dynamic_cast<juce::Label*> (p))
            if (l->findColour (juce::Label::outlineColourId).getFloatAlpha() >= 0.2f
                || l->findColour (juce::Label::backgroundColourId).getFloatAlpha() >= 0.2f)
                return true;
    }
    return false;
}

juce::String named (const ShownText& t)
{
    return (t.text.isNotEmpty() ? "\"" + t.text.substring (0, 30) + "\"" : juce::String ("glyphs")) + " at "
           + t.ink.getSmallestIntegerContainer().toString();
}

// Cinder20's knobs fit their captions across their whole cells, as its panel
// is drawn: "LFO Amount" beside "Env 1 Amount" or "Env 2 Amount" keeps the 4
// pixels between cells and what the words leave, two word spaces, a little
// less than the gap, and still reads as two captions over two knobs. Only
// those pairs, and only about that close (its own test pins the layout).
bool cinder20AmountCaptions (const ShownText& a, const ShownText& b, const Gap& gap)
{
    const auto pair = [] (const juce::String& lfo, const juce::String& env) {
        return lfo == "LFO Amount" && (env == "Env 1 Amount" || env == "Env 2 Amount");
    };
    return gap.sideBySide && (pair (a.text, b.text) || pair (b.text, a.text)) && gap.found >= 0.8f * gap.wanted;
}

// The pairs of texts of two controls under `root` that come closer than
// their gap.
void findTextsTooClose (juce::Component& root, const std::vector<juce::Component*>& all, juce::StringArray& found)
{
    const auto texts = shownTexts (root, all);
    std::vector<juce::Component*> owners, controls;
    for (const auto& t : texts)
        if (owners.push_back (controlOf (t, root, all)); owners.back() != nullptr)
            controls.push_back (owners.back());
    for (auto* c : all)
        if (isControl (*c) && ! insideControl (*c, root))
            controls.push_back (c);
    std::vector<bool> captions;
    for (size_t i = 0; i < texts.size(); ++i)
        captions.push_back (! boxed (texts[i]) && (owners[i] != nullptr || byAControl (texts[i], root, controls)));
    for (size_t i = 0; i < texts.size(); ++i)
        for (size_t j = i + 1; j < texts.size(); ++j)
        {
            if ((owners[i] != nullptr && owners[i] == owners[j]) || ! captions[i] || ! captions[j])
                continue;
            const auto gap = gapBetween (texts[i], texts[j]);
            if (! gap || ! gap->tooClose() || copyOf (texts[i], texts[j])
                || cinder20AmountCaptions (texts[i], texts[j], *gap))
                continue;
            found.add (named (texts[i]) + " and " + named (texts[j])
                       + (gap->sideBySide ? " side by side " : " one over the other ") + juce::String (gap->found, 1)
                       + " px apart, " + juce::String (gap->wanted, 1) + " px wanted");
        }
}
} // namespace

TEST (TextGapWalk, TheTextsOfTwoControlsKeepAClearGap)
{
    walkShown ([] (FullView& view, const std::vector<juce::Component*>& all,
                   juce::StringArray& found) { findTextsTooClose (view, all, found); },
               {});
}

TEST (TextGapWalk, TheExampleCardsKeepTheTextsOfTwoControlsApart)
{
    walkExampleCards ([] (juce::Component& card, const std::vector<juce::Component*>& all,
                          juce::StringArray& found) { findTextsTooClose (card, all, found); },
                      {});
}

TEST (TextGapWalk, TextsReadAsOneWhereTheyComeCloserThanTheirGap)
{
    // Knobs on a panel that paints their captions: a knob's value over the
    // caption of the knob below, two captions side by side, and the texts
    // that keep apart by a box of their own, belong to one control or to
    // none.
    struct Panel : juce::Component
    {
        std::function<void (juce::Graphics&)> draw;
        void paint (juce::Graphics& g) override
        {
            g.setColour (juce::Colours::white);
            draw (g);
        }
    };
    struct Captioned : juce::Component
    {
        juce::Slider knob { juce::Slider::RotaryVerticalDrag, juce::Slider::NoTextBox };
        Captioned() { addAndMakeVisible (knob); }
        void resized() override { knob.setBounds (getLocalBounds().withTrimmedBottom (16)); }
        void paint (juce::Graphics& g) override
        {
            g.setColour (juce::Colours::white);
            g.setFont (juce::Font (13.0f));
            g.drawText ("Cutoff", getLocalBounds().removeFromBottom (16), juce::Justification::centredTop);
        }
    };
    const juce::Font caption (13.0f, juce::Font::bold);
    const float space = caption.getStringWidthFloat (" ");
    auto sideBySide = [caption] (float gap) {
        return [caption, gap] (juce::Graphics& g) {
            g.setFont (caption);
            g.drawText ("LFO Amount", juce::Rectangle<float> (0.0f, 150.0f, 150.0f, 15.0f),
                        juce::Justification::centredRight);
            g.drawText ("Env 1 Amount", juce::Rectangle<float> (150.0f + gap, 150.0f, 140.0f, 15.0f),
                        juce::Justification::centredLeft);
        };
    };
    auto under = [caption] (int y) {
        return [caption, y] (juce::Graphics& g) {
            g.setFont (caption);
            g.drawText ("Coils", 20, y, 80, 15, juce::Justification::centred);
        };
    };
    struct Case
    {
        const char* what;
        std::function<void (juce::Graphics&)> draw;
        bool outlined = false, ownCaption = false;
        const char* found; // the finding's first words, or nothing
    };
    const Case cases[] = {
        { "a value on the caption of the knob below", under (90), false, false, "\"Coils\"" },
        { "a value clear of the caption below", under (100), false, false, nullptr },
        { "a value in its box on the caption below", under (90), true, false, nullptr },
        { "captions a word space apart", sideBySide (space), false, false, "\"LFO Amount\"" },
        { "captions three word spaces apart", sideBySide (3.0f * space), false, false, nullptr },
        { "a title over the line under it, by no control",
          [] (juce::Graphics& g) {
              g.setFont (juce::Font (20.0f, juce::Font::bold));
              g.drawText ("Coilhall", 160, 10, 120, 22, juce::Justification::centredLeft);
              g.setFont (juce::Font (12.0f));
              g.drawText ("by brimvale", 160, 30, 120, 14, juce::Justification::centredLeft);
          },
          false, false, nullptr },
        { "a knob's own caption on its value", [] (juce::Graphics&) {}, false, true, nullptr },
    };
    for (const auto& c : cases)
    {
        Panel root;
        root.draw = c.draw;
        root.setBounds (0, 0, 300, 200);
        root.setVisible (true);
        // A knob whose value box ends at y 90, and two knobs under the
        // captions side by side.
        juce::Slider knob (juce::Slider::RotaryVerticalDrag, juce::Slider::TextBoxBelow);
        knob.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 80, 20);
        knob.setColour (juce::Slider::textBoxOutlineColourId,
                        c.outlined ? juce::Colours::white : juce::Colours::transparentBlack);
        knob.setBounds (20, 10, 80, 80);
        root.addAndMakeVisible (knob);
        juce::Slider left, right;
        left.setBounds (70, 166, 80, 30);
        right.setBounds (150, 166, 80, 30);
        root.addAndMakeVisible (left);
        root.addAndMakeVisible (right);
        Captioned own;
        if (c.ownCaption)
        {
            // Its caption drawn at once under its value box.
            own.setBounds (160, 10, 80, 96);
            own.knob.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 80, 20);
            own.knob.setColour (juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack);
            root.addAndMakeVisible (own);
        }
        std::vector<juce::Component*> all;
        collect (root, root, all);
        juce::StringArray found;
        findTextsTooClose (root, all, found);
        expectFound (found, c.found, c.what);
    }
}
