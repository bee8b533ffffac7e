#pragma once

// The piano roll's card content: a toolbar of buttons, value bars, a grid
// box and a status line above the note grid, with a corner grip that sizes
// the card. Controls write parameters through setParameter or call the
// module; a 33 ms timer pulls the module's state back. Message thread only;
// the panel holds a weak reference and does nothing once the module is gone.

#include "engine/ValueBar.h"
#include "modules/midi/PianoRollGrid.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

class PianoRollPanel : public juce::Component, public brimvale::ExtraContentParamListener, private juce::Timer
{
public:
    struct ResizeGrip : juce::Component
    {
        ResizeGrip();
        std::function<void (juce::Point<int>)> onDrag; // the wanted corner, in the panel
        void paint (juce::Graphics& g) override;
        void mouseDown (const juce::MouseEvent& e) override;
        void mouseDrag (const juce::MouseEvent& e) override;

    private:
        juce::Point<int> offset;
    };

    explicit PianoRollPanel (PianoRollModule& module);
    ~PianoRollPanel() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    // One tick of the refresh timer; tests call it in place of waiting.
    void timerCallback() override;
    void refreshTransport();
    void refreshPlayAllButton();
    // What the grip asks for: the corner of the card in panel coordinates.
    void resizeFromGrip (juce::Point<int> corner);

    PianoRollGrid grid;
    ResizeGrip grip;
    juce::TextButton recButton { "Rec" }, playButton { "Play" }, rewindButton { "|<" }, playAllButton { "Play All" },
        hostButton { "Host" }, loopButton { "Loop" }, undoButton { "Undo" }, fitButton { "Fit" },
        zoomOutButton { "H-" }, zoomInButton { "H+" }, rowsDownButton { "V-" }, rowsUpButton { "V+" },
        followButton { "Follow" }, importButton { "Import" }, exportButton { "Export" }, selectButton { "Select" },
        allButton { "All" }, clearButton { "Clear" };
    brimvale::ValueBar tempoBar, barsBar, velocityBar, swingBar;
    juce::ComboBox gridBox;
    juce::Label status;
    int toolbarHeight = 0;

private:
    PianoRollModule* roll() const;
    void setParam (const char* id, float value);
    float param (const char* id) const;
    void styleRollButton (juce::TextButton& b);
    void styleRollKnob (juce::Slider& s, double lo, double hi, const juce::String& suffix);
    void toggleRecording();
    void velocityFromGrid (float velocity);

    juce::WeakReference<brimvale::SynthModule> module;
    bool velocityFromGridFlag = false;
    bool fitted = false;
};
