// The views under the oscillator and LFO stage cards: the current wave frame
// or LFO shape as a curve, and the oscillator's seed die. Views reach their
// module through a weak reference and never outlive it in effect. A view
// tries the module's busy lock once for each picture: while a restore or a
// seed change holds it, the view keeps its last picture; while the view
// holds it, a lane block that starts renders silence.

#include "hosted/lumaro/modules/StageTypes.h"

#include "engine/Theme.h"
#include "hosted/lumaro/modules/CardCallbacks.h"
#include "hosted/lumaro/modules/ControlLabels.h"
#include "hosted/lumaro/wavetable/Wavetable.h"

#include <algorithm>
#include <cmath>

namespace brvl_lumaro::stages
{
namespace
{
// Moves each colour channel towards white by keeping 0.625 of its distance from 255, cut to a
// whole number. A channel of 74 is 181 away, which becomes 113, so the result is 142. White stays
// white and alpha is unchanged.
juce::Colour lightened (juce::uint32 argb)
{
    const juce::Colour c (argb);
    const auto toWhite = [] (juce::uint8 v) { return (juce::uint8) (255 - (int) ((255 - v) * 0.625)); };
    return juce::Colour (toWhite (c.getRed()), toWhite (c.getGreen()), toWhite (c.getBlue()), c.getAlpha());
}

juce::Colour viewColour (const ModuleInfo& info)
{
    // Zero alpha counts as "no colour set" and selects a default: a brown tone for family 2, mid
    // grey for the rest.
    if (juce::Colour (info.colour).getAlpha() != 0)
        return lightened (info.colour);
    return lightened (info.family == 2 ? 0xffb8864au : 0xff808080u);
}

// Draws a list of values as a filled curve and polls its source for new ones on a timer. The
// source returns true only when it has changed the points it was given. It runs on the message
// thread, so it must be quick and must not wait for a lock.
class ShapeView : public juce::Component, private juce::Timer
{
public:
    using Source = std::function<bool (std::vector<float>&)>;

    ShapeView (Source s, float lo, float hi, juce::Colour c) : source (std::move (s)), minimum (lo), maximum (hi), colour (c)
    {
        // Fetches once before the timer starts, so the first paint already has a curve if the lock
        // was free.
        refresh();
        startTimer (125);
    }

    // The source updates a copy of the points shown, so "changed" is
    // always against what the view paints.
    void refresh()
    {
        // Calling an empty std::function would throw.
        if (! source)
            return;
        scratch = shown;
        if (source (scratch) && scratch != shown)
        {
            // Swapping reuses both buffers. The old picture left in scratch is overwritten at the
            // next refresh.
            std::swap (scratch, shown);
            repaint();
        }
    }

    void paint (juce::Graphics& g) override
    {
        const float w = (float) getWidth(), h = (float) getHeight();
        g.setColour (juce::Colour (0xff15171c));
        // The jmax calls keep a component smaller than its margins from producing negative sizes.
        g.fillRoundedRectangle (6.0f, 3.0f, juce::jmax (w - 12.0f, 0.0f), juce::jmax (h - 6.0f, 0.0f), 4.0f);
        // With a single point the x step below would divide by zero, so only the background is
        // drawn.
        if (shown.size() < 2)
            return;
        const float pw = juce::jmax (w - 20.0f, 0.0f), ph = juce::jmax (h - 14.0f, 0.0f);
        const auto yOf = [&] (float v) {
            // NaN and infinity are drawn as 0 and everything else is held inside the range, so the
            // path never receives a bad coordinate. At height 64, ph is 50: in a -1..1 view, 1
            // maps to y 7, 0 to y 32 and -1 to y 57. The two limits must differ, since their
            // difference is the divisor.
            v = juce::jlimit (minimum, maximum, std::isfinite (v) ? v : 0.0f);
            return 7.0f + ph - (v - minimum) / (maximum - minimum) * ph;
        };
        // The middle of the plot for the oscillator's -1..1 range, the bottom edge for the LFO's
        // 0..1 range.
        const float zero = yOf (0.0f);
        if (pw > 0.0f)
        {
            g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x1f));
            g.fillRect (10.0f, zero, pw, 1.0f);
        }
        juce::Path curve, area;
        // The area starts and ends on the zero line, so the fill lies between curve and zero,
        // above or below it. The open curve is kept as a separate path so the outline does not
        // include those closing edges.
        area.startNewSubPath (10.0f, zero);
        for (size_t i = 0; i < shown.size(); ++i)
        {
            // Dividing by size - 1 puts the first point on the left margin and the last exactly on
            // the right one.
            const float x = 10.0f + (float) i * pw / (float) (shown.size() - 1), y = yOf (shown[i]);
            if (i == 0)
                curve.startNewSubPath (x, y);
            else
                curve.lineTo (x, y);
            area.lineTo (x, y);
        }
        area.lineTo (10.0f + pw, zero);
        area.closeSubPath();
        g.setColour (colour.withAlpha ((juce::uint8) 0x40));
        g.fillPath (area);
        g.setColour (colour);
        g.strokePath (curve, juce::PathStrokeType (1.5f));
    }

private:
    void timerCallback() override { refresh(); }

