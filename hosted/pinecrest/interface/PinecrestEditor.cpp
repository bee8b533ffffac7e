/*
 * Builds and runs the synth's editor window: a header of buttons, a grid of knobs and boxes for
 * the native engine, the LFO groups and matrix at the right, and one panel that replaces them for
 * the modelled engine. Parameter attachments carry values between the controls and the processor's
 * state, and the engine parameter decides through EngineSwitch and setEngineMode which set of
 * controls is visible. Buttons lead to the command functions, mostly by way of launchChooser,
 * whose completions receive the editor as an argument because it may have closed in the meantime.
 * The constructor depends on its order: boxes are filled before they are attached, the native-only
 * list is taken before the other panel is added, and the size is set once the children exist.
 */
#include "hosted/pinecrest/interface/PinecrestEditor.h"

#include "hosted/pinecrest/engine/PinecrestFactoryPrograms.h"
#include "hosted/pinecrest/engine/PinecrestGenerator.h"
#include "hosted/pinecrest/engine/PinecrestOriginalGenerator.h"
#include "hosted/pinecrest/engine/PinecrestParameters.h"
#include "hosted/pinecrest/engine/PinecrestProcessor.h"
#include "hosted/pinecrest/engine/PinecrestRandomPreset.h"

#include "engine/ReadableColour.h"

#include <algorithm>

