// Every sub-instrument's editor in the full-size view, walked as a user would
// read it: no control over another or cut by its parent, knobs round, values
// in their own words, texts whole and readable against what lies behind them,
// no component's painting run into or touching another's text, whether drawn
// over it or under it, and controls that stand out from their ground.
//
// Each walk keeps the instruments still to mend in a list of its own: one
// that is mended must leave the list, and one that breaks again fails.

#include "CanvasTestSupport.h"
#include "DrawnMarks.h"
#include "DrawnTexts.h"
#include "GuiTestSupport.h"
#include "ViewWalks.h"
#include "engine/HostedPlugins.h"
#include "hosted/lumaro/interface/OpenGlImage.h"
#include "hosted/lumaro/interface/frame/FullInterface.h"
#include "hosted/pomerill/editor/PomerillEditor.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <iostream>
#include <map>
#include <optional>
#include <set>

using namespace brimvale::test;
using namespace brimvale::test::walk;

namespace
{
// Whether a control paints, whichever component draws it on its behalf, in
// `area` of `root`: what leaves the picture there when it is hidden.
bool paintsIn (juce::Component& root, juce::Component* c, juce::Rectangle<int> area)
{
    area = area.getIntersection (root.getLocalBounds());
    const auto shown = pictureOf (root, area), without = pictureWithout (root, area, { c });
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (differs (shown.getPixelAt (x, y), without.getPixelAt (x, y)))
                return true;
    return false;
}

// The pixels of `area` where both controls paint: each is weighed with the
// other hidden, so that one that hides the other is seen.
int paintedByBoth (juce::Component& root, juce::Component* a, juce::Component* b, juce::Rectangle<int> area)
{
    area = area.getIntersection (root.getLocalBounds());
    const auto neither = pictureWithout (root, area, { a, b }), onlyA = pictureWithout (root, area, { b }),
               onlyB = pictureWithout (root, area, { a });
    int both = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto under = neither.getPixelAt (x, y);
            both += differs (onlyA.getPixelAt (x, y), under) && differs (onlyB.getPixelAt (x, y), under) ? 1 : 0;
        }
    return both;
}

// The controls under `root` (`all` is its showing components) that lie over
// one another, and those that a parent cuts. Bounds may overlap where
// neither draws, a bar's empty margin over a row of knobs: only a place
// where both paint is a cover. Likewise a control is cut where its painting
// runs up to the edge of a parent that its bounds leave. What a control
// paints is what leaves the picture when it is hidden, whichever component
// draws it on its behalf.
void findCoveringControls (juce::Component& root, const std::vector<juce::Component*>& all,
                           juce::StringArray& found)
{
    std::vector<juce::Component*> controls;
    for (auto* c : all)
        if (isControl (*c) && ! insideControl (*c, root) && c->getWidth() > 0 && c->getHeight() > 0)
            controls.push_back (c);

    auto inRoot = [&root] (juce::Component* c) {
        return root.getLocalArea (c, c->getLocalBounds()).toFloat();
    };
    for (size_t i = 0; i < controls.size(); ++i)
        for (size_t j = i + 1; j < controls.size(); ++j)
        {
            auto* a = controls[i];
            auto* b = controls[j];
            if (a->isParentOf (b) || b->isParentOf (a))
                continue;
            // One pixel of rounding either way is no cover.
            const auto shared =
                inRoot (a).reduced (1.0f).getIntersection (inRoot (b).reduced (1.0f)).getSmallestIntegerContainer();
            if (shared.isEmpty())
                continue;
            if (const int both = paintedByBoth (root, a, b, shared); both > 0)
                found.add ("covers (" + juce::String (both) + " px): " + describe (*a) + " and " + describe (*b));
        }

    // Each control lies inside every one of its parents up to the root,
    // unless a scrolling view holds it, or paints nothing where it leaves.
    for (auto* c : controls)
        for (auto* p = c->getParentComponent(); p != nullptr && p != &root; p = p->getParentComponent())
        {
            if (dynamic_cast<juce::Viewport*> (p) != nullptr
                || dynamic_cast<juce::Viewport*> (p->getParentComponent()) != nullptr)
                break;
            const auto inParent = p->getLocalArea (c, c->getLocalBounds()).toFloat();
            if (p->getLocalBounds().toFloat().expanded (1.0f).contains (inParent))
                continue;
            // The rows and columns of the parent's own edge that the control
            // runs through.
            const auto own = inRoot (c).getSmallestIntegerContainer();
            const auto edge = root.getLocalArea (p, p->getLocalBounds()).getIntersection (own);
            bool cut = edge.isEmpty();
            if (inParent.getX() < -1.0f)
                cut = cut || paintsIn (root, c, edge.withWidth (1));
            if (inParent.getRight() > (float) p->getWidth() + 1.0f)
                cut = cut || paintsIn (root, c, edge.withLeft (edge.getRight() - 1));
            if (inParent.getY() < -1.0f)
                cut = cut || paintsIn (root, c, edge.withHeight (1));
            if (inParent.getBottom() > (float) p->getHeight() + 1.0f)
                cut = cut || paintsIn (root, c, edge.withTop (edge.getBottom() - 1));
            if (cut)
            {
                found.add ("cut by " + describe (*p) + ": " + describe (*c));
                break;
            }
        }
}

// Paints everything but the glyphs and notes where each glyph would go and in
// which colour, so that a text can be weighed against what lies behind it.
// A glyph's outline in the font's units and the transform that draws it
// where the drawing puts it (before the context's own transform).
juce::AffineTransform glyphOutline (const juce::Font& font, int glyphNumber, const juce::AffineTransform& t,
                                    juce::Path& outline)
{
    font.getTypefacePtr()->getOutlineForGlyph (glyphNumber, outline);
    return juce::AffineTransform::scale (font.getHeight() * font.getHorizontalScale(), font.getHeight()).followedBy (t);
}

// A copy of a glyph a pixel or two aside: its shadow or outline.
bool shadowCopy (const juce::Rectangle<float>& a, const juce::Rectangle<float>& b)
{
    return a.getCentre().getDistanceFrom (b.getCentre()) <= std::max (2.5f, 0.4f * a.getHeight())
           && std::abs (a.getWidth() - b.getWidth()) <= 1.5f && std::abs (a.getHeight() - b.getHeight()) <= 1.5f;
}

struct GlyphRecorder : juce::LowLevelGraphicsSoftwareRenderer
{
    struct Glyph
    {
        juce::Rectangle<float> area;
        juce::Colour colour;
    };

    explicit GlyphRecorder (const juce::Image& image) : juce::LowLevelGraphicsSoftwareRenderer (image) {}

    void drawGlyph (int glyphNumber, const juce::AffineTransform& t) override
    {
        const auto& fill = stack->fillType;
        if (! fill.isColour() || stack->clip == nullptr)
            return;
        juce::Path outline;
        // The clip is asked in the drawing's own coordinates; the picture
        // is in the device's.
        const auto own = glyphOutline (stack->font, glyphNumber, t, outline);
        if (outline.isEmpty())
            return;
        if (fill.colour.getAlpha() == 0
            || ! stack->clipRegionIntersects (outline.getBoundsTransformed (own).getSmallestIntegerContainer()))
            return;
        const auto& layer = layers.back();
        const auto area = outline.getBoundsTransformed (stack->transform.getTransformWith (own))
                              .translated ((float) layer.origin.x, (float) layer.origin.y);
        glyphs.push_back ({ area, fill.colour.withMultipliedAlpha (layer.alpha) });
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
        juce::LowLevelGraphicsSoftwareRenderer::beginTransparencyLayer (opacity);
    }

    void endTransparencyLayer() override
    {
        juce::LowLevelGraphicsSoftwareRenderer::endTransparencyLayer();
        if (layers.size() > 1)
            layers.pop_back();
    }

    std::vector<Glyph> glyphs;

private:
    struct Layer
    {
        juce::Point<int> origin;
        float alpha = 1.0f;
    };
    std::vector<Layer> layers { Layer {} };
};

// The contrast of a glyph against the pixels behind it: the median over them.
double glyphContrast (const juce::Image& behind, const GlyphRecorder::Glyph& glyph)
{
    const auto area = glyph.area.getSmallestIntegerContainer().getIntersection (behind.getBounds());
    std::vector<double> ratios;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto back = behind.getPixelAt (x, y).withAlpha ((juce::uint8) 255);
            ratios.push_back (contrast (back.overlaidWith (glyph.colour), back));
        }
    if (ratios.empty())
        return 21.0;
    std::nth_element (ratios.begin(), ratios.begin() + (long) ratios.size() / 2, ratios.end());
    return ratios[ratios.size() / 2];
}

// A text and its shadow or outline lie over each other: the clearer of them
// is what the eye reads. A small glyph's outline, a copy moved a pixel or two
// aside, covers little of it: it is told by its size and a place nearer than
// the next letter's.
double readContrast (const juce::Image& behind, const std::vector<GlyphRecorder::Glyph>& glyphs, size_t i)
{
    const auto& glyph = glyphs[i];
    double ratio = glyphContrast (behind, glyph);
    for (size_t j = 0; j < glyphs.size() && ratio < 3.0; ++j)
        if (j != i && glyphs[j].colour.getFloatAlpha() >= 0.2f)
        {
            const auto& other = glyphs[j].area;
            const auto common = other.getIntersection (glyph.area);
            if (shadowCopy (glyph.area, other)
                || common.getWidth() * common.getHeight() > 0.6f * glyph.area.getWidth() * glyph.area.getHeight())
                ratio = std::max (ratio, glyphContrast (behind, glyphs[j]));
        }
    return ratio;
}

// A text printed with the seven decimals that a slider or a parameter with
// no text of its own writes.
bool looksRaw (const juce::String& text)
{
    int run = 0;
    bool afterPoint = false;
    for (auto c : text)
    {
        if (c == '.')
        {
            afterPoint = true;
            run = 0;
        }
        else if (juce::CharacterFunctions::isDigit (c))
        {
            if (afterPoint && ++run >= 7)
                return true;
        }
        else
            afterPoint = false, run = 0;
    }
    return false;
}

// The smallest rectangle that holds every pixel painted over a third.
juce::Rectangle<int> paintedArea (const juce::Image& image)
{
    juce::Rectangle<int> drawn;
    bool any = false;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() > 96)
            {
                const juce::Rectangle<int> px (x, y, 1, 1);
                drawn = any ? drawn.getUnion (px) : px;
                any = true;
            }
    return drawn;
}

// A knob's look drawn into the given bounds, on a picture with room for them.
juce::Rectangle<int> drawnArea (juce::Slider& s, juce::Rectangle<int> r)
{
    const auto room = r.getUnion (s.getLocalBounds());
    juce::Image image (juce::Image::ARGB, room.getRight() + 1, room.getBottom() + 1, true);
    {
        juce::Graphics g (image);
        const auto rotary = s.getRotaryParameters();
        s.getLookAndFeel().drawRotarySlider (g, r.getX(), r.getY(), r.getWidth(), r.getHeight(),
                                             (float) s.valueToProportionOfLength (s.getValue()),
                                             rotary.startAngleRadians, rotary.endAngleRadians, s);
    }
    return paintedArea (image);
}

