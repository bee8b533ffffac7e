/*
 * Builds the plug-in's window and turns clicks in it into calls on the processor and its note
 * layer manager. Factory and random patches are written by a function handed to the manager,
 * through loadPatch for the editor or loadPatchForLockedNotes for the strip's menu. The set of
 * locked notes and the numbered layers live in that manager, so the strip, the keyboard panel and
 * the editor each register for its change messages and read the state back when they draw. Menus
 * and file dialogs finish later than the call that opened them, so their callbacks hold safe
 * pointers and test them first.
 */
#include "hosted/wavelorn/editor/WavelornEditor.h"

#include "engine/FileBytes.h"
#include "engine/PatchFiles.h"
#include "hosted/wavelorn/interface/WavelornProcessor.h"
#include "hosted/wavelorn/model/PatchGenerator.h"
#include "hosted/wavelorn/model/PatchParameterLookups.h"
#include "hosted/wavelorn/model/PresetFormat.h"

#include <climits>
#include <map>

namespace brvl_wavelorn::wavelorn
{
namespace
{
const juce::Colour accent (0xff54efa0), dark (0xff13271e);

// Writes one parameter the way a user's edit would, so the host sees a complete gesture. The value
// is in the parameter's own units, not 0 to 1.
void setAsEdit (juce::AudioProcessorValueTreeState& state, const char* id, int value, bool skipGlobals)
{
    // An id the patch table does not know gives a negative index, counts as not global and is
    // still written when the state has such a parameter.
    if (skipGlobals)
        if (const int i = findPatchParameterIndex (id); i >= 0 && parameterScope (i) == ParameterScope::global)
            return;
    // An id without a parameter in the state is passed over silently, so one unknown name does not
    // stop the rest of a template.
    if (auto* p = state.getParameter (id))
    {
        // Begin and end have to stay paired around the write: hosts use them to group automation
        // and undo, and an open gesture would leave the parameter held as if still being dragged.
        p->beginChangeGesture();
        p->setValueNotifyingHost (p->convertTo0to1 ((float) value));
        p->endChangeGesture();
    }
}
} // namespace

//==============================================================================
void applyFactoryTemplate (const FactoryTemplate& t, juce::AudioProcessorValueTreeState& state, bool skipGlobals)
{
    // Every parameter goes to its default first, so whatever the template does not name ends at
    // the default and not at the previous patch's value. Choices are written as an index from
    // zero: a choice with minimum 1 and default 3 is written as 2.
    for (const auto& row : getPatchParameterDefs())
        setAsEdit (state, row.id, row.kind == PatchParameterKind::choice ? row.defaultValue - row.minValue : row.defaultValue,
                   skipGlobals);
    // These have to come after the defaults, which would otherwise overwrite them. They get no
    // shift by the minimum, so a template must give them on the parameter's own scale.
    for (const auto& [id, value] : t.values)
        setAsEdit (state, id, value, skipGlobals);
}

//==============================================================================
juce::Colour layerColour (int number)
{
    // Stepping the hue by the golden ratio keeps neighbouring layer numbers far apart on the
    // colour wheel without a fixed palette. Layer 1 gets hue 0.93; layer 2 gets 1.548, wrapped to
    // 0.548. fmod keeps the sign of its input, so number -1 gives -0.306, which the next line
    // lifts to 0.694.
    const double hue = std::fmod ((number - 1) * 0.618034 + 0.93, 1.0);
    return juce::Colour::fromHSV ((float) (hue < 0.0 ? hue + 1.0 : hue), 0.55f, 0.97f, 1.0f);
}

namespace
{
// Height in pixels of the strip above the keys that holds the layer numbers. Painting, hit testing
// and key geometry all start the keys at this y.
constexpr float badgeBand = 20.0f;
// White key position within the octave for each semitone. Entries for black notes hold the white
// key to their right, but keyArea looks up a black note through the white note below it.
const int whiteIndex[12] = { 0, 1, 1, 2, 2, 3, 4, 4, 5, 5, 6, 6 };
bool isBlack (int n) noexcept
{
    const int pc = n % 12;
    return pc == 1 || pc == 3 || pc == 6 || pc == 8 || pc == 10;
}

// Octaves are numbered so that note 60 is C4: 60 / 12 - 1 = 4. Note 0 is therefore C-1 and note
// 127 is G9.
juce::String noteName (int n)
{
    static const char* const names[] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
    return juce::String (names[n % 12]) + juce::String (n / 12 - 1);
}

// The index must be 0 to 127, as bitset::set throws outside its size; callers pass a note that
// noteAtPosition has already found.
std::bitset<128> onlyNote (int n)
{
    std::bitset<128> b;
    b.set ((size_t) n);
    return b;
}
} // namespace

// Rectangle of a note's key in component pixels. Painting and hit testing both use it, so a change
// here moves what is drawn and what is clicked together.
juce::Rectangle<float> NoteLockKeyboard::keyArea (int n) const
{
    // Notes 0 to 127 hold 75 white keys: ten full octaves make 70, and 120 to 127 add C, D, E, F
    // and G. The height is held at zero when the component is shorter than the badge band.
    const float w = (float) getWidth() / 75.0f, keyH = juce::jmax ((float) getHeight() - badgeBand, 0.0f);
    // Note 60 is white key 5 * 7 + 0 = 35, so its left edge is at 35 key widths.
    if (! isBlack (n))
        return { (float) ((n / 12) * 7 + whiteIndex[n % 12]) * w, badgeBand, w, keyH };
    // n - 1 is the white note to the left, and adding 1 gives the line between the two white keys.
    // Subtracting half of the 0.62 width centres the black key there: note 61 has its line at 36
    // widths and starts at 35.69.
    const float x = (float) (((n - 1) / 12) * 7 + whiteIndex[(n - 1) % 12] + 1) * w - 0.31f * w;
    return { x, badgeBand, 0.62f * w, 0.6f * keyH };
}

juce::Rectangle<float> NoteLockKeyboard::badgeArea (int n) const
{
    const auto key = keyArea (n);
    const float w = (float) getWidth() / 75.0f;
    // The 15 pixel minimum keeps a number readable on narrow keys. Below 16 pixels per white key,
    // neighbouring badges in one row start to overlap.
    const float bw = isBlack (n) ? juce::jmax (15.0f, 0.62f * w + 4.0f) : juce::jmax (15.0f, w - 1.0f);
    return { key.getCentreX() - bw / 2.0f, isBlack (n) ? 0.5f : 10.0f, bw, 9.0f };
}

// Returns the note under a point, or -1 in the badge band and outside the keys. The right and
// bottom edges are excluded.
int NoteLockKeyboard::noteAtPosition (juce::Point<float> p) const
{
    const float keyH = juce::jmax ((float) getHeight() - badgeBand, 0.0f);
    if (p.x < 0.0f || p.x >= (float) getWidth() || p.y < badgeBand || p.y >= badgeBand + keyH)
        return -1;
    // Black keys are tried first because they lie on top of the white ones. A point in the upper
    // part of the keys can be inside both rectangles, and the visible key has to win.
    for (const bool black : { true, false })
        for (int n = 0; n < 128; ++n)
            if (isBlack (n) == black && keyArea (n).contains (p))
                return n;
    return -1;
}

void NoteLockKeyboard::mouseMove (const juce::MouseEvent& e)
{
    // Repainting only when the note changes avoids redrawing all 128 keys for each pixel of mouse
    // movement.
    const int n = noteAtPosition (e.position);
    if (n != hoverNote)
    {
        hoverNote = n;
        repaint();
    }
}

void NoteLockKeyboard::mouseExit (const juce::MouseEvent&)
{
    hoverNote = -1;
    repaint();
}

// Sorts a press in a fixed order: badge, right click, alt, shift, then plain toggle. Each earlier
// case returns, so with several modifiers held the first one in that order decides.
void NoteLockKeyboard::mouseDown (const juce::MouseEvent& e)
{
    // A badge selects its whole layer. A left press in the band that misses all badges falls
    // through, and noteAtPosition then gives -1 for it, so nothing happens. Where badges overlap,
    // the lowest note wins.
    if (e.position.y < badgeBand && ! e.mods.isRightButtonDown())
        for (int n = 0; n < 128; ++n)
            if (const int layer = manager.getLayerForNote (n); layer > 0 && badgeArea (n).contains (e.position))
            {
                manager.lockLayerNotes (layer);
                return;
            }
    const int n = noteAtPosition (e.position);
    if (n < 0)
        return;
    if (e.mods.isRightButtonDown())
    {
        // The layer is read before the menu opens and handed to keyMenuChosen, so the menu acts on
        // the layer its texts name even if the note has changed layer meanwhile.
        const int layer = manager.getLayerForNote (n);
        // The menu is asynchronous and the editor may be closed while it is showing, so the
        // callback must test this pointer before it touches the keyboard.
        juce::Component::SafePointer<NoteLockKeyboard> safe (this);
        createKeyMenu (n).showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this).withMousePosition(),
                                         [safe, n, layer] (int item) {
                                             if (safe != nullptr)
                                                 safe->keyMenuChosen (n, layer, item);
                                         });
        return;
    }
    if (e.mods.isAltDown())
    {
        // Alt-click leaves the anchor where it was, so a later shift-click still extends from the
        // last key that was toggled or ended a range.
        manager.returnNotesToBase (onlyNote (n));
        return;
    }
    // Without an anchor a shift-click falls through to the plain toggle, which then sets the
    // anchor for the next one.
    if (e.mods.isShiftDown() && anchorNote >= 0)
    {
        // The range is added to what is already locked and handed over in one call. With the
        // anchor at 60, a shift-click on 64 locks 60 to 64 and moves the anchor to 64, so the next
        // range starts there. min and max allow ranges in either direction.
        auto set = manager.getLockedNotes();
        for (int k = std::min (anchorNote, n); k <= std::max (anchorNote, n); ++k)
            set.set ((size_t) k);
        manager.setLockedNotes (set);
        anchorNote = n;
        return;
    }
    const bool wasLocked = manager.isNoteLocked (n);
    // The first key decides what the drag does: starting on an unlocked key locks each key passed,
    // starting on a locked key unlocks them. Toggling key by key would instead flip a mixed
    // selection.
    dragLocks = ! wasLocked;
    manager.setNoteLocked (n, ! wasLocked);
    lastDragNote = n;
    anchorNote = n;
}

