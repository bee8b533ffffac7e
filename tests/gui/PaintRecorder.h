#pragma once

// What a component's painting lays down, in the order it is drawn: the box of
// each glyph and the bounds of each filled shape, in the picture's pixels,
// with the colour each was drawn in. A test finds the parts of a drawing by
// their colour and place and weighs where they lie against one another.

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <vector>

namespace brimvale::test
{
struct PaintRecorder : juce::LowLevelGraphicsSoftwareRenderer
{
    struct Mark
    {
        juce::Rectangle<float> area;
        juce::Colour colour;
        bool glyph = false;
    };

    explicit PaintRecorder (const juce::Image& image) : juce::LowLevelGraphicsSoftwareRenderer (image) {}

    void drawGlyph (int glyphNumber, const juce::AffineTransform& t) override
    {
        juce::Path outline;
        const auto& font = stack->font;
        font.getTypefacePtr()->getOutlineForGlyph (glyphNumber, outline);
        const auto own = juce::AffineTransform::scale (font.getHeight() * font.getHorizontalScale(), font.getHeight())
                             .followedBy (t);
        if (! outline.isEmpty())
            note (outline.getBoundsTransformed (stack->transform.getTransformWith (own)), true);
        juce::LowLevelGraphicsSoftwareRenderer::drawGlyph (glyphNumber, t);
    }

    void fillPath (const juce::Path& path, const juce::AffineTransform& t) override
    {
        note (path.getBoundsTransformed (stack->transform.getTransformWith (t)), false);
        juce::LowLevelGraphicsSoftwareRenderer::fillPath (path, t);
    }

    void fillRect (const juce::Rectangle<float>& r) override
    {
        note (r.transformedBy (stack->transform.getTransformWith ({})), false);
        juce::LowLevelGraphicsSoftwareRenderer::fillRect (r);
    }

    void fillRect (const juce::Rectangle<int>& r, bool replace) override
    {
        note (r.toFloat().transformedBy (stack->transform.getTransformWith ({})), false);
        juce::LowLevelGraphicsSoftwareRenderer::fillRect (r, replace);
    }

    std::vector<Mark> marks;

private:
    void note (juce::Rectangle<float> area, bool glyph)
    {
        const auto& fill = stack->fillType;
        if (stack->clip == nullptr || ! stack->clip->getClipBounds().toFloat().intersects (area))
            return;
        marks.push_back ({ area, fill.isColour() ? fill.colour : juce::Colour(), glyph });
    }
};

// The marks of `c` painted whole, as its own picture.
inline std::vector<PaintRecorder::Mark> paintMarks (juce::Component& c)
{
    juce::Image image (juce::Image::ARGB, juce::jmax (1, c.getWidth()), juce::jmax (1, c.getHeight()), true);
    PaintRecorder recorder (image);
    {
        juce::Graphics g (recorder);
        c.paintEntireComponent (g, true);
    }
    return recorder.marks;
}

// The marks drawn in a colour (its alpha aside), shapes or glyphs.
inline std::vector<juce::Rectangle<float>> marksIn (const std::vector<PaintRecorder::Mark>& marks, juce::Colour c,
                                                    bool glyphs = false)
{
    std::vector<juce::Rectangle<float>> found;
    for (const auto& m : marks)
        if (m.glyph == glyphs && m.colour.withAlpha ((juce::uint8) 255) == c.withAlpha ((juce::uint8) 255))
            found.push_back (m.area);
    return found;
}

inline std::vector<juce::Rectangle<float>> glyphAreas (const std::vector<PaintRecorder::Mark>& marks)
{
    std::vector<juce::Rectangle<float>> found;
    for (const auto& m : marks)
        if (m.glyph)
            found.push_back (m.area);
    return found;
}

// A curve editor's axis numbers against its points: the 7-pixel point marks
// painted in `curve`, and how many glyphs lie inside `plot`, each of which
// must stay a pixel clear of every point.
inline int expectPlotNumbersClearOfPoints (juce::Component& curve, juce::Rectangle<float> plot, size_t pointCount)
{
    const auto marks = paintMarks (curve);
    std::vector<juce::Rectangle<float>> points;
    for (const auto& m : marks)
        if (! m.glyph && std::abs (m.area.getWidth() - 7.0f) < 0.01f && std::abs (m.area.getHeight() - 7.0f) < 0.01f)
            points.push_back (m.area);
    EXPECT_EQ (points.size(), pointCount);
    int numbers = 0;
    for (const auto& glyph : glyphAreas (marks))
        if (plot.contains (glyph.getCentre()))
        {
            ++numbers;
            for (const auto& point : points)
                EXPECT_FALSE (glyph.intersects (point.expanded (1.0f))) << glyph.toString() << " " << point.toString();
        }
    return numbers;
}
} // namespace brimvale::test