namespace brvl_pinecrest
{
namespace
{
// Height of the header strip in pixels; the grid, the LFO and wavetable controls and the modelled
// engine's panel are placed below it.
constexpr int headerHeight = 34;
// Widths of the grid's columns. The two of 22 are gaps between groups. They add up to 804, the
// figure also given to OrigPanel, so a changed width means changing that number and the fixed x
// positions of the right-hand area, which starts at 812.
constexpr int columnWidths[10] = { 95, 95, 95, 95, 22, 95, 95, 22, 95, 95 };

// One knob of the grid: its caption, its parameter and its cell as cellBounds counts them, columns
// 0 to 9 and rows 0 to 5.
struct KnobCell
{
    const char* caption;
    // A pointer, so the table holds only the address of the id. The string is read when the editor
    // is constructed, and the table does not depend on the order in which global strings are
    // initialised.
    const juce::String* id;
    int column, row;
};

// In the order the knobs are made (and so in the order of their focus).
const KnobCell knobCells[] = {
    { "O1 Morph", &ids::o1_morph, 2, 0 },      { "O1 Detune", &ids::o1_detune, 2, 1 },
    { "O2 Morph", &ids::o2_morph, 2, 2 },      { "O2 Detune", &ids::o2_detune, 2, 3 },
    { "OSC Mix", &ids::osc_mix, 3, 0 },        { "Drive", &ids::drive, 3, 1 },
    { "FM", &ids::fm, 3, 2 },                  { "Width", &ids::spread, 3, 3 },
    { "Cutoff", &ids::f_cut, 5, 0 },           { "Resonance", &ids::f_res, 6, 0 },
    { "Flt Attack", &ids::f_att, 5, 2 },       { "Flt Decay", &ids::f_dec, 6, 2 },
    { "Flt Sustain", &ids::f_sus, 5, 3 },      { "Flt Release", &ids::f_rel, 6, 3 },
    { "Flt Fade", &ids::f_fade, 5, 4 },        { "Flt Depth", &ids::f_depth, 6, 4 },
    { "Volume", &ids::a_vol, 8, 0 },           { "Velocity", &ids::a_vel, 9, 0 },
    { "Amp Attack", &ids::a_att, 8, 2 },       { "Amp Decay", &ids::a_dec, 9, 2 },
    { "Amp Sustain", &ids::a_sus, 8, 3 },      { "Amp Release", &ids::a_rel, 9, 3 },
    { "Amp Fade", &ids::a_fade, 8, 4 },        { "Chorus Wet", &ids::h_wet, 0, 5 },
    { "Chorus Time", &ids::h_time, 1, 5 },     { "Chorus Rate", &ids::h_rate, 2, 5 },
    { "Glide", &ids::glide, 3, 5 },            { "O1 Pitch", &ids::o1_pitch, 8, 5 },
    { "O2 Pitch", &ids::o2_pitch, 9, 5 },      { "Noise", &ids::noise, 3, 4 },
    { "Ringmod", &ids::ringmod, 2, 4 },        { "Filter FM", &ids::f_fm, 5, 5 },
    { "Bend Range", &ids::bend_range, 8, 1 },  { "Unison", &ids::unison, 9, 1 },
    { "Analog", &ids::analog, 9, 4 },          { "Tune", &ids::tune, 1, 4 },
};

// Indexed by wavetable slot: oscillator 1 A and B, then oscillator 2 A and B. The constructor's
// wave and octave lists use the same order, so k means the same slot in each of them.
const juce::String* const slotPositionIds[4] = { &ids::o1_wt_pos, &ids::o1b_wt_pos, &ids::o2_wt_pos, &ids::o2b_wt_pos };

// Fills an oscillator's wave box, putting each heading in front of the wave whose index it names.
// With { 5, "Wavetable" } the heading is added just before names[5], which gets item id 6.
// Headings have no id, so they do not shift the item index that the parameter attachment works
// with.
void fillWaveBox (juce::ComboBox& box)
{
    static const std::pair<int, const char*> headings[] = { { 0, "Basic" },    { 5, "Wavetable" },   { 6, "Squares" },
                                                            { 8, "Organ" },    { 11, "Spectra" },    { 15, "Rich saw" },
                                                            { 19, "Saw spectra" }, { 21, "Vintage saw" }, { 24, "Saw bass" } };
    const auto names = getOscWaveChoices();
    for (int i = 0; i < names.size(); ++i)
    {
        for (const auto& [at, heading] : headings)
            if (at == i)
                box.addSectionHeading (heading);
        box.addItem (names[i], i + 1);
    }
}

// Item ids start at 1 because a ComboBox takes id 0 to mean that nothing is selected.
void fillBox (juce::ComboBox& box, const juce::StringArray& items)
{
    for (int i = 0; i < items.size(); ++i)
        box.addItem (items[i], i + 1);
}

// Functions rather than constants, so that paint asks paletteColour again each time and does not
// keep a colour from before a theme change.
juce::Colour paletteHeader() { return paletteColour (0xff141820); }
juce::Colour paletteBody() { return paletteColour (0xffcdd2da); }
juce::Colour palettePanel() { return paletteColour (0xffb8bdc8); }
juce::Colour paletteSubtitle() { return paletteColour (0xff8daabb); }
} // namespace

//==============================================================================
EngineSwitch::EngineSwitch (juce::RangedAudioParameter& engine, std::function<void (int)> change)
    : onChange (std::move (change)), attachment (engine, [this] (float value) {
          // This callback runs for a change of the parameter from any source, such as host
          // automation or a loaded state, as well as for a click. The drawn half and the visible
          // controls therefore follow the parameter and not the mouse.
          index = engineIndexFromValue (value);
          repaint();
          if (onChange)
              onChange (index);
      })
{
    setTooltip ("NATIVE: the Pinecrest engine.  ORIGINAL: a model of the Ridgeline Free engine, built from "
                "measurements of the original plugin. Each engine keeps its own patch.");
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    // On the message thread this runs the callback at once, so `change` is called before the
    // constructor returns. Whatever it touches must already exist, and it cannot rely on the
    // owner's pointer to this switch.
    attachment.sendInitialUpdate();
}

// The left half chooses 0 and the right half 1: at a width of 156, x = 77 gives 0 and x = 78 gives
// 1. The click only sets the parameter; index follows through the attachment's callback. A click
// on the half already chosen sends the host no gesture.
void EngineSwitch::mouseDown (const juce::MouseEvent& e)
{
    const int chosen = e.getPosition().x >= getWidth() / 2 ? 1 : 0;
    if (chosen != index)
        attachment.setValueAsCompleteGesture ((float) chosen);
}

void EngineSwitch::paint (juce::Graphics& g)
{
    const auto& p = getPalette();
    const float w = (float) getWidth(), h = (float) getHeight();
    // Each half is s wide and its fill is 4 narrower. At 156 by 20, s is 77.5 and the fills are
    // 73.5 by 15, at x = 2.5 and x = 80. The jmax calls keep the sizes from going negative when
    // the component has no size yet.
    const float s = juce::jmax (0.0f, w - 1) * 0.5f;
    const float sw = juce::jmax (0.0f, s - 4), sh = juce::jmax (0.0f, juce::jmax (0.0f, h - 1) - 4);
    g.setColour (greyTinted (0xff0b0e14, true));
    g.fillRoundedRectangle (0.5f, 0.5f, juce::jmax (0.0f, w - 1), juce::jmax (0.0f, h - 1), 5.0f);
    g.setFont (pinecrestFont (10.0f, true));
    for (int i = 0; i < 2; ++i)
    {
        const float x = s * (float) i + 0.5f + 2.0f;
        if (i == index)
        {
            g.setGradientFill (juce::ColourGradient (p.accent, x, 2.5f, p.accentDeep, x, sh + 2.5f, false));
            g.fillRoundedRectangle (x, 2.5f, sw, sh, 4.0f);
        }
        g.setColour (i == index ? juce::Colours::white : p.hint.withAlpha ((juce::uint8) 178));
        g.drawText (i == 0 ? "NATIVE" : "ORIGINAL", juce::Rectangle<float> (x, 2.5f, sw, sh),
                    juce::Justification::centred, false);
    }
    g.setColour (p.accentDeep.withAlpha ((juce::uint8) 230));
    g.drawRoundedRectangle (0.5f, 0.5f, juce::jmax (0.0f, w - 1), juce::jmax (0.0f, h - 1), 5.0f, 1.2f);
}

//==============================================================================
PinecrestAudioProcessorEditor::PinecrestAudioProcessorEditor (PinecrestAudioProcessor& p)
    : juce::AudioProcessorEditor (p), pinecrest (p), matrix (p, makeNativeMatrixSetup())
{
    setLookAndFeel (&laf);
    // Sets the palette before the controls are made. The wavetable slots are still null at this
    // point, which applyTheme checks for.
    applyTheme();

    // Row k of the grid takes entry k of both lists: the wave box goes into column 0 and the
    // octave box into column 1.
    const auto waveIds = std::array<const juce::String*, 4> { &ids::o1_wave_a, &ids::o1_wave_b, &ids::o2_wave_a, &ids::o2_wave_b };
    const auto octIds = std::array<const juce::String*, 4> { &ids::o1_oct_a, &ids::o1_oct_b, &ids::o2_oct_a, &ids::o2_oct_b };
    for (int k = 0; k < 4; ++k)
    {
        boxes.push_back ({ *waveIds[(size_t) k], std::make_unique<juce::ComboBox>(), 0, k, true });
        fillWaveBox (*boxes.back().box);
        boxes.push_back ({ *octIds[(size_t) k], std::make_unique<juce::ComboBox>(), 1, k, true });
        // A box attachment translates between parameter value and item index by the number of
        // items, so each list here needs as many entries as its parameter has choices, in the same
        // order.
        fillBox (*boxes.back().box, { "-2", "-1", "0", "+1", "+2" });
    }
    const std::tuple<const juce::String*, int, int, juce::StringArray> centred[] = {
        { &ids::f_type, 5, 1, { "LP12", "LP24", "LP24+", "BP", "HP" } },
        { &ids::r_type, 6, 1, { "Quadratic", "Cubic" } },
        { &ids::f_fm_src, 6, 5, { "Osc 1", "Osc 2", "Noise" } },
        { &ids::voice_mode, 0, 4, { "Poly", "Mono", "Legato" } },
    };
    for (const auto& [id, column, row, items] : centred)
    {
        boxes.push_back ({ *id, std::make_unique<juce::ComboBox>(), column, row, false });
        fillBox (*boxes.back().box, items);
    }
    // findBox cannot return null here, because the voice_mode box was added by the loop above.
    findBox (ids::voice_mode)->setTooltip ("Poly: 32 voices. Mono: one voice, glides on every note. Legato: glides only "
                                           "on overlapping notes, no envelope restart.");

    for (const auto& cell : knobCells)
        knobs.push_back ({ *cell.id, std::make_unique<LKnob> (cell.caption), cell.column, cell.row });

    for (auto& b : boxes)
        addAndMakeVisible (*b.box);
    for (auto& k : knobs)
        addAndMakeVisible (*k.knob);

    for (int k = 0; k < 4; ++k)
    {
        auto& slot = slots[(size_t) k];
        slot = std::make_unique<WtSlot> (k % 2 == 0 ? "A" : "B");
        slot->setName (wavetableSlotLabel (k));
        slot->getLoadedName = [this, k] { return pinecrest.getWavetableName (k); };
        slot->onClear = [this, k] { pinecrest.clearWavetable (k); };
        // The completion captures only the slot number and the frame size. It gets the editor as
        // `e` from launchChooser, since `this` may be gone by the time the dialog finishes.
        slot->onLoad = [this, k] (int frameSize) {
            launchChooser (dialogSetup (Dialog::loadWavetable, pinecrest, k),
                           [k, frameSize] (PinecrestAudioProcessorEditor& e, const juce::File& f) {
                               loadWavetableCommand (e, k, f, frameSize);
                           });
        };
        addAndMakeVisible (*slot);
    }
    addAndMakeVisible (matrix);

    for (int i = 0; i < 3; ++i)
    {
        auto& lfo = lfos[(size_t) i];
        fillBox (lfo.wave, getLfoWaveNames());
        fillBox (lfo.sync, getSyncNames());
        fillBox (lfo.mode, { "Mono", "Poly" });
        for (juce::Component* c : { (juce::Component*) &lfo.wave, (juce::Component*) &lfo.sync, (juce::Component*) &lfo.mode,
                                    (juce::Component*) &lfo.rate, (juce::Component*) &lfo.attack })
            addAndMakeVisible (c);
        // getParameter returns null for an unknown id and its result is dereferenced at once, so
        // each id attached here must be a parameter of the state.
        auto attachBox = [this] (juce::ComboBox& box, const juce::String& id) {
            return std::make_unique<juce::ComboBoxParameterAttachment> (*pinecrest.state.getParameter (id), box);
        };
        auto attachKnob = [this] (LKnob& knob, const juce::String& id) {
            return std::make_unique<juce::SliderParameterAttachment> (*pinecrest.state.getParameter (id), knob.getSlider());
        };
        // The boxes were filled a few lines above. An attachment selects the current item while it
        // is being constructed, and with an empty box there would be nothing to select.
        lfo.waveAttachment = attachBox (lfo.wave, lfoWaveId (i));
        lfo.syncAttachment = attachBox (lfo.sync, lfoSyncId (i));
        lfo.modeAttachment = attachBox (lfo.mode, lfoModeId (i));
        lfo.rateAttachment = attachKnob (lfo.rate, lfoRateId (i));
        lfo.attackAttachment = attachKnob (lfo.attack, lfoAttackId (i));
    }

    randomButton.setButtonText ("RANDOM");
    randomButton.onClick = [this] { runRandom ((unsigned) juce::Random::getSystemRandom().nextInt()); };
    kindBox.setTooltip ("Kind of patch RANDOM creates");
    // Runs when the user picks an item. rebuildRandomKinds changes the box without notification,
    // so refilling it does not overwrite the stored kind.
    kindBox.onChange = [this] { rememberRandomKind (pinecrest, kindBox.getSelectedItemIndex()); };

    for (auto& k : knobs)
        sliderAttachments.push_back (std::make_unique<juce::SliderParameterAttachment> (
            *pinecrest.state.getParameter (k.paramId), k.knob->getSlider()));
    for (int k = 0; k < 4; ++k)
        sliderAttachments.push_back (std::make_unique<juce::SliderParameterAttachment> (
            *pinecrest.state.getParameter (*slotPositionIds[k]), slots[(size_t) k]->position));
    // Made after the boxes have their items, for the same reason as the LFO boxes. These
    // attachments refer to the controls without owning them, so the destructor clears them first.
    for (auto& b : boxes)
        boxAttachments.push_back (
            std::make_unique<juce::ComboBoxParameterAttachment> (*pinecrest.state.getParameter (b.paramId), *b.box));

    importButton.setTooltip ("Import a Ridgeline / Ridgeline Free preset (.fxp, or the first program of an .fxb). "
                             "The ORIGINAL engine gets an exact copy; the NATIVE engine gets an approximate "
                             "translation.");
    exportButton.setTooltip ("Save the patch as an .fxp program or .fxb bank that Ridgeline / Ridgeline Free can load");
    saveButton.onClick = [this] {
        launchChooser (dialogSetup (Dialog::savePreset, pinecrest),
                       [] (PinecrestAudioProcessorEditor& e, const juce::File& f) { e.savePresetFile (f); });
    };
    loadButton.onClick = [this] {
        launchChooser (dialogSetup (Dialog::loadPreset, pinecrest),
                       [] (PinecrestAudioProcessorEditor& e, const juce::File& f) { e.loadPresetFile (f); });
    };
    importButton.onClick = [this] {
        launchChooser (dialogSetup (Dialog::importRidgeline, pinecrest),
                       [] (PinecrestAudioProcessorEditor& e, const juce::File& f) { e.importFile (f); });
    };
    exportButton.onClick = [this] { showExportMenu(); };
    transferButton.onClick = [this] { transferEngine (*this); };
    for (juce::Component* c : { (juce::Component*) &saveButton, (juce::Component*) &loadButton,
                                (juce::Component*) &importButton, (juce::Component*) &exportButton,
                                (juce::Component*) &transferButton, (juce::Component*) &randomButton,
                                (juce::Component*) &kindBox })
        addAndMakeVisible (c);

    // Collects the children added so far, apart from the shared header controls and the tooltips,
    // as the ones setEngineMode hides for the modelled engine. The loop has to run before
    // origPanel and engineSwitch are added, or they would be hidden too. A new control meant for
    // both engines must be excluded here or added further down.
    for (auto* c : getChildren())
        if (c != &saveButton && c != &loadButton && c != &importButton && c != &randomButton && c != &exportButton
            && c != &transferButton && c != &kindBox && c != &tooltips)
            nativeOnly.push_back (c);

    // 804 is the sum of columnWidths, so this panel works with the same columns as the native
    // grid.
    origPanel = std::make_unique<OrigPanel> (pinecrest, 804, std::vector<int> (std::begin (columnWidths), std::end (columnWidths)));
    origPanel->onPresetChosen = [this] { loadFactoryPreset (*this); };
    origPanel->previous.onClick = [this] { selectPreviousFactoryPreset (*this); };
    origPanel->next.onClick = [this] { selectNextFactoryPreset (*this); };
    // Added without being made visible; setEngineMode decides whether it shows.
    addChildComponent (*origPanel);

    if (auto* engine = pinecrest.state.getParameter (ids::engine))
    {
        // The switch calls setEngineMode while it is still being constructed, when engineSwitch
        // itself is null. The native-only list, the panel and the header buttons must therefore be
        // complete before this line.
        engineSwitch = std::make_unique<EngineSwitch> (*engine, [this] (int index) { setEngineMode (index == 1); });
        addAndMakeVisible (*engineSwitch);
    }
    // Setting the size runs resized, which dereferences the slots and reads the boxes and knobs,
    // so this comes after they are made. A height of 586 gives grid rows of (586 - 34) / 6 = 92
    // pixels.
    setSize (1140, 586);
    // Needed when there is no engine parameter and so no switch to make the first call; otherwise
    // it repeats the same state harmlessly.
    setEngineMode (pinecrest.isOriginalSelected());
}

PinecrestAudioProcessorEditor::~PinecrestAudioProcessorEditor()
{
    // A dialog still open finds no editor when it finishes.
    choosers.clear();
    // Attachments remove themselves as listeners from their sliders and boxes when destroyed, so
    // they must go while those controls still exist.
    sliderAttachments.clear();
    boxAttachments.clear();
    // Lets go of laf before it is destroyed; JUCE asserts when a LookAndFeel is deleted while a
    // component still uses it.
    setLookAndFeel (nullptr);
}

// Returns the box of a parameter, or null if the grid has none. The editor keeps ownership. The
// pointer stays good when the list grows, because each box is held by its own unique_ptr.
juce::ComboBox* PinecrestAudioProcessorEditor::findBox (const juce::String& paramId)
{
    for (auto& b : boxes)
        if (b.paramId == paramId)
            return b.box.get();
    return nullptr;
}

// Works as findBox does, for the knobs made from knobCells. refreshControls dereferences the
// result directly, so the ids it asks for must be in that table.
LKnob* PinecrestAudioProcessorEditor::findKnob (const juce::String& paramId)
{
    for (auto& k : knobs)
        if (k.paramId == paramId)
            return k.knob.get();
    return nullptr;
}

//==============================================================================
juce::Rectangle<int> PinecrestAudioProcessorEditor::cellBounds (int column, int row) const noexcept
{
    // Sums the widths to the left of the column, which must be 0 to 9. Column 5, row 2 at a height
    // of 586 gives x = 4 * 95 + 22 = 402 and y = 34 + 2 * 92 = 218. The integer division leaves
    // any remainder as unused pixels at the bottom.
    int x = 0;
    for (int c = 0; c < column; ++c)
        x += columnWidths[c];
    const int r = (getHeight() - headerHeight) / 6;
    return { x, headerHeight + row * r, columnWidths[column], r };
}

void PinecrestAudioProcessorEditor::resized()
{
    const int w = getWidth(), h = getHeight(), r = (h - headerHeight) / 6;
    // This group is measured from the right edge, while the engine switch, transfer and export
    // buttons have fixed positions from the left. The subtitle drawn in paint takes the space
    // between the two groups.
    saveButton.setBounds (w - 118, 7, 52, 20);
    loadButton.setBounds (w - 59, 7, 52, 20);
    importButton.setBounds (w - 197, 7, 72, 20);
    randomButton.setBounds (w - 276, 7, 72, 20);
    // Reads the random button's x, so that button must be placed first. At a width of 1140 the
    // button starts at 864 and this box covers 725 to 857.
    kindBox.setBounds (randomButton.getX() - 139, 7, 132, 20);
    if (engineSwitch != nullptr)
        engineSwitch->setBounds (122, 7, 156, 20);
    transferButton.setBounds (286, 7, 84, 20);
    exportButton.setBounds (376, 7, 70, 20);
    if (origPanel != nullptr)
        origPanel->setBounds (0, headerHeight, w, h - headerHeight);

    for (auto& k : knobs)
        k.knob->setBounds (cellBounds (k.column, k.row));
    for (auto& b : boxes)
    {
        const auto cell = cellBounds (b.column, b.row);
        // Oscillator boxes sit 28 below the cell top in the A rows, which leaves room for the OSC
        // title, and 16 below it in the B rows. The others are centred: with 92-pixel rows, (92 -
        // 22) / 2 = 35.
        const int y = b.oscillator ? (b.row % 2 == 0 ? 28 : 16) : (r - 22) / 2;
        b.box->setBounds (cell.getX() + 4, cell.getY() + y, cell.getWidth() - 8, 22);
    }
    for (int k = 0; k < 4; ++k)
        slots[(size_t) k]->setBounds (4, headerHeight + k * r + (k % 2 == 0 ? 55 : 43), 182, 16);

    // At a height of 586 this area is 540 high: the matrix takes 368, the gap 8 and the LFO groups
    // the remaining 164.
    juce::Rectangle<int> right (812, 40, 320, h - 46);
    matrix.setBounds (right.removeFromTop (h - 218));
    right.removeFromTop (8);
    for (int i = 0; i < 3; ++i)
    {
        auto& lfo = lfos[(size_t) i];
        // Kept for paint, which draws the frame and the LFO title from it. The frames are 100 wide
        // and 6 apart, starting at 815, 921 and 1027.
        lfoFrames[(size_t) i] = { 815 + 106 * i, right.getY(), 100, right.getHeight() };
        auto box = lfoFrames[(size_t) i].reduced (5);
        // The mode box takes the right 54 pixels of the top row; the left part stays free for the
        // title that paint draws there.
        lfo.mode.setBounds (box.removeFromTop (20).removeFromRight (54));
        box.removeFromTop (juce::jmin (5, box.getHeight()));
        lfo.wave.setBounds (box.removeFromTop (22));
        box.removeFromTop (juce::jmin (4, box.getHeight()));
        lfo.sync.setBounds (box.removeFromTop (22));
        box.removeFromTop (juce::jmin (4, box.getHeight()));
        auto knobRow = box.removeFromTop (59);
        // The frame less its margin of 5 on each side is 90 wide, so the two knobs of 45 fill the
        // row exactly.
        lfo.rate.setBounds (knobRow.removeFromLeft (45));
        lfo.attack.setBounds (knobRow.removeFromRight (45));
    }
}

void PinecrestAudioProcessorEditor::paint (juce::Graphics& g)
{
    const auto& p = getPalette();
    const int w = getWidth(), h = getHeight();
    g.setColour (paletteBody());
    g.fillRect (0, headerHeight, w, h - headerHeight);

    // Draws a rounded panel behind the cells from a to b, inset by 3 at the sides and 5 at top and
    // bottom, and returns its rectangle so that a title can be placed inside. Cells (0, 0) to (1,
    // 1) cover 190 by 184 pixels and give a panel of 184 by 174.
    const auto panel = [&] (juce::Rectangle<int> a, juce::Rectangle<int> b, float fill, float outline) {
        const auto u = a.getUnion (b);
        const juce::Rectangle<float> rr ((float) u.getX() + 3, (float) u.getY() + 5, (float) u.getWidth() - 6,
                                         (float) u.getHeight() - 10);
        g.setColour (palettePanel().withAlpha (fill));
        g.fillRoundedRectangle (rr, 7.0f);
        g.setColour (p.accentDeep.withAlpha (outline));
        g.drawRoundedRectangle (rr.reduced (0.5f), 7.0f, 1.0f);
        return rr;
    };
    panel (cellBounds (5, 0), cellBounds (6, 5), 0.35f, 0.35f);
    panel (cellBounds (8, 0), cellBounds (9, 5), 0.35f, 0.35f);
    panel (cellBounds (2, 0), cellBounds (3, 3), 0.35f, 0.35f);
    panel (cellBounds (0, 4), cellBounds (3, 5), 0.35f, 0.35f);
    // Titles and captions a little darker than their palette colours: they read at 3:1 on the boxes.
    for (int i = 0; i < 2; ++i)
    {
        // Each oscillator takes two rows, A and B: i = 0 covers rows 0 and 1, i = 1 covers rows 2
        // and 3.
        const auto rr = panel (cellBounds (0, 2 * i), cellBounds (1, 2 * i + 1), 140.0f / 255.0f, 0.45f);
        g.setColour (p.accentDeep.darker (0.12f));
        g.setFont (juce::Font (10.0f, juce::Font::bold));
        g.drawText ("OSC " + juce::String (i + 1),
                    juce::Rectangle<float> (rr.getX() + 8, rr.getY() + 5, juce::jmax (0.0f, rr.getWidth() - 16), 14.0f),
                    juce::Justification::centredLeft, false);
    }
    // The caption is placed from the box's own bounds, so it follows the box when the layout
    // changes.
    if (auto* voice = findBox (ids::voice_mode))
    {
        g.setFont (juce::Font (9.0f));
        g.setColour (p.caption.darker (0.06f));
        g.drawText ("Voice Mode", voice->getX(), voice->getBottom() + 3, voice->getWidth(), 12,
                    juce::Justification::centredTop, false);
    }
    for (int i = 0; i < 3; ++i)
    {
        const auto f = lfoFrames[(size_t) i].toFloat();
        g.setColour (palettePanel());
        g.fillRoundedRectangle (f, 6.0f);
        g.setColour (p.accentDeep.withAlpha ((juce::uint8) 89));
        g.drawRoundedRectangle (f.reduced (0.5f), 6.0f, 1.0f);
        g.setColour (p.accentDeep.darker (0.12f));
        g.setFont (juce::Font (11.0f, juce::Font::bold));
        g.drawText ("LFO " + juce::String (i + 1), juce::Rectangle<float> (f.getX() + 7, f.getY() + 5,
                                                                          juce::jmax (0.0f, f.getWidth() - 14), 20.0f),
                    juce::Justification::centredLeft, false);
    }

    g.setColour (paletteHeader());
    g.fillRect (0, 0, w, headerHeight);
    g.setGradientFill (juce::ColourGradient (p.accent.withAlpha (230.0f / 255.0f), 0.0f, 34.0f,
                                             p.accentPale.withAlpha (128.0f / 255.0f), (float) w, 34.0f, false));
    // A two-pixel accent line along the bottom of the header, rows 32 and 33.
    g.fillRect (0, 32, w, 2);
    g.setFont (juce::Font (15.0f, juce::Font::bold));
    g.setColour (p.accent);
    g.drawText ("PINE", 10, 0, 72, 34, juce::Justification::centredLeft, true);
    g.setColour (p.accentPale);
    // The title is two texts because it has two colours. This half starts at a fixed x inside the
    // first half's area, so a change of font or size means adjusting the 57, and perhaps the click
    // area in mouseMove and mouseDown.
    g.drawText ("CREST", 57, 0, 55, 34, juce::Justification::centredLeft, true);
    g.setFont (juce::Font (8.5f));
    // The subtitle's small letters at 0.6 all but vanish on the header: its
    // alpha is raised as far as they need.
    g.setColour (brimvale::readableTextOn (paletteSubtitle().withAlpha (153.0f / 255.0f), paletteHeader()));
    // The text starts at 456 and ends 10 pixels before the kind box: 725 - 466 = 259 wide at the
    // default size, and at least 40. It depends on the selected engine, which is one reason
    // setEngineMode repaints.
    g.drawFittedText (pinecrest.isOriginalSelected() ? "Model of the Ridgeline Free engine"
                                                     : "Smooth-filter synth inspired by Ridgeline",
                      456, 0, juce::jmax (40, kindBox.getX() - 466), 34, juce::Justification::centredLeft, 2, 0.9f);
}

//==============================================================================
void PinecrestAudioProcessorEditor::setEngineMode (bool showOriginal)
{
    // Shows the controls of one engine and hides those of the other. It changes the view and
    // leaves the engine parameter alone, so the switch's callback can call it without setting off
    // another change.
    for (auto* c : nativeOnly)
        c->setVisible (! showOriginal);
    if (origPanel != nullptr)
        origPanel->setVisible (showOriginal);

    // This is also the first fill of the kind box, which the constructor leaves empty until the
    // mode is set.
    rebuildRandomKinds();

    exportButton.setVisible (showOriginal);
    transferButton.setTooltip (showOriginal ? "Translate this patch into the NATIVE engine and switch to it"
                                            : "Translate this patch into the ORIGINAL engine and switch to it");
    randomButton.setTooltip (showOriginal ? "Create a new patch for the original engine: from one sound category, a "
                                            "variation of the current patch, or a blend of two presets"
                                          : "Create a new patch of the chosen kind");
    repaint();
}

void PinecrestAudioProcessorEditor::applyTheme()
{
    // The two stored colours go in before refreshPalette, and the look and feel and the slots are
    // updated after it, so that they do not pick up the previous palette.
    auto& theme = getTheme();
    theme.currentThemeGrey = juce::Colour (pinecrest.uiThemeGrey);
    theme.currentThemeBlue = juce::Colour (pinecrest.uiThemeBlue);
    refreshPalette();
    laf.applyThemeColours();
    for (auto& s : slots)
        if (s != nullptr)
            s->applyThemeColours();
    // Tells the child components as well, so that those which keep colours from the look and feel
    // can fetch them again.
    sendLookAndFeelChange();
    repaint();
}

std::unique_ptr<ThemePicker> PinecrestAudioProcessorEditor::createThemePicker()
{
    // The picker starts from the colours stored in the processor. The caller owns it; mouseDown
    // hands it on to the call-out box.
    auto picker = std::make_unique<ThemePicker> (juce::Colour (pinecrest.uiThemeGrey), juce::Colour (pinecrest.uiThemeBlue));
    juce::Component::SafePointer<PinecrestAudioProcessorEditor> safe (this);
    picker->onChange = [safe] (juce::Colour background, juce::Colour highlight) {
        // The picker can outlive a closed editor for as long as its box is open.
        if (safe != nullptr)
            setThemeColours (safe->asView(), background, highlight);
    };
    return picker;
}

void PinecrestAudioProcessorEditor::mouseMove (const juce::MouseEvent& e)
{
    const auto p = e.getPosition();
    // The title's area, with both ends included. mouseDown tests the same numbers, so the hand
    // cursor appears exactly where a click opens the theme picker; change both together.
    const bool inTitle = p.x >= 6 && p.x <= 113 && p.y >= 0 && p.y <= 33;
    setMouseCursor (inTitle ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
}

void PinecrestAudioProcessorEditor::mouseDown (const juce::MouseEvent& e)
{
    const auto p = e.getPosition();
    if (p.x >= 6 && p.x <= 113 && p.y >= 0 && p.y <= 33)
        juce::CallOutBox::launchAsynchronously (createThemePicker(), titleArea(), this);
}

void PinecrestAudioProcessorEditor::loadPresetFile (const juce::File& file)
{
    readPinecrestPresetFile (*this, file);
    // The factory program a loaded state came from, while it still has its name.
    if (origPanel != nullptr)
        origPanel->showStoredPreset();
}

void PinecrestAudioProcessorEditor::refreshControls()
{
    // Shows the state's current values in the native controls, then refreshes the panel and the
    // views without attachments. Together the two lists and the separate tune line name each knob
    // in knobCells once. A new knob must be added here as well, and an id without a knob would
    // make findKnob return null.
    auto& state = pinecrest.state;
    // The knobs and boxes in the order the grid lists them, then the table
    // positions, the tuning and the LFO groups.
    static const juce::String* const firstKnobs[] = {
        &ids::o1_morph, &ids::o1_detune, &ids::o2_morph, &ids::o2_detune, &ids::osc_mix, &ids::drive, &ids::fm,
        &ids::spread,   &ids::f_cut,     &ids::f_res,    &ids::f_att,     &ids::f_dec,   &ids::f_sus, &ids::f_rel,
        &ids::f_fade,   &ids::f_depth,   &ids::a_vol,    &ids::a_vel,     &ids::a_att,   &ids::a_dec, &ids::a_sus,
        &ids::a_rel,    &ids::a_fade,    &ids::h_wet,    &ids::h_time,    &ids::h_rate,  &ids::glide, &ids::o1_pitch,
        &ids::o2_pitch
    };
    static const juce::String* const laterKnobs[] = { &ids::noise,      &ids::ringmod, &ids::f_fm,
                                                      &ids::bend_range, &ids::unison,  &ids::analog };
    for (auto* id : firstKnobs)
        showParameterValue (state, *id, findKnob (*id)->getSlider());
    for (auto& b : boxes)
        if (b.paramId != ids::voice_mode)
            showParameterValue (state, b.paramId, *b.box);
    for (auto* id : laterKnobs)
        showParameterValue (state, *id, findKnob (*id)->getSlider());
    showParameterValue (state, ids::voice_mode, *findBox (ids::voice_mode));
    for (int k = 0; k < 4; ++k)
        showParameterValue (state, *slotPositionIds[k], slots[(size_t) k]->position);
    showParameterValue (state, ids::tune, findKnob (ids::tune)->getSlider());
    for (int i = 0; i < 3; ++i)
    {
        auto& lfo = lfos[(size_t) i];
        showParameterValue (state, lfoWaveId (i), lfo.wave);
        showParameterValue (state, lfoSyncId (i), lfo.sync);
        showParameterValue (state, lfoModeId (i), lfo.mode);
        showParameterValue (state, lfoRateId (i), lfo.rate.getSlider());
        showParameterValue (state, lfoAttackId (i), lfo.attack.getSlider());
    }
    if (origPanel != nullptr)
    {
        origPanel->refreshControls();
        origPanel->repaint();
    }
    // The views that read the state directly.
    for (auto& s : slots)
        s->refreshName();
    matrix.repaint();
    repaint();
}

void PinecrestAudioProcessorEditor::rebuildRandomKinds()
{
    // Without notification, because clearing the box would otherwise run onChange and store
    // "nothing selected" over the remembered kind.
    kindBox.clear (juce::dontSendNotification);
    const auto names = getRandomMenuNames();
    // Leaves off the last two names, whose place the fixed groups below take. The count is also
    // the index of the first fixed kind: with 20 names it is 18, so "Keys" is item 18 and the
    // external blend item 25.
    randomBaseCount = names.size() - 2;
    int id = 1;
    for (int i = 0; i < randomBaseCount; ++i)
    {
        if (const auto heading = getRecipeHeading (i); heading.isNotEmpty())
            kindBox.addSectionHeading (heading);
        kindBox.addItem (names[i], id++);
    }
    // The items must stay in the order of RandomExtra, since runRandom compares an item's index
    // less randomBaseCount with that enum. Headings do not count as items, so the groups can be
    // split differently as long as the order holds.
    const std::pair<const char*, juce::StringArray> groups[] = {
        { "From the Alpha presets", { "Keys", "FX", "Drum" } },
        { "Surprise", { "Anything", "Super Random" } },
        { "Variations", { "Mutate current", "Blend two presets", "Blend two presets (external)..." } },
    };
    for (const auto& [heading, items] : groups)
    {
        kindBox.addSectionHeading (heading);
        for (const auto& item : items)
            kindBox.addItem (item, id++);
    }
    kindBox.setSelectedItemIndex (storedRandomKind (pinecrest), juce::dontSendNotification);
}

void PinecrestAudioProcessorEditor::showOriginalStatus (const juce::String& text)
{
    if (origPanel != nullptr)
        origPanel->matrix.showStatusMessage (text);
}

int PinecrestAudioProcessorEditor::getFactorySelection() const
{
    return origPanel != nullptr ? origPanel->presetBox.getSelectedId() : 0;
}

void PinecrestAudioProcessorEditor::setFactorySelection (int id, bool notify)
{
    // The synchronous notification makes the selector's callback finish before this returns; an
    // asynchronous one would load the program after the caller had moved on. A ComboBox sends
    // nothing when the id is already the selected one.
    if (origPanel != nullptr)
        origPanel->presetBox.setSelectedId (id, notify ? juce::sendNotificationSync : juce::dontSendNotification);
}

void PinecrestAudioProcessorEditor::runRandom (unsigned seed)
{
    // The index is -1 when nothing is selected, which jmax turns into the first item.
    const int item = juce::jmax (0, kindBox.getSelectedItemIndex());
    // The blend of two files is the one kind handled here, because it has to wait for two dialogs.
    // With a base count of 18 it is item 25, as 25 - 18 = 7 is RandomExtra::blendFiles.
    if (item - randomBaseCount == (int) RandomExtra::blendFiles)
        blendTwoFiles();
    else
        runRandomKind (*this, item, seed);
}

void PinecrestAudioProcessorEditor::blendTwoFiles()
{
    // First of two steps: the chosen file goes to chooseSecondBlendPreset, which opens the second
    // dialog. Cancelling either dialog ends the blend with nothing changed.
    launchChooser (dialogSetup (Dialog::firstBlendPreset, pinecrest),
                   [] (PinecrestAudioProcessorEditor& e, const juce::File& first) { e.chooseSecondBlendPreset (first); });
}

void PinecrestAudioProcessorEditor::chooseSecondBlendPreset (const juce::File& first)
{
    // A folder or a path that names nothing ends the blend here.
    if (first.getFullPathName().isEmpty() || ! first.existsAsFile())
        return;
    // The second dialog opens once the first one has gone.
    juce::Component::SafePointer<PinecrestAudioProcessorEditor> safe (this);
    // The message may be handled after the editor has closed, hence the SafePointer. The first
    // file is copied into the lambda, since the reference passed in belongs to a dialog that is
    // finishing.
    juce::MessageManager::callAsync ([safe, first] {
        if (safe == nullptr)
            return;
        safe->launchChooser (dialogSetup (Dialog::secondBlendPreset, safe->pinecrest, 0, first),
                             [first] (PinecrestAudioProcessorEditor& e, const juce::File& second) {
                                 auto& random = juce::Random::getSystemRandom();
                                 blendExternalPresets (e, first, second, [&random] { return random.nextBool(); });
                             });
    });
}

void PinecrestAudioProcessorEditor::showExportMenu()
{
    juce::PopupMenu menu;
    menu.addItem (1, "Export as .fxp (program)...");
    menu.addItem (2, "Export as .fxb (bank)...");
    juce::Component::SafePointer<PinecrestAudioProcessorEditor> safe (this);
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&exportButton), [safe] (int result) {
        // A result of 0 means the menu was dismissed without a choice. The editor may also have
        // closed while the menu was open.
        if (safe == nullptr || result < 1)
            return;
        const bool bank = result == 2;
        safe->launchChooser (
            dialogSetup (bank ? Dialog::exportBank : Dialog::exportProgram, safe->pinecrest),
            [bank] (PinecrestAudioProcessorEditor& e, const juce::File& f) { writeRidgelineExportFile (e, f, bank); });
    });
}

