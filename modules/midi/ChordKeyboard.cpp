/*
 * Draws the chord that a reference note and a set of offsets produce, as a small keyboard with the
 * note names above and the offsets below. refresh copies the module's knobs into shownReference
 * and shownOffsets, and the text and painting code work from those copies. Both text lines and the
 * keys get their notes through buildShownChord, so they agree with each other. The module can
 * disappear while the component lives, so refresh and paint test for null first.
 */
#include "modules/midi/GraphicMidiAddModule.h"
#include "engine/NoteNames.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr juce::uint32 accent = 0xffffc35a;

// Expects a note of 0 or more; the remainder is the pitch class counted from C.
bool isBlackKey (int note) noexcept
{
    switch (note % 12)
    {
        case 1: case 3: case 6: case 8: case 10: return true;
        default: return false;
    }
}

// The accent moved 140/256 of the way toward white, channel by channel.
juce::Colour chordColour()
{
    const juce::Colour a (accent);
    // Integer division rounds down: the accent's 255, 195, 90 becomes 255, 227, 180.
    auto towardWhite = [] (juce::uint8 c) { return (juce::uint8) (c + ((255 - c) * 140) / 256); };
    return juce::Colour (towardWhite (a.getRed()), towardWhite (a.getGreen()), towardWhite (a.getBlue()));
}
struct ShownChord
{
    std::vector<int> notes; // ascending
    int dropped = 0;
};

ShownChord buildShownChord (int reference, const GraphicMidiAddModule::Offsets& offsets)
{
    int notes[GraphicMidiAddModule::maxChordNotes];
    ShownChord chord;
    const int count = GraphicMidiAddModule::buildChord (reference, offsets, notes, chord.dropped);
    chord.notes.assign (notes, notes + count);
    // paint takes its lowest and highest key from the two ends, so the order matters there as well
    // as in the text.
    std::sort (chord.notes.begin(), chord.notes.end());
    return chord;
}
} // namespace

ChordKeyboard::ChordKeyboard (GraphicMidiAddModule& m) : module (&m)
{
    // Loads the knob values before the timer starts, so the first paint does not have to wait for
    // a tick.
    refresh();
    startTimer (66);
}

// Returns true only when the reference or an offset changed, so an idle module causes no repaints.
bool ChordKeyboard::refresh()
{
    auto* m = dynamic_cast<GraphicMidiAddModule*> (module.get());
    if (m == nullptr)
        return false;

    const int reference = juce::jlimit (0, 127, (int) std::round (m->knobs[0]));
    GraphicMidiAddModule::Offsets offsets;
    // Offsets start at knob 2, after the reference at knob 0 and one knob that is not read here.
    for (int k = 0; k < GraphicMidiAddModule::numOffsets; ++k)
        offsets[(size_t) k] = (int) std::round (m->knobs[(size_t) (2 + k)]);

    const bool offsetsChanged = offsets != shownOffsets;
    if (reference == shownReference && ! offsetsChanged)
        return false;
    // Stored before the callback below runs, so a refresh reached from inside it finds nothing
    // changed and stops.
    shownReference = reference;
    shownOffsets = offsets;
    repaint();
    if (offsetsChanged && refreshControlsExceptHeld)
        refreshControlsExceptHeld();
    return true;
}

juce::String ChordKeyboard::getNoteLine() const
{
    juce::StringArray names;
    for (int n : buildShownChord (shownReference, shownOffsets).notes)
        names.add (getMidiNoteName (n));
    return names.joinIntoString ("  ");
}

// Lists each distinct non-zero offset once, ascending and signed: 7, 0, 4, 7, -12 reads "-12 +4 +7
// st".
juce::String ChordKeyboard::getOffsetLine() const
{
    std::vector<int> set;
    for (int o : shownOffsets)
        if (o != 0 && std::find (set.begin(), set.end(), o) == set.end())
            set.push_back (o);
    std::sort (set.begin(), set.end());

    juce::String line;
    if (set.empty())
        line = "every Note off";
    else
    {
        juce::StringArray parts;
        for (int o : set)
            parts.add (o > 0 ? "+" + juce::String (o) : juce::String (o));
        line = parts.joinIntoString (" ") + " st";
    }

    const int dropped = buildShownChord (shownReference, shownOffsets).dropped;
    if (dropped > 0)
        line << "   (" << dropped << " off the keyboard)";
    return line;
}

