// The mixer window's insert and send panel.

#include "hosted/pomerill/editor/PomerillEditor.h"
#include "hosted/pomerill/editor/PomerillMenus.h"
#include "hosted/pomerill/editor/PomerillViews.h"

namespace brvl_pomerill
{
using namespace pomerillui;
using namespace pomerillui::colours;

namespace
{
// toMaster fills the number box of a send whose target is 0, and dragged outlines the box whose
// target is being dragged; the other four are short names for colours of the shared theme.
const juce::Colour slate = grey, mist = buttonColour, paper = lightTextColour, ink = darkTextColour,
                   toMaster { 0xff1d4640 }, dragged { 0xff40f0ee };
// Empty slots and sends are named in a lighter slate, hue kept: the slate
// itself reads under 3:1 on their sunken boxes.
const juce::Colour slateText { 0xffbbc1c4 };

// The text holds one character as two UTF-8 bytes, so paint() has to pass it through
// String::fromUTF8. The space after \x98 also matters: a hex escape runs on for as long as hex
// digits follow.
const char* const helpText =
    "Tap a number to choose where this track goes (or drag it), drag the bar for how much. The track's effects with a "
    "second input (Sidechain Comp, Vocoder ...) always hear a send in full: at 0 % it is a sidechain only.\n"
    "Under each fader: its pan (drag; double-tap centres it), \xc3\x98 to invert its polarity (red while on), and the "
    "latency its effects add (samples, then ms).";

// Checks both indices before it reads the arrays, so callers can pass rows worked out from pixels.
// Null covers an index out of range, a missing inner engine, a track that does not exist and an
// empty slot alike.
const ModuleInstance* insertModule (PomerillProcessor& p, int t, int r)
{
    if (t < 0 || t >= PomerillProcessor::numTracks || r < 0 || r >= PomerillProcessor::numInserts || p.inner == nullptr)
        return nullptr;
    // Track 0 is the master and skips the existence test; its slots are read in any case.
    if (t > 0 && ! p.tracks[(size_t) t].exists())
        return nullptr;
    // A negative id marks an empty slot, so findModule() is not asked for it.
    const int id = p.tracks[(size_t) t].fx[(size_t) r];
    return id >= 0 ? p.inner->findModule (id) : nullptr;
}

juce::String typeNameOf (const ModuleInstance& m) { return m.info != nullptr ? m.info->name : juce::String ("Effect"); }

juce::String targetText (PomerillProcessor& p, int i) { return twoDigits (i) + "  " + p.getTrackName (i); }
} // namespace

// When onMessage is set it takes the text and the icon is dropped. Otherwise the box opens
// asynchronously, so the caller goes on before the user has answered.
void PomerillEditor::tellUser (juce::MessageBoxIconType icon, const juce::String& text)
{
    if (onMessage)
        onMessage (text);
    else
        juce::AlertWindow::showMessageBoxAsync (icon, "Pomerill DAW", text);
}

// Limits the editor's shared selection to the range of the track array, since the methods here
// index with the result unchecked.
int PomerillEditor::Mixer::Slots::track() const noexcept
{
    return juce::jlimit (0, PomerillProcessor::numTracks - 1, *editor.selectedMixerTrack);
}

// Turns a position into a send index and whether it lies on the number box (true) or on the level
// bar (false). The index is -1 for a miss, for the master, which has no sends, and for the fixed
// title in the top 30 pixels.
std::pair<int, bool> PomerillEditor::Mixer::Slots::hitSend (juce::Point<float> at) const noexcept
{
    const float W = (float) getWidth();
    if (track() <= 0 || at.y < 30.0f)
        return { -1, false };
    for (int s = 0; s < PomerillProcessor::numSends; ++s)
    {
        // These must stay the numbers paint() uses: unscrolled, send 1 covers y 370 to 398, and
        // the 4 pixels before the next row hit nothing.
        const float y = 338.0f + 32.0f * (float) s - scrollY;
        // The box is painted from x 6 to 56 and the bar starts at 62, so 59 splits the gap between
        // them in the middle.
        if (at.x >= 6.0f && at.x < W - 12.0f && at.y >= y && at.y < y + 28.0f)
            return { s, at.x < 59.0f };
    }
    return { -1, false };
}

// The inverse of the fill drawn in paint(), which starts at x 64. In a panel 178 wide the usable
// width is 100, so x 114 gives 0.5; positions beyond either end give 0 or 1.
void PomerillEditor::Mixer::Slots::setSendLevelFromX (int send, float x)
{
    // In a very narrow panel this goes down to -4, which is why the division below uses at least
    // 1.
    const float usable = juce::jmax (0.0f, (float) getWidth() - 74.0f) - 4.0f;
    editor.processor.setSendLevel (track(), send, juce::jlimit (0.0f, 1.0f, (x - 64.0f) / juce::jmax (usable, 1.0f)));
    repaint();
}

// Judges a dragged number without changing anything: paint() dims a refused one and mouseUp()
// drops it. Clearing the target (-1) is allowed at once.
bool PomerillEditor::Mixer::Slots::isSendTargetAllowed (int g) const
{
    if (g < 0)
        return true;
    auto& p = editor.processor;
    const int t = track();
    if (g == t || p.sendReaches (t, g))
        return false;
    // One track may not send to the same target twice. The send being edited is left out, so that
    // dragging it back to its present target is not refused as a duplicate.
    for (int k = 0; k < PomerillProcessor::numSends; ++k)
        if (k != editingSend && p.tracks[(size_t) t].sends[(size_t) k].target == g)
            return false;
    return true;
}

// Leaves the decision to setSendTarget() and tells the user about a refusal. The windows are
// refreshed in both cases.
bool PomerillEditor::Mixer::Slots::chooseSendTarget (int send, int target)
{
    const bool accepted = editor.processor.setSendTarget (track(), send, target);
    if (! accepted)
        editor.tellUser (juce::MessageBoxIconType::InfoIcon,
                         "That track is already one of this insert's sends, or it leads back here.");
    editor.refreshWindows();
    return accepted;
}

// Item ids are the target plus 10, because a popup menu returns 0 when it is dismissed and -1 has
// to be a choice too: None is 9, the master 10 and track 5 is 15.
juce::PopupMenu PomerillEditor::Mixer::Slots::sendTargetMenu() const
{
    auto& p = editor.processor;
    const int t = track();
    juce::PopupMenu menu;
    menu.addItem (9, "None");
    menu.addItem (10, "00  Master");
    menu.addSeparator();
    // The short list holds tracks whose slot has a synth. The bound on i has to be tested before
    // slots is indexed, as the loop runs over tracks and not slots.
    for (int i = 1; i < PomerillProcessor::numTracks; ++i)
        if (i != t && i < PomerillProcessor::numSlots && p.slots[(size_t) i].synth >= 0)
            menu.addItem (i + 10, targetText (p, i), ! p.sendReaches (t, i));
    // The full list repeats the ids of the short one, so both lead to the same target. Its first
    // group starts at 1, since the master has its own item.
    juce::PopupMenu any;
    for (int first = 0; first < 100; first += 10)
    {
        juce::PopupMenu group;
        for (int i = juce::jmax (1, first); i <= first + 9; ++i)
            group.addItem (i + 10, targetText (p, i), i != t && ! p.sendReaches (t, i));
        any.addSubMenu (twoDigits (juce::jmax (1, first)) + " - " + twoDigits (first + 9), group);
    }
    menu.addSubMenu ("Any track", any);
    return menu;
}

// The menu is asynchronous and the panel may be gone when it closes, hence the SafePointer. A
// dismissed menu gives 0 and is ignored; None gives 9 and so becomes target -1.
void PomerillEditor::Mixer::Slots::showSendTargetMenu (int send)
{
    juce::Component::SafePointer<Slots> safe (this);
    sendTargetMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this), [safe, send] (int r) {
        if (safe != nullptr && r >= 1)
            safe->chooseSendTarget (send, r - 10);
    });
}