    Source source;
    float minimum, maximum;
    juce::Colour colour;
    std::vector<float> shown, scratch;
};

// A die button for the seed: a short click rolls, while a long press or right click opens the
// menu. The owner fills in the callbacks after construction; without isSeedUsed the die is
// disabled, and without getSeed the menu shows seed 0.
class StageSeedDice : public brvl_lumaro::SeedDice, public juce::SettableTooltipClient, private juce::Timer
{
public:
    std::function<bool()> isSeedUsed;
    std::function<int()> getSeed;

    StageSeedDice()
    {
        setTooltip ("Roll new random amplitudes (hold or right click: seed menu)");
        // Polls whether the seed matters at present, so the die follows the knob without a
        // listener on it.
        startTimer (250);
    }

    void followUse() { setEnabled (isSeedUsed ? isSeedUsed() : false); }

    void paint (juce::Graphics& g) override
    {
        const auto area = getLocalBounds().toFloat().reduced (3.0f);
        // The largest square that fits inside a 3 pixel margin, never negative. A 34 pixel die
        // gives a side of 28.
        const float s = juce::jmax (0.0f, juce::jmin ((float) getWidth() - 6.0f, (float) getHeight() - 6.0f));
        const auto square = juce::Rectangle<float> (s, s).withCentre (area.getCentre());
        g.setColour (juce::Colour (0xd915171c));
        g.fillRoundedRectangle (square, 0.2f * s);
        const auto inner = square.reduced (0.14f * s);
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) (isEnabled() ? 255 : 191)));
        g.drawRoundedRectangle (inner, 0.12f * s, juce::jmax (0.07f * s, 1.2f));
        const float d = 0.12f * s;
        // Five pips, given as fractions of the inner square. Each pair is a pip's centre, hence
        // the half diameter taken off both coordinates.
        for (auto [px, py] : { std::pair { 0.28f, 0.28f }, { 0.72f, 0.28f }, { 0.5f, 0.5f }, { 0.28f, 0.72f }, { 0.72f, 0.72f } })
            g.fillEllipse (inner.getX() + px * inner.getWidth() - d / 2, inner.getY() + py * inner.getHeight() - d / 2, d, d);
    }

    void mouseDown (const juce::MouseEvent& e) override
    {
        pressed = juce::Time::getMillisecondCounter();
        if (e.mods.isRightButtonDown())
            openMenu();
    }

    void mouseUp (const juce::MouseEvent& e) override
    {
        // A right click has already opened the menu on the press, so its release must not roll
        // too. Dragging or releasing outside the die cancels the click.
        if (e.mods.isRightButtonDown() || e.mouseWasDraggedSinceMouseDown() || ! getLocalBounds().contains (e.getPosition()))
            return;
        // Unsigned subtraction stays correct when the millisecond counter wraps: a press at
        // 0xffffff00 released at 0x64 gives 356 ms, still a roll.
        if (juce::Time::getMillisecondCounter() - pressed < 450)
            roll();
        else
            openMenu();
    }

    void roll()
    {
        // Tested here rather than in mouseUp so that it also covers the menu's roll choice, which
        // can arrive after the die has been disabled.
        if (! isEnabled())
            return;
        // Seeded once for the thread; later rolls continue the same sequence instead of reseeding.
        thread_local juce::Random random = [] {
            juce::Random r;
            r.setSeedRandomly();
            return r;
        }();
        // nextInt excludes its limit, so the result is 0..2147483646 and fits in 31 bits without a
        // sign.
        applySeed ((unsigned) random.nextInt (2147483647));
    }

    void openMenu()
    {
        const int seed = getSeed ? getSeed() : 0;
        // The clipboard is parsed once, when the menu opens. Paste is enabled by that result and
        // applies that same value, even if the clipboard changes while the menu is showing.
        const auto clip = seedFromText (juce::SystemClipboard::getTextFromClipboard());
        juce::PopupMenu menu;
        menu.addSectionHeader ("Random seed: " + seedToText (seed));
        menu.addItem (1, "Roll New Seed");
        menu.addSeparator();
        menu.addItem (2, "Copy seed");
        menu.addItem (3, "Paste seed", clip.has_value());
        menu.addItem (4, "Enter seed");
        menu.addItem (5, "Default seed");
        // The menu answers later, when the card may already be gone; the safe pointer then reads
        // as null and the choice is dropped. Closing the menu without choosing gives 0, which
        // falls to the default case.
        juce::Component::SafePointer<StageSeedDice> self (this);
        menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this), [self, seed, clip] (int choice) {
            if (self == nullptr)
                return;
            switch (choice)
            {
                case 1: self->roll(); break;
                case 2: juce::SystemClipboard::copyTextToClipboard (seedToText (seed)); break;
                case 3:
                    if (clip)
                        self->applySeed ((unsigned) *clip);
                    break;
                case 4: self->askForSeed (seed); break;
                case 5: self->applySeed (4); break;
                default: break;
            }
        });
    }

