// What lies under the cards: the fill or the glass backdrop with its leaves,
// and the grid of small crosses that moves with the view.

#include "canvas/CardLooks.h"
#include "canvas/PatchCanvas.h"

#include <cmath>

// Both the timer step and the painting of the leaves read this clock, so the sway they work out
// from it agrees.
double secondsNow() { return juce::Time::getMillisecondCounterHiRes() * 0.001; }

namespace
{
void addCross (juce::Path& path, float x, float y, float a)
{
    path.startNewSubPath (x - a, y);
    path.lineTo (x + a, y);
    path.startNewSubPath (x, y - a);
    path.lineTo (x, y + a);
}

// Brings the pan into the range from -s up to, but not including, 0, so the first column starts at
// or just left of the edge. The second fmod is for negative pans, where the first one gives a
// negative rest. With s = 24, a pan of 30 gives -18 and a pan of -10 gives -10.
float gridOffset (int panValue, float s) { return std::fmod (std::fmod ((float) panValue, s) + s, s) - s; }
} // namespace

// Doubles the spacing until the crosses are at least 18 px apart, so zooming out doesn't crowd
// them: at zoom 0.5, 12 becomes 24; at 0.1, 2.4 becomes 19.2. Zoom must be above 0, or the loop
// would never end.
float PatchCanvas::gridStep() const noexcept
{
    float s = 24.0f * zoom;
    while (s < 18.0f)
        s *= 2.0f;
    return s;
}

float PatchCanvas::gridArm() const noexcept { return juce::jlimit (2.0f, 3.0f, 3.0f * zoom); }

// The path is built without the pan, which paintGrid adds as a translation. Panning therefore
// leaves the cache valid, while a change of zoom or size calls for a rebuild.
void PatchCanvas::rebuildGridCache()
{
    gridCache.clear();
    const float s = gridStep(), a = gridArm();
    const float w = (float) getWidth(), h = (float) getHeight();
    // Runs one step past the right and bottom edges because the translation can shift the grid
    // left and up by as much as a full step.
    for (float x = 0.0f; x <= w + s; x += s)
        for (float y = 0.0f; y <= h + s; y += s)
            addCross (gridCache, x, y, a);
}

juce::Colour PatchCanvas::gridColour() const
{
    auto& theme = Theme::get();
    if (theme.glass)
        return juce::Colour (0x21ffffff);
    const auto bg = theme.colours[0];
    const float r = bg.getFloatRed(), g = bg.getFloatGreen(), b = bg.getFloatBlue();
    // The weights add up to 1, so a grey keeps its own level as brightness. A light ground gets
    // darker crosses, grey 250 giving 223; a dark one is moved 9% towards a fixed lighter tone.
    const float brightness = std::sqrt (0.241f * r * r + 0.691f * g * g + 0.068f * b * b);
    if (brightness > 0.55f)
    {
        auto ch = [] (juce::uint8 v) { return (juce::uint8) (v * 0.89285713f); };
        return juce::Colour (ch (bg.getRed()), ch (bg.getGreen()), ch (bg.getBlue()), bg.getAlpha());
    }
    return bg.interpolatedWith (juce::Colour (0xffb0a080), 0.09f);
}

// The result is in canvas coordinates and can start at negative x or y, as the canvas may cover
// only part of the editor. Backdrop and leaves are laid out over this whole area, and the canvas
// shows its own cut of it.
juce::Rectangle<int> PatchCanvas::editorAreaInCanvas() const
{
    const juce::Component* host = findParentComponentOfClass<juce::AudioProcessorEditor>();
    if (host == nullptr)
        host = getTopLevelComponent();
    // True when the canvas has no parent and is its own top level.
    if (host == this)
        return getLocalBounds();
    return getLocalArea (host, host->getLocalBounds());
}

void PatchCanvas::paint (juce::Graphics& g)
{
    auto& theme = Theme::get();
    if (! theme.glass)
    {
        g.fillAll (theme.colours[0]);
    }
    else
    {
        const auto area = editorAreaInCanvas();
        brimvale::cardlooks::paintBackdrop (g, area);
        if (theme.leaves)
            paintLeaves (g, area);
    }
    if (theme.grid)
        paintGrid (g);
}