void PomerillEditor::Mixer::Slots::showInsertChooser (int t, int r)
{
    // The callback runs after this method has returned, so it shares ownership of the very list
    // the menu was built from and its item numbers still fit.
    auto choices = std::make_shared<std::vector<PomerillProcessor::Choice>> (PomerillProcessor::listInsertChoices());
    juce::Component::SafePointer<PomerillEditor> safe (&editor);
    buildModuleTypeMenu (*choices, true)
        .showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this), [safe, choices, t, r] (int k) {
            // Item numbers start at 1, with 0 for a dismissed menu, so item k stands for choices[k
            // - 1].
            if (safe == nullptr || k <= 0 || k > (int) choices->size())
                return;
            // The old module has to be looked up before setInsert(), while the slot still names
            // it; its open card would otherwise stay behind for a replaced effect.
            if (const auto* old = insertModule (safe->processor, t, r))
                safe->closeSlotCard (old->id);
            safe->processor.setInsert (t, r, (*choices)[(size_t) k - 1].id);
            safe->refreshWindows();
        });
}

// Draws the scrolled content first, clipped to the area under the title, then the title and the
// scroll bar at fixed places.
void PomerillEditor::Mixer::Slots::paint (juce::Graphics& g)
{
    auto& p = editor.processor;
    const int t = track();
    const float W = (float) getWidth(), H = (float) getHeight();
    g.fillAll (palette::moss);
    {
        // The saved state ends with this block and lifts the clip again; without that the title
        // strip could not be drawn.
        juce::Graphics::ScopedSaveState save (g);
        g.reduceClipRegion (0, 30, getWidth(), juce::jmax (0, getHeight() - 30));

        g.setFont (juce::Font (13.0f));
        for (int r = 0; r < PomerillProcessor::numInserts; ++r)
        {
            // Rows are 28 pixels apart and mouseUp() divides by the same number to find the row,
            // so the two must change together.
            const float y = 30.0f + 28.0f * (float) r - scrollY;
            const auto* m = insertModule (p, t, r);
            const juce::Rectangle<float> row (6.0f, y, W - 18.0f, 25.0f);
            if (m == nullptr)
                paintSunken (g, row, 3.0f, palette::moss.darker (0.14f), 0.6f);
            else
                paintRaised (g, row, 3.0f, mist.darker (0.1f), 1.0f);
            g.setColour (m != nullptr ? accentColour : slate.withAlpha (0.6f));
            g.fillEllipse (W - 28.0f, y + 7.5f, 10.0f, 10.0f);
            g.setColour (white.withAlpha (m != nullptr ? 0.5f : 0.15f));
            g.fillEllipse (W - 26.0f, y + 8.5f, 4.0f, 3.0f);
            g.setColour (m != nullptr ? ink : slateText);
            g.drawText (m != nullptr ? typeNameOf (*m) : "Slot " + juce::String (r + 1),
                        juce::Rectangle<float> (16.0f, y, juce::jmax (0.0f, W - 38.0f), 25.0f),
                        juce::Justification::centredLeft, true);
        }

        g.setColour (paper);
        g.setFont (juce::Font (13.0f, juce::Font::bold));
        g.drawText (t == 0 ? "The master goes to the output" : "Sends  (to track, level)",
                    juce::Rectangle<float> (8.0f, 316.0f - scrollY, W - 20.0f, 18.0f), juce::Justification::centredLeft,
                    true);

        if (t > 0)
        {
            const float barWidth = juce::jmax (0.0f, W - 74.0f);
            for (int s = 0; s < PomerillProcessor::numSends; ++s)
            {
                const float y = 338.0f + 32.0f * (float) s - scrollY;
                const auto& send = p.tracks[(size_t) t].sends[(size_t) s];
                const float level = send.level;
                // -2 means that no preview exists yet, as -1 already stands for "no target". A
                // press on the box therefore keeps showing the stored target until the drag
                // begins.
                const bool showingDrag = s == editingSend && slotsMode == 1 && previewTarget > -2;
                const int shown = showingDrag ? previewTarget : send.target;
                const juce::Rectangle<float> box (6.0f, y, 50.0f, 28.0f);
                paintSunken (g, box, 3.0f,
                             shown == 0 ? toMaster : (shown > 0 ? palette::rust.darker (0.15f) : palette::moss.darker (0.2f)), 0.8f);
                // No target reads "--" at 0.65: at 0.4 it reads under 3:1 on the box.
                const float boxAlpha = showingDrag && ! isSendTargetAllowed (shown) ? 0.35f : (shown < 0 ? 0.65f : 1.0f);
                g.setColour (paper.withAlpha (boxAlpha));
                g.setFont (juce::Font (14.0f, juce::Font::bold));
                g.drawText (shown >= 0 ? twoDigits (shown) : juce::String ("--"), box, juce::Justification::centred,
                            false);
                if (showingDrag)
                {
                    g.setColour (dragged);
                    g.drawRoundedRectangle (6.5f, y + 0.5f, 49.0f, 27.0f, 3.0f, 1.5f);
                }

                paintSunken (g, { 62.0f, y, barWidth, 28.0f }, 3.0f, palette::moss.darker (0.28f), 0.8f);
                juce::String text;
                if (shown >= 0)
                {
                    // Mirrors setSendLevelFromX(): with W at 178 the bar is 104 wide, and level
                    // 0.5 fills 50 of the inner 100 pixels. A fill under 2 pixels is left out.
                    const float f = juce::jmax (0.0f, (barWidth - 4.0f) * level);
                    if (f >= 2.0f)
                        paintRaised (g, { 64.0f, y + 2.0f, f, 24.0f }, 2.0f,
                                     accentColour.withMultipliedBrightness (0.85f), 1.0f);
                    g.setColour (level > 0.55f ? ink : paper);
                    const auto percent = juce::String (juce::roundToInt (100.0f * level)) + " %";
                    // At level 0 a send to a track reads "sidechain only", while one to the master
                    // reads "0 %".
                    if (shown == 0)
                        text = "Master  " + percent;
                    else
                        text =
                            p.getTrackName (shown) + "  " + (level > 0.0f ? percent : juce::String ("sidechain only"));
                }
                else
                {
                    g.setColour (slateText);
                    text = "Send " + juce::String (s + 1);
                }
                g.setFont (juce::Font (12.0f));
                g.drawText (text, juce::Rectangle<float> (70.0f, y, juce::jmax (0.0f, barWidth - 16.0f), 28.0f),
                            juce::Justification::centredLeft, true);
            }

            // The cast picks the overload that takes 0 to 255; a plain int would be ambiguous
            // between it and the float one.
            g.setColour (paper.withAlpha ((juce::uint8) 191));
            g.setFont (juce::Font (11.0f));
            g.drawFittedText (juce::String::fromUTF8 (helpText), 8, (int) (630.0f - scrollY), getWidth() - 22, 112,
                              juce::Justification::topLeft, 9, 0.0f);
        }
    }

    // Painted after the content and outside its clip, so rows that scroll up vanish under the
    // title.
    g.setColour (palette::moss);
    g.fillRect (0.0f, 0.0f, W, 30.0f);
    g.setColour (paper);
    g.setFont (juce::Font (14.0f, juce::Font::bold));
    g.drawText (t == 0 ? juce::String ("Master") : "Insert " + twoDigits (t) + "  " + p.getTrackName (t),
                juce::Rectangle<float> (8.0f, 0.0f, juce::jmax (0.0f, W - 16.0f), 26.0f),
                juce::Justification::centredLeft, true);

    // The test also keeps the divisor contentHeight - H above zero. The thumb's length m follows h
    // squared: an h of 359 gives 179.5, half the bar.
    if ((float) contentHeight > H)
    {
        const float h = H - 30.0f, m = h * h / 718.0f;
        g.setColour (black.withAlpha ((juce::uint8) 64));
        g.fillRoundedRectangle (W - 8.0f, 30.0f, 5.0f, h, 2.5f);
        g.setColour (paper.withAlpha ((juce::uint8) 178));
        g.fillRoundedRectangle (W - 8.0f, 30.0f + (h - m) * scrollY / ((float) contentHeight - H), 5.0f, m, 2.5f);
    }
}