// A round knob keeps its shape when its bounds get a quarter longer on the
// long side (it may grow with them, or not); a stretched one widens with
// the long side alone.
bool drawnRound (juce::Slider& s, juce::Rectangle<int> r, juce::String& seen)
{
    const bool wide = r.getWidth() >= r.getHeight();
    const auto longer =
        wide ? r.withWidth (r.getWidth() + r.getWidth() / 4) : r.withHeight (r.getHeight() + r.getHeight() / 4);
    const auto own = drawnArea (s, r), again = drawnArea (s, longer);
    seen = own.toString() + " drawn, " + again.toString() + " with the long side longer";
    if (own.isEmpty() || again.isEmpty())
        return true;
    const auto aspect = [] (juce::Rectangle<int> a) { return (double) a.getWidth() / (double) a.getHeight(); };
    return std::abs (aspect (own) - aspect (again)) < 0.08;
}

// Whether the slider paints what its look draws into its own bounds.
bool samePicture (juce::Slider& s, juce::Rectangle<int> drawnByLook)
{
    juce::Image image (juce::Image::ARGB, s.getWidth(), s.getHeight(), true);
    {
        juce::Graphics g (image);
        s.paint (g);
    }
    return paintedArea (image) == drawnByLook;
}

bool isRotary (const juce::Slider& s)
{
    const auto style = s.getSliderStyle();
    return style == juce::Slider::Rotary || style == juce::Slider::RotaryHorizontalDrag
           || style == juce::Slider::RotaryVerticalDrag || style == juce::Slider::RotaryHorizontalVerticalDrag;
}

// Whether a slider's look draws it as its value text alone: only glyphs,
// nothing a knob is made of.
bool drawnAsText (juce::Slider& s, juce::Rectangle<int> r)
{
    const auto room = r.getUnion (s.getLocalBounds());
    juce::Image image (juce::Image::ARGB, room.getRight() + 1, room.getBottom() + 1, true);
    GlyphRecorder recorder (image);
    {
        juce::Graphics g (recorder);
        const auto rotary = s.getRotaryParameters();
        s.getLookAndFeel().drawRotarySlider (g, r.getX(), r.getY(), r.getWidth(), r.getHeight(),
                                             (float) s.valueToProportionOfLength (s.getValue()),
                                             rotary.startAngleRadians, rotary.endAngleRadians, s);
    }
    return ! recorder.glyphs.empty() && paintedArea (image).isEmpty();
}

// What is wrong with a knob as a user sees it, or nothing.
juce::String knobFault (juce::Slider& s)
{
    if (! isRotary (s) || s.getWidth() < 4 || s.getHeight() < 4)
        return {};
    const auto r = s.getLookAndFeel().getSliderLayout (s).sliderBounds;
    const int side = juce::jmin (r.getWidth(), r.getHeight());
    if (side < 12)
        return "a knob of " + juce::String (side) + " px";
    const auto drawn = drawnArea (s, r);
    // A slider that paints itself in its own way, or shows its value as a
    // text in place of a knob, has no knob's shape to keep.
    if (! samePicture (s, drawn) || drawnAsText (s, r))
        return {};
    // Drawn in room of its own, a knob that ends up a dot of a few pixels
    // cannot be read or aimed at.
    if (! drawn.isEmpty() && juce::jmax (drawn.getWidth(), drawn.getHeight()) < 14)
        return "a knob drawn " + drawn.toString() + " in " + r.toString();
    if (juce::String seen; r.getWidth() != r.getHeight() && ! drawnRound (s, r, seen))
        return "stretched knob, " + seen;
    return {};
}
} // namespace

//==============================================================================
TEST (FullViewWalk, EveryInstrumentOfTheTableOpens)
{
    const auto ids = instrumentIds();
    EXPECT_EQ (ids.size(), 43u);
    for (const auto& id : ids)
    {
        OpenView open (id);
        ASSERT_NE (open.view(), nullptr) << id;
        auto* lent = open.view()->getBorrowed();
        ASSERT_NE (lent, nullptr) << id;

        // Fitted and centred below the strip: touching the view on one axis,
        // inside it on both.
        const auto shown = open.view()->getLocalArea (lent, lent->getLocalBounds()).toFloat();
        const juce::Rectangle<float> rest (0.0f, (float) FullView::returnStripHeight, (float) viewWidth,
                                           (float) (viewHeight - FullView::returnStripHeight));
        EXPECT_TRUE (rest.expanded (1.0f).contains (shown)) << id << " " << shown.toString();
        EXPECT_TRUE (std::abs (shown.getWidth() - rest.getWidth()) < 2.0f
                     || std::abs (shown.getHeight() - rest.getHeight()) < 2.0f)
            << id << " " << shown.toString();
        EXPECT_NEAR (shown.getCentreX(), rest.getCentreX(), 1.0f) << id;
        EXPECT_NEAR (shown.getCentreY(), rest.getCentreY(), 1.0f) << id;
    }
}

TEST (FullViewWalk, NoControlCoversAnotherOrLeavesItsParent)
{
    walkShown ([] (FullView& view, const std::vector<juce::Component*>& all,
                   juce::StringArray& found) { findCoveringControls (view, all, found); },
               {});
}

TEST (FullViewWalk, ACoverIsAPlaceWhereBothControlsPaint)
{
    // A knob on a panel, and another control laid beside or over it: only
    // where both paint is one covering the other, and only painting that
    // runs to the panel's edge is cut by it.
    struct Drawn : juce::Slider
    {
        Drawn() : juce::Slider (juce::Slider::LinearBar, juce::Slider::NoTextBox) {}
        juce::Rectangle<float> ink;
        bool round = false;
        void paint (juce::Graphics& g) override
        {
            g.setColour (juce::Colours::white);
            if (round)
                g.fillEllipse (ink);
            else
                g.fillRect (ink);
        }
    };
    struct Case
    {
        const char* what;
        bool onPanel;
        juce::Rectangle<int> bounds;
        juce::Rectangle<float> ink;
        const char* found; // the finding's first word, or nothing
    };
    const Case cases[] = {
        { "a button laid over the knob", true, { 50, 30, 60, 30 }, { 0, 0, 60, 30 }, "covers" },
        { "a bar whose empty margin runs over the knob", false, { 0, 0, 200, 30 }, { 0, 0, 200, 4 }, nullptr },
        { "a bar whose ink runs over the knob's edge", false, { 0, 0, 200, 30 }, { 0, 0, 200, 26 }, "covers" },
        { "a control beside the knob", true, { 82, 20, 30, 30 }, { 0, 0, 30, 30 }, nullptr },
        { "a control the panel cuts", true, { 100, 60, 40, 20 }, { 0, 0, 40, 20 }, "cut" },
        { "a bar whose empty margin leaves the panel", true, { 100, 60, 40, 20 }, { 4, 0, 10, 20 }, nullptr },
        { "a control wholly off the panel", true, { 150, 60, 40, 20 }, { 0, 0, 40, 20 }, "cut" },
    };
    for (const auto& c : cases)
    {
        juce::Component root, panel;
        Drawn knob, other;
        root.setBounds (0, 0, 200, 120);
        root.setVisible (true);
        panel.setBounds (0, 0, 120, 100);
        root.addAndMakeVisible (panel);
        knob.setBounds (20, 20, 60, 60);
        knob.ink = { 0, 0, 60, 60 };
        knob.round = true;
        panel.addAndMakeVisible (knob);
        other.setBounds (c.bounds);
        other.ink = c.ink;
        (c.onPanel ? panel : root).addAndMakeVisible (other);

        std::vector<juce::Component*> all;
        collect (root, root, all);
        juce::StringArray found;
        findCoveringControls (root, all, found);
        expectFound (found, c.found, c.what);
        EXPECT_TRUE (knob.isVisible() && other.isVisible()) << c.what << ": the walk shows what it hid";
    }
}

TEST (FullViewWalk, EveryKnobIsDrawnRound)
{
    // Tesselwave draws a knob in a wide or tall cell as an ellipse that
    // fills it: it must, and no other instrument may stretch one.
    walkShown (
        [] (FullView&, const std::vector<juce::Component*>& all, juce::StringArray& found) {
            for (auto* c : all)
                if (auto* s = dynamic_cast<juce::Slider*> (c))
                    if (const auto fault = knobFault (*s); fault.isNotEmpty())
                        found.add (fault + ": " + describe (*s));
        },
        { "tesselwave" });
}

TEST (FullViewWalk, EveryValueIsItsOwnText)
{
    // Coilhall, Jaggle, Loomtine, Midtine and Voxmire give their continuous
    // parameters no text of their own and show JUCE's, seven decimals, in
    // their value boxes: those five must, and no other instrument may.
    const std::set<juce::String> juceOwnText { "coilhall", "jaggle", "loomtine", "midtine", "voxmire" };
    walkShown (
        [] (FullView& view, const std::vector<juce::Component*>& all, juce::StringArray& found) {
            for (auto* c : all)
            {
                juce::String text;
                if (auto* l = dynamic_cast<juce::Label*> (c))
                    text = l->getText();
                else if (auto* t = dynamic_cast<juce::TextEditor*> (c))
                    text = t->getText();
                else if (auto* b = dynamic_cast<juce::ComboBox*> (c))
                    text = b->getText();
                else if (auto* s = dynamic_cast<juce::Slider*> (c);
                         s != nullptr && s->getTextBoxPosition() != juce::Slider::NoTextBox)
                    text = s->getTextFromValue (s->getValue());
                if (looksRaw (text))
                    found.add ("raw \"" + text + "\": " + describe (*c));
            }
        },
        juceOwnText);
}

TEST (FullViewWalk, EveryTextCanBeRead)
{
    walkShown (
        [] (FullView& view, const std::vector<juce::Component*>&, juce::StringArray& found) {
            juce::Image behind (juce::Image::ARGB, view.getWidth(), view.getHeight(), true);
            GlyphRecorder recorder (behind);
            {
                juce::Graphics g (recorder);
                view.paintEntireComponent (g, true);
            }
            int low = 0;
            juce::String first;
            const auto& glyphs = recorder.glyphs;
            for (size_t i = 0; i < glyphs.size(); ++i)
            {
                const auto& glyph = glyphs[i];
                // Under a fifth of full strength a glyph is a watermark or an
                // unlit display segment, not a text to read.
                if (glyph.colour.getFloatAlpha() < 0.2f)
                    continue;
                const double ratio = readContrast (behind, glyphs, i);
                if (ratio < 3.0)
                {
                    if (low++ < 6)
                        first << juce::String (ratio, 2) << " " << glyph.colour.toDisplayString (true) << " at "
                              << glyph.area.getSmallestIntegerContainer().toString() << "; ";
                }
            }
            if (low > 0)
                found.add (juce::String (low) + " of " + juce::String ((int) recorder.glyphs.size())
                           + " glyphs under 3:1: " + first);
        },
        {});
}