void ChordKeyboard::paint (juce::Graphics& g)
{
    const float W = (float) getWidth(), H = (float) getHeight();
    g.setColour (juce::Colour (0xff141414));
    g.fillRoundedRectangle (0.0f, 0.0f, W, H, 3.0f);
    if (module == nullptr)
        return;

    const auto chord = buildShownChord (shownReference, shownOffsets);
    const auto& notes = chord.notes;
    const int count = (int) notes.size();
    const int dropped = chord.dropped;
    // The key range below reads the first and last note, so an empty chord has to stop here.
    if (count == 0)
        return;

    const juce::Colour a (accent), b = chordColour();
    const float K = juce::jmax (W - 10.0f, 0.0f), C = juce::jmax (H - 6.0f, 0.0f);
    // The text rows take their height first and the keys get the rest. At a height of 100, C is
    // 94, the names fill 3 to 17, the keys 20 to 82 and the offsets 85 to 97.
    const float t = juce::jmin (C, 14.0f), bh = juce::jmin (C - t, 12.0f);

    g.setFont (juce::Font (10.0f, juce::Font::bold));
    // The cast selects the 8-bit overload of withAlpha; a plain int would be ambiguous with the
    // float one.
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0xd9));
    g.drawFittedText (getNoteLine(), juce::Rectangle<float> (5.0f, 3.0f, K, t).toNearestInt(),
                      juce::Justification::centred, 1, 0.6f);

    g.setFont (juce::Font (9.0f));
    g.setColour (dropped > 0 ? juce::Colour (0xffff8a7a) : juce::Colours::white.withAlpha ((juce::uint8) 0x99));
    g.drawFittedText (getOffsetLine(), juce::Rectangle<float> (5.0f, C + 3.0f - bh, K, bh).toNearestInt(),
                      juce::Justification::centred, 1, 0.6f);

    int low = notes[0] - notes[0] % 12;
    // The range runs from a C up to a B, or to 127. A chord of 60, 64, 67 gives 60 to 71, which
    // the next step widens to 83; near the top it can stay under two octaves.
    int high = juce::jmin (127, notes[count - 1] - notes[count - 1] % 12 + 11);
    if (high - low + 1 < 24)
        high = juce::jmin (127, low + 23);

    int whiteKeys = 0;
    for (int n = low; n <= high; ++n)
        whiteKeys += isBlackKey (n) ? 0 : 1;

    const float top = t + 6.0f;
    const float h = juce::jmax (C - t - bh - 6.0f, 0.0f);
    const float w = K / (float) juce::jmax (1, whiteKeys);
    auto fillFor = [&] (int n, juce::Colour other) {
        // Tested first so that the reference keeps the stronger accent although it is usually a
        // chord note too.
        if (n == shownReference)
            return a;
        return std::find (notes.begin(), notes.end(), n) != notes.end() ? b : other;
    };

    int index = 0;
    for (int n = low; n <= high; ++n)
    {
        // White keys are painted in a pass of their own because the black ones overlap them and
        // must come later.
        if (isBlackKey (n))
            continue;
        const float x = 5.0f + (float) index * w;
        g.setColour (fillFor (n, juce::Colour (0xffd8d8d8)));
        g.fillRoundedRectangle (x + 0.4f, top, juce::jmax (w - 0.8f, 0.0f), h, 1.2f);
        if (n % 12 == 0 && w >= 6.0f)
        {
            g.setFont (juce::Font (juce::jmin (0.9f * w, 8.0f)));
            g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x73));
            // Octaves are numbered so that note 60 is labelled 4.
            g.drawText (juce::String (n / 12 - 1), juce::Rectangle<float> (x, top + h - 10.0f, w, 10.0f),
                        juce::Justification::centred);
        }
        ++index;
    }

    index = 0;
    for (int n = low; n <= high; ++n)
    {
        if (! isBlackKey (n))
        {
            ++index;
            continue;
        }
        // index is the number of white keys already passed, so the key is centred on the boundary
        // between two of them. Both ends of the range are white, so no black key sticks out past
        // the edge.
        const float x = 5.0f + (float) index * w - 0.32f * w;
        const juce::Rectangle<float> key (x, top, 0.64f * w, 0.6f * h);
        g.setColour (juce::Colour (0xff222222));
        g.fillRoundedRectangle (key, 1.0f);
        // Transparent stands for "not in the chord". A lit key is painted inset over the dark one,
        // which leaves a dark rim.
        const auto lit = fillFor (n, juce::Colours::transparentBlack);
        if (! lit.isTransparent())
        {
            g.setColour (lit);
            g.fillRoundedRectangle (key.reduced (juce::jmin (0.8f, key.getWidth() / 2.0f),
                                                 juce::jmin (0.8f, key.getHeight() / 2.0f)),
                                    0.8f);
        }
    }
}