void NoteLockKeyboard::mouseDrag (const juce::MouseEvent& e)
{
    // Modified presses have already done their whole work in mouseDown; letting them drag would
    // paint locks over the result.
    if (e.mods.isShiftDown() || e.mods.isAltDown() || e.mods.isRightButtonDown())
        return;
    const int n = noteAtPosition (e.position);
    // Skips repeated events on the same key, so the manager is called once per key entered and not
    // once per mouse move.
    if (n >= 0 && n != lastDragNote)
    {
        manager.setNoteLocked (n, dragLocks);
        lastDragNote = n;
    }
}

// The item ids 1 to 4 are the contract with keyMenuChosen; renumbering one side without the other
// would run the wrong action.
juce::PopupMenu NoteLockKeyboard::createKeyMenu (int n) const
{
    const int layer = manager.getLayerForNote (n);
    const bool locked = manager.isNoteLocked (n);
    const auto name = noteName (n);
    juce::PopupMenu menu;
    menu.addSectionHeader (name + (layer < 1 ? juce::String ("  (base patch)") : "  (layer " + juce::String (layer) + ")"));
    menu.addItem (1, (locked ? "Deselect " : "Select ") + name);
    // Greyed out when there is nothing to undo, that is when the note is neither in a layer nor
    // selected.
    menu.addItem (2, "Return " + name + " to the base patch", layer > 0 || locked);
    if (layer > 0)
    {
        menu.addItem (3, "Select all of layer " + juce::String (layer));
        menu.addItem (4, "Return all of layer " + juce::String (layer) + " to the base patch");
    }
    return menu;
}

// Carries out the chosen item. A dismissed menu reports 0, which matches no branch. The lock state
// is read again here, so item 1 toggles the state at the time of the choice.
void NoteLockKeyboard::keyMenuChosen (int n, int layer, int item)
{
    if (item == 1)
        manager.setNoteLocked (n, ! manager.isNoteLocked (n));
    else if (item == 2)
        manager.returnNotesToBase (onlyNote (n));
    else if (item == 3)
        manager.lockLayerNotes (layer);
    else if (item == 4)
    {
        // Collects the notes of the layers with this number. If the layer has vanished while the
        // menu was open, the set stays empty and is passed on as such.
        std::bitset<128> notes;
        for (const auto& l : manager.getLayers())
            if (l.number == layer)
                notes |= l.notes;
        manager.returnNotesToBase (notes);
    }
}

juce::String NoteLockKeyboard::getTooltip()
{
    if (hoverNote < 0)
        return "Click or drag to select keys. Shift-click selects a range, alt-click returns a key to the base patch, "
               "a number selects its whole layer.";
    const int layer = manager.getLayerForNote (hoverNote);
    return noteName (hoverNote) + (layer <= 0 ? juce::String ("  -  base patch") : "  -  layer " + juce::String (layer));
}

void NoteLockKeyboard::paint (juce::Graphics& g)
{
    // Locks and layer numbers are read once at the start, so the three loops below draw one
    // consistent picture and do not ask the manager again for each pass.
    const auto locked = manager.getLockedNotes();
    int layerOf[128];
    for (int n = 0; n < 128; ++n)
        layerOf[n] = manager.getLayerForNote (n);
    g.fillAll (juce::Colour (0xff10241b));
    const float keyH = juce::jmax ((float) getHeight() - badgeBand, 0.0f), w = (float) getWidth() / 75.0f;
    // Moves each colour channel a fraction k of the way to the other colour. The differences are
    // taken as int, so they may be negative: 223 toward 100 at 0.55 gives 223 - 67.65, stored as
    // 155.
    const auto toward = [] (juce::Colour base, juce::Colour other, float k) {
        return juce::Colour ((juce::uint8) (base.getRed() + (other.getRed() - base.getRed()) * k),
                             (juce::uint8) (base.getGreen() + (other.getGreen() - base.getGreen()) * k),
                             (juce::uint8) (base.getBlue() + (other.getBlue() - base.getBlue()) * k), base.getAlpha());
    };
    // Shrinks each channel's distance from white to k times its size, so no channel can exceed
    // 255. With k = 0.8 a channel of 55 becomes 255 - 200 * 0.8 = 95.
    const auto lighter = [] (juce::Colour c, float k) {
        const auto f = [k] (juce::uint8 v) { return (juce::uint8) (255.0f - (255.0f - (float) v) * k); };
        return juce::Colour (f (c.getRed()), f (c.getGreen()), f (c.getBlue()), c.getAlpha());
    };
    g.setFont (juce::Font (8.5f, juce::Font::plain));
    // White keys are painted in a pass of their own before the black ones, which overlap them; a
    // single pass in note order would let a white key cover the black key to its left.
    for (int n = 0; n < 128; ++n)
    {
        if (isBlack (n))
            continue;
        auto c = juce::Colour (0xffdfeee6);
        if (layerOf[n] > 0)
            c = toward (c, layerColour (layerOf[n]), 0.55f);
        // Being selected replaces the layer tint instead of mixing with it; the hover lightening
        // comes last, so it shows on all three states.
        if (locked[(size_t) n])
            c = juce::Colour (0xff54efa0);
        if (n == hoverNote)
            c = lighter (c, 0.86956525f);
        const auto key = keyArea (n);
        g.setColour (c);
        // The key is drawn one pixel narrower than its slot, so the dark background shows through
        // as the line between keys.
        g.fillRect (key.getX() + 0.5f, badgeBand, juce::jmax (w - 1.0f, 0.0f), keyH);
        if (n % 12 == 0)
        {
            g.setColour (juce::Colour (0xbf13271e));
            // Octave labels sit in the last 12 pixels of the C keys: 8 + keyH + 12 equals the key
            // bottom at badgeBand + keyH.
            g.drawText (noteName (n), juce::Rectangle<float> (key.getX(), 8.0f + keyH, w, 12.0f),
                        juce::Justification::centred, false);
        }
    }
    for (int n = 0; n < 128; ++n)
    {
        if (! isBlack (n))
            continue;
        auto c = juce::Colour (0xff0f1d16);
        if (layerOf[n] > 0)
        {
            const auto l = layerColour (layerOf[n]);
            c = juce::Colour ((juce::uint8) (l.getRed() * 0.5263158f), (juce::uint8) (l.getGreen() * 0.5263158f),
                              (juce::uint8) (l.getBlue() * 0.5263158f), l.getAlpha());
        }
        if (locked[(size_t) n])
            c = juce::Colour (0xff37a870);
        if (n == hoverNote)
            c = lighter (c, 0.8f);
        const auto key = keyArea (n);
        g.setColour (c);
        g.fillRoundedRectangle (key, 1.5f);
        g.setColour (juce::Colour (0xff0d1d15));
        g.drawRoundedRectangle (key, 1.5f, 0.8f);
    }
    g.setFont (juce::Font (9.0f, juce::Font::bold));
    for (int n = 0; n < 128; ++n)
        if (layerOf[n] > 0)
        {
            // A selected key's badge is faded to a quarter, which leaves its number visible while
            // the lock colour of the key stands out.
            const bool isLocked = locked[(size_t) n];
            const auto badge = badgeArea (n);
            // The cast to uint8 picks the withAlpha overload that takes 0 to 255; the float
            // overload expects 0 to 1.
            g.setColour (layerColour (layerOf[n]).withAlpha ((juce::uint8) (isLocked ? 64 : 255)));
            g.fillRoundedRectangle (badge, 3.0f);
            g.setColour (juce::Colour (0x0013271e).withAlpha ((juce::uint8) (isLocked ? 128 : 255)));
            g.drawText (juce::String (layerOf[n]), badge, juce::Justification::centred, false);
        }
    g.setColour (juce::Colour (0xff0d1d15));
    g.drawRect (juce::Rectangle<float> (0.0f, badgeBand, (float) getWidth(), keyH), 1.0f);
}

