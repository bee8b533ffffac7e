// Wavelorn's note-lock keyboard menu, tooltips and drags, the status line,
// the section and group panels' layout and their Note Lock marks, and the
// "Different patch" menu with its preset file.

#include "GuiTestSupport.h"
#include "hosted/wavelorn/editor/WavelornEditor.h"
#include "hosted/wavelorn/interface/WavelornProcessor.h"
#include "hosted/wavelorn/model/PatchGenerator.h"
#include "hosted/wavelorn/model/PatchParameterLookups.h"

#include <map>
#include <sys/stat.h>

using namespace brimvale::test;
using brvl_wavelorn::findPatchParameterIndex;
using namespace brvl_wavelorn::wavelorn;

namespace
{
// One popup menu item reduced to the fields the tests compare, so a whole menu can be checked
// against a table in a single EXPECT_EQ. A sub-menu is kept only as its number of entries.
struct MenuLine
{
    // The tables and linesOf fill these fields by position, so their order matters: swapping
    // enabled and header would still compile and quietly exchange the two flags. The defaults
    // describe a plain enabled item, which lets { "Select D4", 1 } stand for a full entry.
    juce::String text;
    int id = 0;
    bool enabled = true, header = false;
    int subItems = 0;
    bool operator== (const MenuLine& o) const
    {
        return text == o.text && id == o.id && enabled == o.enabled && header == o.header && subItems == o.subItems;
    }
};

// Lets GoogleTest print a readable line when two menus differ. Disabled and header are named only
// when set, so an ordinary entry reads "[Select D4 id 1 sub 0]".
std::ostream& operator<< (std::ostream& os, const MenuLine& l)
{
    return os << "[" << l.text << " id " << l.id << (l.enabled ? "" : " disabled") << (l.header ? " header" : "")
              << " sub " << l.subItems << "]";
}

// Counts the entries of one level, section headers included. The iterator does not descend into
// sub-menus unless asked to, so nested entries are left out.
int countItems (const juce::PopupMenu& menu)
{
    int n = 0;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        ++n;
    return n;
}

std::vector<MenuLine> linesOf (const juce::PopupMenu& menu)
{
    std::vector<MenuLine> lines;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        // An item without a sub-menu gives 0, and so does one whose sub-menu is empty; the
        // comparison cannot tell them apart.
        lines.push_back ({ item.text, item.itemID, item.isEnabled, item.isSectionHeader,
                           item.subMenu != nullptr ? countItems (*item.subMenu) : 0 });
    }
    return lines;
}

// Builds a set of MIDI notes, as in notes ({ 62, 64 }) for D4 and E4. Repeated numbers do no harm,
// while a number outside 0 to 127 makes bitset::set throw; a negative one becomes a huge index in
// the cast.
std::bitset<128> notes (std::initializer_list<int> list)
{
    std::bitset<128> b;
    for (const int n : list)
        b.set ((size_t) n);
    return b;
}

// Finds a section by the text of its key. An unknown key throws, so the test that asked fails
// there instead of going on with another section.
const SectionDef& sectionOf (const char* key)
{
    for (const auto& s : getEditorSections())
        if (juce::String (s.key) == key)
            return s;
    throw std::runtime_error ("no section");
}
} // namespace