TEST (FullViewWalk, TheWalksSeeWhatTheyLookFor)
{
    // A raw seven-decimal text, a stretched knob (not a value shown as its
    // text) and a low contrast are seen where they are put.
    EXPECT_TRUE (looksRaw ("500.0000305"));
    EXPECT_TRUE (looksRaw ("Cut 0.6500000 Hz"));
    EXPECT_FALSE (looksRaw ("500 Hz"));
    EXPECT_FALSE (looksRaw ("12.40kHz"));
    EXPECT_FALSE (looksRaw ("1.2.3.4.5"));
    EXPECT_FALSE (looksRaw ("0.00001 s")) << "an interval's own five decimals";

    // A knob's look, stretched with its bounds or not, with its value
    // written in it or as that text alone.
    struct Look : juce::LookAndFeel_V4
    {
        Look (bool e, bool t) : ellipse (e), text (t) {}
        void drawRotarySlider (juce::Graphics& g, int x, int y, int w, int h, float, float, float,
                               juce::Slider&) override
        {
            g.setColour (juce::Colours::white);
            if (ellipse)
                g.fillEllipse ((float) x, (float) y, (float) w, (float) h);
            g.setColour (juce::Colours::grey);
            if (text)
                g.drawText ("1/2", x, y, w, h, juce::Justification::centred);
        }
        const bool ellipse, text;
    };
    struct KnobCase
    {
        const char* what;
        bool ellipse, text, fault;
    };
    const KnobCase knobCases[] = {
        { "a stretched knob", true, false, true },
        { "a stretched knob with its value in it", true, true, true },
        { "a value drawn as its text alone", false, true, false },
    };
    juce::Slider knob (juce::Slider::RotaryVerticalDrag, juce::Slider::NoTextBox);
    knob.setBounds (0, 0, 120, 60);
    const auto r = knob.getLookAndFeel().getSliderLayout (knob).sliderBounds;
    juce::String seen;
    EXPECT_TRUE (drawnRound (knob, r, seen)) << "the standard look draws round: " << seen;
    EXPECT_EQ (knobFault (knob), juce::String());
    for (const auto& c : knobCases)
    {
        Look look (c.ellipse, c.text);
        knob.setLookAndFeel (&look);
        EXPECT_EQ (knobFault (knob).isNotEmpty(), c.fault) << c.what << ": " << knobFault (knob);
        knob.setLookAndFeel (nullptr);
    }

    juce::Image behind (juce::Image::ARGB, 200, 40, true);
    GlyphRecorder recorder (behind);
    {
        juce::Graphics g (recorder);
        g.fillAll (juce::Colours::white);
        g.setColour (juce::Colour (0xffc8c8c8));
        g.drawText ("20 Hz", 0, 0, 100, 40, juce::Justification::centred);
        g.setColour (juce::Colour (0xff595959));
        g.drawText ("-18 dB", 100, 0, 100, 40, juce::Justification::centred);
    }
    ASSERT_EQ (recorder.glyphs.size(), 9u) << "spaces leave no glyph";
    EXPECT_EQ (behind.getPixelAt (50, 20), juce::Colours::white) << "the texts are not painted";
    EXPECT_LT (glyphContrast (behind, recorder.glyphs[0]), 3.0);
    EXPECT_GT (glyphContrast (behind, recorder.glyphs[8]), 3.0);
}

TEST (FullViewWalk, AFaintComponentsGlyphsAreWeighedWhereTheyShow)
{
    // A dimmed label, inside a dimmed box, is painted in layers of their
    // own: its glyphs are found where it shows, as faint as both make them.
    juce::Component panel, box;
    juce::Label label ({}, "Attack");
    panel.setBounds (0, 0, 300, 120);
    box.setBounds (140, 50, 120, 40);
    label.setBounds (10, 5, 100, 30);
    label.setColour (juce::Label::textColourId, juce::Colours::white);
    panel.addAndMakeVisible (box);
    box.addAndMakeVisible (label);
    box.setAlpha (0.5f);
    label.setAlpha (0.8f);

    juce::Image behind (juce::Image::ARGB, 300, 120, true);
    GlyphRecorder recorder (behind);
    {
        juce::Graphics g (recorder);
        g.fillAll (juce::Colours::black);
        panel.paintEntireComponent (g, true);
    }
    ASSERT_EQ (recorder.glyphs.size(), 6u);
    const auto shown = panel.getLocalArea (&label, label.getLocalBounds()).toFloat();
    for (const auto& glyph : recorder.glyphs)
    {
        EXPECT_TRUE (shown.contains (glyph.area)) << glyph.area.toString() << " outside " << shown.toString();
        EXPECT_NEAR (glyph.colour.getFloatAlpha(), 0.4f, 0.01f);
    }
}

TEST (FullViewWalk, AnOutlineCountsOnlyForTheGlyphItRings)
{
    // A pale letter on a pale panel, with dark copies of it put about: the
    // copies are what may make it readable, and only where they ring it.
    const auto panel = juce::Colour (0xffd8d8d8), pale = juce::Colour (0xffe8e8e8), dark = juce::Colour (0xff202020);
    struct Copy
    {
        int dx, dy;
        juce::Colour colour;
    };
    struct Case
    {
        const char* what;
        std::vector<Copy> copies;
        bool readable;
    };
    const Case cases[] = {
        { "alone", {}, false },
        { "a dark outline a pixel aside", { { 1, 1, dark } }, true },
        { "a dark outline ringing it", { { -1, 0, dark }, { 1, 0, dark }, { 0, -1, dark }, { 0, 1, dark } }, true },
        { "a pale outline", { { 1, 1, pale } }, false },
        { "a dark letter where the next one goes", { { 9, 0, dark } }, false },
        { "a dark letter on another line", { { 0, 14, dark } }, false },
        { "a dark letter far off", { { 60, 10, dark } }, false },
    };
    for (const auto& c : cases)
    {
        juce::Image behind (juce::Image::ARGB, 120, 60, true);
        GlyphRecorder recorder (behind);
        {
            juce::Graphics g (recorder);
            g.fillAll (panel);
            g.setFont (juce::Font (13.0f));
            g.setColour (pale);
            g.drawSingleLineText ("H", 20, 24);
            for (const auto& copy : c.copies)
            {
                g.setColour (copy.colour);
                g.drawSingleLineText ("H", 20 + copy.dx, 24 + copy.dy);
            }
        }
        ASSERT_EQ (recorder.glyphs.size(), c.copies.size() + 1) << c.what;
        ASSERT_LT (glyphContrast (behind, recorder.glyphs[0]), 3.0) << c.what << ": the letter alone is pale";
        EXPECT_EQ (readContrast (behind, recorder.glyphs, 0) >= 3.0, c.readable) << c.what;
    }
}

namespace
{
// Paints the view as it is and notes, for each glyph, the pixels its ink
// changed and what it left in them: the finished picture then shows which of
// them later painting took away, and whose.
struct InkRecorder : juce::LowLevelGraphicsSoftwareRenderer
{
    using Base = juce::LowLevelGraphicsSoftwareRenderer;

    struct Ink
    {
        juce::Rectangle<float> shape;
        juce::Rectangle<int> area;
        juce::Colour colour;
        std::vector<std::pair<juce::Point<int>, juce::Colour>> pixels; // its ink
        std::vector<juce::Colour> box; // the area just after it was drawn

    };

    explicit InkRecorder (const juce::Image& i)
        : Base (i), image (i), owner ((size_t) (i.getWidth() * i.getHeight()), -1)
    {
    }

    void beginTransparencyLayer (float opacity) override
    {
        ++layers;
        Base::beginTransparencyLayer (opacity);
    }

    void endTransparencyLayer() override
    {
        --layers;
        Base::endTransparencyLayer();
    }

    // A picture laid over a text is most often the cached drawing of that
    // same text: what it covers is left to the eye.
    void drawImage (const juce::Image& picture, const juce::AffineTransform& t) override
    {
        Base::drawImage (picture, t);
        const auto area = picture.getBounds()
                              .toFloat()
                              .transformedBy (stack->transform.getTransformWith (t))
                              .getSmallestIntegerContainer()
                              .getIntersection (image.getBounds());
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                owner[(size_t) (y * image.getWidth() + x)] = pictured;
    }

    static constexpr int pictured = -2;

    void drawGlyph (int glyphNumber, const juce::AffineTransform& t) override
    {
        const auto& fill = stack->fillType;
        // Faint glyphs are watermarks or unlit segments; a glyph in a layer
        // is blended into the picture only afterwards.
        if (layers > 0 || ! fill.isColour() || fill.colour.getFloatAlpha() * stack->transparencyLayerAlpha < 0.2f
            || stack->clip == nullptr)
        {
            Base::drawGlyph (glyphNumber, t);
            return;
        }
        juce::Path outline;
        const auto own = glyphOutline (stack->font, glyphNumber, t, outline);
        const auto shape = outline.getBoundsTransformed (stack->transform.getTransformWith (own));
        const auto area = shape.getSmallestIntegerContainer().expanded (1).getIntersection (image.getBounds());
        std::vector<juce::Colour> before;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                before.push_back (image.getPixelAt (x, y));
        Base::drawGlyph (glyphNumber, t);
        Ink ink { shape, area, fill.colour, {}, {} };
        size_t k = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x, ++k)
            {
                const auto now = image.getPixelAt (x, y);
                ink.box.push_back (now);
                if (now != before[k])
                {
                    ink.pixels.push_back ({ { x, y }, now });
                    owner[(size_t) (y * image.getWidth() + x)] = (int) inks.size();
                }
            }
        inks.push_back (std::move (ink));
    }

    juce::Image image;
    int layers = 0;
    std::vector<Ink> inks;
    std::vector<int> owner; // the last glyph whose ink changed each pixel
};

// A shadow or an outline, or a letter lit over the unlit segments of its
// cell, is part of the text.
bool nudgedCopy (const juce::Rectangle<float>& a, const juce::Rectangle<float>& b)
{
    const bool sameCell = std::abs (a.getY() - b.getY()) <= 1.5f
                          && std::abs (a.getCentreX() - b.getCentreX()) <= std::max (2.5f, 0.25f * a.getHeight());
    return sameCell || shadowCopy (a, b);
}

// What later painting took from a glyph's ink: a control or panel drawn over
// it, or another text run into it.
struct Cover
{
    size_t glyph;
    int byPaint = 0, byText = 0;
};