//==============================================================================
NoteLockStrip::NoteLockStrip (WavelornProcessor& p, std::function<int()> level)
    : keyboard (p.noteLayers), processor (p), mutationLevel (std::move (level))
{
    // A reference to the processor's own manager, so the lambdas that capture it stay valid after
    // the constructor for as long as the processor lives.
    auto& layers = processor.noteLayers;
    addAndMakeVisible (keyboard);
    status.setColour (juce::Label::textColourId, juce::Colour (0xffabd0bd));
    status.setFont (juce::Font (12.5f, juce::Font::plain));
    status.setJustificationType (juce::Justification::centredLeft);
    status.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (status);
    selectButton.setToggleState (true, juce::dontSendNotification);
    selectButton.setTooltip ("Keep it: what you changed becomes a numbered layer, the knobs go back to the whole patch, "
                             "and you can pick the next notes.");
    differentButton.setTooltip (
        "Give the selected notes a different patch altogether: a random character, a factory preset or a preset file.");
    randomButton.setTooltip ("Selected notes: one shared mutation, one number. Nothing selected: every key gets a "
                             "mutation and a number of its own.");
    resetButton.setTooltip ("Return the selected notes to the base patch.");
    cancelButton.setTooltip ("Forget this selection and what was changed in it.");
    clearButton.setTooltip ("Every key plays the base patch again.");
    selectButton.onClick = [&layers] { layers.commitLockedNotes(); };
    differentButton.onClick = [this] { showDifferentPatchMenu(); };
    // The mutation strength is asked for at the moment of the click, so it follows the editor's
    // strength box. A strip built without that function uses medium.
    randomButton.onClick = [this, &layers] { layers.mutateNotes (mutationLevel ? mutationLevel() : Mutator::medium); };
    // With nothing selected the button does nothing, and the manager is not called with an empty
    // set.
    resetButton.onClick = [&layers] {
        if (layers.getLockedNotes().any())
            layers.returnLockedNotesToBase();
    };
    cancelButton.onClick = [&layers] { layers.cancelNoteLock(); };
    clearButton.onClick = [&layers] { layers.clearAllLayers(); };
    // Added hidden; refresh decides which of them are visible, and the first call below does so
    // before the strip is shown.
    for (auto* b : { &selectButton, &differentButton, &randomButton, &resetButton, &cancelButton, &clearButton })
        addChildComponent (*b);
    // Held in a member so that the way of telling the user can be replaced; presetFileChosen
    // therefore tests it before calling.
    showMessage = [] (juce::MessageBoxIconType icon, const juce::String& text) {
        juce::AlertWindow::showMessageBoxAsync (icon, "Wavelorn", text);
    };
    layers.addChangeListener (this);
    refresh();
    startTimer (125);
}

NoteLockStrip::~NoteLockStrip()
{
    // Both sources of callbacks are cut before the members go, so neither a timer tick nor a
    // change message can reach a strip that is half destroyed.
    stopTimer();
    processor.noteLayers.removeChangeListener (this);
}

void NoteLockStrip::timerCallback()
{
    // While notes are selected the text depends on whether they have been edited. Polling every
    // 125 ms picks that up after a knob turn without relying on a change message for it.
    if (processor.noteLayers.isNoteLockOn())
        refresh();
}

// Brings text, colours and button visibility in line with the manager. It keeps no state of its
// own, so it may be called at any time and as often as needed.
void NoteLockStrip::refresh()
{
    auto& m = processor.noteLayers;
    const bool on = m.isNoteLockOn();
    const int count = (int) m.getLayers().size();
    juce::String text;
    if (on)
    {
        const auto notes = m.describeLockedNotes();
        const auto target = "layer " + juce::String (m.nextFreeLayerNumber());
        text = m.hasLockedEdits() ? "Editing " + notes + juce::String (juce::CharPointer_UTF8 (" \xe2\x86\x92 ")) + target
                                  : notes + juce::String (juce::CharPointer_UTF8 ("  \xc2\xb7  turn knobs, Mutate or pick a patch \xe2\x86\x92 "))
                                        + target;
    }
    else if (count > 0)
        text = juce::String (count) + (count == 1 ? " layer" : " layers")
               + juce::String (juce::CharPointer_UTF8 ("  \xc2\xb7  click keys to select, a number to rework its layer, alt-click to reset a key"));
    else
        text = "From the patch you have loaded, only the notes you select differ. Click keys to begin.";
    status.setText (text, juce::dontSendNotification);
    status.setColour (juce::Label::textColourId, on ? juce::Colour (0xff54efa0) : juce::Colour (0xffabd0bd));
    // Hidden buttons take no room in resized, so a change of visibility needs a new layout.
    // Remembering whether one happened spares the layout on the many timer ticks that change
    // nothing.
    bool changed = false;
    const auto show = [&changed] (juce::Component& c, bool visible) {
        if (c.isVisible() != visible)
        {
            c.setVisible (visible);
            changed = true;
        }
    };
    for (auto* b : { &selectButton, &differentButton, &resetButton, &cancelButton })
        show (*b, on);
    // Clearing all layers is offered only between selections and when there is a layer to clear.
    show (clearButton, ! on && count > 0);
    show (randomButton, true);
    if (changed)
        resized();
    keyboard.repaint();
}

void NoteLockStrip::paint (juce::Graphics& g)
{
    drawPanelFrame (g, getLocalBounds(), "Note Lock", accent);
}

void NoteLockStrip::resized()
{
    const int W = getWidth(), H = getHeight();
    // At the editor's size of 1720 by 108 this gives a row 1708 wide and 20 high. The first 98
    // pixels are kept free at the left, where the frame's title goes, so left is 104 and 1610
    // remain for the buttons and text.
    const int rowW = juce::jmax (W - 12, 0), rowH = juce::jmax (juce::jmin (H, 26) - 6, 0);
    const int t = juce::jmin (98, rowW), left = t + 6;
    int remaining = rowW - t;
    // Buttons are packed from the right in this order, and the text takes what is left. With notes
    // selected the row runs from Random at x 1616 and Cancel at 1514 down to Select at 1202,
    // leaving 1094 pixels before the text's margin.
    for (auto* b : { &randomButton, &clearButton, &cancelButton, &resetButton, &differentButton, &selectButton })
    {
        if (! b->isVisible())
            continue;
        const int bw = juce::jmin (b == &selectButton ? 104 : 98, remaining);
        b->setBounds (left + remaining - bw, 3, bw, rowH);
        // The 4 pixel gap is cut to what is left, so remaining never drops below zero and later
        // buttons shrink to width 0 instead of getting a negative one.
        remaining -= bw + juce::jmin (remaining - bw, 4);
    }
    status.setBounds (left, 3, juce::jmax (remaining - 8, 0), rowH);
    keyboard.setBounds (8, 29, juce::jmax (W - 16, 0), juce::jmax (juce::jmax (H - 29, 0) - 7, 0));
}

