// The channel rack: the workspace's 99 synth slots.

#include "hosted/pomerill/editor/PomerillEditor.h"
#include "hosted/pomerill/editor/PomerillMenus.h"
#include "hosted/pomerill/editor/PomerillViews.h"

namespace brvl_pomerill
{
using namespace pomerillui;
using namespace pomerillui::colours;

namespace
{
const juce::Colour mist = buttonColour, paper = lightTextColour, ink = darkTextColour, unlitLamp { 0xff0e6d69 };

// An empty slot carries a negative synth id, so the first test answers false for it without
// searching the open cards.
bool hasOpenCard (const PomerillEditor& e, int moduleId)
{
    return moduleId >= 0 && std::any_of (e.slotCards.begin(), e.slotCards.end(), [&] (const auto& c) {
               return c->getModuleId() == moduleId;
           });
}

juce::String slotTitle (const PomerillProcessor::Slot& s, int slot) { return twoDigits (slot) + "  " + s.name; }
} // namespace

PomerillEditor::Rack::Rack (PomerillEditor& e) : rows (e)
{
    title = "Channel rack";
    // Passing false leaves ownership of rows with this class; the viewport must not delete it,
    // because it is a member.
    viewport.setViewedComponent (&rows, false);
    viewport.setScrollBarsShown (true, false, false, false);
    viewport.setScrollBarThickness (10);
    addAndMakeVisible (viewport);
}

void PomerillEditor::Rack::resized()
{
    viewport.setBounds (6, 36, juce::jmax (0, getWidth() - 12), juce::jmax (0, getHeight() - 42));
    // The 10 pixels taken off the width are the scroll bar's thickness, so the bar doesn't cover
    // the right end of the name boxes. The height is fixed because all 99 rows exist whether or
    // not they are loaded.
    rows.setSize (juce::jmax (0, viewport.getWidth() - 10), Rows::height);
}

void PomerillEditor::Rack::Rows::paint (juce::Graphics& g)
{
    const auto clip = g.getClipBounds();
    if (getWidth() <= 0 || getHeight() <= 0 || clip.isEmpty())
        return;
    auto& p = editor.processor;
    const int lit = patternOf (p, *editor.selectedPattern).slot;
    const float W = (float) getWidth();
    // Only rows touching the clip are drawn. Row i starts at rowHeight * (i - 1), so a clip
    // starting at 2 * rowHeight gives first = 3. A clip ending exactly on a row boundary costs one
    // extra row, and the limits keep both numbers valid as indices into slots, which is addressed
    // by the 1-based slot number.
    const int first = juce::jlimit (1, 99, clip.getY() / rowHeight + 1),
              last = juce::jlimit (1, 99, clip.getBottom() / rowHeight + 1);
    for (int i = first; i <= last; ++i)
    {
        const float y = (float) (rowHeight * (i - 1));
        const auto& s = p.slots[(size_t) i];
        const bool loaded = s.synth >= 0;

        g.setColour (i == lit ? accentColour : unlitLamp);
        g.fillEllipse (8.0f, y + 12.0f, 8.0f, 8.0f);

        const juce::Rectangle<float> number (22.0f, y + 4.0f, 34.0f, 24.0f);
        paintRaised (g, number, 3.0f, palette::pine.interpolatedWith (palette::sage, 0.2f), 1.0f);
        g.setColour (paper);
        g.setFont (juce::Font (14.0f));
        g.drawText (twoDigits (i), number, juce::Justification::centred, true);

        const juce::Rectangle<float> name (62.0f, y + 3.0f, W - 72.0f, 26.0f);
        if (! loaded)
            paintSunken (g, name, 3.0f, palette::sage.interpolatedWith (mist, 0.25f), 0.6f);
        else
            paintRaised (g, name, 3.0f, hasOpenCard (editor, s.synth) ? mist.brighter (0.25f) : mist, 1.0f);
        if (i == lit)
        {
            g.setColour (accentColour);
            g.drawRoundedRectangle (62.5f, y + 3.5f, juce::jmax (0.0f, W - 73.0f), 25.0f, 3.0f, 1.5f);
        }
        // The empty note in full paper: at half strength it reads under 3:1 on the sunken box.
        g.setColour (loaded ? ink : paper);
        g.drawText (loaded ? s.name : juce::String ("(empty - tap to load a synth)"),
                    juce::Rectangle<float> (70.0f, y + 3.0f, juce::jmax (0.0f, W - 88.0f), 26.0f),
                    juce::Justification::centredLeft, true);
    }
}

void PomerillEditor::Rack::Rows::mouseUp (const juce::MouseEvent& e)
{
    // A press that turned into a drag is not a click, so it neither selects a slot nor opens
    // anything.
    if (e.mouseWasDraggedSinceMouseDown())
        return;
    auto& p = editor.processor;
    const int slot = juce::jlimit (1, 99, (e.y < 0 ? 0 : e.y / rowHeight) + 1);
    // The lamp and number area assigns the slot to the selected pattern and to the live keys. This
    // runs before the empty check, so an empty slot can be assigned too. The song is published
    // after the edit, then the windows are refreshed to show it.
    if (e.x < 60)
    {
        patternOf (p, *editor.selectedPattern).slot = slot;
        p.keysSlot.store (slot);
        p.publishSong();
        editor.refreshWindows();
        return;
    }
    const auto& s = p.slots[(size_t) slot];
    if (s.synth < 0)
    {
        showSynthChooser (slot);
        return;
    }
    const int synth = s.synth;
    const auto title = slotTitle (s, slot);
    if (! e.mods.isRightButtonDown())
    {
        editor.toggleSlotCard (synth, title);
        repaint();
        return;
    }
    // The menu entries may run after the rows have been deleted. The SafePointer then reads as
    // null and the entry does nothing.
    juce::Component::SafePointer<Rows> safe (this);
    showModuleActionMenu (
        *this, editor, synth, title,
        [safe, slot] {
            if (safe != nullptr)
                safe->showSynthChooser (slot);
        },
        [safe, slot] {
            if (safe != nullptr)
                safe->editor.processor.clearSlot (slot);
        });
}

void PomerillEditor::Rack::Rows::showSynthChooser (int slot)
{
    // The menu answers asynchronously, so the callback shares ownership of the very list the menu
    // was built from. The result is a 1-based position in it: r = 1 loads choices[0], while 0
    // means the menu was dismissed.
    auto choices = std::make_shared<std::vector<PomerillProcessor::Choice>> (PomerillProcessor::listSynthChoices());
    juce::Component::SafePointer<PomerillEditor> safe (&editor);
    buildModuleTypeMenu (*choices, false)
        .showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this), [safe, choices, slot] (int r) {
            if (safe == nullptr || r <= 0 || r > (int) choices->size())
                return;
            // The card is found by the old module's id, so it has to be closed before loadSynth
            // changes what the slot holds.
            if (const int old = safe->processor.slots[(size_t) slot].synth; old >= 0)
                safe->closeSlotCard (old);
            safe->processor.loadSynth (slot, (*choices)[(size_t) r - 1].id);
            safe->refreshWindows();
        });
}
} // namespace brvl_pomerill