std::vector<Cover> coveredGlyphs (const InkRecorder& recorder)
{
    std::vector<Cover> covered;
    const auto& inks = recorder.inks;
    const auto& image = recorder.image;
    const int width = image.getWidth();
    auto distance = [] (juce::Colour p, juce::Colour q) {
        return std::max ({ std::abs (p.getRed() - q.getRed()), std::abs (p.getGreen() - q.getGreen()),
                           std::abs (p.getBlue() - q.getBlue()) });
    };
    for (size_t i = 0; i < inks.size(); ++i)
    {
        const auto& ink = inks[i];
        // A point or a comma is no letter to read.
        if (ink.pixels.size() < 6 || ink.shape.getHeight() < 5.0f)
            continue;
        const auto a = ink.area;
        auto index = [&a] (int x, int y) { return (size_t) ((y - a.getY()) * a.getWidth() + x - a.getX()); };
        std::vector<char> isInk ((size_t) (a.getWidth() * a.getHeight()), 0);
        for (const auto& [at, left] : ink.pixels)
            isInk[index (at.x, at.y)] = 1;
        // The glyph's own ground round a pixel, as it was drawn and as it is
        // now: the mean of the pixels nearby that its ink left alone.
        auto ground = [&] (int x, int y, bool now) {
            float r = 0, g = 0, b = 0;
            int n = 0;
            for (int py = std::max (a.getY(), y - 2); py < std::min (a.getBottom(), y + 3); ++py)
                for (int px = std::max (a.getX(), x - 2); px < std::min (a.getRight(), x + 3); ++px)
                    if (! isInk[index (px, py)])
                    {
                        const auto c = now ? image.getPixelAt (px, py) : ink.box[index (px, py)];
                        r += c.getRed(), g += c.getGreen(), b += c.getBlue(), ++n;
                    }
            return n == 0 ? std::optional<juce::Colour>()
                          : juce::Colour ((juce::uint8) (r / n), (juce::uint8) (g / n), (juce::uint8) (b / n));
        };
        Cover c { i };
        for (const auto& [at, left] : ink.pixels)
        {
            const auto now = image.getPixelAt (at.x, at.y);
            if (now == left)
                continue;
            const int by = recorder.owner[(size_t) (at.y * width + at.x)];
            if (by == InkRecorder::pictured)
                continue;
            if (by != (int) i)
            {
                // Another text's ink in its place.
                if (! nudgedCopy (ink.shape, inks[(size_t) by].shape))
                    ++c.byText;
                continue;
            }
            // Painted over: the pixel no longer stands out from the ground
            // beside it as it did. A glass, a tint or a display's scan lines
            // change both alike.
            const auto before = ground (at.x, at.y, false), after = ground (at.x, at.y, true);
            if (before && after && distance (left, *before) >= 24
                && distance (now, *after) * 10 < distance (left, *before) * 3)
                ++c.byPaint;
        }
        // A third of its ink gone is a letter that cannot be read.
        if ((size_t) (c.byPaint + c.byText) * 3 > ink.pixels.size())
            covered.push_back (c);
    }
    return covered;
}
} // namespace

namespace
{
// The texts under `root` that something painted later covers or another text
// runs into; `all` is its showing components.
void findCoveredTexts (juce::Component& root, const std::vector<juce::Component*>& all, juce::StringArray& found)
{
    juce::Image picture (juce::Image::ARGB, juce::jmax (1, root.getWidth()), juce::jmax (1, root.getHeight()), true);
    InkRecorder recorder (picture);
    {
        juce::Graphics g (recorder);
        root.paintEntireComponent (g, true);
    }
    // A strip that scrolls fades its edges over the buttons it hides in
    // part, to show there is more.
    std::vector<juce::Rectangle<float>> fades;
    for (auto* c : all)
        if (auto* port = dynamic_cast<juce::Viewport*> (c);
            port != nullptr && port->getViewedComponent() != nullptr
            && port->getViewedComponent()->getWidth() > port->getViewWidth())
        {
            const auto shown = root.getLocalArea (port, port->getLocalBounds()).toFloat();
            const float edge = std::min (36.0f, shown.getWidth() / 6.0f) + 2.0f;
            fades.push_back (shown.withWidth (edge));
            fades.push_back (shown.withLeft (shown.getRight() - edge));
        }
    std::vector<Cover> covered;
    for (const auto& c : coveredGlyphs (recorder))
        if (std::none_of (fades.begin(), fades.end(), [&] (const juce::Rectangle<float>& fade) {
                return fade.intersects (recorder.inks[c.glyph].shape);
            }))
            covered.push_back (c);
    juce::String first;
    for (size_t k = 0; k < covered.size() && k < 8; ++k)
    {
        const auto& ink = recorder.inks[covered[k].glyph];
        first << (covered[k].byText > covered[k].byPaint ? "run into " : "covered ")
              << ink.shape.getSmallestIntegerContainer().toString() << " " << ink.colour.toDisplayString (true)
              << "; ";
    }
    if (! covered.empty())
        found.add (juce::String ((int) covered.size()) + " glyphs: " + first);
}

// The labels (value boxes and lists' texts among them) under `all` whose text
// does not fit in their room.
void findCutLabels (const std::vector<juce::Component*>& all, juce::StringArray& found)
{
    for (auto* c : all)
    {
        auto* l = dynamic_cast<juce::Label*> (c);
        if (l == nullptr || l->getText().isEmpty() || l->isBeingEdited())
            continue;
        const auto font = l->getLookAndFeel().getLabelFont (*l);
        const auto room = l->getBorderSize().subtractedFrom (l->getLocalBounds());
        const float scale = l->getMinimumHorizontalScale() > 0.0f ? l->getMinimumHorizontalScale() : 0.7f;
        const int lines = juce::jmax (1, (int) ((float) room.getHeight() / font.getHeight()));
        if (font.getStringWidthFloat (l->getText()) * scale > (float) room.getWidth() * (float) lines + 0.5f)
            found.add ("cut \"" + l->getText() + "\" in " + room.toString() + ": " + describe (*l));
    }
}

// The texts under `root` (`all` is its showing components) that another
// component's painting runs into or touches: a knob's ring over a caption, a
// value box on the caption below it, a curve under a knob's caption. Each
// component is weighed by what it paints alone and by what leaves the picture
// when it is hidden; the texts it draws itself, or that its children draw,
// go with it and are not weighed. A panel behind a text paints its ground
// there, one even colour around the letters: only where its painting has an
// edge or a shape at a letter, or up to a pixel beside it, does it lie over
// or under that letter.
void findTextsTouchedByOthers (juce::Component& root, const std::vector<juce::Component*>& all,
                               juce::StringArray& found)
{
    juce::Image picture (juce::Image::ARGB, juce::jmax (1, root.getWidth()), juce::jmax (1, root.getHeight()), true);
    InkRecorder shown (picture);
    {
        juce::Graphics g (shown);
        root.paintEntireComponent (g, true);
    }
    std::vector<size_t> letters;
    for (size_t i = 0; i < shown.inks.size(); ++i)
        if (shown.inks[i].pixels.size() >= 6 && shown.inks[i].shape.getHeight() >= 5.0f)
            letters.push_back (i);
    auto sameGlyph = [] (const InkRecorder::Ink& a, const InkRecorder::Ink& b) {
        return std::abs (a.shape.getX() - b.shape.getX()) < 0.25f && std::abs (a.shape.getY() - b.shape.getY()) < 0.25f
               && std::abs (a.shape.getWidth() - b.shape.getWidth()) < 0.25f && a.colour == b.colour;
    };
    for (auto* c : all)
    {
        if (c->getWidth() <= 0 || c->getHeight() <= 0)
            continue;
        const auto area =
            root.getLocalArea (c, c->getLocalBounds()).expanded (2).getIntersection (root.getLocalBounds());
        std::vector<size_t> near;
        for (auto i : letters)
            if (area.intersects (shown.inks[i].area))
                near.push_back (i);
        if (near.empty())
            continue;
        juce::Image without (juce::Image::ARGB, picture.getWidth(), picture.getHeight(), true);
        c->setVisible (false);
        InkRecorder hidden (without);
        {
            juce::Graphics g (hidden);
            g.reduceClipRegion (area);
            root.paintEntireComponent (g, true);
        }
        c->setVisible (true);
        near.erase (std::remove_if (near.begin(), near.end(),
                                    [&] (size_t i) {
                                        return std::none_of (hidden.inks.begin(), hidden.inks.end(),
                                                             [&] (const InkRecorder::Ink& h) {
                                                                 return sameGlyph (h, shown.inks[i]);
                                                             });
                                    }),
                    near.end());
        if (near.empty())
            continue;
        juce::Image alone (juce::Image::ARGB, c->getWidth(), c->getHeight(), true);
        {
            juce::Graphics g (alone);
            c->paintEntireComponent (g, true);
        }
        juce::String where;
        int touched = 0;
        for (auto i : near)
        {
            const auto& ink = shown.inks[i];
            // The letter and a pixel round it; the ground is what the
            // component paints over most of the letter's place.
            const auto place = ink.area.getIntersection (area);
            const auto letter = ink.shape.getSmallestIntegerContainer().expanded (1).getIntersection (area);
            std::vector<juce::Colour> own;
            std::vector<juce::Point<int>> at;
            for (int y = place.getY(); y < place.getBottom(); ++y)
                for (int x = place.getX(); x < place.getRight(); ++x)
                {
                    const auto local =
                        c->getLocalPoint (&root, juce::Point<float> ((float) x + 0.5f, (float) y + 0.5f));
                    const int lx = (int) std::floor (local.x), ly = (int) std::floor (local.y);
                    own.push_back (alone.getBounds().contains (lx, ly) ? alone.getPixelAt (lx, ly) : juce::Colour());
                    at.push_back ({ x, y });
                }
            if (own.empty())
                continue;
            auto median = [&own] (auto channel) {
                std::vector<int> v;
                for (const auto& p : own)
                    v.push_back (channel (p));
                std::nth_element (v.begin(), v.begin() + (long) v.size() / 2, v.end());
                return (juce::uint8) v[v.size() / 2];
            };
            const juce::Colour ground (median ([] (juce::Colour p) { return p.getRed(); }),
                                       median ([] (juce::Colour p) { return p.getGreen(); }),
                                       median ([] (juce::Colour p) { return p.getBlue(); }),
                                       median ([] (juce::Colour p) { return p.getAlpha(); }));
            int edge = 0;
            for (size_t k = 0; k < own.size(); ++k)
                if (letter.contains (at[k]) && differs (own[k], ground)
                    && differs (picture.getPixelAt (at[k].x, at[k].y), without.getPixelAt (at[k].x, at[k].y)))
                    ++edge;
            // A pixel of an outline or an arc's rounding is no touch.
            if (edge >= 2)
            {
                if (touched < 6)
                    where << ink.shape.getSmallestIntegerContainer().toString() << "; ";
                ++touched;
            }
        }
        if (touched > 0)
            found.add (describe (*c) + " on " + juce::String (touched) + " glyphs of texts not its own: " + where);
    }
}
} // namespace

TEST (FullViewWalk, NoTextIsCoveredOrRunIntoAnother)
{
    walkShown ([] (FullView& view, const std::vector<juce::Component*>& all,
                   juce::StringArray& found) { findCoveredTexts (view, all, found); },
               {});
}

TEST (FullViewWalk, ACoverIsSeenWhereItHidesTheText)
{
    // A title on a panel, then what a later painting lays over it: only what
    // hides the letters, or another text run into them, counts.
    const auto panel = juce::Colour (0xff20303a), ink = juce::Colour (0xffe0f0f0);
    struct Case
    {
        const char* what;
        std::function<void (juce::Graphics&)> over;
        bool covered;
    };
    const Case cases[] = {
        { "nothing", [] (juce::Graphics&) {}, false },
        { "a button over the title",
          [] (juce::Graphics& g) {
              g.setColour (juce::Colour (0xff101010));
              g.fillRoundedRectangle (30.0f, 4.0f, 80.0f, 30.0f, 4.0f);
          },
          true },
        { "a glass tint over the title",
          [] (juce::Graphics& g) {
              g.setColour (juce::Colours::black.withAlpha (0.35f));
              g.fillRect (0, 0, 200, 40);
          },
          false },
        { "scan lines",
          [] (juce::Graphics& g) {
              g.setColour (juce::Colours::black.withAlpha (0.6f));
              for (int y = 0; y < 40; y += 3)
                  g.fillRect (0, y, 200, 1);
          },
          false },
        { "its own shadow drawn again a pixel aside",
          [ink] (juce::Graphics& g) {
              g.setColour (ink);
              g.setFont (juce::Font (20.0f, juce::Font::bold));
              g.drawText ("TITLE", 11, 1, 180, 40, juce::Justification::centredLeft);
          },
          false },
        { "another text over it",
          [] (juce::Graphics& g) {
              g.setColour (juce::Colour (0xffff8040));
              g.setFont (juce::Font (13.0f));
              g.drawText ("1000 Hz  pan C", 14, 8, 180, 30, juce::Justification::centredLeft);
          },
          true },
    };
    for (const auto& c : cases)
    {
        juce::Image picture (juce::Image::ARGB, 200, 40, true);
        InkRecorder recorder (picture);
        {
            juce::Graphics g (recorder);
            g.fillAll (panel);
            g.setColour (ink);
            g.setFont (juce::Font (20.0f, juce::Font::bold));
            g.drawText ("TITLE", 10, 0, 180, 40, juce::Justification::centredLeft);
            c.over (g);
        }
        std::set<size_t> hidden;
        for (const auto& cover : coveredGlyphs (recorder))
            if (cover.glyph < 5)
                hidden.insert (cover.glyph);
        EXPECT_EQ (! hidden.empty(), c.covered) << c.what << ": " << hidden.size() << " letters of TITLE";
    }
}

