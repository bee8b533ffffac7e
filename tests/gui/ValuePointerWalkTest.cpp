// What shows a control's value reads against what it is drawn on, over every
// instrument's full view and every example card: a knob's pointer, dot or
// value arc, a slider's thumb, a check box's box and its tick, a list's arrow
// and a keyboard's scroll arrow, at 3:1. A ring that reads round a dot in
// nearly the ground's own colour shows no setting.

#include "ViewWalks.h"
#include "hosted/lumaro/interface/widgets/SynthSlider.h"

#include <juce_audio_utils/juce_audio_utils.h>

#include <map>
#include <set>

using namespace brimvale::test;
using namespace brimvale::test::walk;

namespace
{
// What a pointer keeps against what it lies on: 3:1, and a colour that
// reads at about that (2.8 or more) is left as it is.
constexpr double pointerContrast = 2.8;

// A control painted by itself (its own painting, not its children's) over
// what lies behind it in `root`, fill by fill.
struct Painting
{
    juce::Rectangle<int> area;             // in the root
    juce::Image picture, ground;           // the root's picture over the area with the control and without it
    std::vector<PartRecorder::Part> parts; // each fill that changed a pixel, in the order drawn
    float scale = 1.0f;                    // of the control's own pixels in the root (a lent editor is shown smaller)
    std::vector<int> owner;                // the fill that last changed each pixel of the area, or less than 0
    std::vector<juce::uint32> under;       // what that fill was drawn over

    juce::Colour at (const juce::Image& image, int k) const
    {
        return image.getPixelAt (k % area.getWidth(), k / area.getWidth()).withAlpha ((juce::uint8) 255);
    }
    juce::Point<int> point (int k) const
    {
        return area.getPosition() + juce::Point<int> (k % area.getWidth(), k / area.getWidth());
    }
};

// `leftOut`: the fill calls of the painting not to paint.
Painting paintAlone (juce::Component& root, juce::Component& c, const std::set<int>& leftOut = {})
{
    Painting out;
    out.area = root.getLocalArea (&c, c.getLocalBounds()).getIntersection (root.getLocalBounds());
    if (out.area.getWidth() < 4 || out.area.getHeight() < 4)
        return out;
    // Pictures of the area alone, the root painted into them from its place.
    out.ground = juce::Image (juce::Image::ARGB, out.area.getWidth(), out.area.getHeight(), true);
    c.setVisible (false);
    {
        juce::Graphics g (out.ground);
        g.setOrigin (-out.area.getPosition());
        root.paintEntireComponent (g, true);
    }
    c.setVisible (true);
    out.picture = out.ground.createCopy();
    PartRecorder recorder (out.picture, out.picture.getBounds());
    recorder.leftOut = leftOut;
    {
        juce::Graphics g (recorder);
        juce::AffineTransform t;
        for (auto* p = &c; p != nullptr && p != &root; p = p->getParentComponent())
            t = t.followedBy (juce::AffineTransform::translation ((float) p->getX(), (float) p->getY()))
                    .followedBy (p->getTransform());
        g.addTransform (t.translated (-out.area.getPosition().toFloat()));
        c.paint (g);
        out.scale = std::sqrt (std::abs (t.getDeterminant()));
    }
    out.parts = recorder.parts;
    out.owner = std::move (recorder.owner);
    out.under = std::move (recorder.under);
    return out;
}

// How one part of a control reads: the median contrast of its pixels with
// what they lie on, for those on the ground behind the control and for those
// on the control's own painting (a knob's body or ring).
struct Read
{
    juce::Rectangle<int> box;
    int onGround = 0, onOwn = 0; // its pixels in the finished picture, on either side
    int drawn = 0;               // the pixels it changed when it was drawn, those later covered too
    float scale = 1.0f;          // of its control's own pixels in the root
    double groundRatio = 21.0, ownRatio = 21.0;
    juce::Colour colour, below; // at its median pixel on the side weighed

