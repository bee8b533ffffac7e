#pragma once

// The five typefaces Lumaro's editor draws its text with, compiled into the
// program (so the editor never depends on fonts installed on the machine)
// and registered with JUCE from memory on first use. Callers derive sized
// copies with juce::Font::withHeight. Message thread only.

#include <juce_graphics/juce_graphics.h>

namespace brvl_lumaro
{
class Fonts
{
public:
    // The set, made on first use; gone at shutdown with JUCE's
    // deleted-at-shutdown objects (a later call would make a new one).
    static Fonts* instance();
    virtual ~Fonts() = default;

    juce::Font& regular() { return fonts[0]; }
    juce::Font& light() { return fonts[1]; }
    juce::Font& title() { return fonts[2]; }
    juce::Font& titleRegular() { return fonts[3]; }
    juce::Font& monospace() { return fonts[4]; }
    // A text component's font type: 0 title, 1 light, 2 regular, any
    // other the monospace face.
    juce::Font& forType (int type);
    // Whether the face of that slot came from the program's own font data
    // (a build without the font files falls back to JUCE's default sans).
    bool isEmbedded (int slot) const { return slot >= 0 && slot < 5 && embedded[slot]; }

    Fonts();

private:
    juce::Font fonts[5];
    bool embedded[5] {};
};
} // namespace brvl_lumaro