// Menus are built and their results delivered by direct calls, so no popup has to open. The
// tooltip part sets the hovered key in the same way.
TEST (WavelornPanels, KeyMenuOffersWhatTheKeyCanDoAndTheTooltipsNameItsLayer)
{
    WavelornProcessor processor;
    auto& m = processor.noteLayers;
    NoteLayer layer;
    layer.number = 2;
    // Layer 2 owns D4 and E4; other keys stay in the base patch, which is layer 0 wherever a layer
    // number is asked for.
    layer.notes = notes ({ 62, 64 });
    layer.values[findPatchParameterIndex ("Cutoff")] = 10.0f;
    m.setLayers ({ layer });
    NoteLockKeyboard keys (m);

    using L = std::vector<MenuLine>;
    // Key 60 is neither locked nor in a layer, so there is nothing to return and item 2 is shown
    // disabled. The header has id 0, the same value a dismissed menu gives.
    EXPECT_EQ (linesOf (keys.createKeyMenu (60)),
               (L { { "C4  (base patch)", 0, true, true }, { "Select C4", 1 }, { "Return C4 to the base patch", 2, false } }));
    EXPECT_EQ (linesOf (keys.createKeyMenu (62)),
               (L { { "D4  (layer 2)", 0, true, true },
                    { "Select D4", 1 },
                    { "Return D4 to the base patch", 2 },
                    { "Select all of layer 2", 3 },
                    { "Return all of layer 2 to the base patch", 4 } }));
    // A lock alone changes the menu: C#4 is still in the base patch, yet item 1 now reads Deselect
    // and item 2 becomes available.
    m.setNoteLocked (61, true);
    EXPECT_EQ (linesOf (keys.createKeyMenu (61)),
               (L { { "C#4  (base patch)", 0, true, true }, { "Deselect C#4", 1 }, { "Return C#4 to the base patch", 2 } }));

    // What the items do.
    keys.keyMenuChosen (61, 0, 1);
    // The arguments are the key, its layer and the chosen item id. Item 1 toggles, so the lock set
    // on key 61 above is taken off again.
    EXPECT_FALSE (m.isNoteLocked (61));
    keys.keyMenuChosen (62, 2, 3);
    // The menu belonged to key 62, but item 3 works on the whole layer and locks 64 as well.
    EXPECT_EQ (m.getLockedNotes(), notes ({ 62, 64 }));
    // Releases the lock left by item 3; otherwise the check after the dismissed menu would find
    // Note Lock still on.
    m.cancelNoteLock();
    keys.keyMenuChosen (60, 0, 0);
    EXPECT_FALSE (m.isNoteLockOn()) << "a dismissed menu does nothing";
    keys.keyMenuChosen (62, 2, 4);
    EXPECT_EQ (m.getLayerForNote (62), 0);
    EXPECT_EQ (m.getLayerForNote (64), 0);

    // Item 4 has just sent both keys back to the base patch, so the layer is put back for the
    // tooltip of E4.
    m.setLayers ({ layer });
    // -1 means that no key is under the mouse, which brings up the general help. Note 0 is a real
    // key, C-1, and must not be taken for "none".
    keys.setHoverNote (-1);
    EXPECT_EQ (keys.getTooltip(), "Click or drag to select keys. Shift-click selects a range, alt-click returns a key to "
                                  "the base patch, a number selects its whole layer.");
    keys.setHoverNote (64);
    EXPECT_EQ (keys.getTooltip(), "E4  -  layer 2");
    keys.setHoverNote (0);
    EXPECT_EQ (keys.getTooltip(), "C-1  -  base patch");
}

