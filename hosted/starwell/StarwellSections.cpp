/*
 * Turns the parameter table into the editor's cards, deciding from each parameter's id which
 * section, column and heading it belongs to. buildStarwellSections asks the definitions from
 * sectionDefs in order, and the first section that claims an id gets a ParamControl bound to the
 * value tree state. The sections it returns still need layoutSection, which works out cell
 * positions, headings, separators and the height. After that, selectColumn switches between
 * columns without a new layout. Layout positions are relative to the content area, and painting
 * and resizing add the same offset of 9 across and 39 down.
 */
#include "hosted/starwell/StarwellSections.h"

#include <cstring>

namespace brvl_starwell::starwell
{
namespace
{
using Predicate = std::function<bool (const juce::String&)>;

// One heading within a section. Groups are tried in order and the first one that accepts an id
// wins, so a broad word in an early group hides a narrower one further down.
struct ParamGroup
{
    juce::String label;
    Predicate accepts;
};

// The classifier returns the column for an id, or -1 when the section does not want it. Its
// numbers must follow the order of the names in columns, since the chooser passes its item index
// on as the column. An id that no group accepts goes under trailing.
struct SectionDef
{
    juce::String title;
    juce::Colour accent;
    juce::StringArray columns;
    std::function<int (const juce::String&)> classifier;
    std::vector<ParamGroup> groups;
    juce::String trailing;
};

bool containsAny (const juce::String& id, std::initializer_list<const char*> parts)
{
    for (auto* p : parts)
        if (id.contains (p))
            return true;
    return false;
}

bool startsWithAny (const juce::String& id, std::initializer_list<const char*> parts)
{
    for (auto* p : parts)
        if (id.startsWith (p))
            return true;
    return false;
}

// The index of the first prefix the id starts with, or -1.
std::function<int (const juce::String&)> byPrefix (std::vector<const char*> prefixes)
{
    // The lambda keeps its own copy of the vector, but the vector holds bare pointers, so the
    // prefixes must be string literals or other text that outlives the definitions.
    return [prefixes] (const juce::String& id) {
        for (size_t i = 0; i < prefixes.size(); ++i)
            if (id.startsWith (prefixes[i]))
                return (int) i;
        return -1;
    };
}

Predicate hasAny (std::initializer_list<const char*> parts)
{
    // Copied into a vector because the array behind an initializer_list is gone once the calling
    // expression ends, while the predicate is used much later.
    std::vector<const char*> list (parts);
    return [list] (const juce::String& id) {
        for (auto* p : list)
            if (id.contains (p))
                return true;
        return false;
    };
}

Predicate startsWith (const char* prefix)
{
    return [prefix] (const juce::String& id) { return id.startsWith (prefix); };
}

// The order of the sections is part of the rules, as the first classifier to claim an id keeps it.
// Matching is case-sensitive throughout. A new parameter whose id fits no classifier gets no
// control.
std::vector<SectionDef> sectionDefs()
{
    const juce::Colour cyan (0xff6ffaff), mint (0xff72ffe0), sky (0xff9fe4ff), pale (0xffb4d8ff);
    std::vector<SectionDef> defs;
    // Pulse Width turns down ids with "Formant" so that a formant width gets past it to the Sync
    // group, which comes later.
    defs.push_back ({ "Oscillator", cyan, { "Osc 1", "Osc 2", "Osc 3" }, byPrefix ({ "Osc1", "Osc2", "Osc3" }),
                      { { "Pitch", hasAny ({ "Octave", "Semitone", "FineTune", "Pitch", "BendRange", "Interval" }) },
                        { "Mix", hasAny ({ "Mix" }) },
                        { "Pulse Width", [] (const juce::String& id) { return id.contains ("Width") && ! id.contains ("Formant"); } },
                        { "Sync", hasAny ({ "Sync", "Skew", "Formant" }) },
                        { "Tone", hasAny ({ "Soften", "Hard", "Type", "Wave" }) } },
                      "More" });
    // Ids that begin with "ModKnob" are claimed here but match none of the three groups, so they
    // end up under "Mod Depths".
    defs.push_back ({ "Mixer", mint, {},
                      [] (const juce::String& id) { return startsWithAny (id, { "Noise", "RingMod", "FM", "ModKnob" }) ? 0 : -1; },
                      { { "Noise", startsWith ("Noise") }, { "Ring Mod", startsWith ("RingMod") }, { "FM", startsWith ("FM") } },
                      "Mod Depths" });
    // Main is tried before Modulation, so an id that holds words from both lists is placed under
    // Main.
    defs.push_back ({ "Filter", sky, {},
                      [] (const juce::String& id) { return startsWithAny (id, { "Filter", "SpecialFilter" }) ? 0 : -1; },
                      { { "Main", hasAny ({ "Cutoff", "Resonance", "Type", "Slope", "Overdrive", "QNormalise", "Width",
                                            "Tracking", "Bypass" }) },
                        { "Modulation", hasAny ({ "Env", "LFO", "Wheel", "Aftertouch" }) } },
                      "More" });
    // "SustainTime" and "SustainRate" also contain "Sustain". Without the exclusion Shape would
    // take them and they would never reach Extras.
    defs.push_back ({ "Envelope", mint, { "Env 1", "Env 2", "Env 3" }, byPrefix ({ "Env1", "Env2", "Env3" }),
                      { { "Shape", [] (const juce::String& id) {
                             return containsAny (id, { "Attack", "Decay", "Sustain", "Release", "Delay" })
                                    && ! containsAny (id, { "SustainTime", "SustainRate" });
                         } },
                        { "Response", hasAny ({ "Velocity", "KeyTracking", "LevelTrack", "LevelNote" }) },
                        { "Extras", hasAny ({ "ADRepeat", "SustainTime", "SustainRate", "Trigger" }) } },
                      "More" });
    // The same kind of exclusion as for the envelopes: "SpeedEnv", "SpeedWh" and "SpeedAfter"
    // contain "Speed" and would otherwise stay in Shape instead of reaching Modulation.
    defs.push_back ({ "LFO", cyan, { "LFO 1", "LFO 2" }, byPrefix ({ "LFO1", "LFO2" }),
                      { { "Shape", [] (const juce::String& id) {
                             return containsAny (id, { "Type", "Speed", "Range", "Sync", "Phase", "Offset" })
                                    && ! containsAny (id, { "SpeedEnv", "SpeedWh", "SpeedAfter" });
                         } },
                        { "Delay", hasAny ({ "Delay", "Fade", "Trigger" }) },
                        { "Modulation", hasAny ({ "SpeedEnv", "SpeedWh", "SpeedAfter", "Soften" }) } },
                      "More" });
    // Looks for its words anywhere in the id, unlike the sections above, which test the start. It
    // therefore sees just the ids those sections have left over.
    defs.push_back ({ "Voice", sky, {},
                      [] (const juce::String& id) {
                          return containsAny (id, { "Unison", "Portamento", "Glide", "PolyMode", "Polyphony",
                                                    "OscTriggerMode", "OSCsStartPhase", "VCODrift", "KbdTranspose",
                                                    "EnvsTriggering", "ConstantGate" })
                                     ? 0
                                     : -1;
                      },
                      { { "Unison", hasAny ({ "Unison" }) }, { "Portamento", hasAny ({ "Portamento", "Glide" }) } },
                      "Behaviour" });
    defs.push_back ({ "Arpeggiator", pale, {},
                      [] (const juce::String& id) {
                          // The two excluded ids match no other classifier either, so they get no
                          // knob or box on these cards.
                          return id.startsWith ("Arp") && id != "ArpPatternSelect" && id != "ArpPatternBank" ? 0 : -1;
                      },
                      { { "Timing", hasAny ({ "Speed", "Sync", "GateTime", "Quantise" }) },
                        { "Pattern", hasAny ({ "Pattern", "Octave", "Ordering", "Latch", "Keysync" }) } },
                      "More" });
    // With no groups and an empty trailing name, all cells of a column form one unnamed group,
    // which layoutSection places without a heading.
    defs.push_back ({ "Effects", pale,
                      { "Distortion", "Chorus", "Delay", "Reverb", "Comb", "EQ", "Pan", "Vocoder", "Routing" },
                      [] (const juce::String& id) {
                          if (id.startsWith ("Distortion"))
                              return 0;
                          if (startsWithAny (id, { "Chorus", "ExtraChorus" }))
                              return 1;
                          if (id.startsWith ("Delay"))
                              return 2;
                          if (id.startsWith ("Reverb"))
                              return 3;
                          if (id.startsWith ("CombFilter"))
                              return 4;
                          if (id.startsWith ("EQ"))
                              return 5;
                          if (id.startsWith ("Pan"))
                              return 6;
                          if (id.startsWith ("Voc"))
                              return 7;
                          if (startsWithAny (id, { "Effects", "FxOrder", "FxDigital", "MasterVolume", "PartProgramVolume" }))
                              return 8;
                          return -1;
                      },
                      {},
                      "" });
    return defs;
}

// Five cells of 102 make 510, and a margin of 9 on both sides gives the card width of 528 set in
// layoutSection. Change these together.
constexpr int cellWidth = 102, cellHeight = 104, perRow = 5;
const juce::Colour labelColour (0xffe4f8ff), valueTextColour (0xffcbffff);
} // namespace

//==============================================================================
juce::String shortParamLabel (const juce::String& displayName)
{
    // The space at the end of each prefix keeps whole words intact: "Panning Speed" does not start
    // with "Pan ", so the order of those two entries does not matter.
    static const char* const prefixes[] = { "Osc 1 ",   "Osc 2 ",     "Osc 3 ",    "LFO 1 ",       "LFO 2 ",
                                            "Env 1 ",   "Env 2 ",     "Env 3 ",    "Filter ",      "Arp ",
                                            "Noise ",   "Chorus ",    "Delay ",    "Reverb ",      "Comb Filter ",
                                            "Distortion ", "Effects ", "Unison ",  "Portamento ",  "Ring Mod ",
                                            "Panning ", "Special Filter ", "Pan ", "EQ " };
    auto s = displayName;
    for (auto* p : prefixes)
        if (s.startsWith (p))
        {
            s = s.substring ((int) std::strlen (p));
            // At most one prefix is removed, so a second section word in the name stays readable.
            break;
        }
    static const char* const replacements[][2] = { { "Mod Knob ", "" },  { "Aftertouch", "AT" }, { "Intensity", "Int" },
                                                   { "Hardness", "Hard" }, { "Resonance", "Reso" }, { "Frequency", "Freq" },
                                                   { "Velocity", "Vel" }, { "Tracking", "Trk" },  { "Level", "Lvl" },
                                                   { "Wh ", "Wheel " } };
    // Replacements run in order over the whole text, each on the result of the one before. "Filter
    // Frequency" has already become "Frequency" and now turns into "Freq"; "Mod Wh Intensity"
    // becomes "Mod Wh Int" and then "Mod Wheel Int".
    for (auto& r : replacements)
        s = s.replace (r[0], r[1]);
    s = s.trim();
    // A name made up of nothing but removed words would leave the cell without a caption, so the
    // full name is used instead.
    return s.isEmpty() ? displayName : s;
}

juce::String paramTooltip (const StarwellParamDef& row)
{
    // A signed row shows the fixed text whatever its min and max hold; other rows show their own
    // limits.
    const juce::String range = row.bipolar ? juce::String ("-64 to +63")
                                           : juce::String (row.min) + " to " + juce::String (row.max);
    return juce::String (row.name) + "  (" + range + ")";
}

//==============================================================================
ParamControl::ParamControl (juce::AudioProcessorValueTreeState& apvts, const StarwellParamDef& row)
    : label (shortParamLabel (row.name))
{
    const auto tip = paramTooltip (row);
    auto* param = apvts.getParameter (row.id);
    // A null parameter also fails this cast, so an id unknown to the state falls through to the
    // slider, which is then left without an attachment.
    if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (param))
    {
        box = std::make_unique<juce::ComboBox>();
        box->setTooltip (tip);
        // Item ids start at 1 because a ComboBox uses 0 for "nothing selected".
        box->addItemList (choice->choices, 1);
        // Made after the items are added, because the attachment selects the current value as soon
        // as it is constructed and needs the item to be there. Attachments are declared after
        // their controls in the class, so they are destroyed first and never refer to a deleted
        // control.
        boxAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ComboBoxAttachment> (apvts, row.id, *box);
        addAndMakeVisible (*box);
        return;
    }
    slider = std::make_unique<juce::Slider> (juce::Slider::RotaryVerticalDrag, juce::Slider::TextBoxBelow);
    slider->setTextBoxStyle (juce::Slider::TextBoxBelow, false, 48, 14);
    // Angles run clockwise from the top, here from 216 to 504 degrees. The sweep is 288 degrees
    // and its middle is 360, so a value halfway along the range points straight up.
    slider->setRotaryParameters (juce::MathConstants<float>::pi * 1.2f, juce::MathConstants<float>::pi * 2.8f, true);
    slider->setColour (juce::Slider::textBoxTextColourId, valueTextColour);
    slider->setColour (juce::Slider::textBoxBackgroundColourId, juce::Colours::transparentBlack);
    slider->setColour (juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack);
    // Stored on the component itself, so code that is handed just the slider can read it without
    // the parameter row.
    slider->getProperties().set ("bipolar", row.bipolar);
    const juce::String id (row.id);
    slider->getProperties().set ("isVolume", id == "MasterVolumeLevel" || id == "PartProgramVolume");
    slider->setTooltip (tip);
    if (param != nullptr)
        sliderAttachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (apvts, row.id, *slider);
    addAndMakeVisible (*slider);
}

