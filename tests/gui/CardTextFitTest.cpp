// Every list on a card shows its selected text and every value box its text,
// whole, and the card's own title and captions show whole and clear of the
// texts beside them, for every module type of the catalogue in each card
// style. What is checked is what really gets drawn: the glyphs that reach the
// graphics context, their font, their ink and their place against the list's
// arrow, the caption's place and the texts around them.

#include "CanvasTestSupport.h"
#include "canvas/CardLooks.h"
#include "engine/ModuleRegistry.h"
#include "lookandfeel/LookAndFeels.h"

#include <optional>

using namespace brimvale::test;

namespace
{
// The whole Theme as it was, put back when the walk is done with its styles.
struct SavedTheme
{
    Theme saved = Theme::get();
    ~SavedTheme() { Theme::get() = saved; }
};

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
        float x, y; // the glyph's origin on its baseline
    };

    explicit RecordingContext (const juce::Image& image) : juce::LowLevelGraphicsSoftwareRenderer (image) {}

    void drawGlyph (int glyphNumber, const juce::AffineTransform& t) override
    {
        glyphs.push_back ({ glyphNumber, getFont(), t.getTranslationX(), t.getTranslationY() });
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

// One text a card paints itself, where it belongs, and the room it must keep
// its ink inside (empty: no room of its own is checked).
struct CardText
{
    juce::String what;
    juce::String text;
    bool bold = false;
    juce::Point<float> near;
    juce::Rectangle<float> room;
};

// The ink of one drawn glyph, in the card's coordinates.
juce::Rectangle<float> inkOf (const RecordingContext::Glyph& glyph)
{
    juce::Path outline;
    glyph.font.getTypefacePtr()->getOutlineForGlyph (glyph.number, outline);
    const float h = glyph.font.getHeight();
    return outline.getBoundsTransformed (
        juce::AffineTransform::scale (h * glyph.font.getHorizontalScale(), h).translated (glyph.x, glyph.y));
}

bool sameFont (const juce::Font& a, const juce::Font& b)
{
    return a.isBold() == b.isBold() && std::abs (a.getHeight() - b.getHeight()) < 0.01f
           && std::abs (a.getHorizontalScale() - b.getHorizontalScale()) < 0.001f;
}

// Where `text` was drawn whole among the glyphs not used yet: a run of its
// glyphs, each of its lines in one font and on one baseline, placed as that
// font lays the line out. Of several such runs, the one nearest `near`.
// Returns the run's first index and the ink of each of its lines.
std::optional<std::pair<size_t, std::vector<juce::Rectangle<float>>>>
findDrawn (const std::vector<RecordingContext::Glyph>& drawn, const std::vector<bool>& used, const CardText& t)
{
    const auto text = t.text.trim();
    std::vector<int> chars; // the text's drawn characters: all but blanks
    for (int i = 0; i < text.length(); ++i)
        if (! juce::CharacterFunctions::isWhitespace (text[i]))
            chars.push_back (i);
    const size_t n = chars.size();
    if (n == 0)
        return std::nullopt;

    std::optional<std::pair<size_t, std::vector<juce::Rectangle<float>>>> best;
    float bestDistance = 0.0f;
    for (size_t s = 0; s + n <= drawn.size(); ++s)
    {
        if (drawn[s].font.isBold() != t.bold)
            continue;
        bool whole = true;
        std::vector<juce::Rectangle<float>> lines;
        for (size_t start = s; start < s + n && whole;)
        {
            size_t end = start + 1;
            while (end < s + n && drawn[end].y == drawn[start].y && sameFont (drawn[end].font, drawn[start].font))
                ++end;
            const int from = chars[start - s];
            const auto line = text.substring (from, chars[end - 1 - s] + 1);
            juce::Array<int> numbers;
            juce::Array<float> offsets;
            drawn[start].font.getGlyphPositions (line, numbers, offsets);
            juce::Rectangle<float> ink;
            for (size_t k = start; k < end && whole; ++k)
            {
                const int c = chars[k - s] - from;
                whole = ! used[k] && c < numbers.size() && numbers[c] == drawn[k].number
                        && std::abs ((drawn[k].x - drawn[start].x) - (offsets[c] - offsets[0])) < 0.05f;
                ink = k == start ? inkOf (drawn[k]) : ink.getUnion (inkOf (drawn[k]));
            }
            lines.push_back (ink);
            start = end;
        }
        if (! whole)
            continue;
        auto all = lines.front();
        for (auto& l : lines)
            all = all.getUnion (l);
        const float distance = all.getCentre().getDistanceFrom (t.near);
        if (! best || distance < bestDistance)
        {
            best = std::make_pair (s, lines);
            bestDistance = distance;
        }
    }
    return best;
}

// The texts a card paints itself: its title, its port names, its section
// titles and its controls' captions.
std::vector<CardText> textsOf (ModuleComponent& card, const ModuleInstance& instance)
{
    std::vector<CardText> texts;
    const auto& info = *instance.info;
    const float w = (float) card.getWidth();
    const float e = (float) card.portAreaHeight;

    juce::String title = info.name;
    if (instance.module != nullptr)
        title += instance.module->getSubtitle() + instance.module->getGeneratedNotesLeftOutText();
    if (w > 152.0f)
        texts.push_back ({ "title", title, true, { w / 2, 18.0f + e / 2 }, { 76.0f, 18.0f, w - 152.0f, e } });

    for (auto& socket : card.sockets)
    {
        const auto* port = socket.isInput ? info.findInput (socket.portId) : info.findOutput (socket.portId);
        if (port == nullptr)
            continue;
        const auto c = socket.centre.toFloat();
        texts.push_back ({ "port name", port->name, false, c + juce::Point<float> (socket.isInput ? 40.0f : -40.0f, 0),
                           {} });
    }
    if (! card.isCollapsed())
    {
        for (auto& label : card.sectionLabels)
            texts.push_back ({ "section title", label.text, true, { w / 2, (float) label.y + 10.0f }, {} });
        for (auto& control : card.controls)
            if (control.visible && ! control.captionBounds.isEmpty())
                texts.push_back ({ "caption", control.param->name, false, control.captionBounds.getCentre().toFloat(),
                                   control.captionBounds.toFloat() });
    }
    return texts;
}

// What keeps the card's own texts from reading: a title or caption cut short,
// drawn too small or squeezed too far, reaching out of its place, or touching
// another text or a button of the card.
std::vector<juce::String> cardTextProblems (ModuleComponent& card, const ModuleInstance& instance)
{
    juce::Image image (juce::Image::ARGB, juce::jmax (1, card.getWidth()), juce::jmax (1, card.getHeight()), true);
    RecordingContext context (image);
    {
        juce::Graphics g (context);
        card.paint (g);
    }
    const auto& drawn = context.glyphs;
    std::vector<bool> used (drawn.size(), false);

    auto texts = textsOf (card, instance);
    // Longer texts first: a short one must not take the glyphs of a longer one it is part of.
    std::stable_sort (texts.begin(), texts.end(),
                      [] (const CardText& a, const CardText& b) { return a.text.length() > b.text.length(); });

    std::vector<juce::String> problems;
    struct Ink
    {
        size_t element; // the lines of one text share it
        juce::String what;
        juce::Rectangle<float> box;
        float space = 0.0f; // a space's width in the text's font, unsqueezed; 0 for a button
    };
    std::vector<Ink> inks;
    if (card.canShowFullSize())
        inks.push_back ({ texts.size(), "the Full Size button", { 88.5f, 22.5f, 83.0f, 21.0f } });
    if (card.canExplodeToPatch())
        inks.push_back (
            { texts.size() + 1, "the To Patch button", { (float) card.getWidth() - 171.5f, 22.5f, 83.0f, 21.0f } });

    for (size_t element = 0; element < texts.size(); ++element)
    {
        const auto& t = texts[element];
        const auto name = t.what + " \"" + t.text + "\"";
        const auto found = findDrawn (drawn, used, t);
        if (! found)
        {
            problems.push_back (name + " is cut short or not drawn");
            continue;
        }
        const auto& [start, lines] = *found;
        size_t count = 0;
        for (int i = 0; i < t.text.length(); ++i)
            count += juce::CharacterFunctions::isWhitespace (t.text[i]) ? 0 : 1;
        juce::String tooSmall;
        for (size_t k = start; k < start + count; ++k)
        {
            used[k] = true;
            const auto& font = drawn[k].font;
            if (font.getHeight() < smallestReadableFont || font.getHorizontalScale() < mostSqueeze)
                tooSmall = name + " is drawn at " + juce::String (font.getHeight(), 1) + " px, squeezed to "
                           + juce::String (font.getHorizontalScale(), 2);
        }
        if (tooSmall.isNotEmpty())
            problems.push_back (tooSmall);
        const float space = drawn[start].font.withHorizontalScale (1.0f).getStringWidthFloat (" ");
        for (auto& line : lines)
        {
            if (! t.room.isEmpty() && ! t.room.expanded (0.5f).contains (line))
                problems.push_back (name + " reaches out of its place: " + line.toString() + " outside "
                                    + t.room.toString());
            inks.push_back ({ element, name, line, space });
        }
    }

    // Texts closer than two spaces of the larger one's font read as one:
    // side by side they keep that far apart, one over the other 1 px. A
    // text keeps a space's width clear of a button.
    for (size_t i = 0; i < inks.size(); ++i)
    {
        for (size_t j = i + 1; j < inks.size(); ++j)
        {
            const auto& a = inks[i];
            const auto& b = inks[j];
            if (a.element == b.element)
                continue;
            const float across = juce::jmax (a.box.getX() - b.box.getRight(), b.box.getX() - a.box.getRight());
            const float down = juce::jmax (a.box.getY() - b.box.getBottom(), b.box.getY() - a.box.getBottom());
            const bool button = a.space == 0.0f || b.space == 0.0f;
            const float wanted = (button ? 1.0f : 2.0f) * juce::jmax (a.space, b.space);
            if (down < 1.0f && across < wanted)
                problems.push_back (a.what + " comes within " + juce::String (juce::jmax (0.0f, across), 1)
                                    + " px of " + b.what + " (" + juce::String (wanted, 1) + " px wanted)");
        }
    }
    return problems;
}

// The states in which every control with a visibility condition is shown: for
// each, the values its conditions ask for. The first state is the module's own.
std::vector<std::vector<std::pair<juce::String, float>>> visibilityStates (const ModuleInfo& info)
{
    std::vector<std::vector<std::pair<juce::String, float>>> states (1);
    for (auto& p : info.params)
    {
        if (p.visibleIfParam.isEmpty())
            continue;
        std::vector<std::pair<juce::String, float>> state { { p.visibleIfParam, p.visibleIfValue } };
        if (p.visibleIfParam2.isNotEmpty())
            state.push_back ({ p.visibleIfParam2, p.visibleIfValue2 });
        if (std::find (states.begin(), states.end(), state) == states.end())
            states.push_back (state);
    }
    return states;
}

const char* styleName (Style s)
{
    return s == Style::glass ? "glass" : s == Style::skeuomorphic ? "skeuomorphic" : "plain";
}
} // namespace