// Ids are split into ranges that applyDifferentPatch decodes: 1000 up for characters, 2000 up for
// templates and 3000 for a file. Each list has room for 1000 entries before it would run into the
// next range.
juce::PopupMenu NoteLockStrip::createDifferentPatchMenu() const
{
    juce::PopupMenu characters;
    const auto kinds = getPatchKindNames();
    for (int k = 0; k < kinds.size(); ++k)
        characters.addItem (1000 + k, kinds[k]);

    // One submenu per run of templates of one category, in list order.
    juce::PopupMenu factory, run;
    juce::String category;
    const auto& templates = getFactoryTemplates();
    for (int i = 0; i < (int) templates.size(); ++i)
    {
        const juce::String c (templates[(size_t) i].category);
        // A change of category closes the run collected so far and starts a new one. A category
        // that returns later in the list gets a second submenu, because only neighbours are
        // compared.
        if (c != category)
        {
            if (category.isNotEmpty())
                factory.addSubMenu (category, run);
            run = juce::PopupMenu();
            category = c;
        }
        run.addItem (2000 + i, templates[(size_t) i].name);
    }
    // The last run has no following category to close it, so it is added here.
    if (category.isNotEmpty())
        factory.addSubMenu (category, run);

    juce::PopupMenu menu;
    menu.addSectionHeader ("A different patch for " + processor.noteLayers.describeLockedNotes());
    menu.addSubMenu ("Random character", characters);
    menu.addSubMenu ("Factory presets", factory);
    menu.addItem (3000, "Load preset file...");
    return menu;
}

void NoteLockStrip::showDifferentPatchMenu()
{
    juce::Component::SafePointer<NoteLockStrip> safe (this);
    createDifferentPatchMenu().showMenuAsync (
        juce::PopupMenu::Options().withTargetComponent (&differentButton), [safe] (int result) {
            if (safe == nullptr)
                return;
            if (result != 3000)
            {
                // A dismissed menu arrives as 0 and is passed on too; applyDifferentPatch returns
                // false for it without changing anything.
                applyDifferentPatch (safe->processor, result, {}, &safe->random);
                return;
            }
            // The chooser is a member because the dialog outlives this callback; a local one would
            // be destroyed at once and take the dialog with it.
            safe->presetChooser = std::make_unique<juce::FileChooser> ("A preset for the selected notes", juce::File(),
                                                                       "*.json");
            safe->presetChooser->launchAsync (
                juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                [safe] (const juce::FileChooser& chooser) {
                    if (safe != nullptr)
                        safe->presetFileChosen (chooser.getResult());
                });
        });
}

void NoteLockStrip::presetFileChosen (const juce::File& file)
{
    // Nothing chosen, a folder or a path that is not there: nothing happens;
    // nor when Note Lock ended while the dialog was open.
    if (file.getFullPathName().isEmpty() || ! file.existsAsFile() || ! processor.noteLayers.isNoteLockOn())
        return;
    juce::MemoryBlock bytes;
    juce::String problem;
    // The size is checked before reading, so an oversized file is turned down without being
    // loaded. The same limit goes to readRegularFile, which covers a file that grows between the
    // two steps.
    if (file.getSize() > maxPresetFileBytes)
        problem = presetFilesTooLargeText (file.getFileName(), 1);
    else if (const auto error = readRegularFile (file, bytes, maxPresetFileBytes); error.isNotEmpty())
        problem = file.getFileName() + " could not be read: " + error + ".";
    if (problem.isNotEmpty())
    {
        // The user is told, and the locked notes take the patch as it is,
        // as for any file that holds no preset.
        if (showMessage)
            showMessage (juce::MessageBoxIconType::WarningIcon, problem);
        applyDifferentPatch (processor, 3000, {});
        return;
    }
    applyDifferentPatch (processor, 3000, textFromUntrustedBytes (bytes.getData(), bytes.getSize()));
}

// Translates a menu id into a function that writes the parameters and lets the manager run it for
// the selected notes. Returns false for ids outside the known ranges, and otherwise what the
// manager reports.
bool applyDifferentPatch (WavelornProcessor& processor, int result, const juce::String& presetText, juce::Random* random)
{
    auto& state = processor.parameters;
    std::function<void()> write;
    const auto& templates = getFactoryTemplates();
    juce::Random ownRandom;
    // write captures r by reference, and ownRandom is a local, so the manager has to run the
    // function before it returns. Keeping it for later would leave a dangling reference.
    auto& r = random != nullptr ? *random : ownRandom;
    if (result >= 1000 && result <= 1999)
        write = [&state, &r, kind = result - 1000] {
            // Menu id 1003 arrives as kind 3. Entries beyond anythingKind are not characters with
            // rules of their own and go to the full randomiser.
            if (kind <= anythingKind)
                generatePatchOfKind (state, kind, r, true);
            else
                randomizeAllParameters (state, r, true);
        };
    else if (result >= 2000 && result <= 2999)
    {
        // The id range allows 1000 templates but the list may be shorter, so the index is checked
        // before the element is addressed.
        if (result - 2000 >= (int) templates.size())
            return false;
        // skipGlobals is true: a patch meant for some notes must leave alone the parameters whose
        // scope is the whole instrument.
        write = [&state, t = &templates[(size_t) (result - 2000)]] { applyFactoryTemplate (*t, state, true); };
    }
    else if (result == 3000)
        write = [&state, presetText] { applyPresetJson (presetText, state, true); };
    else
        return false;
    // The menu or its dialog was open while the user could end Note Lock.
    return processor.noteLayers.loadPatchForLockedNotes (write);
}