TEST (FullViewWalk, NoLabelIsCutShort)
{
    walkShown ([] (FullView&, const std::vector<juce::Component*>& all, juce::StringArray& found) {
        findCutLabels (all, found);
    }, {});
}

// The cover walk above weighs only what is painted after a text and counts a
// letter once a third of its ink is gone: a value box's edge on a caption's
// top, a knob's ring through a word's last letter or a caption written over
// another component's curve never reached it. This one weighs each component
// against the texts of the others, both ways and to the touch. Texts inside a
// cached picture, and shapes a component draws among its own texts (a lamp
// under a switch's text, a thumb through a bar's caption), are for each
// editor's own tests.
TEST (FullViewWalk, NoComponentIsLaidOverAnothersText)
{
    walkShown ([] (FullView& view, const std::vector<juce::Component*>& all,
                   juce::StringArray& found) { findTextsTouchedByOthers (view, all, found); },
               {});
}

TEST (FullViewWalk, ATextIsTouchedWhereAnothersPaintingHasAnEdgeAtIt)
{
    // A caption on a panel, and a component beside, over or under it: a
    // knob's ring, a value box's outline, a panel's own ground.
    struct Painted : juce::Component
    {
        std::function<void (juce::Graphics&)> draw;
        void paint (juce::Graphics& g) override { draw (g); }
    };
    struct Case
    {
        const char* what;
        juce::Rectangle<int> bounds;
        std::function<void (juce::Graphics&, juce::Rectangle<float>)> draw;
        bool underCaption, touches;
    };
    const auto ring = [] (juce::Graphics& g, juce::Rectangle<float> r) {
        g.setColour (juce::Colour (0xffff2e93));
        g.drawEllipse (r.reduced (2.0f), 3.0f);
    };
    const auto box = [] (juce::Graphics& g, juce::Rectangle<float> r) {
        g.setColour (juce::Colour (0xff101010));
        g.fillRect (r);
        g.setColour (juce::Colour (0xff909090));
        g.drawRect (r, 1.0f);
    };
    const auto ground = [] (juce::Graphics& g, juce::Rectangle<float>) { g.fillAll (juce::Colour (0xff30303a)); };
    const auto framed = [] (juce::Graphics& g, juce::Rectangle<float> r) {
        g.fillAll (juce::Colour (0xff30303a));
        g.setColour (juce::Colour (0xffd0d0d0));
        g.drawHorizontalLine ((int) r.getCentreY(), 0.0f, r.getWidth());
    };
    const Case cases[] = {
        { "a knob beside the caption", { 95, 0, 40, 40 }, ring, false, false },
        { "a knob whose ring runs into the caption", { 70, 0, 40, 40 }, ring, false, true },
        { "a value box on the caption's top", { 10, 0, 100, 14 }, box, false, true },
        { "a value box a few pixels above", { 10, 0, 100, 10 }, box, false, false },
        { "a knob with its own text over its ring",
          { 95, 0, 100, 40 },
          [ring] (juce::Graphics& g, juce::Rectangle<float> r) {
              ring (g, r.withWidth (40.0f));
              g.setColour (juce::Colours::white);
              g.drawText ("OWN", r, juce::Justification::centredLeft);
          },
          false, false },
        { "a panel behind the caption", { 0, 0, 200, 40 }, ground, true, false },
        { "a panel whose rule runs through the caption", { 0, 0, 200, 40 }, framed, true, true },
    };
    for (const auto& c : cases)
    {
        juce::Component root;
        Painted other;
        juce::Label caption ({}, "CAPTION");
        root.setBounds (0, 0, 200, 40);
        root.setVisible (true);
        caption.setFont (juce::Font (16.0f, juce::Font::bold));
        caption.setColour (juce::Label::textColourId, juce::Colours::white);
        caption.setBorderSize ({});
        caption.setBounds (12, 10, 120, 20);
        other.setBounds (c.bounds);
        other.draw = [&c, &other] (juce::Graphics& g) { c.draw (g, other.getLocalBounds().toFloat()); };
        if (c.underCaption)
        {
            root.addAndMakeVisible (other);
            root.addAndMakeVisible (caption);
        }
        else
        {
            root.addAndMakeVisible (caption);
            root.addAndMakeVisible (other);
        }
        std::vector<juce::Component*> all;
        collect (root, root, all);
        juce::StringArray found;
        findTextsTouchedByOthers (root, all, found);
        EXPECT_EQ (! found.isEmpty(), c.touches) << c.what << ": " << found.joinIntoString ("; ");
        EXPECT_TRUE (caption.isVisible() && other.isVisible()) << c.what << ": the walk shows what it hid";
    }
}

//==============================================================================
// Texts cut short where they are drawn. The label walk above weighs a Label's
// text against its room; a text a component paints itself, a button's or a
// toggle's text, or one that the component's edge cuts, it does not see.
namespace
{
// Each glyph with where it lands, and whether the clip it is drawn in holds
// it whole, cuts it, or leaves it out: a text whose run of letters reaches
// past its clip is cut by an edge.
struct EdgeRecorder : GlyphRecorder
{
    struct Letter
    {
        juce::Rectangle<float> area; // in the picture, where it is drawn or would be
        int run = 0;
        bool shown = false, whole = false;
        bool acrossSides = false;    // it leaves the clip at a side, not at the top or bottom
        juce::Rectangle<float> clip; // in the picture
    };

    using GlyphRecorder::GlyphRecorder;

    void drawGlyph (int glyphNumber, const juce::AffineTransform& t) override
    {
        const size_t before = glyphs.size();
        GlyphRecorder::drawGlyph (glyphNumber, t);
        if (stack->clip == nullptr || ! stack->fillType.isColour() || stack->fillType.colour.getAlpha() == 0)
            return;
        juce::Path outline;
        const auto own = glyphOutline (stack->font, glyphNumber, t, outline);
        if (outline.isEmpty())
            return;
        const auto inOwn = outline.getBoundsTransformed (own);
        const auto clip = getClipBounds().toFloat();
        Letter letter;
        letter.area = glyphs.size() > before ? glyphs.back().area
                                             : outline.getBoundsTransformed (stack->transform.getTransformWith (own));
        letter.shown = glyphs.size() > before;
        // Antialiasing reaches a fraction of a pixel past the outline, and
        // one pixel of rounding either way is no cut.
        letter.whole = clip.expanded (1.0f).contains (inOwn);
        letter.acrossSides = inOwn.getX() < clip.getX() - 1.0f || inOwn.getRight() > clip.getRight() + 1.0f;
        letter.clip = clip.transformedBy (stack->transform.getTransformWith ({}));
        // The next letter of a text sits on the same baseline, after this one.
        const float baseline = t.getTranslationY(), height = stack->font.getHeight();
        const bool sameRun = ! letters.empty() && std::abs (baseline - lastBaseline) < 0.5f
                             && std::abs (height - lastHeight) < 0.01f && t.getTranslationX() >= lastX - 0.5f
                             && t.getTranslationX() - lastX < 2.0f * height;
        letter.run = sameRun ? letters.back().run : (letters.empty() ? 0 : letters.back().run + 1);
        lastBaseline = baseline;
        lastHeight = height;
        lastX = t.getTranslationX();
        letters.push_back (letter);
    }

    std::vector<Letter> letters;
    float lastBaseline = 0.0f, lastHeight = 0.0f, lastX = 0.0f;
};

// A scrolling view that shows its bar on that axis lets its edge cut what it
// holds: the rest is a scroll away. Pomerill's mixer scrolls and draws its
// bars itself, its strips sideways and its inserts and sends up and down.
bool scrollsThere (juce::Component& root, const std::vector<juce::Component*>& all, juce::Rectangle<float> shown,
                   bool acrossSides)
{
    using Mixer = brvl_pomerill::PomerillEditor::Mixer;
    for (auto* c : all)
    {
        if (! root.getLocalArea (c, c->getLocalBounds()).toFloat().intersects (shown))
            continue;
        if (auto* port = dynamic_cast<juce::Viewport*> (c))
        {
            if (acrossSides ? port->getHorizontalScrollBar().isVisible() : port->getVerticalScrollBar().isVisible())
                return true;
        }
        else if (auto* strips = dynamic_cast<Mixer::Strips*> (c))
        {
            if (acrossSides && strips->maxScroll() > 0.0f)
                return true;
        }
        else if (auto* slots = dynamic_cast<Mixer::Slots*> (c);
                 slots != nullptr && ! acrossSides && slots->maxScroll() > 0.0f)
            return true;
    }
    return false;
}

// The texts under `root` (`all` is its showing components) that are drawn
// shortened in their box, or that an edge cuts.
void findCutTexts (juce::Component& root, const std::vector<juce::Component*>& all, juce::StringArray& found)
{
    juce::Image picture (juce::Image::ARGB, juce::jmax (1, root.getWidth()), juce::jmax (1, root.getHeight()), true);
    EdgeRecorder recorder (picture);
    DrawnTextLog log;
    {
        juce::Graphics g (recorder);
        root.paintEntireComponent (g, true);
    }
    std::set<juce::String> seen;
    for (const auto& t : log.texts)
    {
        const auto box = t.area.getSmallestIntegerContainer().toString();
        if (cutShort (t))
        {
            if (const auto what = "\"" + t.text + "\" shown as \"" + shownCharacters (t) + "\" in " + box;
                seen.insert (what).second)
                found.add ("cut short: " + what);
        }
        // A picture the component draws ahead and then shows: its clip's
        // edges are the picture's own. What is drawn straight into the view
        // is weighed letter by letter below.
        else if (t.context != &recorder && cutByTheClip (t))
            if (const auto what = "\"" + t.text + "\" in " + box + ", its ink "
                                  + inkBounds (t).getSmallestIntegerContainer().toString() + " past the clip "
                                  + t.clip.getSmallestIntegerContainer().toString();
                seen.insert (what).second)
                found.add ("cut by an edge: " + what);
    }

    const auto& letters = recorder.letters;
    for (size_t i = 0; i < letters.size();)
    {
        size_t end = i;
        bool anyShown = false, cut = false, acrossSides = false;
        juce::Rectangle<float> shown, clip;
        for (; end < letters.size() && letters[end].run == letters[i].run; ++end)
        {
            const auto& l = letters[end];
            if (l.shown)
                shown = anyShown ? shown.getUnion (l.area) : l.area;
            anyShown = anyShown || l.shown;
            if (! l.whole)
            {
                clip = l.clip;
                cut = true;
                acrossSides = acrossSides || l.acrossSides;
            }
        }
        if (anyShown && cut && ! scrollsThere (root, all, shown, acrossSides))
            found.add ("cut by an edge: " + juce::String ((int) (end - i)) + " letters at "
                       + shown.getSmallestIntegerContainer().toString() + " past the clip "
                       + clip.getSmallestIntegerContainer().toString());
        i = end;
    }
}
} // namespace