TEST (CardTextFit, EveryListAndValueBoxOfEveryTypeShowsItsWholeText)
{
    const SavedTheme savedTheme;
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

// A title or caption with room to spare is drawn as it always was: on one
// line in its own font, unsqueezed, in the middle of its place.
TEST (CardTextFit, TextsWithRoomToSpareKeepTheirFontAndPlace)
{
    for (const char* type : { "util.testcanvas.seven", "util.testcanvas.three" })
    {
        SCOPED_TRACE (type);
        CanvasRig rig;
        const int id = rig.add (type, 0, 0);
        rig.canvas.rebuildCards();
        auto& card = rig.card (id);
        juce::Image image (juce::Image::ARGB, card.getWidth(), card.getHeight(), true);
        RecordingContext context (image);
        {
            juce::Graphics g (context);
            card.paint (g);
        }
        std::vector<bool> used (context.glyphs.size(), false);
        int seen = 0;
        for (auto& t : textsOf (card, *rig.processor.findModule (id)))
        {
            if (t.room.isEmpty())
                continue;
            ++seen;
            const auto found = findDrawn (context.glyphs, used, t);
            ASSERT_TRUE (found.has_value()) << t.text;
            const auto& font = context.glyphs[found->first].font;
            EXPECT_FLOAT_EQ (font.getHeight(), t.what == "title" ? 14.0f : 10.5f) << t.text;
            EXPECT_FLOAT_EQ (font.getHorizontalScale(), 1.0f) << t.text;
            ASSERT_EQ (found->second.size(), 1u) << t.text;
            EXPECT_NEAR (found->second.front().getCentreX(), t.room.getCentreX(), 1.5f) << t.text;
        }
        EXPECT_GT (seen, 0);
    }
}

// Every knob's, range bar's and list's caption and every card's title show
// whole inside their places and clear of the texts and buttons beside them,
// for every module type of the catalogue, in each card style, with every
// control a visibility condition hides shown once.
TEST (CardTextFit, EveryCaptionAndTitleOfEveryTypeShowsWholeAndClearOfItsNeighbours)
{
    const SavedTheme savedTheme;
    int cardsSeen = 0;
    for (const char* type : getCatalogueOrder())
    {
        CanvasRig rig;
        const int id = rig.processor.addModule (type, 0, 0);
        if (id < 0)
            continue;
        rig.canvas.rebuildCards();
        auto* card = rig.canvas.findCard (id);
        auto* instance = rig.processor.findModule (id);
        ASSERT_NE (card, nullptr) << type;
        ASSERT_NE (instance, nullptr) << type;
        ++cardsSeen;
        auto* module = instance->module.get();
        for (const auto& state : visibilityStates (*instance->info))
        {
            std::vector<std::pair<juce::String, float>> before;
            juce::String shown;
            for (auto& [param, value] : state)
            {
                if (module != nullptr)
                {
                    before.push_back ({ param, module->getKnobValue (param) });
                    module->setParameter (param, value);
                }
                shown << " " << param << "=" << juce::String (value);
            }
            card->refreshControlsFromModule();
            for (auto style : { Style::plain, Style::skeuomorphic, Style::glass })
            {
                Theme::get().glass = style == Style::glass;
                Theme::get().skeuomorphic = style == Style::skeuomorphic;
                card->applyStyle();
                for (auto& problem : cardTextProblems (*card, *instance))
                    ADD_FAILURE() << type << " (" << styleName (style) << "," << (shown.isEmpty() ? " as made" : shown)
                                  << ", " << card->getWidth() << " px): " << problem;
            }
            for (auto& [param, value] : before)
                module->setParameter (param, value);
        }
    }
    EXPECT_EQ (cardsSeen, 361);
}