TEST (WavelornPanels, SectionPanelsPlaceChoicesInPairsAndKnobsInCellsOfAtLeast52)
{
    BRIMVALE_NEEDS_DISPLAY ("the panels are components");
    WavelornProcessor processor;
    RegionPanel filter (processor.parameters, sectionOf ("filterA"), true, &processor.noteLayers);
    juce::StringArray ids;
    for (auto& c : filter.controls)
        ids.add (c->def.id);
    // The two choices come first and the knobs after them. The cell tables below are matched by
    // index, so they depend on this order.
    EXPECT_EQ (ids, juce::StringArray ({ "Filter1Mode", "Filter1EnvPolarity", "Cutoff", "Filter1Resonance", "Filter1EnvAmt",
                                         "Filter1Keyfollow", "Flt1EnvamtVelocity", "Resonance1Velocity" }));

    // The panel lays out inside a 4-pixel margin, under a 24-pixel header.
    // In cells of 52 names such as "Filter1 Env Polarity" and "Filter1
    // Resonance" take two lines: their rows are 11 taller.
    struct Case
    {
        int panelWidth;
        std::vector<juce::Rectangle<int>> cells;
        int height;
    };
    // At 308 the inside is 300 wide: two choices of 150, three knobs of 100. Knob rows start 7
    // below the choices and have gaps of 5, so y runs 28, 75, 144 and ends at 208; 8 more gives
    // 216. At 128 the choices shrink to 60, but the knobs keep three columns at the minimum of 52,
    // so the third spans 108 to 160, past the panel's width.
    const Case cases[] = {
        { 308,
          { { 4, 28, 150, 40 }, { 154, 28, 150, 40 }, { 4, 75, 100, 64 }, { 104, 75, 100, 64 }, { 204, 75, 100, 64 },
            { 4, 144, 100, 64 }, { 104, 144, 100, 64 }, { 204, 144, 100, 64 } },
          36 + 40 + 7 + 69 + 64 },
        { 128,
          { { 4, 28, 60, 51 }, { 64, 28, 60, 51 }, { 4, 86, 52, 75 }, { 56, 86, 52, 75 }, { 108, 86, 52, 75 },
            { 4, 166, 52, 75 }, { 56, 166, 52, 75 }, { 108, 166, 52, 75 } },
          36 + 51 + 7 + 80 + 75 },
    };
    for (const auto& c : cases)
    {
        // Resizing lays the panel out at once. The 400 given here is not what preferredHeight
        // reports: that follows from the rows alone, 216 and 249 in the two cases.
        filter.setSize (c.panelWidth, 400);
        ASSERT_EQ (filter.controls.size(), c.cells.size());
        for (size_t i = 0; i < c.cells.size(); ++i)
            EXPECT_EQ (filter.controls[i]->getBounds(), c.cells[i]) << c.panelWidth << " " << filter.controls[i]->def.id;
        EXPECT_EQ (filter.preferredHeight, c.height);
        // The area is the panel's width less its two 4-pixel margins, and its great height must
        // not influence the result.
        EXPECT_EQ (filter.layout ({ 0, 0, c.panelWidth - 8, 10000 }, false), filter.preferredHeight);
    }

    // An odd last choice takes the whole width; the 96 step rows follow the
    // arpeggiator's own knobs, and the step grid sits under them all.
    RegionPanel arp (processor.parameters, sectionOf ("arp"), true, &processor.noteLayers);
    arp.setSize (308, 500);
    std::vector<brvl_wavelorn::wavelorn::ParamControl*> choices, others;
    // A control with a choice box goes to one list and the rest to the other, each keeping the
    // panel's order, so the indices below count positions within a kind.
    for (auto& c : arp.controls)
        (c->choice != nullptr ? choices : others).push_back (c.get());
    ASSERT_EQ (choices.size(), 3u);
    ASSERT_EQ (others.size(), 5u + 96u);
    EXPECT_EQ (juce::String (others[5]->def.id), "Step1Length");
    EXPECT_EQ (juce::String (others.back()->def.id), "Step32Bitfield");
    // The first two choices share the row at 28; the third starts directly under it at 68 and
    // spans both halves.
    EXPECT_EQ (choices[2]->getBounds(), juce::Rectangle<int> (4, 68, 300, 40));
    // "Arpeggiator/UserPatternLength" takes two lines.
    EXPECT_EQ (others[4]->getBounds(), juce::Rectangle<int> (104, 184, 100, 75));
    // The first step row continues the row of the own knobs instead of starting a new one: with
    // three columns, index 5 is the last cell of the second row. It is 75 tall because its
    // neighbour's name needs two lines, which pushes the next row to 184 + 75 + 5 = 264.
    EXPECT_EQ (others[5]->getBounds(), juce::Rectangle<int> (204, 184, 100, 75));
    EXPECT_EQ (others[6]->getBounds(), juce::Rectangle<int> (4, 264, 100, 64));
    ASSERT_NE (arp.stepGrid, nullptr);
    // 101 knobs in three columns make 34 rows: 33 steps of 69, the last row of 64, and 11 for the
    // one taller row. The grid follows 8 below, at 115 + 2277 + 11 + 64 + 8 = 2475.
    EXPECT_EQ (arp.stepGrid->getBounds(), juce::Rectangle<int> (4, 115 + 33 * 69 + 11 + 64 + 8, 300, 46));
    EXPECT_EQ (arp.stepGrid->getTooltip(), "User pattern (Arp Pattern 0): click to toggle a step, drag up or down for "
                                           "velocity. Shift-drag up or down sets the step's note length (the bar's width).");
    // The 54 is the gap of 8 plus the grid's 46, and 36 is the 28 above the first row plus 8 below
    // the grid, 2529 in total.
    EXPECT_EQ (arp.preferredHeight, 80 + 7 + 33 * 69 + 11 + 64 + 54 + 36);
}