TEST (FullViewWalk, NoTextIsCutShortOrByAnEdge)
{
    walkShown ([] (FullView& view, const std::vector<juce::Component*>& all,
                   juce::StringArray& found) { findCutTexts (view, all, found); },
               {});
}

// The example patches' cards as the canvas shows them, each painted alone:
// the label, cover and touch walks over their lent editors and their own
// controls.
TEST (FullViewWalk, TheExampleCardsShowTheirTextsWholeAndUncovered)
{
    walkExampleCards (
        [] (juce::Component& card, const std::vector<juce::Component*>& all, juce::StringArray& found) {
            findCutLabels (all, found);
            findCoveredTexts (card, all, found);
            findTextsTouchedByOthers (card, all, found);
        },
        {});
}

TEST (FullViewWalk, TheExampleCardsShowNoTextCutShortOrByAnEdge)
{
    walkExampleCards ([] (juce::Component& card, const std::vector<juce::Component*>& all,
                          juce::StringArray& found) { findCutTexts (card, all, found); },
                      {});
}

TEST (FullViewWalk, ACutTextIsSeenWhereverItIsDrawn)
{
    // A text in a box that JUCE shortens, one that the component's edge cuts
    // (drawn straight in or into a picture drawn ahead), and one in a view
    // that scrolls: only what the user cannot read whole, nor scroll to, is
    // cut.
    const juce::Font font (15.0f);
    const float wide = font.getStringWidthFloat ("Temperature");
    struct Painted : juce::Component
    {
        std::function<void (juce::Graphics&)> draw;
        void paint (juce::Graphics& g) override { draw (g); }
    };
    struct Case
    {
        const char* what;
        std::function<void (juce::Graphics&)> draw;
        const char* found; // the finding's first words, or nothing
    };
    const int boxWidth = (int) wide;
    const Case cases[] = {
        { "a text that fits its box",
          [] (juce::Graphics& g) { g.drawText ("Temperature", 10, 10, 200, 20, juce::Justification::left, true); },
          nullptr },
        { "a text shortened with an ellipsis",
          [boxWidth] (juce::Graphics& g) {
              g.drawText ("Temperature", 10, 10, boxWidth / 2, 20, juce::Justification::left, true);
          },
          "cut short" },
        { "a text whose last letters are dropped",
          [boxWidth] (juce::Graphics& g) {
              g.drawText ("Temperature", 10, 10, boxWidth * 3 / 4, 20, juce::Justification::centred, false);
          },
          "cut short" },
        { "a text squeezed into its box",
          [boxWidth] (juce::Graphics& g) {
              g.drawFittedText ("Temperature", 10, 10, boxWidth * 9 / 10, 20, juce::Justification::left, 1);
          },
          nullptr },
        { "a text that runs past the component's edge",
          [boxWidth] (juce::Graphics& g) {
              g.drawText ("Temperature", 200 - boxWidth / 2, 10, boxWidth + 4, 20, juce::Justification::left, false);
          },
          "cut by an edge" },
        { "a text drawn ahead into a picture that cuts it",
          [boxWidth] (juce::Graphics& g) {
              juce::Image ahead (juce::Image::ARGB, 200, 40, true);
              {
                  juce::Graphics into (ahead);
                  into.setColour (juce::Colours::white);
                  into.drawText ("Temperature", 200 - boxWidth / 2, 10, boxWidth + 4, 20, juce::Justification::left,
                                 false);
              }
              g.drawImageAt (ahead, 0, 0);
          },
          "cut by an edge" },
    };
    for (const auto& c : cases)
    {
        Painted painted;
        painted.setBounds (0, 0, 200, 40);
        painted.draw = [&c, font] (juce::Graphics& g) {
            g.setColour (juce::Colours::white);
            g.setFont (font);
            c.draw (g);
        };
        juce::StringArray found;
        findCutTexts (painted, { &painted }, found);
        expectFound (found, c.found, c.what);
    }

    // A label half out of a scrolling view: cut unless the view shows the
    // bar that scrolls to it.
    for (const bool bar : { true, false })
    {
        juce::Component root;
        juce::Viewport port;
        juce::Component content;
        juce::Label label ({}, "Temperature");
        root.setBounds (0, 0, 200, 100);
        root.setVisible (true);
        port.setBounds (0, 0, 200, 100);
        content.setSize (180, 300);
        label.setBounds (10, 90, 150, 20);
        content.addAndMakeVisible (label);
        port.setScrollBarsShown (bar, false, ! bar, false);
        port.setViewedComponent (&content, false);
        root.addAndMakeVisible (port);
        std::vector<juce::Component*> all;
        collect (root, root, all);
        juce::StringArray found;
        findCutTexts (root, all, found);
        EXPECT_EQ (found.size(), bar ? 0 : 1)
            << (bar ? "with" : "without") << " a bar: " << found.joinIntoString ("; ");
    }
}

//==============================================================================
// A component's own marks across its own texts: a grid line through its
// label, a value bar across its caption, a handle on its time label, one of
// its texts drawn on another. The walks above weigh one component's painting
// against another's letters; these are drawn by the component that draws the
// text. Each component is painted alone, its children left out.
namespace
{
// Lumaro's editor paints its texts once into pictures, each widget's and
// the frame's background, and lays those down as it paints: a picture is
// known by its pixels, and its texts by painting it again.
struct LumaroPictures
{
    explicit LumaroPictures (const std::vector<juce::Component*>& all)
    {
        for (auto* c : all)
            if (auto* widget = dynamic_cast<brvl_lumaro::OpenGlImageComponent*> (c))
                widgets.push_back (widget);
            else if (auto* frame = dynamic_cast<brvl_lumaro::FullInterface*> (c))
                frames.push_back (frame);
    }

    const PictureTexts* find (const juce::Image& picture)
    {
        const auto* data = picture.getPixelData();
        if (auto it = known.find (data); it != known.end())
            return it->second ? &*it->second : nullptr;
        known[data] = std::nullopt; // a picture painted inside itself knows no texts
        std::optional<PictureTexts> texts;
        for (auto* widget : widgets)
            if (widget->getImage().getDrawnImage().getPixelData() == data)
            {
                const float scale =
                    (float) picture.getWidth() / (float) juce::jmax (1, widget->getTarget()->getWidth());
                texts = textsPaintedInto (picture, [widget, scale] (juce::Graphics& g) {
                    g.addTransform (juce::AffineTransform::scale (scale));
                    widget->paintToImage (g);
                });
                break;
            }
        for (auto* frame : frames)
            if (! texts && frame->getBackgroundImage().getPixelData() == data)
                texts = textsPaintedInto (picture, [frame] (juce::Graphics& g) {
                    g.addTransform (juce::AffineTransform::scale (frame->getBackgroundScale()));
                    frame->paintBackground (g);
                });
        known[data] = std::move (texts);
        return known[data] ? &*known[data] : nullptr;
    }

    std::vector<brvl_lumaro::OpenGlImageComponent*> widgets;
    std::vector<brvl_lumaro::FullInterface*> frames;
    std::map<const juce::ImagePixelData*, std::optional<PictureTexts>> known;
};

void findOwnMarksOnOwnTexts (juce::Component& root, const std::vector<juce::Component*>& all, juce::StringArray& found)
{
    std::vector<juce::Component*> painters { &root };
    painters.insert (painters.end(), all.begin(), all.end());
    LumaroPictures pictures (painters);
    KnownPictures known ([&pictures] (const juce::Image& picture) { return pictures.find (picture); });
    for (auto* c : painters)
        if (c->getWidth() > 0 && c->getHeight() > 0)
            for (const auto& what : ownMarksOnOwnTexts (*c))
                found.add (describe (*c) + ": " + what);
}
} // namespace

TEST (FullViewWalk, NoComponentsOwnMarkLiesAcrossItsOwnText)
{
    walkShown ([] (FullView& view, const std::vector<juce::Component*>& all,
                   juce::StringArray& found) { findOwnMarksOnOwnTexts (view, all, found); },
               {});
}

TEST (FullViewWalk, TheExampleCardsShowNoOwnMarkAcrossTheirOwnTexts)
{
    walkExampleCards ([] (juce::Component& card, const std::vector<juce::Component*>& all,
                          juce::StringArray& found) { findOwnMarksOnOwnTexts (card, all, found); },
                      {});
}

