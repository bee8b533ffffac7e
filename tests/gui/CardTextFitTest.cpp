// Every list on a card shows its selected text and every value box its text,
// whole, for every module type of the catalogue in each card style. What is
// checked is what the controls really draw: the glyphs that reach the
// graphics context, their font and their place against the list's arrow.

#include "CanvasTestSupport.h"
#include "canvas/CardLooks.h"
#include "engine/ModuleRegistry.h"
#include "lookandfeel/LookAndFeels.h"

using namespace brimvale::test;

namespace
{
using Style = brimvale::cardlooks::Style;

// A software renderer that also keeps every glyph it is asked to draw (with
// the font and position) and the bounds of every path it fills.
class RecordingContext : public juce::LowLevelGraphicsSoftwareRenderer
{
public:
    struct Glyph
    {
        int number;
        juce::Font font;
        float x;
    };

    explicit RecordingContext (const juce::Image& image) : juce::LowLevelGraphicsSoftwareRenderer (image) {}

    void drawGlyph (int glyphNumber, const juce::AffineTransform& t) override
    {
        glyphs.push_back ({ glyphNumber, getFont(), t.getTranslationX() });
        juce::LowLevelGraphicsSoftwareRenderer::drawGlyph (glyphNumber, t);
    }

    void fillPath (const juce::Path& path, const juce::AffineTransform& t) override
    {
        paths.push_back (path.getBoundsTransformed (t));
        juce::LowLevelGraphicsSoftwareRenderer::fillPath (path, t);
    }

    std::vector<Glyph> glyphs;
    std::vector<juce::Rectangle<float>> paths;
};

juce::Label* childLabel (juce::Component& c)
{
    for (auto* child : c.getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child))
            return label;
    return nullptr;
}

// The smallest text we count as readable, and the most a text may be squeezed.
constexpr float smallestReadableFont = 7.0f;
constexpr float mostSqueeze = 0.5f;

// Why `label`'s text does not show whole inside `room` (label coordinates),
// or empty when it does.
juce::String whyNotWhole (juce::Label& label, juce::Range<float> room)
{
    const auto text = label.getText().trim();
    if (text.isEmpty())
        return {};
    juce::Image image (juce::Image::ARGB, juce::jmax (1, label.getWidth()), juce::jmax (1, label.getHeight()), true);
    RecordingContext context (image);
    {
        juce::Graphics g (context);
        label.paintEntireComponent (g, true);
    }

    const auto& drawn = context.glyphs;
    if (drawn.empty())
        return "\"" + text + "\" drew nothing";

    juce::Array<int> numbers;
    juce::Array<float> offsets;
    drawn.front().font.getGlyphPositions (text, numbers, offsets);
    std::vector<int> wanted;
    if (numbers.size() == text.length())
        for (int i = 0; i < numbers.size(); ++i)
            if (! juce::CharacterFunctions::isWhitespace (text[i]))
                wanted.push_back (numbers[i]);
    if (wanted.empty() || drawn.size() % wanted.size() != 0)
        return "\"" + text + "\" drew " + juce::String ((int) drawn.size()) + " glyphs for "
               + juce::String ((int) wanted.size());

    // A glowing text is drawn more than once; every copy must be the whole text.
    for (size_t i = 0; i < drawn.size(); ++i)
        if (drawn[i].number != wanted[i % wanted.size()])
            return "\"" + text + "\" was cut short (glyph " + juce::String ((int) i) + ")";

    for (size_t start = 0; start < drawn.size(); start += wanted.size())
    {
        const auto& first = drawn[start];
        const auto& last = drawn[start + wanted.size() - 1];
        const float scale = first.font.getHorizontalScale();
        if (first.font.getHeight() < smallestReadableFont || scale < mostSqueeze)
            return "\"" + text + "\" drawn at " + juce::String (first.font.getHeight(), 1) + " px, squeezed to "
                   + juce::String (scale, 2);
        const auto lastChar = text.trimEnd().getLastCharacter();
        const float right = last.x + last.font.getStringWidthFloat (juce::String::charToString (lastChar));
        if (first.x < room.getStart() - 0.5f || right > room.getEnd() + 0.5f)
            return "\"" + text + "\" spans " + juce::String (first.x, 1) + " .. " + juce::String (right, 1)
                   + " outside " + juce::String (room.getStart(), 1) + " .. " + juce::String (room.getEnd(), 1);
    }
    return {};
}

// Why the list's selected text does not show whole left of its arrow.
juce::String listProblem (juce::ComboBox& box)
{
    auto* label = childLabel (box);
    if (label == nullptr)
        return "no text label";
    juce::Image image (juce::Image::ARGB, juce::jmax (1, box.getWidth()), juce::jmax (1, box.getHeight()), true);
    RecordingContext context (image);
    {
        juce::Graphics g (context);
        box.paint (g);
    }
    // The arrow is the last thing the box draws.
    float arrowLeft = (float) box.getWidth();
    if (! context.paths.empty())
        arrowLeft = context.paths.back().getX();
    const float roomRight = juce::jmin ((float) label->getWidth(), arrowLeft - (float) label->getX());
    return whyNotWhole (*label, { 0.0f, roomRight });
}

