#pragma once

// The piano keyboard at the bottom of the editor: all 128 notes as 75 white
// and 53 black keys across the width. It lights the notes that are on in the
// synth's keyboard state (from the mouse, MIDI input or the host),
// highlights the key under the mouse, and plays with the mouse: a press
// sends a note-on whose velocity grows towards the key's bottom, a drag
// glides from key to key, a release sends the note-off. A note still held
// by the mouse when the keyboard goes is released.

#include "hosted/lumaro/interface/widgets/OpenGlMultiQuad.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace brvl_lumaro
{
class MidiKeyboard : public OpenGlComponent
{
public:
    static constexpr int kNumWhiteKeys = 75;
    static constexpr int kNumBlackKeys = 53;
    static constexpr float kBlackKeyHeightRatio = 0.7f;

    explicit MidiKeyboard (juce::MidiKeyboardState& state);
    static std::unique_ptr<MidiKeyboard> create (juce::MidiKeyboardState& state)
    {
        return std::make_unique<MidiKeyboard> (state);
    }
    ~MidiKeyboard() override;

    void init (OpenGlWrapper& wrapper) override;
    void render (OpenGlWrapper& wrapper, bool animate) override;
    void destroy (OpenGlWrapper& wrapper) override;
    void paintBackground (juce::Graphics& g) override;
    void resized() override;
    void parentHierarchyChanged() override;
    void visibilityChanged() override;

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseMove (const juce::MouseEvent& e) override;
    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;

    int getNoteAtPosition (juce::Point<float> position) const;
    float getVelocityAtPosition (int note, juce::Point<float> position) const;
    static bool isWhiteKey (int note);
    int getHoverNote() const { return hoverNote; }
    void setMidiChannel (int channel) { midiChannel = channel; }

private:
    void setColors();
    void releaseHeldNote();
    juce::Rectangle<float> whiteKeyArea (int whiteIndex) const;
    float blackKeyLeft (int blackIndex) const;

    juce::MidiKeyboardState& state;
    int midiChannel = 1;
    int hoverNote = -1;
    bool holding = false;
    OpenGlMultiQuad blackKeys, pressedWhite, pressedBlack;
    OpenGlQuad hoverKey;
    juce::Colour pressedColor, hoverColor, whiteKeyColor, blackKeyColor;
};
} // namespace brvl_lumaro