    int pixels() const { return onGround + onOwn; }
    // A part a quarter of which or more lies on the ground is seen by its edge
    // there (a dot half over a knob's ring and half over the panel); one
    // inside the control's own painting by what it lies on (a pointer on a
    // knob's cap, a tick in its box).
    bool weighsGround() const { return onGround * 4 >= pixels(); }
    double ratio() const { return weighsGround() ? groundRatio : ownRatio; }
    bool reads() const { return ratio() >= pointerContrast; }
    juce::String toString() const
    {
        return "a part in " + colour.toDisplayString (false) + " at " + box.toString() + " reads "
               + juce::String (ratio(), 2) + ":1 on " + below.toDisplayString (false);
    }
};

struct ReadBuilder
{
    struct Pixel
    {
        double ratio;
        juce::Colour drawn, on;
    };
    Read read;
    std::vector<Pixel> ground, own;

    void add (juce::Point<int> at, juce::Colour drawn, juce::Colour on, bool onGround)
    {
        const juce::Rectangle<int> px (at.x, at.y, 1, 1);
        read.box = read.pixels() == 0 ? px : read.box.getUnion (px);
        (onGround ? read.onGround : read.onOwn)++;
        (onGround ? ground : own).push_back ({ contrast (drawn, on), drawn, on });
    }

