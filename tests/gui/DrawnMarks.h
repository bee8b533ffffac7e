#pragma once

// What one component paints itself, mark by mark in the order it is drawn:
// each glyph, each fill (a stroke reaches the renderer as the fill of its
// outline, a handle as the fill of its shape), each line and each picture,
// with the pixels of the picture it changed. A walk weighs a component's own
// marks against its own texts: a grid line through a label, a value bar
// across its caption, one label drawn on another.
//
// Threads: message thread.

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace brimvale::test
{
struct DrawnTextLog;

struct DrawnMark
{
    enum class Kind
    {
        glyph,
        fill,
        line,
        image
    };

    struct Pixel
    {
        juce::Point<int> at;
        juce::Colour own;     // the mark alone, on nothing
        bool changed = false; // whether the picture shows it changed there
        bool inClip = false;  // whether its clip lets it paint there
    };

    Kind kind = Kind::fill;
    juce::Rectangle<float> shape; // its bounds, in the picture's pixels
    juce::Colour colour;          // the colour it is drawn in, if one
    int run = -1;                 // a glyph's line of text, counted from 0
    bool own = true;              // drawn by the component itself, not by one of its children
    // A glyph laid down in a picture: the index of the picture's mark.
    int carrier = -1;
    // The pixels about it, as far as the recorder watches.
    std::vector<Pixel> pixels;
};

// The texts a picture holds: the glyphs painted into it, in its pixels,
// each with its line (counted from 0), and each line's text where drawText
// or drawFittedText drew it. A view that keeps its texts as pictures and
// lays those down as it paints shows its texts only so.
struct PictureTexts
{
    std::vector<DrawnMark> glyphs;
    std::vector<juce::String> runTexts;
};

// What `paint` draws into a picture as large as `picture`: its texts.
PictureTexts textsPaintedInto (const juce::Image& picture, const std::function<void (juce::Graphics&)>& paint);

// While alive, a recorder that lays down a picture asks it for the texts
// that picture holds (null when it knows none) and lays them down with it.
struct KnownPictures
{
    explicit KnownPictures (std::function<const PictureTexts*(const juce::Image&)> find);
    ~KnownPictures();
    std::function<const PictureTexts*(const juce::Image&)> find;

    JUCE_DECLARE_NON_COPYABLE (KnownPictures)
};

// Two pixels the eye tells apart.
bool marksDiffer (juce::Colour, juce::Colour, int by = 24);

// Notes each mark drawn into a picture, and the pixels it changes inside
// `watched` (in the picture's pixels). Marks inside a transparency layer are
// noted without pixels: they reach the picture only when the layer ends.
struct MarkRecorder : juce::LowLevelGraphicsSoftwareRenderer
{
    using Base = juce::LowLevelGraphicsSoftwareRenderer;

    explicit MarkRecorder (const juce::Image&, juce::RectangleList<int> watched = {});

    void beginTransparencyLayer (float opacity) override;
    void endTransparencyLayer() override;
    void fillRect (const juce::Rectangle<int>&, bool replaceExistingContents) override;
    void fillRect (const juce::Rectangle<float>&) override;
    void fillRectList (const juce::RectangleList<float>&) override;
    void fillPath (const juce::Path&, const juce::AffineTransform&) override;
    void drawImage (const juce::Image&, const juce::AffineTransform&) override;
    void clipToImageAlpha (const juce::Image&, const juce::AffineTransform&) override;
    void restoreState() override;
    void drawLine (const juce::Line<float>&) override;
    void drawGlyph (int glyphNumber, const juce::AffineTransform&) override;

    std::vector<DrawnMark> marks;
    // Each line's text, by its number, where the log alive while it was
    // drawn noted the call that drew it into this picture.
    std::vector<juce::String> runTexts;
    const DrawnTextLog* log = nullptr;
    // Whether what is drawn now is the component's own painting, or its
    // children's over it.
    bool own = true;

private:
    template <typename Draw>
    void record (DrawnMark::Kind, juce::Rectangle<float> shape, Draw&&);
    // Lays down the texts of a picture drawn with `toDevice` after its mark.
    void layDownTexts (const juce::Image&, const juce::AffineTransform& toDevice, size_t carrier, juce::Colour ink);

    juce::Image image;
    juce::RectangleList<int> watched;
    int layers = 0;
    std::vector<float> layerAlphas; // each open layer's strength, times those it lies in
    // Where each open layer's own picture lies in the picture: JUCE draws
    // inside a layer in the layer's pixels, from its top-left corner.
    std::vector<juce::Point<int>> layerOrigins;
    juce::Point<float> inPicture() const;
    // Where the last glyph went, to tell the next one of its line from the
    // first of another text.
    float lastBaseline = 0.0f, lastHeight = 0.0f, lastX = 0.0f;
    int lastRun = -1;
    size_t lastGlyph = 0, textsNoted = 0;
    // A picture whose alpha the next fill paints in the fill's colour.
    juce::Image tintedPicture;
    juce::AffineTransform tintedToDevice;
};

// A line of text among the marks: its glyphs and their bounds together.
struct DrawnRun
{
    std::vector<size_t> glyphs; // indices into the marks
    juce::Rectangle<float> area;
    int carrier = -1;  // the picture's mark, for a text a picture holds
    juce::String text; // as drawText or drawFittedText drew it, when one did
    bool own = true;   // the component's own text, not a child's
};

// What `c` paints, in its own pixels: its own marks, and its children's texts
// and marks over them, which are its texts too and may hide its marks; the
// pixels each mark changes are watched about the texts.
struct OwnPainting
{
    std::vector<DrawnMark> marks;
    std::vector<DrawnRun> runs;
};
OwnPainting ownPainting (juce::Component& c);

// What the component's own painting lays on its own texts and its children's:
// a mark whose edge or shape lies across a line of text, and a text of its
// own whose letters lie on another's (a text's shadow or its copy a pixel or
// two aside is the text's own). One finding a text or pair of texts.
juce::StringArray ownMarksOnOwnTexts (juce::Component& c);
juce::StringArray ownMarksOnOwnTexts (const OwnPainting&);
} // namespace brimvale::test
