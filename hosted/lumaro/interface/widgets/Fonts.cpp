#include "hosted/lumaro/interface/widgets/Fonts.h"

#include "hosted/lumaro/interface/widgets/EmbeddedFonts.h"
#include "hosted/lumaro/interface/widgets/SharedInstance.h"

namespace brvl_lumaro
{
Fonts* Fonts::instance() { return &sharedInstance<Fonts>(); }

Fonts::Fonts()
{
    for (int slot = 0; slot < 5; ++slot)
    {
        const EmbeddedFont data = embeddedFont (slot);
        if (data.size > 0)
            if (auto typeface = juce::Typeface::createSystemTypefaceFor (data.bytes, data.size))
            {
                fonts[slot] = juce::Font (typeface);
                embedded[slot] = true;
            }
    }
    // Lays out one word in each face but the second title one, so the
    // glyph data is loaded before the first frame is drawn.
    for (int slot : { 0, 1, 2, 4 })
    {
        juce::GlyphArrangement glyphs;
        glyphs.addLineOfText (fonts[slot], "test", 0.0f, 0.0f);
        (void) glyphs.getBoundingBox (0, -1, true);
    }
}

juce::Font& Fonts::forType (int type)
{
    switch (type)
    {
        case 0: return title();
        case 1: return light();
        case 2: return regular();
        default: return monospace();
    }
}
} // namespace brvl_lumaro