juce::String valueBoxProblem (juce::Slider& slider)
{
    auto* label = childLabel (slider);
    if (label == nullptr || ! label->isVisible())
        return "no value box";
    const auto meant = slider.getTextFromValue (slider.getValue());
    if (label->getText() != meant)
        return "shows \"" + label->getText() + "\" where \"" + meant + "\" is meant";
    return whyNotWhole (*label, { 0.0f, (float) label->getWidth() });
}

const char* styleName (Style s)
{
    return s == Style::glass ? "glass" : s == Style::skeuomorphic ? "skeuomorphic" : "plain";
}
} // namespace

TEST (CardTextFit, EveryListAndValueBoxOfEveryTypeShowsItsWholeText)
{
    struct ThemeGuard
    {
        Theme saved = Theme::get();
        ~ThemeGuard() { Theme::get() = saved; }
    } guard;
    int cardsSeen = 0, listsSeen = 0, boxesSeen = 0;
    for (const char* type : getCatalogueOrder())
    {
        CanvasRig rig;
        const int id = rig.processor.addModule (type, 0, 0);
        if (id < 0)
            continue;
        rig.canvas.rebuildCards();
        auto* card = rig.canvas.findCard (id);
        ASSERT_NE (card, nullptr) << type;
        ++cardsSeen;
        for (auto style : { Style::plain, Style::skeuomorphic, Style::glass })
        {
            Theme::get().glass = style == Style::glass;
            Theme::get().skeuomorphic = style == Style::skeuomorphic;
            card->applyStyle();
            for (auto& control : card->controls)
            {
                if (! control.visible)
                    continue;
                const auto where = juce::String (type) + " " + control.param->id + " (" + styleName (style) + ", "
                                   + juce::String (control.component()->getWidth()) + " px)";
                if (auto* box = control.choice.get())
                {
                    ++listsSeen;
                    EXPECT_EQ (listProblem (*box), juce::String()) << where;
                    // The options the user may pick show whole as well.
                    const int selected = box->getSelectedItemIndex();
                    for (int i = 0; i < box->getNumItems(); ++i)
                    {
                        box->setSelectedItemIndex (i, juce::dontSendNotification);
                        EXPECT_EQ (listProblem (*box), juce::String()) << where << " option " << i;
                    }
                    box->setSelectedItemIndex (selected, juce::dontSendNotification);
                }
                else if (auto* slider = control.slider.get())
                {
                    ++boxesSeen;
                    EXPECT_EQ (valueBoxProblem (*slider), juce::String()) << where;
                    // So do the texts at either end of the range.
                    const double value = slider->getValue();
                    for (const double end : { slider->getMinimum(), slider->getMaximum() })
                    {
                        slider->setValue (end, juce::dontSendNotification);
                        EXPECT_EQ (valueBoxProblem (*slider), juce::String()) << where << " at " << end;
                    }
                    slider->setValue (value, juce::dontSendNotification);
                }
            }
        }
    }
    EXPECT_EQ (cardsSeen, 361);
    EXPECT_GT (listsSeen, 0);
    EXPECT_GT (boxesSeen, 0);
}

// Only a list whose options would not show whole moves its text label: one
// that fits keeps its style's own place for it.
TEST (CardTextFit, OnlyListsTooNarrowForTheirOptionsTakeTheNarrowArrow)
{
    struct Case
    {
        const char* name;
        juce::LookAndFeel* look;
        juce::Rectangle<int> standard; // the text label in a 120 x 24 list
    };
    const Case cases[] = { { "plain", &brimvale::shutdownSafe<PlainCardLookAndFeel>(), { 1, 1, 90, 22 } },
                           { "glass", &brimvale::shutdownSafe<GlassLookAndFeel>(), { 3, 1, 102, 22 } },
                           { "skeuomorphic", &brimvale::shutdownSafe<SkeuoLookAndFeel>(), { 2, 1, 102, 22 } } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::ComboBox box;
        box.addItemList ({ "Compress", "Limit" }, 1);
        box.setSelectedItemIndex (0, juce::dontSendNotification);
        box.setLookAndFeel (c.look);
        box.setSize (120, 24);
        ASSERT_NE (childLabel (box), nullptr);
        EXPECT_EQ (childLabel (box)->getBounds(), c.standard);

        // 40 px: the label runs from the left edge to the 13 px arrow zone.
        box.setSize (40, 24);
        EXPECT_EQ (childLabel (box)->getBounds(), juce::Rectangle<int> (1, 1, 26, 22));
        EXPECT_EQ (listProblem (box), juce::String());
        box.setLookAndFeel (nullptr);
    }
}