// A taller panel has less to scroll, so the old position is limited again.
void PomerillEditor::Mixer::Slots::resized() { scrollY = juce::jlimit (0.0f, maxScroll(), scrollY); }

// Picks the gesture and changes no data yet: mode 1 drags a target number, 2 a level, 3 scrolls,
// and 0 is idle. A bar without a target stays in mode 3, so dragging it scrolls and tapping it
// opens the target menu.
void PomerillEditor::Mixer::Slots::mouseDown (const juce::MouseEvent& e)
{
    const auto [s, onBox] = hitSend (e.position);
    scrollStart = scrollY;
    editingSend = s;
    slotsMode = 3;
    if (s >= 0)
    {
        const int target = editor.processor.tracks[(size_t) track()].sends[(size_t) s].target;
        if (onBox)
        {
            slotsMode = 1;
            dragStartTarget = target;
        }
        else if (target >= 0)
            slotsMode = 2;
    }
}

void PomerillEditor::Mixer::Slots::mouseDrag (const juce::MouseEvent& e)
{
    // Small jitter does not count as a drag, and mouseUp() asks the same question, so a press ends
    // up as either a tap or a drag.
    if (! e.mouseWasDraggedSinceMouseDown())
        return;
    const int dy = juce::roundToInt (e.position.y - e.mouseDownPosition.y);
    // Seven pixels make one step and up counts higher: from 12, dragging up 21 pixels shows 15.
    // The result is only a preview until mouseUp(), whereas a level is applied during the drag.
    if (slotsMode == 1)
        previewTarget = juce::jlimit (-1, 99, dragStartTarget - dy / 7);
    else if (slotsMode == 2)
        setSendLevelFromX (editingSend, e.position.x);
    else
        scrollY = juce::jlimit (0.0f, maxScroll(), scrollStart - (float) dy);
    repaint();
}