void ParamControl::paint (juce::Graphics& g)
{
    g.setColour (labelColour);
    g.setFont (juce::Font (11.5f));
    // The top 30 pixels belong to the caption, and resized uses the same split; if one changes
    // alone, the text and the control overlap. The caption may take two lines and is not squeezed
    // horizontally.
    const int top = juce::jmin (getHeight(), 30);
    g.drawFittedText (label, juce::Rectangle<int> (3, 2, juce::jmax (0, getWidth() - 6), juce::jmax (0, top - 4)),
                      juce::Justification::centredTop, 2, 1.0f);
}

void ParamControl::resized()
{
    const int top = juce::jmin (getHeight(), 30);
    // A box keeps a fixed height of 20 just below the caption, while a slider fills the rest of
    // the cell: 98 by 72 in a cell of 102 by 104.
    if (box != nullptr)
        box->setBounds (4, top + 4, juce::jmax (0, getWidth() - 8), 20);
    // The value box ends two pixels above the cell's bottom, so that it does
    // not read as one text with the caption of the cell below.
    if (slider != nullptr)
        slider->setBounds (2, top, juce::jmax (0, getWidth() - 4), juce::jmax (0, getHeight() - top - 2));
}

//==============================================================================
void paintStarwellCard (juce::Graphics& g, juce::Rectangle<int> size, juce::Colour accent, const juce::String& title,
                        int titleRightInset)
{
    const float w = (float) size.getWidth(), h = (float) size.getHeight();
    const float band = juce::jmin (h, 30.0f);
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff256f99), 0.0f, 0.0f, juce::Colour (0xff10618f), 0.0f, h,
                                             false));
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, 7.0f);
    g.setColour (accent.withAlpha ((juce::uint8) 0xbf));
    g.drawRoundedRectangle (0.5f, 0.5f, juce::jmax (0.0f, w - 1.0f), juce::jmax (0.0f, h - 1.0f), 7.0f, 1.2f);
    g.setColour (accent.withAlpha ((juce::uint8) 0x40));
    g.fillRoundedRectangle (0.0f, 0.0f, w, band, 7.0f);
    // Squares off the lower corners of the tinted band, which the rounded fill before it leaves
    // open, so the band meets the body in a straight edge.
    g.fillRect (0.0f, band - 7.0f, w, 7.0f);
    // The lightened channel is truncated, not the distance still to go.
    auto lighten = [] (juce::uint8 c) { return (juce::uint8) ((255 * 3 - (255 - c) * 2) / 3); };
    // Each channel moves a third of the way to white: 111 gives (765 - 288) / 3 = 159. Truncation
    // shows at 250, where 755 / 3 gives 251.
    g.setColour (juce::Colour (lighten (accent.getRed()), lighten (accent.getGreen()), lighten (accent.getBlue()),
                               accent.getAlpha()));
    g.setFont (juce::Font (14.5f, juce::Font::bold));
    g.drawFittedText (title, juce::Rectangle<int> (10, 0, juce::jmax (0, size.getWidth() - 20 - titleRightInset), (int) band),
                      juce::Justification::centredLeft, 1, 0.0f);
}