    // The medians, and the colours of the pixel at the median of the side
    // weighed.
    Read finish()
    {
        auto median = [] (std::vector<Pixel>& v) {
            if (v.empty())
                return Pixel { 21.0, {}, {} };
            std::nth_element (v.begin(), v.begin() + (long) v.size() / 2, v.end(),
                              [] (const Pixel& a, const Pixel& b) { return a.ratio < b.ratio; });
            return v[v.size() / 2];
        };
        const auto g = median (ground), o = median (own);
        read.groundRatio = g.ratio;
        read.ownRatio = o.ratio;
        const auto& weighed = read.weighsGround() ? g : o;
        read.colour = weighed.drawn;
        read.below = weighed.on;
        return read;
    }
};

bool sameColour (juce::Colour a, juce::Colour b) { return colourDistance (a, b) < 5.0; }

// Each fill of `p` weighed by its colour laid over what it was drawn on: a
// box, an outline, an arrow.
std::vector<Read> fillReads (const Painting& p)
{
    std::vector<ReadBuilder> builders (p.parts.size());
    for (size_t k = 0; k < p.owner.size(); ++k)
        if (const int f = p.owner[k]; f >= 0)
        {
            const auto below = juce::Colour (p.under[k]).withAlpha ((juce::uint8) 255);
            // A fill of one colour is weighed by that colour, not by the
            // blend of its antialiased edge.
            const auto& fill = p.parts[(size_t) f].colour;
            const auto drawn = fill ? below.overlaidWith (*fill) : p.at (p.picture, (int) k);
            builders[(size_t) f].add (p.point ((int) k), drawn, below, sameColour (below, p.at (p.ground, (int) k)));
        }
    std::vector<Read> reads;
    for (size_t f = 0; f < builders.size(); ++f)
    {
        builders[f].read.drawn = p.parts[f].pixels;
        builders[f].read.scale = p.scale;
        reads.push_back (builders[f].finish());
    }
    return reads;
}

// The fills of `shown` that another state of the control (`other`) paints
// elsewhere, or not at all: what shows the value. A fill stays where the
// other state has a fill of the same colour over the same pixels' bounds; a
// track that the value arc covers further in the other state is not one of
// them.
std::set<int> movingCalls (const Painting& shown, const Painting& other)
{
    auto key = [] (const PartRecorder::Part& p) { return p.colour ? (juce::int64) p.colour->getARGB() : -1; };
    auto same = [] (const PartRecorder::Part& p, const PartRecorder::Part& q) {
        return std::abs (q.pixels - p.pixels) * 10 <= p.pixels && q.changed.expanded (1).contains (p.changed)
               && p.changed.expanded (1).contains (q.changed);
    };
    std::set<int> moving;
    std::vector<bool> used (other.parts.size(), false);
    for (const auto& p : shown.parts)
    {
        bool stays = false;
        for (size_t j = 0; j < other.parts.size() && ! stays; ++j)
            if (! used[j] && key (other.parts[j]) == key (p) && same (p, other.parts[j]))
                used[j] = stays = true;
        if (! stays)
            moving.insert (p.call);
    }
    return moving;
}

// A part drawn over a dozen of its control's own pixels or more: a glint or
// one tooth of a knurled rim alone shows nothing. The rim that a dot's shadow
// leaves round its face is sizeable as the shadow is.
bool sizeable (const Read& r) { return (float) r.drawn >= 12.0f * r.scale * r.scale && r.pixels() >= 4; }

// The moving fills of `shown`, each weighed against what the same state
// shows without any of them (the track past a value arc, the body under a
// pointer, the ring and the panel under a dot: a glow drawn with a pointer
// goes with it) and against what it shows without that fill alone (a line
// drawn on a pointer of its own): the clearer of the two.
std::vector<Read> movingReads (juce::Component& root, juce::Component& c, const Painting& shown, const Painting& other)
{
    std::vector<Read> reads;
    if (shown.area != other.area)
        return reads;
    const auto moving = movingCalls (shown, other);
    if (moving.empty())
        return reads;
    const auto withoutAll = paintAlone (root, c, moving);
    if (withoutAll.area != shown.area)
        return reads;
    std::vector<int> pixels (shown.parts.size(), 0);
    for (auto f : shown.owner)
        if (f >= 0)
            ++pixels[(size_t) f];
    auto weigh = [&] (size_t f, const Painting& without) {
        ReadBuilder b;
        for (size_t k = 0; k < shown.owner.size(); ++k)
            if (shown.owner[k] == (int) f)
            {
                const auto on = shown.at (without.picture, (int) k);
                // A fill of one colour is weighed by that colour laid on what
                // lies under it, not by its antialiased edge.
                const auto& fill = shown.parts[f].colour;
                const auto drawn = fill ? on.overlaidWith (*fill) : shown.at (shown.picture, (int) k);
                b.add (shown.point ((int) k), drawn, on, sameColour (on, shown.at (shown.ground, (int) k)));
            }
        b.read.drawn = shown.parts[f].pixels;
        b.read.scale = shown.scale;
        return b.finish();
    };
    for (size_t f = 0; f < shown.parts.size(); ++f)
        if (pixels[f] > 0 && moving.count (shown.parts[f].call) > 0)
        {
            auto read = weigh (f, withoutAll);
            if (sizeable (read) && ! read.reads())
                if (const auto withoutIt = paintAlone (root, c, { shown.parts[f].call }); withoutIt.area == shown.area)
                    if (const auto alone = weigh (f, withoutIt); alone.ratio() > read.ratio())
                        read = alone;
            reads.push_back (read);
        }
    return reads;
}

// The part of `reads` that reads best, or nothing when none is sizeable.
const Read* clearest (const std::vector<Read>& reads)
{
    const Read* best = nullptr;
    for (const auto& r : reads)
        if (sizeable (r) && (best == nullptr || r.ratio() > best->ratio()))
            best = &r;
    return best;
}

// A slider shows its value when some part that moves with it reads.
juce::String sliderFault (juce::Component& root, juce::Slider& s)
{
    if (s.getMaximum() <= s.getMinimum())
        return {};
    const double value = s.getValue(), p = s.valueToProportionOfLength (value);
    const auto shown = paintAlone (root, s);
    // A bar writes its value over itself: the text shows it.
    const auto style = s.getSliderStyle();
    if ((style == juce::Slider::LinearBar || style == juce::Slider::LinearBarVertical)
        && (s.getTextBoxPosition() != juce::Slider::NoTextBox
            || std::find (shown.owner.begin(), shown.owner.end(), PartRecorder::letter) != shown.owner.end()))
        return {};
    s.setValue (s.proportionOfLengthToValue (p < 0.5 ? p + 0.4 : p - 0.4), juce::dontSendNotification);
    const auto other = paintAlone (root, s);
    s.setValue (value, juce::dontSendNotification);
    const auto moving = movingReads (root, s, shown, other);
    const auto* best = clearest (moving);
    return best == nullptr || best->reads() ? juce::String()
                                            : "its value shows in no part that reads: " + best->toString();
}

// A check box shows its box when it is off and what it adds when it is on.
juce::String toggleFault (juce::Component& root, juce::ToggleButton& b)
{
    const bool state = b.getToggleState();
    b.setToggleState (false, juce::dontSendNotification);
    const auto off = paintAlone (root, b);
    b.setToggleState (true, juce::dontSendNotification);
    const auto on = paintAlone (root, b);
    const auto added = movingReads (root, b, on, off);
    b.setToggleState (state, juce::dontSendNotification);
    // A check box is drawn beside its text; a toggle with a fill behind its
    // text is drawn as a button, and is seen by its text and its lamp as a
    // button is.
    const auto boxReads = fillReads (off);
    juce::Rectangle<int> letters;
    for (size_t k = 0; k < off.owner.size(); ++k)
        if (off.owner[k] == PartRecorder::letter)
        {
            const juce::Rectangle<int> px (off.point ((int) k).x, off.point ((int) k).y, 1, 1);
            letters = letters.isEmpty() ? px : letters.getUnion (px);
        }
    if (! letters.isEmpty() && std::any_of (boxReads.begin(), boxReads.end(), [&letters] (const Read& r) {
            return r.box.contains (letters);
        }))
        return {};
    juce::String fault;
    if (const auto* box = clearest (boxReads); box != nullptr && ! box->reads())
        fault = "off, its box reads nowhere: " + box->toString();
    if (const auto* tick = clearest (added); tick != nullptr && ! tick->reads())
        fault << (fault.isEmpty() ? "" : "; ") << "on, what it adds reads nowhere: " << tick->toString();
    return fault;
}

// The last fill a list or an arrow button paints is its arrow.
juce::String arrowFault (juce::Component& root, juce::Component& c)
{
    const auto reads = fillReads (paintAlone (root, c));
    for (auto r = reads.rbegin(); r != reads.rend(); ++r)
        if (r->pixels() >= 6)
            return r->reads() ? juce::String() : "its arrow is " + r->toString();
    return {};
}

// A keyboard's scroll buttons, and JUCE's own arrow buttons.
bool isArrowButton (const juce::Component& c)
{
    return dynamic_cast<const juce::ArrowButton*> (&c) != nullptr
           || (dynamic_cast<const juce::Button*> (&c) != nullptr
               && dynamic_cast<const juce::KeyboardComponentBase*> (c.getParentComponent()) != nullptr);
}

void findFaintPointers (juce::Component& root, const std::vector<juce::Component*>& all, juce::StringArray& found)
{
    for (auto* c : all)
    {
        // A control that cannot be used is drawn faint on purpose, as is one
        // of Lumaro's in a section switched off.
        if (auto* lumaro = dynamic_cast<brvl_lumaro::SynthSlider*> (c);
            ! c->isEnabled() || (lumaro != nullptr && ! lumaro->isActive()))
            continue;
        juce::String fault;
        if (isArrowButton (*c))
            fault = arrowFault (root, *c);
        else if (insideControl (*c, root))
            continue;
        else if (auto* s = dynamic_cast<juce::Slider*> (c))
            fault = sliderFault (root, *s);
        else if (auto* t = dynamic_cast<juce::ToggleButton*> (c))
            fault = toggleFault (root, *t);
        else if (dynamic_cast<juce::ComboBox*> (c) != nullptr)
            fault = arrowFault (root, *c);
        if (fault.isNotEmpty())
            found.add (fault + ": " + describe (*c));
    }
}
} // namespace