//==============================================================================
WavelornEditor::WavelornEditor (WavelornProcessor& p)
    : juce::AudioProcessorEditor (p), processor (p)
{
    setLookAndFeel (&lookAndFeel);
    showMessage = [] (juce::MessageBoxIconType icon, const juce::String& text) {
        juce::AlertWindow::showMessageBoxAsync (icon, "Wavelorn", text);
    };

    titleLabel.setText ("WAVELORN", juce::dontSendNotification);
    titleLabel.setFont (juce::Font (22.0f, juce::Font::bold));
    titleLabel.setColour (juce::Label::textColourId, juce::Colour (0xffe6f5ec));
    presetNameLabel.setText ("Init", juce::dontSendNotification);
    presetNameLabel.setFont (juce::Font (15.0f, juce::Font::bold));
    presetNameLabel.setEditable (true, false);
    presetNameLabel.setColour (juce::Label::backgroundColourId, juce::Colour (0xff10241b));
    presetNameLabel.setColour (juce::Label::textColourId, accent);
    presetNameLabel.setJustificationType (juce::Justification::centred);
    bankPresetBox.setTextWhenNothingSelected ("No presets loaded");

    // The factory templates under their category headings; the ids count
    // every template, so id - 1 is its place in the list.
    const auto& templates = getFactoryTemplates();
    // Ids start at 1 because a combo box reserves 0 for no selection. A template without a name is
    // not listed but still uses up its id, which keeps the ids of those after it right.
    for (int i = 0; i < (int) templates.size(); ++i)
    {
        const juce::String category (templates[(size_t) i].category);
        if (category.isNotEmpty() && (i == 0 || category != templates[(size_t) i - 1].category))
            factoryPresetBox.addSectionHeading (category);
        if (juce::String (templates[(size_t) i].name).isNotEmpty())
            factoryPresetBox.addItem (templates[(size_t) i].name, i + 1);
    }
    factoryPresetBox.setTextWhenNothingSelected ("Factory presets");
    factoryPresetBox.setTooltip ("Load a factory preset (into the selected notes, while Note Lock has notes selected).");

    engineButton.setClickingTogglesState (true);
    engineButton.setTooltip ("Native: Wavelorn's own engine.\nOriginal: an engine calibrated by measurement - filter, "
                             "envelopes, levels, unison and saturation behave the way classic hardware patches expect.");
    engineButton.setColour (juce::TextButton::buttonOnColourId, accent.withAlpha (0.85f));
    engineButton.setColour (juce::TextButton::textColourOnId, dark);
    engineAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (processor.parameters,
                                                                                               "EngineMode", engineButton);
    // Called by hand after the attachment has set the button from the parameter, since onClick is
    // not assigned until further down.
    updateEngineButton();
    updateWavesButton();

    characterBox.addItemList (getPatchKindNames(), 1);
    characterBox.setSelectedId (16, juce::dontSendNotification);
    characterBox.setTooltip ("What to aim for when randomising. Super Random, at the bottom of the list, randomises "
                             "everything with only the guards needed to keep it audible.");
    randomiseButton.setTooltip ("Generate a new patch of the chosen character (for the selected notes, when Note Lock "
                                "has notes selected).");
    strengthBox.addItemList ({ "Gentle", "Medium", "Wild" }, 1);
    strengthBox.setSelectedItemIndex (1, juce::dontSendNotification);
    strengthBox.setTooltip ("How far Mutate and Random assign move the knobs.");
    mutateButton.setTooltip ("Nudge the feel of the patch - brighter, snappier, wider, wobblier, dirtier - without "
                             "touching pitch or structure. With notes selected, only those notes.");
    backButton.setTooltip ("Step back to the previous mutation.");
    forwardButton.setTooltip ("Step forward again.");

    noteLockStrip = std::make_unique<NoteLockStrip> (processor, [this] { return mutationStrength(); });
    addChildComponent (*noteLockStrip);
    noteLockButton.setClickingTogglesState (true);
    noteLockButton.setTooltip ("Give single notes, or sets of notes, their own variation of the patch.");
    // Opening the window on a patch that already has layers shows the strip at once. No
    // notification is sent, so this does not count as a click.
    noteLockButton.setToggleState (! processor.noteLayers.getLayers().empty(), juce::dontSendNotification);
    noteLockStrip->setVisible (noteLockButton.getToggleState());
    processor.noteLayers.addChangeListener (this);

    masterLabel.setText ("Master", juce::dontSendNotification);
    masterLabel.setJustificationType (juce::Justification::centredRight);
    masterLabel.setColour (juce::Label::textColourId, accent);
    masterSlider.setTextBoxStyle (juce::Slider::TextBoxRight, false, 62, 18);
    masterSlider.setColour (juce::Slider::rotarySliderFillColourId, accent);
    masterSlider.setColour (juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack);
    masterSlider.getProperties().set ("bipolar", true);
    masterAttachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (processor.parameters,
                                                                                               "MasterVolume", masterSlider);
    // Must follow the attachment, which installs the parameter's default as the double-click value
    // and would replace this one.
    masterSlider.setDoubleClickReturnValue (true, 0.0, juce::ModifierKeys::altModifier);
    masterSlider.setTooltip ("Master volume, -24 to +24 dB (double-click: 0 dB). Not stored in presets.\nSwitching to "
                             "ORIGINAL sets it to +12 dB, switching to NATIVE to 0 dB.");

    bankPresetBox.onChange = [this] { bankEntryChosen(); };
    factoryPresetBox.onChange = [this] { factoryTemplateChosen(); };
    engineButton.onClick = [this] { updateEngineButton(); };
    wavesButton.onClick = [this] { launchWaveFolderChooser(); };
    loadButton.onClick = [this] { launchLoadChooser(); };
    saveButton.onClick = [this] { launchSaveChooser(); };
    previousPresetButton.onClick = [this] { previousPreset(); };
    nextPresetButton.onClick = [this] { nextPreset(); };
    randomiseButton.onClick = [this] { randomise (characterBox.getSelectedItemIndex()); };
    mutateButton.onClick = [this] { processor.noteLayers.mutate (mutationStrength()); };
    backButton.onClick = [this] { processor.noteLayers.stepBack(); };
    forwardButton.onClick = [this] { processor.noteLayers.stepForward(); };
    noteLockButton.onClick = [this] {
        // Switching the strip off keeps the edits as a layer. If notes stayed locked,
        // updateMutationControls would turn the button and the strip back on at the next change
        // message.
        if (! noteLockButton.getToggleState())
            processor.noteLayers.commitLockedNotes();
        noteLockStrip->setVisible (noteLockButton.getToggleState());
        resized();
        repaint();
    };

    // Panels: one per group (where its first section stands) or per section
    // of its own.
    std::vector<juce::String> groupsDone;
    const auto& sections = getEditorSections();
    for (const auto& s : sections)
    {
        const juce::String group (s.group);
        PanelSlot slot;
        if (group.isNotEmpty())
        {
            // A group's panel is built when its first section comes up and takes in all members
            // from the whole list. Later sections of that group are skipped here, even if other
            // sections stand between them.
            if (std::find (groupsDone.begin(), groupsDone.end(), group) != groupsDone.end())
                continue;
            groupsDone.push_back (group);
            std::vector<const SectionDef*> members;
            int columns = 1;
            for (const auto& other : sections)
                if (group == other.group)
                {
                    members.push_back (&other);
                    // The panel is as wide as its widest member.
                    columns = juce::jmax (columns, other.columns);
                }
            auto panel = std::make_unique<GroupPanel> (processor.parameters, group, members, true, &processor.noteLayers);
            // The plain pointer stays valid after the move below: the unique_ptr changes hands,
            // but the panel itself does not move, and it lives as long as the slot that owns it.
            auto* raw = panel.get();
            slot.heightForWidth = [raw] (int w) {
                int h = 0;
                // The group is as high as its tallest region, not as high as all of them together.
                // The 30 or 34 pixels added cover what surrounds the regions, more when there is a
                // selector.
                for (auto& r : raw->regions)
                    h = juce::jmax (h, r->layout ({ 0, 0, juce::jmax (w - 16, 40), 10000 }, false));
                return h + (raw->showSelector ? 34 : 30);
            };
            slot.columns = columns;
            slot.panel = std::move (panel);
        }
        else
        {
            auto panel = std::make_unique<RegionPanel> (processor.parameters, s, true, &processor.noteLayers);
            auto* raw = panel.get();
            slot.heightForWidth = [raw] (int w) { return raw->layout ({ 0, 0, juce::jmax (w - 8, 40), 10000 }, false); };
            slot.columns = s.columns;
            slot.panel = std::move (panel);
        }
        panelContent.addAndMakeVisible (*slot.panel);
        panels.push_back (std::move (slot));
    }
    keyboardPanel = std::make_unique<KeyboardPanel> (processor.keyboardState, processor.noteLayers);
    panelContent.addAndMakeVisible (*keyboardPanel);
    panelHolder.addAndMakeVisible (panelContent);
    // The viewport scrolls panelHolder, which has the scaled pixel size, while panelContent inside
    // it keeps design units and a transform. False means the viewport must not delete it, as it is
    // a member here.
    panelViewport.setViewedComponent (&panelHolder, false);
    panelViewport.setScrollBarsShown (true, false);
    // A bar that is always shown keeps the visible width constant. layoutPanels derives its scale
    // from that width, so a bar that came and went would change the scale and with it the need for
    // a bar.
    panelViewport.getVerticalScrollBar().setAutoHide (false);
    addAndMakeVisible (panelViewport);

    for (juce::Component* c : std::initializer_list<juce::Component*> {
             &titleLabel, &engineButton, &wavesButton, &presetNameLabel, &previousPresetButton, &nextPresetButton,
             &bankPresetBox, &loadButton, &saveButton, &factoryPresetBox, &characterBox, &randomiseButton,
             &mutateButton, &strengthBox, &backButton, &forwardButton, &noteLockButton, &masterLabel, &masterSlider })
        headerStrip.addAndMakeVisible (c);
    addAndMakeVisible (headerStrip);

    // May call resized when notes are already locked, so the strip, the panels and the keyboard
    // panel have to exist by now.
    updateMutationControls();
    refreshBankList();

    constrainer.setSizeLimits (900, 520, 3200, 2000);
    setResizable (true, true);
    setConstrainer (&constrainer);
    // Comes last because it triggers resized, which places every component created above.
    setSize (1200, 700);
}

WavelornEditor::~WavelornEditor()
{
    // The manager belongs to the processor and outlives the window, so it must not keep a listener
    // that is gone.
    processor.noteLayers.removeChangeListener (this);
    // A component must let go of its look-and-feel before that object is destroyed.
    setLookAndFeel (nullptr);
    // The attachments refer to the button and the slider, so they are released while those still
    // exist.
    engineAttachment.reset();
    masterAttachment.reset();
}

// The box gives -1 when nothing is selected; the clamp turns that into 0, the gentlest strength.
int WavelornEditor::mutationStrength() const { return juce::jlimit (0, 2, strengthBox.getSelectedItemIndex()); }

// Collects the controls of both panel types in panel order. The pointers stay owned by the panels
// and are valid only as long as those live.
std::vector<ParamControl*> WavelornEditor::getControls() const
{
    std::vector<ParamControl*> all;
    for (const auto& slot : panels)
    {
        if (auto* region = dynamic_cast<RegionPanel*> (slot.panel.get()))
            for (auto& c : region->controls)
                all.push_back (c.get());
        if (auto* group = dynamic_cast<GroupPanel*> (slot.panel.get()))
            for (auto& r : group->regions)
                for (auto& c : r->controls)
                    all.push_back (c.get());
    }
    return all;
}

void WavelornEditor::paint (juce::Graphics& g)
{
    g.setGradientFill (juce::ColourGradient (dark.brighter (0.06f), 0.0f, 0.0f, dark.darker (0.25f), 0.0f,
                                             (float) getHeight(), false));
    g.fillAll();
    // The header band keeps its 46 pixels at any window width, even where resized scales the
    // controls in it down.
    const int e = juce::jmin (getHeight(), 46);
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff2b5140), 0.0f, 0.0f, juce::Colour (0xff1f3a2d), 0.0f,
                                             (float) e, false));
    g.fillRect (0, 0, getWidth(), e);
    g.setColour (juce::Colour (0xff3f9d6d));
    g.fillRect (0, e - juce::jmin (e, 2), getWidth(), juce::jmin (e, 2));
}