Section::Section (juce::String t, juce::Colour a, const juce::StringArray& columnNames)
    : title (std::move (t)), accent (a)
{
    // A section with no column names or a single one gets no chooser and stays on column 0.
    if (columnNames.size() > 1)
    {
        chooser = std::make_unique<juce::ComboBox>();
        chooser->addItemList (columnNames, 1);
        chooser->setSelectedId (1, juce::dontSendNotification);
        chooser->onChange = [this] { selectColumn (chooser->getSelectedItemIndex()); };
        addAndMakeVisible (*chooser);
    }
    // A provisional size until layoutSection knows the contents. It already triggers resized,
    // which is harmless here as there are no cells yet.
    setSize (200, 100);
}

void Section::addControl (juce::AudioProcessorValueTreeState& apvts, const StarwellParamDef& row, int column,
                          const juce::String& groupName)
{
    Cell cell;
    cell.control = std::make_unique<ParamControl> (apvts, row);
    addAndMakeVisible (*cell.control);
    // Groups are numbered in the order their first parameter arrives, so headings appear in the
    // order of the parameter table and not in that of the section's group list.
    int group = groupNames.indexOf (groupName);
    if (group < 0)
    {
        groupNames.add (groupName);
        group = groupNames.size() - 1;
    }
    cell.column = column;
    cell.group = group;
    // The control lives on the heap, so the child pointer held by the component stays valid when
    // the vector grows and moves its cells. The cell's position remains 0, 0 until layoutSection
    // runs.
    cells.push_back (std::move (cell));
}

