#pragma once

// The song workspace's editor: the channel rack, piano roll, playlist and
// mixer, tiled (mode 0) or one of them alone on a part card (modes 1 to 4),
// with the floating slot cards the rack and the mixer open. Its 33 ms tick
// keeps the windows in step with the song, takes the notes the audio thread
// recorded, re-stretches clips once the tempo has settled and watches for
// touched parameters. Message thread only; what the audio thread writes is
// read through the processor's atomics and its recorded-note ring.

#include "hosted/pomerill/editor/PomerillKit.h"
#include "hosted/pomerill/editor/PomerillSlotCard.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <memory>
#include <vector>

namespace brvl_pomerill
{
class PomerillProcessor;

class PomerillEditor : public juce::AudioProcessorEditor, private juce::Timer
{
public:
    PomerillEditor (PomerillProcessor& processor, int mode);
    ~PomerillEditor() override;

    static juce::Point<int> defaultSize (int mode);

    void paint (juce::Graphics& g) override;
    void resized() override;

    void refreshWindows();
    void selectPattern (int pattern);
    void toggleSlotCard (int moduleId, const juce::String& title);
    void closeSlotCard (int moduleId);
    // One 33 ms step; the timer calls it.
    void tick();

    // A window's content view; it reads the song through the editor.
    struct View : juce::Component
    {
        explicit View (PomerillEditor& e) : editor (e) {}
        PomerillEditor& editor;
    };

    struct Rack : pomerillui::Window
    {
        struct Rows : View
        {
            using View::View;
            void paint (juce::Graphics& g) override;
            void mouseUp (const juce::MouseEvent& e) override;
        };
        explicit Rack (PomerillEditor& e);
        void resized() override;
        Rows rows;
        juce::Viewport viewport;
    };

    struct Roll : pomerillui::Window
    {
        struct Grid : View
        {
            using View::View;
            void paint (juce::Graphics& g) override;
        };
        explicit Roll (PomerillEditor& e);
        void resized() override;
        pomerillui::NumberBox synthBox, patternBox;
        pomerillui::Button playButton { "Play" }, recButton { "Rec" };
        juce::ComboBox barsBox;
        Grid grid;
    };

    struct Playlist : pomerillui::Window
    {
        struct Grid : View
        {
            using View::View;
            void paint (juce::Graphics& g) override;
        };
        explicit Playlist (PomerillEditor& e);
        void resized() override;
        void refresh();
        PomerillEditor& editor;
        pomerillui::Button playSongButton { "Play Song" }, knobRecordButton { "Knob Record" };
        Grid grid;
    };

    struct Mixer : pomerillui::Window
    {
        struct Strips : View
        {
            using View::View;
            void paint (juce::Graphics& g) override;
            void mouseUp (const juce::MouseEvent& e) override;
        };
        struct Slots : View
        {
            using View::View;
            void paint (juce::Graphics& g) override;
            void mouseUp (const juce::MouseEvent& e) override;
        };
        explicit Mixer (PomerillEditor& e);
        void resized() override;
        void refresh();
        PomerillEditor& editor;
        Strips strips;
        Slots slots;
    };

    PomerillProcessor& processor;
    const int mode;
    int* selectedPattern;
    int* selectedMixerTrack;
    int* selectedPlaylistTrack;
    std::unique_ptr<Rack> rack;
    std::unique_ptr<Roll> roll;
    std::unique_ptr<Playlist> playlist;
    std::unique_ptr<Mixer> mixer;
    std::vector<std::unique_ptr<PomerillSlotCard>> slotCards;
    std::unique_ptr<juce::TooltipWindow> tooltipWindow;

    // Ticks counted by the tempo watch and the re-stretches it started.
    int getTempoStableTicks() const noexcept { return tempoStableTicks; }

private:
    void timerCallback() override { tick(); }
    // The four selection values; a change of any of them refreshes.
    std::array<int, 4> selectionKey() const;

    int lastSongVersion = -1;
    int touchWatchTicks = 0;
    std::array<int, 4> lastSelectionKey { -1, -1, -1, -1 };
    double lastTempo = 0.0;
    int tempoStableTicks = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PomerillEditor)
};
} // namespace brvl_pomerill