TEST (FullViewWalk, AComponentsOwnMarkIsSeenWhereItLiesAcrossItsOwnText)
{
    // A caption a component draws on its dark ground, then its own marks
    // about it: only what lies across the letters, and shows, counts.
    struct Painted : juce::Component
    {
        std::function<void (juce::Graphics&)> draw;
        void paint (juce::Graphics& g) override { draw (g); }
    };
    const auto ground = juce::Colour (0xff20242a), ink = juce::Colour (0xffe8ecf0), mark = juce::Colour (0xffe0a95a);
    const juce::Font font (15.0f);
    const juce::Rectangle<float> caption (20.0f, 10.0f, 100.0f, 20.0f);
    auto text = [font, ink, caption] (juce::Graphics& g) {
        g.setFont (font);
        g.setColour (ink);
        g.drawText ("Level dB", caption, juce::Justification::centredLeft, false);
    };
    juce::GlyphArrangement laidOut;
    laidOut.addLineOfText (font, "Level dB", 0.0f, 0.0f);
    laidOut.justifyGlyphs (0, laidOut.getNumGlyphs(), caption.getX(), caption.getY(), caption.getWidth(),
                           caption.getHeight(), juce::Justification::centredLeft);
    juce::Path outline;
    laidOut.createPath (outline);
    const auto letters = outline.getBounds();
    struct Case
    {
        const char* what;
        std::function<void (juce::Graphics&)> before, after;
        const char* found; // the finding's first word, or nothing
    };
    const Case cases[] = {
        { "nothing but the ground", {}, {}, nullptr },
        { "a grid line through the label",
          [mark] (juce::Graphics& g) {
              g.setColour (mark.withAlpha (0.5f));
              g.fillRect (60.0f, 0.0f, 1.0f, 40.0f);
          },
          {},
          "fill" },
        { "a stroke drawn over the label",
          {},
          [mark] (juce::Graphics& g) {
              g.setColour (mark);
              g.drawLine (10.0f, 22.0f, 150.0f, 18.0f, 1.5f);
          },
          "fill" },
        { "a value bar whose end lies across the caption",
          [mark] (juce::Graphics& g) {
              g.setColour (mark.withAlpha (0.6f));
              g.fillRect (0.0f, 0.0f, 44.0f, 40.0f);
          },
          {},
          "fill" },
        { "a handle on the caption",
          {},
          [mark, letters] (juce::Graphics& g) {
              g.setColour (mark);
              g.fillEllipse (letters.getRight() - 8.0f, 14.0f, 12.0f, 12.0f);
          },
          "fill" },
        { "a line showing through a see-through handle",
          [mark] (juce::Graphics& g) {
              g.setColour (mark);
              g.fillRect (0.0f, 19.0f, 200.0f, 2.0f);
          },
          [] (juce::Graphics& g) {
              g.setColour (juce::Colour (0xffd8dce3).withAlpha ((juce::uint8) 191));
              g.fillEllipse (14.0f, 2.0f, 90.0f, 36.0f);
          },
          "fill" },
        { "a picture of a curve under the caption",
          [mark] (juce::Graphics& g) {
              juce::Image curve (juce::Image::ARGB, 200, 40, true);
              {
                  juce::Graphics into (curve);
                  into.setColour (mark);
                  into.drawLine (0.0f, 30.0f, 200.0f, 8.0f, 2.0f);
              }
              g.drawImageAt (curve, 0, 0);
          },
          {},
          "picture" },
        { "another text drawn on the label",
          {},
          [font] (juce::Graphics& g) {
              g.setFont (font);
              g.setColour (juce::Colours::white);
              g.drawText ("0.50", 40, 12, 60, 20, juce::Justification::centredLeft, false);
          },
          "\"0.50\"" },
        { "a panel behind the label",
          [] (juce::Graphics& g) {
              g.setColour (juce::Colour (0xff303844));
              g.fillRoundedRectangle (10.0f, 4.0f, 160.0f, 32.0f, 4.0f);
          },
          {},
          nullptr },
        { "a box round the label a pixel clear",
          [letters] (juce::Graphics& g) {
              g.setColour (juce::Colour (0xff909090));
              g.drawRect (letters.expanded (3.0f).getSmallestIntegerContainer(), 1);
          },
          {},
          nullptr },
        { "a grid line a pixel past the label's end",
          [mark, letters] (juce::Graphics& g) {
              g.setColour (mark);
              g.fillRect (std::ceil (letters.getRight()) + 1.0f, 0.0f, 1.0f, 40.0f);
          },
          {},
          nullptr },
        { "a line a later panel hides",
          [mark] (juce::Graphics& g) {
              g.setColour (mark);
              g.fillRect (0.0f, 20.0f, 200.0f, 1.0f);
              g.setColour (juce::Colour (0xff303844));
              g.fillRect (15.0f, 6.0f, 120.0f, 28.0f);
          },
          {},
          nullptr },
        { "the label's shadow a pixel aside",
          [font] (juce::Graphics& g) {
              g.setFont (font);
              g.setColour (juce::Colours::black);
              g.drawText ("Level dB", juce::Rectangle<float> (21.0f, 11.0f, 100.0f, 20.0f),
                          juce::Justification::centredLeft, false);
          },
          {},
          nullptr },
        { "a display's scan lines laid faintly over it",
          {},
          [] (juce::Graphics& g) {
              g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 41));
              for (int y = 0; y < 40; y += 3)
                  g.fillRect (0, y, 200, 1);
          },
          nullptr },
        { "a glass picture laid over it",
          {},
          [] (juce::Graphics& g) {
              juce::Image glass (juce::Image::ARGB, 200, 40, true);
              {
                  juce::Graphics into (glass);
                  into.setColour (juce::Colours::white.withAlpha (0.3f));
                  for (int y = 0; y < 40; y += 2)
                      into.fillRect (0, y, 200, 1);
              }
              g.drawImageAt (glass, 0, 0);
          },
          nullptr },
    };
    for (const auto& c : cases)
    {
        Painted painted;
        painted.setBounds (0, 0, 200, 40);
        painted.draw = [&] (juce::Graphics& g) {
            g.fillAll (ground);
            if (c.before)
                c.before (g);
            text (g);
            if (c.after)
                c.after (g);
        };
        expectFound (ownMarksOnOwnTexts (painted), c.found, c.what);
    }

    // The panel's grid line under a caption it holds, and the same caption
    // in a value box that hides the line.
    for (const bool boxed : { false, true })
    {
        Painted panel;
        juce::Label label ({}, "Level dB");
        panel.setBounds (0, 0, 200, 40);
        panel.draw = [ground, mark] (juce::Graphics& g) {
            g.fillAll (ground);
            g.setColour (mark);
            g.fillRect (60.0f, 0.0f, 1.0f, 40.0f);
        };
        label.setFont (font);
        label.setColour (juce::Label::textColourId, ink);
        if (boxed)
            label.setColour (juce::Label::backgroundColourId, juce::Colour (0xff303844));
        label.setBounds (20, 10, 100, 20);
        panel.addAndMakeVisible (label);
        expectFound (ownMarksOnOwnTexts (panel), boxed ? nullptr : "fill", boxed ? "in a box" : "on the panel");
    }
}

// What a component shows is weighed as JUCE shows it: a child painted
// see-through keeps its place, a child at no strength shows nothing, a text
// a later panel covers is not seen, a picture's faint grain is a texture,
// and the texts a known picture holds are weighed where it lays them down.
TEST (FullViewWalk, AComponentsOwnMarksAreWeighedAsTheScreenShowsThem)
{
    struct Painted : juce::Component
    {
        std::function<void (juce::Graphics&)> draw;
        void paint (juce::Graphics& g) override
        {
            if (draw)
                draw (g);
        }
    };
    const auto ground = juce::Colour (0xff20242a), ink = juce::Colour (0xffe8ecf0), mark = juce::Colour (0xffe0a95a);
    const juce::Font font (15.0f);
    auto caption = [font, ink] (const juce::String& text, juce::Rectangle<float> box) {
        return [font, ink, text, box] (juce::Graphics& g) {
            g.setFont (font);
            g.setColour (ink);
            g.drawText (text, box, juce::Justification::centredLeft, false);
        };
    };
    // A panel with its title top left, a frame over it and a control in the
    // frame further down, captioned at its own top left like the title.
    struct Tree
    {
        Painted panel, frame, control;
    };
    auto makeTree = [&] (Tree& t) {
        t.panel.setBounds (0, 0, 240, 120);
        t.panel.draw = [ground, title = caption ("EFFECTS", { 6.0f, 4.0f, 100.0f, 20.0f })] (juce::Graphics& g) {
            g.fillAll (ground);
            title (g);
        };
        t.frame.setBounds (0, 0, 240, 120);
        t.control.setBounds (120, 70, 100, 40);
        t.control.draw = caption ("Attack", { 6.0f, 4.0f, 80.0f, 20.0f });
        t.panel.addAndMakeVisible (t.frame);
        t.frame.addAndMakeVisible (t.control);
    };

    {
        // Dimmed: JUCE paints it into a layer of its own, in the layer's
        // pixels; its caption stays where it shows, not on the title.
        Tree t;
        makeTree (t);
        t.control.setAlpha (0.5f);
        expectFound (ownMarksOnOwnTexts (t.panel), nullptr, "a see-through control further down");
    }
    {
        // At no strength the frame shows nothing: a line of the panel's
        // across the frame's caption is across nothing.
        Tree t;
        makeTree (t);
        t.frame.setAlpha (0.0f);
        t.frame.draw = caption ("Release", { 10.0f, 50.0f, 100.0f, 20.0f });
        t.panel.draw = [ground, mark] (juce::Graphics& g) {
            g.fillAll (ground);
            g.setColour (mark);
            g.fillRect (30.0f, 40.0f, 1.0f, 40.0f);
        };
        expectFound (ownMarksOnOwnTexts (t.panel), nullptr, "a line across the text of a frame at no strength");
        t.frame.setAlpha (1.0f);
        expectFound (ownMarksOnOwnTexts (t.panel), "fill", "a line across the text of a frame that shows");
    }
    for (const auto panelAlpha : { 1.0f, 0.5f })
    {
        // A view's own caption under the panel that stands for the view,
        // with that panel's caption on it.
        Tree t;
        makeTree (t);
        t.frame.draw = [ground, panelAlpha,
                        voices = caption ("Voices", { 6.0f, 4.0f, 80.0f, 20.0f })] (juce::Graphics& g) {
            g.setColour (ground.brighter (0.3f).withAlpha (panelAlpha));
            g.fillRect (0, 0, 240, 120);
            voices (g);
        };
        t.panel.draw = [ground, mode = caption ("Voice Mode", { 6.0f, 4.0f, 100.0f, 20.0f })] (juce::Graphics& g) {
            g.fillAll (ground);
            mode (g);
        };
        t.frame.removeChildComponent (&t.control);
        expectFound (ownMarksOnOwnTexts (t.panel), panelAlpha < 1.0f ? "\"Voices\"" : nullptr,
                     panelAlpha < 1.0f ? "a text on one a see-through panel lets show" : "a text on one a panel hides");
    }

    // A picture under a caption: a grain of rows a few shades apart is a
    // brushed panel, a line through it is a line.
    for (const int step : { 40, 120 })
    {
        const auto shade = [&ground, step] (juce::uint8 c) { return (juce::uint8) (c + step); };
        const juce::Colour lighter (shade (ground.getRed()), shade (ground.getGreen()), shade (ground.getBlue()));
        juce::Image picture (juce::Image::ARGB, 200, 40, false);
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 200; ++x)
                picture.setPixelAt (x, y, y % 3 == 0 ? lighter : ground);
        Painted painted;
        painted.setBounds (0, 0, 200, 40);
        painted.draw = [&picture, text = caption ("Level dB", { 20.0f, 10.0f, 100.0f, 20.0f })] (juce::Graphics& g) {
            g.drawImageAt (picture, 0, 0);
            text (g);
        };
        expectFound (ownMarksOnOwnTexts (painted), step < 51 ? nullptr : "picture",
                     step < 51 ? "a brushed grain under the caption" : "lines of a picture through the caption");
    }

    // A view that keeps its caption as a picture, laid down in one colour
    // as such views do, and draws its line after it.
    juce::Image held (juce::Image::ARGB, 120, 30, true);
    {
        juce::Graphics g (held);
        caption ("Time", { 4.0f, 4.0f, 100.0f, 20.0f }) (g);
    }
    const auto texts = textsPaintedInto (held, caption ("Time", { 4.0f, 4.0f, 100.0f, 20.0f }));
    ASSERT_FALSE (texts.glyphs.empty());
    KnownPictures known ([&held, &texts] (const juce::Image& picture) {
        return picture.getPixelData() == held.getPixelData() ? &texts : nullptr;
    });
    for (const bool line : { false, true })
    {
        Painted view;
        view.setBounds (0, 0, 200, 60);
        view.draw = [&, line] (juce::Graphics& g) {
            g.fillAll (ground);
            g.setColour (ink);
            g.drawImageAt (held, 30, 15, true);
            if (line)
            {
                g.setColour (mark);
                g.drawLine (20.0f, 45.0f, 120.0f, 15.0f, 1.5f);
            }
        };
        expectFound (ownMarksOnOwnTexts (view), line ? "fill" : nullptr,
                     line ? "a line across a picture's caption" : "a picture's caption alone");
    }
}