TEST (ValuePointerWalk, WhatShowsAValueReadsOnWhatItIsDrawnOn)
{
    walkShown ([] (FullView& view, const std::vector<juce::Component*>& all,
                   juce::StringArray& found) { findFaintPointers (view, all, found); },
               {});
}

TEST (ValuePointerWalk, TheExampleCardsShowTheirValuesInPartsThatRead)
{
    walkExampleCards ([] (juce::Component& card, const std::vector<juce::Component*>& all,
                          juce::StringArray& found) { findFaintPointers (card, all, found); },
                      {});
}

TEST (ValuePointerWalk, APointerReadsWhereItShowsByItself)
{
    // Controls on a panel, in JUCE's own look with the colours of each case:
    // a knob's dot half on its ring, a value arc, a pointer on a knob's cap, a
    // check box and a list's arrow.
    struct Panel : juce::Component
    {
        juce::Colour colour;
        void paint (juce::Graphics& g) override { g.fillAll (colour); }
    };
    // A black cap with a white pointer turned to the value.
    struct Capped : juce::Slider
    {
        Capped() : juce::Slider (juce::Slider::RotaryVerticalDrag, juce::Slider::NoTextBox) {}
        void paint (juce::Graphics& g) override
        {
            const auto r = getLocalBounds().toFloat().reduced (6.0f);
            g.setColour (juce::Colours::black);
            g.fillEllipse (r);
            const float a =
                juce::MathConstants<float>::pi * (1.2f + 1.6f * (float) valueToProportionOfLength (getValue()));
            juce::Path pointer;
            pointer.addRoundedRectangle (-2.0f, -0.45f * r.getHeight(), 4.0f, 0.3f * r.getHeight(), 2.0f);
            g.setColour (juce::Colours::white);
            g.fillPath (pointer, juce::AffineTransform::rotation (a).translated (r.getCentre()));
        }
    };
    enum class Kind
    {
        knob,
        capped,
        toggle,
        list
    };
    struct Case
    {
        const char* what;
        Kind kind;
        juce::uint32 panel;
        std::vector<std::pair<int, juce::uint32>> colours;
        const char* found; // the finding's first words, or nothing
    };
    using S = juce::Slider;
    using T = juce::ToggleButton;
    using C = juce::ComboBox;
    const Case cases[] = {
        { "a dot in nearly the panel's colour, on a ring that reads",
          Kind::knob,
          0xff4fb3d9,
          { { S::rotarySliderOutlineColourId, 0xff263238 },
            { S::rotarySliderFillColourId, 0xff181f22 },
            { S::thumbColourId, 0xff42a2c8 } },
          "its value" },
        { "a dot that reads on the panel",
          Kind::knob,
          0xff4fb3d9,
          { { S::rotarySliderOutlineColourId, 0xff263238 },
            { S::rotarySliderFillColourId, 0xff181f22 },
            { S::thumbColourId, 0xff102a36 } },
          nullptr },
        { "a faint dot and a value arc that reads on its track",
          Kind::knob,
          0xff4fb3d9,
          { { S::rotarySliderOutlineColourId, 0xff263238 },
            { S::rotarySliderFillColourId, 0xffffffff },
            { S::thumbColourId, 0xff42a2c8 } },
          nullptr },
        { "a white pointer on a black cap over a white panel", Kind::capped, 0xffffffff, {}, nullptr },
        { "a check box whose outline is faint on the panel",
          Kind::toggle,
          0xffc5b596,
          { { T::tickDisabledColourId, 0xa6ffffff }, { T::tickColourId, 0xff303030 } },
          "off, its box" },
        { "a check box that reads",
          Kind::toggle,
          0xffc5b596,
          { { T::tickDisabledColourId, 0xff303030 }, { T::tickColourId, 0xff303030 } },
          nullptr },
        { "a list's arrow in nearly its box's colour",
          Kind::list,
          0xff202020,
          { { C::backgroundColourId, 0xffffff00 }, { C::arrowColourId, 0xffffffe6 } },
          "its arrow" },
        { "a list's arrow that reads",
          Kind::list,
          0xff202020,
          { { C::backgroundColourId, 0xffffff00 }, { C::arrowColourId, 0xff303030 } },
          nullptr },
    };
    for (const auto& c : cases)
    {
        juce::LookAndFeel_V4 look;
        for (const auto& [id, argb] : c.colours)
            look.setColour (id, juce::Colour (argb));
        Panel root;
        root.colour = juce::Colour (c.panel);
        root.setBounds (0, 0, 200, 100);
        root.setVisible (true);
        root.setLookAndFeel (&look);
        juce::Slider knob (juce::Slider::RotaryVerticalDrag, juce::Slider::NoTextBox);
        Capped capped;
        juce::ToggleButton toggle ("Fold");
        juce::ComboBox list;
        list.addItemList ({ "Sine", "Saw" }, 1);
        list.setSelectedId (1, juce::dontSendNotification);
        juce::Component* control = c.kind == Kind::knob     ? (juce::Component*) &knob
                                   : c.kind == Kind::capped ? (juce::Component*) &capped
                                   : c.kind == Kind::toggle ? (juce::Component*) &toggle
                                                            : (juce::Component*) &list;
        knob.setValue (3.0, juce::dontSendNotification);
        knob.setRange (0.0, 10.0);
        capped.setRange (0.0, 10.0);
        capped.setValue (3.0, juce::dontSendNotification);
        control->setBounds (c.kind == Kind::list ? juce::Rectangle<int> (20, 30, 120, 26)
                                                 : juce::Rectangle<int> (20, 10, 80, 80));
        root.addAndMakeVisible (control);
        std::vector<juce::Component*> all;
        collect (root, root, all);
        juce::StringArray found;
        findFaintPointers (root, all, found);
        expectFound (found, c.found, c.what);
        root.setLookAndFeel (nullptr);
    }
}
