#pragma once

// What the walks over every instrument's full view and every example card
// share: the view opened as a user sees it, its showing components, how a
// control is told and named, the lists of findings still to mend, the
// contrast of two colours, and the recorder of the fills a control is
// painted of.
//
// Threads: message thread.

#include "CanvasTestSupport.h"
#include "GuiTestSupport.h"
#include "engine/HostedPlugins.h"
#include "render/RenderJob.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <cmath>
#include <functional>
#include <iostream>
#include <map>
#include <set>
#include <typeinfo>

namespace brimvale::test::walk
{
using FullView = BrimvaleZuzaderAudioProcessorEditor::PluginFullView;

inline constexpr int viewWidth = 1400, viewHeight = 900;

// One instrument's full view in a window of 1400 x 900; a resizable editor is
// given the room below the return strip, as a host would size it.
struct OpenView
{
    explicit OpenView (const juce::String& id)
    {
        // The hosted editor gets the whole window: no on-screen keyboard below it.
        rig.p().keysVisible = false;
        card = rig.p().addModule ("plugin." + id, 200, 200);
        auto& e = rig.open();
        e.canvas.rebuildCards();
        e.setSize (viewWidth, viewHeight);
        e.openFullView (card);
        if (e.fullView == nullptr)
            return;
        e.setSize (viewWidth, viewHeight);
        if (auto* hosted = dynamic_cast<juce::AudioProcessorEditor*> (e.fullView->getBorrowed());
            hosted != nullptr && hosted->isResizable())
            hosted->setBoundsConstrained ({ 0, 0, viewWidth, viewHeight - FullView::returnStripHeight });
        e.fullView->checkSize();
        // What the instrument builds in the background (a render, a table) is
        // done, so that the view shows it rather than a passing state.
        brimvale::render::waitUntilReadyForOfflineRender (rig.p(), brimvale::OfflineReadiness::Clock::now()
                                                                       + brimvale::offlineReadinessGuard);
        drainMessages();
        // A frame passes: every running timer of the view is called once, as
        // the user sees the view after its first refresh (an editor that
        // draws its displays ahead on its timer shows them).
        std::vector<juce::Component::SafePointer<juce::Component>> tree;
        std::function<void (juce::Component&)> gather = [&] (juce::Component& c) {
            tree.emplace_back (&c);
            for (auto* child : c.getChildren())
                gather (*child);
        };
        gather (*e.fullView);
        for (auto& c : tree)
            if (auto* timer = dynamic_cast<juce::Timer*> (c.getComponent());
                timer != nullptr && timer->isTimerRunning())
                timer->timerCallback();
        drainMessages();
    }

    FullView* view() { return rig.e().fullView.get(); }