void PatchCanvas::paintGrid (juce::Graphics& g)
{
    const float s = gridStep(), a = gridArm();
    const float ox = gridOffset (panX, s), oy = gridOffset (panY, s);
    // The clip is shifted back by the grid offset, since the crosses are compared in the path's
    // untranslated coordinates. The 2 px margin leaves room for the stroke's width.
    const auto clip = g.getClipBounds();
    const juce::Rectangle<float> v ((float) clip.getX() - 2.0f - ox, (float) clip.getY() - 2.0f - oy,
                                    juce::jmax ((float) clip.getWidth() + 4.0f, 0.0f),
                                    juce::jmax ((float) clip.getHeight() + 4.0f, 0.0f));
    const juce::PathStrokeType stroke (1.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt);
    const auto transform = juce::AffineTransform::translation (ox, oy);
    g.setColour (gridColour());

    const float w = (float) getWidth(), h = (float) getHeight();
    // A repaint of the whole canvas strokes the cached path. A smaller one, such as the box around
    // a moving leaf, builds only the crosses that reach into it.
    if (v.getX() <= -ox && v.getY() <= -oy && v.getRight() >= w - ox && v.getBottom() >= h - oy)
    {
        if (! gridCache.isEmpty())
            g.strokePath (gridCache, stroke, transform);
        return;
    }

    juce::Path partial;
    for (float x = 0.0f; x <= w + s; x += s)
    {
        if (x + a < v.getX() || x - a > v.getRight())
            continue;
        for (float y = 0.0f; y <= h + s; y += s)
            if (y + a >= v.getY() && y - a <= v.getBottom())
                addCross (partial, x, y, a);
    }
    if (! partial.isEmpty())
        g.strokePath (partial, stroke, transform);
}

//==============================================================================
PatchCanvas::GlassLeaves::GlassLeaves (PatchCanvas& owner) : canvas (&owner) {}

// Needs area to be set, as x is spread over its width. Speeds are in pixels per second, from 5 to
// 14, and sizes run from 12 to 28 px.
void PatchCanvas::GlassLeaves::spawnLeaf (Leaf& leaf, float y)
{
    leaf.x = area.getX() + random.nextFloat() * area.getWidth();
    leaf.y = y;
    leaf.angle = random.nextFloat() * juce::MathConstants<float>::twoPi;
    leaf.spin = (random.nextFloat() - 0.5f) * 0.5f;
    leaf.fallSpeed = random.nextFloat() * 9.0f + 5.0f;
    leaf.size = random.nextFloat() * 16.0f + 12.0f;
    leaf.alpha = random.nextFloat() * 0.09f + 0.07f;
    leaf.phase = random.nextFloat() * juce::MathConstants<float>::twoPi;
}

// The box that step invalidates and paintLeaves tests against the clip. Its sway must stay the
// same as the one in paintLeaves, or leaves would be cut off or leave traces. A leaf of size 20
// gets a side of 28: 1.2 times the size plus 2 px at each edge.
juce::Rectangle<int> PatchCanvas::GlassLeaves::boxAt (const Leaf& leaf, float t)
{
    const float half = leaf.size * 1.2f * 0.5f;
    const float side = juce::jmax (leaf.size * 1.2f + 4.0f, 0.0f);
    return juce::Rectangle<float> (leaf.x + std::sin (t + leaf.phase) * 10.0f - half - 2.0f, leaf.y - half - 2.0f, side,
                                   side)
        .getSmallestIntegerContainer();
}

void PatchCanvas::GlassLeaves::fitTo (juce::Rectangle<float> e)
{
    // Runs on each paint of the leaves, so an unchanged area must leave them where they are.
    if (e == area && ! particles.empty())
        return;
    const auto old = area;
    area = e;
    // One leaf for every 60000 square pixels, within 6 to 26: an area of 1200 by 800 gets 16.
    const int count = juce::jlimit (6, 26, (int) (e.getWidth() * e.getHeight() / 60000.0f));
    // The rescaling divides by the old width and height; with an empty old area all leaves are
    // placed anew instead.
    const bool oldUsable = old.getWidth() > 0 && old.getHeight() > 0;
    if (oldUsable)
    {
        for (auto& leaf : particles)
        {
            leaf.x = (leaf.x - old.getX()) * e.getWidth() / old.getWidth() + e.getX();
            leaf.y = (leaf.y - old.getY()) * e.getHeight() / old.getHeight() + e.getY();
        }
    }
    const size_t kept = oldUsable ? juce::jmin (particles.size(), (size_t) count) : 0;
    particles.resize ((size_t) count);
    for (size_t i = kept; i < particles.size(); ++i)
    {
        const float r = random.nextFloat();
        // New leaves start anywhere in the height, so they don't all enter together from the top.
        spawnLeaf (particles[i], e.getY() + r * e.getHeight());
    }
}

