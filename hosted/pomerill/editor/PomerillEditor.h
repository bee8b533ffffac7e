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
#include "hosted/pomerill/engine/PomerillSong.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <map>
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
    // A message box titled with the workspace's name; onMessage, when set,
    // takes the text instead.
    void tellUser (juce::MessageBoxIconType icon, const juce::String& text);
    std::function<void (const juce::String&)> onMessage;

    // A window's content view; it reads the song through the editor.
    struct View : juce::Component
    {
        explicit View (PomerillEditor& e) : editor (e) {}
        PomerillEditor& editor;
    };

    struct Rack : pomerillui::Window
    {
        // Slots 1 to 99, 32 px a row: the lamp and number pick the edited
        // pattern's synth, the name loads a synth or opens its card.
        struct Rows : View
        {
            using View::View;
            static constexpr int rowHeight = 32, height = 99 * rowHeight;
            void paint (juce::Graphics& g) override;
            void mouseUp (const juce::MouseEvent& e) override;
            void showSynthChooser (int slot);
        };
        explicit Rack (PomerillEditor& e);
        void resized() override;
        Rows rows;
        juce::Viewport viewport;
    };

    struct Roll : pomerillui::Window
    {
        // A 128-key roll of the selected pattern: a key column on the left,
        // beats to the right. A press adds a note on the snap grid or picks
        // one (its last 7 px change its length), a drag moves it in time and
        // key, a right or double click deletes it.
        struct Grid : View
        {
            using View::View;
            static constexpr int keyColumn = 46;
            int keyAt (float y) const noexcept;
            double beatAt (float x) const noexcept;
            float xOf (double beat) const noexcept;
            float rowTop (int key) const noexcept;
            juce::Rectangle<float> noteBox (const Note& n) const noexcept;

            void paint (juce::Graphics& g) override;
            void mouseDown (const juce::MouseEvent& e) override;
            void mouseDrag (const juce::MouseEvent& e) override;
            void mouseUp (const juce::MouseEvent& e) override;
            void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& w) override;

            float rowHeight = 12.0f, pixelsPerBeat = 60.0f, topNote = 84.0f;
            double scrollBeats = 0.0, snapBeats = 0.25, newNoteLength = 0.25;
            int dragIndex = -1, dragMode = 1;
            double pressBeat = 0.0, pressStart = 0.0, pressLength = 0.0;
            int pressKey = 0, pressNote = 0;
        };
        explicit Roll (PomerillEditor& e);
        void resized() override;
        // The snap values of the snap box's items 1 to 5.
        static double snapOfItem (int id) noexcept;
        pomerillui::NumberBox synthBox, patternBox;
        pomerillui::Button playButton { "Play" }, recButton { "Rec" }, clearButton { "Clear" };
        juce::ComboBox barsBox, snapBox;
        Grid grid;
    };

    struct Playlist : pomerillui::Window
    {
        // 99 tracks in beats under a ruler. A press on empty space places the
        // selected pattern (or the selected sample) and drags it; a clip's
        // edges trim it, its body moves it; a right or double click deletes
        // (an audio clip's right click opens its menu); the ruler draws,
        // moves and clears the loop.
        struct Grid : View
        {
            using View::View;
            static constexpr int header = 82, ruler = 22;
            float xOf (double beat) const noexcept;
            double beatAt (float x) const noexcept;
            float trackTop (int track) const noexcept;
            int trackAt (float y) const noexcept;
            juce::Rectangle<float> clipBounds (int track, double start, double length) const noexcept;
            // An audio clip never runs past the end of its sample.
            double limitToSample (const Clip& c, double length) const noexcept;

            void paint (juce::Graphics& g) override;
            void mouseDown (const juce::MouseEvent& e) override;
            void mouseDrag (const juce::MouseEvent& e) override;
            void mouseUp (const juce::MouseEvent& e) override;
            void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& w) override;
            void showAudioClipMenu (int clip, int sample);
            // The menu of an audio clip of `sample` and what its item `result`
            // does (a clip or sample gone meanwhile is left alone).
            juce::PopupMenu makeAudioClipMenu (int sample) const;
            void applyAudioClipChoice (int clip, int sample, int result);
            void drawCurveAt (juce::Point<float> p);

            float trackHeight = 34.0f, pixelsPerBeat = 12.0f, scrollY = 0.0f;
            double scrollBeats = 0.0, snapBeats = 1.0;
            int dragMode = 0, dragIndex = -1, pressTrack = 1;
            double pressBeat = 0.0, pressStart = 0.0, pressLength = 0.0, pressOffset = 0.0;
            std::vector<CurvePoint> pressPoints;
            float lastDrawX = -1.0f;
            // Minimum and maximum of each 256 frames of a sample's first
            // channel, by buffer, so painting never walks the audio itself.
            // The weak share tells a freed buffer from a new one at the same
            // address.
            struct Summary
            {
                std::weak_ptr<juce::AudioBuffer<float>> source;
                std::vector<std::pair<float, float>> blocks;
            };
            std::map<const juce::AudioBuffer<float>*, Summary> waveformCache;
            const std::vector<std::pair<float, float>>& waveformOf (const std::shared_ptr<juce::AudioBuffer<float>>& audio);
        };
        // The samples, then patterns 1 to 99, 22 px a row: picking one
        // decides what a click on empty grid space places.
        struct PatternList : View
        {
            using View::View;
            static constexpr int rowHeight = 22;
            void paint (juce::Graphics& g) override;
            void mouseUp (const juce::MouseEvent& e) override;
            void mouseDrag (const juce::MouseEvent& e) override;
            void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& w) override;
            float maxScroll() const noexcept { return juce::jmax (0.0f, 99.0f * rowHeight - (float) getHeight()); }
            float scrollY = 0.0f;
        };
        explicit Playlist (PomerillEditor& e);
        void resized() override;
        void refresh();
        void recordKnob();

        // Load Sample and Save Region. Failures are told through the editor.
        void loadSample();
        void saveRegion();
        // A file as a new sample and its clip; 0 when nothing was added (a
        // folder or a missing file adds nothing and says nothing).
        int loadSampleFrom (const juce::File& file);
        // The file's name without its extension, cut at its first inner dot.
        static juce::String sampleNameOf (const juce::File& file);
        // The region as 24-bit stereo FLAC; empty when it did not encode.
        static juce::MemoryBlock encodeRegion (const juce::AudioBuffer<float>& region, double rate);
        // Encodes and writes the region; the reason it failed, or empty.
        juce::String saveRegionTo (const juce::URL& target, const juce::AudioBuffer<float>& region, double rate);

        PomerillEditor& editor;
        pomerillui::Button playSongButton { "Play Song" }, knobRecordButton { "Knob Record" }, plusButton { "+" },
            minusButton { "-" }, loadSampleButton { "Load Sample" }, saveRegionButton { "Save Region" };
        std::unique_ptr<juce::FileChooser> chooser;
        PatternList patternList;
        Grid grid;
    };

    struct Mixer : pomerillui::Window
    {
        // All 100 tracks as strips 46 px apart, scrolled sideways: number,
        // name, meter, fader, pan, polarity and the latency of the inserts.
        struct Strips : View
        {
            using View::View;
            static constexpr int pitch = 46, meterTop = 112;
            int stripAt (float x) const noexcept;
            float travel() const noexcept { return (float) getHeight() - 186.0f; }
            float maxScroll() const noexcept { return juce::jmax (0.0f, 4600.0f - (float) getWidth()); }
            // The latency text under the number: "smp", or milliseconds.
            static juce::String latencyText (int samples, double rate);
            // The share of the meter a peak fills: its square root, 0..1.
            static float meterFill (float peak) noexcept;

            void paint (juce::Graphics& g) override;
            void mouseDown (const juce::MouseEvent& e) override;
            void mouseDrag (const juce::MouseEvent& e) override;
            void mouseUp (const juce::MouseEvent& e) override;
            void mouseDoubleClick (const juce::MouseEvent& e) override;
            void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& w) override;

            float scrollX = 0.0f;
            int dragTrack = -1, dragMode = 0;
            float dragStart = 0.0f;
        };
        // The selected track's ten inserts and, below the Master, its nine
        // sends with their targets and levels; the content is 748 px high and
        // scrolls.
        struct Slots : View
        {
            using View::View;
            static constexpr int contentHeight = 748;
            int track() const noexcept;
            float maxScroll() const noexcept { return juce::jmax (0.0f, (float) (contentHeight - getHeight())); }
            // The send row under a point (-1 none) and whether it is its target box.
            std::pair<int, bool> hitSend (juce::Point<float> p) const noexcept;
            void setSendLevelFromX (int send, float x);
            bool isSendTargetAllowed (int target) const;
            // A target chosen from the menu; a refused one is told to the user.
            bool chooseSendTarget (int send, int target);
            void showSendTargetMenu (int send);
            juce::PopupMenu sendTargetMenu() const;
            void showInsertChooser (int track, int slot);

            void paint (juce::Graphics& g) override;
            void resized() override;
            void mouseDown (const juce::MouseEvent& e) override;
            void mouseDrag (const juce::MouseEvent& e) override;
            void mouseUp (const juce::MouseEvent& e) override;
            void mouseDoubleClick (const juce::MouseEvent& e) override;
            void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& w) override;

            float scrollY = 0.0f, scrollStart = 0.0f;
            int slotsMode = 0, editingSend = -1, dragStartTarget = 0, previewTarget = -2;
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
