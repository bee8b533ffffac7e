/*
 * Lays out the rack, piano roll, playlist and mixer, either together or one per editor, and keeps
 * them in step with the processor. Selections live in the processor and are reached through
 * pointers, so they outlast the editor. A timer started at the end of the constructor drives the
 * updates: tick compares the song's change count and the current selection with those last shown
 * and calls refreshWindows when they differ. Slot cards are owned by slotCards, whichever
 * component displays them.
 */
#include "hosted/pomerill/editor/PomerillEditor.h"
#include "hosted/pomerill/editor/PomerillMenus.h"
#include "hosted/pomerill/editor/PomerillViews.h"
#include "hosted/pomerill/engine/PomerillProcessor.h"

namespace brvl_pomerill
{
using namespace pomerillui;
using namespace pomerillui::colours;

namespace
{

// Writes the box's field directly and repaints only on a change, so calling it on every refresh
// costs little.
void showBox (NumberBox& box, int v)
{
    v = juce::jlimit (box.minimum, box.maximum, v);
    if (box.value != v)
    {
        box.value = v;
        box.repaint();
    }
}
} // namespace

//==============================================================================
// Mixer.

PomerillEditor::Mixer::Mixer (PomerillEditor& e) : editor (e), strips (e), slots (e)
{
    title = "Mixer";
    addAndMakeVisible (strips);
    addAndMakeVisible (slots);
}

void PomerillEditor::Mixer::resized()
{
    // The slots take a third of the width, at most 250, and the strips the rest. At 900 wide, w is
    // 888 and c is 250, so the strips span 6 to 638 and the slots 644 to 894.
    const int w = juce::jmax (0, getWidth() - 12);
    const int c = juce::jmin (w / 3, 250);
    const int s = w - c;
    strips.setBounds (6, 36, juce::jmax (0, s - 6), juce::jmax (0, getHeight() - 42));
    slots.setBounds (s + 6, 36, c, juce::jmax (0, getHeight() - 42));
}

void PomerillEditor::Mixer::refresh()
{
    const int t = *editor.selectedMixerTrack;
    title = "Mixer - " + (t == 0 ? juce::String ("Master") : "Insert " + juce::String (t));
    repaint();
    strips.repaint();
    slots.repaint();
}

//==============================================================================
// The frame.

juce::Point<int> PomerillEditor::defaultSize (int mode)
{
    // Mode 0 shows all four windows; 1 is the rack, 2 the roll, 3 the playlist and 4 the mixer.
    if (mode == 1 || mode == 3)
        return { 640, 440 };
    if (mode == 2 || mode == 4)
        return { 900, 440 };
    return { 1600, 900 };
}

// An out-of-range mode is clamped, which resized relies on when it uses mode - 1 as an array
// index. The selection pointers refer to the processor's own fields, so editors of the same
// processor share one selection.
PomerillEditor::PomerillEditor (PomerillProcessor& p, int m)
    : juce::AudioProcessorEditor (p), processor (p), mode (juce::jlimit (0, 4, m)), selectedPattern (&p.editPattern),
      selectedMixerTrack (&p.mixerTrack), selectedPlaylistTrack (&p.selectedTrack)
{
    *selectedPattern = juce::jlimit (1, 99, processor.selectedPattern.load());
    // All four windows are made in every mode, because refreshWindows and tick use them without
    // null checks. Those the mode does not show are just left invisible.
    rack = std::make_unique<Rack> (*this);
    roll = std::make_unique<Roll> (*this);
    playlist = std::make_unique<Playlist> (*this);
    mixer = std::make_unique<Mixer> (*this);
    const juce::Component* windows[] = { rack.get(), roll.get(), playlist.get(), mixer.get() };
    for (int i = 0; i < 4; ++i)
    {
        auto* w = const_cast<juce::Component*> (windows[i]);
        addChildComponent (w);
        w->setVisible (mode == 0 || mode == i + 1);
    }
    if (mode <= 1)
        tooltipWindow = std::make_unique<juce::TooltipWindow> (this, 600);
    setResizable (true, true);
    if (mode == 0)
        setResizeLimits (960, 540, 3840, 2160);
    else
        setResizeLimits (420, 280, 2400, 1600);
    const auto size = defaultSize (mode);
    // Setting the size calls resized, which needs the windows to exist already.
    setSize (size.x, size.y);
    refreshWindows();
    // About 30 ticks a second, started last so that a tick finds everything built.
    startTimer (33);
}

PomerillEditor::~PomerillEditor()
{
    // The timer stops first, so no tick can reach a window that is already gone.
    stopTimer();
    slotCards.clear();
    tooltipWindow.reset();
    mixer.reset();
    playlist.reset();
    roll.reset();
    rack.reset();
}

void PomerillEditor::paint (juce::Graphics& g) { g.fillAll (editorBackground); }

void PomerillEditor::resized()
{
    const int W = getWidth(), H = getHeight();
    if (mode != 0)
    {
        juce::Component* shown[] = { rack.get(), roll.get(), playlist.get(), mixer.get() };
        shown[mode - 1]->setBounds (4, 4, juce::jmax (0, W - 8), juce::jmax (0, H - 8));
        return;
    }
    const int innerW = juce::jmax (0, W - 12), innerH = juce::jmax (0, H - 12);
    // The left column gets 42% of the width left after three 6-pixel gaps. At 1600 x 900, L is
    // 66444 / 100 = 664, the right column 1588 - 664 - 6 = 918, and both rows are 441 high. The
    // clamps keep very small sizes from giving negative widths.
    const int L = juce::jlimit (0, innerW, (42 * W - 756) / 100);
    const int T = juce::jlimit (0, innerH, (H - 18) / 2);
    const int gapX = juce::jmin (6, innerW - L), gapY = juce::jmin (6, innerH - T);
    const int rightW = juce::jmax (0, innerW - L - gapX), bottomH = juce::jmax (0, innerH - T - gapY);
    rack->setBounds (6, 6, L, T);
    roll->setBounds (6 + L + gapX, 6, rightW, T);
    playlist->setBounds (6, 6 + T + gapY, L, bottomH);
    mixer->setBounds (6 + L + gapX, 6 + T + gapY, rightW, bottomH);
    // After a shrink, each card's corner is pulled back so that at least 60 x 40 pixels stay
    // within reach. The single-window modes have returned before this.
    for (auto& card : slotCards)
    {
        const int x = card->getX() < 0 ? 0 : juce::jmin (card->getX(), juce::jmax (0, W - 60));
        const int y = card->getY() < 0 ? 0 : juce::jmin (card->getY(), juce::jmax (0, H - 40));
        card->setTopLeftPosition (x, y);
    }
}

std::array<int, 4> PomerillEditor::selectionKey() const
{
    return { processor.selectedSample, *selectedPattern, *selectedMixerTrack, *selectedPlaylistTrack };
}

void PomerillEditor::refreshWindows()
{
    // The count is noted before anything is read, so a change made during the refresh still
    // differs at the next tick and is picked up then.
    lastSongVersion = processor.changeCount.load();
    lastSelectionKey = selectionKey();
    const auto& pattern = patternOf (processor, *selectedPattern);
    showBox (roll->synthBox, pattern.slot);
    showBox (roll->patternBox, *selectedPattern);
    // Four units of length make one bar: 16 selects id 4, while a length of 1 rounds to 0 and is
    // raised to 1. Nothing is notified, so showing a value is not taken for an edit.
    roll->barsBox.setSelectedId (juce::jlimit (1, 16, (int) std::lround (pattern.length * 0.25)), juce::dontSendNotification);
    roll->playButton.setToggleState (processor.playMode.load() == 1, juce::dontSendNotification);
    roll->grid.repaint();
    playlist->refresh();
    mixer->refresh();
    rack->rows.repaint();
}

void PomerillEditor::selectPattern (int pattern)
{
    *selectedPattern = juce::jlimit (1, 99, pattern);
    // Choosing a pattern drops any selected sample, and the keys then play the pattern's own slot.
    processor.selectedSample = 0;
    processor.keysSlot.store (patternOf (processor, *selectedPattern).slot);
    processor.selectedPattern.store (*selectedPattern);
    // The pattern that plays restarts from its first beat.
    if (processor.playMode.load() == 1)
        processor.transportCommand.store (1);
    refreshWindows();
}

void PomerillEditor::toggleSlotCard (int moduleId, const juce::String& title)
{
    // A card already open is closed before the module is looked up, so it can be closed even if
    // its module no longer exists.
    const auto open = std::find_if (slotCards.begin(), slotCards.end(), [&] (const auto& c) { return c->getModuleId() == moduleId; });
    if (open != slotCards.end())
    {
        slotCards.erase (open);
        rack->rows.repaint();
        return;
    }
    if (processor.inner == nullptr || processor.inner->findModule (moduleId) == nullptr)
        return;

    auto card = std::make_unique<PomerillSlotCard> (processor, moduleId, title);
    juce::Component::SafePointer<PomerillEditor> safe (this);
    // The card calls this from its own code, and closing destroys the card, so the erase waits
    // until the call has returned. By then the editor may be gone too, which the safe pointer
    // detects.
    card->onClose = [safe, moduleId] {
        juce::MessageManager::callAsync ([safe, moduleId] {
            if (safe != nullptr)
                safe->closeSlotCard (moduleId);
        });
    };
    // A single-window editor puts the card on the top-level component, with that component's size
    // as its room.
    juce::Component* host = this;
    if (mode != 0)
        host = getTopLevelComponent();
    const int n = (int) slotCards.size();
    card->setSize (juce::jmin (card->getWidth(), juce::jmax (0, host->getWidth() - 20)),
                   juce::jmin (card->getHeight(), juce::jmax (0, host->getHeight() - 20)));
    // Each card already open shifts the new one by 24 pixels. In a host 1600 wide, a second card
    // 400 wide goes to 24 + 600 = 624.
    const int x = 24 * n + (host->getWidth() - card->getWidth()) / 2;
    const int y = 24 * n + (host->getHeight() - card->getHeight()) / 3;
    card->setTopLeftPosition (juce::jmax (0, x), juce::jmax (0, y));
    card->setVisible (true);
    host->addChildComponent (*card);
    card->toFront (false);
    slotCards.push_back (std::move (card));
    rack->rows.repaint();
}

void PomerillEditor::closeSlotCard (int moduleId)
{
    // An id with no open card removes nothing, so a delayed close after the card has gone does no
    // harm.
    slotCards.erase (std::remove_if (slotCards.begin(), slotCards.end(), [&] (const auto& c) { return c->getModuleId() == moduleId; }),
                     slotCards.end());
    rack->rows.repaint();
}

void PomerillEditor::tick()
{
    if (processor.changeCount.load() != lastSongVersion || selectionKey() != lastSelectionKey)
        refreshWindows();

    // Whatever the editor shows: notes recorded from the host's MIDI reach
    // the pattern even while only the rack, the playlist or the mixer is open.
    processor.mergeRecordedNotes();
    roll->recButton.setToggleState (processor.recordEnabled.load(), juce::dontSendNotification);

    const int t = processor.playMode.load();
    roll->playButton.setToggleState (t == 1, juce::dontSendNotification);
    playlist->playSongButton.setToggleState (t == 2, juce::dontSendNotification);
    if (t == 1)
        roll->grid.repaint();
    if (t == 2)
        playlist->grid.repaint();
    mixer->strips.repaint();

    // The tempo and touched-parameter checks run only in editors that show the playlist.
    if (mode == 0 || mode == 3)
    {
        const double tempo = processor.hostTempo.load();
        // Every tempo change restarts the count, and the samples are restretched once it has held
        // for 15 ticks, about half a second. Testing for exactly 15 makes this happen once per
        // change, as later ticks count on past it.
        if (std::abs (tempo - lastTempo) > 0.005)
        {
            lastTempo = tempo;
            tempoStableTicks = 0;
        }
        else if (++tempoStableTicks == 15 && processor.restretchSamples())
            refreshWindows();

        // Checked every tenth tick, about three times a second, and the playlist is refreshed only
        // if the label came out different.
        if (++touchWatchTicks >= 10)
        {
            touchWatchTicks = 0;
            const auto before = processor.lastTouched.label;
            processor.detectTouchedParameter();
            if (processor.lastTouched.label != before)
                playlist->refresh();
        }
    }
}
} // namespace brvl_pomerill