// Drawn after the children, so the frame and badge lie over the panels. The layer named is the
// next free number, the same one the strip announces.
void WavelornEditor::paintOverChildren (juce::Graphics& g)
{
    auto& m = processor.noteLayers;
    if (! m.isNoteLockOn())
        return;
    const int layer = m.nextFreeLayerNumber();
    const auto c = layerColour (layer);
    const auto area = panelViewport.getBounds();
    g.setColour (c);
    g.drawRect (area, 3);
    const auto text = "Knobs edit " + m.describeLockedNotes() + juce::String (juce::CharPointer_UTF8 ("  \xe2\x86\x92  "))
                      + "layer " + juce::String (layer);
    const juce::Font font (12.0f, juce::Font::bold);
    const int w = (int) std::ceil (font.getStringWidthFloat (text)) + 20;
    // The frame is 3 pixels thick and the badge 20 high. changeListenerCallback repaints strips
    // just large enough for both, so a larger frame or badge needs larger strips there.
    const juce::Rectangle<int> badge (area.getRight() - w - 24, area.getY(), w, 20);
    g.fillRoundedRectangle (badge.toFloat(), 3.0f);
    g.setColour (dark);
    g.setFont (font);
    g.drawText (text, badge, juce::Justification::centred, false);
}

void WavelornEditor::resized()
{
    // The header row in design units of 1720, scaled down whole on narrow windows.
    const float k = juce::jmin ((float) getWidth() / 1720.0f, 1.0f);
    struct Slot
    {
        juce::Component& c;
        int x, y, w, h;
    };
    // Positions are given in design units and the strip's transform scales them together, so no
    // control has to work out its own scaled place. At 1200 pixels the factor is about 0.698.
    for (const auto& slot : { Slot { titleLabel, 12, 9, 118, 28 }, Slot { engineButton, 136, 9, 96, 28 },
                              Slot { wavesButton, 236, 9, 64, 28 }, Slot { presetNameLabel, 308, 9, 140, 28 },
                              Slot { previousPresetButton, 452, 9, 24, 28 }, Slot { nextPresetButton, 476, 9, 24, 28 },
                              Slot { bankPresetBox, 504, 9, 140, 28 }, Slot { loadButton, 648, 9, 54, 28 },
                              Slot { saveButton, 706, 9, 54, 28 }, Slot { factoryPresetBox, 788, 9, 140, 28 },
                              Slot { characterBox, 934, 9, 110, 28 }, Slot { randomiseButton, 1048, 9, 92, 28 },
                              Slot { mutateButton, 1168, 9, 96, 28 }, Slot { strengthBox, 1268, 9, 82, 28 },
                              Slot { backButton, 1355, 14, 16, 18 }, Slot { forwardButton, 1377, 14, 16, 18 },
                              Slot { noteLockButton, 1424, 9, 100, 28 }, Slot { masterLabel, 1552, 9, 46, 28 },
                              Slot { masterSlider, 1600, 9, 92, 28 } })
        slot.c.setBounds (slot.x, slot.y, slot.w, slot.h);
    headerStrip.separators = { 774, 1154, 1410, 1538 };
    headerStrip.setTransform (juce::AffineTransform::scale (k));
    headerStrip.setBounds (0, 0, 1720, 46);

    int top = 46;
    if (noteLockStrip->isVisible())
    {
        noteLockStrip->setTransform (juce::AffineTransform::scale (k).translated (0.0f, 48.0f));
        noteLockStrip->setBounds (0, 0, 1720, 108);
        // The strip is shifted 48 pixels down by its transform, and the panels begin 2 pixels
        // below its scaled end. At a width of 1200, 108 units become 75 pixels and top is 125.
        top = juce::roundToInt (108.0f * k) + 50;
    }
    panelViewport.setBounds (0, top, getWidth(), getHeight() - top < 1 ? 0 : getHeight() - top);
    layoutPanels();
}

// Places the panels in 12 columns on a page 1180 units wide, then the keyboard below them, and
// finally scales the page to the viewport's width. Heights are computed afresh on each call, so
// the stretching below never adds up.
void WavelornEditor::layoutPanels()
{
    constexpr float pitch = 1174.0f / 12.0f;
    // For each column, the y at which the next panel may start, including the 6 unit gap.
    int tops[12] = {};
    for (auto& t : tops)
        t = 6;
    std::vector<int> firstColumn;
    for (auto& slot : panels)
    {
        const int n = juce::jlimit (1, 12, slot.columns);
        // The pitch of about 97.83 already contains the gap, so it is taken off again: 4 columns
        // give 391 - 6 = 385 units and 12 give 1168.
        const int w = juce::roundToInt ((float) n * pitch) - 6;
        const int h = slot.heightForWidth (w);
        int bestC = 0, bestY = INT_MAX;
        // Tries every start column at which n columns fit and takes the one where the panel can
        // sit highest; on a tie the leftmost wins. With three 6-column panels 100, 200 and 50
        // high, the first two go side by side at y 6 and the third under the first at y 112.
        for (int c = 0; c <= 12 - n; ++c)
        {
            int bottom = 0;
            for (int i = c; i < c + n; ++i)
                bottom = juce::jmax (bottom, tops[i]);
            if (bottom < bestY)
            {
                bestY = bottom;
                bestC = c;
            }
        }
        slot.panel->setBounds (juce::roundToInt ((float) bestC * pitch) + 6, bestY, w, h);
        firstColumn.push_back (bestC);
        for (int i = bestC; i < bestC + n; ++i)
            tops[i] = bestY + h + 6;
    }
    int H = 6;
    for (const int t : tops)
        H = juce::jmax (H, t);
    // The lower limit of 200 also keeps s above zero, which the division below needs.
    const int visibleW = juce::jmax (panelViewport.getMaximumVisibleWidth(), 200);
    const float s = (float) visibleW / 1180.0f;
    const int m = (int) std::floor ((float) panelViewport.getMaximumVisibleHeight() / s);
    // A window taller than the panels puts the keyboard at its foot and
    // stretches the panels that end a column down to it.
    const int keyboardTop = juce::jmax (m - 132, H), line = keyboardTop - 6;
    for (size_t p = 0; p < panels.size(); ++p)
    {
        auto& slot = panels[p];
        auto b = slot.panel->getBounds();
        const int n = juce::jlimit (1, 12, slot.columns);
        bool lowest = true;
        // A panel counts as lowest only if it is the last in all of its columns. One with another
        // panel under even a single column keeps its height, as stretching it would cover that
        // panel.
        for (int i = firstColumn[p]; i < firstColumn[p] + n; ++i)
            lowest = lowest && tops[i] == b.getBottom() + 6;
        if (lowest)
            slot.panel->setBounds (b.getX(), juce::jmin (line, b.getY()), b.getWidth(), juce::jmax (0, line - b.getY()));
    }
    keyboardPanel->setBounds (6, keyboardTop, 1168, 126);
    const int total = keyboardPanel->getBottom() + 6;
    panelContent.setBounds (0, 0, 1180, total);
    panelContent.setTransform (juce::AffineTransform::scale (s));
    // The holder gets the scaled size because that is what the viewport scrolls by; the transform
    // on the content does not change its own bounds.
    panelHolder.setSize (visibleW, juce::roundToInt ((float) total * s));
}

void WavelornEditor::updateEngineButton()
{
    const bool on = engineButton.getToggleState();
    const juce::String text = on ? "ORIGINAL" : "NATIVE";
    if (engineButton.getButtonText() != text)
    {
        engineButton.setButtonText (text);
        engineButton.repaint();
    }
    // The call stores the new engine flag and is compared with it, so the walk over all sliders
    // runs only when the flag really changed and not on each call.
    if (processor.exchangeEngineTextFlag (on) != on)
    {
        // The patch parameters' value texts differ per engine.
        std::function<void (juce::Component&)> refreshTexts = [&refreshTexts] (juce::Component& c) {
            if (auto* slider = dynamic_cast<juce::Slider*> (&c))
                slider->updateText();
            for (auto* child : c.getChildren())
                refreshTexts (*child);
        };
        refreshTexts (*this);
        repaint();
    }
}

void WavelornEditor::changeListenerCallback (juce::ChangeBroadcaster*)
{
    updateMutationControls();
    // Read after updateMutationControls, which can open the strip and move the viewport.
    const auto a = panelViewport.getBounds();
    // Only the edges that paintOverChildren draws on are invalidated: 24 pixels at the top for the
    // badge, 4 on the other sides for the frame. This also wipes them when the lock ends, without
    // redrawing all the panels.
    repaint (a.getX(), a.getY(), a.getWidth(), 24);
    repaint (a.getX(), a.getBottom() - 4, a.getWidth(), 4);
    repaint (a.getX(), a.getY(), 4, a.getHeight());
    repaint (a.getRight() - 4, a.getY(), 4, a.getHeight());
}