private:
    void askForSeed (int seed)
    {
        // Created with plain new because the final true passed to enterModalState makes JUCE
        // delete the window once it is dismissed. The callback runs before that deletion, so it
        // can still read the text editor.
        auto* window = new juce::AlertWindow ("Random Seed", "Enter a seed (hex like 0x1A2B, or a number):",
                                              juce::MessageBoxIconType::NoIcon);
        window->addTextEditor ("seed", seedToText (seed));
        window->addButton ("OK", 1, juce::KeyPress (juce::KeyPress::returnKey));
        window->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));
        juce::Component::SafePointer<brvl_lumaro::SeedDice> self (this);
        window->enterModalState (true, juce::ModalCallbackFunction::create ([self, window] (int result) {
                                     brvl_lumaro::applySeedDialogResult (result, self, window->getTextEditorContents ("seed"));
                                 }),
                                 true);
    }

    void timerCallback() override { followUse(); }

    juce::uint32 pressed = 0;
};

class OscStageView : public juce::Component
{
public:
    // Takes ownership of both children. addAndMakeVisible only links them to the parent and does
    // not own them.
    OscStageView (std::unique_ptr<ShapeView> v, std::unique_ptr<StageSeedDice> d) : view (std::move (v)), dice (std::move (d))
    {
        addAndMakeVisible (*view);
        addAndMakeVisible (*dice);
    }

    void resized() override
    {
        // At a height of 64 the die is 34 pixels square with its top at 15. In a 300 pixel wide
        // card its left edge is at 258, so the wave ends at 256. The die must be placed first,
        // because the wave's width is read from its position.
        const int s = juce::jmin (getHeight() - 4, 34);
        dice->setBounds (getWidth() - s - 8, (getHeight() - s) / 2, s, s);
        // The wave ends left of the die rather than running under it.
        view->setBounds (getLocalBounds().withRight (juce::jmax (0, dice->getX() - 2)));
    }

private:
    std::unique_ptr<ShapeView> view;
    std::unique_ptr<StageSeedDice> dice;
};
} // namespace