// Every control is captioned with its row's whole name, as its label draws
// it (one line, or two broken after a blank or a "/"): no letter is cut or
// replaced by an ellipsis, the text stays inside the label, the label clear
// of the control's knob, box or button, and no two controls of a panel meet.
TEST (WavelornPanels, EveryCaptionShowsTheWholeNameOfItsRowAndCoversNothing)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor is a component on screen");
    WavelornProcessor processor;
    WavelornEditor editor (processor);
    editor.setSize (1400, 900);
    const auto controls = editor.getControls();
    // Without a lower bound an editor that returned no controls would pass the loops below
    // unchecked.
    ASSERT_GT (controls.size(), 350u);
    int twoLines = 0;
    // Bounds are relative to the parent component, so only controls with the same parent can be
    // compared for overlap.
    std::map<juce::Component*, std::vector<ParamControl*>> byPanel;
    for (auto* c : controls)
    {
        SCOPED_TRACE (c->def.id);
        const juce::String name (c->def.name);
        ASSERT_EQ (c->caption.getText(), name);
        byPanel[c->getParentComponent()].push_back (c);

        auto& label = c->caption;
        auto& look = label.getLookAndFeel();
        const auto area = look.getLabelBorderSize (label).subtractedFrom (label.getLocalBounds());
        // The glyphs the caption's lines are drawn with, each fitted into its box.
        const auto font = look.getLabelFont (label);
        // Repeats the caption's drawing with the label's own font, border and scale. Checking
        // glyphs rather than the label's text shows letters that fitting has dropped or replaced
        // by an ellipsis.
        juce::GlyphArrangement drawn;
        for (const auto& [line, at] : captionLayout (name, font, area, label.getMinimumHorizontalScale()))
            drawn.addFittedText (font, line, (float) at.getX(), (float) at.getY(), (float) at.getWidth(),
                                 (float) at.getHeight(), label.getJustificationType(), 1, label.getMinimumHorizontalScale());
        juce::StringArray lines;
        float baseline = 0.0f;
        for (int g = 0; g < drawn.getNumGlyphs(); ++g)
        {
            const auto& glyph = drawn.getGlyph (g);
            // A change of baseline starts a new line. The test for an empty list covers the first
            // glyph, which has no earlier baseline to differ from.
            if (lines.isEmpty() || glyph.getBaselineY() != baseline)
                lines.add ({});
            baseline = glyph.getBaselineY();
            lines.getReference (lines.size() - 1) << juce::String::charToString (glyph.getCharacter());
        }
        ASSERT_TRUE (lines.size() == 1 || lines.size() == 2) << lines.joinIntoString ("|");
        const auto shown = name.trim(); // "Dly Depth " ends in a blank
        // A break at a blank is rejoined with one blank, whether or not the blank was drawn. A
        // break after "/" is rejoined with nothing, as in "Arpeggiator/" and "UserPatternLength".
        const bool whole = lines.size() == 1 ? lines[0].trim() == shown
                                             : lines[0].trim() + " " + lines[1].trim() == shown
                                                   || (lines[0].endsWith ("/") && lines[0] + lines[1].trim() == shown);
        EXPECT_TRUE (whole) << "drawn as " << lines.joinIntoString ("|") << ": every letter, broken between words";
        // The count of -1 takes in all the glyphs, and true includes blanks. Half a pixel is
        // allowed for fractional glyph positions.
        const auto box = drawn.getBoundingBox (0, -1, true);
        EXPECT_TRUE (area.toFloat().expanded (0.5f).contains (box)) << box.toString() << " in " << area.toString();
        twoLines += lines.size() > 1 ? 1 : 0;

        ASSERT_NE (c->getWidget(), nullptr);
        EXPECT_FALSE (label.getBounds().intersects (c->getWidget()->getBounds()))
            << label.getBounds().toString() << " over " << c->getWidget()->getBounds().toString();
    }
    // Makes sure the two-line branch above was really exercised at this editor size.
    EXPECT_GT (twoLines, 0) << "the long names take two lines";
    // Each pair is compared once. Rectangles that merely share an edge do not intersect, so
    // neighbouring cells may touch.
    for (const auto& [panel, list] : byPanel)
        for (size_t i = 0; i < list.size(); ++i)
            for (size_t j = i + 1; j < list.size(); ++j)
                EXPECT_FALSE (list[i]->getBounds().intersects (list[j]->getBounds()))
                    << list[i]->def.id << " meets " << list[j]->def.id;
}