void WavelornEditor::updateMutationControls()
{
    auto& m = processor.noteLayers;
    backButton.setEnabled (m.canStepBack());
    forwardButton.setEnabled (m.canStepForward());
    for (auto* arrow : { &backButton, &forwardButton })
        arrow->setAlpha (arrow->isEnabled() ? 1.0f : 0.3f);
    const bool lockOn = m.isNoteLockOn();
    const juce::String text = lockOn ? "Mutate notes" : "Mutate";
    if (mutateButton.getButtonText() != text)
    {
        mutateButton.setButtonText (text);
        mutateButton.repaint();
    }
    // Note Lock started elsewhere (the strip, a panel, the keyboard).
    if (lockOn && ! noteLockButton.getToggleState())
    {
        noteLockButton.setToggleState (true, juce::dontSendNotification);
        noteLockStrip->setVisible (true);
        resized();
    }
}

void WavelornEditor::updateWavesButton()
{
    const auto* store = processor.originalEngine.getWaveStore();
    // Without a store the count is 0, which gives the same tip and colour as a store with no
    // waves.
    const int n = store != nullptr ? store->getSampledWaveCount() : 0;
    const juce::String tip
        = n <= 0 ? juce::String ("Original engine: choose the folder with your sampled waveforms (Wave 03.wav .. Wave "
                                 "64.wav, and optionally a folder of \"NN Name.wav\" wavetables). Without them, the wave "
                                 "numbers play Wavelorn's own generated waves.")
                 : "Original engine: " + juce::String (n) + " sampled waveforms loaded from\n"
                       + processor.getSampledWaveFolder() + "\nClick to choose another folder.";
    wavesButton.setTooltip (tip);
    wavesButton.setColour (juce::TextButton::textColourOffId, n <= 0 ? juce::Colour (0xffe6f5ec) : accent);
}

void WavelornEditor::refreshBankList()
{
    bankPresetBox.clear (juce::dontSendNotification);
    // Every entry under the id of its place in the bank, a nameless one too:
    // its number still names it.
    for (int i = 0; i < processor.importNames.size(); ++i)
        bankPresetBox.addItem (juce::String (i + 1).paddedLeft ('0', 3) + "  " + processor.importNames[i], i + 1);
    const int c = processor.selectedImport;
    if (c >= 0)
    {
        // Sent without notification, as the entry is already the current one and must not be
        // loaded a second time.
        bankPresetBox.setSelectedId (c + 1, juce::dontSendNotification);
        // While notes are locked the label keeps the name of the base patch, since what is loaded
        // then concerns only some notes.
        if (! processor.noteLayers.isNoteLockOn())
            presetNameLabel.setText (currentPatchName(), juce::dontSendNotification);
    }
}

juce::String WavelornEditor::currentPatchName() const
{
    const int c = processor.selectedImport;
    // Outside the list, including the -1 for no entry, the name is empty.
    return c >= 0 && c < processor.importNames.size() ? processor.importNames[c] : juce::String();
}

void WavelornEditor::bankEntryChosen()
{
    const int id = bankPresetBox.getSelectedId();
    if (id <= 0)
        return;
    // Read before loading, so the label follows the lock state in which the load began.
    const bool lockOn = processor.noteLayers.isNoteLockOn();
    processor.loadImportEntry (id - 1);
    if (! lockOn)
        presetNameLabel.setText (currentPatchName(), juce::dontSendNotification);
}

void WavelornEditor::previousPreset()
{
    // No wrap-around: the first entry stays where it is.
    const int i = bankPresetBox.getSelectedItemIndex();
    // The notification makes onChange run, and bankEntryChosen then loads the entry; a silent
    // change would move the list without loading anything.
    if (i > 0)
        bankPresetBox.setSelectedItemIndex (i - 1, juce::sendNotificationAsync);
}

void WavelornEditor::nextPreset()
{
    // With nothing selected the index is -1, so the first press goes to entry 0. An empty list
    // fails the test, as 0 is not below 0.
    const int i = bankPresetBox.getSelectedItemIndex();
    if (i + 1 < bankPresetBox.getNumItems())
        bankPresetBox.setSelectedItemIndex (i + 1, juce::sendNotificationAsync);
}

void WavelornEditor::factoryTemplateChosen()
{
    const int id = factoryPresetBox.getSelectedId();
    const auto& all = getFactoryTemplates();
    if (id < 1 || id > (int) all.size())
        return;
    const auto& t = all[(size_t) id - 1];
    const bool lockOn = processor.noteLayers.isNoteLockOn();
    processor.noteLayers.loadPatch ([this, &t, lockOn] { applyFactoryTemplate (t, processor.parameters, lockOn); }, {});
    if (! lockOn)
        presetNameLabel.setText (t.name, juce::dontSendNotification);
    // Clearing the selection lets the same template be picked again, because a combo box reports
    // only changes. No notification is sent, so this handler is not entered again.
    factoryPresetBox.setSelectedId (0, juce::dontSendNotification);
}

void WavelornEditor::randomise (int index)
{
    auto& layers = processor.noteLayers;
    const bool lockOn = layers.isNoteLockOn();
    // Handled before the clamp below, which limits the index to the kinds generatePatchOfKind is
    // given here.
    if (index == superRandomKind)
    {
        layers.loadPatch ([this, lockOn] { randomizeAllParameters (processor.parameters, random, lockOn); }, {});
        // The name is drawn from the same generator after the patch, so swapping the two would
        // change both results for a given seed.
        if (! lockOn)
            presetNameLabel.setText (makeRandomPatchName (random), juce::dontSendNotification);
        return;
    }
    // No selection in the box arrives as -1 and becomes kind 0.
    const int kind = juce::jlimit (0, anythingKind, index);
    layers.loadPatch ([this, kind, lockOn] { generatePatchOfKind (processor.parameters, kind, random, lockOn); }, {});
    if (! lockOn)
        presetNameLabel.setText (makeKindPatchName (kind, random), juce::dontSendNotification);
}

//==============================================================================
void WavelornEditor::loadPresetFile (const juce::File& file)
{
    // The import fills selectedImport, missingWaveforms and importLeftOut, which the list and the
    // messages below read, so it has to come first.
    processor.importPresetOrBank (file);
    refreshBankList();
    // What the import left out, after whether it found anything and the waves.
    const auto& message = processor.importLeftOut;
    // At most one message box is shown: the first case that applies decides it, and what the
    // import left out is appended to it rather than shown separately.
    if (processor.selectedImport < 0)
        tell (juce::MessageBoxIconType::WarningIcon, "That doesn't look like a Wavelorn preset or a sound bank."
                                                         + (message.isNotEmpty() ? "\n\n" + message : juce::String()));
    else if (! processor.missingWaveforms.isEmpty())
        tell (juce::MessageBoxIconType::InfoIcon,
              "This bank's patches play waveforms of their own (" + processor.missingWaveforms[0]
                  + "). Choose the folder that holds the bank's Waveforms and Wavetables folders with the Waves "
                    "button; until then those oscillators play a sine."
                  + (message.isNotEmpty() ? "\n\n" + message : juce::String()));
    else if (message.isNotEmpty())
        tell (juce::MessageBoxIconType::InfoIcon, message);
}

bool WavelornEditor::savePresetTo (const juce::File& chosen)
{
    // A name without the json extension gets it: "lead" becomes "lead.json".
    const auto file = chosen.hasFileExtension ("json") ? chosen : chosen.withFileExtension ("json");
    // A preset that could not be written is said so, and the bank is left
    // as it was: importing the old file would look like a saved one.
    if (chosen.isDirectory() || ! processor.createPresetJson (file, presetNameLabel.getText()))
    {
        tell (juce::MessageBoxIconType::WarningIcon, "Could not save the preset.");
        return false;
    }
    // The written file is read back through the normal import, so the bank list shows what is on
    // disk.
    processor.importPresetOrBank (file);
    refreshBankList();
    return true;
}