//==============================================================================
// Controls that vanish into their ground: a knob's ring, a slider's track or
// thumb, a check box's box drawn so close to what lies behind that only a
// loose dot, or nothing, is left to see.
namespace
{
// A control's share of contrast with its ground below which its ring,
// outline or thumb is lost in it.
constexpr double controlContrast = 1.5;

bool isStateControl (const juce::Component& c)
{
    return dynamic_cast<const juce::Slider*> (&c) != nullptr || dynamic_cast<const juce::ToggleButton*> (&c) != nullptr;
}

// One fill of a control, weighed against the ground it lies on.
struct WeighedPart
{
    juce::Rectangle<int> box;              // its own pixels' bounds, in the root
    int pixels = 0, overOwn = 0;           // its pixels, and those laid over the control's own earlier painting
    double ratio = 21.0, distance = 100.0; // medians over its pixels
    juce::Colour colour, ground;           // as drawn, and what lies behind, at one of its pixels

    // A body or a box filled over most of its bounds, not a ring, a track or
    // an outline.
    bool filled() const
    {
        return juce::jmin (box.getWidth(), box.getHeight()) >= 12
               && (double) pixels >= 0.5 * box.getWidth() * box.getHeight();
    }
    // Told apart from its ground by lightness (a filled body is seen at less
    // than a thin ring), or by hue where the lightness is alike.
    bool reads() const { return ratio >= (filled() ? filledContrast : controlContrast) || distance >= controlDistance; }
    static constexpr double filledContrast = 1.15, controlDistance = 20.0;
};

// The parts `c` (under `root`) is painted of: each fill's pixels that stay
// its own in the finished picture, against the picture without `c`.
std::vector<WeighedPart> weighParts (juce::Component& root, juce::Component& c)
{
    const auto shown = root.getLocalArea (&c, c.getLocalBounds()).getIntersection (root.getLocalBounds());
    if (shown.getWidth() < 4 || shown.getHeight() < 4)
        return {};
    const auto ground = pictureWithout (root, shown, { &c });
    auto picture = ground.createCopy();
    PartRecorder recorder (picture, shown);
    {
        juce::Graphics g (recorder);
        g.reduceClipRegion (shown);
        // From the control's own coordinates to the root's, through every
        // parent's place and transform.
        juce::AffineTransform t;
        for (auto* p = &c; p != nullptr && p != &root; p = p->getParentComponent())
            t = t.followedBy (juce::AffineTransform::translation ((float) p->getX(), (float) p->getY()))
                    .followedBy (p->getTransform());
        g.addTransform (t);
        c.paint (g);
    }
    const auto& a = recorder.area;
    std::vector<WeighedPart> parts (recorder.parts.size());
    std::vector<std::vector<double>> ratios (parts.size()), distances (parts.size());
    const juce::Image::BitmapData finished (picture, a.getX(), a.getY(), a.getWidth(), a.getHeight());
    const juce::Image::BitmapData behind (ground, a.getX(), a.getY(), a.getWidth(), a.getHeight());
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const int k = recorder.owner[(size_t) (y * a.getWidth() + x)];
            if (k < 0)
                continue;
            const auto back = behind.getPixelColour (x, y).withAlpha ((juce::uint8) 255);
            const auto& fill = recorder.parts[(size_t) k].colour;
            // A fill of one colour is weighed by that colour laid over what it
            // was drawn on, not by the blend of its antialiased edge.
            const auto below =
                juce::Colour (recorder.under[(size_t) (y * a.getWidth() + x)]).withAlpha ((juce::uint8) 255);
            const auto drawn =
                fill ? below.overlaidWith (*fill) : finished.getPixelColour (x, y).withAlpha ((juce::uint8) 255);
            auto& part = parts[(size_t) k];
            part.overOwn += colourDistance (below, back) >= 5.0 ? 1 : 0;
            ratios[(size_t) k].push_back (contrast (drawn, back));
            distances[(size_t) k].push_back (colourDistance (drawn, back));
            const juce::Rectangle<int> px (a.getX() + x, a.getY() + y, 1, 1);
            part.box = part.pixels++ == 0 ? px : part.box.getUnion (px);
            part.colour = drawn;
            part.ground = back;
        }
    auto median = [] (std::vector<double>& v) {
        std::nth_element (v.begin(), v.begin() + (long) v.size() / 2, v.end());
        return v[v.size() / 2];
    };
    std::vector<WeighedPart> out;
    for (size_t k = 0; k < parts.size(); ++k)
        if (parts[k].pixels > 0)
        {
            parts[k].ratio = median (ratios[k]);
            parts[k].distance = median (distances[k]);
            out.push_back (parts[k]);
        }
    return out;
}

// What of `c` vanishes into its ground, or nothing. The parts that read must
// show the control's shape: spanning most of what it paints, not a lone dot
// inside a ring or on a track that cannot be seen, nor nothing at all, as
// of a box drawn in its ground's colours. A part in its ground's own colour
// laid over the control's own painting and reaching past what reads (a
// thumb wider than its track) is a hole where the control should be.
juce::String fadingPart (juce::Component& root, juce::Component& c)
{
    const auto parts = weighParts (root, c);
    if (parts.empty())
        return {};
    // A part of a few pixels is a glint, a corner or one tooth of a knurled
    // rim: it may read with the others, but alone it gives no shape.
    auto sizeable = [] (const WeighedPart& p) { return p.pixels >= 12; };
    juce::Rectangle<int> readable, painted;
    bool anyReadable = false, anyPainted = false;
    for (const auto& p : parts)
    {
        if (sizeable (p))
        {
            painted = anyPainted ? painted.getUnion (p.box) : p.box;
            anyPainted = true;
        }
        if (p.reads())
        {
            readable = anyReadable ? readable.getUnion (p.box) : p.box;
            anyReadable = true;
        }
    }
    auto describePart = [] (const WeighedPart& p) {
        return "a part in " + p.colour.toDisplayString (false) + " at " + p.box.toString() + " reads "
               + juce::String (p.ratio, 2) + ":1, " + juce::String (p.distance, 1) + " apart, against "
               + p.ground.toDisplayString (false);
    };
    const WeighedPart* faintest = nullptr;
    for (const auto& p : parts)
        if (sizeable (p) && ! p.reads()
            && (faintest == nullptr
                || p.box.getWidth() * p.box.getHeight() > faintest->box.getWidth() * faintest->box.getHeight()))
            faintest = &p;
    if (faintest == nullptr)
        return {};
    if (! anyReadable || readable.getWidth() * readable.getHeight() * 10 < painted.getWidth() * painted.getHeight() * 3)
        return "what reads (" + (anyReadable ? readable.toString() : juce::String ("nothing"))
               + ") is a dot in what it paints (" + painted.toString() + "); " + describePart (*faintest);
    for (const auto& p : parts)
        if (sizeable (p) && ! p.reads() && p.ratio < 1.1 && p.distance < 5.0 && p.overOwn * 4 >= p.pixels
            && ! readable.expanded (1).contains (p.box))
            return "in its ground's own colour past what reads (" + readable.toString() + "): " + describePart (p);
    return {};
}

void findFadingControls (juce::Component& root, const std::vector<juce::Component*>& all, juce::StringArray& found)
{
    for (auto* c : all)
        if (isStateControl (*c) && ! insideControl (*c, root))
            if (const auto fault = fadingPart (root, *c); fault.isNotEmpty())
                found.add (fault + ": " + describe (*c));
}
} // namespace

TEST (FullViewWalk, NoControlVanishesIntoItsGround)
{
    walkShown ([] (FullView& view, const std::vector<juce::Component*>& all,
                   juce::StringArray& found) { findFadingControls (view, all, found); },
               {});
}

TEST (FullViewWalk, AControlVanishesWhereOnlyADotOrNothingOfItReads)
{
    // A knob on a panel drawn of a ring, a body and a dot; a track with its
    // thumb; a check box's outline. Only where what reads leaves out the
    // control's shape, or a thumb is a hole in its track, does it vanish.
    const auto panel = juce::Colour (0xff1a1a1a);
    struct Drawn
    {
        juce::Rectangle<float> shape;
        juce::Colour colour;
        enum Kind
        {
            ring,
            disc,
            bar
        } kind;
    };
    struct Case
    {
        const char* what;
        std::vector<Drawn> parts;
        bool toggle;
        const char* found; // the finding's first words, or nothing
    };
    const juce::Rectangle<float> knob (10, 10, 60, 60), dot (14, 50, 12, 12), track (10, 36, 120, 8),
        thumb (60, 28, 24, 24);
    const auto faint = juce::Colour (0xff263238), clear = juce::Colour (0xff8a9499), white = juce::Colours::white;
    const Case cases[] = {
        { "a ring that reads round a dot",
          { { knob, clear, Drawn::ring }, { dot, white, Drawn::disc } },
          false,
          nullptr },
        { "a faint ring round a lone dot",
          { { knob, faint, Drawn::ring }, { dot, white, Drawn::disc } },
          false,
          "what reads" },
        { "a faint body within a ring that reads",
          { { knob.reduced (6), juce::Colour (0xff222222), Drawn::disc }, { knob, clear, Drawn::ring } },
          false,
          nullptr },
        { "a box drawn near its ground's colour",
          { { knob.reduced (20), faint, Drawn::ring } },
          true,
          "what reads (nothing)" },
        { "a thumb in the ground's own colour, wider than its track",
          { { track, clear, Drawn::bar }, { thumb, panel, Drawn::disc } },
          false,
          "in its ground's own colour" },
        { "a thumb of another hue as light as the ground",
          { { track, clear, Drawn::bar }, { thumb, juce::Colour (0xff2a1010), Drawn::disc } },
          false,
          nullptr },
    };
    auto paintParts = [] (juce::Graphics& g, const std::vector<Drawn>& parts) {
        for (const auto& p : parts)
        {
            g.setColour (p.colour);
            if (p.kind == Drawn::ring)
                g.drawEllipse (p.shape.reduced (2.0f), 3.0f);
            else if (p.kind == Drawn::disc)
                g.fillEllipse (p.shape);
            else
                g.fillRoundedRectangle (p.shape, 3.0f);
        }
    };
    struct Knob : juce::Slider
    {
        std::function<void (juce::Graphics&)> draw;
        void paint (juce::Graphics& g) override { draw (g); }
    };
    struct Box : juce::ToggleButton
    {
        std::function<void (juce::Graphics&)> draw;
        void paintButton (juce::Graphics& g, bool, bool) override { draw (g); }
    };
    struct Panel : juce::Component
    {
        juce::Colour colour;
        void paint (juce::Graphics& g) override { g.fillAll (colour); }
    };
    for (const auto& c : cases)
    {
        Panel root;
        root.colour = panel;
        root.setBounds (0, 0, 200, 100);
        root.setVisible (true);
        Knob knobControl;
        Box boxControl;
        juce::Component& control = c.toggle ? (juce::Component&) boxControl : (juce::Component&) knobControl;
        knobControl.draw = boxControl.draw = [&] (juce::Graphics& g) { paintParts (g, c.parts); };
        control.setBounds (20, 0, 150, 90);
        root.addAndMakeVisible (control);
        std::vector<juce::Component*> all;
        collect (root, root, all);
        juce::StringArray found;
        findFadingControls (root, all, found);
        expectFound (found, c.found, c.what);
    }
}

TEST (FullViewWalk, TheExampleCardsShowNoControlVanishingIntoItsGround)
{
    walkExampleCards ([] (juce::Component& card, const std::vector<juce::Component*>& all,
                          juce::StringArray& found) { findFadingControls (card, all, found); },
                      {});
}
