#pragma once

// The note editor of the piano roll's card: time along x in beats, pitch
// along y in rows 0..127, a key strip on the left and a ruler on top. Every
// edit builds a new list and hands it to PianoRollModule::setNotes (after
// pushUndo where the edit is undoable). Message thread only; it holds a weak
// reference to its module and does nothing once the module is gone.

#include "modules/midi/PianoRollModule.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

class PianoRollGrid : public juce::Component
{
public:
    static constexpr int keyWidth = 46;
    static constexpr int rulerHeight = 22;

    enum class DragMode
    {
        idle,
        pan,
        moveNote,
        resizeNote,
        seek,
        audition,
        marquee,
        moveGroup
    };

    explicit PianoRollGrid (PianoRollModule& module);

    std::function<void (float)> onNoteVelocity;

    // View.
    double pixelsPerBeat = 48.0;
    double rowHeight = 14.0;
    double scrollBeat = 0.0;
    double topRow = 84.0;
    bool follow = false;
    bool selectMode = false;
    double newNoteLength = 0.5;
    int lastRevision = -1;

    DragMode mode = DragMode::idle;
    int focused = -1;
    std::vector<PianoRollNote> selection;

    void zoomTime (double factor, double x);
    void zoomRows (double factor);
    void fitToLoop();
    void clampView();
    void selectAll();
    void clearSelection();
    std::vector<int> selectedIndices() const;
    void deleteSelection();
    void setFocusedIndex (int index, bool report);
    void focusNote (const PianoRollNote& n);
    PianoRollNote focusedNote() const;
    void replaceFocusedNote (const PianoRollNote& n);
    void beginGroupMove (const juce::MouseEvent& e, int index);

    double xOfBeat (double beat) const noexcept { return (beat - scrollBeat) * pixelsPerBeat + keyWidth; }
    double yOfRow (int pitch) const noexcept { return (topRow - pitch) * rowHeight + rulerHeight; }
    double beatAtX (double x) const noexcept { return (x - keyWidth) / pixelsPerBeat + scrollBeat; }
    int pitchAtY (double y) const noexcept;
    double snapToGrid (double beat) const;
    float newNoteVelocity() const;
    bool isSelected (const PianoRollNote& n) const;
    // Two notes are one for the grid: same pitch, starts and lengths within 1e-6.
    static bool sameNote (const PianoRollNote& a, const PianoRollNote& b) noexcept;
    // The box a note is drawn in (the hit test uses the whole row).
    juce::Rectangle<float> noteBox (const PianoRollNote& n) const;

    void paint (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void mouseMagnify (const juce::MouseEvent& e, float scale) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void resized() override;

private:
    PianoRollModule* roll() const;
    void drawGridLines (juce::Graphics& g, double step, float alpha);
    int lowestVisiblePitch() const;
    int highestVisiblePitch() const;

    juce::WeakReference<brimvale::SynthModule> module;

    juce::Point<float> downPos, marqueePos;
    double downScroll = 0.0, downTop = 0.0;
    double anchorBeat = 0.0;
    int anchorPitch = 60;
    bool moved = false;
    bool undoPushed = false;
    PianoRollNote dragStartNote;
    std::vector<PianoRollNote> groupAtStart;
    bool marqueeKeeps = false;
    bool toggleOff = false;
    double groupAnchorStart = 0.0;
    double groupDeltaBeats = 0.0;
    int groupDeltaPitch = 0;
    int auditionPitch = -1;
};