void WavelornEditor::useWavesFolder (const juce::File& folder)
{
    // A cancelled dialog gives an empty file, which is no directory, so it ends here without a
    // message.
    if (! folder.isDirectory())
        return;
    // Counted before anything is loaded, so the last message appears only if waveforms were
    // missing beforehand and some still are.
    const int before = processor.missingWaveforms.size();
    const bool found = processor.loadChosenSampledWaveforms (folder) > 0;
    const auto cut = processor.describeWaveSearchCut();
    if (! found)
        tell (juce::MessageBoxIconType::WarningIcon,
              "No sampled waveforms (Wave 03.wav .. Wave 64.wav) found in that folder."
                  + (cut.isNotEmpty() ? "\n\n" + cut : juce::String()));
    else if (cut.isNotEmpty())
        tell (juce::MessageBoxIconType::InfoIcon, cut);
    const int c = processor.selectedImport;
    // Tried even when no sampled waveforms were found, as the folder may hold only the bank's own.
    // selectedImport can be -1, and the index is checked against bankPrograms itself.
    if (c >= 0 && c < (int) processor.bankPrograms.size())
    {
        const auto& record = processor.bankPrograms[(size_t) c];
        if (record.waveRefs[0].isNotEmpty() || record.waveRefs[1].isNotEmpty() || record.waveRefs[2].isNotEmpty())
            processor.loadPatchWaveforms (record);
    }
    if (before != 0 && ! processor.missingWaveforms.isEmpty())
        tell (juce::MessageBoxIconType::InfoIcon,
              "This patch's own waveform " + processor.missingWaveforms[0]
                  + " is not in that folder. Choose the folder that holds the bank's Waveforms and Wavetables folders.");
    updateWavesButton();
}

void WavelornEditor::tell (juce::MessageBoxIconType icon, const juce::String& text)
{
    if (showMessage)
        showMessage (icon, text);
}

void WavelornEditor::launchLoadChooser()
{
    // Kept in a member for as long as the dialog is open. Opening another dialog replaces it, so
    // the three launch functions share one chooser.
    fileChooser = std::make_unique<juce::FileChooser> ("Load a preset or a sound bank (.mid / .syx / .fxb)", juce::File(),
                                                       "*.json;*.mid;*.midi;*.syx;*.fxb");
    juce::Component::SafePointer<WavelornEditor> safe (this);
    fileChooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                              [safe] (const juce::FileChooser& chooser) {
                                  const auto file = chooser.getResult();
                                  // After a cancel the result is empty and existsAsFile is false,
                                  // so nothing is loaded.
                                  if (safe != nullptr && file.existsAsFile())
                                      safe->loadPresetFile (file);
                              });
}

void WavelornEditor::launchSaveChooser()
{
    fileChooser = std::make_unique<juce::FileChooser> ("Save preset as JSON", juce::File(), "*.json");
    juce::Component::SafePointer<WavelornEditor> safe (this);
    fileChooser->launchAsync (saveDialogFlags,
                              [safe] (const juce::FileChooser& chooser) {
                                  const auto file = chooser.getResult();
                                  // Only the path is tested here, because a file about to be saved
                                  // need not exist yet.
                                  if (safe != nullptr && file.getFullPathName().isNotEmpty())
                                      safe->savePresetTo (file);
                              });
}

void WavelornEditor::launchWaveFolderChooser()
{
    const auto folder = processor.getSampledWaveFolder();
    // juce::File expects an absolute path and asserts on others in debug builds, so a stored
    // folder that is empty or relative starts the dialog at its default place.
    fileChooser = std::make_unique<juce::FileChooser> ("Folder with your sampled waveforms (Wave 03.wav ..)",
                                                       juce::File::isAbsolutePath (folder) ? juce::File (folder)
                                                                                           : juce::File());
    juce::Component::SafePointer<WavelornEditor> safe (this);
    fileChooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories,
                              [safe] (const juce::FileChooser& chooser) {
                                  if (safe != nullptr)
                                      safe->useWavesFolder (chooser.getResult());
                              });
}

//==============================================================================
void WavelornEditor::HeaderStrip::paint (juce::Graphics& g)
{
    g.setColour (juce::Colour (0xff44775c).withAlpha (0.55f));
    // The x positions are set in resized in the same design units as the controls, so the strip's
    // transform scales the lines with them.
    for (const int x : separators)
        g.fillRect (x, 10, 1, getHeight() - 20);
}

KeyboardPanel::KeyboardPanel (juce::MidiKeyboardState& state, NoteLayerManager& m) : keyboard (state, m), manager (m)
{
    keyboard.setAvailableRange (0, 127);
    keyboard.setLowestVisibleKey (0);
    keyboard.setScrollButtonsVisible (false);
    // Labels note 60 as C4, which matches noteName in the Note Lock keyboard.
    keyboard.setOctaveForMiddleC (4);
    keyboard.setColour (juce::MidiKeyboardComponent::whiteNoteColourId, juce::Colour (0xffe6f5ec));
    keyboard.setColour (juce::MidiKeyboardComponent::blackNoteColourId, juce::Colour (0xff32cd32));
    keyboard.setColour (juce::MidiKeyboardComponent::keySeparatorLineColourId, juce::Colour (0xff0d1d15));
    keyboard.setColour (juce::MidiKeyboardComponent::mouseOverKeyOverlayColourId, juce::Colour (0x4c9dffd0));
    keyboard.setColour (juce::MidiKeyboardComponent::keyDownOverlayColourId, juce::Colour (0xff54efa0));
    keyboard.setColour (juce::MidiKeyboardComponent::textLabelColourId, juce::Colour (0xff13271e));
    keyboard.setColour (juce::MidiKeyboardComponent::shadowColourId, juce::Colour (0x00000000));
    addAndMakeVisible (keyboard);
    manager.addChangeListener (this);
}

// The manager outlives the panel, so the registration from the constructor has to be undone.
KeyboardPanel::~KeyboardPanel() { manager.removeChangeListener (this); }

void KeyboardPanel::paint (juce::Graphics& g)
{
    drawPanelFrame (g, getLocalBounds(), "Keyboard", juce::Colour (0xff54efa0));
}

void KeyboardPanel::resized()
{
    const int W = getWidth(), H = getHeight(), top = juce::jmin (H, 26);
    // In the 1168 by 126 units that layoutPanels gives the panel, the keyboard is 1152 wide and 84
    // high.
    keyboard.setBounds (8, top + 8, juce::jmax (W - 16, 0), juce::jmax (H - top - 16, 0));
    // 75 white keys fill the width.
    const float keyWidth = (float) juce::jmax (W - 16, 0) / 75.0f;
    // Skips a width that is already set and the zero width of a panel not yet laid out, which
    // setKeyWidth does not accept. At 1152 units a key is 15.36 wide.
    if (! juce::approximatelyEqual (keyWidth, keyboard.getKeyWidth()) && keyWidth > 0.0f)
        keyboard.setKeyWidth (keyWidth);
    // Pins the range to note 0 again after the width has changed, so that all 75 white keys are in
    // view.
    keyboard.setLowestVisibleKey (0);
}

// A selected note shows the lock colour even if it belongs to a layer. Notes with neither get a
// transparent mark, so the callers can fill without a test.
juce::Colour KeyboardPanel::LayerKeyboard::markColour (int note) const
{
    if (manager.isNoteLocked (note))
        return juce::Colour (0xff54efa0);
    if (const int layer = manager.getLayerForNote (note); layer >= 1)
        return layerColour (layer);
    return juce::Colours::transparentBlack;
}

void KeyboardPanel::LayerKeyboard::drawWhiteNote (int note, juce::Graphics& g, juce::Rectangle<float> area, bool isDown,
                                                  bool isOver, juce::Colour lineColour, juce::Colour textColour)
{
    // The stock key is drawn first, because it fills the whole area and would cover the mark.
    juce::MidiKeyboardComponent::drawWhiteNote (note, g, area, isDown, isOver, lineColour, textColour);
    const float h = juce::jmax (area.getHeight(), 0.0f), mark = juce::jmin (h, 5.0f);
    g.setColour (markColour (note));
    g.fillRect (area.getX() + 2.0f, area.getY() + h - mark, juce::jmax (area.getWidth() - 4.0f, 0.0f), mark);
}

void KeyboardPanel::LayerKeyboard::drawBlackNote (int note, juce::Graphics& g, juce::Rectangle<float> area, bool isDown,
                                                  bool isOver, juce::Colour noteFillColour)
{
    juce::MidiKeyboardComponent::drawBlackNote (note, g, area, isDown, isOver, noteFillColour);
    // The mark takes the lowest 5 units of the key, or all of it when the key is shorter. Black
    // keys use a smaller side margin than white ones because they are narrower.
    const float h = juce::jmax (area.getHeight(), 0.0f), mark = juce::jmin (h, 5.0f);
    g.setColour (markColour (note));
    g.fillRect (area.getX() + 1.5f, area.getY() + h - mark, juce::jmax (area.getWidth() - 3.0f, 0.0f), mark);
}

} // namespace brvl_wavelorn::wavelorn