// Opens a file dialog without blocking and calls the completion with the editor and the chosen
// file. The completion is skipped if the editor has closed or the dialog was cancelled, so it can
// count on a live editor and a non-empty path, though not on the file's existence.
void PinecrestAudioProcessorEditor::launchChooser (
    const DialogSetup& setup, std::function<void (PinecrestAudioProcessorEditor&, const juce::File&)> completion)
{
    // The chooser must live as long as its dialog, which goes on after this function returns, so
    // the editor owns it in this list.
    choosers.push_back (std::make_unique<juce::FileChooser> (setup.title, setup.start, setup.patterns));
    // Used to find the entry again later. The address stays the same when the list grows, because
    // the list holds pointers.
    auto* chooser = choosers.back().get();
    auto flags = setup.saving ? juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::warnAboutOverwriting
                              : juce::FileBrowserComponent::openMode;
    juce::Component::SafePointer<PinecrestAudioProcessorEditor> safe (this);
    chooser->launchAsync (flags | juce::FileBrowserComponent::canSelectFiles,
                          [safe, completion, chooser] (const juce::FileChooser& fc) {
                              // The editor may have closed while the dialog was open.
                              if (safe == nullptr)
                                  return;
                              const auto file = fc.getResult();
                              // The dialog has gone; its chooser is not needed past this call.
                              auto& open = safe->choosers;
                              const auto it = std::find_if (open.begin(), open.end(),
                                                            [chooser] (const auto& c) { return c.get() == chooser; });
                              // Holds the chooser until the lambda ends, so it is not destroyed in
                              // the middle of its own callback. Its entry leaves the list before
                              // the completion runs, so a completion that opens another dialog can
                              // add to the list freely.
                              std::unique_ptr<juce::FileChooser> finished;
                              if (it != open.end())
                              {
                                  finished = std::move (*it);
                                  open.erase (it);
                              }
                              // A cancelled dialog gives an empty File, and then nothing more
                              // happens.
                              if (file.getFullPathName().isNotEmpty())
                                  completion (*safe, file);
                          });
}
} // namespace brvl_pinecrest