// Call this after the last addControl; buildStarwellSections leaves it to its caller. It can be
// run again after more controls are added, since it starts from empty marks and recomputes every
// position.
void Section::layoutSection()
{
    separators.clear();
    headings.clear();
    int lastColumn = 0;
    for (const auto& c : cells)
        lastColumn = juce::jmax (lastColumn, c.column);
    int tallest = 0;
    for (int column = 0; column <= lastColumn; ++column)
    {
        int y = 0;
        bool first = true;
        for (int group = 0; group < groupNames.size(); ++group)
        {
            // These pointers into cells are valid because nothing is added to the vector during
            // the layout.
            std::vector<Cell*> members;
            for (auto& c : cells)
                if (c.column == column && c.group == group)
                    members.push_back (&c);
            // A group can exist in one column and be missing from another; skipping it here avoids
            // a stray heading or separator.
            if (members.empty())
                continue;
            if (! first)
            {
                // The line sits 2 pixels into a gap of 7, and just between groups, never above the
                // first one in a column.
                separators.push_back ({ column, group, y + 2 });
                y += 7;
            }
            if (groupNames[group].isNotEmpty())
            {
                headings.push_back ({ column, group, y });
                y += 17;
            }
            for (size_t k = 0; k < members.size(); ++k)
            {
                // The eighth member, k = 7, lands in the third place of the second row: x = 204
                // and y + 104.
                members[k]->x = (int) (k % perRow) * cellWidth;
                members[k]->y = y + (int) (k / perRow) * cellHeight;
            }
            // Rounds up to whole rows. Seven cells under a heading take 17 + 208 = 225; a second
            // headed group of three then starts at 232 and ends at 232 + 17 + 104 = 353.
            y += cellHeight * (int) ((members.size() + perRow - 1) / perRow);
            first = false;
        }
        tallest = juce::jmax (tallest, y);
    }
    // The tallest column sets the height for all of them, so the card does not change size when
    // another is chosen. The 48 is the offset of 39 above the cells plus 9 below; a tallest column
    // of 353 gives 401.
    preferredHeight = 48 + tallest;
    setSize (528, preferredHeight);
    // Needed even though setSize can call resized, because that happens just when the size
    // changes, while the cell positions may be new at the same size. It also hides the cells of
    // the other columns.
    selectColumn (currentColumn);
}