TEST (WavelornPanels, NoteLockLocksGlobalControlsAndOutlinesEditedOnes)
{
    BRIMVALE_NEEDS_DISPLAY ("the panels are components");
    WavelornProcessor processor;
    RegionPanel common (processor.parameters, sectionOf ("common"), true, &processor.noteLayers);
    RegionPanel filter (processor.parameters, sectionOf ("filterA"), true, &processor.noteLayers);
    // The return type is spelled out because a lambda would otherwise deduce a value and try to
    // copy the component. An unknown id throws and fails the test.
    const auto find = [] (RegionPanel& panel, const char* id) -> brvl_wavelorn::wavelorn::ParamControl& {
        for (auto& c : panel.controls)
            if (juce::String (c->def.id) == id)
                return *c;
        throw std::runtime_error (id);
    };
    auto& tempo = find (common, "ClockTempo");
    auto& cutoff = find (filter, "Cutoff");
    ASSERT_NE (tempo.knob, nullptr);
    const juce::String description (tempo.def.description);
    EXPECT_EQ (tempo.knob->getTooltip(), description);

    processor.noteLayers.setLockedNotes (notes ({ 60 }));
    // Pending messages are run before the controls are read, so that they have taken up the new
    // lock state.
    drainMessages();
    EXPECT_TRUE (tempo.locked);
    EXPECT_FALSE (tempo.knob->isEnabled());
    // A component stores its alpha in 8 bits, so 0.5 comes back as the nearest step of 1/255. Full
    // opacity is exact, hence the stricter comparison after the lock is cancelled.
    EXPECT_NEAR (tempo.getAlpha(), 0.5f, 1.0f / 255.0f) << "dimmed, yet its texts still read";
    EXPECT_EQ (tempo.knob->getTooltip(), description + "\n(inactive: global - it always follows the whole patch, so it "
                                                        "is locked while notes are selected)");
    EXPECT_FALSE (cutoff.highlighted);
    auto* parameter = processor.parameters.getParameter ("Cutoff");
    // Jumps to the far side of the range, 0.7 to 0.1 or 0.3 to 0.9, so the value really changes
    // whatever the patch starts with.
    parameter->setValueNotifyingHost (parameter->getValue() > 0.5f ? 0.1f : 0.9f);
    filter.refreshNoteLockState();
    EXPECT_TRUE (cutoff.highlighted) << "an edited parameter of the locked notes is outlined";
    EXPECT_FALSE (cutoff.locked);

    processor.noteLayers.cancelNoteLock();
    drainMessages();
    EXPECT_FALSE (tempo.locked);
    EXPECT_TRUE (tempo.knob->isEnabled());
    EXPECT_FLOAT_EQ (tempo.getAlpha(), 1.0f);
    EXPECT_EQ (tempo.knob->getTooltip(), description);
    EXPECT_FALSE (cutoff.highlighted);
}

TEST (WavelornPanels, GroupPanelPlacesItsSelectorAndListsOnlyNamedSections)
{
    BRIMVALE_NEEDS_DISPLAY ("the panels are components");
    WavelornProcessor processor;
    // The sections are passed by address and declared before the panel, so they outlive it. The
    // middle one has no name, which sets the number of panels apart from the number of selector
    // entries.
    const SectionDef a { "oscA", "Oscillator 1", 3, "G" }, b { "oscB", "", 3, "G" }, c { "oscC", "Oscillator 3", 3, "G" };
    GroupPanel group (processor.parameters, "G", { &a, &b, &c }, true, &processor.noteLayers);
    ASSERT_EQ (group.regions.size(), 3u) << "a section without a name still has its panel";
    ASSERT_EQ (group.selector.getNumItems(), 2);
    EXPECT_EQ (group.selector.getItemText (0), "Oscillator 1");
    EXPECT_EQ (group.selector.getItemText (1), "Oscillator 3");
    // Ids count the listed entries, not the sections: Oscillator 3 is the third section but the
    // second entry, so its id is 2.
    EXPECT_EQ (group.selector.getItemId (1), 2);
    EXPECT_EQ (group.selector.getSelectedItemIndex(), 0);
    EXPECT_TRUE (group.regions[0]->isVisible());
    EXPECT_FALSE (group.regions[1]->isVisible());

    group.setSize (300, 400);
    EXPECT_TRUE (group.selector.isVisible());
    // The selector ends 4 short of the panel's right edge: 101 + 195 = 296, and at a width of 150,
    // 68 + 78 = 146. There the title has 68 - 4 = 64 left.
    EXPECT_EQ (group.selector.getBounds(), juce::Rectangle<int> (101, 5, 195, 20));
    EXPECT_EQ (group.regions[0]->getBounds(), juce::Rectangle<int> (4, 30, 292, 366));
    group.setSize (150, 400);
    EXPECT_EQ (group.selector.getBounds(), juce::Rectangle<int> (68, 5, 78, 20)) << "the title keeps at least 64";

    GroupPanel plain (processor.parameters, "G", { &a, &c }, false, &processor.noteLayers);
    plain.setSize (300, 400);
    EXPECT_FALSE (plain.selector.isVisible());
    // Both sections have names, yet the selector stays hidden because the flag is false. The
    // section then starts at 26 instead of 30 and still ends at 396.
    EXPECT_EQ (plain.regions[0]->getBounds(), juce::Rectangle<int> (4, 26, 292, 370));
}

