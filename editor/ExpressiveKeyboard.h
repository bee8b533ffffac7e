#pragma once

// The on-screen keyboard. With MPE off it is JUCE's keyboard on the
// processor's keyboard state; with MPE on every finger owns one note on a
// channel of its own (2 to 16) whose bend, timbre and pressure follow the
// finger, sent straight into the processor's interface MIDI queue. Shift with
// the wheel or a drag, the magnify gesture and a two-finger pinch zoom the keys.
//
// Threads: message thread only; MIDI crosses to the audio thread through
// queueUiMidi and the keyboard state.

#include "engine/BrimvaleZuzaderAudioProcessor.h"

#include <juce_audio_utils/juce_audio_utils.h>

#include <functional>
#include <map>
#include <set>
#include <vector>

class ExpressiveKeyboard : public juce::MidiKeyboardComponent
{
public:
    ExpressiveKeyboard (BrimvaleZuzaderAudioProcessor& processor, juce::MidiKeyboardState& state,
                        Orientation orientation);
    ~ExpressiveKeyboard() override;

    std::function<void()> onZoomSettled;

    // Where the MPE messages go; the processor's interface MIDI queue unless set.
    std::function<void (const juce::MidiMessage&)> midiSink;

    // Stores max(4, width) and applies the key width rule.
    void setBaseKeyWidth (float width);
    float getBaseKeyWidth() const noexcept { return baseKeyWidth; }

    // A note-off for every expressive note, then none are left.
    void releaseAllExpressiveNotes();

    struct ExpressiveNote
    {
        int touchIndex = 0;
        int note = 60;
        int channel = 2;
        juce::Point<float> start, current;
        float bend = 0.0f, timbre = 0.0f, pressure = 0.0f;
        int sentBend = 8192, sentTimbre = 0, sentPressure = 0;
    };
    const std::vector<ExpressiveNote>& getNotes() const noexcept { return notes; }

    //==========================================================================
    // The rules, as plain functions.

    // Key width for a base width, a zoom (0 or below counts as 1) and the
    // component's width.
    static float keyWidthFor (float baseWidth, float zoom, float componentWidth);
    // The channel index c (channel c + 2) for a new note; advances `nextChannel`.
    static int chooseChannel (const std::vector<ExpressiveNote>& sounding, int& nextChannel);
    // 14-bit bend value for a horizontal travel, with the mean semitone width.
    static int bendValueFor (float travel, float keyWidth);
    // Zoom of the keys, clamped as every gesture clamps it.
    static float clampZoom (float zoom) { return juce::jlimit (0.35f, 4.0f, zoom); }

    // Key position (in semitones) of an x coordinate.
    float keyAt (float x) const;
    // Sets the zoom with the anchor key kept under the anchor x.
    void setZoomAnchored (float zoom, float anchorX, float anchorKeyPosition);

    //==========================================================================
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;

    // The three mouse handlers with the pointer's source index given: each
    // finger of a touch screen is a source of its own, and its notes and its
    // part in a pinch are kept under that index.
    void pointerDown (int sourceIndex, const juce::MouseEvent&);
    void pointerDrag (int sourceIndex, const juce::MouseEvent&);
    void pointerUp (int sourceIndex, const juce::MouseEvent&);
    void mouseMagnify (const juce::MouseEvent&, float scaleFactor) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    // The part of the keys not under a scroll button, in the keyboard's
    // coordinates: a key's name is drawn whole inside it or not at all.
    juce::Rectangle<float> uncoveredKeyArea() const;

protected:
    void drawWhiteNote (int midiNoteNumber, juce::Graphics&, juce::Rectangle<float> area, bool isDown, bool isOver,
                        juce::Colour lineColour, juce::Colour textColour) override;
    juce::String getWhiteNoteText (int midiNoteNumber) override;
    // JUCE's scroll button, its arrow at rest at least as strong as it must be
    // to read at 3:1 on the button.
    void drawUpDownButton (juce::Graphics&, int w, int h, bool isMouseOver, bool isButtonPressed,
                           bool movesOctavesUp) override;

private:
    float currentZoom() const;
    void applyKeyWidth();
    void scheduleZoomSettled();
    void sendExpression (ExpressiveNote& note, const juce::MouseEvent& e, bool first);
    void sendNoteOff (const ExpressiveNote& note);
    void releaseNotesOf (int touchIndex, bool firstOnly);
    void send (const juce::MidiMessage& message);
    static int statusChannel (int channel) { return juce::jlimit (0, 15, channel - 1); }

    BrimvaleZuzaderAudioProcessor& processor;
    // While JUCE draws a white key, its name is left to drawWhiteNote.
    bool drawingUnnamedKey = false;
    float baseKeyWidth = 20.0f;
    std::map<int, juce::MouseEvent> touches;
    std::set<int> pinchTouches;
    float pinchStartDistance = 0.0f;
    float shiftZoomStartX = 0.0f;
    float zoomAtGestureStart = 1.0f;
    float anchorKey = 60.0f;
    bool shiftZooming = false;
    int zoomGeneration = 0;
    std::vector<ExpressiveNote> notes;
    int nextChannel = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ExpressiveKeyboard)
};