bool OscStage::drawWave (std::vector<float>& points)
{
    // Never waits: if the lock is taken, the view tries again at its next tick. Any return added
    // between here and unlock must release the lock first, or lane blocks would go on finding it
    // busy.
    if (! tryLock())
        return false;
    const auto& block = wavetable->currentBlock();
    const int n = block.frame_count;
    const int last = std::max (n, 1) - 1;
    const int frameIndex = descriptor.findParam ("wave_frame");
    // Falls back to 0, the first frame, when the parameter is not found or has no knob value.
    const float knob = frameIndex >= 0 && frameIndex < (int) knobs.size() ? knobs[(size_t) frameIndex] : 0.0f;
    // To the nearest frame, ties to the even one.
    const float position = std::isfinite (knob) ? std::nearbyint (knob * 0.00390625f * (float) last) : 0.0f;
    // The knob is scaled by 1/256 onto 0..last. With 5 frames last is 4, so a knob at 96 gives 1.5
    // and picks frame 2, and one at 160 gives 2.5 and picks frame 2 as well.
    const int frame = juce::jmin (n - 1, (int) juce::jlimit (0.0f, (float) last, position));
    // The frame is copied value by value into a local array, so the resampler works on plain
    // floats.
    float cycle[brvl_lumaro::kWaveFrameSize];
    for (int i = 0; i < brvl_lumaro::kWaveFrameSize; ++i)
        cycle[i] = rz::loadRelaxed (block.frames[(size_t) frame].cycle + i);
    const bool changed = lumaropatch::resampleShape160 (cycle, brvl_lumaro::kWaveFrameSize, points);
    unlock();
    return changed;
}

template <int mono>
bool LfoStage<mono>::drawShape (std::vector<float>& points)
{
    if (! tryLock())
        return false;
    // Skips the table's first entry and reads getResolution() values from the one after it.
    const bool changed = lumaropatch::resampleShape160 (shape.getTable() + 1, shape.getResolution(), points);
    unlock();
    return changed;
}

std::unique_ptr<juce::Component> OscStage::createExtraContentComponent()
{
    // The callbacks capture this weak reference instead of the module. Once the module is deleted
    // the cast yields null, so the wave stops updating, the die is disabled and new seeds are
    // ignored.
    juce::WeakReference<brimvale::SynthModule> weak (this);
    // Looked up once, as the descriptor's parameter order is taken as fixed; the callback tests
    // the index before each use.
    const int morphIndex = descriptor.findParam ("spectral_morph_type");
    auto view = std::make_unique<ShapeView> (
        [weak] (std::vector<float>& points) {
            auto* m = dynamic_cast<OscStage*> (weak.get());
            return m != nullptr && m->drawWave (points);
        },
        -1.0f, 1.0f, viewColour (descriptor.info));
    auto dice = std::make_unique<StageSeedDice>();
    dice->isSeedUsed = [weak, morphIndex] {
        auto* m = dynamic_cast<OscStage*> (weak.get());
        // Only "Random Amplitudes" reads the seed's table.
        return m != nullptr && morphIndex >= 0 && morphIndex < (int) m->knobs.size()
               && std::round (m->knobs[(size_t) morphIndex]) == 6.0f;
    };
    dice->getSeed = [weak] {
        auto* m = dynamic_cast<OscStage*> (weak.get());
        return m != nullptr ? m->getSeed() : 0;
    };
    // Clearing the top bit keeps the int non-negative: 0x80000005 becomes 5.
    dice->onSeed = [weak] (unsigned seed) {
        if (auto* m = dynamic_cast<OscStage*> (weak.get()))
            m->setSeed ((int) (seed & 0x7fffffffu));
    };
    // Sets the enabled state now that the callbacks are in place, rather than leaving it wrong
    // until the first timer tick.
    dice->followUse();
    return std::make_unique<OscStageView> (std::move (view), std::move (dice));
}

template <int mono>
std::unique_ptr<juce::Component> LfoStage<mono>::createExtraContentComponent()
{
    juce::WeakReference<brimvale::SynthModule> weak (this);
    // The LFO view has no die, so the curve is returned directly and fills the whole width.
    return std::make_unique<ShapeView> (
        [weak] (std::vector<float>& points) {
            auto* m = dynamic_cast<LfoStage<mono>*> (weak.get());
            return m != nullptr && m->drawShape (points);
        },
        0.0f, 1.0f, viewColour (descriptor.info));
}

// The member templates are defined in this source file, so both variants must be instantiated here
// for other files to link against them. A further value of mono would need its own pair of lines.
template bool LfoStage<0>::drawShape (std::vector<float>&);
template bool LfoStage<1>::drawShape (std::vector<float>&);
template std::unique_ptr<juce::Component> LfoStage<0>::createExtraContentComponent();
template std::unique_ptr<juce::Component> LfoStage<1>::createExtraContentComponent();
} // namespace brvl_lumaro::stages