TEST (WavelornPanels, DifferentPatchMenuListsCharactersTemplateRunsAndAFile)
{
    BRIMVALE_NEEDS_DISPLAY ("the strip is a component");
    WavelornProcessor processor;
    NoteLockStrip strip (processor, [] { return 1; });
    // The menu's header describes the locked notes, so a lock is set before the menu is built.
    processor.noteLayers.setLockedNotes (notes ({ 60 }));
    const auto lines = linesOf (strip.createDifferentPatchMenu());
    ASSERT_EQ (lines.size(), 4u);
    EXPECT_TRUE (lines[0].header);
    EXPECT_EQ (lines[0].text, "A different patch for " + processor.noteLayers.describeLockedNotes());
    EXPECT_EQ (lines[1], (MenuLine { "Random character", 0, true, false, 34 }));
    EXPECT_EQ (lines[2], (MenuLine { "Factory presets", 0, true, false, 12 }));
    // One number tells which entry was picked, so the ranges must stay apart: characters at 1000
    // plus their index, templates from 2000, the file at 3000. A thousand and one templates would
    // run into the file's id.
    EXPECT_EQ (lines[3], (MenuLine { "Load preset file...", 3000 }));

    // The menu is held in a variable because the iterators and sub-menu pointers below refer into
    // it.
    const auto menu = strip.createDifferentPatchMenu();
    juce::PopupMenu::MenuItemIterator top (menu);
    // The first step lands on the header and the second on the characters; the one further down
    // moves on to the factory presets.
    top.next();
    top.next();
    const auto characters = linesOf (*top.getItem().subMenu);
    EXPECT_EQ (characters[32].text, "Anything");
    EXPECT_EQ (characters[32].id, 1032);
    EXPECT_EQ (characters[33].text, "Super Random");
    EXPECT_EQ (characters[33].id, 1033);
    top.next();
    juce::StringArray categories;
    // The counter runs on from one category to the next, so ids must be consecutive across the
    // sub-menus. Its final value shows that as many entries were listed as there are templates.
    int templateId = 2000;
    for (juce::PopupMenu::MenuItemIterator it (*top.getItem().subMenu); it.next();)
    {
        categories.add (it.getItem().text);
        for (const auto& item : linesOf (*it.getItem().subMenu))
            EXPECT_EQ (item.id, templateId++) << item.text;
    }
    EXPECT_EQ (templateId, 2000 + (int) getFactoryTemplates().size());
    EXPECT_EQ (categories, juce::StringArray ({ "Pads", "Basses", "Psytrance", "Leads", "Plucks", "Bells", "Keys", "Strings",
                                                "Flutes", "Digital", "Noise FX", "Arps" }));
}