void Section::selectColumn (int index)
{
    // A chooser without a selection reports -1, which becomes column 0. An index beyond the last
    // column leaves every cell hidden.
    currentColumn = juce::jmax (0, index);
    for (auto& c : cells)
        c.control->setVisible (c.column == currentColumn);
    // Must follow the change of currentColumn, because resized places the cells of the current
    // column alone.
    resized();
    repaint();
}

// Reads the marks left by the last layout, so it is empty before layoutSection and leaves out
// groups without a name.
juce::StringArray Section::headingsOf (int column) const
{
    juce::StringArray out;
    for (const auto& h : headings)
        if (h.column == column)
            out.add (groupNames[h.group]);
    return out;
}

int Section::separatorsOf (int column) const
{
    int n = 0;
    for (const auto& s : separators)
        n += s.column == column ? 1 : 0;
    return n;
}

void Section::paint (juce::Graphics& g)
{
    // The inset of 108 keeps the title clear of the chooser, which starts 104 pixels from the
    // right edge.
    paintStarwellCard (g, getLocalBounds(), accent, title, chooser != nullptr ? 108 : 0);
    const int w = getWidth();
    g.setColour (juce::Colour (0x44ffffff));
    // Marks of all columns are stored together, so they are filtered here; the 39 must match the
    // offset that resized gives the cells.
    for (const auto& s : separators)
        if (s.column == currentColumn)
            g.fillRect (9, s.y + 39, juce::jmax (0, w - 18), 1);
    g.setColour (juce::Colour (0xe6e4f8ff));
    g.setFont (juce::Font (11.5f, juce::Font::bold));
    for (const auto& h : headings)
        if (h.column == currentColumn)
            g.drawText (groupNames[h.group], 2 + 9, h.y + 39, juce::jmax (0, w - 18), 17,
                        juce::Justification::centredLeft, true);
}

