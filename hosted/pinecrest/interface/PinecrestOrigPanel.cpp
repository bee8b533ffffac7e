/*
 * Builds and draws the panel for the original engine, binding combo boxes, knobs and the
 * modulation matrix to the processor's parameters. The constructor creates the controls from
 * tables and attaches each one whose parameter exists, so a user's move reaches the parameter and
 * a parameter change comes back. The layout step then places them by list position, grid cell or
 * parameter id, and leaves behind the rectangles that painting uses, so it has to run before paint
 * draws anything useful. Preset choice is kept apart from the parameters: the box only reports a
 * pick through a callback and shows a stored one silently.
 */
#include "hosted/pinecrest/interface/PinecrestOrigPanel.h"

#include "hosted/pinecrest/engine/PinecrestFactoryPrograms.h"
#include "hosted/pinecrest/engine/PinecrestParameters.h"
#include "hosted/pinecrest/engine/PinecrestProcessor.h"
#include "hosted/pinecrest/interface/PinecrestCommands.h"

#include "engine/ReadableColour.h"

#include <cmath>

namespace brvl_pinecrest
{
namespace
{
// These are ARGB values that reach the screen only through paletteColour, so a colour is looked up
// at each paint rather than fixed here.
constexpr juce::uint32 bodyColour = 0xffcdd2da, panelColour = 0xffb8bdc8, deepColour = 0xff1a70cc,
                       captionColour = 0xff606a7a;

// The panel's titles and captions, a little darker than the deep blue and
// the caption grey so that they read on the section boxes: the small
// captions as far darker as their letters need on the darkest box.
juce::Colour titleInk() { return paletteColour (deepColour).darker (0.12f); }
juce::Colour captionInk()
{
    return brimvale::readableTextOn (paletteColour (captionColour), paletteColour (panelColour));
}

// One knob's caption, parameter and grid cell. A column of -1 marks a knob outside the grid, which
// resized places by parameter id instead.
struct KnobPlace
{
    const char* caption;
    juce::String paramId;
    int column, row;
    const char* tooltip;
};

// Columns 4 and 7 hold no knob and act as spacers between the sections. The voice, glide mode and
// filter type boxes take cells (0, 4), (1, 4) and (5, 1), so no knob may be put there. Moving a
// knob to another section also means checking the cell ranges that paint frames.
std::vector<KnobPlace> knobPlaces()
{
    const auto env = [] (bool filter, const char* suffix) { return originalEnvelopeId (filter, suffix); };
    return {
        { "O1 Mix", originalMixId (0), 2, 0, "Osc 1: crossfade from wave A to wave B" },
        { "O2 Mix", originalMixId (1), 2, 2, "Osc 2: crossfade from wave A to wave B" },
        { "Balance", ids::a3_balance, 3, 0, "Level balance between oscillator 1 and oscillator 2" },
        { "Detune", ids::a3_detune, 2, 1, "Detunes osc 1 up and osc 2 down" },
        { "Spread", ids::a3_spread, 2, 3, "Adds detuned copies of each oscillator (4 extra for osc 1, 2 for osc 2)" },
        { "Drive", ids::a3_drive, 3, 1, "" },
        { "Cutoff", ids::a3_f_cut, 5, 0, "" },
        { "Resonance", ids::a3_f_res, 6, 0, "" },
        { "Env Depth", ids::a3_f_depth, 6, 1,
          "Filter envelope amount: negative values close the filter, positive values open it" },
        { "Flt Attack", env (true, "att"), 5, 2, "" },
        { "Flt Decay", env (true, "dec"), 6, 2, "" },
        { "Flt Sustain", env (true, "sus"), 5, 3, "" },
        { "Flt Fade", env (true, "fade"), 5, 4, "" },
        { "Flt Release", env (true, "rel"), 6, 3, "" },
        { "Amp Attack", env (false, "att"), 8, 2, "" },
        { "Amp Decay", env (false, "dec"), 9, 2, "" },
        { "Amp Sustain", env (false, "sus"), 8, 3, "" },
        { "Amp Fade", env (false, "fade"), 8, 4, "" },
        { "Amp Release", env (false, "rel"), 9, 3, "" },
        { "Volume", ids::a3_volume, 8, 0, "" },
        { "Velocity", ids::a3_velocity, 9, 0, "" },
        { "Glide Time", ids::a3_glide_time, 3, 2, "" },
        { "Glide Bend", ids::a3_glide_bend, 3, 3, "Glide mode BEND: each note slides in from this interval" },
        { "Chorus Wet", ids::a3_ch_wet, 0, 5, "" },
        { "Chorus Time", ids::a3_ch_time, 1, 5, "" },
        { "Chorus Rate", ids::a3_ch_rate, 2, 5, "" },
        { "Rate", ids::a3_lfo_rate, -1, -1, "" },
        { "Attack", ids::a3_lfo_att, -1, -1, "" },
    };
}

// box (c): a section's rounded fill and its outline half a pixel inside.
void drawSectionBox (juce::Graphics& g, juce::Rectangle<int> c, juce::Colour fill, juce::Colour outline)
{
    // The fill is inset 3 pixels at the sides and 5 above and below, so neighbouring sections stay
    // apart. The outline's extra half pixel puts its one-pixel stroke on whole pixels: in a cell
    // 100 wide the fill ends at 97, and the stroke, centred on 96.5, ends there too. The jmax
    // calls stop a tiny cell from giving a negative size.
    const float x = (float) c.getX(), y = (float) c.getY(), w = (float) c.getWidth(), h = (float) c.getHeight();
    g.setColour (fill);
    g.fillRoundedRectangle (x + 3, y + 5, juce::jmax (0.0f, w - 6), juce::jmax (0.0f, h - 10), 7.0f);
    g.setColour (outline);
    g.drawRoundedRectangle (x + 3.5f, y + 5.5f, juce::jmax (0.0f, w - 7), juce::jmax (0.0f, h - 11), 7.0f, 1.0f);
}

void drawFramedBox (juce::Graphics& g, juce::Rectangle<int> r, float corner, juce::Colour fill, float outlineCorner)
{
    const auto f = r.toFloat();
    g.setColour (fill);
    g.fillRoundedRectangle (f, corner);
    g.setColour (paletteColour (deepColour).withAlpha ((juce::uint8) 89));
    g.drawRoundedRectangle (f.getX() + 0.5f, f.getY() + 0.5f, juce::jmax (0.0f, f.getWidth() - 1),
                            juce::jmax (0.0f, f.getHeight() - 1), outlineCorner, 1.0f);
}
} // namespace

namespace
{
// From the parameter itself rather than the state's cached value, which
// follows only the changes listeners were told of.
bool currentPlainValue (juce::AudioProcessorValueTreeState& state, const juce::String& paramId, float& value)
{
    // The parameter holds a normalised 0 to 1 value, which is converted to the plain range that
    // controls show. An unknown id returns false and leaves the caller's value untouched.
    auto* parameter = state.getParameter (paramId);
    if (parameter == nullptr)
        return false;
    value = parameter->convertFrom0to1 (parameter->getValue());
    return true;
}
} // namespace

void showParameterValue (juce::AudioProcessorValueTreeState& state, const juce::String& paramId, juce::Slider& slider)
{
    if (float value = 0; currentPlainValue (state, paramId, value))
        slider.setValue (value, juce::sendNotificationAsync);
}

void showParameterValue (juce::AudioProcessorValueTreeState& state, const juce::String& paramId, juce::ComboBox& box)
{
    float value = 0;
    if (! currentPlainValue (state, paramId, value))
        return;
    // The plain value of a choice is the item's position in the box, counted from 0, while
    // selection goes by item id, so 2 selects whatever id the third item has. A negative index
    // gives id 0, which clears the selection.
    const int index = (int) std::floor (value);
    box.setSelectedId (index >= 0 ? box.getItemId (index) : 0, juce::sendNotificationAsync);
}

// Gathers what CrtMatrix needs to know about this engine's matrix. The parameter ids come from
// functions of the slot number, so the same view class can serve another engine with a different
// Setup.
CrtMatrix::Setup makeOriginalMatrixSetup()
{
    CrtMatrix::Setup s;
    s.rows = 11;
    s.sourceParamId = originalMatrixSrcId;
    s.amountParamId = originalMatrixAmtId;
    s.destParamId = originalMatrixDstId;
    for (auto* name : a3MatrixSourceNames)
        s.sourceNames.add (name);
    for (auto* name : a3MatrixDestNames)
        s.destNames.add (name);
    s.amountText = originalMatrixAmountText;
    s.sourceSeparators = { 1, 3, 7, 9 };
    s.destSeparators = { 1, 4, 7, 9, 11, 19 };
    s.title = "MATRIX  (ORIGINAL)";
    return s;
}

OrigPanel::OrigPanel (PinecrestAudioProcessor& p, int right, std::vector<int> columnWidths)
    : processor (p), rightX (right), widths (std::move (columnWidths)), matrix (p, makeOriginalMatrixSetup())
{
    // An opaque component must cover its whole area itself, which the fillAll at the start of
    // paint does.
    setOpaque (true);
    addAndMakeVisible (matrix);

    // The order of these two loops is a contract with resized, which finds the boxes by index: 0
    // to 3 are the waves (osc 1 A, osc 1 B, osc 2 A, osc 2 B) and 4 to 7 the ranges in the same
    // order. Anything new has to be added after them.
    for (int n = 0; n < 2; ++n)
        for (bool b : { false, true })
        {
            // The controls live on the heap because the attachments keep references to them.
            // Growing the vector moves only the pointers, so those references stay valid.
            boxes.push_back ({ originalWaveId (n, b), std::make_unique<juce::ComboBox>() });
            attachChoice (*boxes.back().box, boxes.back().paramId, a3WaveNames, 30);
        }
    for (int n = 0; n < 2; ++n)
        for (bool b : { false, true })
        {
            boxes.push_back ({ originalRangeId (n, b), std::make_unique<juce::ComboBox>() });
            attachChoice (*boxes.back().box, boxes.back().paramId, a3RangeNames, 5);
        }
    // These boxes are looked up by parameter id later, so their order is free. The count must not
    // exceed the length of the name table, since attachChoice reads that many entries.
    const std::tuple<const juce::String*, const char* const*, int, const char*> others[] = {
        { &ids::a3_f_type, a3FilterTypeNames, 5, "LP24+ is the original's 'alternative' 24 dB low-pass" },
        { &ids::a3_glide_mode, a3GlideModeNames, 4, "" },
        { &ids::a3_voices, a3VoiceNames, 13, "" },
        { &ids::a3_lfo_wave, a3LfoWaveNames, 6, "" },
        { &ids::a3_lfo_sync, a3SyncNames, numSyncDivisions, "Off = free running at Rate, otherwise synced to the host tempo" },
    };
    for (const auto& [id, names, count, tip] : others)
    {
        boxes.push_back ({ *id, std::make_unique<juce::ComboBox>() });
        attachChoice (*boxes.back().box, *id, names, count);
        boxes.back().box->setTooltip (tip);
    }

    for (const auto& place : knobPlaces())
    {
        knobs.push_back ({ place.paramId, std::make_unique<LKnob> (place.caption), place.column, place.row });
        knobs.back().knob->getSlider().setTooltip (place.tooltip);
        attachKnob (knobs.back());
    }

    // The program a restored state came from shows only while the patch
    // still carries its name; a later load, import or rename shows none.
    const char* category = nullptr;
    // Ids start at 1 because a ComboBox uses 0 for no selection. Program i therefore has id i + 1,
    // which showStoredPreset relies on; headings take no id.
    int id = 1;
    for (const auto& program : getFactoryPrograms())
    {
        // A heading is added whenever the category text differs from the previous program's, so
        // programs of one category have to sit together in the list or their heading appears
        // twice.
        if (category == nullptr || juce::String (category) != program.category)
            presetBox.addSectionHeading (category = program.category);
        presetBox.addItem (program.name, id++);
    }
    presetBox.setTextWhenNothingSelected ("- presets -");
    presetBox.setTooltip ("Presets for the original engine");
    showStoredPreset();
    presetBox.onChange = [this] {
        // Id 0 means the selection was cleared, which is not a pick, and the callback may not have
        // been set.
        if (presetBox.getSelectedId() > 0 && onPresetChosen)
            onPresetChosen();
    };
    previous.setTooltip ("Previous preset");
    next.setTooltip ("Next preset");
    // The casts give the list one element type, which the braces need to deduce it.
    for (juce::Component* c : { (juce::Component*) &presetBox, (juce::Component*) &previous, (juce::Component*) &next })
        addAndMakeVisible (c);
}

OrigPanel::~OrigPanel()
{
    // Attachments unregister themselves from their slider or box when destroyed, so they have to
    // go while the controls still exist, whatever order the members are declared in.
    sliderAttachments.clear();
    boxAttachments.clear();
}

void OrigPanel::showStoredPreset()
{
    // A state without the property gives -1, which the range check rejects before the list is
    // indexed. With 4 stored and the patch still named like program 4, id 5 is selected; otherwise
    // the box is cleared. No notification is sent, so showing a preset does not load it again.
    const int stored = (int) processor.state.state.getProperty ("origPresetIndex", -1);
    const bool named = juce::isPositiveAndBelow (stored, numFactoryPrograms)
                       && PinecrestAudioProcessor::getPatchName (processor.state)
                              == getFactoryPrograms()[(size_t) stored].name;
    presetBox.setSelectedId (named ? stored + 1 : 0, juce::dontSendNotification);
}

// Pushes the parameters' present values into the controls, for changes that the attachments were
// not told about. The matrix is left out because it reads the parameters itself.
void OrigPanel::refreshControls()
{
    for (auto& b : boxes)
        showParameterValue (processor.state, b.paramId, *b.box);
    for (auto& k : knobs)
        showParameterValue (processor.state, k.paramId, k.knob->getSlider());
}

void OrigPanel::attachKnob (Knob& k)
{
    addAndMakeVisible (*k.knob);
    auto& slider = k.knob->getSlider();
    // The value bubble is a child of this panel, shown on drag and on hover, and a hover bubble
    // goes away after 1200 ms.
    slider.setPopupDisplayEnabled (true, true, this, 1200);
    auto* parameter = processor.state.getParameter (k.paramId);
    if (parameter == nullptr)
        return;
    // The attachment has to come first: it sets the slider's range and its own double-click value,
    // which the call below then replaces.
    sliderAttachments.push_back (std::make_unique<juce::SliderParameterAttachment> (*parameter, slider));
    const auto& range = parameter->getNormalisableRange();
    // The default is stored normalised, so it is clamped, converted to the plain range and snapped
    // to a step the parameter can hold. Alt-click resets to it as well as a double-click.
    const double byDefault = range.snapToLegalValue (range.convertFrom0to1 (juce::jlimit (0.0f, 1.0f, parameter->getDefaultValue())));
    slider.setDoubleClickReturnValue (true, byDefault, juce::ModifierKeys::altModifier);
}

void OrigPanel::attachChoice (juce::ComboBox& box, const juce::String& paramId, const char* const* names, int count)
{
    // Items go in before the attachment is made, because it selects the initial item from those
    // present. Null and blank names are skipped, and the others keep their table index plus 1 as
    // id.
    for (int i = 0; i < count; ++i)
        if (names[i] != nullptr && *names[i] != 0)
            box.addItem (names[i], i + 1);
    addAndMakeVisible (box);
    if (auto* parameter = processor.state.getParameter (paramId))
        boxAttachments.push_back (std::make_unique<juce::ComboBoxParameterAttachment> (*parameter, box));
}

// Columns have their own widths, while rows are a sixth of the height, rounded down: at 500 pixels
// a row is 83 and 2 pixels stay free at the bottom. With widths 60, 70 and 80, column 2 starts at
// 130. A column outside the list gets width 0.
juce::Rectangle<int> OrigPanel::cellRect (int column, int row) const noexcept
{
    int x = 0;
    for (int c = 0; c < column && c < (int) widths.size(); ++c)
        x += widths[(size_t) c];
    const int r = getHeight() / 6;
    return { x, row * r, juce::isPositiveAndBelow (column, (int) widths.size()) ? widths[(size_t) column] : 0, r };
}

juce::Slider* OrigPanel::findSlider (const juce::String& paramId)
{
    for (auto& k : knobs)
        if (k.paramId == paramId)
            return &k.knob->getSlider();
    return nullptr;
}

// Gives null for an id that has no box. The layout and paint code uses the result without a test,
// so each id named there must have its box made in the constructor; the same holds for findSlider.
juce::ComboBox* OrigPanel::findBox (const juce::String& paramId)
{
    for (auto& b : boxes)
        if (b.paramId == paramId)
            return b.box.get();
    return nullptr;
}

void OrigPanel::placeCombo (juce::ComboBox& box, int column, int row)
{
    const auto cell = cellRect (column, row);
    box.setBounds (cell.getX() + 4, cell.getY() + (cell.getHeight() - 22) / 2, cell.getWidth() - 8, 22);
}

void OrigPanel::resized()
{
    const int W = getWidth(), H = getHeight(), r = H / 6;
    const auto x = [this] (int c) { return cellRect (c, 0).getX(); };
    const auto width = [this] (int c) { return cellRect (c, 0).getWidth(); };

    for (int n = 0; n < 2; ++n)
        for (int k = 0; k < 2; ++k)
        {
            // The first box of each oscillator sits lower to clear the title, which paint draws
            // from 10 to 24 pixels down. With 80-pixel rows the four tops are 28, 96, 188 and 256.
            const int j = 2 * n + k, top = j * r + (k == 0 ? 28 : 16);
            boxes[(size_t) j].box->setBounds (4, top, width (0) - 8, 22);
            boxes[(size_t) (4 + j)].box->setBounds (x (1) + 4, top, width (1) - 8, 22);
        }
    placeCombo (*findBox (ids::a3_voices), 0, 4);
    placeCombo (*findBox (ids::a3_glide_mode), 1, 4);
    placeCombo (*findBox (ids::a3_f_type), 5, 1);
    for (auto& k : knobs)
        if (k.column >= 0)
            k.knob->setBounds (cellRect (k.column, k.row));

    // The program row: the box with its stepping buttons on the left, the
    // engine's caption in what is left of the area.
    const int px = x (5), pwTotal = x (9) + width (9) - x (5), boxH = juce::jmax (0, r - 20);
    presetArea = { px, 5 * r, pwTotal, r };
    presetBoxArea = { px + 8, 5 * r + 10, juce::jmax (0, pwTotal - 16), boxH };
    // The inner width leaves 18 pixels at each side, and 55 percent of it goes to the preset
    // controls. A total of 400 gives 364 inside and 200 for the controls.
    const int iw = juce::jmax (0, pwTotal - 36), pw = juce::jmin (iw, 11 * iw / 20);
    const int rowTop = 5 * r + (boxH - 22) / 2 + 16;
    // Placement runs from right to left, so when space is short the next button keeps its width
    // first, then the previous button, and the preset box gets what remains. In the 400-pixel
    // example the buttons start at 192 and 162 and the box is 138 wide, all counted from px.
    int end = px + 18 + pw;
    const int nextW = juce::jmin (26, pw);
    next.setBounds (end - nextW, rowTop, nextW, 22);
    end -= nextW + 4;
    const int prevW = juce::jlimit (0, 26, end - (px + 18));
    previous.setBounds (end - prevW, rowTop, prevW, 22);
    end -= prevW + 6;
    presetBox.setBounds (px + 18, rowTop, juce::jmax (0, end - (px + 18)), 22);
    const int g = juce::jmin (12, iw - pw);
    textArea = { px + 18 + pw + g, 5 * r + 10, iw - pw - g, boxH };

    // Right of the grid: the matrix takes all but 172 pixels, the LFO box the rest.
    const int mh = juce::jmin (juce::jmax (0, H - 12), H - 184);
    matrix.setBounds (rightX + 8, 6, juce::jmax (0, W - rightX - 16), juce::jmax (0, mh));
    // At a height of 500 the matrix is 316 high and 172 pixels remain. After the 8-pixel gap the
    // LFO box runs from 330 to 494, level with the margin of 6 at the bottom.
    const int rest = juce::jmax (0, H - 12) - mh, gap = juce::jmin (8, rest);
    lfoBox = { rightX + 11, mh + 6 + gap, juce::jmax (0, W - rightX - 22), juce::jmax (0, rest - gap) };
    const int innerW = juce::jmax (0, lfoBox.getWidth() - 16), innerH = juce::jmax (0, lfoBox.getHeight() - 10);
    // y0 leaves out the 6-pixel margin and 5 pixels of padding, which is why 11 is added wherever
    // it is used. Each jmin below takes a size from what is still left, so a small panel shrinks
    // the parts instead of giving negative sizes.
    const int header = juce::jmin (24, innerH), ih2 = innerH - header, y0 = mh + gap + header;
    const int lw = juce::jmax (0, juce::jmin (innerW, innerW / 2 - 4));
    const int a = juce::jmin (4, ih2), rest1 = ih2 - a, wh = juce::jmin (22, rest1);
    findBox (ids::a3_lfo_wave)->setBounds (rightX + 19, y0 + a + 11, lw, wh);
    // The 12 pixels between the two boxes hold the Wave caption, which paint draws 1 pixel below
    // the box and 11 high.
    const int b = juce::jmax (0, juce::jmin (12, rest1 - wh)), sh = juce::jmax (0, juce::jmin (22, rest1 - wh - b));
    findBox (ids::a3_lfo_sync)->setBounds (rightX + 19, y0 + a + wh + b + 11, lw, sh);
    const int rw = innerW - lw, c = juce::jmin (8, rw), rw2 = rw - c, kw = juce::jmin (rw2, rw2 / 2);
    const int kh = juce::jmin (ih2, rw2 / 2 + 14);
    // The slider's parent is the knob component with its caption, and that is what has to be
    // sized. The second knob takes rw2 - kw, so an odd pixel is not lost.
    findSlider (ids::a3_lfo_rate)->getParentComponent()->setBounds (rightX + lw + c + 19, y0 + 11, kw, kh);
    findSlider (ids::a3_lfo_att)->getParentComponent()->setBounds (rightX + lw + c + 19 + kw, y0 + 11, rw2 - kw, kh);
}

void OrigPanel::drawComboCaption (juce::Graphics& g, const juce::ComboBox& box, const juce::String& text) const
{
    g.setFont (pinecrestFont (9.0f));
    g.setColour (captionInk());
    g.drawText (text, box.getX(), box.getBottom() + 3, box.getWidth(), 12, juce::Justification::centredTop, false);
}

void OrigPanel::paint (juce::Graphics& g)
{
    g.fillAll (paletteColour (bodyColour));
    const auto panel = paletteColour (panelColour), deep = paletteColour (deepColour);
    // Joins two opposite corner cells, both included, into one section rectangle.
    const auto cells = [this] (int c0, int r0, int c1, int r1) { return cellRect (c0, r0).getUnion (cellRect (c1, r1)); };

    // In order: the filter, the amplifier, the oscillator mix with glide, and the voice settings
    // with the chorus. The ranges repeat the cells used in knobPlaces and have to change with
    // them.
    for (const auto& c : { cells (5, 0, 6, 4), cells (8, 0, 9, 4), cells (2, 0, 3, 3), cells (0, 4, 3, 5) })
        drawSectionBox (g, c, panel.withAlpha ((juce::uint8) 89), deep.withAlpha (0.35f));
    for (int n = 0; n < 2; ++n)
    {
        const auto c = cells (0, 2 * n, 1, 2 * n + 1);
        drawSectionBox (g, c, panel.withAlpha ((juce::uint8) 140), deep.withAlpha ((juce::uint8) 115));
        // Both texts share this strip, one aligned left and one right, so a narrow column would
        // make them overlap.
        const juce::Rectangle<int> title (c.getX() + 11, c.getY() + 10, juce::jmax (0, c.getWidth() - 22), 14);
        g.setFont (pinecrestFont (10.0f, true));
        g.setColour (titleInk());
        g.drawText ("OSC " + juce::String (n + 1), title, juce::Justification::left, false);
        g.setFont (pinecrestFont (8.5f));
        g.setColour (captionInk());
        g.drawText ("WAVE A / B        RANGE", title, juce::Justification::right, false);
    }
    drawComboCaption (g, *findBox (ids::a3_voices), "Voices");
    drawComboCaption (g, *findBox (ids::a3_glide_mode), "Glide Mode");
    drawComboCaption (g, *findBox (ids::a3_f_type), "Filter Type");

    const auto pb = presetBoxArea.toFloat();
    g.setColour (panel.withAlpha ((juce::uint8) 89));
    g.fillRoundedRectangle (pb, 7.0f);
    g.setColour (deep.withAlpha ((juce::uint8) 89));
    g.drawRoundedRectangle (pb.getX() + 0.5f, pb.getY() + 0.5f, juce::jmax (0.0f, pb.getWidth() - 1),
                            juce::jmax (0.0f, pb.getHeight() - 1), 6.0f, 1.0f);
    g.setFont (pinecrestFont (10.0f, true));
    g.setColour (titleInk());
    g.drawText ("PRESETS", presetBox.getX(), presetBox.getY() - 17, presetBox.getWidth(), 14,
                juce::Justification::centredLeft, false);
    // The heading takes at most 15 pixels of the height inside the 6-pixel margins, and the
    // description gets the rest. As th never exceeds that height, the remainder cannot go
    // negative.
    const int th = juce::jmin (15, juce::jmax (0, textArea.getHeight() - 12));
    g.drawText ("ORIGINAL ENGINE", textArea.getX(), textArea.getY() + 6, textArea.getWidth(), th,
                juce::Justification::centredLeft, false);
    g.setFont (pinecrestFont (9.0f));
    g.setColour (captionInk());
    // Wraps to at most three lines; the scale of 1.0 keeps the letters from being squeezed to fit.
    g.drawFittedText ("Model of the Ridgeline Free engine. IMPORT loads .fxp presets exactly.",
                      textArea.getX(), textArea.getY() + 6 + th, textArea.getWidth(),
                      juce::jmax (0, textArea.getHeight() - 12) - th, juce::Justification::topLeft, 3, 1.0f);

    drawFramedBox (g, lfoBox, 6.0f, panel, 6.0f);
    g.setFont (pinecrestFont (11.0f, true));
    g.setColour (titleInk());
    g.drawText ("LFO 1", lfoBox.getX() + 8, lfoBox.getY() + 5, juce::jmax (0, lfoBox.getWidth() - 16), 20,
                juce::Justification::centredLeft, false);
    // These captions sit closer to their boxes than drawComboCaption would put them, to fit the
    // gap that resized leaves.
    for (const auto& [id, text] : { std::pair<const juce::String*, const char*> { &ids::a3_lfo_wave, "Wave" },
                                    std::pair<const juce::String*, const char*> { &ids::a3_lfo_sync, "Sync" } })
    {
        const auto* box = findBox (*id);
        g.setFont (pinecrestFont (9.0f));
        g.setColour (captionInk());
        g.drawText (text, box->getX(), box->getBottom() + 1, box->getWidth(), 11, juce::Justification::centredTop, false);
    }
}
} // namespace brvl_pinecrest