// "Load preset file...": a chosen file acts only while Note Lock holds notes;
// one that cannot be read is told, and the locked notes take the patch as it
// stands, as they do for a file that holds no preset.
TEST (WavelornPanels, APresetFileForTheLockedNotesThatCannotBeReadIsToldAndGivesThemThePatchAsItIs)
{
    BRIMVALE_NEEDS_DISPLAY ("the strip is a component");
    brimvale::test::TemporaryFolder temp;
    const auto pipe = temp.folder.getChildFile ("Stuck.json");
    // A named pipe exists as a path but holds no regular data, and opening it for reading normally
    // waits for a writer. Code that simply opened the chosen file would hang here instead of
    // reporting it.
    ASSERT_EQ (::mkfifo (pipe.getFullPathName().toRawUTF8(), 0600), 0);
    const auto notPreset = temp.folder.getChildFile ("Other.json");
    ASSERT_TRUE (notPreset.replaceWithText ("{ \"format\": \"SomethingElse\" }"));

    WavelornProcessor processor;
    auto& m = processor.noteLayers;
    NoteLockStrip strip (processor, [] { return 1; });
    juce::StringArray told;
    // Collects the texts in place of a message box, which would wait for somebody to close it.
    strip.showMessage = [&told] (juce::MessageBoxIconType, const juce::String& text) { told.add (text); };
    const int shape = findPatchParameterIndex ("Osc1Shape");

    strip.presetFileChosen (pipe);
    EXPECT_TRUE (told.isEmpty()) << "Note Lock ended while the dialog was open: the file is ignored";
    EXPECT_FALSE (m.isNoteLockOn());

    struct Case
    {
        const juce::File* file;
        bool tells;
    };
    for (const auto& c : { Case { &pipe, true }, Case { &notPreset, false } })
    {
        SCOPED_TRACE (c.file->getFileName());
        told.clear();
        m.setLockedNotes (notes ({ 60 }));
        // A fresh lock has no edits, so an edit found after the call can only come from the chosen
        // file's handling. The shape stands for the rest of the patch, as nothing here moves it.
        ASSERT_FALSE (m.isParameterEdited (shape));
        strip.presetFileChosen (*c.file);
        EXPECT_EQ (told.size(), c.tells ? 1 : 0);
        if (c.tells)
            EXPECT_TRUE (told[0].startsWith ("Stuck.json could not be read")) << told[0];
        EXPECT_TRUE (m.isParameterEdited (shape)) << "the locked notes hold the whole patch as it is";
        // Ends the lock so that the next file also starts from unedited notes.
        m.cancelNoteLock();
    }
}

// Dragging over the note-lock keyboard locks every key it crosses when it
// began on a free key and frees them when it began on a locked one; the status
// line says what Note Lock holds and whether its knobs were moved.
TEST (WavelornPanels, KeyboardDragsPaintLocksAndTheStatusTellsTheEdit)
{
    BRIMVALE_NEEDS_DISPLAY ("the strip is a component");
    WavelornProcessor processor;
    auto& m = processor.noteLayers;
    NoteLockStrip strip (processor, [] { return 1; });
    // The keys need a size before keyArea can give positions to aim the mouse at.
    strip.setSize (1500, 108);
    auto& keys = strip.keyboard;
    // Makes a mouse event at the centre of a key. The handlers are called directly, so the real
    // mouse does not move.
    const auto event = [&keys] (int note) {
        const auto at = keys.keyArea (note).getCentre();
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                 &keys, &keys, juce::Time::getCurrentTime(), at, juce::Time::getCurrentTime(), 1, false);
    };
    keys.mouseDown (event (60));
    // Key 62 is crossed twice on purpose: a drag that toggled keys instead of painting one state
    // would free it again.
    for (const int n : { 62, 62, 64 })
        keys.mouseDrag (event (n));
    EXPECT_EQ (m.getLockedNotes(), notes ({ 60, 62, 64 }));
    strip.refresh();
    // The arrow is written as UTF-8 bytes and wrapped in CharPointer_UTF8, because a plain char
    // literal given to juce::String is expected to be ASCII.
    const auto arrow = juce::String (juce::CharPointer_UTF8 (" \xe2\x86\x92 "));
    const auto target = "layer " + juce::String (m.nextFreeLayerNumber());
    // Only the end of the text is compared: the hint is shown while no knob has moved, and gives
    // way to "Editing" after the change below.
    EXPECT_TRUE (strip.status.getText().endsWith (juce::String (juce::CharPointer_UTF8 ("  \xc2\xb7  turn knobs, Mutate or pick a patch"))
                                                  + arrow + target))
        << strip.status.getText();

    auto* cutoff = processor.parameters.getParameter ("Cutoff");
    cutoff->setValueNotifyingHost (cutoff->getValue() > 0.5f ? 0.1f : 0.9f);
    strip.refresh();
    EXPECT_EQ (strip.status.getText(), "Editing " + m.describeLockedNotes() + arrow + target);

    // No mouseUp comes in between, so the new press must decide the direction by itself: 62 is
    // locked, the drag therefore frees 62 and 64, and 60 remains.
    keys.mouseDown (event (62));
    keys.mouseDrag (event (64));
    EXPECT_EQ (m.getLockedNotes(), notes ({ 60 })) << "a drag begun on a locked key frees what it crosses";
}