void Section::resized()
{
    if (chooser != nullptr)
        chooser->setBounds (getWidth() - 104, 4, 96, 22);
    // Cells of other columns keep their old bounds, which does not show because they are hidden;
    // selectColumn calls this again when they come into view.
    for (auto& c : cells)
        if (c.column == currentColumn)
            c.control->setBounds (c.x + 9, c.y + 39, cellWidth, cellHeight);
}

//==============================================================================
KeyboardCard::KeyboardCard (juce::String t, juce::MidiKeyboardState& state, juce::Colour a)
    : title (std::move (t)), accent (a), keyboard (state, juce::MidiKeyboardComponent::horizontalKeyboard)
{
    // With note 60 labelled C4 by the setting below, the range runs from C1 to C8 and the view
    // starts at C2. Its 50 white keys need 750 pixels at 15 each; a narrower card shows part of
    // them. The keyboard keeps a reference to the state passed in, which must outlive this card.
    keyboard.setAvailableRange (24, 108);
    keyboard.setLowestVisibleKey (36);
    keyboard.setOctaveForMiddleC (4);
    keyboard.setKeyWidth (15.0f);
    keyboard.setColour (juce::MidiKeyboardComponent::whiteNoteColourId, juce::Colour (0xffe4f8ff));
    keyboard.setColour (juce::MidiKeyboardComponent::blackNoteColourId, juce::Colour (0xff1577a8));
    keyboard.setColour (juce::MidiKeyboardComponent::keySeparatorLineColourId, juce::Colour (0xff10618f));
    keyboard.setColour (juce::MidiKeyboardComponent::mouseOverKeyOverlayColourId, juce::Colour (0x596ffaff));
    keyboard.setColour (juce::MidiKeyboardComponent::keyDownOverlayColourId, juce::Colour (0xff6ffaff));
    keyboard.setColour (juce::MidiKeyboardComponent::textLabelColourId, juce::Colour (0xff10618f));
    keyboard.setColour (juce::MidiKeyboardComponent::shadowColourId, juce::Colours::transparentBlack);
    addAndMakeVisible (keyboard);
}

void KeyboardCard::paint (juce::Graphics& g) { paintStarwellCard (g, getLocalBounds(), accent, title, 0); }

void KeyboardCard::resized()
{
    // Uses the same margins as the section cards: 39 below the top for the title band, and 9 at
    // the sides and bottom.
    keyboard.setBounds (9, 39, juce::jmax (0, getWidth() - 18), juce::jmax (0, getHeight() - 48));
}

//==============================================================================
std::vector<std::unique_ptr<Section>> buildStarwellSections (juce::AudioProcessorValueTreeState& apvts)
{
    const auto defs = sectionDefs();
    std::vector<std::unique_ptr<Section>> sections;
    // Sections are created in the order of defs, so the same index s serves both lists in the loop
    // below.
    for (const auto& d : defs)
        sections.push_back (std::make_unique<Section> (d.title, d.accent, d.columns));
    // The order of the table decides the order of the cells within each group.
    for (const auto& row : starwellParamTable)
    {
        const juce::String id (row.id);
        for (size_t s = 0; s < defs.size(); ++s)
        {
            const int column = defs[s].classifier (id);
            if (column < 0)
                continue;
            // Starts with the fallback heading, which stays if no group accepts the id. An id
            // "Env1SustainRate" would go to column 0 of Envelope, be refused by Shape and
            // Response, and end up under Extras.
            juce::String group = defs[s].trailing;
            for (const auto& g : defs[s].groups)
                if (g.accepts (id))
                {
                    group = g.label;
                    break;
                }
            sections[s]->addControl (apvts, row, column, group);
            // Stops at the first section that claims the id; without this, a parameter that fits
            // two classifiers would get a control on both cards.
            break;
        }
    }
    return sections;
}
} // namespace brvl_starwell::starwell