    EditorRig rig { false, false };
    int card = -1;
};

inline std::vector<juce::String> instrumentIds()
{
    std::vector<juce::String> ids;
    for (const auto& r : brimvale::plugins::getHostedPluginTable())
        ids.push_back (r.id);
    return ids;
}

inline bool showingWithin (const juce::Component& c, const juce::Component& top)
{
    for (auto* p = &c; p != nullptr; p = p->getParentComponent())
    {
        if (! p->isVisible())
            return false;
        if (p == &top)
            return true;
    }
    return false;
}

inline void collect (juce::Component& c, const juce::Component& top, std::vector<juce::Component*>& out)
{
    for (auto* child : c.getChildren())
        if (showingWithin (*child, top))
        {
            out.push_back (child);
            collect (*child, top, out);
        }
}

// A fixture case's findings: none where the case expects none, else exactly
// one, beginning with what the case names.
inline void expectFound (const juce::StringArray& found, const char* expected, const char* what)
{
    if (expected == nullptr)
        EXPECT_TRUE (found.isEmpty()) << what << ": " << found.joinIntoString ("; ");
    else
        EXPECT_TRUE (found.size() == 1 && found[0].startsWith (expected))
            << what << ": " << found.joinIntoString ("; ");
}

inline bool isControl (const juce::Component& c)
{
    return dynamic_cast<const juce::Slider*> (&c) != nullptr || dynamic_cast<const juce::Button*> (&c) != nullptr
           || dynamic_cast<const juce::ComboBox*> (&c) != nullptr
           || (dynamic_cast<const juce::TextEditor*> (&c) != nullptr
               && dynamic_cast<const juce::Label*> (c.getParentComponent()) == nullptr
               && dynamic_cast<const juce::ComboBox*> (c.getParentComponent()) == nullptr);
}

// A control inside another control (a slider's text box, a combo box's
// label) belongs to it.
inline bool insideControl (const juce::Component& c, const juce::Component& top)
{
    for (auto* p = c.getParentComponent(); p != nullptr && p != &top; p = p->getParentComponent())
        if (isControl (*p))
            return true;
    return false;
}

inline juce::String describe (const juce::Component& c)
{
    juce::String text;
    if (auto* b = dynamic_cast<const juce::Button*> (&c))
        text = b->getButtonText();
    else if (auto* s = dynamic_cast<const juce::Slider*> (&c))
        text = s->getName().isNotEmpty() ? s->getName() : s->getTitle();
    else if (auto* l = dynamic_cast<const juce::Label*> (&c))
        text = l->getText();
    if (text.isEmpty())
        text = c.getName().isNotEmpty() ? c.getName() : c.getTitle();
    return juce::String (typeid (c).name()).fromLastOccurrenceOf ("N", false, false).substring (0, 28) + " \""
           + text.substring (0, 24) + "\" " + c.getScreenBounds().toString();
}

// The picture of `root`, as far as `area` (in its coordinates) goes.
inline juce::Image pictureOf (juce::Component& root, juce::Rectangle<int> area)
{
    juce::Image image (juce::Image::ARGB, juce::jmax (1, root.getWidth()), juce::jmax (1, root.getHeight()), true);
    juce::Graphics g (image);
    g.reduceClipRegion (area);
    root.paintEntireComponent (g, true);
    return image;
}

// Two pixels told apart by the eye, not by a blend's rounding.
inline bool differs (juce::Colour p, juce::Colour q)
{
    return std::max ({ std::abs (p.getRed() - q.getRed()), std::abs (p.getGreen() - q.getGreen()),
                       std::abs (p.getBlue() - q.getBlue()), std::abs (p.getAlpha() - q.getAlpha()) })
           >= 24;
}

// The picture of `root` over `area` with the given components hidden.
inline juce::Image pictureWithout (juce::Component& root, juce::Rectangle<int> area,
                                   std::initializer_list<juce::Component*> hidden)
{
    for (auto* c : hidden)
        c->setVisible (false);
    auto picture = pictureOf (root, area);
    for (auto* c : hidden)
        c->setVisible (true);
    return picture;
}

// What each walk found, by instrument.
using Findings = std::map<juce::String, juce::StringArray>;

inline void walkAll (const std::function<void (OpenView&, juce::StringArray&)>& check, Findings& findings)
{
    for (const auto& id : instrumentIds())
    {
        OpenView open (id);
        juce::StringArray found;
        if (open.view() == nullptr)
            found.add ("no full view opens");
        else
            check (open, found);
        if (! found.isEmpty())
            findings[id] = found;
    }
}

inline void expectOnly (const Findings& findings, const std::set<juce::String>& stillToMend)
{
    // BRIMVALE_SHOW_LISTED=1 prints what is found on those still to mend.
    if (juce::SystemStats::getEnvironmentVariable ("BRIMVALE_SHOW_LISTED", {}).isNotEmpty())
        for (const auto& [id, found] : findings)
            if (stillToMend.count (id) > 0)
                std::cout << id << ": " << found.joinIntoString ("\n  ") << "\n";
    for (const auto& [id, found] : findings)
        if (stillToMend.count (id) == 0)
            ADD_FAILURE() << id << ": " << found.size()
                          << " found, first: " << found.joinIntoString ("\n  ").substring (0, 1600);
    for (const auto& id : stillToMend)
        EXPECT_TRUE (findings.count (id) > 0) << id << " is mended: take it off the list";
}

// Walks every instrument's full view with all its showing components, the
// view's whole tree: `check` notes what it finds; the instruments still to
// mend must be those and no others.
using ShownCheck = std::function<void (FullView&, const std::vector<juce::Component*>&, juce::StringArray&)>;

inline void walkShown (const ShownCheck& check, const std::set<juce::String>& stillToMend)
{
    Findings findings;
    walkAll (
        [&check] (OpenView& open, juce::StringArray& found) {
            auto& view = *open.view();
            std::vector<juce::Component*> all;
            collect (view, view, all);
            check (view, all, found);
        },
        findings);
    expectOnly (findings, stillToMend);
}

//==============================================================================
// WCAG relative luminance and contrast.
inline double luminance (juce::Colour c)
{
    auto channel = [] (juce::uint8 v) {
        const double x = v / 255.0;
        return x <= 0.03928 ? x / 12.92 : std::pow ((x + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel (c.getRed()) + 0.7152 * channel (c.getGreen()) + 0.0722 * channel (c.getBlue());
}

inline double contrast (juce::Colour a, juce::Colour b)
{
    const double la = luminance (a), lb = luminance (b);
    return (std::max (la, lb) + 0.05) / (std::min (la, lb) + 0.05);
}

// The example patches' cards as the canvas shows them, each painted alone:
// `check` notes what it finds on a card; the cards still to mend, named by
// patch and module type ("lfo-wobble/filter.lowpass"), must be those and no
// others.
using CardCheck = std::function<void (juce::Component&, const std::vector<juce::Component*>&, juce::StringArray&)>;

inline void walkExampleCards (const CardCheck& check, const std::set<juce::String>& stillToMend)
{
    Findings findings;
    for (const auto& file : juce::File (BRIMVALE_TEST_SOURCE_DIR)
                                .getChildFile ("examples")
                                .findChildFiles (juce::File::findFiles, false, "*.brim"))
    {
        CanvasRig rig;
        ASSERT_TRUE (rig.processor.loadPatchFile (file)) << file.getFileName();
        brimvale::render::waitUntilReadyForOfflineRender (rig.processor, brimvale::OfflineReadiness::Clock::now()
                                                                             + brimvale::offlineReadinessGuard);
        rig.canvas.rebuildCards();
        drainMessages();
        for (int id : rig.processor.getModuleIds())
            if (auto* card = rig.canvas.findCard (id))
            {
                std::vector<juce::Component*> all;
                collect (*card, *card, all);
                juce::StringArray found;
                check (*card, all, found);
                if (! found.isEmpty())
                    findings[file.getFileNameWithoutExtension() + "/" + rig.processor.findModule (id)->module->info->id]
                        .addArray (found);
            }
    }
    expectOnly (findings, stillToMend);
}
// Paints one control over its ground and keeps, for every fill it makes, the
// pixels that stay its own in the finished picture: the parts it is drawn of.
struct PartRecorder : juce::LowLevelGraphicsSoftwareRenderer
{
    using Base = juce::LowLevelGraphicsSoftwareRenderer;

    struct Part
    {
        std::optional<juce::Colour> colour; // a fill of one colour, else a gradient or picture
        int call = 0;                       // which of the painting's fills it is, counted from 0
        juce::Rectangle<int> changed;       // the bounds of the pixels it changed when drawn, in the picture
        int pixels = 0;                     // and how many they were
    };

    PartRecorder (const juce::Image& i, juce::Rectangle<int> a)
        : Base (i), image (i), area (a.getIntersection (i.getBounds())),
          owner ((size_t) area.getWidth() * (size_t) area.getHeight(), -1)
    {
    }

    void fillRect (const juce::Rectangle<int>& r, bool replace) override
    {
        record ([&] { Base::fillRect (r, replace); });
    }
    void fillRect (const juce::Rectangle<float>& r) override
    {
        record ([&] { Base::fillRect (r); });
    }
    void fillRectList (const juce::RectangleList<float>& l) override
    {
        record ([&] { Base::fillRectList (l); });
    }
    void fillPath (const juce::Path& p, const juce::AffineTransform& t) override
    {
        record ([&] { Base::fillPath (p, t); });
    }
    void drawLine (const juce::Line<float>& l) override
    {
        record ([&] { Base::drawLine (l); });
    }
    void drawImage (const juce::Image& i, const juce::AffineTransform& t) override
    {
        record ([&] { Base::drawImage (i, t); }, true);
    }
    void endTransparencyLayer() override
    {
        record ([&] { Base::endTransparencyLayer(); }, true);
    }
    // A text is weighed by the text walk: its letters belong to no part.
    void drawGlyph (int glyphNumber, const juce::AffineTransform& t) override
    {
        const auto before = pixels();
        Base::drawGlyph (glyphNumber, t);
        const auto after = pixels();
        for (size_t k = 0; k < after.size(); ++k)
            if (after[k] != before[k])
                owner[k] = letter;
    }

    std::vector<juce::uint32> pixels() const
    {
        std::vector<juce::uint32> out ((size_t) area.getWidth() * (size_t) area.getHeight());
        const juce::Image::BitmapData data (image, area.getX(), area.getY(), area.getWidth(), area.getHeight());
        for (int y = 0; y < area.getHeight(); ++y)
            std::memcpy (out.data() + (size_t) y * (size_t) area.getWidth(), data.getLinePointer (y),
                         (size_t) area.getWidth() * sizeof (juce::uint32));
        return out;
    }

    template <typename Op>
    void record (Op&& op, bool picture = false)
    {
        // A fill left out paints nothing: what the rest lays down without it.
        if (const int call = calls++; leftOut.count (call) > 0)
            return;
        const auto before = pixels();
        const auto fill = stack->fillType;
        op();
        const auto after = pixels();
        const int index = (int) parts.size();
        juce::Rectangle<int> changed;
        int count = 0;
        for (size_t k = 0; k < after.size(); ++k)
            if (after[k] != before[k])
            {
                owner[k] = index;
                under[k] = before[k];
                const juce::Rectangle<int> px (area.getX() + (int) k % area.getWidth(),
                                               area.getY() + (int) k / area.getWidth(), 1, 1);
                changed = count++ == 0 ? px : changed.getUnion (px);
            }
        if (count > 0)
            parts.push_back ({ ! picture && fill.isColour() ? std::optional<juce::Colour> (
                                   fill.colour.withMultipliedAlpha (stack->transparencyLayerAlpha))
                                                            : std::nullopt,
                               calls - 1, changed, count });
    }

    static constexpr int letter = -2;
    std::set<int> leftOut; // the fills not painted
    int calls = 0;         // the fills so far
    juce::Image image;
    juce::Rectangle<int> area; // in the picture
    std::vector<Part> parts;
    std::vector<int> owner; // the last part that changed each pixel of the area
    std::vector<juce::uint32> under = std::vector<juce::uint32> (owner.size()); // what that part was drawn over
};

// CIE 1976 distance of two colours in L*a*b* (D65): how far apart they look
// in lightness and hue alike, where the contrast ratio weighs lightness only.
inline double colourDistance (juce::Colour p, juce::Colour q)
{
    auto lab = [] (juce::Colour c) {
        auto linear = [] (juce::uint8 v) {
            const double x = v / 255.0;
            return x <= 0.04045 ? x / 12.92 : std::pow ((x + 0.055) / 1.055, 2.4);
        };
        const double r = linear (c.getRed()), g = linear (c.getGreen()), b = linear (c.getBlue());
        const double X = (0.4124 * r + 0.3576 * g + 0.1805 * b) / 0.95047, Y = 0.2126 * r + 0.7152 * g + 0.0722 * b,
                     Z = (0.0193 * r + 0.1192 * g + 0.9505 * b) / 1.08883;
        auto f = [] (double t) { return t > 0.008856 ? std::cbrt (t) : 7.787 * t + 16.0 / 116.0; };
        return std::array<double, 3> { 116.0 * f (Y) - 16.0, 500.0 * (f (X) - f (Y)), 200.0 * (f (Y) - f (Z)) };
    };
    const auto a = lab (p), b = lab (q);
    return std::sqrt ((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) + (a[2] - b[2]) * (a[2] - b[2]));
}
} // namespace brimvale::test::walk
