/*
 * Paints a vertical piano and turns the pointer into held keys. Pressing and releasing set and
 * clear bits in the processor's editorKeyMask, while painting reads outputNoteMask, so keys light
 * for what sounds rather than for what is pressed here. pressedNote remembers the one key the
 * mouse holds. keyBounds and noteAt are inverse views of one geometry, counted in white keys from
 * the bottom, and must change together. The two parameter readers also serve the rest of the
 * editor.
 */
#include "hosted/chordwick/interface/ChordwickKeyboard.h"

#include "hosted/chordwick/interface/ChordwickEditorLayout.h"

#include <cmath>

namespace brvl_chordwick
{
namespace
{
constexpr float whiteKeys = 36.0f;
// Lower edges in white key units from the octave's C. A black key's centre is half a unit higher
// and must equal its entry in blackCentres: 0.5 + 0.5 = 1 for class 1. Offsets count from
// lowestNote, which therefore has to be a C.
constexpr float positionInOctave[12] = { 0.0f, 0.5f, 1.0f, 1.5f, 2.0f, 3.0f, 3.5f, 4.0f, 4.5f, 5.0f, 5.5f, 6.0f };
constexpr int blackClasses[5] = { 1, 3, 6, 8, 10 };
constexpr float blackCentres[5] = { 1.0f, 2.0f, 4.0f, 5.0f, 6.0f };
constexpr int whiteClasses[7] = { 0, 2, 4, 5, 7, 9, 11 };
} // namespace

// Converts the normalised value back to the parameter's own range. An unknown id gives 0.
int intValueOf (ChordwickProcessor& processor, const juce::String& id)
{
    if (auto* p = processor.getValueTreeState().getParameter (id))
        return juce::roundToInt (p->convertFrom0to1 (p->getValue()));
    return 0;
}

juce::Colour noteColourOf (ChordwickProcessor& processor, int pitchClass)
{
    const int v = intValueOf (processor, "notecolor" + juce::String (pitchClass));
    // The parameter packs red, green and blue into 24 bits: 0x9ECE6A gives 158, 206, 106.
    return juce::Colour ((juce::uint8) ((v >> 16) & 255), (juce::uint8) ((v >> 8) & 255), (juce::uint8) (v & 255),
                         (juce::uint8) 255);
}

PianoRollDisplay::PianoRollDisplay (ChordwickProcessor& p) : processor (p)
{
    startTimer (33);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

PianoRollDisplay::~PianoRollDisplay()
{
    stopTimer();
    // Clears both words, so a key still held when the display goes away does not stay down in the
    // processor.
    processor.editorKeyMask[0].store (0);
    processor.editorKeyMask[1].store (0);
}

void PianoRollDisplay::tick()
{
    repaint();
    if (onTick)
        onTick();
}

juce::Rectangle<float> PianoRollDisplay::keyBounds (int n) const noexcept
{
    if (n < lowestNote || n > highestNote)
        return {};
    const float h = (float) getHeight(), w = (float) getWidth(), keyH = h / whiteKeys;
    const int offset = n - lowestNote;
    const float level = 7.0f * (float) (offset / 12) + positionInOctave[offset % 12];
    if (isBlackPitchClass (n))
    {
        const float blackH = 0.62f * keyH;
        return { 0.0f, h - (level + 0.5f) * keyH - blackH / 2.0f, 0.6f * w, blackH };
    }
    return { 0.0f, h - (level + 1.0f) * keyH, w, keyH };
}

int PianoRollDisplay::noteAt (int x, int y) const noexcept
{
    const float keyH = (float) getHeight() / whiteKeys;
    const float f = (float) (getHeight() - y) / keyH;
    // Written as a negation so that the NaN or infinity from a height of zero is rejected as well.
    if (! (f >= 0.0f && f < whiteKeys))
        return -1;
    const int octave = juce::jlimit (0, 5, (int) (f / 7.0f));
    // Height within the octave. On the left part, 1.9 is within 0.31, half a black key, of centre
    // 2 and gives class 3; further right it gives white class 2.
    const float r = f - 7.0f * (float) octave;
    // Whole numbers, so a point at 0.6 of the width is already white.
    if (x * 5 < getWidth() * 3)
        for (int i = 0; i < 5; ++i)
            if (std::abs (r - blackCentres[i]) <= 0.31f)
            {
                const int note = lowestNote + 12 * octave + blackClasses[i];
                if (note <= highestNote)
                    return note;
                break;
            }
    return lowestNote + 12 * octave + whiteClasses[juce::jlimit (0, 6, (int) r)];
}

void PianoRollDisplay::pressKey (int note) noexcept
{
    // Notes 0 to 63 are in the first word, the others in the second: 70 is bit 6 of word 1. The
    // range check also makes -1 harmless, which mouseDrag relies on.
    if (note >= 0 && note < 128)
        processor.editorKeyMask[note / 64].fetch_or ((juce::uint64) 1 << (note % 64));
}

void PianoRollDisplay::releaseKey (int note) noexcept
{
    if (note >= 0 && note < 128)
        processor.editorKeyMask[note / 64].fetch_and (~((juce::uint64) 1 << (note % 64)));
}

void PianoRollDisplay::releaseHeld() noexcept
{
    if (pressedNote >= 0)
        releaseKey (pressedNote);
    pressedNote = -1;
}

void PianoRollDisplay::mouseDown (const juce::MouseEvent& e)
{
    const int n = noteAt (e.x, e.y);
    if (n < 0)
        return;
    if (pressedNote >= 0 && pressedNote != n)
        releaseKey (pressedNote);
    pressedNote = n;
    pressKey (n);
}

// Sliding to another key releases the old one before pressing the new. Off the keys n is -1: the
// held key is released and nothing is pressed until the pointer returns.
void PianoRollDisplay::mouseDrag (const juce::MouseEvent& e)
{
    const int n = noteAt (e.x, e.y);
    if (n == pressedNote)
        return;
    releaseKey (pressedNote);
    pressedNote = n;
    pressKey (n);
}

void PianoRollDisplay::mouseUp (const juce::MouseEvent&) { releaseHeld(); }

void PianoRollDisplay::mouseExit (const juce::MouseEvent&) { releaseHeld(); }

int PianoRollDisplay::hoveredNote() const
{
    // Wherever the pointer is, also over the rest of the editor: the key
    // level with it.
    if (pointerOnScreen)
    {
        const auto at = getLocalPoint (nullptr, pointerOnScreen());
        // noteAt limits only the height, so a pointer to the right of the keyboard finds the white
        // key at its level.
        return noteAt (at.x, at.y);
    }
    if (! isShowing())
        return -1;
    const auto at = getMouseXYRelative();
    return noteAt (at.x, at.y);
}

void PianoRollDisplay::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xFF141520));
    // Read once, so a note that changes while painting cannot light in one pass and not in
    // another.
    const juce::uint64 sounding[2] = { processor.outputNoteMask[0].load(), processor.outputNoteMask[1].load() };
    const bool scaleView = intValueOf (processor, "mode") == 1;
    const ScaleContext scale { intValueOf (processor, "root"), juce::jlimit (0, scaleCount - 1, intValueOf (processor, "scale")) };
    juce::Colour colours[12];
    for (int pc = 0; pc < 12; ++pc)
        colours[pc] = noteColourOf (processor, pc);
    const auto lit = [&] (int n) {
        if (((sounding[n / 64] >> (n % 64)) & 1) == 0)
            return false;
        return ! scaleView || scale.isInScale (n);
    };
    // White keys first, because the black ones overlap them.
    for (int black = 0; black < 2; ++black)
        for (int n = lowestNote; n <= highestNote; ++n)
        {
            if (isBlackPitchClass (n) != (black == 1))
                continue;
            const auto key = keyBounds (n);
            const bool on = lit (n);
            if (black == 0)
            {
                g.setColour (on ? lightenedKeyColour (colours[n % 12]) : juce::Colour (0xFFD8D8E0));
                g.fillRect (key);
                g.setColour (juce::Colour (0xFF252535));
                g.drawRect (key, 0.7f);
            }
            else
            {
                g.setColour (on ? colours[n % 12] : juce::Colour (0xFF151622));
                g.fillRect (key);
                g.setColour (juce::Colours::white.withAlpha ((juce::uint8) (on ? 0x40 : 0x25)));
                g.drawRect (key, 0.6f);
            }
        }
    const float h = (float) getHeight();
    g.setFont (juce::Font (juce::jmax (7.0f, h * 8.5f / 556.0f), juce::Font::bold));
    g.setColour (juce::Colour (0xFF55556A));
    for (int j = 2; j <= 7; ++j)
    {
        const auto key = keyBounds (12 * j + 12);
        // Centred in the part of the C key that the black key above it
        // leaves free, where it would otherwise lie on that key's edge.
        const int top = juce::jmax ((int) key.getY() + 1, (int) std::ceil (keyBounds (12 * j + 13).getBottom()) + 1);
        // For a C whose black key is out of range keyBounds is empty, and top falls back to the
        // key's own edge.
        const int bottom = (int) key.getY() + 1 + (int) (h / whiteKeys) - 2;
        g.drawText ("C" + juce::String (j), 2, top, getWidth() - 3, juce::jmax (0, bottom - top),
                    juce::Justification::centredLeft, false);
    }
    if (const int hover = hoveredNote(); hover >= 0)
    {
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x24));
        g.fillRect (keyBounds (hover));
    }
    g.setColour (juce::Colour (0xFF414868));
    g.fillRect ((float) getWidth() - 1.0f, 0.0f, 1.0f, h);
}
} // namespace brvl_chordwick