// The timer stops itself once there is nothing to animate; the next paintLeaves starts it again.
void PatchCanvas::GlassLeaves::timerCallback()
{
    auto& theme = Theme::get();
    if (canvas == nullptr || ! theme.glass || ! theme.leaves || ! canvas->isShowing())
    {
        stopTimer();
        return;
    }
    step (secondsNow());
}

void PatchCanvas::GlassLeaves::step (double now)
{
    // Limits a step to a quarter of a second, so after a stall a leaf falls at most 3.5 px instead
    // of jumping.
    const double dt = juce::jlimit (0.0, 0.25, now - lastTime);
    lastTime = now;
    const float t0 = (float) ((now - dt) * 0.35), t1 = (float) (now * 0.35);

    for (auto& leaf : particles)
    {
        const auto before = boxAt (leaf, t0);
        leaf.angle += (float) dt * leaf.spin;
        leaf.y += (float) dt * leaf.fallSpeed;
        // A leaf that has left the bottom comes back above the top with new random values.
        if (leaf.y - leaf.size > area.getBottom())
            spawnLeaf (leaf, area.getY() - leaf.size);
        const auto after = boxAt (leaf, t1);
        // The union covers the old place, which must be erased, and the new one.
        const auto dirty = before.isEmpty() ? after : after.isEmpty() ? before : before.getUnion (after);
        if (canvas != nullptr)
            canvas->repaint (dirty);
    }
}

void PatchCanvas::paintLeaves (juce::Graphics& g, juce::Rectangle<int> editorArea)
{
    if (leaves == nullptr)
        leaves = std::make_unique<GlassLeaves> (*this);
    leaves->fitTo (editorArea.toFloat());
    if (! leaves->isTimerRunning())
    {
        // Set before the timer starts, so the time it stood still doesn't count as falling time.
        leaves->lastTime = secondsNow();
        leaves->startTimer (50);
    }

    const float t = (float) (secondsNow() * 0.35);
    const auto clip = g.getClipBounds();
    const auto colourBase = Theme::get().glassColours[11];
    for (auto& leaf : leaves->particles)
    {
        if (! GlassLeaves::boxAt (leaf, t).intersects (clip))
            continue;
        const float sway = std::sin (t + leaf.phase) * 10.0f;
        // A tilt of up to 0.35 radians, out of step with the sway, is added to the angle that step
        // accumulates.
        const float theta = std::sin (t + leaf.phase + 1.2f) * 0.35f + leaf.angle;
        // The rotation comes first, about the leaf's own origin; after the translation it would
        // swing the leaf around the canvas corner.
        const auto transform = juce::AffineTransform::rotation (theta).translated (leaf.x + sway, leaf.y);
        const auto alphaByte = [] (float a) {
            return a <= 0.0f   ? (juce::uint8) 0
                   : a >= 1.0f ? (juce::uint8) 255
                               : (juce::uint8) juce::roundToInt (a * 255.0f);
        };

        const float R = leaf.size * 0.5f, S = R * 0.72f, P = leaf.size * 0.27f;
        juce::Path body;
        body.startNewSubPath (0.0f, S);
        body.cubicTo (1.25f * P, 0.45f * R, 1.05f * P, -0.55f * R, 0.0f, -R);
        body.cubicTo (-1.05f * P, -0.55f * R, -1.25f * P, 0.45f * R, 0.0f, S);
        body.closeSubPath();
        g.setColour (colourBase.withAlpha (alphaByte (leaf.alpha)));
        g.fillPath (body, transform);

        const float W = leaf.size * 0.5f, V = leaf.size * 0.27f;
        juce::Path veins;
        veins.startNewSubPath (0.0f, W);
        veins.quadraticTo (0.12f * V, 0.0f, 0.0f, -0.82f * W);
        // Each k gives a mirrored pair of side veins that leave the midrib and rise by 0.3 W. For
        // k = 0.05 they run from 0.23 W to -0.07 W.
        for (const float k : { -0.3f, 0.05f, 0.38f })
        {
            veins.startNewSubPath (0.0f, (k + 0.18f) * W);
            veins.lineTo (0.62f * V, (k - 0.12f) * W);
            veins.startNewSubPath (0.0f, (k + 0.18f) * W);
            veins.lineTo (-0.62f * V, (k - 0.12f) * W);
        }
        g.setColour (colourBase.withAlpha (alphaByte (leaf.alpha * 0.9f)));
        g.strokePath (veins, juce::PathStrokeType (0.7f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt),
                      transform);
    }
}