void PomerillEditor::Mixer::Slots::mouseUp (const juce::MouseEvent& e)
{
    auto& p = editor.processor;
    const int t = track();
    // Copied before the reset, because the branches below return early and paint() must stop
    // showing the preview whichever one runs.
    const int mode = slotsMode, preview = previewTarget;
    slotsMode = 0;
    previewTarget = -2;

    if (e.mouseWasDraggedSinceMouseDown())
    {
        // A preview of -2 means nothing was chosen. An unchanged or refused number is dropped
        // without the message chooseSendTarget() would show.
        if (mode == 1 && preview >= -1 && editingSend >= 0
            && preview != p.tracks[(size_t) t].sends[(size_t) editingSend].target && isSendTargetAllowed (preview))
            p.setSendTarget (t, editingSend, preview);
        editor.refreshWindows();
        return;
    }

    if (mode == 1)
    {
        if (! e.mods.isRightButtonDown())
            showSendTargetMenu (editingSend);
        else if (t >= 1 && t <= 99 && editingSend >= 0 && editingSend < PomerillProcessor::numSends)
        {
            p.ensureTrack (t);
            auto& send = p.tracks[(size_t) t].sends[(size_t) editingSend];
            // The old target is kept before it is overwritten and handed to releaseTrack() after
            // the rewiring. The master (0) and an empty send (-1) are not handed over.
            const int old = send.target;
            send.target = -1;
            p.rewireTrack (t);
            if (old > 0)
                p.releaseTrack (old);
            ++p.changeCount;
            repaint();
        }
        return;
    }
    if (mode == 2)
    {
        setSendLevelFromX (editingSend, e.position.x);
        return;
    }
    if (editingSend >= 0)
    {
        showSendTargetMenu (editingSend);
        return;
    }

    if (e.position.y < 30.0f)
        return;
    // Inverse of the row layout in paint(): unscrolled, y 100 gives 70 / 28 and so row 2. The 3
    // pixels under a slot belong to it, and rows past the last insert are ignored.
    const int r = (int) ((e.position.y - 30.0f + scrollY) / 28.0f);
    if (r < 0 || r >= PomerillProcessor::numInserts)
        return;
    if (const auto* m = insertModule (p, t, r))
    {
        const int id = m->id;
        const auto title = (t == 0 ? juce::String ("Master") : "Insert " + twoDigits (t)) + "  " + typeNameOf (*m);
        if (! e.mods.isRightButtonDown())
        {
            editor.toggleSlotCard (id, title);
            return;
        }
        // Both menu actions run later. They hold t and r by value, so they act on the slot that
        // was pressed even if another track is selected meanwhile.
        juce::Component::SafePointer<Slots> safe (this);
        showModuleActionMenu (
            *this, editor, id, title,
            [safe, t, r] {
                if (safe != nullptr)
                    safe->showInsertChooser (t, r);
            },
            [safe, t, r] {
                if (safe != nullptr)
                    safe->editor.processor.clearInsert (t, r);
            });
        return;
    }
    showInsertChooser (t, r);
}

// JUCE calls this after the mouseUp() of the second click, so the full level replaces the one that
// click had set.
void PomerillEditor::Mixer::Slots::mouseDoubleClick (const juce::MouseEvent& e)
{
    const auto [s, onBox] = hitSend (e.position);
    if (s < 0 || onBox)
        return;
    editor.processor.setSendLevel (track(), s, 1.0f);
    repaint();
}

void PomerillEditor::Mixer::Slots::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& w)
{
    scrollY = juce::jlimit (0.0f, maxScroll(), scrollY - 220.0f * w.deltaY);
    repaint();
}
} // namespace brvl_pomerill
