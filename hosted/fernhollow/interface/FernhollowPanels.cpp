/*
 * Draws a slot's column of controls and a map of the three slots' populations. JUCE attachments
 * carry values between the controls and the processor's parameters in both directions; the model
 * box has its own ParameterAttachment because its list depends on the slot's class. A click on the
 * heading writes class and model, then refreshForClass rebuilds the list, accent and knob names
 * from them. resized records the section captions that paint later draws. FieldMap stores no
 * parameter values: its timer repaints it and paint reads them afresh.
 */
#include "hosted/fernhollow/interface/FernhollowPanels.h"

#include "hosted/fernhollow/engine/FernhollowModels.h"
#include "hosted/fernhollow/engine/FernhollowParameters.h"
#include "hosted/fernhollow/engine/FernhollowProcessor.h"
#include "hosting/CurveDisplay.h"

namespace brvl_fernhollow::fernui
{
namespace
{
juce::Font plainFont (float height) { return juce::Font (height, juce::Font::plain); }

// alpha runs from 0 to 255. The cast picks JUCE's byte overload of withAlpha; the float one works
// on a 0 to 1 scale.
juce::Colour white (int alpha) { return juce::Colours::white.withAlpha ((juce::uint8) alpha); }

const char* const classNames[3] = { "Biophony", "Geophony", "Anthrophony" };
const char* const classDescriptions[3] = { "sounds made by living organisms", "non-biological natural sound",
                                           "human-generated sound" };

struct KnobBinding
{
    // Does three jobs: the text shown, the key to the help sentence, and the name resized places
    // the knob by. A renamed label has to change in all of them.
    const char* label;
    // Can differ from the caption, as Hold drives _swing and Length drives _dur.
    const char* suffix;
};

// Creation order: down the left pair of columns, then down the right pair.
const KnobBinding labelledBindings[16] = {
    { "Rate", "_rate" },     { "Phrase", "_phrase" },     { "Rhythm", "_rhythm" }, { "Jitter", "_jitter" },
    { "Hold", "_swing" },    { "Attack", "_attack" },     { "Decay", "_decay" },   { "Length", "_dur" },
    { "Population", "_pop" }, { "Spread", "_spread" },    { "Distance", "_dist" }, { "Diversity", "_div" },
    { "Synchrony", "_sync" }, { "Parallax", "_para" },    { "Elevation", "_elev" }, { "Level", "_level" },
};

// The table and labelledKnobs share one order, so the index found here also picks the knob. An
// unknown label asserts in a debug build and otherwise yields 0, the Rate knob.
int labelledIndex (const char* label)
{
    for (int i = 0; i < 16; ++i)
        if (juce::String (labelledBindings[i].label) == label)
            return i;
    jassertfalse;
    return 0;
}

// Wraps one change in a gesture so the host can record it as a single edit. rawValue is in the
// parameter's own units, such as model index 3. An unchanged value returns early and sends
// nothing.
void setAsGesture (juce::RangedAudioParameter& p, float rawValue)
{
    const float normalised = p.convertTo0to1 (rawValue);
    if (normalised == p.getValue())
        return;
    p.beginChangeGesture();
    p.setValueNotifyingHost (normalised);
    p.endChangeGesture();
}
} // namespace

//==============================================================================
DrawCanvas::DrawCanvas (brimvale::plugins::DrawnCurve& c, juce::Colour a, juce::String t)
    : curve (c), accent (a), title (std::move (t))
{
}

void DrawCanvas::setAccent (juce::Colour c)
{
    accent = c;
    repaint();
}

// Turns a mouse position into one curve point and its height. Positions outside the 4 pixel margin
// clamp to the ends, so a drag may run off the edge. With 64 points and a width of 108, x = 29
// gives 25 / 100 * 63 = 15.75, so point 16 is set.
void DrawCanvas::drawAt (juce::Point<float> p)
{
    const float wd = juce::jmax (0.0f, (float) getWidth() - 8.0f), hd = juce::jmax (0.0f, (float) getHeight() - 8.0f);
    if (wd < 1.0f || hd < 1.0f)
        return;
    const int last = curve.size() - 1;
    const int i = (int) std::round (juce::jlimit (0.0f, 1.0f, (p.x - 4.0f) / wd) * (float) last);
    const float v = juce::jlimit (0.0f, 1.0f, 1.0f - (p.y - 4.0f) / hd);
    curve.set (i, v);
    // Softens the stroke by pulling each neighbour halfway to v. Repeated events at one spot keep
    // closing the gap: with v at 0.8, a neighbour at 0.2 becomes 0.5 and then 0.65.
    if (i > 0)
        curve.set (i - 1, (curve.valueAt (i - 1, false) + v) / 2.0f);
    if (i < last)
        curve.set (i + 1, (curve.valueAt (i + 1, false) + v) / 2.0f);
    repaint();
}

void DrawCanvas::mouseDoubleClick (const juce::MouseEvent&)
{
    // JUCE reports a double click after both presses have drawn through mouseDown, so filling the
    // whole curve also wipes their marks.
    curve.fill (0.5f);
    repaint();
}

void DrawCanvas::paint (juce::Graphics& g)
{
    const float W = (float) getWidth(), H = (float) getHeight();
    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 46));
    g.fillRoundedRectangle (0.0f, 0.0f, W, H, 8.0f);
    if (W > 8.0f)
    {
        g.setColour (white (36));
        g.fillRect (4.0f, std::trunc (H / 2.0f), W - 8.0f, 1.0f);
    }
    const float wd = juce::jmax (0.0f, W - 8.0f), hd = juce::jmax (0.0f, H - 8.0f);
    const int last = curve.size() - 1;
    juce::Path path;
    for (int i = 0; i <= last; ++i)
    {
        const float x = 4.0f + (float) i * wd / (float) last;
        // The inverse of the mapping in drawAt. At a height of 108, hd is 100 and a value of 0.5
        // lands at 104 - 50 = 54, on the centre line.
        const float y = (hd + 4.0f) - hd * juce::jlimit (0.0f, 1.0f, curve.valueAt (i, false));
        if (i == 0)
            path.startNewSubPath (x, y);
        else
            path.lineTo (x, y);
    }
    g.setColour (lightened (accent, 0.71428573f).withAlpha ((juce::uint8) 242));
    g.strokePath (path, juce::PathStrokeType (1.8f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    // The fill needs a closed shape, so it uses a copy; closing the stroked path itself would
    // outline the sides and base too.
    auto area = path;
    area.lineTo (wd + 4.0f, hd + 4.0f);
    area.lineTo (4.0f, hd + 4.0f);
    area.closeSubPath();
    g.setColour (accent.withAlpha ((juce::uint8) 33));
    g.fillPath (area);
    g.setColour (white (dimTextAlpha));
    g.setFont (plainFont (10.5f));
    g.drawText (title, juce::Rectangle<int> (7, 3, juce::jmax (0, getWidth() - 14), juce::jmax (0, getHeight() - 6)),
                juce::Justification::topLeft, true);
}

//==============================================================================
SlotPanel::SlotPanel (FernhollowAudioProcessor& p, int s) : processor (p), slot (s)
{
    // The order matters: refreshForClass uses both canvases and the model attachment, so its call
    // has to stay after their creation.
    auto& tree = processor.getValueTreeState();

    addAndMakeVisible (modelBox);
    if (auto* model = param ("_model"))
    {
        modelAttachment = std::make_unique<juce::ParameterAttachment> (
            *model,
            [this] (float v) {
                // Saved and put back rather than set to false, so an update nested inside another
                // leaves the outer one's guard up.
                const bool was = updatingModelBox;
                updatingModelBox = true;
                modelBox.setSelectedItemIndex ((int) std::round (v), juce::dontSendNotification);
                relabelModelKnobs();
                updatingModelBox = was;
            },
            nullptr);
        // The box has no items yet, so nothing gets selected and relabelModelKnobs falls back to
        // model 0 until refreshForClass runs.
        modelAttachment->sendInitialUpdate();
    }
    modelBox.onChange = [this] {
        if (updatingModelBox)
            return;
        const int index = modelBox.getSelectedItemIndex();
        if (index >= 0 && modelAttachment != nullptr)
            setModelIndex (index);
        // Needed besides the attachment's callback, which doesn't run when the parameter already
        // held this value or doesn't exist.
        relabelModelKnobs();
    };

    addAndMakeVisible (onToggle);
    buttonAttachments.push_back (std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (
        tree, slotParamId (slot, "_on"), onToggle));

    addAndMakeVisible (randomButton);
    randomButton.setColour (juce::TextButton::buttonColourId, white (31));
    randomButton.setColour (juce::TextButton::textColourOffId, white (235));
    randomButton.setTooltip ("Subtly randomise this slot: nudges the physics, timing and placement around their "
                             "current values. The model, class and population are left alone, so the scene stays "
                             "recognisably itself");
    randomButton.onClick = [this] { processor.randomizeSlot (slot, 0.18f); };

    // Bound by position, because the meaning of these eight changes with the model.
    // relabelModelKnobs supplies their captions.
    for (int k = 0; k < 8; ++k)
    {
        modelKnobs[(size_t) k].setLinear (true);
        addAndMakeVisible (modelKnobs[(size_t) k]);
        sliderAttachments.push_back (std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (
            tree, slotKnobId (slot, k), modelKnobs[(size_t) k].slider));
    }
    const auto bindKnob = [&] (FhKnob& knob, const KnobBinding& b) {
        knob.setLinear (true);
        knob.setLabel (b.label);
        addAndMakeVisible (knob);
        sliderAttachments.push_back (std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (
            tree, slotParamId (slot, b.suffix), knob.slider));
    };
    for (int i = 0; i < 16; ++i)
        bindKnob (labelledKnobs[(size_t) i], labelledBindings[i]);

    // Each canvas keeps a reference to the processor's own curve and writes straight into it, so
    // the processor must outlive this panel.
    pitchCanvas = std::make_unique<DrawCanvas> (processor.pitchCurve (slot), accent, "PITCH / GESTURE");
    ampCanvas = std::make_unique<DrawCanvas> (processor.ampCurve (slot), accent, "AMPLITUDE");
    addAndMakeVisible (*pitchCanvas);
    addAndMakeVisible (*ampCanvas);

    addAndMakeVisible (drawPitchToggle);
    addAndMakeVisible (drawAmpToggle);
    buttonAttachments.push_back (std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (
        tree, slotParamId (slot, "_drawp"), drawPitchToggle));
    buttonAttachments.push_back (std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (
        tree, slotParamId (slot, "_drawa"), drawAmpToggle));
    bindKnob (drawDepthKnob, { "Draw Depth", "_drawd" });

    setTooltip ("Click the heading to change this slot's class: Biophony, Geophony, Anthrophony");
    refreshForClass();
}

// Members are destroyed in reverse order of declaration. The attachments are declared after the
// controls, so they detach while the sliders, buttons and box still exist.
SlotPanel::~SlotPanel() = default;

juce::RangedAudioParameter* SlotPanel::param (const char* suffix) const
{
    return processor.getValueTreeState().getParameter (slotParamId (slot, suffix));
}

void SlotPanel::setModelIndex (int index)
{
    if (auto* model = param ("_model"))
        setAsGesture (*model, (float) index);
}

// The clamp keeps the result a valid index into the class tables. Without a class parameter the
// slot number stands in for the class.
int SlotPanel::getSlotClass() const
{
    if (auto* phony = param ("_phony"))
        return juce::jlimit (0, 2, (int) phony->convertFrom0to1 (phony->getValue()));
    return slot;
}

// Has to be called after the class parameter changes, since no attachment here watches it. The
// stored model is clamped to the new class's list, so index 9 in a list of 6 becomes 5.
void SlotPanel::refreshForClass()
{
    const int c = getSlotClass();
    accent = juce::Colour (classColours[c]);
    int count = 0;
    const auto* models = modelTable (c, &count);
    int m = 0;
    if (auto* model = param ("_model"))
        m = juce::jlimit (0, count - 1, (int) model->convertFrom0to1 (model->getValue()));

    const bool was = updatingModelBox;
    updatingModelBox = true;
    modelBox.clear (juce::dontSendNotification);
    // Ids start at 1 because JUCE reserves 0 for no selection.
    for (int i = 0; i < count; ++i)
        if (juce::String (models[i].name).isNotEmpty())
            modelBox.addItem (juce::String::fromUTF8 (models[i].name), i + 1);
    modelBox.setSelectedItemIndex (m, juce::dontSendNotification);
    updatingModelBox = was;

    // Writes the clamped index back so the processor and the box agree; setAsGesture stays silent
    // if the parameter already holds it.
    if (modelAttachment != nullptr)
        setModelIndex (m);
    pitchCanvas->setAccent (accent);
    ampCanvas->setAccent (accent);
    relabelModelKnobs();
    repaint();
}

// Reads the model from the box, not the parameter, so the box must be up to date first. A null or
// empty name hides its knob, which keeps its attachment and its place in the layout, so the others
// don't shift.
void SlotPanel::relabelModelKnobs()
{
    const int c = getSlotClass();
    int count = 0;
    modelTable (c, &count);
    const int k = juce::jlimit (0, count - 1, juce::jmax (0, modelBox.getSelectedItemIndex()));
    const auto& def = modelAt (c, k);
    for (int i = 0; i < 8; ++i)
    {
        const auto name = juce::String::fromUTF8 (def.knobNames[(size_t) i] != nullptr ? def.knobNames[(size_t) i] : "");
        modelKnobs[(size_t) i].setLabel (name);
        modelKnobs[(size_t) i].setVisible (name.isNotEmpty());
    }
}

// The click target for changing class. A 300 by 600 panel gives x 12, y 8, 276 wide and 30 high.
// paint works out the same height again as T, so the two have to change together.
juce::Rectangle<int> SlotPanel::headingBounds() const
{
    return { 12, 8, juce::jmax (0, getWidth() - 24), juce::jmin (juce::jmax (0, getHeight() - 16), 30) };
}

void SlotPanel::mouseMove (const juce::MouseEvent& e)
{
    const bool over = headingBounds().contains (e.getPosition());
    if (over != headingHovered)
    {
        headingHovered = over;
        repaint();
    }
    setMouseCursor (over ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
}

void SlotPanel::mouseExit (const juce::MouseEvent&)
{
    if (headingHovered)
    {
        headingHovered = false;
        repaint();
    }
}

// Steps to the next class, 2 wrapping to 0, and starts it at model 0, as an index into the old
// list means nothing in the new one. refreshForClass comes last because it reads both parameters.
void SlotPanel::mouseDown (const juce::MouseEvent& e)
{
    if (! headingBounds().contains (e.getPosition()))
        return;
    if (auto* phony = param ("_phony"))
    {
        phony->beginChangeGesture();
        phony->setValueNotifyingHost (phony->convertTo0to1 ((float) ((getSlotClass() + 1) % 3)));
        phony->endChangeGesture();
    }
    if (auto* model = param ("_model"))
    {
        model->beginChangeGesture();
        model->setValueNotifyingHost (model->convertTo0to1 (0.0f));
        model->endChangeGesture();
    }
    refreshForClass();
}

// Fills the column downwards, with y as the running edge. In a panel tall enough, the fixed rows
// end at 404 (8 + 36 + 26 + 6 + 80 + 115 + 95 + 35 + 3) and the two curves share the rest.
void SlotPanel::resized()
{
    const int W = getWidth(), H = getHeight();
    const int A = juce::jmax (0, W - 24);
    int y = 8;
    // Cuts a strip off the space left. In a short panel the later strips shrink to zero height
    // instead of running past the bottom.
    const auto take = [&] (int nominal) {
        const int h = juce::jmax (0, juce::jmin (H - y, nominal));
        const int top = y;
        y += h;
        return juce::Rectangle<int> (12, top, A, h);
    };
    // A null side stays empty. With A = 276 the left knob spans 136 pixels from x = 13 and the
    // right one 136 from x = 151; an odd A gives its spare pixel to the right.
    const auto twoUp = [&] (juce::Component* left, juce::Component* right) {
        const auto row = take (20);
        if (left != nullptr)
            left->setBounds (13, row.getY(), juce::jmax (0, A / 2 - 2), row.getHeight());
        if (right != nullptr)
            right->setBounds (13 + A / 2, row.getY(), juce::jmax (0, A - A / 2 - 2), row.getHeight());
    };
    const auto section = [&] (const char* title) {
        sectionLabels.push_back ({ y, title });
        take (15);
    };
    const auto knob = [this] (const char* label) { return &labelledKnobs[(size_t) labelledIndex (label)]; };

    // resized runs again on each size change; without this, old captions would pile up and be
    // drawn at stale heights.
    sectionLabels.clear();
    take (juce::jmin (H - 16, 36));

    auto row = take (26);
    onToggle.setBounds (row.removeFromRight (38));
    row.removeFromRight (4);
    randomButton.setBounds (row.removeFromRight (40).reduced (0, 2));
    row.removeFromRight (4);
    modelBox.setBounds (row.reduced (0, 1));

    take (6);
    for (int k = 0; k < 8; k += 2)
        twoUp (&modelKnobs[(size_t) k], &modelKnobs[(size_t) k + 1]);

    section ("ARTICULATION");
    twoUp (knob ("Rate"), knob ("Phrase"));
    twoUp (knob ("Rhythm"), knob ("Jitter"));
    twoUp (knob ("Hold"), knob ("Length"));
    twoUp (knob ("Attack"), knob ("Decay"));
    twoUp (knob ("Level"), nullptr);

    section ("THE FIELD");
    twoUp (knob ("Population"), knob ("Spread"));
    twoUp (knob ("Distance"), knob ("Elevation"));
    twoUp (knob ("Diversity"), knob ("Synchrony"));
    twoUp (knob ("Parallax"), nullptr);

    section ("CONTOUR");
    const auto contour = take (20);
    const int r = contour.getHeight();
    drawPitchToggle.setBounds (13, contour.getY() + 1, juce::jmax (0, A / 3 - 2), juce::jmax (0, r - 2));
    drawAmpToggle.setBounds (13 + A / 3, contour.getY() + 1, juce::jmax (0, A / 3 - 2), juce::jmax (0, r - 2));
    drawDepthKnob.setBounds (13 + 2 * (A / 3), contour.getY(), juce::jmax (0, A - 2 * (A / 3) - 2), r);

    take (3);
    const int Z = juce::jmax (0, H - y);
    // With H = 600, Z is 196 and each curve gets 96, with a gap of 4 between them. In a short
    // panel the floor of 18 applies, and the jmin calls then cut it to the space there is.
    const int h = juce::jmax (18, (Z - 4) / 2);
    pitchCanvas->setBounds (12, y, A, juce::jmin (Z, h));
    y += juce::jmin (Z, h);
    take (4);
    ampCanvas->setBounds (12, y, A, juce::jmax (0, juce::jmin (H - y, h)));
}

void SlotPanel::paint (juce::Graphics& g)
{
    const float W = (float) getWidth(), H = (float) getHeight();
    const int A = juce::jmax (0, getWidth() - 24);
    g.setColour (white (41));
    g.fillRoundedRectangle (0.0f, 0.0f, W, H, 14.0f);
    g.setGradientFill (juce::ColourGradient (accent.withAlpha ((juce::uint8) 56), W / 2.0f, 0.0f, white (8), W / 2.0f, H, false));
    g.fillRoundedRectangle (0.0f, 0.0f, W, H, 14.0f);
    g.setColour (white (76));
    g.drawRoundedRectangle (0.5f, 0.5f, W - 1.0f, H - 1.0f, 14.0f, 1.0f);

    // The first 16 pixels hold the class name and the rest, 14 at full height, its description.
    const int T = juce::jmin (juce::jmax (0, getHeight() - 16), 30);
    const int t = juce::jmin (T, 16);
    if (headingHovered)
    {
        g.setColour (accent.withAlpha ((juce::uint8) 51));
        g.fillRoundedRectangle (7.0f, 6.0f, (float) A + 10.0f, (float) T + 4.0f, 6.0f);
    }
    const int c = getSlotClass();
    const auto heading = juce::String (classNames[c]).toUpperCase();
    const auto headingFont = plainFont (16.0f).withExtraKerningFactor (0.12f);
    g.setFont (headingFont);
    g.setColour (white (235));
    g.drawText (heading, juce::Rectangle<int> (12, 8, A, t), juce::Justification::centredLeft, true);
    if (headingHovered)
    {
        const float x0 = 1.14f * headingFont.getStringWidthFloat (heading) + 20.0f;
        const float yc = (float) (t / 2 + 8);
        juce::Path chevron;
        chevron.startNewSubPath (x0, yc - 4.0f);
        chevron.lineTo (x0 + 5.0f, yc);
        chevron.lineTo (x0, yc + 4.0f);
        g.setColour (lightened (accent, 0.5555556f));
        g.strokePath (chevron, juce::PathStrokeType (1.6f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    }
    g.setColour (lightened (accent, descriptionLightening).withAlpha ((juce::uint8) 242));
    g.setFont (plainFont (11.5f));
    g.drawText (classDescriptions[c], juce::Rectangle<int> (12, t + 8, A, T - t), juce::Justification::topLeft, true);

    for (const auto& s : sectionLabels)
    {
        const int tw = juce::jmin (A, 96);
        g.setColour (white (dimTextAlpha));
        g.setFont (plainFont (10.0f).withExtraKerningFactor (0.14f));
        g.drawText (s.title, juce::Rectangle<int> (12, s.y, tw, 11), juce::Justification::centredLeft, true);
        // At A = 276 the line runs from x = 112 for 176 pixels. With A at 100 or less there is no
        // room for it.
        if (A + 12 > tw + 16)
        {
            g.setColour (white (46));
            g.fillRect (tw + 16, s.y + 5, (A + 12) - (tw + 16), 1);
        }
    }
}

//==============================================================================
FieldMap::FieldMap (FernhollowAudioProcessor& p) : processor (p)
{
    setTooltip ("Top-down view of the population. Scroll to zoom, drag to pan, click twice to reset. Dots pulse as "
                "individuals call.");
    // About 30 ticks a second. The repaint on each tick is also how a parameter change reaches the
    // map, as nothing here listens for one.
    startTimer (33);
}

// Rounds to 1, 2, 5 or 10 times a power of ten so the ring labels are round numbers. For x = 30, p
// is 10 and q is 3, which gives 20; x = 80 gives 100. Input below 1 counts as 1, which keeps
// paint's ring loop finite.
float FieldMap::ringStep (float x)
{
    const float p = std::pow (10.0f, std::floor (std::log10 (juce::jmax (x, 1.0f))));
    const float q = x / p;
    return p * (q < 1.5f ? 1.0f : q < 3.5f ? 2.0f : q < 7.5f ? 5.0f : 10.0f);
}

// A rise shows at once while a fall is eased, 1 becoming 0.9 and then 0.81, so a short call stays
// visible for several frames.
void FieldMap::advancePulse()
{
    for (int i = 0; i < 3; ++i)
        pulse[i] = juce::jmax (pulse[i] * 0.9f, processor.slotPeak (i));
    repaint();
}

float FieldMap::raw (int slot, const char* suffix, float fallback) const
{
    if (auto* p = processor.getValueTreeState().getParameter (slotParamId (slot, suffix)))
        return p->convertFrom0to1 (p->getValue());
    return fallback;
}

// Keeps the grabbed spot under the pointer: a press at x = 100 with pan.x = 20 stores 80, and
// dragging to 110 makes the pan 30.
void FieldMap::mouseDown (const juce::MouseEvent& e) { dragAnchor = e.position - pan; }

void FieldMap::mouseDrag (const juce::MouseEvent& e)
{
    pan = e.position - dragAnchor;
    repaint();
}

void FieldMap::mouseDoubleClick (const juce::MouseEvent&)
{
    zoom = 1.0f;
    pan = {};
    repaint();
}

void FieldMap::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    // The limits also catch a large negative delta that would push the factor below zero. The
    // listener's position doesn't depend on zoom, so the view grows around it and not around the
    // pointer.
    zoom = juce::jlimit (0.35f, 8.0f, zoom * (1.0f + 0.9f * wheel.deltaY));
    repaint();
}

void FieldMap::paint (juce::Graphics& g)
{
    const float W = (float) getWidth(), H = (float) getHeight();
    const float cx = juce::jmax (0.0f, W - 12.0f) / 2.0f + 6.0f + pan.x;
    const float cy = juce::jmax (0.0f, H - 12.0f) / 2.0f + 6.0f + pan.y;

    bool on[3];
    int classes[3];
    // The farthest reach in metres among the enabled slots, at least 8. Distance and spread both
    // at 0.5 give 1.2 + 9 + 4 + 55 = 69.2.
    float D = 8.0f;
    for (int n = 0; n < 3; ++n)
    {
        on[n] = raw (n, "_on", 0.0f) >= 0.5f;
        classes[n] = juce::jlimit (0, 2, (int) raw (n, "_phony", (float) n));
        if (on[n])
            D = juce::jmax (D, 1.2f + 18.0f * raw (n, "_dist", 0.0f) + 4.0f + 110.0f * raw (n, "_spread", 0.0f));
    }
    // The length in pixels that stands for D. At 412 by 312 and zoom 1 it is the larger of 138 and
    // 120, so with D = 69.2 a metre takes about 2 pixels.
    const float base = juce::jmax (0.46f * juce::jmax (0.0f, H - 12.0f), 0.3f * juce::jmax (0.0f, W - 12.0f)) * zoom;
    const float s = base / juce::jmax (D, 1.0f);

    {
        juce::Graphics::ScopedSaveState saved (g);
        // Rounded to whole pixels so the clip and the marker edge test below use the same
        // rectangle.
        const auto mapArea = juce::Rectangle<float> (4.0f, 4.0f, W - 8.0f, H - 8.0f).toNearestInt().toFloat();
        g.reduceClipRegion (mapArea.toNearestInt());

        const float step = ringStep (D / 3.0f);
        g.setFont (plainFont (9.5f));
        for (float r = step; r <= 1.35f * D; r += step)
        {
            const float P = r * s;
            if (P < 6.0f || P > 3.5f * base)
                continue;
            g.setColour (white (23));
            g.drawEllipse (cx - P, cy - P, 2.0f * P, 2.0f * P, 1.0f);
            g.setColour (white (71));
            g.drawText (juce::String ((int) r) + " m", juce::Rectangle<float> (cx - 23.0f, cy - P - 6.0f, 46.0f, 12.0f),
                        juce::Justification::centred, false);
        }

        g.setColour (white (191));
        g.fillEllipse (cx - 3.5f, cy - 3.5f, 7.0f, 7.0f);
        g.setColour (white (64));
        g.drawEllipse (cx - 7.0f, cy - 7.0f, 14.0f, 14.0f, 1.0f);

        for (int n = 0; n < 3; ++n)
        {
            if (! on[n])
                continue;
            const auto C = juce::Colour (classColours[classes[n]]);
            const int pop = (int) raw (n, "_pop", 1.0f);
            const int count = juce::jmin (48, pop > 0 ? pop : 1);
            const float nearM = 1.2f + 18.0f * raw (n, "_dist", 0.0f);
            const float depth = 4.0f + 110.0f * raw (n, "_spread", 0.0f);
            const float par = juce::jmax (raw (n, "_para", 0.0f), 0.05f);
            const float act = 0.35f + 0.65f * processor.slotSynchrony (n);
            // Carried from dot to dot: each adds its own turn, so changing one moves those after
            // it. The slots start 7.2 degrees apart.
            float angle = (float) n * (juce::MathConstants<float>::twoPi / 3.0f) * 0.06f;
            const float X = act * pulse[n];
            // Dots grow with the square root of zoom, slower than the distances between them, so
            // zooming in separates a crowd.
            const float z = juce::jlimit (0.75f, 1.8f, std::sqrt (zoom));
            const float d = 7.0f * X * z + 10.0f * z;
            for (int k = 0; k < count; ++k)
            {
                // A fixed hash of k between 0 and 1, not a random draw, so the dots hold still
                // between repaints.
                const float hv = std::abs (std::fmod (std::sin (12.9898f * (float) k) * 43758.547f, 1.0f));
                const float t = count < 2 ? 0.5f : (float) k / (float) (count - 1);
                // The power bunches the dots near the listener, 0.5 becoming about 0.31. u stays
                // within 0 to 1, so R can't pass the reach used for D.
                const float u = std::pow (juce::jlimit (0.0f, 1.0f, (hv + t) / 2.0f), 1.7f);
                const float R = nearM + u * depth;
                // Nearer dots turn further: at R = 14 * par the divisor is 2 and the turn is
                // halved. The floor of 0.05 on par prevents a division by zero.
                const float w = juce::jlimit (-1.0f, 1.0f, 0.95f * std::sin (7.7f * (float) k) / (R / (14.0f * par) + 1.0f));
                angle += w * juce::MathConstants<float>::pi * 0.85f;
                // Angle 0 points up the screen and grows clockwise, hence sine for x and minus
                // cosine for y.
                float x = cx + std::sin (angle) * R * s, y = cy - std::cos (angle) * R * s;
                // A marker the map's edge would cut (its dark ring and all)
                // moves just inside it, drawn whole; one wholly past the edge
                // stays out of view.
                const float ring = d / 2.0f + 2.4f;
                if (const auto disc = juce::Rectangle<float> (x - ring, y - ring, 2.0f * ring, 2.0f * ring);
                    disc.intersects (mapArea) && ! mapArea.contains (disc) && mapArea.getWidth() >= 2.0f * ring
                    && mapArea.getHeight() >= 2.0f * ring)
                {
                    // jlimit needs a lower bound no greater than its upper one, which the size
                    // tests above ensure on a very small map.
                    x = juce::jlimit (mapArea.getX() + ring, mapArea.getRight() - ring, x);
                    y = juce::jlimit (mapArea.getY() + ring, mapArea.getBottom() - ring, y);
                }
                if (X > 0.01f)
                {
                    // A stronger pulse glows wider as well as brighter: d = 17 and X = 1 give 32.3
                    // + 8.5 = 40.8.
                    const float gr = (1.4f * X + 0.5f) * d + d / 2.0f;
                    g.setGradientFill (juce::ColourGradient (C.withAlpha (0.42f * X), x, y, C.withAlpha (0.0f), x + gr, y, true));
                    g.fillEllipse (x - gr, y - gr, 2.0f * gr, 2.0f * gr);
                }
                g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 158));
                g.fillEllipse (x - d / 2.0f - 2.4f, y - d / 2.0f - 2.4f, d + 4.8f, d + 4.8f);
                const juce::Rectangle<float> dot (x - d / 2.0f, y - d / 2.0f, d, d);
                g.setColour (lightened (C, 0.64516133f));
                g.fillEllipse (dot);
                g.setColour (white (217));
                g.drawEllipse (dot, 1.4f);
                if (X > 0.02f)
                {
                    const float m = (0.28f + 0.14f * (1.0f - X)) * d;
                    if (d - 2.0f * m > 0.0f)
                    {
                        g.setColour (juce::Colours::white.withAlpha (0.45f + 0.55f * X));
                        g.fillEllipse (dot.reduced (m));
                    }
                }
            }
        }
    }

    // The legend is drawn after the clip is restored and ignores pan and zoom. Cells take up to
    // 104 pixels from what is left, so 200 pixels split into 104, 96 and 0.
    const int L = juce::jmax (0, getWidth() - 20);
    const int e = juce::jmin (juce::jmax (0, getHeight() - 12), 14);
    g.setFont (plainFont (10.5f));
    int x = 10, remaining = L;
    for (int n = 0; n < 3; ++n)
    {
        const int cell = juce::jmin (remaining, 104);
        const auto C = juce::Colour (classColours[classes[n]]);
        const bool lit = raw (n, "_on", 0.0f) > 0.5f;
        g.setColour (C.withAlpha (lit ? 0.95f : 0.25f));
        g.fillEllipse ((float) x + 0.5f, (float) (e / 2 + 6) - 3.5f, 7.0f, 7.0f);
        // An unlit class's name at 0.75: at 0.3 it reads under 3:1.
        g.setColour (juce::Colours::white.withAlpha (lit ? 0.8f : 0.75f));
        g.drawText (classNames[classes[n]], juce::Rectangle<int> (x + 14, 6, juce::jmax (0, cell - 14), e),
                    juce::Justification::centredLeft, true);
        x += cell;
        remaining -= cell;
    }
    const juce::Rectangle<int> footer (10, e + 6, L, juce::jmax (0, getHeight() - 12) - e);
    g.setColour (white (dimTextAlpha));
    g.drawText ("Population, Spread, Distance and Parallax place these  -  scroll to zoom, drag to pan, click twice to reset",
                footer, juce::Justification::bottomLeft, true);
    g.drawText (juce::String (zoom, 1) + "x", footer, juce::Justification::bottomRight, false);
}
} // namespace brvl_fernhollow::fernui
